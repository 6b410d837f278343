#include "foundation/clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

uint64_t g_reading = 0;
uint64_t ScriptedReading() { return g_reading; }

// Puts the scripted source in for one test and the real clock back after.
class ScriptedClock : public ::testing::Test {
protected:
    void SetUp() override { thread::SetClockSourceForTest(&ScriptedReading); }
    void TearDown() override { thread::SetClockSourceForTest(nullptr); }
};

TEST_F(ScriptedClock, FollowsReadingsAcrossThe32BitWrapAndNeverGoesBack) {
    constexpr uint64_t kWrap = uint64_t{1} << 32;
    struct SCase {
        uint64_t reading;
        uint32_t expected;
    };
    const SCase cases[] = {
        {5, 5},
        {3, 5},  // a reading behind the last one is not reported
        {kWrap - 2, 0xFFFFFFFEu},
        {kWrap + 3, 3},  // wraps and keeps counting: no freeze
        {kWrap + 1, 3},
        {kWrap + 40, 40},
        {3 * kWrap + 7, 7},
    };
    uint32_t previous = 0;
    uint64_t previousReading = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.reading);
        g_reading = c.reading;
        const uint32_t now = thread::GetMonotonicTime();
        EXPECT_EQ(now, c.expected);
        // Callers measure intervals by unsigned difference; it must match the
        // time that passed, across the wrap too.
        if (c.reading >= previousReading) {
            EXPECT_EQ(static_cast<uint32_t>(now - previous), static_cast<uint32_t>(c.reading - previousReading));
            previousReading = c.reading;
        }
        previous = now;
    }
}

TEST(Clock, RealClockNeverDecreases) {
    uint32_t previous = thread::GetMonotonicTime();
    for (int i = 0; i < 10000; ++i) {
        const uint32_t now = thread::GetMonotonicTime();
        // Unsigned difference: a step back would show as a huge interval.
        ASSERT_LT(static_cast<uint32_t>(now - previous), 60000u);
        previous = now;
    }
}

int g_pumps = 0;
void CountPump() { ++g_pumps; }

TEST(Clock, WaitForAbsentProcessReturnsAtOnce) {
    thread::SetMessagePumpHook(&CountPump);
    g_pumps = 0;
    // No process has these ids: beyond any pid range, or not a process at all.
    for (uint32_t id : {0u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(thread::WaitForProcessExit(id));
    }
    EXPECT_EQ(g_pumps, 0);
    thread::SetMessagePumpHook(nullptr);
}

}  // namespace
