/*
 * Moves a caption font between memory and three outside forms: the save image, the text dump and
 * EX data. SaveFont and LoadFont walk the same sequence of values, so a change to one has to be
 * made in the other. DumpFont and ReadFontEX are tied in the same way by the keys from
 * ControlText. Alpha is left out of each stored form and becomes 255 on the way back in.
 */
#include "parts/controls/control_model_io.h"

#include <bit>

#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "parts/controls/control_texts.h"
#include "parts/core/parts_names.h"

namespace partsengine {

namespace {

// Blue goes first, as ReadBGR expects: red 10, green 20, blue 30 is stored as 30, 20, 10.
void WriteBGR(fileimage::CFileImageMaker& maker, const common::SColor& c) {
    maker.WriteInt32(c.b);
    maker.WriteInt32(c.g);
    maker.WriteInt32(c.r);
}

// On a failed read the colour keeps its old value, though the reader may already have moved past
// one or two of the numbers.
bool ReadBGR(fileimage::CFileImageAnalyser& reader, common::SColor& c) {
    int32_t b = 0, g = 0, r = 0;
    if (!reader.ReadInt32(b) || !reader.ReadInt32(g) || !reader.ReadInt32(r)) return false;
    c = common::SColor(r, g, b, 255);
    return true;
}

// Alpha counts too, so a colour with alpha 128 no longer equals itself after a save and load,
// which gives it 255.
bool SameColor(const common::SColor& a, const common::SColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The array is in red, green, blue order, the reverse of the save image; an element it lacks
// becomes 0.
common::SColor ColorEX(const common::CEXTreeReader& tree, const std::string& key) {
    const common::CEXArrayReader a(tree.GetArray(key.c_str()));
    return common::SColor(a.GetInt(0, 0), a.GetInt(1, 0), a.GetInt(2, 0), 255);
}

}  // namespace

bool SameFont(const textsurface::CTextSurfaceProperty& a, const textsurface::CTextSurfaceProperty& b) {
    return a.GetFontType() == b.GetFontType() && a.GetSize() == b.GetSize() && SameColor(a.GetColor(), b.GetColor()) &&
           a.GetBoldWeight() == b.GetBoldWeight() && a.GetEdgeWeight() == b.GetEdgeWeight() &&
           SameColor(a.GetEdgeColor(), b.GetEdgeColor());
}

// Sets field by field instead of assigning the whole property, so whatever else the target holds
// stays as it was.
void CopyFont(const textsurface::CTextSurfaceProperty& from, textsurface::CTextSurfaceProperty& to) {
    to.SetFontType(from.GetFontType());
    to.SetSize(from.GetSize());
    to.SetColor(from.GetColor());
    to.SetBoldWeight(from.GetBoldWeight());
    to.SetEdgeWeight(from.GetEdgeWeight());
    to.SetEdgeColor(from.GetEdgeColor());
}

void SaveFont(fileimage::CFileImageMaker& maker, const textsurface::CTextSurfaceProperty& font) {
    maker.WriteInt32(font.GetFontType());
    maker.WriteInt32(font.GetSize());
    WriteBGR(maker, font.GetColor());
    const float bold = font.GetBoldWeight();
    const float edge = font.GetEdgeWeight();
    // The weights are stored as their raw float bits, without rounding: 1.0 is written as
    // 0x3F800000 and ReadFloat takes it back.
    maker.WriteInt32(std::bit_cast<int32_t>(bold));
    maker.WriteInt32(std::bit_cast<int32_t>(edge));
    WriteBGR(maker, font.GetEdgeColor());
}

bool LoadFont(fileimage::CFileImageAnalyser& reader, textsurface::CTextSurfaceProperty& font) {
    int32_t type = 0, size = 0;
    common::SColor colour, edgeColour;
    float bold = 0.0f, edge = 0.0f;
    // The chain stops at the first failure. Its order is the layout of the image, so the operands
    // can't be rearranged.
    if (!reader.ReadInt32(type) || !reader.ReadInt32(size) || !ReadBGR(reader, colour) || !reader.ReadFloat(bold) ||
        !reader.ReadFloat(edge) || !ReadBGR(reader, edgeColour))
        return false;
    // Both limits are inclusive: size 256 passes, 257 is refused. The test comes before the first
    // setter, so a refused font leaves the caller's unchanged.
    if (size > kMaxSavedFontSize || bold > kMaxSavedFontWeight || edge > kMaxSavedFontWeight) return false;
    font.SetFontType(type);
    font.SetSize(size);
    font.SetColor(colour);
    font.SetBoldWeight(bold);
    font.SetEdgeWeight(edge);
    font.SetEdgeColor(edgeColour);
    return true;
}

void DumpFont(const SDumpWriter& w, const textsurface::CTextSurfaceProperty& font, const std::string& keyPrefix) {
    const auto key = [&keyPrefix](EControlText id) { return keyPrefix + ControlText(id); };
    const common::SColor& c = font.GetColor();
    const common::SColor& e = font.GetEdgeColor();
    w.WriteLine(key(EControlText::FontTypeKey) + common::Format(" = %d", font.GetFontType()));
    w.WriteLine(key(EControlText::FontSizeKey) + common::Format(" = %d", font.GetSize()));
    w.WriteLine(key(EControlText::FontColorKey) + common::Format(" = [%d, %d, %d]", c.r, c.g, c.b));
    w.WriteLine(key(EControlText::FontBoldKey) + common::Format(" = %f", double(font.GetBoldWeight())));
    w.WriteLine(key(EControlText::FontEdgeKey) + common::Format(" = %f", double(font.GetEdgeWeight())));
    w.WriteLine(key(EControlText::FontEdgeColorKey) + common::Format(" = [%d, %d, %d]", e.r, e.g, e.b));
}

// There is no failure to report: a missing key overwrites the field with 0 and does not keep the
// value the font had before.
void ReadFontEX(const common::CEXTreeReader& tree, textsurface::CTextSurfaceProperty& font,
                const std::string& keyPrefix) {
    const auto key = [&keyPrefix](EControlText id) { return keyPrefix + ControlText(id); };
    font.SetFontType(tree.GetInt(key(EControlText::FontTypeKey).c_str(), 0));
    font.SetSize(tree.GetInt(key(EControlText::FontSizeKey).c_str(), 0));
    font.SetColor(ColorEX(tree, key(EControlText::FontColorKey)));
    font.SetBoldWeight(tree.GetFloat(key(EControlText::FontBoldKey).c_str(), 0.0f));
    font.SetEdgeWeight(tree.GetFloat(key(EControlText::FontEdgeKey).c_str(), 0.0f));
    font.SetEdgeColor(ColorEX(tree, key(EControlText::FontEdgeColorKey)));
}

bool ReadPlacement(int32_t version, fileimage::CFileImageAnalyser& reader, uint8_t& placement) {
    // The width must match the version or every later field is read from the wrong place. Version
    // 38 takes four bytes and keeps the lowest, so 0x0102 gives 2; version 39 takes one.
    if (version < kBytePlacementVersion) {
        int32_t value = 0;
        if (!reader.ReadInt32(value)) return false;
        placement = uint8_t(value & 0xFF);
        return true;
    }
    return reader.ReadUInt8(placement);
}

}  // namespace partsengine
