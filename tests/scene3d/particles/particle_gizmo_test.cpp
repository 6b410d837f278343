#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/particles/emitter_tracks.h"
#include "scene3d/particles/particle.h"
#include "scene3d/particles/particle_gizmos.h"
#include "tools/scene3d/particle_effect_writer.h"

#include "particle_test_effect.h"

namespace {

namespace particlegizmotest {

using scene3dtools::SEffectText;
using scene3dtools::SEmitterText;
using varrowengine::CEmitterInstance;
using varrowengine::CParticleEffect;
using varrowengine::LineList;
using varrowengine::SLineRecord;

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kCyan = 0xFF00CCCCu;    // (0, 0.8, 0.8)
constexpr uint32_t kYellow = 0xFFFFFF00u;  // the current position
constexpr uint32_t kVolume = 0xFF4CBFD8u;  // (0.3, 0.75, 0.85)

const Quaternion kNoTurn{0.0f, 0.0f, 0.0f, 1.0f};

// An effect and its emitter instances, built, updated and drawn as the view
// does, so that particles carry their frame's quads.
struct SView : particletest::STestEffect {
    explicit SView(const SEffectText& text) {
        EXPECT_TRUE(Load(text));
        EXPECT_TRUE(CreateEmitters());
    }

    void Select(int32_t emitter, bool gizmo, bool outlines) {
        effect->GetEmitter(emitter)->showGizmo = gizmo;
        effect->GetEmitter(emitter)->showParticleOutlines = outlines;
    }

    LineList Gizmos(float t) {
        const varrowengine::SParticleOwner owner;
        Matrix4 identity;
        identity.SetIdentity();
        for (const auto& instance : top) instance->Update(t, owner, *effect, 1.0f, identity);
        varrowengine::CParticleBatchList batches;
        varrowengine::SParticleCamera camera;
        camera.eye = Vector3{0.0f, 0.0f, -10.0f};
        EXPECT_TRUE(BuildDrawItems(t, owner, camera, batches));
        LineList lines;
        EXPECT_TRUE(varrowengine::AppendEmitterGizmos(top, t, *effect, identity, lines));
        return lines;
    }
};

float Distance(const Vector3& a, const Vector3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST(ParticleGizmos, ShapesAddTheirRecordsWhereTheRotationPutsThem) {
    // A quarter turn about Y (x goes to -z, z to x).
    const float h = std::sqrt(0.5f);
    const Quaternion quarterY{0.0f, h, 0.0f, h};
    const Vector3 centre{1.0f, 2.0f, 3.0f};
    {
        LineList box;
        varrowengine::AddGizmoBox(box, centre, Vector3{2.0f, 4.0f, 6.0f}, kWhite, quarterY);
        ASSERT_EQ(box.size(), 12u);
        // Turned, the 2-wide side lies along z and the 6-deep one along x;
        // every edge is one of the three lengths, four times each.
        int lengths[3] = {0, 0, 0};
        for (const SLineRecord& r : box) {
            EXPECT_NEAR(std::fabs(r.a.x - centre.x), 3.0f, 1e-5f);
            EXPECT_NEAR(std::fabs(r.a.z - centre.z), 1.0f, 1e-5f);
            EXPECT_NEAR(std::fabs(r.a.y - centre.y), 2.0f, 1e-5f);
            const float d = Distance(r.a, r.b);
            for (int k = 0; k < 3; ++k)
                if (std::fabs(d - 2.0f * static_cast<float>(k + 1)) < 1e-4f) ++lengths[k];
            EXPECT_EQ(r.colourA, kWhite);
            EXPECT_EQ(r.colourB, kWhite);
        }
        EXPECT_EQ(lengths[0], 4);
        EXPECT_EQ(lengths[1], 4);
        EXPECT_EQ(lengths[2], 4);
    }
    {
        LineList circle;
        varrowengine::AddGizmoCircle(circle, centre, 2.0f, kCyan, kNoTurn);
        ASSERT_EQ(circle.size(), 20u);
        for (const SLineRecord& r : circle) {
            EXPECT_NEAR(Distance(r.a, centre), 2.0f, 1e-5f);
            EXPECT_NEAR(Distance(r.b, centre), 2.0f, 1e-5f);
            EXPECT_FLOAT_EQ(r.a.y, centre.y);  // a ring round the Y axis
        }
        // A closed ring: 19 neighbours and the last back to the first.
        EXPECT_NEAR(circle[19].a.x, centre.x + 2.0f, 1e-5f);
        EXPECT_NEAR(circle[19].a.z, centre.z, 1e-5f);
        // A quarter turn about X stands it up in the XY plane.
        const Quaternion quarterX{h, 0.0f, 0.0f, h};
        LineList standing;
        varrowengine::AddGizmoCircle(standing, Vector3{}, 1.0f, kCyan, quarterX);
        for (const SLineRecord& r : standing) EXPECT_NEAR(r.a.z, 0.0f, 1e-5f);
    }
    {
        LineList marker;
        varrowengine::AddGizmoCameraMarker(marker, Vector3{}, 2.0f, kYellow, kNoTurn);
        ASSERT_EQ(marker.size(), 20u);
        // After the box, four lines from the +Z face out to the lens, then
        // the lens square at 0.75 s.
        for (size_t i = 12; i < 16; ++i) {
            EXPECT_FLOAT_EQ(marker[i].a.z, 1.0f);
            EXPECT_FLOAT_EQ(marker[i].b.z, 1.5f);
            EXPECT_FLOAT_EQ(std::fabs(marker[i].b.x), 1.5f);
        }
        for (size_t i = 16; i < 20; ++i) {
            EXPECT_FLOAT_EQ(marker[i].a.z, 1.5f);
            EXPECT_FLOAT_EQ(marker[i].b.z, 1.5f);
            EXPECT_FLOAT_EQ(Distance(marker[i].a, marker[i].b), 3.0f);
        }
    }
}

TEST(ParticleGizmos, KeyPathMarksBezierSegmentEndsAndTheCurrentPosition) {
    SEffectText text;
    std::vector<std::vector<double>> keys;
    for (int k = 0; k < 7; ++k) keys.push_back({10.0 * k, 0, static_cast<double>(k), 0, 0});
    text.emitters.push_back(SEmitterText("0").Int("移动类型", 1).Keys("位置列表", keys));
    SView view(text);
    view.Select(0, true, false);
    // Before the first key: seven key boxes joined by six white lines.
    const LineList before = view.Gizmos(-5.0f);
    ASSERT_EQ(before.size(), 7u * 12u + 6u);
    size_t at = 0;
    for (int k = 0; k < 7; ++k) {
        const uint32_t expected = k % 3 == 0 ? kCyan : kWhite;
        for (int e = 0; e < 12; ++e, ++at) {
            EXPECT_EQ(before[at].colourA, expected) << "key " << k;
            EXPECT_NEAR(std::fabs(before[at].a.x - static_cast<float>(k)), 0.05f, 1e-6f);
        }
        if (k > 0) {
            EXPECT_EQ(before[at].colourA, kWhite);
            EXPECT_FLOAT_EQ(before[at].a.x, static_cast<float>(k - 1));
            EXPECT_FLOAT_EQ(before[at].b.x, static_cast<float>(k));
            ++at;
        }
    }
    // Inside the keys a yellow box of 0.2 follows at the path's position.
    const LineList inside = view.Gizmos(30.0f);
    ASSERT_EQ(inside.size(), before.size() + 12u);
    const float x = varrowengine::EvaluatePositionTrack(*view.effect->GetEmitter(0), 30.0f).x;
    for (size_t i = before.size(); i < inside.size(); ++i) {
        EXPECT_EQ(inside[i].colourA, kYellow);
        EXPECT_NEAR(std::fabs(inside[i].a.x - x), 0.1f, 1e-5f);
    }
    // Key to key mode: every key white.
    view.effect->GetEmitter(0)->moveType = 0;
    for (const SLineRecord& r : view.Gizmos(-5.0f)) EXPECT_EQ(r.colourA, kWhite);
}

TEST(ParticleGizmos, DirectionAndSpawnVolumeByEmitterSettings) {
    // Records beyond the key path (two keys at 10 and 20: two boxes and a
    // line, plus the current box inside them).
    const size_t path = 2 * 12 + 1;
    const struct {
        const char* what;
        int32_t shape;
        int32_t directionType;
        double angle;
        float t;
        size_t extra;
    } cases[] = {
        {"point, no direction", 0, 0, 0.0, 15.0f, 12},
        {"sphere", 1, 0, 0.0, 15.0f, 12 + 60},
        {"disc", 2, 0, 0.0, 15.0f, 12 + 20},
        {"box", 3, 0, 0.0, 15.0f, 12 + 12},
        {"cylinder", 4, 0, 0.0, 15.0f, 12 + 44},
        {"unknown shape", 9, 0, 0.0, 15.0f, 12},
        // The arrow (a line and a cone of 40) on the first key's frame only,
        // whatever its fraction; the spread cone beside it when the angle is
        // inside (0, 90).
        {"arrow on the first key's frame", 0, 1, 0.0, 10.5f, 12 + 41},
        {"arrow and spread cone", 0, 1, 30.0, 10.0f, 12 + 41 + 40},
        {"a right angle has no spread cone", 0, 1, 90.0, 10.0f, 12 + 41},
        {"no arrow a frame later", 0, 1, 30.0, 11.0f, 12},
        {"no arrow for other direction types", 0, 2, 30.0, 10.0f, 12},
    };
    for (const auto& c : cases) {
        SEffectText text;
        text.emitters.push_back(SEmitterText("0")
                                    .Int("生成位置类型", c.shape)
                                    .Array("生成範囲", {1.0, 2.0, 3.0})
                                    .Int("方向类型", c.directionType)
                                    .Array("方向", {0.0, 0.0, 5.0})
                                    .Float("方向角度", static_cast<float>(c.angle))
                                    .Keys("位置列表", {{10, 0, 0, 0, 0}, {20, 0, 0, 4, 0}}));
        SView view(text);
        view.Select(0, true, false);
        const LineList lines = view.Gizmos(c.t);
        ASSERT_EQ(lines.size(), path + c.extra) << c.what;
        EXPECT_EQ(lines[path].colourA, kYellow) << c.what;
        if (c.shape == 4) {
            // The cylinder's sides rise straight up by its height from the
            // ring at the emitter.
            const SLineRecord& side = lines.back();
            EXPECT_FLOAT_EQ(side.b.y - side.a.y, 2.0f);
            EXPECT_EQ(side.colourA, kVolume);
        }
        if (c.directionType == 1 && c.extra > 12) {
            // The arrow points along the normalised direction (0, 0, 1).
            const SLineRecord& shaft = lines[path + 12 + 40];
            EXPECT_NEAR(shaft.b.z - shaft.a.z, 0.75f, 1e-5f) << c.what;
        }
    }
}

TEST(ParticleGizmos, CameraMarkersAndParticleOutlines) {
    SEffectText text;
    text.emitters.push_back(SEmitterText("0").Int("种类", 4).Keys("位置列表", {{0, 0, 0, 0, 0}, {10, 0, 1, 0, 0}}));
    text.emitters.push_back(SEmitterText("1")
                                .String("エミッタ名", "spark")
                                .Int("個数", 3)
                                .IntArray("寿命", {30, 0})
                                .Int("方向类型", 1)
                                .Array("方向", {1.0, 0.0, 0.0})
                                .Array("速度", {10.0, 0.0})
                                .Keys("位置列表", {{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}));
    text.emitters.push_back(SEmitterText("2").Int("种类", 2).String("参照エミッタ", "spark").IntArray("寿命", {100, 0}));
    SView view(text);
    const auto giveFrames = [](CEmitterInstance& instance) {
        for (const auto& p : instance.particles) p->billboard.frames.push_back(std::make_shared<varrowengine::CGameTexture>());
    };
    giveFrames(*view.top[1]);
    // Two key markers, the path line and the current marker: 20 + 20 + 1 + 20.
    view.Select(0, true, false);
    EXPECT_EQ(view.Gizmos(5.0f).size(), 61u);
    view.Select(0, false, false);
    // Outlines alone: three live billboards, four edges, two crossing lines
    // and a three-line arrow each, white without the gizmo switch.
    view.Select(1, false, true);
    const LineList outlines = view.Gizmos(5.0f);
    ASSERT_EQ(outlines.size(), 3u * 9u);
    const auto& p0 = *view.top[1]->particles[0];
    EXPECT_FLOAT_EQ(outlines[0].a.x, p0.billboard.corners[0].x);
    EXPECT_FLOAT_EQ(outlines[0].b.x, p0.billboard.corners[1].x);
    EXPECT_FLOAT_EQ(outlines[3].b.y, p0.billboard.corners[3].y);
    EXPECT_EQ(outlines[0].colourA, kWhite);
    // The crossing lines meet at the particle and reach an eighth of the
    // quad's 2 units either way.
    EXPECT_NEAR((outlines[4].a.x + outlines[4].b.x) * 0.5f, p0.worldPosition.x, 1e-5f);
    EXPECT_NEAR(Distance(outlines[4].a, outlines[4].b), 0.5f, 1e-5f);
    // The arrow is red and follows the motion (+x).
    EXPECT_EQ(outlines[6].colourA, 0xFFFF0000u);
    EXPECT_GT(outlines[6].b.x, outlines[6].a.x);
    // With the gizmo switch on too, its gizmo comes first and the outlines
    // are highlighted blue.
    view.Select(1, true, true);
    const LineList both = view.Gizmos(5.0f);
    ASSERT_EQ(both.size(), 25u + outlines.size());
    EXPECT_EQ(both[25].colourA, 0xFF6666FFu);
    // Hidden: no gizmo and no top-level particles, but the copies a shown
    // reference particle carries are drawn, so their outlines still appear.
    view.effect->GetEmitter(1)->shown = false;
    view.Select(2, false, true);
    for (const auto& carrier : view.top[2]->particles)
        for (const auto& sub : carrier->subEmitters) giveFrames(*sub);
    const LineList hidden = view.Gizmos(5.0f);
    ASSERT_EQ(hidden.size(), 3u * 9u);
    const auto& carried = *view.top[2]->particles[0]->subEmitters[0]->particles[0];
    EXPECT_FLOAT_EQ(hidden[0].a.x, carried.billboard.corners[0].x);
    EXPECT_EQ(hidden[0].colourA, 0xFF6666FFu);
}

TEST(ParticleGizmos, LoopCopiesAndSubEmittersDrawTheirsToo) {
    SEffectText text;
    text.emitters.push_back(SEmitterText("0")
                                .Int("循环复制数", 2)
                                .Int("生成位置类型", 3)
                                .Array("生成範囲", {1.0, 1.0, 1.0})
                                .IntArray("寿命", {100, 0})
                                .Keys("位置列表", {{0, 0, 0, 0, 0}, {30, 0, 0, 0, 0}}));
    text.emitters.push_back(SEmitterText("1").Int("种类", 2).String("参照エミッタ", "leaf").IntArray("寿命", {100, 0}));
    text.emitters.push_back(SEmitterText("2").String("エミッタ名", "leaf").Int("显示フラグ", 0));
    SView view(text);
    // The emitter and its two copies: each the path (2 boxes, a line), the
    // current box and the spawn box.
    view.Select(0, true, false);
    EXPECT_EQ(view.Gizmos(10.0f).size(), 3u * (25u + 12u + 12u));
    view.Select(0, false, false);
    // A reference particle's sub-emitter shows the gizmo of its emitter's
    // definition; a hidden leaf shows none, neither at top level nor carried.
    view.Select(1, false, true);
    view.Select(2, true, false);
    EXPECT_TRUE(view.Gizmos(10.0f).empty());
    view.effect->GetEmitter(2)->shown = true;
    view.effect->GetEmitter(2)->spawnShape = 2;
    // The leaf's own top-level instance and the one inside the reference
    // particle: a disc each.
    EXPECT_EQ(view.Gizmos(10.0f).size(), 2u * 20u);
}

TEST(ParticleGizmos, GizmoRotationLooksAtTheTargetAndMirrorsCameras) {
    SEffectText text;
    text.emitters.push_back(SEmitterText("0")
                                .Int("姿勢类型", 4)
                                .String("ターゲット名", "aim")
                                .Keys("位置列表", {{0, 0, 0, 0, 0}}));
    text.emitters.push_back(SEmitterText("1").String("エミッタ名", "aim").Keys("位置列表", {{0, 0, 5, 0, 0}}));
    SView view(text);
    const auto& d = *view.effect->GetEmitter(0);
    // The target lies along +x: the rotation's matrix has the columns
    // right (0, 0, -1), up (0, 1, 0) and forward (1, 0, 0).
    Matrix4 m;
    varrowengine::EmitterGizmoRotation(*view.effect, d, 0.0f).ToMatrix(m);
    const float columns[3][3] = {{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) EXPECT_NEAR(m.m[row][column], columns[row][column], 1e-5f);
    // A camera's rotation is the track's with x, y and z negated.
    auto camera = d;
    camera.kind = varrowengine::kEmitterCamera;
    camera.postureType = 1;
    camera.rotationKeys.push_back(varrowengine::SRotationKey{0, 0, 90.0f, 0.0f, 0.0f});
    const Quaternion track = varrowengine::EvaluateRotationTrack(camera, 0.0f);
    const Quaternion shown = varrowengine::EmitterGizmoRotation(*view.effect, camera, 0.0f);
    EXPECT_FLOAT_EQ(shown.x, -track.x);
    EXPECT_FLOAT_EQ(shown.w, track.w);
    EXPECT_NE(track.x, 0.0f);
    // The view direction is the view matrix's third row.
    Matrix4 viewMatrix;
    viewMatrix.SetIdentity();
    viewMatrix.m[2][0] = 0.25f;
    const Vector3 v = varrowengine::GizmoViewDirection(viewMatrix);
    EXPECT_FLOAT_EQ(v.x, 0.25f);
    EXPECT_FLOAT_EQ(v.z, 1.0f);
}

}  // namespace particlegizmotest

}  // namespace
