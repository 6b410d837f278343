// The pieces every control model stores alike: a caption font (type, size,
// colour, bold and edge weights, edge colour) in the save image, the dump
// and EX data, and the one-byte placement that older images held as an
// int32.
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

struct SDumpWriter;

// The first data version whose placements are one byte.
inline constexpr int32_t kBytePlacementVersion = 39;

// The six fields a control compares and copies.
bool SameFont(const textsurface::CTextSurfaceProperty& a, const textsurface::CTextSurfaceProperty& b);
void CopyFont(const textsurface::CTextSurfaceProperty& from, textsurface::CTextSurfaceProperty& to);

// Type, size, colour B G R, bold, edge (float32), edge colour B G R; alpha
// is not stored.
void SaveFont(fileimage::CFileImageMaker& maker, const textsurface::CTextSurfaceProperty& font);
// Takes the font only once all ten fields were read; colours are clamped
// and get alpha 255. A size above kMaxSavedFontSize or a bold or edge weight
// above kMaxSavedFontWeight is refused: a character's bold and edge masks
// cost its size squared times the weight, and one character at size 512
// with a weight as large took 9.5 s.
inline constexpr int32_t kMaxSavedFontSize = 256;
inline constexpr float kMaxSavedFontWeight = 32.0f;
bool LoadFont(fileimage::CFileImageAnalyser& reader, textsurface::CTextSurfaceProperty& font);
// Six lines, colours R, G, B; the keys with the prefix before them (a
// control's second font).
void DumpFont(const SDumpWriter& writer, const textsurface::CTextSurfaceProperty& font,
              const std::string& keyPrefix = std::string());
// Missing values read as 0; colours clamped with alpha 255.
void ReadFontEX(const common::CEXTreeReader& tree, textsurface::CTextSurfaceProperty& font,
                const std::string& keyPrefix = std::string());

// The low byte of an int32 below version 39, else one byte.
bool ReadPlacement(int32_t version, fileimage::CFileImageAnalyser& reader, uint8_t& placement);

}  // namespace partsengine
