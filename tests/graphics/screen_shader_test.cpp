// The screen shaders: the transform to clip space, the 32 pixel programs
// drawn headless against their formula, and the built-in filter pair (the
// filter vertex program and the bicubic pixel program) scaling a 4x4
// pattern.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/win32only/resource.h"
#include "graphics/filter_pass.h"
#include "graphics/screen_shader_set.h"
#include "graphics/shader_sources.h"
#include "graphics/shaders.h"
#include "shader_draw_fixture.h"

namespace graphicstest {
namespace {

using graphengined3d11::CConstantBuffer;
using graphengined3d11::CPixelShader;
using graphengined3d11::CScreenShaderSet;
using graphengined3d11::CVertexShader;
using platform::gpu::ECall;
using platform::gpu::EShaderFamily;

// Bytes in r, g, b, a order. All four differ, so a swapped or dropped channel shows in the pixels
// read back; the half alpha of 128 shows whether the vertex alpha was used.
constexpr Rgba kVertexColour = {200, 100, 50, 128};
// Packed with alpha on top: 0x30 alpha, 0xFF red, 0x80 green, 0x40 blue. The drawing test spells
// the same bytes out in r, g, b, a order, so the two must be changed together.
constexpr uint32_t kMultiply = 0x30FF8040;  // its alpha is never used

// A quad in target pixels (the screen programs map them), uv 0..1.
Held<IVertexBuffer> PixelQuad(IGraphEngine& engine, float left, float top, float right, float bottom, Rgba colour) {
    // The corners go left to right, then top to bottom, which is the order a four-vertex triangle
    // strip needs: the two triangles share the edge from the top right to the bottom left corner.
    // The empty braces leave the colour at zero until the loop below fills it.
    std::vector<STestVertex> quad = {{left, top, 0, 1, {}, 0, 0},
                                     {right, top, 0, 1, {}, 1, 0},
                                     {left, bottom, 0, 1, {}, 0, 1},
                                     {right, bottom, 0, 1, {}, 1, 1}};
    for (auto& vertex : quad) std::memcpy(vertex.color, colour.data(), 4);
    Held<IVertexBuffer> buffer(engine.CreateVertexBuffer());
    // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and so cannot
    // stand in a function that returns the buffer.
    EXPECT_TRUE(buffer->CreateStatic(4, kTestVertexCodes, 3, quad.data()));
    return buffer;
}

// Gives each test a loaded screen shader set on the base fixture's engine. The set is built from a
// bare engine pointer, so it is made after the base set-up and dropped before the base teardown.
class ScreenShader : public CShaderDrawTest {
protected:
    void SetUp() override {
        CShaderDrawTest::SetUp();
        // A failed ASSERT in the base set-up only returns from that function. Without this check
        // the set would be built on an engine that may not be there.
        if (HasFatalFailure()) return;
        screen = std::make_unique<CScreenShaderSet>(engine.get());
        ASSERT_TRUE(screen->Load(nullptr));
    }
    void TearDown() override {
        screen.reset();
        CShaderDrawTest::TearDown();
    }

    std::unique_ptr<CScreenShaderSet> screen;
};

TEST_F(ScreenShader, TheTransformMapsTheViewCornersToClipSpace) {
    // Two scales, then two offsets: x' = x * block[0] + block[2] and y' = y * block[1] + block[3].
    // For 1280x720 the scales are 2 / 1280 = 0.0015625 and -2 / 720 = -0.0027778. The negative y
    // scale turns the picture over, since target pixels count downwards and clip space counts
    // upwards.
    float block[4];
    CScreenShaderSet::FillVertexBlock(1280, 720, block);
    EXPECT_FLOAT_EQ(block[0], 0.0015625f);
    EXPECT_FLOAT_EQ(block[1], -0.0027777778f);
    EXPECT_EQ(block[2], -1.0f);
    EXPECT_EQ(block[3], 1.0f);
    // Pixel corner (0, 0) must land on (-1, 1), the upper left of clip space, and the far corner
    // (1280, 720) on (1, -1).
    EXPECT_FLOAT_EQ(0 * block[0] + block[2], -1.0f);
    EXPECT_FLOAT_EQ(0 * block[1] + block[3], 1.0f);
    EXPECT_FLOAT_EQ(1280 * block[0] + block[2], 1.0f);
    EXPECT_FLOAT_EQ(720 * block[1] + block[3], -1.0f);
}

TEST_F(ScreenShader, KeysAreTheSumsOfTheSwitches) {
    // The weights are texture 16, vertex colour 8, vertex alpha 4, texture alpha 2, and 1 for a
    // multiply colour other than white. Here texture and vertex alpha give 16 + 4 = 20, and the
    // white multiply adds nothing.
    EXPECT_EQ(CScreenShaderSet::MakeScreenPixelKey(true, false, true, false, 0xFFFFFFFF), 20u);
    EXPECT_EQ(CScreenShaderSet::MakeScreenPixelKey(false, false, false, true, 0xFFFFFFFF), 2u);
    // The multiply colour adds 1 whatever its value, so the key tells only that there is one: 16 +
    // 1 = 17.
    EXPECT_EQ(CScreenShaderSet::MakeScreenPixelKey(true, false, false, false, 0x80FF0000), 17u);
    // One bit short of white already counts as a multiply colour, so all five switches are on: 16
    // + 8 + 4 + 2 + 1 = 31.
    EXPECT_EQ(CScreenShaderSet::MakeScreenPixelKey(true, true, true, true, 0xFFFFFFFE), 31u);
}

TEST_F(ScreenShader, EveryKeyDrawsWhatItsFormulaGives) {
    Held<ITexture> picture = BindPicture(0, 4, 4, PatternTexel);
    for (uint32_t key = 0; key < 32; ++key) {
        SCOPED_TRACE("key " + std::to_string(key));
        // Takes the key apart by the same weights that MakeScreenPixelKey adds up, so the 32
        // rounds ask for each combination once.
        const bool texture = key & 16, vertexColour = key & 8, vertexAlpha = key & 4, textureAlpha = key & 2;
        const uint32_t multiply = (key & 1) ? kMultiply : 0xFFFFFFFF;
        ASSERT_TRUE(engine->ClearColor(kClearArgb));
        // The expected pixels are the program's bare output, alpha included, with nothing of the
        // clear colour mixed in, so the draw depends on this blend mode.
        ASSERT_TRUE(engine->SetBlendMode(0));
        ASSERT_TRUE(screen->SetVertexShader(kWidth, kHeight));
        ASSERT_TRUE(screen->SetPixelShader(texture, vertexColour, vertexAlpha, textureAlpha, multiply));
        // Four by four target pixels for a 4x4 picture, so each pixel shows exactly one texel:
        // pixel (21, 12) shows texel (1, 2).
        Held<IVertexBuffer> quad = PixelQuad(*engine, 20, 10, 24, 14, kVertexColour);
        ASSERT_TRUE(quad->Bind());
        ASSERT_TRUE(quad->DrawTriangleStrip());
        const std::vector<uint8_t> rgba = ReadBackBuffer();
        if (key == 31) Keep("screen_key31", rgba, kWidth, kHeight);
        const Colour v = ToUnit(kVertexColour);
        const Colour m = ToUnit({0xFF, 0x80, 0x40, 0x30});
        // The loops reach one pixel past the quad on each side, so a draw that is shifted or too
        // large is caught as well as a wrong colour.
        for (int32_t y = 9; y <= 14; ++y)
            for (int32_t x = 19; x <= 24; ++x) {
                Rgba want = ClearBytes();
                // The right and lower edges are outside: the quad from 20 to 24 covers pixels 20
                // to 23, and pixel 24 must still hold the clear colour.
                if (x >= 20 && x < 24 && y >= 10 && y < 14) {
                    const Colour t = ToUnit(PatternTexel(x - 20, y - 10));
                    Colour c = {1, 1, 1, 1};
                    // A switch that is off contributes a factor of 1. Key 9, vertex colour with
                    // multiply, gives red 200 * 255 / 255 = 200 and green 100 * 128 / 255, about
                    // 50.
                    for (int i = 0; i < 3; ++i)
                        c[i] = (texture ? t[i] : 1) * (vertexColour ? v[i] : 1) * ((key & 1) ? m[i] : 1);
                    // Texture alpha counts only when the texture is on too, so key 2 draws an
                    // opaque white. The multiply colour has no part in alpha.
                    c[3] = (texture && textureAlpha ? t[3] : 1) * (vertexAlpha ? v[3] : 1);
                    want = ToBytes(c);
                }
                EXPECT_TRUE(Near(At(rgba, kWidth, x, y), want)) << "pixel " << x << ", " << y;
            }
    }
    // One pixel program for each key, while the 32 calls with the same target size share one
    // vertex program.
    EXPECT_EQ(screen->CachedPixelShaders(), 32u);
    EXPECT_EQ(screen->CachedVertexShaders(), 1u);
}

TEST_F(ScreenShader, ProgramsAreMadeOnceAndTheBlocksOnlyWhenTheyChange) {
    // Clears what the set-up asked of the device, so the counts below belong to this test alone.
    Gpu().ResetCalls();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(screen->SetVertexShader(1280, 720));
        ASSERT_TRUE(screen->SetPixelShader(true, false, false, false, 0x80FF0000));
    }
    // Both rounds pass the same arguments, so the second must find its programs in the cache and
    // leave the constant blocks alone: four setter calls, two programs made and two uploads.
    EXPECT_EQ(Count(ECall::CreateVertexShader), 1u);
    EXPECT_EQ(Count(ECall::CreatePixelShader), 1u);
    EXPECT_EQ(Count(ECall::UpdateSubresource), 2u);
    ASSERT_TRUE(screen->ReleaseBuffers());
    // Without the constant buffers both setters refuse, even for programs already in the cache.
    // After CreateBuffers the pixel setter works again without a new Load.
    EXPECT_FALSE(screen->SetVertexShader(1280, 720));
    EXPECT_FALSE(screen->SetPixelShader(true, false, false, false, 0xFFFFFFFF));
    ASSERT_TRUE(screen->CreateBuffers());
    EXPECT_TRUE(screen->SetPixelShader(true, false, false, false, 0xFFFFFFFF));
    // Clear goes further than ReleaseBuffers: the cached programs are gone, and the vertex setter
    // fails although the buffers had just been created again.
    screen->Clear();
    EXPECT_EQ(screen->CachedPixelShaders(), 0u);
    EXPECT_FALSE(screen->SetVertexShader(1280, 720));
}

// The filter pair from the program's resources, as the shader loader makes it.
class FilterShaders : public CShaderDrawTest {
protected:
    void SetUp() override {
        CShaderDrawTest::SetUp();
        if (HasFatalFailure()) return;
        // Has to come before the two loads below, which look the programs up by resource name and
        // type.
        graphengined3d11::RegisterBuiltInShaderResources();
        // These byte vectors end with SetUp. The rebuild test still makes both programs anew
        // later, so each shader object has to keep its own copy of the bytes.
        std::vector<uint8_t> vertexBytes, pixelBytes;
        ASSERT_TRUE(win32only::LoadResourceData(nullptr, graphengined3d11::kFilterVertexResource, "VSO", vertexBytes));
        ASSERT_TRUE(win32only::LoadResourceData(nullptr, graphengined3d11::kBicubicPixelResource, "PSO", pixelBytes));
        filterVertex = Held<CVertexShader>(new CVertexShader(engine.get()));
        ASSERT_TRUE(filterVertex->Create(EShaderFamily::Filter, graphengined3d11::kFilterVertexKey, vertexBytes.data(),
                                         vertexBytes.size(), graphengined3d11::kScreenElements));
        bicubic = Held<CPixelShader>(new CPixelShader(engine.get()));
        ASSERT_TRUE(bicubic->Create(EShaderFamily::Filter, graphengined3d11::kBicubicPixelKey, pixelBytes.data(),
                                    pixelBytes.size()));
        // Sixteen bytes are exactly the four floats that FillVertexBlock writes. The second block
        // has room for 32 registers of four floats and takes the bicubic constants.
        ASSERT_TRUE(block9.Create(16, engine->GetDevice()));
        ASSERT_TRUE(block10.Create(512, engine->GetDevice()));
    }
    void TearDown() override {
        // Programs and blocks were made on the base fixture's engine and device, so they are let
        // go before the base teardown runs.
        filterVertex.Reset();
        bicubic.Reset();
        block9.Release();
        block10.Release();
        CShaderDrawTest::TearDown();
    }

    // The screen transform of the target into block 9.
    void BindFilterVertex() {
        float toScreen[4];
        CScreenShaderSet::FillVertexBlock(kWidth, kHeight, toScreen);
        ASSERT_TRUE(filterVertex->Bind());
        ASSERT_TRUE(block9.BindVS(0, *engine));
        ASSERT_TRUE(block9.Update(toScreen, sizeof toScreen, engine->GetContext()));
    }

    Held<CVertexShader> filterVertex;
    Held<CPixelShader> bicubic;
    CConstantBuffer block9, block10;
};

// The weight of tap i, where taps 0 to 3 sit at -1, 0, 1 and 2 from the base texel and f is the
// fraction past it, from 0 up to 1. The four weights sum to 1 for any f. At f = 0 they are 0, 1,
// 0, 0, which returns the texel itself; at f = 0.5 they are -0.125, 0.625, 0.625, -0.125.
double CubicWeight(int i, double f) {
    switch (i) {
        case 0: return -f * (1 - f) * (1 - f);
        case 1: return f * f * f - 2 * f * f + 1;
        case 2: return f + f * f - f * f * f;
        default: return f * f * (f - 1);
    }
}

// The 4x4 pattern drawn at several sizes with the bicubic pass's own block 10.
// Pixel centres and texel centres both sit at +0.5, so the cubic runs from
// (x + 0.5) x source / output - 0.5: a 1:1 draw gives back every texel
// unchanged, not a blend with its right and lower neighbours.
TEST_F(FilterShaders, BicubicScalingOfA4x4PatternFollowsCubicConvolution) {
    constexpr int32_t kSource = 4;
    struct SCase {
        int32_t outWidth, outHeight;
        int tolerance;
    };
    // Enlarged both ways, 1:1, shrunk both ways, and widened with the height kept. Only the 1:1
    // draw has tolerance 0: its fractions are all 0, so each pixel has to be its texel exactly.
    const SCase cases[] = {{8, 6, 2}, {kSource, kSource, 0}, {3, 2, 2}, {13, 4, 2}};
    Held<ITexture> picture = BindPicture(0, kSource, kSource, PatternTexel);
    graphengined3d11::SFilterBlock constants;
    // The constants take only the source size, so one block serves every output size in the loop.
    graphengined3d11::FillBicubicBlock(kSource, kSource, constants);
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.outWidth) + "x" + std::to_string(c.outHeight));
        ASSERT_TRUE(engine->ClearColor(kClearArgb));
        ASSERT_TRUE(engine->SetBlendMode(0));
        BindFilterVertex();
        engine->BindPixelShader(bicubic->DeviceShader());
        ASSERT_TRUE(block10.BindPS(*engine));
        ASSERT_TRUE(block10.Update(&constants, sizeof constants, engine->GetContext()));
        // The vertex colour is white, which the filter vertex program's swap of red and blue
        // leaves as it is.
        Held<IVertexBuffer> quad =
            PixelQuad(*engine, 0, 0, static_cast<float>(c.outWidth), static_cast<float>(c.outHeight),
                      {255, 255, 255, 255});
        ASSERT_TRUE(quad->Bind());
        ASSERT_TRUE(quad->DrawTriangleStrip());
        const std::vector<uint8_t> rgba = ReadBackBuffer();
        Keep("bicubic_4x4_to_" + std::to_string(c.outWidth) + "x" + std::to_string(c.outHeight), rgba, kWidth,
             kHeight);

        for (int32_t y = 0; y < c.outHeight; ++y)
            for (int32_t x = 0; x < c.outWidth; ++x) {
                // Output 8 wide, x = 0: 0.5 / 8 * 4 - 0.5 = -0.25, left of the first texel's
                // centre. At x = 5 it is 5.5 / 8 * 4 - 0.5 = 2.25.
                const double sx = (x + 0.5) / c.outWidth * kSource - 0.5;
                const double sy = (y + 0.5) / c.outHeight * kSource - 0.5;
                // With floor the fraction stays in 0 to 1 for negative positions too: -0.25 gives
                // base -1 and fraction 0.75. A plain cast would give base 0 and a negative
                // fraction.
                const double fx = sx - std::floor(sx), fy = sy - std::floor(sy);
                const auto bx = static_cast<int32_t>(std::floor(sx)), by = static_cast<int32_t>(std::floor(sy));
                Colour sum = {0, 0, 0, 0};
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i) {
                        // Taps outside the picture repeat its border texel. Base -1 asks for
                        // columns -2, -1, 0, 1 and gets 0, 0, 0, 1; base 2 asks for 1, 2, 3, 4 and
                        // gets 1, 2, 3, 3.
                        const Colour t = ToUnit(PatternTexel(std::clamp(bx - 1 + i, 0, kSource - 1),
                                                             std::clamp(by - 1 + j, 0, kSource - 1)));
                        // The filter is separable, so each of the 16 texels weighs its column
                        // weight times its row weight. Alpha is filtered like the colours.
                        for (int ch = 0; ch < 4; ++ch) sum[ch] += CubicWeight(i, fx) * CubicWeight(j, fy) * t[ch];
                    }
                EXPECT_TRUE(Near(At(rgba, kWidth, x, y), ToBytes(sum), c.tolerance)) << "pixel " << x << ", " << y;
            }
        // Nothing spills past the quad's right and lower edges.
        EXPECT_TRUE(Near(At(rgba, kWidth, c.outWidth, 0), ClearBytes(), 0));
        EXPECT_TRUE(Near(At(rgba, kWidth, 0, c.outHeight), ClearBytes(), 0));
    }
}

TEST_F(FilterShaders, TheFilterVertexProgramSwapsRedAndBlue) {
    CScreenShaderSet screen(engine.get());
    ASSERT_TRUE(screen.Load(nullptr));
    ASSERT_TRUE(engine->ClearColor(kClearArgb));
    ASSERT_TRUE(engine->SetBlendMode(0));
    // The screen set's vertex-colour program behind the filter vertex program.
    ASSERT_TRUE(screen.SetPixelShader(false, true, true, false, 0xFFFFFFFF));
    // The screen set's own vertex setter is not called in this test, so the filter program bound
    // here is the one that feeds the pixel program.
    BindFilterVertex();
    Held<IVertexBuffer> quad = PixelQuad(*engine, 2, 2, 6, 6, kVertexColour);
    ASSERT_TRUE(quad->Bind());
    ASSERT_TRUE(quad->DrawTriangleStrip());
    const std::vector<uint8_t> rgba = ReadBackBuffer();
    // The vertex colour 200, 100, 50, 128 has to arrive as 50, 100, 200, 128: green and alpha keep
    // their places.
    EXPECT_TRUE(Near(At(rgba, kWidth, 3, 3), {kVertexColour[2], kVertexColour[1], kVertexColour[0], kVertexColour[3]}));
    EXPECT_TRUE(Near(At(rgba, kWidth, 7, 3), ClearBytes()));
}

TEST_F(FilterShaders, ShaderObjectsRefuseEmptyBytesUnknownElementsAndRebuildFromWhatTheyKept) {
    Held<CVertexShader> empty(new CVertexShader(engine.get()));
    // An object that was never given a program has nothing to make anew, which counts as a
    // successful rebuild, but it still cannot be bound.
    EXPECT_TRUE(empty->Rebuild());
    EXPECT_FALSE(empty->Bind());
    const char bytes[] = "x";
    // The size of 0 decides, not the pointer, which is valid. Nothing is kept from the refused
    // call.
    EXPECT_FALSE(empty->Create(EShaderFamily::Filter, graphengined3d11::kFilterVertexKey, bytes, 0,
                               graphengined3d11::kScreenElements));
    EXPECT_TRUE(empty->Bytecode().empty());
    EXPECT_FALSE(empty->Create(EShaderFamily::Filter, graphengined3d11::kFilterVertexKey, bytes, sizeof bytes,
                               {0, 4, 12}));
    // The unknown element fails the call after the program itself was made: the device shader is
    // there, yet Bind refuses. A non-null DeviceShader therefore does not mean that the object can
    // be used.
    EXPECT_TRUE(empty->DeviceShader() != nullptr);
    EXPECT_FALSE(empty->Bind());
    EXPECT_FALSE(empty->Create(EShaderFamily::Filter, 99, bytes, sizeof bytes, graphengined3d11::kScreenElements));

    // Each rebuild makes its program anew on the device from the bytes it
    // kept (what the device is asked, not an address, which the allocator
    // may well hand out again).
    Gpu().ResetCalls();
    ASSERT_TRUE(filterVertex->ReleaseDeviceObjects());
    EXPECT_TRUE(filterVertex->DeviceShader() == nullptr);
    ASSERT_TRUE(filterVertex->Rebuild());
    EXPECT_EQ(Count(ECall::CreateVertexShader), 1u);
    EXPECT_TRUE(filterVertex->DeviceShader() != nullptr);
    EXPECT_TRUE(filterVertex->Bind());
    // The element ids outlive the release as well, so Rebuild needs no arguments.
    EXPECT_EQ(filterVertex->ElementIds(), graphengined3d11::kScreenElements);
    ASSERT_TRUE(bicubic->ReleaseDeviceObjects());
    EXPECT_TRUE(bicubic->DeviceShader() == nullptr);
    EXPECT_TRUE(bicubic->Rebuild());
    EXPECT_EQ(Count(ECall::CreatePixelShader), 1u);
    EXPECT_TRUE(bicubic->DeviceShader() != nullptr);
    EXPECT_EQ(Count(ECall::CreateVertexShader), 1u) << "the pixel program's rebuild makes no vertex program";
}

}  // namespace
}  // namespace graphicstest
