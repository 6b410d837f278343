// The float vectors, matrices and quaternions shared by the 3D engine, the
// parts engine and the graphics back end.
//
// Row-vector convention: a point is the row (x, y, z, 1) times a matrix, so
// translations sit in the fourth row and a product a × b applies a first.
// Angles cross these interfaces in degrees. Every operation uses the
// single-precision functions of the C library, so results match bit for bit
// wherever the same library is used.
#pragma once

#include <cstdint>

#include "foundation/values.h"

struct Matrix4;

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    // Both components truncated toward zero.
    common::CPoint ToPoint() const;
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // The point times m, divided by the resulting w unless w is 1; a w of 0
    // leaves the vector as it was.
    void TransformCoordInPlace(const Matrix4& m);
    // The point times m into out, divided by w unless w is 1 or 0 (with w = 0
    // out keeps the undivided values).
    void TransformCoord(const Matrix4& m, Vector3& out) const;
    // The vector scaled to length 1; a zero vector is copied unchanged.
    void Normalize(Vector3& out) const;
};

// Also a float colour: r, g, b, a in x, y, z, w, each 0 to 1.
struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    // Lexicographic over x, y, z, w: an ordering for maps, not a geometric one.
    bool Less(const Vector4& other) const;
    bool Greater(const Vector4& other) const;
    // 0xAARRGGBB from w, x, y, z: each times 255, truncated, clamped to 0..255.
    uint32_t ToARGB() const;
};

// x, y, z, w with w the scalar part; the same layout as Vector4.
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    void ToMatrix(Matrix4& out) const;
    // The inverse of EulerDegreesToQuaternion for middle angles inside -90 to 90.
    Vector3 ToEulerDegrees() const;
    // Spherical interpolation from q0 (t = 0) to q1 (t = 1) along the shorter
    // arc, into this quaternion; nearly parallel inputs are blended linearly
    // and not normalised.
    void Slerp(const Quaternion& q0, float t, const Quaternion& q1);
};

// Row-major: m[row][column]. Every builder writes all sixteen elements.
struct Matrix4 {
    float m[4][4] = {};

    void SetIdentity();
    // The three vectors as the first three rows, m33 = 1.
    void MakeFromAxes(const Vector3& a, const Vector3& b, const Vector3& c);
    void MakeTranslation(const Vector3& v);
    void MakeTranslationMatrix(float x, float y, float z);
    void MakeScaling(const Vector3& v);
    void MakeRotationX(float degrees);
    void MakeRotationY(float degrees);
    // The Matrix forms take the cosine and sine ready-made; callers may pass
    // any pair, precomputed or not.
    void MakeRotationXMatrix(float c, float s);
    void MakeRotationYMatrix(float c, float s);
    void MakeRotationZMatrix(float c, float s);
    // The Z rotation by the float nearest to pi: m01 and m10 are tiny, not 0.
    void MakeRotationZ180();

    void CopyFrom(const Matrix4& other);
    // this = a × b; either operand may be this matrix itself.
    void Multiply(const Matrix4& a, const Matrix4& b);
    // out may be this matrix itself.
    void Transpose(Matrix4& out) const;
    // The adjugate over the determinant. A singular matrix is not detected: it
    // gives infinities or NaNs. out may be this matrix itself.
    void Inverse(Matrix4& out) const;
    void ToQuaternion(Quaternion& out) const;
};

// Rotation about X first, then Y, then Z.
Quaternion EulerDegreesToQuaternion(const Vector3& degrees);

// 0 below 1, n itself for a power of two, else the next power of two; above
// 2^30 the bit pattern 0x80000000.
int32_t NextPowerOfTwo(int32_t n);
