// What hostile sounds and effect definitions cost to load into a channel
// held whole: a stated length is believed only as far as the data goes, an
// effect chain stays within its budget and a tail within its limit. Each
// case loads the sound and lets the channel go, which waits for its buffer's
// fill: the peak covers every sample decoded, filtered and copied.
#include <gtest/gtest.h>

#include <string>

#include "alloc_meter.h"
#include "exdata/ex_create.h"
#include "exdata/main_ex_file.h"
#include "platform/text/codepage.h"
#include "sound/filter_chain.h"
#include "sound/sound_channel.h"
#include "sound/sound_test_support.h"
#include "tools/sound/sound_fixtures.h"

namespace {

using allocmeter::kMiB;

class SoundMemory : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mainexfile::CreateMainEXFile());
        // Forty all-passes of 10 s (a definition of a few hundred bytes), a
        // hundred, and one of a gain of 0.99 (445 delays of tail).
        std::string text = "Ｅ＿语音加工\n";
        for (int count : {40, 100}) {
            text += "* Many" + std::to_string(count) + "\n";
            for (int i = 0; i < count; ++i)
                text += "** a" + std::to_string(i) + "\n*** 种类 = \"オールパスフィルタ\"\n*** delayTime = 10000\n";
        }
        text += "* Ring\n** a\n*** 种类 = \"オールパスフィルタ\"\n*** delayTime = 10000\n*** a = 0.99\n";
        const std::string cp = platform::text::Utf8ToCodePageLossy(text);
        m_effects = exfile::CreateTextEXReader(cp.data(), cp.size());
        ASSERT_TRUE(m_effects.IsValid());
        mainexfile::GetMainEXFile()->AddFront(m_effects.Get());
    }
    void TearDown() override { mainexfile::DestroyMainEXFile(); }

    // The peak of loading the image into a channel held whole, and whether
    // it loaded.
    size_t Load(const std::vector<uint8_t>& image, const std::string& effect, bool& loaded) {
        allocmeter::CPeakMeter meter;
        {
            murrin::CSoundChannel channel(m_device.Factory()->CreateBuffer(false), &m_device.timer, false);
            loaded = channel.Load(image.data(), static_cast<uint32_t>(image.size()), effect, "crafted");
        }
        return meter.PeakBytes();
    }

    soundtest::CSoundCapture m_capture;
    soundtest::CTestSoundDevice m_device;
    common::CInterfacePtr<IEXReader> m_effects;
};

TEST_F(SoundMemory, AWavStatingAQuarterGigabyteCostsItsData) {
    soundtools::SWavSpec spec;
    spec.pcm.assign(4, 0);
    spec.statedDataSize = 0x0FFFFFFC;
    const auto wav = soundtools::MakeWav(spec);
    EXPECT_EQ(wav.size(), 48u);
    bool loaded = false;
    const size_t peak = Load(wav, "", loaded);
    EXPECT_TRUE(loaded);
    EXPECT_LE(peak, kMiB) << peak;
}

TEST_F(SoundMemory, AnOggWithAForgedLastGranuleCostsWhatItsPacketsHold) {
    const auto tone = soundtools::Pcm16Of(soundtools::MakeTonePcm(440, 9000, 22050, 44100, 2, 16));
    const auto ogg =
        soundtools::OggWithLastGranule(soundtools::MakeOgg(tone, 2, 44100, -0.1f), int64_t{44100} * 60 * 25);
    bool loaded = false;
    const size_t peak = Load(ogg, "", loaded);
    EXPECT_TRUE(loaded);
    // Half a second of stereo is 88 KB; what the packets could hold a few
    // times that, and the fill's piece of 1 MiB.
    EXPECT_LE(peak, 4 * kMiB) << ogg.size() << " bytes: " << peak;
}

TEST_F(SoundMemory, AChainOfManyLongDelaysStopsAtItsBudget) {
    soundtools::SWavSpec spec;
    spec.pcm = soundtools::MakeTonePcm(440, 8000, 4410, 44100, 2, 16);
    const auto wav = soundtools::MakeWav(spec);
    for (const char* effect : {"Many40", "Many100"}) {
        SCOPED_TRACE(effect);
        bool loaded = false;
        const size_t peak = Load(wav, effect, loaded);
        EXPECT_TRUE(loaded);
        // What the budget lets be made before the effect that passes it.
        EXPECT_LE(peak, murrin::kMaxChainDelayBytes + 4 * kMiB) << peak / kMiB << " MiB";
    }
}

TEST_F(SoundMemory, AFeedbackTailIsKeptToItsLimit) {
    soundtools::SWavSpec spec;
    spec.pcm = soundtools::MakeTonePcm(440, 8000, 44100, 44100, 2, 16);
    const auto wav = soundtools::MakeWav(spec);
    bool loaded = false;
    const size_t peak = Load(wav, "Ring", loaded);
    EXPECT_TRUE(loaded);
    // The rings of the all-pass (8 MiB), 11 s of stereo in the buffer (2 MiB)
    // and the fill's blocks as floats.
    EXPECT_LE(peak, 24 * kMiB) << peak / kMiB << " MiB";
}

}  // namespace
