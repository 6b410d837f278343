// Shadow maps on the headless device: what making the maps costs at a side
// of 4,096 and of 2,048 (a quarter of the pixels).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/bench_peak.h"
#include "scene3d/render/shadow_map.h"

#include "bench_device.h"

namespace {

// A shadow map made at a side of 2,048 (range 1) and of 4,096 (range 0,
// four times the pixels), as a frame that asks for another size makes it:
// its target and its blur's, nothing else. Printed: the side and the
// resident peak of the making.
void BM_ShadowMapMakingGrowth(benchmark::State& state) {
    IGraphEngine* device = benchscene3d::HeadlessDevice();
    if (!device) return state.SkipWithError("no headless device");
    const auto level = static_cast<int32_t>(state.range(0));
    double peakMb = 0.0;
    for (auto _ : state) {
        const benchpeak::CPeakAbove peak;
        varrowengine::CShadowMap map(device);
        if (!map.Create(level)) state.SkipWithError("the map is not made");
        peakMb = peak.MegabytesAbove();
    }
    state.counters["side"] = double(varrowengine::ShadowMapSize(level));
    state.counters["peak_mb"] = peakMb;
}
BENCHMARK(BM_ShadowMapMakingGrowth)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
