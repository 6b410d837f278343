// The drawables against their goals, one core, beside the 16.67 ms frame:
// - SortAndBatch and OrderSingles of 5,000 meshes (500 objects of a
//   ten-part model, some translucent, some with their own colours): at most
//   1 ms;
// - the palette and bounding sphere of 50 skinned objects of 60 bones: at
//   most 2 ms;
// - the build, merging its meshes, of a model of 1,024 and of 4,096 (the
//   most a model may make) meshes of one triangle, each of a sub-material of
//   its own: four times the meshes should take about four times as long
//   (trying every later mesh for each took sixteen).
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"
#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/draw/draw_list.h"
#include "scene3d/draw/mesh_binding.h"
#include "scene3d/draw/motion_object.h"
#include "scene3d/render/surface_texture.h"
#include "tools/scene3d/pol_writer.h"

#include "bench_frame.h"
#include "bench_resources.h"

namespace {

using benchscene3d::kFrameBudgetMs;

// A quad of the material, weighted to a bone when bones are given.
scene3dtools::SPolObject BenchQuad(int32_t index, int32_t bones) {
    // Part `index` is a unit square in the z = 0 plane whose left edge stands at x = index, so
    // parts lie side by side. It names material `index`, which the caller must have put in the
    // model. With `bones` at 0 the vertices carry no weights.
    scene3dtools::SPolObject o;
    o.name = "part" + std::to_string(index);
    o.materialIndex = index;
    const float x = static_cast<float>(index);
    const float xs[] = {x, x + 1, x, x + 1}, ys[] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        scene3dtools::SPolVertex v{xs[i], ys[i], 0.0f, {}, {}};
        // Each corner hangs wholly on one bone, and neighbouring corners on successive ones: part
        // 3 of a 60-bone model uses bones 3, 4, 5 and 6. The test on `bones` also keeps the
        // remainder from dividing by zero.
        if (bones > 0) v.weights = {{(index + i) % bones, 1.0f}};
        o.vertices.push_back(v);
        // One entry per vertex, in the same order, so the triangles below can use a single corner
        // number for both the position and the texture coordinate.
        o.uv1.push_back({0.5f, -0.5f});
    }
    o.colours = {0xFFFFFFFFu};
    // The two halves share the edge between corners 1 and 2 and are listed in the same turning
    // direction, so both face the same way.
    for (const auto& corners : {std::array<int32_t, 3>{0, 2, 1}, std::array<int32_t, 3>{1, 2, 3}}) {
        scene3dtools::SPolTriangle t;
        for (int k = 0; k < 3; ++k) t.vertices[k] = t.uv1[k] = corners[static_cast<size_t>(k)];
        o.triangles.push_back(t);
    }
    return o;
}

// Opens its resources without an archive, so there is no picture decoder either. Each benchmark
// declares it first, which makes it the last thing destroyed, after the models and objects built
// with its manager and bindings.
struct SDrawableWorld : SBenchResources {
    SDrawableWorld() { OpenResources(); }
    // Writes a model of `parts` quads to a POL image in memory and builds it from there, giving an
    // empty pointer when the build fails; callers test for that before use. Each part gets a
    // material of its own, at the index its quad names.
    common::CInterfacePtr<varrowengine::CPolyData> Model(int32_t parts, int32_t bones) {
        scene3dtools::SPolModel m;
        for (int32_t i = 0; i < parts; ++i) {
            m.materials.push_back({"m" + std::to_string(i), 0, {}, {}, {}, {}});
            m.objects.push_back(BenchQuad(i, bones));
        }
        // Bone b follows b - 1, and bone 0 gets -1, so the bones form one chain.
        for (int32_t b = 0; b < bones; ++b)
            m.bones.push_back({"b" + std::to_string(b), b, b - 1, 1.0f, 0, 0, 1, 0, 0, 0});
        const std::string image = scene3dtools::WritePol(m);
        common::CInterfacePtr<varrowengine::CPolyData> model(new varrowengine::CPolyData("", nullptr));
        if (!model->Build(image.data(), image.size(), nullptr, "bench\\model.pol", *textures, *manager, factory.Get(),
                          graph.Get(), false))
            return {};
        return model;
    }
};

// All triangles sit in one object under one material, and only their sub-material numbers differ,
// so no two share a key. The image is written once before the loop; the time covers building a
// model from it and releasing that model.
void BM_PolyManyMeshKeysMerged(benchmark::State& state) {
    SDrawableWorld world;
    const auto meshes = static_cast<size_t>(state.range(0));
    scene3dtools::SPolModel m;
    m.materials.push_back({"keys", 1, {}, {}, {}, {}});
    m.materials[0].children.assign(meshes, {"", 0, {}, {}, {}, {}});
    scene3dtools::SPolObject o = BenchQuad(0, 0);
    // The quad's own two triangles stay in front and copies of the first fill the rest: 1,022
    // copies for 1,024 meshes. The loop below then gives each its own sub-material.
    o.triangles.resize(meshes, o.triangles[0]);
    for (size_t i = 0; i < meshes; ++i) o.triangles[i].subMaterial = static_cast<int32_t>(i);
    m.objects.push_back(o);
    const std::string image = scene3dtools::WritePol(m);
    for (auto _ : state) {
        // Made with no cache, so every iteration does the whole build again.
        common::CInterfacePtr<varrowengine::CPolyData> model(new varrowengine::CPolyData("", nullptr));
        if (!model->Build(image.data(), image.size(), nullptr, "bench\\keys.pol", *world.textures, *world.manager,
                          world.factory.Get(), world.graph.Get(), true)) {
            state.SkipWithError("the model does not build");
            return;
        }
        state.counters["meshes"] = double(model->GetMeshes().size());
    }
}
BENCHMARK(BM_PolyManyMeshKeysMerged)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

// The 500 objects are set up once, outside the timing; an iteration sorts and batches their meshes
// from the same starting lists.
void BM_SortAndBatch5000Meshes(benchmark::State& state) {
    SDrawableWorld world;
    const auto model = world.Model(10, 0);
    if (!model.IsValid()) {
        state.SkipWithError("the model does not build");
        return;
    }
    // One list shared by every object, as the resource manager's cache
    // shares a model's.
    common::CInterfacePtr<varrowengine::CConstMeshList> meshList(new varrowengine::CConstMeshList("", nullptr));
    if (!meshList->Build(*model.Get(), false, 0, &world.bindings)) {
        state.SkipWithError("the mesh list does not build");
        return;
    }
    // Held by pointer so that each state keeps its address while the vector grows, since the mesh
    // set is built on a reference to it. The lists hold bare mesh pointers, so `objects` must keep
    // its sets alive through the loop.
    std::vector<std::unique_ptr<varrowengine::SObjectDrawState>> owners;
    std::vector<std::unique_ptr<varrowengine::CMeshSet>> objects;
    varrowengine::SDrawableLists lists;
    for (int32_t i = 0; i < 500; ++i) {
        owners.push_back(std::make_unique<varrowengine::SObjectDrawState>());
        owners.back()->world.MakeTranslationMatrix(static_cast<float>(i), 0.0f, 0.0f);
        auto object = std::make_unique<varrowengine::CMeshSet>();
        if (!object->Build(*model.Get(), *owners.back(), meshList.Get())) {
            state.SkipWithError("an object does not build");
            return;
        }
        // Objects 0, 7, ... 497 get the lower alpha, 72 of the 500, and every third one, 167 in
        // all, gets its own colour; multiples of 21 have both.
        object->SetAlpha(i % 7 == 0 ? 0.5f : 1.0f, nullptr, 0.0f);
        object->SetColourMultiplier({i % 3 == 0 ? 0.5f : 1.0f, 1.0f, 1.0f, 1.0f}, nullptr, 0.0f);
        for (const auto& mesh : object->GetMeshes()) {
            // Depths repeat every 50 objects, so ten objects share each value and the ordering has
            // to deal with ties.
            mesh->depth = static_cast<float>(i % 50);
            if (mesh->IsTranslucent())
                lists.singles.push_back(mesh.get());
            else
                lists.batchable.push_back(mesh.get());
        }
        objects.push_back(std::move(object));
    }
    size_t batches = 0, singles = 0;
    for (auto _ : state) {
        // A fresh list each time, because the calls work on the list itself and a second pass
        // would otherwise start from sorted input. Copying the pointers is part of the measured
        // time.
        varrowengine::CDrawList list;
        list.singles = lists.singles;
        list.pending = lists.batchable;
        list.SortAndBatch(true);
        list.OrderSingles();
        batches = list.batches.size();
        singles = list.singles.size();
        benchmark::DoNotOptimize(list.singles.data());
    }
    state.counters["meshes"] = double(lists.singles.size() + lists.batchable.size());
    state.counters["batches"] = double(batches);
    state.counters["singles"] = double(singles);
    // The goal is only printed beside the result; exceeding it fails nothing.
    state.counters["goal_ms"] = 1.0;
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
}
BENCHMARK(BM_SortAndBatch5000Meshes)->Unit(benchmark::kMillisecond);

// One iteration covers all 50 objects, so its time compares directly with the goal.
void BM_Palette50MotionObjects60Bones(benchmark::State& state) {
    SDrawableWorld world;
    const auto model = world.Model(4, 60);
    if (!model.IsValid()) {
        state.SkipWithError("the model does not build");
        return;
    }
    std::vector<std::unique_ptr<varrowengine::CMotionObject>> objects;
    for (int32_t i = 0; i < 50; ++i) {
        objects.push_back(std::make_unique<varrowengine::CMotionObject>());
        if (!objects.back()->Build(model.Get(), false, false, *world.manager, 0)) {
            state.SkipWithError("an object does not build");
            return;
        }
    }
    // One matrix for each of the model's 60 bones, shared by all the objects; the count has to
    // follow the one given to `Model`.
    std::vector<Matrix4> bones(60);
    for (size_t b = 0; b < bones.size(); ++b) bones[b].MakeTranslationMatrix(static_cast<float>(b), 0.5f, 0.25f);
    // Summed over every object and iteration, so that no sphere's result goes unused and its
    // computation cannot be dropped.
    float radius = 0.0f;
    for (auto _ : state) {
        for (const auto& object : objects) {
            object->UpdatePalette(bones);
            radius += object->ComputeBoundingSphere(0.1f, bones).radius;
        }
        benchmark::DoNotOptimize(radius);
    }
    state.counters["goal_ms"] = 2.0;
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
}
BENCHMARK(BM_Palette50MotionObjects60Bones)->Unit(benchmark::kMillisecond);

}  // namespace
