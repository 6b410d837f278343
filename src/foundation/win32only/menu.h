// A menu of the platform layer's menu model, with the few edits the runtime
// makes to its menus. The object destroys the menu only while it owns it: a
// menu attached to a window or to another menu is destroyed with that.
#pragma once

#include <cstdint>
#include <string>

#include "platform/services/menu.h"

namespace win32only {

// The game-manual command of the menu resources.
inline constexpr uint32_t kManualCommand = 40104;

class CMenu {
public:
    CMenu() = default;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    virtual ~CMenu();

    // Takes the menu, destroying a held one first when it is owned.
    void Attach(platform::services::MenuHandle menu, bool owned);
    platform::services::MenuHandle GetHandle() const { return m_menu; }
    bool IsOwned() const { return m_owned; }
    void SetOwned(bool owned) { m_owned = owned; }
    // Destroys the menu when owned; afterwards no menu, owned again.
    void Destroy();

    // A text item of the command before the position; false without a menu.
    bool InsertItem(uint32_t position, const std::string& text, uint32_t command);
    // A text item that opens the sub-menu, always before position 2 (third
    // when the menu has two items or more, else last).
    bool InsertSubMenu(const std::string& text, platform::services::MenuHandle subMenu);
    bool InsertSeparator(uint32_t position);
    // Greys and disables the game-manual command's item.
    void DisableManualItem();
    // The command's item becomes a radio item, checked or with no state at all.
    bool SetRadioCheck(uint32_t command, bool checked);
    // True when the command's item is checked and nothing else (not greyed).
    bool IsChecked(uint32_t command) const;

private:
    platform::services::MenuHandle m_menu = nullptr;
    bool m_owned = true;
};

}  // namespace win32only
