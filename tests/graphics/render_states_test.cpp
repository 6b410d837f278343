// Blend, depth and rasterizer states, the binding caches and constant
// buffers: what reaches the device, counted, and what that draws.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "graph_engine_test_fixture.h"
#include "platform/gpu/shader_library.h"

namespace {

using graphicstest::CGraphEngineTest;
using graphengined3d11::CConstantBuffer;
using namespace platform::gpu;

// Counts the calls that reach the device to show which state changes the engine passes on and
// which it skips, and reads a pixel back where the drawn result matters. SetUp creates the engine,
// turns depth test and write off and then zeroes the counters, so a test's counts start after that
// setup. The counts add up through a test until ResetCalls, so the order of its steps matters.
// DrawQuad and Centre turn the bound state into one colour to compare.
class GraphEngineStates : public CGraphEngineTest {
protected:
    void SetUp() override {
        CGraphEngineTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, and engine may still
        // be null here.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(engine->Create());
        // As a scene starts: the depth buffer's contents are undefined.
        ASSERT_TRUE(engine->SetDepthTest(false));
        ASSERT_TRUE(engine->SetDepthWrite(false));
        // Drops the calls made by Create and the depth setters, so tests can expect exact counts
        // from zero.
        Gpu().ResetCalls();
    }
    uint64_t Count(ECall call) { return Gpu().Calls()[call]; }

    // A full-target quad of one colour through the engine's caches and the
    // test programs.
    void DrawQuad(const uint8_t rgba[4]) {
        // 28 bytes: position at 0, colour at 16, texture coordinates at 20. The input layout below
        // reads only the first two.
        struct SVertex {
            float x, y, z, w;
            uint8_t color[4];
            float u, v;
        };
        // Top-left, top-right, bottom-left, bottom-right: the order in which a four-vertex strip
        // makes two triangles covering -1 to 1 in x and y.
        SVertex vertices[4] = {{-1, 1, 0, 1, {}, 0, 0}, {1, 1, 0, 1, {}, 0, 0}, {-1, -1, 0, 1, {}, 0, 0},
                               {1, -1, 0, 1, {}, 0, 0}};
        for (auto& vertex : vertices) std::memcpy(vertex.color, rgba, 4);
        auto& gpu = Gpu();
        const char blob[] = "t";
        // The programs and layout are made on the first draw and kept for later ones; the layout
        // is created against the vertex shader, so it comes last.
        if (!vertexShader) {
            vertexShader = gpu.CreateVertexShader(EShaderFamily::Test, kTestShaderColor, blob, sizeof blob);
            pixelShader = gpu.CreatePixelShader(EShaderFamily::Test, kTestShaderColor, blob, sizeof blob);
            const SInputElement elements[] = {{0, EFormat::R32G32B32A32_Float, 0}, {4, EFormat::R8G8B8A8_Unorm, 16}};
            layout = gpu.CreateInputLayout(elements, 2, vertexShader);
        }
        const SSubresourceData data{vertices, 0};
        // An immutable buffer takes its contents at creation, so each call makes a new one for its
        // colour.
        auto buffer = gpu.CreateBuffer({sizeof vertices, EUsage::Immutable, kBindVertexBuffer}, &data);
        engine->BindVertexShader(vertexShader);
        engine->BindPixelShader(pixelShader);
        engine->BindInputLayout(layout);
        engine->BindVertexBuffer(buffer, sizeof(SVertex));
        gpu.IASetPrimitiveTopology(ETopology::TriangleStrip);
        gpu.Draw(4, 0);
    }

    std::array<uint8_t, 4> Centre() {
        const std::vector<uint8_t> rgba = ReadBackBuffer();
        // Row 24, column 32 of the 64 x 48 target: (24 * 64 + 32) * 4 = 6272, the offset of the
        // pixel's red byte.
        const size_t at = (size_t{kHeight / 2} * kWidth + kWidth / 2) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
    }

    GpuShader vertexShader, pixelShader;
    GpuInputLayout layout;
};

TEST_F(GraphEngineStates, BlendModeZeroBindsTheDefaultOnceAfterAnotherState) {
    ASSERT_TRUE(engine->SetBlendMode(1));
    EXPECT_EQ(Count(ECall::OMSetBlendState), 1u);
    ASSERT_TRUE(engine->SetBlendMode(0));
    EXPECT_EQ(Count(ECall::OMSetBlendState), 2u) << "the default replaces mode 1";
    ASSERT_TRUE(engine->SetBlendMode(0));
    ASSERT_TRUE(engine->SetBlendMode(0));
    EXPECT_EQ(Count(ECall::OMSetBlendState), 2u) << "the same again makes no call";

    // Refused modes leave both the current mode and the call count as they were.
    EXPECT_FALSE(engine->SetBlendMode(7));
    EXPECT_FALSE(engine->SetBlendMode(-1));
    EXPECT_EQ(engine->BlendMode(), 0);
    EXPECT_EQ(Count(ECall::OMSetBlendState), 2u);
}

// After the cache is forgotten the device may hold any state: the next
// binding reaches it, the default included.
TEST_F(GraphEngineStates, ForgottenBindingsReachTheDeviceAgainEvenWhenEmpty) {
    ASSERT_TRUE(engine->SetBlendMode(0));
    // How many calls this took is not fixed, so the number is saved before the reset and only
    // checked to be at least one.
    const uint64_t blends = Count(ECall::OMSetBlendState);
    // The first null reaches the device and the second does not: an empty binding is cached like
    // any other.
    engine->BindVertexShader(nullptr);
    engine->BindVertexShader(nullptr);
    EXPECT_EQ(Count(ECall::VSSetShader), 1u);
    Gpu().ResetCalls();
    engine->ForgetBindings();
    EXPECT_EQ(Gpu().Calls().ContextCalls(), 0u) << "forgetting makes no call";
    // The same mode and shader as before the reset, yet each costs one call again.
    ASSERT_TRUE(engine->SetBlendMode(0));
    engine->BindVertexShader(nullptr);
    EXPECT_EQ(Count(ECall::OMSetBlendState), 1u);
    EXPECT_EQ(Count(ECall::VSSetShader), 1u);
    EXPECT_GE(blends, 1u);
}

// Colour writes off with alpha blending: the state of mode 1 with mask 0,
// so nothing reaches the target.
TEST_F(GraphEngineStates, ColourWritesOffKeepTheTargetWhateverTheMode) {
    // A blue background makes any red that gets through visible in Centre.
    ASSERT_TRUE(engine->Device().ClearColor(0.0f, 0.0f, 1.0f, 1.0f));
    // Writes go off before the mode is chosen, so SetBlendMode has to keep the mask rather than
    // restore full writes.
    ASSERT_TRUE(engine->SetColorWrite(false));
    ASSERT_TRUE(engine->SetBlendMode(1));
    const uint8_t red[4] = {255, 0, 0, 255};
    DrawQuad(red);
    EXPECT_EQ(Centre(), (std::array<uint8_t, 4>{0, 0, 255, 255}));
    ASSERT_TRUE(engine->SetColorWrite(true));
    // Alpha 128 of 255 over blue gives red 255 * 128 / 255 = 128 and blue 255 * 127 / 255 = 127;
    // the tolerance of 2 allows for rounding.
    const uint8_t halfRed[4] = {255, 0, 0, 128};
    DrawQuad(halfRed);
    const auto blended = Centre();
    EXPECT_NEAR(blended[0], 128, 2);
    EXPECT_NEAR(blended[2], 127, 2);
    EXPECT_EQ(blended[3], 128) << "destination alpha takes the source's";
}

TEST_F(GraphEngineStates, DepthStateIsBoundOncePerKeyAndAgainAfterBindingTheBackBuffer) {
    // SetUp left test and write off, so this is a new key and costs a call.
    ASSERT_TRUE(engine->SetDepthTest(true));
    EXPECT_EQ(Count(ECall::OMSetDepthStencilState), 1u) << "key 2: test without write";
    ASSERT_TRUE(engine->SetDepthTest(true));
    EXPECT_EQ(Count(ECall::OMSetDepthStencilState), 1u);
    ASSERT_TRUE(engine->SetDepthWrite(true));
    EXPECT_EQ(Count(ECall::OMSetDepthStencilState), 2u);
    // Binding the back buffer drops the remembered depth state, so the unchanged setting that
    // follows is sent again.
    ASSERT_TRUE(engine->Device().BindBackBuffer());
    ASSERT_TRUE(engine->SetDepthWrite(true));
    EXPECT_EQ(Count(ECall::OMSetDepthStencilState), 3u) << "a new scene binds its first depth state";
}

TEST_F(GraphEngineStates, CullModesBindWithoutACache) {
    // The rows run in order and calls is a running total: repeats of 2 and 0 each add one, while
    // the refused 3 and -1 leave it at 5.
    const struct {
        int32_t kind;
        bool result;
        uint64_t calls;
    } steps[] = {{2, true, 1}, {2, true, 2}, {0, true, 3}, {0, true, 4}, {1, true, 5}, {3, false, 5}, {-1, false, 5}};
    for (const auto& step : steps) {
        EXPECT_EQ(engine->SetCullMode(step.kind), step.result) << step.kind;
        EXPECT_EQ(Count(ECall::RSSetState), step.calls) << step.kind;
    }
}

TEST_F(GraphEngineStates, ShaderResourceStagesBindOnlyChanges) {
    auto& device = engine->Device();
    // Stage 8 is refused even for a null view.
    EXPECT_FALSE(device.SetShaderResource(8, nullptr));
    EXPECT_TRUE(device.SetShaderResource(3, nullptr));
    EXPECT_EQ(Count(ECall::PSSetShaderResources), 0u) << "the stage is empty already";
    STexture2DDesc desc;
    desc.width = desc.height = 4;
    desc.bindFlags = kBindShaderResource;
    auto view = Gpu().CreateShaderResourceView(Gpu().CreateTexture2D(desc, nullptr));
    ASSERT_TRUE(device.SetShaderResource(3, view));
    ASSERT_TRUE(device.SetShaderResource(3, view));
    EXPECT_EQ(Count(ECall::PSSetShaderResources), 1u);
    // Only stage 3 holds a view, so this adds a single call; it also forgets the topology, which
    // then reads as -1.
    ASSERT_TRUE(device.UnbindShaders());
    EXPECT_EQ(Count(ECall::PSSetShaderResources), 2u) << "only the bound stage is emptied";
    EXPECT_EQ(device.ShaderResource(3), nullptr);
    EXPECT_EQ(device.CurrentTopology(), -1);
}

TEST_F(GraphEngineStates, SamplersBindOncePerStageUntilTheBindingsAreReset) {
    auto& samplers = engine->SamplerStates();
    ASSERT_TRUE(samplers.Bind(0, 1, false, engine->GetContext()));
    ASSERT_TRUE(samplers.Bind(0, 1, false, engine->GetContext()));
    EXPECT_EQ(Count(ECall::PSSetSamplers), 1u);
    ASSERT_TRUE(samplers.Bind(0, 1, true, engine->GetContext()));
    EXPECT_EQ(Count(ECall::PSSetSamplers), 2u) << "clamping is another sampler";
    // A stage or kind out of range is refused without a call; the total of 3 at the end confirms
    // it.
    EXPECT_FALSE(samplers.Bind(8, 1, false, engine->GetContext()));
    EXPECT_FALSE(samplers.Bind(0, 5, false, engine->GetContext()));
    // The samplers' cache is cleared along with the engine's own, so the identical bind below is
    // sent again.
    engine->ForgetBindings();
    ASSERT_TRUE(samplers.Bind(0, 1, true, engine->GetContext()));
    EXPECT_EQ(Count(ECall::PSSetSamplers), 3u);
}

TEST_F(GraphEngineStates, ConstantBufferUploadsOnlyChangedContents) {
    CConstantBuffer constants;
    ASSERT_TRUE(constants.Create(64, engine->GetDevice()));
    std::array<uint8_t, 64> bytes{};
    ASSERT_TRUE(constants.Update(bytes.data(), bytes.size(), engine->GetContext()));
    EXPECT_EQ(Count(ECall::UpdateSubresource), 0u) << "zeros right after Create";
    // Only the last byte changes, so the comparison has to cover all 64 bytes to notice it.
    bytes[63] = 1;
    ASSERT_TRUE(constants.Update(bytes.data(), bytes.size(), engine->GetContext()));
    ASSERT_TRUE(constants.Update(bytes.data(), bytes.size(), engine->GetContext()));
    EXPECT_EQ(Count(ECall::UpdateSubresource), 1u);
    EXPECT_FALSE(constants.Update(bytes.data(), 48, engine->GetContext())) << "a shorter input is refused";
    EXPECT_EQ(Count(ECall::UpdateSubresource), 1u);

    // Slot 2 is bound twice but sent once; the vertex and pixel stages are counted apart.
    ASSERT_TRUE(constants.BindVS(2, *engine));
    ASSERT_TRUE(constants.BindVS(2, *engine));
    ASSERT_TRUE(constants.BindPS(*engine));
    EXPECT_EQ(Count(ECall::VSSetConstantBuffers), 1u);
    EXPECT_EQ(Count(ECall::PSSetConstantBuffers), 1u);
    engine->BindVertexConstantBuffer(4, constants);
    EXPECT_EQ(Count(ECall::VSSetConstantBuffers), 1u) << "slot 4 does nothing";

    // A released buffer and one that was never created both refuse to bind, and the released one
    // refuses an update too.
    constants.Release();
    EXPECT_FALSE(constants.BindVS(0, *engine));
    EXPECT_FALSE(constants.Update(bytes.data(), bytes.size(), engine->GetContext()));
    EXPECT_FALSE(CConstantBuffer().BindPS(*engine));
}

}  // namespace
