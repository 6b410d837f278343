// The handful of vector operations the 3D scene code writes over and over,
// on the foundation's plain Vector3. Each is the textbook single-precision
// formula, evaluated left to right, so that results stay the same wherever
// they are used.
#pragma once

#include <cmath>

#include "foundation/math3d.h"

namespace varrowengine {

inline Vector3 Add(const Vector3& a, const Vector3& b) { return Vector3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 Subtract(const Vector3& a, const Vector3& b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 Scale(const Vector3& v, float s) { return Vector3{v.x * s, v.y * s, v.z * s}; }
inline float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float LengthSquared(const Vector3& v) { return Dot(v, v); }
inline float Length(const Vector3& v) { return std::sqrt(LengthSquared(v)); }
inline Vector3 Normalised(const Vector3& v) {
    Vector3 out;
    v.Normalize(out);
    return out;
}
inline Vector3 Transformed(const Vector3& v, const Matrix4& m) {
    Vector3 out;
    v.TransformCoord(m, out);
    return out;
}
inline Matrix4 Product(const Matrix4& a, const Matrix4& b) {
    Matrix4 out;
    out.Multiply(a, b);
    return out;
}

}  // namespace varrowengine
