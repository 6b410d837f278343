// The text boxes' functions. The single-line box's reach its model's size,
// font, read-only flag, text and character limit, colours, CG name and
// spacing, and the view's input method state and select-all. A number below
// 1 names no box: setters do nothing and getters answer their empty value.
#include "parts/controls/text_box_view.h"
#include "parts/controls/text_edit.h"
#include "parts/core/gui_engine.h"
#include "parts/script/parts_call.h"

namespace partsengine {

namespace {

CGUITextBoxView* TextBox(const SPartsCall& call) {
    const int32_t number = call.Int(0);
    if (number < 1 || !call.engine) return nullptr;
    return dynamic_cast<CGUITextBoxView*>(call.engine->GetTextBoxViewByNumber(number));
}

// Stores the colour and marks the model changed when any component differs.
void SetColor(CGUITextBoxModel& model, STextBoxColor& colour, const SPartsCall& call) {
    const STextBoxColor value{call.Int(1), call.Int(2), call.Int(3)};
    if (value == colour) return;
    colour = value;
    model.changed = true;
}

template <class T>
void SetField(CGUITextBoxModel& model, T& field, T value) {
    if (field == value) return;
    field = value;
    model.changed = true;
}

}  // namespace

void HandleTextBox(SPartsCall& call) {
    // The multi-line box's rows wait for its view, as unserved rows do.
    if (call.index > 376) {
        call.result->SetInvalid();
        call.written = true;
        return;
    }
    CGUITextBoxView* view = TextBox(call);
    if (!view) return;
    CGUITextBoxModel& m = view->Model();
    switch (call.index) {
    case 345:
        if (m.width == call.Int(1) && m.height == call.Int(2)) return;
        m.width = call.Int(1);
        m.height = call.Int(2);
        m.changed = true;
        return;
    case 346: m.SetTextProperty(PropertyArgs(call)); return;
    case 347:
        // Ten references or nothing.
        if (AllPropertyReferences(call)) WriteProperty(call, m.textProperty);
        return;
    case 348: SetField(m, m.readOnly, call.Bool(1)); return;
    case 349: call.ReturnBool(m.readOnly); return;
    case 350: m.SetText(call.String(1)); return;
    case 351: call.ReturnString(m.text); return;
    case 352:
        if (m.maxChars == call.Int(1)) return;
        m.maxChars = call.Int(1);
        TruncateToCharCount(m.text, m.maxChars);
        m.changed = true;
        return;
    case 353: call.ReturnInt(m.maxChars); return;
    case 354: SetColor(m, m.backgroundColor, call); return;
    case 355: call.ReturnInt(m.backgroundColor.r); return;
    case 356: call.ReturnInt(m.backgroundColor.g); return;
    case 357: call.ReturnInt(m.backgroundColor.b); return;
    case 358: SetColor(m, m.readOnlyBackgroundColor, call); return;
    case 359: call.ReturnInt(m.readOnlyBackgroundColor.r); return;
    case 360: call.ReturnInt(m.readOnlyBackgroundColor.g); return;
    case 361: call.ReturnInt(m.readOnlyBackgroundColor.b); return;
    case 362: SetColor(m, m.frameColor, call); return;
    case 363: call.ReturnInt(m.frameColor.r); return;
    case 364: call.ReturnInt(m.frameColor.g); return;
    case 365: call.ReturnInt(m.frameColor.b); return;
    case 366: SetColor(m, m.selectionColor, call); return;
    case 367: call.ReturnInt(m.selectionColor.r); return;
    case 368: call.ReturnInt(m.selectionColor.g); return;
    case 369: call.ReturnInt(m.selectionColor.b); return;
    case 370: m.SetCGName(call.String(1)); return;
    case 371: call.ReturnString(m.cgName); return;
    case 372: SetField(m, m.charSpace, call.Int(1)); return;
    case 373: call.ReturnInt(m.charSpace); return;
    case 374: view->SetInputState(call.Bool(1)); return;
    case 375: call.ReturnBool(m.inputState); return;
    case 376: view->SelectAll(); return;
    default: return;
    }
}

}  // namespace partsengine
