// Shadow maps: their sizes and texture bias, the two light fits, the render
// bracket, the caster draw's alpha test, the set the renderer keeps, and a
// caster drawn through the real graphics engine into a blurred map.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render_fixture.h"
#include "scene3d/draw/draw_instance.h"
#include "scene3d/draw/draw_list.h"
#include "scene3d/draw/recording_engine.h"
#include "scene3d/render/render_texts.h"
#include "scene3d/render/shadow_map.h"
#include "support/notice_capture.h"

namespace scene3dtest {
namespace {

using varrowengine::CShadowMap;
using varrowengine::CShadowMapSet;
using varrowengine::CShadowSettings;
using varrowengine::CSphereVolume;

// Hands the transformed point back by value, so a check can compare it or take one component in
// the same expression.
Vector3 Through(const Vector3& p, const Matrix4& m) {
    Vector3 out;
    p.TransformCoord(m, out);
    return out;
}

// Each axis is compared on its own with a strict less-than, so a component that is not a number
// makes the answer false and the check fails.
bool Near(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}

TEST(ShadowMapMaths, SizeLevelsHalveTheMapDownToOneTexel) {
    // The size is 4096 halved once per level: level 2 gives 1024 and level 12 gives 1. Past that
    // it stays at one texel, a negative level counts as 0, and level 40 stands for shifts wider
    // than a 32-bit integer, which the language leaves undefined.
    const struct {
        int32_t level, size;
    } cases[] = {{0, 4096}, {2, 1024}, {12, 1}, {13, 1}, {31, 1}, {-3, 4096}, {40, 1}};
    for (const auto& c : cases) EXPECT_EQ(varrowengine::ShadowMapSize(c.level), c.size) << c.level;
}

TEST(ShadowMapMaths, TheOrthoFitFramesOneCasterFromAboveTheLight) {
    CShadowMap map;
    map.lightDirection = Vector3{0.0f, -1.0f, 0.0f};
    map.cameraForward = Vector3{0.0f, 0.0f, 1.0f};
    // The sphere's radius 1 is above the 0.1 minimum, so the half-width comes from the sphere and
    // its padding.
    map.FitOrtho(0.1f, {CSphereVolume(Vector3{0, 0, 0}, 1.0f)});
    // E = 1.03, the eye at (0, 1.03, 0): the sphere's top at depth 0.03 and
    // its bottom at 2.03 map to 0 and 0.9090909 once the range is taken out.
    EXPECT_TRUE(Near(Through(Vector3{0, 1, 0}, map.lightView), Vector3{0, 0, 0}));
    // The range starts at depth 0.03 and is 2.2 long, so the bottom gives (2.03 - 0.03) / 2.2 =
    // 0.9090909.
    EXPECT_NEAR(Through(Vector3{0, -1, 0}, map.lightView).z, 0.9090909f, 1e-5f);
    // A point 1.03 to the side lies on the map's border. The absolute value leaves open which way
    // the light's x axis runs.
    EXPECT_NEAR(std::fabs(Through(Vector3{1.03f, 0, 0}, map.lightView).x), 1.0f, 1e-5f);
    // The look-at is tested without the fit's scaling, so depths are plain distances from the eye.
    // The light points straight down, where a fixed y up would be parallel to the view and give no
    // side axis; the up vector is made from the camera's direction as well.
    const Matrix4 lookAt = varrowengine::LightLookAt(Vector3{0, 1.03f, 0}, Vector3{0, 0, 0},
                                                     varrowengine::LightUp(map.cameraForward, map.lightDirection));
    EXPECT_TRUE(Near(Through(Vector3{0, 1.03f, 0}, lookAt), Vector3{0, 0, 0}));
    EXPECT_NEAR(Through(Vector3{0, 0, 0}, lookAt).z, 1.03f, 1e-5f);

    // A small caster is framed at least minRadius wide.
    map.FitOrtho(0.5f, {CSphereVolume(Vector3{0, 0, 0}, 0.1f)});
    // The minimum is taken without padding: 0.5 lands on the border itself, where a half-width of
    // 0.515 would put it at 0.97.
    EXPECT_NEAR(std::fabs(Through(Vector3{0.5f, 0, 0}, map.lightView).x), 1.0f, 1e-5f);
}

TEST(ShadowMapMaths, ThePerspectiveFitHoldsTheViewSliceInTheMap) {
    CShadowMap map;
    map.lightDirection = Vector3{0.0f, -1.0f, 0.2f};
    map.cameraEye = Vector3{0.0f, 2.0f, -10.0f};
    map.cameraForward = Vector3{0.0f, 0.0f, 1.0f};
    // The view only undoes the eye's position, as the camera already looks along +z; it has to
    // agree with cameraEye and cameraForward above.
    map.cameraView.MakeTranslation(Vector3{0.0f, -2.0f, 10.0f});
    map.cameraProjection = PerspectiveMatrix(1.0f, 1.333f, 1.0f, 100.0f);
    map.margin = 1.0f;
    // This map is never created, so the bias that Create would fill in is set by hand before the
    // fit.
    map.textureBias.SetIdentity();
    map.FitPerspective(0.0f, 0.965f);
    // Points inside the slice land inside the light's clip square.
    Matrix4 clipToWorld, inverseView, inverseProjection, lightClip;
    map.cameraProjection.Inverse(inverseProjection);
    map.cameraView.Inverse(inverseView);
    // Points are row vectors that go through view and then projection, so the way back takes the
    // inverse projection first.
    clipToWorld.Multiply(inverseProjection, inverseView);
    lightClip.Multiply(map.lightView, map.lightProjection);
    // The depths all lie inside the 0 to 0.965 handed to the fit.
    for (const float depth : {0.2f, 0.5f, 0.9f}) {
        for (const float x : {-0.8f, 0.0f, 0.8f}) {
            const float p[4] = {x, 0.5f * x, depth, 1.0f};
            // The world point is not divided by its fourth component; that common scale cancels
            // when light is divided by light[3].
            float world[4], light[4];
            for (int c = 0; c < 4; ++c)
                world[c] = p[0] * clipToWorld.m[0][c] + p[1] * clipToWorld.m[1][c] + p[2] * clipToWorld.m[2][c] +
                           p[3] * clipToWorld.m[3][c];
            for (int c = 0; c < 4; ++c)
                light[c] = world[0] * lightClip.m[0][c] + world[1] * lightClip.m[1][c] +
                           world[2] * lightClip.m[2][c] + world[3] * lightClip.m[3][c];
            // An assertion, because the divisions below mean nothing for a point with a zero or
            // negative w.
            ASSERT_GT(light[3], 0.0f) << depth << ", " << x;
            EXPECT_LE(std::fabs(light[0] / light[3]), 1.0f) << depth << ", " << x;
            EXPECT_LE(std::fabs(light[2] / light[3]), 1.0f) << depth << ", " << x;
        }
    }
}

TEST(ShadowMapCasters, CutOutTexturesAreAlphaTestedAndTheTestEndsWithTheDraw) {
    CRecordingEngine engine;
    CShadowMap map(&engine);
    varrowengine::CDrawParam plain;
    ASSERT_TRUE(map.PrepareDraw(nullptr, plain));
    EXPECT_FALSE(engine.state.alphaTest);

    common::CInterfacePtr<ITexture> cutOut(engine.CreateTexture());
    varrowengine::CDrawParam leaves;
    // The parameter holds a plain pointer, so the owning cutOut must outlive the draw.
    leaves.textures[varrowengine::kBaseTextureSlot] = cutOut.Get();
    ASSERT_TRUE(map.PrepareDraw(nullptr, leaves));
    EXPECT_TRUE(engine.state.alphaTest);
    EXPECT_EQ(engine.state.alphaReference, 192u);
    ASSERT_TRUE(map.FinishDraw());
    EXPECT_FALSE(engine.state.alphaTest);

    // A texture without alpha leaves the state as it is.
    engine.textureAlpha = false;
    common::CInterfacePtr<ITexture> solid(engine.CreateTexture());
    varrowengine::CDrawParam wall;
    wall.textures[varrowengine::kBaseTextureSlot] = solid.Get();
    // Values the map would not set itself: a PrepareDraw that switched the test off, or wrote its
    // own 192, would show in the two checks below.
    engine.SetAlphaFactor(1, 7);
    ASSERT_TRUE(map.PrepareDraw(nullptr, wall));
    EXPECT_TRUE(engine.state.alphaTest);
    EXPECT_EQ(engine.state.alphaReference, 7u);
}

// A flat square at y = 0 drawn into the shadow map it is handed.
class CFloorCaster final : public varrowengine::IDrawInstance {
public:
    // The buffer is borrowed; whoever makes the caster keeps it alive until the last draw.
    explicit CFloorCaster(IVertexBuffer* vertices) : m_vertices(vertices) {}
    bool Draw(int32_t, varrowengine::CRenderContext&, IGraphEngine*) override { return true; }
    // The order matters: PrepareDraw sets the state, then the buffer is bound and drawn, and
    // FinishDraw ends the state. The first failure skips the rest, FinishDraw included. The 4
    // triangles are the square's two in both windings, 12 vertices.
    bool DrawShadow(CShadowMap& map, IGraphEngine*) override {
        varrowengine::CDrawParam draw;
        return map.PrepareDraw(nullptr, draw) && m_vertices->Bind() && m_vertices->DrawTriangles(0, 4) &&
               map.FinishDraw();
    }
    bool IsTranslucent() const override { return false; }
    float GetDepth() const override { return 0.0f; }
    uint32_t GetSortKey(int32_t) const override { return 0; }
    bool HasBoundingSphere() const override { return true; }
    const CSphereVolume* GetBoundingSphere() const override { return &m_sphere; }

private:
    IVertexBuffer* m_vertices;
    // Radius 1 encloses the square, whose corners are about 0.71 from the centre.
    CSphereVolume m_sphere{Vector3{0, 0, 0}, 1.0f};
};

class ShadowMaps : public CRenderTest {};

TEST_F(ShadowMaps, CreateMakesTheTargetsAndTheBiasOfTheTexelCentres) {
    CShadowMap map(engine.get());
    // Without targets there is nothing to render into, so the bracket does not open before Create.
    EXPECT_FALSE(map.BeginRender());
    ASSERT_TRUE(map.Create(2));
    EXPECT_TRUE(map.IsCreated());
    EXPECT_EQ(map.width, 1024);
    EXPECT_EQ(map.height, 1024);
    // Half of clip space plus half a texel: 0.5 + 0.5 / 1024 = 0.50048828125.
    EXPECT_FLOAT_EQ(map.textureBias.m[3][0], 0.50048828125f);
    EXPECT_FLOAT_EQ(map.textureBias.m[3][1], 0.50048828125f);
    // Negative because clip space's y runs up and the texture's runs down.
    EXPECT_FLOAT_EQ(map.textureBias.m[1][1], -0.5f);
    EXPECT_EQ(map.GetDebugSprite().Width(), 128.0f);

    // The bracket: one render at a time, ended only once begun.
    EXPECT_FALSE(map.EndRender());
    // Creating again on a live map replaces its size.
    ASSERT_TRUE(map.Create(12));
    EXPECT_EQ(map.width, 1);
    ASSERT_TRUE(map.BeginRender());
    // The refused second begin leaves the first one open, so the EndRender after it still
    // succeeds.
    EXPECT_FALSE(map.BeginRender());
    EXPECT_TRUE(map.EndRender());
    EXPECT_FALSE(map.EndRender());
    map.ReleaseBuffers();
    EXPECT_FALSE(map.IsCreated());
    EXPECT_FALSE(map.BeginRender());
}

TEST_F(ShadowMaps, TheSetIsRemadeForANewSizeButNotForANewLight) {
    CShadowMapSet set;
    CShadowSettings settings;
    // Starts as true so that the false below is seen to be written by Keep. Keep's own result
    // tells success, and having no shadows counts as success.
    bool on = true;
    ASSERT_TRUE(set.Keep(settings, 2, engine.get(), on));
    EXPECT_FALSE(on);
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_TRUE(set.GetShadowMatrix().m[0][0] == 1.0f && set.GetShadowMatrix().m[3][0] == 0.0f);

    settings.enabled = 1;
    ASSERT_TRUE(set.Keep(settings, 2, engine.get(), on));
    EXPECT_TRUE(on);
    ASSERT_EQ(set.GetCount(), 1);
    const CShadowMap* first = set.GetAt(0);
    EXPECT_EQ(first->width, 1024);
    settings.lightDirection = Vector3{1.0f, -1.0f, 0.0f};
    ASSERT_TRUE(set.Keep(settings, 2, engine.get(), on));
    // The same address means the map was kept. After the size change below, first may point to a
    // released map and is not used again.
    EXPECT_EQ(set.GetAt(0), first);
    settings.sizeLevel = 3;
    ASSERT_TRUE(set.Keep(settings, 2, engine.get(), on));
    EXPECT_EQ(set.GetAt(0)->width, 512);
    // A renderer below level 2 draws no shadows.
    ASSERT_TRUE(set.Keep(settings, 1, engine.get(), on));
    EXPECT_FALSE(on);
    EXPECT_EQ(set.GetCount(), 0);
}

TEST_F(ShadowMaps, ACasterDarkensTheBlurredMapUnderItAndAnUnknownFitFails) {
    CShadowMapSet set;
    CShadowSettings settings;
    settings.enabled = 1;
    settings.sizeLevel = 6;  // 64 x 64
    bool on = false;
    ASSERT_TRUE(set.Keep(settings, 2, engine.get(), on));
    ASSERT_TRUE(on);

    // Both windings, so that culling leaves one of them.
    const float corners[6][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f},
                                 {0.5f, -0.5f},  {0.5f, 0.5f},  {-0.5f, 0.5f}};
    std::vector<SMeshVertex> vertices;
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < 6; ++k) {
            // Counting down from 5 reverses the corners of each triangle, and with them its
            // winding.
            const int i = pass == 0 ? k : 5 - k;
            SMeshVertex v;
            v.position[0] = corners[i][0];
            v.position[2] = corners[i][1];
            v.normal[1] = 1.0f;
            vertices.push_back(v);
        }
    Held<IVertexBuffer> floor = Mesh(vertices);
    CFloorCaster caster(floor.Get());
    varrowengine::CDrawList list;
    // The list keeps a plain pointer, so caster and the buffer under it must outlive the Render
    // calls.
    list.singles.push_back(&caster);
    varrowengine::SShadowFrame frame;
    frame.forward = Vector3{0.0f, 0.0f, 1.0f};
    // The spheres go in beside the draw list: they are what the map is fitted to, while the list
    // is what gets drawn.
    const std::vector<CSphereVolume> casters = {*caster.GetBoundingSphere()};
    ASSERT_TRUE(set.Render(settings, frame, list, casters, engine.get()));

    const std::vector<uint8_t> map = TargetPicture(set.GetAt(0)->GetBlurredTarget(), 64, 64, "shadow_map");
    // Widened to int so that a failed check prints a number and not a character.
    const auto red = [&](int32_t x, int32_t y) { return int(At(map, 64, x, y)[0]); };
    // The caster fills the middle of a map fitted to its sphere; beyond it
    // the map keeps its clear, the far end of the range.
    EXPECT_LT(red(32, 32), 250);
    // With a half-width of 1.03 the square reaches at most 0.71 / 1.03 = 0.69 of the way to the
    // border, however it is turned, while pixel 2 lies at about 0.92. That leaves room for the
    // blur.
    EXPECT_EQ(red(2, 2), 255);
    EXPECT_EQ(red(61, 61), 255);

    varrowengine::CRenderParam render;
    ASSERT_TRUE(set.BindForReceivers(settings, render));
    EXPECT_FLOAT_EQ(render.shadowParam.bias, settings.bias);

    settings.fitMode = 2;
    EXPECT_FALSE(set.Render(settings, frame, list, casters, engine.get()));
    CShadowMapSet empty;
    // Back to a known fit, so that the failure below comes from the set having no map and not from
    // the mode.
    settings.fitMode = 0;
    EXPECT_FALSE(empty.Render(settings, frame, list, casters, engine.get()));
}

}  // namespace
}  // namespace scene3dtest
