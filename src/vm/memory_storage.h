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

// What loading a stored image may make in all, its bytes included: `cost` is
// what its writer said it makes (a copy to a file pads for it), `limit` what
// a reader may make of it (none for the game's own bytes).
struct SLoadBounds {
    uint64_t cost = 0;
    uint64_t limit = UINT64_MAX;
};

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
    // save-folder file, compressed or plain. `loadCost`: what a reader of
    // the bytes will make in all, them included (see CCompressedStore).
    bool Write(const std::string& name, const std::vector<uint8_t>& bytes, bool compressed, uint64_t loadCost = 0);
    // False for a missing entry or file, and for a compressed file that reads
    // as nothing; the bytes are then empty. `bounds`, when given, receives
    // the bytes' load bounds: for a file, its share of the bytes as stored
    // (CCompressedStore::LoadCostLimit) and, as its cost, what that share
    // is without the floor; for a memory entry what its writer said and the
    // limit of the file it was copied from, if any.
    bool Read(const std::string& name, std::vector<uint8_t>& bytes, bool compressed, SLoadBounds* bounds = nullptr);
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
    // A load of the save file of that name failed: the store keeps it aside
    // before it is next written (see CCompressedStore::NoteFailedLoad).
    void NoteFailedLoad(const std::string& name);

private:
    std::string m_prefix;
    struct SEntry {
        std::vector<uint8_t> bytes;
        SLoadBounds bounds;
    };
    bool WriteEntry(const std::string& name, SEntry entry);
    std::map<std::string, SEntry> m_entries;
    uint64_t m_memoryBytes = 0;
    CCompressedStore* m_saveStore;
};

}  // namespace vant3vm
