// The flat player's clock: steps per update from the play time and the rate,
// restart, pause, forward and backward seeks, the silent play-through after a
// load, and the bound on steps per call.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "flat_playback_fixture.h"
#include "parts/core/frame_update.h"
#include "parts/flat/flat_emitter.h"
#include "parts/flat/flat_player.h"

namespace flattest {
namespace {

using partsengine::CFlatPlayer;

class FlatPlayer : public FlatPlayback {
protected:
    std::shared_ptr<partsengine::CFlatData> Flat(int32_t fps, int32_t frames = 400,
                                                 std::vector<flattools::SLayerSpec> more = {}) {
        more.insert(more.begin(), PictureLayer("pic", "hero", 0, frames));
        return MakeFlat(more, {CGEntry("hero"), {"click", flattools::kEntrySound, WAV(3), {}, {}}}, fps);
    }
    // The frames each of n updates steps, with ms added before each.
    std::vector<int> StepsPerUpdate(CFlatPlayer& player, int32_t ms, int n) {
        std::vector<int> steps;
        for (int i = 0; i < n; ++i) {
            const int before = player.GetFrame();
            player.AddElapsed(ms);
            player.Update();
            steps.push_back(player.GetFrame() - before);
        }
        return steps;
    }
    int Frame(const CFlatPlayer& player) const { return player.GetRoot()->GetCurrentFrame(); }

    std::shared_ptr<std::atomic<int>> clicks = std::make_shared<std::atomic<int>>(0);
};

TEST_F(FlatPlayer, TheClockTurnsMillisecondsTimesTheRateIntoSteps) {
    CFlatPlayer player(nullptr, nullptr, &pairs);
    ASSERT_TRUE(player.SetData(Flat(30)));
    // Time added before the first update is lost; it evaluates frame 0.
    player.AddElapsed(5000);
    player.Update();
    EXPECT_EQ(Frame(player), 0);
    EXPECT_EQ(StepsPerUpdate(player, 50, 6), (std::vector<int>{1, 2, 1, 2, 1, 2}));

    CFlatPlayer sixty(nullptr, nullptr, &pairs);
    ASSERT_TRUE(sixty.SetData(Flat(60)));
    sixty.Update();
    const std::vector<int> steps = StepsPerUpdate(sixty, 16, 60);
    for (int n = 1; n <= 60; ++n) EXPECT_EQ(steps[size_t(n - 1)], n % 25 == 1 ? 0 : 1) << "update " << n;

    // Half the rate: 100 ms make 50.
    pairs.rate = 0.5f;
    CFlatPlayer half(nullptr, nullptr, &pairs);
    ASSERT_TRUE(half.SetData(Flat(30)));
    half.Update();
    EXPECT_EQ(StepsPerUpdate(half, 100, 4), (std::vector<int>{1, 2, 1, 2}));
    pairs.rate = 1.0f;
}

TEST_F(FlatPlayer, ZeroAndNegativeFpsKeepThePlainArithmetic) {
    CFlatPlayer zero(nullptr, nullptr, &pairs);
    ASSERT_TRUE(zero.SetData(Flat(0)));
    zero.Update();
    EXPECT_EQ(StepsPerUpdate(zero, 50, 5), (std::vector<int>{0, 0, 0, 0, 0}));

    CFlatPlayer negative(nullptr, nullptr, &pairs);
    ASSERT_TRUE(negative.SetData(Flat(-30)));
    negative.Update();
    EXPECT_EQ(StepsPerUpdate(negative, 50, 5), (std::vector<int>{1, 1, 1, 1, 1}));

    // Milliseconds times the rate past the int range count as the int
    // minimum, and the sum is formed in 64 bits.
    CFlatPlayer far(nullptr, nullptr, &pairs);
    ASSERT_TRUE(far.SetData(Flat(30)));
    far.Update();
    pairs.rate = 3.0e9f;
    for (int i = 0; i < 8; ++i) far.AddElapsed(INT32_MAX);
    EXPECT_EQ(far.GetElapsed(), 8 * int64_t(INT32_MIN));
    far.Update();
    EXPECT_EQ(Frame(far), 1);
    pairs.rate = 1.0f;
}

TEST_F(FlatPlayer, APauseDoesNotCatchUpAndARestartEvaluatesFrameZero) {
    CFlatPlayer player(nullptr, nullptr, &pairs);
    ASSERT_TRUE(player.SetData(Flat(30)));
    player.Update();
    StepsPerUpdate(player, 50, 2);
    EXPECT_EQ(Frame(player), 3);
    player.SetPaused(true);
    EXPECT_EQ(StepsPerUpdate(player, 500, 3), (std::vector<int>{0, 0, 0}));
    player.SetPaused(false);
    EXPECT_EQ(StepsPerUpdate(player, 50, 2), (std::vector<int>{1, 2}));
    player.Restart();
    EXPECT_TRUE(player.IsRestartPending());
    player.AddElapsed(1000);
    player.Update();
    EXPECT_EQ(Frame(player), 0);
    // Setting the same flat again changes nothing.
    const auto data = player.GetData();
    EXPECT_TRUE(player.SetData(std::const_pointer_cast<partsengine::CFlatData>(data)));
    EXPECT_FALSE(player.IsRestartPending());
    EXPECT_FALSE(player.SetData(nullptr));
}

TEST_F(FlatPlayer, AForwardSeekStepsSilentlyAndABackwardSeekKeepsTheClock) {
    pairs.AddSoundPair("click", "counted", common::CInterfacePtr<partsengine::ISound>(new CCountingSound(clicks)));
    CFlatPlayer player(nullptr, nullptr, &pairs);
    ASSERT_TRUE(player.SetData(Flat(30, 400, {SoundLayer("sound", "click", {3, 12, 14, 15})})));
    player.Update();
    StepsPerUpdate(player, 50, 6);
    ASSERT_EQ(Frame(player), 9);
    EXPECT_TRUE(player.SeekFrame(14));
    EXPECT_EQ(player.GetFrame(), 14);
    EXPECT_EQ(Frame(player), 9);
    const int before = clicks->load();
    player.Update();
    EXPECT_EQ(Frame(player), 14);
    // Frame 12 was passed silently; 14, the final step, played.
    EXPECT_EQ(clicks->load(), before + 1);
    // A seek to the current frame re-evaluates it: its key does not play again.
    player.SeekFrame(14);
    player.Update();
    EXPECT_EQ(Frame(player), 14);
    EXPECT_EQ(clicks->load(), before + 1);

    // Backward: the frame is set, the next update evaluates it, and the
    // clock runs on from 350 ms (a cleared clock would give 0, 1, 1, 1).
    EXPECT_EQ(StepsPerUpdate(player, 50, 1), (std::vector<int>{1}));
    ASSERT_EQ(player.GetElapsed(), 350);
    EXPECT_TRUE(player.SeekFrame(2));
    EXPECT_EQ(Frame(player), 2);
    EXPECT_EQ(player.GetElapsed(), 350);
    player.AddElapsed(50);  // lost: a restart is pending
    player.Update();
    EXPECT_EQ(Frame(player), 2);
    EXPECT_EQ(StepsPerUpdate(player, 25, 4), (std::vector<int>{1, 1, 0, 1}));
}

TEST_F(FlatPlayer, PlayThroughSilentlyStopsAtTheEndAStopKeyOrAJump) {
    struct SCase {
        std::vector<flattools::SLayerSpec> script;
        int afterPlayThrough;
        int afterUpdate;
    };
    const SCase cases[] = {
        {{}, 19, 20},
        {{ScriptLayer("s", {{5, -1, true}})}, 5, 5},
        {{ScriptLayer("s", {{10, 0}})}, 1, 2},
    };
    for (const SCase& c : cases) {
        CFlatPlayer player(nullptr, nullptr, &pairs);
        ASSERT_TRUE(player.SetData(Flat(30, 21, c.script)));
        player.PlayThroughSilently();
        EXPECT_EQ(Frame(player), c.afterPlayThrough);
        player.Update();
        EXPECT_EQ(Frame(player), c.afterUpdate);
    }
}

TEST_F(FlatPlayer, StepsPerCallAreBoundedAndEveryShorterRunIsWhole) {
    flattools::SLayerSpec far = PictureLayer("far", "hero", 2000000000, 1);
    CFlatPlayer player(nullptr, nullptr, &pairs);
    ASSERT_TRUE(player.SetData(Flat(60, 10, {far})));
    ASSERT_EQ(player.GetEndFrame(), 2000000000);
    player.Update();
    EXPECT_TRUE(player.SeekFrame(1000000000));
    EXPECT_EQ(player.GetFrame(), 1000000000);
    player.Update();
    EXPECT_EQ(Frame(player), partsengine::kFlatMaxStepsPerCall);
    // A catch-up of a day's play time.
    player.AddElapsed(86400000);
    player.Update();
    EXPECT_EQ(Frame(player), 2 * partsengine::kFlatMaxStepsPerCall);
    // A shorter catch-up is taken whole.
    player.AddElapsed(1000);
    player.Update();
    EXPECT_EQ(Frame(player), 2 * partsengine::kFlatMaxStepsPerCall + 60);

    CFlatPlayer through(nullptr, nullptr, &pairs);
    ASSERT_TRUE(through.SetData(Flat(60, 10, {far})));
    through.PlayThroughSilently();
    EXPECT_EQ(Frame(through), partsengine::kFlatMaxStepsPerCall - 1);
}

TEST_F(FlatPlayer, StepsTimesLayersPerCallAreBoundedAndAFewLayersStillSeekFar) {
    // 2,000 picture layers of one frame and one far away: each step of a
    // far seek, a catch-up or a play-through updates them all.
    std::vector<flattools::SLayerSpec> many{PictureLayer("far", "hero", 1000000, 1)};
    for (int l = 0; l < 2000; ++l) many.push_back(PictureLayer("l" + std::to_string(l), "hero", 0, 1));
    const auto wide = Flat(60, 10, many);
    constexpr int64_t kMostSteps = partsengine::kFlatMaxLayerStepsPerCall / 2000;
    constexpr int64_t kFewestSteps = partsengine::kFlatMaxLayerStepsPerCall / 4010;
    CFlatPlayer player(nullptr, nullptr, &pairs);
    ASSERT_TRUE(player.SetData(wide));
    player.Update();
    EXPECT_TRUE(player.SeekFrame(500000));
    player.Update();
    const int64_t seeked = Frame(player);
    EXPECT_LE(seeked, kMostSteps);
    EXPECT_GE(seeked, kFewestSteps);
    player.AddElapsed(86400000);
    player.Update();
    EXPECT_EQ(Frame(player), 2 * seeked);
    CFlatPlayer through(nullptr, nullptr, &pairs);
    ASSERT_TRUE(through.SetData(wide));
    through.PlayThroughSilently();
    EXPECT_EQ(Frame(through), seeked - 1);

    // A flat of 100 layers seeks 5,000 frames in one update, whole.
    many.resize(97);
    CFlatPlayer few(nullptr, nullptr, &pairs);
    ASSERT_TRUE(few.SetData(Flat(60, 10, many)));
    few.Update();
    EXPECT_TRUE(few.SeekFrame(5000));
    few.Update();
    EXPECT_EQ(Frame(few), 5000);
}

// Everything a timeline instance carries between steps, its nested ones' and
// its layers' with it, as text to compare.
void Describe(const partsengine::CFlatTimeLineInstance& t, std::string& out) {
    out += "[" + std::to_string(t.GetCurrentFrame()) + (t.IsStopped() ? " stop" : "") +
           (t.IsFirstFrame() ? " first" : "") + " jump " + std::to_string(t.GetPendingJump());
    for (const auto& layer : t.GetLayers()) {
        out += " L" + std::to_string(layer->GetCurrentFrame());
        if (const auto* picture = layer->GetPicture()) out += " p" + std::to_string(picture->GetShownFrame());
        if (const auto* emitter = layer->GetEmitter())
            out += " e" + std::to_string(emitter->GetHistorySize()) + "/" + std::to_string(emitter->GetUsedSlotCount());
        if (const auto* nested = layer->GetNested()) Describe(*nested, out);
    }
    out += "]";
}

std::string Describe(const CFlatPlayer& player) {
    std::string out;
    Describe(*player.GetRoot(), out);
    return out;
}

TEST_F(FlatPlayer, PlayersOfOneFlatTakeOverItsPlayThroughAndPlayOnAsTheFirst) {
    // "inner" loops frames 2 to 7; "halt" stops at its frame 4; a layer
    // keyed late or ending early makes its nested timeline late or drops it.
    std::vector<flattools::SLibraryEntrySpec> library = {
        CGEntry("hero"),
        {"inner", flattools::kEntryTimeLine,
         TimeLinePayload({PictureLayer("p", "hero", 0, 8), ScriptLayer("loop", {{7, 2}})}), {}, {}},
        {"halt", flattools::kEntryTimeLine,
         TimeLinePayload({PictureLayer("p", "hero", 0, 10), ScriptLayer("stop", {{4, -1, true}})}), {}, {}},
    };
    std::vector<flattools::SLibraryEntrySpec> sparkling = library;
    sparkling.push_back(CGEntry("spark"));
    sparkling.push_back(
        {"sparks", flattools::kEntryEmitter, flattools::CFlatWriter(15, true).EmitterPayload(SampleEmitter()), {}, {}});
    const std::vector<flattools::SLayerSpec> nested = {
        PictureLayer("loopy", "inner", 0, 40), PictureLayer("late", "inner", 12, 28),
        PictureLayer("gone", "inner", 0, 30), PictureLayer("halted", "halt", 0, 40)};
    struct SCase {
        const char* name;
        std::vector<flattools::SLayerSpec> more;
        bool kept;
        int afterPlayThrough;
    };
    const auto with = [&](std::vector<flattools::SLayerSpec> more) {
        more.insert(more.begin(), nested.begin(), nested.end());
        return more;
    };
    const SCase cases[] = {
        {"pictures alone", {}, true, 38},
        {"nested timelines", with({}), true, 38},
        {"a stop key", with({ScriptLayer("s", {{25, -1, true}})}), true, 25},
        {"a jump key", with({ScriptLayer("s", {{20, 5}})}), true, 6},
        // An emitter's particles have a history of their own: played again.
        {"an emitter", with({PictureLayer("e", "sparks", 0, 40)}), false, 38},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<flattools::SLayerSpec> layers = c.more;
        layers.insert(layers.begin(), PictureLayer("pic", "hero", 0, 40));
        const auto flat = MakeFlat(layers, c.kept ? library : sparkling, 30);
        ASSERT_NE(flat, nullptr);
        CFlatPlayer first(nullptr, nullptr, &pairs);
        ASSERT_TRUE(first.SetData(flat));
        first.PlayThroughSilently();
        EXPECT_EQ(Frame(first), c.afterPlayThrough);
        EXPECT_EQ(flat->GetPlayThrough() != nullptr, c.kept);
        CFlatPlayer second(nullptr, nullptr, &pairs);
        ASSERT_TRUE(second.SetData(flat));
        second.PlayThroughSilently();
        EXPECT_EQ(Describe(second), Describe(first));
        for (int update = 0; update < 8; ++update) {
            for (CFlatPlayer* player : {&first, &second}) {
                player->AddElapsed(40);
                player->Update();
            }
            EXPECT_EQ(Describe(second), Describe(first)) << "update " << update;
        }
    }

    // Only a player just given its flat takes it over: one that has played
    // a step plays through from there.
    const auto flat = Flat(30, 21);
    CFlatPlayer fresh(nullptr, nullptr, &pairs);
    ASSERT_TRUE(fresh.SetData(flat));
    fresh.PlayThroughSilently();
    ASSERT_NE(flat->GetPlayThrough(), nullptr);
    CFlatPlayer stepped(nullptr, nullptr, &pairs);
    ASSERT_TRUE(stepped.SetData(flat));
    stepped.Update();
    stepped.PlayThroughSilently();
    EXPECT_EQ(Frame(fresh), 19);
    EXPECT_EQ(Frame(stepped), 20);
}

TEST_F(FlatPlayer, TheLayerInstancesAPlayerMakesAreCountedFromTheFlatAsItsRootCountsThem) {
    const auto limit = partsengine::kFlatMaxLayerInstances;
    // A chain of timelines each showing the next, t0 on the main timeline.
    const auto chain = [](int levels) {
        std::vector<flattools::SLibraryEntrySpec> library{CGEntry("hero")};
        for (int i = 0; i < levels; ++i)
            library.push_back({"t" + std::to_string(i), flattools::kEntryTimeLine,
                               TimeLinePayload({PictureLayer("p", "hero", 0, 2),
                                                PictureLayer("n", "t" + std::to_string(i + 1), 0, 2)}),
                               {}, {}});
        return library;
    };
    std::vector<flattools::SLayerSpec> wide;
    for (int64_t l = 0; l < limit + 1; ++l) wide.push_back(PictureLayer("w" + std::to_string(l), "hero", 0, 1));
    struct SCase {
        const char* name;
        std::vector<flattools::SLayerSpec> layers;
        std::vector<flattools::SLibraryEntrySpec> library;
        int64_t counted;
        bool asMade;  // else the limit, the player making as many as fit
    };
    const SCase cases[] = {
        {"pictures", {PictureLayer("a", "hero", 0, 2), PictureLayer("b", "hero", 0, 2)}, {CGEntry("hero")}, 2, true},
        {"nested with key layers",
         {PictureLayer("a", "hero", 0, 2), PictureLayer("x", "inner", 0, 2), PictureLayer("y", "inner", 0, 2)},
         {CGEntry("hero"),
          {"inner", flattools::kEntryTimeLine,
           TimeLinePayload({PictureLayer("p", "hero", 0, 8), ScriptLayer("loop", {{7, 2}})}), {}, {}}},
         3 + 2 * 2, true},
        {"itself", {PictureLayer("s", "self", 0, 2)},
         {{"self", flattools::kEntryTimeLine, TimeLinePayload({PictureLayer("again", "self", 0, 2)}), {}, {}}}, 2,
         true},
        // The main timeline and 64 levels below it; the 65th is not made.
        {"a chain past the nesting", {PictureLayer("top", "t0", 0, 2)}, chain(80), 1 + 64 * 2, true},
        {"a chain at the nesting", {PictureLayer("top", "t0", 0, 2)}, chain(64), 1 + 64 * 2, true},
        {"a fan past the limit", {PictureLayer("top", "L0", 0, 2)}, FanOutLibrary(10), limit, false},
        {"a main timeline past the limit", wide, {CGEntry("hero")}, 0, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto flat = MakeFlat(c.layers, c.library, 30);
        ASSERT_NE(flat, nullptr);
        const int64_t counted = partsengine::FlatPlayerWork(*flat).layerInstances;
        EXPECT_EQ(counted, c.counted);
        CFlatPlayer player(nullptr, nullptr, &pairs);
        player.SetData(flat);
        const int64_t made = player.GetRoot()->GetLayerInstanceTotal();
        if (c.asMade)
            EXPECT_EQ(made, counted);
        else
            EXPECT_GT(made, limit - 16);
        // Kept with the flat.
        EXPECT_EQ(flat->GetPlayerWork().layerInstances, counted);
    }
}

class CFrameBudgetHost final : public CQuietFlatHost {
public:
    void ReportFrameStepBudget() override { ++reports; }
    int reports = 0;
};

TEST_F(FlatPlayer, AFramesLayerStepsAreBoundedThePlayersPastThemSteppedAtALaterFrameAndToldOnce) {
    // Two picture layers and the main timeline's sound layer: each step of a
    // player updates four; a seek of
    // 2^16 - 7 frames weighs 2^18 with its last step, a quarter of the
    // frame's budget.
    static_assert(partsengine::kFlatLayerStepsPerFrame == int64_t{1} << 20);
    static_assert(partsengine::kFlatFinalStepWeight == 8);
    constexpr int32_t kSeek = (1 << 16) - 7;
    struct SCase {
        int players;
        int stepped;
        int reports;
    };
    for (const SCase& c : {SCase{4, 4, 0}, SCase{5, 4, 1}, SCase{7, 4, 1}}) {
        SCOPED_TRACE(c.players);
        const auto flat = Flat(60, 10, {PictureLayer("far", "hero", 200000, 1)});
        CFrameBudgetHost host;
        std::vector<std::unique_ptr<CFlatPlayer>> players;
        for (int i = 0; i < c.players; ++i) {
            players.push_back(std::make_unique<CFlatPlayer>(&host, nullptr, &pairs));
            ASSERT_TRUE(players.back()->SetData(flat));
            players.back()->Update();
            ASSERT_TRUE(players.back()->SeekFrame(kSeek));
        }
        {
            const partsengine::CFrameUpdateScope frame;
            for (const auto& player : players) player->Update();
        }
        int stepped = 0;
        for (const auto& player : players) stepped += Frame(*player) == kSeek;
        EXPECT_EQ(stepped, c.stepped);
        EXPECT_EQ(host.reports, c.reports);
        // The next frame the others have a step each, and the rest their seek.
        {
            const partsengine::CFrameUpdateScope frame;
            for (const auto& player : players) player->Update();
        }
        for (size_t i = 0; i < players.size(); ++i) EXPECT_EQ(Frame(*players[i]), kSeek) << i;
        // Outside a frame update nothing is counted.
        for (const auto& player : players) ASSERT_TRUE(player->SeekFrame(2 * kSeek));
        for (const auto& player : players) player->Update();
        for (size_t i = 0; i < players.size(); ++i) EXPECT_EQ(Frame(*players[i]), 2 * kSeek) << i;
    }
}

TEST_F(FlatPlayer, WithoutAFlatNothingMoves) {
    CFlatPlayer player(nullptr, nullptr, &pairs);
    player.Update();
    player.PlayThroughSilently();
    EXPECT_FALSE(player.SeekFrame(3));
    EXPECT_FALSE(player.SeekToEnd());
    EXPECT_EQ(player.GetFrame(), 0);
    EXPECT_EQ(player.GetEndFrame(), -1);
    EXPECT_TRUE(player.IsAtEnd());
    EXPECT_FALSE(player.HitTest(0, 0, false));

    ASSERT_TRUE(player.SetData(Flat(30, 12)));
    EXPECT_FALSE(player.IsAtEnd());
    EXPECT_TRUE(player.SeekToEnd());
    player.Update();
    EXPECT_TRUE(player.IsAtEnd());
    EXPECT_EQ(Frame(player), 11);
    player.ClearData();
    EXPECT_EQ(player.GetRoot(), nullptr);
    EXPECT_TRUE(player.IsAtEnd());
}

}  // namespace
}  // namespace flattest
