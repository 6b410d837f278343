// The main window's menu items, accelerators and system commands, the
// confirmations they ask through message boxes, and the menu bar's state.
#include <gtest/gtest.h>

#include <string>

#include "platform/proc/clock.h"
#include "platform/services/file_dialog.h"
#include "platform/services/menu.h"
#include "platform/text/codepage.h"
#include "platform/window/headless_input.h"
#include "platform/window/window.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "shell/mainwindow/menu_bar.h"
#include "shell/mainwindow/menu_resources.h"
#include "shell/mainwindow/screenshot.h"

namespace {

using namespace platform;
using testsupport::CMainWindowTest;
using testsupport::SEventItem;

// The high word of a WM_COMMAND's wParam tells where the command came from: 0 for a menu item, 1
// for an accelerator.
constexpr uintptr_t kFromMenu = 0;
constexpr uintptr_t kFromAccelerator = 1;

// SendMessage returns after the window procedure has handled the command, so a test can check the
// outcome on its next line without pumping messages. An answer for a message box has to be queued
// before this call, because the box is asked for inside it.
void Command(WindowHandle window, uint32_t command, uintptr_t source) {
    SendMessage(window, WM_COMMAND, MakeWParam(command, static_cast<uint32_t>(source)), 0);
}

// Alt goes down before the key and comes up after it, so the key arrives with Alt held. The caller
// has to pump messages before it looks at the result.
void PressAlt(uint8_t key) {
    headless::InjectKey(VK_MENU, true);
    headless::InjectKey(key, true);
    headless::InjectKey(key, false);
    headless::InjectKey(VK_MENU, false);
}

TEST_F(CMainWindowTest, ReturnToTitleAsksThenSavesBackupsAndRestarts) {
    ASSERT_TRUE(MakeWindow());
    const struct {
        const char* what;
        bool confirm;
        int answer;
        bool restarts;
        size_t boxes;
    } cases[] = {
        {"declined", true, IDNO, false, 1},
        {"accepted", true, IDYES, true, 1},
        {"not asked", false, 0, true, 0},
    };
    // The three cases share one window and one log of message boxes. The reload flag and the
    // backup count are therefore reset on each pass, while the log keeps growing and is compared
    // with its length at the start of the pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_system.reloadRequested = false;
        m_link.backups = 0;
        const size_t shownBefore = m_dialogs.ShownMessageBoxes().size();
        m_window->Settings().confirmReturnToTitle = c.confirm;
        // An answer of 0 marks the case that expects no box. Nothing is queued for it, so no
        // unused answer is left behind.
        if (c.answer) m_dialogs.QueueMessageBoxAnswer(c.answer);
        Command(Handle(), mainwindow::kCommandReturnToTitle, kFromMenu);
        EXPECT_EQ(m_system.reloadRequested, c.restarts);
        EXPECT_EQ(m_link.backups, c.restarts ? 1 : 0);
        // This has to stop the test on a mismatch, because back() below needs at least one box in
        // the log.
        ASSERT_EQ(m_dialogs.ShownMessageBoxes().size(), shownBefore + c.boxes);
        if (c.boxes) {
            const auto& box = m_dialogs.ShownMessageBoxes().back().request;
            EXPECT_EQ(box.text, "要回到标题界面吗？\n\n※未保存的数据将会丢失");
            EXPECT_EQ(box.caption, "WindowTest");
            EXPECT_EQ(box.style, MB_YESNO | MB_ICONQUESTION);
        }
    }
}

TEST_F(CMainWindowTest, EndGameItemAsksAsTheCloseBoxDoes) {
    ASSERT_TRUE(MakeWindow());
    // Answering No keeps the window alive, which is what the IsWindow check at the end relies on.
    m_dialogs.QueueMessageBoxAnswer(IDNO);
    Command(Handle(), mainwindow::kCommandExit, kFromMenu);
    ASSERT_EQ(m_dialogs.ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(m_dialogs.ShownMessageBoxes()[0].request.text, "要结束游戏吗？\n\n※未保存的数据将会丢失");
    EXPECT_TRUE(IsWindow(Handle()));
}

TEST_F(CMainWindowTest, VersionItemShowsTheGameAndVersion) {
    ASSERT_TRUE(MakeWindow());
    Command(Handle(), mainwindow::kCommandVersion, kFromMenu);
    ASSERT_EQ(m_dialogs.ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(m_dialogs.ShownMessageBoxes()[0].request.text, "WindowTest\r\n\r\nVersion 1.00");
}

TEST_F(CMainWindowTest, ReloadAndSnapshotsReachTheScriptInDebugModeOnly) {
    m_system.debugMode = true;
    ASSERT_TRUE(MakeWindow());
    // The window is given this fixed time through a pointer, so the variable has to live until the
    // pointer is taken back with nullptr. With the time fixed, the file name the snapshot command
    // sends can be predicted.
    const mainwindow::SLocalTime time{2024, 1, 7, 9, 5, 3};
    mainwindow::SetLocalTimeForTest(&time);
    Command(Handle(), mainwindow::kCommandReload, kFromMenu);
    Command(Handle(), mainwindow::kAccelReload, kFromAccelerator);
    Command(Handle(), mainwindow::kCommandSnapshot, kFromMenu);
    mainwindow::SetLocalTimeForTest(nullptr);
    // An item whose first member is false carries an event number, and one whose first member is
    // true carries a string. The menu item and the accelerator have separate ids but give the same
    // reload event, while the snapshot command gives two items in order: its event, then the file
    // name.
    const std::vector<SEventItem> expected = {
        {false, mainwindow::kEventReload, {}},
        {false, mainwindow::kEventReload, {}},
        {false, mainwindow::kEventSnapshot, {}},
        {true, 0, mainwindow::SnapshotFileName(time)},
    };
    EXPECT_EQ(m_link.events, expected);
    // Month, day, hour and minute are padded to two digits: 1, 7, 9 and 5 become 01, 07, 09 and
    // 05. The last member of the time, 3, does not appear in the name.
    EXPECT_EQ(text::CodePageToUtf8Lossy(mainwindow::SnapshotFileName(time)), "Snapshot_2024年01月07日09時05分.asd");
    // The mode is switched off under a window that was made with it on. The same command now
    // yields no event, so the mode is looked at when the command arrives and not just when the
    // window is made.
    m_system.debugMode = false;
    m_link.events.clear();
    Command(Handle(), mainwindow::kCommandReload, kFromMenu);
    EXPECT_TRUE(m_link.events.empty());
}

TEST_F(CMainWindowTest, SnapshotLoadHandsOverTheChosenNameOrNothing) {
    m_system.debugMode = true;
    m_system.userDataFolder = "\\home\\player\\Brimwell\\WindowTest\\";
    ASSERT_TRUE(MakeWindow());
    services::CScriptedFileDialogBackend files;
    services::SetFileDialogBackend(&files);
    // The scripted answers are used in the order they are queued: the first command meets the
    // cancel, the second the chosen file.
    files.QueueCancel();
    files.QueueChoice("\\home\\player\\Brimwell\\WindowTest\\SaveData\\Snapshot\\a.asd");
    Command(Handle(), mainwindow::kCommandSnapshotLoad, kFromMenu);
    EXPECT_TRUE(m_link.events.empty()) << "cancelled";
    Command(Handle(), mainwindow::kCommandSnapshotLoad, kFromMenu);
    // The backend is a local object, so it is unhooked before it goes out of scope.
    services::SetFileDialogBackend(nullptr);
    // The script gets the bare file name "a.asd", without the folder that was part of the choice.
    const std::vector<SEventItem> expected = {{false, mainwindow::kEventSnapshotLoad, {}}, {true, 0, "a.asd"}};
    EXPECT_EQ(m_link.events, expected);
    // The cancelled dialog counts as a request too, hence two. The first one is examined below,
    // and its folder shows the user data folder's backslashes turned into slashes, with
    // SaveData/Snapshot added and no slash at the end.
    ASSERT_EQ(files.Requests().size(), 2u);
    EXPECT_EQ(files.Requests()[0].initialFolder, "/home/player/Brimwell/WindowTest/SaveData/Snapshot");
    ASSERT_EQ(files.Requests()[0].filters.size(), 1u);
    EXPECT_EQ(files.Requests()[0].filters[0].pattern, "*.asd");
}

TEST_F(CMainWindowTest, DebugItemsGoBetweenReturnToTitleAndEndGame) {
    ASSERT_TRUE(MakeWindow());
    m_window->AddDebugMenuItems();
    services::SMenuItem popup;
    ASSERT_TRUE(services::GetMenuItemInfo(m_window->GetMainMenu(), 0, true, services::MIIM_SUBMENU, popup));
    // A 0 in this list stands for a separator. The loop below holds both ways: an entry with id 0
    // has to be of the separator type, and one with a command id must not be.
    const uint32_t expected[] = {mainwindow::kCommandSaveImage, 0, mainwindow::kCommandReturnToTitle, 0,
                                 mainwindow::kCommandReload, 0, mainwindow::kCommandSnapshot,
                                 mainwindow::kCommandSnapshotLoad, 0, mainwindow::kCommandExit};
    ASSERT_EQ(services::GetMenuItemCount(popup.subMenu), 10);
    for (uint32_t i = 0; i < 10; ++i) {
        services::SMenuItem item;
        ASSERT_TRUE(services::GetMenuItemInfo(popup.subMenu, i, true, services::MIIM_ID | services::MIIM_FTYPE, item));
        EXPECT_EQ(item.id, expected[i]) << i;
        EXPECT_EQ(item.type == services::MFT_SEPARATOR, expected[i] == 0) << i;
    }
}

TEST_F(CMainWindowTest, TheManualItemIsGreyWithoutTheManual) {
    ASSERT_TRUE(MakeWindow());
    services::SMenuItem item;
    // The false here makes the lookup go by command id instead of by position, so the test does
    // not depend on where the item sits in the menu.
    ASSERT_TRUE(services::GetMenuItemInfo(m_window->GetMainMenu(), mainwindow::kCommandManual, false,
                                          services::MIIM_STATE, item));
    // Comparing with the whole mask demands that all the bits of MFS_GRAYED are set, in case it is
    // made of more than one.
    EXPECT_EQ(item.state & services::MFS_GRAYED, services::MFS_GRAYED);
}

TEST_F(CMainWindowTest, FullScreenKeysActOnlyWhileTheMenuBarIsClosed) {
    ASSERT_TRUE(MakeWindow());
    PressAlt(VK_RETURN);
    EXPECT_TRUE(m_window->PumpMessages(false));
    EXPECT_TRUE(m_window->IsFullScreen()) << "Alt+Enter";
    // The window is full screen at this point, so the same toggle that Alt+Enter used has to bring
    // it back.
    headless::InjectKey(VK_F11, true);
    headless::InjectKey(VK_F11, false);
    EXPECT_TRUE(m_window->PumpMessages(false));
    EXPECT_FALSE(m_window->IsFullScreen()) << "F11";
    ASSERT_TRUE(m_window->MenuBar().Show(0, 20));
    // The command is sent straight to the window instead of pressing a key, so the refusal is
    // shown to lie in the handling of the command while the bar is open.
    Command(Handle(), mainwindow::kAccelToggleFullScreen, kFromAccelerator);
    EXPECT_FALSE(m_window->IsFullScreen()) << "with the bar down";
}

TEST_F(CMainWindowTest, AltAndAPointerRestingAtTheTopBringTheBarDown) {
    ASSERT_TRUE(MakeWindow());
    EXPECT_TRUE(m_window->MenuBar().IsClosed());
    // Alt pressed and released with no other key in between is what opens the bar; PressAlt would
    // put a key between the two.
    headless::InjectKey(VK_MENU, true);
    headless::InjectKey(VK_MENU, false);
    EXPECT_TRUE(m_window->PumpMessages(false));
    EXPECT_FALSE(m_window->MenuBar().IsClosed()) << "Alt";
    // Opened from the keyboard, the bar stays wherever the pointer is; a
    // click in the game puts it away.
    headless::InjectMouseMove(100, m_window->MenuBar().GetHeight() + 2);
    EXPECT_TRUE(m_window->PumpMessages(false));
    EXPECT_FALSE(m_window->MenuBar().IsClosed());
    // A press and release at y = 300 lies well below the bar, so it counts as a click in the game.
    headless::InjectMouseButton(0, true, 100, 300);
    headless::InjectMouseButton(0, false, 100, 300);
    EXPECT_TRUE(m_window->PumpMessages(false));
    EXPECT_TRUE(m_window->MenuBar().IsClosed());

    headless::InjectMouseMove(100, 0);
    EXPECT_TRUE(m_window->PumpMessages(false));
    EXPECT_TRUE(m_window->MenuBar().IsClosed()) << "not yet rested";
    // The test moves the clock itself, so no real time passes. The pointer came to the top edge
    // before this step, and the second move, one pixel along, lets the window notice that 300 ms
    // have gone by.
    clock::Advance(300);
    headless::InjectMouseMove(101, 0);
    EXPECT_TRUE(m_window->PumpMessages(false));
    EXPECT_FALSE(m_window->MenuBar().IsClosed()) << "rested 300 ms";
    // Opened by the pointer, two pixels below its bottom edge closes it.
    headless::InjectMouseMove(100, m_window->MenuBar().GetHeight() + 2);
    // Once the slide time has passed the bar is fully down, with its bottom edge at its height, so
    // the pointer really is two pixels below it when the move is handled.
    clock::Advance(mainwindow::CMenuBar::kSlideTime);
    EXPECT_TRUE(m_window->PumpMessages(false));
    EXPECT_TRUE(m_window->MenuBar().IsClosed());
}

// Show takes the time and the height. The top runs from -30 to 0 over 150 ms: after 75 ms half the
// way is done, giving -15; after 149 ms 29.8 rows are done, which leaves -1; from 150 ms on it
// stays at 0. The refused second Show does not change that course.
TEST(MenuBar, SlidesDownInAHundredAndFiftyMillisecondsAndClosesBelowIt) {
    mainwindow::CMenuBar bar;
    ASSERT_TRUE(bar.Show(1000, 30));
    EXPECT_FALSE(bar.Show(1000, 30)) << "already down";
    const struct {
        uint32_t at;
        int32_t top;
    } slide[] = {{1000, -30}, {1075, -15}, {1149, -1}, {1150, 0}, {5000, 0}};
    for (const auto& s : slide) EXPECT_EQ(bar.GetTop(s.at), s.top) << s.at;
    // During the slide the bottom edge is at top + 30.
    EXPECT_FALSE(bar.CheckCursor(16, 1075));
    // At 1075 the top is -15 and the bottom edge is at 15. A pointer at 16 is one pixel below and
    // is tolerated, but 17 is two below, and the call then closes the bar as well as returning
    // true.
    EXPECT_TRUE(bar.CheckCursor(17, 1075));
    EXPECT_TRUE(bar.IsClosed());
}

TEST_F(CMainWindowTest, ScreensaverIsRefusedOnlyWhileTheGameHoldsItOff) {
    ASSERT_TRUE(MakeWindow());
    // The interface is fetched through the system object, as a caller that knows nothing of the
    // window would do it.
    auto* blocker = static_cast<mainwindow::IDisableScreensaver*>(
        m_system.QueryInterface(mainwindow::kIID_IDisableScreensaver));
    ASSERT_NE(blocker, nullptr);
    EXPECT_FALSE(blocker->IsBlocking());
    blocker->SetActive(true);
    // A report holds for 30000 ms. At 29999 ms the block still stands, and the one further
    // millisecond below ends it.
    clock::Advance(29999);
    EXPECT_TRUE(blocker->IsBlocking());
    // The answer 1 means that the window refused the request; 0, as seen after the block has run
    // out, means that it did not.
    EXPECT_EQ(SendMessage(Handle(), WM_SYSCOMMAND, SC_SCREENSAVE, 0), 1);
    EXPECT_EQ(SendMessage(Handle(), WM_SYSCOMMAND, SC_MONITORPOWER, 2), 1);
    clock::Advance(1);
    EXPECT_FALSE(blocker->IsBlocking()) << "30 s without a report";
    EXPECT_EQ(SendMessage(Handle(), WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    // A new report starts the block again after it ran out, and SetActive(false) ends it at once
    // without waiting for the time limit.
    blocker->SetActive(true);
    EXPECT_TRUE(blocker->IsBlocking());
    blocker->SetActive(false);
    EXPECT_FALSE(blocker->IsBlocking());
}

TEST_F(CMainWindowTest, MaximiseMeansFullScreenAndRestoreLeavesIt) {
    ASSERT_TRUE(MakeWindow());
    EXPECT_EQ(SendMessage(Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0), 0);
    EXPECT_TRUE(m_window->IsFullScreen());
    EXPECT_EQ(SendMessage(Handle(), WM_SYSCOMMAND, SC_RESTORE, 0), 0);
    EXPECT_FALSE(m_window->IsFullScreen());
    // One of the program's own command ids arrives here as a system command. The 0 shows that it
    // was not refused as a blocked screensaver would be.
    EXPECT_EQ(SendMessage(Handle(), WM_SYSCOMMAND, mainwindow::kCommandResetPlacement, 0), 0);
}

}  // namespace

namespace {

TEST_F(CMainWindowTest, PlugInPopupHasAnItemForEachButCommandsForTheFirstTen) {
    ASSERT_TRUE(MakeWindow());
    // An empty list counts as success but leaves the main menu with its two popups.
    EXPECT_TRUE(m_window->SetDebugPluginMenu({})) << "no plug-ins, no popup";
    EXPECT_EQ(services::GetMenuItemCount(m_window->GetMainMenu()), 2);
    std::vector<std::string> texts;
    // Eleven names are one more than the ten that have commands, so the last one, at index 10,
    // tests the limit.
    for (int i = 0; i < 11; ++i) texts.push_back("plug-in " + std::to_string(i));
    ASSERT_TRUE(m_window->SetDebugPluginMenu(texts));
    services::SMenuItem third;
    ASSERT_TRUE(services::GetMenuItemInfo(m_window->GetMainMenu(), 2, true,
                                          services::MIIM_SUBMENU | services::MIIM_STRING, third));
    EXPECT_EQ(third.subMenu, m_window->GetDebugPluginMenu());
    EXPECT_EQ(text::CodePageToUtf8Lossy(third.text), "デバッグプラグイン(&P)");
    ASSERT_EQ(services::GetMenuItemCount(third.subMenu), 11);
    services::SMenuItem eleventh;
    ASSERT_TRUE(services::GetMenuItemInfo(third.subMenu, 10, true, services::MIIM_ID | services::MIIM_STRING, eleventh));
    // The eleventh item still gets the next id in the row, first + 10, though choosing it has no
    // effect.
    EXPECT_EQ(eleventh.id, mainwindow::kCommandDebugPluginFirst + 10);
    EXPECT_EQ(eleventh.text, "plug-in 10");
    // Choosing it does nothing: no command, no event, no box.
    SendMessage(Handle(), WM_COMMAND, MakeWParam(eleventh.id, 0), 0);
    EXPECT_TRUE(m_link.events.empty());
    EXPECT_TRUE(m_dialogs.ShownMessageBoxes().empty());
    // Made once: another list neither rebuilds nor adds a second popup.
    ASSERT_TRUE(m_window->SetDebugPluginMenu({"other"}));
    // The call with the other list reports success, yet the menu keeps its three popups and the
    // plug-in popup its eleven items.
    EXPECT_EQ(services::GetMenuItemCount(m_window->GetMainMenu()), 3);
    EXPECT_EQ(services::GetMenuItemCount(m_window->GetDebugPluginMenu()), 11);
}

}  // namespace
