// The GUI state image and activity templates: saving and loading 5,000
// components of mixed types through a compressed script array (goal: at most
// 50 ms each), beside zlib's deflate of the same image bytes; building a
// 500-component activity from EX text (goal: at most 20 ms); and writing it
// back as text (goal: at most 10 ms). A script's build of a template of a few
// KB whose parts are constructions at the largest surface, in processor
// seconds of the whole process (the construction cache's worker included),
// goal: at most 2 s (share_of_2s <= 1), refused past the template's share.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "cg/graph/graph.h"
#include "exdata/main_ex_file.h"
#include "graphics/surface_factory.h"
#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/imemory.h"
#include "parts/construction/construction_cache.h"
#include "parts/core/activity_data.h"
#include "parts/core/construction_service.h"
#include "parts/core/gui_engine.h"
#include "parts/core/parts_host.h"
#include "parts/core/projection.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/construction_limits.h"
#include "parts/sprites/parts_view.h"
#include "support/fake_int_array.h"
#include "tools/construction/step_list_writer.h"
#include "tools/parts/activity_template_writer.h"
#include "tools/parts/test_views.h"
#include "template_build_bench.h"

namespace {

class CStateBenchScope {
public:
    CStateBenchScope() {
        partsengine::SPartsEngineHost host;
        host.viewSize = [] { return common::CSize(1280, 720); };
        partsengine::SetPartsEngineHost(host);
        partsengine::ResetGlobalProjection(1280, 720);
        partstools::RegisterTestViewsForAllTypes();
        mainexfile::CreateMainEXFile();
    }
    ~CStateBenchScope() {
        mainexfile::DestroyMainEXFile();
        partsengine::ResetViewTypes();
        partsengine::ClearPartsEngineHost();
    }
};

// 5,000 components of every type in one layer, half one level down.
void FillScene(partsengine::CGUIEngine& engine) {
    partsengine::CGUIScene& scene = engine.GetMainScene();
    scene.GetStack().GetTopController();
    for (int32_t i = 1; i <= 5000; ++i) {
        const auto c = engine.GetComponent(i);
        c->CreateView(i % partsengine::kViewTypeCount, 1);
        c->SetPos(float(i % 40) * 30.0f, float(i / 40 % 24) * 28.0f);
        c->ViewAs<partstools::CTestView>()->value = i;
        c->ViewAs<partstools::CTestView>()->label = "part";
        if (i % 2 == 0) {
            const auto parent = engine.GetComponent(i - 1);
            parent->AttachChild(i);
            parent->GetModel().AddChild(i);
        }
        scene.SetUserValues(i, i, -i);
    }
}

void BM_SaveGUIState5000Compressed(benchmark::State& state) {
    const CStateBenchScope scope;
    partsengine::CGUIEngine engine;
    FillScene(engine);
    for (auto _ : state) {
        testsupport::CFakeIntArray array;
        if (!engine.SaveGUIState(&array, true)) state.SkipWithError("save failed");
        benchmark::DoNotOptimize(array.items.data());
    }
}
BENCHMARK(BM_SaveGUIState5000Compressed)->Unit(benchmark::kMillisecond);

void BM_LoadGUIState5000Compressed(benchmark::State& state) {
    const CStateBenchScope scope;
    testsupport::CFakeIntArray array;
    {
        partsengine::CGUIEngine engine;
        FillScene(engine);
        engine.SaveGUIState(&array, true);
    }
    partsengine::CGUIEngine target;
    for (auto _ : state)
        if (!target.LoadGUIState(&array)) state.SkipWithError("load failed");
}
BENCHMARK(BM_LoadGUIState5000Compressed)->Unit(benchmark::kMillisecond);

// The reference: zlib's deflate of the same image bytes.
void BM_ZlibDeflateOfTheImage(benchmark::State& state) {
    const CStateBenchScope scope;
    std::vector<uint8_t> image;
    {
        partsengine::CGUIEngine engine;
        FillScene(engine);
        fileimage::CFileImageMaker maker;
        engine.WriteGUIStateImage(maker);
        image = maker.GetVector();
    }
    const common::CInterfacePtr<ICompressor> compressor = quibb::CreateZlibCompressor(0);
    for (auto _ : state) {
        const common::CInterfacePtr<IMemory> packed(compressor->Compress(image.data(), int(image.size())));
        benchmark::DoNotOptimize(packed.Get());
    }
    state.counters["image_bytes"] = double(image.size());
}
BENCHMARK(BM_ZlibDeflateOfTheImage)->Unit(benchmark::kMillisecond);

// 500 components: 50 at the top, each with nine children.
std::string Template500() {
    partstools::SActivityTemplateSpec spec;
    for (int32_t top = 0; top < 50; ++top) {
        partstools::SActivityComponentSpec parent{"P" + std::to_string(top)};
        parent.value = top;
        for (int32_t child = 0; child < 9; ++child) {
            partstools::SActivityComponentSpec leaf{"C" + std::to_string(top) + "_" + std::to_string(child)};
            leaf.value = child;
            leaf.lines = {"アルファ = 255", "显示 = 1"};
            parent.children.push_back(leaf);
        }
        spec.components.push_back(parent);
    }
    return partstools::WriteActivityTemplate(spec);
}

void BM_BuildActivity500(benchmark::State& state) {
    const CStateBenchScope scope;
    const std::string text = Template500();
    const std::vector<uint8_t> image(text.begin(), text.end());
    partsengine::CGUIEngine engine;
    for (auto _ : state) {
        partsengine::CActivityData activity;
        if (!activity.Load(image, &engine.GetMainScene(), false)) state.SkipWithError("build failed");
        state.PauseTiming();
        std::vector<int32_t> tags;
        activity.ReleaseComponents(&engine.GetMainScene(), tags);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildActivity500)->Unit(benchmark::kMillisecond);

void BM_WriteTextActivity500(benchmark::State& state) {
    const CStateBenchScope scope;
    const std::string text = Template500();
    partsengine::CGUIEngine engine;
    partsengine::CActivityData activity;
    if (!activity.Load(std::vector<uint8_t>(text.begin(), text.end()), &engine.GetMainScene(), false))
        state.SkipWithError("build failed");
    for (auto _ : state) {
        std::string out;
        if (!activity.WriteText(out, &engine.GetMainScene())) state.SkipWithError("write failed");
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_WriteTextActivity500)->Unit(benchmark::kMillisecond);

// Constructions at the largest surface, each its own build: 6 of them
// (7.4 KB of template) built 768 MiB. built says whether the build went
// through.
void BM_BuildActivityOfLargestConstructions(benchmark::State& state) {
    const CStateBenchScope scope;
    surfacefactory::CreateSurfaceFactory();
    graph::CreateGraph();
    partsengine::RegisterPartsView();
    partsengine::RegisterConstructionService();
    const int32_t width = partsengine::kMaxConstructionSide;
    const std::string text = constructiontools::WriteFilledConstructionTemplate(
        int32_t(state.range(0)), width, int32_t(partsengine::kMaxConstructionPixels / width));
    benchparts::RunTemplateBuild(state, text);
    partsengine::SetConstructionServiceMaker(nullptr);
    graph::DestroyGraph();
    surfacefactory::DestroySurfaceFactory();
}
BENCHMARK(BM_BuildActivityOfLargestConstructions)->Arg(6)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
