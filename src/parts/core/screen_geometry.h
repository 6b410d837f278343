// Carrying a part's rectangle to the screen the way it is drawn, and testing
// points against it: local points to screen pixels, projected corners, the
// clip-space corners the sprite engine draws, the screen key that orders a
// layer's components, and the point-in-quad test with its tie rules.
//
// A point whose projection divides by 0 (W = 0, or a W that is not a
// number) has no position: the mapping functions answer false for it and
// give NaN coordinates, which hit tests never hit and screen keys turn into
// the design's value for NaN through the one float-to-int conversion.
// Functions given no projection use the global one.
#pragma once

#include <cstdint>

#include "foundation/math3d.h"

namespace partsengine {

class CGUIComponent;
class CProjection;
struct SDrawState;

// Z, screen y and screen x of a component, the keys a layer sorts by.
struct SComponentScreenKey {
    int32_t Z = 0;
    int32_t ScreenY = 0;
    int32_t ScreenX = 0;
    // Position in the layer's tree order of the last collection: equal keys
    // keep it.
    int32_t TreeIndex = 0;
    CGUIComponent* Component = nullptr;
    // Position in the layer's draw order.
    int32_t OrderIndex = -1;
    // The layer's pass that last placed the key.
    uint64_t Stamp = 0;
};

// Offsets of a box for an alignment code 1 to 9 (a 3 x 3 grid numbered row
// by row from the top left): centre -(width / 2), right -width, else 0; the
// same downwards. A code outside 1..9 counts as top left.
int32_t GetAlignOffsetX(int32_t code, int32_t width);
int32_t GetAlignOffsetY(int32_t code, int32_t height);

// A local offset through the matrix to screen pixels, with depth scaled
// toward pixel (0, 0) and the result moved by the centre.
bool ProjectToScreen(Vector2& point, float centerX, float centerY, const CProjection* projection,
                     const Matrix4& matrix);
// The same with depth scaled toward the centre (cx, cy) instead: for points
// on the parts plane the shift and the added centre cancel.
bool LocalToScreen(Vector2& point, float centerX, float centerY, const Matrix4& matrix, const CProjection* projection);
// LocalToScreen of four points with one shifted matrix; false when any has
// no position.
bool ProjectRectCorners(const Matrix4& matrix, Vector2 (&points)[4], float centerX, float centerY,
                        const CProjection* projection);
// Homogeneous corners for the sprite engine, not divided by w. All four are
// zero, and the answer false, when one has no position.
bool ProjectQuadToClip(const Matrix4& matrix, const Vector2 (&points)[4], float centerX, float centerY,
                       const CProjection* projection, Vector4 (&out)[4]);
// Fills the key of a component whose absolute Z and draw transform are
// given: the local point (0, 0) on the screen, divided by the window scale
// and truncated.
void LocalToScreenPoint(SComponentScreenKey& key, int32_t absoluteZ, const Matrix4& matrix,
                        const CProjection* projection);

// P against the triangle: a point on an edge is inside. A triangle that
// encloses no area (its three points equal or on one line, or a coordinate
// that is not a number) contains no point.
bool PointInTriangle(int32_t px, int32_t py, const Vector2& a, const Vector2& b, const Vector2& c);
// P in screen pixels against a width x height rectangle placed by the
// state's origin type, matrix and projection; depth scales toward pixel
// (0, 0), not toward the state's centre.
bool IsPointInProjectedRect(int32_t px, int32_t py, const SDrawState& state, int32_t width, int32_t height);
// Corners in the order top left, top right, bottom left, bottom right.
bool IsPointInQuad(int32_t px, int32_t py, const Vector2 (&quad)[4]);
bool IsPointInQuad4(int32_t px, int32_t py, const Vector4 (&quad)[4]);

}  // namespace partsengine
