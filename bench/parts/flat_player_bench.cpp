// Flat playback: one update of one step (BM_FlatUpdateOneStep; the goal: at
// most 0.2 ms) and an update that catches up 1,000 steps (BM_FlatCatchUp1000;
// the goal: at most 20 ms) of a 50-layer flat whose every fifth layer shows a
// nested timeline of four picture layers. Every layer has a key at every
// frame, so every step updates every layer; pictures are placed on the last
// step of an update. The goals are printed beside each result.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench_allocations.h"
#include "cg/codecs/cg_decoder.h"
#include "graphics/surface_factory.h"
#include "parts/core/draw_state.h"
#include "parts/core/frame_update.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/gui_state_image.h"
#include "parts/core/projection.h"
#include "parts/flat/flat_emitter.h"
#include "parts/flat/flat_file_reader.h"
#include "parts/flat/flat_name_pairs.h"
#include "parts/flat/flat_player.h"
#include "parts/flat/flat_sprite.h"
#include "tools/cg/cg_writers.h"
#include "tools/flat/flat_costly.h"
#include "tools/flat/flat_scenes.h"
#include "tools/flat/flat_writer.h"

namespace {

constexpr int kFrames = 2000;
constexpr int64_t kFlatMaxStepsPerCallForBench = partsengine::kFlatMaxStepsPerCall - 1;

flattools::SLayerSpec KeyedLayer(const std::string& name, const std::string& resource, int frames, int seed) {
    flattools::SLayerSpec layer;
    layer.name = name;
    layer.resourceName = resource;
    layer.frameCount = frames;
    for (int f = 0; f < frames; ++f) {
        flattools::SKeySpec key;
        key.x = float((seed * 37 + f) % 1280);
        key.y = float((seed * 53 + f) % 720);
        key.rotateZ = float(f % 360);
        key.alpha = 128 + seed % 128;
        layer.frames.push_back({key});
    }
    return layer;
}

std::shared_ptr<partsengine::CFlatData> ReadFlatBytes(std::string file) {
    auto flat = std::make_shared<partsengine::CFlatData>();
    return partsengine::ReadFlatFile(*flat, reinterpret_cast<uint8_t*>(file.data()), int64_t(file.size())) ? flat
                                                                                                            : nullptr;
}

std::shared_ptr<partsengine::CFlatData> ReadBuilt(flattools::CFlatWriter& w) { return ReadFlatBytes(w.Build()); }

// A player of the flat, its first frame shown.
struct SPlaying {
    // Loaded: the flat played through silently as a saved part's load plays
    // it, nothing drawn before.
    explicit SPlaying(const std::shared_ptr<partsengine::CFlatData>& flat, bool loaded = false)
        : player(nullptr, nullptr, &pairs) {
        player.SetData(flat);
        if (loaded) {
            player.PlayThroughSilently();
            return;
        }
        player.PrepareDrawState(record, 0, 0, 0, 0);
        player.Update();
    }
    partsengine::CFlatNamePairTable pairs{nullptr};
    partsengine::CFlatPlayer player;
    partsengine::SDrawState record;
};

// Looping: a script layer jumps from the last frame back to the first.
std::shared_ptr<partsengine::CFlatData> PlayerBenchFlat(bool looping = false) {
    static const bool ready = [] {
        partsengine::ResetGlobalProjection(1280, 720);
        return surfacefactory::CreateSurfaceFactory() && decodecg::CreateDecodeCG();
    }();
    if (!ready) return nullptr;
    flattools::CFlatWriter w(15, true);
    w.Header().fps = 50;
    w.AddHeader();
    flattools::STimeLineSpec main;
    for (int l = 0; l < 50; ++l)
        main.layers.push_back(KeyedLayer("layer" + std::to_string(l), l % 5 == 0 ? "inner" : "picture", kFrames, l));
    if (looping) {
        main.layers.push_back({});
        main.layers.back().kind = 5;
        main.layers.back().name = "loop";
        main.layers.back().frameCount = kFrames;
        main.layers.back().scriptKeys = {{kFrames - 1, {{1, 0, ""}}}};
    }
    w.AddTimeLine(main);
    flattools::STimeLineSpec inner;
    for (int l = 0; l < 4; ++l) inner.layers.push_back(KeyedLayer("inner" + std::to_string(l), "picture", 8, l));
    inner.layers.push_back({});
    inner.layers.back().kind = 5;
    inner.layers.back().name = "loop";
    inner.layers.back().frameCount = 8;
    inner.layers.back().scriptKeys = {{7, {{1, 0, ""}}}};
    const std::vector<uint8_t> png = cgtools::WritePNG(cgtools::MakePattern(32, 32, 1));
    w.AddLibrary({{"picture", flattools::kEntryCG, w.CGPayload(std::string(png.begin(), png.end())), {}, {}},
                  {"inner", flattools::kEntryTimeLine, w.TimeLinePayload(inner), {}, {}}});
    return ReadBuilt(w);
}

// Updates of the flat, each given the milliseconds.
void RunUpdates(benchmark::State& state, const std::shared_ptr<partsengine::CFlatData>& flat, int32_t msPerUpdate) {
    if (!flat) {
        state.SkipWithError("the flat could not be read");
        return;
    }
    SPlaying playing(flat);
    partsengine::CFlatPlayer& player = playing.player;
    for (auto _ : state) {
        player.AddElapsed(msPerUpdate);
        player.Update();
        benchmark::DoNotOptimize(player.GetFrame());
    }
}

void BM_FlatUpdateOneStep(benchmark::State& state) {
    RunUpdates(state, PlayerBenchFlat(), 20);
    state.counters["goal_ms"] = 0.2;
}
BENCHMARK(BM_FlatUpdateOneStep)->Unit(benchmark::kMicrosecond);

void BM_FlatCatchUp1000(benchmark::State& state) {
    RunUpdates(state, PlayerBenchFlat(), 20000);
    state.counters["goal_ms"] = 20.0;
}
BENCHMARK(BM_FlatCatchUp1000)->Unit(benchmark::kMillisecond);

// A hostile shape: n picture layers of one frame and one far away, at the
// highest rate a header may state, each update asked for a second of play
// time (1,000 steps): every step updates every layer, so an update's time is
// the layer steps a call may take, whatever n (the goal: at most 50 ms).
std::shared_ptr<partsengine::CFlatData> ManyLayersFlat(int layers) {
    if (!PlayerBenchFlat()) return nullptr;
    flattools::CFlatWriter w(15, true);
    w.Header().fps = partsengine::kMaxFlatFps;
    w.AddHeader();
    flattools::STimeLineSpec main;
    main.layers.push_back(KeyedLayer("far", "picture", 1, 0));
    main.layers.back().beginFrame = 100000000;
    for (int l = 0; l < layers; ++l) main.layers.push_back(KeyedLayer("l" + std::to_string(l), "picture", 1, l));
    w.AddTimeLine(main);
    const std::vector<uint8_t> png = cgtools::WritePNG(cgtools::MakePattern(32, 32, 1));
    w.AddLibrary({{"picture", flattools::kEntryCG, w.CGPayload(std::string(png.begin(), png.end())), {}, {}}});
    return ReadBuilt(w);
}

void BM_FlatManyLayersCatchUp(benchmark::State& state) {
    const auto flat = ManyLayersFlat(int(state.range(0)));
    if (!flat) {
        state.SkipWithError("the flat could not be read");
        return;
    }
    SPlaying playing(flat);
    partsengine::CFlatPlayer& player = playing.player;
    int64_t steps = 0;
    for (auto _ : state) {
        const int32_t before = player.GetFrame();
        player.AddElapsed(1000);
        player.Update();
        steps += player.GetFrame() - before;
    }
    state.counters["steps_an_update"] = double(steps) / double(state.iterations());
    state.counters["goal_ms"] = 50.0;
}
BENCHMARK(BM_FlatManyLayersCatchUp)->Arg(1000)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// The first update after the clock jumped range(0) seconds ahead (the
// process stopped and continued), on a new player each time: range(1) 0 the
// 50-layer flat above at 50 frames a second, looping; 1 the end-to-end
// game's looping flat of a picture and a jump. A flat catches up a gap step
// by step as it does a slow frame, at most the steps one update may take,
// and skips the rest, so the update's time grows with the gap only up to
// that bound.
void BM_FlatUpdateAfterAGap(benchmark::State& state) {
    auto flat = PlayerBenchFlat(true);
    if (flat && state.range(1) == 1) flat = ReadFlatBytes(flattools::LoopingFlat());
    if (!flat) {
        state.SkipWithError("the flat could not be read");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto playing = std::make_unique<SPlaying>(flat);
        playing->player.AddElapsed(int32_t(state.range(0) * 1000));
        state.ResumeTiming();
        playing->player.Update();
        state.PauseTiming();
        playing.reset();
        state.ResumeTiming();
    }
    // What the gap asks for; an update takes at most about 5,700 steps of
    // the 50-layer flat (2^19 layer steps), 65,536 of the small one.
    state.counters["steps_asked"] = double(state.range(0)) * flat->Fps;
}
BENCHMARK(BM_FlatUpdateAfterAGap)
    ->ArgsProduct({{5, 60, 120, 600}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A hostile shape: a script layer whose key at every frame jumps to the next
// one, n frames on, then a frame without a key, and after it a key back to
// the first, so that a step would follow the whole chain; it follows at
// most a step's most frames. An update asks for one step. n and 4n side by
// side print the growth of a step's work with the chain (65,536 keys make a
// flat of 214 KB).
std::shared_ptr<partsengine::CFlatData> JumpChainFlat(int32_t keys) {
    if (!PlayerBenchFlat()) return nullptr;
    flattools::CFlatWriter w(15, true);
    w.Header().fps = 50;
    w.AddHeader();
    flattools::STimeLineSpec main;
    main.layers.push_back({});
    flattools::SLayerSpec& chain = main.layers.back();
    chain.kind = 5;
    chain.name = "chain";
    chain.frameCount = keys + 2;
    chain.scriptKeys.reserve(size_t(keys) + 1);
    for (int32_t k = 0; k < keys; ++k) chain.scriptKeys.push_back({k, {{1, k + 1, ""}}});
    chain.scriptKeys.push_back({keys + 1, {{1, 0, ""}}});
    w.AddTimeLine(main);
    return ReadBuilt(w);
}

void BM_FlatJumpChainGrowth(benchmark::State& state) {
    RunUpdates(state, JumpChainFlat(int32_t(state.range(0))), 20);
}
BENCHMARK(BM_FlatJumpChainGrowth)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Unit(benchmark::kMicrosecond);

// Hostile shapes: a timeline of n layers without keys shown on each of the
// main timeline's picture layers, its bodies packed. Every showing made an
// instance of each of its script layers, so 1,024 showings of n script
// layers (BM_FlatNestedScriptLayersFanOut, a flat of a few KB) made 1,024 n;
// and every showing walked all of its layers, records of no kind too, so
// 4,096 showings of n empty layers (BM_FlatNestedEmptyLayersFanOut) took
// 4,096 n. One iteration sets the flat and plays three steps; the counters:
// the allocations an iteration makes, and the layer instances the root
// counts.
void RunNestedFanOut(benchmark::State& state, int32_t showings, int32_t kind) {
    if (!PlayerBenchFlat()) return state.SkipWithError("no modules");
    const std::string file = flattools::NestedKeyLayersFlat(showings, int32_t(state.range(0)), kind);
    auto flat = std::make_shared<partsengine::CFlatData>();
    std::vector<uint8_t> bytes(file.begin(), file.end());
    if (!partsengine::ReadFlatFile(*flat, bytes.data(), int64_t(bytes.size())))
        return state.SkipWithError("the flat could not be read");
    int64_t instances = 0;
    const int64_t before = g_libraryBenchAllocations.load();
    for (auto _ : state) {
        partsengine::CFlatNamePairTable pairs(nullptr);
        partsengine::CFlatPlayer player(nullptr, nullptr, &pairs);
        player.SetData(flat);
        for (int step = 0; step < 3; ++step) {
            player.AddElapsed(20);
            player.Update();
        }
        instances = player.GetRoot()->GetLayerInstanceTotal();
    }
    state.counters["allocations"] =
        double(g_libraryBenchAllocations.load() - before) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["file_bytes"] = double(file.size());
    state.counters["layer_instances"] = double(instances);
}

void BM_FlatNestedScriptLayersFanOut(benchmark::State& state) { RunNestedFanOut(state, 1024, 5); }
BENCHMARK(BM_FlatNestedScriptLayersFanOut)->RangeMultiplier(4)->Range(64, 16384)->Unit(benchmark::kMillisecond);

void BM_FlatNestedEmptyLayersFanOut(benchmark::State& state) { RunNestedFanOut(state, 4096, 0); }
BENCHMARK(BM_FlatNestedEmptyLayersFanOut)->RangeMultiplier(4)->Range(4096, 262144)->Unit(benchmark::kMillisecond);

// A saved state's parts that show one of the game's flats, each playing a
// player of its own: a frame steps every one (the 50-layer flat above, an
// update of 20 ms each, at the rate the record states), and each holds its
// layers' instances and sprites.
void FramesOfPartsShowingOneFlat(benchmark::State& state, float rate) {
    const auto flat = PlayerBenchFlat();
    if (!flat) {
        state.SkipWithError("the flat could not be read");
        return;
    }
    const auto parts = size_t(state.range(0));
    const size_t before = mallinfo2().uordblks;
    std::vector<std::unique_ptr<SPlaying>> playing;
    for (size_t i = 0; i < parts; ++i) {
        playing.push_back(std::make_unique<SPlaying>(flat));
        playing.back()->pairs.rate = rate;
    }
    state.counters["KB_per_part"] = double(mallinfo2().uordblks - before) / 1024.0 / double(parts);
    for (auto _ : state) {
        const partsengine::CFrameUpdateScope frame;
        for (const std::unique_ptr<SPlaying>& p : playing) {
            p->player.AddElapsed(20);
            p->player.Update();
        }
    }
}

void BM_FramesOfPartsShowingOneFlatGrowth(benchmark::State& state) { FramesOfPartsShowingOneFlat(state, 1.0f); }
BENCHMARK(BM_FramesOfPartsShowingOneFlatGrowth)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

// The same parts at the rate a record may state: each update asks for a
// thousand steps, and takes as many as a call may.
void BM_FramesOfFastPartsShowingOneFlatGrowth(benchmark::State& state) { FramesOfPartsShowingOneFlat(state, 1000.0f); }
BENCHMARK(BM_FramesOfFastPartsShowingOneFlatGrowth)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// The same parts as a saved state's load makes them: each record's flat
// played through silently to its end (2,000 frames), as a part's load plays
// it.
void BM_LoadOfPartsShowingOneFlatGrowth(benchmark::State& state) {
    const auto flat = PlayerBenchFlat();
    if (!flat) {
        state.SkipWithError("the flat could not be read");
        return;
    }
    const auto parts = size_t(state.range(0));
    for (auto _ : state) {
        std::vector<std::unique_ptr<SPlaying>> playing;
        for (size_t i = 0; i < parts; ++i) playing.push_back(std::make_unique<SPlaying>(flat, true));
        benchmark::DoNotOptimize(playing.back()->player.GetFrame());
        state.PauseTiming();
        playing.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadOfPartsShowingOneFlatGrowth)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// The same load of parts showing one small flat whose one emitter plays as
// long and shows as many particles as a player may: 65,535 frames, the
// 16,384 particles of a player's slots all alive at the last, the layer's
// history keeping the state at emission of each frame. Each part is charged
// before it is built, as a saved record's load charges it, and the load
// stops at the first refused (the state is refused). Counters: the file's
// bytes, the flat's load charge a part, the parts built and the heap a part
// holds.
void BM_LoadOfPartsShowingOneEmitterFlatGrowth(benchmark::State& state) {
    if (!PlayerBenchFlat()) return state.SkipWithError("no modules");
    std::string file = flattools::LongEmitterFlat(int32_t(kFlatMaxStepsPerCallForBench), 16384, 2);
    auto flat = std::make_shared<partsengine::CFlatData>();
    if (!partsengine::ReadFlatFile(*flat, reinterpret_cast<uint8_t*>(file.data()), int64_t(file.size())))
        return state.SkipWithError("the flat could not be read");
    const auto parts = size_t(state.range(0));
    double heap = 0;
    size_t built = 0;
    int32_t particles = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        std::vector<std::unique_ptr<SPlaying>> playing;
        {
            const partsengine::CStateChargeScope load(partsengine::kMaxStateImageSize);
            for (size_t i = 0; i < parts && partsengine::ChargeState(partsengine::FlatSpriteLoadCharge(*flat)); ++i)
                playing.push_back(std::make_unique<SPlaying>(flat, true));
        }
        benchmark::DoNotOptimize(playing.back()->player.GetFrame());
        state.PauseTiming();
        built = playing.size();
        heap = double(mallinfo2().uordblks - before) / double(built);
        const auto& layers = playing.back()->player.GetRoot()->GetLayers();
        if (!layers.empty() && layers[0]->GetEmitter()) particles = layers[0]->GetEmitter()->GetUsedSlotCount();
        playing.clear();
        state.ResumeTiming();
    }
    state.counters["file_bytes"] = double(file.size());
    state.counters["charge_KB_per_part"] = double(partsengine::FlatSpriteLoadCharge(*flat)) / 1024.0;
    state.counters["parts_built"] = double(built);
    state.counters["heap_KB_per_part"] = heap / 1024.0;
    state.counters["particles"] = double(particles);
}
BENCHMARK(BM_LoadOfPartsShowingOneEmitterFlatGrowth)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
