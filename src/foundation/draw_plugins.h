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
