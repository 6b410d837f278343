// The spin box: one step with the text it shows set again and the update
// that hands it to the text box, goal at most 20 µs, printed as steps per
// 16.67 ms frame beside the bare update of the same box (what a step adds
// is the clamp, the formatting and the text box's new text).
#include <benchmark/benchmark.h>

#include <memory>

#include "parts/controls/button_view.h"
#include "parts/controls/spin_box_view.h"
#include "parts/controls/text_box_view.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_component.h"

#include "control_bench_base.h"

namespace {

using controlbench::kFrameSeconds;
using controlbench::ReportPerFrame;

class CSpinBoxBenchScene : public CControlBenchBase {
public:
    CSpinBoxBenchScene()
        : CControlBenchBase(
              {partsengine::RegisterButtonView, partsengine::RegisterTextBoxView, partsengine::RegisterSpinBoxView},
              ECache::kNone) {
        auto c = map->GetOrCreateComponent(2);
        c->CreateView(11, 1);
        view = dynamic_cast<partsengine::CGUISpinBoxView*>(c->GetView());
        view->Model().SetDecimals(2);
        view->Model().SetIncrement(0.25f);
        view->Update(0, partsengine::SDrawState(), 0, 0);
    }

    partsengine::CGUISpinBoxView* view = nullptr;
};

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
