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

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "cg/graph/graph.h"
#include "foundation/fileimage.h"
#include "exdata/ex_create.h"
#include "foundation/main_system.h"
#include "graphics/surface_factory.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/motion_data.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/particles/particle.h"
#include "scene3d/particles/particle_effect_view.h"
#include "scene3d/scene/plugin_scene.h"
#include "tools/scene3d/mot_writer.h"
#include "tools/scene3d/particle_effect_writer.h"
#include "tools/qpk/memory_archive.h"
#include "tools/scene3d/pol_writer.h"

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
// file's reversed), `size` file units on a side, cached under the name.
common::CInterfacePtr<varrowengine::CPolyData> FloorModel(SBenchWorld& world, const std::string& name, float size) {
    scene3dtools::SPolModel model;
    model.version = 5;
    model.materials.push_back({"plain", 0, {}, {}, {}, {}});
    scene3dtools::SPolObject floor;
    floor.name = "collision";
    for (const auto& [x, z] : {std::pair{0.0f, 0.0f}, std::pair{size, 0.0f}, std::pair{0.0f, size}}) {
        floor.vertices.push_back({x, 0.0f, z, {}, {}});
        floor.uv1.push_back({0.0f, 0.0f});
    }
    floor.triangles.push_back({});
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
    world.manager->SetParticleEffectMaker([&ex](const std::string& name) -> std::shared_ptr<varrowengine::IParticleEffect> {
        auto effect = std::make_shared<varrowengine::CParticleEffect>(name);
        const common::CInterfacePtr<IEXReader> reader = exfile::CreateTextEXReader(ex.data(), ex.size());
        effect->LoadFromEX(reader.Get());
        return effect;
    });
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

}  // namespace
