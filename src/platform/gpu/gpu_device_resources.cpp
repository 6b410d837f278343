// The device's resources and states: creating them, and filling buffers and
// textures.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/gpu/gl_context.h"
#include "platform/gpu/gpu_device_internal.h"
#include "platform/gpu/shader_library.h"

namespace platform::gpu {

namespace {
// Creates the device's textures, buffers, views, states and shaders, and fills them afterwards
// through maps and updates. Creation checks the description, drops old OpenGL errors, makes the
// object and returns null if OpenGL reported an error meanwhile. Filling goes through
// GL_COPY_WRITE_BUFFER and a spare texture unit, so the bindings that draws use stay untouched.
// Each upload into an index buffer also records its lowest and highest index, and how much of the
// buffer has been written; IndexRangeFits relies on both to refuse draws, so a new way of writing
// index data has to update them as well.
constexpr const char* kGpuVertexPrologue =
    "#version 330 core\n"
    "void tovar_SetPosition(vec4 p) { gl_Position = vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w); }\n";
constexpr const char* kGpuPixelPrologue = "#version 330 core\n";

constexpr GLenum kGpuTextureMaxAnisotropy = 0x84FE;
// Below this size a dynamic buffer is handed to the driver whole at unmap.
constexpr uint32_t kGpuStoreMapMinBytes = 64 * 1024;

// The one pass over an upload into an index buffer: the lowest and highest
// index of size bytes, read as 16-bit and as 32-bit indices; merged with the
// extremes so far for a piece after the first.
void GpuNoteIndexExtremes(CGpuBuffer& buffer, const void* data, uint32_t size, bool merge) {
    // Both widths are recorded because the format is only known when the buffer is bound. Bytes 01
    // 00 02 00 give 1 and 2 as 16-bit indices, but the single value 131073 as a 32-bit one on a
    // little-endian machine. IndexRangeFits picks slot 0 for 16-bit and slot 1 for 32-bit.
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t lowest16 = UINT32_MAX, highest16 = 0;
    // A tail shorter than an index is skipped: 10 bytes hold five 16-bit indices but only two
    // 32-bit ones.
    for (uint32_t at = 0; at + 2 <= size; at += 2) {
        uint16_t index;
        // Copied out with memcpy because the caller's data need not be aligned for the index type.
        std::memcpy(&index, bytes + at, 2);
        lowest16 = std::min<uint32_t>(lowest16, index);
        highest16 = std::max<uint32_t>(highest16, index);
    }
    uint32_t lowest32 = UINT32_MAX, highest32 = 0;
    for (uint32_t at = 0; at + 4 <= size; at += 4) {
        uint32_t index;
        std::memcpy(&index, bytes + at, 4);
        lowest32 = std::min(lowest32, index);
        highest32 = std::max(highest32, index);
    }
    if (merge) {
        lowest16 = std::min(lowest16, buffer.lowestIndex[0]);
        highest16 = std::max(highest16, buffer.highestIndex[0]);
        lowest32 = std::min(lowest32, buffer.lowestIndex[1]);
        highest32 = std::max(highest32, buffer.highestIndex[1]);
    }
    // With no index of this width, lowest is still UINT32_MAX and highest 0; taking the smaller
    // gives 0 and 0, so that lowest never exceeds highest and the subtraction in IndexRangeFits
    // cannot wrap.
    buffer.lowestIndex[0] = std::min(lowest16, highest16);
    buffer.highestIndex[0] = highest16;
    buffer.lowestIndex[1] = std::min(lowest32, highest32);
    buffer.highestIndex[1] = highest32;
}

// For uploads that replace the whole buffer: the extremes start afresh, and the buffer counts as
// fully written, which IndexRangeFits requires.
void GpuNoteIndexExtremes(CGpuBuffer& buffer, const void* data) {
    GpuNoteIndexExtremes(buffer, data, buffer.Desc().byteWidth, false);
    buffer.writtenBytes = buffer.Desc().byteWidth;
}
}  // namespace

// --- resources and states ---

bool CGpuDevice::CheckMultisampleQualityLevels(EFormat format, uint32_t sampleCount, uint32_t& levels) {
    // Only questions from outside are recorded; CreateTexture2D asks CheckSamples directly and
    // leaves no trace here.
    m_sampleCountsAsked.push_back(sampleCount);
    return CheckSamples(format, sampleCount, levels);
}

// The result and levels answer different things. False means the question could not be answered:
// wrong thread, unsupported format, zero samples or no context. True with levels 0 means that the
// count is not available, and true with levels 1 that it is.
bool CGpuDevice::CheckSamples(EFormat format, uint32_t sampleCount, uint32_t& levels) {
    levels = 0;
    if (std::this_thread::get_id() != m_owner) return false;
    const SGpuFormatInfo info = GpuTextureFormat(format);
    if (!info.internalFormat || sampleCount == 0) return false;
    if (sampleCount == 1) {
        levels = 1;
        return true;
    }
    // A non-empty limit hides the counts it does not list. One sample has been answered above, so
    // no limit can remove it.
    if (!m_sampleLimit.empty() &&
        std::find(m_sampleLimit.begin(), m_sampleLimit.end(), sampleCount) == m_sampleLimit.end())
        return true;
    if (sampleCount > static_cast<uint32_t>(m_core->maxSamples)) return true;
    auto known = m_core->sampleSupport.find({static_cast<uint32_t>(format), sampleCount});
    if (known == m_core->sampleSupport.end()) {
        // This function does not go through Enter, so it makes the context current itself, and
        // only when a probe is needed; cached answers do without.
        if (t_currentDevice != this && !m_context->MakeCurrent()) return false;
        t_currentDevice = this;
        // OpenGL rounds a count up to one it has; only an exact answer counts.
        auto& gl = m_core->gl;
        GlDropErrors(gl);
        GLuint probe = 0;
        gl.GenRenderbuffers(1, &probe);
        gl.BindRenderbuffer(GL_RENDERBUFFER, probe);
        // The size is irrelevant to the answer, so 4 by 4 keeps the probe cheap. If 3 samples are
        // asked for and the driver allocates 4, the counts differ and 3 is recorded as
        // unavailable.
        gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(sampleCount), info.internalFormat, 4, 4);
        GLint samples = 0;
        gl.GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
        gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
        gl.DeleteRenderbuffers(1, &probe);
        const bool probed = GlSucceeded(gl);
        // A probe that failed with an error is remembered as unavailable too, and is not tried
        // again.
        known = m_core->sampleSupport.emplace(std::make_pair(static_cast<uint32_t>(format), sampleCount),
                                              probed && static_cast<uint32_t>(samples) == sampleCount)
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
    // Zero samples is taken as one here, whereas CreateTexture2D refuses it.
    bufferDesc.sampleCount = std::max(1u, desc.sampleCount);
    bufferDesc.bindFlags = kBindRenderTarget;
    GpuTexture buffer = CreateTexture2D(bufferDesc, nullptr);
    if (!buffer) return nullptr;
    auto swapChain = std::make_shared<CGpuSwapChain>(m_core->retired, desc, buffer);
    // Present cannot flip or scale a multisampled picture in one blit, so such a chain carries a
    // single-sampled twin to resolve into. Without the twin the whole chain is refused.
    if (bufferDesc.sampleCount > 1) {
        bufferDesc.sampleCount = 1;
        swapChain->resolved = CreateTexture2D(bufferDesc, nullptr);
        if (!swapChain->resolved) return nullptr;
    }
    return swapChain;
}

// Picks one of three kinds of storage: host memory for staging, a renderbuffer for depth or
// multisampled targets, and otherwise a texture with its mip chain. Only the last sets
// texture->texture, which CreateShaderResourceView and the texture update require. With initial
// data, the array must hold one entry for each mip level that results, not just the first.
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
        // Widened to 64 bits before multiplying: 16384 by 16384 at 8 bytes is 2 GiB, and a larger
        // side limit would soon pass 32 bits.
        texture->staging.assign(uint64_t{desc.width} * desc.height * info.bytes, 0);
        return texture;
    }
    GlDropErrors(gl);
    if (depth || desc.sampleCount > 1) {
        // Targets that are never sampled: resolved or copied elsewhere first.
        if (desc.bindFlags & kBindShaderResource) return nullptr;
        gl.GenRenderbuffers(1, &texture->renderbuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER, texture->renderbuffer);
        // A sample count of 0 asks OpenGL for ordinary single-sampled storage, so one call serves
        // plain depth targets as well.
        gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, desc.sampleCount > 1 ? desc.sampleCount : 0,
                                          info.internalFormat, static_cast<GLsizei>(desc.width),
                                          static_cast<GLsizei>(desc.height));
        gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
        return GlSucceeded(gl) ? texture : nullptr;
    }
    // Zero asks for the full chain, and a larger count is cut to it: 256 by 64 has 9 levels, from
    // 256 down to 1.
    texture->mipLevels = desc.mipLevels == 0 ? GpuFullMipCount(desc.width, desc.height)
                                             : std::min(desc.mipLevels, GpuFullMipCount(desc.width, desc.height));
    if (desc.usage == EUsage::Immutable && !initial) return nullptr;
    gl.GenTextures(1, &texture->texture);
    // Units 0 to 7 belong to the pixel stages, as ApplyDrawState assigns them to the samplers.
    // Unit 8 is used for uploads, so a texture bound for drawing is not displaced.
    gl.ActiveTexture(GL_TEXTURE0 + kGpuPixelStages);
    gl.BindTexture(GL_TEXTURE_2D, texture->texture);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // Without this limit a texture with a shortened chain would be incomplete, and sampling it
    // with a mipmap filter would not give its contents.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(texture->mipLevels - 1));
    bool fits = true;
    for (uint32_t level = 0; level < texture->mipLevels; ++level) {
        // The shorter side stops at 1: level 7 of a 256 by 64 texture is 2 by 1, since 64 >> 7 is
        // 0.
        const uint32_t width = std::max(1u, desc.width >> level), height = std::max(1u, desc.height >> level);
        const void* data = nullptr;
        if (initial) {
            const SSubresourceData& sub = initial[level];
            // A pitch of 0 means tightly packed rows. OpenGL counts the row length in pixels, so a
            // pitch of 1040 bytes at 4 bytes a pixel becomes 260, and a pitch that is not a whole
            // number of pixels cannot be expressed.
            const uint32_t pitch = sub.rowPitch ? sub.rowPitch : width * info.bytes;
            if (!sub.data || pitch % info.bytes != 0 || pitch < width * info.bytes) fits = false;
            data = sub.data;
            gl.PixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / info.bytes));
        }
        // Once a level has failed its checks, fits stays false and no more caller data is read;
        // the texture is refused after the loop, when the shared state has been put back.
        gl.TexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(info.internalFormat),
                      static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, info.format, info.type,
                      fits ? data : nullptr);
    }
    // The row length is context state: left set, it would skew the next upload that expects packed
    // rows.
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    if (!GlSucceeded(gl) || !fits) return nullptr;
    return texture;
}

GpuBuffer CGpuDevice::CreateBuffer(const SBufferDesc& desc, const SSubresourceData* initial) {
    if (!Enter(ECall::CreateBuffer)) return nullptr;
    // Nothing the back end makes comes near this; a larger size is a caller's fault.
    constexpr uint32_t kMaxBufferBytes = 256u << 20;
    if (desc.byteWidth == 0 || desc.byteWidth > kMaxBufferBytes) return nullptr;
    if (desc.usage == EUsage::Immutable && (!initial || !initial->data)) return nullptr;
    // Direct3D requires constant buffers in whole 16-byte registers.
    if ((desc.bindFlags & kBindConstantBuffer) && desc.byteWidth % 16 != 0) return nullptr;
    auto buffer = std::make_shared<CGpuBuffer>(m_core->retired, desc);
    auto& gl = m_core->gl;
    std::vector<uint8_t> zeros;
    const void* data = initial ? initial->data : nullptr;
    // A default vertex or index buffer made without contents is filled by
    // ranged updates before any draw reads it: its store is left unwritten
    // here, so that its pages are touched once, piece by piece, and not all
    // at once twice.
    const bool filledLater =
        !data && desc.usage == EUsage::Default && (desc.bindFlags & (kBindVertexBuffer | kBindIndexBuffer));
    if (!data && !filledLater) {
        zeros.assign(desc.byteWidth, 0);
        data = zeros.data();
    }
    // An index buffer left unfilled does not get this mark, so IndexRangeFits refuses its draws
    // until updates have covered it to the end.
    if (data) buffer->writtenBytes = desc.byteWidth;
    if (data && (desc.bindFlags & kBindIndexBuffer)) GpuNoteIndexExtremes(*buffer, data);
    GlDropErrors(gl);
    gl.GenBuffers(1, &buffer->buffer);
    // Binding an index buffer to GL_ELEMENT_ARRAY_BUFFER would change the vertex array in use; the
    // copy target has no such side effect.
    gl.BindBuffer(GL_COPY_WRITE_BUFFER, buffer->buffer);
    gl.BufferData(GL_COPY_WRITE_BUFFER, desc.byteWidth, data,
                  desc.usage == EUsage::Immutable ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_COPY_WRITE_BUFFER, 0);
    return GlSucceeded(gl) ? buffer : nullptr;
}

// Makes a vertex or index buffer whose store is the caller's own memory rather than a copy. The
// size must match exactly, the usage must be immutable, and no bind flag beyond those two is
// allowed.
GpuBuffer CGpuDevice::CreateBufferOnHost(const SBufferDesc& desc, std::shared_ptr<const std::vector<uint8_t>> bytes) {
    if (!Enter(ECall::CreateBuffer)) return nullptr;
    constexpr uint32_t kGeometry = kBindVertexBuffer | kBindIndexBuffer;
    if (!m_core->hostStores || !bytes || bytes->empty() || bytes->size() != desc.byteWidth ||
        desc.usage != EUsage::Immutable || !(desc.bindFlags & kGeometry) || (desc.bindFlags & ~kGeometry))
        return nullptr;
    auto buffer = std::make_shared<CGpuBuffer>(m_core->retired, desc);
    auto& gl = m_core->gl;
    GlDropErrors(gl);
    gl.GenBuffers(1, &buffer->buffer);
    // The store is named through its own binding point, then bound anywhere
    // as any buffer is; the driver only reads it (immutable).
    gl.BindBuffer(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, buffer->buffer);
    gl.BufferData(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, desc.byteWidth, bytes->data(), GL_STATIC_DRAW);
    gl.BindBuffer(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, 0);
    if (!GlSucceeded(gl)) return nullptr;
    buffer->writtenBytes = desc.byteWidth;
    // The extremes are read before the move below, which leaves bytes empty.
    if (desc.bindFlags & kBindIndexBuffer) GpuNoteIndexExtremes(*buffer, bytes->data());
    // The buffer shares ownership of the memory, because the driver goes on reading it after this
    // call returns.
    buffer->hostStore = std::move(bytes);
    return buffer;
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
    // Staging textures and renderbuffers have no texture name and cannot be sampled, so they get
    // no view.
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
    GlDropErrors(gl);
    gl.GenSamplers(1, &sampler->sampler);
    const GLuint name = sampler->sampler;
    // Everything but Point starts out trilinear, so an anisotropic sampler on a context without
    // anisotropy still filters linearly between texels and mip levels.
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
    return GlSucceeded(gl) ? sampler : nullptr;
}

GpuShader CGpuDevice::CreateShader(EShaderStage stage, EShaderFamily family, uint32_t key, const void* bytecode,
                                   size_t size) {
    // The bytecode is not compiled. It must be present and is kept with the shader, but the GLSL
    // that runs is looked up by stage, family and key.
    if (!bytecode || size == 0) return nullptr;
    std::string body;
    if (!FindShaderSource(stage, family, key, body)) return nullptr;
    auto& gl = m_core->gl;
    GlDropErrors(gl);
    const GLuint name = gl.CreateShader(stage == EShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    // GLSL wants #version ahead of everything else, so the prologue is the first string and the
    // body must not bring its own. For vertex shaders it also supplies tovar_SetPosition; at w = 1
    // its depth step takes 0 to -1 and 1 to 1.
    const char* parts[] = {stage == EShaderStage::Vertex ? kGpuVertexPrologue : kGpuPixelPrologue, body.c_str()};
    gl.ShaderSource(name, 2, parts, nullptr);
    gl.CompileShader(name);
    GLint compiled = GL_FALSE;
    gl.GetShaderiv(name, GL_COMPILE_STATUS, &compiled);
    if (!GlSucceeded(gl)) {
        // No CGpuShader holds the name yet, so the failing paths must delete it themselves.
        gl.DeleteShader(name);
        return nullptr;
    }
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
    // ApplyDrawState shifts 1 by elementId and walks 16 locations, so a higher id would be lost or
    // overflow the shift. A size of 0 marks a format with no attribute equivalent.
    for (uint32_t i = 0; i < count; ++i)
        if (elements[i].elementId >= kMaxAttributes || GpuAttributeFormat(elements[i].format).bytes == 0) return nullptr;
    // The elements are copied, so the caller's array may go afterwards.
    return std::make_shared<CGpuInputLayout>(m_core->retired, std::vector<SInputElement>(elements, elements + count));
}

void* CGpuDevice::MapDiscard(const GpuBuffer& buffer) {
    bool kept = false;
    return MapDynamic(buffer, false, kept);
}

// When kept comes back false, the returned memory does not hold the old contents, and the caller
// must write all of it rather than just its changes.
void* CGpuDevice::MapKeep(const GpuBuffer& buffer, bool& kept) { return MapDynamic(buffer, true, kept); }

// Returns either the driver's store or the buffer's host copy, and notes which in isStoreMapped,
// so that UnmapRange finishes the same way. A failed store map falls through to the host copy.
void* CGpuDevice::MapDynamic(const GpuBuffer& buffer, bool keep, bool& kept) {
    kept = false;
    if (!Enter(ECall::Map)) return nullptr;
    if (!buffer || buffer->Desc().usage != EUsage::Dynamic || !buffer->Desc().cpuWrite) return nullptr;
    buffer->isMapped = true;
    buffer->isStoreMapped = false;
    buffer->isKeepMapped = keep;
    // Large vertex data is written straight into the driver's store: a
    // discarding map takes a fresh one (draws still reading the old one
    // keep it), which spares copying the whole buffer again at unmap; a
    // keeping map writes the store in place and sends only what changed.
    // Index buffers are read at unmap for their extremes, which the driver's
    // write-only store is too slow for, and small buffers are cheaper to hand
    // over whole.
    if (!(buffer->Desc().bindFlags & kBindIndexBuffer) && buffer->Desc().byteWidth >= kGpuStoreMapMinBytes) {
        auto& gl = m_core->gl;
        GlDropErrors(gl);
        gl.BindBuffer(GL_COPY_WRITE_BUFFER, buffer->buffer);
        const GLbitfield access =
            GL_MAP_WRITE_BIT | (keep ? GL_MAP_FLUSH_EXPLICIT_BIT : GL_MAP_INVALIDATE_BUFFER_BIT);
        void* store = gl.MapBufferRange(GL_COPY_WRITE_BUFFER, 0, buffer->Desc().byteWidth, access);
        gl.BindBuffer(GL_COPY_WRITE_BUFFER, 0);
        if (GlSucceeded(gl) && store) {
            buffer->isStoreMapped = true;
            kept = keep && buffer->contentsKept;
            return store;
        }
    }
    // The old contents are discarded: the memory is kept from map to map,
    // not cleared, and holds what the store holds only when the last unmap
    // came this way.
    buffer->mapped.resize(buffer->Desc().byteWidth);
    // After an unmap of the driver's store the host copy is stale even though the store is intact,
    // so both flags are needed here.
    kept = keep && buffer->contentsKept && buffer->shadowCurrent;
    return buffer->mapped.data();
}

// A null buffer gives size 0 and is turned away in UnmapRange.
void CGpuDevice::Unmap(const GpuBuffer& buffer) { UnmapRange(buffer, 0, buffer ? buffer->Desc().byteWidth : 0); }

// The range matters only to a keeping map of the driver's store: it names the bytes that changed,
// and changes outside it may be lost. A discarding map publishes everything, and the host copy is
// sent whole. A buffer that is not mapped is left alone.
void CGpuDevice::UnmapRange(const GpuBuffer& buffer, size_t offset, size_t size) {
    if (!Enter(ECall::Unmap) || !buffer || !buffer->isMapped) return;
    buffer->isMapped = false;
    auto& gl = m_core->gl;
    gl.BindBuffer(GL_COPY_WRITE_BUFFER, buffer->buffer);
    if (buffer->isStoreMapped) {
        buffer->isStoreMapped = false;
        const size_t whole = buffer->Desc().byteWidth;
        // Clamped in this order so that the subtraction cannot wrap: in a 65536-byte buffer,
        // offset 65000 with size 1000 becomes 536 bytes.
        offset = std::min(offset, whole);
        size = std::min(size, whole - offset);
        // The map starts at byte 0, so the buffer offset is also the offset within the map that
        // OpenGL expects.
        if (buffer->isKeepMapped && size > 0)
            gl.FlushMappedBufferRange(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offset),
                                      static_cast<GLsizeiptr>(size));
        // A store lost while mapped leaves undefined contents: the next
        // keeping map is told so.
        buffer->contentsKept = gl.UnmapBuffer(GL_COPY_WRITE_BUFFER) == GL_TRUE;
        buffer->shadowCurrent = false;
    } else {
        // A new store for the new contents: draws still reading the old one
        // keep it, as a discarding map gives.
        GlDropErrors(gl);
        gl.BufferData(GL_COPY_WRITE_BUFFER, buffer->Desc().byteWidth, buffer->mapped.data(), GL_DYNAMIC_DRAW);
        buffer->contentsKept = GlSucceeded(gl);
        buffer->shadowCurrent = true;
    }
    buffer->isKeepMapped = false;
    gl.BindBuffer(GL_COPY_WRITE_BUFFER, 0);
    // MapDynamic never maps an index buffer's store, so mapped holds the full new contents here.
    if (buffer->Desc().bindFlags & kBindIndexBuffer) GpuNoteIndexExtremes(*buffer, buffer->mapped.data());
}

// Returns the texture's own memory, not a copy, which CopyResource fills. Rows are packed: 100
// pixels of R16G16B16A16_Float give a pitch of 800.
const void* CGpuDevice::MapRead(const GpuTexture& staging, uint32_t& rowPitch) {
    if (!Enter(ECall::Map)) return nullptr;
    if (!staging || staging->Desc().usage != EUsage::Staging) return nullptr;
    rowPitch = staging->Desc().width * GpuTextureFormat(staging->Desc().format).bytes;
    return staging->staging.data();
}

// MapRead maps nothing in OpenGL, so there is nothing to release.
void CGpuDevice::Unmap(const GpuTexture&) { Enter(ECall::Unmap); }

bool CGpuDevice::UpdateSubresource(const GpuBuffer& buffer, const void* data, size_t size) {
    if (!Enter(ECall::UpdateSubresource)) return false;
    if (!buffer || !data || size != buffer->Desc().byteWidth || buffer->Desc().usage != EUsage::Default)
        return false;
    auto& gl = m_core->gl;
    GlDropErrors(gl);
    gl.BindBuffer(GL_COPY_WRITE_BUFFER, buffer->buffer);
    gl.BufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(size), data);
    gl.BindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (!GlSucceeded(gl)) return false;
    if (buffer->Desc().bindFlags & kBindIndexBuffer) GpuNoteIndexExtremes(*buffer, data);
    return true;
}

bool CGpuDevice::UpdateSubresourceRange(const GpuBuffer& buffer, size_t offset, const void* data, size_t size) {
    if (!Enter(ECall::UpdateSubresource)) return false;
    // The size is compared with what remains after offset, since adding the two could overflow.
    if (!buffer || !data || buffer->Desc().usage != EUsage::Default || size == 0 ||
        offset > buffer->Desc().byteWidth || size > buffer->Desc().byteWidth - offset)
        return false;
    const bool indices = (buffer->Desc().bindFlags & kBindIndexBuffer) != 0;
    const bool last = offset + size == buffer->Desc().byteWidth;
    // The extremes are read at multiples of 4 and 2 from each piece's start.
    if (indices && (offset % 4 != 0 || (!last && size % 4 != 0))) return false;
    auto& gl = m_core->gl;
    GlDropErrors(gl);
    gl.BindBuffer(GL_COPY_WRITE_BUFFER, buffer->buffer);
    gl.BufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data);
    gl.BindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (!GlSucceeded(gl)) return false;
    if (indices) GpuNoteIndexExtremes(*buffer, data, static_cast<uint32_t>(size), offset != 0);
    // Only a piece joining the written start counts towards the whole.
    if (offset <= buffer->writtenBytes)
        buffer->writtenBytes = std::max(buffer->writtenBytes, static_cast<uint32_t>(offset + size));
    return true;
}

// Replaces one whole mip level; the data must cover its full height. Pitch and upload unit follow
// the same rules as in CreateTexture2D.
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
    GlDropErrors(gl);
    gl.ActiveTexture(GL_TEXTURE0 + kGpuPixelStages);
    gl.BindTexture(GL_TEXTURE_2D, texture->texture);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / info.bytes));
    gl.TexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(mipLevel), 0, 0, static_cast<GLsizei>(width),
                     static_cast<GLsizei>(height), info.format, info.type, data);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    return GlSucceeded(gl);
}

}  // namespace platform::gpu
