/*
 * Holds a check box's values, derives its picture names on demand, and moves the values to and
 * from the binary image, the text dump and the script tree. The setters raise the changed flag
 * only on a real difference, and the view reads that flag to decide on a rebuild; the checked
 * state has no setter here and is written by the view. Names are put together from a base, an
 * optional override and a suffix by two helpers that the four getters share. Load, Save and ReadEX
 * also charge the pictures the box would show, when charging applies, and the flats read for that
 * stay in heldFlats until the view lets them go.
 */
#include "parts/controls/check_box_model.h"

#include <iterator>

#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "parts/controls/control_model_io.h"
#include "parts/controls/control_texts.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_names.h"
#include "parts/flat/flat_sprite.h"

namespace partsengine {

namespace {

// The check box's own keys; the ones it shares with the button come from
// the controls' table.
enum ECheckBoxText : size_t {
    // The order must match kCheckBoxTextsUtf8, since each value is an index into it. The infix is
    // the one entry that becomes part of a picture name; the others are keys.
    kCheckBoxCheckInfix,
    kCheckBoxEnabledKey,
    kCheckBoxCheckedKey,
    kCheckBoxOverrideCGKey,
    kCheckBoxOverrideCheckCGKey,
    kCheckBoxOverrideFlatKey,
    kCheckBoxOverrideCheckFlatKey,
    kCheckBoxButtonModeKey,
    kCheckBoxTextCount,
};

constexpr const char* kCheckBoxTextsUtf8[] = {
    "／检查", "生效状态", "检查状态", "覆盖ＣＧ名", "覆盖检查ＣＧ名", "覆盖缺省名", "覆盖チェック缺省名", "按钮模式",
};
// Catches a text added or dropped on one side only. Two texts swapped would still pass, so keep
// the order by hand.
static_assert(std::size(kCheckBoxTextsUtf8) == kCheckBoxTextCount);

const std::string& CheckBoxText(ECheckBoxText id) {
    // Built once, on the first call, and kept to the end of the program, so the references
    // returned here, and the c_str() pointers ReadEX takes from them, stay valid.
    static const CGameTexts<kCheckBoxTextCount> texts(kCheckBoxTextsUtf8);
    return texts[id];
}

const std::string& CheckBoxSharedText(EControlText id) { return ControlText(id); }

// Tells whether the value differed. The setters combine the answer with |=, so storing an equal
// string does not clear a change that is still waiting for the view.
bool StoreCheckBoxName(std::string& field, const std::string& value) {
    if (field == value) return false;
    field = value;
    return true;
}

// The override replaces the base but cannot stand in for a missing one. Base "box" with suffix
// "／通常" gives "box／通常"; with override "alt" it gives "alt／通常"; with an empty base the result is
// empty even if "alt" is set.
std::string CheckBoxBoxName(const std::string& base, const std::string& override, const std::string& suffix) {
    if (base.empty()) return std::string();
    return (override.empty() ? base : override) + suffix;
}

// The infix goes only onto the base, while an override is taken as the full base of the checked
// look. Base "box" with suffix "／通常" gives "box／检查／通常", but override "on" gives "on／通常".
std::string CheckBoxCheckName(const std::string& base, const std::string& override, const std::string& suffix) {
    if (base.empty()) return std::string();
    return (override.empty() ? base + CheckBoxText(kCheckBoxCheckInfix) : override) + suffix;
}

// The base of the state CGs a check box shows: its check's when checked,
// else its box's.
std::string ShownCheckBoxCGs(const CGUICheckBoxModel& model) {
    return model.checked ? model.GetCheckCGName(std::string()) : model.GetBoxCGName(std::string());
}

// Charges the game's CGs and flats a check box shows, each once a load,
// before its view loads any once the load is over: its check's states when
// checked, else its box's, and the box's first look that gives its size;
// past the scope's limit false, with a line naming the picture.
bool ChargeCheckBoxPictures(const CGUICheckBoxModel& m, const char* what, const char* made) {
    const char* const kind = "check box";
    if (!ChargeStateCGs(ShownCheckBoxCGs(m), m.enabled, kind, what, made)) return false;
    // The view's GetSize asks for the box's flat of state 1 even while the check is shown, so that
    // flat is charged beside the shown states.
    SStatePictureNames box;
    box.Derive(m.GetBoxFlatName(std::string()));
    const std::string shown = m.checked ? m.GetCheckFlatName(std::string()) : m.GetBoxFlatName(std::string());
    return ChargeStateFlats(m.partsContext, &m.heldFlats, shown, m.enabled, kind, what, made) &&
           ChargeShownFlat(m.partsContext, &m.heldFlats, box.ForState(1, m.enabled), kind, what, made);
}

// Each missing channel takes the default by itself, and alpha is always 255: an array [10, 20]
// with default 0 gives (10, 20, 0, 255).
common::SColor CheckBoxColorEX(const common::CEXTreeReader& tree, EControlText key, int32_t missing) {
    const common::CEXArrayReader a(tree.GetArray(CheckBoxSharedText(key).c_str()));
    return common::SColor(a.GetInt(0, missing), a.GetInt(1, missing), a.GetInt(2, missing), 255);
}

}  // namespace

void CGUICheckBoxModel::SetCGName(const std::string& name) { changed |= StoreCheckBoxName(cgName, name); }
void CGUICheckBoxModel::SetOverrideCGName(const std::string& name) { changed |= StoreCheckBoxName(overrideCGName, name); }
void CGUICheckBoxModel::SetOverrideCheckCGName(const std::string& name) {
    changed |= StoreCheckBoxName(overrideCheckCGName, name);
}
void CGUICheckBoxModel::SetFlatName(const std::string& name) { changed |= StoreCheckBoxName(flatName, name); }
void CGUICheckBoxModel::SetOverrideFlatName(const std::string& name) { changed |= StoreCheckBoxName(overrideFlatName, name); }
void CGUICheckBoxModel::SetOverrideCheckFlatName(const std::string& name) {
    changed |= StoreCheckBoxName(overrideCheckFlatName, name);
}
void CGUICheckBoxModel::SetText(const std::string& value) { changed |= StoreCheckBoxName(text, value); }

void CGUICheckBoxModel::SetTextProperty(const textsurface::CTextSurfaceProperty& property) {
    if (SameFont(property, textProperty)) return;
    CopyFont(property, textProperty);
    changed = true;
}

// The early return matters to the view, which stores the size of the box's CG through here during
// a rebuild: once the sizes agree the flag stays down and the rebuilding ends. Zero and negative
// sizes are stored as given.
void CGUICheckBoxModel::SetSize(int32_t w, int32_t h) {
    if (w == width && h == height) return;
    width = w;
    height = h;
    changed = true;
}

void CGUICheckBoxModel::SetEnabled(bool on) {
    if (on == enabled) return;
    enabled = on;
    changed = true;
}

void CGUICheckBoxModel::SetButtonColor(int32_t r, int32_t g, int32_t b) {
    if (r == buttonColor[0] && g == buttonColor[1] && b == buttonColor[2]) return;
    buttonColor[0] = r;
    buttonColor[1] = g;
    buttonColor[2] = b;
    changed = true;
}

// The value is cut to a byte before it is compared, so 260 counts as 4 and changes nothing on a
// box whose placement is already 4.
void CGUICheckBoxModel::SetTextPosition(int32_t position) {
    if (uint8_t(position) == textPosition) return;
    textPosition = uint8_t(position);
    changed = true;
}

void CGUICheckBoxModel::SetButtonMode(bool on) {
    if (on == buttonMode) return;
    buttonMode = on;
    changed = true;
}

void CGUICheckBoxModel::SetCharSpace(int32_t space) {
    if (space == charSpace) return;
    charSpace = space;
    changed = true;
}

void CGUICheckBoxModel::SetLineSpace(int32_t space) {
    if (space == lineSpace) return;
    lineSpace = space;
    changed = true;
}

std::string CGUICheckBoxModel::GetBoxCGName(const std::string& suffix) const {
    return CheckBoxBoxName(cgName, overrideCGName, suffix);
}

std::string CGUICheckBoxModel::GetCheckCGName(const std::string& suffix) const {
    return CheckBoxCheckName(cgName, overrideCheckCGName, suffix);
}

std::string CGUICheckBoxModel::GetBoxFlatName(const std::string& suffix) const {
    return CheckBoxBoxName(flatName, overrideFlatName, suffix);
}

std::string CGUICheckBoxModel::GetCheckFlatName(const std::string& suffix) const {
    return CheckBoxCheckName(flatName, overrideCheckFlatName, suffix);
}

// The charge's result is dropped on purpose of the count alone: a record past the limit is still
// written in full, and the answer stays true.
bool CGUICheckBoxModel::Save(fileimage::CFileImageMaker& maker) const {
    // The writer counts what loading the record will charge.
    if (IsStateCharging()) (void)ChargeCheckBoxPictures(*this, "record", "image");
    // The image has no field names, so this order is the format and Load must read the same one. A
    // field moved or added on one side shifts everything behind it.
    maker.WriteInt32(width);
    maker.WriteInt32(height);
    maker.WriteBool(enabled);
    maker.WriteBool(checked);
    for (const int32_t c : buttonColor) maker.WriteInt32(c);
    SaveFont(maker, textProperty);
    maker.WriteString(cgName);
    maker.WriteString(overrideCGName);
    maker.WriteString(overrideCheckCGName);
    maker.WriteString(flatName);
    maker.WriteString(overrideFlatName);
    maker.WriteString(overrideCheckFlatName);
    maker.WriteString(text);
    maker.WriteUInt8(textPosition);
    maker.WriteBool(buttonMode);
    maker.WriteInt32(charSpace);
    maker.WriteInt32(lineSpace);
    return true;
}

bool CGUICheckBoxModel::Load(int32_t version, fileimage::CFileImageAnalyser& reader) {
    // Raised before the first read, so a load that stops halfway still makes the view rebuild from
    // the values it did get.
    changed = true;
    // Every read is checked, the colour's too: an unchecked read past the
    // end would store a value the image never held.
    if (!reader.ReadInt32(width) || !reader.ReadInt32(height) || !reader.ReadBool(enabled) ||
        !reader.ReadBool(checked))
        return false;
    for (int32_t& c : buttonColor)
        if (!reader.ReadInt32(c)) return false;
    if (!LoadFont(reader, textProperty)) return false;
    // The overrides sit between the other names, two behind each base name. An image of version 36
    // therefore holds cgName, flatName and text in a row, and reading overrides from it would take
    // flatName for the first of them.
    const bool overrides = version >= kCheckBoxOverrideVersion;
    if (!reader.ReadString(cgName)) return false;
    if (overrides && (!reader.ReadString(overrideCGName) || !reader.ReadString(overrideCheckCGName))) return false;
    if (!reader.ReadString(flatName)) return false;
    if (overrides && (!reader.ReadString(overrideFlatName) || !reader.ReadString(overrideCheckFlatName)))
        return false;
    if (!reader.ReadString(text)) return false;
    if (!ReadPlacement(version, reader, textPosition)) return false;
    // The charge comes last because it needs the names and the enabled and checked flags; the &&
    // chain also keeps it from running on a record that was cut short.
    return reader.ReadBool(buttonMode) && reader.ReadInt32(charSpace) && reader.ReadInt32(lineSpace) &&
           ChargeCheckBoxPictures(*this, "record", "image");
}

// The lines use the same key texts as ReadEX, so a key changed in the tables changes in both
// places.
bool CGUICheckBoxModel::DumpText(const std::string& indent, std::string& out) const {
    const SDumpWriter w{&indent, &out};
    // Strings are escaped before they are quoted, so a quote or line feed in a caption is left to
    // EscapeDumpText and not written raw by this line.
    const auto quoted = [&](const std::string& key, const std::string& value) {
        w.WriteLine(key + " = \"" + EscapeDumpText(value) + "\"");
    };
    w.WriteLine(CheckBoxSharedText(EControlText::SizeKey) + common::Format(" = [%d, %d]", width, height));
    w.WriteLine(CheckBoxText(kCheckBoxEnabledKey) + common::Format(" = %d", enabled ? 1 : 0));
    w.WriteLine(CheckBoxText(kCheckBoxCheckedKey) + common::Format(" = %d", checked ? 1 : 0));
    w.WriteLine(CheckBoxSharedText(EControlText::ButtonColorKey) +
                common::Format(" = [%d, %d, %d]", buttonColor[0], buttonColor[1], buttonColor[2]));
    DumpFont(w, textProperty);
    quoted(CheckBoxSharedText(EControlText::CGNameKey), cgName);
    quoted(CheckBoxText(kCheckBoxOverrideCGKey), overrideCGName);
    quoted(CheckBoxText(kCheckBoxOverrideCheckCGKey), overrideCheckCGName);
    quoted(CheckBoxSharedText(EControlText::FlatNameKey), flatName);
    quoted(CheckBoxText(kCheckBoxOverrideFlatKey), overrideFlatName);
    quoted(CheckBoxText(kCheckBoxOverrideCheckFlatKey), overrideCheckFlatName);
    quoted(CheckBoxSharedText(EControlText::TextKey), text);
    w.WriteLine(CheckBoxSharedText(EControlText::TextPositionKey) + common::Format(" = %d", int32_t(textPosition)));
    w.WriteLine(CheckBoxText(kCheckBoxButtonModeKey) + common::Format(" = %d", buttonMode ? 1 : 0));
    w.WriteLine(CheckBoxSharedText(EControlText::CharSpaceKey) + common::Format(" = %d", charSpace));
    w.WriteLine(CheckBoxSharedText(EControlText::LineSpaceKey) + common::Format(" = %d", lineSpace));
    return true;
}

// Every field read here is overwritten, with its default when the key is missing, so nothing of an
// earlier value survives in them.
bool CGUICheckBoxModel::ReadEX(const common::CEXTreeReader& tree) {
    const auto shared = [](EControlText id) { return CheckBoxSharedText(id).c_str(); };
    const auto own = [](ECheckBoxText id) { return CheckBoxText(id).c_str(); };
    const std::string none;
    const common::CEXArrayReader size(tree.GetArray(shared(EControlText::SizeKey)));
    width = size.GetInt(0, 16);
    height = size.GetInt(1, 16);
    const common::CEXArrayReader colour(tree.GetArray(shared(EControlText::ButtonColorKey)));
    for (int32_t i = 0; i < 3; ++i) buttonColor[i] = colour.GetInt(i, 200);
    // Without colour keys the caption is white, 255 in each channel, with a black edge.
    textProperty.SetColor(CheckBoxColorEX(tree, EControlText::FontColorKey, 255));
    textProperty.SetEdgeColor(CheckBoxColorEX(tree, EControlText::FontEdgeColorKey, 0));
    // Only the value 1 means true for the three flags. A missing key leaves the box enabled, but
    // an explicit 2 disables it.
    enabled = tree.GetInt(own(kCheckBoxEnabledKey), 1) == 1;
    checked = tree.GetInt(own(kCheckBoxCheckedKey), 0) == 1;
    textProperty.SetFontType(tree.GetInt(shared(EControlText::FontTypeKey), 0));
    textProperty.SetSize(tree.GetInt(shared(EControlText::FontSizeKey), 16));
    textProperty.SetBoldWeight(tree.GetFloat(shared(EControlText::FontBoldKey), 0.0f));
    textProperty.SetEdgeWeight(tree.GetFloat(shared(EControlText::FontEdgeKey), 0.0f));
    cgName = tree.GetString(shared(EControlText::CGNameKey), none);
    overrideCGName = tree.GetString(own(kCheckBoxOverrideCGKey), none);
    overrideCheckCGName = tree.GetString(own(kCheckBoxOverrideCheckCGKey), none);
    flatName = tree.GetString(shared(EControlText::FlatNameKey), none);
    overrideFlatName = tree.GetString(own(kCheckBoxOverrideFlatKey), none);
    overrideCheckFlatName = tree.GetString(own(kCheckBoxOverrideCheckFlatKey), none);
    text = tree.GetString(shared(EControlText::TextKey), none);
    // Cut to a byte as in SetTextPosition, without a check that the placement lies in 1 to 9.
    textPosition = uint8_t(tree.GetInt(shared(EControlText::TextPositionKey), 4));
    buttonMode = tree.GetInt(own(kCheckBoxButtonModeKey), 0) == 1;
    charSpace = tree.GetInt(shared(EControlText::CharSpaceKey), 0);
    lineSpace = tree.GetInt(shared(EControlText::LineSpaceKey), 0);
    // Raised before the charge, so the view rebuilds even when the answer is false. Outside a
    // charged template build the test that follows is true at once and no picture is charged.
    changed = true;
    // A script's build of a template charges them as a load of the record.
    return !IsTemplateBuildCharging() || ChargeCheckBoxPictures(*this, "data", "template");
}

}  // namespace partsengine
