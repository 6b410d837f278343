// The parts engine's frame: UpdateFrame over 5 layers of 400 components with
// test views and the pointer still (goal: at most 2 ms, 12 % of the 16.67 ms
// frame, printed as frame_share); the update pass over 5,000 components
// three levels deep (goal: at most 2 ms), beside the 5,000 draw-state
// compositions it makes; and draining 10,000 messages from the queue the
// script polls (goal: at most 1 ms) beside a plain std::deque push and pop
// of the same count; the message text sent to the attached debugger at n and
// 2n messages left in the queue, beside raising them (goal: linear).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_engine.h"
#include "parts/core/parts_host.h"
#include "parts/core/projection.h"
#include "parts/core/view_factory.h"
#include "tools/parts/test_views.h"

namespace {

constexpr double kFrameMilliseconds = 16.666666;

void SetUpEngineBenchHost() {
    partsengine::SPartsEngineHost host;
    host.viewSize = [] { return common::CSize(1280, 720); };
    partsengine::SetPartsEngineHost(host);
    partsengine::ResetGlobalProjection(1280, 720);
    partstools::RegisterTestViewsForAllTypes();
}

void TearDownEngineBenchHost() {
    partsengine::ResetViewTypes();
    partsengine::ClearPartsEngineHost();
}

// A component placed, scaled and coloured the way game screens are.
void PlaceBenchPart(partsengine::CGUIComponent& c, int32_t i) {
    c.SetPos(float(i % 40) * 30.0f, float(i / 40 % 24) * 28.0f);
    c.GetModel().PosZ = i % 7;
    c.GetModel().Alpha = 200 + i % 50;
    c.GetModel().MulColorR = 240;
    if (i % 10 == 0) c.GetModel().AngleZ = 15.0f;
}

void BM_UpdateFrame5x400(benchmark::State& state) {
    SetUpEngineBenchHost();
    {
        partsengine::CGUIEngine engine;
        partsengine::CGUIControllerStack& stack = engine.GetMainScene().GetStack();
        int32_t number = 1;
        for (int32_t layer = 0; layer < 5; ++layer) {
            // Roots numbered apart from the parts, as scripts number them.
            stack.PushController(100001 + 2 * layer, 100000 + 2 * layer, -1);
            // Half hang under the layer's root, half one level further down.
            for (int32_t i = 0; i < 400; ++i, ++number) {
                const auto c = engine.GetComponent(number);
                PlaceBenchPart(*c, i);
                if (i % 2 == 1) {
                    const auto parent = engine.FindComponent(number - 1);
                    if (parent->AttachChild(number)) parent->GetModel().AddChild(number);
                }
            }
        }
        for (auto _ : state) engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
        // Seconds per frame over the seconds of a 60 Hz frame.
        state.counters["frame_share"] = benchmark::Counter(double(state.iterations()) * kFrameMilliseconds / 1e3,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    TearDownEngineBenchHost();
}
BENCHMARK(BM_UpdateFrame5x400)->Unit(benchmark::kMillisecond);

// Ten at the top, ten under each, 49 under each of those: 5,010 components.
void BuildThreeLevels(partsengine::CPartsListMap& map, const std::shared_ptr<partsengine::CGUIComponent>& root) {
    int32_t number = 2;
    const auto hang = [&](const std::shared_ptr<partsengine::CGUIComponent>& parent) {
        const auto c = map.GetOrCreateComponent(number);
        PlaceBenchPart(*c, number);
        c->GetModel().ParentNumber = parent->GetNumber();
        parent->GetModel().AddChild(number);
        ++number;
        return c;
    };
    for (int32_t a = 0; a < 10; ++a) {
        const auto top = hang(root);
        for (int32_t b = 0; b < 10; ++b) {
            const auto middle = hang(top);
            for (int32_t c = 0; c < 49; ++c) hang(middle);
        }
    }
}

void BM_UpdatePass5000ThreeLevels(benchmark::State& state) {
    SetUpEngineBenchHost();
    {
        partsengine::CPartsListMap map(nullptr, nullptr);
        const auto root = map.GetOrCreateComponent(1);
        BuildThreeLevels(map, root);
        const partsengine::SDrawState layer;
        for (auto _ : state) root->Update(16, 16, layer, 0, 0);
        state.counters["components"] = double(map.GetComponentCount());
    }
    TearDownEngineBenchHost();
}
BENCHMARK(BM_UpdatePass5000ThreeLevels)->Unit(benchmark::kMillisecond);

// The reference: the 5,010 compositions of the pass alone, each onto a copy
// of one parent state.
void BM_Compose5010Alone(benchmark::State& state) {
    SetUpEngineBenchHost();
    const partsengine::SDrawState parent;
    partsengine::SComposeValues values;
    values.x = 120.0f;
    values.y = 80.0f;
    values.alpha = 220;
    values.mulColorR = 240;
    for (auto _ : state) {
        for (int32_t i = 0; i < 5010; ++i) {
            partsengine::SDrawState child = parent;
            values.angleZ = i % 10 == 0 ? 15.0f : 0.0f;
            partsengine::ComposeDrawState(child, values);
            benchmark::DoNotOptimize(child.Transform.Matrix);
        }
    }
    TearDownEngineBenchHost();
}
BENCHMARK(BM_Compose5010Alone)->Unit(benchmark::kMillisecond);

void BM_Drain10000Messages(benchmark::State& state) {
    SetUpEngineBenchHost();
    {
        partsengine::CGUIMessageList messages;
        partsengine::CPartsListMap map(&messages, nullptr);
        const auto c = map.GetOrCreateComponent(3);
        for (auto _ : state) {
            state.PauseTiming();
            for (int32_t i = 0; i < 10000; ++i) {
                partsengine::SMouseClickEventArgs click(i, i, 1);
                c->OnEvent(nullptr, &click);
            }
            state.ResumeTiming();
            int64_t sum = 0;
            while (messages.HasMessage()) {
                sum += messages.GetCode() + messages.GetIntParam(0);
                messages.RemoveCurrent();
            }
            benchmark::DoNotOptimize(sum);
        }
    }
    TearDownEngineBenchHost();
}
BENCHMARK(BM_Drain10000Messages)->Unit(benchmark::kMicrosecond);

// The message text the attached debugger is sent after every frame, of the
// queue as it stands, at n and 2n messages left unread, beside raising those
// messages (what put them there): the ratio of 2n to n, and of the text to
// the raising.
void BM_DebugMessageTextGrowth(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    SetUpEngineBenchHost();
    {
        partsengine::CGUIMessageList messages[2];
        partsengine::CPartsListMap map0(&messages[0], nullptr);
        partsengine::CPartsListMap map1(&messages[1], nullptr);
        partsengine::CPartsListMap* maps[2] = {&map0, &map1};
        double raise[2] = {};
        double text[2] = {};
        size_t bytes = 0;
        for (auto _ : state) {
            for (int k = 0; k < 2; ++k) {
                messages[k].ClearAll();
                const auto c = maps[k]->GetOrCreateComponent(3);
                double start = benchclock::ThreadSeconds();
                for (int32_t i = 0; i < n << k; ++i) {
                    partsengine::SMouseClickEventArgs click(i, i, 1);
                    c->OnEvent(nullptr, &click);
                }
                raise[k] += benchclock::ThreadSeconds() - start;
                start = benchclock::ThreadSeconds();
                const std::string dump = messages[k].Dump(true);
                text[k] += benchclock::ThreadSeconds() - start;
                bytes = dump.size();
                benchmark::DoNotOptimize(dump.data());
            }
        }
        state.counters["ratio_2n_to_n"] = text[0] > 0.0 ? text[1] / text[0] : 0.0;
        state.counters["ratio_to_raising"] = raise[1] > 0.0 ? text[1] / raise[1] : 0.0;
        state.counters["ns_per_message"] = text[1] * 1e9 / static_cast<double>(state.iterations()) / (2.0 * n);
        state.counters["bytes_2n"] = static_cast<double>(bytes);
    }
    TearDownEngineBenchHost();
}
BENCHMARK(BM_DebugMessageTextGrowth)->Arg(10000)->Unit(benchmark::kMillisecond);

// The reference: a plain deque of ints pushed and popped 10,000 times.
void BM_Deque10000PushPop(benchmark::State& state) {
    for (auto _ : state) {
        std::deque<int32_t> queue;
        for (int32_t i = 0; i < 10000; ++i) queue.push_back(i);
        int64_t sum = 0;
        while (!queue.empty()) {
            sum += queue.front();
            queue.pop_front();
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Deque10000PushPop)->Unit(benchmark::kMicrosecond);

}  // namespace
