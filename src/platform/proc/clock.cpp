#include "platform/proc/clock.h"

#include "platform/proc/process.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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

}  // namespace

uint64_t Milliseconds() {
    if (VirtualFlag().load(std::memory_order_acquire)) return g_virtualReading.load(std::memory_order_acquire);
    return (proc::MonotonicNanoseconds() - StartNanoseconds()) / 1000000u;
}

bool IsVirtual() { return VirtualFlag().load(std::memory_order_acquire); }

void SetVirtual(bool on, uint64_t startMs) {
    g_virtualReading.store(startMs, std::memory_order_release);
    VirtualFlag().store(on, std::memory_order_release);
}

void Advance(uint64_t milliseconds) {
    if (!IsVirtual()) return;
    const uint64_t now = g_virtualReading.fetch_add(milliseconds, std::memory_order_acq_rel) + milliseconds;
    if (auto listener = g_advanceListener.load(std::memory_order_acquire)) listener(now);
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

}  // namespace platform::clock
