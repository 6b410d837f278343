// A form group of 20 docked forms in 5 tables (two columns of two forms
// each): the group's per-frame update (Z order, pruning and the layout of
// every table) with the update of each form (grips, client layout, content
// placement), goal at most 1 ms a frame, printed as such frames per 16.67 ms
// frame beside the same forms updated loose, without the group's work. A
// group loaded from an image whose table lists many numbers that are no
// form it shows: the first frame after the load drops them, with a row for
// each count of forms shown or hidden (the numbers listed growing with
// them). A group loaded from an image whose tables list the forms it shows
// again and again, which no script's docking makes: the frames after the
// first, with a row for each count of numbers listed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/fileimage.h"
#include "parts/controls/control_views.h"
#include "parts/controls/form_group_model.h"
#include "parts/controls/form_group_view.h"
#include "parts/controls/form_view.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_component.h"

#include "control_bench_base.h"

namespace {

using controlbench::kFrameSeconds;
using controlbench::ReportPerFrame;
constexpr int32_t kGroupNumber = 2;
constexpr int32_t kFirstForm = 10;
constexpr int32_t kTables = 5;
constexpr int32_t kFormsPerTable = 4;

class CFormGroupBenchScene : public CControlBenchBase {
public:
    CFormGroupBenchScene() : CControlBenchBase({partsengine::RegisterControlViews}, ECache::kNone) {
        auto groupComponent = map->GetOrCreateComponent(kGroupNumber);
        groupComponent->CreateView(16, 1);
        group = dynamic_cast<partsengine::CGUIFormGroupView*>(groupComponent->GetView());
        for (int32_t t = 0; t < kTables; ++t) {
            const int32_t first = kFirstForm + t * kFormsPerTable;
            for (int32_t i = 0; i < kFormsPerTable; ++i) {
                const int32_t number = first + i;
                auto form = map->GetOrCreateComponent(number);
                form->CreateView(15, 1);
                form->SetPos(float(t * 250), float(t * 100));
                groupComponent->InsertChild(1 << 30, number);
                auto* view = dynamic_cast<partsengine::CGUIFormView*>(form->GetView());
                view->Model().SetTitle("form");
                view->Model().SetResizable(true);
                view->Model().SetSize(120, 90);
                forms.push_back(form);
            }
            // [first, first + 1], [first + 2, first + 3]
            group->Model().DockBelow(first, first + 1);
            group->Model().DockRight(first, first + 2);
            group->Model().DockBelow(first + 2, first + 3);
        }
        Frame(0, true);
    }

    // The group first, then its forms, as the update pass takes them.
    void Frame(int32_t time, bool withGroup) {
        if (withGroup) group->Update(time, drawState, 0, 0);
        for (const auto& form : forms) form->GetView()->Update(time, drawState, 0, 0);
    }

    partsengine::CGUIFormGroupView* group = nullptr;
    std::vector<std::shared_ptr<partsengine::CGUIComponent>> forms;
    const partsengine::SDrawState drawState;
};

void BM_FormGroupOf20DockedForms(benchmark::State& state) {
    CFormGroupBenchScene scene;
    int32_t time = 0;
    for (auto _ : state) {
        time += 16;
        scene.Frame(time, true);
    }
    if (scene.group->Model().GetTableCount() != kTables) state.SkipWithError("the tables came apart");
    ReportPerFrame(state);
    // 1 ms a frame is 16.67 of them in a 16.67 ms frame.
    state.counters["goal_per_frame"] = kFrameSeconds / 1e-3;
}
BENCHMARK(BM_FormGroupOf20DockedForms)->Unit(benchmark::kMicrosecond);

// The reference: the same 20 forms updated without the group's ordering
// and layout.
void BM_TwentyFormsWithoutTheGroup(benchmark::State& state) {
    CFormGroupBenchScene scene;
    int32_t time = 0;
    for (auto _ : state) {
        time += 16;
        scene.Frame(time, false);
    }
    ReportPerFrame(state);
}
BENCHMARK(BM_TwentyFormsWithoutTheGroup)->Unit(benchmark::kMicrosecond);

// A group of member forms, shown or hidden, whose tables are loaded from
// an image its own writer makes.
class CLoadedGroupScene : public CControlBenchBase {
public:
    CLoadedGroupScene(int32_t formCount, bool hidden)
        : CControlBenchBase({partsengine::RegisterControlViews}, ECache::kNone) {
        auto groupComponent = map->GetOrCreateComponent(kGroupNumber);
        groupComponent->CreateView(16, 1);
        group = dynamic_cast<partsengine::CGUIFormGroupView*>(groupComponent->GetView());
        for (int32_t i = 0; i < formCount; ++i) {
            auto form = map->GetOrCreateComponent(kFirstForm + i);
            form->CreateView(15, 1);
            groupComponent->InsertChild(1 << 30, kFirstForm + i);
            form->GetModel().Show = !hidden;
            forms.push_back(form);
        }
    }

    // One table of one column listing the numbers.
    static std::vector<uint8_t> ImageOf(std::vector<int32_t> numbers) {
        partsengine::CGUIFormGroupModel written;
        written.tables.emplace_back();
        written.tables[0].columns.push_back({std::move(numbers)});
        fileimage::CFileImageMaker image;
        written.Save(image);
        return image.GetVector();
    }

    bool Load(const std::vector<uint8_t>& image) {
        fileimage::CFileImageAnalyser reader(image.data(), image.size());
        return group->Model().Load(0, reader);
    }

    partsengine::CGUIFormGroupView* group = nullptr;
    std::vector<std::shared_ptr<partsengine::CGUIComponent>> forms;
};

// Hidden forms leave the tables as the numbers of no form do.
void FirstFrameAfterALoad(benchmark::State& state, bool hidden) {
    const auto formCount = int32_t(state.range(0));
    CLoadedGroupScene scene(formCount, hidden);
    // Numbers past every form.
    std::vector<int32_t> numbers(size_t(formCount) * 4096);
    for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = 1000000 + int32_t(i);
    const std::vector<uint8_t> image = CLoadedGroupScene::ImageOf(std::move(numbers));
    const partsengine::SDrawState drawState;
    int32_t time = 0;
    for (auto _ : state) {
        if (!scene.Load(image)) {
            state.SkipWithError("the image did not load");
            return;
        }
        time += 16;
        scene.group->Update(time, drawState, 0, 0);
    }
    if (scene.group->Model().GetTableCount() != (hidden ? 0 : formCount))
        state.SkipWithError("the listed numbers stayed");
    state.SetComplexityN(formCount);
}

void BM_FormGroupFirstFrameAfterALoadGrowth(benchmark::State& state) { FirstFrameAfterALoad(state, false); }
BENCHMARK(BM_FormGroupFirstFrameAfterALoadGrowth)
    ->RangeMultiplier(2)
    ->Range(16, 128)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_FormGroupFirstFrameOfHiddenFormsAfterALoadGrowth(benchmark::State& state) {
    FirstFrameAfterALoad(state, true);
}
BENCHMARK(BM_FormGroupFirstFrameOfHiddenFormsAfterALoadGrowth)
    ->RangeMultiplier(2)
    ->Range(16, 128)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// 64 forms, each listed again and again in one column: a frame after the
// first, which has pruned what the tables list.
void BM_FormGroupFramesOfFormsListedAgainGrowth(benchmark::State& state) {
    constexpr int32_t kForms = 64;
    CLoadedGroupScene scene(kForms, false);
    std::vector<int32_t> numbers(size_t(state.range(0)));
    for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = kFirstForm + int32_t(i % kForms);
    if (!scene.Load(CLoadedGroupScene::ImageOf(std::move(numbers)))) {
        state.SkipWithError("the image did not load");
        return;
    }
    auto* group = scene.group;
    const partsengine::SDrawState drawState;
    int32_t time = 16;
    group->Update(time, drawState, 0, 0);
    for (auto _ : state) {
        time += 16;
        group->Update(time, drawState, 0, 0);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FormGroupFramesOfFormsListedAgainGrowth)
    ->RangeMultiplier(4)
    ->Range(4096, 1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
