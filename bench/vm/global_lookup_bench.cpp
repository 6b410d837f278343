// A global looked up by name, as the scenario engine does for every argument
// that names one, in code files of more and more globals: the name asked is
// borne by none, the longest search a scan of the table could make.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_machine.h"
#include "vm/vant3vm_library.h"

namespace {

void BM_GlobalLookupByNameGrowth(benchmark::State& state) {
    const auto globals = static_cast<int>(state.range(0));
    std::string source;
    for (int i = 0; i < globals; ++i) source += "global int g" + std::to_string(i) + "\n";
    source += "function int main()\n    Push 0\n    Return\nend\n";
    benchvm::CBenchMachine machine(source, "globals");
    if (!machine.Error().empty()) {
        state.SkipWithError(machine.Error().c_str());
        return;
    }
    vant3vm::SetRunningVM(&machine.Vm());
    const std::string missing = "g" + std::to_string(globals);
    for (auto _ : state) benchmark::DoNotOptimize(vant3vm::GetGlobalVariableType(missing));
    vant3vm::SetRunningVM(nullptr);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlobalLookupByNameGrowth)->Arg(1024)->Arg(4096)->Arg(16384)->Arg(65536);

}  // namespace
