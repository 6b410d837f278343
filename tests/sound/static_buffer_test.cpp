#include "foundation/messages.h"
#include "sound/sound_device.h"
#include "sound/sound_test_support.h"
#include "tools/sound/sound_fixtures.h"

#include <gtest/gtest.h>

namespace {

using common::CInterfacePtr;
using soundtest::CTestSoundDevice;
using soundtest::WaitUntil;

// A 16-bit stereo 44100 Hz WAV source of the given length: a frame's
// samples are its index (left) and its negation (right), so the mix shows
// which frame plays.
struct SStaticFixture {
    CInterfacePtr<ISoundData> source;
    CInterfacePtr<murrin::CWaveFormat> format{new murrin::CWaveFormat()};
};

SStaticFixture IndexedSource(uint32_t frames, int64_t statedBytes = -1) {
    soundtools::SWavSpec spec;
    for (uint32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(i % 30000 + 1);
        for (int16_t s : {v, static_cast<int16_t>(-v)}) {
            spec.pcm.push_back(static_cast<uint8_t>(s));
            spec.pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
        }
    }
    spec.statedDataSize = statedBytes;
    const auto image = soundtools::MakeWav(spec);
    SStaticFixture f;
    f.source = murrin::CreateSoundData(image.data(), static_cast<uint32_t>(image.size()), f.format.Get());
    return f;
}

// Left samples of the mix from frame first on.
std::vector<int16_t> MixedLeft(CTestSoundDevice& device, size_t first, size_t count) {
    const auto& s = device.Output().Samples();
    std::vector<int16_t> out;
    for (size_t i = first; i < first + count && 2 * i < s.size(); ++i) out.push_back(s[2 * i]);
    return out;
}

std::vector<int16_t> Indices(int first, int count) {
    std::vector<int16_t> out;
    for (int i = 0; i < count; ++i) out.push_back(static_cast<int16_t>(first + i));
    return out;
}

CInterfacePtr<murrin::ISoundBuffer> LoadedStatic(CTestSoundDevice& device, SStaticFixture& f) {
    auto buffer = device.Factory()->CreateBuffer(false);
    EXPECT_TRUE(buffer->Create(f.source.Get(), f.format.Get()));
    return buffer;
}

TEST(SoundStaticBuffer, OnePassThenStopsAndRewinds) {
    CTestSoundDevice device;
    auto f = IndexedSource(4410);  // 100 ms
    auto buffer = LoadedStatic(device, f);
    EXPECT_EQ(buffer->GetLength(), 100u);
    EXPECT_EQ(buffer->GetLoopCount(), 1);
    ASSERT_TRUE(buffer->Play());
    ASSERT_TRUE(WaitUntil([&] { return device.Playing() == 1; }));
    device.Advance(40);
    EXPECT_EQ(buffer->GetPosition(), 40u);
    EXPECT_TRUE(buffer->IsPlaying());
    device.Advance(70);
    ASSERT_TRUE(WaitUntil([&] { return !buffer->IsPlaying(); }));
    EXPECT_EQ(buffer->GetPosition(), 0u);
    EXPECT_EQ(MixedLeft(device, 0, 4410), Indices(1, 4410));
    EXPECT_EQ(MixedLeft(device, 4410, 100), std::vector<int16_t>(100, 0));
    // Played again: from the start.
    device.Output().ClearSamples();
    ASSERT_TRUE(buffer->Play());
    ASSERT_TRUE(WaitUntil([&] { return device.Playing() == 1; }));
    device.Advance(10);
    EXPECT_EQ(MixedLeft(device, 0, 441), Indices(1, 441));
}

TEST(SoundStaticBuffer, CountedLoopsRestartThePassOnItsEnd) {
    for (int32_t count : {3, -2}) {
        SCOPED_TRACE(count);
        CTestSoundDevice device;
        auto f = IndexedSource(2205);  // 50 ms
        auto buffer = LoadedStatic(device, f);
        buffer->SetLoopCount(count);
        ASSERT_TRUE(buffer->Play());
        const int passes = count > 0 ? count : 1;  // a negative count plays once
        for (int pass = 0; pass < passes; ++pass) {
            SCOPED_TRACE(pass);
            // Each pass restarts the position.
            ASSERT_TRUE(WaitUntil([&] { return device.Playing() == 1 && buffer->GetPosition() == 0; }));
            const size_t at = device.Output().Samples().size() / 2;
            device.Advance(50);  // the whole pass: its end notification
            EXPECT_EQ(MixedLeft(device, at, 2205), Indices(1, 2205));
            ASSERT_TRUE(WaitUntil([&] { return device.Playing() == 1 || !buffer->IsPlaying(); }));
        }
        ASSERT_TRUE(WaitUntil([&] { return !buffer->IsPlaying(); }));
        EXPECT_EQ(device.Playing(), 0u);
    }
}

TEST(SoundStaticBuffer, EndlessLoopPlaysUntilStop) {
    CTestSoundDevice device;
    auto f = IndexedSource(2205);
    auto buffer = LoadedStatic(device, f);
    buffer->SetLoopCount(0);
    ASSERT_TRUE(buffer->Play());
    ASSERT_TRUE(WaitUntil([&] { return device.Playing() == 1; }));
    device.Advance(180);
    EXPECT_EQ(buffer->GetPosition(), 180u);  // grows past the length
    EXPECT_EQ(MixedLeft(device, 2205 * 3, 10), Indices(1, 10));
    // Play while playing changes nothing.
    EXPECT_TRUE(buffer->Play());
    EXPECT_EQ(buffer->GetPosition(), 180u);
    EXPECT_TRUE(buffer->Stop());
    EXPECT_FALSE(buffer->IsPlaying());
    EXPECT_EQ(device.Playing(), 0u);
    EXPECT_EQ(buffer->GetPosition(), 0u);
}

// Once and in an endless loop: the play thread sleeps through both, and is
// woken by the buffer's answering stopping and starting again.
TEST(SoundStaticBuffer, StallsDoNotCountAsPlayTime) {
    for (int32_t loops : {1, 0}) {
        SCOPED_TRACE(loops);
        CTestSoundDevice device;
        auto f = IndexedSource(44100);
        auto buffer = LoadedStatic(device, f);
        buffer->SetLoopCount(loops);
        ASSERT_TRUE(buffer->Play());
        ASSERT_TRUE(WaitUntil([&] { return device.Playing() == 1; }));
        device.Advance(20);
        device.Output().SetDeviceLost(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        device.timer.now += 30;  // the buffer does not answer for 30 ms
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        device.Output().SetDeviceLost(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(buffer->GetPosition(), 20u);
        buffer->Stop();
    }
}

// A counted pass is given up 100 ms past its sound when its end never
// comes, timed by the clock; but a clock that jumped ahead of what the
// device played (the process stopped and continued: the output leaves the
// gap out as a pause), or a pass after one that started where the sound was
// sought to, is no pass run over: both play on to their ends.
TEST(SoundStaticBuffer, CountedPassesPlayWhatTheDevicePlaysWhateverTheClockDid) {
    struct SCase {
        const char* what;
        uint32_t frames;
        uint32_t seekMs;
        uint32_t firstMs;   // the first pass's play
        uint32_t secondMs;  // the second's, before
        uint32_t jumpMs;    // the clock alone
    };
    const SCase cases[] = {
        {"a jump of a minute in the second pass", 4410, 0, 100, 60, 60000},
        {"a second pass after a first sought to past the margin", 13230, 200, 100, 260, 0},
        {"a jump early in a second pass after a first sought to", 13230, 200, 100, 150, 60000},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTestSoundDevice device;
        auto f = IndexedSource(c.frames);
        auto buffer = LoadedStatic(device, f);
        const uint32_t length = c.frames / 441 * 10;
        if (c.seekMs) ASSERT_TRUE(buffer->Seek(c.seekMs));
        buffer->SetLoopCount(2);
        ASSERT_TRUE(buffer->Play());
        ASSERT_TRUE(WaitUntil([&] { return device.Playing() == 1; }));
        device.Advance(c.firstMs);  // the first pass's end
        ASSERT_TRUE(WaitUntil([&] { return device.Playing() == 1 && buffer->GetPosition() == 0; }));
        const size_t at = device.Output().Samples().size() / 2;
        device.Advance(c.secondMs);
        device.timer.now += c.jumpMs;
        // Past when the play thread looks again, its give-up due.
        std::this_thread::sleep_for(std::chrono::milliseconds(length + 300));
        EXPECT_TRUE(buffer->IsPlaying());
        device.Advance(length - c.secondMs);
        ASSERT_TRUE(WaitUntil([&] { return !buffer->IsPlaying(); }));
        EXPECT_EQ(MixedLeft(device, at, c.frames), Indices(1, static_cast<int>(c.frames)));
    }
}

TEST(SoundStaticBuffer, FillFailuresPlayNothing) {
    soundtest::CSoundCapture capture;  // also takes the no-device notice
    CTestSoundDevice device;
    // A source that holds no PCM at all, whatever it states, does not load.
    auto hollow = IndexedSource(0, 40000);
    auto nothing = device.Factory()->CreateBuffer(false);
    EXPECT_FALSE(nothing->Create(hollow.source.Get(), hollow.format.Get()));
    // A buffer that was never loaded: with a device Play refuses and says
    // so; without one the play thread ends as after a failed fill.
    auto empty = device.Factory()->CreateBuffer(false);
    EXPECT_FALSE(empty->Play());
    EXPECT_NE(capture.Log().find(messages::Text(messages::Id::SoundBufferPlayUnloaded)), std::string::npos);
    CInterfacePtr<murrin::ISoundBufferFactory> silent(new murrin::CDirectSound(&device.timer, nullptr));
    auto unloaded = silent->CreateBuffer(false);
    EXPECT_TRUE(unloaded->Play());
    EXPECT_TRUE(WaitUntil([&] { return !unloaded->IsPlaying(); }));
    // Unsupported formats and empty sources do not load.
    auto bad = IndexedSource(100);
    bad.format->SetSamplesPerSec(48000);
    EXPECT_FALSE(empty->Create(bad.source.Get(), bad.format.Get()));
    EXPECT_FALSE(empty->Create(nullptr, bad.format.Get()));
}

// A WAV whose data chunk states more than the file holds is made and played
// as far as its data goes: the ring is never sized from the claim.
TEST(SoundStaticBuffer, AStatedSizeIsBelievedOnlyAsFarAsTheDataGoes) {
    soundtest::CSoundCapture capture;
    struct SCase {
        int64_t stated;
    };
    // The data's own size, one frame past it, and the claim of a 48-byte
    // file (2 GiB and a mixer's largest buffer besides).
    for (const SCase& c : {SCase{-1}, SCase{404}, SCase{0x0FFFFFFC}, SCase{0x7FFFFF00}}) {
        SCOPED_TRACE(c.stated);
        CTestSoundDevice device;
        auto f = IndexedSource(100, c.stated);
        ASSERT_TRUE(f.source.IsValid());
        EXPECT_EQ(f.source->GetHeldSize(), 400u);
        auto buffer = device.Factory()->CreateBuffer(false);
        ASSERT_TRUE(buffer->Create(f.source.Get(), f.format.Get()));
        EXPECT_EQ(buffer->GetLength(), 2u);  // 100 frames
        ASSERT_TRUE(buffer->Play());
        ASSERT_TRUE(WaitUntil([&] { return device.Playing() == 1; }));
        device.Advance(10);
        ASSERT_TRUE(WaitUntil([&] { return !buffer->IsPlaying(); }));
        EXPECT_EQ(MixedLeft(device, 0, 100), Indices(1, 100));
        EXPECT_EQ(MixedLeft(device, 100, 100), std::vector<int16_t>(100, 0));
    }
}

TEST(SoundStaticBuffer, WithoutADevicePassesAreTimedByTheClock) {
    soundtest::CSoundCapture capture;
    CTestSoundDevice clockOnly;
    CInterfacePtr<murrin::ISoundBufferFactory> silent(new murrin::CDirectSound(&clockOnly.timer, nullptr));
    auto f = IndexedSource(4410);
    auto buffer = silent->CreateBuffer(false);
    ASSERT_TRUE(buffer->Create(f.source.Get(), f.format.Get()));
    buffer->SetLoopCount(2);
    ASSERT_TRUE(buffer->Play());
    // The clock creeps on until the pass (after its fill) has started.
    ASSERT_TRUE(WaitUntil([&] {
        if (buffer->GetPosition() > 0) return true;
        clockOnly.timer.now += 1;
        return false;
    }));
    clockOnly.timer.now += 60 - buffer->GetPosition();
    EXPECT_TRUE(WaitUntil([&] { return buffer->GetPosition() == 60; })) << buffer->GetPosition();
    clockOnly.timer.now += 40;  // the first pass's end
    EXPECT_TRUE(WaitUntil([&] { return buffer->GetPosition() == 0; }));
    EXPECT_TRUE(buffer->IsPlaying());
    clockOnly.timer.now += 100;  // the second's
    EXPECT_TRUE(WaitUntil([&] { return !buffer->IsPlaying(); }));
    EXPECT_TRUE(buffer->Seek(50));
}

TEST(SoundStaticBuffer, VolumeAndSeek) {
    CTestSoundDevice device;
    auto f = IndexedSource(4410);
    auto buffer = LoadedStatic(device, f);
    EXPECT_TRUE(buffer->SetVolume(0.5f));
    EXPECT_FLOAT_EQ(buffer->GetVolume(), 0.5f);
    EXPECT_TRUE(buffer->Seek(50));  // frame 2205
    buffer->SetLoopCount(0);
    ASSERT_TRUE(buffer->Play());
    ASSERT_TRUE(WaitUntil([&] { return device.Playing() == 1; }));
    device.Advance(10);
    const auto left = MixedLeft(device, 0, 2);
    EXPECT_EQ(left[0], 1103);  // (2205 + 1) at -602 hundredths of a decibel
    EXPECT_FALSE(buffer->SetLoopRange(0, 10));
    EXPECT_FALSE(buffer->Pause());
    EXPECT_FALSE(buffer->Resume());
    EXPECT_FALSE(buffer->IsPaused());
    buffer->Stop();
}

}  // namespace

namespace {

// One second of stereo noise as Ogg Vorbis: several pages.
std::vector<uint8_t> NoiseOggSecond() {
    std::vector<int16_t> signal(44100 * 2);
    uint32_t noise = 4242;
    for (auto& v : signal) {
        noise = noise * 1103515245u + 12345u;
        v = static_cast<int16_t>(static_cast<int32_t>((noise >> 16) % 16001) - 8000);
    }
    return soundtools::MakeOgg(signal, 2, 44100);
}

}  // namespace

// An Ogg whose last page states more than it decodes to (but no more than
// its packets could hold) plays what it decodes and ends there: the ring
// made for the stated length is cut to the sound once it is filled.
TEST(SoundStaticBuffer, AnOggEndsWhereItsDecodedSoundEnds) {
    const auto honest = NoiseOggSecond();
    ASSERT_FALSE(honest.empty());
    CInterfacePtr<murrin::CWaveFormat> format(new murrin::CWaveFormat());
    const auto claim = soundtools::OggWithLastGranule(honest, int64_t{44100} * 60 * 25);
    auto probe = murrin::CreateSoundData(claim.data(), static_cast<uint32_t>(claim.size()), format.Get());
    ASSERT_TRUE(probe.IsValid());
    const uint32_t held = probe->GetHeldSize();
    ASSERT_GT(held, 44100u * 4 * 11 / 10);
    const auto forged = soundtools::OggWithLastGranule(honest, held / 4);
    auto source = murrin::CreateSoundData(forged.data(), static_cast<uint32_t>(forged.size()), format.Get());
    ASSERT_TRUE(source.IsValid());
    CTestSoundDevice device;
    auto buffer = device.Factory()->CreateBuffer(false);
    ASSERT_TRUE(buffer->Create(source.Get(), format.Get()));
    // Made for the stated length; the fill, on a thread of its own, cuts it
    // to the decoded second (and at most a block more) once it has read it
    // all, which may already be done.
    const uint32_t made = buffer->GetLength();
    EXPECT_TRUE(made == held / 4 * 1000 / 44100 || made <= 1100u) << made;
    ASSERT_TRUE(buffer->Play());
    ASSERT_TRUE(WaitUntil([&] { return device.Playing() == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return buffer->GetLength() <= 1100u; })) << buffer->GetLength();
    EXPECT_GE(buffer->GetLength(), 1000u);
    device.Advance(1150);
    EXPECT_TRUE(WaitUntil([&] { return !buffer->IsPlaying(); }));
}

// On the runtime's virtual clock a play without a device sleeps to its
// pass's end: each pass restarts at the step that reaches it, and the last
// ends there, not a step later.
TEST(SoundStaticBuffer, WithoutADeviceEachPassEndsAtTheStepThatReachesIt) {
    soundtest::CSoundCapture capture;  // the no-device notice
    for (int32_t loops : {1, 3}) {
        SCOPED_TRACE(loops);
        soundtest::CVirtualClockSound sound;
        CInterfacePtr<murrin::ISoundBufferFactory> silent(new murrin::CDirectSound(&sound.timer, nullptr));
        auto f = IndexedSource(4410);  // 100 ms
        auto buffer = silent->CreateBuffer(false);
        ASSERT_TRUE(buffer->Create(f.source.Get(), f.format.Get()));
        buffer->SetLoopCount(loops);
        ASSERT_TRUE(buffer->Play());
        sound.Run(0);  // the fill, and the first pass starts now
        for (int32_t pass = 0; pass < loops; ++pass) {
            SCOPED_TRACE(pass);
            sound.Run(50);
            EXPECT_EQ(buffer->GetPosition(), 50u);
            sound.Run(40);
            EXPECT_EQ(buffer->GetPosition(), 90u);
            EXPECT_TRUE(buffer->IsPlaying());
            sound.Run(10);
            if (pass + 1 < loops) EXPECT_EQ(buffer->GetPosition(), 0u);
        }
        EXPECT_FALSE(buffer->IsPlaying());
        EXPECT_EQ(sound.StepTimeouts(), 0u);
    }
}

// Without a device a pass of a sound shorter than a millisecond lasts one
// on the clock: it does not end the moment it starts, and a count of a
// million passes keeps the play thread asleep between ticks rather than
// working through them all at once.
TEST(SoundStaticBuffer, WithoutADeviceAPassShorterThanAMillisecondLastsOne) {
    soundtest::CSoundCapture capture;  // the no-device notice
    struct SCase {
        uint32_t frames;
        int32_t loops;
        uint32_t endsAtMs;  // 0: not within the few milliseconds looked at
    };
    constexpr uint32_t kLooked = 6;
    for (const SCase& c : {SCase{4, 1, 1}, SCase{1, 3, 3}, SCase{4, 1000000, 0}}) {
        SCOPED_TRACE(c.loops);
        soundtest::CVirtualClockSound sound;
        CInterfacePtr<murrin::ISoundBufferFactory> silent(new murrin::CDirectSound(&sound.timer, nullptr));
        auto f = IndexedSource(c.frames);
        auto buffer = silent->CreateBuffer(false);
        ASSERT_TRUE(buffer->Create(f.source.Get(), f.format.Get()));
        buffer->SetLoopCount(c.loops);
        ASSERT_TRUE(buffer->Play());
        sound.Run(0);  // the fill, and the first pass starts now
        for (uint32_t ms = 0; ms < kLooked; ++ms) {
            SCOPED_TRACE(ms);
            EXPECT_EQ(buffer->IsPlaying(), c.endsAtMs == 0 || ms < c.endsAtMs);
            EXPECT_EQ(buffer->GetPosition(), 0u);
            sound.Run(1);
        }
        buffer->Stop();
        EXPECT_EQ(sound.StepTimeouts(), 0u);
    }
}
