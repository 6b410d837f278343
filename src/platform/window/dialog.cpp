/*
 * Decides who answers a message box or error dialog, and holds what the back ends share: button
 * lists, labels, body text and log format. A caller gets the back end from GetDialogBackend and
 * hands it a request; the request determines the choices, and the answer is taken from those. The
 * first button of a list is the default, so the order of the lists decides what an unattended run
 * answers. The clipboard uses the same SDL test as the back end's default but does not depend on
 * which back end is selected.
 */
#include "platform/window/dialog.h"

#include "platform/window/window.h"
#include "platform/window/window_system.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

namespace platform {
namespace {

// Not owned; null means none is selected. The release store pairs with the acquire load, so a
// thread that sees the pointer also sees the object built before it was selected.
std::atomic<IDialogBackend*> g_backend{nullptr};

// Guards g_clipboardText, which is used only while SDL does not serve the clipboard.
std::mutex g_clipboardLock;
std::string g_clipboardText;

void WriteToStderr(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

template <class T>
bool Contains(const std::vector<T>& items, T item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

// Takes queued answers until one is offered; the first offered button when
// none is left.
template <class T>
T TakeOfferedAnswer(std::deque<T>& answers, const std::vector<T>& offered) {
    // Answers are used up even when they do not fit. With IDYES and IDOK queued, an MB_OK box
    // discards IDYES, returns IDOK and leaves the queue empty.
    while (!answers.empty()) {
        T answer = answers.front();
        answers.pop_front();
        if (Contains(offered, answer)) return answer;
    }
    // Needs a non-empty list; MessageBoxButtons and VMErrorDialogChoices both return at least one
    // entry.
    return offered.front();
}

template <class T>
void Record(std::deque<T>& shown, T showing) {
    shown.push_back(std::move(showing));
    if (shown.size() > CScriptedDialogBackend::kShowingsKept) shown.pop_front();
}

// SDL's boxes and clipboard serve while the window layer runs on SDL (which
// starts its video on first use).
bool UseSdl() { return ActiveWindowBackend() == WindowBackend::Sdl && detail::SdlVideoIsUp(); }

std::string MessageBoxLog(const SMessageBoxRequest& request, int answer) {
    return "[message box] " + request.caption + "\n" + request.text + "\n[answered] " + MessageBoxAnswerName(answer) +
           "\n";
}

std::string VMErrorDialogLog(const SVMErrorDialogRequest& request, VMErrorChoice answer) {
    std::string out = "[error dialog] " + request.caption + "\n" + ComposeVMErrorDialogText(request) + "[buttons]";
    for (VMErrorChoice choice : VMErrorDialogChoices(request)) out += " [" + VMErrorChoiceLabel(request, choice) + "]";
    out += "\n[answered] " + VMErrorChoiceLabel(request, answer) + "\n";
    return out;
}

}  // namespace

std::vector<int> MessageBoxButtons(uint32_t style) {
    // Icon and placement flags lie outside the mask and do not affect the buttons: MB_YESNO with
    // MB_ICONWARNING is 0x34, which masks to 0x4 and gives Yes and No.
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
        default: return {IDOK};
    }
}

const char* MessageBoxAnswerName(int answer) {
    switch (answer) {
        case IDOK: return "OK";
        case IDCANCEL: return "Cancel";
        case IDABORT: return "Abort";
        case IDRETRY: return "Retry";
        case IDIGNORE: return "Ignore";
        case IDYES: return "Yes";
        case IDNO: return "No";
        default: return "?";
    }
}

std::vector<VMErrorChoice> VMErrorDialogChoices(const SVMErrorDialogRequest& request) {
    if (request.allowContinue)
        return {VMErrorChoice::Stop, VMErrorChoice::Continue, VMErrorChoice::ContinueAndIgnore, VMErrorChoice::Copy};
    return {VMErrorChoice::Stop, VMErrorChoice::Copy};
}

// The reference points into the request, so it is valid only as long as the request is.
const std::string& VMErrorChoiceLabel(const SVMErrorDialogRequest& request, VMErrorChoice choice) {
    switch (choice) {
        case VMErrorChoice::Continue: return request.continueLabel;
        case VMErrorChoice::ContinueAndIgnore: return request.continueAndIgnoreLabel;
        case VMErrorChoice::Copy: return request.copyLabel;
        case VMErrorChoice::Stop: break;
    }
    return request.stopLabel;
}

std::string ComposeVMErrorDialogText(const SVMErrorDialogRequest& request) {
    std::string text = request.message;
    text += "\n\n";
    text += request.callStackLabel;
    text += "\n";
    for (const std::string& line : request.callStack) {
        text += line;
        text += "\n";
    }
    return text;
}

IDialogBackend& GetDialogBackend() {
    // Looked up afresh on each call, so selecting a back end, or SDL's video coming up later,
    // takes effect from the next dialog on.
    if (IDialogBackend* backend = g_backend.load(std::memory_order_acquire)) return *backend;
    if (UseSdl()) {
        static CSdlDialogBackend sdlBackend;
        return sdlBackend;
    }
    return HeadlessDialogBackend();
}

CScriptedDialogBackend& HeadlessDialogBackend() {
    // Built with logging on. A script's box and vmerror lines feed this same object, through the
    // queue functions of the headless window back end.
    static CScriptedDialogBackend backend(true);
    return backend;
}

void SetDialogBackend(IDialogBackend* backend) { g_backend.store(backend, std::memory_order_release); }

int CLogDialogBackend::ShowMessageBox(const SMessageBoxRequest& request) {
    const int answer = MessageBoxButtons(request.style).front();
    WriteToStderr(MessageBoxLog(request, answer));
    return answer;
}

VMErrorChoice CLogDialogBackend::ShowVMErrorDialog(const SVMErrorDialogRequest& request) {
    const VMErrorChoice answer = VMErrorDialogChoices(request).front();
    WriteToStderr(VMErrorDialogLog(request, answer));
    return answer;
}

void CScriptedDialogBackend::QueueMessageBoxAnswer(int answer) { m_messageBoxAnswers.push_back(answer); }

void CScriptedDialogBackend::QueueVMErrorAnswer(VMErrorChoice answer) { m_vmErrorAnswers.push_back(answer); }

int CScriptedDialogBackend::ShowMessageBox(const SMessageBoxRequest& request) {
    const int answer = TakeOfferedAnswer(m_messageBoxAnswers, MessageBoxButtons(request.style));
    // Stores a copy of the request, so the record can be read after the caller's request is gone.
    Record(m_shownMessageBoxes, SShownMessageBox{request, answer});
    if (m_logShowings) WriteToStderr(MessageBoxLog(request, answer));
    return answer;
}

VMErrorChoice CScriptedDialogBackend::ShowVMErrorDialog(const SVMErrorDialogRequest& request) {
    const VMErrorChoice answer = TakeOfferedAnswer(m_vmErrorAnswers, VMErrorDialogChoices(request));
    Record(m_shownVMErrorDialogs, SShownVMErrorDialog{request, answer});
    if (m_logShowings) WriteToStderr(VMErrorDialogLog(request, answer));
    return answer;
}

bool SetClipboardText(std::string_view text) {
    if (UseSdl()) {
        // SDL wants a null-terminated string, which a string_view does not promise. Text after an
        // embedded null is not passed on.
        const std::string copy(text);
        return SDL_SetClipboardText(copy.c_str()) == 0;
    }
    std::lock_guard lock(g_clipboardLock);
    g_clipboardText.assign(text);
    return true;
}

std::string GetClipboardText() {
    if (UseSdl()) {
        char* text = SDL_GetClipboardText();
        std::string out = text ? text : "";
        // The buffer belongs to the caller and must go back through SDL_free, after its text has
        // been copied out.
        SDL_free(text);
        return out;
    }
    std::lock_guard lock(g_clipboardLock);
    // The copy is made while the lock is still held, so a concurrent SetClipboardText cannot
    // change the text halfway.
    return g_clipboardText;
}

}  // namespace platform
