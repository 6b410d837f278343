#include "shell/mainwindow/error_text_view.h"

#include <algorithm>
#include <cstdio>

#include "foundation/clock.h"
#include "platform/proc/clock.h"
#include "platform/text/codepage.h"
#include "platform/window/headless_input.h"
#include "platform/window/window.h"
#include "shell/libraries/pomble_input_engine_library.h"
#include "shell/mainwindow/main_window.h"
#include "shell/mainwindow/plain_text.h"

namespace mainwindow {

namespace {

// The box's lines: split at line feeds, carriage returns dropped.
std::vector<std::string> ErrorTextLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (const char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else if (c != '\r') {
            lines.back().push_back(c);
        }
    }
    return lines;
}

// A frame's wait while the error text waits for the player, so that the
// loop sleeps rather than spins.
constexpr uint32_t kErrorTextFrameMs = 16;

}  // namespace

bool CMessageTextView::Build(const std::string& textUtf8, int32_t width, int32_t height) {
    Release();
    const int32_t em = FontHeight(height);
    if (width <= 0 || height <= 0 || textUtf8.empty() || em <= 0) return false;
    // A fixed-pitch face: the narrow characters take half the em.
    const SPlainTextMetrics metrics{em, (em + 1) / 2};
    const std::vector<std::string> lines = ErrorTextLines(textUtf8);
    int32_t textWidth = 0;
    for (const std::string& line : lines) textWidth = std::max(textWidth, metrics.Width(line));
    const auto textHeight = static_cast<int32_t>(lines.size()) * em;
    const int32_t boxWidth = textWidth + 2 * em + 6;
    const int32_t boxHeight = textHeight + 2 * em + 6;
    platform::services::FontHandle font = MakePlainTextFont(em);
    if (!font) return false;
    CPlainTextCoverage coverage(boxWidth, boxHeight);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Each line centred over the widest.
        const int32_t x = em + 3 + (textWidth - metrics.Width(lines[i])) / 2;
        coverage.Write(font, metrics, lines[i], x, em + 3 + static_cast<int32_t>(i) * em, boxWidth);
    }
    platform::services::DestroyFontFace(font);
    m_width = boxWidth;
    m_height = boxHeight;
    m_left = (width - boxWidth) / 2;
    m_top = (height - boxHeight) / 2;
    m_shades.assign(static_cast<size_t>(boxWidth) * static_cast<size_t>(boxHeight), kFrameShade);
    for (int32_t y = 3; y < 3 + textHeight + 2 * em; ++y)
        for (int32_t x = 3; x < 3 + textWidth + 2 * em; ++x)
            m_shades[static_cast<size_t>(y) * boxWidth + x] = PlainTextShade(kBoxShade, 0, coverage.At(x, y));
    return true;
}

// ---- the window's side

bool CMainWindow::IsLeftButtonDownForErrorText() {
    pomble::CInputEngine* input = pomble::GetInputEngine();
    return input && input->InputDevice() && IsActive() && platform::GetKeyState(platform::VK_LBUTTON) < 0;
}

// While the text waits, frames keep coming so that the box shows (the
// window's overlay plug-in draws it), and the loop sleeps a frame's time
// between pumps.
void CMainWindow::WaitForErrorTextFrame() {
    RaiseMenuBarView();
    if (m_view.IsDeviceCreated()) Present();
    platform::clock::Sleep(kErrorTextFrameMs);
}

// Headless, once the input script has delivered everything, no click can
// come: the text goes to standard error and is put away, as a headless
// message box is logged and takes its default button; waiting on would
// hold the game for ever.
static bool NobodyCanClickErrorText(const std::string& text) {
    if (platform::ActiveWindowBackend() != platform::WindowBackend::Headless) return false;
    if (platform::headless::PendingInputCount() != 0) return false;
    std::fprintf(stderr, "%s\n", text.c_str());
    return true;
}

void CMainWindow::ShowErrorText(const char* text) {
    // The box is laid out for the view, which the frames scale into the
    // client area.
    if (!GetHWND() || !text ||
        !m_errorText.Build(platform::text::CodePageToUtf8Lossy(text), m_baseSize.width, m_baseSize.height))
        return;
    platform::InvalidateRect(GetHWND(), nullptr, true);
    const std::string utf8 = platform::text::CodePageToUtf8Lossy(text);
    bool nobodyCanClick = false;
    while (!IsLeftButtonDownForErrorText()) {
        // A quit leaves the text shown.
        if (!PumpMessages(true)) return;
        if ((nobodyCanClick = NobodyCanClickErrorText(utf8))) break;
        WaitForErrorTextFrame();
    }
    while (!nobodyCanClick && IsLeftButtonDownForErrorText()) {
        if (!PumpMessages(true)) return;
        if ((nobodyCanClick = NobodyCanClickErrorText(utf8))) break;
        WaitForErrorTextFrame();
    }
    m_errorText.Release();
    platform::InvalidateRect(GetHWND(), nullptr, true);
}

}  // namespace mainwindow
