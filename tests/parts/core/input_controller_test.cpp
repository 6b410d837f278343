// A layer's input end to end on the test host: clicks, double clicks, drags
// and drops, cancels, swipes with their inertia, the wheel, presses that go
// through, the resets, the auxiliary root and the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "input_fixture.h"

namespace partstest {
namespace {

using namespace partsengine;
using Lines = std::vector<std::string>;

TEST_F(PartsInputTest, AClickOnAClickablePart) {
    partstools::CTestView& c = Part(10, 100, 100, 50, 50);
    Model(10).ReservedA = 7;
    MoveTo(120, 120);
    Frame();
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
    EXPECT_EQ(Drain(), (Lines{"0 KeyUp(1)", "0 MouseClick(120,120,1)", "10/7 MouseOnCursor(120,120,48)",
                              "10/7 MouseClick(120,120,1)", "10/7 KeyUp(1)"}));
    EXPECT_EQ(c.state, 2);
    EXPECT_EQ(c.clickSounds, 1);
    EXPECT_EQ(Input().clickedNumber, 10);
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
    Frame();
    EXPECT_EQ(Of(Drain(), 10), (Lines{"MouseOnCursor(120,120,16)"}));
    MoveTo(10, 10);
    Frame();
    EXPECT_EQ(Of(Drain(), 10), (Lines{"MouseLeave(10,10)"}));
    EXPECT_EQ(c.state, 1);
    // Back exactly where the hover ended: no MouseMove.
    MoveTo(120, 120);
    Frame();
    EXPECT_EQ(Of(Drain(), 10), (Lines{"MouseOnCursor(120,120,0)", "MouseEnter(120,120)"}));
}

TEST_F(PartsInputTest, EventsCarryViewPixels) {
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
    Model(10).Drag = true;
    Model(10).PosX = 5.0f;
    MoveTo(120, 120);
    Frame();
    Press(1);
    Frame();
    Drain();
    MoveTo(320, 120);
    Frame();
    const Lines noise{"MouseOnCursor", "MouseMove", "KeyDown", "KeyPress", "Focus", "LostFocus"};
    EXPECT_EQ(Without(Drain(), noise), (Lines{"10 DragBegin(1)", "10 Draging(120,120,320,120,1)",
                                              "10 MouseLeave(320,120)", "20 DropEnter(10)", "20 MouseEnter(320,120)"}));
    EXPECT_FLOAT_EQ(Model(10).PosX, 205.0f);
    MoveTo(322, 121);
    Frame();
    EXPECT_EQ(Without(Drain(), noise), (Lines{"10 Draging(120,120,322,121,1)", "20 DropOn(10,322,121)"}));
    Release(1);
    Frame();
    EXPECT_EQ(Without(Drain(), noise),
              (Lines{"0 KeyUp(1)", "0 MouseClick(322,121,1)", "20 Dropped(10,322,121)", "10 Dragged(20,322,121)",
                     "20 DropLeave(10)", "20 MouseLeave(322,121)", "10 DragEnd(1,0)", "10 KeyUp(1)",
                     "20 MouseEnter(322,121)"}));
    EXPECT_FALSE(a.Controller().draggingLeft);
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
    const std::string aux = std::to_string(AuxNumber());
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
    EXPECT_EQ(Without(Of(Drain(), 10), {"KeyDown", "KeyPress", "KeyTrigger", "MouseOnCursor"}),
              (Lines{"DragBegin(1)", "Draging(120,120,120,120,1)", "DragEnd(1,2)"}));
    EXPECT_TRUE(Input().IsSuppressed());
    // Pointer handling stays off: no drag, no hover, no press.
    MoveTo(200, 200);
    Frame();
    Release(1);
    Frame();
    EXPECT_TRUE(Input().IsSuppressed());
    // No hover was processed: the part still counts as under the pointer.
    EXPECT_EQ(Of(Drain(), 10), (Lines{"KeyDown(1)", "KeyDown(2)", "KeyDown(2)", "MouseClick(200,200,1)", "KeyUp(1)"}));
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
    host.input.known = false;
    Release(1);
    Frame();
    const Lines lines = Drain();
    EXPECT_EQ(Of(lines, 0), (Lines{"KeyUp(1)"}));
    EXPECT_EQ(Of(lines, 10), (Lines{"DragBegin(1)", "Draging(120,120,120,120,1)", "DragEnd(1,3)", "KeyUp(1)"}));
    EXPECT_EQ(Input().clickedNumber, 0);
}

}  // namespace
}  // namespace partstest
