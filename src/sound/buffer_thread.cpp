/*
 * Checks and converts sound formats for the buffers, and runs a worker thread that its owner can
 * give up on. Start hands the thread a shared run state, whose flag IsRunning and Finish read
 * under its lock and the thread clears once body returns. Finish only waits, so the owner must
 * tell body to end beforehand. The worker's own members have no lock, so calls that start, finish
 * or destroy it must not overlap.
 */
#include "sound/buffer_thread.h"

#include <chrono>

#include "foundation/main_system.h"

namespace murrin {

bool IsBufferFormat(IWaveFormat& format) {
    const int32_t channels = format.GetChannels();
    const int32_t bits = format.GetBitsPerSample();
    const int32_t rate = format.GetSamplesPerSec();
    return (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && (rate == 22050 || rate == 44100);
}

platform::audio::SPcmFormat PcmFormatOf(IWaveFormat& format) {
    return {static_cast<uint32_t>(format.GetChannels()), static_cast<uint32_t>(format.GetSamplesPerSec()),
            static_cast<uint32_t>(format.GetBitsPerSample())};
}

uint32_t SSoundBufferCoreBase::Now() const { return timer ? timer->GetTime() : 0; }

CBufferWorker::~CBufferWorker() {
    if (!m_thread.joinable()) return;
    if (IsRunning())
        m_thread.detach();
    else
        m_thread.join();
}

bool CBufferWorker::Start(CBufferSignals& signals, std::function<void()> body) {
    if (IsRunning()) return false;
    if (m_thread.joinable()) m_thread.join();
    m_state = std::make_shared<SRunState>();
    m_state->running = true;
    // Busy from now on until IsRunning answers false: a step of the clock
    // sees the thread either running or gone.
    signals.BeginThread();
    try {
        // The thread takes its own reference to the run state, so one that was let go still clears
        // a live flag, never the flag of the thread started after it.
        m_thread = std::thread([state = m_state, body = std::move(body), signals = &signals] {
            body();
            {
                std::lock_guard lock(state->lock);
                state->running = false;
            }
            state->ended.notify_all();
            // body, which holds what owns the signals, goes after this.
            signals->EndThread();
        });
    } catch (const std::system_error&) {
        // No thread exists to make the call that pairs with BeginThread, so it is made here.
        signals.EndThread();
        m_state->running = false;
        return false;
    }
    return true;
}

bool CBufferWorker::IsRunning() const {
    std::lock_guard lock(m_state->lock);
    return m_state->running;
}

bool CBufferWorker::Finish(uint32_t timeoutMs) {
    if (!m_thread.joinable()) return !IsRunning();
    {
        std::unique_lock lock(m_state->lock);
        if (!m_state->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !m_state->running; })) {
            // Unlock before m_state is replaced: the thread may end meanwhile and drop its
            // reference, and the assignment would then destroy the mutex this lock still holds.
            lock.unlock();
            m_thread.detach();
            // The thread keeps its state; this worker is free again.
            m_state = std::make_shared<SRunState>();
            return false;
        }
    }
    m_thread.join();
    return true;
}

}  // namespace murrin
