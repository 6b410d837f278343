#include "parts/controls/component_set.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "cg/sprites/frame_check.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_host.h"

namespace partsengine {

namespace {

// The view of a child, held for the length of one call.
template <class F>
void WithChildView(const std::shared_ptr<CGUIComponent>& child, F&& f) {
    const std::shared_ptr<CGUIComponent> hold = child;
    if (CGUIView* view = hold->GetView()) f(*view);
}

}  // namespace

CComponentSet::CComponentSet(SPartsContext* context, CPartsListMap* map, CGUIComponent* owner)
    : m_context(context), m_map(map), m_owner(owner) {
    m_subject.SetDefaultSender(this);
}

CComponentSet::~CComponentSet() {
    for (const auto& child : m_children) child->RemoveObserver(this);
}

CGUIComponent* CComponentSet::AddChild() {
    std::shared_ptr<CGUIComponent> child = CGUIComponent::Create(1, m_map, m_context, m_owner);
    child->AddObserver(this);
    m_children.push_back(child);
    m_childCursor.push_back(-1);
    return child.get();
}

void CComponentSet::RemoveChild(CGUIComponent* child) {
    const int32_t index = IndexOf(child);
    if (index < 0) return;
    const std::shared_ptr<CGUIComponent> hold = m_children[size_t(index)];
    hold->RemoveObserver(this);
    m_childCursor.erase(m_childCursor.begin() + index);
    m_children.erase(m_children.begin() + index);
}

void CComponentSet::SetFocusTo(CGUIComponent* child) {
    for (const auto& c : m_children) WithChildView(c, [&](CGUIView& v) { v.SetFocus(c.get() == child); });
}

void CComponentSet::ClearFocus() {
    for (const auto& c : m_children) WithChildView(c, [](CGUIView& v) { v.SetFocus(false); });
}

bool CComponentSet::HasFocus() const {
    bool focus = false;
    for (const auto& c : m_children) WithChildView(c, [&](CGUIView& v) { focus = focus || v.HasFocus(); });
    return focus;
}

void CComponentSet::UpdateChildren(int32_t time, const SDrawState& drawState, int32_t growWidth,
                                   int32_t growHeight) {
    ForEachChild([&](CGUIComponent& c) { c.Update(time, time, drawState, growWidth, growHeight); });
}

bool CComponentSet::IsHovered() const {
    for (const int32_t t : m_childCursor)
        if (t != -1) return true;
    return false;
}

void CComponentSet::UpdateHover() {
    // The frame check's second pass of a frame is no later update: a hover
    // step there would raise the frame's MouseOnCursor twice, and an enter
    // or a leave the update itself did not see.
    if (dalvet::framecheck::InWholePass()) return;
    const bool hovered = IsHovered();
    // Window pixels as the input engine reports them: scripts that read a
    // control's hover position were written against this.
    int32_t x = 0;
    int32_t y = 0;
    if (!ReadMousePos(x, y)) x = y = 0;
    if (hovered) {
        if (m_cursorTotal == -1) {
            m_cursorTotal = 0;
            SMouseEnterEventArgs enter(x, y);
            m_subject.Notify(&enter, nullptr);
        }
        int64_t total = m_cursorTotal;
        for (const int32_t t : m_childCursor)
            if (t >= 1) total += t;
        SMouseOnCursorEventArgs on(x, y, int32_t(total > INT32_MAX ? INT32_MAX : total));
        m_subject.Notify(&on, nullptr);
    } else if (m_cursorTotal != -1) {
        m_cursorTotal = -1;
        SMouseLeaveEventArgs leave(x, y);
        m_subject.Notify(&leave, nullptr);
    }
}

void CComponentSet::CollectInputTargets(std::vector<CPartsController*>& list,
                                        std::vector<CPartsController*>& secondList, bool second) const {
    for (const auto& c : m_children)
        WithChildView(c, [&](CGUIView& v) { v.CollectInputTargets(list, secondList, second); });
}

void CComponentSet::CollectParts(std::vector<CLLParts*>& list, bool collect) const {
    for (const auto& c : m_children) {
        const CGUIModel& m = std::as_const(*c).GetModel();
        if (!m.Show || !m.ShowOnEditor || m.Alpha == 0) continue;
        WithChildView(c, [&](CGUIView& v) { v.CollectParts(list, collect); });
    }
}

bool CComponentSet::HitTest(int32_t x, int32_t y, bool flag) const {
    for (const auto& c : m_children) {
        bool hit = false;
        WithChildView(c, [&](CGUIView& v) { hit = v.HitTest(x, y, flag); });
        if (hit) return true;
    }
    return false;
}

void CComponentSet::SuspendTexture() const {
    for (const auto& c : m_children) {
        c->SetModelValue(&CGUIModel::TextureSuspend, true);
        WithChildView(c, [](CGUIView& v) { v.SuspendTexture(); });
    }
}

void CComponentSet::ResumeTexture() const {
    for (const auto& c : m_children) {
        c->SetModelValue(&CGUIModel::TextureSuspend, false);
        WithChildView(c, [](CGUIView& v) { v.ResumeTexture(); });
    }
}

void CComponentSet::OnEvent(IEventSender* sender, IEventArgs* args) {
    if (!args) return;
    switch (args->GetType()) {
    case guievent::kMouseEnter:
    case guievent::kFocus:
    case guievent::kLostFocus:
    case kEventCreated:
        return;
    case guievent::kMouseLeave: {
        const int32_t index = IndexOf(sender);
        if (index < 0) return;
        int32_t& slot = m_childCursor[size_t(index)];
        // The time it spent counts only once the control has entered; a
        // child that leaves before the control's first hover step would
        // otherwise make the control leave without having entered. The sum
        // saturates rather than wraps.
        if (m_cursorTotal != -1 && slot > 0) m_cursorTotal = int32_t(std::min<int64_t>(int64_t(m_cursorTotal) + slot, INT32_MAX));
        // The control's hover ends: its update tells it (a part whose look
        // does not change with the pointer marks nothing itself).
        if (slot != -1) MarkDrawnChanged();
        slot = -1;
        return;
    }
    case guievent::kMouseOnCursor: {
        const int32_t index = IndexOf(sender);
        if (index < 0) return;
        std::vector<CGUIMessageVariable> values;
        args->GetVariables(values);
        int32_t& slot = m_childCursor[size_t(index)];
        if (slot == -1) MarkDrawnChanged();
        slot = values.size() >= 3 ? values[2].IntValue : 0;
        return;
    }
    default:
        m_subject.Notify(args, sender);
        return;
    }
}

int32_t CComponentSet::GetChildCursor(const CGUIComponent* child) const {
    const int32_t index = IndexOf(child);
    return index < 0 ? -1 : m_childCursor[size_t(index)];
}

int32_t CComponentSet::IndexOf(const IEventSender* sender) const {
    if (!sender) return -1;
    for (size_t i = 0; i < m_children.size(); ++i)
        if (static_cast<const IEventSender*>(m_children[i].get()) == sender) return int32_t(i);
    return -1;
}

}  // namespace partsengine
