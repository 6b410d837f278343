/*
 * Holds the plain data of a combo box and moves it between memory, a binary image, a text dump and
 * an EX tree. The setters go through one compare-and-store helper or a font comparison, so the
 * changed flag rises only on a real difference, while item edits that take effect and both readers
 * raise it outright. Save and Load have to go through the fields in the same order, and DumpText
 * and ReadEX share their keys. The readers store numbers as they come, without the limits the
 * setters apply, so code that uses the fields directly has to clamp for itself.
 */
#include "parts/controls/combo_box_model.h"

#include <algorithm>
#include <iterator>

#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "parts/controls/control_model_io.h"
#include "parts/controls/control_texts.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_names.h"

namespace partsengine {

namespace {

constexpr const char* kComboTextsUtf8[] = {
    "マージン",
    "列表ボックス",
    "列表ボックス行の高さ",
    "列表ボックス尺寸",
    "列表ボックスマージン",
    "列表ボックス滚动位置",
    "列表ボックス列表内容",
    "列表ボックス选择索引",
    "列表ボックス文字间距",
};
// Each value is the index of its string in kComboTextsUtf8, so a new key goes to the same place in
// both lists; one out of step would dump and read values under the wrong key.
enum EComboText : size_t {
    kComboMarginKey,
    kComboListPrefix,
    kComboListRowHeightKey,
    kComboListSizeKey,
    kComboListMarginKey,
    kComboListScrollKey,
    kComboListItemsKey,
    kComboListSelectedKey,
    kComboListCharSpaceKey,
};

// The table is a function static, so it is built once, on the first call, rather than at start
// with the globals.
const std::string& ComboText(EComboText id) {
    static const CGameTexts<std::size(kComboTextsUtf8)> texts(kComboTextsUtf8);
    return texts[id];
}

// Reads a two-number array into a and b; an element that is not there gives 0, and the old values
// are overwritten either way.
void ReadComboPair(const common::CEXTreeReader& tree, const std::string& key, int32_t& a, int32_t& b) {
    const common::CEXArrayReader pair(tree.GetArray(key.c_str()));
    a = pair.GetInt(0, 0);
    b = pair.GetInt(1, 0);
}

// Raises changed but never clears it, so several setters in a row add up to one rebuild by the
// view.
template <class T>
void StoreComboField(T& field, const T& value, bool& changed) {
    if (field == value) return;
    field = value;
    changed = true;
}

}  // namespace

// The list's font starts as a copy of the box's, so it must be assigned after the size and both
// colours are set.
CGUIComboBoxModel::CGUIComboBoxModel() {
    textProperty.SetSize(16);
    textProperty.SetColor(common::SColor(0, 0, 0, 255));
    textProperty.SetEdgeColor(common::SColor(0, 0, 0, 255));
    listTextProperty = textProperty;
}

void CGUIComboBoxModel::SetCGName(const std::string& name) { StoreComboField(cgName, name, changed); }
void CGUIComboBoxModel::SetText(const std::string& value) { StoreComboField(text, value, changed); }

// Only the font fields take part: a property that differs in something else counts as the same and
// is not stored.
void CGUIComboBoxModel::SetTextProperty(const textsurface::CTextSurfaceProperty& property) {
    if (SameFont(property, textProperty)) return;
    CopyFont(property, textProperty);
    changed = true;
}

void CGUIComboBoxModel::SetListTextProperty(const textsurface::CTextSurfaceProperty& property) {
    if (SameFont(property, listTextProperty)) return;
    CopyFont(property, listTextProperty);
    changed = true;
}

void CGUIComboBoxModel::SetSize(int32_t w, int32_t h) {
    StoreComboField(width, w, changed);
    StoreComboField(height, h, changed);
}

void CGUIComboBoxModel::SetMargin(int32_t x, int32_t y) {
    StoreComboField(marginX, x, changed);
    StoreComboField(marginY, y, changed);
}

void CGUIComboBoxModel::SetCharSpace(int32_t value) { StoreComboField(charSpace, value, changed); }

// A negative height leaves the old one in place rather than being raised to 0; 0 itself is
// accepted.
void CGUIComboBoxModel::SetListHeight(int32_t value) {
    if (value >= 0) StoreComboField(listHeight, value, changed);
}

void CGUIComboBoxModel::SetListRowHeight(int32_t value) { StoreComboField(listRowHeight, std::max(value, 1), changed); }

void CGUIComboBoxModel::SetListMargin(int32_t x, int32_t y) {
    StoreComboField(listMarginX, x, changed);
    StoreComboField(listMarginY, y, changed);
}

void CGUIComboBoxModel::SetListScrollPos(int32_t value) { StoreComboField(listScrollPos, value, changed); }
void CGUIComboBoxModel::SetListCharSpace(int32_t value) { StoreComboField(listCharSpace, value, changed); }

// An index past the end appends and one below 0 goes to the front: with 3 items, 9 becomes 3 and
// -1 becomes 0. The selected index is not shifted, so after an insert at or before it, it stands
// on a different item.
void CGUIComboBoxModel::InsertItem(int32_t index, const std::string& value) {
    const int32_t at = std::clamp(index, 0, GetItemCount());
    items.insert(items.begin() + at, value);
    changed = true;
}

void CGUIComboBoxModel::SetItemText(int32_t index, const std::string& value) {
    if (index < 0 || index >= GetItemCount()) return;
    items[size_t(index)] = value;
    changed = true;
}

// The selection moves whichever item was selected: removing item 2 of 4 selects 1, and removing
// item 0 leaves -1, no selection. The box's text is not touched here.
void CGUIComboBoxModel::RemoveItem(int32_t index) {
    if (index < 0 || index >= GetItemCount()) return;
    items.erase(items.begin() + index);
    // Called after the erase, so the index is cut against the new item count.
    SetSelectedIndex(index - 1);
    changed = true;
}

// The empty string is a static because a reference is returned; a local one would be gone by the
// time the caller reads it.
const std::string& CGUIComboBoxModel::GetItem(int32_t index) const {
    static const std::string empty;
    if (index < 0 || index >= GetItemCount()) return empty;
    return items[size_t(index)];
}

// With 3 items, 5 becomes 2 and -4 becomes -1. An empty list makes the upper limit -1, so any
// index ends as -1 without a case of its own.
void CGUIComboBoxModel::SetSelectedIndex(int32_t index) {
    const int32_t value = std::min(index, GetItemCount() - 1);
    StoreComboField(selectedIndex, value < 0 ? -1 : value, changed);
}

// The item count goes before the items, since Load needs it to know how many strings follow.
// Fields are written as they stand, and any change of order or type here has to be made in Load as
// well.
bool CGUIComboBoxModel::Save(fileimage::CFileImageMaker& maker) const {
    for (const int32_t v : {width, height, marginX, marginY}) maker.WriteInt32(v);
    maker.WriteString(cgName);
    maker.WriteString(text);
    SaveFont(maker, textProperty);
    for (const int32_t v : {charSpace, listRowHeight, listHeight, listMarginX, listMarginY, listScrollPos})
        maker.WriteInt32(v);
    SaveFont(maker, listTextProperty);
    maker.WriteInt32(GetItemCount());
    for (const std::string& item : items) maker.WriteString(item);
    maker.WriteInt32(selectedIndex);
    maker.WriteInt32(listCharSpace);
    return true;
}

// Reads straight into the fields, so a failure part way leaves a mix of new and old values with
// changed not raised. Neither the row height nor the selected index is brought into range.
bool CGUIComboBoxModel::Load(fileimage::CFileImageAnalyser& reader) {
    if (!reader.ReadInt32(width) || !reader.ReadInt32(height) || !reader.ReadInt32(marginX) ||
        !reader.ReadInt32(marginY) || !reader.ReadString(cgName) || !reader.ReadString(text) ||
        !LoadFont(reader, textProperty) || !reader.ReadInt32(charSpace) || !reader.ReadInt32(listRowHeight) ||
        !reader.ReadInt32(listHeight) || !reader.ReadInt32(listMarginX) || !reader.ReadInt32(listMarginY) ||
        !reader.ReadInt32(listScrollPos) || !LoadFont(reader, listTextProperty))
        return false;
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    // Each item read takes at least its terminating byte, so a hostile count
    // ends at the image's end; and each becomes a string, never more than a
    // GUI state image's limit leaves room for.
    if (count > 0 && (size_t(count) > reader.GetRemaining() ||
                      !StateChargeRoom(int64_t(count) * kStateChargePerListByte)))
        return false;
    // The items are gathered aside and moved in only when the last one was read, so a short image
    // leaves the old list whole. The reserve comes after the count was checked against the bytes
    // left, which bounds its size.
    std::vector<std::string> read;
    read.reserve(size_t(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
        std::string item;
        if (!reader.ReadString(item)) return false;
        read.push_back(std::move(item));
    }
    items = std::move(read);
    // These two follow the items in the image; if they fail, the new items are already in place.
    if (!reader.ReadInt32(selectedIndex) || !reader.ReadInt32(listCharSpace)) return false;
    changed = true;
    return true;
}

// Writes one line per value under the keys ReadEX looks up, with the list's font told from the
// box's by a key prefix.
bool CGUIComboBoxModel::DumpText(const std::string& indent, std::string& out) const {
    const SDumpWriter w{&indent, &out};
    const auto pair = [](int32_t a, int32_t b) { return common::Format(" = [%d, %d]", a, b); };
    const auto number = [](int32_t v) { return common::Format(" = %d", v); };
    w.WriteLine(ControlText(EControlText::SizeKey) + pair(width, height));
    w.WriteLine(ComboText(kComboMarginKey) + pair(marginX, marginY));
    w.WriteLine(ControlText(EControlText::CGNameKey) + " = \"" + cgName + "\"");
    w.WriteLine(ControlText(EControlText::TextKey) + " = \"" + text + "\"");
    DumpFont(w, textProperty);
    w.WriteLine(ControlText(EControlText::CharSpaceKey) + number(charSpace));
    w.WriteLine(ComboText(kComboListSizeKey) + number(listHeight));
    w.WriteLine(ComboText(kComboListRowHeightKey) + number(listRowHeight));
    w.WriteLine(ComboText(kComboListMarginKey) + pair(listMarginX, listMarginY));
    w.WriteLine(ComboText(kComboListScrollKey) + number(listScrollPos));
    DumpFont(w, listTextProperty, ComboText(kComboListPrefix));
    w.WriteLine(ComboText(kComboListSelectedKey) + number(selectedIndex));
    w.WriteLine(ComboText(kComboListCharSpaceKey) + number(listCharSpace));
    if (items.empty()) return true;
    std::string line = ComboText(kComboListItemsKey) + " = [";
    // Every item is followed by a comma and a space, the last one too: two items give ["a", "b",
    // ].
    for (const std::string& item : items) line += "\"" + EscapeDumpText(item) + "\", ";
    w.WriteLine(line + "]");
    return true;
}

// Every field is overwritten, so a key the tree lacks resets its value to 0 or empty instead of
// keeping the constructor's default: a missing row height becomes 0, not 16.
bool CGUIComboBoxModel::ReadEX(const common::CEXTreeReader& tree) {
    ReadComboPair(tree, ControlText(EControlText::SizeKey), width, height);
    ReadComboPair(tree, ComboText(kComboMarginKey), marginX, marginY);
    cgName = tree.GetString(ControlText(EControlText::CGNameKey).c_str(), std::string());
    text = tree.GetString(ControlText(EControlText::TextKey).c_str(), std::string());
    ReadFontEX(tree, textProperty);
    charSpace = tree.GetInt(ControlText(EControlText::CharSpaceKey).c_str(), 0);
    listRowHeight = tree.GetInt(ComboText(kComboListRowHeightKey).c_str(), 0);
    listHeight = tree.GetInt(ComboText(kComboListSizeKey).c_str(), 0);
    ReadComboPair(tree, ComboText(kComboListMarginKey), listMarginX, listMarginY);
    listScrollPos = tree.GetInt(ComboText(kComboListScrollKey).c_str(), 0);
    ReadFontEX(tree, listTextProperty, ComboText(kComboListPrefix));
    const common::CEXArrayReader list(tree.GetArray(ComboText(kComboListItemsKey).c_str()));
    // A negative size is taken as no items, since the cast to size_t below would turn it into a
    // huge count.
    const int32_t count = std::max(list.GetSize(), 0);
    items.assign(size_t(count), std::string());
    for (int32_t i = 0; i < count; ++i) items[size_t(i)] = list.GetString(i, std::string());
    // Without the key the first item counts as selected, even when the list is empty; the view
    // clamps it when it hands the model to its list.
    selectedIndex = tree.GetInt(ComboText(kComboListSelectedKey).c_str(), 0);
    listCharSpace = tree.GetInt(ComboText(kComboListCharSpaceKey).c_str(), 0);
    changed = true;
    return true;
}

}  // namespace partsengine
