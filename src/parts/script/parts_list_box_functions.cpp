// The list box's functions (377 to 401): its size, row height, margins, CG
// name, scroll position, items, font, selection and character spacing, and
// the view's cursor row. The combo box's rows of the same group go to their
// own handler. A number below 1 names no box:
// setters do nothing, getters answer their empty value and the cursor index
// -1.
#include "parts/controls/list_box_view.h"
#include "parts/core/gui_engine.h"
#include "parts/script/parts_call.h"

namespace partsengine {

namespace {

constexpr uint32_t kListCursorIndexRow = 394;
constexpr uint32_t kLastListBoxRow = 401;

CGUIListBoxView* ListBoxOfCall(const SPartsCall& call) {
    const int32_t number = call.Int(0);
    if (number < 1 || !call.engine) return nullptr;
    return dynamic_cast<CGUIListBoxView*>(call.engine->GetListBoxViewByNumber(number));
}

}  // namespace

void HandleListBox(SPartsCall& call) {
    if (call.index > kLastListBoxRow) {
        HandleComboBox(call);
        return;
    }
    CGUIListBoxView* view = ListBoxOfCall(call);
    if (!view) {
        if (call.index == kListCursorIndexRow) call.ReturnInt(-1);
        return;
    }
    CGUIListBoxModel& m = view->Model();
    switch (call.index) {
    case 377: m.SetSize(call.Int(1), call.Int(2)); return;
    case 378: m.SetRowHeight(call.Int(1)); return;
    case 379: call.ReturnInt(m.rowHeight); return;
    case 380: m.SetMargin(call.Int(1), call.Int(2)); return;
    case 381: call.ReturnInt(m.marginX); return;
    case 382: call.ReturnInt(m.marginY); return;
    case 383: m.SetCGName(call.String(1)); return;
    case 384: call.ReturnString(m.cgName); return;
    case 385: view->SetScrollPos(call.Int(1)); return;
    case 386: call.ReturnInt(m.scrollPos); return;
    case 387: m.AddItem(call.String(1)); return;
    case 388: m.InsertItem(call.Int(1), call.String(2)); return;
    case 389: m.SetItemText(call.Int(1), call.String(2)); return;
    case 390: call.ReturnInt(m.GetItemCount()); return;
    case 391: call.ReturnString(m.GetItemText(call.Int(1))); return;
    case 392: m.RemoveItem(call.Int(1)); return;
    case 393: m.ClearItems(); return;
    case 394: call.ReturnInt(view->GetCursorRow()); return;
    case 395: call.ReturnString(view->GetCursorItemText()); return;
    case 396: m.SetTextProperty(PropertyArgs(call)); return;
    case 397:
        // Ten references or nothing.
        if (AllPropertyReferences(call)) WriteProperty(call, m.textProperty);
        return;
    case 398: view->Select(call.Int(1)); return;
    case 399: call.ReturnInt(m.selected); return;
    case 400: m.SetCharSpace(call.Int(1)); return;
    case 401: call.ReturnInt(m.charSpace); return;
    default: return;
    }
}

}  // namespace partsengine
