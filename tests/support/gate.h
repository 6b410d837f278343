// A gate a thread waits at until another opens it: holds a worker inside a
// job (a parse, an archive read) while a test arranges what the worker meets
// next.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testsupport {

class CGate {
public:
    void Open() {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    bool WaitOpen(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, limit, [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

}  // namespace testsupport
