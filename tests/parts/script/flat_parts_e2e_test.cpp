// A flat on a part end to end: the playback scene and its companion sound in
// the game's flat archive, read by the parts engine's flat file manager,
// played by a part's flat sprite through the engine's frame on a 16 ms
// virtual clock, drawn by the sprite engine on the headless graphics engine,
// its sounds mixed by the sound engine into a WAV on the same clock. The
// frames show the scene's pictures in order; the mix holds the companion
// sound once at the start and the nested timeline's ping once a loop. The
// GUI state saved and loaded into a fresh engine gives back the name pairs
// and the rate, the frame a silent play-through reaches (the end, or for a
// flat that loops, one after its jump target) and raises no Created.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "parts/core/event_subject.h"
#include "parts/core/gui_message_list.h"
#include "parts/flat/flat_file_manager.h"
#include "parts/flat/flat_sprite.h"
#include "parts/script/parts_script_fixture.h"
#include "sound/sound_engine.h"
#include "sound/sound_engine_fixtures.h"
#include "support/audio_analysis.h"
#include "support/fake_int_array.h"
#include "tools/flat/flat_scenes.h"
#include "tools/qpk/qpk_writer.h"

namespace flattest {
namespace {

constexpr int32_t kSceneNumber = 5;
constexpr int32_t kLoopNumber = 6;
constexpr int32_t kUpdateMs = 16;

class FlatPartsEndToEnd : public partsscripttest::CPartsScriptTest {
protected:
    void SetUp() override {
        CPartsScriptTest::SetUp();
        if (HasFatalFailure()) return;
        system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
        system.Register(kIID_IDebugMode, static_cast<IDebugMode*>(&debugMode));
        // The sounds play on the virtual clock's mix: every run writes the
        // same WAV.
        clock = std::make_unique<soundtest::CVirtualClockSound>();
        oldSaveFolder = mainsystem::GetSaveFolder();
        mainsystem::SetSaveFolder(dir.Internal("SaveData") + "\\");
        ASSERT_TRUE(murrin::CreateSoundEngine());
        ASSERT_TRUE(murrin::GetSoundEngine()->InitWith(
            soundenginetest::EXText(soundenginetest::kGroupTableText),
            common::CInterfacePtr<murrin::ISoundBufferFactory>(clock->Factory(), common::kAddRef), &clock->timer,
            dir.InternalPath(), "code.ain", false));
        qpktools::CQPKWriter writer;
        writer.Add("scene", flattools::PlaybackSceneFlat());
        writer.Add("scene" + testsupport::Cp("／效果音"), flattools::PlaybackSceneCompanion());
        writer.Add("loop", flattools::LoopingFlat());
        ASSERT_TRUE(writer.WriteFile(dir.Native("codeFlat.qpk")));
        partsengine::RegisterFlatFileService();
        partsengine::RegisterFlatSprite();
        // The engine's start sets up the flat sounds' channels.
        RestartEngine();
    }
    void TearDown() override {
        partsengine::DestroyPartsEngine();
        partsengine::SetFlatSpriteFactory(nullptr);
        partsengine::SetFlatFileServiceMaker(nullptr);
        murrin::DestroySoundEngine();
        mainsystem::SetSaveFolder(oldSaveFolder);
        clock.reset();
        CPartsScriptTest::TearDown();
    }

    static partsengine::IFlatSpriteControl& Flat(int32_t number) {
        partsengine::IFlatSpriteControl* flat = PartsViewOf(number).GetFlatSprite(1);
        EXPECT_NE(flat, nullptr);
        return *flat;
    }

    // One frame of the engine, then the clock and the mix move on; the frame
    // read back when asked for.
    std::vector<uint8_t> Update(bool draw) {
        Engine().UpdateFrame(kUpdateMs, kUpdateMs, true, 1.0f, 1.0f);
        clock->Run(kUpdateMs);
        if (draw) return DrawFrame();
        Sprites().ClearDrawList();
        timer.now += kUpdateMs;
        return {};
    }

    static bool AnyCreated() {
        const auto& list = Engine().GetMainScene().GetMessages().GetList(partsengine::CGUIMessageList::kMainList);
        for (const partsengine::CGUIMessage& message : list)
            if (message.Code == partsengine::kEventCreated) return true;
        return false;
    }

    testsupport::CFakeDebugMode debugMode;
    std::unique_ptr<soundtest::CVirtualClockSound> clock;
    std::string oldSaveFolder;
};

TEST_F(FlatPartsEndToEnd, APartPlaysTheSceneWithItsSoundsAndKeepsItThroughTheGUIState) {
    ASSERT_TRUE(Flat(kSceneNumber).LoadFlat("scene"));
    ASSERT_TRUE(Flat(kLoopNumber).LoadFlat("loop"));
    const uint64_t start = clock->Now();

    // ---- frames, and where the pings are due: on each entry of the nested
    // timeline's sound frame. On its first entry the scene is paused for
    // eight updates: a frame held is not entered again, and plays nothing
    // more (the sound engine's own 50 ms guard would hide a repeat on the
    // next update only).
    constexpr int kUpdates = 82;
    constexpr int kPausedUpdates = 8;
    std::vector<uint64_t> pingsDue;
    int32_t last = -1;
    int pausedAt = -1;
    for (int update = 0; update < kUpdates; ++update) {
        const bool draw = update == 0 || update == 7 || update == 29 || update == 58;
        if (pausedAt >= 0 && update == pausedAt + kPausedUpdates) Flat(kSceneNumber).SetPaused(false);
        const uint64_t now = clock->Now();
        const std::vector<uint8_t> frame = Update(draw);
        const int32_t f = Flat(kSceneNumber).GetFrame();
        if (update == 0) {
            ASSERT_EQ(f, 0);
        }
        ASSERT_LE(f, last + 1) << "a 16 ms update steps at most once at 30 frames a second";
        if (f != last && f % flattools::kSceneInnerLoop == flattools::kSceneInnerSoundFrame)
            pingsDue.push_back(now - start);
        if (f == flattools::kSceneInnerSoundFrame && pausedAt < 0) {
            pausedAt = update + 1;
            Flat(kSceneNumber).SetPaused(true);
        }
        last = f;
        if (!draw) continue;
        KeepFrame("flat_parts_frame_" + std::to_string(update), frame);
        for (const std::string& problem : flattools::PlaybackSceneProblems(frame, kFrameWidth, f))
            ADD_FAILURE() << "update " << update << ": " << problem;
    }
    // About 74 updates of 16 ms at 30 frames a second besides the paused
    // ones: past the sixth ping's frame.
    EXPECT_GE(last, 5 * flattools::kSceneInnerLoop + flattools::kSceneInnerSoundFrame);
    ASSERT_EQ(pingsDue.size(), 6u);
    clock->Run(200);

    // ---- the mix: 10 ms windows from the start of the first update.
    const std::vector<double> mix = clock->Left();
    ASSERT_GT(mix.size(), size_t(start + kUpdates * kUpdateMs) * 441 / 10);
    const std::vector<double> played(mix.begin() + std::ptrdiff_t(start * 441 / 10), mix.end());
    const auto bursts = [&](double hz) { return testaudio::ToneBursts(played, 44100.0, hz, 441, 800.0); };
    // The companion sound once, from the first update, for its whole length.
    const auto companion = bursts(flattools::kSceneCompanionHz);
    ASSERT_EQ(companion.size(), 1u);
    EXPECT_LE(companion[0].first, 441u * 2);
    EXPECT_NEAR(double(companion[0].windows), flattools::kSceneCompanionMs / 10.0, 2.0);
    // The ping once a loop, each where its frame was entered, each one
    // sound (two at once would sum to twice the level).
    const auto pings = bursts(flattools::kScenePingHz);
    ASSERT_EQ(pings.size(), pingsDue.size());
    for (size_t i = 0; i < pings.size(); ++i) {
        EXPECT_NEAR(double(pings[i].first) / 44.1, double(pingsDue[i]), 20.0) << "ping " << i;
        EXPECT_NEAR(double(pings[i].windows), flattools::kScenePingMs / 10.0, 2.0) << "ping " << i;
        EXPECT_NEAR(pings[i].peak, pings[0].peak, pings[0].peak * 0.2) << "ping " << i;
    }

    // ---- the GUI state: two CG pairs, a sound pair and a rate of 0.5.
    partsengine::IFlatSpriteControl& scene = Flat(kSceneNumber);
    scene.AddCGNamePair("blue", "green");
    scene.AddCGNamePair("red", "loop0");
    scene.AddSoundNamePair("ping", "none");
    scene.SetRate(0.5f);
    Update(false);
    const int32_t loopFrame = Flat(kLoopNumber).GetFrame();
    EXPECT_GT(loopFrame, 1) << "the looping flat is somewhere in its loop when saved";
    Engine().GetMainScene().GetMessages().ClearAll();
    testsupport::CFakeIntArray state;
    ASSERT_TRUE(Engine().SaveGUIState(&state, true));

    RestartEngine();
    ASSERT_TRUE(Engine().LoadGUIState(&state));
    partsengine::IFlatSpriteControl& loaded = Flat(kSceneNumber);
    EXPECT_EQ(loaded.GetFlatName(), "scene");
    EXPECT_EQ(loaded.FindCGReplacement("blue"), "green");
    EXPECT_EQ(loaded.FindCGReplacement("red"), "loop0");
    EXPECT_EQ(loaded.FindSoundReplacement("ping"), "none");
    EXPECT_EQ(loaded.GetRate(), 0.5f);
    // The play-through stops a step before the end frame (the next update
    // takes it); the looping flat's one step after its jump target.
    EXPECT_EQ(loaded.GetFrame(), flattools::kSceneFrames - 2);
    EXPECT_EQ(Flat(kLoopNumber).GetFrame(), 1);
    EXPECT_FALSE(AnyCreated());

    // The pairs show at the next draw: green for blue (100 x 50 from 120,
    // 120), the small loop0 picture for red (12 x 8 from 100, 100).
    const std::vector<uint8_t> frame = Update(true);
    EXPECT_EQ(loaded.GetFrame(), flattools::kSceneFrames - 1);
    EXPECT_EQ(Flat(kLoopNumber).GetFrame(), 2);
    KeepFrame("flat_parts_frame_loaded", frame);
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(frame, 105, 104), {200, 0, 0, 255}));
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(frame, 130, 130), {20, 220, 20, 255}));
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(frame, 210, 160), {20, 220, 20, 255}));
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(frame, 320, 120),
                                         flattools::kSceneMotion[((flattools::kSceneFrames - 1) / 2) % 3]));
    EXPECT_FALSE(AnyCreated());
}

}  // namespace
}  // namespace flattest
