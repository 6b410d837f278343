// The window's frames through its main view.
#include "shell/mainwindow/main_window.h"

namespace mainwindow {

void CMainWindow::PrepareView() {
    m_view.SetViewSize({m_requestedClientSize.width, m_requestedClientSize.height});
    m_view.SetWindowSize({m_clientSize.width, m_clientSize.height});
    // Sleeping while inactive is the sprite engine's frame setting; until
    // it answers, frames are paced alike in both states.
    m_view.SetActivityQuery([this] { return IsActive(); }, false);
}

bool CMainWindow::Present() {
    PrepareView();
    m_view.SetSuspended(m_viewSuspended || !m_drawingEnabled);
    return m_view.Draw(GetHWND(), m_settings.scalingMode);
}

}  // namespace mainwindow
