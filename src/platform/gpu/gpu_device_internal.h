// What the device's source files share: the context state the device keeps
// and the conversions from its descriptions to OpenGL's. Internal to the
// device.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "platform/gpu/gl_functions.h"
#include "platform/gpu/gpu_device.h"

namespace platform::gpu {

// How the device keeps Direct3D's conventions on OpenGL: every target is
// stored with its top row first (row 0 of the OpenGL image), as textures are
// uploaded. Vertex programs negate clip-space y, so that OpenGL's window
// coordinates are Direct3D's pixel coordinates, numerically: viewports,
// gl_FragCoord (pixel centres at +0.5) and read-backs need no change, a
// winding that is clockwise on the screen has a positive area in OpenGL's
// terms (its counter-clockwise), and strips keep their parity. Only showing
// a frame in a window, whose rows OpenGL counts from the bottom, flips.
// Depth goes from Direct3D's 0..w to OpenGL's -w..w in the same step.

inline constexpr uint32_t kGpuMaxTextureSide = 16384;
inline constexpr uint32_t kGpuPixelStages = 8;
inline constexpr uint32_t kGpuVertexConstantSlots = 4;
inline constexpr uint32_t kGpuPixelConstantSlots = 1;

// The device whose context is current on this thread.
extern thread_local const CGpuDevice* t_currentDevice;

// OpenGL keeps an error until someone reads it, whichever call made it. A
// call that reports success drops what earlier calls left before its own
// work and reads its own after, so that a draw's or a state call's error
// never fails an unrelated creation. Bounded: OpenGL holds a few flags at
// most, and a lost context may answer the same one for ever.
inline void GlDropErrors(const detail::SGlFunctions& gl) {
    for (int i = 0; i < 8 && gl.GetError() != GL_NO_ERROR; ++i) {
    }
}
inline bool GlSucceeded(const detail::SGlFunctions& gl) {
    if (gl.GetError() == GL_NO_ERROR) return true;
    GlDropErrors(gl);
    return false;
}

struct SGpuFormatInfo {
    GLenum internalFormat = 0;
    GLenum format = 0;
    GLenum type = 0;
    uint32_t bytes = 0;
};

inline SGpuFormatInfo GpuTextureFormat(EFormat format) {
    switch (format) {
        case EFormat::R8G8B8A8_Unorm: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4};
        case EFormat::R16G16B16A16_Float: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8};
        case EFormat::R16G16_Float: return {GL_RG16F, GL_RG, GL_HALF_FLOAT, 4};
        case EFormat::R32_Float: return {GL_R32F, GL_RED, GL_FLOAT, 4};
        case EFormat::D24_Unorm_S8_Uint: return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4};
        default: return {};
    }
}

struct SGpuAttributeFormat {
    GLint size = 0;
    GLenum type = 0;
    bool normalized = false;
    bool integer = false;
    uint32_t bytes = 0;
};

inline SGpuAttributeFormat GpuAttributeFormat(EFormat format) {
    switch (format) {
        case EFormat::R32G32B32A32_Float: return {4, GL_FLOAT, false, false, 16};
        case EFormat::R32G32B32_Float: return {3, GL_FLOAT, false, false, 12};
        case EFormat::R32G32_Float: return {2, GL_FLOAT, false, false, 8};
        case EFormat::R32_Float: return {1, GL_FLOAT, false, false, 4};
        case EFormat::R8G8B8A8_Unorm: return {4, GL_UNSIGNED_BYTE, true, false, 4};
        case EFormat::B8G8R8A8_Unorm: return {GL_BGRA, GL_UNSIGNED_BYTE, true, false, 4};
        case EFormat::R8G8B8A8_Uint: return {4, GL_UNSIGNED_BYTE, false, true, 4};
        case EFormat::R32_Uint: return {1, GL_UNSIGNED_INT, false, true, 4};
        default: return {};
    }
}

inline GLenum GpuBlendFactor(EBlend blend) {
    switch (blend) {
        case EBlend::Zero: return GL_ZERO;
        case EBlend::One: return GL_ONE;
        case EBlend::SrcColor: return GL_SRC_COLOR;
        case EBlend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case EBlend::SrcAlpha: return GL_SRC_ALPHA;
        case EBlend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case EBlend::DestAlpha: return GL_DST_ALPHA;
        case EBlend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case EBlend::DestColor: return GL_DST_COLOR;
        case EBlend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    }
    return GL_ONE;
}

inline GLenum GpuComparison(EComparison comparison) {
    switch (comparison) {
        case EComparison::Never: return GL_NEVER;
        case EComparison::Less: return GL_LESS;
        case EComparison::Equal: return GL_EQUAL;
        case EComparison::LessEqual: return GL_LEQUAL;
        case EComparison::Greater: return GL_GREATER;
        case EComparison::NotEqual: return GL_NOTEQUAL;
        case EComparison::GreaterEqual: return GL_GEQUAL;
        case EComparison::Always: return GL_ALWAYS;
    }
    return GL_LESS;
}

inline GLenum GpuAddressMode(EAddress address) {
    switch (address) {
        case EAddress::Wrap: return GL_REPEAT;
        case EAddress::Mirror: return GL_MIRRORED_REPEAT;
        case EAddress::Clamp: return GL_CLAMP_TO_EDGE;
        case EAddress::Border: return GL_CLAMP_TO_BORDER;
    }
    return GL_CLAMP_TO_EDGE;
}

inline uint32_t GpuFullMipCount(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    for (uint32_t side = std::max(width, height); side > 1; side >>= 1) ++levels;
    return levels;
}

struct SLinkedProgram {
    GLuint program = 0;  // 0: the pair does not link
};

// The context state as bound through the interface, and what OpenGL holds
// for it.
struct SDeviceCore {
    detail::SGlFunctions gl;
    std::shared_ptr<SRetiredNames> retired = std::make_shared<SRetiredNames>();

    GpuRenderTargetView target;
    GpuDepthStencilView depthTarget;
    SViewport viewport;
    GpuRasterizerState rasterizer;
    GpuBlendState blend;
    GpuDepthStencilState depth;
    GpuShader vertexShader;
    GpuShader pixelShader;
    GpuInputLayout layout;
    std::array<GpuShaderResourceView, kGpuPixelStages> views;
    std::array<GpuSamplerState, kGpuPixelStages> samplers;
    std::array<GpuBuffer, kGpuVertexConstantSlots + kGpuPixelConstantSlots> constants;
    ETopology topology = ETopology::Undefined;
    GpuBuffer vertexBuffer;
    uint32_t stride = 0;
    uint32_t vertexOffset = 0;
    GpuBuffer indexBuffer;
    EFormat indexFormat = EFormat::R16_Uint;
    uint32_t indexOffset = 0;

    bool programDirty = true;
    bool attributesDirty = true;
    GLuint drawFramebuffer = 0;
    GLuint vertexArray = 0;
    GLuint defaultSampler = 0;
    uint32_t enabledAttributes = 0;
    bool colorMaskFull = true;
    bool depthMaskOn = true;
    GLint maxSamples = 1;
    bool anisotropy = false;
    bool hostStores = false;  // CGpuDevice::CreateBufferOnHost makes buffers

    std::map<std::pair<uint64_t, uint64_t>, GLuint> framebuffers;
    std::map<std::pair<uint64_t, uint64_t>, SLinkedProgram> programs;
    std::map<std::pair<uint32_t, uint32_t>, bool> sampleSupport;
};

}  // namespace platform::gpu
