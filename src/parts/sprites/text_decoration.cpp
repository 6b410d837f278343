/*
 * Saves, loads and dumps the font settings of a stretch of text, and works out where a highlighted
 * range ends. A decoration travels two ways: as a fixed binary record through Save and Load, and
 * as named keys that DumpText writes and LoadEX reads. Both readers pass the font through
 * CapFontSize, so a size from data can't exceed the limit. Save and Load have to change together,
 * because the record carries no field names to tell the values apart.
 */
#include "parts/sprites/text_decoration.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "parts/core/parts_names.h"
#include "parts/sprites/text_sprite_texts.h"

namespace partsengine {

namespace {

bool SameDecorationColor(const common::SColor& a, const common::SColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Copies the bits rather than converting the number, so 1.0f becomes 0x3F800000 and the fraction
// survives in an integer field. Load gets it back with ReadFloat.
int32_t DecorationFloatBits(float value) {
    int32_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The pointer is borrowed from the string TextSpriteText returns and is good only while that
// string lives.
const char* DecorationKey(ETextSpriteText id) { return TextSpriteText(id).c_str(); }

// Red, green and blue of an EX array; 0 for what is missing.
void ReadRgb(const common::CEXTreeReader& tree, ETextSpriteText key, int32_t& r, int32_t& g, int32_t& b) {
    const common::CEXArrayReader rgb(tree.GetArray(DecorationKey(key)));
    r = rgb.GetInt(0, 0);
    g = rgb.GetInt(1, 0);
    b = rgb.GetInt(2, 0);
}

}  // namespace

// The sum must be made in 64 bits before it gets here: an overflow in int32 arithmetic could no
// longer be cut.
int32_t SaturateToInt32(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Cuts only from above, on a copy: 1500 becomes 1024, while zero or a negative size passes
// unchanged.
textsurface::CTextSurfaceProperty CapFontSize(const textsurface::CTextSurfaceProperty& property) {
    textsurface::CTextSurfaceProperty capped = property;
    if (capped.GetSize() > kMaxTextFontSize) capped.SetSize(kMaxTextFontSize);
    return capped;
}

bool SameTextProperty(const textsurface::CTextSurfaceProperty& a, const textsurface::CTextSurfaceProperty& b) {
    return a.GetFontType() == b.GetFontType() && a.GetSize() == b.GetSize() && SameDecorationColor(a.GetColor(), b.GetColor()) &&
           a.GetBoldWeight() == b.GetBoldWeight() && a.GetEdgeWeight() == b.GetEdgeWeight() &&
           SameDecorationColor(a.GetEdgeColor(), b.GetEdgeColor());
}

// Start 3 and count 2 end at 4, both ends included. A count of 0 puts the end one before the
// start, so no character index falls inside. The sum is widened to 64 bits since start plus count
// may pass the int32 range.
CTextHighlightModel::CTextHighlightModel(int32_t s, int32_t c, int32_t r, int32_t g, int32_t b)
    : start(s), count(c), end(SaturateToInt32(int64_t(s) + c - 1)), red(r), green(g), blue(b) {}

void CTextDecoration::Save(fileimage::CFileImageMaker& maker) const {
    const common::SColor& c = property.GetColor();
    const common::SColor& e = property.GetEdgeColor();
    maker.WriteInt32(property.GetFontType());
    maker.WriteInt32(property.GetSize());
    // Blue comes first here, while DumpText lists red first; Load reads in this same order.
    maker.WriteInt32(c.b);
    maker.WriteInt32(c.g);
    maker.WriteInt32(c.r);
    maker.WriteInt32(DecorationFloatBits(property.GetBoldWeight()));
    maker.WriteInt32(DecorationFloatBits(property.GetEdgeWeight()));
    maker.WriteInt32(e.b);
    maker.WriteInt32(e.g);
    maker.WriteInt32(e.r);
    maker.WriteInt32(charSpace);
    maker.WriteInt32(lineSpace);
}

bool CTextDecoration::Load(fileimage::CFileImageAnalyser& reader) {
    int32_t type = 0, size = 0, b = 0, g = 0, r = 0, eb = 0, eg = 0, er = 0, space = 0, line = 0;
    float bold = 0.0f, edge = 0.0f;
    // Reads go to locals, and the members are set only after the last one succeeds; that keeps a
    // failed load from leaving half a font.
    if (!reader.ReadInt32(type) || !reader.ReadInt32(size) || !reader.ReadInt32(b) || !reader.ReadInt32(g) ||
        !reader.ReadInt32(r) || !reader.ReadFloat(bold) || !reader.ReadFloat(edge) || !reader.ReadInt32(eb) ||
        !reader.ReadInt32(eg) || !reader.ReadInt32(er) || !reader.ReadInt32(space) || !reader.ReadInt32(line))
        return false;
    property = CapFontSize(textsurface::CTextSurfaceProperty(type, size, r, g, b, bold, edge, er, eg, eb));
    charSpace = space;
    lineSpace = line;
    return true;
}

void CTextDecoration::DumpText(const std::string& prefix, std::string& out) const {
    const SDumpWriter writer{&prefix, &out};
    const common::SColor& c = property.GetColor();
    const common::SColor& e = property.GetEdgeColor();
    writer.WriteLine(TextSpriteText(ETextSpriteText::FontTypeKey) + common::Format(" = %d", property.GetFontType()));
    writer.WriteLine(TextSpriteText(ETextSpriteText::FontSizeKey) + common::Format(" = %d", property.GetSize()));
    writer.WriteLine(TextSpriteText(ETextSpriteText::FontColorKey) +
                     common::Format(" = [%d, %d, %d]", c.r, c.g, c.b));
    writer.WriteLine(TextSpriteText(ETextSpriteText::FontBoldKey) +
                     common::Format(" = %f", double(property.GetBoldWeight())));
    writer.WriteLine(TextSpriteText(ETextSpriteText::FontEdgeKey) +
                     common::Format(" = %f", double(property.GetEdgeWeight())));
    writer.WriteLine(TextSpriteText(ETextSpriteText::FontEdgeColorKey) +
                     common::Format(" = [%d, %d, %d]", e.r, e.g, e.b));
    writer.WriteLine(TextSpriteText(ETextSpriteText::CharSpaceKey) + common::Format(" = %d", charSpace));
    writer.WriteLine(TextSpriteText(ETextSpriteText::LineSpaceKey) + common::Format(" = %d", lineSpace));
}

// Replaces every field, so a key the tree lacks resets its value instead of keeping the old one.
void CTextDecoration::LoadEX(const common::CEXTreeReader& tree) {
    int32_t r = 0, g = 0, b = 0, er = 0, eg = 0, eb = 0;
    ReadRgb(tree, ETextSpriteText::FontColorKey, r, g, b);
    ReadRgb(tree, ETextSpriteText::FontEdgeColorKey, er, eg, eb);
    property = CapFontSize(textsurface::CTextSurfaceProperty(
        tree.GetInt(DecorationKey(ETextSpriteText::FontTypeKey), 0), tree.GetInt(DecorationKey(ETextSpriteText::FontSizeKey), 0), r, g,
        b, tree.GetFloat(DecorationKey(ETextSpriteText::FontBoldKey), 0.0f), tree.GetFloat(DecorationKey(ETextSpriteText::FontEdgeKey), 0.0f),
        er, eg, eb));
    charSpace = tree.GetInt(DecorationKey(ETextSpriteText::CharSpaceKey), 0);
    lineSpace = tree.GetInt(DecorationKey(ETextSpriteText::LineSpaceKey), 0);
}

}  // namespace partsengine
