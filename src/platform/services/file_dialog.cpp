/*
 * Lets the user pick a file or folder by running a desktop chooser program and reading the path it
 * prints. The backend in use is the one installed by SetFileDialogBackend, or else a default
 * picked once from the active window backend and the choosers found in $PATH. The subprocess
 * backend turns a request into an argument list, blocks the calling thread until the child has
 * ended, and accepts its output only as one absolute path. The scripted backend hands out queued
 * answers in order instead and records each request. Filter indexes count from 1, and 0 means none
 * was named.
 */
#include "platform/services/file_dialog.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/proc/termination.h"
#include "platform/window/window.h"

extern char** environ;

namespace platform::services {
namespace {

// A chosen path is one line; anything longer is not an answer.
constexpr size_t kMaxAnswerBytes = 64 * 1024;

// Null selects the default backend. The pointer is not owned: whoever installs a backend keeps it
// alive for as long as it may be used.
std::atomic<IFileDialogBackend*> g_backend{nullptr};

std::string Environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The executable of the name in $PATH; empty when there is none.
std::string FindInPath(const std::string& name) {
    const std::string path = Environment("PATH");
    size_t start = 0;
    // The bound is <= so that the last entry is handled too: for "/a:/b" (5 characters) start goes
    // 0, 3, 6, and 6 ends the loop.
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const std::string folder = path.substr(start, end - start);
        // Only absolute entries count. An empty entry, which a shell takes as the current folder,
        // is skipped, as are relative ones.
        if (!folder.empty() && folder[0] == '/') {
            const std::string candidate = folder + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

std::unique_ptr<IFileDialogBackend> MakeDefaultBackend() {
    // A chooser needs the desktop the runtime's own window is on.
    if (platform::ActiveWindowBackend() == platform::WindowBackend::Sdl) {
        std::string program = FindInPath("zenity");
        if (!program.empty()) return std::make_unique<CSubprocessFileDialogBackend>(ChooserProgram::Zenity, program);
        program = FindInPath("kdialog");
        if (!program.empty()) return std::make_unique<CSubprocessFileDialogBackend>(ChooserProgram::Kdialog, program);
    }
    return std::make_unique<CCancelledFileDialogBackend>();
}

IFileDialogBackend& DefaultBackend() {
    // Made at the first use and then kept, so a window backend activated or a chooser installed
    // later changes nothing here.
    static const std::unique_ptr<IFileDialogBackend> backend = MakeDefaultBackend();
    return *backend;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Matches byte by byte, ignoring ASCII case, and on a mismatch goes back to the last star only.
// For "*.sav" and "a.b.sav" the dot first matches after "a", 's' fails against 'b', and the star
// grows until it covers "a.b".
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // The star takes one more byte of the name, and matching starts again just behind it.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// Empty pieces are dropped: "*.sav; *.dat;" gives "*.sav" and "*.dat".
std::vector<std::string> SplitPatterns(std::string_view patterns) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string_view::npos) end = patterns.size();
        std::string_view one = patterns.substr(start, end - start);
        while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
        while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
        if (!one.empty()) out.emplace_back(one);
        start = end + 1;
    }
    return out;
}

std::string JoinPatterns(const std::string& patterns) {
    std::string out;
    for (const std::string& one : SplitPatterns(patterns)) {
        if (!out.empty()) out += ' ';
        out += one;
    }
    return out;
}

// The filters with the one the dialog opens with first, since both choosers
// start on their first filter.
std::vector<const SFileDialogFilter*> FiltersInOfferOrder(const SFileDialogRequest& request) {
    // The pointers lead into request.filters, so the request must outlive the list. With three
    // filters and filterIndex 2 the order is 2, 1, 3; an index past the end leaves the order as it
    // was.
    std::vector<const SFileDialogFilter*> out;
    const size_t first = request.filterIndex == 0 ? 0 : request.filterIndex - 1;
    if (first < request.filters.size()) out.push_back(&request.filters[first]);
    for (size_t i = 0; i < request.filters.size(); ++i)
        if (i != first) out.push_back(&request.filters[i]);
    return out;
}

// Where the chooser starts: the file name when it is a full path, else the
// folder joined with it.
std::string StartPath(const SFileDialogRequest& request) {
    if (!request.fileName.empty() && request.fileName[0] == '/') return request.fileName;
    std::string start = request.initialFolder;
    // Folder "/saves" with the name "a.sav" gives "/saves/a.sav". With no name the result is
    // "/saves/", whose trailing slash marks it as a folder to open in.
    if (!start.empty() && start.back() != '/') start += '/';
    return start + request.fileName;
}

std::vector<std::string> ZenityArguments(const SFileDialogRequest& request) {
    std::vector<std::string> args{"--file-selection"};
    if (request.kind == FileDialogKind::Save) args.emplace_back("--save");
    if (request.kind == FileDialogKind::Folder) args.emplace_back("--directory");
    if (request.kind == FileDialogKind::Save && request.overwritePrompt) args.emplace_back("--confirm-overwrite");
    // Each value is joined to its option with '=', so a title or path that begins with '-' stays a
    // value.
    if (!request.title.empty()) args.push_back("--title=" + request.title);
    const std::string start = StartPath(request);
    if (!start.empty()) args.push_back("--filename=" + start);
    if (request.kind != FileDialogKind::Folder)
        for (const SFileDialogFilter* filter : FiltersInOfferOrder(request))
            args.push_back("--file-filter=" + filter->description + " | " + JoinPatterns(filter->pattern));
    return args;
}

std::vector<std::string> KdialogArguments(const SFileDialogRequest& request) {
    std::vector<std::string> args;
    if (!request.title.empty()) {
        args.emplace_back("--title");
        args.push_back(request.title);
    }
    switch (request.kind) {
        case FileDialogKind::Open: args.emplace_back("--getopenfilename"); break;
        case FileDialogKind::Save: args.emplace_back("--getsavefilename"); break;
        case FileDialogKind::Folder: args.emplace_back("--getexistingdirectory"); break;
    }
    // What follows are plain words: a start path (or a filter) that begins
    // with '-' must not be read as an option.
    args.emplace_back("--");
    const std::string start = StartPath(request);
    // The filters are told apart from the start path by position alone, so a start must be given
    // even when there is none; otherwise the filters would be taken for it.
    args.push_back(start.empty() ? std::string(".") : start);
    if (request.kind != FileDialogKind::Folder && !request.filters.empty()) {
        std::string filters;
        for (const SFileDialogFilter* filter : FiltersInOfferOrder(request)) {
            if (!filters.empty()) filters += '\n';
            // Patterns come before the description here, the reverse of zenity's order, one filter
            // to a line: "*.sav *.dat|Saves".
            filters += JoinPatterns(filter->pattern) + "|" + filter->description;
        }
        args.push_back(filters);
    }
    return args;
}

// Runs the program with the arguments, its output read into `out`; true
// when it exits with status 0 and the output fits.
bool RunCapturing(const std::string& executable, const std::vector<std::string>& args, std::string& out) {
    int pipeFds[2];
    // Close-on-exec keeps both ends out of other programs started meanwhile; a stray copy of the
    // write end would hold back the end of file. The copy dup2 makes as the child's standard
    // output does not carry the flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);

    std::vector<std::string> argStorage;
    argStorage.reserve(args.size() + 1);
    argStorage.push_back(executable);
    argStorage.insert(argStorage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers are taken once argStorage is full, since adding to it could move the strings.
    for (std::string& a : argStorage) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const proc::CChildSignals signals;
    const int spawned = ::posix_spawn(&pid, executable.c_str(), &actions, signals.Get(), argv.data(), environ);
    // The parent's write end must be closed before the read loop, which would otherwise never see
    // the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return false;
    }
    bool fits = true;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // With 63000 bytes held, a read of 4096 would make 67096, over the cap of 65536, so the
        // child is told to end. Its id is still its own here, because it is reaped only further
        // down.
        if (out.size() + static_cast<size_t>(n) > kMaxAnswerBytes) {
            fits = false;
            ::kill(pid, SIGTERM);
            break;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    // The child is waited for on the over-long path too, or it would stay behind as a zombie.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Both choosers exit with a status other than 0 when the user cancels, so a cancel and a
    // failure look alike to the caller.
    return fits && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

IFileDialogBackend& GetFileDialogBackend() {
    IFileDialogBackend* backend = g_backend.load();
    return backend ? *backend : DefaultBackend();
}

void SetFileDialogBackend(IFileDialogBackend* backend) { g_backend.store(backend); }

bool CCancelledFileDialogBackend::ShowFileDialog(const SFileDialogRequest&, SFileDialogAnswer&) { return false; }

bool CSubprocessFileDialogBackend::ShowFileDialog(const SFileDialogRequest& request, SFileDialogAnswer& answer) {
    std::string output;
    if (!RunCapturing(m_executable, ChooserArguments(m_program, request), output)) return false;
    // The chooser ends its answer with a newline. Only that one is removed, so a path that itself
    // contains a newline is refused below.
    if (!output.empty() && output.back() == '\n') output.pop_back();
    if (output.empty() || output[0] != '/' || output.find('\n') != std::string::npos ||
        output.find('\0') != std::string::npos)
        return false;
    answer.path = output;
    // The output holds no filter, so the index is worked out from the chosen name. If nothing
    // matches, the requested index stands, with 0 read as 1; a folder request gets its index back
    // unchanged.
    answer.filterIndex =
        request.kind == FileDialogKind::Folder
            ? request.filterIndex
            : FilterIndexForPath(request.filters, output, request.filterIndex == 0 ? 1 : request.filterIndex);
    return true;
}

void CScriptedFileDialogBackend::QueueChoice(std::string path, uint32_t filterIndex) {
    m_answers.push_back({true, {std::move(path), filterIndex}});
}

void CScriptedFileDialogBackend::QueueCancel() { m_answers.push_back({false, {}}); }

bool CScriptedFileDialogBackend::ShowFileDialog(const SFileDialogRequest& request, SFileDialogAnswer& answer) {
    // Recorded before the queue is looked at, so requests that end as cancelled are kept as well.
    // An empty queue counts as a cancel.
    m_requests.push_back(request);
    if (m_answers.empty()) return false;
    SScripted next = std::move(m_answers.front());
    m_answers.pop_front();
    if (!next.confirmed) return false;
    answer = next.answer;
    // A choice queued with index 0 takes the filter the request opened with.
    if (answer.filterIndex == 0) answer.filterIndex = request.filterIndex;
    return true;
}

std::vector<std::string> ChooserArguments(ChooserProgram program, const SFileDialogRequest& request) {
    return program == ChooserProgram::Zenity ? ZenityArguments(request) : KdialogArguments(request);
}

uint32_t FilterIndexForPath(const std::vector<SFileDialogFilter>& filters, std::string_view path, uint32_t fallback) {
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The first matching filter wins. Catch-all patterns are passed over, since one listed early
    // would claim names that belong to a later filter: with "*.*" and then "*.sav", "/s/a.SAV"
    // gives 2, while "/s/a.txt" gives the fallback.
    for (size_t i = 0; i < filters.size(); ++i)
        for (const std::string& pattern : SplitPatterns(filters[i].pattern))
            if (pattern != "*.*" && pattern != "*" && WildcardMatch(pattern, name)) return static_cast<uint32_t>(i + 1);
    return fallback;
}

}  // namespace platform::services
