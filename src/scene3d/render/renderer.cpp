/*
 * Draws one 3D scene into its viewport in two steps a frame. Build brings the views up to date,
 * caches the camera, collects the shadow casters and makes the off-screen targets; Draw then sorts
 * what the views hand over and runs the shadow, depth, occlusion and mesh passes from that cached
 * state. Both do nothing and report success until Init has tied the renderer to a scene and a
 * device. The targets' bytes are claimed from a budget that scenes may share, and a refused claim
 * turns effects off instead of failing the frame.
 */
#include "scene3d/render/renderer.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "graphics/surface_factory.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/draw/camera.h"
#include "scene3d/error_report.h"
#include "scene3d/particles/particle.h"
#include "scene3d/render/render_texts.h"
#include "scene3d/render/surface_texture.h"
#include "scene3d/scene/plugin_scene.h"

namespace varrowengine {

namespace {

// These three are keys looked up in renderSettings.order, where a key may be absent; the kSettings
// constants below are indices into renderSettings.values. The two sets overlap in number, so one
// must not be used for the other.
constexpr int32_t kRenderSettingsEdge = 0;
constexpr int32_t kRenderSettingsLighting = 1;
constexpr int32_t kRenderSettingsDepthOfField = 2;
constexpr size_t kSettingsBumpMode = 0;
constexpr size_t kSettingsFog = 3;
constexpr size_t kSettingsSpecular = 4;
constexpr size_t kSettingsLightMap = 5;
constexpr size_t kSettingsSoftFogEdge = 6;
constexpr size_t kSettingsOcclusion = 7;

// The rasterizer states of the back end: the edge pass culls front faces.
constexpr int32_t kRasterEdge = 1;
constexpr int32_t kRasterDefault = 2;

constexpr int32_t kRendererDepthMapCapability = 2;
constexpr int32_t kRendererShadowMapCapability = 3;

bool RendererFail(ERenderText text) { return ReportError(RenderText(text)); }

Vector3 OrientationRow(const Matrix4& m, int32_t row) {
    return Vector3{m.m[row][0], m.m[row][1], m.m[row][2]};
}

}  // namespace

// Without a shared target budget the renderer makes its own, so m_targetBudget is never null and
// is used unchecked. The surface-texture cache may be null, and each use of it tests for that.
CRenderer::CRenderer(CSurfaceTextureCache* surfaceTextures, std::shared_ptr<CParticleSceneBudget> appParticles,
                     std::shared_ptr<CRenderTargetBudget> appTargets)
    : m_surfaceTextures(surfaceTextures),
      m_targetBudget(appTargets ? std::move(appTargets) : std::make_shared<CRenderTargetBudget>()) {
    if (appParticles) m_views.ShareParticleBudget(std::move(appParticles));
}

// The limit follows the screen's size and never falls below 256 MB (268,435,456 bytes), which is
// also the answer without a device.
int64_t CRenderer::TargetLimit(IGraphEngine* device) {
    constexpr int64_t kLeast = int64_t{256} << 20;
    if (!device) return kLeast;
    // One scene at the screen's size with every post effect and the largest
    // shadow maps a state may ask for, beside one with the default maps: a
    // game's one or two scenes draw as they ask.
    CShadowSettings defaults, largest;
    defaults.enabled = largest.enabled = 1;
    largest.sizeLevel = 0;
    const int32_t width = device->GetScreenWidth(), height = device->GetScreenHeight();
    const int64_t effects = PostEffectTargetBytes(true, true, true, width, height, device);
    const int64_t scenes = 2 * effects + CShadowMapSet::TargetBytes(defaults, 3, device) +
                           CShadowMapSet::TargetBytes(largest, 3, device);
    return std::max(scenes, kLeast);
}

// Changes one claim on the shared budget from held to wanted. The old claim is given back first,
// so it doesn't count against the new one: with a limit of 256 MB, 100 held here and 100 by other
// scenes, a wish for 150 fits, because only the others' 100 still count. Taking 150 before giving
// back 100 would be refused. An unchanged claim leaves the budget untouched.
bool CRenderer::HoldTargets(int64_t& held, int64_t wanted, int64_t limit, int32_t width, int32_t height) {
    if (wanted == held) return true;
    m_targetBudget->Give(held);
    // After a refusal held stays 0, so nothing is given back twice, and a later call with the same
    // wish asks the budget again.
    held = 0;
    if (wanted == 0 || m_targetBudget->Take(wanted, limit)) {
        held = wanted;
        return true;
    }
    constexpr int64_t kMb = int64_t{1} << 20;
    if (m_targetBudget->FirstNotice())
        ReportError(RenderTargetLimitReached(static_cast<int32_t>(limit / kMb), width, height,
                                             static_cast<int32_t>(std::min<int64_t>(wanted / kMb, INT32_MAX))));
    return false;
}

// Called once the targets themselves are released. Zeroing both counts makes a second call give
// back nothing, which matters because Release may follow ReleaseDevice or another Release.
void CRenderer::GiveBackTargets() {
    m_targetBudget->Give(m_shadowBytes + m_postBytes);
    m_shadowBytes = m_postBytes = 0;
}

// Release purges the surface-texture cache, which this class holds by plain pointer, so the cache
// must outlive the renderer.
CRenderer::~CRenderer() { Release(); }

// Starts from a full Release, so it can be called again for another scene or device. The scene is
// stored last: when the device is null or the shader set fails, m_scene stays null and Build and
// Draw skip their work. The scene is held by address and must live until Release.
bool CRenderer::Init(CPluginScene& scene, IGraphEngine* device) {
    Release();
    m_device = common::CInterfacePtr<IGraphEngine>(device, common::kAddRef);
    if (!device) return false;
    m_canLevel2 = device->HasCapabilityA();
    m_canLevel3 = device->IsFilterSupported();
    m_canDepthMap = device->IsRenderTargetTypeSupported(kRendererDepthMapCapability);
    m_canShadowMaps = device->IsRenderTargetTypeSupported(kRendererShadowMapCapability);
    if (!m_context.CreateShaderSet(device)) return RendererFail(ERenderText::RendererInitFailed);
    m_scene = &scene;
    return true;
}

void CRenderer::Release() {
    // The surface textures are shared by every scene: only the ones nobody
    // holds any more go.
    if (m_surfaceTextures) m_surfaceTextures->PurgeUnused();
    m_uploadAll = false;
    m_debugLines.Release();
    m_ao.Release();
    m_aoOn = false;
    m_depthMap.Release();
    m_depthMapOn = false;
    m_dof.Release();
    m_dofTarget.Release();
    m_viewport.Reset();
    m_shadowMaps.Clear();
    m_shadowMapsOn = false;
    GiveBackTargets();
    m_views.Clear();
    m_drawList = CDrawList();
    m_context.Release();
    m_level = 1;
    m_canDepthMap = m_canShadowMaps = m_canLevel2 = m_canLevel3 = false;
    // The device reference goes only after everything made from it has been released above.
    m_device.Reset();
    m_scene = nullptr;
}

// Drops what was made on the device but, unlike Release, keeps the device, the scene, the level
// and the capability flags. The next Build can therefore make everything again without another
// Init.
void CRenderer::ReleaseDevice() {
    m_debugLines.Release();
    m_ao.Release();
    m_aoOn = false;
    m_depthMap.Release();
    m_depthMapOn = false;
    m_dof.Release();
    m_dofTarget.Release();
    m_viewport.Reset();
    m_shadowMaps.Clear();
    m_shadowMapsOn = false;
    GiveBackTargets();
    m_views.Clear();
    m_drawList = CDrawList();
    // The shader set is made again by the next build.
    m_context.Release();
}

void CRenderer::SetThreadLoading(bool on) { m_views.SetThreadLoading(on); }

bool CRenderer::BuildViews(int32_t elapsed, thread::CWorkerThreadQueue* queue, CGameTextureCache& textures,
                           CResourceManager& manager) {
    return Build(elapsed, SRendererLoading{queue, &textures, &manager});
}

// An index out of range, or a renderer without a scene, reads as 0, which callers treat as the
// option being off.
int32_t CRenderer::BuildOption(int32_t index) const {
    return m_scene && index >= 0 && index < CPluginScene::kBuildOptionCount ? m_scene->buildOptions[index] : 0;
}

std::vector<int32_t> CRenderer::BuildOptions() const {
    if (!m_scene) return {};
    return std::vector<int32_t>(std::begin(m_scene->buildOptions), std::end(m_scene->buildOptions));
}

// A missing key reads the same as a stored 0. Where the difference matters, as for the lighting
// key in UpdateRenderParam, the map is searched directly.
int32_t CRenderer::SettingsKey(int32_t key) const {
    if (!m_scene) return 0;
    const auto& order = m_scene->renderSettings.order;
    const auto found = order.find(key);
    return found == order.end() ? 0 : found->second;
}

SPostEffectSwitches CRenderer::Switches() const {
    SPostEffectSwitches switches;
    switches.level = m_level;
    if (!m_scene) return switches;
    switches.softFogEdge = m_scene->renderSettings.values[kSettingsSoftFogEdge];
    switches.depthOfField = SettingsKey(kRenderSettingsDepthOfField);
    switches.ambientOcclusion = m_scene->renderSettings.values[kSettingsOcclusion];
    return switches;
}

// Also true when the scene's instances or build options no longer match the built views, so a
// change counts as loading even before the next Build has picked it up.
bool CRenderer::IsLoading() {
    if (m_views.IsBuilding()) return true;
    if (m_scene && !m_views.Matches(m_scene->GetInstances(), BuildOptions())) return true;
    return m_surfaceTextures && !m_surfaceTextures->AllUploaded();
}

bool CRenderer::ComputeLevel() {
    m_level = std::clamp(m_scene->GetDrawMode(), 1, 3);
    // The order of these two tests lets a level fall twice: draw mode 5 is clamped to 3, becomes 2
    // without m_canLevel3, and then 1 without m_canLevel2. A level 3 the device can draw is not
    // tested against m_canLevel2.
    if (m_level == 3 && !m_canLevel3) m_level = 2;
    if (m_level == 2 && !m_canLevel2) m_level = 1;
    return true;
}

// The order matters: the level decides which targets are needed, the camera must be cached before
// the particle cameras, the view frame and the shadow fit read it, and the views must be prepared
// before their volumes are collected as shadow casters. Without a scene or a created device there
// is nothing to build, which counts as success.
bool CRenderer::Build(int32_t elapsed, const SRendererLoading& loading) {
    if (!m_scene || !m_device.IsValid() || !m_device->IsCreated()) return true;
    IGraphEngine* device = m_device.Get();
    CPluginScene& scene = *m_scene;
    // Kept so that RenderHistogram can build again with the same queue, texture cache and manager.
    // These are pointers, so the objects must still exist then.
    m_loading = loading;
    ComputeLevel();
    if (loading.textures && !loading.textures->SetReduction(scene.settingG)) return false;
    // After a device loss.
    if (!m_context.GetShaderSet() && !m_context.CreateShaderSet(device)) return RendererFail(ERenderText::RendererInitFailed);

    CInstanceList& instances = scene.GetInstances();
    const std::vector<int32_t> options = BuildOptions();
    SViewBuildContext context;
    context.device = device;
    context.manager = loading.manager;
    context.textures = loading.textures;
    context.queue = loading.queue;
    if (!m_views.BuildAll(instances, options, context)) return RendererFail(ERenderText::ViewListFailed);

    CCamera camera;
    camera.position = scene.cameraPosition;
    camera.yaw = scene.cameraYaw;
    camera.pitch = scene.cameraPitch;
    const Matrix4 orientation = camera.GetOrientation();
    m_eye = camera.position;
    // The rows of the camera's orientation are its right, up and forward axes in world space, in
    // that order.
    m_right = OrientationRow(orientation, 0);
    m_up = OrientationRow(orientation, 1);
    m_forward = OrientationRow(orientation, 2);
    m_view = camera.GetViewMatrix();
    m_projection = scene.GetProjection().matrix;
    if (BuildOption(kBuildOptionForceCamera) == 0) {
        SParticleCamera particleCamera{m_eye, m_up, m_right};
        if (!m_views.BuildParticleCameras(instances, particleCamera))
            return RendererFail(ERenderText::ViewCameraBuildFailed);
    }

    if (!m_views.EarlyBuild(instances)) return RendererFail(ERenderText::ViewEarlyBuildFailed);
    SViewFrame frame;
    frame.viewMatrix.Multiply(m_view, m_projection);
    frame.eye = m_eye;
    frame.up = m_up;
    frame.right = m_right;
    frame.elapsedMs = static_cast<float>(elapsed);
    frame.device = device;
    // Half the viewport's height times the projection's vertical scale gives the pixels a length
    // of 1 covers at depth 1 under a perspective projection. With a scale of 2 and a height of 720
    // that is 720, so the same length at depth 10 covers 72 pixels.
    frame.pixelScale = m_projection.m[1][1] * 0.5f * static_cast<float>(scene.viewport.size.height);
    frame.viewportPixels =
        static_cast<float>(scene.viewport.size.width) * static_cast<float>(scene.viewport.size.height);
    // The depth map and the edges draw the meshes again. The depth map is
    // counted where the settings ask for it, before its target is held: one
    // the targets' budget then refuses only overstates the frame's work.
    frame.addedMeshPasses =
        (IsDepthMapNeeded(Switches(), device) ? 1 : 0) + (SettingsKey(kRenderSettingsEdge) > 0 ? 1 : 0);
    // The maps as the frame before fitted them: this frame's are fitted round
    // the casters the views hand over below.
    const int32_t shadowSide = ShadowMapSize(scene.shadow.sizeLevel);
    // Only maps that are fitted and already have the side asked for are counted. If none
    // qualifies, the list stays empty and the block below fits maps ahead instead.
    if (m_shadowMapsOn)
        for (int32_t i = 0; i < m_shadowMaps.GetCount(); ++i)
            if (const CShadowMap* map = m_shadowMaps.GetAt(i);
                map && map->IsFitted() && map->width == shadowSide && map->height == shadowSide)
                frame.shadowMaps.push_back({map->shadowMatrix, float(map->width), float(map->height)});
    // A frame that makes the maps, or brings them back after a frame without
    // them (a script may turn them off and on every other frame), or makes
    // them at another size (a state's load may ask 4,096 a side where the
    // game's were 1,024), has none fitted at its size: it counts them as this
    // frame's fit round the casters the views hold will make them (each
    // caster may fill a map of 4,096 a side).
    if (frame.shadowMaps.empty() && CShadowMapSet::TargetBytes(scene.shadow, m_level, device) > 0) {
        std::vector<CSphereVolume> casters;
        m_views.CollectCasterSpheres(instances, casters);
        std::vector<CShadowMapSet::SFittedMap> maps;
        if (m_shadowMaps.FitAhead(scene.shadow, ShadowFrame(), casters, maps))
            for (const CShadowMapSet::SFittedMap& map : maps)
                frame.shadowMaps.push_back({map.toTexture, float(map.width), float(map.height)});
    }
    if (!m_views.Prepare(instances, frame)) return RendererFail(ERenderText::ViewBuildFailed);

    if (m_surfaceTextures) {
        // Purging comes first, so that textures nobody holds any more are not uploaded.
        m_surfaceTextures->PurgeUnused();
        if (!m_surfaceTextures->Upload(device, m_uploadOnePerFrame && !m_uploadAll))
            return RendererFail(ERenderText::SurfaceTextureFailed);
    }

    // The spheres are copied out of the views, because Draw hands m_casters to the shadow maps
    // later in the frame.
    m_casters.clear();
    std::vector<const CSphereVolume*> volumes;
    m_views.CollectVolumes(volumes);
    for (const CSphereVolume* volume : volumes) m_casters.push_back(*volume);

    if (!BuildBuffers()) return false;
    if (BuildOption(kBuildOptionCollisionLines) != 0 && !BuildDebugLines()) return false;
    return true;
}

// Makes, keeps or drops the off-screen targets for this frame. The shadow maps claim their bytes
// first, so the post effects get what is left under the same limit. A refused claim isn't an
// error; false means that making or updating a target failed.
bool CRenderer::BuildBuffers() {
    IGraphEngine* device = m_device.Get();
    CPluginScene& scene = *m_scene;
    // The state sets the shadow maps' size and the viewport the post
    // effects' targets are made at; what the scenes' budget has no room for
    // is not made, and the scene draws without it.
    const int64_t limit = TargetLimit(device);
    const int32_t shadowSide = ShadowMapSize(scene.shadow.sizeLevel);
    const bool shadowsHeld = HoldTargets(m_shadowBytes, CShadowMapSet::TargetBytes(scene.shadow, m_level, device),
                                         limit, shadowSide, shadowSide);
    // Level 1 makes no shadow maps.
    if (!m_shadowMaps.Keep(scene.shadow, shadowsHeld ? m_level : 1, device, m_shadowMapsOn)) return false;
    const SPostEffectSwitches switches = Switches();
    const int32_t width = scene.viewport.size.width;
    const int32_t height = scene.viewport.size.height;
    bool dofNeeded = IsDepthOfFieldNeeded(switches, device);
    bool depthNeeded = IsDepthMapNeeded(switches, device);
    // Occlusion is computed from the depth map, so it is needed only where that map is.
    bool aoNeeded = depthNeeded && switches.ambientOcclusion > 0 && device->HasCapabilityE();
    // The post effects share a single claim, so a refusal turns all of them off together, even if
    // one alone would have fitted.
    if (!HoldTargets(m_postBytes, PostEffectTargetBytes(dofNeeded, depthNeeded, aoNeeded, width, height, device),
                     limit, width, height))
        dofNeeded = depthNeeded = aoNeeded = false;
    if (!UpdateDepthOfFieldTarget(m_dofTarget, dofNeeded, width, height, device)) return false;
    if (!m_dof.Update(dofNeeded, width, height, device)) return false;
    if (!UpdateDepthMap(m_depthMap, depthNeeded, width, height, device)) return false;
    // The flag follows the target that exists, not the one asked for. Occlusion goes off with it,
    // since m_ao.Render reads the depth map.
    m_depthMapOn = m_depthMap.IsCreated();
    aoNeeded = aoNeeded && m_depthMapOn;
    if (!m_ao.Update(aoNeeded, scene.viewport.pos.x, scene.viewport.pos.y, width, height, device)) return false;
    m_aoOn = m_ao.IsCreated();
    return true;
}

// Describes the camera cached by Build. FitAhead and the shadow rendering in Draw both take it
// from here, so the fit counted ahead and the maps drawn start from the same view; it is valid
// only after Build has set the camera.
SShadowFrame CRenderer::ShadowFrame() const {
    SShadowFrame frame;
    frame.view = m_view;
    frame.projection = m_scene->GetProjection();
    frame.eye = m_eye;
    frame.forward = m_forward;
    return frame;
}

bool CRenderer::BuildDebugLines() {
    std::vector<SDebugLine> lines;
    m_scene->GetCollision().AppendDebugLines(lines);
    std::vector<SLineRecord> records;
    records.reserve(lines.size());
    for (const SDebugLine& line : lines) records.push_back(SLineRecord{line.start, line.startColour, line.end, line.endColour});
    // The identity matrix draws the collision lines at the coordinates they were given in, with no
    // transform of their own.
    m_debugLines.SetWorld(IdentityMatrix4());
    return m_debugLines.UpdateLines(records, Vector4{1.0f, 1.0f, 1.0f, 1.0f}, false, false, m_device.Get());
}

// Copies the cached camera and the scene's settings into the shader parameters. Draw calls it
// before the first pass, because the passes read them through m_context.
void CRenderer::UpdateRenderParam() {
    if (!m_scene) return;
    const CPluginScene& scene = *m_scene;
    const CProjectionParam& projection = m_scene->GetProjection();
    SRenderParamSource source;
    source.eye = m_eye;
    source.viewMatrix = m_view;
    source.nearClip = projection.nearZ;
    source.farClip = projection.farZ;
    source.projectionMatrix = m_projection;
    if (m_depthMapOn) {
        source.depthTexture = m_depthMap.Target();
        source.depthTextureWidth = m_depthMap.Width();
        source.depthTextureHeight = m_depthMap.Height();
    }
    IGraphEngine* device = m_device.Get();
    source.textureFilter = device ? CShaderSet::ClampTextureFilter(scene.settingH, device->IsAnisotropicFilterSupported(),
                                                                   device->GetMaxAnisotropy())
                                  : 1;
    source.viewWidth = scene.viewport.size.width;
    source.viewHeight = scene.viewport.size.height;
    const auto lighting = scene.renderSettings.order.find(kRenderSettingsLighting);
    // An absent lighting key is passed on as no value, which keeps it apart from a key stored as
    // 0.
    source.lightingKey = lighting == scene.renderSettings.order.end() ? std::nullopt
                                                                      : std::optional<int32_t>(lighting->second);
    const auto& values = scene.renderSettings.values;
    source.lightMapSwitch = values[kSettingsLightMap];
    source.specularSwitch = values[kSettingsSpecular];
    source.softFogEdgeSwitch = values[kSettingsSoftFogEdge];
    source.fogSwitch = values[kSettingsFog];
    source.softFogEdgeFactor = scene.settingC;
    source.edgeWidth = scene.settingD;
    source.edgeParam2 = scene.settingE;
    source.edgeColor = {scene.settingVector.x, scene.settingVector.y, scene.settingVector.z, scene.settingVector.w};
    source.fogMode = scene.settingMode;
    source.lightParams = scene.lightParams;
    source.shadowMapsOn = m_shadowMapsOn;
    source.shadowFactor = scene.shadow.factor;
    source.debugMode = BuildOption(kBuildOptionDebugView);
    // The qualified name is needed: inside this method the plain name would find the member
    // function and not the free one that fills the parameters.
    varrowengine::UpdateRenderParam(m_context.renderParam, source);
}

// The shadow maps, the depth map and the occlusion are rendered into targets of their own before
// DrawPasses, which uses their results. The depth map has to precede the occlusion, which reads
// it.
bool CRenderer::Draw() {
    if (!m_scene || !m_device.IsValid() || !m_device->IsCreated()) return true;
    IGraphEngine* device = m_device.Get();
    CPluginScene& scene = *m_scene;
    device->SetBlendMode(0);

    Stage(ERenderStage::Sort);
    // The draw list is rebuilt on each call from what the views hold now. Drawables that can't be
    // batched go straight to singles; the others wait in pending until SortAndBatch has dealt with
    // them, and the singles are ordered last.
    m_drawList.singles.clear();
    m_drawList.pending.clear();
    m_drawList.batches.clear();
    SDrawableLists lists;
    m_views.CollectDrawables(lists);
    m_drawList.singles = std::move(lists.singles);
    m_drawList.pending = std::move(lists.batchable);
    m_drawList.SortAndBatch(device->HasCapabilityF());
    m_drawList.OrderSingles();

    UpdateRenderParam();
    if (m_shadowMapsOn) {
        Stage(ERenderStage::ShadowMaps);
        if (!m_shadowMaps.Render(scene.shadow, ShadowFrame(), m_drawList, m_casters, device))
            return RendererFail(ERenderText::ShadowMapRenderFailed);
    }
    // Level 1 draws with the level-2 shaders where the device has them.
    m_context.levels.shaderLevel = m_level == 1 && m_canLevel2 ? 2 : m_level;
    m_context.levels.bumpMode = scene.renderSettings.values[kSettingsBumpMode];

    if (m_depthMapOn) {
        Stage(ERenderStage::DepthMap);
        if (!m_depthMap.Begin()) return false;
        const bool cleared = device->Clear(0, 1.0f);
        const bool drawn = cleared && m_drawList.DrawPass(PassZMap, m_context, device);
        // End runs whether or not the clear and the pass worked, so the previous target comes back
        // before any return. Only a failed pass shows the message; a failed clear or End just
        // returns false.
        const bool ended = m_depthMap.End();
        if (cleared && !drawn) return RendererFail(ERenderText::ZMapDrawFailed);
        if (!cleared || !ended) return false;
    }
    if (m_aoOn) {
        Stage(ERenderStage::Occlusion);
        const CProjectionParam& projection = scene.GetProjection();
        SOcclusionProjection occlusion{projection.width, projection.height, projection.fov, projection.nearZ,
                                       projection.farZ};
        if (!m_ao.Render(device, m_depthMap, occlusion, scene.floatParams.data(), scene.floatParams.size()))
            return false;
    }
    // The result is kept rather than returned at once, so that the device state is reset and the
    // end stage is marked after a failed pass too.
    const bool drawn = DrawPasses();
    device->ResetState();
    Stage(ERenderStage::End);
    return drawn;
}

// The target alone doesn't decide: the scene's own switch is read at draw time. SettingsKey gives
// 0 without a scene, so the test stops before m_scene is dereferenced.
bool CRenderer::UseDepthOfField() const {
    return m_dofTarget.IsCreated() && SettingsKey(kRenderSettingsDepthOfField) > 0 && m_scene->dof.enabled;
}

// Draws the mesh passes either into the depth-of-field target or straight into the viewport.
// Opaque meshes and edges come first, then the occlusion is laid over them, and only then the
// translucent, additive and overlay passes, so the occlusion darkens none of those.
bool CRenderer::DrawPasses() {
    IGraphEngine* device = m_device.Get();
    CPluginScene& scene = *m_scene;
    const bool useDof = UseDepthOfField();
    if (useDof) {
        if (!m_dofTarget.Begin()) return false;
        if (!device->Clear(0, 1.0f)) {
            // The helper that undoes the target change is defined further down, so a failed clear
            // has to end the target itself.
            m_dofTarget.End();
            return false;
        }
    } else if (!SwitchViewport()) {
        return false;
    }
    // Whatever fails below, the off-screen target or the viewport goes back:
    // the sprite engine draws on after the scene.
    const auto leave = [&](bool result) {
        if (useDof)
            m_dofTarget.End();
        else
            m_viewport->Restore();
        return result;
    };

    CRenderParam& render = m_context.renderParam;
    Stage(ERenderStage::Opaque);
    if (m_shadowMapsOn && !m_shadowMaps.BindForReceivers(scene.shadow, render)) return leave(false);
    if (!m_drawList.DrawPass(PassOpaque, m_context, device)) return leave(false);
    if (SettingsKey(kRenderSettingsEdge) > 0) {
        Stage(ERenderStage::Edge);
        render.edgePass = true;
        const bool edged = device->SetCullMode(kRasterEdge) && m_drawList.DrawPass(PassEdge, m_context, device);
        // The cull mode and the edge flag are set back before the result is tested; otherwise a
        // failed edge pass would leave both in place for whatever is drawn next.
        device->SetCullMode(kRasterDefault);
        render.edgePass = false;
        if (!edged) return leave(RendererFail(ERenderText::EdgeDrawFailed));
    }
    // The mesh passes draw through m_context, while the occlusion composite is handed the device
    // directly, so the context's shader is flushed between them.
    if (!m_context.FlushShader()) return leave(false);
    const bool occlusionOnly = BuildOption(kBuildOptionDebugView) == kDebugViewOcclusionOnly;
    // The depth-of-field target holds the viewport alone, from its (0, 0).
    const int32_t aoX = useDof ? 0 : scene.viewport.pos.x;
    const int32_t aoY = useDof ? 0 : scene.viewport.pos.y;
    if (m_aoOn &&
        !m_ao.Composite(device, aoX, aoY, scene.floatParams.data(), scene.floatParams.size(), occlusionOnly))
        return leave(false);
    // When the debug view shows the occlusion alone, these passes are skipped so that they don't
    // cover it.
    if (!occlusionOnly) {
        Stage(ERenderStage::Translucent);
        // With colour writes off this pass leaves only depth behind, so the translucent pass after
        // it can be tested against the nearest surfaces. Colour writes are turned on again before
        // the result is checked, or a failure would leave the device drawing no colour.
        device->SetColorWrite(false);
        const bool depthDrawn = m_drawList.DrawPass(PassTranslucentDepth, m_context, device);
        device->SetColorWrite(true);
        if (!depthDrawn || !m_drawList.DrawPass(PassTranslucent, m_context, device) ||
            !m_drawList.DrawPass(PassAdditive, m_context, device) ||
            !m_drawList.DrawPass(PassOverlay, m_context, device))
            return leave(false);
    }
    if (BuildOption(kBuildOptionShadowDebug) != 0)
        for (int32_t i = 0; i < m_shadowMaps.GetCount(); ++i)
            if (!m_shadowMaps.GetAt(i)->DrawDebugSprite()) return leave(false);
    if (BuildOption(kBuildOptionCollisionLines) != 0 && !m_debugLines.Draw(PassOverlay, m_context, device))
        return leave(false);
    if (!m_context.FlushShader()) return leave(false);

    // From here on each path cleans up for itself. The helper above would end the depth-of-field
    // target a second time and would not restore the viewport set below.
    Stage(ERenderStage::Composite);
    if (useDof) {
        // End brings the previous target back first, so the viewport is then applied to the target
        // that the off-screen picture is composited onto.
        if (!m_dofTarget.End()) return false;
        if (!SwitchViewport()) return false;
        if (SettingsKey(kRenderSettingsDepthOfField) > 0 && m_dof.IsCreated() && scene.dof.enabled &&
            !m_dof.Composite(device, m_dofTarget, m_depthMap, scene.GetProjection().farZ, scene.dof.focus1,
                             scene.dof.focus2, scene.dof.focus3)) {
            RestoreViewport();
            return false;
        }
    }
    return RestoreViewport();
}

// The viewport object is created on first use and reused until Release or ReleaseDevice drops it.
// Each successful call needs a matching Restore, which DrawPasses makes on success and on failure.
bool CRenderer::SwitchViewport() {
    // A viewport partly or wholly off the target is clipped by it: a 3D
    // layer may hang over the edge of the screen.
    const common::CRect& rect = m_scene->viewport;
    if (!m_viewport.IsValid()) {
        m_viewport.Attach(m_device->CreateViewport());
        if (!m_viewport.IsValid()) return false;
    }
    m_viewport->Set(rect.pos.x, rect.pos.y, rect.size.width, rect.size.height, 0.0f, 1.0f);
    if (!m_viewport->Apply()) return RendererFail(ERenderText::ViewportSwitchFailed);
    return true;
}

bool CRenderer::RestoreViewport() {
    if (!m_viewport.IsValid()) return false;
    if (!m_viewport->Restore()) return RendererFail(ERenderText::ViewportRestoreFailed);
    return true;
}

// Draws the scene into a target of the viewport's size, reads it back and counts the byte values.
// Counts are added to what the array already holds, so the caller clears it first. Each pixel adds
// three counts, its fourth byte being left out: a 100 x 50 viewport adds 15,000.
bool CRenderer::RenderHistogram(std::array<uint32_t, 256>& counts) {
    if (!m_scene || !m_device.IsValid()) return false;
    const common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    if (!factory.IsValid()) return false;
    // An elapsed time of 0 builds the frame without advancing it.
    if (!Build(0, m_loading)) return false;
    IGraphEngine* device = m_device.Get();
    const int32_t width = m_scene->viewport.size.width;
    const int32_t height = m_scene->viewport.size.height;
    if (width <= 0 || height <= 0) return false;
    // The target and the surface read back from it, held while they live.
    const int64_t bytes = RenderTargetBytes(width, height, 1, 1) + int64_t{width} * height * 4;
    // At 1280 x 720 the claim is 11,059,200 bytes: four a pixel for colour, four for depth-stencil
    // and four for the surface read back.
    int64_t held = 0;
    if (!HoldTargets(held, bytes, TargetLimit(device), width, height)) return false;
    // Declared before the target and the surface, so it is destroyed after them: the bytes return
    // to the budget on every exit, and only once both are gone.
    struct SGiveBack {
        CRenderTargetBudget& budget;
        int64_t bytes;
        ~SGiveBack() { budget.Give(bytes); }
    } giveBack{*m_targetBudget, held};
    CRenderTargetSlot target;
    if (!target.Create(width, height, 1, 0, 0, device)) return false;
    if (!device->BeginScene()) return false;
    bool drawn = target.Begin();
    if (drawn) {
        drawn = device->Clear(0, 1.0f) && Draw();
        // End is the left operand so that it runs even when drawing failed; EndScene below is
        // placed first for the same reason.
        drawn = target.End() && drawn;
    }
    drawn = device->EndScene() && drawn;
    if (!drawn) return false;
    const common::CInterfacePtr<ISurface> surface(factory->CreateSurface(width, height, 32));
    if (!surface.IsValid() || !target.Target()->ReadBack(surface.Get())) return false;
    for (int32_t y = 0; y < height; ++y) {
        // The address is asked for again on each row, so nothing here relies on rows lying
        // directly one after another in memory.
        const uint8_t* pixel = surface->GetPixelAddress(0, y);
        for (int32_t x = 0; x < width; ++x, pixel += 4) {
            ++counts[pixel[0]];
            ++counts[pixel[1]];
            ++counts[pixel[2]];
        }
    }
    return true;
}

}  // namespace varrowengine
