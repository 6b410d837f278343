// Processor time, which the benchmarks that time their own work read on a
// machine that others load: of the whole process (work spread over the
// program's threads), or of the calling thread alone (what the stepping
// thread itself spends, apart from other threads and from waiting).
#pragma once

#include <ctime>

namespace benchclock {

inline double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
inline double ProcessorSeconds() { return Seconds(CLOCK_PROCESS_CPUTIME_ID); }
inline double ThreadSeconds() { return Seconds(CLOCK_THREAD_CPUTIME_ID); }

}  // namespace benchclock
