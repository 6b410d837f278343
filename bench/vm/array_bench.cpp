// Sorting script int arrays with the Array library: the built-in order
// (Sort) and a script comparator (QuickSortBy; SortBy, an insertion sort
// that keeps its comparator calls, on a smaller array), next to Lua 5.4's
// table.sort without and with a Lua comparator (an insertion sort written in
// Lua beside SortBy) and to std::sort, in the same run, every side timed by
// processor time around the sort alone. The library is called directly on a machine's heap, so only the sort
// is timed; every iteration sorts the same shuffled values again. A table of
// milliseconds per sort is printed when the program ends.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "bench_machine.h"
#include "bench_scripts.h"
#include "repetitions.h"
#include "bench/bench_clock.h"
#include "foundation/filesystem.h"
#include "foundation/interface.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/usernotice.h"
#include "tools/ain/assembler.h"
#include "vm/array_library.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "vm/hll_values.h"
#include "vm/vant3vm_library.h"
#include "vm/vm.h"
#include "vmrun/host_services.h"

#if TOVAR_HAVE_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

using benchclock::ProcessorSeconds;

std::vector<int32_t> Shuffled(int64_t n) {
    std::vector<int32_t> values(static_cast<size_t>(n));
    std::mt19937 random(12345);
    for (int32_t& v : values) v = static_cast<int32_t>(random() % 1000000);
    return values;
}

// Milliseconds per sort by row and column, printed at exit.
class CSortSummary {
public:
    ~CSortSummary() {
        if (m_rows.empty()) return;
        std::printf("\nArray sorts against Lua 5.4 table.sort and std::sort (ms per sort, median of the repetitions)\n");
        std::printf("%-40s %10s %10s %10s %8s\n", "sort", "script", "lua", "std::sort", "x lua");
        for (const auto& [name, columns] : m_rows) {
            std::printf("%-40s ", name.c_str());
            const auto& row = columns;  // clang 14 captures no structured binding
            const auto median = [&row](const char* column) {
                const auto it = row.find(column);
                return it != row.end() ? benchvm::Median(it->second) : -1.0;
            };
            for (const char* column : {"script", "lua", "std"}) {
                const double ms = median(column);
                ms >= 0 ? std::printf("%10.3f ", ms) : std::printf("%10s ", "-");
            }
            const double script = median("script");
            const double lua = median("lua");
            script >= 0 && lua > 0 ? std::printf("%7.1fx\n", script / lua) : std::printf("%8s\n", "-");
        }
        std::fflush(stdout);
    }
    // Every repetition is kept; the table shows their median.
    void Set(const std::string& row, const char* column, double ms) { m_rows[row][column].push_back(ms); }

private:
    std::map<std::string, std::map<std::string, std::vector<double>>> m_rows;
};

CSortSummary g_sortSummary;

std::string RowName(const char* what, int64_t n) { return std::string(what) + " " + std::to_string(n); }

// The comparator is function 1.
const std::string kSortSource = std::string(R"(
function int main()
    Push 0
    Return
end
)") + benchscripts::kLessFunction;
constexpr int32_t kLessFunction = 1;

// A machine made the running one, so that the library's callbacks run on it,
// with the int array the sorts work on.
class CSortMachine {
public:
    CSortMachine() : m_machine(kSortSource, "array_bench") {
        if (!m_machine.Error().empty()) return;
        vant3vm::SetRunningVM(&m_machine.Vm());
        m_array = m_machine.Vm().GetPageTable().CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeInt));
    }
    ~CSortMachine() { vant3vm::SetRunningVM(nullptr); }
    CSortMachine(const CSortMachine&) = delete;
    CSortMachine& operator=(const CSortMachine&) = delete;

    const std::string& Error() const { return m_machine.Error(); }

    bool Load(const std::vector<int32_t>& values) {
        vant3vm::CArrayPage* array = m_machine.Vm().GetPageTable().GetArrayPage(m_array);
        if (!array || !array->Alloc(static_cast<int32_t>(values.size()))) return false;
        for (size_t i = 0; i < values.size(); ++i)
            if (!array->SetInt(static_cast<int32_t>(i), values[i])) return false;
        return true;
    }
    bool IsSorted() {
        vant3vm::CArrayPage* array = m_machine.Vm().GetPageTable().GetArrayPage(m_array);
        for (int32_t i = 1; array && i < array->GetCount(); ++i)
            if (*array->GetIntPointer(i) < *array->GetIntPointer(i - 1)) return false;
        return array != nullptr;
    }

    // The library function on the array, with the comparator when asked.
    void Sort(unsigned index, bool withComparator) {
        std::vector<vant3vm::SHLLArg> owned(withComparator ? 2 : 1);
        owned[0].type = vant3vm::CObjType(vant3vm::kTypeArray);
        owned[0].page = m_array;
        // A page value names the page without a count of its own here.
        m_machine.Vm().GetPageTable().AddRef(m_array);
        if (withComparator) {
            owned[1].type = vant3vm::CObjType(vant3vm::kTypeMethod);
            owned[1].page = -1;
            owned[1].payload = kLessFunction;
        }
        std::vector<vant3vm::SHLLArg*> args;
        for (vant3vm::SHLLArg& arg : owned) args.push_back(&arg);
        vant3vm::SVMValue result;
        vant3vm::ArrayDispatch(&result, index, args.data());
    }

private:
    benchvm::CBenchMachine m_machine;
    int32_t m_array = -1;
};

void RunScriptSort(benchmark::State& state, const char* row, unsigned index, bool withComparator) {
    CSortMachine machine;
    if (!machine.Error().empty()) {
        state.SkipWithError(machine.Error().c_str());
        return;
    }
    const std::vector<int32_t> values = Shuffled(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        if (!machine.Load(values)) {
            state.SkipWithError("the array could not be filled");
            return;
        }
        const double start = ProcessorSeconds();
        machine.Sort(index, withComparator);
        const double elapsed = ProcessorSeconds() - start;
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        if (!machine.IsSorted()) {
            state.SkipWithError("the array is not sorted");
            return;
        }
    }
    g_sortSummary.Set(RowName(row, state.range(0)), "script", seconds * 1e3 / static_cast<double>(state.iterations()));
}

void BM_Array_Sort(benchmark::State& state) { RunScriptSort(state, "built-in order", vant3vm::kArraySort, false); }
void BM_Array_QuickSortBy(benchmark::State& state) {
    RunScriptSort(state, "script comparator (quick sort)", vant3vm::kArrayQuickSortBy, true);
}
void BM_Array_SortBy(benchmark::State& state) {
    RunScriptSort(state, "script comparator (insertion)", vant3vm::kArraySortBy, true);
}

BENCHMARK(BM_Array_Sort)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Array_QuickSortBy)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
// Quadratic in the comparator calls it must keep: a smaller array.
BENCHMARK(BM_Array_SortBy)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

void StdSort(benchmark::State& state, const char* row) {
    const std::vector<int32_t> values = Shuffled(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        std::vector<int32_t> copy = values;
        const double start = ProcessorSeconds();
        std::sort(copy.begin(), copy.end());
        const double elapsed = ProcessorSeconds() - start;
        benchmark::DoNotOptimize(copy.data());
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    g_sortSummary.Set(RowName(row, state.range(0)), "std", seconds * 1e3 / static_cast<double>(state.iterations()));
}

void BM_StdSort(benchmark::State& state) { StdSort(state, "built-in order"); }
BENCHMARK(BM_StdSort)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

#if TOVAR_HAVE_LUA

// fill(t, n) refills t from the shuffled source; sort(t, n, how) sorts it:
// how 0 by table.sort's own order, 1 by table.sort with a comparator, 2 by
// an insertion sort calling the comparator, SortBy's reference.
const char* const kLuaSortChunk = R"(
local source = ...
local less = function(a, b) return a < b end
local function fill(t, n)
    for i = 1, n do t[i] = source[i] end
end
local function sort(t, n, how)
    if how == 0 then
        table.sort(t)
    elseif how == 1 then
        table.sort(t, less)
    else
        for i = 2, n do
            local v = t[i]
            local j = i - 1
            while j >= 1 and less(v, t[j]) do
                t[j + 1] = t[j]
                j = j - 1
            end
            t[j + 1] = v
        end
    end
end
return fill, sort
)";

void RunLuaSort(benchmark::State& state, const char* row, int how) {
    const std::vector<int32_t> values = Shuffled(state.range(0));
    lua_State* lua = luaL_newstate();
    if (!lua) {
        state.SkipWithError("no Lua state");
        return;
    }
    luaL_openlibs(lua);
    if (luaL_loadstring(lua, kLuaSortChunk) != LUA_OK) {
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return;
    }
    lua_createtable(lua, static_cast<int>(values.size()), 0);
    for (size_t i = 0; i < values.size(); ++i) {
        lua_pushinteger(lua, values[i]);
        lua_rawseti(lua, -2, static_cast<lua_Integer>(i + 1));
    }
    if (lua_pcall(lua, 1, 2, 0) != LUA_OK) {
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return;
    }
    // fill, sort, t (reused)
    lua_createtable(lua, static_cast<int>(values.size()), 0);
    const auto n = static_cast<lua_Integer>(values.size());
    double seconds = 0;
    for (auto _ : state) {
        lua_pushvalue(lua, -3);
        lua_pushvalue(lua, -2);
        lua_pushinteger(lua, n);
        if (lua_pcall(lua, 2, 0, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
        lua_pushvalue(lua, -2);
        lua_pushvalue(lua, -2);
        lua_pushinteger(lua, n);
        lua_pushinteger(lua, how);
        const double start = ProcessorSeconds();
        const int status = lua_pcall(lua, 3, 0, 0);
        const double elapsed = ProcessorSeconds() - start;
        if (status != LUA_OK) {
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    lua_close(lua);
    if (state.iterations() > 0)
        g_sortSummary.Set(RowName(row, state.range(0)), "lua", seconds * 1e3 / static_cast<double>(state.iterations()));
}

void BM_Lua_Sort(benchmark::State& state) { RunLuaSort(state, "built-in order", 0); }
void BM_Lua_SortWithComparator(benchmark::State& state) {
    RunLuaSort(state, "script comparator (quick sort)", 1);
}
void BM_Lua_SortWithComparatorSmall(benchmark::State& state) {
    RunLuaSort(state, "script comparator (insertion)", 2);
}

BENCHMARK(BM_Lua_Sort)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_SortWithComparator)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_SortWithComparatorSmall)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

#else

void BM_Lua_SortMissing(benchmark::State& state) {
    state.SkipWithError("Lua 5.4 was not found at build time; no reference sort times");
    for (auto _ : state) {
    }
}
BENCHMARK(BM_Lua_SortMissing);

#endif

}  // namespace
