// The CG manager's cache as a loop CG of many small pictures uses it: each
// frame's picture asked for, missed and stored, then the whole loop asked
// for again, as a second part showing the same loop does. Small pictures
// stay cached by the thousand within the byte budget, and a loop CG may
// name up to 10,000 of them; a row for each count shows how the work grows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cg/manager/cg_cache.h"
#include "cg/manager/cg_manager.h"
#include "graphics/surface_factory.h"

namespace {

void BM_CGCacheLoopOfSmallPictures(benchmark::State& state) {
    if (!surfacefactory::GetSurfaceFactory().IsValid()) surfacefactory::CreateSurfaceFactory();
    const common::CInterfacePtr<ISurface> picture(surfacefactory::GetSurfaceFactory()->CreateSurface(1, 1, 32));
    const auto count = size_t(state.range(0));
    std::vector<std::string> names;
    names.reserve(count);
    for (size_t i = 0; i < count; ++i) names.push_back("cg\\loop\\frame" + std::to_string(100000 + i));
    for (auto _ : state) {
        cgmanager::CCGCache cache(cgmanager::kCGSurfaceBudget, cgmanager::kCGRecordLimit);
        for (const std::string& name : names)
            if (!cache.FindSurface(name).IsValid()) cache.AddSurface(name, picture);
        for (const std::string& name : names) benchmark::DoNotOptimize(cache.FindSurface(name).Get());
    }
    state.SetComplexityN(int64_t(count));
}
BENCHMARK(BM_CGCacheLoopOfSmallPictures)
    ->RangeMultiplier(4)
    ->Range(1024, 65536)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
