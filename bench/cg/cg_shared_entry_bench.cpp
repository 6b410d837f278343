// What a game pays for pictures it asks for by name from a CG archive whose
// names may share their stored bytes. A picture is bounded by its own header
// (16,777,216 pixels, 64 MiB as a surface), and the densest such picture the
// readers take, a flat grey PNG of 16384 x 1024, is about 16 KB. An
// archive's table may point any number of names at one such entry; each
// name is decoded and cached on its own. Rows load k distinct names:
//   shared   every name over the same offset and size (the archive holds one
//            picture and a table of 64 names),
//   distinct every name its own picture, as many as fit in 1 MB (k = 64
//            there loads all of them),
// and either hold every surface, as sprites showing them do, or let each go
// once loaded, as scenes shown in turn do (the cache then keeps what its
// budget allows). What one archive file's pictures hold while they live is
// at most 256 bytes a byte of the file and 256 MiB (four of these pictures):
// held names past it are refused before they are decoded. peak_MB is the
// resident peak above the row's start, loaded and refused the names that
// loaded and those refused, archive_KB the archive file's size,
// pictures_in_1MB how many distinct pictures fit in 1 MB, table_bytes_a_name
// what a shared name adds to the file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_peak.h"
#include "bench/bench_spelling.h"
#include "bench/cg/cg_bench_folder.h"
#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "cg/manager/cg_manager.h"
#include "foundation/filesystem.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_file.h"
#include "graphics/surface_factory.h"
#include "tools/cg/cg_writers.h"
#include "tools/qpk/qpk_writer.h"

namespace {

using cgbench::Bomb;
using cgbench::CBenchFolder;
using cgbench::Entered;
using cgbench::Name;
namespace stdfs = std::filesystem;

constexpr int kSharedNames = 64;
constexpr size_t kArchiveSize = 1000000;  // the rule's 1 MB
constexpr char kSharedArchive[] = "sharedCG.qpk";
constexpr char kDistinctArchive[] = "distinctCG.qpk";

// The game folder holding both archives, made once for the whole run.
class CBombFolder : public CBenchFolder {
public:
    CBombFolder() : CBenchFolder("tovar-cg-shared-bench-") {
        const std::string bomb = Bomb(0x00);
        bombBytes = bomb.size();
        sharedFileBytes = WriteUnderManyNames(kSharedArchive, bomb, kSharedNames);

        // Pictures stored apart (their fill repeats every 256), added while
        // the file stays within 1 MB.
        qpktools::CQPKWriter distinct;
        for (int i = 0; i < 4096; ++i) {
            distinct.Add(Name(i), Bomb(uint8_t(i)));
            if (distinct.Build().size() > kArchiveSize) {
                distinct.Entries().pop_back();
                break;
            }
        }
        distinctCount = int(distinct.Entries().size());
        distinct.WriteFile((m_folder / kDistinctArchive).string());
        distinctFileBytes = stdfs::file_size(m_folder / kDistinctArchive);
    }

    size_t bombBytes = 0;
    int distinctCount = 0;
    uintmax_t sharedFileBytes = 0;
    uintmax_t distinctFileBytes = 0;
};

// Args: k names, whether the archive's names share one entry, whether every
// surface is held to the row's end.
void BM_CGArchiveBombsByName(benchmark::State& state) {
    const CBombFolder& folder = Entered<CBombFolder>();
    const bool shared = state.range(1) != 0;
    const bool held = state.range(2) != 0;
    // Past the pictures 1 MB holds, every one of them.
    const int k = shared ? int(state.range(0)) : std::min(int(state.range(0)), folder.distinctCount);
    common::CInterfacePtr<qpkfactory::CQPKFile> archive(new qpkfactory::CQPKFile());
    if (!archive->Open(shared ? kSharedArchive : kDistinctArchive)) {
        state.SkipWithError("the archive did not open");
        return;
    }
    double peak = 0;
    int loaded = 0;
    for (auto _ : state) {
        const benchpeak::CPeakAbove meter;
        cgmanager::CCGManager manager;
        manager.Init(common::CInterfacePtr<IQPKFile>(archive.Get(), common::kAddRef), false);
        std::vector<common::CInterfacePtr<ISurface>> shown;
        loaded = 0;
        for (int i = 0; i < k; ++i) {
            common::CInterfacePtr<ISurface> surface = manager.LoadCG(Name(i));
            if (!surface.IsValid()) continue;
            ++loaded;
            if (held) shown.push_back(std::move(surface));
        }
        peak = meter.MegabytesAbove();
    }
    // Let go in turn, every name loads.
    if (!held && loaded != k) state.SkipWithError("a picture did not load");
    state.counters["names"] = double(k);
    state.counters["loaded"] = double(loaded);
    state.counters["refused"] = double(k - loaded);
    state.counters["peak_MB"] = peak;
    state.counters["archive_KB"] = double(shared ? folder.sharedFileBytes : folder.distinctFileBytes) / 1000.0;
    state.counters["entry_bytes"] = double(folder.bombBytes);
    state.counters["pictures_in_1MB"] = double(folder.distinctCount);
    // What each further name over the shared entry adds to the file.
    state.counters["table_bytes_a_name"] =
        double(folder.sharedFileBytes - folder.bombBytes) / double(kSharedNames);
}
BENCHMARK(BM_CGArchiveBombsByName)
    ->ArgNames({"k", "shared", "held"})
    ->ArgsProduct({{1, 4, 16, 64}, {1, 0}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A saved state's parts naming one picture (the bomb above), each in a
// spelling of its own: a case of each letter of "cg\\ev\\bomb", '/' for a
// backslash, or another extension; the archive finds its one entry under
// every one, and every surface is held, as the parts showing them hold them.
// After them the game shows a picture of its own from the same archive file
// (another name over the entry): other_loaded tells whether it still fits
// that file's room.
void BM_CGPictureSpelledManyWays(benchmark::State& state) {
    Entered<CBombFolder>();
    const int spellings = int(state.range(0));
    common::CInterfacePtr<qpkfactory::CQPKFile> archive(new qpkfactory::CQPKFile());
    if (!archive->Open(kSharedArchive)) return state.SkipWithError("the archive did not open");
    std::vector<std::string> names;
    for (int i = 0; i < spellings; ++i) {
        const std::string bare = Name(0).substr(0, Name(0).rfind('.'));
        std::string name = benchspelling::CaseSpelling(bare, i >> 1) + (i % 2 ? ".png" : ".qnt");
        if (i % 4 == 3) name[2] = '/';
        names.push_back(name);
    }
    double peak = 0;
    int loaded = 0;
    bool otherLoaded = false;
    for (auto _ : state) {
        const benchpeak::CPeakAbove meter;
        cgmanager::CCGManager manager;
        manager.Init(common::CInterfacePtr<IQPKFile>(archive.Get(), common::kAddRef), false);
        std::vector<common::CInterfacePtr<ISurface>> shown;
        for (const std::string& name : names)
            if (common::CInterfacePtr<ISurface> surface = manager.LoadCG(name); surface.IsValid())
                shown.push_back(std::move(surface));
        loaded = int(shown.size());
        otherLoaded = manager.LoadCG(Name(1)).IsValid();
        peak = meter.MegabytesAbove();
    }
    state.counters["spellings"] = double(spellings);
    state.counters["loaded"] = double(loaded);
    state.counters["other_loaded"] = otherLoaded ? 1 : 0;
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_CGPictureSpelledManyWays)->Arg(1)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

// Pictures that decode whole and then fail, asked for again: a flat grey PNG
// of 16384 x 1024 whose end chunk is cut off (every row is decoded before
// the read finds the file short) and a progressive 4096 x 4096 JPEG of as
// many scans as the reader takes whose end marker is a second frame header
// (every scan is read before the stream fails). A game asks for a picture
// whenever a part names it: a saved state of thousands of parts naming one
// such name, or an archive of thousands of names over one such entry. Rows
// ask `asks` times, of one name or of as many names over the entry's one
// stored range; failed counts the asks that gave nothing (all of them).
class CFailingFolder : public CBenchFolder {
public:
    CFailingFolder() : CBenchFolder("tovar-cg-failing-bench-") {
        std::string png = Bomb(0x00);
        png.resize(png.size() - 12);  // the IEND chunk
        std::vector<uint8_t> grey(size_t(4096) * 4096 * 4, 0x80);
        std::vector<uint8_t> jpeg =
            cgtools::WriteProgressiveJPEG(cgtools::SPixels{4096, 4096, std::move(grey)}, decodecg::kMaxJPEGScans);
        jpeg.resize(jpeg.size() - 2);
        // A second start of frame where the end of the image was.
        const uint8_t frame[] = {0xFF, 0xC2, 0x00, 0x11, 0x08, 0x10, 0x00, 0x10, 0x00, 0x03,
                                 0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xD9};
        jpeg.insert(jpeg.end(), std::begin(frame), std::end(frame));
        pngFileBytes = WriteUnderManyNames(kFailingPNGArchive, png, kFailingNames);
        jpegFileBytes = WriteUnderManyNames(kFailingJPEGArchive, std::string(jpeg.begin(), jpeg.end()), kFailingNames);
    }

    static constexpr int kFailingNames = 256;
    static constexpr const char* kFailingPNGArchive = "failingPNG.qpk";
    static constexpr const char* kFailingJPEGArchive = "failingJPEG.qpk";
    uintmax_t pngFileBytes = 0;
    uintmax_t jpegFileBytes = 0;
};

// Args: asks, whether each ask names a name of its own over the entry, the
// picture (0 the PNG, 1 the JPEG).
void BM_CGFailingPictureAskedAgain(benchmark::State& state) {
    const CFailingFolder& folder = Entered<CFailingFolder>();
    const int asks = int(state.range(0));
    const bool byName = state.range(1) != 0;
    const bool jpeg = state.range(2) != 0;
    common::CInterfacePtr<qpkfactory::CQPKFile> archive(new qpkfactory::CQPKFile());
    if (!archive->Open(jpeg ? CFailingFolder::kFailingJPEGArchive : CFailingFolder::kFailingPNGArchive)) {
        state.SkipWithError("the archive did not open");
        return;
    }
    int failed = 0;
    for (auto _ : state) {
        cgmanager::CCGManager manager;
        manager.Init(common::CInterfacePtr<IQPKFile>(archive.Get(), common::kAddRef), false);
        failed = 0;
        for (int i = 0; i < asks; ++i)
            if (!manager.LoadCG(Name(byName ? i % CFailingFolder::kFailingNames : 0)).IsValid()) ++failed;
    }
    if (failed != asks) state.SkipWithError("a failing picture loaded");
    state.counters["asks"] = double(asks);
    state.counters["failed"] = double(failed);
    state.counters["archive_KB"] = double(jpeg ? folder.jpegFileBytes : folder.pngFileBytes) / 1000.0;
}
BENCHMARK(BM_CGFailingPictureAskedAgain)
    ->ArgNames({"asks", "names", "jpeg"})
    ->ArgsProduct({{1, 16, 256}, {0, 1}, {0}})
    ->ArgsProduct({{1, 4, 16}, {0, 1}, {1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
