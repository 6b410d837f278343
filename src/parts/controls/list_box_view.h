// The list box (component type 5): a window of text rows onto a list of
// strings, with a highlight on the selected item and one on the cursor row
// (the item under the mouse, or the one a combo box moves with its keys), a
// vertical scroll bar at the right edge and a Selected event when the user
// clicks an item. It is drawn by child components: a background, the two
// highlights, the scroll bar and one text part per row built. The rows
// built cover at least 64 pixels of height, so a low box still has rows to
// show; only those inside the box's height count as in view. Any change of
// the model, a scroll included, rebuilds the children on the next update.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "parts/controls/control_view.h"
#include "parts/controls/list_box_model.h"
#include "parts/controls/shown_text.h"

namespace common {
class CEXTreeReader;
}
namespace fileimage {
class CFileImageAnalyser;
}

namespace partsengine {

class CGUIScrollbarView;

class CGUIListBoxView final : public CGUIControlView {
public:
    explicit CGUIListBoxView(CGUIComponent& owner);
    ~CGUIListBoxView() override = default;

    void Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) override;
    void GetSize(int32_t& width, int32_t& height, int32_t) override {
        width = m_model.width;
        height = m_model.height;
    }
    bool SaveModel(fileimage::CFileImageMaker& maker) override { return m_model.Save(maker); }
    bool DumpModel(const std::string& indent, std::string& out, const SDumpContext&) override {
        return m_model.DumpText(indent, out);
    }
    // The face, and a part for each row the box will build: a saved box of
    // a few bytes a row may ask for thousands of them.
    int64_t DrawCharge() override;

    // The scroll bar takes the position (within its range); the model keeps
    // the value given until the next update reads the scroll bar's.
    void SetScrollPos(int32_t position);
    // The keyboard's cursor: held within the items (0 for an empty list)
    // and scrolled into view.
    void SetCursorRow(int32_t index);
    // Selects the item (held within -1..count-1), puts the cursor row on
    // the index as given, scrolls the selection into view on the next
    // update and raises Selected, whether anything changed or not.
    void Select(int32_t index);
    // -1 for none.
    int32_t GetCursorRow() const { return m_cursorRow; }
    const std::string& GetCursorItemText() const { return m_model.GetItemText(m_cursorRow); }

    // A load or an EX read raises no Created; the scroll bar takes the
    // position read, and the selection read counts as seen.
    bool LoadModel(int32_t version, fileimage::CFileImageAnalyser& reader);
    bool ReadModelEX(const common::CEXTreeReader& tree);

    CGUIListBoxModel& Model() { return m_model; }
    const CGUIListBoxModel& Model() const { return m_model; }
    // The scroll bar child's view, made a vertical scroll bar when it is
    // not one.
    CGUIScrollbarView* Scrollbar();
    // The item in the top row: the scroll bar's position.
    int32_t GetTop();
    CGUIComponent& Background() const { return *m_background; }
    CGUIComponent& SelectionHighlight() const { return *m_selection; }
    CGUIComponent& CursorHighlight() const { return *m_cursor; }
    CGUIComponent& ScrollbarPart() const { return *m_scrollbar; }
    // The row parts, top to bottom.
    const std::vector<CGUIComponent*>& Rows() const { return m_rows; }
    // The font of the row parts: the model's, its size fitted to the row.
    textsurface::CTextSurfaceProperty RowProperty() const;

private:
    bool HandleEvent(IEventSender* sender, IEventArgs* args) override;
    // After a load: the selection counts as seen and the scroll bar takes
    // the position read. True.
    bool TakeLoadedModel();
    void OnClick(int32_t x, int32_t y, int32_t key);
    void Rebuild();
    void BuildHighlight(CGUIComponent& part, int32_t r, int32_t g, int32_t b);
    void BuildBackground();
    // The scroll bar's amounts from the model: the rows built shown of all
    // the items, along the built height.
    void FitScrollbar();
    void Synchronise(const SDrawState& drawState);
    // The cursor row from the mouse over the rows; left and top on the screen.
    void FollowMouse(double left, double top, int32_t firstItem);
    // Rows built and rows in view.
    int32_t RowsBuilt() const;
    int32_t RowsInView() const;
    int32_t RowHeight() const { return m_model.rowHeight < 1 ? 1 : m_model.rowHeight; }

    int32_t m_cursorRow = -1;
    int32_t m_lastSelected = -1;
    bool m_bringIntoView = false;
    // Set while a combo box moves the cursor row with keys; the mouse
    // moving over the box takes the cursor back.
    bool m_keyboardCursor = false;
    CGUIComponent* m_background;
    CGUIComponent* m_selection;
    CGUIComponent* m_cursor;
    CGUIComponent* m_scrollbar;
    std::vector<CGUIComponent*> m_rows;
    // The rows by address, so that a frame tells a row from the other
    // children in a few steps a child.
    std::vector<const CGUIComponent*> m_rowsByAddress;
    // What each row's text part shows of its item, set by the rebuild.
    SShownTextArea m_rowArea;
    CGUIListBoxModel m_model;
};

// Fills the view factory's type 5 with the list box.
void RegisterListBoxView();

}  // namespace partsengine
