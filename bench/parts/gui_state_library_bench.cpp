// The GUI state through the PartsEngine library, as a game's save and load
// see it: 2,000 parts (CGs, horizontal gauges, numerals cut from a strip and
// parts without pictures) saved compressed into a script array (goal: at
// most 15 ms) beside zlib deflating the same image bytes, and loaded back
// from it into an empty scene (goal: at most 20 ms; also over a full one)
// beside zlib inflating them; and a numeral
// of 8 digits cut from one CG rebuilt on a value change (goal: at most
// 20 µs) beside copying its eight glyph cells' pixels.
#include "gui_state_library_bench.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/bench_peak.h"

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

// A game that makes a part and deletes it again, over and over, at a new
// number each time (a counter the script keeps, stepping by one or by a
// block of 10,000 numbers) or at the same number, the part bare or showing
// a CG, a frame of the engine after every 64 cycles: the heap the engine
// still holds after n and 2n cycles, above what it held before (kept_MB),
// the time of a cycle (us_per_cycle) and of one save of the then empty scene
// afterwards (save_ms).
//
// The pages and blocks of slots the numbers used stayed once their last part
// went, and a deletion walked every block: 1 and 2 million cycles at new
// numbers kept 15.8 and 31.5 MB; 20,000 and 40,000 in new blocks kept 86 and
// 173 MB, took 115 and 160 us a cycle and the save 19 and 43 ms. A page and
// a block now go with their last part: 0.03 MB kept by every row, 2.3 to
// 3.6 us a cycle, a save under 5 ms.
void PartsMadeAndDeletedCycles(benchmark::State& state, int32_t step, bool showingACG) {
    using Stand = CStateLibraryBench;
    const int32_t cycles = int32_t(state.range(0));
    double kept = 0;
    double saveMs = 0;
    double cycleUs = 0;
    for (auto _ : state) {
        Stand bench;
        const int32_t page = bench.NewArray();
        const Stand::SArg pictures[] = {bench.String("dot"), bench.String("bar")};
        const uint32_t setPos = Row("SetComponentPos");
        const uint32_t setCG = Row("SetPartsCG");
        const uint32_t remove = Row("DeleteComponent");
        const uint32_t frame = Row("UpdateComponents");
        const double before = benchpeak::HeapMegabytes();
        const auto first = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < cycles; ++i) {
            const Stand::SArg number = Stand::Int(1 + i * step);
            Stand::Call(setPos, {number, Stand::Float(10.0f), Stand::Float(20.0f)});
            if (showingACG) Stand::Call(setCG, {number, pictures[i % 2], Stand::Int(0), Stand::Int(1)});
            Stand::Call(remove, {number});
            const Stand::SArg one = Stand::Float(1.0f);
            if (i % 64 == 63) Stand::Call(frame, {Stand::Int(16), Stand::Int(16), Stand::Int(0), one, one});
        }
        const auto start = std::chrono::steady_clock::now();
        cycleUs = std::chrono::duration<double, std::micro>(start - first).count() / cycles;
        kept = benchpeak::HeapMegabytes() - before;
        if (!Stand::SaveState(page)) state.SkipWithError("save failed");
        saveMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["cycles"] = double(cycles);
    state.counters["kept_MB"] = kept;
    state.counters["save_ms"] = saveMs;
    state.counters["us_per_cycle"] = cycleUs;
}
void BM_PartsMadeAndDeletedAtNewNumbersCyclesGrowth(benchmark::State& state) {
    PartsMadeAndDeletedCycles(state, 1, false);
}
BENCHMARK(BM_PartsMadeAndDeletedAtNewNumbersCyclesGrowth)
    ->Arg(1000000)
    ->Arg(2000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
void BM_PartsMadeAndDeletedInNewBlocksCyclesGrowth(benchmark::State& state) {
    PartsMadeAndDeletedCycles(state, 10000, false);
}
BENCHMARK(BM_PartsMadeAndDeletedInNewBlocksCyclesGrowth)
    ->Arg(20000)
    ->Arg(40000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
void BM_PartsShowingACGMadeAndDeletedCyclesGrowth(benchmark::State& state) {
    PartsMadeAndDeletedCycles(state, 1, true);
}
BENCHMARK(BM_PartsShowingACGMadeAndDeletedCyclesGrowth)
    ->Arg(200000)
    ->Arg(400000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// The reference: the same cycles at one number.
void BM_PartsMadeAndDeletedAtOneNumberCyclesGrowth(benchmark::State& state) {
    PartsMadeAndDeletedCycles(state, 0, false);
}
BENCHMARK(BM_PartsMadeAndDeletedAtOneNumberCyclesGrowth)
    ->Arg(1000000)
    ->Arg(2000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A game pushing a layer, making 8 parts on it at new numbers and popping
// the layer with them, over and over (a menu opened and closed), a frame of
// the engine each time: the heap held after n and 2n cycles, above what it
// held before (kept_MB), and the time of a cycle (us_per_cycle). 50,000 and
// 100,000 cycles kept 0.12 and 0.09 MB, 30 us of processor time a cycle.
void BM_LayersPushedAndPoppedCyclesGrowth(benchmark::State& state) {
    using Stand = CStateLibraryBench;
    const int32_t cycles = int32_t(state.range(0));
    double kept = 0;
    double cycleUs = 0;
    for (auto _ : state) {
        Stand bench;
        const int32_t values = bench.NewArray();
        const uint32_t push = Row("PushController");
        const uint32_t pop = Row("PopController");
        const uint32_t setPos = Row("SetComponentPos");
        const uint32_t frame = Row("UpdateComponents");
        const double before = benchpeak::HeapMegabytes();
        const auto first = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < cycles; ++i) {
            const int32_t root = Stand::Call(push, {Stand::Int(0)}).payload;
            for (int32_t k = 1; k <= 8; ++k)
                Stand::Call(setPos, {Stand::Int(i * 8 + k), Stand::Float(float(k)), Stand::Float(20.0f)});
            const Stand::SArg one = Stand::Float(1.0f);
            Stand::Call(frame, {Stand::Int(16), Stand::Int(16), Stand::Int(0), one, one});
            Stand::Call(pop, {Stand::Array(values), Stand::Int(root)});
        }
        cycleUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - first).count() / cycles;
        kept = benchpeak::HeapMegabytes() - before;
    }
    state.counters["cycles"] = double(cycles);
    state.counters["kept_MB"] = kept;
    state.counters["us_per_cycle"] = cycleUs;
}
BENCHMARK(BM_LayersPushedAndPoppedCyclesGrowth)->Arg(50000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A game saved and loaded again and again over the same 2,000 parts: the
// heap held after n and 2n saves and loads, above what it held after the
// first (kept_MB), and the time of a save and load (ms_per_cycle). 50 and 100
// cycles kept 0.01 and 0.002 MB, 26 ms a cycle each.
void BM_GUIStateSavedAndLoadedCyclesGrowth(benchmark::State& state) {
    const int32_t cycles = int32_t(state.range(0));
    double kept = 0;
    double cycleMs = 0;
    for (auto _ : state) {
        CStateLibraryBench bench;
        bench.FillScene();
        const int32_t page = bench.NewArray();
        if (!CStateLibraryBench::SaveState(page) || !CStateLibraryBench::LoadState(page))
            state.SkipWithError("save or load failed");
        const double before = benchpeak::HeapMegabytes();
        const auto first = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < cycles; ++i)
            if (!CStateLibraryBench::SaveState(page) || !CStateLibraryBench::LoadState(page))
                state.SkipWithError("save or load failed");
        cycleMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count() / cycles;
        kept = benchpeak::HeapMegabytes() - before;
    }
    state.counters["cycles"] = double(cycles);
    state.counters["kept_MB"] = kept;
    state.counters["ms_per_cycle"] = cycleMs;
}
BENCHMARK(BM_GUIStateSavedAndLoadedCyclesGrowth)->Arg(50)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
