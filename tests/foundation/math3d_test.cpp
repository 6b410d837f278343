/*
 * Checks vector, matrix and quaternion arithmetic against results worked out by hand, mostly as
 * tables of cases run through one loop. Points are row vectors multiplied from the left, so a
 * translation sits in row 3 and column 3 yields w. Results go to an output argument or into the
 * object itself, and several tests pass one object as both input and output, which those
 * operations must allow. The two Expect helpers compare component by component within a tolerance;
 * EXPECT_EQ covers values that must match exactly.
 */
#include "foundation/math3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Default tolerance for components of about unit size. Tests pass 0.0f instead where the result
// must be exact, and 1e-3f for angles in degrees.
constexpr float kEps = 1e-5f;

void ExpectVector(const Vector3& v, float x, float y, float z, float eps = kEps) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

void ExpectQuaternion(const Quaternion& q, float x, float y, float z, float w, float eps = kEps) {
    EXPECT_NEAR(q.x, x, eps);
    EXPECT_NEAR(q.y, y, eps);
    EXPECT_NEAR(q.z, z, eps);
    EXPECT_NEAR(q.w, w, eps);
}

// Writes only the diagonal, so the other elements stay as the Matrix4 default constructor leaves
// them. The quaternions expected from these matrices have zeros that depend on those elements
// being zero.
Matrix4 Diagonal(float a, float b, float c, float d) {
    Matrix4 m;
    m.m[0][0] = a;
    m.m[1][1] = b;
    m.m[2][2] = c;
    m.m[3][3] = d;
    return m;
}

// ---- vectors

TEST(Vector3, TransformDividesByWExceptWhenWIsZero) {
    // Column 3 decides w: (x, y, z, 1) · (m03, m13, m23, m33).
    Matrix4 m;
    m.MakeTranslationMatrix(1.0f, 2.0f, 3.0f);
    struct Case {
        float w3[4];  // m03, m13, m23, m33
        float inPlace[3];
        float out[3];
    };
    const Case cases[] = {
        {{0, 0, 0, 1}, {2, 3, 4}, {2, 3, 4}},        // w = 1: no division
        {{0, 0, 0, 2}, {1, 1.5f, 2}, {1, 1.5f, 2}},  // w = 2: halved
        {{0, 0, 0, 0}, {1, 1, 1}, {2, 3, 4}},        // w = 0: in place unchanged, out undivided
        {{1, 0, 0, -1}, {1, 1, 1}, {2, 3, 4}},       // w = 1·1 - 1 = 0 as well
    };
    for (const Case& c : cases) {
        // Replaces column 3 only; the translation in row 3 stays, so (1, 1, 1) becomes (2, 3, 4)
        // before the division in each case.
        for (int i = 0; i < 4; ++i) m.m[i][3] = c.w3[i];
        Vector3 v{1.0f, 1.0f, 1.0f};
        // The nines show that out is written even when w is 0.
        Vector3 out{9.0f, 9.0f, 9.0f};
        // Must run before the in-place call, which overwrites v.
        v.TransformCoord(m, out);
        v.TransformCoordInPlace(m);
        ExpectVector(v, c.inPlace[0], c.inPlace[1], c.inPlace[2]);
        ExpectVector(out, c.out[0], c.out[1], c.out[2]);
    }
}

TEST(Vector3, NormalizeScalesToUnitLengthAndKeepsZero) {
    // Starts away from zero, so the check fails if a zero-length vector leaves out untouched.
    Vector3 out{7, 7, 7};
    Vector3{0, 0, 0}.Normalize(out);
    ExpectVector(out, 0, 0, 0, 0.0f);
    // Length 5, hence 3/5 and -4/5.
    Vector3{3, 0, -4}.Normalize(out);
    ExpectVector(out, 0.6f, 0, -0.8f);
    Vector3 self{0, 2, 0};
    self.Normalize(self);
    ExpectVector(self, 0, 1, 0, 0.0f);
}

TEST(Vector2, ToPointTruncatesTowardZero) {
    struct Case {
        float x, y;
        int32_t px, py;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Truncation takes -1.7 to -1, where rounding down would give -2. INT32_MIN is ambiguous as a
    // result: -2147483648 converts to it properly, while NaN and values out of range also end
    // there.
    const Case cases[] = {
        {2.9f, -1.7f, 2, -1},
        {-0.5f, 0.5f, 0, 0},
        {3e9f, nan, INT32_MIN, INT32_MIN},  // out of range as the x86 conversion gives it
        {2147483520.0f, -2147483648.0f, 2147483520, INT32_MIN},  // the last floats inside the range
        {2147483648.0f, -2147483904.0f, INT32_MIN, INT32_MIN},   // the first outside
    };
    for (const Case& c : cases) {
        const common::CPoint p = Vector2{c.x, c.y}.ToPoint();
        EXPECT_EQ(p.x, c.px) << c.x;
        EXPECT_EQ(p.y, c.py) << c.y;
    }
}

TEST(Vector4, ToARGBTruncatesThenClampsEachChannel) {
    struct Case {
        Vector4 colour;
        uint32_t argb;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The vector holds red, green, blue, alpha in x, y, z, w, and alpha lands in the top byte.
    // Scaling is by 255: 0.5 gives 127.5, cut to 0x7F, and 0.999 gives 254.7, cut to 0xFE. 2.0
    // becomes 510 and is clamped to 0xFF, -1.0 is clamped to 0, and a NaN channel ends as 0.
    const Case cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF7F00u},
        {{2.0f, -1.0f, 0.5f, 0.999f}, 0xFEFF007Fu},
        {{nan, 0.0f, 1.0f, 0.0f}, 0x000000FFu},
        {{0.0039f, 0.0f, 0.0f, 0.0f}, 0x00000000u},  // 0.99 truncates to 0
    };
    for (const Case& c : cases) EXPECT_EQ(c.colour.ToARGB(), c.argb) << std::hex << c.argb;
}

TEST(Vector4, LessAndGreaterAreLexicographic) {
    const Vector4 a{1, 2, 3, 4};
    EXPECT_TRUE(a.Less({1, 2, 3, 5}));
    EXPECT_TRUE(a.Less({2, 0, 0, 0}));
    // The third component decides (3 against 2), so the larger last component is not looked at.
    EXPECT_FALSE(a.Less({1, 2, 2, 9}));
    // Equal vectors are neither less nor greater; an ordering used for sorting needs this
    // strictness.
    EXPECT_FALSE(a.Less(a));
    EXPECT_FALSE(a.Greater(a));
    EXPECT_TRUE(a.Greater({1, 1, 9, 9}));
}

// ---- matrices

TEST(Matrix4, ProductAppliesTheLeftMatrixFirst) {
    Matrix4 t, r, m;
    t.MakeTranslationMatrix(1, 0, 0);
    r.MakeRotationZMatrix(0, 1);  // 90 degrees: x goes to y
    // Translation first: (1, 0, 0) moves to (2, 0, 0), then turns to (0, 2, 0). The opposite order
    // would give (1, 1, 0).
    m.Multiply(t, r);
    Vector3 p{1, 0, 0};
    p.TransformCoordInPlace(m);
    ExpectVector(p, 0, 2, 0);

    // Either operand may be the result itself.
    Matrix4 a = t;
    a.Multiply(a, r);
    Matrix4 b = r;
    b.Multiply(t, b);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(a.m[i][j], m.m[i][j]);
            EXPECT_EQ(b.m[i][j], m.m[i][j]);
        }
}

TEST(Matrix4, BuildersWriteEveryElement) {
    Matrix4 m;
    // A builder that skips an element would leave 42 there, so the zeros and ones below prove that
    // those elements are written and not merely inherited.
    for (auto& row : m.m)
        for (float& v : row) v = 42.0f;
    m.MakeRotationY(90.0f);
    EXPECT_NEAR(m.m[0][0], 0.0f, kEps);
    EXPECT_NEAR(m.m[0][2], -1.0f, kEps);
    EXPECT_NEAR(m.m[2][0], 1.0f, kEps);
    EXPECT_EQ(m.m[1][1], 1.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
    EXPECT_EQ(m.m[0][1], 0.0f);
    EXPECT_EQ(m.m[3][0], 0.0f);
    EXPECT_EQ(m.m[1][3], 0.0f);

    // The axes become rows: element [1][2] is the z of the second axis, 6. Stored as columns it
    // would be 8.
    m.MakeFromAxes({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    EXPECT_EQ(m.m[1][2], 6.0f);
    EXPECT_EQ(m.m[2][3], 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);

    m.MakeRotationZ180();
    EXPECT_EQ(m.m[0][0], -1.0f);
    EXPECT_NE(m.m[0][1], 0.0f);  // sine of the float nearest to pi
    EXPECT_NEAR(m.m[0][1], 0.0f, 1e-6f);
    EXPECT_EQ(m.m[1][0], -m.m[0][1]);
}

TEST(Matrix4, InverseUndoesTheTransformAndTransposeMirrors) {
    Matrix4 r, s, t, m, inv, product;
    r.MakeRotationX(30.0f);
    // Uneven scaling keeps the inverse from being a plain transpose of the rotation part.
    s.MakeScaling({2.0f, 0.5f, 4.0f});
    t.MakeTranslationMatrix(3.0f, -1.0f, 7.0f);
    m.Multiply(r, s);
    m.Multiply(m, t);
    m.Inverse(inv);
    product.Multiply(m, inv);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f) << i << j;

    Matrix4 self = m;
    // Inverting in place must give exactly the same floats as inverting into another matrix.
    self.Inverse(self);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(self.m[i][j], inv.m[i][j]);

    Matrix4 tr;
    m.Transpose(tr);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(tr.m[j][i], m.m[i][j]);
    // Comes last because it overwrites m, which the checks above still need as the original.
    m.Transpose(m);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(tr.m[i][j], m.m[i][j]);
}

TEST(Matrix4, ToQuaternionTakesTheTraceOrTheLargestDiagonalBranch) {
    struct Case {
        const char* what;
        Matrix4 m;
        float q[4];
    };
    Matrix4 rx, ry, rz;
    rx.MakeRotationX(180.0f);
    ry.MakeRotationY(180.0f);
    rz.MakeRotationZ180();
    // The half turns have a diagonal sum of -1, so they cannot use the trace branch. The tie rows
    // are not rotations, which is why their result is not of unit length: 1 + 0.2 - 0.2 + 1 = 2
    // gives S = 2 sqrt(2), and y = S / 4 = sqrt(2) / 2. Choosing another axis would put that value
    // in x or z.
    const Case cases[] = {
        {"identity", Diagonal(1, 1, 1, 1), {0, 0, 0, 1}},
        {"180 about X", rx, {1, 0, 0, 0}},
        {"180 about Y", ry, {0, 1, 0, 0}},
        {"180 about Z", rz, {0, 0, 1, 0}},
        // m00 = m11 > m22: the tie goes to axis 1, S = 2 sqrt(2).
        {"tie of m00 and m11", Diagonal(0.2f, 0.2f, -1.0f, 0.0f), {0, std::sqrt(2.0f) / 2, 0, 0}},
        // m22 = m11 > m00: a tie with m22 never picks axis 2.
        {"tie with m22", Diagonal(-1.0f, 0.2f, 0.2f, 0.0f), {0, std::sqrt(2.0f) / 2, 0, 0}},
    };
    for (const Case& c : cases) {
        Quaternion q;
        c.m.ToQuaternion(q);
        SCOPED_TRACE(c.what);
        ExpectQuaternion(q, c.q[0], c.q[1], c.q[2], c.q[3]);
    }
}

// ---- quaternions

TEST(Quaternion, ToMatrixAndBackIsTheSameRotation) {
    const float h = std::sqrt(0.5f);
    const Quaternion cases[] = {{0, 0, 0, 1}, {0, 0, h, h}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.1f, -0.7f, 0.1f, 0.7f}};
    for (Quaternion q : cases) {
        const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        q = {q.x / n, q.y / n, q.z / n, q.w / n};
        Matrix4 m;
        q.ToMatrix(m);
        Quaternion back;
        m.ToQuaternion(back);
        // q and -q describe one rotation, so the way back may return either. The signs of w are
        // compared to line them up; w is well away from zero in all four cases.
        const float sign = (back.w < 0) != (q.w < 0) ? -1.0f : 1.0f;
        ExpectQuaternion(back, sign * q.x, sign * q.y, sign * q.z, sign * q.w);
    }
}

TEST(Quaternion, EulerDegreesRoundTrip) {
    // One rotation has several sets of Euler angles, so only some sets can come back unchanged.
    // Here Y stays within 90 degrees either way, while Z goes up to 170.
    const Vector3 cases[] = {{30, 45, 60}, {0, 0, 0}, {-20, 80, 170}, {90, -10, -90}};
    for (const Vector3& angles : cases) {
        const Vector3 back = EulerDegreesToQuaternion(angles).ToEulerDegrees();
        ExpectVector(back, angles.x, angles.y, angles.z, 1e-3f);
    }
    // About Z alone: (0, 0, sin 45°, cos 45°).
    const Quaternion z90 = EulerDegreesToQuaternion({0, 0, 90});
    ExpectQuaternion(z90, 0, 0, std::sqrt(0.5f), std::sqrt(0.5f));
}

TEST(Quaternion, SlerpFollowsTheShorterArc) {
    const float h = std::sqrt(0.5f);
    const Quaternion identity{0, 0, 0, 1};
    const Quaternion z90{0, 0, h, h};
    Quaternion r;

    r.Slerp(identity, 0.0f, z90);
    ExpectQuaternion(r, 0, 0, 0, 1);
    r.Slerp(identity, 1.0f, z90);
    ExpectQuaternion(r, 0, 0, h, h);
    // A quaternion holds half the angle, so 45 degrees appears as 22.5 degrees, 0.3926991 radians.
    // A linear blend would give w = 0.854 instead of 0.924.
    r.Slerp(identity, 0.5f, z90);  // 45 degrees about Z
    ExpectQuaternion(r, 0, 0, std::sin(0.3926991f), std::cos(0.3926991f));

    // -q0 is the same rotation: the blend stays on q0.
    const Quaternion negated{-z90.x, -z90.y, -z90.z, -z90.w};
    // Without flipping one input's sign, the blend would pass between opposite quaternions and
    // leave the rotation.
    r.Slerp(z90, 0.7f, negated);
    ExpectQuaternion(r, 0, 0, h, h);

    // Nearly parallel: a plain linear blend, not normalised.
    const Quaternion near{0, 0, 0.1f, 0.995f};
    // Halfway in z is 0.05 and in w (1 + 0.995) / 2 = 0.9975. Normalising would raise w to about
    // 0.99875, outside the tolerance.
    r.Slerp(identity, 0.5f, near);
    ExpectQuaternion(r, 0, 0, 0.05f, 0.9975f);

    // The result may be one of the inputs.
    Quaternion self = identity;
    self.Slerp(self, 1.0f, z90);
    ExpectQuaternion(self, 0, 0, h, h);
}

TEST(NextPowerOfTwo, RoundsUpToAPowerOfTwo) {
    struct Case {
        int32_t n;
        int32_t result;
    };
    // Zero and negative inputs give 0, and a power of two is returned as it is. Above 2^30 the
    // next power is 2^31, which does not fit in int32_t and shows up as INT32_MIN, so a caller can
    // receive a negative size.
    const Case cases[] = {
        {0, 0},           {-5, 0},          {INT32_MIN, 0},         {1, 1},
        {2, 2},           {3, 4},           {1024, 1024},           {1025, 2048},
        {1 << 30, 1 << 30}, {(1 << 30) + 1, INT32_MIN}, {INT32_MAX, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(NextPowerOfTwo(c.n), c.result) << c.n;
}

}  // namespace
