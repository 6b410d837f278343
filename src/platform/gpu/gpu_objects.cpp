/*
 * Queues what dying graphics objects hold in a shared, mutex-guarded SRetiredNames, so that no
 * destructor here frees an OpenGL name itself. An object takes a process-wide id when built. When
 * it dies, its names are queued before its id, because the derived destructor runs ahead of the
 * base one. Once deviceAlive is false the queues take nothing more, though pending is still
 * raised.
 */
#include "platform/gpu/gpu_objects.h"

#include <atomic>

namespace platform::gpu {
namespace {
// Starts at 1, so 0 is never an object's id.
std::atomic<uint64_t> g_nextGpuObjectId{1};
}

void SRetiredNames::Retire(Kind kind, uint32_t name) {
    // Zero stands for a name that was never made, so destructors can pass their fields unchecked.
    if (name == 0) return;
    std::lock_guard guard(lock);
    if (deviceAlive) names.push_back({kind, name});
    // Raised after the entry is stored: a thread that reads the flag with acquire order also sees
    // the entry.
    pending.store(true, std::memory_order_release);
}

void SRetiredNames::RetireObject(uint64_t id) {
    std::lock_guard guard(lock);
    if (deviceAlive) objects.push_back(id);
    pending.store(true, std::memory_order_release);
}

void SRetiredNames::RetireHostStore(std::shared_ptr<const void> store) {
    if (!store) return;
    std::lock_guard guard(lock);
    // With the device gone no name is left to outlive.
    if (deviceAlive) hostStores.push_back(std::move(store));
    pending.store(true, std::memory_order_release);
}

CGpuObject::CGpuObject(std::shared_ptr<SRetiredNames> retired)
    : m_retired(std::move(retired)), m_id(g_nextGpuObjectId.fetch_add(1, std::memory_order_relaxed)) {}

CGpuObject::~CGpuObject() {
    // An object built with a null queue retires nothing.
    if (m_retired) m_retired->RetireObject(m_id);
}

void CGpuObject::Retire(SRetiredNames::Kind kind, uint32_t name) const {
    if (m_retired) m_retired->Retire(kind, name);
}

void CGpuObject::RetireHostStore(std::shared_ptr<const void> store) const {
    if (m_retired) m_retired->RetireHostStore(std::move(store));
}

CGpuTexture::CGpuTexture(std::shared_ptr<SRetiredNames> retired, const STexture2DDesc& desc)
    : CGpuObject(std::move(retired)), m_desc(desc) {}

CGpuTexture::~CGpuTexture() {
    Retire(SRetiredNames::Kind::Texture, texture);
    Retire(SRetiredNames::Kind::Renderbuffer, renderbuffer);
}

CGpuBuffer::CGpuBuffer(std::shared_ptr<SRetiredNames> retired, const SBufferDesc& desc)
    : CGpuObject(std::move(retired)), m_desc(desc) {}

CGpuBuffer::~CGpuBuffer() {
    // The name first: a flush between the two deletes it, and the store
    // follows at the next one.
    Retire(SRetiredNames::Kind::Buffer, buffer);
    RetireHostStore(std::move(hostStore));
}

CGpuSamplerState::CGpuSamplerState(std::shared_ptr<SRetiredNames> retired, const SSamplerDesc& desc)
    : CGpuObject(std::move(retired)), m_desc(desc) {}

CGpuSamplerState::~CGpuSamplerState() { Retire(SRetiredNames::Kind::Sampler, sampler); }

CGpuShader::CGpuShader(std::shared_ptr<SRetiredNames> retired, EShaderStage stage, EShaderFamily family,
                       uint32_t key, std::vector<uint8_t> bytecode)
    : CGpuObject(std::move(retired)), m_stage(stage), m_family(family), m_key(key), m_bytecode(std::move(bytecode)) {}

CGpuShader::~CGpuShader() { Retire(SRetiredNames::Kind::Shader, shader); }

}  // namespace platform::gpu
