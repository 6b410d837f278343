// One library call given the largest arguments script data can hold: a
// code file's string constant or a save's string of about a megabyte, a
// save's array of a million elements. Each benchmark runs n and 2n side by
// side; the growth of the call's work is the ratio of the two times (about
// 2 for linear work, 4 for quadratic). Only the call is timed, by processor
// time, on a machine whose heap holds the arguments.
//
// The shapes are the hostile ones: a search text that almost matches at
// every place (a run of one letter, the needle that run and one other
// letter), erasing from the front of an array, an element at a time or
// all at once, sorting an order crafted against the sort, filling many
// elements with one long text, and a script's pair test asked of elements
// no two of which it finds equal; and arrays sized by a number.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_peak.h"
#include "bench_machine.h"
#include "bench_scripts.h"
#include "foundation/fast_buffers.h"
#include "tools/sort/crafted_orders.h"
#include "vm/array_library.h"
#include "vm/array_sort.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "vm/hll_values.h"
#include "vm/string_library.h"
#include "vm/vant3vm_library.h"
#include "vm/vm.h"

namespace {

using benchclock::ProcessorSeconds;

// Function 1 holds for every element, function 2 for none.
const std::string kCallsSource = std::string(R"(
function int main()
    Push 0
    Return
end
function bool always(int a)
    Push 1
    Return
end
function bool never(int a)
    Push 0
    Return
end
)") + benchscripts::kLessFunction;
constexpr int32_t kAlways = 1;
constexpr int32_t kNever = 2;
constexpr int32_t kLess = 3;

// A machine made the running one, so that the library's callbacks run on
// it and its heap holds the arguments.
class CCallsMachine {
public:
    CCallsMachine() : m_machine(kCallsSource, "script_data_calls_bench") {
        if (m_machine.Error().empty()) vant3vm::SetRunningVM(&m_machine.Vm());
    }
    ~CCallsMachine() { vant3vm::SetRunningVM(nullptr); }
    CCallsMachine(const CCallsMachine&) = delete;
    CCallsMachine& operator=(const CCallsMachine&) = delete;

    const std::string& Error() const { return m_machine.Error(); }
    vant3vm::CPageTable& Table() { return m_machine.Vm().GetPageTable(); }

    // An argument as the machine's stack would pass it; a page it names
    // gains a reference the argument releases.
    vant3vm::SHLLArg Pop(int32_t code, int32_t word) {
        if (code == vant3vm::kTypeRefString || code == vant3vm::kTypeString || code == vant3vm::kTypeArray)
            Table().AddRef(word);
        memory::CFastIntVector stack;
        (void)stack.PushBack(word);
        vant3vm::SHLLArg arg;
        (void)arg.PopFromStack(vant3vm::CObjType(code), stack);
        return arg;
    }
    vant3vm::SHLLArg Method(int32_t function) {
        vant3vm::SHLLArg arg;
        arg.type = vant3vm::CObjType(vant3vm::kTypeMethod);
        arg.page = -1;
        arg.payload = function;
        return arg;
    }

private:
    benchvm::CBenchMachine m_machine;
};

// False, the row skipped, when the machine did not start.
bool MachineStarted(benchmark::State& state, const CCallsMachine& machine) {
    if (machine.Error().empty()) return true;
    state.SkipWithError(machine.Error().c_str());
    return false;
}

// The page's array allocated n elements afresh; null, the row skipped, when
// it cannot be.
vant3vm::CArrayPage* FreshArray(benchmark::State& state, vant3vm::CPageTable& table, int32_t page, int32_t n) {
    vant3vm::CArrayPage* array = table.GetArrayPage(page);
    if (array != nullptr && array->Alloc(n)) return array;
    state.SkipWithError("no array");
    return nullptr;
}

// ---- strings

enum class EStringCall { Find, FindLast, Replace };

// A run of n 'a' searched for n/2 'a' and a 'b': every place but the last
// n/2 compares n/2 bytes before it fails.
void BM_StringSearchNearMissGrowth(benchmark::State& state, EStringCall call) {
    CCallsMachine machine;
    if (!MachineStarted(state, machine)) return;
    const auto n = static_cast<size_t>(state.range(0));
    const int32_t text = machine.Table().CreateStringPage(std::string(n, 'a'));
    const int32_t needle = machine.Table().CreateStringPage(std::string(n / 2, 'a') + "b");
    const int32_t to = machine.Table().CreateStringPage("x");
    for (auto _ : state) {
        vant3vm::SHLLArg self = machine.Pop(vant3vm::kTypeRefString, text);
        vant3vm::SHLLArg from = machine.Pop(vant3vm::kTypeString, needle);
        vant3vm::SHLLArg with = machine.Pop(vant3vm::kTypeString, to);
        vant3vm::SHLLArg* args[] = {&self, &from, &with};
        vant3vm::SVMValue result;
        const unsigned index = call == EStringCall::Find       ? vant3vm::kStringFind
                               : call == EStringCall::FindLast ? vant3vm::kStringFindLast
                                                               : vant3vm::kStringReplace;
        const double start = ProcessorSeconds();
        vant3vm::StringDispatch(&result, index, args);
        state.SetIterationTime(ProcessorSeconds() - start);
        if (call != EStringCall::Replace && (result.type != vant3vm::kTypeInt || result.payload != -1)) {
            state.SkipWithError("the needle was found");
            return;
        }
        if (result.type == vant3vm::kTypeString) machine.Table().Release(result.page);
    }
    state.counters["bytes"] = static_cast<double>(n);
}

BENCHMARK_CAPTURE(BM_StringSearchNearMissGrowth, Find, EStringCall::Find)
    ->Arg(1 << 16)->Arg(1 << 17)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StringSearchNearMissGrowth, FindLast, EStringCall::FindLast)
    ->Arg(1 << 16)->Arg(1 << 17)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StringSearchNearMissGrowth, Replace, EStringCall::Replace)
    ->Arg(1 << 16)->Arg(1 << 17)->UseManualTime()->Unit(benchmark::kMillisecond);

// A text of separators only, split keeping the separators and the empty
// items: two items a byte, each a string page of the array. The peak
// resident bytes the call adds, beside the text's own. Past 1,048,576 items
// the split is refused before any is made: the megabyte row shows the
// refusal's cost.
void BM_StringSplitOfSeparatorsGrowth(benchmark::State& state) {
    CCallsMachine machine;
    if (!MachineStarted(state, machine)) return;
    const auto n = static_cast<size_t>(state.range(0));
    const int32_t text = machine.Table().CreateStringPage(std::string(n, ';'));
    const int32_t separators = machine.Table().CreateStringPage(";");
    double megabytes = 0;
    for (auto _ : state) {
        vant3vm::SHLLArg self = machine.Pop(vant3vm::kTypeRefString, text);
        vant3vm::SHLLArg by = machine.Pop(vant3vm::kTypeString, separators);
        vant3vm::SHLLArg flags = machine.Pop(vant3vm::kTypeInt, 3);
        vant3vm::SHLLArg* args[] = {&self, &by, &flags};
        vant3vm::SVMValue result;
        const benchpeak::CPeakAbove peak;
        const double start = ProcessorSeconds();
        vant3vm::StringDispatch(&result, vant3vm::kStringSplit, args);
        state.SetIterationTime(ProcessorSeconds() - start);
        megabytes = peak.MegabytesAbove();
        const vant3vm::CArrayPage* items = machine.Table().GetArrayPage(result.page);
        const int32_t expected = 2 * n <= (1u << 20) ? static_cast<int32_t>(2 * n) : 0;
        if (result.type != vant3vm::kTypeArray || !items ||
            const_cast<vant3vm::CArrayPage*>(items)->GetCount() != expected) {
            state.SkipWithError("the items are not two a byte, or none past the bound");
            return;
        }
        machine.Table().Release(result.page);
    }
    state.counters["bytes"] = static_cast<double>(n);
    state.counters["peak_MB"] = megabytes;
}

BENCHMARK(BM_StringSplitOfSeparatorsGrowth)
    ->Arg(1 << 18)->Arg(1 << 19)->Arg(1 << 20)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- arrays

enum class EArrayCall {
    EraseFront,
    EraseIfAll,
    KeepIfNone,
    UniqueOfEqual,
    DistinctOfEqual,
    EraseValuesOfEqual,
    EraseValuesOfItself
};

// An int array of n elements, all 7, run through one call that removes at
// least half of them from the front.
void BM_ArrayEraseGrowth(benchmark::State& state, EArrayCall call) {
    CCallsMachine machine;
    if (!MachineStarted(state, machine)) return;
    const auto n = static_cast<int32_t>(state.range(0));
    vant3vm::CPageTable& table = machine.Table();
    const int32_t page = table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeInt));
    const int32_t values = table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeInt));
    vant3vm::CArrayPage* values7 = FreshArray(state, table, values, n / 2);
    if (!values7) return;
    for (int32_t i = 0; i < n / 2; ++i) (void)values7->SetInt(i, 7);
    for (auto _ : state) {
        vant3vm::CArrayPage* array = FreshArray(state, table, page, n);
        if (!array) return;
        for (int32_t i = 0; i < n; ++i) (void)array->SetInt(i, 7);
        vant3vm::SHLLArg self = machine.Pop(vant3vm::kTypeArray, page);
        vant3vm::SHLLArg a;
        vant3vm::SHLLArg b;
        unsigned index = 0;
        switch (call) {
        case EArrayCall::EraseFront:
            index = vant3vm::kArrayErase;
            a = machine.Pop(vant3vm::kTypeInt, 0);
            b = machine.Pop(vant3vm::kTypeInt, n / 2);
            break;
        case EArrayCall::EraseIfAll:
            index = vant3vm::kArrayEraseIf;
            a = machine.Method(kAlways);
            break;
        case EArrayCall::KeepIfNone:
            index = vant3vm::kArrayKeepIf;
            a = machine.Method(kNever);
            break;
        case EArrayCall::UniqueOfEqual: index = vant3vm::kArrayUnique; break;
        case EArrayCall::DistinctOfEqual: index = vant3vm::kArrayDistinct; break;
        case EArrayCall::EraseValuesOfEqual:
            index = vant3vm::kArrayEraseValues;
            a = machine.Pop(vant3vm::kTypeArray, values);
            break;
        case EArrayCall::EraseValuesOfItself:
            index = vant3vm::kArrayEraseValues;
            a = machine.Pop(vant3vm::kTypeArray, page);
            break;
        }
        vant3vm::SHLLArg* args[] = {&self, &a, &b};
        vant3vm::SVMValue result;
        const double start = ProcessorSeconds();
        vant3vm::ArrayDispatch(&result, index, args);
        state.SetIterationTime(ProcessorSeconds() - start);
        if (table.GetArrayPage(page)->GetCount() > n / 2) {
            state.SkipWithError("the call left too many elements");
            return;
        }
    }
    state.counters["elements"] = static_cast<double>(n);
}

BENCHMARK_CAPTURE(BM_ArrayEraseGrowth, EraseFront, EArrayCall::EraseFront)
    ->Arg(1 << 15)->Arg(1 << 16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArrayEraseGrowth, EraseIfAll, EArrayCall::EraseIfAll)
    ->Arg(1 << 15)->Arg(1 << 16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArrayEraseGrowth, KeepIfNone, EArrayCall::KeepIfNone)
    ->Arg(1 << 15)->Arg(1 << 16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArrayEraseGrowth, UniqueOfEqual, EArrayCall::UniqueOfEqual)
    ->Arg(1 << 15)->Arg(1 << 16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArrayEraseGrowth, DistinctOfEqual, EArrayCall::DistinctOfEqual)
    ->Arg(1 << 15)->Arg(1 << 16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArrayEraseGrowth, EraseValuesOfEqual, EArrayCall::EraseValuesOfEqual)
    ->Arg(1 << 15)->Arg(1 << 16)->UseManualTime()->Unit(benchmark::kMillisecond);
// The array as both arguments: its own values, as each erasure leaves it.
BENCHMARK_CAPTURE(BM_ArrayEraseGrowth, EraseValuesOfItself, EArrayCall::EraseValuesOfItself)
    ->Arg(1 << 15)->Arg(1 << 16)->Arg(1 << 20)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- one text in every element

enum class ETextCall { IndexOf, Min, Unique, Distinct, Sort, QuickSort };

// A string array of n elements all naming one text of a megabyte, as a
// resume image may hold it: each element read for a test is a megabyte,
// unless the test reads only what it compares (a search for "b" stops at
// the length, and equal texts on one page are equal without a byte read).
void BM_ArrayOfOneTextInEveryElementGrowth(benchmark::State& state, ETextCall call) {
    CCallsMachine machine;
    if (!machine.Error().empty()) {
        state.SkipWithError(machine.Error().c_str());
        return;
    }
    const auto n = static_cast<int32_t>(state.range(0));
    vant3vm::CPageTable& table = machine.Table();
    const int32_t text = table.CreateStringPage(std::string(size_t{1} << 20, 'a'));
    const int32_t wanted = table.CreateStringPage("b");
    const int32_t page = table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeString));
    for (auto _ : state) {
        vant3vm::CArrayPage* array = table.GetArrayPage(page);
        if (!array || !array->Reserve(n)) {
            state.SkipWithError("no array");
            return;
        }
        for (int32_t i = 0; i < n; ++i) {
            *array->ElementAt(i) = text;
            (void)table.AddRef(text);
        }
        vant3vm::SHLLArg self = machine.Pop(vant3vm::kTypeArray, page);
        vant3vm::SHLLArg value = machine.Pop(vant3vm::kTypeString, wanted);
        vant3vm::SHLLArg* args[] = {&self, &value};
        const unsigned index = call == ETextCall::IndexOf    ? vant3vm::kArrayIndexOf
                               : call == ETextCall::Min      ? vant3vm::kArrayMin
                               : call == ETextCall::Unique   ? vant3vm::kArrayUnique
                               : call == ETextCall::Distinct ? vant3vm::kArrayDistinct
                               : call == ETextCall::Sort     ? vant3vm::kArraySort
                                                             : vant3vm::kArrayQuickSort;
        vant3vm::SVMValue result;
        const benchpeak::CPeakAbove peak;
        const double start = ProcessorSeconds();
        vant3vm::ArrayDispatch(&result, index, args);
        state.SetIterationTime(ProcessorSeconds() - start);
        state.counters["peak_MB"] = peak.MegabytesAbove();
        const int32_t left = table.GetArrayPage(page)->GetCount();
        const bool erases = call == ETextCall::Unique || call == ETextCall::Distinct;
        if (left != (erases ? 1 : n) || (call == ETextCall::IndexOf && result.payload != -1)) {
            state.SkipWithError("the call did not leave what equal texts leave");
            return;
        }
    }
    state.counters["elements"] = static_cast<double>(n);
}

BENCHMARK_CAPTURE(BM_ArrayOfOneTextInEveryElementGrowth, IndexOf, ETextCall::IndexOf)
    ->Arg(64)->Arg(128)->Arg(1 << 18)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArrayOfOneTextInEveryElementGrowth, Min, ETextCall::Min)
    ->Arg(64)->Arg(128)->Arg(1 << 18)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArrayOfOneTextInEveryElementGrowth, Unique, ETextCall::Unique)
    ->Arg(64)->Arg(128)->Arg(1 << 18)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArrayOfOneTextInEveryElementGrowth, Distinct, ETextCall::Distinct)
    ->Arg(64)->Arg(128)->Arg(1 << 18)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArrayOfOneTextInEveryElementGrowth, Sort, ETextCall::Sort)
    ->Arg(64)->Arg(128)->Arg(1 << 18)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArrayOfOneTextInEveryElementGrowth, QuickSort, ETextCall::QuickSort)
    ->Arg(64)->Arg(128)->Arg(1 << 18)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- sorts

enum class ESortCall {
    QuickSortFloats,
    QuickSortTexts,
    QuickSortBy,
    QuickSortByShuffled,
    SortFloatsEndingInNaN,
    SortByReversed,
    SortByShuffled
};

// The tests a sort of the library (QuickBy or InsertionBy) makes of an
// order of ranks, as the script comparator `less` would be called.
enum class ESortTests { QuickBy, InsertionBy };
uint64_t SortTests(const std::vector<int32_t>& ranks, ESortTests sort) {
    std::vector<int32_t> values = ranks;
    uint64_t tests = 0;
    const auto count = static_cast<int32_t>(values.size());
    const auto before = [&](int32_t x, int32_t y) { return ++tests, values[size_t(x)] < values[size_t(y)]; };
    const auto swap = [&](int32_t x, int32_t y) { std::swap(values[size_t(x)], values[size_t(y)]); };
    if (sort == ESortTests::QuickBy) {
        vant3vm::arraylib::QuickSortPlaces(count, before, swap);
    } else {
        vant3vm::arraylib::InsertionSortPlaces(count, before, swap, vant3vm::kSortByInsertionCalls);
    }
    return tests;
}

// n elements in the order the sort handles worst: for the quick sorts the
// order that makes each pass meet the least element of its range in its
// middle, and for QuickSortBy shuffled ints beside it, what any order
// costs; for the float sort reversed floats ending in a NaN (a NaN made
// it an insertion sort); for SortBy, whose insertion sort keeps its
// comparator's calls up to a budget, reversed ints, and shuffled ones.
void BM_ArraySortOfCraftedOrderGrowth(benchmark::State& state, ESortCall call) {
    CCallsMachine machine;
    if (!MachineStarted(state, machine)) return;
    const auto n = static_cast<int32_t>(state.range(0));
    vant3vm::CPageTable& table = machine.Table();
    std::vector<int32_t> ranks = sortorders::MiddlePivotKiller(n);
    if (call == ESortCall::SortFloatsEndingInNaN || call == ESortCall::SortByReversed)
        for (int32_t i = 0; i < n; ++i) ranks[size_t(i)] = n - 1 - i;
    if (call == ESortCall::SortByShuffled || call == ESortCall::QuickSortByShuffled) {
        std::iota(ranks.begin(), ranks.end(), 0);
        std::shuffle(ranks.begin(), ranks.end(), std::mt19937(12345));
    }
    const bool floats = call == ESortCall::QuickSortFloats || call == ESortCall::SortFloatsEndingInNaN;
    const bool texts = call == ESortCall::QuickSortTexts;
    const int32_t page = table.CreateArrayPage(
        vant3vm::CObjType(floats ? vant3vm::kTypeFloat : texts ? vant3vm::kTypeString : vant3vm::kTypeInt));
    for (auto _ : state) {
        vant3vm::CArrayPage* array = FreshArray(state, table, page, n);
        if (!array) return;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t rank = ranks[size_t(i)];
            if (floats) {
                (void)array->SetFloat(i, static_cast<float>(rank));
            } else if (texts) {
                char text[16];
                (void)std::snprintf(text, sizeof text, "%08d", rank);
                (void)array->SetString(i, text);
            } else {
                (void)array->SetInt(i, rank);
            }
        }
        if (call == ESortCall::SortFloatsEndingInNaN) {
            (void)array->Resize(n + 1);
            (void)array->SetFloat(n, std::numeric_limits<float>::quiet_NaN());
        }
        vant3vm::SHLLArg self = machine.Pop(vant3vm::kTypeArray, page);
        vant3vm::SHLLArg method = machine.Method(kLess);
        vant3vm::SHLLArg* args[] = {&self, &method};
        const bool quickBy = call == ESortCall::QuickSortBy || call == ESortCall::QuickSortByShuffled;
        const unsigned index = quickBy                                    ? vant3vm::kArrayQuickSortBy
                               : call == ESortCall::SortByReversed        ? vant3vm::kArraySortBy
                               : call == ESortCall::SortByShuffled        ? vant3vm::kArraySortBy
                               : call == ESortCall::SortFloatsEndingInNaN ? vant3vm::kArraySort
                                                                          : vant3vm::kArrayQuickSort;
        vant3vm::SVMValue result;
        const double start = ProcessorSeconds();
        vant3vm::ArrayDispatch(&result, index, args);
        state.SetIterationTime(ProcessorSeconds() - start);
        array = table.GetArrayPage(page);
        const bool first = floats ? *array->GetFloatPointer(0) == 0.0f
                           : texts ? std::string(array->GetString(0)->GetString()) == "00000000"
                                   : *array->GetIntPointer(0) == 0;
        if (!first) {
            state.SkipWithError("the array is not sorted");
            return;
        }
    }
    state.counters["elements"] = static_cast<double>(n);
    if (call == ESortCall::QuickSortBy || call == ESortCall::QuickSortByShuffled)
        state.counters["calls"] = static_cast<double>(SortTests(ranks, ESortTests::QuickBy));
    if (call == ESortCall::SortByReversed || call == ESortCall::SortByShuffled)
        state.counters["calls"] = static_cast<double>(SortTests(ranks, ESortTests::InsertionBy));
}

BENCHMARK_CAPTURE(BM_ArraySortOfCraftedOrderGrowth, QuickSortFloats, ESortCall::QuickSortFloats)
    ->Arg(1 << 17)->Arg(1 << 18)->Arg(1 << 20)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArraySortOfCraftedOrderGrowth, QuickSortTexts, ESortCall::QuickSortTexts)
    ->Arg(1 << 17)->Arg(1 << 18)->Arg(1 << 20)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// 786,432 elements: about the most a save of 1 MB as stored holds in the
// crafted order (each int 4 bytes, packing to some 1.3 bytes an element).
BENCHMARK_CAPTURE(BM_ArraySortOfCraftedOrderGrowth, QuickSortBy, ESortCall::QuickSortBy)
    ->Arg(1 << 17)->Arg(1 << 18)->Arg(3 << 18)->Arg(1 << 20)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArraySortOfCraftedOrderGrowth, QuickSortByShuffled, ESortCall::QuickSortByShuffled)
    ->Arg(1 << 17)->Arg(1 << 18)->Arg(3 << 18)->Arg(1 << 20)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArraySortOfCraftedOrderGrowth, SortFloatsEndingInNaN, ESortCall::SortFloatsEndingInNaN)
    ->Arg(1 << 17)->Arg(1 << 18)->Arg(1 << 20)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// SortBy within its insertion sort's budget (1,000 and 2,000) and past it.
BENCHMARK_CAPTURE(BM_ArraySortOfCraftedOrderGrowth, SortByReversed, ESortCall::SortByReversed)
    ->Arg(1000)->Arg(2000)->Arg(1 << 17)->Arg(1 << 18)->Arg(1 << 20)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArraySortOfCraftedOrderGrowth, SortByShuffled, ESortCall::SortByShuffled)
    ->Arg(1000)->Arg(2000)->Arg(1 << 17)->Arg(1 << 18)->Arg(1 << 20)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// SortDescending of n elements of a type without a built-in test (delegates):
// no element is before another, so every element passes all those before it
// and the array turns around.
void BM_ArraySortDescendingWithoutATestGrowth(benchmark::State& state) {
    CCallsMachine machine;
    if (!MachineStarted(state, machine)) return;
    const auto n = static_cast<int32_t>(state.range(0));
    vant3vm::CPageTable& table = machine.Table();
    const int32_t page = table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeDelegate));
    for (auto _ : state) {
        if (!FreshArray(state, table, page, n)) return;
        vant3vm::SHLLArg self = machine.Pop(vant3vm::kTypeArray, page);
        vant3vm::SHLLArg* args[] = {&self};
        vant3vm::SVMValue result;
        const double start = ProcessorSeconds();
        vant3vm::ArrayDispatch(&result, vant3vm::kArraySortDescending, args);
        state.SetIterationTime(ProcessorSeconds() - start);
    }
    state.counters["elements"] = static_cast<double>(n);
}

BENCHMARK(BM_ArraySortDescendingWithoutATestGrowth)
    ->Arg(2000)->Arg(4000)->Arg(1 << 20)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- fills

// FillAll of n text elements with one text of a megabyte: a copy of it in
// every element, n megabytes, one call.
void BM_ArrayFillAllOfAMegabyteTextGrowth(benchmark::State& state) {
    CCallsMachine machine;
    if (!MachineStarted(state, machine)) return;
    const auto n = static_cast<int32_t>(state.range(0));
    vant3vm::CPageTable& table = machine.Table();
    const int32_t page = table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeString));
    const int32_t text = table.CreateStringPage(std::string(size_t(1) << 20, 'a'));
    double megabytes = 0;
    int32_t filled = 0;
    for (auto _ : state) {
        vant3vm::CArrayPage* array = FreshArray(state, table, page, n);
        if (!array) return;
        vant3vm::SHLLArg self = machine.Pop(vant3vm::kTypeArray, page);
        vant3vm::SHLLArg value = machine.Pop(vant3vm::kTypeRefString, text);
        vant3vm::SHLLArg* args[] = {&self, &value};
        vant3vm::SVMValue result;
        const benchpeak::CPeakAbove peak;
        const double start = ProcessorSeconds();
        vant3vm::ArrayDispatch(&result, vant3vm::kArrayFillAll, args);
        state.SetIterationTime(ProcessorSeconds() - start);
        megabytes = peak.MegabytesAbove();
        filled = result.payload;
    }
    state.counters["elements"] = static_cast<double>(n);
    state.counters["filled"] = static_cast<double>(filled);
    state.counters["peak_MB"] = megabytes;
}

BENCHMARK(BM_ArrayFillAllOfAMegabyteTextGrowth)
    ->Arg(32)->Arg(64)->Arg(128)->Arg(256)->Arg(1 << 16)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- sizes

// Alloc of n elements, a number a script passes: ints a word each, texts a
// page each. What stays: the script's own size, bounded only by the 2 GiB
// of words one array may hold.
void BM_ArrayAllocGrowth(benchmark::State& state, int32_t code) {
    CCallsMachine machine;
    if (!MachineStarted(state, machine)) return;
    const auto n = static_cast<int32_t>(state.range(0));
    vant3vm::CPageTable& table = machine.Table();
    const int32_t page = table.CreateArrayPage(vant3vm::CObjType(code));
    double megabytes = 0;
    for (auto _ : state) {
        vant3vm::SHLLArg self = machine.Pop(vant3vm::kTypeArray, page);
        vant3vm::SHLLArg count = machine.Pop(vant3vm::kTypeInt, n);
        vant3vm::SHLLArg* args[] = {&self, &count};
        vant3vm::SVMValue result;
        const benchpeak::CPeakAbove peak;
        const double start = ProcessorSeconds();
        vant3vm::ArrayDispatch(&result, vant3vm::kArrayAlloc, args);
        state.SetIterationTime(ProcessorSeconds() - start);
        megabytes = peak.MegabytesAbove();
        if (table.GetArrayPage(page)->GetCount() != n) state.SkipWithError("not allocated");
    }
    state.counters["elements"] = static_cast<double>(n);
    state.counters["peak_MB"] = megabytes;
}
BENCHMARK_CAPTURE(BM_ArrayAllocGrowth, Ints, vant3vm::kTypeInt)
    ->Arg(1 << 22)->Arg(1 << 23)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArrayAllocGrowth, Texts, vant3vm::kTypeString)
    ->Arg(1 << 20)->Arg(1 << 21)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- pair tests by script

// DistinctBy of n distinct elements: reversed ints under `less`, which holds
// for no pair in the order the call asks, so it asks every pair. Past its
// bound of tests the call ends with the array as it was.
void BM_ArrayDistinctByOfDistinctGrowth(benchmark::State& state) {
    CCallsMachine machine;
    if (!MachineStarted(state, machine)) return;
    const auto n = static_cast<int32_t>(state.range(0));
    vant3vm::CPageTable& table = machine.Table();
    const int32_t page = table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeInt));
    for (auto _ : state) {
        vant3vm::CArrayPage* array = FreshArray(state, table, page, n);
        if (!array) return;
        for (int32_t i = 0; i < n; ++i) (void)array->SetInt(i, n - 1 - i);
        vant3vm::SHLLArg self = machine.Pop(vant3vm::kTypeArray, page);
        vant3vm::SHLLArg method = machine.Method(kLess);
        vant3vm::SHLLArg* args[] = {&self, &method};
        vant3vm::SVMValue result;
        const double start = ProcessorSeconds();
        vant3vm::ArrayDispatch(&result, vant3vm::kArrayDistinctBy, args);
        state.SetIterationTime(ProcessorSeconds() - start);
        if (table.GetArrayPage(page)->GetCount() != n) {
            state.SkipWithError("the call erased elements");
            return;
        }
    }
    state.counters["elements"] = static_cast<double>(n);
    state.counters["calls"] =
        static_cast<double>(std::min<uint64_t>(uint64_t(n) * uint64_t(n - 1) / 2, vant3vm::kMaxDistinctByTests));
}

BENCHMARK(BM_ArrayDistinctByOfDistinctGrowth)
    ->Arg(1 << 11)->Arg(1 << 12)->Arg(1 << 13)->Arg(1 << 20)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
