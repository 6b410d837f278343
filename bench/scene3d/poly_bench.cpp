// Reading and building a POL model against its goal, one core: a generated
// model of 100,000 triangles, 60,000 distinct corners, 60 bones and 4
// materials reads and builds in at most 150 ms. The read alone and the whole
// build are timed apart, beside a memcpy of the same image as the reference.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cg/graph/graph.h"
#include "exdata/ex_create.h"
#include "graphics/surface_factory.h"
#include "platform/text/codepage.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/pol_reader.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/poly_material.h"
#include "scene3d/particles/particle_model.h"
#include "scene3d/data/resource_manager.h"
#include "tools/ex/ex_binary_writer.h"
#include "tools/scene3d/pol_writer.h"

#include "bench/bench_clock.h"
#include "bench/bench_peak.h"
#include "bench_resources.h"

namespace {

const std::vector<uint8_t>& LargePolImage() {
    static const std::vector<uint8_t> image = [] {
        const std::string bytes = scene3dtools::WritePol(scene3dtools::MakeLargePolModel());
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }();
    return image;
}

// A manager with the picture services and nothing to read: the model names
// no texture.
struct SPolyBenchStore {
    common::CInterfacePtr<ISurfaceFactory> factory;
    common::CInterfacePtr<IGraph> graph;
    std::unique_ptr<varrowengine::CResourceManager> manager;
    std::unique_ptr<varrowengine::CGameTextureCache> textures;

    SPolyBenchStore() {
        surfacefactory::CreateSurfaceFactory();
        factory = surfacefactory::GetSurfaceFactory();
        graph.Attach(graph::MakeGraph());
        manager = std::make_unique<varrowengine::CResourceManager>(nullptr, factory.Get(), graph.Get(), nullptr, false);
        manager->Open("bench");
        textures = std::make_unique<varrowengine::CGameTextureCache>(*manager);
    }
};

void BM_PolReadLargeModel(benchmark::State& state) {
    const std::vector<uint8_t>& image = LargePolImage();
    for (auto _ : state) {
        varrowengine::CPOLReader reader(0.0254f);
        if (!reader.Read(image.data(), image.size())) state.SkipWithError("the image does not read");
        benchmark::DoNotOptimize(reader.GetObjects().data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
    state.counters["goal_ms_read_and_build"] = 150.0;
}
BENCHMARK(BM_PolReadLargeModel)->Unit(benchmark::kMillisecond);

void BM_PolyBuildLargeModel(benchmark::State& state) {
    const std::vector<uint8_t>& image = LargePolImage();
    static SPolyBenchStore store;
    size_t normals = 0;
    for (auto _ : state) {
        common::CInterfacePtr<varrowengine::CPolyData> data(new varrowengine::CPolyData("", nullptr));
        if (!data->Build(image.data(), image.size(), nullptr, "bench\\model.pol", *store.textures, *store.manager,
                         store.factory.Get(), store.graph.Get(), false))
            state.SkipWithError("the model does not build");
        normals = data->GetNormals().size();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
    state.counters["normals"] = double(normals);
    state.counters["goal_ms"] = 150.0;
}
BENCHMARK(BM_PolyBuildLargeModel)->Unit(benchmark::kMillisecond);

// The reference: one memcpy of the image into a buffer made beforehand.
void BM_MemcpyLargePolImage(benchmark::State& state) {
    const std::vector<uint8_t>& image = LargePolImage();
    std::vector<uint8_t> out(image.size());
    for (auto _ : state) {
        std::memcpy(out.data(), image.data(), image.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_MemcpyLargePolImage)->Unit(benchmark::kMillisecond);

// A script's triangles (CreatePolyData: three vertices a triangle, each
// with its colour, and the collision copy) of n and 2n vertices, far past
// what a model built from them may weigh (CPOLReader::kMaxVertexWeight):
// the call is refused either way, and the row shows what it made and how
// long it took before it was. The vertices and colours the script's arrays
// became are made beforehand. Their image was made before the reader
// refused it: 786,432 and 1,572,864 vertices made 130 and 260 MB in 1.0 and
// 1.6 s, 3,145,728 and 6,291,456 made 520 and 1,040 MB in 2.6 and 6.1 s
// (the copies of the arrays, 28 bytes a vertex, besides); now refused from
// the count for nothing, under a millisecond with the notice.
void BM_ScriptTrianglesPastTheWeightLimitGrowth(benchmark::State& state) {
    static SPolyBenchStore store;
    const auto count = static_cast<size_t>(state.range(0));
    double seconds[2] = {};
    double peakMb[2] = {};
    for (auto _ : state) {
        for (size_t round = 0; round < 2; ++round) {
            const size_t n = count << round;
            std::vector<Vector3> vertices(n);
            for (size_t i = 0; i < n; ++i)
                vertices[i] = Vector3{float(i % 3), float(i % 5), float(i % 7)};
            const std::vector<Vector4> colours(n, Vector4{0.5f, 0.5f, 0.5f, 1.0f});
            benchpeak::CPeakAbove peak;
            const double start = benchclock::ProcessorSeconds();
            if (store.manager->CreatePolyDataFromTriangles(vertices, colours, true, *store.textures).IsValid())
                state.SkipWithError("a model past the weight limit was built");
            seconds[round] = benchclock::ProcessorSeconds() - start;
            peakMb[round] = peak.MegabytesAbove();
        }
    }
    state.counters["n_ms"] = seconds[0] * 1000.0;
    state.counters["2n_ms"] = seconds[1] * 1000.0;
    state.counters["n_peak_mb"] = peakMb[0];
    state.counters["2n_peak_mb"] = peakMb[1];
}
BENCHMARK(BM_ScriptTrianglesPastTheWeightLimitGrowth)
    ->Arg(3 << 18)
    ->Arg(3 << 20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The image of a model of one plain material and objects of the names,
// each of one triangle (so each its own mesh).
std::string OneTriangleObjectsImage(const std::vector<std::string>& names) {
    scene3dtools::SPolModel model;
    model.version = 5;
    model.materials.push_back({"plain", 0, {}, {}, {}, {}});
    for (const std::string& name : names) {
        scene3dtools::SPolObject object;
        object.name = name;
        for (int k = 0; k < 3; ++k) {
            object.vertices.push_back({float(k), 0.0f, float(k == 2), {}, {}});
            object.uv1.push_back({});
        }
        object.triangles.push_back({});
        model.objects.push_back(object);
    }
    return scene3dtools::WritePol(model);
}

// A model of 4,096 meshes (one triangle each, the most a model makes)
// named "mesh0" and on, or `meshName` repeated, built with a compiled
// definition of n mesh settings, each one value under a distinct name:
// whole names no mesh bears, or partial names, which scan every mesh. A
// scan of the meshes for each name cost the names times the meshes; whole
// names now find theirs through an index, and partial names test at most
// CPolyData::kPartialMeshNameWork (the names past it left with a notice).
void RunMeshSettingsGrowth(benchmark::State& state, bool partial, const std::string& meshName,
                           const std::string& prefix) {
    static SPolyBenchStore store;
    const auto settings = static_cast<int32_t>(state.range(0));
    const auto cp = [](const char* utf8) { return platform::text::Utf8ToCodePageLossy(utf8); };
    std::vector<std::string> names;
    for (int32_t i = 0; i < int32_t(varrowengine::CPolyData::kMaxMeshes); ++i)
        names.push_back(meshName.empty() ? "mesh" + std::to_string(i) : meshName);
    const std::string pol = OneTriangleObjectsImage(names);
    extools::SEXNode root;
    for (int32_t i = 0; i < settings; ++i) {
        extools::SEXNode setting;
        if (partial) setting.AddValue(cp("部分指定"), extools::SEXValue::Int(1));
        setting.AddValue(cp("両面レンダリング"), extools::SEXValue::Int(1));
        root.Add(prefix + std::to_string(i), setting);
    }
    extools::CEXBinaryWriter writer;
    writer.Add(cp("メッシュ添加数据"), extools::SEXValue::Tree(root));
    const std::string image = writer.Build();
    const common::CInterfacePtr<IEXReader> definition = exfile::CreateBinaryEXReader(image.data(), image.size());
    if (!definition.IsValid()) {
        state.SkipWithError("the definition does not read");
        return;
    }
    for (auto _ : state) {
        common::CInterfacePtr<varrowengine::CPolyData> data(new varrowengine::CPolyData("", nullptr));
        if (!data->Build(pol.data(), pol.size(), definition.Get(), "bench\\model.pol", *store.textures,
                         *store.manager, store.factory.Get(), store.graph.Get(), false))
            state.SkipWithError("the model does not build");
    }
    state.counters["definition_bytes"] = double(image.size());
}

void BM_PolyMeshSettingsGrowth(benchmark::State& state) { RunMeshSettingsGrowth(state, false, {}, "t"); }
BENCHMARK(BM_PolyMeshSettingsGrowth)->Arg(0)->Arg(4096)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond);

void BM_PolyPartialMeshSettingsGrowth(benchmark::State& state) { RunMeshSettingsGrowth(state, true, {}, "t"); }
BENCHMARK(BM_PolyPartialMeshSettingsGrowth)->Arg(1024)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);

// At the work limit: names of 64 "a" and partial names "aaab...", each test
// comparing nearly the product of their lengths.
void BM_PolyPartialMeshSettingsAtTheLimit(benchmark::State& state) {
    RunMeshSettingsGrowth(state, true, std::string(64, 'a'), "aaab");
}
BENCHMARK(BM_PolyPartialMeshSettingsAtTheLimit)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

// A model particle finds its motion among its model's named motions, and
// so does a motion an instance loads (a saved state's record names two):
// each looked through the whole list, which a compiled definition may make
// hundreds of thousands long, so a view's 16,384 model particles cost them
// times the motions. One particle's model loaded, its motion named by none
// of n motions.
void BM_ParticleModelMotionLookupGrowth(benchmark::State& state) {
    static SBenchResources store;
    if (!store.manager) store.OpenResources();
    const auto motions = static_cast<int32_t>(state.range(0));
    const auto cp = [](const char* utf8) { return platform::text::Utf8ToCodePageLossy(utf8); };
    const std::string pol = OneTriangleObjectsImage({"body"});
    extools::SEXNode root;
    for (int32_t i = 0; i < motions; ++i) {
        extools::SEXNode motion;
        motion.AddValue(cp("モーション名"), extools::SEXValue::String("m" + std::to_string(i)));
        root.Add("m" + std::to_string(i), motion);
    }
    extools::CEXBinaryWriter writer;
    writer.Add(cp("モーション"), extools::SEXValue::Tree(root));
    const std::string image = writer.Build();
    const common::CInterfacePtr<IEXReader> definition = exfile::CreateBinaryEXReader(image.data(), image.size());
    const std::string name = "fx\\growth" + std::to_string(motions) + "\\body";
    auto& cache = store.manager->GetPolyDataCache();
    const common::CInterfacePtr<varrowengine::CPolyData> data = cache.GetOrLoad(name, [&] {
        common::CInterfacePtr<varrowengine::CPolyData> built(new varrowengine::CPolyData(name, &cache));
        if (!definition.IsValid() ||
            !built->Build(pol.data(), pol.size(), definition.Get(), name + "\\body.pol", *store.textures,
                          *store.manager, store.factory.Get(), store.graph.Get(), true))
            built.Reset();
        return built;
    });
    if (!data.IsValid() || data->GetMotions().size() != size_t(motions)) {
        state.SkipWithError("the model does not build");
        return;
    }
    for (auto _ : state) {
        varrowengine::CParticleModel particle;
        if (!particle.Load("fx\\growth" + std::to_string(motions), "body", "none", *store.manager, *store.textures, 0))
            state.SkipWithError("the particle's model does not load");
        benchmark::DoNotOptimize(particle.GetMotionEntry());
    }
    state.counters["definition_bytes"] = double(image.size());
}
BENCHMARK(BM_ParticleModelMotionLookupGrowth)->Arg(1024)->Arg(16384)->Arg(262144)->Unit(benchmark::kMicrosecond);

// A model of n plain materials whose every name a script asks for by its
// place in number order, as a script listing them does: a walk from the
// first material for each ask cost the square of the materials (a model's
// material tree holds about 139,000).
void BM_MaterialNamesListedGrowth(benchmark::State& state) {
    static SPolyBenchStore store;
    const auto materials = static_cast<size_t>(state.range(0));
    scene3dtools::SPolModel model;
    model.version = 5;
    for (size_t i = 0; i < materials; ++i) model.materials.push_back({"m" + std::to_string(i), 0, {}, {}, {}, {}});
    scene3dtools::SPolObject object;
    object.name = "body";
    for (int k = 0; k < 3; ++k) {
        object.vertices.push_back({float(k), 0.0f, float(k == 2), {}, {}});
        object.uv1.push_back({});
    }
    object.triangles.push_back({});
    model.objects.push_back(object);
    const std::string image = scene3dtools::WritePol(model);
    common::CInterfacePtr<varrowengine::CPolyData> data(new varrowengine::CPolyData("", nullptr));
    if (!data->Build(image.data(), image.size(), nullptr, "bench\\many.pol", *store.textures, *store.manager,
                     store.factory.Get(), store.graph.Get(), false) ||
        data->GetMaterials().size() != materials) {
        state.SkipWithError("the model does not build");
        return;
    }
    size_t letters = 0;
    for (auto _ : state) {
        for (size_t n = 0; n < materials; ++n) {
            const varrowengine::CPolyMaterial* material = nullptr;
            if (data->MaterialInKeyOrder(n, material) && material) letters += material->GetName().size();
        }
    }
    benchmark::DoNotOptimize(letters);
    state.counters["image_bytes"] = double(image.size());
}
BENCHMARK(BM_MaterialNamesListedGrowth)->Arg(16384)->Arg(32768)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace
