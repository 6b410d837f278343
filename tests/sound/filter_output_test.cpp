/*
 * Checks that a named effect chain changes the sound that is finally written out. A two-tone WAV
 * is rendered to a file through the sound device on a virtual clock, once plain and once through a
 * low-pass chain, and the strength of each tone is compared. The chain is found by name in the
 * main EX data, so that data has to exist and hold the definition before the play that names it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "exdata/main_ex_file.h"
#include "filter_test_support.h"
#include "platform/audio/audio_device.h"
#include "platform/proc/clock.h"
#include "sound/sound_data.h"
#include "sound/sound_device.h"
#include "sound/sound_test_support.h"
#include "support/audio_analysis.h"
#include "support/temp_dir.h"
#include "tools/sound/sound_fixtures.h"

namespace {

using common::CInterfacePtr;

class CFilterOutputClock final : public ITimer {
public:
    uint32_t GetTime() override { return static_cast<uint32_t>(platform::clock::Milliseconds()); }
};

// 440 Hz and 10 kHz together, stereo 16-bit at 44100, as a WAV image.
std::vector<uint8_t> TwoToneWav(uint32_t ms) {
    soundtools::SWavSpec spec;
    // Multiplying before dividing keeps the frame count exact: 1000 ms gives 44100 frames. Two
    // peaks of 8000 add up to at most 16000, which fits 16 bits without clipping.
    spec.pcm = soundtools::MakeTonesPcm({440.0, 10000.0}, 8000.0, ms * 441 / 10, 44100, 2, 16);
    return soundtools::MakeWav(spec);
}

// Plays the sound through the named chain on the test output, on the virtual
// clock, and reads back the written mix from where the sound started.
std::vector<int16_t> PlayThroughFilter(const std::string& filter, const std::string& path) {
    const auto image = TwoToneWav(1000);
    platform::clock::SetVirtual(true, 3000);
    CFilterOutputClock timer;
    uint64_t opened = 0, started = 0;
    {
        auto audio = platform::audio::CAudioDevice::OpenClocked(path);
        opened = platform::clock::Milliseconds();
        CInterfacePtr<murrin::ISoundBufferFactory> device(new murrin::CDirectSound(&timer, audio));
        CInterfacePtr<murrin::CWaveFormat> format(new murrin::CWaveFormat());
        auto source = murrin::CreateSoundData(image.data(), static_cast<uint32_t>(image.size()), format.Get());
        auto filtered = murrin::CreateFilteredSoundData(source.Get(), format.Get(), filter);
        auto buffer = device->CreateBuffer(false);
        EXPECT_TRUE(buffer->Create(filtered.Get(), format.Get()));
        buffer->SetVolume(1.0f);
        EXPECT_TRUE(buffer->Play());
        // The clock stands still until both voices play, so the steps below cannot run ahead of
        // the sound.
        EXPECT_TRUE(soundtest::WaitUntil([&] { return audio->Mixer().PlayingVoiceCount() == 2; }));
        started = platform::clock::Milliseconds();
        // 110 steps of 10 ms make 1100 ms, 100 ms more than the sound lasts. The short real sleep
        // lets other threads work between steps.
        for (int step = 0; step < 110; ++step) {
            platform::clock::Advance(10);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        EXPECT_TRUE(soundtest::WaitUntil([&] { return !buffer->IsPlaying(); }));
    }
    platform::clock::SetVirtual(false);
    testaudio::SWavPcm wav;
    EXPECT_TRUE(testaudio::ReadWavFile(path, wav));
    // Milliseconds become frames, then interleaved samples: 20 ms is 882 frames, or 1764 samples.
    // A file shorter than that gives an empty mix, which the caller's size check reports.
    const size_t first = static_cast<size_t>((started - opened) * 441 / 10) * 2;
    if (wav.samples.size() < first) return {};
    return {wav.samples.begin() + static_cast<ptrdiff_t>(first), wav.samples.end()};
}

// A named low-pass chain on a played sound takes the 10 kHz tone out of the
// written mix and leaves the 440 Hz one.
TEST(FilterOutput, LowPassChainRemovesAHighToneFromTheMix) {
    ASSERT_TRUE(mainexfile::CreateMainEXFile());
    auto reader = filtertest::EffectText(
        "Ｅ＿语音加工\n* LowCut\n** lp\n*** 种类 = \"ローパスフィルタ\"\n*** freq = 1000.0\n*** qFactor = 0.7071\n");
    mainexfile::GetMainEXFile()->AddFront(reader.Get());
    testsupport::CTempDir dir;
    const auto plain = PlayThroughFilter("", dir.Native("plain.wav"));
    const auto lowCut = PlayThroughFilter("LowCut", dir.Native("lowcut.wav"));
    mainexfile::DestroyMainEXFile();
    ASSERT_GE(plain.size(), 2u * 30000);
    ASSERT_GE(lowCut.size(), 2u * 30000);
    for (uint32_t channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        // Skips the first 100 ms, where the filter settles. The 22050 frames hold 220 whole cycles
        // of 440 Hz and 5000 of 10 kHz, so neither tone leaks into the other's level.
        const auto before = testaudio::ChannelOf(plain, 2, channel, 4410, 22050);
        const auto after = testaudio::ChannelOf(lowCut, 2, channel, 4410, 22050);
        EXPECT_NEAR(filtertest::ToneLevel(before, 10000.0, 44100.0), 8000.0, 400.0);
        EXPECT_NEAR(filtertest::ToneLevel(before, 440.0, 44100.0), 8000.0, 400.0);
        // Two poles at 1 kHz: about 40 dB down at 10 kHz.
        EXPECT_LT(filtertest::ToneLevel(after, 10000.0, 44100.0), 150.0);
        EXPECT_NEAR(filtertest::ToneLevel(after, 440.0, 44100.0), 8000.0, 600.0);
    }
}

}  // namespace
