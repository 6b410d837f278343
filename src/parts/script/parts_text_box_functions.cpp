// The text boxes' functions. The single-line box's reach its model's size,
// font, read-only flag, text and character limit, colours, CG name and
// spacing, and the view's input method state and select-all; the
// multi-line box's the same fields of its model and its scroll bar
// switches, line spacing, padding and display mode. A number below 1 names
// no box: setters do nothing and getters answer their empty value.
#include "parts/controls/multi_text_box_view.h"
#include "parts/controls/text_box_view.h"
#include "parts/controls/text_edit.h"
#include "parts/core/gui_engine.h"
#include "parts/script/parts_call.h"

namespace partsengine {

namespace {

// Serves the script rows of the single-line and the multi-line text box. HandleTextBox picks the
// kind by row index, finds the view by the number in argument 0 and runs the row inside the view's
// WriteModel, getters included. The row functions then read or store model fields, and the small
// setters raise the model's changed flag only when a value differs. A number below 1, a missing
// engine or a view of another kind gives null from the lookup, and the row is then not run at all.
CGUITextBoxView* TextBox(const SPartsCall& call) {
    const int32_t number = call.Int(0);
    if (number < 1 || !call.engine) return nullptr;
    return dynamic_cast<CGUITextBoxView*>(call.engine->GetTextBoxViewByNumber(number));
}

// The same lookup for the other kind. The dynamic_cast gives null both for a null view and for one
// of a different class, so callers need only one test.
CGUIMultiTextBoxView* MultiTextBox(const SPartsCall& call) {
    const int32_t number = call.Int(0);
    if (number < 1 || !call.engine) return nullptr;
    return dynamic_cast<CGUIMultiTextBoxView*>(call.engine->GetMultiTextBoxViewByNumber(number));
}

// Stores the colour and marks the model changed when any component differs.
void SetColor(CTextBoxModelBase& model, STextBoxColor& colour, const SPartsCall& call) {
    // Arguments 1 to 3 are red, green and blue, taken as given without a range check.
    const STextBoxColor value{call.Int(1), call.Int(2), call.Int(3)};
    if (value == colour) return;
    colour = value;
    model.changed = true;
}

// T is deduced from the field and from the value, so both must have exactly the same type: an
// int32_t field with call.Int, a bool field with call.Bool. A mismatch does not compile.
template <class T>
void SetField(CTextBoxModelBase& model, T& field, T value) {
    if (field == value) return;
    field = value;
    model.changed = true;
}

// A new count cuts the stored text to it.
void SetMaxChars(CTextBoxModelBase& model, int32_t count) {
    // An equal limit returns before the cut, so repeating a limit never touches the text. Going
    // from 10 to 5 cuts a text of 8 characters to 5; going back to 10 does not bring the lost 3
    // back.
    if (model.maxChars == count) return;
    model.maxChars = count;
    TruncateToCharCount(model.text, count);
    model.changed = true;
}

// Rows 437 to 461 do the same as the single-line rows 345 to 369, 92 apart: 444 sets the character
// limit as 352 does. From 462 on the two lists differ. The model alone is enough here, as no row
// calls the view.
void HandleMultiTextBoxRow(SPartsCall& call, CGUIMultiTextBoxModel& m) {
    switch (call.index) {
    case 437:
        // Both sides are compared before either is written, so a repeated size leaves the flag
        // alone. From 200 by 50 to 200 by 80 only the height differs, yet one pass stores both.
        if (m.width == call.Int(1) && m.height == call.Int(2)) return;
        m.width = call.Int(1);
        m.height = call.Int(2);
        m.changed = true;
        return;
    // No flag is set in this row; marking the change is left to the model's own setter, as with
    // the text and the CG name.
    case 438: m.SetTextProperty(PropertyArgs(call)); return;
    case 439:
        // With a reference missing nothing is written, so the script never receives half a
        // property.
        if (AllPropertyReferences(call)) WriteProperty(call, m.textProperty);
        return;
    case 440: SetField(m, m.readOnly, call.Bool(1)); return;
    case 441: call.ReturnBool(m.readOnly); return;
    case 442: m.SetText(call.String(1)); return;
    case 443: call.ReturnString(m.text); return;
    case 444: SetMaxChars(m, call.Int(1)); return;
    case 445: call.ReturnInt(m.maxChars); return;
    case 446: SetColor(m, m.backgroundColor, call); return;
    // A call answers one value, so a script needs three calls to read a whole colour.
    case 447: call.ReturnInt(m.backgroundColor.r); return;
    case 448: call.ReturnInt(m.backgroundColor.g); return;
    case 449: call.ReturnInt(m.backgroundColor.b); return;
    case 450: SetColor(m, m.readOnlyBackgroundColor, call); return;
    case 451: call.ReturnInt(m.readOnlyBackgroundColor.r); return;
    case 452: call.ReturnInt(m.readOnlyBackgroundColor.g); return;
    case 453: call.ReturnInt(m.readOnlyBackgroundColor.b); return;
    case 454: SetColor(m, m.frameColor, call); return;
    case 455: call.ReturnInt(m.frameColor.r); return;
    case 456: call.ReturnInt(m.frameColor.g); return;
    case 457: call.ReturnInt(m.frameColor.b); return;
    case 458: SetColor(m, m.selectionColor, call); return;
    case 459: call.ReturnInt(m.selectionColor.r); return;
    case 460: call.ReturnInt(m.selectionColor.g); return;
    case 461: call.ReturnInt(m.selectionColor.b); return;
    // Here both setters come first and both getters after: 462 pairs with 464, and 463 with 465.
    case 462: SetField(m, m.verticalBarEnabled, call.Bool(1)); return;
    case 463: SetField(m, m.horizontalBarEnabled, call.Bool(1)); return;
    case 464: call.ReturnBool(m.verticalBarEnabled); return;
    case 465: call.ReturnBool(m.horizontalBarEnabled); return;
    case 466: m.SetCGName(call.String(1)); return;
    case 467: call.ReturnString(m.cgName); return;
    case 468: SetField(m, m.charSpace, call.Int(1)); return;
    case 469: call.ReturnInt(m.charSpace); return;
    case 470: SetField(m, m.lineSpace, call.Int(1)); return;
    case 471: call.ReturnInt(m.lineSpace); return;
    case 472:
        // The arguments run top, bottom, left, right, and the getters 473 to 476 keep that order.
        // One differing side is enough to store all four and mark the model once.
        if (m.paddingTop == call.Int(1) && m.paddingBottom == call.Int(2) && m.paddingLeft == call.Int(3) &&
            m.paddingRight == call.Int(4))
            return;
        m.paddingTop = call.Int(1);
        m.paddingBottom = call.Int(2);
        m.paddingLeft = call.Int(3);
        m.paddingRight = call.Int(4);
        m.changed = true;
        return;
    case 473: call.ReturnInt(m.paddingTop); return;
    case 474: call.ReturnInt(m.paddingBottom); return;
    case 475: call.ReturnInt(m.paddingLeft); return;
    case 476: call.ReturnInt(m.paddingRight); return;
    case 477:
        // Rebuilt even for the mode it has.
        m.displayMode = call.Int(1);
        m.changed = true;
        return;
    case 478: call.ReturnInt(m.displayMode); return;
    default: return;
    }
}

// Takes the view and not just the model, because rows 374 and 376 call the view itself.
void HandleTextBoxRow(SPartsCall& call, CGUITextBoxView* view) {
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
    case 352: SetMaxChars(m, call.Int(1)); return;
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
    // The setter goes through the view, while the getter below reads the model's inputState.
    // Writing the field here instead would bypass the view.
    case 374: view->SetInputState(call.Bool(1)); return;
    case 375: call.ReturnBool(m.inputState); return;
    case 376: view->SelectAll(); return;
    default: return;
    }
}

}  // namespace

// 376 is the last single-line row, so a larger index goes to the multi-line box. An index that
// neither switch knows falls to its default and does nothing.
void HandleTextBox(SPartsCall& call) {
    // Every write of a row reaches the model through its changed flag, but
    // the input state's and the selection's, which the view holds.
    if (call.index > 376) {
        // The lambda holds call and view by reference, so it has to run before WriteModel returns;
        // the getters' answers are also set inside it.
        if (CGUIMultiTextBoxView* view = MultiTextBox(call))
            view->WriteModel(view->Model(), [&] { HandleMultiTextBoxRow(call, view->Model()); });
        return;
    }
    if (CGUITextBoxView* view = TextBox(call)) view->WriteModel(view->Model(), [&] { HandleTextBoxRow(call, view); });
}

}  // namespace partsengine
