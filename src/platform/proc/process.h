// Process-level services the runtime expects of the system: monotonic clocks
// and waiting for another process to end while the caller keeps its own
// message loop alive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::proc {

// Nanoseconds on the system's monotonic clock (any origin, never decreasing).
uint64_t MonotonicNanoseconds();

// Nanoseconds on the monotonic clock that is not slewed by time adjustment,
// for measuring short intervals.
uint64_t MonotonicRawNanoseconds();

// Called between waits so that the caller's windows stay responsive.
using PumpFunction = void (*)(void* context);

// Blocks until the process pid has ended, calling pump (when given) about
// every 10 ms while it runs. True when the process has ended or never
// existed (an ended but unreaped child counts as ended); false when it can
// no longer be watched, or is this process itself. Ids that cannot name a
// process (0, negative, beyond the system's pid range) have nothing to wait
// for: true.
bool WaitForProcessExit(int64_t pid, PumpFunction pump, void* context);

// The same by probing the process every 10 ms; the wait above falls back to
// it when the kernel offers no process file descriptors.
bool WaitForProcessExitByPolling(int64_t pid, PumpFunction pump, void* context);

// Starts a program with these arguments (argv[0] is looked up in PATH)
// and lets it run on its own: no shell sees the arguments, standard input
// is /dev/null, and the process is reaped when it ends. False when it could
// not be started.
bool StartProgram(const std::vector<std::string>& argv);
// The same, giving the started process's id.
bool StartProgram(const std::vector<std::string>& argv, int64_t& processId);
// True once a process started above has ended. Asked once: the id is
// forgotten when the answer is true (the system may give it to another).
bool HasProgramEnded(int64_t processId);

}  // namespace platform::proc
