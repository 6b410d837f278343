/*
 * Keeps a bar's integer position and its rate in step: whichever of the two is set, the other is
 * computed from it, and one store step reports whether anything differs. A change of either amount
 * sends the current position through the same path. The last two functions turn amounts and rate
 * into a length and an offset along the track.
 */
#include "parts/controls/scroll_amounts.h"

#include <algorithm>

#include "foundation/float_to_int.h"

namespace partsengine {

void CGUIBarAmounts::SetPos(int32_t value) {
    if (ApplyScrollPos(total, display, value, position, rate)) changed = true;
}

void CGUIBarAmounts::SetRate(float value) {
    if (ApplyScrollRate(total, display, value, position, rate)) changed = true;
}

void CGUIBarAmounts::SetTotal(int32_t value) {
    if (value == total) return;
    total = value;
    // The new total must be stored first, since the refit reads it: at position 90 with display
    // 20, a total cut from 110 to 50 gives range 30, position 30 and rate 1.0.
    SetPos(position);
    changed = true;
}

void CGUIBarAmounts::SetDisplay(int32_t value) {
    if (value == display) return;
    display = value;
    SetPos(position);
    changed = true;
}

namespace {

bool StoreScroll(int32_t position, float rate, int32_t& storedPosition, float& storedRate) {
    if (position == storedPosition && rate == storedRate) return false;
    storedPosition = position;
    storedRate = rate;
    return true;
}

}  // namespace

int32_t ScrollRange(int32_t total, int32_t display) {
    // Widened before subtracting: INT32_MAX less -1 does not fit 32 bits.
    const int64_t range = int64_t(total) - display;
    return int32_t(std::clamp<int64_t>(range, 0, INT32_MAX));
}

bool ApplyScrollPos(int32_t total, int32_t display, int32_t position, int32_t& storedPosition, float& storedRate) {
    const int32_t range = ScrollRange(total, display);
    const int32_t p = std::max(std::min(position, range), 0);
    float r = float(p) / float(range);
    // An empty range gives 0 / 0: the bar stands at the end.
    if (!(r < 1.0f)) r = 1.0f;
    if (!(r > 0.0f)) r = 0.0f;
    return StoreScroll(p, r, storedPosition, storedRate);
}

bool ApplyScrollRate(int32_t total, int32_t display, float rate, int32_t& storedPosition, float& storedRate) {
    float r = rate;
    if (!(r < 1.0f)) r = 1.0f;
    if (!(r > 0.0f)) r = 0.0f;
    const int32_t range = ScrollRange(total, display);
    const int32_t p = std::max(std::min(common::FloatToInt(float(range) * r), range), 0);
    // The rate is stored as given, not recomputed from the truncated position: range 80 and rate
    // 0.33 store position 26 with 0.33, not 0.325.
    return StoreScroll(p, r, storedPosition, storedRate);
}

int32_t DrawnBarLength(int32_t track, int32_t total, int32_t display, int32_t minimum) {
    // Track 200, total 100 and display 20 give 40.
    const int32_t length = common::FloatToInt(float(track) / float(total) * float(display));
    return std::max(length, minimum);
}

int32_t BarOffset(int32_t track, int32_t barLength, float rate) {
    // Track 200, bar 40 and rate 0.5 give 80.
    const int32_t offset = common::FloatToInt((float(track) - float(barLength)) * rate);
    return std::max(offset, 0);
}

}  // namespace partsengine
