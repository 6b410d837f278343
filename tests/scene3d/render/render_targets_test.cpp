// The render-target holder, the screen quad and the two-pass blur on a
// headless device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "platform/text/codepage.h"
#include "render_fixture.h"
#include "scene3d/render/render_texts.h"
#include "support/notice_capture.h"

namespace scene3dtest {
namespace {

using varrowengine::CBlurBuffer;
using varrowengine::ERenderText;
using varrowengine::RenderText;
using varrowengine::CRenderTargetSlot;
using varrowengine::CScreenQuad;

// Puts the tests that need a device in a suite of their own; the text and vertex tests do without
// one and use plain TEST.
class RenderTargets : public CRenderTest {};

TEST(RenderTextsTest, EveryTextSurvivesTheCodePage) {
    // The entries stand in the order of ERenderText, because the loop pairs them by index. Each
    // stored text is converted from the code page to UTF-8 and must equal its entry, so a
    // character lost in the code page shows up here.
    const char* const utf8[] = {
        "レンダーターゲットの作成に失敗しました\nビデオカードが対応していない可能性が有ます",
        ("CBlurBuffer::Create()\nレンダーターゲットテクスチャの作成に失敗しました\nビデオカードがこのテクスチャフォーマットに"
         "対応していない可能性が有ます"),
        "シャドウ地图用バッファの作成に失敗しました",
        "シャドウ地图デバッグ用スプライト等の作成に失敗しました",
        "シャドウ地图の作成に失敗しました",
        "シャドウ地图のビルドに失敗しました",
        "レンダラの初始化に失敗しました",
        "インスタンスビュー列表の生成に失敗しました",
        "インスタンスビュー列表のカメラビルドに失敗しました",
        "インスタンスビュー列表の早期ビルドに失敗しました",
        "インスタンスビュー列表のビルドに失敗しました",
        "サーフェステクスチャの作成に失敗しました",
        "インスタンスビューのＺ地图描画に失敗しました",
        "エッジ描画に失敗しました",
        "ビューポートの切り替えに失敗しました",
        "ビューポートの復帰に失敗しました",
    };
    // Stops the build when a text is added to the enum without an entry here. It checks the count
    // only; a wrong order is caught by the comparison in the loop.
    static_assert(std::size(utf8) == static_cast<size_t>(ERenderText::Count));
    for (int i = 0; i < static_cast<int>(ERenderText::Count); ++i) {
        std::string back;
        ASSERT_TRUE(platform::text::CodePageToUtf8(RenderText(static_cast<ERenderText>(i)), back)) << i;
        EXPECT_EQ(back, utf8[i]) << i;
    }
}

TEST(ScreenQuadTest, VerticesInTargetPixels) {
    const auto v = CScreenQuad::MakeVertices(0, 0, 128.0f, 128.0f, 0xFFFFFFFFu, 1.0f, 1.0f);
    // Each row is x, y, u, v, and the corners run top left, top right, bottom left, bottom right.
    const float expected[4][4] = {{0, 0, 0, 0}, {128, 0, 1, 0}, {0, 128, 0, 1}, {128, 128, 1, 1}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].z, 0.5f);
        EXPECT_EQ(v[i].w, 1.0f);
        EXPECT_EQ(v[i].color, 0xFFFFFFFFu);
        EXPECT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_EQ(v[i].v, expected[i][3]) << i;
    }
    // The size is added to the origin, so the last corner is 10 + 5.5 = 15.5 and 20 + 6 = 26. The
    // last two arguments are the u and v of that corner. These values are exact in binary, which
    // is why plain equality will do.
    const auto shifted = CScreenQuad::MakeVertices(10, 20, 5.5f, 6.0f, 0x80FF0000u, 0.5f, 0.25f);
    EXPECT_EQ(shifted[3].x, 15.5f);
    EXPECT_EQ(shifted[3].y, 26.0f);
    EXPECT_EQ(shifted[3].u, 0.5f);
    EXPECT_EQ(shifted[3].v, 0.25f);
    EXPECT_EQ(shifted[0].color, 0x80FF0000u);
}

TEST_F(RenderTargets, SlotKeepsItsArgumentsAndDrawsInto) {
    CRenderTargetSlot slot;
    // On an empty slot End succeeds while Begin and both texture calls fail, so a caller has to
    // take the result of Begin, not of End, as the sign that drawing can start.
    EXPECT_FALSE(slot.Begin());
    EXPECT_TRUE(slot.End());
    EXPECT_FALSE(slot.BindAsTexture());
    EXPECT_FALSE(slot.Unbind());
    ASSERT_TRUE(slot.Create(16, 8, 3, 0, 1, engine.get()));
    EXPECT_TRUE(slot.IsCreated());
    EXPECT_EQ(slot.Width(), 16);
    EXPECT_EQ(slot.Height(), 8);
    EXPECT_EQ(slot.Extra(), 1);
    ASSERT_TRUE(slot.Begin());
    EXPECT_TRUE(engine->Clear(0xFF804020u, 1.0f));
    ASSERT_TRUE(slot.End());
    // Two 16-bit float channels: red and green of the clear.
    const std::vector<uint8_t> rgba = TargetPicture(slot.Target(), 16, 8);
    // The clear's blue of 0x20 reads back as 0 and alpha as 255, since the format stores neither.
    EXPECT_TRUE(Near(At(rgba, 16, 3, 3), {0x80, 0x40, 0, 255}));
    EXPECT_TRUE(slot.BindAsTexture());
    EXPECT_TRUE(slot.Unbind());
    slot.Release();
    EXPECT_FALSE(slot.IsCreated());
    EXPECT_EQ(slot.Width(), 0);
    EXPECT_EQ(slot.Target(), nullptr);

    // A refused creation is reported and leaves the slot empty.
    testsupport::CNoticeCapture notices;
    EXPECT_FALSE(slot.Create(16, 8, 9, 0, 0, engine.get()));
    EXPECT_FALSE(slot.IsCreated());
    ASSERT_EQ(notices.Notices().size(), 1u);
    EXPECT_NE(notices.Notices()[0].find(RenderText(ERenderText::RenderTargetCreateFailed)), std::string::npos);
    // Without an engine the creation fails silently: the count stays at the one notice from the
    // refused format.
    EXPECT_FALSE(slot.Create(16, 8, 1, 0, 0, nullptr));
    EXPECT_EQ(notices.Notices().size(), 1u);
}

TEST_F(RenderTargets, QuadCoversItsPixelsAndIsRefilledAfterALostDevice) {
    CScreenQuad quad;
    // Before Create there is nothing to draw, so Draw fails, but there is also nothing to refill,
    // so Refresh counts as success.
    EXPECT_FALSE(quad.Draw());
    EXPECT_TRUE(quad.Refresh());
    // The quad starts at (16, 8) and is 24 by 20 pixels, so it covers columns 16 to 39 and rows 8
    // to 27. The four pixels checked below are its first and last corner and the columns just
    // outside, 40 and 15.
    ASSERT_TRUE(quad.Create(16, 8, engine.get(), 24.0f, 20.0f));
    Held<ITexture> picture = Solid({40, 80, 160, 255});
    ASSERT_TRUE(picture->SetToStage(0, 0, 0, true));
    ClearFrame();
    ASSERT_TRUE(engine->SetupScreenShader(true, false, false, false, false, 0xFFFFFFFFu));
    ASSERT_TRUE(quad.Draw());
    std::vector<uint8_t> rgba = Frame("quad");
    EXPECT_TRUE(Near(Pixel(rgba, 16, 8), {40, 80, 160, 255}));
    EXPECT_TRUE(Near(Pixel(rgba, 39, 27), {40, 80, 160, 255}));
    EXPECT_TRUE(Near(Pixel(rgba, 40, 27), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(rgba, 15, 8), {0, 0, 0, 255}));

    // Suspending and resuming stands for losing the device. The buffer object outlives it but its
    // vertices do not, so Refresh has to fill it again.
    ASSERT_TRUE(engine->Suspend());
    ASSERT_TRUE(engine->Resume());
    EXPECT_FALSE(quad.Buffer()->IsFilled());
    ASSERT_TRUE(quad.Refresh());
    EXPECT_TRUE(quad.Buffer()->IsFilled());
}

TEST_F(RenderTargets, BlurWithoutItsTargetsDrawsNothing) {
    CBlurBuffer blur;
    EXPECT_EQ(blur.Taps(), 3);
    Held<ITexture> picture = Solid({255, 255, 255, 255});
    // Taken before the call, so the comparison afterwards shows that the failed Apply issued no
    // draw at all.
    const uint64_t draws = Count(platform::gpu::ECall::Draw);
    EXPECT_FALSE(blur.Apply(engine.get(), picture.Get(), 16, 16));
    EXPECT_EQ(Count(platform::gpu::ECall::Draw), draws);
    EXPECT_EQ(blur.TargetB().Target(), nullptr);

    // A format the device refuses: the target's message, then the blur's.
    testsupport::CNoticeCapture notices;
    EXPECT_FALSE(blur.Create(9, 16, 16, 5, engine.get(), true, false));
    // Fatal, because the lines below index both notices.
    ASSERT_EQ(notices.Notices().size(), 2u);
    EXPECT_NE(notices.Notices()[0].find(RenderText(ERenderText::RenderTargetCreateFailed)), std::string::npos);
    EXPECT_NE(notices.Notices()[1].find(RenderText(ERenderText::BlurTargetCreateFailed)), std::string::npos);
    EXPECT_FALSE(blur.TargetA().IsCreated());
}

// One white texel in the middle of black, blurred by each user's settings.
TEST_F(RenderTargets, BlurSpreadsADotSymmetrically) {
    // The side is odd, so the dot has exactly 16 texels on each side and the mirrored lookups
    // below stay inside the picture.
    constexpr int32_t kSide = 33, kMiddle = 16;
    Held<ITexture> dot = Picture(kSide, kSide, [](int32_t x, int32_t y) {
        return x == kMiddle && y == kMiddle ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
    });
    struct SUser {
        const char* name;
        int32_t format, taps;
        bool g, w;
        int32_t reach;  // texels the blur reaches from the dot
    };
    // The g row reaches (taps - 1) / 2 texels, 5 taps giving 2. The w rows reach taps - 1, so 11
    // taps give 10 and 3 give 2.
    const SUser users[] = {
        {"blur_shadow_map", 3, 5, true, false, 2},
        {"blur_depth_of_field", 1, 11, false, true, 10},
        {"blur_occlusion", 1, 3, false, true, 2},
    };
    for (const SUser& user : users) {
        SCOPED_TRACE(user.name);
        CBlurBuffer blur;
        ASSERT_TRUE(blur.Create(user.format, kSide, kSide, user.taps, engine.get(), user.g, user.w));
        ASSERT_TRUE(blur.Apply(engine.get(), dot.Get(), kSide, kSide));
        // The finished blur is in target B.
        const std::vector<uint8_t> rgba = TargetPicture(blur.TargetB().Target(), kSide, kSide, user.name);
        auto red = [&](int32_t x, int32_t y) { return int(At(rgba, kSide, x, y)[0]); };
        EXPECT_GT(red(kMiddle, kMiddle), 0);
        EXPECT_LT(red(kMiddle, kMiddle), 255);
        int64_t sum = 0;
        for (int32_t dy = -kMiddle; dy <= kMiddle; ++dy)
            for (int32_t dx = -kMiddle; dx <= kMiddle; ++dx) {
                const int value = red(kMiddle + dx, kMiddle + dy);
                sum += value;
                // Three comparisons per texel: mirrored left to right, mirrored top to bottom, and
                // with the axes swapped, which fails if the two passes weigh their taps
                // differently. The tolerance of 1 allows for rounding to bytes.
                EXPECT_NEAR(value, red(kMiddle - dx, kMiddle + dy), 1) << dx << ", " << dy;
                EXPECT_NEAR(value, red(kMiddle + dx, kMiddle - dy), 1) << dx << ", " << dy;
                EXPECT_NEAR(value, red(kMiddle + dy, kMiddle + dx), 1) << dx << ", " << dy;
                if (std::abs(dx) > user.reach || std::abs(dy) > user.reach) {
                    EXPECT_EQ(value, 0) << dx << ", " << dy;
                }
            }
        EXPECT_GT(red(kMiddle + 1, kMiddle), 0);
        // The light is spread, not lost: the sum stays at 255 within the
        // rounding of each byte it reached.
        const double reached = (2.0 * user.reach + 1) * (2.0 * user.reach + 1);
        // Each byte can be off by half a step. A reach of 2 touches 5 * 5 = 25 texels and allows
        // 12.5; a reach of 10 touches 21 * 21 = 441 and allows 220.5.
        EXPECT_NEAR(static_cast<double>(sum), 255.0, reached * 0.5);
    }

    // The shadow map's blur is the binomial one: 1 4 6 4 1 on each axis.
    CBlurBuffer blur;
    ASSERT_TRUE(blur.Create(3, kSide, kSide, 5, engine.get(), true, false));
    ASSERT_TRUE(blur.Apply(engine.get(), dot.Get(), kSide, kSide));
    const std::vector<uint8_t> rgba = TargetPicture(blur.TargetB().Target(), kSide, kSide);
    // The weights add up to 16 on an axis and to 256 over both, hence the divisor. The middle
    // texel expects 255 * 36 / 256, about 35.9, and a corner 255 / 256, about 1.
    const int binomial[5] = {1, 4, 6, 4, 1};
    for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx)
            EXPECT_NEAR(At(rgba, kSide, kMiddle + dx, kMiddle + dy)[0], 255.0 * binomial[dx + 2] * binomial[dy + 2] / 256,
                        1.0)
                << dx << ", " << dy;
}

}  // namespace
}  // namespace scene3dtest
