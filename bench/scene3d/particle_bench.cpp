// Particle effects against their goals, one core, each shown as a share of
// the 16.67 ms frame:
// - the update, goal pull and draw items of 10,000 billboard particles (5
//   emitters with 2 loop copies each): at most 3 ms;
// - the batch sort, merge runs and vertex upload of 10,000 quads (six
//   88-byte mesh vertices each into the headless engine's dynamic buffer):
//   at most 1.5 ms;
// - the build of that effect's emitter instances: at most 50 ms; the size
//   of one particle record is printed beside it (goal: at most 2 KB a
//   particle, the textures and definitions being shared).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "graphics/graph_engine.h"
#include "platform/window/window.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/particles/emitter_tracks.h"
#include "scene3d/particles/particle.h"
#include "scene3d/particles/particle_gizmos.h"
#include "tools/scene3d/particle_effect_writer.h"

#include "bench_frame.h"

namespace {

using benchscene3d::kFrameBudgetMs;

// 5 emitters of 667 particles with 2 copies: 10,005 particles.
std::unique_ptr<varrowengine::CParticleEffect> BenchEffect() {
    scene3dtools::SEffectText text;
    for (int i = 0; i < 5; ++i) {
        text.emitters.push_back(scene3dtools::SEmitterText(std::to_string(i))
                                    .Int("個数", 667)
                                    .Int("循环复制数", 2)
                                    .Int("乱数の種", i)
                                    .IntArray("寿命", {40, 20})
                                    .Int("生成位置类型", 1)
                                    .Array("生成範囲", {2.0})
                                    .Int("方向类型", 1)
                                    .Array("方向", {0.0, 1.0, 0.0})
                                    .Float("方向角度", 30.0f)
                                    .Array("速度", {5.0, 2.0})
                                    .Array("移动距離", {3.0, 1.0})
                                    .Int("自由落下", 1)
                                    .Array("尺寸", {1.0, 0.2, 2.0, 0.2})
                                    .Array("Ｚ回転角度", {0.0, 90.0, 180.0, 90.0})
                                    .Array("アルファ淡入フレーム", {5.0})
                                    .Array("アルファ淡出フレーム", {10.0})
                                    .Int("移动类型", 1)
                                    .Keys("位置列表", {{0, 1, 0, 0, 0}, {20, 1, 5, 2, 0}, {40, 1, 0, 4, 5}, {60, 0, -5, 0, 0}})
                                    .Keys("アルファ列表", {{0, 1, 1}, {60, 0, 0.5}}));
    }
    const std::string ex = scene3dtools::WriteEffectEXText(text);
    const common::CInterfacePtr<IEXReader> reader = exfile::CreateTextEXReader(ex.data(), ex.size());
    auto effect = std::make_unique<varrowengine::CParticleEffect>("bench\\fx");
    effect->LoadFromEX(reader.Get());
    return effect;
}

using Instances = std::vector<std::unique_ptr<varrowengine::CEmitterInstance>>;

Instances BuildInstances(const varrowengine::CParticleEffect& effect) {
    varrowengine::SParticleBuild build;
    build.effect = &effect;
    Instances top;
    (void)varrowengine::CreateTopLevelEmitters(build, top);
    return top;
}

void GiveFrames(const varrowengine::CEmitterInstance& instance, const std::shared_ptr<varrowengine::CGameTexture>& frame) {
    for (const auto& p : instance.particles) p->billboard.frames = {frame};
    for (const auto& copy : instance.copies) GiveFrames(*copy, frame);
}

void BM_ParticleUpdateAndDrawItems10000(benchmark::State& state) {
    const auto effect = BenchEffect();
    const Instances top = BuildInstances(*effect);
    const auto frame = std::make_shared<varrowengine::CGameTexture>();
    int64_t particles = 0;
    for (const auto& instance : top) {
        GiveFrames(*instance, frame);
        particles += instance->CountParticles();
    }
    const varrowengine::SParticleOwner owner;
    Matrix4 identity;
    identity.SetIdentity();
    varrowengine::SParticleCamera camera;
    camera.eye = Vector3{0.0f, 2.0f, -20.0f};
    varrowengine::CParticleBatchList list;
    float t = 0.0f;
    size_t quads = 0;
    for (auto _ : state) {
        t = t >= 60.0f ? 0.0f : t + 1.0f;
        for (const auto& instance : top) instance->Update(t, owner, *effect, 1.0f, identity);
        for (const auto& instance : top) instance->ApplyGoals(top);
        list.Clear();
        for (size_t i = 0; i < top.size(); ++i)
            top[i]->BuildDrawItems(t, true, owner, *effect, camera, varrowengine::SParticleDrawContext{}, list);
        quads += list.GetRecords().size();
    }
    state.counters["particles"] = static_cast<double>(particles);
    state.counters["quads_per_frame"] = static_cast<double>(quads) / static_cast<double>(state.iterations());
    state.counters["goal_ms"] = 3.0;
    state.counters["frame_ms"] = kFrameBudgetMs;
}
BENCHMARK(BM_ParticleUpdateAndDrawItems10000)->Unit(benchmark::kMillisecond);

void BM_ParticleBatchSort10000(benchmark::State& state) {
    std::vector<std::shared_ptr<varrowengine::CGameTexture>> textures(4);
    for (auto& texture : textures) texture = std::make_shared<varrowengine::CGameTexture>();
    std::vector<varrowengine::SParticleBillboard> records(10000);
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].frames = {textures[i % textures.size()]};
        records[i].frameIndex = 0;
        records[i].depth = static_cast<float>((i * 7919) % 1000);
        records[i].blendType = static_cast<int32_t>(i % 2);
    }
    platform::SelectWindowBackend(platform::WindowBackend::Headless);
    platform::SWindowClass windowClass;
    windowClass.name = "ParticleBenchWindow";
    windowClass.procedure = &platform::DefWindowProc;
    if (!platform::IsWindowClassRegistered(windowClass.name)) platform::RegisterWindowClass(windowClass);
    const platform::WindowHandle window = platform::CreateWindowEx(0, windowClass.name, "bench", platform::WS_POPUP, 0,
                                                                   0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    common::CInterfacePtr<graphengined3d11::CGraphEngine> engine;
    engine.Attach(new graphengined3d11::CGraphEngine(window, 64, 64));
    if (!engine->Create()) {
        state.SkipWithError("no headless graphics engine");
        return;
    }
    varrowengine::CParticleBatchList list;
    size_t runs = 0;
    for (auto _ : state) {
        list.Clear();
        for (auto& record : records) list.Add(&record);
        list.Sort();
        runs += list.GetDrawRuns().size();
        if (!list.PrepareVertexBuffer(engine.Get()) || !list.Upload()) {
            state.SkipWithError("upload failed");
            break;
        }
    }
    list.Release();
    engine.Reset();
    platform::DestroyWindow(window);
    state.counters["draws_per_frame"] = static_cast<double>(runs) / static_cast<double>(state.iterations());
    state.counters["goal_ms"] = 1.5;
    state.counters["frame_ms"] = kFrameBudgetMs;
}
BENCHMARK(BM_ParticleBatchSort10000)->Unit(benchmark::kMillisecond);

void BM_ParticleViewBuild10000(benchmark::State& state) {
    const auto effect = BenchEffect();
    for (auto _ : state) {
        Instances top = BuildInstances(*effect);
        benchmark::DoNotOptimize(top.data());
    }
    state.counters["goal_ms"] = 50.0;
    state.counters["particle_record_bytes"] = static_cast<double>(sizeof(varrowengine::CParticle));
    state.counters["definition_bytes_shared"] = static_cast<double>(sizeof(varrowengine::SParticleEmitterDef));
}
BENCHMARK(BM_ParticleViewBuild10000)->Unit(benchmark::kMillisecond);

// The gizmo of one emitter of an effect of n emitters, aimed at the last
// one, with 2,048 position keys (each key's marker turned towards the aim):
// each key's aim was found by a walk over the emitters' names, so a frame
// cost the keys times the emitters. One iteration is a frame's gizmos.
void BM_EmitterGizmoOfAnAimedTrackGrowth(benchmark::State& state) {
    const auto emitters = static_cast<int32_t>(state.range(0));
    scene3dtools::SEffectText text;
    std::vector<std::vector<double>> keys;
    for (int k = 0; k < 2048; ++k) keys.push_back({double(k), 0, double(k % 7), 0, double(k % 5)});
    text.emitters.push_back(scene3dtools::SEmitterText("0")
                                .String("エミッタ名", "aimed")
                                .Int("姿勢类型", 4)
                                .String("ターゲット名", "e" + std::to_string(emitters - 1))
                                .Keys("位置列表", keys));
    for (int32_t e = 1; e < emitters; ++e)
        text.emitters.push_back(scene3dtools::SEmitterText(std::to_string(e)).String("エミッタ名", "e" + std::to_string(e)));
    const std::string ex = scene3dtools::WriteEffectEXText(text);
    const common::CInterfacePtr<IEXReader> reader = exfile::CreateTextEXReader(ex.data(), ex.size());
    varrowengine::CParticleEffect effect("bench\\aim");
    if (!effect.LoadFromEX(reader.Get())) return state.SkipWithError("the effect does not load");
    effect.GetEmitter(0)->showGizmo = true;
    const Instances top = BuildInstances(effect);
    Matrix4 identity;
    identity.SetIdentity();
    size_t lines = 0;
    for (auto _ : state) {
        varrowengine::LineList list;
        if (!varrowengine::AppendEmitterGizmos(top, 10.0f, effect, identity, list)) state.SkipWithError("no gizmos");
        lines = list.size();
    }
    state.counters["lines"] = double(lines);
    state.counters["effect_bytes"] = double(ex.size());
}
BENCHMARK(BM_EmitterGizmoOfAnAimedTrackGrowth)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
