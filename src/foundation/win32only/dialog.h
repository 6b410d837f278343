// The base of the runtime's modal dialogs: one dialog procedure routes six
// messages to virtual handlers of the object kept in the dialog window's
// user-data slot.
#pragma once

#include <cstdint>

#include "platform/window/handle.h"

namespace win32only {

class CDialog {
public:
    virtual intptr_t OnInitDialog(platform::WindowHandle dialog, uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnActivate(platform::WindowHandle dialog, uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnCommand(platform::WindowHandle dialog, uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnNotify(platform::WindowHandle dialog, uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnTimer(platform::WindowHandle dialog, uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnClose(platform::WindowHandle dialog, uintptr_t wParam, intptr_t lParam);
    virtual ~CDialog() = default;

    // WM_INITDIALOG stores lParam (the dialog object) in the window's
    // user-data slot and calls its OnInitDialog; WM_ACTIVATE, WM_COMMAND,
    // WM_NOTIFY, WM_TIMER and WM_CLOSE go to the stored object; anything
    // else, or a message before the object is stored, gives 0.
    static intptr_t DialogProc(platform::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
};

}  // namespace win32only
