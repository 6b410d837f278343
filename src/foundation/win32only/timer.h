// Holds one timer of a window and kills it when it goes.
#pragma once

#include <cstdint>

#include "platform/window/handle.h"

namespace win32only {

class CTimer {
public:
    CTimer() = default;
    virtual ~CTimer();
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;

    // Kills a timer held, then starts timer id on the window (WM_TIMER every
    // intervalMs); false when the window layer refuses it.
    bool Start(platform::WindowHandle window, uintptr_t id, uint32_t intervalMs);
    void Kill();

    // 0 when none runs.
    uintptr_t GetId() const { return m_id; }
    platform::WindowHandle GetWindow() const { return m_window; }

private:
    uintptr_t m_id = 0;
    platform::WindowHandle m_window = nullptr;
};

}  // namespace win32only
