// The layout box: 200 panel children laid out in wrapping columns and the
// box's content size worked out, goal at most 0.1 ms on one core, beside
// placing the same 200 children at fixed positions (the least a layout
// writes).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "parts/controls/layout_box_view.h"
#include "parts/controls/panel_view.h"
#include "parts/core/gui_component.h"

#include "control_bench_base.h"

namespace {

constexpr int32_t kLayoutChildCount = 200;

// The panel and the layout box registered, and a column layout box wrapping
// at 600 pixels over 200 panels of a few sizes.
class CLayoutBoxBenchScene : public CControlBenchBase {
public:
    CLayoutBoxBenchScene()
        : CControlBenchBase({partsengine::RegisterPanelView, partsengine::RegisterLayoutBoxView}, ECache::kNone) {
        box = map->GetOrCreateComponent(2);
        box->CreateView(8, 1);
        layout = box->ViewAs<partsengine::CGUILayoutBoxView>();
        layout->Model().wrap = true;
        layout->Model().wrapSize = 600.0f;
        for (int32_t i = 0; i < kLayoutChildCount; ++i) {
            const int32_t number = 10 + i;
            box->AttachChild(number);
            box->GetModel().AddChild(number);
            auto child = map->FindComponent(number);
            child->CreateView(14, 1);
            child->ViewAs<partsengine::CGUIPanelView>()->Model().SetSize(40 + i % 7 * 10, 20 + i % 5 * 6);
            children.push_back(child);
        }
    }

    std::shared_ptr<partsengine::CGUIComponent> box;
    partsengine::CGUILayoutBoxView* layout = nullptr;
    std::vector<std::shared_ptr<partsengine::CGUIComponent>> children;
};

void BM_LayoutBox200ChildrenLaidOutAndSized(benchmark::State& state) {
    CLayoutBoxBenchScene scene;
    int32_t w = 0, h = 0;
    for (auto _ : state) {
        scene.layout->Layout(true);
        scene.layout->GetSize(w, h, 1);
        benchmark::DoNotOptimize(w);
        benchmark::DoNotOptimize(h);
    }
    state.counters["goal_ms"] = 0.1;
}
BENCHMARK(BM_LayoutBox200ChildrenLaidOutAndSized)->Unit(benchmark::kMicrosecond);

// The reference: the 200 children placed without measuring anything.
void BM_LayoutBox200ChildrenPlacedOnly(benchmark::State& state) {
    CLayoutBoxBenchScene scene;
    float y = 0.0f;
    for (auto _ : state) {
        y = y > 1000.0f ? 0.0f : y + 1.0f;
        for (const auto& child : scene.children) child->SetPos(10.0f, y);
    }
}
BENCHMARK(BM_LayoutBox200ChildrenPlacedOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
