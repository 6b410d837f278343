/*
 * Turns a list of named entries into one archive image in memory, which can then be written to
 * disk. Build picks the version, and the builder for it gets the entry table from BuildTable,
 * packs it with zlib, puts a header in front and the joined entry data behind. The offsets in the
 * table and the data block come from separate JoinData calls over the same entries, so they agree
 * as long as both follow the order of the list.
 */
#include "tools/qpk/qpk_writer.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/imemory.h"
#include "foundation/padded_list.h"

namespace qpktools {
namespace {

constexpr char kChunkTag[] = "TABL";  // never tested by the reader
// Counts 4 tag, 4 zero, 8 identification, 4 version, 4 flag and 4 data base bytes, then 16 for the
// chunk head. BuildV2 derives the data base from it, so a field added there must be added here.
constexpr size_t kHeaderSizeV2 = 44;  // the fixed header and the chunk head

// Takes 64 bits so that signed and unsigned fields both fit, and stores the low 32 bits, lowest
// byte first: -1 becomes FF FF FF FF.
void AppendInt32(std::string& out, int64_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Exactly n bytes of text: cut, or padded with 0.
std::string FixedBytes(const std::string& text, size_t n) {
    std::string out = text.substr(0, n);
    out.resize(n, '\0');
    return out;
}

std::string Compress(const std::string& bytes, unsigned kind) {
    const common::CInterfacePtr<ICompressor> compressor = quibb::CreateZlibCompressor(kind);
    if (!compressor.IsValid()) return {};
    common::CInterfacePtr<IMemory> packed(compressor->Compress(bytes.data(), static_cast<int>(bytes.size())));
    if (!packed.IsValid() || packed->GetSize() == 0) return {};
    return std::string(reinterpret_cast<const char*>(packed->GetBuffer()), static_cast<size_t>(packed->GetSize()));
}

std::string ToString(const fileimage::CFileImageMaker& maker) {
    const std::vector<uint8_t>& v = maker.GetVector();
    return std::string(v.begin(), v.end());
}

}  // namespace

SQPKEntrySpec& CQPKWriter::Add(std::string name, std::string data) {
    SQPKEntrySpec& entry = m_entries.emplace_back();
    entry.name = std::move(name);
    entry.data = std::move(data);
    return entry;
}

// Offsets count from the start of the data block, not of the file. Entries of 5, 0 and 7 bytes
// start at 0, 5 and 5, so an empty entry shares its offset with the next one.
std::string CQPKWriter::JoinData(std::vector<uint32_t>& offsets) const {
    std::string data;
    offsets.clear();
    for (const SQPKEntrySpec& entry : m_entries) {
        offsets.push_back(static_cast<uint32_t>(data.size()));
        data += entry.data;
    }
    return data;
}

// The position of a byte in this list is the index that BuildTableV3 writes for it, so BuildV3 and
// BuildTable must get the same order. Names "ab" and "bca" give a, b, c.
std::vector<uint8_t> CQPKWriter::CollectCharacters() const {
    std::array<bool, 256> seen{};
    std::vector<uint8_t> characters;
    for (const SQPKEntrySpec& entry : m_entries) {
        for (const char c : entry.name) {
            const auto b = static_cast<uint8_t>(c);
            if (!seen[b]) characters.push_back(b);
            seen[b] = true;
        }
    }
    return characters;
}

std::string CQPKWriter::BuildTableV2() const {
    std::vector<uint32_t> offsets;
    JoinData(offsets);
    std::string table;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const SQPKEntrySpec& e = m_entries[i];
        const int64_t length = e.nameLengthOverride.value_or(static_cast<int32_t>(e.name.size()));
        // Room for the name and a 0 byte, rounded up to 4: 3 characters take 4 bytes, 4 take 8.
        // The clamp below leaves this default alone, as it is at most 4 above the name's length. A
        // negative override writes no name bytes, a huge one the name and 8 zeros.
        const int64_t fieldSize =
            e.nameFieldSizeOverride.value_or(static_cast<int32_t>((e.name.size() + 1 + 3) / 4 * 4));
        AppendInt32(table, length);
        AppendInt32(table, fieldSize);
        // A field size that lies about a huge field writes only the name.
        table += FixedBytes(e.name, static_cast<size_t>(std::clamp<int64_t>(fieldSize, 0, int64_t(e.name.size()) + 8)));
        AppendInt32(table, e.reservedA);
        AppendInt32(table, e.reservedB);
        AppendInt32(table, e.offsetOverride.value_or(offsets[i]));
        AppendInt32(table, e.sizeOverride.value_or(static_cast<uint32_t>(e.data.size())));
    }
    return table;
}

std::string CQPKWriter::BuildTableV3(const std::vector<uint8_t>& charTable) const {
    std::vector<uint32_t> offsets;
    JoinData(offsets);
    std::array<int32_t, 256> indexOf{};
    for (size_t i = 0; i < charTable.size(); ++i) indexOf[charTable[i]] = static_cast<int32_t>(i);

    fileimage::CFileImageBitMaker table;
    table.WriteBits(0, 1);
    table.WriteInt32(m_options.entryCountOverride.value_or(static_cast<int32_t>(m_entries.size())));
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const SQPKEntrySpec& e = m_entries[i];
        std::vector<int32_t> indices;
        for (const char c : e.name) indices.push_back(indexOf[static_cast<uint8_t>(c)]);
        indices.insert(indices.end(), e.extraIndices.begin(), e.extraIndices.end());
        table.WriteBits(0, 2);
        WritePaddedWordList(table, indices);
        table.WriteInt32(static_cast<int32_t>(e.reservedA));
        table.WriteInt32(static_cast<int32_t>(e.reservedB));
        table.WriteInt32(static_cast<int32_t>(e.offsetOverride.value_or(offsets[i])));
        table.WriteInt32(static_cast<int32_t>(e.sizeOverride.value_or(static_cast<uint32_t>(e.data.size()))));
    }
    return ToString(table);
}

// A replaced table wins over the entries, and any version but 2 gets the bit-packed form. The
// limit only shortens; one above the table's size adds nothing.
std::string CQPKWriter::BuildTable() const {
    std::string table = m_options.tableOverride ? *m_options.tableOverride
                        : m_options.version == 2 ? BuildTableV2()
                                                 : BuildTableV3(CollectCharacters());
    if (m_options.tableLimit && *m_options.tableLimit < table.size()) table.resize(*m_options.tableLimit);
    return table;
}

std::string CQPKWriter::BuildV2() const {
    const std::string table = BuildTable();
    const std::string packed = Compress(table, m_options.compressorKind);
    std::vector<uint32_t> offsets;
    const std::string data = JoinData(offsets);

    std::string out = FixedBytes(m_options.tag, 4);
    AppendInt32(out, 0);
    out += FixedBytes(m_options.identV2, 8);
    AppendInt32(out, m_options.versionOverride.value_or(2));
    AppendInt32(out, m_options.flagWordOverride.value_or(m_options.archiveFlag ? 1 : 0));
    // With 100 packed bytes the data begins at 144, and the chunk length below is 116 because it
    // includes the 16 bytes of the chunk head. Overridden sizes change the stored numbers only;
    // the packed bytes stay whole.
    AppendInt32(out, m_options.dataBaseOverride.value_or(static_cast<uint32_t>(kHeaderSizeV2 + packed.size())));
    out += kChunkTag;
    AppendInt32(out, 16 + int64_t(m_options.packedSizeOverride.value_or(static_cast<int32_t>(packed.size()))));
    AppendInt32(out, m_options.unpackedSizeOverride.value_or(static_cast<int32_t>(table.size())));
    AppendInt32(out, m_options.entryCountOverride.value_or(static_cast<int32_t>(m_entries.size())));
    out += packed;
    out += data;
    return out;
}

std::string CQPKWriter::BuildV3() const {
    const std::vector<uint8_t> characters = CollectCharacters();
    const std::string table = BuildTable();
    const std::string packed = Compress(table, m_options.compressorKind);
    std::vector<uint32_t> offsets;
    const std::string data = JoinData(offsets);

    // Only the stored copy is scrambled; the table is indexed by the plain bytes. XOR leaves the
    // order alone, so the indices still fit once the key is applied again.
    std::vector<uint8_t> scrambled = characters;
    for (uint8_t& b : scrambled) b ^= kCharTableNameKey;
    fileimage::CFileImageBitMaker header;
    header.WriteInt32(m_options.versionOverride.value_or(3));
    header.WriteBool(m_options.archiveFlag);
    WritePaddedByteList(header, scrambled);
    header.WriteInt32(m_options.packedSizeOverride.value_or(static_cast<int32_t>(packed.size())));
    header.WriteInt32(m_options.unpackedSizeOverride.value_or(static_cast<int32_t>(table.size())));
    // Bit-aligned like everything else in the block.
    for (const char c : packed) header.WriteByte(static_cast<uint8_t>(c));

    std::string out = FixedBytes(m_options.tag, 4);
    AppendInt32(out, m_options.headerLengthOverride.value_or(static_cast<int32_t>(header.GetSize())));
    out += ToString(header);
    out += data;
    return out;
}

std::string CQPKWriter::Build() const {
    std::string out = m_options.version == 2 ? BuildV2() : BuildV3();
    if (m_options.fileLimit && *m_options.fileLimit < out.size()) out.resize(*m_options.fileLimit);
    return out;
}

bool CQPKWriter::WriteFile(const std::string& nativePath) const {
    const std::string bytes = Build();
    std::ofstream file(nativePath, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test flushes the buffer, so a failure in the last write shows in the
    // stream state too. A failed open is also caught here, since the stream stays in its failed
    // state.
    file.close();
    return static_cast<bool>(file);
}

}  // namespace qpktools
