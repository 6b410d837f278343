// One input update of a layer with the pointer over the lowest of 2,000
// focusable parts only, so that every walk (hover, the swipe and press
// searches, the wheel) tests every part: goal at most 3x the same run's bare
// IsPointInProjectedRect over the same 2,000 draw states (10 % of them
// turned). The parts are test views whose hit is that projected rectangle;
// the pixel tests of CG parts come with the parts view's sprites.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "parts/core/gui_controller.h"
#include "parts/core/gui_message_list.h"
#include "parts/core/parts_host.h"
#include "parts/core/projection.h"
#include "parts/core/screen_geometry.h"
#include "parts/core/view_factory.h"
#include "tools/parts/test_views.h"

namespace {

constexpr int32_t kInputBenchParts = 2000;

struct SInputBenchPointer {
    int32_t x = 20;
    int32_t y = 20;
};

SInputBenchPointer& BenchPointer() {
    static SInputBenchPointer pointer;
    return pointer;
}

void SetUpInputBenchHost() {
    partsengine::SPartsEngineHost host;
    host.viewSize = [] { return common::CSize(1280, 720); };
    host.inputBound = [] { return true; };
    host.windowActive = [] { return true; };
    host.keyState = [](int32_t) { return int16_t(0); };
    host.mousePos = [](int32_t& x, int32_t& y) {
        x = BenchPointer().x;
        y = BenchPointer().y;
        return true;
    };
    host.wheelCounts = [](int32_t& forward, int32_t& backward) {
        forward = 1;
        backward = 0;
        return true;
    };
    partsengine::SetPartsEngineHost(host);
    partsengine::ResetGlobalProjection(1280, 720);
    partstools::RegisterTestViewsForAllTypes();
}

void TearDownInputBenchHost() {
    partsengine::ResetViewTypes();
    partsengine::ClearPartsEngineHost();
}

// The lowest part at (0, 0) under the pointer; the others from (100, 100)
// on, 40 x 40 each, never under it.
struct SInputBenchLayer {
    partsengine::CGUIMessageList messages;
    std::unique_ptr<partsengine::CGUIControllerStack> stack;

    SInputBenchLayer() {
        stack = std::make_unique<partsengine::CGUIControllerStack>(&messages, nullptr);
        for (int32_t i = 0; i < kInputBenchParts; ++i) {
            const auto c = stack->GetComponent(i + 1);
            partsengine::CGUIModel& m = c->GetModel();
            m.PosZ = i;
            m.Clickable = true;
            if (i > 0) {
                m.PosX = float(100 + (i * 37) % 1100);
                m.PosY = float(100 + (i * 53) % 580);
            }
            if (i % 10 == 5) m.AngleZ = 30.0f;
            auto& view = *c->ViewAs<partstools::CTestView>();
            view.projectedHit = true;
            view.width = view.height = 40;
        }
        stack->UpdateAll(16, 16, partsengine::SMessageWindowState());
        stack->BeginInput();
        stack->UpdateAll(16, 16, partsengine::SMessageWindowState());
        messages.ClearAll();
    }
    partsengine::CGUIController& Layer() const { return *stack->GetCurrent(); }
};

void BM_InputUpdateOver2000Parts(benchmark::State& state) {
    SetUpInputBenchHost();
    {
        SInputBenchLayer layer;
        partsengine::CGUIController& controller = layer.Layer();
        const std::vector<partsengine::SComponentScreenKey*> order = controller.GetOrder();
        int32_t step = 0;
        for (auto _ : state) {
            // Moving inside the lowest part, so that every update hovers it.
            BenchPointer().x = 10 + (++step & 7);
            controller.GetInput().Update(16, order);
            layer.messages.ClearAll();
        }
        state.counters["hit_list"] = double(controller.GetInput().GetHitList().size());
    }
    TearDownInputBenchHost();
}
BENCHMARK(BM_InputUpdateOver2000Parts)->Unit(benchmark::kMicrosecond);

// The reference: one IsPointInProjectedRect per part over the same states.
void BM_ProjectedRectOver2000Parts(benchmark::State& state) {
    SetUpInputBenchHost();
    {
        SInputBenchLayer layer;
        std::vector<const partsengine::SDrawState*> states;
        for (const partsengine::SComponentScreenKey* key : layer.Layer().GetOrder())
            states.push_back(&key->Component->GetDrawState());
        int32_t step = 0;
        for (auto _ : state) {
            const int32_t x = 10 + (++step & 7);
            int32_t hits = 0;
            for (const partsengine::SDrawState* s : states) hits += partsengine::IsPointInProjectedRect(x, 20, *s, 40, 40);
            benchmark::DoNotOptimize(hits);
        }
    }
    TearDownInputBenchHost();
}
BENCHMARK(BM_ProjectedRectOver2000Parts)->Unit(benchmark::kMicrosecond);

}  // namespace
