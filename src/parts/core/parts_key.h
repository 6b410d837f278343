// The watched keys and mouse buttons of one owner (a layer, or a component
// holding the focus) turned into lists per poll: keys that went down, keys
// that went up, keys held, and keys due a typematic press (on the poll where
// they go down, after more than 500 ms, then every more than 80 ms). A key
// going down restarts the delay for every held key. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace partsengine {

class CKey {
public:
    static constexpr int32_t kKeyCount = 80;
    static constexpr int32_t kFirstDelay = 500;
    static constexpr int32_t kRepeatInterval = 80;

    CKey() { Init(); }
    virtual ~CKey() = default;

    // The key table; every key up.
    void Init();
    // Appends to the caller's lists in table order (never clears them).
    void Poll(std::vector<int32_t>& pressed, std::vector<int32_t>& released, std::vector<int32_t>& held,
              std::vector<int32_t>& repeat);
    // Appends every key still marked down and marks all up; the timer stays.
    void TakePressed(std::vector<int32_t>& list);
    void ClearPressed();
    // The owner's elapsed time, added with saturation; below 0 counts as 0.
    void AddElapsed(int32_t milliseconds);

    static const int32_t (&Codes())[kKeyCount];

    // The counters first: they are aged at every pass, the keys read only
    // by the focused controller.
    int32_t elapsed = 0;
    int32_t next = 0;
    bool pressed[kKeyCount] = {};
};

// a + b for millisecond counters: a negative b counts as 0, and the sum stops
// at the largest int32 instead of wrapping.
int32_t AddMilliseconds(int32_t a, int32_t b);

}  // namespace partsengine
