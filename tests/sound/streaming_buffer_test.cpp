#include "foundation/format.h"
#include "foundation/messages.h"
#include "sound/sound_device.h"
#include "sound/sound_test_support.h"
#include "tools/sound/sound_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using common::CInterfacePtr;
using soundtest::CTestSoundDevice;
using soundtest::WaitUntil;

// A 22050 Hz mono source whose frame i holds i + 1 (16-bit) or a byte
// pattern (8-bit). Mixed at 44100 Hz, every even frame of the mix is one
// source frame, so the mix shows which frames played.
struct SStreamFixture {
    CInterfacePtr<ISoundData> source;
    CInterfacePtr<murrin::CWaveFormat> format{new murrin::CWaveFormat()};
};

// keptFrames below frames: the header states frames, the file holds fewer.
SStreamFixture IndexedStream(uint32_t frames, uint16_t bits = 16, uint32_t keptFrames = UINT32_MAX) {
    soundtools::SWavSpec spec;
    spec.channels = 1;
    spec.samplesPerSec = 22050;
    spec.bitsPerSample = bits;
    for (uint32_t i = 0; i < frames; ++i) {
        if (bits == 8) {
            spec.pcm.push_back(static_cast<uint8_t>(0xC0));
        } else {
            const auto v = static_cast<uint16_t>(i % 30000 + 1);
            spec.pcm.push_back(static_cast<uint8_t>(v));
            spec.pcm.push_back(static_cast<uint8_t>(v >> 8));
        }
    }
    if (keptFrames < frames) spec.keepDataBytes = size_t{keptFrames} * bits / 8;
    const auto image = soundtools::MakeWav(spec);
    SStreamFixture f;
    f.source = murrin::CreateSoundData(image.data(), static_cast<uint32_t>(image.size()), f.format.Get());
    return f;
}

// The source frames heard on the virtual clock's mix (its even frames).
std::vector<int16_t> HeardOnTheClock(soundtest::CVirtualClockSound& sound) {
    const auto left = sound.Left();
    std::vector<int16_t> out;
    for (size_t i = 0; i < left.size(); i += 2) out.push_back(static_cast<int16_t>(left[i]));
    return out;
}

std::vector<int16_t> FramesFrom(int first, int count) {
    std::vector<int16_t> out;
    for (int i = 0; i < count; ++i) out.push_back(static_cast<int16_t>((first + i) % 30000 + 1));
    return out;
}

// Plays the buffer on the runtime's virtual clock: every step of the clock
// lets the refill thread act before the mix, so what is heard does not hang
// on how busy the machine is.
CInterfacePtr<murrin::ISoundBuffer> StartedStream(soundtest::CVirtualClockSound& sound, SStreamFixture& f,
                                                  int32_t loops) {
    auto buffer = sound.Factory()->CreateBuffer(true);
    EXPECT_TRUE(buffer->Create(f.source.Get(), f.format.Get()));
    buffer->SetLoopCount(loops);
    EXPECT_TRUE(buffer->Play());
    return buffer;
}

TEST(SoundStreamingBuffer, PlaysTheWholeSoundOnceThenEnds) {
    soundtest::CVirtualClockSound sound;
    auto f = IndexedStream(17640);  // 800 ms: its end lies in the ring's second half
    auto buffer = StartedStream(sound, f, 1);
    EXPECT_EQ(buffer->GetLength(), 800u);
    sound.Run(300);
    EXPECT_NEAR(buffer->GetPosition(), 300, 12);
    sound.Run(600);
    EXPECT_FALSE(buffer->IsPlaying());
    const auto heard = HeardOnTheClock(sound);
    ASSERT_GE(heard.size(), 17640u);
    EXPECT_TRUE(std::equal(heard.begin(), heard.begin() + 17640, FramesFrom(0, 17640).begin()));
    for (size_t i = 17640; i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << i;
    EXPECT_EQ(buffer->GetPosition(), 0u);
    EXPECT_EQ(buffer->GetLength(), 0u);
    EXPECT_EQ(sound.StepTimeouts(), 0u);
}

TEST(SoundStreamingBuffer, EndlessLoopRangeWrapsAndPositionShiftsOnce) {
    soundtest::CVirtualClockSound sound;
    auto f = IndexedStream(40000);
    auto buffer = sound.Factory()->CreateBuffer(true);
    ASSERT_TRUE(buffer->Create(f.source.Get(), f.format.Get()));
    ASSERT_TRUE(buffer->SetLoopRange(2000, 30000));
    ASSERT_TRUE(buffer->Play());
    sound.Run(2000);  // 44100 frames: 0..30000, then 2000..16100
    const auto heard = HeardOnTheClock(sound);
    ASSERT_EQ(heard.size(), 44100u);
    std::vector<int16_t> expected = FramesFrom(0, 30000);
    const auto lap = FramesFrom(2000, 14100);
    expected.insert(expected.end(), lap.begin(), lap.end());
    EXPECT_TRUE(heard == expected);
    // The position past the loop's end comes back into it: frame 16100.
    EXPECT_NEAR(buffer->GetPosition(), 16100 * 1000 / 22050, 2);
    EXPECT_TRUE(buffer->IsPlaying());
    EXPECT_TRUE(buffer->Stop());
    EXPECT_EQ(f.source->GetPosition(), 0);  // stopping rewinds
    EXPECT_EQ(sound.StepTimeouts(), 0u);
}

TEST(SoundStreamingBuffer, CountedPassesEndInTheFormatsSilence) {
    soundtest::CVirtualClockSound sound;
    // 8-bit data: its silence is 0x80, which mixes to 0.
    auto f = IndexedStream(3000, 8);
    auto buffer = StartedStream(sound, f, 2);
    sound.Run(700);
    EXPECT_FALSE(buffer->IsPlaying());
    const auto heard = HeardOnTheClock(sound);
    ASSERT_GE(heard.size(), 6000u);
    const int16_t level = (0xC0 - 0x80) * 256;
    for (size_t i = 0; i < 6000; ++i) ASSERT_EQ(heard[i], level) << i;
    for (size_t i = 6000; i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << i;
}

TEST(SoundStreamingBuffer, SeekPauseAndResume) {
    soundtest::CVirtualClockSound sound;
    auto f = IndexedStream(60000);
    auto buffer = StartedStream(sound, f, 0);
    sound.Run(100);
    // At or past the loop's end: refused.
    EXPECT_FALSE(buffer->Seek(60000 * 1000 / 22050 + 1));
    ASSERT_TRUE(buffer->Seek(2000));  // frame 44100
    sound.Run(200);
    const auto heard = HeardOnTheClock(sound);
    // What was ahead of the mixer was replaced at once: 44100 onward follow.
    auto jump = std::find(heard.begin(), heard.end(), static_cast<int16_t>(44100 % 30000 + 1));
    ASSERT_NE(jump, heard.end());
    EXPECT_LE(jump - heard.begin(), 2205 + 2);
    ASSERT_GE(heard.end() - jump, 1000);
    EXPECT_TRUE(std::equal(jump, jump + 1000, FramesFrom(44100 % 30000, 1000).begin()));

    EXPECT_FALSE(buffer->Resume());
    ASSERT_TRUE(buffer->Pause());
    EXPECT_FALSE(buffer->Pause());
    EXPECT_TRUE(buffer->IsPaused());
    EXPECT_FALSE(buffer->IsPlaying());
    const size_t before = HeardOnTheClock(sound).size();
    sound.Run(100);
    const auto paused = HeardOnTheClock(sound);
    ASSERT_GT(paused.size(), before);
    for (size_t i = before; i < paused.size(); ++i) ASSERT_EQ(paused[i], 0);
    ASSERT_TRUE(buffer->Resume());
    sound.Run(50);
    EXPECT_NE(HeardOnTheClock(sound).back(), 0);
    buffer->Stop();
    EXPECT_EQ(sound.StepTimeouts(), 0u);
}

TEST(SoundStreamingBuffer, StopOnIdleAndBadLoopRange) {
    soundtest::CSoundCapture capture;
    CTestSoundDevice device;
    auto f = IndexedStream(5000);
    auto buffer = device.Factory()->CreateBuffer(true);
    ASSERT_TRUE(buffer->Create(f.source.Get(), f.format.Get()));
    ASSERT_TRUE(f.source->Seek(1000));
    EXPECT_TRUE(buffer->Stop());
    EXPECT_EQ(f.source->GetPosition(), 1000);  // an idle buffer leaves its source alone
    ASSERT_TRUE(buffer->SetLoopRange(300, 300));
    ASSERT_TRUE(buffer->Play());
    EXPECT_TRUE(WaitUntil([&] { return !buffer->IsThreadRunning(); }));
    EXPECT_NE(capture.Log().find(common::Format(messages::Text(messages::Id::SoundStreamLoopRangeError), 600, 600)),
              std::string::npos);
    // Formats the ring cannot hold.
    auto bad = IndexedStream(100);
    bad.format->SetBitsPerSample(24);
    EXPECT_FALSE(buffer->Create(bad.source.Get(), bad.format.Get()));
    EXPECT_FALSE(buffer->Play());  // no ring
}

TEST(SoundStreamingBuffer, WithoutADeviceItRunsUntilStoppedAndReadsNothing) {
    soundtest::CSoundCapture capture;
    soundtest::CTestTimer timer;
    CInterfacePtr<murrin::ISoundBufferFactory> silent(new murrin::CDirectSound(&timer, nullptr));
    auto f = IndexedStream(5000);
    auto buffer = silent->CreateBuffer(true);
    ASSERT_TRUE(buffer->Create(f.source.Get(), f.format.Get()));
    EXPECT_TRUE(buffer->SetVolume(0.25f));
    ASSERT_TRUE(buffer->Play());
    timer.now += 5000;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(buffer->IsPlaying());
    EXPECT_EQ(buffer->GetPosition(), 0u);
    EXPECT_EQ(f.source->GetPosition(), 0);
    EXPECT_TRUE(buffer->Stop());
    EXPECT_FALSE(buffer->IsPlaying());
}

// ---- On the runtime's virtual clock: no test waits for the threads.


// Where the data ends before the header's size or the loop's end, the pass
// ends: an endless loop wraps from there to the loop start, a counted pass
// ends in silence and the buffer stops. Everything the file holds is heard,
// even the part that a read of a whole half would have failed on.
TEST(SoundStreamingBuffer, APassEndsWhereTheSourcesDataEnds) {
    struct SCase {
        const char* name;
        uint32_t stated, kept;  // frames the header states and the file holds
        uint32_t loopStart, loopEnd;  // 0, 0: the whole sound
        int32_t loops;
        // Source frames 0 to passEnd, then either laps from lapStart to
        // passEnd or silence.
        uint32_t passEnd;
        bool laps;
        uint32_t lapStart;
    };
    const SCase cases[] = {
        {"cut mid-data, one pass", 26460, 19845, 0, 0, 1, 19845, false, 0},
        {"cut mid-data, endless", 26460, 19845, 0, 0, 0, 19845, true, 0},
        {"loop end past the data, one pass", 13230, 13230, 2000, 20000, 1, 13230, false, 0},
        {"loop end past the data, endless", 13230, 13230, 2000, 20000, 0, 13230, true, 2000},
        // Nothing to loop: the sound plays once.
        {"cut before the loop start, endless", 26460, 5000, 8000, 20000, 0, 5000, false, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        soundtest::CVirtualClockSound sound;
        auto f = IndexedStream(c.stated, 16, c.kept);
        auto buffer = sound.Factory()->CreateBuffer(true);
        ASSERT_TRUE(buffer->Create(f.source.Get(), f.format.Get()));
        if (c.loopEnd != 0) {
            ASSERT_TRUE(buffer->SetLoopRange(c.loopStart, c.loopEnd));
        }
        buffer->SetLoopCount(c.loops);
        ASSERT_TRUE(buffer->Play());
        sound.Run(2500);
        const bool laps = c.laps;
        const auto heard = HeardOnTheClock(sound);
        ASSERT_EQ(heard.size(), 55125u);
        std::vector<int16_t> expected = FramesFrom(0, static_cast<int>(c.passEnd));
        while (expected.size() < heard.size()) {
            if (laps) {
                const auto lap = FramesFrom(static_cast<int>(c.lapStart), static_cast<int>(c.passEnd - c.lapStart));
                expected.insert(expected.end(), lap.begin(), lap.end());
            } else {
                expected.push_back(0);
            }
        }
        expected.resize(heard.size());
        for (size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], expected[i]) << "frame " << i;
        EXPECT_EQ(buffer->IsPlaying(), laps);
        if (laps) {
            EXPECT_LT(buffer->GetPosition(), c.passEnd * 1000u / 22050u + 1);
        }
        EXPECT_EQ(sound.StepTimeouts(), 0u);
    }
}

// The refill thread sleeps until the play cursor reaches the next place
// where it has work (a half's end, whose refill is then due; the end of the
// last pass) or until it is signalled (seek, pause, resume, stop). Each case
// plays on the virtual clock: a wake that came late is heard (a stale
// half, a sound not ended) or read (a position that stood still), and a
// thread woken by the clock more often than its work asks is counted.
TEST(SoundStreamingBuffer, TheRefillThreadWakesForEachEventAndFeedsInTime) {
    using Frames = std::vector<int16_t>;
    const auto join = [](std::initializer_list<Frames> parts) {
        Frames all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const auto silence = [](size_t count) { return Frames(count, 0); };
    struct SCase {
        const char* name;
        uint32_t frames;
        int32_t loops;
        // Moves the clock on, acting on the way.
        std::function<void(soundtest::CVirtualClockSound&, murrin::ISoundBuffer&)> play;
        Frames heard;
        bool playing;
        uint32_t positionMs;
        // The first look, then a half's end every 500 ms of play, with room
        // for a wake rounded early: a thread woken each step wakes 120 to
        // 160 times in 1.2 s.
        uint64_t wakes = 5;
    };
    const SCase cases[] = {
        // Past both halves' refills and the sound they wrote.
        {"refills", 66150, 1, [](auto& sound, auto&) { sound.Run(1600); }, FramesFrom(0, 35280), true, 1600},
        {"loop points", 12000, 0, [](auto& sound, auto&) { sound.Run(1200); },
         join({FramesFrom(0, 12000), FramesFrom(0, 12000), FramesFrom(0, 2460)}), true, 111},
        {"end of stream", 17640, 1,
         [](auto& sound, auto& buffer) {
             sound.Run(820);
             EXPECT_FALSE(buffer.IsPlaying());
             sound.Run(380);
         },
         join({FramesFrom(0, 17640), silence(8820)}), false, 0},
        {"seek", 66150, 0,
         [](auto& sound, auto& buffer) {
             sound.Run(700);
             EXPECT_TRUE(buffer.Seek(100));  // frame 2205
             EXPECT_EQ(buffer.GetPosition(), 100u);
             sound.Run(500);
         },
         join({FramesFrom(0, 15435), FramesFrom(2205, 11025)}), true, 600},
        {"pause and resume", 66150, 0,
         [](auto& sound, auto& buffer) {
             sound.Run(300);
             EXPECT_TRUE(buffer.Pause());
             sound.Run(420);
             EXPECT_EQ(buffer.GetPosition(), 300u);
             EXPECT_TRUE(buffer.Resume());
             sound.Run(480);
         },
         join({FramesFrom(0, 6615), silence(9261), FramesFrom(6615, 10584)}), true, 780},
        {"stop", 66150, 0,
         [](auto& sound, auto& buffer) {
             sound.Run(300);
             EXPECT_TRUE(buffer.Stop());
             EXPECT_FALSE(buffer.IsPlaying());
             sound.Run(900);
         },
         join({FramesFrom(0, 6615), silence(19845)}), false, 0},
        // Laps of three halves: the third ring's first half starts the
        // source at offset 0, a place as real as any other.
        {"laps of three halves", 33075, 0, [](auto& sound, auto&) { sound.Run(3100); },
         join({FramesFrom(0, 33075), FramesFrom(0, 33075), FramesFrom(0, 2205)}), true, 100, 7},
        // Lost, the device still takes the sound: only its status fails.
        {"device lost and back", 66150, 0,
         [](auto& sound, auto&) {
             sound.Run(300);
             sound.Audio().Mixer().SetDeviceLost(true);
             sound.Run(600);
             sound.Audio().Mixer().SetDeviceLost(false);
             sound.Run(300);
         },
         FramesFrom(0, 26460), true, 1200},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        soundtest::CVirtualClockSound sound;
        auto f = IndexedStream(c.frames);
        auto buffer = StartedStream(sound, f, c.loops);
        const uint64_t wakesBefore = platform::clock::ClockedWakes();
        c.play(sound, *buffer.Get());
        EXPECT_LE(platform::clock::ClockedWakes() - wakesBefore, c.wakes);
        EXPECT_TRUE(HeardOnTheClock(sound) == c.heard);
        EXPECT_EQ(buffer->IsPlaying(), c.playing);
        EXPECT_EQ(buffer->GetPosition(), c.positionMs);
        buffer->Stop();
        EXPECT_EQ(sound.StepTimeouts(), 0u);
    }
}

// A seek while paused holds nothing: the clock moves on as fast as ever,
// the pause stays silent, and after Resume the sound goes on from the seek.
TEST(SoundStreamingBuffer, ASeekWhilePausedLandsAfterResume) {
    soundtest::CVirtualClockSound sound;
    auto f = IndexedStream(22050 * 3);
    auto buffer = sound.Factory()->CreateBuffer(true);
    ASSERT_TRUE(buffer->Create(f.source.Get(), f.format.Get()));
    ASSERT_TRUE(buffer->Play());
    sound.Run(100);
    ASSERT_TRUE(buffer->Pause());
    sound.Run(20);
    ASSERT_TRUE(buffer->Seek(200));  // frame 4410
    sound.Run(80);
    EXPECT_EQ(buffer->GetPosition(), 200u);
    ASSERT_TRUE(buffer->Resume());
    sound.Run(300);
    const auto heard = HeardOnTheClock(sound);
    ASSERT_EQ(heard.size(), 500u * 441 / 20);
    // 100 ms played, 100 ms paused, then frame 4410 on.
    const auto played = FramesFrom(0, 2205);
    EXPECT_TRUE(std::equal(played.begin(), played.end(), heard.begin()));
    for (size_t i = 2205; i < 4410; ++i) ASSERT_EQ(heard[i], 0) << i;
    const auto resumed = FramesFrom(4410, 6615);
    EXPECT_TRUE(std::equal(resumed.begin(), resumed.end(), heard.begin() + 4410));
    EXPECT_EQ(buffer->GetPosition(), 500u);
    EXPECT_EQ(sound.StepTimeouts(), 0u);
}

}  // namespace
