// Text on parts with the text-surface cache warm (system font, 16 pixels):
// laying out 1,000 characters with 10 tags (goal: at most 2 ms); drawing
// that text as it moves, every character its own sprite placed again (goal:
// at most 0.5 ms a frame), beside the bare placement of 1,000 glyph sprites;
// appending one character, which lays the whole text out again (goal: at
// most 2 ms); and packing 500 glyph surfaces of 32 x 32 onto a page (goal:
// at most 1 ms) beside a memcpy of the same pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cg/graph/graph.h"
#include "cg/sprites/sprite.h"
#include "cg/text/text_surface_cache.h"
#include "graphics/surface_factory.h"
#include "parts/core/draw_state.h"
#include "parts/core/parts_host.h"
#include "parts/core/projection.h"
#include "parts/core/surface_pack_list.h"
#include "parts/sprites/sprite_surface.h"
#include "parts/sprites/text_sprite.h"

namespace {

constexpr int32_t kTextBenchWidth = 1280;
constexpr int32_t kTextBenchHeight = 720;

class CTextBenchModules {
public:
    CTextBenchModules() {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        textsurface::CreateTextSurfaceManager();
        textsurface::GetTextSurfaceCache()->Bind(surfacefactory::GetSurfaceFactory(), graph::GetGraph());
        partsengine::SPartsEngineHost host;
        host.viewSize = [] { return common::CSize(kTextBenchWidth, kTextBenchHeight); };
        partsengine::SetPartsEngineHost(host);
        partsengine::ResetGlobalProjection(kTextBenchWidth, kTextBenchHeight);
    }
    ~CTextBenchModules() {
        partsengine::ClearPartsEngineHost();
        textsurface::DestroyTextSurfaceManager();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }
};

// 1,000 characters in lines of 50, with 10 tags (five font changes, each
// opened and closed).
std::string ThousandCharacters() {
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        if (i % 200 == 0) text += "${font r=200 g=100}";
        if (i % 200 == 100) text += "${/font}";
        text += i % 50 == 49 ? '\n' : char('a' + i % 26);
    }
    return text;
}

void BM_TextSetText1000(benchmark::State& state) {
    CTextBenchModules modules;
    const common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite);
    sprite->SetTagEnabled(true);
    const std::string texts[2] = {ThousandCharacters(), ThousandCharacters() + "z"};
    sprite->SetText(texts[1]);  // the cache warm
    int n = 0;
    for (auto _ : state) {
        sprite->SetText(texts[n ^= 1]);
        benchmark::DoNotOptimize(sprite->Runs().size());
    }
}
BENCHMARK(BM_TextSetText1000)->Unit(benchmark::kMicrosecond);

// The text placed one pixel over from the last frame, each frame: an
// unchanged state would only time the text's early return.
partsengine::SDrawState TextBenchStateAt(float x, float y) {
    partsengine::SDrawState placed;
    partsengine::SComposeValues v;
    v.x = x;
    v.y = y;
    partsengine::ComposeDrawState(placed, v);
    return placed;
}

void BM_TextDraw1000(benchmark::State& state) {
    CTextBenchModules modules;
    const common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite);
    sprite->SetTagEnabled(true);
    sprite->SetText(ThousandCharacters());
    const partsengine::SDrawState placed[2] = {TextBenchStateAt(40.0f, 30.0f), TextBenchStateAt(41.0f, 30.0f)};
    int n = 0;
    for (auto _ : state) {
        partsengine::SDrawState copy = placed[n ^= 1];
        sprite->Draw(copy);
        benchmark::DoNotOptimize(sprite->Runs().front().get());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TextDraw1000)->Unit(benchmark::kMicrosecond);

// The reference: the placement the text cannot do with less, 1,000 glyph
// surfaces of 8 x 16 each drawn from its own copy of the moving state, with
// nothing of the text's layout.
void BM_TextDraw1000GlyphPlacementReference(benchmark::State& state) {
    CTextBenchModules modules;
    std::vector<partsengine::CSpriteSurface> glyphs(1000);
    for (partsengine::CSpriteSurface& glyph : glyphs) glyph.CreateSurface(8, 16, 0, 0, 0, 255);
    const partsengine::SDrawState placed[2] = {TextBenchStateAt(40.0f, 30.0f), TextBenchStateAt(41.0f, 30.0f)};
    int n = 0;
    for (auto _ : state) {
        const partsengine::SDrawState& frame = placed[n ^= 1];
        for (size_t i = 0; i < glyphs.size(); ++i) {
            partsengine::SDrawState copy = frame;
            copy.Translate(float(i % 50 * 8), float(i / 50 * 16));
            glyphs[i].Draw(copy);
        }
        benchmark::DoNotOptimize(glyphs.back().sprite->ProjectedCorner(3));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TextDraw1000GlyphPlacementReference)->Unit(benchmark::kMicrosecond);

void BM_TextAppendOneCharacter(benchmark::State& state) {
    CTextBenchModules modules;
    const common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite);
    sprite->SetTagEnabled(true);
    const std::string text = ThousandCharacters();
    sprite->SetText(text + "x");
    for (auto _ : state) {
        state.PauseTiming();
        sprite->SetText(text);
        state.ResumeTiming();
        sprite->AppendText("x");
    }
}
BENCHMARK(BM_TextAppendOneCharacter)->Unit(benchmark::kMicrosecond);

constexpr int kGlyphs = 500;
constexpr int32_t kGlyphSide = 32;

std::vector<common::CInterfacePtr<ISurface>> Glyphs() {
    std::vector<common::CInterfacePtr<ISurface>> glyphs;
    const common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    for (int i = 0; i < kGlyphs; ++i) glyphs.emplace_back(factory->CreateSurface(kGlyphSide, kGlyphSide, 32));
    return glyphs;
}

void BM_PackGlyphs500(benchmark::State& state) {
    CTextBenchModules modules;
    const std::vector<common::CInterfacePtr<ISurface>> glyphs = Glyphs();
    const common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    const common::CInterfacePtr<IGraph> g = graph::GetGraph();
    for (auto _ : state) {
        partsengine::CSurfacePackList list(2048);
        benchmark::DoNotOptimize(list.Build(glyphs, *factory.Get(), *g.Get()));
    }
}
BENCHMARK(BM_PackGlyphs500)->Unit(benchmark::kMicrosecond);

// The reference: the same pixels copied row by row into one page.
void BM_PackGlyphs500MemcpyReference(benchmark::State& state) {
    CTextBenchModules modules;
    const std::vector<common::CInterfacePtr<ISurface>> glyphs = Glyphs();
    std::vector<uint8_t> page(size_t(2048) * 2048 * 4);
    for (auto _ : state) {
        size_t at = 0;
        for (const common::CInterfacePtr<ISurface>& glyph : glyphs)
            for (int32_t y = 0; y < kGlyphSide; ++y, at += kGlyphSide * 4)
                std::memcpy(page.data() + at % page.size(), glyph->GetPixelAddress(0, y), kGlyphSide * 4);
        benchmark::DoNotOptimize(page.data());
    }
}
BENCHMARK(BM_PackGlyphs500MemcpyReference)->Unit(benchmark::kMicrosecond);

}  // namespace
