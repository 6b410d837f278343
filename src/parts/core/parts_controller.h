// The input state of one parts component: whether the pointer is over it,
// whether it holds the key focus, which keys it saw down, what it is dragged
// with, whether a dragged component is over it, and its swipe with the
// inertia after the release. The layer's input controller decides who gets
// what in an update and calls the operations below; they switch the view's
// state sprite and raise the component's events on the controller's own
// subject, which the view passes on.
//
// The parts view makes it with itself and shares it with the layer's target
// slots, which may keep it past the view's end; the view then clears the
// back pointer, and nothing reaches a view that is gone. Main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

#include "parts/core/event_subject.h"
#include "parts/core/parts_key.h"

namespace partsengine {

class CGUIComponent;
class CGUIView;

// What the controller needs of the view that owns it beyond the view
// interface; the parts view implements it.
class IPartsControllerOwner {
public:
    virtual CGUIComponent* GetInputComponent() = 0;
    // True when a sound was started.
    virtual bool PlayCursorOnSound() = 0;
    virtual bool PlayClickSound() = 0;
    // A click on it is the layer's clicked number (not for an auxiliary root).
    virtual bool ReportsClickedNumber() = 0;
    virtual void SetReportsClickedNumber(bool reports) = 0;
    // State 1 becomes an invisible rectangle of that size to hit: how a
    // layer's auxiliary root covers the picture.
    virtual void SetDetectionRectangle(int32_t width, int32_t height) = 0;

protected:
    ~IPartsControllerOwner() = default;
};

class CPartsController final : public IEventSender, public std::enable_shared_from_this<CPartsController> {
public:
    struct SSwipeSample {
        int32_t elapsed;
        int32_t x;
        int32_t y;
    };
    static constexpr size_t kMaxSwipeSamples = 5;

    // The subject's default sender is the controller itself; nothing observes
    // it yet (the view registers first).
    explicit CPartsController(CGUIView* owner, IPartsControllerOwner* ownerInput = nullptr)
        : view(owner), input(ownerInput), m_doubleClick(&m_subject) {
        m_subject.SetDefaultSender(this);
    }
    ~CPartsController() { SetDropHovered(false); }
    CPartsController(const CPartsController&) = delete;
    CPartsController& operator=(const CPartsController&) = delete;

    // Whether any controller has something dragged over it: the end of a
    // drag looks for them only then.
    static bool AnyDropHovered() { return s_dropHovered.load(std::memory_order_relaxed) != 0; }
    bool IsDropHovered() const { return m_dropHovered; }
    // Counts the clicks told to any controller: a pass in which it did not
    // move clicked none.
    static uint64_t ClickCount() { return s_clicks.load(std::memory_order_relaxed); }

    CEventSubject& Subject() { return m_subject; }
    CPartsDoubleClickWorker& DoubleClick() { return m_doubleClick; }
    CKey& Keys() { return m_keys; }
    // Null once the view is gone.
    CGUIComponent* GetComponent() const;
    IPartsControllerOwner* GetOwnerInput() const { return view ? input : nullptr; }
    bool IsClickable() const;
    int32_t GetSwipeMode() const;
    // Of the owning component; 0 without one.
    int32_t GetReportedNumber() const;
    // The component is shown, not transparent, and its view hits the point
    // (window pixels) with state 1.
    bool IsHit(int32_t x, int32_t y) const;
    bool IsPassThrough() const;
    bool IsInertiaRunning() const { return inertiaTime >= 0; }

    // ---- what the layer's input controller calls
    // The start of an update: the timers go on, the clicked flag goes. The
    // keys' timer counts the clock of the input that ages it (the sum of its
    // passes' times, the input named by a number of its own): passes of that
    // input that skipped this controller count as well, a controller aged by
    // another input before counts this pass only.
    void Age(int32_t elapsed, uint64_t input, int64_t clock);
    void CatchUpKeys(int32_t elapsed, uint64_t input, int64_t clock);
    void OnCursor();
    void OnLeave();
    void PollKeys();
    void ReleaseKeys();
    void KeyReleased(int32_t key);
    void SetFocus();
    void KillFocus();
    void DragStep(bool& draggingFlag, int32_t pressX, int32_t pressY, int32_t x, int32_t y, int32_t button,
                  bool final, bool positionLost);
    void DropOver(int32_t x, int32_t y, CPartsController* dragged);
    void Drop(int32_t x, int32_t y, CPartsController* dragged);
    void DropLeave(CPartsController* dragged);
    void BeginSwipe();
    // True while the swipe goes on.
    bool SwipeStep(int32_t elapsed, int32_t pressX, int32_t pressY, int32_t x, int32_t y, bool held, bool moved);
    bool InertiaStep(int32_t elapsed, int32_t pressX, int32_t pressY);
    void EndSwipe();
    // Forgets everything without an event; the state sprite stays.
    void Reset();
    // Raises on the subject (coordinates already converted by the caller).
    void Raise(IEventArgs& args) { m_subject.Notify(&args, nullptr); }

    // What the input reads and ages of every controller at every pass comes
    // first, together: a hit list's walk touches as little of each as it can.
    // The view that made it; null once that view is gone. Not owned.
    CGUIView* view;
    IPartsControllerOwner* input;
    // The input's last pass of the pointer that told this controller, what
    // it told, and the hit test's answer when that pass asked it.
    uint64_t toldPass = 0;
    // The pass for which its component was found changed.
    uint64_t changedPass = 0;
    // Its place in the input's hit list, set when the list is built.
    uint32_t hitIndex = 0;
    bool toldHit = false;
    bool hitKnown = false;
    bool hitAnswer = false;
    // The left button went down over the component: it shows state 3.
    bool keyDownLook = false;
    bool clicked = false;
    bool hovered = false;
    bool focused = false;
    int32_t hoverTime = 0;

private:
    bool m_dropHovered = false;
    CPartsDoubleClickWorker m_doubleClick;
    CKey m_keys;
    uint64_t m_keysAgedBy = 0;
    int64_t m_keysAgedAt = 0;

public:
    int32_t lastHoverX = 0;
    int32_t lastHoverY = 0;
    bool swiping = false;
    int32_t inertiaOriginX = 0;
    int32_t inertiaOriginY = 0;
    std::deque<SSwipeSample> samples;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    int32_t inertiaTime = -1;
    bool draggingLeft = false;
    bool draggingMiddle = false;
    bool draggingRight = false;

private:
    void SetViewState(int32_t state);
    void SetDropHovered(bool on) {
        if (m_dropHovered == on) return;
        m_dropHovered = on;
        s_dropHovered.fetch_add(on ? 1 : size_t(-1), std::memory_order_relaxed);
    }

    static inline std::atomic<size_t> s_dropHovered{0};
    static inline std::atomic<uint64_t> s_clicks{0};
    void StartInertia(int32_t x, int32_t y);

    CEventSubject m_subject;
};

// A controller from the process's pool of them: the input walks every
// controller of its hit list at every pass.
std::shared_ptr<CPartsController> MakePartsController(CGUIView* owner, IPartsControllerOwner* ownerInput = nullptr);

// The inertia's distance after t ms in units of the velocity: the speed
// decays by 0.997 per millisecond (single precision, as the steps compare).
float InertiaDistance(int32_t time);

}  // namespace partsengine
