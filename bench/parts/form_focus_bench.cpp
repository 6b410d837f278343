// Forms whose shade asks where the focus is: a saved GUI state of F forms
// under the layer root and a chain of D components, the deepest of which
// has the focus, loaded into an engine and run through its frame entry
// (UpdateFrame) with each form moved a pixel a frame so that every form is
// laid out again. Rows at (F, D), (2F, D) and (F, 2D), and one near the
// most the state's charge lets in. Each form walked the chain up from the
// focus on its own, F x D steps a frame: 114, 209 and 200 ms a frame, and
// 187 ms at (370, 17,000); goal: the frame grows with F + D, at most
// 16.67 ms at the largest row (the forms' own layout is most of it).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "parts/controls/control_views.h"
#include "parts/controls/form_view.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_controller.h"
#include "parts/core/gui_engine.h"
#include "parts/core/gui_view.h"
#include "parts/core/projection.h"
#include "support/fake_int_array.h"

#include "control_bench_base.h"

namespace {

constexpr int32_t kFocusFormView = 15;
constexpr int32_t kFocusGroupView = 16;
constexpr int32_t kFocusFirstForm = 1;
constexpr int32_t kFocusFirstLink = 1000000;

// The control benchmarks' host, with the engine's projection at its view.
class CFormFocusBenchHost : public CControlBenchBase {
public:
    CFormFocusBenchHost() : CControlBenchBase({partsengine::RegisterControlViews}, ECache::kNone) {
        partsengine::ResetGlobalProjection(1280, 720);
    }
};

// The saved state: the forms, then the chain linked from its deepest end
// up, so that no link walks the chain already made; hung, the forms are
// then children of the deepest link, or of a form group that is.
bool SaveFormsAndChain(int32_t forms, int32_t depth, testsupport::CFakeIntArray& array, bool hung = false,
                       bool grouped = false) {
    partsengine::CGUIEngine engine;
    engine.GetMainScene().GetStack().GetTopController();
    for (int32_t i = 0; i < forms; ++i) {
        const auto form = engine.GetComponent(kFocusFirstForm + i);
        form->CreateView(kFocusFormView, 1);
        // As small as a form is drawn: the state's charge for what it draws
        // then lets the most forms in.
        if (auto* view = dynamic_cast<partsengine::CGUIFormView*>(form->GetView())) view->Model().SetSize(1, 1);
        if (!hung) form->SetPos(float(i % 40) * 30.0f, float(i / 40 % 24) * 28.0f);
    }
    for (int32_t i = depth - 1; i > 0; --i) {
        const auto parent = engine.GetComponent(kFocusFirstLink + i - 1);
        if (parent->AttachChild(kFocusFirstLink + i)) parent->GetModel().AddChild(kFocusFirstLink + i);
    }
    const auto deepest = engine.GetComponent(kFocusFirstLink + depth - 1);
    const int32_t holder = grouped ? kFocusFirstLink + depth : kFocusFirstLink + depth - 1;
    if (grouped) {
        engine.GetComponent(holder)->CreateView(kFocusGroupView, 1);
        if (deepest->AttachChild(holder)) deepest->GetModel().AddChild(holder);
    }
    for (int32_t i = 0; hung && i < forms; ++i)
        (void)engine.GetComponent(holder)->InsertChild(1 << 30, kFocusFirstForm + i);
    return engine.SaveGUIState(&array, true);
}

void FramesOfFormsAndDeepFocus(benchmark::State& state) {
    const auto forms = int32_t(state.range(0));
    const auto depth = int32_t(state.range(1));
    const CFormFocusBenchHost host;
    testsupport::CFakeIntArray array;
    if (!SaveFormsAndChain(forms, depth, array)) {
        state.SkipWithError("the state was not saved");
        return;
    }
    partsengine::CGUIEngine engine;
    if (!engine.LoadGUIState(&array)) {
        state.SkipWithError("the state did not load");
        return;
    }
    // As the script's focus call does: the deepest link takes the focus.
    const auto deepest = engine.FindComponent(kFocusFirstLink + depth - 1);
    if (!deepest || !deepest->GetView()) {
        state.SkipWithError("the chain did not load");
        return;
    }
    deepest->GetView()->SetFocus(true);
    std::vector<std::shared_ptr<partsengine::CGUIComponent>> formList;
    for (int32_t i = 0; i < forms; ++i) formList.push_back(engine.FindComponent(kFocusFirstForm + i));
    engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
    auto* layer = engine.GetMainScene().GetStack().GetTopController();
    if (!layer || layer->GetFocusNumber() != kFocusFirstLink + depth - 1) {
        state.SkipWithError("the focus did not reach the deepest link");
        return;
    }
    float x = 0.0f;
    for (auto _ : state) {
        x = x == 0.0f ? 1.0f : 0.0f;
        for (const auto& form : formList) form->SetPos(x, x);
        engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
    }
    state.counters["forms"] = double(forms);
    state.counters["depth"] = double(depth);
    state.counters["state_bytes"] = double(array.items.size() * sizeof(array.items[0]));
}

void BM_FramesOfFormsAndDeepFocus(benchmark::State& state) { FramesOfFormsAndDeepFocus(state); }
BENCHMARK(BM_FramesOfFormsAndDeepFocus)
    ->Args({250, 12500})
    ->Args({500, 12500})
    ->Args({250, 25000})
    ->Args({370, 17000})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// Forms hung below a chain: a saved state of F forms, all children of the
// deepest of D linked components (the update pass goes 1,000 deep), or of a
// form group there, run through frames with each form moved a pixel a frame.
// Each form asks for its layer's root as it works out its shade, and the
// group for each form's Z values as it arranges them. Rows at (F, D), (2F,
// D) and (F, 2D); the third arg 1 for the group.
void BM_FramesOfFormsHungDeepGrowth(benchmark::State& state) {
    const auto forms = int32_t(state.range(0));
    const auto depth = int32_t(state.range(1));
    const CFormFocusBenchHost host;
    testsupport::CFakeIntArray array;
    if (!SaveFormsAndChain(forms, depth, array, true, state.range(2) != 0))
        return state.SkipWithError("the state was not saved");
    partsengine::CGUIEngine engine;
    if (!engine.LoadGUIState(&array)) return state.SkipWithError("the state did not load");
    std::vector<std::shared_ptr<partsengine::CGUIComponent>> formList;
    for (int32_t i = 0; i < forms; ++i) formList.push_back(engine.FindComponent(kFocusFirstForm + i));
    if (formList.empty() || !formList.back() || formList.back()->GetLayerRoot() == nullptr)
        return state.SkipWithError("the forms did not load below the chain");
    engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
    float x = 0.0f;
    int64_t frames = 0;
    const uint64_t stepsBefore = partsengine::CGUIComponent::LayerRootSteps();
    const uint64_t zStepsBefore = partsengine::CGUIComponent::ParentZSteps();
    for (auto _ : state) {
        x = x == 0.0f ? 1.0f : 0.0f;
        for (const auto& form : formList) form->SetPos(x, x);
        engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
        ++frames;
    }
    state.counters["forms"] = double(forms);
    state.counters["depth"] = double(depth);
    state.counters["state_bytes"] = double(array.items.size() * sizeof(array.items[0]));
    // The steps up the parents the frame's walks to the layer's root took.
    state.counters["root_steps"] =
        double(partsengine::CGUIComponent::LayerRootSteps() - stepsBefore) / double(frames > 0 ? frames : 1);
    state.counters["z_steps"] =
        double(partsengine::CGUIComponent::ParentZSteps() - zStepsBefore) / double(frames > 0 ? frames : 1);
}
BENCHMARK(BM_FramesOfFormsHungDeepGrowth)
    ->Args({500, 2, 0})
    ->Args({250, 499, 0})
    ->Args({500, 499, 0})
    ->Args({250, 998, 0})
    ->Args({500, 998, 0})
    ->Args({500, 2, 1})
    ->Args({250, 498, 1})
    ->Args({500, 498, 1})
    ->Args({250, 996, 1})
    ->Args({500, 996, 1})
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

}  // namespace
