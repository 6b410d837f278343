/*
 * Loads a member by exact name as a new memory object, or gives null when there is none.
 */
#include "tools/qpk/memory_archive.h"

#include "foundation/imemory.h"

namespace qpktools {

IMemory* CMemoryArchive::LoadEx(const char* name, uint32_t limit) {
    const auto found = m_members.find(name);
    if (found == m_members.end()) return nullptr;
    // Limit 0 means the whole member: of 10 bytes, limit 4 gives 4, while 0 or 50 gives 10.
    const size_t size = limit && limit < found->second.size() ? limit : found->second.size();
    return new common::CIMemory(found->second.data(), size);
}

}  // namespace qpktools
