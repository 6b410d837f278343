// The GUI controls: the per-frame update of 200 idle buttons with the CG
// look and 200 without art (the drawn look), goal at most 0.5 ms a frame on
// one core, printed beside the same 200 faces updated as plain parts views
// (what the buttons add is the framework's hover step, layout and event
// plumbing); and a changed CG-look button built again with every state's
// step list found in the construction cache, goal at most 0.2 ms, beside
// the same three step lists handed to the cache alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "cg/manager/cg_manager.h"
#include "cg/text/text_surface_cache.h"
#include "foundation/main_system.h"
#include "graphics/surface_factory.h"
#include "parts/construction/construction_cache.h"
#include "parts/controls/button_view.h"
#include "parts/core/construction_service.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_context.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/construction_sprite.h"
#include "parts/sprites/ll_parts.h"
#include "parts/sprites/parts_view.h"
#include "platform/text/codepage.h"
#include "tools/cg/cg_writers.h"
#include "tools/qpk/memory_archive.h"

namespace {

constexpr int32_t kButtonCount = 200;

cgtools::SPixels ButtonPixels(uint8_t grey) {
    cgtools::SPixels p;
    p.width = 120;
    p.height = 32;
    p.rgba.assign(size_t(p.width) * size_t(p.height) * 4, grey);
    return p;
}

std::string CodePage(const std::string& utf8) {
    std::string out;
    return platform::text::Utf8ToCodePage(utf8, out) ? out : utf8;
}

// The picture modules, the text service, the CG manager on the three state
// CGs, the construction service behind the parts context, the parts view
// and the button registered, and 200 buttons on a map, with the CG look or
// without art.
class CControlBenchScene {
public:
    explicit CControlBenchScene(bool cgLook = true) {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        decodecg::CreateDecodeCG();
        cgmanager::CreateCGManager();
        textsurface::CreateTextSurfaceManager();
        textsurface::GetTextSurfaceCache()->Bind(surfacefactory::GetSurfaceFactory(), graph::GetGraph());
        auto* archive = new qpktools::CMemoryArchive;
        archive->Add(CodePage("btn／通常"), cgtools::WritePNG(ButtonPixels(120)));
        archive->Add(CodePage("btn／オン"), cgtools::WritePNG(ButtonPixels(160)));
        archive->Add(CodePage("btn／下降"), cgtools::WritePNG(ButtonPixels(90)));
        ok = cgmanager::GetCGManager()->Init(common::CInterfacePtr<IQPKFile>(archive), false);
        partsengine::SPartsEngineHost host;
        host.viewSize = [] { return common::CSize(1280, 720); };
        partsengine::SetPartsEngineHost(std::move(host));
        partsengine::RegisterConstructionService();
        if (const partsengine::ConstructionServiceMaker maker = partsengine::GetConstructionServiceMaker())
            service = maker();
        context.construction = service.get();
        ok = ok && service;
        partsengine::RegisterPartsView();
        partsengine::RegisterButtonView();
        map = std::make_unique<partsengine::CPartsListMap>(nullptr, &context);
        for (int32_t n = 0; n < kButtonCount; ++n) {
            auto c = map->GetOrCreateComponent(n + 2);
            c->CreateView(0, 1);
            auto* view = c->ViewAs<partsengine::CGUIButtonView>();
            if (cgLook) view->Model().SetCGName("btn");
            view->Model().SetSize(120, 32);
            view->Model().SetText("OK");
            view->Update(0, partsengine::SDrawState(), 0, 0);
            buttons.push_back(view);
        }
    }
    ~CControlBenchScene() {
        buttons.clear();
        map.reset();
        partsengine::ResetViewTypes();
        partsengine::SetConstructionServiceMaker(nullptr);
        service.reset();
        partsengine::ClearPartsEngineHost();
        textsurface::DestroyTextSurfaceManager();
        cgmanager::DestroyCGManager();
        decodecg::DestroyDecodeCG();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }
    CControlBenchScene(const CControlBenchScene&) = delete;
    CControlBenchScene& operator=(const CControlBenchScene&) = delete;

    bool ok = false;
    std::unique_ptr<partsengine::IConstructionService> service;
    partsengine::SPartsContext context;
    std::unique_ptr<partsengine::CPartsListMap> map;
    std::vector<partsengine::CGUIButtonView*> buttons;
};

// Every frame each of the 200 buttons updated with nothing changed.
void RunIdleButtons(benchmark::State& state, CControlBenchScene& scene, const char* notReady) {
    if (!scene.ok) {
        state.SkipWithError(notReady);
        return;
    }
    const partsengine::SDrawState drawState;
    int32_t time = 0;
    for (auto _ : state) {
        time += 16;
        for (partsengine::CGUIButtonView* button : scene.buttons) button->Update(time, drawState, 0, 0);
    }
    state.counters["goal_ms"] = 0.5;
}

void BM_IdleButtons200CGLook(benchmark::State& state) {
    CControlBenchScene scene;
    RunIdleButtons(state, scene, "the CG manager did not start");
}
BENCHMARK(BM_IdleButtons200CGLook)->Unit(benchmark::kMicrosecond);

void BM_IdleButtons200NoArt(benchmark::State& state) {
    CControlBenchScene scene(false);
    RunIdleButtons(state, scene, "the CG manager or the construction service did not start");
}
BENCHMARK(BM_IdleButtons200NoArt)->Unit(benchmark::kMicrosecond);

// One CG-look button marked changed and updated: its three faces built
// again, each step list equal to the one the cache already holds.
void BM_ButtonRebuildCGLookCached(benchmark::State& state) {
    CControlBenchScene scene;
    if (!scene.ok) {
        state.SkipWithError("the CG manager or the construction service did not start");
        return;
    }
    partsengine::CGUIButtonView& button = *scene.buttons.front();
    const partsengine::SDrawState drawState;
    int32_t time = 0;
    for (auto _ : state) {
        time += 16;
        button.Model().changed = true;
        button.Update(time, drawState, 0, 0);
    }
    state.counters["goal_us"] = 200.0;
}
BENCHMARK(BM_ButtonRebuildCGLookCached)->Unit(benchmark::kMicrosecond);

// The reference: the button's three step lists looked up in the cache
// directly, what any rebuild from the cache costs.
void BM_ButtonCGLookCacheLookupsOnly(benchmark::State& state) {
    CControlBenchScene scene;
    if (!scene.ok) {
        state.SkipWithError("the CG manager or the construction service did not start");
        return;
    }
    auto* face = scene.buttons.front()->Face().ViewAs<partsengine::CGUIPartsView>();
    std::vector<partsengine::CConstructionProcessList> lists;
    for (int32_t s = 1; s <= 3 && face; ++s)
        if (auto* sprite = dynamic_cast<partsengine::CConstructionSprite*>(face->GetParts().GetSprite(s)))
            lists.push_back(sprite->GetProcessList());
    if (lists.size() != 3) {
        state.SkipWithError("the button has no construction faces");
        return;
    }
    for (auto _ : state) {
        for (const partsengine::CConstructionProcessList& list : lists) {
            bool failed = false;
            benchmark::DoNotOptimize(scene.service->ExecuteConstruction(list, failed));
        }
    }
}
BENCHMARK(BM_ButtonCGLookCacheLookupsOnly)->Unit(benchmark::kMicrosecond);

// The reference: the 200 faces alone, as parts views updated by their
// components.
void BM_IdleButtons200FacesOnly(benchmark::State& state) {
    CControlBenchScene scene;
    if (!scene.ok) {
        state.SkipWithError("the CG manager did not start");
        return;
    }
    const partsengine::SDrawState drawState;
    int32_t time = 0;
    for (auto _ : state) {
        time += 16;
        for (partsengine::CGUIButtonView* button : scene.buttons) button->Face().Update(time, time, drawState, 0, 0);
    }
}
BENCHMARK(BM_IdleButtons200FacesOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
