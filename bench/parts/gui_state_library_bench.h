// The GUI-state benchmarks' stand: the process's parts engine on a script
// heap and a CG archive of a few pictures, driven through the PartsEngine
// library's dispatcher as a game's script drives it, with a scene of 2,000
// parts of several kinds to save and load.
#pragma once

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

namespace statebench {

// Builds a process-wide engine around one CStateLibraryBench and times script-style calls on it.
// Row turns a function name into an index, the SArg makers pack the arguments, and Call hands both
// to the dispatcher, which works on globals the constructor set up. That is why the calling
// helpers are static yet need a live instance, and why only one instance may exist at a time. The
// zlib functions stand apart from it and need only the bytes that ImageBytes returns.
constexpr int32_t kStateBenchParts = 2000;
// The numeral strip: twelve glyphs 10 wide, 16 high.
constexpr int32_t kGlyphWidth = 10;
constexpr int32_t kGlyphHeight = 16;

// A row's index by its name: the bench reads like a script.
inline uint32_t Row(const char* name) {
    // A linear search with string compares, so timed loops look their rows up beforehand or keep
    // them in a static.
    for (uint32_t i = 0; i < partsengine::kPartsFunctionCount; ++i)
        if (std::strcmp(partsengine::GetPartsFunctionRow(i)->name, name) == 0) return i;
    // An unknown name ends the process, since no index could stand for "not found" without being
    // dispatched by mistake.
    std::abort();
}

// Makes an opaque picture whose green rises by 0 to 6 with the pixel's index, so it isn't one flat
// colour. With g = 120, pixel 8 gets 120 + 8 % 7 = 121. Keep g at 249 or below, or the byte wraps.
inline cgtools::SPixels Filled(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b) {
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
        // The page table goes in first because the script strings and arrays made later live in
        // it.
        vant3vm::SetHLLPageTable(&table);
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        decodecg::CreateDecodeCG();
        cgmanager::CreateCGManager();
        // The entry names here are the ones the scene's string arguments ask for; renaming one
        // means changing both sides.
        auto* archive = new qpktools::CMemoryArchive;
        archive->Add("dot", cgtools::WritePNG(Filled(4, 4, 200, 120, 40)));
        archive->Add("bar", cgtools::WritePNG(Filled(64, 8, 30, 200, 60)));
        archive->Add("digits", cgtools::WritePNG(Filled(kGlyphWidth * 12, kGlyphHeight, 240, 240, 240)));
        cgmanager::GetCGManager()->Init(common::CInterfacePtr<IQPKFile>(archive), false);
        partsengine::SPartsEngineHost host;
        host.viewSize = [] { return common::CSize(1280, 720); };
        // The host is in place before the engine is created, and the destructor clears it only
        // after the engine is gone.
        partsengine::SetPartsEngineHost(host);
        partsengine::RegisterPartsView();
        partsengine::CreatePartsEngine();
        engine = partsengine::GetPartsEngine();
    }
    // Tears down in the reverse order of creation. The script pages are released after the
    // engine's end but while the table is still installed, and the table is detached last, before
    // the member itself dies.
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
    // A copy would release the same pages a second time, and the global table pointer would still
    // name the first object.
    CStateLibraryBench(const CStateLibraryBench&) = delete;
    CStateLibraryBench& operator=(const CStateLibraryBench&) = delete;

    // One script argument before it is laid out for the dispatcher: a type code, 32 raw bits, and
    // a heap page, which is -1 for plain numbers.
    struct SArg {
        int32_t code;
        int32_t payload;
        int32_t page;
    };
    static SArg Int(int32_t value) { return {vant3vm::kTypeInt, value, -1}; }
    // The float travels as its bit pattern, not converted: 1.0f becomes 0x3F800000.
    static SArg Float(float value) { return {vant3vm::kTypeFloat, std::bit_cast<int32_t>(value), -1}; }
    SArg String(const char* text) {
        vant3vm::SVMValue value;
        value.SetString(text);
        // This reference belongs to the stand and outlasts the local value; the destructor pays it
        // back through the pages list.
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

    // Takes at most 26 arguments, the size of the pointer table; slots past the list stay null.
    // The longest call here, the numeral's width list, uses 15.
    static vant3vm::SVMValue Call(uint32_t index, const std::vector<SArg>& list) {
        // Sized once up front, so the addresses stored in pointers stay valid through the
        // dispatch.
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
    // The type must be bool as well: an integer 1 counts as false.
    static bool True(const vant3vm::SVMValue& value) { return value.type == vant3vm::kTypeBool && value.payload != 0; }

    // The script's GUI-state calls: the state saved compressed into an
    // array page, or loaded from one; true when the call succeeds.
    static bool SaveState(int32_t page) {
        // Looked up on the first call only, which keeps the name search out of later timed saves.
        static const uint32_t row = Row("SaveGUIStateToArray");
        return True(Call(row, {Array(page), Int(1)}));
    }
    static bool LoadState(int32_t page) {
        static const uint32_t row = Row("LoadGUIStateFromArray");
        return True(Call(row, {Array(page)}));
    }
    // The timed loop of saves into page.
    static void TimeSaves(benchmark::State& state, int32_t page) {
        for (auto _ : state)
            if (!SaveState(page)) state.SkipWithError("save failed");
    }
    // The timed loop of loads of full into a scene emptied before each
    // (empty loaded) outside the timing.
    static void TimeLoadsIntoAnEmptiedScene(benchmark::State& state, int32_t empty, int32_t full) {
        for (auto _ : state) {
            state.PauseTiming();
            const bool emptied = LoadState(empty);
            state.ResumeTiming();
            if (!emptied || !LoadState(full)) state.SkipWithError("load failed");
        }
    }

    void NumeralFromStrip(int32_t number, int32_t value) {
        std::vector<SArg> widths{Int(number), String("digits")};
        // Twelve widths of 10 add up to the strip's 120 pixels, one cell for each glyph.
        for (int32_t i = 0; i < 12; ++i) widths.push_back(Int(kGlyphWidth));
        widths.push_back(Int(1));
        Call(Row("SetPartsNumeralCGWidthList"), widths);
        Call(Row("SetPartsNumeralDigitCount"), {Int(number), Int(8), Int(1)});
        Call(Row("SetPartsNumeralValue"), {Int(number), Int(value), Int(1)});
    }

    // A quarter each: a CG, a gauge at a rate, a numeral, a bare part.
    void FillScene() {
        // These two strings are shared by the whole scene, while each numeral makes its own
        // "digits" string, 500 pages held until the destructor.
        const SArg dot = String("dot");
        const SArg bar = String("bar");
        for (int32_t n = 1; n <= kStateBenchParts; ++n) {
            // A grid of 40 columns and 24 rows: n = 83 lands at x = 3 * 30 = 90, y = 2 * 28 = 56.
            // After 960 parts the positions repeat, so parts overlap but stay inside the 1280 by
            // 720 view.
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

    // Asks the engine for the image directly, bypassing the script array, so the zlib references
    // get the plain bytes.
    std::vector<uint8_t> ImageBytes() {
        fileimage::CFileImageMaker maker;
        engine->WriteGUIStateImage(maker);
        return maker.GetVector();
    }

    vant3vm::CPageTable table;
    std::vector<int32_t> pages;
    // Borrowed from the process-wide engine; it dangles once DestroyPartsEngine has run.
    partsengine::CGUIEngine* engine = nullptr;
};

// The references: zlib alone deflating a GUI-state image's bytes, and
// inflating them.
inline void ZlibDeflateOf(benchmark::State& state, const std::vector<uint8_t>& image) {
    // Created once outside the loop, so its set-up isn't timed.
    const common::CInterfacePtr<ICompressor> compressor = quibb::CreateZlibCompressor(0);
    for (auto _ : state) {
        const common::CInterfacePtr<IMemory> packed(compressor->Compress(image.data(), int(image.size())));
        benchmark::DoNotOptimize(packed.Get());
    }
    state.counters["image_bytes"] = double(image.size());
}

inline void ZlibInflateOf(benchmark::State& state, const std::vector<uint8_t>& image) {
    // Packed once before timing, so the loop measures inflating alone.
    const common::CInterfacePtr<IMemory> packed(
        quibb::CreateZlibCompressor(0)->Compress(image.data(), int(image.size())));
    const common::CInterfacePtr<IDecompressor> decompressor = quibb::CreateZlibDecompressor();
    // Must hold exactly the unpacked size, which is known from the image; reusing it keeps
    // allocation out of the loop.
    std::vector<uint8_t> out(image.size());
    for (auto _ : state) {
        if (!decompressor->Decompress(out.data(), int(out.size()), packed->GetBuffer(), packed->GetSize()))
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace statebench
