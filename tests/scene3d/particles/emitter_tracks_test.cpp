/*
 * Checks how an emitter's keyed tracks are sampled at a time given in frames, along with the
 * timing curves and angle conversions they use. The tests build their inputs in memory and call
 * the free functions directly, so they need no device or file and share no state. A key carries a
 * frame and an interpolation code, and outside the Bezier paths the earlier key of a pair decides
 * how the stretch up to the next one is filled. Most expected values can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene3d/particles/emitter_tracks.h"

namespace {

namespace emittertrackstest {

using varrowengine::SBezierCurve;
using varrowengine::SColorKey;
using varrowengine::SParticleEmitterDef;
using varrowengine::SPositionKey;
using varrowengine::SRotationKey;
using varrowengine::SScalarKey;

// Code 1 blends towards the next key and code 0 holds this one. With y left out the path runs
// along x alone.
SPositionKey Pos(int32_t frame, int32_t code, float x, float y = 0.0f) { return SPositionKey{frame, code, x, y, 0.0f, 0.0f, 0.0f}; }

TEST(EmitterTracks, ScalarKeysInterpolateHoldAndClampAtTheEnds) {
    // Between two keys the value is v0 + (v1 - v0) * (t - f0) / (f1 - f0): at 9, between frames 0
    // and 10, that is 2 + 2 * 0.9 = 3.8. Times outside the keys take the nearest end key, and an
    // empty track gives 1. The rows with three keys contain a pair of zero length, which must not
    // reach the division.
    const struct {
        std::vector<SScalarKey> keys;
        float t;
        float expected;
    } cases[] = {
        {{{0, 1, 2.0f}, {10, 0, 4.0f}}, 5.0f, 3.0f},
        {{{0, 1, 2.0f}, {10, 0, 4.0f}}, -1.0f, 2.0f},
        {{{0, 1, 2.0f}, {10, 0, 4.0f}}, 10.0f, 4.0f},
        {{{0, 1, 2.0f}, {10, 0, 4.0f}}, 99.0f, 4.0f},
        {{{0, 2, 2.0f}, {10, 0, 4.0f}}, 2.5f, 2.5f},
        {{{0, 0, 2.0f}, {10, 0, 4.0f}}, 5.0f, 2.0f},   // hold
        {{{0, 7, 2.0f}, {10, 0, 4.0f}}, 5.0f, 2.0f},   // unknown code holds
        // Equal frames: the first key up to the frame, the second from it.
        {{{0, 1, 2.0f}, {10, 1, 4.0f}, {10, 1, 8.0f}}, 9.0f, 3.8f},
        {{{0, 1, 2.0f}, {10, 1, 4.0f}, {10, 1, 8.0f}}, 10.0f, 8.0f},
        {{}, 3.0f, 1.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(varrowengine::EvaluateScalarTrack(c.keys, c.t), c.expected) << c.t;
}

TEST(EmitterTracks, ColourTracksKeepAlphaOneAndHaveTheirEmptyValues) {
    const std::vector<SColorKey> keys = {{0, 1, 0.0f, 0.0f, 0.0f, 1.0f}, {10, 0, 1.0f, 0.5f, 0.25f, 1.0f}};
    const Vector4 c = varrowengine::EvaluateMultiplyColorTrack(keys, 5.0f);
    EXPECT_FLOAT_EQ(c.x, 0.5f);
    EXPECT_FLOAT_EQ(c.z, 0.125f);
    EXPECT_EQ(c.w, 1.0f);
    EXPECT_EQ(varrowengine::EvaluateMultiplyColorTrack({}, 5.0f).w, 1.0f);
    EXPECT_EQ(varrowengine::EvaluateAddColorTrack({}, 5.0f).x, 0.0f);

    SParticleEmitterDef def;
    def.multiplyColorKeys = keys;
    def.addColorKeys = {{0, 0, 0.25f, 0.0f, 0.0f, 1.0f}};
    def.alphaKeys = {{0, 0, 0.5f}};
    varrowengine::SParticleDrawContext context;
    // The multiply track scales what the context already holds: at frame 10 the key is (1, 0.5,
    // 0.25), so x is 0.5 * 1 and y is 1 * 0.5. If the disabled alpha track were multiplied in as
    // well, alpha would drop to 0.25.
    context.multiplyColour = Vector4{0.5f, 1.0f, 1.0f, 1.0f};
    context.alpha = 0.5f;
    def.trackEnabled[varrowengine::kTrackAlpha] = false;
    varrowengine::ApplyEmitterColorTracks(def, context, 10.0f);
    EXPECT_FLOAT_EQ(context.multiplyColour.x, 0.5f);
    EXPECT_FLOAT_EQ(context.multiplyColour.y, 0.5f);
    EXPECT_FLOAT_EQ(context.addColour.x, 0.25f);
    EXPECT_FLOAT_EQ(context.alpha, 0.5f);  // the alpha track is off
}

TEST(EmitterTracks, BezierPathsRunThroughTheirEndKeys) {
    SParticleEmitterDef def;
    def.moveType = 1;
    def.positionKeys = {Pos(0, 1, 0.0f), Pos(10, 0, 30.0f, 9.0f), Pos(20, 0, -30.0f), Pos(30, 0, 12.0f)};
    EXPECT_FLOAT_EQ(varrowengine::EvaluatePositionTrack(def, 0.0f).x, 0.0f);
    EXPECT_FLOAT_EQ(varrowengine::EvaluatePositionTrack(def, 30.0f).x, 12.0f);
    EXPECT_FLOAT_EQ(varrowengine::EvaluatePositionTrack(def, 40.0f).x, 12.0f);
    EXPECT_FLOAT_EQ(varrowengine::EvaluatePositionTrack(def, -5.0f).x, 0.0f);
    // Frames are evenly spaced, so the curve's parameter is t / 30: the cubic
    // through the four keys at u = 0.5 is (0 + 3·30 − 3·30 + 12) / 8 = 1.5.
    EXPECT_NEAR(varrowengine::EvaluatePositionTrack(def, 15.0f).x, 1.5f, 0.1f);
    // The second key is the only one with a y, so just its cubic weight at u = 0.5 remains, 3 *
    // 0.5 * 0.25 = 3/8, giving 3.375.
    EXPECT_NEAR(varrowengine::EvaluatePositionTrack(def, 15.0f).y, 9.0f * 3.0f / 8.0f, 0.05f);

    // Two keys with move type 1 give a straight line: a quarter of the way to 30 is 7.5.
    def.positionKeys = {Pos(0, 1, 0.0f), Pos(10, 0, 30.0f)};
    EXPECT_FLOAT_EQ(varrowengine::EvaluatePositionTrack(def, 2.5f).x, 7.5f);

    def.positionKeys = {Pos(0, 0, 1.0f), Pos(10, 0, 2.0f), Pos(20, 0, 3.0f)};
    EXPECT_FLOAT_EQ(varrowengine::EvaluatePositionTrack(def, 15.0f).x, 2.0f);  // hold everywhere

    // A move type without a path gives the origin, even though the keys alone would hold 2 here.
    def.moveType = 5;
    EXPECT_FLOAT_EQ(varrowengine::EvaluatePositionTrack(def, 15.0f).x, 0.0f);
}

TEST(EmitterTracks, PathDirectionIsTheUnitTangentOrZero) {
    SParticleEmitterDef def;
    def.positionKeys = {Pos(0, 1, 0.0f), Pos(10, 0, 0.0f, 20.0f)};
    const Vector3 d = varrowengine::EvaluatePathDirection(def, 5.0f);
    EXPECT_FLOAT_EQ(d.y, 1.0f);
    EXPECT_FLOAT_EQ(d.x, 0.0f);
    // Both keys lie at the same point, so the tangent has no length. Normalising it by division
    // would give NaN, and the result must be exactly zero instead.
    def.positionKeys = {Pos(0, 1, 3.0f), Pos(10, 0, 3.0f)};
    const Vector3 still = varrowengine::EvaluatePathDirection(def, 5.0f);
    EXPECT_EQ(still.x, 0.0f);
    EXPECT_EQ(still.y, 0.0f);
    EXPECT_EQ(still.z, 0.0f);
}

TEST(EmitterTracks, BezierTimingCurves) {
    for (int i = 0; i <= 20; ++i) {
        const float x = static_cast<float>(i) / 20.0f;
        // The default curve must return x exactly. Control points on the diagonal describe the
        // same line but are not held to bit equality, hence the tolerance on the next check.
        EXPECT_EQ(varrowengine::EvaluateBezierCurve(SBezierCurve{}, x), x);
        EXPECT_NEAR(varrowengine::EvaluateBezierCurve(SBezierCurve{0.25f, 0.25f, 0.75f, 0.75f}, x), x, 3e-5f);
    }
    const SBezierCurve ease{0.42f, 0.0f, 0.58f, 1.0f};
    EXPECT_NEAR(varrowengine::EvaluateBezierCurve(ease, 0.5f), 0.5f, 1e-4f);
    // x(s) = 0.25 is reached near s = 0.225, and y(s) = 3s² - 2s³ is about 0.129 there. The curve
    // therefore has to be solved for s first; using x itself as the parameter would give 0.156.
    EXPECT_NEAR(varrowengine::EvaluateBezierCurve(ease, 0.25f), 0.129f, 1e-3f);
    // Bernstein weights of a cubic sum to one.
    float sum = 0.0f;
    for (int i = 0; i <= 3; ++i) sum += varrowengine::BernsteinWeight(i, 3, 0.3f);
    EXPECT_FLOAT_EQ(sum, 1.0f);
    EXPECT_FLOAT_EQ(varrowengine::BernsteinWeight(1, 2, 0.5f), 0.5f);
}

TEST(EmitterTracks, EulerAnglesBecomeRotations) {
    // Angles are in degrees. A quarter turn about X takes +Y to +Z, and its quaternion holds the
    // sine and cosine of the half angle, 45 degrees.
    const Matrix4 m = varrowengine::EulerToRotationMatrix(90.0f, 0.0f, 0.0f);
    Vector3 v;
    Vector3{0.0f, 1.0f, 0.0f}.TransformCoord(m, v);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, 0.0f, 1e-6f);
    EXPECT_NEAR(v.z, 1.0f, 1e-6f);
    Quaternion q;
    m.ToQuaternion(q);
    EXPECT_NEAR(q.x, 0.70710677f, 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    EXPECT_NEAR(q.w, 0.70710677f, 1e-6f);
    // Y turns first, then X, then Z: (1, 0, 0) about Y by 90 goes to
    // (0, 0, -1), which X by 90 takes to (0, 1, 0).
    Vector3{1.0f, 0.0f, 0.0f}.TransformCoord(varrowengine::EulerToRotationMatrix(90.0f, 90.0f, 0.0f), v);
    EXPECT_NEAR(v.y, 1.0f, 1e-6f);
    // Every branch of the matrix-to-quaternion conversion gives a unit
    // quaternion that rebuilds the matrix.
    const float angles[][3] = {{0, 0, 0}, {180, 0, 0}, {0, 180, 0}, {0, 0, 180}, {170, 20, 160}, {30, -60, 45}};
    // The half turns have w = 0, so a conversion that divides by w cannot handle them. The
    // matrices are compared, not the quaternions, because q and -q stand for the same rotation.
    for (const auto& a : angles) {
        const Matrix4 r = varrowengine::EulerToRotationMatrix(a[0], a[1], a[2]);
        Quaternion p;
        r.ToQuaternion(p);
        EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z + p.w * p.w, 1.0f, 1e-5f);
        Matrix4 back;
        p.ToMatrix(back);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(back.m[i][j], r.m[i][j], 1e-5f) << a[0] << " " << a[1] << " " << a[2];
    }
}

TEST(EmitterTracks, RotationKeysLerpAnglesOrSlerpQuaternions) {
    SParticleEmitterDef def;
    def.rotationKeys = {SRotationKey{0, 1, 0.0f, 0.0f, 0.0f}, SRotationKey{10, 0, 90.0f, 0.0f, 0.0f}};
    const Quaternion half = varrowengine::EvaluateRotationTrack(def, 5.0f);
    const Quaternion expected = varrowengine::EulerToQuaternion(45.0f, 0.0f, 0.0f);
    EXPECT_NEAR(half.x, expected.x, 1e-6f);
    EXPECT_NEAR(half.w, expected.w, 1e-6f);
    // Code 2 on the first key switches to the quaternion blend. Both keys turn about X alone, so
    // the two methods must agree on 45 degrees.
    def.rotationKeys[0].interpolation = 2;
    const Quaternion slerped = varrowengine::EvaluateRotationTrack(def, 5.0f);
    EXPECT_NEAR(slerped.x, expected.x, 1e-5f);
    def.trackEnabled[varrowengine::kTrackRotation] = false;
    EXPECT_EQ(varrowengine::EvaluateRotationTrack(def, 5.0f).w, 1.0f);
    EXPECT_EQ(varrowengine::EvaluateRotationTrack(SParticleEmitterDef{}, 5.0f).w, 1.0f);
}

TEST(EmitterTracks, ADisabledSizeTrackGivesOne) {
    SParticleEmitterDef def;
    def.sizeKeys = {{0, 0, 3.0f}};
    def.sizeYKeys = {{0, 0, 4.0f}};
    EXPECT_EQ(varrowengine::EvaluateSizeTrack(def, 1.0f), 3.0f);
    EXPECT_EQ(varrowengine::EvaluateSizeYTrack(def, 1.0f), 4.0f);
    // There are no X keys, so this track gives 1 although the other two size tracks have values.
    EXPECT_EQ(varrowengine::EvaluateSizeXTrack(def, 1.0f), 1.0f);
    def.trackEnabled[varrowengine::kTrackSize] = false;
    EXPECT_EQ(varrowengine::EvaluateSizeTrack(def, 1.0f), 1.0f);
    // A disabled position track gives zero, not the 1 that a disabled size track gives.
    def.trackEnabled[varrowengine::kTrackPosition] = false;
    def.positionKeys = {Pos(0, 0, 5.0f)};
    EXPECT_EQ(varrowengine::EvaluatePositionTrack(def, 1.0f).x, 0.0f);
}

TEST(EmitterTracks, HostileTimesAndFramesStayFinite) {
    SParticleEmitterDef def;
    def.moveType = 1;
    // The first two frames are 4294967295 apart, which overflows an int32_t subtraction, and the
    // later frames are out of order. The minimum is written as a difference because 2147483648
    // does not fit an int.
    def.positionKeys = {Pos(-2147483647 - 1, 1, 1.0f), Pos(2147483647, 1, 2.0f), Pos(0, 1, 3.0f), Pos(5, 1, 4.0f)};
    for (const float t : {NAN, INFINITY, -INFINITY, 3.4e38f, 0.0f}) {
        (void)varrowengine::EvaluatePositionTrack(def, t);
        def.moveType = 0;
        (void)varrowengine::EvaluatePositionTrack(def, t);
        def.moveType = 1;
    }
    // The loop only requires each call to return, as its results are discarded. It leaves the move
    // type at 1, so this check is on the Bezier path.
    EXPECT_TRUE(std::isfinite(varrowengine::EvaluatePositionTrack(def, 2.0f).x));
}

}  // namespace emittertrackstest

}  // namespace
