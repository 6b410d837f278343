// What the 3D benchmarks measure a step against: one frame at 60 frames a
// second, and the processor time of the calling thread (what the stepping
// thread itself spends, apart from llvmpipe's rasteriser threads and from
// waiting).
#pragma once

#include "bench/bench_clock.h"

namespace benchscene3d {

inline constexpr double kFrameBudgetMs = 1000.0 / 60.0;

inline double ThreadCpuMs() { return benchclock::ThreadSeconds() * 1000.0; }

}  // namespace benchscene3d
