/*
 * Turns the render and draw parameters of a mesh draw into the register blocks its shaders read,
 * in plain memory and without binding anything. Transforms are chained world first, then view,
 * then projection, and go out through PutTransposed. FillObjectMatrices is the shared step:
 * FillObjectBlock runs it once for the world matrix, FillInstanceBlock once per instance. The
 * fills that return bool can stop halfway, so after false the contents of the block are unusable.
 */
#include "graphics/shader_manager_3d_blocks.h"

#include <cmath>
#include <cstring>

#include "graphics/render_params.h"
#include "graphics/shader_param.h"

namespace graphengined3d11 {

namespace {

// Zero gives 0, so that no infinity reaches the registers.
float Reciprocal3d(float v) { return v != 0.0f ? 1.0f / v : 0.0f; }

// A zero-length vector is taken as it is.
void Normalised3d(float x, float y, float z, float sign, SRegister& out) {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length != 0.0f) {
        x /= length;
        y /= length;
        z /= length;
    }
    // The sign goes on after the division: (0, -3, 4) with sign -1 has length 5 and comes out as
    // (0, 0.6, -0.8).
    SetRegister(out, sign * x, sign * y, sign * z, 0.0f);
}

// Clip space into texture space, aimed at the texel centres.
Matrix4 TextureProjection3d(IRenderParam& render) {
    const int32_t width = render.GetTargetWidth(), height = render.GetTargetHeight();
    Matrix4 t;
    t.m[0][0] = 0.5f;
    // Clip y points up while texture rows run down, hence the minus.
    t.m[1][1] = -0.5f;
    t.m[2][2] = 1.0f;
    // Clip x from -1 to 1 lands on 0.5x + 0.5 plus half a texel: for a width of 640, x = -1 gives
    // 0.5 / 640, the middle of the first texel. The offsets sit in the translation row, so they
    // scale with w and still hold after the divide. A zero size drops the half texel.
    t.m[3][0] = width != 0 ? 0.5f + 0.5f / static_cast<float>(width) : 0.5f;
    t.m[3][1] = height != 0 ? 0.5f + 0.5f / static_cast<float>(height) : 0.5f;
    t.m[3][3] = 1.0f;
    return t;
}

}  // namespace

void PutTransposed(const Matrix4& m, SRegister* out) {
    for (int k = 0; k < 4; ++k) SetRegister(out[k], m.m[0][k], m.m[1][k], m.m[2][k], m.m[3][k]);
}

Matrix4 MatrixProduct(const Matrix4& a, const Matrix4& b) {
    Matrix4 out;
    out.Multiply(a, b);
    return out;
}

void FillFrameBlock(IRenderParam& render, SFrameBlock& out) {
    std::memset(&out, 0, sizeof out);
    auto env = [&](int32_t k) { return render.GetEnvironmentValue(k); };
    SetRegister(out.eye, render.GetEyeX(), render.GetEyeY(), render.GetEyeZ(), 0.0f);
    SetRegister(out.env27, env(27), env(28), env(29), 0.0f);
    SetRegister(out.env30, env(30), env(31), env(32), 0.0f);
    SetRegister(out.fog, env(20), env(21), env(22), Reciprocal3d(env(23)));
    Normalised3d(env(24), env(25), env(26), 1.0f, out.direction);
    const float e20 = env(20), e21 = env(21), e22 = env(22);
    // With env 22 = 0.5 the last three values are -1, 1.25 and env 21 * 0.7853982 * 0.25.
    SetRegister(out.scattering, e20 * 0.5890486f, -2.0f * e22, e22 * e22 + 1.0f,
                  (1.0f - e22) * e21 * 0.7853982f * (1.0f - e22));
    SetRegister(out.fogRange, Reciprocal3d(e20 + e21), -(e20 + e21), 0.0f, 0.0f);
}

bool FillObjectMatrices(IRenderParam& render, const Matrix4& world, IShaderParam& shader, SObjectMatrices& out) {
    const Matrix4 worldView = MatrixProduct(world, render.GetViewMatrix());
    const Matrix4 worldViewProjection = MatrixProduct(worldView, render.GetProjectionMatrix());
    PutTransposed(world, out.world);
    PutTransposed(worldView, out.worldView);
    PutTransposed(worldViewProjection, out.worldViewProjection);
    Matrix4 worldShadow;
    if (shader.GetShadowMode() != 0) {
        IRenderShadowParam* shadow = render.GetShadowParam();
        // Three of the matrices are already written at this point, so the caller has to drop the
        // block.
        if (!shadow) return false;
        worldShadow = MatrixProduct(world, shadow->GetShadowMatrix());
    } else {
        // The mesh vertex program transforms by these registers even without shadows, so they must
        // hold something usable.
        worldShadow.SetIdentity();
    }
    PutTransposed(worldShadow, out.worldShadow);
    PutTransposed(MatrixProduct(worldViewProjection, TextureProjection3d(render)), out.worldTexture);
    return true;
}

bool FillObjectBlock(IRenderParam& render, IDrawParam& draw, IShaderParam& shader, SObjectBlock& out) {
    std::memset(&out, 0, sizeof out);
    if (!FillObjectMatrices(render, draw.GetWorldMatrix(), shader, out.matrices)) return false;
    // An edge draw takes its colour from the render parameters but keeps the draw's own colour
    // factor in w.
    if (shader.GetEdge() != 0) {
        SetRegister(out.color, render.GetEdgeColorR(), render.GetEdgeColorG(), render.GetEdgeColorB(),
                      draw.GetColorFactor());
    } else {
        SetRegister(out.color, draw.GetColorR(), draw.GetColorG(), draw.GetColorB(), draw.GetColorFactor());
    }
    SetRegister(out.color2, draw.GetColor2R(), draw.GetColor2G(), draw.GetColor2B(), draw.GetColor2A());
    const Matrix4 projection = render.GetProjectionMatrix();
    // The view-space origin (0, 0, 0, 1) times the projection is the projection's fourth row; the
    // depth-offset variant of the vertex program blends towards that point.
    SetRegister(out.vertexValues, draw.GetVertexValueA(), draw.GetVertexValueB(), projection.m[3][2],
                projection.m[3][3]);
    SetRegister(out.edge, render.GetEdgeValueA(), render.GetViewValue(), render.GetEdgeValueB(), 0.0f);
    return true;
}

bool FillBoneBlock(IDrawParam& draw, SBoneBlock& out) {
    IBoneMatrixList* bones = draw.GetBoneMatrices();
    IBonePalette* palette = draw.GetBonePalette();
    if (!bones || !palette) return false;
    // An empty palette is accepted and gives a cleared block.
    const int32_t entries = palette->GetCount();
    // A larger palette would run past the block.
    if (entries < 0 || entries > kMaxPaletteEntries) return false;
    std::memset(&out, 0, sizeof out);
    const int32_t boneCount = bones->GetCount();
    for (int32_t c = 0; c < entries; ++c) {
        const int32_t index = palette->GetBoneIndex(c);
        if (index < 0 || index >= boneCount) return false;
        const Matrix4 m = bones->GetMatrix(index);
        // The fourth column is left out because the shader takes the skinned point's w as 1. Entry
        // 5 fills registers 15 to 17, where the shader finds it by index * 3.
        for (int k = 0; k < 3; ++k) SetRegister(out.rows[3 * c + k], m.m[0][k], m.m[1][k], m.m[2][k], m.m[3][k]);
    }
    return true;
}

bool FillInstanceBlock(IRenderParam& render, IDrawParam& draw, IShaderParam& shader, SInstanceBlock& out) {
    // A count of zero or less passes and leaves the block cleared.
    const int32_t count = draw.GetInstanceCount();
    if (count > kMaxInstances) return false;
    std::memset(&out, 0, sizeof out);
    for (int32_t i = 0; i < count; ++i) {
        // Instance i takes registers 20i to 20i + 19, the stride the instanced vertex program
        // reads with.
        if (!FillObjectMatrices(render, draw.GetInstanceMatrix(i), shader, out.instances[i])) return false;
    }
    return true;
}

void FillPixelBlock(IRenderParam& render, IDrawParam& draw, float alphaFactor, float exponentScale, SPixelBlock& out) {
    std::memset(&out, 0, sizeof out);
    auto env = [&](int32_t k) { return render.GetEnvironmentValue(k); };
    Normalised3d(env(8), env(9), env(10), -1.0f, out.lightDirection);
    SetRegister(out.env11, env(11), env(12), env(13), 0.0f);
    SetRegister(out.env14, env(14), env(15), env(16), 0.0f);
    SetRegister(out.env17, env(17), env(18), env(19), 0.0f);
    SetRegister(out.env0, env(0), env(1), env(2), env(3));
    // With env 5 = 2, env 6 = 3 and env 7 = 4 the last three are 6, 8 and 0.75.
    SetRegister(out.env4, env(4) * env(3), env(6) * env(5), env(7) * env(5), env(7) != 0.0f ? env(6) / env(7) : 0.0f);
    SetRegister(out.eye, render.GetEyeX(), render.GetEyeY(), render.GetEyeZ(), render.GetViewValue());
    SetRegister(out.materialColor, draw.GetMaterialColorR(), draw.GetMaterialColorG(), draw.GetMaterialColorB(),
                  draw.GetMaterialColorA());
    SetRegister(out.material, draw.GetMaterialValueA(), draw.GetMaterialValueB(), draw.GetGrayscaleAmount(),
                  alphaFactor);
    // A missing shadow pass is no failure here and leaves the bias at 0; FillObjectMatrices is
    // what refuses the draw when the shader wants shadows.
    IRenderShadowParam* shadow = render.GetShadowParam();
    SetRegister(out.shadow, render.GetShadowValue() * draw.GetScale(), shadow ? shadow->GetShadowBias() : 0.0f, 0.0f,
                0.0f);
    // The mesh pixel program multiplies the stored exponent by 32: with a scale of 32, a power of
    // 64 is stored as 2 and applied as 64.
    SetRegister(out.specular, draw.GetSpecularColorR(), draw.GetSpecularColorG(), draw.GetSpecularColorB(),
                  exponentScale != 0.0f ? draw.GetSpecularPower() / exponentScale : 0.0f);
    const float softFogEdge = render.GetSoftFogEdgeValue();
    SetRegister(out.softFogEdge, softFogEdge, Reciprocal3d(softFogEdge), 0.0f, 0.0f);
    SetRegister(out.materialFlag, draw.GetMaterialFlag() ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f);
}

void FillShadowTransformBlock(IRenderParam& render, const Matrix4& world, SShadowTransformBlock& out) {
    // The four registers are the whole block, so nothing needs clearing first.
    PutTransposed(MatrixProduct(MatrixProduct(world, render.GetViewMatrix()), render.GetProjectionMatrix()),
                  out.worldViewProjection);
}

bool FillShadowInstanceBlock(IRenderParam& render, IDrawParam& draw, SShadowInstanceBlock& out) {
    const int32_t count = draw.GetInstanceCount();
    if (count > kMaxInstances) return false;
    std::memset(&out, 0, sizeof out);
    // This step needs no shadow parameters and cannot fail, so the count is the one thing checked.
    for (int32_t i = 0; i < count; ++i) FillShadowTransformBlock(render, draw.GetInstanceMatrix(i), out.instances[i]);
    return true;
}

}  // namespace graphengined3d11
