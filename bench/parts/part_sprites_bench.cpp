// The parts on the screen, per frame: 10,000 CSpriteSurface::Draw calls
// (goal: at most 200 ns each) beside the sprite record's own SetProjection
// of the same corners; the frame of 2,000 parts of 64 x 64 pictures (10 %
// turned about Z) through the engine's frame, the hand-off to the sprite
// engine and its frame preparation with the device's draws counted, not
// made (goal: at most 4 ms, a quarter of a 60 Hz frame), unchanged and with
// one part moved every frame, beside the sprite engine's preparation of
// 2,000 sprites built directly; and the pixel hit
// test of a turned 256-wide picture at its far edge (goal: at most 2 µs)
// beside the unturned picture's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "../cg/draw_recording_engine.h"
#include "cg/graph/graph.h"
#include "cg/sprites/sprite.h"
#include "cg/sprites/sprite_engine.h"
#include "graphics/graph_engine.h"
#include "graphics/surface_factory.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_engine.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_list.h"
#include "parts/core/projection.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/cg_sprite.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/sprite_surface.h"
#include "platform/window/window.h"

#include "sprite_bench_screen.h"

namespace {

constexpr int32_t kPartsBenchWidth = 1280;
constexpr int32_t kPartsBenchHeight = 720;

// The process-wide modules the sprite surfaces take when they are made.
class CPartsBenchModules {
public:
    CPartsBenchModules() {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        partsengine::SPartsEngineHost host;
        host.viewSize = [] { return common::CSize(kPartsBenchWidth, kPartsBenchHeight); };
        partsengine::SetPartsEngineHost(host);
        partsengine::ResetGlobalProjection(kPartsBenchWidth, kPartsBenchHeight);
    }
    ~CPartsBenchModules() {
        partsengine::ClearPartsEngineHost();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }
};

partsengine::SDrawState PartsBenchStateAt(float x, float y, float angleZ = 0.0f) {
    partsengine::SDrawState state;
    partsengine::SComposeValues v;
    v.x = x;
    v.y = y;
    v.angleZ = angleZ;
    partsengine::ComposeDrawState(state, v);
    return state;
}

constexpr int kDrawCalls = 10000;

void BM_SpriteSurfaceDraw10k(benchmark::State& state) {
    CPartsBenchModules modules;
    partsengine::CSpriteSurface surface;
    surface.CreateSurface(64, 64, 10, 20, 30, 255);
    const partsengine::SDrawState placed = PartsBenchStateAt(300.0f, 200.0f, state.range(0) ? 30.0f : 0.0f);
    for (auto _ : state) {
        for (int i = 0; i < kDrawCalls; ++i) surface.Draw(placed);
        benchmark::DoNotOptimize(surface.sprite->ProjectedCorner(3));
    }
    state.SetItemsProcessed(state.iterations() * kDrawCalls);
}
BENCHMARK(BM_SpriteSurfaceDraw10k)->ArgName("turned")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The reference: the record's own projection of corners already computed.
void BM_SpriteSetProjection10kReference(benchmark::State& state) {
    dalvet::CSprite sprite;
    const Vector4 corners[4] = {{0, 0, 0, 1}, {0.1f, 0, 0, 1}, {0, -0.1f, 0, 1}, {0.1f, -0.1f, 0, 1}};
    const float uv[8] = {0, 0, 64, 0, 0, 64, 64, 64};
    for (auto _ : state) {
        for (int i = 0; i < kDrawCalls; ++i) sprite.SetProjection(corners, corners, uv, common::CSize(1280, 720));
        benchmark::DoNotOptimize(sprite.ProjectedCorner(3));
    }
    state.SetItemsProcessed(state.iterations() * kDrawCalls);
}
BENCHMARK(BM_SpriteSetProjection10kReference)->Unit(benchmark::kMicrosecond);

// The sprite engine over a recording engine, which counts the draws.
class CPartsBenchScreen : public CSpriteBenchScreen {
public:
    CPartsBenchScreen() : CSpriteBenchScreen("PartSpritesBenchWindow", kPartsBenchWidth, kPartsBenchHeight, true) {}
};

constexpr int32_t kFrameParts = 2000;

float PartX(int32_t i) { return float((i * 37) % (kPartsBenchWidth - 64)); }
float PartY(int32_t i) { return float((i * 53) % (kPartsBenchHeight - 64)); }
bool PartTurned(int32_t i) { return i % 10 == 0; }

// 2,000 parts of 64 x 64 pictures in a layer of the engine, through the
// engine's frame (the layer's update, its draw states and views, the
// hand-off of the shown sprites) and then the sprite engine's preparation
// and the counted draws. With `moving`, one part moves every frame, so that
// every frame updates the whole layer.
void RunPartsFrame(benchmark::State& state, bool moving) {
    CPartsBenchModules modules;
    CPartsBenchScreen screen;
    if (!screen.Ready()) {
        state.SkipWithError("no headless device");
        return;
    }
    partsengine::RegisterPartsView();
    partsengine::CreatePartsEngine();
    {
        partsengine::CGUIEngine& engine = *partsengine::GetPartsEngine();
        common::CInterfacePtr<ISurface> picture(surfacefactory::GetSurfaceFactory()->CreateSurface(64, 64, 32));
        for (int32_t i = 0; i < kFrameParts; ++i) {
            const std::shared_ptr<partsengine::CGUIComponent> c = engine.GetComponent(i + 1);
            c->GetModel().PosX = PartX(i);
            c->GetModel().PosY = PartY(i);
            c->GetModel().AngleZ = PartTurned(i) ? 30.0f : 0.0f;
            c->ViewAs<partsengine::CGUIPartsView>()->GetCGSprite(1)->Surface().SetSurface(picture.Get());
        }
        const std::shared_ptr<partsengine::CGUIComponent> moved = engine.GetComponent(1);
        float step = 1.0f;
        for (auto _ : state) {
            if (moving) {
                moved->GetModel().PosX += step;
                step = -step;
            }
            engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
            if (!screen.PrepareAndDraw()) state.SkipWithError("frame failed");
        }
        state.counters["draws_per_frame"] = double(screen.recorder->Recorded().draws) / double(state.iterations());
        // Every frame hands all the parts over, the unchanged ones too.
        engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
        if (dalvet::DrawListSize() != size_t(kFrameParts)) state.SkipWithError("the frame lost parts");
        dalvet::ClearDrawList();
    }
    partsengine::DestroyPartsEngine();
    partsengine::ResetViewTypes();
    partsengine::SetAlphaClipperSourceFunction(nullptr);
    state.SetItemsProcessed(state.iterations() * kFrameParts);
}

// The goal: nothing changes between frames.
void BM_PartsFrame2000(benchmark::State& state) { RunPartsFrame(state, false); }
BENCHMARK(BM_PartsFrame2000)->Unit(benchmark::kMillisecond);

// Beside it: one part moves every frame.
void BM_PartsFrame2000OneMoving(benchmark::State& state) { RunPartsFrame(state, true); }
BENCHMARK(BM_PartsFrame2000OneMoving)->Unit(benchmark::kMillisecond);

// The reference: the sprite engine's preparation of 2,000 sprites built
// directly, placed and handed over as the parts' are.
void BM_SpriteEngineFrame2000Reference(benchmark::State& state) {
    CPartsBenchModules modules;
    CPartsBenchScreen screen;
    if (!screen.Ready()) {
        state.SkipWithError("no headless device");
        return;
    }
    common::CInterfacePtr<ISurface> picture(surfacefactory::GetSurfaceFactory()->CreateSurface(64, 64, 32));
    std::vector<std::shared_ptr<dalvet::CSprite>> sprites;
    for (int32_t i = 0; i < kFrameParts; ++i) {
        partsengine::CSpriteSurface placed;
        placed.SetSurface(picture.Get());
        placed.Draw(PartsBenchStateAt(PartX(i), PartY(i), PartTurned(i) ? 30.0f : 0.0f));
        sprites.push_back(placed.sprite);
    }
    for (auto _ : state) {
        for (const auto& sprite : sprites) dalvet::DrawSprite(sprite);
        if (!screen.PrepareAndDraw()) state.SkipWithError("frame failed");
    }
    state.counters["draws_per_frame"] = double(screen.recorder->Recorded().draws) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kFrameParts);
}
BENCHMARK(BM_SpriteEngineFrame2000Reference)->Unit(benchmark::kMillisecond);

// An opaque 256 x 256 picture hit near its right edge: the turned test walks
// the whole row to get there.
void BM_HitTestAlpha256(benchmark::State& state) {
    CPartsBenchModules modules;
    partsengine::CSpriteSurface surface;
    surface.CreateSurface(256, 256, 10, 20, 30, 255);
    const bool turned = state.range(0) != 0;
    // Turned by a hair: the quad is no longer an axis-aligned rectangle.
    surface.Draw(PartsBenchStateAt(500.0f, 200.0f, turned ? 0.5f : 0.0f));
    const Vector4& c0 = surface.sprite->ProjectedCorner(0);
    const int32_t left = int32_t(c0.x);
    const int32_t x = left + 250, y = int32_t(c0.y) + 128;
    bool hit = false;
    for (auto _ : state) {
        hit = turned ? surface.HitTestAlphaQuad(x, y, left, 256)
                     : surface.HitTestAlphaRect(x, y, left, int32_t(c0.y), 256, 256);
        benchmark::DoNotOptimize(hit);
    }
    if (!hit) state.SkipWithError("the point missed");
}
BENCHMARK(BM_HitTestAlpha256)->ArgName("turned")->Arg(1)->Arg(0);

}  // namespace
