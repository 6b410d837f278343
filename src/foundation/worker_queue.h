// One worker thread serving a first-in-first-out list of reference-counted
// jobs, and the two kinds of job the modules post to it.
#pragma once

#include "foundation/interface.h"

#include <memory>
#include <span>
#include <utility>

// A job for a worker queue. Made with new (count 1) and handed to Post.
class IWorkerThread : public IInterface {
public:
    virtual void Run() = 0;

protected:
    ~IWorkerThread() = default;
};

namespace thread {

// A job that calls a callable holding everything it needs, e.g. a lambda with
// its captures: new CWorkerThread([=] { ... }).
template <class F>
class CWorkerThread : public common::SuicideRefCounter<IWorkerThread> {
public:
    explicit CWorkerThread(F function) : m_function(std::move(function)) {}
    void Run() override { m_function(); }

private:
    F m_function;
};

// What a job does when its turn comes and it holds the last reference to
// its object: for work whose only use is what it leaves in the object (a
// picture decoded into a surface its asker has let go of), `Skip`, as no one
// can ever look at it again.
enum class ELastHolder { Run, Skip };

// A job that calls one member function of an object. The job holds a
// reference of its own, so the object lives at least until the job is gone;
// the function's result is not used.
template <class T, class R>
class CLockedWorkerThread : public common::SuicideRefCounter<IWorkerThread> {
public:
    using Function = R (T::*)();

    CLockedWorkerThread(T* object, Function function, ELastHolder lastHolder = ELastHolder::Run)
        : m_object(object, common::kAddRef), m_function(function), m_lastHolder(lastHolder) {}
    ~CLockedWorkerThread() override { m_object.Reset(); }

    void Run() override {
        T* object = m_object.Get();
        if (!object || !m_function) return;
        if (m_lastHolder == ELastHolder::Skip && HeldOnlyHere(*object)) return;
        (object->*m_function)();
    }

private:
    // The job's reference and the probe's. Once the job is the only holder
    // no one can take the object from it, so the answer cannot go stale.
    static bool HeldOnlyHere(T& object) {
        const int32_t count = object.AddRef();
        object.Release();
        return count == 2;
    }

    common::CInterfacePtr<T> m_object;
    Function m_function;
    ELastHolder m_lastHolder;
};

// Jobs run one at a time, in the order posted, on the worker thread, never
// under the queue's lock (a job may post to its own queue). A stop request is
// seen between jobs, never during one. Cancel and WaitIdle must not be called
// from a job of the same queue: they would wait for the caller itself.
class CWorkerThreadQueue {
public:
    CWorkerThreadQueue();
    // Stops the worker and releases every job it still holds, unrun.
    ~CWorkerThreadQueue();
    CWorkerThreadQueue(const CWorkerThreadQueue&) = delete;
    CWorkerThreadQueue& operator=(const CWorkerThreadQueue&) = delete;

    // Stops an earlier worker, then starts a new one, which takes up the jobs
    // already queued; false when the thread cannot start.
    bool Start();
    // Lets a running job finish, then ends the worker. Queued jobs stay.
    void Stop();
    // Safe to ask from any thread.
    bool IsRunning() const;
    // Whether a job is queued or running, read under the queue's lock; safe
    // to ask from any thread.
    bool IsBusy() const;

    // Takes over the caller's reference to job. Null is ignored.
    void Post(IWorkerThread* job);
    // Posts every job in order, with one wake-up for all of them.
    void PostAll(std::span<IWorkerThread* const> jobs);
    // Afterwards the job is neither queued nor running: a queued one is
    // released unrun; for the running one this waits until it has finished.
    void Cancel(IWorkerThread* job);
    // Returns once nothing is queued and no job is running or being released.
    // Jobs queued on a queue that is not running keep it waiting.
    void WaitIdle();
    // Releases every queued job unrun; a running job finishes as usual.
    void Clear();

private:
    class CImpl;
    std::unique_ptr<CImpl> m_impl;
};

}  // namespace thread
