/*
 * Checks where particles are at a given frame by comparing the particle code with hand-worked
 * numbers. The first tests build a single particle through Flying, set the fields under study and
 * ask for its displacement, fade, local position or own clock, with no effect loaded. The last
 * test goes the whole way: it writes an effect as text, loads it, creates two emitter instances,
 * updates them at a frame and only then applies the goals. That order matters, because a goal pull
 * reads the world position that the goal's emitter gets from its update.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "scene3d/particles/emitter_tracks.h"
#include "scene3d/particles/particle.h"
#include "exdata/ex_create.h"
#include "tools/scene3d/particle_effect_writer.h"

namespace {

namespace particlemotiontest {

using varrowengine::CEmitterInstance;
using varrowengine::CParticle;
using varrowengine::CParticleEffect;
using varrowengine::SParticleEmitterDef;
using varrowengine::SParticleOwner;
using varrowengine::SPositionKey;

Matrix4 Identity() {
    Matrix4 m;
    m.SetIdentity();
    return m;
}

// A particle born at frame 10 flying along +x, its definition the test's.
std::unique_ptr<CParticle> Flying(const SParticleEmitterDef& def) {
    auto p = std::make_unique<CParticle>();
    // The particle gets its own const copy of the definition, so a later change to def reaches
    // only particles made afterwards. The tests therefore finish def before calling Flying.
    p->def = std::make_shared<const SParticleEmitterDef>(def);
    p->emitterIndex = 0;
    p->spawnFrame = 10.0f;
    p->lifetime = def.lifetimeBase;
    // A life of 60 gives the frames 10 to 70. A life of 0 puts the death on the spawn frame, which
    // the motion cases use for particles whose travel has no end.
    p->deathFrame = 10.0f + static_cast<float>(def.lifetimeBase);
    p->direction = Vector3{1.0f, 0.0f, 0.0f};
    return p;
}

// Speeds and accelerations are per second while time is in frames, and the expected values hold at
// 0.03 seconds a frame: 30 frames at speed 10 give 10 * 0.9 = 9.
TEST(ParticleMotion, TheMotionLawAtTimesAfterTheSpawn) {
    // Braking covers 10 * 2 - 5 * 2 * 2 / 2 = 10 and must then hold instead of flying backwards.
    // Falling uses the squared time, so 30 frames before the spawn give the same drop as 30 after.
    // The extra distance depends on the share of life passed: at half of 60 frames, exponent 2
    // gives 8 * 0.25 = 2, while -2 mirrors the curve to 8 * (1 - 0.25) = 6. Past the death the
    // share stays at 1, and a life of 0 adds nothing.
    const struct {
        const char* what;
        float speed, acceleration, distance, exponent;
        bool freeFall;
        int32_t life;
        float frames;  // since the spawn
        float x, y;
    } cases[] = {
        {"speed alone", 10.0f, 0.0f, 0.0f, 1.0f, false, 0, 30.0f, 9.0f, 0.0f},
        {"braking: stops after 2 s", 10.0f, -5.0f, 0.0f, 1.0f, false, 0, 200.0f / 3.0f, 10.0f, 0.0f},
        {"braking: stays stopped", 10.0f, -5.0f, 0.0f, 1.0f, false, 0, 150.0f, 10.0f, 0.0f},
        {"accelerating", 0.0f, 2.0f, 0.0f, 1.0f, false, 0, 100.0f / 3.0f, 1.0f, 0.0f},
        {"free fall", 0.0f, 0.0f, 0.0f, 1.0f, true, 0, 30.0f, 0.0f, -4.903325f * 0.81f},
        {"free fall before the spawn", 0.0f, 0.0f, 0.0f, 1.0f, true, 0, -30.0f, 0.0f, -4.903325f * 0.81f},
        {"extra distance, exponent 2", 0.0f, 0.0f, 8.0f, 2.0f, false, 60, 30.0f, 2.0f, 0.0f},
        {"extra distance, exponent -2", 0.0f, 0.0f, 8.0f, -2.0f, false, 60, 30.0f, 6.0f, 0.0f},
        {"extra distance, linear", 0.0f, 0.0f, 8.0f, 1.0f, false, 60, 15.0f, 2.0f, 0.0f},
        {"extra distance after the death", 0.0f, 0.0f, 8.0f, 1.0f, false, 60, 90.0f, 8.0f, 0.0f},
        {"extra distance without a life", 0.0f, 0.0f, 8.0f, 1.0f, false, 0, 90.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SParticleEmitterDef def;
        def.freeFall = c.freeFall;
        def.lifetimeBase = c.life;
        auto p = Flying(def);
        p->speed = c.speed;
        p->acceleration = c.acceleration;
        p->moveDistance = c.distance;
        p->moveCurveExponent = c.exponent;
        const Vector3 d = p->GetDisplacement(10.0f + c.frames);
        EXPECT_NEAR(d.x, c.x, 1e-4f) << c.what;
        EXPECT_NEAR(d.y, c.y, 1e-4f) << c.what;
    }
}

TEST(ParticleMotion, AirResistanceSlowsTheFall) {
    SParticleEmitterDef def;
    def.freeFall = true;
    def.mass = 2.0f;
    def.airResistance = 0.5f;
    const auto p = Flying(def);
    // 50 frames at 0.03 seconds each.
    const float s = 1.5f;
    // Fall with drag proportional to speed, for mass 2 and resistance 0.5: the final speed is 2 *
    // 9.80665 / 0.5, about 39.2, and the result about -9.77. Without drag it would be about
    // -11.03, so the second check fails if the resistance is ignored.
    const float expected = -(s - (1.0f - std::exp(-0.5f * s / 2.0f)) * 2.0f / 0.5f) * (2.0f * 9.80665f / 0.5f);
    const float y = p->GetDisplacement(10.0f + 50.0f).y;
    EXPECT_NEAR(y, expected, 1e-3f);
    EXPECT_GT(y, -4.903325f * s * s);
}

TEST(ParticleMotion, ACurveShapesTheExtraDistance) {
    SParticleEmitterDef def;
    def.lifetimeBase = 60;
    def.moveCurve = varrowengine::SBezierCurve{0.42f, 0.0f, 0.58f, 1.0f};
    auto p = Flying(def);
    p->moveDistance = 10.0f;
    p->moveCurveExponent = 2.0f;  // the curve wins
    // A quarter of the life gives about 0.129 on this curve, hence 1.29 of 10. The exponent would
    // have given 0.0625 * 10 = 0.625, so the two laws cannot be confused.
    EXPECT_NEAR(p->GetDisplacement(10.0f + 15.0f).x, 1.29f, 0.01f);
    EXPECT_NEAR(p->GetDisplacement(10.0f + 30.0f).x, 5.0f, 1e-3f);
}

TEST(ParticleMotion, FadesInAndOut) {
    // Ages count from the spawn, in a life of 60 frames. Age 55 with a 10 frame fade-out leaves 5
    // / 10 = 0.5; a fade of 0 frames means full strength at once, without a division by zero.
    // Outside the life the result is 0.
    const struct {
        float in, out, age, alpha;
    } cases[] = {
        {10.0f, 10.0f, 5.0f, 0.5f}, {10.0f, 10.0f, 30.0f, 1.0f}, {10.0f, 10.0f, 55.0f, 0.5f},
        {10.0f, 10.0f, 70.0f, 0.0f}, {0.0f, 0.0f, 5.0f, 1.0f},   {10.0f, 0.0f, -5.0f, 0.0f},
        {0.0f, 20.0f, 50.0f, 0.5f},
    };
    for (const auto& c : cases) {
        SParticleEmitterDef def;
        def.lifetimeBase = 60;
        auto p = Flying(def);
        p->fadeInFrames = c.in;
        p->fadeOutFrames = c.out;
        EXPECT_FLOAT_EQ(p->GetFade(c.age), c.alpha) << c.in << " " << c.out << " " << c.age;
    }
}

TEST(ParticleMotion, LinkTypesDecideWhetherParticlesFollowTheEmitter) {
    SParticleEmitterDef def;
    def.positionKeys = {SPositionKey{0, 1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, SPositionKey{100, 0, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
    def.rotationKeys = {varrowengine::SRotationKey{0, 1, 0.0f, 0.0f, 0.0f}, varrowengine::SRotationKey{100, 0, 0.0f, 180.0f, 0.0f}};
    // At frame 50 the emitter is at x 50 and turned 90 degrees about y, which carries the offset
    // (0, 0, 1) to (1, 0, 0). An unknown link type, here 9, yields the origin.
    const struct {
        int32_t link;
        float x, z;
    } cases[] = {
        {0, 10.0f, 1.0f},    // stays where it was born
        {1, 50.0f, 1.0f},    // follows the position
        {2, 10.0f, 0.0f},    // turns about its spawn point: a quarter turn at 50
        {3, 50.0f, 0.0f},    // both
        {9, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        def.linkType = c.link;
        auto p = Flying(def);
        // Without a direction the flight adds nothing, so only the link decides the place.
        p->direction = Vector3{};
        p->spawnOffset = Vector3{0.0f, 0.0f, 1.0f};
        p->spawnPosition = Vector3{10.0f, 0.0f, 1.0f};
        const Vector3 q = p->GetLocalPosition(50.0f, Identity());
        // The table holds the x of the turning point; links 2 and 3 add the turned offset's 1,
        // giving 11 and 51.
        EXPECT_NEAR(q.x, c.x + (c.link == 2 || c.link == 3 ? 1.0f : 0.0f), 1e-4f) << c.link;
        EXPECT_NEAR(q.z, c.z, 1e-4f) << c.link;
    }
}

TEST(ParticleMotion, LoopCopiesReplayTheirEmitterShiftedInsideTheWindow) {
    CEmitterInstance copy;
    copy.loopStart = 0;
    copy.loopEnd = 100;
    copy.loopOffset = 25.0f;
    EXPECT_EQ(copy.GetLocalTime(10.0f), 35.0f);
    // 80 + 25 = 105 passes the end and wraps to 5. The window excludes its end, so frame 100
    // itself comes back unshifted.
    EXPECT_EQ(copy.GetLocalTime(80.0f), 5.0f);
    EXPECT_EQ(copy.GetLocalTime(100.0f), 100.0f);  // outside the window
    EXPECT_EQ(copy.GetLocalTime(-1.0f), -1.0f);
    CEmitterInstance plain;
    EXPECT_EQ(plain.GetLocalTime(80.0f), 80.0f);
}

TEST(ParticleMotion, AnIndependentParticleKeepsFlyingAcrossALoop) {
    SParticleEmitterDef def;
    def.independentAfterSpawn = true;
    def.lifetimeBase = 40;
    auto p = Flying(def);
    Matrix4 emitter;
    emitter.MakeTranslationMatrix(0.0f, 5.0f, 0.0f);
    // Born during the step from 9 to 11: the emitter's transform is kept.
    EXPECT_EQ(p->AdvanceIndependentTime(11.0f, 2.0f, 60, emitter), 11.0f);
    EXPECT_EQ(p->spawnMatrix.m[3][1], 5.0f);
    p->localTime = 11.0f;
    EXPECT_EQ(p->AdvanceIndependentTime(13.0f, 2.0f, 60, Identity()), 13.0f);
    // Life ends at frame 50. The step of -58 plus the loop length of 60 is really 2 frames
    // forward, so 45 becomes 47.
    p->localTime = 45.0f;
    // The effect loops back by 60 frames: the own clock goes on.
    EXPECT_EQ(p->AdvanceIndependentTime(0.0f, -58.0f, 60, Identity()), 47.0f);
    // Dead on its own clock: hidden until the effect's time leaves its life.
    p->localTime = 55.0f;
    // The largest float serves as a time no particle lives at. Frame 20 lies within the life of 10
    // to 50, where returning it would show the dead particle again; frame 5 lies before the spawn
    // and can be returned as it is.
    EXPECT_EQ(p->AdvanceIndependentTime(20.0f, -35.0f, 60, Identity()), 3.4028235e38f);
    EXPECT_EQ(p->AdvanceIndependentTime(5.0f, -50.0f, 60, Identity()), 5.0f);
}

TEST(ParticleMotion, UpdatePlacesParticlesAndGoalsPullThemByAge) {
    scene3dtools::SEffectText text;
    text.emitters.push_back(scene3dtools::SEmitterText("0")
                                .Int("エミッタ連動类型", 1)
                                .IntArray("寿命", {20, 0})
                                .Int("ゴール类型", 1)
                                .String("ゴールエミッタ名", "goal")
                                .Keys("位置列表", {{0, 1, 0, 0, 0}, {10, 0, 10, 0, 0}}));
    text.emitters.push_back(
        scene3dtools::SEmitterText("1").Int("种类", 5).String("エミッタ名", "goal").Keys("位置列表", {{0, 0, 0, 8, 0}}));
    const std::string ex = scene3dtools::WriteEffectEXText(text);
    const common::CInterfacePtr<IEXReader> reader = exfile::CreateTextEXReader(ex.data(), ex.size());
    CParticleEffect effect("fx");
    ASSERT_TRUE(effect.LoadFromEX(reader.Get()));
    varrowengine::SParticleBuild build;
    build.effect = &effect;
    std::vector<std::unique_ptr<CEmitterInstance>> top;
    for (int32_t i = 0; i < 2; ++i) {
        top.push_back(std::make_unique<CEmitterInstance>());
        ASSERT_TRUE(top.back()->Create(i, build));
    }
    SParticleOwner owner;
    owner.world.MakeTranslationMatrix(0.0f, 0.0f, 3.0f);
    // The last but one argument is the step since the previous update. Places follow from the
    // absolute frame, so a step of 1 still puts the particle at x 5.
    for (const auto& instance : top) instance->Update(5.0f, owner, effect, 1.0f, Identity());
    // The reference is read again after the second update, which must keep the same particle
    // object.
    const CParticle& p = *top[0]->particles[0];
    EXPECT_EQ(p.goalEmitterIndex, 1);
    EXPECT_FLOAT_EQ(p.age, 0.25f);
    EXPECT_FLOAT_EQ(p.worldPosition.x, 5.0f);  // linked: the emitter's key at 5
    EXPECT_FLOAT_EQ(p.worldPosition.z, 3.0f);
    EXPECT_FLOAT_EQ(top[1]->worldPosition.y, 8.0f);
    // A separate pass after all updates, since the goal emitter comes second in the list and would
    // otherwise not be placed yet.
    for (const auto& instance : top) instance->ApplyGoals(top);
    // The pull equals the age: from (5, 0, 3) a quarter of the way to (0, 8, 3) gives (3.75, 2,
    // 3).
    EXPECT_FLOAT_EQ(p.worldPosition.x, 3.75f);
    EXPECT_FLOAT_EQ(p.worldPosition.y, 2.0f);
    EXPECT_FLOAT_EQ(p.worldPosition.z, 3.0f);
    // Time set back: the same law gives the earlier place.
    for (const auto& instance : top) instance->Update(2.0f, owner, effect, -3.0f, Identity());
    // The update replaces the pulled position instead of building on it, so no trace of the goal
    // remains until the goals are applied again.
    EXPECT_FLOAT_EQ(p.worldPosition.x, 2.0f);
}

}  // namespace particlemotiontest

}  // namespace
