/*
 * Turns construction steps into binary records and back, driven by one table that lists, for each
 * command code, the fields it stores and their order. WriteConstructionStep writes the code and
 * walks its row with WriteField; ReadConstructionStep walks the same row with ReadField, after
 * StoredLayout has cut it down to what an older data version held. Because both directions share
 * the table, changing a row changes the format, and records already saved then need a case in
 * StoredLayout to stay readable.
 */
#include "parts/sprites/construction_step_record.h"

#include <array>
#include <cstring>
#include <vector>

#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "parts/sprites/construction_limits.h"
#include "parts/sprites/construction_process.h"

namespace partsengine {

namespace {

using R = EStepRecordField;
using Layout = std::vector<EStepRecordField>;

// Data versions from which a command is stored in its current layout.
constexpr int32_t kByteInterpolationVersion = 39;
// Each number is the first version with the full row: data of version 41 still lacks the flag,
// data of version 42 has it.
constexpr int32_t kGlobalFlagVersion = 42;
constexpr int32_t kWideLineVersion = 44;
constexpr int32_t kWideRectangleVersion = 45;

// The five colour modes of a drawing family, in code order.
enum class EMode { Pixel, PixelAlpha, Alpha, Blend, AlphaBlend };

// The colour fields of a mode: RGB for pixel, RGBA for the modes with
// colour and alpha, A alone for alpha only.
Layout ModeColour(EMode mode) {
    if (mode == EMode::Pixel) return {R::R1, R::G1, R::B1};
    if (mode == EMode::Alpha) return {R::A1};
    return {R::R1, R::G1, R::B1, R::A1};
}

Layout Join(std::initializer_list<Layout> parts) {
    Layout joined;
    for (const Layout& p : parts) joined.insert(joined.end(), p.begin(), p.end());
    return joined;
}

// The position in this array is the offset of a mode's code within its family, so the order is
// part of the record format.
constexpr EMode kModes[] = {EMode::Pixel, EMode::PixelAlpha, EMode::Alpha, EMode::Blend, EMode::AlphaBlend};

// A family of five codes from `first`, one per mode: head, colour, tail.
void Family(std::array<Layout, kConstructionCommandCount>& rows, int32_t first, const Layout& head,
            const Layout& tail) {
    // For first = 34 and i = 3 this fills row 37, the blend mode: the points, then red, green,
    // blue and alpha, then the tail.
    for (int32_t i = 0; i < 5; ++i) rows[size_t(first + i)] = Join({head, ModeColour(kModes[i]), tail});
}

// A family whose shapes have a radius form and a rectangle form: two codes
// per mode, the radius form first.
void PairedFamily(std::array<Layout, kConstructionCommandCount>& rows, int32_t first, const Layout& radiusHead,
                  const Layout& rectHead, const Layout& tail) {
    // Each mode takes two rows, so a family covers ten codes. For first = 58, i = 2 fills 62 with
    // the radius form and 63 with the rectangle form, both with alpha alone as colour.
    for (int32_t i = 0; i < 5; ++i) {
        rows[size_t(first + 2 * i)] = Join({radiusHead, ModeColour(kModes[i]), tail});
        rows[size_t(first + 2 * i + 1)] = Join({rectHead, ModeColour(kModes[i]), tail});
    }
}

std::array<Layout, kConstructionCommandCount> BuildLayouts() {
    std::array<Layout, kConstructionCommandCount> rows;
    const Layout rect{R::X, R::Y, R::W, R::H};
    const Layout line{R::X, R::Y, R::X2, R::Y2};
    const Layout text{R::X, R::Y, R::Text, R::Font, R::Size, R::FR, R::FG, R::FB, R::Bold,
                      R::ER, R::EG, R::EB, R::Edge, R::CharSpacing, R::LineSpacing};
    const Layout cgPart{R::CG, R::SX, R::SY, R::SW, R::SH, R::X, R::Y, R::W, R::H, R::Interpolation};
    rows[0] = rows[1] = {R::W, R::H};
    rows[2] = {R::CG};
    rows[3] = rows[16] = rows[17] = Join({rect, {R::R1, R::G1, R::B1, R::Global}});
    rows[4] = rows[6] = Join({rect, {R::R1, R::G1, R::B1, R::A1, R::Global}});
    rows[5] = Join({rect, {R::A1, R::Global}});
    // ReadConstructionStep names these four codes again to apply the text property, so another
    // code with this row must be added there too.
    rows[7] = rows[8] = rows[23] = rows[24] = text;
    rows[9] = Join({rect, {R::R1, R::G1, R::B1, R::R2, R::G2, R::B2, R::Global}});
    rows[10] = Join({rect, {R::R1, R::G1, R::B1, R::LineWidth, R::Round2, R::Angle}});
    for (const int32_t code : {11, 12, 13, 14, 19, 20, 21, 22}) rows[size_t(code)] = cgPart;
    rows[15] = rows[132] = Join({rect, {R::Global}});
    rows[18] = Join({line, {R::R1, R::G1, R::B1, R::LineWidth, R::Round1, R::Angle}});
    rows[25] = rows[26] = Join({rect, {R::A1, R::A2, R::Global}});
    rows[27] = rows[28] = Join({rect, {R::Blur, R::Global}});
    rows[29] = {R::CG, R::X, R::Y};
    // Lines 30..33 are the pixel-and-alpha, alpha, blend and alpha-blend
    // modes of the pixel line 18.
    for (int32_t i = 1; i < 5; ++i)
        rows[size_t(29 + i)] = Join({line, ModeColour(kModes[i]), {R::LineWidth, R::Round1, R::Angle}});
    Family(rows, 34, {R::Points}, {R::LineWidth, R::Round1, R::Round2, R::Angle});
    // Rectangle outlines 39..42 follow the pixel one, 10.
    for (int32_t i = 1; i < 5; ++i)
        rows[size_t(38 + i)] = Join({rect, ModeColour(kModes[i]), {R::LineWidth, R::Round2, R::Angle}});
    Family(rows, 43, {R::Points}, {R::LineWidth, R::Round2, R::Angle});
    // The radius form here stores RX alone, while the family at 58 stores RX and RY. The reader
    // fills in the second radius for it, by way of IsCircleRadiusForm.
    PairedFamily(rows, 48, {R::X, R::Y, R::RX}, rect, {R::LineWidth});
    PairedFamily(rows, 58, {R::X, R::Y, R::RX, R::RY}, rect, {R::LineWidth, R::Angle});
    PairedFamily(rows, 68, {R::X, R::Y, R::RX, R::RY, R::Arc1, R::Arc2}, Join({rect, {R::Arc1, R::Arc2}}),
                 {R::LineWidth, R::Round1, R::Angle});
    PairedFamily(rows, 78, {R::X, R::Y, R::RX, R::RY, R::Arc1, R::Arc2}, Join({rect, {R::Arc1, R::Arc2}}),
                 {R::LineWidth, R::Angle});
    Family(rows, 88, rect, {R::Round2, R::Angle});
    Family(rows, 93, {R::Points}, {R::Round2, R::Angle});
    PairedFamily(rows, 98, {R::X, R::Y, R::RX}, rect, {});
    PairedFamily(rows, 108, {R::X, R::Y, R::RX, R::RY}, rect, {R::Angle});
    PairedFamily(rows, 118, {R::X, R::Y, R::RX, R::RY, R::Arc1, R::Arc2}, Join({rect, {R::Arc1, R::Arc2}}),
                 {R::Angle});
    // Ranges must not overlap, since a later assignment silently replaces an earlier row. The last
    // paired family starts at 118 and ends at 127, right before these.
    for (int32_t code = 128; code <= 131; ++code) rows[size_t(code)] = Join({{R::CG}, rect, {R::Global}});
    return rows;
}

const std::array<Layout, kConstructionCommandCount>& Layouts() {
    // Built on the first call and kept from then on, so the spans that GetStepRecordLayout hands
    // out stay valid.
    static const std::array<Layout, kConstructionCommandCount> rows = BuildLayouts();
    return rows;
}

// True for the even codes 48 to 56 and 98 to 106, the radius forms of the two families that store
// a single radius. If either family moves in BuildLayouts, these ranges must move with it.
bool IsCircleRadiusForm(int32_t code) {
    return (code >= 48 && code <= 56 && code % 2 == 0) || (code >= 98 && code <= 106 && code % 2 == 0);
}

// Copies the bits instead of converting the number: 1.0f becomes 1065353216 (0x3F800000), not 1.
// ReadField takes the weights back with ReadFloat.
int32_t FloatBits(float value) {
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The int32 fields, by where the step keeps them; null for the others.
template <class Step>
auto IntField(Step& s, EStepRecordField f) -> decltype(&s.blur) {
    // One switch serves both directions: a const step gives pointers to const for WriteField, a
    // plain step gives writable ones for ReadField. Null is no error; it tells the caller to try
    // FlagField and then its own switch.
    switch (f) {
        case R::X: return &s.dest.x;
        case R::Y: return &s.dest.y;
        case R::X2: return &s.dest.x2;
        case R::Y2: return &s.dest.y2;
        case R::W: return &s.dest.w;
        case R::H: return &s.dest.h;
        case R::SX: return &s.source.sx;
        case R::SY: return &s.source.sy;
        case R::SW: return &s.source.sw;
        case R::SH: return &s.source.sh;
        case R::R1: return &s.color1.r;
        case R::G1: return &s.color1.g;
        case R::B1: return &s.color1.b;
        case R::A1: return &s.color1.a;
        case R::R2: return &s.color2.r;
        case R::G2: return &s.color2.g;
        case R::B2: return &s.color2.b;
        case R::A2: return &s.color2.a;
        case R::Blur: return &s.blur;
        case R::CharSpacing: return &s.charSpacing;
        case R::LineSpacing: return &s.lineSpacing;
        case R::RX: return &s.radius1;
        case R::RY: return &s.radius2;
        case R::LineWidth: return &s.lineWidth;
        case R::Angle: return &s.rotation;
        case R::Arc1: return &s.arcStart;
        case R::Arc2: return &s.arcSweep;
        default: return nullptr;
    }
}

template <class Step>
auto FlagField(Step& s, EStepRecordField f) -> decltype(&s.whole) {
    switch (f) {
        case R::Global: return &s.whole;
        case R::Round1: return &s.endRounding;
        case R::Round2: return &s.cornerRounding;
        default: return nullptr;
    }
}

void WriteField(fileimage::CFileImageMaker& maker, const CConstructionProcess& step, EStepRecordField f) {
    const textsurface::CTextSurfaceProperty& p = step.textProperty;
    if (const int32_t* v = IntField(step, f)) return maker.WriteInt32(*v);
    if (const bool* flag = FlagField(step, f)) return maker.WriteUInt8(*flag ? 1 : 0);
    switch (f) {
        case R::Text: return maker.WriteString(step.text);
        case R::CG: return maker.WriteString(step.cgName);
        case R::Font: return maker.WriteInt32(p.GetFontType());
        case R::Size: return maker.WriteInt32(p.GetSize());
        case R::FR: return maker.WriteInt32(p.GetColor().r);
        case R::FG: return maker.WriteInt32(p.GetColor().g);
        case R::FB: return maker.WriteInt32(p.GetColor().b);
        case R::Bold: return maker.WriteInt32(FloatBits(p.GetBoldWeight()));
        case R::ER: return maker.WriteInt32(p.GetEdgeColor().r);
        case R::EG: return maker.WriteInt32(p.GetEdgeColor().g);
        case R::EB: return maker.WriteInt32(p.GetEdgeColor().b);
        case R::Edge: return maker.WriteInt32(FloatBits(p.GetEdgeWeight()));
        case R::Interpolation: return maker.WriteUInt8(step.interpolation);
        case R::Points:
            // The count is that of the int32 values, not of the vertices: a triangle writes 6 and
            // then its six values.
            maker.WriteInt32(int32_t(step.points.size()));
            for (const int32_t v : step.points) maker.WriteInt32(v);
            return;
        default: return;
    }
}

// The text property's parts as read, applied together at the end.
struct STextParts {
    int32_t font = 0, size = 0, fr = 0, fg = 0, fb = 0, er = 0, eg = 0, eb = 0;
    float bold = 0.0f, edge = 0.0f;
};

bool ReadField(int32_t version, fileimage::CFileImageAnalyser& reader, CConstructionProcess& s, EStepRecordField f,
               STextParts& t) {
    if (int32_t* v = IntField(s, f)) return reader.ReadInt32(*v);
    if (bool* flag = FlagField(s, f)) return reader.ReadBool(*flag);
    switch (f) {
        case R::Text: return reader.ReadString(s.text);
        case R::CG: return reader.ReadString(s.cgName);
        case R::Font: return reader.ReadInt32(t.font);
        case R::Size: return reader.ReadInt32(t.size);
        case R::FR: return reader.ReadInt32(t.fr);
        case R::FG: return reader.ReadInt32(t.fg);
        case R::FB: return reader.ReadInt32(t.fb);
        case R::Bold: return reader.ReadFloat(t.bold);
        case R::ER: return reader.ReadInt32(t.er);
        case R::EG: return reader.ReadInt32(t.eg);
        case R::EB: return reader.ReadInt32(t.eb);
        case R::Edge: return reader.ReadFloat(t.edge);
        case R::Interpolation:
            if (version < kByteInterpolationVersion) {
                // Before version 39 this field took an int32. Reading one byte would leave the
                // rest behind and shift every field after it. Only the low byte is kept, so 258
                // becomes 2.
                int32_t wide = 0;
                if (!reader.ReadInt32(wide)) return false;
                s.interpolation = uint8_t(wide & 0xFF);
                return true;
            }
            return reader.ReadUInt8(s.interpolation);
        case R::Points: {
            int32_t count = 0;
            if (!reader.ReadInt32(count)) return false;
            // Two values make a vertex and the division rounds down, so a count of 7 is checked as
            // 3 vertices. A negative count passes, and the loop then reads nothing.
            if (count / 2 > kMaxShapeVertices) {
                WriteLogString(common::Format("construction sprite record: a shape of %d vertices refused (at most %d)",
                                              count / 2, kMaxShapeVertices));
                return false;
            }
            // The count comes from the data: values are read one at a time,
            // so a count past the data fails at its end instead of sizing
            // the list first.
            for (int32_t i = 0; i < count; ++i) {
                int32_t v = 0;
                if (!reader.ReadInt32(v)) return false;
                s.points.push_back(v);
            }
            return true;
        }
        default: return true;
    }
}

// How an older data version stored the code: fewer fields, and for the old
// line one more int32 that nothing reads any more.
struct SStoredLayout {
    Layout fields;
    bool trailingInt = false;
    // The line width, rounding and angle the old layout did not store.
    bool lineDefaults = false;
};

SStoredLayout StoredLayout(int32_t version, int32_t code, std::span<const EStepRecordField> current) {
    SStoredLayout stored{Layout(current.begin(), current.end())};
    if (version < kGlobalFlagVersion && (code == 3 || code == 4 || code == 5 || code == 6 || code == 9 ||
                                         code == 25 || code == 26)) {
        // In the rows of these seven codes the Global flag is the last field, so removing the last
        // one is enough. A field added behind it would be dropped in its place. The step's flag
        // keeps its default when the data has none.
        stored.fields.pop_back();
    } else if (version < kWideLineVersion && code == 18) {
        // Before version 44 a line takes eight int32 after its code: four coordinates, three
        // colour values and the one that is read and thrown away.
        stored.fields = {R::X, R::Y, R::X2, R::Y2, R::R1, R::G1, R::B1};
        stored.trailingInt = true;
        stored.lineDefaults = true;
    } else if (version < kWideRectangleVersion && code == 10) {
        stored.fields = {R::X, R::Y, R::W, R::H, R::R1, R::G1, R::B1};
        stored.lineDefaults = true;
    }
    return stored;
}

}  // namespace

std::span<const EStepRecordField> GetStepRecordLayout(int32_t code) {
    // For an unknown code the empty span makes the writer store the code alone. The reader takes
    // no more than that for such a code either, so a default step with command -1 comes back as it
    // was.
    if (code < 0 || code > kLastConstructionCommand) return {};
    return Layouts()[size_t(code)];
}

void WriteConstructionStep(fileimage::CFileImageMaker& maker, const CConstructionProcess& step) {
    // The current row is written whatever the age of the data the step came from, so the record
    // reads back correctly only with a data version of 45 or above for all codes.
    maker.WriteInt32(step.command);
    for (const EStepRecordField f : GetStepRecordLayout(step.command)) WriteField(maker, step, f);
}

bool ReadConstructionStep(int32_t dataVersion, fileimage::CFileImageAnalyser& reader, CConstructionProcess& step) {
    // Reset first, so that fields the record does not hold have their defaults and not values from
    // an earlier step.
    step = CConstructionProcess();
    int32_t code = 0;
    if (!reader.ReadInt32(code)) return false;
    if (code < 0 || code > kLastConstructionCommand) return true;
    step.command = code;
    const SStoredLayout stored = StoredLayout(dataVersion, code, GetStepRecordLayout(code));
    STextParts t;
    for (const EStepRecordField f : stored.fields)
        if (!ReadField(dataVersion, reader, step, f, t)) return false;
    // Read only to move past it; otherwise the next step would start four bytes too early.
    if (stored.trailingInt) {
        int32_t discarded = 0;
        if (!reader.ReadInt32(discarded)) return false;
    }
    if (stored.lineDefaults) step.lineWidth = 1;
    // For code 50 with a stored radius of 20, radius1 is read as 20 and radius2 becomes 20 too.
    // This must follow the loop, which is what fills radius1.
    if (IsCircleRadiusForm(code)) step.radius2 = step.radius1;
    // For any other code t still holds its zeros, and applying them would overwrite the default
    // text property. The records hold no alpha for the two colours, so both get 255.
    if (code == 7 || code == 8 || code == 23 || code == 24) {
        textsurface::CTextSurfaceProperty& p = step.textProperty;
        p.SetFontType(t.font);
        p.SetSize(t.size);
        p.SetColor(common::SColor(t.fr, t.fg, t.fb, 255));
        p.SetBoldWeight(t.bold);
        p.SetEdgeColor(common::SColor(t.er, t.eg, t.eb, 255));
        p.SetEdgeWeight(t.edge);
    }
    return true;
}

}  // namespace partsengine
