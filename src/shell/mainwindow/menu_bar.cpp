/*
 * Keeps the bar's sliding and closing state on a millisecond clock its callers pass in, with no
 * timer of its own: the position is worked out afresh at each query.
 */
#include "shell/mainwindow/menu_bar.h"

namespace mainwindow {

bool CMenuBar::Show(uint32_t now, int32_t height, bool byKeyboard) {
    if (!m_closed) return false;
    m_closed = false;
    m_byKeyboard = byKeyboard;
    m_slideStart = now;
    m_height = height;
    return true;
}

int32_t CMenuBar::GetTop(uint32_t now) const {
    if (m_closed) return -m_height;
    // Unsigned subtraction stays right when the clock wraps. After 75 ms a 20-pixel bar has its
    // top at 75 * 20 / 150 - 20 = -10.
    const uint32_t elapsed = now - m_slideStart;
    if (elapsed >= kSlideTime) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(elapsed) * m_height / kSlideTime) - m_height;
}

bool CMenuBar::CheckCursor(int32_t viewY, uint32_t now) {
    if (m_closed) return true;
    // The pointer goes down into an open popup to choose from it.
    if (m_popup >= 0 || m_byKeyboard) return false;
    if (viewY > GetTop(now) + m_height + 1) m_closed = true;
    return m_closed;
}

}  // namespace mainwindow
