/*
 * Routes a dialog's messages from one static procedure to virtual handlers. The dialog object
 * arrives as the lParam of WM_INITDIALOG, and later messages find it through the window's user
 * data. The window holds only a plain pointer, so the object must live as long as messages can
 * arrive.
 */
#include "foundation/win32only/dialog.h"

#include "platform/window/win_messages.h"
#include "platform/window/window.h"

namespace win32only {

// By the Win32 convention 1 asks for the default keyboard focus here, and 0 below reports a
// message as not handled.
intptr_t CDialog::OnInitDialog(platform::WindowHandle, uintptr_t, intptr_t) { return 1; }
intptr_t CDialog::OnActivate(platform::WindowHandle, uintptr_t, intptr_t) { return 0; }
intptr_t CDialog::OnCommand(platform::WindowHandle, uintptr_t, intptr_t) { return 0; }
intptr_t CDialog::OnNotify(platform::WindowHandle, uintptr_t, intptr_t) { return 0; }
intptr_t CDialog::OnTimer(platform::WindowHandle, uintptr_t, intptr_t) { return 0; }
intptr_t CDialog::OnClose(platform::WindowHandle, uintptr_t, intptr_t) { return 0; }

intptr_t CDialog::DialogProc(platform::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == platform::WM_INITDIALOG) {
        // Stored before the handler runs, so that messages the handler causes already find the
        // object.
        platform::SetWindowUserData(dialog, lParam);
        auto* object = reinterpret_cast<CDialog*>(lParam);
        return object ? object->OnInitDialog(dialog, wParam, lParam) : 0;
    }
    switch (message) {
        case platform::WM_ACTIVATE:
        case platform::WM_COMMAND:
        case platform::WM_NOTIFY:
        case platform::WM_TIMER:
        case platform::WM_CLOSE: break;
        default: return 0;
    }
    // A routed message may come before WM_INITDIALOG stored the object.
    auto* object = reinterpret_cast<CDialog*>(platform::GetWindowUserData(dialog));
    if (!object) return 0;
    switch (message) {
        case platform::WM_ACTIVATE: return object->OnActivate(dialog, wParam, lParam);
        case platform::WM_COMMAND: return object->OnCommand(dialog, wParam, lParam);
        case platform::WM_NOTIFY: return object->OnNotify(dialog, wParam, lParam);
        case platform::WM_TIMER: return object->OnTimer(dialog, wParam, lParam);
        // Only WM_CLOSE gets here, since the first switch let no other message through.
        default: return object->OnClose(dialog, wParam, lParam);
    }
}

}  // namespace win32only
