// The spin box: one step with the text it shows set again and the update
// that hands it to the text box, goal at most 20 µs, printed as steps per
// 16.67 ms frame beside the bare update of the same box (what a step adds
// is the clamp, the formatting and the text box's new text).
#include <benchmark/benchmark.h>

#include <memory>

#include "graphics/surface_factory.h"
#include "cg/graph/graph.h"
#include "parts/controls/button_view.h"
#include "parts/controls/spin_box_view.h"
#include "parts/controls/text_box_view.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

class CSpinBoxBenchScene {
public:
    CSpinBoxBenchScene() {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        partsengine::SPartsEngineHost host;
        host.viewSize = [] { return common::CSize(1280, 720); };
        partsengine::SetPartsEngineHost(std::move(host));
        partsengine::RegisterPartsView();
        partsengine::RegisterButtonView();
        partsengine::RegisterTextBoxView();
        partsengine::RegisterSpinBoxView();
        map = std::make_unique<partsengine::CPartsListMap>(nullptr, nullptr);
        auto c = map->GetOrCreateComponent(2);
        c->CreateView(11, 1);
        view = dynamic_cast<partsengine::CGUISpinBoxView*>(c->GetView());
        view->Model().SetDecimals(2);
        view->Model().SetIncrement(0.25f);
        view->Update(0, partsengine::SDrawState(), 0, 0);
    }
    ~CSpinBoxBenchScene() {
        view = nullptr;
        map.reset();
        partsengine::ResetViewTypes();
        partsengine::ClearPartsEngineHost();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }
    CSpinBoxBenchScene(const CSpinBoxBenchScene&) = delete;
    CSpinBoxBenchScene& operator=(const CSpinBoxBenchScene&) = delete;

    std::unique_ptr<partsengine::CPartsListMap> map;
    partsengine::CGUISpinBoxView* view = nullptr;
};

void ReportPerFrame(benchmark::State& state) {
    state.counters["per_frame"] =
        benchmark::Counter(double(state.iterations()) * kFrameSeconds, benchmark::Counter::kIsRate);
}

void BM_SpinBoxStepAndUpdate(benchmark::State& state) {
    CSpinBoxBenchScene scene;
    const partsengine::SDrawState drawState;
    int32_t time = 0;
    int32_t direction = 1;
    for (auto _ : state) {
        time += 16;
        // Back and forth, so that every step moves the value.
        if (scene.view->Model().value >= 100.0f) direction = -1;
        if (scene.view->Model().value <= -100.0f) direction = 1;
        scene.view->Step(direction);
        scene.view->Update(time, drawState, 0, 0);
    }
    ReportPerFrame(state);
    // 20 µs a step is 833 steps in a frame.
    state.counters["goal_per_frame"] = kFrameSeconds / 20e-6;
}
BENCHMARK(BM_SpinBoxStepAndUpdate)->Unit(benchmark::kMicrosecond);

// The reference: the same box updated without a step.
void BM_SpinBoxIdleUpdate(benchmark::State& state) {
    CSpinBoxBenchScene scene;
    const partsengine::SDrawState drawState;
    int32_t time = 0;
    for (auto _ : state) {
        time += 16;
        scene.view->Update(time, drawState, 0, 0);
    }
    ReportPerFrame(state);
}
BENCHMARK(BM_SpinBoxIdleUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
