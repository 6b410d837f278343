// The argument records of the 31 GUI events, one per event code, named after
// their events. A raiser builds one on the stack, hands it to a subject and
// drops it; the message list copies what GetVariables gives. The records of
// MouseClick, MouseDoubleClick, MouseOnCursor, Dragged, DropOn, Dropped,
// Focus, LostFocus and Created are declared with the subject.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "parts/core/event_subject.h"

namespace partsengine {

// An event whose parameters are N integers, in order.
template <int32_t Code, size_t N>
class TIntEventArgs final : public IEventArgs {
public:
    template <class... T>
    explicit TIntEventArgs(T... v) : values{int32_t(v)...} {
        static_assert(sizeof...(T) == N, "one value per parameter");
    }
    virtual ~TIntEventArgs() = default;
    void GetVariables(std::vector<CGUIMessageVariable>& out) const override {
        out.assign(N, CGUIMessageVariable());
        for (size_t i = 0; i < N; ++i) out[i].IntValue = values[i];
    }
    int32_t GetType() const override { return Code; }

    int32_t values[N];
};

// x, y in view coordinates.
using SMouseEnterEventArgs = TIntEventArgs<0, 2>;
using SMouseMoveEventArgs = TIntEventArgs<1, 2>;
using SMouseLeaveEventArgs = TIntEventArgs<2, 2>;
// Notches turned forward, notches turned backward.
using SMouseWheelEventArgs = TIntEventArgs<3, 2>;
// The button (1 left, 2 right, 4 middle).
using SDragBeginEventArgs = TIntEventArgs<7, 1>;
// The reported number of the dragged component.
using SDropEnterEventArgs = TIntEventArgs<11, 1>;
using SDropLeaveEventArgs = TIntEventArgs<14, 1>;
// The virtual key.
using SKeyTriggerEventArgs = TIntEventArgs<15, 1>;
using SKeyDownEventArgs = TIntEventArgs<16, 1>;
using SKeyPressEventArgs = TIntEventArgs<17, 1>;
using SKeyUpEventArgs = TIntEventArgs<18, 1>;
// Scroll position, largest scroll position.
using SScrollEventArgs = TIntEventArgs<21, 2>;
// The value the list or combo box supplies.
using SSelectedEventArgs = TIntEventArgs<25, 1>;

using SChangedEventArgs = TNoParameterEventArgs<22>;
using SFixedEventArgs = TNoParameterEventArgs<26>;
using SSwipeBeginEventArgs = TNoParameterEventArgs<27>;
using SSwipeEndEventArgs = TNoParameterEventArgs<29>;
using SClosingEventArgs = TNoParameterEventArgs<30>;

// Press x, press y, current x, current y, button; the two flags are for the
// raiser's own use and are no parameters.
class SDragingEventArgs final : public IEventArgs {
public:
    virtual ~SDragingEventArgs() = default;
    void GetVariables(std::vector<CGUIMessageVariable>& out) const override;
    int32_t GetType() const override { return 8; }

    int32_t pressX = 0;
    int32_t pressY = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t button = 0;
    // The drag is being cancelled.
    bool final = false;
    // Cancelled because the button went up while the pointer had no position.
    bool positionLost = false;
};

// The button and the end code: 1 without a drop target; else 3 (position
// lost) or 2 for a cancel; else 0.
class SDragEndEventArgs final : public IEventArgs {
public:
    virtual ~SDragEndEventArgs() = default;
    void GetVariables(std::vector<CGUIMessageVariable>& out) const override;
    int32_t GetType() const override { return 10; }
    int32_t GetEndCode() const;

    int32_t button = 0;
    bool cancelled = false;
    bool positionLost = false;
    bool noDropTarget = false;
};

// The new state, as a flag.
class SChangedFlgEventArgs final : public IEventArgs {
public:
    explicit SChangedFlgEventArgs(bool on = false) : flag(on) {}
    virtual ~SChangedFlgEventArgs() = default;
    void GetVariables(std::vector<CGUIMessageVariable>& out) const override;
    int32_t GetType() const override { return 23; }

    bool flag;
};

// Press x, press y, current x, current y, and whether this is an inertia step.
class SSwipingEventArgs final : public IEventArgs {
public:
    virtual ~SSwipingEventArgs() = default;
    void GetVariables(std::vector<CGUIMessageVariable>& out) const override;
    int32_t GetType() const override { return 28; }

    int32_t pressX = 0;
    int32_t pressY = 0;
    int32_t x = 0;
    int32_t y = 0;
    bool inertia = false;
};

}  // namespace partsengine
