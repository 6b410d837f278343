// File and folder dialogs behind one process-wide back end.
//
// SDL has no file dialogs. A desktop session gets them from zenity or
// kdialog, run as a child process with its arguments as an argument vector
// (no shell); without either, or without a display, every dialog reports
// "cancelled". Tests install a scripted back end.
//
// Texts and paths are UTF-8 and native ('/'). A chooser in a child process
// does not say which filter the user picked: the filter is recovered from
// the chosen name (the first filter whose pattern matches it), else it stays
// the one the dialog opened with.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/window/handle.h"

namespace platform::services {

enum class FileDialogKind { Open, Save, Folder };

struct SFileDialogFilter {
    std::string description;
    // Windows form: patterns separated by ';' ("*.bmp;*.dib").
    std::string pattern;
};

struct SFileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    WindowHandle owner = nullptr;
    std::string title;
    std::string initialFolder;
    // A name, or a full path that overrides the folder.
    std::string fileName;
    std::vector<SFileDialogFilter> filters;
    // 1-based; 0 takes the first.
    uint32_t filterIndex = 1;
    bool overwritePrompt = false;
};

struct SFileDialogAnswer {
    std::string path;
    uint32_t filterIndex = 0;
};

class IFileDialogBackend {
public:
    // True with the answer when the user confirmed a choice.
    virtual bool ShowFileDialog(const SFileDialogRequest& request, SFileDialogAnswer& answer) = 0;
    virtual ~IFileDialogBackend() = default;
};

// The active back end: the chooser program when one is installed and a
// display is there (and the headless back end is not asked for), else the
// cancelling one.
IFileDialogBackend& GetFileDialogBackend();
// The caller keeps the back end alive while it is selected; null goes back
// to the default.
void SetFileDialogBackend(IFileDialogBackend* backend);

class CCancelledFileDialogBackend final : public IFileDialogBackend {
public:
    bool ShowFileDialog(const SFileDialogRequest& request, SFileDialogAnswer& answer) override;
};

enum class ChooserProgram { Zenity, Kdialog };

// Runs the chooser program found at the path.
class CSubprocessFileDialogBackend final : public IFileDialogBackend {
public:
    CSubprocessFileDialogBackend(ChooserProgram program, std::string executable)
        : m_program(program), m_executable(std::move(executable)) {}
    bool ShowFileDialog(const SFileDialogRequest& request, SFileDialogAnswer& answer) override;

private:
    ChooserProgram m_program;
    std::string m_executable;
};

// For tests: answers from a queue and records every request. An empty
// queue answers "cancelled".
class CScriptedFileDialogBackend final : public IFileDialogBackend {
public:
    // A confirmed choice; a filter index of 0 keeps the request's.
    void QueueChoice(std::string path, uint32_t filterIndex = 0);
    void QueueCancel();

    bool ShowFileDialog(const SFileDialogRequest& request, SFileDialogAnswer& answer) override;
    const std::vector<SFileDialogRequest>& Requests() const { return m_requests; }

private:
    struct SScripted {
        bool confirmed;
        SFileDialogAnswer answer;
    };
    std::deque<SScripted> m_answers;
    std::vector<SFileDialogRequest> m_requests;
};

// The arguments (without the program name) that ask the chooser for the
// request.
std::vector<std::string> ChooserArguments(ChooserProgram program, const SFileDialogRequest& request);

// The 1-based index of the first filter with a pattern that matches the file
// name of the path (ASCII case ignored; '*' and '?' wildcards); fallback
// when none does.
uint32_t FilterIndexForPath(const std::vector<SFileDialogFilter>& filters, std::string_view path, uint32_t fallback);

}  // namespace platform::services
