// Stop-motion pictures: the picture chosen for each frame in every loop
// mode, numbered sequences found by name, atlas rectangles under key areas,
// and CG replacements over atlas pictures.
#include <gtest/gtest.h>

#include "flat_playback_fixture.h"
#include "parts/core/draw_state.h"

namespace flattest {
namespace {

using partsengine::CFlatStopMotionInstance;
using partsengine::ChooseFlatPicture;

// Checks which picture a stop motion shows for a frame and what its sprite then reads. The pure
// choice is tried first as a table of numbers; the other tests go through an instance, where SetUp
// finds the pictures by name and Draw picks one and sets its surface and texture corners. CG pairs
// live outside the instance in the fixture's table, so a changed pair is followed by
// ApplyCGNameReplacement and another Draw before the sprite is read.
TEST(FlatPictureChoice, EveryLoopModeKeepsItsRuleAndAnIndexBelowTheCount) {
    struct SCase {
        int32_t frame, framesPerPicture, mode, count, expected;
    };
    // Back and forth has a period of 2 * (count - 1) pictures: with three pictures and 3 frames
    // each, frame 9 is step 3 of 4 and folds back to picture 1. INT32_MAX leaves 3 when divided by
    // 4, so it gives 1 as well. With one picture that period would be 0, hence the case that
    // expects 0.
    const SCase cases[] = {
        // Once: the last picture stays.
        {0, 3, 0, 3, 0}, {2, 3, 0, 3, 0}, {3, 3, 0, 3, 1}, {5, 3, 0, 3, 1}, {6, 3, 0, 3, 2}, {1000, 3, 0, 3, 2},
        // Loop.
        {9, 3, 1, 3, 0}, {10, 1, 1, 3, 1},
        // Back and forth over three pictures: 0 1 2 1 0 1 ...
        {8, 3, 2, 3, 2}, {9, 3, 2, 3, 1}, {11, 3, 2, 3, 1}, {12, 3, 2, 3, 0}, {14, 3, 2, 3, 0}, {15, 3, 2, 3, 1},
        // ... over four: 0 1 2 3 2 1 0.
        {4, 1, 2, 4, 2}, {5, 1, 2, 4, 1}, {6, 1, 2, 4, 0},
        // Two pictures alternate, one stays.
        {0, 1, 2, 2, 0}, {1, 1, 2, 2, 1}, {2, 1, 2, 2, 0}, {5, 1, 2, 1, 0}, {5, 1, 1, 1, 0},
        // Single, a negative frame, modes outside 0..3, no frames per picture.
        {7, 1, 3, 3, 0}, {-5, 1, 1, 3, 0}, {-5, 1, 2, 3, 0}, {4, 1, 4, 3, 0}, {4, 1, -1, 3, 0}, {4, 0, 1, 3, 0},
        {INT32_MAX, 1, 2, 3, 1},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ChooseFlatPicture(c.frame, c.framesPerPicture, c.mode, c.count), c.expected)
            << "frame " << c.frame << " mode " << c.mode << " count " << c.count;
}

class FlatStopMotion : public FlatPlayback {
protected:
    // The picture shown after drawing the frame.
    int ShownAt(CFlatStopMotionInstance& motion, int32_t frame) {
        // Draw makes the choice, so the shown picture is read only after it.
        motion.Draw(frame, state);
        return ShownPicture(motion);
    }
};

TEST_F(FlatStopMotion, ANumberedSequenceShowsByFramesPerPictureOnceAndBackAndForth) {
    // The bare name is picture 0 and _01 follows it. The missing _03 ends the search, so
    // walk_04.png is not taken.
    const auto flat = MakeFlat({}, {CGEntry("walk.png", 4, 4, 1), CGEntry("walk_01.png", 4, 4, 2),
                                    CGEntry("walk_02.png", 4, 4, 3), CGEntry("walk_04.png")});
    CFlatStopMotionInstance motion(&pairs);
    motion.SetUp(3, 0, flat, "walk.png");
    ASSERT_EQ(motion.GetPictureCount(), 3u);
    EXPECT_EQ(motion.GetPictureName(0), "walk.png");
    EXPECT_EQ(motion.GetPictureName(1), "walk_01.png");
    EXPECT_EQ(motion.GetPictureName(2), "walk_02.png");
    // New pictures start hidden.
    EXPECT_EQ(ShownPicture(motion), -1);
    const int once[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    for (int32_t f = 0; f < 15; ++f) EXPECT_EQ(ShownAt(motion, f), once[f]) << "frame " << f;
    EXPECT_EQ(motion.GetPicture(1)->sprite->Surface(), flat->GetCG("walk_01.png"));

    // The same instance is set up again with another mode; 15 frames at 3 each cover the steps 0 1
    // 2 1 0.
    motion.SetUp(3, 2, flat, "walk.png");
    const int backAndForth[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 1, 1, 1, 0, 0, 0};
    for (int32_t f = 0; f < 15; ++f) EXPECT_EQ(ShownAt(motion, f), backAndForth[f]) << "frame " << f;
    EXPECT_EQ(motion.GetShownFrame(), 14);
    motion.SetShown(false);
    EXPECT_EQ(ShownPicture(motion), -1);
}

TEST_F(FlatStopMotion, NumberingStartsAtOneEndsAtAGapAndLowersOnlyTheExtension) {
    // Without a bare walk.png the sequence begins at _01, and the gap at _02 leaves it with one
    // picture.
    const auto flat = MakeFlat({}, {CGEntry("walk_01.png"), CGEntry("walk_03.png"), CGEntry("Walk_01.png"),
                                    CGEntry("Walk_02.png"), CGEntry("run_01.")});
    CFlatStopMotionInstance motion(&pairs);
    motion.SetUp(2, 1, flat, "walk.png");
    ASSERT_EQ(motion.GetPictureCount(), 1u);
    EXPECT_EQ(motion.GetPictureName(0), "walk_01.png");

    // PNG becomes png while the capital W stays, so the Walk files are found and not the walk
    // ones.
    motion.SetUp(2, 1, flat, "Walk.PNG");
    ASSERT_EQ(motion.GetPictureCount(), 2u);
    EXPECT_EQ(motion.GetPictureName(0), "Walk_01.png");
    EXPECT_EQ(motion.GetPictureName(1), "Walk_02.png");

    // A name without an extension still gets the dot after its number, as in "run_01.".
    motion.SetUp(2, 1, flat, "run");
    ASSERT_EQ(motion.GetPictureCount(), 1u);
    EXPECT_EQ(motion.GetPictureName(0), "run_01.");

    // No frames per picture: nothing; an empty flat changes nothing.
    motion.SetUp(0, 1, flat, "walk.png");
    EXPECT_EQ(motion.GetPictureCount(), 0u);
    // An index past the pictures gives null, so callers can ask without checking the count.
    EXPECT_EQ(motion.PictureAt(0), nullptr);
    motion.SetUp(2, 1, nullptr, "walk.png");
    EXPECT_EQ(motion.GetPictureCount(), 0u);
}

TEST_F(FlatStopMotion, AMissingSingleCGKeepsOneEmptyPicture) {
    const auto flat = MakeFlat({}, {CGEntry("hero")});
    CFlatStopMotionInstance motion(&pairs);
    // The 7 frames per picture given here are overridden by single mode, as checked below.
    motion.SetUp(7, 3, flat, "none");
    ASSERT_EQ(motion.GetPictureCount(), 1u);
    ASSERT_NE(motion.GetPicture(0)->sprite, nullptr);
    EXPECT_EQ(motion.GetPicture(0)->sprite->Surface(), nullptr);
    // Single mode keeps one frame a picture.
    EXPECT_EQ(motion.GetFramesPerPicture(), 1);
    EXPECT_EQ(motion.GetLoopMode(), 3);
    EXPECT_EQ(ShownAt(motion, 5), 0);
}

TEST_F(FlatStopMotion, AtlasRectanglesTakeKeyAreasAndAReplacementShowsWhole) {
    StartCGs({{"swap", cgtools::WritePNG(cgtools::MakePattern(24, 12, 5))}});
    const auto flat = MakeFlat({}, {}, 30, {{PNG(128, 224, 9), {{"atlas\\a", 100, 200, 16, 16}}}});
    CFlatStopMotionInstance motion(&pairs);
    // Zero frames per picture gives no pictures in loop mode, but single mode still makes its one.
    motion.SetUp(0, 3, flat, "atlas\\a");
    ASSERT_EQ(motion.GetPictureCount(), 1u);
    // Corner values are in pixels of the surface: 0 and 1 are left and top, 2 is the right edge, 5
    // the bottom.
    const auto texture = [&](int i) { return motion.GetPicture(0)->sprite->TexCoord(i); };

    motion.Draw(0, state);
    EXPECT_EQ(texture(0), 100.0f);
    EXPECT_EQ(texture(1), 200.0f);
    EXPECT_EQ(texture(2), 116.0f);
    EXPECT_EQ(texture(5), 216.0f);
    partsengine::SDrawState keyed = state;
    keyed.AreaX = 4;
    keyed.AreaY = 8;
    keyed.AreaWidth = 16;
    keyed.AreaHeight = 16;
    // The area's origin is added to the rectangle's: 100 + 4 = 104 and 200 + 8 = 208. Its size
    // then sets the far edges, 104 + 16 = 120, which is past the rectangle's own right edge of
    // 116.
    motion.Draw(0, keyed);
    EXPECT_EQ(texture(0), 104.0f);
    EXPECT_EQ(texture(1), 208.0f);
    EXPECT_EQ(texture(2), 120.0f);
    EXPECT_EQ(texture(5), 224.0f);

    // Registered with forward slashes: the same name.
    pairs.AddCGPair("atlas/a", "swap");
    motion.ApplyCGNameReplacement("atlas/a");
    motion.Draw(0, state);
    EXPECT_EQ(motion.GetPicture(0)->sprite->Surface(), pairs.FindCGReplacementSurface("atlas\\a"));
    // The atlas rectangle no longer applies: the corners span the full 24 by 12 replacement.
    EXPECT_EQ(texture(0), 0.0f);
    EXPECT_EQ(texture(2), 24.0f);
    EXPECT_EQ(texture(5), 12.0f);

    pairs.RemoveCGPair("atlas\\a");
    // With the pair gone, applying the name again brings back both the atlas surface and its
    // rectangle.
    motion.ApplyCGNameReplacement("atlas\\a");
    motion.Draw(0, state);
    EXPECT_EQ(motion.GetPicture(0)->sprite->Surface(), flat->GetCG("atlas\\a"));
    EXPECT_EQ(texture(0), 100.0f);
    EXPECT_EQ(texture(2), 116.0f);

    // A replacement that cannot be loaded counts as none.
    pairs.AddCGPair("atlas\\a", "missing");
    // The pair counts as registered even though no surface comes from it, so IsCGReplaced alone
    // does not tell what is drawn.
    EXPECT_TRUE(pairs.IsCGReplaced("atlas\\a"));
    motion.ApplyCGNameReplacement("atlas\\a");
    motion.Draw(0, state);
    EXPECT_EQ(motion.GetPicture(0)->sprite->Surface(), flat->GetCG("atlas\\a"));
    EXPECT_EQ(texture(0), 100.0f);
}

TEST_F(FlatStopMotion, SuspendedPicturesBuildNoTextureAndResumeClearsTheMark) {
    const auto flat = MakeFlat({}, {CGEntry("hero")});
    CFlatStopMotionInstance motion(&pairs);
    // Suspending comes before SetUp, so the mark has to reach pictures that are made later.
    motion.Suspend();
    motion.SetUp(0, 3, flat, "hero");
    ASSERT_EQ(motion.GetPictureCount(), 1u);
    EXPECT_TRUE(motion.GetPicture(0)->textureSuspended);
    EXPECT_NE(motion.GetPicture(0)->sprite->TextureSuspended(), 0);
    motion.Resume();
    EXPECT_FALSE(motion.GetPicture(0)->textureSuspended);
    EXPECT_EQ(motion.GetPicture(0)->sprite->TextureSuspended(), 0);
}

}  // namespace
}  // namespace flattest
