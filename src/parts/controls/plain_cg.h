// The look a control element falls back to when the game ships neither a
// flat nor a CG for it: a bevelled face in a base colour, in one of five
// looks (raised, cursor over, pressed, pressed with the cursor over,
// disabled), optionally with an arrow or a check mark on top. The painter
// only appends drawing steps to the state's construction sprite; the caller
// has created the surface first and builds it afterwards.
//
// Main thread only; the painter owns nothing and is handed the part object
// for one call.
#pragma once

#include <cstdint>

#include "parts/sprites/construction_sprite.h"

namespace partsengine {

enum class EPlainCGRoutine : int32_t {
    None,
    RaisedUp,
    HighlightUp,
    PressedUp,
    DisabledUp,
    RaisedDown,
    HighlightDown,
    PressedDown,
    DisabledDown,
    RaisedLeft,
    HighlightLeft,
    PressedLeft,
    DisabledLeft,
    RaisedRight,
    HighlightRight,
    PressedRight,
    DisabledRight,
    Raised,
    Highlight,
    Pressed,
    RaisedCheck,
    HighlightCheck,
    PressedCheck,
    DisabledCheck,
    PressedHighlight,
    Disabled,
};

inline constexpr int32_t kPlainCGRoutineCount = 25;

class CGUIPlainCG final : public IAddConstructionPartsProcess {
public:
    CGUIPlainCG() = default;
    explicit CGUIPlainCG(EPlainCGRoutine routine, int32_t r = 200, int32_t g = 200, int32_t b = 200)
        : baseColor{r, g, b}, m_routine(routine) {}
    ~CGUIPlainCG() override = default;

    // The same routine again leaves the changed flag as it is.
    void SetRoutine(EPlainCGRoutine routine);
    EPlainCGRoutine GetRoutine() const { return m_routine; }
    void SetBaseColor(int32_t r, int32_t g, int32_t b) {
        baseColor[0] = r;
        baseColor[1] = g;
        baseColor[2] = b;
    }

    // Clears the changed flag, then appends the routine's steps for a
    // surface of that size to the state's sprite, which becomes a
    // construction sprite. Without a routine nothing is appended.
    void AddProcess(CLLParts& parts, int32_t width, int32_t height, int32_t state) override;
    bool IsChanged() override { return m_changed; }

    // Each channel; not clamped here (the steps limit what they draw).
    int32_t baseColor[3] = {200, 200, 200};

private:
    bool m_changed = false;
    EPlainCGRoutine m_routine = EPlainCGRoutine::None;
};

}  // namespace partsengine
