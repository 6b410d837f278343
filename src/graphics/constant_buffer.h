// A constant buffer with a copy of what was last sent to it: an update with
// the same bytes costs a comparison and no device call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/gpu_handles.h"

namespace graphengined3d11 {

class CGraphEngine;

class CConstantBuffer {
public:
    // A new buffer of size bytes (a multiple of 16) whose copy is all zero
    // bytes, so that a first update with zeros sends nothing.
    bool Create(uint32_t size, GpuDevice* device);
    void Release();
    bool BindVS(uint32_t slot, CGraphEngine& engine) const;
    bool BindPS(CGraphEngine& engine) const;
    // Sends the whole buffer when the bytes differ from the copy. False
    // without a buffer, and for data of another size than the buffer's
    // (nothing is read then).
    bool Update(const void* data, size_t size, GpuDevice* context);

    const GpuBuffer& Buffer() const { return m_buffer; }
    size_t Size() const { return m_shadow.size(); }
    // What the device buffer holds: the bytes last sent.
    const std::vector<uint8_t>& Bytes() const { return m_shadow; }

private:
    GpuBuffer m_buffer;
    std::vector<uint8_t> m_shadow;
};

}  // namespace graphengined3d11
