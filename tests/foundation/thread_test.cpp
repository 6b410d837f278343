/*
 * Exercises the threading wrappers with real threads: a section the same thread can enter twice, a
 * value bundled with its own section, an auto-reset event and a joinable thread. The thread tests
 * share one path: a probe goes into the entry function as its argument, the entry signals that it
 * has begun, and the test then decides when a blocking entry may go on. Waits for that first
 * signal are bounded, while the blocked threads wait without limit, so their event has to be set
 * before anything joins them.
 */
#include "foundation/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/await.h"

namespace {

// Generous bound for waits that only run out when the code under test is broken.
constexpr uint32_t kPatienceMs = testsupport::kAwaitPatienceMs;

TEST(CriticalSection, SameThreadMayEnterAgain) {
    thread::CCriticalSection section;
    section.Enter();
    {
        thread::CCriticalLock inner(section);  // would deadlock on a plain mutex
    }
    // The inner lock has given back its own entry by now, so this one Leave balances the one
    // Enter. With an entry left over, the other thread would block and the join below would not
    // return.
    section.Leave();
    // Fully left: another thread can take it now.
    std::thread other([&] { thread::CCriticalLock lock(section); });
    other.join();
}

TEST(CriticalSection, LockSerialisesWriters) {
    thread::CCriticalSection section;
    int64_t total = 0;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                thread::CCriticalLock lock(section);
                // A plain integer, so the lock is what keeps the increment whole; a lost update
                // would leave the sum below 4 * 10000.
                ++total;
            }
        });
    for (auto& w : writers) w.join();
    EXPECT_EQ(total, 40000);
}

TEST(CriticalObject, ValueUnderItsOwnSection) {
    thread::CCriticalObject<std::map<int, std::string>> registry;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&registry, t] {
            for (int i = 0; i < 100; ++i) {
                thread::CCriticalLock lock(registry.Section());
                // The keys run from 0 to 399 without overlap between threads, but inserting into a
                // std::map changes its shared tree, so different keys still need the lock.
                registry.Value()[t * 100 + i] = std::to_string(i);
            }
        });
    for (auto& w : writers) w.join();
    EXPECT_EQ(registry.Get().size(), 400u);

    thread::CCriticalObject<int> position(5);
    EXPECT_EQ(position.Get(), 5);
    position.Set(9);
    EXPECT_EQ(position.Get(), 9);
}

TEST(Event, AutoResetLetsOneWaitThrough) {
    thread::CEvent event;
    ASSERT_TRUE(event.Create());
    EXPECT_FALSE(event.Wait(0));  // created clear
    event.Set();
    event.Set();  // setting twice still lets only one wait through
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));

    event.Set();
    event.Reset();
    EXPECT_FALSE(event.Wait(0));

    event.Set();
    ASSERT_TRUE(event.Create());  // a new event starts clear
    EXPECT_FALSE(event.Wait(0));
}

TEST(Event, AbsentEventIgnoresSetAndFailsWaits) {
    thread::CEvent event;
    event.Set();
    EXPECT_FALSE(event.Wait(0));
    EXPECT_FALSE(event.Wait(thread::CEvent::kInfinite));  // returns: nothing to wait on

    ASSERT_TRUE(event.Create());
    event.Set();
    // The event is still signalled when it closes, so the failed wait shows that the pending
    // signal goes with it.
    event.Close();
    EXPECT_FALSE(event.Wait(0));
}

TEST(Event, WakesBlockedWaiter) {
    thread::CEvent ready;
    thread::CEvent go;
    ASSERT_TRUE(ready.Create());
    ASSERT_TRUE(go.Create());
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        // This tells that the thread runs, not that it already blocks on go. Either order works,
        // because a Set that comes first stays pending until a wait takes it.
        ready.Set();
        woke = go.Wait(thread::CEvent::kInfinite);
    });
    ASSERT_TRUE(ready.Wait(kPatienceMs));
    go.Set();
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_FALSE(go.Wait(0));  // the waiter consumed it
}

// State shared by a test and the entries it starts. It is declared before the CThread in each
// test, so it is destroyed after the thread object that uses it.
struct SThreadProbe {
    SThreadProbe() {
        EXPECT_TRUE(started.Create());
        EXPECT_TRUE(release.Create());
    }
    thread::CEvent started;
    thread::CEvent release;
    std::atomic<int> runs{0};
    // What CheckingEntry saw in finished as it began: true means the blocking run before it had
    // already passed its release.
    std::atomic<bool> sawEarlierFinished{false};
    std::atomic<bool> finished{false};
};

// Holds its thread until release is set. The finished flag is stored last, so a test that finds it
// set knows the wait is over.
unsigned BlockingEntry(void* argument) {
    auto* probe = static_cast<SThreadProbe*>(argument);
    ++probe->runs;
    probe->started.Set();
    probe->release.Wait(thread::CEvent::kInfinite);
    probe->finished = true;
    return 0;
}

unsigned CheckingEntry(void* argument) {
    auto* probe = static_cast<SThreadProbe*>(argument);
    probe->sawEarlierFinished = probe->finished.load();
    ++probe->runs;
    return 0;
}

TEST(Thread, RunsEntryAndReportsRunningUntilItReturns) {
    SThreadProbe probe;
    thread::CThread worker;
    EXPECT_FALSE(worker.IsRunning());
    ASSERT_TRUE(worker.Start(&BlockingEntry, &probe));
    ASSERT_TRUE(probe.started.Wait(kPatienceMs));
    EXPECT_TRUE(worker.IsRunning());
    probe.release.Set();
    worker.Join();
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_TRUE(probe.finished);
    worker.Join();  // nothing left to join
}

TEST(Thread, StartJoinsTheEarlierThreadFirst) {
    SThreadProbe probe;
    thread::CThread worker;
    ASSERT_TRUE(worker.Start(&BlockingEntry, &probe));
    ASSERT_TRUE(probe.started.Wait(kPatienceMs));
    // The release has to come from another thread, since the second Start blocks while it joins
    // the first entry. Whether it comes before or during that Start makes no difference.
    std::thread releaser([&] { probe.release.Set(); });
    ASSERT_TRUE(worker.Start(&CheckingEntry, &probe));
    worker.Join();
    releaser.join();
    EXPECT_EQ(probe.runs, 2);
    EXPECT_TRUE(probe.sawEarlierFinished);
}

TEST(Thread, DestructionJoins) {
    SThreadProbe probe;
    {
        thread::CThread worker;
        ASSERT_TRUE(worker.Start(&BlockingEntry, &probe));
        ASSERT_TRUE(probe.started.Wait(kPatienceMs));
        // Set before the scope ends: the destructor joins, and the entry would otherwise wait for
        // ever.
        probe.release.Set();
    }
    EXPECT_TRUE(probe.finished);
}

TEST(Thread, NullEntryFailsToStart) {
    thread::CThread worker;
    EXPECT_FALSE(worker.Start(nullptr, nullptr));
    EXPECT_FALSE(worker.IsRunning());
}

}  // namespace
