#include "parts/controls/form_group_view.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "foundation/float_to_int.h"
#include "parts/controls/control_view_type.h"
#include "parts/controls/form_view.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"

namespace partsengine {

namespace {

// A cancel the controller made itself, with or without the position lost.
constexpr int32_t kGroupEndCancelled = 2;
constexpr int32_t kGroupEndPositionLost = 3;
// A title drag this close to a screen edge snaps the table to it.
constexpr int32_t kGroupSnapDistance = 30;
constexpr int32_t kGroupZStep = 10;

int32_t GroupClamp(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

CGUIFormView* AsFormView(const CGUIComponent* component) {
    if (!component) return nullptr;
    CGUIView* view = component->GetView();
    return view && view->GetViewType() == viewtype::kForm ? dynamic_cast<CGUIFormView*>(view) : nullptr;
}

CGUIFormGroupView::CGUIFormGroupView(CGUIComponent& owner) : CGUIControlView(owner, viewtype::kFormGroup) {}

std::shared_ptr<CGUIComponent> CGUIFormGroupView::FindForm(int32_t number) const {
    CPartsListMap* map = Owner().GetMap();
    if (!map || number == 0) return nullptr;
    std::shared_ptr<CGUIComponent> c = map->FindComponent(number);
    return AsFormView(c.get()) ? c : nullptr;
}

void CGUIFormGroupView::Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) {
    Children().UpdateHover();
    if (drawState.Visible) Arrange();
    Children().UpdateChildren(time, drawState, growWidth, growHeight);
    RaiseCreated();
}

void CGUIFormGroupView::Arrange() {
    // The list is copied: nothing below changes it, but a form's Z does
    // not count on that.
    const std::vector<int32_t> numbers = std::as_const(Owner()).GetModel().Children.ToVector();
    std::vector<int32_t> shown;
    // Every number the tables list is looked up, and a saved state's tables
    // may list a million: a look-up in the forms shown for each cost their
    // product (a hidden form taken out of the tables one at a time, a walk
    // of them all).
    std::unordered_set<int32_t> isShown;
    int64_t z = 1;
    // The forms' absolute Z values are taken from the group's, worked out
    // once: each form walking up from itself cost the depth at every form.
    int32_t groupZ = Owner().GetAbsoluteZ();
    for (const int32_t n : numbers) {
        const std::shared_ptr<CGUIComponent> form = FindForm(n);
        if (!form) continue;
        form->SetModelValue(&CGUIModel::PosZ, GroupClamp(z));
        const CGUIModel& m = std::as_const(*form).GetModel();
        // A form listed from elsewhere in the tree may lie above the group.
        if (m.ParentNumber != Owner().GetNumber()) groupZ = Owner().GetAbsoluteZ();
        const CGUIComponent::SZRange range = form->GetZRangeUnder(Owner(), groupZ);
        z = std::clamp<int64_t>(z + int64_t(range.max) - range.own + kGroupZStep, INT32_MIN, INT32_MAX);
        // A hidden form leaves the tables with the numbers of no form shown.
        if (m.Show && m.ShowOnEditor) {
            shown.push_back(n);
            isShown.insert(n);
        }
    }

    // Docking takes a form out before it places it, so a form stands in one
    // place; a saved state's tables may list it again and again, and every
    // frame laid out each. The first place listed stays, the one the
    // model's look-ups find.
    std::unordered_set<int32_t> placed;
    for (SFormTable& table : m_model.tables) {
        for (SFormColumn& column : table.columns)
            std::erase_if(column.forms, [&](int32_t n) { return isShown.count(n) == 0 || !placed.insert(n).second; });
        std::erase_if(table.columns, [](const SFormColumn& c) { return c.forms.empty(); });
    }
    std::erase_if(m_model.tables, [](const SFormTable& t) { return t.columns.empty(); });
    for (const int32_t n : shown) {
        if (!placed.insert(n).second) continue;
        SFormTable table;
        table.columns.push_back(SFormColumn{{n}});
        m_model.tables.push_back(std::move(table));
    }

    const common::CSize view = GetViewSize();
    for (const SFormTable& table : m_model.tables) LayoutTable(table, view.width, view.height);
}

void CGUIFormGroupView::LayoutTable(const SFormTable& table, int32_t viewWidth, int32_t viewHeight) {
    std::vector<int32_t> widths;
    widths.reserve(table.columns.size());
    int64_t tableWidth = 0;
    int64_t tableHeight = 0;
    for (const SFormColumn& column : table.columns) {
        int32_t width = 0;
        int64_t height = 0;
        bool first = true;
        for (const int32_t n : column.forms) {
            const std::shared_ptr<CGUIComponent> form = FindForm(n);
            CGUIFormView* view = AsFormView(form.get());
            if (!view) continue;
            if (first)
                width = view->GetWidth(1);
            else
                width = std::max(width, view->Model().minWidth);
            first = false;
            height += view->GetHeight(1);
        }
        widths.push_back(width);
        tableWidth += width;
        tableHeight = std::max(tableHeight, height);
    }

    const SFormSnap& snap = table.snap;
    int64_t x = 0, y = 0;
    if (!(snap.left && snap.top) && !table.columns.empty() && !table.columns.front().forms.empty()) {
        if (const std::shared_ptr<CGUIComponent> first = FindForm(table.columns.front().forms.front())) {
            // A position from a saved state may be any float.
            if (!snap.left) x = common::FloatToInt(first->GetPosX());
            if (!snap.top) y = common::FloatToInt(first->GetPosY());
        }
    }
    if (snap.right) x = int64_t(viewWidth) - tableWidth;
    if (snap.bottom) y = int64_t(viewHeight) - tableHeight;

    for (size_t c = 0; c < table.columns.size(); ++c) {
        int64_t cy = y;
        for (const int32_t n : table.columns[c].forms) {
            const std::shared_ptr<CGUIComponent> form = FindForm(n);
            CGUIFormView* view = AsFormView(form.get());
            if (!view) continue;
            form->SetPos(float(GroupClamp(x)), float(GroupClamp(cy)));
            view->Model().SetSize(widths[c], view->Model().GetShownHeight());
            cy += view->GetHeight(1);
        }
        x += widths[c];
    }
}

CGUIFormView* CGUIFormGroupView::DraggedBy(CGUIComponent* component, bool titleBar) const {
    CGUIFormView* form = AsFormView(component);
    if (!form || !form->GetDragChild()) return nullptr;
    CGUIComponent* wanted = titleBar ? &form->TitleBar() : &form->Icon();
    return form->GetDragChild() == wanted && form->HasFocus() ? form : nullptr;
}

uint32_t CGUIFormGroupView::GetHeardDescendantEvents() {
    return 1u << guievent::kDragBegin | 1u << guievent::kDraging | 1u << guievent::kDragEnd |
           1u << guievent::kDragged | 1u << guievent::kFocus;
}

void CGUIFormGroupView::OnDescendantEvent(CGUIComponent* component, IEventSender*, IEventArgs* args) {
    if (!component || !args) return;
    const int32_t number = component->GetNumber();
    switch (args->GetType()) {
    case guievent::kDragBegin:
        if (DraggedBy(component, true)) {
            const SFormTable* table = m_model.FindTable(number);
            m_savedSnap = table ? table->snap : SFormSnap{};
        }
        return;
    case guievent::kDraging: {
        const auto& drag = *static_cast<SDragingEventArgs*>(args);
        if (drag.positionLost || !DraggedBy(component, true)) return;
        const common::CSize view = GetViewSize();
        SFormSnap snap;
        snap.top = drag.y < kGroupSnapDistance + 1;
        snap.bottom = int64_t(drag.y) >= int64_t(view.height) - kGroupSnapDistance;
        snap.left = drag.x < kGroupSnapDistance + 1;
        snap.right = int64_t(drag.x) >= int64_t(view.width) - kGroupSnapDistance;
        m_model.SetTableSnapByForm(number, snap);
        m_savedX = common::FloatToInt(component->GetPosX());
        m_savedY = common::FloatToInt(component->GetPosY());
        return;
    }
    case guievent::kDragEnd: {
        // Only a title drag took the snap flags: a cancelled drag of the
        // icon or a grip must not bring back those of an earlier one.
        if (!DraggedBy(component, true)) return;
        const int32_t end = static_cast<SDragEndEventArgs*>(args)->GetEndCode();
        if (end == kGroupEndCancelled)
            m_model.SetTableSnapByForm(number, m_savedSnap);
        else if (end == kGroupEndPositionLost)
            component->SetPos(float(m_savedX), float(m_savedY));
        return;
    }
    case guievent::kDragged: {
        if (!DraggedBy(component, false)) return;
        const auto& drop = *static_cast<SDraggedEventArgs*>(args);
        CPartsListMap* map = Owner().GetMap();
        const std::shared_ptr<CGUIComponent> target = map ? map->FindComponent(drop.values[0]) : nullptr;
        if (!target || target.get() == component) return;
        if (CGUIFormView* targetForm = AsFormView(target.get())) {
            const CGUIComponent* on = targetForm->GetDropChild();
            const int32_t t = target->GetNumber();
            if (on == &targetForm->TopGrip())
                m_model.DockAbove(t, number);
            else if (on == &targetForm->BottomGrip())
                m_model.DockBelow(t, number);
            else if (on == &targetForm->LeftGrip())
                m_model.DockLeft(t, number);
            else if (on == &targetForm->RightGrip())
                m_model.DockRight(t, number);
            return;
        }
        m_model.RemoveForm(number);
        float gx = 0.0f, gy = 0.0f;
        Owner().GetScreenPos(gx, gy);
        component->SetPos(float(drop.values[1]) - gx, float(drop.values[2]) - gy);
        return;
    }
    case guievent::kFocus:
        if (AsFormView(component)) {
            CGUIModel& m = Owner().GetModel();
            m.MoveChild(number, int32_t(m.Children.size()));
        }
        return;
    default:
        return;
    }
}

void RegisterFormGroupView() {
    SViewType entry = TControlViewType<CGUIFormGroupView>::Entry();
    RegisterControlViewType(viewtype::kFormGroup, entry);
}

}  // namespace partsengine
