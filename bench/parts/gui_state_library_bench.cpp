// The GUI state through the PartsEngine library, as a game's save and load
// see it: 2,000 parts (CGs, horizontal gauges, numerals cut from a strip and
// parts without pictures) saved compressed into a script array (goal: at
// most 15 ms) beside zlib deflating the same image bytes, and loaded back
// from it into an empty scene (goal: at most 20 ms; also over a full one)
// beside zlib inflating them; and a numeral
// of 8 digits cut from one CG rebuilt on a value change (goal: at most
// 20 µs) beside copying its eight glyph cells' pixels.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "cg/manager/cg_manager.h"
#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/imemory.h"
#include "foundation/qpk/qpk_interfaces.h"
#include "graphics/surface_factory.h"
#include "parts/core/gui_engine.h"
#include "parts/core/parts_host.h"
#include "parts/core/view_factory.h"
#include "parts/script/parts_engine_library.h"
#include "parts/sprites/parts_view.h"
#include "tools/cg/cg_writers.h"
#include "tools/qpk/memory_archive.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "vm/hll_values.h"

namespace {

constexpr int32_t kStateBenchParts = 2000;
// The numeral strip: twelve glyphs 10 wide, 16 high.
constexpr int32_t kGlyphWidth = 10;
constexpr int32_t kGlyphHeight = 16;

// A row's index by its name: the bench reads like a script.
uint32_t Row(const char* name) {
    for (uint32_t i = 0; i < partsengine::kPartsFunctionCount; ++i)
        if (std::strcmp(partsengine::GetPartsFunctionRow(i)->name, name) == 0) return i;
    std::abort();
}

cgtools::SPixels Filled(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b) {
    cgtools::SPixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.rgba.resize(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < pixels.rgba.size(); i += 4) {
        pixels.rgba[i] = r;
        pixels.rgba[i + 1] = uint8_t(g + i / 4 % 7);
        pixels.rgba[i + 2] = b;
        pixels.rgba[i + 3] = 255;
    }
    return pixels;
}

// The process's engine, heap and CG archive.
class CStateLibraryBench {
public:
    CStateLibraryBench() {
        vant3vm::SetHLLPageTable(&table);
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        decodecg::CreateDecodeCG();
        cgmanager::CreateCGManager();
        auto* archive = new qpktools::CMemoryArchive;
        archive->Add("dot", cgtools::WritePNG(Filled(4, 4, 200, 120, 40)));
        archive->Add("bar", cgtools::WritePNG(Filled(64, 8, 30, 200, 60)));
        archive->Add("digits", cgtools::WritePNG(Filled(kGlyphWidth * 12, kGlyphHeight, 240, 240, 240)));
        cgmanager::GetCGManager()->Init(common::CInterfacePtr<IQPKFile>(archive), false);
        partsengine::SPartsEngineHost host;
        host.viewSize = [] { return common::CSize(1280, 720); };
        partsengine::SetPartsEngineHost(host);
        partsengine::RegisterPartsView();
        partsengine::CreatePartsEngine();
        engine = partsengine::GetPartsEngine();
    }
    ~CStateLibraryBench() {
        partsengine::DestroyPartsEngine();
        partsengine::ClearPartsEngineHost();
        cgmanager::DestroyCGManager();
        decodecg::DestroyDecodeCG();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
        for (const int32_t page : pages) table.Release(page);
        vant3vm::SetHLLPageTable(nullptr);
    }
    CStateLibraryBench(const CStateLibraryBench&) = delete;
    CStateLibraryBench& operator=(const CStateLibraryBench&) = delete;

    struct SArg {
        int32_t code;
        int32_t payload;
        int32_t page;
    };
    static SArg Int(int32_t value) { return {vant3vm::kTypeInt, value, -1}; }
    static SArg Float(float value) { return {vant3vm::kTypeFloat, std::bit_cast<int32_t>(value), -1}; }
    SArg String(const char* text) {
        vant3vm::SVMValue value;
        value.SetString(text);
        table.AddRef(value.page);
        pages.push_back(value.page);
        return {vant3vm::kTypeString, 0, value.page};
    }
    // An int array argument reads the page word alone.
    static SArg Array(int32_t page) { return {vant3vm::kTypeInt, 0, page}; }
    int32_t NewArray() {
        const int32_t page = table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeInt));
        table.GetArrayPage(page)->Alloc(1);
        pages.push_back(page);
        return page;
    }

    static vant3vm::SVMValue Call(uint32_t index, const std::vector<SArg>& list) {
        std::vector<vant3vm::SHLLArg> arguments(list.size());
        vant3vm::SHLLArg* pointers[26] = {};
        for (size_t i = 0; i < list.size(); ++i) {
            arguments[i].type = vant3vm::CObjType(list[i].code);
            arguments[i].payload = list[i].payload;
            arguments[i].page = list[i].page;
            pointers[i] = &arguments[i];
        }
        vant3vm::SVMValue result;
        partsengine::PartsEngineDispatch(&result, index, pointers);
        return result;
    }
    static bool True(const vant3vm::SVMValue& value) { return value.type == vant3vm::kTypeBool && value.payload != 0; }

    void NumeralFromStrip(int32_t number, int32_t value) {
        std::vector<SArg> widths{Int(number), String("digits")};
        for (int32_t i = 0; i < 12; ++i) widths.push_back(Int(kGlyphWidth));
        widths.push_back(Int(1));
        Call(Row("SetPartsNumeralCGWidthList"), widths);
        Call(Row("SetPartsNumeralDigitCount"), {Int(number), Int(8), Int(1)});
        Call(Row("SetPartsNumeralValue"), {Int(number), Int(value), Int(1)});
    }

    // A quarter each: a CG, a gauge at a rate, a numeral, a bare part.
    void FillScene() {
        const SArg dot = String("dot");
        const SArg bar = String("bar");
        for (int32_t n = 1; n <= kStateBenchParts; ++n) {
            Call(Row("SetComponentPos"), {Int(n), Float(float(n % 40 * 30)), Float(float(n / 40 % 24 * 28))});
            switch (n % 4) {
                case 0: Call(Row("SetPartsCG"), {Int(n), dot, Int(0), Int(1)}); break;
                case 1:
                    Call(Row("SetPartsHGaugeCG"), {Int(n), bar, Int(1)});
                    Call(Row("SetPartsHGaugeRate"), {Int(n), Float(float(n % 100)), Float(100.0f), Int(1)});
                    break;
                case 2: NumeralFromStrip(n, n * 37); break;
                default: Call(Row("SetComponentAlpha"), {Int(n), Int(n % 256)}); break;
            }
        }
    }

    std::vector<uint8_t> ImageBytes() {
        fileimage::CFileImageMaker maker;
        engine->WriteGUIStateImage(maker);
        return maker.GetVector();
    }

    vant3vm::CPageTable table;
    std::vector<int32_t> pages;
    partsengine::CGUIEngine* engine = nullptr;
};

void BM_LibrarySaveGUIState2000Compressed(benchmark::State& state) {
    CStateLibraryBench bench;
    bench.FillScene();
    const uint32_t save = Row("SaveGUIStateToArray");
    const int32_t page = bench.NewArray();
    for (auto _ : state)
        if (!CStateLibraryBench::True(CStateLibraryBench::Call(save, {CStateLibraryBench::Array(page), CStateLibraryBench::Int(1)})))
            state.SkipWithError("save failed");
    state.counters["array_words"] = double(bench.table.GetArrayPage(page)->GetCount());
}
BENCHMARK(BM_LibrarySaveGUIState2000Compressed)->Unit(benchmark::kMillisecond);

// Loaded into an empty scene, as a game starting from its title screen
// does: the scene is emptied (an empty state loaded) outside the timing.
void BM_LibraryLoadGUIState2000Compressed(benchmark::State& state) {
    CStateLibraryBench bench;
    const uint32_t save = Row("SaveGUIStateToArray");
    const uint32_t load = Row("LoadGUIStateFromArray");
    const int32_t empty = bench.NewArray();
    const int32_t full = bench.NewArray();
    bool saved = CStateLibraryBench::True(
        CStateLibraryBench::Call(save, {CStateLibraryBench::Array(empty), CStateLibraryBench::Int(1)}));
    bench.FillScene();
    saved = saved && CStateLibraryBench::True(
                         CStateLibraryBench::Call(save, {CStateLibraryBench::Array(full), CStateLibraryBench::Int(1)}));
    if (!saved) state.SkipWithError("save failed");
    for (auto _ : state) {
        state.PauseTiming();
        const bool emptied = CStateLibraryBench::True(CStateLibraryBench::Call(load, {CStateLibraryBench::Array(empty)}));
        state.ResumeTiming();
        if (!emptied || !CStateLibraryBench::True(CStateLibraryBench::Call(load, {CStateLibraryBench::Array(full)})))
            state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LibraryLoadGUIState2000Compressed)->Unit(benchmark::kMillisecond);

// Loaded over the same 2,000 parts: the old scene's release is timed too.
void BM_LibraryLoadGUIState2000OverAFullScene(benchmark::State& state) {
    CStateLibraryBench bench;
    bench.FillScene();
    const int32_t page = bench.NewArray();
    if (!CStateLibraryBench::True(CStateLibraryBench::Call(Row("SaveGUIStateToArray"),
                                                           {CStateLibraryBench::Array(page), CStateLibraryBench::Int(1)})))
        state.SkipWithError("save failed");
    const uint32_t load = Row("LoadGUIStateFromArray");
    for (auto _ : state)
        if (!CStateLibraryBench::True(CStateLibraryBench::Call(load, {CStateLibraryBench::Array(page)})))
            state.SkipWithError("load failed");
}
BENCHMARK(BM_LibraryLoadGUIState2000OverAFullScene)->Unit(benchmark::kMillisecond);

// The references: zlib alone over the same image bytes.
void BM_ZlibDeflateOf2000PartsImage(benchmark::State& state) {
    CStateLibraryBench bench;
    bench.FillScene();
    const std::vector<uint8_t> image = bench.ImageBytes();
    const common::CInterfacePtr<ICompressor> compressor = quibb::CreateZlibCompressor(0);
    for (auto _ : state) {
        const common::CInterfacePtr<IMemory> packed(compressor->Compress(image.data(), int(image.size())));
        benchmark::DoNotOptimize(packed.Get());
    }
    state.counters["image_bytes"] = double(image.size());
}
BENCHMARK(BM_ZlibDeflateOf2000PartsImage)->Unit(benchmark::kMillisecond);

void BM_ZlibInflateOf2000PartsImage(benchmark::State& state) {
    CStateLibraryBench bench;
    bench.FillScene();
    const std::vector<uint8_t> image = bench.ImageBytes();
    const common::CInterfacePtr<IMemory> packed(
        quibb::CreateZlibCompressor(0)->Compress(image.data(), int(image.size())));
    const common::CInterfacePtr<IDecompressor> decompressor = quibb::CreateZlibDecompressor();
    std::vector<uint8_t> out(image.size());
    for (auto _ : state) {
        if (!decompressor->Decompress(out.data(), int(out.size()), packed->GetBuffer(), packed->GetSize()))
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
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
