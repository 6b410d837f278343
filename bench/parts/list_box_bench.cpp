// The list box: a box of 10,000 items scrolled by one row a frame, which
// rebuilds every child with the construction cache answering the same
// pictures again, goal at most 0.2 ms a frame on one core, beside the same
// box updated idle (what the scroll adds is the rebuild). A box of rows one
// pixel tall (a saved box states its size and row height) updated idle,
// with a row for each count of rows, each of them a child. A saved state of
// list boxes of 4,096 rows one pixel tall and no width, each record about
// 4 KB, loaded within a GUI state load's limit and then drawn: the boxes the
// load takes, the heap their rows hold and the time of a frame, n boxes
// beside 2n.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_peak.h"
#include "foundation/fileimage.h"
#include "foundation/size_limits.h"
#include "parts/controls/list_box_view.h"
#include "parts/controls/scrollbar_view.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_model.h"
#include "parts/core/gui_state_charge.h"

#include "control_bench_base.h"

namespace {

constexpr int32_t kListItemCount = 10000;

// The scroll bar and the list box registered, with a construction cache,
// and one list box of 10,000 items, updated once.
class CListBoxBenchScene : public CControlBenchBase {
public:
    CListBoxBenchScene()
        : CControlBenchBase({partsengine::RegisterScrollbarView, partsengine::RegisterListBoxView},
                             ECache::kConstruction) {
        component = map->GetOrCreateComponent(2);
        component->CreateView(5, 1);
        list = component->ViewAs<partsengine::CGUIListBoxView>();
        for (int32_t i = 0; i < kListItemCount; ++i) list->Model().AddItem("save slot " + std::to_string(i));
        component->Update(0, 0, partsengine::SDrawState(), 0, 0);
    }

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

// The scroll bar and the list box registered, with a construction cache,
// and one list box of the size and row height, not yet updated.
class CSizedListBoxScene : public CControlBenchBase {
public:
    CSizedListBoxScene(int32_t width, int32_t rowHeight, int32_t height)
        : CControlBenchBase({partsengine::RegisterScrollbarView, partsengine::RegisterListBoxView},
                            ECache::kConstruction) {
        component = map->GetOrCreateComponent(2);
        component->CreateView(5, 1);
        list = component->ViewAs<partsengine::CGUIListBoxView>();
        list->Model().width = width;
        list->Model().rowHeight = rowHeight;
        list->Model().height = height;
    }

    std::shared_ptr<partsengine::CGUIComponent> component;
    partsengine::CGUIListBoxView* list = nullptr;
};

void BM_ListBoxIdleRowsGrowth(benchmark::State& state) {
    const auto rows = int32_t(state.range(0));
    CSizedListBoxScene scene(64, 1, rows);
    auto& component = scene.component;
    for (int32_t i = 0; i < rows; ++i) scene.list->Model().AddItem("x");
    const partsengine::SDrawState drawState;
    component->Update(0, 0, drawState, 0, 0);
    int32_t time = 0;
    for (auto _ : state) {
        time += 16;
        component->Update(time, time, drawState, 0, 0);
    }
    state.SetComplexityN(rows);
}
BENCHMARK(BM_ListBoxIdleRowsGrowth)
    ->RangeMultiplier(4)
    ->Range(256, 4096)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Two items of n characters each in a box of one row, scrolled from one to
// the other each frame: the row lays out the item it shows (a saved box
// states its items), n beside 2n.
void BM_ListBoxRowOfALongItemScrolledGrowth(benchmark::State& state) {
    const auto n = int32_t(state.range(0));
    // One row: the rows built cover at least 64 pixels.
    CSizedListBoxScene scene(200, 64, 64);
    auto& component = scene.component;
    auto* list = scene.list;
    list->Model().AddItem(std::string(size_t(n), 'a'));
    list->Model().AddItem(std::string(size_t(n), 'b'));
    const partsengine::SDrawState drawState;
    component->Update(0, 0, drawState, 0, 0);
    int32_t time = 0;
    for (auto _ : state) {
        time += 16;
        list->SetScrollPos(time / 16 % 2);
        component->Update(time, time, drawState, 0, 0);
    }
    if (list->Rows().size() != 1) state.SkipWithError("not one row");
    state.SetComplexityN(n);
}
BENCHMARK(BM_ListBoxRowOfALongItemScrolledGrowth)
    ->RangeMultiplier(4)
    ->Range(1024, 65536)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Boxes of 4,096 empty items in rows one pixel tall: the most rows a box
// builds, from a record of about 4 KB.
std::vector<uint8_t> ListBoxesOfOnePixelRowsImage(int32_t boxes) {
    CControlBenchBase source({partsengine::RegisterScrollbarView, partsengine::RegisterListBoxView},
                             CControlBenchBase::ECache::kConstruction);
    for (int32_t b = 0; b < boxes; ++b) {
        const auto component = source.map->GetOrCreateComponent(2 + b);
        component->CreateView(5, 1);
        partsengine::CGUIListBoxModel& model = component->ViewAs<partsengine::CGUIListBoxView>()->Model();
        model.width = 0;
        model.rowHeight = 1;
        model.height = 4096;
        for (int32_t i = 0; i < 4096; ++i) model.AddItem("");
    }
    fileimage::CFileImageMaker maker;
    static_cast<void>(source.map->SaveAll(maker));
    return maker.GetVector();
}

void BM_FramesOfLoadedListBoxesOfOnePixelRowsGrowth(benchmark::State& state) {
    const auto boxes = int32_t(state.range(0));
    const std::vector<uint8_t> image = ListBoxesOfOnePixelRowsImage(boxes);
    CControlBenchBase target({partsengine::RegisterScrollbarView, partsengine::RegisterListBoxView},
                             CControlBenchBase::ECache::kConstruction);
    const double heapBefore = benchpeak::HeapMegabytes();
    {
        fileimage::CFileImageAnalyser reader(image.data(), image.size());
        const partsengine::CStateChargeScope scope{int64_t(common::kLoadCostFloor)};
        state.counters["load_ok"] = target.map->Load(partsengine::kGUIDataVersion, reader) ? 1 : 0;
    }
    std::vector<std::shared_ptr<partsengine::CGUIComponent>> loaded;
    for (int32_t b = 0; b < boxes; ++b)
        if (auto component = target.map->FindComponent(2 + b); component && component->GetListBoxView())
            loaded.push_back(std::move(component));
    const partsengine::SDrawState drawState;
    for (const auto& component : loaded) component->Update(0, 0, drawState, 0, 0);
    state.counters["image_kb"] = double(image.size()) / 1024.0;
    state.counters["boxes_loaded"] = double(loaded.size());
    state.counters["heap_mb"] = benchpeak::HeapMegabytes() - heapBefore;
    int32_t time = 0;
    for (auto _ : state) {
        time += 16;
        for (const auto& component : loaded) component->Update(time, time, drawState, 0, 0);
    }
    state.SetComplexityN(boxes);
}
BENCHMARK(BM_FramesOfLoadedListBoxesOfOnePixelRowsGrowth)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
