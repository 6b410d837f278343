/*
 * Turns the down state of a fixed table of 80 key and button codes into lists of changes, holds
 * and repeats. Poll compares the fresh state with the marks left by the poll before, while
 * AddElapsed feeds the one timer that all held keys share.
 */
#include "parts/core/parts_key.h"

#include <algorithm>
#include <limits>

#include "parts/core/parts_host.h"

namespace partsengine {

namespace {

struct SKeyTable {
    int32_t codes[CKey::kKeyCount] = {};
    constexpr SKeyTable() {
        int32_t n = 0;
        const auto range = [&](int32_t first, int32_t last) {
            for (int32_t code = first; code <= last; ++code) codes[n++] = code;
        };
        // Buttons, editing keys, modifiers, escape, the cursor block, the
        // digits, the letters, the keypad (without its separator) and F1-F9.
        range(1, 2);
        range(4, 4);
        range(8, 9);
        range(13, 13);
        range(16, 17);
        range(27, 27);
        range(32, 40);
        range(45, 46);
        range(48, 57);
        range(65, 90);
        range(96, 107);
        range(109, 111);
        range(112, 120);
    }
};

constexpr SKeyTable kKeyTable;
// The ranges must add up to exactly 80 codes: too few would leave codes[79] at 0, too many would
// write past the array, which a constant expression rejects.
static_assert(kKeyTable.codes[0] == 1 && kKeyTable.codes[79] == 120, "80 watched keys");

}  // namespace

int32_t AddMilliseconds(int32_t a, int32_t b) {
    if (b <= 0) return a;
    // Compares with the room left before adding, since signed overflow is undefined.
    if (a > std::numeric_limits<int32_t>::max() - b) return std::numeric_limits<int32_t>::max();
    return a + b;
}

const int32_t (&CKey::Codes())[CKey::kKeyCount] { return kKeyTable.codes; }

void CKey::Init() { ClearPressed(); }

void CKey::ClearPressed() { std::fill(std::begin(pressed), std::end(pressed), false); }

void CKey::AddElapsed(int32_t milliseconds) { elapsed = AddMilliseconds(elapsed, milliseconds); }

void CKey::Poll(std::vector<int32_t>& newKeys, std::vector<int32_t>& released, std::vector<int32_t>& held,
                std::vector<int32_t>& repeat) {
    // Strictly less: with next at 500, an elapsed of 501 is the first that is due.
    const bool due = next < elapsed;
    if (due) {
        elapsed = 0;
        next = kRepeatInterval;
    }
    for (int32_t i = 0; i < kKeyCount; ++i) {
        const int32_t code = kKeyTable.codes[i];
        const bool down = IsInputKeyDown(code);
        const bool wentDown = down && !pressed[i];
        if (wentDown) newKeys.push_back(code);
        if (!down && pressed[i]) released.push_back(code);
        pressed[i] = down;
        if (!down) continue;
        held.push_back(code);
        if (due || wentDown) repeat.push_back(code);
    }
    // The timer runs on only while keys are held and none is new. Entries the caller left in the
    // lists count here too, so they should come in empty.
    if (!held.empty() && newKeys.empty()) return;
    elapsed = 0;
    next = kFirstDelay;
}

void CKey::TakePressed(std::vector<int32_t>& list) {
    for (int32_t i = 0; i < kKeyCount; ++i)
        if (pressed[i]) list.push_back(kKeyTable.codes[i]);
    ClearPressed();
}

}  // namespace partsengine
