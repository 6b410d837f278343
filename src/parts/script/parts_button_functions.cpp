// The push button rows (211 to 231) and the check box rows (232 to 266).
// Each takes the number first; the typed lookup turns the component's view
// into a button or a check box (a check box becomes a button, losing its
// state, when a button row names it). A setter whose value is already held
// leaves the changed flag alone; checking a box goes through its view so
// that followers and the owner hear of it.
#include "parts/controls/button_view.h"
#include "parts/controls/check_box_view.h"
#include "parts/core/gui_engine.h"
#include "parts/script/parts_call.h"

namespace partsengine {

namespace {

// The dividing line in HandleButton: 231 still goes to the push button rows, 232 is the first to
// go to the check box rows.
constexpr uint32_t kFirstCheckBox = 232;
// The two getters that write through reference arguments. They are named because HandleButton
// checks their references ahead of the component lookup; renumbering a row means changing the
// constant and the case label together.
constexpr uint32_t kButtonPropertyGetter = 219;
constexpr uint32_t kCheckBoxPropertyGetter = 244;

// Getters read the model directly, while each setter changes it inside the function handed to
// view.WriteModel. A new setter should follow the same form, so that the view takes part in the
// change.
void HandlePushButton(SPartsCall& call, CGUIButtonView& view) {
    CGUIButtonModel& m = view.Model();
    switch (call.index) {
    case 211: view.WriteModel(m, [&] { m.SetSize(call.Int(1), call.Int(2)); }); return;
    case 212: view.WriteModel(m, [&] { m.SetEnabled(call.Bool(1)); }); return;
    case 213: call.ReturnBool(m.enabled); return;
    // The colour is set as a whole by this row but read back one element at a time by the next
    // three.
    case 214: view.WriteModel(m, [&] { m.SetButtonColor(call.Int(1), call.Int(2), call.Int(3)); }); return;
    case 215: call.ReturnInt(m.buttonColor[0]); return;
    case 216: call.ReturnInt(m.buttonColor[1]); return;
    case 217: call.ReturnInt(m.buttonColor[2]); return;
    case 218: view.WriteModel(m, [&] { m.SetTextProperty(PropertyArgs(call)); }); return;
    // Relies on HandleButton having confirmed all the references already; nothing is checked again
    // here.
    case 219: WriteProperty(call, m.textProperty); return;
    case 220: view.WriteModel(m, [&] { m.SetCGName(call.String(1)); }); return;
    case 221: call.ReturnString(m.cgName); return;
    case 222: view.WriteModel(m, [&] { m.SetFlatName(call.String(1)); }); return;
    case 223: call.ReturnString(m.flatName); return;
    case 224: view.WriteModel(m, [&] { m.SetText(call.String(1)); }); return;
    case 225: call.ReturnString(m.text); return;
    case 226: view.WriteModel(m, [&] { m.SetTextPosition(call.Int(1)); }); return;
    case 227: call.ReturnInt(m.textPosition); return;
    case 228: view.WriteModel(m, [&] { m.SetCharSpace(call.Int(1)); }); return;
    case 229: call.ReturnInt(m.charSpace); return;
    case 230: view.WriteModel(m, [&] { m.SetLineSpace(call.Int(1)); }); return;
    case 231: call.ReturnInt(m.lineSpace); return;
    default: return;
    }
}

// Much of this repeats the push button rows under other numbers, for example SetEnabled is 212
// there and 235 here, so a change to a shared property usually has to be made in both switches.
// The override names, the checked state and the button mode exist only here.
void HandleCheckBox(SPartsCall& call, CGUICheckBoxView& view) {
    CGUICheckBoxModel& m = view.Model();
    switch (call.index) {
    case 232: view.WriteModel(m, [&] { m.SetSize(call.Int(1), call.Int(2)); }); return;
    // Width and height are asked of the view, unlike the other getters, which return model fields.
    // The answer need not be the pair last given to row 232.
    case 233: call.ReturnInt(view.GetBoxWidth()); return;
    case 234: call.ReturnInt(view.GetBoxHeight()); return;
    case 235: view.WriteModel(m, [&] { m.SetEnabled(call.Bool(1)); }); return;
    case 236: call.ReturnBool(m.enabled); return;
    // The one setter in this switch that does not use WriteModel; setting the model's field
    // directly would skip the notifications.
    case 237: view.SetChecked(call.Bool(1)); return;
    case 238: call.ReturnBool(m.checked); return;
    case 239: view.WriteModel(m, [&] { m.SetButtonColor(call.Int(1), call.Int(2), call.Int(3)); }); return;
    case 240: call.ReturnInt(m.buttonColor[0]); return;
    case 241: call.ReturnInt(m.buttonColor[1]); return;
    case 242: call.ReturnInt(m.buttonColor[2]); return;
    case 243: view.WriteModel(m, [&] { m.SetTextProperty(PropertyArgs(call)); }); return;
    case 244: WriteProperty(call, m.textProperty); return;
    case 245: view.WriteModel(m, [&] { m.SetCGName(call.String(1)); }); return;
    case 246: call.ReturnString(m.cgName); return;
    // The plain name, the override and the checked override are separate fields, each with its own
    // setter and getter. No getter resolves one into another: row 246 returns cgName even while an
    // override is set. The flat names below work the same way.
    case 247: view.WriteModel(m, [&] { m.SetOverrideCGName(call.String(1)); }); return;
    case 248: call.ReturnString(m.overrideCGName); return;
    case 249: view.WriteModel(m, [&] { m.SetOverrideCheckCGName(call.String(1)); }); return;
    case 250: call.ReturnString(m.overrideCheckCGName); return;
    case 251: view.WriteModel(m, [&] { m.SetFlatName(call.String(1)); }); return;
    case 252: call.ReturnString(m.flatName); return;
    case 253: view.WriteModel(m, [&] { m.SetOverrideFlatName(call.String(1)); }); return;
    case 254: call.ReturnString(m.overrideFlatName); return;
    case 255: view.WriteModel(m, [&] { m.SetOverrideCheckFlatName(call.String(1)); }); return;
    case 256: call.ReturnString(m.overrideCheckFlatName); return;
    case 257: view.WriteModel(m, [&] { m.SetText(call.String(1)); }); return;
    case 258: call.ReturnString(m.text); return;
    case 259: view.WriteModel(m, [&] { m.SetTextPosition(call.Int(1)); }); return;
    case 260: call.ReturnInt(m.textPosition); return;
    case 261: view.WriteModel(m, [&] { m.SetButtonMode(call.Bool(1)); }); return;
    case 262: call.ReturnBool(m.buttonMode); return;
    case 263: view.WriteModel(m, [&] { m.SetCharSpace(call.Int(1)); }); return;
    case 264: call.ReturnInt(m.charSpace); return;
    case 265: view.WriteModel(m, [&] { m.SetLineSpace(call.Int(1)); }); return;
    case 266: call.ReturnInt(m.lineSpace); return;
    default: return;
    }
}

}  // namespace

// Expects an index from 211 to 266. The lookup comes before the switch, so an index outside that
// range would still reach a component, and perhaps convert it, before the default case did
// nothing. A call that fails one of the checks returns silently with its result unset.
void HandleButton(SPartsCall& call) {
    // The property getters want all ten references before they make or
    // change any component.
    if ((call.index == kButtonPropertyGetter || call.index == kCheckBoxPropertyGetter) &&
        !AllPropertyReferences(call))
        return;
    const int32_t number = call.Int(0);
    // Zero and negative numbers stop here, before a lookup that could make or convert a component
    // for them.
    if (number < 1) return;
    if (call.index < kFirstCheckBox) {
        // dynamic_cast gives null both for a null pointer and for a view of another type, so this
        // one test covers both. The return after it is needed even when the test fails: going on
        // would ask for the same number as a check box.
        if (auto* view = dynamic_cast<CGUIButtonView*>(call.engine->GetButtonViewByNumber(number)))
            HandlePushButton(call, *view);
        return;
    }
    // Reached only by rows from 232 up, so the number is looked up as one kind of control per
    // call, never both.
    if (auto* view = dynamic_cast<CGUICheckBoxView*>(call.engine->GetCheckBoxViewByNumber(number)))
        HandleCheckBox(call, *view);
}

}  // namespace partsengine
