// One mesh per switch of the 3D programs, drawn through the render context
// on a headless device: the Z map, the edge outline, the light map, the
// overlay layers, the three bump modes, environment mapping, the sky dome,
// the depth offset, the soft fog edge and the debug views, each checked by
// the property its formula promises; then every switch alone and the
// largest combinations compiled and drawn, and the selection kept for
// records that differ only in a switch the reductions take away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/graph_engine.h"
#include "graphics/shader_manager_3d.h"
#include "render_fixture.h"
#include "scene3d/draw/draw_instance.h"
#include "scene3d/scene/light_param_list.h"

namespace scene3dtest {
namespace {

using varrowengine::CDrawParam;
using varrowengine::CRenderTargetSlot;

class MeshSwitches : public CRenderTest {
protected:
    // A light block of zeros but the given entries.
    void Light(std::initializer_list<std::pair<int32_t, float>> values) {
        auto block = std::make_shared<varrowengine::CLightParamList>();
        for (int32_t i = 0; i < 41; ++i) block->Set(i, 0.0f);
        for (const auto& [index, value] : values) block->Set(index, value);
        context.renderParam.SetLightParams(block);
    }
    // Straight-on light (travelling +z) of the colour, no ambient.
    void FrontLight(float colour) { Light({{10, 1.0f}, {11, colour}, {12, colour}, {13, colour}}); }

    std::vector<uint8_t> DrawFrame(CDrawParam& draw, const std::vector<SMeshVertex>& mesh, const char* name) {
        ClearFrame();
        EXPECT_TRUE(DrawMesh(draw, mesh)) << name;
        return Frame(name);
    }
};

double Unit(uint8_t byte) { return byte / 255.0; }

// ---------------------------------------------------------------- Z map

TEST_F(MeshSwitches, ZMapHoldsViewDepthOverTheFarClip) {
    UsePerspective(50.0f);
    CRenderTargetSlot depthMap;
    ASSERT_TRUE(depthMap.Create(kWidth, kHeight, 2, 0, 1, engine.get()));
    ASSERT_TRUE(depthMap.Begin());
    ClearFrame(0);
    CDrawParam draw;
    draw.depthOnly = true;
    Held<ITexture> texture = Solid({10, 20, 30, 255});
    draw.textures[varrowengine::kBaseTextureSlot] = texture.Get();  // the Z map reads no texture
    // A near square at depth 10 in front of a far one at depth 30.
    std::vector<SMeshVertex> mesh = FacingQuad(-20.0f, 15.0f, 20.0f, -15.0f, 30.0f);
    const std::vector<SMeshVertex> nearQuad = FacingQuad(-2.0f, 2.0f, 2.0f, -2.0f, 10.0f);
    mesh.insert(mesh.end(), nearQuad.begin(), nearQuad.end());
    ASSERT_TRUE(engine->SetDepthTest(true) && engine->SetDepthWrite(true));
    ASSERT_TRUE(DrawMesh(draw, mesh));
    ASSERT_TRUE(depthMap.End());
    const std::vector<uint8_t> rgba = TargetPicture(depthMap.Target(), kWidth, kHeight, "switch_zmap");
    const auto nearAt = ScreenOf(0.5f, 0.5f, 10.0f), farAt = ScreenOf(-10.0f, 5.0f, 30.0f);
    EXPECT_TRUE(Near(Pixel(rgba, nearAt[0], nearAt[1]), ToBytes({10.0 / 50, 10.0 / 50, 10.0 / 50, 1})));
    EXPECT_TRUE(Near(Pixel(rgba, farAt[0], farAt[1]), ToBytes({30.0 / 50, 30.0 / 50, 30.0 / 50, 1})));
    // Nothing drawn at the corner: the cleared 0.
    EXPECT_TRUE(Near(Pixel(rgba, 0, 0), {0, 0, 0, 0}));
}

// ---------------------------------------------------------------- edge

// A sphere of latitude bands with normals pointing out, every triangle
// wound clockwise as seen from outside.
std::vector<SMeshVertex> Sphere(float cx, float cy, float cz, float radius) {
    constexpr int kBands = 12, kSegments = 24;
    constexpr double kPi = 3.14159265358979;
    auto point = [&](int band, int segment) {
        const double theta = kPi * band / kBands, phi = 2 * kPi * segment / kSegments;
        SMeshVertex v;
        const double n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
        for (int k = 0; k < 3; ++k) v.normal[k] = static_cast<float>(n[k]);
        v.position[0] = cx + radius * v.normal[0];
        v.position[1] = cy + radius * v.normal[1];
        v.position[2] = cz + radius * v.normal[2];
        v.tangent[0] = 1.0f;
        return v;
    };
    std::vector<SMeshVertex> out;
    auto triangle = [&](SMeshVertex a, SMeshVertex b, SMeshVertex c) {
        // Clockwise on the screen from outside: (b - a) x (c - a) along the
        // outward normal.
        const float e1[3] = {b.position[0] - a.position[0], b.position[1] - a.position[1], b.position[2] - a.position[2]};
        const float e2[3] = {c.position[0] - a.position[0], c.position[1] - a.position[1], c.position[2] - a.position[2]};
        const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
        const float outward[3] = {a.normal[0] + b.normal[0] + c.normal[0], a.normal[1] + b.normal[1] + c.normal[1],
                                  a.normal[2] + b.normal[2] + c.normal[2]};
        const float along = cross[0] * outward[0] + cross[1] * outward[1] + cross[2] * outward[2];
        if (along == 0.0f) return;
        if (along < 0.0f) std::swap(b, c);
        out.push_back(a);
        out.push_back(b);
        out.push_back(c);
    };
    for (int band = 0; band < kBands; ++band)
        for (int segment = 0; segment < kSegments; ++segment) {
            const SMeshVertex a = point(band, segment), b = point(band, segment + 1);
            const SMeshVertex c = point(band + 1, segment), d = point(band + 1, segment + 1);
            triangle(a, b, c);
            triangle(b, d, c);
        }
    return out;
}

TEST_F(MeshSwitches, EdgePassOutlinesTheSilhouette) {
    UsePerspective();
    FrontLight(1.0f);
    const std::vector<SMeshVertex> sphere = Sphere(0.0f, 0.0f, 10.0f, 3.0f);
    CDrawParam draw;
    draw.edge = true;
    draw.diffuse = {0.2f, 0.4f, 1.0f, 1.0f};
    ClearFrame();
    ASSERT_TRUE(engine->SetDepthTest(true) && engine->SetDepthWrite(true));
    ASSERT_TRUE(DrawMesh(draw, sphere));
    // The edge pass: pushed out by the width, front faces culled, in the
    // edge colour.
    context.renderParam.edgePass = true;
    context.renderParam.edgeWidth = 0.6f;
    context.renderParam.edgeColor = {1.0f, 0.5f, 0.0f, 1.0f};
    ASSERT_TRUE(engine->SetCullMode(1));
    ASSERT_TRUE(DrawMesh(draw, sphere));
    ASSERT_TRUE(engine->SetCullMode(2));
    const std::vector<uint8_t> rgba = Frame("switch_edge");
    const Rgba edge{255, 128, 0, 255};
    // The sphere at depth 10 with radius 3 reaches about 3.1 sideways on the
    // screen; the outline about 0.6 further.
    const auto centre = ScreenOf(0.0f, 0.0f, 10.0f), ring = ScreenOf(3.45f, 0.0f, 10.0f),
               outside = ScreenOf(4.6f, 0.0f, 10.0f), inside = ScreenOf(1.5f, 0.0f, 10.0f);
    EXPECT_TRUE(Near(Pixel(rgba, ring[0], ring[1]), edge));
    EXPECT_TRUE(Near(Pixel(rgba, outside[0], outside[1]), {0, 0, 0, 255}));
    const Rgba lit = Pixel(rgba, inside[0], inside[1]);
    EXPECT_FALSE(Near(lit, edge, 30));
    EXPECT_GT(lit[2], 100);  // the sphere's own blue, lit
    EXPECT_TRUE(Near(Pixel(rgba, centre[0], centre[1]), {51, 102, 255, 255}, 3));
    // All the way round.
    int outlined = 0;
    for (int32_t x = 0; x < kWidth; ++x)
        for (int32_t y = 0; y < kHeight; ++y)
            if (Near(Pixel(rgba, x, y), edge)) ++outlined;
    EXPECT_GT(outlined, 40);
}

// ---------------------------------------------------------------- textures

TEST_F(MeshSwitches, LightMapAndOverlayLayers) {
    Held<ITexture> base = Solid({200, 200, 200, 255});
    Held<ITexture> lightMap = Picture(2, 1, [](int32_t x, int32_t) {
        return x == 0 ? Rgba{128, 128, 128, 255} : Rgba{255, 255, 255, 255};
    });
    CDrawParam draw;
    draw.lit = false;
    draw.textures[varrowengine::kBaseTextureSlot] = base.Get();
    draw.textures[varrowengine::kLightMapSlot] = lightMap.Get();
    // uv 1 across the quad: the left half under the dark texel.
    const std::vector<SMeshVertex> quad = FacingQuad(-1.0f, 1.0f, 1.0f, -1.0f, 0.5f);
    context.renderParam.lightMapSwitch = 1;
    std::vector<uint8_t> rgba = DrawFrame(draw, quad, "switch_light_map");
    const double texel = 200 / 255.0;
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.5f, 0.0f), ToBytes({texel * 128 / 255, texel * 128 / 255, texel * 128 / 255, 1})));
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.5f, 0.0f), ToBytes({texel, texel, texel, 1})));
    // Off in the scene: no darkening.
    context.renderParam.lightMapSwitch = 0;
    rgba = DrawFrame(draw, quad, "switch_light_map_off");
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.5f, 0.0f), ToBytes({texel, texel, texel, 1})));

    // Layer 1 (red, half covering) then layer 2 (blue, a quarter), over the
    // base by their alpha; the layers' coordinates take the second scale.
    draw.textures[varrowengine::kLightMapSlot] = nullptr;
    Held<ITexture> layer1 = Solid({255, 0, 0, 128});
    Held<ITexture> layer2 = Picture(2, 1, [](int32_t x, int32_t) {
        return x == 0 ? Rgba{0, 0, 255, 64} : Rgba{0, 0, 255, 0};
    });
    draw.textures[varrowengine::kLayerTexture1Slot] = layer1.Get();
    draw.textures[varrowengine::kLayerTexture2Slot] = layer2.Get();
    draw.texCoordFactor = {1.0f, 1.0f, 2.0f, 1.0f};
    rgba = DrawFrame(draw, quad, "switch_lapping");
    const double a1 = 128 / 255.0, a2 = 64 / 255.0;
    const double r = texel * (1 - a1) + a1, g = texel * (1 - a1);
    const Rgba covered = ToBytes({r * (1 - a2), g * (1 - a2), g * (1 - a2) + a2, 1});
    const Rgba uncovered = ToBytes({r, g, g, 1});
    // Scale 2: layer 2's texels alternate every quarter of the quad.
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.75f, 0.0f), covered));
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.25f, 0.0f), uncovered));
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.25f, 0.0f), covered));
    // Layer 2 alone.
    draw.textures[varrowengine::kLayerTexture1Slot] = nullptr;
    rgba = DrawFrame(draw, quad, "switch_lapping_layer2");
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.75f, 0.0f), ToBytes({texel * (1 - a2), texel * (1 - a2), texel * (1 - a2) + a2, 1})));
}

// ---------------------------------------------------------------- bump

TEST_F(MeshSwitches, BumpModesShadeWithTheNormalMapAndMoveTheCoordinates) {
    context.levels.bumpMode = 1;
    FrontLight(1.0f);
    Held<ITexture> base = Solid({255, 255, 255, 255});
    // The normal tilted towards +x (in tangent space: x along the tangent).
    Held<ITexture> tilted = Solid({204, 128, 230, 255});
    CDrawParam draw;
    draw.bumpMap = true;
    draw.textures[varrowengine::kBaseTextureSlot] = base.Get();
    draw.textures[varrowengine::kNormalMapSlot] = tilted.Get();
    const std::vector<SMeshVertex> quad = FacingQuad(-1.0f, 1.0f, 1.0f, -1.0f, 0.5f);
    std::vector<uint8_t> rgba = DrawFrame(draw, quad, "switch_bump1");
    // The quad faces the light; the map's normal (0.6, 0, 0.8) in tangent
    // space turns it by that much, within the bytes' rounding.
    const double nx = 204 / 255.0 * 2 - 1, ny = 128 / 255.0 * 2 - 1, nz = 230 / 255.0 * 2 - 1;
    const double lambert = nz / std::sqrt(nx * nx + ny * ny + nz * nz);
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.0f, 0.0f), ToBytes({lambert, lambert, lambert, 1})));
    draw.bumpMap = false;
    rgba = DrawFrame(draw, quad, "switch_bump_off");
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.0f, 0.0f), {255, 255, 255, 255}));

    // Parallax and relief: a flat normal map whose alpha is the height, a
    // red ramp in u, the eye far along (1, 0, -1), that is (0.71, 0, 0.71) in
    // tangent space.
    draw.bumpMap = true;
    context.renderParam.eye = Vector3{1000.0f, 0.0f, -1000.0f};
    Held<ITexture> ramp = Picture(64, 1, [](int32_t x, int32_t) { return Rgba{uint8_t(x * 4), 0, 0, 255}; });
    draw.textures[varrowengine::kBaseTextureSlot] = ramp.Get();
    context.renderParam.textureFilter = 1;
    const double e = std::sqrt(0.5);
    struct SCase {
        int32_t mode;
        uint8_t height;
        double shift;  // in u
    };
    const SCase cases[] = {
        {2, 255, e * 1.0 * 0.1},   // parallax: height x scale along the eye
        {2, 0, 0.0},
        {3, 255, 0.0},             // relief: the top of the field is where the ray enters
        {3, 0, -0.1},              // the floor: the whole reach
        {3, 128, -0.1 * (1 - 128 / 255.0)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", height " << int(c.height));
        context.levels.bumpMode = c.mode;
        Held<ITexture> flat = Solid({128, 128, 255, c.height});
        draw.textures[varrowengine::kNormalMapSlot] = flat.Get();
        rgba = DrawFrame(draw, quad, "switch_bump_parallax");
        // Pixel column 24: u = 24.5 / 64 across the quad.
        const double u = 24.5 / kWidth + c.shift;
        const double red = std::clamp(u * 64 - 0.5, 0.0, 63.0);  // linear between texel centres
        const double expected = (std::floor(red) * 4 + (red - std::floor(red)) * 4) / 255.0;
        const Rgba got = Pixel(rgba, 24, kHeight / 2);
        EXPECT_NEAR(Unit(got[0]), expected, 3 / 255.0) << int(got[0]);
    }

    // A normal map without alpha asks for relief in vain: bump 1, no shift.
    context.levels.bumpMode = 3;
    Held<ISurface> opaque(surfacefactory::GetSurfaceFactory()->CreatePixelSurface(4, 4, 32));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const Rgba flatNormal{128, 128, 255, 0};
            std::memcpy(opaque->GetPixelAddress(x, y), flatNormal.data(), 4);
        }
    Held<ITexture> noAlpha(engine->CreateTexture());
    ASSERT_TRUE(noAlpha->Create(opaque.Get(), false));
    ASSERT_FALSE(noAlpha->HasAlpha());
    draw.textures[varrowengine::kNormalMapSlot] = noAlpha.Get();
    rgba = DrawFrame(draw, quad, "switch_bump_no_alpha");
    const double u = 24.5 / kWidth * 64 - 0.5;
    EXPECT_NEAR(Unit(Pixel(rgba, 24, kHeight / 2)[0]), u * 4 / 255.0, 3 / 255.0);
}

// ---------------------------------------------------------------- environment and sky

TEST_F(MeshSwitches, EnvironmentMappingLooksUpTheReflection) {
    UsePerspective();
    // A texture whose middle differs from its corner.
    Held<ITexture> picture = Picture(8, 8, [](int32_t x, int32_t y) {
        return Rgba{uint8_t(x * 32), uint8_t(y * 32), uint8_t(x >= 3 && x <= 4 && y >= 3 && y <= 4 ? 255 : 0), 255};
    });
    CDrawParam draw;
    draw.lit = false;
    draw.envMapping = true;
    draw.textures[varrowengine::kBaseTextureSlot] = picture.Get();
    // Every vertex's own coordinates point at the corner texel.
    const std::vector<SMeshVertex> quad = FacingQuad(-20.0f, 15.0f, 20.0f, -15.0f, 20.0f, 0, 0, 0, 0);
    std::vector<uint8_t> rgba = DrawFrame(draw, quad, "switch_env");
    // Straight ahead the reflection comes back at the viewer: the middle.
    EXPECT_EQ(Pixel(rgba, kWidth / 2, kHeight / 2)[2], 255);
    // To the right it reflects to the right: u above the middle.
    EXPECT_GT(Pixel(rgba, kWidth - 2, kHeight / 2)[0], Pixel(rgba, kWidth / 2, kHeight / 2)[0]);
    EXPECT_LT(Pixel(rgba, 1, kHeight / 2)[0], Pixel(rgba, kWidth / 2, kHeight / 2)[0]);
    // Upwards: v below the middle (v runs down the picture).
    EXPECT_LT(Pixel(rgba, kWidth / 2, 1)[1], Pixel(rgba, kWidth / 2, kHeight / 2)[1]);
    draw.envMapping = false;
    rgba = DrawFrame(draw, quad, "switch_env_off");
    EXPECT_TRUE(Near(Pixel(rgba, kWidth / 2, kHeight / 2), {0, 0, 0, 255}));
}

TEST_F(MeshSwitches, SkyDomeShowsTheSkyAboveAndTheGroundBelow) {
    UsePerspective();
    Light({{27, 0.2f}, {28, 0.4f}, {29, 1.0f}, {30, 0.6f}, {31, 0.4f}, {32, 0.2f}});
    CDrawParam draw;
    draw.skyDome = true;
    Held<ITexture> texture = Solid({0, 0, 0, 255});
    draw.textures[varrowengine::kBaseTextureSlot] = texture.Get();  // the dome reads none
    // A wall straight ahead filling the view (10 across, 7.5 up and down at
    // depth 10): its top corners look up by the same amount, its middle row
    // straight ahead, its bottom corners down; between them the colour is
    // interpolated.
    const float z = 10.0f, halfWidth = 10.0f, halfHeight = 7.5f;
    std::vector<SMeshVertex> wall = FacingQuad(-halfWidth, halfHeight, halfWidth, 0.0f, z);
    const std::vector<SMeshVertex> lower = FacingQuad(-halfWidth, 0.0f, halfWidth, -halfHeight, z);
    wall.insert(wall.end(), lower.begin(), lower.end());
    const std::vector<uint8_t> rgba = DrawFrame(draw, wall, "switch_sky_dome");
    const double cornerUp = halfHeight / std::sqrt(double(halfWidth) * halfWidth + halfHeight * halfHeight + z * z);
    auto expectedRow = [&](int32_t row) {
        const double y = (1.0 - (row + 0.5) * 2.0 / kHeight) * halfHeight;  // on the wall
        const double t = 0.5 + 0.5 * cornerUp * y / halfHeight;
        return ToBytes({0.6 + (0.2 - 0.6) * t, 0.4, 0.2 + (1.0 - 0.2) * t, 1});
    };
    for (const int32_t row : {0, 5, kHeight / 2 - 1, kHeight / 2, kHeight - 6, kHeight - 1})
        EXPECT_TRUE(Near(Pixel(rgba, kWidth / 2, row), expectedRow(row))) << "row " << row;
    // Sky-ward above, ground-ward below.
    EXPECT_GT(Pixel(rgba, kWidth / 2, 0)[2], Pixel(rgba, kWidth / 2, kHeight - 1)[2] + 60);
    EXPECT_LT(Pixel(rgba, kWidth / 2, 0)[0], Pixel(rgba, kWidth / 2, kHeight - 1)[0]);
}

// ---------------------------------------------------------------- depth offset and soft fog edge

TEST_F(MeshSwitches, DepthOffsetPullsTheDepthButNotThePlace) {
    UsePerspective();
    Held<ITexture> red = Solid({255, 0, 0, 255}), green = Solid({0, 255, 0, 255});
    CDrawParam front, back;
    front.lit = back.lit = false;
    front.textures[varrowengine::kBaseTextureSlot] = green.Get();
    back.textures[varrowengine::kBaseTextureSlot] = red.Get();
    back.zOffset = true;
    // The red square sits 1 behind the green one and is drawn after it;
    // pulled 2 towards the eye it wins, over the same pixels.
    const std::vector<SMeshVertex> greenQuad = FacingQuad(-4.0f, 4.0f, 4.0f, -4.0f, 10.0f);
    std::vector<SMeshVertex> redQuad = FacingQuad(-2.2f, 2.2f, 2.2f, -2.2f, 11.0f);
    ClearFrame();
    ASSERT_TRUE(engine->SetDepthTest(true) && engine->SetDepthWrite(true));
    ASSERT_TRUE(DrawMesh(front, greenQuad));
    ASSERT_TRUE(DrawMesh(back, redQuad));
    std::vector<uint8_t> rgba = Frame("switch_zoffset_none");
    EXPECT_TRUE(Near(Pixel(rgba, kWidth / 2, kHeight / 2), {0, 255, 0, 255}));
    for (SMeshVertex& v : redQuad) v.uv1[0] = 2.0f;
    ClearFrame();
    ASSERT_TRUE(engine->SetDepthTest(true) && engine->SetDepthWrite(true));
    ASSERT_TRUE(DrawMesh(front, greenQuad));
    ASSERT_TRUE(DrawMesh(back, redQuad));
    rgba = Frame("switch_zoffset");
    EXPECT_TRUE(Near(Pixel(rgba, kWidth / 2, kHeight / 2), {255, 0, 0, 255}));
    // Its place on the screen is where it stands: 2.2 at depth 11.
    const auto inner = ScreenOf(2.0f, 0.0f, 11.0f), outer = ScreenOf(2.45f, 0.0f, 11.0f);
    EXPECT_TRUE(Near(Pixel(rgba, inner[0], inner[1]), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(rgba, outer[0], outer[1]), {0, 255, 0, 255}));

    // In the Z map it is 9 deep.
    CRenderTargetSlot depthMap;
    ASSERT_TRUE(depthMap.Create(kWidth, kHeight, 2, 0, 1, engine.get()));
    ASSERT_TRUE(depthMap.Begin());
    ClearFrame(0);
    back.depthOnly = true;
    ASSERT_TRUE(DrawMesh(back, redQuad));
    ASSERT_TRUE(depthMap.End());
    rgba = TargetPicture(depthMap.Target(), kWidth, kHeight, "switch_zoffset_zmap");
    EXPECT_TRUE(Near(Pixel(rgba, kWidth / 2, kHeight / 2), ToBytes({0.09, 0.09, 0.09, 1})));
}

TEST_F(MeshSwitches, SoftFogEdgeFadesNearTheSurfaceBehind) {
    UsePerspective(100.0f);
    // The depth map: nothing in the left third, a surface at 20 in the
    // middle, one at 12 on the right.
    Held<ITexture> depth = Picture(kWidth, kHeight, [](int32_t x, int32_t) {
        const uint8_t d = x < kWidth / 3 ? 0 : x < 2 * kWidth / 3 ? 51 : uint8_t(std::lround(12 * 255 / 100.0));
        return Rgba{d, 0, 0, 255};
    });
    context.renderParam.depthTexture = depth.Get();
    context.renderParam.softFogEdgeSwitch = 1;
    context.renderParam.softFogEdgeFactor = 4.0f;  // fades over 4 units
    context.renderParam.depthTextureWidth = kWidth;
    context.renderParam.depthTextureHeight = kHeight;
    Held<ITexture> white = Solid({255, 255, 255, 255});
    CDrawParam draw;
    draw.lit = false;
    draw.softFogEdge = true;
    draw.textures[varrowengine::kBaseTextureSlot] = white.Get();
    const std::vector<SMeshVertex> particle = FacingQuad(-20.0f, 15.0f, 20.0f, -15.0f, 10.0f);
    const std::vector<uint8_t> rgba = DrawFrame(draw, particle, "switch_soft_fog_edge");
    EXPECT_EQ(Pixel(rgba, 5, kHeight / 2)[3], 255);                        // nothing behind
    EXPECT_EQ(Pixel(rgba, kWidth / 2, kHeight / 2)[3], 255);               // 10 units behind
    const double behind = std::lround(12 * 255 / 100.0) / 255.0 * 100.0;  // 12 as the map keeps it
    const double fade = (behind - 10.0) / 4.0;                               // about 2 of 4
    EXPECT_NEAR(Unit(Pixel(rgba, kWidth - 5, kHeight / 2)[3]), fade, 3 / 255.0);

    // The soft fog edge needs the depth map: without one the draw fails.
    context.renderParam.depthTexture = nullptr;
    EXPECT_FALSE(context.ApplyShader(draw));
    draw.softFogEdge = false;
    EXPECT_TRUE(context.ApplyShader(draw));
}

// ---------------------------------------------------------------- debug views

TEST_F(MeshSwitches, DebugViews) {
    Light({{10, 1.0f}, {11, 0.5f}, {12, 0.5f}, {13, 0.5f}, {14, 0.25f}, {15, 0.25f}, {16, 0.25f}});
    Held<ITexture> texture = Solid({100, 150, 200, 255});
    CDrawParam draw;
    draw.textures[varrowengine::kBaseTextureSlot] = texture.Get();
    draw.diffuse = {1.0f, 0.5f, 1.0f, 1.0f};
    const std::vector<SMeshVertex> quad = FacingQuad(-1.0f, 1.0f, 1.0f, -1.0f, 0.5f, 0.0f, 0.0f, 2.0f, 1.0f);
    // At pixel (16, 24): u = 2 x 16.5 / 64, v = 24.5 / 48.
    const double u = 2 * 16.5 / kWidth, v = 24.5 / kHeight;
    struct SCase {
        int32_t mode;
        Rgba expected;
    };
    const SCase cases[] = {
        {0, ToBytes({100 / 255.0 * 0.75, 150 / 255.0 * 0.5 * 0.75, 200 / 255.0 * 0.75, 1})},
        {1, ToBytes({100 / 255.0, 150 / 255.0 * 0.5, 200 / 255.0, 1})},  // unlit
        {2, ToBytes({0.75, 0.75, 0.75, 1})},                              // the light alone
        {3, ToBytes({0.5, 0.5, 0.0, 1})},                                 // the normal (0, 0, -1)
        {4, ToBytes({u, v, 0.0, 1})},                                     // fract(uv)
    };
    for (const SCase& c : cases) {
        context.renderParam.debugMode = c.mode;
        const std::vector<uint8_t> rgba = DrawFrame(draw, quad, "switch_debug");
        EXPECT_TRUE(Near(Pixel(rgba, 16, 24), c.expected)) << "debug " << c.mode;
    }
}

// ---------------------------------------------------------------- every switch compiles

TEST_F(MeshSwitches, EverySwitchAloneAndTheLargestCombinationsDraw) {
    UsePerspective();
    Held<ITexture> base = Solid({200, 100, 50, 255}), normal = Solid({128, 128, 255, 200});
    Held<ITexture> layer = Solid({0, 255, 0, 100}), lightMap = Solid({128, 128, 128, 255});
    Held<ITexture> depth = Solid({255, 0, 0, 255});
    Held<ITexture> shadowMap = Solid({255, 255, 255, 255});
    ASSERT_TRUE(shadowMap->SetToStage(5, 0, 0, true));
    varrowengine::CMatrixList bones;
    bones.Resize(1);
    SBonePalette palette({0});
    Light({{10, 1.0f}, {11, 0.5f}, {12, 0.5f}, {13, 0.5f}, {17, 1.0f}, {20, 5.0f}, {21, 100.0f}});
    context.renderParam.depthTexture = depth.Get();

    using FSetUp = void (*)(CDrawParam&, varrowengine::CRenderParam&, varrowengine::SShaderLevels&,
                            const std::vector<ITexture*>&);
    struct SCase {
        const char* what;
        FSetUp set;
    };
    // textures: base, normal map, layer, light map
    auto everything = [](CDrawParam& d, varrowengine::CRenderParam& r, varrowengine::SShaderLevels& l,
                         const std::vector<ITexture*>& t) {
        d.textures[varrowengine::kBaseTextureSlot] = t[0];
        d.textures[varrowengine::kNormalMapSlot] = t[1];
        d.textures[varrowengine::kLayerTexture1Slot] = t[2];
        d.textures[varrowengine::kLayerTexture2Slot] = t[2];
        d.textures[varrowengine::kLightMapSlot] = t[3];
        d.bumpMap = d.envMapping = d.receivesShadow = d.zOffset = d.skinned = true;
        d.specularPower = 8.0f;
        d.grayscale = 0.25f;
        d.instanceMatrices.assign(2, varrowengine::IdentityMatrix4());
        r.shadowMapOn = true;
        r.fogMode = 1;
        r.lightMapSwitch = r.specularSwitch = 1;
        l.bumpMode = 3;
    };
    const SCase cases[] = {
        {"plain", [](CDrawParam&, varrowengine::CRenderParam&, varrowengine::SShaderLevels&,
                     const std::vector<ITexture*>&) {}},
        {"texture", [](CDrawParam& d, varrowengine::CRenderParam&, varrowengine::SShaderLevels&,
                       const std::vector<ITexture*>& t) { d.textures[varrowengine::kBaseTextureSlot] = t[0]; }},
        {"unlit", [](CDrawParam& d, varrowengine::CRenderParam&, varrowengine::SShaderLevels&,
                     const std::vector<ITexture*>&) { d.lit = false; }},
        {"z", [](CDrawParam& d, varrowengine::CRenderParam&, varrowengine::SShaderLevels&,
                 const std::vector<ITexture*>&) { d.depthOnly = true; }},
        {"fog", [](CDrawParam&, varrowengine::CRenderParam& r, varrowengine::SShaderLevels&,
                   const std::vector<ITexture*>&) { r.fogMode = 1; }},
        {"skinned", [](CDrawParam& d, varrowengine::CRenderParam&, varrowengine::SShaderLevels&,
                       const std::vector<ITexture*>&) { d.skinned = true; }},
        {"instanced", [](CDrawParam& d, varrowengine::CRenderParam&, varrowengine::SShaderLevels&,
                         const std::vector<ITexture*>&) { d.instanceMatrices.assign(1, varrowengine::IdentityMatrix4()); }},
        {"sky dome", [](CDrawParam& d, varrowengine::CRenderParam&, varrowengine::SShaderLevels&,
                        const std::vector<ITexture*>&) { d.skyDome = true; }},
        {"depth offset", [](CDrawParam& d, varrowengine::CRenderParam&, varrowengine::SShaderLevels&,
                            const std::vector<ITexture*>&) { d.zOffset = true; }},
        {"grayscale", [](CDrawParam& d, varrowengine::CRenderParam&, varrowengine::SShaderLevels&,
                         const std::vector<ITexture*>&) { d.grayscale = 0.5f; }},
        {"shadow", [](CDrawParam& d, varrowengine::CRenderParam& r, varrowengine::SShaderLevels&,
                      const std::vector<ITexture*>&) { d.receivesShadow = r.shadowMapOn = true; }},
        {"specular", [](CDrawParam& d, varrowengine::CRenderParam& r, varrowengine::SShaderLevels&,
                        const std::vector<ITexture*>&) {
             d.specularPower = 4.0f;
             r.specularSwitch = 1;
         }},
        {"edge", [](CDrawParam& d, varrowengine::CRenderParam& r, varrowengine::SShaderLevels&,
                    const std::vector<ITexture*>&) { d.edge = r.edgePass = true; }},
        {"soft fog edge", [](CDrawParam& d, varrowengine::CRenderParam& r, varrowengine::SShaderLevels&,
                             const std::vector<ITexture*>&) {
             d.softFogEdge = true;
             r.softFogEdgeSwitch = 1;
             r.softFogEdgeFactor = 1.0f;
         }},
        {"environment", [](CDrawParam& d, varrowengine::CRenderParam&, varrowengine::SShaderLevels&,
                           const std::vector<ITexture*>& t) {
             d.textures[varrowengine::kBaseTextureSlot] = t[0];
             d.envMapping = true;
         }},
        {"light map", [](CDrawParam& d, varrowengine::CRenderParam& r, varrowengine::SShaderLevels&,
                         const std::vector<ITexture*>& t) {
             d.textures[varrowengine::kBaseTextureSlot] = t[0];
             d.textures[varrowengine::kLightMapSlot] = t[3];
             r.lightMapSwitch = 1;
         }},
        {"lapping 1", [](CDrawParam& d, varrowengine::CRenderParam&, varrowengine::SShaderLevels&,
                         const std::vector<ITexture*>& t) {
             d.textures[varrowengine::kBaseTextureSlot] = t[0];
             d.textures[varrowengine::kLayerTexture1Slot] = t[2];
         }},
        {"lapping 2", [](CDrawParam& d, varrowengine::CRenderParam&, varrowengine::SShaderLevels&,
                         const std::vector<ITexture*>& t) {
             d.textures[varrowengine::kBaseTextureSlot] = t[0];
             d.textures[varrowengine::kLayerTexture1Slot] = t[2];
             d.textures[varrowengine::kLayerTexture2Slot] = t[2];
         }},
        {"lapping 3", [](CDrawParam& d, varrowengine::CRenderParam&, varrowengine::SShaderLevels&,
                         const std::vector<ITexture*>& t) {
             d.textures[varrowengine::kBaseTextureSlot] = t[0];
             d.textures[varrowengine::kLayerTexture2Slot] = t[2];
         }},
        {"bump 1", [](CDrawParam& d, varrowengine::CRenderParam&, varrowengine::SShaderLevels& l,
                      const std::vector<ITexture*>& t) {
             d.textures[varrowengine::kBaseTextureSlot] = t[0];
             d.textures[varrowengine::kNormalMapSlot] = t[1];
             d.bumpMap = true;
             l.bumpMode = 1;
         }},
        {"bump 2", [](CDrawParam& d, varrowengine::CRenderParam&, varrowengine::SShaderLevels& l,
                      const std::vector<ITexture*>& t) {
             d.textures[varrowengine::kBaseTextureSlot] = t[0];
             d.textures[varrowengine::kNormalMapSlot] = t[1];
             d.bumpMap = true;
             l.bumpMode = 2;
         }},
        {"bump 3", [](CDrawParam& d, varrowengine::CRenderParam&, varrowengine::SShaderLevels& l,
                      const std::vector<ITexture*>& t) {
             d.textures[varrowengine::kBaseTextureSlot] = t[0];
             d.textures[varrowengine::kNormalMapSlot] = t[1];
             d.bumpMap = true;
             l.bumpMode = 3;
         }},
        {"debug 1", [](CDrawParam&, varrowengine::CRenderParam& r, varrowengine::SShaderLevels&,
                       const std::vector<ITexture*>&) { r.debugMode = 1; }},
        {"debug 2", [](CDrawParam&, varrowengine::CRenderParam& r, varrowengine::SShaderLevels&,
                       const std::vector<ITexture*>&) { r.debugMode = 2; }},
        {"debug 3", [](CDrawParam&, varrowengine::CRenderParam& r, varrowengine::SShaderLevels&,
                       const std::vector<ITexture*>&) { r.debugMode = 3; }},
        {"debug 4", [](CDrawParam&, varrowengine::CRenderParam& r, varrowengine::SShaderLevels&,
                       const std::vector<ITexture*>&) { r.debugMode = 4; }},
        {"everything with relief", everything},
        {"everything with the soft fog edge",
         [](CDrawParam& d, varrowengine::CRenderParam& r, varrowengine::SShaderLevels& l,
            const std::vector<ITexture*>& t) {
             // The soft fog edge takes the bump: the other largest record.
             d.textures[varrowengine::kBaseTextureSlot] = t[0];
             d.textures[varrowengine::kLayerTexture1Slot] = t[2];
             d.textures[varrowengine::kLightMapSlot] = t[3];
             d.envMapping = d.receivesShadow = d.zOffset = d.skinned = d.softFogEdge = true;
             d.specularPower = 8.0f;
             d.grayscale = 0.25f;
             d.instanceMatrices.assign(2, varrowengine::IdentityMatrix4());
             r.shadowMapOn = true;
             r.fogMode = r.lightMapSwitch = r.specularSwitch = r.softFogEdgeSwitch = 1;
             r.softFogEdgeFactor = 1.0f;
             l.bumpMode = 2;
         }},
        {"everything in the edge pass",
         [](CDrawParam& d, varrowengine::CRenderParam& r, varrowengine::SShaderLevels& l,
            const std::vector<ITexture*>& t) {
             d.textures[varrowengine::kBaseTextureSlot] = t[0];
             d.receivesShadow = d.zOffset = d.skinned = d.edge = true;
             d.grayscale = 0.25f;
             d.instanceMatrices.assign(2, varrowengine::IdentityMatrix4());
             r.shadowMapOn = r.edgePass = true;
             l.bumpMode = 1;
         }},
        {"everything into the Z map",
         [](CDrawParam& d, varrowengine::CRenderParam& r, varrowengine::SShaderLevels& l,
            const std::vector<ITexture*>& t) {
             d.textures[varrowengine::kBaseTextureSlot] = t[0];
             d.receivesShadow = d.zOffset = d.skinned = d.depthOnly = d.skyDome = true;
             d.instanceMatrices.assign(2, varrowengine::IdentityMatrix4());
             r.shadowMapOn = true;
             l.bumpMode = 1;
         }},
    };
    const std::vector<ITexture*> textures = {base.Get(), normal.Get(), layer.Get(), lightMap.Get()};
    std::vector<SMeshVertex> mesh = FacingQuad(-6.0f, 4.0f, 6.0f, -4.0f, 10.0f);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CDrawParam draw;
        draw.boneMatrices = &bones;
        draw.boneIndexTable = &palette;
        varrowengine::CRenderParam saved = context.renderParam;
        const varrowengine::SShaderLevels savedLevels = context.levels;
        c.set(draw, context.renderParam, context.levels, textures);
        // The alpha test only with the largest records: it is one define of
        // the pixel program, and each program takes a while to compile.
        const bool largest = std::string(c.what).rfind("everything", 0) == 0;
        for (const bool alphaTest : {false, true}) {
            if (alphaTest && !largest) continue;
            ASSERT_TRUE(engine->SetAlphaFactor(alphaTest ? 1 : 0, 1));
            ClearFrame(0xFF102030u);
            ASSERT_TRUE(DrawMesh(draw, mesh));
            // Something reached the middle of the frame.
            const std::vector<uint8_t> rgba = Frame();
            EXPECT_FALSE(Near(Pixel(rgba, kWidth / 2, kHeight / 2), {0x10, 0x20, 0x30, 0xFF}, 0));
        }
        ASSERT_TRUE(engine->SetAlphaFactor(0, 0));
        context.renderParam = saved;
        context.levels = savedLevels;
    }
}

// ---------------------------------------------------------------- selection

TEST_F(MeshSwitches, RecordsThatDifferOnlyInAReducedSwitchKeepTheSelection) {
    Held<ITexture> texture = Solid({255, 255, 255, 255});
    graphengined3d11::CShaderManager* manager = nullptr;
    auto programs = [&] { return manager->CachedVertexShaders() + manager->CachedPixelShaders(); };
    // Untextured: environment mapping, the layers, the light map and the
    // bump go, so the second draw needs nothing new.
    CDrawParam draw;
    ASSERT_TRUE(context.ApplyShader(draw));
    manager = engine->ShaderManager();
    ASSERT_NE(manager, nullptr);
    const size_t first = programs();
    draw.envMapping = draw.bumpMap = true;
    draw.textures[varrowengine::kLayerTexture1Slot] = texture.Get();
    draw.textures[varrowengine::kLightMapSlot] = texture.Get();
    draw.textures[varrowengine::kNormalMapSlot] = texture.Get();
    context.renderParam.lightMapSwitch = 1;
    context.levels.bumpMode = 1;
    ASSERT_TRUE(context.ApplyShader(draw));
    EXPECT_EQ(programs(), first);
    // Unlit: the fog and the specular highlight go as well.
    draw.lit = false;
    ASSERT_TRUE(context.ApplyShader(draw));
    const size_t unlit = programs();
    EXPECT_EQ(unlit, first + 2);  // the lighting switch is in both keys
    context.renderParam.fogMode = 1;
    context.renderParam.specularSwitch = 1;
    draw.specularPower = 16.0f;
    ASSERT_TRUE(context.ApplyShader(draw));
    EXPECT_EQ(programs(), unlit);
    // Each is a switch of its own where it stays.
    draw.lit = true;
    ASSERT_TRUE(context.ApplyShader(draw));
    EXPECT_EQ(programs(), unlit + 2);
}

}  // namespace
}  // namespace scene3dtest
