// Text on parts with the text-surface cache warm (system font, 16 pixels):
// laying out 1,000 characters with 10 tags (goal: at most 2 ms); drawing
// that text as it moves, every character its own sprite placed again (goal:
// at most 0.5 ms a frame), beside the bare placement of 1,000 glyph sprites;
// appending one character, which lays out again only the text's last token
// (goal: at most 2 ms; n characters or lines appended grow with n, see the
// growth rows); and packing 500 glyph surfaces of 32 x 32 onto a page (goal:
// at most 1 ms) beside a memcpy of the same pixels. Rows that grow with what
// a saved text sets: tag openers that never close, line feeds that draw
// nothing, and a run's characters looked up on their pages; and what a
// script's text makes outside any load, one letter many times or distinct
// characters at the largest size, beside the same within its bound.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_log_bytes.h"
#include "bench/bench_peak.h"
#include "bench/parts/text_bench_modules.h"
#include "cg/graph/graph.h"
#include "cg/sprites/sprite.h"
#include "cg/text/text_surface_cache.h"
#include "graphics/surface_factory.h"
#include "foundation/fileimage.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/gui_state_image.h"
#include "parts/core/parts_host.h"
#include "parts/core/projection.h"
#include "parts/core/surface_pack_list.h"
#include "parts/sprites/sprite_surface.h"
#include "parts/sprites/text_markup.h"
#include "parts/sprites/text_sprite.h"
#include "tools/parts/text_record_writer.h"

namespace {

using benchparts::CTextBenchModules;
using benchparts::kTextBenchHeight;
using benchparts::kTextBenchWidth;
// The data version of the records the load benchmarks read.
constexpr int32_t kTextBenchRecordVersion = 48;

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

// A text whose tag openers never close, each "${" followed by a stretch of
// closed tags whose braces an open quote hides: every opener's search for
// its brace runs to the end of the text. n openers and n closed tags.
std::string UnclosedOpenersBeforeQuotedTags(int64_t openers, int64_t tags) {
    std::string text;
    for (int64_t i = 0; i < openers; ++i) text += "${";
    text += '"';
    for (int64_t i = 0; i < tags; ++i) text += "${/font \"\"}";
    return text;
}

// n and 2n openers alone, in a text a record holds: the lines the tokenizer
// writes for them (log_bytes a cut) are a few and one counting the rest.
void BM_TextUnclosedTagOpenersLogGrowth(benchmark::State& state) {
    partsengine::STokenizeOptions options;
    options.tags = true;
    const std::string text = UnclosedOpenersBeforeQuotedTags(state.range(0), 0);
    benchlog::CLogBytes log;
    long logBytes = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(partsengine::TokenizeText(text, options).size());
        logBytes = log.Take();
    }
    state.counters["log_bytes"] = double(logBytes);
    state.counters["text_bytes"] = double(text.size());
}
BENCHMARK(BM_TextUnclosedTagOpenersLogGrowth)->Arg(1 << 17)->Arg(1 << 18)->Unit(benchmark::kMillisecond);

void BM_TextUnclosedTagOpenersGrowth(benchmark::State& state) {
    partsengine::STokenizeOptions options;
    options.tags = true;
    const std::string text = UnclosedOpenersBeforeQuotedTags(state.range(0), state.range(0));
    size_t tokens = 0;
    for (auto _ : state) {
        tokens = partsengine::TokenizeText(text, options).size();
        benchmark::DoNotOptimize(tokens);
    }
    state.counters["tokens"] = double(tokens);
    state.counters["text_bytes"] = double(text.size());
}
BENCHMARK(BM_TextUnclosedTagOpenersGrowth)->RangeMultiplier(4)->Range(256, 16384)->Unit(benchmark::kMillisecond);

// A text part loads the record, within a GUI state load's limit, each
// iteration; whether the last load took it.
bool LoadTextRecordEachIteration(benchmark::State& state, const std::vector<uint8_t>& record) {
    bool loaded = false;
    for (auto _ : state) {
        const common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite);
        fileimage::CFileImageAnalyser reader(record.data(), record.size());
        const partsengine::CStateChargeScope scope(partsengine::kMaxStateImageSize);
        loaded = sprite->Load(kTextBenchRecordVersion, reader, false);
        benchmark::DoNotOptimize(sprite->Runs().size());
    }
    return loaded;
}

// The same as a saved text part with its tags on, near what a GUI state
// load's limit lets it draw and hold: 3,500 openers, whose characters are
// charged, before 360,000 closed tags (4 MB), which draw nothing.
void BM_TextRecordOfUnclosedTagOpenersLoad(benchmark::State& state) {
    CTextBenchModules modules;
    partstools::STextRecordSpec spec;
    spec.tags = 1;
    spec.text.size = 1;
    spec.textBytes = UnclosedOpenersBeforeQuotedTags(3500, 360000);
    const std::vector<uint8_t> record = partstools::TextSpriteRecord(spec, kTextBenchRecordVersion);
    const bool loaded = LoadTextRecordEachIteration(state, record);
    state.counters["loaded"] = loaded ? 1.0 : 0.0;
    state.counters["text_bytes"] = double(spec.textBytes.size());
}
BENCHMARK(BM_TextRecordOfUnclosedTagOpenersLoad)->Unit(benchmark::kMillisecond);

// A saved text part whose text is n line feeds and nothing else, loaded
// within a GUI state load's limit: no character is drawn, each line feed a
// run of its own. The resident memory the process reached.
void BM_TextRecordOfLineFeedsLoadGrowth(benchmark::State& state) {
    CTextBenchModules modules;
    partstools::STextRecordSpec spec;
    spec.textBytes.assign(size_t(state.range(0)), '\n');
    const std::vector<uint8_t> record = partstools::TextSpriteRecord(spec, kTextBenchRecordVersion);
    const bool loaded = LoadTextRecordEachIteration(state, record);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["loaded"] = loaded ? 1.0 : 0.0;
    state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_TextRecordOfLineFeedsLoadGrowth)->RangeMultiplier(4)->Range(1 << 16, 1 << 22)->Unit(benchmark::kMillisecond);

// A frame of a text part still revealing (its clock moves, so it is placed
// anew each frame) that a save may set: n characters in one run with the
// most highlights, all empty (they cover nothing and are charged nothing),
// or n line feeds, each a run, before the character still fading in.
void RevealFrames(benchmark::State& state, const std::string& text, int32_t highlights) {
    CTextBenchModules modules;
    const common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite);
    sprite->SetCharTime(1 << 20);
    sprite->SetText(text);
    for (int32_t i = 0; i < highlights; ++i) sprite->AddHighlight(0, 0, 200, 0, 0);
    const partsengine::SDrawState placed = TextBenchStateAt(40.0f, 30.0f);
    for (auto _ : state) {
        sprite->Advance(16);
        partsengine::SDrawState copy = placed;
        sprite->Draw(copy);
        benchmark::DoNotOptimize(sprite->IsRevealFinished());
    }
}

void BM_TextRevealFrameOfEmptyHighlightsGrowth(benchmark::State& state) {
    RevealFrames(state, std::string(size_t(state.range(0)), 'a'), partsengine::kMaxTextHighlights);
}
BENCHMARK(BM_TextRevealFrameOfEmptyHighlightsGrowth)->RangeMultiplier(4)->Range(1024, 16384)->Unit(benchmark::kMillisecond);

void BM_TextRevealFrameOfLineFeedsGrowth(benchmark::State& state) {
    RevealFrames(state, std::string(size_t(state.range(0)), '\n') + "a", 0);
}
BENCHMARK(BM_TextRevealFrameOfLineFeedsGrowth)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Unit(benchmark::kMillisecond);

// A message of n characters in lines of 40 shown as a game shows it: a
// character every frame of 16 ms, each frame advanced, placed and handed to
// the draw list until the last character has faded in (what a text read from
// a scenario or a save costs while it is shown, not while it is read). The
// whole reveal and its frames grow with n times n where each frame places
// every character again; the reference is the same frames of the text once
// revealed, which only hand its characters to the draw list.
std::string MessageOfLines(int64_t characters) {
    std::string text;
    for (int64_t i = 0; i < characters; ++i) text += i % 40 == 39 ? '\n' : char('a' + i % 26);
    return text;
}

void BM_TextWholeRevealGrowth(benchmark::State& state) {
    CTextBenchModules modules;
    const std::string text = MessageOfLines(state.range(0));
    const partsengine::SDrawState placed = TextBenchStateAt(40.0f, 30.0f);
    int64_t frames = 0;
    for (auto _ : state) {
        const common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite);
        sprite->SetCharTime(16);
        sprite->SetText(text);
        frames = 0;
        while (!sprite->IsRevealFinished()) {
            sprite->Advance(16);
            partsengine::SDrawState copy = placed;
            sprite->Draw(copy);
            sprite->Update();
            ++frames;
        }
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["s_a_frame"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// 10,240 characters in lines of 40 are about the most a text part lays out.
BENCHMARK(BM_TextWholeRevealGrowth)->Arg(2048)->Arg(4096)->Arg(8192)->Arg(10240)->Unit(benchmark::kMillisecond);

void BM_TextRevealedFramesReference(benchmark::State& state) {
    CTextBenchModules modules;
    const common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite);
    sprite->SetText(MessageOfLines(state.range(0)));
    const partsengine::SDrawState placed = TextBenchStateAt(40.0f, 30.0f);
    for (auto _ : state) {
        sprite->Advance(16);
        partsengine::SDrawState copy = placed;
        sprite->Draw(copy);
        sprite->Update();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextRevealedFramesReference)->Arg(2048)->Arg(4096)->Arg(8192)->Arg(10240)->Unit(benchmark::kMicrosecond);

// A script growing a text part's text piece by piece, n characters in lines
// of 40: a line at a time, or a character at a time, each append then drawn
// as the frame after it draws it. Laying the whole text out again at each
// append made n appends cost n times n. One line of n characters grown a
// character at a time: without a break point, wrapped at spaces (a long
// word of its own too), or centred, each append with or without a frame
// after it; the frames also hand every character to the draw list, as any
// frame of the text does (the reference: the frames of the text at its
// whole length without appends).
enum class EAppendedText { Lines, OneLine, WrappedWords, WrappedLongWord, Centred };

std::string AppendedText(EAppendedText shape, int64_t n) {
    switch (shape) {
        case EAppendedText::Lines: return MessageOfLines(n);
        case EAppendedText::WrappedWords: {
            std::string text;
            for (int64_t i = 0; i < n; ++i) text += i % 8 == 7 ? ' ' : char('a' + i % 26);
            return text;
        }
        default: return std::string(size_t(n), 'a');
    }
}

void SetUpAppendedText(partsengine::CTextSprite& sprite, EAppendedText shape) {
    if (shape == EAppendedText::WrappedWords || shape == EAppendedText::WrappedLongWord) sprite.SetWrapSize(600);
    if (shape == EAppendedText::Centred) sprite.SetTextPosition(8);
}

void TextAppends(benchmark::State& state, int64_t piece, bool drawEach, EAppendedText shape = EAppendedText::Lines) {
    CTextBenchModules modules;
    const std::string text = AppendedText(shape, state.range(0));
    const partsengine::SDrawState placed = TextBenchStateAt(40.0f, 30.0f);
    for (auto _ : state) {
        const common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite);
        SetUpAppendedText(*sprite.Get(), shape);
        for (size_t at = 0; at < text.size(); at += size_t(piece)) {
            sprite->AppendText(text.substr(at, size_t(piece)));
            if (!drawEach) continue;
            partsengine::SDrawState copy = placed;
            sprite->Draw(copy);
            // The rows of lines of 40 kept as they were measured first.
            if (shape != EAppendedText::Lines) sprite->Update();
        }
        benchmark::DoNotOptimize(sprite->Runs().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TextAppendLinesGrowth(benchmark::State& state) { TextAppends(state, 40, false); }
BENCHMARK(BM_TextAppendLinesGrowth)->Arg(2048)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

void BM_TextAppendCharactersGrowth(benchmark::State& state) { TextAppends(state, 1, false); }
BENCHMARK(BM_TextAppendCharactersGrowth)->Arg(2048)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

void BM_TextAppendCharactersDrawnGrowth(benchmark::State& state) { TextAppends(state, 1, true); }
BENCHMARK(BM_TextAppendCharactersDrawnGrowth)->Arg(2048)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

void BM_TextAppendCharactersToOneLineGrowth(benchmark::State& state) {
    TextAppends(state, 1, false, EAppendedText::OneLine);
}
BENCHMARK(BM_TextAppendCharactersToOneLineGrowth)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_TextAppendCharactersToOneLineDrawnGrowth(benchmark::State& state) {
    TextAppends(state, 1, true, EAppendedText::OneLine);
}
BENCHMARK(BM_TextAppendCharactersToOneLineDrawnGrowth)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_TextAppendCharactersToAWrappedLineGrowth(benchmark::State& state) {
    TextAppends(state, 1, false, EAppendedText::WrappedWords);
}
BENCHMARK(BM_TextAppendCharactersToAWrappedLineGrowth)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_TextAppendCharactersToAWrappedLongWordGrowth(benchmark::State& state) {
    TextAppends(state, 1, false, EAppendedText::WrappedLongWord);
}
BENCHMARK(BM_TextAppendCharactersToAWrappedLongWordGrowth)
    ->Arg(1024)
    ->Arg(2048)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond);

void BM_TextAppendCharactersToACentredLineDrawnGrowth(benchmark::State& state) {
    TextAppends(state, 1, true, EAppendedText::Centred);
}
BENCHMARK(BM_TextAppendCharactersToACentredLineDrawnGrowth)
    ->Arg(1024)
    ->Arg(2048)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond);

// The reference for the drawn rows: n frames of the whole line, each
// handing its characters to the draw list, nothing appended.
void BM_TextOneLineFramesReference(benchmark::State& state) {
    CTextBenchModules modules;
    const common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite);
    sprite->SetText(std::string(size_t(state.range(0)), 'a'));
    const partsengine::SDrawState placed = TextBenchStateAt(40.0f, 30.0f);
    for (auto _ : state) {
        for (int64_t i = 0; i < state.range(0); ++i) {
            partsengine::SDrawState copy = placed;
            sprite->Draw(copy);
            sprite->Update();
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextOneLineFramesReference)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

// One run of n characters at size 1 cycling through 7,000 distinct kanji
// (about as many as the code page has), the glyph cache warm: what a load
// lets one text part draw at most, each character's place on the run's
// pages looked up among all of them.
void BM_TextRunOfDistinctKanjiGrowth(benchmark::State& state) {
    CTextBenchModules modules;
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i) {
        const int64_t k = i % 7000;
        text += char(0x88 + k / 188);
        text += char(0x40 + k % 188 + (k % 188 >= 0x3F ? 1 : 0));
    }
    const common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite);
    textsurface::CTextSurfaceProperty property;
    property.SetSize(1);
    sprite->SetTextProperty(property);
    sprite->SetText(text);
    int n = 0;
    for (auto _ : state) {
        sprite->SetText(text + ((n ^= 1) != 0 ? "" : "a"));
        benchmark::DoNotOptimize(sprite->Runs().size());
    }
}
BENCHMARK(BM_TextRunOfDistinctKanjiGrowth)->RangeMultiplier(4)->Range(1024, 16384)->Unit(benchmark::kMillisecond);

// What a script's SetText of n distinct kanji at the largest size makes: one
// glyph of 1024 pixels each, packed onto the run's pages, with the peak it
// adds (no load is under way to charge it).
void BM_TextScriptSetTextOfDistinctLargeKanjiGrowth(benchmark::State& state) {
    CTextBenchModules modules;
    std::string text;
    for (int64_t k = 0; k < state.range(0); ++k) {
        text += char(0x88 + k / 188);
        text += char(0x40 + k % 188 + (k % 188 >= 0x3F ? 1 : 0));
    }
    double megabytes = 0;
    size_t runs = 0;
    for (auto _ : state) {
        const benchpeak::CPeakAbove peak;
        const common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite);
        textsurface::CTextSurfaceProperty property;
        property.SetSize(partsengine::kMaxTextFontSize);
        sprite->SetTextProperty(property);
        sprite->SetText(text);
        runs = sprite->Runs().size();
        megabytes = peak.MegabytesAbove();
    }
    state.counters["runs"] = static_cast<double>(runs);
    state.counters["peak_MB"] = megabytes;
}
BENCHMARK(BM_TextScriptSetTextOfDistinctLargeKanjiGrowth)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Arg(32)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A script's SetText of n plain characters at the usual size: a sprite for
// each character, one glyph.
void BM_TextScriptSetTextOfOneLetterGrowth(benchmark::State& state) {
    CTextBenchModules modules;
    const std::string text(size_t(state.range(0)), 'a');
    double megabytes = 0;
    size_t runs = 0;
    for (auto _ : state) {
        const benchpeak::CPeakAbove peak;
        const common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite);
        sprite->SetText(text);
        runs = sprite->Runs().size();
        megabytes = peak.MegabytesAbove();
    }
    state.counters["runs"] = static_cast<double>(runs);
    state.counters["peak_MB"] = megabytes;
}
BENCHMARK(BM_TextScriptSetTextOfOneLetterGrowth)
    ->Arg(1 << 13)
    ->Arg(1 << 14)
    ->Arg(1 << 15)
    ->Arg(1 << 18)
    ->Arg(1 << 20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A run's characters find their places on its pages: n distinct glyph
// surfaces of 4 x 4 packed, then each one looked up, as a run of n distinct
// characters does.
void BM_PackFindEachGlyphGrowth(benchmark::State& state) {
    CTextBenchModules modules;
    const common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    const common::CInterfacePtr<IGraph> g = graph::GetGraph();
    std::vector<common::CInterfacePtr<ISurface>> glyphs;
    for (int64_t i = 0; i < state.range(0); ++i) glyphs.emplace_back(factory->CreateSurface(4, 4, 32));
    for (auto _ : state) {
        partsengine::CSurfacePackList list(2048);
        benchmark::DoNotOptimize(list.Build(glyphs, *factory.Get(), *g.Get()));
        common::CPoint at;
        for (const common::CInterfacePtr<ISurface>& glyph : glyphs) benchmark::DoNotOptimize(list.Find(glyph.Get(), at));
    }
}
BENCHMARK(BM_PackFindEachGlyphGrowth)->RangeMultiplier(4)->Range(256, 16384)->Unit(benchmark::kMillisecond);

}  // namespace
