// The screen transition effects drawn by the player on a headless device:
// two gradient pictures, frames read back from a target of the effect's
// size, and the pixels compared with each effect's geometry.
//
// The picture led to (F) has red 255, the one led away from (S) red 0;
// green rises with x and blue with y (S's blue from 128), so a pixel tells
// how much of F it holds and, when pure, which texel it came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine_draw_fixture.h"
#include "graphics/view_transition.h"
#include "graphics/view_transition_blend.h"
#include "graphics/view_transition_effects.h"

namespace graphicstest {
namespace {

using viewtrans::CDXTransition;
using viewtrans::SScreenVertex;

constexpr int32_t kScreenEffectNumbers[] = {7,  8,  9,  12, 13, 14, 15, 16, 17, 20, 21, 22, 23,
                                            39, 43, 44, 45, 46, 48, 54, 55, 56, 57, 58, 59, 60};
constexpr int32_t kPerspectiveNumbers[] = {25, 26, 28, 29, 34};

uint8_t Ramp(int32_t at, int32_t extent) { return static_cast<uint8_t>(at * 255 / (extent - 1)); }

class ViewTransitionEffects : public CEngineDrawTest {
protected:
    void TearDown() override {
        player.Reset();
        output.Reset();
        pictureF.Reset();
        pictureS.Reset();
        quad.Reset();
        CEngineDrawTest::TearDown();
    }

    // The player's targets and an output target of w x h, the view of that
    // size, and both pictures painted into the player's targets.
    void Start(int32_t number, int32_t w, int32_t h) {
        width = w;
        height = h;
        engine->SetViewSize(w, h);
        player.Attach(new CDXTransition);
        ASSERT_TRUE(player->SetTargets(engine.get(), w, h, 0));
        ASSERT_TRUE(player->SetEffect(number)) << number;
        output.Attach(engine->CreateRenderTarget());
        ASSERT_TRUE(output->CreateTarget(w, h, 1, kRenderTextureRGBA8, 0, true));
        const auto f = [w, h](int32_t x, int32_t y) {
            return Rgba{255, Ramp(x, w), static_cast<uint8_t>(Ramp(y, h) / 2), 255};
        };
        const auto s = [w, h](int32_t x, int32_t y) {
            return Rgba{0, Ramp(x, w), static_cast<uint8_t>(128 + Ramp(y, h) / 2), 255};
        };
        pictureF = MakeTexture(f);
        pictureS = MakeTexture(s);
        quad.Attach(engine->CreateVertexBuffer());
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        const SScreenVertex vertices[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                                           {fw, 0, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
                                           {0, fh, 0.5f, 1, 0xFFFFFFFFu, 0, 1},
                                           {fw, fh, 0.5f, 1, 0xFFFFFFFFu, 1, 1}};
        ASSERT_TRUE(quad->CreateStatic(4, viewtrans::kScreenVertexCodes, 3, vertices));
        Paint(true, pictureF.Get());
        Paint(false, pictureS.Get());
    }

    template <class F>
    Held<ITexture> MakeTexture(F&& texel) {
        Held<ISurface> surface = MakeSurface(width, height, texel);
        Held<ITexture> texture(engine->CreateTexture());
        EXPECT_TRUE(texture->Create(surface.Get(), false));
        return texture;
    }

    void Paint(bool first, ITexture* picture) {
        ASSERT_TRUE(first ? player->BeginFirst(engine.get()) : player->BeginSecond(engine.get()));
        ASSERT_TRUE(picture->SetToStage(0, 0, 0, true));
        ASSERT_TRUE(engine->SetupScreenShader(true, false, false, false, false, 0xFFFFFFFFu));
        ASSERT_TRUE(quad->Bind());
        ASSERT_TRUE(quad->DrawTriangleStrip());
        ASSERT_TRUE(first ? player->EndFirst() : player->EndSecond());
    }

    // The frame at progress p, read back.
    std::vector<uint8_t> Frame(float progress, const std::string& keep = {}) {
        player->SetProgress(progress);
        EXPECT_TRUE(output->Begin());
        EXPECT_TRUE(player->Draw(engine.get()));
        EXPECT_TRUE(output->End());
        return ReadOutput(keep);
    }

    // The frame an effect of the player's size draws from the player's
    // pictures over opaque black, as the player has it drawn.
    std::vector<uint8_t> EffectFrame(viewtrans::CDXTransitionType& effect, float progress) {
        auto* own = static_cast<CDXTransition*>(player.Get());
        EXPECT_TRUE(output->Begin());
        EXPECT_TRUE(engine->Clear(0xFF000000u, 1.0f));
        EXPECT_TRUE(effect.Draw(engine.get(), own->FirstTarget(), own->SecondTarget(), progress));
        EXPECT_TRUE(output->End());
        return ReadOutput({});
    }

    std::vector<uint8_t> ReadOutput(const std::string& keep) {
        Held<ISurface> surface(surfacefactory::GetSurfaceFactory()->CreateSurface(width, height, 32));
        EXPECT_TRUE(output->ReadBack(surface.Get()));
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(&rgba[static_cast<size_t>(y) * static_cast<size_t>(width) * 4], surface->GetPixelAddress(0, y),
                        static_cast<size_t>(width) * 4);
        if (!keep.empty()) Keep(keep, rgba, width, height);
        return rgba;
    }

    Rgba Pixel(const std::vector<uint8_t>& rgba, int32_t x, int32_t y) const { return At(rgba, width, x, y); }
    Rgba PictureF(int32_t x, int32_t y) const {
        return {255, Ramp(x, width), static_cast<uint8_t>(Ramp(y, height) / 2), 255};
    }
    Rgba PictureS(int32_t x, int32_t y) const {
        return {0, Ramp(x, width), static_cast<uint8_t>(128 + Ramp(y, height) / 2), 255};
    }
    // Share of F in a pixel, 0..255.
    static int FShare(const Rgba& c) { return c[0]; }

    // Every pixel of the frame, but the listed column and row, is the
    // picture's own texel.
    ::testing::AssertionResult ShowsWhole(const std::vector<uint8_t>& rgba, bool f, int32_t exceptColumn = -1,
                                          int32_t exceptRow = -1) const {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                if (x == exceptColumn || y == exceptRow) continue;
                Rgba got = Pixel(rgba, x, y);
                got[3] = 255;
                const Rgba want = f ? PictureF(x, y) : PictureS(x, y);
                if (::testing::AssertionResult near = Near(got, want, 3); !near)
                    return ::testing::AssertionFailure() << "at (" << x << ", " << y << "): " << near.message();
            }
        return ::testing::AssertionSuccess();
    }

    int32_t width = 0, height = 0;
    Held<IViewTransition> player;
    Held<IRenderTexture> output;
    Held<ITexture> pictureF, pictureS;
    Held<IVertexBuffer> quad;
};

// ------------------------------------------------------------ the table

TEST_F(ViewTransitionEffects, EveryScreenEffectStartsOnTheOldPictureAndEndsOnTheNew) {
    for (int32_t number : kScreenEffectNumbers) {
        SCOPED_TRACE(number);
        Start(number, 80, 60);
        if (HasFatalFailure()) return;
        const bool blinds = number >= 7 && number <= 9;
        // The blinds show one line of the new picture from the start: the
        // column at x = 0 across, the row at y = 0 downward.
        const int32_t column = number == 8 || number == 9 ? 0 : -1;
        const int32_t row = number == 7 || number == 9 ? 0 : -1;
        const std::vector<uint8_t> start = Frame(0.0f);
        EXPECT_TRUE(ShowsWhole(start, false, column, row));
        if (blinds) {
            if (column == 0) {
                EXPECT_TRUE(Near(Pixel(start, 0, height / 2), PictureF(0, height / 2), 3));
                EXPECT_EQ(FShare(Pixel(start, 1, height / 2)), 0);
            }
            if (row == 0) {
                EXPECT_TRUE(Near(Pixel(start, width / 2, 0), PictureF(width / 2, 0), 3));
                EXPECT_EQ(FShare(Pixel(start, width / 2, 1)), 0);
            }
        }
        EXPECT_TRUE(ShowsWhole(Frame(1.0f), true));
        // Progress reaches the effects unchecked: far outside 0..1 they
        // draw something, without overflowing their arithmetic.
        for (float wild : {-1e30f, -3.0f, 7.0f, 1e30f, std::nanf("")}) Frame(wild);
        EXPECT_TRUE(player->EndEffect());
        player.Reset();
        output.Reset();
    }
}

TEST_F(ViewTransitionEffects, PerspectiveEffectsAreRefusedAndOtherNumbersCrossFade) {
    Start(1, 32, 24);
    ASSERT_TRUE(player->EndEffect());
    for (int32_t number : kPerspectiveNumbers) {
        EXPECT_FALSE(player->SetEffect(number)) << number;
        EXPECT_FALSE(player->IsActive());
    }
    EXPECT_FALSE(player->SetEffect(53));
    for (int32_t number : kScreenEffectNumbers) EXPECT_NE(viewtrans::MakeScreenEffect(number), nullptr) << number;
    // Numbers without an effect of their own draw F at alpha int(p x 255).
    for (int32_t number : {2, 6, 10, 11, 18, 19, 24, 27, 30, 33, 35, 38, 40, 42, 47, 49, 52}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(viewtrans::MakeScreenEffect(number), nullptr);
        ASSERT_TRUE(player->SetEffect(number));
        const std::vector<uint8_t> frame = Frame(0.5f);
        EXPECT_EQ(FShare(Pixel(frame, 5, 5)), 127);
        EXPECT_TRUE(player->EndEffect());
    }
}

// On our own engine the cross-fade and the wave rows mix both pictures in
// one pass; the frames match those of the geometry the other engines draw,
// row offsets, wrap and roll included, in one draw instead of two.
TEST_F(ViewTransitionEffects, SinglePassFramesMatchTheGeometry) {
    using platform::gpu::ECall;
    struct SCase {
        int32_t number;
        float progress;
        uint64_t singleDraws;
    };
    // Progress outside 0..1 may roll rows above the top or swing them wider
    // than the picture: those frames are drawn as geometry.
    const SCase cases[] = {{1, 0.3f, 1},   {1, 1.0f, 1},  {39, 0.3f, 1},   {39, 0.77f, 1}, {57, 0.5f, 1},
                           {60, 0.1f, 1},  {54, 1.3f, 1}, {54, -0.4f, 2},  {57, -2.5f, 2}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << " at " << c.progress);
        Start(c.number, 160, 120);
        if (HasFatalFailure()) return;
        std::vector<uint8_t> frames[2];
        uint64_t draws[2] = {};
        for (const bool single : {true, false}) {
            std::unique_ptr<viewtrans::CDXTransitionType> effect = viewtrans::FindEffectMaker(c.number)();
            if (auto* fade = dynamic_cast<viewtrans::CDXTransitionCrossFade*>(effect.get()))
                fade->AllowSinglePass(single);
            if (auto* wave = dynamic_cast<viewtrans::CDXTransitionCrossFadeUneuneY*>(effect.get()))
                wave->AllowSinglePass(single);
            ASSERT_TRUE(effect->Init(engine.get(), width, height));
            engine->GetDevice()->ResetCalls();
            frames[single ? 0 : 1] = EffectFrame(*effect, c.progress);
            draws[single ? 0 : 1] = engine->GetDevice()->Calls()[ECall::Draw];
            EXPECT_EQ(engine->GetDevice()->Calls()[ECall::DrawRefused], 0u);
            EXPECT_TRUE(effect->Term());
        }
        EXPECT_EQ(draws[0], c.singleDraws);
        EXPECT_EQ(draws[1], 2u);
        int worst = 0;
        for (size_t i = 0; i < frames[0].size(); ++i)
            if (i % 4 != 3) worst = std::max(worst, std::abs(frames[0][i] - frames[1][i]));
        EXPECT_LE(worst, 2);
        player.Reset();
        output.Reset();
    }
}

// A picture taller than the pixel program's row table draws its rows as
// geometry.
TEST_F(ViewTransitionEffects, WaveRowsTallerThanTheRowTableDrawGeometry) {
    Start(57, 8, viewtrans::CTransitionBlendPass::kMaxRows + 1);
    ASSERT_FALSE(HasFatalFailure());
    engine->GetDevice()->ResetCalls();
    Frame(0.5f);
    EXPECT_EQ(engine->GetDevice()->Calls()[platform::gpu::ECall::Draw], 2u);
    EXPECT_EQ(engine->GetDevice()->Calls()[platform::gpu::ECall::DrawRefused], 0u);
    EXPECT_TRUE(ShowsWhole(Frame(1.0f), true));
}

// The one pass's constant block belongs to the device it was made on: after
// a suspension the pass is made again on the new one.
TEST_F(ViewTransitionEffects, AfterASuspensionTheWaveRowsPassIsMadeAgain) {
    Start(39, 64, 48);
    ASSERT_FALSE(HasFatalFailure());
    engine->GetDevice()->ResetCalls();
    Frame(0.5f);
    EXPECT_EQ(engine->GetDevice()->Calls()[platform::gpu::ECall::Draw], 1u);
    ASSERT_TRUE(engine->Suspend());
    ASSERT_TRUE(engine->Resume());
    Paint(true, pictureF.Get());
    Paint(false, pictureS.Get());
    engine->GetDevice()->ResetCalls();
    EXPECT_TRUE(ShowsWhole(Frame(0.0f), false));
    EXPECT_EQ(engine->GetDevice()->Calls()[platform::gpu::ECall::Draw], 1u);
    EXPECT_EQ(engine->GetDevice()->Calls()[platform::gpu::ECall::CreateBuffer], 2u) << "a block and a quad";
    EXPECT_TRUE(ShowsWhole(Frame(1.0f), true));
    EXPECT_EQ(engine->GetDevice()->Calls()[platform::gpu::ECall::CreateBuffer], 2u);
}

// ------------------------------------------------------------ geometry at 640 x 480

TEST_F(ViewTransitionEffects, BlindCellsCarryNarrowingStripsBehindTheHead) {
    EXPECT_EQ(viewtrans::CDXTransitionBlind::Head(640, 0.5f), 208);
    EXPECT_EQ(viewtrans::CDXTransitionBlind::Head(640, 0.0f), -224);
    EXPECT_EQ(viewtrans::CDXTransitionBlind::Head(480, 0.5f), 128);
    struct SCase {
        int32_t number;
        bool across, down;
    };
    for (const SCase& c : {SCase{8, true, false}, SCase{7, false, true}, SCase{9, true, true}}) {
        SCOPED_TRACE(c.number);
        Start(c.number, 640, 480);
        if (HasFatalFailure()) return;
        const std::vector<uint8_t> frame = Frame(0.5f, "blind_" + std::to_string(c.number));
        // A point away from the other direction's strips.
        const int32_t quietY = 470, quietX = 630;
        if (c.across) {
            EXPECT_TRUE(Near(Pixel(frame, 100, quietY), PictureF(100, quietY), 3));
            EXPECT_TRUE(Near(Pixel(frame, 207, quietY), PictureF(207, quietY), 3));
            for (int32_t k = 0; k < 15; ++k) {
                const int32_t x0 = 208 + 16 * k, strip = 15 - k;
                EXPECT_TRUE(Near(Pixel(frame, x0, quietY), PictureF(x0, quietY), 3)) << k;
                EXPECT_TRUE(Near(Pixel(frame, x0 + strip - 1, quietY), PictureF(x0 + strip - 1, quietY), 3)) << k;
                EXPECT_EQ(FShare(Pixel(frame, x0 + strip, quietY)), 0) << k;
            }
            EXPECT_EQ(FShare(Pixel(frame, 433, quietY)), 0);
        }
        if (c.down) {
            EXPECT_TRUE(Near(Pixel(frame, quietX, 127), PictureF(quietX, 127), 3));
            for (int32_t k = 0; k < 15; ++k) {
                const int32_t y0 = 128 + 16 * k, strip = 15 - k;
                EXPECT_TRUE(Near(Pixel(frame, quietX, y0 + strip - 1), PictureF(quietX, y0 + strip - 1), 3)) << k;
                EXPECT_EQ(FShare(Pixel(frame, quietX, y0 + strip)), 0) << k;
            }
        }
        player.Reset();
        output.Reset();
    }
}

TEST_F(ViewTransitionEffects, SoftWipesRampTheirAlphaOnePixelAStep) {
    const auto ramp = viewtrans::CDXTransitionSoftWipe::Ramp(640, 0.1f);
    EXPECT_EQ(ramp.shown, 0);
    EXPECT_EQ(ramp.width, 89);
    EXPECT_EQ(ramp.startAlpha, 89);
    EXPECT_EQ(ramp.endAlpha, 0);
    // Near the end the ramp is cut at the edge, ending at 255 less its width.
    const auto late = viewtrans::CDXTransitionSoftWipe::Ramp(640, 0.9f);
    EXPECT_EQ(late.shown, 804 - 254);
    EXPECT_EQ(late.width, 640 - 550);
    EXPECT_EQ(late.endAlpha, 255 - 90);

    struct SCase {
        int32_t number;
        bool vertical, forward;
    };
    for (const SCase& c : {SCase{45, false, true}, SCase{46, false, false}, SCase{12, true, true},
                           SCase{13, true, false}}) {
        SCOPED_TRACE(c.number);
        Start(c.number, 640, 480);
        if (HasFatalFailure()) return;
        const int32_t extent = c.vertical ? 480 : 640;
        const auto r = viewtrans::CDXTransitionSoftWipe::Ramp(extent, 0.3f);
        const std::vector<uint8_t> frame = Frame(0.3f, "softwipe_" + std::to_string(c.number));
        // Along the wipe: fully F up to the shown part's end, then the ramp's
        // alpha interpolated between its ends, then S.
        for (int32_t along : {r.shown / 2, r.shown + r.width / 4, r.shown + r.width / 2, r.shown + 3 * r.width / 4,
                              r.shown + r.width + 2, extent - 1}) {
            const int32_t at = c.forward ? along : extent - 1 - along;
            const int32_t x = c.vertical ? 320 : at, y = c.vertical ? at : 240;
            const double inside = along + 0.5 - r.shown;
            const double share = inside <= 0         ? 255.0
                                 : inside >= r.width ? 0.0
                                                     : r.startAlpha + (r.endAlpha - r.startAlpha) * inside / r.width;
            EXPECT_NEAR(FShare(Pixel(frame, x, y)), share, 3.0) << along;
        }
        player.Reset();
        output.Reset();
    }
}

TEST_F(ViewTransitionEffects, WaveRowsSwingBothPicturesSideways) {
    Start(57, 640, 480);  // amplitude 0.5, no scroll
    ASSERT_FALSE(HasFatalFailure());
    viewtrans::CDXTransitionCrossFadeUneuneY wave(0.5f, false);
    ASSERT_TRUE(wave.Init(engine.get(), 640, 480));
    for (int32_t row : {0, 100, 479}) EXPECT_EQ(wave.RowOffset(row, 0.0f, false), 0);
    // At p = 0.5 the swing is the full 320 pixels.
    EXPECT_EQ(wave.RowOffset(0, 0.5f, false), static_cast<int32_t>(std::sin(0.5f * 25.132742f) * 320.0f));
    EXPECT_EQ(wave.RowOffset(120, 0.5f, false),
              static_cast<int32_t>(std::sin(180 * 0.017453292f + 0.5f * 25.132742f) * 320.0f));
    EXPECT_EQ(wave.RowOffset(120, 0.5f, true),
              static_cast<int32_t>(std::sin(90 * 0.017453292f + 0.5f * 25.132742f + 1.5707964f) * 320.0f));
    EXPECT_TRUE(wave.Term());

    const std::vector<uint8_t> frame = Frame(0.5f, "wave_rows");
    const double outAlpha = 128.0 / 255.0, inAlpha = 127.0 / 255.0;
    for (int32_t y : {0, 37, 120, 333, 479}) {
        const int32_t outOffset = wave.RowOffset(y, 0.5f, false), inOffset = wave.RowOffset(y, 0.5f, true);
        for (int32_t x : {0, 200, 639}) {
            const int32_t fromS = ((x - outOffset) % 640 + 640) % 640, fromF = ((x - inOffset) % 640 + 640) % 640;
            const double green =
                PictureF(fromF, y)[1] * inAlpha + PictureS(fromS, y)[1] * outAlpha * (1.0 - inAlpha);
            const Rgba got = Pixel(frame, x, y);
            EXPECT_NEAR(got[0], 255.0 * inAlpha, 2.0) << x << ", " << y;
            EXPECT_NEAR(got[1], green, 3.0) << x << ", " << y;
        }
    }
}

TEST_F(ViewTransitionEffects, WaveRowsScrollTheirTextureRows) {
    Start(39, 640, 480);  // amplitude 0.5 with scroll
    ASSERT_FALSE(HasFatalFailure());
    // At p = 1 the swing is gone and the rows have rolled a whole picture.
    EXPECT_TRUE(ShowsWhole(Frame(1.0f), true));
    // At p = 0.25 row r shows texture row r + 120.
    viewtrans::CDXTransitionCrossFadeUneuneY wave(0.5f, true);
    ASSERT_TRUE(wave.Init(engine.get(), 640, 480));
    const std::vector<uint8_t> frame = Frame(0.25f);
    const int32_t y = 10, x = 300;
    const int32_t fromF = ((x - wave.RowOffset(y, 0.25f, true)) % 640 + 640) % 640;
    const int32_t fromS = ((x - wave.RowOffset(y, 0.25f, false)) % 640 + 640) % 640;
    const double inAlpha = 63.0 / 255.0, outAlpha = 192.0 / 255.0;
    const double blue = PictureF(fromF, y + 120)[2] * inAlpha + PictureS(fromS, y + 120)[2] * outAlpha * (1 - inAlpha);
    EXPECT_NEAR(Pixel(frame, x, y)[2], blue, 3.0);
}

TEST_F(ViewTransitionEffects, StarsGrowFromTheCentreTurningOnce) {
    using Star = viewtrans::CDXTransitionZoomStar;
    Star::SPoint points[7];
    ASSERT_EQ(Star::Points(640, 480, 0.0f, true, points), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(points[i].x, 320.0f);
        EXPECT_FLOAT_EQ(points[i].y, 240.0f);
    }
    // At q = 1 the first point is straight up, at the full radius.
    const float hexRadius = std::max(240.0f / std::cos(60.0f * 0.017453292f), 320.0f * std::tan(60.0f * 0.017453292f));
    Star::Points(640, 480, 1.0f, true, points);
    EXPECT_NEAR(points[0].x, 320.0f, 0.01f * hexRadius);
    EXPECT_NEAR(points[0].y, 240.0f - hexRadius, 0.01f * hexRadius);
    // The pentagram's crossings lie inside, on the chords they join.
    ASSERT_EQ(Star::Points(640, 480, 1.0f, false, points), 7);
    EXPECT_LT(std::hypot(points[5].x - 320.0f, points[5].y - 240.0f),
              std::hypot(points[2].x - 320.0f, points[2].y - 240.0f));

    struct SCase {
        int32_t number;
        bool growing, hexagram;
    };
    for (const SCase& c : {SCase{14, true, false}, SCase{15, false, false}, SCase{16, true, true},
                           SCase{17, false, true}}) {
        SCOPED_TRACE(c.number);
        Start(c.number, 640, 480);
        if (HasFatalFailure()) return;
        const std::vector<uint8_t> frame = Frame(0.5f, "star_" + std::to_string(c.number));
        // q = 0.5: the radius is a quarter, the first point has turned half
        // a turn (straight down).
        const float half = (c.hexagram ? 60.0f : 72.0f) * 0.017453292f;
        const float radius = std::max(240.0f / std::cos(half), 320.0f * std::tan(half)) * 0.25f;
        const int inside = c.growing ? 255 : 0, outside = 255 - inside;
        EXPECT_EQ(FShare(Pixel(frame, 320, 240)), inside);
        EXPECT_EQ(FShare(Pixel(frame, 320, 240 + static_cast<int32_t>(radius * 0.85f))), inside) << "the tip";
        EXPECT_EQ(FShare(Pixel(frame, 320 + static_cast<int32_t>(radius * 1.1f), 240)), outside);
        EXPECT_EQ(FShare(Pixel(frame, 320 - static_cast<int32_t>(radius * 1.1f), 240)), outside);
        EXPECT_EQ(FShare(Pixel(frame, 5, 5)), outside);
        player.Reset();
        output.Reset();
    }
}

TEST_F(ViewTransitionEffects, TurningPictureIsHalfSizeAndUpsideDownHalfway) {
    struct SCase {
        int32_t number;
        bool shrinking;
    };
    for (const SCase& c : {SCase{20, true}, SCase{21, false}, SCase{22, true}, SCase{23, false}}) {
        SCOPED_TRACE(c.number);
        Start(c.number, 640, 480);
        if (HasFatalFailure()) return;
        const std::vector<uint8_t> frame = Frame(0.5f, "rotate_" + std::to_string(c.number));
        // Half a turn, half the size, either way round: pixel (320 + dx,
        // 240 + dy) shows the texel (320 - 2dx, 240 - 2dy) of the turning
        // picture (S while it shrinks, F while it grows).
        const bool turningIsF = !c.shrinking;
        for (const auto& d : {std::pair{-100, -50}, std::pair{120, 80}, std::pair{10, -100}}) {
            const int32_t x = 320 + d.first, y = 240 + d.second;
            const Rgba want = turningIsF ? PictureF(320 - 2 * d.first, 240 - 2 * d.second)
                                         : PictureS(320 - 2 * d.first, 240 - 2 * d.second);
            Rgba got = Pixel(frame, x, y);
            got[3] = 255;
            EXPECT_TRUE(Near(got, want, 4)) << x << ", " << y;
        }
        // Outside the half-size picture: the other one.
        EXPECT_EQ(FShare(Pixel(frame, 50, 50)), turningIsF ? 0 : 255);
        EXPECT_EQ(FShare(Pixel(frame, 600, 400)), turningIsF ? 0 : 255);
        player.Reset();
        output.Reset();
    }
}

// A quarter of the way the picture has made a quarter turn, which tells the
// directions apart and a turn from its mirror: the texel at (x, y) from the
// centre shows at (y, -x) times the scale on a negative turn (the picture's
// right edge goes up) and at (-y, x) on a positive one.
TEST_F(ViewTransitionEffects, TurningPictureHasMadeAQuarterTurnAQuarterOfTheWay) {
    struct SCase {
        int32_t number;
        bool shrinking, negative;
    };
    for (const SCase& c : {SCase{20, true, true}, SCase{21, false, true}, SCase{22, true, false},
                           SCase{23, false, false}}) {
        SCOPED_TRACE(c.number);
        Start(c.number, 320, 240);
        if (HasFatalFailure()) return;
        const std::vector<uint8_t> frame = Frame(0.25f, "rotate_quarter_" + std::to_string(c.number));
        const bool turningIsF = !c.shrinking;
        const int32_t quarters = c.shrinking ? 3 : 1;  // the scale, in quarters
        for (const auto& t : {std::pair{40, -60}, std::pair{-40, 32}, std::pair{100, 80}, std::pair{-120, -100}}) {
            const int32_t dx = (c.negative ? t.second : -t.second) * quarters / 4;
            const int32_t dy = (c.negative ? -t.first : t.first) * quarters / 4;
            const Rgba want = turningIsF ? PictureF(160 + t.first, 120 + t.second)
                                         : PictureS(160 + t.first, 120 + t.second);
            Rgba got = Pixel(frame, 160 + dx, 120 + dy);
            got[3] = 255;
            EXPECT_TRUE(Near(got, want, 4)) << "texel " << t.first << ", " << t.second;
        }
        // Turned upright, the picture is 240 wide at full size: beside it,
        // the other one.
        const int32_t beside = 120 * quarters / 4 + 10;
        EXPECT_EQ(FShare(Pixel(frame, 160 + beside, 120)), turningIsF ? 0 : 255);
        EXPECT_EQ(FShare(Pixel(frame, 160 - beside, 120)), turningIsF ? 0 : 255);
        player.Reset();
        output.Reset();
    }
}

TEST_F(ViewTransitionEffects, StretchSqueezesEachPictureIntoItsPart) {
    EXPECT_EQ(viewtrans::CDXTransitionStretchLR::Split(640, 0.25f, false), 160);
    EXPECT_EQ(viewtrans::CDXTransitionStretchLR::Split(640, 0.25f, true), 480);
    struct SCase {
        int32_t number;
        float progress;
        bool leftIsF;
    };
    for (const SCase& c : {SCase{43, 0.25f, true}, SCase{44, 0.75f, false}}) {
        SCOPED_TRACE(c.number);
        Start(c.number, 640, 480);
        if (HasFatalFailure()) return;
        const std::vector<uint8_t> frame = Frame(c.progress, "stretch_" + std::to_string(c.number));
        // The split is at 160 both ways; the left part holds 640 texels in
        // 160 pixels, the right part 640 in 480.
        const Rgba left = Pixel(frame, 80, 240), right = Pixel(frame, 400, 240);
        EXPECT_EQ(FShare(left), c.leftIsF ? 255 : 0);
        EXPECT_EQ(FShare(right), c.leftIsF ? 0 : 255);
        EXPECT_NEAR(left[1], 320.0 * 255.0 / 639.0, 3.0);
        EXPECT_NEAR(right[1], (400.5 - 160.0) * 640.0 / 480.0 * 255.0 / 639.0, 3.0);
        EXPECT_EQ(FShare(Pixel(frame, 159, 10)), c.leftIsF ? 255 : 0);
        EXPECT_EQ(FShare(Pixel(frame, 160, 10)), c.leftIsF ? 0 : 255);
        player.Reset();
        output.Reset();
    }
}

TEST_F(ViewTransitionEffects, ZoomingCrossFadeGrowsTheOldPictureAsItFades) {
    Start(48, 640, 480);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<uint8_t> frame = Frame(0.5f, "zoom_crossfade");
    // dx = 80, dy = 60: S spans -80 .. 720 at alpha 128 over F.
    for (int32_t x : {0, 100, 320, 639}) {
        const Rgba got = Pixel(frame, x, 240);
        const double fromS = (x + 0.5 + 80.0) * 640.0 / 800.0 - 0.5;
        const double green = Ramp(x, 640) * (127.0 / 255.0) + fromS * 255.0 / 639.0 * (128.0 / 255.0);
        EXPECT_NEAR(got[0], 127.0, 2.0) << x;
        EXPECT_NEAR(got[1], green, 3.0) << x;
    }
}

}  // namespace
}  // namespace graphicstest
