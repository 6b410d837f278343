/*
 * Pairs a successful SetTimer with one KillTimer; a non-zero id is the sign that a timer is held.
 */
#include "foundation/win32only/timer.h"

#include "platform/window/window.h"

namespace win32only {

CTimer::~CTimer() { Kill(); }

bool CTimer::Start(platform::WindowHandle window, uintptr_t id, uint32_t intervalMs) {
    Kill();
    m_id = platform::SetTimer(window, id, intervalMs);
    // After a refused start both fields are empty, so Kill makes no call.
    m_window = m_id ? window : nullptr;
    return m_id != 0;
}

void CTimer::Kill() {
    if (m_id != 0) platform::KillTimer(m_window, m_id);
    m_id = 0;
    m_window = nullptr;
}

}  // namespace win32only
