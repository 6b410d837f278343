// What an effect definition may cost: a chain's delay memory, its work a
// sample and its nesting are bounded, and the tail an effect states is kept
// to its limit, each refused or cut with a line naming the definition.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "filter_test_support.h"
#include "sound/sound_data.h"
#include "sound/sound_data_filtered.h"
#include "sound/sound_test_support.h"
#include "tools/sound/sound_fixtures.h"

namespace {

using filtertest::EffectText;
using filtertest::FormatOf;

// n children of the chain C, each the effect these lines define.
std::string BudgetRepeatedChain(int n, const std::string& effect) {
    std::string text = "C\n";
    for (int i = 0; i < n; ++i) text += "* e" + std::to_string(i) + "\n" + effect;
    return text;
}

// Reverbs nested levels deep, a gain at the bottom: the chain at the bottom
// lies levels below C.
std::string BudgetNestedChain(int levels) {
    std::string text = "C\n";
    std::string stars = "*";
    for (int i = 0; i < levels; ++i) {
        text += stars + " r\n" + stars + "* 种类 = \"リバーブ（軽量）\"\n" + stars + "* reverb\n";
        stars += "**";
    }
    return text + stars + " g\n" + stars + "* 种类 = \"ゲイン\"\n";
}

std::string BudgetTapArray(int n) {
    std::string taps = "[";
    for (int i = 0; i < n; ++i) taps += (i ? ", " : "") + std::to_string(i + 1);
    return taps + "]";
}

TEST(FilterBudget, AChainPastItsBudgetIsRefusedWhole) {
    struct SCase {
        std::string text;
        bool built;
        const char* named;  // what the log line says was passed
    };
    // An all-pass of 10 s at 44100 Hz holds four rings of 2^19 floats (8 MiB).
    const std::string allPass = "** 种类 = \"オールパスフィルタ\"\n** delayTime = 10000\n** a = 0.5\n";
    const std::string gain = "** 种类 = \"ゲイン\"\n";
    const std::string comb10s = "** 种类 = \"コムフィルタ\"\n** delayTime = 10000\n";
    const SCase cases[] = {
        {BudgetRepeatedChain(8, allPass), true, ""},
        {BudgetRepeatedChain(9, allPass), false, "遅延メモリ"},
        {BudgetRepeatedChain(int(murrin::kMaxChainWork), gain), true, ""},
        {BudgetRepeatedChain(int(murrin::kMaxChainWork) + 1, gain), false, "処理量"},
        // A multi-tap delay: the effect and each of its taps.
        {"C\n* t\n** 种类 = \"マルチタップディレイ\"\n** tapL = " + BudgetTapArray(int(murrin::kMaxChainWork) - 1) + "\n",
         true, ""},
        {"C\n* t\n** 种类 = \"マルチタップディレイ\"\n** tapL = " + BudgetTapArray(int(murrin::kMaxChainWork)) + "\n",
         false, "処理量"},
        // Combs of 10 s (charged 3.4 MiB each, made as they first run) leave
        // less than a multi-tap's ring of 10 s (2 MiB) for its longer tap,
        // listed first or last.
        {BudgetRepeatedChain(19, comb10s), true, ""},
        {BudgetRepeatedChain(19, comb10s) + "* t\n** 种类 = \"マルチタップディレイ\"\n** tapL = [10000, 1]\n", false,
         "遅延メモリ"},
        {BudgetRepeatedChain(19, comb10s) + "* t\n** 种类 = \"マルチタップディレイ\"\n** tapR = [1, 10000]\n", false,
         "遅延メモリ"},
        // Grains overlapping window / (window - fade) deep, besides the effect.
        {"C\n* p\n** 种类 = \"ピッチシフト\"\n** windowWidth = 127\n** fadeWidth = 126\n", true, ""},
        {"C\n* p\n** 种类 = \"ピッチシフト\"\n** windowWidth = 128\n** fadeWidth = 127\n", false, "処理量"},
        {"C\n* p\n** 种类 = \"タイムストレッチ\"\n** windowWidth = 65536\n** fadeWidth = 65535\n", false,
         "処理量"},
        {BudgetNestedChain(murrin::kMaxChainDepth), true, ""},
        {BudgetNestedChain(murrin::kMaxChainDepth + 1), false, "入れ子の深さ"},
    };
    auto format = FormatOf(44100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 120));
        soundtest::CSoundCapture capture;
        auto reader = EffectText(c.text);
        ASSERT_TRUE(reader.IsValid());
        const auto chain = murrin::BuildFilterChain(reader->Find("C"), format.Get());
        EXPECT_EQ(!chain.empty(), c.built);
        const std::string log = platform::text::CodePageToUtf8Lossy(capture.Log());
        if (c.built)
            EXPECT_EQ(log, "");
        else
            EXPECT_NE(log.find(c.named), std::string::npos) << log;
    }
}

// A mono 16-bit 44100 Hz WAV of a tone, seconds long.
std::vector<uint8_t> MonoToneWavOf(uint32_t frames) {
    soundtools::SWavSpec spec;
    spec.channels = 1;
    spec.pcm = soundtools::MakeTonePcm(300, 8000, frames, 44100, 1, 16);
    return soundtools::MakeWav(spec);
}

// Every byte a source gives, read as a buffer would, until it ends (or
// 64 MiB, past anything these cases hold).
uint64_t FilteredBytesUntilTheEnd(ISoundData& source) {
    std::vector<uint8_t> chunk(1 << 16);
    uint64_t total = 0;
    uint32_t got = 0;
    while (total < (uint64_t{64} << 20) && source.Read(chunk.data(), static_cast<uint32_t>(chunk.size()), &got) &&
           got > 0)
        total += got;
    return total;
}

TEST(FilterBudget, ATailIsKeptToTenSecondsOrFourTimesTheSound) {
    struct SCase {
        uint32_t frames;       // the sound's
        std::string effect;    // the chain's lines
        uint32_t statedTail;   // what the effects state, in frames
        uint32_t keptTail;
        uint32_t frameBytes;   // the output's
    };
    const std::string tenSecondDelay = "** 种类 = \"オールパスフィルタ\"\n** delayTime = 10000\n";
    const SCase cases[] = {
        // A delay of 10 s with no feedback rings on for one delay: at the limit.
        {44100, tenSecondDelay + "** a = 0.0\n", 441000, 441000, 2},
        // Behind a pre-delay of 1 ms: one millisecond past it.
        {44100, "** 种类 = \"リバーブ（軽量）\"\n** preDelay = 1\n** reverb\n*** d\n" +
                    std::string("**** 种类 = \"オールパスフィルタ\"\n**** delayTime = 10000\n**** a = 0.0\n"),
         441044, 441000, 4},
        // A gain of 0.99 states 445 delays; a sound of 3 s keeps 12 s.
        {44100, tenSecondDelay + "** a = 0.99\n", 445 * 441000, 441000, 2},
        {132300, tenSecondDelay + "** a = 0.99\n", 445 * 441000, 529200, 2},
        // Twice as slow, then a reverb that makes the mono sound stereo: the
        // slowing adds the whole sound's length, counted in its own frames.
        {44100, "** 种类 = \"スピード\"\n** ratio = 0.5\n* r\n** 种类 = \"リバーブ（軽量）\"\n** reverb\n*** d\n" +
                    std::string("**** 种类 = \"オールパスフィルタ\"\n**** delayTime = 1\n**** a = 0.0\n"),
         44100, 44100, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect + " " + std::to_string(c.frames));
        soundtest::CSoundCapture capture;
        const auto wav = MonoToneWavOf(c.frames);
        common::CInterfacePtr<murrin::CWaveFormat> format(new murrin::CWaveFormat());
        auto source = murrin::CreateSoundData(wav.data(), static_cast<uint32_t>(wav.size()), format.Get());
        ASSERT_TRUE(source.IsValid());
        auto reader = EffectText("C\n* x\n" + c.effect);
        common::CInterfacePtr<murrin::CSoundDataFiltered> filtered(new murrin::CSoundDataFiltered(
            source.Get(), format.Get(), murrin::BuildFilterChain(reader->Find("C"), format.Get()), "Echo"));
        EXPECT_EQ(filtered->KeptTail(), c.keptTail);
        const uint64_t whole = (uint64_t{c.frames} + c.keptTail) * c.frameBytes;
        EXPECT_EQ(filtered->GetHeldSize(), whole);
        // The size counts the tail kept, not the one stated: a buffer made
        // for it is filled to its end.
        EXPECT_EQ(filtered->GetSize(), whole);
        // The reads end once the kept tail has been given.
        EXPECT_EQ(FilteredBytesUntilTheEnd(*filtered.Get()), whole);
        const std::string log = platform::text::CodePageToUtf8Lossy(capture.Log());
        if (c.keptTail == c.statedTail)
            EXPECT_EQ(log, "");
        else
            EXPECT_NE(log.find("【Echo】"), std::string::npos) << log;
        // A seek gives the tail again.
        ASSERT_TRUE(filtered->Seek(0));
        EXPECT_EQ(FilteredBytesUntilTheEnd(*filtered.Get()), whole);
    }
}

}  // namespace
