// The children a control builds itself out of. The set owns them, watches
// their events and keeps the control-wide hover bookkeeping: which child the
// cursor is on and for how long. What a child raises reaches the control
// only through here, since owned children have no parent to bubble to; the
// set drops what only makes sense for the child itself (its enter, leave,
// focus and creation) and keeps its on-cursor times, so that the control as
// a whole enters, stays and leaves once. Main thread only.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "parts/core/event_subject.h"

namespace partsengine {

class CGUIComponent;
class CLLParts;
class CPartsController;
class CPartsListMap;
struct SDrawState;
struct SPartsContext;

class CComponentSet final : public IEventObserver, public IEventSender {
public:
    // The three values every child is made with.
    CComponentSet(SPartsContext* context, CPartsListMap* map, CGUIComponent* owner);
    ~CComponentSet() override;
    CComponentSet(const CComponentSet&) = delete;
    CComponentSet& operator=(const CComponentSet&) = delete;

    // A new child (number 1, not entered in the map) at the end; the set
    // keeps the ownership.
    CGUIComponent* AddChild();
    // A child that is not in the set changes nothing.
    void RemoveChild(CGUIComponent* child);
    template <class F>
    void ForEachChild(F&& f) const {
        // A copy: the function may add or remove children. A control has a
        // handful, copied without an allocation every frame.
        constexpr size_t kInline = 8;
        const size_t count = m_children.size();
        if (count <= kInline) {
            std::array<std::shared_ptr<CGUIComponent>, kInline> children;
            std::copy(m_children.begin(), m_children.end(), children.begin());
            for (size_t i = 0; i < count; ++i) f(*children[i]);
            return;
        }
        const std::vector<std::shared_ptr<CGUIComponent>> children = m_children;
        for (const auto& child : children) f(*child);
    }
    size_t GetChildCount() const { return m_children.size(); }

    // The child gets the focus, every other child loses it.
    void SetFocusTo(CGUIComponent* child);
    void ClearFocus();
    bool HasFocus() const;
    // Each child's update with both times equal.
    void UpdateChildren(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight);
    // MouseEnter once when the cursor comes onto a child, MouseOnCursor on
    // every call while it is on one, MouseLeave once when it is on none;
    // raised on the set's subject without sender, the cursor in window
    // pixels.
    void UpdateHover();
    // Some child is under the cursor.
    bool IsHovered() const;

    void CollectInputTargets(std::vector<CPartsController*>& list, std::vector<CPartsController*>& secondList,
                             bool second) const;
    // Only the children that are shown.
    void CollectParts(std::vector<CLLParts*>& list, bool collect) const;
    bool HitTest(int32_t x, int32_t y, bool flag) const;
    void SuspendTexture() const;
    void ResumeTexture() const;

    // A child's event.
    void OnEvent(IEventSender* sender, IEventArgs* args) override;
    CEventSubject& Subject() { return m_subject; }
    int32_t GetCursorTotal() const { return m_cursorTotal; }
    // -1 for a child that is not under the cursor, else its last on-cursor
    // time; -1 for one that is not in the set.
    int32_t GetChildCursor(const CGUIComponent* child) const;

private:
    // -1 when the sender is none of the children.
    int32_t IndexOf(const IEventSender* sender) const;

    CEventSubject m_subject;
    std::vector<std::shared_ptr<CGUIComponent>> m_children;
    // Milliseconds the cursor spent on children it has left; -1 while it is
    // on none.
    int32_t m_cursorTotal = -1;
    std::vector<int32_t> m_childCursor;
    SPartsContext* m_context;
    CPartsListMap* m_map;
    CGUIComponent* m_owner;
};

}  // namespace partsengine
