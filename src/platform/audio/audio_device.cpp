#include "platform/audio/audio_device.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/audio/wav_file_writer.h"
#include "platform/proc/clock.h"
#include "platform/window/window.h"

namespace platform::audio {
namespace {

// One step of the virtual clock: no play cursor moves further in one mix.
constexpr uint32_t kMixStepFrames = kMixRate * clock::kStepMs / 1000;

void ReportAudio(const std::string& text) { std::fprintf(stderr, "audio: %s\n", text.c_str()); }

class CClockOutput;
std::mutex g_clockOutputLock;
CClockOutput* g_clockOutput = nullptr;

void MixOnClockAdvance(uint64_t nowMs);

class CClockOutput final : public IAudioOutput {
public:
    CClockOutput(std::shared_ptr<CMixer> mixer, const std::string& wavPath) : m_mixer(std::move(mixer)) {
        m_startMs = clock::Milliseconds();
        if (!wavPath.empty() && !m_wav.Open(wavPath)) ReportAudio("cannot write the mix to '" + wavPath + "'");
        {
            std::lock_guard lock(g_clockOutputLock);
            g_clockOutput = this;
        }
        clock::SetAdvanceListener(&MixOnClockAdvance);
        m_thread = std::thread([this] { RunClockOutput(); });
    }

    ~CClockOutput() override {
        {
            std::lock_guard lock(g_clockOutputLock);
            if (g_clockOutput == this) g_clockOutput = nullptr;
        }
        {
            std::lock_guard lock(m_waitLock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        std::lock_guard lock(m_pumpLock);
        m_wav.Close();
    }

    // Mixes up to the clock's reading, in steps of 10 ms at most. The
    // virtual clock calls it at each of its steps, once the sound code's
    // threads have done what fell due before it.
    void PumpTo(uint64_t nowMs) {
        std::lock_guard lock(m_pumpLock);
        // A clock set back (a test switching clocks) restarts the count here.
        if (nowMs < m_startMs || (nowMs - m_startMs) * kMixRate / 1000 < m_doneFrames)
            m_startMs = nowMs - std::min<uint64_t>(nowMs, m_doneFrames * 1000 / kMixRate);
        DropGapBefore(nowMs);
        const uint64_t target = (nowMs - m_startMs) * kMixRate / 1000;
        int16_t chunk[kMixStepFrames * 2];
        while (m_doneFrames < target) {
            const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kMixStepFrames, target - m_doneFrames));
            m_mixer->Mix(chunk, n);
            if (m_wav.IsOpen()) m_wav.Append(chunk, n);
            m_doneFrames += n;
        }
    }

private:
    // A clock that jumped ahead (the process stopped and continued, the
    // machine swapping) is heard as a pause, as a sound card's is: the mix
    // goes on from where it stood, with at most kClockMixMostCatchUpMs of
    // the gap mixed, rather than every minute of it mixed and written at
    // once.
    void DropGapBefore(uint64_t nowMs) {
        const uint64_t doneMs = m_startMs + m_doneFrames * 1000 / kMixRate;
        if (nowMs <= doneMs + kClockMixMostCatchUpMs) return;
        const uint64_t droppedMs = nowMs - doneMs - kClockMixMostCatchUpMs;
        m_startMs += droppedMs;
        if (!m_gapTold) {
            m_gapTold = true;
            ReportAudio("the clock jumped " + std::to_string(droppedMs + kClockMixMostCatchUpMs) +
                        " ms ahead; the mix goes on from where it stood, the gap left out as a pause (later gaps "
                        "are not told)");
        }
    }

    // On the real clock this thread keeps the mix up with time; on the
    // virtual clock the clock's own moves do (MixOnClockAdvance).
    void RunClockOutput() {
        std::unique_lock lock(m_waitLock);
        while (!m_stop) {
            m_wake.wait_for(lock, std::chrono::milliseconds(5));
            if (m_stop) break;
            lock.unlock();
            if (!clock::IsVirtual()) PumpTo(clock::Milliseconds());
            lock.lock();
        }
    }

    std::shared_ptr<CMixer> m_mixer;
    std::mutex m_pumpLock;
    uint64_t m_startMs = 0;
    uint64_t m_doneFrames = 0;
    bool m_gapTold = false;
    CWavFileWriter m_wav;
    std::mutex m_waitLock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

void MixOnClockAdvance(uint64_t nowMs) {
    std::lock_guard lock(g_clockOutputLock);
    if (g_clockOutput) g_clockOutput->PumpTo(nowMs);
}

}  // namespace

void CTestOutput::Advance(uint32_t frames) {
    int16_t chunk[kMixStepFrames * 2];
    while (frames > 0) {
        const uint32_t n = std::min(frames, kMixStepFrames);
        m_mixer->Mix(chunk, n);
        m_samples.insert(m_samples.end(), chunk, chunk + 2 * size_t{n});
        frames -= n;
    }
}

std::unique_ptr<IAudioOutput> CreateClockOutput(std::shared_ptr<CMixer> mixer, const std::string& wavPath) {
    return std::make_unique<CClockOutput>(std::move(mixer), wavPath);
}

CAudioDevice::~CAudioDevice() {
    // The output stops pulling before the mixer may go.
    m_output.reset();
}

std::shared_ptr<CAudioDevice> CAudioDevice::Open() {
    if (ActiveWindowBackend() == WindowBackend::Sdl) {
        std::shared_ptr<CAudioDevice> device(new CAudioDevice());
        device->m_mixer = CMixer::Create();
        std::string error;
        device->m_output = CreateSdlOutput(device->m_mixer, &error);
        if (device->m_output) {
            device->m_outputName = "sdl";
            return device;
        }
        ReportAudio("no sound card (" + error + "); the sound is not heard");
    }
    const char* wav = std::getenv("TOVAR_AUDIO_WAV");
    return OpenClocked(wav ? wav : "");
}

std::shared_ptr<CAudioDevice> CAudioDevice::OpenClocked(const std::string& wavPath) {
    std::shared_ptr<CAudioDevice> device(new CAudioDevice());
    device->m_mixer = CMixer::Create();
    device->m_output = CreateClockOutput(device->m_mixer, wavPath);
    device->m_outputName = "clock";
    return device;
}

std::shared_ptr<CAudioDevice> CAudioDevice::OpenForTest() {
    std::shared_ptr<CAudioDevice> device(new CAudioDevice());
    device->m_mixer = CMixer::Create();
    auto output = std::make_unique<CTestOutput>(device->m_mixer);
    device->m_test = output.get();
    device->m_output = std::move(output);
    device->m_outputName = "test";
    return device;
}

}  // namespace platform::audio
