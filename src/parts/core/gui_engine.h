// The one object of the parts GUI. It owns the main scene (every lookup by
// number goes there), a second scene that is updated and drawn before it,
// what parts need at run time (flat files, activity files, construction,
// motions), the table of component numbers handed to the script, the plug-in
// manager through which the 3D engine reaches 3D layer parts and the slot of
// the debugger's parts plug-in. One engine lives while the parts module
// does; every start of the game makes a new one. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/id_manager.h"
#include "foundation/interface.h"
#include "parts/core/activity_files.h"
#include "parts/core/debug_parts_plugin.h"
#include "parts/core/draw_plugin_manager.h"
#include "parts/core/gui_scene.h"
#include "parts/core/parts_context.h"
#include "parts/core/parts_motion.h"

namespace vant3vm {
class IVMArray;
}
namespace fileimage {
class CFileImageMaker;
}

namespace partsengine {

class CGUIEngine;
class IConstructionService;
class IFlatFileService;

// The handle the main system's callbacks release when a run of the script
// ends: its first release resets the engine's scenes, later ones do
// nothing. It counts its references like any object, so the callback set
// may keep it past the engine, which cuts the link on its way out.
class CFinalizer final : public common::SuicideRefCounter<IInterface> {
public:
    explicit CFinalizer(CGUIEngine* engine) : m_engine(engine) {}
    ~CFinalizer() override = default;

    int32_t Release() override;
    void ClearEngine() { m_engine = nullptr; }

private:
    CGUIEngine* m_engine;
};

class CGUIEngine {
public:
    // Both scenes with their base layers; the flat files and construction of
    // the registered makers, else stand-ins that have nothing to offer.
    CGUIEngine();
    // The second scene, the debugger's plug-in, the main scene, construction,
    // the part-sound channel sets, activity files, flat files.
    virtual ~CGUIEngine();
    CGUIEngine(const CGUIEngine&) = delete;
    CGUIEngine& operator=(const CGUIEngine&) = delete;

    // The start-up after the code file is loaded: part-sound channel sets,
    // flat files, activity files, motions, the finalizer, the debug names.
    // False (after its notice, where it has one) at the first step that fails.
    bool Init();

    // ---- lookups (main scene; numbers below 1 find nothing)
    std::shared_ptr<CGUIComponent> GetComponent(int32_t number);
    std::shared_ptr<CGUIComponent> FindComponent(int32_t number) const;
    // Refuses (with its log line) the roots of layers.
    std::shared_ptr<CGUIComponent> GetComponentChecked(int32_t number);
    // The second scene's, when its slot is in use.
    std::shared_ptr<CGUIComponent> FindComponentByNumber(int32_t number) const;
    CGUIView* GetButtonViewByNumber(int32_t number) { return MainStack().GetButtonView(number); }
    CGUIView* GetCheckBoxViewByNumber(int32_t number) { return MainStack().GetCheckBoxView(number); }
    CGUIView* GetTextBoxViewByNumber(int32_t number) { return MainStack().GetTextBoxView(number); }
    CGUIView* GetListBoxViewByNumber(int32_t number) { return MainStack().GetListBoxView(number); }
    CGUIView* GetComboBoxViewByNumber(int32_t number) { return MainStack().GetComboBoxView(number); }
    CGUIView* GetMultiTextBoxViewByNumber(int32_t number) { return MainStack().GetMultiTextBoxView(number); }
    CGUIView* GetSpinBoxViewByNumber(int32_t number) { return MainStack().GetSpinBoxView(number); }
    CGUIView* GetPartsViewByNumber(int32_t number) { return MainStack().GetPartsView(number); }

    // ---- the parameters of the current message of the main scene
    int32_t GetMessageVariableInt(int32_t index) const;
    float GetMessageVariableFloat(int32_t index) const;
    bool GetMessageVariableFlag(int32_t index) const;

    // ---- the frame
    // Empties the sprite engine's draw list; then the second scene and the
    // main scene each run their layers and merge their enter lists; then
    // the debugger hears of the messages.
    void UpdateFrame(int32_t time, int32_t altTime, bool windowShown, float windowColorRate, float windowAlphaRate);
    // CG loads, flat loads or construction builds queued or running.
    bool IsAnyLoadPending() const;

    // ---- layers of the main scene
    // Pops the layer of that root (else the current one) and writes the user
    // values of its components into the array; an empty result leaves the
    // array alone. The answer is the array's resize.
    bool PopLayer(int32_t rootNumber, vant3vm::IVMArray* array);
    int32_t IndexOfLayer(int32_t rootNumber) const;

    // ---- script numbers, 1 to 999999998
    // -1 when all are in use.
    int32_t CreateScriptId() { return m_scriptIds.CreateID(); }
    void ReleaseScriptId(int32_t number);
    common::CIDManager& GetScriptIds() { return m_scriptIds; }

    // ---- motions and activities
    void ApplyMotion(int32_t number, const std::string& motionName, int32_t time, int32_t option);
    // False without an instance of that name.
    bool RemoveActivity(const std::string& name, vant3vm::IVMArray* array);

    // ---- the GUI state image (script arrays; see gui_state_image.h)
    // The main scene with the script numbers, compressed or plain.
    bool SaveGUIState(vant3vm::IVMArray* array, bool compress);
    // The main scene less 3D layer parts and components not to be saved
    // (nor anything below them), compressed, without script numbers.
    bool SaveGUIStateNoIds(vant3vm::IVMArray* array);
    // Into the main scene and the script numbers. A scene that fails to
    // read is left empty but working (a fresh base layer) and the script
    // numbers stay as they were.
    bool LoadGUIState(vant3vm::IVMArray* array);
    // Into the second scene.
    bool LoadGUIStateNoIds(vant3vm::IVMArray* array);
    // One component of the main scene (made when missing), compressed; a
    // load keeps its user values.
    bool SaveComponentState(int32_t number, vant3vm::IVMArray* array);
    bool LoadComponentState(int32_t number, vant3vm::IVMArray* array);
    // For the debugger: the scene image after the view's width and height,
    // into its writer, uncompressed. False, with the line of a refused
    // load, where its bytes and what loading it makes pass what a load of
    // an image may make (kMaxStateImageSize).
    bool WriteGUIStateImage(fileimage::CFileImageMaker& image);
    // For the debugger: the version, then per state 1 to 3 the distinct
    // surfaces of the component's sprites with their 32-bit pixels (a
    // control writes 0 surfaces for states 2 and 3). False after the
    // version when the main scene has no such component (none is made).
    bool WriteComponentPictureImage(int32_t number, fileimage::CFileImageMaker& image);

    // ---- 3D draw plug-ins
    // False when no component has the number (none is made); for a 3D layer
    // part the view's answer; true for any other component.
    bool BindDrawPlugin(int32_t number, IGraphPlugin* plugin);
    bool UnbindDrawPlugin(int32_t number);
    // From the first 3D layer part of the main scene that shows it.
    bool DetachDrawPluginEverywhere(IGraphPlugin* plugin);
    IDrawD3DPluginManager* GetDrawPluginManager() { return &m_drawPluginManager; }

    // ---- the debugger
    void SetDebugPartsPlugin(IZelkParts* plugin) { m_debugPartsPlugin.Assign(plugin); }
    void DebugSendMessages();

    // ---- scenes
    // Empties both scenes: the main scene gets a fresh base layer (two new
    // system numbers) and the second scene is made anew; the sprite engine
    // lets go of every 3D plug-in.
    void ResetScene();
    // The second scene with all its components goes; a new, empty one takes
    // its place.
    void RecreateSecondScene();
    // The screen box of the sprites of a state of the main scene's component
    // (never made); all 0 without one.
    void GetComponentScreenBounds(int32_t number, int32_t& top, int32_t& bottom, int32_t& left, int32_t& right,
                                  int32_t state) const;

    CGUIScene& GetMainScene() { return *m_mainScene; }
    CGUIScene& GetSecondScene() { return *m_secondScene; }
    SPartsContext& GetPartsContext() { return m_partsContext; }
    IFlatFileService& GetFlatFiles() { return *m_flatFiles; }
    IConstructionService& GetConstruction() { return *m_construction; }
    CActivityFileManager& GetActivityFiles() { return *m_activityFiles; }
    CPartsMotionStore& GetMotions() { return *m_motions; }
    IInterface* GetFinalizer() const { return m_finalizer.Get(); }
    bool KeepsDebugNames() const { return m_debugNames; }
    // The largest GUI state image written so far, in bytes.
    int32_t imageSizeHint = 0;

private:
    CGUIControllerStack& MainStack() { return m_mainScene->GetStack(); }
    bool WriteSceneImage(fileimage::CFileImageMaker& maker, const CGUIScene& scene, bool filtered,
                         bool withScriptIds) const;
    // Into the array; on success the size hint follows the image.
    // `charge`: what loading the image makes beside its bytes.
    bool StoreImage(vant3vm::IVMArray* array, const fileimage::CFileImageMaker& maker, bool compress, int64_t charge);
    std::unique_ptr<CGUIScene> MakeScene();
    void NameLayerRoots();

    common::CInterfacePtr<CFinalizer> m_finalizer;
    std::unique_ptr<IFlatFileService> m_flatFiles;
    std::unique_ptr<CActivityFileManager> m_activityFiles;
    CPartsResource m_partsResource;
    std::unique_ptr<IConstructionService> m_construction;
    SPartsContext m_partsContext;
    std::unique_ptr<CGUIScene> m_mainScene;
    std::unique_ptr<CGUIScene> m_secondScene;
    CDrawD3DPluginManager m_drawPluginManager;
    std::unique_ptr<CPartsMotionStore> m_motions;
    common::CIDManager m_scriptIds;
    bool m_debugNames = false;
    common::CInterfacePtr<IZelkParts> m_debugPartsPlugin;
};

// The engine of this start of the game; null before the parts module's
// factory step and after its teardown.
CGUIEngine* GetPartsEngine();
// The factory step: the previous engine goes, then the global projection,
// which is made anew for the view size; then the new engine.
bool CreatePartsEngine();
// The engine, then the global projection.
void DestroyPartsEngine();
// The module start-up of the engine (CGUIEngine::Init); false without one.
bool InitPartsEngine();
// The parts module's answer to the component supplier: the engine's plug-in
// manager for kIID_IDrawD3DPluginManager while an engine exists, else null.
void* GetPartsEngineObject(const GUID& id);

}  // namespace partsengine
