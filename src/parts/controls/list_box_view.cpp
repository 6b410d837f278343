/*
 * Shows a list box through child components: a background, a selection and a cursor highlight, a
 * scroll bar, and a pool of text rows that covers only the part of the list on screen. Update
 * rebuilds the pool and the fixed geometry when the model has changed, then Synchronise places the
 * children and fills the rows with the items from the scroll bar's position on. That position is
 * the leading one; the model's scrollPos is copied from it on each visible pass. Input and the
 * public setters change only the bar, the selection or the cursor row, and the next visible Update
 * shows the result. FitScrollbar has to run before a position is set if the items may have
 * changed.
 */
#include "parts/controls/list_box_view.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "parts/controls/bar_view_support.h"
#include "parts/controls/control_view_type.h"
#include "parts/controls/scrollbar_view.h"
#include "parts/controls/state_pictures.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/text_line_sprite.h"

namespace partsengine {

namespace {

constexpr int32_t kListTextSpriteKind = 21;
// The scroll bar's width and the size of its arrow buttons.
constexpr int32_t kListBarSize = 16;
// The rows are built over at least this height.
constexpr int32_t kListMinBuiltHeight = 64;
// What the rows built may cover together: a picture's pixels (4096 x 4096),
// in at most this many rows.
constexpr int64_t kListMaxRowPixels = int64_t(1) << 24;
constexpr int32_t kListMaxRowsBuilt = 4096;

int32_t ListClampToInt(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The scroll bar model's fields are plain members, so its changed flag is raised here, and only
// for a real difference.
void SetListBarField(int32_t& field, int32_t value, bool& changed) {
    if (field == value) return;
    field = value;
    changed = true;
}

// A float screen coordinate held where it can become an int.
double ListScreenCoord(float value) { return std::isfinite(value) ? double(value) : 0.0; }

// trunc(offset / row + top) in single precision, the way the rows are
// counted; INT32_MAX when it is no number or past the int range.
int32_t ListRowAt(double offset, int32_t rowHeight, int32_t top) {
    // The top item is added before truncating. An offset of 40 with rows of 16 and top item 3
    // gives 2.5 + 3 = 5.5, so item 5.
    const float row = float(offset) / float(rowHeight) + float(top);
    // Written as a negated range test so that NaN, which fails both comparisons, is caught too.
    // The INT32_MAX result is then turned away by the callers' check against the item count.
    if (!(row >= float(INT32_MIN) && row < 2147483648.0f)) return INT32_MAX;
    return int32_t(row);
}

}  // namespace

CGUIListBoxView::CGUIListBoxView(CGUIComponent& owner) : CGUIControlView(owner, viewtype::kListBox) {
    m_background = AddChild();
    m_selection = AddChild();
    m_cursor = AddChild();
    m_scrollbar = AddChild();
    m_scrollbar->CreateView(2, 1);
}

// Null when the child holds no vertical bar of this class; callers test for it and fall back to
// position 0 or do nothing.
CGUIScrollbarView* CGUIListBoxView::Scrollbar() {
    return dynamic_cast<CGUIScrollbarView*>(m_scrollbar->GetVScrollbarView());
}

int32_t CGUIListBoxView::GetTop() {
    CGUIScrollbarView* bar = Scrollbar();
    return bar ? bar->Model().position : 0;
}

int32_t CGUIListBoxView::RowsBuilt() const {
    // A height of 150 with rows of 16 gives 9 rows; a height of 20 is taken as 64 and gives 4, as
    // long as there are that many items.
    const int32_t built = std::min(std::max(m_model.height, kListMinBuiltHeight) / RowHeight(), m_model.GetItemCount());
    // Every row is a part with a text surface of the box's width, and a saved
    // box states its own size: its rows together cover no more than a
    // picture may, and there are at most kListMaxRowsBuilt of them.
    const int64_t rowPixels = std::max<int64_t>(1, int64_t(std::max(m_model.width, 1)) * RowHeight());
    // A box 200 wide with rows of 16 uses 3200 pixels a row, which would allow 5242 rows, so the
    // limit of 4096 applies. A single row larger than the whole pixel limit gives 0 rows.
    return int32_t(std::min({int64_t(built), int64_t(kListMaxRowsBuilt), kListMaxRowPixels / rowPixels}));
}

// Counts from the model and not from m_rows, so the charge is known before Rebuild creates the
// parts.
int64_t CGUIListBoxView::DrawCharge() {
    // Each row a part with its text sprite, as a saved parts view is charged.
    const int64_t rows = int64_t(std::max(RowsBuilt(), 0)) * ComponentRecordCharge(viewtype::kParts, 0);
    return SaturatingSum(CGUIControlView::DrawCharge(), rows);
}

// Uses the real height without the minimum of 64, so fewer rows can be in view than are built: a
// height of 20 with rows of 16 has 1 in view. Highlights and scrolling into view go by this count.
int32_t CGUIListBoxView::RowsInView() const {
    return std::max(0, std::min({m_model.height / RowHeight(), m_model.GetItemCount(), RowsBuilt()}));
}

textsurface::CTextSurfaceProperty CGUIListBoxView::RowProperty() const {
    // Works on a copy; the model keeps the font size it was given.
    textsurface::CTextSurfaceProperty property = m_model.textProperty;
    const int64_t size = property.GetSize();
    const int32_t built = std::max(m_model.height, kListMinBuiltHeight);
    const int64_t marginY = std::clamp(m_model.marginY, 0, built / 2);
    const int64_t outline = property.GetMargin();
    const int64_t even = size % 2 == 0 ? size : size + 1;
    // The given size cancels out except for its parity, so the row decides how large the text is.
    // With a row of 16, a vertical margin of 2 and no outline, size 16 gives 16 + 16 - 4 - 16 =
    // 12, and the odd size 15 gives 15 + 16 - 4 - 16 = 11.
    const int64_t fitted = size + RowHeight() - 2 * (outline + marginY) - even;
    // A row too low for its margins would give the text no size at all.
    property.SetSize(ListClampToInt(std::max<int64_t>(fitted, 1)));
    return property;
}

void CGUIListBoxView::Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) {
    const int32_t w = AddClamped(m_model.width, growWidth);
    const int32_t h = AddClamped(m_model.height, growHeight);
    // Growth is written into the model, so it adds up over the updates and is saved with the box.
    // If either side would become negative, neither is changed.
    if ((w != m_model.width || h != m_model.height) && w >= 0 && h >= 0) {
        m_model.width = w;
        m_model.height = h;
        m_model.changed = true;
    }
    // Comes first because Synchronise asks IsHovered. Rebuild in turn has to precede Synchronise,
    // which places the rows that Rebuild creates.
    Children().UpdateHover();
    if (m_model.changed) Rebuild();
    Synchronise(drawState);
    Children().UpdateChildren(time, drawState, growWidth, growHeight);
    RaiseCreated();
}

void CGUIListBoxView::Rebuild() {
    m_model.changed = false;
    // Existing rows are reused; only the difference in number is added or removed.
    const size_t built = size_t(std::max(RowsBuilt(), 0));
    while (m_rows.size() < built) m_rows.push_back(AddChild());
    while (m_rows.size() > built) {
        // m_rows holds plain pointers to children, so the child is removed while its pointer is
        // still at hand.
        Children().RemoveChild(m_rows.back());
        m_rows.pop_back();
    }
    // A copy sorted by address, which Synchronise searches to tell rows from other children. It
    // must be refreshed whenever m_rows changes. std::less gives a total order on pointers, which
    // the built-in comparison does not promise.
    m_rowsByAddress.assign(m_rows.begin(), m_rows.end());
    std::sort(m_rowsByAddress.begin(), m_rowsByAddress.end(), std::less<>());
    const textsurface::CTextSurfaceProperty property = RowProperty();
    const int32_t marginX = std::clamp(m_model.marginX, 0, std::max(m_model.width / 2, 0));
    const int32_t marginY = std::clamp(m_model.marginY, 0, std::max(m_model.height, kListMinBuiltHeight) / 2);
    // Room for the left margin and the scroll bar is taken off: 200 - 8 - 16 = 176 with the
    // default sizes. m_rowArea keeps these numbers for Synchronise, which fits the item texts to
    // them.
    const int32_t textWidth = AddClamped(int64_t(m_model.width) - marginX, -kListBarSize);
    const int32_t textHeight = AddClamped(RowHeight(), -2 * int64_t(marginY));
    m_rowArea.width = textWidth;
    m_rowArea.height = textHeight;
    m_rowArea.charSpace = m_model.charSpace;
    m_rowArea.cellHeight = property.GetCellSize();
    // The rows share what one text part may lay out: a saved box's items may
    // be of any length.
    m_rowArea.most = std::max<int32_t>(1, kMostShownChars / std::max<int32_t>(1, int32_t(m_rows.size())));
    for (CGUIComponent* row : m_rows) {
        PreparePartsChild(*row);
        auto* view = dynamic_cast<CGUIPartsView*>(row->GetView());
        if (!view) continue;
        view->PrepareSprite(kListTextSpriteKind, 1);
        view->SetTextProperty(property, 1);
        view->SetTextCharSpace(m_model.charSpace, 1);
        view->SetTextSurfaceArea(0, 0, textWidth, textHeight, 1);
    }
    BuildHighlight(*m_selection, 255, 100, 100);
    BuildHighlight(*m_cursor, 255, 200, 200);
    FitScrollbar();
    BuildBackground();
}

void CGUIListBoxView::BuildHighlight(CGUIComponent& part, int32_t r, int32_t g, int32_t b) {
    PreparePartsChild(part);
    auto* view = dynamic_cast<CGUIPartsView*>(part.GetView());
    if (!view) return;
    // The highlight stops where the scroll bar begins. In a box no wider than the bar nothing is
    // added, but the construction is still cleared and built, so the steps of an earlier size do
    // not remain.
    const int32_t w = AddClamped(m_model.width, -kListBarSize);
    const int32_t h = RowHeight();
    view->ClearConstruction(1);
    if (w > 0) {
        view->AddConstructionCreateSurface(w, h);
        view->AddConstructionFillWithAlpha(0, 0, w, h, r, g, b, 200);
    }
    view->BuildConstruction(1);
}

void CGUIListBoxView::BuildBackground() {
    PreparePartsChild(*m_background);
    // The background is the part that takes the cursor, since Synchronise lets it pass through the
    // highlights and the rows.
    m_background->SetModelValue(&CGUIModel::Clickable, true);
    auto* view = dynamic_cast<CGUIPartsView*>(m_background->GetView());
    if (!view) return;
    view->ClearConstruction(1);
    // A name without an existing picture falls through to the plain white area, at least 64 high
    // like the rows' area.
    if (CGPictureExists(m_model.cgName)) {
        view->AddConstructionCreateCGSurface(m_model.cgName, 1);
    } else {
        const int32_t w = AddClamped(m_model.width, -kListBarSize);
        const int32_t h = std::max(m_model.height, kListMinBuiltHeight);
        if (w > 0) {
            view->AddConstructionCreatePixelOnlySurface(w, h, 1);
            view->AddConstructionBlendFill(0, 0, w, h, 255, 255, 255);
        }
    }
    view->BuildConstruction(1);
}

// Besides Rebuild, the methods that set a position call this first, because the item count may
// have changed since the last Update.
void CGUIListBoxView::FitScrollbar() {
    CGUIScrollbarView* bar = Scrollbar();
    if (!bar) return;
    CGUIScrollbarModel& m = bar->Model();
    SetListBarField(m.length, std::max(m_model.height, kListMinBuiltHeight), m.changed);
    SetListBarField(m.width, kListBarSize, m.changed);
    SetListBarField(m.prevSize, kListBarSize, m.changed);
    SetListBarField(m.nextSize, kListBarSize, m.changed);
    m.SetDisplay(RowsBuilt());
    m.SetTotal(m_model.GetItemCount());
}

void CGUIListBoxView::Synchronise(const SDrawState& drawState) {
    // While the box is hidden nothing moves, and a pending m_bringIntoView waits for the next
    // visible pass.
    if (!drawState.Visible) return;
    CGUIScrollbarView* bar = Scrollbar();
    // Read once for the whole pass. If the bar is moved further down to show the selection, the
    // rows still use this value and follow on the next pass.
    const int32_t top = bar ? bar->Model().position : 0;
    const int32_t rowHeight = RowHeight();
    const int32_t count = m_model.GetItemCount();
    const int32_t inView = RowsInView();
    int32_t ox = 0, oy = 0;
    OwnerOriginOffset(ox, oy);
    float sx = 0.0f, sy = 0.0f;
    Owner().GetScreenPos(sx, sy);
    if (!m_keyboardCursor) FollowMouse(ListScreenCoord(sx) + ox, ListScreenCoord(sy) + oy, top);
    // Half-open range in 64 bits, so a position near the int limit cannot overflow. Top 3 with 9
    // rows in view covers items 3 to 11.
    const int64_t last = int64_t(top) + inView;
    const bool selectionShown = top <= m_model.selected && m_model.selected < last;
    const bool cursorShown = (Children().IsHovered() || m_keyboardCursor) && top <= m_cursorRow && m_cursorRow < last;

    // Every child takes the owner's flags; the highlights and the rows then
    // let the cursor through to the background.
    const CGUIModel& owner = std::as_const(Owner()).GetModel();
    Children().ForEachChild([&owner, this](CGUIComponent& child) {
        const bool own =
            &child == m_selection || &child == m_cursor ||
            std::binary_search(m_rowsByAddress.begin(), m_rowsByAddress.end(), &child, std::less<>());
        TakeOwnerFlags(owner, child, kOwnerMipMap | (own ? kOwnerOwnPassThrough : 0u));
    });
    const auto placeHighlight = [&](CGUIComponent& part, int32_t item, bool shown) {
        // A hidden highlight keeps its old place. Item 5 with top 3 and rows of 16 lies 32 below
        // the origin.
        if (shown) part.SetPos(float(ox), float((int64_t(item) - top) * rowHeight + oy));
        part.SetModelValue(&CGUIModel::OnCursorPassThrough, true);
        part.SetModelValue(&CGUIModel::Show, shown);
    };
    placeHighlight(*m_selection, m_model.selected, selectionShown);
    placeHighlight(*m_cursor, m_cursorRow, cursorShown);

    m_scrollbar->SetPos(float(AddClamped(int64_t(m_model.width) - kListBarSize, ox)), float(oy));
    m_scrollbar->SetModelSoundName(partsound::kCursorOn, Owner().GetSoundName(partsound::kCursorOn));
    m_scrollbar->SetModelSoundName(partsound::kClick, Owner().GetSoundName(partsound::kClick));

    // Scrolls only for a selection made through Select, and by the least amount needed. With top
    // 3, 9 rows in view and item 12 selected, the new position is 12 - 9 + 1 = 4, which makes 12
    // the last row shown.
    if (m_model.selected != m_lastSelected && m_bringIntoView && bar) {
        if (m_model.selected < top)
            bar->Model().SetScrollPos(m_model.selected);
        else if (m_model.selected >= last)
            bar->Model().SetScrollPos(ListClampToInt(int64_t(m_model.selected) - inView + 1));
    }
    // Cleared even when no scrolling was needed, so a request does not carry over to a later
    // change of the selection.
    m_bringIntoView = false;
    m_lastSelected = m_model.selected;

    m_background->SetPos(float(ox), float(oy));
    const int32_t marginX = std::clamp(m_model.marginX, 0, std::max(m_model.width / 2, 0));
    const int32_t marginY = std::clamp(m_model.marginY, 0, std::max(m_model.height / 2, 0));
    for (size_t i = 0; i < m_rows.size(); ++i) {
        CGUIComponent& row = *m_rows[i];
        auto* view = dynamic_cast<CGUIPartsView*>(row.GetView());
        // Rows past the last item receive the empty string from GetItemText, which wipes the text
        // they showed before.
        if (count > 0 && view)
            view->SetText(ShownTextOf(m_model.GetItemText(ListClampToInt(int64_t(top) + int64_t(i))), m_rowArea), 1);
        row.SetPos(float(AddClamped(marginX, ox)), float(int64_t(i) * rowHeight + oy + marginY));
        row.SetModelValue(&CGUIModel::OnCursorPassThrough, true);
    }
    // The bar's position overrides the model's, so Save stores what is on screen. A moved bar also
    // raises changed here, and the next Update rebuilds.
    m_model.SetScrollPos(top);
}

void CGUIListBoxView::FollowMouse(double left, double top, int32_t firstItem) {
    int32_t x = 0, y = 0;
    const double bottom = top + double(m_rows.size()) * RowHeight();
    if (Children().IsHovered() && GetCursorViewPos(x, y) && left <= x && x <= left + m_model.width - kListBarSize &&
        top <= y && y <= bottom) {
        const int32_t row = ListRowAt(double(y) - top, RowHeight(), firstItem);
        // At the very bottom edge the computed row can lie past the last item; the cursor row then
        // stays as it was. Only a pointer outside the rows, or over the scroll bar, resets it to
        // -1.
        if (row < m_model.GetItemCount()) m_cursorRow = row;
        return;
    }
    m_cursorRow = -1;
}

void CGUIListBoxView::SetScrollPos(int32_t position) {
    // The scroll bar takes the position within the current items, not
    // within what it held before they changed.
    FitScrollbar();
    if (CGUIScrollbarView* bar = Scrollbar()) bar->Model().SetScrollPos(position);
    m_model.SetScrollPos(position);
}

void CGUIListBoxView::SetCursorRow(int32_t index) {
    // Stops Synchronise from following the mouse until the mouse moves over the background again.
    m_keyboardCursor = true;
    const int32_t count = m_model.GetItemCount();
    m_cursorRow = count == 0 ? 0 : std::clamp(index, 0, count - 1);
    FitScrollbar();
    CGUIScrollbarView* bar = Scrollbar();
    if (!bar) return;
    const int32_t top = bar->Model().position;
    const int32_t inView = RowsInView();
    // Moves the bar only when the row is out of view: a row above becomes the top one, a row below
    // the last one in view.
    if (m_cursorRow < top)
        bar->Model().SetScrollPos(m_cursorRow);
    else if (m_cursorRow >= int64_t(top) + inView)
        bar->Model().SetScrollPos(ListClampToInt(int64_t(m_cursorRow) - inView + 1));
}

void CGUIListBoxView::Select(int32_t index) {
    m_bringIntoView = true;
    m_model.SelectItem(index);
    m_cursorRow = index;
    // The event carries the index as the model clamped it: Select(99) on three items reports 2. It
    // is sent even when the selection did not change.
    SSelectedEventArgs selected(m_model.selected);
    Subject().Notify(&selected, nullptr);
}

bool CGUIListBoxView::LoadModel(int32_t version, fileimage::CFileImageAnalyser& reader) {
    Subject().SetCreated();
    return m_model.Load(version, reader) && TakeLoadedModel();
}

bool CGUIListBoxView::ReadModelEX(const common::CEXTreeReader& tree) {
    Subject().SetCreated();
    return m_model.LoadEX(tree) && TakeLoadedModel();
}

bool CGUIListBoxView::TakeLoadedModel() {
    // Makes the loaded selection count as already seen, so the next pass does not scroll away from
    // the saved position. The bar is fitted to the loaded items before that position is applied.
    m_lastSelected = m_model.selected;
    FitScrollbar();
    if (CGUIScrollbarView* bar = Scrollbar()) bar->Model().SetScrollPos(m_model.scrollPos);
    return true;
}

bool CGUIListBoxView::HandleEvent(IEventSender* sender, IEventArgs* args) {
    switch (args->GetType()) {
    case guievent::kMouseMove:
        // Movement over other children, such as the scroll bar, leaves the keyboard cursor in
        // charge.
        if (sender == static_cast<IEventSender*>(m_background)) m_keyboardCursor = false;
        break;
    case guievent::kMouseWheel:
        if (CGUIScrollbarView* bar = Scrollbar()) {
            const auto& wheel = static_cast<const SMouseWheelEventArgs&>(*args);
            // Notches toward the user move the rows up, three a notch.
            const int64_t notches = std::clamp<int64_t>(int64_t(wheel.values[1]) - wheel.values[0], -1000000, 1000000);
            // From position 5, a difference of 1 moves to 8 and a difference of -1 to 2. The sum
            // is 64-bit and is clamped before it is handed over.
            bar->Model().SetScrollPos(ListClampToInt(bar->Model().position + notches * 3));
        }
        break;
    case guievent::kMouseClick: {
        const auto& click = static_cast<const SMouseClickEventArgs&>(*args);
        OnClick(click.values[0], click.values[1], click.values[2]);
        break;
    }
    default: break;
    }
    return true;
}

void CGUIListBoxView::OnClick(int32_t x, int32_t y, int32_t key) {
    if (key != 1 && key != 2) return;
    int32_t ox = 0, oy = 0;
    OwnerOriginOffset(ox, oy);
    float sx = 0.0f, sy = 0.0f;
    Owner().GetScreenPos(sx, sy);
    const double x0 = ListScreenCoord(sx) + ox;
    const double y0 = ListScreenCoord(sy) + oy;
    CGUIScrollbarView* bar = Scrollbar();
    const int32_t barWidth = bar ? bar->Model().width : kListBarSize;
    const double bottom = y0 + double(RowHeight()) * double(m_rows.size());
    // Coordinates are on the screen, so the box's own screen position and origin are taken into
    // account. The strip under the scroll bar is left out, using the bar's current width.
    if (x < x0 || x > x0 + m_model.width - barWidth || y < y0 || y > bottom) return;
    const int32_t row = ListRowAt(double(y) - y0, RowHeight(), bar ? bar->Model().position : 0);
    // Needed besides the area test: a click exactly on the bottom edge gives the row after the
    // last one built, which may not exist.
    if (row < 0 || row >= m_model.GetItemCount()) return;
    // m_bringIntoView is not raised here, so a click does not by itself scroll the list. Clicking
    // the selected row again still sends the event.
    m_model.SelectItem(row);
    m_cursorRow = row;
    SSelectedEventArgs selected(m_model.selected);
    Subject().Notify(&selected, nullptr);
}

void RegisterListBoxView() {
    RegisterControlViewType(viewtype::kListBox, TSelfLoadingViewType<CGUIListBoxView>::Entry());
}

}  // namespace partsengine
