// The message queue: order, WM_QUIT, WM_PAINT and timers.
#include "platform/window_fixture.h"

#include "platform/proc/clock.h"
#include "platform/window/headless_input.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using testsupport::CWindowLayerTest;

using MessageQueue = CWindowLayerTest;

// Reduces messages to their numbers, so a whole sequence can be compared at once.
std::vector<uint32_t> Numbers(const std::vector<SMessage>& messages) {
    std::vector<uint32_t> numbers;
    for (const SMessage& message : messages) numbers.push_back(message.message);
    return numbers;
}

TEST_F(MessageQueue, QuitComesAfterWhatWasPostedBeforeItAndBeforeWhatCameAfter) {
    const WindowHandle window = MakeWindow();
    // A window procedure that ends the loop the way a main window does: its
    // WM_DESTROY posts the quit while its own shutdown message is queued.
    SetHandler([&](WindowHandle self, uint32_t message, uintptr_t, intptr_t, intptr_t& result) {
        result = 0;
        if (message == WM_USER + 1) {
            // Posted to the window that is destroyed on the next line, so this message must
            // disappear with it.
            PostMessage(self, WM_USER + 2, 0, 0);
            DestroyWindow(self);
            return true;
        }
        if (message == WM_DESTROY) {
            // Posted to no window, this one and WM_USER + 4 outlive the window. They stand on both
            // sides of the quit to show that it keeps its place in the queue.
            PostMessage(nullptr, WM_USER + 3, 0, 0);
            PostQuitMessage(5);
            PostMessage(nullptr, WM_USER + 4, 0, 0);
            return true;
        }
        return false;
    });
    PostMessage(window, WM_USER + 1, 0, 0);
    const std::vector<SMessage> taken = Pump();
    // WM_USER + 2 went with the destroyed window.
    const std::vector<uint32_t> expected = {WM_USER + 1, WM_USER + 3, WM_QUIT};
    EXPECT_EQ(Numbers(taken), expected);
    // The exit code given to PostQuitMessage arrives in wParam.
    EXPECT_EQ(taken.back().wParam, 5u);
    SMessage after;
    // Pump stopped at the quit, so the message posted after it is still here.
    ASSERT_TRUE(PeekMessage(after, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(after.message, WM_USER + 4);
    EXPECT_FALSE(PeekMessage(after, nullptr, 0, 0, PM_REMOVE));  // never blocks
}

TEST_F(MessageQueue, PostedMessagesComeBeforePaintAndPaintBeforeTimers) {
    const WindowHandle window = MakeWindow();
    // Also validates the paint of the new window, so the only paint below is the one asked for.
    TakeAll();
    SetTimer(window, 1, 50);
    clock::Advance(60);
    // The three are made ready in the reverse of the expected order: the timer of 50 ms is due at
    // 60, then the paint, then the post. Their order of arrival can't explain the result.
    InvalidateRect(window, nullptr, false);
    PostMessage(window, WM_USER, 0, 0);
    SMessage message;
    ASSERT_TRUE(PeekMessage(message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER);
    ASSERT_TRUE(PeekMessage(message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_PAINT);
    // Painting is pending until the window validates, whatever the removal.
    ASSERT_TRUE(PeekMessage(message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_PAINT);
    DispatchMessage(message);  // the default procedure validates
    ASSERT_TRUE(PeekMessage(message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_TIMER);
    EXPECT_EQ(message.wParam, 1u);
}

TEST_F(MessageQueue, LookingLeavesTheMessageAndFiltersSelect) {
    const WindowHandle first = MakeWindow();
    const WindowHandle second = MakeWindow();
    TakeAll();
    PostMessage(first, WM_USER, 1, 0);
    PostMessage(second, WM_USER + 5, 2, 0);
    SMessage message;
    ASSERT_TRUE(PeekMessage(message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.wParam, 1u);
    // The filter passes over the older message of the first window and leaves it in the queue.
    ASSERT_TRUE(PeekMessage(message, second, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.wParam, 2u);
    // What is left is WM_USER itself, one below the range.
    EXPECT_FALSE(PeekMessage(message, nullptr, WM_USER + 1, WM_USER + 9, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(message, nullptr, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_EQ(message.window, first);
}

TEST_F(MessageQueue, InputNextIsTheFrontMessageAsAKeyOrMouseMessageOfTheWindow) {
    const WindowHandle window = MakeWindow();
    const WindowHandle other = MakeWindow();
    TakeAll();
    EXPECT_FALSE(IsInputNext(window));  // nothing queued
    struct SCase {
        const char* name;
        WindowHandle to;
        uint32_t message;
        bool input;
    };
    // The cases take both ends of the key and mouse ranges and the numbers just outside them,
    // since a wrong comparison shows only there.
    const SCase cases[] = {
        {"first key message", window, WM_KEYFIRST, true},
        {"last key message", window, WM_KEYLAST, true},
        {"past the keys", window, WM_KEYLAST + 1, false},
        {"first mouse message", window, WM_MOUSEFIRST, true},
        {"the wheel, last", window, WM_MOUSEWHEEL, true},
        {"past the mouse", window, WM_MOUSELAST + 1, false},
        {"before the mouse", window, WM_MOUSEFIRST - 1, false},
        {"another window's key", other, WM_KEYDOWN, false},
        {"a message of the program", window, WM_USER, false},
    };
    for (const SCase& one : cases) {
        SCOPED_TRACE(one.name);
        PostMessage(one.to, one.message, 0, 0);
        // Only the front counts: what waits behind it is not looked for.
        PostMessage(window, WM_MOUSEWHEEL, 0, 0);
        EXPECT_EQ(IsInputNext(window), one.input);
        EXPECT_FALSE(IsInputNext(nullptr));
        // Removes both messages, so the next case's message is at the front again.
        TakeAll();
    }
    // Events the back end holds are not polled for.
    headless::InjectKey('A', true);
    // An injected key enters the queue only when messages are fetched, and IsInputNext looks at
    // the queue alone.
    EXPECT_FALSE(IsInputNext(window));
    headless::ClearInput();
}

TEST_F(MessageQueue, TimerFiresOnTheVirtualClockWithOnePendingAtATime) {
    const WindowHandle window = MakeWindow();
    TakeAll();
    ASSERT_EQ(SetTimer(window, 1, 200), 1u);
    // One millisecond short of the period nothing may fire; the next one makes it due.
    clock::Advance(199);
    EXPECT_TRUE(TakeAll().empty());
    clock::Advance(1);
    std::vector<SMessage> taken = TakeAll();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].message, WM_TIMER);
    EXPECT_EQ(taken[0].window, window);
    // A pump that was away for a second finds one timer message, not five.
    clock::Advance(1000);
    EXPECT_EQ(TakeAll().size(), 1u);
    // The late message was taken at 1200 ms after the start, so the next is due at 1400: nothing
    // at 1350, one at 1400.
    clock::Advance(150);
    EXPECT_TRUE(TakeAll().empty());
    clock::Advance(50);
    EXPECT_EQ(TakeAll().size(), 1u);
    // Setting it again restarts it; killing it stops it.
    clock::Advance(150);
    // Set again at 1550, the timer is due at 1750. Without the restart it would have fired at
    // 1600, before the check at 1700.
    SetTimer(window, 1, 200);
    clock::Advance(150);
    EXPECT_TRUE(TakeAll().empty());
    EXPECT_TRUE(KillTimer(window, 1));
    // The second call finds no timer and says so.
    EXPECT_FALSE(KillTimer(window, 1));
    clock::Advance(1000);
    EXPECT_TRUE(TakeAll().empty());
    // A timer needs a window and a nonzero number; 0 is returned for failure, so it can't serve as
    // a number.
    EXPECT_EQ(SetTimer(nullptr, 1, 200), 0u);
    EXPECT_EQ(SetTimer(window, 0, 200), 0u);
}

TEST_F(MessageQueue, MessagesCarryTheLayerClock) {
    const WindowHandle window = MakeWindow();
    TakeAll();
    clock::Advance(25);
    PostMessage(window, WM_USER, 0, 0);
    const std::vector<SMessage> taken = TakeAll();
    ASSERT_EQ(taken.size(), 1u);
    // The stamp is the virtual time, 1000 + 25, so tests don't depend on the real clock.
    EXPECT_EQ(taken[0].time, kStartMs + 25);
}

TEST_F(MessageQueue, ScriptedEventsWaitForTheirTime) {
    MakeWindow();
    TakeAll();
    // Injected in the wrong order on purpose: B is due at 1100 and A at 1050. At 1060 only A may
    // appear, and B follows at 1100.
    headless::InjectKey('B', true, kStartMs + 100);
    headless::InjectKey('A', true, kStartMs + 50);
    EXPECT_TRUE(TakeAll().empty());
    clock::Advance(60);
    std::vector<SMessage> taken = TakeAll();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].wParam, static_cast<uintptr_t>('A'));
    clock::Advance(40);
    taken = TakeAll();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].wParam, static_cast<uintptr_t>('B'));
    // Events handed over must not stay in the back end's list, or they would arrive twice.
    EXPECT_EQ(headless::PendingInputCount(), 0u);
}

}  // namespace
