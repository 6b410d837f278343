// The combo box's model (component type 6): the closed box's size, margins,
// picture, text and font, and everything its drop-down list shows: the
// list's height, row height, margins, font, scroll position, the items and
// the selected one. The view copies the list settings into its list box
// whenever the model changes, and the items only when the model is loaded.
//
// The selected index is kept within the items by SetSelectedIndex and
// RemoveItem only: a load, an EX read or an item operation may leave it
// outside them, so every user clamps it again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cg/text/text_property.h"

namespace common {
class CEXTreeReader;
}
namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

class CGUIComboBoxModel {
public:
    CGUIComboBoxModel();
    virtual ~CGUIComboBoxModel() = default;

    // Each stores and sets changed only when something differs.
    void SetCGName(const std::string& name);
    void SetText(const std::string& value);
    // The six font fields, compared and copied together.
    void SetTextProperty(const textsurface::CTextSurfaceProperty& property);
    void SetListTextProperty(const textsurface::CTextSurfaceProperty& property);
    void SetSize(int32_t w, int32_t h);
    void SetMargin(int32_t x, int32_t y);
    void SetCharSpace(int32_t value);
    // Nothing for a negative height.
    void SetListHeight(int32_t value);
    // Raised to 1 first.
    void SetListRowHeight(int32_t value);
    void SetListMargin(int32_t x, int32_t y);
    void SetListScrollPos(int32_t value);
    void SetListCharSpace(int32_t value);

    // The index held within 0..count; the selection stays. Always changed.
    void InsertItem(int32_t index, const std::string& value);
    // Nothing outside 0..count-1.
    void SetItemText(int32_t index, const std::string& value);
    // Nothing outside 0..count-1; the selection goes to the item before.
    void RemoveItem(int32_t index);
    int32_t GetItemCount() const { return int32_t(items.size()); }
    // Empty outside 0..count-1.
    const std::string& GetItem(int32_t index) const;
    // At most the last item; -1 for anything below 0 or an empty list.
    void SetSelectedIndex(int32_t index);

    // Always true.
    bool Save(fileimage::CFileImageMaker& maker) const;
    // False at the first short read, with what was read before kept (the
    // items only when all of them were read); a negative item count reads
    // as none. Nothing is made from the count: items are read one by one,
    // so a count the image cannot hold fails at its end. Sets changed once
    // all was read.
    bool Load(fileimage::CFileImageAnalyser& reader);
    // The items' line only when there are items.
    bool DumpText(const std::string& indent, std::string& out) const;
    // Missing values read as 0 or empty, the selected index as 0. Always
    // true.
    bool ReadEX(const common::CEXTreeReader& tree);

    int32_t width = 200;
    int32_t height = 16;
    int32_t marginX = 8;
    int32_t marginY = 2;
    std::string cgName;
    std::string text;
    textsurface::CTextSurfaceProperty textProperty;
    int32_t charSpace = 0;
    int32_t listRowHeight = 16;
    int32_t listHeight = 150;
    int32_t listMarginX = 8;
    int32_t listMarginY = 2;
    int32_t listScrollPos = 0;
    textsurface::CTextSurfaceProperty listTextProperty;
    std::vector<std::string> items;
    int32_t selectedIndex = -1;
    int32_t listCharSpace = 0;
    // Not saved; the view's next update takes it.
    bool changed = true;
};

}  // namespace partsengine
