/*
 * Builds the window's menus in code, with their texts taken from the message table. Each popup is
 * filled completely before it is hung on the bar; until then the code that made it has to destroy
 * it on failure. The debug items go in afterwards at fixed positions, so they depend on the order
 * in which the System popup is filled here.
 */
#include "shell/mainwindow/menu_resources.h"

#include <string>

#include "foundation/messages.h"

namespace mainwindow {

namespace {

using messages::Id;
using messages::Text;
using namespace platform::services;

// Inserting at the position equal to the item count puts the item last.
bool AppendItem(MenuHandle menu, const std::string& text, uint32_t command) {
    SMenuItem item;
    item.text = text;
    item.id = command;
    return InsertMenuItem(menu, static_cast<uint32_t>(GetMenuItemCount(menu)), true, item);
}

bool AppendSeparator(MenuHandle menu) {
    SMenuItem item;
    item.type = MFT_SEPARATOR;
    return InsertMenuItem(menu, static_cast<uint32_t>(GetMenuItemCount(menu)), true, item);
}

bool AppendPopup(MenuHandle bar, const std::string& text, MenuHandle popup) {
    SMenuItem item;
    item.text = text;
    item.subMenu = popup;
    return InsertMenuItem(bar, static_cast<uint32_t>(GetMenuItemCount(bar)), true, item);
}

// The chain stops at the first failure and the half-filled popup is destroyed, so the caller gets
// a whole popup or null. The order gives exit position 4, which InsertDebugMenuItems relies on.
MenuHandle MakeSystemPopup() {
    MenuHandle popup = CreatePopupMenu();
    if (!popup) return nullptr;
    const bool ok = AppendItem(popup, Text(Id::MenuSaveImage), kCommandSaveImage) && AppendSeparator(popup) &&
                    AppendItem(popup, Text(Id::MenuReturnToTitle), kCommandReturnToTitle) &&
                    AppendSeparator(popup) && AppendItem(popup, Text(Id::MenuExit), kCommandExit);
    if (ok) return popup;
    DestroyMenu(popup);
    return nullptr;
}

MenuHandle MakeHelpPopup() {
    MenuHandle popup = CreatePopupMenu();
    if (!popup) return nullptr;
    const bool ok = AppendItem(popup, Text(Id::MenuManual), kCommandManual) && AppendSeparator(popup) &&
                    AppendItem(popup, Text(Id::MenuVersion), kCommandVersion);
    if (ok) return popup;
    DestroyMenu(popup);
    return nullptr;
}

constexpr platform::SAccelerator kAccelerators[] = {
    {platform::FVIRTKEY, platform::VK_F11, kAccelFullScreenKey},
    {platform::FVIRTKEY | platform::FALT, platform::VK_RETURN, kAccelToggleFullScreen},
    {platform::FVIRTKEY | platform::FALT, 'L', kAccelReload},
    {platform::FVIRTKEY | platform::FALT, 'R', kAccelReturnToTitle},
    {platform::FVIRTKEY | platform::FALT, 'S', kAccelSaveImage},
};

}  // namespace

MenuHandle LoadMainMenu() {
    MenuHandle bar = CreateMenu();
    if (!bar) return nullptr;
    // Each popup belongs to the bar once inserted and goes with it.
    MenuHandle system = MakeSystemPopup();
    // A popup that could not be inserted is not yet the bar's, so it is destroyed separately.
    if (!system || !AppendPopup(bar, Text(Id::MenuSystem), system)) {
        if (system) DestroyMenu(system);
        DestroyMenu(bar);
        return nullptr;
    }
    MenuHandle help = MakeHelpPopup();
    if (!help || !AppendPopup(bar, Text(Id::MenuHelp), help)) {
        if (help) DestroyMenu(help);
        // This takes the System popup with it, which must not be destroyed a second time.
        DestroyMenu(bar);
        return nullptr;
    }
    return bar;
}

// Expects the bar as LoadMainMenu made it, with the System popup at position 0. A failure midway
// leaves the items inserted so far, and a second call would add them again.
bool InsertDebugMenuItems(MenuHandle bar) {
    SMenuItem popup;
    if (!GetMenuItemInfo(bar, 0, true, MIIM_SUBMENU, popup) || !popup.subMenu) return false;
    SMenuItem separator;
    separator.type = MFT_SEPARATOR;
    const struct {
        uint32_t position;
        bool isSeparator;
        // Not read for separators, which carry an id only to fill the field.
        Id text;
        uint32_t command;
    } kItems[] = {
        {3, true, Id::MenuReload, 0},
        {4, false, Id::MenuReload, kCommandReload},
        {5, true, Id::MenuReload, 0},
        {6, false, Id::MenuSnapshot, kCommandSnapshot},
        {7, false, Id::MenuSnapshotLoad, kCommandSnapshotLoad},
    };
    // Positions count the entries inserted before, so the order must stay ascending. The new items
    // take 3 to 7 and push the old separator from 3 to 8 and exit from 4 to 9.
    for (const auto& entry : kItems) {
        SMenuItem item;
        if (entry.isSeparator) {
            item = separator;
        } else {
            item.text = Text(entry.text);
            item.id = entry.command;
        }
        if (!InsertMenuItem(popup.subMenu, entry.position, true, item)) return false;
    }
    return true;
}

std::span<const platform::SAccelerator> MainAccelerators() { return kAccelerators; }

bool AddSystemMenuItems(MenuHandle systemMenu) {
    SMenuItem separator;
    separator.type = MFT_SEPARATOR;
    SMenuItem item;
    item.text = Text(Id::MenuResetPlacement);
    item.id = kCommandResetPlacement;
    // Both go in at position 0, so the separator has to come first: the item then pushes it down
    // to position 1.
    return InsertMenuItem(systemMenu, 0, true, separator) && InsertMenuItem(systemMenu, 0, true, item);
}

}  // namespace mainwindow
