/*
 * Pairs a device buffer with a byte copy of its contents: Create makes both, Update compares new
 * data with the copy before sending, and the Bind calls pass the object to the engine once a
 * buffer exists.
 */
#include "graphics/constant_buffer.h"

#include <cstring>

#include "graphics/graph_engine.h"

namespace graphengined3d11 {

bool CConstantBuffer::Create(uint32_t size, GpuDevice* device) {
    Release();
    if (!device) return false;
    platform::gpu::SBufferDesc desc;
    desc.byteWidth = size;
    desc.usage = platform::gpu::EUsage::Default;
    desc.bindFlags = platform::gpu::kBindConstantBuffer;
    m_buffer = device->CreateBuffer(desc, nullptr);
    if (!m_buffer) return false;
    m_shadow.assign(size, 0);
    return true;
}

void CConstantBuffer::Release() {
    m_shadow.clear();
    m_shadow.shrink_to_fit();
    m_buffer.reset();
}

bool CConstantBuffer::BindVS(uint32_t slot, CGraphEngine& engine) const {
    if (!m_buffer) return false;
    engine.BindVertexConstantBuffer(slot, *this);
    return true;
}

bool CConstantBuffer::BindPS(CGraphEngine& engine) const {
    if (!m_buffer) return false;
    engine.BindPixelConstantBuffer(*this);
    return true;
}

bool CConstantBuffer::Update(const void* data, size_t size, GpuDevice* context) {
    if (!m_buffer || !context || !data || size != m_shadow.size()) return false;
    if (std::memcmp(data, m_shadow.data(), size) == 0) return true;
    if (!context->UpdateSubresource(m_buffer, data, size)) return false;
    // The copy changes only after the device has accepted the bytes. After a refused upload it
    // still differs, so the next Update with the same data tries again.
    std::memcpy(m_shadow.data(), data, size);
    return true;
}

}  // namespace graphengined3d11
