// Where a failing place's text goes: a message box (the default), the log
// line (log mode) and the main window's error text view (in-window mode).
// The two modes may be on together; a box is shown only when both are off.
// All texts are in the runtime's code page. Called from the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/handle.h"

namespace usernotice {

// Process-wide, off at start; set before any notice is shown.
bool IsInWindowMode();
void SetInWindowMode(bool on);
bool IsLogMode();
void SetLogMode(bool on);

// Reports an error; always false, so that a failing place can return it.
bool Error(const std::string& text);

// An error the user may go on from: IDOK or IDCANCEL; IDOK when no box is
// shown.
int ErrorOkCancel(const std::string& text);

// A plain message.
void ShowMessage(const std::string& text);

// The heading line followed by each call-stack line and a line feed.
std::string FormatCallStack(const std::vector<std::string>& lines);

// The message as the dialog's text field shows it: a carriage return before
// every line feed, even one that already follows a carriage return.
std::string InsertCarriageReturns(const std::string& text);

// The modal dialog in which the script machine shows a script error with the
// script call stack and asks whether to go on.
class CVMErrorDialog {
public:
    void SetMessage(std::string message) { m_message = std::move(message); }
    const std::string& GetMessage() const { return m_message; }
    // False leaves Stop (and Copy) as the only buttons.
    void SetAllowContinue(bool allow) { m_allowContinue = allow; }

    // Shows the error; 1 to continue, 0 to stop. The lines stay in the dialog.
    // Copy puts the error on the clipboard and leaves the dialog open.
    int Open(platform::WindowHandle owner, std::vector<std::string> lines);

    // Whether the user asked, on continuing, to ignore this error from now on.
    bool IsIgnoreFromNowOn() const { return m_ignoreFromNowOn; }

private:
    int RunDialog(platform::WindowHandle owner);

    int32_t m_result = 0;
    std::string m_message;
    std::vector<std::string> m_callStack;
    bool m_allowContinue = true;
    bool m_ignoreFromNowOn = false;
};

}  // namespace usernotice
