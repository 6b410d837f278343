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

// Waits (a few seconds at most) until the condition holds.
inline bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace soundtest

#include "platform/audio/audio_device.h"
#include "sound/sound_device.h"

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
