// A script's loop over the system variables by position, each value read
// once: rows at n and 2n, whose time should grow no faster than n log n.
// The reference row visits the same table in order, with no positions.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "shell/system_variables.h"

namespace {

std::string VariableName(int64_t i) {
    char name[16];
    std::snprintf(name, sizeof name, "v%08lld", static_cast<long long>(i));
    return name;
}

// n names set once (a script may set as many as it likes; a table of 65,536
// is 2 MB), then every position read in turn, first to last.
void BM_SystemVariablesByPositionGrowth(benchmark::State& state) {
    mainsystem::CSystemVariable vars;
    const int64_t n = state.range(0);
    for (int64_t i = 0; i < n; ++i) vars.SetSystemVariable(VariableName(i).c_str(), "x");
    const uint64_t stepsBefore = mainsystem::SystemVariablePositionSteps();
    for (auto _ : state) {
        size_t bytes = 0;
        for (int i = 0; i < vars.GetSystemVariableCount(); ++i) bytes += vars.GetSystemVariableAt(i)[0] != '\0';
        benchmark::DoNotOptimize(bytes);
    }
    const double steps = static_cast<double>(mainsystem::SystemVariablePositionSteps() - stepsBefore);
    state.counters["steps"] = steps / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.SetComplexityN(n);
}
BENCHMARK(BM_SystemVariablesByPositionGrowth)
    ->Arg(1 << 13)
    ->Arg(1 << 14)
    ->Arg(1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The reference: the same table's values visited in order by its iterator.
void BM_SystemVariablesMapVisitReference(benchmark::State& state) {
    std::map<std::string, std::string> table;
    for (int64_t i = 0; i < state.range(0); ++i) table[VariableName(i)] = "x";
    for (auto _ : state) {
        size_t bytes = 0;
        for (const auto& [name, value] : table) bytes += value[0] != '\0';
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_SystemVariablesMapVisitReference)->Arg(1 << 13)->Arg(1 << 14)->Arg(1 << 16)->Unit(benchmark::kMillisecond);

}  // namespace
