// The 3D scene of one draw plug-in: instances, camera, projection,
// viewport, the renderer's settings and the renderer itself. The engine
// object advances it (BuildModel), the plug-in builds its views and draws it
// as the sprite that holds it is built and drawn. Main thread; loads and
// view builds go to the engine's one worker queue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/interface.h"
#include "foundation/math3d.h"
#include "foundation/values.h"
#include "graphics/graph_interfaces.h"
#include "scene3d/scene/collision_polygon_set.h"
#include "scene3d/scene/instance.h"
#include "scene3d/scene/scene_renderer.h"
#include "scene3d/scene/scene_settings.h"

class IGraphEngine;
class ITimer;

namespace varrowengine {

class CLightParamList;

class CPluginScene {
public:
    static constexpr int32_t kFloatParamCount = 9;
    static constexpr int32_t kBuildOptionCount = 7;

    CPluginScene(ITimer* timer, IGraphEngine* graphics, CGameTextureCache* textures, CResourceManager* manager,
                 thread::CWorkerThreadQueue* queue);
    ~CPluginScene();
    CPluginScene(const CPluginScene&) = delete;
    CPluginScene& operator=(const CPluginScene&) = delete;

    // ---- the frame
    bool BuildModel();
    bool BuildView();
    bool Draw();
    int32_t GetElapsed() const { return m_elapsed; }

    bool SetDrawMode(int32_t mode);
    int32_t GetDrawMode() const { return m_drawMode; }
    bool Suspend();
    bool Resume();
    bool IsSuspended() const { return m_suspended; }
    bool IsLoading() const;
    void SetThreadLoading(bool on);
    bool IsThreadLoading() const { return m_threadLoading; }
    bool IsDrawEnabled() const { return m_drawEnabled; }
    ISceneRenderer* GetRenderer() const { return m_renderer.get(); }
    // The renderer's device objects go, and so does the graphics engine.
    void ReleaseDevice();

    // ---- instances by slot
    CInstanceList& GetInstances() { return m_instances; }
    int32_t AddInstance() { return m_instances.Add(&m_collision); }
    bool LoadInstance(int32_t index, const std::string& name);
    // Always false; the jobs go to the worker in one post.
    bool LoadInstances(const std::vector<std::pair<int32_t, std::string>>& list);
    bool LoadMotion(int32_t index, const std::string& name);
    bool LoadNextMotion(int32_t index, const std::string& name);
    bool MotionExists(int32_t index, const std::string& name);

    // ---- camera and projection
    bool ScreenPointToRay(const common::CPoint& point, Vector3& nearPoint, Vector3& farPoint) const;
    bool PickInstance(int32_t index, const common::CPoint& point, Vector3& position) const;
    bool WorldToScreen(const Vector3& position, common::CPoint& point) const;
    void SetProjection(int32_t width, int32_t height, float nearZ, float farZ, float fov);
    const CProjectionParam& GetProjection() const { return m_projection; }
    Matrix4 GetViewMatrix() const;

    // ---- state image
    void SaveState(fileimage::CFileImageMaker& image);
    // A state whose models make more than mostBytes is refused, and its floor
    // is made within what they left (see CInstanceList).
    bool LoadState(fileimage::CFileImageAnalyser& image, int64_t mostBytes = INT64_MAX);
    // What the state's load made that a GUI state's load is charged: the
    // models' skeletons and drawables and the floor.
    int64_t StateBytes() const;

    // ---- settings, kept for the renderer and the library
    Vector3 cameraPosition;
    float cameraYaw = 0.0f;
    float cameraPitch = 0.0f;
    CDofSettings dof;
    CShadowSettings shadow;
    int32_t settingMode = 0;
    float settingA = 1.0f;
    float settingB = 10.0f;
    Vector4 settingColour{1.0f, 1.0f, 1.0f, 1.0f};
    float settingC = 1.0f;
    float settingD = 0.02f;
    float settingE = 0.0f;
    Vector4 settingVector;
    common::CRect viewport{0, 0, 1280, 720};
    CRenderSettings renderSettings;
    int32_t settingF = 0;
    int32_t buildOptions[kBuildOptionCount] = {};
    int32_t settingG = 0;
    int32_t settingH = 1;
    std::shared_ptr<CLightParamList> lightParams;
    std::vector<float> floatParams = std::vector<float>(kFloatParamCount, 0.0f);
    int32_t timeScale = 1;

    CCollisionPolygonSet& GetCollision() { return m_collision; }
    CGameTextureCache* GetTextureCache() const { return m_textures; }
    CResourceManager* GetResourceManager() const { return m_manager; }

private:
    bool CreateRenderer();
    void WriteImage(fileimage::CFileImageMaker& image) const;
    bool ReadImage(fileimage::CFileImageAnalyser& image, int64_t mostBytes);

    thread::CWorkerThreadQueue* m_queue;
    CInstanceList m_instances;
    CProjectionParam m_projection;
    int32_t m_drawMode = 0;
    CCollisionPolygonSet m_collision;
    common::CInterfacePtr<IGraphEngine> m_graphics;
    std::unique_ptr<ISceneRenderer> m_renderer;
    bool m_drawEnabled = true;
    CResourceManager* m_manager;
    CGameTextureCache* m_textures;
    ITimer* m_timer;
    uint32_t m_lastTick = 0;
    int32_t m_elapsed = 1;
    bool m_threadLoading = true;
    bool m_suspended = false;
};

}  // namespace varrowengine
