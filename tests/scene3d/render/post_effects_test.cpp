// The post effects on a headless device: when the depth map and the
// depth-of-field and occlusion objects exist, the occlusion colour, and
// whole scenes drawn the renderer's way (Z map, off-screen frame, blur,
// composite) and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "render_fixture.h"
#include "scene3d/render/post_effects.h"

namespace scene3dtest {
namespace {

using varrowengine::CAmbientOcclusion;
using varrowengine::CDepthOfField;
using varrowengine::CDrawParam;
using varrowengine::CRenderTargetSlot;
using varrowengine::SPostEffectSwitches;

class PostEffects : public CRenderTest {
protected:
    // The scene's depths into the Z map, the renderer's way.
    void DrawZMap(CRenderTargetSlot& depthMap, const std::vector<SMeshVertex>& scene) {
        ASSERT_TRUE(depthMap.Begin());
        ASSERT_TRUE(engine->Clear(0, 1.0f));
        ASSERT_TRUE(engine->SetDepthTest(true) && engine->SetDepthWrite(true) && engine->SetBlendMode(0));
        CDrawParam draw;
        draw.depthOnly = true;
        ASSERT_TRUE(DrawMesh(draw, scene));
        ASSERT_TRUE(depthMap.End());
    }

    // The scene's occlusion composited over a white frame, in black at
    // strength 1 with two turns, radii 0.5 to 3, full weight up to 1 away and
    // none from 4, seen through a 90 degree lens.
    std::vector<uint8_t> Occlusion(const std::vector<SMeshVertex>& scene, bool occlusionOnly, const char* name) {
        const float list[9] = {0, 0, 0, 1.0f, 2.0f, 0.5f, 3.0f, 1.0f, 4.0f};
        const varrowengine::SOcclusionProjection projection{kWidth, kHeight, 90.0f, 1.0f, 100.0f};
        CRenderTargetSlot depthMap;
        CAmbientOcclusion ao;
        EXPECT_TRUE(varrowengine::UpdateDepthMap(depthMap, true, kWidth, kHeight, engine.get()));
        EXPECT_TRUE(ao.Update(true, 0, 0, kWidth, kHeight, engine.get()));
        DrawZMap(depthMap, scene);
        EXPECT_TRUE(ao.Render(engine.get(), depthMap, projection, list, 9));
        ClearFrame(0xFFFFFFFFu);
        EXPECT_TRUE(ao.Composite(engine.get(), 0, 0, list, 9, occlusionOnly));
        return Frame(name);
    }
};

TEST(AmbientOcclusionColourTest, ListColourOrWhite) {
    const float list[] = {1.0f, 0.5f, 0.25f, 2.0f};
    EXPECT_EQ(CAmbientOcclusion::CompositeColour(list, 4, false), 0xFFFF7F3Fu);
    EXPECT_EQ(CAmbientOcclusion::CompositeColour(list, 4, true), 0xFFFFFFFFu);
    EXPECT_EQ(CAmbientOcclusion::CompositeColour(list, 2, false), 0xFFFF7F00u);  // entry 2 missing
    EXPECT_EQ(CAmbientOcclusion::CompositeColour(nullptr, 0, false), 0xFF000000u);
    const float outside[] = {-1.0f, 7.0f, std::nanf("")};
    EXPECT_EQ(CAmbientOcclusion::CompositeColour(outside, 3, false), 0xFF00FF00u);
}

TEST_F(PostEffects, TargetsFollowTheirSwitches) {
    SPostEffectSwitches switches;
    switches.level = 2;
    EXPECT_FALSE(varrowengine::IsDepthMapNeeded(switches, engine.get()));
    for (int32_t which = 0; which < 3; ++which) {
        SPostEffectSwitches one = switches;
        (which == 0 ? one.softFogEdge : which == 1 ? one.depthOfField : one.ambientOcclusion) = 1;
        EXPECT_TRUE(varrowengine::IsDepthMapNeeded(one, engine.get())) << which;
        one.level = 1;
        EXPECT_FALSE(varrowengine::IsDepthMapNeeded(one, engine.get())) << which;
    }
    switches.depthOfField = 1;
    EXPECT_TRUE(varrowengine::IsDepthOfFieldNeeded(switches, engine.get()));
    EXPECT_FALSE(varrowengine::IsDepthOfFieldNeeded(switches, nullptr));

    CRenderTargetSlot depthMap;
    ASSERT_TRUE(varrowengine::UpdateDepthMap(depthMap, true, 32, 24, engine.get()));
    IRenderTexture* first = depthMap.Target();
    EXPECT_EQ(depthMap.Extra(), 1);
    ASSERT_TRUE(varrowengine::UpdateDepthMap(depthMap, true, 32, 24, engine.get()));
    EXPECT_EQ(depthMap.Target(), first);  // same size: kept
    ASSERT_TRUE(varrowengine::UpdateDepthMap(depthMap, true, 40, 24, engine.get()));
    EXPECT_EQ(depthMap.Width(), 40);
    ASSERT_TRUE(varrowengine::UpdateDepthMap(depthMap, false, 40, 24, engine.get()));
    EXPECT_FALSE(depthMap.IsCreated());

    CRenderTargetSlot frame;
    ASSERT_TRUE(varrowengine::UpdateDepthOfFieldTarget(frame, true, 32, 24, engine.get()));
    EXPECT_EQ(frame.Multisample(), 0);
    antialiasLevel = 2;  // the device's level is taken when it changes
    ASSERT_TRUE(varrowengine::UpdateDepthOfFieldTarget(frame, true, 32, 24, engine.get()));
    EXPECT_EQ(frame.Multisample(), 2);
    ASSERT_TRUE(varrowengine::UpdateDepthOfFieldTarget(frame, false, 32, 24, engine.get()));
    EXPECT_FALSE(frame.IsCreated());

    CDepthOfField dof;
    ASSERT_TRUE(dof.Update(true, 32, 24, engine.get()));
    EXPECT_TRUE(dof.IsCreated());
    EXPECT_EQ(dof.Blur().Taps(), 11);
    ASSERT_TRUE(dof.Update(false, 32, 24, engine.get()));
    EXPECT_FALSE(dof.IsCreated());

    CAmbientOcclusion ao;
    ASSERT_TRUE(ao.Update(true, 0, 0, 32, 24, engine.get()));
    IRenderTexture* target = ao.Target().Target();
    ASSERT_TRUE(ao.Update(true, 0, 0, 32, 24, engine.get()));
    EXPECT_EQ(ao.Target().Target(), target);
    ASSERT_TRUE(ao.Update(true, 4, 0, 32, 24, engine.get()));  // moved: made again
    EXPECT_NE(ao.Target().Target(), nullptr);
    EXPECT_EQ(ao.Blur().Taps(), 3);
    ASSERT_TRUE(ao.Update(false, 4, 0, 32, 24, engine.get()));
    EXPECT_FALSE(ao.IsCreated());
}

// A checkerboard at the focus distance on the left, the same far away on the
// right: after the composite the left stays sharp, the right is blurred.
TEST_F(PostEffects, DepthOfFieldKeepsTheFocusSharpAndBlursTheFar) {
    UsePerspective(100.0f);
    Held<ITexture> checker = Picture(kWidth / 2, kHeight, [](int32_t x, int32_t y) {
        const uint8_t v = (x + y) % 2 ? 255 : 0;
        return Rgba{v, v, v, 255};
    });
    // Each half of the view, one texel a pixel.
    const float yScale = static_cast<float>(kWidth) / kHeight;
    std::vector<SMeshVertex> scene = FacingQuad(-10.0f, 10.0f / yScale, 0.0f, -10.0f / yScale, 10.0f);
    const std::vector<SMeshVertex> far = FacingQuad(0.0f, 80.0f / yScale, 80.0f, -80.0f / yScale, 80.0f);
    scene.insert(scene.end(), far.begin(), far.end());

    SPostEffectSwitches switches;
    switches.level = 2;
    switches.depthOfField = 1;
    ASSERT_TRUE(varrowengine::IsDepthOfFieldNeeded(switches, engine.get()));
    CRenderTargetSlot depthMap, frame;
    CDepthOfField dof;
    ASSERT_TRUE(varrowengine::UpdateDepthMap(depthMap, true, kWidth, kHeight, engine.get()));
    ASSERT_TRUE(varrowengine::UpdateDepthOfFieldTarget(frame, true, kWidth, kHeight, engine.get()));
    ASSERT_TRUE(dof.Update(true, kWidth, kHeight, engine.get()));
    DrawZMap(depthMap, scene);

    ASSERT_TRUE(frame.Begin());
    ASSERT_TRUE(engine->Clear(0, 1.0f));
    CDrawParam draw;
    draw.lit = false;
    draw.textures[varrowengine::kBaseTextureSlot] = checker.Get();
    ASSERT_TRUE(DrawMesh(draw, scene));
    ASSERT_TRUE(frame.End());

    ClearFrame();
    // Focus at 10 with a strong lens: 80 away the circle spans pixels.
    ASSERT_TRUE(dof.Composite(engine.get(), frame, depthMap, 100.0f, 10.0f, 1.0f, 200.0f));
    const std::vector<uint8_t> rgba = Frame("dof_checkers");
    for (int32_t y = 4; y < kHeight - 4; y += 3)
        for (int32_t x = 2; x < kWidth / 2 - 2; x += 3) {
            const uint8_t v = (x + y) % 2 ? 255 : 0;
            ASSERT_TRUE(Near(Pixel(rgba, x, y), {v, v, v, 255}, 1)) << "sharp at " << x << ", " << y;
        }
    for (int32_t y = 8; y < kHeight - 8; y += 3)
        for (int32_t x = kWidth / 2 + 8; x < kWidth - 8; x += 3)
            ASSERT_NEAR(Pixel(rgba, x, y)[0], 127.5, 20.0) << "blurred at " << x << ", " << y;
}

// Looking into the inside corner of two walls, and at an open wall: the
// corner darkens, the open wall does not.
TEST_F(PostEffects, AmbientOcclusionDarkensAnInnerCornerAndNotAnOpenPlane) {
    UsePerspective(100.0f);
    const float yScale = static_cast<float>(kWidth) / kHeight;
    auto wall = [](float x0, float z0, float x1, float z1, float height) {
        std::vector<SMeshVertex> quad = FacingQuad(x0, height, x1, -height, 0.0f);
        for (SMeshVertex& v : quad) v.position[2] = v.position[0] == x0 ? z0 : z1;
        return quad;
    };
    // The corner 20 away in the middle, each wall coming 10 nearer at the
    // sides of the view.
    std::vector<SMeshVertex> corner = wall(-10.0f, 10.0f, 0.0f, 20.0f, 20.0f);
    const std::vector<SMeshVertex> right = wall(0.0f, 20.0f, 10.0f, 10.0f, 20.0f);
    corner.insert(corner.end(), right.begin(), right.end());
    const std::vector<SMeshVertex> open = FacingQuad(-30.0f, 30.0f / yScale, 30.0f, -30.0f / yScale, 20.0f);

    for (const bool occlusionOnly : {false, true}) {
        SCOPED_TRACE(occlusionOnly);
        const std::vector<uint8_t> inCorner = Occlusion(corner, occlusionOnly, "ao_corner");
        const std::vector<uint8_t> onPlane = Occlusion(open, occlusionOnly, "ao_open_plane");
        // Samples on the other wall rise above each wall's plane: the corner
        // is the darkest place of the walls.
        const int middle = Pixel(inCorner, kWidth / 2, kHeight / 2)[0];
        EXPECT_LT(middle, 225);
        for (const int32_t beside : {kWidth / 2 - 6, kWidth / 2 + 6})
            EXPECT_LT(middle + 15, Pixel(inCorner, beside, kHeight / 2)[0]) << beside;
        for (int32_t y = 0; y < kHeight; y += 4)
            for (int32_t x = 0; x < kWidth; x += 4) ASSERT_EQ(Pixel(onPlane, x, y)[0], 255) << x << ", " << y;
    }
}

// A floor seen at a slant, open and with a block standing on it: the open
// floor keeps its light everywhere (a plane does not shade itself, however
// steeply its depth runs), and with the block only the floor round its base
// darkens, while the block's face above the floor stays light.
TEST_F(PostEffects, AmbientOcclusionLeavesAnOpenFloorAndShadesOnlyRoundABase) {
    UsePerspective(100.0f);
    const float yScale = static_cast<float>(kWidth) / kHeight;
    constexpr float kFloorY = -12.0f, kBlockZ = 24.0f, kBlockHalf = 4.0f, kBlockTop = -4.0f;
    // The floor runs from 5 to 60 away, well below the eye.
    std::vector<SMeshVertex> floor = FacingQuad(-60.0f, 1.0f, 60.0f, -1.0f, 0.0f);
    for (SMeshVertex& v : floor) {
        v.position[2] = v.position[1] > 0 ? 60.0f : 5.0f;
        v.position[1] = kFloorY;
        v.normal[1] = 1.0f;
        v.normal[2] = 0.0f;
    }
    std::vector<SMeshVertex> withBlock = floor;
    const std::vector<SMeshVertex> block = FacingQuad(-kBlockHalf, kBlockTop, kBlockHalf, kFloorY, kBlockZ);
    withBlock.insert(withBlock.end(), block.begin(), block.end());

    // Where the floor lies at a pixel (x, z), false above its horizon.
    auto floorAt = [&](int32_t px, int32_t py, float& x, float& z) {
        const float yNdc = 1.0f - 2.0f * (py + 0.5f) / kHeight;
        if (yNdc >= 0) return false;
        z = kFloorY * yScale / yNdc;
        x = (2.0f * (px + 0.5f) / kWidth - 1.0f) * z;
        return z <= 60.0f;
    };
    auto onBlock = [&](int32_t px, int32_t py) {
        const float x = (2.0f * (px + 0.5f) / kWidth - 1.0f) * kBlockZ;
        const float y = (1.0f - 2.0f * (py + 0.5f) / kHeight) / yScale * kBlockZ;
        return std::abs(x) < kBlockHalf && y < kBlockTop && y > kFloorY;
    };

    const std::vector<uint8_t> open = Occlusion(floor, true, "ao_open_floor");
    int floorPixels = 0;
    for (int32_t py = 0; py < kHeight; ++py)
        for (int32_t px = 0; px < kWidth; ++px) {
            float x, z;
            if (!floorAt(px, py, x, z)) continue;
            ++floorPixels;
            ASSERT_GE(Pixel(open, px, py)[0], 245) << "open floor at " << px << ", " << py;
        }
    EXPECT_GT(floorPixels, kWidth * kHeight / 3);

    const std::vector<uint8_t> beside = Occlusion(withBlock, true, "ao_floor_block");
    int nearBase = 0, darkNearBase = 0;
    for (int32_t py = 0; py < kHeight; ++py)
        for (int32_t px = 0; px < kWidth; ++px) {
            const int value = Pixel(beside, px, py)[0];
            if (onBlock(px, py)) {
                // The face well above the floor has nothing in front of it.
                const float y = (1.0f - 2.0f * (py + 0.5f) / kHeight) / yScale * kBlockZ;
                if (y > kFloorY + 4.0f) {
                    ASSERT_GE(value, 245) << "block at " << px << ", " << py;
                }
                continue;
            }
            float x, z;
            if (!floorAt(px, py, x, z)) continue;
            // The floor's distance from the block's foot.
            const float dx = std::max(0.0f, std::abs(x) - kBlockHalf), dz = std::abs(z - kBlockZ);
            const float distance = std::sqrt(dx * dx + dz * dz);
            // The blur after the pass carries the block's foot a pixel or
            // two across its outline on the screen.
            bool byOutline = false;
            for (int32_t dy = -2; dy <= 2; ++dy)
                for (int32_t dx2 = -2; dx2 <= 2; ++dx2) byOutline = byOutline || onBlock(px + dx2, py + dy);
            if (distance > 6.0f && !byOutline) {
                ASSERT_GE(value, 245) << "far floor at " << px << ", " << py;
            }
            if (distance < 2.0f && z < kBlockZ) {
                ++nearBase;
                if (value < 235) ++darkNearBase;
            }
        }
    EXPECT_GT(nearBase, 0);
    EXPECT_GT(darkNearBase * 2, nearBase);  // most of the floor at the foot darkens
}

}  // namespace
}  // namespace scene3dtest
