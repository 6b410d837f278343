// A top-level window and its class, whose every message goes to an object of
// the owner's through one window procedure and a process-wide map from
// window handle to window state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/window/win_messages.h"

namespace win32only {

// Receives every message of a wrapped window from WM_NCCREATE to WM_DESTROY.
class CWindowCallback {
public:
    virtual intptr_t WindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam) = 0;

protected:
    virtual ~CWindowCallback() = default;
};

class CWindow {
public:
    // The class description handed to the window layer.
    struct SClassRecord {
        uint32_t style = platform::CS_HREDRAW | platform::CS_VREDRAW;
        platform::WindowProcedure procedure = &CWindow::WindowProc;
        // Icon resource id; 0: none.
        int32_t icon = 0;
        // Filled in by Create.
        void* instance = nullptr;
        std::string className;
    };

    // The window's state. Owners set the fields before Create; the handle
    // is the wrapper's to keep.
    class CImpl {
    public:
        platform::WindowHandle windowHandle = nullptr;
        SClassRecord windowClass;
        bool classRegistered = false;
        std::string className;
        std::string windowName;
        void* instance = nullptr;
        uint32_t exStyle = 0;
        uint32_t style = platform::WS_OVERLAPPEDWINDOW;
        int32_t x = platform::CW_USEDEFAULT;
        int32_t y = platform::CW_USEDEFAULT;
        int32_t width = platform::CW_USEDEFAULT;
        int32_t height = platform::CW_USEDEFAULT;
        platform::WindowHandle parent = nullptr;
        const void* menu = nullptr;
        // Not owned.
        CWindowCallback* callback = nullptr;
    };

    CWindow();
    // Destroys the window, then unregisters the class.
    virtual ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    CImpl& State() { return *m_impl; }
    const CImpl& State() const { return *m_impl; }
    platform::WindowHandle GetHandle() const { return m_impl->windowHandle; }

    // Destroys a window this object holds and re-registers the class first,
    // so that a second Create makes a fresh window. False when the class is
    // registered already (by another wrapper too) or the window cannot be
    // made; the class is then unregistered again.
    bool Create();
    // False when this object has registered its class already.
    bool RegisterWindowClass();

    // The window procedure of every wrapped class.
    static intptr_t WindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

private:
    std::unique_ptr<CImpl> m_impl;
};

}  // namespace win32only
