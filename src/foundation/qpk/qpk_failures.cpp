/*
 * Remembers archive entries that failed, in two tables under one lock: names with the file each
 * read from, and keys of the bytes that failed. A caller can ask by name before it has the bytes,
 * then by bytes key, and calls Remember after a failure neither had recorded. KeepName takes no
 * lock and relies on its callers holding it.
 */
#include "foundation/qpk/qpk_failures.h"

#include "foundation/compression.h"

namespace qpkfactory {

std::string CFailedEntries::BytesKey(const std::string& file, const uint8_t* bytes, size_t size) {
    return BytesKey(file, size, quibb::ComputeCrc32(bytes, size));
}

// A file "a.qpk" with 17 bytes and a CRC of 5 gives "a.qpk", a NUL and "17:5".
std::string CFailedEntries::BytesKey(const std::string& file, size_t size, uint32_t crc) {
    // No archive file's name holds a NUL byte.
    return file + '\0' + std::to_string(size) + ':' + std::to_string(crc);
}

void CFailedEntries::KeepName(const std::string& name, const std::string& file) {
    // Charged once: a name failing again replaces its file.
    if (std::string* kept = m_names.Find(name))
        *kept = file;
    else
        m_names.Keep(name, file.size()) = file;
}

bool CFailedEntries::NameFailed(const std::string& name, const std::string& file) {
    thread::CCriticalLock lock(m_lock);
    const std::string* failed = m_names.Find(name);
    return failed && *failed == file;
}

bool CFailedEntries::BytesFailed(const std::string& name, const std::string& file, const std::string& bytesKey) {
    thread::CCriticalLock lock(m_lock);
    if (!m_bytes.contains(bytesKey)) return false;
    KeepName(name, file);
    return true;
}

void CFailedEntries::Remember(const std::string& name, const std::string& file, const std::string& bytesKey) {
    thread::CCriticalLock lock(m_lock);
    KeepName(name, file);
    m_bytes.insert(bytesKey);
}

void CFailedEntries::Clear() {
    thread::CCriticalLock lock(m_lock);
    m_names.Clear();
    m_bytes.clear();
}

size_t CFailedEntries::Names() {
    thread::CCriticalLock lock(m_lock);
    return m_names.Names();
}

}  // namespace qpkfactory
