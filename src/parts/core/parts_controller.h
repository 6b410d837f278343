// The input state of one parts component: whether the pointer is over it,
// whether it holds the key focus, what it is dragged with. The parts view
// makes it with itself and shares it with the layer's input targets, which
// may keep it past the view's end; the view then clears the back pointer,
// and nothing reaches a view that is gone. The layer's input controller
// drives it; until those operations exist it is the record they work on.
#pragma once

#include <cstdint>

#include "parts/core/event_subject.h"

namespace partsengine {

class CGUIView;

class CPartsController final : public IEventSender {
public:
    // The subject's default sender is the controller itself; nothing observes
    // it yet (the view registers first).
    explicit CPartsController(CGUIView* owner) : view(owner) { m_subject.SetDefaultSender(this); }
    CPartsController(const CPartsController&) = delete;
    CPartsController& operator=(const CPartsController&) = delete;

    CEventSubject& Subject() { return m_subject; }
    CPartsDoubleClickWorker& DoubleClick() { return m_doubleClick; }

    // The view that made it; null once that view is gone. Not owned.
    CGUIView* view;
    // The left button went down over the component: it shows state 3.
    bool keyDownLook = false;
    bool clicked = false;
    bool hovered = false;
    int32_t hoverTime = 0;
    bool focused = false;
    int32_t lastHoverX = 0;
    int32_t lastHoverY = 0;
    bool swiping = false;
    bool draggingLeft = false;
    bool draggingMiddle = false;
    bool draggingRight = false;
    bool dropHovered = false;

private:
    CEventSubject m_subject;
    CPartsDoubleClickWorker m_doubleClick{&m_subject};
};

}  // namespace partsengine
