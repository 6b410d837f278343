#include "foundation/clock.h"

#include "platform/proc/clock.h"
#include "platform/proc/process.h"

#include <atomic>

namespace thread {
namespace {

// The layer's clock: real milliseconds since the start, or the virtual clock
// that tests and headless runs drive.
uint64_t MillisecondsSinceStart() { return platform::clock::Milliseconds(); }

std::atomic<uint64_t (*)()> g_source{&MillisecondsSinceStart};
std::atomic<uint64_t> g_last{0};
std::atomic<void (*)()> g_pumpHook{nullptr};

void PumpThroughHook(void*) {
    if (auto hook = g_pumpHook.load()) hook();
}

}  // namespace

void Sleep(uint32_t milliseconds) { platform::clock::Sleep(milliseconds); }

uint32_t GetMonotonicTime() {
    const auto source = g_source.load();
    const uint64_t reading = source();
    // The layer's clock never goes back within its mode; switching it to the
    // virtual clock (a test's doing) must restart the reading, not freeze it.
    if (source == &MillisecondsSinceStart) return static_cast<uint32_t>(reading);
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
