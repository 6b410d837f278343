/*
 * Carries pixel offsets over the parts plane, a matrix and the projection to the screen, and tests
 * points against the shapes that result. ProjectToScreen, LocalToScreen and ProjectRectCorners
 * share ScreenPoint; the last two first shift the matrix by the centre. ProjectQuadToClip works
 * its transform out by hand and leaves the division by w to its user. The hit tests all end in
 * PointInTriangle, run on two triangles that share a quad's diagonal.
 */
#include "parts/core/screen_geometry.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/float_to_int.h"
#include "parts/core/draw_state.h"
#include "parts/core/parts_host.h"
#include "parts/core/projection.h"

namespace partsengine {

namespace {

constexpr float kNoPosition = std::numeric_limits<float>::quiet_NaN();
constexpr float kThird = 0.33333334f;

// The comparison with 0 alone would let a NaN pass, since NaN differs from everything; the finite
// test stops it, and infinities too.
bool HasPosition(float w) { return w != 0.0f && std::isfinite(w); }

// The matrix with the move that takes the centre to the projection's axis.
Matrix4 ShiftForCenter(const Matrix4& matrix, float centerX, float centerY, const CProjection& p) {
    Matrix4 shift;
    // The centre comes in pixels and is turned into plane units here, the same scaling that the
    // corner offsets get in ProjectQuadToClip.
    shift.MakeTranslationMatrix(-centerX * p.PixelToUnitX, -centerY * p.PixelToUnitY, 0.0f);
    Matrix4 shifted;
    shifted.Multiply(matrix, shift);
    return shifted;
}

// The point is input and output at once: a second call on the same variable would project the
// result again, and a failed call loses the offset.
bool ScreenPoint(Vector2& point, float centerX, float centerY, const CProjection& p, const Matrix4& matrix) {
    const Vector3 s = ScreenOfPlanePoint(p, PlanePointOfPixel(p, point.x, point.y), matrix);
    if (!HasPosition(s.z)) {
        point = Vector2{kNoPosition, kNoPosition};
        return false;
    }
    point.x = s.x + centerX;
    point.y = centerY + s.y;
    return true;
}

// The sign tells on which side of the line through e1 and e2 the point q lies, and 0 means on it.
// For e1 (0, 0) and e2 (10, 0), q (5, 5) gives -50 and q (5, -5) gives 50.
float Side(const Vector2& e1, const Vector2& e2, float qx, float qy) {
    return (e1.x - qx) * (e1.y - e2.y) + (qy - e1.y) * (e1.x - e2.x);
}

bool SamePoint(const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; }

// A size the script set may be any int: its negation saturates.
int32_t NegatedSize(int32_t size) { return size == INT32_MIN ? INT32_MAX : -size; }

}  // namespace

int32_t GetAlignOffsetX(int32_t code, int32_t width) {
    if (code < 1 || code > 9) return 0;
    // Code 5 gives 4 % 3 = 1, the middle column, where a width of 101 yields -50 because the
    // halving drops the fraction.
    switch ((code - 1) % 3) {
        case 1:
            return -(width / 2);
        case 2:
            return NegatedSize(width);
        default:
            return 0;
    }
}

int32_t GetAlignOffsetY(int32_t code, int32_t height) {
    if (code < 1 || code > 9) return 0;
    // Code 8 gives 7 / 3 = 2, the bottom row, so the whole height is taken off.
    switch ((code - 1) / 3) {
        case 1:
            return -(height / 2);
        case 2:
            return NegatedSize(height);
        default:
            return 0;
    }
}

bool ProjectToScreen(Vector2& point, float centerX, float centerY, const CProjection* projection,
                     const Matrix4& matrix) {
    return ScreenPoint(point, centerX, centerY, ResolveProjection(projection), matrix);
}

bool LocalToScreen(Vector2& point, float centerX, float centerY, const Matrix4& matrix,
                   const CProjection* projection) {
    const CProjection& p = ResolveProjection(projection);
    return ScreenPoint(point, centerX, centerY, p, ShiftForCenter(matrix, centerX, centerY, p));
}

bool ProjectRectCorners(const Matrix4& matrix, Vector2 (&points)[4], float centerX, float centerY,
                        const CProjection* projection) {
    const CProjection& p = ResolveProjection(projection);
    const Matrix4 shifted = ShiftForCenter(matrix, centerX, centerY, p);
    bool all = true;
    // ScreenPoint stands before the && so that it still runs after an earlier failure; otherwise
    // the later points would keep their local offsets.
    for (Vector2& point : points) all = ScreenPoint(point, centerX, centerY, p, shifted) && all;
    return all;
}

bool ProjectQuadToClip(const Matrix4& matrix, const Vector2 (&points)[4], float centerX, float centerY,
                       const CProjection* projection, Vector4 (&out)[4]) {
    for (Vector4& corner : out) corner = Vector4{};
    const CProjection& p = ResolveProjection(projection);
    const Matrix4 shifted = ShiftForCenter(matrix, centerX, centerY, p);
    const Matrix4& pm = p.ProjectionMatrix;
    // Corners are gathered here and copied out only when all four have a position, so a failure
    // halfway leaves the zeros written above.
    Vector4 corners[4];
    for (int i = 0; i < 4; ++i) {
        const float x = points[i].x * p.PixelToUnitX;
        const float y = points[i].y * p.PixelToUnitY;
        const Matrix4& m = shifted;
        // The terms with 0.0f stand for the point's z of 0. They are not idle: an infinite matrix
        // entry times 0 is NaN, which the next check turns down.
        const float rw = x * m.m[0][3] + y * m.m[1][3] + 0.0f * m.m[2][3] + m.m[3][3];
        if (!HasPosition(rw)) return false;
        const float rx = (x * m.m[0][0] + y * m.m[1][0] + 0.0f * m.m[2][0] + m.m[3][0]) / rw;
        const float ry = (x * m.m[0][1] + y * m.m[1][1] + 0.0f * m.m[2][1] + m.m[3][1]) / rw;
        const float rz = (x * m.m[0][2] + y * m.m[1][2] + 0.0f * m.m[2][2] + m.m[3][2]) / rw;
        const float zv = p.PlanePoint.z + rz;
        Vector4& c = corners[i];
        c.z = pm.m[2][2] * zv + pm.m[3][2];
        c.w = pm.m[2][3] * zv + pm.m[3][3];
        if (!HasPosition(c.w)) return false;
        // The centre's offset is multiplied by w so that the later division by w leaves it the
        // same at every depth. It is subtracted for y because clip space counts upward and pixels
        // downward.
        c.x = pm.m[0][0] * rx + c.w * centerX * p.InvHalfWidth;
        c.y = pm.m[1][1] * ry - c.w * centerY * p.InvHalfHeight;
    }
    for (int i = 0; i < 4; ++i) out[i] = corners[i];
    return true;
}

void LocalToScreenPoint(SComponentScreenKey& key, int32_t absoluteZ, const Matrix4& matrix,
                        const CProjection* projection) {
    key.Z = absoluteZ;
    Vector2 point;
    // The answer is not needed: without a position both coordinates are NaN and stay NaN through
    // the division up to FloatToInt.
    LocalToScreen(point, 0.0f, 0.0f, matrix, projection);
    const float scale = GetWindowScale();
    key.ScreenY = common::FloatToInt(point.y / scale);
    key.ScreenX = common::FloatToInt(point.x / scale);
}

bool PointInTriangle(int32_t px, int32_t py, const Vector2& a, const Vector2& b, const Vector2& c) {
    if (SamePoint(a, b) && SamePoint(b, c)) return false;
    // The centroid lies inside a triangle of either winding, so its sides supply the signs that
    // the tested point has to match.
    const float gx = (a.x + b.x + c.x) * kThird;
    const float gy = (a.y + b.y + c.y) * kThird;
    const float x = float(px);
    const float y = float(py);
    const Vector2* edges[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
    float sideG[3];
    for (int i = 0; i < 3; ++i) sideG[i] = Side(*edges[i][0], *edges[i][1], gx, gy);
    // The centre must lie strictly on one side of every edge. A 0 (points on
    // one line), a NaN, or mixed signs (rounding flattening a near-line)
    // mean the triangle encloses nothing, which as a hit shape would
    // otherwise catch every point on the screen.
    const bool allAbove = sideG[0] > 0.0f && sideG[1] > 0.0f && sideG[2] > 0.0f;
    const bool allBelow = sideG[0] < 0.0f && sideG[1] < 0.0f && sideG[2] < 0.0f;
    if (!allAbove && !allBelow) return false;
    // Opposite signs give a negative product, and a point on an edge gives 0 and passes. With (0,
    // 0), (9, 0), (0, 9) the first edge has the centroid at about -27: (4, 0) gives 0 and stays
    // in, (4, -1) gives 9 and is out.
    for (int i = 0; i < 3; ++i)
        if (sideG[i] * Side(*edges[i][0], *edges[i][1], x, y) < 0.0f) return false;
    return true;
}

bool IsPointInProjectedRect(int32_t px, int32_t py, const SDrawState& state, int32_t width, int32_t height) {
    if (width < 1 || height < 1) return false;
    const CProjection& p = state.GetProjection();
    const int32_t left = GetAlignOffsetX(state.OriginType, width);
    const int32_t top = GetAlignOffsetY(state.OriginType, height);
    const float x0 = float(left);
    const float y0 = float(top);
    // The far edges are counted from the offset, not from half the size, so odd sizes keep their
    // full extent: a centred width of 101 runs from -50 to 51.
    const float x1 = float(int64_t(left) + width);
    const float y1 = float(int64_t(top) + height);
    // The four corners share two x and two y offsets, and so their points
    // on the parts plane.
    const Vector2 u0 = PlanePointOfPixel(p, x0, y0);
    const Vector2 u1 = PlanePointOfPixel(p, x1, y1);
    const Matrix4& m = state.Transform.Matrix;
    const Vector3 tl = ScreenOfPlanePoint(p, Vector2{u0.x, u0.y}, m);
    const Vector3 tr = ScreenOfPlanePoint(p, Vector2{u1.x, u0.y}, m);
    const Vector3 bl = ScreenOfPlanePoint(p, Vector2{u0.x, u1.y}, m);
    const Vector3 br = ScreenOfPlanePoint(p, Vector2{u1.x, u1.y}, m);
    // One corner without a position rules out the whole rectangle, even if the other three would
    // form a triangle.
    if (!HasPosition(tl.z) || !HasPosition(tr.z) || !HasPosition(bl.z) || !HasPosition(br.z)) return false;
    const Vector2 a{tl.x, tl.y}, b{tr.x, tr.y}, c{bl.x, bl.y}, d{br.x, br.y};
    return PointInTriangle(px, py, a, b, c) || PointInTriangle(px, py, c, b, d);
}

// The second triangle reuses corners 2 and 1, so the order matters: corners listed around the
// outline of a rectangle would leave a quarter of it uncovered.
bool IsPointInQuad(int32_t px, int32_t py, const Vector2 (&quad)[4]) {
    return PointInTriangle(px, py, quad[0], quad[1], quad[2]) || PointInTriangle(px, py, quad[2], quad[1], quad[3]);
}

// Only x and y are read, with no division by w, so the corners must already be screen pixels and
// not the output of ProjectQuadToClip.
bool IsPointInQuad4(int32_t px, int32_t py, const Vector4 (&quad)[4]) {
    const Vector2 q[4] = {{quad[0].x, quad[0].y}, {quad[1].x, quad[1].y}, {quad[2].x, quad[2].y},
                          {quad[3].x, quad[3].y}};
    return IsPointInQuad(px, py, q);
}

}  // namespace partsengine
