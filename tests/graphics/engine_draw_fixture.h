// Drawing through the engine's own resources: the device's test programs
// (position, colour, texture coordinates: element codes 0, 4, 6, 28 bytes a
// vertex), quads in engine vertex buffers, pictures read back as RGBA8 and
// kept as PNG files for looking at.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graph_engine_test_fixture.h"
#include "graphics/surface_factory.h"
#include "platform/gpu/png_file.h"
#include "platform/gpu/shader_library.h"

namespace graphicstest {

struct STestVertex {
    float x, y, z, w;
    uint8_t color[4];
    float u, v;
};
static_assert(sizeof(STestVertex) == 28);

inline constexpr int32_t kTestVertexCodes[] = {0, 4, 6};

using Rgba = std::array<uint8_t, 4>;

// Counted interface pointers that release themselves, for tests.
template <class T>
using Held = common::CInterfacePtr<T>;

// A surface of the given size that holds no pixels: no texture can be built
// from it (and none is tried when a side is below 1).
class CPixellessSurface final : public common::SuicideRefCounter<ISurface> {
public:
    CPixellessSurface(int32_t width, int32_t height) : m_width(width), m_height(height) {}
    uint8_t* GetPixelAddress(int32_t, int32_t) override { return nullptr; }
    uint8_t* GetExtraPlaneAddress(int32_t, int32_t) override { return nullptr; }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    int32_t GetBitsPerPixel() override { return 32; }
    int32_t GetPitch() override { return m_width * 4; }
    int32_t GetExtraPlanePitch() override { return 0; }
    bool HasPixels() override { return false; }
    bool HasAlpha() override { return false; }

private:
    int32_t m_width, m_height;
};

class CEngineDrawTest : public CGraphEngineTest {
protected:
    void SetUp() override {
        CGraphEngineTest::SetUp();
        if (HasFatalFailure()) return;
        surfacefactory::CreateSurfaceFactory();
        ASSERT_TRUE(engine->Create());
        ASSERT_TRUE(engine->BeginScene());
        // A new back buffer holds whatever the driver's memory held (one
        // rasteriser zero-fills it, another does not): the tests start from
        // a cleared one and count only their own calls.
        ASSERT_TRUE(engine->ClearColor(0));
        Gpu().ResetCalls();
    }
    void TearDown() override {
        vertexShader.reset();
        pixelShader.reset();
        layout.reset();
        CGraphEngineTest::TearDown();
        surfacefactory::DestroySurfaceFactory();
    }

    uint64_t Count(platform::gpu::ECall call) { return Gpu().Calls()[call]; }

    // The test programs: vertex colour, or vertex colour times the texture
    // of stage 0. Made again after the device is rebuilt.
    void UsePrograms(bool textured) {
        using namespace platform::gpu;
        const char blob[] = "t";
        const uint32_t pixelKey = textured ? kTestShaderTextured : kTestShaderColor;
        vertexShader = Gpu().CreateVertexShader(EShaderFamily::Test, kTestShaderColor, blob, sizeof blob);
        pixelShader = Gpu().CreatePixelShader(EShaderFamily::Test, pixelKey, blob, sizeof blob);
        const SInputElement elements[] = {{0, EFormat::R32G32B32A32_Float, 0},
                                          {4, EFormat::R8G8B8A8_Unorm, 16},
                                          {6, EFormat::R32G32_Float, 20}};
        layout = Gpu().CreateInputLayout(elements, 3, vertexShader);
        ASSERT_TRUE(vertexShader && pixelShader && layout);
        engine->BindVertexShader(vertexShader);
        engine->BindPixelShader(pixelShader);
        engine->BindInputLayout(layout);
    }

    // A quad over pixels [left, right) x [top, bottom) of a target of the
    // given size, as a strip, texture coordinates 0..u1, 0..v1.
    static std::vector<STestVertex> Quad(float left, float top, float right, float bottom, int32_t width,
                                         int32_t height, Rgba color = {255, 255, 255, 255}, float u1 = 1, float v1 = 1) {
        auto cx = [width](float x) { return x / static_cast<float>(width) * 2.0f - 1.0f; };
        auto cy = [height](float y) { return 1.0f - y / static_cast<float>(height) * 2.0f; };
        std::vector<STestVertex> quad = {{cx(left), cy(top), 0, 1, {}, 0, 0},
                                         {cx(right), cy(top), 0, 1, {}, u1, 0},
                                         {cx(left), cy(bottom), 0, 1, {}, 0, v1},
                                         {cx(right), cy(bottom), 0, 1, {}, u1, v1}};
        for (auto& vertex : quad) std::memcpy(vertex.color, color.data(), 4);
        return quad;
    }

    // An engine vertex buffer holding the vertices (static).
    Held<IVertexBuffer> StaticVertices(const std::vector<STestVertex>& vertices) {
        Held<IVertexBuffer> buffer(engine->CreateVertexBuffer());
        EXPECT_TRUE(buffer->CreateStatic(static_cast<int32_t>(vertices.size()), kTestVertexCodes, 3, vertices.data()));
        return buffer;
    }

    // A 32-bit surface from the factory, filled by f(x, y).
    template <class F>
    Held<ISurface> MakeSurface(int32_t width, int32_t height, F&& f) {
        Held<ISurface> surface(surfacefactory::GetSurfaceFactory()->CreateSurface(width, height, 32));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const Rgba c = f(x, y);
                std::memcpy(surface->GetPixelAddress(x, y), c.data(), 4);
            }
        return surface;
    }

    static Rgba At(const std::vector<uint8_t>& rgba, int32_t width, int32_t x, int32_t y) {
        const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
    }
    static Rgba SurfaceAt(ISurface* surface, int32_t x, int32_t y) {
        Rgba c;
        std::memcpy(c.data(), surface->GetPixelAddress(x, y), 4);
        return c;
    }

    // With TOVAR_SCREENSHOT_DIR set, the picture is kept there as name.png.
    static void Keep(const std::string& name, const std::vector<uint8_t>& rgba, int32_t width, int32_t height) {
        const char* folder = std::getenv("TOVAR_SCREENSHOT_DIR");
        if (folder && *folder)
            platform::gpu::WritePngRgba(std::string(folder) + "/" + name + ".png", static_cast<uint32_t>(width),
                                        static_cast<uint32_t>(height), rgba);
    }

    platform::gpu::GpuShader vertexShader, pixelShader;
    platform::gpu::GpuInputLayout layout;
};

// Each channel within two levels.
inline ::testing::AssertionResult Near(const Rgba& actual, const Rgba& expected, int tolerance = 2) {
    for (int c = 0; c < 4; ++c)
        if (std::abs(int(actual[c]) - int(expected[c])) > tolerance)
            return ::testing::AssertionFailure()
                   << "(" << int(actual[0]) << ", " << int(actual[1]) << ", " << int(actual[2]) << ", "
                   << int(actual[3]) << ") is not (" << int(expected[0]) << ", " << int(expected[1]) << ", "
                   << int(expected[2]) << ", " << int(expected[3]) << ")";
    return ::testing::AssertionSuccess();
}

}  // namespace graphicstest
