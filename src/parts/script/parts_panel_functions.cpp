// The panel rows (633 to 646) and the user component rows (693 to 696).
// Each takes the number first; the typed lookup turns the component's view
// into a panel or a user component. Panel setters mark the model changed
// only for a differing value; a gradation band below 1 is stored as 0, so a
// repeated negative band differs again. The user component's name and data
// never mark anything changed: nothing of them is drawn.
//
// The form rows and the form group rows of the same groups are not served
// yet: they answer the invalid value, as a group whose module has not
// landed does.
#include "parts/controls/panel_view.h"
#include "parts/controls/user_component_view.h"
#include "parts/core/gui_component.h"
#include "parts/script/parts_call.h"

namespace partsengine {

namespace {

constexpr uint32_t kLastPanelRow = 646;
constexpr uint32_t kFirstUserComponentRow = 693;

void LeaveUnserved(SPartsCall& call) {
    call.result->SetInvalid();
    call.written = true;
}

}  // namespace

void HandlePanelForm(SPartsCall& call) {
    if (call.index > kLastPanelRow) {
        LeaveUnserved(call);
        return;
    }
    CGUIComponent* component = call.Component(call.Int(0));
    if (!component) return;
    auto* view = dynamic_cast<CGUIPanelView*>(component->GetPanelView());
    if (!view) return;
    CGUIPanelModel& m = view->Model();
    switch (call.index) {
    case 633: m.SetSize(call.Int(1), call.Int(2)); return;
    case 634: m.SetColor(call.Int(1), call.Int(2), call.Int(3), call.Int(4)); return;
    case 635: call.ReturnInt(m.color[0]); return;
    case 636: call.ReturnInt(m.color[1]); return;
    case 637: call.ReturnInt(m.color[2]); return;
    case 638: call.ReturnInt(m.color[3]); return;
    case 639: m.SetGradationTop(call.Int(1)); return;
    case 640: m.SetGradationBottom(call.Int(1)); return;
    case 641: m.SetGradationLeft(call.Int(1)); return;
    case 642: m.SetGradationRight(call.Int(1)); return;
    case 643: call.ReturnInt(m.gradationTop); return;
    case 644: call.ReturnInt(m.gradationBottom); return;
    case 645: call.ReturnInt(m.gradationLeft); return;
    case 646: call.ReturnInt(m.gradationRight); return;
    default: return;
    }
}

void HandleFormGroup(SPartsCall& call) {
    if (call.index < kFirstUserComponentRow) {
        LeaveUnserved(call);
        return;
    }
    CGUIComponent* component = call.Component(call.Int(0));
    if (!component) return;
    auto* view = dynamic_cast<CGUIUserComponentView*>(component->GetUserComponentView());
    if (!view) return;
    CGUIUserComponentModel& m = view->Model();
    switch (call.index) {
    case 693: m.SetName(call.String(1)); return;
    case 694: call.ReturnString(m.GetName()); return;
    case 695: m.SetData(call.String(1), call.String(2)); return;
    case 696: call.ReturnString(m.GetData(call.String(1))); return;
    default: return;
    }
}

}  // namespace partsengine
