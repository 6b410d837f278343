// Characters per second through the character renderer (system font drawn
// at four times the size, dilated, reduced and composed) at sizes 16, 24
// and 32 with edges 0 to 3, beside FreeType rendering the same glyphs alone
// at the same four-fold size; the dilation by runs beside stamping the disk
// at every sample; and cache hits. A font pack's size looked up for a
// character, with a row for each count of sizes the pack lists (each 12
// bytes of its index: a 1 MB pack may list some 87,000). And a small
// character drawn from the largest stored size a pack may draw it from,
// alone and as a screen of distinct characters.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/bench_peak.h"
#include "cg/text/char_renderer.h"
#include "cg/text/font_pack.h"
#include "cg/graph/graph.h"
#include "cg/text/text_surface_cache.h"
#include "graphics/surface_factory.h"
#include "platform/fs/path_map.h"
#include "platform/services/font.h"
#include "platform/text/codepage.h"
#include "tools/cg/cg_writers.h"
#include "tools/fnl/fnl_writer.h"

namespace {

// GBK characters of a page of text: kana, hanzi and punctuation, and ASCII.
std::vector<std::string> BenchCharacters() {
    std::vector<std::string> out;
    for (const char* utf8 : {"这", "是", "一", "段", "测", "试", "文", "字", "的", "内", "容", "。", "、", "「", "」",
                             "あ", "い", "う", "時", "間"})
        out.push_back(platform::text::Utf8ToCodePageLossy(utf8));
    for (char c = 'A'; c <= 'L'; ++c) out.push_back(std::string(1, c));
    return out;
}

textsurface::CTextSurfaceCreater& BenchCreater() {
    static textsurface::CTextSurfaceCreater* creater = [] {
        surfacefactory::CreateSurfaceFactory();
        auto* c = new textsurface::CTextSurfaceCreater();
        c->SetSurfaceFactory(surfacefactory::GetSurfaceFactory());
        c->SetGraph(common::CInterfacePtr<IGraph>(graph::MakeGraph()));
        return c;
    }();
    return *creater;
}

void BM_TextCharacterSurface(benchmark::State& state) {
    const auto size = static_cast<int32_t>(state.range(0));
    const auto edge = static_cast<float>(state.range(1));
    const std::vector<std::string> characters = BenchCharacters();
    const textsurface::CTextSurfaceProperty property(0, size, 255, 255, 255, 0.0f, edge, 0, 0, 0);
    size_t i = 0;
    for (auto _ : state) {
        common::CInterfacePtr<ISurface> s = BenchCreater().CreateCharSurface(property, characters[i++ % characters.size()]);
        benchmark::DoNotOptimize(s.Get());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TextCharacterSurface)->ArgsProduct({{16, 24, 32}, {0, 1, 2, 3}})->ArgNames({"size", "edge"});

// FreeType alone: the same glyphs, monochrome at four times the size, into
// a buffer of the cell's samples.
void BM_TextFreeTypeAlone(benchmark::State& state) {
    const auto size = static_cast<int32_t>(state.range(0));
    platform::services::SFontRequest request;
    request.height = -4 * size;
    request.pitch = platform::services::FIXED_PITCH;
    platform::services::FontHandle font = platform::services::CreateFontFace(request);
    std::vector<uint32_t> codePoints;
    for (const std::string& c : BenchCharacters()) {
        uint32_t codePoint = 0;
        platform::text::CodePageCharToCodePoint(platform::text::ActiveCodePage(), c, codePoint);
        codePoints.push_back(codePoint);
    }
    const int32_t side = 4 * size;
    std::vector<uint8_t> buffer(static_cast<size_t>(side * side));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::services::DrawGlyph8(font, codePoints[i++ % codePoints.size()],
                                                                buffer.data(), side, side, side));
    }
    platform::services::DestroyFontFace(font);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TextFreeTypeAlone)->Arg(16)->Arg(24)->Arg(32)->ArgName("size");

// A 32-pixel full-width cell, a third of its samples set in strokes.
std::vector<uint8_t> BenchStrokes(int32_t side) {
    std::vector<uint8_t> samples(static_cast<size_t>(side * side), 0);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            if ((x / 12 + y / 20) % 3 == 0) samples[static_cast<size_t>(y * side + x)] = 255;
    return samples;
}

void BM_TextDilationRuns(benchmark::State& state) {
    const auto edge = static_cast<int32_t>(state.range(0));
    const std::vector<uint8_t> samples = BenchStrokes(128);
    textsurface::CSurface8bpp mask;
    for (auto _ : state) {
        mask.Prepare(32, 32, edge);
        mask.Dilate({samples.data(), 128, 128, 128}, static_cast<float>(edge));
        benchmark::DoNotOptimize(mask.GetPixelAddress(0, 0));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TextDilationRuns)->DenseRange(1, 3)->ArgName("edge");

// The disk stamped at every set sample: what the runs replace.
void BM_TextDilationStamped(benchmark::State& state) {
    const auto edge = static_cast<int32_t>(state.range(0));
    const std::vector<uint8_t> samples = BenchStrokes(128);
    const int32_t t = edge, n = 8 * t + 1, mw = (32 + 2 * t) * 4;
    std::vector<uint8_t> brush(static_cast<size_t>(n * n));
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j)
            brush[static_cast<size_t>(i * n + j)] =
                4.0f * static_cast<float>(edge) >= std::sqrt(static_cast<float>((i - 4 * t) * (i - 4 * t) + (j - 4 * t) * (j - 4 * t)))
                    ? 255 : 0;
    std::vector<uint8_t> mask(static_cast<size_t>(mw * mw));
    for (auto _ : state) {
        std::fill(mask.begin(), mask.end(), 0);
        for (int32_t y = 0; y < 128; ++y)
            for (int32_t x = 0; x < 128; ++x) {
                if (!samples[static_cast<size_t>(y * 128 + x)]) continue;
                for (int32_t i = 0; i < n; ++i)
                    for (int32_t j = 0; j < n; ++j) mask[static_cast<size_t>((y + i) * mw + x + j)] |= brush[static_cast<size_t>(i * n + j)];
            }
        benchmark::DoNotOptimize(mask.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TextDilationStamped)->DenseRange(1, 3)->ArgName("edge");

void BM_TextCacheHits(benchmark::State& state) {
    BenchCreater();
    textsurface::CTextSurfaceCache cache;
    cache.Bind(surfacefactory::GetSurfaceFactory(), common::CInterfacePtr<IGraph>(graph::MakeGraph()));
    const std::vector<std::string> characters = BenchCharacters();
    const textsurface::CTextSurfaceProperty property(0, 24, 255, 255, 255, 0.0f, 2.0f, 0, 0, 0);
    for (const std::string& c : characters) cache.GetSurface(c, property);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(cache.GetSurface(characters[i++ % characters.size()], property).Get());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TextCacheHits);

// A script drawing one character in n distinct properties (here colours)
// at size 1: each is a cache entry of a few pixels, and the cache counts
// only the pixels against its marks. The entries kept, their pixels and
// the memory the cache holds above the process's, with n and 2n.
void BM_TextCacheOfDistinctTinyCharactersGrowth(benchmark::State& state) {
    BenchCreater();
    double megabytes = 0;
    size_t entries = 0;
    int32_t pixels = 0;
    for (auto _ : state) {
        const benchpeak::CPeakAbove peak;
        textsurface::CTextSurfaceCache cache;
        cache.Bind(surfacefactory::GetSurfaceFactory(), common::CInterfacePtr<IGraph>(graph::MakeGraph()));
        for (int64_t i = 0; i < state.range(0); ++i) {
            const textsurface::CTextSurfaceProperty property(0, 1, int32_t(i & 255), int32_t((i >> 8) & 255),
                                                             int32_t((i >> 16) & 255), 0.0f, 0.0f, 0, 0, 0);
            benchmark::DoNotOptimize(cache.GetSurface("a", property).Get());
        }
        entries = cache.GetEntryCount();
        pixels = cache.GetTotalBytes();
        megabytes = peak.MegabytesAbove();
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["pixel_MB"] = static_cast<double>(pixels) / (1 << 20);
    state.counters["peak_MB"] = megabytes;
}
BENCHMARK(BM_TextCacheOfDistinctTinyCharactersGrowth)
    ->Arg(1 << 16)
    ->Arg(1 << 17)
    ->Arg(1 << 18)
    ->Arg(1 << 19)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The largest character a saved font record may ask for: size 256 with a
// bold and an edge weight of 32 each (goal: at most 0.2 s a character).
void BM_TextCharacterAtTheSavedBounds(benchmark::State& state) {
    const std::vector<std::string> characters = BenchCharacters();
    const textsurface::CTextSurfaceProperty property(0, 256, 255, 255, 255, 32.0f, 32.0f, 0, 0, 0);
    size_t i = 0;
    for (auto _ : state) {
        common::CInterfacePtr<ISurface> s = BenchCreater().CreateCharSurface(property, characters[i++ % characters.size()]);
        benchmark::DoNotOptimize(s.Get());
    }
    state.counters["goal_ms"] = 200.0;
}
BENCHMARK(BM_TextCharacterAtTheSavedBounds)->Unit(benchmark::kMillisecond);

// The dilation's worst source: a comb of one-sample runs over a cell of the
// given size, widened by a weight of 32 (every run's widened spans overlap
// their neighbours'). Twice the size is four times the samples.
void BM_TextDilationComb(benchmark::State& state) {
    const auto size = static_cast<int32_t>(state.range(0));
    const int32_t side = size * 4;
    std::vector<uint8_t> samples(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
    for (size_t k = 0; k < samples.size(); k += 2) samples[k] = 255;
    textsurface::CSurface8bpp mask;
    for (auto _ : state) {
        mask.Prepare(size, size, 32);
        mask.Dilate({samples.data(), side, side, side}, 32.0f);
        benchmark::DoNotOptimize(mask.GetPixelAddress(0, 0));
    }
}
BENCHMARK(BM_TextDilationComb)->Arg(128)->Arg(256)->ArgName("size")->Unit(benchmark::kMillisecond);

namespace {

// Every size smaller than the one wanted, so that each lookup walks them all.
void BM_FontPackSizeLookupGrowth(benchmark::State& state) {
    const auto count = int32_t(state.range(0));
    fnltools::SFnlPack pack;
    fnltools::SFnlFont& font = pack.fonts.emplace_back();
    for (int32_t i = 0; i < count; ++i) font.sizes.emplace_back().pixelSize = 4;
    const std::string native = "/tmp/bench_font_pack_" + std::to_string(count) + ".fnl";
    textsurface::CExternalFontPack reader;
    if (!fnltools::WriteFontPackFile(pack, native) || !reader.Open(platform::fs::NativeToInternal(native))) {
        state.SkipWithError("the pack did not open");
        return;
    }
    const int32_t wanted = 24 * 4;
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.FindSize(0, wanted, textsurface::FontPackLargestDrawnSize(wanted)));
    reader.Close();
    std::remove(native.c_str());
    state.SetComplexityN(count);
}
BENCHMARK(BM_FontPackSizeLookupGrowth)->RangeMultiplier(8)->Range(64, 65536)->Complexity();

// The two lookups a character drawn from a pack makes: the size to draw
// from, then that size's glyph (none stored, so only the lookups count).
// The sizes are distinct, and the one that fits is listed last, after every
// smaller one.
void BM_FontPackCharacterLookupsGrowth(benchmark::State& state) {
    const auto count = int32_t(state.range(0));
    const int32_t wanted = count;
    fnltools::SFnlPack pack;
    fnltools::SFnlFont& font = pack.fonts.emplace_back();
    for (int32_t i = 1; i <= count; ++i) font.sizes.emplace_back().pixelSize = i;
    const std::string native = "/tmp/bench_font_pack_last_" + std::to_string(count) + ".fnl";
    textsurface::CExternalFontPack reader;
    if (!fnltools::WriteFontPackFile(pack, native) || !reader.Open(platform::fs::NativeToInternal(native))) {
        state.SkipWithError("the pack did not open");
        return;
    }
    std::vector<uint8_t> bits;
    for (auto _ : state) {
        const int32_t size = reader.FindSize(0, wanted, textsurface::FontPackLargestDrawnSize(wanted));
        int32_t width = 0;
        benchmark::DoNotOptimize(reader.ReadGlyph(0, size, 0x41, width, bits));
    }
    reader.Close();
    std::remove(native.c_str());
    state.SetComplexityN(count);
}
BENCHMARK(BM_FontPackCharacterLookupsGrowth)->RangeMultiplier(8)->Range(64, 65536)->Complexity();

// Characters of size 1 from a pack whose only size is the largest it may
// draw them from (1024 samples) and whose glyphs are as wide as they may be
// (2048), each in a colour of its own (a cache entry each), without an edge
// and with an edge of 32: what one costs, where a text part's charge counts
// the wanted size's cell.
void BM_PackSmallCharactersFromTheLargestStoredSize(benchmark::State& state) {
    surfacefactory::CreateSurfaceFactory();
    graph::CreateGraph();
    const std::string native = "/tmp/text_glyph_bench_" + std::to_string(getpid()) + ".fnl";
    fnltools::WriteFontPackFile(fnltools::WidestGlyphPack(), native);
    const auto edge = static_cast<float>(state.range(0));
    constexpr int kCharacters = 16;
    int32_t colour = 0;
    for (auto _ : state) {
        textsurface::CTextSurfaceCache cache;
        cache.Bind(surfacefactory::GetSurfaceFactory(), graph::GetGraph());
        cache.SetFontPackPath(platform::fs::NativeToInternal(native));
        for (int i = 0; i < kCharacters; ++i) {
            const textsurface::CTextSurfaceProperty property(256, 1, colour++ & 255, 255, 255, 0.0f, edge, 0, 0, 0);
            benchmark::DoNotOptimize(cache.GetSurface("A", property).Get());
        }
    }
    // Seconds a character.
    state.counters["per_character"] = benchmark::Counter(static_cast<double>(state.iterations() * kCharacters),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    std::remove(native.c_str());
}
BENCHMARK(BM_PackSmallCharactersFromTheLargestStoredSize)->Arg(0)->Arg(32)->ArgName("edge")->Unit(benchmark::kMillisecond);

// The largest stored size a character of size 8 may be drawn from, and the
// widest glyph of that size.
constexpr int32_t kPackBenchSize = 8;
int32_t PackBenchPixels() {
    return textsurface::FontPackLargestDrawnSize(kPackBenchSize * textsurface::kTextSampleFactor);
}
int32_t PackBenchWidth() { return textsurface::FontPackWidestGlyph(PackBenchPixels()); }
std::string PackBenchRows(char byte) {
    return std::string(
        static_cast<size_t>(textsurface::FontPackRowBytes(PackBenchWidth())) * static_cast<size_t>(PackBenchPixels()),
        byte);
}

// That many distinct double-byte codes of the pack's table, from the first
// kanji on.
std::vector<uint32_t> DistinctPackCodes(int32_t count) {
    std::vector<uint32_t> codes;
    for (uint32_t code = 0x889F; static_cast<int32_t>(codes.size()) < count && code <= 0x9FFC; ++code)
        if (textsurface::FontPackGlyphNumber(code) >= 0) codes.push_back(code);
    return codes;
}

// Each iteration draws the codes once at size 8 through a new cache of the
// pack; the counters give a character's time and the pack's size.
void DrawPackCharacters(benchmark::State& state, const fnltools::SFnlPack& pack, const std::vector<uint32_t>& codes,
                        float edge) {
    surfacefactory::CreateSurfaceFactory();
    graph::CreateGraph();
    const std::string native = "/tmp/text_glyph_bench_pack_" + std::to_string(getpid()) + ".fnl";
    if (!fnltools::WriteFontPackFile(pack, native)) return state.SkipWithError("the pack was not written");
    std::vector<std::string> texts;
    for (const uint32_t code : codes)
        texts.push_back(std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)});
    const textsurface::CTextSurfaceProperty property(textsurface::kFirstPackFontType, kPackBenchSize, 255, 255, 255,
                                                     0.0f, edge, 0, 0, 0);
    for (auto _ : state) {
        textsurface::CTextSurfaceCache cache;
        cache.Bind(surfacefactory::GetSurfaceFactory(), graph::GetGraph());
        cache.SetFontPackPath(platform::fs::NativeToInternal(native));
        for (const std::string& text : texts) benchmark::DoNotOptimize(cache.GetSurface(text, property).Get());
    }
    state.counters["per_character"] = benchmark::Counter(static_cast<double>(state.iterations() * texts.size()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["pack_kb"] = static_cast<double>(fnltools::WriteFontPack(pack).size()) / 1024.0;
    std::remove(native.c_str());
}

// A screen of the game's own text in a pack made to be as slow as it may:
// that many distinct characters at size 8, with an edge of 2, each drawn
// from the largest stored size it may be drawn from, its glyph as wide as
// it may be and every sample set (each glyph a stream of a few hundred
// bytes).
void BM_PackScreenOfDistinctCharacters(benchmark::State& state) {
    const std::vector<uint32_t> codes = DistinctPackCodes(static_cast<int32_t>(state.range(0)));
    fnltools::SFnlPack pack;
    fnltools::SFnlSize& size = pack.fonts.emplace_back().sizes.emplace_back();
    size.pixelSize = PackBenchPixels();
    const std::string stream = cgtools::Deflate(PackBenchRows('\xFF'));
    for (const uint32_t code : codes) {
        fnltools::SFnlGlyph glyph;
        glyph.width = PackBenchWidth();
        glyph.rawData = stream;
        size.SetGlyph(code, glyph);
    }
    DrawPackCharacters(state, pack, codes, 2.0f);
    state.counters["stored_size"] = size.pixelSize;
}
BENCHMARK(BM_PackScreenOfDistinctCharacters)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Characters whose glyphs all point at one stream that a pack pads with
// empty blocks before the glyph's rows: each is read and inflated whole for
// every character drawn, n and 2n bytes of padding (a pack of about that
// size), 64 characters at size 8 drawn as above.
void BM_PackGlyphsOfOnePaddedStream(benchmark::State& state) {
    const auto padding = static_cast<size_t>(state.range(0));
    const std::vector<uint32_t> codes = DistinctPackCodes(64);
    DrawPackCharacters(state,
                       fnltools::OneStreamPack(PackBenchPixels(), PackBenchWidth(), codes,
                                               fnltools::FnlPaddedStream(PackBenchRows('\x55'), padding / 5)),
                       codes, 0.0f);
}
BENCHMARK(BM_PackGlyphsOfOnePaddedStream)->Arg(512 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
