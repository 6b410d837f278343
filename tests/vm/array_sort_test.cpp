#include "vm/array_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "tools/sort/crafted_orders.h"

namespace {

using vant3vm::arraylib::QuickSortPlaces;
using Ints = std::vector<int32_t>;

// Sorts the values by the test, counting the tests made.
struct SSorted {
    Ints values;
    uint64_t tests = 0;
};

template <class Less>
SSorted Sorted(Ints values, const Less& less, int32_t depthBound = -1) {
    SSorted sorted;
    const auto before = [&](int32_t x, int32_t y) {
        ++sorted.tests;
        return less(values[size_t(x)], values[size_t(y)]);
    };
    const auto swap = [&](int32_t x, int32_t y) { std::swap(values[size_t(x)], values[size_t(y)]); };
    QuickSortPlaces(static_cast<int32_t>(values.size()), before, swap, depthBound);
    sorted.values = std::move(values);
    return sorted;
}

constexpr int32_t kUnbounded = std::numeric_limits<int32_t>::max();

// A crafted order split off one element a pass, n squared tests; the
// heap sort past the depth bound keeps it near n log n, and still sorts.
TEST(ArraySort, ACraftedOrderCostsNLogNTests) {
    const auto less = [](int32_t x, int32_t y) { return x < y; };
    for (const int32_t n : {1, 2, 3, 64, 1000, 4096}) {
        SCOPED_TRACE(n);
        const Ints killer = sortorders::MiddlePivotKiller(n);
        Ints ranks(size_t(n), 0);
        std::iota(ranks.begin(), ranks.end(), 0);
        const SSorted bounded = Sorted(killer, less);
        EXPECT_EQ(bounded.values, ranks);
        const auto logN = static_cast<uint64_t>(std::bit_width(static_cast<uint32_t>(n)));
        EXPECT_LE(bounded.tests, 8 * uint64_t(n) * logN);
        // The order does what it is made for: without the bound, a pass an element.
        if (n >= 1000) EXPECT_GE(Sorted(killer, less, kUnbounded).tests, uint64_t(n) * uint64_t(n) / 4);
    }
}

// Below the bound the quick sort's own steps stand: orders no one chose,
// even with many equal keys or a test that is no strict ordering, come out
// as the unbounded sort leaves them, elements of equal keys included.
TEST(ArraySort, OrdersNoOneChoseComeOutAsWithoutTheBound) {
    std::mt19937 random(5);
    const auto byKey = [](int32_t x, int32_t y) { return x / 16 < y / 16; };
    const auto notAfter = [](int32_t x, int32_t y) { return x / 16 <= y / 16; };
    for (const int32_t n : {100, 1000, 4096}) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(testing::Message() << n << " elements, round " << round);
            Ints values(size_t(n), 0);
            std::iota(values.begin(), values.end(), 0);
            std::shuffle(values.begin(), values.end(), random);
            EXPECT_EQ(Sorted(values, byKey).values, Sorted(values, byKey, kUnbounded).values);
            if (n <= 1000) EXPECT_EQ(Sorted(values, notAfter).values, Sorted(values, notAfter, kUnbounded).values);
        }
    }
}

// The heap sort ends and keeps every element for any test, a strict one
// sorting.
TEST(ArraySort, TheHeapSortEndsForAnyTest) {
    std::mt19937 random(9);
    const struct {
        const char* name;
        bool (*less)(int32_t, int32_t);
        bool sorts;
    } tests[] = {
        {"less", [](int32_t x, int32_t y) { return x < y; }, true},
        {"not after", [](int32_t x, int32_t y) { return x <= y; }, false},
        {"always", [](int32_t, int32_t) { return true; }, false},
        {"never", [](int32_t, int32_t) { return false; }, false},
    };
    for (const auto& t : tests) {
        for (const int32_t n : {0, 1, 2, 7, 300}) {
            SCOPED_TRACE(testing::Message() << t.name << ", " << n << " elements");
            Ints values(size_t(n), 0);
            for (int32_t& v : values) v = static_cast<int32_t>(random() % 50);
            const SSorted sorted = Sorted(values, t.less, 0);
            Ints kept = sorted.values;
            std::sort(kept.begin(), kept.end());
            Ints expected = values;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(kept, expected);
            if (t.sorts) EXPECT_EQ(sorted.values, expected);
        }
    }
}

}  // namespace
