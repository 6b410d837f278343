// The message window's text part set from its model: a read message of 100
// characters on two lines with a ruby, the game script asked for its speed
// rate and its read colour on a running machine, each round with the other
// of two such texts so that the text is laid out every time. Goal: at most
// the text sprite's own SetText of the same texts (printed beside it, same
// font and ruby font) + 20 us on one core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "../vm/bench_machine.h"
#include "bench/bench_peak.h"
#include "cg/graph/graph.h"
#include "cg/text/text_surface_cache.h"
#include "graphics/surface_factory.h"
#include "parts/construction/construction_cache.h"
#include "parts/controls/message_window_view.h"
#include "parts/core/construction_service.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_context.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_list.h"
#include "parts/core/projection.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/text_sprite.h"
#include "vm/vant3vm_library.h"

namespace {

// The code file's required functions: the rate 0.5 and red read text.
const char* const kMessageBenchSource = R"(
function void message(int m, int n, string text)
    Return
end
function float message::detail::GetMessageSpeedRate()
    Push 0.5
    Return
end
function void message::detail::GetReadMessageTextColor(ref int red, ref int green, ref int blue)
    PushLocalPage
    Push 0
    Ref 2
    Push 200
    Assign 1
    Pop
    PushLocalPage
    Push 2
    Ref 2
    Push 0
    Assign 1
    Pop
    PushLocalPage
    Push 4
    Ref 2
    Push 0
    Assign 1
    Pop
    Return
end
function int main()
    Push 0
    Return
end
)";

// 100 characters, 50 a line, the first line's words 5 to 9 under a ruby;
// `last` ends the second line.
std::string HundredCharacters(char last) {
    std::string text;
    for (int i = 0; i < 50; ++i) {
        if (i == 5) text += "${ruby text=\"rubyrt\"}";
        text += char('a' + i % 26);
        if (i == 9) text += "${/ruby}";
    }
    text += '\n';
    for (int i = 0; i < 49; ++i) text += char('A' + i % 26);
    return text + last;
}

textsurface::CTextSurfaceProperty MessageFont(int32_t size) {
    textsurface::CTextSurfaceProperty p;
    p.SetSize(size);
    return p;
}

class CMessageBenchScene {
public:
    CMessageBenchScene() : machine(kMessageBenchSource, "message_window_bench") {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        textsurface::CreateTextSurfaceManager();
        textsurface::GetTextSurfaceCache()->Bind(surfacefactory::GetSurfaceFactory(), graph::GetGraph());
        partsengine::SPartsEngineHost host;
        host.viewSize = [] { return common::CSize(1280, 720); };
        partsengine::SetPartsEngineHost(std::move(host));
        partsengine::ResetGlobalProjection(1280, 720);
        partsengine::RegisterConstructionService();
        if (const partsengine::ConstructionServiceMaker maker = partsengine::GetConstructionServiceMaker())
            service = maker();
        context.construction = service.get();
        partsengine::RegisterPartsView();
        partsengine::RegisterMessageWindowView();
        map = std::make_unique<partsengine::CPartsListMap>(nullptr, &context);
        if (!machine.Error().empty()) return;
        vant3vm::SetRunningVM(&machine.Vm());
        owner = map->GetOrCreateComponent(2);
        owner->CreateView(10, 1);
        window = owner->ViewAs<partsengine::CGUIMessageWindowView>();
        partsengine::CGUIMessageWindowModel& m = window->Model();
        m.textProperty = MessageFont(24);
        m.rubyProperty = MessageFont(10);
        m.charSpeed = 40;
        m.read = true;
        m.text = texts[1];
        window->Update(0, partsengine::SDrawState(), 0, 0);
    }
    ~CMessageBenchScene() {
        window = nullptr;
        owner.reset();
        map.reset();
        vant3vm::SetRunningVM(nullptr);
        partsengine::ResetViewTypes();
        partsengine::SetConstructionServiceMaker(nullptr);
        service.reset();
        partsengine::ClearPartsEngineHost();
        textsurface::DestroyTextSurfaceManager();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }
    CMessageBenchScene(const CMessageBenchScene&) = delete;
    CMessageBenchScene& operator=(const CMessageBenchScene&) = delete;

    // The window made, and the script's answers seen in its text part: the
    // rate 0.5 of 40 ms and the read colour.
    bool Ready() const {
        if (!window || !service) return false;
        auto* text = window->TextPart().ViewAs<partsengine::CGUIPartsView>();
        partsengine::CTextSprite* sprite = text ? text->GetTextSprite(1) : nullptr;
        return sprite && sprite->GetCharTime() == 20 && sprite->GetTextProperty().GetColor().r == 200;
    }

    const std::string texts[2] = {HundredCharacters('y'), HundredCharacters('z')};
    benchvm::CBenchMachine machine;
    std::unique_ptr<partsengine::IConstructionService> service;
    partsengine::SPartsContext context;
    std::unique_ptr<partsengine::CPartsListMap> map;
    std::shared_ptr<partsengine::CGUIComponent> owner;
    partsengine::CGUIMessageWindowView* window = nullptr;
};

void BM_MessageWindowBuildText(benchmark::State& state) {
    CMessageBenchScene scene;
    if (!scene.Ready()) {
        state.SkipWithError(("the window or its machine was not ready: " + scene.machine.Error()).c_str());
        return;
    }
    int n = 0;
    for (auto _ : state) {
        scene.window->Model().text = scene.texts[n ^= 1];
        scene.window->BuildText();
    }
    state.counters["goal_us_over_set_text"] = 20.0;
}
BENCHMARK(BM_MessageWindowBuildText)->Unit(benchmark::kMicrosecond);

// The reference: a text sprite with the same fonts given the same texts.
void BM_MessageTextSpriteSetText(benchmark::State& state) {
    CMessageBenchScene scene;
    const common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite);
    sprite->SetTagEnabled(true);
    sprite->SetTextProperty(MessageFont(24));
    sprite->SetRubyTextProperty(MessageFont(10));
    sprite->SetText(scene.texts[1]);
    int n = 0;
    for (auto _ : state) {
        sprite->SetText(scene.texts[n ^= 1]);
        benchmark::DoNotOptimize(sprite->Runs().size());
    }
}
BENCHMARK(BM_MessageTextSpriteSetText)->Unit(benchmark::kMicrosecond);

// A message of n characters in lines of 50 revealed in the window as the
// game shows it: frames of 16 ms at the rate's 20 ms a character until the
// text is finished, each frame updating the window and its parts (the
// reveal's whole time grows with n times n where each frame places every
// character again).
void BM_MessageWindowWholeRevealGrowth(benchmark::State& state) {
    CMessageBenchScene scene;
    if (!scene.Ready()) {
        state.SkipWithError(("the window or its machine was not ready: " + scene.machine.Error()).c_str());
        return;
    }
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i) text += i % 50 == 49 ? '\n' : char('a' + i % 26);
    int64_t frames = 0;
    int n = 0;
    for (auto _ : state) {
        // Another text each round, so that every round reveals from the start.
        scene.window->SetMessage(text + ((n ^= 1) != 0 ? "" : "a"), 0, std::string(), 0, 0);
        scene.window->Update(0, partsengine::SDrawState(), 0, 0);
        frames = 0;
        while (!scene.window->IsTextFinished()) {
            scene.window->Update(16, partsengine::SDrawState(), 0, 0);
            ++frames;
        }
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["s_a_frame"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MessageWindowWholeRevealGrowth)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

// A game showing message after message in the window, each another text,
// each revealed to its end: the heap held after n and 2n messages, above
// what it held after the first (kept_MB), and the time of a message
// (us_a_message). 2,000 and 4,000 messages kept 0.02 MB each, 0.22 ms a
// message.
void BM_MessageWindowMessagesCyclesGrowth(benchmark::State& state) {
    CMessageBenchScene scene;
    if (!scene.Ready()) {
        state.SkipWithError(("the window or its machine was not ready: " + scene.machine.Error()).c_str());
        return;
    }
    const int64_t messages = state.range(0);
    const auto show = [&](int64_t i) {
        scene.window->SetMessage("line " + std::to_string(i) + " of the tale, told\nat last", int32_t(i), "tale",
                                 int32_t(i), 0);
        scene.window->Update(0, partsengine::SDrawState(), 0, 0);
        while (!scene.window->IsTextFinished()) scene.window->Update(16, partsengine::SDrawState(), 0, 0);
    };
    double kept = 0;
    double messageUs = 0;
    for (auto _ : state) {
        show(0);
        const double before = benchpeak::HeapMegabytes();
        const auto first = std::chrono::steady_clock::now();
        for (int64_t i = 1; i <= messages; ++i) show(i);
        const auto elapsed = std::chrono::steady_clock::now() - first;
        messageUs = std::chrono::duration<double, std::micro>(elapsed).count() / double(messages);
        kept = benchpeak::HeapMegabytes() - before;
    }
    state.counters["messages"] = double(messages);
    state.counters["kept_MB"] = kept;
    state.counters["us_a_message"] = messageUs;
}
BENCHMARK(BM_MessageWindowMessagesCyclesGrowth)->Arg(2000)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
