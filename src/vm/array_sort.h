// The Array library's quick sort, over element places: `before(x, y)` tells
// whether the element at place x goes before the one at place y, and
// `swap(x, y)` exchanges them. Kept apart from the array so that the same
// steps can be run on anything that has places.
#pragma once

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace vant3vm::arraylib {

// One partition pass over [lo, hi) around its middle element; the split
// point. The scans stop at the range's ends: a test that is not a strict
// ordering would otherwise run them off the range, and with a strict one
// they never get there.
template <class Before, class Swap>
int32_t QuickSortPartition(const Before& before, const Swap& swap, int32_t lo, int32_t hi) {
    int32_t i = lo;
    int32_t j = hi - 1;
    int32_t p = lo + (hi - lo) / 2;
    for (;;) {
        while (before(i, p)) {
            if (i >= hi - 1) break;
            ++i;
        }
        while (before(p, j)) {
            if (j <= lo) break;
            --j;
        }
        if (i >= j) break;
        swap(i, j);
        if (i == p) {
            p = j;
        } else if (j == p) {
            p = i;
        }
        ++i;
        --j;
        if (i > j) break;
    }
    return i;
}

// A heap sort of [lo, hi): n log n tests whatever the order, and it ends
// for any test, each sift going only down.
template <class Before, class Swap>
void HeapSortRange(const Before& before, const Swap& swap, int32_t lo, int32_t hi) {
    const int32_t n = hi - lo;
    const auto sift = [&](int32_t root, int32_t end) {
        for (;;) {
            int32_t child = 2 * root + 1;
            if (child >= end) return;
            if (child + 1 < end && before(lo + child, lo + child + 1)) ++child;
            if (!before(lo + root, lo + child)) return;
            swap(lo + root, lo + child);
            root = child;
        }
    };
    for (int32_t start = n / 2; start-- > 0;) sift(start, n);
    for (int32_t end = n - 1; end > 0; --end) {
        swap(lo, lo + end);
        sift(0, end);
    }
}

// How many partition levels a range may go through before the rest of it
// is heap sorted. A middle element splits an order no one chose well
// enough that its deepest range of a million elements lies some 50 levels
// down, and never near 4 log2 n (84 for a million); a crafted order splits
// off one element a level and took n levels, n squared tests (hours for a
// million). Below the bound the steps are the plain quick sort's, so every
// order it sorted within the bound comes out the same.
inline int32_t QuickSortDepthBound(int32_t count) {
    return 4 * std::bit_width(static_cast<uint32_t>(count > 0 ? count : 0));
}

// Left part first, then the right one, as a recursive quick sort would go,
// but with the pending right parts on a list of our own, so that no
// ordering drives the machine's stack deep. A pass that splits off nothing
// leaves its range as it is: only a test that is not a strict ordering
// gets there, and going on would never end. A range deeper than the bound
// is heap sorted.
template <class Before, class Swap>
void QuickSortPlaces(int32_t count, const Before& before, const Swap& swap,
                     int32_t depthBound = -1) {
    if (depthBound < 0) depthBound = QuickSortDepthBound(count);
    struct SRange {
        int32_t lo;
        int32_t hi;
        int32_t depth;
    };
    std::vector<SRange> pending;
    pending.push_back({0, count, 0});
    while (!pending.empty()) {
        auto [lo, hi, depth] = pending.back();
        pending.pop_back();
        while (hi - lo > 1) {
            if (depth >= depthBound) {
                HeapSortRange(before, swap, lo, hi);
                break;
            }
            const int32_t split = QuickSortPartition(before, swap, lo, hi);
            if (split <= lo || split >= hi) break;
            ++depth;
            pending.push_back({split, hi, depth});
            hi = split;
        }
    }
}

}  // namespace vant3vm::arraylib
