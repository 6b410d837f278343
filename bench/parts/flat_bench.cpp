// Flat animations: reading a 10 MB flat of 200 PNG pictures and compressed
// timelines (BM_FlatRead) beside libpng decoding the same 200 pictures and
// zlib inflating the same timelines alone (BM_FlatReadLibrariesOnly; the
// goal: at most 1.3 times), and a load of a cached flat while 100 flats are
// cached (BM_FlatLoadCached; the goal: at most 2 microseconds) beside a
// lookup of the same name in a map of 100 (BM_FlatCacheMapLookupOnly); and
// what a flat of the densest pictures makes as it is read
// (BM_FlatOfDensePictures), and asked again for its part size while no part
// holds it (BM_FlatPartSizeAskedAgain).
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_peak.h"
#include "bench/bench_spelling.h"
#include "cg/codecs/cg_decoder.h"
#include "foundation/debug_info.h"
#include "foundation/filesystem.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_factory.h"
#include "graphics/surface_factory.h"
#include "foundation/fileimage.h"
#include "parts/controls/message_window_model.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_context.h"
#include "parts/core/gui_state_image.h"
#include "parts/flat/flat_file_manager.h"
#include "parts/flat/flat_file_reader.h"
#include "parts/flat/flat_sprite.h"
#include "parts/flat/flat_texts.h"
#include "tools/cg/cg_writers.h"
#include "tools/flat/flat_writer.h"
#include "tools/qpk/qpk_writer.h"

namespace {

constexpr int kPictures = 200;
constexpr int kNestedTimeLines = 20;

struct SBenchFlat {
    std::string file;
    std::vector<std::string> pictures;  // PNG files
    std::vector<std::string> streams;   // timeline payloads: stated size, then the zlib stream
};

flattools::STimeLineSpec BenchTimeLine(int layers, int frames, uint32_t seed) {
    flattools::STimeLineSpec t;
    std::mt19937 random(seed);
    for (int l = 0; l < layers; ++l) {
        flattools::SLayerSpec layer;
        layer.name = "layer" + std::to_string(l);
        layer.resourceName = "picture" + std::to_string(l % kPictures);
        layer.frameCount = frames;
        for (int f = 0; f < frames; ++f) {
            flattools::SKeySpec key;
            key.x = float(random() % 1280);
            key.y = float(random() % 720);
            key.rotateZ = float(f);
            key.alpha = int32_t(random() % 256);
            layer.frames.push_back({key});
        }
        t.layers.push_back(std::move(layer));
    }
    return t;
}

const SBenchFlat& BenchFlat() {
    static const SBenchFlat flat = [] {
        SBenchFlat out;
        flattools::CFlatWriter w(15, true);
        w.AddHeader();
        const flattools::STimeLineSpec main = BenchTimeLine(60, 120, 1);
        out.streams.push_back(w.TimeLinePayload(main));
        w.AddTimeLine(main);
        std::vector<flattools::SLibraryEntrySpec> entries;
        for (int i = 0; i < kPictures; ++i) {
            // About 50 KB each: a pattern does not compress.
            const std::vector<uint8_t> png = cgtools::WritePNG(cgtools::MakePattern(128, 100, uint32_t(i + 1)));
            out.pictures.emplace_back(png.begin(), png.end());
            entries.push_back({"picture" + std::to_string(i), flattools::kEntryCG, w.CGPayload(out.pictures.back(), 1)});
        }
        for (int i = 0; i < kNestedTimeLines; ++i) {
            out.streams.push_back(w.TimeLinePayload(BenchTimeLine(10, 60, uint32_t(i + 2))));
            entries.push_back({"nested" + std::to_string(i), flattools::kEntryTimeLine, out.streams.back()});
        }
        w.AddLibrary(entries);
        out.file = w.Build();
        return out;
    }();
    return flat;
}

bool PictureModules() {
    static const bool ready = surfacefactory::CreateSurfaceFactory() && decodecg::CreateDecodeCG();
    return ready;
}

void BM_FlatRead(benchmark::State& state) {
    if (!PictureModules()) return state.SkipWithError("no picture modules");
    std::vector<uint8_t> file(BenchFlat().file.begin(), BenchFlat().file.end());
    for (auto _ : state) {
        partsengine::CFlatData flat;
        if (!partsengine::ReadFlatFile(flat, file.data(), int64_t(file.size()))) return state.SkipWithError("read");
        benchmark::DoNotOptimize(flat.TimeLine.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

void BM_FlatReadLibrariesOnly(benchmark::State& state) {
    const SBenchFlat& flat = BenchFlat();
    std::vector<uint8_t> rows;
    std::vector<uint8_t> body;
    for (auto _ : state) {
        for (const std::string& png : flat.pictures) {
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            png_image_begin_read_from_memory(&image, png.data(), png.size());
            image.format = PNG_FORMAT_RGBA;
            rows.resize(PNG_IMAGE_SIZE(image));
            png_image_finish_read(&image, nullptr, rows.data(), 0, nullptr);
            benchmark::DoNotOptimize(rows.data());
        }
        for (const std::string& stream : flat.streams) {
            uint32_t stated = 0;
            std::memcpy(&stated, stream.data(), 4);
            body.resize(stated);
            uLongf size = stated;
            uncompress(body.data(), &size, reinterpret_cast<const Bytef*>(stream.data() + 4), uLong(stream.size() - 4));
            benchmark::DoNotOptimize(body.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(flat.file.size()));
}

// ---- the cache

class CBenchIni final : public IVant0Ini2 {
public:
    int GetIniFileVersion() override { return 1; }
    const char* GetGameName() override { return "bench"; }
    const char* GetRegName() override { return ""; }
    const char* GetCodeName() override { return "bench.ain"; }
    const char* GetDLLFolder() override { return ""; }
    const char* GetLoadDLL(int) override { return nullptr; }
    const char* GetSaveFolder() override { return "SaveData"; }
    bool IsUseJoypad() override { return false; }
    int GetViewWidth() override { return 1280; }
    int GetViewHeight() override { return 720; }
    int GetSubViewWidth() override { return 1280; }
    int GetSubViewHeight() override { return 720; }
};

class CBenchDebugMode final : public IDebugMode {
public:
    bool IsDebugMode() override { return false; }
};

class CBenchMainSystem final : public IMainSystem {
public:
    void* QueryInterface(const GUID& id) override {
        if (IsEqualGUID(id, kIID_IVant0Ini2) || IsEqualGUID(id, kIID_IVant0Ini)) return static_cast<IVant0Ini2*>(&m_ini);
        if (IsEqualGUID(id, kIID_IDebugMode)) return static_cast<IDebugMode*>(&m_debugMode);
        return nullptr;
    }
    const char* GetVersionText() override { return ""; }
    void ReleaseCallbacks() override {}
    void RequestReload() override {}
    bool IsReloadRequested() override { return false; }
    void SetReloaded(bool) override {}
    bool IsReloaded() override { return false; }

private:
    CBenchIni m_ini;
    CBenchDebugMode m_debugMode;
};

// A game folder with a flat archive of 100 small flats, removed at the end.
class CBenchGame {
public:
    // Entries beside the 100 flats.
    explicit CBenchGame(const std::vector<std::pair<std::string, std::string>>& extra = {}) {
        m_folder = std::filesystem::temp_directory_path() / ("tovar-flat-bench-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(m_folder);
        mainsystem::SetGameFolder(filesystem::NativeToInternalPath(m_folder.string()));
        mainsystem::SetMainSystem(&m_system);
        qpkfactory::CreateQPKFactory();
        qpktools::CQPKWriter writer;
        for (int i = 0; i < 100; ++i) {
            flattools::CFlatWriter w(15, true);
            w.AddHeader();
            w.AddTimeLine(BenchTimeLine(2, 10, uint32_t(i)));
            writer.Add("flat" + std::to_string(i), w.Build());
        }
        for (const auto& [name, bytes] : extra) writer.Add(name, bytes);
        writer.WriteFile((m_folder / "benchFlat.qpk").string());
    }
    ~CBenchGame() {
        qpkfactory::ReleaseQPKFactory();
        mainsystem::SetMainSystem(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    CBenchGame(const CBenchGame&) = delete;
    CBenchGame& operator=(const CBenchGame&) = delete;

private:
    std::filesystem::path m_folder;
    CBenchMainSystem m_system;
};

void BM_FlatLoadCached(benchmark::State& state) {
    CBenchGame game;
    partsengine::CFlatFileManager manager;
    if (!manager.Open()) return state.SkipWithError("open");
    // Held, as playing flats are, so that every one stays cached.
    std::vector<std::shared_ptr<const partsengine::CFlatData>> held;
    for (int i = 0; i < 100; ++i) {
        held.push_back(manager.Load("flat" + std::to_string(i)));
        if (!held.back()) return state.SkipWithError("load");
    }
    const std::string name = "flat57.flat";
    for (auto _ : state) benchmark::DoNotOptimize(manager.Load(name).get());
    manager.Close();
}

void BM_FlatCacheMapLookupOnly(benchmark::State& state) {
    std::unordered_map<std::string, std::shared_ptr<int>> map;
    for (int i = 0; i < 100; ++i) map.emplace("flat" + std::to_string(i), std::make_shared<int>(i));
    const std::string name = "flat57";
    for (auto _ : state) benchmark::DoNotOptimize(map.find(name)->second.get());
}

// ---- pictures a flat decodes as it is read

// A flat whose library holds k copies of the densest picture the decoders
// take, a flat grey PNG of 16384 x 1024 (about 16 KB stored, 64 MiB
// decoded), each under a name of its own: what reading it makes (peak_MB,
// the resident peak above the row's start) beside the file's size. Its
// pictures are charged to its file's budget of at least 256 MiB: a flat of
// more than four is refused at its fifth (read 0), before decoding it.
std::string DensePNG() {
    cgtools::SPNGOptions grey;
    grey.colourType = 0;
    const std::vector<uint8_t> png =
        cgtools::WritePNG(std::vector<uint8_t>(size_t(16384) * 1024, 0x80), 16384, 1024, grey);
    return std::string(png.begin(), png.end());
}

// A flat of one frame whose library holds the pictures as "dense<i>".
std::string FlatOfPictures(const std::vector<std::string>& pictures) {
    flattools::CFlatWriter w(15, true);
    w.AddHeader();
    w.AddTimeLine(BenchTimeLine(1, 1, 1));
    std::vector<flattools::SLibraryEntrySpec> entries;
    for (size_t i = 0; i < pictures.size(); ++i)
        entries.push_back({"dense" + std::to_string(i), flattools::kEntryCG, w.CGPayload(pictures[i])});
    w.AddLibrary(entries);
    return w.Build();
}

void BM_FlatOfDensePictures(benchmark::State& state) {
    if (!PictureModules()) return state.SkipWithError("no picture modules");
    const int k = int(state.range(0));
    const std::string built = FlatOfPictures(std::vector<std::string>(size_t(k), DensePNG()));
    std::vector<uint8_t> file(built.begin(), built.end());
    double peak = 0;
    size_t pictures = 0;
    bool read = false;
    for (auto _ : state) {
        const benchpeak::CPeakAbove meter;
        partsengine::CFlatData flat;
        partsengine::EFlatReadFault fault = partsengine::EFlatReadFault::None;
        read = partsengine::ReadFlatFile(flat, file.data(), int64_t(file.size()), &fault);
        if (!read && fault != partsengine::EFlatReadFault::Pictures) return state.SkipWithError("read");
        pictures = 0;
        for (int i = 0; i < k; ++i) pictures += flat.GetCG("dense" + std::to_string(i)) ? 1 : 0;
        peak = meter.MegabytesAbove();
    }
    state.counters["read"] = read ? 1 : 0;
    state.counters["pictures"] = double(k);
    state.counters["decoded"] = double(pictures);
    state.counters["file_KB"] = double(file.size()) / 1000.0;
    state.counters["peak_MB"] = peak;
}

// A flat that reads whole and then fails, asked for again by every part,
// control or loop naming it: three of the dense pictures above and a fourth
// whose end chunk is cut off, so every row of all four is decoded before the
// read fails (kind 0); or four whole ones and a companion sound that holds
// nothing, which drops the flat once read (kind 1). Rows ask `asks` times;
// failed counts the asks that gave nothing (all of them).
void BM_FlatFailingAskedAgain(benchmark::State& state) {
    if (!PictureModules()) return state.SkipWithError("no picture modules");
    const int asks = int(state.range(0));
    const bool companion = state.range(1) != 0;
    std::vector<std::string> pictures(4, DensePNG());
    if (!companion) pictures.back().resize(pictures.back().size() - 12);  // the IEND chunk
    std::vector<std::pair<std::string, std::string>> extra{{"failing", FlatOfPictures(pictures)}};
    if (companion) extra.emplace_back("failing" + partsengine::FlatText(partsengine::EFlatText::CompanionSoundSuffix), "");
    CBenchGame game(extra);
    int failed = 0;
    for (auto _ : state) {
        partsengine::CFlatFileManager manager;
        if (!manager.Open()) return state.SkipWithError("open");
        failed = 0;
        for (int i = 0; i < asks; ++i) failed += manager.Load("failing") ? 0 : 1;
        manager.Close();
    }
    if (failed != asks) state.SkipWithError("the failing flat loaded");
    state.counters["asks"] = double(asks);
    state.counters["failed"] = double(failed);
    state.counters["flat_KB"] = double(extra[0].second.size()) / 1000.0;
}

// A control's size asks its flat's part size, as a script's layout may
// each frame, while no part shows the flat: the four dense pictures above,
// whole, asked `asks` times; cpu_s is the processor time of all the asks.
void BM_FlatPartSizeAskedAgain(benchmark::State& state) {
    if (!PictureModules()) return state.SkipWithError("no picture modules");
    const int asks = int(state.range(0));
    const std::vector<std::pair<std::string, std::string>> extra{
        {"sized", FlatOfPictures(std::vector<std::string>(4, DensePNG()))}};
    CBenchGame game(extra);
    int32_t width = 0, height = 0;
    for (auto _ : state) {
        partsengine::CFlatFileManager manager;
        if (!manager.Open()) return state.SkipWithError("open");
        const double cpu = benchclock::ProcessorSeconds();
        for (int i = 0; i < asks; ++i)
            if (!manager.GetFlatPartSize("sized", width, height)) return state.SkipWithError("no size");
        state.counters["cpu_s"] = benchclock::ProcessorSeconds() - cpu;
        manager.Close();
    }
    state.counters["asks"] = double(asks);
    state.counters["flat_KB"] = double(extra[0].second.size()) / 1000.0;
}

// Loads the bench flat above (of 60 layers, pictures and nested timelines),
// kept in the archive as "ui\\titlescreen", under each of the names, every
// flat held as the parts showing them hold them; prints the resident peak.
void HoldTheBenchFlatUnder(benchmark::State& state, const std::vector<std::string>& names) {
    if (!PictureModules()) return state.SkipWithError("no picture modules");
    CBenchGame game({{"ui\\titlescreen", BenchFlat().file}});
    double peak = 0;
    for (auto _ : state) {
        const benchpeak::CPeakAbove meter;
        partsengine::CFlatFileManager manager;
        if (!manager.Open()) return state.SkipWithError("open");
        std::vector<std::shared_ptr<const partsengine::CFlatData>> held;
        for (const std::string& name : names) {
            held.push_back(manager.Load(name));
            if (!held.back()) return state.SkipWithError("load");
        }
        peak = meter.MegabytesAbove();
        held.clear();
        manager.Close();
    }
    state.counters["peak_MB"] = peak;
}

// A saved state's parts naming one flat, each in a spelling of its own (a
// case of each letter of "ui\\titlescreen", or '/' for its backslash): the
// archive finds the one entry under each.
void BM_FlatSpelledManyWays(benchmark::State& state) {
    std::vector<std::string> names;
    for (int i = 0; i < int(state.range(0)); ++i) names.push_back(benchspelling::CaseSpelling("ui\\titlescreen", i));
    HoldTheBenchFlatUnder(state, names);
}

// The same flat named with an inner extension of each part's own ("a.1",
// "a.2"...), which the archive drops as it drops any last extension: every
// name finds the one entry.
void BM_FlatInnerExtensionsManyWays(benchmark::State& state) {
    std::vector<std::string> names;
    for (int i = 0; i < int(state.range(0)); ++i) names.push_back("ui\\titlescreen." + std::to_string(i) + ".flat");
    HoldTheBenchFlatUnder(state, names);
}

}  // namespace

BENCHMARK(BM_FlatInnerExtensionsManyWays)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatSpelledManyWays)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
// Saved states of k records, each naming a flat of its own of large
// pictures.
// Writes k records of a game whose flat archive holds k flats of large
// pictures beside 16 MiB of other bytes, record i by `write` naming flat
// "big<i>" (false: it was not shown), then times their load by `load`
// (how many loaded), given the records and the manager: loaded counts them,
// peak_MB is the resident peak of the load.
template <class TWrite, class TLoad>
void RunLoadOfDistinctFlats(benchmark::State& state, const char* shown, TWrite&& write, TLoad&& load) {
    if (!PictureModules()) return state.SkipWithError("no picture modules");
    const int k = int(state.range(0));
    std::vector<std::pair<std::string, std::string>> extra;
    for (int i = 0; i < k; ++i) extra.emplace_back("big" + std::to_string(i), FlatOfPictures({DensePNG(), DensePNG()}));
    std::mt19937 noise(7);
    std::string other(size_t(16) << 20, '\0');
    for (char& c : other) c = char(noise());
    extra.emplace_back("other", other);
    CBenchGame game(extra);
    partsengine::CFlatFileManager manager;
    if (!manager.Open()) return state.SkipWithError("open");
    std::vector<std::vector<uint8_t>> records;
    {
        const partsengine::CStateChargeScope counting;
        for (int i = 0; i < k; ++i) {
            fileimage::CFileImageMaker maker;
            if (!write(manager, "big" + std::to_string(i), maker)) return state.SkipWithError("the flat was not shown");
            records.push_back(maker.GetVector());
        }
    }
    int loaded = 0;
    double peak = 0.0, seconds = 0.0;
    for (auto _ : state) {
        const benchpeak::CPeakAbove meter;
        const double start = benchclock::ProcessorSeconds();
        loaded = load(manager, records);
        if (loaded < 0) return state.SkipWithError("the flat was not shown");
        seconds = benchclock::ProcessorSeconds() - start;
        peak = meter.MegabytesAbove();
    }
    manager.Close();
    state.counters[shown] = double(k);
    state.counters["loaded"] = double(loaded);
    state.counters["cpu_s"] = seconds;
    state.counters["peak_MB"] = peak;
}

// Each flat shown by a part (each flat two of the dense pictures above, 128
// MiB decoded, about 32 KB stored, the archive's own ledger of 256 bytes a
// stored byte holding them all as a real game's archive of hundreds of MB
// holds its flats), the records loaded as a GUI state load loads them,
// within its scope of 256 MiB.
void BM_LoadOfPartsShowingDistinctFlatsOfLargePictures(benchmark::State& state) {
    RunLoadOfDistinctFlats(
        state, "parts",
        [](partsengine::CFlatFileManager& manager, const std::string& name, fileimage::CFileImageMaker& maker) {
            partsengine::CFlatSprite shown(nullptr, nullptr, &manager);
            return shown.LoadFlat(name) && shown.Save(maker);
        },
        [](partsengine::CFlatFileManager& manager, const std::vector<std::vector<uint8_t>>& records) {
            const partsengine::CStateChargeScope scope(partsengine::kMaxStateImageSize);
            std::vector<std::unique_ptr<partsengine::CFlatSprite>> parts;
            int loaded = 0;
            for (const std::vector<uint8_t>& record : records) {
                parts.push_back(std::make_unique<partsengine::CFlatSprite>(nullptr, nullptr, &manager));
                fileimage::CFileImageAnalyser reader(record.data(), record.size());
                if (!parts.back()->Load(48, reader, false)) break;
                ++loaded;
            }
            return loaded;
        });
}

// Each flat a message window's picture instead (a control's record of a few
// hundred bytes): the records are loaded within the load's scope, and each
// loaded window's flat is then loaded and held as its view does once the
// load is over.
void BM_LoadOfMessageWindowsShowingDistinctFlatsOfLargePictures(benchmark::State& state) {
    partsengine::SPartsContext context;
    RunLoadOfDistinctFlats(
        state, "windows",
        [&](partsengine::CFlatFileManager& manager, const std::string& name, fileimage::CFileImageMaker& maker) {
            context.flatFiles = &manager;
            partsengine::CGUIMessageWindowModel window;
            window.partsContext = &context;
            window.SetFlatName(name);
            return window.Save(maker);
        },
        [&](partsengine::CFlatFileManager& manager, const std::vector<std::vector<uint8_t>>& records) {
            std::vector<partsengine::CGUIMessageWindowModel> windows(records.size());
            int loaded = 0;
            {
                const partsengine::CStateChargeScope scope(partsengine::kMaxStateImageSize);
                for (size_t i = 0; i < records.size(); ++i) {
                    windows[i].partsContext = &context;
                    fileimage::CFileImageAnalyser reader(records[i].data(), records[i].size());
                    if (!windows[i].Load(48, reader)) break;
                    ++loaded;
                }
            }
            std::vector<std::shared_ptr<const partsengine::CFlatData>> shown;
            for (int i = 0; i < loaded; ++i) {
                shown.push_back(manager.Load(windows[size_t(i)].flatName));
                if (!shown.back()) return -1;
            }
            return loaded;
        });
}

// Asynchronous flat loads whose sprite lets go before the worker reaches
// them: one sprite given `loads` different flats in turn (`let_go`: a
// script walking a save's list of names through one part), beside a sprite
// for each flat that keeps it (`kept`, the reference), n and 2n side by
// side. Each flat holds one picture of 512 x 512; worker_ms is the
// processor time from the first ask until the worker is idle again.
void BM_FlatAsyncLoadsLetGoGrowth(benchmark::State& state) {
    if (!PictureModules()) return state.SkipWithError("no picture modules");
    const int loads = int(state.range(0));
    const bool kept = state.range(1) != 0;
    std::vector<std::pair<std::string, std::string>> extra;
    for (int i = 0; i < loads; ++i) {
        const std::vector<uint8_t> png = cgtools::WritePNG(cgtools::MakePattern(512, 512, uint32_t(i)));
        extra.emplace_back("async" + std::to_string(i), FlatOfPictures({std::string(png.begin(), png.end())}));
    }
    CBenchGame game(extra);
    double seconds = 0.0;
    for (auto _ : state) {
        partsengine::CFlatFileManager manager;
        if (!manager.Open()) return state.SkipWithError("open");
        std::vector<std::unique_ptr<partsengine::CFlatSprite>> parts;
        const double start = benchclock::ProcessorSeconds();
        for (int i = 0; i < loads; ++i) {
            if (kept || parts.empty())
                parts.push_back(std::make_unique<partsengine::CFlatSprite>(nullptr, nullptr, &manager));
            if (!parts.back()->LoadFlatAsync("async" + std::to_string(i))) return state.SkipWithError("not queued");
        }
        while (manager.IsBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        seconds = benchclock::ProcessorSeconds() - start;
        parts.clear();
        manager.Close();
    }
    state.SetLabel(kept ? "kept" : "let_go");
    state.counters["loads"] = double(loads);
    state.counters["worker_ms"] = seconds * 1000.0;
}

BENCHMARK(BM_FlatOfDensePictures)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatAsyncLoadsLetGoGrowth)
    ->ArgNames({"loads", "kept"})
    ->ArgsProduct({{32, 64}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOfPartsShowingDistinctFlatsOfLargePictures)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOfMessageWindowsShowingDistinctFlatsOfLargePictures)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatPartSizeAskedAgain)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatFailingAskedAgain)
    ->ArgNames({"asks", "companion"})
    ->ArgsProduct({{1, 4, 16}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatReadLibrariesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatLoadCached);
BENCHMARK(BM_FlatCacheMapLookupOnly);
