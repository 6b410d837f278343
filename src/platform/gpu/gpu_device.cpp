#include "platform/gpu/gpu_device.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/gpu/gl_context.h"
#include "platform/gpu/gl_functions.h"
#include "platform/gpu/png_file.h"
#include "platform/gpu/shader_library.h"
#include "platform/window/window.h"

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

namespace {

constexpr const char* kGpuVertexPrologue =
    "#version 330 core\n"
    "void tovar_SetPosition(vec4 p) { gl_Position = vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w); }\n";
constexpr const char* kGpuPixelPrologue = "#version 330 core\n";

constexpr uint32_t kGpuMaxTextureSide = 16384;
constexpr uint32_t kGpuPixelStages = 8;
constexpr uint32_t kGpuVertexConstantSlots = 4;
constexpr uint32_t kGpuPixelConstantSlots = 1;
constexpr GLenum kGpuTextureMaxAnisotropy = 0x84FE;
// Below this size a dynamic buffer is handed to the driver whole at unmap.
constexpr uint32_t kGpuStoreMapMinBytes = 64 * 1024;

thread_local const CGpuDevice* t_currentDevice = nullptr;
std::mutex g_newDeviceSampleLimitLock;
std::vector<uint32_t> g_newDeviceSampleLimit;
std::atomic<uint64_t> g_presentedFrames{0};

struct SGpuFormatInfo {
    GLenum internalFormat = 0;
    GLenum format = 0;
    GLenum type = 0;
    uint32_t bytes = 0;
};

SGpuFormatInfo GpuTextureFormat(EFormat format) {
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

SGpuAttributeFormat GpuAttributeFormat(EFormat format) {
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

GLenum GpuBlendFactor(EBlend blend) {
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

GLenum GpuComparison(EComparison comparison) {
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

GLenum GpuAddressMode(EAddress address) {
    switch (address) {
        case EAddress::Wrap: return GL_REPEAT;
        case EAddress::Mirror: return GL_MIRRORED_REPEAT;
        case EAddress::Clamp: return GL_CLAMP_TO_EDGE;
        case EAddress::Border: return GL_CLAMP_TO_BORDER;
    }
    return GL_CLAMP_TO_EDGE;
}

uint32_t GpuFullMipCount(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    for (uint32_t side = std::max(width, height); side > 1; side >>= 1) ++levels;
    return levels;
}

}  // namespace

struct SLinkedProgram {
    GLuint program = 0;  // 0: the pair does not link
};

const char* CallName(ECall call) {
    static constexpr const char* kNames[] = {
#define TOVAR_GPU_CALL_NAME(name) #name,
        TOVAR_GPU_CALLS(TOVAR_GPU_CALL_NAME)
#undef TOVAR_GPU_CALL_NAME
    };
    const auto index = static_cast<size_t>(call);
    return index < std::size(kNames) ? kNames[index] : "?";
}

uint64_t CCallCounts::ContextCalls() const {
    uint64_t total = 0;
    for (size_t i = static_cast<size_t>(ECall::ClearState); i < static_cast<size_t>(ECall::Count); ++i)
        total += m_counts[i];
    return total;
}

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

    std::map<std::pair<uint64_t, uint64_t>, GLuint> framebuffers;
    std::map<std::pair<uint64_t, uint64_t>, SLinkedProgram> programs;
    std::map<std::pair<uint32_t, uint32_t>, bool> sampleSupport;
};

std::unique_ptr<CGpuDevice> CGpuDevice::Create(WindowHandle window, std::string* error) {
    std::unique_ptr<IGlContext> context = ActiveWindowBackend() == WindowBackend::Sdl
                                              ? CreateSdlWindowContext(window, error)
                                              : CreateSurfacelessContext(error);
    if (!context) return nullptr;
    std::unique_ptr<CGpuDevice> device(new CGpuDevice);
    {
        std::lock_guard guard(g_newDeviceSampleLimitLock);
        device->m_sampleLimit = g_newDeviceSampleLimit;
    }
    if (!device->Init(std::move(context), error)) return nullptr;
    return device;
}

bool CGpuDevice::Init(std::unique_ptr<IGlContext> context, std::string* error) {
    m_context = std::move(context);
    m_owner = std::this_thread::get_id();
    t_currentDevice = this;
    m_core = std::make_shared<SDeviceCore>();
    const char* missing = nullptr;
    if (!m_core->gl.Load(m_context->ProcLoader(), &missing)) {
        if (error) *error = std::string("OpenGL lacks ") + (missing ? missing : "an entry point");
        return false;
    }
    auto& gl = m_core->gl;
    GLint major = 0, minor = 0;
    gl.GetIntegerv(GL_MAJOR_VERSION, &major);
    gl.GetIntegerv(GL_MINOR_VERSION, &minor);
    if (major * 10 + minor < 33) {
        if (error) *error = "OpenGL 3.3 is not available";
        return false;
    }
    if (const auto* renderer = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER))) m_renderer = renderer;
    gl.GetIntegerv(GL_MAX_SAMPLES, &m_core->maxSamples);
    GLint extensions = 0;
    gl.GetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i) {
        const auto* name = reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name && (std::strcmp(name, "GL_EXT_texture_filter_anisotropic") == 0 ||
                     std::strcmp(name, "GL_ARB_texture_filter_anisotropic") == 0))
            m_core->anisotropy = true;
    }
    gl.GenVertexArrays(1, &m_core->vertexArray);
    gl.BindVertexArray(m_core->vertexArray);
    gl.GenSamplers(1, &m_core->defaultSampler);
    gl.SamplerParameteri(m_core->defaultSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl.SamplerParameteri(m_core->defaultSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    ClearState();
    m_calls.Reset();
    return gl.GetError() == GL_NO_ERROR;
}

CGpuDevice::~CGpuDevice() {
    if (m_core && m_context && std::this_thread::get_id() == m_owner && m_context->MakeCurrent()) {
        auto& gl = m_core->gl;
        // Unbound first, so that what callers still hold is freed with the
        // context.
        ClearState();
        FlushRetired();
        for (auto& [key, framebuffer] : m_core->framebuffers) gl.DeleteFramebuffers(1, &framebuffer);
        for (auto& [key, linked] : m_core->programs)
            if (linked.program) gl.DeleteProgram(linked.program);
        gl.DeleteSamplers(1, &m_core->defaultSampler);
        gl.DeleteVertexArrays(1, &m_core->vertexArray);
    }
    if (m_core) {
        std::lock_guard guard(m_core->retired->lock);
        m_core->retired->deviceAlive = false;
        m_core->retired->names.clear();
        m_core->retired->objects.clear();
    }
    if (t_currentDevice == this) t_currentDevice = nullptr;
    m_context.reset();
}

bool CGpuDevice::Enter(ECall call) {
    if (std::this_thread::get_id() != m_owner) {
        m_calls.Add(ECall::WrongThread);
        return false;
    }
    m_calls.Add(call);
    if (t_currentDevice != this) {
        if (!m_context->MakeCurrent()) return false;
        t_currentDevice = this;
    }
    if (m_core->retired->pending.load(std::memory_order_acquire)) FlushRetired();
    return true;
}

void CGpuDevice::FlushRetired() {
    std::vector<SRetiredNames::SName> names;
    std::vector<uint64_t> objects;
    {
        std::lock_guard guard(m_core->retired->lock);
        names.swap(m_core->retired->names);
        objects.swap(m_core->retired->objects);
        m_core->retired->pending.store(false, std::memory_order_relaxed);
    }
    auto& gl = m_core->gl;
    if (!objects.empty()) {
        std::sort(objects.begin(), objects.end());
        auto gone = [&](uint64_t id) { return id && std::binary_search(objects.begin(), objects.end(), id); };
        for (auto it = m_core->framebuffers.begin(); it != m_core->framebuffers.end();) {
            if (gone(it->first.first) || gone(it->first.second)) {
                if (m_core->drawFramebuffer == it->second) m_core->drawFramebuffer = 0;
                gl.DeleteFramebuffers(1, &it->second);
                it = m_core->framebuffers.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = m_core->programs.begin(); it != m_core->programs.end();) {
            if (gone(it->first.first) || gone(it->first.second)) {
                if (it->second.program) gl.DeleteProgram(it->second.program);
                it = m_core->programs.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& [kind, name] : names) {
        switch (kind) {
            case SRetiredNames::Kind::Texture: gl.DeleteTextures(1, &name); break;
            case SRetiredNames::Kind::Renderbuffer: gl.DeleteRenderbuffers(1, &name); break;
            case SRetiredNames::Kind::Buffer: gl.DeleteBuffers(1, &name); break;
            case SRetiredNames::Kind::Sampler: gl.DeleteSamplers(1, &name); break;
            case SRetiredNames::Kind::Shader: gl.DeleteShader(name); break;
        }
    }
}

uint64_t CGpuDevice::PresentedFrames() { return g_presentedFrames.load(); }

void CGpuDevice::LimitSampleCountsOfNewDevices(std::vector<uint32_t> counts) {
    std::lock_guard guard(g_newDeviceSampleLimitLock);
    g_newDeviceSampleLimit = std::move(counts);
}

// --- resources and states ---

bool CGpuDevice::CheckMultisampleQualityLevels(EFormat format, uint32_t sampleCount, uint32_t& levels) {
    m_sampleCountsAsked.push_back(sampleCount);
    return CheckSamples(format, sampleCount, levels);
}

bool CGpuDevice::CheckSamples(EFormat format, uint32_t sampleCount, uint32_t& levels) {
    levels = 0;
    if (std::this_thread::get_id() != m_owner) return false;
    const SGpuFormatInfo info = GpuTextureFormat(format);
    if (!info.internalFormat || sampleCount == 0) return false;
    if (sampleCount == 1) {
        levels = 1;
        return true;
    }
    if (!m_sampleLimit.empty() &&
        std::find(m_sampleLimit.begin(), m_sampleLimit.end(), sampleCount) == m_sampleLimit.end())
        return true;
    if (sampleCount > static_cast<uint32_t>(m_core->maxSamples)) return true;
    auto known = m_core->sampleSupport.find({static_cast<uint32_t>(format), sampleCount});
    if (known == m_core->sampleSupport.end()) {
        if (t_currentDevice != this && !m_context->MakeCurrent()) return false;
        t_currentDevice = this;
        // OpenGL rounds a count up to one it has; only an exact answer counts.
        auto& gl = m_core->gl;
        GLuint probe = 0;
        gl.GenRenderbuffers(1, &probe);
        gl.BindRenderbuffer(GL_RENDERBUFFER, probe);
        gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(sampleCount), info.internalFormat, 4, 4);
        GLint samples = 0;
        gl.GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
        gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
        gl.DeleteRenderbuffers(1, &probe);
        gl.GetError();
        known = m_core->sampleSupport.emplace(std::make_pair(static_cast<uint32_t>(format), sampleCount),
                                              static_cast<uint32_t>(samples) == sampleCount)
                    .first;
    }
    levels = known->second ? 1 : 0;
    return true;
}

GpuSwapChain CGpuDevice::CreateSwapChain(const SSwapChainDesc& desc) {
    if (!Enter(ECall::CreateSwapChain)) return nullptr;
    if (desc.format != EFormat::R8G8B8A8_Unorm) return nullptr;
    STexture2DDesc bufferDesc;
    bufferDesc.width = desc.width;
    bufferDesc.height = desc.height;
    bufferDesc.format = desc.format;
    bufferDesc.sampleCount = std::max(1u, desc.sampleCount);
    bufferDesc.bindFlags = kBindRenderTarget;
    GpuTexture buffer = CreateTexture2D(bufferDesc, nullptr);
    if (!buffer) return nullptr;
    auto swapChain = std::make_shared<CGpuSwapChain>(m_core->retired, desc, buffer);
    if (bufferDesc.sampleCount > 1) {
        bufferDesc.sampleCount = 1;
        swapChain->resolved = CreateTexture2D(bufferDesc, nullptr);
        if (!swapChain->resolved) return nullptr;
    }
    return swapChain;
}

GpuTexture CGpuDevice::CreateTexture2D(const STexture2DDesc& desc, const SSubresourceData* initial) {
    if (!Enter(ECall::CreateTexture2D)) return nullptr;
    const SGpuFormatInfo info = GpuTextureFormat(desc.format);
    if (!info.internalFormat || desc.width == 0 || desc.height == 0 || desc.width > kGpuMaxTextureSide ||
        desc.height > kGpuMaxTextureSide || desc.sampleCount == 0)
        return nullptr;
    const bool depth = desc.format == EFormat::D24_Unorm_S8_Uint;
    if (desc.sampleCount > 1) {
        uint32_t levels = 0;
        if (!CheckSamples(desc.format, desc.sampleCount, levels) || levels == 0) return nullptr;
    }
    auto texture = std::make_shared<CGpuTexture>(m_core->retired, desc);
    auto& gl = m_core->gl;
    if (desc.usage == EUsage::Staging) {
        if (depth || desc.sampleCount > 1) return nullptr;
        texture->staging.assign(uint64_t{desc.width} * desc.height * info.bytes, 0);
        return texture;
    }
    if (depth || desc.sampleCount > 1) {
        // Targets that are never sampled: resolved or copied elsewhere first.
        if (desc.bindFlags & kBindShaderResource) return nullptr;
        gl.GenRenderbuffers(1, &texture->renderbuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER, texture->renderbuffer);
        gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, desc.sampleCount > 1 ? desc.sampleCount : 0,
                                          info.internalFormat, static_cast<GLsizei>(desc.width),
                                          static_cast<GLsizei>(desc.height));
        gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
        return gl.GetError() == GL_NO_ERROR ? texture : nullptr;
    }
    texture->mipLevels = desc.mipLevels == 0 ? GpuFullMipCount(desc.width, desc.height)
                                             : std::min(desc.mipLevels, GpuFullMipCount(desc.width, desc.height));
    if (desc.usage == EUsage::Immutable && !initial) return nullptr;
    gl.GenTextures(1, &texture->texture);
    gl.ActiveTexture(GL_TEXTURE0 + kGpuPixelStages);
    gl.BindTexture(GL_TEXTURE_2D, texture->texture);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(texture->mipLevels - 1));
    bool fits = true;
    for (uint32_t level = 0; level < texture->mipLevels; ++level) {
        const uint32_t width = std::max(1u, desc.width >> level), height = std::max(1u, desc.height >> level);
        const void* data = nullptr;
        if (initial) {
            const SSubresourceData& sub = initial[level];
            const uint32_t pitch = sub.rowPitch ? sub.rowPitch : width * info.bytes;
            if (!sub.data || pitch % info.bytes != 0 || pitch < width * info.bytes) fits = false;
            data = sub.data;
            gl.PixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / info.bytes));
        }
        gl.TexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(info.internalFormat),
                      static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, info.format, info.type,
                      fits ? data : nullptr);
    }
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    if (!fits || gl.GetError() != GL_NO_ERROR) return nullptr;
    return texture;
}

GpuBuffer CGpuDevice::CreateBuffer(const SBufferDesc& desc, const SSubresourceData* initial) {
    if (!Enter(ECall::CreateBuffer)) return nullptr;
    // Nothing the back end makes comes near this; a larger size is a caller's fault.
    constexpr uint32_t kMaxBufferBytes = 256u << 20;
    if (desc.byteWidth == 0 || desc.byteWidth > kMaxBufferBytes) return nullptr;
    if (desc.usage == EUsage::Immutable && (!initial || !initial->data)) return nullptr;
    if ((desc.bindFlags & kBindConstantBuffer) && desc.byteWidth % 16 != 0) return nullptr;
    auto buffer = std::make_shared<CGpuBuffer>(m_core->retired, desc);
    auto& gl = m_core->gl;
    std::vector<uint8_t> zeros;
    const void* data = initial ? initial->data : nullptr;
    if (!data) {
        zeros.assign(desc.byteWidth, 0);
        data = zeros.data();
    }
    if (desc.bindFlags & kBindIndexBuffer)
        buffer->indices.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + desc.byteWidth);
    gl.GenBuffers(1, &buffer->buffer);
    gl.BindBuffer(GL_COPY_WRITE_BUFFER, buffer->buffer);
    gl.BufferData(GL_COPY_WRITE_BUFFER, desc.byteWidth, data,
                  desc.usage == EUsage::Immutable ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_COPY_WRITE_BUFFER, 0);
    return gl.GetError() == GL_NO_ERROR ? buffer : nullptr;
}

GpuRenderTargetView CGpuDevice::CreateRenderTargetView(const GpuTexture& texture) {
    if (!Enter(ECall::CreateRenderTargetView)) return nullptr;
    if (!texture || !(texture->Desc().bindFlags & kBindRenderTarget) ||
        texture->Desc().format == EFormat::D24_Unorm_S8_Uint || texture->Desc().usage == EUsage::Staging)
        return nullptr;
    return std::make_shared<CGpuRenderTargetView>(m_core->retired, texture);
}

GpuDepthStencilView CGpuDevice::CreateDepthStencilView(const GpuTexture& texture) {
    if (!Enter(ECall::CreateDepthStencilView)) return nullptr;
    if (!texture || texture->Desc().format != EFormat::D24_Unorm_S8_Uint) return nullptr;
    return std::make_shared<CGpuDepthStencilView>(m_core->retired, texture);
}

GpuShaderResourceView CGpuDevice::CreateShaderResourceView(const GpuTexture& texture) {
    if (!Enter(ECall::CreateShaderResourceView)) return nullptr;
    if (!texture || !texture->texture) return nullptr;
    return std::make_shared<CGpuShaderResourceView>(m_core->retired, texture);
}

GpuBlendState CGpuDevice::CreateBlendState(const SBlendDesc& desc) {
    if (!Enter(ECall::CreateBlendState)) return nullptr;
    return std::make_shared<CGpuBlendState>(m_core->retired, desc);
}

GpuDepthStencilState CGpuDevice::CreateDepthStencilState(const SDepthStencilDesc& desc) {
    if (!Enter(ECall::CreateDepthStencilState)) return nullptr;
    return std::make_shared<CGpuDepthStencilState>(m_core->retired, desc);
}

GpuRasterizerState CGpuDevice::CreateRasterizerState(const SRasterizerDesc& desc) {
    if (!Enter(ECall::CreateRasterizerState)) return nullptr;
    return std::make_shared<CGpuRasterizerState>(m_core->retired, desc);
}

GpuSamplerState CGpuDevice::CreateSamplerState(const SSamplerDesc& desc) {
    if (!Enter(ECall::CreateSamplerState)) return nullptr;
    auto sampler = std::make_shared<CGpuSamplerState>(m_core->retired, desc);
    auto& gl = m_core->gl;
    gl.GenSamplers(1, &sampler->sampler);
    const GLuint name = sampler->sampler;
    const bool point = desc.filter == EFilter::Point;
    gl.SamplerParameteri(name, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    gl.SamplerParameteri(name, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    gl.SamplerParameteri(name, GL_TEXTURE_WRAP_S, static_cast<GLint>(GpuAddressMode(desc.addressU)));
    gl.SamplerParameteri(name, GL_TEXTURE_WRAP_T, static_cast<GLint>(GpuAddressMode(desc.addressV)));
    gl.SamplerParameteri(name, GL_TEXTURE_WRAP_R, static_cast<GLint>(GpuAddressMode(desc.addressW)));
    // OpenGL refuses infinite level limits; these cover every mip chain.
    gl.SamplerParameterf(name, GL_TEXTURE_MIN_LOD, std::max(desc.minLod, -1000.0f));
    gl.SamplerParameterf(name, GL_TEXTURE_MAX_LOD, std::min(desc.maxLod, 1000.0f));
    gl.SamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, desc.borderColor);
    if (desc.filter == EFilter::Anisotropic && m_core->anisotropy)
        gl.SamplerParameterf(name, kGpuTextureMaxAnisotropy, static_cast<float>(std::clamp(desc.maxAnisotropy, 1u, 16u)));
    return gl.GetError() == GL_NO_ERROR ? sampler : nullptr;
}

GpuShader CGpuDevice::CreateShader(EShaderStage stage, EShaderFamily family, uint32_t key, const void* bytecode,
                                   size_t size) {
    if (!bytecode || size == 0) return nullptr;
    std::string body;
    if (!FindShaderSource(stage, family, key, body)) return nullptr;
    auto& gl = m_core->gl;
    const GLuint name = gl.CreateShader(stage == EShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* parts[] = {stage == EShaderStage::Vertex ? kGpuVertexPrologue : kGpuPixelPrologue, body.c_str()};
    gl.ShaderSource(name, 2, parts, nullptr);
    gl.CompileShader(name);
    GLint compiled = GL_FALSE;
    gl.GetShaderiv(name, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        char log[512] = {};
        gl.GetShaderInfoLog(name, sizeof log - 1, nullptr, log);
        std::fprintf(stderr, "tovar: shader %u/%u does not compile: %s\n", static_cast<unsigned>(family), key, log);
        gl.DeleteShader(name);
        return nullptr;
    }
    const auto* bytes = static_cast<const uint8_t*>(bytecode);
    auto shader = std::make_shared<CGpuShader>(m_core->retired, stage, family, key,
                                               std::vector<uint8_t>(bytes, bytes + size));
    shader->shader = name;
    return shader;
}

GpuShader CGpuDevice::CreateVertexShader(EShaderFamily family, uint32_t key, const void* bytecode, size_t size) {
    if (!Enter(ECall::CreateVertexShader)) return nullptr;
    return CreateShader(EShaderStage::Vertex, family, key, bytecode, size);
}

GpuShader CGpuDevice::CreatePixelShader(EShaderFamily family, uint32_t key, const void* bytecode, size_t size) {
    if (!Enter(ECall::CreatePixelShader)) return nullptr;
    return CreateShader(EShaderStage::Pixel, family, key, bytecode, size);
}

GpuInputLayout CGpuDevice::CreateInputLayout(const SInputElement* elements, uint32_t count,
                                             const GpuShader& vertexShader) {
    if (!Enter(ECall::CreateInputLayout)) return nullptr;
    constexpr uint32_t kMaxAttributes = 16;
    if (!elements || count == 0 || count > kMaxAttributes || !vertexShader ||
        vertexShader->Stage() != EShaderStage::Vertex)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        if (elements[i].elementId >= kMaxAttributes || GpuAttributeFormat(elements[i].format).bytes == 0) return nullptr;
    return std::make_shared<CGpuInputLayout>(m_core->retired, std::vector<SInputElement>(elements, elements + count));
}

// --- the immediate context ---

void CGpuDevice::ClearState() {
    if (!Enter(ECall::ClearState)) return;
    SDeviceCore& core = *m_core;
    auto& gl = core.gl;
    core.target.reset();
    core.depthTarget.reset();
    core.viewport = SViewport{0, 0, 0, 0, 0, 0};
    core.rasterizer.reset();
    core.blend.reset();
    core.depth.reset();
    core.vertexShader.reset();
    core.pixelShader.reset();
    core.layout.reset();
    for (uint32_t stage = 0; stage < kGpuPixelStages; ++stage) {
        core.views[stage].reset();
        core.samplers[stage].reset();
        gl.ActiveTexture(GL_TEXTURE0 + stage);
        gl.BindTexture(GL_TEXTURE_2D, 0);
        gl.BindSampler(stage, core.defaultSampler);
    }
    for (uint32_t slot = 0; slot < core.constants.size(); ++slot) {
        core.constants[slot].reset();
        gl.BindBufferBase(GL_UNIFORM_BUFFER, slot, 0);
    }
    core.topology = ETopology::Undefined;
    core.vertexBuffer.reset();
    core.indexBuffer.reset();
    core.stride = core.vertexOffset = core.indexOffset = 0;
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.UseProgram(0);
    core.programDirty = core.attributesDirty = true;
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    core.drawFramebuffer = 0;
    gl.Viewport(0, 0, 0, 0);
    gl.DepthRange(0, 0);
    // Direct3D's defaults: back faces culled, clockwise front faces, depth
    // test LESS with writes, no blending.
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(GL_BACK);
    gl.FrontFace(GL_CCW);
    gl.Disable(GL_DEPTH_CLAMP);
    gl.Disable(GL_BLEND);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    core.colorMaskFull = true;
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LESS);
    gl.DepthMask(GL_TRUE);
    core.depthMaskOn = true;
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_STENCIL_TEST);
    gl.Enable(GL_MULTISAMPLE);
}

uint32_t CGpuDevice::FramebufferFor(const GpuTexture& color, const GpuTexture& depth) {
    const std::pair<uint64_t, uint64_t> key{color ? color->Id() : 0, depth ? depth->Id() : 0};
    if (key.first == 0 && key.second == 0) return 0;
    if (auto it = m_core->framebuffers.find(key); it != m_core->framebuffers.end()) return it->second;
    auto& gl = m_core->gl;
    GLuint framebuffer = 0;
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    if (color) {
        if (color->texture)
            gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color->texture, 0);
        else
            gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                       color->renderbuffer);
    }
    if (depth)
        gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                   depth->renderbuffer);
    const GLenum drawBuffer = color ? GL_COLOR_ATTACHMENT0 : GL_NONE;
    gl.DrawBuffers(1, &drawBuffer);
    const bool complete = gl.CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_core->drawFramebuffer);
    if (!complete) {
        gl.DeleteFramebuffers(1, &framebuffer);
        return 0;
    }
    m_core->framebuffers.emplace(key, framebuffer);
    return framebuffer;
}

void CGpuDevice::OMSetRenderTargets(const GpuRenderTargetView& target, const GpuDepthStencilView& depth) {
    if (!Enter(ECall::OMSetRenderTargets)) return;
    m_core->target = target;
    m_core->depthTarget = depth;
    const GLuint framebuffer =
        FramebufferFor(target ? target->Texture() : nullptr, depth ? depth->Texture() : nullptr);
    if (framebuffer != m_core->drawFramebuffer) {
        m_core->gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        m_core->drawFramebuffer = framebuffer;
    }
}

void CGpuDevice::OMGetRenderTargets(GpuRenderTargetView& target, GpuDepthStencilView& depth) {
    if (!Enter(ECall::OMGetRenderTargets)) return;
    target = m_core->target;
    depth = m_core->depthTarget;
}

void CGpuDevice::ClearRenderTargetView(const GpuRenderTargetView& target, const float rgba[4]) {
    if (!Enter(ECall::ClearRenderTargetView) || !target) return;
    auto& gl = m_core->gl;
    const GLuint framebuffer = FramebufferFor(target->Texture(), nullptr);
    if (!framebuffer) return;
    // A clear ignores the write mask, as Direct3D's does.
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    if (!m_core->colorMaskFull) gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.ClearBufferfv(GL_COLOR, 0, rgba);
    if (!m_core->colorMaskFull) {
        const uint8_t mask = m_core->blend ? m_core->blend->Descr().writeMask : 0x0F;
        gl.ColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    }
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_core->drawFramebuffer);
}

void CGpuDevice::ClearDepthStencilView(const GpuDepthStencilView& depth, float value) {
    if (!Enter(ECall::ClearDepthStencilView) || !depth) return;
    auto& gl = m_core->gl;
    const GLuint framebuffer = FramebufferFor(nullptr, depth->Texture());
    if (!framebuffer) return;
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    if (!m_core->depthMaskOn) gl.DepthMask(GL_TRUE);
    gl.ClearBufferfi(GL_DEPTH_STENCIL, 0, std::clamp(value, 0.0f, 1.0f), 0);
    if (!m_core->depthMaskOn) gl.DepthMask(GL_FALSE);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_core->drawFramebuffer);
}

void CGpuDevice::RSSetViewports(const SViewport& viewport) {
    if (!Enter(ECall::RSSetViewports)) return;
    m_core->viewport = viewport;
    auto& gl = m_core->gl;
    // Rows from the top are OpenGL's rows from the bottom here (see above).
    gl.Viewport(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y),
                static_cast<GLsizei>(std::max(0.0f, viewport.width)), static_cast<GLsizei>(std::max(0.0f, viewport.height)));
    gl.DepthRange(viewport.minDepth, viewport.maxDepth);
}

SViewport CGpuDevice::RSGetViewports() {
    if (!Enter(ECall::RSGetViewports)) return {};
    return m_core->viewport;
}

void CGpuDevice::RSSetState(const GpuRasterizerState& state) {
    if (!Enter(ECall::RSSetState)) return;
    m_core->rasterizer = state;
    const SRasterizerDesc desc = state ? state->Descr() : SRasterizerDesc{};
    auto& gl = m_core->gl;
    if (desc.cull == ECull::None) {
        gl.Disable(GL_CULL_FACE);
    } else {
        gl.Enable(GL_CULL_FACE);
        gl.CullFace(desc.cull == ECull::Front ? GL_FRONT : GL_BACK);
    }
    gl.FrontFace(desc.frontCounterClockwise ? GL_CW : GL_CCW);
    if (desc.depthClip)
        gl.Disable(GL_DEPTH_CLAMP);
    else
        gl.Enable(GL_DEPTH_CLAMP);
}

void CGpuDevice::OMSetBlendState(const GpuBlendState& state, const float*, uint32_t) {
    if (!Enter(ECall::OMSetBlendState)) return;
    m_core->blend = state;
    const SBlendDesc desc = state ? state->Descr() : SBlendDesc{};
    auto& gl = m_core->gl;
    if (desc.blendEnable) {
        gl.Enable(GL_BLEND);
        gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        gl.BlendFuncSeparate(GpuBlendFactor(desc.srcBlend), GpuBlendFactor(desc.destBlend), GpuBlendFactor(desc.srcBlendAlpha),
                             GpuBlendFactor(desc.destBlendAlpha));
    } else {
        gl.Disable(GL_BLEND);
    }
    const uint8_t mask = desc.writeMask & 0x0F;
    gl.ColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    m_core->colorMaskFull = mask == 0x0F;
}

void CGpuDevice::OMSetDepthStencilState(const GpuDepthStencilState& state, uint32_t) {
    if (!Enter(ECall::OMSetDepthStencilState)) return;
    m_core->depth = state;
    const SDepthStencilDesc desc = state ? state->Descr() : SDepthStencilDesc{};
    auto& gl = m_core->gl;
    // Writes need the test enabled in OpenGL; ALWAYS stands for "no test".
    if (desc.depthEnable || desc.depthWrite) {
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(desc.depthEnable ? GpuComparison(desc.depthFunc) : GL_ALWAYS);
    } else {
        gl.Disable(GL_DEPTH_TEST);
    }
    gl.DepthMask(desc.depthWrite ? GL_TRUE : GL_FALSE);
    m_core->depthMaskOn = desc.depthWrite;
}

void CGpuDevice::VSSetShader(const GpuShader& shader) {
    if (!Enter(ECall::VSSetShader)) return;
    if (shader && shader->Stage() != EShaderStage::Vertex) return;
    m_core->vertexShader = shader;
    m_core->programDirty = true;
}

void CGpuDevice::PSSetShader(const GpuShader& shader) {
    if (!Enter(ECall::PSSetShader)) return;
    if (shader && shader->Stage() != EShaderStage::Pixel) return;
    m_core->pixelShader = shader;
    m_core->programDirty = true;
}

void CGpuDevice::IASetInputLayout(const GpuInputLayout& layout) {
    if (!Enter(ECall::IASetInputLayout)) return;
    m_core->layout = layout;
    m_core->attributesDirty = true;
}

void CGpuDevice::PSSetShaderResources(uint32_t stage, const GpuShaderResourceView& view) {
    if (!Enter(ECall::PSSetShaderResources) || stage >= kGpuPixelStages) return;
    m_core->views[stage] = view;
    auto& gl = m_core->gl;
    gl.ActiveTexture(GL_TEXTURE0 + stage);
    gl.BindTexture(GL_TEXTURE_2D, view ? view->Texture()->texture : 0);
}

void CGpuDevice::PSSetSamplers(uint32_t stage, const GpuSamplerState& sampler) {
    if (!Enter(ECall::PSSetSamplers) || stage >= kGpuPixelStages) return;
    m_core->samplers[stage] = sampler;
    m_core->gl.BindSampler(stage, sampler ? sampler->sampler : m_core->defaultSampler);
}

void CGpuDevice::VSSetConstantBuffers(uint32_t slot, const GpuBuffer& buffer) {
    if (!Enter(ECall::VSSetConstantBuffers) || slot >= kGpuVertexConstantSlots) return;
    if (buffer && !(buffer->Desc().bindFlags & kBindConstantBuffer)) return;
    m_core->constants[slot] = buffer;
    m_core->gl.BindBufferBase(GL_UNIFORM_BUFFER, slot, buffer ? buffer->buffer : 0);
}

void CGpuDevice::PSSetConstantBuffers(uint32_t slot, const GpuBuffer& buffer) {
    if (!Enter(ECall::PSSetConstantBuffers) || slot >= kGpuPixelConstantSlots) return;
    if (buffer && !(buffer->Desc().bindFlags & kBindConstantBuffer)) return;
    m_core->constants[kGpuVertexConstantSlots + slot] = buffer;
    m_core->gl.BindBufferBase(GL_UNIFORM_BUFFER, kGpuVertexConstantSlots + slot, buffer ? buffer->buffer : 0);
}

void CGpuDevice::IASetPrimitiveTopology(ETopology topology) {
    if (!Enter(ECall::IASetPrimitiveTopology)) return;
    m_core->topology = topology;
}

void CGpuDevice::IASetVertexBuffers(const GpuBuffer& buffer, uint32_t stride, uint32_t offset) {
    if (!Enter(ECall::IASetVertexBuffers)) return;
    m_core->vertexBuffer = buffer;
    m_core->stride = stride;
    m_core->vertexOffset = offset;
    m_core->attributesDirty = true;
}

void CGpuDevice::IASetIndexBuffer(const GpuBuffer& buffer, EFormat format, uint32_t offset) {
    if (!Enter(ECall::IASetIndexBuffer)) return;
    if (format != EFormat::R16_Uint && format != EFormat::R32_Uint) return;
    m_core->indexBuffer = buffer;
    m_core->indexFormat = format;
    m_core->indexOffset = offset;
    m_core->gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer ? buffer->buffer : 0);
}

// Links the bound pair (once per pair) and points the attributes at the
// bound vertex buffer. False when nothing can be drawn.
bool CGpuDevice::ApplyDrawState() {
    SDeviceCore& core = *m_core;
    auto& gl = core.gl;
    if (!core.vertexShader || !core.pixelShader || !core.layout || !core.vertexBuffer || core.stride == 0 ||
        core.topology == ETopology::Undefined || core.drawFramebuffer == 0)
        return false;
    if (core.programDirty) {
        const std::pair<uint64_t, uint64_t> key{core.vertexShader->Id(), core.pixelShader->Id()};
        auto it = core.programs.find(key);
        if (it == core.programs.end()) {
            SLinkedProgram linked;
            const GLuint program = gl.CreateProgram();
            gl.AttachShader(program, core.vertexShader->shader);
            gl.AttachShader(program, core.pixelShader->shader);
            gl.LinkProgram(program);
            GLint ok = GL_FALSE;
            gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
            if (ok == GL_TRUE) {
                gl.UseProgram(program);
                char name[32];
                for (uint32_t slot = 0; slot < kGpuVertexConstantSlots + kGpuPixelConstantSlots; ++slot) {
                    if (slot < kGpuVertexConstantSlots)
                        std::snprintf(name, sizeof name, "VSConstants%u", slot);
                    else
                        std::snprintf(name, sizeof name, "PSConstants%u", slot - kGpuVertexConstantSlots);
                    const GLuint block = gl.GetUniformBlockIndex(program, name);
                    if (block != GL_INVALID_INDEX) gl.UniformBlockBinding(program, block, slot);
                }
                for (uint32_t stage = 0; stage < kGpuPixelStages; ++stage) {
                    std::snprintf(name, sizeof name, "tovar_Texture%u", stage);
                    const GLint location = gl.GetUniformLocation(program, name);
                    if (location >= 0) gl.Uniform1i(location, static_cast<GLint>(stage));
                }
                linked.program = program;
            } else {
                char log[512] = {};
                gl.GetProgramInfoLog(program, sizeof log - 1, nullptr, log);
                std::fprintf(stderr, "tovar: shaders %u/%u and %u/%u do not link: %s\n",
                             static_cast<unsigned>(core.vertexShader->Family()), core.vertexShader->Key(),
                             static_cast<unsigned>(core.pixelShader->Family()), core.pixelShader->Key(), log);
                gl.DeleteProgram(program);
            }
            it = core.programs.emplace(key, linked).first;
        }
        if (!it->second.program) return false;
        gl.UseProgram(it->second.program);
        core.programDirty = false;
    }
    if (core.attributesDirty) {
        gl.BindBuffer(GL_ARRAY_BUFFER, core.vertexBuffer->buffer);
        uint32_t enabled = 0;
        for (const SInputElement& element : core.layout->Elements()) {
            const SGpuAttributeFormat format = GpuAttributeFormat(element.format);
            const auto* pointer =
                reinterpret_cast<const void*>(static_cast<uintptr_t>(core.vertexOffset) + element.offset);
            if (format.integer)
                gl.VertexAttribIPointer(element.elementId, format.size, format.type,
                                        static_cast<GLsizei>(core.stride), pointer);
            else
                gl.VertexAttribPointer(element.elementId, format.size, format.type,
                                       format.normalized ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(core.stride),
                                       pointer);
            enabled |= 1u << element.elementId;
        }
        for (uint32_t location = 0; location < 16; ++location) {
            const uint32_t bit = 1u << location;
            if ((enabled & bit) && !(core.enabledAttributes & bit)) gl.EnableVertexAttribArray(location);
            if (!(enabled & bit) && (core.enabledAttributes & bit)) gl.DisableVertexAttribArray(location);
        }
        core.enabledAttributes = enabled;
        core.attributesDirty = false;
    }
    return true;
}

// Direct3D reads zeros outside a buffer; OpenGL may read anything, or fault.
// Draws that would reach outside are refused instead.
bool CGpuDevice::VertexRangeFits(uint64_t first, uint64_t count) const {
    const SDeviceCore& core = *m_core;
    if (count == 0) return true;
    uint64_t elementEnd = 0;
    for (const SInputElement& element : core.layout->Elements())
        elementEnd = std::max<uint64_t>(elementEnd, uint64_t{element.offset} + GpuAttributeFormat(element.format).bytes);
    const uint64_t last = core.vertexOffset + (first + count - 1) * core.stride + elementEnd;
    return last <= core.vertexBuffer->Desc().byteWidth;
}

bool CGpuDevice::IndexRangeFits(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
    const SDeviceCore& core = *m_core;
    if (!core.indexBuffer) return false;
    const uint32_t size = core.indexFormat == EFormat::R16_Uint ? 2 : 4;
    const std::vector<uint8_t>& bytes = core.indexBuffer->indices;
    const uint64_t begin = core.indexOffset + uint64_t{startIndex} * size;
    if (begin + uint64_t{indexCount} * size > bytes.size()) return false;
    uint32_t largest = 0, smallest = UINT32_MAX;
    for (uint32_t i = 0; i < indexCount; ++i) {
        uint32_t index = 0;
        if (size == 2) {
            uint16_t value;
            std::memcpy(&value, bytes.data() + begin + i * 2, 2);
            index = value;
        } else {
            std::memcpy(&index, bytes.data() + begin + uint64_t{i} * 4, 4);
        }
        largest = std::max(largest, index);
        smallest = std::min(smallest, index);
    }
    if (indexCount == 0) return true;
    const int64_t first = int64_t{smallest} + baseVertex;
    if (first < 0) return false;
    return VertexRangeFits(static_cast<uint64_t>(first), uint64_t{largest} - smallest + 1);
}

namespace {
GLenum GpuDrawMode(ETopology topology) {
    switch (topology) {
        case ETopology::LineList: return GL_LINES;
        case ETopology::TriangleStrip: return GL_TRIANGLE_STRIP;
        default: return GL_TRIANGLES;
    }
}
}  // namespace

bool CGpuDevice::Draw(uint32_t vertexCount, uint32_t startVertex) {
    if (!Enter(ECall::Draw)) return false;
    if (!ApplyDrawState() || !VertexRangeFits(startVertex, vertexCount)) {
        m_calls.Add(ECall::DrawRefused);
        return false;
    }
    m_core->gl.DrawArrays(GpuDrawMode(m_core->topology), static_cast<GLint>(startVertex),
                          static_cast<GLsizei>(vertexCount));
    return true;
}

bool CGpuDevice::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
    if (!Enter(ECall::DrawIndexed)) return false;
    if (!ApplyDrawState() || !IndexRangeFits(indexCount, startIndex, baseVertex)) {
        m_calls.Add(ECall::DrawRefused);
        return false;
    }
    const bool wide = m_core->indexFormat == EFormat::R32_Uint;
    const uintptr_t offset = m_core->indexOffset + uintptr_t{startIndex} * (wide ? 4 : 2);
    m_core->gl.DrawElementsBaseVertex(GpuDrawMode(m_core->topology), static_cast<GLsizei>(indexCount),
                                      wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                      reinterpret_cast<const void*>(offset), baseVertex);
    return true;
}

bool CGpuDevice::DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex,
                                      int32_t baseVertex, uint32_t) {
    if (!Enter(ECall::DrawIndexedInstanced)) return false;
    if (!ApplyDrawState() || !IndexRangeFits(indexCount, startIndex, baseVertex)) {
        m_calls.Add(ECall::DrawRefused);
        return false;
    }
    // Instances are told apart by their id alone, which counts from 0 in both
    // APIs whatever the first instance.
    const bool wide = m_core->indexFormat == EFormat::R32_Uint;
    const uintptr_t offset = m_core->indexOffset + uintptr_t{startIndex} * (wide ? 4 : 2);
    m_core->gl.DrawElementsInstancedBaseVertex(GpuDrawMode(m_core->topology), static_cast<GLsizei>(indexCount),
                                               wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                               reinterpret_cast<const void*>(offset),
                                               static_cast<GLsizei>(instanceCount), baseVertex);
    return true;
}

void* CGpuDevice::MapDiscard(const GpuBuffer& buffer) {
    if (!Enter(ECall::Map)) return nullptr;
    if (!buffer || buffer->Desc().usage != EUsage::Dynamic || !buffer->Desc().cpuWrite) return nullptr;
    buffer->isMapped = true;
    buffer->isStoreMapped = false;
    // Large vertex data is written straight into a fresh store of the
    // driver's (draws still reading the old one keep it, as a discarding
    // map gives), which spares copying the whole buffer again at unmap.
    // Index buffers keep a copy of their own for the range checks, and small
    // buffers are cheaper to hand over whole.
    if (!(buffer->Desc().bindFlags & kBindIndexBuffer) && buffer->Desc().byteWidth >= kGpuStoreMapMinBytes) {
        auto& gl = m_core->gl;
        gl.BindBuffer(GL_COPY_WRITE_BUFFER, buffer->buffer);
        void* store = gl.MapBufferRange(GL_COPY_WRITE_BUFFER, 0, buffer->Desc().byteWidth,
                                        GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        gl.BindBuffer(GL_COPY_WRITE_BUFFER, 0);
        if (store) {
            buffer->isStoreMapped = true;
            return store;
        }
    }
    // The old contents are discarded: the memory is kept from map to map,
    // not cleared.
    buffer->mapped.resize(buffer->Desc().byteWidth);
    return buffer->mapped.data();
}

void CGpuDevice::Unmap(const GpuBuffer& buffer) {
    if (!Enter(ECall::Unmap) || !buffer || !buffer->isMapped) return;
    buffer->isMapped = false;
    auto& gl = m_core->gl;
    gl.BindBuffer(GL_COPY_WRITE_BUFFER, buffer->buffer);
    if (buffer->isStoreMapped) {
        buffer->isStoreMapped = false;
        // A store lost while mapped leaves undefined contents, as a discard
        // does anyway.
        (void)gl.UnmapBuffer(GL_COPY_WRITE_BUFFER);
    } else {
        // A new store for the new contents: draws still reading the old one
        // keep it, as a discarding map gives.
        gl.BufferData(GL_COPY_WRITE_BUFFER, buffer->Desc().byteWidth, buffer->mapped.data(), GL_DYNAMIC_DRAW);
    }
    gl.BindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (buffer->Desc().bindFlags & kBindIndexBuffer) buffer->indices = buffer->mapped;
}

const void* CGpuDevice::MapRead(const GpuTexture& staging, uint32_t& rowPitch) {
    if (!Enter(ECall::Map)) return nullptr;
    if (!staging || staging->Desc().usage != EUsage::Staging) return nullptr;
    rowPitch = staging->Desc().width * GpuTextureFormat(staging->Desc().format).bytes;
    return staging->staging.data();
}

void CGpuDevice::Unmap(const GpuTexture&) { Enter(ECall::Unmap); }

bool CGpuDevice::UpdateSubresource(const GpuBuffer& buffer, const void* data, size_t size) {
    if (!Enter(ECall::UpdateSubresource)) return false;
    if (!buffer || !data || size != buffer->Desc().byteWidth || buffer->Desc().usage != EUsage::Default)
        return false;
    auto& gl = m_core->gl;
    gl.BindBuffer(GL_COPY_WRITE_BUFFER, buffer->buffer);
    gl.BufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(size), data);
    gl.BindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (buffer->Desc().bindFlags & kBindIndexBuffer)
        buffer->indices.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return true;
}

bool CGpuDevice::UpdateSubresource(const GpuTexture& texture, uint32_t mipLevel, const void* data,
                                   uint32_t rowPitch) {
    if (!Enter(ECall::UpdateSubresource)) return false;
    if (!texture || !texture->texture || !data || mipLevel >= texture->mipLevels ||
        texture->Desc().usage != EUsage::Default)
        return false;
    const SGpuFormatInfo info = GpuTextureFormat(texture->Desc().format);
    const uint32_t width = std::max(1u, texture->Desc().width >> mipLevel);
    const uint32_t height = std::max(1u, texture->Desc().height >> mipLevel);
    const uint32_t pitch = rowPitch ? rowPitch : width * info.bytes;
    if (pitch % info.bytes != 0 || pitch < width * info.bytes) return false;
    auto& gl = m_core->gl;
    gl.ActiveTexture(GL_TEXTURE0 + kGpuPixelStages);
    gl.BindTexture(GL_TEXTURE_2D, texture->texture);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / info.bytes));
    gl.TexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(mipLevel), 0, 0, static_cast<GLsizei>(width),
                     static_cast<GLsizei>(height), info.format, info.type, data);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    return true;
}

namespace {
bool GpuSameShape(const STexture2DDesc& a, const STexture2DDesc& b) {
    return a.width == b.width && a.height == b.height && a.format == b.format;
}
}  // namespace

bool CGpuDevice::CopyResource(const GpuTexture& destination, const GpuTexture& source) {
    if (!Enter(ECall::CopyResource)) return false;
    if (!destination || !source || destination == source || !GpuSameShape(destination->Desc(), source->Desc()) ||
        source->Desc().usage == EUsage::Staging || source->Desc().format == EFormat::D24_Unorm_S8_Uint)
        return false;
    auto& gl = m_core->gl;
    if (destination->Desc().usage == EUsage::Staging) {
        if (source->Desc().sampleCount > 1) return false;
        const GLuint read = FramebufferFor(source, nullptr);
        if (!read) return false;
        const SGpuFormatInfo info = GpuTextureFormat(source->Desc().format);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, read);
        gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
        gl.ReadPixels(0, 0, static_cast<GLsizei>(source->Desc().width), static_cast<GLsizei>(source->Desc().height),
                      info.format, info.type, destination->staging.data());
        return gl.GetError() == GL_NO_ERROR;
    }
    if (destination->Desc().sampleCount != source->Desc().sampleCount) return false;
    return BlitInto(FramebufferFor(destination, nullptr), source);
}

// The whole of source into the framebuffer's colour: a copy, or a resolve
// when source is multisampled.
bool CGpuDevice::BlitInto(uint32_t targetFramebuffer, const GpuTexture& source) {
    auto& gl = m_core->gl;
    const GLuint read = FramebufferFor(source, nullptr);
    if (!read || !targetFramebuffer) return false;
    const auto width = static_cast<GLint>(source->Desc().width), height = static_cast<GLint>(source->Desc().height);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, read);
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, targetFramebuffer);
    gl.BlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_core->drawFramebuffer);
    return gl.GetError() == GL_NO_ERROR;
}

bool CGpuDevice::ResolveSubresource(const GpuTexture& destination, const GpuTexture& source) {
    if (!Enter(ECall::ResolveSubresource)) return false;
    if (!destination || !source || !GpuSameShape(destination->Desc(), source->Desc()) ||
        destination->Desc().sampleCount != 1 || destination->Desc().usage == EUsage::Staging ||
        source->Desc().format == EFormat::D24_Unorm_S8_Uint)
        return false;
    return BlitInto(FramebufferFor(destination, nullptr), source);
}

bool CGpuDevice::ReadPixels(const GpuTexture& texture, std::vector<uint8_t>& rgba) {
    auto& gl = m_core->gl;
    const STexture2DDesc& desc = texture->Desc();
    GpuTexture readable = texture;
    if (desc.sampleCount > 1) {
        STexture2DDesc single = desc;
        single.sampleCount = 1;
        single.bindFlags = kBindRenderTarget;
        auto resolved = std::make_shared<CGpuTexture>(m_core->retired, single);
        gl.GenRenderbuffers(1, &resolved->renderbuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER, resolved->renderbuffer);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GpuTextureFormat(desc.format).internalFormat,
                               static_cast<GLsizei>(desc.width), static_cast<GLsizei>(desc.height));
        gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
        if (!BlitInto(FramebufferFor(resolved, nullptr), texture)) return false;
        readable = resolved;
    }
    const GLuint read = FramebufferFor(readable, nullptr);
    if (!read) return false;
    rgba.assign(uint64_t{desc.width} * desc.height * 4, 0);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, read);
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl.ReadPixels(0, 0, static_cast<GLsizei>(desc.width), static_cast<GLsizei>(desc.height), GL_RGBA,
                  GL_UNSIGNED_BYTE, rgba.data());
    return gl.GetError() == GL_NO_ERROR;
}

bool CGpuDevice::ReadBack(const GpuTexture& texture, std::vector<uint8_t>& rgba) {
    if (!Enter(ECall::ReadBack)) return false;
    if (!texture || texture->Desc().format == EFormat::D24_Unorm_S8_Uint) return false;
    if (texture->Desc().usage == EUsage::Staging) {
        if (texture->Desc().format != EFormat::R8G8B8A8_Unorm) return false;
        rgba = texture->staging;
        return true;
    }
    return ReadPixels(texture, rgba);
}

int32_t CGpuDevice::Present(const GpuSwapChain& swapChain, uint32_t, uint32_t) {
    if (!Enter(ECall::Present) || !swapChain) return kPresentDeviceRemoved;
    if (m_lossInjected) {
        m_lossInjected = false;
        m_lost = true;
    }
    if (m_lost) return kPresentDeviceRemoved;
    auto& gl = m_core->gl;
    GpuTexture shown = swapChain->GetBuffer();
    if (swapChain->resolved) {
        if (!BlitInto(FramebufferFor(swapChain->resolved, nullptr), shown)) return kPresentOk;
        shown = swapChain->resolved;
    }
    const uint64_t frame = g_presentedFrames.fetch_add(1) + 1;
    const auto width = static_cast<GLint>(shown->Desc().width), height = static_cast<GLint>(shown->Desc().height);
    if (m_context->HasWindowFramebuffer()) {
        int windowWidth = 0, windowHeight = 0;
        m_context->WindowSize(windowWidth, windowHeight);
        const GLuint read = FramebufferFor(shown, nullptr);
        if (read && windowWidth > 0 && windowHeight > 0) {
            gl.BindFramebuffer(GL_READ_FRAMEBUFFER, read);
            gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
            gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            // The one flip: the window's rows count from the bottom.
            gl.BlitFramebuffer(0, 0, width, height, 0, windowHeight, windowWidth, 0, GL_COLOR_BUFFER_BIT,
                               width == windowWidth && height == windowHeight ? GL_NEAREST : GL_LINEAR);
            m_context->Swap();
            gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_core->drawFramebuffer);
        }
        return kPresentOk;
    }
    const char* folder = std::getenv("TOVAR_FRAME_DIR");
    if (folder && *folder) {
        std::vector<uint8_t> rgba;
        if (ReadPixels(shown, rgba)) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(frame));
            if (!WritePngRgba(std::string(folder) + name, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                              rgba))
                std::fprintf(stderr, "tovar: cannot write frame %llu into %s\n",
                             static_cast<unsigned long long>(frame), folder);
        }
    }
    return kPresentOk;
}

}  // namespace platform::gpu
