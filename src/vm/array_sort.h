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

// How many tests the partition passes of a quick sort of `count` elements
// may make before the ranges still unsorted are merge sorted. An order no
// one chose makes about 1.4 n log2 n (a shuffled million some 28 million,
// two thirds of the budget; sorted, reversed or with many equal keys
// fewer), and an array of a few hundred elements any number it likes. An
// order crafted so that each pass splits off one element would make n
// squared (hours for a million); it makes the budget and at most n log2 n
// more. Counted over the whole sort rather than by how deep a range lies:
// a shuffled million has ranges 43 to 54 levels down, where a crafted
// order pays n tests a level.
inline uint64_t QuickSortCallBudget(int32_t count) {
    const auto n = static_cast<uint64_t>(count > 0 ? count : 0);
    return 2 * n * static_cast<uint64_t>(std::bit_width(n)) + 65536;
}

// Left part first, then the right one, as a recursive quick sort would go,
// but with the pending right parts on a list of our own, so that no
// ordering drives the machine's stack deep. A pass that splits off nothing
// leaves its range as it is: only a test that is not a strict ordering
// gets there, and going on would never end. Once the passes have made the
// budget's tests, every range not yet sorted is merge sorted on its own;
// an order sorted within the budget makes the plain quick sort's tests
// and swaps, so it comes out as it always did.
template <class Before, class Swap>
void QuickSortPlaces(int32_t count, const Before& before, const Swap& swap, uint64_t callBudget) {
    uint64_t calls = 0;
    const auto counted = [&](int32_t x, int32_t y) {
        ++calls;
        return before(x, y);
    };
    struct SRange {
        int32_t lo;
        int32_t hi;
    };
    std::vector<SRange> pending;
    pending.push_back({0, count});
    while (!pending.empty()) {
        int32_t lo = pending.back().lo;
        int32_t hi = pending.back().hi;
        pending.pop_back();
        while (hi - lo > 1) {
            if (calls >= callBudget) {
                MergeSortPlaces(
                    hi - lo, [&](int32_t x, int32_t y) { return before(lo + x, lo + y); },
                    [&](int32_t x, int32_t y) { swap(lo + x, lo + y); });
                break;
            }
            const int32_t split = QuickSortPartition(counted, swap, lo, hi);
            if (split <= lo || split >= hi) break;
            pending.push_back({split, hi});
            hi = split;
        }
    }
}

template <class Before, class Swap>
void QuickSortPlaces(int32_t count, const Before& before, const Swap& swap) {
    QuickSortPlaces(count, before, swap, QuickSortCallBudget(count));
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
