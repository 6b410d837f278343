// The Array library's sorts by a test, over element places: `before(x, y)`
// tells whether the element at place x goes before the one at place y, and
// `swap(x, y)` exchanges them. Kept apart from the array so that the same
// steps can be run on anything that has places.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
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

// Puts the element at place order[k] at k for every k, by swaps, each
// cycle of the order followed once.
template <class Swap>
void ApplyOrderBySwaps(const std::vector<int32_t>& order, const Swap& swap) {
    std::vector<bool> placed(order.size(), false);
    for (size_t start = 0; start < order.size(); ++start) {
        if (placed[start]) continue;
        size_t j = start;
        for (;;) {
            placed[j] = true;
            const auto next = static_cast<size_t>(order[j]);
            if (next == start) break;
            swap(static_cast<int32_t>(j), static_cast<int32_t>(next));
            j = next;
        }
    }
}

// A stable merge sort of the places: at most n log2 n tests, none made
// twice, and for any test each place ends somewhere once. The elements
// stay where they are while they are tested and move at the end.
template <class Before, class Swap>
void MergeSortPlaces(int32_t count, const Before& before, const Swap& swap) {
    const auto n = static_cast<size_t>(count > 0 ? count : 0);
    std::vector<int32_t> order(n);
    for (size_t k = 0; k < n; ++k) order[k] = static_cast<int32_t>(k);
    std::vector<int32_t> merged(n);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n);
            const size_t hi = std::min(lo + 2 * width, n);
            size_t l = lo;
            size_t r = mid;
            size_t out = lo;
            // The right one goes first only when it is before the left
            // one: equal elements keep their order.
            while (l < mid && r < hi) merged[out++] = before(order[r], order[l]) ? order[r++] : order[l++];
            while (l < mid) merged[out++] = order[l++];
            while (r < hi) merged[out++] = order[r++];
        }
        order.swap(merged);
    }
    ApplyOrderBySwaps(order, swap);
}

// SortBy: an insertion sort, asking its test of an element and the one
// before it until the element goes no further, while it has made no more
// than `callBudget` tests; so a sort within the budget makes the very
// tests, in the same order, it always made. A sort that would make more
// (n squared for a reversed order) sorts the whole array, as it then
// stands, by the merge sort. Both are stable, and the insertion sort only
// moves an element past one it is before, so for a strict weak ordering
// the merge sort ends where the insertion sort would have.
template <class Before, class Swap>
void InsertionSortPlaces(int32_t count, const Before& before, const Swap& swap, uint64_t callBudget) {
    uint64_t calls = 0;
    for (int32_t i = 1; i < count; ++i) {
        for (int32_t j = i; j > 0; --j) {
            if (calls == callBudget) {
                MergeSortPlaces(count, before, swap);
                return;
            }
            ++calls;
            if (!before(j, j - 1)) break;
            swap(j - 1, j);
        }
    }
}

}  // namespace vant3vm::arraylib
