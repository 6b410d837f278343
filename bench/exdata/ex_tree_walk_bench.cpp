// How a walk by position over a tree's children and over a source's
// top-level definitions grows, one core: each iteration loads an image of n
// and one of 2n (not timed), then walks each by index, the count asked at
// every turn as loaders write it, and shows the ratio of the walks'
// processor times (goal: at most 2.5, where the walk from the first child
// for every index showed 4) and the children visited for each.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/bench_clock.h"
#include "exdata/define_tree.h"
#include "exdata/ex_binary_analyser.h"
#include "exdata/ex_reader.h"
#include "foundation/strings.h"
#include "tools/ex/ex_limit_images.h"

namespace {

using benchclock::ThreadSeconds;

// Loads the image, walks the values of the tree (or of the source when
// tree is empty) by position; the walk's processor seconds.
double WalkSeconds(const std::string& image, const char* tree, int64_t& walked) {
    auto* reader = new exfile::CEXReader();
    const common::CInterfacePtr<IEXReader> holder(reader);
    if (!reader->GetAnalyser().LoadBinaryMemory(image.data(), image.size(), reader->GetDefinitions())) return 0.0;
    const double start = ThreadSeconds();
    IEXTreeReader* node = *tree ? reader->Find(tree) : static_cast<IEXTreeReader*>(reader);
    common::CStringWrapper name;
    for (int n = 0; node && n < node->GetValueCount(); ++n) walked += node->GetValueName(&name, n) ? 1 : 0;
    return ThreadSeconds() - start;
}

void RunWalkGrowth(benchmark::State& state, const std::string& single, const std::string& twice, const char* tree) {
    double singleSeconds = 0.0, twiceSeconds = 0.0;
    int64_t walked = 0;
    const uint64_t before = exfile::OrdinalVisits();
    for (auto _ : state) {
        singleSeconds += WalkSeconds(single, tree, walked);
        twiceSeconds += WalkSeconds(twice, tree, walked);
    }
    state.counters["ratio_2n_to_n"] = singleSeconds > 0.0 ? twiceSeconds / singleSeconds : 0.0;
    state.counters["visits_per_child"] = walked > 0 ? double(exfile::OrdinalVisits() - before) / double(walked) : 0.0;
}

void BM_TreeWalkByPositionGrowth(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    const std::string single = extools::WriterOfBody(extools::ValueTreeRecord("t", n), 1).Build();
    const std::string twice = extools::WriterOfBody(extools::ValueTreeRecord("t", 2 * n), 1).Build();
    RunWalkGrowth(state, single, twice, "t");
}
BENCHMARK(BM_TreeWalkByPositionGrowth)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_SourceWalkByPositionGrowth(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    const std::string single = extools::WriterOfBody(extools::IntRecords("d", n), n).Build();
    const std::string twice = extools::WriterOfBody(extools::IntRecords("d", 2 * n), 2 * n).Build();
    RunWalkGrowth(state, single, twice, "");
}
BENCHMARK(BM_SourceWalkByPositionGrowth)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
