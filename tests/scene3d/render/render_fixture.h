// Drawing through the 3D renderer's building blocks on a headless graphics
// engine: a game folder whose shader archive names every key of the 3D
// families (our GLSL programs do the work), a render context with its
// shader set, meshes of the renderer's 88-byte vertices, and read-backs.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "graphics/shader_draw_fixture.h"
#include "scene3d/render/render_targets.h"
#include "scene3d/render/shader_set.h"
#include "support/temp_dir.h"

namespace scene3dtest {

using graphicstest::Held;
using graphicstest::Near;
using graphicstest::Rgba;
using graphicstest::ToBytes;

struct SMeshVertex {
    float position[3] = {0, 0, 0};
    float normal[3] = {0, 0, 0};
    float tangent[3] = {0, 0, 0};
    uint32_t color0 = 0xFFFFFFFFu;  // ARGB
    uint32_t color1 = 0xFFFFFFFFu;
    float uv0[2] = {0, 0};
    float uv1[2] = {0, 0};
    float uv2[2] = {0, 0};
    uint8_t blendIndices[4] = {0, 0, 0, 0};
    float blendWeights[4] = {1, 0, 0, 0};
};
static_assert(sizeof(SMeshVertex) == 88);
inline constexpr int32_t kMeshCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// The skeleton bone of each palette entry.
struct SBonePalette final : IBonePalette {
    explicit SBonePalette(std::vector<int32_t> bones = {}) : entries(std::move(bones)) {}
    int32_t GetCount() override { return static_cast<int32_t>(entries.size()); }
    int32_t GetBoneIndex(int32_t entry) override { return entries.at(static_cast<size_t>(entry)); }
    std::vector<int32_t> entries;
};

// A folder holding Data\Shader.slk with a blob for every key our programs
// serve, written once per test program.
const testsupport::CTempDir& ShaderGameFolder();

// A left-handed perspective looking down +z: x and y scales, depth near to
// far onto 0 to 1.
Matrix4 PerspectiveMatrix(float xScale, float yScale, float nearClip, float farClip);

// A rectangle facing the viewer (normal -z, tangent +x) as two triangles,
// corners (left, top) to (right, bottom) at depth z, uv 0 from (u0, v0) to
// (u1, v1), uv 1 the same.
std::vector<SMeshVertex> FacingQuad(float left, float top, float right, float bottom, float z, float u0 = 0,
                                    float v0 = 0, float u1 = 1, float v1 = 1);

class CRenderTest : public graphicstest::CEngineDrawTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A texture of the picture, not bound.
    template <class F>
    Held<ITexture> Picture(int32_t width, int32_t height, F&& texel) {
        Held<ISurface> surface = MakeSurface(width, height, texel);
        Held<ITexture> texture(engine->CreateTexture());
        EXPECT_TRUE(texture->Create(surface.Get(), false));
        return texture;
    }
    Held<ITexture> Solid(Rgba colour) {
        return Picture(4, 4, [colour](int32_t, int32_t) { return colour; });
    }

    // An immutable buffer of the vertices.
    Held<IVertexBuffer> Mesh(const std::vector<SMeshVertex>& vertices);
    // The draw's shaders through the context, then the vertices as a
    // triangle list; false when the shaders cannot be applied.
    bool DrawMesh(varrowengine::CDrawParam& draw, const std::vector<SMeshVertex>& vertices);
    // Clears the back buffer (colour and depth) and sets blend mode 0, depth
    // test and writes off, culling of back faces.
    void ClearFrame(uint32_t argb = kClearArgb);
    // The back buffer, kept under the name when screenshots are asked for.
    std::vector<uint8_t> Frame(const std::string& keep = {});
    // A render target's picture as RGBA8.
    std::vector<uint8_t> TargetPicture(IRenderTexture* target, int32_t width, int32_t height,
                                       const std::string& keep = {});
    static Rgba Pixel(const std::vector<uint8_t>& rgba, int32_t x, int32_t y) { return At(rgba, kWidth, x, y); }
    // The pixel over a clip-space point of the back buffer.
    static Rgba ClipPixel(const std::vector<uint8_t>& rgba, float x, float y) {
        return Pixel(rgba, static_cast<int32_t>((x + 1.0f) * 0.5f * kWidth),
                     static_cast<int32_t>((1.0f - y) * 0.5f * kHeight));
    }

    // A camera at the origin looking down +z with a 90-degree field across
    // the back buffer, near 1 and far 100.
    void UsePerspective(float farClip = 100.0f);
    // The pixel a point of that view lands on.
    static std::array<int32_t, 2> ScreenOf(float x, float y, float z);

    static constexpr uint32_t kClearArgb = 0xFF000000u;

    varrowengine::CRenderContext context;

private:
    std::string m_oldGameFolder;
};

}  // namespace scene3dtest
