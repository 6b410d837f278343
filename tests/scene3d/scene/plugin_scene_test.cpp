// A plug-in scene: its clock, projection, rays and screen points, suspend
// and resume, the view build and draw steps.
#include <gtest/gtest.h>

#include <cstdint>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/worker_queue.h"
#include "scene3d/worker_gate.h"
#include "scene3d/engine/engine_fixture.h"

namespace scene3dtest {
namespace {

using varrowengine::CPluginScene;

using PluginScene = EngineFixture;

TEST_F(PluginScene, ClockStepsAreOneToAHundredMilliseconds) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    CPluginScene& scene = Scene(0);
    struct SStep {
        uint32_t now;
        int32_t elapsed;
    };
    // First frame, a normal one, the same tick, a long one, a clock that
    // goes back, and one across the wrap of the tick.
    const SStep steps[] = {{1000, 1}, {1016, 16}, {1016, 1}, {1266, 100}, {1200, 100}, {0xFFFFFFF0u, 100}, {5, 21}};
    for (const SStep& s : steps) {
        clock.now = s.now;
        ASSERT_TRUE(scene.BuildModel());
        EXPECT_EQ(scene.GetElapsed(), s.elapsed) << "at " << s.now;
    }
    // Resume starts over at 1 ms.
    ASSERT_TRUE(scene.Suspend());
    ASSERT_TRUE(scene.Resume());
    clock.now = 400;
    ASSERT_TRUE(scene.BuildModel());
    EXPECT_EQ(scene.GetElapsed(), 1);
}

TEST_F(PluginScene, ProjectionMatrices) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    CPluginScene& scene = Scene(0);
    scene.SetProjection(1280, 720, 10.0f, 70.0f, 90.0f);
    const Matrix4& m = scene.GetProjection().matrix;
    EXPECT_NEAR(m.m[0][0], 1.0f, 1e-5f);
    EXPECT_NEAR(m.m[1][1], 1280.0f / 720.0f, 1e-5f);
    EXPECT_NEAR(m.m[2][2], 70.0f / 60.0f, 1e-5f);
    EXPECT_NEAR(m.m[3][2], -700.0f / 60.0f, 1e-4f);
    EXPECT_EQ(m.m[2][3], 1.0f);
    EXPECT_EQ(m.m[3][3], 0.0f);

    scene.SetProjection(1280, 720, 10.0f, 70.0f, -2.0f);
    EXPECT_EQ(m.m[0][0], 2.0f);
    EXPECT_NEAR(m.m[1][1], 2.0f * 1280.0f / 720.0f, 1e-5f);
    EXPECT_NEAR(m.m[2][2], 1.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(m.m[3][2], -10.0f / 60.0f, 1e-6f);
    EXPECT_EQ(m.m[2][3], 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
    EXPECT_EQ(scene.GetProjection().fov, -2.0f);

    // No height, no vertical scale; no depth, no depth terms.
    scene.SetProjection(1280, 0, 10.0f, 10.0f, 90.0f);
    EXPECT_EQ(m.m[1][1], 0.0f);
    EXPECT_EQ(m.m[2][2], 0.0f);
    EXPECT_EQ(m.m[3][2], 0.0f);
    scene.SetProjection(1280, 0, 10.0f, 70.0f, -2.0f);
    EXPECT_EQ(m.m[1][1], 0.0f);
}

TEST_F(PluginScene, RaysRunThroughTheViewportPixel) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    CPluginScene& scene = Scene(0);
    scene.SetProjection(1280, 720, 10.0f, 70.0f, 90.0f);
    Vector3 nearPoint, farPoint;
    ASSERT_TRUE(scene.ScreenPointToRay(common::CPoint(0, 0), nearPoint, farPoint));
    // The top-left corner of the near and far planes.
    EXPECT_NEAR(nearPoint.x, -10.0f, 1e-3f);
    EXPECT_NEAR(nearPoint.y, 10.0f * 720.0f / 1280.0f, 1e-3f);
    EXPECT_NEAR(nearPoint.z, 10.0f, 1e-3f);
    EXPECT_NEAR(farPoint.x, -70.0f, 1e-2f);
    EXPECT_NEAR(farPoint.z, 70.0f, 1e-2f);
    // Moved and turned half round, the camera looks down -z from its place.
    scene.cameraPosition = Vector3{1, 2, 3};
    scene.cameraYaw = 180.0f;
    ASSERT_TRUE(scene.ScreenPointToRay(common::CPoint(640, 360), nearPoint, farPoint));
    EXPECT_NEAR(nearPoint.x, 1.0f, 1e-3f);
    EXPECT_NEAR(nearPoint.y, 2.0f, 1e-3f);
    EXPECT_NEAR(nearPoint.z, 3.0f - 10.0f, 1e-3f);
    // The screen point of a point on the ray is the pixel again.
    common::CPoint pixel;
    ASSERT_TRUE(scene.WorldToScreen(Vector3{1, 2, -30}, pixel));
    EXPECT_NEAR(pixel.x, 640, 1);
    EXPECT_NEAR(pixel.y, 360, 1);
    EXPECT_FALSE(scene.WorldToScreen(Vector3{1, 2, 30}, pixel));
    // A state may set any viewport: at int's end the point stays on it, and
    // one of no pixels has none.
    const common::CSize shown = scene.viewport.size;
    scene.viewport.size = common::CSize(INT32_MAX, INT32_MAX);
    ASSERT_TRUE(scene.WorldToScreen(Vector3{1, 2, -30}, pixel));
    EXPECT_GT(pixel.x, 0);
    EXPECT_GT(pixel.y, 0);
    for (const common::CSize& empty : {common::CSize(0, 720), common::CSize(INT32_MIN, INT32_MIN)}) {
        scene.viewport.size = empty;
        EXPECT_FALSE(scene.WorldToScreen(Vector3{1, 2, -30}, pixel));
    }
    scene.viewport.size = shown;

    for (const common::CPoint& outside : {common::CPoint(1280, 0), common::CPoint(0, 720), common::CPoint(-1, 0)})
        EXPECT_FALSE(scene.ScreenPointToRay(outside, nearPoint, farPoint));
    // A projection without an inverse gives no ray, not a ray of NaNs.
    scene.SetProjection(1280, 720, 10.0f, 70.0f, 0.0f);
    EXPECT_FALSE(scene.ScreenPointToRay(common::CPoint(0, 0), nearPoint, farPoint));
}

TEST_F(PluginScene, SuspendAndResumeAreRefusedWhileAMotionLoads) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    CPluginScene& scene = Scene(0);
    varrowengine::SetSceneRendererMaker(&MakeCountingRenderer);
    ASSERT_TRUE(App().SetDrawMode(0, 1));
    const int32_t hero = scene.AddInstance();
    scene.GetInstances().GetAt(hero)->SetKind(varrowengine::kInstanceSkinnedModel);
    scene.SetThreadLoading(false);
    ASSERT_TRUE(scene.LoadInstance(hero, "chara\\hero"));
    scene.SetThreadLoading(true);
    {
        CWorkerGate gate(App().GetWorkerQueue());
        ASSERT_TRUE(scene.LoadMotion(hero, "walk"));
        EXPECT_TRUE(scene.IsLoading());
        EXPECT_FALSE(scene.Suspend());
        EXPECT_NE(scene.GetRenderer(), nullptr);
        EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("スレッドローディング中はサスペンドできません")});
    }
    App().GetWorkerQueue().WaitIdle();
    EXPECT_FALSE(scene.IsLoading());
    ASSERT_TRUE(scene.Suspend());
    EXPECT_EQ(scene.GetRenderer(), nullptr);
    EXPECT_TRUE(scene.Suspend());
    {
        CWorkerGate gate(App().GetWorkerQueue());
        ASSERT_TRUE(scene.LoadNextMotion(hero, "run"));
        EXPECT_FALSE(scene.Resume());
        EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("スレッドローディング中はレジュームできません")});
    }
    App().GetWorkerQueue().WaitIdle();
    ASSERT_TRUE(scene.Resume());
    EXPECT_NE(scene.GetRenderer(), nullptr);
    EXPECT_EQ(RendererLog().made, 2);

    // A renderer that cannot be made keeps the scene suspended.
    ASSERT_TRUE(scene.Suspend());
    RendererLog().failInit = true;
    EXPECT_FALSE(scene.Resume());
    EXPECT_TRUE(scene.IsSuspended());
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("レジュームでのDirect3Dオブジェクト作成に失敗しました")});
}

TEST_F(PluginScene, PluginBuildsAndDrawsOnlyInADrawingModeAndADrawFailureEndsDrawing) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    varrowengine::SetSceneRendererMaker(&MakeCountingRenderer);
    varrowengine::CPlugin& plugin = *App().GetPlugin(0);
    EXPECT_TRUE(plugin.Prepare());
    EXPECT_TRUE(plugin.Draw());
    EXPECT_EQ(RendererLog().made, 0);
    ASSERT_TRUE(App().SetDrawMode(0, 1));
    EXPECT_TRUE(plugin.Prepare());
    EXPECT_TRUE(plugin.Draw());
    EXPECT_EQ(RendererLog().builds, 1);
    EXPECT_EQ(RendererLog().draws, 1);
    RendererLog().failDraw = true;
    EXPECT_FALSE(plugin.Draw());
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("ビューの描画に失敗しました") + "\n"});
    EXPECT_TRUE(plugin.Draw());
    EXPECT_TRUE(plugin.Draw());
    EXPECT_EQ(RendererLog().draws, 2);
    EXPECT_TRUE(TakeNotices().empty());
    // Mode 0 lets the renderer go.
    ASSERT_TRUE(App().SetDrawMode(0, 0));
    EXPECT_EQ(plugin.GetScene().GetRenderer(), nullptr);
}

}  // namespace
}  // namespace scene3dtest
