/*
 * Turns bytes into a list of construction steps and such a list back into bytes. Both directions
 * send a step's integers through one shared visitor, which keeps their order the same; the
 * command, interpolation and flags before them and the text, CG name and points after them are
 * ordered by hand in both functions and must be changed together. Decoding accepts input of any
 * length, as missing bytes count as 0. Encoding can lose detail: long texts, point lists and step
 * lists are cut, and weights are rounded to quarters.
 */
#include "construction_steps_codec.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace constructionfuzz {

// The index is the stored byte, so reordering names changes what existing inputs mean. The count 6
// is repeated in the decoder's modulo and the encoder's loop.
const char* const kCGNames[6] = {"pic", "grad", "half", "tile", "missing", ""};

namespace {

using partsengine::CConstructionProcess;

// Stored by index as well; a changed length also shifts the reader's modulo.
constexpr int32_t kExtremes[] = {0, -1, 1, INT32_MIN, INT32_MAX, INT32_MIN + 1, INT32_MAX - 1, 255, 256, -256};
constexpr size_t kExtremeCount = sizeof(kExtremes) / sizeof(kExtremes[0]);
constexpr size_t kMaxText = 16;
constexpr size_t kMaxPoints = 16;
constexpr int32_t kBoundLow = -64;
constexpr int32_t kBoundHigh = 256;

class CReader {
public:
    CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool AtEnd() const { return m_at >= m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // The first byte mod 3 picks the form: a signed byte, an index into the extremes, or four
    // bytes, low byte first. Only the four-byte form heeds bounded, so an extreme can still reach
    // a bounded field.
    int32_t Value(bool bounded) {
        switch (Byte() % 3) {
        case 0: return static_cast<int8_t>(Byte());
        case 1: return kExtremes[Byte() % kExtremeCount];
        default: {
            uint32_t raw = 0;
            for (int i = 0; i < 4; ++i) raw |= uint32_t{Byte()} << (8 * i);
            const auto v = static_cast<int32_t>(raw);
            if (!bounded || (v >= kBoundLow && v <= kBoundHigh)) return v;
            // Folds into -64 to 256, which is 321 values: 1000 % 321 = 37 gives -27. The negation
            // is done in 64 bits because -INT32_MIN does not fit in 32.
            return kBoundLow + static_cast<int32_t>((int64_t{v} < 0 ? -int64_t{v} : int64_t{v}) %
                                                    (kBoundHigh - kBoundLow + 1));
        }
        }
    }
    std::string Text() {
        const size_t length = Byte() % (kMaxText + 1);
        std::string text;
        for (size_t i = 0; i < length; ++i) text += static_cast<char>(Byte());
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

class CWriter {
public:
    void Byte(uint8_t b) { bytes.push_back(b); }
    // Takes the shortest form that fits: -1 becomes 0, 0xFF; 255 becomes 1, 7; 1000 needs the form
    // byte 2 and four more.
    void Value(int32_t v) {
        if (v >= INT8_MIN && v <= INT8_MAX) {
            Byte(0);
            Byte(static_cast<uint8_t>(v));
            return;
        }
        for (size_t i = 0; i < kExtremeCount; ++i)
            if (kExtremes[i] == v) {
                Byte(1);
                Byte(static_cast<uint8_t>(i));
                return;
            }
        Byte(2);
        for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    }
    void Text(const std::string& text) {
        const size_t length = std::min(text.size(), kMaxText);
        Byte(static_cast<uint8_t>(length));
        for (size_t i = 0; i < length; ++i) Byte(static_cast<uint8_t>(text[i]));
    }
    std::vector<uint8_t> bytes;
};

// Weights travel as quarters.
float Weight(int32_t quarters) { return static_cast<float>(quarters) / 4.0f; }
// Truncates toward zero: 0.3 becomes 1 quarter and is read back as 0.25.
int32_t Quarters(float weight) { return static_cast<int32_t>(weight * 4.0f); }

// The one field order both directions walk: f(value, bounded) for every int.
template <class Visit>
void VisitInts(CConstructionProcess& s, int32_t& fontType, int32_t& fontSize, common::SColor& textColour,
               common::SColor& edgeColour, int32_t& bold, int32_t& edge, Visit visit) {
    // This order is the byte format, so an inserted or moved field shifts everything after it in
    // existing inputs. True marks the bounded fields.
    visit(s.source.sx, false);
    visit(s.source.sy, false);
    visit(s.source.sw, true);
    visit(s.source.sh, true);
    visit(s.dest.x, false);
    visit(s.dest.y, false);
    visit(s.dest.x2, false);
    visit(s.dest.y2, false);
    visit(s.dest.w, true);
    visit(s.dest.h, true);
    for (common::SColor* c : {&s.color1, &s.color2, &textColour, &edgeColour}) {
        visit(c->r, false);
        visit(c->g, false);
        visit(c->b, false);
        visit(c->a, false);
    }
    visit(s.blur, false);
    visit(s.charSpacing, true);
    visit(s.lineSpacing, false);
    visit(fontType, false);
    visit(fontSize, true);
    visit(bold, true);
    visit(edge, true);
    visit(s.radius1, false);
    visit(s.radius2, false);
    visit(s.lineWidth, false);
    visit(s.rotation, false);
    visit(s.arcStart, false);
    visit(s.arcSweep, false);
}

}  // namespace

// Each step takes at least its command byte, so the loop ends even without the step limit. A step
// cut short by the end of the data is still added, its remaining fields read from zeros.
partsengine::CConstructionProcessList DecodeSteps(const uint8_t* data, size_t size) {
    CReader in(data, size);
    partsengine::CConstructionProcessList list;
    while (!in.AtEnd() && list.GetCount() < kMaxSteps) {
        CConstructionProcess s;
        // -1 to 134: every command, the two codes around the table and none.
        s.command = static_cast<int32_t>(in.Byte() % 136) - 1;
        s.interpolation = in.Byte();
        const uint8_t flags = in.Byte();
        s.whole = flags & 1;
        s.endRounding = flags & 2;
        s.cornerRounding = flags & 4;
        int32_t fontType = 0, fontSize = 0, bold = 0, edge = 0;
        common::SColor textColour, edgeColour;
        VisitInts(s, fontType, fontSize, textColour, edgeColour, bold, edge,
                  [&in](int32_t& v, bool bounded) { v = in.Value(bounded); });
        // The property is reached through setters, so its values are gathered in locals first and
        // set once the visitor has filled them.
        textsurface::CTextSurfaceProperty property;
        property.SetFontType(fontType);
        property.SetSize(fontSize);
        property.SetColor(textColour);
        property.SetEdgeColor(edgeColour);
        property.SetBoldWeight(Weight(bold));
        property.SetEdgeWeight(Weight(edge));
        s.textProperty = property;
        s.text = in.Text();
        s.cgName = kCGNames[in.Byte() % 6];
        const size_t points = in.Byte() % (kMaxPoints + 1);
        for (size_t i = 0; i < points; ++i) s.points.push_back(in.Value(false));
        list.Add(s);
    }
    return list;
}

std::vector<uint8_t> EncodeSteps(const partsengine::CConstructionProcessList& steps) {
    CWriter out;
    for (int32_t i = 0; i < std::min(steps.GetCount(), kMaxSteps); ++i) {
        // A copy, because the visitor takes references it could write through.
        CConstructionProcess s = steps.Get(i);
        // Undoes the decoder's shift by one: command -1 is stored as 0.
        out.Byte(static_cast<uint8_t>(s.command + 1));
        out.Byte(s.interpolation);
        out.Byte(static_cast<uint8_t>((s.whole ? 1 : 0) | (s.endRounding ? 2 : 0) | (s.cornerRounding ? 4 : 0)));
        int32_t fontType = s.textProperty.GetFontType(), fontSize = s.textProperty.GetSize();
        int32_t bold = Quarters(s.textProperty.GetBoldWeight()), edge = Quarters(s.textProperty.GetEdgeWeight());
        common::SColor textColour = s.textProperty.GetColor(), edgeColour = s.textProperty.GetEdgeColor();
        // The bounded mark is ignored here: 1000 in a bounded field is written whole and folded
        // when decoded.
        VisitInts(s, fontType, fontSize, textColour, edgeColour, bold, edge,
                  [&out](int32_t& v, bool) { out.Value(v); });
        out.Text(s.text);
        // Index 4 is "missing", which stands in for a name outside the table.
        uint8_t name = 4;
        for (uint8_t n = 0; n < 6; ++n)
            if (s.cgName == kCGNames[n]) name = n;
        out.Byte(name);
        // Cut before the count is written, so that the count matches the values that follow.
        const size_t points = std::min(s.points.size(), kMaxPoints);
        out.Byte(static_cast<uint8_t>(points));
        for (size_t p = 0; p < points; ++p) out.Value(s.points[p]);
    }
    return out.bytes;
}

}  // namespace constructionfuzz
