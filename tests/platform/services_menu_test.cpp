/*
 * Builds small menus and reads them back to check where items land, and which handles are refused.
 * An item is placed either by position or before the item that carries a given command, and that
 * search also goes into popups. A menu owns the popups its items open, so destroying it ends them
 * as well.
 */
#include "platform/services/menu.h"

#include <gtest/gtest.h>

namespace {

namespace ps = platform::services;

ps::SMenuItem Text(const char* text, uint32_t id) {
    ps::SMenuItem item;
    item.text = text;
    item.id = id;
    return item;
}

std::string TextAt(ps::MenuHandle menu, uint32_t position) {
    ps::SMenuItem item;
    return ps::GetMenuItemInfo(menu, position, true, ps::MIIM_STRING, item) ? item.text : "<none>";
}

TEST(ServicesMenu, ItemsGoBeforeThePositionOrTheCommandAndPastTheEndAppend) {
    ps::MenuHandle bar = ps::CreateMenu();
    ps::MenuHandle popup = ps::CreatePopupMenu();
    ASSERT_TRUE(ps::InsertMenuItem(popup, 0, true, Text("save", 40101)));
    ASSERT_TRUE(ps::InsertMenuItem(popup, 99, true, Text("exit", 40103)));
    // By command, found inside the popup through the bar.
    ps::SMenuItem sub = Text("system", 0);
    sub.subMenu = popup;
    ASSERT_TRUE(ps::InsertMenuItem(bar, 0, true, sub));
    // The bar holds no 40103 itself. The search finds "exit" in the popup and puts "title" before
    // it there, so the bar stays at 1 item and the popup grows to 3.
    ASSERT_TRUE(ps::InsertMenuItem(bar, 40103, false, Text("title", 40102)));
    EXPECT_EQ(ps::GetMenuItemCount(bar), 1);
    EXPECT_EQ(ps::GetMenuItemCount(popup), 3);
    EXPECT_EQ(TextAt(popup, 0), "save");
    EXPECT_EQ(TextAt(popup, 1), "title");
    EXPECT_EQ(TextAt(popup, 2), "exit");
    EXPECT_EQ(TextAt(popup, 3), "<none>");
    // An unknown command is refused, unlike a position past the end, which appends.
    EXPECT_FALSE(ps::InsertMenuItem(bar, 12345, false, Text("x", 1)));

    // Destroying the bar destroys the popup it opens; both handles are then refused.
    EXPECT_TRUE(ps::DestroyMenu(bar));
    EXPECT_FALSE(ps::IsMenu(popup));
    // -1 tells a dead handle from a living empty menu, which gives 0.
    EXPECT_EQ(ps::GetMenuItemCount(popup), -1);
    EXPECT_FALSE(ps::InsertMenuItem(popup, 0, true, Text("late", 1)));
    EXPECT_FALSE(ps::DestroyMenu(bar));
}

TEST(ServicesMenu, AMenuCannotOpenItselfOrADestroyedMenu) {
    ps::MenuHandle menu = ps::CreatePopupMenu();
    ps::MenuHandle gone = ps::CreatePopupMenu();
    ASSERT_TRUE(ps::DestroyMenu(gone));
    ps::SMenuItem item = Text("loop", 0);
    item.subMenu = menu;
    EXPECT_FALSE(ps::InsertMenuItem(menu, 0, true, item));
    item.subMenu = gone;
    EXPECT_FALSE(ps::InsertMenuItem(menu, 0, true, item));
    EXPECT_EQ(ps::GetMenuItemCount(menu), 0);
    ps::DestroyMenu(menu);
}

}  // namespace
