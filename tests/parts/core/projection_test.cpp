// The parts projection, world matrices and the draw transform record.
#include <gtest/gtest.h>

#include <cmath>

#include "parts/core/draw_transform.h"
#include "parts/core/projection.h"
#include "parts_test_host.h"

namespace partstest {
namespace {

using partsengine::CProjection;
using partsengine::MakeWorldMatrix;
using partsengine::SDrawTransform;

// Pins down the numbers of the parts projection, the world matrices built with it and the draw
// transform that accumulates them. Setup turns a view size and an angle into matrices and
// pixel-to-unit factors, MakeWorldMatrix places a part with those factors, and ProjectLocalPoint
// carries a local point back to pixels, so several cases are round trips. Cases that build a draw
// transform rely on the global projection, which a CPartsTestHost sets to its view and puts back
// to 1 by 1 on destruction; the host therefore has to come first and outlive the checks.
bool AllFinite(const Matrix4& m) {
    for (const auto& row : m.m)
        for (const float e : row)
            if (!std::isfinite(e)) return false;
    return true;
}

// Covers both matrices and the factors that come from divisions, where a zero size or angle would
// show up as infinity or NaN. The near and far half sizes are not looked at.
bool AllFinite(const CProjection& p) {
    return AllFinite(p.ProjectionMatrix) && AllFinite(p.InverseMatrix) && std::isfinite(p.PlaneDepth) &&
           std::isfinite(p.PixelToUnitX) && std::isfinite(p.PixelToUnitY) && std::isfinite(p.InvHalfWidth) &&
           std::isfinite(p.InvHalfHeight);
}

Matrix4 Identity() {
    Matrix4 m;
    m.SetIdentity();
    return m;
}

TEST(PartsProjection, PerspectiveConstantsOfA720pView) {
    CProjection p;
    p.Setup(1280, 720, 0, 30.0f);
    EXPECT_EQ(p.ProjectionMatrix.m[0][0], 3.7320507f);
    EXPECT_EQ(p.ProjectionMatrix.m[1][1], 6.6347566f);
    // The depth terms follow from near 10 and far 30: 30 / (30 - 10) = 1.5 here, and -10 * 1.5 =
    // -15 in m[3][2].
    EXPECT_EQ(p.ProjectionMatrix.m[2][2], 1.5f);
    EXPECT_EQ(p.ProjectionMatrix.m[2][3], 1.0f);
    EXPECT_EQ(p.ProjectionMatrix.m[3][2], -15.0f);
    // A point at view depth 20 lands on (20 * 1.5 - 15) / 20 = 0.75. Taking that depth back
    // through the inverse gives w = 20 again, which is what e checks below.
    EXPECT_EQ(p.PlaneDepth, 0.75f);
    const float e = 1.0f / (p.InverseMatrix.m[2][3] * p.PlaneDepth + p.InverseMatrix.m[3][3]);
    // E and the pixel sizes to the digits they are known by.
    EXPECT_NEAR(e, 20.0f, 5e-6f);
    // At distance 20 half the view is 20 * tan(15 degrees) = 5.359 units wide, and 5.359 / 640 =
    // 0.0083734 units per pixel. Y has the same size with a minus sign, because pixels count
    // downward and units upward.
    EXPECT_NEAR(p.PixelToUnitX, 0.0083734f, 5e-8f);
    EXPECT_NEAR(p.PixelToUnitY, -0.0083734f, 5e-8f);
    EXPECT_EQ(p.PixelToUnitX, -p.PixelToUnitY);
    EXPECT_FLOAT_EQ(p.NearHalfWidth, 2.6794919f);
    EXPECT_FLOAT_EQ(p.FarHalfHeight, 30.0f * 0.26794919f * 720.0f / 1280.0f);
    EXPECT_EQ(p.HalfWidth, 640.0f);
    EXPECT_EQ(p.InvHalfHeight, 1.0f / 360.0f);
    EXPECT_EQ(p.Near, 10.0f);
    EXPECT_EQ(p.Far, 30.0f);
    // The unused elements of the inverse are negative zeros.
    EXPECT_TRUE(std::signbit(p.InverseMatrix.m[0][1]));
    // Since -0.0f equals 0.0f, this comparison cannot see the sign; the sign bit above has to be
    // checked on its own.
    EXPECT_EQ(p.InverseMatrix.m[0][1], 0.0f);
}

TEST(PartsProjection, NegativeAnglesAreOrthographic) {
    CProjection p;
    p.Setup(1280, 720, 0, -1.0f);
    EXPECT_EQ(p.ProjectionMatrix.m[0][0], 1.0f);
    // Without perspective only the aspect ratio is left: 1280 / 720 = 1.7777778.
    EXPECT_EQ(p.ProjectionMatrix.m[1][1], 1.7777778f);
    EXPECT_EQ(p.ProjectionMatrix.m[2][2], 0.05f);
    EXPECT_EQ(p.ProjectionMatrix.m[3][3], 1.0f);
    EXPECT_EQ(p.PlaneDepth, 1.0f);
    EXPECT_EQ(p.Angle, -1.0f);
}

TEST(PartsProjection, SizeZeroAndAngleZeroStayFinite) {
    struct SCase {
        int32_t width, height;
        float angle;
    };
    // Each case aims at one division: by a width or height of 0, by a negative size, or by the
    // tangent of an angle of 0. NaN is in the list because it is neither negative nor zero, so
    // comparisons for those two do not catch it.
    for (const SCase c : {SCase{0, 0, 30.0f}, SCase{1280, 0, 30.0f}, SCase{-5, 720, 30.0f}, SCase{1280, 720, 0.0f},
                          SCase{0, 0, 0.0f}, SCase{1280, 720, NAN}}) {
        CProjection p;
        p.Setup(c.width, c.height, 0, c.angle);
        EXPECT_TRUE(AllFinite(p)) << c.width << "x" << c.height << " at " << c.angle;
        EXPECT_GE(p.Width, 1);
        EXPECT_GE(p.Height, 1);
        // The Z angle of 30 makes the rotation part of the matrix take part as well, not just
        // scale and translation.
        const Matrix4 world = MakeWorldMatrix(p, 10.0f, 20.0f, 1.0f, 1.0f, 0.0f, 0.0f, 30.0f);
        EXPECT_TRUE(AllFinite(world));
    }
    // An angle of 0 is the flat scale 1.
    CProjection flat;
    flat.Setup(1280, 720, 0, 0.0f);
    EXPECT_EQ(flat.ProjectionMatrix.m[0][0], 1.0f);
    EXPECT_EQ(flat.PlaneDepth, 1.0f);
}

TEST(PartsProjection, TransformCoordDividesByW) {
    Matrix4 m;
    m.m[0][0] = 2.0f;
    m.m[1][1] = 3.0f;
    m.m[2][2] = 1.0f;
    // This makes w equal to the z of the input. It relies on a new Matrix4 starting as zeros, so
    // that m[3][3] adds nothing. For z = 4 the point becomes (2, 3, 4) with w = 4, hence (0.5,
    // 0.75, 1).
    m.m[2][3] = 1.0f;
    const Vector3 v{1.0f, 1.0f, 4.0f};
    const Vector3 divided = partsengine::TransformCoord(v, m);
    EXPECT_EQ(divided.x, 0.5f);
    EXPECT_EQ(divided.y, 0.75f);
    EXPECT_EQ(divided.z, 1.0f);
    // w = 0 hands the input back.
    const Vector3 flat{1.0f, 2.0f, 0.0f};
    // The input comes back untransformed, not merely undivided: multiplied by the matrix it would
    // be (2, 4, 0).
    const Vector3 same = partsengine::TransformCoord(flat, m);
    EXPECT_EQ(same.x, 1.0f);
    EXPECT_EQ(same.y, 2.0f);
    EXPECT_EQ(same.z, 0.0f);
}

TEST(PartsProjection, WorldMatrices) {
    CProjection p;
    p.Setup(1280, 720, 0, 30.0f);
    const Matrix4 identity = MakeWorldMatrix(p, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(identity.m[i][j], i == j ? 1.0f : 0.0f) << i << j;

    const Matrix4 moved = MakeWorldMatrix(p, 100.0f, 50.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    // Translation sits in the last row, in units rather than pixels, so vectors multiply from the
    // left.
    EXPECT_FLOAT_EQ(moved.m[3][0], 100.0f * p.PixelToUnitX);
    EXPECT_FLOAT_EQ(moved.m[3][1], 50.0f * p.PixelToUnitY);
    EXPECT_EQ(moved.m[3][2], 0.0f);
    EXPECT_EQ(moved.m[3][3], 1.0f);
    const Vector4 screen = partsengine::ProjectLocalPoint(p, 0.0f, 0.0f, moved);
    EXPECT_NEAR(screen.x, 100.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 50.0f, 1e-3f);

    // A Z turn of 90 degrees is clockwise on the screen: local +x goes down.
    const Matrix4 turned = MakeWorldMatrix(p, 0.0f, 0.0f, 2.0f, 1.0f, 0.0f, 0.0f, 90.0f);
    // The scale acts before the turn: 10 becomes 20 along x and is then turned onto y. In the
    // other order the x scale would miss the turned point and y would stay 10.
    const Vector4 right = partsengine::ProjectLocalPoint(p, 10.0f, 0.0f, turned);
    EXPECT_NEAR(right.x, 0.0f, 1e-3f);
    EXPECT_NEAR(right.y, 20.0f, 1e-3f);
    // An angle of exactly 0 adds no rotation matrix, so the scale stays exact.
    const Matrix4 scaled = MakeWorldMatrix(p, 0.0f, 0.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(scaled.m[0][0], 2.0f);
    EXPECT_EQ(scaled.m[1][1], 3.0f);
    EXPECT_EQ(scaled.m[0][1], 0.0f);
}

TEST(PartsProjection, GlobalProjectionFollowsTheView) {
    const CPartsTestHost host(800, 600);
    EXPECT_EQ(partsengine::GetGlobalProjection().Width, 800);
    partsengine::ResetGlobalProjection(1024, 768);
    EXPECT_EQ(partsengine::GetGlobalProjection().Height, 768);
    EXPECT_EQ(partsengine::GetGlobalProjection().Angle, 30.0f);
    // The addresses are compared, because a null projection has to mean the global object itself
    // and not a copy that would miss a later reset.
    EXPECT_EQ(&partsengine::ResolveProjection(nullptr), &partsengine::GetGlobalProjection());
}

TEST(PartsDrawTransform, InitCentresOnTheView) {
    const CPartsTestHost host(1280, 720);
    SDrawTransform t;
    // The centre is taken from the view on construction, 1280 / 2 and 720 / 2, so a transform made
    // before the host would not have these values.
    EXPECT_EQ(t.CenterX, 640.0f);
    EXPECT_EQ(t.CenterY, 360.0f);
    EXPECT_EQ(t.ScaleX, 1.0f);
    EXPECT_FALSE(t.HasRotation);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(t.Matrix.m[i][j], i == j ? 1.0f : 0.0f);
}

TEST(PartsDrawTransform, FlipsScalesAndRotation) {
    const CPartsTestHost host;
    SDrawTransform t;
    t.Apply(0.0f, 0.0f, nullptr, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0, 0, true, false);
    EXPECT_TRUE(t.ReverseLR);
    EXPECT_EQ(t.Matrix.m[0][0], -1.0f);
    t.Apply(0.0f, 0.0f, nullptr, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0, 0, true, false);
    // A flip toggles the state, so the second one cancels the first.
    EXPECT_FALSE(t.ReverseLR);
    EXPECT_EQ(t.Matrix.m[0][0], 1.0f);
    EXPECT_FALSE(t.HasRotation);
    t.Apply(0.0f, 0.0f, nullptr, 1.0f, 1.0f, 0.0f, 0.0f, 15.0f, 0, 0, false, false);
    EXPECT_TRUE(t.HasRotation);
    t.Apply(0.0f, 0.0f, nullptr, 2.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0, 0, false, false);
    // The flag is sticky: this Apply has no angle, but the 15 degrees of the one before still
    // count.
    EXPECT_TRUE(t.HasRotation);
    EXPECT_EQ(t.ScaleX, 2.0f);
    EXPECT_EQ(t.ScaleY, 0.5f);
}

TEST(PartsDrawTransform, ScaleAndInverseScaleLeaveOnesAndZeros) {
    const CPartsTestHost host;
    SDrawTransform t;
    t.Apply(30.0f, 40.0f, nullptr, 1.5f, 1.5f, 0.0f, 0.0f, 10.0f, 0, 0, false, false);
    const Matrix4 before = t.Matrix;
    // One factor of 0 makes the whole call do nothing; the 2 for the other axis is not applied
    // either. The comparison below is exact, so factors of 1 must not even cause rounding.
    t.InverseScale(0.0f, 2.0f, nullptr);
    t.Scale(1.0f, 1.0f, nullptr);
    t.InverseScale(1.0f, 1.0f, nullptr);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(t.Matrix.m[i][j], before.m[i][j]);
    t.Scale(2.0f, 4.0f, nullptr);
    t.InverseScale(2.0f, 4.0f, nullptr);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(t.Matrix.m[i][j], before.m[i][j], 1e-6f);
    EXPECT_EQ(t.ScaleX, 1.5f);
}

TEST(PartsDrawTransform, ComposeMultipliesScalesAndPutsTheOtherFirst) {
    const CPartsTestHost host;
    SDrawTransform parent;
    parent.Apply(100.0f, 0.0f, nullptr, 2.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0, 0, true, false);
    SDrawTransform child;
    child.Apply(0.0f, 10.0f, nullptr, 3.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0, 0, true, true);
    SDrawTransform composed = child;
    // Flips combine as exclusive or: left-right is set on both sides and cancels, top-bottom is
    // set only in the child and stays. The work is done on a copy because the child's own matrix
    // is needed for the expected product.
    composed.Compose(parent);
    EXPECT_EQ(composed.ScaleX, 6.0f);
    EXPECT_EQ(composed.ScaleY, 2.0f);
    EXPECT_FALSE(composed.ReverseLR);
    EXPECT_TRUE(composed.ReverseTB);
    Matrix4 expected;
    // The order of the factors matters, as the parent both moves and scales; swapped, its offset
    // of 100 would be combined differently with the child's scale of 3.
    expected.Multiply(parent.Matrix, child.Matrix);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(composed.Matrix.m[i][j], expected.m[i][j]);
}

TEST(PartsDrawTransform, OriginMovesTheRectangle) {
    const CPartsTestHost host;
    const CProjection& p = partsengine::GetGlobalProjection();
    SDrawTransform t;
    t.Apply(200.0f, 100.0f, nullptr, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 20, 10, false, false);
    // The origin is the local point that lands on the given position, so the corner lies at 200 -
    // 20 = 180 and 100 - 10 = 90.
    const Vector4 corner = partsengine::ProjectLocalPoint(p, 0.0f, 0.0f, t.Matrix);
    EXPECT_NEAR(corner.x, 180.0f, 1e-3f);
    EXPECT_NEAR(corner.y, 90.0f, 1e-3f);
    t.Translate(5.0f, 5.0f, nullptr);
    const Vector4 moved = partsengine::ProjectLocalPoint(p, 0.0f, 0.0f, t.Matrix);
    EXPECT_NEAR(moved.x, 185.0f, 1e-3f);
    EXPECT_NEAR(moved.y, 95.0f, 1e-3f);
}

TEST(PartsDrawTransform, MotionFrameDefaults) {
    partsengine::SMotionFrame frame;
    frame.Alpha = 3;
    frame.PosX = 9.0f;
    frame.Init();
    EXPECT_EQ(frame.OriginType, 1);
    EXPECT_EQ(frame.TextureFilterType, 1);
    EXPECT_EQ(frame.Alpha, 255);
    EXPECT_EQ(frame.MulColorR, 255);
    EXPECT_EQ(frame.MulColorG, 255);
    EXPECT_EQ(frame.MulColorB, 255);
    EXPECT_EQ(frame.ScaleX, 1.0f);
    EXPECT_EQ(frame.PosX, 0.0f);
    EXPECT_EQ(frame.AddColorR, 0);
    Matrix4 copy;
    // The source comes first and the destination second.
    partsengine::CopyMatrix4x4(Identity(), copy);
    EXPECT_EQ(copy.m[3][3], 1.0f);
}

}  // namespace
}  // namespace partstest
