// The script machine's named-file store. A name beginning with "<memory>"
// lives only in a map inside the machine and never touches the disk; any
// other name is a file of the save folder, written either compressed through
// the machine's compressed store or as plain bytes. Memory entries always
// hold plain bytes. No operation shows a message: callers word the error.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vant3vm {

class CCompressedStore;

class CMemoryStorage {
public:
    // The memory entries together may not pass this; a write that would is
    // refused, so that a runaway script cannot exhaust the process.
    static constexpr uint64_t kMaxMemoryBytes = uint64_t{1} << 30;

    explicit CMemoryStorage(CCompressedStore& saveStore);
    CMemoryStorage(const CMemoryStorage&) = delete;
    CMemoryStorage& operator=(const CMemoryStorage&) = delete;

    // The first eight bytes are "<memory>"; a shorter name is an ordinary one.
    static bool IsMemoryName(const std::string& name);

    // A memory name creates or replaces its entry; another name becomes the
    // save-folder file, compressed or plain.
    bool Write(const std::string& name, const std::vector<uint8_t>& bytes, bool compressed);
    // False for a missing entry or file, and for a compressed file that reads
    // as nothing; the bytes are then empty.
    bool Read(const std::string& name, std::vector<uint8_t>& bytes, bool compressed);
    bool Exists(const std::string& name);
    // True when the entry or file is absent afterwards.
    bool Delete(const std::string& name);
    // Memory entries hold plain bytes and save files keep their form: file to
    // file and memory to memory copy the bytes as they are, memory to file
    // compresses, file to memory inflates.
    bool Copy(const std::string& destination, const std::string& source);
    // Copies the save-folder file into save folder\Backup\folder, creating
    // the folders; a missing file succeeds without creating anything.
    bool Backup(const std::string& folder, const std::string& name);

private:
    std::string m_prefix;
    std::map<std::string, std::vector<uint8_t>> m_entries;
    uint64_t m_memoryBytes = 0;
    CCompressedStore* m_saveStore;
};

}  // namespace vant3vm
