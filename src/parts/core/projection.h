// The parts projection: parts are laid out in screen pixels but drawn through
// a 3D projection, so that a part turned about X or Y shows perspective.
//
// The projection's axis passes through pixel (0, 0): pixel (x, y) is the
// normalised point (x / half width, -y / half height), and depth scales
// toward the top left unless a perspective centre is given (the screen
// geometry does). The parts plane is z = 0 of a view space whose camera looks
// along +z from distance 20, between the near plane 10 and the far plane 30.
#pragma once

#include <cstdint>

#include "foundation/math3d.h"

namespace partsengine {

class CProjection {
public:
    // A 1 x 1 view at angle 30; owners set up the size they draw.
    CProjection();
    // Set up for the view at once.
    CProjection(int32_t width, int32_t height, float angle);
    CProjection(const CProjection&) = default;
    CProjection& operator=(const CProjection&) = default;
    virtual ~CProjection() = default;

    // A positive angle (degrees, the horizontal field of view) makes a
    // perspective projection, a negative one an orthographic projection of
    // scale -angle. The third argument is not used. A width or height below
    // 1 counts as 1, and an angle of exactly 0 (or one that is not a number)
    // as the orthographic scale 1, so that no projection is ever non-finite:
    // models are built before the window exists.
    void Setup(int32_t width, int32_t height, int32_t unused, float angle);

    Matrix4 ProjectionMatrix;
    Matrix4 InverseMatrix;
    Vector3 PlanePoint;
    float PlaneDepth = 0.0f;
    int32_t Width = 0;
    int32_t Height = 0;
    float HalfWidth = 0.0f;
    float HalfHeight = 0.0f;
    float InvHalfWidth = 0.0f;
    float InvHalfHeight = 0.0f;
    float Near = 0.0f;
    float Far = 0.0f;
    float Angle = 0.0f;
    float NearHalfWidth = 0.0f;
    float NearHalfHeight = 0.0f;
    float FarHalfWidth = 0.0f;
    float FarHalfHeight = 0.0f;
    // The extent of one pixel on the parts plane; the vertical one is
    // negative because the plane's y points up.
    float PixelToUnitX = 0.0f;
    float PixelToUnitY = 0.0f;
};

// The point through a projection-shaped matrix (only m00, m11, m22, m23,
// m32 and m33 count): divided by w, as it is for w = 1, and the input itself
// for w = 0.
Vector3 TransformCoord(const Vector3& v, const Matrix4& m);

// A part's world matrix: scale, then the Y, X and Z rotations by the negated
// angles (degrees; an angle of 0 adds no rotation), then the move to the
// plane point of the pixel position.
Matrix4 MakeWorldMatrix(const CProjection& projection, float x, float y, float scaleX, float scaleY, float angleX,
                        float angleY, float angleZ);

// ProjectLocalPoint in two halves, for callers that map several points
// sharing coordinates: the point on the parts plane of a local pixel
// offset, and the screen pixel of such a point through a matrix as x and y
// with the divisor in z (the depth is left out). The results are those of
// ProjectLocalPoint.
Vector2 PlanePointOfPixel(const CProjection& projection, float x, float y);
Vector3 ScreenOfPlanePoint(const CProjection& projection, const Vector2& planePoint, const Matrix4& matrix);

// A local pixel offset through a part's matrix to the screen: X and Y are
// screen pixels (y down, depth scaled toward pixel (0, 0)), Z the depth and
// W the divisor. X, Y and Z are left undivided when W is 0.
Vector4 ProjectLocalPoint(const CProjection& projection, float x, float y, const Matrix4& matrix);

// The engine's projection for the view size, used wherever a draw state has
// none. Before ResetGlobalProjection it is set up for the host's view size.
const CProjection& GetGlobalProjection();
// Replaces it with one for this size at angle 30.
void ResetGlobalProjection(int32_t width, int32_t height);
// Drops it; the next use sets one up for the host's view size.
void ReleaseGlobalProjection();
// The given projection, or the global one for null.
inline const CProjection& ResolveProjection(const CProjection* projection) {
    return projection ? *projection : GetGlobalProjection();
}

}  // namespace partsengine
