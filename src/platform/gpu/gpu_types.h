// The records of the graphics device: formats, descriptions of resources and
// states, and the codes its calls answer with. Values that the graphics back
// end stores or compares keep their Direct3D 11 numbers.
#pragma once

#include <cstdint>

namespace platform::gpu {

enum class EFormat : uint32_t {
    Unknown = 0,
    R32G32B32A32_Float = 2,
    R32G32B32_Float = 6,
    R16G16B16A16_Float = 10,
    R32G32_Float = 16,
    R8G8B8A8_Unorm = 28,
    R8G8B8A8_Uint = 30,
    R16G16_Float = 34,
    R32_Float = 41,
    R32_Uint = 42,
    D24_Unorm_S8_Uint = 45,
    R16_Uint = 57,
    B8G8R8A8_Unorm = 87,
};

enum class ETopology : int32_t { Undefined = 0, LineList = 2, TriangleList = 4, TriangleStrip = 5 };

enum class EUsage : uint32_t { Default = 0, Immutable = 1, Dynamic = 2, Staging = 3 };

// Bind flags, combined.
inline constexpr uint32_t kBindVertexBuffer = 0x1;
inline constexpr uint32_t kBindIndexBuffer = 0x2;
inline constexpr uint32_t kBindConstantBuffer = 0x4;
inline constexpr uint32_t kBindShaderResource = 0x8;
inline constexpr uint32_t kBindRenderTarget = 0x20;
inline constexpr uint32_t kBindDepthStencil = 0x40;

struct STexture2DDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipLevels = 1;  // 0: the full chain
    EFormat format = EFormat::R8G8B8A8_Unorm;
    uint32_t sampleCount = 1;
    uint32_t sampleQuality = 0;
    EUsage usage = EUsage::Default;
    uint32_t bindFlags = 0;
    bool cpuRead = false;  // staging textures read back by the CPU
};

// Initial data of one mip level (or of a buffer); rows from the top.
struct SSubresourceData {
    const void* data = nullptr;
    uint32_t rowPitch = 0;
};

struct SBufferDesc {
    uint32_t byteWidth = 0;
    EUsage usage = EUsage::Default;
    uint32_t bindFlags = 0;
    bool cpuWrite = false;  // dynamic buffers written through Map
};

struct SSwapChainDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    EFormat format = EFormat::R8G8B8A8_Unorm;
    uint32_t sampleCount = 1;
    uint32_t sampleQuality = 0;
};

enum class EBlend : uint32_t {
    Zero = 1,
    One = 2,
    SrcColor = 3,
    InvSrcColor = 4,
    SrcAlpha = 5,
    InvSrcAlpha = 6,
    DestAlpha = 7,
    InvDestAlpha = 8,
    DestColor = 9,
    InvDestColor = 10,
};

// The add operation is the only one in use.
struct SBlendDesc {
    bool blendEnable = false;
    EBlend srcBlend = EBlend::One;
    EBlend destBlend = EBlend::Zero;
    EBlend srcBlendAlpha = EBlend::One;
    EBlend destBlendAlpha = EBlend::Zero;
    uint8_t writeMask = 0x0F;  // bits red, green, blue, alpha
};

enum class EComparison : uint32_t {
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8
};

// Stencil is never used.
struct SDepthStencilDesc {
    bool depthEnable = true;
    bool depthWrite = true;
    EComparison depthFunc = EComparison::Less;
};

enum class ECull : uint32_t { None = 1, Front = 2, Back = 3 };

// Solid fill, no depth bias, no scissor. Front faces are told by their
// winding in pixel space, rows counted from the top.
struct SRasterizerDesc {
    ECull cull = ECull::Back;
    bool frontCounterClockwise = false;
    bool depthClip = true;
    bool multisample = false;
};

enum class EFilter : uint32_t { Point = 0, Linear = 1, Anisotropic = 2 };
enum class EAddress : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4 };

struct SSamplerDesc {
    EFilter filter = EFilter::Linear;
    uint32_t maxAnisotropy = 1;
    EAddress addressU = EAddress::Clamp;
    EAddress addressV = EAddress::Clamp;
    EAddress addressW = EAddress::Clamp;
    float minLod = 0.0f;
    float maxLod = 3.402823466e+38f;
    float borderColor[4] = {0, 0, 0, 0};
};

// Top-left origin, rows down; depth range 0 to 1.
struct SViewport {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    float minDepth = 0;
    float maxDepth = 1;
};

// One vertex attribute: the element id is the attribute location of the
// vertex program.
struct SInputElement {
    uint32_t elementId = 0;
    EFormat format = EFormat::R32G32B32A32_Float;
    uint32_t offset = 0;
};

enum class EShaderStage : uint32_t { Vertex = 0, Pixel = 1 };

// The groups of programs a shader key is looked up in.
enum class EShaderFamily : uint32_t {
    Test = 0,
    Sprite = 1,
    Screen = 2,
    Filter = 3,
    Transition = 4,
    Mesh = 5,
};

// What Present answers.
inline constexpr int32_t kPresentOk = 0;
inline constexpr int32_t kPresentDeviceRemoved = static_cast<int32_t>(0x887A0005u);
inline constexpr int32_t kPresentDeviceReset = static_cast<int32_t>(0x887A0007u);

}  // namespace platform::gpu
