#include "platform/audio/audio_device.h"
#include "platform/proc/clock.h"
#include "sound/sound_device.h"
#include "sound/sound_test_support.h"
#include "support/audio_analysis.h"
#include "support/temp_dir.h"
#include "tools/sound/sound_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using common::CInterfacePtr;
using soundtest::CRuntimeClockTimer;
using soundtest::WaitUntil;

struct SToneSource {
    CInterfacePtr<ISoundData> source;
    CInterfacePtr<murrin::CWaveFormat> format{new murrin::CWaveFormat()};
};

SToneSource ToneWav(double hz, double peak, uint32_t ms, uint32_t rate, uint16_t channels, uint16_t bits) {
    soundtools::SWavSpec spec;
    spec.channels = channels;
    spec.samplesPerSec = rate;
    spec.bitsPerSample = bits;
    spec.pcm = soundtools::MakeTonePcm(hz, peak, rate * ms / 1000, rate, channels, bits);
    const auto image = soundtools::MakeWav(spec);
    SToneSource t;
    t.source = murrin::CreateSoundData(image.data(), static_cast<uint32_t>(image.size()), t.format.Get());
    return t;
}

// Moves the virtual clock (and with it the mix) on; the buffers' threads
// keep step with it.
void RunClock(uint32_t ms) { platform::clock::Advance(ms); }

// A generated tone played through a static and a streaming buffer comes out
// in the WAV file of the headless output at its frequency and level.
TEST(SoundOutputWav, TonesThroughBothBuffersReachTheFile) {
    testsupport::CTempDir dir;
    const std::string path = dir.Native("mix.wav");
    platform::clock::SetVirtual(true, 5000);
    CRuntimeClockTimer timer;
    uint64_t staticStart = 0, streamStart = 0, opened = 0;
    {
        auto audio = platform::audio::CAudioDevice::OpenClocked(path);
        opened = platform::clock::Milliseconds();
        CInterfacePtr<murrin::ISoundBufferFactory> device(new murrin::CDirectSound(&timer, audio));
        auto playing = [&] { return audio->Mixer().PlayingVoiceCount() == 2; };  // with the keep-alive

        auto chime = ToneWav(1000, 16000, 500, 22050, 1, 16);
        auto shortSound = device->CreateBuffer(false);
        ASSERT_TRUE(shortSound->Create(chime.source.Get(), chime.format.Get()));
        shortSound->SetVolume(0.5f);
        ASSERT_TRUE(shortSound->Play());
        ASSERT_TRUE(WaitUntil(playing));
        staticStart = platform::clock::Milliseconds();
        RunClock(600);
        ASSERT_TRUE(WaitUntil([&] { return !shortSound->IsPlaying(); }));

        auto music = ToneWav(440, 20000, 2000, 44100, 2, 8);
        auto longSound = device->CreateBuffer(true);
        ASSERT_TRUE(longSound->Create(music.source.Get(), music.format.Get()));
        longSound->SetLoopCount(1);
        longSound->SetVolume(1.0f);
        ASSERT_TRUE(longSound->Play());
        ASSERT_TRUE(WaitUntil(playing));
        streamStart = platform::clock::Milliseconds();
        RunClock(2200);
        ASSERT_TRUE(WaitUntil([&] { return !longSound->IsPlaying(); }));
        RunClock(100);
    }
    platform::clock::SetVirtual(false);

    testaudio::SWavPcm wav;
    ASSERT_TRUE(testaudio::ReadWavFile(path, wav));
    ASSERT_EQ(wav.channels, 2u);
    ASSERT_EQ(wav.samplesPerSec, 44100u);
    auto frameAt = [&](uint64_t ms) { return static_cast<size_t>((ms - opened) * 441 / 10); };
    const size_t frames = wav.samples.size() / 2;
    ASSERT_GE(frames, frameAt(streamStart + 2100));
    for (uint32_t channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        // The chime, halfway down (0.5 is -602 hundredths of a decibel).
        const auto chimePart = testaudio::ChannelOf(wav.samples, 2, channel, frameAt(staticStart + 50), 17640);
        EXPECT_EQ(testaudio::DominantFrequency(chimePart, 44100, 900, 1100, 1), 1000);
        EXPECT_NEAR(testaudio::SineAmplitude(chimePart), 8000, 80);
        // The music at full level, 8-bit data carried to the 16-bit scale.
        const auto musicPart = testaudio::ChannelOf(wav.samples, 2, channel, frameAt(streamStart + 100), 44100);
        EXPECT_EQ(testaudio::DominantFrequency(musicPart, 44100, 400, 480, 1), 440);
        EXPECT_NEAR(testaudio::SineAmplitude(musicPart), 20000, 300);
        // Silence between them and after.
        EXPECT_EQ(testaudio::Rms(testaudio::ChannelOf(wav.samples, 2, channel, frameAt(staticStart + 520), 2000)), 0);
        EXPECT_EQ(testaudio::Rms(testaudio::ChannelOf(wav.samples, 2, channel, frameAt(streamStart + 2010), 2000)), 0);
    }
}

// What a script does on the virtual clock, in frames of 16 ms, without any
// real time passing: the buffers' threads still start, refill, restart,
// seek and pause their buffers in step, so the file is the same every run.
std::vector<uint8_t> MixOfAVirtualScene(const std::string& path, uint64_t& opened, uint64_t& chimeAt,
                                        uint64_t& musicAt) {
    platform::clock::SetVirtual(true, 7000);
    CRuntimeClockTimer timer;
    {
        auto audio = platform::audio::CAudioDevice::OpenClocked(path);
        opened = platform::clock::Milliseconds();
        CInterfacePtr<murrin::ISoundBufferFactory> device(new murrin::CDirectSound(&timer, audio));
        auto frames = [](int n) {
            for (int i = 0; i < n; ++i) platform::clock::Sleep(16);
        };
        frames(2);
        auto chime = ToneWav(1000, 16000, 200, 22050, 1, 16);
        auto shortSound = device->CreateBuffer(false);
        shortSound->Create(chime.source.Get(), chime.format.Get());
        shortSound->SetLoopCount(2);
        chimeAt = platform::clock::Milliseconds();
        shortSound->Play();
        frames(6);
        auto music = ToneWav(440, 12000, 2000, 44100, 2, 16);
        auto longSound = device->CreateBuffer(true);
        longSound->Create(music.source.Get(), music.format.Get());
        longSound->SetLoopCount(1);
        musicAt = platform::clock::Milliseconds();
        longSound->Play();
        frames(30);
        longSound->Pause();
        frames(10);
        longSound->Resume();
        frames(40);
        longSound->Seek(200);
        frames(125);
    }
    platform::clock::SetVirtual(false);
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SoundOutputWav, TheMixIsTheSameOnEveryRunOfTheVirtualClock) {
    testsupport::CTempDir dir;
    uint64_t opened = 0, chimeAt = 0, musicAt = 0;
    const auto first = MixOfAVirtualScene(dir.Native("a.wav"), opened, chimeAt, musicAt);
    const auto second = MixOfAVirtualScene(dir.Native("b.wav"), opened, chimeAt, musicAt);
    ASSERT_GT(first.size(), 44u);
    EXPECT_TRUE(first == second);

    testaudio::SWavPcm wav;
    ASSERT_TRUE(testaudio::ReadWavFile(dir.Native("a.wav"), wav));
    const auto left = testaudio::ChannelOf(wav.samples, 2, 0);
    const size_t chime = static_cast<size_t>((chimeAt - opened) * 441 / 10);
    const size_t music = static_cast<size_t>((musicAt - opened) * 441 / 10);
    // The chime starts exactly when Play was called, twice 200 ms.
    EXPECT_EQ(left[chime - 1], 0);
    EXPECT_NE(left[chime + 1], 0);
    const std::vector<double> chimePart(left.begin() + static_cast<ptrdiff_t>(chime + 100),
                                        left.begin() + static_cast<ptrdiff_t>(chime + 17000));
    EXPECT_EQ(testaudio::DominantFrequency(chimePart, 44100, 900, 1100, 1), 1000);
    // The music: 480 ms, a 160 ms pause, 640 ms, then a seek back to 200 ms
    // and the rest, 1800 ms; then silence.
    auto rmsAt = [&](size_t fromMs, size_t countMs) {
        const size_t from = music + fromMs * 441 / 10, count = countMs * 441 / 10;
        if (from + count > left.size()) return -1.0;
        return testaudio::Rms(std::vector<double>(left.begin() + static_cast<ptrdiff_t>(from),
                                                  left.begin() + static_cast<ptrdiff_t>(from + count)));
    };
    EXPECT_GT(rmsAt(400, 30), 5000);  // the chime is over by then
    EXPECT_EQ(rmsAt(490, 140), 0);    // paused
    EXPECT_GT(rmsAt(700, 500), 5000);
    EXPECT_GT(rmsAt(1300, 1700), 5000);  // after the seek, to the end
    EXPECT_EQ(rmsAt(3090, 150), 0);
    const std::vector<double> musicPart(left.begin() + static_cast<ptrdiff_t>(music + 30870),
                                        left.begin() + static_cast<ptrdiff_t>(music + 52920));
    EXPECT_EQ(testaudio::DominantFrequency(musicPart, 44100, 400, 480, 1), 440);
}

}  // namespace
