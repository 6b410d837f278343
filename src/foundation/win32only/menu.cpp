/*
 * Wraps one menu handle together with a flag that says who destroys it. Attach and Destroy manage
 * that pair, and the other methods edit or query items by filling an SMenuItem for the platform's
 * menu calls. Insertions address items by position, state changes by command.
 */
#include "foundation/win32only/menu.h"

namespace win32only {

namespace ps = platform::services;

CMenu::~CMenu() { Destroy(); }

void CMenu::Attach(ps::MenuHandle menu, bool owned) {
    // Must come before the assignments: it needs the old handle and the old ownership flag.
    Destroy();
    m_menu = menu;
    m_owned = owned;
}

void CMenu::Destroy() {
    if (m_menu && m_owned) ps::DestroyMenu(m_menu);
    m_menu = nullptr;
    m_owned = true;
}

bool CMenu::InsertItem(uint32_t position, const std::string& text, uint32_t command) {
    if (!m_menu) return false;
    ps::SMenuItem item;
    item.type = ps::MFT_STRING;
    item.id = command;
    item.text = text;
    return ps::InsertMenuItem(m_menu, position, true, item);
}

bool CMenu::InsertSubMenu(const std::string& text, ps::MenuHandle subMenu) {
    if (!m_menu) return false;
    ps::SMenuItem item;
    item.type = ps::MFT_STRING;
    item.subMenu = subMenu;
    item.text = text;
    return ps::InsertMenuItem(m_menu, 2, true, item);
}

bool CMenu::InsertSeparator(uint32_t position) {
    if (!m_menu) return false;
    ps::SMenuItem item;
    item.type = ps::MFT_SEPARATOR;
    return ps::InsertMenuItem(m_menu, position, true, item);
}

void CMenu::DisableManualItem() {
    ps::SMenuItem item;
    if (!ps::GetMenuItemInfo(m_menu, kManualCommand, false, ps::MIIM_STATE, item)) return;
    // The state is read first and the bit added to it, so that a check mark survives the greying.
    item.state |= ps::MFS_GRAYED;
    ps::SetMenuItemInfo(m_menu, kManualCommand, false, ps::MIIM_STATE, item);
}

bool CMenu::SetRadioCheck(uint32_t command, bool checked) {
    ps::SMenuItem item;
    item.type = ps::MFT_RADIOCHECK;
    item.state = checked ? ps::MFS_CHECKED : 0;
    // Type and state are both replaced, so unchecking writes state 0 and also clears an earlier
    // greying.
    return ps::SetMenuItemInfo(m_menu, command, false, ps::MIIM_FTYPE | ps::MIIM_STATE, item);
}

bool CMenu::IsChecked(uint32_t command) const {
    ps::SMenuItem item;
    // Compares the whole state and not one bit: an item both checked and greyed gives false.
    return ps::GetMenuItemInfo(m_menu, command, false, ps::MIIM_STATE, item) && item.state == ps::MFS_CHECKED;
}

}  // namespace win32only
