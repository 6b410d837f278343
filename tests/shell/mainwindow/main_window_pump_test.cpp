// The main window's pump: when it returns, what it leaves queued, and the
// quit it keeps reporting.
#include <gtest/gtest.h>

#include "platform/window/window.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "shell/mainwindow/menu_resources.h"

namespace {

using namespace platform;
using testsupport::CMainWindowTest;

constexpr uint32_t kMarker = WM_USER + 1;

TEST_F(CMainWindowTest, PumpAnswersFalseBeforeCreateAndAfterAFailedCreate) {
    m_window = new mainwindow::CMainWindow(nullptr);
    EXPECT_FALSE(m_window->PumpMessages(false));
    m_system.window = m_window;
    m_system.withIni = false;
    EXPECT_FALSE(m_window->Create(&m_system));
    EXPECT_FALSE(m_window->PumpMessages(false));
    EXPECT_EQ(m_window->GetHWND(), nullptr);
}

TEST_F(CMainWindowTest, QuitIsStickyAndCarriesTheExitCode) {
    ASSERT_TRUE(MakeWindow());
    PostQuitMessage(5);
    ASSERT_TRUE(PostMessage(Handle(), kMarker, 0, 0));
    EXPECT_FALSE(m_window->PumpMessages(false));
    EXPECT_EQ(m_window->GetExitCode(), 5);
    // Still queued behind the quit, and never taken any more.
    EXPECT_FALSE(m_window->PumpMessages(false));
    EXPECT_TRUE(IsQueued(kMarker));
}

TEST_F(CMainWindowTest, BreakOnInputEndsThePumpOnlyAfterKeysAndButtons) {
    struct SCase {
        uint32_t message;
        bool breaks;
    };
    const SCase cases[] = {
        {WM_KEYDOWN, true},       {WM_KEYUP, true},         {WM_LBUTTONDOWN, true}, {WM_LBUTTONUP, true},
        {WM_RBUTTONDOWN, true},   {WM_RBUTTONUP, true},     {WM_MBUTTONDOWN, true}, {WM_MBUTTONUP, true},
        {WM_MOUSEMOVE, false},    {WM_CHAR, false},         {WM_MOUSEWHEEL, false}, {WM_LBUTTONDBLCLK, false},
        {WM_SYSKEYDOWN, false},   {WM_NULL, false},
    };
    ASSERT_TRUE(MakeWindow());
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.message);
        // A key that makes no character, so that nothing is queued between.
        const uintptr_t wParam = (c.message == WM_KEYDOWN || c.message == WM_KEYUP) ? VK_F5 : 0;
        ASSERT_TRUE(PostMessage(Handle(), c.message, wParam, 0));
        ASSERT_TRUE(PostMessage(Handle(), kMarker, 0, 0));
        EXPECT_TRUE(m_window->PumpMessages(true));
        EXPECT_EQ(IsQueued(kMarker), c.breaks);
        EXPECT_TRUE(m_window->PumpMessages(false));
        EXPECT_FALSE(IsQueued(kMarker));
    }
}

TEST_F(CMainWindowTest, PendingRestartLeavesTheQueueAlone) {
    ASSERT_TRUE(MakeWindow());
    ASSERT_TRUE(PostMessage(Handle(), kMarker, 0, 0));
    m_system.reloadRequested = true;
    EXPECT_FALSE(m_window->PumpMessages(false));
    EXPECT_TRUE(IsQueued(kMarker));
    m_system.reloadRequested = false;
    EXPECT_TRUE(m_window->PumpMessages(false));
    EXPECT_FALSE(IsQueued(kMarker));
}

TEST_F(CMainWindowTest, ExitCommandTakesTheClosePath) {
    ASSERT_TRUE(MakeWindow());
    m_window->Settings().confirmExit = false;
    ASSERT_TRUE(PostMessage(Handle(), WM_COMMAND, mainwindow::kCommandExit, 0));
    // Close, orderly end, destroy and quit all come out of this one pump.
    EXPECT_FALSE(m_window->PumpMessages(false));
    EXPECT_FALSE(m_window->IsRunning());
    EXPECT_FALSE(IsWindow(Handle()));
    EXPECT_EQ(m_window->GetExitCode(), 0);
}

}  // namespace
