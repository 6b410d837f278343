// A worker queue holding n queued jobs whose askers let each go (a scene's
// state that queued thousands of loads, released): every job cancelled, the
// last posted first, so that each is found behind all the others still
// queued. Beside it, the same jobs posted and cleared at once.
#include <benchmark/benchmark.h>

#include <vector>

#include "foundation/worker_queue.h"

namespace {

std::vector<IWorkerThread*> QueuedJobs(thread::CWorkerThreadQueue& queue, int64_t count) {
    std::vector<IWorkerThread*> jobs;
    for (int64_t i = 0; i < count; ++i) {
        IWorkerThread* job = new thread::CWorkerThread([] {});
        job->AddRef();
        jobs.push_back(job);
    }
    queue.PostAll(jobs);
    return jobs;
}

// The queue is not started, so that the jobs stay queued until let go; only
// the letting go is timed.
template <class LetGo>
void QueuedJobsLetGo(benchmark::State& state, LetGo letGo) {
    for (auto _ : state) {
        state.PauseTiming();
        thread::CWorkerThreadQueue queue;
        std::vector<IWorkerThread*> jobs = QueuedJobs(queue, state.range(0));
        state.ResumeTiming();
        letGo(queue, jobs);
        state.PauseTiming();
        for (IWorkerThread* job : jobs) job->Release();
        state.ResumeTiming();
    }
    state.counters["jobs"] = static_cast<double>(state.range(0));
}

void BM_QueuedJobsEachCancelledGrowth(benchmark::State& state) {
    QueuedJobsLetGo(state, [](thread::CWorkerThreadQueue& queue, const std::vector<IWorkerThread*>& jobs) {
        for (auto it = jobs.rbegin(); it != jobs.rend(); ++it) queue.Cancel(*it);
    });
}
BENCHMARK(BM_QueuedJobsEachCancelledGrowth)->Arg(8192)->Arg(16384)->Unit(benchmark::kMillisecond);

void BM_QueuedJobsClearedGrowth(benchmark::State& state) {
    QueuedJobsLetGo(state,
                    [](thread::CWorkerThreadQueue& queue, const std::vector<IWorkerThread*>&) { queue.Clear(); });
}
BENCHMARK(BM_QueuedJobsClearedGrowth)->Arg(8192)->Arg(16384)->Unit(benchmark::kMillisecond);

}  // namespace
