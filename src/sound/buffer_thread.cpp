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

void CBufferSignals::Set(size_t index) {
    {
        std::lock_guard lock(m_lock);
        m_set[index] = true;
    }
    m_changed.notify_all();
}

bool CBufferSignals::IsSet(size_t index) {
    std::lock_guard lock(m_lock);
    return m_set[index];
}

void CBufferSignals::Reset(size_t index) {
    std::lock_guard lock(m_lock);
    m_set[index] = false;
}

int CBufferSignals::WaitAny(std::initializer_list<size_t> which, uint32_t timeoutMs) {
    std::unique_lock lock(m_lock);
    int found = -1;
    const auto anySet = [&] {
        for (size_t index : which) {
            if (m_set[index]) {
                found = static_cast<int>(index);
                return true;
            }
        }
        return false;
    };
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), anySet)) return -1;
    m_set[static_cast<size_t>(found)] = false;
    return found;
}

CBufferWorker::~CBufferWorker() {
    if (!m_thread.joinable()) return;
    if (IsRunning())
        m_thread.detach();
    else
        m_thread.join();
}

bool CBufferWorker::Start(std::function<void()> body) {
    if (IsRunning()) return false;
    if (m_thread.joinable()) m_thread.join();
    m_state = std::make_shared<SRunState>();
    m_state->running = true;
    try {
        m_thread = std::thread([state = m_state, body = std::move(body)] {
            body();
            {
                std::lock_guard lock(state->lock);
                state->running = false;
            }
            state->ended.notify_all();
        });
    } catch (const std::system_error&) {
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
