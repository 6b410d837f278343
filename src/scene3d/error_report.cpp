#include "scene3d/error_report.h"

#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/thread.h"
#include "foundation/usernotice.h"

namespace varrowengine {

namespace {

// Static initialisation runs on the process's first thread, the one that
// runs the window, the script and every notice.
const std::thread::id g_mainThread = std::this_thread::get_id();

// Written on the main thread only, by the scopes.
bool g_immediate = true;

// The innermost file report scope of this thread; null outside every one.
thread_local CFileReportScope* t_fileScope = nullptr;

// The worker may fail once for every instance, model or motion a state
// names: a million failing loads made one notice of a million lines. The
// first few texts until the next showing are kept, the rest counted.
struct SErrorQueue {
    thread::CCriticalSection lock;
    std::vector<std::string> texts;
    common::CFewLines lines;
};

SErrorQueue& ErrorQueue() {
    static SErrorQueue queue;
    return queue;
}

// Shown outside the lock: a reporter on another thread never waits for a
// message box.
void ShowQueued() {
    SErrorQueue& queue = ErrorQueue();
    std::vector<std::string> waiting;
    common::CFewLines lines;
    {
        thread::CCriticalLock lock(queue.lock);
        waiting.swap(queue.texts);
        std::swap(lines, queue.lines);
    }
    if (waiting.empty()) return;
    std::string joined;
    for (const std::string& t : waiting) joined += t + "\n";
    if (const uint64_t untold = lines.Untold(); untold != 0)
        joined += common::Format(messages::Text(messages::Id::NoticesLeftUntold), untold) + "\n";
    usernotice::Error(joined);
}

}  // namespace

bool ReportError(const std::string& text) {
    if (t_fileScope && !t_fileScope->m_lines.Tell()) return false;
    SErrorQueue& queue = ErrorQueue();
    if (!g_immediate || std::this_thread::get_id() != g_mainThread) {
        thread::CCriticalLock lock(queue.lock);
        if (queue.lines.Tell()) queue.texts.push_back(text);
        return false;
    }
    ShowQueued();
    usernotice::Error(text);
    return false;
}

void ShowWaitingErrors() {
    if (std::this_thread::get_id() == g_mainThread) ShowQueued();
}

CFileReportScope::CFileReportScope(std::string fileName) : m_fileName(std::move(fileName)), m_outer(t_fileScope) {
    t_fileScope = this;
}

CFileReportScope::~CFileReportScope() {
    t_fileScope = m_outer;
    const std::string untold = m_lines.UntoldLine(m_fileName);
    if (!untold.empty()) ReportError(untold);
}

CDeferredErrorScope::CDeferredErrorScope() : m_immediate(g_immediate) { g_immediate = false; }

CDeferredErrorScope::~CDeferredErrorScope() {
    g_immediate = m_immediate;
    ShowQueued();
}

}  // namespace varrowengine
