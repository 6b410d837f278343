#include "scene3d/scene/plugin_scene.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "foundation/main_system.h"
#include "foundation/worker_queue.h"
#include "scene3d/draw/camera.h"
#include "scene3d/error_report.h"
#include "scene3d/scene/light_param_list.h"
#include "scene3d/scene/scene_texts.h"

namespace varrowengine {

namespace {

SceneRendererMaker g_rendererMaker = nullptr;

constexpr uint32_t kLongestFrame = 100;

}  // namespace

void SetSceneRendererMaker(SceneRendererMaker maker) { g_rendererMaker = maker; }
SceneRendererMaker GetSceneRendererMaker() { return g_rendererMaker; }

CPluginScene::CPluginScene(ITimer* timer, IGraphEngine* graphics, CGameTextureCache* textures,
                           CResourceManager* manager, thread::CWorkerThreadQueue* queue)
    : lightParams(std::make_shared<CLightParamList>()),
      m_queue(queue),
      m_instances(queue),
      m_graphics(graphics, common::kAddRef),
      m_manager(manager),
      m_textures(textures),
      m_timer(timer) {}

CPluginScene::~CPluginScene() {
    m_renderer.reset();
    m_graphics.Reset();
    // The engine stops its worker before its scenes go; a stopped queue
    // keeps nothing that could run.
    const bool running = m_queue && m_queue->IsRunning();
    if (running) m_queue->WaitIdle();
    // The floor is rebuilt once for all the instances that go, not once
    // for each.
    m_collision.BeginBatch();
    m_instances.Clear();
    m_collision.EndBatch();
    m_collision.Clear();
    // Unloading posts collision rebuilds, which hold the collision set.
    if (running) m_queue->WaitIdle();
}

bool CPluginScene::BuildModel() {
    const uint32_t tick = m_timer ? m_timer->GetTime() : 0;
    if (m_lastTick == 0 || tick == m_lastTick) {
        m_elapsed = 1;
    } else {
        // Unsigned, so a clock that wraps still gives the true step; one
        // that runs backwards gives a huge one, cut to the longest frame.
        const uint32_t step = tick - m_lastTick;
        m_elapsed = static_cast<int32_t>(step < kLongestFrame ? step : kLongestFrame);
    }
    m_lastTick = tick;
    CDeferredErrorScope scope;
    if (!m_instances.Update(m_elapsed, timeScale)) return ReportError(texts::ModelBuildFailed());
    return true;
}

bool CPluginScene::BuildView() {
    if (m_suspended || !m_renderer || !m_textures || !m_manager) return true;
    CDeferredErrorScope scope;
    if (!m_renderer->BuildViews(m_elapsed, m_queue, *m_textures, *m_manager))
        return ReportError(texts::ViewBuildFailed());
    return true;
}

bool CPluginScene::Draw() {
    if (m_suspended || !m_drawEnabled || !m_renderer) return true;
    CDeferredErrorScope scope;
    if (!m_renderer->Draw()) {
        m_drawEnabled = false;
        return ReportError(texts::ViewDrawFailed());
    }
    return true;
}

bool CPluginScene::CreateRenderer() {
    if (m_renderer) return true;
    // Without a renderer module the scene keeps its mode and draws nothing.
    if (!g_rendererMaker) return true;
    std::unique_ptr<ISceneRenderer> renderer = g_rendererMaker();
    if (!renderer) return false;
    renderer->SetThreadLoading(m_threadLoading);
    if (!renderer->Init(*this, m_graphics.Get())) return false;
    m_renderer = std::move(renderer);
    return true;
}

bool CPluginScene::SetDrawMode(int32_t mode) {
    if (!m_suspended) {
        if (mode > 0) {
            if (!CreateRenderer()) return false;
        } else {
            m_renderer.reset();
        }
    }
    m_drawMode = mode;
    return true;
}

bool CPluginScene::IsLoading() const {
    if (m_instances.IsLoading()) return true;
    if (!m_renderer) return false;
    return m_renderer->IsLoading();
}

bool CPluginScene::Suspend() {
    if (m_suspended) return true;
    if (IsLoading()) return ReportError(texts::SuspendWhileLoading());
    m_renderer.reset();
    m_suspended = true;
    return true;
}

bool CPluginScene::Resume() {
    if (!m_suspended) return true;
    if (IsLoading()) return ReportError(texts::ResumeWhileLoading());
    if (m_drawMode > 0 && !CreateRenderer()) return ReportError(texts::ResumeDeviceFailed());
    m_lastTick = 0;
    m_suspended = false;
    return true;
}

void CPluginScene::SetThreadLoading(bool on) {
    m_threadLoading = on;
    m_instances.SetThreadLoading(on);
    if (m_renderer) m_renderer->SetThreadLoading(on);
}

void CPluginScene::ReleaseDevice() {
    if (m_renderer) m_renderer->ReleaseDevice();
    m_graphics.Reset();
}

bool CPluginScene::LoadInstance(int32_t index, const std::string& name) {
    const std::shared_ptr<CInstance> instance = m_instances.GetAt(index);
    if (!instance || !m_textures || !m_manager) return false;
    if (name != instance->GetName()) instance->Unload();
    return instance->Load(name, *m_textures, *m_manager);
}

bool CPluginScene::LoadInstances(const std::vector<std::pair<int32_t, std::string>>& list) {
    if (!m_textures || !m_manager) return false;
    // Every slot first: a list naming an empty slot loads nothing at all.
    std::vector<std::shared_ptr<CInstance>> instances;
    for (const auto& [index, name] : list) {
        std::shared_ptr<CInstance> instance = m_instances.GetAt(index);
        if (!instance) return false;
        instances.push_back(std::move(instance));
    }
    // An instance named again takes only its last name: each earlier load
    // would be unloaded by the next, yet its job, made before any is posted,
    // ran all the same (a save's arrays may name one instance a million
    // times). The last namings keep their order in the list.
    std::unordered_set<int32_t> namedLater;
    std::vector<size_t> lastNamings;
    for (size_t i = list.size(); i-- > 0;)
        if (namedLater.insert(list[i].first).second) lastNamings.push_back(i);
    std::reverse(lastNamings.begin(), lastNamings.end());
    std::vector<IWorkerThread*> jobs;
    for (const size_t i : lastNamings)
        if (IWorkerThread* job = instances[i]->PrepareLoadJob(list[i].second, *m_textures, *m_manager))
            jobs.push_back(job);
    if (!jobs.empty()) {
        if (m_queue) {
            m_queue->PostAll(jobs);
        } else {
            for (IWorkerThread* job : jobs) {
                job->Run();
                job->Release();
            }
        }
    }
    return false;
}

bool CPluginScene::LoadMotion(int32_t index, const std::string& name) {
    const std::shared_ptr<CInstance> instance = m_instances.GetAt(index);
    return instance && m_manager && instance->LoadMotion(name, *m_manager);
}

bool CPluginScene::LoadNextMotion(int32_t index, const std::string& name) {
    const std::shared_ptr<CInstance> instance = m_instances.GetAt(index);
    return instance && m_manager && instance->LoadNextMotion(name, *m_manager);
}

bool CPluginScene::MotionExists(int32_t index, const std::string& name) {
    const std::shared_ptr<CInstance> instance = m_instances.GetAt(index);
    return instance && m_manager && instance->MotionExists(name, *m_manager);
}

Matrix4 CPluginScene::GetViewMatrix() const {
    CCamera camera;
    camera.position = cameraPosition;
    camera.yaw = cameraYaw;
    camera.pitch = cameraPitch;
    return camera.GetViewMatrix();
}

namespace {

// p × m with w = 1, divided by the resulting w unless it is 0 or 1.
Vector3 TransformPoint(float x, float y, float z, const Matrix4& m) {
    const float ox = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
    const float oy = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
    const float oz = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
    const float ow = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
    if (ow == 0.0f || ow == 1.0f) return Vector3{ox, oy, oz};
    return Vector3{ox / ow, oy / ow, oz / ow};
}

bool IsFiniteMatrix(const Matrix4& m) {
    for (const auto& row : m.m)
        for (float v : row)
            if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

bool CPluginScene::ScreenPointToRay(const common::CPoint& point, Vector3& nearPoint, Vector3& farPoint) const {
    const int32_t width = viewport.size.width;
    const int32_t height = viewport.size.height;
    if (point.x < 0 || point.x >= width || point.y < 0 || point.y >= height) return false;
    const float nx = 2.0f * static_cast<float>(point.x) / static_cast<float>(width) - 1.0f;
    const float ny = 1.0f - 2.0f * static_cast<float>(point.y) / static_cast<float>(height);
    CCamera camera;
    camera.yaw = cameraYaw;
    camera.pitch = cameraPitch;
    Matrix4 cameraToWorld = camera.GetOrientation();
    Matrix4 translation;
    translation.MakeTranslation(cameraPosition);
    cameraToWorld.Multiply(cameraToWorld, translation);
    Matrix4 inverse;
    m_projection.matrix.Inverse(inverse);
    // A singular projection (a zero field of view or depth) has no rays.
    if (!IsFiniteMatrix(inverse)) return false;
    Matrix4 m;
    m.Multiply(inverse, cameraToWorld);
    farPoint = TransformPoint(nx, ny, 1.0f, m);
    nearPoint = TransformPoint(nx, ny, 0.0f, m);
    return true;
}

bool CPluginScene::PickInstance(int32_t index, const common::CPoint& point, Vector3& position) const {
    Vector3 nearPoint, farPoint;
    if (!ScreenPointToRay(point, nearPoint, farPoint)) return false;
    const std::shared_ptr<CInstance> instance = m_instances.GetAt(index);
    if (!instance || instance->IsPolyLoading()) return false;
    const common::CInterfacePtr<CPolyData> polyData = instance->GetPolyData();
    if (!polyData.IsValid()) return false;
    return polyData->GetHeightGrid().IntersectSegment(nearPoint, farPoint, GetViewMatrix(), position);
}

bool CPluginScene::WorldToScreen(const Vector3& position, common::CPoint& point) const {
    Matrix4 m;
    m.Multiply(GetViewMatrix(), m_projection.matrix);
    const float x = position.x * m.m[0][0] + position.y * m.m[1][0] + position.z * m.m[2][0] + m.m[3][0];
    const float y = position.x * m.m[0][1] + position.y * m.m[1][1] + position.z * m.m[2][1] + m.m[3][1];
    const float z = position.x * m.m[0][2] + position.y * m.m[1][2] + position.z * m.m[2][2] + m.m[3][2];
    const float w = position.x * m.m[0][3] + position.y * m.m[1][3] + position.z * m.m[2][3] + m.m[3][3];
    // Inside the view frustum: in front of the near plane, before the far
    // plane and between the side planes.
    if (!(w > 0.0f) || z < 0.0f || z > w || x < -w || x > w || y < -w || y > w) return false;
    const float sx = w == 1.0f ? x : x / w;
    const float sy = w == 1.0f ? y : y / w;
    if (sx < -1.0f || sx >= 1.0f || sy < -1.0f || sy >= 1.0f) return false;
    const int32_t width = viewport.size.width;
    const int32_t height = viewport.size.height;
    // A state may set any viewport: one of no pixels has no point, and the
    // fractions below one of a side up to int's end stay within it.
    if (width <= 0 || height <= 0) return false;
    const auto px = static_cast<int32_t>((0.5f * sx + 0.5f) * static_cast<float>(width));
    const auto py = static_cast<int32_t>((-0.5f * sy + 0.5f) * static_cast<float>(height));
    point = common::CPoint(std::clamp(px, 0, width - 1), std::clamp(py, 0, height - 1));
    return true;
}

void CPluginScene::SetProjection(int32_t width, int32_t height, float nearZ, float farZ, float fov) {
    m_projection.Set(width, height, nearZ, farZ, fov);
}

}  // namespace varrowengine
