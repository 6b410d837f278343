// Named shared memory for handing data to and from the development tools.
// A name held by a living creator cannot be created again; the creator's
// Close removes the name.
#pragma once

#include <cstdint>
#include <string>

#include "platform/services/shared_memory.h"

namespace win32only {

class CFileMapping {
public:
    CFileMapping() = default;
    CFileMapping(const CFileMapping&) = delete;
    CFileMapping& operator=(const CFileMapping&) = delete;
    virtual ~CFileMapping();

    // Close, then create n bytes under the name, mapped read/write. False,
    // keeping nothing, when the name exists already or creation or mapping
    // fails.
    bool Create(const std::string& name, uint32_t n);
    // Close, then open the existing mapping of the name and map all of it.
    // The size recorded is what was mapped, so readers can bound their reads.
    bool Open(const std::string& name);
    // Unmaps the view, lets the mapping go, size 0, name empty.
    void Close();
    // Drops the view only; the mapping (and its name) stays until Close.
    void Unmap();

    // The view; null when there is none.
    void* GetAddress() const { return m_view; }
    uint32_t GetSize() const { return m_size; }
    const std::string& GetName() const { return m_name; }

private:
    platform::services::SharedMemoryHandle m_mapping = nullptr;
    void* m_view = nullptr;
    uint32_t m_size = 0;
    std::string m_name;
};

}  // namespace win32only
