// A shader archive: numbered blobs, each stored as is or zlib-packed, read
// from a file (a blob at a time, on demand) or from a copy of a memory block.
// The blobs are opaque here; what they stand for is the caller's business.
//
// Layout, little-endian: "SLK\0", int32 version 2, int32 table size, uint32
// entry count (bit 31 set counts as none), then per entry five int32
// (packing 0 plain / 1 zlib, offset, stored size, unpacked size, id); blobs
// lie anywhere after. A later entry with the same id wins.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/compression.h"
#include "foundation/interface.h"
#include "foundation/keyed_hash.h"

namespace graphengine {

class CShaderArchive {
public:
    // No blob is larger than this, stored or unpacked; a larger claim is
    // refused before anything is read, with a line naming the archive. A
    // compiled shader takes a few KB, and each one made keeps its blob (as
    // the device's object does): entries of one archive may all name one
    // packed blob, so 64 MiB a blob let a 65 KB archive make 128 MiB for
    // every shader the game asks for.
    static constexpr int64_t kMaxUnpackedSize = 1024 * 1024;

    CShaderArchive();
    virtual ~CShaderArchive();
    CShaderArchive(const CShaderArchive&) = delete;
    CShaderArchive& operator=(const CShaderArchive&) = delete;

    void Clear();
    // The path is relative to the game folder. A table size of 0 or less
    // loads nothing and succeeds.
    bool LoadFromFile(const std::string& path);
    // Empty bytes load nothing and succeed.
    bool LoadFromMemory(const std::vector<uint8_t>& bytes);
    // The blob of the id, unpacked; false when absent, unreadable or not
    // loaded.
    bool Find(uint32_t id, std::vector<uint8_t>& out);

    bool IsLoaded() const { return m_source != 0; }
    size_t EntryCount() const { return m_entries.size(); }

private:
    struct SEntry {
        int32_t packing = 0;
        int32_t offset = 0;
        int32_t storedSize = 0;
        int32_t unpackedSize = 0;
    };
    bool ReadTable(const uint8_t* data, size_t size);
    bool FindInFile(const SEntry& entry, std::vector<uint8_t>& out);
    bool FindInMemory(const SEntry& entry, std::vector<uint8_t>& out);
    bool Unpack(const SEntry& entry, const std::vector<uint8_t>& packed, std::vector<uint8_t>& out);

    int32_t m_source = 0;  // 0 nothing, 1 file, 2 memory
    std::string m_path;
    std::vector<uint8_t> m_bytes;
    common::NumberMap<uint32_t, SEntry> m_entries;
    common::CInterfacePtr<IDecompressor> m_decompressor;
    // The ids refused for their size, told once each.
    common::NumberSet<uint32_t> m_refusedIds;
};

}  // namespace graphengine
