/*
 * Runs the parts GUI: it keeps two scenes of layered components, updates them frame by frame and
 * passes lookups, motions, activities and 3D plug-ins on to them. The constructor makes the
 * services first, since the scenes reach them through raw pointers, and Init then opens those
 * services and registers the finalizer with the main system. Releasing that finalizer leads back
 * into ResetScene, which empties the scenes while the engine itself lives on. The functions at the
 * end own the single engine: creating one tears down its predecessor and renews the global
 * projection before the new engine is built, and Init is a separate step after that.
 */
#include "parts/core/gui_engine.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "cg/manager/cg_manager.h"
#include "cg/sprites/frame_check.h"
#include "cg/sprites/sprite.h"
#include "cg/sprites/sprite_engine.h"
#include "foundation/float_to_int.h"
#include "foundation/usernotice.h"
#include "foundation/vm_array_view.h"
#include "parts/core/construction_service.h"
#include "parts/core/engine_texts.h"
#include "parts/core/flat_file_service.h"
#include "parts/core/frame_update.h"
#include "parts/core/parts_host.h"
#include "parts/core/projection.h"
#include "sound/sound_engine.h"

namespace partsengine {

namespace {

// The part sounds' channel sets: flats play in 2, parts in 3, each with a
// re-trigger interval of 50 ms and overlap allowed.
constexpr int32_t kFlatSoundSet = 2;
constexpr int32_t kPartSoundSet = 3;
constexpr int32_t kPartSoundInterval = 50;

constexpr int32_t kFirstScriptNumber = 1;
// A count, not the last number: starting at 1, the range ends at 1 + 999999998 - 1 = 999999998.
constexpr int32_t kScriptNumberCount = 999999998;

// Compared with GetViewType(1) to pick out the components that can carry a draw plug-in.
constexpr int32_t k3DLayerKind = 29;

// Owned by hand: CreatePartsEngine sets it, DestroyPartsEngine deletes it.
CGUIEngine* g_engine = nullptr;

// What the engine uses while the flat module has not registered.
class CIdleFlatFiles final : public IFlatFileService {
public:
    // Succeeds although there is nothing to open, so that Init can go on to its later steps
    // without a flat module.
    bool Open() override { return true; }
    void Close() override {}
    bool IsBusy() const override { return false; }
    // The two size outputs are left untouched; a caller must look at the answer before using them.
    bool GetFlatPartSize(const std::string&, int32_t&, int32_t&) override { return false; }
};

// What the engine uses while the construction module has not registered:
// nothing is ever built, so every build fails.
class CIdleConstruction final : public IConstructionService {
public:
    common::CInterfacePtr<ISurface> ExecuteConstruction(const CConstructionProcessList&, bool& failed) override {
        failed = true;
        return {};
    }
    common::CInterfacePtr<ISurface> CreateConstructionThreadSurface(const CConstructionProcessList&) override {
        return {};
    }
    bool IsBusy() const override { return false; }
};

void ClearPartSoundSets() {
    murrin::CMurrinSoundEngine* sound = murrin::GetSoundEngine();
    murrin::CSoundPlayer* player = sound ? sound->Player() : nullptr;
    if (!player) return;
    (void)player->ClearMultiChannelSet(kFlatSoundSet);
    (void)player->ClearMultiChannelSet(kPartSoundSet);
}

// An empty list leaves the array alone.
bool WriteUserValues(const std::vector<int32_t>& values, vant3vm::IVMArray* array) {
    // This comes before the null check, so a null array counts as success as long as there is
    // nothing to write.
    if (values.empty()) return true;
    if (!array || !array->Resize(int32_t(values.size()))) return false;
    for (size_t i = 0; i < values.size(); ++i) (void)array->SetInt(int32_t(i), values[i]);
    return true;
}

}  // namespace

int32_t CFinalizer::Release() {
    // Once: the link is cut before the reset, which may run anything.
    if (CGUIEngine* engine = m_engine) {
        m_engine = nullptr;
        // ResetScene is reached through the local copy, because the member is already null here. A
        // nested Release during the reset therefore only drops a reference and does not reset a
        // second time.
        engine->ResetScene();
    }
    return SuicideRefCounter<IInterface>::Release();
}

// ---- life

CGUIEngine::CGUIEngine()
    : m_finalizer(new CFinalizer(this)),
      m_drawPluginManager(this),
      m_scriptIds(kFirstScriptNumber, kScriptNumberCount) {
    if (const FlatFileServiceMaker make = GetFlatFileServiceMaker()) m_flatFiles = make();
    if (!m_flatFiles) m_flatFiles = std::make_unique<CIdleFlatFiles>();
    m_activityFiles = std::make_unique<CActivityFileManager>();
    if (const ConstructionServiceMaker make = GetConstructionServiceMaker()) m_construction = make();
    if (!m_construction) m_construction = std::make_unique<CIdleConstruction>();
    // The context holds plain pointers into this engine. It is filled before the scenes are made
    // because each scene is given its address.
    m_partsContext.partsResource = &m_partsResource;
    m_partsContext.flatFiles = m_flatFiles.get();
    m_partsContext.construction = m_construction.get();
    m_mainScene = MakeScene();
    m_secondScene = MakeScene();
    m_motions = std::make_unique<CPartsMotionStore>();
}

CGUIEngine::~CGUIEngine() {
    // The callbacks and the 3D engine may hold on to these two past the engine.
    m_finalizer->ClearEngine();
    // With the link already cut, a Release that comes from here finds no engine and cannot start
    // ResetScene in the middle of the teardown.
    m_finalizer.Reset();
    m_drawPluginManager.SetEngine(nullptr);
    // Both scenes go before construction, activity files and flat files, since they hold raw
    // pointers to these, directly or through the context.
    m_secondScene.reset();
    m_debugPartsPlugin.Reset();
    m_motions.reset();
    m_mainScene.reset();
    m_construction.reset();
    ClearPartSoundSets();
    m_activityFiles.reset();
    if (m_flatFiles) m_flatFiles->Close();
    m_flatFiles.reset();
}

std::unique_ptr<CGUIScene> CGUIEngine::MakeScene() {
    return std::make_unique<CGUIScene>(m_activityFiles.get(), &m_partsContext);
}

bool CGUIEngine::Init() {
    // Skipped without a sound player.
    (void)murrin::ConfigureMultiChannelSet(kFlatSoundSet, kPartSoundInterval, true);
    (void)murrin::ConfigureMultiChannelSet(kPartSoundSet, kPartSoundInterval, true);
    // The steps stop at the first failure and nothing opened earlier is closed here; the flat
    // files, for example, are closed by the destructor.
    if (!m_flatFiles->Open()) return usernotice::Error(EngineText(EEngineText::FlatInitFailed));
    if (!m_activityFiles->Open()) return usernotice::Error(EngineText(EEngineText::ActivityInitFailed));
    if (!m_motions->Load()) return usernotice::Error(EngineText(EEngineText::MotionInitFailed));
    if (!AddMainSystemCallback(m_finalizer.Get())) return false;
    m_debugNames = IsDebugMode();
    SetDebugNamesKept(m_debugNames);
    NameLayerRoots();
    return true;
}

void CGUIEngine::NameLayerRoots() {
    for (CGUIScene* scene : {m_mainScene.get(), m_secondScene.get()})
        if (CGUIController* base = scene->GetStack().GetBaseController()) base->SetRootNames();
}

// ---- lookups

std::shared_ptr<CGUIComponent> CGUIEngine::GetComponent(int32_t number) { return m_mainScene->GetComponent(number); }

std::shared_ptr<CGUIComponent> CGUIEngine::FindComponent(int32_t number) const {
    return m_mainScene->FindComponent(number);
}

std::shared_ptr<CGUIComponent> CGUIEngine::GetComponentChecked(int32_t number) {
    return m_mainScene->GetComponentChecked(number);
}

std::shared_ptr<CGUIComponent> CGUIEngine::FindComponentByNumber(int32_t number) const {
    // The slot is tested first, so a number unknown to the second scene gives null without
    // FindComponent being called.
    return m_secondScene->IsNumberInUse(number) ? m_secondScene->FindComponent(number) : nullptr;
}

int32_t CGUIEngine::GetMessageVariableInt(int32_t index) const {
    return m_mainScene->GetMessages().GetIntParam(index);
}

float CGUIEngine::GetMessageVariableFloat(int32_t index) const {
    return m_mainScene->GetMessages().GetFloatParam(index);
}

bool CGUIEngine::GetMessageVariableFlag(int32_t index) const {
    return m_mainScene->GetMessages().GetFlagParam(index);
}

// ---- the frame

void CGUIEngine::UpdateFrame(int32_t time, int32_t altTime, bool windowShown, float windowColorRate,
                             float windowAlphaRate) {
    // Lives until the function returns, so it spans both scene updates and the debugger's message
    // dump.
    const CFrameUpdateScope frameUpdate;
    if (dalvet::framecheck::IsOn()) {
        // A static local is initialised once, so the namer is installed at the first frame that
        // finds the check on. It searches CheckNames() at the time it is asked, which is why one
        // registration is enough although the table is emptied for each checked frame.
        static const bool named = [] {
            dalvet::framecheck::SetSpriteNamer([](const dalvet::CSprite* sprite) {
                const auto found = CheckNames().find(sprite);
                return found == CheckNames().end() ? std::string() : found->second;
            });
            return true;
        }();
        static_cast<void>(named);
        CheckNames().clear();
    }
    dalvet::ClearDrawList();
    const SMessageWindowState window{windowShown, windowColorRate, windowAlphaRate};
    // The second scene first: its sprites lie under the main scene's.
    for (CGUIScene* scene : {m_secondScene.get(), m_mainScene.get()}) {
        scene->GetStack().UpdateAll(time, altTime, window);
        // Merged after the scene's own layers have run and before the next scene starts. The
        // debugger's dump below thus comes after both merges.
        scene->GetMessages().MergeEnterList();
    }
    DebugSendMessages();
}

bool CGUIEngine::IsAnyLoadPending() const {
    // One after the other, each under its own lock.
    return cgmanager::IsAnyLoadPending() || m_flatFiles->IsBusy() || m_construction->IsBusy();
}

// ---- layers

bool CGUIEngine::PopLayer(int32_t rootNumber, vant3vm::IVMArray* array) {
    std::vector<int32_t> values;
    // The pop comes before the write. False therefore speaks of the array only and does not mean
    // that the layer is still there.
    MainStack().PopControllerByRoot(values, rootNumber);
    return WriteUserValues(values, array);
}

int32_t CGUIEngine::IndexOfLayer(int32_t rootNumber) const {
    return m_mainScene->GetStack().IndexOfController(rootNumber);
}

void CGUIEngine::ReleaseScriptId(int32_t number) {
    // Numbers outside the table's range are dropped silently and never reach it: 0 and 999999999
    // are ignored, 1 and 999999998 are passed on. The sum is formed in 64 bits, so changing the
    // constants cannot overflow it.
    if (number >= kFirstScriptNumber && int64_t(number) < int64_t(kFirstScriptNumber) + kScriptNumberCount)
        m_scriptIds.ReleaseID(number);
}

// ---- motions and activities

void CGUIEngine::ApplyMotion(int32_t number, const std::string& motionName, int32_t time, int32_t option) {
    const std::shared_ptr<CGUIComponent> component = GetComponent(number);
    // The answer of Apply is discarded, so a caller cannot tell a motion that failed from one that
    // started.
    if (component) (void)m_motions->Apply(*component, motionName, time, option);
}

bool CGUIEngine::RemoveActivity(const std::string& name, vant3vm::IVMArray* array) {
    std::vector<int32_t> values;
    // False can come from two places: no activity was removed, or the removal went through and the
    // array could not be resized.
    if (!m_mainScene->GetActivities().Remove(name, m_mainScene.get(), values)) return false;
    return WriteUserValues(values, array);
}

// ---- 3D draw plug-ins

bool CGUIEngine::BindDrawPlugin(int32_t number, IGraphPlugin* plugin) {
    // Never made here: a plug-in is never bound to a part the call created.
    const std::shared_ptr<CGUIComponent> component = m_mainScene->IsNumberInUse(number) ? FindComponent(number) : nullptr;
    if (!component) return false;
    // The right side runs only for a 3D layer part. Other components answer true without being
    // touched, so true alone does not prove that a plug-in was bound.
    return component->GetViewType(1) != k3DLayerKind || component->SetDrawPlugin(plugin);
}

bool CGUIEngine::UnbindDrawPlugin(int32_t number) {
    const std::shared_ptr<CGUIComponent> component = m_mainScene->IsNumberInUse(number) ? FindComponent(number) : nullptr;
    if (!component) return false;
    return component->GetViewType(1) != k3DLayerKind || component->ClearDrawPlugin();
}

bool CGUIEngine::DetachDrawPluginEverywhere(IGraphPlugin* plugin) {
    bool detached = false;
    m_mainScene->ForEachComponent([&](const std::shared_ptr<CGUIComponent>& component) {
        // The walk cannot be broken off from inside the callback. Once one part has let go of the
        // plug-in, this flag turns the remaining visits into no-ops.
        if (detached || component->GetViewType(1) != k3DLayerKind) return;
        component->GetPartsView();
        detached = component->DetachDrawPlugin(plugin);
    });
    return detached;
}

// ---- the debugger

void CGUIEngine::DebugSendMessages() {
    // The calls go through a local copy, so the slot may be changed meanwhile without switching
    // plug-ins halfway.
    const common::CInterfacePtr<IZelkParts> plugin = m_debugPartsPlugin;
    if (!plugin.IsValid() || !plugin->IsFlagASet()) return;
    const std::string text = m_mainScene->DumpMessages(plugin->IsFlagBSet());
    plugin->SendText(text.c_str());
}

// ---- scenes

void CGUIEngine::ResetScene() {
    // The main scene is emptied in place, so references from GetMainScene stay good. The second
    // scene is replaced as an object, and references from GetSecondScene do not survive this call.
    CGUIControllerStack& stack = MainStack();
    stack.Clear();
    m_mainScene->GetMessages().ClearAll();
    // A frame, a save or a lookup after the reset still meets a base layer.
    stack.CreateBaseController();
    m_secondScene.reset();
    m_secondScene = MakeScene();
    dalvet::DetachAllPlugins();
}

void CGUIEngine::RecreateSecondScene() {
    // Reset first, so the old scene is gone before the new one is built; assignment alone would
    // have both alive for a while.
    m_secondScene.reset();
    m_secondScene = MakeScene();
    // The names Init gave belonged to the old base layer, so the new one has to be named again.
    if (CGUIController* base = m_secondScene->GetStack().GetBaseController()) base->SetRootNames();
}

void CGUIEngine::GetComponentScreenBounds(int32_t number, int32_t& top, int32_t& bottom, int32_t& left,
                                          int32_t& right, int32_t state) const {
    // Set before any early return, so the outputs are defined in all cases. A box of zeros can
    // also mean a component without sprites.
    top = bottom = left = right = 0;
    const std::shared_ptr<CGUIComponent> component = FindComponent(number);
    if (!component) return;
    std::vector<dalvet::CSprite*> sprites;
    component->CollectSprites(state, sprites);
    bool first = true;
    for (const dalvet::CSprite* sprite : sprites) {
        if (!sprite) continue;
        for (int32_t k = 0; k < 4; ++k) {
            const Vector4& corner = sprite->ProjectedCorner(k);
            const int32_t x = common::FloatToInt(corner.x);
            const int32_t y = common::FloatToInt(corner.y);
            // The first corner seeds the box. Starting from the zeros would pull the origin in:
            // corners with x from 10 to 110 and y from 20 to 70 give left 10, right 110, top 20,
            // bottom 70, whereas a zero start would leave left and top at 0.
            if (first) {
                top = bottom = y;
                left = right = x;
                first = false;
                continue;
            }
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
}

// ---- the module's engine

CGUIEngine* GetPartsEngine() { return g_engine; }

bool CreatePartsEngine() {
    // Leaves g_engine null, so code run by the constructor below that asks for the engine gets
    // none. The projection is set after this call because the teardown releases it.
    DestroyPartsEngine();
    const common::CSize view = GetViewSize();
    ResetGlobalProjection(view.width, view.height);
    g_engine = new CGUIEngine();
    return true;
}

void DestroyPartsEngine() {
    // Out of the pointer first: what the engine's teardown runs finds none.
    CGUIEngine* engine = g_engine;
    g_engine = nullptr;
    // Deleting null is harmless, so this function also works without an engine; the projection and
    // the debug-name switch are put back in either case.
    delete engine;
    ReleaseGlobalProjection();
    SetDebugNamesKept(false);
}

bool InitPartsEngine() { return g_engine && g_engine->Init(); }

void* GetPartsEngineObject(const GUID& id) {
    if (!g_engine || !IsEqualGUID(id, kIID_IDrawD3DPluginManager)) return nullptr;
    // The pointer becomes void* from IDrawD3DPluginManager*, so it must be cast back to exactly
    // that type. The object is a member of the engine and ends with it.
    return g_engine->GetDrawPluginManager();
}

}  // namespace partsengine
