/*
 * Keeps a button's settings, carries them through save, load, text dump and EX read, and works out
 * where a caption sits in an area. The setters return early on an equal value and raise the
 * changed flag only for a real difference. Load and ReadEX write most fields directly but pass the
 * picture names through their setters, so that the derived state names follow, and raise the flag
 * themselves at the end. The saved record has no keys, so Save and Load must keep the same field
 * order.
 */
#include "parts/controls/button_model.h"

#include <algorithm>

#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "parts/controls/control_model_io.h"
#include "parts/controls/control_texts.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_names.h"

namespace partsengine {

namespace {

constexpr int32_t kCaptionMargin = 3;

// A byte in this range opens a two-byte character, which MeasureCaption counts as one full-width
// cell.
bool IsLeadByte(uint8_t c) { return c >= 0x81 && c <= 0xFE; }

}  // namespace

void MeasureCaption(const textsurface::CTextSurfaceProperty& property, const std::string& text, int32_t charSpace,
                    int32_t lineSpace, int32_t& width, int32_t& height) {
    width = height = 0;
    if (text.empty()) return;
    // Sums run in 64 bits and are clamped only at the end, so long texts or large spacings cannot
    // wrap.
    const int64_t size = property.GetSize();
    const int64_t allowance = 2 * int64_t(property.GetMargin());
    const int64_t cell = property.GetCellSize();
    int64_t w = 0, h = cell, line = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = uint8_t(text[i]);
        if (c == '\n') {
            h += lineSpace + cell;
            w = std::max(w, line);
            line = 0;
            continue;
        }
        // The second byte is skipped so that it is neither counted nor taken for a line break. A
        // lead byte that ends the text has no partner and counts as half width.
        if (IsLeadByte(c) && i + 1 < text.size()) {
            ++i;
            line += charSpace + size + allowance;
        } else {
            // Half width rounds up: a size of 15 gives 8.
            line += charSpace + (size + 1) / 2 + allowance;
        }
    }
    // The last line has no newline to close it, so it is compared here. Each character brought its
    // own spacing, and the one after the last is taken off again: with size 16, margin 1 and
    // spacing 2, "AB" measures 2 * (2 + 8 + 2) - 2 = 22.
    w = std::max(w, line) - charSpace;
    h -= lineSpace;
    width = int32_t(std::clamp<int64_t>(w, INT32_MIN, INT32_MAX));
    height = int32_t(std::clamp<int64_t>(h, INT32_MIN, INT32_MAX));
}

void GetCaptionPosition(int32_t areaWidth, int32_t areaHeight, const std::string& text,
                        const textsurface::CTextSurfaceProperty& property, int32_t charSpace, int32_t lineSpace,
                        int32_t textPosition, int32_t& x, int32_t& y) {
    // Outside 1 to 9, x and y keep what the caller put in them.
    if (textPosition < 1 || textPosition > 9) return;
    int32_t w = 0, h = 0;
    MeasureCaption(property, text, charSpace, lineSpace, w, h);
    const int64_t m = kCaptionMargin;
    // In an area 100 wide, a caption 40 wide starts at 3, 30 or 57. One wider than the area gets a
    // negative centre: 20 and 40 give -10.
    const int64_t left = m, centre = (int64_t(areaWidth) - w - 2 * m) / 2 + m, right = int64_t(areaWidth) - w - m;
    const int64_t top = m, middle = (int64_t(areaHeight) - h - 2 * m) / 2 + m, bottom = int64_t(areaHeight) - h - m;
    // Positions run row by row from the top left: 6 gives column 2 and row 1, which is right and
    // middle.
    const int32_t column = (textPosition - 1) % 3;
    const int32_t row = (textPosition - 1) / 3;
    x = int32_t(column == 0 ? left : column == 1 ? centre : right);
    y = int32_t(row == 0 ? top : row == 1 ? middle : bottom);
}

CGUIButtonModel::CGUIButtonModel() {
    // A black caption, unlike the text surface's own white default.
    textProperty.SetColor(common::SColor{0, 0, 0, 255});
}

// Change the name through here, not by writing cgName, or the names derived in cg go stale.
// SetFlatName does the same for flat.
void CGUIButtonModel::SetCGName(const std::string& name) {
    if (name == cgName) return;
    cgName = name;
    cg.Derive(name);
    changed = true;
}

void CGUIButtonModel::SetFlatName(const std::string& name) {
    if (name == flatName) return;
    flatName = name;
    flat.Derive(name);
    changed = true;
}

void CGUIButtonModel::SetText(const std::string& value) {
    if (value == text) return;
    text = value;
    changed = true;
}

void CGUIButtonModel::SetTextProperty(const textsurface::CTextSurfaceProperty& property) {
    if (SameFont(property, textProperty)) return;
    CopyFont(property, textProperty);
    changed = true;
}

void CGUIButtonModel::SetSize(int32_t w, int32_t h) {
    if (w == width && h == height) return;
    width = w;
    height = h;
    changed = true;
}

void CGUIButtonModel::SetEnabled(bool on) {
    if (on == enabled) return;
    enabled = on;
    changed = true;
}

void CGUIButtonModel::SetButtonColor(int32_t r, int32_t g, int32_t b) {
    if (r == buttonColor[0] && g == buttonColor[1] && b == buttonColor[2]) return;
    buttonColor[0] = r;
    buttonColor[1] = g;
    buttonColor[2] = b;
    changed = true;
}

void CGUIButtonModel::SetTextPosition(int32_t position) {
    // The value is narrowed before comparing because only a byte is stored. Otherwise 257, stored
    // as 1, would look like a change at each call.
    if (uint8_t(position) == textPosition) return;
    textPosition = uint8_t(position);
    changed = true;
}

void CGUIButtonModel::SetCharSpace(int32_t space) {
    if (space == charSpace) return;
    charSpace = space;
    changed = true;
}

void CGUIButtonModel::SetLineSpace(int32_t space) {
    if (space == lineSpace) return;
    lineSpace = space;
    changed = true;
}

// A refused charge does not stop the save, as its result is dropped; it only keeps the flats from
// being charged after the CGs failed.
bool CGUIButtonModel::Save(fileimage::CFileImageMaker& maker) const {
    // The writer counts what loading the record will charge.
    if (IsStateCharging())
        (void)(ChargeStateCGs(cgName, enabled, "button", "record", "image") &&
               ChargeStateFlats(partsContext, &heldFlats, flatName, enabled, "button", "record", "image"));
    maker.WriteInt32(width);
    maker.WriteInt32(height);
    maker.WriteBool(enabled);
    for (const int32_t c : buttonColor) maker.WriteInt32(c);
    SaveFont(maker, textProperty);
    maker.WriteString(cgName);
    maker.WriteString(flatName);
    maker.WriteString(text);
    maker.WriteUInt8(textPosition);
    maker.WriteInt32(charSpace);
    maker.WriteInt32(lineSpace);
    return true;
}

bool CGUIButtonModel::Load(int32_t version, fileimage::CFileImageAnalyser& reader) {
    // The enabled flag has to be read before the names, because both charges take it. A failure
    // part way leaves the fields read so far overwritten.
    if (!reader.ReadInt32(width) || !reader.ReadInt32(height) || !reader.ReadBool(enabled)) return false;
    for (int32_t& c : buttonColor)
        if (!reader.ReadInt32(c)) return false;
    if (!LoadFont(reader, textProperty)) return false;
    // The name is read into a local and charged first, so a refusal leaves the model's current
    // name and its derived names in place.
    std::string name;
    if (!reader.ReadString(name)) return false;
    if (!ChargeStateCGs(name, enabled, "button", "record", "image")) return false;
    SetCGName(name);
    name.clear();
    if (!reader.ReadString(name) ||
        !ChargeStateFlats(partsContext, &heldFlats, name, enabled, "button", "record", "image"))
        return false;
    SetFlatName(name);
    if (!reader.ReadString(text)) return false;
    if (!ReadPlacement(version, reader, textPosition)) return false;
    if (!reader.ReadInt32(charSpace) || !reader.ReadInt32(lineSpace)) return false;
    // Fields read straight into the model bypassed the setters, so the flag is raised here.
    changed = true;
    return true;
}

// Writes one key and value per line, under the ControlText keys that ReadEX looks up. A size of
// 120 by 30 follows its key as " = [120, 30]".
bool CGUIButtonModel::DumpText(const std::string& indent, std::string& out) const {
    const SDumpWriter w{&indent, &out};
    const auto key = [](EControlText id) { return ControlText(id); };
    w.WriteLine(key(EControlText::SizeKey) + common::Format(" = [%d, %d]", width, height));
    w.WriteLine(key(EControlText::EnabledKey) + common::Format(" = %d", enabled ? 1 : 0));
    w.WriteLine(key(EControlText::ButtonColorKey) +
                common::Format(" = [%d, %d, %d]", buttonColor[0], buttonColor[1], buttonColor[2]));
    DumpFont(w, textProperty);
    w.WriteLine(key(EControlText::CGNameKey) + " = \"" + EscapeDumpText(cgName) + "\"");
    w.WriteLine(key(EControlText::FlatNameKey) + " = \"" + EscapeDumpText(flatName) + "\"");
    w.WriteLine(key(EControlText::TextKey) + " = \"" + EscapeDumpText(text) + "\"");
    w.WriteLine(key(EControlText::TextPositionKey) + common::Format(" = %d", int32_t(textPosition)));
    w.WriteLine(key(EControlText::CharSpaceKey) + common::Format(" = %d", charSpace));
    w.WriteLine(key(EControlText::LineSpaceKey) + common::Format(" = %d", lineSpace));
    return true;
}

bool CGUIButtonModel::ReadEX(const common::CEXTreeReader& tree) {
    const auto key = [](EControlText id) { return ControlText(id).c_str(); };
    const common::CEXArrayReader size(tree.GetArray(key(EControlText::SizeKey)));
    width = size.GetInt(0, 0);
    height = size.GetInt(1, 0);
    const common::CEXArrayReader colour(tree.GetArray(key(EControlText::ButtonColorKey)));
    for (int32_t i = 0; i < 3; ++i) buttonColor[i] = colour.GetInt(i, 0);
    ReadFontEX(tree, textProperty);
    // Only exactly 1 enables the button, so a missing key, which reads as 0, disables it. This too
    // must come before the charges below.
    enabled = tree.GetInt(key(EControlText::EnabledKey), 0) == 1;
    const std::string cgBase = tree.GetString(key(EControlText::CGNameKey), std::string());
    // A script's build of a template charges them as a load of the record.
    if (IsTemplateBuildCharging() && !ChargeStateCGs(cgBase, enabled, "button", "data", "template")) return false;
    SetCGName(cgBase);
    const std::string flatBase = tree.GetString(key(EControlText::FlatNameKey), std::string());
    if (IsTemplateBuildCharging() &&
        !ChargeStateFlats(partsContext, &heldFlats, flatBase, enabled, "button", "data", "template"))
        return false;
    SetFlatName(flatBase);
    text = tree.GetString(key(EControlText::TextKey), std::string());
    // A missing key gives 0, for which GetCaptionPosition sets no position.
    textPosition = uint8_t(tree.GetInt(key(EControlText::TextPositionKey), 0));
    charSpace = tree.GetInt(key(EControlText::CharSpaceKey), 0);
    lineSpace = tree.GetInt(key(EControlText::LineSpaceKey), 0);
    changed = true;
    return true;
}

}  // namespace partsengine
