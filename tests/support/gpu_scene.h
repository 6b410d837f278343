// A headless graphics device with one colour target (and a depth buffer when
// asked), the built-in test programs bound, and helpers to draw in pixel
// coordinates and read the picture back: the fixture of the pixel tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/gpu_device.h"

namespace testsupport {

struct SRgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// The layout of the test programs: POSITION float4, COLOR0 RGBA8, TEXCOORD0.
struct SGpuVertex {
    float x = 0, y = 0, z = 0, w = 1;
    uint8_t color[4] = {0, 0, 0, 0};
    float u = 0, v = 0;
};
static_assert(sizeof(SGpuVertex) == 28);

class CGpuScene {
public:
    // False (with the reason in Error()) when the device or target cannot be
    // made. Binds the target, a full viewport, the colour programs (key 0)
    // and the layout. With a window, the device is the window's and the
    // target is the buffer of a swap chain (see Present).
    bool Open(uint32_t width, uint32_t height, uint32_t sampleCount = 1, bool depth = false,
              platform::WindowHandle window = nullptr);
    int32_t Present();
    platform::gpu::CGpuDevice& Device() { return *m_device; }
    const std::string& Error() const { return m_error; }

    // A vertex at a pixel position (top-left origin), depth z in 0..1.
    SGpuVertex At(float x, float y, SRgba color, float z = 0, float u = 0, float v = 0) const;
    // Uploads the vertices into a fresh buffer and draws them all.
    void Draw(const std::vector<SGpuVertex>& vertices, platform::gpu::ETopology topology);
    // An axis-aligned rectangle as two clockwise triangles.
    void FillRect(float left, float top, float right, float bottom, SRgba color, float z = 0);
    void Clear(SRgba color);

    // The target as RGBA8 (multisampled targets resolved), and one pixel of it.
    bool Read();
    SRgba Pixel(uint32_t x, uint32_t y) const;
    // Writes the last read picture as PNG (for looking at it).
    bool Save(const std::string& path) const;

    uint32_t width = 0, height = 0;
    platform::gpu::GpuSwapChain swapChain;
    platform::gpu::GpuTexture target;
    platform::gpu::GpuRenderTargetView targetView;
    platform::gpu::GpuTexture depthBuffer;
    platform::gpu::GpuDepthStencilView depthView;
    platform::gpu::GpuShader vertexShader, pixelShader;
    platform::gpu::GpuInputLayout layout;
    std::vector<uint8_t> picture;

private:
    std::unique_ptr<platform::gpu::CGpuDevice> m_device;
    std::string m_error;
};

// Channels within tolerance levels of each other.
bool Near(SRgba actual, SRgba expected, int tolerance = 2);
// Whether the device draws 4-sample targets of the format: a software
// rasteriser may have no multisampling at all, and what the tests ask of it
// is then what a device without it does.
bool DrawsFourSamples(platform::gpu::CGpuDevice& device,
                      platform::gpu::EFormat format = platform::gpu::EFormat::R8G8B8A8_Unorm);
std::string Describe(SRgba color);

}  // namespace testsupport
