// The summaries printed at exit report, per row, the median of all the
// repetitions a run made (--benchmark_repetitions), not the last one.
#pragma once

#include <algorithm>
#include <vector>

namespace benchvm {

// The median of the values; -1 when there are none.
inline double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace benchvm
