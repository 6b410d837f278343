// Helpers of the sound tests: a hand-moved main clock, the notices and log
// lines a test reads back, and waiting for a buffer's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "support/await.h"
#include "support/fake_main_system.h"
#include "support/notice_capture.h"

namespace soundtest {

class CTestTimer final : public ITimer {
public:
    uint32_t GetTime() override { return now.load(); }
    std::atomic<uint32_t> now{1000};
};

// Notices (in the error view) and log lines while it lives.
class CSoundCapture {
public:
    CSoundCapture() { m_notices.System().Register(kIID_IOutputLog, &m_log); }
    ~CSoundCapture() { ResetOutputLog(); }

    std::string Log() const {
        std::string all;
        for (const auto& text : m_log.texts) all += text;
        return all;
    }
    std::vector<std::string> Notices() const { return m_notices.Notices(); }
    testsupport::CFakeMainSystem& System() { return m_notices.System(); }

private:
    testsupport::CNoticeCapture m_notices;
    testsupport::CFakeOutputLog m_log;
};

// Waits until the condition holds (as long as a loaded machine may need).
inline bool WaitUntil(const std::function<bool()>& condition) {
    return testsupport::AwaitUntil(condition, std::chrono::milliseconds(1));
}

}  // namespace soundtest

#include "platform/audio/audio_device.h"
#include "platform/proc/clock.h"
#include "sound/sound_device.h"
#include "support/audio_analysis.h"
#include "support/temp_dir.h"

namespace soundtest {

// A device over the test output, with the clock the buffers read: time
// moves for both together.
class CTestSoundDevice {
public:
    CTestSoundDevice() : m_audio(platform::audio::CAudioDevice::OpenForTest()) {
        m_factory.Attach(new murrin::CDirectSound(&timer, m_audio));
    }
    murrin::ISoundBufferFactory* Factory() { return m_factory.Get(); }
    platform::audio::CAudioDevice& Audio() { return *m_audio; }
    platform::audio::CTestOutput& Output() { return *m_audio->TestOutput(); }
    // Voices playing besides the device's silent keep-alive.
    size_t Playing() { return m_audio->Mixer().PlayingVoiceCount() - 1; }
    // The clock first: what the mix ends (a pass) ends at the new time.
    void Advance(uint32_t ms) {
        timer.now += ms;
        Output().Advance(ms * 441 / 10);
    }

    CTestTimer timer;

private:
    std::shared_ptr<platform::audio::CAudioDevice> m_audio;
    common::CInterfacePtr<murrin::ISoundBufferFactory> m_factory;
};

}  // namespace soundtest

namespace soundtest {

// The main clock as the runtime's clock reads it.
class CRuntimeClockTimer final : public ITimer {
public:
    uint32_t GetTime() override { return static_cast<uint32_t>(platform::clock::Milliseconds()); }
};

// A device over the runtime's virtual clock, its mix written to a WAV file
// as the clock moves: the buffers' threads keep step with the clock, so no
// test waits on real time and every run mixes the same.
class CVirtualClockSound {
public:
    explicit CVirtualClockSound(uint64_t startMs = 10000) {
        platform::clock::SetVirtual(true, startMs);
        m_audio = platform::audio::CAudioDevice::OpenClocked(m_dir.Native("mix.wav"));
        m_opened = platform::clock::Milliseconds();
        m_factory.Attach(new murrin::CDirectSound(&timer, m_audio));
        m_timeoutsBefore = platform::clock::SettleTimeouts();
    }
    ~CVirtualClockSound() {
        m_factory.Reset();
        m_audio.reset();
        platform::clock::SetVirtual(false);
    }
    murrin::ISoundBufferFactory* Factory() { return m_factory.Get(); }
    platform::audio::CAudioDevice& Audio() { return *m_audio; }
    // Moves the clock, and with it the mix, on.
    void Run(uint32_t ms) { platform::clock::Advance(ms); }
    // Milliseconds of the clock since the device opened.
    uint64_t Now() const { return platform::clock::Milliseconds() - m_opened; }
    // The left channel mixed so far.
    std::vector<double> Left() {
        testaudio::SWavPcm wav;
        if (!testaudio::ReadWavFile(m_dir.Native("mix.wav"), wav)) return {};
        return testaudio::ChannelOf(wav.samples, 2, 0);
    }
    // Steps of the clock that went on without a thread still busy.
    uint64_t StepTimeouts() const { return platform::clock::SettleTimeouts() - m_timeoutsBefore; }

    CRuntimeClockTimer timer;

private:
    testsupport::CTempDir m_dir;
    std::shared_ptr<platform::audio::CAudioDevice> m_audio;
    uint64_t m_opened = 0;
    uint64_t m_timeoutsBefore = 0;
    common::CInterfacePtr<murrin::ISoundBufferFactory> m_factory;
};

}  // namespace soundtest
