// The meeting point of the 3D engine and the parts engine, which both sit
// above the foundation and know nothing of each other: the 3D engine makes
// draw plug-ins (graphics plug-ins that draw a scene in a sprite's place) and
// hands them to 3D layer parts through the parts engine's plug-in manager,
// which it asks the component supplier for under kIID_IDrawD3DPluginManager.
#pragma once

#include <cstdint>

#include "foundation/interface.h"

// The graphics engine's plug-in interface (graphics module).
class IGraphPlugin;

inline constexpr GUID kIID_IDrawD3DPluginManager = common::GuidFromString("{E8E1172B-49C5-4DF7-8527-D0F140E344EE}");

// Lives inside the parts engine: AddRef and Release count nothing, and the
// manager answers false to everything once its engine is gone. Main thread.
class IDrawD3DPluginManager : public IInterface {
public:
    // The 3D layer part of that number shows the plug-in. False when no
    // component has the number (none is made); true, binding nothing, for a
    // component that is not a 3D layer part.
    virtual bool BindDrawPlugin(int32_t number, IGraphPlugin* plugin) = 0;
    // The same checks; the 3D layer part of that number shows no plug-in.
    virtual bool UnbindDrawPlugin(int32_t number) = 0;
    // Takes the plug-in from the first 3D layer part that shows it; false
    // when none does.
    virtual bool RemoveDrawPlugin(IGraphPlugin* plugin) = 0;

protected:
    ~IDrawD3DPluginManager() = default;
};

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

// The 3D engine's side: numbered draw plug-ins that the parts engine's 3D
// layer parts create, bind and keep in their saved state. The 3D engine
// registers its implementation at its factory step; null while there is
// none. Main thread.
class I3DPluginHost {
public:
    // The new plug-in's number, or -1.
    virtual int32_t CreatePlugin() = 0;
    // False for a number that never was a plug-in; true for a released one.
    virtual bool ReleasePlugin(int32_t plugin) = 0;
    virtual bool BindPlugin(int32_t plugin, int32_t partsNumber) = 0;
    virtual bool UnbindPlugin(int32_t plugin) = 0;
    virtual bool SavePluginState(int32_t plugin, fileimage::CFileImageMaker& image) = 0;
    // False for a hostile or short image; the caller reports it. A state
    // whose models would make more than mostBytes is refused with a notice
    // naming the model, and its floor is made within what they leave, the
    // instances past it left out of it with a notice naming the model.
    virtual bool LoadPluginState(int32_t plugin, fileimage::CFileImageAnalyser& image, int64_t mostBytes) = 0;
    // What the plug-in's state makes when it loads (its models' skeletons
    // and drawables, and its floor): what the image that keeps the state is charged for it,
    // counted alike by its writer and its reader.
    virtual int64_t PluginStateBytes(int32_t plugin) = 0;

protected:
    ~I3DPluginHost() = default;
};

namespace drawplugins {

I3DPluginHost* Get3DPluginHost();
void Set3DPluginHost(I3DPluginHost* host);

}  // namespace drawplugins
