// How the readers of hostile counts grow, one core: each benchmark runs the
// same work for n and for 2n in one iteration and shows the ratio of their
// processor times (goal: at most 2.5, where quadratic work shows 4):
// - the parents of a motion's tracks, every parent named after its child
//   (a scan for each found it last);
// - the ids of one collider of a bone file, written in falling order (each
//   went in at the front of the sorted list);
// - the evaluation order of bones listed in a shuffled order, a tree of
//   three children a bone and the same tree with every bone's parent
//   listed after it; beside them one chain listed leaf first, where the
//   order's work still grows with the bones times the chain's depth (a
//   ratio of 4, shown rather than hidden). Its 2n is the most bones a model
//   may have, so its time is the most a model's bone order can cost;
// - a frame's draw items of a particle effect whose emitters hang in one
//   chain of folders (each emitter's visibility walked the chain, finding
//   each folder by a scan);
// - a position track of n keys evaluated for 65,536 particles (a scan of
//   the keys for each), and the same keys as a Bezier path (a walk of its
//   segments for each);
// - the build and goal pull of n emitters whose particles all pull toward
//   the last emitter, named (a scan of the names for each particle, of the
//   top-level list for each pull);
// - one step of a chain of n dynamic bones under a fixed root (each bone's
//   solve turned every dynamic ancestor five times); its rows print the
//   ancestor visits of the last step.
// - the alpha of 4,096 meshes of one name looked up at a frame that n keys
//   of a motion's definition share (a walk of the keys for each).
// - a script making n instances in a loop, then deleting every other one
//   and making as many again (each made one took the lowest empty slot by a
//   scan from the first).
// Beside them, not growths: a step of a bone file at its collider limit,
// alone and as many skeletons of a scene within the scene's one budget, and
// the skeletons and the instances of k scenes within the app's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/scene3d/bench_chain.h"
#include "exdata/ex_create.h"
#include "platform/text/codepage.h"
#include "scene3d/data/bone_hierarchy.h"
#include "scene3d/data/motion_data.h"
#include "scene3d/data/pol_reader.h"
#include "scene3d/draw/mesh.h"
#include "scene3d/draw/bone_nodes.h"
#include "scene3d/particles/emitter_tracks.h"
#include "scene3d/particles/particle.h"
#include "scene3d/scene/instance.h"
#include "tools/scene3d/particle_effect_writer.h"
#include "tools/scene3d/bon_writer.h"
#include "tools/scene3d/mot_writer.h"

namespace {

using benchclock::ThreadSeconds;

// Runs prepared work for n and for 2n each iteration; only the work itself
// is timed.
void RunGrowth(benchmark::State& state, const std::function<void()>& single, const std::function<void()>& twice) {
    double singleSeconds = 0.0, twiceSeconds = 0.0;
    for (auto _ : state) {
        double start = ThreadSeconds();
        single();
        singleSeconds += ThreadSeconds() - start;
        start = ThreadSeconds();
        twice();
        twiceSeconds += ThreadSeconds() - start;
    }
    state.counters["ratio_2n_to_n"] = singleSeconds > 0.0 ? twiceSeconds / singleSeconds : 0.0;
}

std::string ParentsLastMotion(int32_t tracks) {
    scene3dtools::SMotMotion motion;
    for (int32_t t = 0; t < tracks; ++t)
        motion.tracks.push_back({"b", t, t + 1 < tracks ? t + 1 : -1, {}});
    return scene3dtools::WriteMot(motion);
}

void BM_MotionParentsGrowth(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    const std::string single = ParentsLastMotion(n), twice = ParentsLastMotion(2 * n);
    const auto load = [&state](const std::string& image) {
        return [&state, &image] {
            common::CInterfacePtr<varrowengine::CMotionData> data(new varrowengine::CMotionData("bench/m", nullptr));
            if (!data->Load(image.data(), image.size(), nullptr)) state.SkipWithError("no load");
        };
    };
    RunGrowth(state, load(single), load(twice));
}
BENCHMARK(BM_MotionParentsGrowth)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

void BM_InstancesMadeAndDeletedGrowth(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    const auto churn = [&state](int32_t count) {
        return [&state, count] {
            varrowengine::CInstanceList list(nullptr);
            for (int32_t i = 0; i < count; ++i) list.Add(nullptr);
            for (int32_t i = 0; i < count; i += 2) list.ClearSlot(i);
            for (int32_t i = 0; i < count; i += 2)
                if (list.Add(nullptr) != i) state.SkipWithError("a slot not the lowest empty one");
        };
    };
    RunGrowth(state, churn(n), churn(2 * n));
}
BENCHMARK(BM_InstancesMadeAndDeletedGrowth)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond);

std::string FallingIdsBoneFile(int32_t ids) {
    scene3dtools::SBonFile file;
    file.bones.resize(1);
    scene3dtools::SBonCollider collider;
    for (int32_t i = ids; i > 0; --i) collider.ids.push_back(i);
    file.colliders.push_back(collider);
    return scene3dtools::WriteBon(file);
}

void BM_ColliderIdsGrowth(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    const std::string single = FallingIdsBoneFile(n), twice = FallingIdsBoneFile(2 * n);
    const std::vector<int32_t> parents{-1};
    const auto build = [&state, &parents](const std::string& file) {
        return [&state, &parents, &file] {
            varrowengine::CBoneHierarchy bones;
            if (!bones.Build(parents, file.data(), file.size())) state.SkipWithError("no build");
        };
    };
    RunGrowth(state, build(single), build(twice));
}
BENCHMARK(BM_ColliderIdsGrowth)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

// A tree of three children a bone, its bones listed in a shuffled order;
// parentsLast lists each bone's parent after it instead; a chain is one
// child a bone, listed leaf first.
std::vector<int32_t> ShuffledTree(int32_t bones, bool parentsLast, bool chain) {
    if (chain) {
        std::vector<int32_t> parents(static_cast<size_t>(bones));
        for (int32_t b = 0; b < bones; ++b) parents[static_cast<size_t>(b)] = b + 1 < bones ? b + 1 : -1;
        return parents;
    }
    std::vector<int32_t> slot(static_cast<size_t>(bones));
    std::iota(slot.begin(), slot.end(), 0);
    if (parentsLast) {
        std::reverse(slot.begin(), slot.end());
    } else {
        uint32_t seed = 7;
        for (size_t i = slot.size(); i-- > 1;) {
            seed = seed * 1664525u + 1013904223u;
            std::swap(slot[i], slot[(seed >> 8) % (i + 1)]);
        }
    }
    std::vector<int32_t> parents(static_cast<size_t>(bones));
    for (int32_t b = 0; b < bones; ++b)
        parents[static_cast<size_t>(slot[static_cast<size_t>(b)])] = b == 0 ? -1 : slot[static_cast<size_t>((b - 1) / 3)];
    return parents;
}

void BM_BoneOrderGrowth(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    const bool parentsLast = state.range(1) != 0, chain = state.range(1) == 2;
    const std::vector<int32_t> single = ShuffledTree(n, parentsLast, chain),
                               twice = ShuffledTree(2 * n, parentsLast, chain);
    const auto order = [&state](const std::vector<int32_t>& parents) {
        return [&state, &parents] {
            std::vector<varrowengine::CBone> bones;
            std::vector<varrowengine::CBone*> nodes;
            if (!varrowengine::OrderBoneNodes(parents, bones, nodes)) state.SkipWithError("no order");
        };
    };
    RunGrowth(state, order(single), order(twice));
}
// Every 2n within the most bones a model may have.
constexpr int64_t kHalfBoneLimit = int64_t{varrowengine::CPOLReader::kMaxBones / 2};
BENCHMARK(BM_BoneOrderGrowth)->Args({kHalfBoneLimit / 4, 0})->Args({kHalfBoneLimit, 0})
    ->Args({kHalfBoneLimit / 4, 1})->Args({kHalfBoneLimit, 1})->Args({kHalfBoneLimit, 2})
    ->Unit(benchmark::kMillisecond);

std::unique_ptr<varrowengine::CParticleEffect> GrowthEffect(const scene3dtools::SEffectText& text) {
    const std::string ex = scene3dtools::WriteEffectEXText(text);
    const common::CInterfacePtr<IEXReader> reader = exfile::CreateTextEXReader(ex.data(), ex.size());
    auto effect = std::make_unique<varrowengine::CParticleEffect>("bench\\growth");
    if (!effect->LoadFromEX(reader.Get())) return nullptr;
    return effect;
}

// n emitters of no particles, each in the folder before it.
std::unique_ptr<varrowengine::CParticleEffect> FolderChainEffect(int32_t emitters) {
    scene3dtools::SEffectText text;
    for (int32_t i = 1; i <= emitters; ++i) {
        text.emitters.emplace_back(std::to_string(i));
        text.emitters.back().Int("個数", 0);
        if (i > 1) text.emitters.back().Int("ParentFolderUID", i - 1);
    }
    return GrowthEffect(text);
}

void BM_ParticleFolderChainGrowth(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    const auto single = FolderChainEffect(n), twice = FolderChainEffect(2 * n);
    if (!single || !twice) {
        state.SkipWithError("no effect");
        return;
    }
    using Instances = std::vector<std::unique_ptr<varrowengine::CEmitterInstance>>;
    const auto build = [](const varrowengine::CParticleEffect& effect) {
        varrowengine::SParticleBuild b;
        b.effect = &effect;
        Instances top;
        (void)varrowengine::CreateTopLevelEmitters(b, top);
        return top;
    };
    const Instances singleTop = build(*single), twiceTop = build(*twice);
    const auto draw = [&state](const Instances& top, const varrowengine::CParticleEffect& effect) {
        return [&state, &top, &effect] {
            varrowengine::CParticleBatchList list;
            if (!varrowengine::BuildTopLevelDrawItems(top, 0.0f, varrowengine::SParticleOwner{}, effect,
                                                      varrowengine::SParticleCamera{}, list))
                state.SkipWithError("no draw");
        };
    };
    RunGrowth(state, draw(singleTop, *single), draw(twiceTop, *twice));
}
BENCHMARK(BM_ParticleFolderChainGrowth)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// An effect of n emitters and one of 2n loaded from their definition trees
// (the emitter list was asked for its i-th sub-tree, a walk from the first
// each time: 64,000 emitters took 16 s).
void BM_ParticleEffectLoadGrowth(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    const auto text = [](int32_t emitters) {
        scene3dtools::SEffectText effect;
        for (int32_t i = 1; i <= emitters; ++i) effect.emitters.emplace_back(std::to_string(i));
        return scene3dtools::WriteEffectEXText(effect);
    };
    const std::string single = text(n), twice = text(2 * n);
    const auto load = [&state](const std::string& ex) {
        const common::CInterfacePtr<IEXReader> reader = exfile::CreateTextEXReader(ex.data(), ex.size());
        return [&state, reader] {
            varrowengine::CParticleEffect effect("bench\\load");
            if (!effect.LoadFromEX(reader.Get())) state.SkipWithError("no effect");
            benchmark::DoNotOptimize(effect.GetEmitterCount());
        };
    };
    RunGrowth(state, load(single), load(twice));
}
BENCHMARK(BM_ParticleEffectLoadGrowth)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

// A position track of n keys and one of 2n read 65,536 times each; a
// Bezier path's segments are searched as its keys are.
void RunKeyTrackGrowth(benchmark::State& state, bool bezierPath) {
    const auto n = static_cast<int32_t>(state.range(0));
    const auto keyed = [bezierPath](int32_t keys) {
        scene3dtools::SEffectText text;
        std::vector<std::vector<double>> rows;
        for (int32_t k = 0; k < keys; ++k) rows.push_back({double(k), 1, double(k % 7), 0, 0});
        text.emitters.emplace_back("1");
        text.emitters.back().Int("個数", 0);
        if (bezierPath) text.emitters.back().Int("移动类型", 1);
        text.emitters.back().Keys("位置列表", rows);
        return GrowthEffect(text);
    };
    const auto single = keyed(n), twice = keyed(2 * n);
    if (!single || !twice) {
        state.SkipWithError("no effect");
        return;
    }
    const auto evaluate = [](const varrowengine::CParticleEffect& effect, int32_t keys) {
        return [&effect, keys] {
            float sum = 0.0f;
            for (int32_t p = 0; p < 65536; ++p)
                sum += varrowengine::EvaluatePositionTrack(*effect.GetEmitter(0), float(p % keys) + 0.5f).x;
            benchmark::DoNotOptimize(sum);
        };
    };
    RunGrowth(state, evaluate(*single, n), evaluate(*twice, 2 * n));
}

void BM_ParticleKeyTrackGrowth(benchmark::State& state) { RunKeyTrackGrowth(state, false); }
BENCHMARK(BM_ParticleKeyTrackGrowth)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// A holder given its motion directly, without a manager.
class CGrowthMotionRef final : public varrowengine::CMotionRef {
public:
    explicit CGrowthMotionRef(common::CInterfacePtr<varrowengine::CMotionData> motion) {
        Set(std::move(motion), "growth");
    }
};

// A chain along z under a fixed root, every other bone dynamic, two
// frames stepped so that the matrices and previous positions are real.
struct SGrowthChain {
    std::unique_ptr<CGrowthMotionRef> ref;
    varrowengine::CBoneHierarchy bones;

    explicit SGrowthChain(int32_t length) {
        const std::string image = benchscene3d::ChainMotionImage(length);
        common::CInterfacePtr<varrowengine::CMotionData> motion(new varrowengine::CMotionData("bench/chain", nullptr));
        motion->Load(image.data(), image.size(), nullptr);
        ref = std::make_unique<CGrowthMotionRef>(motion);
        scene3dtools::SBonFile file;
        file.bones.resize(static_cast<size_t>(length));
        for (int32_t b = 1; b < length; ++b) file.bones[static_cast<size_t>(b)].dynamic = 1;
        const std::string bon = scene3dtools::WriteBon(file);
        std::vector<int32_t> parents;
        for (int32_t b = 0; b < length; ++b) parents.push_back(b - 1);
        bones.Build(parents, bon.data(), bon.size());
        bones.ApplyMotion(0.0f, *ref, 16);
        bones.ApplyMotion(0.0f, *ref, 16);
    }
};

void BM_DynamicChainGrowth(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    SGrowthChain single(n), twice(2 * n);
    const auto step = [](SGrowthChain& chain) {
        return [&chain] {
            chain.bones.ApplyMotion(0.0f, *chain.ref, 16);
            benchmark::DoNotOptimize(chain.bones.GetMatrices().data());
        };
    };
    RunGrowth(state, step(single), step(twice));
    state.counters["visits_n"] = double(single.bones.GetLastSolveVisits());
    state.counters["visits_2n"] = double(twice.bones.GetLastSolveVisits());
}
BENCHMARK(BM_DynamicChainGrowth)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// A bone file at its collider limit: touching spheres on the child of two
// dynamic bones, each pair's solve taking the step's budget of visits until
// it is spent (before the limits, 838,858 of them took 72 ms a frame).
std::shared_ptr<const varrowengine::SBoneFile> CollidersAtTheLimit() {
    const std::string bon =
        scene3dtools::WriteBon(scene3dtools::TouchingSpheres(2, varrowengine::CBoneHierarchy::kMaxColliders));
    varrowengine::CBoneHierarchy::SRefused refused;
    return varrowengine::CBoneHierarchy::ReadBoneFile(bon.data(), bon.size(), refused);
}

// The two-bone motion the skeletons of that file play.
common::CInterfacePtr<varrowengine::CMotionData> CollidersMotion() {
    const std::string image = benchscene3d::ChainMotionImage(2);
    common::CInterfacePtr<varrowengine::CMotionData> motion(new varrowengine::CMotionData("bench/colliders", nullptr));
    motion->Load(image.data(), image.size(), nullptr);
    return motion;
}

// Frames at frame 0 and 1 of the motion in turn, each a call of step, which
// gives the frame's work. Printed: the last frame's work and the stepping
// thread's processor time a frame.
void RunBoneFrames(benchmark::State& state, const std::function<int64_t(float)>& step) {
    float frame = 0.0f;
    int64_t work = 0;
    double cpuMs = 0.0;
    for (auto _ : state) {
        const double cpu0 = benchclock::ThreadSeconds();
        work = step(frame);
        cpuMs += (benchclock::ThreadSeconds() - cpu0) * 1000.0;
        frame = frame == 0.0f ? 1.0f : 0.0f;
    }
    state.counters["work"] = double(work);
    state.counters["frame_cpu_ms"] = cpuMs / double(state.iterations());
}

// Steps of the skeletons of that file, perScene of them in each scene (a
// scene's instances of one model), all within the scene's one budget of
// work when budgeted (each took its own budget before, about 3.5 ms each),
// and the scenes' within the app's, twice a scene's, which they share as
// the views of the app's scenes do. Printed: the first skeleton's visits,
// the work of a step of all the scenes and the stepping thread's processor
// time for it.
void RunCollidersAtTheLimit(benchmark::State& state, size_t scenes, size_t perScene, bool budgeted) {
    const CGrowthMotionRef ref(CollidersMotion());
    const std::shared_ptr<const varrowengine::SBoneFile> file = CollidersAtTheLimit();
    std::vector<std::unique_ptr<varrowengine::CBoneHierarchy>> skeletons;
    for (size_t i = 0; i < scenes * perScene; ++i) {
        skeletons.push_back(std::make_unique<varrowengine::CBoneHierarchy>());
        if (!file || !skeletons.back()->Build(std::vector<int32_t>{-1, 0}, file))
            return state.SkipWithError("the bone file at the limit was refused");
    }
    varrowengine::CBoneStepBudget app(2 * varrowengine::CBoneStepBudget::kSceneWork);
    std::vector<varrowengine::CBoneStepBudget> budgets(scenes);
    for (auto& budget : budgets) budget.ShareWith(&app);
    RunBoneFrames(state, [&](float frame) {
        int64_t work = 0;
        for (size_t k = 0; k < scenes; ++k) {
            budgets[k].BeginStep();
            for (size_t i = k * perScene; i < (k + 1) * perScene; ++i) {
                skeletons[i]->ApplyMotion(frame, ref, 16, budgeted ? &budgets[k] : nullptr);
                work += skeletons[i]->GetLastStepWork();
                benchmark::DoNotOptimize(skeletons[i]->GetMatrices().data());
            }
        }
        return work;
    });
    state.counters["visits"] = double(skeletons.front()->GetLastSolveVisits());
}

// One skeleton: its own budget of visits.
void BM_BoneFileCollidersAtTheLimit(benchmark::State& state) { RunCollidersAtTheLimit(state, 1, 1, false); }
BENCHMARK(BM_BoneFileCollidersAtTheLimit)->Unit(benchmark::kMillisecond);

// A scene's many instances: the scene's budget, whatever their number.
void BM_SceneBoneStepAtTheBudget(benchmark::State& state) {
    RunCollidersAtTheLimit(state, 1, static_cast<size_t>(state.range(0)), true);
}
BENCHMARK(BM_SceneBoneStepAtTheBudget)->Arg(2)->Arg(64)->Arg(2048)->Unit(benchmark::kMillisecond);

// k scenes, as the 3D layers of one saved GUI state would make them, each of
// two skeletons (model particles of a small state, each skeleton its own),
// each scene at its budget: the app's holds them together (each took its
// own before: 32 layers 247 ms a frame).
void BM_LayersBoneStepAtTheirBudgets(benchmark::State& state) {
    RunCollidersAtTheLimit(state, static_cast<size_t>(state.range(0)), 2, true);
}
BENCHMARK(BM_LayersBoneStepAtTheirBudgets)->Arg(1)->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

// k scenes' instance lists, as the 3D layers of one saved GUI state would
// load them, each of two instances whose skeletons are of that file, each
// list at its own budget and all within the app's, as the app hands it to
// every scene it makes (each list took its own before: 7.8, 15.5, 59.8 and
// 222 ms a frame for 1, 2, 8 and 32 scenes). A frame of them all steps every
// list once. Printed: the work of a frame of all the lists and the stepping
// thread's processor time for it.
void BM_LayersInstanceBoneStepAtTheirBudgets(benchmark::State& state) {
    const auto scenes = static_cast<size_t>(state.range(0));
    const common::CInterfacePtr<varrowengine::CMotionData> motion = CollidersMotion();
    const std::shared_ptr<const varrowengine::SBoneFile> file = CollidersAtTheLimit();
    const auto app = std::make_shared<varrowengine::CBoneStepBudget>(varrowengine::CBoneStepBudget::kAppWork);
    std::vector<std::unique_ptr<varrowengine::CInstanceList>> lists;
    for (size_t k = 0; k < scenes; ++k) {
        lists.push_back(std::make_unique<varrowengine::CInstanceList>(nullptr));
        lists.back()->ShareBoneBudget(app);
        for (int32_t i = 0; i < 2; ++i) {
            varrowengine::CInstance& instance = *lists.back()->GetAt(lists.back()->Add(nullptr));
            instance.GetMotion().ref = std::make_unique<CGrowthMotionRef>(motion);
            if (!file || !instance.GetBones().Build(std::vector<int32_t>{-1, 0}, file))
                return state.SkipWithError("the bone file at the limit was refused");
        }
    }
    RunBoneFrames(state, [&](float frame) {
        int64_t work = 0;
        for (const auto& list : lists) {
            for (int32_t i = 0; i < list->GetCount(); ++i) list->GetAt(i)->GetMotion().frame = frame;
            list->Update(16, 1);
            for (int32_t i = 0; i < list->GetCount(); ++i) {
                work += list->GetAt(i)->GetBones().GetLastStepWork();
                benchmark::DoNotOptimize(list->GetAt(i)->GetBones().GetMatrices().data());
            }
        }
        return work;
    });
}
BENCHMARK(BM_LayersInstanceBoneStepAtTheirBudgets)->Arg(1)->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

// k scenes (each 3D layer of a saved GUI state makes one), each at its
// bound of bones: 64 instances of a chain of 4,096 bones playing a motion of
// as many tracks, posed by the scene's step each frame, drawn or not, the
// scenes sharing the app's budget of bones posed as the app's do (range 1
// 0: each its own alone). Printed: the posing thread's processor time a
// frame for all the scenes.
void BM_LayersInstancePosingAtTheBound(benchmark::State& state) {
    const auto scenes = static_cast<size_t>(state.range(0));
    const auto app = std::make_shared<varrowengine::CBoneStepBudget>(varrowengine::CInstanceList::kAppPoseWork);
    constexpr int32_t kBones = 4096;
    const std::string image = benchscene3d::ChainMotionImage(kBones);
    common::CInterfacePtr<varrowengine::CMotionData> motion(new varrowengine::CMotionData("bench/chain", nullptr));
    if (!motion->Load(image.data(), image.size(), nullptr)) return state.SkipWithError("the motion does not load");
    std::vector<int32_t> parents;
    for (int32_t b = 0; b < kBones; ++b) parents.push_back(b - 1);
    std::vector<std::unique_ptr<varrowengine::CInstanceList>> lists;
    for (size_t k = 0; k < scenes; ++k) {
        lists.push_back(std::make_unique<varrowengine::CInstanceList>(nullptr));
        if (state.range(1)) lists.back()->SharePoseBudget(app);
        for (int32_t i = 0; i < 64; ++i) {
            varrowengine::CInstance& instance = *lists.back()->GetAt(lists.back()->Add(nullptr));
            instance.GetMotion().ref = std::make_unique<CGrowthMotionRef>(motion);
            if (!instance.GetBones().Build(parents, nullptr, 0)) return state.SkipWithError("no skeleton");
        }
    }
    RunBoneFrames(state, [&](float frame) {
        for (const auto& list : lists) {
            for (int32_t i = 0; i < list->GetCount(); ++i) list->GetAt(i)->GetMotion().frame = frame;
            list->Update(16, 1);
            benchmark::DoNotOptimize(list->GetAt(0)->GetBones().GetMatrices().data());
        }
        return int64_t{0};
    });
    state.counters["bones"] = double(scenes) * 64.0 * kBones;
}
BENCHMARK(BM_LayersInstancePosingAtTheBound)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({4, 1})
    ->Args({8, 1})
    ->Unit(benchmark::kMillisecond);

// A position track of n keys as a Bezier path (four-key segments), evaluated
// for 65,536 particles: the walk from the first key for each.
void BM_ParticlePathGrowth(benchmark::State& state) { RunKeyTrackGrowth(state, true); }
BENCHMARK(BM_ParticlePathGrowth)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// n emitters of one particle each, every particle pulled toward the last
// emitter by name: the build found the name by a scan for each particle,
// and the goal pull the goal's instance by a scan of the top-level list.
void BM_ParticleGoalsGrowth(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    const auto goals = [](int32_t emitters) {
        scene3dtools::SEffectText text;
        for (int32_t i = 1; i <= emitters; ++i) {
            text.emitters.emplace_back(std::to_string(i));
            text.emitters.back()
                .Int("個数", 1)
                .IntArray("寿命", {40, 0})
                .String("エミッタ名", "e" + std::to_string(i))
                .Int("ゴール类型", 1)
                .String("ゴールエミッタ名", "e" + std::to_string(emitters))
                .Float("ゴール影響率", 0.1f);
        }
        return GrowthEffect(text);
    };
    const auto single = goals(n), twice = goals(2 * n);
    if (!single || !twice) {
        state.SkipWithError("no effect");
        return;
    }
    const auto buildAndPull = [&state](const varrowengine::CParticleEffect& effect) {
        return [&state, &effect] {
            varrowengine::SParticleBuild build;
            build.effect = &effect;
            std::vector<std::unique_ptr<varrowengine::CEmitterInstance>> top;
            if (!varrowengine::CreateTopLevelEmitters(build, top)) state.SkipWithError("no build");
            for (const auto& instance : top) instance->ApplyGoals(top);
        };
    };
    RunGrowth(state, buildAndPull(*single), buildAndPull(*twice));
}
BENCHMARK(BM_ParticleGoalsGrowth)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Emitters that follow a bone of their instance's parent look the bone up by
// name among the parent motion's tracks at every update: a frame of 4,096
// such emitters (a few dozen bytes of effect each) over a motion of n tracks
// named alike, asking for the last track's name, which a walk of the tracks
// finds last.
void BM_EmitterReferenceBoneLookupGrowth(benchmark::State& state) {
    const auto tracks = static_cast<int32_t>(state.range(0));
    scene3dtools::SMotMotion m;
    m.frames = 2;
    const auto nameOf = [](int32_t t) {
        std::string digits = std::to_string(t);
        return "bone" + std::string(6 - digits.size(), '0') + digits;
    };
    for (int32_t t = 0; t < tracks; ++t) {
        scene3dtools::SMotTrack track{nameOf(t), t + 1, t == 0 ? -1 : t, {}};
        track.keys.assign(2, scene3dtools::SMotKey{0.0f, 0.0f, 0.0f});
        m.tracks.push_back(track);
    }
    const std::string image = scene3dtools::WriteMot(m);
    common::CInterfacePtr<varrowengine::CMotionData> motion(new varrowengine::CMotionData("bench/named", nullptr));
    if (!motion->Load(image.data(), image.size(), nullptr)) return state.SkipWithError("the motion was refused");
    const CGrowthMotionRef ref(motion);
    const std::string wanted = nameOf(tracks - 1);
    constexpr int kEmitters = 4096;
    int64_t found = 0;
    for (auto _ : state) {
        for (int e = 0; e < kEmitters; ++e) found += ref.FindMotionIndex(wanted);
        benchmark::DoNotOptimize(found);
    }
    state.counters["mot_bytes"] = double(image.size());
}
BENCHMARK(BM_EmitterReferenceBoneLookupGrowth)->RangeMultiplier(4)->Range(1024, 16384)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A scene of n instances of a one-bone model, each playing a motion of
// 16,384 tracks (the most a motion holds; 2 keys each, about 1 MB unpacked
// and a few KB in its container), posed by the scene's step each frame,
// plainly and blended with the same motion (range 1). Such a pose fits no
// skeleton of the model, yet every track was sampled for each instance,
// twice a frame (the first pose was never taken), while the scene's budget
// of bones posed counted one bone each. Printed: the posing thread's
// processor time a frame and the instances blended.
void BM_InstancesPosingMoreTracksThanBones(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    constexpr int32_t kTracks = 16384;
    scene3dtools::SMotMotion m;
    m.frames = 2;
    for (int32_t t = 0; t < kTracks; ++t) {
        scene3dtools::SMotTrack track{"b" + std::to_string(t), t, t == 0 ? -1 : t - 1, {}};
        track.keys.assign(2, scene3dtools::SMotKey{float(t), 0.0f, 1.0f, 0.8f, 0.6f, 0.0f, 0.0f});
        m.tracks.push_back(track);
    }
    const std::string image = scene3dtools::WriteMot(m);
    common::CInterfacePtr<varrowengine::CMotionData> motion(new varrowengine::CMotionData("bench/wide", nullptr));
    if (!motion->Load(image.data(), image.size(), nullptr)) return state.SkipWithError("the motion was refused");
    varrowengine::CInstanceList list(nullptr);
    for (int32_t i = 0; i < n; ++i) {
        varrowengine::CInstance& instance = *list.GetAt(list.Add(nullptr));
        instance.GetMotion().ref = std::make_unique<CGrowthMotionRef>(motion);
        if (state.range(1)) {
            instance.GetNextMotion().ref = std::make_unique<CGrowthMotionRef>(motion);
            instance.blendMotions = true;
            instance.blendWeight = 0.5f;
        }
        if (!instance.GetBones().Build(std::vector<int32_t>{-1}, nullptr, 0)) return state.SkipWithError("no bone");
    }
    RunBoneFrames(state, [&](float frame) {
        for (int32_t i = 0; i < list.GetCount(); ++i) list.GetAt(i)->GetMotion().frame = frame + 0.5f;
        list.Update(16, 1);
        benchmark::DoNotOptimize(list.GetAt(0)->GetBones().GetMatrices().data());
        return int64_t{0};
    });
    int64_t blended = 0;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        blended += list.GetAt(i)->GetBones().GetMatrices().size() == size_t{kTracks} ? 1 : 0;
    state.counters["blended"] = double(blended);
}
BENCHMARK(BM_InstancesPosingMoreTracksThanBones)
    ->Args({128, 0})
    ->Args({256, 0})
    ->Args({128, 1})
    ->Args({256, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A motion's definition naming n frames that all read as frame 0 ("0a1",
// "0a2": a frame name is read as far as its number goes), each giving the
// alpha of the mesh "body": the draw of a model of 4,096 meshes of that name
// looks each mesh's alpha up at the motion's frame every frame, and the
// lookup walked the keys from the first (all of them at frame 0). Printed:
// the definition's bytes as text.
void BM_MeshKeyLookupsGrowth(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    constexpr int kMeshes = 4096;
    const std::string motionImage = benchscene3d::ChainMotionImage(1);
    size_t textBytes = 0;
    const auto loaded = [&](int32_t keys) {
        std::string text = platform::text::Utf8ToCodePageLossy("モーション添加数据\n* walk\n");
        const std::string entry =
            platform::text::Utf8ToCodePageLossy("\"\n*** メッシュアルファ乗算カラー\n**** body = 0.5\n");
        for (int32_t k = 0; k < keys; ++k) text += "** \"0a" + std::to_string(k) + entry;
        textBytes = text.size();
        const common::CInterfacePtr<IEXReader> tree = exfile::CreateTextEXReader(text.data(), text.size());
        common::CInterfacePtr<varrowengine::CMotionData> motion(new varrowengine::CMotionData("bench/walk", nullptr));
        if (!tree.IsValid() || !motion->Load(motionImage.data(), motionImage.size(), tree.Get()))
            motion = common::CInterfacePtr<varrowengine::CMotionData>();
        return motion;
    };
    const common::CInterfacePtr<varrowengine::CMotionData> single = loaded(n), twice = loaded(2 * n);
    if (!single.IsValid() || !twice.IsValid() || single->GetMeshAlphaKeys().at("body").size() != size_t(n))
        return state.SkipWithError("the definition was not read");
    const auto frame = [](const varrowengine::CMotionData& motion) {
        return [&motion] {
            float alpha = 0.0f;
            const auto& keys = motion.GetMeshAlphaKeys().at("body");
            for (int m = 0; m < kMeshes; ++m) alpha += varrowengine::ValueTrackAt(keys, 0.0f);
            benchmark::DoNotOptimize(alpha);
        };
    };
    RunGrowth(state, frame(*single.Get()), frame(*twice.Get()));
    state.counters["text_bytes"] = double(textBytes);
}
BENCHMARK(BM_MeshKeyLookupsGrowth)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond);

}  // namespace
