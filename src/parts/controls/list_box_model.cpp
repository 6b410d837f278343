/*
 * Keeps the state of a list box and converts it to and from a binary image, to a text dump, and
 * from an EX tree. The setters and item operations compare or clamp their input and raise changed,
 * which the view reads to decide on a rebuild and then clears. Save and Load share one fixed field
 * order, while DumpText and LoadEX share one set of key texts, so each pair has to be edited
 * together. Both loaders write the fields directly and not through the setters, so only the row
 * height is corrected on the way in.
 */
#include "parts/controls/list_box_model.h"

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

// Indexed by EListBoxText, so the order here must match the enum below. The same strings are
// written by DumpText and looked up by LoadEX; changing one makes existing trees lose that value.
constexpr const char* kListBoxTextsUtf8[] = {
    "行の高さ", "マージン", "滚动位置", "选择索引", "列表内容",
};
enum EListBoxText : size_t { kListRowHeightKey, kListMarginKey, kListScrollKey, kListSelectedKey, kListItemsKey };

// The table is built on the first call and lives until the process ends, so the returned reference
// can be kept.
const std::string& ListBoxText(EListBoxText id) {
    static const CGameTexts<std::size(kListBoxTextsUtf8)> texts(kListBoxTextsUtf8);
    return texts[id];
}

const std::string& ListBoxKey(EControlText id) { return ControlText(id); }

int32_t AtLeastOneRow(int32_t value) { return std::max(value, 1); }

}  // namespace

CGUIListBoxModel::CGUIListBoxModel() {
    textProperty.SetSize(16);
    textProperty.SetColor(common::SColor(0, 0, 0, 255));
    textProperty.SetEdgeColor(common::SColor(0, 0, 0, 255));
}

void CGUIListBoxModel::SetSize(int32_t w, int32_t h) {
    if (w < 0 || h < 0 || (w == width && h == height)) return;
    width = w;
    height = h;
    changed = true;
}

void CGUIListBoxModel::SetRowHeight(int32_t value) {
    // Raised before the comparison, so passing 0 to a box whose row height is already 1 counts as
    // no change.
    value = AtLeastOneRow(value);
    if (value == rowHeight) return;
    rowHeight = value;
    changed = true;
}

void CGUIListBoxModel::SetMargin(int32_t x, int32_t y) {
    if (x == marginX && y == marginY) return;
    marginX = x;
    marginY = y;
    changed = true;
}

void CGUIListBoxModel::SetCGName(const std::string& name) {
    if (name == cgName) return;
    cgName = name;
    changed = true;
}

void CGUIListBoxModel::SetScrollPos(int32_t value) {
    if (value == scrollPos) return;
    scrollPos = value;
    changed = true;
}

void CGUIListBoxModel::SetCharSpace(int32_t value) {
    if (value == charSpace) return;
    charSpace = value;
    changed = true;
}

void CGUIListBoxModel::SetTextProperty(const textsurface::CTextSurfaceProperty& property) {
    if (SameFont(property, textProperty)) return;
    CopyFont(property, textProperty);
    changed = true;
}

void CGUIListBoxModel::AddItem(const std::string& text) {
    items.push_back(text);
    changed = true;
}

void CGUIListBoxModel::InsertItem(int32_t index, const std::string& text) {
    // The item count itself is a valid position and appends. The selected index is not shifted:
    // with 2 selected, an insert at 0 leaves 2 selected, which is now the item that used to be at
    // 1.
    const int32_t at = std::clamp(index, 0, GetItemCount());
    items.insert(items.begin() + at, text);
    changed = true;
}

void CGUIListBoxModel::SetItemText(int32_t index, const std::string& text) {
    if (index < 0 || index >= GetItemCount()) return;
    items[size_t(index)] = text;
    changed = true;
}

void CGUIListBoxModel::RemoveItem(int32_t index) {
    if (index < 0 || index >= GetItemCount()) return;
    items.erase(items.begin() + index);
    // Runs after the erase so that the index is clamped against the shortened list. Removing item
    // 3 selects 2; removing item 0 passes -1 and leaves nothing selected, whatever was selected
    // before.
    SelectItem(index - 1);
    changed = true;
}

void CGUIListBoxModel::ClearItems() {
    items.clear();
    changed = true;
}

void CGUIListBoxModel::SelectItem(int32_t index) {
    // With three items, 7 becomes 2 and -5 becomes -1. In an empty list the upper bound is itself
    // -1, so nothing is selected.
    const int32_t value = index < 0 ? -1 : std::min(index, GetItemCount() - 1);
    if (value == selected) return;
    selected = value;
    changed = true;
}

const std::string& CGUIListBoxModel::GetItemText(int32_t index) const {
    // The function returns a reference, so the out-of-range answer needs an object that outlives
    // the call.
    static const std::string empty;
    if (index < 0 || index >= GetItemCount()) return empty;
    return items[size_t(index)];
}

// This order is the stored format and Load reads it back field by field. Note that the row height
// sits between the width and the height, and that the item count precedes the items.
bool CGUIListBoxModel::Save(fileimage::CFileImageMaker& maker) const {
    maker.WriteInt32(width);
    maker.WriteInt32(rowHeight);
    maker.WriteInt32(height);
    maker.WriteInt32(marginX);
    maker.WriteInt32(marginY);
    maker.WriteString(cgName);
    maker.WriteInt32(scrollPos);
    SaveFont(maker, textProperty);
    maker.WriteInt32(GetItemCount());
    for (const std::string& item : items) maker.WriteString(item);
    maker.WriteInt32(selected);
    maker.WriteInt32(charSpace);
    return true;
}

bool CGUIListBoxModel::Load(int32_t, fileimage::CFileImageAnalyser& reader) {
    if (!reader.ReadInt32(width) || !reader.ReadInt32(rowHeight)) return false;
    rowHeight = AtLeastOneRow(rowHeight);
    if (!reader.ReadInt32(height) || !reader.ReadInt32(marginX) || !reader.ReadInt32(marginY) ||
        !reader.ReadString(cgName) || !reader.ReadInt32(scrollPos) || !LoadFont(reader, textProperty))
        return false;
    int32_t count = 0;
    // Every item takes at least its terminating byte.
    if (!reader.ReadInt32(count) || count < 0 || size_t(count) > reader.GetRemaining()) return false;
    // Each becomes a string: never more than a GUI state image's limit leaves room for.
    if (!StateChargeRoom(int64_t(count) * kStateChargePerListByte)) return false;
    // Read into a local list first, so a string cut short leaves the old items whole.
    std::vector<std::string> read(static_cast<size_t>(count));
    for (std::string& item : read)
        if (!reader.ReadString(item)) return false;
    items = std::move(read);
    if (!reader.ReadInt32(selected) || !reader.ReadInt32(charSpace)) return false;
    // Reached only after a complete read; a failed load does not raise the flag, even though some
    // fields may already hold new values.
    changed = true;
    return true;
}

bool CGUIListBoxModel::DumpText(const std::string& indent, std::string& out) const {
    const SDumpWriter w{&indent, &out};
    w.WriteLine(ListBoxKey(EControlText::SizeKey) + common::Format(" = [%d, %d]", width, height));
    w.WriteLine(ListBoxText(kListRowHeightKey) + common::Format(" = %d", rowHeight));
    w.WriteLine(ListBoxText(kListMarginKey) + common::Format(" = [%d, %d]", marginX, marginY));
    w.WriteLine(ListBoxKey(EControlText::CGNameKey) + " = \"" + EscapeDumpText(cgName) + "\"");
    w.WriteLine(ListBoxText(kListScrollKey) + common::Format(" = %d", scrollPos));
    DumpFont(w, textProperty);
    w.WriteLine(ListBoxText(kListSelectedKey) + common::Format(" = %d", selected));
    w.WriteLine(ListBoxKey(EControlText::CharSpaceKey) + common::Format(" = %d", charSpace));
    if (items.empty()) return true;
    std::string line = ListBoxText(kListItemsKey) + " = [";
    // The separator follows each item, the last one included, so two items give ["a", "b", ].
    for (const std::string& item : items) line += "\"" + EscapeDumpText(item) + "\", ";
    w.WriteLine(line + "]");
    return true;
}

bool CGUIListBoxModel::LoadEX(const common::CEXTreeReader& tree) {
    const common::CEXArrayReader size(tree.GetArray(ListBoxKey(EControlText::SizeKey).c_str()));
    width = size.GetInt(0, 0);
    height = size.GetInt(1, 0);
    // A missing key reads as 0, which is then raised to 1 to keep the row height usable as a
    // divisor.
    rowHeight = AtLeastOneRow(tree.GetInt(ListBoxText(kListRowHeightKey).c_str(), 0));
    const common::CEXArrayReader margin(tree.GetArray(ListBoxText(kListMarginKey).c_str()));
    marginX = margin.GetInt(0, 0);
    marginY = margin.GetInt(1, 0);
    cgName = tree.GetString(ListBoxKey(EControlText::CGNameKey).c_str(), std::string());
    scrollPos = tree.GetInt(ListBoxText(kListScrollKey).c_str(), 0);
    ReadFontEX(tree, textProperty);
    // A tree without this key selects item 0, unlike a newly constructed model, where nothing is
    // selected. The value is not checked against the items read below.
    selected = tree.GetInt(ListBoxText(kListSelectedKey).c_str(), 0);
    charSpace = tree.GetInt(ListBoxKey(EControlText::CharSpaceKey).c_str(), 0);
    const common::CEXArrayReader list(tree.GetArray(ListBoxText(kListItemsKey).c_str()));
    const int32_t count = std::max(list.GetSize(), 0);
    items.assign(size_t(count), std::string());
    for (int32_t i = 0; i < count; ++i) items[size_t(i)] = list.GetString(i, std::string());
    changed = true;
    return true;
}

}  // namespace partsengine
