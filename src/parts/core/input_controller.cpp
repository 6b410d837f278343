/*
 * Turns one layer's raw mouse, wheel and key state into events, once per call of Update. Update
 * first settles the hit list (auxiliary root at index 0, topmost target last), ages timers and
 * raises the layer's own events on m_subject. It then cancels broken drags, steps the swipe, lets
 * ProcessPointer handle presses, drags, drops and hover, and ends with the wheel and the focused
 * controller's keys. The gesture slots are not null checked: an empty slot holds m_aux, so a new
 * m_aux has to be copied into all of them. Much of the remaining state records what the last pass
 * told, so that an unchanged layer under a still pointer costs little; these records hold only
 * while their pass numbers, list counts and change counts match.
 */
#include "parts/core/input_controller.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "exdata/ex_interfaces.h"
#include "exdata/main_ex_file.h"
#include "foundation/fileimage.h"
#include "parts/core/engine_texts.h"
#include "parts/core/event_args.h"
#include "parts/core/frame_update.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_host.h"

namespace partsengine {

namespace {

// The controllers of a hit list lie apart in memory and a list of thousands
// outgrows the core's cache: each walk over every one of them asks for the
// one some places ahead (its first two lines, which hold what the walks
// read) while it works on the current one.
constexpr size_t kControllerFetchDistance = 8;

// The third prefetch covers a controller that does not start on a cache line boundary: its first
// 128 bytes then spread over three 64-byte lines, and byte 127 lies in the last of them.
void FetchController(const CPartsController* controller) {
    const char* at = reinterpret_cast<const char*>(controller);
    __builtin_prefetch(at);
    __builtin_prefetch(at + 64);
    __builtin_prefetch(at + 127);
}

// City-block distance, widened to 64 bits before subtracting so that coordinates at opposite ends
// of the int32 range cannot overflow. From (100, 50) to (106, 46) it gives 6 + 4 = 10, which just
// reaches the default start width.
int64_t Distance(int32_t x, int32_t y, int32_t fromX, int32_t fromY) {
    return std::llabs(int64_t(x) - fromX) + std::llabs(int64_t(y) - fromY);
}

// The order is fixed for listeners: a key's trigger comes before its down, its down before its
// repeat press, and releases come last. ReleaseKeys uses the same path with just the last list
// filled.
void RaiseKeys(CEventSubject& subject, const std::vector<int32_t>& newKeys, const std::vector<int32_t>& held,
               const std::vector<int32_t>& repeat, const std::vector<int32_t>& released) {
    for (const int32_t key : newKeys) {
        SKeyTriggerEventArgs args(key);
        subject.Notify(&args);
    }
    for (const int32_t key : held) {
        SKeyDownEventArgs args(key);
        subject.Notify(&args);
    }
    for (const int32_t key : repeat) {
        SKeyPressEventArgs args(key);
        subject.Notify(&args);
    }
    for (const int32_t key : released) {
        SKeyUpEventArgs args(key);
        subject.Notify(&args);
    }
}

}  // namespace

// m_aux starts as a controller without a component, so the slots have something to point at even
// when the root is null or has no parts view. Init has to run before SetOwner: it fills the slots
// with this placeholder, and SetOwner then replaces m_aux and refills them.
CGUIInputController::CGUIInputController(std::shared_ptr<CGUIComponent> auxRoot)
    : m_auxRoot(std::move(auxRoot)), m_aux(MakePartsController(nullptr)) {
    // The layer's own events: the rest are raised on components.
    for (int32_t code = 0; code < 31; ++code) {
        const bool passes = code == 1 || code == 3 || code == 4 || code == 5 || code == 9 ||
                            (code >= 15 && code <= 18) || code == 30;
        m_subject.SetMuted(code, !passes);
    }
    Init();
    SetOwner();
}

CGUIInputController::~CGUIInputController() = default;

// Puts every slot back to m_aux and disarms the double click without raising events or calling the
// old targets. The button flags, positionValid and enabled stay as they are, so callers that need
// them changed do it themselves.
void CGUIInputController::ClearGesture() {
    // What is told next is worked out anew.
    m_restingValid = false;
    m_toldPlain = false;
    m_left = m_middle = m_right = m_drop = m_swipe = m_aux;
    clickedNumber = 0;
    lastX = lastY = 0;
    m_leftPressX = m_leftPressY = m_middlePressX = m_middlePressY = 0;
    m_rightPressX = m_rightPressY = m_swipePressX = m_swipePressY = 0;
    m_leftStartX = m_leftStartY = 0.0f;
    m_suppress = false;
    m_dragThresholdPassed = false;
    m_doubleClick.elapsed = CPartsDoubleClickWorker::kNotArmed;
}

void CGUIInputController::Init() {
    enabled = false;
    ClearGesture();
    const common::CInterfacePtr<IEXReaderList> ex = mainexfile::GetMainEXFile();
    if (ex.IsValid())
        swipeStartWidth = ex->GetInt(EngineText(EEngineText::SwipeStartWidthKey).c_str(), kDefaultSwipeStartWidth);
    // A width below 1 would be reached with no movement at all, so a mere press would count as a
    // drag or swipe; such values fall back to the default.
    if (swipeStartWidth < 1) swipeStartWidth = kDefaultSwipeStartWidth;
}

// Without a root the placeholder controller stays in use. The slots are refilled at the end
// because IsEmpty compares with m_aux: a slot still holding the former controller would read as a
// gesture in progress.
void CGUIInputController::SetOwner() {
    if (!m_auxRoot) return;
    if (CGUIView* view = m_auxRoot->GetPartsView()) {
        std::vector<CPartsController*> own, overlays;
        view->CollectInputTargets(own, overlays, false);
        if (!own.empty())
            if (TSlot controller = own.front()->weak_from_this().lock()) m_aux = std::move(controller);
    }
    CGUIModel& model = m_auxRoot->GetModel();
    model.PosZ = 0;
    // With reporting off, a click on the bare background leaves clickedNumber at 0; see
    // UpdateClickedNumber.
    if (IPartsControllerOwner* owner = m_aux->GetOwnerInput()) owner->SetReportsClickedNumber(false);
    model.Clickable = true;
    FitAuxRootToWindow();
    // Shown with alpha 255 from the start, so that it is hit before its
    // layer's first frame.
    m_auxRoot->GetDrawState() = SDrawState();
    m_left = m_middle = m_right = m_drop = m_swipe = m_aux;
}

void CGUIInputController::FitAuxRootToWindow() {
    // The picture in window pixels: the window scale is at most 1, so the
    // view size covers every pixel of the client area.
    const common::CSize size = GetViewSize();
    if (IPartsControllerOwner* owner = m_aux->GetOwnerInput()) owner->SetDetectionRectangle(size.width, size.height);
}

// The slot shares ownership, so a target outlives its component's removal until the slot is
// emptied. A null controller, or one no shared_ptr owns, gives m_aux, which means that no gesture
// starts on it.
CGUIInputController::TSlot CGUIInputController::Hold(CPartsController* controller) const {
    if (!controller) return m_aux;
    TSlot held = controller->weak_from_this().lock();
    return held ? held : m_aux;
}

// Overlays are appended after all ordinary targets, and since the walks run from the back they are
// asked first. With components A and B, where A has an overlay, the list is root, A, B, overlay of
// A, with hitIndex 0 to 3. Raising m_hitsBuilt outdates the cached focus and the record of the
// last told list.
void CGUIInputController::BuildHitList(const std::vector<SComponentScreenKey*>& ordered) {
    ++m_hitsBuilt;
    m_builtOrder = ordered;
    m_hits.clear();
    m_overlays.clear();
    m_hits.push_back(m_aux.get());
    for (const SComponentScreenKey* key : ordered) {
        CGUIComponent* component = key->Component;
        if (!component || !std::as_const(*component).GetModel().Focusable) continue;
        if (CGUIView* view = component->GetView()) view->CollectInputTargets(m_hits, m_overlays, false);
    }
    m_hits.insert(m_hits.end(), m_overlays.begin(), m_overlays.end());
    for (size_t i = 0; i < m_hits.size(); ++i) m_hits[i]->hitIndex = uint32_t(i);
}

// Must run after BuildHitList, which refreshes hitIndex for the listed controllers. One that
// dropped out still carries an old index, so the entry at that index is compared with the
// controller itself before it counts as listed. Expired entries are removed without an event.
void CGUIInputController::TellLeftOnesTheyLeft() {
    // A part that stops answering stops looking hovered; the ones still
    // listed are told by the pass.
    std::erase_if(m_overHeld, [this](const std::weak_ptr<CPartsController>& held) {
        const TSlot controller = held.lock();
        if (!controller) return true;
        if (controller->hitIndex < m_hits.size() && m_hits[controller->hitIndex] == controller.get()) return false;
        controller->OnLeave();
        return true;
    });
}

void CGUIInputController::TellPointerGone() {
    if (m_overHeld.empty()) return;
    std::vector<std::weak_ptr<CPartsController>> over;
    // The list is moved to a local before any OnLeave, so the walk does not depend on m_overHeld
    // staying unchanged while the controllers react.
    over.swap(m_overHeld);
    for (const std::weak_ptr<CPartsController>& held : over)
        if (const TSlot controller = held.lock()) controller->OnLeave();
    m_restingValid = false;
    m_toldPlain = false;
}

// After the stop IsHit is no longer asked and the rest go to onMiss. The excluded controller gets
// neither callback and cannot stop the walk. For a list root, A, B, C where C is missed, B is hit
// but pass-through and A is hit, the calls are miss C, hit B, hit A, miss root.
template <class OnHit, class OnMiss>
void CGUIInputController::DispatchPoint(int32_t x, int32_t y, OnHit onHit, OnMiss onMiss,
                                        const CPartsController* excluded) {
    bool stopped = false;
    for (size_t i = m_hits.size(); i-- > 0;) {
        CPartsController* controller = m_hits[i];
        if (controller == excluded) continue;
        if (!stopped && controller->IsHit(x, y)) {
            onHit(controller);
            if (!controller->IsPassThrough()) stopped = true;
        } else {
            onMiss(controller);
        }
    }
}

// A clickable controller takes the press even when it is pass-through. One that is neither
// clickable nor pass-through is returned too, and so shields whatever lies beneath it. The result
// is null when nothing is hit.
CPartsController* CGUIInputController::FindPressTarget(int32_t x, int32_t y) const {
    for (size_t i = m_hits.size(); i-- > 0;) {
        CPartsController* controller = m_hits[i];
        // A component that cannot be clicked lets presses through only when
        // the pointer passes through it.
        if (!controller->IsClickable() && controller->IsPassThrough()) continue;
        if (controller->IsHit(x, y)) return controller;
    }
    return nullptr;
}

// Falls back to m_aux, so the result can be used without a null check. The search runs from the
// bottom of the list and stops at the first focused controller; the answer is reused while both
// the list number and the whole change count are the same.
CPartsController* CGUIInputController::FindFocused() {
    // Every focus that moves marks a change that names no component: the
    // same list with none since has the same first focused controller.
    if (m_focusFoundFor == m_hitsBuilt && m_focusFoundChanges == GetWholeChangeCount()) return m_focusFound;
    m_focusFound = m_aux.get();
    for (CPartsController* controller : m_hits)
        if (controller->focused) {
            m_focusFound = controller;
            break;
        }
    m_focusFoundFor = m_hitsBuilt;
    m_focusFoundChanges = GetWholeChangeCount();
    return m_focusFound;
}

// These events go to the layer's subject. The focused component gets its keys separately, through
// PollKeys at the end of Update.
void CGUIInputController::ProcessKeys(int32_t elapsed) {
    m_keys.AddElapsed(elapsed);
    std::vector<int32_t> newKeys, released, held, repeat;
    m_keys.Poll(newKeys, released, held, repeat);
    RaiseKeys(m_subject, newKeys, held, repeat, released);
}

void CGUIInputController::ReleaseKeys() {
    std::vector<int32_t> keys;
    m_keys.TakePressed(keys);
    RaiseKeys(m_subject, {}, {}, {}, keys);
}

// The order of the steps matters. The list is settled before slots are used, layer events precede
// component events, cancels precede new presses, and the focus is final before the wheel and keys
// go out. The records for the next pass are written last, since they depend on what this pass
// changed.
void CGUIInputController::Update(int32_t elapsed, const std::vector<SComponentScreenKey*>& ordered,
                                 bool layerStanding, const std::vector<CGUIComponent*>* changed) {
    // A disabled input still has to end the hover it caused. The rest of the pass is skipped, so
    // button flags and the last position keep their former values.
    if (!enabled) {
        TellPointerGone();
        return;
    }
    const uint64_t changesBefore = GetDrawnChangeCount();
    elapsed = std::max(elapsed, 0);
    FitAuxRootToWindow();
    // A layer standing still since a pass that marked nothing has the same
    // components, shapes and order: the hit list is that pass's.
    const bool sameHits = layerStanding && m_restingValid && GetDrawnChangeCount() == m_restingChanges;
    // The controllers of the components changed since the last pass are
    // told anew; the others keep what it found of them.
    const bool changesKnown = changed && m_toldPlain;
    // StampChanged runs even when sameHits already holds, because it also marks the changed
    // controllers, and TellOne relies on those marks.
    const bool listStands = changesKnown && StampChanged(ordered, *changed);
    if (!sameHits && !listStands) {
        m_restingValid = false;
        BuildHitList(ordered);
        TellLeftOnesTheyLeft();
        // Targets that left the list go without events, before any
        // operation could reach a view that is gone.
        for (TSlot* slot : {&m_left, &m_middle, &m_right, &m_drop, &m_swipe})
            if (std::find(m_hits.begin(), m_hits.end(), slot->get()) == m_hits.end()) Empty(*slot);
    }
    // Each controller's click goes with its age: one clicked now was
    // clicked in this pass.
    const uint64_t clicksBefore = CPartsController::ClickCount();
    AgeControllers(elapsed);
    // Advanced before this pass's click is registered below, so the frame's time counts towards an
    // earlier click and not towards the new one.
    m_doubleClick.Advance(elapsed);
    ProcessKeys(elapsed);
    clickedNumber = 0;

    // Seeded with the last position and put back to it if the read fails, so a failed read cannot
    // show up as movement.
    int32_t x = lastX;
    int32_t y = lastY;
    const bool valid = ReadMousePos(x, y);
    if (!valid) {
        x = lastX;
        y = lastY;
    }
    const bool moved = x != lastX || y != lastY;

    // Buttons are numbered 1 left, 2 right and 4 middle, here and in the events, EndDrag and
    // CancelDrag. Press and release are the differences from the flags of the previous pass: down
    // before and up now is a release, seen for one pass because the flags are overwritten right
    // after.
    const bool leftDown = IsInputKeyDown(1);
    const bool rightDown = IsInputKeyDown(2);
    const bool middleDown = IsInputKeyDown(4);
    const bool leftPressed = leftDown && !m_leftDown;
    const bool rightPressed = rightDown && !m_rightDown;
    const bool middlePressed = middleDown && !m_middleDown;
    const bool leftReleased = !leftDown && m_leftDown;
    const bool rightReleased = !rightDown && m_rightDown;
    const bool middleReleased = !middleDown && m_middleDown;
    m_leftDown = leftDown;
    m_rightDown = rightDown;
    m_middleDown = middleDown;

    int32_t forward = 0;
    int32_t backward = 0;
    if (ReadWheelCounts(forward, backward) && (forward != 0 || backward != 0)) {
        SMouseWheelEventArgs wheel(forward, backward);
        m_subject.Notify(&wheel);
    }

    // Layer clicks are raised on release wherever the pointer is, whether or not a component was
    // pressed. Without a valid position none of them is sent. Just the left button feeds the
    // double click.
    if (valid) {
        const int32_t viewX = ToViewInt(x);
        const int32_t viewY = ToViewInt(y);
        if (moved) {
            SMouseMoveEventArgs move(viewX, viewY);
            m_subject.Notify(&move);
        }
        if (leftReleased) {
            SMouseClickEventArgs click(viewX, viewY, 1);
            m_subject.Notify(&click);
            m_doubleClick.OnClick(viewX, viewY);
        }
        if (rightReleased) {
            SMouseClickEventArgs click(viewX, viewY, 2);
            m_subject.Notify(&click);
        }
        if (middleReleased) {
            SMouseClickEventArgs click(viewX, viewY, 4);
            m_subject.Notify(&click);
        }
    }

    // Kept for the end of the pass: a controller that loses the focus on the way must have its
    // held keys released.
    CPartsController* const focusBefore = FindFocused();
    CPartsController* focus = focusBefore;

    // Pressing another button breaks off a drag under way. With left held on a target, a right
    // press cancels the left one, and CancelDrag sets m_suppress, so the right press itself finds
    // no target either.
    if ((rightPressed || middlePressed) && !IsEmpty(m_left)) CancelDrag(1, false);
    if ((leftPressed || rightPressed) && !IsEmpty(m_middle)) CancelDrag(4, false);
    if ((leftPressed || middlePressed) && !IsEmpty(m_right)) CancelDrag(2, false);
    // A release at an unknown position cannot be turned into a drop, so the gesture ends as a
    // cancel marked positionLost.
    if (!valid) {
        if (leftReleased && !IsEmpty(m_left)) CancelDrag(1, true);
        if (middleReleased && !IsEmpty(m_middle)) CancelDrag(4, true);
        if (rightReleased && !IsEmpty(m_right)) CancelDrag(2, true);
    }
    // Suppression lasts until all three buttons are up. It is lifted before the check below, so
    // the pass that sees the last release already handles the pointer again.
    if (!leftDown && !rightDown && !middleDown) m_suppress = false;

    // A swiping controller takes the focus. This also tells ProcessSwipe that its first step is
    // over, since the step that clears the other hovers requires the swiper to be unfocused.
    if (ProcessSwipe(elapsed, x, y, leftDown, moved) && !m_swipe->focused) {
        focus->KillFocus();
        m_swipe->SetFocus();
        focus = m_swipe.get();
    }

    // While inertiaTime is negative the swipe keeps presses and hover from being processed. From
    // zero upwards ProcessPointer runs again, so a press can stop a swipe that is still moving.
    const bool swipeHolds = !IsEmpty(m_swipe) && m_swipe->swiping && m_swipe->inertiaTime < 0;
    const bool buttons = leftDown || middleDown || rightDown || leftReleased || middleReleased || rightReleased;
    const auto noSlotHeld = [this] {
        return IsEmpty(m_left) && IsEmpty(m_middle) && IsEmpty(m_right) && IsEmpty(m_drop) && IsEmpty(m_swipe);
    };
    // Taken before ProcessPointer, which may fill or empty slots. The test is repeated after it,
    // and both must hold before this pass may serve as a basis for the next.
    const bool slotsEmpty = noSlotHeld();
    m_pointerResting =
        sameHits && valid && !buttons && slotsEmpty && x == m_restingX && y == m_restingY;
    // A clipper's mask decides the hits of the parts it clips, wherever it
    // changed.
    const CPartsListMap* registry = m_auxRoot->GetMap();
    m_pointerKnown = changesKnown && valid && !buttons && slotsEmpty && x == m_toldX && y == m_toldY &&
                     registry && registry->GetAlphaClipperManager().GetEntryCount() == 0;
    const uint64_t toldBefore = m_toldPass;
    bool told = false;
    if (!m_suppress && !swipeHolds) {
        told = valid;
        if (valid) {
            focus = ProcessPointer(x, y, focus, leftPressed || middlePressed || rightPressed, leftPressed,
                                   middlePressed, rightPressed, leftDown, middleDown, rightDown, moved);
        } else {
            // With the position lost there is no hit test; just the drop target and a focused left
            // target are told that the pointer is gone.
            m_drop->DropLeave(m_left.get());
            if (m_left.get() == focus) m_left->OnLeave();
        }
    }

    DeliverWheel(x, y, forward, backward, focus);
    // AgeControllers may have passed over a controller that gained the focus during this pass, so
    // it is given the clock before its keys are polled.
    focus->CatchUpKeys(elapsed, m_ageId, m_ageClock);
    focus->PollKeys();
    if (focus != focusBefore) focusBefore->ReleaseKeys();

    // The position is taken over from the second valid read in a row. After an invalid pass with
    // last (0, 0), a read of (50, 40) counts as moved and is not stored; the same read one pass
    // later counts as moved again and is stored.
    if (valid && positionValid) {
        lastX = x;
        lastY = y;
    }
    positionValid = valid;
    if (CPartsController::ClickCount() != clicksBefore) UpdateClickedNumber();
    // What the next frame may take over: a pass over a standing layer, with
    // no button in play, that changed nothing drawn.
    m_restingValid = layerStanding && told && !buttons && slotsEmpty && noSlotHeld() &&
                     GetDrawnChangeCount() == changesBefore;
    m_restingChanges = GetDrawnChangeCount();
    m_restingX = x;
    m_restingY = y;
    m_pointerResting = false;
    m_pointerKnown = false;
    // A pass that told nothing leaves the last one's answers; one that told
    // the pointer amid a gesture leaves none.
    if (m_toldPass != toldBefore) {
        // Buttons and slots have to be free both before and after the pointer was told, because
        // answers given during a gesture are not reused.
        m_toldPlain = !buttons && slotsEmpty && noSlotHeld();
        m_toldX = x;
        m_toldY = y;
    } else if (!told) {
        m_toldPlain = false;
    }
}

// The topmost hit component with its wheel enabled gets the event, and pass-through plays no part
// in the choice. When none qualifies, the focused controller gets it wherever the pointer is.
void CGUIInputController::DeliverWheel(int32_t x, int32_t y, int32_t forward, int32_t backward,
                                       CPartsController* focus) {
    if (forward == 0 && backward == 0) return;
    CPartsController* target = focus;
    for (size_t i = m_hits.size(); i-- > 0;) {
        CPartsController* controller = m_hits[i];
        CGUIComponent* component = controller->GetComponent();
        if (component && component->IsWheelEnabled() && controller->IsHit(x, y)) {
            target = controller;
            break;
        }
    }
    SMouseWheelEventArgs wheel(forward, backward);
    target->Raise(wheel);
}

// The first clicked controller from the bottom decides. If its owner does not report a number, the
// search still ends there and clickedNumber stays 0.
void CGUIInputController::UpdateClickedNumber() {
    for (CPartsController* controller : m_hits) {
        if (!controller->clicked) continue;
        IPartsControllerOwner* owner = controller->GetOwnerInput();
        if (owner && owner->ReportsClickedNumber()) clickedNumber = controller->GetReportedNumber();
        return;
    }
}

void CGUIInputController::Reset() {
    m_restingValid = false;
    m_toldPlain = false;
    ReleaseKeys();
    m_leftDown = m_rightDown = m_middleDown = false;
    // The targets must be reset before ClearGesture, which replaces them with m_aux. The braced
    // list copies the shared pointers, so each target stays alive throughout the loop.
    for (const TSlot& slot : {m_left, m_middle, m_right, m_drop, m_swipe}) slot->Reset();
    ClearGesture();
}

void CGUIInputController::ResetKeepingButtons() {
    ClearGesture();
    positionValid = false;
    m_leftDown = IsInputKeyDown(1);
    m_rightDown = IsInputKeyDown(2);
    m_middleDown = IsInputKeyDown(4);
}

void CGUIInputController::Save(fileimage::CFileImageMaker& maker) const {
    maker.WriteBool(enabled);
    maker.WriteBool(positionValid);
    maker.WriteInt32(lastX);
    maker.WriteInt32(lastY);
}

bool CGUIInputController::Load(fileimage::CFileImageAnalyser& reader) {
    Init();
    // The order must match Save. The chain stops at the first failing read, and fields read before
    // that keep their new values, so a false result can leave the state partly loaded.
    return reader.ReadBool(enabled) && reader.ReadBool(positionValid) && reader.ReadInt32(lastX) &&
           reader.ReadInt32(lastY);
}

// ---- the gestures

CPartsController* CGUIInputController::ProcessPointer(int32_t x, int32_t y, CPartsController* focus,
                                                      bool anyPress, bool leftPressed, bool middlePressed,
                                                      bool rightPressed, bool leftDown, bool middleDown,
                                                      bool rightDown, bool moved) {
    CPartsController* result = focus;
    // Without a new press, every button that is up has its gesture ended, on each pass and not
    // just on release. With empty slots this works on m_aux, and a target that was not dragging
    // raises no drag end.
    if (!anyPress) {
        if (!leftDown) {
            EndDrag(1, x, y);
            m_dragThresholdPassed = false;
        }
        if (!middleDown) EndDrag(4, x, y);
        if (!rightDown) EndDrag(2, x, y);
    } else {
        // A press starts from clean slots, with the auxiliary root as the fallback focus. If
        // several buttons go down in one pass, a single one gets the target: left before middle
        // before right.
        Empty(m_left);
        Empty(m_middle);
        Empty(m_right);
        result = m_aux.get();
        if (CPartsController* press = FindPressTarget(x, y)) {
            if (leftPressed) {
                m_left = Hold(press);
                const CGUIComponent* component = press->GetComponent();
                // The component's position at the press is the base for moving it. Each drag step
                // sets start plus pointer travel, so steps do not add up rounding, and a cancel
                // can put it back exactly.
                m_leftStartX = component ? std::as_const(*component).GetModel().PosX : 0.0f;
                m_leftStartY = component ? std::as_const(*component).GetModel().PosY : 0.0f;
                m_leftPressX = x;
                m_leftPressY = y;
            } else if (middlePressed) {
                m_middle = Hold(press);
                m_middlePressX = x;
                m_middlePressY = y;
            } else if (rightPressed) {
                m_right = Hold(press);
                m_rightPressX = x;
                m_rightPressY = y;
            }
            result = press;
            if (!IsEmpty(m_swipe)) {
                m_swipe->EndSwipe();
                Empty(m_swipe);
            }
        }
        if (result != focus) {
            focus->KillFocus();
            result->SetFocus();
        }
    }

    if (leftPressed) {
        // Hits come top down and each match overwrites the previous one, so the lowest hit
        // controller with a swipe mode wins, reached through pass-through ones above it. Mode 4
        // ends a swipe held by another controller but is not stored itself.
        CPartsController* candidate = nullptr;
        DispatchPoint(
            x, y,
            [&candidate](CPartsController* c) {
                if (c->GetSwipeMode() != 0) candidate = c;
            },
            [](CPartsController*) {}, nullptr);
        if (candidate && candidate != m_swipe.get()) {
            if (!IsEmpty(m_swipe)) {
                m_swipe->EndSwipe();
                Empty(m_swipe);
            }
            if (candidate->GetSwipeMode() != 4) {
                m_swipe = Hold(candidate);
                m_swipePressX = x;
                m_swipePressY = y;
            }
        }
    } else if (!leftDown && !m_swipe->swiping) {
        // A swipe that had not begun is dropped once the left button is up. One that is swiping
        // stays in its slot, so ProcessSwipe can go on stepping it after the release.
        Empty(m_swipe);
    }

    const int32_t dx = int32_t(int64_t(x) - m_leftPressX);
    const int32_t dy = int32_t(int64_t(y) - m_leftPressY);
    // Pressing at (100, 100) and moving to (106, 104) gives 6 + 4 = 10 and passes the default
    // width. The flag then stays set until the left button is up or the drag is cancelled, so
    // moving back towards the start does not halt the drag.
    if (!m_dragThresholdPassed && leftDown && Distance(x, y, m_leftPressX, m_leftPressY) >= swipeStartWidth)
        m_dragThresholdPassed = true;

    // The left drag goes on just while its target is also the focus of this pass; if a swipe took
    // the focus over, the target is no longer moved.
    if (!IsEmpty(m_left) && m_left.get() == result && moved && m_dragThresholdPassed) {
        CPartsController* left = m_left.get();
        if (CGUIComponent* component = left->GetComponent(); component && std::as_const(*component).GetModel().Drag)
            component->SetPos(m_leftStartX + float(dx), m_leftStartY + float(dy));
        left->DragStep(left->draggingLeft, m_leftPressX, m_leftPressY, x, y, 1, false, false);
        // The drop target is found anew at every step, leaving out the dragged controller. Each
        // hit overwrites m_drop, so the lowest one stays. If that is the auxiliary root the slot
        // reads as empty, which EndDrag reports as noDropTarget.
        Empty(m_drop);
        DispatchPoint(
            x, y,
            [&](CPartsController* c) {
                c->DropOver(x, y, left);
                m_drop = Hold(c);
            },
            [left](CPartsController* c) { c->DropLeave(left); }, left);
    }
    // The middle and right drags have no start distance here: any movement with a held target is
    // passed to DragStep.
    if (!IsEmpty(m_middle) && moved)
        m_middle->DragStep(m_middle->draggingMiddle, m_middlePressX, m_middlePressY, x, y, 4, false, false);
    if (!IsEmpty(m_right) && moved)
        m_right->DragStep(m_right->draggingRight, m_rightPressX, m_rightPressY, x, y, 2, false, false);

    if (m_pointerResting) {
        // The same pointer over the same shapes hits the same controllers;
        // the others were told it left them already.
        for (CPartsController* c : m_restingHits) c->OnCursor();
        return result;
    }
    TellPointer(x, y, m_pointerKnown && !anyPress && !leftDown && !middleDown && !rightDown);
    return result;
}

// The loop goes on after the list is found outdated, because every changed controller needs its
// stamp: TellPointer may still reuse the answers of unstamped ones in the rebuilt list.
bool CGUIInputController::StampChanged(const std::vector<SComponentScreenKey*>& ordered,
                                      const std::vector<CGUIComponent*>& changed) {
    // The list stands while the order does and every changed component is a
    // part whose one controller is in it exactly when it takes input.
    bool stands = ordered == m_builtOrder;
    // Must be the same number that TellPointer will give the coming pass, since TellOne compares
    // stamps with it. If a pass tells nothing the number stays, and later changes gather under it.
    const uint64_t pass = m_toldPass + 1;
    for (CGUIComponent* component : changed) {
        CGUIView* view = component->GetView();
        if (!view) {
            stands = false;
            continue;
        }
        m_changedHits.clear();
        m_changedOverlays.clear();
        view->CollectInputTargets(m_changedHits, m_changedOverlays, false);
        const bool member = std::as_const(*component).GetModel().Focusable;
        if (!component->IsPartsView() || m_changedHits.size() != 1 || !m_changedOverlays.empty()) stands = false;
        for (auto* list : {&m_changedHits, &m_changedOverlays})
            for (CPartsController* controller : *list) {
                // A mismatch means the component begins or stops taking input, so the list has to
                // be rebuilt. The stamp below also keeps a controller from being queued twice.
                const bool listed = ToldLastPass(*controller);
                if (listed != member) stands = false;
                // One out of the list (it left it, or never was in it) is
                // told nothing, as a whole pass would not reach it.
                if (listed && member && controller->changedPass != pass) m_changedSinceTold.push_back(controller);
                controller->changedPass = pass;
            }
    }
    return stands;
}

void CGUIInputController::TellPointer(int32_t x, int32_t y, bool known) {
    // Numbered before the pass: the answers of the last pass are read first.
    const uint64_t pass = m_toldPass + 1;
    bool stopped = false;
    size_t stop = kNoStop;
    const auto tell = [&](size_t i) {
        const bool before = stopped;
        TellOne(i, x, y, known, pass, stopped);
        if (stopped && !before) stop = i;
    };
    // The list the last pass told, with its hits and its stop: a drop
    // hover keeps a controller over whatever it answers, and asks for all.
    const bool partial = known && m_toldHitsBuilt == m_hitsBuilt && !CPartsController::AnyDropHovered();
    // Say the last pass stopped at 7 and 4 and 7 changed: the places become 7, 4, 0. If 7 is still
    // hit, it stops the walk and 4 and 0 are told they are left. If 7 is no longer hit, place 4
    // lies under the old stop, so 6 down to 0 are all asked.
    if (partial) {
        m_toTell.clear();
        m_toTell.push_back(0);  // the auxiliary root is told at every pass
        for (const CPartsController* controller : m_restingHits) m_toTell.push_back(controller->hitIndex);
        for (const CPartsController* controller : m_changedSinceTold)
            if (controller->hitIndex < m_hits.size() && m_hits[controller->hitIndex] == controller)
                m_toTell.push_back(controller->hitIndex);
        // Sorted from high to low to keep the top-down order, and duplicates removed because a
        // controller may be both hit last time and changed. The old hits are cleared after being
        // copied here, since TellOne refills that list.
        std::sort(m_toTell.begin(), m_toTell.end(), std::greater<>());
        m_toTell.erase(std::unique(m_toTell.begin(), m_toTell.end()), m_toTell.end());
        m_restingHits.clear();
        const size_t lastStop = m_toldStop;
        for (const size_t i : m_toTell) {
            // Under the last stop, unchanged controllers were never asked:
            // once the walk passes it unstopped, it asks every one as a whole
            // pass does (the auxiliary root, at the bottom, always takes it
            // there).
            if (!stopped && lastStop != kNoStop && i < lastStop) {
                for (size_t j = std::min(lastStop, m_hits.size()); j-- > 0;) tell(j);
                break;
            }
            tell(i);
        }
    } else {
        m_restingHits.clear();
        for (size_t i = m_hits.size(); i-- > 0;) {
            if (i >= kControllerFetchDistance) FetchController(m_hits[i - kControllerFetchDistance]);
            tell(i);
        }
        // Set after the walk, because ToldLastPass compares with the previous value while it runs.
        // A later partial pass leaves it alone, so controllers it skipped still count as told.
        m_wholeToldPass = pass;
    }
    m_toldPass = pass;
    m_toldHitsBuilt = m_hitsBuilt;
    m_toldStop = stop;
    m_changedSinceTold.clear();
    m_overHeld.clear();
    for (CPartsController* controller : m_restingHits) m_overHeld.push_back(controller->weak_from_this());
}

// IsHit is asked when no earlier answer can stand. Below the stop an unchanged controller keeps
// its stored answer, while a changed one loses it and will be tested when the walk next reaches it
// unstopped.
void CGUIInputController::TellOne(size_t index, int32_t x, int32_t y, bool known, uint64_t pass, bool& stopped) {
    CPartsController* controller = m_hits[index];
    const bool same =
        known && ToldLastPass(*controller) && controller->changedPass != pass && controller != m_aux.get();
    bool hit = false;
    if (!stopped) {
        hit = same && controller->hitKnown ? controller->hitAnswer : controller->IsHit(x, y);
        controller->hitKnown = true;
        controller->hitAnswer = hit;
    } else if (!same) {
        controller->hitKnown = false;
    }
    if (hit) {
        m_restingHits.push_back(controller);
        controller->OnCursor();
        if (!controller->IsPassThrough()) stopped = true;
    } else if (!same || controller->toldHit) {
        controller->OnLeave();
    }
    controller->toldHit = hit;
    controller->toldPass = pass;
}

// All controllers are aged while the list is new, a click is recent or a drop hover exists;
// otherwise just the root, the focused one and the hovered ones are.
void CGUIInputController::AgeControllers(int32_t elapsed) {
    const uint64_t clicks = CPartsController::ClickCount();
    if (clicks != m_agedClicks) {
        m_agedClicks = clicks;
        m_sinceClick = 0;
    }
    m_ageClock += elapsed;
    const bool every = m_toldHitsBuilt != m_hitsBuilt || m_sinceClick <= CPartsDoubleClickWorker::kDoubleClickTime ||
                       CPartsController::AnyDropHovered();
    // Added after the comparison above, so the pass that notices a click still sees 0 and ages
    // everyone. The cap keeps the sum from growing without end.
    m_sinceClick = std::min<int64_t>(m_sinceClick + elapsed, INT32_MAX);
    if (every) {
        for (size_t i = 0; i < m_hits.size(); ++i) {
            if (i + kControllerFetchDistance < m_hits.size()) FetchController(m_hits[i + kControllerFetchDistance]);
            m_hits[i]->Age(elapsed, m_ageId, m_ageClock);
        }
        return;
    }
    // The list told at the last pass stands: its hits are the controllers
    // the pointer is over.
    CPartsController* const aux = m_aux.get();
    CPartsController* const focused = FindFocused();
    // The checks against aux and focused matter because these can also be among the hits, and a
    // controller aged twice would count the frame's time twice.
    aux->Age(elapsed, m_ageId, m_ageClock);
    if (focused != aux) focused->Age(elapsed, m_ageId, m_ageClock);
    for (CPartsController* controller : m_restingHits)
        if (controller != aux && controller != focused) controller->Age(elapsed, m_ageId, m_ageClock);
}

void CGUIInputController::EndDrag(int32_t button, int32_t x, int32_t y) {
    if (button == 1) {
        CPartsController* left = m_left.get();
        // The target gets its Drop before any DropLeave. noDropTarget is read while m_drop still
        // holds the target, so both slots are emptied last.
        m_drop->Drop(x, y, left);
        m_drop->DropLeave(left);
        if (CPartsController::AnyDropHovered())
            for (size_t i = m_hits.size(); i-- > 0;) m_hits[i]->DropLeave(left);
        if (left->draggingLeft) {
            SDragEndEventArgs end;
            end.button = 1;
            end.noDropTarget = IsEmpty(m_drop);
            left->Raise(end);
        }
        left->draggingLeft = false;
        Empty(m_left);
        Empty(m_drop);
        return;
    }
    TSlot& slot = button == 4 ? m_middle : m_right;
    // The reference points into the slot's controller, so the flag is cleared before the slot is
    // emptied, which may release that controller.
    bool& dragging = button == 4 ? slot->draggingMiddle : slot->draggingRight;
    if (dragging) {
        SDragEndEventArgs end;
        end.button = button;
        slot->Raise(end);
    }
    dragging = false;
    Empty(slot);
    if (button == 4)
        m_middlePressX = m_middlePressY = 0;
    else
        m_rightPressX = m_rightPressY = 0;
}

// Unlike EndDrag, this raises the end event even if no drag had begun. DragStep gets the press
// point as both start and end, so the travel is zero. The slot is emptied late because target and
// dragging refer to the controller it keeps alive.
void CGUIInputController::CancelDrag(int32_t button, bool positionLost) {
    TSlot& slot = button == 1 ? m_left : button == 4 ? m_middle : m_right;
    int32_t& pressX = button == 1 ? m_leftPressX : button == 4 ? m_middlePressX : m_rightPressX;
    int32_t& pressY = button == 1 ? m_leftPressY : button == 4 ? m_middlePressY : m_rightPressY;
    CPartsController* target = slot.get();
    bool& dragging = button == 1 ? target->draggingLeft : button == 4 ? target->draggingMiddle : target->draggingRight;
    if (button == 1)
        if (CGUIComponent* component = target->GetComponent(); component && std::as_const(*component).GetModel().Drag)
            component->SetPos(m_leftStartX, m_leftStartY);
    // A cancel always reads as a whole drag that ended where it began.
    target->DragStep(dragging, pressX, pressY, pressX, pressY, button, true, positionLost);
    SDragEndEventArgs end;
    end.button = button;
    end.cancelled = true;
    end.positionLost = positionLost;
    target->Raise(end);
    dragging = false;
    if (button == 1) {
        // The drop target is told that the drag left it and gets no Drop.
        m_drop->DropLeave(target);
        Empty(m_drop);
        m_leftStartX = m_leftStartY = 0.0f;
        m_dragThresholdPassed = false;
    }
    Empty(slot);
    pressX = pressY = 0;
    m_suppress = true;
}

// Before the swipe starts, the slot just notes that a swipeable controller was pressed. Once the
// distance is reached the controller is chosen again under the current pointer, by direction. If
// none fits, the slot is left empty and there is no swipe until another left press.
bool CGUIInputController::ProcessSwipe(int32_t elapsed, int32_t x, int32_t y, bool leftDown, bool moved) {
    if (IsEmpty(m_swipe)) return false;
    if (!m_swipe->swiping) {
        if (Distance(x, y, m_swipePressX, m_swipePressY) < swipeStartWidth) return false;
        // Equal travel counts as vertical: 6 across and 6 up is a distance of 12 with 6 >= 6. Mode
        // 2 then qualifies and mode 3 does not.
        const bool vertical =
            std::llabs(int64_t(y) - m_swipePressY) >= std::llabs(int64_t(x) - m_swipePressX);
        Empty(m_swipe);
        DispatchPoint(
            x, y,
            [&](CPartsController* c) {
                const int32_t mode = c->GetSwipeMode();
                if (mode == 0 || (mode == 2 && !vertical) || (mode == 3 && vertical)) return;
                m_swipe = Hold(c);
            },
            [](CPartsController*) {}, nullptr);
        if (IsEmpty(m_swipe)) return false;
    }
    // A false result from the step ends the swipe and frees the slot, and Update then leaves the
    // focus where it is.
    if (!m_swipe->SwipeStep(elapsed, m_leftPressX, m_leftPressY, x, y, leftDown, moved)) {
        m_swipe->EndSwipe();
        Empty(m_swipe);
        return false;
    }
    if (!m_swipe->focused && m_swipe->swiping && m_swipe->inertiaTime < 0) {
        // The first update of the swipe: every other component loses its hover.
        DispatchPoint(
            INT32_MIN, INT32_MIN, [](CPartsController*) {}, [](CPartsController* c) { c->OnLeave(); },
            m_swipe.get());
    }
    return true;
}

}  // namespace partsengine
