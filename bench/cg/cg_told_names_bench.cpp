// What the CG manager keeps after a saved state named many distinct missing
// pictures, each told once by the part that asked for it: a 1 MB state holds
// some 50,000 such names. Rows tell `names` names (n and 2n side by side) in
// each of `loads` states loaded in turn, each naming its own. kept_MB is the
// heap the manager still holds once the loads are over, above what it held
// before them; lines the lines the names let through.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/bench_peak.h"
#include "bench/cg/cg_bench_folder.h"
#include "cg/manager/cg_manager.h"
#include "foundation/qpk/qpk_file.h"
#include "tools/settings_main_system.h"

namespace {

using common::CInterfacePtr;

constexpr char kToldNamesArchive[] = "toldnamesCG.qpk";

class CToldNamesFolder : public cgbench::CBenchFolder {
public:
    CToldNamesFolder() : CBenchFolder("tovar-cg-toldnames-bench-") {
        qpktools::CQPKWriter writer;
        const std::vector<uint8_t> png = cgtools::WritePNG(cgtools::MakePattern(4, 4, 3));
        writer.Add("cg\\small.png", std::string(png.begin(), png.end()));
        writer.WriteFile((m_folder / kToldNamesArchive).string());
    }
};

// Args: names a load, loads.
void BM_CGMissingNamesToldKept(benchmark::State& state) {
    cgbench::Entered<CToldNamesFolder>();
    const int64_t names = state.range(0);
    const int64_t loads = state.range(1);
    toolsupport::CSettingsMainSystem system({}, nullptr);
    IMainSystem* const oldSystem = mainsystem::GetMainSystem();
    mainsystem::SetMainSystem(&system);
    CInterfacePtr<qpkfactory::CQPKFile> archive(new qpkfactory::CQPKFile());
    if (!archive->Open(kToldNamesArchive)) {
        state.SkipWithError("the archive did not open");
        return;
    }
    double kept = 0;
    int64_t lines = 0;
    for (auto _ : state) {
        cgmanager::CCGManager manager;
        manager.Init(CInterfacePtr<IQPKFile>(archive.Get(), common::kAddRef), false);
        lines = 0;
        const double before = benchpeak::HeapMegabytes();
        for (int64_t load = 0; load < loads; ++load)
            for (int64_t i = 0; i < names; ++i)
                lines += manager.IsFirstLoadFailure("cg\\ev\\gone" + std::to_string(load) + "_" + std::to_string(i));
        kept = benchpeak::HeapMegabytes() - before;
    }
    state.counters["names"] = double(names);
    state.counters["loads"] = double(loads);
    state.counters["kept_MB"] = kept;
    state.counters["lines"] = double(lines);
    mainsystem::SetMainSystem(oldSystem);
}
BENCHMARK(BM_CGMissingNamesToldKept)
    ->ArgNames({"names", "loads"})
    ->ArgsProduct({{25000, 50000}, {1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
