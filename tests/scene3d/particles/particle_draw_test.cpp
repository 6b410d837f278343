/*
 * Checks how an effect written as text ends up as quads, orientations and a camera. SView loads
 * the text and builds the emitter instances, GiveFrames hands their billboards a texture, and
 * Frame moves the instances to a time and collects the draw records. GiveFrames has to come before
 * Frame, since a billboard without a frame adds no quad. The results are read from the particles
 * themselves or through the records. The posture and camera tests skip Frame and question the
 * particles directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/particles/emitter_tracks.h"
#include "scene3d/particles/particle.h"
#include "tools/scene3d/particle_effect_writer.h"

#include "particle_test_effect.h"

namespace {

namespace particledrawtest {

using scene3dtools::SEffectText;
using scene3dtools::SEmitterText;
using varrowengine::CEmitterInstance;
using varrowengine::CParticleBatchList;
using varrowengine::CParticleEffect;
using varrowengine::SParticleCamera;
using varrowengine::SParticleDrawContext;
using varrowengine::SParticleOwner;

// An effect and its top-level emitter instances, built as a view builds.
struct SView : particletest::STestEffect {
    explicit SView(const SEffectText& text) {
        // The ASSERT macros contain a return that a constructor does not accept, so a failure here
        // is recorded and the test goes on.
        EXPECT_TRUE(Load(text));
        EXPECT_TRUE(CreateEmitters());
    }

    // Update and draw items at t; billboards get one frame so that they add
    // quads.
    void Frame(float t, CParticleBatchList& list) {
        SParticleOwner owner;
        Matrix4 identity;
        identity.SetIdentity();
        for (const auto& instance : top) instance->Update(t, owner, *effect, 1.0f, identity);
        // ApplyGoals gets the whole list, so every instance is moved to t first; in one joint loop
        // the earlier ones would meet others still at the previous time.
        for (const auto& instance : top) instance->ApplyGoals(top);
        list.Clear();
        SParticleCamera camera;
        camera.eye = Vector3{0.0f, 0.0f, -10.0f};
        EXPECT_TRUE(BuildDrawItems(t, owner, camera, list));
    }

    // A bare texture object is enough, as the tests check corners and colour and no pixels. This
    // reaches the particles of the top instances only, not those of their sub-emitters.
    void GiveFrames() {
        for (const auto& instance : top)
            for (const auto& p : instance->particles) p->billboard.frames.push_back(std::make_shared<varrowengine::CGameTexture>());
    }
};

// At frame 2 the emitter has moved to x = 2 and the eye is at z = -10, so the expected depth is
// the squared distance 2 * 2 + 10 * 10 = 104. The particle stayed at 0 and would give 100.
TEST(ParticleDraw, LiveBillboardsBecomeCameraFacingQuadsAtTheirPositions) {
    SEffectText text;
    // Two births are spread over the key span 0 to 20, one at each end, and each particle lasts 10
    // frames, so the two lives never overlap.
    text.emitters.push_back(SEmitterText("0")
                                .Int("個数", 2)
                                .IntArray("寿命", {10, 0})
                                .Int("方向类型", 1)
                                .Array("尺寸", {0.5, 0.0, 0.5})
                                .Array("アルファ淡入フレーム", {4.0})
                                .Keys("位置列表", {{0, 1, 0, 0, 0}, {20, 0, 20, 0, 0}}));
    SView view(text);
    view.GiveFrames();
    CParticleBatchList list;
    view.Frame(2.0f, list);  // the first particle (born at 0) lives, the second (born at 20) not yet
    ASSERT_EQ(list.GetRecords().size(), 1u);
    const auto& first = *view.top[0]->particles[0];
    EXPECT_TRUE(first.visible);
    EXPECT_FALSE(view.top[0]->particles[1]->visible);
    // Size 0.5 about the particle's place (0, 0, 0), facing the camera.
    EXPECT_FLOAT_EQ(first.billboard.corners[0].x, -0.5f);
    EXPECT_FLOAT_EQ(first.billboard.corners[0].y, 0.5f);
    // Sorted by the emitter's distance from the eye, not the particle's.
    EXPECT_FLOAT_EQ(first.billboard.depth, 104.0f);
    // Age 2 of 4 fade-in frames gives 0.5, and 127.5 is cut to 127 = 0x7F. The colour channels
    // carry the same factor as alpha.
    EXPECT_EQ(first.billboard.colour, 0x7F7F7F7Fu);  // half faded in, no alpha channel
    // The first particle ended after its 10 frames; the second is 5 frames old. Frame clears the
    // list, so the count is this frame's alone.
    view.Frame(25.0f, list);
    ASSERT_EQ(list.GetRecords().size(), 1u);
    const auto& second = *view.top[0]->particles[1];
    EXPECT_TRUE(second.visible);
    EXPECT_FLOAT_EQ(second.billboard.corners[3].x, 20.5f);
    EXPECT_FLOAT_EQ(second.billboard.corners[3].y, -0.5f);
}

TEST(ParticleDraw, AHiddenFoldersEmittersStillMoveButDrawNothing) {
    SEffectText text;
    // The folder takes a place in top like any emitter, which makes its child top[1].
    text.emitters.push_back(SEmitterText("1").Int("种类", 6).Int("显示フラグ", 0));
    text.emitters.push_back(
        SEmitterText("2").Int("ParentFolderUID", 1).Keys("位置列表", {{0, 1, 0, 0, 0}, {10, 0, 10, 0, 0}}).Int("エミッタ連動类型", 1));
    SView view(text);
    view.GiveFrames();
    CParticleBatchList list;
    view.Frame(5.0f, list);
    // The billboards do have frames, so the empty list comes from the hidden folder.
    EXPECT_TRUE(list.GetRecords().empty());
    EXPECT_FLOAT_EQ(view.top[1]->particles[0]->worldPosition.x, 5.0f);
    EXPECT_FALSE(view.top[1]->particles[0]->visible);
}

TEST(ParticleDraw, PosturesOrientParticles) {
    SEffectText text;
    text.emitters.push_back(SEmitterText("0").Int("方向类型", 1).Array("方向", {1.0, 0.0, 0.0}));
    SView view(text);
    // No frame is run: GetOrientation works from the particle as it was created.
    auto& p = *view.top[0]->particles[0];
    SParticleCamera camera;
    const SParticleOwner owner;
    // 1: rows right, up and the camera's back.
    const Matrix4 facing = p.GetOrientation(0.0f, owner, *view.effect, camera);
    EXPECT_EQ(facing.m[0][0], 1.0f);
    EXPECT_EQ(facing.m[1][1], 1.0f);
    EXPECT_EQ(facing.m[2][2], 1.0f);  // -(up × right) = +z
    // 2: stretched along the flight axis (+x), which becomes the second row.
    auto def = std::make_shared<varrowengine::SParticleEmitterDef>(p.Def());
    def->postureType = 2;
    // The definition is shared, so a changed copy is swapped in for this particle and the effect's
    // own stays as loaded.
    p.def = def;
    const Matrix4 axis = p.GetOrientation(0.0f, owner, *view.effect, camera);
    EXPECT_FLOAT_EQ(axis.m[1][0], 1.0f);
    EXPECT_FLOAT_EQ(axis.m[1][1], 0.0f);
    // A flight axis along the camera's side gives a quad of no width.
    p.direction = Vector3{0.0f, 0.0f, 1.0f};
    const Matrix4 flat = p.GetOrientation(0.0f, owner, *view.effect, camera);
    // This is the squared length of the first row. The direction is parallel to the third row
    // found above, which leaves no sideways axis to normalise; a NaN would fail the comparison.
    EXPECT_FLOAT_EQ(flat.m[0][0] * flat.m[0][0] + flat.m[0][1] * flat.m[0][1] + flat.m[0][2] * flat.m[0][2], 0.0f);
}

TEST(ParticleDraw, TheCameraOfTheLastEmitterToEndWins) {
    SEffectText text;
    text.emitters.push_back(SEmitterText("0").Int("种类", 4).Keys("位置列表", {{0, 1, 1, 0, 0}, {50, 0, 1, 0, 0}}));
    text.emitters.push_back(SEmitterText("1").Int("种类", 4).Keys("位置列表", {{10, 1, 2, 0, 0}, {40, 0, 2, 0, 0}}));
    text.emitters.push_back(SEmitterText("2").Int("种类", 4).Keys("位置列表", {{60, 1, 3, 0, 0}, {90, 0, 3, 0, 0}}));
    SView view(text);
    // The last keys are at 50, 40 and 90. At 20 the first two have both started and 50 beats 40;
    // at 55 the first has ended but is kept, because the third starts only at 60.
    const struct {
        float t;
        int32_t emitter;
    } cases[] = {{-5.0f, -1}, {20.0f, 0}, {45.0f, 0}, {55.0f, 0}, {80.0f, 2}, {200.0f, 2}};
    for (const auto& c : cases) {
        const varrowengine::CParticle* p = varrowengine::SelectCameraParticle(view.top, c.t);
        EXPECT_EQ(p ? p->emitterIndex : -1, c.emitter) << c.t;
    }
    // The eye follows the keys through the instance's transform.
    SParticleOwner owner;
    owner.position = Vector3{0.0f, 5.0f, 0.0f};
    owner.scale = Vector3{2.0f, 2.0f, 2.0f};
    // Scale comes before position: x is 1 * 2 + 0 = 2 and y is 0 * 2 + 5 = 5. The other order
    // would give y = 10.
    const auto record = view.top[0]->particles[0]->BuildCamera(20.0f, owner, *view.effect);
    EXPECT_FLOAT_EQ(record.eye.x, 2.0f);
    EXPECT_FLOAT_EQ(record.eye.y, 5.0f);
    EXPECT_FLOAT_EQ(record.orientation.w, 1.0f);
}

TEST(ParticleDraw, ReferenceParticlesCarryTheirSubEmittersQuads) {
    SEffectText text;
    // The carriers are born at frames 0 and 10 and stay at x = 0 and x = 10. No lifetime is set,
    // and both are still there at frame 10.
    text.emitters.push_back(SEmitterText("0").Int("种类", 2).String("参照エミッタ", "leaf").Int("個数", 2).Keys(
        "位置列表", {{0, 1, 0, 0, 0}, {10, 0, 10, 0, 0}}));
    text.emitters.push_back(SEmitterText("1").String("エミッタ名", "leaf").Int("显示フラグ", 0));
    SView view(text);
    for (const auto& p : view.top[0]->particles)
        for (const auto& sub : p->subEmitters)
            for (const auto& leaf : sub->particles) leaf->billboard.frames.push_back(std::make_shared<varrowengine::CGameTexture>());
    CParticleBatchList list;
    view.Frame(10.0f, list);
    // The leaf's own emitter is hidden; the copies the references carry are
    // drawn where their carriers are.
    ASSERT_EQ(list.GetRecords().size(), 2u);
    // The order of the records is not relied on, hence min and max. With the default size 1 the
    // left corners are at 0 - 1 and 10 - 1.
    const float xs[] = {list.GetRecords()[0]->corners[0].x, list.GetRecords()[1]->corners[0].x};
    EXPECT_FLOAT_EQ(std::min(xs[0], xs[1]), -1.0f);
    EXPECT_FLOAT_EQ(std::max(xs[0], xs[1]), 9.0f);
}

}  // namespace particledrawtest

}  // namespace
