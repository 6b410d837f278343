/*
 * Finds the nearest points of two segments, and the point where a segment passes through a
 * triangle. Both work with parameters from 0 to 1 along the segments and write their results
 * through references; the triangle test leaves hit untouched when it returns false.
 */
#include "scene3d/draw/geometry.h"

#include <algorithm>

#include "scene3d/vector_math.h"

namespace varrowengine {

float SegmentSegmentClosestPoints(const Vector3& p1, const Vector3& q1, const Vector3& p2, const Vector3& q2, float& s,
                                  float& t, Vector3& c1, Vector3& c2) {
    constexpr float kEpsilon = 1.1920929e-07f;
    const Vector3 d1 = Subtract(q1, p1);
    const Vector3 d2 = Subtract(q2, p2);
    const Vector3 r = Subtract(p1, p2);
    const float a = Dot(d1, d1);
    const float e = Dot(d2, d2);
    const float f = Dot(d2, r);
    if (a <= kEpsilon && e <= kEpsilon) {
        s = t = 0.0f;
        c1 = p1;
        c2 = p2;
        return LengthSquared(Subtract(c1, c2));
    }
    if (a <= kEpsilon) {
        s = 0.0f;
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = Dot(d1, r);
        if (e <= kEpsilon) {
            t = 0.0f;
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = Dot(d1, d2);
            const float denom = a * e - b * b;
            // Parallel segments: any s will do, the start is as good as any.
            s = denom != 0.0f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            // This t is the best one for the s just chosen. If it falls outside the second segment
            // it is moved to the nearer end, and s must then be solved again for that end point,
            // or c1 would no longer be the closest point.
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    c1 = Add(p1, Scale(d1, s));
    c2 = Add(p2, Scale(d2, t));
    return LengthSquared(Subtract(c1, c2));
}

bool SegmentHitsTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& normal, float d,
                         const Vector3& p0, const Vector3& segment, Vector3& hit) {
    const float h = Dot(normal, segment);
    if (h == 0.0f) return false;
    const float t = (-d - Dot(normal, p0)) / h;
    // Written as a negation so that a t that is not a number is rejected too.
    if (!(t >= 0.0f && t <= 1.0f)) return false;
    const Vector3 p = Add(p0, Scale(segment, t));
    const Vector3 pa = Subtract(a, p), pb = Subtract(b, p), pc = Subtract(c, p);
    // The corners must wind counter-clockwise about the normal; with the opposite order inner
    // points fail.
    if (!(Dot(Cross(pa, pb), normal) >= 0.0f && Dot(Cross(pb, pc), normal) >= 0.0f && Dot(Cross(pc, pa), normal) >= 0.0f))
        return false;
    hit = p;
    return true;
}

}  // namespace varrowengine
