// What every control benchmark stands on: the picture modules, a parts
// engine host with a 1280 x 720 view, the parts view and the benchmark's
// control views registered, and one parts map (with a construction cache
// when the controls build their faces through it). A scene derived from it
// keeps its components as members, so they go before the map does.
#pragma once

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <memory>
#include <utility>

#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"
#include "parts/construction/construction_cache.h"
#include "parts/core/parts_context.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"

namespace controlbench {

constexpr double kFrameSeconds = 1.0 / 60.0;

// How many such updates fit in a 16.67 ms frame.
inline void ReportPerFrame(benchmark::State& state) {
    state.counters["per_frame"] =
        benchmark::Counter(double(state.iterations()) * kFrameSeconds, benchmark::Counter::kIsRate);
}

// What share of a 16.67 ms frame one such update takes, in percent.
inline void ReportFramePercent(benchmark::State& state) {
    state.counters["frame_percent"] = benchmark::Counter(double(state.iterations()) * kFrameSeconds / 100.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace controlbench

class CControlBenchBase {
public:
    enum class ECache { kNone, kConstruction };

    CControlBenchBase(std::initializer_list<void (*)()> registrations, ECache cacheKind) {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        partsengine::SPartsEngineHost host;
        host.viewSize = [] { return common::CSize(1280, 720); };
        partsengine::SetPartsEngineHost(std::move(host));
        partsengine::RegisterPartsView();
        for (auto registerView : registrations) registerView();
        if (cacheKind == ECache::kConstruction) {
            cache = std::make_unique<partsengine::CConstructionSurfaceCache>();
            context.construction = cache.get();
            map = std::make_unique<partsengine::CPartsListMap>(nullptr, &context);
        } else {
            map = std::make_unique<partsengine::CPartsListMap>(nullptr, nullptr);
        }
    }
    ~CControlBenchBase() {
        map.reset();
        cache.reset();
        partsengine::ResetViewTypes();
        partsengine::ClearPartsEngineHost();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }
    CControlBenchBase(const CControlBenchBase&) = delete;
    CControlBenchBase& operator=(const CControlBenchBase&) = delete;

    std::unique_ptr<partsengine::CConstructionSurfaceCache> cache;
    partsengine::SPartsContext context;
    std::unique_ptr<partsengine::CPartsListMap> map;
};
