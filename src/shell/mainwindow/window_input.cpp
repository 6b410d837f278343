// The window's side of the input engine: the joypad reader it owns, the
// cursor object it ticks, loads at every start of the game and saves at the
// end.
#include "shell/mainwindow/main_window.h"

namespace mainwindow {

namespace {

std::shared_ptr<pomble::CMouseCursor> CurrentCursor() {
    pomble::CInputEngine* engine = pomble::GetInputEngine();
    return engine ? engine->GetMouseCursor() : nullptr;
}

}  // namespace

bool CMainWindow::AttachInputEngine() {
    if (!m_joystick.IsValid()) {
        auto* joystick = new pomble::CJoystick();
        auto* ini = m_mainSystem ? static_cast<IVant0Ini2*>(m_mainSystem->QueryInterface(kIID_IVant0Ini2)) : nullptr;
        joystick->SetEnabled(ini && ini->IsUseJoypad());
        joystick->SetScreensaver(&m_screensaver);
        (void)joystick->Init();
        m_joystick.Attach(joystick);
    }
    std::shared_ptr<pomble::CMouseCursor> cursor = CurrentCursor();
    if (!cursor) return true;
    static_cast<pomble::CJoystick*>(m_joystick.Get())->SetMouseCursor(cursor);
    cursor->SetTimer(m_mainSystem ? static_cast<ITimer*>(m_mainSystem->QueryInterface(kIID_ITimer)) : nullptr);
    // A settings file that cannot be read has been reported; the defaults stay.
    (void)cursor->Load();
    return true;
}

void CMainWindow::TickCursor() {
    if (std::shared_ptr<pomble::CMouseCursor> cursor = CurrentCursor()) {
        // The menu bar is worked with the pointer: while it is down the
        // cursor is neither hidden when idle nor by the game.
        cursor->SetMenuOpen(!m_menuBar.IsClosed());
        cursor->Tick(GetHWND());
    }
}

void CMainWindow::SaveCursorSettings() {
    if (std::shared_ptr<pomble::CMouseCursor> cursor = CurrentCursor()) (void)cursor->Save();
}

void CMainWindow::SetJoypadsAcquired(bool acquired) {
    if (auto* joystick = static_cast<pomble::CJoystick*>(m_joystick.Get())) joystick->SetAcquired(acquired);
}

}  // namespace mainwindow
