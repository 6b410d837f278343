// Input over CG parts (parts views showing a picture whose right half is
// transparent):
// - the engine's frame: UpdateFrame over 5 layers of 400 CG parts, 20 % of
//   them focusable and clickable, each of those with pixel hit tests, 10 %
//   turned, and the pointer moving every frame over the top layer's parts.
//   Goal: at most 2 ms, 12 % of the 16.67 ms frame (printed as frame_share).
//   The reference, in the same run: the same frame with the layers' input
//   not begun, so that the difference is what the input costs;
// - one input update with the pointer over the lowest of 2,000 focusable CG
//   parts only, so that every walk tests every part, 20 % with pixel tests
//   and 10 % turned. Goal: at most 3x the same run's bare
//   IsPointInProjectedRect over the same 2,000 draw states. Each CG part's
//   hit test places its sprite before it tests; the sprite surface skips
//   the placing while nothing it is placed from has changed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"
#include "parts/core/gui_engine.h"
#include "parts/core/gui_message_list.h"
#include "parts/core/parts_host.h"
#include "parts/core/projection.h"
#include "parts/core/screen_geometry.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/cg_sprite.h"
#include "parts/sprites/parts_view.h"

namespace {

constexpr double kInputFrameMilliseconds = 16.666666;
constexpr int32_t kInputFrameLayers = 5;
constexpr int32_t kInputFramePartsPerLayer = 400;

struct SInputFramePointer {
    int32_t x = 0;
    int32_t y = 0;
};

SInputFramePointer& InputFramePointer() {
    static SInputFramePointer pointer;
    return pointer;
}

// The modules the sprite surfaces take, the host with the input engine's
// answers (no key or button down, the pointer where the bench puts it) and
// the parts view for every part.
class CInputFrameModules {
public:
    CInputFrameModules() {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        partsengine::SPartsEngineHost host;
        host.viewSize = [] { return common::CSize(1280, 720); };
        host.inputBound = [] { return true; };
        host.windowActive = [] { return true; };
        host.keyState = [](int32_t) { return int16_t(0); };
        host.mousePos = [](int32_t& x, int32_t& y) {
            x = InputFramePointer().x;
            y = InputFramePointer().y;
            return true;
        };
        host.wheelCounts = [](int32_t& forward, int32_t& backward) {
            forward = backward = 0;
            return true;
        };
        partsengine::SetPartsEngineHost(host);
        partsengine::ResetGlobalProjection(1280, 720);
        partsengine::RegisterPartsView();
    }
    ~CInputFrameModules() {
        partsengine::ResetViewTypes();
        partsengine::ClearPartsEngineHost();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }
    CInputFrameModules(const CInputFrameModules&) = delete;
    CInputFrameModules& operator=(const CInputFrameModules&) = delete;
};

// A grid of 40 x 24 cells of 30 x 28 pixels, as game screens fill it.
void PlaceInputFramePart(partsengine::CGUIComponent& c, int32_t i) {
    c.SetPos(float(i % 40) * 30.0f, float(i / 40 % 24) * 28.0f);
    partsengine::CGUIModel& m = c.GetModel();
    m.PosZ = i % 7;
    m.Alpha = 200 + i % 50;
    const bool input = i % 5 == 0;
    m.Focusable = input;
    m.Clickable = input;
    m.PixelHitTest = input;
    if (i % 10 == 3 || i % 10 == 5) m.AngleZ = 15.0f;
    partsengine::CSpriteSurface& surface = c.ViewAs<partsengine::CGUIPartsView>()->GetCGSprite(1)->Surface();
    surface.CreateSurface(32, 32, 40, 80, 120, 255);
    surface.FillAlpha(16, 0, 16, 32, 0);
}

void RunInputFrame(benchmark::State& state, bool withInput) {
    CInputFrameModules modules;
    {
        partsengine::CGUIEngine engine;
        partsengine::CGUIControllerStack& stack = engine.GetMainScene().GetStack();
        int32_t number = 1;
        for (int32_t layer = 0; layer < kInputFrameLayers; ++layer) {
            stack.PushController(100001 + 2 * layer, 100000 + 2 * layer, -1);
            for (int32_t i = 0; i < kInputFramePartsPerLayer; ++i, ++number)
                PlaceInputFramePart(*engine.GetComponent(number), i);
        }
        engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
        if (withInput) stack.BeginInput();
        int32_t step = 0;
        double events = 0;
        for (auto _ : state) {
            // Across the grid diagonally, on and off the pictures' opaque
            // halves.
            ++step;
            InputFramePointer().x = (step * 7) % 1200;
            InputFramePointer().y = (step * 5) % 680;
            engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
            partsengine::CGUIMessageList& messages = engine.GetMainScene().GetMessages();
            events += double(messages.GetList(partsengine::CGUIMessageList::kMainList).size());
            messages.ClearAll();
        }
        // What the pointer raised: enters, leaves and moves over the parts.
        state.counters["events_per_frame"] = events / double(std::max<int64_t>(state.iterations(), 1));
        state.counters["hit_list"] = double(stack.GetCurrent()->GetInput().GetHitList().size());
        state.counters["frame_share"] = benchmark::Counter(double(state.iterations()) * kInputFrameMilliseconds / 1e3,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

void BM_UpdateFrame5x400CGPartsMovingPointer(benchmark::State& state) { RunInputFrame(state, true); }
BENCHMARK(BM_UpdateFrame5x400CGPartsMovingPointer)->Unit(benchmark::kMillisecond);

// The reference: the same frame without input.
void BM_UpdateFrame5x400CGPartsWithoutInput(benchmark::State& state) { RunInputFrame(state, false); }
BENCHMARK(BM_UpdateFrame5x400CGPartsWithoutInput)->Unit(benchmark::kMillisecond);

constexpr int32_t kInputCGParts = 2000;
constexpr int32_t kInputCGPartSize = 40;

// The lowest part at (0, 0) under the pointer, the others from (100, 100) on,
// never under it.
struct SInputCGLayer {
    partsengine::CGUIMessageList messages;
    std::unique_ptr<partsengine::CGUIControllerStack> stack;

    SInputCGLayer() {
        stack = std::make_unique<partsengine::CGUIControllerStack>(&messages, nullptr);
        for (int32_t i = 0; i < kInputCGParts; ++i) {
            const auto c = stack->GetComponent(i + 1);
            partsengine::CGUIModel& m = c->GetModel();
            m.PosZ = i;
            m.Clickable = true;
            m.PixelHitTest = i % 5 == 2;
            if (i > 0) {
                m.PosX = float(100 + (i * 37) % 1100);
                m.PosY = float(100 + (i * 53) % 580);
            }
            if (i % 10 == 5) m.AngleZ = 30.0f;
            partsengine::CSpriteSurface& surface =
                c->ViewAs<partsengine::CGUIPartsView>()->GetCGSprite(1)->Surface();
            surface.CreateSurface(kInputCGPartSize, kInputCGPartSize, 40, 80, 120, 255);
            surface.FillAlpha(kInputCGPartSize / 2, 0, kInputCGPartSize / 2, kInputCGPartSize, 0);
        }
        stack->UpdateAll(16, 16, partsengine::SMessageWindowState());
        stack->BeginInput();
        stack->UpdateAll(16, 16, partsengine::SMessageWindowState());
        messages.ClearAll();
    }
    partsengine::CGUIController& Layer() const { return *stack->GetCurrent(); }
};

void BM_InputUpdateOver2000CGParts(benchmark::State& state) {
    CInputFrameModules modules;
    {
        SInputCGLayer layer;
        partsengine::CGUIController& controller = layer.Layer();
        const std::vector<partsengine::SComponentScreenKey*> order = controller.GetOrder();
        int32_t step = 0;
        for (auto _ : state) {
            // Moving inside the lowest part's opaque half, so that every
            // update hovers it.
            InputFramePointer().x = 4 + (++step & 7);
            InputFramePointer().y = 20;
            controller.GetInput().Update(16, order);
            layer.messages.ClearAll();
        }
        state.counters["hit_list"] = double(controller.GetInput().GetHitList().size());
    }
}
BENCHMARK(BM_InputUpdateOver2000CGParts)->Unit(benchmark::kMicrosecond);

// The reference: one IsPointInProjectedRect per part over the same states.
void BM_ProjectedRectOver2000CGParts(benchmark::State& state) {
    CInputFrameModules modules;
    {
        SInputCGLayer layer;
        std::vector<const partsengine::SDrawState*> states;
        for (const partsengine::SComponentScreenKey* key : layer.Layer().GetOrder())
            states.push_back(&key->Component->GetDrawState());
        int32_t step = 0;
        for (auto _ : state) {
            const int32_t x = 4 + (++step & 7);
            int32_t hits = 0;
            for (const partsengine::SDrawState* s : states)
                hits += partsengine::IsPointInProjectedRect(x, 20, *s, kInputCGPartSize, kInputCGPartSize);
            benchmark::DoNotOptimize(hits);
        }
    }
}
BENCHMARK(BM_ProjectedRectOver2000CGParts)->Unit(benchmark::kMicrosecond);

// A saved state's parts nested in a chain, with parts hung below its last
// one, every part over the pointer and letting it through to the parts
// below, so that every one is hovered each frame (a rest and a move in
// turn, as a pointer moves over a screen): the engine's frame, its
// messages cleared after it as the script's loop drains them. Each event a
// hovered part raises went up to the views of all its ancestors, none of
// which acts on it; the 1-deep row is what the hovered parts cost alone.
void BM_FrameOfHoveredPartsBelowAChainGrowth(benchmark::State& state) {
    const auto depth = int32_t(state.range(0));
    const auto leaves = int32_t(state.range(1));
    CInputFrameModules modules;
    {
        partsengine::CGUIEngine engine;
        partsengine::CGUIControllerStack& stack = engine.GetMainScene().GetStack();
        stack.PushController(200001, 200000, -1);
        const auto part = [&engine](int32_t number) {
            const std::shared_ptr<partsengine::CGUIComponent> c = engine.GetComponent(number);
            partsengine::CGUIModel& m = c->GetModel();
            m.Focusable = true;
            m.Clickable = true;
            m.OnCursorPassThrough = true;
            c->ViewAs<partsengine::CGUIPartsView>()->GetCGSprite(1)->Surface().CreateSurface(16, 16, 40, 80, 120, 255);
            return c;
        };
        for (int32_t i = 1; i <= depth; ++i) {
            part(i);
            if (i > 1) engine.GetComponent(i - 1)->InsertChild(INT32_MAX, i);
        }
        for (int32_t i = 0; i < leaves; ++i) {
            part(depth + 1 + i);
            engine.GetComponent(depth)->InsertChild(INT32_MAX, depth + 1 + i);
        }
        engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
        stack.BeginInput();
        // The pointer enters every part once, before the frames measured.
        engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
        partsengine::CGUIMessageList& messages = engine.GetMainScene().GetMessages();
        messages.ClearAll();
        int32_t step = 0;
        double events = 0;
        for (auto _ : state) {
            ++step;
            InputFramePointer().x = 4 + (step / 2 & 7);
            InputFramePointer().y = 6;
            engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
            messages.MergeEnterList();
            events += double(messages.GetList(partsengine::CGUIMessageList::kMainList).size());
            messages.ClearAll();
        }
        state.counters["events_per_frame"] = events / double(std::max<int64_t>(state.iterations(), 1));
        state.counters["hit_list"] = double(stack.GetCurrent()->GetInput().GetHitList().size());
    }
}
BENCHMARK(BM_FrameOfHoveredPartsBelowAChainGrowth)
    ->ArgNames({"depth", "leaves"})
    ->Args({125, 1024})
    ->Args({250, 1024})
    ->Args({500, 1024})
    ->Args({990, 1024})
    ->Args({990, 4096})
    ->Args({990, 16384})
    ->Args({1, 16384})
    ->Unit(benchmark::kMillisecond);


// A saved state's parts nested in one chain of n, each asked every frame,
// as a script may ask, for its absolute Z (range 1 0) or the deepest Z of
// its subtree (range 1 1), or each moved a pixel every frame while the
// input runs (range 1 2). Asked of each part, a walk up to the root went
// the part's depth: n x n / 2 steps a frame. Printed: the steps up the
// parents a frame.
void BM_FramesOfAChainAskedForZGrowth(benchmark::State& state) {
    const auto depth = int32_t(state.range(0));
    const int64_t mode = state.range(1);
    CInputFrameModules modules;
    {
        partsengine::CGUIEngine engine;
        partsengine::CGUIControllerStack& stack = engine.GetMainScene().GetStack();
        stack.PushController(200001, 200000, -1);
        std::vector<std::shared_ptr<partsengine::CGUIComponent>> chain;
        for (int32_t i = 1; i <= depth; ++i) {
            chain.push_back(engine.GetComponent(i));
            partsengine::CGUIModel& m = chain.back()->GetModel();
            m.PosZ = 1;
            m.Clickable = true;
            if (i > 1) engine.GetComponent(i - 1)->InsertChild(INT32_MAX, i);
        }
        engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
        stack.BeginInput();
        engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
        partsengine::CGUIMessageList& messages = engine.GetMainScene().GetMessages();
        messages.ClearAll();
        const uint64_t stepsBefore = partsengine::CGUIComponent::ParentZSteps();
        int64_t frames = 0;
        int64_t sum = 0;
        float x = 0.0f;
        for (auto _ : state) {
            x = x == 0.0f ? 1.0f : 0.0f;
            for (const auto& c : chain) {
                if (mode == 0) sum += std::as_const(*c).GetAbsoluteZ();
                if (mode == 1) sum += std::as_const(*c).GetMaxZ();
                if (mode == 2) c->SetPos(x, 0.0f);
            }
            engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
            messages.ClearAll();
            ++frames;
        }
        benchmark::DoNotOptimize(sum);
        state.counters["z_steps"] =
            double(partsengine::CGUIComponent::ParentZSteps() - stepsBefore) / double(std::max<int64_t>(frames, 1));
    }
}
BENCHMARK(BM_FramesOfAChainAskedForZGrowth)
    ->ArgNames({"depth", "mode"})
    ->Args({1000, 0})
    ->Args({2000, 0})
    ->Args({1000, 1})
    ->Args({2000, 1})
    ->Args({1000, 2})
    ->Args({2000, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace
