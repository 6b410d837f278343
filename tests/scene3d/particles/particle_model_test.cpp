// Model particles over the real resource manager and models from our POL and
// MOT writers, and emitters that follow or drive the bones of the instance
// their owner is linked to.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "exdata/ex_create.h"
#include "scene3d/data/poly_fixture.h"
#include "scene3d/draw/mesh_binding.h"
#include "scene3d/draw/motion_object.h"
#include "scene3d/draw/recording_engine.h"
#include "scene3d/particles/particle.h"
#include "scene3d/render/surface_texture.h"
#include "scene3d/scene/instance.h"
#include "tools/ex/ex_binary_writer.h"
#include "tools/scene3d/mot_writer.h"
#include "tools/scene3d/particle_effect_writer.h"
#include "tools/scene3d/pol_writer.h"

#include "particle_test_effect.h"
#include "particle_test_models.h"

namespace scene3dtest {
namespace {

using scene3dtools::SEffectText;
using scene3dtools::SEmitterText;
using varrowengine::CEmitterInstance;
using varrowengine::CInstance;
using varrowengine::CParticle;
using varrowengine::CParticleEffect;

// One mesh on 4,095 bones: 4,096 model units a particle.
scene3dtools::SPolModel HeavyModel() {
    scene3dtools::SPolModel m = ChainModel();
    m.bones.resize(1);
    for (int32_t b = 2; b <= 4095; ++b) m.bones.push_back({"b" + std::to_string(b), b, 1, 0, 0, 0, 1, 0, 0, 0});
    for (auto& v : m.objects[0].vertices) v.weights = {{1, 1.0f}};
    return m;
}

class ParticleModels : public PolyFixture, protected particletest::STestEffect {
protected:
    void SetUp() override {
        PolyFixture::SetUp();
        AddPacked("fx\\ring\\ring.pol", scene3dtools::WritePol(ChainModel()));
        AddPacked("fx\\ring\\walk.mot", ChainWalkMotion());
        AddEntry("fx\\ring\\ring.txtex.ex", MotionList({{"turn", "walk", 2}, {"lost", "gone", 0}}));
        AddPacked("fx\\heavy\\heavy.pol", scene3dtools::WritePol(HeavyModel()));
        AddPacked("chara\\hero\\hero.pol", scene3dtools::WritePol(ChainModel()));
        AddPacked("chara\\hero\\walk.mot", ChainWalkMotion());
        // The ring with a bone file of touching spheres on its dynamic tail.
        AddPacked("fx\\tail\\tail.pol", scene3dtools::WritePol(ChainModel()));
        AddPacked("fx\\tail\\walk.mot", ChainWalkMotion());
        AddEntry("fx\\tail\\tail.txtex.ex", MotionList({{"turn", "walk", 2}}));
        AddPacked("fx\\tail\\tail.bone", TouchingTailBones());
        OpenStore();
        manager->SetMeshBindingFactory(&factory);
    }
    void TearDown() override {
        top.clear();
        effect.reset();
        instances.reset();
        PolyFixture::TearDown();
    }

    // The effect "fx" and its top-level emitter instances; false when one
    // cannot be built.
    bool BuildView(const SEffectText& text, bool withResources = true) {
        EXPECT_TRUE(Load(text));
        varrowengine::SParticleBuild build;
        if (withResources) {
            build.resources = manager.get();
            build.textures = textures.get();
        }
        return CreateEmitters(build);
    }

    void Update(float t, const varrowengine::SParticleOwner& owner) {
        Matrix4 identity;
        identity.SetIdentity();
        for (const auto& instance : top) instance->Update(t, owner, *effect, 1.0f, identity);
    }

    // The frame's draw items; the posed models in drawables.
    bool Draw(float t, const varrowengine::SParticleOwner& owner, std::vector<varrowengine::CMotionObject*>& drawables,
              bool withModelFrame = true, varrowengine::CBoneStepBudget* boneBudget = nullptr) {
        varrowengine::CParticleBatchList batches;
        const varrowengine::SParticleCamera camera;
        varrowengine::SParticleModelFrame frame;
        frame.drawables = &drawables;
        frame.elapsedMs = 16.0f;
        frame.device = &engine;
        frame.boneBudget = boneBudget;
        return BuildDrawItems(t, owner, camera, batches, withModelFrame ? &frame : nullptr);
    }

    // A skinned instance of chara\hero in a list of its own, posed at frame
    // 0 of its walk when it has one.
    std::shared_ptr<CInstance> AddHero(bool withMotion) {
        if (!instances) {
            instances = std::make_unique<varrowengine::CInstanceList>(nullptr);
            instances->SetThreadLoading(false);
        }
        const int32_t slot = instances->Add(nullptr);
        std::shared_ptr<CInstance> hero = instances->GetAt(slot);
        hero->SetKind(varrowengine::kInstanceSkinnedModel);
        EXPECT_TRUE(hero->Load("chara\\hero", *textures, *manager));
        if (withMotion) {
            EXPECT_TRUE(hero->LoadMotion("walk", *manager));
        }
        hero->Update(0);
        return hero;
    }
    int32_t SlotOf(const std::shared_ptr<CInstance>& instance) const {
        for (int32_t i = 0; i < instances->GetCount(); ++i)
            if (instances->GetAt(i) == instance) return i;
        return -1;
    }

    CRecordingEngine engine;
    varrowengine::CSurfaceTextureCache surfaces;
    varrowengine::CMeshBindingFactory factory{surfaces};
    std::unique_ptr<varrowengine::CInstanceList> instances;
};

SEmitterText ModelEmitter(const std::string& polygon, const std::string& motion) {
    return SEmitterText("0")
        .Int("种类", 1)
        .String("ポリゴン", polygon)
        .String("モーション", motion)
        .Int("個数", 2)
        .Keys("位置列表", {{0, 1, 0, 0, 0}, {10, 0, 5, 0, 0}});
}

TEST_F(ParticleModels, LoadingPicksTheModelAndTheListedMotion) {
    const struct {
        const char* what;
        std::string polygon;
        std::string motion;
        bool withResources;
        bool builds;
        bool hasModel;
        bool hasMotion;
    } cases[] = {
        {"model and listed motion", "ring", "turn", true, true, true, true},
        {"no polygon: simulated without a model", "", "turn", true, true, false, false},
        {"a missing model fails the build", "nothing", "turn", true, false, false, false},
        {"a motion the list does not name", "ring", "dance", true, true, true, false},
        {"a listed motion whose file is missing", "ring", "lost", true, true, true, false},
        {"a build without resources", "ring", "turn", false, true, false, false},
    };
    for (const auto& c : cases) {
        SEffectText text;
        text.emitters.push_back(ModelEmitter(c.polygon, c.motion));
        ASSERT_EQ(BuildView(text, c.withResources), c.builds) << c.what;
        if (!c.builds) continue;
        ASSERT_EQ(top[0]->particles.size(), 2u) << c.what;
        const CParticle& p = *top[0]->particles[0];
        ASSERT_EQ(p.model != nullptr, c.hasModel) << c.what;
        if (!p.model) continue;
        EXPECT_EQ(p.model->GetPolyData()->GetCacheName(), "fx\\ring") << c.what;
        ASSERT_NE(p.model->GetMotionObject(), nullptr);
        EXPECT_EQ(p.model->GetBones().GetBones().size(), 3u);
        EXPECT_EQ(p.model->GetMotion().Get().IsValid(), c.hasMotion) << c.what;
        EXPECT_EQ(p.model->GetMotionEntry() != nullptr, c.hasMotion) << c.what;
        // Each particle poses a drawable of its own.
        EXPECT_NE(top[0]->particles[1]->model->GetMotionObject(), p.model->GetMotionObject());
        EXPECT_TRUE(top[0]->FinishGpuObjects(&engine)) << c.what;
    }
}

TEST_F(ParticleModels, ModelParticlesPastTheViewsModelUnitsGoWithoutTheirModelSayingSoOnce) {
    constexpr int32_t kAtTheLimit = static_cast<int32_t>(varrowengine::kMaxViewModelUnits / 4096);
    for (const int32_t count : {kAtTheLimit, kAtTheLimit + 1}) {
        SEffectText text;
        text.emitters.push_back(ModelEmitter("heavy", "").String("エミッタ名", "rocks").Int("個数", count));
        ASSERT_TRUE(BuildView(text)) << count;
        ASSERT_EQ(top[0]->particles.size(), static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(top[0]->particles[static_cast<size_t>(i)]->model != nullptr, i < kAtTheLimit) << count << " " << i;
        const std::vector<std::string> notices = TakeNotices();
        if (count == kAtTheLimit) {
            EXPECT_TRUE(notices.empty());
            continue;
        }
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("heavy.pol"), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find("rocks"), std::string::npos) << notices[0];
    }
}

TEST_F(ParticleModels, LiveModelParticlesArePosedFromTheirBirthAndHandedToTheView) {
    SEffectText text;
    text.emitters.push_back(ModelEmitter("ring", "turn")
                                .String("エミッタ名", "rings")
                                .Int("影の描画", 1)
                                .Int("影の生成", 1)
                                .IntArray("寿命", {20, 0}));
    // A reference emitter carrying the model emitter, hidden at top level.
    text.emitters.push_back(SEmitterText("1").Int("种类", 2).String("参照エミッタ", "rings").Int("显示フラグ", 0));
    ASSERT_TRUE(BuildView(text));
    // Device objects: a failure stops the finish; the carried models are
    // finished with their carrier.
    engine.failBuffers = true;
    EXPECT_FALSE(top[0]->FinishGpuObjects(&engine));
    EXPECT_FALSE(top[1]->FinishGpuObjects(&engine));
    engine.failBuffers = false;
    ASSERT_TRUE(top[0]->FinishGpuObjects(&engine));
    ASSERT_TRUE(top[1]->FinishGpuObjects(&engine));
    const CParticle& carried = *top[1]->particles[0]->subEmitters[0]->particles[0];
    ASSERT_NE(carried.model, nullptr);
    EXPECT_TRUE(carried.model->GetMotionObject()->IsBuilt());
    EXPECT_TRUE(top[0]->particles[0]->model->GetMotionObject()->IsBuilt());
    EXPECT_FALSE(top[0]->HasBoundingSphere());
    varrowengine::SParticleOwner owner;
    owner.drawEdge = true;
    owner.colour = Vector4{0.5f, 1.0f, 1.0f, 1.0f};
    Update(4.0f, owner);
    std::vector<varrowengine::CMotionObject*> drawables;
    ASSERT_TRUE(Draw(4.0f, owner, drawables));
    // Only the first particle (born at 0) lives; the second is born at 10.
    const CParticle& p = *top[0]->particles[0];
    ASSERT_EQ(drawables.size(), 1u);
    varrowengine::CMotionObject* object = p.model->GetMotionObject();
    EXPECT_EQ(drawables[0], object);
    // The motion plays from its entry's first frame (2) plus the age (4).
    const std::vector<varrowengine::CTransform> pose = p.model->GetMotion().SamplePose(6.0f);
    ASSERT_EQ(pose.size(), 3u);
    ASSERT_EQ(p.model->GetBones().GetMatrices().size(), 3u);
    EXPECT_FLOAT_EQ(p.model->GetBones().GetMatrices()[0].m[3][0], pose[0].position.x);
    EXPECT_GT(pose[0].position.x, 0.0f);
    // The flags of the definition and the owner; the particle's place.
    EXPECT_TRUE(object->drawState.receivesShadow);
    EXPECT_TRUE(object->drawState.castsShadow);
    EXPECT_TRUE(object->drawState.drawsEdge);
    EXPECT_FLOAT_EQ(object->drawState.world.m[3][0], p.worldPosition.x + p.GetLocalTransform(4.0f, owner.scale).m[3][0]);
    EXPECT_TRUE(top[0]->HasBoundingSphere());
    // Without a model frame the same pass poses nothing; hidden, nothing.
    drawables.clear();
    ASSERT_TRUE(Draw(4.0f, owner, drawables, false));
    EXPECT_TRUE(drawables.empty());
    effect->GetEmitter(0)->shown = false;
    ASSERT_TRUE(Draw(4.0f, owner, drawables));
    EXPECT_TRUE(drawables.empty());
    // Carried by a shown reference particle, the hidden emitter's models
    // are posed, and their spheres found through the carrier.
    EXPECT_FALSE(top[1]->HasBoundingSphere());
    effect->GetEmitter(1)->shown = true;
    ASSERT_TRUE(Draw(4.0f, owner, drawables));
    EXPECT_EQ(drawables.size(), 1u);
    EXPECT_TRUE(top[1]->HasBoundingSphere());
}

// Each model particle poses a skeleton of its own: their dynamic bones step
// within one budget of work for a frame together, the first particles
// taking it, the solves and collider tests of the rest left out for the
// frame, told once naming the bone file.
TEST_F(ParticleModels, ModelParticlesDynamicBonesStepWithinOneBudgetTellingItOnce) {
    constexpr size_t kParticles = 6;
    SEffectText text;
    text.emitters.push_back(ModelEmitter("tail", "turn").Int("個数", kParticles).IntArray("寿命", {40, 0}));
    ASSERT_TRUE(BuildView(text));
    ASSERT_TRUE(top[0]->FinishGpuObjects(&engine));
    ASSERT_EQ(top[0]->particles.size(), kParticles);
    TakeNotices();
    varrowengine::SParticleOwner owner;
    varrowengine::CBoneStepBudget budget;
    for (const float t : {10.0f, 11.0f, 12.0f}) {
        SCOPED_TRACE(t);
        Update(t, owner);
        std::vector<varrowengine::CMotionObject*> drawables;
        budget.BeginStep();
        ASSERT_TRUE(Draw(t, owner, drawables, true, &budget));
        ASSERT_EQ(drawables.size(), kParticles);
        int64_t work = 0;
        for (const auto& particle : top[0]->particles) work += particle->model->GetBones().GetLastStepWork();
        // One solve begun past the budget ends: 64 turns, five passes.
        EXPECT_LE(work, varrowengine::CBoneStepBudget::kSceneWork + 6 * 64);
        EXPECT_GT(top[0]->particles.front()->model->GetBones().GetLastStepWork(), 0);
        EXPECT_EQ(top[0]->particles.back()->model->GetBones().GetLastStepWork(), 0);
    }
    const std::vector<std::string> notices = TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("fx\\tail\\tail.bone"), std::string::npos) << notices[0];
}

TEST_F(ParticleModels, AModelsTransformKeepsItsScaleCentreAndRotation) {
    SEffectText text;
    text.emitters.push_back(ModelEmitter("ring", "")
                                .Array("オフセットＸ", {2.0, 0.0})
                                .Array("尺寸", {3.0, 0.0, 3.0})
                                .Array("Ｚ回転角度", {90.0, 0.0, 90.0}));
    ASSERT_TRUE(BuildView(text));
    const CParticle& p = *top[0]->particles[0];
    ASSERT_NE(p.model, nullptr);
    const float k = p.model->GetPolyData()->GetModelScale();
    const Vector3 o = p.model->GetPolyData()->GetModelOffset();
    const Matrix4 m = p.GetLocalTransform(0.0f, Vector3{1.0f, 1.0f, 1.0f});
    // S(k) T(offset + o) S(3) R: the model's scale on its shape, the pivot
    // (offset + o) scaled by the size and turned by the quarter turn about
    // Z, which stays although the posture faces the camera.
    EXPECT_NEAR(m.m[3][0], -3.0f * o.y, 1e-4f);
    EXPECT_NEAR(m.m[3][1], 3.0f * (2.0f + o.x), 1e-4f);
    EXPECT_NEAR(m.m[0][0], 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(m.m[0][1]), 3.0f * k, 1e-5f);
}

TEST_F(ParticleModels, EmittersFollowTheParentsBoneAndBoneDriversMoveIt) {
    const std::shared_ptr<CInstance> hero = AddHero(true);
    const std::shared_ptr<CInstance> still = AddHero(false);
    const int32_t own = instances->Add(nullptr);
    const std::shared_ptr<CInstance> owner = instances->GetAt(own);
    owner->SetPosition(Vector3{100.0f, 0.0f, 0.0f});
    // The driver first, so that the follower sees the bones it moved.
    SEffectText text;
    text.emitters.push_back(SEmitterText("0")
                                .Int("种类", 3)
                                .String("参照ボーン", "spine")
                                .Keys("位置列表", {{0, 0, 1, 2, 3}})
                                .Keys("尺寸列表", {{0, 0, 2}})
                                .Keys("Ｘ尺寸列表", {{0, 0, 3}}));
    text.emitters.push_back(SEmitterText("1").String("参照ボーン", "tail").Keys("位置列表", {{0, 0, 1, 0, 0}}));
    const std::vector<Vector3> untouched = {hero->GetBones().GetBones()[1].local.position,
                                            still->GetBones().GetBones()[1].local.position};
    const struct {
        const char* what;
        int32_t link;
        const char* bone;
        bool follows;  // the emitter at the tail, else where the bone matrix puts it
        bool identity;
        bool drives;
    } cases[] = {
        {"no parent: the owner's world", -1, "tail", false, false, false},
        {"a link to no instance", 99, "tail", false, false, false},
        {"the parent's tail", 0, "tail", true, false, true},
        {"a bone the motion lacks: identity", 0, "nose", false, true, false},
        {"a parent without motion: identity", 1, "tail", false, true, false},
    };
    for (const auto& c : cases) {
        owner->links[0] = c.link == 0 ? SlotOf(hero) : c.link == 1 ? SlotOf(still) : c.link;
        text.emitters[0].String("参照ボーン", c.bone == std::string("nose") ? "nose" : "spine");
        text.emitters[1].String("参照ボーン", c.bone);
        ASSERT_TRUE(BuildView(text));
        hero->GetBones().GetBones()[1].local.position = untouched[0];
        const varrowengine::SParticleOwner particleOwner = varrowengine::MakeParticleOwner(*owner);
        Update(0.0f, particleOwner);
        const Vector3 at = top[1]->worldPosition;
        if (c.follows) {
            const Matrix4 tail = hero->GetBoneWorldMatrix(2);
            Vector3 expected;
            Vector3{1.0f, 0.0f, 0.0f}.TransformCoord(tail, expected);
            EXPECT_FLOAT_EQ(at.x, expected.x) << c.what;
            EXPECT_FLOAT_EQ(at.y, expected.y) << c.what;
            EXPECT_GT(at.y, 0.5f) << c.what;  // the tail sits above the spine
        } else {
            EXPECT_FLOAT_EQ(at.x, c.identity ? 1.0f : 101.0f) << c.what;
        }
        const varrowengine::CBone& spine = hero->GetBones().GetBones()[1];
        if (c.drives) {
            EXPECT_FLOAT_EQ(spine.local.position.y, 2.0f) << c.what;
            EXPECT_FLOAT_EQ(spine.scale.x, 6.0f) << c.what;
            EXPECT_FLOAT_EQ(spine.scale.y, 2.0f) << c.what;
            // The bone matrices follow at once.
            const std::vector<Matrix4>& matrices = hero->GetBones().GetMatrices();
            EXPECT_FLOAT_EQ(matrices[1].m[3][2] - matrices[0].m[3][2], 3.0f) << c.what;
            EXPECT_FLOAT_EQ(matrices[1].m[0][0], spine.world.m[0][0]) << c.what;
        } else {
            EXPECT_FLOAT_EQ(spine.local.position.y, untouched[0].y) << c.what;
            EXPECT_FLOAT_EQ(still->GetBones().GetBones()[1].local.position.y, untouched[1].y) << c.what;
        }
    }
}

}  // namespace
}  // namespace scene3dtest
