// Flat emitters: an update that re-simulates about 1,000 live particles (a
// 120-frame layer with Count 2000 and Life 60 shown at frame 90), on
// straight paths (goal: at most 2 ms), along curves to a target point (goal:
// at most 4 ms) and with the older files' spread of 5 degrees (measured);
// the memory a particle slot takes besides the picture it shares with the
// flat (goal: at most 2 KiB, printed as slot_bytes); and the frame of those
// 1,000 particle pictures of 32 x 32 through the sprite engine on the
// headless graphics engine at 1280 x 720 (goal: at most 1.25 times the
// reference), beside the same 1,000 sprites, same picture and corners,
// handed to the sprite engine straight.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "cg/sprites/sprite.h"
#include "cg/sprites/sprite_engine.h"
#include "graphics/graph_engine.h"
#include "graphics/surface_factory.h"
#include "parts/core/draw_state.h"
#include "parts/core/parts_host.h"
#include "parts/core/projection.h"
#include "parts/flat/flat_emitter.h"
#include "parts/flat/flat_file_reader.h"
#include "parts/flat/flat_name_pairs.h"
#include "parts/flat/flat_stop_motion.h"
#include "parts/flat/flat_timeline.h"
#include "parts/sprites/sprite_surface.h"
#include "platform/window/window.h"
#include "tools/cg/cg_writers.h"
#include "tools/flat/flat_writer.h"

#include "sprite_bench_screen.h"

namespace {

constexpr int32_t kEmitterBenchWidth = 1280;
constexpr int32_t kEmitterBenchHeight = 720;
constexpr int32_t kEmitterBenchFrame = 90;

class CEmitterBenchModules {
public:
    CEmitterBenchModules() {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        decodecg::CreateDecodeCG();
        partsengine::SPartsEngineHost host;
        host.viewSize = [] { return common::CSize(kEmitterBenchWidth, kEmitterBenchHeight); };
        partsengine::SetPartsEngineHost(host);
        partsengine::ResetGlobalProjection(kEmitterBenchWidth, kEmitterBenchHeight);
    }
    ~CEmitterBenchModules() {
        partsengine::ClearPartsEngineHost();
        decodecg::DestroyDecodeCG();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }
};

// pathMode 0 or 1; version 13 spreads by the older rule.
std::shared_ptr<partsengine::CFlatData> EmitterBenchFlat(int32_t pathMode, int32_t version) {
    flattools::CFlatWriter w(version, true);
    w.Header().fps = 60;
    w.Header().viewWidth = kEmitterBenchWidth;
    w.Header().viewHeight = kEmitterBenchHeight;
    w.Header().viewWidthMetres = 12.8f;
    w.AddHeader();
    flattools::SLayerSpec layer;
    layer.name = "sparks";
    layer.resourceName = "sparks";
    layer.kind = 3;
    layer.frameCount = 120;
    for (int32_t f = 0; f < layer.frameCount; ++f) {
        flattools::SKeySpec key;
        key.x = 200.0f + 5.0f * float(f);
        key.y = 360.0f;
        layer.frames.push_back({key});
    }
    flattools::STimeLineSpec main;
    main.layers = {layer};
    w.AddTimeLine(main);
    flattools::SEmitterSpec e;
    e.pictureName = "spark";
    e.shape = 2;
    e.shapeSizeA = 0.5f;
    e.shapeSizeB = 0.1f;
    e.count = 2000;
    e.life = 60;
    e.scaleStart = e.scaleEnd = 1.0f;
    e.scaleStartRange = 0.5f;
    e.scaleXStart = e.scaleXEnd = e.scaleYStart = e.scaleYEnd = 1.0f;
    e.directionMode = 1;
    e.directionY = -1.0f;
    e.spread = version >= 14 ? 60.0f : 5.0f;
    e.parentMode = 1;
    e.speed = 2.0f;
    e.speedRange = 30.0f;
    e.gravity = 1;
    e.rotateZStartRange = 180.0f;
    e.fadeIn = 5;
    e.fadeOut = 10;
    e.seed = 5;
    e.pathMode = pathMode;
    e.targetX = 900.0f;
    e.targetY = 300.0f;
    const std::vector<uint8_t> png = cgtools::WritePNG(cgtools::MakePattern(32, 32, 3));
    w.AddLibrary({{"spark", flattools::kEntryCG, w.CGPayload(std::string(png.begin(), png.end())), {}, {}},
                  {"sparks", flattools::kEntryEmitter, w.EmitterPayload(e), {}, {}}});
    std::string file = w.Build();
    auto flat = std::make_shared<partsengine::CFlatData>();
    return partsengine::ReadFlatFile(*flat, reinterpret_cast<uint8_t*>(file.data()), int64_t(file.size())) ? flat
                                                                                                            : nullptr;
}

// The flat's main timeline shown at the bench frame, once or per call.
class CEmitterBenchTimeLine {
public:
    explicit CEmitterBenchTimeLine(std::shared_ptr<partsengine::CFlatData> flat)
        : m_flat(std::move(flat)), m_root(nullptr, nullptr, nullptr, &m_pairs) {
        m_ready = m_flat && m_root.SetData(m_flat, m_flat->TimeLine);
    }
    bool Ready() const { return m_ready; }
    void ShowBenchFrame() {
        m_root.SetFrame(kEmitterBenchFrame);
        m_root.Advance(false, m_state, true);
    }
    partsengine::CFlatEmitter* Emitter() const {
        return m_root.GetLayers().empty() ? nullptr : m_root.GetLayers()[0]->GetEmitter();
    }
    partsengine::CFlatTimeLineInstance& Root() { return m_root; }

private:
    std::shared_ptr<partsengine::CFlatData> m_flat;
    partsengine::CFlatNamePairTable m_pairs{nullptr};
    partsengine::CFlatTimeLineInstance m_root;
    partsengine::SDrawState m_state;
    bool m_ready = false;
};

void RunEmitterUpdate(benchmark::State& state, int32_t pathMode, int32_t version, double goalMs) {
    CEmitterBenchModules modules;
    CEmitterBenchTimeLine timeLine(EmitterBenchFlat(pathMode, version));
    if (!timeLine.Ready()) {
        state.SkipWithError("the flat could not be read");
        return;
    }
    timeLine.ShowBenchFrame();
    for (auto _ : state) {
        timeLine.ShowBenchFrame();
        benchmark::DoNotOptimize(timeLine.Emitter()->GetUsedSlotCount());
    }
    state.counters["particles"] = double(timeLine.Emitter()->GetUsedSlotCount());
    state.counters["goal_ms"] = goalMs;
}

void BM_EmitterUpdateStraight(benchmark::State& state) { RunEmitterUpdate(state, 0, 15, 2.0); }
BENCHMARK(BM_EmitterUpdateStraight)->Unit(benchmark::kMillisecond);

void BM_EmitterUpdateCurve(benchmark::State& state) { RunEmitterUpdate(state, 1, 15, 4.0); }
BENCHMARK(BM_EmitterUpdateCurve)->Unit(benchmark::kMillisecond);

// Measured only: the older rule draws candidates until one lies in the cone.
void BM_EmitterUpdateOldSpread5(benchmark::State& state) { RunEmitterUpdate(state, 0, 13, 0.0); }
BENCHMARK(BM_EmitterUpdateOldSpread5)->Unit(benchmark::kMillisecond);

// The heap a slot takes when a fresh emitter first places its particles,
// its share of the generators and the history included (the picture's
// pixels stay the flat's).
void BM_EmitterSlotMemory(benchmark::State& state) {
    CEmitterBenchModules modules;
    const auto flat = EmitterBenchFlat(0, 15);
    double bytes = 0.0;
    size_t slots = 0;
    for (auto _ : state) {
        CEmitterBenchTimeLine timeLine(flat);
        if (!timeLine.Ready()) {
            state.SkipWithError("the flat could not be read");
            return;
        }
        const size_t before = mallinfo2().uordblks;
        timeLine.ShowBenchFrame();
        const size_t after = mallinfo2().uordblks;
        slots = timeLine.Emitter()->GetSlotCount();
        bytes = double(after - before) / double(slots);
    }
    state.counters["slots"] = double(slots);
    state.counters["slot_bytes"] = bytes;
    state.counters["goal_bytes"] = 2048.0;
}
BENCHMARK(BM_EmitterSlotMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

// The sprite engine drawing to the device itself; each frame is read back,
// so the device has finished it.
class CEmitterBenchScreen : public CSpriteBenchScreen {
public:
    CEmitterBenchScreen() : CSpriteBenchScreen("EmitterBenchWindow", kEmitterBenchWidth, kEmitterBenchHeight, false) {}

    bool DrawAndFinish() {
        return PrepareAndDraw() && engine->GetDevice()->ReadBack(engine->Device().SwapChain()->GetBuffer(), m_pixels);
    }

private:
    std::vector<uint8_t> m_pixels;
};

void BM_EmitterFrame1000(benchmark::State& state) {
    CEmitterBenchModules modules;
    CEmitterBenchScreen screen;
    CEmitterBenchTimeLine timeLine(EmitterBenchFlat(0, 15));
    if (!screen.Ready() || !timeLine.Ready()) {
        state.SkipWithError("no headless device or no flat");
        return;
    }
    for (auto _ : state) {
        timeLine.ShowBenchFrame();
        timeLine.Root().SubmitPictures();
        if (!screen.DrawAndFinish()) state.SkipWithError("frame failed");
    }
    state.counters["particles"] = double(timeLine.Emitter()->GetUsedSlotCount());
    state.counters["goal_ratio"] = 1.25;
}
BENCHMARK(BM_EmitterFrame1000)->Unit(benchmark::kMillisecond);

// The reference: the sprites the emitter placed, handed over straight.
void BM_EmitterFrame1000Reference(benchmark::State& state) {
    CEmitterBenchModules modules;
    CEmitterBenchScreen screen;
    CEmitterBenchTimeLine timeLine(EmitterBenchFlat(0, 15));
    if (!screen.Ready() || !timeLine.Ready()) {
        state.SkipWithError("no headless device or no flat");
        return;
    }
    timeLine.ShowBenchFrame();
    std::vector<std::shared_ptr<dalvet::CSprite>> sprites;
    const partsengine::CFlatEmitter& emitter = *timeLine.Emitter();
    for (int32_t i = 0; i < emitter.GetUsedSlotCount(); ++i) {
        const partsengine::CFlatStopMotionInstance& slot = *emitter.GetSlot(size_t(i));
        for (size_t p = 0; p < slot.GetPictureCount(); ++p) {
            const std::shared_ptr<dalvet::CSprite>& sprite = slot.GetPicture(p)->sprite;
            // As the emitter's pictures go to the list: shown and not transparent.
            if (sprite && sprite->Shown() && sprite->Alpha() > 0) sprites.push_back(sprite);
        }
    }
    for (auto _ : state) {
        for (const auto& sprite : sprites) dalvet::DrawSprite(sprite);
        if (!screen.DrawAndFinish()) state.SkipWithError("frame failed");
    }
    state.counters["particles"] = double(sprites.size());
}
BENCHMARK(BM_EmitterFrame1000Reference)->Unit(benchmark::kMillisecond);

}  // namespace
