// Skeletons and mesh lists against their goals, one core:
// - ApplyMotion of a 100-bone skeleton: 50 instances in at most 0.5 ms, shown
//   as a share of the 16.67 ms frame;
// - one dynamic step of a 6-bone and a 20-bone chain whose root alone is not
//   dynamic, two colliders touching: at most 1.4 times a plain loop doing
//   the solve's per-visit math once per ancestor visit the step made (the
//   visits are counted and the loop runs in the same program);
// - blended world matrices of 100 bones: at most 15 us;
// - the mesh list of the 100,000-triangle model: at most 100 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/scene3d/bench_chain.h"
#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"
#include "scene3d/data/bone_hierarchy.h"
#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/motion_data.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/poly_material.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/draw/mesh_binding.h"
#include "scene3d/render/surface_texture.h"
#include "tools/scene3d/bon_writer.h"
#include "tools/scene3d/mot_writer.h"
#include "tools/scene3d/pol_writer.h"

namespace {

using MotionPtr = common::CInterfacePtr<varrowengine::CMotionData>;

// A holder given its motion directly, without a manager.
class CBenchMotionRef final : public varrowengine::CMotionRef {
public:
    explicit CBenchMotionRef(MotionPtr motion) { Set(std::move(motion), "bench"); }
};

MotionPtr BenchMotion(uint32_t frames, int32_t tracks) {
    scene3dtools::SMotMotion motion = scene3dtools::MakeSampleMotMotion(frames, tracks);
    // A tree rather than one long chain: every track hangs on one a few
    // places before it.
    for (int32_t t = 1; t < tracks; ++t) motion.tracks[static_cast<size_t>(t)].parentId = 10 + (t - 1) / 3;
    const std::string image = scene3dtools::WriteMot(motion);
    MotionPtr data(new varrowengine::CMotionData("bench/walk", nullptr));
    data->Load(image.data(), image.size(), nullptr);
    return data;
}

std::vector<int32_t> TreeParents(int32_t bones) {
    std::vector<int32_t> parents(static_cast<size_t>(bones));
    for (int32_t b = 0; b < bones; ++b) parents[static_cast<size_t>(b)] = b == 0 ? -1 : (b - 1) / 3;
    return parents;
}

void BM_ApplyMotion100Bones50Instances(benchmark::State& state) {
    const MotionPtr motion = BenchMotion(30, 100);
    CBenchMotionRef ref(motion);
    const std::vector<int32_t> parents = TreeParents(100);
    std::vector<std::unique_ptr<varrowengine::CBoneHierarchy>> instances;
    for (int i = 0; i < 50; ++i) {
        instances.push_back(std::make_unique<varrowengine::CBoneHierarchy>());
        instances.back()->Build(parents, nullptr, 0);
        instances.back()->ApplyMotion(0.0f, ref, 16);
    }
    float frame = 0.0f;
    for (auto _ : state) {
        for (auto& bones : instances) bones->ApplyMotion(frame, ref, 16);
        frame = frame > 28.0f ? 0.0f : frame + 0.37f;
        benchmark::DoNotOptimize(instances.back()->GetMatrices().data());
    }
    state.counters["goal_ms"] = 0.5;
    // Seconds per iteration over a hundredth of the 16.67 ms frame.
    state.counters["frame_share_pct"] = benchmark::Counter(
        16.67e-3 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ApplyMotion100Bones50Instances)->Unit(benchmark::kMicrosecond);

// A chain along z, every bone dynamic but the root, with two colliders on
// its last two bones that overlap.
struct SBenchChain {
    MotionPtr motion;
    std::unique_ptr<CBenchMotionRef> ref;
    varrowengine::CBoneHierarchy bones;

    explicit SBenchChain(int32_t length) {
        const std::string image = benchscene3d::ChainMotionImage(length);
        motion = MotionPtr(new varrowengine::CMotionData("bench/chain", nullptr));
        motion->Load(image.data(), image.size(), nullptr);
        ref = std::make_unique<CBenchMotionRef>(motion);
        scene3dtools::SBonFile file;
        file.bones.resize(static_cast<size_t>(length));
        for (int32_t b = 1; b < length; ++b) file.bones[static_cast<size_t>(b)].dynamic = 1;
        file.colliders = {{0, {0, 0, 0}, {0, 0, 0}, 5.0f, length - 1, {}, {}},
                          {0, {0, 0, 0}, {0, 0, 0}, 5.0f, length - 2, {}, {}}};
        const std::string bon = scene3dtools::WriteBon(file);
        std::vector<int32_t> parents;
        for (int32_t b = 0; b < length; ++b) parents.push_back(b - 1);
        bones.Build(parents, bon.data(), bon.size());
        // Two frames so that the matrices and previous positions are real.
        bones.ApplyMotion(0.0f, *ref, 16);
        bones.ApplyMotion(0.0f, *ref, 16);
    }
};

void BM_DynamicStep(benchmark::State& state) {
    SBenchChain chain(static_cast<int32_t>(state.range(0)));
    int64_t visits = 0;
    for (auto _ : state) {
        chain.bones.ApplyMotion(0.0f, *chain.ref, 16);
        visits = chain.bones.GetLastSolveVisits();
        benchmark::DoNotOptimize(chain.bones.GetMatrices().data());
    }
    state.counters["ancestor_visits"] = double(visits);
    state.counters["goal_ratio_to_visit_math"] = 1.4;
}
BENCHMARK(BM_DynamicStep)->Arg(6)->Arg(20)->Unit(benchmark::kMicrosecond);

// The reference: the per-visit math of the solve on fixed data, once for
// each visit the step above made.
void BM_DynamicStepVisitMath(benchmark::State& state) {
    SBenchChain chain(static_cast<int32_t>(state.range(0)));
    chain.bones.ApplyMotion(0.0f, *chain.ref, 16);
    const int64_t visits = chain.bones.GetLastSolveVisits();
    Matrix4 world;
    world.MakeTranslationMatrix(0.1f, 0.2f, 3.0f);
    const Vector3 toBone{0.0f, 0.1f, 1.0f}, toTarget{0.05f, -0.1f, 1.0f};
    Quaternion local{0.01f, 0.02f, 0.03f, 0.999f};
    for (auto _ : state) {
        for (int64_t v = 0; v < visits; ++v) {
            Matrix4 inverse;
            world.Inverse(inverse);
            Vector3 u, w;
            toBone.TransformCoord(inverse, u);
            toTarget.TransformCoord(inverse, w);
            const float s = std::sqrt(2.0f * (u.x * w.x + u.y * w.y + u.z * w.z) + 2.0f);
            const Quaternion turn{(u.y * w.z - u.z * w.y) / s, (u.z * w.x - u.x * w.z) / s,
                                  (u.x * w.y - u.y * w.x) / s, s / 2.0f};
            const Quaternion r{local.w * turn.x + local.x * turn.w + local.y * turn.z - local.z * turn.y,
                               local.w * turn.y - local.x * turn.z + local.y * turn.w + local.z * turn.x,
                               local.w * turn.z + local.x * turn.y - local.y * turn.x + local.z * turn.w,
                               local.w * turn.w - local.x * turn.x - local.y * turn.y - local.z * turn.z};
            Matrix4 m;
            r.ToMatrix(m);
            const float y = std::asin(-m.m[0][2]);
            const float c = std::cos(y);
            const Vector3 angles{std::atan2(m.m[1][2] / c, m.m[2][2] / c) * 57.2957763671875f,
                                 y * 57.2957763671875f, std::atan2(m.m[0][1] / c, m.m[0][0] / c) * 57.2957763671875f};
            local = EulerDegreesToQuaternion(angles);
            benchmark::DoNotOptimize(local);
        }
    }
    state.counters["ancestor_visits"] = double(visits);
}
BENCHMARK(BM_DynamicStepVisitMath)->Arg(6)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_BlendedWorldMatrices100Bones(benchmark::State& state) {
    const MotionPtr a = BenchMotion(30, 100);
    const MotionPtr b = BenchMotion(20, 100);
    std::vector<Matrix4> out;
    float frame = 0.0f;
    for (auto _ : state) {
        a->SampleBlendedWorldMatrices(frame, b.Get(), frame * 0.5f, 0.3f, out);
        frame = frame > 28.0f ? 0.0f : frame + 0.37f;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["goal_us"] = 15.0;
}
BENCHMARK(BM_BlendedWorldMatrices100Bones)->Unit(benchmark::kMicrosecond);

void BM_ConstMeshListBuildLargeModel(benchmark::State& state) {
    surfacefactory::CreateSurfaceFactory();
    common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    common::CInterfacePtr<IGraph> graph;
    graph.Attach(graph::MakeGraph());
    varrowengine::CResourceManager manager(nullptr, factory.Get(), graph.Get(), nullptr, false);
    manager.Open("bench");
    varrowengine::CGameTextureCache textures(manager);
    const std::string image = scene3dtools::WritePol(scene3dtools::MakeLargePolModel());
    common::CInterfacePtr<varrowengine::CPolyData> model(new varrowengine::CPolyData("", nullptr));
    if (!model->Build(image.data(), image.size(), nullptr, "bench\\model.pol", textures, manager, factory.Get(),
                      graph.Get(), false)) {
        state.SkipWithError("the model does not build");
        return;
    }
    varrowengine::CSurfaceTextureCache surfaces;
    varrowengine::CMeshBindingFactory bindings(surfaces);
    size_t vertices = 0;
    for (auto _ : state) {
        common::CInterfacePtr<varrowengine::CConstMeshList> list(new varrowengine::CConstMeshList("", nullptr));
        if (!list->Build(*model.Get(), true, 0, &bindings)) state.SkipWithError("the list does not build");
        vertices = list->GetVertexTable().size();
    }
    state.counters["vertices"] = double(vertices);
    state.counters["goal_ms"] = 100.0;
}
BENCHMARK(BM_ConstMeshListBuildLargeModel)->Unit(benchmark::kMillisecond);

}  // namespace
