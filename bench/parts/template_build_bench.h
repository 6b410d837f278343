// A script's build of an activity template, timed as the template-build
// rows time it: the build in a fresh engine, a frame drawn, the build let
// go; the counters say whether it built and its share of the rule's 2 s.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "parts/core/activity_data.h"
#include "parts/core/gui_engine.h"

namespace benchparts {

inline void RunTemplateBuild(benchmark::State& state, const std::string& text) {
    const std::vector<uint8_t> image(text.begin(), text.end());
    double seconds = 0.0;
    bool built = false;
    for (auto _ : state) {
        const double start = benchclock::ProcessorSeconds();
        {
            partsengine::CGUIEngine engine;
            partsengine::CActivityData activity;
            built = activity.Load(image, &engine.GetMainScene(), false);
            engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
            std::vector<int32_t> tags;
            activity.ReleaseComponents(&engine.GetMainScene(), tags);
        }
        seconds += benchclock::ProcessorSeconds() - start;
    }
    const double each = seconds / double(state.iterations());
    state.counters["template_bytes"] = double(text.size());
    state.counters["built"] = built ? 1.0 : 0.0;
    state.counters["cpu_s"] = each;
    state.counters["share_of_2s"] = each / 2.0;
}

}  // namespace benchparts
