// The list box: a box of 10,000 items scrolled by one row a frame, which
// rebuilds every child with the construction cache answering the same
// pictures again, goal at most 0.2 ms a frame on one core, beside the same
// box updated idle (what the scroll adds is the rebuild).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"
#include "parts/construction/construction_cache.h"
#include "parts/controls/list_box_view.h"
#include "parts/controls/scrollbar_view.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_context.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"

namespace {

constexpr int32_t kListItemCount = 10000;

// The picture modules, a construction cache, the parts view, the scroll bar
// and the list box registered, and one list box of 10,000 items, updated
// once.
class CListBoxBenchScene {
public:
    CListBoxBenchScene() {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        partsengine::SPartsEngineHost host;
        host.viewSize = [] { return common::CSize(1280, 720); };
        partsengine::SetPartsEngineHost(std::move(host));
        partsengine::RegisterPartsView();
        partsengine::RegisterScrollbarView();
        partsengine::RegisterListBoxView();
        cache = std::make_unique<partsengine::CConstructionSurfaceCache>();
        context.construction = cache.get();
        map = std::make_unique<partsengine::CPartsListMap>(nullptr, &context);
        component = map->GetOrCreateComponent(2);
        component->CreateView(5, 1);
        list = component->ViewAs<partsengine::CGUIListBoxView>();
        for (int32_t i = 0; i < kListItemCount; ++i) list->Model().AddItem("save slot " + std::to_string(i));
        component->Update(0, 0, partsengine::SDrawState(), 0, 0);
    }
    ~CListBoxBenchScene() {
        component.reset();
        map.reset();
        cache.reset();
        partsengine::ResetViewTypes();
        partsengine::ClearPartsEngineHost();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }
    CListBoxBenchScene(const CListBoxBenchScene&) = delete;
    CListBoxBenchScene& operator=(const CListBoxBenchScene&) = delete;

    std::unique_ptr<partsengine::CConstructionSurfaceCache> cache;
    partsengine::SPartsContext context;
    std::unique_ptr<partsengine::CPartsListMap> map;
    std::shared_ptr<partsengine::CGUIComponent> component;
    partsengine::CGUIListBoxView* list = nullptr;
};

void BM_ListBox10000ScrolledARowAFrame(benchmark::State& state) {
    CListBoxBenchScene scene;
    const partsengine::SDrawState drawState;
    int32_t time = 0;
    int32_t top = 0;
    for (auto _ : state) {
        time += 16;
        top = top + 1 < kListItemCount - 9 ? top + 1 : 0;
        scene.list->SetScrollPos(top);
        scene.component->Update(time, time, drawState, 0, 0);
    }
    state.counters["goal_ms"] = 0.2;
}
BENCHMARK(BM_ListBox10000ScrolledARowAFrame)->Unit(benchmark::kMicrosecond);

// The reference: the same box updated without a scroll.
void BM_ListBox10000Idle(benchmark::State& state) {
    CListBoxBenchScene scene;
    const partsengine::SDrawState drawState;
    int32_t time = 0;
    for (auto _ : state) {
        time += 16;
        scene.component->Update(time, time, drawState, 0, 0);
    }
}
BENCHMARK(BM_ListBox10000Idle)->Unit(benchmark::kMicrosecond);

}  // namespace
