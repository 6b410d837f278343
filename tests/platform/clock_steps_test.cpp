// The virtual clock as a discrete-event clock: its steps, and the clocked
// threads that run at each step before the step's listener (the mix) runs.
#include "platform/proc/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using platform::clock::CClockedSignals;

// A clocked thread that notes the clock's reading each time it runs: at its
// start, at every signal and whenever its wait of waitMs runs out.
class CStepRecorder {
public:
    explicit CStepRecorder(uint32_t waitMs) : m_waitMs(waitMs) {
        signals.BeginThread();
        m_thread = std::thread([this] {
            for (;;) {
                Note();
                if (signals.WaitAny({kStop, kWork}, m_waitMs) == static_cast<int>(kStop)) break;
            }
            signals.EndThread();
        });
    }
    ~CStepRecorder() {
        signals.Set(kStop);
        m_thread.join();
    }
    std::vector<uint64_t> Runs() {
        std::lock_guard lock(m_lock);
        return m_runs;
    }
    uint64_t LastRun() {
        std::lock_guard lock(m_lock);
        return m_runs.empty() ? 0 : m_runs.back();
    }

    static constexpr size_t kStop = 0;
    static constexpr size_t kWork = 1;
    CClockedSignals signals{2};

private:
    void Note() {
        std::lock_guard lock(m_lock);
        m_runs.push_back(platform::clock::Milliseconds());
    }

    uint32_t m_waitMs;
    std::mutex m_lock;
    std::vector<uint64_t> m_runs;
    std::thread m_thread;
};

// What the listener saw at each step: the step's reading and the reading at
// which the recorder had last run.
CStepRecorder* g_watched = nullptr;
std::vector<std::pair<uint64_t, uint64_t>> g_steps;

void NoteClockStep(uint64_t nowMs) { g_steps.emplace_back(nowMs, g_watched ? g_watched->LastRun() : 0); }

class VirtualClockSteps : public ::testing::Test {
protected:
    VirtualClockSteps() {
        platform::clock::SetVirtual(true, 1003);
        g_steps.clear();
        platform::clock::SetAdvanceListener(&NoteClockStep);
        m_timeouts = platform::clock::SettleTimeouts();
    }
    ~VirtualClockSteps() override {
        platform::clock::SetAdvanceListener(nullptr);
        g_watched = nullptr;
        platform::clock::SetVirtual(false);
    }
    uint64_t NewTimeouts() const { return platform::clock::SettleTimeouts() - m_timeouts; }

    uint64_t m_timeouts = 0;
};

// Steps end on the 10 ms grid and are never longer than 10 ms; a thread due
// every millisecond runs once at each step's reading, after the step's
// listener and before the next step's.
TEST_F(VirtualClockSteps, EveryDueThreadRunsAtEachStepBeforeTheNextOne) {
    CStepRecorder recorder(1);
    g_watched = &recorder;
    platform::clock::Advance(25);
    platform::clock::Advance(3);
    EXPECT_EQ(recorder.Runs(), (std::vector<uint64_t>{1003, 1010, 1020, 1028, 1030, 1031}));
    EXPECT_EQ(g_steps, (std::vector<std::pair<uint64_t, uint64_t>>{
                           {1010, 1003}, {1020, 1010}, {1028, 1020}, {1030, 1028}, {1031, 1030}}));
    EXPECT_EQ(NewTimeouts(), 0u);
}

// A thread waiting longer runs only when its wait runs out, at the first
// step that reaches it; a signal given before a move is taken in before the
// move's first step, and Advance(0) takes one in without moving.
TEST_F(VirtualClockSteps, LongWaitsRunOutOnTheirStepAndSignalsComeFirst) {
    CStepRecorder recorder(45);
    g_watched = &recorder;
    platform::clock::Advance(60);
    EXPECT_EQ(recorder.Runs(), (std::vector<uint64_t>{1003, 1050}));
    recorder.signals.Set(CStepRecorder::kWork);
    platform::clock::Advance(10);
    EXPECT_EQ(recorder.Runs(), (std::vector<uint64_t>{1003, 1050, 1063}));
    EXPECT_EQ(g_steps.back(), (std::pair<uint64_t, uint64_t>{1073, 1063}));
    recorder.signals.Set(CStepRecorder::kWork);
    platform::clock::Advance(0);
    EXPECT_EQ(recorder.LastRun(), 1073u);
    EXPECT_EQ(platform::clock::Milliseconds(), 1073u);
    EXPECT_EQ(NewTimeouts(), 0u);
}

// A thread that never waits again costs a bounded wait, counted; a thread
// not started, or ended, is not waited for.
TEST_F(VirtualClockSteps, AThreadThatNeverWaitsIsGivenUpOnAndCounted) {
    CClockedSignals idle(1);
    EXPECT_TRUE(platform::clock::Settle(50));
    CClockedSignals stuck(1);
    stuck.BeginThread();  // started, but never waits
    EXPECT_FALSE(platform::clock::Settle(50));
    EXPECT_EQ(NewTimeouts(), 1u);
    stuck.EndThread();
    EXPECT_TRUE(platform::clock::Settle(50));
    EXPECT_EQ(NewTimeouts(), 1u);
}

// Signals let go in any order (a sound channel holds some, and a script may
// release thousands of channels) look at their own entry of the registry
// alone, where a search of it made letting n go cost the square of them; the
// signals that live are all still seen: each, started and never waiting,
// holds a settle up on its own.
TEST_F(VirtualClockSteps, SignalsLetGoInAnyOrderLookAtOneEntryAndLeaveTheRestSeen) {
    constexpr size_t kCount = 4096;
    const uint64_t before = platform::clock::ClockedRegistryVisits();
    {
        std::vector<std::unique_ptr<CClockedSignals>> many;
        for (size_t i = 0; i < kCount; ++i) many.push_back(std::make_unique<CClockedSignals>(1));
        for (auto& signals : many) signals.reset();
    }
    EXPECT_LE(platform::clock::ClockedRegistryVisits() - before, 2 * kCount);

    std::vector<std::unique_ptr<CClockedSignals>> few;
    for (size_t i = 0; i < 8; ++i) few.push_back(std::make_unique<CClockedSignals>(1));
    for (const size_t gone : {0, 7, 3, 5, 1}) few[gone].reset();
    for (const size_t kept : {2, 4, 6}) {
        few[kept]->BeginThread();
        EXPECT_FALSE(platform::clock::Settle(20)) << kept;
        few[kept]->EndThread();
        EXPECT_TRUE(platform::clock::Settle(20)) << kept;
    }
    EXPECT_EQ(NewTimeouts(), 3u);
}

// Waits measure the clock they started on: on the real clock they run out in
// real time, and switching the clock ends a wait on the other one.
TEST(ClockedSignals, WaitsRunOutOnTheirOwnClock) {
    platform::clock::SetVirtual(false);
    CClockedSignals signals(2);
    EXPECT_EQ(signals.WaitAny({0, 1}, 1), -1);
    signals.Set(1);
    EXPECT_TRUE(signals.IsSet(1));
    EXPECT_EQ(signals.WaitAny({0, 1}, 1), 1);
    EXPECT_FALSE(signals.IsSet(1));

    platform::clock::SetVirtual(true, 500);
    std::atomic<int> result{-2};
    signals.BeginThread();
    std::thread waiter([&] {
        result = signals.WaitAny({0}, 1000000);
        signals.EndThread();
    });
    EXPECT_TRUE(platform::clock::Settle());  // waiting: idle
    platform::clock::SetVirtual(false);
    waiter.join();
    EXPECT_EQ(result.load(), -1);
}

}  // namespace
