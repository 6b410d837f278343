// What the main window's procedure does with the messages it handles itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/win32only/filemapping.h"
#include "platform/services/menu.h"
#include "platform/window/headless_input.h"
#include "platform/window/window.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "shell/mainwindow/menu_resources.h"

namespace {

using namespace platform;
using testsupport::CMainWindowTest;
using testsupport::SEventItem;

SEventItem Int(int32_t value) { return {false, value, {}}; }
SEventItem Str(const std::string& text) { return {true, 0, text}; }

TEST_F(CMainWindowTest, CaptureIsHeldWhileAnyButtonIsDown) {
    ASSERT_TRUE(MakeWindow());
    SendMessage(Handle(), WM_LBUTTONDOWN, 0, 0);
    SendMessage(Handle(), WM_RBUTTONDOWN, 0, 0);
    // Two buttons went down and one comes up, so the count falls from 2 to 1 and the capture stays
    // until the right button follows.
    SendMessage(Handle(), WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(GetCapture(), Handle());
    EXPECT_EQ(m_window->GetCaptureCount(), 1);
    SendMessage(Handle(), WM_RBUTTONUP, 0, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    // A release without a press changes nothing.
    SendMessage(Handle(), WM_MBUTTONUP, 0, 0);
    EXPECT_EQ(m_window->GetCaptureCount(), 0);

    SendMessage(Handle(), WM_MBUTTONDOWN, 0, 0);
    SendMessage(Handle(), WM_LBUTTONDOWN, 0, 0);
    // Losing activation drops the capture whatever the count: two buttons are held here, and it
    // goes to 0 without either release.
    SendMessage(Handle(), WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(m_window->GetCaptureCount(), 0);
    EXPECT_FALSE(static_cast<IWindowActiveState*>(m_system.QueryInterface(kIID_IWindowActive))->IsActive());
}

TEST_F(CMainWindowTest, ReleasingShiftClearsStuckKeypadKeys) {
    ASSERT_TRUE(MakeWindow());
    const uint8_t keypad[] = {VK_NUMPAD4, VK_LEFT, VK_CLEAR, VK_INSERT, VK_DELETE, VK_DECIMAL, VK_NUMPAD0 + 9};
    // The shift codes and NumLock must clear the keypad keys; 'A' is the counter-case, whose
    // release must leave them down.
    for (const uintptr_t released : {uintptr_t{VK_SHIFT}, uintptr_t{VK_NUMLOCK}, uintptr_t{VK_LSHIFT},
                                      uintptr_t{VK_RSHIFT}, uintptr_t{'A'}}) {
        SCOPED_TRACE(released);
        uint8_t keys[256] = {};
        // 0x80 is the high bit, which marks a key as down in the keyboard state table.
        for (uint8_t key : keypad) keys[key] = 0x80;
        keys[uint8_t{'A'}] = 0x80;
        keys[0x6A] = 0x80;  // the keypad's '*' is not a navigation twin
        SetKeyboardState(keys);
        SendMessage(Handle(), WM_KEYUP, released, 0);
        GetKeyboardState(keys);
        const bool cleared = released != 'A';
        for (uint8_t key : keypad) EXPECT_EQ(keys[key] == 0, cleared) << int(key);
        // A sent WM_KEYUP does not itself change the table, so 'A' is still down even in the round
        // that releases it.
        EXPECT_EQ(keys[uint8_t{'A'}], 0x80);
        EXPECT_EQ(keys[0x6A], 0x80);
    }
}

TEST_F(CMainWindowTest, OnlyPrintableCharactersReachTheTextInput) {
    ASSERT_TRUE(MakeWindow());
    auto* input = static_cast<mainwindow::IInputString*>(m_system.QueryInterface(mainwindow::kIID_IInputString));
    ASSERT_NE(input, nullptr);
    SendMessage(Handle(), WM_CHAR, 'x', 0);
    EXPECT_STREQ(input->GetText(), "") << "kept while disabled";
    input->Enable();
    for (const uintptr_t c : {0x1Fu, 0x7Fu, 0x20u, 0x80u, 0x141u, 0x0Du})
        SendMessage(Handle(), WM_CHAR, c, 0);
    // 0x141 counts by its low byte.
    EXPECT_EQ(std::string(input->GetText()), std::string("\x20\x80\x41"));
}

TEST_F(CMainWindowTest, TrackingNeverGoesBelowTheMinimumSize) {
    ASSERT_TRUE(MakeWindow());
    SMinMaxInfo info;
    // The message carries a pointer to info and SendMessage waits for the handler, so the sizes
    // are filled in on return.
    SendMessage(Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
    EXPECT_EQ(info.minTrackSize.x, 320);
    EXPECT_EQ(info.minTrackSize.y, 180);
}

TEST_F(CMainWindowTest, WheelCountsWholeNotchesAndKeepsTheRest) {
    ASSERT_TRUE(MakeWindow());
    auto* wheel = static_cast<mainwindow::IMouseWheel*>(m_system.QueryInterface(mainwindow::kIID_IMouseWheel));
    ASSERT_NE(wheel, nullptr);
    auto send = [&](int16_t delta) {
        // The wheel delta travels as the unsigned high word; the cast keeps the bits of a negative
        // one, so -240 goes out as 0xFF10.
        SendMessage(Handle(), WM_MOUSEWHEEL, MakeWParam(0, static_cast<uint16_t>(delta)), 0);
    };
    send(60);
    send(60);
    // One notch is 120: two halves of 60 make one step up and leave nothing over, so the -240 that
    // follows gives exactly two steps down.
    EXPECT_EQ(wheel->GetUpCount(), 1);
    send(-240);
    EXPECT_EQ(wheel->GetDownCount(), 2);
    wheel->Reset();
    send(100);
    send(-100);
    // 100 is short of a notch and stays as the rest; -100 brings that rest back to 0, so neither
    // direction counts.
    EXPECT_EQ(wheel->GetUpCount() + wheel->GetDownCount(), 0);
}

TEST_F(CMainWindowTest, DroppedFilesBecomeEventNineInDebugModeOnly) {
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        m_link.events.clear();
        // Set before the window is made, so that one debug mode holds from creation to release in
        // each round.
        m_system.debugMode = debug;
        ASSERT_TRUE(MakeWindow());
        headless::InjectDropFiles({"a.txt", "b.png"});
        EXPECT_TRUE(m_window->PumpMessages(false));
        if (debug) {
            // The event number comes first, then the number of files, then one string for each
            // file in the order dropped.
            EXPECT_EQ(m_link.events, (std::vector<SEventItem>{Int(9), Int(2), Str("a.txt"), Str("b.png")}));
        } else {
            EXPECT_TRUE(m_link.events.empty());
        }
        m_window->Release();
        m_window = nullptr;
    }
}

TEST_F(CMainWindowTest, UserMessageTextStopsAtTheEndOfTheMapping) {
    m_system.debugMode = true;
    ASSERT_TRUE(MakeWindow());
    win32only::CFileMapping mapping;
    // The test plays the sender here: it creates the mapping under the name the window reads, and
    // must keep it open while the messages are sent.
    ASSERT_TRUE(mapping.Create(mainwindow::kUserMessageMappingName, 4096));
    // Not a 0 byte anywhere: the text must end with the mapping.
    std::memset(mapping.GetAddress(), 'x', mapping.GetSize());
    SendMessage(Handle(), 0x8A01, 2, 3);
    SendMessage(Handle(), 0x8A02, 4, 5);
    // 0x8A01 gives five items, ending with the mapping's text, and 0x8A02 gives four without a
    // text: 5 + 4 = 9. The indexes below rest on this count.
    ASSERT_EQ(m_link.events.size(), 9u);
    EXPECT_EQ(m_link.events[0], Int(8));
    EXPECT_EQ(m_link.events[1], Int(0x8A01));
    EXPECT_EQ(m_link.events[3], Int(3));
    EXPECT_EQ(m_link.events[4], Str(std::string(mapping.GetSize(), 'x')));
    EXPECT_EQ(m_link.events[6], Int(0x8A02));
    EXPECT_EQ(m_link.events[8], Int(5));
}

TEST_F(CMainWindowTest, CreationLoadsTheMenusAndAccelerators) {
    ASSERT_TRUE(MakeWindow());
    using namespace platform::services;
    MenuHandle bar = m_window->GetMainMenu();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetMenu(Handle()), bar);
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    SMenuItem item;
    // No manual in the base folder: its item is grey.
    ASSERT_TRUE(GetMenuItemInfo(bar, mainwindow::kCommandManual, false, MIIM_STATE, item));
    EXPECT_EQ(item.state & MFS_GRAYED, MFS_GRAYED);
    ASSERT_TRUE(GetMenuItemInfo(bar, 0, true, MIIM_SUBMENU, item));
    EXPECT_EQ(GetMenuItemCount(item.subMenu), 5);
    MenuHandle system = m_window->GetSystemMenu();
    // The window's own item stands first in the system menu, with a separator behind it at
    // position 1.
    ASSERT_TRUE(GetMenuItemInfo(system, 0, true, MIIM_ID, item));
    EXPECT_EQ(item.id, mainwindow::kCommandResetPlacement);
    ASSERT_TRUE(GetMenuItemInfo(system, 1, true, MIIM_FTYPE, item));
    EXPECT_EQ(item.type, MFT_SEPARATOR);
    EXPECT_TRUE(m_window->GetAccelerators().IsLoaded());
    EXPECT_EQ(m_window->GetTimerId(), 1u);
    // The window's real client area is the base size: the menu bar takes no
    // room of it.
    EXPECT_EQ(m_window->GetClientWidth(), 1280);
    EXPECT_EQ(m_window->GetClientHeight(), 720);
    platform::SRect client;
    ASSERT_TRUE(platform::GetClientRect(Handle(), client));
    EXPECT_EQ(client.right - client.left, 1280);
    EXPECT_EQ(client.bottom - client.top, 720);
}

TEST_F(CMainWindowTest, PaintingFillsTheInvalidAreaBlackWhileNoViewDraws) {
    ASSERT_TRUE(MakeWindow());
    // Shown: painted once, the whole client area black.
    std::vector<platform::headless::SFill> fills = platform::headless::TakeFills();
    // SetUp emptied the record of fills, so the one found here comes from the pump at the end of
    // MakeWindow.
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].window, Handle());
    EXPECT_EQ(fills[0].color, 0u);
    EXPECT_EQ(fills[0].rect.right - fills[0].rect.left, 1280);
    EXPECT_EQ(fills[0].rect.bottom - fills[0].rect.top, 720);
    // Nothing invalid: nothing painted.
    EXPECT_TRUE(m_window->PumpMessages(false));
    EXPECT_TRUE(platform::headless::TakeFills().empty());
    // Uncovered again (a box dismissed over it) or resized: painted anew.
    platform::InvalidateRect(Handle(), nullptr, true);
    // Free size: the window takes the dragged size as it is.
    m_window->SetFreeSize(true);
    // This resize and the invalidation above are pending together, and the one pump below answers
    // them with a single fill of the new client area.
    platform::headless::InjectSize(800, 600);
    EXPECT_TRUE(m_window->PumpMessages(false));
    fills = platform::headless::TakeFills();
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rect.right, 800);
    EXPECT_EQ(fills[0].rect.bottom, 600);
    EXPECT_EQ(fills[0].color, 0u);
}

}  // namespace
