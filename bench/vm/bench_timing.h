// Processor time of the process: the sorts, the nested calls and Lua's are
// timed by it, on a machine that others load.
#pragma once

#include <ctime>

namespace benchvm {

inline double ProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace benchvm
