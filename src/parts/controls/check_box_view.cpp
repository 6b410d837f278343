/*
 * Shows a check box with two parts children, a box with three state looks and a caption beside it,
 * and turns mouse and key events into state changes. Update applies growth, rebuilds when the
 * model's changed flag is up, sets the caption's visibility, lays the children out and then
 * updates them. In button mode the caption is drawn inside the box and its own child is hidden, so
 * most size and layout code asks for that mode. A release of the left button over the control
 * leads to SetChecked, which tells the observers and raises the flag for the next rebuild.
 */
#include "parts/controls/check_box_view.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "parts/controls/button_model.h"
#include "parts/controls/control_texts.h"
#include "parts/controls/control_view_type.h"
#include "parts/controls/state_pictures.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_context.h"
#include "parts/core/parts_names.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/construction_sprite.h"
#include "parts/sprites/ll_parts.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/sprite_kinds.h"
#include "parts/sprites/text_line_sprite.h"

namespace partsengine {

namespace {

// Shared by all check boxes and null until SetCheckBoxPainterMaker is called; BuildBoxState then
// adds its process step with a null painter.
CheckBoxPainterMaker g_checkBoxPainterMaker = nullptr;

// The code is the event's first variable; an event without variables gives 0.
int32_t CheckBoxKeyCode(const IEventArgs& args) {
    std::vector<CGUIMessageVariable> values;
    args.GetVariables(values);
    return values.empty() ? 0 : values[0].IntValue;
}

CGUIPartsView* CheckBoxPartsView(CGUIComponent& child) {
    child.CreateView(kPartsViewType, 1);
    return dynamic_cast<CGUIPartsView*>(child.GetView());
}

// Disabled wins over the state, and a state other than 2 or 3 counts as normal.
const std::string& CheckBoxSuffix(int32_t state, bool enabled) {
    if (!enabled) return ControlText(EControlText::SuffixDisabled);
    if (state == 2) return ControlText(EControlText::SuffixCursorOn);
    if (state == 3) return ControlText(EControlText::SuffixPressed);
    return ControlText(EControlText::SuffixNormal);
}

}  // namespace

// A checked box shows its check in one of two ways. Outside button mode it gets the mark and keeps
// the style of its state; in button mode it has no mark and looks held down: kPressed in state 1
// and kPressedCursorOn in state 2.
SCheckBoxPaint PlanCheckBoxPaint(const CGUICheckBoxModel& model, int32_t state) {
    SCheckBoxPaint paint;
    for (int32_t i = 0; i < 3; ++i) paint.color[i] = model.buttonColor[i];
    if (!model.enabled) {
        paint.style = SCheckBoxPaint::kDisabled;
        paint.checkMark = model.checked && !model.buttonMode;
        return paint;
    }
    const bool pressedLook = model.checked && model.buttonMode;
    // State 3 looks pressed whether the box is checked or not, so it is settled before pressedLook
    // is asked.
    if (state == 3) {
        paint.style = SCheckBoxPaint::kPressed;
    } else if (state == 2) {
        paint.style = pressedLook ? SCheckBoxPaint::kPressedCursorOn : SCheckBoxPaint::kCursorOn;
    } else {
        paint.style = pressedLook ? SCheckBoxPaint::kPressed : SCheckBoxPaint::kNormal;
    }
    paint.checkMark = model.checked && !model.buttonMode;
    return paint;
}

// Only stores the maker: boxes already built keep their look until something else makes them
// rebuild.
void SetCheckBoxPainterMaker(CheckBoxPainterMaker maker) { g_checkBoxPainterMaker = maker; }

// The changed notifier takes the default sender of the view's own subject, so observers of either
// one are given the same default.
CGUICheckBoxView::CGUICheckBoxView(CGUIComponent& owner) : CGUIControlView(owner, viewtype::kCheckBox) {
    m_model.partsContext = Context();
    m_changedFlg.SetDefaultSender(Subject().GetDefaultSender());
    m_box = AddChild();
    m_caption = AddChild();
}

void CGUICheckBoxView::Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) {
    if (growWidth != 0 || growHeight != 0)
        m_model.SetSize(AddClamped(m_model.width, growWidth), AddClamped(m_model.height, growHeight));
    Children().UpdateHover();
    // Comes before the layout, which measures the children this may have built anew. BuildBoxState
    // can raise the flag again, and that second rebuild waits for the next update.
    if (m_model.changed) Rebuild();
    m_caption->SetModelValue(&CGUIModel::Show, !m_model.text.empty() && !m_model.buttonMode);
    if (drawState.Visible) LayoutChildren(drawState);
    Children().UpdateChildren(time, drawState, growWidth, growHeight);
    // Its pictures are shown: the flats its load held for them go with them.
    m_model.heldFlats.clear();
    RaiseCreated();
}

// The box's names are used even while the check is shown, so checking does not change the size.
// The caption adds to the width and can raise the height: a 16 x 16 box with a 48 x 20 caption
// gives 64 x 20. In button mode the caption lies inside the box and adds nothing.
void CGUICheckBoxView::GetSize(int32_t& width, int32_t& height, int32_t) {
    const std::string& suffix = CheckBoxSuffix(1, m_model.enabled);
    const std::string flat = m_model.GetBoxFlatName(suffix);
    const std::string cg = m_model.GetBoxCGName(suffix);
    GetNamedPictureSize(Context(), flat, cg, m_model.width, m_model.height, width, height);
    if (m_model.text.empty() || m_model.buttonMode) return;
    int32_t tw = 0, th = 0;
    MeasureCaption(m_model.textProperty, m_model.text, m_model.charSpace, m_model.lineSpace, tw, th);
    width = AddClamped(width, tw);
    height = std::max(height, th);
}

// The value is stored before anyone is told, so observers that read the model see the new state.
// Setting the value it already has notifies no one and causes no rebuild.
void CGUICheckBoxView::SetChecked(bool value) {
    if (!m_model.enabled) return;
    const bool old = m_model.checked;
    if (value != old) {
        m_model.checked = value;
        m_model.changed = true;
    }
    SChangedFlgEventArgs args(value);
    if (value != old) m_changedFlg.Notify(&args, nullptr);
    // An observer above may have set the box back: then nothing changed
    // for the owner.
    if (m_model.checked != old) Subject().Notify(&args, nullptr);
}

// Measures the CG of the enabled, unchecked box in any condition and looks at no flat; a width of
// 0 falls back to the model's.
int32_t CGUICheckBoxView::GetBoxWidth() {
    int32_t w = 0, h = 0;
    GetCGPictureSize(m_model.GetBoxCGName(CheckBoxSuffix(1, true)), w, h);
    return w != 0 ? w : m_model.width;
}

int32_t CGUICheckBoxView::GetBoxHeight() {
    int32_t w = 0, h = 0;
    GetCGPictureSize(m_model.GetBoxCGName(CheckBoxSuffix(1, true)), w, h);
    return h != 0 ? h : m_model.height;
}

bool CGUICheckBoxView::HandleEvent(IEventSender* sender, IEventArgs* args) {
    switch (args->GetType()) {
    case guievent::kMouseEnter:
        SetChildStates(2);
        return true;
    case guievent::kMouseLeave:
        SetChildStates(1);
        return true;
    case guievent::kMouseClick:
        return m_model.enabled;
    case guievent::kMouseOnCursor:
        // The pressed look stays while the button is held.
        if (m_keyPressed) return false;
        SetChildStates(2);
        return true;
    case guievent::kKeyDown:
        // A key down counts as a press only while the cursor is over the control. The flag set
        // here makes the cursor events that follow leave the pressed look alone.
        if (CheckBoxKeyCode(*args) == vkey::kLeftButton && Children().IsHovered()) {
            SetChildStates(3);
            m_keyPressed = true;
        }
        return true;
    case guievent::kKeyUp: {
        // The owner hears of the release before the change it makes.
        Subject().Notify(args, PassedSender(sender));
        if (CheckBoxKeyCode(*args) != vkey::kLeftButton) return false;
        // Cleared before the hover test, so a release outside the control also ends the press,
        // just without toggling. For a disabled box the toggle ends inside SetChecked.
        m_keyPressed = false;
        if (Children().IsHovered()) SetChecked(!m_model.checked);
        return false;
    }
    default:
        return true;
    }
}

void CGUICheckBoxView::SetChildStates(int32_t state) {
    for (CGUIComponent* child : {m_box, m_caption})
        if (CGUIPartsView* view = CheckBoxPartsView(*child)) view->SetState(state);
}

void CGUICheckBoxView::Rebuild() {
    // Must come before the states are built: BuildBoxState may raise the flag again through
    // SetSize, and clearing it afterwards would lose that request.
    m_model.changed = false;
    PreparePartsChild(*m_caption);
    PreparePartsChild(*m_box);
    m_caption->SetModelValue(&CGUIModel::Clickable, true);
    m_box->SetModelValue(&CGUIModel::Clickable, true);
    auto* box = dynamic_cast<CGUIPartsView*>(m_box->GetView());
    if (!box) return;
    // The box goes first because BuildCaption asks its view for the size and puts the text to the
    // right of it.
    for (int32_t state = 1; state <= 3; ++state) BuildBoxState(*box, CheckBoxSuffix(state, m_model.enabled), state);
    if (!m_model.buttonMode) BuildCaption();
}

// Looks for a flat, then a CG, and draws the box itself only when neither exists. The choice is
// made for each state alone, so one box can mix the three kinds.
void CGUICheckBoxView::BuildBoxState(CGUIPartsView& view, const std::string& suffix, int32_t state) {
    const bool checked = m_model.checked;
    const std::string flat = checked ? m_model.GetCheckFlatName(suffix) : m_model.GetBoxFlatName(suffix);
    if (FlatPictureExists(Context(), flat)) {
        view.PrepareSprite(kFlatSpriteKind, state);
        if (auto* sprite = dynamic_cast<IFlatSpriteControl*>(view.GetParts().GetSprite(state))) sprite->LoadFlat(flat);
        return;
    }
    const std::string cg = checked ? m_model.GetCheckCGName(suffix) : m_model.GetBoxCGName(suffix);
    if (CGPictureExists(cg)) {
        view.SetCG(cg, 0, state);
        // The unchecked normal CG gives the box its size; a change rebuilds
        // once more on the next update.
        if (!checked && m_model.enabled && state == 1) {
            // With a 24 x 24 CG and a 16 x 16 model the size becomes 24 x 24 and the flag goes up;
            // the next rebuild finds them equal, so it does not repeat. States 2 and 3 of this
            // same pass already use the new size if they are drawn.
            int32_t w = m_model.width, h = m_model.height;
            GetCGPictureSize(cg, w, h);
            m_model.SetSize(w, h);
        }
        return;
    }
    const int32_t width = m_model.width;
    const int32_t height = m_model.height;
    if (width <= 0 || height <= 0) return;
    static const std::string kNoText;
    // Outside button mode the text belongs to the caption child, so the box gets an empty one.
    const std::string& boxText = m_model.buttonMode ? m_model.text : kNoText;
    int32_t x = 0, y = 0;
    GetCaptionPosition(width, height, boxText, m_model.textProperty, m_model.charSpace, m_model.lineSpace,
                       m_model.textPosition, x, y);
    if (state == 3) {
        ++x;
        ++y;
    }
    // Declared at function level so that the painter outlives BuildConstruction below, which comes
    // after the step that was given its raw pointer.
    std::unique_ptr<IAddConstructionPartsProcess> painter;
    if (g_checkBoxPainterMaker) painter = g_checkBoxPainterMaker(PlanCheckBoxPaint(m_model, state));
    view.ClearConstruction(state);
    view.AddConstructionCreatePixelOnlySurface(width, height, state);
    view.AddConstructionProcess(painter.get(), width, height, state);
    view.AddConstructionTextBlend(x, y, boxText, m_model.textProperty, m_model.charSpace, m_model.lineSpace, state);
    view.BuildConstruction(state);
}

// The surface covers the box's area as well as the text, and the text starts at the box's width. A
// 16 x 16 box with a 48 x 10 caption gives a 64 x 16 surface with the text at (16, 3); a caption
// of height 20 gives 64 x 20 and y 0.
void CGUICheckBoxView::BuildCaption() {
    int32_t tw = 0, th = 0;
    MeasureCaption(m_model.textProperty, m_model.text, m_model.charSpace, m_model.lineSpace, tw, th);
    // An empty text measures (0, 0) and ends here; Update hides the child in that case.
    if (tw < 1 || th < 1) return;
    int32_t bw = 0, bh = 0;
    if (CGUIView* box = m_box->GetView()) box->GetSize(bw, bh, 1);
    const int32_t w = AddClamped(bw, tw);
    const int32_t h = std::max(bh, th);
    CGUIPartsView* caption = CheckBoxPartsView(*m_caption);
    if (!caption) return;
    caption->ClearConstruction(1);
    caption->AddConstructionCreateSurface(w, h);
    caption->AddConstructionAlphaFill(0, 0, w, h, 0);
    caption->AddConstructionTextCopy(bw, th < bh ? (bh - th) / 2 : 0, m_model.text, m_model.textProperty,
                                     m_model.charSpace, m_model.lineSpace);
    caption->BuildConstruction(1);
}

void CGUICheckBoxView::LayoutChildren(const SDrawState&) {
    const CGUIComponent& owner = Owner();
    const CGUIModel& ownerModel = std::as_const(owner).GetModel();
    const bool enabled = m_model.enabled;
    Children().ForEachChild([&](CGUIComponent& child) {
        // The caption child is hidden in button mode, so it is passed over here.
        if (&child == m_caption && m_model.buttonMode) return;
        child.SetModelValue(&CGUIModel::MipMap, ownerModel.MipMap);
        child.SetModelValue(&CGUIModel::OnCursorPassThrough, ownerModel.OnCursorPassThrough);
        child.SetModelValue(&CGUIModel::Swipe, ownerModel.Swipe);
        child.SetModelSoundName(partsound::kCursorOn,
                                enabled ? owner.GetSoundName(partsound::kCursorOn) : std::string());
        child.SetModelSoundName(partsound::kClick, enabled ? owner.GetSoundName(partsound::kClick) : std::string());
    });
    int32_t x = 0, y = 0;
    OwnerOriginOffset(x, y);
    // Both children are centred on the middle of the whole control. With height 20 the middle is
    // 10, so a box of height 16 goes to 10 - 8 = 2 and a caption of height 20 to 0, before the
    // owner's offset is added.
    const int32_t halfHeight = GetHeight(1) / 2;
    m_box->SetModelValue(&CGUIModel::PixelHitTest, ownerModel.PixelHitTest);
    int32_t bw = 0, bh = 0;
    if (CGUIView* box = m_box->GetView()) box->GetSize(bw, bh, 1);
    // Widened to 64 bits first, so extreme sizes and offsets cannot overflow before the conversion
    // to float.
    m_box->SetPos(float(x), float(int64_t(halfHeight) - bh / 2 + y));
    const int32_t ch = m_caption->GetView() ? m_caption->GetView()->GetHeight(1) : 0;
    m_caption->SetPos(float(x), float(int64_t(halfHeight) - ch / 2 + y));
}

namespace {

// The unchecked cast holds because this function is put only into the check box's own entry.
bool IsCheckBoxChecked(CGUIView& view) { return static_cast<CGUICheckBoxView&>(view).Model().checked; }

}  // namespace

void RegisterCheckBoxView() {
    SViewType entry = TControlViewType<CGUICheckBoxView>::Entry();
    // The general entry is copied and completed before it is registered, so the check box's type
    // is entered together with its way to report the checked state.
    entry.isChecked = IsCheckBoxChecked;
    RegisterControlViewType(viewtype::kCheckBox, entry);
}

// The caption is charged in both modes, since its characters are drawn either on the box or beside
// it.
int64_t CGUICheckBoxView::DrawCharge() {
    return SaturatingSum(TextCharactersCharge(m_model.textProperty, m_model.text), CGUIControlView::DrawCharge());
}

}  // namespace partsengine
