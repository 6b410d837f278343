#include "foundation/logline.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/interface.h"
#include "foundation/main_system.h"
#include "platform/debug_output.h"
#include "platform/ipc/ide_link.h"
#include "platform/text/codepage.h"

namespace {

common::CInterfacePtr<IOutputLog> g_outputLog;

// Set once a write to the console failed: its reader went away (a pipe into
// `head`, a closed `less`). The game goes on, and the console is not tried
// again.
std::atomic<bool> g_consoleClosed{false};

void WriteToConsole(const std::string& text) {
    if (g_consoleClosed.load()) return;
    // The terminal sees the text and then a line feed of its own. Flushed at
    // once: into a pipe or a file the output is block-buffered, and a process
    // that is killed would take its last lines with it.
    const std::string utf8 = platform::text::CodePageToUtf8Lossy(text);
    errno = 0;
    if (std::fputs(utf8.c_str(), stdout) != EOF && std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0) return;
    const int error = errno;
    if (g_consoleClosed.exchange(true)) return;
    std::clearerr(stdout);
    std::fprintf(stderr, "log: standard output cannot be written (%s); the game goes on without the log there\n",
                 std::strerror(error != 0 ? error : EIO));
    std::fflush(stderr);
}

void WriteToDebugOutputAndConsole(const std::string& text) {
    platform::WriteDebugOutput(text);
    if (mainsystem::IsConsoleMode()) WriteToConsole(text);
}

void WriteToOutputLog(const std::string& text) {
    if (!AcquireOutputLog()) return;
    // Our own reference keeps the sink alive during the call even if the
    // teardown lets the holder go meanwhile; no lock is held while it runs.
    common::CInterfacePtr<IOutputLog> sink(g_outputLog);
    if (sink.IsValid()) sink->AppendToScriptChannel(text.c_str());
}

}  // namespace

void WriteLogString(const std::string& text) {
    WriteToDebugOutputAndConsole(text);
    SendVMOutputToIDE(text);
    WriteToOutputLog(text);
}

void WriteLogStringLocal(const std::string& text) {
    WriteToDebugOutputAndConsole(text);
    WriteToOutputLog(text);
}

void WriteLogLine(const std::string& text) { WriteLogString(text + "\n"); }

void SendVMOutputToIDE(const std::string& text) {
    IIDEWnd* ide = mainsystem::QueryService<IIDEWnd>(kIID_IIDEWnd);
    if (!ide) return;
    const char* path = ide->GetIDEWindow();
    if (!path || !*path) return;
    platform::ipc::SendIdeText(path, platform::text::CodePageToUtf8Lossy(text));
}

bool AcquireOutputLog() {
    if (g_outputLog.IsValid()) return true;
    IOutputLog* log = mainsystem::QueryService<IOutputLog>(kIID_IOutputLog);
    if (!log) return false;
    // The lookup adds no reference; the holder keeps one of its own.
    g_outputLog.Assign(log);
    return true;
}

void ResetOutputLog() { g_outputLog.Reset(); }

common::CInterfacePtr<IOutputLog> GetOutputLog() { return g_outputLog; }
