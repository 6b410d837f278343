// What a game pays each frame for a CG it asks for again: parts made from a
// saved state, a numeral rebuilt for each new value, a script that sets the
// same name every frame. Rows ask `frames` times (n and 2n side by side) and
// keep, as parts would, what each ask gave:
//   small     a small picture, cached (the reference),
//   pair      two of the largest pictures the readers take (16384 x 1024,
//             64 MiB each: the cache's budget holds one), both shown, asked
//             in turn,
//   canvas    a padded CG of 16384 x 512 inside a canvas of 16384 x 1024,
//             shown without its margins by a new part each frame, as the
//             part does: the picture, then the canvas copy every such part
//             shares,
//   widecut   a cut-out larger than its source, refused,
//   chain     eight differences each over the next, each with the most
//             flags a difference may hold (1 MiB), the last one's base
//             missing,
//   loop      two such differences over each other.
// first_ms is the processor time of the first two asks (the parts shown),
// ms_a_frame that of each later ask, copies the canvas copies
// made, refused the asks that gave nothing, log_lines the lines the manager
// wrote, peak_MB the resident peak above the row's start, archive_KB the
// archive's size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_peak.h"
#include "bench/cg/cg_bench_folder.h"
#include "cg/manager/cg_manager.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_file.h"
#include "graphics/surface_factory.h"
#include "tools/cg/cg_description_writer.h"
#include "tools/settings_main_system.h"

namespace {

using cgbench::Bomb;
using common::CInterfacePtr;

enum ECase : int64_t { kSmall, kPair, kCanvas, kWideCut, kChain, kLoop };
constexpr const char* kCaseNames[] = {"small", "pair", "canvas", "widecut", "chain", "loop"};
constexpr char kArchive[] = "askagainCG.qpk";
constexpr int kChainLength = 8;
// Flags of the largest difference picture: a tile each, after the count.
constexpr int32_t kMostFlags = (16384 / 16) * (16384 / 16);

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

std::string ChainName(int i) { return "cg\\chain" + std::to_string(i); }

std::vector<uint8_t> ManyFlagsDifference(const std::string& base) {
    cgtools::SDCFSpec dcf;
    dcf.width = dcf.height = 16;
    dcf.baseName = base;
    dcf.flags.assign(size_t(kMostFlags), 1);
    dcf.picture = cgtools::WritePNG(cgtools::MakePattern(16, 16, 1));
    return cgtools::WriteDCF(dcf);
}

class CAskAgainFolder : public cgbench::CBenchFolder {
public:
    CAskAgainFolder() : CBenchFolder("tovar-cg-askagain-bench-") {
        qpktools::CQPKWriter writer;
        writer.Add("cg\\small.png", Bytes(cgtools::WritePNG(cgtools::MakePattern(64, 48, 3))));
        writer.Add("cg\\first.png", Bomb(0x10));
        writer.Add("cg\\second.png", Bomb(0x20));
        cgtools::SPCFSpec pcf;
        pcf.width = cgbench::kBombWidth;
        pcf.height = cgbench::kBombHeight;
        pcf.top = cgbench::kBombHeight / 2;
        pcf.name = "cg\\canvas";
        const std::string inner = Bomb(0x30, cgbench::kBombHeight / 2);
        pcf.picture.assign(inner.begin(), inner.end());
        writer.Add("cg\\canvas", Bytes(cgtools::WritePCF(pcf)));
        cgtools::SCCRSpec cut;
        cut.width = 65;
        cut.height = 48;
        cut.sourceName = "cg\\small.png";
        writer.Add("cg\\widecut", Bytes(cgtools::WriteCCR(cut)));
        for (int i = 0; i < kChainLength; ++i) writer.Add(ChainName(i), Bytes(ManyFlagsDifference(ChainName(i + 1))));
        writer.Add("cg\\loopa", Bytes(ManyFlagsDifference("cg\\loopb")));
        writer.Add("cg\\loopb", Bytes(ManyFlagsDifference("cg\\loopa")));
        writer.WriteFile((m_folder / kArchive).string());
        archiveBytes = cgbench::stdfs::file_size(m_folder / kArchive);
    }
    uintmax_t archiveBytes = 0;
};

// Args: the case, frames.
void BM_CGAskedAgainEachFrame(benchmark::State& state) {
    const CAskAgainFolder& folder = cgbench::Entered<CAskAgainFolder>();
    const auto which = ECase(state.range(0));
    const int frames = int(state.range(1));
    toolsupport::CRecordingOutputLog log;
    toolsupport::CSettingsMainSystem system({}, &log);
    IMainSystem* const oldSystem = mainsystem::GetMainSystem();
    mainsystem::SetMainSystem(&system);
    AcquireOutputLog();
    CInterfacePtr<qpkfactory::CQPKFile> archive(new qpkfactory::CQPKFile());
    if (!archive->Open(kArchive)) {
        state.SkipWithError("the archive did not open");
        return;
    }
    double peak = 0, seconds = 0, first = 0;
    int64_t refused = 0, copies = 0, lines = 0;
    for (auto _ : state) {
        const benchpeak::CPeakAbove meter;
        cgmanager::CCGManager manager;
        manager.Init(CInterfacePtr<IQPKFile>(archive.Get(), common::kAddRef), false);
        std::vector<CInterfacePtr<ISurface>> shown;
        refused = copies = 0;
        const size_t linesBefore = log.texts.size();
        std::clock_t start = std::clock();
        const auto ask = [&](const std::string& name) {
            CInterfacePtr<ISurface> s = manager.LoadCG(name);
            if (!s.IsValid()) {
                ++refused;
                return s;
            }
            if (which == kCanvas) {
                const CInterfacePtr<ICGInfo> info = manager.GetCGInfo(name);
                const auto make = [&]() -> CInterfacePtr<ISurface> {
                    ++copies;
                    CInterfacePtr<ISurface> canvas(surfacefactory::GetSurfaceFactory()->CreateSurface(
                        info->GetWidth(), info->GetHeight(), 32));
                    return canvas;
                };
                s = manager.LoadCGCopy(name, cgmanager::ECGCopy::Canvas, s.Get(), info->GetWidth(), info->GetHeight(),
                                       make);
                if (!s.IsValid()) ++refused;
            }
            return s;
        };
        for (int f = 0; f < frames; ++f) {
            if (f == 2) {
                first = double(std::clock() - start) / CLOCKS_PER_SEC;
                start = std::clock();
            }
            CInterfacePtr<ISurface> got;
            switch (which) {
            case kSmall: got = ask("cg\\small"); break;
            case kPair: got = ask(f % 2 ? "cg\\second" : "cg\\first"); break;
            case kCanvas: got = ask("cg\\canvas"); break;
            case kWideCut: got = ask("cg\\widecut"); break;
            case kChain: got = ask(ChainName(0)); break;
            case kLoop: got = ask("cg\\loopa"); break;
            }
            // Parts keep what they show; the pair's two parts are made once.
            if (got.IsValid() && (which != kPair || f < 2)) shown.push_back(std::move(got));
        }
        seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
        lines = int64_t(log.texts.size() - linesBefore);
        peak = meter.MegabytesAbove();
    }
    state.SetLabel(kCaseNames[which]);
    state.counters["frames"] = double(frames);
    state.counters["first_ms"] = first * 1000.0;
    state.counters["ms_a_frame"] = seconds * 1000.0 / double(frames - 2);
    state.counters["copies"] = double(copies);
    state.counters["refused"] = double(refused);
    state.counters["log_lines"] = double(lines);
    state.counters["peak_MB"] = peak;
    state.counters["archive_KB"] = double(folder.archiveBytes) / 1000.0;
    ResetOutputLog();
    mainsystem::SetMainSystem(oldSystem);
}
BENCHMARK(BM_CGAskedAgainEachFrame)
    ->ArgNames({"case", "frames"})
    ->ArgsProduct({{kSmall, kPair, kCanvas, kWideCut, kChain, kLoop}, {8, 16}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A loose JPEG of a debug folder whose size a script asks every frame (a
// part laid out by it): a megabyte of empty segments walked to find the
// frame header, none at the end (`noframe`) or one (`frame`). One ask
// beside 8.
class CLooseJPEGFolder : public cgbench::CBenchFolder {
public:
    CLooseJPEGFolder() : CBenchFolder("tovar-cg-loosejpeg-bench-") {
        const cgbench::stdfs::path folder = m_folder / "DebugData" / "01_First" / "CG";
        cgbench::stdfs::create_directories(folder);
        std::string walk("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
        while (walk.size() + 4 <= (1u << 20) - 32) walk += std::string("\xFF\xE0\x00\x02", 4);
        WriteFile(folder / "noframe.jpg", walk);
        // A baseline frame header of 640 x 480 after the walk.
        WriteFile(folder / "frame.jpg", walk + std::string("\xFF\xC0\x00\x0B\x08\x01\xE0\x02\x80\x01\x01\x11\x00", 13));
        fileBytes = walk.size();
    }
    size_t fileBytes = 0;

private:
    static void WriteFile(const cgbench::stdfs::path& path, const std::string& bytes) {
        std::FILE* file = std::fopen(path.string().c_str(), "wb");
        if (!file) return;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
};

// Args: asks, whether the walk ends at a frame header.
void BM_LooseJPEGSizeAskedAgain(benchmark::State& state) {
    const CLooseJPEGFolder& folder = cgbench::Entered<CLooseJPEGFolder>();
    toolsupport::CRecordingOutputLog log;
    toolsupport::CSettingsMainSystem system({}, &log);
    IMainSystem* const oldSystem = mainsystem::GetMainSystem();
    mainsystem::SetMainSystem(&system);
    AcquireOutputLog();
    const std::string name = state.range(1) != 0 ? "frame" : "noframe";
    int64_t sized = 0;
    double seconds = 0;
    for (auto _ : state) {
        cgmanager::CCGManager manager;
        manager.Init({}, true);
        sized = 0;
        const std::clock_t start = std::clock();
        for (int64_t i = 0; i < state.range(0); ++i) {
            int32_t width = 0, height = 0;
            if (manager.GetCGSize(name, width, height)) ++sized;
        }
        seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    }
    state.SetLabel(name + ", " + std::to_string(folder.fileBytes) + " bytes");
    state.counters["cpu_s"] = seconds;
    state.counters["sized"] = double(sized);
    ResetOutputLog();
    mainsystem::SetMainSystem(oldSystem);
}
BENCHMARK(BM_LooseJPEGSizeAskedAgain)
    ->ArgNames({"asks", "frame"})
    ->ArgsProduct({{1, 8}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
