// Meshes drawn through the render context and the real graphics engine on a
// headless device, each frame read back and checked by what its switches
// promise: light and texture, skinning, instancing and its limits, the
// texture-coordinate scale and offset, the add colour and the vertex colour;
// where the shader set binds a drawable's textures, and the render context
// without a shader set.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "fake_texture.h"
#include "render_fixture.h"
#include "scene3d/draw/draw_instance.h"
#include "scene3d/scene/light_param_list.h"

namespace scene3dtest {
namespace {

using varrowengine::CDrawParam;
using scene3dtest::CFakeTexture;

class MeshDraw : public CRenderTest {};

Matrix4 MeshMoved(float x, float y, float z) {
    Matrix4 m;
    m.MakeTranslationMatrix(x, y, z);
    return m;
}

TEST_F(MeshDraw, TexturedLitSkinnedInstancedMesh) {
    // Identity camera: world positions are clip positions. The light travels
    // along +z: the left half faces it, the right half faces away.
    auto light = std::make_shared<varrowengine::CLightParamList>();
    for (int32_t i = 0; i < 41; ++i) light->Set(i, 0.0f);
    light->Set(10, 1.0f);
    for (int32_t i = 11; i <= 13; ++i) light->Set(i, 0.6f);
    for (int32_t i = 14; i <= 16; ++i) light->Set(i, 0.2f);
    context.renderParam.SetLightParams(light);
    Held<ITexture> texture = Solid({200, 160, 120, 255});

    std::vector<SMeshVertex> mesh = FacingQuad(-0.4f, 0.3f, 0.0f, -0.3f, 0.5f);
    std::vector<SMeshVertex> away = FacingQuad(0.0f, 0.3f, 0.4f, -0.3f, 0.5f);
    for (SMeshVertex& v : away) v.normal[2] = 1.0f;
    mesh.insert(mesh.end(), away.begin(), away.end());
    std::vector<uint16_t> indices;
    for (uint16_t i = 0; i < mesh.size(); ++i) indices.push_back(i);

    // Palette entry 0 is skeleton bone 1, which lifts the mesh by 0.3.
    varrowengine::CMatrixList bones;
    bones.Resize(2);
    bones.GetMatrices()[1] = MeshMoved(0.0f, 0.3f, 0.0f);
    SBonePalette palette({1});

    CDrawParam draw;
    draw.textures[varrowengine::kBaseTextureSlot] = texture.Get();
    draw.skinned = true;
    draw.boneMatrices = &bones;
    draw.boneIndexTable = &palette;
    draw.diffuse = {1.0f, 0.5f, 1.0f, 1.0f};
    // 64 instances in one call: the first on the left, the last on the
    // right, the rest far outside the picture.
    draw.instanceMatrices.assign(64, MeshMoved(50.0f, 50.0f, 0.0f));
    draw.instanceMatrices.front() = MeshMoved(-0.5f, 0.0f, 0.0f);
    draw.instanceMatrices.back() = MeshMoved(0.5f, 0.0f, 0.0f);

    ClearFrame();
    ASSERT_TRUE(context.ApplyShader(draw));
    Held<IVertexBuffer> vertices = Mesh(mesh);
    Held<IIndexBuffer> indexBuffer(engine->CreateIndexBuffer());
    ASSERT_TRUE(indexBuffer->CreateStatic(static_cast<int32_t>(indices.size()), false, indices.data()));
    ASSERT_TRUE(indexBuffer->Bind());
    ASSERT_TRUE(vertices->Bind());
    ASSERT_TRUE(vertices->DrawIndexedInstanced(0, 0, 0, 0, static_cast<int32_t>(mesh.size() / 3), 64));
    EXPECT_EQ(Count(platform::gpu::ECall::DrawRefused), 0u);
    const std::vector<uint8_t> rgba = Frame("mesh_lit_skinned_instanced");

    auto expected = [](double lit) {
        return ToBytes({200 / 255.0 * lit, 160 / 255.0 * 0.5 * lit, 120 / 255.0 * lit, 1.0});
    };
    for (const float offset : {-0.5f, 0.5f}) {
        SCOPED_TRACE(offset);
        // Lifted by the bone: drawn from y = 0 to 0.6.
        EXPECT_TRUE(Near(ClipPixel(rgba, offset - 0.2f, 0.45f), expected(0.8)));  // lit side
        EXPECT_TRUE(Near(ClipPixel(rgba, offset + 0.2f, 0.45f), expected(0.2)));  // side away
        EXPECT_TRUE(Near(ClipPixel(rgba, offset - 0.2f, -0.15f), {0, 0, 0, 255}));  // where it stood unskinned
    }
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.0f, 0.45f), {0, 0, 0, 255}));

    // A 65th instance, a palette entry naming no bone and a palette past
    // 256 entries fail the draw before anything reaches the device.
    draw.instanceMatrices.push_back(MeshMoved(0, 0, 0));
    EXPECT_FALSE(context.ApplyShader(draw));
    draw.instanceMatrices.pop_back();
    ASSERT_TRUE(context.ApplyShader(draw));
    palette.entries = {2};
    EXPECT_FALSE(context.ApplyShader(draw));
    palette.entries.assign(257, 0);
    EXPECT_FALSE(context.ApplyShader(draw));
    palette.entries.assign(256, 1);
    EXPECT_TRUE(context.ApplyShader(draw));
}

TEST_F(MeshDraw, TextureCoordinateScaleOffsetAddColourAndVertexColour) {
    // Two texels, red then blue, repeated across the quad's u.
    Held<ITexture> stripes = Picture(2, 1, [](int32_t x, int32_t) {
        return x == 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
    });
    CDrawParam draw;
    draw.lit = false;
    draw.textures[varrowengine::kBaseTextureSlot] = stripes.Get();
    const std::vector<SMeshVertex> quad = FacingQuad(-1.0f, 1.0f, 1.0f, -1.0f, 0.5f);
    auto frame = [&](const char* name) {
        ClearFrame();
        EXPECT_TRUE(DrawMesh(draw, quad));
        return Frame(name);
    };
    const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    std::vector<uint8_t> rgba = frame("mesh_uv_plain");
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.5f, 0.0f), red));
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.5f, 0.0f), blue));

    // Scale 2 repeats the texture.
    draw.texCoordFactor = {2.0f, 1.0f, 1.0f, 1.0f};
    rgba = frame("mesh_uv_scale");
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.75f, 0.0f), red));
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.25f, 0.0f), blue));
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.25f, 0.0f), red));
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.75f, 0.0f), blue));

    // An offset of 0.5 shifts it by half.
    draw.texCoordFactor = {1.0f, 1.0f, 1.0f, 1.0f};
    draw.uvOffset = {0.5f, 0.0f};
    rgba = frame("mesh_uv_offset");
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.5f, 0.0f), blue));
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.5f, 0.0f), red));

    // The add colour raises red; the vertex colour (ARGB) multiplies.
    draw.uvOffset = {0.0f, 0.0f};
    draw.ambient = {0.5f, 0.0f, 0.0f, 0.0f};
    rgba = frame("mesh_add_colour");
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.5f, 0.0f), {128, 0, 255, 255}));
    draw.ambient = {0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<SMeshVertex> tinted = quad;
    for (SMeshVertex& v : tinted) v.color0 = 0x80FF4000u;
    ClearFrame();
    ASSERT_TRUE(DrawMesh(draw, tinted));
    rgba = Frame("mesh_vertex_colour");
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.5f, 0.0f), {255, 0, 0, 128}));
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.5f, 0.0f), {0, 0, 0, 128}));
}

// Each present texture at its stage with its own sampler flag, in the order
// base, light map, normal map, layer 1, layer 2; textures 4 and 5 never.
TEST_F(MeshDraw, TexturesBoundAtTheirStagesWithTheirFlags) {
    using scene3dtest::SBindCall;
    std::vector<SBindCall> log;
    CFakeTexture base(true, &log), layer1(true, &log), normalMap(true, &log), layer2(true, &log),
        texture4(true, &log), texture5(true, &log), lightMap(true, &log), depthMap(true, &log);
    CDrawParam draw;
    draw.textures = {&base, &layer1, &normalMap, &layer2, &texture4, &texture5, &lightMap};
    draw.samplerFlags = {1, 0, 1, 0, 1, 1, 1};
    varrowengine::CShaderSet* set = context.GetShaderSet();
    ASSERT_NE(set, nullptr);
    // Level 4 needs an anisotropy of 16, which our device has.
    context.renderParam.textureFilter = 4;
    ASSERT_TRUE(set->BindTextures(draw, context.renderParam));
    EXPECT_EQ(log, (std::vector<SBindCall>{
                       {0, 4, 1, true}, {1, 4, 1, true}, {2, 4, 1, true}, {3, 4, 1, false}, {4, 4, 1, false}}));

    // Absent textures are skipped (their stages keep what they had); the
    // first refused bind ends the call.
    log.clear();
    draw.textures = {&base, nullptr, nullptr, &layer2, nullptr, nullptr, nullptr};
    context.renderParam.textureFilter = 1;
    ASSERT_TRUE(set->BindTextures(draw, context.renderParam));
    EXPECT_EQ(log, (std::vector<SBindCall>{{0, 1, 1, true}, {4, 1, 1, false}}));
    log.clear();
    draw.textures = {&base, &layer1, nullptr, nullptr, nullptr, nullptr, &lightMap};
    lightMap.failBind = true;
    EXPECT_FALSE(set->BindTextures(draw, context.renderParam));
    EXPECT_EQ(log, (std::vector<SBindCall>{{0, 1, 1, true}, {1, 1, 1, true}}));
    lightMap.failBind = false;

    // The soft fog edge also binds the depth map at stage 6, point-sampled
    // and clamped.
    log.clear();
    draw = CDrawParam();
    draw.softFogEdge = true;
    draw.textures[varrowengine::kBaseTextureSlot] = &base;
    context.renderParam.softFogEdgeSwitch = 1;
    context.renderParam.softFogEdgeFactor = 1.0f;
    context.renderParam.depthTexture = &depthMap;
    ASSERT_TRUE(context.ApplyShader(draw));
    EXPECT_EQ(log, (std::vector<SBindCall>{{0, 1, 1, false}, {6, 0, 1, true}}));
    depthMap.failBind = true;
    EXPECT_FALSE(context.ApplyShader(draw));
    context.renderParam.depthTexture = nullptr;
    ASSERT_TRUE(engine->ClearShader());
}

TEST_F(MeshDraw, ContextWithoutAShaderSet) {
    varrowengine::CRenderContext bare;
    CDrawParam draw;
    EXPECT_FALSE(bare.ApplyShader(draw));
    EXPECT_TRUE(bare.FlushShader());
    EXPECT_FALSE(bare.CreateShaderSet(nullptr));
    EXPECT_EQ(bare.GetShaderSet(), nullptr);
    ASSERT_TRUE(bare.CreateShaderSet(engine.get()));
    EXPECT_TRUE(bare.GetShaderSet()->IsModel3Capable());  // every capability holds on our device
    EXPECT_TRUE(bare.FlushShader());
    // Shader levels 0 (as made): no draw.
    EXPECT_FALSE(bare.ApplyShader(draw));
    bare.levels = varrowengine::SShaderLevels{3, 0};
    EXPECT_TRUE(bare.ApplyShader(draw));
    bare.Release();
    EXPECT_EQ(bare.GetShaderSet(), nullptr);
    EXPECT_FALSE(bare.ApplyShader(draw));
}

}  // namespace
}  // namespace scene3dtest
