/*
 * Keeps each menu as a heap-allocated list of items and registers its pointer in one shared set.
 * The calls that take a handle look it up in that set before following it, so a stale pointer is
 * compared but not dereferenced. An item is reached either by its position in the given menu or by
 * command id, and the second way may end in a sub-menu.
 */
#include "platform/services/menu.h"

#include <memory>
#include <unordered_set>
#include <vector>

namespace platform::services {

struct MenuTag {
    bool popup = false;
    std::vector<SMenuItem> items;
};

namespace {

// Every live menu; a handle is followed only when it is found here.
std::unordered_set<MenuHandle>& LiveMenus() {
    static std::unordered_set<MenuHandle> menus;
    return menus;
}

MenuHandle NewMenu(bool popup) {
    auto* menu = new MenuTag;
    menu->popup = popup;
    LiveMenus().insert(menu);
    return menu;
}

// The item of the command, searched depth-first through live sub-menus;
// `owner` gets the menu that holds it. `depth` stops a menu that (through a
// handle reused after a destroy) would open itself.
SMenuItem* FindCommand(MenuHandle menu, uint32_t id, MenuHandle& owner, int depth = 0) {
    if (depth > 64) return nullptr;
    for (SMenuItem& item : menu->items) {
        // An item that opens a sub-menu is not matched by its own id; only its contents are
        // searched.
        if (item.subMenu) {
            if (!IsMenu(item.subMenu)) continue;
            if (SMenuItem* found = FindCommand(item.subMenu, id, owner, depth + 1)) return found;
        } else if (item.id == id && (item.type & MFT_SEPARATOR) == 0) {
            owner = menu;
            return &item;
        }
    }
    return nullptr;
}

SMenuItem* FindItem(MenuHandle menu, uint32_t item, bool byPosition) {
    if (!IsMenu(menu)) return nullptr;
    // The pointer refers into the vector, so it holds only until items are next inserted or the
    // menu is destroyed.
    if (byPosition) return item < menu->items.size() ? &menu->items[item] : nullptr;
    MenuHandle owner = nullptr;
    return FindCommand(menu, item, owner);
}

}  // namespace

MenuHandle CreateMenu() { return NewMenu(false); }

MenuHandle CreatePopupMenu() { return NewMenu(true); }

bool DestroyMenu(MenuHandle menu) {
    // Unregistering comes before the recursion, so a sub-menu that leads back here finds nothing
    // to erase and the descent ends. Null is never registered and returns false too.
    if (LiveMenus().erase(menu) == 0) return false;
    std::unique_ptr<MenuTag> owned(menu);
    for (const SMenuItem& item : owned->items)
        if (item.subMenu) DestroyMenu(item.subMenu);
    return true;
}

bool IsMenu(MenuHandle menu) { return menu && LiveMenus().count(menu) != 0; }

int32_t GetMenuItemCount(MenuHandle menu) {
    return IsMenu(menu) ? static_cast<int32_t>(menu->items.size()) : -1;
}

bool InsertMenuItem(MenuHandle menu, uint32_t item, bool byPosition, const SMenuItem& info) {
    if (!IsMenu(menu)) return false;
    if (info.subMenu && (!IsMenu(info.subMenu) || info.subMenu == menu)) return false;
    MenuHandle owner = menu;
    size_t position = menu->items.size();
    if (byPosition) {
        // With 3 items, 1 inserts before the second, while 3 or more leaves the position at 3 and
        // appends.
        if (item < position) position = item;
    } else {
        const SMenuItem* found = FindCommand(menu, item, owner);
        if (!found) return false;
        // The command may sit in a sub-menu, so the index is taken from the owner's array, before
        // the insertion can move it.
        position = static_cast<size_t>(found - owner->items.data());
    }
    owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(position), info);
    return true;
}

bool GetMenuItemInfo(MenuHandle menu, uint32_t item, bool byPosition, uint32_t mask, SMenuItem& info) {
    const SMenuItem* found = FindItem(menu, item, byPosition);
    if (!found) return false;
    if (mask & MIIM_FTYPE) info.type = found->type;
    if (mask & MIIM_STATE) info.state = found->state;
    if (mask & MIIM_ID) info.id = found->id;
    if (mask & MIIM_SUBMENU) info.subMenu = found->subMenu;
    if (mask & MIIM_STRING) info.text = found->text;
    return true;
}

bool SetMenuItemInfo(MenuHandle menu, uint32_t item, bool byPosition, uint32_t mask, const SMenuItem& info) {
    SMenuItem* found = FindItem(menu, item, byPosition);
    if (!found) return false;
    // Checked before the first write, so a refused call leaves the item unchanged. A null sub-menu
    // passes and detaches the old one, which stays live.
    if ((mask & MIIM_SUBMENU) && info.subMenu && (!IsMenu(info.subMenu) || info.subMenu == menu)) return false;
    if (mask & MIIM_FTYPE) found->type = info.type;
    if (mask & MIIM_STATE) found->state = info.state;
    if (mask & MIIM_ID) found->id = info.id;
    if (mask & MIIM_SUBMENU) found->subMenu = info.subMenu;
    if (mask & MIIM_STRING) found->text = info.text;
    return true;
}

}  // namespace platform::services
