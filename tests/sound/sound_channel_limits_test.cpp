// What a channel refuses a sound for, or holds it to, and the line that
// names the sound.
#include <gtest/gtest.h>

#include <string>

#include "exdata/main_ex_file.h"
#include "filter_test_support.h"
#include "sound/sound_channel.h"
#include "sound/sound_data_ogg.h"
#include "sound/sound_engine_fixtures.h"
#include "sound/static_buffer.h"
#include "tools/sound/sound_fixtures.h"

namespace {

using soundtest::CTestSoundDevice;

std::string LoggedUtf8(const soundtest::CSoundCapture& capture) {
    return platform::text::CodePageToUtf8Lossy(capture.Log());
}

// A WAV whose data chunk states more than the file holds plays what it
// holds, with a line naming it; one that states what it holds says nothing.
TEST(SoundChannelLimits, AClaimPastTheDataIsNamedAndHeldToTheData) {
    for (int64_t stated : {int64_t{400}, int64_t{0x0FFFFFFC}}) {
        SCOPED_TRACE(stated);
        soundtest::CSoundCapture capture;
        CTestSoundDevice device;
        murrin::CSoundChannel channel(device.Factory()->CreateBuffer(false), &device.timer, false);
        soundtools::SWavSpec spec;
        spec.pcm = soundtools::MakeTonePcm(440, 8000, 100, 44100, 2, 16);
        spec.statedDataSize = stated;
        const auto wav = soundtools::MakeWav(spec);
        ASSERT_TRUE(channel.Load(wav.data(), static_cast<uint32_t>(wav.size()), "", "se_claim"));
        EXPECT_EQ(channel.Buffer()->GetLength(), 2u);
        const std::string log = LoggedUtf8(capture);
        if (stated == 400)
            EXPECT_EQ(log, "");
        else
            EXPECT_NE(log.find("【se_claim】"), std::string::npos) << log;
    }
}

// A format no buffer plays is refused, with its name, before the effect
// chain is made for it: a chain past its budget is never built.
TEST(SoundChannelLimits, AFormatNoBufferPlaysIsRefusedBeforeItsEffects) {
    soundtest::CSoundCapture capture;
    ASSERT_TRUE(mainexfile::CreateMainEXFile());
    std::string text = "Ｅ＿语音加工\n* Big\n";
    for (int i = 0; i < 9; ++i)
        text += "** a" + std::to_string(i) + "\n*** 种类 = \"オールパスフィルタ\"\n*** delayTime = 10000\n";
    auto reader = filtertest::EffectText(text);
    mainexfile::GetMainEXFile()->AddFront(reader.Get());
    CTestSoundDevice device;
    murrin::CSoundChannel channel(device.Factory()->CreateBuffer(false), &device.timer, false);
    soundtools::SWavSpec spec;
    spec.samplesPerSec = 48000;
    spec.pcm = soundtools::MakeTonePcm(440, 8000, 480, 48000, 2, 16);
    const auto odd = soundtools::MakeWav(spec);
    EXPECT_FALSE(channel.Load(odd.data(), static_cast<uint32_t>(odd.size()), "Big", "se_odd"));
    std::string log = LoggedUtf8(capture);
    EXPECT_NE(log.find("【se_odd】"), std::string::npos) << log;
    EXPECT_NE(log.find("48000"), std::string::npos) << log;
    EXPECT_EQ(log.find("遅延メモリ"), std::string::npos) << log;
    // The same effect on a sound that plays: the chain is refused, naming
    // the definition and the sound, and the sound plays without it.
    spec.samplesPerSec = 44100;
    spec.pcm = soundtools::MakeTonePcm(440, 8000, 441, 44100, 2, 16);
    const auto wav = soundtools::MakeWav(spec);
    EXPECT_TRUE(channel.Load(wav.data(), static_cast<uint32_t>(wav.size()), "Big", "se_big"));
    log = LoggedUtf8(capture);
    EXPECT_NE(log.find("遅延メモリ"), std::string::npos) << log;
    EXPECT_NE(log.find("【Ｅ＿语音加工.Big（サウンド【se_big】）】"), std::string::npos) << log;
    mainexfile::DestroyMainEXFile();
}

// A sound held whole is filtered whole before it plays: its samples times
// its chain's work are limited. 128 gains on a mono sound of 2^20 samples
// are at the limit; one sample more is refused, with a line naming it.
TEST(SoundChannelLimits, FilteringASoundHeldWholeIsLimited) {
    ASSERT_TRUE(mainexfile::CreateMainEXFile());
    std::string text = "Ｅ＿语音加工\n* Gains\n";
    for (uint32_t i = 0; i < murrin::kMaxChainWork; ++i) text += "** g" + std::to_string(i) + "\n*** 种类 = \"ゲイン\"\n";
    auto reader = filtertest::EffectText(text);
    mainexfile::GetMainEXFile()->AddFront(reader.Get());
    const uint32_t atLimit = static_cast<uint32_t>(murrin::kStaticFilterWork / murrin::kMaxChainWork);
    for (uint32_t frames : {atLimit, atLimit + 1}) {
        SCOPED_TRACE(frames);
        soundtest::CSoundCapture capture;
        CTestSoundDevice device;
        murrin::CSoundChannel channel(device.Factory()->CreateBuffer(false), &device.timer, false);
        soundtools::SWavSpec spec;
        spec.channels = 1;
        spec.pcm.assign(size_t{frames} * 2, 0);
        const auto wav = soundtools::MakeWav(spec);
        const bool loaded = channel.Load(wav.data(), static_cast<uint32_t>(wav.size()), "Gains", "voice_long");
        EXPECT_EQ(loaded, frames == atLimit);
        const std::string log = LoggedUtf8(capture);
        if (frames == atLimit)
            EXPECT_EQ(log, "");
        else
            EXPECT_NE(log.find("【voice_long】"), std::string::npos) << log;
    }
    mainexfile::DestroyMainEXFile();
}

// A sound held whole is refused when it would come to more than the limit
// (16 MiB for a file this small): 96 s of silence in an 8 KB Ogg. Its last
// page states the length: at the limit it loads, one frame past it not.
TEST(SoundChannelLimits, ASoundHeldWholeIsRefusedPastItsLimit) {
    const std::vector<int16_t> silence(size_t{44100} * 96 * 2, 0);
    const auto ogg = soundtools::MakeOgg(silence, 2, 44100, -0.1f);
    ASSERT_FALSE(ogg.empty());
    ASSERT_LT(ogg.size() * murrin::kStaticSoundBytesPerStored, murrin::kStaticSoundFloorBytes);
    const int64_t limitFrames = murrin::kStaticSoundFloorBytes / 4;
    for (int64_t extra : {int64_t{0}, int64_t{1}}) {
        SCOPED_TRACE(extra);
        soundtest::CSoundCapture capture;
        CTestSoundDevice device;
        murrin::CSoundChannel channel(device.Factory()->CreateBuffer(false), &device.timer, false);
        const auto stated = soundtools::OggWithLastGranule(ogg, limitFrames + extra);
        const bool loaded = channel.Load(stated.data(), static_cast<uint32_t>(stated.size()), "", "bgm_long");
        EXPECT_EQ(loaded, extra == 0);
        const std::string log = LoggedUtf8(capture);
        if (extra == 0)
            EXPECT_EQ(log, "");
        else
            EXPECT_NE(log.find("【bgm_long】"), std::string::npos) << log;
    }
    // A streaming channel plays it: only what is held whole is limited.
    CTestSoundDevice device;
    murrin::CSoundChannel streaming(device.Factory()->CreateBuffer(true), &device.timer, true);
    EXPECT_TRUE(streaming.Load(ogg.data(), static_cast<uint32_t>(ogg.size()), "", "bgm_long"));
}

// An Ogg whose codebooks would cost more than the decoder may make is
// refused with a line naming it, before the library reads them.
TEST(SoundChannelLimits, AnOggOfCostlyCodebooksIsRefusedWithItsName) {
    for (uint32_t entries : {murrin::kVorbisBookEntries, murrin::kVorbisBookEntries + 1}) {
        SCOPED_TRACE(entries);
        soundtest::CSoundCapture capture;
        CTestSoundDevice device;
        murrin::CSoundChannel channel(device.Factory()->CreateBuffer(false), &device.timer, false);
        const auto ogg = soundtools::MakeOggOfBooks({{}, {1, entries, true, 0}});
        const bool past = entries > murrin::kVorbisBookEntries;
        EXPECT_EQ(channel.Load(ogg.data(), static_cast<uint32_t>(ogg.size()), "", "se_books"), !past);
        const std::string log = LoggedUtf8(capture);
        if (past)
            EXPECT_NE(log.find("【se_books】"), std::string::npos) << log;
        else
            EXPECT_EQ(log, "");
    }
}

}  // namespace
