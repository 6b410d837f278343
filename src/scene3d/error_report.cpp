#include "scene3d/error_report.h"

#include <thread>
#include <utility>
#include <vector>

#include "foundation/thread.h"
#include "foundation/usernotice.h"

namespace varrowengine {

namespace {

// Static initialisation runs on the process's first thread, the one that
// runs the window, the script and every notice.
const std::thread::id g_mainThread = std::this_thread::get_id();

struct SErrorQueue {
    thread::CCriticalSection lock;
    std::vector<std::string> texts;
};

SErrorQueue& ErrorQueue() {
    static SErrorQueue queue;
    return queue;
}

}  // namespace

bool ReportError(const std::string& text) {
    SErrorQueue& queue = ErrorQueue();
    if (std::this_thread::get_id() != g_mainThread) {
        thread::CCriticalLock lock(queue.lock);
        queue.texts.push_back(text);
        return false;
    }
    std::vector<std::string> waiting;
    {
        thread::CCriticalLock lock(queue.lock);
        waiting.swap(queue.texts);
    }
    // Shown outside the lock: a reporter on another thread never waits for
    // a message box.
    if (!waiting.empty()) {
        std::string joined;
        for (const std::string& t : waiting) joined += t + "\n";
        usernotice::Error(joined);
    }
    usernotice::Error(text);
    return false;
}

}  // namespace varrowengine
