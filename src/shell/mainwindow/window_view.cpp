// The window's frames through its main view.
#include "shell/mainwindow/main_window.h"

#include "cg/sprites/sprite_engine.h"

namespace mainwindow {

void CMainWindow::PassSizesToView() {
    m_view.SetViewSize({m_requestedClientSize.width, m_requestedClientSize.height});
    m_view.SetWindowSize({m_clientSize.width, m_clientSize.height});
}

void CMainWindow::PrepareView() {
    PassSizesToView();
    // Sleeping while inactive is the sprite engine's frame setting, and the
    // frame pacing its frame skipper's; without it the view paces alone.
    m_view.SetActivityQuery([this] { return IsActive(); }, false);
    if (dalvet::GetSpriteEngine())
        m_view.SetPacer([] {
            if (dalvet::CSpriteEngine* sprites = dalvet::GetSpriteEngine()) sprites->PaceAfterPresent();
        });
    else
        m_view.SetPacer({});
}

bool CMainWindow::Present() {
    PrepareView();
    m_view.SetSuspended(m_viewSuspended || !m_drawingEnabled);
    return m_view.Draw(GetHWND(), m_settings.scalingMode);
}

}  // namespace mainwindow
