// Message boxes, the script machine's error dialog and the clipboard, behind
// one process-wide back end.
//
// Every text handed to this layer is UTF-8: callers convert the runtime's
// code-page text before it leaves for the screen, the log or the clipboard.
// Dialogs are modal and are shown from the main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/handle.h"

namespace platform {

// Message box styles and answers, with their documented Windows values.
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_OKCANCEL = 0x1;
inline constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
inline constexpr uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr uint32_t MB_YESNO = 0x4;
inline constexpr uint32_t MB_RETRYCANCEL = 0x5;
inline constexpr uint32_t MB_TYPEMASK = 0xF;
inline constexpr uint32_t MB_ICONHAND = 0x10;
inline constexpr uint32_t MB_ICONERROR = 0x10;
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
inline constexpr uint32_t MB_ICONWARNING = 0x30;
inline constexpr uint32_t MB_ICONASTERISK = 0x40;
inline constexpr uint32_t MB_ICONINFORMATION = 0x40;
inline constexpr uint32_t MB_ICONMASK = 0xF0;
inline constexpr uint32_t MB_SETFOREGROUND = 0x10000;
inline constexpr uint32_t MB_TOPMOST = 0x40000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The buttons of a style, left to right; the first is the default answer.
// An unknown button type shows OK alone.
std::vector<int> MessageBoxButtons(uint32_t style);

// English name of an answer ("OK", "Cancel", ...), for logs; "?" when unknown.
const char* MessageBoxAnswerName(int answer);

struct SMessageBoxRequest {
    WindowHandle owner = nullptr;
    std::string caption;
    std::string text;
    uint32_t style = MB_OK;
};

// The buttons of the script machine's error dialog, in the order offered.
// Stop is the default and what Escape or closing the dialog gives.
enum class VMErrorChoice { Stop, Continue, ContinueAndIgnore, Copy };

struct SVMErrorDialogRequest {
    WindowHandle owner = nullptr;
    std::string caption;
    // The error text as it is to be displayed.
    std::string message;
    // Heading of the call-stack list and one entry per script call level.
    std::string callStackLabel;
    std::vector<std::string> callStack;
    // False: only Stop and Copy are offered.
    bool allowContinue = true;
    std::string stopLabel;
    std::string continueLabel;
    std::string continueAndIgnoreLabel;
    std::string copyLabel;
};

// The choices a request offers, in button order.
std::vector<VMErrorChoice> VMErrorDialogChoices(const SVMErrorDialogRequest& request);

// The label of a choice as the request names it.
const std::string& VMErrorChoiceLabel(const SVMErrorDialogRequest& request, VMErrorChoice choice);

// The body of the error dialog's single box: the message, a blank line, the
// call-stack heading and one line per level.
std::string ComposeVMErrorDialogText(const SVMErrorDialogRequest& request);

class IDialogBackend {
public:
    // Returns the id of the button pressed (IDOK, IDCANCEL, ...).
    virtual int ShowMessageBox(const SMessageBoxRequest& request) = 0;
    // Returns the button pressed; only choices the request offers come back.
    virtual VMErrorChoice ShowVMErrorDialog(const SVMErrorDialogRequest& request) = 0;
    virtual ~IDialogBackend() = default;
};

// The active back end: the one selected, else SDL message boxes when the
// window layer runs on SDL, else the headless back end.
IDialogBackend& GetDialogBackend();
// The caller keeps the back end alive while it is selected; null goes back to
// the default above.
void SetDialogBackend(IDialogBackend* backend);

// Shows nothing: writes what would be shown to standard error and answers
// with the default (first) button. Serves runs without a display.
class CLogDialogBackend final : public IDialogBackend {
public:
    int ShowMessageBox(const SMessageBoxRequest& request) override;
    VMErrorChoice ShowVMErrorDialog(const SVMErrorDialogRequest& request) override;
};

// For tests: answers from queues of scripted answers and records the latest
// showings. An answer that the showing does not offer is dropped, as a click
// on a disabled button would be, and the next one is tried; with no answer
// left the default (first) button is pressed. With logging on, each showing
// is also written to standard error as the log back end writes it.
class CScriptedDialogBackend final : public IDialogBackend {
public:
    // Showings of each kind recorded, the oldest dropped past it: the back
    // end of a long run without a display shows a box for every error the
    // script meets, each a few kilobytes with its call stack.
    static constexpr size_t kShowingsKept = 1024;

    CScriptedDialogBackend() = default;
    explicit CScriptedDialogBackend(bool logShowings) : m_logShowings(logShowings) {}

    struct SShownMessageBox {
        SMessageBoxRequest request;
        int answer = 0;
    };
    struct SShownVMErrorDialog {
        SVMErrorDialogRequest request;
        VMErrorChoice answer = VMErrorChoice::Stop;
    };

    void QueueMessageBoxAnswer(int answer);
    void QueueVMErrorAnswer(VMErrorChoice answer);

    int ShowMessageBox(const SMessageBoxRequest& request) override;
    VMErrorChoice ShowVMErrorDialog(const SVMErrorDialogRequest& request) override;

    // The latest kShowingsKept of each kind, oldest first.
    const std::deque<SShownMessageBox>& ShownMessageBoxes() const { return m_shownMessageBoxes; }
    const std::deque<SShownVMErrorDialog>& ShownVMErrorDialogs() const { return m_shownVMErrorDialogs; }

private:
    std::deque<int> m_messageBoxAnswers;
    std::deque<VMErrorChoice> m_vmErrorAnswers;
    std::deque<SShownMessageBox> m_shownMessageBoxes;
    std::deque<SShownVMErrorDialog> m_shownVMErrorDialogs;
    bool m_logShowings = false;
};

// The default without a display: logs every box and answers from the
// headless input script (headless_input.h), the first button when it has no
// answer.
CScriptedDialogBackend& HeadlessDialogBackend();

// SDL message boxes, owned by the SDL window of the owner handle when it has
// one. The error dialog is one box holding the message and the call stack;
// Stop is the default for Return and Escape, and closing the box stops too.
class CSdlDialogBackend final : public IDialogBackend {
public:
    int ShowMessageBox(const SMessageBoxRequest& request) override;
    VMErrorChoice ShowVMErrorDialog(const SVMErrorDialogRequest& request) override;
};

// The clipboard's text (UTF-8): the system clipboard through SDL when the
// window layer runs on SDL, else a clipboard kept in the process.
bool SetClipboardText(std::string_view text);
std::string GetClipboardText();

}  // namespace platform
