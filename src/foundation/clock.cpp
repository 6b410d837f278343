#include "foundation/clock.h"

#include "platform/proc/process.h"

#include <atomic>

namespace thread {
namespace {

uint64_t ProcessStartNanoseconds() {
    static const uint64_t start = platform::proc::MonotonicNanoseconds();
    return start;
}

// Takes the start reading while the process starts up rather than at the
// first call.
[[maybe_unused]] const uint64_t g_startTaken = ProcessStartNanoseconds();

uint64_t MillisecondsSinceStart() {
    return (platform::proc::MonotonicNanoseconds() - ProcessStartNanoseconds()) / 1000000u;
}

std::atomic<uint64_t (*)()> g_source{&MillisecondsSinceStart};
std::atomic<uint64_t> g_last{0};
std::atomic<void (*)()> g_pumpHook{nullptr};

void PumpThroughHook(void*) {
    if (auto hook = g_pumpHook.load()) hook();
}

}  // namespace

uint32_t GetMonotonicTime() {
    const uint64_t reading = g_source.load()();
    uint64_t last = g_last.load();
    while (reading > last && !g_last.compare_exchange_weak(last, reading)) {
    }
    return static_cast<uint32_t>(reading > last ? reading : last);
}

void SetTimerResolution() {}

void ResetTimerResolution() {}

bool WaitForProcessExit(uint32_t processId) {
    return platform::proc::WaitForProcessExit(processId, &PumpThroughHook, nullptr);
}

void SetMessagePumpHook(void (*hook)()) { g_pumpHook.store(hook); }

void SetClockSourceForTest(uint64_t (*source)()) {
    g_source.store(source ? source : &MillisecondsSinceStart);
    g_last.store(0);
}

}  // namespace thread
