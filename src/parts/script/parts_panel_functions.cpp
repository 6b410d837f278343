// The panel rows (633 to 646), the form rows (647 to 683), the form group
// rows (684 to 692) and the user component rows (693 to 696). Each takes the
// number first; the typed lookup turns the component's view into one of the
// kind. Panel setters mark the model changed only for a differing value; a
// gradation band below 1 is stored as 0, so a repeated negative band differs
// again. The user component's name and data never mark anything changed:
// nothing of them is drawn.
//
// A form's close request and its resize permission change nothing of its
// look and mark nothing changed; the form view carries the close out over
// its next two updates. The form's scroll bar rows reach the form's own
// scroll bar children. Every form group row tests its indexes against the
// tables as they stand, and a form added to a column that its own removal
// erased is added nowhere.
#include "parts/controls/form_group_view.h"
#include "parts/controls/form_view.h"
#include "parts/controls/panel_view.h"
#include "parts/controls/scrollbar_view.h"
#include "parts/controls/user_component_view.h"
#include "parts/core/gui_component.h"
#include "parts/script/parts_call.h"

namespace partsengine {

namespace {

constexpr uint32_t kLastPanelRow = 646;
constexpr uint32_t kFirstUserComponentRow = 693;
constexpr uint32_t kFirstHScrollRow = 680;

// The scroll bar child of the form for the row (vertical below 680), made
// of its kind when it is not.
CGUIScrollbarView* FormBar(CGUIFormView& form, uint32_t index) {
    const bool horizontal = index >= kFirstHScrollRow;
    CGUIComponent& bar = horizontal ? form.HScrollBar() : form.VScrollBar();
    return dynamic_cast<CGUIScrollbarView*>(horizontal ? bar.GetHScrollbarView() : bar.GetVScrollbarView());
}

void HandleForm(SPartsCall& call) {
    CGUIComponent* component = call.Component(call.Int(0));
    if (!component) return;
    auto* view = dynamic_cast<CGUIFormView*>(component->GetFormView());
    if (!view) return;
    CGUIFormModel& m = view->Model();
    switch (call.index) {
    case 647: m.RequestClose(); return;
    case 648: m.CancelClose(); return;
    case 649: view->WriteModel(m, [&] { m.SetSize(call.Int(1), call.Int(2)); }); return;
    case 650: view->WriteModel(m, [&] { m.SetMinSize(call.Int(1), call.Int(2)); }); return;
    case 651: call.ReturnInt(m.minWidth); return;
    case 652: call.ReturnInt(m.minHeight); return;
    case 653: view->WriteModel(m, [&] { m.SetMaxSize(call.Int(1), call.Int(2)); }); return;
    case 654: call.ReturnInt(m.maxWidth); return;
    case 655: call.ReturnInt(m.maxHeight); return;
    case 656: view->WriteModel(m, [&] { m.SetResizable(call.Bool(1)); }); return;
    case 657: call.ReturnBool(m.resizable); return;
    case 658: view->WriteModel(m, [&] { m.SetTitleBarIncrease(call.Int(1)); }); return;
    case 659: call.ReturnInt(m.titleBarIncrease); return;
    case 660: view->WriteModel(m, [&] { m.SetIcon(call.String(1)); }); return;
    case 661: call.ReturnString(m.icon); return;
    case 662: view->WriteModel(m, [&] { m.SetTitle(call.String(1)); }); return;
    case 663: call.ReturnString(m.title); return;
    case 664: view->WriteModel(m, [&] { m.SetCaptionColor(call.Int(1), call.Int(2), call.Int(3)); }); return;
    case 665: call.ReturnInt(m.captionColor[0]); return;
    case 666: call.ReturnInt(m.captionColor[1]); return;
    case 667: call.ReturnInt(m.captionColor[2]); return;
    case 668: view->WriteModel(m, [&] { m.SetClientColor(call.Int(1), call.Int(2), call.Int(3)); }); return;
    case 669: call.ReturnInt(m.clientColor[0]); return;
    case 670: call.ReturnInt(m.clientColor[1]); return;
    case 671: call.ReturnInt(m.clientColor[2]); return;
    case 672: view->WriteModel(m, [&] { m.SetFolded(call.Bool(1)); }); return;
    case 673: call.ReturnBool(m.folded); return;
    case 674: view->WriteModel(m, [&] { m.SetCloseButtonEnabled(call.Bool(1)); }); return;
    case 675: call.ReturnBool(m.closeButtonEnabled); return;
    default: break;
    }
    CGUIScrollbarView* bar = FormBar(*view, call.index);
    if (!bar) return;
    CGUIScrollbarModel& b = bar->Model();
    switch (call.index) {
    case 676:
    case 680: bar->WriteModel(b, [&] { b.SetScrollPos(call.Int(1)); }); return;
    case 677:
    case 681: call.ReturnInt(b.position); return;
    case 678:
    case 682: call.ReturnInt(bar->GetSizeLinkedValue(b.totalLink, b.total)); return;
    case 679:
    case 683: call.ReturnInt(bar->GetSizeLinkedValue(b.displayLink, b.display)); return;
    default: return;
    }
}

// An index names an entry when it is 0 or more and below the count.
bool Names(int32_t index, size_t count) { return index >= 0 && size_t(index) < count; }

void HandleFormGroupTables(SPartsCall& call) {
    CGUIComponent* component = call.Component(call.Int(0));
    if (!component) return;
    auto* view = dynamic_cast<CGUIFormGroupView*>(component->GetFormGroupView());
    if (!view) return;
    CGUIFormGroupModel& m = view->Model();
    const int32_t table = call.Int(1);
    switch (call.index) {
    case 684: call.ReturnInt(m.GetTableCount()); return;
    case 685: {
        const SFormSnap snap = m.GetTableSnap(table);
        WriteRef(call.BoolRef(2), snap.top);
        WriteRef(call.BoolRef(3), snap.bottom);
        WriteRef(call.BoolRef(4), snap.left);
        WriteRef(call.BoolRef(5), snap.right);
        return;
    }
    case 686: call.ReturnInt(m.GetColumnCount(table)); return;
    case 687: call.ReturnInt(m.GetFormCount(table, call.Int(2))); return;
    case 688: call.ReturnInt(m.GetFormNumber(table, call.Int(2), call.Int(3))); return;
    case 689: m.tables.emplace_back(); return;
    case 690:
        if (!Names(table, m.tables.size())) return;
        m.SetTableSnap(table, SFormSnap{call.Bool(2), call.Bool(3), call.Bool(4), call.Bool(5)});
        return;
    case 691: m.AddColumn(table); return;
    case 692:
        // The form leaves the group only for a table that exists; the
        // column is looked for in the tables as its removal left them.
        if (!Names(table, m.tables.size())) return;
        m.AddForm(table, call.Int(2), call.Int(3));
        return;
    default: return;
    }
}

}  // namespace

void HandlePanelForm(SPartsCall& call) {
    if (call.index > kLastPanelRow) {
        HandleForm(call);
        return;
    }
    CGUIComponent* component = call.Component(call.Int(0));
    if (!component) return;
    auto* view = dynamic_cast<CGUIPanelView*>(component->GetPanelView());
    if (!view) return;
    CGUIPanelModel& m = view->Model();
    switch (call.index) {
    case 633: view->WriteModel(m, [&] { m.SetSize(call.Int(1), call.Int(2)); }); return;
    case 634: view->WriteModel(m, [&] { m.SetColor(call.Int(1), call.Int(2), call.Int(3), call.Int(4)); }); return;
    case 635: call.ReturnInt(m.color[0]); return;
    case 636: call.ReturnInt(m.color[1]); return;
    case 637: call.ReturnInt(m.color[2]); return;
    case 638: call.ReturnInt(m.color[3]); return;
    case 639: view->WriteModel(m, [&] { m.SetGradationTop(call.Int(1)); }); return;
    case 640: view->WriteModel(m, [&] { m.SetGradationBottom(call.Int(1)); }); return;
    case 641: view->WriteModel(m, [&] { m.SetGradationLeft(call.Int(1)); }); return;
    case 642: view->WriteModel(m, [&] { m.SetGradationRight(call.Int(1)); }); return;
    case 643: call.ReturnInt(m.gradationTop); return;
    case 644: call.ReturnInt(m.gradationBottom); return;
    case 645: call.ReturnInt(m.gradationLeft); return;
    case 646: call.ReturnInt(m.gradationRight); return;
    default: return;
    }
}

void HandleFormGroup(SPartsCall& call) {
    if (call.index < kFirstUserComponentRow) {
        HandleFormGroupTables(call);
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
