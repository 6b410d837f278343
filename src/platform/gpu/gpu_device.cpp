// The device's life: creating it on a context, making that context current
// for each call, and freeing what dropped objects held.
#include "platform/gpu/gpu_device.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/gpu/gl_context.h"
#include "platform/gpu/gpu_device_internal.h"
#include "platform/window/window.h"

namespace platform::gpu {

thread_local const CGpuDevice* t_currentDevice = nullptr;

namespace {
std::mutex g_newDeviceSampleLimitLock;
std::vector<uint32_t> g_newDeviceSampleLimit;

bool IsSoftwareRasteriser(const std::string& renderer) {
    return renderer.rfind("llvmpipe", 0) == 0 || renderer.rfind("softpipe", 0) == 0;
}

// A software OpenGL (llvmpipe) allocates and frees its vertex buffers and
// binned scenes on the heap for every draw. With the C library's defaults
// each free at the top of the heap hands the pages back to the system and
// the next draw faults them in again; with several rasteriser threads the
// release also stops every core running one of them. That cost more than
// half of a frame of many models. The heap keeps up to 32 MB of freed
// memory at its top, and blocks up to 16 MB come from the heap rather than
// from maps of their own, which the same churn would map and unmap each
// time.
void KeepFreedMemoryForDraws() {
#if defined(__GLIBC__)
    constexpr int kKeptHeapBytes = 32 << 20;
    constexpr int kHeapBlockBytes = 16 << 20;
    static std::once_flag kept;
    std::call_once(kept, [] {
        mallopt(M_TRIM_THRESHOLD, kKeptHeapBytes);
        mallopt(M_MMAP_THRESHOLD, kHeapBlockBytes);
    });
#endif
}
}  // namespace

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

std::unique_ptr<CGpuDevice> CGpuDevice::Create(WindowHandle window, std::string* error) {
    std::unique_ptr<IGlContext> context = ActiveWindowBackend() == WindowBackend::Sdl
                                              ? CreateSdlWindowContext(window, error)
                                              : CreateSurfacelessContext(error);
    if (!context) return nullptr;
    KeepFreedMemoryForDraws();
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
    bool pinnedMemory = false;
    for (GLint i = 0; i < extensions; ++i) {
        const auto* name = reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name && (std::strcmp(name, "GL_EXT_texture_filter_anisotropic") == 0 ||
                     std::strcmp(name, "GL_ARB_texture_filter_anisotropic") == 0))
            m_core->anisotropy = true;
        if (name && std::strcmp(name, "GL_AMD_pinned_memory") == 0) pinnedMemory = true;
    }
    // A software rasteriser's stores are host memory it makes and zero-fills
    // itself (for a large buffer, thousands of fresh pages on the frame that
    // makes it); reading the caller's bytes in place costs nothing. A
    // graphics card is better off with its own copy in its own memory.
    m_hostStoresSupported = pinnedMemory && IsSoftwareRasteriser(m_renderer);
    m_core->hostStores = m_hostStoresSupported;
    gl.GenVertexArrays(1, &m_core->vertexArray);
    gl.BindVertexArray(m_core->vertexArray);
    gl.GenSamplers(1, &m_core->defaultSampler);
    gl.SamplerParameteri(m_core->defaultSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl.SamplerParameteri(m_core->defaultSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    ClearState();
    m_calls.Reset();
    return GlSucceeded(gl);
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
        m_core->retired->hostStores.clear();
    }
    if (t_currentDevice == this) t_currentDevice = nullptr;
    m_context.reset();
}

bool CGpuDevice::HostStores() const { return m_core && m_core->hostStores; }

void CGpuDevice::AllowHostStores(bool allowed) {
    if (m_core) m_core->hostStores = allowed && m_hostStoresSupported;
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
    // Declared first, so freed last: after the names that read them.
    std::vector<std::shared_ptr<const void>> hostStores;
    std::vector<SRetiredNames::SName> names;
    std::vector<uint64_t> objects;
    {
        std::lock_guard guard(m_core->retired->lock);
        names.swap(m_core->retired->names);
        objects.swap(m_core->retired->objects);
        hostStores.swap(m_core->retired->hostStores);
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

void CGpuDevice::LimitSampleCountsOfNewDevices(std::vector<uint32_t> counts) {
    std::lock_guard guard(g_newDeviceSampleLimitLock);
    g_newDeviceSampleLimit = std::move(counts);
}
}  // namespace platform::gpu
