/*
 * Routes errors and messages to the main window's error view, the log or a modal box, according to
 * two process-wide flags that each notice reads afresh. The view and the log are tested
 * independently, so one notice can reach both; the box is the fallback when neither flag is on.
 * Text stays in the runtime's code page on its way to the view and the log, and is converted to
 * UTF-8 for the dialog backend. CVMErrorDialog follows the same routing for script errors, but
 * keeps its dialog loop in RunDialog.
 */
#include "foundation/usernotice.h"

#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "platform/text/codepage.h"
#include "platform/window/dialog.h"

namespace usernotice {
namespace {

bool g_inWindowMode = false;
bool g_logMode = false;

using messages::Id;

// Errors come to the front even over other applications.
constexpr uint32_t kErrorBoxStyle = platform::MB_TOPMOST | platform::MB_SETFOREGROUND;

std::string ToUtf8(const std::string& text) { return platform::text::CodePageToUtf8Lossy(text); }

// Does nothing when the main window service is not there to be queried.
void ShowInErrorView(const std::string& text) {
    IMainWindow* window = mainsystem::QueryService<IMainWindow>(kIID_IMainWindow);
    if (window) window->ShowErrorText(text.c_str());
}

void LogBetweenBanners(Id begin, const std::string& body, Id end) {
    WriteLogString(messages::Text(begin) + "\n");
    WriteLogString(body + "\n");
    WriteLogString(messages::Text(end) + "\n");
}

// Returns the backend's answer unchanged, which ErrorOkCancel passes on as the user's choice.
int ShowBox(const std::string& text, uint32_t style) {
    platform::SMessageBoxRequest request;
    request.owner = mainsystem::GetOwnerWindow();
    request.caption = ToUtf8(mainsystem::GetCaption());
    request.text = ToUtf8(text);
    request.style = style;
    return platform::GetDialogBackend().ShowMessageBox(request);
}

}  // namespace

bool IsInWindowMode() { return g_inWindowMode; }
void SetInWindowMode(bool on) { g_inWindowMode = on; }
bool IsLogMode() { return g_logMode; }
void SetLogMode(bool on) { g_logMode = on; }

// With both modes on, the view gets the heading and the text, while the log gets the text between
// its banners without the heading.
bool Error(const std::string& text) {
    if (g_inWindowMode) ShowInErrorView(messages::Text(Id::ErrorHeading) + text);
    if (g_logMode) LogBetweenBanners(Id::ErrorBegin, text, Id::ErrorEnd);
    if (!g_inWindowMode && !g_logMode) ShowBox(text, platform::MB_OK | kErrorBoxStyle);
    return false;
}

int ErrorOkCancel(const std::string& text) {
    if (g_inWindowMode) ShowInErrorView(messages::Text(Id::ErrorHeading) + text);
    if (g_logMode) {
        WriteLogString(messages::Text(Id::ErrorOkCancelBegin) + "\n");
        WriteLogString(text + "\n");
        // Nobody is asked in this mode, so the log records that OK was taken on the user's behalf,
        // matching the IDOK returned below.
        WriteLogString(messages::Text(Id::ErrorOkCancelForcedOk) + "\n");
        WriteLogString(messages::Text(Id::ErrorOkCancelEnd) + "\n");
    }
    if (!g_inWindowMode && !g_logMode)
        return ShowBox(text, platform::MB_OKCANCEL | kErrorBoxStyle);
    return platform::IDOK;
}

// Unlike the error calls, this adds no heading in the view, and its box lacks the topmost and
// foreground styles.
void ShowMessage(const std::string& text) {
    if (g_inWindowMode) ShowInErrorView(text);
    if (g_logMode) LogBetweenBanners(Id::ShowMessageBegin, text, Id::ShowMessageEnd);
    if (!g_inWindowMode && !g_logMode) ShowBox(text, platform::MB_OK);
}

// No line break is added after the heading, so one has to be part of the message text itself. An
// empty list gives the heading alone.
std::string FormatCallStack(const std::vector<std::string>& lines) {
    std::string out = messages::Text(Id::CallStackHeading);
    for (const std::string& line : lines) {
        out += line;
        out += "\n";
    }
    return out;
}

std::string InsertCarriageReturns(const std::string& text) {
    std::string out;
    // Room for one line feed in 16 characters, a guess that only saves reallocations: 160
    // characters reserve 171, and a text with more breaks still grows as needed.
    out.reserve(text.size() + text.size() / 16 + 1);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

int CVMErrorDialog::Open(platform::WindowHandle owner, std::vector<std::string> lines) {
    m_callStack = std::move(lines);
    // Cleared at each opening, so that an ignore chosen for an earlier error does not carry over
    // to this one.
    m_ignoreFromNowOn = false;
    const std::string report = m_message + "\n\n" + FormatCallStack(m_callStack);
    if (g_inWindowMode) ShowInErrorView(messages::Text(Id::VMErrorHeading) + report);
    if (g_logMode) {
        LogBetweenBanners(Id::VMErrorLogBegin, report, Id::VMErrorLogEnd);
        // Log mode returns before the dialog could open, even with in-window mode off. Without a
        // dialog the answer is 1 whatever m_allowContinue says, and m_result keeps its earlier
        // value.
        return 1;
    }
    if (!g_inWindowMode) {
        m_result = RunDialog(owner);
        return m_result;
    }
    return 1;
}

int CVMErrorDialog::RunDialog(platform::WindowHandle owner) {
    platform::SVMErrorDialogRequest request;
    request.owner = owner;
    request.caption = messages::Utf8Text(Id::VMErrorDialogCaption);
    // Only the message field gets carriage returns; the call stack travels as separate lines, and
    // the clipboard text below keeps its plain line feeds.
    request.message = ToUtf8(InsertCarriageReturns(m_message));
    request.callStackLabel = messages::Utf8Text(Id::VMErrorDialogCallStackLabel);
    request.callStack.reserve(m_callStack.size());
    for (const std::string& line : m_callStack) request.callStack.push_back(ToUtf8(line));
    request.allowContinue = m_allowContinue;
    request.stopLabel = messages::Utf8Text(Id::VMErrorDialogStop);
    request.continueLabel = messages::Utf8Text(Id::VMErrorDialogContinue);
    // Continuing with the ignore box ticked, as one button.
    request.continueAndIgnoreLabel = messages::Utf8Text(Id::VMErrorDialogIgnore);
    request.copyLabel = messages::Utf8Text(Id::VMErrorDialogCopy);

    platform::IDialogBackend& backend = platform::GetDialogBackend();
    while (true) {
        switch (backend.ShowVMErrorDialog(request)) {
            case platform::VMErrorChoice::Copy:
                // The dialog stays open after copying.
                platform::SetClipboardText(ToUtf8(m_message + "\n\n" + FormatCallStack(m_callStack)));
                // Goes on with the while loop, not the switch, and shows the same request again.
                continue;
            case platform::VMErrorChoice::Continue:
                // An answer to continue counts as stop when continuing is not allowed, whatever
                // the backend offered.
                if (!m_allowContinue) return 0;
                return 1;
            case platform::VMErrorChoice::ContinueAndIgnore:
                if (!m_allowContinue) return 0;
                m_ignoreFromNowOn = true;
                return 1;
            case platform::VMErrorChoice::Stop:
                return 0;
        }
        // Reached only by a value outside the four choices, which also counts as stop.
        return 0;
    }
}

}  // namespace usernotice
