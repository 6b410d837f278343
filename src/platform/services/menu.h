// Menus as a model: the items, command ids, texts, check and grey state and
// positions that Windows keeps for a menu handle, without drawing anything.
// The runtime draws its own menu bar from this model.
//
// Handles that were destroyed (or never made) are refused, never followed.
// Destroying a menu destroys the sub-menus its items open, as Windows does.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace platform::services {

struct MenuTag;
// Null means none.
using MenuHandle = MenuTag*;

// Item types and states, with their Windows values.
inline constexpr uint32_t MFT_STRING = 0x0;
inline constexpr uint32_t MFT_RADIOCHECK = 0x200;
inline constexpr uint32_t MFT_SEPARATOR = 0x800;
inline constexpr uint32_t MFS_GRAYED = 0x3;
inline constexpr uint32_t MFS_CHECKED = 0x8;
inline constexpr uint32_t MFS_HILITE = 0x80;
inline constexpr uint32_t MFS_DEFAULT = 0x1000;

// Which fields of SMenuItem a call reads or writes, with their Windows values.
inline constexpr uint32_t MIIM_STATE = 0x1;
inline constexpr uint32_t MIIM_ID = 0x2;
inline constexpr uint32_t MIIM_SUBMENU = 0x4;
inline constexpr uint32_t MIIM_STRING = 0x40;
inline constexpr uint32_t MIIM_FTYPE = 0x100;

struct SMenuItem {
    uint32_t type = MFT_STRING;
    uint32_t state = 0;
    uint32_t id = 0;
    MenuHandle subMenu = nullptr;
    // The item's text in the runtime's code page; '&' marks the access key.
    std::string text;
};

MenuHandle CreateMenu();
MenuHandle CreatePopupMenu();
// False for a handle that is not a live menu.
bool DestroyMenu(MenuHandle menu);
bool IsMenu(MenuHandle menu);

// -1 for a handle that is not a live menu.
int32_t GetMenuItemCount(MenuHandle menu);

// Inserts before the item at the position (byPosition) or before the item of
// the command (searched in sub-menus too); a position past the end appends.
// False when the menu or the command is not found, or when the sub-menu is
// not a live menu or is the menu itself.
bool InsertMenuItem(MenuHandle menu, uint32_t item, bool byPosition, const SMenuItem& info);

// The fields of the mask, read from or written to the item at the position
// or of the command (searched in sub-menus too). False when there is none.
bool GetMenuItemInfo(MenuHandle menu, uint32_t item, bool byPosition, uint32_t mask, SMenuItem& info);
bool SetMenuItemInfo(MenuHandle menu, uint32_t item, bool byPosition, uint32_t mask, const SMenuItem& info);

}  // namespace platform::services
