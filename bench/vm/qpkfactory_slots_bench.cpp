// A script asking about many archive slot numbers where nothing was opened:
// the heap the archive factory keeps afterwards, for n and 2n slots asked
// once each (entry count and found count), beside the time of the
// questions.
//
// Each slot asked about used to get an empty archive of its own, kept by the
// factory: 236 MB for 500,000 slots and 473 MB for a million (about 500
// bytes a slot), in 0.93 s and 1.13 s. A slot nothing was opened into now
// answers without one: nothing kept, 27 ms and 53 ms.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/bench_peak.h"
#include "foundation/fast_buffers.h"
#include "foundation/qpk/qpk_factory.h"
#include "vm/hll_values.h"
#include "vm/obj_type.h"
#include "vm/qpkfactory_library.h"

namespace {

vant3vm::SHLLArg IntValue(int32_t value) {
    memory::CFastIntVector stack;
    (void)stack.PushBack(value);
    vant3vm::SHLLArg arg;
    (void)arg.PopFromStack(vant3vm::CObjType(vant3vm::kTypeInt), stack);
    return arg;
}

void BM_QPKSlotsAskedWithoutArchives(benchmark::State& state) {
    const int32_t slots = static_cast<int32_t>(state.range(0));
    double keptMegabytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        (void)qpkfactory::CreateQPKFactory();
        const double before = benchpeak::HeapMegabytes();
        state.ResumeTiming();
        for (int32_t slot = 0; slot < slots; ++slot) {
            vant3vm::SHLLArg number = IntValue(slot);
            vant3vm::SHLLArg* args[] = {&number, nullptr};
            vant3vm::SVMValue result;
            qpkfactory::QPKFactoryDispatch(&result, qpkfactory::kGetArchiveEntryCount, args);
            qpkfactory::QPKFactoryDispatch(&result, qpkfactory::kGetFoundCount, args);
            benchmark::DoNotOptimize(result);
        }
        state.PauseTiming();
        keptMegabytes = benchpeak::HeapMegabytes() - before;
        qpkfactory::ReleaseQPKFactory();
        state.ResumeTiming();
    }
    state.counters["slots"] = slots;
    state.counters["keptMB"] = keptMegabytes;
}
BENCHMARK(BM_QPKSlotsAskedWithoutArchives)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
