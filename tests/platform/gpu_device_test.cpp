// The graphics device on the headless context (EGL without a display,
// llvmpipe): pictures read back and compared with a tolerance of 2 levels.
#include "platform/gpu/gpu_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/gpu/png_file.h"
#include "platform/gpu/shader_library.h"
#include "support/gpu_scene.h"
#include "support/temp_dir.h"

namespace {

using namespace platform::gpu;
using testsupport::CGpuScene;
using testsupport::Describe;
using testsupport::DrawsFourSamples;
using testsupport::Near;
using testsupport::SGpuVertex;
using testsupport::SRgba;

constexpr SRgba kBlack{0, 0, 0, 255};
constexpr SRgba kRed{255, 0, 0, 255};
constexpr SRgba kGreen{0, 255, 0, 255};
constexpr SRgba kBlue{0, 0, 255, 255};
constexpr SRgba kWhite{255, 255, 255, 255};

#define EXPECT_PIXEL(scene, x, y, expected)                                                                 \
    EXPECT_TRUE(Near((scene).Pixel(x, y), expected))                                                        \
        << "pixel (" << (x) << ", " << (y) << ") is " << Describe((scene).Pixel(x, y)) << ", expected " \
        << Describe(expected)

class GpuDeviceTest : public ::testing::Test {
protected:
    void Open(uint32_t samples = 1, bool depth = false) {
        ASSERT_TRUE(scene.Open(64, 64, samples, depth)) << scene.Error();
        scene.Clear(kBlack);
    }
    CGpuScene scene;
};

TEST_F(GpuDeviceTest, ClearFillsTheWholeTarget) {
    ASSERT_NO_FATAL_FAILURE(Open());
    scene.Clear({51, 102, 153, 204});
    ASSERT_TRUE(scene.Read());
    for (uint32_t y : {0u, 31u, 63u})
        for (uint32_t x : {0u, 31u, 63u}) EXPECT_PIXEL(scene, x, y, (SRgba{51, 102, 153, 204}));
}

// The top-left corner is pixel (0, 0), and the default state culls what is
// anticlockwise on the screen.
TEST_F(GpuDeviceTest, TriangleListKeepsTopLeftOriginAndClockwiseFrontFaces) {
    ASSERT_NO_FATAL_FAILURE(Open());
    // Clockwise on the screen: top-left, top-right, bottom-left.
    scene.Draw({scene.At(0, 0, kRed), scene.At(64, 0, kRed), scene.At(0, 64, kRed)}, ETopology::TriangleList);
    // The same triangle anticlockwise, over the bottom-right half: culled.
    scene.Draw({scene.At(64, 0, kGreen), scene.At(0, 64, kGreen), scene.At(64, 64, kGreen)}, ETopology::TriangleList);
    ASSERT_TRUE(scene.Read());
    EXPECT_PIXEL(scene, 2, 2, kRed);
    EXPECT_PIXEL(scene, 40, 10, kRed);
    EXPECT_PIXEL(scene, 60, 60, kBlack);
    EXPECT_PIXEL(scene, 10, 40, kRed);

    // Without culling the anticlockwise one shows.
    scene.Device().RSSetState(scene.Device().CreateRasterizerState({ECull::None, false, true, false}));
    scene.Draw({scene.At(64, 0, kGreen), scene.At(0, 64, kGreen), scene.At(64, 64, kGreen)}, ETopology::TriangleList);
    // Front faces anticlockwise: the clockwise triangle is culled.
    scene.Device().RSSetState(scene.Device().CreateRasterizerState({ECull::Back, true, true, false}));
    scene.Draw({scene.At(0, 0, kBlue), scene.At(64, 0, kBlue), scene.At(0, 64, kBlue)}, ETopology::TriangleList);
    ASSERT_TRUE(scene.Read());
    EXPECT_PIXEL(scene, 60, 60, kGreen);
    EXPECT_PIXEL(scene, 2, 2, kRed);
}

// A quad as a strip, top-left, top-right, bottom-left, bottom-right: the
// second triangle's reversed order makes it front-facing too.
TEST_F(GpuDeviceTest, StripParityKeepsBothTrianglesOfAQuad) {
    ASSERT_NO_FATAL_FAILURE(Open());
    scene.Draw({scene.At(8, 8, kWhite), scene.At(56, 8, kWhite), scene.At(8, 56, kWhite), scene.At(56, 56, kWhite)},
               ETopology::TriangleStrip);
    // The mirrored strip is anticlockwise throughout: nothing of it shows.
    scene.Draw({scene.At(0, 0, kRed), scene.At(0, 64, kRed), scene.At(64, 0, kRed), scene.At(64, 64, kRed)},
               ETopology::TriangleStrip);
    ASSERT_TRUE(scene.Read());
    for (auto [x, y] : {std::pair{9u, 9u}, {54u, 9u}, {9u, 54u}, {54u, 54u}, {31u, 31u}, {40u, 20u}, {20u, 40u}})
        EXPECT_PIXEL(scene, x, y, kWhite);
    EXPECT_PIXEL(scene, 2, 2, kBlack);
    EXPECT_PIXEL(scene, 60, 60, kBlack);
}

// Integer rectangle edges cover exactly the pixels inside: centres at +0.5.
TEST_F(GpuDeviceTest, PixelCentresSitAtHalfPixels) {
    ASSERT_NO_FATAL_FAILURE(Open());
    scene.FillRect(10, 20, 13, 22, kWhite);
    ASSERT_TRUE(scene.Read());
    for (uint32_t y = 18; y < 24; ++y)
        for (uint32_t x = 8; x < 15; ++x) {
            const bool inside = x >= 10 && x < 13 && y >= 20 && y < 22;
            EXPECT_PIXEL(scene, x, y, inside ? kWhite : kBlack);
        }
}

// Centres exactly on an edge belong to one side only: a rectangle from 0.5 to
// 2.5 covers two columns and two rows. Which side is the driver's to choose;
// one that gives a vertical edge's centres to the left edge (the columns pass
// through the device untouched) must, under the device's flip of the rows,
// give a horizontal edge's to the top: Direct3D's top-left rule, columns and
// rows 0 and 1. The engine places nothing whose look hangs on the choice.
TEST_F(GpuDeviceTest, EdgesThroughPixelCentresFollowTheTopLeftRule) {
    ASSERT_NO_FATAL_FAILURE(Open());
    scene.FillRect(0.5f, 0.5f, 2.5f, 2.5f, kWhite);
    ASSERT_TRUE(scene.Read());
    uint32_t left = 4, top = 4;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            if (Near(scene.Pixel(x, y), kWhite)) left = std::min(left, x), top = std::min(top, y);
    ASSERT_LE(left, 1u);
    ASSERT_LE(top, 1u);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_PIXEL(scene, x, y, x - left < 2 && y - top < 2 ? kWhite : kBlack);
    if (left != 0) GTEST_SKIP() << "the driver gives centres on a vertical edge to its right side";
    EXPECT_EQ(top, 0u) << "the rows are flipped against the columns' rule";
}

struct SBlendCase {
    int mode;
    EBlend src;
    EBlend dest;
};

float BlendWeight(EBlend factor, const float src[4], const float dest[4], int channel) {
    switch (factor) {
        case EBlend::Zero: return 0;
        case EBlend::One: return 1;
        case EBlend::SrcColor: return src[channel];
        case EBlend::SrcAlpha: return src[3];
        case EBlend::InvSrcAlpha: return 1 - src[3];
        case EBlend::InvDestColor: return 1 - dest[channel];
        default: ADD_FAILURE() << "factor not in the table"; return 0;
    }
}

// Each of the seven modes of the back end, with colour writes on and off;
// destination alpha always becomes source alpha.
TEST_F(GpuDeviceTest, SevenBlendModesWithWriteMasksOnAndOff) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const SBlendCase cases[] = {
        {0, EBlend::One, EBlend::Zero},          {1, EBlend::SrcAlpha, EBlend::InvSrcAlpha},
        {2, EBlend::One, EBlend::One},           {3, EBlend::SrcAlpha, EBlend::One},
        {4, EBlend::InvDestColor, EBlend::One},  {5, EBlend::Zero, EBlend::SrcColor},
        {6, EBlend::InvSrcAlpha, EBlend::Zero},
    };
    const SRgba destination{64, 128, 191, 128};
    const SRgba source{204, 102, 51, 153};
    const float dest[4] = {64 / 255.0f, 128 / 255.0f, 191 / 255.0f, 128 / 255.0f};
    const float src[4] = {204 / 255.0f, 102 / 255.0f, 51 / 255.0f, 153 / 255.0f};
    for (const SBlendCase& c : cases) {
        for (bool writes : {true, false}) {
            SBlendDesc desc;
            desc.blendEnable = c.mode != 0;
            desc.srcBlend = c.src;
            desc.destBlend = c.dest;
            desc.writeMask = writes ? 0x0F : 0;
            scene.Device().OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
            scene.Clear(destination);
            scene.Device().OMSetBlendState(scene.Device().CreateBlendState(desc), nullptr, 0xFFFFFFFF);
            scene.FillRect(0, 0, 64, 64, source);
            ASSERT_TRUE(scene.Read());
            SRgba expected = destination;
            if (writes) {
                uint8_t* out[3] = {&expected.r, &expected.g, &expected.b};
                for (int i = 0; i < 3; ++i) {
                    const float value = src[i] * BlendWeight(c.src, src, dest, i) + dest[i] * BlendWeight(c.dest, src, dest, i);
                    *out[i] = static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
                }
                expected.a = source.a;
            }
            EXPECT_PIXEL(scene, 20, 30, expected) << " mode " << c.mode << (writes ? " writes on" : " writes off");
        }
    }
}

// Depth test and write switched apart, compared with LESS_EQUAL.
TEST_F(GpuDeviceTest, DepthStatesTestAndWriteIndependently) {
    ASSERT_NO_FATAL_FAILURE(Open(1, true));
    auto& device = scene.Device();
    device.ClearDepthStencilView(scene.depthView, 1.0f);
    struct Step {
        bool test, write;
        float z;
        SRgba color;
        SRgba expected;
    };
    const Step steps[] = {
        {true, true, 0.5f, kRed, kRed},        // writes 0.5
        {true, false, 0.7f, kGreen, kRed},     // behind: fails
        {true, false, 0.3f, kGreen, kGreen},   // in front, depth stays 0.5
        {true, true, 0.5f, kBlue, kBlue},      // equal passes, writes 0.5
        {false, false, 0.9f, kWhite, kWhite},  // no test
        {true, true, 0.6f, kRed, kWhite},      // the untested draw wrote nothing: 0.6 fails
        {false, true, 0.8f, kGreen, kGreen},   // no test but writes 0.8
        {true, false, 0.7f, kBlue, kBlue},     // 0.7 passes against 0.8
    };
    int index = 0;
    for (const Step& step : steps) {
        device.OMSetDepthStencilState(device.CreateDepthStencilState({step.test, step.write, EComparison::LessEqual}), 0);
        scene.FillRect(0, 0, 64, 64, step.color, step.z);
        ASSERT_TRUE(scene.Read());
        EXPECT_PIXEL(scene, 32, 32, step.expected) << " step " << index;
        ++index;
    }
}

// Depth outside 0..1 after the divide is clipped, as in Direct3D (not -1..1).
TEST_F(GpuDeviceTest, ClipSpaceDepthRunsFromZeroToOne) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const struct {
        float z;
        bool kept;
    } cases[] = {{-0.25f, false}, {0.0f, true}, {0.5f, true}, {1.0f, true}, {1.25f, false}};
    for (const auto& c : cases) {
        scene.Clear(kBlack);
        scene.Draw({scene.At(0, 0, kRed, c.z), scene.At(64, 0, kRed, c.z), scene.At(0, 64, kRed, c.z)},
                   ETopology::TriangleList);
        ASSERT_TRUE(scene.Read());
        EXPECT_PIXEL(scene, 4, 4, c.kept ? kRed : kBlack) << " z " << c.z;
    }
}

// Texture rows are stored from the top: texel (0, 0) at v = 0 lands at the
// top-left, and the picture read back has the same orientation.
TEST_F(GpuDeviceTest, TexturesKeepTheirTopRowAtVZero) {
    ASSERT_NO_FATAL_FAILURE(Open());
    auto& device = scene.Device();
    const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255,  // top: red, green
                              0, 0, 255, 255, 255, 255, 255, 255};
    STexture2DDesc desc;
    desc.width = desc.height = 2;
    desc.usage = EUsage::Immutable;
    desc.bindFlags = kBindShaderResource;
    const SSubresourceData data{texels, 8};
    auto view = device.CreateShaderResourceView(device.CreateTexture2D(desc, &data));
    ASSERT_NE(view, nullptr);
    const char blob[] = "t";
    auto pixelShader = device.CreatePixelShader(EShaderFamily::Test, kTestShaderTextured, blob, sizeof blob);
    ASSERT_NE(pixelShader, nullptr);
    device.PSSetShader(pixelShader);
    device.PSSetShaderResources(0, view);
    SSamplerDesc point;
    point.filter = EFilter::Point;
    device.PSSetSamplers(0, device.CreateSamplerState(point));
    scene.Draw({scene.At(0, 0, kWhite, 0, 0, 0), scene.At(64, 0, kWhite, 0, 1, 0), scene.At(0, 64, kWhite, 0, 0, 1),
                scene.At(64, 64, kWhite, 0, 1, 1)},
               ETopology::TriangleStrip);
    ASSERT_TRUE(scene.Read());
    EXPECT_PIXEL(scene, 8, 8, kRed);
    EXPECT_PIXEL(scene, 56, 8, kGreen);
    EXPECT_PIXEL(scene, 8, 56, kBlue);
    EXPECT_PIXEL(scene, 56, 56, kWhite);
}

// A multisampled target resolves to averaged edge pixels; a plain one has none.
TEST_F(GpuDeviceTest, MultisampledTargetResolvesToAveragedEdges) {
    {
        CGpuScene probe;
        ASSERT_TRUE(probe.Open(4, 4)) << probe.Error();
        if (!DrawsFourSamples(probe.Device())) GTEST_SKIP() << "no 4-sample targets here";
    }
    for (uint32_t samples : {1u, 4u}) {
        CGpuScene msaa;
        ASSERT_TRUE(msaa.Open(64, 64, samples)) << msaa.Error();
        msaa.Clear(kBlack);
        msaa.Draw({msaa.At(0, 0, kWhite), msaa.At(64, 0, kWhite), msaa.At(0, 64, kWhite)}, ETopology::TriangleList);
        // Through an explicit resolve into a plain texture.
        STexture2DDesc desc;
        desc.width = desc.height = 64;
        desc.bindFlags = kBindRenderTarget | kBindShaderResource;
        auto plain = msaa.Device().CreateTexture2D(desc, nullptr);
        if (samples > 1) {
            ASSERT_TRUE(msaa.Device().ResolveSubresource(plain, msaa.target));
        } else {
            ASSERT_TRUE(msaa.Device().CopyResource(plain, msaa.target));
        }
        ASSERT_TRUE(msaa.Device().ReadBack(plain, msaa.picture));
        int partial = 0;
        for (uint32_t i = 0; i < 64; ++i) {
            const SRgba p = msaa.Pixel(i, 63 - i);
            if (p.r > 20 && p.r < 235) ++partial;
        }
        if (samples > 1) {
            EXPECT_GT(partial, 32) << "the diagonal is not smoothed";
        } else {
            EXPECT_EQ(partial, 0);
        }
        EXPECT_PIXEL(msaa, 10, 10, kWhite);
        EXPECT_PIXEL(msaa, 60, 60, kBlack);
    }
}

TEST_F(GpuDeviceTest, SampleCountsAreReportedExactlyAndCanBeLimited) {
    ASSERT_NO_FATAL_FAILURE(Open());
    auto& device = scene.Device();
    uint32_t levels = 9;
    ASSERT_TRUE(device.CheckMultisampleQualityLevels(EFormat::R8G8B8A8_Unorm, 1, levels));
    EXPECT_EQ(levels, 1u);
    ASSERT_TRUE(device.CheckMultisampleQualityLevels(EFormat::R8G8B8A8_Unorm, 1000, levels));
    EXPECT_EQ(levels, 0u);
    device.LimitSampleCounts({2});
    ASSERT_TRUE(device.CheckMultisampleQualityLevels(EFormat::R8G8B8A8_Unorm, 4, levels));
    EXPECT_EQ(levels, 0u);
    STexture2DDesc desc;
    desc.width = desc.height = 8;
    desc.sampleCount = 4;
    desc.bindFlags = kBindRenderTarget;
    EXPECT_EQ(device.CreateTexture2D(desc, nullptr), nullptr) << "a count not on offer makes no target";
}

// The vertex program reads constant block 0 and the layer checks sizes.
TEST_F(GpuDeviceTest, ConstantBufferReachesTheVertexProgramWholeOnly) {
    ASSERT_NO_FATAL_FAILURE(Open());
    auto& device = scene.Device();
    const char blob[] = "t";
    auto transform = device.CreateVertexShader(EShaderFamily::Test, kTestShaderTextured, blob, sizeof blob);
    ASSERT_NE(transform, nullptr);
    SBufferDesc desc;
    desc.byteWidth = 64;
    desc.bindFlags = kBindConstantBuffer;
    auto constants = device.CreateBuffer(desc, nullptr);
    ASSERT_NE(constants, nullptr);
    // Moves everything half the target to the right (column-major for GLSL).
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    EXPECT_FALSE(device.UpdateSubresource(constants, matrix, 48)) << "a shorter input is refused";
    ASSERT_TRUE(device.UpdateSubresource(constants, matrix, sizeof matrix));
    device.VSSetShader(transform);
    device.VSSetConstantBuffers(0, constants);
    scene.FillRect(0, 0, 32, 64, kGreen);
    ASSERT_TRUE(scene.Read());
    EXPECT_PIXEL(scene, 10, 10, kBlack);
    EXPECT_PIXEL(scene, 42, 10, kGreen);
}

TEST_F(GpuDeviceTest, DrawsReachingOutsideTheirBuffersAreRefused) {
    ASSERT_NO_FATAL_FAILURE(Open());
    auto& device = scene.Device();
    const std::vector<SGpuVertex> three = {scene.At(0, 0, kRed), scene.At(64, 0, kRed), scene.At(0, 64, kRed)};
    scene.Draw(three, ETopology::TriangleList);
    device.ResetCalls();
    device.Draw(3, 1);  // one vertex past the end
    EXPECT_EQ(device.Calls()[ECall::DrawRefused], 1u);

    SBufferDesc desc;
    desc.byteWidth = 8;
    desc.usage = EUsage::Immutable;
    desc.bindFlags = kBindIndexBuffer;
    const uint16_t indices[4] = {0, 1, 2, 0};
    const SSubresourceData data{indices, 0};
    device.IASetIndexBuffer(device.CreateBuffer(desc, &data), EFormat::R16_Uint, 0);
    device.DrawIndexed(3, 0, 0);
    EXPECT_EQ(device.Calls()[ECall::DrawRefused], 1u) << "indices 0 to 2 are inside";
    device.DrawIndexed(3, 0, 1);  // base vertex 1 reaches vertex 3
    device.DrawIndexed(3, 2, 0);  // past the index buffer
    device.DrawIndexedInstanced(3, 2, 0, -1, 0);
    EXPECT_EQ(device.Calls()[ECall::DrawRefused], 4u);
}

// The range checks read the indices once an upload, as the engine does: the
// highest and lowest index of everything uploaded bound every draw from the
// buffer, read as the 16- or 32-bit indices it is bound with.
TEST_F(GpuDeviceTest, IndexedDrawsAreCheckedAgainstTheExtremesOfTheLastUpload) {
    ASSERT_NO_FATAL_FAILURE(Open());
    auto& device = scene.Device();
    const std::vector<SGpuVertex> three = {scene.At(0, 0, kRed), scene.At(64, 0, kRed), scene.At(0, 64, kRed)};
    scene.Draw(three, ETopology::TriangleList);
    SBufferDesc desc;
    desc.byteWidth = 8;
    desc.usage = EUsage::Default;
    desc.bindFlags = kBindIndexBuffer;
    const uint16_t reaching[4] = {0, 1, 2, 3};
    const SSubresourceData data{reaching, 0};
    const GpuBuffer indices = device.CreateBuffer(desc, &data);
    ASSERT_TRUE(indices);
    const uint16_t inside[4] = {0, 1, 2, 2};
    const uint16_t offset[4] = {2, 1, 2, 2};
    struct SCase {
        const char* what;
        const uint16_t* upload;  // null: the buffer as created
        EFormat format;
        uint32_t startIndex;
        int32_t baseVertex;
        bool drawn;
    };
    const SCase cases[] = {
        {"index 3, uploaded but outside the drawn range", nullptr, EFormat::R16_Uint, 0, 0, false},
        {"an upload that stays inside", inside, EFormat::R16_Uint, 0, 0, true},
        {"the same upload from its second index", inside, EFormat::R16_Uint, 1, 0, true},
        {"the same bytes as 32-bit indices (65536 and up)", inside, EFormat::R32_Uint, 0, 0, false},
        {"a negative base vertex under the lowest index", offset, EFormat::R16_Uint, 0, -1, true},
        {"a negative base vertex past the lowest index", offset, EFormat::R16_Uint, 0, -2, false},
        {"a base vertex lifting the highest index out", inside, EFormat::R16_Uint, 0, 1, false},
    };
    for (const SCase& c : cases) {
        if (c.upload) {
            ASSERT_TRUE(device.UpdateSubresource(indices, c.upload, desc.byteWidth)) << c.what;
        }
        device.IASetIndexBuffer(indices, c.format, 0);
        device.ResetCalls();
        const uint32_t count = c.format == EFormat::R32_Uint ? 1 : 3;
        EXPECT_EQ(device.DrawIndexed(count, c.startIndex, c.baseVertex), c.drawn) << c.what;
        EXPECT_EQ(device.Calls()[ECall::DrawRefused], c.drawn ? 0u : 1u) << c.what;
    }
}

// A default index buffer made without contents and filled by ranged
// updates: no draw reads it until every byte from the start is written, the
// extremes of all pieces bound the draws, and pieces that would split an
// index or leave the buffer are refused.
TEST_F(GpuDeviceTest, IndexBuffersFilledInPiecesDrawOnlyOnceWhole) {
    ASSERT_NO_FATAL_FAILURE(Open());
    auto& device = scene.Device();
    const std::vector<SGpuVertex> three = {scene.At(0, 0, kRed), scene.At(64, 0, kRed), scene.At(0, 64, kRed)};
    scene.Draw(three, ETopology::TriangleList);
    SBufferDesc desc;
    desc.byteWidth = 12;
    desc.usage = EUsage::Default;
    desc.bindFlags = kBindIndexBuffer;
    const GpuBuffer indices = device.CreateBuffer(desc, nullptr);
    ASSERT_TRUE(indices);
    const uint16_t front[4] = {0, 1, 2, 0};
    const uint16_t back[2] = {1, 2};
    const uint16_t reaching[2] = {1, 3};
    struct SCase {
        const char* what;
        size_t offset;
        const uint16_t* piece;
        size_t size;
        bool taken;
        bool drawn;  // 3 indices from the start
    };
    const SCase cases[] = {
        {"nothing written yet", 0, nullptr, 0, false, false},
        {"a piece splitting an index pair", 2, front, 4, false, false},
        {"a piece not ending on 4 bytes", 0, front, 6, false, false},
        {"a piece past the end", 8, front, 8, false, false},
        {"the last piece before the first", 8, back, 4, true, false},
        {"the first piece: the start is whole, the end was written first", 0, front, 8, true, false},
        {"the last piece again: every byte from the start", 8, back, 4, true, true},
        {"a later piece with index 3 bounds the draw", 8, reaching, 4, true, false},
    };
    for (const SCase& c : cases) {
        if (c.piece) {
            EXPECT_EQ(device.UpdateSubresourceRange(indices, c.offset, c.piece, c.size), c.taken) << c.what;
        }
        device.IASetIndexBuffer(indices, EFormat::R16_Uint, 0);
        device.ResetCalls();
        EXPECT_EQ(device.DrawIndexed(3, 0, 0), c.drawn) << c.what;
    }
}

// Buffers over the caller's bytes: drawn from in place (bytes changed after
// creation are what the next draw reads), index extremes bound the draws as
// for any upload, only immutable vertex or index buffers of the bytes' size
// are made, none once turned off, and the bytes live until the device has
// freed the buffer's name (the next call after the buffer is dropped).
TEST_F(GpuDeviceTest, BuffersOverTheCallersBytesDrawThemInPlace) {
    ASSERT_NO_FATAL_FAILURE(Open());
    auto& device = scene.Device();
    if (!device.HostStores()) GTEST_SKIP() << device.Renderer() << " keeps its own stores";
    std::vector<SGpuVertex> red = {scene.At(0, 0, kRed), scene.At(64, 0, kRed), scene.At(0, 64, kRed)};
    auto vertexBytes = std::make_shared<std::vector<uint8_t>>(
        reinterpret_cast<const uint8_t*>(red.data()), reinterpret_cast<const uint8_t*>(red.data() + red.size()));
    const uint16_t indexValues[3] = {0, 1, 2};
    auto indexBytes = std::make_shared<const std::vector<uint8_t>>(
        reinterpret_cast<const uint8_t*>(indexValues), reinterpret_cast<const uint8_t*>(indexValues + 3));
    SBufferDesc desc;
    desc.usage = EUsage::Immutable;
    desc.bindFlags = kBindVertexBuffer;
    desc.byteWidth = static_cast<uint32_t>(vertexBytes->size());

    struct SRefused {
        const char* what;
        EUsage usage;
        uint32_t bindFlags;
        uint32_t byteWidth;
    };
    const SRefused refused[] = {
        {"a dynamic buffer", EUsage::Dynamic, kBindVertexBuffer, desc.byteWidth},
        {"a default buffer", EUsage::Default, kBindVertexBuffer, desc.byteWidth},
        {"a constant buffer", EUsage::Immutable, kBindConstantBuffer, 96},
        {"a size other than the bytes'", EUsage::Immutable, kBindVertexBuffer, desc.byteWidth - 4},
    };
    for (const SRefused& c : refused) {
        SBufferDesc other = desc;
        other.usage = c.usage;
        other.bindFlags = c.bindFlags;
        other.byteWidth = c.byteWidth;
        EXPECT_FALSE(device.CreateBufferOnHost(other, vertexBytes)) << c.what;
    }
    EXPECT_FALSE(device.CreateBufferOnHost(desc, nullptr));

    GpuBuffer vertices = device.CreateBufferOnHost(desc, vertexBytes);
    SBufferDesc indexDesc = desc;
    indexDesc.bindFlags = kBindIndexBuffer;
    indexDesc.byteWidth = 6;
    GpuBuffer indices = device.CreateBufferOnHost(indexDesc, indexBytes);
    ASSERT_TRUE(vertices && indices);
    EXPECT_EQ(indices->highestIndex[0], 2u);
    device.IASetVertexBuffers(vertices, sizeof(SGpuVertex), 0);
    device.IASetIndexBuffer(indices, EFormat::R16_Uint, 0);
    device.IASetPrimitiveTopology(ETopology::TriangleList);
    for (SRgba color : {kRed, kBlue}) {
        // The same bytes, rewritten in place: the store is the caller's.
        for (size_t i = 0; i < red.size(); ++i) {
            SGpuVertex vertex = scene.At(i == 1 ? 64.0f : 0.0f, i == 2 ? 64.0f : 0.0f, color);
            std::memcpy(vertexBytes->data() + i * sizeof vertex, &vertex, sizeof vertex);
        }
        scene.Clear(kBlack);
        EXPECT_TRUE(device.DrawIndexed(3, 0, 0));
        ASSERT_TRUE(scene.Read());
        EXPECT_PIXEL(scene, 8, 8, color);
        EXPECT_PIXEL(scene, 60, 60, kBlack);
    }
    EXPECT_FALSE(device.DrawIndexed(3, 0, 1)) << "the base vertex lifts index 2 out of the three vertices";

    // Dropped while bound nowhere: the bytes outlive the name.
    std::weak_ptr<std::vector<uint8_t>> watched = vertexBytes;
    vertexBytes.reset();
    device.ClearState();
    vertices.reset();
    EXPECT_FALSE(watched.expired()) << "freed before the device deleted the buffer";
    scene.Clear(kBlack);
    EXPECT_TRUE(watched.expired()) << "the next call frees the name, then the bytes";

    device.AllowHostStores(false);
    EXPECT_FALSE(device.HostStores());
    EXPECT_FALSE(device.CreateBufferOnHost(indexDesc, indexBytes));
    device.AllowHostStores(true);
    EXPECT_TRUE(device.CreateBufferOnHost(indexDesc, indexBytes));
}

// A dynamic buffer draws what was written through its last map; a dynamic
// index buffer's new indices are what the range checks see.
TEST_F(GpuDeviceTest, DynamicBuffersDrawWhatTheLastMapWrote) {
    ASSERT_NO_FATAL_FAILURE(Open());
    auto& device = scene.Device();
    SBufferDesc desc;
    desc.byteWidth = 3 * sizeof(SGpuVertex);
    desc.usage = EUsage::Dynamic;
    desc.bindFlags = kBindVertexBuffer;
    desc.cpuWrite = true;
    auto vertices = device.CreateBuffer(desc, nullptr);
    desc.byteWidth = 6;
    desc.bindFlags = kBindIndexBuffer;
    auto indices = device.CreateBuffer(desc, nullptr);
    ASSERT_TRUE(vertices && indices);
    device.IASetVertexBuffers(vertices, sizeof(SGpuVertex), 0);
    device.IASetIndexBuffer(indices, EFormat::R16_Uint, 0);
    device.IASetPrimitiveTopology(ETopology::TriangleList);
    for (SRgba color : {kRed, kGreen}) {
        const SGpuVertex triangle[3] = {scene.At(0, 0, color), scene.At(64, 0, color), scene.At(0, 64, color)};
        void* memory = device.MapDiscard(vertices);
        ASSERT_NE(memory, nullptr);
        std::memcpy(memory, triangle, sizeof triangle);
        device.Unmap(vertices);
        const uint16_t order[3] = {0, 1, 2};
        memory = device.MapDiscard(indices);
        ASSERT_NE(memory, nullptr);
        std::memcpy(memory, order, sizeof order);
        device.Unmap(indices);
        device.DrawIndexed(3, 0, 0);
        ASSERT_TRUE(scene.Read());
        EXPECT_PIXEL(scene, 4, 4, color);
    }
    const uint16_t outside[3] = {0, 1, 3};
    std::memcpy(device.MapDiscard(indices), outside, sizeof outside);
    device.Unmap(indices);
    device.ResetCalls();
    device.DrawIndexed(3, 0, 0);
    EXPECT_EQ(device.Calls()[ECall::DrawRefused], 1u);
    EXPECT_EQ(device.MapDiscard(device.CreateBuffer({16, EUsage::Default, kBindConstantBuffer}, nullptr)), nullptr)
        << "only dynamic buffers map";
    EXPECT_EQ(device.UpdateSubresource(vertices, outside, desc.byteWidth), false) << "dynamic buffers are mapped";
}

// A keeping map holds what the last unmap sent, and a range sent after it
// changes that range alone: for a buffer handed to the driver whole and for
// one large enough to be mapped in the driver's own store.
TEST_F(GpuDeviceTest, AKeepingMapChangesOnlyTheRangeSent) {
    ASSERT_NO_FATAL_FAILURE(Open());
    auto& device = scene.Device();
    for (uint32_t bytes : {uint32_t(6 * sizeof(SGpuVertex)), 1u << 20}) {
        SCOPED_TRACE(bytes);
        SBufferDesc desc;
        desc.byteWidth = bytes;
        desc.usage = EUsage::Dynamic;
        desc.bindFlags = kBindVertexBuffer;
        desc.cpuWrite = true;
        const GpuBuffer vertices = device.CreateBuffer(desc, nullptr);
        ASSERT_TRUE(vertices);
        bool kept = true;
        auto* memory = static_cast<SGpuVertex*>(device.MapKeep(vertices, kept));
        ASSERT_NE(memory, nullptr);
        EXPECT_FALSE(kept) << "nothing was sent yet";
        const SGpuVertex left[3] = {scene.At(0, 0, kRed), scene.At(32, 0, kRed), scene.At(0, 64, kRed)};
        const SGpuVertex right[3] = {scene.At(64, 0, kGreen), scene.At(64, 64, kGreen), scene.At(34, 64, kGreen)};
        std::memcpy(memory, left, sizeof left);
        std::memcpy(memory + 3, right, sizeof right);
        device.Unmap(vertices);
        // Drawn from before it is mapped again, as a frame's buffer is.
        device.IASetVertexBuffers(vertices, sizeof(SGpuVertex), 0);
        device.IASetPrimitiveTopology(ETopology::TriangleList);
        ASSERT_TRUE(device.Draw(6, 0));

        memory = static_cast<SGpuVertex*>(device.MapKeep(vertices, kept));
        ASSERT_NE(memory, nullptr);
        EXPECT_TRUE(kept);
        const SGpuVertex blue[3] = {scene.At(64, 0, kBlue), scene.At(64, 64, kBlue), scene.At(34, 64, kBlue)};
        std::memcpy(memory + 3, blue, sizeof blue);
        device.UnmapRange(vertices, sizeof left, sizeof blue);

        scene.Clear(kBlack);
        ASSERT_TRUE(device.Draw(6, 0));
        ASSERT_TRUE(scene.Read());
        EXPECT_PIXEL(scene, 4, 4, kRed);
        EXPECT_PIXEL(scene, 60, 60, kBlue);
    }
}

// OpenGL keeps an error until someone reads it: a call OpenGL refuses
// reports its own failure (a draw is counted as refused), and the creations
// after it, which have nothing to do with it, still succeed.
TEST_F(GpuDeviceTest, AnOpenGlErrorFailsTheCallThatMadeItOnly) {
    ASSERT_NO_FATAL_FAILURE(Open());
    auto& device = scene.Device();
    const std::vector<SGpuVertex> three = {scene.At(0, 0, kRed), scene.At(64, 0, kRed), scene.At(0, 64, kRed)};
    scene.Draw(three, ETopology::TriangleList);
    const uint16_t order[3] = {0, 1, 2};
    const SSubresourceData orderData{order, 0};
    device.IASetIndexBuffer(device.CreateBuffer({6, EUsage::Immutable, kBindIndexBuffer}, &orderData),
                            EFormat::R16_Uint, 0);
    SBufferDesc large;
    large.byteWidth = 1u << 20;  // mapped in the driver's own store
    large.usage = EUsage::Dynamic;
    large.bindFlags = kBindVertexBuffer;
    large.cpuWrite = true;
    const GpuBuffer mapped = device.CreateBuffer(large, nullptr);
    ASSERT_TRUE(mapped);

    STexture2DDesc textureDesc;
    textureDesc.width = textureDesc.height = 4;
    textureDesc.bindFlags = kBindShaderResource;
    struct SCase {
        const char* what;
        bool (*call)(CGpuDevice&, const GpuBuffer&);
    };
    const SCase cases[] = {
        {"an instance count OpenGL takes for negative",
         [](CGpuDevice& d, const GpuBuffer&) { return d.DrawIndexedInstanced(3, 0x80000000u, 0, 0, 0); }},
        {"a second map of a mapped buffer",
         [](CGpuDevice& d, const GpuBuffer& b) { return d.MapDiscard(b) && d.MapDiscard(b); }},
    };
    for (const SCase& c : cases) {
        device.ResetCalls();
        const bool reported = c.call(device, mapped);
        if (device.Calls()[ECall::DrawIndexedInstanced]) {
            EXPECT_FALSE(reported) << c.what;
            EXPECT_EQ(device.Calls()[ECall::DrawRefused], 1u) << c.what;
        } else {
            EXPECT_TRUE(reported) << c.what << ": the second map is served from memory";
            device.Unmap(mapped);
        }
        EXPECT_TRUE(device.CreateTexture2D(textureDesc, nullptr)) << c.what;
        EXPECT_TRUE(device.CreateBuffer({16, EUsage::Default, kBindConstantBuffer}, nullptr)) << c.what;
    }
    EXPECT_TRUE(device.DrawIndexedInstanced(3, 2, 0, 0, 0));
    ASSERT_TRUE(scene.Read());
    EXPECT_PIXEL(scene, 4, 4, kRed);
}

// A copy into a staging texture brings the pixels to memory, rows from the top.
TEST_F(GpuDeviceTest, StagingCopyBringsTheTargetToMemory) {
    ASSERT_NO_FATAL_FAILURE(Open());
    auto& device = scene.Device();
    scene.FillRect(0, 0, 64, 8, kRed);
    STexture2DDesc desc;
    desc.width = desc.height = 64;
    desc.usage = EUsage::Staging;
    desc.cpuRead = true;
    auto staging = device.CreateTexture2D(desc, nullptr);
    ASSERT_NE(staging, nullptr);
    ASSERT_TRUE(device.CopyResource(staging, scene.target));
    uint32_t pitch = 0;
    const auto* rows = static_cast<const uint8_t*>(device.MapRead(staging, pitch));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(pitch, 256u);
    EXPECT_TRUE(Near({rows[0], rows[1], rows[2], rows[3]}, kRed));
    const uint8_t* bottom = rows + 63 * pitch;
    EXPECT_TRUE(Near({bottom[0], bottom[1], bottom[2], bottom[3]}, kBlack));
    device.Unmap(staging);
    desc.width = 32;
    EXPECT_FALSE(device.CopyResource(device.CreateTexture2D(desc, nullptr), scene.target)) << "sizes differ";
}

TEST_F(GpuDeviceTest, ShadersComeFromRegisteredProgramsAndKeepTheirBytecode) {
    ASSERT_NO_FATAL_FAILURE(Open());
    auto& device = scene.Device();
    const char blob[] = "DXBC and more";
    auto shader = device.CreateVertexShader(EShaderFamily::Test, kTestShaderColor, blob, sizeof blob);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->Bytecode().size(), sizeof blob);
    EXPECT_EQ(shader->Key(), kTestShaderColor);
    EXPECT_EQ(device.CreateVertexShader(EShaderFamily::Test, kTestShaderColor, blob, 0), nullptr) << "no bytecode";
    EXPECT_EQ(device.CreatePixelShader(EShaderFamily::Sprite, 0x7777, blob, sizeof blob), nullptr) << "unknown key";
    RegisterShaderSource(EShaderStage::Pixel, EShaderFamily::Test, 0x55, "void main() { this is not GLSL }");
    testing::internal::CaptureStderr();
    EXPECT_EQ(device.CreatePixelShader(EShaderFamily::Test, 0x55, blob, sizeof blob), nullptr) << "does not compile";
    EXPECT_NE(testing::internal::GetCapturedStderr().find("does not compile"), std::string::npos);
}

TEST_F(GpuDeviceTest, InjectedLossIsReportedByEveryLaterPresent) {
    ASSERT_NO_FATAL_FAILURE(Open());
    auto& device = scene.Device();
    SSwapChainDesc desc;
    desc.width = 32;
    desc.height = 16;
    auto swapChain = device.CreateSwapChain(desc);
    ASSERT_NE(swapChain, nullptr);
    EXPECT_EQ(device.Present(swapChain, 0, 0), kPresentOk);
    device.InjectDeviceLoss();
    EXPECT_EQ(device.Present(swapChain, 0, 0), kPresentDeviceRemoved);
    EXPECT_EQ(device.Present(swapChain, 0, 0), kPresentDeviceRemoved);
}

TEST_F(GpuDeviceTest, CallsFromAnotherThreadDoNothing) {
    ASSERT_NO_FATAL_FAILURE(Open());
    auto& device = scene.Device();
    device.ResetCalls();
    std::thread other([&] {
        device.ClearRenderTargetView(scene.targetView, std::array<float, 4>{1, 1, 1, 1}.data());
        EXPECT_EQ(device.CreateBuffer({16, EUsage::Default, kBindConstantBuffer}, nullptr), nullptr);
    });
    other.join();
    EXPECT_EQ(device.Calls()[ECall::WrongThread], 2u);
    EXPECT_EQ(device.Calls().ContextCalls(), 2u) << "only the refusals count";
    ASSERT_TRUE(scene.Read());
    EXPECT_PIXEL(scene, 5, 5, kBlack);
    // Objects dropped on another thread are freed by the owner's next call.
    GpuBuffer buffer = device.CreateBuffer({16, EUsage::Default, kBindConstantBuffer}, nullptr);
    std::thread dropper([moved = std::move(buffer)]() mutable { moved.reset(); });
    dropper.join();
    ASSERT_TRUE(scene.Read());
}

// A software rasteriser allocates and frees blocks of some megabytes for
// every draw. Once a device exists such a block, freed, stays with the
// process for the next draw instead of going back to the system (to be
// faulted in again, page by page). Under the sanitizers' own allocators the
// C library's heap does not see the block, and nothing is checked.
TEST_F(GpuDeviceTest, BlocksFreedBetweenDrawsStayWithTheProcess) {
#if defined(__GLIBC__)
    ASSERT_NO_FATAL_FAILURE(Open());
    const auto held = [] {
        const struct mallinfo2 info = mallinfo2();
        return static_cast<int64_t>(info.arena + info.hblkhd);
    };
    constexpr size_t kBlockBytes = 8u << 20;
    constexpr int64_t kSlackBytes = 1 << 20;
    for (int round = 0; round < 3; ++round) {
        auto* block = static_cast<volatile uint8_t*>(std::malloc(kBlockBytes));
        ASSERT_NE(block, nullptr);
        for (size_t i = 0; i < kBlockBytes; i += 4096) block[i] = 1;
        const int64_t withBlock = held();
        std::free(const_cast<uint8_t*>(block));
        EXPECT_GE(held() + kSlackBytes, withBlock) << "round " << round;
    }
#else
    GTEST_SKIP() << "only the GNU C library's heap is tuned";
#endif
}

// Swap-chain frames and their capture as PNG files, numbered from the
// process's first presented frame.
TEST_F(GpuDeviceTest, PresentedFramesAreCapturedAsNumberedPngFiles) {
    ASSERT_NO_FATAL_FAILURE(Open());
    testsupport::CTempDir folder;
    setenv("TOVAR_FRAME_DIR", folder.NativePath().c_str(), 1);
    auto& device = scene.Device();
    SSwapChainDesc desc;
    desc.width = 40;
    desc.height = 30;
    auto swapChain = device.CreateSwapChain(desc);
    ASSERT_NE(swapChain, nullptr);
    auto view = device.CreateRenderTargetView(swapChain->GetBuffer());
    const float blue[4] = {0, 0, 1, 1};
    device.ClearRenderTargetView(view, blue);
    // A red band over the top ten rows.
    scene.targetView = view;
    scene.width = 40;
    scene.height = 30;
    device.OMSetRenderTargets(view, nullptr);
    device.RSSetViewports({0, 0, 40, 30, 0, 1});
    scene.FillRect(0, 0, 40, 10, kRed);
    ASSERT_EQ(device.Present(swapChain, 0, 0), kPresentOk);
    const uint64_t first = CGpuDevice::PresentedFrames();
    ASSERT_EQ(device.Present(swapChain, 0, 0), kPresentOk);
    unsetenv("TOVAR_FRAME_DIR");

    for (uint64_t frame : {first, first + 1}) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frame));
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(ReadPngRgba(folder.Native(name), width, height, rgba)) << name;
        EXPECT_EQ(width, 40u);
        EXPECT_EQ(height, 30u);
        EXPECT_TRUE(Near({rgba[0], rgba[1], rgba[2], rgba[3]}, kRed)) << "top row";
        const size_t bottom = (29 * 40) * 4;
        EXPECT_TRUE(Near({rgba[bottom], rgba[bottom + 1], rgba[bottom + 2], rgba[bottom + 3]}, kBlue)) << "bottom row";
    }
    EXPECT_EQ(folder.Names().size(), 2u) << "nothing else, no partial files";
}

// A frame folder that does not exist is reported once, with the folder and
// the system's reason, however many frames follow.
TEST_F(GpuDeviceTest, AMissingFrameFolderIsReportedOnce) {
    ASSERT_NO_FATAL_FAILURE(Open());
    testsupport::CTempDir folder;
    const std::string missing = folder.NativePath() + "/missing";
    setenv("TOVAR_FRAME_DIR", missing.c_str(), 1);
    SSwapChainDesc desc;
    desc.width = 8;
    desc.height = 8;
    auto swapChain = scene.Device().CreateSwapChain(desc);
    ASSERT_NE(swapChain, nullptr);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(scene.Device().Present(swapChain, 0, 0), kPresentOk);
    const std::string reported = testing::internal::GetCapturedStderr();
    unsetenv("TOVAR_FRAME_DIR");
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
    EXPECT_NE(reported.find("TOVAR_FRAME_DIR: frame "), std::string::npos) << reported;
    EXPECT_NE(reported.find(" cannot be written into " + missing + " (No such file or directory)"), std::string::npos)
        << reported;
}

}  // namespace
