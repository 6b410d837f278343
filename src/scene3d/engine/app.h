// The one object of the 3D engine. It owns what every scene shares (the
// resource manager over the 3D archive, the texture cache, the worker that
// loads), hands out numbered draw plug-ins, each with one scene, and binds
// them to the parts engine's 3D layer parts. Nothing is set up until the
// first plug-in is made. It is a graph plug-in of the graphics engine (whose
// frame hooks do nothing: scenes draw inside the sprite engine's pass) and a
// model of the model engine, whose readiness test moves every scene on by
// one frame. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/draw_plugins.h"
#include "foundation/interface.h"
#include "foundation/worker_queue.h"
#include "graphics/graph_interfaces.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/draw/instance_view.h"
#include "scene3d/draw/mesh_binding.h"
#include "scene3d/render/surface_texture.h"
#include "scene3d/engine/plugin.h"
#include "scene3d/render/render_targets.h"
#include "scene3d/engine/tessik_model_engine.h"

class IComponentSupplier;

namespace varrowengine {

struct SParticleEmitterDef;

class CApp final : public IGraphPlugin, public ITessikModel, public I3DPluginHost {
public:
    explicit CApp(IComponentSupplier* supplier) : m_supplier(supplier) {}
    // Stops the worker and drops its jobs before the plug-ins and the
    // resources go.
    ~CApp();
    CApp(const CApp&) = delete;
    CApp& operator=(const CApp&) = delete;

    // Owned by the module, not by references.
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    bool Prepare() override { return true; }
    bool Draw() override { return true; }
    // The graphics engine lets its plug-ins go.
    bool Detach() override { return OnReleaseDevice(); }
    bool RequiresDrawing() override { return false; }
    bool IsReady() override;

    int32_t CreatePlugin() override;
    bool ReleasePlugin(int32_t plugin) override;
    bool BindPlugin(int32_t plugin, int32_t partsNumber) override;
    bool UnbindPlugin(int32_t plugin) override;
    bool SavePluginState(int32_t plugin, fileimage::CFileImageMaker& image) override;
    bool LoadPluginState(int32_t plugin, fileimage::CFileImageAnalyser& image, int64_t mostBytes) override;
    int64_t PluginStateBytes(int32_t plugin) override;

    bool SetDrawMode(int32_t plugin, int32_t mode);
    // Types 1, 2, 10, 11 a model, 3 a billboard, 8 a texture definition, each
    // in the folder of its name; 4 the name itself; others false.
    bool ResourceExists(const std::string& name, int32_t type) const;
    std::vector<std::string> GetMotionNames(const std::string& modelName) const;
    // Valid during the caller's step only.
    CInstance* GetInstance(int32_t plugin, int32_t instance) const;
    CPlugin* GetPlugin(int32_t plugin) const;
    // Emitter e of the instance's particle effect; null without an effect,
    // while it loads, or for e outside its emitters. Valid during the
    // caller's step only.
    SParticleEmitterDef* GetParticleEmitter(int32_t plugin, int32_t instance, int32_t emitter) const;
    // Empty slots included.
    int32_t GetPluginSlotCount() const { return static_cast<int32_t>(m_plugins.size()); }
    bool OnReleaseDevice();

    CResourceManager* GetResourceManager() const { return m_resourceManager.get(); }
    CGameTextureCache* GetTextureCache() const { return m_textureCache.get(); }
    // The device textures of every material binding, shared by all scenes.
    CSurfaceTextureCache& GetSurfaceTextures() { return m_surfaceTextures; }
    thread::CWorkerThreadQueue& GetWorkerQueue() { return m_workerQueue; }
    // What the particle views of every scene hold together, and what the
    // views of every scene draw a frame: a saved GUI state may keep many 3D
    // layers, each a scene at its own bound.
    const std::shared_ptr<CParticleSceneBudget>& GetParticleBudget() const { return m_particleBudget; }
    // What the render targets of every scene hold together, for the same
    // reason.
    const std::shared_ptr<CRenderTargetBudget>& GetTargetBudget() const { return m_targetBudget; }

private:
    bool InitResources();
    bool RegisterGraphPlugin();
    void BindAllPlugins();
    void UnbindAllPlugins();
    common::CInterfacePtr<CPlugin> GetSlot(int32_t plugin) const;

    IComponentSupplier* m_supplier;
    common::CInterfacePtr<IGraphEngine> m_graphEngine;
    // Outlive the resource manager, whose mesh lists they build.
    CSurfaceTextureCache m_surfaceTextures;
    CMeshBindingFactory m_bindingFactory{m_surfaceTextures};
    std::unique_ptr<CResourceManager> m_resourceManager;
    std::unique_ptr<CGameTextureCache> m_textureCache;
    thread::CWorkerThreadQueue m_workerQueue;
    ITessikModelEngine* m_modelEngine = nullptr;
    std::vector<common::CInterfacePtr<CPlugin>> m_plugins;
    common::CInterfacePtr<IDrawD3DPluginManager> m_pluginManager;
    std::shared_ptr<CParticleSceneBudget> m_particleBudget =
        std::make_shared<CParticleSceneBudget>(CParticleSceneBudget::kAppBoneWork, kAppDrawWork);
    std::shared_ptr<CRenderTargetBudget> m_targetBudget = std::make_shared<CRenderTargetBudget>();
    // What the dynamic bones of every scene's instances work together a
    // frame, handed to each scene made.
    std::shared_ptr<CBoneStepBudget> m_instanceBones = std::make_shared<CBoneStepBudget>(CBoneStepBudget::kAppWork);
    // And the bones every scene's instances pose together a frame.
    std::shared_ptr<CBoneStepBudget> m_instancePoses =
        std::make_shared<CBoneStepBudget>(CInstanceList::kAppPoseWork);
};

// Factory step: a new engine object in place of any old one, registered as
// the parts engine's 3D plug-in host.
bool CreateVarrowEngine(IComponentSupplier* supplier);
void DestroyVarrowEngine();
CApp* GetApp();
// The scenes' renderer, uploading the engine object's surface textures; the
// module registers it as the scenes' renderer maker at start.
std::unique_ptr<ISceneRenderer> MakeSceneRenderer();

}  // namespace varrowengine
