// The constant blocks of the 3D and shadow-map shaders: what the shaders of
// one mesh draw find in their registers. Every block is a run of 4-float
// registers, written whole each time (registers that carry nothing are 0);
// matrices go in transposed, register k holding column k, so that a shader
// multiplying a column vector by the registers applies the row-vector
// transform. Environment values (env k) are the render parameters' table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/math3d.h"

class IRenderParam;
class IDrawParam;
class IShaderParam;

namespace graphengined3d11 {

using SRegister = float[4];

inline void SetRegister(SRegister& r, float x, float y, float z, float w) {
    r[0] = x;
    r[1] = y;
    r[2] = z;
    r[3] = w;
}

// Block 0, per-frame vertex values.
struct SFrameBlock {
    SRegister eye;           // eye x, y, z
    SRegister env27;         // env 27 to 29
    SRegister env30;         // env 30 to 32
    SRegister fog;           // env 20 to 22, 1 / env 23
    SRegister direction;     // (env 24 to 26) normalised
    SRegister scattering;    // derived from env 20 to 22
    SRegister fogRange;      // 1 / (env 20 + env 21), -(env 20 + env 21)
};

// Registers 0-19 of block 1, also one instance of block 3.
struct SObjectMatrices {
    SRegister world[4];                // W
    SRegister worldView[4];            // W·V
    SRegister worldViewProjection[4];  // W·V·P
    SRegister worldShadow[4];          // W·S, or the identity without shadows
    SRegister worldTexture[4];         // W·V·P·T, clip space into texture space
};

// Block 1, per-object vertex values.
struct SObjectBlock {
    SObjectMatrices matrices;
    SRegister color;        // colour (or edge colour) and colour factor
    SRegister color2;       // second colour
    SRegister vertexValues;  // vertex values A, B; the projection's m32, m33 (the eye's clip z, w)
    SRegister edge;          // edge value A, view value, edge value B
};

inline constexpr int32_t kMaxPaletteEntries = 256;
inline constexpr int32_t kMaxInstances = 64;

// Blocks 2 and 6: three registers per palette entry, the first three
// columns of the bone's matrix.
struct SBoneBlock {
    SRegister rows[kMaxPaletteEntries * 3];
};

// Block 3.
struct SInstanceBlock {
    SObjectMatrices instances[kMaxInstances];
};

// Block 4, pixel values.
struct SPixelBlock {
    SRegister lightDirection;  // (env 8 to 10) normalised and negated: towards the light
    SRegister env11;           // env 11 to 13
    SRegister env14;           // env 14 to 16
    SRegister env17;           // env 17 to 19
    SRegister env0;            // env 0 to 3
    SRegister env4;            // env 4 x env 3, env 6 x env 5, env 7 x env 5, env 6 / env 7
    SRegister eye;             // eye x, y, z, view value
    SRegister materialColor;   // material colour r, g, b, a
    SRegister material;        // material values A, B, grayscale amount, alpha factor
    SRegister shadow;          // shadow value x scale, shadow bias
    SRegister specular;        // specular colour, power / exponent scale
    SRegister softFogEdge;     // soft fog edge value and its reciprocal
    SRegister materialFlag;    // 1 when the material flag is set
};

// Block 5 (and each instance of block 7).
struct SShadowTransformBlock {
    SRegister worldViewProjection[4];
};

// Block 7.
struct SShadowInstanceBlock {
    SShadowTransformBlock instances[kMaxInstances];
};

// Block 8.
struct SAlphaBlock {
    SRegister alphaFactor;
};

static_assert(sizeof(SFrameBlock) == 112 && offsetof(SFrameBlock, fog) == 48 && offsetof(SFrameBlock, fogRange) == 96);
static_assert(sizeof(SObjectMatrices) == 320 && offsetof(SObjectMatrices, worldShadow) == 192 &&
              offsetof(SObjectMatrices, worldTexture) == 256);
static_assert(sizeof(SObjectBlock) == 384 && offsetof(SObjectBlock, color) == 320 &&
              offsetof(SObjectBlock, edge) == 368);
static_assert(sizeof(SBoneBlock) == 12288);
static_assert(sizeof(SInstanceBlock) == 20480);
static_assert(sizeof(SPixelBlock) == 208 && offsetof(SPixelBlock, eye) == 96 &&
              offsetof(SPixelBlock, material) == 128 && offsetof(SPixelBlock, specular) == 160 &&
              offsetof(SPixelBlock, materialFlag) == 192);
static_assert(sizeof(SShadowTransformBlock) == 64);
static_assert(sizeof(SShadowInstanceBlock) == 4096);
static_assert(sizeof(SAlphaBlock) == 16);

// Register k of out receives column k of m.
void PutTransposed(const Matrix4& m, SRegister* out);
// a·b (a applied first).
Matrix4 MatrixProduct(const Matrix4& a, const Matrix4& b);

void FillFrameBlock(IRenderParam& render, SFrameBlock& out);
// False when shadows are on and the render parameters have no shadow pass.
bool FillObjectMatrices(IRenderParam& render, const Matrix4& world, IShaderParam& shader, SObjectMatrices& out);
bool FillObjectBlock(IRenderParam& render, IDrawParam& draw, IShaderParam& shader, SObjectBlock& out);
// False without bone matrices or palette, for a palette over 256 entries and
// for an entry naming no bone.
bool FillBoneBlock(IDrawParam& draw, SBoneBlock& out);
// False for more than 64 instances (or a failed instance).
bool FillInstanceBlock(IRenderParam& render, IDrawParam& draw, IShaderParam& shader, SInstanceBlock& out);
void FillPixelBlock(IRenderParam& render, IDrawParam& draw, float alphaFactor, float exponentScale, SPixelBlock& out);
void FillShadowTransformBlock(IRenderParam& render, const Matrix4& world, SShadowTransformBlock& out);
bool FillShadowInstanceBlock(IRenderParam& render, IDrawParam& draw, SShadowInstanceBlock& out);

}  // namespace graphengined3d11
