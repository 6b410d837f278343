// The list box's model (component type 5), also what a combo box's drop-down
// list shows: the box's size, the row height and the text margins, a CG for
// the background, the index of the item in the top row, the rows' font,
// the items with the selected one, and the character spacing. Item
// operations keep the indexes they are given inside the list; the row
// height is never below 1, since the view divides by it.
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

class CGUIListBoxModel {
public:
    CGUIListBoxModel();
    virtual ~CGUIListBoxModel() = default;

    // Each sets changed only when it changes something.
    // Nothing when either value is negative.
    void SetSize(int32_t w, int32_t h);
    // Raised to 1 first.
    void SetRowHeight(int32_t value);
    void SetMargin(int32_t x, int32_t y);
    void SetCGName(const std::string& name);
    void SetScrollPos(int32_t value);
    void SetCharSpace(int32_t value);
    // The six font fields, compared and copied together.
    void SetTextProperty(const textsurface::CTextSurfaceProperty& property);

    // Always changed.
    void AddItem(const std::string& text);
    // The index held within 0..count; always changed.
    void InsertItem(int32_t index, const std::string& text);
    // Nothing outside 0..count-1.
    void SetItemText(int32_t index, const std::string& text);
    // Nothing outside 0..count-1; the selection moves to the item before.
    void RemoveItem(int32_t index);
    // Always changed; the selected index stays as it is.
    void ClearItems();
    // The index held within -1..count-1.
    void SelectItem(int32_t index);

    int32_t GetItemCount() const { return int32_t(items.size()); }
    // Empty outside 0..count-1.
    const std::string& GetItemText(int32_t index) const;

    // Always true.
    bool Save(fileimage::CFileImageMaker& maker) const;
    // The version is not consulted. False at the first short read, with
    // what was read before kept (the items only when all of them were
    // read); an item count the image cannot hold fails at once. A row
    // height below 1 is read as 1.
    bool Load(int32_t version, fileimage::CFileImageAnalyser& reader);
    // The items' line only when there are items.
    bool DumpText(const std::string& indent, std::string& out) const;
    // Missing values read as 0 or empty, not as the defaults; a row height
    // below 1 is read as 1. Always true.
    bool LoadEX(const common::CEXTreeReader& tree);

    int32_t width = 200;
    int32_t rowHeight = 16;
    int32_t height = 150;
    int32_t marginX = 8;
    int32_t marginY = 2;
    std::string cgName;
    int32_t scrollPos = 0;
    textsurface::CTextSurfaceProperty textProperty;
    std::vector<std::string> items;
    int32_t selected = -1;
    int32_t charSpace = 0;
    bool changed = true;
};

}  // namespace partsengine
