// The spin box rows (545 to 582). Each takes the number first; the typed
// lookup turns the component's view into a spin box. Setters mark the model
// changed only for a differing value; colours are stored as given. Only the
// value setter shows the value in the input box again: the limit setters
// clamp the value without touching the text, so the box keeps showing the
// old number until the value is set next.
#include "parts/controls/spin_box_view.h"
#include "parts/controls/text_box_view.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_engine.h"
#include "parts/script/parts_call.h"

namespace partsengine {

namespace {

constexpr uint32_t kSpinBoxPropertyGetter = 547;

STextBoxColor ColorArgs(const SPartsCall& call) { return {call.Int(1), call.Int(2), call.Int(3)}; }

// The input box is made a text box again when something replaced its view,
// then its whole text is selected.
void SelectAllText(CGUISpinBoxView& view) {
    if (auto* box = dynamic_cast<CGUITextBoxView*>(view.TextBox().GetTextBoxView())) box->SelectAll();
}

}  // namespace

void HandleSpinBox(SPartsCall& call) {
    // The property getter wants all ten references before it makes or
    // changes any component.
    if (call.index == kSpinBoxPropertyGetter && !AllPropertyReferences(call)) return;
    const int32_t number = call.Int(0);
    if (number < 1) return;
    auto* view = dynamic_cast<CGUISpinBoxView*>(call.engine->GetSpinBoxViewByNumber(number));
    if (!view) return;
    CGUISpinBoxModel& m = view->Model();
    switch (call.index) {
    case 545: view->WriteModel(m, [&] { m.SetSize(call.Int(1), call.Int(2)); }); return;
    case 546: view->WriteModel(m, [&] { m.SetTextProperty(PropertyArgs(call)); }); return;
    case 547: WriteProperty(call, m.textProperty); return;
    case 548: view->WriteModel(m, [&] { m.SetReadOnly(call.Bool(1)); }); return;
    case 549: call.ReturnBool(m.readOnly); return;
    // The text is shown again also when the value stays.
    case 550: view->SetValue(call.Float(1)); return;
    case 551: call.ReturnFloat(m.value); return;
    case 552: view->WriteModel(m, [&] { m.SetDefaultValue(call.Float(1)); }); return;
    case 553: call.ReturnFloat(m.defaultValue); return;
    case 554: view->WriteModel(m, [&] { m.SetMaxValue(call.Float(1)); }); return;
    case 555: call.ReturnFloat(m.maxValue); return;
    case 556: view->WriteModel(m, [&] { m.SetMinValue(call.Float(1)); }); return;
    case 557: call.ReturnFloat(m.minValue); return;
    case 558: view->WriteModel(m, [&] { m.SetIncrement(call.Float(1)); }); return;
    case 559: call.ReturnFloat(m.increment); return;
    case 560: view->WriteModel(m, [&] { m.SetDecimals(call.Int(1)); }); return;
    case 561: call.ReturnInt(m.decimals); return;
    case 562: view->WriteModel(m, [&] { m.SetBackgroundColor(ColorArgs(call)); }); return;
    case 563: call.ReturnInt(m.backgroundColor.r); return;
    case 564: call.ReturnInt(m.backgroundColor.g); return;
    case 565: call.ReturnInt(m.backgroundColor.b); return;
    case 566: view->WriteModel(m, [&] { m.SetReadOnlyBackgroundColor(ColorArgs(call)); }); return;
    case 567: call.ReturnInt(m.readOnlyBackgroundColor.r); return;
    case 568: call.ReturnInt(m.readOnlyBackgroundColor.g); return;
    case 569: call.ReturnInt(m.readOnlyBackgroundColor.b); return;
    case 570: view->WriteModel(m, [&] { m.SetFrameColor(ColorArgs(call)); }); return;
    case 571: call.ReturnInt(m.frameColor.r); return;
    case 572: call.ReturnInt(m.frameColor.g); return;
    case 573: call.ReturnInt(m.frameColor.b); return;
    case 574: view->WriteModel(m, [&] { m.SetSelectionColor(ColorArgs(call)); }); return;
    case 575: call.ReturnInt(m.selectionColor.r); return;
    case 576: call.ReturnInt(m.selectionColor.g); return;
    case 577: call.ReturnInt(m.selectionColor.b); return;
    case 578: view->WriteModel(m, [&] { m.SetCGName(call.String(1)); }); return;
    case 579: call.ReturnString(m.cgName); return;
    case 580: view->WriteModel(m, [&] { m.SetCharSpace(call.Int(1)); }); return;
    case 581: call.ReturnInt(m.charSpace); return;
    case 582: SelectAllText(*view); return;
    default: return;
    }
}

}  // namespace partsengine
