// A character walked by a script over a floor with walls, drawn by the
// scene's renderer on the headless graphics engine at every frame the
// script ends: it stops at a wall, slides along it into a corner, then
// follows the smoothed route the floor gives it round a hole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/surface_factory.h"
#include "platform/gpu/png_file.h"
#include "scene3d/draw/camera.h"
#include "scene3d/draw/draw_list.h"
#include "scene3d/render/render_fixture.h"
#include "scene3d/render/renderer.h"
#include "scene3d/scene/light_param_list.h"
#include "varrow_script_fixture.h"
#include "vm/system_library.h"

namespace scene3dtest {
namespace {

constexpr int32_t kWalkWidth = 240;
constexpr int32_t kWalkHeight = 180;
constexpr float kWalkRadius = 0.5f;

void AddWalkQuad(std::vector<Vector3>& out, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
    for (const Vector3& p : {a, c, b, a, d, c}) out.push_back(p);
}

// A square of the floor from (x0, z0) to (x1, z1) at y 0, in the winding
// whose faces look up.
void AddWalkTile(std::vector<Vector3>& out, float x0, float z0, float x1, float z1) {
    AddWalkQuad(out, Vector3{x0, 0, z0}, Vector3{x0, 0, z1}, Vector3{x1, 0, z1}, Vector3{x1, 0, z0});
}

// An upright box from (x0, z0) to (x1, z1), y0 to y1.
std::vector<Vector3> WalkBlock(float x0, float z0, float x1, float z1, float y0, float y1) {
    const Vector3 p[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1},
                          {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}};
    std::vector<Vector3> v;
    AddWalkQuad(v, p[4], p[7], p[6], p[5]);
    AddWalkQuad(v, p[0], p[4], p[5], p[1]);
    AddWalkQuad(v, p[2], p[6], p[7], p[3]);
    AddWalkQuad(v, p[3], p[7], p[4], p[0]);
    AddWalkQuad(v, p[1], p[5], p[6], p[2]);
    return v;
}

struct SWalkRgb {
    int r, g, b;
};

bool IsWalkRed(const SWalkRgb& c) { return c.r > 90 && c.r > c.g + 50 && c.r > c.b + 50; }

// One captured frame: the picture and where the script had put the
// character when it ended the frame.
struct SWalkFrame {
    std::vector<uint8_t> rgba;
    Vector3 position;
};

class VarrowEngineWalkTest : public VarrowEngineLibraryTest {
protected:
    void AddToWorld() override {
        // Our GLSL programs answer every key the shader archive names.
        std::filesystem::create_directories(std::filesystem::path(dir.Native("Data")));
        std::filesystem::copy_file(std::filesystem::path(ShaderGameFolder().Native("Data/Shader.slk")),
                                   std::filesystem::path(dir.Native("Data/Shader.slk")),
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(graphEngine->Create());
        varrowengine::SetSceneRendererMaker(&varrowengine::MakeSceneRenderer);
    }
    void SetUp() override {
        VarrowEngineLibraryTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(graphEngine->AddPlugin(App().GetPlugin(0)));
        // The game loop's pump ends each frame.
        vant3vm::RegisterSystemLibrary();
        surface.Attach(surfacefactory::GetSurfaceFactory()->CreateSurface(kWalkWidth, kWalkHeight, 32));
        ASSERT_TRUE(surface.IsValid());
        MakeScene();
    }
    void TearDown() override {
        if (graphEngine.IsValid() && varrowengine::GetApp() && App().GetPlugin(0))
            graphEngine->RemovePlugin(App().GetPlugin(0));
        VarrowEngineLibraryTest::TearDown();
    }

    int32_t AddModel(const std::vector<Vector3>& vertices, const Vector4& colour, bool collision) {
        varrowengine::CPluginScene& scene = Scene(0);
        const int32_t index = scene.AddInstance();
        const std::shared_ptr<varrowengine::CInstance> instance = scene.GetInstances().GetAt(index);
        EXPECT_TRUE(instance);
        if (!instance) return -1;
        instance->SetKind(1);
        EXPECT_TRUE(instance->CreatePolyData(vertices, std::vector<Vector4>(vertices.size(), colour), collision,
                                             Textures(), Manager()));
        instance->drawFlag = true;
        return index;
    }

    // An L of three tiles, (0, 0) to (10, 10) without the square (0, 5) to
    // (5, 10), which is a hole; blue walls stand along x = 10 and z = 10.
    // The camera looks down on it from before its near edge.
    void MakeScene() {
        varrowengine::CPluginScene& scene = Scene(0);
        ASSERT_TRUE(scene.SetDrawMode(2));
        scene.viewport = common::CRect(0, 0, kWalkWidth, kWalkHeight);
        scene.SetProjection(kWalkWidth, kWalkHeight, 1.0f, 100.0f, 60.0f);
        scene.cameraPosition = Vector3{5.0f, 14.0f, -5.0f};
        scene.cameraPitch = -50.0f;
        Vector3 light;
        Vector3{0.3f, -1.0f, 0.4f}.Normalize(light);
        auto block = std::make_shared<varrowengine::CLightParamList>();
        block->Set(8, light.x);
        block->Set(9, light.y);
        block->Set(10, light.z);
        for (int32_t i = 11; i <= 13; ++i) block->Set(i, 0.7f);
        for (int32_t i = 14; i <= 16; ++i) block->Set(i, 0.3f);
        scene.lightParams = block;
        std::vector<Vector3> floor;
        AddWalkTile(floor, 0.0f, 0.0f, 5.0f, 5.0f);
        AddWalkTile(floor, 5.0f, 0.0f, 10.0f, 5.0f);
        AddWalkTile(floor, 5.0f, 5.0f, 10.0f, 10.0f);
        ASSERT_EQ(AddModel(floor, Vector4{0.8f, 0.8f, 0.8f, 1.0f}, true), 0);
        std::vector<Vector3> walls = WalkBlock(10.0f, 0.0f, 10.5f, 10.5f, 0.0f, 1.0f);
        for (const Vector3& v : WalkBlock(5.0f, 10.0f, 10.0f, 10.5f, 0.0f, 1.0f)) walls.push_back(v);
        ASSERT_EQ(AddModel(walls, Vector4{0.2f, 0.3f, 0.9f, 1.0f}, false), 1);
        // The character: a red block 0.8 wide standing on its position.
        const std::vector<Vector3> character = WalkBlock(-0.4f, -0.4f, 0.4f, 0.4f, 0.0f, 0.8f);
        ASSERT_EQ(AddModel(character, Vector4{0.9f, 0.15f, 0.1f, 1.0f}, false), 2);
        // Frames until the views are built and their textures are up.
        for (int i = 0; i < 20; ++i) {
            Draw();
            if (!scene.IsLoading() && i >= 2) break;
            App().GetWorkerQueue().WaitIdle();
        }
    }

    void Draw() {
        clock.now += 16;
        EXPECT_TRUE(Scene(0).BuildModel());
        EXPECT_TRUE(graphEngine->RenderToSurface(surface.Get()));
    }

    // Draws the frame the script has just ended and keeps it.
    void Capture() {
        Draw();
        SWalkFrame frame;
        frame.rgba.resize(static_cast<size_t>(kWalkWidth) * kWalkHeight * 4);
        for (int32_t y = 0; y < kWalkHeight; ++y)
            std::memcpy(&frame.rgba[static_cast<size_t>(y) * kWalkWidth * 4], surface->GetPixelAddress(0, y),
                        static_cast<size_t>(kWalkWidth) * 4);
        frame.position = Vector3{FloatGlobal(0), FloatGlobal(1), FloatGlobal(2)};
        // With TOVAR_SCREENSHOT_DIR set, the pictures are kept there.
        const char* folder = std::getenv("TOVAR_SCREENSHOT_DIR");
        if (folder && *folder) {
            char name[64];
            std::snprintf(name, sizeof name, "/walk_%02zu.png", frames.size());
            platform::gpu::WritePngRgba(std::string(folder) + name, kWalkWidth, kWalkHeight, frame.rgba);
        }
        frames.push_back(std::move(frame));
    }

    // The centre of the red pixels of a frame; false when there are none.
    static bool RedCentre(const SWalkFrame& frame, float& x, float& y) {
        double sx = 0, sy = 0;
        int n = 0;
        for (int32_t py = 0; py < kWalkHeight; ++py)
            for (int32_t px = 0; px < kWalkWidth; ++px) {
                const uint8_t* p = &frame.rgba[(static_cast<size_t>(py) * kWalkWidth + static_cast<size_t>(px)) * 4];
                if (!IsWalkRed(SWalkRgb{p[0], p[1], p[2]})) continue;
                sx += px;
                sy += py;
                ++n;
            }
        if (n < 4) return false;
        x = static_cast<float>(sx / n);
        y = static_cast<float>(sy / n);
        return true;
    }

    SWalkRgb At(size_t k, const Vector3& world) {
        common::CPoint point;
        EXPECT_TRUE(Scene(0).WorldToScreen(world, point));
        const uint8_t* p =
            &frames[k].rgba[(static_cast<size_t>(point.y) * kWalkWidth + static_cast<size_t>(point.x)) * 4];
        return SWalkRgb{p[0], p[1], p[2]};
    }

    // Where a standing character's middle lands on the screen.
    void ExpectDrawnAt(size_t k) {
        const SWalkFrame& frame = frames[k];
        float x = 0, y = 0;
        ASSERT_TRUE(RedCentre(frame, x, y)) << "frame " << k;
        common::CPoint point;
        const Vector3 middle{frame.position.x, frame.position.y + 0.4f, frame.position.z};
        ASSERT_TRUE(Scene(0).WorldToScreen(middle, point));
        EXPECT_NEAR(x, static_cast<float>(point.x), 4.0f) << "frame " << k;
        EXPECT_NEAR(y, static_cast<float>(point.y), 4.0f) << "frame " << k;
    }

    // The smoothed route the scene finds between the points, as the
    // library's search does it.
    std::vector<Vector3> Route(const Vector3& start, const Vector3& goal) {
        varrowengine::CPluginScene& scene = Scene(0);
        varrowengine::CCamera camera;
        camera.position = scene.cameraPosition;
        camera.yaw = scene.cameraYaw;
        camera.pitch = scene.cameraPitch;
        varrowengine::CViewFrustum frustum;
        frustum.Build(camera, scene.GetProjection());
        if (!scene.GetCollision().FindPath(start, goal, frustum.planes)) return {};
        return scene.GetCollision().GetSmoothedPath();
    }

    common::CInterfacePtr<ISurface> surface;
    std::vector<SWalkFrame> frames;
};

std::string WalkText(float v) { return std::to_string(v); }

// One frame of the walk: a move from where the last one ended towards the
// target, the floor's height there, the character put there, the frame
// ended.
void WalkStep(std::vector<SCall>& calls, const std::string& x, const std::string& z) {
    calls.push_back(
        {{"0", "@8", "@9", "@10", x, "0.0", z, WalkText(kWalkRadius), "&8", "&9", "&10"}, "MoveWithCollision", {1}});
    calls.push_back({{"0", "@8", "@10", "&9"}, "GetGroundHeightAt", {1}});
    calls.push_back({{"0", "2", "@8", "@9", "@10"}, "SetPosition", {1}});
    calls.push_back({{}, "PumpMessages", {}});
}

TEST_F(VarrowEngineWalkTest, TheCharacterStopsAtTheWallSlidesIntoTheCornerAndFollowsTheRouteRoundTheHole) {
    // The route the script will be given from the corner to the first tile.
    const Vector3 corner{10.0f - kWalkRadius, 0.0f, 10.0f - kWalkRadius};
    const Vector3 goal{2.0f, 0.0f, 3.0f};
    const std::vector<Vector3> route = Route(corner, goal);
    // The straight line crosses the hole: the route bends round its corner.
    ASSERT_GE(route.size(), 3u);

    std::vector<SCall> calls = {
        {{"0", "7.0", "0.0", "2.0", "7.0", "0.0", "2.0", WalkText(kWalkRadius), "&8", "&9", "&10"},
         "MoveWithCollision",
         {1}},
    };
    // A straight walk to the upper right that runs into the wall at x = 10
    // and on into the one at z = 10.
    constexpr int kWalk = 50;
    for (int k = 1; k <= kWalk; ++k)
        WalkStep(calls, WalkText(7.0f + 0.4f * static_cast<float>(k)), WalkText(2.0f + 0.3f * static_cast<float>(k)));
    calls.push_back({{"0", "@8", "@9", "@10", WalkText(goal.x), WalkText(goal.y), WalkText(goal.z)}, "FindRoute", {1}});
    calls.push_back({{"0", "@18", "@19", "@20"}, "GetSmoothedRoutePoints", {1}});
    for (size_t i = 1; i < route.size(); ++i) {
        const std::string k = "[" + std::to_string(i) + "]";
        WalkStep(calls, "@18" + k, "@20" + k);
    }
    const size_t expected = static_cast<size_t>(kWalk) + route.size() - 1;
    onFrame = [this, expected] {
        if (frames.size() == expected) return false;
        Capture();
        return true;
    };
    RunCalls(calls);
    ASSERT_EQ(frames.size(), expected);

    // Free at first: each move reaches its target.
    for (int k = 1; k <= 5; ++k) {
        EXPECT_NEAR(frames[static_cast<size_t>(k - 1)].position.x, 7.0f + 0.4f * static_cast<float>(k), 1e-4f);
        EXPECT_NEAR(frames[static_cast<size_t>(k - 1)].position.z, 2.0f + 0.3f * static_cast<float>(k), 1e-4f);
    }
    // Held at the wall, sliding along it, then stopped in the corner.
    float lastZ = 0.0f;
    size_t held = 0;
    for (size_t k = 0; k < static_cast<size_t>(kWalk); ++k) {
        const Vector3& p = frames[k].position;
        EXPECT_LE(p.x, 10.0f - kWalkRadius + 1e-4f) << k;
        EXPECT_LE(p.z, 10.0f - kWalkRadius + 1e-4f) << k;
        EXPECT_EQ(p.y, 0.0f) << k;
        EXPECT_GE(p.z, lastZ) << k;
        lastZ = p.z;
        if (std::fabs(p.x - (10.0f - kWalkRadius)) < 1e-4f && p.z < 10.0f - kWalkRadius - 0.1f) ++held;
        ExpectDrawnAt(k);
    }
    EXPECT_GE(held, 5u) << "no slide along the wall";
    const Vector3& stopped = frames[static_cast<size_t>(kWalk) - 1].position;
    EXPECT_NEAR(stopped.x, corner.x, 1e-4f);
    EXPECT_NEAR(stopped.z, corner.z, 1e-4f);
    // The last frames in the corner are the same picture.
    EXPECT_EQ(frames[static_cast<size_t>(kWalk) - 1].rgba, frames[static_cast<size_t>(kWalk) - 2].rgba);

    // The script's route is the one the floor gives, and each leg ends on
    // its point: nothing holds the character up on it.
    ASSERT_EQ(vm.Vm().GetPageTable().GetArrayPage(arrayPages[1])->GetCount(), static_cast<int32_t>(route.size()));
    for (size_t i = 1; i < route.size(); ++i) {
        const SWalkFrame& frame = frames[static_cast<size_t>(kWalk) + i - 1];
        EXPECT_NEAR(frame.position.x, route[i].x, 1e-4f) << i;
        EXPECT_NEAR(frame.position.z, route[i].z, 1e-4f) << i;
        ExpectDrawnAt(static_cast<size_t>(kWalk) + i - 1);
        // No leg crosses the hole.
        for (int s = 0; s <= 20; ++s) {
            const float t = static_cast<float>(s) / 20.0f;
            const float x = route[i - 1].x + (route[i].x - route[i - 1].x) * t;
            const float z = route[i - 1].z + (route[i].z - route[i - 1].z) * t;
            EXPECT_FALSE(x < 5.0f && z > 5.0f) << i << " " << x << " " << z;
        }
    }
    // The floor is grey, the hole shows the clear colour, the walls are
    // blue, and the corner the character left is floor again.
    const SWalkRgb floor = At(frames.size() - 1, Vector3{7.5f, 0.0f, 2.5f});
    EXPECT_GT(floor.r, 100);
    EXPECT_NEAR(floor.r, floor.b, 12);
    const SWalkRgb hole = At(frames.size() - 1, Vector3{2.5f, 0.0f, 7.5f});
    EXPECT_EQ(hole.r + hole.g + hole.b, 0);
    const SWalkRgb wall = At(frames.size() - 1, Vector3{10.0f, 0.5f, 5.0f});
    EXPECT_GT(wall.b, wall.r + 60);
    const SWalkRgb left = At(frames.size() - 1, Vector3{corner.x, 0.0f, corner.z});
    EXPECT_FALSE(IsWalkRed(left));
    EXPECT_TRUE(IsWalkRed(At(static_cast<size_t>(kWalk) - 1, Vector3{corner.x, 0.4f, corner.z})));
    EXPECT_NEAR(frames.back().position.x, goal.x, 1e-4f);
    EXPECT_NEAR(frames.back().position.z, goal.z, 1e-4f);
}

}  // namespace
}  // namespace scene3dtest
