/*
 * Keeps the bytes in a vector whose length is the buffer's size, so growing it may invalidate
 * pointers GetBuffer gave earlier.
 */
#include "foundation/imemory.h"

#include <cstring>

namespace common {

CIMemory::CIMemory(const void* data, size_t size) {
    if (data && size > 0) {
        const auto* p = static_cast<const uint8_t*>(data);
        m_bytes.assign(p, p + size);
    }
}

bool CIMemory::Allocate(int n) {
    if (n < 0) return false;
    // Without this, resize would keep old bytes and zero only the added ones.
    m_bytes.clear();
    m_bytes.resize(static_cast<size_t>(n), 0);
    return true;
}

bool CIMemory::Resize(int n) {
    if (n < 0) return false;
    m_bytes.resize(static_cast<size_t>(n), 0);
    return true;
}

void CIMemory::Clear() { m_bytes.clear(); }

int CIMemory::GetSize() { return static_cast<int>(m_bytes.size()); }

uint8_t* CIMemory::GetBuffer() { return m_bytes.empty() ? nullptr : m_bytes.data(); }

}  // namespace common
