// Constructed surfaces. A 20-step build of a 1024 x 768 surface (create,
// fills, a gradation, a horizontal and a vertical blur of radius 4 over the
// whole surface, two 40-character text steps, a CG copy and a tile) on one
// core, goal: at most half of a 60 Hz frame (frame_share <= 0.5). A
// 100-character text step, goal: at most twice the reference beside it,
// which fetches the same glyph surfaces from the text-surface cache and
// blends them with IGraph::BlendColorByAlpha. The result cache holding
// 1,000 lists of 50 steps that differ only in their last step: a miss, goal
// at most 20 µs, and an insert with its purge, goal at most 50 µs. A build
// of steps of one kind (whole-surface fills and triangles, polygon fills of
// the most vertices, thin and wide polylines, lines, rectangle, polygon,
// ellipse and arc outlines, blend modes among them, large text) repeated up
// to just under the work budget, in processor seconds of the whole process
// (the cache's worker included), goal: at most 2 s (share_of_2s <= 1);
// ns_per_unit is what a unit of the budget took. A saved GUI state of
// numerals in a font or cut from a strip or of mirrored pictures, a few KB,
// loaded with its first frame: the same goal, and peak_MB at most 256 MB,
// refused past the image's limit. Pictures padded inside their margins are
// not yet charged: their rows say what they cost. A saved state showing the
// game's own distinct pictures, as parts or as one loop CG, from an archive
// whose own ledger holds them all: the same goals, and so has a build of
// one-pixel pieces going round k of those pictures.
// Step lists are written as step lines for the step-list writer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <random>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_peak.h"
#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "cg/manager/cg_manager.h"
#include "cg/sprites/sprite_engine.h"
#include "cg/text/text_surface_cache.h"
#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/imemory.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_file.h"
#include "foundation/qpk/qpk_interfaces.h"
#include "graphics/surface_factory.h"
#include "parts/construction/construction_cache.h"
#include "parts/construction/construction_handlers.h"
#include "parts/controls/control_views.h"
#include "parts/controls/message_window_view.h"
#include "parts/sprites/parts_view.h"
#include "parts/core/draw_state.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_engine.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_names.h"
#include "parts/core/projection.h"
#include "parts/sprites/construction_limits.h"
#include "parts/sprites/loop_cg_sprite.h"
#include "parts/sprites/numeral_sprite.h"
#include "parts/sprites/sprite_surface.h"
#include "platform/fs/path_map.h"
#include "tools/cg/cg_description_writer.h"
#include "tools/cg/cg_writers.h"
#include "tools/fnl/fnl_writer.h"
#include "tools/construction/step_list_writer.h"
#include "tools/parts/activity_template_writer.h"
#include "tools/qpk/memory_archive.h"
#include "tools/qpk/qpk_writer.h"
#include "support/fake_int_array.h"

#include "font_bench_system.h"
#include "template_build_bench.h"

namespace {

constexpr double kConstructionFrameMs = 16.666666;

cgtools::SPixels ConstructionBenchPixels(int32_t width, int32_t height) {
    cgtools::SPixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.rgba.resize(size_t(width) * size_t(height) * 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = pixels.At(x, y);
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(x ^ y);
            p[3] = uint8_t(128 + (x & 127));
        }
    return pixels;
}

// The CG archive in memory: a 256 x 256 picture, a 64 x 64 tile, and a
// picture of 255 x 255 inside margins of 1, 1, 2 and 2 (a 258 x 258 canvas),
// which a picture shown as it is pads to 256 x 256.
qpktools::CMemoryArchive* MakeConstructionBenchArchive() {
    auto* archive = new qpktools::CMemoryArchive;
    archive->Add("picture", cgtools::WritePNG(ConstructionBenchPixels(256, 256)));
    archive->Add("tile", cgtools::WritePNG(ConstructionBenchPixels(64, 64)));
    cgtools::SPCFSpec framed;
    framed.width = 258;
    framed.height = 258;
    framed.name = "framed";
    framed.left = 1;
    framed.top = 1;
    framed.right = 2;
    framed.bottom = 2;
    framed.picture = cgtools::WritePNG(ConstructionBenchPixels(255, 255));
    archive->Add("framed", cgtools::WritePCF(framed));
    return archive;
}

// An archive file of the game's folder the CG manager opens in place of the
// one in memory while a row sets it (the ledger of an archive's pictures
// follows its file's size).
std::string g_gameArchiveFile;

IQPKFile* BenchCGArchive() {
    if (g_gameArchiveFile.empty()) return MakeConstructionBenchArchive();
    auto* archive = new qpkfactory::CQPKFile();
    if (!archive->Open(g_gameArchiveFile.c_str())) {
        archive->Release();
        return nullptr;
    }
    return archive;
}

// The picture modules, the CG manager on the archive and the text-surface
// cache on the system font, for one benchmark.
class CConstructionBenchModules {
public:
    CConstructionBenchModules() {
        mainsystem::SetMainSystem(&m_system);
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        decodecg::CreateDecodeCG();
        cgmanager::CreateCGManager();
        IQPKFile* archive = BenchCGArchive();
        ok = archive && cgmanager::GetCGManager()->Init(common::CInterfacePtr<IQPKFile>(archive), false) &&
             textsurface::CreateTextSurfaceManager() && textsurface::LoadFontPack();
    }
    ~CConstructionBenchModules() {
        textsurface::DestroyTextSurfaceManager();
        cgmanager::DestroyCGManager();
        decodecg::DestroyDecodeCG();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
        mainsystem::SetMainSystem(nullptr);
    }
    CConstructionBenchModules(const CConstructionBenchModules&) = delete;
    CConstructionBenchModules& operator=(const CConstructionBenchModules&) = delete;

    bool ok = false;

private:
    benchparts::CFontBenchSystem m_system;
};

partsengine::CConstructionProcessList ConstructionBenchSteps(const std::string& lines) {
    partsengine::CConstructionProcessList steps;
    std::string error;
    constructiontools::ParseStepList(lines, steps, error);
    return steps;
}

std::string TextCharacters(int count) {
    const std::string line = partsengine::ToGameText("这是一段测试文字的内容。「あいう」時間ABCDEFGHIJKLMNOPQRSTU");
    // 19 two-byte characters and 21 ASCII letters: a line of 40.
    std::string text;
    for (int i = 0; i < count / 40; ++i) text += line;
    size_t at = 0;
    for (int i = 0; i < count % 40; ++i) {
        const size_t length = (static_cast<unsigned char>(line[at]) >= 0x81) ? 2 : 1;
        text += line.substr(at, length);
        at += length;
    }
    return text;
}

const char kFont[] = " TextProperty=0,24,255,255,255,0,1,0,0,0";

void BM_ConstructionBuild20Steps1024x768(benchmark::State& state) {
    CConstructionBenchModules modules;
    if (!modules.ok) return state.SkipWithError("modules");
    const std::string text = "\"" + TextCharacters(40) + "\"";
    const partsengine::CConstructionProcessList steps = ConstructionBenchSteps(
        std::string("CreateSurface W=1024 H=768\n"
                    "Fill X=0 Y=0 W=1024 H=768 R=20 G=30 B=60\n"
                    "Gradation X=0 Y=0 W=1024 H=384 R=0 G=0 B=80 R2=120 G2=160 B2=255\n"
                    "BlendFill X=32 Y=32 W=960 H=200 R=255 G=255 B=255 A=64\n"
                    "FillWithAlpha X=32 Y=600 W=960 H=140 R=0 G=0 B=0 A=160\n"
                    "AlphaFill X=0 Y=0 W=4 H=768 A=0\n"
                    "AddFilter X=32 Y=32 W=200 H=200 R=10 G=10 B=10\n"
                    "MultiplyFilter X=500 Y=300 W=300 H=200 R=200 G=220 B=240\n"
                    "GrayscaleFilter X=800 Y=32 W=192 H=192\n"
                    "InvertFilter X=0 Y=740 W=1024 H=28\n"
                    "AlphaGradationVertical X=0 Y=600 W=1024 H=168 A=255 A2=128\n"
                    "HorizontalBlur Whole=1 Blur=4\n"
                    "VerticalBlur Whole=1 Blur=4\n"
                    "TextBlend X=48 Y=620 Text=") + text + kFont + " CharSpacing=1\n"
        "TextAlphaBlend X=48 Y=660 Text=" + text + kFont + " CharSpacing=1\n"
        "CGPartialCopy CGName=picture X=700 Y=400 W=256 H=256 SX=0 SY=0 SW=256 SH=256 Interpolation=0\n"
        "CGBlend CGName=picture X=40 Y=300\n"
        "CGTileBlend CGName=tile X=0 Y=0 W=1024 H=64\n"
        "Fill X=0 Y=764 W=1024 H=4 R=255 G=255 B=255\n"
        "BlendFill X=0 Y=0 W=1024 H=1 R=0 G=0 B=0 A=255\n");
    if (steps.GetCount() != 20) return state.SkipWithError("steps");
    partsengine::CConstructionSurfaceCache cache;
    for (auto _ : state) {
        bool failed = false;
        {
            const common::CInterfacePtr<ISurface> built = cache.ExecuteConstruction(steps, failed);
            if (!built.IsValid() || failed) return state.SkipWithError("build");
        }
        // Let go, so the next build draws again instead of finding this one.
        cache.PurgeUnused();
    }
    state.counters["frame_share"] = benchmark::Counter(double(state.iterations()) * kConstructionFrameMs / 1e3,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConstructionBuild20Steps1024x768)->Unit(benchmark::kMillisecond);

// One line of 100 characters on a surface wide enough for all of them.
constexpr int32_t kTextTargetWidth = 2800;
constexpr int32_t kTextTargetHeight = 32;

partsengine::CConstructionProcess HundredCharacterStep() {
    return ConstructionBenchSteps("TextBlend X=0 Y=0 Text=\"" + TextCharacters(100) + "\"" + kFont + "\n").Get(0);
}

void BM_ConstructionTextStep100Characters(benchmark::State& state) {
    CConstructionBenchModules modules;
    if (!modules.ok) return state.SkipWithError("modules");
    const partsengine::CConstructionProcess step = HundredCharacterStep();
    partsengine::CSpriteSurface target;
    if (!target.CreateSurface(kTextTargetWidth, kTextTargetHeight, 0, 0, 0, 255)) return state.SkipWithError("target");
    for (auto _ : state) {
        if (!partsengine::ExecuteTextBlend(target, step)) return state.SkipWithError("text");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 100);
}
BENCHMARK(BM_ConstructionTextStep100Characters)->Unit(benchmark::kMicrosecond);

// The reference: the same glyphs from the text-surface cache, blended at
// the same pen.
void BM_ConstructionTextGlyphsBlendedAlone(benchmark::State& state) {
    CConstructionBenchModules modules;
    if (!modules.ok) return state.SkipWithError("modules");
    const partsengine::CConstructionProcess step = HundredCharacterStep();
    std::vector<std::string> characters;
    for (size_t i = 0; i < step.text.size();) {
        const size_t length = static_cast<unsigned char>(step.text[i]) >= 0x81 ? 2 : 1;
        characters.push_back(step.text.substr(i, length));
        i += length;
    }
    const common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    const common::CInterfacePtr<ISurface> target(factory->CreateSurface(kTextTargetWidth, kTextTargetHeight, 32));
    const common::CInterfacePtr<IGraph> graph = graph::GetGraph();
    if (!target.IsValid() || !graph.IsValid()) return state.SkipWithError("target");
    for (auto _ : state) {
        int32_t pen = 0;
        for (const std::string& c : characters) {
            const common::CInterfacePtr<ISurface> glyph = textsurface::CreateTextSurface(c, step.textProperty);
            if (!glyph.IsValid()) continue;
            const int32_t w = std::min(glyph->GetWidth(), kTextTargetWidth - pen);
            const int32_t h = std::min(glyph->GetHeight(), kTextTargetHeight);
            if (w > 0 && h > 0) graph->BlendColorByAlpha(target.Get(), pen, 0, glyph.Get(), 0, 0, w, h);
            pen += glyph->GetWidth();
        }
        benchmark::DoNotOptimize(target->GetPixelAddress(0, 0));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 100);
}
BENCHMARK(BM_ConstructionTextGlyphsBlendedAlone)->Unit(benchmark::kMicrosecond);

// 50 steps of a control's frame; the last one's colour tells the lists apart.
partsengine::CConstructionProcessList FiftyStepList(int32_t last) {
    std::string lines = "CreateSurface W=200 H=40\n";
    for (int i = 1; i < 49; ++i)
        lines += "BlendFill X=" + std::to_string(i) + " Y=1 W=10 H=10 R=1 G=2 B=3 A=128\n";
    lines += "TextBlend X=4 Y=4 Text=\"OK\"" + std::string(kFont) + "\n";
    lines += "Fill X=0 Y=0 W=1 H=1 R=" + std::to_string(last % 256) + " G=" + std::to_string(last / 256) + " B=0\n";
    return ConstructionBenchSteps(lines);
}

// A cache of 1,000 lists, each of whose surfaces a part holds.
class CConstructionBenchCache {
public:
    CConstructionBenchCache() : m_surfaces(1000) {
        const common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
        for (int32_t i = 0; i < 1000; ++i) {
            m_surfaces[size_t(i)].Attach(factory->CreateSurface(1, 1, 32));
            cache.Insert(m_surfaces[size_t(i)].Get(), FiftyStepList(i));
        }
    }
    partsengine::CConstructionSurfaceCache cache;

private:
    std::vector<common::CInterfacePtr<ISurface>> m_surfaces;
};

void BM_ConstructionCacheMiss1000(benchmark::State& state) {
    CConstructionBenchModules modules;
    CConstructionBenchCache held;
    if (held.cache.GetEntryCount() != 1000) return state.SkipWithError("entries");
    const partsengine::CConstructionProcessList missing = FiftyStepList(5000);
    for (auto _ : state) benchmark::DoNotOptimize(held.cache.Find(missing).Get());
}
BENCHMARK(BM_ConstructionCacheMiss1000)->Unit(benchmark::kMicrosecond);

// The insert of a new list, with the purge it starts by: every entry is
// still held, so the purge drops nothing, and the new entry is taken out
// again untimed.
void BM_ConstructionCacheInsert1000(benchmark::State& state) {
    CConstructionBenchModules modules;
    CConstructionBenchCache held;
    const partsengine::CConstructionProcessList fresh = FiftyStepList(5000);
    const common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    for (auto _ : state) {
        state.PauseTiming();
        common::CInterfacePtr<ISurface> surface(factory->CreateSurface(1, 1, 32));
        state.ResumeTiming();
        held.cache.Insert(surface.Get(), fresh);
        state.PauseTiming();
        surface.Reset();
        held.cache.PurgeUnused();
        state.ResumeTiming();
    }
    if (held.cache.GetEntryCount() != 1000) state.SkipWithError("entries");
}
BENCHMARK(BM_ConstructionCacheInsert1000)->Unit(benchmark::kMicrosecond);

// ---- the work budget at its limit

using benchclock::ProcessorSeconds;

// The surface step, then the step repeated while the build's estimated work
// stays within the budget.
partsengine::CConstructionProcessList StepsUpToTheBudget(int32_t width, int32_t height, const std::string& line) {
    partsengine::CConstructionProcessList steps = ConstructionBenchSteps(
        "CreateSurface W=" + std::to_string(width) + " H=" + std::to_string(height) + "\n" + line + "\n");
    if (steps.GetCount() != 2) return {};
    const partsengine::CConstructionProcess step = steps.Get(1);
    partsengine::SConstructionStorage made;
    int64_t work = partsengine::ConstructionStepWork(steps.Get(0), width, height, &made) +
                   partsengine::ConstructionStepWork(step, width, height, &made);
    const int64_t each = partsengine::ConstructionStepWork(step, width, height, &made);
    while (steps.GetCount() < partsengine::kMaxConstructionSteps && work + each <= partsengine::kMaxConstructionWork) {
        steps.Add(step);
        work += each;
    }
    return steps;
}

std::string PointList(int32_t vertices, int32_t width, int32_t height) {
    // Every edge runs from the top row to the bottom one, so that each row
    // crosses all of them.
    std::string points;
    for (int32_t i = 0; i < vertices; ++i) {
        if (i > 0) points += ",";
        points += std::to_string(int64_t{i} * (width - 1) / (vertices - 1)) + "," + std::to_string(i % 2 == 0 ? 0 : height - 1);
    }
    return points;
}

void RunBudgetBuild(benchmark::State& state, const partsengine::CConstructionProcessList& steps) {
    if (steps.GetCount() < 2) return state.SkipWithError("steps");
    partsengine::CConstructionSurfaceCache cache;
    double seconds = 0.0;
    for (auto _ : state) {
        const double start = ProcessorSeconds();
        bool failed = false;
        {
            const common::CInterfacePtr<ISurface> built = cache.ExecuteConstruction(steps, failed);
            if (!built.IsValid() || failed) return state.SkipWithError("build refused");
        }
        seconds += ProcessorSeconds() - start;
        cache.PurgeUnused();
    }
    const double each = seconds / double(state.iterations());
    // What the budget counted for the build, and what a unit of it took.
    const partsengine::CConstructionProcess& surface = steps.Get(0);
    int64_t work = 0;
    partsengine::SConstructionStorage made;
    for (int32_t i = 0; i < steps.GetCount(); ++i)
        work += partsengine::ConstructionStepWork(steps.Get(i), surface.dest.w, surface.dest.h, &made);
    state.counters["work"] = double(work);
    state.counters["ns_per_unit"] = each * 1e9 / double(work);
    state.counters["steps"] = double(steps.GetCount());
    state.counters["cpu_s"] = each;
    state.counters["share_of_2s"] = each / 2.0;
}

// A build of the surface and the step line repeated up to the budget.
void RunBudgetRow(benchmark::State& state, int32_t width, int32_t height, const std::string& line) {
    CConstructionBenchModules modules;
    if (!modules.ok) return state.SkipWithError("modules");
    RunBudgetBuild(state, StepsUpToTheBudget(width, height, line));
}

void BM_ConstructionBudgetFills(benchmark::State& state) {
    RunBudgetRow(state, 8192, 4096, "Fill X=0 Y=0 W=8192 H=4096 R=20 G=30 B=60");
}
BENCHMARK(BM_ConstructionBudgetFills)->Iterations(2)->Unit(benchmark::kMillisecond);

// Blurs: a 1 x 1 rectangle of an 8192 x 4096 surface, and a strip of 4096 x
// 1 at a radius of 1,900 (the widest window whose averages fit a table of
// at most 2^20 entries).
void BM_ConstructionBudgetBlurs(benchmark::State& state) {
    const bool strip = state.range(0) != 0;
    const std::string rect = strip ? " X=0 Y=0 W=4096 H=1 Blur=1900" : " X=5 Y=5 W=1 H=1 Blur=3";
    RunBudgetRow(state, strip ? 4096 : 8192, strip ? 1 : 4096, "HorizontalBlur" + rect);
}
BENCHMARK(BM_ConstructionBudgetBlurs)->ArgName("strip")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ConstructionBudgetPolygonFills(benchmark::State& state) {
    const int32_t side = int32_t(state.range(0));
    RunBudgetRow(state, side, side, "FillPolygonPixel Points=" +
                 PointList(partsengine::kMaxShapeVertices, side, side) +
                 " R=200 G=10 B=10");
}
BENCHMARK(BM_ConstructionBudgetPolygonFills)->Arg(256)->Iterations(2)->Unit(benchmark::kMillisecond);
// Every edge from the top row to the bottom one, all of them left of the
// surface: each sub-scanline's crossings are clamped to its left end, one
// value, and the fill drops their equal pairs (n and 4n vertices side by
// side print the growth of a row's work with them; 4,096 is a shape's most).
std::string PointsLeftOfTheSurface(int32_t vertices, int32_t height) {
    std::string points;
    for (int32_t i = 0; i < vertices; ++i) {
        if (i > 0) points += ",";
        points += std::to_string(-1 - int64_t{i}) + "," + std::to_string(i % 2 == 0 ? 0 : height - 1);
    }
    return points;
}

void BM_ConstructionBudgetPolygonFillsLeftOfTheSurface(benchmark::State& state) {
    const int32_t vertices = int32_t(state.range(0));
    RunBudgetRow(state, 256, 256,
                 "FillPolygonPixel Points=" + PointsLeftOfTheSurface(vertices, 256) + " R=200 G=10 B=10");
}
BENCHMARK(BM_ConstructionBudgetPolygonFillsLeftOfTheSurface)
    ->Arg(1024)
    ->Arg(4096)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

void BM_ConstructionBudgetPolylines(benchmark::State& state) {
    const int32_t lineWidth = int32_t(state.range(0));
    RunBudgetRow(state, 8192, 4096, "DrawPolylinePixel Points=" +
                 PointList(int32_t(state.range(2)), 8192, 4096) +
                 " R=1 G=2 B=3 LineWidth=" + std::to_string(lineWidth) +
                 " CornerRounding=" + std::to_string(state.range(1)));
}
// Line width, round corners, points (the most a thin line may have; a wide
// one of that many corner to corner passes the budget on its own).
BENCHMARK(BM_ConstructionBudgetPolylines)
    ->Args({1, 0, partsengine::kMaxShapeVertices})
    ->Args({4, 0, 64})
    ->Args({16, 0, 64})
    ->Args({16, 1, 64})
    ->Args({128, 0, 16})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// A closed outline, composed through the scratch surface (a smaller surface:
// the blend modes make a second one and compose it).
void BM_ConstructionBudgetPolygonOutlines(benchmark::State& state) {
    RunBudgetRow(state, 4096, 2048, "DrawPolygonBlend Points=" + PointList(256, 4096, 2048) +
                 " R=1 G=2 B=3 A=200 LineWidth=" +
                 std::to_string(state.range(0)));
}
BENCHMARK(BM_ConstructionBudgetPolygonOutlines)->Arg(16)->Iterations(2)->Unit(benchmark::kMillisecond);

// One line corner to corner, and a rectangle outline round the whole surface.
void BM_ConstructionBudgetLines(benchmark::State& state) {
    RunBudgetRow(state, 8192, 4096, "DrawLinePixel X=0 Y=0 X2=8191 Y2=4095 R=1 G=2 B=3 LineWidth=" +
                 std::to_string(state.range(0)) + " EndRounding=1");
}
BENCHMARK(BM_ConstructionBudgetLines)->Arg(16)->Arg(1024)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_ConstructionBudgetRectOutlines(benchmark::State& state) {
    RunBudgetRow(state, 4096, 2048, "DrawRectBlend X=0 Y=0 W=4096 H=2048 R=1 G=2 B=3 A=200 LineWidth=" +
                 std::to_string(state.range(0)));
}
BENCHMARK(BM_ConstructionBudgetRectOutlines)->Arg(16)->Arg(512)->Iterations(2)->Unit(benchmark::kMillisecond);

// Wide rings round the whole surface, and arcs of them.
void BM_ConstructionBudgetEllipseOutlines(benchmark::State& state) {
    RunBudgetRow(state, 8192, 4096, "DrawEllipseInRectPixel X=0 Y=0 W=8192 H=4096 R=1 G=2 B=3 LineWidth=" +
                 std::to_string(state.range(0)));
}
BENCHMARK(BM_ConstructionBudgetEllipseOutlines)->Arg(16)->Arg(4096)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_ConstructionBudgetArcs(benchmark::State& state) {
    RunBudgetRow(state, 4096, 2048,
                 "DrawArcInRectBlend X=0 Y=0 W=4096 H=2048 Start=0 Sweep=300 R=1 G=2 B=3 A=200 LineWidth=" +
                 std::to_string(state.range(0)) + " EndRounding=1");
}
BENCHMARK(BM_ConstructionBudgetArcs)->Arg(16)->Arg(2048)->Iterations(2)->Unit(benchmark::kMillisecond);

// A triangle over the whole surface: few edges, every pixel written.
void BM_ConstructionBudgetTriangles(benchmark::State& state) {
    RunBudgetRow(state, 8192, 4096, "FillPolygonPixel Points=0,0,16383,0,0,8191 R=200 G=10 B=10");
}
BENCHMARK(BM_ConstructionBudgetTriangles)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_ConstructionBudgetText(benchmark::State& state) {
    const std::string size = std::to_string(state.range(0));
    RunBudgetRow(state, 1024, 256, "TextBlend X=0 Y=0 Text=\"" + TextCharacters(40) +
                 "\" TextProperty=0," + size + ",255,255,255,0,1,0,0,0");
}
BENCHMARK(BM_ConstructionBudgetText)->Arg(24)->Arg(256)->Iterations(2)->Unit(benchmark::kMillisecond);

// A template of that many loop CG parts, each the bench's 256 x 256 picture
// as every one of the most pictures a loop CG takes: what a script's build
// of it costs. Before its pictures were charged, 40 parts (7 KB) built in
// 2.5 s of processor time and 599 MB resident; now the sixth part fills the
// template's share and the seventh is refused.
void BM_BuildActivityOfLoopCGs(benchmark::State& state) {
    CConstructionBenchModules modules;
    if (!modules.ok) return state.SkipWithError("modules");
    partsengine::RegisterPartsView();
    const std::string text = partstools::WriteLoopCGTemplate(
        std::vector<int32_t>(size_t(state.range(0)), int32_t(partsengine::kMaxLoopCGPictures)), "picture");
    benchparts::RunTemplateBuild(state, text);
}
BENCHMARK(BM_BuildActivityOfLoopCGs)->Arg(6)->Arg(40)->Iterations(1)->Unit(benchmark::kMillisecond);

// Frames of one loop CG part of n pictures (a record of 40 bytes, the same
// picture each time), moved a pixel each frame: its time step, its drawing,
// its hand-off to the draw list and a hit test, as a hovered part's frame
// makes them. Args: pictures (n and 2n, the last the most a loop takes).
void BM_LoopCGFramesGrowth(benchmark::State& state) {
    CConstructionBenchModules modules;
    if (!modules.ok) return state.SkipWithError("modules");
    partsengine::SPartsEngineHost host;
    host.viewSize = [] { return common::CSize(1280, 720); };
    partsengine::SetPartsEngineHost(host);
    partsengine::ResetGlobalProjection(1280, 720);
    const auto n = int32_t(state.range(0));
    common::CInterfacePtr<partsengine::CLoopCGSprite> loop(new partsengine::CLoopCGSprite);
    if (!loop->SetLoopCG("picture", 0, n, 16)) return state.SkipWithError("the loop did not load");
    partsengine::SComposeValues values;
    int32_t frame = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        values.x = float(frame % 512);
        partsengine::SDrawState placed;
        partsengine::ComposeDrawState(placed, values);
        loop->Advance(16);
        partsengine::SDrawState drawn = placed;
        loop->Draw(drawn);
        loop->Update();
        hits += loop->HitTest(int32_t(values.x) + 8, 8, placed, false) ? 1 : 0;
        dalvet::ClearDrawList();
        ++frame;
    }
    partsengine::ClearPartsEngineHost();
    if (hits != frame) state.SkipWithError("a frame missed its hit");
    state.counters["pictures"] = double(n);
}
BENCHMARK(BM_LoopCGFramesGrowth)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A template of that many parts, each the bench's 256 x 256 picture
// mirrored: a copy of the CG each. Before the copies were charged, 1,000
// parts (129 KB) built 284 MB in 2.5 s of processor time and 4,000 (519
// KB) 1.08 GB in 11.5 s; both are now refused at the part past the share.
void BM_BuildActivityOfMirroredPictures(benchmark::State& state) {
    CConstructionBenchModules modules;
    if (!modules.ok) return state.SkipWithError("modules");
    partsengine::RegisterPartsView();
    benchparts::RunTemplateBuild(state, partstools::WritePictureTemplate(int32_t(state.range(0)), "picture", 1));
}
// A template of that many parts, each the bench's framed picture shown as
// it is, padded inside its margins. With a copy for each part, 1,000 parts
// (128 KB) built 284 MB in 0.9 s and 4,000 (515 KB) 1.08 GB in 3.8 to 5.4
// s; one copy shared by them all now, 0.12 and 0.33 to 0.55 s.
void BM_BuildActivityOfPaddedPictures(benchmark::State& state) {
    CConstructionBenchModules modules;
    if (!modules.ok) return state.SkipWithError("modules");
    partsengine::RegisterPartsView();
    benchparts::RunTemplateBuild(state, partstools::WritePictureTemplate(int32_t(state.range(0)), "framed", 0));
}
BENCHMARK(BM_BuildActivityOfPaddedPictures)->Arg(1000)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_BuildActivityOfMirroredPictures)->Arg(1000)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A template of that many numeral parts, each of 64 digits with commas cut
// from the bench's 256 x 256 picture as a strip whose widths are all 0:
// each digit a copy of the whole CG, 85 a numeral.
void BM_BuildActivityOfStripNumerals(benchmark::State& state) {
    CConstructionBenchModules modules;
    if (!modules.ok) return state.SkipWithError("modules");
    partsengine::RegisterPartsView();
    partstools::SNumeralPartSpec numeral;
    numeral.comma = true;
    numeral.digitCount = 64;
    numeral.strip = "picture";
    numeral.widths = std::vector<int32_t>(12, 0);
    const std::vector<partstools::SNumeralPartSpec> numerals(size_t(state.range(0)), numeral);
    benchparts::RunTemplateBuild(state, partstools::WriteNumeralTemplate(numerals));
}
BENCHMARK(BM_BuildActivityOfStripNumerals)->Arg(3)->Arg(12)->Arg(48)->Iterations(1)->Unit(benchmark::kMillisecond);

// The engine's scene as a GUI state image held plain in a script array, as
// a game's save holds one, written without the writer's count of what
// loading it makes: the image a writer that refuses it could not give.
testsupport::CFakeIntArray UncountedStateImage(partsengine::CGUIEngine& engine) {
    fileimage::CFileImageMaker maker;
    maker.WriteInt32(partsengine::kGUIDataVersion);
    engine.GetMainScene().Save(maker, false);
    engine.GetScriptIds().Save(maker);
    std::vector<uint8_t> bytes = maker.GetVector();
    bytes.resize((bytes.size() + 3) / 4 * 4);
    testsupport::CFakeIntArray array;
    array.items.assign(1 + bytes.size() / 4, 0);
    std::memcpy(array.items.data() + 1, bytes.data(), bytes.size());
    return array;
}

// A GUI state load of the image written by `write` in a fresh engine, with
// modules of its own (the writer's glyphs are not in the text cache, and
// what it made is given back before), and its first frame: processor
// seconds of the whole process and resident megabytes above the start;
// loaded says whether the image went through.
template <class TWrite>
void RunStateLoad(benchmark::State& state, TWrite&& write) {
    RunStateLoad(state, std::forward<TWrite>(write), [] {});
}

// The same, with prepare run once the modules are up, for the writer and for
// the loads.
template <class TWrite, class TPrepare>
void RunStateLoad(benchmark::State& state, TWrite&& write, TPrepare&& prepare) {
    testsupport::CFakeIntArray image;
    {
        CConstructionBenchModules modules;
        if (!modules.ok) return state.SkipWithError("modules");
        prepare();
        partsengine::RegisterPartsView();
        partsengine::CGUIEngine writer;
        partsengine::CGUIScene& scene = writer.GetMainScene();
        scene.GetStack().GetTopController();
        write(scene);
        image = UncountedStateImage(writer);
    }
    malloc_trim(0);
    CConstructionBenchModules modules;
    if (!modules.ok) return state.SkipWithError("modules");
    prepare();
    double seconds = 0.0;
    double peak = 0.0;
    bool loaded = false;
    for (auto _ : state) {
        const benchpeak::CPeakAbove meter;
        const double start = benchclock::ProcessorSeconds();
        {
            partsengine::CGUIEngine engine;
            loaded = engine.LoadGUIState(&image);
            engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
        }
        seconds += benchclock::ProcessorSeconds() - start;
        peak = std::max(peak, meter.MegabytesAbove());
    }
    const double each = seconds / double(state.iterations());
    state.counters["image_bytes"] = double(image.items.size() - 1) * 4.0;
    state.counters["loaded"] = loaded ? 1.0 : 0.0;
    state.counters["cpu_s"] = each;
    state.counters["share_of_2s"] = each / 2.0;
    state.counters["peak_MB"] = peak;
}

// That many parts, each of the four states of each set by `set`.
template <class TSet>
void AddStateParts(partsengine::CGUIScene& scene, int32_t parts, TSet&& set) {
    for (int32_t number = 1; number <= parts; ++number) {
        const auto part = scene.GetComponent(number);
        part->CreateView(partsengine::kPartsViewType, 1);
        auto* view = part->ViewAs<partsengine::CGUIPartsView>();
        for (int32_t slot = 0; slot < 4; ++slot) set(*view, number * 4 + slot, slot);
    }
}

// A saved GUI state of that many parts, each state of each a numeral at that
// font size of 64 digits with commas and a minus, its weights its own (no
// two share a glyph in the text cache): 86 digits and twelve glyphs each,
// from a record of about a hundred bytes.
void BM_LoadGUIStateOfNumerals(benchmark::State& state) {
    const auto size = int32_t(state.range(1));
    RunStateLoad(state, [&](partsengine::CGUIScene& scene) {
        const auto number = [&](partsengine::CGUIPartsView& view, int32_t made, int32_t slot) {
            const textsurface::CTextSurfaceProperty font(0, size, 255, 255, 255, 1.5f + float(made),
                                                         2.25f + float(made), 0, 0, 0);
            view.SetNumeralTextProperty(font, slot);
            view.SetNumeralComma(true, slot);
            view.SetNumeralDigitCount(64, slot);
            view.SetNumeralValue(-1234567890, slot);
        };
        AddStateParts(scene, int32_t(state.range(0)), number);
    });
}
BENCHMARK(BM_LoadGUIStateOfNumerals)
    ->Args({2, 1024})
    ->Args({8, 1024})
    ->Args({1, 256})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A saved GUI state of that many parts, each state of each a text of one
// character of size 1 in a colour of its own (a glyph cache entry each), in a
// pack font whose only size is the largest such a character may be drawn from
// (256 samples, 64 pixels) and whose glyph is as wide as it may be: each is
// drawn at 64 pixels before it is scaled (about 2 ms from 256 pixels, when
// that was the largest), from a record of a few dozen bytes.
void BM_LoadGUIStateOfPackTextsFromTheLargestSize(benchmark::State& state) {
    const std::string native = "/tmp/construction_bench_pack_" + std::to_string(getpid()) + ".fnl";
    if (!fnltools::WriteFontPackFile(fnltools::WidestGlyphPack(), native))
        return state.SkipWithError("the pack was not written");
    RunStateLoad(
        state,
        [&](partsengine::CGUIScene& scene) {
            AddStateParts(scene, int32_t(state.range(0)), [](partsengine::CGUIPartsView& view, int32_t made, int32_t slot) {
                const textsurface::CTextSurfaceProperty font(textsurface::kFirstPackFontType, 1, made & 255,
                                                             (made >> 8) & 255, (made >> 16) & 255, 0.0f, 0.0f, 0, 0, 0);
                view.SetTextProperty(font, slot);
                view.SetText("A", slot);
            });
        },
        [&] { textsurface::GetTextSurfaceCache()->SetFontPackPath(platform::fs::NativeToInternal(native)); });
    std::remove(native.c_str());
}
BENCHMARK(BM_LoadGUIStateOfPackTextsFromTheLargestSize)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A saved GUI state of that many parts, each state of each the bench's
// 256 x 256 picture mirrored: a copy of the CG each, from a record of a
// few dozen bytes.
void BM_LoadGUIStateOfMirroredPictures(benchmark::State& state) {
    RunStateLoad(state, [&](partsengine::CGUIScene& scene) {
        AddStateParts(scene, int32_t(state.range(0)), [](partsengine::CGUIPartsView& view, int32_t, int32_t slot) {
            view.SetCG("picture", 1 + slot % 2, slot);
        });
    });
}
BENCHMARK(BM_LoadGUIStateOfMirroredPictures)
    ->Arg(80)
    ->Arg(250)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A saved GUI state of that many parts, each state of each a numeral of 64
// digits with commas cut from the bench's 256 x 256 picture as a strip
// whose widths are all 0: 85 copies of the whole CG from a record of about
// a hundred bytes.
void BM_LoadGUIStateOfStripNumerals(benchmark::State& state) {
    RunStateLoad(state, [&](partsengine::CGUIScene& scene) {
        AddStateParts(scene, int32_t(state.range(0)), [](partsengine::CGUIPartsView& view, int32_t, int32_t slot) {
            if (auto* numeral = view.GetNumeralSprite(slot)) {
                numeral->SetCGNameWithWidths("picture", std::vector<int32_t>(12, 0));
                numeral->SetCommaDisplay(true);
                numeral->SetDigitCount(64);
            }
        });
    });
}
BENCHMARK(BM_LoadGUIStateOfStripNumerals)->Arg(3)->Arg(12)->Iterations(1)->Unit(benchmark::kMillisecond);

// A saved GUI state of that many parts, each state of each the bench's
// framed picture shown as it is, padded inside its margins. With a copy for
// each, 250 parts (85 KB) made 252 MB in 0.75 to 1.2 s and 1,000 (334 KB)
// 1.0 GB in 3.3 to 4.6 s; one copy shared by them all now, 2 and 7 MB.
void BM_LoadGUIStateOfPaddedPictures(benchmark::State& state) {
    RunStateLoad(state, [&](partsengine::CGUIScene& scene) {
        AddStateParts(scene, int32_t(state.range(0)), [](partsengine::CGUIPartsView& view, int32_t, int32_t slot) {
            view.SetCG("framed", 0, slot);
        });
    });
}
BENCHMARK(BM_LoadGUIStateOfPaddedPictures)->Arg(250)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A game folder whose CG archive holds kGamePictures distinct pictures of
// 4096 x 1024 (16 MiB each decoded, a few KB each stored) beside 16 MiB of
// other entries, so that the archive's own ledger (256 bytes a stored byte)
// holds them all, as a real game's archive of hundreds of MB holds its
// pictures: what a saved state makes the game hold of its own pictures at
// once is then the state's to bound.
constexpr int32_t kGamePictures = 48;
constexpr char kGamePicturePattern[] = "ev%d";

class CGamePictureFolder {
public:
    CGamePictureFolder() {
        std::random_device rd;
        m_folder = std::filesystem::temp_directory_path() / ("tovar-state-pictures-" + std::to_string(rd()));
        std::filesystem::create_directories(m_folder);
        qpktools::CQPKWriter writer;
        cgtools::SPNGOptions grey;
        grey.colourType = 0;
        for (int32_t i = 0; i < kGamePictures; ++i) {
            const std::vector<uint8_t> png =
                cgtools::WritePNG(std::vector<uint8_t>(size_t(4096) * 1024, uint8_t(i)), 4096, 1024, grey);
            writer.Add(common::Format(kGamePicturePattern, i), std::string(png.begin(), png.end()));
        }
        std::mt19937 noise(7);
        std::string other(size_t(16) << 20, '\0');
        for (char& c : other) c = char(noise());
        writer.Add("other", other);
        writer.WriteFile((m_folder / "cg.qpk").string());
    }
    ~CGamePictureFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    CGamePictureFolder(const CGamePictureFolder&) = delete;
    CGamePictureFolder& operator=(const CGamePictureFolder&) = delete;

    // Makes it the game's folder and its archive the one the modules open.
    void Enter() const {
        mainsystem::SetGameFolder(filesystem::NativeToInternalPath(m_folder.string()));
        g_gameArchiveFile = "cg.qpk";
    }

private:
    std::filesystem::path m_folder;
};

// A saved GUI state naming k of the game's own distinct pictures, each shown
// as it is: k parts of one picture each (a record of a few dozen bytes), one
// loop CG of k pictures named by one pattern (a record of 40 bytes), k gauges
// or k CG detection parts of one picture each (a few dozen bytes), or
// numerals each showing ten of the pictures, one for each digit, named by a
// pattern (a record of a hundred bytes), or one message window whose
// key-wait mark loops over k pictures named by one pattern (a control's
// record of a few hundred bytes, whose view loads them only once the load is
// over).
// Args: k, kind (0 parts, 1 one loop, 2 gauges, 3 CG detection parts, 4
// numerals, 5 a message window's mark).
void BM_LoadGUIStateOfDistinctGamePictures(benchmark::State& state) {
    static const CGamePictureFolder folder;
    const auto k = int32_t(state.range(0));
    const auto kind = int32_t(state.range(1));
    int32_t shown = 0;
    // The modules open the game's archive as they are made.
    folder.Enter();
    RunStateLoad(
        state,
        [&](partsengine::CGUIScene& scene) {
            if (kind == 5) {
                const auto window = scene.GetComponent(1);
                window->CreateView(partsengine::viewtype::kMessageWindow, 1);
                if (auto* view = window->ViewAs<partsengine::CGUIMessageWindowView>()) {
                    view->Model().SetKeyWaitMarkLoopCG(kGamePicturePattern, 0, k, 100);
                    shown = k;
                }
                return;
            }
            if (kind == 1) {
                AddStateParts(scene, 1, [&](partsengine::CGUIPartsView& view, int32_t, int32_t slot) {
                    if (slot == 0 && view.SetLoopCG(kGamePicturePattern, 0, k, 100, slot)) shown = k;
                });
                return;
            }
            if (kind == 4) {
                // Numeral n shows pictures 10n to 10n + 9 (ev0%d names ev00..:
                // the first is ev%d itself).
                AddStateParts(scene, (k / 10 + 3) / 4, [&](partsengine::CGUIPartsView& view, int32_t made,
                                                           int32_t slot) {
                    const int32_t n = made - 4;
                    if (n >= k / 10) return;
                    const std::string pattern = n == 0 ? std::string(kGamePicturePattern)
                                                       : common::Format("ev%d", n) + "%d";
                    view.SetNumeralCG(pattern, slot);
                    view.SetNumeralValue(1234567890, slot);
                    if (!view.GetNumeralCGName(slot).empty()) shown += 10;
                });
                return;
            }
            AddStateParts(scene, (k + 3) / 4, [&](partsengine::CGUIPartsView& view, int32_t made, int32_t slot) {
                const std::string name = common::Format(kGamePicturePattern, made - 4);
                if (made - 4 >= k) return;
                const bool set = kind == 2   ? view.SetHGaugeCG(name, slot)
                                 : kind == 3 ? view.SetCGDetection(name, slot)
                                             : view.SetCG(name, 0, slot);
                if (set) ++shown;
            });
        },
        [&] {
            if (kind == 5) partsengine::RegisterControlViews();
        });
    g_gameArchiveFile.clear();
    // Those the writer's parts showed, all of them in a game's own save.
    if (shown != (kind == 4 ? k / 10 * 10 : k)) state.SkipWithError("the game's pictures were not shown");
    state.counters["pictures"] = double(k);
}
BENCHMARK(BM_LoadGUIStateOfDistinctGamePictures)
    ->ArgNames({"k", "kind"})
    ->ArgsProduct({{4, 16, 48}, {0, 1, 2, 3}})
    ->Args({20, 4})
    ->Args({40, 4})
    ->Args({4, 5})
    ->Args({16, 5})
    ->Args({48, 5})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A build of one small surface and a one-pixel piece of the game's own
// pictures at every step, the steps going round k distinct pictures (a step
// line of about 80 bytes: the most steps a list holds make a record of about
// 330 KB). Each piece counts one pixel of work; the picture it comes from is
// decoded whole unless the CG manager still holds it.
void BM_ConstructionBudgetGamePictures(benchmark::State& state) {
    static const CGamePictureFolder folder;
    const auto k = int32_t(state.range(0));
    folder.Enter();
    {
        CConstructionBenchModules modules;
        if (!modules.ok) {
            g_gameArchiveFile.clear();
            return state.SkipWithError("modules");
        }
        std::string lines = "CreateSurface W=16 H=16\n";
        for (int32_t i = 1; i < partsengine::kMaxConstructionSteps; ++i)
            lines += "CGPartialCopy CGName=" + common::Format(kGamePicturePattern, i % k) +
                     " X=0 Y=0 W=1 H=1 SX=0 SY=0 SW=1 SH=1 Interpolation=0\n";
        RunBudgetBuild(state, ConstructionBenchSteps(lines));
    }
    g_gameArchiveFile.clear();
    state.counters["pictures"] = double(k);
}
BENCHMARK(BM_ConstructionBudgetGamePictures)
    ->ArgName("k")
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
