/*
 * Accumulates where a part is drawn as one matrix, with flips, scales and a rotation flag kept
 * beside it so that they need not be read back out of the matrix. Apply adds a whole placement and
 * updates both sides; Translate, Scale and InverseScale touch the matrix alone. Each new step is
 * multiplied in front, so the calls run from the outermost placement to the innermost.
 */
#include "parts/core/draw_transform.h"

#include "parts/core/parts_host.h"
#include "parts/core/projection.h"

namespace partsengine {

// The constructor runs this too, so a default-built transform takes the view size of that moment;
// 800 by 600 gives the centre (400, 300).
void SDrawTransform::Init() {
    const common::CSize view = GetViewSize();
    CenterX = float(view.width) * 0.5f;
    CenterY = float(view.height) * 0.5f;
    Matrix.SetIdentity();
    ReverseTB = false;
    ReverseLR = false;
    ScaleX = 1.0f;
    ScaleY = 1.0f;
    HasRotation = false;
}

void SDrawTransform::Compose(const SDrawTransform& other) {
    // Two flips on the same axis cancel out, hence the test for difference.
    ReverseLR = other.ReverseLR != ReverseLR;
    ReverseTB = other.ReverseTB != ReverseTB;
    ScaleX = other.ScaleX * ScaleX;
    ScaleY = other.ScaleY * ScaleY;
    HasRotation = HasRotation || other.HasRotation;
    // The result lands in its own right-hand operand, so Multiply must cope with a destination
    // that is also an input.
    Matrix.Multiply(other.Matrix, Matrix);
}

void SDrawTransform::Apply(float x, float y, const CProjection* projection, float scaleX, float scaleY,
                           float angleX, float angleY, float angleZ, int32_t originX, int32_t originY, bool flipLR,
                           bool flipTB) {
    const CProjection& p = ResolveProjection(projection);
    ReverseLR = ReverseLR != flipLR;
    ReverseTB = ReverseTB != flipTB;
    ScaleX *= scaleX;
    ScaleY *= scaleY;
    // Sticky and exact: an angle of 360 counts as rotation, and an opposite angle further down
    // does not clear the flag.
    if (angleX != 0.0f || angleY != 0.0f || angleZ != 0.0f) HasRotation = true;

    // The flip, the shift by the origin and the world matrix multiplied out:
    // the first two only scale rows and add a last row, so the one full
    // product left is the one with the accumulated matrix.
    const Matrix4 world = MakeWorldMatrix(p, x, y, scaleX, scaleY, angleX, angleY, angleZ);
    const float fx = flipLR ? -1.0f : 1.0f;
    const float fy = flipTB ? -1.0f : 1.0f;
    Matrix4 placement;
    for (int j = 0; j < 4; ++j) {
        placement.m[0][j] = fx * world.m[0][j];
        placement.m[1][j] = fy * world.m[1][j];
        placement.m[2][j] = world.m[2][j];
        placement.m[3][j] = world.m[3][j];
    }
    if (originX != 0 || originY != 0) {
        const float tx = -float(originX) * p.PixelToUnitX;
        const float ty = -float(originY) * p.PixelToUnitY;
        // Reads the rows of world, not the already flipped ones of placement, because the flip
        // comes before the shift: with origin 50 a flipped point at x 10 goes to -10, then -60.
        // Using placement's rows would mirror the shift as well.
        for (int j = 0; j < 4; ++j) placement.m[3][j] = tx * world.m[0][j] + ty * world.m[1][j] + world.m[3][j];
    }
    Matrix.Multiply(placement, Matrix);
}

void SDrawTransform::Translate(float x, float y, const CProjection* projection) {
    Matrix.Multiply(MakeWorldMatrix(ResolveProjection(projection), x, y, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f), Matrix);
}

void SDrawTransform::Scale(float scaleX, float scaleY, const CProjection* projection) {
    if (scaleX == 1.0f && scaleY == 1.0f) return;
    Matrix.Multiply(MakeWorldMatrix(ResolveProjection(projection), 0.0f, 0.0f, scaleX, scaleY, 0.0f, 0.0f, 0.0f),
                    Matrix);
}

void SDrawTransform::InverseScale(float scaleX, float scaleY, const CProjection* projection) {
    // A zero on either axis leaves both untouched, since its reciprocal would put an infinity into
    // the matrix. Scales of 2 and 4 are undone with 0.5 and 0.25.
    if (scaleX == 0.0f || scaleY == 0.0f) return;
    if (scaleX == 1.0f && scaleY == 1.0f) return;
    Matrix.Multiply(MakeWorldMatrix(ResolveProjection(projection), 0.0f, 0.0f, 1.0f / scaleX, 1.0f / scaleY, 0.0f,
                                    0.0f, 0.0f),
                    Matrix);
}

void CopyMatrix4x4(const Matrix4& source, Matrix4& destination) { destination.CopyFrom(source); }

}  // namespace partsengine
