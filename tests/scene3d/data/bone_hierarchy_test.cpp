// The bone hierarchy over poly data and bone files of our writers: loading
// and the files it refuses, evaluation like the motion without a bone file,
// the dynamic step (angle limits, collider pairs, no time, a collapsed
// ancestor) and save then load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/filesystem.h"
#include "scene3d/data/bone_hierarchy.h"
#include "scene3d/data/motion_data.h"
#include "scene3d/data/poly_fixture.h"
#include "scene3d/draw/bone_nodes.h"
#include "scene3d/scene/instance.h"
#include "tools/scene3d/bon_writer.h"
#include "tools/scene3d/mot_writer.h"

namespace scene3dtest {
namespace {

using scene3dtools::SBonBone;
using scene3dtools::SBonCollider;
using scene3dtools::SBonFile;
using scene3dtools::WriteBon;
using varrowengine::CBoneHierarchy;
using varrowengine::CBoneStepBudget;

constexpr float kFileUnit = 1.0f / 0.0254f;

// One triangle weighted to the first bone, and bones of the given parents
// (ids 1, 2, ...).
scene3dtools::SPolModel BonedModel(const std::vector<int32_t>& parents) {
    scene3dtools::SPolObject o = MeshObject("body", 0, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}});
    for (auto& v : o.vertices) v.weights = {{1, 1.0f}};
    scene3dtools::SPolModel m = PlainModel(1, {o});
    for (size_t i = 0; i < parents.size(); ++i) {
        scene3dtools::SPolBone bone;
        bone.name = "bone" + std::to_string(i);
        bone.id = static_cast<int32_t>(i) + 1;
        bone.parentId = parents[i] < 0 ? -1 : parents[i] + 1;
        m.bones.push_back(bone);
    }
    return m;
}

// A chain along z, three model units a link, held still over `frames` frames.
scene3dtools::SMotMotion ChainMotion(int32_t bones, uint32_t frames = 4) {
    scene3dtools::SMotMotion motion;
    motion.frames = frames;
    for (int32_t i = 0; i < bones; ++i) {
        scene3dtools::SMotTrack track{"bone" + std::to_string(i), i + 1, i == 0 ? -1 : i, {}};
        for (uint32_t f = 0; f < frames; ++f) {
            scene3dtools::SMotKey key;
            key.z = i == 0 ? 0.0f : 3.0f * kFileUnit;
            // The root turns about y over the frames, so poses differ.
            const float half = static_cast<float>(f) * 0.1f * (i == 0 ? 1.0f : 0.0f);
            key.qw = std::cos(half);
            key.qy = std::sin(half);
            track.keys.push_back(key);
        }
        motion.tracks.push_back(track);
    }
    return motion;
}

bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Touching spheres on the child of two dynamic bones, the ids given on the
// first colliders, 65,536 each.
std::string TouchingColliders(size_t colliders, size_t ids = 0) {
    SBonFile f = scene3dtools::TouchingSpheres(2, colliders);
    for (size_t i = 0; i < ids; ++i) f.colliders[i / 65536].ids.push_back(static_cast<int32_t>(i % 65536));
    return WriteBon(f);
}

class BoneHierarchy : public PolyFixture {
protected:
    // Writes the bone file and the motion into the archive, opens the store
    // and loads the hierarchy of a model of those parents.
    bool Load(const std::vector<int32_t>& parents, const std::string& boneFile, CBoneHierarchy& bones) {
        if (!boneFile.empty()) AddPacked("chara\\hero\\hero.bone", boneFile);
        AddPacked("chara\\hero\\walk.mot", scene3dtools::WriteMot(ChainMotion(static_cast<int32_t>(parents.size()))));
        OpenStore();
        model = Build(BonedModel(parents));
        EXPECT_TRUE(model.IsValid());
        return bones.Load(model.Get(), *manager);
    }
    void Play(CBoneHierarchy& bones, int frames, int32_t elapsed = 16) {
        varrowengine::CMotionRef motion;
        ASSERT_TRUE(motion.Load("chara\\hero", "walk", *manager));
        for (int f = 0; f < frames; ++f) bones.ApplyMotion(static_cast<float>(f % 4), motion, elapsed);
    }

    PolyPtr model;
};

TEST_F(BoneHierarchy, WithoutABoneFileTheBonesFollowTheMotion) {
    CBoneHierarchy bones;
    ASSERT_TRUE(Load({-1, 0, 1}, "", bones));
    EXPECT_EQ(bones.GetFileName(), "chara\\hero\\hero.bone");
    EXPECT_FALSE(bones.HasDynamicBones());
    varrowengine::CMotionRef motion;
    ASSERT_TRUE(motion.Load("chara\\hero", "walk", *manager));
    for (const float frame : {0.0f, 1.5f, 3.0f}) {
        SCOPED_TRACE(frame);
        bones.ApplyMotion(frame, motion, 16);
        std::vector<Matrix4> expected;
        motion.Get()->SampleBlendedWorldMatrices(frame, nullptr, 0.0f, 0.0f, expected);
        ASSERT_EQ(bones.GetMatrices().size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(bones.GetMatrices()[i].m[r][c], expected[i].m[r][c], 1e-5f) << i << r << c;
    }
    // A blend writes the two motions' matrices straight into the output.
    bones.ApplyBlendedMotion(2.0f, motion, motion, 0.0f, 0.5f);
    std::vector<Matrix4> blended;
    motion.Get()->SampleBlendedWorldMatrices(2.0f, motion.Get().Get(), 0.0f, 0.5f, blended);
    ASSERT_EQ(bones.GetMatrices().size(), blended.size());
    for (size_t i = 0; i < blended.size(); ++i) EXPECT_EQ(bones.GetMatrices()[i].m[3][0], blended[i].m[3][0]);
    varrowengine::CMotionRef none;
    bones.ApplyBlendedMotion(2.0f, none, motion, 0.0f, 0.5f);
    EXPECT_EQ(bones.GetMatrices().size(), blended.size());
    // An empty bone file is no bone file.
    CBoneHierarchy again;
    EXPECT_TRUE(again.Load(model.Get(), *manager));
    EXPECT_FALSE(again.Load(nullptr, *manager));
}

// A pose fits only a skeleton of as many bones as the motion has tracks:
// for any other none is sampled (a motion of 16,384 tracks played by a model
// of one bone sampled them all twice a frame, for nothing). A blend makes a
// matrix for every track of its motions, and the scene's budget of bones
// posed counts them: instances of a one-bone model blending a motion of
// 16,384 tracks, as many as the budget holds, then one more, which keeps
// its pose and is told (each counted one bone before: 256 such instances
// took 1.3 s a frame).
TEST_F(BoneHierarchy, AMotionPosesOnlyASkeletonOfItsTracksAndABlendCountsEveryTrack) {
    constexpr int32_t kTracks = static_cast<int32_t>(varrowengine::CMotionData::kMaxTracks);
    AddPacked("chara\\hero\\walk.mot", scene3dtools::WriteMot(ChainMotion(3)));
    AddPacked("chara\\hero\\wide.mot", scene3dtools::WriteMot(ChainMotion(kTracks, 2)));
    OpenStore();
    varrowengine::CMotionRef walk, wide, none;
    ASSERT_TRUE(walk.Load("chara\\hero", "walk", *manager));
    ASSERT_TRUE(wide.Load("chara\\hero", "wide", *manager));
    const struct {
        const varrowengine::CMotionRef* motion;
        size_t bones;
        bool held;
        size_t posed;
    } poses[] = {
        {&walk, 3, true, 3}, {&walk, 1, true, 0}, {&walk, 4, true, 0},
        {&wide, 1, true, 0}, {&wide, size_t{kTracks}, true, size_t{kTracks}}, {&none, 0, false, 0},
    };
    for (const auto& c : poses) {
        SCOPED_TRACE(c.bones);
        std::vector<varrowengine::CTransform> pose(2);
        EXPECT_EQ(c.motion->SamplePose(1.5f, c.bones, pose), c.held);
        EXPECT_EQ(pose.size(), c.posed);
    }

    const int32_t fit = static_cast<int32_t>(varrowengine::CInstanceList::kMaxStateModelUnits / kTracks);
    for (const int32_t count : {fit, fit + 1}) {
        SCOPED_TRACE(count);
        TakeNotices();
        varrowengine::CInstanceList list(nullptr);
        for (int32_t i = 0; i < count; ++i) {
            varrowengine::CInstance& instance = *list.GetAt(list.Add(nullptr));
            for (varrowengine::SMotionState* state : {&instance.GetMotion(), &instance.GetNextMotion()}) {
                state->ref = std::make_unique<varrowengine::CMotionRef>();
                ASSERT_TRUE(state->ref->Load("chara\\hero", "wide", *manager));
            }
            instance.GetMotion().frame = 1.0f;
            instance.blendMotions = true;
            instance.blendWeight = 0.5f;
            ASSERT_TRUE(instance.GetBones().Build(std::vector<int32_t>{-1}, nullptr, 0));
        }
        list.Update(16, 1);
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(list.GetAt(i)->GetBones().GetMatrices().size() == size_t{kTracks}, i < fit) << i;
        EXPECT_EQ(TakeNotices().size(), count > fit ? 1u : 0u);
    }
}

TEST_F(BoneHierarchy, EveryInstanceOfAModelTakesTheOrderItsModelWorkedOutOnce) {
    // A chain listed leaf first: the order's walk costs the square of its
    // length, and a saved scene may name one model in many records.
    constexpr int32_t kChain = 64;
    std::vector<int32_t> parents(kChain);
    for (int32_t i = 0; i + 1 < kChain; ++i) parents[size_t(i)] = i + 1;
    parents.back() = -1;
    const uint64_t before = varrowengine::BoneOrderSteps();
    CBoneHierarchy first;
    ASSERT_TRUE(Load(parents, "", first));
    const uint64_t once = varrowengine::BoneOrderSteps() - before;
    EXPECT_GE(once, uint64_t(kChain) * kChain / 2);
    for (int instance = 0; instance < 3; ++instance) {
        CBoneHierarchy again;
        ASSERT_TRUE(again.Load(model.Get(), *manager));
        ASSERT_EQ(again.GetBones().size(), first.GetBones().size());
    }
    EXPECT_EQ(varrowengine::BoneOrderSteps() - before, once);
    // The same table built on its own walks it again, to the same bones.
    CBoneHierarchy built;
    ASSERT_TRUE(built.Build(parents, nullptr));
    EXPECT_EQ(varrowengine::BoneOrderSteps() - before, 2 * once);
    for (size_t i = 0; i < built.GetBones().size(); ++i)
        EXPECT_EQ(built.GetBones()[i].parentIndex, first.GetBones()[i].parentIndex);
}

TEST_F(BoneHierarchy, RefusedBoneFilesAndParentCycles) {
    SBonFile good;
    good.bones.resize(4);
    good.colliders = {SBonCollider{0, {0, 0, 0}, {0, 0, 0}, 1.0f, 1, {5, 3, 5, 1}, {}}};
    const std::string goodImage = WriteBon(good);
    const struct {
        const char* what;
        SBonFile file;
    } cases[] = {
        {"three bones for four", [&] { SBonFile f = good; f.bones.resize(3); return f; }()},
        {"another tag", [&] { SBonFile f = good; f.tag = "BOM"; return f; }()},
        {"version 1", [&] { SBonFile f = good; f.version = 1; return f; }()},
        {"cut in the bones", [&] { SBonFile f = good; f.truncateTo = 60; return f; }()},
        {"cut in the ids", [&] { SBonFile f = good; f.truncateTo = goodImage.size() - 2; return f; }()},
        {"negative id count", [&] { SBonFile f = good; f.colliders[0].idCount = -1; return f; }()},
        {"ids past the bytes", [&] { SBonFile f = good; f.colliders[0].idCount = 0x40000000; return f; }()},
        {"colliders past the bytes", [&] { SBonFile f = good; f.colliderCount = 0x7FFFFFFF; return f; }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        CBoneHierarchy bones;
        EXPECT_FALSE(Load({-1, 0, 1, 2}, WriteBon(c.file), bones));
        EXPECT_TRUE(bones.GetBones().empty());
        TearDown();
    }
    {
        SetUp();
        // A negative collider count means none; ids are kept sorted, once.
        SBonFile none = good;
        none.colliderCount = -2;
        CBoneHierarchy bones;
        EXPECT_TRUE(Load({-1, 0, 1, 2}, WriteBon(none), bones));
        EXPECT_TRUE(bones.GetColliders().empty());
        ASSERT_TRUE(bones.Load(model.Get(), *manager));
        TearDown();
    }
    SetUp();
    CBoneHierarchy bones;
    ASSERT_TRUE(Load({-1, 0, 1, 2}, goodImage, bones));
    ASSERT_EQ(bones.GetColliders().size(), 1u);
    EXPECT_EQ(bones.GetColliders()[0].ids, (std::vector<int32_t>{1, 3, 5}));
    EXPECT_EQ(bones.GetColliders()[0].boneIndex, 1);
    TearDown();

    // Bones 1 and 2 name each other as parents.
    SetUp();
    CBoneHierarchy cycle;
    EXPECT_FALSE(Load({-1, 2, 1}, "", cycle));
}

// Every step tests each collider against the next and solves the bone of a
// pair that touches: a bone file of a few KB packed held hundreds of
// thousands of them on two bones and took most of a frame each step. At the
// limits a file loads and a step stays within its budget of solve visits
// (about 3 ms); one collider or id past them refuses the file with one
// notice naming it, and the script cannot save a file its load would refuse.
TEST_F(BoneHierarchy, BoneFilesPastTheirCollidersOrIdsAreRefusedNamingThem) {
    constexpr size_t kColliders = CBoneHierarchy::kMaxColliders;
    constexpr size_t kIds = CBoneHierarchy::kMaxColliderIds;
    const auto notice = [](const char* what, size_t count, size_t limit) {
        return Cp("BON数据【 chara\\hero\\hero.bone 】の" + std::string(what) + "が多すぎるため（" +
                  std::to_string(count) + (limit == kIds ? " 個以上" : " 個") + "、上限 " + std::to_string(limit) +
                  " 個）、読み込みません");
    };
    const struct {
        const char* what;
        size_t colliders, ids;
        std::vector<std::string> notices;
    } cases[] = {
        {"colliders at the limit", kColliders, 0, {}},
        {"one collider past", kColliders + 1, 0, {notice("コリジョン", kColliders + 1, kColliders)}},
        {"ids at the limit", 4, kIds, {}},
        {"one id past", 5, kIds + 1, {notice("コリジョンID", kIds + 1, kIds)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // The model's loose folder, where a save goes.
        WriteLoose("chara/hero/notes.txt", "x");
        TakeNotices();
        CBoneHierarchy bones;
        EXPECT_EQ(Load({-1, 0}, TouchingColliders(c.colliders, c.ids), bones), c.notices.empty());
        EXPECT_EQ(TakeNotices(), c.notices);
        if (!c.notices.empty()) {
            EXPECT_TRUE(bones.GetColliders().empty());
            TearDown();
            continue;
        }
        ASSERT_EQ(bones.GetColliders().size(), c.colliders);
        // A step's solves stop at the budget a frame may spend on them, one
        // solve's passes over (16,383 touching pairs would visit 81,915).
        varrowengine::CMotionRef motion;
        ASSERT_TRUE(motion.Load("chara\\hero", "walk", *manager));
        int64_t most = 0;
        for (int f = 0; f < 3; ++f) {
            bones.ApplyMotion(static_cast<float>(f), motion, 16);
            most = std::max(most, bones.GetLastSolveVisits());
        }
        EXPECT_LE(most, 16384 + 5 * 64);
        // What the script adds past what a load takes is not saved.
        EXPECT_TRUE(bones.Save(*manager));
        if (c.ids == 0) {
            bones.GetColliders().emplace_back();
        } else {
            bones.GetColliders().back().ids.push_back(-1);
        }
        EXPECT_FALSE(bones.Save(*manager));
        TearDown();
    }
}

// A collider's ids are the list that adding them one at a time, each new one
// at its sorted place and repeats dropped, gives.
TEST(BoneColliderIds, AreThoseAddedOneAtATimeInSortedPlaces) {
    std::vector<std::vector<int32_t>> lists = {
        {},
        {7},
        {5, 3, 5, 1},
        {2, 2, 2, 2},
        {-1, 0, -2147483647 - 1, 2147483647, 0, -1},
        {9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
    };
    uint32_t seed = 5;
    for (int n = 0; n < 30; ++n) {
        std::vector<int32_t> ids;
        for (int i = 0; i < n * 7; ++i) {
            seed = seed * 1664525u + 1013904223u;
            ids.push_back(static_cast<int32_t>((seed >> 8) % 40) - 20);
        }
        lists.push_back(ids);
    }
    const std::vector<int32_t> parents{-1};
    for (const auto& ids : lists) {
        std::vector<int32_t> want;
        for (const int32_t id : ids) {
            const auto at = std::lower_bound(want.begin(), want.end(), id);
            if (at == want.end() || *at != id) want.insert(at, id);
        }
        SBonFile file;
        file.bones.resize(1);
        file.colliders.resize(2);
        file.colliders[1].ids = ids;
        const std::string image = WriteBon(file);
        CBoneHierarchy bones;
        ASSERT_TRUE(bones.Build(parents, image.data(), image.size()));
        ASSERT_EQ(bones.GetColliders().size(), 2u);
        EXPECT_TRUE(bones.GetColliders()[0].ids.empty());
        EXPECT_EQ(bones.GetColliders()[1].ids, want) << ids.size() << " ids";
    }
}

TEST_F(BoneHierarchy, ADynamicChainTurnsItsDynamicAncestorsWithinTheirLimits) {
    // root - a - b: a and b dynamic, root not. Gravity pulls b down and a
    // turns about x; a's limit keeps that turn within 10 degrees.
    for (const bool limited : {false, true}) {
        SCOPED_TRACE(limited);
        SetUp();
        SBonFile file;
        file.bones.resize(3);
        file.bones[1].dynamic = file.bones[2].dynamic = 1;
        if (limited) {
            file.bones[1].minimum[0] = -10.0f;
            file.bones[1].maximum[0] = 10.0f;
        }
        CBoneHierarchy bones;
        ASSERT_TRUE(Load({-1, 0, 1}, WriteBon(file), bones));
        EXPECT_TRUE(bones.HasDynamicBones());
        varrowengine::CMotionRef motion;
        ASSERT_TRUE(motion.Load("chara\\hero", "walk", *manager));
        float largest = 0.0f;
        for (int f = 0; f < 30; ++f) {
            bones.ApplyMotion(0.0f, motion, 100);
            const Vector3 angles = bones.GetBones()[1].local.rotation.ToEulerDegrees();
            largest = std::max(largest, std::fabs(angles.x));
            EXPECT_LE(std::fabs(angles.x), limited ? 10.0f + 1e-3f : 180.0f);
        }
        if (limited) {
            EXPECT_NEAR(largest, 10.0f, 1e-3f);
        } else {
            EXPECT_GT(largest, 10.0f);
        }
        // The root is not dynamic: the motion's pose, untouched.
        const Quaternion root = bones.GetBones()[0].local.rotation;
        EXPECT_EQ((std::vector<float>{root.x, root.y, root.z, root.w}), (std::vector<float>{0, 0, 0, 1}));
        // b has no dynamic descendant: only a turned.
        const Quaternion b = bones.GetBones()[2].local.rotation;
        EXPECT_EQ(b.w, 1.0f);
        EXPECT_GT(bones.GetLastSolveVisits(), 0);
        TearDown();
    }
}

// A rig as games have them: a fixed root turning about y, three chains of
// eight dynamic bones hanging from it (the second with limits), colliders
// on two tips that meet. Its poses after six frames, as the solve gave
// them before its depth and visits were bounded.
TEST_F(BoneHierarchy, ARealRigMovesAsBeforeTheSolveWasBounded) {
    std::vector<int32_t> parents{-1};
    SBonFile file;
    file.bones.resize(25);
    for (int32_t chain = 0; chain < 3; ++chain)
        for (int32_t k = 0; k < 8; ++k) {
            const int32_t b = 1 + chain * 8 + k;
            parents.push_back(k == 0 ? 0 : b - 1);
            file.bones[static_cast<size_t>(b)].dynamic = 1;
            if (chain == 1) {
                file.bones[static_cast<size_t>(b)].minimum[2] = -20.0f;
                file.bones[static_cast<size_t>(b)].maximum[2] = 20.0f;
            }
        }
    file.colliders = {SBonCollider{0, {0, 0, 0}, {0, 0, 0}, 4.0f, 8, {}, {}},
                      SBonCollider{0, {0, 0, 0}, {0, 0, 0}, 4.0f, 24, {}, {}}};
    CBoneHierarchy bones;
    ASSERT_TRUE(Load(parents, WriteBon(file), bones));
    Play(bones, 6, 16);
    std::vector<float> rotations;
    for (const auto& bone : bones.GetBones())
        for (const float v : {bone.local.rotation.x, bone.local.rotation.y, bone.local.rotation.z, bone.local.rotation.w})
            rotations.push_back(v);
    const std::vector<float> before = {
        0, 0.0998334214, 0, 0.995004177,
        -0.309486151, -0.201780081, 0.904446483, -0.213259712,
        -0.0664975271, 0.956551075, -0.266118109, 0.0988396928,
        0.401391506, 0.501101375, 0.750488937, -0.156680211,
        0.247991502, 0.503963292, 0.585040629, 0.585020244,
        0.140004829, 0.883888781, 0.425150573, -0.135595575,
        -0.147501841, 0.862918913, 0.0720330924, 0.477938652,
        0.0306710135, 0.650757968, 0.0220101662, 0.7583462,
        0, 0, 0, 1,
        -0.300020874, 0.0830811933, -0.155465558, 0.937504888,
        0.943217158, 0.123409659, -0.291945398, -0.0993946269,
        0.880028665, 0.0196079947, -0.281141073, -0.382262737,
        0.859380245, 0.251646668, 0.33506602, -0.293036342,
        0.614445508, 0.0343819223, -0.241800919, 0.750204623,
        -0.68046397, 0.15806599, -0.0880339369, 0.710094333,
        0.718737006, 0.35993132, -0.337092757, 0.490137756,
        0, 0, 0, 1,
        0.196859986, 0.677500427, -0.203180924, 0.678938031,
        -0.509670317, -0.277730972, 0.782715738, -0.224628046,
        0.534244955, -0.0211307835, -0.0135663329, 0.844956696,
        -0.187890783, 0.791822791, -0.287327945, 0.505130112,
        0.142605856, -0.53950882, 0.0681280494, 0.827014089,
        0.0429205261, 0.958199441, -0.0125247445, 0.282585919,
        0.393873334, 0.202998012, -0.0459318198, 0.895290911,
        0, 0, 0, 1
    };
    ASSERT_EQ(rotations.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(rotations[i], before[i], 1e-5f) << "value " << i;
}

// The dynamic bones of a scene's instances step within one budget of work
// together: each instance of a model whose bone file is dynamic solves in
// every step, and thousands of them cost each one's budget again. Within it
// every hierarchy steps as it does alone; past it the last ones' solves and
// collider tests are left out for the step, told once for the scene with a
// notice naming the file. The budget leaves a few characters with chains of
// 80 dynamic bones solved whole.
TEST_F(BoneHierarchy, AScenesHierarchiesStepWithinOneBudgetTellingItOnce) {
    constexpr size_t kInstances = 3;
    std::vector<std::unique_ptr<CBoneHierarchy>> alone, budgeted;
    for (size_t i = 0; i < 2 * kInstances; ++i) (i < kInstances ? alone : budgeted).push_back(std::make_unique<CBoneHierarchy>());
    // Their last work items are collider tests of one unit each (a step's
    // solves stop at their own budget first), so one unit less leaves one out.
    ASSERT_TRUE(Load({-1, 0}, TouchingColliders(CBoneHierarchy::kMaxColliders), *alone[0]));
    varrowengine::CMotionRef motion;
    ASSERT_TRUE(motion.Load("chara\\hero", "walk", *manager));
    const auto notice = [](int64_t work) {
        return Cp("BON数据【 chara\\hero\\hero.bone 】で、シーンの動的ボーンの計算が１ステップの上限（" +
                  std::to_string(work) + "）を超えたため、そのステップの残りの計算を省きます");
    };
    for (const bool past : {false, true}) {
        SCOPED_TRACE(past);
        for (size_t i = 0; i < 2 * kInstances; ++i) {
            CBoneHierarchy& bones = i < kInstances ? *alone[i] : *budgeted[i - kInstances];
            ASSERT_TRUE(bones.Load(model.Get(), *manager));
            for (int f = 0; f < 2; ++f) bones.ApplyMotion(static_cast<float>(f), motion, 16);
        }
        int64_t total = 0;
        for (auto& bones : alone) {
            bones->ApplyMotion(2.0f, motion, 16);
            total += bones->GetLastStepWork();
        }
        TakeNotices();
        CBoneStepBudget budget(past ? total - 1 : total);
        for (auto& bones : budgeted) bones->ApplyMotion(2.0f, motion, 16, &budget);
        EXPECT_EQ(budget.GetLeft(), 0);
        for (size_t i = 0; i < kInstances; ++i) {
            SCOPED_TRACE(i);
            const bool cut = past && i + 1 == kInstances;
            EXPECT_EQ(budgeted[i]->GetLastStepWork(), alone[i]->GetLastStepWork() - (cut ? 1 : 0));
            if (!cut)
                EXPECT_EQ(std::memcmp(budgeted[i]->GetMatrices().data(), alone[i]->GetMatrices().data(),
                                      alone[i]->GetMatrices().size() * sizeof(Matrix4)),
                          0);
        }
        EXPECT_EQ(TakeNotices(), past ? std::vector<std::string>{notice(total - 1)} : std::vector<std::string>{});
        // Every step has the budget again, the first instances taking it
        // first; the limit is not told again.
        budget.BeginStep();
        for (auto& bones : budgeted) bones->ApplyMotion(3.0f, motion, 16, &budget);
        EXPECT_GT(budgeted[0]->GetLastStepWork(), 0);
        EXPECT_EQ(TakeNotices().size(), 0u);
    }
    // A chain of 80 dynamic bones solved whole, in three instances.
    SetUp();
    SBonFile chain;
    chain.bones.resize(81);
    std::vector<int32_t> parents;
    for (int32_t b = 0; b <= 80; ++b) {
        parents.push_back(b - 1);
        if (b > 0) chain.bones[static_cast<size_t>(b)].dynamic = 1;
    }
    CBoneHierarchy tail;
    ASSERT_TRUE(Load(parents, WriteBon(chain), tail));
    ASSERT_TRUE(motion.Load("chara\\hero", "walk", *manager));
    int64_t most = 0;
    for (int f = 0; f < 3; ++f) {
        tail.ApplyMotion(0.0f, motion, 100);
        most = std::max(most, tail.GetLastStepWork());
    }
    EXPECT_GT(most, 5 * 80 * 79 / 2);
    EXPECT_LE(3 * most, CBoneStepBudget::kSceneWork);
}

// The scenes of an app step within the app's budget together as well as
// each within its own: the scene whose skeleton passes what the app has left
// is cut there, the scenes after it do no work, and the app's budget begins
// anew when a scene that already stepped within it begins again (a frame
// later); running out is told once for the app.
TEST_F(BoneHierarchy, ScenesSharingTheAppsBudgetStepWithinItTogetherFrameByFrame) {
    constexpr size_t kScenes = 3;
    std::vector<std::unique_ptr<CBoneHierarchy>> alone, shared;
    for (size_t i = 0; i < 2 * kScenes; ++i) (i < kScenes ? alone : shared).push_back(std::make_unique<CBoneHierarchy>());
    ASSERT_TRUE(Load({-1, 0}, TouchingColliders(CBoneHierarchy::kMaxColliders), *alone[0]));
    varrowengine::CMotionRef motion;
    ASSERT_TRUE(motion.Load("chara\\hero", "walk", *manager));
    for (const bool past : {false, true}) {
        SCOPED_TRACE(past);
        for (size_t i = 0; i < 2 * kScenes; ++i) {
            CBoneHierarchy& bones = i < kScenes ? *alone[i] : *shared[i - kScenes];
            ASSERT_TRUE(bones.Load(model.Get(), *manager));
            for (int f = 0; f < 2; ++f) bones.ApplyMotion(static_cast<float>(f), motion, 16);
        }
        std::vector<int64_t> work;
        for (auto& bones : alone) {
            bones->ApplyMotion(2.0f, motion, 16);
            work.push_back(bones->GetLastStepWork());
        }
        ASSERT_GT(work[0], 0);
        TakeNotices();
        // Each scene's own has room for its skeleton; the app's for the
        // first two, or a unit less.
        CBoneStepBudget app(work[0] + work[1] - (past ? 1 : 0));
        std::vector<CBoneStepBudget> scenes(kScenes);
        for (CBoneStepBudget& scene : scenes) scene.ShareWith(&app);
        for (size_t i = 0; i < kScenes; ++i) {
            scenes[i].BeginStep();
            shared[i]->ApplyMotion(2.0f, motion, 16, &scenes[i]);
        }
        EXPECT_EQ(shared[0]->GetLastStepWork(), work[0]);
        EXPECT_EQ(shared[1]->GetLastStepWork(), work[1] - (past ? 1 : 0));
        EXPECT_EQ(shared[2]->GetLastStepWork(), 0);
        EXPECT_EQ(TakeNotices().size(), 1u);
        // The next frame: the app's budget again, the first scene first.
        int64_t frameWork = 0;
        for (size_t i = 0; i < kScenes; ++i) {
            scenes[i].BeginStep();
            shared[i]->ApplyMotion(3.0f, motion, 16, &scenes[i]);
            frameWork += shared[i]->GetLastStepWork();
        }
        EXPECT_GT(shared[0]->GetLastStepWork(), 0);
        EXPECT_LE(frameWork, app.GetWork());
        EXPECT_EQ(TakeNotices().size(), 0u);
    }
}

// A bone file is read once for every hierarchy of the models that name it,
// and they share what it holds until one's colliders are edited; the
// script's save of it and a clearing of the caches read it again.
TEST_F(BoneHierarchy, ABoneFileIsReadOnceUntilItIsSavedOrTheCachesAreCleared) {
    const auto colliders = [](size_t n) {
        SBonFile f;
        f.bones.resize(3);
        f.bones[2].dynamic = 1;
        f.colliders.resize(n, SBonCollider{0, {0, 0, 0}, {0, 0, 0}, 1.0f, 2, {4, 2}, {}});
        return WriteBon(f);
    };
    AddPacked("chara\\hero\\walk.mot", scene3dtools::WriteMot(ChainMotion(3)));
    // Debug mode reads the loose file, where a save goes: it must exist at
    // the open.
    WriteLoose("chara/hero/hero.bone", colliders(3));
    OpenStore(true);
    model = Build(BonedModel({-1, 0, 1}));
    ASSERT_TRUE(model.IsValid());
    const auto load = [&](CBoneHierarchy& bones) {
        EXPECT_TRUE(bones.Load(model.Get(), *manager));
        EXPECT_TRUE(bones.HasDynamicBones());
        return std::as_const(bones).GetColliders().size();
    };
    CBoneHierarchy a, b, c;
    EXPECT_EQ(load(a), 3u);
    EXPECT_EQ(load(b), 3u);
    EXPECT_EQ(&std::as_const(a).GetColliders(), &std::as_const(b).GetColliders());
    // Changed behind the manager: the copy read stays.
    WriteLoose("chara/hero/hero.bone", colliders(5));
    EXPECT_EQ(load(c), 3u);
    // An edit is the hierarchy's own.
    a.GetColliders().emplace_back();
    a.GetColliders()[0].radius = 7.0f;
    EXPECT_EQ(std::as_const(a).GetColliders().size(), 4u);
    EXPECT_EQ(std::as_const(b).GetColliders().size(), 3u);
    EXPECT_EQ(std::as_const(b).GetColliders()[0].radius, 1.0f);
    ASSERT_TRUE(a.Save(*manager));
    EXPECT_EQ(load(c), 4u);
    EXPECT_EQ(std::as_const(c).GetColliders()[0].radius, 7.0f);
    WriteLoose("chara/hero/hero.bone", colliders(5));
    manager->ClearCaches();
    EXPECT_EQ(load(c), 5u);
    // A file refused is told once, however many load it.
    WriteLoose("chara/hero/hero.bone", colliders(CBoneHierarchy::kMaxColliders + 1));
    manager->ClearCaches();
    TakeNotices();
    for (CBoneHierarchy* bones : {&a, &b}) EXPECT_FALSE(bones->Load(model.Get(), *manager));
    EXPECT_EQ(TakeNotices().size(), 1u);
}

TEST_F(BoneHierarchy, DeepDynamicChainsSolveWithinTheirDepthAndTheStepsBudget) {
    // A chain under a fixed root: each bone's solve turns every dynamic
    // ancestor five times, 2.5 n^2 visits a step without the bounds.
    const struct {
        int32_t dynamicBones;
        int64_t mostVisits;
    } cases[] = {
        // Within the depth: every ancestor of every bone, each pass.
        {20, 5 * 20 * 19 / 2},
        // Past it: the 64 nearest each.
        {200, 5 * (64 * 63 / 2 + (200 - 64) * 64)},
        // Past the step's budget: stopped at it, one solve's passes over.
        {1000, CBoneHierarchy::kMaxSolveVisitsPerStep + 5 * 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dynamicBones);
        SetUp();
        SBonFile file;
        file.bones.resize(static_cast<size_t>(c.dynamicBones) + 1);
        std::vector<int32_t> parents;
        for (int32_t b = 0; b <= c.dynamicBones; ++b) {
            parents.push_back(b - 1);
            if (b > 0) file.bones[static_cast<size_t>(b)].dynamic = 1;
        }
        CBoneHierarchy bones;
        ASSERT_TRUE(Load(parents, WriteBon(file), bones));
        varrowengine::CMotionRef motion;
        ASSERT_TRUE(motion.Load("chara\\hero", "walk", *manager));
        int64_t most = 0;
        for (int f = 0; f < 2; ++f) {
            bones.ApplyMotion(0.0f, motion, 100);
            most = std::max(most, bones.GetLastSolveVisits());
        }
        EXPECT_GT(most, 0);
        EXPECT_LE(most, c.mostVisits);
        TearDown();
    }
}

TEST_F(BoneHierarchy, ColliderPairsAreConsecutiveAndOfTypeZero) {
    // Four bones at the origin, the last dynamic so that steps run. c0 and c2
    // overlap, c1 lies far away: only consecutive pairs are tested.
    const SBonCollider near0{0, {0, 0, 0}, {0, 0, 0}, 1.0f, 0, {}, {}};
    const SBonCollider far1{0, {50, 0, 0}, {0, 0, 0}, 1.0f, 1, {}, {}};
    // Bone 2 stands at z = 3 (a root of the motion), bone 0 at the origin.
    const SBonCollider near2{0, {0.5f, 0, -3.0f}, {0, 0, 0}, 1.0f, 2, {}, {}};
    SBonCollider typeOne = near2;
    typeOne.type = 1;
    SBonCollider noBone = near2;
    noBone.bone = 9;
    const struct {
        const char* what;
        std::vector<SBonCollider> colliders;
        std::vector<bool> collided;
    } cases[] = {
        {"c0, c1, c2", {near0, far1, near2}, {false, false, false, false}},
        {"c0, c2", {near0, near2}, {true, false, true, false}},
        {"c0, c2 of type 1", {near0, typeOne}, {false, false, false, false}},
        {"c2 on no bone", {near0, noBone}, {false, false, false, false}},
        {"c1, c0, c2", {far1, near0, near2}, {true, false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        SBonFile file;
        file.bones.resize(4);
        file.bones[3].dynamic = 1;
        file.colliders = c.colliders;
        CBoneHierarchy bones;
        ASSERT_TRUE(Load({-1, -1, -1, -1}, WriteBon(file), bones));
        Play(bones, 2);
        std::vector<bool> collided;
        for (const auto& bone : bones.GetBones()) collided.push_back(bone.collided);
        EXPECT_EQ(collided, c.collided);
        TearDown();
    }
}

TEST_F(BoneHierarchy, NoElapsedTimeOrACollapsedAncestorPutsNoNaNAnywhere) {
    SBonFile file;
    file.bones.resize(3);
    file.bones[1].dynamic = file.bones[2].dynamic = 1;
    CBoneHierarchy bones;
    ASSERT_TRUE(Load({-1, 0, 1}, WriteBon(file), bones));
    Play(bones, 3);
    const Vector3 velocity = bones.GetBones()[2].velocity;
    // No time: the pose applies, the simulation waits.
    Play(bones, 3, 0);
    EXPECT_EQ(bones.GetBones()[2].velocity.y, velocity.y);
    EXPECT_EQ(bones.GetLastSolveVisits(), 0);
    // a collapsed to a point: its matrix has no inverse and the solve
    // passes it by.
    bones.GetBones()[1].scale = Vector3{0, 0, 0};
    bones.UpdateWorldMatrices();
    Play(bones, 5);
    EXPECT_EQ(bones.GetLastSolveVisits(), 0);
    for (const auto& bone : bones.GetBones()) {
        EXPECT_TRUE(Finite(bone.local.rotation));
        EXPECT_TRUE(Finite(bone.velocity));
    }
    bones.ResetBoneOffsets();
    EXPECT_EQ(bones.GetBones()[1].scale.x, 1.0f);
}

TEST_F(BoneHierarchy, SaveThenLoadRestoresEveryParameter) {
    for (const bool debugMode : {true, false}) {
        SCOPED_TRACE(debugMode);
        SetUp();
        AddPacked("chara\\hero\\walk.mot", scene3dtools::WriteMot(ChainMotion(3)));
        // Debug mode reads the loose file: it must exist at the open.
        WriteLoose("chara/hero/hero.bone", WriteBon(SBonFile{"BON", 0, std::vector<SBonBone>(3), {}, {}, {}, {}, {}}));
        OpenStore(debugMode);
        model = Build(BonedModel({-1, 0, 0}));
        ASSERT_TRUE(model.IsValid());
        CBoneHierarchy bones;
        ASSERT_TRUE(bones.Load(model.Get(), *manager));
        auto& b = bones.GetBones()[2];
        b.dynamic = true;
        b.angleMin = Vector3{-1, -2, -3};
        b.angleMax = Vector3{4, 5, 6};
        b.damping = 0.25f;
        b.mass = 3.0f;
        b.collisionFactor = 0.75f;
        varrowengine::CCollisionShape shape;
        shape.type = 1;
        shape.offset = Vector3{1, 2, 3};
        shape.secondVector = Vector3{4, 5, 6};
        shape.radius = 0.5f;
        shape.boneIndex = 2;
        shape.ids = {2, 9};
        bones.GetColliders() = {shape, varrowengine::CCollisionShape()};
        ASSERT_TRUE(bones.Save(*manager));

        // The manager indexes loose files at its open: a new one sees them.
        manager = OpenManager(debugMode);
        textures = std::make_unique<varrowengine::CGameTextureCache>(*manager);
        CBoneHierarchy loaded;
        ASSERT_TRUE(loaded.Load(model.Get(), *manager));
        if (!debugMode) {
            // The archive has no bone file and loose files are not read.
            EXPECT_FALSE(loaded.HasDynamicBones());
            TearDown();
            continue;
        }
        EXPECT_TRUE(loaded.HasDynamicBones());
        const auto& l = loaded.GetBones()[2];
        EXPECT_TRUE(l.dynamic);
        EXPECT_EQ((std::vector<float>{l.angleMin.x, l.angleMin.y, l.angleMin.z, l.angleMax.x, l.angleMax.y,
                                      l.angleMax.z, l.damping, l.mass, l.collisionFactor}),
                  (std::vector<float>{-1, -2, -3, 4, 5, 6, 0.25f, 3.0f, 0.75f}));
        EXPECT_FALSE(loaded.GetBones()[0].dynamic);
        ASSERT_EQ(loaded.GetColliders().size(), 2u);
        const auto& c = loaded.GetColliders()[0];
        EXPECT_EQ(c.type, 1);
        EXPECT_EQ((std::vector<float>{c.offset.x, c.offset.y, c.offset.z, c.secondVector.x, c.secondVector.y,
                                      c.secondVector.z, c.radius}),
                  (std::vector<float>{1, 2, 3, 4, 5, 6, 0.5f}));
        EXPECT_EQ(c.boneIndex, 2);
        EXPECT_EQ(c.ids, (std::vector<int32_t>{2, 9}));
        EXPECT_EQ(loaded.GetColliders()[1].boneIndex, -1);
        TearDown();
    }
    SetUp();
    OpenStore();
    CBoneHierarchy never;
    EXPECT_FALSE(never.Save(*manager));
}

}  // namespace
}  // namespace scene3dtest
