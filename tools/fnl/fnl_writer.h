// Writer of font packs ("FNA") for tests, fuzz seeds and the demo, with
// knobs for the broken packs the reader must refuse or survive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/font.h"

namespace fnltools {

struct SFnlGlyph {
    // Width in samples; `samples` holds width x pixel size bytes, top row
    // first, non-zero for a set sample.
    int32_t width = 0;
    std::vector<uint8_t> samples;
    // No data at all (data size 0).
    bool missing = false;
    // Stored as given in place of the deflated rows.
    std::optional<std::string> rawData;
    // Index fields written as given in place of the true ones.
    std::optional<int32_t> offsetOverride;
    std::optional<int32_t> sizeOverride;
};

struct SFnlSize {
    int32_t pixelSize = 0;  // four times the character size it serves
    // In glyph-number order; SetGlyph places one by character code.
    std::vector<SFnlGlyph> glyphs;
    // The glyph count field written as given.
    std::optional<int32_t> glyphCountOverride;

    // Grows the list as needed; false for a code the table has no place for.
    bool SetGlyph(uint32_t code, SFnlGlyph glyph);
};

struct SFnlFont {
    std::vector<SFnlSize> sizes;
};

struct SFnlPack {
    std::vector<SFnlFont> fonts;
    // Header knobs.
    std::string tag = std::string("FNA\0", 4);
    int32_t secondField = 0;
    std::optional<uint32_t> indexSizeOverride;
};

// The rows of a glyph as the pack stores them: one bit per sample, most
// significant first, rows padded to 4 bytes, bottom row first.
std::string PackFnlGlyphRows(int32_t width, int32_t pixelSize, const std::vector<uint8_t>& samples);
std::string WriteFontPack(const SFnlPack& pack);
bool WriteFontPackFile(const SFnlPack& pack, const std::string& path);
// A pack of one font whose only size is the largest a small character may
// be drawn from (256 samples) and whose one glyph, 'A', is as wide as a
// glyph of that size may be (512 samples), every sample set.
SFnlPack WidestGlyphPack();

// The bytes as a zlib stream that stores them after `emptyBlocks` empty
// stored blocks of 5 bytes each: a stream as long as one likes, whatever it
// inflates to (at most 65,535 bytes).
std::string FnlPaddedStream(const std::string& bytes, size_t emptyBlocks);

// A pack of one font and one size whose glyphs for the codes, of the width
// given, all point at one stream stored once.
SFnlPack OneStreamPack(int32_t pixelSize, int32_t width, const std::vector<uint32_t>& codes,
                       const std::string& stream);

// A glyph from rows of text, top first: '#' set, anything else clear; the
// width is the longest row.
SFnlGlyph FnlGlyphFromRows(const std::vector<std::string>& rows);

// The character (one byte, or lead x 256 + trail, in the code page) as the
// system-font renderer draws it at the size: the font opened at four times
// the size, the glyph in a cell of full width for a pair and half width for
// a byte. False when the code page or the font has no such character.
bool FnlGlyphFromFont(platform::services::FontHandle font, int32_t size, uint32_t code, int codePage,
                      SFnlGlyph& glyph);

}  // namespace fnltools
