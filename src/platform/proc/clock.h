// The runtime's millisecond clock, real or virtual, and the threads that act
// on it.
//
// Real: milliseconds on the monotonic clock since the process started.
// Virtual: a count that moves only when told to (Advance, or Sleep, which
// returns at once after moving it), so that timers, frame pacing, fades,
// sound and movies run the same way on every test run. The environment
// variable TOVAR_CLOCK=virtual selects the virtual clock at start; tests may
// switch with SetVirtual. Everything that measures time in the runtime (the
// window layer's timers, the millisecond clock of the foundation) reads this
// clock.
//
// The virtual clock is a discrete-event clock. It moves in steps of at most
// kStepMs, each ending on a multiple of kStepMs. At every step the clocked
// threads (a fade's steps, a sound buffer's refills, a movie's decoding: every
// thread that waits through CClockedSignals) whose wait has run out by the
// new reading, or that have been signalled, run until they wait again; only
// then does the step end (and the next step's sound get mixed). So what a
// thread does at a time of the clock is in place before the sound of that
// time is made, on every run, however the system schedules the threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace platform::clock {

// The longest step of the virtual clock: one mix period.
inline constexpr uint32_t kStepMs = 10;
// How long a step waits for a clocked thread at most before it goes on
// without it (counted in SettleTimeouts).
inline constexpr uint32_t kSettleWaitMs = 5000;

// Milliseconds since the start (real) or the virtual reading. Never decreases
// while the mode stays the same.
uint64_t Milliseconds();

bool IsVirtual();

// Switches the mode. The virtual clock then reads startMs; going back to the
// real clock resumes the real reading.
void SetVirtual(bool on, uint64_t startMs = 0);

// Moves the virtual clock on step by step (see above); does nothing on the
// real clock. Advance(0) lets the clocked threads that are due or signalled
// run, and returns once they wait again.
void Advance(uint64_t milliseconds);

// Waits: the real clock sleeps the thread, the virtual one advances. A
// clocked thread never moves the clock: the step would wait for it.
void Sleep(uint32_t milliseconds);

// Called on the thread that moves the virtual clock, after every step, with
// the new reading, before the clocked threads due at it run: the headless
// audio output mixes up to it there. One listener; null removes it.
void SetAdvanceListener(void (*listener)(uint64_t nowMs));

// Waits (timeoutMs at most) until every clocked thread that runs is waiting
// with none of its signals set and, on the virtual clock, its wait not yet
// run out; a thread whose wait has run out is woken first. False on time-out.
// The clock's steps do this; tests that move a mix by hand may too.
bool Settle(uint32_t timeoutMs = kSettleWaitMs);

// Settles that gave up on a thread still busy (none, when every clocked
// thread keeps step).
uint64_t SettleTimeouts();

// Waits of clocked threads that ended with no signal (their time ran out),
// over the whole process: how often the clock alone has woken them.
uint64_t ClockedWakes();

// Entries of the registry of every clocked thread's signals looked at as
// signals are let go, over the whole process: one each, so tests can show
// that letting n of them go (a sound channel holds one) stays linear.
uint64_t ClockedRegistryVisits();

// Auto-reset signals that one clocked thread waits on: a wait consumes
// exactly one signal, the first of the given ones that is set. The thread
// counts as busy from BeginThread (called by whoever starts it, before it
// starts) to EndThread (its last act), except while it waits with nothing to
// do. Set makes it busy at once, so that a signal given before a step is
// taken in before that step's sound.
class CClockedSignals {
public:
    explicit CClockedSignals(size_t count);
    ~CClockedSignals();
    CClockedSignals(const CClockedSignals&) = delete;
    CClockedSignals& operator=(const CClockedSignals&) = delete;

    void BeginThread();
    void EndThread();

    void Set(size_t index);
    void Reset(size_t index);
    // Whether index is signalled, without consuming it.
    bool IsSet(size_t index) const;
    // The first signalled index of which (consumed), or -1 when none is set
    // by the time timeoutMs have passed on the runtime's clock (on the
    // virtual clock: at the first step that reaches it). A switch of the
    // clock's mode ends the wait with -1 too.
    int WaitAny(std::initializer_list<size_t> which, uint32_t timeoutMs);

private:
    friend void SetVirtual(bool on, uint64_t startMs);
    friend bool Settle(uint32_t timeoutMs);
    // Under the registry's lock.
    bool IsBusyLocked(uint64_t releasedMs) const;
    int FirstSetLocked(uint64_t mask) const;

    std::vector<bool> m_set;
    std::condition_variable m_changed;
    int m_threads = 0;
    bool m_waiting = false;
    bool m_waitVirtual = false;
    uint64_t m_waitMask = 0;
    uint64_t m_dueMs = 0;
    // Where these signals stand in the registry's list, kept as others go.
    // Under the registry's lock.
    size_t m_place = 0;
};

}  // namespace platform::clock
