// The renderer of one scene: each frame it brings the instance views, the
// camera and the GPU buffers in line with the scene (Build), then draws the
// shadow maps, the depth map, the ambient occlusion, the passes of the draw
// list and the depth of field into the scene's viewport (Draw). Main thread
// only; the views' builds run on the 3D worker.
//
// The quality level of a frame is the scene's draw mode, lowered to what the
// device can draw. Level 1 keeps its meaning for the buffers (no shadow
// maps, depth map or post effects), but its shaders are those of level 2
// wherever the device has that capability: the level-1 permutations do not
// exist, and drawing with them would disable the scene on its first frame.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/interface.h"
#include "foundation/math3d.h"
#include "graphics/graph_interfaces.h"
#include "scene3d/draw/draw_list.h"
#include "scene3d/draw/instance_view.h"
#include "scene3d/draw/line_list.h"
#include "scene3d/render/post_effects.h"
#include "scene3d/render/shader_set.h"
#include "scene3d/render/shadow_map.h"
#include "scene3d/scene/scene_renderer.h"

namespace varrowengine {

class CPluginScene;
class CSurfaceTextureCache;

// The scene's build options the renderer reads.
inline constexpr int32_t kBuildOptionCollisionLines = 1;
inline constexpr int32_t kBuildOptionForceCamera = 3;
inline constexpr int32_t kBuildOptionShadowDebug = 4;
inline constexpr int32_t kBuildOptionDebugView = 5;
// The debug view that shows the ambient occlusion alone.
inline constexpr int32_t kDebugViewOcclusionOnly = 5;

// What a frame's build loads with.
struct SRendererLoading {
    thread::CWorkerThreadQueue* queue = nullptr;
    CGameTextureCache* textures = nullptr;
    CResourceManager* manager = nullptr;
};

// The groups of a frame's drawing, in their order, as a stage hook is told
// them: the draw list's sorting, the shadow maps, the depth map, ambient
// occlusion, the opaque pass, the edge pass (with the occlusion's composite
// after it), the translucent, additive and overlay passes with the debug
// drawing, and the depth-of-field composite and the viewport's return; End
// once the frame's drawing is over.
enum class ERenderStage { Sort, ShadowMaps, DepthMap, Occlusion, Opaque, Edge, Translucent, Composite, End, Count };

// Told where each stage of Draw begins (a benchmark times them). Without
// one the renderer only tests a null pointer at each stage.
class IRenderStageHook {
public:
    virtual void OnStage(ERenderStage stage) = 0;

protected:
    ~IRenderStageHook() = default;
};

class CRenderer final : public ISceneRenderer {
public:
    // The shared surface textures the renderer uploads; null: none. The
    // app's particle budget the scene's views take from as well; null: the
    // scene's own alone. The app's budget of render targets the scene's take
    // from; null: one of the renderer's own, at the same limit.
    explicit CRenderer(CSurfaceTextureCache* surfaceTextures = nullptr,
                       std::shared_ptr<CParticleSceneBudget> appParticles = nullptr,
                       std::shared_ptr<CRenderTargetBudget> appTargets = nullptr);
    // What the render targets of the scenes sharing a budget may hold
    // together on the device: two scenes at the screen's size with every post
    // effect, one with the largest shadow maps and one with maps of their
    // default size, as a game shows one or two 3D layers at a time, and at
    // least 256 MiB.
    static int64_t TargetLimit(IGraphEngine* device);
    ~CRenderer() override;
    CRenderer(const CRenderer&) = delete;
    CRenderer& operator=(const CRenderer&) = delete;

    bool Init(CPluginScene& scene, IGraphEngine* device) override;
    void Release();
    bool Build(int32_t elapsed, const SRendererLoading& loading);
    bool Draw() override;
    void SetUploadOnePerFrame(bool on) { m_uploadOnePerFrame = on; }
    // Null: none.
    void SetStageHook(IRenderStageHook* hook) { m_stageHook = hook; }
    void UpdateRenderParam();

    // ---- the scene's side
    void SetThreadLoading(bool on) override;
    bool BuildViews(int32_t elapsed, thread::CWorkerThreadQueue* queue, CGameTextureCache& textures,
                    CResourceManager& manager) override;
    bool IsLoading() override;
    // The device objects go; the device stays, and the next frame makes
    // everything anew.
    void ReleaseDevice() override;
    void MarkFullFrame() override { m_uploadAll = true; }
    bool RenderHistogram(std::array<uint32_t, 256>& counts) override;

    int32_t GetLevel() const { return m_level; }
    bool AreShadowMapsOn() const { return m_shadowMapsOn; }
    CShadowMapSet& GetShadowMaps() { return m_shadowMaps; }
    CInstanceViewList& GetViews() { return m_views; }
    CRenderContext& GetContext() { return m_context; }
    const Matrix4& GetView() const { return m_view; }
    const Vector3& GetEye() const { return m_eye; }
    const Vector3& GetForward() const { return m_forward; }
    bool IsDepthMapOn() const { return m_depthMapOn; }
    bool IsOcclusionOn() const { return m_aoOn; }
    bool IsDepthOfFieldTargetMade() const { return m_dofTarget.IsCreated(); }
    // What the scene's shadow maps and post effects' targets hold of the budget.
    int64_t HeldTargetBytes() const { return m_shadowBytes + m_postBytes; }

private:
    void Stage(ERenderStage stage) {
        if (m_stageHook) m_stageHook->OnStage(stage);
    }
    bool ComputeLevel();
    bool BuildBuffers();
    // What the shadow maps are fitted to this frame: the camera's view.
    SShadowFrame ShadowFrame() const;
    // A group of targets held at wanted bytes, what it held given back
    // first; false, the group holding nothing, where the budget has no room,
    // the first refusal told with the width x height asked.
    bool HoldTargets(int64_t& held, int64_t wanted, int64_t limit, int32_t width, int32_t height);
    void GiveBackTargets();
    bool BuildDebugLines();
    bool DrawPasses();
    bool SwitchViewport();
    bool RestoreViewport();
    bool UseDepthOfField() const;
    SPostEffectSwitches Switches() const;
    std::vector<int32_t> BuildOptions() const;
    int32_t BuildOption(int32_t index) const;
    int32_t SettingsKey(int32_t key) const;

    CPluginScene* m_scene = nullptr;
    common::CInterfacePtr<IGraphEngine> m_device;
    CRenderContext m_context;
    int32_t m_level = 1;
    IRenderStageHook* m_stageHook = nullptr;
    bool m_canDepthMap = false;
    bool m_canShadowMaps = false;
    bool m_canLevel2 = false;
    bool m_canLevel3 = false;
    CInstanceViewList m_views;
    bool m_shadowMapsOn = false;
    CShadowMapSet m_shadowMaps;
    std::vector<CSphereVolume> m_casters;
    Vector3 m_eye;
    Vector3 m_forward{0.0f, 0.0f, 1.0f};
    Vector3 m_up{0.0f, 1.0f, 0.0f};
    Vector3 m_right{1.0f, 0.0f, 0.0f};
    Matrix4 m_view = IdentityMatrix4();
    Matrix4 m_projection = IdentityMatrix4();
    common::CInterfacePtr<IViewport> m_viewport;
    CRenderTargetSlot m_dofTarget;
    CDepthOfField m_dof;
    bool m_depthMapOn = false;
    CRenderTargetSlot m_depthMap;
    bool m_aoOn = false;
    CAmbientOcclusion m_ao;
    CLineListView m_debugLines;
    bool m_uploadOnePerFrame = true;
    bool m_uploadAll = false;
    CSurfaceTextureCache* m_surfaceTextures;
    std::shared_ptr<CRenderTargetBudget> m_targetBudget;
    int64_t m_shadowBytes = 0;
    int64_t m_postBytes = 0;
    // The frame's draw list, kept so that its vectors keep their room.
    CDrawList m_drawList;
    // What the last build loaded with: the histogram builds with it too.
    SRendererLoading m_loading;
};

}  // namespace varrowengine
