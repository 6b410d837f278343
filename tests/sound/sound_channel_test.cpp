/*
 * Tests the fade curves, and then the channel that uses them to move its buffer's volume over
 * time. Time moves only when a test advances it, so a volume can be predicted for a given moment.
 * Most tests read the buffer's volume and playing state, while the virtual clock test compares the
 * mixed samples with the curve itself. The last test covers loads that fail.
 */
#include <cmath>
#include <memory>

#include "sound/sound_channel.h"
#include "sound/sound_engine_fixtures.h"

#include <gtest/gtest.h>

namespace {

using soundenginetest::ToneWav;
using soundenginetest::VolumeNear;
using soundtest::CTestSoundDevice;
using soundtest::WaitUntil;

TEST(SoundFadeCurve, ValuesAtQuarters) {
    struct SCase {
        int curve;
        float at25, at50, at75;
    };
    // Sample values follow simple shapes: curve 2 fits 1 - (1 - t)^2, so 0.25 gives 0.4375, and
    // curve 5 fits (1 - cos(pi t)) / 2. Number 9 is no known curve and has the linear values of
    // curve 0.
    const SCase cases[] = {
        {0, 0.25f, 0.5f, 0.75f},
        {1, 0.0410974f, 0.0990210f, 0.1980421f},
        {2, 0.4375f, 0.75f, 0.9375f},
        {3, 0.6906790f, 0.9090909f, 0.9781588f},
        {4, 0.0761205f, 0.2928932f, 0.6173166f},
        {5, 0.1464466f, 0.5f, 0.8535534f},
        {6, 0.1339746f, 0.2928932f, 0.5f},
        {7, 0.7345827f, 0.9565290f, 0.9946601f},
        {9, 0.25f, 0.5f, 0.75f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.curve);
        EXPECT_NEAR(murrin::FadeCurve(c.curve, 0.25f), c.at25, 1e-5);
        EXPECT_NEAR(murrin::FadeCurve(c.curve, 0.5f), c.at50, 1e-5);
        EXPECT_NEAR(murrin::FadeCurve(c.curve, 0.75f), c.at75, 1e-5);
        // The ends are compared exactly. Curve 1 fits -ln(1 - t) / 7, which has no finite value at
        // 1.0, yet must still give 1.
        EXPECT_EQ(murrin::FadeCurve(c.curve, 0.0f), 0.0f);
        EXPECT_EQ(murrin::FadeCurve(c.curve, 1.0f), 1.0f);
    }
    // The two early pieces of curve 7, and curve 1 passing 1.0 at the very end.
    EXPECT_NEAR(murrin::FadeCurve(7, 0.03f), 0.00567f, 1e-6);
    EXPECT_NEAR(murrin::FadeCurve(7, 0.1f), 0.275f, 1e-6);
    // By that formula 0.9995 gives about 1.086.
    EXPECT_GT(murrin::FadeCurve(1, 0.9995f), 1.0f);
}

struct SChannelFixture {
    SChannelFixture() : channel(device.Factory()->CreateBuffer(false), &device.timer, false) {
        const auto wav = ToneWav(2000);
        EXPECT_TRUE(channel.Load(wav.data(), static_cast<uint32_t>(wav.size()), ""));
    }
    murrin::ISoundBuffer* Buffer() { return channel.Buffer(); }

    // Members are built in this order, and the channel's initializer uses the device, so the
    // device has to stay declared before it.
    soundtest::CSoundCapture capture;
    CTestSoundDevice device;
    murrin::CSoundChannel channel;
};

TEST(SoundChannel, ImmediateFadesClampAndStop) {
    SChannelFixture f;
    EXPECT_EQ(f.channel.GetGroup(), 2);
    ASSERT_TRUE(f.channel.Play());
    EXPECT_TRUE(f.channel.FadeTo(1.5f, 0, false, 0));
    EXPECT_EQ(f.Buffer()->GetVolume(), 1.0f);
    EXPECT_TRUE(f.channel.FadeTo(-0.2f, 0, false, 0));
    EXPECT_EQ(f.Buffer()->GetVolume(), 0.0f);
    EXPECT_TRUE(f.Buffer()->IsPlaying());
    // With the stop flag set the target volume is still applied, although the buffer stops at
    // once.
    EXPECT_TRUE(f.channel.FadeTo(0.4f, 0, true, 0));
    EXPECT_NEAR(f.Buffer()->GetVolume(), 0.4f, 1e-6);
    EXPECT_FALSE(f.Buffer()->IsPlaying());
    EXPECT_FALSE(f.channel.IsFading());
}

TEST(SoundChannel, TimedFadeFollowsTheClockAndAnUnknownCurveIsLinear) {
    SChannelFixture f;
    ASSERT_TRUE(f.channel.FadeTo(1.0f, 0, false, 0));
    ASSERT_TRUE(f.channel.Play());
    ASSERT_TRUE(f.channel.FadeTo(0.0f, 100, false, 9));
    EXPECT_NE(f.capture.Log().find("(9)"), std::string::npos);
    EXPECT_TRUE(f.channel.IsFading());
    f.device.Advance(50);
    EXPECT_TRUE(VolumeNear(f.Buffer(), 0.5f));
    f.device.Advance(25);
    EXPECT_TRUE(VolumeNear(f.Buffer(), 0.25f));
    // Brings the total to 105 ms, past the end of the 100 ms fade. The end may be handled slightly
    // later, hence the wait. Without the stop flag the buffer goes on playing at volume 0.
    f.device.Advance(30);
    ASSERT_TRUE(WaitUntil([&] { return !f.channel.IsFading(); }));
    EXPECT_EQ(f.Buffer()->GetVolume(), 0.0f);
    EXPECT_TRUE(f.Buffer()->IsPlaying());
}

TEST(SoundChannel, ANewFadeStopsTheOldOneWhichStillStopsItsBuffer) {
    SChannelFixture f;
    ASSERT_TRUE(f.channel.FadeTo(1.0f, 0, false, 0));
    ASSERT_TRUE(f.channel.Play());
    ASSERT_TRUE(f.channel.FadeTo(0.0f, 1000, true, 0));
    f.device.Advance(500);
    ASSERT_TRUE(VolumeNear(f.Buffer(), 0.5f));
    // The fade-out ends early: its stop at the end still happens.
    ASSERT_TRUE(f.channel.FadeTo(1.0f, 200, false, 0));
    EXPECT_FALSE(f.Buffer()->IsPlaying());
    f.device.Advance(100);
    // The new fade starts from the 0.5 where the old one was cut off, not from its target of 0.
    // Halfway to 1.0 that makes 0.75, and the volume moves even though the buffer has stopped.
    EXPECT_TRUE(VolumeNear(f.Buffer(), 0.75f));
    EXPECT_TRUE(f.channel.StopFade());
    EXPECT_FALSE(f.channel.IsFading());
    const float held = f.Buffer()->GetVolume();
    // These 100 ms would have completed the fade to 1.0, so an unchanged volume shows that it was
    // really dropped.
    f.device.Advance(100);
    EXPECT_EQ(f.Buffer()->GetVolume(), held);
}

// On the virtual clock the fade takes a step at every step of the clock,
// before that step's sound is mixed: a level sound fades out along the
// curve in 10 ms stairs, the same on every run, and the stop at its end
// comes before the next step.
TEST(SoundChannel, OnTheVirtualClockAFadeIsHeardAtEveryStepOfItsCurve) {
    soundtest::CVirtualClockSound sound;
    murrin::CSoundChannel channel(sound.Factory()->CreateBuffer(true), &sound.timer, true);
    soundtools::SWavSpec level;
    // Four bytes a frame make this two seconds, longer than the 1300 ms run, so silence at the end
    // can come only from the fade's stop.
    level.pcm.resize(size_t{44100} * 4 * 2);
    for (size_t i = 0; i < level.pcm.size(); i += 2) level.pcm[i + 1] = 0x50;  // 20480
    const auto wav = soundtools::MakeWav(level);
    ASSERT_TRUE(channel.Load(wav.data(), static_cast<uint32_t>(wav.size()), ""));
    ASSERT_TRUE(channel.FadeTo(1.0f, 0, false, 0));
    ASSERT_TRUE(channel.Play());
    sound.Run(100);
    ASSERT_TRUE(channel.FadeTo(0.0f, 1000, true, 5));
    sound.Run(1200);
    EXPECT_FALSE(channel.IsFading());
    EXPECT_FALSE(channel.Buffer()->IsPlaying());
    const auto left = sound.Left();
    ASSERT_EQ(left.size(), 1300u * 441 / 10);
    for (size_t i = 0; i < 4410; ++i) ASSERT_EQ(left[i], 20480) << i;
    // Each step covers 441 frames at one volume, taken at the step's start: step 50 begins at
    // frame 26460 with volume 0.5. The volume passes through decibels to become a gain, and the
    // tolerance of 1 allows for rounding.
    for (int step = 0; step < 100; ++step) {
        const float volume = 1.0f - murrin::FadeCurve(5, static_cast<float>(step * 10) / 1000.0f);
        const double gain = platform::audio::GainOfVolume(murrin::VolumeToDecibels(volume));
        for (size_t i = 4410 + size_t(step) * 441; i < 4410 + size_t(step + 1) * 441; ++i)
            ASSERT_NEAR(left[i], 20480 * gain, 1.0) << "step " << step;
    }
    // The fade ends 1100 ms into the run, at frame 48510, and every sample from there on must be
    // exactly zero.
    for (size_t i = 1100 * 441 / 10; i < left.size(); ++i) ASSERT_EQ(left[i], 0) << i;
    EXPECT_EQ(sound.StepTimeouts(), 0u);
}

TEST(SoundChannel, ShortOrUnknownDataFailsAndLeavesTheBufferEmpty) {
    SChannelFixture f;
    ASSERT_TRUE(f.channel.Play());
    EXPECT_GT(f.Buffer()->GetLength(), 0u);
    const auto wav = ToneWav(100);
    // Eleven bytes is one short of the 12-byte RIFF/WAVE header. A failed load does not keep the
    // earlier sound: it stops and its data is gone.
    for (uint32_t size : {0u, 11u}) {
        EXPECT_FALSE(f.channel.Load(wav.data(), size, ""));
        EXPECT_FALSE(f.Buffer()->IsPlaying());
        EXPECT_EQ(f.Buffer()->GetLength(), 0u);
    }
    // Long enough for a header, but it starts with no known signature.
    const std::vector<uint8_t> junk(64, 'x');
    EXPECT_FALSE(f.channel.Load(junk.data(), static_cast<uint32_t>(junk.size()), ""));
}

}  // namespace
