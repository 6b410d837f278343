// The multi-line text box on 2,000 characters, one- and two-byte mixed, in
// lines of 40: an idle update of the focused box (goal: at most 20 us, no
// allocation; the counter "allocations" is per update) beside the idle
// update of a focused single-line box on the same text; a click that puts
// the caret at the end (goal: 20 us) beside a count of the text's
// characters; a paste of 2,000 characters (goal: 200 us) beside the paste
// filter alone on the same clipboard text; and the Down key (goal: 5 us)
// beside the caret move alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench_allocations.h"
#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "cg/manager/cg_manager.h"
#include "foundation/qpk/qpk_interfaces.h"
#include "graphics/surface_factory.h"
#include "parts/construction/construction_cache.h"
#include "parts/controls/control_views.h"
#include "parts/controls/fake_input_string.h"
#include "parts/controls/multi_text_box_view.h"
#include "parts/controls/text_box_view.h"
#include "parts/core/construction_service.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_engine.h"
#include "parts/core/parts_host.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"
#include "platform/text/codepage.h"
#include "platform/window/dialog.h"
#include "tools/qpk/memory_archive.h"

namespace {

// 2,000 characters: "ab" and one two-byte character in turn, a line feed
// after every 40.
std::string MixedText(bool lines) {
    std::string text;
    for (int32_t i = 0; i < 2000; ++i) {
        if (lines && i % 40 == 39)
            text += '\n';
        else if (i % 3 == 2)
            text += "\xB0\xA1";
        else
            text += char('a' + i % 3);
    }
    return text;
}

// The picture modules, the construction service, the controls and the
// engine of the process, with one focused box of the type in the current
// layer, its text set and drawn once.
class CTextBoxBench {
public:
    explicit CTextBoxBench(int32_t type, const std::string* text = nullptr, int32_t maxChars = 2000) {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        decodecg::CreateDecodeCG();
        cgmanager::CreateCGManager();
        cgmanager::GetCGManager()->Init(common::CInterfacePtr<IQPKFile>(new qpktools::CMemoryArchive), false);
        partsengine::SPartsEngineHost host;
        host.viewSize = [] { return common::CSize(1280, 720); };
        host.inputBound = [] { return true; };
        host.windowActive = [] { return true; };
        host.mousePos = [this](int32_t& x, int32_t& y) {
            x = mouseX;
            y = mouseY;
            return true;
        };
        host.inputString = [this] { return static_cast<mainwindow::IInputString*>(&input); };
        partsengine::SetPartsEngineHost(std::move(host));
        partsengine::RegisterPartsView();
        partsengine::RegisterControlViews();
        partsengine::RegisterConstructionService();
        partsengine::CreatePartsEngine();
        partsengine::CGUIEngine& engine = *partsengine::GetPartsEngine();
        engine.GetMainScene().GetStack().GetTopController();
        component = engine.GetMainScene().GetComponent(5);
        component->CreateView(type, 1);
        view = component->GetView();
        if (type == 7) {
            multi = component->ViewAs<partsengine::CGUIMultiTextBoxView>();
            multi->Model().maxChars = maxChars;
            multi->Model().SetText(text ? *text : MixedText(true));
        } else {
            single = component->ViewAs<partsengine::CGUITextBoxView>();
            single->Model().maxChars = maxChars;
            single->Model().SetText(text ? *text : MixedText(false));
        }
        Update();
        view->SetFocus(true);
        view->BeginTextInput();
        Update();
        Update();
    }
    ~CTextBoxBench() {
        component.reset();
        partsengine::DestroyPartsEngine();
        partsengine::SetConstructionServiceMaker(nullptr);
        partsengine::ResetViewTypes();
        partsengine::ClearPartsEngineHost();
        cgmanager::DestroyCGManager();
        decodecg::DestroyDecodeCG();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }
    CTextBoxBench(const CTextBoxBench&) = delete;
    CTextBoxBench& operator=(const CTextBoxBench&) = delete;

    void Update() {
        time += 16;
        view->Update(16, drawState, 0, 0);
    }
    template <class TArgs>
    void Key(int32_t key) {
        TArgs args(key);
        view->OnEvent(nullptr, &args);
    }

    partstest::CFakeInputString input;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    int32_t time = 0;
    const partsengine::SDrawState drawState;
    std::shared_ptr<partsengine::CGUIComponent> component;
    partsengine::CGUIView* view = nullptr;
    partsengine::CGUIMultiTextBoxView* multi = nullptr;
    partsengine::CGUITextBoxView* single = nullptr;
};

void IdleUpdate(benchmark::State& state, int32_t type) {
    CTextBoxBench bench(type);
    const int64_t before = g_libraryBenchAllocations.load();
    for (auto _ : state) bench.Update();
    state.counters["allocations"] = benchmark::Counter(double(g_libraryBenchAllocations.load() - before),
                                                       benchmark::Counter::kAvgIterations);
}

void BM_MultiTextBoxIdleFocusedUpdate(benchmark::State& state) {
    IdleUpdate(state, 7);
    state.counters["goal_us"] = 20;
}
BENCHMARK(BM_MultiTextBoxIdleFocusedUpdate)->Unit(benchmark::kMicrosecond);

// The reference: the single-line box, focused and idle, on the same
// characters.
void BM_SingleTextBoxIdleFocusedUpdate(benchmark::State& state) { IdleUpdate(state, 4); }
BENCHMARK(BM_SingleTextBoxIdleFocusedUpdate)->Unit(benchmark::kMicrosecond);

void BM_MultiTextBoxClickToCaretAtEnd(benchmark::State& state) {
    CTextBoxBench bench(7);
    // Below and right of the last line: the walk passes every character.
    bench.mouseX = 1000;
    bench.mouseY = 4000;
    bench.multi->Model().height = 4096;
    bench.multi->Model().changed = true;
    bench.Update();
    for (auto _ : state) bench.Key<partsengine::SKeyDownEventArgs>(1);
    state.counters["goal_us"] = 20;
    if (!bench.multi->Editor().after.empty()) state.SkipWithError("the click did not reach the end");
}
BENCHMARK(BM_MultiTextBoxClickToCaretAtEnd)->Unit(benchmark::kMicrosecond);

// The reference: the characters of the same text counted.
void BM_CountCharsOf2000(benchmark::State& state) {
    const std::string text = MixedText(true);
    for (auto _ : state) benchmark::DoNotOptimize(partsengine::CountChars(text));
}
BENCHMARK(BM_CountCharsOf2000)->Unit(benchmark::kMicrosecond);

void BM_MultiTextBoxPaste2000(benchmark::State& state) {
    CTextBoxBench bench(7);
    std::string utf8;
    if (!platform::text::CodePageToUtf8(MixedText(true), utf8)) state.SkipWithError("no code page");
    platform::SetClipboardText(utf8);
    bench.Key<partsengine::SKeyDownEventArgs>(17);
    partsengine::CTextEditor& editor = bench.multi->Editor();
    for (auto _ : state) {
        editor.before.clear();
        editor.after.clear();
        editor.ClearSelection();
        bench.Key<partsengine::SKeyPressEventArgs>(86);
    }
    state.counters["goal_us"] = 200;
    if (partsengine::CountChars(bench.multi->Model().text) != 2000) state.SkipWithError("the paste was cut");
}
BENCHMARK(BM_MultiTextBoxPaste2000)->Unit(benchmark::kMicrosecond);

// The reference: the multi-line paste filter alone on the same text.
void BM_PasteFilterOf2000(benchmark::State& state) {
    const std::string text = MixedText(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            partsengine::CTextEditor::FilterPastedText(text, partsengine::ETextEditVariant::MultiLine));
}
BENCHMARK(BM_PasteFilterOf2000)->Unit(benchmark::kMicrosecond);

void BM_MultiTextBoxDownKey(benchmark::State& state) {
    CTextBoxBench bench(7);
    partsengine::CTextEditor& editor = bench.multi->Editor();
    for (auto _ : state) {
        // From the last line back to the first, outside the key's work.
        if (editor.after.find('\n') == std::string::npos) {
            state.PauseTiming();
            editor.after.insert(0, editor.before);
            editor.before.clear();
            state.ResumeTiming();
        }
        bench.Key<partsengine::SKeyPressEventArgs>(40);
    }
    state.counters["goal_us"] = 5;
}
BENCHMARK(BM_MultiTextBoxDownKey)->Unit(benchmark::kMicrosecond);

// The reference: the caret move alone, on the same text.
void BM_CaretDownAlone(benchmark::State& state) {
    std::string before, after = MixedText(true);
    for (auto _ : state) {
        if (after.find('\n') == std::string::npos) {
            after.insert(0, before);
            before.clear();
        }
        partsengine::MoveCaretDown(before, after);
    }
}
BENCHMARK(BM_CaretDownAlone)->Unit(benchmark::kMicrosecond);

// A character typed at the end of a box holding n characters (lines of 40
// in the multi-line box, one line in the other) and taken back with
// Backspace, each followed by the frame that draws it: what a key costs in a
// box whose text came from a saved state, n beside 2n.
void TypedCharacter(benchmark::State& state, int32_t type) {
    const auto n = int32_t(state.range(0));
    std::string text;
    for (int32_t i = 0; i < n; ++i) text += type == 7 && i % 40 == 39 ? '\n' : char('a' + i % 26);
    CTextBoxBench bench(type, &text, n + 16);
    partsengine::CTextEditor& editor = type == 7 ? bench.multi->Editor() : bench.single->Editor();
    editor.before += editor.after;
    editor.after.clear();
    bench.Update();
    for (auto _ : state) {
        bench.input.Type("x");
        bench.Update();
        bench.Key<partsengine::SKeyPressEventArgs>(8);
        bench.Update();
    }
    if (partsengine::CountChars(editor.WholeText()) != n) state.SkipWithError("the text did not come back");
    state.SetComplexityN(n);
}

void BM_MultiTextBoxTypedCharacterGrowth(benchmark::State& state) { TypedCharacter(state, 7); }
BENCHMARK(BM_MultiTextBoxTypedCharacterGrowth)
    ->RangeMultiplier(2)
    ->Range(2048, 16384)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_SingleTextBoxTypedCharacterGrowth(benchmark::State& state) { TypedCharacter(state, 4); }
BENCHMARK(BM_SingleTextBoxTypedCharacterGrowth)
    ->RangeMultiplier(2)
    ->Range(2048, 16384)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
