#include "platform/services/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <mutex>
#include <string>

namespace platform::services {

struct FontTag {
    FT_Face face = nullptr;
    std::string family;
    std::string file;
    int32_t pixelSize = 0;
    bool underline = false;
    bool strikeOut = false;
};

namespace {

// GDI's size for a height of 0.
constexpr int32_t kDefaultCellHeight = 16;
// Beyond this a request is a mistake, not a font.
constexpr int32_t kMaxPixelSize = 2048;

std::mutex g_lock;
FT_Library g_library = nullptr;
// The TOVAR_FONT_FILE value last reported as unusable: said once, not at
// every face the game asks for.
std::string g_reportedFontFile;

struct SLanguage {
    int32_t charSet;
    const char* lang;
    const char* fallback;      // proportional
    const char* monoFallback;  // fixed pitch
};
const SLanguage kLanguages[] = {
    {GB2312_CHARSET, "zh-cn", "Noto Sans CJK SC", "Noto Sans Mono CJK SC"},
    {SHIFTJIS_CHARSET, "ja", "Noto Sans CJK JP", "Noto Sans Mono CJK JP"},
    {HANGEUL_CHARSET, "ko", "Noto Sans CJK KR", "Noto Sans Mono CJK KR"},
    {CHINESEBIG5_CHARSET, "zh-tw", "Noto Sans CJK TC", "Noto Sans Mono CJK TC"},
};

const SLanguage& LanguageOf(int32_t charSet) {
    for (const SLanguage& l : kLanguages)
        if (l.charSet == charSet) return l;
    return kLanguages[0];
}

// Our own fontconfig configuration, loaded on first use and released when
// the program ends: the library's implicit default configuration is never
// released, which memory checkers report as leaked.
class CFontConfig {
public:
    ~CFontConfig() {
        if (m_config) FcConfigDestroy(m_config);
    }
    FcConfig* Get() {
        if (!m_config) m_config = FcInitLoadConfigAndFonts();
        return m_config;
    }

private:
    FcConfig* m_config = nullptr;
};
CFontConfig g_fontConfig;

const FcChar8* Fc(const char* text) { return reinterpret_cast<const FcChar8*>(text); }

// The file and face index fontconfig picks for the request.
bool MatchFile(const SFontRequest& request, std::string& file, int& index) {
    FcConfig* config = g_fontConfig.Get();
    if (!config) return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    const SLanguage& language = LanguageOf(request.charSet);
    const bool fixed = request.pitch == FIXED_PITCH;
    // The asked-for face ranks first; the families after it are the fallback
    // when it is not installed. The pitch only picks the fallback: as with
    // GDI, a named face wins over the pitch asked for (and the configuration's
    // monospace rules would put Latin-only faces ahead of it).
    if (!request.faceName.empty()) FcPatternAddString(pattern, FC_FAMILY, Fc(request.faceName.c_str()));
    if (fixed) FcPatternAddString(pattern, FC_FAMILY, Fc(language.monoFallback));
    FcPatternAddString(pattern, FC_FAMILY, Fc(language.fallback));
    FcPatternAddString(pattern, FC_LANG, Fc(language.lang));
    const int weight = request.weight <= 0 ? FW_NORMAL : (request.weight > 1000 ? 1000 : request.weight);
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* path = nullptr;
    int faceIndex = 0;
    const bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (ok) {
        file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch) faceIndex = 0;
        index = faceIndex;
    }
    FcPatternDestroy(match);
    return ok;
}

// The em size that gives the face a cell (ascent plus descent) of the height.
int32_t EmForCellHeight(FT_Face face, int32_t cellHeight) {
    const long unitsCell = static_cast<long>(face->ascender) - face->descender;
    if (!FT_IS_SCALABLE(face) || unitsCell <= 0) return cellHeight;
    const long em = (static_cast<long>(cellHeight) * face->units_per_EM + unitsCell / 2) / unitsCell;
    return em < 1 ? 1 : static_cast<int32_t>(em);
}

}  // namespace

FontHandle CreateFontFace(const SFontRequest& request) {
    std::string file;
    int index = 0;
    std::lock_guard lock(g_lock);
    // "@Face" is GDI's vertical variant of Face: the same face here, its
    // glyphs drawn upright.
    SFontRequest matched = request;
    if (!matched.faceName.empty() && matched.faceName[0] == '@') matched.faceName.erase(0, 1);
    if (!g_library && FT_Init_FreeType(&g_library) != 0) {
        g_library = nullptr;
        return nullptr;
    }
    FT_Face face = nullptr;
    // The file the request names, else the setting's, else fontconfig's match.
    const char* setting = std::getenv("TOVAR_FONT_FILE");
    if (!request.file.empty()) {
        file = request.file;
        if (FT_New_Face(g_library, file.c_str(), 0, &face) != 0) return nullptr;
    } else if (setting && *setting && FT_New_Face(g_library, setting, 0, &face) == 0) {
        file = setting;
    } else {
        if (setting && *setting && g_reportedFontFile != setting) {
            g_reportedFontFile = setting;
            std::fprintf(stderr, "TOVAR_FONT_FILE: '%s' cannot be opened as a font; the installed fonts are used\n",
                         setting);
        }
        face = nullptr;
        if (!MatchFile(matched, file, index)) return nullptr;
        if (FT_New_Face(g_library, file.c_str(), index, &face) != 0) return nullptr;
    }

    int64_t pixels = request.height < 0 ? -static_cast<int64_t>(request.height)
                                         : EmForCellHeight(face, request.height == 0 ? kDefaultCellHeight
                                                                                      : request.height);
    if (pixels > kMaxPixelSize) pixels = kMaxPixelSize;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    auto* font = new FontTag;
    font->face = face;
    font->family = face->family_name ? face->family_name : "";
    font->file = file;
    font->pixelSize = static_cast<int32_t>(pixels);
    font->underline = request.underline;
    font->strikeOut = request.strikeOut;
    return font;
}

void DestroyFontFace(FontHandle font) {
    if (!font) return;
    std::lock_guard lock(g_lock);
    FT_Done_Face(font->face);
    delete font;
}

bool GetFontInfo(FontHandle font, SFontInfo& info) {
    if (!font) return false;
    info.family = font->family;
    info.file = font->file;
    info.pixelSize = font->pixelSize;
    info.ascender = static_cast<int32_t>((font->face->size->metrics.ascender + 63) >> 6);
    info.descender = static_cast<int32_t>((-font->face->size->metrics.descender + 63) >> 6);
    info.underline = font->underline;
    info.strikeOut = font->strikeOut;
    return true;
}

bool FontHasGlyph(FontHandle font, uint32_t codePoint) {
    return font && FT_Get_Char_Index(font->face, codePoint) != 0;
}

bool DrawGlyph8(FontHandle font, uint32_t codePoint, uint8_t* pixels, int32_t pitch, int32_t width, int32_t height,
                bool smooth) {
    if (!font || !pixels || width < 0 || height < 0) return false;
    FT_Face face = font->face;
    const FT_UInt index = FT_Get_Char_Index(face, codePoint);
    if (index == 0) return false;
    const FT_Int32 flags = smooth ? FT_LOAD_RENDER : (FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
    if (FT_Load_Glyph(face, index, flags) != 0) return false;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return false;

    // The baseline sits where the em box's ascender part ends.
    int64_t baseline = font->pixelSize;
    const int64_t ascender = face->ascender;
    const int64_t descender = -static_cast<int64_t>(face->descender);
    if (FT_IS_SCALABLE(face) && ascender > 0 && ascender + descender > 0)
        baseline = (font->pixelSize * ascender + (ascender + descender) / 2) / (ascender + descender);
    const int64_t left = face->glyph->bitmap_left;
    const int64_t top = baseline - face->glyph->bitmap_top;
    const int64_t rows = bitmap.rows;
    const int64_t columns = bitmap.width;
    for (int64_t row = 0; row < rows; ++row) {
        const int64_t y = top + row;
        if (y < 0 || y >= height) continue;
        const unsigned char* in = bitmap.buffer + row * bitmap.pitch;
        uint8_t* out = pixels + y * pitch;
        const int64_t from = std::max<int64_t>(0, -left);
        const int64_t to = std::min<int64_t>(columns, width - left);
        for (int64_t column = from; column < to; ++column) {
            const uint8_t value = mono ? ((in[column >> 3] >> (7 - (column & 7))) & 1 ? 255 : 0) : in[column];
            if (value) out[left + column] = value;
        }
    }
    return true;
}

void ForgetReportedFontFileForTest() {
    std::lock_guard lock(g_lock);
    g_reportedFontFile.clear();
}

}  // namespace platform::services
