/*
 * Checks the conversion of a linear volume to hundredths of a decibel, the making of the buffer
 * factory with and without a device, and the signals and worker behind the buffer thread. The
 * factory tests create a notice capture first and then read from it what the factory reported. The
 * thread tests rely on bounded waits, so a signal that never comes ends in a timeout, not a hang.
 */
#include "sound/sound_device.h"
#include "sound/buffer_thread.h"
#include "foundation/messages.h"
#include "sound/sound_test_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

TEST(SoundDevice, VolumeToDecibels) {
    // The expected values are 2000 * log10(x) rounded to nearest: 0.99 gives -8.73, hence -9, and
    // 0.5 gives -602.06, hence -602. Above 1 the result stays 0, and zero or less gives the floor
    // of -10000.
    const struct {
        float x;
        int32_t db;
    } cases[] = {{0.5f, -602}, {0.1f, -2000}, {0.001f, -6000}, {1.0f, 0}, {1.5f, 0},
                 {0.0f, -10000}, {-0.5f, -10000}, {0.99f, -9}};
    for (const auto& c : cases) EXPECT_EQ(murrin::VolumeToDecibels(c.x), c.db) << c.x;
}

TEST(SoundDevice, FactoryNeedsTheClockAndTheWindow) {
    EXPECT_FALSE(murrin::CreateDirectSoundFactory(nullptr).IsValid());
    soundtest::CSoundCapture capture;
    EXPECT_FALSE(murrin::CreateDirectSoundFactory(&capture.System()).IsValid());  // no clock
    soundtest::CTestTimer timer;
    capture.System().Register(kIID_ITimer, &timer);
    testsupport::CScopedEnv backend("TOVAR_BACKEND", "headless");
    auto factory = murrin::CreateDirectSoundFactory(&capture.System());
    ASSERT_TRUE(factory.IsValid());
    auto* device = static_cast<murrin::CDirectSound*>(factory.Get());
    ASSERT_TRUE(device->HasDevice());
    EXPECT_STREQ(device->Device()->OutputName(), "clock");
    // The silent keep-alive buffer loops for the device's life.
    EXPECT_EQ(device->Device()->Mixer().PlayingVoiceCount(), 1u);
    EXPECT_TRUE(capture.Notices().empty());
}

TEST(SoundDevice, WithoutADeviceTheNoticeComesOnceAndBuffersAcceptEverything) {
    soundtest::CSoundCapture capture;
    soundtest::CTestTimer timer;
    // The null second argument leaves the factory without a device, and the notice is already
    // there before a buffer is asked for.
    common::CInterfacePtr<murrin::ISoundBufferFactory> factory(new murrin::CDirectSound(&timer, nullptr));
    ASSERT_EQ(capture.Notices().size(), 1u);
    EXPECT_EQ(capture.Notices()[0], messages::Text(messages::Id::SoundDeviceInitFailed));
    for (bool streaming : {false, true}) {
        SCOPED_TRACE(streaming ? "streaming" : "static");
        auto buffer = factory->CreateBuffer(streaming);
        ASSERT_TRUE(buffer.IsValid());
        EXPECT_TRUE(buffer->SetVolume(0.5f));
        EXPECT_FLOAT_EQ(buffer->GetVolume(), 0.5f);
    }
    EXPECT_EQ(capture.Notices().size(), 1u);
}

TEST(SoundBufferThread, SignalsAreConsumedOneAtATimeInOrder) {
    murrin::CBufferSignals signals(3);
    EXPECT_EQ(signals.WaitAny({0, 1, 2}, 1), -1);
    signals.Set(2);
    signals.Set(1);
    // Signal 2 was set first, yet 1 is returned: the order of the list decides, not the order of
    // setting.
    EXPECT_EQ(signals.WaitAny({0, 1, 2}, 1), 1);
    EXPECT_EQ(signals.WaitAny({0, 1}, 1), -1);  // 2 is not asked for
    EXPECT_EQ(signals.WaitAny({0, 1, 2}, 1), 2);
    signals.Set(0);
    signals.Reset(0);
    EXPECT_EQ(signals.WaitAny({0}, 1), -1);
}

TEST(SoundBufferThread, AThreadThatDoesNotEndIsLetGo) {
    murrin::CBufferWorker worker;
    // Shared with the thread's lambda, because the thread outlives Finish and may still be waiting
    // when this test returns.
    auto release = std::make_shared<murrin::CBufferSignals>(1);
    ASSERT_TRUE(worker.Start(*release, [release] { release->WaitAny({0}, 10000); }));
    EXPECT_TRUE(worker.IsRunning());
    murrin::CBufferSignals other(1);
    EXPECT_FALSE(worker.Start(other, [] {}));
    EXPECT_FALSE(worker.Finish(20));  // let go: the wait was bounded
    EXPECT_FALSE(worker.IsRunning());
    std::atomic<bool> ran{false};
    ASSERT_TRUE(worker.Start(other, [&] { ran = true; }));
    EXPECT_TRUE(worker.Finish(5000));
    EXPECT_TRUE(ran);
    release->Set(0);  // the thread let go ends on its own
}

}  // namespace
