// A plug-in scene of 200 instances, 50 of them skinned models of 60 bones
// playing a looping motion, the rest static models, against its goals, one
// core:
// - the per-frame readiness step (every instance advanced and posed, then
//   the caches purged): at most 10 % of the 16.67 ms frame, the budget
//   printed beside it;
// - writing the scene's state image and reading it back over the scene
//   that holds it (the image itself, resources cached): at most 2 ms each;
//   beside it the whole load into a new scene, whose instances reload from
//   the caches and whose view build runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cg/graph/graph.h"
#include "foundation/fileimage.h"
#include "exdata/ex_create.h"
#include "foundation/main_system.h"
#include "foundation/worker_queue.h"
#include "graphics/graph_engine.h"
#include "graphics/surface_factory.h"
#include "platform/window/window.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/motion_data.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/particles/particle.h"
#include "scene3d/draw/instance_view.h"
#include "scene3d/draw/mesh_binding.h"
#include "scene3d/particles/particle_effect_view.h"
#include "scene3d/render/draw_param.h"
#include "scene3d/render/surface_texture.h"
#include "scene3d/scene/plugin_scene.h"
#include "tools/scene3d/mot_writer.h"
#include "tools/scene3d/particle_effect_writer.h"
#include "tools/qpk/memory_archive.h"
#include "tools/scene3d/pol_writer.h"

#include "bench/bench_clock.h"
#include "bench/bench_peak.h"
#include "bench_device.h"
#include "bench_frame.h"
#include "bench_resources.h"

namespace {

using benchscene3d::kFrameBudgetMs;
constexpr int32_t kInstances = 200;
constexpr int32_t kSkinned = 50;
constexpr int32_t kSkinnedBones = 60;

class CBenchClock final : public ITimer {
public:
    uint32_t GetTime() override { return now += 16; }
    uint32_t now = 1000;
};

// The models and the motion put into the manager's caches, as a game's
// first loads would leave them.
struct SBenchWorld {
    common::CInterfacePtr<ISurfaceFactory> factory;
    common::CInterfacePtr<IGraph> graph;
    std::unique_ptr<varrowengine::CResourceManager> manager;
    std::unique_ptr<varrowengine::CGameTextureCache> textures;
    common::CInterfacePtr<varrowengine::CPolyData> skinned, rigid;
    common::CInterfacePtr<varrowengine::CMotionData> motion;
    CBenchClock clock;
    bool ok = false;

    SBenchWorld() {
        surfacefactory::CreateSurfaceFactory();
        factory = surfacefactory::GetSurfaceFactory();
        graph.Attach(graph::MakeGraph());
        manager = std::make_unique<varrowengine::CResourceManager>(nullptr, factory.Get(), graph.Get(), nullptr, false);
        manager->Open("bench");
        textures = std::make_unique<varrowengine::CGameTextureCache>(*manager);
        skinned = Model("bench\\hero", {400, 300, kSkinnedBones, 2});
        rigid = Model("bench\\rock", {200, 150, 0, 1});
        const std::string image = scene3dtools::WriteMot(scene3dtools::MakeSampleMotMotion(60, kSkinnedBones));
        auto& motions = manager->GetMotionCache();
        motion = motions.GetOrLoad("bench\\hero/walk", [&] {
            common::CInterfacePtr<varrowengine::CMotionData> data(
                new varrowengine::CMotionData("bench\\hero/walk", &motions));
            if (!data->Load(image.data(), image.size(), nullptr)) data.Reset();
            return data;
        });
        ok = skinned.IsValid() && rigid.IsValid() && motion.IsValid();
    }

    common::CInterfacePtr<varrowengine::CPolyData> Model(const std::string& name,
                                                         const scene3dtools::SLargePolModelOptions& options) {
        return CacheBenchModel(name, scene3dtools::WritePol(scene3dtools::MakeLargePolModel(options)), *manager,
                               *textures, factory.Get(), graph.Get());
    }

    // Every effect the manager loads from now on is the text's, until the
    // maker is cleared; the text must outlive the loads.
    void MakeEffectsFrom(const std::string& ex) {
        manager->SetParticleEffectMaker([&ex](const std::string& name) -> std::shared_ptr<varrowengine::IParticleEffect> {
            auto effect = std::make_shared<varrowengine::CParticleEffect>(name);
            const common::CInterfacePtr<IEXReader> reader = exfile::CreateTextEXReader(ex.data(), ex.size());
            effect->LoadFromEX(reader.Get());
            return effect;
        });
    }

    std::unique_ptr<varrowengine::CPluginScene> MakeScene() {
        auto scene = std::make_unique<varrowengine::CPluginScene>(&clock, nullptr, textures.get(), manager.get(), nullptr);
        scene->SetThreadLoading(false);
        return scene;
    }

    // 50 skinned models walking, each at its own frame, and 150 rocks.
    std::unique_ptr<varrowengine::CPluginScene> MakeFullScene() {
        auto scene = MakeScene();
        for (int32_t i = 0; i < kInstances; ++i) {
            const int32_t index = scene->AddInstance();
            varrowengine::CInstance& instance = *scene->GetInstances().GetAt(index);
            const bool hero = i < kSkinned;
            instance.SetKind(hero ? varrowengine::kInstanceSkinnedModel : varrowengine::kInstanceModel);
            if (!scene->LoadInstance(index, hero ? "bench\\hero" : "bench\\rock")) return nullptr;
            instance.SetPosition(Vector3{float(i), 0, float(i % 7)});
            if (!hero) continue;
            if (!scene->LoadMotion(index, "walk")) return nullptr;
            instance.GetMotion().mode = varrowengine::kMotionLoop;
            instance.GetMotion().frame = float(i % 50);
        }
        return scene;
    }
};

SBenchWorld& SceneWorld() {
    static SBenchWorld world;
    return world;
}

void BM_SceneReadyStep200Instances(benchmark::State& state) {
    SBenchWorld& world = SceneWorld();
    auto scene = world.ok ? world.MakeFullScene() : nullptr;
    if (!scene) {
        state.SkipWithError("the scene does not load");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!scene->BuildModel()) state.SkipWithError("the step failed");
        world.manager->PurgeUnused();
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["goal_ms"] = kFrameBudgetMs * 0.10;
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
    if (state.iterations() > 0)
        state.counters["frame_share_pct"] = elapsed.count() / double(state.iterations()) / kFrameBudgetMs * 100.0;
}
BENCHMARK(BM_SceneReadyStep200Instances)->Unit(benchmark::kMillisecond);

void BM_SceneStateWrite(benchmark::State& state) {
    SBenchWorld& world = SceneWorld();
    auto scene = world.ok ? world.MakeFullScene() : nullptr;
    if (!scene) {
        state.SkipWithError("the scene does not load");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        fileimage::CFileImageMaker image;
        scene->SaveState(image);
        bytes = image.GetSize();
        benchmark::DoNotOptimize(image.GetData());
    }
    state.counters["image_bytes"] = double(bytes);
    state.counters["goal_ms"] = 2.0;
}
BENCHMARK(BM_SceneStateWrite)->Unit(benchmark::kMillisecond);

// Over the scene that wrote it: the same names keep their resources, so
// this is the image and the motions found again in the cache.
void BM_SceneStateReadOverItsScene(benchmark::State& state) {
    SBenchWorld& world = SceneWorld();
    auto scene = world.ok ? world.MakeFullScene() : nullptr;
    if (!scene) {
        state.SkipWithError("the scene does not load");
        return;
    }
    fileimage::CFileImageMaker image;
    scene->SaveState(image);
    for (auto _ : state) {
        fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
        if (!scene->LoadState(reader)) state.SkipWithError("the image does not load");
    }
    state.counters["goal_ms"] = 2.0;
}
BENCHMARK(BM_SceneStateReadOverItsScene)->Unit(benchmark::kMillisecond);

// Printed beside it: the whole load into a new scene.
void BM_SceneStateLoadIntoNewScene(benchmark::State& state) {
    SBenchWorld& world = SceneWorld();
    auto source = world.ok ? world.MakeFullScene() : nullptr;
    if (!source) {
        state.SkipWithError("the scene does not load");
        return;
    }
    fileimage::CFileImageMaker image;
    source->SaveState(image);
    for (auto _ : state) {
        auto scene = world.MakeScene();
        fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
        if (!scene->LoadState(reader)) state.SkipWithError("the image does not load");
    }
}
BENCHMARK(BM_SceneStateLoadIntoNewScene)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- the floor of a saved state's instances, torn down and loaded over

namespace {

// A floor model of one triangle facing up (the model's winding is the
// file's reversed), `size` file units on a side, cached under the name; or
// that many such triangles in one place.
common::CInterfacePtr<varrowengine::CPolyData> FloorModel(SBenchWorld& world, const std::string& name, float size,
                                                          int32_t triangles = 1) {
    scene3dtools::SPolModel model;
    model.version = 5;
    model.materials.push_back({"plain", 0, {}, {}, {}, {}});
    scene3dtools::SPolObject floor;
    floor.name = "collision";
    for (const auto& [x, z] : {std::pair{0.0f, 0.0f}, std::pair{size, 0.0f}, std::pair{0.0f, size}}) {
        floor.vertices.push_back({x, 0.0f, z, {}, {}});
        floor.uv1.push_back({0.0f, 0.0f});
    }
    floor.triangles.resize(size_t(triangles));
    model.objects.push_back(floor);
    return CacheBenchModel(name, scene3dtools::WritePol(model), *world.manager, *world.textures, world.factory.Get(),
                           world.graph.Get());
}

// The image of a state of `count` floors of the model, side by side or,
// with `stacked`, all in one place (each then spans the whole grid).
std::string FloorStateImage(SBenchWorld& world, const std::string& name, int32_t count, bool stacked) {
    auto scene = world.MakeScene();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = scene->AddInstance();
        varrowengine::CInstance& instance = *scene->GetInstances().GetAt(index);
        instance.SetKind(varrowengine::kInstanceModel);
        if (!scene->LoadInstance(index, name)) return {};
        if (!stacked) instance.SetPosition(Vector3{float(i % 64) * 2.0f, 0.0f, float(i / 64) * 2.0f});
    }
    fileimage::CFileImageMaker image;
    scene->SaveState(image);
    return std::string(reinterpret_cast<const char*>(image.GetData()), image.GetSize());
}

bool LoadStateImage(varrowengine::CPluginScene& scene, const std::string& image) {
    fileimage::CFileImageAnalyser reader(reinterpret_cast<const uint8_t*>(image.data()), image.size());
    return scene.LoadState(reader);
}

// A saved state of n floors loaded into a new scene, then the scene let go
// (as a game's end or its layer's removal lets it go), and the same state
// loaded over a scene that holds n floors of another model, each record
// unloading what its slot held. Each floor went with a rebuild of those
// left, so both cost the square of the floors; `stacked` floors each span
// the whole grid, so a rebuild costs the square of those left again (128
// is the most whose pairs in a cell the floor admits).
void RunFloorStateGrowth(benchmark::State& state, bool stacked, bool over) {
    SBenchWorld& world = SceneWorld();
    const auto count = static_cast<int32_t>(state.range(0));
    const float size = stacked ? 100.0f : 1.0f;
    const std::string first = stacked ? "bench\\wide" : "bench\\tile";
    const std::string second = first + "2";
    if (!world.ok || !FloorModel(world, first, size).IsValid() || !FloorModel(world, second, size).IsValid()) {
        state.SkipWithError("the floors do not build");
        return;
    }
    const std::string image = FloorStateImage(world, first, count, stacked);
    const std::string other = over ? FloorStateImage(world, second, count, stacked) : std::string();
    if (image.empty() || (over && other.empty())) {
        state.SkipWithError("the states do not save");
        return;
    }
    for (auto _ : state) {
        auto scene = world.MakeScene();
        if (over && !LoadStateImage(*scene, other)) state.SkipWithError("the other state does not load");
        if (!LoadStateImage(*scene, image)) state.SkipWithError("the state does not load");
        scene.reset();
    }
    state.counters["image_bytes"] = double(image.size());
}

void BM_SceneStateFloorsLetGoGrowth(benchmark::State& state) { RunFloorStateGrowth(state, false, false); }
BENCHMARK(BM_SceneStateFloorsLetGoGrowth)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_SceneStateFloorsLoadedOverOthersGrowth(benchmark::State& state) { RunFloorStateGrowth(state, false, true); }
BENCHMARK(BM_SceneStateFloorsLoadedOverOthersGrowth)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_SceneStateStackedFloorsLetGoGrowth(benchmark::State& state) { RunFloorStateGrowth(state, true, false); }
BENCHMARK(BM_SceneStateStackedFloorsLetGoGrowth)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

// k scenes, as the 3D layers of one GUI state would load them, each from the
// same state of 128 floors in one place, each spanning the grid (the most
// whose pairs the floor admits; range 1: three of a model of 40 triangles
// doing so, 117 million pairs): each scene's floor is built at its load,
// within what the GUI state's load has left. Printed: the state's size, what
// the load was charged and the layers it loaded, the resident peak above the row's start and the
// processor time of the k loads, the k scenes kept until the last is loaded.
void BM_FloorLayersGrowth(benchmark::State& state) {
    SBenchWorld& world = SceneWorld();
    const auto layers = static_cast<int32_t>(state.range(0));
    const bool thick = state.range(1) != 0;
    const std::string name = thick ? "bench\\wide40" : "bench\\wide";
    if (!world.ok || !FloorModel(world, name, 100.0f, thick ? 40 : 1).IsValid())
        return state.SkipWithError("the floors do not build");
    const std::string image = FloorStateImage(world, name, thick ? 3 : 128, true);
    if (image.empty()) return state.SkipWithError("the state does not save");
    // What the load of the GUI state that keeps the layers holds; each
    // scene's load is given what it has left and charged what the scene made.
    constexpr int64_t kGuiStateBytes = int64_t{256} << 20;
    double peakMb = 0.0, cpuS = 0.0, chargedMb = 0.0;
    int32_t loaded = 0;
    for (auto _ : state) {
        const benchpeak::CPeakAbove peak;
        const double cpu0 = benchclock::ProcessorSeconds();
        std::vector<std::unique_ptr<varrowengine::CPluginScene>> scenes;
        int64_t left = kGuiStateBytes;
        for (int32_t k = 0; k < layers; ++k) {
            scenes.push_back(world.MakeScene());
            fileimage::CFileImageAnalyser reader(reinterpret_cast<const uint8_t*>(image.data()), image.size());
            // Refused, the GUI state's load ends there.
            if (!scenes.back()->LoadState(reader, left)) break;
            left -= scenes.back()->StateBytes();
            loaded = k + 1;
        }
        cpuS = benchclock::ProcessorSeconds() - cpu0;
        chargedMb = double(kGuiStateBytes - left) / (1024.0 * 1024.0);
        peakMb = peak.MegabytesAbove();
    }
    state.counters["state_bytes"] = double(image.size());
    state.counters["charged_mb"] = chargedMb;
    state.counters["layers_loaded"] = loaded;
    state.counters["peak_mb"] = peakMb;
    state.counters["cpu_s"] = cpuS;
}
BENCHMARK(BM_FloorLayersGrowth)
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({16, 0})
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({16, 1})
    ->Args({64, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A billboard counts its frames by asking for each numbered picture until
// one is missing, and every record of a saved state naming it asked again:
// 64 records of a billboard of n frames (an archive's table lists hundreds
// of thousands of names).
void BM_SceneStateBillboardFramesGrowth(benchmark::State& state) {
    SBenchWorld& world = SceneWorld();
    const auto frames = static_cast<int32_t>(state.range(0));
    common::CInterfacePtr<qpktools::CMemoryArchive> archive(new qpktools::CMemoryArchive());
    archive->Add("fx\\spark\\spark.png.zlb", {});
    for (int32_t i = 1; i < frames; ++i) archive->Add("fx\\spark\\spark[" + std::to_string(i) + "].png.zlb", {});
    varrowengine::CResourceManager manager(archive.Get(), world.factory.Get(), world.graph.Get(), nullptr, false);
    manager.Open("bench");
    varrowengine::CGameTextureCache textures(manager);
    const auto makeScene = [&] {
        auto scene =
            std::make_unique<varrowengine::CPluginScene>(&world.clock, nullptr, &textures, &manager, nullptr);
        scene->SetThreadLoading(false);
        return scene;
    };
    std::string image;
    {
        auto source = makeScene();
        for (int32_t i = 0; i < 64; ++i) {
            const int32_t index = source->AddInstance();
            source->GetInstances().GetAt(index)->SetKind(varrowengine::kInstanceBillboard);
            if (!source->LoadInstance(index, "fx\\spark")) {
                state.SkipWithError("the billboard does not load");
                return;
            }
        }
        fileimage::CFileImageMaker maker;
        source->SaveState(maker);
        image.assign(reinterpret_cast<const char*>(maker.GetData()), maker.GetSize());
    }
    for (auto _ : state) {
        // Counted afresh for each load.
        manager.ClearCaches();
        auto scene = makeScene();
        if (!LoadStateImage(*scene, image)) state.SkipWithError("the state does not load");
        if (scene->GetInstances().GetAt(63)->GetBillboardFrames() != frames)
            state.SkipWithError("the frames are not counted");
    }
}
BENCHMARK(BM_SceneStateBillboardFramesGrowth)->Arg(1024)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);

// One LoadInstances call of a save's arrays: n pairs naming the same model
// instance, its name alternating between two models of an archive, on a
// running worker. The call and the worker's jobs are timed together
// (processor time of the process); n and 2n side by side.
void BM_LoadInstancesOfOneInstanceNamedAgainGrowth(benchmark::State& state) {
    SBenchWorld& world = SceneWorld();
    const auto count = static_cast<size_t>(state.range(0));
    const std::string container =
        scene3dtools::WrapZlb(scene3dtools::WritePol(scene3dtools::MakeLargePolModel({20, 10, 0, 1})));
    common::CInterfacePtr<qpktools::CMemoryArchive> archive(new qpktools::CMemoryArchive());
    for (const char* entry : {"m\\a\\a.pol.zlb", "m\\b\\b.pol.zlb"})
        archive->Add(entry, std::vector<uint8_t>(container.begin(), container.end()));
    varrowengine::CResourceManager manager(archive.Get(), world.factory.Get(), world.graph.Get(), nullptr, false);
    manager.Open("bench");
    varrowengine::CGameTextureCache textures(manager);
    thread::CWorkerThreadQueue queue;
    if (!queue.Start()) {
        state.SkipWithError("the worker does not start");
        return;
    }
    double seconds[2] = {};
    double peakMb = 0.0;
    for (auto _ : state) {
        for (size_t round = 0; round < 2; ++round) {
            auto scene = std::make_unique<varrowengine::CPluginScene>(&world.clock, nullptr, &textures, &manager,
                                                                      &queue);
            scene->SetThreadLoading(true);
            const int32_t index = scene->AddInstance();
            scene->GetInstances().GetAt(index)->SetKind(varrowengine::kInstanceModel);
            std::vector<std::pair<int32_t, std::string>> list;
            for (size_t i = 0; i < count << round; ++i) list.emplace_back(index, i % 2 ? "m\\b" : "m\\a");
            benchpeak::CPeakAbove peak;
            const double start = benchclock::ProcessorSeconds();
            (void)scene->LoadInstances(list);
            queue.WaitIdle();
            seconds[round] = benchclock::ProcessorSeconds() - start;
            peakMb = std::max(peakMb, peak.MegabytesAbove());
            const varrowengine::CInstance& instance = *scene->GetInstances().GetAt(index);
            if (instance.GetName() != list.back().second) state.SkipWithError("the last name is not the one held");
            if (!instance.GetPolyData().IsValid()) state.SkipWithError("the model did not load");
        }
    }
    queue.Stop();
    state.counters["n_ms"] = seconds[0] * 1000.0;
    state.counters["2n_ms"] = seconds[1] * 1000.0;
    state.counters["ratio"] = seconds[0] > 0.0 ? seconds[1] / seconds[0] : 0.0;
    state.counters["peak_mb"] = peakMb;
}
BENCHMARK(BM_LoadInstancesOfOneInstanceNamedAgainGrowth)
    ->Arg(1 << 10)
    ->Arg(1 << 14)
    ->Arg(1 << 19)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// n small floors inside 128 stacked ones, listed first: the stack keeps
// the grid, and each small floor that went rebuilt the floor of the stack,
// about 0.1 s (512 pass the floor's pairs with the stack's last one).
void BM_SceneStateFloorsInAStackLetGoGrowth(benchmark::State& state) {
    SBenchWorld& world = SceneWorld();
    const auto count = static_cast<int32_t>(state.range(0));
    if (!world.ok || !FloorModel(world, "bench\\wide", 100.0f).IsValid() ||
        !FloorModel(world, "bench\\tile", 1.0f).IsValid()) {
        state.SkipWithError("the floors do not build");
        return;
    }
    std::string image;
    {
        auto source = world.MakeScene();
        for (int32_t i = 0; i < count + 128; ++i) {
            const int32_t index = source->AddInstance();
            varrowengine::CInstance& instance = *source->GetInstances().GetAt(index);
            instance.SetKind(varrowengine::kInstanceModel);
            if (!source->LoadInstance(index, i < count ? "bench\\tile" : "bench\\wide")) {
                state.SkipWithError("the state does not build");
                return;
            }
            if (i < count) instance.SetPosition(Vector3{float(i % 32) * 0.035f, 0.0f, float(i / 32) * 0.035f});
        }
        fileimage::CFileImageMaker maker;
        source->SaveState(maker);
        image.assign(reinterpret_cast<const char*>(maker.GetData()), maker.GetSize());
    }
    for (auto _ : state) {
        auto scene = world.MakeScene();
        if (!LoadStateImage(*scene, image)) state.SkipWithError("the state does not load");
        scene.reset();
    }
    state.counters["image_bytes"] = double(image.size());
}
BENCHMARK(BM_SceneStateFloorsInAStackLetGoGrowth)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// A script moving a floor instance each frame, as a lift or a raft would: a
// model of n triangles in one place, each spanning the grid (range 1 0), or
// n tiles side by side (range 1 1); the floor's only instance, or moved
// beside a fixed tile of another model (range 2 1). A move is timed,
// a height query after each.
void BM_FloorMovedEachFrameGrowth(benchmark::State& state) {
    SBenchWorld& world = SceneWorld();
    const auto triangles = static_cast<int32_t>(state.range(0));
    const bool tiles = state.range(1) != 0;
    const bool beside = state.range(2) != 0;
    const std::string name = (tiles ? "bench\\tiles" : "bench\\stack") + std::to_string(triangles);
    common::CInterfacePtr<varrowengine::CPolyData> model;
    if (tiles) {
        scene3dtools::SPolModel pol;
        pol.version = 5;
        pol.materials.push_back({"plain", 0, {}, {}, {}, {}});
        scene3dtools::SPolObject floor;
        floor.name = "collision";
        const int32_t side = std::max(1, int32_t(std::sqrt(double(triangles / 2))));
        for (int32_t z = 0; z <= side; ++z)
            for (int32_t x = 0; x <= side; ++x) {
                floor.vertices.push_back({float(x), 0.0f, float(z), {}, {}});
                floor.uv1.push_back({0.0f, 0.0f});
            }
        for (int32_t z = 0; z < side; ++z)
            for (int32_t x = 0; x < side; ++x) {
                const auto at = [&](int32_t dx, int32_t dz) { return (z + dz) * (side + 1) + x + dx; };
                scene3dtools::SPolTriangle a, b;
                a.vertices[0] = at(0, 0), a.vertices[1] = at(1, 0), a.vertices[2] = at(0, 1);
                b.vertices[0] = at(1, 0), b.vertices[1] = at(1, 1), b.vertices[2] = at(0, 1);
                floor.triangles.push_back(a);
                floor.triangles.push_back(b);
            }
        pol.objects.push_back(floor);
        model = CacheBenchModel(name, scene3dtools::WritePol(pol), *world.manager, *world.textures,
                                world.factory.Get(), world.graph.Get());
    } else {
        model = FloorModel(world, name, 100.0f, triangles);
    }
    if (!world.ok || !model.IsValid() || !FloorModel(world, "bench\\tile", 1.0f).IsValid())
        return state.SkipWithError("the floors do not build");
    auto scene = world.MakeScene();
    const int32_t index = scene->AddInstance();
    varrowengine::CInstance& moved = *scene->GetInstances().GetAt(index);
    moved.SetKind(varrowengine::kInstanceModel);
    if (!scene->LoadInstance(index, name)) return state.SkipWithError("the floor does not load");
    if (beside) {
        const int32_t other = scene->AddInstance();
        scene->GetInstances().GetAt(other)->SetKind(varrowengine::kInstanceModel);
        if (!scene->LoadInstance(other, "bench\\tile")) return state.SkipWithError("the tile does not load");
        scene->GetInstances().GetAt(other)->SetPosition(Vector3{-2.0f, 0.0f, -2.0f});
    }
    varrowengine::CCollisionPolygonSet& floor = scene->GetCollision();
    int32_t frame = 0;
    float y = 0.0f;
    for (auto _ : state) {
        ++frame;
        moved.SetPosition(Vector3{float(frame % 64) * 0.1f, float(frame % 3) * 0.01f, 0.0f});
        benchmark::DoNotOptimize(floor.HeightAt(0.5f + float(frame % 64) * 0.1f, 0.25f, y));
    }
    state.counters["polygons"] = double(triangles);
}
BENCHMARK(BM_FloorMovedEachFrameGrowth)
    ->Args({64, 0, 0})
    ->Args({128, 0, 0})
    ->Args({64, 0, 1})
    ->Args({128, 0, 1})
    ->Args({8192, 1, 0})
    ->Args({16384, 1, 0})
    ->Args({8192, 1, 1})
    ->Args({16384, 1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// An effect of 256 bone-driver emitters, every one moving the last bone of
// the skinned model its instance links, a model of n bones: each driver
// worked out every bone's matrix again, so a frame cost the drivers times
// the bones (256 drivers are a few KB of effect, a model may have 16,384
// bones). One iteration is the view's update of a frame.
void BM_ParticleBoneDriversOverALinkedModelGrowth(benchmark::State& state) {
    SBenchWorld& world = SceneWorld();
    const auto bones = static_cast<int32_t>(state.range(0));
    const std::string model = "bench\\rig" + std::to_string(bones);
    if (!world.ok || !world.Model(model, {200, 150, bones, 1}).IsValid()) return state.SkipWithError("no model");
    const std::string image = scene3dtools::WriteMot(scene3dtools::MakeSampleMotMotion(2, bones));
    auto& motions = world.manager->GetMotionCache();
    const auto motion = motions.GetOrLoad(model + "/walk", [&] {
        common::CInterfacePtr<varrowengine::CMotionData> data(new varrowengine::CMotionData(model + "/walk", &motions));
        if (!data->Load(image.data(), image.size(), nullptr)) data.Reset();
        return data;
    });
    scene3dtools::SEffectText text;
    for (int e = 0; e < 256; ++e)
        text.emitters.push_back(scene3dtools::SEmitterText(std::to_string(e))
                                    .Int("种类", 3)
                                    .String("参照ボーン", "bone" + std::to_string(bones - 1))
                                    .Keys("位置列表", {{0, 1, 1, 2, 3}, {10, 0, 1, 5, 3}}));
    const std::string ex = scene3dtools::WriteEffectEXText(text);
    world.MakeEffectsFrom(ex);
    auto scene = world.MakeScene();
    const int32_t hero = scene->AddInstance();
    const int32_t fx = scene->AddInstance();
    varrowengine::CInstance& rig = *scene->GetInstances().GetAt(hero);
    varrowengine::CInstance& owner = *scene->GetInstances().GetAt(fx);
    rig.SetKind(varrowengine::kInstanceSkinnedModel);
    owner.SetKind(varrowengine::kInstanceParticles);
    const bool loaded = motion.IsValid() && scene->LoadInstance(hero, model) && scene->LoadMotion(hero, "walk") &&
                        scene->LoadInstance(fx, "fx\\drive");
    world.manager->SetParticleEffectMaker(nullptr);
    if (!loaded) return state.SkipWithError("the scene does not load");
    rig.Update(0);
    owner.links[0] = hero;
    varrowengine::CParticleEffectView view;
    if (!view.Build(owner.GetParticleEffect(), *world.textures, *world.manager, 0) || !view.FinishGpuObjects(nullptr))
        return state.SkipWithError("the view does not build");
    float frame = 0.0f;
    for (auto _ : state) {
        frame = frame == 0.0f ? 5.0f : 0.0f;
        if (!view.Update(frame, owner)) state.SkipWithError("the update failed");
        benchmark::DoNotOptimize(rig.GetBones().GetMatrices().data());
    }
    state.counters["bone_y"] = double(rig.GetBones().GetBones().back().local.position.y);
    state.counters["effect_bytes"] = double(ex.size());
}
BENCHMARK(BM_ParticleBoneDriversOverALinkedModelGrowth)
    ->RangeMultiplier(4)
    ->Range(1024, 16384)
    ->Unit(benchmark::kMillisecond);

// An effect of a camera emitter and n particles on their own clocks (a few
// hundred bytes of effect whatever n), a frame's steps as the renderer makes
// them: the camera build when the camera is asked for (range 1 1), then the
// update. Beside it the same frames without the camera build: the camera
// build stepped every emitter and the update stepped them again.
void BM_ParticleCameraFrameGrowth(benchmark::State& state) {
    SBenchWorld& world = SceneWorld();
    const auto particles = static_cast<int32_t>(state.range(0));
    const bool camera = state.range(1) != 0;
    scene3dtools::SEffectText text;
    text.emitters.push_back(
        scene3dtools::SEmitterText("0").Int("种类", 4).Keys("位置列表", {{0, 0, 1, 2, -5}, {100, 0, 1, 2, -5}}));
    text.emitters.push_back(scene3dtools::SEmitterText("1")
                                .Int("個数", particles)
                                .Int("生成后インスタンス独立", 1)
                                .IntArray("寿命", {60, 20})
                                .Keys("位置列表", {{0, 1, 0, 0, 0}, {100, 0, 10, 0, 0}}));
    const std::string ex = scene3dtools::WriteEffectEXText(text);
    world.MakeEffectsFrom(ex);
    auto scene = world.MakeScene();
    const int32_t fx = scene->AddInstance();
    varrowengine::CInstance& owner = *scene->GetInstances().GetAt(fx);
    owner.SetKind(varrowengine::kInstanceParticles);
    const bool loaded = scene->LoadInstance(fx, "fx\\camera" + std::to_string(particles));
    world.manager->SetParticleEffectMaker(nullptr);
    if (!loaded) return state.SkipWithError("the scene does not load");
    varrowengine::CParticleEffectView view;
    if (!view.Build(owner.GetParticleEffect(), *world.textures, *world.manager, 0) || !view.FinishGpuObjects(nullptr))
        return state.SkipWithError("the view does not build");
    int64_t held = 0;
    for (const auto& emitter : view.GetEmitters()) held += emitter->CountParticles();
    float frame = 0.0f;
    for (auto _ : state) {
        frame = frame >= 99.0f ? 0.0f : frame + 1.0f;
        owner.GetMotion().frame = frame;
        varrowengine::SParticleCamera eye;
        if (camera && !view.BuildCamera(owner, eye)) state.SkipWithError("the camera build failed");
        if (!view.Update(frame, owner)) state.SkipWithError("the update failed");
        benchmark::DoNotOptimize(eye);
    }
    state.counters["particles"] = double(held);
    state.counters["effect_bytes"] = double(ex.size());
}
BENCHMARK(BM_ParticleCameraFrameGrowth)
    ->Args({4096, 0})
    ->Args({4096, 1})
    ->Args({16384, 0})
    ->Args({16384, 1})
    ->Args({8192, 0})
    ->Args({8192, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

// ---- the scenes of many 3D layers of one saved GUI state

namespace {

// k scenes, as the 3D layers of one GUI state would load them, each from the
// same small state of one effect instance at a scene's particle bound: two
// emitters of 8,192 billboards (range 0), or 64 model particles of a model of
// 4,095 bones and a mesh, 262,144 bones and meshes (range 1). Each scene's
// views take their room from the scene's budget and the app's, as a renderer
// hands them; an
// iteration loads the k scenes, builds their views and plays 48 frames of
// them (a GUI state of 32 such layers is some 30 KB). Printed: what the views
// hold together, the resident peak above the
// row's start and the processor time, and a frame of the k scenes.
void BM_ParticleLayersGrowth(benchmark::State& state) {
    SBenchWorld& world = SceneWorld();
    const auto layers = static_cast<int32_t>(state.range(0));
    const bool models = state.range(1) != 0;
    IGraphEngine* device = benchscene3d::HeadlessDevice();
    if (!device) return state.SkipWithError("no headless graphics engine");
    // The model particles' meshes bind as a game's do, for this row alone.
    static varrowengine::CSurfaceTextureCache surfaces;
    static varrowengine::CMeshBindingFactory bindings{surfaces};
    world.manager->SetMeshBindingFactory(&bindings);
    if (!world.ok || (models && !world.Model("bench\\layerfx\\rig", {2, 1, 4095, 1}).IsValid()))
        return state.SkipWithError("no model");
    scene3dtools::SEffectText text;
    if (models) {
        text.emitters.push_back(scene3dtools::SEmitterText("0")
                                    .Int("种类", 1)
                                    .String("ポリゴン", "rig")
                                    .Int("個数", 64)
                                    .IntArray("寿命", {200, 0})
                                    .Keys("位置列表", {{0, 1, 0, 0, 0}, {60, 0, 5, 0, 0}}));
    } else {
        for (const char* id : {"0", "1"})
            text.emitters.push_back(scene3dtools::SEmitterText(id)
                                        .Int("個数", 8192)
                                        .IntArray("寿命", {200, 0})
                                        .Array("速度", {1.0, 0.5})
                                        .Keys("位置列表", {{0, 1, 0, 0, 0}, {60, 0, 6, 0, 0}}));
    }
    const std::string ex = scene3dtools::WriteEffectEXText(text);
    world.MakeEffectsFrom(ex);
    fileimage::CFileImageMaker image;
    {
        auto saved = world.MakeScene();
        const int32_t fx = saved->AddInstance();
        saved->GetInstances().GetAt(fx)->SetKind(varrowengine::kInstanceParticles);
        if (!saved->LoadInstance(fx, "bench\\layerfx")) {
            world.manager->SetParticleEffectMaker(nullptr);
            world.manager->SetMeshBindingFactory(nullptr);
            return state.SkipWithError("the effect does not load");
        }
        saved->SaveState(image);
    }
    double peakMb = 0.0, cpuS = 0.0, frameMs = 0.0, held = 0.0, units = 0.0;
    for (auto _ : state) {
        const benchpeak::CPeakAbove peak;
        const double cpu0 = benchclock::ProcessorSeconds();
        std::vector<std::unique_ptr<varrowengine::CPluginScene>> scenes;
        std::vector<std::unique_ptr<varrowengine::CParticleEffectView>> views;
        std::vector<std::shared_ptr<varrowengine::CParticleSceneBudget>> budgets;
        // The app's, which every scene's renderer hands its views.
        const auto app = std::make_shared<varrowengine::CParticleSceneBudget>();
        for (int32_t k = 0; k < layers; ++k) {
            scenes.push_back(world.MakeScene());
            fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
            if (!scenes.back()->LoadState(reader)) return state.SkipWithError("the state does not load");
            budgets.push_back(std::make_shared<varrowengine::CParticleSceneBudget>());
            budgets.back()->ShareWith(app);
            auto view = std::make_unique<varrowengine::CParticleEffectView>();
            view->SetSceneBudget(budgets.back());
            varrowengine::CInstance& owner = *scenes.back()->GetInstances().GetAt(0);
            if (!view->Build(owner.GetParticleEffect(), *world.textures, *world.manager, 0) ||
                !view->FinishGpuObjects(device))
                return state.SkipWithError("the view does not build");
            views.push_back(std::move(view));
        }
        held = units = 0.0;
        for (const auto& budget : budgets) {
            held += double(budget->GetParticles());
            units += double(budget->GetModelUnits());
        }
        const double frames0 = benchclock::ProcessorSeconds();
        for (int32_t f = 0; f < 48; ++f)
            for (int32_t k = 0; k < layers; ++k) {
                varrowengine::CInstance& owner = *scenes[size_t(k)]->GetInstances().GetAt(0);
                owner.GetMotion().frame = float(f);
                if (!views[size_t(k)]->Update(float(f), owner) ||
                    !views[size_t(k)]->BuildFrame(owner, Vector3{0, 0, -10}, Vector3{0, 1, 0}, Vector3{1, 0, 0},
                                                  varrowengine::IdentityMatrix4(), 16.0f, device))
                    return state.SkipWithError("a frame fails");
            }
        const double end = benchclock::ProcessorSeconds();
        frameMs = (end - frames0) * 1000.0 / 48.0;
        cpuS = end - cpu0;
        peakMb = peak.MegabytesAbove();
    }
    world.manager->SetParticleEffectMaker(nullptr);
    world.manager->SetMeshBindingFactory(nullptr);
    state.counters["state_bytes"] = double(image.GetSize());
    state.counters["particles"] = held;
    state.counters["model_units"] = units;
    state.counters["peak_mb"] = peakMb;
    state.counters["cpu_s"] = cpuS;
    state.counters["frame_ms"] = frameMs;
}
BENCHMARK(BM_ParticleLayersGrowth)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({8, 0})
    ->Args({32, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({8, 1})
    ->Args({32, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A scene on a running worker whose n instances each queue the load of a
// model (a saved state's instances, thread loading on), released as soon as
// they are queued (arg 1: the release waits for the queued loads) or once
// they have loaded (arg 0: the loads and the release timed apart). The
// processor time of the process, n and 2n side by side.
void BM_SceneReleasedWithQueuedLoadsGrowth(benchmark::State& state) {
    SBenchWorld& world = SceneWorld();
    const auto count = static_cast<size_t>(state.range(0));
    const bool releasedAtOnce = state.range(1) != 0;
    const std::string container =
        scene3dtools::WrapZlb(scene3dtools::WritePol(scene3dtools::MakeLargePolModel({20, 10, 0, 1})));
    common::CInterfacePtr<qpktools::CMemoryArchive> archive(new qpktools::CMemoryArchive());
    archive->Add("m\\a\\a.pol.zlb", std::vector<uint8_t>(container.begin(), container.end()));
    varrowengine::CResourceManager manager(archive.Get(), world.factory.Get(), world.graph.Get(), nullptr, false);
    manager.Open("bench");
    varrowengine::CGameTextureCache textures(manager);
    thread::CWorkerThreadQueue queue;
    if (!queue.Start()) {
        state.SkipWithError("the worker does not start");
        return;
    }
    double loadSeconds[2] = {}, releaseSeconds[2] = {};
    for (auto _ : state) {
        for (size_t round = 0; round < 2; ++round) {
            auto scene =
                std::make_unique<varrowengine::CPluginScene>(&world.clock, nullptr, &textures, &manager, &queue);
            scene->SetThreadLoading(true);
            const double start = benchclock::ProcessorSeconds();
            for (size_t i = 0; i < count << round; ++i) {
                const int32_t index = scene->AddInstance();
                scene->GetInstances().GetAt(index)->SetKind(varrowengine::kInstanceModel);
                (void)scene->LoadInstance(index, "m\\a");
            }
            if (!releasedAtOnce) queue.WaitIdle();
            const double loaded = benchclock::ProcessorSeconds();
            scene.reset();
            loadSeconds[round] = loaded - start;
            releaseSeconds[round] = benchclock::ProcessorSeconds() - loaded;
        }
    }
    queue.Stop();
    state.counters["n_load_ms"] = loadSeconds[0] * 1000.0;
    state.counters["2n_load_ms"] = loadSeconds[1] * 1000.0;
    state.counters["n_release_ms"] = releaseSeconds[0] * 1000.0;
    state.counters["2n_release_ms"] = releaseSeconds[1] * 1000.0;
}
BENCHMARK(BM_SceneReleasedWithQueuedLoadsGrowth)
    ->Args({4096, 0})
    ->Args({4096, 1})
    ->Args({16384, 0})
    ->Args({16384, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
