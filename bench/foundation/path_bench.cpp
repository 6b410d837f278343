// A script names any path it likes: a deep one is converted to the system's
// form and asked about, and refused, in time that follows its length.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_clock.h"
#include "foundation/filesystem.h"
#include "platform/fs/file_ops.h"

namespace {

using benchclock::ThreadSeconds;

// "\made\d\d...": levels below a folder that is not there.
std::string DeepPath(int64_t levels) {
    std::string path = "\\made";
    path.reserve(size_t(levels) * 2 + 8);
    for (int64_t level = 1; level < levels; ++level) path += "\\d";
    return path;
}

// The status of a missing path of n levels and of 2n, side by side, and
// the making of its folder tree (refused): 300,000 levels (600 KB) took
// minutes while each level's name was joined to a copy of the path so far.
void BM_DeepPathStatusGrowth(benchmark::State& state) {
    const bool make = state.range(1) != 0;
    const std::string single = DeepPath(state.range(0)), twice = DeepPath(2 * state.range(0));
    const auto ask = [make](const std::string& path) {
        if (make) {
            benchmark::DoNotOptimize(filesystem::CreateFolderTree(path));
        } else {
            platform::fs::SFileStatus status;
            benchmark::DoNotOptimize(platform::fs::GetFileStatus(path, status));
        }
    };
    double singleSeconds = 0.0, twiceSeconds = 0.0;
    for (auto _ : state) {
        double start = ThreadSeconds();
        ask(single);
        singleSeconds += ThreadSeconds() - start;
        start = ThreadSeconds();
        ask(twice);
        twiceSeconds += ThreadSeconds() - start;
    }
    state.counters["ratio_2n_to_n"] = singleSeconds > 0.0 ? twiceSeconds / singleSeconds : 0.0;
}
BENCHMARK(BM_DeepPathStatusGrowth)
    ->Args({8192, 0})
    ->Args({150000, 0})
    ->Args({8192, 1})
    ->Args({150000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
