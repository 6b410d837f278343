#include "foundation/worker_queue.h"

#include "foundation/thread.h"

#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <unordered_map>

namespace thread {

using JobPtr = common::CInterfacePtr<IWorkerThread>;

class CWorkerThreadQueue::CImpl {
public:
    // Guards m_jobs, m_queued and m_current; m_busy is written while it is
    // held.
    CCriticalSection m_lock;
    std::list<JobPtr> m_jobs;
    // Where each queued job stands in m_jobs: a caller letting go of each of
    // thousands of queued jobs found each by a walk of the list.
    std::unordered_multimap<IWorkerThread*, std::list<JobPtr>::iterator> m_queued;
    JobPtr m_current;
    // 1 from taking a job until it has been released.
    std::atomic<int32_t> m_busy{0};

    // The worker's two wake-up signals. Each behaves as an auto-reset event:
    // the wait that sees it clears it, and several posts before the worker
    // wakes leave one signal, which is why the worker drains the list
    // instead of counting wake-ups.
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_stopSignal = false;
    bool m_jobSignal = false;

    // Signalled whenever a job has been finished and released, or queued
    // jobs were dropped: Cancel and WaitIdle sleep on it. Taken before
    // m_lock when both are held.
    std::mutex m_doneMutex;
    std::condition_variable m_done;

    CThread m_worker;

    // Under m_lock.
    void Queue(IWorkerThread* job) {
        m_jobs.emplace_back(job);
        m_queued.emplace(job, std::prev(m_jobs.end()));
    }

    // Under m_lock, with a job queued.
    JobPtr TakeFront() {
        auto [first, last] = m_queued.equal_range(m_jobs.front().Get());
        for (; first != last; ++first) {
            if (first->second == m_jobs.begin()) {
                m_queued.erase(first);
                break;
            }
        }
        JobPtr job = std::move(m_jobs.front());
        m_jobs.pop_front();
        return job;
    }

    void SignalDone() {
        { std::lock_guard lock(m_doneMutex); }
        m_done.notify_all();
    }

    // Sleeps until finished(), read under the queue's lock, holds.
    template <class Finished>
    void WaitUntil(Finished finished) {
        std::unique_lock waitLock(m_doneMutex);
        while (true) {
            {
                CCriticalLock lock(m_lock);
                if (finished()) return;
            }
            m_done.wait(waitLock);
        }
    }

    void SignalJob() {
        {
            std::lock_guard lock(m_wakeMutex);
            m_jobSignal = true;
        }
        m_wake.notify_one();
    }

    void ClearSignals() {
        std::lock_guard lock(m_wakeMutex);
        m_stopSignal = false;
        m_jobSignal = false;
    }

    bool HasWork() {
        CCriticalLock lock(m_lock);
        return !m_jobs.empty() || m_busy.load() != 0;
    }

    // Blocks until a job or a stop arrives; true for a stop.
    bool WaitForSignal() {
        std::unique_lock lock(m_wakeMutex);
        m_wake.wait(lock, [this] { return m_stopSignal || m_jobSignal; });
        if (m_stopSignal) {
            m_stopSignal = false;
            return true;
        }
        m_jobSignal = false;
        return false;
    }

    bool TakeStopSignal() {
        std::lock_guard lock(m_wakeMutex);
        const bool stop = m_stopSignal;
        m_stopSignal = false;
        return stop;
    }

    void Run() noexcept {
        while (true) {
            if (!HasWork() && WaitForSignal()) return;
            // Also catches a stop that arrived while jobs were waiting.
            if (TakeStopSignal()) return;
            {
                CCriticalLock lock(m_lock);
                if (m_jobs.empty()) continue;
                m_current = TakeFront();
                m_busy.exchange(1);
            }
            // Only this thread changes m_current while the worker runs.
            m_current.Get()->Run();
            {
                CCriticalLock lock(m_lock);
                m_current.Reset();
            }
            m_busy.exchange(0);
            SignalDone();
        }
    }

    static unsigned Entry(void* argument) {
        static_cast<CImpl*>(argument)->Run();
        return 0;
    }
};

CWorkerThreadQueue::CWorkerThreadQueue() : m_impl(std::make_unique<CImpl>()) {}

CWorkerThreadQueue::~CWorkerThreadQueue() {
    Stop();
    Clear();
    CCriticalLock lock(m_impl->m_lock);
    m_impl->m_current.Reset();
}

bool CWorkerThreadQueue::Start() {
    Stop();
    m_impl->ClearSignals();
    return m_impl->m_worker.Start(&CImpl::Entry, m_impl.get());
}

void CWorkerThreadQueue::Stop() {
    if (m_impl->m_worker.IsRunning()) {
        {
            std::lock_guard lock(m_impl->m_wakeMutex);
            m_impl->m_stopSignal = true;
        }
        m_impl->m_wake.notify_one();
    }
    m_impl->m_worker.Join();
    m_impl->ClearSignals();
}

bool CWorkerThreadQueue::IsRunning() const { return m_impl->m_worker.IsRunning(); }

bool CWorkerThreadQueue::IsBusy() const { return m_impl->HasWork(); }

void CWorkerThreadQueue::Post(IWorkerThread* job) {
    if (!job) return;
    {
        CCriticalLock lock(m_impl->m_lock);
        m_impl->Queue(job);
    }
    m_impl->SignalJob();
}

void CWorkerThreadQueue::PostAll(std::span<IWorkerThread* const> jobs) {
    {
        CCriticalLock lock(m_impl->m_lock);
        for (IWorkerThread* job : jobs)
            if (job) m_impl->Queue(job);
    }
    m_impl->SignalJob();
}

void CWorkerThreadQueue::Cancel(IWorkerThread* job) {
    if (!job) return;
    std::list<JobPtr> removed;  // released after the lock is left
    {
        CCriticalLock lock(m_impl->m_lock);
        auto [first, last] = m_impl->m_queued.equal_range(job);
        for (auto it = first; it != last; ++it) removed.splice(removed.end(), m_impl->m_jobs, it->second);
        m_impl->m_queued.erase(first, last);
    }
    if (!removed.empty()) {
        removed.clear();
        m_impl->SignalDone();
        return;
    }
    // The worker resets the current job under the lock once Run has returned
    // and the job has been released.
    m_impl->WaitUntil([&] { return m_impl->m_current.Get() != job; });
}

void CWorkerThreadQueue::WaitIdle() {
    m_impl->WaitUntil([&] { return m_impl->m_jobs.empty() && m_impl->m_busy.load() == 0; });
}

void CWorkerThreadQueue::Clear() {
    // Released outside the lock: a job's destructor may reach for this queue.
    std::list<JobPtr> dropped;
    {
        CCriticalLock lock(m_impl->m_lock);
        dropped.swap(m_impl->m_jobs);
        m_impl->m_queued.clear();
    }
    dropped.clear();
    m_impl->SignalDone();
}

}  // namespace thread
