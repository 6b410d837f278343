// Writes resource archives in both versions: version 2 with a plain zlib
// entry table, version 3 with a bit-packed header, a scrambled character
// table and bit-packed names. Every count, size, offset and identification
// the format stores can be overridden and the table or the file cut short,
// so that tests can build the broken archives a reader must refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qpktools {

struct SQPKEntrySpec {
    // Written as given: any case, either slash, with or without extension.
    std::string name;
    std::string data;
    uint32_t reservedA = 0;
    uint32_t reservedB = 0;

    // What the table stores instead of the true values.
    std::optional<uint32_t> offsetOverride;  // relative to the data start
    std::optional<uint32_t> sizeOverride;
    // Version 2: the name length c and the name field size d (default: the
    // name's length, and that plus a 0 byte rounded up to 4).
    std::optional<int32_t> nameLengthOverride;
    std::optional<int32_t> nameFieldSizeOverride;
    // Version 3: indices appended after the name's own (an index outside the
    // character table reads as nothing).
    std::vector<int32_t> extraIndices;
};

struct SQPKWriterOptions {
    int version = 3;  // 2 or 3
    bool archiveFlag = true;
    unsigned compressorKind = 0;  // as quibb::CreateZlibCompressor

    std::string tag = "QPKH";          // 4 bytes
    std::string identV2 = "TovaArch";  // 8 bytes
    std::optional<int32_t> versionOverride;
    std::optional<int32_t> flagWordOverride;  // version 2
    std::optional<uint32_t> dataBaseOverride;  // version 2: D
    std::optional<int32_t> entryCountOverride;
    std::optional<int32_t> unpackedSizeOverride;
    std::optional<int32_t> packedSizeOverride;   // version 2: C - 16; version 3: P
    std::optional<int32_t> headerLengthOverride;  // version 3: L

    // The unpacked table replaced by these bytes, or cut to this many bytes,
    // before packing (the stored unpacked size follows unless overridden).
    std::optional<std::string> tableOverride;
    std::optional<size_t> tableLimit;
    // The finished file cut to this many bytes.
    std::optional<size_t> fileLimit;
};

class CQPKWriter {
public:
    // Entries are written in the order added; the reference stays valid until
    // the next Add.
    SQPKEntrySpec& Add(std::string name, std::string data);
    SQPKWriterOptions& Options() { return m_options; }
    const SQPKWriterOptions& Options() const { return m_options; }
    std::vector<SQPKEntrySpec>& Entries() { return m_entries; }
    const std::vector<SQPKEntrySpec>& Entries() const { return m_entries; }

    // The unpacked entry table as the options make it.
    std::string BuildTable() const;
    // The whole archive file.
    std::string Build() const;
    // Build() into a file given by its system path; false when it cannot be written.
    bool WriteFile(const std::string& nativePath) const;

private:
    std::string BuildV2() const;
    std::string BuildV3() const;
    std::string BuildTableV2() const;
    std::string BuildTableV3(const std::vector<uint8_t>& charTable) const;
    // The characters of every name, each byte once, in order of first use.
    std::vector<uint8_t> CollectCharacters() const;
    std::string PackTable() const;
    // The entries' data, back to back, and where each one starts.
    std::string JoinData(std::vector<uint32_t>& offsets) const;

    SQPKWriterOptions m_options;
    std::vector<SQPKEntrySpec> m_entries;
};

}  // namespace qpktools
