// A save is written whole to a temporary file beside it and renamed over it;
// a later write of the same file looks through its folder for temporary
// files of that file that killed writers left. The folder's look costs a
// walk of its entries, timed here beside the write itself in a save folder
// of n other files and of 2n (processor time of the writing thread: the
// flush to the device is waiting, the same in both).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_clock.h"
#include "foundation/filesystem.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"

namespace {

using benchclock::ThreadSeconds;

// A fresh folder holding `files` small files besides the save, removed with
// it when the object goes.
class CSaveFolder {
public:
    explicit CSaveFolder(int64_t files) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tovar-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) m_native = pattern;
        for (int64_t i = 0; i < files && !m_native.empty(); ++i) {
            if (std::FILE* f = std::fopen((m_native + "/slot" + std::to_string(i) + ".sav").c_str(), "wb")) {
                std::fputs("x", f);
                std::fclose(f);
            }
        }
        m_save = platform::fs::NativeToInternal(m_native + "/save.dat");
    }
    ~CSaveFolder() {
        std::error_code ignored;
        if (!m_native.empty()) std::filesystem::remove_all(m_native, ignored);
    }
    CSaveFolder(const CSaveFolder&) = delete;
    CSaveFolder& operator=(const CSaveFolder&) = delete;
    const std::string& Save() const { return m_save; }

private:
    std::string m_native;
    std::string m_save;
};

// A 64 KiB save written in a folder of n files and of 2n.
void BM_SaveWriteInAFolderOfFilesGrowth(benchmark::State& state) {
    const CSaveFolder single(state.range(0)), twice(2 * state.range(0));
    const std::string image(64 << 10, 's');
    double singleSeconds = 0.0, twiceSeconds = 0.0;
    for (auto _ : state) {
        double start = ThreadSeconds();
        benchmark::DoNotOptimize(platform::fs::WriteFileAtomic(single.Save(), image.data(), image.size()));
        singleSeconds += ThreadSeconds() - start;
        start = ThreadSeconds();
        benchmark::DoNotOptimize(platform::fs::WriteFileAtomic(twice.Save(), image.data(), image.size()));
        twiceSeconds += ThreadSeconds() - start;
    }
    state.counters["n_ms"] = benchmark::Counter(singleSeconds * 1e3 / double(state.iterations()));
    state.counters["ratio_2n_to_n"] = singleSeconds > 0.0 ? twiceSeconds / singleSeconds : 0.0;
}
BENCHMARK(BM_SaveWriteInAFolderOfFilesGrowth)->Arg(16)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
