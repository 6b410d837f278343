// Holds a worker queue in a job of its own until opened, so that the jobs
// posted after it stay queued: a load stays pending for as long as a test
// needs it to.
#pragma once

#include <condition_variable>
#include <mutex>

#include "foundation/worker_queue.h"

namespace scene3dtest {

class CWorkerGate {
public:
    // Returns once the worker has entered the gate's job.
    explicit CWorkerGate(thread::CWorkerThreadQueue& queue) : m_queue(queue) {
        queue.Post(new thread::CWorkerThread([this] {
            std::unique_lock lock(m_lock);
            m_entered = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_open; });
        }));
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_entered; });
    }
    // The job is done with the gate before the gate goes.
    ~CWorkerGate() { Open(); }
    CWorkerGate(const CWorkerGate&) = delete;
    CWorkerGate& operator=(const CWorkerGate&) = delete;
    // Lets the worker go on and waits until it has run what was queued.
    void Open() {
        {
            std::lock_guard lock(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
        m_queue.WaitIdle();
    }

private:
    thread::CWorkerThreadQueue& m_queue;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};

}  // namespace scene3dtest
