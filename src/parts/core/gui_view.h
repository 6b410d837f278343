// The view of a component: every component has exactly one, chosen by its
// type (0 to 17 the GUI controls, 18 the parts view, whose state sprites
// are of the kinds 19 to 30). The component raises the events of its view
// as its own, asks it for its size, state, focus and hits, and stores its
// model with the component.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "parts/core/event_subject.h"

namespace fileimage {
class CFileImageMaker;
}

namespace partsengine {

class CGUIComponent;
class CLLParts;
class CPartsController;
struct SDrawState;
struct SDumpContext;

// Reference counted; concrete views count through
// common::SuicideRefCounter<CGUIView>. State arguments are 1 normal,
// 2 cursor over, 3 key down.
class CGUIView : public IInterface, public IEventObserver, public IEventSender {
public:
    // For a parts view the kind of that state's sprite; otherwise the view's type.
    virtual int32_t GetType(int32_t state) = 0;
    // The view's own type, 0 to 18.
    virtual int32_t GetViewType() = 0;
    // An event that bubbles up from a descendant: the child on the path and
    // the component where the event began.
    virtual void OnDescendantEvent(CGUIComponent* component, IEventSender* sender, IEventArgs* args) = 0;
    // The event codes OnDescendantEvent may act on, a bit each (1u << code);
    // it passes over the others. Asked once, as the view is made. An event
    // no view of the scene hears goes up to no ancestor: a saved state may
    // hover thousands of parts below a chain a thousand deep, each raising
    // its events every frame.
    virtual uint32_t GetHeardDescendantEvents() { return kEveryDescendantEvent; }
    static constexpr uint32_t kEveryDescendantEvent = ~uint32_t(0);
    virtual void Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) = 0;
    virtual bool HasFocus() = 0;
    virtual void SetFocus(bool focus) = 0;
    virtual void GetSize(int32_t& width, int32_t& height, int32_t state) = 0;
    virtual int32_t GetWidth(int32_t state) = 0;
    virtual int32_t GetHeight(int32_t state) = 0;
    virtual float GetScaleX(int32_t state) = 0;
    virtual float GetScaleY(int32_t state) = 0;
    virtual void SetState(int32_t state) = 0;
    // 1 normal, 2 active.
    virtual int32_t GetState() = 0;
    virtual void BeginTextInput() = 0;
    virtual void EndTextInput() = 0;
    // Input targets go to the first list, or to the second with the flag.
    virtual void CollectInputTargets(std::vector<CPartsController*>& list, std::vector<CPartsController*>& secondList,
                                     bool second) = 0;
    virtual void CollectParts(std::vector<CLLParts*>& list, bool collect) = 0;
    virtual bool HitTest(int32_t x, int32_t y, bool flag) = 0;
    virtual bool IsCursorOn() = 0;
    virtual void SuspendTexture() = 0;
    virtual void ResumeTexture() = 0;
    // The view's own record in a component image.
    virtual bool SaveModel(fileimage::CFileImageMaker& maker) = 0;
    // What drawing the view will make beyond what its record's load made
    // (the surfaces and texts a saved record sizes, built at its first
    // updates): a GUI state load charges it once the record is read, and
    // the writer counts the same.
    virtual int64_t DrawCharge() { return 0; }
    virtual bool DumpModel(const std::string& indent, std::string& out, const SDumpContext& context) = 0;
    // Whether the view draws the same next frame unless its component, its
    // state, its focus or its content is written (each writer marks the
    // change, see frame_update.h). Views that lay out, animate, load or
    // follow input on their own answer false, and so keep their layer
    // updating every frame.
    virtual bool IsSteady() { return false; }

protected:
    ~CGUIView() override = default;
};

}  // namespace partsengine
