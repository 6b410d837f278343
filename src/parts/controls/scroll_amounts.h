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

// trunc(track / total x display) raised to the minimum; a quotient that is
// no number or outside the int range counts as the int minimum first.
int32_t DrawnBarLength(int32_t track, int32_t total, int32_t display, int32_t minimum);
// trunc((track - bar) x rate), 0 when negative or no number.
int32_t BarOffset(int32_t track, int32_t barLength, float rate);

}  // namespace partsengine
