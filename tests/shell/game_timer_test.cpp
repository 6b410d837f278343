#include "shell/game_timer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/clock.h"

namespace {

// The timer counts from its latest start, wrapping as an unsigned count.
uint64_t g_now = 0;
uint64_t FakeClock() { return g_now; }

TEST(GameTimer, CountsFromTheLatestStart) {
    g_now = 5000;
    thread::SetClockSourceForTest(&FakeClock);
    mainsystem::CTimer timer;
    timer.Start();
    g_now = 5250;
    EXPECT_EQ(timer.GetTime(), 250u);
    g_now = 9000;
    timer.Start();
    EXPECT_EQ(timer.GetTime(), 0u);
    g_now = 9000 + 0x100000010ull;  // past the 32-bit wrap
    EXPECT_EQ(timer.GetTime(), 0x10u);
    thread::SetClockSourceForTest(nullptr);
}

}  // namespace
