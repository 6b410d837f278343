// The font of a stretch of text on a part (a text-surface property with a
// character space and a line space), and a highlighted range of characters.
#pragma once

#include <cstdint>
#include <string>

#include "cg/text/text_property.h"

namespace common {
class CEXTreeReader;
}
namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

// The renderer draws at four times the size: larger sizes are cut to this
// wherever a size comes from data or the script.
inline constexpr int32_t kMaxTextFontSize = 1024;

// The property with its size cut to kMaxTextFontSize.
textsurface::CTextSurfaceProperty CapFontSize(const textsurface::CTextSurfaceProperty& property);
// Type, size, both colours (alphas included) and both weights equal.
bool SameTextProperty(const textsurface::CTextSurfaceProperty& a, const textsurface::CTextSurfaceProperty& b);

class CTextDecoration {
public:
    CTextDecoration() = default;
    CTextDecoration(const CTextDecoration&) = default;
    CTextDecoration& operator=(const CTextDecoration&) = default;
    virtual ~CTextDecoration() = default;

    bool operator==(const CTextDecoration& other) const {
        return SameTextProperty(property, other.property) && charSpace == other.charSpace &&
               lineSpace == other.lineSpace;
    }

    // 48 bytes: type, size, colour blue, green, red, bold, edge, edge colour
    // blue, green, red, character space, line space. The alphas are not kept.
    void Save(fileimage::CFileImageMaker& maker) const;
    // Colours clamped, alphas 255; a short record changes nothing.
    bool Load(fileimage::CFileImageAnalyser& reader);
    void DumpText(const std::string& prefix, std::string& out) const;
    // Missing keys read as 0.
    void LoadEX(const common::CEXTreeReader& tree);

    textsurface::CTextSurfaceProperty property;
    int32_t charSpace = 0;
    int32_t lineSpace = 0;
};

// A highlighted range of characters; the end is start + count - 1, kept in
// range.
struct CTextHighlightModel {
    CTextHighlightModel() = default;
    CTextHighlightModel(int32_t s, int32_t c, int32_t r, int32_t g, int32_t b);
    virtual ~CTextHighlightModel() = default;
    CTextHighlightModel(const CTextHighlightModel&) = default;
    CTextHighlightModel& operator=(const CTextHighlightModel&) = default;

    int32_t start = 0;
    int32_t count = 0;
    int32_t end = -1;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
};

// A 64-bit value cut to the int32 range.
int32_t SaturateToInt32(int64_t value);

}  // namespace partsengine
