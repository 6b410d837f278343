/*
 * Carries out the vector, matrix and quaternion arithmetic; it keeps no state between calls.
 * Matrices link the two forms of a rotation: Euler angles become three axis matrices, then one
 * product, then a quaternion, and the way back reads the angles out of the quaternion's matrix.
 * The builders, ToMatrix, ToQuaternion and ToEulerDegrees therefore share one sign and row layout,
 * and a change to one of them must be made in all. Results are gathered in locals wherever an
 * output may also be an input.
 */
#include "foundation/math3d.h"

#include <cmath>

#include "foundation/float_to_int.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;
constexpr float kPi = 3.14159265358979f;  // rounds to the float nearest to pi

// Truncated toward zero, then clamped to a colour channel.
uint32_t ChannelByte(float unit) {
    const float v = unit * 255.0f;
    // Both range checks come before the cast, because converting a float outside the range of
    // uint32_t is undefined. In between the fraction is dropped: 0.5 gives 127.5 and so 127.
    if (!(v > 0.0f)) return 0;  // also NaN, whose conversion is negative
    if (v >= 255.0f) return 255;
    return static_cast<uint32_t>(v);
}

// The 3 × 3 minor of m without row skipRow and column skipColumn, expanded
// along its top row with the 2 × 2 determinants of its two lower rows.
float Minor(const float (&m)[4][4], int skipRow, int skipColumn) {
    // The kept row and column indexes in ascending order: skipRow 1 gives r = {0, 2, 3}.
    int r[3], c[3];
    for (int i = 0, n = 0; i < 4; ++i)
        if (i != skipRow) r[n++] = i;
    for (int j = 0, n = 0; j < 4; ++j)
        if (j != skipColumn) c[n++] = j;
    // The digits in each name are the positions in c of the two columns used; the third column
    // supplies the top-row factor below, with signs +, -, +.
    const float d12 = m[r[1]][c[1]] * m[r[2]][c[2]] - m[r[1]][c[2]] * m[r[2]][c[1]];
    const float d02 = m[r[1]][c[0]] * m[r[2]][c[2]] - m[r[1]][c[2]] * m[r[2]][c[0]];
    const float d01 = m[r[1]][c[0]] * m[r[2]][c[1]] - m[r[1]][c[1]] * m[r[2]][c[0]];
    return m[r[0]][c[0]] * d12 - m[r[0]][c[1]] * d02 + m[r[0]][c[2]] * d01;
}

}  // namespace

// ---- vectors

common::CPoint Vector2::ToPoint() const { return common::CPoint(common::FloatToInt(x), common::FloatToInt(y)); }

namespace {

// Keeps w undivided, since the two callers treat a w of 0 differently.
struct STransformed {
    float x, y, z, w;
};

STransformed TransformPoint(const Vector3& v, const Matrix4& mat) {
    const auto& m = mat.m;
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0],
            v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2],
            v.x * m[0][3] + v.y * m[1][3] + v.z * m[2][3] + m[3][3]};
}

}  // namespace

void Vector3::TransformCoordInPlace(const Matrix4& m) {
    // All four sums are finished before x, y or z is overwritten; each of them needs the old
    // vector.
    const STransformed t = TransformPoint(*this, m);
    if (t.w == 1.0f) {
        x = t.x;
        y = t.y;
        z = t.z;
    } else if (t.w != 0.0f) {
        const float inv = 1.0f / t.w;
        x = t.x * inv;
        y = t.y * inv;
        z = t.z * inv;
    }
}

void Vector3::TransformCoord(const Matrix4& m, Vector3& out) const {
    const STransformed t = TransformPoint(*this, m);
    out.x = t.x;
    out.y = t.y;
    out.z = t.z;
    if (t.w != 1.0f && t.w != 0.0f) {
        const float inv = 1.0f / t.w;
        out.x *= inv;
        out.y *= inv;
        out.z *= inv;
    }
}

void Vector3::Normalize(Vector3& out) const {
    const float length = std::sqrt(x * x + y * y + z * z);
    // Guards the division below. Squares that underflow to 0 also end here, so an extremely short
    // vector is copied too. Otherwise (3, 0, 4) has length 5 and gives (0.6, 0, 0.8).
    if (length == 0.0f) {
        out = *this;
        return;
    }
    const float inv = 1.0f / length;
    out.x = x * inv;
    out.y = y * inv;
    out.z = z * inv;
}

bool Vector4::Less(const Vector4& o) const {
    if (x != o.x) return x < o.x;
    if (y != o.y) return y < o.y;
    if (z != o.z) return z < o.z;
    return w < o.w;
}

bool Vector4::Greater(const Vector4& o) const { return o.Less(*this); }

// Alpha comes from w and lands in the top byte: (1, 0.5, 0, 1) gives 0xFFFF7F00.
uint32_t Vector4::ToARGB() const {
    return (ChannelByte(w) << 24) | (ChannelByte(x) << 16) | (ChannelByte(y) << 8) | ChannelByte(z);
}

// ---- matrix builders

void Matrix4::SetIdentity() {
    *this = Matrix4{};
    m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
}

void Matrix4::MakeFromAxes(const Vector3& a, const Vector3& b, const Vector3& c) {
    *this = Matrix4{};
    const Vector3* rows[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        m[i][0] = rows[i]->x;
        m[i][1] = rows[i]->y;
        m[i][2] = rows[i]->z;
    }
    m[3][3] = 1.0f;
}

void Matrix4::MakeTranslation(const Vector3& v) { MakeTranslationMatrix(v.x, v.y, v.z); }

void Matrix4::MakeTranslationMatrix(float x, float y, float z) {
    SetIdentity();
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
}

void Matrix4::MakeScaling(const Vector3& v) {
    *this = Matrix4{};
    m[0][0] = v.x;
    m[1][1] = v.y;
    m[2][2] = v.z;
    m[3][3] = 1.0f;
}

void Matrix4::MakeRotationX(float degrees) {
    const float r = degrees * kDegreesToRadians;
    MakeRotationXMatrix(std::cos(r), std::sin(r));
}

void Matrix4::MakeRotationY(float degrees) {
    const float r = degrees * kDegreesToRadians;
    MakeRotationYMatrix(std::cos(r), std::sin(r));
}

// Row 1 is where the Y axis goes, (0, c, s), so a positive angle turns +Y toward +Z.
void Matrix4::MakeRotationXMatrix(float c, float s) {
    *this = Matrix4{};
    m[0][0] = 1.0f;
    m[1][1] = c;
    m[1][2] = s;
    m[2][1] = -s;
    m[2][2] = c;
    m[3][3] = 1.0f;
}

// The minus sign sits above the diagonal here, unlike in the X and Z forms: a positive angle turns
// +Z toward +X.
void Matrix4::MakeRotationYMatrix(float c, float s) {
    *this = Matrix4{};
    m[0][0] = c;
    m[0][2] = -s;
    m[1][1] = 1.0f;
    m[2][0] = s;
    m[2][2] = c;
    m[3][3] = 1.0f;
}

void Matrix4::MakeRotationZMatrix(float c, float s) {
    *this = Matrix4{};
    m[0][0] = c;
    m[0][1] = s;
    m[1][0] = -s;
    m[1][1] = c;
    m[2][2] = 1.0f;
    m[3][3] = 1.0f;
}

void Matrix4::MakeRotationZ180() {
    const float pi = kPi;
    MakeRotationZMatrix(std::cos(pi), std::sin(pi));
}

// ---- matrix operations

void Matrix4::CopyFrom(const Matrix4& other) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = other.m[i][j];
}

void Matrix4::Multiply(const Matrix4& a, const Matrix4& b) {
    // Writing straight into this matrix would destroy elements still to be read when it is also an
    // operand, as in the second product of EulerDegreesToQuaternion.
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    CopyFrom(r);
}

void Matrix4::Transpose(Matrix4& out) const {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[j][i] = m[i][j];
    out.CopyFrom(r);
}

void Matrix4::Inverse(Matrix4& out) const {
    // Every cofactor is computed before out is touched, which is what lets out be this matrix. For
    // a scaling by (2, 4, 5), cofactor[0][0] is 20 and the determinant 40, so the first element
    // becomes 0.5.
    float cofactor[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const float minor = Minor(m, i, j);
            // Signs alternate like a chessboard, negative where row plus column is odd.
            cofactor[i][j] = ((i + j) & 1) ? -minor : minor;
        }
    // Expansion along the top row, reusing the cofactors already found.
    const float det = m[0][0] * cofactor[0][0] + m[0][1] * cofactor[0][1] + m[0][2] * cofactor[0][2] +
                      m[0][3] * cofactor[0][3];
    const float inv = 1.0f / det;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.m[j][i] = cofactor[i][j] * inv;
}

void Matrix4::ToQuaternion(Quaternion& out) const {
    // For a pure rotation with m33 = 1 this sum equals 4w², so s below is 4w and each difference,
    // such as m12 - m21 = 4wx, divided by s leaves one component. The identity gives trace 4, s =
    // 4, w = 1. Scale or shear in the matrix breaks these identities.
    const float trace = m[0][0] + m[1][1] + m[2][2] + m[3][3];
    if (trace >= 1.0f) {
        const float s = 2.0f * std::sqrt(trace);
        out.w = s / 4.0f;
        out.x = (m[1][2] - m[2][1]) / s;
        out.y = (m[2][0] - m[0][2]) / s;
        out.z = (m[0][1] - m[1][0]) / s;
        return;
    }
    // The axis with the largest diagonal element keeps the square root away
    // from zero. Ties: m00 against m11 gives 1, and a tie with m22 never 2.
    int e;
    if (m[2][2] > (m[0][0] > m[1][1] ? m[0][0] : m[1][1]))
        e = 2;
    else if (m[0][0] > m[1][1])
        e = 0;
    else
        e = 1;
    // The other two axes in cyclic order, so that m[f][g] - m[g][f] has the right sign for w: e =
    // 2 gives f = 0, g = 1.
    const int f = (e + 1) % 3;
    const int g = (f + 1) % 3;
    float q[3];
    // The root is of 4q[e]², so s is four times the largest of x, y and z. A half turn about X has
    // the diagonal 1, -1, -1: e is 0, s is 4 and x is 1.
    const float s = 2.0f * std::sqrt(m[e][e] - m[f][f] - m[g][g] + 1.0f);
    q[e] = s / 4.0f;
    q[f] = (m[f][e] + m[e][f]) / s;
    q[g] = (m[g][e] + m[e][g]) / s;
    out.x = q[0];
    out.y = q[1];
    out.z = q[2];
    out.w = (m[f][g] - m[g][f]) / s;
}

// ---- quaternions

void Quaternion::ToMatrix(Matrix4& out) const {
    // Expects a unit quaternion; the length is not corrected, and another length gives a matrix
    // that is no pure rotation. A quarter turn about Z, with z and w both about 0.7071, gives
    // o[0][1] = 1 and o[0][0] = 0, as MakeRotationZMatrix(0, 1) does.
    auto& o = out.m;
    o[0][0] = 1.0f - 2.0f * (y * y + z * z);
    o[0][1] = 2.0f * x * y + 2.0f * w * z;
    o[0][2] = 2.0f * (x * z - w * y);
    o[0][3] = 0.0f;
    o[1][0] = 2.0f * (x * y - w * z);
    o[1][1] = 1.0f - 2.0f * (x * x + z * z);
    o[1][2] = 2.0f * w * x + 2.0f * y * z;
    o[1][3] = 0.0f;
    o[2][0] = 2.0f * x * z + 2.0f * w * y;
    o[2][1] = 2.0f * (y * z - w * x);
    o[2][2] = 1.0f - 2.0f * (x * x + y * y);
    o[2][3] = 0.0f;
    o[3][0] = o[3][1] = o[3][2] = 0.0f;
    o[3][3] = 1.0f;
}

Vector3 Quaternion::ToEulerDegrees() const {
    Matrix4 mat;
    ToMatrix(mat);
    const auto& m = mat.m;
    // In the product X × Y × Z, m02 is minus the sine of the Y angle, while the elements used
    // below are sines and cosines of X or Z times the cosine of Y. asin answers only -90 to 90, so
    // a Y angle of 120 comes back as 60 with X and Z half a turn away: the same rotation, other
    // numbers.
    const float ay = std::asin(-m[0][2]);
    float c = std::cos(ay);
    if (c == 0.0f) c = 0.0001f;  // straight up or down: keep the divisions finite
    const float ax = std::atan2(m[1][2] / c, m[2][2] / c);
    const float az = std::atan2(m[0][1] / c, m[0][0] / c);
    return Vector3{ax * kRadiansToDegrees, ay * kRadiansToDegrees, az * kRadiansToDegrees};
}

void Quaternion::Slerp(const Quaternion& q0, float t, const Quaternion& q1) {
    // Copies, because q0 or q1 may be this quaternion, whose fields are overwritten one by one.
    const Quaternion a = q0;
    Quaternion b = q1;
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (d < 0.0f) {
        // q and -q are the same rotation; flipping one end when the dot product is negative
        // selects the shorter arc.
        b = Quaternion{-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Near d = 1 the sine of theta goes to 0 and the division below would blow up. The limit 0.95
    // is an angle of about 18 degrees, so past this branch the sine stays above 0.31. A NaN is
    // sent here too and simply carries through the blend.
    if (d >= 0.95f || std::isnan(d)) {
        x = a.x + (b.x - a.x) * t;
        y = a.y + (b.y - a.y) * t;
        z = a.z + (b.z - a.z) * t;
        w = a.w + (b.w - a.w) * t;
        return;
    }
    const float theta = std::acos(d);
    // The weights slide from all a to all b. With d = 0.5 theta is 60 degrees, and t = 0.5 gives
    // both ends 0.5 / 0.866, about 0.577.
    const float ka = std::sin((1.0f - t) * theta);
    const float kb = std::sin(t * theta);
    const float inv = 1.0f / std::sin(theta);
    x = (a.x * ka + b.x * kb) * inv;
    y = (a.y * ka + b.y * kb) * inv;
    z = (a.z * ka + b.z * kb) * inv;
    w = (a.w * ka + b.w * kb) * inv;
}

Quaternion EulerDegreesToQuaternion(const Vector3& degrees) {
    const float rx = degrees.x * kDegreesToRadians;
    const float ry = degrees.y * kDegreesToRadians;
    const float rz = degrees.z * kDegreesToRadians;
    Matrix4 mx, my, mz, m;
    mx.MakeRotationXMatrix(std::cos(rx), std::sin(rx));
    my.MakeRotationYMatrix(std::cos(ry), std::sin(ry));
    mz.MakeRotationZMatrix(std::cos(rz), std::sin(rz));
    // With row vectors the left operand acts first, so this order is what makes the rotation X,
    // then Y, then Z; ToEulerDegrees depends on it.
    m.Multiply(mx, my);
    m.Multiply(m, mz);
    Quaternion q;
    m.ToQuaternion(q);
    return q;
}

int32_t NextPowerOfTwo(int32_t n) {
    if (n < 1) return 0;
    const uint32_t u = static_cast<uint32_t>(n);
    // A power of two has a single bit set, and subtracting 1 clears it and sets those below: 8 & 7
    // is 0, but 6 & 5 is 4.
    if ((u & (u - 1)) == 0) return n;
    // Doubling is done unsigned, since reaching 2^31 would overflow int32_t. 100 ends at 128;
    // anything above 2^30 turns negative in the cast below.
    uint32_t p = 1;
    while (p < u) p <<= 1;  // u < 2^31, so p stops at 2^31 at most
    return static_cast<int32_t>(p);
}
