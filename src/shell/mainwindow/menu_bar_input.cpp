// Choosing from the menu bar while it is down: a title's click opens or
// closes its popup, an item's click or Enter runs its command as the menu
// would (the command arrives as the window's own WM_COMMAND), Escape or a
// click elsewhere folds the popup, and the arrow keys move along the titles
// and items.
#include "foundation/clock.h"
#include "platform/window/window.h"
#include "shell/mainwindow/main_window.h"
#include "shell/mainwindow/menu_bar_view.h"

namespace mainwindow {

void CMainWindow::ChooseMenuItem(const SMenuPopupLayout& popup, int32_t row) {
    using namespace platform;
    if (row < 0 || static_cast<size_t>(row) >= popup.rows.size()) return;
    const SMenuPopupRow& item = popup.rows[static_cast<size_t>(row)];
    if (item.separator || item.grey || item.subMenu) return;
    m_menuBar.Close();
    PostMessage(GetHWND(), WM_COMMAND, item.id, 0);
}

void CMainWindow::RaiseMenuBarView() {
    // Only an engine the game already made: the bar makes none.
    if (!m_view.IsDeviceCreated()) return;
    IGraphEngine* engine = m_view.CreateEngine(GetHWND());
    if (!engine) return;
    if (!m_menuBarView.IsValid() || m_menuBarView->GetEngine() != engine) {
        if (m_menuBarView.IsValid()) m_menuBarView->Detach();
        m_menuBarView = common::CInterfacePtr<CMenuBarView>(new CMenuBarView(this, engine));
    }
    // Plug-ins draw in the order they came; the game's came before.
    engine->RemovePlugin(m_menuBarView.Get());
    engine->AddPlugin(m_menuBarView.Get());
}

bool CMainWindow::OnMenuBarInput(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    using namespace platform;
    const int32_t barHeight = m_menuBar.GetHeight();
    const int32_t top = m_menuBar.GetTop(thread::GetMonotonicTime());
    const auto popupOf = [&](int32_t title) { return LayoutMenuPopup(m_mainMenu, title, barHeight, top + barHeight); };
    const auto titleCount = static_cast<int32_t>(MenuBarTitles(m_mainMenu).size());
    const auto openPopup = [&](int32_t title, bool withItem) {
        if (titleCount <= 0) return;
        title = (title % titleCount + titleCount) % titleCount;
        m_menuBar.OpenPopup(title, withItem ? popupOf(title).NextRow(-1, 1) : -1);
    };
    switch (message) {
    case WM_LBUTTONDOWN: {
        SPoint point{GetXLParam(lParam), GetYLParam(lParam)};
        ClientToView(point);
        if (point.y >= top && point.y < top + barHeight) {
            const std::vector<SMenuTitleSpan> spans = LayoutMenuBarTitles(MenuBarTitles(m_mainMenu), barHeight);
            int32_t hit = -1;
            for (size_t i = 0; i < spans.size(); ++i)
                if (point.x >= spans[i].left && point.x < spans[i].right) hit = static_cast<int32_t>(i);
            if (hit < 0 || hit == m_menuBar.GetPopup()) {
                m_menuBar.ClosePopup();
            } else {
                openPopup(hit, false);
            }
            return true;
        }
        if (m_menuBar.GetPopup() < 0) {
            // A click in the game puts the bar away and still counts there.
            m_menuBar.Close();
            return false;
        }
        const SMenuPopupLayout popup = popupOf(m_menuBar.GetPopup());
        const int32_t row = popup.RowAt(point.x, point.y);
        if (row >= 0) {
            ChooseMenuItem(popup, row);
        } else if (point.x < popup.x || point.x >= popup.x + popup.width || point.y < popup.y ||
                   point.y >= popup.y + popup.height) {
            m_menuBar.ClosePopup();
        }
        return true;
    }
    case WM_MOUSEMOVE: {
        if (m_menuBar.GetPopup() < 0) return false;
        SPoint point{GetXLParam(lParam), GetYLParam(lParam)};
        ClientToView(point);
        const SMenuPopupLayout popup = popupOf(m_menuBar.GetPopup());
        const int32_t row = popup.RowAt(point.x, point.y);
        if (row >= 0 && !popup.rows[static_cast<size_t>(row)].separator) m_menuBar.SetItem(row);
        // The top edge is still watched.
        return false;
    }
    case WM_KEYDOWN: {
        m_altAlone = false;
        const int32_t open = m_menuBar.GetPopup();
        switch (wParam) {
        case VK_ESCAPE:
            if (open >= 0) {
                m_menuBar.ClosePopup();
            } else {
                m_menuBar.Close();
            }
            return true;
        case VK_LEFT:
        case VK_RIGHT:
            openPopup(open < 0 ? 0 : open + (wParam == VK_LEFT ? -1 : 1), true);
            return true;
        case VK_UP:
        case VK_DOWN:
            if (open < 0) {
                openPopup(0, true);
            } else {
                m_menuBar.SetItem(popupOf(open).NextRow(m_menuBar.GetItem(), wParam == VK_UP ? -1 : 1));
            }
            return true;
        case VK_RETURN:
            if (open < 0) {
                openPopup(0, true);
            } else {
                ChooseMenuItem(popupOf(open), m_menuBar.GetItem());
            }
            return true;
        default:
            return false;
        }
    }
    default:
        return false;
    }
}

}  // namespace mainwindow
