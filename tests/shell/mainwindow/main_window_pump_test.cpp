// The main window's pump: when it returns, what it leaves queued, and the
// quit it keeps reporting.
#include <gtest/gtest.h>

#include "platform/window/headless_input.h"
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

// The player said yes to going back to the title: the pump that took the
// command ends there, as one meeting the request does, and what is queued
// behind it waits for the next start (a pump returning true let the old
// run's script go on until its next pump: a save, a load and requests made
// after the player had left).
TEST_F(CMainWindowTest, ARestartAMessageAsksForEndsThePumpThere) {
    ASSERT_TRUE(MakeWindow());
    m_window->Settings().confirmReturnToTitle = false;
    const struct {
        const char* what;
        bool keys;
        bool breakOnInput;
    } cases[] = {
        {"the menu's command", false, false},
        {"the menu's command, breaking on input", false, true},
        {"Alt+R", true, false},
        {"Alt+R, breaking on input", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_system.reloadRequested = false;
        // The keys come through the input queue, the command straight: each
        // has something of the next start's behind it.
        uint32_t behind = kMarker;
        if (c.keys) {
            headless::InjectKey(VK_MENU, true);
            headless::InjectKey('R', true);
            headless::InjectKey('R', false);
            headless::InjectKey(VK_MENU, false);
            headless::InjectKey(VK_F5, true);
            behind = WM_KEYDOWN;
        } else {
            ASSERT_TRUE(PostMessage(Handle(), WM_COMMAND, mainwindow::kCommandReturnToTitle, 0));
            ASSERT_TRUE(PostMessage(Handle(), kMarker, 0, 0));
        }
        EXPECT_FALSE(m_window->PumpMessages(c.breakOnInput));
        EXPECT_TRUE(m_system.reloadRequested);
        EXPECT_TRUE(IsQueued(behind));
        m_system.reloadRequested = false;
        while (m_window->PumpMessages(false) && IsQueued(behind)) {
        }
        EXPECT_FALSE(IsQueued(behind));
    }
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
