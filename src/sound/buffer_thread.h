// What the two buffers share: the state their threads hold, a set of
// auto-reset signals that one thread waits on, and a thread that an owner
// stops with a bounded wait.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/mixer.h"
#include "sound/sound_device.h"

namespace murrin {

// How long Stop waits for a buffer's thread before letting it go.
inline constexpr uint32_t kBufferStopWaitMs = 5000;

// 1 or 2 channels, 8 or 16 bits, 22050 or 44100 Hz: what a buffer plays.
bool IsBufferFormat(IWaveFormat& format);
// The mixer's format of such a record.
platform::audio::SPcmFormat PcmFormatOf(IWaveFormat& format);

// The start of both buffers' shared state: what the device gave them.
struct SSoundBufferCoreBase {
    explicit SSoundBufferCoreBase(const SSoundBufferContext& context)
        : device(context.device), timer(context.timer), deviceLostShown(context.deviceLostShown) {}
    // The main clock, 0 without one.
    uint32_t Now() const;

    std::shared_ptr<platform::audio::CAudioDevice> device;
    ITimer* timer;
    std::atomic<bool>* deviceLostShown;
    std::atomic<float> volume{0.0f};
};

// Auto-reset signals sharing one wait: a wait consumes exactly one signal,
// the first of the given ones that is set.
class CBufferSignals {
public:
    explicit CBufferSignals(size_t count) : m_set(count, false) {}

    void Set(size_t index);
    void Reset(size_t index);
    // Whether index is signalled, without consuming it.
    bool IsSet(size_t index);
    // The first signalled index of which (consumed), or -1 when none is set
    // within timeoutMs.
    int WaitAny(std::initializer_list<size_t> which, uint32_t timeoutMs);

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<bool> m_set;
};

// One worker thread at a time. A thread that does not end within the
// owner's wait is let go: it keeps running on the state it holds, which the
// owner must then give up (the buffers take a fresh core).
class CBufferWorker {
public:
    CBufferWorker() = default;
    // A thread still running is let go.
    ~CBufferWorker();
    CBufferWorker(const CBufferWorker&) = delete;
    CBufferWorker& operator=(const CBufferWorker&) = delete;

    // Joins a finished thread first; false while the thread still runs or
    // when none can start.
    bool Start(std::function<void()> body);
    bool IsRunning() const;
    // True when no thread runs any more (a finished one is joined). False
    // when one still runs after timeoutMs: it has been let go, and the
    // worker is free for a new one.
    bool Finish(uint32_t timeoutMs);

private:
    struct SRunState {
        std::mutex lock;
        std::condition_variable ended;
        bool running = false;
    };
    std::shared_ptr<SRunState> m_state = std::make_shared<SRunState>();
    std::thread m_thread;
};

}  // namespace murrin
