// What the two buffers share: the state their threads hold, the signals
// their thread waits on, and a thread that an owner stops with a bounded
// wait.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/audio/mixer.h"
#include "platform/proc/clock.h"
#include "sound/sound_device.h"

namespace murrin {

// How long Stop waits for a buffer's thread before letting it go.
inline constexpr uint32_t kBufferStopWaitMs = 5000;
// A wait of a buffer's thread that nothing on the clock ends, only a signal.
inline constexpr uint32_t kBufferUntimedWaitMs = UINT32_MAX;

// How long a buffer's thread sleeps until dueMs when elapsedMs of the same
// count have passed. Rounding may wake it a little early: it then sleeps
// again, briefly, rather than not at all.
inline uint32_t BufferWaitMs(uint32_t dueMs, uint32_t elapsedMs) { return dueMs > elapsedMs ? dueMs - elapsedMs : 1; }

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

// The signals a buffer's thread waits on: the thread keeps step with the
// runtime's clock through them (platform/proc/clock.h), so that on the
// virtual clock what it starts, refills, restarts or seeks is in place
// before the next mix.
using CBufferSignals = platform::clock::CClockedSignals;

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
    // when none can start. The thread waits on signals, which must outlive
    // body's run (body holds what owns them).
    bool Start(CBufferSignals& signals, std::function<void()> body);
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
