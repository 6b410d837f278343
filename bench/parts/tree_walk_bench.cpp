// Loaders that walk a definition tree's children by position, and the
// particles of a crafted older flat, one core:
// - the parts engine's start reading a motion tree of n and of 2n values
//   from the main EX data, and an activity template of n and of 2n
//   top-level components built into a scene; each shows the ratio of the
//   two processor times (goal: at most 2.5, where asking for each child from
//   the first showed 4; 100,000 motions took 12 s);
// - 30 frames of the flat of one older emitter whose 16,384 particles fly
//   curves and try spreads no direction meets (tools/flat
//   CostlyParticlesFlat: 5.5 s for 30 frames when every step walked every
//   curve's 1,024 samples and every particle tried 1,000 directions; goal:
//   at most 0.5 s; a curved particle now takes three of the player's
//   slots, so 5,461 of them are shown), with the spread tries and curve
//   samples a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "cg/codecs/cg_decoder.h"
#include "exdata/ex_create.h"
#include "exdata/main_ex_file.h"
#include "graphics/surface_factory.h"
#include "parts/core/activity_data.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_engine.h"
#include "parts/core/parts_motion.h"
#include "parts/core/parts_names.h"
#include "parts/core/projection.h"
#include "parts/core/view_factory.h"
#include "parts/flat/flat_emitter.h"
#include "parts/flat/flat_file_reader.h"
#include "parts/flat/flat_name_pairs.h"
#include "parts/flat/flat_player.h"
#include "parts/flat/flat_timeline.h"
#include "tools/ex/ex_limit_images.h"
#include "tools/flat/flat_costly.h"
#include "tools/parts/activity_template_writer.h"
#include "tools/parts/test_views.h"

namespace {

using benchclock::ThreadSeconds;

// The main EX data for the benchmark's life.
class CWalkBenchMainEX {
public:
    CWalkBenchMainEX() { mainexfile::CreateMainEXFile(); }
    ~CWalkBenchMainEX() { mainexfile::DestroyMainEXFile(); }
    CWalkBenchMainEX(const CWalkBenchMainEX&) = delete;
    CWalkBenchMainEX& operator=(const CWalkBenchMainEX&) = delete;
};

// Loads the image in front of the main EX data (not timed) and times the
// start's read of the motion tree.
double MotionStartSeconds(const std::string& image, size_t& motions) {
    const common::CInterfacePtr<IEXReader> source = exfile::CreateEXReader(image.data(), image.size());
    if (!source.IsValid()) return 0.0;
    mainexfile::GetMainEXFile()->AddFront(source.Get());
    partsengine::CPartsMotionStore store;
    const double start = ThreadSeconds();
    partsengine::LoadPartsMotions(store);
    const double seconds = ThreadSeconds() - start;
    motions = store.GetCount();
    mainexfile::GetMainEXFile()->Remove(source.Get());
    return seconds;
}

void BM_PartsMotionStartGrowth(benchmark::State& state) {
    const CWalkBenchMainEX mainEX;
    const auto n = static_cast<int32_t>(state.range(0));
    const std::string& name = partsengine::PartsMotionDefinitionName();
    const std::string single = extools::WriterOfBody(extools::ValueTreeRecord(name, n), 1).Build();
    const std::string twice = extools::WriterOfBody(extools::ValueTreeRecord(name, 2 * n), 1).Build();
    double singleSeconds = 0.0, twiceSeconds = 0.0;
    size_t motions = 0;
    for (auto _ : state) {
        singleSeconds += MotionStartSeconds(single, motions);
        twiceSeconds += MotionStartSeconds(twice, motions);
    }
    state.counters["ratio_2n_to_n"] = singleSeconds > 0.0 ? twiceSeconds / singleSeconds : 0.0;
    state.counters["ms_2n"] = 1000.0 * twiceSeconds / double(state.iterations());
}
BENCHMARK(BM_PartsMotionStartGrowth)->Arg(50000)->Arg(200000)->Iterations(3)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> BareComponents(int32_t n) {
    partstools::SActivityTemplateSpec spec;
    for (int32_t i = 0; i < n; ++i) {
        partstools::SActivityComponentSpec component{"c" + std::to_string(i)};
        component.typeName.clear();
        spec.components.push_back(component);
    }
    const std::string text = partstools::WriteActivityTemplate(spec);
    return std::vector<uint8_t>(text.begin(), text.end());
}

double ActivityLoadSeconds(const std::vector<uint8_t>& image) {
    partsengine::CGUIEngine engine;
    partsengine::CActivityData activity;
    const double start = ThreadSeconds();
    activity.Load(image, &engine.GetMainScene(), true);
    return ThreadSeconds() - start;
}

void BM_ActivityLoadGrowth(benchmark::State& state) {
    const CWalkBenchMainEX mainEX;
    partstools::RegisterTestViewsForAllTypes();
    partsengine::ResetGlobalProjection(1280, 720);
    const auto n = static_cast<int32_t>(state.range(0));
    const std::vector<uint8_t> single = BareComponents(n), twice = BareComponents(2 * n);
    double singleSeconds = 0.0, twiceSeconds = 0.0;
    for (auto _ : state) {
        singleSeconds += ActivityLoadSeconds(single);
        twiceSeconds += ActivityLoadSeconds(twice);
    }
    state.counters["ratio_2n_to_n"] = singleSeconds > 0.0 ? twiceSeconds / singleSeconds : 0.0;
    state.counters["ms_2n"] = 1000.0 * twiceSeconds / double(state.iterations());
    partsengine::ResetViewTypes();
}
BENCHMARK(BM_ActivityLoadGrowth)->Arg(5000)->Arg(20000)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_FlatCostlyParticles30Frames(benchmark::State& state) {
    static const bool ready = [] {
        partsengine::ResetGlobalProjection(1280, 720);
        return surfacefactory::CreateSurfaceFactory() && decodecg::CreateDecodeCG();
    }();
    std::string file = flattools::CostlyParticlesFlat(16384, 32);
    auto flat = std::make_shared<partsengine::CFlatData>();
    if (!ready || !partsengine::ReadFlatFile(*flat, reinterpret_cast<uint8_t*>(file.data()), int64_t(file.size()))) {
        state.SkipWithError("the flat could not be read");
        return;
    }
    int64_t tries = 0, samples = 0;
    for (auto _ : state) {
        partsengine::CFlatNamePairTable pairs(nullptr);
        partsengine::CFlatPlayer player(nullptr, nullptr, &pairs);
        player.SetData(flat);
        for (int frame = 0; frame < 30; ++frame) {
            player.AddElapsed(34);
            partsengine::SDrawState record;
            player.PrepareDrawState(record, 0, 0, 0, 0);
            player.Update();
            player.SubmitPictures();
        }
        if (const partsengine::CFlatEmitter* emitter = player.GetRoot()->GetLayers()[0]->GetEmitter()) {
            tries = emitter->GetSpreadTryCount();
            samples = emitter->GetPathSampleCount();
        }
    }
    state.counters["spread_tries_a_frame"] = double(tries) / 30.0;
    state.counters["curve_samples_a_frame"] = double(samples) / 30.0;
    state.counters["goal_ms"] = 500.0;
}
BENCHMARK(BM_FlatCostlyParticles30Frames)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
