// Asynchronous loads whose asker lets go before the worker reaches them: a
// part given one picture after another (a script walking a save's list of
// names through one part), parts removed while their pictures still wait.
// Each row asks `loads` different pictures of 512 x 512 at once, n and 2n
// side by side, and either keeps every surface it was given (`kept`, the
// reference: each picture is wanted) or lets go of each at once (`let_go`).
// worker_ms is the processor time from the first ask until the worker is
// idle again, decoded the pictures the archive gave whole, peak_MB the
// resident peak above the row's start.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_peak.h"
#include "bench/cg/cg_bench_folder.h"
#include "cg/manager/cg_manager.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_file.h"
#include "tools/qpk/memory_archive.h"
#include "tools/settings_main_system.h"

namespace cgasyncbench {

using common::CInterfacePtr;

constexpr char kArchive[] = "asyncCG.qpk";
constexpr int kMostLoads = 256;
constexpr int32_t kSide = 512;

std::string PictureName(int i) { return "cg\\async" + std::to_string(i); }

class CAsyncFolder : public cgbench::CBenchFolder {
public:
    CAsyncFolder() : CBenchFolder("tovar-cg-async-bench-") {
        qpktools::CQPKWriter writer;
        for (int i = 0; i < kMostLoads; ++i) {
            const std::vector<uint8_t> png = cgtools::WritePNG(cgtools::MakePattern(kSide, kSide, uint32_t(i)));
            writer.Add(PictureName(i) + ".png", std::string(png.begin(), png.end()));
        }
        writer.WriteFile((m_folder / kArchive).string());
    }
};

// Counts the whole entries the worker reads.
class CCountingArchive final : public qpktools::CArchiveStandIn {
public:
    explicit CCountingArchive(const CInterfacePtr<IQPKFile>& real) : m_real(real) {}
    IMemory* LoadEx(const char* name, uint32_t limit) override { return m_real->LoadEx(name, limit); }
    IMemory* Load(const char* name) override {
        ++loads;
        return m_real->Load(name);
    }
    bool Exists(const char* name) override { return m_real->Exists(name); }
    std::string GetEntryFile(const char* name) override { return m_real->GetEntryFile(name); }

    std::atomic<int> loads{0};

private:
    CInterfacePtr<IQPKFile> m_real;
};

// Args: loads, whether the surfaces are kept.
void BM_CGAsyncLoadsLetGoGrowth(benchmark::State& state) {
    cgbench::Entered<CAsyncFolder>();
    const int loads = int(state.range(0));
    const bool kept = state.range(1) != 0;
    toolsupport::CRecordingOutputLog log;
    toolsupport::CSettingsMainSystem system({}, &log);
    IMainSystem* const oldSystem = mainsystem::GetMainSystem();
    mainsystem::SetMainSystem(&system);
    AcquireOutputLog();
    CInterfacePtr<qpkfactory::CQPKFile> real(new qpkfactory::CQPKFile());
    if (!real->Open(kArchive)) {
        state.SkipWithError("the archive did not open");
        return;
    }
    double peak = 0, seconds = 0;
    int decoded = 0;
    for (auto _ : state) {
        const benchpeak::CPeakAbove meter;
        CInterfacePtr<CCountingArchive> archive(
            new CCountingArchive(CInterfacePtr<IQPKFile>(real.Get(), common::kAddRef)));
        cgmanager::CCGManager manager;
        manager.Init(CInterfacePtr<IQPKFile>(archive.Get(), common::kAddRef), false);
        std::vector<CInterfacePtr<ISurface>> shown;
        const std::clock_t start = std::clock();
        for (int i = 0; i < loads; ++i) {
            CInterfacePtr<ISurface> s = manager.LoadCGAsync(PictureName(i));
            if (kept) shown.push_back(std::move(s));
        }
        while (manager.IsAnyLoadPending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
        decoded = archive->loads;
        peak = meter.MegabytesAbove();
    }
    state.SetLabel(kept ? "kept" : "let_go");
    state.counters["loads"] = double(loads);
    state.counters["worker_ms"] = seconds * 1000.0;
    state.counters["decoded"] = double(decoded);
    state.counters["peak_MB"] = peak;
    ResetOutputLog();
    mainsystem::SetMainSystem(oldSystem);
}
BENCHMARK(BM_CGAsyncLoadsLetGoGrowth)
    ->ArgNames({"loads", "kept"})
    ->ArgsProduct({{kMostLoads / 2, kMostLoads}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace cgasyncbench
