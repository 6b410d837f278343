// Billboards over frames written as loose pictures, drawn on a recording
// engine: the frame files a count loads, the blend by texture alpha and
// blend mode, frames outside the loaded ones, the quad facing the axes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "recording_engine.h"
#include "scene3d/data/poly_fixture.h"
#include "scene3d/draw/billboard.h"
#include "scene3d/render/shader_set.h"

namespace scene3dtest {
namespace {

using varrowengine::CBillboard;

// Draws billboards on a recording engine and checks the loaded frames, the device state of each
// draw and the vertices written. The pictures are 4, 8 and 2 pixels wide, so a width tells which
// file became which frame: the plain name is frame 0, and [1] and [2] follow. Make runs the steps
// in the order a draw needs: frames, device textures, vertex buffer, vertices, then the built
// flag. Teardown resets the billboard before the context and the base fixture are released.
class Billboard : public PolyFixture {
protected:
    void SetUp() override {
        PolyFixture::SetUp();
        WriteLoose("fx/spark/spark.png", PngPicture(Solid(4, 4, 255, 0, 0, 255)));
        WriteLoose("fx/spark/spark[1].png", PngPicture(Solid(8, 4, 0, 255, 0, 255)));
        WriteLoose("fx/spark/spark[2].png", PngPicture(Solid(2, 2, 0, 0, 255, 255)));
        OpenStore(true);
        ASSERT_TRUE(context.CreateShaderSet(&engine));
        context.levels.shaderLevel = 2;
    }
    void TearDown() override {
        billboard.Reset();
        context.Release();
        PolyFixture::TearDown();
    }
    // Loaded, with its textures and quad.
    void Make(int32_t frames) {
        ASSERT_TRUE(billboard.LoadFrames("fx\\spark", frames, *textures));
        ASSERT_TRUE(billboard.CreateDeviceTextures(&engine));
        ASSERT_TRUE(billboard.CreateVertexBuffer(&engine));
        ASSERT_TRUE(billboard.UpdateVertices({0, 1, 0}, {1, 0, 0}));
        billboard.built = true;
    }

    CRecordingEngine engine;
    varrowengine::CRenderContext context;
    CBillboard billboard;
};

TEST_F(Billboard, FramesLoadByCountAndAMissingOneFails) {
    ASSERT_TRUE(billboard.LoadFrames("fx\\spark", 1, *textures));
    ASSERT_EQ(billboard.GetFrameTextures().size(), 1u);
    EXPECT_EQ(billboard.GetFrameTextures()[0]->GetSource()->GetWidth(), 4);
    ASSERT_TRUE(billboard.LoadFrames("fx\\spark", 3, *textures));
    EXPECT_EQ(billboard.GetFrameTextures()[2]->GetSource()->GetWidth(), 2);
    TakeNotices();
    // There is no spark[3].png, so a count of 4 fails, and the list still has three entries
    // afterwards.
    EXPECT_FALSE(billboard.LoadFrames("fx\\spark", 4, *textures));
    EXPECT_EQ(billboard.GetFrameTextures().size(), 3u);
    TakeNotices();
    // A device texture that cannot be made is reported with its size.
    ASSERT_TRUE(billboard.LoadFrames("fx\\spark", 2, *textures));
    engine.failTextures = true;
    EXPECT_FALSE(billboard.CreateDeviceTextures(&engine));
    EXPECT_EQ(TakeNotices().size(), 1u);
}

TEST_F(Billboard, BlendByTextureAlphaAndBlendMode) {
    struct Case {
        bool textureAlpha;
        int32_t blendMode;
        bool draws;
        int32_t deviceBlend;
        bool alphaTest;
    };
    const Case cases[] = {{true, 0, true, 1, true},
                          {true, 1, true, 3, true},
                          {false, 0, true, 0, false},
                          {false, 1, true, 2, false},
                          {true, 7, false, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blendMode);
        // Set before Make, which creates the device textures, so that they are made under this
        // case's alpha setting.
        engine.textureAlpha = c.textureAlpha;
        billboard.Reset();
        Make(2);
        // A failed ASSERT inside Make returns from Make alone, so the test has to stop itself.
        if (HasFatalFailure()) return;
        billboard.frame = 1;
        billboard.blendMode = c.blendMode;
        engine.draws.clear();
        engine.state = {};
        // Drawing happens in pass 4; the other passes succeed without a draw. The expected device
        // blend is 2 * blendMode, plus 1 with texture alpha: mode 1 with alpha gives 3. Mode 7 is
        // unknown and makes pass 4 return false.
        for (int32_t pass = 0; pass < 7; ++pass)
            EXPECT_EQ(billboard.Draw(pass, context, &engine), pass != 4 || c.draws) << pass;
        ASSERT_EQ(engine.draws.size(), c.draws ? 1u : 0u);
        if (!c.draws) continue;
        EXPECT_EQ(engine.draws[0].kind, "strip");
        EXPECT_EQ(engine.draws[0].state.blendMode, c.deviceBlend);
        EXPECT_EQ(engine.draws[0].state.alphaTest, c.alphaTest);
        EXPECT_TRUE(engine.draws[0].state.depthWrite);
        // The alpha test must be off again after the draw, or it would carry over into whatever is
        // drawn next.
        EXPECT_FALSE(engine.state.alphaTest);
        EXPECT_NE(engine.draws[0].baseTexture, nullptr);
    }
}

TEST_F(Billboard, FramesOutsideTheLoadedOnesDrawNothingAndTheQuadFacesTheAxes) {
    Make(3);
    if (HasFatalFailure()) return;
    for (const int32_t frame : {3, -1, 10}) {
        billboard.frame = frame;
        // With three frames loaded, the valid ones are 0 to 2; a frame outside them counts as
        // success with nothing drawn.
        EXPECT_TRUE(billboard.Draw(4, context, &engine));
    }
    EXPECT_TRUE(engine.draws.empty());
    // The frame is still 10 from the loop, and a billboard with nothing to draw has sort key 0.
    EXPECT_EQ(billboard.GetSortKey(1), 0u);
    billboard.frame = 2;
    EXPECT_NE(billboard.GetSortKey(1), 0u);
    EXPECT_EQ(billboard.GetSortKey(0), 0u);

    // Corner x along the second axis, y along the first; the normal is
    // first x second.
    billboard.position = {1, 2, 3};
    billboard.corners[0] = {-1.0f, 2.0f, 0.5f};
    ASSERT_TRUE(billboard.UpdateVertices({0, 0, 1}, {1, 0, 0}));
    auto* bytes = static_cast<uint8_t*>(billboard.GetVertexBuffer()->Lock());
    float v[6];
    std::memcpy(v, bytes, sizeof(v));
    // Position (1, 2, 3) plus -1 along (1, 0, 0) and 2 along (0, 0, 1) gives (0, 2, 5). The
    // corner's third value, 0.5, doesn't move the vertex.
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_EQ(v[2], 5.0f);
    EXPECT_EQ(v[4], 1.0f);  // (0, 0, 1) x (1, 0, 0) = (0, 1, 0)
    float uv[4];
    std::memcpy(uv, bytes + 44, sizeof(uv));
    EXPECT_EQ(uv[2], 0.5f);
    billboard.GetVertexBuffer()->Unlock();
}

}  // namespace
}  // namespace scene3dtest
