// A layer's input end to end on the test host: clicks, double clicks, drags
// and drops, cancels, swipes with their inertia, the wheel, presses that go
// through, the resets, the auxiliary root and the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "input_fixture.h"

namespace partstest {
namespace {

using namespace partsengine;
using Lines = std::vector<std::string>;

// Follows one left click from hover to release. While pressed the view's state is 3, and on
// release it falls back to 2 because the pointer is still on the part.
TEST_F(PartsInputTest, AClickOnAClickablePart) {
    partstools::CTestView& c = Part(10, 100, 100, 50, 50);
    // Drain prints a user value of 0 or more after the number, so the part's lines start with
    // "10/7" while the layer's own lines stay "0".
    Model(10).ReservedA = 7;
    MoveTo(120, 120);
    Frame();
    // The second frame gets the one-time MouseMove and MouseEnter out of the way, so the Drain
    // below leaves only what the press causes.
    Frame();
    Drain();

    Press(1);
    Frame();
    // The layer's focus tracking raises the component's Focus after the input.
    EXPECT_EQ(Drain(), (Lines{"0 KeyTrigger(1)", "0 KeyDown(1)", "0 KeyPress(1)", "10/7 MouseOnCursor(120,120,32)",
                              "10/7 KeyTrigger(1)", "10/7 KeyDown(1)", "10/7 KeyPress(1)", "10/7 Focus()"}));
    EXPECT_EQ(c.state, 3);
    EXPECT_TRUE(c.Controller().focused);
    EXPECT_EQ(Input().GetLeftTarget(), &c.Controller());

    Release(1);
    Frame();
    // The third parameter is the time in ms since the pointer came onto the part: 0, 16, 32 at the
    // press and 48 here. The layer reports KeyUp before MouseClick, the part the other way round.
    EXPECT_EQ(Drain(), (Lines{"0 KeyUp(1)", "0 MouseClick(120,120,1)", "10/7 MouseOnCursor(120,120,48)",
                              "10/7 MouseClick(120,120,1)", "10/7 KeyUp(1)"}));
    EXPECT_EQ(c.state, 2);
    EXPECT_EQ(c.clickSounds, 1);
    EXPECT_EQ(Input().clickedNumber, 10);
    // The clicked number holds for one update only; the next frame sets it back to 0, so it has to
    // be read between the two.
    Frame();
    EXPECT_EQ(Input().clickedNumber, 0);
}

TEST_F(PartsInputTest, TheFirstHoverEntersThenMovesAndLeaving) {
    partstools::CTestView& c = Part(10, 100, 100, 50, 50);
    MoveTo(120, 120);
    Frame();
    // The entry waits in the enter list until after the update.
    EXPECT_EQ(Of(Drain(), 10), (Lines{"MouseOnCursor(120,120,0)", "MouseMove(120,120)", "MouseEnter(120,120)"}));
    EXPECT_EQ(c.cursorSounds, 1);
    EXPECT_EQ(c.state, 2);
    // The pointer has not moved, so there is no second MouseMove, only MouseOnCursor with its time
    // advanced by one 16 ms frame.
    Frame();
    EXPECT_EQ(Of(Drain(), 10), (Lines{"MouseOnCursor(120,120,16)"}));
    MoveTo(10, 10);
    // MouseLeave carries the new position, which is already outside the part, and the state goes
    // back to 1.
    Frame();
    EXPECT_EQ(Of(Drain(), 10), (Lines{"MouseLeave(10,10)"}));
    EXPECT_EQ(c.state, 1);
    // Back exactly where the hover ended: no MouseMove.
    MoveTo(120, 120);
    Frame();
    EXPECT_EQ(Of(Drain(), 10), (Lines{"MouseOnCursor(120,120,0)", "MouseEnter(120,120)"}));
}

TEST_F(PartsInputTest, EventsCarryViewPixels) {
    // At scale 0.5 the pointer's 121 is reported as 121 / 0.5 = 242. The rectangle spans 100 to
    // 150, which holds 121 but not 242, so the hit is not decided by comparing it with the
    // reported value.
    host.SetScale(0.5f);
    Part(10, 100, 100, 50, 50);
    MoveTo(121, 121);
    Frame();
    EXPECT_EQ(Drain(), (Lines{"0 MouseMove(242,242)", "10 MouseOnCursor(242,242,0)", "10 MouseMove(242,242)",
                              "10 MouseEnter(242,242)"}));
}

TEST_F(PartsInputTest, RightReleaseClicksWithButtonTwoWithoutTheClickedFlag) {
    partstools::CTestView& c = Part(10, 100, 100, 50, 50);
    MoveTo(120, 120);
    Frame();
    Frame();
    Press(2);
    Frame();
    Drain();
    Release(2);
    Frame();
    const Lines lines = Drain();
    EXPECT_EQ(Of(lines, 0), (Lines{"KeyUp(2)", "MouseClick(120,120,2)"}));
    EXPECT_EQ(Of(lines, 10), (Lines{"MouseOnCursor(120,120,48)", "MouseClick(120,120,2)", "KeyUp(2)"}));
    // The right button raises the same MouseClick event, but the click sound and clickedNumber
    // belong to the left button alone.
    EXPECT_EQ(c.clickSounds, 0);
    EXPECT_EQ(Input().clickedNumber, 0);
}

TEST_F(PartsInputTest, DoubleClickWithin500Milliseconds) {
    struct SCase {
        int32_t gap;
        bool doubled;
    };
    for (const SCase& tc : {SCase{500, true}, SCase{501, false}}) {
        SCOPED_TRACE(tc.gap);
        // The fixture is rebuilt by hand for each case, since the time of the last click and the
        // pointer's state would otherwise carry over from the case before.
        TearDown();
        SetUp();
        Part(10, 100, 100, 50, 50);
        MoveTo(120, 120);
        Frame();
        Press(1);
        Frame();
        Release(1);
        Frame();
        Drain();
        Press(1);
        // The gap runs from release to release: for 500 the press frame takes 484 ms and the
        // release frame 16. 500 still doubles and 501 does not, so the limit is inclusive.
        Frame(tc.gap - 16);
        Release(1);
        Frame(16);
        const Lines lines = Drain();
        const auto has = [&lines](const std::string& line) {
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        };
        EXPECT_EQ(has("10 MouseDoubleClick(120,120,1)"), tc.doubled);
        EXPECT_EQ(has("0 MouseDoubleClick(120,120,1)"), tc.doubled);
    }
}

// The threshold is 10 pixels, measured from the press point as |dx| + |dy|: 7 + 3 = 10 starts a
// drag, 6 + 3 = 9 does not. The negative case shows that the signs are dropped before adding.
TEST_F(PartsInputTest, TheDragThresholdIsTheSumOfTheDistances) {
    struct SCase {
        int32_t dx;
        int32_t dy;
        bool drags;
    };
    for (const SCase& tc : {SCase{7, 3, true}, SCase{6, 3, false}, SCase{-7, -3, true}, SCase{0, 10, true}}) {
        SCOPED_TRACE(std::to_string(tc.dx) + "," + std::to_string(tc.dy));
        TearDown();
        SetUp();
        partstools::CTestView& a = Part(10, 100, 100, 50, 50);
        MoveTo(120, 120);
        Frame();
        Press(1);
        Frame();
        MoveTo(120 + tc.dx, 120 + tc.dy);
        Frame();
        EXPECT_EQ(a.Controller().draggingLeft, tc.drags);
    }
}

TEST_F(PartsInputTest, DragAOntoB) {
    Part(20, 300, 100, 50, 50);
    partstools::CTestView& a = Part(10, 100, 100, 50, 50);
    // With Drag set the model follows the pointer. Its PosX starts at 5 so that the check below
    // can tell an added distance from a position overwritten by the pointer's.
    Model(10).Drag = true;
    Model(10).PosX = 5.0f;
    MoveTo(120, 120);
    Frame();
    Press(1);
    Frame();
    Drain();
    // One jump of 200 pixels passes the threshold and reaches part 20 at once, so DragBegin, the
    // first Draging and the entry to the target all fall in one frame. DropEnter and MouseEnter
    // come last because Frame merges the enter list after the update.
    MoveTo(320, 120);
    Frame();
    const Lines noise{"MouseOnCursor", "MouseMove", "KeyDown", "KeyPress", "Focus", "LostFocus"};
    EXPECT_EQ(Without(Drain(), noise), (Lines{"10 DragBegin(1)", "10 Draging(120,120,320,120,1)",
                                              "10 MouseLeave(320,120)", "20 DropEnter(10)", "20 MouseEnter(320,120)"}));
    // 5 + (320 - 120) = 205: the starting position plus the distance from the press point.
    EXPECT_FLOAT_EQ(Model(10).PosX, 205.0f);
    MoveTo(322, 121);
    Frame();
    // Draging keeps giving the press point, not the previous position. DropOn starts only in the
    // frame after DropEnter.
    EXPECT_EQ(Without(Drain(), noise), (Lines{"10 Draging(120,120,322,121,1)", "20 DropOn(10,322,121)"}));
    Release(1);
    Frame();
    // The target hears Dropped before the source hears Dragged, and DragEnd follows once the
    // target has been left. Its second value 0 stands for a normal drop. Part 10 gets no
    // MouseClick, as the button came up over another part.
    EXPECT_EQ(Without(Drain(), noise),
              (Lines{"0 KeyUp(1)", "0 MouseClick(322,121,1)", "20 Dropped(10,322,121)", "10 Dragged(20,322,121)",
                     "20 DropLeave(10)", "20 MouseLeave(322,121)", "10 DragEnd(1,0)", "10 KeyUp(1)",
                     "20 MouseEnter(322,121)"}));
    EXPECT_FALSE(a.Controller().draggingLeft);
    // With no drag going on, the drop target is the auxiliary root's controller, not null.
    EXPECT_EQ(Input().GetDropTarget(), Input().GetAuxController());
}

TEST_F(PartsInputTest, ADropOnEmptySpaceNamesTheAuxiliaryRoot) {
    Part(10, 100, 100, 50, 50);
    MoveTo(120, 120);
    Frame();
    Press(1);
    Frame();
    MoveTo(600, 400);
    Frame();
    Drain();
    Release(1);
    Frame();
    const Lines lines = Drain();
    // The auxiliary root's number is asked of the layer and built into the expected lines, since
    // the test does not choose it.
    const std::string aux = std::to_string(AuxNumber());
    // The auxiliary root receives Dropped like any other target; what marks a drop on empty space
    // is the 1 at the end of DragEnd.
    EXPECT_EQ(Without(Of(lines, 10), {"MouseOnCursor", "KeyDown"}),
              (Lines{"Dragged(" + aux + ",600,400)", "DragEnd(1,1)", "KeyUp(1)"}));
    EXPECT_EQ(Without(Of(lines, AuxNumber()), {"MouseOnCursor", "MouseMove"}),
              (Lines{"Dropped(10,600,400)", "DropLeave(10)", "MouseLeave(600,400)", "MouseEnter(600,400)"}));
}

TEST_F(PartsInputTest, ARightPressCancelsTheLeftDragUntilBothButtonsAreUp) {
    partstools::CTestView& a = Part(10, 100, 100, 50, 50);
    Model(10).Drag = true;
    MoveTo(120, 120);
    Frame();
    Press(1);
    Frame();
    Drain();
    Press(2);
    Frame();
    // The pointer never moved, yet the cancel still runs the whole sequence, so a listener gets a
    // DragBegin for every DragEnd. The 2 stands for a cancelled drag.
    EXPECT_EQ(Without(Of(Drain(), 10), {"KeyDown", "KeyPress", "KeyTrigger", "MouseOnCursor"}),
              (Lines{"DragBegin(1)", "Draging(120,120,120,120,1)", "DragEnd(1,2)"}));
    EXPECT_TRUE(Input().IsSuppressed());
    // Pointer handling stays off: no drag, no hover, no press.
    MoveTo(200, 200);
    Frame();
    // Releasing the left button alone is not enough, because the right one is still down. Key
    // events and the click go on during suppression; only drag, hover and press handling stop.
    Release(1);
    Frame();
    EXPECT_TRUE(Input().IsSuppressed());
    // No hover was processed: the part still counts as under the pointer.
    EXPECT_EQ(Of(Drain(), 10), (Lines{"KeyDown(1)", "KeyDown(2)", "KeyDown(2)", "MouseClick(200,200,1)", "KeyUp(1)"}));
    // The frame that sees both buttons up lifts the suppression.
    Release(2);
    Frame();
    EXPECT_FALSE(Input().IsSuppressed());
    EXPECT_FALSE(a.Controller().draggingLeft);
}

TEST_F(PartsInputTest, FocusLostWhileTheLeftButtonIsHeldClicksThePart) {
    partstools::CTestView& c = Part(10, 100, 100, 50, 50);
    MoveTo(120, 120);
    Frame();
    Press(1);
    Frame();
    Drain();
    // The host still reports button 1 as down. The inactive window alone counts as its release, at
    // the last position, with click and sound as usual.
    host.input.active = false;
    Frame();
    const Lines lines = Drain();
    EXPECT_EQ(Of(lines, 0), (Lines{"KeyUp(1)", "MouseClick(120,120,1)"}));
    EXPECT_EQ(Of(lines, 10), (Lines{"MouseOnCursor(120,120,32)", "MouseClick(120,120,1)", "KeyUp(1)"}));
    EXPECT_EQ(c.clickSounds, 1);
}

TEST_F(PartsInputTest, FocusLostDuringADragEndsIt) {
    Part(10, 100, 100, 50, 50);
    MoveTo(120, 120);
    Frame();
    Press(1);
    Frame();
    // 20 pixels is enough to start the drag, but (140, 120) is still inside the part, so the
    // release gives it both the end of the drag and a MouseClick.
    MoveTo(140, 120);
    Frame();
    Drain();
    host.input.active = false;
    Frame();
    // Still over itself: the auxiliary root was the drop target.
    EXPECT_EQ(Without(Of(Drain(), 10), {"MouseOnCursor", "MouseMove"}),
              (Lines{"Dragged(" + std::to_string(AuxNumber()) + ",140,120)", "DragEnd(1,1)", "MouseClick(140,120,1)",
                     "KeyUp(1)"}));
}

TEST_F(PartsInputTest, AReleaseWithoutAPositionCancelsWithCodeThree) {
    Part(10, 100, 100, 50, 50);
    MoveTo(120, 120);
    Frame();
    Press(1);
    Frame();
    Drain();
    // Without a known position the layer raises KeyUp but no MouseClick, and the part gets no
    // click either. The drag events fall back on the last known point, (120, 120).
    host.input.known = false;
    Release(1);
    Frame();
    const Lines lines = Drain();
    EXPECT_EQ(Of(lines, 0), (Lines{"KeyUp(1)"}));
    EXPECT_EQ(Of(lines, 10), (Lines{"DragBegin(1)", "Draging(120,120,120,120,1)", "DragEnd(1,3)", "KeyUp(1)"}));
    EXPECT_EQ(Input().clickedNumber, 0);
}

// A swipe on a part covering the picture: pressed at (100, 100), then the
// pointer at the given points, one 16 ms frame each, then released.
class PartsSwipeTest : public PartsInputTest {
protected:
    // Returns with the left button held at (100, 100) and the list drained, so the caller's next
    // move is measured from that point and the next Drain shows only what the move caused.
    partstools::CTestView& SwipePart(int32_t mode) {
        partstools::CTestView& s = Part(10, 0, 0, 1280, 720);
        Model(10).Swipe = uint8_t(mode);
        MoveTo(100, 100);
        Frame();
        Frame();
        Press(1);
        Frame();
        Drain();
        return s;
    }
};

TEST_F(PartsSwipeTest, ModesDecideWhichGesturesSwipe) {
    struct SCase {
        int32_t mode;
        int32_t dx;
        int32_t dy;
        bool swipes;
    };
    // Mode 1 takes either direction, 2 vertical gestures and 3 horizontal ones. The tie (5, 5)
    // goes to the vertical mode. The last row stays below the drag threshold with 6 + 3 = 9, so
    // even mode 1 does not start.
    const SCase cases[] = {{0, 10, 0, false}, {1, 10, 0, true},  {1, 0, 10, true},  {2, 10, 0, false},
                           {2, 0, 10, true},  {2, 5, 5, true},   {3, 10, 0, true},  {3, 0, 10, false},
                           {3, 5, 5, false},  {4, 10, 0, false}, {4, 0, 10, false}, {7, 10, 0, true},
                           {1, 6, 3, false}};
    for (const SCase& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.mode) + ": " + std::to_string(tc.dx) + "," + std::to_string(tc.dy));
        TearDown();
        SetUp();
        partstools::CTestView& s = SwipePart(tc.mode);
        MoveTo(100 + tc.dx, 100 + tc.dy);
        Frame();
        const Lines lines = Of(Drain(), 10);
        EXPECT_EQ(s.Controller().swiping, tc.swipes);
        if (tc.swipes) {
            // No MouseOnCursor is left to filter out: while a swipe runs, the part gets no hover
            // events. The final 0 says that the pointer, not the inertia, is moving.
            EXPECT_EQ(Without(lines, {"KeyDown", "KeyPress"}),
                      (Lines{"SwipeBegin()", "Swiping(100,100," + std::to_string(100 + tc.dx) + "," +
                                                 std::to_string(100 + tc.dy) + ",0)"}));
            EXPECT_EQ(Input().GetSwipeTarget(), &s.Controller());
        }
    }
}

TEST_F(PartsSwipeTest, TheInertiaApproaches333PixelsForOnePixelPerMillisecond) {
    partstools::CTestView& s = SwipePart(1);
    // Four moves of 16 pixels in 16 ms each give 1 pixel per millisecond and leave the pointer at
    // x = 164.
    for (int32_t i = 1; i <= 4; ++i) {
        MoveTo(100 + 16 * i, 100);
        Frame();
    }
    Drain();
    Release(1);
    Frame();
    EXPECT_FLOAT_EQ(s.Controller().velocityX, 1.0f);
    // An inertiaTime of 0 means the inertia has just begun; -1, checked at the end, means that
    // none is running.
    EXPECT_EQ(s.Controller().inertiaTime, 0);
    Drain();
    std::vector<int32_t> xs;
    bool ended = false;
    // The limit of 200 frames, 3200 ms, keeps a swipe that never ends from hanging the test.
    for (int32_t frame = 0; frame < 200 && !ended; ++frame) {
        Frame();
        for (const std::string& line : Of(Drain(), 10)) {
            if (line == "SwipeEnd()") ended = true;
            int32_t px, py, x, y, inertia;
            if (std::sscanf(line.c_str(), "Swiping(%d,%d,%d,%d,%d)", &px, &py, &x, &y, &inertia) == 5) {
                EXPECT_EQ(inertia, 1);
                EXPECT_EQ(px, 100);
                // Inertia goes on moving x from the release point, so taking off 164 leaves the
                // distance covered since then.
                xs.push_back(x - 164);
            }
        }
    }
    ASSERT_TRUE(ended);
    // This has to be an ASSERT: front and back below are undefined on an empty vector.
    ASSERT_GE(xs.size(), 2u);
    // The first frame still moves at nearly full speed, 1 pixel per ms for 16 ms. After that the
    // distance may only grow, and it ends between 300 and 334.
    EXPECT_EQ(xs.front(), 16);
    EXPECT_GT(xs.back(), 300);
    EXPECT_LT(xs.back(), 334);
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
    EXPECT_FALSE(s.Controller().swiping);
    EXPECT_EQ(s.Controller().inertiaTime, -1);
    EXPECT_EQ(Input().GetSwipeTarget(), Input().GetAuxController());
}

TEST_F(PartsSwipeTest, APairOfNoElapsedTimeGivesNoSpeed) {
    partstools::CTestView& s = SwipePart(1);
    MoveTo(116, 100);
    Frame();
    MoveTo(132, 100);
    Frame();
    // Two updates in the same millisecond.
    MoveTo(900, 100);
    // This pair would be 768 pixels in 0 ms. It is left out of the speed, which stays at the 1.0
    // of the earlier 16-pixel steps instead of becoming infinite or huge.
    Frame(0);
    Release(1);
    Frame(0);
    EXPECT_FLOAT_EQ(s.Controller().velocityX, 1.0f);
    for (int32_t frame = 0; frame < 200 && s.Controller().swiping; ++frame) Frame();
    EXPECT_FALSE(s.Controller().swiping);
}

TEST_F(PartsSwipeTest, ASwipeReleasedAfterOneSampleStopsAtOnce) {
    partstools::CTestView& s = SwipePart(1);
    MoveTo(110, 100);
    Frame();
    Release(1);
    Frame();
    EXPECT_FLOAT_EQ(s.Controller().velocityX, 0.0f);
    Drain();
    // Even at speed 0 there is one inertia step, at the unchanged point, before SwipeEnd. The
    // hover time of 80 shows that it kept counting through the swipe: five frames of 16 ms since
    // the first hover.
    Frame();
    // The pointer is handled again afterwards.
    EXPECT_EQ(Of(Drain(), 10), (Lines{"Swiping(100,100,110,100,1)", "SwipeEnd()", "MouseOnCursor(110,100,80)"}));
}

TEST_F(PartsInputTest, WheelNotchesGoToTheFirstAcceptingPartUnderThePointer) {
    // A list box owns part 31, a slider without the focus owns part 32.
    Part(20, 0, 0, 400, 400);
    Model(20).WheelEnable = true;
    stack->GetComponent(21)->CreateView(5, 1);
    stack->GetComponent(22)->CreateView(12, 1);
    // The owners' views get plain pointers to the views of these components, so this vector has to
    // keep the components alive while frames run.
    std::vector<std::shared_ptr<CGUIComponent>> owned;
    for (const auto& [owner, x] : {std::pair{21, 100}, std::pair{22, 200}}) {
        const std::shared_ptr<CGUIComponent> ownerComponent = stack->FindComponent(owner);
        owned.push_back(CGUIComponent::Create(1, &stack->GetRegistry(), nullptr, ownerComponent.get()));
        // These components are not made through the stack's GetComponent, so the message list is
        // attached by hand for their events to show up in Drain.
        owned.back()->AddObserver(&messages);
        auto& part = *owned.back()->ViewAs<partstools::CTestView>();
        part.hitRect = true;
        part.hitLeft = x;
        part.hitWidth = part.hitHeight = 50;
        ownerComponent->ViewAs<partstools::CTestView>()->inputParts.push_back(&part);
        // Puts the owner above part 20, which has a PosZ of 1 and covers the same area; otherwise
        // part 20 would be asked first.
        ownerComponent->GetModel().PosZ = 10;
    }
    partstools::CTestView& focused = Part(40, 1000, 600, 10, 10);
    focused.SetFocus(true);
    host.input.forward = 2;
    struct SCase {
        int32_t x;
        std::string to;
    };
    // At 110 the list box's part takes the wheel. At 210 the slider's part declines without the
    // focus, so the wheel falls to part 20 below. At 600 nothing there accepts it, and it goes to
    // the focused part 40.
    for (const SCase& tc : {SCase{110, "1"}, SCase{210, "20"}, SCase{600, "40"}}) {
        SCOPED_TRACE(tc.x);
        MoveTo(tc.x, 10);
        Frame();
        Lines wheels;
        for (const std::string& line : Drain())
            if (line.find("MouseWheel(") != std::string::npos) wheels.push_back(line);
        EXPECT_EQ(wheels, (Lines{"0 MouseWheel(2,0)", tc.to + " MouseWheel(2,0)"}));
    }
}

TEST_F(PartsInputTest, PressesPassThroughOnlyPartsThatCannotBeClicked) {
    for (const bool passThrough : {true, false}) {
        SCOPED_TRACE(passThrough);
        TearDown();
        SetUp();
        partstools::CTestView& below = Part(10, 100, 100, 50, 50);
        // Made second, so it lies above part 10 on the same rectangle, and it is not clickable.
        partstools::CTestView& above = Part(11, 100, 100, 50, 50, false);
        Model(11).OnCursorPassThrough = passThrough;
        MoveTo(120, 120);
        Frame();
        Press(1);
        Frame();
        Release(1);
        Frame();
        const Lines lines = Drain();
        // Without the pass-through the upper part stops the press and takes the focus, though it
        // cannot be clicked, so clickedNumber stays 0.
        EXPECT_EQ(below.Controller().focused, passThrough);
        EXPECT_EQ(above.Controller().focused, !passThrough);
        // The part below is hovered only through the one above.
        EXPECT_EQ(below.Controller().hovered, passThrough);
        EXPECT_EQ(Input().clickedNumber, passThrough ? 10 : 0);
        EXPECT_TRUE(Of(lines, 11) == Lines{} || std::find(lines.begin(), lines.end(), "11 MouseClick(120,120,1)") ==
                                                   lines.end());
        EXPECT_NE(above.state, 3);
    }
}

TEST_F(PartsInputTest, AButtonHeldAtTheCaptureGivesNoPressButItsReleaseClicksTheLayer) {
    partstools::CTestView& c = Part(10, 100, 100, 50, 50);
    MoveTo(120, 120);
    Frame();
    stack->EndInput();
    // The button goes down between EndInput and BeginInput, so no update sees the change from up
    // to down. Without that change the left target stays the auxiliary root.
    Press(1);
    stack->BeginInput();
    Frame();
    Frame();
    EXPECT_EQ(Input().GetLeftTarget(), Input().GetAuxController());
    EXPECT_FALSE(c.Controller().focused);
    Drain();
    Release(1);
    Frame();
    const Lines lines = Drain();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "0 MouseClick(120,120,1)"), lines.end());
    // The part only has its hover time moved on to 48; the click is the layer's alone.
    EXPECT_EQ(Of(lines, 10), (Lines{"MouseOnCursor(120,120,48)"}));
    EXPECT_EQ(c.clickSounds, 0);
}

TEST_F(PartsInputTest, TheAuxiliaryRootCoversThePictureAtEveryScale) {
    for (const float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        host.SetScale(scale);
        Frame();
        // The root's size stays 1280 by 720 at both scales, so it is in view pixels and needs no
        // change when the scale does.
        auto& aux = *Input().GetAuxRoot()->ViewAs<partstools::CTestView>();
        EXPECT_TRUE(aux.hitRect);
        EXPECT_EQ(aux.hitWidth, 1280);
        EXPECT_EQ(aux.hitHeight, 720);
        EXPECT_FALSE(aux.reportsNumber);
        EXPECT_TRUE(Input().GetAuxRoot()->GetModel().Clickable);
    }
    // A press on empty space: the auxiliary root takes it and the focus from
    // the part that had it, and is never reported as clicked.
    host.SetScale(1.0f);
    partstools::CTestView& c = Part(10, 100, 100, 50, 50);
    // The focus is given first so that the press on empty space has something to take away.
    c.SetFocus(true);
    MoveTo(700, 700);
    Frame();
    Press(1);
    Frame();
    Release(1);
    Frame();
    EXPECT_FALSE(c.Controller().focused);
    EXPECT_TRUE(Input().GetAuxController()->focused);
    EXPECT_EQ(Input().clickedNumber, 0);
    const Lines lines = Drain();
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::to_string(AuxNumber()) + " MouseClick(700,700,1)"),
              lines.end());
}

TEST_F(PartsInputTest, TheRecordRoundTripsAndALoadDisablesUnlessItSaysEnabled) {
    MoveTo(33, 44);
    Frame();
    Frame();
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        Input().enabled = enabled;
        fileimage::CFileImageMaker maker;
        Input().Save(maker);
        CGUIInputController loaded(nullptr);
        // Set to true beforehand, so the false case passes only if Load really overwrites the
        // flag.
        loaded.enabled = true;
        fileimage::CFileImageAnalyser reader(maker.GetData(), maker.GetSize());
        ASSERT_TRUE(loaded.Load(reader));
        EXPECT_EQ(loaded.enabled, enabled);
        EXPECT_TRUE(loaded.positionValid);
        EXPECT_EQ(loaded.lastX, 33);
        EXPECT_EQ(loaded.lastY, 44);
        // One byte short is already enough for Load to return false.
        fileimage::CFileImageAnalyser cut(maker.GetData(), maker.GetSize() - 1);
        EXPECT_FALSE(loaded.Load(cut));
    }
}

}  // namespace
}  // namespace partstest
