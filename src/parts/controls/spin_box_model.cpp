/*
 * Turns text into a float and keeps the state of a numeric entry box, which it also writes to and
 * reads from a binary record, an EX tree and a text dump. The setters compare before they store
 * and raise the shared changed flag only on a difference; the view polls that flag to rebuild its
 * parts. Load and ReadEX fill the fields directly instead, so both must end with ApplyLimits and
 * raise the flag themselves. The picture names are derived from one CG name, and both loading
 * paths charge those pictures last, once that name is known.
 */
#include "parts/controls/spin_box_model.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "parts/controls/control_model_io.h"
#include "parts/controls/control_texts.h"
#include "parts/controls/spin_box_texts.h"
#include "parts/controls/state_pictures.h"
#include "parts/controls/text_box_texts.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_names.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

namespace {

// A precision beyond this would only make the text box lay out a longer
// line of zeros.
constexpr int32_t kSpinMaxDecimals = 64;

bool IsSpinDigit(char c) { return c >= '0' && c <= '9'; }

STextBoxColor ClampedSpinColor(const STextBoxColor& c) {
    return {std::clamp(c.r, 0, 255), std::clamp(c.g, 0, 255), std::clamp(c.b, 0, 255)};
}

// The flag is raised here but never lowered, so several stores in a row add up to one rebuild. The
// channels are kept as given, without a clamp.
void StoreSpinColor(STextBoxColor& field, const STextBoxColor& c, bool& changed) {
    if (field == c) return;
    field = c;
    changed = true;
}

// The bits go out unchanged, so saving a value adds no rounding.
void WriteSpinFloat(fileimage::CFileImageMaker& maker, float v) { maker.WriteInt32(std::bit_cast<int32_t>(v)); }

void WriteSpinRGB(fileimage::CFileImageMaker& maker, const STextBoxColor& c) {
    maker.WriteInt32(c.r);
    maker.WriteInt32(c.g);
    maker.WriteInt32(c.b);
}

// Reads into a local first, so a short read leaves the colour as it was. A complete one is
// clamped: 300, -5, 128 becomes 255, 0, 128.
bool ReadSpinRGB(fileimage::CFileImageAnalyser& reader, STextBoxColor& c) {
    STextBoxColor read;
    if (!reader.ReadInt32(read.r) || !reader.ReadInt32(read.g) || !reader.ReadInt32(read.b)) return false;
    c = ClampedSpinColor(read);
    return true;
}

// Each channel falls back on its own, so an array with only a red value keeps the green and blue
// of the fallback.
STextBoxColor SpinColorEX(const common::CEXTreeReader& tree, const std::string& key, const STextBoxColor& fallback) {
    const common::CEXArrayReader a(tree.GetArray(key.c_str()));
    return ClampedSpinColor({a.GetInt(0, fallback.r), a.GetInt(1, fallback.g), a.GetInt(2, fallback.b)});
}

std::string SpinTriple(const STextBoxColor& c) { return common::Format(" = [%d, %d, %d]", c.r, c.g, c.b); }

}  // namespace

// Finds the extent of the number by hand, then converts exactly that range. For "-12.5e1abc" the
// mantissa starts at the 1, the range ends before the a, and the result is -125. On failure the
// output is left untouched, which the view relies on to keep its old value.
bool ScanDecimalNumber(const std::string& text, float& value) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t mantissa = i;
    // The decimal magnitude of the first significant digit, to tell an
    // overflow from an underflow when the number is out of range.
    int64_t magnitude = 0;
    bool significant = false;
    size_t digits = 0;
    while (i < n && IsSpinDigit(text[i])) {
        // Leading zeros count as digits but not towards the magnitude: "0012" gives 2.
        if (text[i] != '0' || significant) {
            significant = true;
            ++magnitude;
        }
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsSpinDigit(text[i])) {
            // Zeros between the point and the first significant digit lower the magnitude: "0.005"
            // gives -2, while "0.5" stays at 0.
            if (!significant) {
                if (text[i] != '0')
                    significant = true;
                else
                    --magnitude;
            }
            ++i;
            ++digits;
        }
    }
    // A lone sign or point ends here, while "5." and ".5" each have the one digit that is needed.
    if (digits == 0) return false;
    size_t end = i;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        bool expNegative = false;
        if (j < n && (text[j] == '+' || text[j] == '-')) expNegative = text[j++] == '-';
        int64_t exponent = 0;
        const size_t expDigits = j;
        while (j < n && IsSpinDigit(text[j])) {
            // The cap keeps a very long exponent from overflowing the 64-bit sum. It is still so
            // large that no realistic count of mantissa digits could turn the sign of the
            // magnitude.
            exponent = std::min<int64_t>(exponent * 10 + (text[j] - '0'), int64_t(1) << 40);
            ++j;
        }
        // An 'e' without digits belongs to the rest, not to the number.
        if (j > expDigits) {
            end = j;
            magnitude += expNegative ? -exponent : exponent;
        }
    }
    double parsed = 0.0;
    // from_chars takes no '+', and its own sign handling would accept no
    // more than ours.
    const auto [stop, error] = std::from_chars(text.data() + mantissa, text.data() + end, parsed,
                                               std::chars_format::general);
    // The library reports overflow and underflow with the same error and leaves the result unset,
    // so the magnitude decides: "1e999" reaches 1000 and gives infinity, "1e-999" reaches -998 and
    // gives zero.
    if (error == std::errc::result_out_of_range) {
        parsed = significant && magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc() || stop != text.data() + end) {
        return false;
    }
    // The sign is applied after the conversion, so "-0" keeps its negative zero.
    value = float(negative ? -parsed : parsed);
    return true;
}

// ReadEX builds a fresh model for its fallbacks, so a change to these looks also changes how data
// without a font size loads.
CGUISpinBoxModel::CGUISpinBoxModel() {
    textProperty.SetSize(16);
    textProperty.SetColor(common::SColor(0, 0, 0, 255));
    textProperty.SetEdgeColor(common::SColor(0, 0, 0, 255));
}

// The minimum is tested first, which settles the result when the limits are crossed: with minimum
// 10 and maximum 5, 3 gives 10 and 10 gives 5. A NaN fails both comparisons and comes back as NaN,
// so callers have to screen it out beforehand.
float CGUISpinBoxModel::Clamp(float v) const {
    if (v < minValue) return minValue;
    return std::min(v, maxValue);
}

void CGUISpinBoxModel::SetTextProperty(const textsurface::CTextSurfaceProperty& property) {
    if (SameFont(property, textProperty)) return;
    CopyFont(property, textProperty);
    changed = true;
}

void CGUISpinBoxModel::SetCGName(const std::string& name) {
    if (name == cgName) return;
    cgName = name;
    changed = true;
}

// The value offered is compared before it is clamped: with the minimum
// above the maximum the clamp sends the minimum to the maximum and back, and
// the box's own text, read back after each update, would move the value at
// every frame.
bool CGUISpinBoxModel::StoreValue(float v) {
    if (std::isnan(v) || v == value) return false;
    const float clamped = Clamp(v);
    // The second comparison catches an offer that ends where the value already is: 150 against a
    // maximum of 100, with the value at 100, is no move.
    if (clamped == value) return false;
    value = clamped;
    changed = true;
    return true;
}

void CGUISpinBoxModel::SetMaxValue(float v) {
    // The NaN is tested before the comparison because std::min with a NaN as its first argument
    // would return it.
    const float limit = std::isnan(v) ? kSpinBoxLimit : std::min(v, kSpinBoxLimit);
    if (limit == maxValue) return;
    maxValue = limit;
    // Lowering the maximum from 100 to 50 pulls a value of 80 down to 50. The new limit is not
    // checked against the minimum, so the two may cross.
    value = Clamp(value);
    changed = true;
}

void CGUISpinBoxModel::SetMinValue(float v) {
    // Only the lower side is bounded: -2000000 is stored as -999999, but a minimum above the
    // maximum is accepted.
    const float limit = std::isnan(v) ? -kSpinBoxLimit : std::max(v, -kSpinBoxLimit);
    if (limit == minValue) return;
    minValue = limit;
    value = Clamp(value);
    changed = true;
}

namespace {

template <class T>
void StoreSpinField(T& field, const T& v, bool& changed) {
    // Bitwise, so that storing a NaN twice is no change.
    if constexpr (std::is_same_v<T, float>) {
        // Comparing bits also tells 0.0 from -0.0, so storing one over the other raises the flag.
        if (std::bit_cast<uint32_t>(field) == std::bit_cast<uint32_t>(v)) return;
    } else {
        if (field == v) return;
    }
    field = v;
    changed = true;
}

}  // namespace

// The default is not held to the limits here; it is clamped only when it becomes the value. With a
// maximum of 10, a default of 50 gives 10.
void CGUISpinBoxModel::SetDefaultValue(float v) { StoreSpinField(defaultValue, v, changed); }
void CGUISpinBoxModel::SetIncrement(float v) { StoreSpinField(increment, v, changed); }
void CGUISpinBoxModel::SetDecimals(int32_t v) { StoreSpinField(decimals, v, changed); }
void CGUISpinBoxModel::SetReadOnly(bool v) { StoreSpinField(readOnly, v, changed); }
void CGUISpinBoxModel::SetCharSpace(int32_t v) { StoreSpinField(charSpace, v, changed); }
void CGUISpinBoxModel::SetBackgroundColor(const STextBoxColor& c) { StoreSpinColor(backgroundColor, c, changed); }
void CGUISpinBoxModel::SetReadOnlyBackgroundColor(const STextBoxColor& c) {
    StoreSpinColor(readOnlyBackgroundColor, c, changed);
}
void CGUISpinBoxModel::SetFrameColor(const STextBoxColor& c) { StoreSpinColor(frameColor, c, changed); }
void CGUISpinBoxModel::SetSelectionColor(const STextBoxColor& c) { StoreSpinColor(selectionColor, c, changed); }

// Zero and negative sizes are stored too, and the view derives the sizes of its parts from
// whatever is here.
void CGUISpinBoxModel::SetSize(int32_t w, int32_t h) {
    if (w == width && h == height) return;
    width = w;
    height = h;
    changed = true;
}

// The text can hold fewer digits than the value: 3.14159 with two decimals shows 3.14, and reading
// that text back would store 3.14.
std::string CGUISpinBoxModel::FormatValue() const {
    // Any negative count means none given; -1 keeps that meaning without
    // handing the formatter a precision it cannot negate.
    return common::Format("%.*f", std::clamp(decimals, -1, kSpinMaxDecimals), double(value));
}

// Without the test for an empty name, the bare suffix would be taken for a picture name.
std::string CGUISpinBoxModel::GetBackgroundCGName() const {
    return cgName.empty() ? std::string() : cgName + TextBoxText(ETextBoxText::SuffixBackground);
}
std::string CGUISpinBoxModel::GetUpButtonCGName() const {
    return cgName.empty() ? std::string() : cgName + SpinBoxText(ESpinBoxText::SuffixUpButton);
}
std::string CGUISpinBoxModel::GetDownButtonCGName() const {
    return cgName.empty() ? std::string() : cgName + SpinBoxText(ESpinBoxText::SuffixDownButton);
}

// The order matters. NaN limits are replaced before they are compared, the limits are settled
// before the value is clamped to them, and a NaN value is replaced before the clamp, which would
// let it through.
void CGUISpinBoxModel::ApplyLimits() {
    if (std::isnan(maxValue)) maxValue = kSpinBoxLimit;
    if (std::isnan(minValue)) minValue = -kSpinBoxLimit;
    maxValue = std::min(maxValue, kSpinBoxLimit);
    minValue = std::max(minValue, -kSpinBoxLimit);
    if (std::isnan(value)) value = std::isnan(defaultValue) ? 0.0f : defaultValue;
    value = Clamp(value);
}

namespace {

// Charges the game's CGs a spin box shows, each once a load, before its view
// loads any once the load is over: its buttons' states and its text box's
// background; past the scope's limit false, with a line naming the CG.
bool ChargeSpinCGs(const CGUISpinBoxModel& m, const char* what, const char* made) {
    const char* const kind = "spin box";
    // The chain stops at the first picture that fails, so the ones after it are not charged.
    return ChargeStateCGs(m.GetUpButtonCGName(), true, kind, what, made) &&
           ChargeStateCGs(m.GetDownButtonCGName(), true, kind, what, made) &&
           ChargeShownCG(m.GetBackgroundCGName(), kind, what, made);
}

}  // namespace

// The record has no keys or tags: its field order is the format, and Load reads the same sequence.
// A field added, moved or widened here must change there too. A charge past the limit does not
// stop the writing, since its result is dropped.
bool CGUISpinBoxModel::Save(fileimage::CFileImageMaker& maker) const {
    // The writer counts what loading the record will charge.
    if (IsStateCharging()) (void)ChargeSpinCGs(*this, "record", "image");
    maker.WriteInt32(width);
    maker.WriteInt32(height);
    SaveFont(maker, textProperty);
    maker.WriteBool(readOnly);
    for (const float v : {value, defaultValue, maxValue, minValue, increment}) WriteSpinFloat(maker, v);
    maker.WriteInt32(decimals);
    for (const STextBoxColor* c : {&backgroundColor, &readOnlyBackgroundColor, &frameColor, &selectionColor})
        WriteSpinRGB(maker, *c);
    maker.WriteString(cgName);
    maker.WriteInt32(charSpace);
    return true;
}

// Fields are overwritten as they are read, so after a short read the model is a mix of new and old
// values, with the limits not applied and the flag not raised.
bool CGUISpinBoxModel::Load(int32_t, fileimage::CFileImageAnalyser& reader) {
    if (!reader.ReadInt32(width) || !reader.ReadInt32(height) || !LoadFont(reader, textProperty) ||
        !reader.ReadBool(readOnly))
        return false;
    for (float* v : {&value, &defaultValue, &maxValue, &minValue, &increment})
        if (!reader.ReadFloat(*v)) return false;
    if (!reader.ReadInt32(decimals)) return false;
    for (STextBoxColor* c : {&backgroundColor, &readOnlyBackgroundColor, &frameColor, &selectionColor})
        if (!ReadSpinRGB(reader, *c)) return false;
    if (!reader.ReadString(cgName) || !reader.ReadInt32(charSpace)) return false;
    // Until this call the value may be NaN or outside the limits just read.
    ApplyLimits();
    changed = true;
    // A failure here comes after the whole record is in place, so the model is complete although
    // the result is false.
    return ChargeSpinCGs(*this, "record", "image");
}

bool CGUISpinBoxModel::DumpText(const std::string& indent, std::string& out) const {
    const SDumpWriter w{&indent, &out};
    const auto number = [&](const std::string& key, float v) { w.WriteLine(key + common::Format(" = %f", double(v))); };
    w.WriteLine(ControlText(EControlText::SizeKey) + common::Format(" = [%d, %d]", width, height));
    DumpFont(w, textProperty);
    w.WriteLine(TextBoxText(ETextBoxText::ReadOnlyKey) + (readOnly ? " = 1" : " = 0"));
    number(SpinBoxText(ESpinBoxText::ValueKey), value);
    number(SpinBoxText(ESpinBoxText::DefaultValueKey), defaultValue);
    number(SpinBoxText(ESpinBoxText::MaxValueKey), maxValue);
    number(SpinBoxText(ESpinBoxText::MinValueKey), minValue);
    number(SpinBoxText(ESpinBoxText::IncrementKey), increment);
    w.WriteLine(SpinBoxText(ESpinBoxText::DecimalsKey) + common::Format(" = %d", decimals));
    w.WriteLine(TextBoxText(ETextBoxText::BackgroundColorKey) + SpinTriple(backgroundColor));
    w.WriteLine(TextBoxText(ETextBoxText::ReadOnlyBackgroundColorKey) + SpinTriple(readOnlyBackgroundColor));
    w.WriteLine(TextBoxText(ETextBoxText::FrameColorKey) + SpinTriple(frameColor));
    w.WriteLine(TextBoxText(ETextBoxText::SelectionColorKey) + SpinTriple(selectionColor));
    // The name is escaped because a quote inside it would end the quoted text early.
    w.WriteLine(ControlText(EControlText::CGNameKey) + " = \"" + EscapeDumpText(cgName) + "\"");
    w.WriteLine(ControlText(EControlText::CharSpaceKey) + common::Format(" = %d", charSpace));
    return true;
}

bool CGUISpinBoxModel::ReadEX(const common::CEXTreeReader& tree) {
    // Fallbacks come from a new model, not from the current fields, so reading into a used model
    // does not let its old values show through.
    const CGUISpinBoxModel defaults;
    const common::CEXArrayReader size(tree.GetArray(ControlText(EControlText::SizeKey).c_str()));
    width = size.GetInt(0, defaults.width);
    height = size.GetInt(1, defaults.height);
    ReadFontEX(tree, textProperty);
    // Set after the font is read, so that a missing size gives this control's own default of 16
    // whatever the font reader left.
    textProperty.SetSize(tree.GetInt(ControlText(EControlText::FontSizeKey).c_str(), defaults.textProperty.GetSize()));
    // Only 1 means read-only; a 2 counts as false.
    readOnly = tree.GetInt(TextBoxText(ETextBoxText::ReadOnlyKey).c_str(), 0) == 1;
    const auto number = [&](ESpinBoxText key, float fallback) {
        return tree.GetFloat(SpinBoxText(key).c_str(), fallback);
    };
    value = number(ESpinBoxText::ValueKey, defaults.value);
    defaultValue = number(ESpinBoxText::DefaultValueKey, defaults.defaultValue);
    maxValue = number(ESpinBoxText::MaxValueKey, defaults.maxValue);
    minValue = number(ESpinBoxText::MinValueKey, defaults.minValue);
    increment = number(ESpinBoxText::IncrementKey, defaults.increment);
    decimals = tree.GetInt(SpinBoxText(ESpinBoxText::DecimalsKey).c_str(), defaults.decimals);
    backgroundColor = SpinColorEX(tree, TextBoxText(ETextBoxText::BackgroundColorKey), defaults.backgroundColor);
    readOnlyBackgroundColor =
        SpinColorEX(tree, TextBoxText(ETextBoxText::ReadOnlyBackgroundColorKey), defaults.readOnlyBackgroundColor);
    frameColor = SpinColorEX(tree, TextBoxText(ETextBoxText::FrameColorKey), defaults.frameColor);
    selectionColor = SpinColorEX(tree, TextBoxText(ETextBoxText::SelectionColorKey), defaults.selectionColor);
    // A missing name clears the one held before.
    SetCGName(tree.GetString(ControlText(EControlText::CGNameKey).c_str(), std::string()));
    charSpace = tree.GetInt(ControlText(EControlText::CharSpaceKey).c_str(), defaults.charSpace);
    ApplyLimits();
    changed = true;
    // A script's build of a template charges them as a load of the record.
    return !IsTemplateBuildCharging() || ChargeSpinCGs(*this, "data", "template");
}

}  // namespace partsengine
