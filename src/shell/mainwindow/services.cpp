/*
 * Implements the window's services, mostly by translating a call into work on CMainWindow or the
 * platform layer. Cursor calls convert between screen, client and view coordinates, and setting
 * calls store a value and apply it at once where the display depends on it. The openers check
 * their argument before they leave full screen and start a program. CMouseWheel,
 * CDisableScreensaver and CInputString keep state of their own: the first two count notches and
 * time activity, and the last holds typed text and recomputes the composition font and place
 * whenever their inputs change.
 */
#include "shell/mainwindow/services.h"

#include <algorithm>

#include "foundation/clock.h"
#include "foundation/filesystem.h"
#include "foundation/float_to_int.h"
#include "foundation/strings.h"
#include "platform/fs/path_map.h"
#include "platform/proc/process.h"
#include "platform/text/codepage.h"
#include "platform/window/window.h"
#include "shell/mainwindow/main_window.h"

namespace mainwindow {

namespace {
constexpr int32_t kWheelNotch = 120;
// Activity older than this no longer holds the screensaver off.
constexpr uint32_t kScreensaverReportWindow = 30000;
constexpr uint32_t kFullScreenReenterDelay = 200;
// Lets the display settle after leaving full screen before another program
// shows its window.
constexpr uint32_t kLeaveFullScreenDelay = 200;
}  // namespace

bool CWinMsg::Pump(bool breakOnInput) {
    if (!m_window->IsRunning()) return false;
    return m_window->PumpMessages(breakOnInput);
}

void CShutdown::Shutdown() { m_window->CloseWithoutAsking(); }

bool CWindowSettingProxy::SetValue(int index, int value) {
    CWindowSettings& settings = m_window->Settings();
    switch (index) {
    case 0:
        // Both sides are compared as booleans, so 1 and 2 count as the same setting and do not
        // cause a needless switch of the display.
        if ((value != 0) != settings.keepDesktopMode) {
            settings.keepDesktopMode = value != 0;
            // The display-setting method follows once full screen exists.
            if (m_window->IsFullScreen()) {
                // The new value is already stored, so entering full screen again runs under it.
                // The calling thread waits between the two steps.
                m_window->LeaveFullScreen();
                thread::Sleep(kFullScreenReenterDelay);
                m_window->EnterFullScreen();
            }
        }
        return true;
    case 1:
        if (value != settings.scalingMode) {
            settings.scalingMode = value;
            // Presents again so that the new scaling shows without waiting for the next frame.
            m_window->Present();
        }
        return true;
    case 2:
        settings.minimizeOnDeactivate = value != 0;
        return true;
    case 3:
        settings.confirmReturnToTitle = value != 0;
        return true;
    case 4:
        settings.confirmExit = value != 0;
        return true;
    default:
        return false;
    }
}

bool CWindowSettingProxy::GetValue(int index, int* value) {
    if (!value) return false;
    const CWindowSettings& settings = m_window->Settings();
    switch (index) {
    case 0:
        *value = settings.keepDesktopMode ? 1 : 0;
        return true;
    case 1:
        *value = settings.scalingMode;
        return true;
    case 2:
        *value = settings.minimizeOnDeactivate ? 1 : 0;
        return true;
    case 3:
        *value = settings.confirmReturnToTitle ? 1 : 0;
        return true;
    case 4:
        *value = settings.confirmExit ? 1 : 0;
        return true;
    default:
        return false;
    }
}

// The outputs are zeroed before the steps that can fail, so every failure after the null check
// reads as (0, 0).
bool CInputDevice::GetCursorPos(int* x, int* y) {
    if (!x || !y) return false;
    *x = 0;
    *y = 0;
    const platform::WindowHandle window = m_window->GetHWND();
    platform::SPoint point;
    if (!window || !m_window->IsActive() || !platform::GetCursorPos(point) || !platform::ScreenToClient(window, point))
        return false;
    if (m_window->GetCaptureCount() > 0) {
        // Dragging out of the window keeps the cursor on the nearest edge.
        platform::SRect client;
        if (platform::GetClientRect(window, client)) {
            // The right and bottom edges are exclusive: in a client area 800 wide, x is held to 0
            // through 799. Taking the maximum last keeps an empty area at its left edge instead of
            // at -1.
            point.x = std::max(client.left, std::min(point.x, client.right - 1));
            point.y = std::max(client.top, std::min(point.y, client.bottom - 1));
        }
    }
    // Converts the point in place. The position is written out even when it lies outside the view,
    // and only the answer tells the two apart.
    const bool inside = m_window->ClientToView(point);
    *x = point.x;
    *y = point.y;
    return inside;
}

bool CInputDevice::GetMousePos(int* x, int* y) {
    if (!x || !y) return false;
    const platform::WindowHandle window = m_window->GetHWND();
    platform::SPoint point;
    // Unlike GetCursorPos, this does not ask whether the window is active, and a failure leaves
    // the outputs as they were.
    if (!window || !platform::GetKnownCursorPos(point) || !platform::ScreenToClient(window, point)) return false;
    // Outside the picture the mapping goes on past its edges.
    m_window->ClientToView(point);
    *x = point.x;
    *y = point.y;
    return true;
}

bool CMouseCursorPos::SetCursorPos(int x, int y) {
    const platform::WindowHandle window = m_window->GetHWND();
    platform::SPoint point{x, y};
    // ViewToClient converts the point in place, so the checks below work in client coordinates.
    if (!window || !m_window->IsActive() || !m_window->ViewToClient(point)) return false;
    platform::SRect client;
    if (platform::IsIconic(window) || !platform::GetClientRect(window, client)) return false;
    // A picture point can still fall outside the client area; the cursor is not moved there. Right
    // and bottom are exclusive.
    if (point.x < client.left || point.y < client.top || point.x >= client.right || point.y >= client.bottom)
        return false;
    return platform::ClientToScreen(window, point) && platform::SetCursorPos(point);
}

bool CDXOption::SetValue(int index, int value) {
    if (index != 0) return false;
    // An unchanged level succeeds without the cost of a rebuild.
    if (value == m_antialiasLevel) return true;
    // Stored before the rebuild, so a GetValue call made during it already gets the new level.
    m_antialiasLevel = value;
    return m_window->RebuildDevice();
}

bool CDXOption::GetValue(int index, int* value) {
    if (index != 0 || !value) return false;
    *value = m_antialiasLevel;
    return true;
}

bool IsWebAddress(const std::string& address) {
    // Lowering is for the scheme test only and keeps the length, so the offset found here also
    // fits the original address.
    const std::string lower = common::ToLowerAscii(address);
    size_t rest = 0;
    if (lower.starts_with("http://")) {
        rest = 7;
    } else if (lower.starts_with("https://")) {
        rest = 8;
    } else {
        return false;
    }
    if (address.size() == rest) return false;
    for (const char c : address)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    return true;
}

void COpenWeb::OpenWeb(const char* parameters) {
    // Anything else (a file, a program, a script's "javascript:") is not a
    // web page.
    const std::string address = platform::text::CodePageToUtf8Lossy(parameters ? parameters : "");
    // A null parameter has become an empty string by now and is refused here, before full screen
    // is left.
    if (!IsWebAddress(address)) return;
    m_window->LeaveFullScreen();
    (void)platform::proc::StartProgram({"xdg-open", address});
}

void COpenWeb::OpenDocument(const char* path) {
    if (!path) return;
    const std::string lower = common::ToLowerAscii(path);
    // The endings are tested without a dot, so "xhtml" and "shtml" pass as well as "html" and
    // "htm".
    if (!lower.ends_with("html") && !lower.ends_with("htm")) return;
    // An absolute native path: the opener can take it for nothing but a file.
    const bool rooted = path[0] == '\\' || path[0] == '/';
    // A path starting with either slash is mapped as it is; any other is made a full path first.
    const std::string native = platform::fs::ToNativePath(rooted ? std::string(path) : filesystem::MakeFullPath(path));
    if (native.empty() || native[0] != '/') return;
    m_window->LeaveFullScreen();
    thread::Sleep(kLeaveFullScreenDelay);
    (void)platform::proc::StartProgram({"xdg-open", native});
}

// The service starts switched off, so this first time holds nothing back until SetActive(true)
// replaces it.
CDisableScreensaver::CDisableScreensaver() : m_lastReport(thread::GetMonotonicTime()) {}

void CDisableScreensaver::SetActive(bool on) {
    m_active = on;
    // The only place activity is recorded after construction, so the game must keep calling with
    // true to go on blocking.
    if (on) m_lastReport = thread::GetMonotonicTime();
}

bool CDisableScreensaver::IsBlocking() {
    if (!m_active) return false;
    // Still blocking at 29999 after the last report, no longer at 30000.
    return thread::GetMonotonicTime() - m_lastReport < kScreensaverReportWindow;
}

// The remainder belongs to the caller and Reset does not clear it. With 100 held, a delta of 50
// makes 150: one notch up, 30 left. A delta of -160 then makes -130: one notch down, -10 left.
void CMouseWheel::AddDelta(int32_t& remainder, int delta) {
    remainder += delta;
    while (remainder >= kWheelNotch) {
        remainder -= kWheelNotch;
        ++m_up;
    }
    while (remainder <= -kWheelNotch) {
        remainder += kWheelNotch;
        ++m_down;
    }
}

void CInputString::AppendText(const char* text) {
    if (m_enabled && text) m_text += text;
}

void CInputString::SetTransform(int offsetX, int offsetY, float scaleX, float scaleY) {
    // Exact comparison is enough, as it only skips repeated calls with identical values.
    if (offsetX == m_offsetX && offsetY == m_offsetY && scaleX == m_scaleX && scaleY == m_scaleY) return;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    Reapply();
}

void CInputString::SetFont(int size, const char* face, int weight) {
    const std::string faceText = face ? face : "";
    // m_fontSet lets the first call through even when its values equal the initial ones, such as
    // size 0 with no face.
    if (m_fontSet && size == m_fontSize && faceText == m_fontFace && weight == m_fontWeight) return;
    m_fontSize = size;
    m_fontFace = faceText;
    m_fontWeight = weight;
    m_fontSet = true;
    ApplyFont();
}

void CInputString::SetPosition(int x, int y) {
    // As with the font, the flag makes a first position of (0, 0) take effect.
    if (m_positionSet && x == m_positionX && y == m_positionY) return;
    m_positionX = x;
    m_positionY = y;
    m_positionSet = true;
    ApplyPosition();
}

// Enabling starts with empty text, even when input was already enabled. Disable leaves the text
// readable.
void CInputString::Enable() {
    m_enabled = true;
    Clear();
}

void CInputString::Close() {
    // Cancelling needs a window; the flags below are cleared with or without one.
    if (m_window) platform::CancelTextComposition(m_window);
    m_composing = false;
    m_open = false;
}

bool CInputString::UpdateCandidates() {
    // The window system offers no candidate list.
    m_candidates.clear();
    return !m_candidates.empty();
}

// What was never set is left out, so a transform arriving first does not apply a font or place
// nobody asked for.
void CInputString::Reapply() {
    if (m_fontSet) ApplyFont();
    if (m_positionSet) ApplyPosition();
}

void CInputString::ApplyFont() {
    // Only the horizontal scale affects the font: size 24 at 1.5 becomes 36 and is stored as -36.
    // At exactly 1 the size skips the trip through float.
    const int height = m_scaleX == 1.0f ? m_fontSize : common::FloatToInt(static_cast<float>(m_fontSize) * m_scaleX);
    m_appliedFont.height = -height;
    m_appliedFont.weight = m_fontWeight;
    // The face field holds 31 bytes and its terminator; a two-byte character
    // is not split.
    size_t length = 0;
    while (length < m_fontFace.size()) {
        const size_t step = common::IsLeadByte(static_cast<unsigned char>(m_fontFace[length])) ? 2 : 1;
        // With 30 bytes taken, a two-byte character would make 32, so the name ends at 30.
        if (length + step > 31) break;
        length += step;
    }
    // A lead byte standing last counts as two and can put the length one past the end, hence the
    // minimum.
    m_appliedFont.face = m_fontFace.substr(0, std::min(length, m_fontFace.size()));
}

void CInputString::ApplyPosition() {
    // Scaled first, then shifted: x 100 at scale 1.5 with offset 20 gives 170.
    m_appliedPoint.x = common::FloatToInt(static_cast<float>(m_positionX) * m_scaleX) + m_offsetX;
    m_appliedPoint.y = common::FloatToInt(static_cast<float>(m_positionY) * m_scaleY) + m_offsetY;
    // Without a window the point is only kept; a later Reapply or change of place sends it once a
    // window is set.
    if (m_window) platform::SetTextInputPosition(m_window, m_appliedPoint.x, m_appliedPoint.y);
}

}  // namespace mainwindow
