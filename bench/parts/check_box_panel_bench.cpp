// Check boxes, sliders and panels: the per-frame update of 100 idle check
// boxes and of 100 idle sliders with 100 idle check boxes, goal at most
// 0.5 ms a frame on one core, beside the check boxes' 200 children updated
// alone; rebuilding a 1024 x 768 panel with four bands of 64 pixels with the
// construction cache cold, goal at most 2 ms, beside filling the same
// pixels with memset (the least any rebuild writes). A radio button box
// loaded from an image attaching its members, with a row for each count:
// numbers without a component, which leave the group, and check boxes, which
// it follows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/fileimage.h"
#include "parts/controls/check_box_view.h"
#include "parts/controls/panel_view.h"
#include "parts/controls/radio_button_box_view.h"
#include "parts/controls/slider_bar_view.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_component.h"

#include "control_bench_base.h"

namespace {

constexpr int32_t kCheckBoxCount = 100;
constexpr int32_t kPanelWidth = 1024;
constexpr int32_t kPanelHeight = 768;
constexpr int32_t kBand = 64;

// The check box, panel and slider views registered, with a construction
// cache.
class CCheckBoxPanelScene : public CControlBenchBase {
public:
    CCheckBoxPanelScene()
        : CControlBenchBase({partsengine::RegisterCheckBoxView, partsengine::RegisterPanelView,
                              partsengine::RegisterSliderBarView, partsengine::RegisterRadioButtonBoxView},
                             ECache::kConstruction) {}
};

std::vector<partsengine::CGUICheckBoxView*> MakeCheckBoxes(CCheckBoxPanelScene& scene) {
    std::vector<partsengine::CGUICheckBoxView*> boxes;
    for (int32_t n = 0; n < kCheckBoxCount; ++n) {
        auto c = scene.map->GetOrCreateComponent(n + 2);
        c->CreateView(1, 1);
        auto* view = c->ViewAs<partsengine::CGUICheckBoxView>();
        view->Model().SetText("option");
        view->Update(0, partsengine::SDrawState(), 0, 0);
        boxes.push_back(view);
    }
    return boxes;
}

void BM_IdleCheckBoxes100(benchmark::State& state) {
    CCheckBoxPanelScene scene;
    const std::vector<partsengine::CGUICheckBoxView*> boxes = MakeCheckBoxes(scene);
    const partsengine::SDrawState drawState;
    int32_t time = 0;
    for (auto _ : state) {
        time += 16;
        for (partsengine::CGUICheckBoxView* box : boxes) box->Update(time, drawState, 0, 0);
    }
    state.counters["goal_ms"] = 0.5;
}
BENCHMARK(BM_IdleCheckBoxes100)->Unit(benchmark::kMicrosecond);

void BM_IdleSliders100AndCheckBoxes100(benchmark::State& state) {
    CCheckBoxPanelScene scene;
    const std::vector<partsengine::CGUICheckBoxView*> boxes = MakeCheckBoxes(scene);
    std::vector<partsengine::CGUISliderBarView*> sliders;
    const partsengine::SDrawState drawState;
    for (int32_t n = 0; n < kCheckBoxCount; ++n) {
        auto c = scene.map->GetOrCreateComponent(n + 2 + kCheckBoxCount);
        // Vertical and horizontal in turn, at a position of their own.
        c->CreateView(12 + n % 2, 1);
        auto* view = c->ViewAs<partsengine::CGUISliderBarView>();
        view->Model().SetTotal(200);
        view->Model().SetDisplay(20);
        view->Model().SetPos(n);
        view->Update(0, drawState, 0, 0);
        sliders.push_back(view);
    }
    int32_t time = 0;
    for (auto _ : state) {
        time += 16;
        for (partsengine::CGUISliderBarView* slider : sliders) slider->Update(time, drawState, 0, 0);
        for (partsengine::CGUICheckBoxView* box : boxes) box->Update(time, drawState, 0, 0);
    }
    state.counters["goal_ms"] = 0.5;
}
BENCHMARK(BM_IdleSliders100AndCheckBoxes100)->Unit(benchmark::kMicrosecond);

// The reference: the boxes' 200 children alone, updated by their components.
void BM_IdleCheckBoxes100ChildrenOnly(benchmark::State& state) {
    CCheckBoxPanelScene scene;
    const std::vector<partsengine::CGUICheckBoxView*> boxes = MakeCheckBoxes(scene);
    const partsengine::SDrawState drawState;
    int32_t time = 0;
    for (auto _ : state) {
        time += 16;
        for (partsengine::CGUICheckBoxView* box : boxes) {
            box->Box().Update(time, time, drawState, 0, 0);
            box->Caption().Update(time, time, drawState, 0, 0);
        }
    }
}
BENCHMARK(BM_IdleCheckBoxes100ChildrenOnly)->Unit(benchmark::kMicrosecond);

void BM_PanelRebuild1024x768FourBandsColdCache(benchmark::State& state) {
    CCheckBoxPanelScene scene;
    auto c = scene.map->GetOrCreateComponent(2);
    c->CreateView(14, 1);
    auto* panel = c->ViewAs<partsengine::CGUIPanelView>();
    panel->Model().SetSize(kPanelWidth, kPanelHeight);
    panel->Model().SetGradationTop(kBand);
    panel->Model().SetGradationBottom(kBand);
    panel->Model().SetGradationLeft(kBand);
    panel->Model().SetGradationRight(kBand);
    int32_t shade = 0;
    for (auto _ : state) {
        // A colour never built before: the cache cannot answer.
        shade = (shade + 1) & 0xFF;
        panel->Model().SetColor(shade, 100, 200, 255);
        panel->Rebuild();
        if ((shade & 0x3F) == 0) {
            state.PauseTiming();
            scene.cache->PurgeUnused();
            state.ResumeTiming();
        }
    }
    state.counters["goal_ms"] = 2.0;
}
BENCHMARK(BM_PanelRebuild1024x768FourBandsColdCache)->Unit(benchmark::kMicrosecond);

void BM_PanelPixelsMemset(benchmark::State& state) {
    std::vector<uint8_t> pixels(size_t(kPanelWidth) * kPanelHeight * 4);
    int shade = 0;
    for (auto _ : state) {
        std::memset(pixels.data(), ++shade & 0xFF, pixels.size());
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_PanelPixelsMemset)->Unit(benchmark::kMicrosecond);

// The box's image names the numbers; each pass loads it and attaches them.
void RadioBoxAttach(benchmark::State& state, int32_t firstMember, bool makeCheckBoxes) {
    CCheckBoxPanelScene scene;
    const auto count = int32_t(state.range(0));
    auto radio = scene.map->GetOrCreateComponent(1);
    radio->CreateView(9, 1);
    auto* view = radio->ViewAs<partsengine::CGUIRadioButtonBoxView>();
    fileimage::CFileImageMaker image;
    image.WriteInt32(count);
    for (int32_t n = 0; n < count; ++n) {
        image.WriteInt32(firstMember + n);
        if (makeCheckBoxes) scene.map->GetOrCreateComponent(firstMember + n)->CreateView(1, 1);
    }
    for (auto _ : state) {
        fileimage::CFileImageAnalyser reader(image.GetVector().data(), image.GetVector().size());
        if (!view->Model().Load(reader)) {
            state.SkipWithError("the image did not load");
            return;
        }
        view->AttachCheckBoxes();
        benchmark::DoNotOptimize(view->Model().members.data());
    }
    state.SetComplexityN(count);
}

void BM_RadioBoxAttachMissingMembersGrowth(benchmark::State& state) { RadioBoxAttach(state, 1000000, false); }
BENCHMARK(BM_RadioBoxAttachMissingMembersGrowth)
    ->RangeMultiplier(4)
    ->Range(4096, 262144)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_RadioBoxAttachCheckBoxesGrowth(benchmark::State& state) { RadioBoxAttach(state, 2, true); }
BENCHMARK(BM_RadioBoxAttachCheckBoxesGrowth)
    ->RangeMultiplier(4)
    ->Range(1024, 16384)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
