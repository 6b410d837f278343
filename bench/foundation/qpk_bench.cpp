// Opening a large packed archive and looking its entries up. Every name of a
// version-3 table costs one generator seeding, so the open is compared with
// the same number of plain hash-map inserts of short strings. And what the
// worst archive at the entry-table cap costs to open: the most entries such a
// table can hold (memory: see the memory tests).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/filesystem.h"
#include "foundation/main_system.h"
#include "bench/bench_peak.h"
#include "foundation/qpk/qpk_factory.h"
#include "foundation/qpk/qpk_file.h"
#include "tools/qpk/qpk_limit_tables.h"
#include "tools/qpk/qpk_writer.h"

namespace {

namespace stdfs = std::filesystem;

constexpr int kEntryCount = 100000;
constexpr char kArchiveName[] = "bench.qpk";
constexpr char kCapArchiveName[] = "cap.qpk";
constexpr char kFailingArchiveName[] = "failing.qpk";

std::string RandomBytes(size_t size) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

std::string EntryName(int i) {
    char name[48];
    std::snprintf(name, sizeof name, "cg\\ev%03d\\Image_%06d.png", i % 997, i);
    return name;
}

// The game folder holding the archive, made once for the whole run.
class CArchiveFolder {
public:
    CArchiveFolder() {
        std::random_device rd;
        m_folder = stdfs::temp_directory_path() / ("tovar-qpk-bench-" + std::to_string(rd()));
        stdfs::create_directories(m_folder);
        mainsystem::SetGameFolder(filesystem::NativeToInternalPath(m_folder.string()));
        qpktools::CQPKWriter writer;
        writer.Options().version = 3;
        for (int i = 0; i < kEntryCount; ++i) writer.Add(EntryName(i), "");
        writer.WriteFile((m_folder / kArchiveName).string());

        qpktools::CQPKWriter cap;
        cap.Options().version = 2;
        int32_t count = 0;
        cap.Options().tableOverride =
            qpktools::DistinctNamesTableV2(static_cast<size_t>(qpkfactory::kMaxTableSize), count);
        cap.Options().entryCountOverride = count;
        cap.WriteFile((m_folder / kCapArchiveName).string());

        // A file within the rule whose table, 16 times its size, fails at
        // its last entry: every entry before it is read at each open.
        qpktools::CQPKWriter failing;
        failing.Options().version = 2;
        failing.Add("pad", RandomBytes(1u << 19));
        const std::string table = qpktools::DistinctNamesTableV2(size_t(16) << 19, count);
        failing.Options().tableOverride = table;
        failing.Options().entryCountOverride = count + 1;
        failing.WriteFile((m_folder / kFailingArchiveName).string());
    }
    ~CArchiveFolder() {
        std::error_code ec;
        stdfs::remove_all(m_folder, ec);
    }

    const stdfs::path& Folder() const { return m_folder; }

private:
    stdfs::path m_folder;
};

const CArchiveFolder& EnsureArchive() {
    static CArchiveFolder folder;
    return folder;
}

// Patch archives of one entry each, every one replacing an entry of the
// 100k-entry archive, beside it in the game folder.
constexpr int kPatchCount = 2048;

std::string PatchName(int i) { return "patch" + std::to_string(i) + ".qpk"; }

void EnsurePatches() {
    static const bool written = [] {
        const stdfs::path folder = EnsureArchive().Folder();
        for (int i = 0; i < kPatchCount; ++i) {
            qpktools::CQPKWriter patch;
            patch.Options().version = 3;
            patch.Add(EntryName(i * 37 % kEntryCount), "patched");
            patch.WriteFile((folder / PatchName(i)).string());
        }
        return true;
    }();
    (void)written;
}

void BM_QPKOpen100kV3(benchmark::State& state) {
    EnsureArchive();
    for (auto _ : state) {
        common::CInterfacePtr<qpkfactory::CQPKFile> archive(new qpkfactory::CQPKFile());
        if (!archive->Open(kArchiveName)) state.SkipWithError("the archive did not open");
        benchmark::DoNotOptimize(archive->GetEntryCount());
    }
}
BENCHMARK(BM_QPKOpen100kV3)->Unit(benchmark::kMillisecond);

void BM_QPKOpenMostEntriesAtTheTableCap(benchmark::State& state) {
    EnsureArchive();
    for (auto _ : state) {
        common::CInterfacePtr<qpkfactory::CQPKFile> archive(new qpkfactory::CQPKFile());
        if (!archive->Open(kCapArchiveName)) state.SkipWithError("the archive did not open");
        state.counters["entries"] = archive->GetEntryCount();
    }
}
BENCHMARK(BM_QPKOpenMostEntriesAtTheTableCap)->Unit(benchmark::kMillisecond);

void BM_QPKExists(benchmark::State& state) {
    EnsureArchive();
    common::CInterfacePtr<qpkfactory::CQPKFile> archive(new qpkfactory::CQPKFile());
    if (!archive->Open(kArchiveName)) state.SkipWithError("the archive did not open");
    // Names in the form callers use: another case, a slash, another extension.
    std::vector<std::string> names;
    for (int i = 0; i < 1024; ++i) {
        const int n = i * 97 % kEntryCount;
        char name[48];
        std::snprintf(name, sizeof name, "CG/EV%03d/IMAGE_%06d.qnt", n % 997, n);
        names.emplace_back(name);
    }
    if (!archive->Exists(names[5].c_str())) state.SkipWithError("the names are not found");
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(archive->Exists(names[i++ & 1023].c_str()));
}
BENCHMARK(BM_QPKExists)->Unit(benchmark::kNanosecond);

// A script calling the open of a failing archive every frame: the first
// open (a new archive object each time) beside the opens after it.
void BM_QPKFailingArchiveOpenedAgain(benchmark::State& state) {
    EnsureArchive();
    common::CInterfacePtr<qpkfactory::CQPKFile> again(new qpkfactory::CQPKFile());
    (void)again->Open(kFailingArchiveName);
    for (auto _ : state) {
        if (state.range(0) == 0) {
            common::CInterfacePtr<qpkfactory::CQPKFile> archive(new qpkfactory::CQPKFile());
            if (archive->Open(kFailingArchiveName)) state.SkipWithError("the archive opened");
        } else if (again->Open(kFailingArchiveName)) {
            state.SkipWithError("the archive opened");
        }
    }
    state.counters["entries"] = again->GetEntryCount();
    state.SetLabel(state.range(0) == 0 ? "first open" : "opened again");
}
BENCHMARK(BM_QPKFailingArchiveOpenedAgain)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A script opening a name no file has into a new slot each time: what the
// factory keeps afterwards (an empty archive a slot before, nothing now).
// Args: slots (n and 2n).
void BM_QPKMissingNamesIntoNewSlots(benchmark::State& state) {
    EnsureArchive();
    double kept = 0;
    for (auto _ : state) {
        const double before = benchpeak::HeapMegabytes();
        common::CInterfacePtr<qpkfactory::CQPKFactory> factory(new qpkfactory::CQPKFactory());
        for (int64_t slot = 0; slot < state.range(0); ++slot)
            if (factory->Open(int(slot), "missing.qpk")) state.SkipWithError("the archive opened");
        kept = benchpeak::HeapMegabytes() - before;
    }
    state.counters["slots"] = double(state.range(0));
    state.counters["kept_MB"] = kept;
}
BENCHMARK(BM_QPKMissingNamesIntoNewSlots)->Arg(100000)->Arg(200000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Patch archives opened over the 100k-entry archive, each replacing one of
// its entries: n and 2n patches. The base is opened and let go outside the
// timing.
void BM_QPKPatchesOverABaseArchive(benchmark::State& state) {
    EnsurePatches();
    const int patches = static_cast<int>(state.range(0));
    common::CInterfacePtr<qpkfactory::CQPKFile> archive;
    for (auto _ : state) {
        state.PauseTiming();
        archive.Attach(new qpkfactory::CQPKFile());
        if (!archive->Open(kArchiveName)) state.SkipWithError("the archive did not open");
        state.ResumeTiming();
        for (int i = 0; i < patches; ++i)
            if (!archive->Open(PatchName(i))) state.SkipWithError("a patch did not open");
        benchmark::DoNotOptimize(archive->GetEntryCount());
    }
    state.counters["patches"] = patches;
}
BENCHMARK(BM_QPKPatchesOverABaseArchive)->Arg(kPatchCount / 2)->Arg(kPatchCount)->Unit(benchmark::kMillisecond);

// A script opening its patch list again each frame: n and 2n names, all
// opened before.
void BM_QPKPatchesOpenedAgain(benchmark::State& state) {
    EnsurePatches();
    const int patches = static_cast<int>(state.range(0));
    common::CInterfacePtr<qpkfactory::CQPKFile> archive(new qpkfactory::CQPKFile());
    for (int i = 0; i < patches; ++i)
        if (!archive->Open(PatchName(i))) state.SkipWithError("a patch did not open");
    for (auto _ : state)
        for (int i = 0; i < patches; ++i) benchmark::DoNotOptimize(archive->Open(PatchName(i)));
    state.counters["patches"] = patches;
}
BENCHMARK(BM_QPKPatchesOpenedAgain)->Arg(kPatchCount / 2)->Arg(kPatchCount)->Unit(benchmark::kMicrosecond);

// Reference: the plain cost of building a name map of the same size.
void BM_Reference_HashMapInsert100kShortStrings(benchmark::State& state) {
    std::vector<std::string> names;
    for (int i = 0; i < kEntryCount; ++i) names.push_back(EntryName(i));
    for (auto _ : state) {
        std::unordered_map<std::string, int> map;
        for (int i = 0; i < kEntryCount; ++i) map.emplace(names[size_t(i)], i);
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(BM_Reference_HashMapInsert100kShortStrings)->Unit(benchmark::kMillisecond);

}  // namespace
