// The game's font pack ("FNA"): per font several sizes, per size one
// zlib-compressed 1-bit glyph per character, stored at four times the
// character size and numbered in the double-byte code table's order. The
// index is read when the pack opens; glyphs are read one by one on demand.
#pragma once

#include <cstdint>
#include <climits>
#include <string>
#include <vector>

#include "foundation/compression.h"
#include "foundation/filesystem.h"

namespace fileimage {
class CFileImageAnalyser;
}

namespace textsurface {

// The glyph number of a character code (one byte, or lead x 256 + trail);
// -1 when the code table has no place for it.
int32_t FontPackGlyphNumber(uint32_t code);
// The character code of a text's first character: lead and trail combined
// when the first byte is a lead byte (0x81..0xFE) and a second byte follows,
// else the first byte; 0 for an empty text.
uint32_t FontPackCharacterCode(const std::string& text);
// Bytes per stored glyph row: one bit per sample, rows padded to 4 bytes.
int32_t FontPackRowBytes(int32_t width);
// The largest stored size (in samples) a character of the wanted size is
// drawn from: four times it, and at least 256 samples (a character of 64
// pixels). Drawing costs the stored size's square whatever the wanted one,
// so a pack holding only a huge size would make every small character cost
// tens of MiB of samples before it is scaled down; and a floor of 1024 let
// a pack of a few hundred KB draw each character of a screen of small text
// through 2 M samples, 4 ms apiece.
int32_t FontPackLargestDrawnSize(int32_t wantedPixelSize);
// The widest glyph (in samples) of a stored size: twice its height, at least
// 64. A character is at most about as wide as it is tall.
int32_t FontPackWidestGlyph(int32_t pixelSize);

// The longest stored stream (in bytes) a glyph of that many inflated bytes
// is read from: twice them and 1 KiB, far beyond what zlib makes of them
// (5 bytes more a 64 KiB block at worst). A stream is read and inflated
// whole for each character drawn, and empty blocks before the rows made a
// small glyph of one shared 1 MB stream cost 1.4 ms.
int64_t FontPackLongestGlyphStream(int64_t glyphBytes);

class CExternalCompressedFont {
public:
    CExternalCompressedFont() = default;
    CExternalCompressedFont(uint16_t w, int32_t offset, int32_t size) : width(w), dataOffset(offset), dataSize(size) {}
    virtual ~CExternalCompressedFont() = default;
    CExternalCompressedFont(const CExternalCompressedFont&) = default;
    CExternalCompressedFont& operator=(const CExternalCompressedFont&) = default;

    uint16_t width = 0;  // in samples
    int32_t dataOffset = 0;
    int32_t dataSize = 0;
};

class CExternalFontBySize {
public:
    CExternalFontBySize() = default;
    virtual ~CExternalFontBySize() = default;
    CExternalFontBySize(const CExternalFontBySize&) = default;
    CExternalFontBySize& operator=(const CExternalFontBySize&) = default;
    CExternalFontBySize(CExternalFontBySize&&) = default;
    CExternalFontBySize& operator=(CExternalFontBySize&&) = default;

    int32_t pixelSize = 0;  // glyph height in samples
    std::vector<CExternalCompressedFont> glyphs;
};

class CExternalFont {
public:
    CExternalFont() = default;
    virtual ~CExternalFont() = default;
    CExternalFont(const CExternalFont&) = default;
    CExternalFont& operator=(const CExternalFont&) = default;
    CExternalFont(CExternalFont&&) = default;
    CExternalFont& operator=(CExternalFont&&) = default;

    std::vector<CExternalFontBySize> sizes;
};

class CExternalFontPack {
public:
    CExternalFontPack() = default;
    CExternalFontPack(const CExternalFontPack&) = delete;
    CExternalFontPack& operator=(const CExternalFontPack&) = delete;
    virtual ~CExternalFontPack() = default;

    // Closes what is open and opens the pack. A file that opens but fails
    // its header or index checks stays open with the fonts read before the
    // failure: false, and IsOpen tells that it need not be tried again.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_file.IsOpen(); }

    // The first stored size (in file order) at least as large as the wanted
    // one, else the last; 0 for an unknown font or one without sizes. Sizes
    // above `largest` are passed over; the first time one is, a log line
    // names the pack.
    int32_t FindSize(int32_t font, int32_t pixelSize, int32_t largest = INT32_MAX) const;
    // The glyph of the character at exactly that pixel size: its width in
    // samples and its rows (FontPackRowBytes(width) bytes each, bottom row
    // first, most significant bit first). False when there is none, it is
    // wider than FontPackWidestGlyph or its stream longer than
    // FontPackLongestGlyphStream (the first such one logged) or it cannot be
    // read or inflated.
    bool ReadGlyph(int32_t font, int32_t pixelSize, uint32_t code, int32_t& width, std::vector<uint8_t>& bits);

    const std::vector<CExternalFont>& GetFonts() const { return m_fonts; }

private:
    bool ReadIndex(fileimage::CFileImageAnalyser& index);
    void IndexSizes();

    // A font's distinct stored sizes ascending, each with the first place
    // it holds in file order, so that a character's size is found in log
    // time: a 1 MB pack lists about 87,000 sizes, and a walk of them for
    // each character drawn cost seconds over a save's texts.
    struct SSizeIndex {
        std::vector<int32_t> pixels;
        std::vector<uint32_t> first;
        // The last place of any size up to and including this one.
        std::vector<uint32_t> lastUpTo;
        // The least first place over a range of `first`: a segment tree of
        // its leaves at [count, 2 count).
        std::vector<uint32_t> least;

        // The least first place over [from, to), or UINT32_MAX.
        uint32_t LeastFirst(size_t from, size_t to) const;
    };

    // The unit is samples unless named.
    void ReportOnce(const char* what, int64_t value, int64_t limit, const char* unit = "サンプル") const;

    filesystem::CFile m_file;
    std::string m_path;
    // One line a pack: a hostile pack is asked for every character it draws.
    mutable bool m_reported = false;
    std::vector<CExternalFont> m_fonts;
    std::vector<SSizeIndex> m_sizeIndexes;  // one a font
    common::CInterfacePtr<IDecompressor> m_decompressor;
};

}  // namespace textsurface
