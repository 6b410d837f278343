#include <gtest/gtest.h>

#include <cmath>

#include "exdata/main_ex_file.h"
#include "filter_test_support.h"
#include "sound/sound_engine_fixtures.h"
#include "support/audio_analysis.h"

namespace {

// 440 Hz and 10 kHz together, stereo 16-bit at 44100, as a WAV image.
std::string EngineTwoToneWav(uint32_t ms) {
    soundtools::SWavSpec spec;
    spec.pcm = soundtools::MakeTonesPcm({440.0, 10000.0}, 8000.0, ms * 441 / 10, 44100, 2, 16);
    return soundenginetest::AsText(soundtools::MakeWav(spec));
}

// The mix of one sound played by name on a channel of the engine, with or
// without an effect chain.
std::vector<int16_t> EngineMixOf(const std::string& filter) {
    soundenginetest::CSoundEngineFixture f;
    f.WriteArchive("codeSound.qpk", {{"tones", EngineTwoToneWav(1000)}});
    EXPECT_TRUE(f.Start());
    std::vector<int16_t> mix = soundenginetest::PreparedMix(f, 2, "tones", filter, 60);
    f.Player().Stop(2);
    return mix;
}

// A chain named in the main EX data, given when a sound is prepared by name,
// takes the 10 kHz tone out of what the engine mixes and keeps the 440 Hz one.
TEST(FilterEngine, NamedLowPassOnAPreparedSound) {
    ASSERT_TRUE(mainexfile::CreateMainEXFile());
    auto reader = filtertest::EffectText(
        "Ｅ＿语音加工\n* LowCut\n** lp\n*** 种类 = \"ローパスフィルタ\"\n*** freq = 1000.0\n*** qFactor = 0.7071\n");
    mainexfile::GetMainEXFile()->AddFront(reader.Get());
    const auto plain = EngineMixOf("");
    const auto lowCut = EngineMixOf("LowCut");
    mainexfile::DestroyMainEXFile();
    ASSERT_GE(plain.size(), 2u * 22050);
    ASSERT_GE(lowCut.size(), 2u * 22050);
    const auto before = testaudio::ChannelOf(plain, 2, 0, 4410, 17640);
    const auto after = testaudio::ChannelOf(lowCut, 2, 0, 4410, 17640);
    const double low = filtertest::ToneLevel(before, 440.0, 44100.0);
    ASSERT_GT(low, 1000.0);
    EXPECT_NEAR(filtertest::ToneLevel(before, 10000.0, 44100.0), low, low * 0.05);
    EXPECT_LT(filtertest::ToneLevel(after, 10000.0, 44100.0), low * 0.02);
    EXPECT_NEAR(filtertest::ToneLevel(after, 440.0, 44100.0), low, low * 0.08);
}

}  // namespace
