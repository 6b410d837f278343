/*
 * Builds font packs in memory and turns them into file bytes. Glyph samples come from an opened
 * font, from rows of text or from a plain fill, and SetGlyph files each under the number of its
 * character code. WriteFontPack then packs and deflates the samples and joins header, index and
 * data, while override fields replace single index or header values without moving anything else.
 * The pack makers at the end build on these pieces, and OneStreamPack even runs the writer once to
 * learn where its stream lands.
 */
#include "tools/fnl/fnl_writer.h"

#include <algorithm>
#include <fstream>

#include "cg/text/font_pack.h"
#include "foundation/fileimage.h"
#include "platform/text/codepage.h"
#include "tools/cg/cg_writers.h"

namespace fnltools {

// The glyph is left as it was when either lookup fails; after that it is reset to a blank cell
// before drawing.
bool FnlGlyphFromFont(platform::services::FontHandle font, int32_t size, uint32_t code, int codePage,
                      SFnlGlyph& glyph) {
    std::string bytes;
    if (code > 0xFF) bytes.push_back(static_cast<char>(code >> 8));
    bytes.push_back(static_cast<char>(code & 0xFF));
    uint32_t codePoint = 0;
    if (!platform::text::CodePageCharToCodePoint(codePage, bytes, codePoint)) return false;
    if (codePoint == 0 || !platform::services::FontHasGlyph(font, codePoint)) return false;
    glyph = SFnlGlyph();
    // Half of an odd size is rounded up before scaling: at size 13 a byte gets 28 samples and a
    // pair 52, both 52 rows high.
    glyph.width = code > 0xFF ? 4 * size : 4 * ((size + 1) / 2);
    glyph.samples.assign(static_cast<size_t>(glyph.width) * static_cast<size_t>(4 * size), 0);
    return platform::services::DrawGlyph8(font, codePoint, glyph.samples.data(), glyph.width, glyph.width, 4 * size);
}

bool SFnlSize::SetGlyph(uint32_t code, SFnlGlyph glyph) {
    const int32_t number = textsurface::FontPackGlyphNumber(code);
    if (number < 0) return false;
    // Gaps are filled with glyphs marked missing, so that the writer stores no data for them; a
    // default glyph would go through Deflate. A code set twice keeps the later glyph.
    if (glyphs.size() <= static_cast<size_t>(number)) glyphs.resize(static_cast<size_t>(number) + 1, SFnlGlyph{0, {}, true, {}, {}, {}});
    glyphs[static_cast<size_t>(number)] = std::move(glyph);
    return true;
}

// Samples past the end of the vector count as clear, and a pixel size of zero or less gives an
// empty string.
std::string PackFnlGlyphRows(int32_t width, int32_t pixelSize, const std::vector<uint8_t>& samples) {
    const int32_t rowBytes = textsurface::FontPackRowBytes(width);
    std::string out(static_cast<size_t>(rowBytes) * static_cast<size_t>(pixelSize > 0 ? pixelSize : 0), '\0');
    for (int32_t stored = 0; stored < pixelSize; ++stored) {
        const int32_t y = pixelSize - 1 - stored;
        for (int32_t x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            // Sample x = 10 goes to byte 1 of its row with mask 0x80 >> 2 = 0x20. Padding bits
            // stay zero from the initial fill.
            if (at < samples.size() && samples[at])
                out[static_cast<size_t>(stored) * static_cast<size_t>(rowBytes) + static_cast<size_t>(x >> 3)] |=
                    static_cast<char>(0x80 >> (x & 7));
        }
    }
    return out;
}

std::string WriteFontPack(const SFnlPack& pack) {
    // The index first, with the glyph data laid out after it.
    size_t indexSize = 4;
    for (const SFnlFont& font : pack.fonts) {
        indexSize += 4;
        // 12 bytes for the three ints of a size, 10 for each glyph's width, offset and data size.
        // These must match the writes below, or every offset is wrong.
        for (const SFnlSize& size : font.sizes) indexSize += 12 + 10 * size.glyphs.size();
    }
    fileimage::CFileImageMaker index;
    std::string data;
    // Offsets count from the start of the file, past the 16-byte header. One font with one size of
    // 3 glyphs has an index of 4 + 4 + 12 + 30 = 50 bytes, so data starts at 66.
    const size_t dataStart = 16 + indexSize;
    index.WriteInt32(static_cast<int32_t>(pack.fonts.size()));
    for (const SFnlFont& font : pack.fonts) {
        index.WriteInt32(static_cast<int32_t>(font.sizes.size()));
        for (const SFnlSize& size : font.sizes) {
            index.WriteInt32(size.pixelSize);
            index.WriteInt32(0);
            index.WriteInt32(size.glyphCountOverride.value_or(static_cast<int32_t>(size.glyphs.size())));
            for (const SFnlGlyph& glyph : size.glyphs) {
                std::string stored;
                if (glyph.rawData)
                    stored = *glyph.rawData;
                else if (!glyph.missing)
                    stored = cgtools::Deflate(PackFnlGlyphRows(glyph.width, size.pixelSize, glyph.samples));
                // Taken before this glyph's bytes are appended, so it points at their first byte.
                const auto offset = static_cast<int32_t>(stored.empty() ? 0 : dataStart + data.size());
                index.WriteUInt16(static_cast<uint16_t>(glyph.width));
                index.WriteInt32(glyph.offsetOverride.value_or(offset));
                index.WriteInt32(glyph.sizeOverride.value_or(static_cast<int32_t>(stored.size())));
                data += stored;
            }
        }
    }
    fileimage::CFileImageMaker header;
    header.WriteBytes(pack.tag.data(), static_cast<int64_t>(std::min<size_t>(pack.tag.size(), 4)));
    for (size_t i = pack.tag.size(); i < 4; ++i) header.WriteUInt8(0);
    header.WriteInt32(pack.secondField);
    header.WriteInt32(0);
    header.WriteInt32(static_cast<int32_t>(pack.indexSizeOverride.value_or(static_cast<uint32_t>(indexSize))));
    std::string out(header.GetVector().begin(), header.GetVector().end());
    out.append(index.GetVector().begin(), index.GetVector().end());
    return out + data;
}

SFnlPack WidestGlyphPack() {
    SFnlPack pack;
    SFnlSize& size = pack.fonts.emplace_back().sizes.emplace_back();
    // What a character of size 1 may be drawn from.
    size.pixelSize = textsurface::FontPackLargestDrawnSize(4);
    SFnlGlyph glyph;
    // The size is set first because the widest glyph depends on it.
    glyph.width = textsurface::FontPackWidestGlyph(size.pixelSize);
    glyph.samples.assign(static_cast<size_t>(glyph.width) * static_cast<size_t>(size.pixelSize), 1);
    size.SetGlyph(0x41, glyph);
    return pack;
}

std::string FnlPaddedStream(const std::string& bytes, size_t emptyBlocks) {
    std::string out = "\x78\x01";
    // The length is explicit because the literal holds zero bytes.
    for (size_t i = 0; i < emptyBlocks; ++i) out.append("\x00\x00\x00\xFF\xFF", 5);
    const auto length = static_cast<uint16_t>(std::min<size_t>(bytes.size(), 0xFFFF));
    out += '\x01';  // the last block, stored
    // Low byte first, then the complement: length 3 gives 03 00 FC FF.
    for (const uint16_t field : {length, static_cast<uint16_t>(~length)}) {
        out += static_cast<char>(field & 0xFF);
        out += static_cast<char>(field >> 8);
    }
    out.append(bytes, 0, length);
    // Adler-32 of the stored bytes; the empty blocks add nothing to it. For the single byte 0x41
    // both sums are 66, giving 0x00420042, written high byte first.
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < length; ++i) {
        a = (a + static_cast<uint8_t>(bytes[i])) % 65521;
        b = (b + a) % 65521;
    }
    const uint32_t sum = (b << 16) | a;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((sum >> shift) & 0xFF);
    return out;
}

// Only the first code's glyph carries the stream, so that code must have a place in the table and
// must not recur in the list.
SFnlPack OneStreamPack(int32_t pixelSize, int32_t width, const std::vector<uint32_t>& codes,
                       const std::string& stream) {
    SFnlPack pack;
    SFnlSize& size = pack.fonts.emplace_back().sizes.emplace_back();
    size.pixelSize = pixelSize;
    // The other glyphs store nothing, so the one stream ends the file.
    for (size_t i = 0; i < codes.size(); ++i) {
        SFnlGlyph glyph;
        glyph.width = width;
        if (i == 0) {
            glyph.rawData = stream;
        } else {
            glyph.missing = true;
            glyph.offsetOverride = 0;
            glyph.sizeOverride = static_cast<int32_t>(stream.size());
        }
        size.SetGlyph(codes[i], glyph);
    }
    // Index fields have a fixed width, so replacing the placeholder offsets does not move the
    // stream measured here.
    const auto offset = static_cast<int32_t>(WriteFontPack(pack).size() - stream.size());
    for (SFnlGlyph& glyph : size.glyphs)
        if (glyph.offsetOverride) glyph.offsetOverride = offset;
    return pack;
}

bool WriteFontPackFile(const SFnlPack& pack, const std::string& path) {
    const std::string bytes = WriteFontPack(pack);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

SFnlGlyph FnlGlyphFromRows(const std::vector<std::string>& rows) {
    SFnlGlyph glyph;
    for (const std::string& row : rows) glyph.width = std::max(glyph.width, static_cast<int32_t>(row.size()));
    // The zero fill leaves short rows clear on the right: "##" over "#" gives width 2 and samples
    // 1, 1, 1, 0.
    glyph.samples.assign(static_cast<size_t>(glyph.width) * rows.size(), 0);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            glyph.samples[y * static_cast<size_t>(glyph.width) + x] = rows[y][x] == '#' ? 1 : 0;
    return glyph;
}

}  // namespace fnltools
