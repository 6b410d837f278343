// The scene's renderer over the real engine object and the headless graphics
// engine: a lit box over a floor with its shadow, read back and checked by
// regions; a textured model file and a camera-facing billboard of two frames
// checked by their colours; the level of the frame, the histogram, the
// occlusion at a viewport away from the screen's corner, viewports off the
// target's edges, and a device loss in the middle of a scene.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "foundation/fileimage.h"
#include "graphics/surface_factory.h"
#include "scene3d/engine/app.h"
#include "scene3d/draw/recording_engine.h"
#include "scene3d/render/render_fixture.h"
#include "scene3d/render/render_texts.h"
#include "scene3d/render/renderer.h"
#include "scene3d/scene/light_param_list.h"
#include "scene3d/scene/instance.h"
#include "tools/scene3d/pol_writer.h"
#include "platform/gpu/png_file.h"

namespace scene3dtest {
namespace {

using varrowengine::CPluginScene;
using varrowengine::CRenderer;

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

struct SRgb {
    int r, g, b;
    int Sum() const { return r + g + b; }
};

// Triangles whose faces look along the normal the reader gives them:
// (p2 - p0) x (p1 - p0).
void AddQuad(std::vector<Vector3>& out, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
    for (const Vector3& p : {a, c, b, a, d, c}) out.push_back(p);
}

std::vector<Vector3> Floor(float half) {
    std::vector<Vector3> v;
    AddQuad(v, Vector3{-half, 0, -half}, Vector3{-half, 0, half}, Vector3{half, 0, half}, Vector3{half, 0, -half});
    return v;
}

// A cube of the size with its bottom at y0.
std::vector<Vector3> Box(float half, float y0) {
    const float y1 = y0 + 2.0f * half;
    const Vector3 p[8] = {{-half, y0, -half}, {half, y0, -half}, {half, y0, half}, {-half, y0, half},
                          {-half, y1, -half}, {half, y1, -half}, {half, y1, half}, {-half, y1, half}};
    std::vector<Vector3> v;
    AddQuad(v, p[4], p[7], p[6], p[5]);  // top
    AddQuad(v, p[0], p[1], p[2], p[3]);  // bottom
    AddQuad(v, p[0], p[4], p[5], p[1]);  // front (-z)
    AddQuad(v, p[2], p[6], p[7], p[3]);  // back (+z)
    AddQuad(v, p[3], p[7], p[4], p[0]);  // left (-x)
    AddQuad(v, p[1], p[5], p[6], p[2]);  // right (+x)
    return v;
}

class RendererTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        if (HasFatalFailure()) return;
        // Our GLSL programs answer every key the shader archive names.
        std::filesystem::create_directories(std::filesystem::path(dir.Native("Data")));
        std::filesystem::copy_file(std::filesystem::path(ShaderGameFolder().Native("Data/Shader.slk")),
                                   std::filesystem::path(dir.Native("Data/Shader.slk")),
                                   std::filesystem::copy_options::overwrite_existing);
        WriteWorld();
        ASSERT_TRUE(graphEngine->Create());
        varrowengine::SetSceneRendererMaker(&varrowengine::MakeSceneRenderer);
        plugin = StartEngine();
        ASSERT_GE(plugin, 0);
        ASSERT_TRUE(graphEngine->AddPlugin(App().GetPlugin(plugin)));
    }
    void TearDown() override {
        if (graphEngine.IsValid() && plugin >= 0 && varrowengine::GetApp() && App().GetPlugin(plugin))
            graphEngine->RemovePlugin(App().GetPlugin(plugin));
        EngineFixture::TearDown();
    }

    CPluginScene& TheScene() { return Scene(plugin); }
    CRenderer* Renderer() { return dynamic_cast<CRenderer*>(TheScene().GetRenderer()); }

    int32_t AddModel(const std::vector<Vector3>& vertices, const Vector4& colour, bool casts) {
        CPluginScene& scene = TheScene();
        const int32_t index = scene.AddInstance();
        const std::shared_ptr<varrowengine::CInstance> instance = scene.GetInstances().GetAt(index);
        EXPECT_TRUE(instance);
        if (!instance) return -1;
        instance->SetKind(1);
        EXPECT_TRUE(instance->CreatePolyData(vertices, std::vector<Vector4>(vertices.size(), colour), false, Textures(),
                                             Manager()));
        instance->drawFlag = true;
        instance->sphereShadow = casts;
        return index;
    }

    // A box over a floor, lit from above and to the right, the camera above
    // and in front looking down at them.
    void MakeScene(bool shadows) {
        CPluginScene& scene = TheScene();
        ASSERT_TRUE(scene.SetDrawMode(2));
        ASSERT_NE(Renderer(), nullptr);
        scene.viewport = common::CRect(0, 0, kWidth, kHeight);
        scene.SetProjection(kWidth, kHeight, 1.0f, 100.0f, 60.0f);
        scene.cameraPosition = Vector3{0.0f, 6.0f, -9.0f};
        scene.cameraPitch = -30.0f;
        const Vector3 light{0.6f, -1.0f, 0.3f};
        Vector3 unit;
        light.Normalize(unit);
        auto block = std::make_shared<varrowengine::CLightParamList>();
        block->Set(8, unit.x);
        block->Set(9, unit.y);
        block->Set(10, unit.z);
        for (int32_t i = 11; i <= 13; ++i) block->Set(i, 0.7f);
        for (int32_t i = 14; i <= 16; ++i) block->Set(i, 0.3f);
        scene.lightParams = block;
        scene.shadow.enabled = shadows ? 1 : 0;
        scene.shadow.lightDirection = light;
        scene.shadow.sizeLevel = 3;  // 512 x 512
        scene.shadow.factor = 1.0f;
        AddModel(Floor(5.0f), Vector4{0.9f, 0.9f, 0.9f, 1.0f}, false);
        AddModel(Box(1.0f, 0.0f), Vector4{0.9f, 0.3f, 0.2f, 1.0f}, true);
    }

    // Frames until the views are built and their textures are up, into a
    // target of the size given.
    std::vector<uint8_t> RenderFrame(const std::string& keep = {}, int32_t width = kWidth, int32_t height = kHeight) {
        common::CInterfacePtr<ISurface> surface(surfacefactory::GetSurfaceFactory()->CreateSurface(width, height, 32));
        for (int i = 0; i < 20; ++i) {
            clock.now += 16;
            EXPECT_TRUE(TheScene().BuildModel());
            EXPECT_TRUE(graphEngine->RenderToSurface(surface.Get()));
            if (!TheScene().IsLoading() && i >= 2) break;
            App().GetWorkerQueue().WaitIdle();
        }
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(&rgba[static_cast<size_t>(y) * width * 4], surface->GetPixelAddress(0, y),
                        static_cast<size_t>(width) * 4);
        // With TOVAR_SCREENSHOT_DIR set, the picture is kept there.
        const char* folder = std::getenv("TOVAR_SCREENSHOT_DIR");
        if (!keep.empty() && folder && *folder)
            platform::gpu::WritePngRgba(std::string(folder) + "/" + keep + ".png", width, height, rgba);
        return rgba;
    }

    static SRgb At(const std::vector<uint8_t>& rgba, int32_t x, int32_t y, int32_t width = kWidth) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 4];
        return SRgb{p[0], p[1], p[2]};
    }

    // Occlusion in black around the box (strength 1, two turns, radii 0.5 to
    // 3, full weight up to 1 nearer, none from 4), with depth of field on or
    // off.
    void WithOcclusion(bool depthOfField) {
        CPluginScene& scene = TheScene();
        scene.renderSettings.values[7] = 1;
        const float list[9] = {0, 0, 0, 1.0f, 2.0f, 0.5f, 3.0f, 1.0f, 4.0f};
        scene.floatParams.assign(std::begin(list), std::end(list));
        scene.renderSettings.order[2] = depthOfField ? 1 : 0;
        scene.dof.enabled = depthOfField;
        scene.dof.focus1 = 10.0f;
        scene.dof.focus2 = 1.0f;
        scene.dof.focus3 = 1.0f;
    }

    // The screen the size of the target the frame is drawn into.
    void UseScreen(int32_t width, int32_t height) {
        graphEngine->SetScreenSize(width, height);
        graphEngine->SetViewSize(width, height);
    }

    // Pixels of the viewport-sized region at (x0, y0) of a frame of the width
    // given that differ by more than the tolerance from the same pixels of
    // the reference at (x1, y1), counting only pixels inside both frames.
    static int32_t Differing(const std::vector<uint8_t>& frame, int32_t frameWidth, int32_t x0, int32_t y0,
                             const std::vector<uint8_t>& reference, int32_t referenceWidth, int32_t x1, int32_t y1,
                             int32_t tolerance) {
        const int32_t frameHeight = static_cast<int32_t>(frame.size() / 4 / static_cast<size_t>(frameWidth));
        const int32_t referenceHeight =
            static_cast<int32_t>(reference.size() / 4 / static_cast<size_t>(referenceWidth));
        int32_t differing = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const int32_t fx = x0 + x, fy = y0 + y, rx = x1 + x, ry = y1 + y;
                if (fx < 0 || fy < 0 || fx >= frameWidth || fy >= frameHeight || rx < 0 || ry < 0 ||
                    rx >= referenceWidth || ry >= referenceHeight)
                    continue;
                const SRgb a = At(frame, fx, fy, frameWidth), b = At(reference, rx, ry, referenceWidth);
                if (std::abs(a.r - b.r) > tolerance || std::abs(a.g - b.g) > tolerance ||
                    std::abs(a.b - b.b) > tolerance)
                    ++differing;
            }
        return differing;
    }

    // Draw mode 2 from the origin through a viewport of 64 x 64 out to
    // 1,000: a model far in front is no pixel's worth of the draw budget.
    bool LookFromTheOriginThroughASmallViewport() {
        CPluginScene& scene = TheScene();
        if (!scene.SetDrawMode(2) || !Renderer()) return false;
        scene.viewport = common::CRect(0, 0, 64, 64);
        scene.SetProjection(64, 64, 1.0f, 1000.0f, 60.0f);
        scene.cameraPosition = Vector3{0.0f, 0.0f, 0.0f};
        return true;
    }

    // The pixel a world point lands on.
    std::array<int32_t, 2> ScreenOf(const Vector3& world) {
        common::CPoint point;
        EXPECT_TRUE(TheScene().WorldToScreen(world, point));
        return {point.x, point.y};
    }

    int32_t plugin = -1;
};

TEST_F(RendererTest, ALitBoxCastsItsShadowOnTheFloor) {
    MakeScene(true);
    const std::vector<uint8_t> frame = RenderFrame("renderer_lit_box_shadow");
    CRenderer* renderer = Renderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->AreShadowMapsOn());
    EXPECT_EQ(renderer->GetLevel(), 2);

    // The light travels to +x and +z: the shadow falls on the floor beyond
    // the box's right side, the floor on its left stays lit.
    const auto shadowed = ScreenOf(Vector3{1.6f, 0.0f, 1.0f});
    const auto lit = ScreenOf(Vector3{-2.5f, 0.0f, 0.0f});
    const auto top = ScreenOf(Vector3{0.0f, 2.0f, 0.0f});
    const auto front = ScreenOf(Vector3{0.0f, 1.0f, -1.0f});
    const auto corner = std::array<int32_t, 2>{2, 2};
    const SRgb floorShadow = At(frame, shadowed[0], shadowed[1]);
    const SRgb floorLit = At(frame, lit[0], lit[1]);
    const SRgb boxTop = At(frame, top[0], top[1]);
    const SRgb boxFront = At(frame, front[0], front[1]);
    EXPECT_LT(floorShadow.Sum() + 60, floorLit.Sum());
    // The box shows its red; its top faces the light, its front is turned
    // away from it.
    EXPECT_GT(boxTop.r, boxTop.g + 60);
    EXPECT_GT(boxTop.Sum(), boxFront.Sum() + 30);
    // Nothing is drawn where the clear colour shows.
    EXPECT_EQ(At(frame, corner[0], corner[1]).Sum(), 0);

    // Without shadows the same floor point is lit like its neighbour.
    TheScene().shadow.enabled = 0;
    const std::vector<uint8_t> plain = RenderFrame();
    EXPECT_FALSE(renderer->AreShadowMapsOn());
    EXPECT_NEAR(At(plain, shadowed[0], shadowed[1]).Sum(), floorLit.Sum(), 30);
}

TEST_F(RendererTest, ADeviceLossRebuildsEverythingForTheSamePicture) {
    MakeScene(true);
    const std::vector<uint8_t> before = RenderFrame();
    TheScene().GetRenderer()->ReleaseDevice();
    EXPECT_FALSE(Renderer()->AreShadowMapsOn());
    EXPECT_EQ(Renderer()->GetViews().GetCount(), 0);
    const std::vector<uint8_t> after = RenderFrame();
    EXPECT_TRUE(Renderer()->AreShadowMapsOn());
    int32_t differing = 0;
    for (size_t i = 0; i < before.size(); ++i)
        if (std::abs(int(before[i]) - int(after[i])) > 2) ++differing;
    EXPECT_EQ(differing, 0);
}

TEST_F(RendererTest, ResumeAfterSuspendDrawsTheSamePicture) {
    MakeScene(true);
    const std::vector<uint8_t> before = RenderFrame();
    ASSERT_TRUE(TheScene().Suspend());
    EXPECT_EQ(TheScene().GetRenderer(), nullptr);
    ASSERT_TRUE(TheScene().Resume());
    ASSERT_NE(Renderer(), nullptr);
    const std::vector<uint8_t> after = RenderFrame();
    int32_t differing = 0;
    for (size_t i = 0; i < before.size(); ++i)
        if (std::abs(int(before[i]) - int(after[i])) > 2) ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(Renderer()->AreShadowMapsOn());
}

// Pictures of drawables from files our writers made, through the scene's
// renderer: a textured model and a billboard. Colours are checked within 2
// levels, at places the scene's own projection gives.
class RendererPictureTest : public RendererTest {
protected:
    static constexpr SRgb kQuarters[4] = {{220, 30, 30}, {30, 200, 60}, {40, 60, 230}, {240, 220, 20}};
    static constexpr SRgb kRed{230, 20, 20};
    static constexpr SRgb kGreen{20, 210, 40};

    void SetUp() override {
        // The files go into the archive the engine opens.
        AddPacked("tex\\wall\\wall.pol", scene3dtools::WritePol(WallModel()));
        cgtools::SPixels picture = Solid(8, 8, 0, 0, 0, 255);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                const SRgb& q = kQuarters[(y / 4) * 2 + x / 4];
                uint8_t* p = picture.At(x, y);
                p[0] = static_cast<uint8_t>(q.r);
                p[1] = static_cast<uint8_t>(q.g);
                p[2] = static_cast<uint8_t>(q.b);
            }
        AddEntry("tex\\wall\\quarters.png.qnt", QntPicture(picture));
        AddEntry("fx\\flip\\flip.png.qnt", QntPicture(Solid(4, 4, kRed.r, kRed.g, kRed.b, 255)));
        AddEntry("fx\\flip\\flip[1].png.qnt", QntPicture(Solid(4, 4, kGreen.r, kGreen.g, kGreen.b, 255)));
        RendererTest::SetUp();
    }

    // A wall of 4 x 4 units at z = 0 facing the camera in front of it,
    // unlit, the four quarters of its picture over its four quarters.
    static scene3dtools::SPolModel WallModel() {
        constexpr float kFileUnits = 1.0f / 0.0254f;
        scene3dtools::SPolModel model;
        model.version = 5;
        model.materials = {{"painted", 0, {}, {}, {}, {}}};
        model.materials[0].textures = {{"quarters.png", 1}};
        scene3dtools::SPolObject wall;
        wall.name = "wall(nolighting)";
        // Top left, top right, bottom left, bottom right; the picture's top
        // row at the top.
        const float xs[] = {-2.0f, 2.0f, -2.0f, 2.0f}, ys[] = {4.0f, 4.0f, 0.0f, 0.0f};
        // The file's v runs up from -1 at the picture's top row.
        const float us[] = {0.0f, 1.0f, 0.0f, 1.0f}, vs[] = {-1.0f, -1.0f, 0.0f, 0.0f};
        for (int i = 0; i < 4; ++i) {
            wall.vertices.push_back({xs[i] * kFileUnits, ys[i] * kFileUnits, 0.0f, {}, {}});
            wall.uv1.push_back({us[i], vs[i]});
        }
        wall.colours = {0xFFFFFFFFu};
        for (const auto& corners : {std::array<int32_t, 3>{0, 2, 1}, std::array<int32_t, 3>{1, 2, 3}}) {
            scene3dtools::SPolTriangle t;
            for (int k = 0; k < 3; ++k) {
                t.vertices[k] = t.uv1[k] = corners[static_cast<size_t>(k)];
                t.colours[k] = 0;
                t.normals[3 * k + 2] = -1.0f;
            }
            wall.triangles.push_back(t);
        }
        model.objects = {wall};
        return model;
    }

    static bool Within2(const SRgb& got, const SRgb& want) {
        return std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 && std::abs(got.b - want.b) <= 2;
    }
    // The camera at the place, looking level along its yaw; level 2, no
    // lighting (render settings without entries), so pictures show as they
    // are.
    void Camera(const Vector3& position, float yaw) {
        CPluginScene& scene = TheScene();
        ASSERT_TRUE(scene.SetDrawMode(2));
        scene.renderSettings.order.clear();
        scene.viewport = common::CRect(0, 0, kWidth, kHeight);
        scene.SetProjection(kWidth, kHeight, 1.0f, 100.0f, 60.0f);
        scene.cameraPosition = position;
        scene.cameraYaw = yaw;
        scene.cameraPitch = 0.0f;
    }
    std::shared_ptr<varrowengine::CInstance> Load(int32_t kind, const std::string& name) {
        CPluginScene& scene = TheScene();
        const int32_t index = scene.AddInstance();
        std::shared_ptr<varrowengine::CInstance> instance = scene.GetInstances().GetAt(index);
        if (!instance) return instance;
        instance->SetKind(kind);
        EXPECT_TRUE(scene.LoadInstance(index, name)) << name;
        App().GetWorkerQueue().WaitIdle();
        return instance;
    }
};

// A textured model file: each quarter of its picture where the model puts it.
TEST_F(RendererPictureTest, ATexturedModelFileShowsEachQuarterOfItsPictureWhereItLies) {
    Camera(Vector3{0.0f, 2.0f, -6.0f}, 0.0f);
    ASSERT_NE(Load(1, "tex\\wall"), nullptr);
    const std::vector<uint8_t> frame = RenderFrame("renderer_textured_wall");
    EXPECT_FALSE(TheScene().IsLoading());
    const Vector3 centres[4] = {{-1.0f, 3.0f, 0.0f}, {1.0f, 3.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}};
    for (int q = 0; q < 4; ++q) {
        const auto at = ScreenOf(centres[q]);
        const SRgb got = At(frame, at[0], at[1]);
        EXPECT_TRUE(Within2(got, kQuarters[q])) << "quarter " << q << " at " << at[0] << "," << at[1] << ": "
                                                << got.r << " " << got.g << " " << got.b;
    }
    // Beside the wall the clear colour shows.
    const auto beside = ScreenOf(Vector3{-2.6f, 2.0f, 0.0f});
    EXPECT_EQ(At(frame, beside[0], beside[1]).Sum(), 0);
    const std::vector<std::string> notices = TakeNotices();
    EXPECT_TRUE(notices.empty()) << notices.front();
}

// A billboard of two frames, red and green: the instance's motion frame
// picks the picture, and from the front and from the side it is the same
// square facing the camera (a quad fixed in the world would be edge-on from
// the side).
TEST_F(RendererPictureTest, ABillboardShowsTheMotionFramesPictureAndFacesEveryCamera) {
    Camera(Vector3{0.0f, 2.0f, -6.0f}, 0.0f);
    std::shared_ptr<varrowengine::CInstance> board = Load(3, "fx\\flip");
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->GetBillboardFrames(), 2);
    const Vector3 centre{0.0f, 2.0f, 0.0f};
    ASSERT_TRUE(board->SetPosition(centre));
    board->corners = {{-1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}};

    struct SView {
        const char* name;
        Vector3 camera;
        float yaw;
    };
    const SView views[] = {{"front", {0.0f, 2.0f, -6.0f}, 0.0f}, {"side", {6.0f, 2.0f, 0.0f}, 90.0f}};
    int32_t halfWidth = 0;
    for (const SView& view : views) {
        Camera(view.camera, view.yaw);
        const auto middle = ScreenOf(centre);
        ASSERT_NEAR(middle[0], kWidth / 2, 2) << view.name << ": the camera looks at the billboard";
        if (halfWidth == 0) halfWidth = ScreenOf(Vector3{1.0f, 2.0f, 0.0f})[0] - middle[0];
        ASSERT_GT(halfWidth, 8);
        for (const float motionFrame : {0.0f, 1.6f}) {
            board->GetMotion().frame = motionFrame;
            const std::string keep = std::string("renderer_billboard_") + view.name + (motionFrame > 1 ? "_1" : "_0");
            const std::vector<uint8_t> frame = RenderFrame(keep);
            const SRgb& want = motionFrame > 1 ? kGreen : kRed;
            const int32_t inside = halfWidth * 3 / 4, outside = halfWidth * 5 / 4;
            for (const auto& offset : {std::array<int32_t, 2>{0, 0}, {-inside, 0}, {inside, 0}, {0, -inside},
                                       {0, inside}}) {
                const SRgb got = At(frame, middle[0] + offset[0], middle[1] + offset[1]);
                EXPECT_TRUE(Within2(got, want)) << view.name << " frame " << motionFrame << " at offset " << offset[0]
                                                << "," << offset[1] << ": " << got.r << " " << got.g << " " << got.b;
            }
            for (const auto& offset : {std::array<int32_t, 2>{-outside, 0}, {outside, 0}, {0, -outside}}) {
                EXPECT_EQ(At(frame, middle[0] + offset[0], middle[1] + offset[1]).Sum(), 0)
                    << view.name << " frame " << motionFrame << " at offset " << offset[0] << "," << offset[1];
            }
        }
    }
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(RendererTest, TheHistogramCountsTheColourBytesOfTheViewport) {
    CPluginScene& scene = TheScene();
    ASSERT_TRUE(scene.SetDrawMode(2));
    scene.viewport = common::CRect(0, 0, 2, 2);
    std::array<uint32_t, 256> counts{};
    counts[0] = 5;
    ASSERT_TRUE(Renderer()->RenderHistogram(counts));
    // Four black pixels, three colour bytes each, added to what was there.
    EXPECT_EQ(counts[0], 17u);
    uint32_t total = 0;
    for (uint32_t c : counts) total += c;
    EXPECT_EQ(total, 17u);
}

// The shadow maps, then the post effects' targets, each made whole where
// the app's budget has room for all of them and not at all where it lacks a
// byte, the scene drawing on without them; the first refusal is told once
// for the app, and a renderer gives back what it held when it goes.
TEST_F(RendererTest, EachGroupOfTargetsIsMadeWhereTheAppsBudgetHasRoomForItAndTheFirstRefusalIsTold) {
    MakeScene(true);
    WithOcclusion(true);
    CPluginScene& scene = TheScene();
    IGraphEngine* device = graphEngine.Get();
    varrowengine::CRenderTargetBudget& budget = *App().GetTargetBudget();
    const int64_t limit = CRenderer::TargetLimit(device);
    const int64_t effects = varrowengine::PostEffectTargetBytes(true, true, true, kWidth, kHeight, device);
    const int64_t shadows = varrowengine::CShadowMapSet::TargetBytes(scene.shadow, 2, device);
    ASSERT_GT(effects, 0);
    ASSERT_GT(shadows, effects);
    const struct {
        const char* name;
        int64_t room;
        bool shadowsOn, effectsOn, told;
    } cases[] = {
        {"room for both", shadows + effects, true, true, false},
        {"a byte short of the effects", shadows + effects - 1, true, false, true},
        {"a byte short of the shadow maps", shadows - 1, false, true, false},
        {"room for both again", shadows + effects, true, true, false},
    };
    TakeNotices();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(scene.SetDrawMode(0));
        ASSERT_EQ(budget.GetHeld(), 0);
        ASSERT_TRUE(budget.Take(limit - c.room, limit));
        ASSERT_TRUE(scene.SetDrawMode(2));
        RenderFrame();
        EXPECT_EQ(Renderer()->AreShadowMapsOn(), c.shadowsOn);
        EXPECT_EQ(Renderer()->IsDepthOfFieldTargetMade(), c.effectsOn);
        EXPECT_EQ(Renderer()->IsDepthMapOn(), c.effectsOn);
        EXPECT_EQ(Renderer()->IsOcclusionOn(), c.effectsOn);
        EXPECT_EQ(Renderer()->HeldTargetBytes(), (c.shadowsOn ? shadows : 0) + (c.effectsOn ? effects : 0));
        EXPECT_EQ(budget.GetHeld(), limit - c.room + Renderer()->HeldTargetBytes());
        // A frame's notice ends each of its texts with a line break.
        const std::vector<std::string> told =
            c.told ? std::vector<std::string>{varrowengine::RenderTargetLimitReached(
                                                  static_cast<int32_t>(limit >> 20), kWidth, kHeight,
                                                  static_cast<int32_t>(effects >> 20)) +
                                              "\n"}
                   : std::vector<std::string>{};
        EXPECT_EQ(TakeNotices(), told);
        ASSERT_TRUE(scene.SetDrawMode(0));
        EXPECT_EQ(budget.GetHeld(), limit - c.room);
        budget.Give(limit - c.room);
    }
}

// A state asking for a viewport at the device's largest side with every
// post effect, and the histogram of such a viewport, make none of their
// targets: the scene loads and draws without them, the refusal told with
// the size asked. The histogram is made where the budget has room for its
// target and read-back, and refused a byte short of it.
TEST_F(RendererTest, AStatesViewportPastTheBudgetMakesNoTargetsAndTheHistogramIsHeldToIt) {
    MakeScene(false);
    WithOcclusion(true);
    CPluginScene& scene = TheScene();
    IGraphEngine* device = graphEngine.Get();
    const int64_t limit = CRenderer::TargetLimit(device);
    fileimage::CFileImageMaker image;
    scene.viewport = common::CRect(0, 0, 16384, 16384);
    scene.SaveState(image);
    scene.viewport = common::CRect(0, 0, kWidth, kHeight);
    TakeNotices();
    fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
    ASSERT_TRUE(scene.LoadState(reader));
    EXPECT_EQ(scene.viewport.size.width, 16384);
    EXPECT_FALSE(Renderer()->IsDepthOfFieldTargetMade());
    EXPECT_FALSE(Renderer()->IsDepthMapOn());
    EXPECT_EQ(App().GetTargetBudget()->GetHeld(), 0);
    const int64_t asked = varrowengine::PostEffectTargetBytes(true, true, true, 16384, 16384, device);
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{varrowengine::RenderTargetLimitReached(
                                                          static_cast<int32_t>(limit >> 20), 16384, 16384,
                                                          static_cast<int32_t>(asked >> 20)) +
                                                      "\n"});
    EXPECT_TRUE(Renderer()->Draw());
    std::array<uint32_t, 256> counts{};
    EXPECT_FALSE(Renderer()->RenderHistogram(counts));

    scene.viewport = common::CRect(0, 0, 2, 2);
    WithOcclusion(false);
    scene.renderSettings.values[7] = 0;
    varrowengine::CRenderTargetBudget& budget = *App().GetTargetBudget();
    // The 2 x 2 target's colour and depth, and the surface it is read into.
    constexpr int64_t kHistogramBytes = 2 * 2 * 8 + 2 * 2 * 4;
    for (const int64_t room : {kHistogramBytes, kHistogramBytes - 1}) {
        ASSERT_TRUE(budget.Take(limit - room, limit));
        counts = {};
        EXPECT_EQ(Renderer()->RenderHistogram(counts), room == kHistogramBytes) << room;
        EXPECT_EQ(budget.GetHeld(), limit - room) << room;
        budget.Give(limit - room);
    }

    // The largest sides a state can write are counted without overflow.
    WithOcclusion(true);
    scene.viewport = common::CRect(0, 0, INT32_MAX, INT32_MAX);
    RenderFrame();
    EXPECT_FALSE(Renderer()->IsDepthOfFieldTargetMade());
    EXPECT_EQ(budget.GetHeld(), 0);
}

TEST_F(RendererTest, AViewportLeftOfTheTargetStillDrawsAndLevelsFollowTheDrawMode) {
    CPluginScene& scene = TheScene();
    const struct {
        int32_t mode, level;
    } levels[] = {{1, 1}, {2, 2}, {3, 3}, {7, 3}};
    for (const auto& c : levels) {
        ASSERT_TRUE(scene.SetDrawMode(c.mode));
        ASSERT_TRUE(Renderer()->Build(0, varrowengine::SRendererLoading{}));
        EXPECT_EQ(Renderer()->GetLevel(), c.level) << c.mode;
    }
    // Level 1 makes no shadow maps even when the scene asks for them.
    scene.shadow.enabled = 1;
    ASSERT_TRUE(scene.SetDrawMode(1));
    ASSERT_TRUE(Renderer()->Build(0, varrowengine::SRendererLoading{}));
    EXPECT_FALSE(Renderer()->AreShadowMapsOn());

    // A viewport left of the target is clipped by it, not refused.
    scene.viewport = common::CRect(-1, 0, kWidth, kHeight);
    ASSERT_TRUE(Renderer()->Build(0, varrowengine::SRendererLoading{}));
    EXPECT_TRUE(Renderer()->Draw());
    scene.viewport = common::CRect(0, 0, kWidth, kHeight);
    EXPECT_TRUE(Renderer()->Draw());
}

// The renderer hands the views the frame's viewport and projection: in a
// viewport of 4,096 a side a model whose bounding sphere reaches the eye
// counts its 16,777,216 pixels, half a scene's draw budget, so of two such
// boxes the second is left out of the frame, told once; out in front, small
// on screen, both draw.
TEST_F(RendererTest, AModelCoveringTheViewportCountsItsPixelsInTheDrawBudget) {
    CPluginScene& scene = TheScene();
    ASSERT_TRUE(scene.SetDrawMode(2));
    ASSERT_NE(Renderer(), nullptr);
    constexpr int32_t kSide = 4096;
    static_assert(int64_t{kSide} * kSide / varrowengine::kDrawPixelsPerUnit == varrowengine::kSceneDrawWork / 2);
    scene.viewport = common::CRect(0, 0, kSide, kSide);
    scene.SetProjection(kSide, kSide, 1.0f, 100.0f, 60.0f);
    scene.cameraPosition = Vector3{0.0f, 0.0f, 0.0f};
    const int32_t boxes[] = {AddModel(Box(1.0f, -1.0f), Vector4{0.9f, 0.3f, 0.2f, 1.0f}, false),
                             AddModel(Box(1.0f, -1.0f), Vector4{0.2f, 0.3f, 0.9f, 1.0f}, false)};
    const struct {
        float z;
        bool secondLeftOut;
    } cases[] = {{0.0f, true}, {50.0f, false}};
    for (const auto& c : cases) {
        for (const int32_t box : boxes) scene.GetInstances().GetAt(box)->SetPosition(Vector3{0.0f, 0.0f, c.z});
        // The views built on the worker and finished, then a frame more.
        for (int i = 0; i < 20 && (i < 2 || scene.IsLoading()); ++i) {
            ASSERT_TRUE(scene.BuildView());
            App().GetWorkerQueue().WaitIdle();
        }
        ASSERT_FALSE(scene.IsLoading());
        ASSERT_TRUE(scene.BuildView());
        EXPECT_FALSE(Renderer()->GetViews().GetAt(boxes[0])->IsLeftOut()) << c.z;
        EXPECT_EQ(Renderer()->GetViews().GetAt(boxes[1])->IsLeftOut(), c.secondLeftOut) << c.z;
    }
    // A model the script made has no name. Each box asks its viewport's
    // pixels and a mesh of 12 triangles; the scene's step ends the line.
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("インスタンス【  】から後は、シーンの描画が１フレームの上限を"
                                                         "超えるため（524440、上限 524288）、そのフレームでは描画しません\n")});
}

// Each shadow map draws every caster again into the part of the map its
// sphere covers, fitted round the casters by the frame before: a box far in
// front of a small viewport, a few pixels there, covers about two thirds of
// a map of 512 fitted round it alone (about 670 units of its pixels); one
// that casts no shadow asks its mesh and triangles alone. A frame that makes
// the maps, the first, one turning them back on after a frame without them
// or one making them at another size, has none fitted at its size: it
// counts them as its own fit round the casters will make them (a box left uncounted there could fill the map with
// thousands of others, 3.6 s a frame).
TEST_F(RendererTest, ACastersPixelsInTheLastFramesShadowMapsCountInTheDrawBudget) {
    CPluginScene& scene = TheScene();
    ASSERT_TRUE(LookFromTheOriginThroughASmallViewport());
    scene.shadow.enabled = 1;
    scene.shadow.lightDirection = Vector3{0.0f, -1.0f, 0.0f};
    scene.shadow.sizeLevel = 3;  // 512 x 512
    scene.shadow.fitMode = 0;
    const int32_t box = AddModel(Box(1.0f, -1.0f), Vector4{0.9f, 0.3f, 0.2f, 1.0f}, true);
    scene.GetInstances().GetAt(box)->SetPosition(Vector3{0.0f, 0.0f, 500.0f});
    // A mesh of 12 triangles, and its few pixels on screen.
    constexpr int64_t kMeshWork = varrowengine::kDrawMeshWork + 12;
    ASSERT_TRUE(scene.BuildView());
    App().GetWorkerQueue().WaitIdle();
    ASSERT_TRUE(scene.BuildView());
    const int64_t ahead = Renderer()->GetViews().AskedWork() - kMeshWork;
    EXPECT_GT(ahead, 512 * 512 / varrowengine::kShadowPixelsPerUnit / 2);
    EXPECT_LE(ahead, 512 * 512 / varrowengine::kShadowPixelsPerUnit);
    RenderFrame({}, 64, 64);
    ASSERT_TRUE(Renderer()->AreShadowMapsOn());
    ASSERT_TRUE(scene.BuildView());
    const int64_t mapWork = Renderer()->GetViews().AskedWork() - kMeshWork;
    // Ahead, the fit is round the model's sphere at the box's place, a
    // little smaller than the drawable's own the frame then fits round.
    EXPECT_NEAR(double(mapWork), double(ahead), double(mapWork) / 4.0);
    scene.shadow.enabled = 0;
    RenderFrame({}, 64, 64);
    ASSERT_FALSE(Renderer()->AreShadowMapsOn());
    scene.shadow.enabled = 1;
    ASSERT_TRUE(scene.BuildView());
    EXPECT_EQ(Renderer()->GetViews().AskedWork() - kMeshWork, ahead);
    // Maps of another size, 1,024 a side, are counted as their own fit will
    // make them: four times the pixels.
    RenderFrame({}, 64, 64);
    scene.shadow.sizeLevel = 2;
    ASSERT_TRUE(scene.BuildView());
    EXPECT_NEAR(double(Renderer()->GetViews().AskedWork() - kMeshWork), 4.0 * double(ahead), 4.0);
    scene.GetInstances().GetAt(box)->sphereShadow = false;
    ASSERT_TRUE(scene.BuildView());
    EXPECT_EQ(Renderer()->GetViews().AskedWork(), kMeshWork);
}

// The depth map and the edges draw every mesh again over the viewport: the
// renderer hands the views the passes the settings turn on, and a box far
// in front, a mesh of 12 triangles and no pixel's worth on screen, asks its
// work once more for each (the depth map as the occlusion asks for it).
TEST_F(RendererTest, EachPassTheSettingsAddCountsTheMeshesAgainInTheDrawBudget) {
    CPluginScene& scene = TheScene();
    ASSERT_TRUE(LookFromTheOriginThroughASmallViewport());
    const int32_t box = AddModel(Box(1.0f, -1.0f), Vector4{0.9f, 0.3f, 0.2f, 1.0f}, false);
    scene.GetInstances().GetAt(box)->SetPosition(Vector3{0.0f, 0.0f, 500.0f});
    const struct {
        const char* what;
        bool edges;
        bool depthMap;
        int64_t passes;
    } cases[] = {{"neither", false, false, 1}, {"the edges", true, false, 2}, {"the depth map", false, true, 2},
                 {"both", true, true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scene.renderSettings.order[0] = c.edges ? 1 : 0;
        scene.renderSettings.values[7] = c.depthMap ? 1 : 0;
        ASSERT_TRUE(scene.BuildView());
        App().GetWorkerQueue().WaitIdle();
        ASSERT_TRUE(scene.BuildView());
        EXPECT_EQ(Renderer()->GetViews().AskedWork(), (varrowengine::kDrawMeshWork + 12) * c.passes);
    }
    EXPECT_TRUE(Renderer()->IsOcclusionOn());
}

// The occlusion darkens the same places of the viewport wherever the
// viewport lies on the screen, drawn straight into it or through the
// depth-of-field target of the viewport's size.
TEST_F(RendererTest, OcclusionLiesOnTheViewportWhereverItIsWithOrWithoutDepthOfField) {
    constexpr int32_t kLeft = 320, kTop = 120;
    constexpr int32_t kScreenWidth = kLeft + kWidth, kScreenHeight = kTop + kHeight;
    UseScreen(kScreenWidth, kScreenHeight);
    MakeScene(false);
    const std::vector<uint8_t> bare = RenderFrame({}, kScreenWidth, kScreenHeight);
    for (const bool depthOfField : {false, true}) {
        SCOPED_TRACE(depthOfField ? "depth of field" : "straight");
        WithOcclusion(depthOfField);
        TheScene().viewport = common::CRect(0, 0, kWidth, kHeight);
        const std::string name = depthOfField ? "renderer_occlusion_dof" : "renderer_occlusion";
        const std::vector<uint8_t> atOrigin = RenderFrame(name, kScreenWidth, kScreenHeight);
        EXPECT_TRUE(Renderer()->IsOcclusionOn());
        EXPECT_EQ(Renderer()->IsDepthOfFieldTargetMade(), depthOfField);
        // The occlusion shows: the floor by the box is darker than without it.
        EXPECT_GT(Differing(atOrigin, kScreenWidth, 0, 0, bare, kScreenWidth, 0, 0, 12), 100);
        TheScene().viewport = common::CRect(kLeft, kTop, kWidth, kHeight);
        const std::vector<uint8_t> moved = RenderFrame(name + "_moved", kScreenWidth, kScreenHeight);
        EXPECT_EQ(Differing(moved, kScreenWidth, kLeft, kTop, atOrigin, kScreenWidth, 0, 0, 2), 0);
        // Nothing is drawn outside the viewport.
        EXPECT_EQ(At(moved, kLeft - 1, kTop + kHeight / 2, kScreenWidth).Sum(), 0);
        EXPECT_EQ(At(moved, kLeft + kWidth / 2, kTop - 1, kScreenWidth).Sum(), 0);
        TheScene().renderSettings.values[7] = 0;
    }
}

// A viewport partly off the target draws the part on it; wholly off, it
// draws nothing; neither stops the scene, which draws as before once the
// viewport is back.
TEST_F(RendererTest, AViewportOffTheTargetIsClippedAndTheSceneDrawsOn) {
    UseScreen(kWidth, kHeight);
    MakeScene(true);
    const struct {
        const char* name;
        int32_t x, y;
        bool occlusion;
    } cases[] = {
        {"renderer_viewport_left", -60, 0, false},      {"renderer_viewport_above", 0, -40, false},
        {"renderer_viewport_corner", -50, -30, true},   {"renderer_viewport_wholly_left", -kWidth - 10, 0, false},
        {"renderer_viewport_wholly_above", 0, -kHeight, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TheScene().renderSettings.values[7] = 0;
        if (c.occlusion) WithOcclusion(true);
        TheScene().viewport = common::CRect(0, 0, kWidth, kHeight);
        const std::vector<uint8_t> whole = RenderFrame();
        TheScene().viewport = common::CRect(c.x, c.y, kWidth, kHeight);
        const std::vector<uint8_t> clipped = RenderFrame(c.name);
        EXPECT_TRUE(TheScene().IsDrawEnabled());
        // What is on the target is the whole frame's part moved by the offset.
        EXPECT_EQ(Differing(clipped, kWidth, c.x, c.y, whole, kWidth, 0, 0, 2), 0);
        int32_t lit = 0;
        for (size_t i = 0; i < clipped.size(); i += 4) lit += clipped[i] + clipped[i + 1] + clipped[i + 2] > 0;
        if (c.x <= -kWidth || c.y <= -kHeight)
            EXPECT_EQ(lit, 0);
        else
            EXPECT_GT(lit, kWidth * kHeight / 4);
        TheScene().viewport = common::CRect(0, 0, kWidth, kHeight);
        EXPECT_EQ(Differing(RenderFrame(), kWidth, 0, 0, whole, kWidth, 0, 0, 2), 0);
    }
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(RendererTest, ANewMapSizeRemakesTheMapAtTheNextBuildANewLightDoesNot) {
    MakeScene(true);
    RenderFrame();
    CRenderer* renderer = Renderer();
    ASSERT_EQ(renderer->GetShadowMaps().GetCount(), 1);
    const varrowengine::CShadowMap* first = renderer->GetShadowMaps().GetAt(0);
    EXPECT_EQ(first->width, 512);
    TheScene().shadow.lightDirection = Vector3{-0.5f, -1.0f, 0.0f};
    RenderFrame();
    EXPECT_EQ(renderer->GetShadowMaps().GetAt(0), first);
    TheScene().shadow.sizeLevel = 4;
    RenderFrame();
    ASSERT_EQ(renderer->GetShadowMaps().GetCount(), 1);
    EXPECT_EQ(renderer->GetShadowMaps().GetAt(0)->width, 256);
}

TEST_F(RendererTest, DepthOfFieldWithItsSettingsOffDrawsStraightIntoTheViewport) {
    MakeScene(false);
    const std::vector<uint8_t> plain = RenderFrame();
    const auto top = ScreenOf(Vector3{0.0f, 2.0f, 0.0f});
    TheScene().renderSettings.order[2] = 1;
    TheScene().dof.enabled = false;
    const std::vector<uint8_t> frame = RenderFrame();
    EXPECT_TRUE(Renderer()->IsDepthOfFieldTargetMade());
    EXPECT_NEAR(At(frame, top[0], top[1]).Sum(), At(plain, top[0], top[1]).Sum(), 6);
    // On, the frame goes through the off-screen target and still arrives.
    TheScene().dof.enabled = true;
    TheScene().dof.focus1 = 10.0f;
    TheScene().dof.focus2 = 1.0f;
    TheScene().dof.focus3 = 1.0f;
    const std::vector<uint8_t> blurred = RenderFrame("renderer_depth_of_field");
    EXPECT_GT(At(blurred, top[0], top[1]).r, 100);
}

// Writes each pass it is drawn in into the recording engine's call list.
class CPassRecorder final : public varrowengine::IParticleEffectView {
public:
    bool Build(const std::shared_ptr<varrowengine::IParticleEffect>&, varrowengine::CGameTextureCache&,
               varrowengine::CResourceManager&, int32_t) override {
        return true;
    }
    bool FinishGpuObjects(IGraphEngine*) override { return true; }
    bool Update(float, varrowengine::CInstance&) override { return true; }
    bool BuildFrame(varrowengine::CInstance&, const Vector3&, const Vector3&, const Vector3&, const Matrix4&, float,
                    IGraphEngine*) override {
        return true;
    }
    bool BuildCamera(varrowengine::CInstance&, varrowengine::SParticleCamera&) override { return true; }
    bool Draw(int32_t pass, varrowengine::CRenderContext& context, IGraphEngine* device) override {
        if (auto* engine = dynamic_cast<CRecordingEngine*>(device))
            engine->calls.push_back("pass " + std::to_string(pass) +
                                    (context.renderParam.IsEdgePass() ? " edge" : ""));
        return true;
    }
    bool DrawShadow(varrowengine::CShadowMap&, IGraphEngine*) override { return true; }
    bool IsTranslucent() const override { return false; }
    float GetDepth() const override { return 0.0f; }
    uint32_t GetSortKey(int32_t) const override { return 0; }
    bool HasBoundingSphere() const override { return false; }
    const varrowengine::CSphereVolume* GetBoundingSphere() const override {
        return varrowengine::EmptySphereVolume();
    }
};

class RendererPasses : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        if (HasFatalFailure()) return;
        varrowengine::SetParticleViewMaker([]() -> std::unique_ptr<varrowengine::IParticleEffectView> {
            return std::make_unique<CPassRecorder>();
        });
        CPluginScene& scene = TheScene();
        const int32_t index = scene.AddInstance();
        scene.GetInstances().GetAt(index)->SetKind(varrowengine::kInstanceParticles);
        ASSERT_TRUE(scene.LoadInstance(index, "fx\\smoke"));
        App().GetWorkerQueue().WaitIdle();
        renderer = std::make_unique<CRenderer>();
    }
    void TearDown() override {
        renderer.reset();
        varrowengine::SetParticleViewMaker(nullptr);
        RendererTest::TearDown();
    }

    // The calls of one frame's drawing once the views are built.
    std::vector<std::string> Frame(int32_t drawMode = 2) {
        EXPECT_TRUE(TheScene().SetDrawMode(drawMode));
        if (!renderer->GetContext().GetShaderSet()) {
            EXPECT_TRUE(renderer->Init(TheScene(), &engine));
        }
        const varrowengine::SRendererLoading loading{&App().GetWorkerQueue(), &Textures(), &Manager()};
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(renderer->Build(16, loading));
            App().GetWorkerQueue().WaitIdle();
        }
        engine.calls.clear();
        EXPECT_TRUE(renderer->Draw());
        return engine.calls;
    }

    CRecordingEngine engine;
    std::unique_ptr<CRenderer> renderer;
};

using Calls = std::vector<std::string>;

TEST_F(RendererPasses, EachSettingDrawsItsPassesInOrder) {
    const Calls plain = {"blend 0",    "viewport 0 0 1280 720", "pass 0", "colour off", "pass 2",
                         "colour on",  "pass 4",                "pass 5", "pass 6",     "restore"};
    EXPECT_EQ(Frame(), plain);

    // The edge pass culls front faces and tells the shaders it is the edge.
    TheScene().renderSettings.order[0] = 1;
    const Calls edged = {"blend 0", "viewport 0 0 1280 720", "pass 0",    "cull 1", "pass 1 edge", "cull 2",
                         "colour off", "pass 2",            "colour on", "pass 4", "pass 5",      "pass 6",
                         "restore"};
    EXPECT_EQ(Frame(), edged);

    // The occlusion-only debug view draws the opaque and edge passes alone.
    TheScene().buildOptions[varrowengine::kBuildOptionDebugView] = 5;
    const Calls occlusionOnly = {"blend 0", "viewport 0 0 1280 720", "pass 0", "cull 1", "pass 1 edge", "cull 2",
                                 "restore"};
    EXPECT_EQ(Frame(), occlusionOnly);
    TheScene().buildOptions[varrowengine::kBuildOptionDebugView] = 0;

    // Settings read from an image with no entries: every key absent, so no
    // lighting, edge or depth of field.
    TheScene().renderSettings.order.clear();
    EXPECT_EQ(Frame(), plain);
    EXPECT_EQ(renderer->GetContext().renderParam.GetLightingSwitch(), 0);
    TheScene().renderSettings.order = {{0, 0}, {1, 1}, {2, 0}};
    Frame();
    EXPECT_EQ(renderer->GetContext().renderParam.GetLightingSwitch(), 1);
}

TEST_F(RendererPasses, LevelThreeWithoutItsCapabilityDrawsAtTwoAndAFailedViewportIsReported) {
    engine.level3 = false;
    Frame(3);
    EXPECT_EQ(renderer->GetLevel(), 2);
    EXPECT_EQ(renderer->GetContext().levels.shaderLevel, 2);
    // Level 1 keeps the level-2 shaders of a device that has them.
    Frame(1);
    EXPECT_EQ(renderer->GetLevel(), 1);
    EXPECT_EQ(renderer->GetContext().levels.shaderLevel, 2);

    TakeNotices();
    engine.failViewports = true;
    EXPECT_FALSE(renderer->Draw());
    EXPECT_EQ(TakeNotices(),
              std::vector<std::string>{varrowengine::RenderText(varrowengine::ERenderText::ViewportSwitchFailed)});
}

}  // namespace
}  // namespace scene3dtest
