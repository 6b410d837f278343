// What the dialog back end of runs without a display keeps of the boxes it
// showed: a long headless run whose script meets an error every frame, each
// showing an error dialog of a 1 KB message and a call stack of 64 levels,
// answered to go on. The heap kept after n and 2n showings: every showing
// was kept, 53 and 105 MB for 16,384 and 32,768 (3.3 KB each, about 700 MB
// an hour at one a frame); the latest 1,024 of each kind now, 3.3 MB for both.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_peak.h"
#include "platform/window/dialog.h"

namespace {

void BM_HeadlessErrorDialogsShownGrowth(benchmark::State& state) {
    const auto n = static_cast<int64_t>(state.range(0));
    platform::SVMErrorDialogRequest request;
    request.caption = "error";
    request.message = std::string(1024, 'm');
    request.callStackLabel = "calls";
    for (int level = 0; level < 64; ++level) request.callStack.push_back("function " + std::to_string(level) + "()");
    double kept = 0;
    size_t recorded = 0;
    for (auto _ : state) {
        const double before = benchpeak::HeapAndMappedBytes();
        platform::CScriptedDialogBackend backend;
        for (int64_t i = 0; i < n; ++i) {
            backend.QueueVMErrorAnswer(platform::VMErrorChoice::Continue);
            benchmark::DoNotOptimize(backend.ShowVMErrorDialog(request));
        }
        kept = benchpeak::HeapAndMappedBytes() - before;
        recorded = backend.ShownVMErrorDialogs().size();
    }
    state.counters["showings"] = static_cast<double>(n);
    state.counters["recorded"] = static_cast<double>(recorded);
    state.counters["kept_MB"] = kept / (1024.0 * 1024.0);
}
BENCHMARK(BM_HeadlessErrorDialogsShownGrowth)->Arg(16384)->Arg(32768)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
