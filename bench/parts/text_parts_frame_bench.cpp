// Frames of many text parts on screen: n parts of 12 characters each (the
// glyph cache warm, the system font at 16 pixels) through the engine's
// frame and the sprite engine's preparation and counted draws, nothing
// changing between frames, or one part's text changed every frame. A frame
// grows with the characters it hands over, n and 2n side by side; the
// reference is a frame of as many picture parts of one sprite each, which
// hand over one sprite where a text part hands over 12.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "cg/graph/graph.h"
#include "cg/sprites/sprite.h"
#include "cg/sprites/sprite_engine.h"
#include "cg/text/text_surface_cache.h"
#include "graphics/surface_factory.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_engine.h"
#include "parts/core/parts_host.h"
#include "parts/core/projection.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/cg_sprite.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/sprite_surface.h"
#include "bench/parts/text_bench_modules.h"
#include "sprite_bench_screen.h"

namespace {

constexpr int32_t kTextPartsWidth = benchparts::kTextBenchWidth;
constexpr int32_t kTextPartsHeight = benchparts::kTextBenchHeight;

std::string PartText(int32_t i) { return "Item " + std::to_string(1000000 + i).substr(1) + " ok"; }

// n parts, each a text or a 64 x 64 picture, the frames timed; with
// `changing`, part 1's text is set anew (one of two texts) every frame.
void RunFrames(benchmark::State& state, bool text, bool changing) {
    benchparts::CTextBenchModules modules;
    CSpriteBenchScreen screen("TextPartsBenchWindow", kTextPartsWidth, kTextPartsHeight, true);
    if (!screen.Ready()) {
        state.SkipWithError("no headless device");
        return;
    }
    const auto n = int32_t(state.range(0));
    partsengine::RegisterPartsView();
    partsengine::CreatePartsEngine();
    {
        partsengine::CGUIEngine& engine = *partsengine::GetPartsEngine();
        common::CInterfacePtr<ISurface> picture(surfacefactory::GetSurfaceFactory()->CreateSurface(64, 64, 32));
        for (int32_t i = 0; i < n; ++i) {
            const std::shared_ptr<partsengine::CGUIComponent> c = engine.GetComponent(i + 1);
            c->GetModel().PosX = float((i * 37) % (kTextPartsWidth - 128));
            c->GetModel().PosY = float((i * 53) % (kTextPartsHeight - 32));
            auto* view = c->ViewAs<partsengine::CGUIPartsView>();
            if (text)
                view->SetText(PartText(i), 1);
            else
                view->GetCGSprite(1)->Surface().SetSurface(picture.Get());
        }
        partsengine::CGUIPartsView* changed = engine.GetComponent(1)->ViewAs<partsengine::CGUIPartsView>();
        int flip = 0;
        engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
        screen.PrepareAndDraw();
        for (auto _ : state) {
            if (changing) changed->SetText(PartText((flip ^= 1) != 0 ? n : 0), 1);
            engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
            if (!screen.PrepareAndDraw()) state.SkipWithError("frame failed");
        }
        state.counters["draws_per_frame"] = double(screen.recorder->Recorded().draws) / double(state.iterations());
    }
    partsengine::DestroyPartsEngine();
    partsengine::ResetViewTypes();
    partsengine::SetAlphaClipperSourceFunction(nullptr);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TextPartsIdleFrameGrowth(benchmark::State& state) { RunFrames(state, true, false); }
BENCHMARK(BM_TextPartsIdleFrameGrowth)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_TextPartsFrameOneChangingGrowth(benchmark::State& state) { RunFrames(state, true, true); }
BENCHMARK(BM_TextPartsFrameOneChangingGrowth)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_PictureParts12SpritesFrameReference(benchmark::State& state) { RunFrames(state, false, false); }
BENCHMARK(BM_PictureParts12SpritesFrameReference)
    ->Arg(6000)
    ->Arg(12000)
    ->Arg(24000)
    ->Arg(48000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
