/*
 * Runs a combo box out of four child components: a frame, a text label, a drop button and a list
 * box that is shown or hidden to open and close. Update rebuilds the children from the model when
 * it has changed, then places them, updates them and takes the list's scroll position back. Child
 * events pass through HandleEvent, where Act changes the model and the list before the owner's
 * observers are told. A choice made in the list comes back as a kSelected event, which closes the
 * list and sets the selected index and text.
 */
#include "parts/controls/combo_box_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "parts/controls/button_view.h"
#include "parts/controls/control_view_type.h"
#include "parts/controls/shown_text.h"
#include "parts/controls/list_box_view.h"
#include "parts/controls/state_pictures.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_host.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/text_line_sprite.h"

namespace partsengine {

namespace {

constexpr int32_t kComboTextSpriteKind = 21;
// The drop-down button's width, cut off the frame's right end.
constexpr int32_t kComboButtonWidth = 16;
// Below the box from its lower left corner, or above it standing on its
// upper left corner.
constexpr uint8_t kComboListBelow = 1;
constexpr uint8_t kComboListAbove = 7;

// Sums are made in 64 bits and cut to the int32_t range here, so extreme saved values cannot
// overflow.
int32_t ComboClampToInt(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

}  // namespace

// The frame and label get their parts views later, in Rebuild; the model starts as changed, so the
// first Update does it. The list starts hidden.
CGUIComboBoxView::CGUIComboBoxView(CGUIComponent& owner) : CGUIControlView(owner, viewtype::kComboBox) {
    m_frame = AddChild();
    m_label = AddChild();
    m_dropButton = AddChild();
    m_list = AddChild();
    m_dropButton->CreateView(viewtype::kButton, 1);
    m_list->CreateView(viewtype::kListBox, 1);
    Close();
}

// Null when the list child holds no list box view, so callers test the result before use.
CGUIListBoxView* CGUIComboBoxView::List() const {
    return dynamic_cast<CGUIListBoxView*>(m_list->GetListBoxView());
}

void CGUIComboBoxView::Open() { m_list->SetModelValue(&CGUIModel::Show, true); }
void CGUIComboBoxView::Close() { m_list->SetModelValue(&CGUIModel::Show, false); }

// Both flags count: a list with Show set but ShowOnEditor cleared is treated as closed.
bool CGUIComboBoxView::IsOpen() const {
    const CGUIModel& m = std::as_const(*m_list).GetModel();
    return m.Show && m.ShowOnEditor;
}

// Held between 0 and half the box: a width of 200 allows at most 100. The inner max keeps the
// upper limit from going below 0, which std::clamp does not allow.
int32_t CGUIComboBoxView::MarginX() const { return std::clamp(m_model.marginX, 0, std::max(m_model.width / 2, 0)); }
int32_t CGUIComboBoxView::MarginY() const { return std::clamp(m_model.marginY, 0, std::max(m_model.height / 2, 0)); }

// Fits the font to the box's height, so the model's own size matters only by being odd or even.
// With height 16, vertical margin 2 and a text margin of 0, size 16 gives 16 + 16 - 4 - 16 = 12,
// and size 15 gives 15 + 16 - 4 - 16 = 11.
textsurface::CTextSurfaceProperty CGUIComboBoxView::LabelProperty() const {
    textsurface::CTextSurfaceProperty property = m_model.textProperty;
    const int64_t size = property.GetSize();
    const int64_t even = size % 2 == 0 ? size : size + 1;
    const int64_t fitted = size + m_model.height - 2 * (int64_t(property.GetMargin()) + MarginY()) - even;
    // A box too low for its margins would give the text no size at all.
    property.SetSize(ComboClampToInt(std::max<int64_t>(fitted, 1)));
    return property;
}

// The order matters: Rebuild comes before the layout, which needs the list's height, and the
// scroll position is read only after the children had their update.
void CGUIComboBoxView::Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) {
    const int32_t w = AddClamped(m_model.width, growWidth);
    const int32_t h = AddClamped(m_model.height, growHeight);
    // Growth is added to the model itself, so it builds up over the updates and is saved with the
    // box.
    if (w != m_model.width || h != m_model.height) {
        m_model.width = w;
        m_model.height = h;
        m_model.changed = true;
    }
    if (m_model.changed) Rebuild();
    LayoutChildren(drawState);
    Children().UpdateChildren(time, drawState, growWidth, growHeight);
    // The list may have been scrolled during its own update; the model follows so that a save
    // keeps the position. The raised flag brings a rebuild on the next update.
    if (CGUIListBoxView* list = List(); list && list->Model().scrollPos != m_model.listScrollPos) {
        m_model.listScrollPos = list->Model().scrollPos;
        m_model.changed = true;
    }
    Children().UpdateHover();
    RaiseCreated();
}

// The flag is cleared first, so a change made to the model while the children are built would
// still be seen by the next update.
void CGUIComboBoxView::Rebuild() {
    m_model.changed = false;
    PreparePartsChild(*m_frame);
    PreparePartsChild(*m_label);
    m_dropButton->CreateView(viewtype::kButton, 1);
    BuildFrame();
    BuildLabel();
    BuildDropButton();
    if (CGUIListBoxView* list = List()) ApplyListSettings(*list);
}

// A picture that exists is used at its own size; otherwise the frame is a white area that leaves
// room for the button, 184 wide for a box of 200.
void CGUIComboBoxView::BuildFrame() {
    auto* view = dynamic_cast<CGUIPartsView*>(m_frame->GetView());
    if (!view) return;
    view->ClearConstruction(1);
    if (CGPictureExists(m_model.cgName)) {
        view->AddConstructionCreateCGSurface(m_model.cgName, 1);
    } else {
        const int32_t w = AddClamped(m_model.width, -kComboButtonWidth);
        const int32_t h = m_model.height;
        view->AddConstructionCreatePixelOnlySurface(w, h, 1);
        view->AddConstructionBlendFill(0, 0, w, h, 255, 255, 255);
    }
    view->BuildConstruction(1);
}

void CGUIComboBoxView::BuildLabel() {
    auto* view = dynamic_cast<CGUIPartsView*>(m_label->GetView());
    if (!view) return;
    view->PrepareSprite(kComboTextSpriteKind, 1);
    view->SetTextProperty(LabelProperty(), 1);
    view->SetTextCharSpace(m_model.charSpace, 1);
    SShownTextArea area;
    // The left margin is taken off once and the button's width once: 200 - 8 - 16 = 176. The
    // height loses its margin at top and bottom: 16 - 4 = 12.
    area.width = AddClamped(int64_t(m_model.width) - MarginX(), -kComboButtonWidth);
    area.height = AddClamped(m_model.height, -2 * int64_t(MarginY()));
    area.charSpace = m_model.charSpace;
    area.cellHeight = LabelProperty().GetCellSize();
    area.most = kMostShownChars;
    view->SetTextSurfaceArea(0, 0, area.width, area.height, 1);
    // A saved caption may be of any length; the label lays out what it shows.
    view->SetText(ShownTextOf(m_model.text, area), 1);
}

void CGUIComboBoxView::BuildDropButton() {
    auto* button = dynamic_cast<CGUIButtonView*>(m_dropButton->GetView());
    if (!button) return;
    CGUIButtonModel& m = button->Model();
    m.SetSize(kComboButtonWidth, m_model.height);
    // Set by hand because SetSize may find the same size and leave the flag alone.
    m.changed = true;
    // The button's model keeps pointers to members of this view, so they have to live as long as
    // the button uses them.
    m.normalProcedure = &m_arrowNormal;
    m.cursorOnProcedure = &m_arrowCursorOn;
    m.pressedProcedure = &m_arrowPressed;
}

// Leaves out the scroll position, the items and the selection, which ApplyModelToList hands over;
// a plain rebuild therefore does not disturb what the list shows.
void CGUIComboBoxView::ApplyListSettings(CGUIListBoxView& list) {
    CGUIListBoxModel& m = list.Model();
    m.SetSize(m_model.width, m_model.listHeight);
    m.SetRowHeight(m_model.listRowHeight);
    m.SetMargin(m_model.listMarginX, m_model.listMarginY);
    m.SetTextProperty(m_model.listTextProperty);
    m.SetCharSpace(m_model.listCharSpace);
}

// Does nothing while the box is not visible, so the children keep their last places and flags.
void CGUIComboBoxView::LayoutChildren(const SDrawState& drawState) {
    if (!drawState.Visible) return;
    int32_t x = 0, y = 0;
    OwnerOriginOffset(x, y);
    const CGUIModel& owner = std::as_const(Owner()).GetModel();
    // The label is the exception for the pass-through flag, as its own value is set further down.
    Children().ForEachChild([&owner, this](CGUIComponent& child) {
        TakeOwnerFlags(owner, child, kOwnerMipMap | (&child == m_label ? kOwnerOwnPassThrough : 0u));
    });
    const auto sounds = [this](CGUIComponent& child) {
        child.SetModelSoundName(partsound::kCursorOn, Owner().GetSoundName(partsound::kCursorOn));
        child.SetModelSoundName(partsound::kClick, Owner().GetSoundName(partsound::kClick));
    };
    m_frame->SetPos(float(x), float(y));
    m_frame->SetModelValue(&CGUIModel::Clickable, true);
    sounds(*m_frame);
    m_frame->SetModelMultiplyColor(HasFocus() ? common::SColor(200, 200, 255, 255)
                                                    : common::SColor(255, 255, 255, 255));

    m_label->SetPos(float(AddClamped(x, MarginX())), float(AddClamped(y, MarginY())));
    // Clicks on the text reach the frame.
    m_label->SetModelValue(&CGUIModel::OnCursorPassThrough, true);

    m_dropButton->SetPos(float(AddClamped(int64_t(x) + m_model.width, -kComboButtonWidth)), float(y));
    sounds(*m_dropButton);

    float sx = 0.0f, sy = 0.0f;
    Owner().GetScreenPos(sx, sy);
    // A float that is not finite or is out of range cannot be converted to an integer with a
    // defined result, so it becomes 0 or is cut first.
    const int64_t screenY = std::isfinite(sy) ? int64_t(std::clamp(sy, -2e9f, 2e9f)) : 0;
    const int64_t listHeight = m_list->GetView() ? m_list->GetView()->GetHeight(1) : 0;
    const int64_t bottom = screenY + listHeight + y + m_model.height;
    const int64_t screenHeight = GetViewSize().height;
    // The list opens below only if its lower end stays above the screen's. For a box 16 high at
    // screen height 500, no origin offset and a list of 150, the end is 666: below on a screen of
    // 720, above on one of 600. An exact fit goes above.
    if (screenHeight > bottom) {
        m_list->SetModelValue(&CGUIModel::OriginType, kComboListBelow);
        m_list->SetPos(float(x), float(AddClamped(y, m_model.height)));
    } else {
        m_list->SetModelValue(&CGUIModel::OriginType, kComboListAbove);
        m_list->SetPos(float(x), float(y));
    }
}

void CGUIComboBoxView::EndTextInput() { Close(); }

void CGUIComboBoxView::CollectInputTargets(std::vector<CPartsController*>& list,
                                           std::vector<CPartsController*>& secondList, bool second) {
    for (CGUIComponent* child : {m_frame, m_label, m_dropButton})
        if (CGUIView* view = child->GetView()) view->CollectInputTargets(list, secondList, second);
    // The list is always collected with second set, whatever the caller passed, unlike the other
    // three children.
    if (CGUIView* view = m_list->GetView()) view->CollectInputTargets(list, secondList, true);
}

// The subject is marked as created even if the load then fails; in that case the list is not
// touched and keeps its former content.
bool CGUIComboBoxView::LoadModel(int32_t, fileimage::CFileImageAnalyser& reader) {
    Subject().SetCreated();
    if (!m_model.Load(reader)) return false;
    ApplyModelToList();
    return true;
}

bool CGUIComboBoxView::ReadModelEX(const common::CEXTreeReader& tree) {
    Subject().SetCreated();
    if (!m_model.ReadEX(tree)) return false;
    ApplyModelToList();
    return true;
}

// Brings the list in line with a model just read. The list's kSelected event writes the index and
// text back into the model, so both are held in locals here and put back at the end.
void CGUIComboBoxView::ApplyModelToList() {
    const std::string text = m_model.text;
    CGUIListBoxView* list = List();
    if (!list) return;
    ApplyListSettings(*list);
    list->SetScrollPos(m_model.listScrollPos);
    const int32_t selected = m_model.selectedIndex;
    list->Select(selected);
    list->Model().items = m_model.items;
    list->Model().changed = true;
    // Given before the items were in place, the position was cut to the
    // empty list's range; the scroll bar takes it again within the items.
    list->SetScrollPos(m_model.listScrollPos);
    // The index is clamped against the items just read, and the list is given the raw one. The
    // text goes last, since a saved caption need not match the selected item.
    m_model.SetSelectedIndex(selected);
    list->Select(selected);
    m_model.SetText(text);
}

// The list's charge is added to the box's own with a sum that stops at the limit instead of
// wrapping round; without a list it adds 0.
int64_t CGUIComboBoxView::DrawCharge() {
    CGUIListBoxView* list = List();
    return SaturatingSum(CGUIControlView::DrawCharge(), list ? list->DrawCharge() : 0);
}

// Empties the model and the list together; the box's text and the model's selected index stay as
// they were.
void CGUIComboBoxView::ClearItems() {
    m_model.items.clear();
    m_model.changed = true;
    if (CGUIListBoxView* list = List()) list->Model().ClearItems();
}

void CGUIComboBoxView::SelectIndex(int32_t index) {
    m_model.SetSelectedIndex(index);
    if (CGUIListBoxView* list = List()) list->Select(index);
}

// Act runs first, so observers of the owner find the model already updated. Events Act does not
// know are still passed on, but with a null sender.
bool CGUIComboBoxView::HandleEvent(IEventSender* sender, IEventArgs* args) {
    const bool withSender = Act(sender, args);
    Subject().Notify(args, withSender ? sender : nullptr);
    return false;
}

bool CGUIComboBoxView::Act(IEventSender* sender, IEventArgs* args) {
    CGUIListBoxView* list = List();
    switch (args->GetType()) {
    case guievent::kMouseWheel:
        if (!IsOpen() && list) {
            const auto& wheel = static_cast<const SMouseWheelEventArgs&>(*args);
            // Wheel steps move the selection without opening the list: from index 3, values of 1
            // and 0 give 2, and 0 and 1 give 4. With nothing selected (-1), a step up gives 0, the
            // first item.
            list->Select(ComboClampToInt(
                std::max<int64_t>(0, int64_t(m_model.selectedIndex) - wheel.values[0] + wheel.values[1])));
        }
        return true;
    case guievent::kMouseClick:
        if (sender != static_cast<IEventSender*>(m_dropButton) && sender != static_cast<IEventSender*>(m_frame))
            return true;
        // A click on the frame or button toggles the list, and an empty box never opens one.
        if (m_model.GetItemCount() == 0 || IsOpen()) {
            Close();
        } else if (list) {
            // Select comes before Open because a kSelected event from the list closes it again.
            list->Select(m_model.selectedIndex);
            Open();
        }
        return true;
    case guievent::kKeyTrigger: {
        const int32_t key = static_cast<const SKeyTriggerEventArgs&>(*args).values[0];
        // Enter only asks the list to select its cursor row; closing and taking over the text
        // happen when the kSelected event arrives.
        if (key == vkey::kEnter && IsOpen() && list)
            list->Select(list->GetCursorRow());
        else if (key == vkey::kEscape)
            Close();
        return true;
    }
    case guievent::kKeyPress: {
        const int32_t key = static_cast<const SKeyPressEventArgs&>(*args).values[0];
        // An empty box opens no list, as a click on it does not: Enter on an
        // empty list would select nothing and wipe the box's text.
        if ((key == vkey::kUp || key == vkey::kDown) && list && m_model.GetItemCount() != 0) {
            // The first press on a closed box puts the cursor on the selected row and opens the
            // list; only later presses move it by a row.
            if (IsOpen())
                list->SetCursorRow(ComboClampToInt(int64_t(list->GetCursorRow()) + (key == vkey::kUp ? -1 : 1)));
            else
                list->SetCursorRow(m_model.selectedIndex);
            Open();
        }
        return true;
    }
    case guievent::kSelected:
        if (sender == static_cast<IEventSender*>(m_list) && list) {
            const int32_t index = static_cast<const SSelectedEventArgs&>(*args).values[0];
            // The index is clamped in the model, while the text is looked up in the list by the
            // index the event brought.
            Close();
            m_model.SetSelectedIndex(index);
            m_model.SetText(list->Model().GetItemText(index));
        }
        return true;
    default:
        return false;
    }
}

// Has to run before a combo box view is asked for by its type.
void RegisterComboBoxView() {
    RegisterControlViewType(viewtype::kComboBox, TSelfLoadingViewType<CGUIComboBoxView>::Entry());
}

}  // namespace partsengine
