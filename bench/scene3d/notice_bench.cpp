// What a file's bad elements cost in notices: the bytes a build or a
// worker's failures show (log mode, through the log's debugger output leg)
// and the time it takes, at n and 2n elements.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "exdata/ex_create.h"
#include "foundation/usernotice.h"
#include "scene3d/error_report.h"
#include "scene3d/particles/particle.h"
#include "tools/scene3d/particle_effect_writer.h"

#include "bench/bench_log_bytes.h"
#include "bench_resources.h"

namespace {

// Log mode for the bench's life: a notice is written to the log, never a box.
class CLoggedNotices {
public:
    CLoggedNotices() { usernotice::SetLogMode(true); }
    ~CLoggedNotices() { usernotice::SetLogMode(false); }
    CLoggedNotices(const CLoggedNotices&) = delete;
    CLoggedNotices& operator=(const CLoggedNotices&) = delete;

    long Take() { return m_log.Take(); }

private:
    benchlog::CLogBytes m_log;
};

// A view build of an effect of n billboard emitters of one particle each,
// every one naming a texture of its own that is not there (arg 0), or all
// naming the same one (arg 1): each emitter looks for its files in the build.
void BM_BillboardTexturesMissingNoticesGrowth(benchmark::State& state) {
    const int emitters = static_cast<int>(state.range(0));
    const bool sameName = state.range(1) != 0;
    scene3dtools::SEffectText text;
    for (int i = 0; i < emitters; ++i) {
        const std::string texture = sameName ? std::string("gone") : "gone" + std::to_string(i);
        text.emitters.push_back(
            scene3dtools::SEmitterText(std::to_string(i)).String("テクスチャ", texture).Int("個数", 1));
    }
    const std::string ex = scene3dtools::WriteEffectEXText(text);
    const common::CInterfacePtr<IEXReader> reader = exfile::CreateTextEXReader(ex.data(), ex.size());
    varrowengine::CParticleEffect effect("bench\\fx");
    if (!effect.LoadFromEX(reader.Get())) {
        state.SkipWithError("the effect does not load");
        return;
    }
    SBenchResources resources;
    resources.OpenResources();
    CLoggedNotices notices;
    long noticeBytes = 0;
    for (auto _ : state) {
        varrowengine::SParticleBuild build;
        build.effect = &effect;
        build.textures = resources.textures.get();
        std::vector<std::unique_ptr<varrowengine::CEmitterInstance>> top;
        benchmark::DoNotOptimize(varrowengine::CreateTopLevelEmitters(build, top));
        noticeBytes = notices.Take();
    }
    state.counters["notice_bytes"] = double(noticeBytes);
    state.counters["effect_bytes"] = double(ex.size());
}
BENCHMARK(BM_BillboardTexturesMissingNoticesGrowth)
    ->Args({8192, 0})
    ->Args({16384, 0})
    ->Args({8192, 1})
    ->Args({16384, 1})
    ->Unit(benchmark::kMillisecond);

// n failures reported on another thread, shown by the next scope's end.
void BM_WorkerErrorsShownGrowth(benchmark::State& state) {
    const int64_t failures = state.range(0);
    CLoggedNotices notices;
    long noticeBytes = 0;
    for (auto _ : state) {
        std::thread worker([failures] {
            for (int64_t i = 0; i < failures; ++i)
                varrowengine::ReportError("bench\\model" + std::to_string(i) + ".pol could not be read");
        });
        worker.join();
        {
            varrowengine::CDeferredErrorScope scope;
        }
        noticeBytes = notices.Take();
    }
    state.counters["notice_bytes"] = double(noticeBytes);
}
BENCHMARK(BM_WorkerErrorsShownGrowth)->Arg(1 << 17)->Arg(1 << 18)->Unit(benchmark::kMillisecond);

}  // namespace
