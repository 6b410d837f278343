#include "vm/memory_storage.h"

#include "foundation/filesystem.h"
#include "foundation/savedata.h"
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

bool CMemoryStorage::Write(const std::string& name, const std::vector<uint8_t>& bytes, bool compressed) {
    if (IsMemoryName(name)) {
        const auto found = m_entries.find(name);
        const uint64_t old = found == m_entries.end() ? 0 : found->second.size();
        if (m_memoryBytes - old + bytes.size() > kMaxMemoryBytes) return false;
        m_entries[name] = bytes;
        m_memoryBytes = m_memoryBytes - old + bytes.size();
        return true;
    }
    if (compressed) return m_saveStore->Write(name, bytes);
    return WriteSaveFile(name, bytes);
}

bool CMemoryStorage::Read(const std::string& name, std::vector<uint8_t>& bytes, bool compressed) {
    bytes.clear();
    if (IsMemoryName(name)) {
        const auto found = m_entries.find(name);
        if (found == m_entries.end()) return false;
        bytes = found->second;
        return true;
    }
    if (compressed) return m_saveStore->Read(name, bytes) && !bytes.empty();
    return ReadSaveFile(name, bytes);
}

bool CMemoryStorage::Exists(const std::string& name) {
    if (IsMemoryName(name)) return m_entries.count(name) != 0;
    return SaveFileExists(name);
}

bool CMemoryStorage::Delete(const std::string& name) {
    if (IsMemoryName(name)) {
        const auto found = m_entries.find(name);
        if (found != m_entries.end()) {
            m_memoryBytes -= found->second.size();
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
    std::vector<uint8_t> bytes;
    if (!Read(source, bytes, !fromMemory && toMemory)) return false;
    return Write(destination, bytes, fromMemory && !toMemory);
}

bool CMemoryStorage::Backup(const std::string& folder, const std::string& name) {
    if (!SaveFileExists(name)) return true;
    if (!CreateBackupFolder(folder)) return false;
    std::vector<uint8_t> bytes;
    if (!ReadSaveFile(name, bytes)) return false;
    filesystem::CFilePath path(folder);
    path.AddSeparator();
    path.Append(name);
    return WriteBackupFile(path.GetPath(), bytes);
}

}  // namespace vant3vm
