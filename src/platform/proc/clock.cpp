#include "platform/proc/clock.h"

#include "platform/proc/process.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <time.h>

namespace platform::clock {
namespace {

uint64_t StartNanoseconds() {
    static const uint64_t start = proc::MonotonicNanoseconds();
    return start;
}

// Takes the start reading while the process starts up rather than at the
// first call.
[[maybe_unused]] const uint64_t g_startTaken = StartNanoseconds();

bool VirtualFromEnvironment() {
    const char* value = std::getenv("TOVAR_CLOCK");
    return value && std::strcmp(value, "virtual") == 0;
}

std::atomic<bool>& VirtualFlag() {
    static std::atomic<bool> flag{VirtualFromEnvironment()};
    return flag;
}

std::atomic<uint64_t> g_virtualReading{0};
std::atomic<void (*)(uint64_t)> g_advanceListener{nullptr};
std::atomic<uint64_t> g_clockedWakes{0};
std::atomic<uint64_t> g_registryVisits{0};

// One mover at a time: two threads stepping the clock would each wait for
// the other's threads.
std::mutex& MoverLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

// Every clocked thread's signals, under one lock: a step looks at all of
// them at once, and the lock is never held while another is taken.
struct SClockedRegistry {
    std::mutex lock;
    // Raised whenever a thread may have become idle.
    std::condition_variable settled;
    // In no order: an entry let go takes the last one's place.
    std::vector<CClockedSignals*> all;
    // The virtual reading up to which waits have run out: moved by Settle
    // only, so that a thread woken early by the system never runs ahead of
    // its step.
    uint64_t releasedMs = 0;
    uint64_t timeouts = 0;
    bool timeoutReported = false;

    static SClockedRegistry& Get() {
        // Never destroyed: signals of static objects may outlive the others.
        static SClockedRegistry* registry = new SClockedRegistry();
        return *registry;
    }
};

uint64_t Milliseconds() {
    if (VirtualFlag().load(std::memory_order_acquire)) return g_virtualReading.load(std::memory_order_acquire);
    return (proc::MonotonicNanoseconds() - StartNanoseconds()) / 1000000u;
}

bool IsVirtual() { return VirtualFlag().load(std::memory_order_acquire); }

void SetVirtual(bool on, uint64_t startMs) {
    SClockedRegistry& registry = SClockedRegistry::Get();
    std::lock_guard lock(registry.lock);
    g_virtualReading.store(startMs, std::memory_order_release);
    VirtualFlag().store(on, std::memory_order_release);
    registry.releasedMs = startMs;
    // Waits measured on the other clock end.
    for (CClockedSignals* signals : registry.all) signals->m_changed.notify_all();
}

void Advance(uint64_t milliseconds) {
    if (!IsVirtual()) return;
    std::lock_guard mover(MoverLock());
    // What was asked for before the move (a buffer started, a seek) is taken
    // in before the first step's sound.
    Settle();
    uint64_t now = g_virtualReading.load(std::memory_order_acquire);
    const uint64_t target = now + milliseconds;
    while (now < target) {
        const uint64_t next = std::min(target, (now / kStepMs + 1) * kStepMs);
        g_virtualReading.store(next, std::memory_order_release);
        if (auto listener = g_advanceListener.load(std::memory_order_acquire)) listener(next);
        Settle();
        now = next;
    }
}

void SetAdvanceListener(void (*listener)(uint64_t nowMs)) {
    g_advanceListener.store(listener, std::memory_order_release);
}

void Sleep(uint32_t milliseconds) {
    if (IsVirtual()) {
        Advance(milliseconds);
        return;
    }
    timespec step{static_cast<time_t>(milliseconds / 1000u), static_cast<long>(milliseconds % 1000u) * 1000000L};
    while (nanosleep(&step, &step) != 0 && errno == EINTR) {
    }
}

bool Settle(uint32_t timeoutMs) {
    SClockedRegistry& registry = SClockedRegistry::Get();
    std::unique_lock lock(registry.lock);
    if (IsVirtual()) registry.releasedMs = g_virtualReading.load(std::memory_order_acquire);
    const auto anyBusy = [&] {
        for (const CClockedSignals* signals : registry.all)
            if (signals->IsBusyLocked(registry.releasedMs)) return true;
        return false;
    };
    // The threads whose wait has run out are woken; they are busy until
    // they wait again.
    for (CClockedSignals* signals : registry.all)
        if (signals->IsBusyLocked(registry.releasedMs)) signals->m_changed.notify_all();
    if (registry.settled.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !anyBusy(); }))
        return true;
    ++registry.timeouts;
    if (!registry.timeoutReported) {
        registry.timeoutReported = true;
        std::fprintf(stderr, "clock: a clocked thread did not wait again within %u ms; the clock went on without it\n",
                     static_cast<unsigned>(timeoutMs));
    }
    return false;
}

uint64_t ClockedWakes() { return g_clockedWakes.load(std::memory_order_relaxed); }

uint64_t ClockedRegistryVisits() { return g_registryVisits.load(std::memory_order_relaxed); }

uint64_t SettleTimeouts() {
    SClockedRegistry& registry = SClockedRegistry::Get();
    std::lock_guard lock(registry.lock);
    return registry.timeouts;
}

// ---- CClockedSignals

CClockedSignals::CClockedSignals(size_t count) : m_set(count, false) {
    SClockedRegistry& registry = SClockedRegistry::Get();
    std::lock_guard lock(registry.lock);
    m_place = registry.all.size();
    registry.all.push_back(this);
}

CClockedSignals::~CClockedSignals() {
    SClockedRegistry& registry = SClockedRegistry::Get();
    {
        std::lock_guard lock(registry.lock);
        // The last entry takes this one's place: a search of the list for
        // each let go made releasing n sound channels cost the square of them.
        // Settle looks at every entry, in no order it relies on.
        g_registryVisits.fetch_add(1, std::memory_order_relaxed);
        CClockedSignals* last = registry.all.back();
        registry.all[m_place] = last;
        last->m_place = m_place;
        registry.all.pop_back();
    }
    registry.settled.notify_all();
}

void CClockedSignals::BeginThread() {
    SClockedRegistry& registry = SClockedRegistry::Get();
    std::lock_guard lock(registry.lock);
    ++m_threads;
}

void CClockedSignals::EndThread() {
    SClockedRegistry& registry = SClockedRegistry::Get();
    {
        std::lock_guard lock(registry.lock);
        --m_threads;
    }
    registry.settled.notify_all();
}

void CClockedSignals::Set(size_t index) {
    SClockedRegistry& registry = SClockedRegistry::Get();
    std::lock_guard lock(registry.lock);
    m_set[index] = true;
    m_changed.notify_all();
}

void CClockedSignals::Reset(size_t index) {
    SClockedRegistry& registry = SClockedRegistry::Get();
    {
        std::lock_guard lock(registry.lock);
        m_set[index] = false;
    }
    registry.settled.notify_all();
}

bool CClockedSignals::IsSet(size_t index) const {
    SClockedRegistry& registry = SClockedRegistry::Get();
    std::lock_guard lock(registry.lock);
    return m_set[index];
}

int CClockedSignals::FirstSetLocked(uint64_t mask) const {
    for (size_t index = 0; index < m_set.size() && index < 64; ++index)
        if ((mask >> index & 1u) && m_set[index]) return static_cast<int>(index);
    return -1;
}

bool CClockedSignals::IsBusyLocked(uint64_t releasedMs) const {
    if (m_threads <= 0) return false;
    if (!m_waiting || FirstSetLocked(m_waitMask) >= 0) return true;
    // A wait on the other clock ends as soon as it wakes.
    if (m_waitVirtual != IsVirtual()) return true;
    return m_waitVirtual && m_dueMs <= releasedMs;
}

int CClockedSignals::WaitAny(std::initializer_list<size_t> which, uint32_t timeoutMs) {
    SClockedRegistry& registry = SClockedRegistry::Get();
    uint64_t mask = 0;
    for (size_t index : which) mask |= uint64_t{1} << index;
    std::unique_lock lock(registry.lock);
    int found = FirstSetLocked(mask);
    if (found < 0) {
        const bool onVirtual = IsVirtual();
        m_waiting = true;
        m_waitVirtual = onVirtual;
        m_waitMask = mask;
        m_dueMs = onVirtual ? g_virtualReading.load(std::memory_order_acquire) + timeoutMs : 0;
        registry.settled.notify_all();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            found = FirstSetLocked(mask);
            if (found >= 0 || IsVirtual() != onVirtual) break;
            if (onVirtual) {
                if (m_dueMs <= registry.releasedMs) break;
                m_changed.wait(lock);
            } else if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout) {
                found = FirstSetLocked(mask);
                break;
            }
        }
        m_waiting = false;
    }
    if (found >= 0)
        m_set[static_cast<size_t>(found)] = false;
    else
        g_clockedWakes.fetch_add(1, std::memory_order_relaxed);
    return found;
}

}  // namespace platform::clock
