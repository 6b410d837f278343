/*
 * Lays out a whole archive in memory, then writes it to a file in one go. Blobs are packed first
 * because the table stands before them and needs their stored sizes and offsets; header and table
 * follow, then the blobs back to back in entry order. An override changes only the number written,
 * while the layout keeps following the true sizes.
 */
#include "tools/slk/slk_writer.h"

#include <cstdio>
#include <cstring>

#include "foundation/compression.h"
#include "foundation/imemory.h"

namespace slktools {
namespace {

// Low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void PutSlkInt(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> PackSlkBlob(const std::vector<uint8_t>& blob) {
    auto compressor = quibb::CreateZlibCompressor(0);
    IMemory* packed = compressor.Get() ? compressor.Get()->Compress(blob.data(), static_cast<int>(blob.size())) : nullptr;
    if (!packed) return {};
    const auto* bytes = static_cast<const uint8_t*>(packed->GetBuffer());
    std::vector<uint8_t> out(bytes, bytes + static_cast<size_t>(packed->GetSize()));
    packed->Release();
    return out;
}

}  // namespace

std::vector<uint8_t> BuildSLK(const std::vector<SSLKEntrySpec>& entries, const SSLKWriterOptions& options) {
    std::vector<std::vector<uint8_t>> stored;
    for (const SSLKEntrySpec& entry : entries) stored.push_back(entry.pack ? PackSlkBlob(entry.blob) : entry.blob);
    // The 4-byte entry count plus five 4-byte fields an entry. Two entries give 44, so the first
    // blob starts at 12 + 44 = 56, where 12 covers tag, version and table size.
    const uint32_t tableSize = 4 + 20 * static_cast<uint32_t>(entries.size());
    std::vector<uint8_t> out;
    std::string tag = options.tag;
    // Pads or cuts the tag to four bytes, the width the offsets count on.
    tag.resize(4, '\0');
    out.insert(out.end(), tag.begin(), tag.end());
    PutSlkInt(out, static_cast<uint32_t>(options.version));
    PutSlkInt(out, static_cast<uint32_t>(options.tableSizeOverride.value_or(static_cast<int32_t>(tableSize))));
    PutSlkInt(out, options.countOverride.value_or(static_cast<uint32_t>(entries.size())));
    uint32_t offset = 12 + tableSize;
    for (size_t i = 0; i < entries.size(); ++i) {
        const SSLKEntrySpec& entry = entries[i];
        PutSlkInt(out, static_cast<uint32_t>(entry.packingOverride.value_or(entry.pack ? 1 : 0)));
        PutSlkInt(out, static_cast<uint32_t>(entry.offsetOverride.value_or(static_cast<int32_t>(offset))));
        PutSlkInt(out, static_cast<uint32_t>(entry.storedSizeOverride.value_or(static_cast<int32_t>(stored[i].size()))));
        PutSlkInt(out, static_cast<uint32_t>(entry.unpackedSizeOverride.value_or(static_cast<int32_t>(entry.blob.size()))));
        PutSlkInt(out, entry.id);
        offset += static_cast<uint32_t>(stored[i].size());
    }
    for (const auto& blob : stored) out.insert(out.end(), blob.begin(), blob.end());
    if (options.truncateTo && *options.truncateTo < out.size()) out.resize(*options.truncateTo);
    return out;
}

bool WriteSLKFile(const std::string& path, const std::vector<SSLKEntrySpec>& entries, const SSLKWriterOptions& options) {
    const std::vector<uint8_t> bytes = BuildSLK(entries, options);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; buffered data that
    // fails to go out at that point counts as a failure too.
    return std::fclose(file) == 0 && written;
}

}  // namespace slktools
