/*
 * Builds a recursive lock, an auto-reset event and a joinable thread on the standard library,
 * whose objects sit in each class's CImpl. CEvent guards a flag with a mutex and wakes waiters
 * through a condition variable. Both Start overloads go through StartWith, which joins the
 * previous thread, marks the new one running and launches it; that thread clears the mark once its
 * entry function returns.
 */
#include "foundation/thread.h"

#include "platform/proc/clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace thread {

// --- CCriticalSection -------------------------------------------------------

class CCriticalSection::CImpl {
public:
    std::recursive_mutex mutex;
};

CCriticalSection::CCriticalSection() : m_impl(std::make_unique<CImpl>()) {}
CCriticalSection::~CCriticalSection() = default;

void CCriticalSection::Enter() { m_impl->mutex.lock(); }
void CCriticalSection::Leave() { m_impl->mutex.unlock(); }

// --- CCriticalLock ----------------------------------------------------------

CCriticalLock::CCriticalLock(CCriticalSection& section) : m_section(&section) {
    m_section->Enter();
    m_locked = true;
}

CCriticalLock::~CCriticalLock() {
    if (m_locked) {
        m_locked = false;
        m_section->Leave();
    }
}

// --- CEvent -----------------------------------------------------------------

class CEvent::CImpl {
public:
    std::mutex mutex;
    std::condition_variable signalled;
    bool set = false;
};

CEvent::CEvent() = default;
CEvent::~CEvent() { Close(); }

bool CEvent::Create() {
    // Closing first leaves the event absent if the allocation fails, so later waits return false.
    Close();
    m_impl.reset(new (std::nothrow) CImpl);
    return m_impl != nullptr;
}

void CEvent::Set() {
    if (!m_impl) return;
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->set = true;
    }
    // One waiter is enough: the first to wake clears the event again.
    m_impl->signalled.notify_one();
}

void CEvent::Reset() {
    if (!m_impl) return;
    std::lock_guard lock(m_impl->mutex);
    m_impl->set = false;
}

void CEvent::Close() { m_impl.reset(); }

bool CEvent::Wait(uint32_t timeoutMs) {
    if (!m_impl) return false;
    std::unique_lock lock(m_impl->mutex);
    // The flag decides, not the wake-up: a Set made before the wait still counts, and a spurious
    // wake-up goes back to waiting.
    auto isSet = [this] { return m_impl->set; };
    if (timeoutMs == kInfinite)
        m_impl->signalled.wait(lock, isSet);
    else if (!m_impl->signalled.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSet))
        return false;
    // Cleared with the mutex still held, so no second waiter can take the same Set.
    m_impl->set = false;
    return true;
}

// --- CThread ----------------------------------------------------------------

class CThread::CImpl {
public:
    std::thread thread;
    std::atomic<bool> running{false};
};

CThread::CThread() : m_impl(std::make_unique<CImpl>()) {}
CThread::~CThread() { Join(); }

bool CThread::Start(EntryFunction entry, void* argument) { return StartWith(entry, argument, nullptr); }

bool CThread::Start(EntryFunction entry, void* argument, platform::clock::CClockedSignals& clocked) {
    return StartWith(entry, argument, &clocked);
}

bool CThread::StartWith(EntryFunction entry, void* argument, platform::clock::CClockedSignals* clocked) {
    // Assigning to a std::thread that is still joinable would terminate the program.
    Join();
    if (!entry) return false;
    CImpl* impl = m_impl.get();
    // Stored after the launch, this could overwrite the false of a thread that had already
    // finished, and IsRunning would stay true.
    impl->running.store(true, std::memory_order_release);
    if (clocked) clocked->BeginThread();
    try {
        impl->thread = std::thread([impl, entry, argument, clocked] {
            entry(argument);
            // The release store pairs with the acquire load in IsRunning: a caller that sees false
            // also sees what the entry function wrote.
            impl->running.store(false, std::memory_order_release);
            if (clocked) clocked->EndThread();
        });
    } catch (...) {
        impl->running.store(false, std::memory_order_release);
        // No thread came into being to make the matching EndThread call.
        if (clocked) clocked->EndThread();
        return false;
    }
    return true;
}

void CThread::Join() {
    if (m_impl->thread.joinable()) m_impl->thread.join();
}

bool CThread::IsRunning() const { return m_impl->running.load(std::memory_order_acquire); }

}  // namespace thread
