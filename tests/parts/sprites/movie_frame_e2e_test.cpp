// A movie part on the screen end to end: RGB frames encoded with a WAV
// sound by our movie encoder, opened through the parts view's accessors in
// a part of the game folder, its sound on a numbered channel of the
// process-wide sound engine over the test audio output, all on the runtime's
// virtual clock. Every frame the view advances the movie sprite, whose
// shader turns the player's packed pictures back into colours on a headless
// graphics engine; the frame read back must show the source frame due at
// the channel's position (PSNR above 35 dB), the background colour where no
// picture is due, the clear colour around the part, and nothing once the
// movie is released. With TOVAR_SCREENSHOT_DIR set the frames are kept as
// PNGs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "first_picture_scene.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"
#include "parts_frame_fixture.h"
#include "sound/sound_engine.h"
#include "sound/sound_engine_fixtures.h"
#include "support/audio_analysis.h"
#include "tools/riri/riri_encoder.h"

namespace spritestest {
namespace {

using Frame = std::vector<uint8_t>;

constexpr int32_t kMovieW = 64;
constexpr int32_t kMovieH = 48;
constexpr int32_t kMovieX = 300;  // where the part stands
constexpr int32_t kMovieY = 200;
constexpr int32_t kFrameMs = 40;
constexpr int32_t kFrames = 12;
constexpr int32_t kSoundChannel = 4;
constexpr FrameRgba kBackground{200, 40, 90, 255};
constexpr FrameRgba kClear{0, 0, 0, 255};

// Smooth colour ramps without edges that slide a few levels per frame:
// every frame differs from its neighbours while chroma subsampling costs
// little.
std::vector<uint8_t> SourceFrame(int32_t n) {
    std::vector<uint8_t> rgba(size_t(kMovieW) * kMovieH * 4);
    for (int32_t y = 0; y < kMovieH; ++y)
        for (int32_t x = 0; x < kMovieW; ++x) {
            uint8_t* p = &rgba[(size_t(y) * kMovieW + size_t(x)) * 4];
            p[0] = uint8_t(40 + x * 2 + n * 4);
            p[1] = uint8_t(50 + y * 3 + n * 3);
            p[2] = uint8_t(210 - x * 2 - n * 4);
            p[3] = 255;
        }
    return rgba;
}

class MovieFrameEndToEnd : public CPartsFrameTest {
protected:
    void SetUp() override {
        CPartsFrameTest::SetUp();
        if (HasFatalFailure()) return;
        // The movie's clock is its sound channel's position, which moves only
        // with the virtual clock's mix: every run shows the same frames.
        clock = std::make_unique<soundtest::CVirtualClockSound>();
        // Where the sound engine keeps its volume settings when it goes.
        oldSaveFolder = mainsystem::GetSaveFolder();
        mainsystem::SetSaveFolder(dir.Internal("SaveData") + "\\");
        ASSERT_TRUE(murrin::CreateSoundEngine());
        ASSERT_TRUE(murrin::GetSoundEngine()->InitWith(soundenginetest::EXText(soundenginetest::kGroupTableText),
                                                       common::CInterfacePtr<murrin::ISoundBufferFactory>(
                                                           clock->Factory(), common::kAddRef),
                                                       &clock->timer, dir.InternalPath(), "code.ain", false));
        for (int32_t n = 0; n < kFrames; ++n) sources.push_back(SourceFrame(n));
        std::vector<riritools::SRiriYuv> frames;
        for (const auto& rgba : sources)
            frames.push_back(riritools::RiriYuvFromRgba(rgba.data(), kMovieW, kMovieH, kMovieW * 4));
        riritools::SRiriMovie movie = riritools::RiriEncodeFrames(frames, kFrameMs, "IBBP", 2);
        movie.sound = soundenginetest::ToneWav(kFrames * kFrameMs);
        const std::vector<uint8_t> bytes = riritools::WriteRiriMovie(movie);
        dir.WriteFile("movie.riri", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        partsengine::RegisterPartsView();
        part = map->GetOrCreateComponent(1);
        part->GetModel().PosX = float(kMovieX);
        part->GetModel().PosY = float(kMovieY);
    }
    void TearDown() override {
        part.reset();
        map.reset();
        murrin::DestroySoundEngine();
        mainsystem::SetSaveFolder(oldSaveFolder);
        clock.reset();
        partsengine::ResetViewTypes();
        CPartsFrameTest::TearDown();
    }

    partsengine::CGUIPartsView& View() { return CFirstPictureScene::View(part); }

    // The view drawn as the component update does, then the frame begun as
    // the main view begins it: the textures that nothing but the engine's
    // cache holds any more go first (the movie's frame surfaces take turns,
    // and each gets a new texture when it is shown again).
    Frame Draw(const std::string& keepAs) {
        CFirstPictureScene::Compose(*part);
        part->GetView()->Update(kFrameMs, part->GetDrawState(), 0, 0);
        std::vector<partsengine::CLLParts*> none;
        part->GetView()->CollectParts(none, false);
        EXPECT_TRUE(engine->BeginFrame());
        Frame frame = DrawFrame();
        KeepFrame(keepAs, frame);
        return frame;
    }

    // PSNR in dB of the movie's place in the frame (RGB) against a source.
    static double Psnr(const Frame& frame, const std::vector<uint8_t>& source) {
        double sum = 0;
        for (int32_t y = 0; y < kMovieH; ++y)
            for (int32_t x = 0; x < kMovieW; ++x) {
                const FrameRgba shown = FramePixel(frame, kMovieX + x, kMovieY + y);
                for (size_t c = 0; c < 3; ++c) {
                    const double d = double(shown[c]) - source[(size_t(y) * kMovieW + size_t(x)) * 4 + c];
                    sum += d * d;
                }
            }
        const double mse = sum / (double(kMovieW) * kMovieH * 3);
        return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
    }

    // Every pixel of the movie's place shows the colour, within 2 levels.
    static ::testing::AssertionResult AreaShows(const Frame& frame, const FrameRgba& colour) {
        for (int32_t y = 0; y < kMovieH; ++y)
            for (int32_t x = 0; x < kMovieW; ++x) {
                ::testing::AssertionResult near = ColourNear(FramePixel(frame, kMovieX + x, kMovieY + y), colour);
                if (!near) return near << " at " << x << ", " << y;
            }
        return ::testing::AssertionSuccess();
    }

    // The clear colour on a ring just outside the movie's place.
    static ::testing::AssertionResult ClearAround(const Frame& frame) {
        for (int32_t x = -2; x < kMovieW + 2; ++x)
            for (const int32_t y : {-2, -1, kMovieH, kMovieH + 1}) {
                ::testing::AssertionResult near = ColourNear(FramePixel(frame, kMovieX + x, kMovieY + y), kClear);
                if (!near) return near << " at " << x << ", " << y;
            }
        for (int32_t y = 0; y < kMovieH; ++y)
            for (const int32_t x : {-2, -1, kMovieW, kMovieW + 1}) {
                ::testing::AssertionResult near = ColourNear(FramePixel(frame, kMovieX + x, kMovieY + y), kClear);
                if (!near) return near << " at " << x << ", " << y;
            }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<soundtest::CVirtualClockSound> clock;
    std::string oldSaveFolder;
    std::vector<std::vector<uint8_t>> sources;
    partstest::CNotingObserver messages;
    std::unique_ptr<partsengine::CPartsListMap> map = std::make_unique<partsengine::CPartsListMap>(&messages, nullptr);
    std::shared_ptr<partsengine::CGUIComponent> part;
};

TEST_F(MovieFrameEndToEnd, FramesDueAtTheSoundPositionShowOverTheBackgroundColour) {
    ASSERT_TRUE(View().SetMovie("movie.riri", kSoundChannel, 0, kBackground[0], kBackground[1], kBackground[2], 1));
    EXPECT_EQ(View().GetMovieLength(1), kFrames * kFrameMs);
    EXPECT_EQ(View().GetWidth(1), kMovieW);

    // Not playing: no picture is due, the background colour stands there.
    const Frame waiting = Draw("movie_waiting");
    EXPECT_TRUE(AreaShows(waiting, kBackground));
    EXPECT_TRUE(ClearAround(waiting));

    ASSERT_TRUE(View().PlayMovie(0, 1));
    int32_t lastShown = -1;
    int32_t distinctShown = 0;
    for (int32_t step = 0; step < 2 * kFrames && !View().IsMovieEnd(1); ++step) {
        const int32_t position = View().GetMoviePosition(1);
        const int32_t due = std::min(position / kFrameMs, kFrames - 1);
        const Frame frame = Draw("movie_" + std::to_string(step));
        int32_t best = -1;
        double bestPsnr = 0;
        for (int32_t n = 0; n < kFrames; ++n) {
            const double psnr = Psnr(frame, sources[size_t(n)]);
            if (psnr > bestPsnr) best = n, bestPsnr = psnr;
        }
        EXPECT_GT(bestPsnr, 35.0) << "step " << step << " at " << position << " ms";
        EXPECT_EQ(best, due) << "step " << step << " at " << position << " ms";
        EXPECT_TRUE(ClearAround(frame)) << "step " << step;
        if (best != lastShown) ++distinctShown, lastShown = best;
        clock->Run(uint32_t(kFrameMs));
    }
    EXPECT_TRUE(View().IsMovieEnd(1));
    EXPECT_GE(distinctShown, kFrames - 1);
    EXPECT_EQ(clock->StepTimeouts(), 0u);
    // The movie's sound went through the mix.
    EXPECT_GT(testaudio::Rms(clock->Left()), 1000.0);

    // Released, the part shows nothing.
    ASSERT_TRUE(View().ReleaseMovie(1));
    const Frame released = Draw("movie_released");
    EXPECT_TRUE(AreaShows(released, kClear));
    EXPECT_EQ(TakeLog(), "");
}

}  // namespace
}  // namespace spritestest
