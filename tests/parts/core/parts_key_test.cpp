// The watched keys: edges, held keys, the typematic rhythm (on the edge,
// after more than 500 ms, then every more than 80 ms), a new key restarting
// the delay, and an inactive window releasing everything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "parts/core/parts_key.h"
#include "parts_test_host.h"

namespace partstest {
namespace {

using partsengine::CKey;
using Codes = std::vector<int32_t>;

struct SPoll {
    Codes pressed, released, held, repeat;
};

SPoll PollAfter(CKey& keys, int32_t elapsed) {
    SPoll poll;
    keys.AddElapsed(elapsed);
    keys.Poll(poll.pressed, poll.released, poll.held, poll.repeat);
    return poll;
}

TEST(PartsKey, TheTableHolds80KeysInItsOrder) {
    const auto& codes = CKey::Codes();
    EXPECT_EQ(codes[0], 1);
    EXPECT_EQ(codes[2], 4);
    EXPECT_EQ(codes[8], 27);
    EXPECT_EQ(codes[30], 65);
    EXPECT_EQ(codes[67], 107);
    EXPECT_EQ(codes[68], 109);
    EXPECT_EQ(codes[79], 120);
    for (const int32_t unwatched : {18, 108, 121})
        EXPECT_EQ(std::find(std::begin(codes), std::end(codes), unwatched), std::end(codes));
}

TEST(PartsKey, TypematicTimeline) {
    CPartsTestHost host;
    CKey keys;
    // elapsed before the poll, key A down, expected pressed and repeat lists.
    struct SStep {
        int32_t elapsed;
        bool down;
        Codes pressed;
        Codes repeat;
        Codes released;
    };
    const std::vector<SStep> steps = {
        {16, true, {65}, {65}, {}},  // the edge
        {250, true, {}, {}, {}},
        {250, true, {}, {}, {}},     // 500: equal is not yet due
        {1, true, {}, {65}, {}},     // more than 500
        {80, true, {}, {}, {}},      // 80: equal again
        {1, true, {}, {65}, {}},     // more than 80
        {81, true, {}, {65}, {}},
        {16, false, {}, {}, {65}},
        {1000, false, {}, {}, {}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        host.input.down[65] = steps[i].down;
        const SPoll poll = PollAfter(keys, steps[i].elapsed);
        EXPECT_EQ(poll.pressed, steps[i].pressed);
        EXPECT_EQ(poll.repeat, steps[i].repeat);
        EXPECT_EQ(poll.released, steps[i].released);
        EXPECT_EQ(poll.held, steps[i].down ? Codes{65} : Codes{});
    }
}

TEST(PartsKey, AThirdKeyRestartsTheDelayForAll) {
    CPartsTestHost host;
    CKey keys;
    host.input.down[1] = host.input.down[65] = true;
    EXPECT_EQ(PollAfter(keys, 0).repeat, (Codes{1, 65}));
    EXPECT_EQ(PollAfter(keys, 400).repeat, Codes{});
    host.input.down[13] = true;
    const SPoll third = PollAfter(keys, 50);
    EXPECT_EQ(third.pressed, Codes{13});
    // Only the new key is due now; the others wait 500 ms again with it.
    EXPECT_EQ(third.repeat, Codes{13});
    EXPECT_EQ(PollAfter(keys, 500).repeat, Codes{});
    EXPECT_EQ(PollAfter(keys, 1).repeat, (Codes{1, 13, 65}));
}

TEST(PartsKey, AnInactiveWindowReleasesEveryKeyAndUnboundReadsNothing) {
    CPartsTestHost host;
    CKey keys;
    host.input.down[1] = host.input.down[120] = true;
    EXPECT_EQ(PollAfter(keys, 16).pressed, (Codes{1, 120}));
    host.input.active = false;
    EXPECT_EQ(PollAfter(keys, 16).released, (Codes{1, 120}));
    host.input.active = true;
    host.input.bound = false;
    EXPECT_EQ(PollAfter(keys, 16).pressed, Codes{});
}

TEST(PartsKey, TakePressedAndHostileTimes) {
    CPartsTestHost host;
    CKey keys;
    host.input.down[65] = host.input.down[2] = true;
    PollAfter(keys, 0);
    Codes taken;
    keys.TakePressed(taken);
    EXPECT_EQ(taken, (Codes{2, 65}));
    // Marked up: the next poll sees them go down again.
    EXPECT_EQ(PollAfter(keys, 0).pressed, (Codes{2, 65}));
    keys.AddElapsed(-5000);
    EXPECT_EQ(keys.elapsed, 0);
    keys.AddElapsed(INT32_MAX);
    keys.AddElapsed(INT32_MAX);
    EXPECT_EQ(keys.elapsed, INT32_MAX);
    EXPECT_EQ(partsengine::AddMilliseconds(INT32_MAX - 1, 5), INT32_MAX);
    EXPECT_EQ(partsengine::AddMilliseconds(3, -7), 3);
}

}  // namespace
}  // namespace partstest
