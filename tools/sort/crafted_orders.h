// Orders of the ranks 0..n-1 that a sort handles worst, for its tests and
// benchmarks.
#pragma once

#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace sortorders {

// The ranks in the order that makes the Array library's quick sort (a
// partition around the middle element of each range) split off one element
// a pass: the element each pass meets in its middle is the least of its
// range. A pass leaves its range's first element where that least one
// stood and nothing else moved, so the places are followed by that one
// swap a pass.
inline std::vector<int32_t> MiddlePivotKiller(int32_t n) {
    std::vector<int32_t> slots(static_cast<size_t>(n > 0 ? n : 0));
    std::iota(slots.begin(), slots.end(), 0);
    std::vector<int32_t> ranks(slots.size());
    for (int32_t k = 0; k < n; ++k) {
        const int32_t middle = k + (n - k) / 2;
        ranks[size_t(slots[size_t(middle)])] = k;
        std::swap(slots[size_t(k)], slots[size_t(middle)]);
    }
    return ranks;
}

}  // namespace sortorders
