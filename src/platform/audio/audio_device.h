// The audio device: the mixer and the output that pulls from it.
//
//   SDL       the player's sound card, through SDL2's audio callback
//             (44100 Hz 16-bit stereo; SDL converts to the card's rate).
//   clock     the runtime's clock drives the mix (platform/proc/clock.h):
//             headless runs, and runs where SDL's audio cannot start. With
//             TOVAR_AUDIO_WAV naming a file the mix is written there as a
//             WAV; without it the mix is dropped. On the virtual clock the
//             mix moves exactly as the clock does, so the file is the same
//             on every run.
//   test      moved by hand: a test mixes the next frames and reads them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"

namespace platform::audio {

// The most of a jump of the clock that the clock output mixes: 25 mix
// periods, past what a busy system delays its thread by. The rest of a longer
// gap is left out as a pause.
inline constexpr uint64_t kClockMixMostCatchUpMs = 250;

class IAudioOutput {
public:
    virtual ~IAudioOutput() = default;
};

// Mixes on demand and keeps what it mixed.
class CTestOutput : public IAudioOutput {
public:
    explicit CTestOutput(std::shared_ptr<CMixer> mixer) : m_mixer(std::move(mixer)) {}

    // Mixes the next frames, 10 ms at most at a time, and keeps them.
    void Advance(uint32_t frames);
    // Every frame mixed so far, interleaved left and right.
    const std::vector<int16_t>& Samples() const { return m_samples; }
    void ClearSamples() { m_samples.clear(); }
    // While lost, buffers fail GetStatus as a card that went away would.
    void SetDeviceLost(bool lost) { m_mixer->SetDeviceLost(lost); }

private:
    std::shared_ptr<CMixer> m_mixer;
    std::vector<int16_t> m_samples;
};

class CAudioDevice {
public:
    // SDL when the window back end is SDL and its audio starts; the clock
    // otherwise.
    static std::shared_ptr<CAudioDevice> Open();
    // Driven by the runtime's clock; the mix goes to wavPath unless empty.
    static std::shared_ptr<CAudioDevice> OpenClocked(const std::string& wavPath);
    static std::shared_ptr<CAudioDevice> OpenForTest();

    ~CAudioDevice();
    CAudioDevice(const CAudioDevice&) = delete;
    CAudioDevice& operator=(const CAudioDevice&) = delete;

    std::shared_ptr<CSecondaryBuffer> CreateBuffer(const SPcmFormat& format, uint32_t bytes) {
        return m_mixer->CreateBuffer(format, bytes);
    }
    CMixer& Mixer() { return *m_mixer; }
    // Null unless opened for a test.
    CTestOutput* TestOutput() { return m_test; }
    // "sdl", "clock" or "test".
    const char* OutputName() const { return m_outputName; }

private:
    CAudioDevice() = default;

    std::shared_ptr<CMixer> m_mixer;
    std::unique_ptr<IAudioOutput> m_output;
    CTestOutput* m_test = nullptr;
    const char* m_outputName = "";
};

// ---- Outputs, for the device and its tests.
std::unique_ptr<IAudioOutput> CreateSdlOutput(std::shared_ptr<CMixer> mixer, std::string* error);
std::unique_ptr<IAudioOutput> CreateClockOutput(std::shared_ptr<CMixer> mixer, const std::string& wavPath);

}  // namespace platform::audio
