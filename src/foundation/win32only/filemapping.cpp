/*
 * Creates or opens a named shared memory block and keeps its handle, address, size and name
 * together. Both ways in begin with Close, so one object holds at most one mapping, and the
 * destructor ends with it.
 */
#include "foundation/win32only/filemapping.h"

namespace win32only {

CFileMapping::~CFileMapping() { Close(); }

bool CFileMapping::Create(const std::string& name, uint32_t n) {
    Close();
    bool nameTaken = false;
    m_mapping = platform::services::CreateSharedMemory(name, n, nameTaken);
    if (!m_mapping) return false;
    m_view = platform::services::SharedMemoryAddress(m_mapping);
    m_size = n;
    m_name = name;
    return true;
}

bool CFileMapping::Open(const std::string& name) {
    Close();
    m_mapping = platform::services::OpenSharedMemory(name);
    if (!m_mapping) return false;
    const uint64_t size = platform::services::SharedMemorySize(m_mapping);
    // A view larger than the 32-bit size can describe is refused rather than
    // reported short.
    if (size > UINT32_MAX) {
        Close();
        return false;
    }
    m_view = platform::services::SharedMemoryAddress(m_mapping);
    m_size = static_cast<uint32_t>(size);
    m_name = name;
    return true;
}

void CFileMapping::Close() {
    // Also reached with a null handle, from the destructor or the first Create or Open.
    platform::services::CloseSharedMemory(m_mapping);
    m_mapping = nullptr;
    m_view = nullptr;
    m_size = 0;
    m_name.clear();
}

// Size and name stay set, so test GetAddress for null before reading.
void CFileMapping::Unmap() {
    platform::services::UnmapSharedMemory(m_mapping);
    m_view = nullptr;
}

}  // namespace win32only
