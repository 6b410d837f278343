/*
 * Maps screen pixels to a plane in view space and back, and builds the world matrices that place
 * parts on that plane. CProjection::Setup derives the matrices, extents and plane depth from a
 * size and an angle, and the point functions only read them. A local pixel goes through
 * PlanePointOfPixel to the plane, through the part's matrix, and then through the projection to
 * the screen. Vectors are rows multiplied from the left, so a translation sits in row 3. One
 * shared projection is created on demand and can be replaced or dropped.
 */
#include "parts/core/projection.h"

#include <cmath>
#include <memory>

#include "foundation/logline.h"
#include "parts/core/parts_host.h"

namespace partsengine {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
// The single-precision pi / 180 widened to double: the perspective matrix is
// built from it, the half extents from the exact value.
constexpr double kDegreesToRadiansSingle = 0.017453293005625408;
// Negative, so MakeWorldMatrix turns by the negated angle without a separate sign change.
constexpr float kWorldAngleFactor = -0.017453292f;
// Midway between the near and far distances that Setup stores.
constexpr float kPlaneDistance = 20.0f;

// The inverse of a matrix that uses only m00, m11, m22, m23, m32 and m33;
// every other element is a negative zero, as the product formulas give.
Matrix4 InverseOfProjection(const Matrix4& p) {
    const float m00 = p.m[0][0], m11 = p.m[1][1], m22 = p.m[2][2];
    const float m23 = p.m[2][3], m32 = p.m[3][2], m33 = p.m[3][3];
    // The determinant of the block that mixes z and w; times m00 and m11 it is that of the whole
    // matrix, and m is its reciprocal. It must not be 0: Setup's perspective values give 1.5 * 0 -
    // 1 * -15 = 15, its orthographic ones 0.05.
    const float d = m22 * m33 - m23 * m32;
    const float m = 1.0f / (m00 * (d * m11));
    Matrix4 inv;
    for (auto& row : inv.m)
        for (float& e : row) e = -0.0f;
    inv.m[0][0] = m * d * m11;
    inv.m[1][1] = d * m00 * m;
    inv.m[2][2] = m33 * m11 * m00 * m;
    inv.m[2][3] = -(m23 * m11 * m00) * m;
    inv.m[3][2] = -(m32 * m11 * m00) * m;
    inv.m[3][3] = m22 * m11 * m00 * m;
    return inv;
}

// Setup may run often with the same bad input; the static flag keeps that to one log line per run.
void LogProjectionFallbackOnce() {
    static bool logged = false;
    if (logged) return;
    logged = true;
    WriteLogLine("parts projection: a size below 1 x 1 or an angle of 0 was given; 1 x 1 and the flat scale 1 "
                 "are used instead");
}

// At namespace scope: constant-initialised, so that the per-part reads of
// every frame pass no guard.
std::unique_ptr<CProjection> g_globalProjection;

std::unique_ptr<CProjection>& GlobalProjectionSlot() { return g_globalProjection; }

}  // namespace

// The smallest size that Setup accepts, so default construction does not trigger the fallback
// message.
CProjection::CProjection() { Setup(1, 1, 0, 30.0f); }

CProjection::CProjection(int32_t width, int32_t height, float angle) { Setup(width, height, 0, angle); }

void CProjection::Setup(int32_t width, int32_t height, int32_t, float angle) {
    if (width < 1 || height < 1 || angle == 0.0f || std::isnan(angle)) LogProjectionFallbackOnce();
    // Raised before anything else uses them, because both the height and the half extents are
    // divisors below.
    if (width < 1) width = 1;
    if (height < 1) height = 1;

    ProjectionMatrix = Matrix4{};
    if (angle > 0.0f) {
        // The tangent of half the angle. For 800 x 600 at 30 degrees t is about 0.268, which makes
        // m00 about 3.732 and m11 about 4.976, larger by the aspect ratio.
        const double t = std::tan(double(angle) * 0.5 * kDegreesToRadiansSingle);
        ProjectionMatrix.m[0][0] = float(1.0 / t);
        ProjectionMatrix.m[1][1] = float(double(width) / (double(height) * t));
        // Maps view depth 10 to 0 and 30 to 1: (1.5 * 10 - 15) / 10 = 0 and (1.5 * 30 - 15) / 30 =
        // 1. The 1.0 in m23 copies z into w, which causes the perspective division.
        ProjectionMatrix.m[2][2] = 1.5f;
        ProjectionMatrix.m[2][3] = 1.0f;
        ProjectionMatrix.m[3][2] = -15.0f;
    } else {
        // An angle of -2 gives scale 2; zero and NaN give 1, which keeps the matrix invertible.
        const float s = (angle == 0.0f || std::isnan(angle)) ? 1.0f : -angle;
        ProjectionMatrix.m[0][0] = s;
        ProjectionMatrix.m[1][1] = float(width) * s / float(height);
        ProjectionMatrix.m[2][2] = 0.05f;
        // With m23 left at 0 this holds w at 1, so size does not change with depth.
        ProjectionMatrix.m[3][3] = 1.0f;
    }
    // Needs the finished projection matrix, and must come before the pixel sizes at the end, which
    // read it.
    InverseMatrix = InverseOfProjection(ProjectionMatrix);

    Width = width;
    Height = height;
    HalfWidth = float(width) * 0.5f;
    HalfHeight = float(height) * 0.5f;
    InvHalfWidth = 1.0f / HalfWidth;
    InvHalfHeight = 1.0f / HalfHeight;
    Near = 10.0f;
    Far = 30.0f;
    Angle = angle;
    // NaN is replaced by 0 here so that the half extents stay finite.
    const double t = std::isnan(angle) ? 0.0 : std::tan(double(angle) * 0.5 * kDegreesToRadians);
    const double aspect = double(height) / double(width);
    NearHalfWidth = float(10.0 * t);
    NearHalfHeight = float(10.0 * t * aspect);
    FarHalfWidth = float(30.0 * t);
    FarHalfHeight = float(30.0 * t * aspect);
    PlanePoint = Vector3{0.0f, 0.0f, kPlaneDistance};
    // The projected depth of the parts plane, 0.75 in perspective: (1.5 * 20 - 15) / 20.
    // Unprojecting a pixel needs it, since a pixel alone has no depth.
    PlaneDepth = TransformCoord(PlanePoint, ProjectionMatrix).z;
    // The reciprocal of w when unprojecting at the plane. In perspective w is -0.75 / 15 + 0.1 =
    // 0.05, so e is 20, the plane's distance; at width 800 and 30 degrees one pixel then spans
    // about 0.0134 units.
    const float e = 1.0f / (InverseMatrix.m[2][3] * PlaneDepth + InverseMatrix.m[3][3]);
    PixelToUnitX = e * InvHalfWidth * InverseMatrix.m[0][0];
    PixelToUnitY = -(e * InvHalfHeight * InverseMatrix.m[1][1]);
}

Vector3 TransformCoord(const Vector3& v, const Matrix4& m) {
    const float x = m.m[0][0] * v.x;
    const float y = m.m[1][1] * v.y;
    const float z = m.m[2][2] * v.z + m.m[3][2];
    const float w = m.m[2][3] * v.z + m.m[3][3];
    if (w == 1.0f) return Vector3{x, y, z};
    if (w == 0.0f) return v;
    return Vector3{x / w, y / w, z / w};
}

Vector2 PlanePointOfPixel(const CProjection& projection, float x, float y) {
    // TransformCoord through the inverse matrix, without the depth, which
    // no caller reads.
    const Matrix4& inv = projection.InverseMatrix;
    // Pixels become normalised coordinates, with y negated because it points down on the screen.
    // At 800 x 600 and 30 degrees, pixel (400, 0) gives nx = 1, px about 0.268 and, divided by w =
    // 0.05, about 5.36.
    const float nx = x * projection.InvHalfWidth;
    const float ny = -(y * projection.InvHalfHeight);
    const float w = inv.m[2][3] * projection.PlaneDepth + inv.m[3][3];
    const float px = inv.m[0][0] * nx;
    const float py = inv.m[1][1] * ny;
    if (w == 1.0f) return Vector2{px, py};
    if (w == 0.0f) return Vector2{nx, ny};
    return Vector2{px / w, py / w};
}

Matrix4 MakeWorldMatrix(const CProjection& projection, float x, float y, float scaleX, float scaleY, float angleX,
                        float angleY, float angleZ) {
    const Vector2 p = PlanePointOfPixel(projection, x, y);
    Matrix4 world;
    world.m[0][0] = scaleX;
    world.m[1][1] = scaleY;
    world.m[2][2] = 1.0f;
    world.m[3][3] = 1.0f;
    // The first rotation multiplies the plain scaling: its rows scaled.
    bool scalingOnly = true;
    Matrix4 rotation;
    const auto turn = [&](const Matrix4& r) {
        if (!scalingOnly) {
            world.Multiply(world, r);
            return;
        }
        for (int j = 0; j < 4; ++j) {
            world.m[0][j] = scaleX * r.m[0][j];
            world.m[1][j] = scaleY * r.m[1][j];
            world.m[2][j] = r.m[2][j];
            world.m[3][j] = r.m[3][j];
        }
        scalingOnly = false;
    };
    // Rotations do not commute, so the Y, X, Z order of these three blocks is part of the result.
    if (angleY != 0.0f) {
        const float a = angleY * kWorldAngleFactor;
        rotation.MakeRotationYMatrix(std::cos(a), std::sin(a));
        turn(rotation);
    }
    if (angleX != 0.0f) {
        const float a = angleX * kWorldAngleFactor;
        rotation.MakeRotationXMatrix(std::cos(a), std::sin(a));
        turn(rotation);
    }
    if (angleZ != 0.0f) {
        const float a = angleZ * kWorldAngleFactor;
        rotation.MakeRotationZMatrix(std::cos(a), std::sin(a));
        turn(rotation);
    }
    // Written after the rotations: the first turn overwrites row 3, and a later one would swing
    // the position around the origin.
    world.m[3][0] = p.x;
    world.m[3][1] = p.y;
    return world;
}

namespace {

// The point (u.x, u.y, 0, 1) through the matrix, divided by its w unless w
// is 1; for a w of 0 the plane point itself.
Vector3 ThroughPartMatrix(const Vector2& u, const Matrix4& m) {
    const float qw = u.x * m.m[0][3] + u.y * m.m[1][3] + 0.0f * m.m[2][3] + m.m[3][3];
    if (qw == 0.0f) return Vector3{u.x, u.y, 0.0f};
    const float qx = u.x * m.m[0][0] + u.y * m.m[1][0] + 0.0f * m.m[2][0] + m.m[3][0];
    const float qy = u.x * m.m[0][1] + u.y * m.m[1][1] + 0.0f * m.m[2][1] + m.m[3][1];
    const float qz = u.x * m.m[0][2] + u.y * m.m[1][2] + 0.0f * m.m[2][2] + m.m[3][2];
    if (qw == 1.0f) return Vector3{qx, qy, qz};
    return Vector3{qx / qw, qy / qw, qz / qw};
}

}  // namespace

Vector3 ScreenOfPlanePoint(const CProjection& projection, const Vector2& planePoint, const Matrix4& matrix) {
    const Vector3 q = ThroughPartMatrix(planePoint, matrix);
    const Matrix4& p = projection.ProjectionMatrix;
    // The part's matrix works relative to the parts plane, so the plane's distance is added to get
    // the view depth. Continuing the example of 5.36 units, an unturned point has zv = 20 and
    // returns to pixel 400, while one pushed back to zv = 30 lands near 267.
    const float zv = projection.PlanePoint.z + q.z;
    float sx = p.m[0][0] * q.x;
    float sy = p.m[1][1] * q.y;
    const float sw = p.m[2][3] * zv + p.m[3][3];
    if (sw != 0.0f) {
        sx /= sw;
        sy /= sw;
    }
    return Vector3{sx * projection.HalfWidth, -(sy * projection.HalfHeight), sw};
}

// Repeats the arithmetic of ScreenOfPlanePoint and adds the depth, so a change to one must be made
// in the other to keep their results equal.
Vector4 ProjectLocalPoint(const CProjection& projection, float x, float y, const Matrix4& matrix) {
    const Vector3 q = ThroughPartMatrix(PlanePointOfPixel(projection, x, y), matrix);
    const Matrix4& p = projection.ProjectionMatrix;
    const float zv = projection.PlanePoint.z + q.z;
    float sx = p.m[0][0] * q.x;
    float sy = p.m[1][1] * q.y;
    float sz = p.m[2][2] * zv + p.m[3][2];
    const float sw = p.m[2][3] * zv + p.m[3][3];
    if (sw != 0.0f) {
        sx /= sw;
        sy /= sw;
        sz /= sw;
    }
    return Vector4{sx * projection.HalfWidth, -(sy * projection.HalfHeight), sz, sw};
}

// The view size is read when the projection is created, not on later calls. The returned reference
// ends with the next reset or release, so it should not be kept across either.
const CProjection& GetGlobalProjection() {
    std::unique_ptr<CProjection>& slot = GlobalProjectionSlot();
    if (!slot) {
        const common::CSize view = GetViewSize();
        slot = std::make_unique<CProjection>();
        slot->Setup(view.width, view.height, 0, 30.0f);
    }
    return *slot;
}

void ReleaseGlobalProjection() { GlobalProjectionSlot().reset(); }

void ResetGlobalProjection(int32_t width, int32_t height) {
    std::unique_ptr<CProjection>& slot = GlobalProjectionSlot();
    // The old object is destroyed instead of being set up again, so references to it end here even
    // when the size is unchanged.
    slot.reset();
    slot = std::make_unique<CProjection>();
    slot->Setup(width, height, 0, 30.0f);
}

}  // namespace partsengine
