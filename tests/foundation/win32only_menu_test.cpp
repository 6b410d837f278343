/*
 * Checks the menu wrapper against the real menu service: changes go in through CMenu and are
 * mostly read back through the service functions, so the wrapper is not judged by its own answers
 * alone. Each test starts from the same four-entry menu.
 */
#include "foundation/win32only/menu.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace ps = platform::services;

// Writes a menu as one line, each entry followed by '|' and a separator shown as "-", so that
// order and count can be compared at once. Items are asked for by position, since separators were
// given no id.
std::string Texts(ps::MenuHandle menu) {
    std::string out;
    for (int32_t i = 0; i < ps::GetMenuItemCount(menu); ++i) {
        ps::SMenuItem item;
        ps::GetMenuItemInfo(menu, static_cast<uint32_t>(i), true, ps::MIIM_STRING | ps::MIIM_FTYPE, item);
        out += (item.type & ps::MFT_SEPARATOR) ? std::string("-") : item.text;
        out += '|';
    }
    return out;
}

class Win32OnlyMenu : public ::testing::Test {
protected:
    void SetUp() override {
        m_menu.Attach(ps::CreatePopupMenu(), true);
        // The positions count up from 0 and the ids do not follow them: "manual" is 40104 and
        // "exit" 40103. The tests below rely on both.
        ASSERT_TRUE(m_menu.InsertItem(0, "save", 40101));
        ASSERT_TRUE(m_menu.InsertSeparator(1));
        ASSERT_TRUE(m_menu.InsertItem(2, "manual", 40104));
        ASSERT_TRUE(m_menu.InsertItem(3, "exit", 40103));
    }
    win32only::CMenu m_menu;
};

TEST_F(Win32OnlyMenu, InsertSubMenuAlwaysPutsTheItemThird) {
    ps::MenuHandle popup = ps::CreatePopupMenu();
    ASSERT_TRUE(m_menu.InsertSubMenu("plug-ins", popup));
    EXPECT_EQ(Texts(m_menu.GetHandle()), "save|-|plug-ins|manual|exit|");
    ps::SMenuItem item;
    ASSERT_TRUE(ps::GetMenuItemInfo(m_menu.GetHandle(), 2, true, ps::MIIM_SUBMENU, item));
    EXPECT_EQ(item.subMenu, popup);

    // In a menu of fewer items it goes last.
    win32only::CMenu small;
    small.Attach(ps::CreateMenu(), true);
    ASSERT_TRUE(small.InsertItem(0, "only", 1));
    // With one item there is no third place, so the new one lands at index 1.
    ASSERT_TRUE(small.InsertSubMenu("sub", ps::CreatePopupMenu()));
    EXPECT_EQ(Texts(small.GetHandle()), "only|sub|");
}

TEST_F(Win32OnlyMenu, RadioChecksAndIsCheckedOnlyForAPlainCheck) {
    EXPECT_FALSE(m_menu.IsChecked(40101));
    ASSERT_TRUE(m_menu.SetRadioCheck(40101, true));
    EXPECT_TRUE(m_menu.IsChecked(40101));
    ps::SMenuItem item;
    ASSERT_TRUE(ps::GetMenuItemInfo(m_menu.GetHandle(), 40101, false, ps::MIIM_FTYPE | ps::MIIM_STRING, item));
    EXPECT_EQ(item.type, ps::MFT_RADIOCHECK);
    EXPECT_EQ(item.text, "save");

    // Checked and greyed is not "checked".
    ASSERT_TRUE(m_menu.SetRadioCheck(40104, true));
    // Greys item 40104 and leaves its check in place, which gives the combined state read below.
    m_menu.DisableManualItem();
    ASSERT_TRUE(ps::GetMenuItemInfo(m_menu.GetHandle(), 40104, false, ps::MIIM_STATE, item));
    EXPECT_EQ(item.state, ps::MFS_CHECKED | ps::MFS_GRAYED);
    EXPECT_FALSE(m_menu.IsChecked(40104));
    // Setting the check again replaces every state bit.
    ASSERT_TRUE(m_menu.SetRadioCheck(40104, true));
    EXPECT_TRUE(m_menu.IsChecked(40104));
    ASSERT_TRUE(m_menu.SetRadioCheck(40104, false));
    EXPECT_FALSE(m_menu.IsChecked(40104));

    // An id that is not in the menu fails to be set and reads as unchecked.
    EXPECT_FALSE(m_menu.SetRadioCheck(49999, true));
    EXPECT_FALSE(m_menu.IsChecked(49999));
}

TEST_F(Win32OnlyMenu, OnlyAnOwnedMenuIsDestroyed) {
    const ps::MenuHandle handle = m_menu.GetHandle();
    m_menu.SetOwned(false);
    // Without ownership Destroy just lets go of the handle: the menu lives on, and the wrapper
    // returns to empty and owning. The second half attaches the same handle as owned, and then
    // Destroy ends the menu itself.
    m_menu.Destroy();
    EXPECT_TRUE(ps::IsMenu(handle));
    EXPECT_EQ(m_menu.GetHandle(), nullptr);
    EXPECT_TRUE(m_menu.IsOwned());
    EXPECT_FALSE(m_menu.InsertItem(0, "x", 1));

    m_menu.Attach(handle, true);
    m_menu.Destroy();
    EXPECT_FALSE(ps::IsMenu(handle));
}

}  // namespace
