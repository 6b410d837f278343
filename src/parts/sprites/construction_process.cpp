/*
 * Loads one drawing step from a saved tree, writes it out as text, and compares and hashes whole
 * lists of steps. Loading and dumping find their field names through one key table, so a dumped
 * line carries the key its value is loaded under. Equality spans every field of a step, while the
 * hash leaves out the two float weights. A new field must therefore enter equality, loading and
 * dumping together; leaving it out of the hash costs only extra collisions, but leaving it out of
 * equality would make different steps pass as the same.
 */
#include "parts/sprites/construction_process.h"

#include <algorithm>
#include <iterator>

#include "exdata/ex_shells.h"
#include "foundation/format.h"
#include "parts/core/game_texts.h"
#include "parts/core/parts_names.h"

namespace partsengine {

namespace {

// The values index kStepKeysUtf8, so the order here and the order there must change together.
// Count stays last, since it stands for the number of keys.
enum class EStepKey {
    Command,
    Interpolation,
    Source,
    Destination,
    Color1,
    Color2,
    CharSpacing,
    LineSpacing,
    FontType,
    FontSize,
    TextColor,
    BoldWeight,
    EdgeWeight,
    EdgeColor,
    Text,
    CGName,
    Whole,
    Blur,
    Radius,
    LineWidth,
    Rounding,
    Rotation,
    ArcAngles,
    Points,
    Count,
};

constexpr const char* kStepKeysUtf8[] = {
    "コマンド", "補間类型", "元矩形",   "先矩形", "色１",   "色２",         "文字间距", "行间距",
    "字体类型", "字体尺寸", "字体色",   "字体粗细", "字体描边", "字体描边颜色", "文本",     "ＣＧ名",
    "全局",     "ブラー",   "半径",     "線の幅", "丸め",   "回転角度",     "円弧角度", "坐标一览",
};
// This compares the counts only: a key added on one side alone fails to build, but two swapped
// entries still compile and would load each other's values.
static_assert(std::size(kStepKeysUtf8) == static_cast<size_t>(EStepKey::Count));

// The table is built once, on the first call, and lives until the program ends, so the returned
// pointer can be kept.
const char* Key(EStepKey key) {
    static const CGameTexts<std::size(kStepKeysUtf8)> keys(kStepKeysUtf8);
    return keys[static_cast<size_t>(key)].c_str();
}

// Steps written before this data version drew pixel lines with the code that
// now means the pixel-and-alpha line.
constexpr int32_t kSeparatePixelLineVersion = 44;
// A step coded 18 in data of version 43 becomes 30 on loading; from version 44 on, 18 stays 18.
constexpr int32_t kOldPixelLineCommand = 18;
constexpr int32_t kPixelAlphaLineCommand = 30;

bool SameColor(const common::SColor& a, const common::SColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The weights compare as floats, so 0.0 and -0.0 count as equal although their bits differ. This
// is why the list's hash must not mix their bits.
bool SameProperty(const textsurface::CTextSurfaceProperty& a, const textsurface::CTextSurfaceProperty& b) {
    return a.GetFontType() == b.GetFontType() && a.GetSize() == b.GetSize() && SameColor(a.GetColor(), b.GetColor()) &&
           a.GetBoldWeight() == b.GetBoldWeight() && a.GetEdgeWeight() == b.GetEdgeWeight() &&
           SameColor(a.GetEdgeColor(), b.GetEdgeColor());
}

// A missing array reads as all zeros, a missing element as 0.
template <size_t N>
void ReadInts(const common::CEXTreeReader& tree, EStepKey key, int32_t* const (&out)[N]) {
    // N comes from the braced list of pointers at the call, so the call alone decides how many
    // elements are read. Elements past N are ignored: a colour stored with four numbers gives
    // ReadTextColor its first three.
    const common::CEXArrayReader array(tree.GetArray(Key(key)));
    for (size_t i = 0; i < N; ++i) *out[i] = array.Get() ? array.GetInt(static_cast<int>(i), 0) : 0;
}

// Colour components clamped to a byte; the alpha is always opaque.
common::SColor ReadTextColor(const common::CEXTreeReader& tree, EStepKey key) {
    int32_t r = 0, g = 0, b = 0;
    ReadInts(tree, key, {&r, &g, &b});
    // Stored components of 300, -5 and 128 give 255, 0 and 128. The step's two drawing colours go
    // through ReadInts instead and keep whatever number was stored.
    return common::SColor(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255), 255);
}

std::string DumpColor(const common::SColor& c) { return common::Format("[%d, %d, %d]", c.r, c.g, c.b); }

}  // namespace

// The command is compared like any other field, so two steps that would draw the same pixels
// through different commands are unequal.
bool CConstructionProcess::Equals(const CConstructionProcess& other) const {
    return command == other.command && interpolation == other.interpolation && source.sx == other.source.sx &&
           source.sy == other.source.sy && source.sw == other.source.sw && source.sh == other.source.sh &&
           dest.x == other.dest.x && dest.y == other.dest.y && dest.x2 == other.dest.x2 && dest.y2 == other.dest.y2 &&
           dest.w == other.dest.w && dest.h == other.dest.h && SameColor(color1, other.color1) &&
           SameColor(color2, other.color2) && blur == other.blur && charSpacing == other.charSpacing &&
           lineSpacing == other.lineSpacing && SameProperty(textProperty, other.textProperty) &&
           text == other.text && cgName == other.cgName && whole == other.whole && radius1 == other.radius1 &&
           radius2 == other.radius2 && lineWidth == other.lineWidth && endRounding == other.endRounding &&
           cornerRounding == other.cornerRounding && rotation == other.rotation && arcStart == other.arcStart &&
           arcSweep == other.arcSweep && points == other.points;
}

void CConstructionProcess::ReadEX(int32_t dataVersion, const common::CEXTreeReader& tree) {
    ReadInts(tree, EStepKey::Source, {&source.sx, &source.sy, &source.sw, &source.sh});
    ReadInts(tree, EStepKey::Destination, {&dest.x, &dest.y, &dest.x2, &dest.y2, &dest.w, &dest.h});
    ReadInts(tree, EStepKey::Color1, {&color1.r, &color1.g, &color1.b, &color1.a});
    ReadInts(tree, EStepKey::Color2, {&color2.r, &color2.g, &color2.b, &color2.a});
    ReadInts(tree, EStepKey::Radius, {&radius1, &radius2});
    ReadInts(tree, EStepKey::ArcAngles, {&arcStart, &arcSweep});
    // The two flags share one array of ints, so they are read into temporaries first. Just the
    // value 1 turns a flag on; 2 or -1 reads as off.
    int32_t roundEnds = 0, roundCorners = 0;
    ReadInts(tree, EStepKey::Rounding, {&roundEnds, &roundCorners});
    endRounding = roundEnds == 1;
    cornerRounding = roundCorners == 1;

    textProperty.SetColor(ReadTextColor(tree, EStepKey::TextColor));
    textProperty.SetEdgeColor(ReadTextColor(tree, EStepKey::EdgeColor));

    command = tree.GetInt(Key(EStepKey::Command), 0);
    // The cast keeps the low 8 bits: a stored 256 becomes 0 and -1 becomes 255.
    interpolation = static_cast<uint8_t>(tree.GetInt(Key(EStepKey::Interpolation), 0));
    charSpacing = tree.GetInt(Key(EStepKey::CharSpacing), 0);
    lineSpacing = tree.GetInt(Key(EStepKey::LineSpacing), 0);
    textProperty.SetFontType(tree.GetInt(Key(EStepKey::FontType), 0));
    textProperty.SetSize(tree.GetInt(Key(EStepKey::FontSize), 0));
    blur = tree.GetInt(Key(EStepKey::Blur), 0);
    rotation = tree.GetInt(Key(EStepKey::Rotation), 0);
    whole = tree.GetInt(Key(EStepKey::Whole), 0) == 1;
    lineWidth = tree.GetInt(Key(EStepKey::LineWidth), 1);
    textProperty.SetBoldWeight(tree.GetFloat(Key(EStepKey::BoldWeight), 0.0f));
    textProperty.SetEdgeWeight(tree.GetFloat(Key(EStepKey::EdgeWeight), 0.0f));
    text = tree.GetString(Key(EStepKey::Text), std::string());
    cgName = tree.GetString(Key(EStepKey::CGName), std::string());
    // This needs the command read above, and it looks at the version of the data being loaded, so
    // a step loaded from current data is never recoded.
    if (command == kOldPixelLineCommand && dataVersion < kSeparatePixelLineVersion) command = kPixelAlphaLineCommand;

    // Clearing first keeps a reused step from appending to its old points, and leaves the list
    // empty when the tree has no points array.
    points.clear();
    const common::CEXArrayReader list(tree.GetArray(Key(EStepKey::Points)));
    if (list.Get()) {
        // A negative size counts as 0; cast to size_t unchanged, it would ask reserve for an
        // enormous block.
        const int count = std::max(list.GetSize(), 0);
        points.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) points.push_back(list.GetInt(i, 0));
    }
}

void CConstructionProcess::DumpText(const SDumpWriter& writer) const {
    // Every line has the form "key = value", with the key spelled as in the saved tree.
    const auto line = [&](EStepKey key, const std::string& value) {
        writer.WriteLine(std::string(Key(key)) + " = " + value);
    };
    line(EStepKey::Command, common::Format("%d", command));
    line(EStepKey::Interpolation, common::Format("%d", int32_t(interpolation)));
    line(EStepKey::Source, common::Format("[%d, %d, %d, %d]", source.sx, source.sy, source.sw, source.sh));
    line(EStepKey::Destination,
         common::Format("[%d, %d, %d, %d, %d, %d]", dest.x, dest.y, dest.x2, dest.y2, dest.w, dest.h));
    line(EStepKey::Color1, common::Format("[%d, %d, %d, %d]", color1.r, color1.g, color1.b, color1.a));
    line(EStepKey::Color2, common::Format("[%d, %d, %d, %d]", color2.r, color2.g, color2.b, color2.a));
    line(EStepKey::CharSpacing, common::Format("%d", charSpacing));
    line(EStepKey::LineSpacing, common::Format("%d", lineSpacing));
    line(EStepKey::FontType, common::Format("%d", textProperty.GetFontType()));
    line(EStepKey::FontSize, common::Format("%d", textProperty.GetSize()));
    line(EStepKey::TextColor, DumpColor(textProperty.GetColor()));
    // The weight is widened to double because %f takes a double.
    line(EStepKey::BoldWeight, common::Format("%f", double(textProperty.GetBoldWeight())));
    line(EStepKey::EdgeWeight, common::Format("%f", double(textProperty.GetEdgeWeight())));
    line(EStepKey::EdgeColor, DumpColor(textProperty.GetEdgeColor()));
    line(EStepKey::Text, "\"" + EscapeDumpText(text) + "\"");
    line(EStepKey::CGName, "\"" + EscapeDumpText(cgName) + "\"");
    line(EStepKey::Whole, common::Format("%d", whole ? 1 : 0));
    line(EStepKey::Blur, common::Format("%d", blur));
    line(EStepKey::Radius, common::Format("[%d, %d]", radius1, radius2));
    line(EStepKey::LineWidth, common::Format("%d", lineWidth));
    line(EStepKey::Rounding, common::Format("[%d, %d]", endRounding ? 1 : 0, cornerRounding ? 1 : 0));
    line(EStepKey::Rotation, common::Format("%d", rotation));
    line(EStepKey::ArcAngles, common::Format("[%d, %d]", arcStart, arcSweep));
    // The points line is left out entirely when there are none, whereas every other field is
    // written even at its default.
    if (points.empty()) return;
    std::string list;
    // The separator goes before each value but the first, so 3, 4, 5 is written as [3, 4, 5].
    for (size_t i = 0; i < points.size(); ++i) list += (i ? ", " : "") + common::Format("%d", points[i]);
    line(EStepKey::Points, "[" + list + "]");
}

bool CConstructionProcessList::Equals(const CConstructionProcessList& other) const {
    // The sizes must match before the loop, which indexes both lists with one counter.
    if (m_steps.size() != other.m_steps.size()) return false;
    for (size_t i = 0; i < m_steps.size(); ++i) {
        if (!m_steps[i].Equals(other.m_steps[i])) return false;
    }
    return true;
}

uint64_t CConstructionProcessList::Hash() const {
    // FNV-1a a word at a time over the fields that compare as ints and
    // bytes: each mix is one-to-one in the value, so lists that differ in
    // one int field alone always hash apart.
    uint64_t hash = 14695981039346656037ull;
    // The multiplier is odd, so for a given running hash, different values always give different
    // results modulo 2^64. The result also depends on order, so swapping two different steps
    // normally changes it.
    const auto mix = [&hash](uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
    // Going through uint32_t keeps a negative number from spreading its sign into the upper half:
    // -1 mixes as 4294967295.
    const auto mixInt = [&mix](int32_t value) { mix(static_cast<uint32_t>(value)); };
    const auto mixColor = [&mixInt](const common::SColor& c) {
        mixInt(c.r);
        mixInt(c.g);
        mixInt(c.b);
        mixInt(c.a);
    };
    // The length goes in before the bytes, so text "ab" with name "c" feeds a different sequence
    // than text "a" with name "bc". The unsigned cast makes bytes above 127 hash alike whether
    // char is signed or not.
    const auto mixText = [&mix](const std::string& text) {
        mix(text.size());
        for (const char c : text) mix(static_cast<unsigned char>(c));
    };
    mix(m_steps.size());
    for (const CConstructionProcess& s : m_steps) {
        for (const int32_t v : {s.command, int32_t{s.interpolation}, s.source.sx, s.source.sy, s.source.sw, s.source.sh,
                                s.dest.x, s.dest.y, s.dest.x2, s.dest.y2, s.dest.w, s.dest.h, s.blur, s.charSpacing,
                                s.lineSpacing, s.textProperty.GetFontType(), s.textProperty.GetSize(),
                                int32_t{s.whole}, s.radius1, s.radius2, s.lineWidth, int32_t{s.endRounding},
                                int32_t{s.cornerRounding}, s.rotation, s.arcStart, s.arcSweep})
            mixInt(v);
        mixColor(s.color1);
        mixColor(s.color2);
        mixColor(s.textProperty.GetColor());
        mixColor(s.textProperty.GetEdgeColor());
        mixText(s.text);
        mixText(s.cgName);
        // The count separates this step's points from the fields of the next step, as the length
        // does for texts.
        mix(s.points.size());
        for (const int32_t p : s.points) mixInt(p);
    }
    return hash;
}

}  // namespace partsengine
