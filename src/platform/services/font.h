// Fonts by face name, standing in for GDI's font creation.
//
// The face name is matched through fontconfig; a face that is not installed
// falls back to the CJK fonts installed with the project (Noto Sans CJK),
// monospaced first when a fixed pitch is asked for, so that every machine
// set up alike draws alike. The setting TOVAR_FONT_FILE names one font file
// that serves every request instead (fontconfig again when it cannot be
// opened). The match is opened with FreeType at the pixel
// size the request asks for. Any thread; creation is serialised.
#pragma once

#include <cstdint>
#include <string>

namespace platform::services {

// GDI character sets that choose the language of the fallback.
inline constexpr int32_t SHIFTJIS_CHARSET = 128;
inline constexpr int32_t HANGEUL_CHARSET = 129;
inline constexpr int32_t GB2312_CHARSET = 134;
inline constexpr int32_t CHINESEBIG5_CHARSET = 136;

inline constexpr int32_t DEFAULT_PITCH = 0;
inline constexpr int32_t FIXED_PITCH = 1;
inline constexpr int32_t VARIABLE_PITCH = 2;

inline constexpr int32_t FW_DONTCARE = 0;
inline constexpr int32_t FW_NORMAL = 400;
inline constexpr int32_t FW_BOLD = 700;

struct SFontRequest {
    // As GDI takes it: negative, the character height in pixels (the em
    // size); positive, the cell height (ascent plus descent); 0, a default.
    int32_t height = 0;
    // 100 to 900; 0 takes the normal weight.
    int32_t weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int32_t charSet = GB2312_CHARSET;
    int32_t pitch = DEFAULT_PITCH;
    // UTF-8; empty lets the fallback choose.
    std::string faceName;
    // A font file opened in place of the match (its first face); empty
    // matches by name.
    std::string file;
};

struct FontTag;
// Null means none.
using FontHandle = FontTag*;

// Null when nothing matches or the match cannot be opened.
FontHandle CreateFontFace(const SFontRequest& request);
// Null is ignored.
void DestroyFontFace(FontHandle font);
// A font file setting that cannot be opened is said once until the setting
// changes; a test that expects the line starts with none said.
void ForgetReportedFontFileForTest();

// What the match turned out to be.
struct SFontInfo {
    std::string family;   // UTF-8, as the font names itself
    std::string file;     // the font file
    int32_t pixelSize = 0;  // em size in pixels
    int32_t ascender = 0;   // pixels above the baseline
    int32_t descender = 0;  // pixels below it (positive)
    bool underline = false;
    bool strikeOut = false;
};
bool GetFontInfo(FontHandle font, SFontInfo& info);

// True when the face has a glyph for the Unicode code point.
bool FontHasGlyph(FontHandle font, uint32_t codePoint);

// Draws one character white on black into an 8-bit buffer (width x height
// samples, rows top-down, pitch bytes apart), as text output at (0, 0) with
// the default alignment draws it: the pen at x = 0 with the glyph's own
// bearing, and the face's em box (its ascender and descender scaled to the
// em) mapped onto the em-size rows from the top, so that a CJK face fills its
// cell as a face whose ascent and descent make its em would. Samples are 0
// or 255 from the monochrome rasteriser; `smooth` takes FreeType's grey
// levels instead. What falls outside the buffer is clipped; samples the
// glyph does not touch are left as they are. False when the face has no
// glyph for the code point or it cannot be rendered.
bool DrawGlyph8(FontHandle font, uint32_t codePoint, uint8_t* pixels, int32_t pitch, int32_t width, int32_t height,
                bool smooth = false);

}  // namespace platform::services
