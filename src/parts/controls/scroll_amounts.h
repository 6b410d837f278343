// The arithmetic the slider bar and the scroll bar share: an integer
// position inside the range (total less the amount shown) kept together with
// a rate 0..1, the bar's drawn length and its offset along the track.
#pragma once

#include <cstdint>

namespace partsengine {

// total - display when positive, else 0; never overflows.
int32_t ScrollRange(int32_t total, int32_t display);

// The position clamped to the range and its rate (1.0 for an empty range);
// both stored, and true, only when either differs from the stored ones.
bool ApplyScrollPos(int32_t total, int32_t display, int32_t position, int32_t& storedPosition, float& storedRate);
// The rate limited to 0..1 (NaN counts as 1.0) and the position it gives;
// stored, and true, only when either differs.
bool ApplyScrollRate(int32_t total, int32_t display, float rate, int32_t& storedPosition, float& storedRate);

// The extent and the amounts of a bar (slider or scroll bar), kept the same
// way by both models: position and rate move together and stay inside
// 0..range and 0..1, and a new amount refits them to the new range; changed
// is set only when something differs.
class CGUIBarAmounts {
public:
    void SetPos(int32_t value);
    void SetRate(float value);
    void SetTotal(int32_t value);
    void SetDisplay(int32_t value);
    int32_t GetRange() const { return ScrollRange(total, display); }

    int32_t length = 256;
    int32_t width = 24;
    int32_t total = 100;
    int32_t display = 1;
    int32_t position = 0;
    float rate = 0.0f;
    // Component numbers whose sizes stand in for the amounts, 0 for none.
    int32_t totalLink = 0;
    int32_t displayLink = 0;
    bool changed = true;

protected:
    ~CGUIBarAmounts() = default;
};

// trunc(track / total x display) raised to the minimum; a quotient that is
// no number or outside the int range counts as the int minimum first.
int32_t DrawnBarLength(int32_t track, int32_t total, int32_t display, int32_t minimum);
// trunc((track - bar) x rate), 0 when negative or no number.
int32_t BarOffset(int32_t track, int32_t barLength, float rate);

}  // namespace partsengine
