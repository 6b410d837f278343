// The scroll bar without pictures: a frame in which nothing changed (goal at
// most 2 us on one core), and a frame that builds its four children again
// from a changed model with every drawn face found in the construction
// cache (goal at most 50 us). Each is printed beside the reference of the
// bar's four children updated alone, what every frame costs whatever the bar
// adds to it.
#include <benchmark/benchmark.h>

#include <memory>

#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"
#include "parts/construction/construction_cache.h"
#include "parts/controls/control_views.h"
#include "parts/controls/scrollbar_view.h"
#include "parts/core/construction_service.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_context.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"

namespace {

// The picture modules, the construction service behind the parts context,
// and one vertical scroll bar with something to scroll, built once.
class CScrollbarBenchScene {
public:
    CScrollbarBenchScene() {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        partsengine::SPartsEngineHost host;
        host.viewSize = [] { return common::CSize(1280, 720); };
        partsengine::SetPartsEngineHost(std::move(host));
        partsengine::RegisterConstructionService();
        if (const partsengine::ConstructionServiceMaker maker = partsengine::GetConstructionServiceMaker())
            service = maker();
        context.construction = service.get();
        partsengine::RegisterPartsView();
        partsengine::RegisterControlViews();
        map = std::make_unique<partsengine::CPartsListMap>(nullptr, &context);
        owner = map->GetOrCreateComponent(2);
        owner->CreateView(2, 1);
        bar = owner->ViewAs<partsengine::CGUIScrollbarView>();
        bar->Model().SetTotal(100);
        bar->Model().SetDisplay(10);
        bar->Update(0, drawState, 0, 0);
    }
    ~CScrollbarBenchScene() {
        bar = nullptr;
        owner.reset();
        map.reset();
        partsengine::ResetViewTypes();
        partsengine::SetConstructionServiceMaker(nullptr);
        service.reset();
        partsengine::ClearPartsEngineHost();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }
    CScrollbarBenchScene(const CScrollbarBenchScene&) = delete;
    CScrollbarBenchScene& operator=(const CScrollbarBenchScene&) = delete;

    bool Ready() const { return service && bar; }

    std::unique_ptr<partsengine::IConstructionService> service;
    partsengine::SPartsContext context;
    std::unique_ptr<partsengine::CPartsListMap> map;
    std::shared_ptr<partsengine::CGUIComponent> owner;
    partsengine::CGUIScrollbarView* bar = nullptr;
    partsengine::SDrawState drawState;
};

// Each frame 16 ms on: frame(scene, time); false when the scene is not made.
template <typename Frame>
bool RunFrames(benchmark::State& state, Frame&& frame) {
    CScrollbarBenchScene scene;
    if (!scene.Ready()) {
        state.SkipWithError("the scroll bar or the construction service was not made");
        return false;
    }
    int32_t time = 0;
    for (auto _ : state) {
        time += 16;
        frame(scene, time);
    }
    return true;
}

void BM_ScrollbarIdleFrame(benchmark::State& state) {
    if (RunFrames(state, [](CScrollbarBenchScene& scene, int32_t time) {
            scene.bar->Update(time, scene.drawState, 0, 0);
        }))
        state.counters["goal_us"] = 2.0;
}
BENCHMARK(BM_ScrollbarIdleFrame)->Unit(benchmark::kMicrosecond);

void BM_ScrollbarRebuildFromCache(benchmark::State& state) {
    if (RunFrames(state, [](CScrollbarBenchScene& scene, int32_t time) {
            scene.bar->Model().changed = true;
            scene.bar->Update(time, scene.drawState, 0, 0);
        }))
        state.counters["goal_us"] = 50.0;
}
BENCHMARK(BM_ScrollbarRebuildFromCache)->Unit(benchmark::kMicrosecond);

// The reference: the four children alone, as the bar's frame updates them.
void BM_ScrollbarChildrenOnly(benchmark::State& state) {
    RunFrames(state, [](CScrollbarBenchScene& scene, int32_t time) {
        scene.bar->Children().UpdateChildren(time, scene.drawState, 0, 0);
    });
}
BENCHMARK(BM_ScrollbarChildrenOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
