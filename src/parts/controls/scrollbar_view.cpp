/*
 * Turns the scroll bar model into four child components, and mouse events on those children back
 * into model changes. An update rebuilds the buttons, bar and track only while the model is marked
 * changed, but places the children on every visible update. The press, drag and repeat handlers
 * write just the model's rate or position, and a later update moves the bar to match. The bar
 * length is worked out first in a rebuild, because building, placing and the drag arithmetic all
 * read it.
 */
#include "parts/controls/scrollbar_view.h"

#include <algorithm>

#include "parts/controls/bar_texts.h"
#include "parts/controls/bar_view_support.h"
#include "parts/controls/bar_view_type.h"
#include "parts/controls/button_view.h"
#include "parts/controls/scroll_amounts.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"

namespace partsengine {

namespace {

}  // namespace

CGUIScrollbarView::CGUIScrollbarView(CGUIComponent& owner) : TGUIBarView(owner, viewtype::kVScrollbar) {
    m_background = AddChild();
    m_prev = AddChild();
    m_next = AddChild();
    m_bar = AddChild();
    SetVertical();
}

void CGUIScrollbarView::SetVertical() {
    m_vertical = true;
    const EPlainCGRoutine routines[8] = {
        EPlainCGRoutine::RaisedUp,    EPlainCGRoutine::HighlightUp,  EPlainCGRoutine::PressedUp,
        EPlainCGRoutine::DisabledUp,  EPlainCGRoutine::RaisedDown,   EPlainCGRoutine::HighlightDown,
        EPlainCGRoutine::PressedDown, EPlainCGRoutine::DisabledDown,
    };
    // The order of the table is fixed by BuildButton, which takes four neighbouring entries as
    // normal, cursor over, down and disabled: 0 to 3 serve the previous button and 4 to 7 the next
    // one.
    for (int32_t i = 0; i < 8; ++i) m_plain[i].SetRoutine(routines[i]);
    m_model.SetButtonNames(true);
}

void CGUIScrollbarView::SetHorizontal() {
    m_vertical = false;
    const EPlainCGRoutine routines[8] = {
        EPlainCGRoutine::RaisedLeft,   EPlainCGRoutine::HighlightLeft, EPlainCGRoutine::PressedLeft,
        EPlainCGRoutine::DisabledLeft, EPlainCGRoutine::RaisedRight,   EPlainCGRoutine::HighlightRight,
        EPlainCGRoutine::PressedRight, EPlainCGRoutine::DisabledRight,
    };
    for (int32_t i = 0; i < 8; ++i) m_plain[i].SetRoutine(routines[i]);
    m_model.SetButtonNames(false);
}

int32_t CGUIScrollbarView::GetTrack() const {
    // The first subtraction is done in 64 bits so that extreme sizes from a saved state cannot
    // overflow it. A length of 200 with buttons of 20 and 30 leaves a track of 150.
    return AddClamped(int64_t(m_model.length) - m_model.prevSize, -int64_t(m_model.nextSize));
}

void CGUIScrollbarView::Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) {
    // Growth alters the length or width the children were built from, so it has to force a
    // rebuild.
    if (GrowBar(m_model.length, m_model.width, m_vertical, growWidth, growHeight)) m_model.changed = true;
    Children().UpdateHover();
    // A linked size read before the build, so that the frame shows it.
    FollowSizeLinks();
    if (m_model.changed) {
        // Cleared before the build, so that a change marked while building is kept for the next
        // update.
        m_model.changed = false;
        m_barLength = ComputeBarLength();
        BuildButton(*m_prev, m_model.prevSize, m_model.GetPrevButtonCGName(), m_model.GetPrevButtonFlatName(),
                    &m_plain[0]);
        BuildButton(*m_next, m_model.nextSize, m_model.GetNextButtonCGName(), m_model.GetNextButtonFlatName(),
                    &m_plain[4]);
        BuildBar();
        BuildBackground();
    }
    // Runs whether or not anything was rebuilt, so a position moved by an event handler shows
    // without a rebuild, and before the children update, so that they do so at their new places.
    Synchronise(drawState);
    Children().UpdateChildren(time, drawState, growWidth, growHeight);
    // Its pictures are shown: the flats its load held for them go with them.
    m_model.heldFlats.clear();
    RaiseCreated();
}

int32_t CGUIScrollbarView::ComputeBarLength() {
    // Without a range there is nothing to scroll, and the 0 makes BuildBar hide the bar.
    if (m_model.GetRange() == 0) return 0;
    int32_t length = 0;
    // A named picture sets the length by its own size, whatever the amounts are. Only state 1 is
    // measured, and its length then serves all three states in placing and dragging.
    if (GetNamedPictureLength(Context(), StatePartName(m_model.GetBarFlatName(), 1, false),
                              StatePartName(m_model.GetBarCGName(), 1, false), m_vertical, length))
        return length;
    return DrawnBarLength(GetTrack(), m_model.total, m_model.display, m_minBarLength);
}

void CGUIScrollbarView::BuildButton(CGUIComponent& child, int32_t size, const std::string& cgName,
                                    const std::string& flatName, CGUIPlainCG* plain) {
    child.CreateView(viewtype::kButton, 1);
    auto* button = dynamic_cast<CGUIButtonView*>(child.GetView());
    if (!button) return;
    CGUIButtonModel& model = button->Model();
    // A button of size 0 is hidden and keeps the size it had.
    if (size != 0) {
        // The size runs along the scrolling axis and the model's width across it: width 16 and
        // size 20 give a 16 by 20 button when vertical and 20 by 16 when horizontal.
        if (m_vertical)
            model.SetSize(m_model.width, size);
        else
            model.SetSize(size, m_model.width);
    }
    model.SetEnabled(m_model.GetRange() > 0);
    model.SetCGName(cgName);
    model.SetFlatName(flatName);
    // The button model keeps addresses inside m_plain, not copies, so that array must stay in
    // place for as long as the button can use them.
    model.normalProcedure = &plain[0];
    model.cursorOnProcedure = &plain[1];
    model.pressedProcedure = &plain[2];
    model.disabledProcedure = &plain[3];
    model.changed = true;
}

void CGUIScrollbarView::BuildBar() {
    PreparePartsChild(*m_bar);
    if (m_barLength <= 0) {
        m_bar->SetModelValue(&CGUIModel::Show, false);
        return;
    }
    for (int32_t state = 1; state <= 3; ++state) BuildBarState(state);
}

void CGUIScrollbarView::BuildBarState(int32_t state) {
    auto* view = dynamic_cast<CGUIPartsView*>(m_bar->GetView());
    // The test for a missing view comes first because the picture call dereferences it. When a
    // named picture is shown the state is finished, and the plain painting below is the fallback.
    if (!view || ShowNamedPicture(Context(), *view, StatePartName(m_model.GetBarFlatName(), state, false),
                                  StatePartName(m_model.GetBarCGName(), state, false), state))
        return;
    const EPlainCGRoutine routine = state == 3   ? EPlainCGRoutine::Pressed
                                    : state == 2 ? EPlainCGRoutine::Highlight
                                                 : EPlainCGRoutine::Raised;
    PaintPlainBar(*view, routine, 150, m_vertical ? m_model.width : m_barLength,
                  m_vertical ? m_barLength : m_model.width, state);
}

void CGUIScrollbarView::BuildBackground() {
    PreparePartsChild(*m_background);
    // The background covers just the stretch between the buttons, not the whole length.
    const int32_t track = GetTrack();
    BuildTrack(Context(), *m_background, m_model.GetBackgroundFlatName(), m_model.GetBackgroundCGName(),
               m_vertical ? m_model.width : track, m_vertical ? track : m_model.width);
}

void CGUIScrollbarView::Synchronise(const SDrawState& drawState) {
    FollowSizeLinks();
    // Read after the size links are followed, so that showing the bar and reporting the move both
    // use the current amounts.
    const int32_t range = m_model.GetRange();
    m_prev->SetModelValue(&CGUIModel::Show, m_model.prevSize != 0);
    m_next->SetModelValue(&CGUIModel::Show, m_model.nextSize != 0);
    m_bar->SetModelValue(&CGUIModel::Show, range > 0);
    // The show flags above are kept up to date even while hidden; placing, copying settings and
    // reporting wait until the scroll bar is visible.
    if (!drawState.Visible) return;
    PlaceChildren();
    const std::string clickSound = Owner().GetSoundName(partsound::kClick);
    Children().ForEachChild([this](CGUIComponent& child) { CopyOwnerSettings(Owner(), child); });
    // Set after the owner's settings are copied, so the buttons end up with the owner's click
    // sound whatever the copying did.
    m_prev->SetModelSoundName(partsound::kClick, clickSound);
    m_next->SetModelSoundName(partsound::kClick, clickSound);
    ReportMove(range);
}

void CGUIScrollbarView::PlaceChildren() {
    int32_t ox = 0, oy = 0;
    OwnerOriginOffset(ox, oy);
    const int64_t along = m_vertical ? oy : ox;
    const float across = float(m_vertical ? ox : oy);
    const int32_t thumb = BarOffset(GetTrack(), m_barLength, m_model.rate);
    const auto place = [this, across](CGUIComponent& child, int64_t at) {
        const float a = float(AddClamped(at, 0));
        if (m_vertical)
            child.SetPos(across, a);
        else
            child.SetPos(a, across);
    };
    // With an origin of 0, a length of 200, both buttons 20 and a thumb offset of 30, the previous
    // button lies at 0, the track at 20, the bar at 50 and the next button at 180. The sums are
    // 64-bit until the lambda clamps them.
    place(*m_prev, along);
    place(*m_next, along + m_model.length - m_model.nextSize);
    place(*m_bar, along + m_model.prevSize + thumb);
    place(*m_background, along + m_model.prevSize);
}

void CGUIScrollbarView::OnEvent(IEventSender* sender, IEventArgs* args) {
    if (!args) return;
    Subject().Notify(args, sender);
    switch (args->GetType()) {
    case guievent::kKeyTrigger: OnPress(sender, KeyCodeOf(*args)); break;
    case guievent::kKeyDown: OnDrag(sender, KeyCodeOf(*args)); break;
    case guievent::kKeyPress: OnRepeat(sender, KeyCodeOf(*args)); break;
    case guievent::kKeyUp: OnRelease(sender, KeyCodeOf(*args)); break;
    default: break;
    }
}

bool CGUIScrollbarView::FromTrackOrBar(IEventSender* sender) const {
    return FromBarOrTrack(sender, *m_bar, *m_background);
}

void CGUIScrollbarView::OnPress(IEventSender* sender, int32_t key) {
    if (m_model.GetRange() <= 0 || key != vkey::kLeftButton || !FromTrackOrBar(sender)) return;
    HoldBar(*m_bar, true);
    m_dragStart = CursorAlong(m_vertical);
    const int32_t travel = AddClamped(GetTrack(), -int64_t(m_barLength));
    // A press on the bar itself skips the jump, so the bar does not shift under the cursor.
    if (sender == static_cast<IEventSender*>(m_background))
        m_model.SetScrollRate(JumpRate(m_dragStart, *m_background, m_vertical, m_barLength, travel));
    // Taken after the jump, so that a drag begun on the track continues from where the bar landed.
    m_dragStartRate = m_model.rate;
}

void CGUIScrollbarView::OnDrag(IEventSender* sender, int32_t key) {
    if (m_model.GetRange() <= 0 || key != vkey::kLeftButton || !FromTrackOrBar(sender)) return;
    const int32_t travel = AddClamped(GetTrack(), -int64_t(m_barLength));
    // The rate is worked out from the press, not from the previous drag event, so rounding does
    // not build up over a long drag.
    m_model.SetScrollRate(DragRate(CursorAlong(m_vertical), m_dragStart, travel, m_dragStartRate));
}

void CGUIScrollbarView::OnRepeat(IEventSender* sender, int32_t key) {
    // Unlike the drag handlers this one compares the sender directly, and a null sender is turned
    // away first. With position 10 and step 5, the previous button asks for 5 and the next for 15.
    if (key != vkey::kLeftButton || !sender) return;
    // No range test: the position is clamped.
    if (sender == static_cast<IEventSender*>(m_prev))
        m_model.SetScrollPos(AddClamped(m_model.position, -int64_t(m_model.step)));
    else if (sender == static_cast<IEventSender*>(m_next))
        m_model.SetScrollPos(AddClamped(m_model.position, m_model.step));
}

void CGUIScrollbarView::OnRelease(IEventSender* sender, int32_t key) {
    // The range is not tested, so a bar held when its range fell to 0 is still let go.
    if (key == vkey::kLeftButton && FromTrackOrBar(sender)) HoldBar(*m_bar, false);
}

void RegisterScrollbarView() {
    TBarViewType<CGUIScrollbarView>::Register(viewtype::kVScrollbar, viewtype::kHScrollbar);
}

}  // namespace partsengine
