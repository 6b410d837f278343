/*
 * Sets up and tears down the 3D engine and routes calls by plug-in number to the scene behind each
 * number. The first CreatePlugin builds the shared parts in order of need: graphics engine,
 * resources, worker, model engine and plug-in manager; later calls reuse them. From then on
 * IsReady drives the scenes' model building, while SetDrawMode decides whether the plug-ins are
 * bound for drawing. One global object holds it all, and its destructor undoes the setup in an
 * order that keeps shared parts alive until their users are gone.
 */
#include "scene3d/engine/app.h"

#include <utility>

#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "foundation/fileimage.h"
#include "foundation/filesystem.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_factory.h"
#include "foundation/qpk/qpk_interfaces.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"
#include "graphics/surface_factory.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/error_report.h"
#include "scene3d/particles/particle_effect.h"
#include "scene3d/particles/particle_effect_view.h"
#include "scene3d/render/renderer.h"
#include "scene3d/scene/scene_texts.h"

namespace varrowengine {

namespace {

constexpr int kArchiveSlot = 8;

// The single engine object; the free functions at the end of the file create, replace and destroy
// it.
std::unique_ptr<CApp> g_app;

// "<code name>3D.qpk" opened into the 3D slot; empty when the file is
// missing or does not open.
common::CInterfacePtr<IQPKFile> Open3DArchive(uint64_t& fileBytes) {
    IQPKFactory* factory = qpkfactory::GetQPKFactory();
    IVant0Ini* ini = mainsystem::QueryService<IVant0Ini>(kIID_IVant0Ini);
    if (!factory || !ini) return {};
    const char* codeName = ini->GetCodeName();
    // The code name loses its extension first, so "abc.xyz" leads to "abc3D.qpk"; a null code name
    // leads to plain "3D.qpk".
    const std::string fileName = common::RemoveExtension(codeName ? codeName : "") + "3D.qpk";
    if (!filesystem::FileExists(fileName) || !factory->Open(kArchiveSlot, fileName.c_str())) return {};
    // The size is written only once the archive is open, so the caller has to set it to a default
    // beforehand.
    fileBytes = filesystem::GetFileSize(filesystem::MakeFullPath(fileName));
    return common::CInterfacePtr<IQPKFile>(factory->GetArchive(kArchiveSlot), common::kAddRef);
}

}  // namespace

CApp::~CApp() {
    m_workerQueue.Stop();
    m_workerQueue.Clear();
    m_plugins.clear();
    if (m_modelEngine) {
        m_modelEngine->RemoveModel(this);
        m_modelEngine = nullptr;
    }
    // The texture cache was built on a reference to the resource manager and so goes before it.
    // The surface textures follow both, because the mesh bindings of the manager's lists are made
    // by a factory that refers to them.
    m_textureCache.reset();
    m_resourceManager.reset();
    m_surfaceTextures.Clear();
    // The graphics engine keeps its plug-ins by address and outlives this
    // object: it must not call a plug-in that is gone.
    if (IGraphEngine* engine = m_graphEngine.Get()) engine->RemovePlugin(this);
    m_graphEngine.Reset();
}

// Returns the number of the new plug-in's slot, or -1 when a shared part cannot be had. Parts made
// before a failure are kept for the next call.
int32_t CApp::CreatePlugin() {
    if (!m_supplier) return -1;
    IMainSystem* mainSystem = m_supplier->GetMainSystem();
    if (!mainSystem) return -1;
    // OnReleaseDevice drops this reference, so a call after it fetches the engine again.
    if (!m_graphEngine.IsValid())
        m_graphEngine = common::CInterfacePtr<IGraphEngine>(
            static_cast<IGraphEngine*>(mainSystem->QueryInterface(kIID_IGraphEngine)), common::kAddRef);
    if (!m_graphEngine.IsValid()) return -1;
    if (!InitResources()) return -1;
    if (!m_workerQueue.IsRunning() && !m_workerQueue.Start()) return -1;
    if (!m_modelEngine) {
        auto* modelEngine = static_cast<ITessikModelEngine*>(m_supplier->CreateComponent(kIID_ITessikModelEngine));
        if (!modelEngine) return -1;
        m_modelEngine = modelEngine;
        if (!m_modelEngine->AddModel(this)) return -1;
    }
    if (!m_pluginManager.IsValid()) {
        auto* manager = static_cast<IDrawD3DPluginManager*>(m_supplier->CreateComponent(kIID_IDrawD3DPluginManager));
        if (!manager) return -1;
        m_pluginManager = common::CInterfacePtr<IDrawD3DPluginManager>(manager);
    }
    auto* timer = static_cast<ITimer*>(mainSystem->QueryInterface(kIID_ITimer));
    if (!timer) return -1;
    common::CInterfacePtr<CPlugin> plugin(new CPlugin(timer, m_graphEngine.Get(), m_textureCache.get(),
                                                      m_resourceManager.get(), &m_workerQueue));
    plugin->GetScene().GetInstances().ShareBoneBudget(m_instanceBones);
    plugin->GetScene().GetInstances().SharePoseBudget(m_instancePoses);
    // The first released slot is used again before the list grows: with slots 0 to 2 and slot 1
    // released, the next plug-in is number 1. Slots are emptied but not removed while the engine
    // lives, so a plug-in's number stays the same as others come and go.
    for (size_t i = 0; i < m_plugins.size(); ++i)
        if (!m_plugins[i].IsValid()) {
            m_plugins[i] = std::move(plugin);
            return static_cast<int32_t>(i);
        }
    m_plugins.push_back(std::move(plugin));
    return static_cast<int32_t>(m_plugins.size() - 1);
}

// Relies on CreatePlugin having tested m_supplier. The manager is built in a local and moved to
// its member only at the end, so a failed attempt leaves m_resourceManager null and the next call
// starts over.
bool CApp::InitResources() {
    if (m_resourceManager) return true;
    IMainSystem* mainSystem = m_supplier->GetMainSystem();
    if (!mainSystem) return false;
    auto* debugMode = static_cast<IDebugMode*>(mainSystem->QueryInterface(kIID_IDebugMode));
    const common::CInterfacePtr<ISurfaceFactory> surfaceFactory = surfacefactory::GetSurfaceFactory();
    if (!surfaceFactory.IsValid()) return false;
    const common::CInterfacePtr<IDecodeCG> decoder(static_cast<IDecodeCG*>(m_supplier->CreateComponent(kIID_IDecodeCG)));
    if (!decoder.IsValid()) return false;
    const common::CInterfacePtr<IGraph> graph = graph::GetGraph();
    if (!graph.IsValid()) return false;
    uint64_t archiveBytes = 0;
    const common::CInterfacePtr<IQPKFile> archive = Open3DArchive(archiveBytes);
    // A missing archive is reported but does not stop the setup; the result then depends on
    // whether the manager opens with the debug folder alone.
    if (!archive.IsValid()) usernotice::Error(texts::ArchiveOpenFailed());
    auto manager = std::make_unique<CResourceManager>(archive.Get(), surfaceFactory.Get(), graph.Get(), decoder.Get(),
                                                      debugMode && debugMode->IsDebugMode(), archiveBytes);
    if (!manager->Open(GetDebugResourceFolder())) return false;
    manager->SetParticleEffectMaker(
        [](const std::string& name) -> std::shared_ptr<IParticleEffect> { return std::make_shared<CParticleEffect>(name); });
    // Particle instances are drawn by the particle module's view.
    SetParticleViewMaker(&MakeParticleEffectView);
    // Set before the manager is stored in its member, so no scene can load a mesh list through it
    // without the binding factory.
    manager->SetMeshBindingFactory(&m_bindingFactory);
    m_resourceManager = std::move(manager);
    m_textureCache = std::make_unique<CGameTextureCache>(*m_resourceManager);
    return true;
}

// Empty for a number out of range and for a released slot alike. The returned reference keeps the
// plug-in alive through the caller's work, even if its slot is emptied meanwhile.
common::CInterfacePtr<CPlugin> CApp::GetSlot(int32_t plugin) const {
    if (plugin < 0 || plugin >= static_cast<int32_t>(m_plugins.size())) return {};
    return m_plugins[static_cast<size_t>(plugin)];
}

// The temporary reference ends with this return, so the plain pointer is good only while something
// else, normally the slot, holds the plug-in.
CPlugin* CApp::GetPlugin(int32_t plugin) const { return GetSlot(plugin).Get(); }

bool CApp::ReleasePlugin(int32_t plugin) {
    if (plugin < 0 || plugin >= static_cast<int32_t>(m_plugins.size())) return false;
    common::CInterfacePtr<CPlugin>& slot = m_plugins[static_cast<size_t>(plugin)];
    // Releasing an already empty slot succeeds; only a number out of range gives false.
    if (!slot.IsValid()) return true;
    if (IDrawD3DPluginManager* manager = m_pluginManager.Get()) {
        // The manager is told while the plug-in still exists, since both its parts number and its
        // address are needed to take it out.
        manager->UnbindDrawPlugin(slot->GetPartsNumber());
        manager->RemoveDrawPlugin(slot.Get());
    }
    slot.Reset();
    return true;
}

bool CApp::BindPlugin(int32_t plugin, int32_t partsNumber) {
    const common::CInterfacePtr<CPlugin> slot = GetSlot(plugin);
    if (!slot.IsValid()) return false;
    if (IDrawD3DPluginManager* manager = m_pluginManager.Get()) {
        // The old binding goes first, so a plug-in moved from part 3 to part 7 does not stay on
        // both. The stored number is what later unbinding and BindAllPlugins go by.
        manager->UnbindDrawPlugin(slot->GetPartsNumber());
        manager->BindDrawPlugin(partsNumber, slot.Get());
    }
    slot->SetPartsNumber(partsNumber);
    return true;
}

bool CApp::UnbindPlugin(int32_t plugin) {
    const common::CInterfacePtr<CPlugin> slot = GetSlot(plugin);
    if (!slot.IsValid()) return false;
    if (IDrawD3DPluginManager* manager = m_pluginManager.Get()) manager->UnbindDrawPlugin(slot->GetPartsNumber());
    return true;
}

void CApp::BindAllPlugins() {
    IDrawD3DPluginManager* manager = m_pluginManager.Get();
    if (!manager) return;
    for (const auto& plugin : m_plugins)
        if (plugin.IsValid()) manager->BindDrawPlugin(plugin->GetPartsNumber(), plugin.Get());
}

void CApp::UnbindAllPlugins() {
    IDrawD3DPluginManager* manager = m_pluginManager.Get();
    if (!manager) return;
    for (const auto& plugin : m_plugins)
        if (plugin.IsValid()) manager->UnbindDrawPlugin(plugin->GetPartsNumber());
}

bool CApp::RegisterGraphPlugin() {
    IGraphEngine* engine = m_graphEngine.Get();
    // The engine is created on first need, and the plug-in is added only to an engine that exists.
    if (!engine || (!engine->IsCreated() && !engine->Create())) return false;
    engine->AddPlugin(this);
    return true;
}

// The mode belongs to one scene, but crossing zero binds or unbinds the plug-ins of every filled
// slot. Going from 0 to 2 binds them, 2 to 3 leaves the bindings alone, and 3 to 0 unbinds them.
// False means only that the plug-in does not exist.
bool CApp::SetDrawMode(int32_t plugin, int32_t mode) {
    const common::CInterfacePtr<CPlugin> slot = GetSlot(plugin);
    if (!slot.IsValid()) return false;
    CPluginScene& scene = slot->GetScene();
    const int32_t previous = scene.GetDrawMode();
    if (mode <= 0) {
        scene.SetDrawMode(mode);
        UnbindAllPlugins();
        return true;
    }
    // This comes before the new mode is stored, so a failure leaves the scene in its previous
    // mode. It is reported to the user and still returns true.
    if (!RegisterGraphPlugin()) {
        ReportError(texts::DrawModeSwitchFailed());
        return true;
    }
    scene.SetDrawMode(mode);
    if (previous <= 0) BindAllPlugins();
    return true;
}

bool CApp::ResourceExists(const std::string& name, int32_t type) const {
    if (!m_resourceManager) return false;
    switch (type) {
        case 1:
        case 2:
        case 10:
        case 11: return m_resourceManager->FileExists(CResourceManager::MakePolFileName(name));
        case 3: return m_resourceManager->FileExists(CResourceManager::MakePngFileName(name));
        case 8: return m_resourceManager->FileExists(CResourceManager::MakeTxtexFileName(name));
        case 4: return m_resourceManager->FileExists(name);
        default: return false;
    }
}

std::vector<std::string> CApp::GetMotionNames(const std::string& modelName) const {
    if (!m_resourceManager) return {};
    return m_resourceManager->ListMotions(modelName);
}

CInstance* CApp::GetInstance(int32_t plugin, int32_t instance) const {
    const common::CInterfacePtr<CPlugin> slot = GetSlot(plugin);
    if (!slot.IsValid()) return nullptr;
    // The result carries no reference: the scene's list has to go on holding the instance while
    // the caller uses it.
    return slot->GetScene().GetInstances().GetAt(instance).get();
}

SParticleEmitterDef* CApp::GetParticleEmitter(int32_t plugin, int32_t instance, int32_t emitter) const {
    const CInstance* held = GetInstance(plugin, instance);
    // While loading goes on the effect is left alone, as its emitters may not be complete yet.
    if (!held || held->IsParticleLoading()) return nullptr;
    // Every effect the engine loads is made by its own maker.
    auto* effect = dynamic_cast<CParticleEffect*>(held->GetParticleEffect().get());
    // The cast gives null both for an instance without an effect and for an effect of another
    // class.
    return effect ? effect->GetEmitter(emitter) : nullptr;
}

bool CApp::IsReady() {
    // The index and the local reference keep this loop valid even if building a model adds or
    // releases a plug-in.
    for (size_t i = 0; i < m_plugins.size(); ++i) {
        const common::CInterfacePtr<CPlugin> plugin = m_plugins[i];
        // The first scene that is not ready ends the call, so the scenes after it wait for a later
        // call, and so does the purge below.
        if (plugin.IsValid() && !plugin->GetScene().BuildModel()) return false;
    }
    if (m_resourceManager) m_resourceManager->PurgeUnused();
    return true;
}

bool CApp::OnReleaseDevice() {
    // Scenes let go of their device objects while the engine is still held; the plug-ins
    // themselves stay in their slots.
    for (const auto& plugin : m_plugins)
        if (plugin.IsValid()) plugin->GetScene().ReleaseDevice();
    if (IGraphEngine* engine = m_graphEngine.Get()) {
        engine->RemovePlugin(this);
        m_graphEngine.Reset();
    }
    return true;
}

bool CApp::SavePluginState(int32_t plugin, fileimage::CFileImageMaker& image) {
    const common::CInterfacePtr<CPlugin> slot = GetSlot(plugin);
    if (!slot.IsValid()) return false;
    slot->GetScene().SaveState(image);
    return true;
}

bool CApp::LoadPluginState(int32_t plugin, fileimage::CFileImageAnalyser& image, int64_t mostBytes) {
    const common::CInterfacePtr<CPlugin> slot = GetSlot(plugin);
    if (!slot.IsValid()) return false;
    return slot->GetScene().LoadState(image, mostBytes);
}

int64_t CApp::PluginStateBytes(int32_t plugin) {
    const common::CInterfacePtr<CPlugin> slot = GetSlot(plugin);
    if (!slot.IsValid()) return 0;
    return slot->GetScene().StateBytes();
}

bool CPlugin::BuildView() {
    // A scene that is switched off counts as success, so the caller does not take it for a failed
    // build.
    if (m_scene.GetDrawMode() <= 0) return true;
    return m_scene.BuildView();
}

bool CreateVarrowEngine(IComponentSupplier* supplier) {
    // The old engine goes completely before the new one is made, so two never exist side by side.
    // The new object does no setup until its first CreatePlugin.
    DestroyVarrowEngine();
    g_app = std::make_unique<CApp>(supplier);
    drawplugins::Set3DPluginHost(g_app.get());
    return true;
}

void DestroyVarrowEngine() {
    // The host is cleared before the object goes, so no call can reach a destroyed engine, and
    // only if it is this engine: another host stays registered.
    if (drawplugins::Get3DPluginHost() == g_app.get()) drawplugins::Set3DPluginHost(nullptr);
    // The pointer is already null while the destructor runs, so GetApp returns null to anything
    // called from there.
    g_app.reset();
    // Its worker has stopped: nothing it ran can report any more.
    ShowWaitingErrors();
}

CApp* GetApp() { return g_app.get(); }

std::unique_ptr<ISceneRenderer> MakeSceneRenderer() {
    if (!g_app) return std::make_unique<CRenderer>();
    // The renderer receives the address of a member of the engine object and so must not be used
    // after the engine is gone. Without an engine the default renderer above is made instead.
    return std::make_unique<CRenderer>(&g_app->GetSurfaceTextures(), g_app->GetParticleBudget(),
                                       g_app->GetTargetBudget());
}

}  // namespace varrowengine
