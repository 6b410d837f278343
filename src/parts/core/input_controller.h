// The input side of one layer. Once per frame, while its layer takes the
// input, it reads the mouse buttons, the pointer, the wheel and the watched
// keys and turns them into the layer's own events (on its subject: no
// default sender; only MouseMove, MouseWheel, MouseClick, MouseDoubleClick,
// Dragged, the four key events and Closing pass it) and into the events of
// the components through their input states: hover, presses and focus,
// clicks, drags and drops, swipes, the wheel and the focused component's
// keys. It keeps the targets of the gesture under way; an empty target slot
// holds the controller of the layer's auxiliary root, which covers the
// picture and catches every press that hits nothing else.
//
// Positions are window pixels as the pointer read gives them; events carry
// them converted to view pixels. Main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "parts/core/event_subject.h"
#include "parts/core/parts_controller.h"
#include "parts/core/parts_key.h"
#include "parts/core/screen_geometry.h"

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

class CGUIComponent;

class CGUIInputController : public IEventSender {
public:
    static constexpr int32_t kDefaultSwipeStartWidth = 10;

    explicit CGUIInputController(std::shared_ptr<CGUIComponent> auxRoot);
    virtual ~CGUIInputController();
    CGUIInputController(const CGUIInputController&) = delete;
    CGUIInputController& operator=(const CGUIInputController&) = delete;

    // Disabled, every slot empty, nothing pressed; the swipe start width
    // read again from the main EX data when there is some.
    void Init();
    // Takes the auxiliary root's controller as the empty value and makes
    // the root a clickable, shown component covering the picture.
    void SetOwner();
    void FitAuxRootToWindow();
    // The frame's input against the layer's components, bottom first.
    // `layerStanding`: the layer is handed over as it was last frame, with
    // nothing marked since; with the pointer resting too, the hits are last
    // frame's and are not tested again.
    // `changed`: every component of the layer whose shape or state may
    // have changed since the last pass, when the layer knows them; with the
    // pointer where the last pass told it, only their controllers are
    // tested again, and the hit list stands while the order does.
    void Update(int32_t elapsed, const std::vector<SComponentScreenKey*>& ordered, bool layerStanding = false,
                const std::vector<CGUIComponent*>* changed = nullptr);
    // Forgets every gesture: the layer's held keys go up (KeyUp), the
    // targets' input states are reset without events.
    void Reset();
    // The layer no longer takes the input: the controllers the pointer was
    // over are told it left them, and the next pass tells every one anew.
    void TellPointerGone();
    // Forgets every gesture without events; buttons held now give no press
    // later (their release still counts).
    void ResetKeepingButtons();

    // u8 enabled, u8 position valid, int32 x, int32 y.
    void Save(fileimage::CFileImageMaker& maker) const;
    // Init first; false when the record ends early.
    bool Load(fileimage::CFileImageAnalyser& reader);

    bool enabled = false;
    bool positionValid = false;
    int32_t lastX = 0;
    int32_t lastY = 0;
    // The reported number of the component clicked in the last update.
    int32_t clickedNumber = 0;
    int32_t swipeStartWidth = kDefaultSwipeStartWidth;

    CEventSubject& Subject() { return m_subject; }
    CGUIComponent* GetAuxRoot() const { return m_auxRoot.get(); }
    CPartsController* GetAuxController() const { return m_aux.get(); }
    // The slots; the auxiliary controller when empty.
    CPartsController* GetLeftTarget() const { return m_left.get(); }
    CPartsController* GetMiddleTarget() const { return m_middle.get(); }
    CPartsController* GetRightTarget() const { return m_right.get(); }
    CPartsController* GetDropTarget() const { return m_drop.get(); }
    CPartsController* GetSwipeTarget() const { return m_swipe.get(); }
    bool IsSuppressed() const { return m_suppress; }
    // The hit list of the last update, bottom first.
    const std::vector<CPartsController*>& GetHitList() const { return m_hits; }

private:
    using TSlot = std::shared_ptr<CPartsController>;

    void ClearGesture();
    void BuildHitList(const std::vector<SComponentScreenKey*>& ordered);
    // The controllers the pointer was over that the list built last left.
    void TellLeftOnesTheyLeft();
    bool IsEmpty(const TSlot& slot) const { return slot == m_aux; }
    void Empty(TSlot& slot) { slot = m_aux; }
    // The controller in a slot (the empty value when it is not shared).
    TSlot Hold(CPartsController* controller) const;
    CPartsController* FindFocused();
    void ProcessKeys(int32_t elapsed);
    void ReleaseKeys();
    void DeliverWheel(int32_t x, int32_t y, int32_t forward, int32_t backward, CPartsController* focus);
    void UpdateClickedNumber();
    // Walks the hit list top down; the first hit that is not pass-through
    // stops the hits, every controller not hit (or after the stop) misses.
    template <class OnHit, class OnMiss>
    void DispatchPoint(int32_t x, int32_t y, OnHit onHit, OnMiss onMiss, const CPartsController* excluded);
    // The pointer told to the hit list, top down, as DispatchPoint tells it:
    // each hit controller is over, each other one left. With `known`, a
    // controller told at the last pass whose component has not changed
    // since keeps that pass's answer, and one told it left is not told again.
    // With the list told at the last pass still standing, only the
    // controllers whose answer may differ are told: those changed since,
    // those the last pass hit, and every one below the last pass's stop when
    // that stop no longer holds; the others keep their answer and were told
    // they left.
    void TellPointer(int32_t x, int32_t y, bool known);
    // One controller of the list told, as the walk down the list tells it.
    void TellOne(size_t index, int32_t x, int32_t y, bool known, uint64_t pass, bool& stopped);
    // Told at the last pass that told the pointer.
    bool ToldLastPass(const CPartsController& controller) const {
        return controller.toldPass != 0 && controller.toldPass >= m_wholeToldPass;
    }
    // The timers of the controllers that a pass can see go on: those the
    // pointer is over, the focused one, and every one while a click may
    // have armed a double click or left a clicked flag.
    void AgeControllers(int32_t elapsed);
    static uint64_t NextAgeId() {
        static std::atomic<uint64_t> ids{0};
        return ids.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    // Marks the controllers of the changed components for the coming pass;
    // true when the hit list built last stands for it.
    bool StampChanged(const std::vector<SComponentScreenKey*>& ordered, const std::vector<CGUIComponent*>& changed);
    // The topmost hit controller that takes a press.
    CPartsController* FindPressTarget(int32_t x, int32_t y) const;

    // ---- the gestures
    CPartsController* ProcessPointer(int32_t x, int32_t y, CPartsController* focus, bool anyPress,
                                     bool leftPressed, bool middlePressed, bool rightPressed, bool leftDown,
                                     bool middleDown, bool rightDown, bool moved);
    void EndDrag(int32_t button, int32_t x, int32_t y);
    void CancelDrag(int32_t button, bool positionLost);
    bool ProcessSwipe(int32_t elapsed, int32_t x, int32_t y, bool leftDown, bool moved);

    std::shared_ptr<CGUIComponent> m_auxRoot;
    TSlot m_aux;
    int32_t m_leftPressX = 0;
    int32_t m_leftPressY = 0;
    int32_t m_middlePressX = 0;
    int32_t m_middlePressY = 0;
    int32_t m_rightPressX = 0;
    int32_t m_rightPressY = 0;
    int32_t m_swipePressX = 0;
    int32_t m_swipePressY = 0;
    bool m_leftDown = false;
    bool m_rightDown = false;
    bool m_middleDown = false;
    bool m_dragThresholdPassed = false;
    CKey m_keys;
    TSlot m_left;
    float m_leftStartX = 0.0f;
    float m_leftStartY = 0.0f;
    bool m_suppress = false;
    TSlot m_middle;
    TSlot m_right;
    TSlot m_drop;
    TSlot m_swipe;
    CEventSubject m_subject;
    CPartsDoubleClickWorker m_doubleClick{&m_subject};
    std::vector<CPartsController*> m_hits;
    std::vector<CPartsController*> m_overlays;
    // Counts the hit lists built; the focused controller last found, in
    // which list and at which change count.
    uint64_t m_hitsBuilt = 0;
    // The order the list was built from, and scratch for the changed ones.
    std::vector<SComponentScreenKey*> m_builtOrder;
    std::vector<CPartsController*> m_changedHits;
    std::vector<CPartsController*> m_changedOverlays;
    CPartsController* m_focusFound = nullptr;
    uint64_t m_focusFoundFor = UINT64_MAX;
    uint64_t m_focusFoundChanges = 0;
    // The controllers the pointer hit at the last pass, in the order told,
    // and what that pass stood on: valid while the layer stood still, no
    // button was down and the pass itself marked nothing.
    std::vector<CPartsController*> m_restingHits;
    // The same, held weakly: one that leaves the hit list, or every one when
    // the layer stops taking the input, is told the pointer left it.
    std::vector<std::weak_ptr<CPartsController>> m_overHeld;
    uint64_t m_restingChanges = 0;
    int32_t m_restingX = 0;
    int32_t m_restingY = 0;
    bool m_restingValid = false;
    // Set for one pass: the pointer rests where the last pass found it.
    bool m_pointerResting = false;
    // The last pass that told the pointer: its number, where, the
    // components' pass number then, and whether it told it with no button
    // or gesture in play (the only passes the next one may build on).
    uint64_t m_toldPass = 0;
    int32_t m_toldX = 0;
    int32_t m_toldY = 0;
    bool m_toldPlain = false;
    // Set for one pass: the last pass's answers stand for unchanged controllers.
    bool m_pointerKnown = false;
    // The last pass that told every controller of the list, the list the
    // last telling pass told, the place at which its walk stopped (none:
    // it told every one), the controllers changed since, and scratch.
    static constexpr size_t kNoStop = SIZE_MAX;
    uint64_t m_wholeToldPass = 0;
    uint64_t m_toldHitsBuilt = UINT64_MAX;
    size_t m_toldStop = kNoStop;
    std::vector<CPartsController*> m_changedSinceTold;
    std::vector<size_t> m_toTell;
    // The number that names this input to the controllers it ages (never
    // that of another input of the process), the sum of the passes' times;
    // the click count last seen and the time since it last moved.
    const uint64_t m_ageId = NextAgeId();
    int64_t m_ageClock = 0;
    uint64_t m_agedClicks = 0;
    int64_t m_sinceClick = 0;
};

}  // namespace partsengine
