#include "vm/memory_storage.h"

#include <utility>

#include "foundation/savedata.h"
#include "foundation/size_limits.h"
#include "vm/compressed_store.h"

namespace vant3vm {

namespace {

const char* const kMemoryPrefix = "<memory>";

}  // namespace

CMemoryStorage::CMemoryStorage(CCompressedStore& saveStore) : m_prefix(kMemoryPrefix), m_saveStore(&saveStore) {}

bool CMemoryStorage::IsMemoryName(const std::string& name) {
    static const std::string prefix(kMemoryPrefix);
    return name.compare(0, prefix.size(), prefix) == 0;
}

bool CMemoryStorage::WriteEntry(const std::string& name, SEntry entry) {
    const auto found = m_entries.find(name);
    const uint64_t old = found == m_entries.end() ? 0 : found->second.bytes.size();
    const uint64_t size = entry.bytes.size();
    if (m_memoryBytes - old + size > kMaxMemoryBytes) return false;
    m_entries[name] = std::move(entry);
    m_memoryBytes = m_memoryBytes - old + size;
    return true;
}

bool CMemoryStorage::Write(const std::string& name, const std::vector<uint8_t>& bytes, bool compressed,
                           uint64_t loadCost) {
    if (IsMemoryName(name)) return WriteEntry(name, SEntry{bytes, SLoadBounds{loadCost, UINT64_MAX}});
    if (compressed) return m_saveStore->Write(name, bytes, loadCost);
    return WriteSaveFile(name, bytes);
}

bool CMemoryStorage::Read(const std::string& name, std::vector<uint8_t>& bytes, bool compressed, SLoadBounds* bounds) {
    bytes.clear();
    if (IsMemoryName(name)) {
        const auto found = m_entries.find(name);
        if (found == m_entries.end()) return false;
        bytes = found->second.bytes;
        if (bounds) *bounds = found->second.bounds;
        return true;
    }
    uint64_t stored = 0;
    if (compressed) {
        if (!m_saveStore->Read(name, bytes, &stored) || bytes.empty()) return false;
    } else {
        if (!ReadSaveFile(name, bytes)) return false;
        stored = bytes.size();
    }
    // The cost is unknown until the bytes are loaded: what the file's share
    // allows stands for it, so that a copy is padded no more than the file.
    const uint64_t share =
        common::ProportionalLimit(stored, CCompressedStore::kUnpackedPerPackedByte, 0, CCompressedStore::kMaxLoadCost);
    if (bounds) *bounds = SLoadBounds{share, CCompressedStore::LoadCostLimit(stored)};
    return true;
}

bool CMemoryStorage::Exists(const std::string& name) {
    if (IsMemoryName(name)) return m_entries.count(name) != 0;
    return SaveFileExists(name);
}

bool CMemoryStorage::Delete(const std::string& name) {
    if (IsMemoryName(name)) {
        const auto found = m_entries.find(name);
        if (found != m_entries.end()) {
            m_memoryBytes -= found->second.bytes.size();
            m_entries.erase(found);
        }
        return true;
    }
    return DeleteSaveFile(name);
}

bool CMemoryStorage::Copy(const std::string& destination, const std::string& source) {
    const bool fromMemory = IsMemoryName(source);
    const bool toMemory = IsMemoryName(destination);
    // Only a save file read for memory is inflated, and only memory bytes
    // written to a file are compressed.
    if (fromMemory) {
        const auto found = m_entries.find(source);
        if (found == m_entries.end()) return false;
        if (toMemory) return WriteEntry(destination, found->second);
        return Write(destination, found->second.bytes, true, found->second.bounds.cost);
    }
    // A file's bytes kept in memory keep the file's limit on what loading
    // them may make, and a copy of them back to a file is padded as the file
    // was.
    SEntry entry;
    if (!Read(source, entry.bytes, toMemory, &entry.bounds)) return false;
    if (toMemory) return WriteEntry(destination, std::move(entry));
    return Write(destination, entry.bytes, false);
}

void CMemoryStorage::NoteFailedLoad(const std::string& name) {
    if (!IsMemoryName(name)) m_saveStore->NoteFailedLoad(name);
}

bool CMemoryStorage::Backup(const std::string& folder, const std::string& name) { return BackupSaveFile(folder, name); }

}  // namespace vant3vm
