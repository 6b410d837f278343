// Frames as games run them: the layer's input begun (the input guard) and
// the pointer resting over a part, through the engine's frame, the hand-off
// and the sprite engine's preparation with the device's draws counted, not
// made. Each row stands beside the sprite engine's frame of the same
// sprites built directly, in the same run, so that the ratio is read off
// one run:
// - 1,000, 2,000 and 5,000 parts of 64 x 64 pictures (10 % turned), with
//   nothing, one or ten parts moving every frame. Goals: the still frame of
//   2,000 at most 1.5 times its reference; one moving among 2,000 at most
//   twice the still frame; from 1,000 to 5,000 with one moving at most
//   6 times;
// - a title menu of every control kind and a combo box, the pointer resting
//   off the controls, through the library's frame update, beside its
//   handed sprites drawn by the sprite engine alone (goal: at most 1.5
//   times);
// - 2,000 still parts in one layer beside one part moving in another.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cg/graph/graph.h"
#include "cg/sprites/sprite.h"
#include "cg/sprites/sprite_engine.h"
#include "cg/text/text_surface_cache.h"
#include "font_bench_system.h"
#include "foundation/id_manager.h"
#include "foundation/main_system.h"
#include "graphics/surface_factory.h"
#include "gui_state_library_bench.h"
#include "parts/construction/construction_cache.h"
#include "parts/controls/control_views.h"
#include "parts/core/construction_service.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_controller.h"
#include "parts/core/gui_engine.h"
#include "parts/core/gui_scene.h"
#include "parts/core/parts_host.h"
#include "parts/core/projection.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/cg_sprite.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/sprite_surface.h"
#include "tools/parts/whole_menu_calls.h"

#include "sprite_bench_screen.h"

namespace {

constexpr int32_t kGameFrameWidth = 1280;
constexpr int32_t kGameFrameHeight = 720;

struct SGameFramePointer {
    int32_t x = 0;
    int32_t y = 0;
};

SGameFramePointer& GameFramePointer() {
    static SGameFramePointer pointer;
    return pointer;
}

// The host with the input engine's answers: no key or button down, the
// pointer where the bench rests it.
void SetGameFrameHost() {
    partsengine::SPartsEngineHost host;
    host.viewSize = [] { return common::CSize(kGameFrameWidth, kGameFrameHeight); };
    host.inputBound = [] { return true; };
    host.windowActive = [] { return true; };
    host.keyState = [](int32_t) { return int16_t(0); };
    host.mousePos = [](int32_t& x, int32_t& y) {
        x = GameFramePointer().x;
        y = GameFramePointer().y;
        return true;
    };
    host.wheelCounts = [](int32_t& forward, int32_t& backward) {
        forward = backward = 0;
        return true;
    };
    partsengine::SetPartsEngineHost(host);
    partsengine::ResetGlobalProjection(kGameFrameWidth, kGameFrameHeight);
}

class CGameFrameModules {
public:
    CGameFrameModules() {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        SetGameFrameHost();
        partsengine::RegisterPartsView();
    }
    ~CGameFrameModules() {
        partsengine::ResetViewTypes();
        partsengine::SetAlphaClipperSourceFunction(nullptr);
        partsengine::ClearPartsEngineHost();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }
    CGameFrameModules(const CGameFrameModules&) = delete;
    CGameFrameModules& operator=(const CGameFrameModules&) = delete;
};

class CGameFrameScreen : public CSpriteBenchScreen {
public:
    CGameFrameScreen() : CSpriteBenchScreen("GameFrameBenchWindow", kGameFrameWidth, kGameFrameHeight, true) {}
};

float GameFrameX(int32_t i) { return float((i * 37) % (kGameFrameWidth - 64)); }
float GameFrameY(int32_t i) { return float((i * 53) % (kGameFrameHeight - 64)); }
float GameFrameAngle(int32_t i) { return i % 10 == 0 ? 30.0f : 0.0f; }

void ReportGameFrame(benchmark::State& state, const CGameFrameScreen& screen, int64_t sprites) {
    state.counters["draws_per_frame"] = double(screen.recorder->Recorded().draws) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * sprites);
}

// Part number placed as the i-th of a game frame's parts, showing the
// picture; the 6th takes clicks.
std::shared_ptr<partsengine::CGUIComponent> MakeGameFramePart(partsengine::CGUIEngine& engine, int32_t number,
                                                              int32_t i, ISurface* picture) {
    const std::shared_ptr<partsengine::CGUIComponent> c = engine.GetComponent(number);
    c->SetPos(GameFrameX(i), GameFrameY(i));
    c->GetModel().AngleZ = GameFrameAngle(i);
    c->GetModel().Clickable = i == 5;
    c->ViewAs<partsengine::CGUIPartsView>()->GetCGSprite(1)->Surface().SetSurface(picture);
    return c;
}

// The pointer brought to rest over the 6th part, the input begun, and three
// frames run so that what stands has stood for a frame.
void StartGameFrameInput(benchmark::State& state, partsengine::CGUIEngine& engine, CGameFrameScreen& screen) {
    GameFramePointer() = {int32_t(GameFrameX(5)) + 20, int32_t(GameFrameY(5)) + 20};
    engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
    dalvet::ClearDrawList();
    engine.GetMainScene().GetStack().BeginInput();
    for (int i = 0; i < 3; ++i) {
        engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
        if (!screen.PrepareAndDraw()) state.SkipWithError("frame failed");
    }
}

// The timed frames: the moved parts a pixel to and fro each frame; then one
// more frame, whose draw list must hold every one of the sprites.
void RunGameFrames(benchmark::State& state, partsengine::CGUIEngine& engine, CGameFrameScreen& screen,
                   const std::vector<std::shared_ptr<partsengine::CGUIComponent>>& moved, int32_t sprites) {
    float step = 1.0f;
    for (auto _ : state) {
        for (const auto& c : moved) c->SetPos(c->GetPosX() + step, c->GetPosY());
        step = -step;
        engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
        if (!screen.PrepareAndDraw()) state.SkipWithError("frame failed");
    }
    ReportGameFrame(state, screen, sprites);
    engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
    if (dalvet::DrawListSize() != size_t(sprites)) state.SkipWithError("the frame lost parts");
    dalvet::ClearDrawList();
}

// range(0) parts in one layer, range(1) of them moving every frame; the
// input begun and the pointer resting over part 5, which takes clicks.
void BM_GameFrameInputOn(benchmark::State& state) {
    const int32_t parts = int32_t(state.range(0));
    const int32_t moving = int32_t(state.range(1));
    CGameFrameModules modules;
    CGameFrameScreen screen;
    if (!screen.Ready()) {
        state.SkipWithError("no headless device");
        return;
    }
    partsengine::CreatePartsEngine();
    {
        partsengine::CGUIEngine& engine = *partsengine::GetPartsEngine();
        common::CInterfacePtr<ISurface> picture(surfacefactory::GetSurfaceFactory()->CreateSurface(64, 64, 32));
        std::vector<std::shared_ptr<partsengine::CGUIComponent>> moved;
        for (int32_t i = 0; i < parts; ++i) {
            const std::shared_ptr<partsengine::CGUIComponent> c = MakeGameFramePart(engine, i + 1, i, picture.Get());
            if (i >= parts - moving) moved.push_back(c);
        }
        StartGameFrameInput(state, engine, screen);
        RunGameFrames(state, engine, screen, moved, parts);
    }
    partsengine::DestroyPartsEngine();
}
BENCHMARK(BM_GameFrameInputOn)
    ->ArgNames({"parts", "moving"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({1000, 10})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Args({2000, 10})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Args({5000, 10})
    ->Unit(benchmark::kMillisecond);

// The reference: the sprite engine's frame of range(0) sprites built
// directly, placed and handed over as the parts' are.
void BM_GameFrameSpriteEngineReference(benchmark::State& state) {
    const int32_t parts = int32_t(state.range(0));
    CGameFrameModules modules;
    CGameFrameScreen screen;
    if (!screen.Ready()) {
        state.SkipWithError("no headless device");
        return;
    }
    common::CInterfacePtr<ISurface> picture(surfacefactory::GetSurfaceFactory()->CreateSurface(64, 64, 32));
    std::vector<std::shared_ptr<dalvet::CSprite>> sprites;
    for (int32_t i = 0; i < parts; ++i) {
        partsengine::CSpriteSurface placed;
        placed.SetSurface(picture.Get());
        partsengine::SDrawState drawState;
        partsengine::SComposeValues v;
        v.x = GameFrameX(i);
        v.y = GameFrameY(i);
        v.angleZ = GameFrameAngle(i);
        partsengine::ComposeDrawState(drawState, v);
        placed.Draw(drawState);
        sprites.push_back(placed.sprite);
    }
    for (auto _ : state) {
        for (const auto& sprite : sprites) dalvet::DrawSprite(sprite);
        if (!screen.PrepareAndDraw()) state.SkipWithError("frame failed");
    }
    ReportGameFrame(state, screen, parts);
}
BENCHMARK(BM_GameFrameSpriteEngineReference)
    ->ArgName("parts")
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);

// The title menu: every control kind through the library as a game's
// script builds it, a combo box beside them, the input guard begun and the
// pointer resting off the controls (a control under the pointer raises its
// hover events at every update).
class CGameMenuBench : public statebench::CStateLibraryBench {
public:
    CGameMenuBench() {
        mainsystem::SetMainSystem(&m_system);
        fontLoaded = textsurface::CreateTextSurfaceManager() && textsurface::LoadFontPack();
        partsengine::RegisterConstructionService();
        partsengine::RegisterControlViews();
        partsengine::CreatePartsEngine();
        SetGameFrameHost();
        CallRow("PushController", {Int(0)});
        for (auto* list : {&partstools::WholeMenuBuildCalls, &partstools::WholeMenuPlayedCalls})
            for (const partstools::SMenuCall& c : (*list)()) {
                std::vector<SArg> arguments;
                for (const std::string& a : c.arguments) arguments.push_back(MenuArgument(a));
                CallRow(c.function, arguments);
            }
        const SArg combo = Int(90);
        CallRow("SetComboBoxSize", {combo, Int(120), Int(24)});
        CallRow("AddComboBoxItem", {combo, String("one")});
        CallRow("AddComboBoxItem", {combo, String("two")});
        CallRow("SelectComboBoxItem", {combo, Int(1)});
        CallRow("SetComponentPos", {combo, Float(20.0f), Float(300.0f)});
        CallRow("BeginInputGuard", {});
        GameFramePointer() = {900, 600};
        for (int32_t i = 0; i < 4; ++i) Frame();
    }
    ~CGameMenuBench() {
        partsengine::DestroyPartsEngine();
        partsengine::SetConstructionServiceMaker(nullptr);
        textsurface::DestroyTextSurfaceManager();
        partsengine::ResetViewTypes();
        mainsystem::SetMainSystem(nullptr);
    }
    CGameMenuBench(const CGameMenuBench&) = delete;
    CGameMenuBench& operator=(const CGameMenuBench&) = delete;

    // The library's frame update, then the sprite engine's frame.
    bool Frame() {
        CallRow("UpdateComponents", {Int(16), Int(16), {vant3vm::kTypeBool, 1, -1}, Float(1.0f), Float(1.0f)});
        return screen.Ready() && screen.PrepareAndDraw();
    }
    bool Built() const { return fontLoaded && screen.Ready() && engine; }

    CGameFrameScreen screen;
    bool fontLoaded = false;

private:
    benchparts::CFontBenchSystem m_system;

    void CallRow(const char* name, const std::vector<SArg>& arguments) { Call(statebench::Row(name), arguments); }
    SArg MenuArgument(const std::string& a) {
        if (!a.empty() && a.front() == '"') return String(a.substr(1, a.size() - 2).c_str());
        if (a.find('.') != std::string::npos) return Float(std::stof(a));
        return Int(std::stoi(a));
    }
};

void BM_GameTitleMenuFrameInputOn(benchmark::State& state) {
    CGameMenuBench bench;
    if (!bench.Built()) {
        state.SkipWithError("the menu was not built");
        return;
    }
    for (auto _ : state)
        if (!bench.Frame()) state.SkipWithError("frame failed");
    ReportGameFrame(state, bench.screen, 0);
}
BENCHMARK(BM_GameTitleMenuFrameInputOn)->Unit(benchmark::kMicrosecond);

// The reference: the sprites the menu hands over, drawn by the sprite
// engine alone.
void BM_GameTitleMenuSpritesReference(benchmark::State& state) {
    CGameMenuBench bench;
    if (!bench.Built()) {
        state.SkipWithError("the menu was not built");
        return;
    }
    partsengine::GetPartsEngine()->UpdateFrame(16, 16, true, 1.0f, 1.0f);
    const std::vector<std::shared_ptr<dalvet::CSprite>> sprites =
        dalvet::GetSpriteEngine()->Renderer()->CurrentList().Sprites();
    dalvet::GetSpriteEngine()->ClearDrawList();
    for (auto _ : state) {
        for (const auto& sprite : sprites) dalvet::DrawSprite(sprite);
        if (!bench.screen.PrepareAndDraw()) state.SkipWithError("frame failed");
    }
    state.counters["sprites"] = double(sprites.size());
    ReportGameFrame(state, bench.screen, int64_t(sprites.size()));
}
BENCHMARK(BM_GameTitleMenuSpritesReference)->Unit(benchmark::kMicrosecond);

// Two layers: range(0) still parts in the lower one, which takes the input
// with the pointer resting over part 5, and one part moving every frame in
// a layer above. Only the upper layer is updated; the lower one is handed
// over again. Beside it, the sprite engine's frame of the same sprites.
void BM_GameFrameStillLayerBesideOneMovingInput(benchmark::State& state) {
    const int32_t parts = int32_t(state.range(0));
    CGameFrameModules modules;
    CGameFrameScreen screen;
    if (!screen.Ready()) {
        state.SkipWithError("no headless device");
        return;
    }
    partsengine::CreatePartsEngine();
    {
        partsengine::CGUIEngine& engine = *partsengine::GetPartsEngine();
        partsengine::CGUIControllerStack& stack = engine.GetMainScene().GetStack();
        common::CInterfacePtr<ISurface> picture(surfacefactory::GetSurfaceFactory()->CreateSurface(64, 64, 32));
        for (int32_t i = 0; i < parts; ++i) MakeGameFramePart(engine, i + 1, i, picture.Get());
        const int32_t lower = stack.GetTopController()->GetRootNumber();
        common::CIDManager& ids = stack.GetRegistry().GetSystemIds();
        const int32_t aux = ids.CreateID();
        stack.PushController(aux, ids.CreateID(), -1);
        const std::shared_ptr<partsengine::CGUIComponent> moving =
            MakeGameFramePart(engine, parts + 1, parts, picture.Get());
        stack.SetCurrentController(lower);
        StartGameFrameInput(state, engine, screen);
        RunGameFrames(state, engine, screen, {moving}, parts + 1);
    }
    partsengine::DestroyPartsEngine();
}
BENCHMARK(BM_GameFrameStillLayerBesideOneMovingInput)->ArgName("parts")->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameFrameSpriteEngineReference)->ArgName("parts")->Arg(2001)->Unit(benchmark::kMillisecond);

}  // namespace
