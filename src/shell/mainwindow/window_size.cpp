// The main window's size, scale, full screen and free-size mode.
#include <algorithm>
#include <cmath>

#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/usernotice.h"
#include "platform/window/window.h"
#include "shell/mainwindow/main_window.h"
#include "shell/mainwindow/window_geometry.h"

namespace mainwindow {

using namespace platform;

namespace {

// The difference covers everything around the client area, so adding it to a wanted client size
// gives the window size to ask for. If either rectangle cannot be read, the result is an empty
// size.
SSize WindowFrameSize(WindowHandle window) {
    SRect outer, client;
    if (!GetWindowRect(window, outer) || !GetClientRect(window, client)) return {};
    return {(outer.right - outer.left) - (client.right - client.left),
            (outer.bottom - outer.top) - (client.bottom - client.top)};
}

// A negative sum becomes 0, and the upper bound is 1048576 pixels.
int32_t ClampWindowExtent(int64_t extent) { return static_cast<int32_t>(std::clamp<int64_t>(extent, 0, 1 << 20)); }

void WindowSizeError(messages::Id id) { usernotice::Error(messages::Text(id)); }

}  // namespace

// Returns 0 for a normal placement, 1 when the alternative size was used, 2 when the window was
// placed but does not fit the screen, and 3 without a window. The size is chosen in the order full
// screen, given, saved, alternative, requested. The position follows full screen, given and saved,
// and is otherwise centred.
int CMainWindow::ApplyWindowSize(bool useSaved, bool useGiven, SSize size, SPoint position, bool alternative) {
    const WindowHandle window = GetHWND();
    if (!window) return 3;
    const bool saved = useSaved && m_settings.HasSavedRect();
    SSize wanted = m_requestedClientSize;
    if (m_fullScreen) {
        wanted = m_clientSize;
    } else if (useGiven) {
        wanted = size;
    } else if (saved) {
        wanted = {m_settings.clientWidth, m_settings.clientHeight};
    } else if (alternative) {
        wanted = m_alternativeSize;
    }
    const SSize frame = WindowFrameSize(window);
    // Sizes come from the settings file and the script: summed in 64 bits and
    // kept to what a window can be.
    const SSize total{ClampWindowExtent(int64_t{wanted.width} + frame.width),
                      ClampWindowExtent(int64_t{wanted.height} + frame.height)};
    const int32_t screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int32_t screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // On a 1920 x 1080 screen a window of 816 x 639 is placed at 552, 220.
    SPoint place{(screenWidth - total.width) / 2, (screenHeight - total.height) / 2};
    if (m_fullScreen) {
        place = {0, 0};
    } else if (useGiven) {
        place = position;
    } else if (saved) {
        place = {m_settings.windowX, m_settings.windowY};
    }
    // A window taller than the screen would have its caption above the top edge: 1200 on 1080
    // centres at -60, which is raised to 0.
    if (place.y < 0) place.y = 0;
    const bool fits = total.width <= screenWidth && total.height <= screenHeight;
    bool fitted = true;
    if (!useGiven && !saved && !m_fullScreen && !fits) {
        const bool alternativeKnown = m_alternativeSize.width != 0 || m_alternativeSize.height != 0;
        // The nested call passes alternative as true, so it cannot retry again. Its useGiven is
        // false, so the size comes from the alternative branch above and not from the size
        // argument.
        if (m_settings.scale == 1.0f && !alternative && alternativeKnown)
            return ApplyWindowSize(false, false, m_alternativeSize, {0, 0}, true);
        fitted = false;
    }
    // Full screen was placed by the switch itself; moving the window there
    // again could change the display mode under it.
    if (!m_fullScreen) {
        // While m_placing is set, SnapUserResize ignores size changes, so the window's own move is
        // not taken for a user's drag.
        m_placing = true;
        MoveWindow(window, place.x, place.y, total.width, total.height, true);
        m_placing = false;
    }
    SRect client;
    // The size granted may differ from the one asked for, so it is read back.
    if (GetClientRect(window, client)) m_clientSize = {client.right, client.bottom};
    SetFocus(window);
    if (!fitted) return 2;
    return alternative ? 1 : 0;
}

// Stores the outer position but the client size, which is the pair ApplyWindowSize expects when it
// adds the frame again. Free-size, minimised and full-screen states are left out so that the last
// normal rectangle survives them.
void CMainWindow::RememberWindowRect() {
    const WindowHandle window = GetHWND();
    if (m_freeSize || !window || IsIconic(window) || m_fullScreen) return;
    SRect rect;
    if (!GetWindowRect(window, rect)) return;
    m_settings.windowX = rect.left;
    m_settings.windowY = rect.top;
    m_settings.clientWidth = m_clientSize.width;
    m_settings.clientHeight = m_clientSize.height;
}

// The engine's back buffer is made at the client size it has when its
// device is made: a change of the client size reaches the screen only
// through a new device. A switch of size, scale or full screen therefore
// drops the view's frame resources and the device first and brings the
// device back at its end, at the size the switch left.
void CMainWindow::SuspendDrawing() {
    m_drawingEnabled = false;
    m_viewSuspended = true;
    m_view.SetSuspended(true);
    m_view.ReleaseResources();
    // m_deviceSuspended records that there is a device for ResumeDrawing to bring back.
    if (m_view.IsDeviceCreated()) m_deviceSuspended = m_view.Suspend();
}

bool CMainWindow::ResumeDrawing() {
    // The sizes go to the view before Resume, because the device is made anew there.
    PassSizesToView();
    if (m_deviceSuspended) {
        m_deviceSuspended = false;
        // Drawing stays off: nothing could be drawn without the device.
        if (!m_view.Resume()) return false;
    }
    // Clearing the flags is enough: Present passes them on to the view with the next frame.
    m_viewSuspended = false;
    m_drawingEnabled = true;
    return true;
}

// Drops and remakes the device in one go for a changed client size, without touching the drawing
// flags that SuspendDrawing and ResumeDrawing manage.
void CMainWindow::RebuildForClientSize() {
    if (!m_view.IsDeviceCreated()) return;
    m_view.ReleaseResources();
    if (!m_view.Suspend()) {
        WindowSizeError(messages::Id::WindowResizeReleaseFailed);
        return;
    }
    if (!m_view.Resume()) WindowSizeError(messages::Id::WindowResizeRebuildFailed);
}

// Switches the window to full screen, at the desktop resolution or at the requested client size,
// and reads back the client size. ApplyWindowSize relies on that value in full screen, and the
// callers set m_fullScreen and the window style.
bool CMainWindow::ChangeResolution() {
    const WindowHandle window = GetHWND();
    if (!window) return false;
    m_placing = true;
    const bool changed = m_settings.keepDesktopMode
                             ? SetFullScreen(window, true, 0, 0)
                             : SetFullScreen(window, true, m_requestedClientSize.width, m_requestedClientSize.height);
    m_placing = false;
    if (!changed) return false;
    SRect client;
    if (GetClientRect(window, client)) m_clientSize = {client.right, client.bottom};
    return true;
}

// Goes back to the desktop resolution while staying full screen. It returns true when there is
// nothing to restore: no window, not full screen, or a mode that was never changed.
bool CMainWindow::RestoreDisplayMode() {
    const WindowHandle window = GetHWND();
    if (!window || !IsFullScreenWindow(window) || m_settings.keepDesktopMode) return true;
    m_placing = true;
    const bool restored = SetFullScreen(window, true, 0, 0);
    m_placing = false;
    return restored;
}

void CMainWindow::TakeFullScreenStyle() {
    const WindowHandle window = GetHWND();
    SetMenu(window, nullptr);
    SetWindowStyle(window, GetWindowStyle(window) & ~(WS_CAPTION | WS_THICKFRAME));
}

void CMainWindow::TakeWindowedStyle() {
    const WindowHandle window = GetHWND();
    if (m_mainMenu) SetMenu(window, m_mainMenu);
    m_menuBar.Close();
    // The sizing frame is added whatever the setting says; LeaveFullScreen calls SetResizable
    // afterwards to apply the user's choice.
    SetWindowStyle(window, GetWindowStyle(window) | WS_CAPTION | WS_THICKFRAME);
}

bool CMainWindow::EnterFullScreen() {
    if (m_fullScreen) return true;
    if (!GetHWND()) return false;
    // This has to come before m_fullScreen is set, since RememberWindowRect stores nothing in full
    // screen.
    RememberWindowRect();
    SuspendDrawing();
    const bool switched = ChangeResolution();
    if (switched) {
        m_fullScreen = true;
        TakeFullScreenStyle();
        // In full screen this moves nothing; it reads the client size again after the style change
        // and takes the focus.
        ApplyWindowSize(true);
    } else {
        WindowSizeError(messages::Id::WindowFullScreenFailed);
    }
    // Drawing comes back either way, or the window would stay black.
    if (!ResumeDrawing()) {
        WindowSizeError(messages::Id::MainViewRebuildFailed);
        return false;
    }
    // The stored setting changes only once drawing is back, so a switch that ends without a device
    // is not remembered as full screen.
    if (switched) m_settings.fullScreen = true;
    return switched;
}

bool CMainWindow::LeaveFullScreen() {
    if (!m_fullScreen) return true;
    const WindowHandle window = GetHWND();
    if (!window) return false;
    SuspendDrawing();
    m_placing = true;
    const bool left = SetFullScreen(window, false, 0, 0);
    m_placing = false;
    if (!left) return false;
    // Cleared before the calls below: ApplyWindowSize would not move the window, and SetResizable
    // would leave the style alone, while it is set.
    m_fullScreen = false;
    TakeWindowedStyle();
    ApplyWindowSize(true);
    if (!ResumeDrawing()) return false;
    m_settings.fullScreen = false;
    SetResizable(m_settings.resizable);
    return true;
}

// Does nothing without the ini interface, because the base size is the configured view size times
// the scale, rounded down: 1280 x 720 at 0.75 gives 960 x 540. In full screen the display mode is
// restored first and then chosen again for the new size.
void CMainWindow::SetScale(float scale) {
    auto* ini = m_mainSystem ? static_cast<IVant0Ini2*>(m_mainSystem->QueryInterface(kIID_IVant0Ini2)) : nullptr;
    if (!ini) return;
    const bool wasFullScreen = m_fullScreen;
    SuspendDrawing();
    if (wasFullScreen && !RestoreDisplayMode()) WindowSizeError(messages::Id::WindowScaleChangeFailed);
    m_settings.scale = ClampWindowScale(scale);
    m_baseSize = {static_cast<int32_t>(std::floor(static_cast<float>(ini->GetViewWidth()) * m_settings.scale)),
                  static_cast<int32_t>(std::floor(static_cast<float>(ini->GetViewHeight()) * m_settings.scale))};
    OnSize(m_baseSize.width, m_baseSize.height);
    // This must be set before ChangeResolution, which reads the requested size when the desktop
    // mode is not kept.
    m_requestedClientSize = m_baseSize;
    if (wasFullScreen) {
        if (ChangeResolution()) {
            TakeFullScreenStyle();
        } else {
            WindowSizeError(messages::Id::WindowScaleChangeFailed);
        }
    }
    ApplyWindowSize(true, true, m_clientSize, {GetWindowX(), GetWindowY()}, false);
    (void)ResumeDrawing();
}

// Outside free-size mode a saved rectangle takes precedence over the new size for the window
// itself. The requested size still sets the view size and the aspect ratio for drags.
int CMainWindow::SetClientSize(int width, int height) {
    m_requestedClientSize = {width, height};
    if (!m_freeSize) return ApplyWindowSize(true);
    return ApplyWindowSize(true, true, m_requestedClientSize, {GetWindowX(), GetWindowY()}, false);
}

// Full screen reports 1 without moving anything; 0 means there is no window or the move failed.
int CMainWindow::SetWindowPosition(int x, int y) {
    if (m_fullScreen) return 1;
    const WindowHandle window = GetHWND();
    SRect rect;
    if (!window || !GetWindowRect(window, rect)) return 0;
    m_placing = true;
    const bool moved = MoveWindow(window, x, y, rect.right - rect.left, rect.bottom - rect.top, true);
    m_placing = false;
    return moved ? 1 : 0;
}

// Returns true on every path, so the result does not tell whether the window was reset.
bool CMainWindow::ResetWindowPlacement() {
    const WindowHandle window = GetHWND();
    if (!window) return true;
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    if (m_fullScreen && !LeaveFullScreen()) return true;
    ShowWindow(window, SW_RESTORE);
    // Passing false ignores the saved rectangle, so the requested size is centred, or the
    // alternative one if that does not fit.
    if (ApplyWindowSize(false) == 2) WindowSizeError(messages::Id::WindowDoesNotFit);
    return true;
}

void CMainWindow::SetFreeSize(bool on) {
    if (on == m_freeSize) return;
    // Called before m_freeSize changes, so switching on saves the normal rectangle, while
    // switching off saves nothing and keeps it.
    RememberWindowRect();
    m_freeSize = on;
    if (on) {
        SRect client;
        if (GetHWND() && GetClientRect(GetHWND(), client)) OnSize(client.right, client.bottom);
        m_requestedClientSize = m_clientSize;
        return;
    }
    LeaveFullScreen();
    // m_freeSize is already false here, so the window returns to the rectangle saved when
    // free-size mode began, if there is one.
    SetClientSize(m_baseSize.width, m_baseSize.height);
}

int CMainWindow::SetResizable(bool on) {
    const WindowHandle window = GetHWND();
    // The choice is recorded first, so it is kept even without a window or in full screen.
    m_settings.resizable = on;
    if (!window) return 0;
    // Full screen has no frame to drag; the flag applies when it ends.
    if (m_fullScreen) return 1;
    const uint32_t style = GetWindowStyle(window);
    return SetWindowStyle(window, on ? (style | WS_THICKFRAME) : (style & ~WS_THICKFRAME)) ? 1 : 0;
}

bool CMainWindow::DeleteWindowSettingFile() {
    return m_saveData.IsValid() && m_saveData->Delete(kWindowSettingFileName);
}

// Corrects a resize after it has happened. m_clientSize must already hold the new size, because
// the dragged edge is worked out from oldSize against it. With requested and base sizes of 800 x
// 600, widening to 1000 x 600 counts as the right edge, and the client height becomes 750.
void CMainWindow::SnapUserResize(SSize oldSize) {
    const WindowHandle window = GetHWND();
    if (!window || m_placing || m_freeSize || m_fullScreen || IsIconic(window)) return;
    if (m_requestedClientSize.width < 1 || m_requestedClientSize.height < 1) return;
    if (oldSize.width <= 0 || oldSize.height <= 0) return;
    SRect rect;
    if (!GetWindowRect(window, rect)) return;
    const SSize frame = WindowFrameSize(window);
    SSizingLimits limits;
    limits.frameWidth = frame.width;
    limits.frameHeight = frame.height;
    limits.requestedWidth = m_requestedClientSize.width;
    limits.requestedHeight = m_requestedClientSize.height;
    limits.baseWidth = m_baseSize.width;
    limits.baseHeight = m_baseSize.height;
    limits.alternativeWidth = m_alternativeSize.width;
    limits.alternativeHeight = m_alternativeSize.height;
    limits.maxTrackWidth = GetSystemMetrics(SM_CXMAXTRACK);
    limits.maxTrackHeight = GetSystemMetrics(SM_CYMAXTRACK);
    const ESizingEdge edge = EdgeOfResize(oldSize.width, oldSize.height, m_clientSize.width, m_clientSize.height);
    const SRect adjusted = AdjustSizingRect(edge, rect, limits);
    // A rectangle that already fits needs no further move.
    if (adjusted.left == rect.left && adjusted.top == rect.top && adjusted.right == rect.right &&
        adjusted.bottom == rect.bottom)
        return;
    m_placing = true;
    MoveWindow(window, adjusted.left, adjusted.top, adjusted.right - adjusted.left, adjusted.bottom - adjusted.top,
               true);
    m_placing = false;
}

}  // namespace mainwindow
