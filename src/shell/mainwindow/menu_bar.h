// The menu bar the runtime shows over its own picture (the window system
// gives the window none): closed until the pointer rests at the top edge or
// Alt is pressed, then sliding down from above the client area within
// 150 ms, and closed again when the pointer leaves it downwards or a command
// is chosen. This is its state; the window runs the chosen commands.
#pragma once

#include <cstdint>

namespace mainwindow {

class CMenuBar {
public:
    static constexpr uint32_t kSlideTime = 150;

    // Opens the bar at `now` (milliseconds); false when it is open already.
    // A bar opened from the keyboard stays wherever the pointer is.
    bool Show(uint32_t now, int32_t height, bool byKeyboard = false);
    void Close() {
        m_closed = true;
        ClosePopup();
    }
    bool IsClosed() const { return m_closed; }
    int32_t GetHeight() const { return m_height; }
    // The bar's top edge in view coordinates: from -height up to 0 while
    // it slides, 0 once placed.
    int32_t GetTop(uint32_t now) const;
    // Closes the bar when the pointer is more than one pixel below its
    // bottom edge, unless a popup hangs below it or the keyboard opened it;
    // true when it is (or was) closed.
    bool CheckCursor(int32_t viewY, uint32_t now);

    // The popup of the title at the index hangs below the bar, with the item
    // at `item` highlighted (-1: none).
    void OpenPopup(int32_t title, int32_t item = -1) {
        m_popup = title;
        m_item = item;
    }
    void ClosePopup() {
        m_popup = -1;
        m_item = -1;
    }
    // -1 while no popup is open.
    int32_t GetPopup() const { return m_popup; }
    int32_t GetItem() const { return m_item; }
    void SetItem(int32_t item) { m_item = item; }

private:
    bool m_closed = true;
    uint32_t m_slideStart = 0;
    int32_t m_height = 0;
    bool m_byKeyboard = false;
    int32_t m_popup = -1;
    int32_t m_item = -1;
};

}  // namespace mainwindow
