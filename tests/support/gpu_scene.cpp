/*
 * Draws small scenes on a GPU device and reads their pixels back. Open must succeed first, since
 * it makes the device, target, shaders and layout the other calls use. At turns pixel positions
 * into clip coordinates, FillRect feeds such vertices to Draw, and Read copies the target into
 * picture. Pixel and Save work on that copy, so anything drawn later shows only after another
 * Read.
 */
#include "support/gpu_scene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/gpu/png_file.h"
#include "platform/gpu/shader_library.h"

namespace testsupport {

using namespace platform::gpu;

bool CGpuScene::Open(uint32_t sceneWidth, uint32_t sceneHeight, uint32_t sampleCount, bool depth,
                     platform::WindowHandle window) {
    width = sceneWidth;
    height = sceneHeight;
#if defined(__SANITIZE_THREAD__)
    // llvmpipe's worker threads synchronise in code the thread checker does
    // not see, which it reports as races of its own; rasterising on the
    // calling thread keeps the check to our code.
    setenv("LP_NUM_THREADS", "0", 0);
#endif
    m_device = CGpuDevice::Create(window, &m_error);
    if (!m_device) return false;
    STexture2DDesc desc;
    desc.width = width;
    desc.height = height;
    desc.sampleCount = sampleCount;
    // Only a single-sampled target is also made bindable as a shader resource.
    desc.bindFlags = kBindRenderTarget | (sampleCount > 1 ? 0 : kBindShaderResource);
    if (window) {
        // A missing swap chain gets no message of its own; the check of targetView below covers
        // both ways of making the target.
        swapChain = m_device->CreateSwapChain({width, height, EFormat::R8G8B8A8_Unorm, sampleCount, 0});
        if (swapChain) target = swapChain->GetBuffer();
    } else {
        target = m_device->CreateTexture2D(desc, nullptr);
    }
    targetView = m_device->CreateRenderTargetView(target);
    if (!targetView) {
        m_error = "no colour target";
        return false;
    }
    if (depth) {
        // Reuses desc so that the depth buffer keeps the colour target's size and sample count,
        // which must match when both are bound together.
        desc.format = EFormat::D24_Unorm_S8_Uint;
        desc.bindFlags = kBindDepthStencil;
        depthBuffer = m_device->CreateTexture2D(desc, nullptr);
        depthView = m_device->CreateDepthStencilView(depthBuffer);
        if (!depthView) {
            m_error = "no depth buffer";
            return false;
        }
    }
    const char blob[] = "test";
    // sizeof counts the terminating zero, so five bytes are passed.
    vertexShader = m_device->CreateVertexShader(EShaderFamily::Test, kTestShaderColor, blob, sizeof blob);
    pixelShader = m_device->CreatePixelShader(EShaderFamily::Test, kTestShaderColor, blob, sizeof blob);
    // The last number is the byte offset: 16 bytes of position, 4 of colour, then the texture
    // coordinates at 20. These must agree with the memory layout of SGpuVertex, whose size Draw
    // passes as the stride.
    const SInputElement elements[] = {{0, EFormat::R32G32B32A32_Float, 0},
                                      {4, EFormat::R8G8B8A8_Unorm, 16},
                                      {6, EFormat::R32G32_Float, 20}};
    layout = m_device->CreateInputLayout(elements, 3, vertexShader);
    if (!vertexShader || !pixelShader || !layout) {
        m_error = "the test programs do not build";
        return false;
    }
    m_device->OMSetRenderTargets(targetView, depthView);
    m_device->RSSetViewports({0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1});
    m_device->VSSetShader(vertexShader);
    m_device->PSSetShader(pixelShader);
    m_device->IASetInputLayout(layout);
    // No depth test unless a test asks for one.
    m_device->OMSetDepthStencilState(m_device->CreateDepthStencilState({false, false, EComparison::LessEqual}), 0);
    return true;
}

SGpuVertex CGpuScene::At(float x, float y, SRgba color, float z, float u, float v) const {
    SGpuVertex vertex;
    // Maps pixels to the range -1 to 1 and flips y, as clip space points up: at width 200, x 0,
    // 100 and 200 become -1, 0 and 1, while y 0 becomes 1. Whole numbers are pixel edges, so a
    // rectangle from 10 to 20 covers pixels 10 to 19.
    vertex.x = x / static_cast<float>(width) * 2.0f - 1.0f;
    vertex.y = 1.0f - y / static_cast<float>(height) * 2.0f;
    vertex.z = z;
    vertex.color[0] = color.r;
    vertex.color[1] = color.g;
    vertex.color[2] = color.b;
    vertex.color[3] = color.a;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

void CGpuScene::Draw(const std::vector<SGpuVertex>& vertices, ETopology topology) {
    SBufferDesc desc;
    desc.byteWidth = static_cast<uint32_t>(vertices.size() * sizeof(SGpuVertex));
    // An immutable buffer takes its contents at creation, so each call makes a new one.
    desc.usage = EUsage::Immutable;
    desc.bindFlags = kBindVertexBuffer;
    const SSubresourceData data{vertices.data(), 0};
    GpuBuffer buffer = m_device->CreateBuffer(desc, &data);
    m_device->IASetVertexBuffers(buffer, sizeof(SGpuVertex), 0);
    m_device->IASetPrimitiveTopology(topology);
    m_device->Draw(static_cast<uint32_t>(vertices.size()), 0);
}

void CGpuScene::FillRect(float left, float top, float right, float bottom, SRgba color, float z) {
    // Two triangles share the diagonal from top right to bottom left, and both run clockwise on
    // screen, so culling treats them alike.
    Draw({At(left, top, color, z), At(right, top, color, z), At(left, bottom, color, z), At(right, top, color, z),
          At(right, bottom, color, z), At(left, bottom, color, z)},
         ETopology::TriangleList);
}

void CGpuScene::Clear(SRgba color) {
    const float rgba[4] = {color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f};
    m_device->ClearRenderTargetView(targetView, rgba);
}

// Needs a scene opened with a window, as Open makes a swap chain only then.
int32_t CGpuScene::Present() { return m_device->Present(swapChain, 0, 0); }

bool CGpuScene::Read() { return m_device->ReadBack(target, picture); }

SRgba CGpuScene::Pixel(uint32_t x, uint32_t y) const {
    // Four bytes per pixel, rows without padding: at width 100, pixel (3, 2) starts at byte 812.
    // The check below covers the whole picture, not the row, so x must be below width. Before the
    // first Read the answer is a default colour.
    const size_t at = (size_t{y} * width + x) * 4;
    if (at + 4 > picture.size()) return {};
    return {picture[at], picture[at + 1], picture[at + 2], picture[at + 3]};
}

bool CGpuScene::Save(const std::string& path) const { return WritePngRgba(path, width, height, picture); }

// The tolerance is inclusive and applies to each channel alone: with 2, 100 matches 102 but not
// 103.
bool Near(SRgba actual, SRgba expected, int tolerance) {
    return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
           std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance;
}

bool DrawsFourSamples(CGpuDevice& device, EFormat format) {
    uint32_t levels = 0;
    // A failed query fails the test without ending it; levels starts at 0.
    EXPECT_TRUE(device.CheckMultisampleQualityLevels(format, 4, levels)) << "the device cannot say";
    return levels > 0;
}

std::string Describe(SRgba color) {
    char text[40];
    std::snprintf(text, sizeof text, "(%d, %d, %d, %d)", color.r, color.g, color.b, color.a);
    return text;
}

}  // namespace testsupport
