// Trees a saved GUI state may hold, one core:
// - a whole pass over a chain of hidden layout boxes with leaves under its
//   last box, while a clipper stands elsewhere: each hidden box asks
//   whether a clipper is in its subtree (the chain of n boxes with 64
//   leaves for each), the tree's shape changed before each pass;
// - the size of the outermost of n layout boxes nested in each other, asked
//   outside a frame (as a save or a script asks): each box measures its
//   child's width and height;
// - a layer root's relink after a load, whose children a second component
//   lists as well, in an order that goes from that list's middle outwards:
//   each child leaves the other list (n children); and the same where each
//   child is taken by a child of its own under the root (n of each), so
//   that each leaves the other list in a relink of its own.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "parts/controls/control_views.h"
#include "parts/controls/layout_box_view.h"
#include "parts/core/alpha_clipper_manager.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_component.h"

#include "control_bench_base.h"

namespace {

constexpr int32_t kLeavesPerBox = 64;

void BM_HiddenLayoutBoxChainPassGrowth(benchmark::State& state) {
    const auto boxes = int32_t(state.range(0));
    CControlBenchBase scene({partsengine::RegisterControlViews}, CControlBenchBase::ECache::kNone);
    std::vector<std::shared_ptr<partsengine::CGUIComponent>> held;
    // The clipper: a part of its own, in no box.
    const int32_t clipper = 1;
    held.push_back(scene.map->GetOrCreateComponent(clipper));
    scene.map->GetAlphaClipperManager().AddUse(clipper);
    const int32_t firstBox = 10;
    for (int32_t i = 0; i < boxes; ++i) {
        auto box = scene.map->GetOrCreateComponent(firstBox + i);
        box->CreateView(8, 1);
        if (i == 0) box->GetModel().Show = false;
        if (i > 0) {
            box->GetModel().ParentNumber = firstBox + i - 1;
            held.back()->GetModel().Children.push_back(firstBox + i);
        }
        held.push_back(std::move(box));
    }
    const std::shared_ptr<partsengine::CGUIComponent> last = held.back();
    const int32_t firstLeaf = firstBox + boxes;
    for (int32_t i = 0; i < boxes * kLeavesPerBox; ++i) {
        auto leaf = scene.map->GetOrCreateComponent(firstLeaf + i);
        leaf->GetModel().ParentNumber = last->GetNumber();
        last->GetModel().Children.push_back(firstLeaf + i);
        held.push_back(std::move(leaf));
    }
    const std::shared_ptr<partsengine::CGUIComponent> top = held[1];
    const partsengine::SDrawState drawState;
    int32_t time = 0;
    for (auto _ : state) {
        time += 16;
        // As after any change to a tree: no answer of the last pass holds.
        partsengine::MarkTreeShapeChanged();
        top->Update(time, time, drawState, 0, 0);
    }
    state.counters["parts"] = double(held.size());
    state.SetComplexityN(boxes);
}
BENCHMARK(BM_HiddenLayoutBoxChainPassGrowth)
    ->Arg(125)
    ->Arg(250)
    ->Arg(500)
    ->Arg(990)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_NestedLayoutBoxesSizeOutsideAFrameGrowth(benchmark::State& state) {
    const auto boxes = int32_t(state.range(0));
    CControlBenchBase scene({partsengine::RegisterControlViews}, CControlBenchBase::ECache::kNone);
    std::vector<std::shared_ptr<partsengine::CGUIComponent>> held;
    const int32_t first = 10;
    for (int32_t i = 0; i < boxes; ++i) {
        auto box = scene.map->GetOrCreateComponent(first + i);
        box->CreateView(8, 1);
        if (i > 0) {
            box->GetModel().ParentNumber = first + i - 1;
            held.back()->GetModel().Children.push_back(first + i);
        }
        held.push_back(std::move(box));
    }
    partsengine::CGUIView* top = held.front()->GetView();
    int32_t width = 0;
    int32_t height = 0;
    for (auto _ : state) {
        top->GetSize(width, height, 1);
        benchmark::DoNotOptimize(width);
    }
    state.SetComplexityN(boxes);
}
BENCHMARK(BM_NestedLayoutBoxesSizeOutsideAFrameGrowth)
    ->DenseRange(8, 20, 4)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

// The children 10 + count.. listed by another part (3) and named as its,
// the root (2) listing them from the middle outwards so that each leaves
// from the middle of what is left of the other list; with takers, each
// child is listed by a part of its own (10..) that the root lists instead.
void RelinkFromTheMiddle(benchmark::State& state, bool takers) {
    const auto count = int32_t(state.range(0));
    CControlBenchBase scene({partsengine::RegisterControlViews}, CControlBenchBase::ECache::kNone);
    const int32_t otherNumber = 3;
    const int32_t firstTaker = 10;
    const int32_t firstChild = firstTaker + count;
    const auto root = scene.map->GetOrCreateComponent(2);
    const auto other = scene.map->GetOrCreateComponent(otherNumber);
    std::vector<std::shared_ptr<partsengine::CGUIComponent>> taking, children;
    for (int32_t i = 0; i < count; ++i) {
        taking.push_back(scene.map->GetOrCreateComponent(firstTaker + i));
        children.push_back(scene.map->GetOrCreateComponent(firstChild + i));
    }
    std::vector<int32_t> order;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t step = (i + 1) / 2;
        order.push_back((takers ? firstTaker : firstChild) + count / 2 + (i % 2 == 1 ? -step : step));
    }
    for (auto _ : state) {
        state.PauseTiming();
        other->GetModel().Children.clear();
        for (int32_t i = 0; i < count; ++i) {
            other->GetModel().Children.push_back(firstChild + i);
            children[size_t(i)]->GetModel().ParentNumber = otherNumber;
            taking[size_t(i)]->GetModel().Children = takers ? partsengine::CChildNumbers{firstChild + i}
                                                            : partsengine::CChildNumbers{};
            taking[size_t(i)]->GetModel().ParentNumber = 0;
        }
        root->GetModel().Children = partsengine::CChildNumbers(order);
        state.ResumeTiming();
        root->RelinkChildren();
    }
    if (!other->GetModel().Children.empty()) state.SkipWithError("the children did not move");
    state.SetComplexityN(count);
}

void BM_RelinkChildrenListedFromTheMiddleGrowth(benchmark::State& state) { RelinkFromTheMiddle(state, false); }
BENCHMARK(BM_RelinkChildrenListedFromTheMiddleGrowth)
    ->RangeMultiplier(2)
    ->Range(8192, 65536)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_RelinkEachChildTakenByAnotherGrowth(benchmark::State& state) { RelinkFromTheMiddle(state, true); }
BENCHMARK(BM_RelinkEachChildTakenByAnotherGrowth)
    ->RangeMultiplier(2)
    ->Range(8192, 65536)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
