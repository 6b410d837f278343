// Render textures: format kinds, memory sizes, Begin and End restoring what
// was bound, read-back into surfaces of every kind, the multisample resolve,
// and the re-creation after a suspend and resume.
#include <gtest/gtest.h>

#include "engine_draw_fixture.h"
#include "graphics/render_target.h"
#include "support/gpu_scene.h"

namespace {

using namespace graphicstest;
using graphengined3d11::CRenderTarget;
using platform::gpu::ECall;

using RenderTexture = CEngineDrawTest;

CRenderTarget* AsTarget(IRenderTexture* target) { return static_cast<CRenderTarget*>(target); }

TEST_F(RenderTexture, KindsFormatsAndMemory) {
    const struct {
        int32_t kind, level;
        int32_t memory;  // -1: refused
    } cases[] = {{1, 0, 10 * 6 * 4}, {2, 0, 10 * 6 * 8}, {3, 0, 10 * 6 * 4},
                 {4, 0, 10 * 6 * 4}, {1, 2, 10 * 6 * 16}, {5, 0, -1},
                 {0, 0, -1}};
    for (const auto& c : cases) {
        Held<IRenderTexture> target(engine->CreateRenderTarget());
        const bool made = target->CreateTarget(10, 6, 1, c.kind, c.level, false);
        EXPECT_EQ(made, c.memory >= 0) << c.kind;
        EXPECT_EQ(AsTarget(target.Get())->MemorySize(), c.memory >= 0 ? c.memory : 0) << c.kind;
        EXPECT_EQ(target->GetWidth(), made ? 10 : 0) << c.kind;
        EXPECT_EQ(target->IsCreated(), made);
        EXPECT_EQ(target->HasAlpha(), made);
        EXPECT_FALSE(target->Create(nullptr, false)) << "never from a surface";
    }
    Held<IRenderTexture> big(engine->CreateRenderTarget());
    ASSERT_TRUE(big->CreateTarget(1280, 720, 1, 1, 0, false));
    EXPECT_EQ(AsTarget(big.Get())->MemorySize(), 3686400);
}

// Begin and End put back exactly what was bound, an absent depth buffer
// included, and nest.
TEST_F(RenderTexture, BeginAndEndRestoreTheTargetsAndViewport) {
    Held<IRenderTexture> outer(engine->CreateRenderTarget()), inner(engine->CreateRenderTarget());
    ASSERT_TRUE(outer->CreateTarget(32, 16, 1, 1, 0, false));
    ASSERT_TRUE(inner->CreateTarget(8, 8, 1, 1, 0, false));
    auto& device = engine->Device();
    EXPECT_FALSE(outer->End()) << "not begun";
    ASSERT_TRUE(device.SetRenderTargets(device.BackBufferView(), nullptr));
    const auto backViewport = Gpu().RSGetViewports();

    ASSERT_TRUE(outer->Begin());
    EXPECT_FALSE(outer->Begin()) << "twice";
    EXPECT_EQ(device.CurrentTargetView(), AsTarget(outer.Get())->TargetView());
    EXPECT_EQ(Gpu().RSGetViewports().width, 32.0f);
    ASSERT_TRUE(engine->ClearColor(0xFF0000FF));
    ASSERT_TRUE(inner->Begin());
    EXPECT_EQ(Gpu().RSGetViewports().width, 8.0f);
    ASSERT_TRUE(engine->ClearColor(0xFFFF0000));
    ASSERT_TRUE(inner->End());
    EXPECT_EQ(device.CurrentTargetView(), AsTarget(outer.Get())->TargetView());
    EXPECT_EQ(device.CurrentDepthView(), AsTarget(outer.Get())->DepthView());
    EXPECT_EQ(Gpu().RSGetViewports().width, 32.0f);
    ASSERT_TRUE(outer->End());
    EXPECT_EQ(device.CurrentTargetView(), device.BackBufferView());
    EXPECT_EQ(device.CurrentDepthView(), nullptr) << "no depth was bound before";
    EXPECT_EQ(Gpu().RSGetViewports().width, backViewport.width);

    Held<ISurface> picture(surfacefactory::GetSurfaceFactory()->CreateSurface(8, 8, 32));
    ASSERT_TRUE(inner->ReadBack(picture.Get()));
    EXPECT_EQ(SurfaceAt(picture.Get(), 7, 7), (Rgba{255, 0, 0, 255}));
}

// Every kind reads back as RGBA8 rows of width x 4 bytes; the rest of a
// wider surface row is left alone, and a size mismatch is refused.
TEST_F(RenderTexture, ReadBackGivesRGBA8WhateverTheKind) {
    const struct {
        int32_t kind;
        Rgba expected;
    } cases[] = {{1, {64, 128, 255, 128}}, {2, {64, 128, 255, 128}}, {3, {64, 128, 0, 255}}, {4, {64, 0, 0, 255}}};
    for (const auto& c : cases) {
        Held<IRenderTexture> target(engine->CreateRenderTarget());
        ASSERT_TRUE(target->CreateTarget(6, 4, 1, c.kind, 0, false));
        ASSERT_TRUE(target->Begin());
        ASSERT_TRUE(engine->ClearColor(0x804080FF));
        ASSERT_TRUE(target->End());
        // A 6-pixel picture in a surface whose pitch holds 8.
        Held<ISurface> surface(surfacefactory::GetSurfaceFactory()->CreateSurface(6, 4, 32));
        ASSERT_GE(surface->GetPitch(), 32);
        std::memset(surface->GetPixelAddress(0, 0), 0xAB, size_t(surface->GetPitch()) * 4);
        ASSERT_TRUE(target->ReadBack(surface.Get())) << c.kind;
        EXPECT_TRUE(Near(SurfaceAt(surface.Get(), 0, 0), c.expected, 1)) << c.kind;
        EXPECT_TRUE(Near(SurfaceAt(surface.Get(), 5, 3), c.expected, 1)) << c.kind;
        EXPECT_EQ(SurfaceAt(surface.Get(), 6, 0), (Rgba{0xAB, 0xAB, 0xAB, 0xAB})) << "past the width";

        Held<ISurface> narrow(surfacefactory::GetSurfaceFactory()->CreateSurface(5, 4, 32));
        EXPECT_FALSE(target->ReadBack(narrow.Get()));
    }
}

// Four samples: a triangle edge through pixels resolves to the average of
// covered and uncovered samples, and the read-back shows the last End.
TEST_F(RenderTexture, MultisampledTargetsResolveAtEnd) {
    if (!testsupport::DrawsFourSamples(Gpu())) GTEST_SKIP() << "no 4-sample targets here";
    Held<IRenderTexture> target(engine->CreateRenderTarget());
    ASSERT_TRUE(target->CreateTarget(16, 16, 1, 1, 2, false));
    ASSERT_TRUE(AsTarget(target.Get())->IsMultisampled());
    EXPECT_EQ(AsTarget(target.Get())->MultisampleTexture()->Desc().sampleCount, 4u);
    EXPECT_EQ(AsTarget(target.Get())->MemorySize(), 16 * 16 * 4 * 4);
    ASSERT_TRUE(target->Begin());
    ASSERT_TRUE(engine->ClearColor(0xFF000000));
    UsePrograms(false);
    // The lower-left half of the target, cut along the diagonal.
    const auto quad = Quad(0, 0, 16, 16, 16, 16, {255, 255, 255, 255});
    auto triangle = StaticVertices({quad[0], quad[3], quad[2]});
    ASSERT_TRUE(triangle->Bind());
    ASSERT_TRUE(triangle->DrawTriangles(0, 1));
    Gpu().ResetCalls();
    ASSERT_TRUE(target->End());
    EXPECT_EQ(Count(ECall::ResolveSubresource), 1u);

    Held<ISurface> surface(surfacefactory::GetSurfaceFactory()->CreateSurface(16, 16, 32));
    ASSERT_TRUE(target->ReadBack(surface.Get()));
    std::vector<uint8_t> rgba(16 * 16 * 4);
    for (int32_t y = 0; y < 16; ++y) std::memcpy(&rgba[size_t(y) * 64], surface->GetPixelAddress(0, y), 64);
    Keep("msaa-resolved", rgba, 16, 16);
    EXPECT_TRUE(Near(SurfaceAt(surface.Get(), 2, 12), {255, 255, 255, 255}));
    EXPECT_TRUE(Near(SurfaceAt(surface.Get(), 12, 2), {0, 0, 0, 255}));
    const Rgba edge = SurfaceAt(surface.Get(), 7, 7);
    EXPECT_GT(edge[0], 20) << "partly covered";
    EXPECT_LT(edge[0], 235) << "partly covered";
}

// A suspend and resume makes each render texture again from its recorded
// arguments, the multisample level included; a failed one stays empty.
TEST_F(RenderTexture, RecreatedAfterSuspendAndResume) {
    Held<IRenderTexture> target(engine->CreateRenderTarget()), failed(engine->CreateRenderTarget());
    ASSERT_TRUE(target->CreateTarget(12, 10, 1, 2, 2, true));
    EXPECT_FALSE(failed->CreateTarget(12, 10, 1, 5, 0, false));
    ASSERT_TRUE(target->Begin()) << "left rendering: the loss ends it";
    ASSERT_TRUE(engine->Suspend());
    EXPECT_FALSE(target->IsCreated());
    EXPECT_FALSE(AsTarget(target.Get())->IsRendering());
    ASSERT_TRUE(engine->Resume());
    ASSERT_TRUE(target->IsCreated());
    EXPECT_EQ(target->GetWidth(), 12);
    EXPECT_EQ(AsTarget(target.Get())->Level(), 2);
    EXPECT_EQ(AsTarget(target.Get())->IsMultisampled(),
              testsupport::DrawsFourSamples(Gpu(), platform::gpu::EFormat::R16G16B16A16_Float));
    EXPECT_EQ(AsTarget(target.Get())->ColorTexture()->Desc().format, platform::gpu::EFormat::R16G16B16A16_Float);
    EXPECT_FALSE(failed->IsCreated());

    // Sampled like any texture, and unbound again.
    ASSERT_TRUE(engine->BeginScene());
    Gpu().ResetCalls();
    EXPECT_TRUE(target->SetToStage(3, 1, 0, true));
    EXPECT_TRUE(target->UnbindStage(3));
    EXPECT_EQ(Count(ECall::PSSetShaderResources), 2u);
    EXPECT_FALSE(target->UnbindStage(8));
}

}  // namespace
