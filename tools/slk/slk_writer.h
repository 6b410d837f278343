// Writes shader archives: blobs stored plain or zlib-packed behind the
// entry table, in the order given. Every stored field can be overridden and
// the archive cut short, so that tests can build the broken archives a
// reader must refuse. Blobs are arbitrary bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace slktools {

struct SSLKEntrySpec {
    uint32_t id = 0;
    std::vector<uint8_t> blob;
    bool pack = false;  // zlib (packing 1) instead of plain (packing 0)

    // What the table stores instead of the true values.
    std::optional<int32_t> packingOverride;
    std::optional<int32_t> offsetOverride;  // from the start of the archive
    std::optional<int32_t> storedSizeOverride;
    std::optional<int32_t> unpackedSizeOverride;
};

struct SSLKWriterOptions {
    std::string tag = std::string("SLK\0", 4);  // 4 bytes as written
    int32_t version = 2;
    std::optional<int32_t> tableSizeOverride;
    std::optional<uint32_t> countOverride;
    std::optional<size_t> truncateTo;  // cut the archive after this many bytes
};

std::vector<uint8_t> BuildSLK(const std::vector<SSLKEntrySpec>& entries, const SSLKWriterOptions& options = {});
bool WriteSLKFile(const std::string& path, const std::vector<SSLKEntrySpec>& entries,
                  const SSLKWriterOptions& options = {});

}  // namespace slktools
