/*
 * Builds emitters from effect text made in memory and checks what each particle gets at birth:
 * random draws, frames, direction, place and sub-emitters. The text goes through the EX writer and
 * reader into an effect, and a build record carries that effect into the creation of an instance
 * with its particles and loop copies. Some tests hold the generator themselves, to count its words
 * or replay its draws. Expected values rest on fixed seeds and the order of the draws, so an added
 * or dropped draw shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "scene3d/particles/particle.h"
#include "scene3d/particles/particle_sampling.h"
#include "support/notice_capture.h"
#include "tools/scene3d/particle_effect_writer.h"

namespace {

namespace particlespawntest {

using scene3dtools::SEffectText;
using scene3dtools::SEmitterText;
using varrowengine::CEmitterInstance;
using varrowengine::CParticle;
using varrowengine::CParticleEffect;
using varrowengine::SParticleBuild;

// A failed load is reported together with the EX text, but the effect is still returned, so the
// calling test goes on and may fail again further down.
std::unique_ptr<CParticleEffect> LoadEffect(const SEffectText& text) {
    const std::string ex = scene3dtools::WriteEffectEXText(text);
    const common::CInterfacePtr<IEXReader> reader = exfile::CreateTextEXReader(ex.data(), ex.size());
    auto effect = std::make_unique<CParticleEffect>("fx\\spark");
    EXPECT_TRUE(reader.IsValid() && effect->LoadFromEX(reader.Get())) << ex;
    return effect;
}

// Emitter 0 built alone into a new instance.
std::unique_ptr<CEmitterInstance> Build(const CParticleEffect& effect, int32_t index = 0) {
    // The build record holds a plain pointer, so the effect must live through Create. Several
    // tests pass a temporary effect that is gone once their statement ends; afterwards they read
    // only the instance, whose particles share the build's own copy of the definition.
    SParticleBuild build;
    build.effect = &effect;
    auto instance = std::make_unique<CEmitterInstance>();
    EXPECT_TRUE(instance->Create(index, build));
    return instance;
}

// Speed and lifetime are given as a centre and a full spread: 5 with 2 runs from 4 to 6, and 30
// with 10 gives the whole frames 25 to 34. The spreads are nonzero so that the seed matters.
SEmitterText RandomEmitter() {
    SEmitterText e("1");
    e.Int("個数", 20)
        .Int("乱数の種", 7)
        .Int("生成位置类型", 1)
        .Array("生成範囲", {2.0})
        .Int("生成乱数类型", 2)
        .Array("尺寸", {1.0, 0.5, 2.0, 0.5})
        .Array("オフセットＸ", {0.0, 1.0})
        .Int("方向类型", 1)
        .Array("方向", {0.0, 1.0, 0.0})
        .Float("方向角度", 30.0f)
        .Array("速度", {5.0, 2.0})
        .IntArray("寿命", {30, 10})
        .Keys("位置列表", {{0, 1, 0.0, 0.0, 0.0, 1.0, 45.0}, {60, 0, 10.0, 0.0, 0.0, 1.0, 90.0}});
    return e;
}

// The drawn values of two particles agree exactly.
void ExpectSameParticle(const CParticle& a, const CParticle& b) {
    EXPECT_EQ(a.spawnFrame, b.spawnFrame);
    EXPECT_EQ(a.lifetime, b.lifetime);
    EXPECT_EQ(a.sizeStart, b.sizeStart);
    EXPECT_EQ(a.sizeEnd, b.sizeEnd);
    EXPECT_EQ(a.offset.x, b.offset.x);
    EXPECT_EQ(a.spawnOffset.x, b.spawnOffset.x);
    EXPECT_EQ(a.spawnOffset.y, b.spawnOffset.y);
    EXPECT_EQ(a.spawnOffset.z, b.spawnOffset.z);
    EXPECT_EQ(a.direction.x, b.direction.x);
    EXPECT_EQ(a.direction.z, b.direction.z);
    EXPECT_EQ(a.speed, b.speed);
}

TEST(ParticleSpawn, ASeedGivesTheSameParticlesOnEveryBuildAndInEveryLoopCopy) {
    SEffectText text;
    text.emitters.push_back(RandomEmitter());
    text.emitters[0].Int("循环复制数", 2);
    const auto effect = LoadEffect(text);
    const auto first = Build(*effect);
    const auto second = Build(*effect);
    ASSERT_EQ(first->particles.size(), 20u);
    ASSERT_EQ(first->copies.size(), 2u);
    for (size_t i = 0; i < first->particles.size(); ++i) {
        ExpectSameParticle(*first->particles[i], *second->particles[i]);
        // A copy that went on drawing where the instance stopped, instead of replaying the seed,
        // would differ here.
        for (const auto& copy : first->copies) ExpectSameParticle(*first->particles[i], *copy->particles[i]);
    }
    // The particles differ from each other, and stay inside their ranges.
    std::set<float> speeds;
    for (const auto& p : first->particles) {
        speeds.insert(p->speed);
        EXPECT_GE(p->speed, 4.0f);
        EXPECT_LE(p->speed, 6.0f);
        EXPECT_GE(p->lifetime, 25);
        EXPECT_LE(p->lifetime, 34);
        EXPECT_NEAR(std::hypot(p->direction.x, p->direction.y, p->direction.z), 1.0f, 1e-5f);
        // The direction has unit length and the cone's axis is +y, so y is the cosine of the angle
        // to the axis; within 30 degrees it stays at or above about 0.866.
        EXPECT_GE(p->direction.y, std::cos(30.0f * 0.017453292f) - 1e-5f);
    }
    // The range checks alone would pass if all twenty particles shared one draw.
    EXPECT_GT(speeds.size(), 10u);
    // One copy of the definition serves the instance and every loop copy
    // of a build; the next build takes its own, as the effect is then.
    for (const auto& copy : first->copies)
        for (const auto& particle : copy->particles) EXPECT_EQ(&particle->Def(), &first->particles[0]->Def());
    EXPECT_NE(&second->particles[0]->Def(), &first->particles[0]->Def());
    // Another seed, other particles.
    text.emitters[0].Int("乱数の種", 8);
    const auto reseeded = Build(*LoadEffect(text));
    EXPECT_NE(reseeded->particles[0]->speed, first->particles[0]->speed);
}

// Frames run from the first key to the last, both included, in steps of 30 / (count - 1): three
// particles over 10 to 40 are 15 apart. A single particle has no step and takes the first key's
// frame, and a count of zero still creates an instance.
TEST(ParticleSpawn, SpawnFramesSpreadOverThePositionKeys) {
    const struct {
        int32_t count;
        std::vector<float> frames;
    } cases[] = {{3, {10.0f, 25.0f, 40.0f}}, {1, {10.0f}}, {0, {}}};
    for (const auto& c : cases) {
        SEffectText text;
        text.emitters.emplace_back("0");
        text.emitters[0].Int("個数", c.count).IntArray("寿命", {5, 0}).Keys("位置列表", {{10, 1, 0, 0, 0}, {40, 0, 0, 0, 0}});
        const auto instance = Build(*LoadEffect(text));
        ASSERT_EQ(instance->particles.size(), c.frames.size());
        for (size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_EQ(instance->particles[i]->spawnFrame, c.frames[i]);
            EXPECT_EQ(instance->particles[i]->deathFrame, c.frames[i] + 5.0f);
        }
    }
}

// The range is the key span plus the lifetime, cut into copies + 1 parts because the unshifted
// instance counts as one: (60 + 40) / 4 gives 25, 50 and 75. An empty range or a negative start
// yields no copies, yet the emitter is still created.
TEST(ParticleSpawn, LoopCopiesAreShiftedEvenlyOverTheEmittersRange) {
    const struct {
        int32_t copies;
        std::vector<std::vector<double>> keys;
        int32_t life;
        std::vector<float> offsets;
    } cases[] = {
        {3, {{0, 1, 0, 0, 0}, {60, 0, 0, 0, 0}}, 40, {25.0f, 50.0f, 75.0f}},
        {2, {{0, 1, 0, 0, 0}, {10, 0, 0, 0, 0}}, 0, {10.0f / 3.0f, 20.0f / 3.0f}},
        {2, {}, 0, {}},                                          // start = end
        {2, {{-5, 1, 0, 0, 0}, {60, 0, 0, 0, 0}}, 40, {}},       // negative start
    };
    for (const auto& c : cases) {
        SEffectText text;
        text.emitters.emplace_back("0");
        text.emitters[0].Int("個数", 2).Int("循环复制数", c.copies).IntArray("寿命", {c.life, 0});
        if (!c.keys.empty()) text.emitters[0].Keys("位置列表", c.keys);
        const auto instance = Build(*LoadEffect(text));
        ASSERT_EQ(instance->copies.size(), c.offsets.size());
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            EXPECT_FLOAT_EQ(instance->copies[i]->loopOffset, c.offsets[i]);
            EXPECT_EQ(instance->copies[i]->loopStart, 0);
        }
    }
}

// One particle of a definition built with a generator the test holds, so
// that it can count the words the particle took.
struct SOneParticle {
    std::unique_ptr<CParticleEffect> effect;
    CParticle particle;
    math::CShiftRand rng;

    // The generator must be seeded before Init draws from it; its position afterwards tells how
    // many words were used.
    explicit SOneParticle(const SEmitterText& emitter) {
        SEffectText text;
        text.emitters.push_back(emitter);
        effect = LoadEffect(text);
        SParticleBuild build;
        build.effect = effect.get();
        rng.Seed(3);
        const auto def = std::make_shared<const varrowengine::SParticleEmitterDef>(*effect->GetEmitter(0));
        EXPECT_TRUE(particle.Init(0, 0, 1, rng, def, build));
    }
};

// Word counts matter because one extra draw shifts the later ones of the same seed. The plain
// emitter takes 4. A spread in lifetime or speed adds one, a fixed direction saves three, and a
// box adds three; distribution 1 then adds 3 * 2 more, so 7 + 6 = 13.
TEST(ParticleSpawn, ZeroSpreadsTakeOnlyTheWordsOfShapesDirectionsAndLifetime) {
    const struct {
        SEmitterText emitter;
        int32_t words;
    } cases[] = {
        // A random direction (3) and the discarded draw (1).
        {SEmitterText("0"), 4},
        {SEmitterText("0").IntArray("寿命", {30, 4}), 5},
        // A fixed direction takes no word.
        {SEmitterText("0").Int("方向类型", 1).Array("方向", {0.0, 0.0, 5.0}), 1},
        // A box: three coordinates, no distribution draws.
        {SEmitterText("0").Int("生成位置类型", 3).Array("生成範囲", {1.0, 1.0, 1.0}), 7},
        // The box's distribution 1 takes two words on each axis.
        {SEmitterText("0").Int("生成位置类型", 3).Int("生成乱数类型", 1).Array("生成範囲", {1.0, 1.0, 1.0}), 13},
        {SEmitterText("0").Array("速度", {1.0, 0.5}), 5},
    };
    for (const auto& c : cases) {
        SOneParticle one(c.emitter);
        // The index is that of the last word taken, counted from zero, hence the + 1.
        EXPECT_EQ(one.rng.GetIndex() + 1, c.words) << c.emitter.values.size();
    }
}

TEST(ParticleSpawn, DirectionsByType) {
    SOneParticle fixed(SEmitterText("0").Int("方向类型", 1).Array("方向", {0.0, 0.0, 5.0}));
    EXPECT_EQ(fixed.particle.direction.x, 0.0f);
    EXPECT_EQ(fixed.particle.direction.y, 0.0f);
    EXPECT_EQ(fixed.particle.direction.z, 1.0f);
    // No spawn shape is set, so the particle sits on the centre and has no outward way. The result
    // has to be a zero vector, not a NaN from dividing by a zero length.
    SOneParticle outward(SEmitterText("0").Int("方向类型", 6));
    EXPECT_EQ(outward.particle.direction.x, 0.0f);
    EXPECT_EQ(outward.particle.direction.y, 0.0f);
    EXPECT_EQ(outward.particle.direction.z, 0.0f);
    // Along the path: keys moving along +x.
    SOneParticle along(SEmitterText("0").Int("方向类型", 2).Keys("位置列表", {{0, 1, 0, 0, 0}, {10, 0, 10, 0, 0}}));
    EXPECT_FLOAT_EQ(along.particle.pathTangent.x, 1.0f);
    EXPECT_FLOAT_EQ(along.particle.direction.x, 1.0f);
    // The polar offset of a key: radius 2 at 90 degrees lies on -z.
    SOneParticle polar(SEmitterText("0").Keys("位置列表", {{0, 0, 1.0, 2.0, 3.0, 2.0, 90.0}}));
    // The key's position is (1, 2, 3) and its polar part adds (0, 0, -2), so the spawn position
    // has x = 1 and z = 3 - 2 = 1.
    EXPECT_NEAR(polar.particle.spawnOffset.x, 0.0f, 1e-6f);
    EXPECT_NEAR(polar.particle.spawnOffset.z, -2.0f, 1e-6f);
    EXPECT_NEAR(polar.particle.spawnPosition.z, 1.0f, 1e-6f);
    EXPECT_NEAR(polar.particle.spawnPosition.x, 1.0f, 1e-6f);
}

TEST(ParticleSpawn, ShapesAndDistributions) {
    math::CShiftRand rng;
    rng.Seed(11);
    // The cylinder stands on y = 0 and rises to its height, while the box is centred: size (2, 4,
    // 6) reaches 1, 2 and 3 to either side.
    for (int i = 0; i < 500; ++i) {
        const Vector3 p = varrowengine::RandomPointInCylinder(rng, 1.0f, 2.0f, 0);
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LE(p.y, 2.0f);
        EXPECT_LE(p.x * p.x + p.z * p.z, 1.0f + 1e-6f);
        const Vector3 b = varrowengine::RandomPointInBox(rng, Vector3{2.0f, 4.0f, 6.0f}, 0);
        EXPECT_LE(std::fabs(b.x), 1.0f);
        EXPECT_LE(std::fabs(b.y), 2.0f);
        EXPECT_LE(std::fabs(b.z), 3.0f);
    }
    // Distribution 3 puts a sphere sample at length 1 − u1·u2: replay the
    // draws on a second generator of the same seed.
    math::CShiftRand sample, replay;
    sample.Seed(5);
    replay.Seed(5);
    for (int i = 0; i < 200; ++i) {
        const Vector3 p = varrowengine::RandomPointInSphere(sample, 1.0f, 3);
        // Points are drawn in the enclosing cube until one falls inside the unit sphere, so the
        // words used vary by sample. The replay must reject by the same test, or the two
        // generators drift apart.
        for (;;) {
            const float x = 2.0f * replay.NextFloat() - 1.0f;
            const float y = 2.0f * replay.NextFloat() - 1.0f;
            const float z = 2.0f * replay.NextFloat() - 1.0f;
            if (x * x + y * y + z * z <= 1.0f) break;
        }
        const float u1 = replay.NextFloat();
        const float u2 = replay.NextFloat();
        EXPECT_NEAR(std::hypot(p.x, p.y, p.z), 1.0f - u1 * u2, 1e-5f);
    }
    EXPECT_EQ(sample.GetIndex(), replay.GetIndex());
}

// Build takes places in the list, not the names in the text: 3 is the folder, 4 is inner, 5 the
// dummy and 6 the start of the chain. A refused reference leaves out the sub-emitter only; the
// particle holding it is still built.
TEST(ParticleSpawn, ReferencesBackUpTheChainAreRefused) {
    SEffectText text;
    // 0 refers to itself; 1 and 2 refer to each other; 3 refers to the
    // folder 4 that holds it; 6 starts a chain longer than the depth limit.
    text.emitters.push_back(SEmitterText("0").Int("种类", 2).String("エミッタ名", "self").String("参照エミッタ", "self"));
    text.emitters.push_back(SEmitterText("1").Int("种类", 2).String("エミッタ名", "a").String("参照エミッタ", "b"));
    text.emitters.push_back(SEmitterText("2").Int("种类", 2).String("エミッタ名", "b").String("参照エミッタ", "a"));
    text.emitters.push_back(SEmitterText("4").Int("种类", 6).String("エミッタ名", "folder"));
    text.emitters.push_back(
        SEmitterText("3").Int("种类", 2).String("エミッタ名", "inner").String("参照エミッタ", "folder").Int("ParentFolderUID", 4));
    text.emitters.push_back(SEmitterText("5").Int("种类", 5).Int("ParentFolderUID", 4));
    for (int i = 0; i < 12; ++i) {
        SEmitterText e(std::to_string(10 + i));
        e.Int("种类", 2).String("エミッタ名", "c" + std::to_string(i)).String("参照エミッタ", "c" + std::to_string(i + 1));
        text.emitters.push_back(e);
    }
    const auto effect = LoadEffect(text);
    EXPECT_TRUE(Build(*effect, 0)->particles[0]->subEmitters.empty());
    const auto pair = Build(*effect, 1);
    // Going down from a, b is not yet on the chain and is created; b's reference back to a is
    // refused.
    ASSERT_EQ(pair->particles[0]->subEmitters.size(), 1u);
    const auto& b = *pair->particles[0]->subEmitters[0];
    EXPECT_EQ(b.emitterIndex, 2);
    EXPECT_TRUE(b.particles[0]->subEmitters.empty());
    // The folder's members follow it: inner is on the chain, the dummy not.
    const auto inner = Build(*effect, 4);
    ASSERT_EQ(inner->particles[0]->subEmitters.size(), 1u);
    EXPECT_EQ(inner->particles[0]->subEmitters[0]->emitterIndex, 5);
    const auto chain = Build(*effect, 6);
    // Each link has one particle, so the count equals the levels built. The twelve links must
    // outnumber kMaxEmitterDepth for this to hold.
    EXPECT_EQ(chain->CountParticles(), varrowengine::kMaxEmitterDepth);
}

TEST(ParticleSpawn, PopulationsAreHeldToTheLimitsAndSaySoOnce) {
    testsupport::CNoticeCapture notices;
    SEffectText text;
    text.emitters.push_back(SEmitterText("0").Int("個数", 100000).String("エミッタ名", "many"));
    text.emitters.push_back(
        SEmitterText("1").Int("個数", 60000).Int("循环复制数", 4).IntArray("寿命", {10, 0}).Keys("位置列表", {{0, 1, 0, 0, 0}, {5, 0, 0, 0, 0}}));
    const auto effect = LoadEffect(text);
    // One record serves all the Create calls below, because it carries the running particle total
    // that the view's limit is checked against.
    SParticleBuild build;
    build.effect = effect.get();
    CEmitterInstance big, looped;
    ASSERT_TRUE(big.Create(0, build));
    EXPECT_EQ(big.CountParticles(), varrowengine::kMaxEmitterParticles);
    ASSERT_TRUE(looped.Create(1, build));
    ASSERT_EQ(looped.copies.size(), 4u);
    // The instance and its four copies share one emitter's limit, so each gets a fifth.
    EXPECT_EQ(looped.particles.size(), static_cast<size_t>(varrowengine::kMaxEmitterParticles / 5));
    EXPECT_EQ(looped.copies[3]->particles.size(), looped.particles.size());
    EXPECT_EQ(notices.Notices().size(), 1u);
    // The view's limit holds across emitters.
    for (int i = 0; i < 4; ++i) {
        CEmitterInstance more;
        // Being cut short is not a failure, so Create must still return true.
        ASSERT_TRUE(more.Create(0, build));
    }
    EXPECT_LE(build.particles, varrowengine::kMaxViewParticles);
}

}  // namespace particlespawntest

}  // namespace
