/*
 * Checks the main view from its sizing arithmetic to the pixels it presents. The frame tests give
 * a view its sizes, create its engine on the test window, add a plug-in that paints a known
 * picture, draw, and read back the swap chain or capture the scene. Scaled output is compared with
 * flat colours or with a cubic filter computed here on the CPU, and other tests cover device loss,
 * frame pacing and clipping. The engine is released while the window and the plug-in still exist,
 * and a test that needs graphics is skipped where no device can be made.
 */
#include "shell/mainwindow/main_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/graph_engine.h"
#include "graphics/surface_factory.h"
#include "platform/proc/clock.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "shell/mainwindow/view_test_plugins.h"

namespace {

using mainwindow::CMainView;
using mainwindow::SViewSize;
using testsupport::CPicturePlugin;

TEST(MainViewMaths, LetterboxAndTextureSides) {
    struct SCase {
        SViewSize view, window, output;
    };
    // The smaller of the two ratios sets the scale, and fractions are dropped: for 1000 x 1000 it
    // is 1000 / 1280 = 0.78, so the height is 562.5, cut to 562. For 2000 x 720 the height holds
    // the scale at 1.
    const std::vector<SCase> cases = {
        {{1280, 720}, {1920, 1200}, {1920, 1080}},
        {{1280, 720}, {1280, 720}, {1280, 720}},
        {{1280, 720}, {1000, 1000}, {1000, 562}},
        {{1280, 720}, {2000, 720}, {1280, 720}},
        {{1280, 720}, {640, 360}, {640, 360}},
    };
    for (const SCase& c : cases) {
        const SViewSize out = mainwindow::FitViewIntoWindow(c.view, c.window);
        EXPECT_EQ(out.width, c.output.width) << c.window.width << "x" << c.window.height;
        EXPECT_EQ(out.height, c.output.height) << c.window.width << "x" << c.window.height;
    }
    // The side is rounded up to a power of two: 600 goes to 1024, while 1024 stays as it is. Zero
    // gives 1, so a side is not empty.
    EXPECT_EQ(mainwindow::TextureSide(1000), 1024);
    EXPECT_EQ(mainwindow::TextureSide(600), 1024);
    EXPECT_EQ(mainwindow::TextureSide(1024), 1024);
    EXPECT_EQ(mainwindow::TextureSide(1), 1);
    EXPECT_EQ(mainwindow::TextureSide(0), 1);
}

// Fills the picture with one colour; always asks to be drawn.
class CFillPlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    explicit CFillPlugin(IGraphEngine* engine, uint32_t argb) : m_engine(engine), m_argb(argb) {}
    bool Prepare() override { return true; }
    bool Draw() override { return m_engine->ClearColor(m_argb); }
    bool Detach() override { return m_engine->RemovePlugin(this); }
    bool RequiresDrawing() override { return true; }

private:
    // Held without a reference: the engine has to outlive the last call to Draw or Detach.
    IGraphEngine* m_engine;
    uint32_t m_argb;
};

class MainViewFrames : public testsupport::CMainWindowTest {
protected:
    // The view with its engine made on the test window; null without a
    // headless device.
    graphengined3d11::CGraphEngine* Open(CMainView& view, SViewSize viewSize, SViewSize client) {
        // Both sizes are given before the engine is made, so that it starts out with the view and
        // client it will draw for.
        view.SetViewSize(viewSize);
        view.SetWindowSize(client);
        auto* engine = static_cast<graphengined3d11::CGraphEngine*>(view.CreateEngine(Handle()));
        if (!engine || !engine->Create()) return nullptr;
        m_plugin.Attach(new CFillPlugin(engine, 0xFFC06020));
        EXPECT_TRUE(engine->AddPlugin(m_plugin.Get()));
        return engine;
    }
    // The presented picture as RGBA8 rows from the top.
    static std::vector<uint8_t> Frame(graphengined3d11::CGraphEngine* engine) {
        std::vector<uint8_t> rgba;
        // The swap chain's buffer has the size of the client area, so the rows include the black
        // bars as well as the picture.
        EXPECT_TRUE(engine->GetDevice()->ReadBack(engine->Device().SwapChain()->GetBuffer(), rgba));
        return rgba;
    }
    static std::vector<int> At(const std::vector<uint8_t>& rgba, int width, int x, int y) {
        // The width is that of the frame read back, not of the view. In a frame 192 wide, pixel
        // (96, 2) starts at byte (2 * 192 + 96) * 4 = 1920.
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        // A point past the data gives an empty vector, so callers check for three entries before
        // they index the result.
        if (i + 3 >= rgba.size()) return {};
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    common::CInterfacePtr<CFillPlugin> m_plugin;
};

TEST_F(MainViewFrames, ScaledFramesAreLetterboxedAndPointsMapped) {
    ASSERT_TRUE(MakeWindow());
    // Mode 0 (linear) and 1 (bicubic, or linear for a frame it cannot set up).
    for (const int32_t mode : {mainwindow::kScalingLinear, mainwindow::kScalingBicubic}) {
        SCOPED_TRACE(mode);
        CMainView view;
        graphengined3d11::CGraphEngine* engine = Open(view, {128, 72}, {192, 120});
        if (!engine) GTEST_SKIP() << "no headless graphics device";
        ASSERT_TRUE(view.Draw(Handle(), mode));
        EXPECT_TRUE(view.IsScaled());
        EXPECT_TRUE(view.HasRenderTarget());
        // The target's sides are powers of two, so 72 rows need 128. The picture fills only part
        // of it.
        EXPECT_EQ(view.GetTextureSize(), (SViewSize{128, 128}));
        // The width allows a scale of 1.5 and the height 1.67. The smaller gives 192 x 108 and
        // leaves (120 - 108) / 2 = 6 rows for each bar.
        EXPECT_EQ(view.GetOutputSize(), (SViewSize{192, 108}));
        EXPECT_EQ(view.GetLinearFallbacks(), 0) << "the bicubic filter is there";
        const std::vector<uint8_t> frame = Frame(engine);
        // Bars of 6 rows above and below; the picture between.
        EXPECT_EQ(At(frame, 192, 96, 2), (std::vector<int>{0, 0, 0})) << "top bar";
        EXPECT_EQ(At(frame, 192, 96, 117), (std::vector<int>{0, 0, 0})) << "bottom bar";
        // The last two points lie one pixel inside opposite corners of the picture, which covers
        // rows 6 to 113, so a picture shifted or drawn too small would show there.
        for (const auto& [x, y] : {std::pair{96, 60}, std::pair{1, 7}, std::pair{190, 112}}) {
            const std::vector<int> pixel = At(frame, 192, x, y);
            ASSERT_EQ(pixel.size(), 3u);
            EXPECT_NEAR(pixel[0], 0xC0, 2) << x << "," << y;
            EXPECT_NEAR(pixel[1], 0x60, 2) << x << "," << y;
            EXPECT_NEAR(pixel[2], 0x20, 2) << x << "," << y;
        }
        // Client and view points: the centre, a bar, a corner.
        platform::SPoint p{96, 60};
        // The bar is taken off before scaling: 96 / 1.5 = 64 across and (60 - 6) / 1.5 = 36 down.
        EXPECT_TRUE(view.ClientToView(p));
        EXPECT_EQ(p.x, 64);
        EXPECT_EQ(p.y, 36);
        p = {10, 3};
        EXPECT_FALSE(view.ClientToView(p)) << "in the bar";
        p = {64, 36};
        EXPECT_TRUE(view.ViewToClient(p));
        EXPECT_EQ(p.x, 96);
        EXPECT_EQ(p.y, 60);
        // Each pass makes its own view and engine on the same window, so this engine is released
        // before the next one is made.
        view.ReleaseEngine();
    }
}

// Cubic convolution with a = -1, tap i of 0..3 at texel offset i - 1.
double CubicTapWeight(int i, double f) {
    // Here f is the distance from tap 1 towards tap 2, from 0 up to 1. The four weights add up to
    // 1: f = 0 gives 0, 1, 0, 0 and returns the texel itself, and f = 0.5 gives -0.125, 0.625,
    // 0.625, -0.125. The negative outer taps can push a sum outside the range of a byte.
    switch (i) {
        case 0: return -f * (1 - f) * (1 - f);
        case 1: return f * f * f - 2 * f * f + 1;
        case 2: return f + f * f - f * f * f;
        default: return f * f * (f - 1);
    }
}

// The first three channels follow different rules in x and y, so swapped axes, swapped channels or
// a shift by one texel change the values. The third jumps between 10 and 250 to provoke overshoot.
// Texel (1, 0) is 37, 5, 10, 255.
std::array<uint8_t, 4> ViewPatternTexel(int32_t x, int32_t y) {
    return {static_cast<uint8_t>((x * 37 + y * 11) & 0xFF), static_cast<uint8_t>(((x * 5) ^ (y * 29)) & 0xFF),
            static_cast<uint8_t>(x % 3 == 0 ? 250 : 10), 255};
}

// The scaled frame against the same kernel worked out in double precision:
// the picture in the power-of-two render target, the taps beyond the view
// on any side reading the view's edge (never the rest of the target, which
// holds the clear colour), the position measured from texel centres, the
// output letterboxed.
TEST_F(MainViewFrames, BicubicFramesFollowCubicConvolutionOfThePicture) {
    ASSERT_TRUE(MakeWindow());
    ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
    constexpr SViewSize kView = {40, 24};
    // Unlike the edge texels of the pattern, so a tap that strays past the view into the rest of
    // the target shifts the result.
    constexpr uint32_t kBeyondArgb = 0xFF2040E0;
    common::CInterfacePtr<ISurface> picture(
        surfacefactory::GetSurfaceFactory()->CreateSurface(kView.width, kView.height, 32));
    ASSERT_TRUE(picture.IsValid());
    for (int32_t y = 0; y < kView.height; ++y)
        for (int32_t x = 0; x < kView.width; ++x)
            std::memcpy(picture->GetPixelAddress(x, y), ViewPatternTexel(x, y).data(), 4);
    // Enlarged by 1.5, enlarged and letterboxed, reduced.
    const SViewSize clients[] = {{60, 36}, {64, 48}, {30, 18}};
    // For 64 x 48 the scale is 1.6, so the picture is 64 x 38 (38.4 cut) with bars of 5 rows. The
    // other two sizes keep the view's shape and have no bars.
    for (const SViewSize& client : clients) {
        SCOPED_TRACE(std::to_string(client.width) + "x" + std::to_string(client.height));
        CMainView view;
        view.SetViewSize(kView);
        view.SetWindowSize(client);
        auto* engine = static_cast<graphengined3d11::CGraphEngine*>(view.CreateEngine(Handle()));
        if (!engine || !engine->Create()) GTEST_SKIP() << "no headless graphics device";
        common::CInterfacePtr<CPicturePlugin> plugin;
        plugin.Attach(new CPicturePlugin(engine, picture.Get(), kBeyondArgb));
        ASSERT_TRUE(plugin->IsMade());
        ASSERT_TRUE(engine->AddPlugin(plugin.Get()));
        ASSERT_TRUE(view.Draw(Handle(), mainwindow::kScalingBicubic));
        // A frame drawn by the linear fallback would be held against the wrong kernel, so the test
        // stops here instead of reporting pixel differences.
        ASSERT_EQ(view.GetLinearFallbacks(), 0);
        const std::vector<uint8_t> frame = Frame(engine);
        EXPECT_EQ(view.GetTextureSize(), (SViewSize{64, 32})) << "the target is larger than the view";
        const SViewSize out = view.GetOutputSize();
        const int32_t ox = (client.width - out.width) / 2, oy = (client.height - out.height) / 2;
        // Clamping the coordinates repeats the edge texel for taps outside the view, on all four
        // sides.
        auto texel = [&](int32_t x, int32_t y) {
            return ViewPatternTexel(std::clamp(x, 0, kView.width - 1), std::clamp(y, 0, kView.height - 1));
        };
        for (int32_t y = 0; y < out.height; ++y)
            for (int32_t x = 0; x < out.width; ++x) {
                // The half-pixel terms measure from centre to centre. For x = 0 in a picture 60
                // wide, sx is 0.5 * 40 / 60 - 0.5 = -0.17, so bx is -1 and the taps fall on -2,
                // -1, 0 and 1, which the clamp turns into 0, 0, 0 and 1.
                const double sx = (x + 0.5) * kView.width / out.width - 0.5;
                const double sy = (y + 0.5) * kView.height / out.height - 0.5;
                const double bx = std::floor(sx), by = std::floor(sy);
                double sum[4] = {};
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i) {
                        const auto t = texel(static_cast<int32_t>(bx) + i - 1, static_cast<int32_t>(by) + j - 1);
                        // The filter is separable: the weight of a texel is its weight across
                        // times its weight down.
                        const double w = CubicTapWeight(i, sx - bx) * CubicTapWeight(j, sy - by);
                        for (int ch = 0; ch < 4; ++ch) sum[ch] += w * t[static_cast<size_t>(ch)];
                    }
                // The picture's offset inside the bars is added here, and the row length is the
                // client's, not the picture's.
                const size_t at = (static_cast<size_t>(oy + y) * static_cast<size_t>(client.width) +
                                   static_cast<size_t>(ox + x)) * 4;
                for (int ch = 0; ch < 4; ++ch) {
                    // The sum is clamped before rounding because the negative weights can take it
                    // below 0 or above 255 beside a sharp step.
                    const int want = static_cast<int>(std::lround(std::clamp(sum[ch], 0.0, 255.0)));
                    // The tolerance of 2 leaves room for the device's lower precision against the
                    // doubles used here.
                    ASSERT_NEAR(frame[at + static_cast<size_t>(ch)], want, 2)
                        << "pixel " << x << "," << y << " channel " << ch;
                }
            }
        view.ReleaseEngine();
    }
    surfacefactory::DestroySurfaceFactory();
}

TEST_F(MainViewFrames, ALostDeviceComesBackDrawingTheSameFrame) {
    ASSERT_TRUE(MakeWindow());
    ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
    common::CInterfacePtr<ISurface> picture(surfacefactory::GetSurfaceFactory()->CreateSurface(40, 24, 32));
    ASSERT_TRUE(picture.IsValid());
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 40; ++x) std::memcpy(picture->GetPixelAddress(x, y), ViewPatternTexel(x, y).data(), 4);
    CMainView view;
    view.SetViewSize({40, 24});
    view.SetWindowSize({60, 36});
    auto* engine = static_cast<graphengined3d11::CGraphEngine*>(view.CreateEngine(Handle()));
    if (!engine || !engine->Create()) GTEST_SKIP() << "no headless graphics device";
    common::CInterfacePtr<CPicturePlugin> plugin;
    plugin.Attach(new CPicturePlugin(engine, picture.Get(), 0xFF2040E0));
    ASSERT_TRUE(plugin->IsMade());
    ASSERT_TRUE(engine->AddPlugin(plugin.Get()));
    ASSERT_TRUE(view.Draw(Handle(), mainwindow::kScalingBicubic));
    // Kept for an exact comparison, byte for byte, with the frame drawn after the recovery.
    const std::vector<uint8_t> before = Frame(engine);

    // The driver resets under the view: the present that meets it marks the
    // device lost, the next frame makes a new device and draws as before.
    engine->GetDevice()->InjectDeviceLoss();
    (void)view.Draw(Handle(), mainwindow::kScalingBicubic);
    // The loss is noticed while presenting, so that draw only sets the mark, and its result is
    // ignored. The recovery belongs to the next draw.
    EXPECT_TRUE(engine->IsDeviceLost());
    ASSERT_TRUE(view.Draw(Handle(), mainwindow::kScalingBicubic));
    EXPECT_FALSE(engine->IsDeviceLost());
    // The old device had already presented before the loss, so a count of 1 shows that the calls
    // are counted on a new one. The device is asked for again because a pointer taken earlier
    // would refer to the old one.
    EXPECT_EQ(engine->GetDevice()->Calls()[platform::gpu::ECall::Present], 1u) << "a new device presented";
    EXPECT_EQ(Frame(engine), before);
    // The engine goes first, then the plug-in, then its picture, and last the factory that made
    // the picture.
    view.ReleaseEngine();
    plugin.Reset();
    picture.Reset();
    surfacefactory::DestroySurfaceFactory();
}

TEST_F(MainViewFrames, AnEqualClientDrawsDirectlyAndFramesArePaced) {
    ASSERT_TRUE(MakeWindow());
    CMainView view;
    graphengined3d11::CGraphEngine* engine = Open(view, {64, 36}, {64, 36});
    if (!engine) GTEST_SKIP() << "no headless graphics device";
    // The bicubic mode is asked for, but with equal sizes there is nothing to scale, so no render
    // target is made. This frame also starts the interval that the next one has to wait out.
    ASSERT_TRUE(view.Draw(Handle(), mainwindow::kScalingBicubic));
    EXPECT_FALSE(view.IsScaled());
    EXPECT_FALSE(view.HasRenderTarget());
    const std::vector<int> pixel = At(Frame(engine), 64, 0, 0);
    ASSERT_EQ(pixel.size(), 3u);
    EXPECT_NEAR(pixel[0], 0xC0, 1);
    // The next frame waits for the rest of its 16.67 ms on the clock.
    const uint64_t before = platform::clock::Milliseconds();
    ASSERT_TRUE(view.Draw(Handle(), mainwindow::kScalingBicubic));
    const uint64_t waited = platform::clock::Milliseconds() - before;
    // The clock counts whole milliseconds, so a wait of 16.67 ms can read as 16 or a little more.
    // The upper bound catches a frame that waits twice.
    EXPECT_GE(waited, 16u);
    EXPECT_LE(waited, 18u);
    // An inactive window sleeps 50 ms a frame when asked to.
    view.SetActivityQuery([] { return false; }, true);
    // Measured afresh, since the sleep of an inactive window is much longer than the frame
    // interval checked above.
    const uint64_t inactive = platform::clock::Milliseconds();
    ASSERT_TRUE(view.Draw(Handle(), mainwindow::kScalingBicubic));
    EXPECT_GE(platform::clock::Milliseconds() - inactive, 50u);
    // Suspended: nothing is drawn.
    view.SetSuspended(true);
    // The count belongs to the device class and not to one device, so it is read before the call
    // and compared afterwards.
    const uint64_t frames = platform::gpu::CGpuDevice::PresentedFrames();
    // Skipping a frame while suspended counts as success, so callers can't tell from the result
    // whether anything was drawn.
    EXPECT_TRUE(view.Draw(Handle(), mainwindow::kScalingBicubic));
    EXPECT_EQ(platform::gpu::CGpuDevice::PresentedFrames(), frames);
    view.ReleaseEngine();
}

TEST_F(MainViewFrames, CaptureClipsToThePicture) {
    ASSERT_TRUE(MakeWindow());
    CMainView view;
    graphengined3d11::CGraphEngine* engine = Open(view, {64, 36}, {96, 60});
    if (!engine) GTEST_SKIP() << "no headless graphics device";
    // Made before the first capture, because each picture comes back as a surface.
    ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
    struct SCase {
        int x, y, w, h;
        int32_t width, height;  // 0: empty
    };
    // Rectangles are in view pixels, 64 x 36, not in the client's 96 x 60. One starting at (-5,
    // -5) keeps 5 x 5, and one at (60, 30) keeps 4 x 6. One that starts right of the picture gives
    // the whole picture, and a width of 0 gives no surface.
    const std::vector<SCase> cases = {
        {0, 0, 64, 36, 64, 36}, {10, 5, 20, 10, 20, 10}, {-5, -5, 10, 10, 5, 5},
        {60, 30, 20, 20, 4, 6}, {100, 0, 10, 10, 64, 36}, {0, 0, 0, 10, 0, 0},
    };
    for (const SCase& c : cases) {
        // No frame has been drawn before this, so the capture can't rely on a presented picture
        // and has to render the scene itself.
        common::CInterfacePtr<ISurface> shot = view.Capture(c.x, c.y, c.w, c.h);
        if (c.width == 0) {
            EXPECT_FALSE(shot.IsValid());
            continue;
        }
        ASSERT_TRUE(shot.IsValid()) << c.x << "," << c.y;
        EXPECT_EQ(shot->GetWidth(), c.width) << c.x << "," << c.y;
        EXPECT_EQ(shot->GetHeight(), c.height) << c.x << "," << c.y;
        // The first byte is red, as in the frames read back, and even the corner pixel has the
        // fill colour, so no bar gets into a capture.
        EXPECT_EQ(shot->GetPixelAddress(0, 0)[0], 0xC0) << "the scene's red byte";
    }
    view.ReleaseEngine();
    surfacefactory::DestroySurfaceFactory();
}

}  // namespace
