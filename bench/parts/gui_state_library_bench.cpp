// The GUI state through the PartsEngine library, as a game's save and load
// see it: 2,000 parts (CGs, horizontal gauges, numerals cut from a strip and
// parts without pictures) saved compressed into a script array (goal: at
// most 15 ms) beside zlib deflating the same image bytes, and loaded back
// from it into an empty scene (goal: at most 20 ms; also over a full one)
// beside zlib inflating them; and a numeral
// of 8 digits cut from one CG rebuilt on a value change (goal: at most
// 20 µs) beside copying its eight glyph cells' pixels.
#include "gui_state_library_bench.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using statebench::CStateLibraryBench;
using statebench::kGlyphHeight;
using statebench::kGlyphWidth;
using statebench::Row;

void BM_LibrarySaveGUIState2000Compressed(benchmark::State& state) {
    CStateLibraryBench bench;
    bench.FillScene();
    const int32_t page = bench.NewArray();
    CStateLibraryBench::TimeSaves(state, page);
    state.counters["array_words"] = double(bench.table.GetArrayPage(page)->GetCount());
}
BENCHMARK(BM_LibrarySaveGUIState2000Compressed)->Unit(benchmark::kMillisecond);

// Loaded into an empty scene, as a game starting from its title screen
// does: the scene is emptied (an empty state loaded) outside the timing.
void BM_LibraryLoadGUIState2000Compressed(benchmark::State& state) {
    CStateLibraryBench bench;
    const int32_t empty = bench.NewArray();
    const int32_t full = bench.NewArray();
    bool saved = CStateLibraryBench::SaveState(empty);
    bench.FillScene();
    saved = saved && CStateLibraryBench::SaveState(full);
    if (!saved) state.SkipWithError("save failed");
    CStateLibraryBench::TimeLoadsIntoAnEmptiedScene(state, empty, full);
}
BENCHMARK(BM_LibraryLoadGUIState2000Compressed)->Unit(benchmark::kMillisecond);

// Loaded over the same 2,000 parts: the old scene's release is timed too.
void BM_LibraryLoadGUIState2000OverAFullScene(benchmark::State& state) {
    CStateLibraryBench bench;
    bench.FillScene();
    const int32_t page = bench.NewArray();
    if (!CStateLibraryBench::SaveState(page)) state.SkipWithError("save failed");
    for (auto _ : state)
        if (!CStateLibraryBench::LoadState(page)) state.SkipWithError("load failed");
}
BENCHMARK(BM_LibraryLoadGUIState2000OverAFullScene)->Unit(benchmark::kMillisecond);

// The references: zlib alone over the same image bytes.
void BM_ZlibDeflateOf2000PartsImage(benchmark::State& state) {
    CStateLibraryBench bench;
    bench.FillScene();
    statebench::ZlibDeflateOf(state, bench.ImageBytes());
}
BENCHMARK(BM_ZlibDeflateOf2000PartsImage)->Unit(benchmark::kMillisecond);

void BM_ZlibInflateOf2000PartsImage(benchmark::State& state) {
    CStateLibraryBench bench;
    bench.FillScene();
    statebench::ZlibInflateOf(state, bench.ImageBytes());
}
BENCHMARK(BM_ZlibInflateOf2000PartsImage)->Unit(benchmark::kMillisecond);

void BM_NumeralOf8DigitsRebuiltFromStrip(benchmark::State& state) {
    CStateLibraryBench bench;
    bench.NumeralFromStrip(1, 12345678);
    const uint32_t setValue = Row("SetPartsNumeralValue");
    int32_t value = 12345678;
    for (auto _ : state) {
        value = value == 12345678 ? 87654321 : 12345678;
        CStateLibraryBench::Call(setValue, {CStateLibraryBench::Int(1), CStateLibraryBench::Int(value),
                                            CStateLibraryBench::Int(1)});
    }
}
BENCHMARK(BM_NumeralOf8DigitsRebuiltFromStrip)->Unit(benchmark::kMicrosecond);

// The reference: the eight glyph cells' pixels copied out of the strip.
void BM_EightGlyphCellsCopied(benchmark::State& state) {
    const std::vector<uint8_t> strip(size_t(kGlyphWidth) * 12 * kGlyphHeight * 4, 200);
    std::vector<std::vector<uint8_t>> cells(8, std::vector<uint8_t>(size_t(kGlyphWidth) * kGlyphHeight * 4));
    int32_t first = 1;
    for (auto _ : state) {
        first = first == 1 ? 8 : 1;
        for (int32_t d = 0; d < 8; ++d) {
            const size_t glyph = size_t((first + d) % 10);
            for (int32_t y = 0; y < kGlyphHeight; ++y)
                std::memcpy(cells[size_t(d)].data() + size_t(y) * kGlyphWidth * 4,
                            strip.data() + (size_t(y) * kGlyphWidth * 12 + glyph * kGlyphWidth) * 4, kGlyphWidth * 4);
        }
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_EightGlyphCellsCopied)->Unit(benchmark::kMicrosecond);

}  // namespace
