// What every control view shares. A control (component types 0 to 17) is
// drawn and operated entirely through child components it makes for itself
// and keeps in its component set; the view passes the view operations on to
// them, turns their events into the control's own events for the owning
// component, and drops the event types its kind of control never reports
// (its mute set). Each control adds its model, its children's pictures and
// layout, and its own handling of their events.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "parts/controls/component_set.h"
#include "parts/core/gui_view.h"

namespace partsengine {

class CGUIComponent;
class CGUIModel;
class CGUIPartsView;
class CPartsListMap;
struct SPartsContext;

// What a control's parts take over from the owning component's model: the
// cursor pass-through and the swipe flag always, the rest as each control
// asks.
enum EOwnerFlag : uint32_t {
    kOwnerMipMap = 1u << 0,
    kOwnerCursorOnSound = 1u << 1,
    kOwnerClickSound = 1u << 2,
    kOwnerPixelHitTest = 1u << 3,
    // The control sets the part's cursor pass-through itself: taking the
    // owner's first would write it twice a frame, and a still frame must
    // write nothing.
    kOwnerOwnPassThrough = 1u << 4,
};
void TakeOwnerFlags(const CGUIModel& owner, CGUIComponent& part, uint32_t flags);

// The event types a control view of the component type (0 to 17) never
// passes on, as a bit per event code; 0 for other types.
uint32_t GetControlMuteSet(int32_t type);

// a + b held within the int32 range: grown sizes and offsets saturate rather
// than wrap.
inline int32_t AddClamped(int64_t a, int64_t b) {
    const int64_t s = a + b;
    return int32_t(s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : s);
}

class CGUIControlView : public common::SuicideRefCounter<CGUIView> {
public:
    CGUIControlView(const CGUIControlView&) = delete;
    CGUIControlView& operator=(const CGUIControlView&) = delete;

    int32_t GetType(int32_t) override { return m_type; }
    int32_t GetViewType() override { return m_type; }
    void OnDescendantEvent(CGUIComponent*, IEventSender*, IEventArgs*) override {}
    uint32_t GetHeardDescendantEvents() override { return 0; }
    // The control's own handling, then the event goes on to the owner
    // unless the mute set drops it.
    void OnEvent(IEventSender* sender, IEventArgs* args) override;
    bool HasFocus() override { return m_set.HasFocus(); }
    // The focus child takes the focus; false takes it from every child.
    void SetFocus(bool focus) override;
    // Both ask the size of state 1 whatever state is given.
    int32_t GetWidth(int32_t) override;
    int32_t GetHeight(int32_t) override;
    float GetScaleX(int32_t) override { return 1.0f; }
    float GetScaleY(int32_t) override { return 1.0f; }
    // The children's parts views carry the pressed and hovered states.
    void SetState(int32_t) override {}
    // 2 while the cursor is on a child.
    int32_t GetState() override { return m_set.IsHovered() ? 2 : 1; }
    void BeginTextInput() override {}
    void EndTextInput() override {}
    void CollectInputTargets(std::vector<CPartsController*>& list, std::vector<CPartsController*>& secondList,
                             bool second) override {
        m_set.CollectInputTargets(list, secondList, second);
    }
    void CollectParts(std::vector<CLLParts*>& list, bool collect) override { m_set.CollectParts(list, collect); }
    bool HitTest(int32_t x, int32_t y, bool flag) override { return m_set.HitTest(x, y, flag); }
    bool IsCursorOn() override { return m_set.IsHovered(); }
    // Idle, a control changes only through what is written to it: none of
    // its parts under the pointer or focused, no mouse button down (drags
    // and held buttons repeat). The message window reveals its text and
    // the multi-line text box is not known to hold still.
    bool IsSteady() override;
    // A control that draws a face of its own builds it at its size, as a
    // construction of that size is charged; containers draw nothing.
    int64_t DrawCharge() override;
    void SuspendTexture() override { m_set.SuspendTexture(); }
    void ResumeTexture() override { m_set.ResumeTexture(); }

    // A write of the control's model from outside its update (a script's
    // setter): the model's setters compare first and set `changed`, and a
    // write that changed something marks the component, whose next update
    // then rebuilds what it shows. A change already pending stays pending.
    template <class TModel, class TWrite>
    void WriteModel(TModel& model, TWrite&& write) {
        const bool pending = std::exchange(model.changed, false);
        write();
        if (model.changed) MarkOwnerChanged();
        model.changed = model.changed || pending;
    }

    CEventSubject& Subject() { return m_subject; }
    CComponentSet& Children() { return m_set; }
    CGUIComponent& Owner() const { return *m_owner; }
    void MarkOwnerChanged();
    SPartsContext* Context() const { return m_context; }

protected:
    // The subject with the type's mute set, the set observed by the view and
    // the view by the owner. The control adds its children afterwards.
    CGUIControlView(CGUIComponent& owner, int32_t type);
    ~CGUIControlView() override;

    // A child made by the set; the first one made is the focus child.
    CGUIComponent* AddChild();
    // The control's handling of a child's event (or of the set's hover
    // events); false drops the event.
    virtual bool HandleEvent(IEventSender*, IEventArgs*) { return true; }
    // The sender the owner sees: by default the one the set gave.
    virtual IEventSender* PassedSender(IEventSender* sender) { return sender; }
    // The subject lets the first one through and none after a load.
    void RaiseCreated();
    // A child turned into a parts view for a picture: its fresh flag goes
    // and it may report swipes.
    static void PreparePartsChild(CGUIComponent& child);
    // The child's parts view, the child prepared as one first.
    static CGUIPartsView* PartsOf(CGUIComponent& child);
    // The origin-mode offset of the owner for the control's size of state 1.
    void OwnerOriginOffset(int32_t& x, int32_t& y);

private:
    int32_t m_type;
    CEventSubject m_subject;
    CComponentSet m_set;
    CGUIComponent* m_focusChild = nullptr;
    CGUIComponent* m_owner;
    SPartsContext* m_context;
};

}  // namespace partsengine
