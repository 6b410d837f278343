// What the 3D benchmarks measure a step against: one frame at 60 frames a
// second, and the processor time of the calling thread (what the stepping
// thread itself spends, apart from llvmpipe's rasteriser threads and from
// waiting).
#pragma once

#include <ctime>

namespace benchscene3d {

inline constexpr double kFrameBudgetMs = 1000.0 / 60.0;

inline double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

}  // namespace benchscene3d
