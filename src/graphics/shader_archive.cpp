/*
 * Loading reads only the header and the entry table; the blobs are fetched later, one for each
 * Find. Both loaders start with Clear and set m_source as one of their last steps, and Find relies
 * on it to choose between the file and the memory copy. Either way the entry's range is checked
 * against the real size of the archive before a byte is copied, and packed blobs then go through
 * Unpack and the decompressor made at load time.
 */
#include "graphics/shader_archive.h"

#include "foundation/fileimage.h"
#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "foundation/size_limits.h"

namespace graphengine {
namespace {

constexpr int32_t kSlkVersion = 2;
// Four bytes of tag with its ending zero and four of version; the table size that follows is read
// separately.
constexpr size_t kSlkHeaderSize = 8;
constexpr size_t kSlkEntrySize = 20;

bool ReadSlkHeader(fileimage::CFileImageAnalyser& reader) {
    std::string tag;
    int32_t version = 0;
    return reader.ReadString(tag) && tag == "SLK" && reader.ReadInt32(version) && version == kSlkVersion;
}

// Offsets and sizes come from the archive: every sum is taken in 64 bits.
bool SlkRangeFits(int32_t offset, int32_t size, uint64_t total) {
    // Without this test an offset of -10 with a size of 50 would wrap round to 40 in the unsigned
    // sum and pass as a valid range.
    if (offset < 0 || size <= 0) return false;
    return static_cast<uint64_t>(offset) + static_cast<uint64_t>(size) <= total;
}

}  // namespace

CShaderArchive::CShaderArchive() { m_entries.max_load_factor(1.0f); }

CShaderArchive::~CShaderArchive() { Clear(); }

void CShaderArchive::Clear() {
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    m_path.clear();
    // Swapping with a new map gives back the buckets as well, which clear() would keep. The load
    // factor goes with the old map and has to be set again.
    decltype(m_entries)().swap(m_entries);
    m_entries.max_load_factor(1.0f);
    m_entries.rehash(8);
    m_decompressor.Reset();
    m_refusedIds.clear();
    m_source = 0;
}

bool CShaderArchive::ReadTable(const uint8_t* data, size_t size) {
    fileimage::CFileImageAnalyser reader(data, size);
    uint32_t count = 0;
    if (!reader.ReadUInt32(count)) return false;
    if (count & 0x80000000u) count = 0;
    // Dividing keeps the test free of overflow, which count times 20 would not. With 100 bytes
    // left at most 5 entries fit, so a count of 6 fails before anything is inserted.
    if (reader.GetRemaining() / kSlkEntrySize < count) return false;
    for (uint32_t i = 0; i < count; ++i) {
        SEntry entry;
        int32_t id = 0;
        if (!reader.ReadInt32(entry.packing) || !reader.ReadInt32(entry.offset) ||
            !reader.ReadInt32(entry.storedSize) || !reader.ReadInt32(entry.unpackedSize) || !reader.ReadInt32(id))
            return false;
        m_entries[static_cast<uint32_t>(id)] = entry;
    }
    return true;
}

bool CShaderArchive::LoadFromFile(const std::string& path) {
    Clear();
    filesystem::CFile file;
    if (!file.Open(filesystem::MakeFullPath(path))) return false;
    uint8_t header[kSlkHeaderSize];
    if (!file.Read(header, sizeof header)) return false;
    fileimage::CFileImageAnalyser headerReader(header, sizeof header);
    if (!ReadSlkHeader(headerReader)) return false;
    int32_t tableSize = 0;
    if (!file.ReadInt32(tableSize)) return false;
    // Succeeds with m_source still 0, so IsLoaded stays false and Find returns nothing.
    if (tableSize <= 0) return true;
    // The file's own size bounds the table before anything is allocated.
    if (static_cast<uint64_t>(file.GetPosition()) + static_cast<uint64_t>(tableSize) > file.GetSize()) return false;
    std::vector<uint8_t> table(static_cast<size_t>(tableSize));
    if (!file.Read(table.data(), static_cast<uint32_t>(table.size()))) return false;
    if (!ReadTable(table.data(), table.size())) return false;
    m_decompressor = quibb::CreateZlibDecompressor();
    if (!m_decompressor.Get()) return false;
    // Set only after every step has succeeded. A failure further up can leave entries in the map,
    // but Find returns false while this is 0.
    m_source = 1;
    m_path = path;
    return true;
}

bool CShaderArchive::LoadFromMemory(const std::vector<uint8_t>& bytes) {
    Clear();
    if (bytes.empty()) return true;
    fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
    if (!ReadSlkHeader(reader)) return false;
    int32_t tableSize = 0;
    if (!reader.ReadInt32(tableSize)) return false;
    if (tableSize == 0 || tableSize < 0) return true;
    // What the reader has consumed so far: with 100 bytes in all and 88 remaining, the table
    // starts at 12.
    const size_t tableStart = bytes.size() - reader.GetRemaining();
    if (!ReadTable(bytes.data() + tableStart, reader.GetRemaining())) return false;
    m_decompressor = quibb::CreateZlibDecompressor();
    if (!m_decompressor.Get()) return false;
    m_source = 2;
    // The whole block is kept, header included, because entry offsets count from the start of the
    // archive.
    m_bytes = bytes;
    return true;
}

// The output is sized before decompression, so after a false return its contents mean nothing.
bool CShaderArchive::Unpack(const SEntry& entry, const std::vector<uint8_t>& packed, std::vector<uint8_t>& out) {
    if (entry.unpackedSize <= 0 || entry.unpackedSize > kMaxUnpackedSize || !m_decompressor.Get()) return false;
    out.resize(static_cast<size_t>(entry.unpackedSize));
    return m_decompressor.Get()->Decompress(out.data(), entry.unpackedSize, packed.data(),
                                            static_cast<int>(packed.size()));
}

// Opens the file anew for each blob, so no handle stays open between calls. The table is still the
// one read at load time, which is why the range is checked against the file's present size.
bool CShaderArchive::FindInFile(const SEntry& entry, std::vector<uint8_t>& out) {
    if (m_path.empty()) return false;
    // Unpack tests the same again; doing it here first spares opening and reading the file for an
    // entry that cannot be unpacked.
    if (entry.packing == 1 && (entry.unpackedSize <= 0 || entry.unpackedSize > kMaxUnpackedSize || !m_decompressor.Get()))
        return false;
    filesystem::CFile file;
    if (!file.Open(filesystem::MakeFullPath(m_path))) return false;
    if (!SlkRangeFits(entry.offset, entry.storedSize, file.GetSize())) return false;
    if (!file.Seek(static_cast<uint32_t>(entry.offset))) return false;
    std::vector<uint8_t> stored(static_cast<size_t>(entry.storedSize));
    if (!file.Read(stored.data(), static_cast<uint32_t>(stored.size()))) return false;
    if (entry.packing == 0) {
        out = std::move(stored);
        return true;
    }
    return Unpack(entry, stored, out);
}

bool CShaderArchive::FindInMemory(const SEntry& entry, std::vector<uint8_t>& out) {
    if (m_bytes.empty() || !SlkRangeFits(entry.offset, entry.storedSize, m_bytes.size())) return false;
    // Valid only because the range test above has passed; both offset and size are known to lie
    // within the copy.
    const auto first = m_bytes.begin() + entry.offset;
    std::vector<uint8_t> stored(first, first + entry.storedSize);
    if (entry.packing == 0) {
        out = std::move(stored);
        return true;
    }
    return Unpack(entry, stored, out);
}

bool CShaderArchive::Find(uint32_t id, std::vector<uint8_t>& out) {
    auto it = m_entries.find(id);
    if (it == m_entries.end() || it->second.storedSize == 0) return false;
    const SEntry& entry = it->second;
    if (entry.packing != 0 && entry.packing != 1) return false;
    // The size the caller would receive. A plain entry's unpackedSize field is ignored.
    const int32_t size = entry.packing == 0 ? entry.storedSize : entry.unpackedSize;
    if (size > kMaxUnpackedSize) {
        // The insert reports true only for an id not seen since the last Clear, which keeps
        // repeated requests from filling the log.
        if (m_refusedIds.insert(id).second)
            WriteLogLine(common::Format(messages::Text(messages::Id::GraphShaderBlobTooLarge),
                                        m_source == 1 ? m_path.c_str() : "(built in)", id,
                                        common::KiBForLog(uint64_t(size)), common::KiBForLog(kMaxUnpackedSize)));
        return false;
    }
    if (m_source == 1) return FindInFile(entry, out);
    if (m_source == 2) return FindInMemory(entry, out);
    return false;
}

}  // namespace graphengine
