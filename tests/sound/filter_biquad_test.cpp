/*
 * Checks the sound filters by running them over short blocks and comparing the result with
 * formulas worked out separately here. The filters process in place, so the tests copy a block
 * before the call wherever they need its input afterwards. A call may also lengthen its block
 * towards the requested size, so sizes are checked along with samples. Filters keep state from one
 * call to the next, and the comb and tap tests gather the pieces of several calls into one stream
 * before checking each sample against the ones before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "filter_test_support.h"
#include "sound/filter_biquad.h"

namespace {

using filtertest::EffectFrom;

// All five are already divided by the leading feedback coefficient, which is why it is missing.
// The order matters, as ExpectedBiquad fills the struct by position, with feedback terms first.
struct SBiquadCoefficients {
    double a1, a2, b0, b1, b2;
};

// The filter formulas in double.
SBiquadCoefficients ExpectedBiquad(int type, double f, double qOrBandwidth, double ratio, double rate) {
    // Angle per sample in radians: 11025 Hz at 44100 gives a quarter turn, so the cosine is
    // practically zero and a1 vanishes.
    const double w = 2.0 * 3.14159265358979323846 * f / rate;
    const double s = std::sin(w), c = std::cos(w);
    // Low-pass and high-pass read the third argument as Q, the other two as a bandwidth in
    // octaves. For 11025 Hz, Q 0.7071 and 44100, alpha is 0.7071 and n 0.5858, giving b0 = b2 =
    // 0.2929, b1 = 0.5858 and a2 = 0.1716.
    if (type <= 1) {
        const double alpha = s / (2.0 * qOrBandwidth);
        const double n = 1.0 / (1.0 + alpha);
        const double b0 = (type == 0 ? (1.0 - c) : (1.0 + c)) * 0.5 * n;
        const double b1 = type == 0 ? (1.0 - c) * n : -(1.0 + c) * n;
        return {-2.0 * c * n, (1.0 - alpha) * n, b0, b1, b0};
    }
    // The bandwidth becomes alpha through sinh; the w / s factor makes up for the frequency
    // warping of the digital filter, which grows towards half the rate.
    const double alpha = s * std::sinh(std::log(2.0) / 2.0 * qOrBandwidth * w / s);
    if (type == 2) {
        const double n = 1.0 / (alpha + 1.0);
        return {-2.0 * c * n, (1.0 - alpha) * n, alpha * n, 0.0, -alpha * n};
    }
    // The root is applied once to the numerator and once to the denominator, so the gain at the
    // centre frequency is the full ratio: ratio 4 gives a = 2 and a gain of 2 · 2. At ratio 1 both
    // halves are equal and the filter cancels out.
    const double a = std::sqrt(ratio);
    const double n = 1.0 / (alpha / a + 1.0);
    return {-2.0 * c * n, (1.0 - alpha / a) * n, (1.0 + alpha * a) * n, -2.0 * c * n, (1.0 - alpha * a) * n};
}

TEST(FilterBiquad, CoefficientsFollowTheFormulas) {
    struct SCase {
        int type;  // 0 low-pass, 1 high-pass, 2 band-pass, 3 equaliser
        float f, qOrBandwidth, ratio;
        uint32_t rate;
    };
    // The equaliser is tried as a boost (4), a cut (0.25) and neutral (1). The ratio is used by
    // type 3 alone.
    const SCase cases[] = {
        {0, 1000.0f, 0.7071f, 1.0f, 44100}, {0, 11025.0f, 0.7071f, 1.0f, 44100}, {0, 300.0f, 4.0f, 1.0f, 22050},
        {1, 1000.0f, 0.7071f, 1.0f, 44100}, {1, 5000.0f, 0.5f, 1.0f, 48000},     {2, 1000.0f, 1.0f, 1.0f, 44100},
        {2, 3000.0f, 0.3f, 1.0f, 48000},    {3, 1000.0f, 1.0f, 4.0f, 44100},     {3, 8000.0f, 2.0f, 0.25f, 44100},
        {3, 2000.0f, 1.0f, 1.0f, 22050},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " f=" << c.f << " q=" << c.qOrBandwidth << " r=" << c.rate);
        // The filter is given up with Release instead of delete, hence the custom deleter. The
        // pointer starts empty, and unique_ptr does not call its deleter on null.
        std::unique_ptr<murrin::CBiquadFilterProcess, void (*)(murrin::CBiquadFilterProcess*)> filter(
            nullptr, [](murrin::CBiquadFilterProcess* p) { p->Release(); });
        switch (c.type) {
        case 0: filter.reset(new murrin::CLowPassFilterProcess(c.f, c.qOrBandwidth, c.rate)); break;
        case 1: filter.reset(new murrin::CHighPassFilterProcess(c.f, c.qOrBandwidth, c.rate)); break;
        case 2: filter.reset(new murrin::CBandPassFilterProcess(c.f, c.qOrBandwidth, c.rate)); break;
        default: filter.reset(new murrin::CEqualizerProcess(c.f, c.qOrBandwidth, c.ratio, c.rate)); break;
        }
        const auto e = ExpectedBiquad(c.type, c.f, c.qOrBandwidth, c.ratio, c.rate);
        EXPECT_NEAR(filter->A1(), e.a1, 1e-6);
        EXPECT_NEAR(filter->A2(), e.a2, 1e-6);
        EXPECT_NEAR(filter->B0(), e.b0, 1e-6);
        EXPECT_NEAR(filter->B1(), e.b1, 1e-6);
        EXPECT_NEAR(filter->B2(), e.b2, 1e-6);
    }
}

// A low-pass passes a constant unchanged once settled; an equaliser at
// ratio 1 leaves everything as it was.
TEST(FilterBiquad, DcGainAndUnitRatioIdentities) {
    for (float f : {11025.0f, 1000.0f}) {
        murrin::CLowPassFilterProcess lowPass(f, 0.7071f, 44100);
        // For a constant input the gain is the sum of the b terms over 1 + a1 + a2, so equal sums
        // mean a gain of one. At 11025 Hz both sides are about 1.1716.
        EXPECT_NEAR(lowPass.B0() + lowPass.B1() + lowPass.B2(), 1.0f + lowPass.A1() + lowPass.A2(), 1e-6);
        // The filter starts from rest, so the early samples are still rising; only the last of
        // these 100 ms is compared.
        std::vector<float> block(4410, 1000.0f);
        lowPass.Process(block, 4410);
        EXPECT_NEAR(block.back(), 1000.0f, 0.01f) << f;
    }
    murrin::CEqualizerProcess eq(1000.0f, 1.0f, 1.0f, 44100);
    const auto input = filtertest::ToneBlock(1000.0, 20000.0, 2000);
    auto block = input;
    eq.Process(block, 2000);
    // Within rounding: well under one step of a 16-bit sample.
    for (size_t i = 0; i < block.size(); ++i) ASSERT_NEAR(block[i], input[i], 0.25f) << i;
}

// Built from EX data: a low-pass at 1 kHz removes a 10 kHz tone and keeps a
// 200 Hz one; the right channel has a state of its own.
TEST(FilterBiquad, LowPassSeparatesTonesPerChannel) {
    auto effect = EffectFrom("* 种类 = \"ローパスフィルタ\"\n* freq = 1000.0\n* qFactor = 0.7071");
    ASSERT_TRUE(effect.IsValid());
    std::vector<float> left = filtertest::ToneBlock(10000.0, 10000.0, 8820);
    std::vector<float> right = filtertest::ToneBlock(200.0, 10000.0, 8820);
    effect->ProcessStereo(left, right, 8820);
    ASSERT_EQ(left.size(), 8820u);
    // The first 100 ms are dropped, so the start-up transient does not count in the measured
    // level.
    const std::vector<float> leftTail(left.begin() + 4410, left.end());
    const std::vector<float> rightTail(right.begin() + 4410, right.end());
    // A second-order low-pass falls roughly with the square of the frequency ratio: ten times the
    // cutoff leaves about a hundredth of 10000, or less, which is below the limit of 150.
    EXPECT_LT(filtertest::ToneLevel(filtertest::AsDouble(leftTail), 10000.0, 44100.0), 150.0);
    EXPECT_NEAR(filtertest::ToneLevel(filtertest::AsDouble(rightTail), 200.0, 44100.0), 10000.0, 300.0);
}

TEST(FilterAllPass, DelaysByTheRingCapacityAndRingsOn) {
    // With a factor of 0 the filter is a pure delay, so one impulse shows its length: 512, the
    // power of two above the 300 asked for.
    murrin::CAllPassFilterProcess allPass(300, 0.0f);
    std::vector<float> block(1024, 0.0f);
    block[0] = 1000.0f;
    allPass.Process(block, 1024);
    for (size_t i = 0; i < block.size(); ++i) EXPECT_EQ(block[i], i == 512 ? 1000.0f : 0.0f) << i;

    murrin::CAllPassFilterProcess ringing(300, 0.5f);
    // The tail counts the delay asked for, not the ring: 7 · 300 = 2100. The argument of 100 is
    // not added to it.
    EXPECT_EQ(ringing.GetTailLength(100), 2100u);
    // A short block is lengthened by the tail as far as the request allows.
    std::vector<float> shortBlock(100, 1.0f);
    // The block grows to its length plus the tail, 100 + 2100 = 2200, as this is less than the
    // 4096 requested. The full block below already has the requested size and stays as it is.
    ringing.Process(shortBlock, 4096);
    EXPECT_EQ(shortBlock.size(), 2200u);
    std::vector<float> full(4096, 1.0f);
    ringing.Process(full, 4096);
    EXPECT_EQ(full.size(), 4096u);
    // From EX data: 10 ms at 44100 is 441 samples, a ring of 512.
    auto effect = EffectFrom("* 种类 = \"オールパスフィルタ\"\n* delayTime = 10\n* a = 0.5");
    EXPECT_EQ(effect->GetTailLength(0), 7u * 441u);
}

TEST(FilterComb, TailLengths) {
    struct SCase {
        float g;
        uint32_t delay, tail;
    };
    // A factor of zero or below gives a tail of one delay, and 0.5 gives seven. Factors of 1 and
    // above give 0, and so does 0.9999. The last case, 4000 · 480000, checks that a very large
    // product still comes out whole.
    const SCase cases[] = {{0.0f, 100, 100}, {-0.5f, 100, 100}, {1.0f, 100, 0},   {1.5f, 100, 0},
                           {0.5f, 300, 2100}, {0.9999f, 100, 0}, {0.999f, 480000, 1920000000u}};
    for (const auto& c : cases) {
        murrin::CCombFilterProcess comb(c.delay, 1.0f, c.g);
        EXPECT_EQ(comb.GetTailLength(0), c.tail) << c.g;
        EXPECT_EQ(murrin::FeedbackTailLength(c.g, c.delay), c.tail) << c.g;
    }
}

// y[n] = gi·x[n] + gf·y[n − D] over the whole stream, however it is cut into
// blocks: short blocks lengthened to the request take their delayed samples
// from the history of earlier blocks.
TEST(FilterComb, FollowsTheRecurrenceAcrossBlocks) {
    const uint32_t delay = 150;
    const float gi = 0.8f, gf = 0.6f;
    murrin::CCombFilterProcess comb(delay, gi, gf);
    struct SBlock {
        size_t length;
        uint32_t requested;
    };
    // The first block grows to 256, past the delay of 150, so its end feeds on its own start. The
    // empty block must still produce 64 samples from history alone.
    const SBlock blocks[] = {{100, 256}, {40, 40}, {500, 500}, {10, 100}, {150, 150}, {0, 64}, {300, 300}};
    std::vector<double> input, output;
    uint32_t seed = 7;
    for (const auto& b : blocks) {
        std::vector<float> block(b.length);
        for (float& v : block) {
            seed = seed * 1103515245u + 12345u;
            // The cast to signed comes before the subtraction, which would wrap in unsigned
            // arithmetic. Values lie in -10000..10000; the first is 52332 % 20001 - 10000 = 2330.
            v = static_cast<float>(static_cast<int32_t>(seed >> 16) % 20001 - 10000);
        }
        std::vector<float> in = block;
        comb.Process(block, b.requested);
        ASSERT_EQ(block.size(), std::max<size_t>(b.length, b.requested));
        // Samples added by the lengthening count as silent input, so input and output stay aligned
        // by index.
        in.resize(block.size(), 0.0f);
        input.insert(input.end(), in.begin(), in.end());
        output.insert(output.end(), block.begin(), block.end());
    }
    for (size_t n = 0; n < input.size(); ++n) {
        // The delayed value is the filter's real output, not a recomputed one, so rounding errors
        // do not build up in the expectation.
        const double delayed = n >= delay ? output[n - delay] : 0.0;
        ASSERT_NEAR(output[n], gi * input[n] + gf * delayed, 0.02) << n;
    }
}

// The same to the bit whatever the blocks: each output is gi·x[n] + gf·y[n −
// D] in float, the delayed one from the block or from the outputs kept of
// earlier blocks, for blocks of one sample (a stream's loop of one frame
// reads a block a pass), blocks lengthened to their request, and delays
// longer than everything processed.
TEST(FilterComb, BlocksOfAnyLengthGiveTheRecurrenceToTheBit) {
    struct SCase {
        const char* what;
        uint32_t delay;
        std::vector<std::pair<size_t, uint32_t>> blocks;  // length, requested
    };
    std::vector<std::pair<size_t, uint32_t>> ones(400, {1, 1});
    std::vector<std::pair<size_t, uint32_t>> alternating;
    // Each round adds 1 + 80 + 3 = 84 samples. With the delay of 37, the block of 80 takes its
    // first 37 delayed samples from history and the other 43 from itself.
    for (int i = 0; i < 40; ++i) alternating.insert(alternating.end(), {{1, 1}, {80, 80}, {0, 3}});
    const SCase cases[] = {
        {"a delay of one, a sample a block", 1, ones},
        {"a sample a block past the delay", 150, ones},
        {"blocks shorter and longer than the delay", 150,
         {{100, 256}, {40, 40}, {500, 500}, {10, 100}, {150, 150}, {0, 64}, {300, 300}}},
        {"a delay longer than all the blocks", 5000, {{7, 7}, {700, 900}, {1, 1}, {2000, 2000}}},
        {"one sample, then a longer block, then padding", 37, alternating},
    };
    const float gi = 0.8f, gf = 0.6f;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        murrin::CCombFilterProcess comb(c.delay, gi, gf);
        std::vector<float> input, output;
        uint32_t seed = 7;
        for (const auto& [length, requested] : c.blocks) {
            std::vector<float> block(length);
            for (float& v : block) {
                seed = seed * 1103515245u + 12345u;
                v = static_cast<float>(static_cast<int32_t>(seed >> 16) % 20001 - 10000);
            }
            std::vector<float> in = block;
            comb.Process(block, requested);
            ASSERT_EQ(block.size(), std::max<size_t>(length, requested));
            in.resize(block.size(), 0.0f);
            input.insert(input.end(), in.begin(), in.end());
            output.insert(output.end(), block.begin(), block.end());
        }
        for (size_t n = 0; n < input.size(); ++n) {
            // Computed in float on purpose: the comparison is exact, and double arithmetic would
            // round differently.
            const float expected = n >= c.delay ? gi * input[n] + gf * output[n - c.delay] : gi * input[n];
            ASSERT_EQ(output[n], expected) << n;
        }
    }
}

TEST(FilterCombBank, SumsItsCombsAndIsSilentWithout) {
    murrin::CMultiCombFilterProcess bank({100, 170}, {}, 1.0f, 0.5f);
    EXPECT_TRUE(bank.NeedsStereo());
    // The bank rings as long as its longest comb, the one of 170.
    EXPECT_EQ(bank.GetTailLength(0), murrin::FeedbackTailLength(0.5f, 170));
    murrin::CCombFilterProcess a(100, 1.0f, 0.5f), b(170, 1.0f, 0.5f);
    auto left = filtertest::ToneBlock(300.0, 5000.0, 400);
    std::vector<float> right(400, 1.0f);
    auto viaA = left, viaB = left;
    bank.ProcessStereo(left, right, 512);
    a.Process(viaA, 512);
    b.Process(viaB, 512);
    ASSERT_EQ(left.size(), 512u);
    for (size_t i = 0; i < left.size(); ++i) ASSERT_NEAR(left[i], viaA[i] + viaB[i], 0.01f) << i;
    // A side without combs is silenced, not passed through: its input was all ones.
    EXPECT_EQ(right, std::vector<float>(512, 0.0f));
    // Mono does nothing.
    std::vector<float> mono(10, 1.0f);
    bank.Process(mono, 10);
    EXPECT_EQ(mono, std::vector<float>(10, 1.0f));
}

TEST(FilterMultiTap, AddsTheTapsAcrossBlocks) {
    murrin::CMultiTapDelayProcess delay({}, {3, 7}, 0.5f, 0.25f);
    EXPECT_EQ(delay.GetTailLength(0), 7u);
    std::vector<float> inputRight;
    std::vector<float> outLeft, outRight;
    for (size_t block = 0; block < 3; ++block) {
        std::vector<float> left(5), right(5);
        // A rising ramp makes each sample unique, so a tap reading from the wrong place shows.
        for (size_t i = 0; i < 5; ++i) left[i] = right[i] = static_cast<float>(block * 5 + i + 1);
        inputRight.insert(inputRight.end(), right.begin(), right.end());
        delay.ProcessStereo(left, right, 5);
        for (size_t i = 0; i < 5; ++i) EXPECT_EQ(left[i], 0.5f * static_cast<float>(block * 5 + i + 1));
        outRight.insert(outRight.end(), right.begin(), right.end());
    }
    for (size_t n = 0; n < outRight.size(); ++n) {
        // At n = 7 both taps count: 0.5 · 8 + 0.25 · 5 + 0.25 · 1 = 5.5. In blocks of five, the
        // tap of 7 also reaches back over a whole block, as from n = 10 to n = 3.
        float expected = 0.5f * inputRight[n];
        for (size_t t : {3u, 7u})
            if (n >= t) expected += 0.25f * inputRight[n - t];
        EXPECT_FLOAT_EQ(outRight[n], expected) << n;
    }
    // The tail reaches the last tap when there is room for it.
    std::vector<float> left{1.0f}, right{1.0f};
    // One sample plus the longest tap of 7 makes 8. The left side has no taps but grows too, so
    // both sides keep the same length.
    delay.ProcessStereo(left, right, 100);
    EXPECT_EQ(left.size(), 8u);
    EXPECT_EQ(right.size(), 8u);
}

// A definition may list its taps in any order: each tap delays by its own
// length, and the ring and the tail reach the longest.
TEST(FilterMultiTap, TapsInAnyOrderDelayByTheirOwnLength) {
    const std::vector<uint32_t> orders[] = {{3, 7}, {7, 3}, {9, 2, 5}, {4}};
    for (const auto& taps : orders) {
        SCOPED_TRACE(::testing::PrintToString(taps));
        murrin::CMultiTapDelayProcess delay(taps, {}, 0.5f, 0.25f);
        const uint32_t longest = *std::max_element(taps.begin(), taps.end());
        EXPECT_EQ(delay.GetTailLength(0), longest);
        std::vector<float> input(24);
        // The values run from 1 to 13 and are never zero, so a missing tap always changes the sum.
        for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>(i * i % 13) + 1.0f;
        std::vector<float> out;
        for (size_t at = 0; at < input.size(); at += 6) {
            std::vector<float> left(input.begin() + static_cast<std::ptrdiff_t>(at),
                                    input.begin() + static_cast<std::ptrdiff_t>(at + 6));
            std::vector<float> right(6);
            delay.ProcessStereo(left, right, 6);
            out.insert(out.end(), left.begin(), left.end());
        }
        for (size_t n = 0; n < out.size(); ++n) {
            // For taps 9, 2, 5 at n = 9: 0.5 · 4 + 0.25 · (1 + 11 + 4) = 6. A tap longer than n
            // adds nothing, as the history starts silent.
            float expected = 0.5f * input[n];
            for (uint32_t t : taps)
                if (n >= t) expected = expected + input[n - t] * 0.25f;
            EXPECT_FLOAT_EQ(out[n], expected) << n;
        }
    }
}

}  // namespace
