// Device textures: mip chains built on the CPU, memory sizes, stage and
// sampler binding with its cache, drawing with each sampler kind, and the
// rebuild after a suspend and resume.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine_draw_fixture.h"
#include "graphics/device_texture.h"

namespace {

using namespace graphicstest;
using graphengined3d11::CTexture;
using platform::gpu::ECall;

using DeviceTexture = CEngineDrawTest;

CTexture* AsDeviceTexture(ITexture* texture) { return static_cast<CTexture*>(texture); }

TEST(MipChain, LevelCountsAndTheBoxHalving) {
    const struct {
        int32_t width, height;
        bool mip;
        int32_t levels;
    } cases[] = {{256, 256, true, 9}, {256, 128, true, 8}, {100, 60, true, 3}, {255, 256, true, 1},
                 {1, 1, true, 1},     {256, 256, false, 1}, {2, 2, true, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(graphengined3d11::MipLevelCount(c.width, c.height, c.mip), c.levels) << c.width << "x" << c.height;

    // Sums 47 and 161 are shifted, not rounded.
    const uint8_t source[2][8] = {{10, 20, 30, 40, 14, 20, 30, 40}, {10, 20, 30, 40, 13, 20, 30, 41}};
    uint8_t half[4] = {};
    ASSERT_TRUE(graphengined3d11::HalveBox(&source[0][0], 8, 2, 2, half, 4, 1, 1));
    EXPECT_EQ(Rgba({half[0], half[1], half[2], half[3]}), (Rgba{11, 20, 30, 40}));
    EXPECT_FALSE(graphengined3d11::HalveBox(&source[0][0], 8, 2, 2, half, 4, 1, 2)) << "not exactly half";
    EXPECT_FALSE(graphengined3d11::HalveBox(&source[0][0], 8, 3, 2, half, 4, 1, 1));
}

// The chain as the upload takes it: every pixel of every level the box
// average of the four below it, across rows whose width the halving takes
// several pixels at a time and those it finishes one by one; a second chain
// reuses the first one's memory.
TEST(MipChain, EveryLevelIsTheBoxHalvingOfTheOneAbove) {
    const int32_t width = 104, height = 20, pitch = 432;  // levels 104x20, 52x10, 26x5
    std::vector<uint8_t> picture(size_t(pitch) * height);
    uint32_t seed = 7;
    for (auto& byte : picture) {
        seed = seed * 1103515245u + 12345u;
        byte = uint8_t(seed >> 24);
    }
    std::vector<graphengined3d11::SMipLevel> chain;
    const int32_t levels = graphengined3d11::MipLevelCount(width, height, true);
    ASSERT_EQ(levels, 3);
    ASSERT_TRUE(graphengined3d11::BuildMipChain(picture.data(), pitch, width, height, levels, chain));
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0].pixels, picture.data());
    for (size_t n = 1; n < chain.size(); ++n) {
        const auto& above = chain[n - 1];
        const auto& level = chain[n];
        ASSERT_EQ(level.width, above.width / 2);
        ASSERT_EQ(level.height, above.height / 2);
        for (int32_t y = 0; y < level.height; ++y)
            for (int32_t x = 0; x < level.width; ++x)
                for (int32_t c = 0; c < 4; ++c) {
                    const auto at = [&](int32_t sx, int32_t sy) {
                        return int32_t(above.pixels[ptrdiff_t{sy} * above.pitch + sx * 4 + c]);
                    };
                    const int32_t sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                                        at(2 * x + 1, 2 * y + 1);
                    ASSERT_EQ(level.pixels[ptrdiff_t{y} * level.pitch + x * 4 + c], sum >> 2)
                        << "level " << n << " at " << x << "," << y;
                }
    }
    const uint8_t* memory = chain[1].pixels;
    ASSERT_TRUE(graphengined3d11::BuildMipChain(picture.data(), pitch, width, height, levels, chain));
    EXPECT_EQ(chain[1].pixels, memory);
    EXPECT_FALSE(graphengined3d11::BuildMipChain(nullptr, pitch, width, height, levels, chain));
}

TEST_F(DeviceTexture, CreateBuildsTheLevelsAndCountsTheMemory) {
    const struct {
        int32_t width, height;
        bool mip;
        uint32_t levels;
        int32_t memory;
    } cases[] = {{256, 256, true, 9, 393216}, {256, 256, false, 1, 262144}, {255, 256, true, 1, 255 * 256 * 6},
                 {100, 60, true, 3, 36000}};
    for (const auto& c : cases) {
        Held<ITexture> texture(engine->CreateTexture());
        auto surface = MakeSurface(c.width, c.height, [](int x, int y) { return Rgba{uint8_t(x), uint8_t(y), 7, 200}; });
        ASSERT_TRUE(texture->Create(surface.Get(), c.mip));
        ASSERT_TRUE(texture->IsCreated());
        EXPECT_EQ(AsDeviceTexture(texture.Get())->Texture()->mipLevels, c.levels) << c.width << "x" << c.height;
        EXPECT_EQ(AsDeviceTexture(texture.Get())->MemorySize(), c.memory);
        EXPECT_EQ(texture->GetWidth(), c.width);
        EXPECT_EQ(texture->GetImageHeight(), c.height);
        EXPECT_TRUE(texture->HasPixels());
        EXPECT_TRUE(texture->HasAlpha());
    }
    Held<ITexture> texture(engine->CreateTexture());
    Held<ISurface> colourOnly(surfacefactory::GetSurfaceFactory()->CreatePixelSurface(4, 4, 32));
    ASSERT_TRUE(texture->Create(colourOnly.Get(), false));
    EXPECT_FALSE(texture->HasAlpha());
    texture->ReleaseResources();
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(texture->GetWidth(), 0);
    EXPECT_EQ(AsDeviceTexture(texture.Get())->MemorySize(), 0);
}

TEST_F(DeviceTexture, StageAndFilterBoundsAndTheSamplerCache) {
    Held<ITexture> texture(engine->CreateTexture());
    Gpu().ResetCalls();
    EXPECT_FALSE(texture->SetToStage(0, 1, 0, false)) << "never created";
    EXPECT_TRUE(AsDeviceTexture(texture.Get())->Restore()) << "nothing to restore";
    EXPECT_EQ(Gpu().Calls().ContextCalls() + Count(ECall::CreateTexture2D), 0u);

    ASSERT_TRUE(texture->Create(MakeSurface(4, 4, [](int, int) { return Rgba{1, 2, 3, 4}; }).Get(), true));
    EXPECT_FALSE(texture->SetToStage(8, 1, 0, false));
    EXPECT_EQ(Count(ECall::PSSetShaderResources) + Count(ECall::PSSetSamplers), 0u);
    EXPECT_FALSE(texture->SetToStage(0, 5, 0, false));
    EXPECT_EQ(Count(ECall::PSSetShaderResources), 1u) << "the view is bound";
    EXPECT_EQ(Count(ECall::PSSetSamplers), 0u) << "no sampler of kind 5";

    EXPECT_TRUE(texture->SetToStage(0, 2, 99, true));
    EXPECT_TRUE(texture->SetToStage(0, 2, 0, true));
    EXPECT_EQ(Count(ECall::PSSetSamplers), 1u);
    EXPECT_TRUE(texture->SetToStage(0, 2, 0, false));
    EXPECT_EQ(Count(ECall::PSSetSamplers), 2u) << "wrapping is another sampler";
    engine->SamplerStates().ResetBindings();
    EXPECT_TRUE(texture->SetToStage(0, 2, 0, false));
    EXPECT_EQ(Count(ECall::PSSetSamplers), 3u);
    EXPECT_EQ(Count(ECall::PSSetShaderResources), 1u);
}

// A 2x2 picture (red, green / blue, white) over a 32x32 quad.
class DeviceTextureDraw : public DeviceTexture {
protected:
    std::vector<uint8_t> DrawTexture(ITexture* texture, int32_t filter, bool clamp, float size = 32,
                                     const std::string& keep = "") {
        EXPECT_TRUE(engine->ClearColor(0xFF000000));
        UsePrograms(true);
        EXPECT_TRUE(texture->SetToStage(0, filter, 0, clamp));
        auto quad = StaticVertices(Quad(0, 0, size, size, kWidth, kHeight));
        EXPECT_TRUE(quad->Bind());
        EXPECT_TRUE(quad->DrawTriangleStrip());
        auto rgba = ReadBackBuffer();
        if (!keep.empty()) Keep(keep, rgba, kWidth, kHeight);
        return rgba;
    }
    // Whether the driver's own anisotropic sampling blends when the picture
    // is magnified: the quad drawn through a sampler made on the device
    // itself, not one of the engine's kinds. Some drivers take the nearest
    // texel there, whatever the magnifying filter says.
    bool DriverBlendsAnisotropicWhenMagnifying(ITexture* texture) {
        using namespace platform::gpu;
        SSamplerDesc desc;
        desc.filter = EFilter::Anisotropic;
        desc.maxAnisotropy = 16;
        const GpuSamplerState sampler = Gpu().CreateSamplerState(desc);
        EXPECT_NE(sampler, nullptr);
        EXPECT_TRUE(engine->ClearColor(0xFF000000));
        UsePrograms(true);
        EXPECT_TRUE(texture->SetToStage(0, 1, 0, true));
        Gpu().PSSetSamplers(0, sampler);
        auto quad = StaticVertices(Quad(0, 0, 32, 32, kWidth, kHeight));
        EXPECT_TRUE(quad->Bind());
        EXPECT_TRUE(quad->DrawTriangleStrip());
        engine->SamplerStates().ResetBindings();
        return Near(At(ReadBackBuffer(), kWidth, 16, 16), {128, 128, 128, 255}, 12);
    }
    Held<ISurface> FourColours() {
        return MakeSurface(2, 2, [](int x, int y) {
            static constexpr Rgba kColours[2][2] = {{Rgba{255, 0, 0, 255}, Rgba{0, 255, 0, 255}},
                                                    {Rgba{0, 0, 255, 255}, Rgba{255, 255, 255, 255}}};
            return kColours[y][x];
        });
    }
};

TEST_F(DeviceTextureDraw, EachSamplerKindDraws) {
    Held<ITexture> texture(engine->CreateTexture());
    ASSERT_TRUE(texture->Create(FourColours().Get(), false));
    // Point: four flat quadrants.
    auto point = DrawTexture(texture.Get(), 0, true, 32, "texture-point");
    EXPECT_TRUE(Near(At(point, kWidth, 0, 0), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(At(point, kWidth, 15, 15), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(At(point, kWidth, 16, 0), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(At(point, kWidth, 0, 31), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(At(point, kWidth, 31, 31), {255, 255, 255, 255}));
    EXPECT_TRUE(Near(At(point, kWidth, 40, 40), {0, 0, 0, 255})) << "outside the quad";

    // Linear and the anisotropic kinds on an upright quad: the centre blends
    // all four texels; the corner is pure when clamping and blends with the
    // far side when wrapping. Where the driver's anisotropic sampling takes
    // the nearest texel when magnifying, those kinds may draw anything from
    // the nearest texel (white at the centre, red at the corner) to the blend.
    const bool anisotropicBlends = DriverBlendsAnisotropicWhenMagnifying(texture.Get());
    auto expectFrom = [](int32_t got, int32_t nearest, int32_t blend, const std::string& what) {
        EXPECT_GE(got, std::min(nearest, blend) - 12) << what;
        EXPECT_LE(got, std::max(nearest, blend) + 12) << what;
    };
    for (int32_t filter : {1, 2, 3, 4}) {
        const bool blends = filter == 1 || anisotropicBlends;
        const std::string kind = std::to_string(filter);
        auto clamped = DrawTexture(texture.Get(), filter, true, 32, "texture-filter-" + kind);
        EXPECT_TRUE(Near(At(clamped, kWidth, 0, 0), {255, 0, 0, 255})) << filter;
        const Rgba centre = At(clamped, kWidth, 16, 16);
        for (size_t channel = 0; channel < 3; ++channel)
            expectFrom(centre[channel], blends ? 128 : 255, 128, kind + ": centre channel " + std::to_string(channel));
        auto wrapped = DrawTexture(texture.Get(), filter, false);
        const Rgba corner = At(wrapped, kWidth, 0, 0);
        expectFrom(corner[0], blends ? 128 : 255, 128, kind + ": red with white and green");
        expectFrom(corner[2], blends ? 128 : 0, 128, kind + ": blue with white");
    }
}

// Drawn at a quarter of its size the picture samples level 2: with the
// switch on, that level's colour; with it off, the average of a 1-pixel
// checkerboard, which only a real chain gives.
TEST_F(DeviceTextureDraw, MipLevelsAreSampledWhenMinified) {
    auto checker = MakeSurface(64, 64, [](int x, int y) {
        const uint8_t v = (x + y) % 2 ? 255 : 0;
        return Rgba{v, v, v, 255};
    });
    Held<ITexture> texture(engine->CreateTexture());
    ASSERT_TRUE(texture->Create(checker.Get(), true));
    auto gray = DrawTexture(texture.Get(), 0, true, 16, "texture-mip-gray");
    EXPECT_TRUE(Near(At(gray, kWidth, 5, 5), {127, 127, 127, 255}));

    engine->SetMipColoring(true);
    const struct {
        float size;
        Rgba colour;
    } levels[] = {{64, {0, 0, 255, 0}}, {32, {0, 255, 0, 0}}, {16, {255, 0, 0, 0}}, {8, {0, 255, 255, 0}}};
    for (const auto& level : levels) {
        auto drawn = DrawTexture(texture.Get(), 0, true, level.size);
        Rgba expected = level.colour;
        const Rgba got = At(drawn, kWidth, 2, 2);
        EXPECT_TRUE(Near({got[0], got[1], got[2], 0}, expected)) << level.size;
    }
}

// Suspend and resume: the texture comes back from the surface it kept and
// draws the same pixels; the switch is read again on the rebuild.
TEST_F(DeviceTextureDraw, SurvivesSuspendAndResume) {
    Held<ITexture> texture(engine->CreateTexture());
    ASSERT_TRUE(texture->Create(FourColours().Get(), true));
    const auto before = DrawTexture(texture.Get(), 0, true);
    ASSERT_TRUE(engine->Suspend());
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(texture->GetWidth(), 2) << "the data stays";
    ASSERT_TRUE(engine->Resume());
    ASSERT_TRUE(texture->IsCreated());
    ASSERT_TRUE(engine->BeginScene());
    const auto after = DrawTexture(texture.Get(), 0, true, 32, "texture-after-resume");
    EXPECT_EQ(before, after);

    // The switch turned while suspended: the texture keeps its surface and
    // the resume builds the coloured chain.
    ASSERT_TRUE(engine->Suspend());
    engine->SetMipColoring(true);
    EXPECT_EQ(texture->GetWidth(), 2);
    ASSERT_TRUE(engine->Resume());
    ASSERT_TRUE(engine->BeginScene());
    const auto coloured = DrawTexture(texture.Get(), 0, true);
    EXPECT_TRUE(Near(At(coloured, kWidth, 3, 3), {0, 0, 255, 0}));
}

}  // namespace
