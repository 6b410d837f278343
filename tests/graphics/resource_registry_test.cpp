// The engine's registries: deletion deferred to the next frame, memory
// statistics, the mip-colouring rebuild, teardown with resources still held,
// and the shader parameter block.
#include <gtest/gtest.h>

#include "engine_draw_fixture.h"

namespace {

using namespace graphicstest;
using graphengined3d11::CIndexBuffer;
using graphengined3d11::CTexture;
using graphengined3d11::CVertexBuffer;
using platform::gpu::ECall;

using GraphEngineRegistry = CEngineDrawTest;

// Checks how the engine tracks the resources it creates, and separately how a shader parameter
// block copies, compares and presets itself. The registry holds a reference of its own, so when
// the last outside owner lets go the resource becomes a candidate, and BeginFrame or
// CollectGarbage deletes it later. Registered resources are also summed for video memory, rebuilt
// when mip colouring changes or after a suspend and resume, and emptied when the engine goes. The
// parameter test needs no engine or device.
TEST_F(GraphEngineRegistry, AResourceLetGoIsDeletedByTheNextBeginFrame) {
    // The typed null pointer serves to pick which registry is returned.
    auto& vertexBuffers = engine->RegistryOf(static_cast<CVertexBuffer*>(nullptr));
    // A raw pointer instead of Held, so the test decides when the only outside reference goes.
    IVertexBuffer* buffer = engine->CreateVertexBuffer();
    ASSERT_TRUE(buffer->Create(10, kTestVertexCodes, 3, false));
    EXPECT_EQ(vertexBuffers.Count(), 1u);
    EXPECT_EQ(buffer->Release(), 1) << "the registry's reference remains";
    EXPECT_EQ(vertexBuffers.CandidateCount(), 1u);
    // 10 vertices of 28 bytes make 280.
    EXPECT_EQ(engine->GetVideoMemoryUse(), 280) << "still counted until collected";
    // The collection drops the last reference, so buffer must not be used after this.
    ASSERT_TRUE(engine->BeginFrame());
    EXPECT_EQ(vertexBuffers.Count(), 0u);
    EXPECT_EQ(vertexBuffers.CandidateCount(), 0u);
    EXPECT_EQ(engine->GetVideoMemoryUse(), 0);
}

// Taken again before the frame: it stays, at its place in creation order.
TEST_F(GraphEngineRegistry, ATextureTakenAgainStaysRegisteredInItsPlace) {
    auto& textures = engine->RegistryOf(static_cast<CTexture*>(nullptr));
    Held<ITexture> first(engine->CreateTexture());
    ITexture* second = engine->CreateTexture();
    Held<ITexture> third(engine->CreateTexture());
    // Release makes the texture a candidate and AddRef takes it back before the collection, so
    // being a candidate alone must not be enough to delete it.
    second->Release();
    second->AddRef();
    engine->CollectGarbage();
    ASSERT_EQ(textures.Count(), 3u);
    EXPECT_EQ(textures.At(1), second);
    // Nobody takes it back this time. Removal keeps the order and closes the gap, so third moves
    // from index 2 to 1.
    second->Release();
    engine->CollectGarbage();
    EXPECT_EQ(textures.Count(), 2u);
    EXPECT_EQ(textures.At(1), third.Get());
}

TEST_F(GraphEngineRegistry, VideoMemorySumsEveryKind) {
    EXPECT_EQ(engine->GetVideoMemoryUse(), 0);
    Held<IIndexBuffer> narrow(engine->CreateIndexBuffer()), wide(engine->CreateIndexBuffer());
    // 300 indices of 2 bytes make 600; the wide buffer below uses 4 bytes each and adds 1200,
    // giving 1800.
    ASSERT_TRUE(narrow->Create(300, false));
    EXPECT_EQ(engine->GetVideoMemoryUse(), 600);
    ASSERT_TRUE(wide->Create(300, true));
    EXPECT_EQ(engine->GetVideoMemoryUse(), 1800);
    Held<IViewport> viewport(engine->CreateViewport());
    viewport->Set(0, 0, 100, 100, 0, 1);
    EXPECT_EQ(engine->GetVideoMemoryUse(), 1800) << "viewports count nothing";
    Held<ITexture> texture(engine->CreateTexture());
    // 16 x 8 pixels of 4 bytes add 512.
    ASSERT_TRUE(texture->Create(MakeSurface(16, 8, [](int, int) { return Rgba{}; }).Get(), false));
    EXPECT_EQ(engine->GetVideoMemoryUse(), 1800 + 512);
    Held<IRenderTexture> target(engine->CreateRenderTarget());
    // Kind 2 takes 8 bytes a pixel, so 10 x 10 adds 800.
    ASSERT_TRUE(target->CreateTarget(10, 10, 1, 2, 0, false));
    EXPECT_EQ(engine->GetVideoMemoryUse(), 1800 + 512 + 800);
}

TEST_F(GraphEngineRegistry, MipColoringRebuildsEachTextureOnceAndOnlyOnAChange) {
    // The third texture is registered but never given a surface, so a rebuild has nothing to make
    // it from.
    Held<ITexture> a(engine->CreateTexture()), b(engine->CreateTexture()), empty(engine->CreateTexture());
    auto surface = MakeSurface(8, 8, [](int, int) { return Rgba{10, 20, 30, 255}; });
    ASSERT_TRUE(a->Create(surface.Get(), true));
    ASSERT_TRUE(b->Create(surface.Get(), false));
    // Clears the calls made by the two creations, leaving only those of the rebuild to count.
    Gpu().ResetCalls();
    engine->SetMipColoring(false);
    EXPECT_EQ(Count(ECall::CreateTexture2D), 0u) << "same value: nothing";
    engine->SetMipColoring(true);
    EXPECT_TRUE(engine->GetMipColoring());
    EXPECT_EQ(Count(ECall::CreateTexture2D), 2u) << "each created texture once; the empty one not at all";
    EXPECT_TRUE(a->IsCreated());
    EXPECT_TRUE(b->IsCreated());
    // Setting the value already held must not rebuild again, so the count stays at 2.
    engine->SetMipColoring(true);
    EXPECT_EQ(Count(ECall::CreateTexture2D), 2u);
}

// Shader objects are registered too: their kept bytes count as memory and
// their programs are made again after a suspend and resume.
TEST_F(GraphEngineRegistry, ShaderObjectsAreRegisteredAndRebuilt) {
    // 12 characters and the terminating null make sizeof 13; with the 5 bytes given to the pixel
    // shader the total is 18.
    const char bytes[] = "twelve bytes";
    Held<graphengined3d11::CVertexShader> vertex(engine->NewVertexShader());
    Held<graphengined3d11::CPixelShader> pixel(engine->NewPixelShader());
    ASSERT_TRUE(vertex->Create(platform::gpu::EShaderFamily::Test, platform::gpu::kTestShaderColor, bytes,
                               sizeof bytes, {0, 4, 6}));
    ASSERT_TRUE(pixel->Create(platform::gpu::EShaderFamily::Test, platform::gpu::kTestShaderColor, bytes, 5));
    EXPECT_EQ(engine->GetVideoMemoryUse(), int32_t(sizeof bytes) + 5);
    EXPECT_EQ(engine->RegistryOf(static_cast<graphengined3d11::CPixelShader*>(nullptr)).Count(), 1u);
    // Suspend drops the device programs but the shader objects stay alive with their bytes, from
    // which Resume makes the programs and the vertex input layout again.
    ASSERT_TRUE(engine->Suspend());
    EXPECT_EQ(vertex->DeviceShader(), nullptr);
    EXPECT_EQ(pixel->DeviceShader(), nullptr);
    ASSERT_TRUE(engine->Resume());
    EXPECT_NE(vertex->DeviceShader(), nullptr);
    EXPECT_NE(pixel->DeviceShader(), nullptr);
    EXPECT_NE(vertex->InputLayout(), nullptr);
}

// A resource still held when the engine goes must not reach back into it.
TEST_F(GraphEngineRegistry, ResourcesHeldPastTheEngineForgetIt) {
    Held<IVertexBuffer> buffer(engine->CreateVertexBuffer());
    ASSERT_TRUE(buffer->Create(4, kTestVertexCodes, 3, true));
    Held<IRenderTexture> target(engine->CreateRenderTarget());
    ASSERT_TRUE(target->CreateTarget(8, 8, 1, 1, 0, false));
    // Both objects outlive this but are emptied: Lock gives null and Begin fails instead of using
    // an engine that is gone.
    engine.reset();
    EXPECT_FALSE(buffer->IsCreated());
    EXPECT_FALSE(target->IsCreated());
    EXPECT_EQ(buffer->Lock(), nullptr);
    EXPECT_FALSE(target->Begin());
    // The last references go only now, so deleting a resource must work with no engine left to
    // tell.
    buffer.Reset();
    target.Reset();
}

// ---------------------------------------------------------------- shader parameters

// An outside block with every getter answering a distinct value.
class CSourceParam final : public IShaderParam {
public:
    int32_t GetGroup() override { return 0; }
    int32_t GetKind() override { return 1; }
    bool IsShadowMap() override { return true; }
    bool IsShadeOff() override { return false; }
    bool IsDepthOfField() override { return false; }
    bool IsSSAO() override { return false; }
    bool IsBicubic() override { return false; }
    uint8_t GetShadowMode() override { return 2; }
    int32_t GetBumpMode() override { return 3; }
    uint8_t GetFog() override { return 1; }
    uint8_t GetLightMap() override { return 1; }
    uint8_t GetZ() override { return 1; }
    uint8_t GetLighting() override { return 1; }
    uint8_t GetSoftFogEdge() override { return 1; }
    int32_t GetTextureLapping() override { return 3; }
    uint8_t GetTexture() override { return 1; }
    int32_t GetDebug() override { return 4; }
    uint8_t GetVertexOperation() override { return 1; }
    uint8_t GetEnvMapping() override { return 1; }
    uint8_t GetSpecularMode() override { return specular; }
    uint8_t GetSkyDome() override { return 1; }
    uint8_t GetZOffset() override { return 1; }
    uint8_t GetGrayscale() override { return 1; }
    uint8_t GetEdge() override { return 1; }
    uint8_t GetDrawInstancing() override { return 1; }
    uint8_t UseShadeOffG() override { return 1; }
    uint8_t UseShadeOffW() override { return 0; }
    int32_t GetShadeOffTaps() override { return 5; }
    // Kept as a plain member so the test can change one answer between two copies.
    uint8_t specular = 2;
};

TEST(ShaderParam, CopiesCompareAndPresetTheFilters) {
    CSourceParam source;
    graphengine::CShaderParam plain, tested, again;
    // These copies differ only in the second argument, the alpha test flag, which is part of the
    // comparison although the source has no getter for it.
    plain.CopyFrom(source, false);
    tested.CopyFrom(source, true);
    again.CopyFrom(source, false);
    EXPECT_FALSE(plain.Equals(tested)) << "the alpha test counts";
    EXPECT_TRUE(plain.Equals(again));
    EXPECT_EQ(plain.GetSpecularMode(), 2);
    EXPECT_EQ(plain.GetShadeOffTaps(), 5);
    EXPECT_TRUE(plain.IsShadowMap());
    // plain keeps the 2 it copied earlier; only the next CopyFrom sees the 0, and that one field
    // makes the blocks unequal.
    source.specular = 0;
    again.CopyFrom(source, false);
    EXPECT_FALSE(plain.Equals(again));
    // Assign copies from the other block, not from the source, so the two match again while the
    // source still answers 0.
    again.Assign(plain);
    EXPECT_TRUE(again.Equals(plain));

    graphengine::CShaderParam defaults;
    EXPECT_EQ(defaults.GetKind(), 0);
    EXPECT_FALSE(defaults.IsShadowMap() || defaults.IsShadeOff() || defaults.IsDepthOfField() || defaults.IsSSAO() ||
                 defaults.IsBicubic());

    graphengine::CShaderParam seven, sevenAgain, nine;
    // seven starts filled from the source with the alpha test on, while sevenAgain starts blank.
    // They can match afterwards only if the preset resets what the copy had set.
    seven.CopyFrom(source, true);
    EXPECT_TRUE(seven.SetShadeOff(true, false, 7));
    sevenAgain.SetShadeOff(true, false, 7);
    // Only the tap count differs from sevenAgain, which is enough to make the blocks unequal.
    nine.SetShadeOff(true, false, 9);
    EXPECT_TRUE(seven.Equals(sevenAgain)) << "the preset clears everything first, alpha test too";
    EXPECT_FALSE(seven.Equals(nine));
    EXPECT_TRUE(seven.IsShadeOff());
    EXPECT_FALSE(seven.IsShadowMap());

    // Member pointers let one loop run the three presets, each with the group and kind it must
    // leave behind.
    const struct {
        bool (graphengine::CShaderParam::*preset)();
        int32_t group, kind;
    } presets[] = {{&graphengine::CShaderParam::SetDepthOfField, 20, 3},
                   {&graphengine::CShaderParam::SetSSAO, 20, 4},
                   {&graphengine::CShaderParam::SetBicubic, 30, 5}};
    for (const auto& p : presets) {
        graphengine::CShaderParam block;
        // The source sets taps to 5, bump mode to 3 and debug to 4, so the zero sum below shows
        // that the preset cleared them.
        block.CopyFrom(source, true);
        EXPECT_TRUE((block.*p.preset)());
        graphengine::CShaderParam expected;
        expected.SetShadeOff(false, false, 0);
        EXPECT_EQ(block.GetGroup(), p.group);
        EXPECT_EQ(block.GetKind(), p.kind);
        EXPECT_EQ(block.GetShadeOffTaps() + block.GetBumpMode() + block.GetDebug() + block.GetSpecularMode(), 0);
        // The copy above turned the alpha test on, so the preset must have turned it off.
        EXPECT_FALSE(block.AlphaTest());
    }
}

}  // namespace
