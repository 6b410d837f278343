/*
 * Shows a slider bar as a background strip with two bars over one model: a movable bar while there
 * is a range and a disabled one when the range is 0. Both bars are built whenever the model is
 * marked changed, and every update then picks which to show from the current range. Mouse events
 * on the strip or the movable bar change the model's rate, from which a later visible update
 * places the bar and reports the move. The bar length from the last rebuild is shared by placing
 * and dragging.
 */
#include "parts/controls/slider_bar_view.h"

#include <algorithm>

#include "parts/controls/bar_view_support.h"
#include "parts/controls/bar_view_type.h"
#include "parts/controls/control_texts.h"
#include "parts/controls/plain_cg.h"
#include "parts/controls/scroll_amounts.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"

namespace partsengine {

namespace {

EPlainCGRoutine SliderBarRoutine(int32_t state, bool disabled) {
    // Disabled wins over the state, so state 1 gives the disabled look here and the raised look
    // otherwise.
    if (disabled) return EPlainCGRoutine::Disabled;
    return state == 3 ? EPlainCGRoutine::Pressed : state == 2 ? EPlainCGRoutine::Highlight : EPlainCGRoutine::Raised;
}

}  // namespace

CGUISliderBarView::CGUISliderBarView(CGUIComponent& owner) : TGUIBarView(owner, viewtype::kVSliderBar) {
    m_background = AddChild();
    m_bar = AddChild();
    m_disabledBar = AddChild();
}

void CGUISliderBarView::Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) {
    if (GrowBar(m_model.length, m_model.width, m_vertical, growWidth, growHeight)) m_model.changed = true;
    Children().UpdateHover();
    // A linked size read before the build, so that the frame shows it.
    FollowSizeLinks();
    if (m_model.changed) {
        m_model.changed = false;
        // Comes before the build steps because they take the bar's size from it and hide a bar of
        // length 0 or less.
        m_barLength = ComputeBarLength();
        BuildBarStates();
        BuildDisabledBar();
        BuildBackground();
    }
    SyncLinkedValues(drawState);
    Children().UpdateChildren(time, drawState, growWidth, growHeight);
    // Its pictures are shown: the flats its load held for them go with them.
    m_model.heldFlats.clear();
    RaiseCreated();
}

int32_t CGUISliderBarView::ComputeBarLength() {
    int32_t length = 0;
    // Checked before the range, unlike in the scroll bar, since the disabled bar has to match its
    // picture even when nothing can slide.
    if (GetNamedPictureLength(Context(), StatePartName(m_model.GetBarFlatName(), 1, false),
                              StatePartName(m_model.GetBarCGName(), 1, false), m_vertical, length))
        return length;
    // With no range there is no proportion to draw, but the disabled bar still needs a size, so it
    // gets the least length instead of 0.
    if (m_model.GetRange() == 0) return m_minBarLength;
    // The whole length is the track here, as no buttons take a part of it.
    return DrawnBarLength(m_model.length, m_model.total, m_model.display, m_minBarLength);
}

void CGUISliderBarView::BuildBarStates() {
    PreparePartsChild(*m_bar);
    if (m_barLength <= 0) {
        m_bar->SetModelValue(&CGUIModel::Show, false);
        return;
    }
    for (int32_t state = 1; state <= 3; ++state) BuildBarState(*m_bar, state, false);
}

void CGUISliderBarView::BuildDisabledBar() {
    PreparePartsChild(*m_disabledBar);
    if (m_barLength <= 0) {
        m_disabledBar->SetModelValue(&CGUIModel::Show, false);
        return;
    }
    // One state is enough for the disabled bar. It is built whatever the range is, so a range that
    // later falls to 0 can show it without a rebuild.
    BuildBarState(*m_disabledBar, 1, true);
}

void CGUISliderBarView::BuildBarState(CGUIComponent& target, int32_t state, bool disabled) {
    auto* view = dynamic_cast<CGUIPartsView*>(target.GetView());
    if (!view) return;
    if (ShowNamedPicture(Context(), *view, StatePartName(m_model.GetBarFlatName(), state, disabled),
                         StatePartName(m_model.GetBarCGName(), state, disabled), state))
        return;
    // The bar length runs along the sliding axis and the model's width across it: a length of 40
    // and a width of 16 paint 16 by 40 when vertical and 40 by 16 when horizontal.
    PaintPlainBar(*view, SliderBarRoutine(state, disabled), disabled ? 200 : 150,
                  m_vertical ? m_model.width : m_barLength, m_vertical ? m_barLength : m_model.width, state);
}

void CGUISliderBarView::BuildBackground() {
    PreparePartsChild(*m_background);
    int32_t w = 0, h = 0;
    GetSize(w, h, 1);
    BuildTrack(Context(), *m_background, m_model.GetBackgroundFlatName(), m_model.GetBackgroundCGName(), w, h);
}

void CGUISliderBarView::SyncLinkedValues(const SDrawState& drawState) {
    FollowSizeLinks();
    const int32_t range = m_model.GetRange();
    // These flags are set even while the slider is hidden, so the right bar is ready when it
    // appears; the steps after the visibility test are not needed until then.
    m_bar->SetModelValue(&CGUIModel::Show, range > 0);
    m_disabledBar->SetModelValue(&CGUIModel::Show, range == 0);
    if (!drawState.Visible) return;
    LayoutChildren();
    Children().ForEachChild([this](CGUIComponent& child) { CopyOwnerSettings(Owner(), child); });
    ReportMove(range);
}

void CGUISliderBarView::LayoutChildren() {
    // The offset applies to the movable bar alone. For a vertical slider with origin (5, 10) and
    // an offset of 30, the bar goes to (5, 40), while the strip and the disabled bar stay at (5,
    // 10).
    const int32_t offset = BarOffset(m_model.length, m_barLength, m_model.rate);
    int32_t ox = 0, oy = 0;
    OwnerOriginOffset(ox, oy);
    const float x = float(ox), y = float(oy);
    if (m_vertical)
        m_bar->SetPos(x, float(int64_t(oy) + offset));
    else
        m_bar->SetPos(float(int64_t(ox) + offset), y);
    m_background->SetPos(x, y);
    m_disabledBar->SetPos(x, y);
}

void CGUISliderBarView::OnEvent(IEventSender* sender, IEventArgs* args) {
    if (!args) return;
    Subject().Notify(args, sender);
    switch (args->GetType()) {
    case guievent::kKeyTrigger: OnPress(sender, KeyCodeOf(*args)); break;
    case guievent::kKeyDown: OnDrag(sender, KeyCodeOf(*args)); break;
    case guievent::kKeyUp: OnRelease(sender, KeyCodeOf(*args)); break;
    default: break;
    }
}

bool CGUISliderBarView::FromStripOrBar(IEventSender* sender) const {
    return FromBarOrTrack(sender, *m_bar, *m_background);
}

void CGUISliderBarView::OnPress(IEventSender* sender, int32_t key) {
    if (m_model.GetRange() <= 0 || key != vkey::kLeftButton || !FromStripOrBar(sender)) return;
    HoldBar(*m_bar, true);
    m_pressCoord = CursorAlong(m_vertical);
    // Pressing the strip moves the bar first and pressing the bar does not; the rate is recorded
    // after either, as the base for the drag.
    if (sender == static_cast<IEventSender*>(m_background))
        m_model.SetRate(JumpRate(m_pressCoord, *m_background, m_vertical, m_barLength, Travel()));
    m_pressRate = m_model.rate;
}

void CGUISliderBarView::OnDrag(IEventSender* sender, int32_t key) {
    if (m_model.GetRange() <= 0 || key != vkey::kLeftButton || !FromStripOrBar(sender)) return;
    // Measured from the press coordinate and rate, so repeated drag events do not add up rounding.
    // The travel is read afresh, so a length changed during the drag counts at once.
    m_model.SetRate(DragRate(CursorAlong(m_vertical), m_pressCoord, Travel(), m_pressRate));
}

void CGUISliderBarView::OnRelease(IEventSender* sender, int32_t key) {
    // Lets go of the bar even if the range has fallen to 0 since the press.
    if (key == vkey::kLeftButton && FromStripOrBar(sender)) HoldBar(*m_bar, false);
}

int32_t CGUISliderBarView::Travel() const {
    // The pixels the bar can move: a length of 200 and a bar of 40 give 160. The clamp only fits
    // the result into 32 bits, so a bar picture longer than the slider gives a negative travel,
    // such as 30 less 40 giving -10, and the rate helpers receive it as it is.
    return int32_t(std::clamp<int64_t>(int64_t(m_model.length) - m_barLength, INT32_MIN, INT32_MAX));
}

void RegisterSliderBarView() {
    TBarViewType<CGUISliderBarView>::Register(viewtype::kVSliderBar, viewtype::kHSliderBar);
}

}  // namespace partsengine
