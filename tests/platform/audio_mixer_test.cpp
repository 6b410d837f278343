#include "platform/audio/audio_device.h"
#include "platform/audio/mixer.h"
#include "platform/proc/clock.h"
#include "support/audio_analysis.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

namespace {

using platform::audio::CAudioDevice;
using platform::audio::CSecondaryBuffer;
using platform::audio::SPcmFormat;

// A buffer holding exactly the given bytes.
std::shared_ptr<CSecondaryBuffer> MixerBufferWith(CAudioDevice& device, const SPcmFormat& format,
                                                  const std::vector<uint8_t>& bytes) {
    auto buffer = device.CreateBuffer(format, static_cast<uint32_t>(bytes.size()));
    if (!buffer) return nullptr;
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    EXPECT_TRUE(buffer->Lock(0, static_cast<uint32_t>(bytes.size()), &p1, &n1, &p2, &n2));
    std::memcpy(p1, bytes.data(), n1);
    EXPECT_EQ(n2, 0u);
    EXPECT_TRUE(buffer->Unlock());
    return buffer;
}

std::vector<uint8_t> BytesOf16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out(samples.size() * 2);
    std::memcpy(out.data(), samples.data(), out.size());
    return out;
}

struct SMixerConversionCase {
    const char* name;
    SPcmFormat format;
    std::vector<uint8_t> bytes;
    std::vector<int16_t> expected;  // interleaved stereo at 44100 Hz
};

TEST(AudioMixer, ConvertsEveryFormatToStereo16) {
    const std::vector<SMixerConversionCase> cases = {
        {"16-bit stereo", {2, 44100, 16}, BytesOf16({1000, -2000, 32767, -32768}), {1000, -2000, 32767, -32768}},
        {"16-bit mono", {1, 44100, 16}, BytesOf16({1234, -4321}), {1234, 1234, -4321, -4321}},
        // Unsigned 8-bit data is centred on 128, scaled by 256.
        {"8-bit mono", {1, 44100, 8}, {0x80, 0xFF, 0x00, 0x81}, {0, 0, 32512, 32512, -32768, -32768, 256, 256}},
        {"8-bit stereo", {2, 44100, 8}, {0x90, 0x70, 0x80, 0xC0}, {4096, -4096, 0, 16384}},
        // Half the rate: every source frame, then the midpoint to the next.
        {"16-bit mono 22050", {1, 22050, 16}, BytesOf16({0, 1000, 3000, 3000}),
         {0, 0, 500, 500, 1000, 1000, 2000, 2000, 3000, 3000, 3000, 3000}},
        {"8-bit stereo 22050", {2, 22050, 8}, {0x80, 0x80, 0x90, 0x70, 0x80, 0x80},
         {0, 0, 2048, -2048, 4096, -4096, 2048, -2048}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = CAudioDevice::OpenForTest();
        auto buffer = MixerBufferWith(*device, c.format, c.bytes);
        ASSERT_TRUE(buffer);
        ASSERT_TRUE(buffer->Play(false));
        device->TestOutput()->Advance(static_cast<uint32_t>(c.expected.size() / 2));
        EXPECT_EQ(device->TestOutput()->Samples(), c.expected);
    }
}

TEST(AudioMixer, ResamplingKeepsItsStateAcrossMixCalls) {
    // A 22050 Hz ramp mixed in one call and in calls of 7 frames, looping
    // across the ring's wrap, must give the same samples.
    std::vector<int16_t> ramp;
    for (int i = 0; i < 101; ++i) ramp.push_back(static_cast<int16_t>(i * 300 - 15000));
    const SPcmFormat format{1, 22050, 16};
    auto whole = CAudioDevice::OpenForTest();
    auto pieces = CAudioDevice::OpenForTest();
    auto a = MixerBufferWith(*whole, format, BytesOf16(ramp));
    auto b = MixerBufferWith(*pieces, format, BytesOf16(ramp));
    a->Play(true);
    b->Play(true);
    whole->TestOutput()->Advance(700);
    for (int i = 0; i < 100; ++i) pieces->TestOutput()->Advance(7);
    EXPECT_EQ(whole->TestOutput()->Samples(), pieces->TestOutput()->Samples());
    // Across the wrap the midpoint runs from the last frame back to the first.
    const auto& s = whole->TestOutput()->Samples();
    EXPECT_EQ(s[2 * 200], 15000);
    EXPECT_EQ(s[2 * 201], 0);  // (15000 + -15000) / 2
    EXPECT_EQ(s[2 * 202], -15000);
}

// The mixer takes several frames at once where it can: mixed in one long
// call or in calls of three frames, every 16-bit layout gives the same
// samples, down to the rounding of halves and the clipping of loud sums.
TEST(AudioMixer, LongAndShortMixesGiveTheSameSamples) {
    const SPcmFormat formats[] = {{2, 44100, 16}, {1, 44100, 16}, {1, 22050, 16}, {2, 22050, 16}};
    for (const SPcmFormat& format : formats) {
        SCOPED_TRACE(std::to_string(format.channels) + " channels at " + std::to_string(format.samplesPerSec));
        std::vector<int16_t> samples(size_t{format.channels} * 777);
        uint32_t seed = 12345;
        for (size_t i = 0; i < samples.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            // Loud noise, and runs of small odd values whose midpoints fall
            // on halves.
            samples[i] = i % 64 < 32 ? static_cast<int16_t>(seed >> 16) : static_cast<int16_t>(int(i % 5) - 2);
        }
        std::vector<int16_t> mixes[2];
        for (int way = 0; way < 2; ++way) {
            auto device = CAudioDevice::OpenForTest();
            auto loud = MixerBufferWith(*device, format, BytesOf16(samples));
            auto quiet = MixerBufferWith(*device, format, BytesOf16(samples));
            quiet->SetVolume(-602);
            loud->Play(true);
            quiet->Play(true);
            if (way == 0) {
                device->TestOutput()->Advance(1000);
            } else {
                for (int i = 0; i < 333; ++i) device->TestOutput()->Advance(3);
                device->TestOutput()->Advance(1);
            }
            mixes[way] = device->TestOutput()->Samples();
        }
        EXPECT_EQ(mixes[0], mixes[1]);
    }
}

TEST(AudioMixer, VolumeGainsAndClipping) {
    struct SGainCase {
        int32_t volume;
        int16_t in;
        int16_t expected;
    };
    const SGainCase cases[] = {
        {0, 10000, 10000},
        {-602, 10000, 5000},   // 10^(-602/2000) = 0.50003
        {-2000, 10000, 1000},  // 0.1
        {-6000, 30000, 30},    // 0.001
        {-10000, 32767, 0},    // exact silence
        {-20000, 32767, 0},    // clamped to -10000
        {500, 10000, 10000},   // no gain above full
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        auto device = CAudioDevice::OpenForTest();
        auto buffer = MixerBufferWith(*device, {1, 44100, 16}, BytesOf16({c.in}));
        buffer->SetVolume(c.volume);
        buffer->Play(false);
        device->TestOutput()->Advance(1);
        EXPECT_EQ(device->TestOutput()->Samples()[0], c.expected);
    }
    // Two loud voices saturate rather than wrap.
    auto device = CAudioDevice::OpenForTest();
    auto up = MixerBufferWith(*device, {1, 44100, 16}, BytesOf16({30000}));
    auto down = MixerBufferWith(*device, {1, 44100, 16}, BytesOf16({-30000}));
    auto up2 = MixerBufferWith(*device, {1, 44100, 16}, BytesOf16({30000}));
    up->Play(false);
    up2->Play(false);
    device->TestOutput()->Advance(1);
    EXPECT_EQ(device->TestOutput()->Samples()[0], 32767);
    up->Play(false);
    down->Play(false);
    device->TestOutput()->Advance(1);
    EXPECT_EQ(device->TestOutput()->Samples()[2], 0);
}

TEST(AudioMixer, SinglePlayEndsRewindsAndNotifies) {
    auto device = CAudioDevice::OpenForTest();
    auto buffer = MixerBufferWith(*device, {1, 44100, 16}, BytesOf16({100, 200, 300, 400}));
    int ends = 0;
    buffer->SetStopNotification([&] { ++ends; });
    buffer->Play(false);
    device->TestOutput()->Advance(6);
    const std::vector<int16_t> expected = {100, 100, 200, 200, 300, 300, 400, 400, 0, 0, 0, 0};
    EXPECT_EQ(device->TestOutput()->Samples(), expected);
    EXPECT_EQ(ends, 1);
    uint32_t status = 99, play = 99, write = 99;
    EXPECT_TRUE(buffer->GetStatus(&status));
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(buffer->GetCurrentPosition(&play, &write));
    EXPECT_EQ(play, 0u);
    // Looping plays on past the end and raises nothing.
    buffer->Play(true);
    device->TestOutput()->Advance(10);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(buffer->GetStatus(&status));
    EXPECT_EQ(status, platform::audio::kStatusPlaying | platform::audio::kStatusLooping);
    EXPECT_TRUE(buffer->GetCurrentPosition(&play, &write));
    EXPECT_EQ(play, 2u * 2u);  // 10 frames into a 4-frame ring
}

TEST(AudioMixer, StopRaisesTheNotificationBeforeItReturns) {
    auto device = CAudioDevice::OpenForTest();
    auto buffer = MixerBufferWith(*device, {2, 44100, 16}, BytesOf16(std::vector<int16_t>(400, 7)));
    std::atomic<int> ends{0};
    buffer->SetStopNotification([&] { ++ends; });
    buffer->Stop();  // not playing: nothing to raise
    EXPECT_EQ(ends.load(), 0);
    buffer->Play(true);
    device->TestOutput()->Advance(10);
    buffer->Stop();
    EXPECT_EQ(ends.load(), 1);
    uint32_t play = 0, write = 0;
    buffer->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 40u);  // stopped where it was
    device->TestOutput()->Advance(5);
    const auto& s = device->TestOutput()->Samples();
    EXPECT_EQ(s[2 * 12], 0);
}

TEST(AudioMixer, CursorsAndLockRegions) {
    auto device = CAudioDevice::OpenForTest();
    // One second at 22050 Hz, 16-bit stereo: 88200 bytes.
    auto buffer = device->CreateBuffer({2, 22050, 16}, 88200);
    ASSERT_TRUE(buffer);
    buffer->Play(true);
    device->TestOutput()->Advance(441);  // 10 ms = 220.5 source frames
    uint32_t play = 0, write = 0;
    ASSERT_TRUE(buffer->GetCurrentPosition(&play, &write));
    EXPECT_EQ(play, 220u * 4u);
    EXPECT_EQ(write, 221u * 4u);  // rounded up to the frame still being read
    void *p1, *p2;
    uint32_t n1, n2;
    ASSERT_TRUE(buffer->Lock(88000, 1000, &p1, &n1, &p2, &n2));
    EXPECT_EQ(n1, 200u);
    EXPECT_EQ(n2, 800u);
    EXPECT_NE(p2, nullptr);
    buffer->Unlock();
    EXPECT_FALSE(buffer->Lock(88200, 4, &p1, &n1, &p2, &n2));
    EXPECT_FALSE(buffer->Lock(0, 88204, &p1, &n1, &p2, &n2));
    // Formats the mixer cannot play, and sizes that are not whole frames.
    EXPECT_FALSE(device->CreateBuffer({2, 48000, 16}, 4000));
    EXPECT_FALSE(device->CreateBuffer({3, 44100, 16}, 6000));
    EXPECT_FALSE(device->CreateBuffer({2, 44100, 24}, 6000));
    EXPECT_FALSE(device->CreateBuffer({2, 44100, 16}, 6001));
    EXPECT_FALSE(device->CreateBuffer({2, 44100, 16}, 0));
}

// Writes one 16-bit value into every sample of a locked region.
void FillLockedWith(CSecondaryBuffer& buffer, uint32_t offset, uint32_t bytes, int16_t value, bool secondToo = true) {
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    ASSERT_TRUE(buffer.Lock(offset, bytes, &p1, &n1, &p2, &n2));
    ASSERT_EQ(n1 + n2, bytes);
    std::fill_n(static_cast<int16_t*>(p1), n1 / 2, value);
    if (secondToo && p2) std::fill_n(static_cast<int16_t*>(p2), n2 / 2, value);
}

// A playing ring's locked bytes are heard from Unlock on, the bytes the
// owner leaves alone keep what they held, and a ring locked in place and
// started before Unlock is silent until then.
TEST(AudioMixer, LockedBytesAreHeardFromUnlock) {
    auto device = CAudioDevice::OpenForTest();
    auto* out = device->TestOutput();
    const auto heardNext = [out](uint32_t frames) {
        out->ClearSamples();
        out->Advance(frames);
        return out->Samples();
    };
    // 8 frames of 16-bit mono at the mixing rate: the mix is the ring.
    auto buffer = MixerBufferWith(*device, {1, 44100, 16}, BytesOf16(std::vector<int16_t>(8, 100)));
    ASSERT_TRUE(buffer);
    ASSERT_TRUE(buffer->Play(true));
    FillLockedWith(*buffer, 0, 16, 200);
    EXPECT_EQ(heardNext(8), std::vector<int16_t>(16, 100)) << "before Unlock";
    ASSERT_TRUE(buffer->Unlock());
    EXPECT_EQ(heardNext(8), std::vector<int16_t>(16, 200)) << "after Unlock";
    // Across the wrap, only the first region written: frames 6 and 7.
    FillLockedWith(*buffer, 12, 8, 300, false);
    ASSERT_TRUE(buffer->Unlock());
    const std::vector<int16_t> partly = {200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 300, 300, 300, 300};
    EXPECT_EQ(heardNext(8), partly) << "partly written";

    ASSERT_TRUE(buffer->Stop());
    ASSERT_TRUE(buffer->SetCurrentPosition(0));
    FillLockedWith(*buffer, 0, 16, 400);
    ASSERT_TRUE(buffer->Play(true));
    EXPECT_EQ(heardNext(4), std::vector<int16_t>(8, 0)) << "started while written in place";
    ASSERT_TRUE(buffer->Unlock());
    EXPECT_EQ(heardNext(4), std::vector<int16_t>(8, 400)) << "after that Unlock";
}

// A thread refills a playing ring, late on purpose (the region it writes is
// the one being mixed), while the output mixes it: every sample heard is one
// whole value written, and the last refill is heard once it is unlocked.
TEST(AudioMixer, RefillingAPlayingRingWhileItIsMixed) {
    auto device = CAudioDevice::OpenForTest();
    auto* out = device->TestOutput();
    constexpr uint32_t kFrames = 441;  // 10 ms of 16-bit stereo
    auto buffer = MixerBufferWith(*device, {2, 44100, 16}, BytesOf16(std::vector<int16_t>(2 * kFrames, 500)));
    ASSERT_TRUE(buffer);
    ASSERT_TRUE(buffer->Play(true));
    constexpr int16_t kRefills = 200;
    std::thread writer([&] {
        for (int16_t k = 1; k <= kRefills; ++k) {
            uint32_t play = 0;
            buffer->GetCurrentPosition(&play, nullptr);
            // The whole ring from the play cursor on, across the wrap.
            FillLockedWith(*buffer, play, kFrames * 4, static_cast<int16_t>(1000 + k));
            buffer->Unlock();
        }
    });
    for (int i = 0; i < 400; ++i) out->Advance(kFrames / 3);
    writer.join();
    for (int16_t s : out->Samples())
        ASSERT_TRUE(s == 500 || (s > 1000 && s <= 1000 + kRefills)) << s;
    out->ClearSamples();
    out->Advance(kFrames);
    EXPECT_EQ(out->Samples(), std::vector<int16_t>(2 * kFrames, 1000 + kRefills));
}

TEST(AudioMixer, LostDeviceFailsStatusOnly) {
    auto device = CAudioDevice::OpenForTest();
    auto buffer = device->CreateBuffer({1, 44100, 16}, 100);
    uint32_t status = 0;
    device->TestOutput()->SetDeviceLost(true);
    EXPECT_FALSE(buffer->GetStatus(&status));
    EXPECT_TRUE(buffer->Play(false));
    device->TestOutput()->SetDeviceLost(false);
    EXPECT_TRUE(buffer->GetStatus(&status));
    EXPECT_EQ(status, platform::audio::kStatusPlaying);
}

// An owner that times its play sleeps until the answering changes: each
// change raises the notification once, on every buffer that asked for it,
// and a state set again raises nothing.
TEST(AudioMixer, LostDeviceTellsEachChangeOfStatus) {
    auto device = CAudioDevice::OpenForTest();
    auto first = device->CreateBuffer({1, 44100, 16}, 100);
    auto second = device->CreateBuffer({2, 44100, 16}, 100);
    auto silent = device->CreateBuffer({2, 44100, 16}, 100);  // never asks
    int firstTold = 0, secondTold = 0;
    bool answeredWhenTold = true;
    first->SetStatusNotification([&] {
        ++firstTold;
        uint32_t status = 0;
        answeredWhenTold = first->GetStatus(&status);
    });
    second->SetStatusNotification([&] { ++secondTold; });
    struct SStep {
        bool lost;
        int told;  // each buffer's count after the step
        bool answered;
    };
    for (const SStep& step : {SStep{false, 0, true}, SStep{true, 1, false}, SStep{true, 1, false},
                              SStep{false, 2, true}, SStep{false, 2, true}}) {
        device->TestOutput()->SetDeviceLost(step.lost);
        EXPECT_EQ(firstTold, step.told);
        EXPECT_EQ(secondTold, step.told);
        EXPECT_EQ(answeredWhenTold, step.answered);
    }
    // A buffer given back is not told.
    first->SetStatusNotification(nullptr);
    second.reset();
    device->TestOutput()->SetDeviceLost(true);
    EXPECT_EQ(firstTold, 2);
    EXPECT_EQ(secondTold, 2);
}

TEST(AudioMixer, HeardLaterCursorNeverPassesTheReadPosition) {
    auto device = CAudioDevice::OpenForTest();
    auto buffer = device->CreateBuffer({2, 44100, 16}, 176400);
    device->Mixer().SetHeardLater(true);
    buffer->Play(true);
    uint32_t lastPlay = 0;
    for (int i = 0; i < 20; ++i) {
        device->TestOutput()->Advance(1024);
        uint32_t play = 0, write = 0;
        buffer->GetCurrentPosition(&play, &write);
        EXPECT_LE(play, write);
        EXPECT_GE(play, lastPlay);
        EXPECT_GE(play + 1024u * 4u, write);  // within the last mix
        lastPlay = play;
    }
}

// A tone through the clock output on the virtual clock: the file holds
// exactly the clock's time of mix, at the tone's frequency and level.
TEST(AudioMixer, ClockOutputWritesTheMixAsWav) {
    testsupport::CTempDir dir;
    const std::string path = dir.Native("mix.wav");
    platform::clock::SetVirtual(true, 1000);
    {
        auto device = CAudioDevice::OpenClocked(path);
        std::vector<int16_t> tone(44100);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<int16_t>(std::lround(8000 * std::sin(2 * std::numbers::pi * 441.0 * i / 44100.0)));
        auto buffer = MixerBufferWith(*device, {1, 44100, 16}, BytesOf16(tone));
        buffer->SetVolume(-602);
        buffer->Play(true);
        for (int i = 0; i < 30; ++i) platform::clock::Advance(10);
        platform::clock::Sleep(200);
    }
    platform::clock::SetVirtual(false);
    testaudio::SWavPcm wav;
    ASSERT_TRUE(testaudio::ReadWavFile(path, wav));
    EXPECT_EQ(wav.channels, 2u);
    EXPECT_EQ(wav.samplesPerSec, 44100u);
    ASSERT_EQ(wav.samples.size(), 2u * 22050u);  // 500 ms of the clock
    for (uint32_t channel = 0; channel < 2; ++channel) {
        const auto samples = testaudio::ChannelOf(wav.samples, 2, channel);
        EXPECT_EQ(testaudio::DominantFrequency(samples, 44100, 300, 600, 1), 441);
        EXPECT_NEAR(testaudio::SineAmplitude(samples), 4000, 10);
    }
}

}  // namespace

namespace {

struct SClockJumpCase {
    uint64_t jumpMs;
    // What the mix holds of the step that ends 10 ms past the jump.
    uint64_t mixedOfTheStepMs;
};

// The clock jumping ahead (the process stopped and continued) is heard as a
// pause: the clock output mixes at most 250 ms of the step that follows, the
// rest left out, and the sound goes on unbroken from where it stood.
TEST(AudioMixer, ClockOutputLeavesOutAJumpOfTheClockAsAPause) {
    const std::vector<SClockJumpCase> cases = {
        {0, 10}, {200, 210}, {240, 250}, {250, 250}, {5000, 250}, {600000, 250},
    };
    std::vector<int16_t> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(std::lround(8000 * std::sin(2 * std::numbers::pi * 441.0 * i / 44100.0)));
    for (const SClockJumpCase& c : cases) {
        SCOPED_TRACE(c.jumpMs);
        testsupport::CTempDir dir;
        const std::string path = dir.Native("mix.wav");
        platform::clock::SetVirtual(true, 1000);
        {
            auto device = CAudioDevice::OpenClocked(path);
            auto buffer = MixerBufferWith(*device, {1, 44100, 16}, BytesOf16(tone));
            buffer->SetVolume(-602);
            buffer->Play(true);
            platform::clock::Advance(100);
            platform::clock::SetVirtual(true, 1100 + c.jumpMs);
            platform::clock::Advance(10);
            platform::clock::Advance(100);
        }
        platform::clock::SetVirtual(false);
        testaudio::SWavPcm wav;
        ASSERT_TRUE(testaudio::ReadWavFile(path, wav));
        ASSERT_EQ(wav.samples.size(), 2 * (100 + c.mixedOfTheStepMs + 100) * 441 / 10);
        const auto left = testaudio::ChannelOf(wav.samples, 2, 0);
        EXPECT_EQ(testaudio::DominantFrequency(left, 44100, 300, 600, 1), 441);
        EXPECT_NEAR(testaudio::SineAmplitude(left), 4000, 10);
    }
}

}  // namespace
