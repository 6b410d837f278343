// The draw and render parameters: defaults, copies, the engine's getters
// against the fields they stand for, the light block by index and the
// per-frame refresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "scene3d/render/draw_param.h"
#include "scene3d/scene/light_param_list.h"

namespace {

using varrowengine::CDrawParam;
using varrowengine::CLightParamList;
using varrowengine::CRenderParam;
using varrowengine::CRenderShadowParam;
using varrowengine::SRenderParamSource;

// Checks the parameter records on their own, without a device: what fresh ones answer, how copies
// behave and what a refresh writes. Each test builds its own records, changes them through public
// fields, a setter or UpdateRenderParam, and reads the result back mostly through getters, so no
// test depends on another. Floats are compared exactly, because the values are stored and returned
// rather than computed. The light block is the one object shared by pointer, so its test also
// checks who keeps it alive.
bool IsIdentityRecord(const Matrix4& m) {
    // Compares exactly and stops at the first differing element. A NaN element fails too, since
    // NaN is unequal to everything, while a negative zero passes as zero.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
    return true;
}

// The offsets land in the fourth row, which is why the tests read x, y and z back at m[3][0],
// m[3][1] and m[3][2].
Matrix4 TranslationMatrix(float x, float y, float z) {
    Matrix4 m;
    m.MakeTranslationMatrix(x, y, z);
    return m;
}

TEST(DrawParamTest, DefaultsAnswerAnUnlitUntexturedWhiteDrawWithNoExtras) {
    CDrawParam draw;
    EXPECT_TRUE(IsIdentityRecord(draw.GetWorldMatrix()));
    EXPECT_EQ(draw.GetBoneMatrices(), nullptr);
    EXPECT_EQ(draw.GetBonePalette(), nullptr);
    EXPECT_FALSE(draw.IsSkinned());
    EXPECT_TRUE(draw.IsLit());
    EXPECT_FALSE(draw.ReceivesShadow());
    EXPECT_EQ(draw.GetScale(), 1.0f);  // shadow density
    EXPECT_FALSE(draw.IsDepthOnly());
    EXPECT_EQ(draw.GetColorR(), 1.0f);
    EXPECT_EQ(draw.GetColorG(), 1.0f);
    EXPECT_EQ(draw.GetColorB(), 1.0f);
    EXPECT_EQ(draw.GetDiffuseA(), 1.0f);
    for (float c : {draw.GetColor2R(), draw.GetColor2G(), draw.GetColor2B(), draw.GetColor2A()}) EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(draw.GetColorFactor(), 1.0f);  // alpha
    EXPECT_FALSE(draw.IsSkyDome());
    // The loop variable's type makes every getter in the list return something that converts to
    // ITexture*. All seven slots must start null.
    for (ITexture* texture : {draw.GetBaseTexture(), draw.GetLayerTexture1(), draw.GetNormalMap(),
                              draw.GetLayerTexture2(), draw.GetTexture4(), draw.GetTexture5(), draw.GetLightMap()})
        EXPECT_EQ(texture, nullptr);
    for (uint8_t flag : {draw.GetSamplerFlag0(), draw.GetSamplerFlag1(), draw.GetSamplerFlag2(), draw.GetSamplerFlag3(),
                         draw.GetSamplerFlag4(), draw.GetSamplerFlag5(), draw.GetSamplerFlag6()})
        EXPECT_EQ(flag, 0);
    EXPECT_FALSE(draw.HasBaseTexture());
    EXPECT_FALSE(draw.UsesBumpMap());
    EXPECT_EQ(draw.GetMaterialValueA(), 0.1f);  // parallax scale
    EXPECT_EQ(draw.GetMaterialValueB(), 0.1f);  // relief scale
    EXPECT_FALSE(draw.UsesEnvMapping());
    EXPECT_EQ(draw.GetVertexValueA(), 0.0f);  // UV offset
    EXPECT_EQ(draw.GetVertexValueB(), 0.0f);
    for (float f : {draw.GetMaterialColorR(), draw.GetMaterialColorG(), draw.GetMaterialColorB(),
                    draw.GetMaterialColorA()})
        EXPECT_EQ(f, 1.0f);  // texture-coordinate factors
    for (float c : {draw.GetSpecularColorR(), draw.GetSpecularColorG(), draw.GetSpecularColorB(), draw.GetSpecularA()})
        EXPECT_EQ(c, 1.0f);
    EXPECT_EQ(draw.GetSpecularPower(), 0.0f);
    EXPECT_FALSE(draw.UsesSoftFogEdge());
    EXPECT_FALSE(draw.UsesEdge());
    EXPECT_FALSE(draw.UsesZOffset());
    EXPECT_EQ(draw.GetGrayscaleAmount(), 0.0f);
    EXPECT_FALSE(draw.IsGrayscale());
    EXPECT_FALSE(draw.GetMaterialFlag());
    EXPECT_EQ(draw.GetInstanceCount(), 0);
}

// The switch has no field of its own here: writing the amount alone turns it on or off.
TEST(DrawParamTest, GrayscaleIsOnlyAPositiveAmount) {
    CDrawParam draw;
    // Only the first element names its type; the bare braces after it become the same pair of
    // float and bool. The amount -0.5 tells "greater than zero" from "not zero", and 1e-6 shows
    // that no small threshold applies.
    for (const auto& [amount, on] : {std::pair{0.0f, false}, {-0.5f, false}, {1e-6f, true}, {0.75f, true}}) {
        draw.grayscale = amount;
        EXPECT_EQ(draw.IsGrayscale(), on) << amount;
        EXPECT_EQ(draw.GetGrayscaleAmount(), amount);
    }
}

TEST(DrawParamTest, WorldMatrixAndCopiesWithTheirOwnInstanceMatrices) {
    CDrawParam draw;
    float values[16];
    // Element i holds i * 0.5 - 3, so every element is different and exact in a float. Index 1
    // gives -2.5 and index 14 gives 4.
    for (int i = 0; i < 16; ++i) values[i] = static_cast<float>(i) * 0.5f - 3.0f;
    draw.SetWorldMatrix(values);
    // The sixteen floats are read row by row: m[0][1] is element 1 and m[3][2] is element 3 * 4 +
    // 2 = 14. A transposed copy would give -1 and 2.5 at these two places.
    EXPECT_EQ(draw.GetWorldMatrix().m[0][1], -2.5f);
    EXPECT_EQ(draw.GetWorldMatrix().m[3][2], 4.0f);
    // Each matrix moves along a different axis by a different amount, so a swapped or repeated
    // entry in the copy would show.
    draw.instanceMatrices = {TranslationMatrix(1, 0, 0), TranslationMatrix(0, 2, 0), TranslationMatrix(0, 0, 3)};
    draw.alpha = 0.25f;

    CDrawParam copy(draw);
    // Overwritten before the clear, because cleared storage can still hold its old values. A copy
    // sharing that storage would now read 9 instead of 2.
    draw.instanceMatrices[1] = TranslationMatrix(9, 9, 9);
    draw.instanceMatrices.clear();
    // Stops the test on a wrong count, since the reads below expect entries 0 to 2 to exist.
    ASSERT_EQ(copy.GetInstanceCount(), 3);
    EXPECT_EQ(copy.GetInstanceMatrix(0).m[3][0], 1.0f);
    EXPECT_EQ(copy.GetInstanceMatrix(1).m[3][1], 2.0f);
    EXPECT_EQ(copy.GetInstanceMatrix(2).m[3][2], 3.0f);
    EXPECT_EQ(copy.GetColorFactor(), 0.25f);
    EXPECT_EQ(copy.GetWorldMatrix().m[3][2], 4.0f);

    // Outside the list: the identity, never a read past it.
    for (int32_t outside : {-1, 3, 64, INT32_MAX}) EXPECT_TRUE(IsIdentityRecord(copy.GetInstanceMatrix(outside))) << outside;
}

TEST(RenderParamTest, DefaultsAndTheEnginesGetters) {
    CRenderParam render;
    EXPECT_EQ(render.GetEyeX(), 0.0f);
    EXPECT_TRUE(IsIdentityRecord(render.GetViewMatrix()));
    EXPECT_EQ(render.GetNearClip(), 0.0f);
    EXPECT_EQ(render.GetViewValue(), 0.0f);  // far clip
    EXPECT_TRUE(IsIdentityRecord(render.GetProjectionMatrix()));
    EXPECT_EQ(render.GetTextureFilter(), 1);
    EXPECT_EQ(render.GetFogMode(), 0);
    EXPECT_EQ(render.GetDepthTexture(), nullptr);
    EXPECT_EQ(render.GetTargetWidth(), 1);  // depth texture size
    EXPECT_EQ(render.GetTargetHeight(), 1);
    EXPECT_EQ(render.GetLightingSwitch(), 1);
    EXPECT_EQ(render.GetLightMapSwitch(), 0);
    EXPECT_EQ(render.GetSpecularSwitch(), 0);
    EXPECT_EQ(render.GetSoftFogEdgeSwitch(), 0);
    EXPECT_EQ(render.GetSoftFogEdgeValue(), 0.0f);
    EXPECT_FALSE(render.IsEdgePass());
    EXPECT_EQ(render.GetEdgeValueA(), 0.02f);  // edge width
    EXPECT_EQ(render.GetEdgeValueB(), 0.0f);
    EXPECT_EQ(render.GetEdgeColorR(), 0.0f);
    EXPECT_EQ(render.GetViewWidth(), 0);
    EXPECT_EQ(render.GetViewHeight(), 0);
    EXPECT_FALSE(render.IsShadowMapOn());
    EXPECT_EQ(render.GetShadowValue(), 0.5f);  // shadow factor
    EXPECT_EQ(render.GetDebugMode(), 0);
    EXPECT_EQ(render.GetEnvironmentValue(0), 0.0f);  // no block

    // The matrix is read through the interface, the bias and split start through the record's own
    // shadowParam field. The checks after SetShadowParam use both routes and must find the same
    // new values.
    IRenderShadowParam* shadow = render.GetShadowParam();
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(IsIdentityRecord(shadow->GetShadowMatrix()));
    EXPECT_EQ(render.shadowParam.GetBias(), 0.0f);
    EXPECT_EQ(render.shadowParam.GetSplitStart(), 0.0f);

    // The bias and the split start are both plain floats, so clearly different values reveal
    // swapped constructor arguments.
    const CRenderShadowParam made(0.007f, TranslationMatrix(1, 2, 3), Vector3{0, -1, 0}, 0.965f);
    render.SetShadowParam(made);
    EXPECT_EQ(render.GetShadowParam()->GetShadowMatrix().m[3][1], 2.0f);
    EXPECT_EQ(render.shadowParam.GetBias(), 0.007f);
    EXPECT_EQ(render.shadowParam.GetLightDirY(), -1.0f);
    EXPECT_EQ(render.shadowParam.GetSplitStart(), 0.965f);
}

// Both getters read the same block, one by unsigned and one by signed index. Index 41, -1 and
// 0xFFFFFFFF must all answer 0.
TEST(RenderParamTest, LightBlockByIndexAndReplaced) {
    auto block = std::make_shared<CLightParamList>();
    block->Set(40, 7.5f);
    block->Set(0, 0.25f);
    CRenderParam render;
    render.SetLightParams(block);
    EXPECT_EQ(render.GetLightParam(40), 7.5f);
    EXPECT_EQ(render.GetEnvironmentValue(0), 0.25f);
    EXPECT_EQ(render.GetLightParam(41), 0.0f);
    EXPECT_EQ(render.GetEnvironmentValue(-1), 0.0f);
    EXPECT_EQ(render.GetLightParam(0xFFFFFFFFu), 0.0f);
    // One owner is the local pointer, the other the record. The reads above must not have left a
    // further reference behind.
    EXPECT_EQ(block.use_count(), 2);

    // The record holds the block alone; a new one lets the old go.
    const std::weak_ptr<CLightParamList> old = block;
    // The local reference has to go first, or the old block would outlive its replacement and the
    // expiry check would fail. The weak pointer does not keep it alive.
    block.reset();
    render.SetLightParams(std::make_shared<CLightParamList>());
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(render.GetLightParam(40), 0.0f);
    // A new block starts with 1.2 at entry 11. A record without a block would answer 0, so this
    // shows the new one is really in use.
    EXPECT_EQ(render.GetLightParam(11), 1.2f);
}

// The source values differ from the defaults checked earlier, such as filter 4 against 1 and edge
// width 0.05 against 0.02, so a setting the refresh forgets keeps its default and fails.
TEST(RenderParamTest, RefreshCopiesTheSceneInOrder) {
    SRenderParamSource source;
    source.eye = Vector3{1, 2, 3};
    source.viewMatrix = TranslationMatrix(-1, -2, -3);
    source.nearClip = 0.5f;
    source.farClip = 900.0f;
    source.projectionMatrix = TranslationMatrix(0, 0, 7);
    source.depthTextureWidth = 640;
    source.depthTextureHeight = 360;
    source.textureFilter = 4;
    source.viewWidth = 1280;
    source.viewHeight = 720;
    source.lightingKey = 3;
    source.lightMapSwitch = 1;
    source.specularSwitch = 2;
    source.softFogEdgeSwitch = 1;
    source.softFogEdgeFactor = 1.5f;
    source.edgeWidth = 0.05f;
    source.edgeParam2 = 0.25f;
    source.edgeColor = {0.1f, 0.2f, 0.3f, 0.4f};
    source.fogMode = 2;
    source.fogSwitch = 1;
    source.lightParams = std::make_shared<CLightParamList>();
    source.shadowMapsOn = true;
    source.shadowFactor = 0.75f;
    source.debugMode = 3;

    CRenderParam render;
    varrowengine::UpdateRenderParam(render, source);
    EXPECT_EQ(render.GetEyeY(), 2.0f);
    EXPECT_EQ(render.GetViewMatrix().m[3][2], -3.0f);
    EXPECT_EQ(render.GetNearClip(), 0.5f);
    EXPECT_EQ(render.GetViewValue(), 900.0f);
    EXPECT_EQ(render.GetProjectionMatrix().m[3][2], 7.0f);
    EXPECT_EQ(render.GetTargetWidth(), 640);
    EXPECT_EQ(render.GetTargetHeight(), 360);
    EXPECT_EQ(render.GetTextureFilter(), 4);
    EXPECT_EQ(render.GetViewWidth(), 1280);
    EXPECT_EQ(render.GetLightingSwitch(), 3);
    EXPECT_EQ(render.GetLightMapSwitch(), 1);
    EXPECT_EQ(render.GetSpecularSwitch(), 2);
    EXPECT_EQ(render.GetSoftFogEdgeSwitch(), 1);
    EXPECT_EQ(render.GetSoftFogEdgeValue(), 1.5f);
    EXPECT_EQ(render.GetEdgeValueA(), 0.05f);
    EXPECT_EQ(render.GetEdgeValueB(), 0.25f);
    EXPECT_EQ(render.GetEdgeColorB(), 0.3f);
    // The fourth component is read from the field itself; together with blue at 0.3 it shows the
    // colour keeps its order.
    EXPECT_EQ(render.edgeColor[3], 0.4f);
    EXPECT_EQ(render.GetFogMode(), 2);
    EXPECT_EQ(render.GetEnvironmentValue(11), 1.2f);
    EXPECT_TRUE(render.IsShadowMapOn());
    EXPECT_EQ(render.GetShadowValue(), 0.75f);
    EXPECT_EQ(render.GetDebugMode(), 3);

    // The fog mode only while the fog switch is on; settings without key 1
    // turn lighting off.
    source.fogSwitch = 0;
    // Emptying the optional is different from leaving the switch alone: the record holds 3 from
    // the first refresh, and the second must overwrite it with 0.
    source.lightingKey.reset();
    varrowengine::UpdateRenderParam(render, source);
    EXPECT_EQ(render.GetFogMode(), 0);
    EXPECT_EQ(render.GetLightingSwitch(), 0);
}

TEST(RenderParamTest, RefreshTakesDebugModesZeroToFourOnly) {
    struct SCase {
        int32_t scene, before, after;
    };
    // The starting mode is chosen so that "kept" and "reset to 0" give different answers. Scene
    // mode 5 over 3 must give 0, while 7 over 3 must stay 3.
    const SCase cases[] = {
        {0, 3, 0}, {4, 0, 4}, {2, 1, 2},
        {5, 3, 0},   // the occlusion-only view draws as mode 0
        {7, 3, 3},   // unknown: kept
        {-1, 2, 2},  // negative: kept
    };
    for (const SCase& c : cases) {
        SRenderParamSource source;
        source.debugMode = c.scene;
        CRenderParam render;
        // Set before the refresh, because a fresh record already holds 0 and could not show
        // whether an unknown mode was ignored or reset.
        render.debugMode = c.before;
        varrowengine::UpdateRenderParam(render, source);
        EXPECT_EQ(render.GetDebugMode(), c.after) << "scene " << c.scene << ", before " << c.before;
    }
}

}  // namespace
