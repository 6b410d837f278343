/*
 * Builds an off-screen colour target with its depth buffer, redirects drawing into it and copies
 * the result out as RGBA8. CreateTarget makes the textures and views and records its arguments,
 * from which Restore can build them again after ReleaseDeviceObjects. Drawing goes between Begin,
 * which saves the targets bound at that moment, and End, which puts them back and, with
 * multisampling, resolves into the plain texture. Sampling and ReadBack use that plain texture, so
 * they see multisampled drawing only after End.
 */
#include "graphics/render_target.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/device_texture.h"
#include "graphics/graph_engine.h"

namespace graphengined3d11 {

using namespace platform::gpu;

EFormat RenderTextureFormat(int32_t kind) {
    switch (kind) {
        case kRenderTextureRGBA8: return EFormat::R8G8B8A8_Unorm;
        case kRenderTextureRGBA16Float: return EFormat::R16G16B16A16_Float;
        case kRenderTextureRG16Float: return EFormat::R16G16_Float;
        case kRenderTextureR32Float: return EFormat::R32_Float;
        default: return EFormat::Unknown;
    }
}

namespace {

// Widens a 16-bit float by hand: 1 sign bit, 5 exponent bits, 10 mantissa bits. Normal values get
// their implicit leading bit back through 0x400, so 0x3800 has exponent 14 and gives 1024 * 2^-11
// = 0.5. Exponent 0 has no such bit and scales the bare mantissa by 2^-24.
float RenderTargetHalfToFloat(uint16_t half) {
    const int exponent = (half >> 10) & 0x1F;
    const int mantissa = half & 0x3FF;
    float value;
    if (exponent == 0)
        value = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31)
        value = mantissa ? NAN : INFINITY;
    else
        value = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
    return (half & 0x8000) ? -value : value;
}

uint8_t RenderTargetUnitToByte(float value) {
    if (!(value > 0.0f)) return 0;  // NaN too
    if (value >= 1.0f) return 255;
    // Adding 0.5 turns the truncating cast into rounding: 0.5 becomes 127.5 + 0.5 = 128.
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

}  // namespace

bool ConvertPixelToRGBA8(EFormat format, const uint8_t* pixel, uint8_t rgba[4]) {
    uint16_t halves[4];
    float single;
    switch (format) {
        case EFormat::R8G8B8A8_Unorm: std::memcpy(rgba, pixel, 4); return true;
        case EFormat::R16G16B16A16_Float:
            // The pixel is a plain byte pointer, so memcpy reads it without relying on its
            // alignment.
            std::memcpy(halves, pixel, 8);
            for (int c = 0; c < 4; ++c) rgba[c] = RenderTargetUnitToByte(RenderTargetHalfToFloat(halves[c]));
            return true;
        case EFormat::R16G16_Float:
            std::memcpy(halves, pixel, 4);
            rgba[0] = RenderTargetUnitToByte(RenderTargetHalfToFloat(halves[0]));
            rgba[1] = RenderTargetUnitToByte(RenderTargetHalfToFloat(halves[1]));
            rgba[2] = 0;
            rgba[3] = 255;
            return true;
        case EFormat::R32_Float:
            std::memcpy(&single, pixel, 4);
            rgba[0] = RenderTargetUnitToByte(single);
            rgba[1] = rgba[2] = 0;
            rgba[3] = 255;
            return true;
        default: return false;
    }
}

CRenderTarget::~CRenderTarget() { ReleaseResources(); }

GpuTexture CRenderTarget::CreateColorTexture(uint32_t sampleCount, uint32_t quality) const {
    STexture2DDesc desc;
    desc.width = static_cast<uint32_t>(m_width);
    desc.height = static_cast<uint32_t>(m_height);
    desc.mipLevels = 1;
    desc.format = m_format;
    desc.sampleCount = sampleCount;
    desc.sampleQuality = quality;
    desc.usage = EUsage::Default;
    // A multisampled texture is never sampled: it is resolved into the
    // plain one first.
    desc.bindFlags = sampleCount > 1 ? kBindRenderTarget : kBindShaderResource | kBindRenderTarget;
    return m_engine->GetDevice()->CreateTexture2D(desc, nullptr);
}

bool CRenderTarget::CreateTarget(int32_t width, int32_t height, int32_t third, int32_t kind, int32_t level,
                                 bool flag) {
    // The old target goes even if the new arguments are then refused. Restore passes this object's
    // own members, which this call zeroes; that works because the parameters are copies.
    ReleaseResources();
    GpuDevice* device = m_engine ? m_engine->GetDevice() : nullptr;
    const EFormat format = RenderTextureFormat(kind);
    if (!device || format == EFormat::Unknown || width < 1 || height < 1) return false;
    // The size is set first: the texture makers read it; any failure below
    // goes back to an empty render texture.
    m_width = width;
    m_height = height;
    m_format = format;
    auto fail = [this] {
        ReleaseResources();
        return false;
    };

    uint32_t count = 1, quality = 0;
    NegotiateSampleCount(device, format, SamplesOfLevel(level), count, quality);
    // Follows the negotiated count, not the requested level: with a count of 1 there is no twin
    // texture and End has nothing to resolve.
    m_multisampled = count != 1;
    if (m_multisampled && !(m_multisampleTexture = CreateColorTexture(count, quality))) return fail();
    if (!(m_colorTexture = CreateColorTexture(1, 0))) return fail();
    if (!(m_shaderView = device->CreateShaderResourceView(m_colorTexture))) return fail();
    // Drawing goes to the twin when there is one, while the shader view stays on the plain
    // texture.
    if (!(m_targetView = device->CreateRenderTargetView(m_multisampled ? m_multisampleTexture : m_colorTexture)))
        return fail();
    // Depth takes the negotiated count and quality because colour and depth views bound together
    // must agree in both.
    if (!(m_depthTexture = device->CreateTexture2D(DepthBufferDesc(width, height, count, quality), nullptr)))
        return fail();
    if (!(m_depthView = device->CreateDepthStencilView(m_depthTexture))) return fail();
    m_viewport.Attach(m_engine->CreateViewport());
    if (!m_viewport.IsValid()) return fail();
    m_viewport->Set(0, 0, width, height, 0.0f, 1.0f);

    m_third = third;
    m_kind = kind;
    m_level = level;
    m_flag = flag;
    // Computed in 64 bits, then narrowed. A 1024 x 1024 RGBA16 float target counts 8388608 bytes,
    // or 33554432 with a nonzero level. The depth buffer is not included.
    const int64_t bytes = int64_t{width} * height * (kind == kRenderTextureRGBA16Float ? 8 : 4);
    m_memorySize = static_cast<int32_t>(level != 0 ? bytes * 4 : bytes);
    return true;
}

// Also forgets the description, unlike ReleaseDeviceObjects; a width of 0 is what marks the render
// texture as empty.
void CRenderTarget::ReleaseResources() {
    ReleaseDeviceObjects();
    m_width = m_height = m_third = m_kind = m_level = 0;
    m_flag = m_multisampled = false;
    m_format = EFormat::Unknown;
    m_memorySize = 0;
}

bool CRenderTarget::ReleaseDeviceObjects() {
    // Must come first: a target released in mid-pass hands the device back its earlier targets,
    // and End needs the viewport and saved views that are dropped below.
    End();
    m_viewport.Reset();
    m_savedTarget.reset();
    m_savedDepth.reset();
    m_depthView.reset();
    m_depthTexture.reset();
    m_targetView.reset();
    m_multisampleTexture.reset();
    m_shaderView.reset();
    m_colorTexture.reset();
    m_rendering = false;
    return true;
}

bool CRenderTarget::Restore() {
    // An empty render texture counts as success, since the registry's walk stops at the first
    // false and would leave later resources unrestored.
    if (m_width <= 0) return true;
    return CreateTarget(m_width, m_height, m_third, m_kind, m_level, m_flag);
}

void CRenderTarget::DetachEngine() {
    // Before the pointer is cleared, because End reaches the device through m_engine.
    ReleaseDeviceObjects();
    m_engine = nullptr;
}

bool CRenderTarget::SetToStage(int32_t stage, int32_t filter, int32_t, bool clamp) {
    return BindViewToStage(m_engine, m_shaderView, stage, filter, clamp);
}

bool CRenderTarget::UnbindStage(int32_t stage) {
    return m_engine && m_engine->Device().SetShaderResource(static_cast<uint32_t>(stage), nullptr);
}

// Refuses a second Begin on the same target. Different targets may nest, each keeping what it
// found bound, provided their End calls come in reverse order.
bool CRenderTarget::Begin() {
    if (m_rendering || !m_targetView || !m_engine || !m_engine->GetContext()) return false;
    // What the device has bound, not what the cache remembers: the two
    // differ only after someone bound targets behind the cache's back.
    GpuRenderTargetView target;
    GpuDepthStencilView depth;
    m_engine->GetContext()->OMGetRenderTargets(target, depth);
    if (!m_engine->Device().SetRenderTargets(m_targetView, m_depthView)) return false;
    if (!m_viewport.IsValid() || !m_viewport->Apply()) {
        m_engine->Device().SetRenderTargets(target, depth);
        return false;
    }
    // Stored only once both bindings succeeded, so a failed Begin leaves End nothing to undo.
    m_savedTarget = std::move(target);
    m_savedDepth = std::move(depth);
    m_rendering = true;
    return true;
}

bool CRenderTarget::End() {
    if (!m_rendering || !m_engine) return false;
    if (!m_engine->Device().SetRenderTargets(m_savedTarget, m_savedDepth)) return false;
    if (!m_viewport.IsValid() || !m_viewport->Restore()) return false;
    m_savedTarget.reset();
    m_savedDepth.reset();
    m_rendering = false;
    // Resolves last, when the twin is no longer bound for drawing. A false from here still means
    // the earlier targets are back and the pass is over.
    return m_multisampled ? Resolve() : true;
}

// Relies on End having checked m_engine.
bool CRenderTarget::Resolve() {
    if (!m_colorTexture || !m_multisampleTexture || !m_engine->GetContext()) return false;
    return m_engine->GetContext()->ResolveSubresource(m_colorTexture, m_multisampleTexture);
}

// The surface must match the target's size exactly, at 32 bits per pixel; nothing is scaled or
// cropped.
bool CRenderTarget::ReadBack(ISurface* surface) {
    if (!m_colorTexture || !surface || !m_engine || !m_engine->GetDevice()) return false;
    if (surface->GetWidth() != m_width || surface->GetHeight() != m_height || surface->GetBitsPerPixel() != 32 ||
        surface->GetPitch() < int64_t{m_width} * 4 || !surface->GetPixelAddress(0, 0))
        return false;
    STexture2DDesc desc;
    desc.width = static_cast<uint32_t>(m_width);
    desc.height = static_cast<uint32_t>(m_height);
    desc.format = m_format;
    desc.usage = EUsage::Staging;
    desc.cpuRead = true;
    GpuDevice* device = m_engine->GetDevice();
    // The colour texture has default usage, which the CPU cannot map, so its content goes through
    // a staging copy.
    const GpuTexture staging = device->CreateTexture2D(desc, nullptr);
    if (!staging || !device->CopyResource(staging, m_colorTexture)) return false;
    uint32_t rowPitch = 0;
    const auto* mapped = static_cast<const uint8_t*>(device->MapRead(staging, rowPitch));
    if (!mapped) return false;
    // Each row is converted pixel by pixel at its format's size: the surface
    // always gets width x 4 bytes of RGBA8, never a row of another size.
    const uint32_t pixelBytes = rowPitch / static_cast<uint32_t>(m_width);
    // A failed conversion ends both loops through this flag instead of returning, so that Unmap
    // still runs.
    bool converted = true;
    for (int32_t y = 0; y < m_height && converted; ++y) {
        const uint8_t* from = mapped + size_t{rowPitch} * static_cast<size_t>(y);
        uint8_t* to = surface->GetPixelAddress(0, y);
        for (int32_t x = 0; x < m_width && converted; ++x, from += pixelBytes, to += 4)
            converted = ConvertPixelToRGBA8(m_format, from, to);
    }
    device->Unmap(staging);
    return converted;
}

}  // namespace graphengined3d11
