// How the main window ends: the close request with its questions, the
// script's interception, IShutdown, and the orderly end that follows.
#include <gtest/gtest.h>

#include <signal.h>

#include "platform/proc/termination.h"
#include "platform/services/menu.h"
#include "platform/window/headless_input.h"
#include "platform/window/window.h"
#include "shell/mainwindow/main_window_fixture.h"

namespace {

using namespace platform;
using testsupport::CMainWindowTest;
using testsupport::SEventItem;

TEST_F(CMainWindowTest, ScriptInterceptingCloseOnlyGetsEventSeven) {
    ASSERT_TRUE(MakeWindow());
    // The link now answers true to IsCloseByScript, so the close request becomes a single int
    // event, 7, and none of the window's own ending steps may follow: no box, no queued end, no
    // backups.
    m_link.closeByScript = true;
    headless::InjectClose();
    EXPECT_TRUE(m_window->PumpMessages(false));
    EXPECT_EQ(m_link.events, (std::vector<SEventItem>{{false, 7, {}}}));
    EXPECT_TRUE(m_dialogs.ShownMessageBoxes().empty());
    EXPECT_TRUE(m_window->IsRunning());
    EXPECT_FALSE(IsQueued(mainwindow::kShutdownMessage));
    EXPECT_EQ(m_link.backups, 0);
}

TEST_F(CMainWindowTest, CloseAsksFirstAndEndsOnlyOnYes) {
    struct SCase {
        const char* name;
        bool confirmExit;
        int answer;
        bool ends;
        size_t boxes;
    };
    const SCase cases[] = {
        {"no", true, IDNO, false, 1},
        {"yes", true, IDYES, true, 1},
        {"not asked", false, 0, true, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own backend, so that the box count starts at zero; the fixture's
        // backend is put back at the end of the round, before this local one is destroyed.
        platform::CScriptedDialogBackend dialogs;
        platform::SetDialogBackend(&dialogs);
        if (c.answer) dialogs.QueueMessageBoxAnswer(c.answer);
        ASSERT_TRUE(MakeWindow());
        m_window->Settings().confirmExit = c.confirmExit;
        // SendMessage runs the window procedure before it returns, so any question has been asked
        // and answered by now, while the destroying is only queued.
        SendMessage(Handle(), WM_CLOSE, 0, 0);
        ASSERT_EQ(dialogs.ShownMessageBoxes().size(), c.boxes);
        if (c.boxes) {
            const SMessageBoxRequest& box = dialogs.ShownMessageBoxes()[0].request;
            EXPECT_EQ(box.style, MB_YESNO | MB_ICONQUESTION);
            EXPECT_EQ(box.caption, "WindowTest");
            EXPECT_EQ(box.text, "要结束游戏吗？\n\n※未保存的数据将会丢失");
            EXPECT_EQ(box.owner, Handle());
        }
        EXPECT_EQ(m_window->IsRunning(), !c.ends);
        EXPECT_EQ(IsQueued(mainwindow::kShutdownMessage), c.ends);
        // The script's pump stops at once, even with messages queued.
        auto* pump = static_cast<IWinMsg*>(m_system.QueryInterface(kIID_IWinMsg));
        // After a yes this answers false although the shutdown message is still queued; it is
        // PumpMessages, called by PumpUntilQuit below, that takes the message and destroys the
        // window.
        EXPECT_EQ(pump->Pump(false), !c.ends);
        if (c.ends) {
            EXPECT_TRUE(PumpUntilQuit());
            EXPECT_FALSE(IsWindow(Handle()));
        }
        // Cleared as well as released, because TearDown releases whatever m_window still holds.
        m_window->Release();
        m_window = nullptr;
        m_link.backups = 0;
        platform::SetDialogBackend(&m_dialogs);
    }
}

TEST_F(CMainWindowTest, ShutdownServiceEndsWithoutAsking) {
    ASSERT_TRUE(MakeWindow());
    auto* shutdown = static_cast<IShutdown*>(m_system.QueryInterface(kIID_IShutdown));
    ASSERT_NE(shutdown, nullptr);
    // Kept from before the end, since GetHWND answers null once the window is destroyed.
    const WindowHandle window = Handle();
    // Backups are saved and the running state is cleared inside this call; destroying the window
    // is left to the pump.
    shutdown->Shutdown();
    EXPECT_TRUE(m_dialogs.ShownMessageBoxes().empty());
    EXPECT_EQ(m_link.backups, 1);
    EXPECT_FALSE(m_window->IsRunning());
    EXPECT_TRUE(PumpUntilQuit());
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(m_window->GetExitCode(), 0);
}

TEST_F(CMainWindowTest, OrderlyEndReleasesCallbacksThenHidesAndDestroysThenQuits) {
    ASSERT_TRUE(MakeWindow());
    const WindowHandle window = Handle();
    const services::MenuHandle menu = m_window->GetMainMenu();
    ASSERT_TRUE(services::IsMenu(menu));
    // Posting this message directly skips WM_CLOSE and starts the test at the orderly end.
    ASSERT_TRUE(PostMessage(window, mainwindow::kShutdownMessage, 0, 0));
    // Posted after the end: it must come after the destroy sequence's quit.
    EXPECT_TRUE(m_window->PumpMessages(true) == false);
    // ReleaseCallbacks notes the window's state at the moment it is called; existing and visible
    // there but gone below proves that the callbacks are released before the hiding and
    // destroying.
    ASSERT_EQ(m_system.releases.size(), 1u);
    EXPECT_TRUE(m_system.releases[0].windowExists);
    EXPECT_TRUE(m_system.releases[0].windowVisible);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(m_window->GetHWND(), nullptr);
    EXPECT_FALSE(m_window->IsRunning());
    // The end of the window destroyed its menu, not the window object later.
    EXPECT_FALSE(services::IsMenu(menu));
    EXPECT_EQ(m_window->GetMainMenu(), nullptr);
    EXPECT_FALSE(m_window->PumpMessages(false));
    EXPECT_EQ(m_window->GetExitCode(), 0);
}

TEST_F(CMainWindowTest, EndOfTheMainSystemClosesAWindowNobodyClosed) {
    ASSERT_TRUE(MakeWindow());
    m_window->ShutdownGraphics();
    EXPECT_TRUE(PumpUntilQuit());
    EXPECT_TRUE(m_dialogs.ShownMessageBoxes().empty());
    EXPECT_EQ(m_system.releases.size(), 1u);
}

TEST_F(CMainWindowTest, TerminationSignalsEndInOrderWithoutAsking) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        ASSERT_TRUE(MakeWindow());
        // Even a script that takes closing over, and a player who would be
        // asked, cannot hold the system's request up.
        m_link.closeByScript = true;
        m_window->Settings().confirmExit = true;
        const WindowHandle window = Handle();
        // The handlers must be in place before raise, as the default action of either signal would
        // end the test program.
        proc::CatchTerminationSignals();
        ASSERT_EQ(raise(signal), 0);
        EXPECT_TRUE(PumpUntilQuit());
        EXPECT_FALSE(IsWindow(window));
        EXPECT_TRUE(m_dialogs.ShownMessageBoxes().empty());
        // No event 7 although closeByScript is set: this end does not pass through the script's
        // interception.
        EXPECT_TRUE(m_link.events.empty());
        EXPECT_EQ(m_link.backups, 1);
        EXPECT_EQ(m_system.releases.size(), 1u);
        EXPECT_EQ(m_window->GetExitCode(), 0);
        m_window->Release();
        m_window = nullptr;
        // The second signal needs fresh records, or the single backup and the single release
        // expected above would each count two.
        m_link = {};
        m_system.releases.clear();
    }
}

}  // namespace
