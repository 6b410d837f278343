#include "vm/array_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "tools/sort/crafted_orders.h"

namespace {

using vant3vm::arraylib::InsertionSortPlaces;
using vant3vm::arraylib::QuickSortCallBudget;
using vant3vm::arraylib::QuickSortPlaces;
using Ints = std::vector<int32_t>;

constexpr uint64_t kUnbounded = std::numeric_limits<uint64_t>::max();

// Sorts the values by the test, counting the tests made, within the
// library's budget or the one given.
struct SSorted {
    Ints values;
    uint64_t tests = 0;
};

template <class Less>
SSorted Sorted(Ints values, const Less& less, std::optional<uint64_t> budget = std::nullopt) {
    SSorted sorted;
    const auto before = [&](int32_t x, int32_t y) {
        ++sorted.tests;
        return less(values[size_t(x)], values[size_t(y)]);
    };
    const auto swap = [&](int32_t x, int32_t y) { std::swap(values[size_t(x)], values[size_t(y)]); };
    const auto count = static_cast<int32_t>(values.size());
    QuickSortPlaces(count, before, swap, budget.value_or(QuickSortCallBudget(count)));
    sorted.values = std::move(values);
    return sorted;
}

// The values in ascending order: whether a sort kept every element.
Ints Ascending(Ints values) {
    std::sort(values.begin(), values.end());
    return values;
}

uint64_t NLog2N(int32_t n) { return uint64_t(n) * uint64_t(std::bit_width(static_cast<uint32_t>(n))); }

// A crafted order split off one element a pass, n squared tests; the merge
// sort past the budget keeps it within the budget, a pass and n log2 n
// more, and still sorts.
TEST(ArraySort, ACraftedOrderCostsNLogNTests) {
    const auto less = [](int32_t x, int32_t y) { return x < y; };
    for (const int32_t n : {1, 2, 3, 64, 1000, 4096, 1 << 16}) {
        SCOPED_TRACE(n);
        const Ints killer = sortorders::MiddlePivotKiller(n);
        Ints ranks(size_t(n), 0);
        std::iota(ranks.begin(), ranks.end(), 0);
        const SSorted bounded = Sorted(killer, less);
        EXPECT_EQ(bounded.values, ranks);
        EXPECT_LE(bounded.tests, QuickSortCallBudget(n) + uint64_t(n) + NLog2N(n));
        // The order does what it is made for: without the bound, a pass an element.
        if (n >= 1000 && n <= 4096) EXPECT_GE(Sorted(killer, less, kUnbounded).tests, uint64_t(n) * uint64_t(n) / 4);
    }
}

// Within the budget the quick sort's own steps stand: orders no one chose,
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

// The merge sort that takes over ends and keeps every element for any
// test, a strict one sorting.
TEST(ArraySort, TheSortPastTheBudgetEndsForAnyTest) {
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
            EXPECT_EQ(Ascending(sorted.values), Ascending(values));
            if (t.sorts) EXPECT_EQ(sorted.values, Ascending(values));
        }
    }
}

// ---- SortBy's insertion sort

using Less = bool (*)(int32_t, int32_t);

bool Below(int32_t x, int32_t y) { return x < y; }
bool ByKey(int32_t x, int32_t y) { return x / 16 < y / 16; }
bool NotAfter(int32_t x, int32_t y) { return x <= y; }
bool Always(int32_t, int32_t) { return true; }
bool Never(int32_t, int32_t) { return false; }

// The values and every test asked, as the pair of values tested.
struct SInserted {
    Ints values;
    std::vector<std::pair<int32_t, int32_t>> asked;
};

// The insertion sort as SortBy always ran it, with no budget.
SInserted PlainInsertionSort(Ints values, Less less) {
    SInserted sorted;
    for (size_t i = 1; i < values.size(); ++i) {
        for (size_t j = i; j > 0; --j) {
            sorted.asked.emplace_back(values[j], values[j - 1]);
            if (!less(values[j], values[j - 1])) break;
            std::swap(values[j], values[j - 1]);
        }
    }
    sorted.values = std::move(values);
    return sorted;
}

// The values as `sort(count, before, swap)` leaves them, and every test it
// asked.
template <class Sort>
SInserted Recorded(Ints values, Less less, const Sort& sort) {
    SInserted sorted;
    // at(): a place off the array fails the test rather than reading past it.
    const auto before = [&](int32_t x, int32_t y) {
        sorted.asked.emplace_back(values.at(size_t(x)), values.at(size_t(y)));
        return less(values.at(size_t(x)), values.at(size_t(y)));
    };
    const auto swap = [&](int32_t x, int32_t y) { std::swap(values.at(size_t(x)), values.at(size_t(y))); };
    sort(static_cast<int32_t>(values.size()), before, swap);
    sorted.values = std::move(values);
    return sorted;
}

SInserted Inserted(Ints values, Less less, uint64_t budget) {
    return Recorded(std::move(values), less, [budget](int32_t count, const auto& before, const auto& swap) {
        InsertionSortPlaces(count, before, swap, budget);
    });
}

Ints Shuffled(int32_t n, uint32_t seed) {
    Ints values(size_t(n), 0);
    std::iota(values.begin(), values.end(), 0);
    std::shuffle(values.begin(), values.end(), std::mt19937(seed));
    return values;
}

Ints Reversed(int32_t n) {
    Ints values(size_t(n), 0);
    for (int32_t i = 0; i < n; ++i) values[size_t(i)] = n - 1 - i;
    return values;
}

// A sort whose tests stay within the budget asks the very tests the plain
// insertion sort asks, in its order, and ends where it ends; a budget of
// exactly its tests still is.
TEST(ArraySort, WithinTheBudgetSortByAsksWhatItAlwaysAsked) {
    const struct {
        const char* what;
        Ints values;
        Less less;
    } cases[] = {
        {"shuffled", Shuffled(300, 3), Below},
        {"reversed", Reversed(60), Below},
        {"sorted", Shuffled(1, 1), Below},
        {"equal keys", Shuffled(200, 4), ByKey},
        {"not a strict ordering", Shuffled(100, 5), NotAfter},
        {"always", Shuffled(40, 6), Always},
        {"empty", {}, Below},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SInserted plain = PlainInsertionSort(c.values, c.less);
        for (const uint64_t budget : {uint64_t(plain.asked.size()), uint64_t{1} << 22}) {
            const SInserted sorted = Inserted(c.values, c.less, budget);
            EXPECT_EQ(sorted.asked, plain.asked);
            EXPECT_EQ(sorted.values, plain.values);
        }
    }
}

// Past the budget the whole array is merge sorted as it then stands: for a
// strict weak ordering it ends where the insertion sort would have, equal
// keys in their order, with at most n log2 n tests more; for any other test
// it ends, every element kept.
TEST(ArraySort, PastTheBudgetSortByEndsAsTheInsertionSortInNLogNTests) {
    const struct {
        const char* what;
        Ints values;
        Less less;
        uint64_t budget;
        bool strictWeak;
    } cases[] = {
        {"reversed, no insertion", Reversed(300), Below, 0, true},
        {"reversed, midway", Reversed(300), Below, 5000, true},
        {"reversed, one short", Reversed(300), Below, 300 * 299 / 2 - 1, true},
        {"shuffled", Shuffled(300, 7), Below, 10000, true},
        {"equal keys shuffled", Shuffled(300, 8), ByKey, 3000, true},
        {"equal keys reversed", Reversed(333), ByKey, 100, true},
        {"not a strict ordering", Shuffled(300, 9), NotAfter, 1000, false},
        {"always", Shuffled(300, 10), Always, 50, false},
        {"never", Shuffled(300, 11), Never, 50, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SInserted plain = PlainInsertionSort(c.values, c.less);
        ASSERT_GT(plain.asked.size(), c.budget);
        const SInserted sorted = Inserted(c.values, c.less, c.budget);
        const auto n = static_cast<uint64_t>(c.values.size());
        EXPECT_LE(sorted.asked.size(), c.budget + n * uint64_t(std::bit_width(n)));
        // The tests before the merge sort are the insertion sort's.
        EXPECT_TRUE(std::equal(plain.asked.begin(), plain.asked.begin() + std::ptrdiff_t(c.budget),
                               sorted.asked.begin()));
        if (c.strictWeak) {
            EXPECT_EQ(sorted.values, plain.values);
        } else {
            EXPECT_EQ(Ascending(sorted.values), Ascending(c.values));
        }
    }
}

// ---- the quick sort's budget

SInserted QuickSorted(Ints values, Less less, uint64_t budget) {
    return Recorded(std::move(values), less, [budget](int32_t count, const auto& before, const auto& swap) {
        QuickSortPlaces(count, before, swap, budget);
    });
}

// A sort of exactly the budget's tests asks the plain quick sort's tests
// and ends where it ends. Past the budget, what the passes left unsorted is
// merge sorted, range by range: the tests up to the budget are the plain
// sort's, at most the pass under way and n log2 n follow, and every
// element stays, sorted by a strict weak ordering.
TEST(ArraySort, PastItsBudgetTheQuickSortMergeSortsEachRangeLeft) {
    const struct {
        const char* what;
        Ints values;
        Less less;
        bool strictWeak;
    } cases[] = {
        {"shuffled", Shuffled(1000, 21), Below, true},
        {"equal keys", Shuffled(1000, 22), ByKey, true},
        {"crafted", sortorders::MiddlePivotKiller(1000), Below, true},
        {"equal keys crafted", sortorders::MiddlePivotKiller(700), ByKey, true},
        {"not a strict ordering", Shuffled(300, 23), NotAfter, false},
        {"always", Shuffled(100, 24), Always, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SInserted plain = QuickSorted(c.values, c.less, kUnbounded);
        const uint64_t all = plain.asked.size();
        const SInserted atTheBudget = QuickSorted(c.values, c.less, all);
        EXPECT_EQ(atTheBudget.asked, plain.asked);
        EXPECT_EQ(atTheBudget.values, plain.values);
        const auto n = static_cast<int32_t>(c.values.size());
        for (const uint64_t budget : {all / 2, all / 16}) {
            SCOPED_TRACE(budget);
            const SInserted past = QuickSorted(c.values, c.less, budget);
            ASSERT_GE(past.asked.size(), budget);
            EXPECT_TRUE(std::equal(plain.asked.begin(), plain.asked.begin() + std::ptrdiff_t(budget),
                                   past.asked.begin()));
            EXPECT_LE(past.asked.size(), budget + uint64_t(n) + NLog2N(n));
            EXPECT_TRUE(past.asked != plain.asked) << "the merge sort took over";
            if (c.strictWeak) EXPECT_TRUE(std::is_sorted(past.values.begin(), past.values.end(), c.less));
            EXPECT_EQ(Ascending(past.values), Ascending(c.values));
        }
    }
}

}  // namespace
