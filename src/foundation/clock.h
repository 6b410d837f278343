// The process's millisecond clock, the timer resolution and waiting for
// another process.
#pragma once

#include <cstdint>

namespace thread {

// Milliseconds since the process started, as the low 32 bits of a 64-bit
// count that never decreases. The value wraps after 49.7 days of running and
// keeps counting; compare readings by unsigned difference.
uint32_t GetMonotonicTime();

// Kept for the callers that raise the timer resolution at start-up and lower
// it at shutdown; the system's timers are already fine-grained, so both do
// nothing.
void SetTimerResolution();
void ResetTimerResolution();

// Waits on the runtime's clock: sleeps the thread, or on the virtual clock
// of headless runs moves that clock on and returns at once.
void Sleep(uint32_t milliseconds);

// Waits until the process ends, running the message pump hook between
// waits. True when it has ended or never existed; false when it can no
// longer be watched.
bool WaitForProcessExit(uint32_t processId);

// Installed by the window layer so that windows stay alive during the wait;
// null (the default) pumps nothing.
void SetMessagePumpHook(void (*hook)());

// Replaces the clock's reading with source (milliseconds, any origin); null
// restores the real clock. Either way the clock forgets its last value, so a
// test starts from the readings it supplies.
void SetClockSourceForTest(uint64_t (*source)());

}  // namespace thread
