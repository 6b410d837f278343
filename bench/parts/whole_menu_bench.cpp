// A whole menu, every control kind on one screen built and played through
// the PartsEngine library as a game's script does (a panel background,
// three buttons without art in a layout box, a radio button box of two check
// boxes, a list box of 20 items, a single-line text box, a spin box, a
// vertical slider, a form with a title in a form group, a user component):
// the library's frame update over it (goal: at most 0.5 ms, printed as a
// share of the 16.67 ms frame), and its GUI state saved compressed into a
// script array and loaded back from it into an emptied scene (goal: at most
// 1 ms each), beside zlib deflating the same image bytes.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "cg/text/text_surface_cache.h"
#include "control_bench_base.h"
#include "font_bench_system.h"
#include "foundation/main_system.h"
#include "gui_state_library_bench.h"
#include "parts/construction/construction_cache.h"
#include "parts/controls/control_views.h"
#include "parts/core/construction_service.h"
#include "tools/parts/whole_menu_calls.h"

namespace {

using statebench::CStateLibraryBench;
using statebench::Row;

// The library's stand with the text service on the installed font pack, the
// construction service and the control views, the engine made anew to take
// them, and the menu built, played and updated a few frames.
class CWholeMenuBench : public CStateLibraryBench {
public:
    CWholeMenuBench() {
        mainsystem::SetMainSystem(&m_system);
        fontLoaded = textsurface::CreateTextSurfaceManager() && textsurface::LoadFontPack();
        partsengine::RegisterConstructionService();
        partsengine::RegisterControlViews();
        partsengine::CreatePartsEngine();
        engine = partsengine::GetPartsEngine();
        Call(Row("PushController"), {Int(0)});
        for (auto* list : {&partstools::WholeMenuBuildCalls, &partstools::WholeMenuPlayedCalls})
            for (const partstools::SMenuCall& c : (*list)()) {
                std::vector<SArg> arguments;
                for (const std::string& a : c.arguments) arguments.push_back(Argument(a));
                Call(Row(c.function), arguments);
            }
        for (int32_t i = 0; i < 3; ++i) Update();
    }
    ~CWholeMenuBench() {
        partsengine::DestroyPartsEngine();
        partsengine::SetConstructionServiceMaker(nullptr);
        textsurface::DestroyTextSurfaceManager();
        partsengine::ResetViewTypes();
        mainsystem::SetMainSystem(nullptr);
    }
    CWholeMenuBench(const CWholeMenuBench&) = delete;
    CWholeMenuBench& operator=(const CWholeMenuBench&) = delete;

    void Update() { Call(update, {Int(16), Int(16), {vant3vm::kTypeBool, 1, -1}, Float(1.0f), Float(1.0f)}); }
    // Every control there, the list with its 20 items.
    bool Built() {
        using N = partstools::SWholeMenuNumbers;
        for (const int32_t n : {N::kPanel, N::kLayoutBox, N::kRadioBox, N::kListBox, N::kTextBox, N::kSpinBox, N::kSlider,
                                N::kFormGroup, N::kForm, N::kUserComponent})
            if (!engine->FindComponent(n)) return false;
        return fontLoaded && Call(Row("GetListBoxItemCount"), {Int(N::kListBox)}).payload == N::kListItems;
    }

    const uint32_t update = Row("UpdateComponents");
    bool fontLoaded = false;

private:
    benchparts::CFontBenchSystem m_system;

    SArg Argument(const std::string& a) {
        if (!a.empty() && a.front() == '"') return String(a.substr(1, a.size() - 2).c_str());
        if (a.find('.') != std::string::npos) return Float(std::stof(a));
        return Int(std::stoi(a));
    }
};

void BM_WholeMenuUpdateComponents(benchmark::State& state) {
    CWholeMenuBench bench;
    if (!bench.Built()) state.SkipWithError("the menu was not built");
    // The arguments made once, as the frame loop's call passes them.
    std::vector<vant3vm::SHLLArg> arguments(5);
    const int32_t codes[5] = {vant3vm::kTypeInt, vant3vm::kTypeInt, vant3vm::kTypeBool, vant3vm::kTypeFloat,
                              vant3vm::kTypeFloat};
    const int32_t payloads[5] = {16, 16, 1, std::bit_cast<int32_t>(1.0f), std::bit_cast<int32_t>(1.0f)};
    vant3vm::SHLLArg* pointers[26] = {};
    for (size_t i = 0; i < 5; ++i) {
        arguments[i].type = vant3vm::CObjType(codes[i]);
        arguments[i].payload = payloads[i];
        pointers[i] = &arguments[i];
    }
    vant3vm::SVMValue result;
    for (auto _ : state) partsengine::PartsEngineDispatch(&result, bench.update, pointers);
    controlbench::ReportPerFrame(state);
    controlbench::ReportFramePercent(state);
    state.counters["goal_ms"] = 0.5;
}
BENCHMARK(BM_WholeMenuUpdateComponents)->Unit(benchmark::kMicrosecond);

void BM_WholeMenuSaveGUIStateCompressed(benchmark::State& state) {
    CWholeMenuBench bench;
    if (!bench.Built()) state.SkipWithError("the menu was not built");
    const int32_t page = bench.NewArray();
    CStateLibraryBench::TimeSaves(state, page);
    state.counters["array_words"] = double(bench.table.GetArrayPage(page)->GetCount());
    state.counters["goal_ms"] = 1.0;
}
BENCHMARK(BM_WholeMenuSaveGUIStateCompressed)->Unit(benchmark::kMicrosecond);

// Into an emptied scene, as a game that deleted its menu loads it back: the
// state of a fresh engine is loaded outside the timing.
void BM_WholeMenuLoadGUIStateCompressed(benchmark::State& state) {
    CWholeMenuBench bench;
    const int32_t menu = bench.NewArray();
    const int32_t empty = bench.NewArray();
    bool saved = bench.Built() && CStateLibraryBench::SaveState(menu);
    partsengine::CreatePartsEngine();
    bench.engine = partsengine::GetPartsEngine();
    saved = saved && CStateLibraryBench::SaveState(empty);
    if (!saved) state.SkipWithError("save failed");
    CStateLibraryBench::TimeLoadsIntoAnEmptiedScene(state, empty, menu);
    if (!bench.Built()) state.SkipWithError("the menu did not come back");
    state.counters["goal_ms"] = 1.0;
}
BENCHMARK(BM_WholeMenuLoadGUIStateCompressed)->Unit(benchmark::kMicrosecond);

// The reference: zlib alone deflating the menu's image bytes.
void BM_ZlibDeflateOfWholeMenuImage(benchmark::State& state) {
    CWholeMenuBench bench;
    statebench::ZlibDeflateOf(state, bench.ImageBytes());
}
BENCHMARK(BM_ZlibDeflateOfWholeMenuImage)->Unit(benchmark::kMicrosecond);

}  // namespace
