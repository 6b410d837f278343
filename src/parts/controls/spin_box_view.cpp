/*
 * Builds a numeric entry box from three child components, a text box and two buttons, and keeps
 * them in step with the model. Each update rebuilds the children if the model changed, places
 * them, reports a moved value and then updates them. Input returns through HandleEvent, where the
 * wheel, the arrow keys and the buttons become steps and typed text is parsed. These paths only
 * store the value; the change event waits for the next update, which compares the value with the
 * one last reported.
 */
#include "parts/controls/spin_box_view.h"

#include "foundation/main_system.h"
#include "parts/controls/button_view.h"
#include "parts/controls/control_view_type.h"
#include "parts/controls/spin_box_texts.h"
#include "parts/controls/text_box_view.h"
#include "parts/controls/text_input.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_host.h"
#include "parts/core/view_factory.h"

namespace partsengine {

namespace {

// Top right and bottom right: the buttons hang left and up from their
// places at the box's right edge.
constexpr uint8_t kSpinUpButtonOrigin = 3;
constexpr uint8_t kSpinDownButtonOrigin = 9;
constexpr uint8_t kSpinCentredCaption = 5;

common::SColor OpaqueSpinColor(const STextBoxColor& c) { return common::SColor(c.r, c.g, c.b, 255); }

}  // namespace

// The children get no size or colours here: a new model starts with its changed flag set, so the
// first update lays them out.
CGUISpinBoxView::CGUISpinBoxView(CGUIComponent& owner) : CGUIControlView(owner, viewtype::kSpinBox) {
    m_textBox = AddChild();
    m_upButton = AddChild();
    m_downButton = AddChild();
    m_textBox->CreateView(viewtype::kTextBox, 1);
    if (mainwindow::IInputString* input = GetInputString()) input->Close();
    // The model's flag alone: switching through the view would close the
    // input method a second time.
    if (CGUITextBoxView* box = TextBoxView()) box->Model().inputState = false;
    const struct {
        CGUIComponent* child;
        uint8_t origin;
        ESpinBoxText caption;
    } buttons[] = {{m_upButton, kSpinUpButtonOrigin, ESpinBoxText::UpCaption},
                   {m_downButton, kSpinDownButtonOrigin, ESpinBoxText::DownCaption}};
    for (const auto& b : buttons) {
        b.child->SetModelValue(&CGUIModel::OriginType, b.origin);
        b.child->CreateView(viewtype::kButton, 1);
        if (CGUIButtonView* button = ButtonView(*b.child)) {
            button->Model().SetTextPosition(kSpinCentredCaption);
            button->Model().SetText(SpinBoxText(b.caption));
        }
    }
}

// Null when the child has no view or one of another type, so callers test the result.
CGUITextBoxView* CGUISpinBoxView::TextBoxView() const { return dynamic_cast<CGUITextBoxView*>(m_textBox->GetView()); }

CGUIButtonView* CGUISpinBoxView::ButtonView(CGUIComponent& child) const {
    return dynamic_cast<CGUIButtonView*>(child.GetView());
}

void CGUISpinBoxView::GetSize(int32_t& width, int32_t& height, int32_t) {
    width = m_model.width;
    height = m_model.height;
}

// Typing belongs to the text box child, so starting and ending it is passed on as a change of that
// child's focus.
void CGUISpinBoxView::BeginTextInput() { m_textBox->GainFocus(); }
void CGUISpinBoxView::EndTextInput() { m_textBox->LoseFocus(); }

// Growth goes into the model before the flag is tested, so a new size reaches the children in the
// same update.
void CGUISpinBoxView::Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) {
    if (growWidth != 0 || growHeight != 0)
        m_model.SetSize(AddClamped(m_model.width, growWidth), AddClamped(m_model.height, growHeight));
    if (m_model.changed) RebuildParts();
    SyncAndNotify(drawState);
    Children().UpdateChildren(time, drawState, growWidth, growHeight);
    // After the children: they are controls, which tell the pointer's
    // coming and going only in their own update, so a hover step before
    // them would enter and leave an update behind them.
    Children().UpdateHover();
    RaiseCreated();
}

void CGUISpinBoxView::RebuildParts() {
    // Cleared first, so that a change made to the model during the rebuild is kept for the next
    // update.
    m_model.changed = false;
    const int32_t w = m_model.width;
    const int32_t h = m_model.height;
    textsurface::CTextSurfaceProperty caption = m_model.textProperty;
    // Sized to fit a button of half the height: a box 30 high gives 13.
    caption.SetSize(h / 2 - 2);
    if (CGUITextBoxView* box = TextBoxView()) {
        CGUITextBoxModel& text = box->Model();
        // A box of 200 by 30 gives a text box 172 wide. The buttons start at 170, so the two
        // overlap by 2. The 64-bit subtraction cannot overflow.
        const int32_t boxWidth = AddClamped(int64_t(w) - h, 2);
        if (text.width != boxWidth || text.height != h) {
            text.width = boxWidth;
            text.height = h;
            text.changed = true;
        }
        text.SetTextProperty(m_model.textProperty);
        // Compares before storing, so a rebuild that changes nothing here does not make the text
        // box redo its own work.
        const auto store = [&text](auto& field, const auto& v) {
            if (field == v) return;
            field = v;
            text.changed = true;
        };
        store(text.readOnly, m_model.readOnly);
        store(text.backgroundColor, m_model.backgroundColor);
        store(text.readOnlyBackgroundColor, m_model.readOnlyBackgroundColor);
        store(text.frameColor, m_model.frameColor);
        store(text.selectionColor, m_model.selectionColor);
        text.SetCGName(m_model.GetBackgroundCGName());
        store(text.charSpace, m_model.charSpace);
        // While the user is typing, the text is left alone; rewriting it would replace a
        // half-entered number.
        if (!box->HasFocus()) RefreshText();
    }
    const struct {
        CGUIComponent* child;
        // The lower button takes the odd pixel: a height of 31 splits into 15 and 16, leaving no
        // gap.
        int32_t height;
        std::string cgName;
    } buttons[] = {{m_upButton, h / 2, m_model.GetUpButtonCGName()},
                   {m_downButton, int32_t(int64_t(h) - h / 2), m_model.GetDownButtonCGName()}};
    // White leaves the pictures as they are under multiplication; a read-only box tints its
    // buttons with its background colour.
    const common::SColor tint = m_model.readOnly ? OpaqueSpinColor(m_model.readOnlyBackgroundColor)
                                                 : common::SColor(255, 255, 255, 255);
    for (const auto& b : buttons) {
        if (CGUIButtonView* button = ButtonView(*b.child)) {
            CGUIButtonModel& model = button->Model();
            // Each button is as wide as the whole box is high.
            model.SetSize(h, b.height);
            model.SetTextProperty(caption);
            model.SetCGName(b.cgName);
            // The face is what changes its look: it keeps it while locked.
            button->Face().SetModelValue(&CGUIModel::ExtraFlag, m_model.readOnly);
        }
        b.child->SetModelValue(&CGUIModel::ExtraFlag, m_model.readOnly);
        b.child->SetModelMultiplyColor(tint);
    }
}

void CGUISpinBoxView::RefreshText() {
    if (CGUITextBoxView* box = TextBoxView()) box->Model().SetText(m_model.FormatValue());
}

// Without a text box view this is empty, which the fixed event treats like an emptied input.
std::string CGUISpinBoxView::CurrentText() {
    CGUITextBoxView* box = TextBoxView();
    return box ? box->Model().text : std::string();
}

void CGUISpinBoxView::CopyOwnerSettings(CGUIComponent& child) {
    TakeOwnerFlags(std::as_const(Owner()).GetModel(), child, kOwnerMipMap | kOwnerCursorOnSound | kOwnerClickSound);
}

// A hidden box skips the layout but still reports a moved value.
void CGUISpinBoxView::SyncAndNotify(const SDrawState& drawState) {
    if (drawState.Visible) {
        const int32_t w = GetWidth(1);
        const int32_t h = GetHeight(1);
        int32_t ox = 0, oy = 0;
        OwnerOriginOffset(ox, oy);
        // Copied at every visible update, so a flag changed later on the owner still reaches the
        // children.
        for (CGUIComponent* child : {m_textBox, m_upButton, m_downButton}) CopyOwnerSettings(*child);
        m_textBox->SetPos(float(ox), float(oy));
        m_upButton->SetPos(float(AddClamped(ox, w)), float(oy));
        m_downButton->SetPos(float(AddClamped(ox, w)), float(AddClamped(oy, h)));
    }
    if (m_model.value != m_notifiedValue) {
        // Recorded before the event is raised, so a listener that sets the value again gets a
        // further report at the next update instead of losing it.
        m_notifiedValue = m_model.value;
        SChangedEventArgs changed;
        Subject().Notify(&changed, nullptr);
    }
}

// The text is rewritten even when the value did not move, which replaces anything typed. Unlike a
// step, this raises no fixed event.
void CGUISpinBoxView::SetValue(float v) {
    m_model.StoreValue(v);
    RefreshText();
}

void CGUISpinBoxView::Step(int32_t n) {
    // Two steps of 0.5 from 1 give 2. At a limit the clamp holds the value, yet the fixed event
    // below is still raised, and it comes before the change event. A NaN increment leaves the
    // value alone.
    m_model.StoreValue(float(n) * m_model.increment + m_model.value);
    RefreshText();
    SFixedEventArgs fixed;
    Subject().Notify(&fixed, nullptr);
}

bool CGUISpinBoxView::HandleEvent(IEventSender* sender, IEventArgs* args) {
    switch (args->GetType()) {
    case guievent::kMouseWheel: {
        // Listeners hear the event before the value moves, and also when the box is read-only.
        Subject().Notify(args, PassedSender(sender));
        if (IsIMEBusy() || m_model.readOnly) return false;
        const auto& wheel = *static_cast<SMouseWheelEventArgs*>(args);
        // The two amounts cancel: 3 and 1 make two steps up, 0 and 2 make two down.
        Step(int32_t(int64_t(wheel.values[0]) - wheel.values[1]));
        return false;
    }
    case guievent::kKeyPress: {
        Subject().Notify(args, PassedSender(sender));
        if (IsIMEBusy() || m_model.readOnly) return false;
        const int32_t key = static_cast<SKeyPressEventArgs*>(args)->values[0];
        // The sender tells the buttons apart, so a left press elsewhere in the box does not step;
        // the arrow keys count from any sender.
        if (key == vkey::kLeftButton && sender == static_cast<IEventSender*>(m_upButton))
            Step(1);
        else if (key == vkey::kLeftButton && sender == static_cast<IEventSender*>(m_downButton))
            Step(-1);
        else if (key == vkey::kUp)
            Step(1);
        else if (key == vkey::kDown)
            Step(-1);
        return false;
    }
    case guievent::kChanged: {
        float v = 0.0f;
        // Neither passed on nor written back to the text: with a maximum of 100, typing 500 stores
        // 100 while the box still shows 500 until the input is fixed.
        if (ScanDecimalNumber(CurrentText(), v)) m_model.StoreValue(v);
        return false;
    }
    case guievent::kFixed: {
        Subject().Notify(args, PassedSender(sender));
        const std::string text = CurrentText();
        float v = m_model.value;
        // Three cases: a number is taken, an empty text gives the default, and text such as "abc"
        // leaves the old value in v. The refresh then shows the result in place of what was typed.
        if (!ScanDecimalNumber(text, v) && text.empty()) v = m_model.defaultValue;
        m_model.StoreValue(v);
        RefreshText();
        return false;
    }
    default:
        return true;
    }
}

// Enters the class under the same type that its constructor passes to the base.
void RegisterSpinBoxView() { RegisterControlViewType(viewtype::kSpinBox, TControlViewType<CGUISpinBoxView>::Entry()); }

}  // namespace partsengine
