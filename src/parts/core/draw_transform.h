// The geometric part of a draw state, and one key of a parts motion.
#pragma once

#include <cstdint>

#include "foundation/math3d.h"

class IEXTableReader;

namespace partsengine {

class CProjection;

// Where a part's pixels go: the accumulated matrix (row vectors; every
// placement is multiplied in front, so it applies before what was there),
// the accumulated flips and scales, and whether anything on the way is
// rotated. A value type, copied whole. Operations given no projection use
// the global one.
struct SDrawTransform {
    // As Init leaves it.
    SDrawTransform() { Init(); }

    // The perspective centre in screen pixels.
    float CenterX = 0.0f;
    float CenterY = 0.0f;
    Matrix4 Matrix;
    bool ReverseTB = false;
    bool ReverseLR = false;
    float ScaleX = 1.0f;
    float ScaleY = 1.0f;
    bool HasRotation = false;

    // The centre at half the view size, the identity, no flips, scales 1.
    void Init();
    // Puts this transform under the other one: flips exclusive-or-ed, scales
    // multiplied, rotation or-ed, matrix = other's matrix times this one (the
    // other applies first). The centre stays.
    void Compose(const SDrawTransform& other);
    // One part's own placement in front of the accumulated matrix: the flip
    // scaling, the move by minus the origin (left out when both origin
    // values are 0), then the world matrix of position, scale and angles.
    void Apply(float x, float y, const CProjection* projection, float scaleX, float scaleY, float angleX,
               float angleY, float angleZ, int32_t originX, int32_t originY, bool flipLR, bool flipTB);
    void Translate(float x, float y, const CProjection* projection);
    // Nothing for (1, 1); the accumulated scale fields stay as they are.
    void Scale(float scaleX, float scaleY, const CProjection* projection);
    // Takes a view's own scale out again; nothing for (1, 1) or a 0 scale.
    void InverseScale(float scaleX, float scaleY, const CProjection* projection);
};

// Copies the 16 floats.
void CopyMatrix4x4(const Matrix4& source, Matrix4& destination);

// One key of a parts motion; a key missing from a motion definition keeps
// the value it has.
struct SMotionFrame {
    float PosX = 0.0f;
    float PosY = 0.0f;
    float ScaleX = 1.0f;
    float ScaleY = 1.0f;
    float AngleX = 0.0f;
    float AngleY = 0.0f;
    float AngleZ = 0.0f;
    int32_t AreaX = 0;
    int32_t AreaY = 0;
    int32_t AreaWidth = 0;
    int32_t AreaHeight = 0;
    int32_t OriginX = 0;
    int32_t OriginY = 0;
    int32_t OriginType = 1;
    int32_t ReverseTB = 0;
    int32_t ReverseLR = 0;
    int32_t MulColorR = 255;
    int32_t MulColorG = 255;
    int32_t MulColorB = 255;
    int32_t AddColorR = 0;
    int32_t AddColorG = 0;
    int32_t AddColorB = 0;
    int32_t DrawFilterType = 0;
    int32_t TextureFilterType = 1;
    int32_t Alpha = 255;

    void Init() { *this = SMotionFrame{}; }
    // One row of a motion table: each column found by its field's name, a
    // missing one keeping the field's value. False for a row outside the
    // table.
    bool Load(int32_t row, IEXTableReader* table);
};

}  // namespace partsengine
