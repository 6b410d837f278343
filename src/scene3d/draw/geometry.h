// Geometry shared by the collision and picking code.
#pragma once

#include "foundation/math3d.h"

namespace varrowengine {

// The closest points of the segments p1-q1 and p2-q2: c1 = p1 + s (q1 - p1)
// and c2 = p2 + t (q2 - p2) with s and t in 0..1; returns |c1 - c2|². A
// segment shorter than single-precision epsilon counts as a point.
float SegmentSegmentClosestPoints(const Vector3& p1, const Vector3& q1, const Vector3& p2, const Vector3& q2, float& s,
                                  float& t, Vector3& c1, Vector3& c2);

// Where the segment from p0 along segment (t in 0..1) crosses the plane
// normal · p + d = 0 inside triangle a, b, c (edges included); a segment
// parallel to the plane never hits.
bool SegmentHitsTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& normal, float d,
                         const Vector3& p0, const Vector3& segment, Vector3& hit);

}  // namespace varrowengine
