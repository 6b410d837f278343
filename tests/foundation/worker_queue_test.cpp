#include "foundation/worker_queue.h"

#include "foundation/thread.h"
#include "support/await.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kQueuePatienceMs = testsupport::kAwaitPatienceMs;

// Which jobs ran, in the order they ran.
class CRunLog {
public:
    void Add(int id) {
        std::lock_guard lock(m_mutex);
        m_ids.push_back(id);
    }
    std::vector<int> Ids() {
        std::lock_guard lock(m_mutex);
        return m_ids;
    }
    bool Contains(int id) {
        for (int v : Ids())
            if (v == id) return true;
        return false;
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_ids;
};

// A job that logs its id and counts its own destruction. Given a gate, it
// reports that it has started and then holds the worker until the gate opens.
class CJob : public common::SuicideRefCounter<IWorkerThread> {
public:
    CJob(CRunLog* log, int id, std::atomic<int>* deaths) : m_log(log), m_id(id), m_deaths(deaths) {}
    CJob(CRunLog* log, int id, std::atomic<int>* deaths, thread::CEvent* started, thread::CEvent* gate)
        : m_log(log), m_id(id), m_deaths(deaths), m_started(started), m_gate(gate) {}
    ~CJob() override { ++*m_deaths; }

    void Run() override {
        if (m_started) m_started->Set();
        if (m_gate) m_gate->Wait(thread::CEvent::kInfinite);
        m_log->Add(m_id);
    }

private:
    CRunLog* m_log;
    int m_id;
    std::atomic<int>* m_deaths;
    thread::CEvent* m_started = nullptr;
    thread::CEvent* m_gate = nullptr;
};

// A queue whose first job holds the worker until Release().
class BlockedQueue : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_started.Create());
        ASSERT_TRUE(m_gate.Create());
        ASSERT_TRUE(m_queue.Start());
        m_blocker = new CJob(&m_log, 1, &m_deaths, &m_started, &m_gate);
        m_queue.Post(m_blocker);
        ASSERT_TRUE(m_started.Wait(kQueuePatienceMs));
    }
    void Release() { m_gate.Set(); }

    CRunLog m_log;
    std::atomic<int> m_deaths{0};
    thread::CEvent m_started;
    thread::CEvent m_gate;
    thread::CWorkerThreadQueue m_queue;
    IWorkerThread* m_blocker = nullptr;  // the queue owns it
};

TEST(WorkerQueue, PostsMadeWhileWorkerWaitsRunInOrder) {
    enum class How { OneByOne, AllAtOnce };
    for (How how : {How::OneByOne, How::AllAtOnce}) {
        SCOPED_TRACE(how == How::OneByOne ? "Post" : "PostAll");
        CRunLog log;
        std::atomic<int> deaths{0};
        thread::CWorkerThreadQueue queue;
        ASSERT_TRUE(queue.Start());
        // Let the worker go through one job and back to waiting.
        queue.Post(new CJob(&log, 0, &deaths));
        queue.WaitIdle();

        thread::CEvent lastStarted;
        ASSERT_TRUE(lastStarted.Create());
        IWorkerThread* jobs[] = {new CJob(&log, 1, &deaths), new CJob(&log, 2, &deaths),
                                 new CJob(&log, 3, &deaths, &lastStarted, nullptr)};
        if (how == How::OneByOne)
            for (IWorkerThread* job : jobs) queue.Post(job);
        else
            queue.PostAll(jobs);
        // The signals of three posts leave one wake-up; the worker must still
        // reach the last job.
        ASSERT_TRUE(lastStarted.Wait(kQueuePatienceMs));
        queue.WaitIdle();
        EXPECT_EQ(log.Ids(), (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(deaths, 4);
    }
}

TEST(WorkerQueue, JobPostedBeforeStartRunsOnceStarted) {
    CRunLog log;
    std::atomic<int> deaths{0};
    thread::CWorkerThreadQueue queue;
    EXPECT_FALSE(queue.IsRunning());
    queue.Post(new CJob(&log, 1, &deaths));
    queue.Post(nullptr);  // ignored
    ASSERT_TRUE(queue.Start());
    EXPECT_TRUE(queue.IsRunning());
    queue.WaitIdle();
    EXPECT_EQ(log.Ids(), std::vector<int>{1});
    EXPECT_EQ(deaths, 1);
    queue.Stop();
    EXPECT_FALSE(queue.IsRunning());
    ASSERT_TRUE(queue.Start());
    EXPECT_TRUE(queue.IsRunning());
}

TEST_F(BlockedQueue, CancelOfQueuedJobReleasesItUnrun) {
    // Posting while a job runs also shows that Run is not called under the
    // queue's lock.
    std::atomic<int> cancelledDeaths{0};
    IWorkerThread* cancelled = new CJob(&m_log, 2, &cancelledDeaths);
    m_queue.Post(cancelled);
    m_queue.Post(new CJob(&m_log, 3, &m_deaths));
    m_queue.Cancel(cancelled);
    EXPECT_EQ(cancelledDeaths, 1);
    Release();
    m_queue.WaitIdle();
    EXPECT_EQ(m_log.Ids(), (std::vector<int>{1, 3}));
    EXPECT_EQ(cancelledDeaths, 1);
}

TEST_F(BlockedQueue, CancelOfRunningJobReturnsAfterItFinished) {
    thread::CEvent cancelling;
    ASSERT_TRUE(cancelling.Create());
    std::atomic<bool> ranWhenCancelReturned{false};
    std::atomic<int> deathsWhenCancelReturned{-1};
    std::thread canceller([&] {
        cancelling.Set();
        m_queue.Cancel(m_blocker);
        ranWhenCancelReturned = m_log.Contains(1);
        deathsWhenCancelReturned = m_deaths.load();
    });
    ASSERT_TRUE(cancelling.Wait(kQueuePatienceMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // let Cancel start polling
    Release();
    canceller.join();
    EXPECT_TRUE(ranWhenCancelReturned);
    EXPECT_EQ(deathsWhenCancelReturned, 1);
}

TEST_F(BlockedQueue, CancelOfAbsentJobReturnsAtOnce) {
    std::atomic<int> strangerDeaths{0};
    auto* stranger = new CJob(&m_log, 9, &strangerDeaths);
    m_queue.Cancel(stranger);  // returns although another job still runs
    m_queue.Cancel(nullptr);
    EXPECT_TRUE(m_log.Ids().empty());
    Release();
    m_queue.WaitIdle();
    m_queue.Cancel(m_blocker);  // finished and gone: nothing to wait for
    EXPECT_EQ(strangerDeaths, 0);
    stranger->Release();
    EXPECT_EQ(m_log.Ids(), std::vector<int>{1});
}

// Jobs are found for a cancel where they stand, not by a walk of the queue
// (a scene that queued thousands of loads lets each go): whatever jobs are
// cancelled, in whatever order, after whatever ran or was cleared, and a job
// posted twice, each is released unrun and the others run in order.
TEST(WorkerQueue, CancelsOfQueuedJobsInAnyOrderLeaveTheOthersToRunInOrder) {
    const struct {
        const char* what;
        std::vector<int> cancelled;  // of jobs 2..9 (9 posted twice), in this order
        bool ranAndCleared;          // jobs 0 and 1 ran, and job 12 was cleared, before 2..9 came
    } cases[] = {
        {"last posted first", {9, 8, 7, 6, 5, 4, 3, 2}, false},
        {"from the middle", {6, 3, 9}, false},
        {"none", {}, false},
        {"after others ran and a clear", {2, 9, 5}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRunLog log;
        std::atomic<int> deaths{0};
        thread::CWorkerThreadQueue queue;
        std::vector<int> expected;
        if (c.ranAndCleared) {
            ASSERT_TRUE(queue.Start());
            IWorkerThread* ran = new CJob(&log, 0, &deaths);
            ran->AddRef();
            queue.Post(ran);
            queue.Post(new CJob(&log, 1, &deaths));
            queue.WaitIdle();
            queue.Stop();
            queue.Cancel(ran);  // ran and gone from the queue: nothing to do
            ran->Release();
            queue.Post(new CJob(&log, 12, &deaths));
            queue.Clear();
            expected = {0, 1};
        }
        // Queued while the worker is stopped, so that nothing runs before the cancels.
        std::vector<IWorkerThread*> jobs(10, nullptr);
        for (int id = 2; id <= 9; ++id) {
            jobs[id] = new CJob(&log, id, &deaths);
            jobs[id]->AddRef();
            queue.Post(jobs[id]);
        }
        jobs[9]->AddRef();
        queue.Post(jobs[9]);
        for (int id : c.cancelled) queue.Cancel(jobs[id]);
        const auto kept = [&](int id) {
            return std::find(c.cancelled.begin(), c.cancelled.end(), id) == c.cancelled.end();
        };
        for (int id = 2; id <= 9; ++id)
            if (kept(id)) expected.push_back(id);
        if (kept(9)) expected.push_back(9);
        ASSERT_TRUE(queue.Start());
        queue.WaitIdle();
        EXPECT_EQ(log.Ids(), expected);
        for (int id = 2; id <= 9; ++id) jobs[id]->Release();
        EXPECT_EQ(deaths, static_cast<int>(c.ranAndCleared ? 11 : 8));
    }
}

TEST(WorkerQueue, WaitIdleOnEmptyQueueReturnsAtOnce) {
    thread::CWorkerThreadQueue never;
    never.WaitIdle();
    thread::CWorkerThreadQueue started;
    ASSERT_TRUE(started.Start());
    started.WaitIdle();
}

TEST_F(BlockedQueue, WaitIdleReturnsOnlyAfterLastJobReleased) {
    m_queue.Post(new CJob(&m_log, 2, &m_deaths));
    thread::CEvent waiting;
    ASSERT_TRUE(waiting.Create());
    std::atomic<int> deathsWhenIdle{-1};
    std::thread waiter([&] {
        waiting.Set();
        m_queue.WaitIdle();
        deathsWhenIdle = m_deaths.load();
    });
    ASSERT_TRUE(waiting.Wait(kQueuePatienceMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Release();
    waiter.join();
    EXPECT_EQ(deathsWhenIdle, 2);
}

TEST_F(BlockedQueue, ClearDropsQueuedJobsAndLetsRunningOneFinish) {
    m_queue.Post(new CJob(&m_log, 2, &m_deaths));
    m_queue.Post(new CJob(&m_log, 3, &m_deaths));
    m_queue.Clear();
    EXPECT_EQ(m_deaths, 2);
    Release();
    m_queue.WaitIdle();
    EXPECT_EQ(m_log.Ids(), std::vector<int>{1});
    EXPECT_EQ(m_deaths, 3);
}

TEST(WorkerQueue, ClearOnStoppedQueueLeavesNothingToRun) {
    CRunLog log;
    std::atomic<int> deaths{0};
    thread::CWorkerThreadQueue queue;
    for (int id = 1; id <= 3; ++id) queue.Post(new CJob(&log, id, &deaths));
    queue.Clear();
    EXPECT_EQ(deaths, 3);
    ASSERT_TRUE(queue.Start());
    queue.Post(new CJob(&log, 4, &deaths));
    queue.WaitIdle();
    EXPECT_EQ(log.Ids(), std::vector<int>{4});
}

TEST(WorkerQueue, DestructionReleasesQueuedJobsUnrun) {
    CRunLog log;
    std::atomic<int> deaths{0};
    {
        thread::CWorkerThreadQueue queue;
        for (int id = 1; id <= 3; ++id) queue.Post(new CJob(&log, id, &deaths));
    }
    EXPECT_EQ(deaths, 3);
    EXPECT_TRUE(log.Ids().empty());
}

// Stops the queue while job 1 runs, with jobs 2 and 3 queued behind it, and
// reports what the stop left. Whether the request reaches the worker before
// job 1 ends depends on scheduling, so the scene is replayed until it does;
// a worker that ignored the request between jobs would never leave any job
// queued. Afterwards the queue is stopped, holding jobs 2 and 3.
::testing::AssertionResult StopWhileJobRuns(thread::CWorkerThreadQueue& queue, CRunLog*& log,
                                            std::atomic<int>& deaths) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        delete log;
        log = new CRunLog;
        deaths = 0;
        thread::CEvent started, gate, stopping;
        if (!started.Create() || !gate.Create() || !stopping.Create() || !queue.Start())
            return ::testing::AssertionFailure() << "set-up failed";
        queue.Post(new CJob(log, 1, &deaths, &started, &gate));
        queue.Post(new CJob(log, 2, &deaths));
        queue.Post(new CJob(log, 3, &deaths));
        if (!started.Wait(kQueuePatienceMs)) return ::testing::AssertionFailure() << "job 1 never started";

        std::atomic<bool> firstDoneWhenStopped{false};
        std::thread stopper([&] {
            stopping.Set();
            queue.Stop();
            firstDoneWhenStopped = log->Contains(1);
        });
        stopping.Wait(kQueuePatienceMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        gate.Set();
        stopper.join();
        if (!firstDoneWhenStopped) return ::testing::AssertionFailure() << "Stop returned before job 1 finished";
        if (queue.IsRunning()) return ::testing::AssertionFailure() << "worker still running after Stop";
        if (log->Ids() == std::vector<int>{1}) {
            if (deaths != 1) return ::testing::AssertionFailure() << "queued jobs were released";
            return ::testing::AssertionSuccess();
        }
        // The request came late; drain what is left and play again.
        queue.Start();
        queue.WaitIdle();
        queue.Stop();
    }
    return ::testing::AssertionFailure() << "queued jobs never survived a Stop";
}

TEST(WorkerQueue, StopKeepsQueuedJobsForTheNextStart) {
    CRunLog* log = nullptr;
    std::atomic<int> deaths{0};
    thread::CWorkerThreadQueue queue;
    ASSERT_TRUE(StopWhileJobRuns(queue, log, deaths));
    ASSERT_TRUE(queue.Start());
    queue.WaitIdle();
    EXPECT_EQ(log->Ids(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(deaths, 3);
    delete log;
}

TEST(WorkerQueue, StopKeepsQueuedJobsUntilDestruction) {
    CRunLog* log = nullptr;
    std::atomic<int> deaths{0};
    {
        thread::CWorkerThreadQueue queue;
        ASSERT_TRUE(StopWhileJobRuns(queue, log, deaths));
    }
    EXPECT_EQ(log->Ids(), std::vector<int>{1});
    EXPECT_EQ(deaths, 3);
    delete log;
}

TEST(WorkerQueue, JobMayPostToItsOwnQueue) {
    CRunLog log;
    std::atomic<int> deaths{0};
    thread::CWorkerThreadQueue queue;
    ASSERT_TRUE(queue.Start());
    queue.Post(new thread::CWorkerThread([&] {
        log.Add(1);
        queue.Post(new CJob(&log, 2, &deaths));
    }));
    queue.WaitIdle();
    EXPECT_EQ(log.Ids(), (std::vector<int>{1, 2}));
    EXPECT_EQ(deaths, 1);
}

class CSurface : public common::SuicideRefCounter<IInterface> {
public:
    explicit CSurface(std::atomic<int>* deaths) : m_deaths(deaths) {}
    ~CSurface() override { ++*m_deaths; }
    bool Load() {
        m_loaded = true;
        return true;
    }
    bool m_loaded = false;

private:
    std::atomic<int>* m_deaths;
};

// Tells at its death whether it was loaded.
struct SWatch : CSurface {
    SWatch(std::atomic<int>* d, std::atomic<bool>* seen) : CSurface(d), m_seen(seen) {}
    ~SWatch() override { *m_seen = m_loaded; }
    std::atomic<bool>* m_seen;
};

TEST(WorkerQueue, LockedJobKeepsItsObjectAliveUntilReleased) {
    std::atomic<int> surfaceDeaths{0};
    std::atomic<bool> loadedBeforeDeath{false};
    auto* surface = new SWatch(&surfaceDeaths, &loadedBeforeDeath);
    auto* job = new thread::CLockedWorkerThread<CSurface, bool>(surface, &CSurface::Load);
    surface->Release();  // the job's reference is the last one
    EXPECT_EQ(surfaceDeaths, 0);

    thread::CWorkerThreadQueue queue;
    queue.Post(job);
    ASSERT_TRUE(queue.Start());
    queue.WaitIdle();
    EXPECT_EQ(surfaceDeaths, 1);
    EXPECT_TRUE(loadedBeforeDeath);
}

// A job told to skip once it holds the last reference runs only for an
// object someone else still holds when its turn comes; one told to run, in
// any case. The queue is started after the holders have had their say, so
// the turn comes after every let-go.
TEST(WorkerQueue, AJobSkipsAnObjectOnlyItHoldsWhenToldTo) {
    const struct {
        const char* what;
        thread::ELastHolder lastHolder;
        bool heldElsewhere;
        bool loads;
    } cases[] = {
        {"skip, held elsewhere", thread::ELastHolder::Skip, true, true},
        {"skip, held by the job alone", thread::ELastHolder::Skip, false, false},
        {"run, held by the job alone", thread::ELastHolder::Run, false, true},
        {"run, held elsewhere", thread::ELastHolder::Run, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<int> deaths{0};
        std::atomic<bool> loaded{false};
        auto* surface = new SWatch(&deaths, &loaded);
        common::CInterfacePtr<CSurface> holder(surface);
        thread::CWorkerThreadQueue queue;
        queue.Post(new thread::CLockedWorkerThread<CSurface, bool>(surface, &CSurface::Load, c.lastHolder));
        if (!c.heldElsewhere) holder.Reset();
        ASSERT_TRUE(queue.Start());
        queue.WaitIdle();
        if (c.heldElsewhere) {
            EXPECT_EQ(deaths, 0);
            EXPECT_EQ(surface->m_loaded, c.loads);
            holder.Reset();
        }
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(loaded, c.loads);
    }
}

}  // namespace
