// The combo box's functions (402 to 436): its size, margins, CG name, text,
// font and spacing, the drop-down list's settings, the items and the
// selection, and whether the list is open. What changes the items, the
// list's scroll position or the selection changes the combo box's model and
// the list box inside it together, so that the list shows what the model
// holds without waiting for a load. A number below 1 names no box: setters
// do nothing and getters answer their empty value.
#include "parts/controls/combo_box_view.h"
#include "parts/controls/list_box_view.h"
#include "parts/core/gui_engine.h"
#include "parts/script/parts_call.h"

namespace partsengine {

namespace {

CGUIComboBoxView* ComboBoxOfCall(const SPartsCall& call) {
    const int32_t number = call.Int(0);
    if (number < 1 || !call.engine) return nullptr;
    return dynamic_cast<CGUIComboBoxView*>(call.engine->GetComboBoxViewByNumber(number));
}

// The item operations that reach the inner list as well.
void ComboItemRow(SPartsCall& call, CGUIComboBoxView& view) {
    CGUIComboBoxModel& m = view.Model();
    CGUIListBoxView* list = view.List();
    switch (call.index) {
    case 423:
        m.InsertItem(m.GetItemCount(), call.String(1));
        if (list) list->Model().AddItem(call.String(1));
        return;
    case 424:
        m.InsertItem(call.Int(1), call.String(2));
        if (list) list->Model().InsertItem(call.Int(1), call.String(2));
        return;
    case 425:
        m.SetItemText(call.Int(1), call.String(2));
        if (list) list->Model().SetItemText(call.Int(1), call.String(2));
        return;
    case 428:
        m.RemoveItem(call.Int(1));
        if (list) list->Model().RemoveItem(call.Int(1));
        return;
    default: return;
    }
}

}  // namespace

void HandleComboBox(SPartsCall& call) {
    CGUIComboBoxView* view = ComboBoxOfCall(call);
    if (!view) return;
    CGUIComboBoxModel& m = view->Model();
    switch (call.index) {
    case 402: m.SetSize(call.Int(1), call.Int(2)); return;
    case 403: m.SetMargin(call.Int(1), call.Int(2)); return;
    case 404: call.ReturnInt(m.marginX); return;
    case 405: call.ReturnInt(m.marginY); return;
    case 406: m.SetCGName(call.String(1)); return;
    case 407: call.ReturnString(m.cgName); return;
    case 408: m.SetText(call.String(1)); return;
    case 409: call.ReturnString(m.text); return;
    case 410: m.SetTextProperty(PropertyArgs(call)); return;
    case 411:
        // Ten references or nothing.
        if (AllPropertyReferences(call)) WriteProperty(call, m.textProperty);
        return;
    case 412: m.SetCharSpace(call.Int(1)); return;
    case 413: call.ReturnInt(m.charSpace); return;
    case 414: m.SetListHeight(call.Int(1)); return;
    case 415: m.SetListRowHeight(call.Int(1)); return;
    case 416: call.ReturnInt(m.listHeight); return;
    case 417: call.ReturnInt(m.listRowHeight); return;
    case 418: m.SetListMargin(call.Int(1), call.Int(2)); return;
    case 419: call.ReturnInt(m.listMarginX); return;
    case 420: call.ReturnInt(m.listMarginY); return;
    case 421:
        m.SetListScrollPos(call.Int(1));
        if (CGUIListBoxView* list = view->List()) list->SetScrollPos(call.Int(1));
        return;
    case 422: call.ReturnInt(m.listScrollPos); return;
    case 423:
    case 424:
    case 425:
    case 428: ComboItemRow(call, *view); return;
    case 426: call.ReturnInt(m.GetItemCount()); return;
    case 427: call.ReturnString(m.GetItem(call.Int(1))); return;
    case 429: view->ClearItems(); return;
    case 430: m.SetListTextProperty(PropertyArgs(call)); return;
    case 431:
        if (AllPropertyReferences(call)) WriteProperty(call, m.listTextProperty);
        return;
    case 432: view->SelectIndex(call.Int(1)); return;
    case 433: call.ReturnInt(m.selectedIndex); return;
    case 434: m.SetListCharSpace(call.Int(1)); return;
    case 435: call.ReturnInt(m.listCharSpace); return;
    case 436: call.ReturnBool(view->IsOpen()); return;
    default: return;
    }
}

}  // namespace partsengine
