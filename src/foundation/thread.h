// Locks, events and threads shared by every module that moves work off the
// main thread, in the shapes those modules were written against.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

namespace platform::clock {
class CClockedSignals;
}

namespace thread {

// A recursive lock: the thread that holds it may enter again, and must leave
// as often as it entered. Classes that need a lock derive from it or hold one.
class CCriticalSection {
public:
    CCriticalSection();
    virtual ~CCriticalSection();
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Enter();
    void Leave();

private:
    class CImpl;
    std::unique_ptr<CImpl> m_impl;
};

// Holds a section from construction to destruction.
class CCriticalLock {
public:
    explicit CCriticalLock(CCriticalSection& section);
    virtual ~CCriticalLock();
    CCriticalLock(const CCriticalLock&) = delete;
    CCriticalLock& operator=(const CCriticalLock&) = delete;

private:
    bool m_locked = false;
    CCriticalSection* m_section;
};

// An auto-reset event: Set lets exactly one wait through (a waiter already
// blocked, or the next one to come), then the event is clear again. Absent
// until created; an absent event ignores Set and fails every wait. Close it
// only when no thread waits on it.
class CEvent {
public:
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    CEvent();
    virtual ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Replaces a held event with a new, clear one; false when it cannot be made.
    bool Create();
    void Set();
    void Reset();
    void Close();
    // True when the event was set within timeoutMs (kInfinite: no limit); the
    // successful wait clears it.
    bool Wait(uint32_t timeoutMs);

private:
    class CImpl;
    std::unique_ptr<CImpl> m_impl;
};

// A joinable thread. Never start, join or destroy it from the thread itself.
class CThread {
public:
    using EntryFunction = unsigned (*)(void* argument);

    CThread();
    // Joins a thread still held.
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Joins an earlier thread first; false when the new one cannot start.
    bool Start(EntryFunction entry, void* argument);
    // The same for a thread that keeps step with the runtime's clock through
    // the signals it waits on (platform/proc/clock.h): it counts as busy from
    // now until it has ended and IsRunning answers false, so that a step of
    // the virtual clock sees it either running or gone.
    bool Start(EntryFunction entry, void* argument, platform::clock::CClockedSignals& clocked);
    // Waits without limit for the thread, if any, and lets it go.
    void Join();
    // True from Start until the entry function has returned. Safe to ask
    // from any thread at any time.
    bool IsRunning() const;

private:
    bool StartWith(EntryFunction entry, void* argument, platform::clock::CClockedSignals* clocked);

    class CImpl;
    std::unique_ptr<CImpl> m_impl;
};

// A value paired with its own lock. Touch Value() only under a CCriticalLock
// on Section(); Get and Set copy the value under the lock themselves.
template <class T>
class CCriticalObject {
public:
    CCriticalObject() = default;
    explicit CCriticalObject(T value) : m_value(std::move(value)) {}
    virtual ~CCriticalObject() = default;
    CCriticalObject(const CCriticalObject&) = delete;
    CCriticalObject& operator=(const CCriticalObject&) = delete;

    T& Value() { return m_value; }
    const T& Value() const { return m_value; }
    CCriticalSection& Section() const { return m_section; }

    T Get() const {
        CCriticalLock lock(m_section);
        return m_value;
    }
    void Set(T value) {
        CCriticalLock lock(m_section);
        m_value = std::move(value);
    }

private:
    T m_value{};
    mutable CCriticalSection m_section;
};

}  // namespace thread
