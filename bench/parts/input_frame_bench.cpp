// The engine's frame with input: UpdateFrame over 5 layers of 400 CG parts
// (parts views showing a 32 x 32 picture whose right half is transparent),
// 20 % of them focusable and clickable, each of those with pixel hit tests,
// 10 % turned, and the pointer moving every frame over the top layer's
// parts. Goal: at most 2 ms, 12 % of the 16.67 ms frame (printed as
// frame_share). The reference, in the same run: the same frame with the
// layers' input not begun, so that the difference is what the input costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"
#include "parts/core/gui_engine.h"
#include "parts/core/gui_message_list.h"
#include "parts/core/parts_host.h"
#include "parts/core/projection.h"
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

}  // namespace
