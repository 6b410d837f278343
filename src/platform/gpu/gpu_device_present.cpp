// Copies between targets, read-backs, and presenting a frame: into the
// window, or (headless, with TOVAR_FRAME_DIR set) into a PNG file.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gpu/gl_context.h"
#include "platform/gpu/gpu_device_internal.h"
#include "platform/gpu/png_file.h"

namespace platform::gpu {

namespace {
// Moves whole pictures between textures, into host memory, onto the window and into PNG files. The
// paths that reach OpenGL get a framebuffer for a texture from FramebufferFor, then either read
// its pixels or hand it to BlitInto, which puts the bound draw framebuffer back afterwards.
// BlitInto and ReadPixels neither call Enter nor drop old errors, so their callers do both first;
// otherwise an earlier call's error would fail the copy. Present resolves a multisampled back
// buffer before showing or saving it. The frame counter is shared by every device in the process.
std::atomic<uint64_t> g_presentedFrames{0};
}  // namespace

uint64_t CGpuDevice::PresentedFrames() { return g_presentedFrames.load(); }

namespace {
// Sample counts are left out on purpose: a resolve needs them to differ, and CopyResource compares
// them itself.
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
    GlDropErrors(gl);
    // A staging texture is host memory with no OpenGL name, so the copy is a read-back in the
    // source's own format. The equal shape checked above makes the pixels fit the vector that
    // CreateTexture2D sized.
    if (destination->Desc().usage == EUsage::Staging) {
        // glReadPixels cannot read a multisampled framebuffer; such a source has to be resolved
        // first.
        if (source->Desc().sampleCount > 1) return false;
        const GLuint read = FramebufferFor(source, nullptr);
        if (!read) return false;
        const SGpuFormatInfo info = GpuTextureFormat(source->Desc().format);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, read);
        gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
        gl.ReadPixels(0, 0, static_cast<GLsizei>(source->Desc().width), static_cast<GLsizei>(source->Desc().height),
                      info.format, info.type, destination->staging.data());
        return GlSucceeded(gl);
    }
    // A blit between different sample counts would be a resolve or an error, not a copy.
    if (destination->Desc().sampleCount != source->Desc().sampleCount) return false;
    return BlitInto(FramebufferFor(destination, nullptr), source);
}

// The whole of source into the framebuffer's colour: a copy, or a resolve
// when source is multisampled.
bool CGpuDevice::BlitInto(uint32_t targetFramebuffer, const GpuTexture& source) {
    auto& gl = m_core->gl;
    const GLuint read = FramebufferFor(source, nullptr);
    // Zero means FramebufferFor failed, and it is also OpenGL's name for the window's framebuffer,
    // so going on would blit into the window.
    if (!read || !targetFramebuffer) return false;
    const auto width = static_cast<GLint>(source->Desc().width), height = static_cast<GLint>(source->Desc().height);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, read);
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, targetFramebuffer);
    // Both rectangles are the same size, which OpenGL demands when the source is multisampled.
    gl.BlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // ApplyDrawState only checks that drawFramebuffer is set and does not bind it, so without this
    // line later draws would land in the copy's target.
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_core->drawFramebuffer);
    return GlSucceeded(gl);
}

bool CGpuDevice::ResolveSubresource(const GpuTexture& destination, const GpuTexture& source) {
    if (!Enter(ECall::ResolveSubresource)) return false;
    if (!destination || !source || !GpuSameShape(destination->Desc(), source->Desc()) ||
        destination->Desc().sampleCount != 1 || destination->Desc().usage == EUsage::Staging ||
        source->Desc().format == EFormat::D24_Unorm_S8_Uint)
        return false;
    GlDropErrors(m_core->gl);
    return BlitInto(FramebufferFor(destination, nullptr), source);
}

// Gives four bytes a pixel, RGBA, top row first, whatever the texture's format; OpenGL converts.
// The texture must not be null, staging or depth.
bool CGpuDevice::ReadPixels(const GpuTexture& texture, std::vector<uint8_t>& rgba) {
    auto& gl = m_core->gl;
    const STexture2DDesc& desc = texture->Desc();
    GpuTexture readable = texture;
    // Multisampled pixels cannot be read directly, so they are resolved into a temporary
    // renderbuffer that lives until this call returns.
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
    // Every byte is read over; a buffer kept from the last read is not cleared first.
    rgba.resize(uint64_t{desc.width} * desc.height * 4);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, read);
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl.ReadPixels(0, 0, static_cast<GLsizei>(desc.width), static_cast<GLsizei>(desc.height), GL_RGBA,
                  GL_UNSIGNED_BYTE, rgba.data());
    return GlSucceeded(gl);
}

bool CGpuDevice::ReadBack(const GpuTexture& texture, std::vector<uint8_t>& rgba) {
    if (!Enter(ECall::ReadBack)) return false;
    if (!texture || texture->Desc().format == EFormat::D24_Unorm_S8_Uint) return false;
    if (texture->Desc().usage == EUsage::Staging) {
        // Staging bytes are handed out as stored, with no conversion, so only the format that
        // already is RGBA bytes qualifies.
        if (texture->Desc().format != EFormat::R8G8B8A8_Unorm) return false;
        rgba = texture->staging;
        return true;
    }
    GlDropErrors(m_core->gl);
    return ReadPixels(texture, rgba);
}

int32_t CGpuDevice::Present(const GpuSwapChain& swapChain, uint32_t, uint32_t) {
    if (!Enter(ECall::Present) || !swapChain) return kPresentDeviceRemoved;
    // An injected loss takes effect at the next Present and stays: m_lost is not cleared here, so
    // later calls report the removed device too.
    if (m_lossInjected) {
        m_lossInjected = false;
        m_lost = true;
    }
    if (m_lost) return kPresentDeviceRemoved;
    auto& gl = m_core->gl;
    GlDropErrors(gl);
    GpuTexture shown = swapChain->GetBuffer();
    if (swapChain->resolved) {
        // A failed resolve skips the frame without counting it, and the caller still sees success.
        if (!BlitInto(FramebufferFor(swapChain->resolved, nullptr), shown)) return kPresentOk;
        shown = swapChain->resolved;
    }
    // fetch_add returns the old value, so the first frame is number 1 and its file is
    // frame-000001.png.
    const uint64_t frame = g_presentedFrames.fetch_add(1) + 1;
    const auto width = static_cast<GLint>(shown->Desc().width), height = static_cast<GLint>(shown->Desc().height);
    if (m_context->HasWindowFramebuffer()) {
        int windowWidth = 0, windowHeight = 0;
        m_context->WindowSize(windowWidth, windowHeight);
        const GLuint read = FramebufferFor(shown, nullptr);
        // A window without area, such as a minimised one, gets no blit and no swap, though the
        // frame has been counted.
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
        // Kept from frame to frame: a fresh picture-sized block a frame costs its pages' faults again.
        std::vector<uint8_t>& rgba = m_frameRgba;
        if (ReadPixels(shown, rgba)) {
            // Just large enough: 7 characters of "/frame-", up to 20 digits of a 64-bit number, 4
            // of ".png" and the terminator make 32.
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(frame));
            // Cleared so that a zero after a failed write means no system call failed, which is
            // reported as an encoding failure.
            errno = 0;
            if (!WritePngRgba(std::string(folder) + name, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                              rgba) &&
                !m_frameWriteReported) {
                m_frameWriteReported = true;
                // Saved before fprintf, which may change errno itself.
                const int error = errno;
                std::fprintf(stderr,
                             "TOVAR_FRAME_DIR: frame %llu cannot be written into %s (%s); the frames after it that "
                             "cannot be written are not reported\n",
                             static_cast<unsigned long long>(frame), folder,
                             error != 0 ? std::strerror(error) : "the picture cannot be encoded");
            }
        }
    }
    return kPresentOk;
}

}  // namespace platform::gpu
