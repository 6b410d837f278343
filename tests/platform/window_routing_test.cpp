// Creation, destruction and the default procedure of the window layer.
#include "platform/window_fixture.h"

#include "platform/proc/clock.h"
#include "platform/window/headless_input.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace {

using namespace platform;
using testsupport::CWindowLayerTest;

using WindowRouting = CWindowLayerTest;

// CreateWindowEx sends its messages straight to the procedure: nothing is pumped between the call
// and Seen(), so the list holds what arrived during creation itself.
TEST_F(WindowRouting, CreationSendsTheCreationMessagesThenShowsAndActivates) {
    int marker = 0;
    // The handler returns true to take a message, with result as its answer, and false to leave it
    // to the default procedure. It only watches here, so creation goes on as usual.
    SetHandler([&](WindowHandle, uint32_t message, uintptr_t, intptr_t lParam, intptr_t&) {
        if (message == WM_NCCREATE || message == WM_CREATE) {
            // The last argument of CreateWindowEx comes back as createParams, and lParam carries
            // the address of the struct. Only the pointer is compared; the value of marker plays
            // no part.
            EXPECT_EQ(reinterpret_cast<const SCreateStruct*>(lParam)->createParams, &marker);
        }
        return false;
    });
    const WindowHandle window = CreateWindowEx(0, kClassName, "t", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                               nullptr, nullptr, nullptr, &marker);
    ASSERT_NE(window, nullptr);
    // Comparing whole vectors checks order and count, so an additional message fails the test as
    // well: the size is told before activation, and activation before focus.
    const std::vector<uint32_t> expected = {WM_NCCREATE, WM_CREATE, WM_GETMINMAXINFO, WM_SIZE, WM_ACTIVATE,
                                            WM_SETFOCUS};
    EXPECT_EQ(Seen(), expected);
    EXPECT_EQ(GetActiveWindow(), window);
    EXPECT_EQ(GetFocus(), window);
    EXPECT_TRUE(DestroyWindow(window));
}

TEST_F(WindowRouting, RefusedCreationLeavesNoWindow) {
    struct SCase {
        // The message at which the procedure turns the window down; answer is the result that
        // means refusal for that message, 0 for WM_NCCREATE and -1 for WM_CREATE.
        uint32_t refusing;
        intptr_t answer;
        std::vector<uint32_t> expected;
    };
    // How far creation got decides the clean-up: a window refused at WM_NCCREATE gets WM_NCDESTROY
    // alone, one refused at WM_CREATE gets WM_DESTROY first.
    const SCase cases[] = {
        {WM_NCCREATE, 0, {WM_NCCREATE, WM_NCDESTROY}},
        {WM_CREATE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.refusing);
        // Seen() gathers across cases; without this the second list would begin with the messages
        // of the first.
        ForgetSeen();
        SetHandler([&](WindowHandle, uint32_t message, uintptr_t, intptr_t, intptr_t& result) {
            result = c.answer;
            // True for the refusing message alone, so in the second case WM_NCCREATE passes and
            // creation gets as far as WM_CREATE.
            return message == c.refusing;
        });
        EXPECT_EQ(MakeWindow(), nullptr);
        EXPECT_EQ(Seen(), c.expected);
        EXPECT_EQ(GetActiveWindow(), nullptr);
        EXPECT_TRUE(TakeAll().empty());
    }
}

TEST_F(WindowRouting, DestroySendsDestroyThenNcDestroyAndForgetsTheWindow) {
    const WindowHandle window = MakeWindow();
    ASSERT_NE(window, nullptr);
    // The timer, the posted message and the capture are all set up to be pending at the
    // destruction, so that the checks below would notice one left behind.
    ASSERT_NE(SetTimer(window, 7, 100), 0u);
    ASSERT_TRUE(PostMessage(window, WM_USER, 1, 2));
    SetCapture(window);
    // Drops the creation messages, leaving only those of the destruction to compare.
    ForgetSeen();

    ASSERT_TRUE(DestroyWindow(window));
    const std::vector<uint32_t> expected = {WM_DESTROY, WM_NCDESTROY};
    EXPECT_EQ(Seen(), expected);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    // Ten times the timer's interval of 100, so a timer that outlived its window would be due by
    // now.
    clock::Advance(1000);
    EXPECT_TRUE(TakeAll().empty());  // neither its posted message nor its timer
    // A stale handle is refused, never followed.
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_FALSE(PostMessage(window, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(window, WM_USER, 0, 0), 0);
    EXPECT_FALSE(SetWindowText(window, "x"));
}

TEST_F(WindowRouting, ClassesAreNamesRegisteredOnceAndKeptWhileUsed) {
    const WindowHandle window = MakeWindow();
    ASSERT_NE(window, nullptr);
    // A second registration under a name already taken is refused while the first one stands.
    SWindowClass same;
    same.name = kClassName;
    same.procedure = &DefWindowProc;
    EXPECT_FALSE(RegisterWindowClass(same));
    EXPECT_FALSE(UnregisterWindowClass(kClassName));  // a window still uses it
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "t", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    // The window has to go first: the same UnregisterWindowClass call that failed above succeeds
    // once no window uses the class.
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterWindowClass(kClassName));
    EXPECT_FALSE(IsWindowClassRegistered(kClassName));
}

TEST_F(WindowRouting, CloseReachesTheProcedureAndTheDefaultDestroys) {
    struct SCase {
        const char* name;
        // Injects the input only; the window hears of it when Pump runs.
        std::function<void()> close;
    };
    const SCase cases[] = {
        {"close box", [] { headless::InjectClose(); }},
        {"Alt+F4", [] {
             // Alt has to be down already when F4 arrives for the pair to count as a close
             // request.
             headless::InjectKey(VK_MENU, true);
             headless::InjectKey(VK_F4, true);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowHandle window = MakeWindow();
        ASSERT_NE(window, nullptr);
        ForgetSeen();
        c.close();
        Pump();
        const std::vector<uint32_t> seen = Seen();
        // Searched for instead of compared as a whole list, since the two ways of closing need not
        // bring the same other messages.
        EXPECT_NE(std::find(seen.begin(), seen.end(), WM_CLOSE), seen.end());
        EXPECT_NE(std::find(seen.begin(), seen.end(), WM_DESTROY), seen.end());
        EXPECT_FALSE(IsWindow(window));
        // The keys are released after either case, so that Alt is not still held in the next one;
        // TakeAll then empties the queue of what the releases left.
        headless::InjectKey(VK_F4, false);
        headless::InjectKey(VK_MENU, false);
        TakeAll();
    }
}

TEST_F(WindowRouting, CloseHandledByTheWindowKeepsIt) {
    // The handler is in place before MakeWindow, so it sees the creation messages too. The result
    // of 0 does no harm there, although 0 would refuse WM_NCCREATE, because a result counts only
    // when the handler returns true.
    SetHandler([](WindowHandle, uint32_t message, uintptr_t, intptr_t, intptr_t& result) {
        result = 0;
        return message == WM_CLOSE;
    });
    const WindowHandle window = MakeWindow();
    headless::InjectClose();
    // With WM_CLOSE taken by the handler, the default procedure, which would destroy the window,
    // does not get it.
    Pump();
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(WindowRouting, GeometryCountsTheFrameOfTheStyleButNoMenu) {
    // The main window's arithmetic: client size plus frames and caption; the
    // menu bar is drawn over the picture and takes no room.
    const int32_t width = 1280 + 2 * GetSystemMetrics(SM_CXFRAME);
    const int32_t height = 720 + 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
    // Its address serves as a non-null menu handle.
    int menu = 0;
    const WindowHandle window = CreateWindowEx(0, kClassName, "t", 0x020F0000, 0, 0, width, height, nullptr, &menu,
                                               nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SRect client, outer;
    ASSERT_TRUE(GetClientRect(window, client));
    ASSERT_TRUE(GetWindowRect(window, outer));
    EXPECT_EQ(client.right, 1280);
    EXPECT_EQ(client.bottom, 720);
    EXPECT_EQ(outer.right - outer.left, width);
    EXPECT_EQ(outer.bottom - outer.top, height);
    EXPECT_EQ(outer.left, 0);
    EXPECT_TRUE(GetWindowStyle(window) & WS_CAPTION);  // an overlapped window gets a caption
    // Setting or removing a menu later changes no size.
    for (const void* bar : {static_cast<const void*>(nullptr), static_cast<const void*>(&menu)}) {
        // Starts from an empty list, so that Received() below proves that neither removing nor
        // setting the menu sends a message, WM_SIZE included.
        ForgetSeen();
        ASSERT_TRUE(SetMenu(window, bar));
        SRect afterClient, afterOuter;
        ASSERT_TRUE(GetClientRect(window, afterClient));
        ASSERT_TRUE(GetWindowRect(window, afterOuter));
        EXPECT_EQ(afterClient.bottom, 720);
        EXPECT_EQ(afterOuter.bottom - afterOuter.top, height);
        EXPECT_TRUE(Received().empty());
    }
    SRect adjusted{0, 0, 1280, 720};
    // The caption is added by hand because this function goes by the style it is given, whereas
    // the window got its caption at creation. The menu argument is true, yet the height matches
    // the one computed without a menu.
    ASSERT_TRUE(AdjustWindowRectEx(adjusted, 0x020F0000 | WS_CAPTION, true, 0));
    EXPECT_EQ(adjusted.bottom - adjusted.top, height);

    ForgetSeen();
    // Position and size change together, but one WM_SIZE is all that is sent. It carries the
    // client size: 1280 + 100 = 1380 and 720 + 50 = 770.
    ASSERT_TRUE(MoveWindow(window, 5, 6, width + 100, height + 50, true));
    ASSERT_EQ(Received().size(), 1u);
    EXPECT_EQ(Received()[0].message, WM_SIZE);
    EXPECT_EQ(Received()[0].lParam, MakeLParam(1380, 770));
    SPoint origin{0, 0};
    ClientToScreen(window, origin);
    // The client origin lies one frame width inside the outer left edge, which is now at 5.
    EXPECT_EQ(origin.x, 5 + GetSystemMetrics(SM_CXFRAME));
    DestroyWindow(window);
}

TEST_F(WindowRouting, MinimiseAndRestoreSendSizes) {
    const WindowHandle window = MakeWindow();
    ForgetSeen();
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(window));
    ShowWindow(window, SW_RESTORE);
    EXPECT_FALSE(IsIconic(window));
    // More messages may follow, but the first two must be the sizes, and the count is asserted
    // before they are indexed.
    ASSERT_GE(Received().size(), 2u);
    EXPECT_EQ(Received()[0].message, WM_SIZE);
    EXPECT_EQ(Received()[0].wParam, SIZE_MINIMIZED);
    EXPECT_EQ(Received()[1].message, WM_SIZE);
    EXPECT_EQ(Received()[1].wParam, SIZE_RESTORED);
    // The client size of the fixture's 400 by 300 window: 392 by 269 after 8 for the frames each
    // way and 23 for the caption.
    EXPECT_EQ(Received()[1].lParam, MakeLParam(400 - 8, 300 - 8 - 23));
}

// Rectangles from settings or a script may be anything; the layer keeps the
// window in bounds instead of wrapping the arithmetic around.
TEST_F(WindowRouting, ExtremeRectanglesStayInBounds) {
    struct SCase {
        int32_t x, y, width, height;
    };
    // Each set is used for position and size at once, so both the right and bottom edge sums and
    // negative extents are tried.
    const SCase cases[] = {
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN + 1, INT32_MIN + 1, INT32_MIN + 1, INT32_MIN + 1},
        {0, 0, -5, -5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.x);
        const WindowHandle created = CreateWindowEx(0, kClassName, "t", WS_OVERLAPPEDWINDOW, c.x, c.y, c.width,
                                                    c.height, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(created, nullptr);
        // The same rectangle goes in by both routes, at creation and by moving an ordinary window.
        const WindowHandle moved = MakeWindow();
        ASSERT_TRUE(MoveWindow(moved, c.x, c.y, c.width, c.height, true));
        for (WindowHandle window : {created, moved}) {
            SRect client, outer;
            ASSERT_TRUE(GetClientRect(window, client));
            ASSERT_TRUE(GetWindowRect(window, outer));
            // The client area may shrink to nothing, but the outer rectangle must keep a positive
            // width and height.
            EXPECT_GE(client.right, 0);
            EXPECT_LE(client.right, 16384);
            EXPECT_LE(client.bottom, 16384);
            EXPECT_LT(outer.left, outer.right);
            EXPECT_LT(outer.top, outer.bottom);
            EXPECT_TRUE(DestroyWindow(window));
        }
    }
    // Injected before the window exists; the size reaches the window made next, once Pump has run.
    headless::InjectSize(INT32_MAX, INT32_MAX);
    const WindowHandle sized = MakeWindow();
    Pump();
    SRect client, outer;
    ASSERT_TRUE(GetClientRect(sized, client));
    ASSERT_TRUE(GetWindowRect(sized, outer));
    // The size is cut to the limit of 16384, not ignored: an ignored one would leave the client
    // width of the ordinary window.
    EXPECT_EQ(client.right, 16384);
    EXPECT_LT(outer.left, outer.right);
    EXPECT_TRUE(DestroyWindow(sized));
}

}  // namespace
