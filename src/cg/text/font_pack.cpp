/*
 * Opens a pack of zlib-compressed one-bit glyphs and hands out single glyphs by font, pixel size
 * and character code. Open reads the header and the whole index into memory, and glyph data stays
 * in the file until ReadGlyph inflates it. A caller turns text into a code with
 * FontPackCharacterCode, asks FindSize for a pixel size the pack really has, then passes that size
 * to ReadGlyph, which wants an exact match. Counts, offsets and sizes from the file are checked
 * against the file or fixed limits before memory is sized by them.
 */
#include "cg/text/font_pack.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "platform/text/codepage.h"

namespace textsurface {
namespace {

constexpr char kFontPackTag[4] = {'F', 'N', 'A', '\0'};
// Tag, a field that must be zero, an unread field and the index size, four bytes each; the index
// follows directly.
constexpr uint32_t kFontPackHeaderBytes = 16;
// Smallest index entries: a font's size count; a size's pixel size, unread
// field and glyph count; a glyph's width, offset and data size.
constexpr size_t kFontPackFontEntryBytes = 4;
constexpr size_t kFontPackSizeEntryBytes = 12;
constexpr size_t kFontPackGlyphEntryBytes = 10;
// One inflated glyph at most: far beyond any character at four times its
// size (a 2048-sample square is 512 KiB), short of a pack that asks for
// gigabytes.
constexpr int64_t kFontPackMaxGlyphBytes = int64_t{64} << 20;

// The product is taken in 64 bits because a 32-bit one could wrap and let a huge count through.
// Passing it bounds the later reserve and resize calls by the size of the index.
bool FontPackCountFits(fileimage::CFileImageAnalyser& index, uint32_t count, size_t entryBytes) {
    // Counts of 2^31 and above are refused outright, and no count is
    // believed before the index holds that many entries.
    return count < 0x80000000u && uint64_t{count} * entryBytes <= index.GetRemaining();
}

// Low byte first: 0x34 0x12 gives 0x1234. On a short index the value is left as it was.
bool FontPackReadUInt16(fileimage::CFileImageAnalyser& index, uint16_t& value) {
    uint8_t bytes[2];
    if (!index.ReadBytes(bytes, 2)) return false;
    value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

}  // namespace

// Maps a code to its position in a size's glyph table, or -1 when the table has no place for it.
// 0x20..0x7E take 0..94, 0xA1..0xDF take 95..157, and two-byte codes start at 158 with 188 per
// lead byte. The second lead range continues the first without a gap: 31 leads x 188 + 158 = 5986.
int32_t FontPackGlyphNumber(uint32_t code) {
    if (code <= 0xFF) {
        if (code >= 0x20 && code <= 0x7E) return static_cast<int32_t>(code - 0x20);
        if (code >= 0xA1 && code <= 0xDF) return static_cast<int32_t>(code - 0x42);
        return -1;
    }
    if (code > 0xFFFF) return -1;
    const uint32_t lead = code >> 8;
    const uint32_t trail = code & 0xFF;
    int32_t base;
    if (lead >= 0x81 && lead <= 0x9F)
        base = static_cast<int32_t>(lead - 0x81) * 188 + 158;
    else if (lead >= 0xE0 && lead <= 0xEF)
        base = static_cast<int32_t>(lead - 0xE0) * 188 + 5986;
    else
        return -1;
    // Trail 0x7F is no character, so trails above it move down by one: 0x7E gives 62 and 0x80
    // gives 63. Code 0x889F is 7 x 188 + 158 + 94 = 1568.
    if (trail >= 0x40 && trail <= 0x7E) return base + static_cast<int32_t>(trail - 0x40);
    if (trail >= 0x80 && trail <= 0xFC) return base + static_cast<int32_t>(trail - 0x41);
    return -1;
}

// Looks at the first character and ignores the rest. A lead byte with nothing after it comes back
// as a one-byte code, and an empty text gives 0, which has no glyph number.
uint32_t FontPackCharacterCode(const std::string& text) {
    if (text.empty()) return 0;
    const auto first = static_cast<unsigned char>(text[0]);
    if (first >= 0x81 && first <= 0xFE && text.size() >= 2) return (first << 8) | static_cast<unsigned char>(text[1]);
    return first;
}

// Bytes of a row at one bit per sample, padded to a multiple of four: width 17 needs 3 bytes and
// takes 4, width 33 needs 5 and takes 8, width 0 takes none.
int32_t FontPackRowBytes(int32_t width) { return ((width + 7) / 8 + 3) & ~3; }

// Four times the wanted size but at least 256, so 24 allows 256 and 100 allows 400. The early
// return keeps the product from overflowing.
int32_t FontPackLargestDrawnSize(int32_t wantedPixelSize) {
    constexpr int32_t kFloor = 256;
    if (wantedPixelSize >= INT32_MAX / 4) return INT32_MAX;
    return std::max(kFloor, wantedPixelSize * 4);
}

int32_t FontPackWidestGlyph(int32_t pixelSize) {
    if (pixelSize >= INT32_MAX / 2) return INT32_MAX;
    return std::max(64, pixelSize * 2);
}

// Leaves room for data that compression makes longer, and for tiny glyphs: 128 bytes of samples
// allow a stream of 1280.
int64_t FontPackLongestGlyphStream(int64_t glyphBytes) { return 2 * std::max<int64_t>(glyphBytes, 0) + 1024; }

// Shares one flag among all limits, so a pack logs its first excess and stays quiet until Close
// resets the flag. The literals are UTF-8 and are converted to the code page before they are
// joined with the path, which goes in as given.
void CExternalFontPack::ReportOnce(const char* what, int64_t value, int64_t limit, const char* unit) const {
    if (m_reported) return;
    m_reported = true;
    const std::string unitText = platform::text::Utf8ToCodePageLossy(unit);
    WriteLogLine(common::Format(
        platform::text::Utf8ToCodePageLossy("フォント【%s】の%s（%lld %s）が上限（%lld %s）を超えるため、使用しません"),
        m_path.c_str(), platform::text::Utf8ToCodePageLossy(what).c_str(), static_cast<long long>(value),
        unitText.c_str(), static_cast<long long>(limit), unitText.c_str()));
}

// Starts from a closed state, so reopening drops the earlier pack even when the new one fails. A
// failure does not close again: the path and whatever was read stay until the next Close or Open.
bool CExternalFontPack::Open(const std::string& path) {
    Close();
    if (!m_file.Open(path)) return false;
    m_path = path;
    m_decompressor = quibb::CreateZlibDecompressor();
    if (!m_decompressor.IsValid()) return false;
    uint8_t header[kFontPackHeaderBytes];
    if (!m_file.Seek(0) || !m_file.Read(header, kFontPackHeaderBytes)) return false;
    if (std::memcmp(header, kFontPackTag, 4) != 0) return false;
    fileimage::CFileImageAnalyser fields(header + 4, kFontPackHeaderBytes - 4);
    int32_t zero = 0;
    uint32_t unread = 0, indexSize = 0;
    if (!fields.ReadInt32(zero) || !fields.ReadUInt32(unread) || !fields.ReadUInt32(indexSize)) return false;
    // An index of three bytes or fewer cannot hold even the 32-bit font count.
    if (zero != 0 || indexSize <= 3) return false;
    // The index must be in the file before anything is made for it.
    if (indexSize > m_file.GetSize() - kFontPackHeaderBytes) return false;
    std::vector<uint8_t> bytes(indexSize);
    if (!m_file.Read(bytes.data(), indexSize)) return false;
    fileimage::CFileImageAnalyser index(bytes.data(), bytes.size());
    const bool read = ReadIndex(index);
    // Runs even after a failed read: FindSize and ReadGlyph check the font number against these
    // tables, so the fonts read before a cut stay usable.
    IndexSizes();
    return read;
}

// Builds sorted lookup tables per font that still answer by file order. For sizes 48, 24, 96, 24
// in the file, pixels is {24, 48, 96}, first is {1, 0, 2} and lastUpTo is {3, 3, 3}. Must run
// again whenever m_fonts changes, as the tables hold positions in it.
void CExternalFontPack::IndexSizes() {
    m_sizeIndexes.assign(m_fonts.size(), SSizeIndex());
    for (size_t f = 0; f < m_fonts.size(); ++f) {
        const std::vector<CExternalFontBySize>& sizes = m_fonts[f].sizes;
        std::vector<std::pair<int32_t, uint32_t>> places;
        places.reserve(sizes.size());
        for (size_t p = 0; p < sizes.size(); ++p) places.emplace_back(sizes[p].pixelSize, static_cast<uint32_t>(p));
        // Pairs sort by size, then by file position, so the first of several equal sizes is the
        // earliest in the file.
        std::sort(places.begin(), places.end());
        SSizeIndex& index = m_sizeIndexes[f];
        uint32_t last = 0;
        for (size_t k = 0; k < places.size(); ++k) {
            if (k == 0 || places[k].first != places[k - 1].first) {
                index.pixels.push_back(places[k].first);
                index.first.push_back(places[k].second);
                index.lastUpTo.push_back(0);
            }
            last = std::max(last, places[k].second);
            index.lastUpTo.back() = last;
        }
        const size_t count = index.first.size();
        // A minimum tree in one array: leaves at count and up, the parent of 2k and 2k + 1 at k,
        // slot 0 unused. The example gives leaves 1, 0, 2 and both parents 0.
        index.least.assign(2 * count, UINT32_MAX);
        std::copy(index.first.begin(), index.first.end(), index.least.begin() + static_cast<std::ptrdiff_t>(count));
        for (size_t k = count; k-- > 1;)
            index.least[k] = std::min(index.least[2 * k], index.least[2 * k + 1]);
    }
}

// Earliest file position among the distinct sizes from..to - 1, or UINT32_MAX for an empty range.
// It climbs from the leaves and takes a node alone when its parent would reach outside the range.
// For 1..3 in the example, l = 4 and r = 6 become 2 and 3, and node 2 gives 0.
uint32_t CExternalFontPack::SSizeIndex::LeastFirst(size_t from, size_t to) const {
    uint32_t found = UINT32_MAX;
    for (size_t l = from + first.size(), r = to + first.size(); l < r; l /= 2, r /= 2) {
        if (l & 1) found = std::min(found, least[l++]);
        if (r & 1) found = std::min(found, least[--r]);
    }
    return found;
}

bool CExternalFontPack::ReadIndex(fileimage::CFileImageAnalyser& index) {
    uint32_t fontCount = 0;
    if (!index.ReadUInt32(fontCount) || !FontPackCountFits(index, fontCount, kFontPackFontEntryBytes)) return false;
    m_fonts.reserve(fontCount);
    for (uint32_t f = 0; f < fontCount; ++f) {
        // Each font joins as soon as it is begun, so that a cut index keeps
        // everything read before the cut.
        CExternalFont& font = m_fonts.emplace_back();
        uint32_t sizeCount = 0;
        if (!index.ReadUInt32(sizeCount) || !FontPackCountFits(index, sizeCount, kFontPackSizeEntryBytes)) return false;
        font.sizes.reserve(sizeCount);
        for (uint32_t s = 0; s < sizeCount; ++s) {
            int32_t pixelSize = 0, glyphCount = 0;
            // The skipped four bytes are the unread field between pixel size and glyph count.
            if (!index.ReadInt32(pixelSize) || !index.Skip(4) || !index.ReadInt32(glyphCount)) return false;
            if (pixelSize < 0 || glyphCount < 0 ||
                !FontPackCountFits(index, static_cast<uint32_t>(glyphCount), kFontPackGlyphEntryBytes))
                return false;
            CExternalFontBySize& size = font.sizes.emplace_back();
            size.pixelSize = pixelSize;
            // A glyph's place in this table is its FontPackGlyphNumber, so the entries must stay
            // in file order.
            size.glyphs.resize(static_cast<size_t>(glyphCount));
            for (CExternalCompressedFont& glyph : size.glyphs) {
                if (!FontPackReadUInt16(index, glyph.width) || !index.ReadInt32(glyph.dataOffset) ||
                    !index.ReadInt32(glyph.dataSize))
                    return false;
            }
        }
    }
    return true;
}

void CExternalFontPack::Close() {
    m_decompressor.Reset();
    m_fonts.clear();
    m_sizeIndexes.clear();
    m_file.Close();
    m_path.clear();
    m_reported = false;
}

// Returns 0 for an unknown font or when no size is small enough; ReadGlyph refuses 0. With the
// sizes 48, 24, 96, 24 and a limit of 64, wanting 40 gives 48. Wanting 50 finds nothing in range,
// logs 96 and falls back to 24, the last fitting entry in the file, not the nearest size.
int32_t CExternalFontPack::FindSize(int32_t font, int32_t pixelSize, int32_t largest) const {
    if (font < 0 || static_cast<size_t>(font) >= m_sizeIndexes.size()) return 0;
    const std::vector<CExternalFontBySize>& sizes = m_fonts[static_cast<size_t>(font)].sizes;
    const SSizeIndex& index = m_sizeIndexes[static_cast<size_t>(font)];
    // As a walk in file order would: the first size from the wanted one up
    // to the largest, a size above the largest met before it told once.
    const auto begin = index.pixels.begin();
    const auto drawable = static_cast<size_t>(std::upper_bound(begin, index.pixels.end(), largest) - begin);
    const auto large = static_cast<size_t>(std::lower_bound(begin, index.pixels.end(), pixelSize) - begin);
    // The range is empty when no size lies between the two bounds, and also when the wanted size
    // is above the largest.
    const uint32_t fits = large < drawable ? index.LeastFirst(large, drawable) : UINT32_MAX;
    const uint32_t tooLarge = index.LeastFirst(drawable, index.pixels.size());
    if (tooLarge < fits) ReportOnce("サイズ", sizes[tooLarge].pixelSize, largest);
    if (fits != UINT32_MAX) return sizes[fits].pixelSize;
    // None fits: the last one not too large, in file order.
    return drawable == 0 ? 0 : sizes[index.lastUpTo[drawable - 1]].pixelSize;
}

// Moves the shared file position and uses the one decompressor, so calls on a pack must not
// overlap. Width is set only on success, while bits may already be overwritten when inflating
// fails.
bool CExternalFontPack::ReadGlyph(int32_t font, int32_t pixelSize, uint32_t code, int32_t& width,
                                  std::vector<uint8_t>& bits) {
    if (font < 0 || static_cast<size_t>(font) >= m_sizeIndexes.size() || !m_decompressor.IsValid()) return false;
    // The first of that size in file order.
    const SSizeIndex& index = m_sizeIndexes[static_cast<size_t>(font)];
    const auto at = std::lower_bound(index.pixels.begin(), index.pixels.end(), pixelSize);
    if (at == index.pixels.end() || *at != pixelSize) return false;
    const CExternalFontBySize* entry =
        &m_fonts[static_cast<size_t>(font)].sizes[index.first[static_cast<size_t>(at - index.pixels.begin())]];
    if (entry->pixelSize <= 0) return false;
    const int32_t number = FontPackGlyphNumber(code);
    if (number < 0 || static_cast<size_t>(number) >= entry->glyphs.size()) return false;
    const CExternalCompressedFont& glyph = entry->glyphs[static_cast<size_t>(number)];
    // Checked before anything is read: every sample is drawn and scaled.
    if (glyph.width > FontPackWidestGlyph(pixelSize)) {
        ReportOnce("文字の幅", glyph.width, FontPackWidestGlyph(pixelSize));
        return false;
    }
    const int64_t fileSize = m_file.GetSize();
    // Offset and size can each be near 2^31, so their sum is taken in 64 bits.
    if (glyph.dataOffset < 0 || glyph.dataOffset >= fileSize || glyph.dataSize < 1 ||
        int64_t{glyph.dataOffset} + glyph.dataSize > fileSize)
        return false;
    const int64_t outBytes = int64_t{FontPackRowBytes(glyph.width)} * entry->pixelSize;
    if (outBytes > kFontPackMaxGlyphBytes) return false;
    // A glyph of width 0 succeeds with no samples, and nothing is read or inflated for it.
    if (outBytes == 0) {
        bits.clear();
        width = glyph.width;
        return true;
    }
    // Checked before anything is read: the stream is read and inflated whole.
    if (glyph.dataSize > FontPackLongestGlyphStream(outBytes)) {
        ReportOnce("文字のデータ", glyph.dataSize, FontPackLongestGlyphStream(outBytes), "バイト");
        return false;
    }
    std::vector<uint8_t> data(static_cast<size_t>(glyph.dataSize));
    if (!m_file.Seek(static_cast<uint32_t>(glyph.dataOffset)) ||
        !m_file.Read(data.data(), static_cast<uint32_t>(glyph.dataSize)))
        return false;
    bits.assign(static_cast<size_t>(outBytes), 0);
    // The cast to int holds because outBytes was limited to 64 MiB above.
    if (!m_decompressor->Decompress(bits.data(), static_cast<int>(outBytes), data.data(), glyph.dataSize)) return false;
    width = glyph.width;
    return true;
}

}  // namespace textsurface
