#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>

#include "filter_test_support.h"
#include "sound/filter_biquad.h"
#include "sound/filter_pitch.h"
#include "sound/filter_reverb.h"
#include "support/audio_analysis.h"

namespace {

using filtertest::EffectFrom;
using murrin::CFilterChain;

CFilterChain GainChain(float ratio) {
    CFilterChain chain;
    chain.emplace_back(new murrin::CGainProcess(ratio));
    return chain;
}

TEST(FilterClip, LevelsFollowTheSampleSize) {
    EXPECT_EQ(murrin::FilterLevelOf(16, 0.5f), 16383.5f);
    EXPECT_EQ(murrin::FilterLevelOf(8, 1.0f), 127.0f);
    auto clip = EffectFrom("* 种类 = \"クリップ\"\n* ratio = 0.5");
    std::vector<float> block{20000.0f, -20000.0f, 100.0f, 16383.5f, -16384.0f};
    clip->Process(block, 5);
    EXPECT_EQ(block, (std::vector<float>{16383.5f, -16383.5f, 100.0f, 16383.5f, -16383.5f}));
    auto clip8 = EffectFrom("* 种类 = \"クリップ\"", 44100, 8);
    std::vector<float> small{200.0f, -128.0f, 5.0f};
    clip8->Process(small, 3);
    EXPECT_EQ(small, (std::vector<float>{127.0f, -127.0f, 5.0f}));
}

// A peak is held at the level at once; the gain grows back by 2^(1/4) a
// sample and is 1 again four samples later.
TEST(FilterLimit, HoldsAPeakAndRecovers) {
    murrin::CLimitProcess limiter(16383.5f, 4);
    std::vector<float> block{1000.0f, 32767.0f, 1000.0f, 1000.0f, 1000.0f, 1000.0f, 1000.0f};
    limiter.Process(block, 7);
    EXPECT_FLOAT_EQ(block[0], 1000.0f);
    EXPECT_FLOAT_EQ(block[1], 16383.5f);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(block[1 + k], 500.0f * std::pow(2.0f, k / 4.0f), 0.01f) << k;
    EXPECT_FLOAT_EQ(block[5], 1000.0f);
    EXPECT_FLOAT_EQ(block[6], 1000.0f);
    // A negative peak likewise; each call starts afresh.
    std::vector<float> negative{-32767.0f, -1000.0f};
    limiter.Process(negative, 2);
    EXPECT_FLOAT_EQ(negative[0], -16383.5f);
    EXPECT_NEAR(negative[1], -500.0f * std::pow(2.0f, 0.25f), 0.01f);
    // Without a release the gain is back on the next sample.
    murrin::CLimitProcess instant(100.0f, 0);
    std::vector<float> quick{400.0f, 50.0f};
    instant.Process(quick, 2);
    EXPECT_EQ(quick, (std::vector<float>{100.0f, 50.0f}));
}

TEST(FilterLimit, StereoChannelsShareOneGain) {
    murrin::CLimitProcess limiter(16383.5f, 4);
    std::vector<float> left{1000.0f, 10000.0f, 1000.0f}, right{1000.0f, 32767.0f, 1000.0f};
    limiter.ProcessStereo(left, right, 3);
    EXPECT_FLOAT_EQ(right[1], 16383.5f);
    EXPECT_FLOAT_EQ(left[1], 5000.0f);
    EXPECT_NEAR(left[2], 500.0f * std::pow(2.0f, 0.25f), 0.01f);
    EXPECT_FLOAT_EQ(left[2], right[2]);
    // The louder channel decides, also when it is the left one.
    std::vector<float> l2{-32767.0f}, r2{1000.0f};
    limiter.ProcessStereo(l2, r2, 1);
    EXPECT_FLOAT_EQ(l2[0], -16383.5f);
    EXPECT_FLOAT_EQ(r2[0], 500.0f);
}

// Ratio 1 leaves a block as it is, whatever the effect.
TEST(FilterPitchAndTime, UnitRatiosAreIdentities) {
    const char* bodies[] = {
        "* 种类 = \"ピッチシフト\"\n* stretch = 1.0",
        "* 种类 = \"タイムストレッチ\"\n* ratio = 1.0",
        "* 种类 = \"スピード\"\n* ratio = 1.0",
        "* 种类 = \"ゲイン\"\n* ratio = 1.0",
    };
    const auto input = filtertest::ToneBlock(440.0, 12000.0, 3000);
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        auto effect = EffectFrom(body);
        ASSERT_TRUE(effect.IsValid());
        auto block = input;
        effect->Process(block, 6000);
        EXPECT_EQ(block, input);
        EXPECT_EQ(effect->GetTailLength(3000), 0u);
        // Also for a length a float cannot hold exactly (a whole song's frames).
        EXPECT_EQ(effect->GetTailLength(16777217), 0u);
    }
}

TEST(FilterSpeed, TwiceAsFastTakesEverySecondSample) {
    auto speed = EffectFrom("* 种类 = \"スピード\"\n* ratio = 2.0");
    std::vector<float> block(1000);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<float>(i + 1);
    speed->Process(block, 1000);
    ASSERT_EQ(block.size(), 1000u);
    for (size_t i = 0; i < 500; ++i) ASSERT_EQ(block[i], static_cast<float>(2 * i + 1)) << i;
    for (size_t i = 500; i < 1000; ++i) ASSERT_EQ(block[i], 0.0f) << i;
}

// Slowing down makes more samples than a full block holds: what fits is kept,
// the rest dropped, nothing written past the block.
TEST(FilterSpeed, SlowingIsBoundedToTheBlock) {
    struct SCase {
        size_t length;
        uint32_t requested;
        size_t result;
    };
    for (const SCase& c : {SCase{100, 100, 100}, SCase{100, 150, 150}, SCase{100, 400, 200}}) {
        murrin::CSpeedProcess slow(0.5f);
        EXPECT_EQ(slow.GetTailLength(static_cast<uint32_t>(c.length)), c.length);
        std::vector<float> block(c.length);
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<float>(i + 1);
        slow.Process(block, c.requested);
        ASSERT_EQ(block.size(), c.result) << c.requested;
        for (size_t i = 0; i < block.size(); ++i) ASSERT_EQ(block[i], static_cast<float>(i / 2 + 1)) << i;
    }
}

TEST(FilterGrain, FadesInAndOut) {
    const std::vector<float> ones(8, 1.0f);
    std::vector<float> out(8, 0.0f);
    murrin::AddGrain(out, ones, 0, 2, 4, 2, 1.0f);
    const float half = std::sqrt(0.5f);
    EXPECT_EQ(out, (std::vector<float>{0.0f, 0.0f, 0.0f, half, 1.0f, half, 0.0f, 0.0f}));
    // Parts outside either block are skipped.
    std::vector<float> edge(3, 0.0f);
    murrin::AddGrain(edge, ones, 6, -1, 4, 1, 1.0f);
    EXPECT_EQ(edge, (std::vector<float>{1.0f, 0.0f, 0.0f}));
    std::vector<float> huge(4, 0.0f);
    murrin::AddGrain(huge, ones, 0, -2000000000, 2147483647, 0, 1.0f);
    EXPECT_EQ(huge, std::vector<float>(4, 0.0f));
    // A stretch as large as a float holds reads past the type's end, and a
    // negative one past its start, from any grain but the first frame.
    for (const auto& [start, rate] : {std::pair{int64_t{1024}, 1.0e30f}, std::pair{int64_t{-1024}, -1.0e30f}}) {
        std::vector<float> far(4, 0.0f);
        murrin::AddGrain(far, ones, start, 0, 4, 0, rate);
        EXPECT_EQ(far, std::vector<float>(4, 0.0f)) << rate;
    }
}

TEST(FilterPitchAndTime, PitchShiftMovesATone) {
    auto shift = EffectFrom("* 种类 = \"ピッチシフト\"\n* stretch = 2.0");
    auto block = filtertest::ToneBlock(500.0, 10000.0, 44100);
    shift->Process(block, 44100);
    ASSERT_EQ(block.size(), 44100u);
    const std::vector<double> middle(block.begin() + 4410, block.begin() + 39690);
    EXPECT_EQ(testaudio::DominantFrequency(middle, 44100.0, 200.0, 1500.0, 50.0), 1000.0);
}

// Grains are taken 256 samples apart and laid 512 apart: a tone of whole
// periods in 256 samples joins up, and stays at its pitch.
TEST(FilterPitchAndTime, TimeStretchLengthensAndKeepsThePitch) {
    auto stretch = EffectFrom("* 种类 = \"タイムストレッチ\"\n* ratio = 2.0\n* windowWidth = 1024\n* fadeWidth = 512");
    EXPECT_EQ(stretch->GetTailLength(22050), 22050u);
    const double hz = 44100.0 / 256.0 * 4.0;
    auto block = filtertest::ToneBlock(hz, 10000.0, 22050);
    stretch->Process(block, 44100);
    ASSERT_EQ(block.size(), 44100u);
    const std::vector<double> middle(block.begin() + 4410, block.begin() + 39690);
    EXPECT_GT(filtertest::ToneLevel(middle, hz, 44100.0), 5000.0);
    EXPECT_LT(filtertest::ToneLevel(middle, 2.0 * hz, 44100.0), 1000.0);
    EXPECT_LT(filtertest::ToneLevel(middle, hz / 2.0, 44100.0), 1000.0);
    // A fuller block than asked for is not lengthened.
    auto full = filtertest::ToneBlock(800.0, 10000.0, 2000);
    stretch->Process(full, 1000);
    EXPECT_EQ(full.size(), 2000u);
}

TEST(FilterReverb, MixesTheChainsBehindThePreDelay) {
    murrin::CReverbProcess reverb(GainChain(2.0f), GainChain(1.0f), 0.5f, 10);
    EXPECT_TRUE(reverb.NeedsStereo());
    EXPECT_EQ(reverb.GetTailLength(0), 10u);
    std::vector<float> left(50), right(50);
    for (size_t i = 0; i < 50; ++i) {
        left[i] = static_cast<float>(i);
        right[i] = -static_cast<float>(i);
    }
    const auto inLeft = left, inRight = right;
    reverb.ProcessStereo(left, right, 50);
    ASSERT_EQ(left.size(), 50u);
    for (size_t i = 0; i < 50; ++i) {
        const float wetL = i >= 10 ? (2.0f * inLeft[i - 10] + inLeft[i - 10]) * 0.5f : 0.0f;
        const float wetR = i >= 10 ? (2.0f * inRight[i - 10] + inRight[i - 10]) * 0.5f : 0.0f;
        EXPECT_FLOAT_EQ(left[i], inLeft[i] * 0.5f + wetL) << i;
        EXPECT_FLOAT_EQ(right[i], inRight[i] * 0.5f + wetR) << i;
    }
    // With room for it, the tail lengthens the block.
    std::vector<float> l2(5, 1.0f), r2(5, 1.0f);
    reverb.ProcessStereo(l2, r2, 100);
    EXPECT_EQ(l2.size(), 15u);
    EXPECT_EQ(r2.size(), 15u);
}

TEST(FilterReverb, PreDelayLongerThanTheBlockOnlyScales) {
    auto reverb = EffectFrom(
        "* 种类 = \"リバーブ（軽量）\"\n* preDelay = 100\n* reverbSignalRatio = 0.25\n"
        "* reverb\n** c\n*** 种类 = \"コムフィルタ\"\n*** delayTime = 20\n*** feedbackRatio = 0.7\n");
    ASSERT_TRUE(reverb.IsValid());
    std::vector<float> left(1000, 400.0f), right(1000, -400.0f);
    reverb->ProcessStereo(left, right, 1000);
    EXPECT_EQ(left, std::vector<float>(1000, 300.0f));
    EXPECT_EQ(right, std::vector<float>(1000, -300.0f));
    // Mono does nothing.
    std::vector<float> mono(4, 1.0f);
    reverb->Process(mono, 4);
    EXPECT_EQ(mono, std::vector<float>(4, 1.0f));
}

// Copies through sub-chains, mixed back by the ratios; the clip chain only
// when its first ratio is not 1.
TEST(FilterPitchMix, BlendsTheSubChains) {
    murrin::CPitchProcess pitch(GainChain(3.0f), GainChain(10.0f), 0.5f, 1.0f);
    std::vector<float> block{2.0f, -4.0f};
    pitch.Process(block, 2);
    EXPECT_EQ(block, (std::vector<float>{4.0f, -8.0f}));
    murrin::CPitchProcess clipped(GainChain(3.0f), GainChain(10.0f), 0.5f, 0.9f);
    block = {2.0f, -4.0f};
    clipped.Process(block, 2);
    EXPECT_EQ(block, (std::vector<float>{31.0f, -62.0f}));

    murrin::CPitchDualProcess dual(GainChain(2.0f), GainChain(3.0f), 0.5f, 0.25f, 0.125f);
    block = {8.0f, -16.0f};
    dual.Process(block, 2);
    EXPECT_EQ(block, (std::vector<float>{11.0f, -22.0f}));

    auto fromEx = EffectFrom(
        "* 种类 = \"ピッチ\"\n* ratio = 0.5\n"
        "* pitchShift\n** s\n*** 种类 = \"ゲイン\"\n*** ratio = 3.0\n"
        "* clip\n** c\n*** 种类 = \"クリップ\"\n*** ratio = 0.0001\n");
    block = {2.0f, -4.0f};
    fromEx->Process(block, 2);
    const float level = murrin::FilterLevelOf(16, 0.0001f);
    EXPECT_FLOAT_EQ(block[0], level * 0.5f + 1.0f);
    EXPECT_FLOAT_EQ(block[1], -level * 0.5f - 2.0f);
}

// A sub-chain that lengthens its copy adds nothing beyond the block.
TEST(FilterPitchMix, LengthenedCopiesStayInsideTheBlock) {
    CFilterChain lengthening;
    lengthening.emplace_back(new murrin::CCombFilterProcess(4, 1.0f, 0.5f));
    murrin::CPitchProcess pitch(std::move(lengthening), {}, 1.0f, 1.0f);
    EXPECT_EQ(pitch.GetTailLength(0), 28u);
    std::vector<float> block{1.0f, 1.0f};
    pitch.Process(block, 64);
    EXPECT_EQ(block, (std::vector<float>{1.0f, 1.0f}));

    CFilterChain other;
    other.emplace_back(new murrin::CCombFilterProcess(4, 1.0f, 0.5f));
    murrin::CPitchDualProcess dual(std::move(other), {}, 0.0f, 1.0f, 0.0f);
    dual.Process(block, 64);
    EXPECT_EQ(block, (std::vector<float>{1.0f, 1.0f}));
}

}  // namespace
