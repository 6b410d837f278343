/*
 * Turns the input of one component into events on the controller's subject and into view states 1,
 * 2 and 3. Age opens a pass, since it clears the clicked flag that KeyReleased sets. The hovered
 * flag, kept by OnCursor and OnLeave, decides whether a key press or release counts for the
 * component. A swipe runs from BeginSwipe through SwipeStep into the inertia, and EndSwipe closes
 * it. Positions are stored in window pixels and converted with ToViewInt when an event is built.
 */
#include "parts/core/parts_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "foundation/block_pool.h"
#include "foundation/float_to_int.h"
#include "parts/core/event_args.h"
#include "parts/core/frame_update.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_host.h"

namespace partsengine {

namespace {

// Never destroyed: a controller let go at exit still has its pool.
common::CBlockPool& ControllerPool() {
    static common::CBlockPool* const pool = new common::CBlockPool;
    return *pool;
}

}  // namespace

std::shared_ptr<CPartsController> MakePartsController(CGUIView* owner, IPartsControllerOwner* ownerInput) {
    // The object and its reference counts share one pool block, so the block goes back only when
    // the last weak pointer is gone too.
    return std::allocate_shared<CPartsController>(common::TBlockPoolAllocator<CPartsController, ControllerPool>(),
                                                  owner, ownerInput);
}

namespace {

bool IsMouseButton(int32_t key) { return key == 1 || key == 2 || key == 4; }

// Added in 64 bits and held at the limits: 2147483000 + 1000 gives 2147483647 instead of
// overflowing.
int32_t AddClamped(int32_t a, int32_t b) {
    const int64_t sum = int64_t(a) + b;
    return int32_t(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Closed form of the sum 0.997^0 + ... + 0.997^time. Time 0 gives about 1 and the result stays
// within 333.331, so a velocity of 2 pixels per ms glides about 667 pixels at most.
float InertiaDistance(int32_t time) {
    return (std::pow(0.997f, float(time) + 1.0f) - 1.0f) * -333.331f;
}

// GetOwnerInput gives null once the view is cleared, so the queries built on this fall back to
// false or 0.
CGUIComponent* CPartsController::GetComponent() const {
    IPartsControllerOwner* owner = GetOwnerInput();
    return owner ? owner->GetInputComponent() : nullptr;
}

bool CPartsController::IsClickable() const {
    const CGUIComponent* component = GetComponent();
    return component && std::as_const(*component).GetModel().Clickable;
}

int32_t CPartsController::GetSwipeMode() const {
    const CGUIComponent* component = GetComponent();
    return component ? std::as_const(*component).GetModel().Swipe : 0;
}

int32_t CPartsController::GetReportedNumber() const {
    const CGUIComponent* component = GetComponent();
    return component ? component->GetTopOwnerNumber() : 0;
}

bool CPartsController::IsHit(int32_t x, int32_t y) const {
    CGUIComponent* component = GetComponent();
    if (!component) return false;
    const SDrawState& state = component->GetDrawState();
    // A component was found, so view is set: GetOwnerInput hands out the owner only while it is.
    return state.Visible && state.Alpha > 0 && view->HitTest(x, y, true);
}

// False while the inertia runs, whatever the model says.
bool CPartsController::IsPassThrough() const {
    const CGUIComponent* component = GetComponent();
    return component && std::as_const(*component).GetModel().OnCursorPassThrough && inertiaTime < 0;
}

void CPartsController::SetViewState(int32_t state) {
    if (view) view->SetState(state);
}

void CPartsController::Age(int32_t elapsed, uint64_t ageing, int64_t clock) {
    hoverTime = AddMilliseconds(hoverTime, elapsed);
    clicked = false;
    CatchUpKeys(elapsed, ageing, clock);
    m_doubleClick.Advance(std::max(elapsed, 0));
}

// For the same input the clock difference counts, not elapsed: last aged at 100 and now at 150
// adds 50 even if this pass took 16. A second call at the same clock adds nothing.
void CPartsController::CatchUpKeys(int32_t elapsed, uint64_t ageing, int64_t clock) {
    const int64_t behind = m_keysAgedBy == ageing ? clock - m_keysAgedAt : int64_t(elapsed);
    m_keys.AddElapsed(int32_t(std::clamp<int64_t>(behind, 0, INT32_MAX)));
    m_keysAgedBy = ageing;
    m_keysAgedAt = clock;
}

void CPartsController::OnCursor() {
    int32_t x = 0;
    int32_t y = 0;
    if (!ReadMousePos(x, y)) {
        // Without a readable position only the flag is set: no event, sound or state change.
        hovered = true;
        return;
    }
    const int32_t viewX = ToViewInt(x);
    const int32_t viewY = ToViewInt(y);
    if (!hovered) {
        SMouseEnterEventArgs enter(viewX, viewY);
        Raise(enter);
        if (IPartsControllerOwner* owner = GetOwnerInput()) owner->PlayCursorOnSound();
        // Age has already added this pass's time, so the timer is cleared here for the first
        // on-cursor event to report 0.
        hoverTime = 0;
    }
    // A left press that began here keeps state 3 when the pointer comes back with the button still
    // down.
    SetViewState(keyDownLook ? 3 : 2);
    SMouseOnCursorEventArgs onCursor(viewX, viewY, hoverTime);
    Raise(onCursor);
    // Compared in window pixels, before the scale is applied.
    if (x != lastHoverX || y != lastHoverY) {
        SMouseMoveEventArgs move(viewX, viewY);
        Raise(move);
    }
    lastHoverX = x;
    lastHoverY = y;
    hovered = true;
}

void CPartsController::OnLeave() {
    // A leave is ignored while something is dragged over the component; DropLeave clears the flag
    // and then calls this again.
    if (m_dropHovered) return;
    if (hovered) {
        int32_t x = 0;
        int32_t y = 0;
        // The leave is told even when the position can't be read, with 0, 0 in its place.
        if (!ReadMousePos(x, y)) x = y = 0;
        SMouseLeaveEventArgs leave(ToViewInt(x), ToViewInt(y));
        Raise(leave);
    }
    SetViewState(1);
    hovered = false;
}

// Releases are handled last, so a key that is both new and released in one poll is told as
// triggered before it is told as up.
void CPartsController::PollKeys() {
    std::vector<int32_t> newKeys, released, held, repeat;
    m_keys.Poll(newKeys, released, held, repeat);
    for (const int32_t key : newKeys) {
        if (key == 1 && hovered && IsClickable()) {
            SetViewState(3);
            keyDownLook = true;
        }
        SKeyTriggerEventArgs args(key);
        Raise(args);
    }
    for (const int32_t key : held) {
        SKeyDownEventArgs args(key);
        Raise(args);
    }
    for (const int32_t key : repeat) {
        // Mouse buttons repeat only under the pointer; other keys repeat wherever it is.
        if (IsMouseButton(key) && !hovered) continue;
        SKeyPressEventArgs args(key);
        Raise(args);
    }
    for (const int32_t key : released) KeyReleased(key);
}

// The key up event is raised in every case, after any click. A click needs a clickable component,
// the pointer over it and a readable position.
void CPartsController::KeyReleased(int32_t key) {
    int32_t x = 0;
    int32_t y = 0;
    const bool known = ReadMousePos(x, y);
    const int32_t viewX = ToViewInt(x);
    const int32_t viewY = ToViewInt(y);
    if (IsClickable()) {
        if (key == 1) {
            keyDownLook = false;
            if (hovered && known) {
                SMouseClickEventArgs click(viewX, viewY, 1);
                Raise(click);
                SetViewState(2);
                if (IPartsControllerOwner* owner = GetOwnerInput()) owner->PlayClickSound();
                // Set after the click event, so its handlers run before this click is flagged and
                // counted.
                clicked = true;
                s_clicks.fetch_add(1, std::memory_order_relaxed);
                m_doubleClick.OnClick(viewX, viewY);
            } else if (!hovered) {
                // The pointer left with the button down: no click, and the pressed look ends.
                SetViewState(1);
            }
        } else if ((key == 2 || key == 4) && hovered && known) {
            SMouseClickEventArgs click(viewX, viewY, key);
            Raise(click);
        }
    }
    SKeyUpEventArgs up(key);
    Raise(up);
}

// Each key takes the full release path, so a left button can still end in a click here if the
// pointer is over the component.
void CPartsController::ReleaseKeys() {
    std::vector<int32_t> keys;
    m_keys.TakePressed(keys);
    for (const int32_t key : keys) KeyReleased(key);
}

void CPartsController::SetFocus() {
    if (focused) return;
    SFocusEventArgs args;
    Raise(args);
    MarkDrawnChanged();
    // Changed after the event, so a handler still sees the old value; KillFocus does the same.
    focused = true;
}

void CPartsController::KillFocus() {
    if (!focused) return;
    SLostFocusEventArgs args;
    Raise(args);
    MarkDrawnChanged();
    focused = false;
}

// The caller passes the flag of the button in question. The first call raises both the begin and a
// dragging event. A final step leaves the flag true, so clearing it is up to the caller.
void CPartsController::DragStep(bool& draggingFlag, int32_t pressX, int32_t pressY, int32_t x, int32_t y,
                                int32_t button, bool final, bool positionLost) {
    if (!draggingFlag) {
        SDragBeginEventArgs begin(button);
        Raise(begin);
    }
    SDragingEventArgs step;
    step.pressX = ToViewInt(pressX);
    step.pressY = ToViewInt(pressY);
    step.x = ToViewInt(x);
    step.y = ToViewInt(y);
    step.button = button;
    step.final = final;
    step.positionLost = positionLost;
    Raise(step);
    draggingFlag = true;
}

// The first call tells an enter, later ones a drop-on. With a null dragged controller no drop
// event is raised, but the component still counts as hovered by a drag.
void CPartsController::DropOver(int32_t x, int32_t y, CPartsController* dragged) {
    if (dragged) {
        const int32_t number = dragged->GetReportedNumber();
        if (m_dropHovered) {
            SDropOnEventArgs on(number, ToViewInt(x), ToViewInt(y));
            Raise(on);
        } else {
            SDropEnterEventArgs enter(number);
            Raise(enter);
        }
    }
    SetDropHovered(true);
    OnCursor();
}

// Both sides are told, each with the other's number. The drop hover stays on until DropLeave or
// Reset.
void CPartsController::Drop(int32_t x, int32_t y, CPartsController* dragged) {
    if (!m_dropHovered || !dragged) return;
    SDroppedEventArgs dropped(dragged->GetReportedNumber(), ToViewInt(x), ToViewInt(y));
    Raise(dropped);
    SDraggedEventArgs draggedArgs(GetReportedNumber(), ToViewInt(x), ToViewInt(y));
    dragged->Raise(draggedArgs);
}

void CPartsController::DropLeave(CPartsController* dragged) {
    if (m_dropHovered && dragged) {
        SDropLeaveEventArgs leave(dragged->GetReportedNumber());
        Raise(leave);
    }
    if (!m_dropHovered) return;
    // Must come before OnLeave, which does nothing while the flag is set.
    SetDropHovered(false);
    OnLeave();
}

void CPartsController::BeginSwipe() {
    SSwipeBeginEventArgs begin;
    Raise(begin);
    samples.clear();
    swiping = true;
}

bool CPartsController::SwipeStep(int32_t elapsed, int32_t pressX, int32_t pressY, int32_t x, int32_t y, bool held,
                                 bool moved) {
    const int32_t mode = GetSwipeMode();
    if (mode == 0 || mode == 4) return false;
    if (!swiping) BeginSwipe();
    // Once the inertia runs, the pointer's position, held and moved no longer matter.
    if (inertiaTime >= 0) return InertiaStep(elapsed, pressX, pressY);
    if (moved) {
        SSwipingEventArgs step;
        step.pressX = ToViewInt(pressX);
        step.pressY = ToViewInt(pressY);
        step.x = ToViewInt(x);
        step.y = ToViewInt(y);
        Raise(step);
    }
    // Sampled even without a move, so holding still for a few passes pushes the fast samples out
    // and the release starts no glide.
    samples.push_back({std::max(elapsed, 0), x, y});
    if (held) {
        if (samples.size() > kMaxSwipeSamples) samples.pop_front();
        return true;
    }
    // The release only sets the glide up; its first step comes with the next call.
    StartInertia(x, y);
    return true;
}

// Takes the fastest pair of neighbouring samples, the later one on a tie. With x at 100, 108 and
// 140, each 16 ms apart, the speeds are 0.5 and 2, so velocityX is 2. Fewer than two samples leave
// it at 0.
void CPartsController::StartInertia(int32_t x, int32_t y) {
    inertiaTime = 0;
    inertiaOriginX = x;
    inertiaOriginY = y;
    velocityX = velocityY = 0.0f;
    float best = 0.0f;
    for (size_t i = 1; i < samples.size(); ++i) {
        const SSwipeSample& a = samples[i - 1];
        const SSwipeSample& b = samples[i];
        // Two updates within one millisecond give no speed at all: skipped,
        // so that no infinite velocity starts an inertia that never ends.
        if (b.elapsed <= 0) continue;
        const float f = 1.0f / float(b.elapsed);
        const float vx = float(int64_t(b.x) - a.x) * f;
        const float vy = float(int64_t(b.y) - a.y) * f;
        const float m = vx * vx + vy * vy;
        if (m < best) continue;
        velocityX = vx;
        velocityY = vy;
        best = m;
    }
}

// Each position is worked out from the origin, so rounding does not add up over the steps. At
// velocityX 2, a first step of 16 ms covers 2 * 16.6, about 33 pixels. False, the end of the
// glide, comes when neither axis moved by a whole pixel in the step; that step's event is still
// raised.
bool CPartsController::InertiaStep(int32_t elapsed, int32_t pressX, int32_t pressY) {
    const float before = InertiaDistance(inertiaTime);
    inertiaTime = AddMilliseconds(inertiaTime, elapsed);
    const float after = InertiaDistance(inertiaTime);
    const int32_t beforeX = common::FloatToInt(velocityX * before);
    const int32_t beforeY = common::FloatToInt(velocityY * before);
    const int32_t afterX = common::FloatToInt(velocityX * after);
    const int32_t afterY = common::FloatToInt(velocityY * after);
    SSwipingEventArgs step;
    step.pressX = ToViewInt(pressX);
    step.pressY = ToViewInt(pressY);
    step.x = ToViewInt(AddClamped(inertiaOriginX, afterX));
    step.y = ToViewInt(AddClamped(inertiaOriginY, afterY));
    step.inertia = true;
    Raise(step);
    return beforeX != afterX || beforeY != afterY;
}

void CPartsController::EndSwipe() {
    if (!swiping) return;
    SSwipeEndEventArgs end;
    Raise(end);
    samples.clear();
    inertiaOriginX = inertiaOriginY = 0;
    // -1 means no inertia; a value of 0 or more would send the next swipe straight into
    // InertiaStep.
    inertiaTime = -1;
    swiping = false;
}

void CPartsController::Reset() {
    // Told anew at the next pass.
    toldPass = 0;
    keyDownLook = false;
    clicked = false;
    m_keys.ClearPressed();
    hovered = false;
    hoverTime = 0;
    // The layer looks for the focused view again.
    if (focused) MarkDrawnChanged();
    focused = false;
    lastHoverX = lastHoverY = 0;
    swiping = false;
    inertiaOriginX = inertiaOriginY = 0;
    samples.clear();
    velocityX = velocityY = 0.0f;
    inertiaTime = -1;
    draggingLeft = draggingMiddle = draggingRight = false;
    // Goes through the setter so that the count behind AnyDropHovered drops with the flag.
    SetDropHovered(false);
}

}  // namespace partsengine
