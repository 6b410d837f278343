// A movie from end to end: RGB frames encoded with sound by our encoder,
// played by the movie player clocked by its sound channel on the sound
// engine (test output), each picture packed into a surface shown by a
// sprite through the shader's YUV switch on a headless graphics engine, and
// the frame read back compared in PSNR with the picture the YUV switch is
// to show for the frame the encoder was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "cg/graph/graph.h"
#include "cg/sprites/sprite_draw_fixture.h"
#include "sound/sound_engine_fixtures.h"
#include "tools/riri/riri_encoder.h"
#include "video/riri_engine_sound.h"
#include "video/riri_player.h"

namespace {

using graphicstest::Held;

constexpr int32_t kE2eMovieW = 48;
constexpr int32_t kE2eMovieH = 32;
constexpr int32_t kE2eMovieLeft = 8;  // where the sprite puts the movie in the 64x48 view
constexpr int32_t kE2eMovieTop = 8;
constexpr int32_t kE2eViewW = 64;  // the headless engine's view
constexpr uint32_t kE2eFrameMs = 40;
constexpr int32_t kE2eFrames = 12;

// Smooth colour ramps that slide a few pixels per frame, so that every frame
// is told apart from its neighbours while chroma subsampling costs little.
std::vector<uint8_t> RiriE2eSourceFrame(int32_t n) {
    std::vector<uint8_t> rgba(size_t(kE2eMovieW) * kE2eMovieH * 4);
    for (int32_t y = 0; y < kE2eMovieH; ++y)
        for (int32_t x = 0; x < kE2eMovieW; ++x) {
            uint8_t* p = &rgba[(size_t(y) * kE2eMovieW + size_t(x)) * 4];
            p[0] = uint8_t(40 + (x * 3 + n * 6) % 160);
            p[1] = uint8_t(60 + y * 4 + n * 3);
            p[2] = uint8_t(200 - x * 2 - n * 4);
            p[3] = 255;
        }
    return rgba;
}

// The picture the YUV switch is to show for a frame the encoder was given,
// before its lossy coding: luma and chroma held to their studio ranges as
// the player packs them, the half-size chroma read between its samples at
// the pixel's coordinate halved (bilinearly, the edge samples repeated), and
// the shader's YUV-to-RGB formula. Against it the view loses only what the
// coding and the driver's rounding lose. The RGB source itself cannot come
// back whole: its colour ramps wrap (a step of 160 levels), which chroma at
// half resolution blurs, and the shader's formula is not the exact inverse
// of the encoder's; those alone held the later frames to 35.3 to 35.9 dB,
// and a driver that filters with less rounding (llvmpipe on SSE2) fell
// below the 35 then asked with nothing wrong in our code.
std::vector<uint8_t> RiriE2eShownFrame(const riritools::SRiriYuv& yuv) {
    std::vector<uint8_t> rgba(size_t(kE2eMovieW) * kE2eMovieH * 4);
    const int32_t chromaW = yuv.alignedWidth / 2, chromaH = yuv.alignedHeight / 2;
    auto chromaAt = [&](const std::vector<uint8_t>& plane, int32_t i, int32_t j) {
        i = std::clamp(i, 0, chromaW - 1);
        j = std::clamp(j, 0, chromaH - 1);
        return std::clamp<double>(plane[size_t(j) * size_t(chromaW) + size_t(i)], 16, 240) / 255.0;
    };
    for (int32_t y = 0; y < kE2eMovieH; ++y)
        for (int32_t x = 0; x < kE2eMovieW; ++x) {
            const double fx = x / 2.0 - 0.25, fy = y / 2.0 - 0.25;
            const auto i = int32_t(std::floor(fx)), j = int32_t(std::floor(fy));
            const double ax = fx - i, ay = fy - j;
            auto between = [&](const std::vector<uint8_t>& plane) {
                return (1 - ay) * ((1 - ax) * chromaAt(plane, i, j) + ax * chromaAt(plane, i + 1, j)) +
                       ay * ((1 - ax) * chromaAt(plane, i, j + 1) + ax * chromaAt(plane, i + 1, j + 1));
            };
            const uint8_t luma = yuv.y[size_t(y) * size_t(yuv.alignedWidth) + size_t(x)];
            const double Y = std::clamp<double>(luma, 16, 235) / 255.0;
            const double U = between(yuv.cb), V = between(yuv.cr);
            const double rgb[3] = {1.16364 * Y - 0.00275 * U + 1.59907 * V - 0.87971,
                                   1.16364 * Y - 0.39128 * U - 0.81847 * V + 0.53433,
                                   1.16364 * Y + 2.02626 * U + 0.00177 * V - 1.09726};
            uint8_t* p = &rgba[(size_t(y) * kE2eMovieW + size_t(x)) * 4];
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::lround(std::clamp(rgb[c], 0.0, 1.0) * 255.0));
            p[3] = 255;
        }
    return rgba;
}

// PSNR in dB of the view's movie area (RGB) against a movie-sized frame.
double RiriE2ePsnr(const std::vector<uint8_t>& view, const std::vector<uint8_t>& source) {
    double sum = 0;
    for (int32_t y = 0; y < kE2eMovieH; ++y)
        for (int32_t x = 0; x < kE2eMovieW; ++x)
            for (int c = 0; c < 3; ++c) {
                const double a = view[(size_t(y + kE2eMovieTop) * size_t(kE2eViewW) +
                                       size_t(x + kE2eMovieLeft)) * 4 + size_t(c)];
                const double b = source[(size_t(y) * kE2eMovieW + size_t(x)) * 4 + size_t(c)];
                sum += (a - b) * (a - b);
            }
    const double mse = sum / (double(kE2eMovieW) * kE2eMovieH * 3);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

class RiriSpriteEndToEnd : public spritetest::CSpriteDrawTest {
protected:
    static_assert(W == kE2eViewW);

    void SetUp() override {
        // The sound engine first: the sprite fixture's notice capture must be
        // the current main system while frames are drawn.
        sound = std::make_unique<soundenginetest::CSoundEngineFixture>();
        ASSERT_TRUE(sound->Start());
        CSpriteDrawTest::SetUp();
        if (HasFatalFailure()) return;
        graph::CreateGraph();
        ASSERT_TRUE(renderer.CreateTransition());
    }
    void TearDown() override {
        renderer.Clear();
        graph::DestroyGraph();
        CSpriteDrawTest::TearDown();
        sound.reset();
    }

    std::string WriteMovie(const riritools::SRiriMovie& movie) {
        const auto bytes = riritools::WriteRiriMovie(movie);
        sound->dir.WriteFile("movie.riri", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return sound->dir.Internal("movie.riri");
    }

    dalvet::CSpriteRenderer renderer;
    std::unique_ptr<soundenginetest::CSoundEngineFixture> sound;
};

TEST_F(RiriSpriteEndToEnd, SoundMovieShownThroughTheYuvSpriteMatchesItsSource) {
    std::vector<std::vector<uint8_t>> shown;
    std::vector<riritools::SRiriYuv> frames;
    for (int32_t n = 0; n < kE2eFrames; ++n) {
        const std::vector<uint8_t> source = RiriE2eSourceFrame(n);
        frames.push_back(riritools::RiriYuvFromRgba(source.data(), kE2eMovieW, kE2eMovieH, kE2eMovieW * 4));
        shown.push_back(RiriE2eShownFrame(frames.back()));
    }
    riritools::SRiriMovie movie = riritools::RiriEncodeFrames(frames, kE2eFrameMs, "IBBP", 2);
    movie.sound = soundenginetest::ToneWav(kE2eFrames * kE2eFrameMs);
    riri::CRiriEngineSound channels(sound->engine.get());
    riri::CRiriPlayer player(&channels);
    ASSERT_TRUE(player.Open(WriteMovie(movie), 3, 0));
    ASSERT_TRUE(player.Play(0));
    ASSERT_TRUE(soundtest::WaitUntil([&] { return sound->device.Playing() == 1; }));


    // Move the sound channel's clock frame by frame; each shown picture is
    // the source frame due at the channel's position.
    int32_t lastShown = -1;
    int32_t distinctShown = 0;
    for (uint32_t step = 0; step < uint32_t(kE2eFrames) && !player.IsEnd(); ++step) {
        // The channel's position follows the device's clock once the mixer
        // has taken the step: wait for it, so the picture is asked for at
        // the position read here.
        const int32_t stepStart = int32_t(step * kE2eFrameMs);
        ASSERT_TRUE(soundtest::WaitUntil([&] { return player.IsEnd() || player.GetPosition() >= stepStart; }))
            << "the position never reached " << stepStart << " ms";
        if (player.IsEnd()) break;
        const int32_t position = player.GetPosition();
        const int32_t due = std::min(position / int32_t(kE2eFrameMs), kE2eFrames - 1);
        // The decode thread may still be on the picture due.
        ASSERT_TRUE(soundtest::WaitUntil([&] {
            const auto queued = player.QueuedTimes();
            return std::find(queued.begin(), queued.end(), due * int32_t(kE2eFrameMs)) != queued.end();
        })) << "picture " << due << " never queued";
        // The engine keeps one texture per surface: each picture gets its own.
        Held<ISurface> picture(surfacefactory::GetSurfaceFactory()->CreatePixelSurface(kE2eMovieW, kE2eMovieH, 32));
        ASSERT_TRUE(soundtest::WaitUntil([&] { return player.UpdateSurface(picture.Get()); }))
            << "no picture at " << position << " ms";
        auto sprite = SpriteAt(picture.Get(), kE2eMovieLeft, kE2eMovieTop, kE2eMovieLeft + kE2eMovieW, kE2eMovieTop + kE2eMovieH);
        sprite->SetShaderOption(1);  // the YUV switch
        renderer.CurrentList().Sprites().assign(1, sprite);
        const std::vector<uint8_t> view = DrawFrame(renderer);
        Keep("riri_e2e_" + std::to_string(step), view, W, H);
        int32_t best = -1;
        double bestPsnr = 0;
        for (int32_t n = 0; n < kE2eFrames; ++n) {
            const double psnr = RiriE2ePsnr(view, shown[size_t(n)]);
            if (psnr > bestPsnr) best = n, bestPsnr = psnr;
        }
        // 42.5 dB and up where llvmpipe has AVX, 40.5 on SSE2 alone; a green
        // weight of the formula off by 0.03 falls below.
        EXPECT_GT(bestPsnr, 39.0) << "at " << position << " ms";
        EXPECT_EQ(best, due) << "at " << position << " ms";
        // Around the movie the view keeps the clear colour.
        EXPECT_EQ(At(view, W, 2, 2), At(view, W, W - 2, H - 2));
        if (best != lastShown) ++distinctShown, lastShown = best;
        sound->device.Advance(kE2eFrameMs);
    }
    EXPECT_GE(distinctShown, kE2eFrames - 2);
    player.Close();
}

}  // namespace
