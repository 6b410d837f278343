// The analysis debugger's costs while the tool is attached, one core:
//  - the machine's instructions per second with a trace callback that asks
//    a list of 50 breakpoints after every instruction, beside the same
//    machine with a callback that does nothing (the reference: any callback
//    takes the machine off its fast path) and without one; goal at most 2x
//    the do-nothing callback;
//  - a condition on element 3 of a 100,000-element array, beside reading
//    the whole array as the tool's value view does (the reference); goal at
//    most 1 ms.
// A summary with the ratios is printed when the program ends.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/vm/bench_machine.h"
#include "bench/vm/bench_scripts.h"
#include "debugger/debugfile/expression.h"
#include "debugger/debugfile/token_result.h"
#include "debugger/host/breakpoint.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "vm/obj_type.h"
#include "vm/vm.h"

namespace {

// main, then the fib function the interpreter benchmarks share.
const std::string kSource = std::string(R"(
global array<int> big
function int main()
    Push 0
    Return
end
)") + benchscripts::kFibFunction;

constexpr int32_t kFibArgument = 20;
constexpr int32_t kArraySize = 100000;

// A machine in debug mode, ready at main's first instruction, with the
// global array filled.
class CMachine {
public:
    CMachine() : m_machine(kSource, "debugger_bench", true) {
        m_error = m_machine.Error();
        if (!m_error.empty()) return;
        vant3vm::CPageTable& table = Vm().GetPageTable();
        const int32_t big = table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeInt));
        if (!table.GetArrayPage(big)->Alloc(kArraySize, false) || !table.GetArrayPage(big)->SetInt(3, 7) ||
            !table.SetVariable(table.GetGlobalPageNumber(), 0, big))
            m_error = "the array was not made";
    }

    const std::string& Error() const { return m_error; }
    vant3vm::CStrellVM& Vm() { return m_machine.Vm(); }
    zelkanalysis::SEvaluationContext Context() {
        return {static_cast<IVMDebugPage*>(Vm().QueryInterface(kIID_IVMDebugPage)),
                static_cast<IVMDebugAinFile*>(Vm().QueryInterface(kIID_IVMDebugAinFile))};
    }
    bool Fib(int32_t n) {
        int32_t result = 0;
        return m_machine.Call("fib", n, result);
    }
    void SetTrace(IVMTraceCallback* callback) { Vm().SetTraceCallback(callback); }

private:
    benchvm::CBenchMachine m_machine;
    std::string m_error;
};

class CNothingTrace final : public IVMTraceCallback {
public:
    bool OnTrace(int32_t) override {
        ++calls;
        return true;
    }
    int64_t calls = 0;
};

class CBreakPointTrace final : public IVMTraceCallback {
public:
    CBreakPointTrace(zelkanalysis::CBreakPointList& list, zelkanalysis::SEvaluationContext context)
        : m_list(list), m_context(context) {}
    bool OnTrace(int32_t address) override {
        if (m_list.Hit(address, m_context)) ++hits;
        return true;
    }
    int64_t hits = 0;

private:
    zelkanalysis::CBreakPointList& m_list;
    zelkanalysis::SEvaluationContext m_context;
};

// Nanoseconds per instruction and milliseconds per evaluation by name,
// printed at exit.
std::map<std::string, double>& Figures() {
    static std::map<std::string, double> figures;
    return figures;
}

struct SSummary {
    // The figures are made first so that they outlive the summary that
    // prints them at exit.
    SSummary() { Figures(); }
    ~SSummary() {
        const auto& f = Figures();
        const auto at = [&](const char* name) {
            const auto it = f.find(name);
            return it == f.end() ? -1.0 : it->second;
        };
        std::printf("\nDebugger costs (one core)\n");
        const double plain = at("plain"), nothing = at("nothing"), list = at("list50");
        if (plain > 0) std::printf("  machine without callback      %8.1f M instructions/s\n", 1e3 / plain);
        if (nothing > 0) std::printf("  do-nothing callback (ref.)    %8.1f M instructions/s\n", 1e3 / nothing);
        if (list > 0) std::printf("  50-breakpoint list            %8.1f M instructions/s\n", 1e3 / list);
        if (nothing > 0 && list > 0) std::printf("  list / do-nothing time        %8.2fx (goal at most 2x)\n", list / nothing);
        const double element = at("element"), whole = at("whole");
        if (element >= 0) std::printf("  condition big[3] == 7         %8.4f ms (goal at most 1 ms)\n", element);
        if (whole >= 0) std::printf("  whole array read (ref.)       %8.4f ms\n", whole);
        std::fflush(stdout);
    }
} g_summary;

int64_t InstructionsPerFib(CMachine& machine) {
    CNothingTrace counter;
    machine.SetTrace(&counter);
    machine.Fib(kFibArgument);
    machine.SetTrace(nullptr);
    return counter.calls;
}

enum class ECallback { kNone, kNothing, kBreakPointList };

void RunFib(benchmark::State& state, ECallback kind) {
    CMachine machine;
    if (!machine.Error().empty()) {
        state.SkipWithError(machine.Error().c_str());
        return;
    }
    const int64_t instructions = InstructionsPerFib(machine);
    zelkanalysis::CBreakPointList list;
    // Fifty breakpoints, some with conditions, on code that fib never
    // reaches: the common miss.
    for (int32_t i = 0; i < 50; ++i) {
        const bool conditional = i % 5 == 0;
        list.Add(0, "main.jaf", i, 1000000 + i * 6, true, conditional ? "big[3] == 7" : "", conditional ? 1 : 0);
    }
    CNothingTrace nothing;
    CBreakPointTrace asking(list, machine.Context());
    if (kind == ECallback::kNothing) machine.SetTrace(&nothing);
    if (kind == ECallback::kBreakPointList) machine.SetTrace(&asking);
    for (auto _ : state) {
        if (!machine.Fib(kFibArgument)) {
            state.SkipWithError("fib failed");
            break;
        }
    }
    machine.SetTrace(nullptr);
    state.SetItemsProcessed(state.iterations() * instructions);
}

void BM_MachineWithoutCallback(benchmark::State& state) { RunFib(state, ECallback::kNone); }
void BM_MachineDoNothingCallback(benchmark::State& state) { RunFib(state, ECallback::kNothing); }
void BM_MachineBreakpointList50(benchmark::State& state) { RunFib(state, ECallback::kBreakPointList); }

BENCHMARK(BM_MachineWithoutCallback)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MachineDoNothingCallback)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MachineBreakpointList50)->Unit(benchmark::kMillisecond);

void BM_ConditionOnArrayElement(benchmark::State& state) {
    CMachine machine;
    zelkanalysis::TokenPtr tree;
    if (!machine.Error().empty() || zelkanalysis::ParseExpression(tree, "big[3] == 7", 0) == 0) {
        state.SkipWithError("no machine or no condition");
        return;
    }
    const zelkanalysis::SEvaluationContext context = machine.Context();
    if (!zelkanalysis::EvaluateToBool(tree.get(), context)) {
        state.SkipWithError("the condition does not hold");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(zelkanalysis::EvaluateToBool(tree.get(), context));
}

void BM_WholeArrayRead(benchmark::State& state) {
    CMachine machine;
    if (!machine.Error().empty()) {
        state.SkipWithError(machine.Error().c_str());
        return;
    }
    const zelkanalysis::SEvaluationContext context = machine.Context();
    for (auto _ : state) {
        const zelkanalysis::CTokenResult value = zelkanalysis::CTokenResult::FromName("big", context);
        benchmark::DoNotOptimize(value.GetChildren().size());
    }
}

BENCHMARK(BM_ConditionOnArrayElement)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeArrayRead)->Unit(benchmark::kMillisecond);

// The figures for the summary come from the reporter's per-iteration times.
class CSummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // With repetitions the median stands; the other aggregates are
            // no times.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const std::string name = run.benchmark_name();
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto items = run.counters.find("items_per_second");
            if (name.find("WithoutCallback") != std::string::npos && items != run.counters.end())
                Figures()["plain"] = 1e9 / items->second.value;
            if (name.find("DoNothing") != std::string::npos && items != run.counters.end())
                Figures()["nothing"] = 1e9 / items->second.value;
            if (name.find("List50") != std::string::npos && items != run.counters.end())
                Figures()["list50"] = 1e9 / items->second.value;
            if (name.find("ArrayElement") != std::string::npos) Figures()["element"] = seconds * 1e3;
            if (name.find("WholeArray") != std::string::npos) Figures()["whole"] = seconds * 1e3;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
