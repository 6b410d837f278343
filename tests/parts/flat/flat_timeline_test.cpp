// Timeline evaluation: steps up to the end frame, jump and stop keys with
// the visited list, sound keys once per entry, keys composed per frame,
// nested timelines that come and go with their keys, layer switches, and
// nesting that cannot run away (self-nesting, depth, fan-out).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "flat_playback_fixture.h"
#include "parts/core/draw_state.h"
#include "parts/flat/flat_timeline.h"

namespace flattest {
namespace {

using partsengine::CFlatLayerInstance;
using partsengine::CFlatTimeLineInstance;

// Plays small flats built in memory and checks where each step leaves the timeline, its layers and
// its sounds. A root instance is advanced through Steps; a step moves to a frame, follows its
// script keys, and then updates the picture layers and nested timelines and plays sound keys. The
// root's frame and a layer's frame are compared separately, because a step can move the root
// without updating the layers. Sounds are counted through a replacement registered in the
// fixture's pair table, which has to be there before the flat is played.
class FlatTimeLine : public FlatPlayback {
protected:
    // A root instance playing the flat's main timeline.
    std::unique_ptr<CFlatTimeLineInstance> Play(const std::shared_ptr<partsengine::CFlatData>& flat) {
        // The root gets null for its first three arguments and shares the fixture's pair table, so
        // the replacements registered there apply to it.
        auto root = std::make_unique<CFlatTimeLineInstance>(nullptr, nullptr, nullptr, &pairs);
        EXPECT_TRUE(root->SetData(flat, flat->TimeLine));
        return root;
    }
    void Steps(CFlatTimeLineInstance& root, int n) {
        // The fixture's draw state is passed on each step, so a test that changes state.Visible
        // affects the steps after it.
        for (int i = 0; i < n; ++i) root.Advance(true, state, true);
    }
    // The sound "click" of the flat plays through a counting replacement.
    void CountClicks() {
        pairs.AddSoundPair("click", "counted",
                           common::CInterfacePtr<partsengine::ISound>(new CCountingSound(clicks)));
    }
    static flattools::SLibraryEntrySpec Click() { return {"click", flattools::kEntrySound, WAV(3), {}, {}}; }

    std::shared_ptr<std::atomic<int>> clicks = std::make_shared<std::atomic<int>>(0);
};

TEST_F(FlatTimeLine, StepsShowFrameZeroFirstAndStayOnTheEndFrame) {
    const auto flat = MakeFlat({PictureLayer("pic", "hero", 0, 10)}, {CGEntry("hero")});
    // Ten frames are numbered 0 to 9, so the end frame is one less than the count.
    ASSERT_EQ(flat->TimeLine->EndFrame, 9);
    auto root = Play(flat);
    const CFlatLayerInstance& layer = *root->GetLayers()[0];
    // The first step evaluates frame 0 instead of moving to 1; nine more steps are therefore
    // needed to reach frame 9.
    Steps(*root, 1);
    EXPECT_EQ(root->GetCurrentFrame(), 0);
    EXPECT_EQ(layer.GetCurrentFrame(), 0);
    EXPECT_EQ(ShownPicture(*layer.GetPicture()), 0);
    Steps(*root, 9);
    EXPECT_EQ(root->GetCurrentFrame(), 9);
    Steps(*root, 10);
    EXPECT_EQ(root->GetCurrentFrame(), 9);
    EXPECT_EQ(layer.GetCurrentFrame(), 9);

    // SetFrame clamps; the next step evaluates the frame itself.
    root->SetFrame(-5);
    EXPECT_EQ(root->GetCurrentFrame(), 0);
    root->SetFrame(50);
    EXPECT_EQ(root->GetCurrentFrame(), 9);
    // Setting a frame leaves it waiting to be evaluated: the next step shows 4, and only the one
    // after that would move to 5.
    root->SetFrame(4);
    Steps(*root, 1);
    EXPECT_EQ(root->GetCurrentFrame(), 4);
}

TEST_F(FlatTimeLine, AJumpIsTakenInTheSameStepAndALoopOfJumpsEndsThroughTheVisitedList) {
    CountClicks();
    {
        // The script key on frame 9 jumps to 0. Nine steps end on frame 8; the tenth enters 9 and
        // leaves it again within the same step.
        const auto flat = MakeFlat({PictureLayer("pic", "hero", 0, 10), ScriptLayer("script", {{9, 0}})},
                                   {CGEntry("hero")});
        auto root = Play(flat);
        const CFlatLayerInstance& layer = *root->GetLayers()[0];
        Steps(*root, 9);
        EXPECT_EQ(layer.GetCurrentFrame(), 8);
        Steps(*root, 1);
        // Frame 9's layers were never updated.
        EXPECT_EQ(root->GetCurrentFrame(), 0);
        EXPECT_EQ(layer.GetCurrentFrame(), 0);
        Steps(*root, 8);
        EXPECT_EQ(root->GetCurrentFrame(), 8);
        // The jump works again on the second round, so frames visited in an earlier step do not
        // block it.
        Steps(*root, 1);
        EXPECT_EQ(root->GetCurrentFrame(), 0);
    }
    // The two keys jump to each other: from 8 the step enters 9, goes to 0, and would meet 9
    // again. It ends on 0 with the picture layer still at 8, and the sound keys on both frames
    // stay silent.
    const auto flat = MakeFlat({PictureLayer("pic", "hero", 0, 10), ScriptLayer("script", {{9, 0}, {0, 9}}),
                                SoundLayer("sound", "click", {0, 9})},
                               {CGEntry("hero"), Click()});
    auto root = Play(flat);
    const CFlatLayerInstance& layer = *root->GetLayers()[0];
    root->SetFrame(8);
    Steps(*root, 1);
    EXPECT_EQ(layer.GetCurrentFrame(), 8);
    Steps(*root, 1);
    EXPECT_EQ(root->GetCurrentFrame(), 0);
    EXPECT_EQ(layer.GetCurrentFrame(), 8);
    EXPECT_EQ(clicks->load(), 0);
    // The refused jump is dropped and not kept for the next step.
    EXPECT_EQ(root->GetPendingJump(), -1);
}

// A loop of jumps ends at the first frame met again, on the frame before it
// with the layers not updated; a step meets at most its most frames, and a
// chain longer ends there alike, the next step taking the chain up from the
// frame after it.
TEST_F(FlatTimeLine, ALoopOfJumpsEndsAtItsFirstFrameMetAgainAndAChainAtAStepsMostFrames) {
    // The expected frames in the table below are worked out for a limit of 64 and have to be
    // redone if it changes.
    static_assert(partsengine::kFlatMaxFramesAStep == 64);
    struct SCase {
        // Keys at frames 0 .. length - 1, each jumping to the next, the
        // last back to 0; the frames after them without keys.
        int32_t length;
        int32_t firstEnd;
        int32_t secondEnd;
        // The second step ends on a frame without a key and shows it.
        bool secondShows;
    };
    // With length 3 the first step meets 0, 1 and 2, and the jump back to 0 ends it on 2; the
    // second step moves on to 3, which has no key. With length 1000 the first step meets 64
    // frames, 0 to 63, and the second meets the next 64, 64 to 127.
    const SCase cases[] = {
        {3, 2, 3, true},
        {64, 63, 64, true},
        // 64, then 0 .. 62: 63 is one past the step's most.
        {65, 63, 62, false},
        {1000, 63, 127, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<SScriptKey> jumps;
        for (int32_t k = 0; k < c.length; ++k) jumps.push_back({k, k + 1 < c.length ? k + 1 : 0, false, ""});
        const auto flat =
            MakeFlat({PictureLayer("pic", "hero", 0, c.length + 5), ScriptLayer("script", jumps)}, {CGEntry("hero")});
        auto root = Play(flat);
        const CFlatLayerInstance& layer = *root->GetLayers()[0];
        // The layer's frame is read before any step, so the later comparisons show that it was
        // left alone whatever value it starts with.
        const int32_t before = layer.GetCurrentFrame();
        Steps(*root, 1);
        EXPECT_EQ(root->GetCurrentFrame(), c.firstEnd);
        EXPECT_EQ(layer.GetCurrentFrame(), before);
        EXPECT_EQ(root->GetPendingJump(), -1);
        Steps(*root, 1);
        EXPECT_EQ(root->GetCurrentFrame(), c.secondEnd);
        EXPECT_EQ(layer.GetCurrentFrame(), c.secondShows ? c.secondEnd : before);
    }
}

TEST_F(FlatTimeLine, AStopKeyHoldsItsFrameUntilSetFrameAndActsAgainOnlyOnReentry) {
    CountClicks();
    // A jump target of -1 means no jump, so this key only stops. The sound key shares frame 5 to
    // show that the stop is handled first.
    const auto flat = MakeFlat({PictureLayer("pic", "hero", 0, 10), ScriptLayer("script", {{5, -1, true}}),
                                SoundLayer("sound", "click", {5})},
                               {CGEntry("hero"), Click()});
    auto root = Play(flat);
    Steps(*root, 6);
    EXPECT_EQ(root->GetCurrentFrame(), 5);
    EXPECT_TRUE(root->IsStopped());
    EXPECT_EQ(clicks->load(), 0) << "a stop on the frame silences its sound keys";
    Steps(*root, 5);
    EXPECT_EQ(root->GetCurrentFrame(), 5);
    // Setting the same frame clears the stop but does not count as entering the frame anew. The
    // key stays met, and the timeline can move on to 6.
    root->SetFrame(5);
    EXPECT_FALSE(root->IsStopped());
    Steps(*root, 1);
    EXPECT_EQ(root->GetCurrentFrame(), 5);
    EXPECT_FALSE(root->IsStopped()) << "the key was met already";
    Steps(*root, 1);
    EXPECT_EQ(root->GetCurrentFrame(), 6);
    // Coming from frame 4 is a real entry into 5, so the key acts again.
    root->SetFrame(4);
    Steps(*root, 2);
    EXPECT_EQ(root->GetCurrentFrame(), 5);
    EXPECT_TRUE(root->IsStopped());
}

TEST_F(FlatTimeLine, TheLaterLayersJumpWinsAndASkippedStepDoesNotStop) {
    {
        // Both layers have a key on frame 3, one to 7 and one to 1. The fourth step enters 3, and
        // the target of the later layer, 1, replaces the earlier one.
        const auto flat = MakeFlat({PictureLayer("pic", "hero", 0, 10), ScriptLayer("a", {{3, 7}}),
                                    ScriptLayer("b", {{3, 1}})},
                                   {CGEntry("hero")});
        auto root = Play(flat);
        Steps(*root, 4);
        EXPECT_EQ(root->GetCurrentFrame(), 1);
    }
    const auto flat = MakeFlat({PictureLayer("pic", "hero", 0, 10), ScriptLayer("script", {{5, -1, true}})},
                               {CGEntry("hero")});
    auto root = Play(flat);
    Steps(*root, 5);
    partsengine::CFlatVisitedFrames visited;
    // Step is called directly with a visited list owned by the caller. It enters frame 5 without
    // letting the key stop the timeline, and the following step goes on to 6, so the stop is not
    // made up for later.
    root->Step(true, visited, true, state, false);
    EXPECT_EQ(root->GetCurrentFrame(), 5);
    EXPECT_FALSE(root->IsStopped());
    Steps(*root, 1);
    EXPECT_EQ(root->GetCurrentFrame(), 6);
}

TEST_F(FlatTimeLine, SoundKeysPlayOncePerEntryAndOnlyWhileTheDrawStateIsVisible) {
    CountClicks();
    // The keys on 3 and 4 are neighbours to show that each counts by itself, and the jump on 6
    // leads back to the key on 1.
    const auto flat = MakeFlat({SoundLayer("sound", "click", {1, 3, 4}), ScriptLayer("script", {{6, 0}})},
                               {Click()});
    auto root = Play(flat);
    Steps(*root, 2);
    EXPECT_EQ(clicks->load(), 1);
    root->Reevaluate(state);
    EXPECT_EQ(clicks->load(), 1) << "not again while the frame stays";
    // Frames go on while the state is hidden: these two steps pass 2 and reach 3, whose key is met
    // without a sound.
    state.Visible = false;
    Steps(*root, 2);
    EXPECT_EQ(root->GetCurrentFrame(), 3);
    EXPECT_EQ(clicks->load(), 1);
    state.Visible = true;
    root->Reevaluate(state);
    EXPECT_EQ(clicks->load(), 1) << "a key met while hidden counts as met";
    Steps(*root, 1);
    EXPECT_EQ(clicks->load(), 2) << "frame 4's key is a new entry";
    // 5, 6 jumps to 0, 1 plays again.
    Steps(*root, 3);
    EXPECT_EQ(root->GetCurrentFrame(), 1);
    EXPECT_EQ(clicks->load(), 3);
    // A silent step neither plays nor marks the key.
    root->SetFrame(0);
    Steps(*root, 1);
    partsengine::CFlatVisitedFrames visited;
    // The count stays at 3 after a step made without sound, with the key on frame 1 just ahead.
    root->Step(false, visited, false, state, false);
    EXPECT_EQ(clicks->load(), 3);
    // A disabled sound layer plays nothing.
    root->SetLayerEnabled("sound", false);
    EXPECT_FALSE(root->IsLayerEnabled("sound"));
    root->SetFrame(3);
    Steps(*root, 1);
    EXPECT_EQ(clicks->load(), 3);
}

TEST_F(FlatTimeLine, TwoKeysOfAFrameComposeTheSecondOverTheFirst) {
    flattools::SLayerSpec two = PictureLayer("two", "hero", 0, 1);
    // Both keys are on frame 0. Their offsets add up, 10 + 5 = 15 and 20 + 1 = 21, which is the
    // single key of the other layer, so the two sprites must have the same corners.
    two.frames[0] = {KeyAt(10.0f, 20.0f), KeyAt(5.0f, 1.0f)};
    two.frames[0][0].mulColor = {128, 255, 255};
    two.frames[0][1].mulColor = {128, 255, 255};
    flattools::SLayerSpec one = PictureLayer("one", "hero", 0, 1);
    one.frames[0] = {KeyAt(15.0f, 21.0f)};
    const auto flat = MakeFlat({two, one}, {CGEntry("hero")});
    auto root = Play(flat);
    Steps(*root, 1);
    const dalvet::CSprite& composed = *root->GetLayers()[0]->GetPicture()->GetPicture(0)->sprite;
    const dalvet::CSprite& single = *root->GetLayers()[1]->GetPicture()->GetPicture(0)->sprite;
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(composed.ProjectedCorner(k).x, single.ProjectedCorner(k).x);
        EXPECT_FLOAT_EQ(composed.ProjectedCorner(k).y, single.ProjectedCorner(k).y);
    }
    // The colours multiply: 255 by 128 gives 128, and that by 128 again about 64. Calling the same
    // function keeps its rounding out of the expectation.
    EXPECT_EQ(composed.Color(0), partsengine::MultiplyOf255(partsengine::MultiplyOf255(255, 128), 128));
    // The layer reports the later key's own position for a frame, not the composed 15 and 21. A
    // frame past its keys gives 0.
    EXPECT_EQ(root->GetLayers()[0]->KeyXAt(0), 5.0f);
    EXPECT_EQ(root->GetLayers()[0]->KeyYAt(0), 1.0f);
    EXPECT_EQ(root->GetLayers()[0]->KeyXAt(1), 0.0f);
}

TEST_F(FlatTimeLine, ANestedTimelineRestartsAfterLosingItsKeysAndADisabledLayerShowsNothing) {
    flattools::SLayerSpec outer = PictureLayer("outer", "inner", 0, 8);
    // Frames 3 and 4 of the outer layer have no keys, which is what makes the nested timeline go
    // away.
    outer.frames[3].clear();
    outer.frames[4].clear();
    const auto flat = MakeFlat(
        {outer, PictureLayer("pic", "hero", 0, 8)},
        {CGEntry("hero"), {"inner", flattools::kEntryTimeLine, TimeLinePayload({PictureLayer("p", "hero", 0, 20)}), {}, {}}});
    auto root = Play(flat);
    // The layer instance stays while its nested timeline comes and goes, so this reference can be
    // kept; GetNested has to be asked again after each step.
    CFlatLayerInstance& layer = *root->GetLayers()[0];
    ASSERT_TRUE(layer.IsTimeLine());
    Steps(*root, 3);
    ASSERT_NE(layer.GetNested(), nullptr);
    EXPECT_EQ(layer.GetNested()->GetCurrentFrame(), 2);
    Steps(*root, 1);
    EXPECT_EQ(layer.GetNested(), nullptr);
    // These steps pass frame 4 and reach 5, where the keys return. The nested timeline is a new
    // one at frame 0 and does not resume from 2.
    Steps(*root, 2);
    ASSERT_NE(layer.GetNested(), nullptr);
    EXPECT_EQ(layer.GetNested()->GetCurrentFrame(), 0);
    Steps(*root, 1);
    EXPECT_EQ(layer.GetNested()->GetCurrentFrame(), 1);
    // A name used inside the nested timeline is not switched from here.
    root->SetLayerEnabled("p", false);
    EXPECT_TRUE(layer.GetNested()->IsLayerEnabled("p"));

    root->SetLayerEnabled("outer", false);
    root->SetLayerEnabled("pic", false);
    EXPECT_FALSE(root->IsLayerEnabled("pic"));
    // This eighth step reaches the end frame 7, which still has keys for both layers; they show
    // nothing only because they are switched off.
    Steps(*root, 1);
    EXPECT_EQ(layer.GetNested(), nullptr);
    EXPECT_EQ(ShownPicture(*root->GetLayers()[1]->GetPicture()), -1);
    root->SetLayerEnabled("pic", true);
    // The root already stands on its end frame, yet a step there still updates the layers, so the
    // picture returns.
    Steps(*root, 1);
    EXPECT_EQ(ShownPicture(*root->GetLayers()[1]->GetPicture()), 0);
}

TEST_F(FlatTimeLine, SelfNestingAndDeepChainsShowNothingBelowTheirLimit) {
    // "loop" shows itself; "a" and "b" show each other.
    const auto flat = MakeFlat(
        {PictureLayer("l", "loop", 0, 3), PictureLayer("a", "a", 0, 3)},
        {{"loop", flattools::kEntryTimeLine, TimeLinePayload({PictureLayer("self", "loop", 0, 3)}), {}, {}},
         {"a", flattools::kEntryTimeLine, TimeLinePayload({PictureLayer("toB", "b", 0, 3)}), {}, {}},
         {"b", flattools::kEntryTimeLine, TimeLinePayload({PictureLayer("toA", "a", 0, 3)}), {}, {}}});
    auto root = Play(flat);
    Steps(*root, 3);
    const CFlatTimeLineInstance* loop = root->GetLayers()[0]->GetNested();
    ASSERT_NE(loop, nullptr);
    // A timeline that is already open above is refused: the layer exists but is no timeline and
    // has nothing nested. The pair "a" and "b" gets one level further before "a" would come round
    // again.
    EXPECT_FALSE(loop->GetLayers()[0]->IsTimeLine());
    EXPECT_EQ(loop->GetLayers()[0]->GetNested(), nullptr);
    const CFlatTimeLineInstance* a = root->GetLayers()[1]->GetNested();
    ASSERT_NE(a, nullptr);
    const CFlatTimeLineInstance* b = a->GetLayers()[0]->GetNested();
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->GetLayers()[0]->IsTimeLine());
    // No entry of this flat is a CG, so the nested levels hold no picture at all.
    EXPECT_FALSE(root->HasPictures());

    // A chain of 80 distinct timelines stops at 64 levels below the root.
    std::vector<flattools::SLibraryEntrySpec> chain;
    // Names differ at each level, so the check against timelines already open does not end this
    // chain; only the depth limit can.
    for (int i = 0; i < 80; ++i)
        chain.push_back({"t" + std::to_string(i), flattools::kEntryTimeLine,
                         TimeLinePayload({PictureLayer("next", "t" + std::to_string(i + 1), 0, 1)}), {}, {}});
    const auto deep = MakeFlat({PictureLayer("start", "t0", 0, 1)}, chain);
    auto deepRoot = Play(deep);
    Steps(*deepRoot, 2);
    int levels = 0;
    // The walk counts the timelines below the root. At the deepest one the layer is still there,
    // but its nested timeline is null, which ends the loop.
    for (const CFlatTimeLineInstance* t = deepRoot->GetLayers()[0]->GetNested(); t;
         t = t->GetLayers()[0]->GetNested())
        ++levels;
    EXPECT_EQ(levels, partsengine::kFlatMaxNesting);
}

TEST_F(FlatTimeLine, AShowingMakesItsPictureSoundAndScriptLayersInOrderAndPassesOverTheRest) {
    flattools::SLayerSpec none;
    // A layer of kind 0 gets no instance. It is placed first, in the middle and last so that list
    // positions and made layers do not line up.
    none.name = "none";
    none.kind = 0;
    none.frameCount = 4;
    const auto flat = MakeFlat(
        {PictureLayer("top", "T", 0, 4)},
        {CGEntry("hero"),
         {"T", flattools::kEntryTimeLine,
          TimeLinePayload({none, PictureLayer("a", "hero", 0, 4), none, ScriptLayer("s", {{3, -1, false, "end"}}),
                           SoundLayer("k", "click", {1}), PictureLayer("b", "hero", 0, 4), none}),
          {}, {}}});
    const auto inner = flat->GetTimeLine("T");
    ASSERT_TRUE(inner);
    // These are positions in the full layer list: 0, 2 and 6 are the skipped ones. The script
    // layer is made although its key neither jumps nor stops.
    EXPECT_EQ(inner->MadeLayers, (std::vector<uint32_t>{1, 3, 4, 5}));
    EXPECT_EQ(inner->PictureLayerCount, 2);
    auto root = Play(flat);
    Steps(*root, 2);
    const CFlatTimeLineInstance* nested = root->GetLayers()[0]->GetNested();
    ASSERT_NE(nested, nullptr);
    // GetLayers holds picture layers only, so the nested script and sound layers are missing here
    // while the total below counts them.
    ASSERT_EQ(nested->GetLayers().size(), 2u);
    EXPECT_EQ(nested->GetLayers()[0]->GetLayer()->Name, "a");
    EXPECT_EQ(nested->GetLayers()[1]->GetLayer()->Name, "b");
    EXPECT_EQ(ShownPicture(*nested->GetLayers()[1]->GetPicture()), 0);
    // The main timeline's picture layer, and the nested one's four.
    EXPECT_EQ(root->GetLayerInstanceTotal(), 5);
}

TEST_F(FlatTimeLine, AFanOutFlatStopsAtTheLayerInstanceLimitAndStillPlays) {
    // Level i: a picture and ten layers showing level i + 1; 20 levels.
    std::vector<flattools::SLibraryEntrySpec> library{CGEntry("hero")};
    for (int level = 0; level < 20; ++level) {
        std::vector<flattools::SLayerSpec> layers{PictureLayer("pic", "hero", 0, 4)};
        // Ten nested layers at each of 20 levels would grow tenfold per level, far beyond what can
        // be built, while the depth stays well below the nesting limit.
        for (int k = 0; k < 10; ++k)
            layers.push_back(PictureLayer("n" + std::to_string(k), "L" + std::to_string(level + 1), 0, 4));
        library.push_back({"L" + std::to_string(level), flattools::kEntryTimeLine, TimeLinePayload(layers), {}, {}});
    }
    const auto flat = MakeFlat({PictureLayer("top", "L0", 0, 4)}, library);
    auto root = Play(flat);
    // The total is read before the first step, so the nested levels are already counted once the
    // data is set.
    EXPECT_LE(root->GetLayerInstanceTotal(), partsengine::kFlatMaxLayerInstances);
    // One showing here has 11 layers, so the total may end a little short of the limit. The margin
    // of 20 allows for that and still proves that the limit was what ended the growth.
    EXPECT_GT(root->GetLayerInstanceTotal(), partsengine::kFlatMaxLayerInstances - 20);
    Steps(*root, 3);
    EXPECT_EQ(root->GetCurrentFrame(), 2);
    // Playing must not push the total past the limit either.
    EXPECT_LE(root->GetLayerInstanceTotal(), partsengine::kFlatMaxLayerInstances);
    // The first levels show their pictures.
    const CFlatTimeLineInstance* level0 = root->GetLayers()[0]->GetNested();
    ASSERT_NE(level0, nullptr);
    EXPECT_EQ(ShownPicture(*level0->GetLayers()[0]->GetPicture()), 0);
    // Layer 0 is the picture and layer 1 the first of the ten nested ones, so this follows the
    // first branch down.
    const CFlatTimeLineInstance* level1 = level0->GetLayers()[1]->GetNested();
    ASSERT_NE(level1, nullptr);
    EXPECT_EQ(ShownPicture(*level1->GetLayers()[0]->GetPicture()), 0);
    EXPECT_TRUE(root->HasPictures());
    // Tearing down the nearly full tree is part of the test, done here while the flat is still
    // held.
    root.reset();
}

}  // namespace
}  // namespace flattest
