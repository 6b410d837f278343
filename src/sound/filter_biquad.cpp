/*
 * Filters sample blocks in place and keeps each channel's past samples between calls, so that a
 * sound can arrive in pieces. The biquads set their coefficients at construction and share one
 * loop; the all-pass, the comb and the multi-tap delay look back into rings, and the comb bank
 * sums combs that are all fed the same input. Effects with echoes first lengthen the block with
 * zeros, up to the caller's requested count, to give the echoes room. Where a mono call does work,
 * it uses the left channel's state.
 */
#include "sound/filter_biquad.h"

#include <algorithm>
#include <cmath>

namespace murrin {

namespace {

constexpr float kBiquadTwoPi = 6.2831855f;
// ln 2 / 2: bandwidth in octaves to the sinh argument.
constexpr float kBiquadHalfLn2 = 0.34657359f;

float BiquadOmega(float freq, uint32_t rate) { return kBiquadTwoPi * freq / static_cast<float>(rate); }

// The width term of the band-pass and the equaliser; sinh in extended
// precision, kept as a float.
float BiquadBandAlpha(float s, float w, float bandwidth) {
    // s must not be 0, so w lies strictly between 0 and pi. At a quarter of the rate w is about
    // 1.571 and s is 1: one octave gives arg 0.544 and a result near 0.572.
    const float arg = kBiquadHalfLn2 * bandwidth * w / s;
    return s * static_cast<float>(std::sinh(static_cast<long double>(arg)));
}

}  // namespace

// Direct form I. The feedback terms are subtracted, and the coefficients are already divided by
// a0, so the loop needs no division.
void CBiquadFilterProcess::Run(std::vector<float>& block, SState& st) const {
    float x1 = st.x1, x2 = st.x2, y1 = st.y1, y2 = st.y2;
    for (float& sample : block) {
        const float x = sample;
        const float y = m_b0 * x + m_b1 * x1 + m_b2 * x2 - m_a1 * y1 - m_a2 * y2;
        // Oldest first: setting x1 before x2 would put the new input in both.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        sample = y;
    }
    st = {x1, x2, y1, y2};
}

void CBiquadFilterProcess::Process(std::vector<float>& block, uint32_t) { Run(block, m_left); }

void CBiquadFilterProcess::ProcessStereo(std::vector<float>& left, std::vector<float>& right, uint32_t) {
    Run(left, m_left);
    Run(right, m_right);
}

// The low-pass and the high-pass differ only in their numerators.
void CBiquadFilterProcess::SetPass(float freq, float q, uint32_t rate, bool high) {
    const float w = BiquadOmega(freq, rate);
    const float s = std::sin(w), c = std::cos(w);
    const float alpha = s / (2.0f * q);
    // n divides every coefficient by a0 = 1 + alpha. At a quarter of the rate with q 0.5, c is
    // about 0, alpha 1 and n 0.5: the low-pass numerator is 0.25, 0.5, 0.25 and passes a constant
    // signal at gain 1. For the high-pass the middle term is -0.5, the sum 0, and a constant is
    // removed.
    const float n = 1.0f / (1.0f + alpha);
    const float k = high ? 1.0f + c : 1.0f - c;
    m_a1 = -2.0f * c * n;
    m_a2 = (1.0f - alpha) * n;
    m_b0 = k * 0.5f * n;
    m_b1 = high ? -k * n : k * n;
    m_b2 = m_b0;
}

CLowPassFilterProcess::CLowPassFilterProcess(float freq, float q, uint32_t rate) { SetPass(freq, q, rate, false); }

CHighPassFilterProcess::CHighPassFilterProcess(float freq, float q, uint32_t rate) { SetPass(freq, q, rate, true); }

CBandPassFilterProcess::CBandPassFilterProcess(float freq, float bandwidth, uint32_t rate) {
    const float w = BiquadOmega(freq, rate);
    const float s = std::sin(w), c = std::cos(w);
    const float alpha = BiquadBandAlpha(s, w, bandwidth);
    const float n = 1.0f / (alpha + 1.0f);
    m_a1 = -2.0f * c * n;
    m_a2 = (1.0f - alpha) * n;
    m_b0 = alpha * n;
    m_b1 = 0.0f;
    m_b2 = -alpha * n;
}

CEqualizerProcess::CEqualizerProcess(float freq, float bandwidth, float ratio, uint32_t rate) {
    const float w = BiquadOmega(freq, rate);
    const float s = std::sin(w), c = std::cos(w);
    const float alpha = BiquadBandAlpha(s, w, bandwidth);
    // The gain at the centre is (alpha * a) / (alpha / a) = a * a, hence the root: ratio 4 gives a
    // = 2 and a peak of 4. At ratio 1 numerator and denominator are equal and the signal passes
    // unchanged.
    const float a = std::sqrt(ratio);
    const float n = 1.0f / (alpha / a + 1.0f);
    m_a1 = -2.0f * c * n;
    m_a2 = (1.0f - alpha / a) * n;
    m_b0 = (1.0f + alpha * a) * n;
    m_b1 = m_a1;
    m_b2 = (1.0f - alpha * a) * n;
}

uint32_t FeedbackTailLength(float g, uint32_t delay) {
    if (g <= 0.0f) return delay;
    // At 1 or above the echoes do not die away, so there is no length to give.
    if (g >= 1.0f) return 0;
    // The delays needed for 40 dB of decay, rounded up.
    const auto m = static_cast<int64_t>(static_cast<int32_t>(std::log10(g) * 2000.0f - 0.5f));
    // m is the gain of one pass in hundredths of a decibel. For g just under 1, such as 0.9999, it
    // truncates to 0, which the next line would divide by.
    if (m >= 0) return 0;
    // This is 4000 / -m rounded up: for g 0.5, m is -602 and -4601 / -602 gives 7 delays, 0.5 to
    // the 7th being about -42 dB.
    const int64_t tail = ((m - 3999) / m) * int64_t{delay};
    return static_cast<uint32_t>(std::min<int64_t>(tail, UINT32_MAX));
}

CAllPassFilterProcess::CAllPassFilterProcess(uint32_t delay, float g) : m_delay(delay), m_g(g) {
    // Init rounds up to a power of two and Run delays by that capacity, so a delay of 1000 sounds
    // after 1024 samples.
    for (SDelayRing* ring : {&m_leftIn, &m_leftOut, &m_rightIn, &m_rightOut}) ring->Init(delay);
}

uint32_t CAllPassFilterProcess::GetTailLength(uint32_t) { return FeedbackTailLength(m_g, m_delay); }

void CAllPassFilterProcess::Run(std::vector<float>& block, uint32_t requested, SDelayRing& in,
                                SDelayRing& out) const {
    ExtendForTail(block, FeedbackTailLength(m_g, m_delay), requested);
    // Reading and writing the same element: the delay is the ring's capacity.
    uint32_t p = in.position;
    const uint32_t mask = in.mask;
    float* inData = in.data.data();
    float* outData = out.data.data();
    for (float& sample : block) {
        const float x = sample;
        const uint32_t at = p & mask;
        // Both elements still hold the values of one capacity ago, so they must be read before the
        // two stores below.
        const float y = inData[at] - m_g * x + outData[at] * m_g;
        inData[at] = x;
        outData[at] = y;
        ++p;
        sample = y;
    }
    in.position = p;
    out.position = p;
}

void CAllPassFilterProcess::Process(std::vector<float>& block, uint32_t requestedFrames) {
    Run(block, requestedFrames, m_leftIn, m_leftOut);
}

void CAllPassFilterProcess::ProcessStereo(std::vector<float>& left, std::vector<float>& right,
                                          uint32_t requestedFrames) {
    Run(left, requestedFrames, m_leftIn, m_leftOut);
    Run(right, requestedFrames, m_rightIn, m_rightOut);
}

CCombFilterProcess::CCombFilterProcess(uint32_t delay, float inputRatio, float feedbackRatio)
    : m_delay(delay), m_gi(inputRatio), m_gf(feedbackRatio) {}

uint32_t CCombFilterProcess::GetTailLength(uint32_t) { return FeedbackTailLength(m_gf, m_delay); }

// y[i] = gi·x[i] + gf·y[i − D], where outputs before the block come from the
// history of earlier blocks, and where there are none yet there is no
// delayed part. The block comes out with the requested count.
void CCombFilterProcess::Run(std::vector<float>& block, uint32_t requested, SHistory& history) const {
    if (requested > block.size()) block.resize(requested, 0.0f);
    const size_t length = block.size();
    const size_t delay = m_delay;
    if (length == 0) return;
    // h counts the past outputs at hand; the first delay - h samples have no delayed part. With
    // delay 4, 3 outputs written and a block of 3, h is 3 and fresh 1. Then at starts at (3 + 1) %
    // 4 = 0, so y[1] uses output 0 and y[2] output 1.
    const size_t h = static_cast<size_t>(std::min<uint64_t>(history.written, delay));
    float* y = block.data();
    const size_t fresh = std::min(delay - h, length);
    for (size_t i = 0; i < fresh; ++i) y[i] = m_gi * y[i];
    const size_t fromHistory = std::min(delay, length);
    // Output i of the block delays output written + i - delay, in the ring
    // at (written + i) % delay.
    size_t at = static_cast<size_t>((history.written + fresh) % delay);
    for (size_t i = fresh; i < fromHistory; ++i) {
        y[i] = m_gf * history.ring[at] + m_gi * y[i];
        if (++at == delay) at = 0;
    }
    // The delayed output now lies in this block, so the loop must run upwards: y[i - delay] has to
    // be finished already.
    for (size_t i = delay; i < length; ++i) y[i] = m_gi * y[i] + m_gf * y[i - delay];
    // The last D outputs.
    if (history.ring.size() != delay) history.ring.assign(delay, 0.0f);
    const size_t kept = std::min(length, delay);
    size_t to = static_cast<size_t>((history.written + length - kept) % delay);
    for (size_t i = length - kept; i < length; ++i) {
        history.ring[to] = y[i];
        if (++to == delay) to = 0;
    }
    history.written += length;
}

void CCombFilterProcess::Process(std::vector<float>& block, uint32_t requestedFrames) {
    Run(block, requestedFrames, m_leftHistory);
}

void CCombFilterProcess::ProcessStereo(std::vector<float>& left, std::vector<float>& right,
                                       uint32_t requestedFrames) {
    Run(left, requestedFrames, m_leftHistory);
    Run(right, requestedFrames, m_rightHistory);
}

CMultiCombFilterProcess::CMultiCombFilterProcess(const std::vector<uint32_t>& tapsLeft,
                                                 const std::vector<uint32_t>& tapsRight, float inputRatio,
                                                 float feedbackRatio) {
    for (uint32_t tap : tapsLeft) m_left.emplace_back(new CCombFilterProcess(tap, inputRatio, feedbackRatio));
    for (uint32_t tap : tapsRight) m_right.emplace_back(new CCombFilterProcess(tap, inputRatio, feedbackRatio));
}

uint32_t CMultiCombFilterProcess::GetTailLength(uint32_t blockLength) {
    return std::max(LongestTail(m_left, blockLength), LongestTail(m_right, blockLength));
}

void CMultiCombFilterProcess::Run(std::vector<float>& block, uint32_t requested, const CFilterChain& combs) {
    const size_t length = std::max<size_t>(block.size(), requested);
    if (combs.empty()) {
        block.assign(length, 0.0f);
        return;
    }
    m_acc.assign(length, 0.0f);
    // A comb overwrites what it is given, so all but the last get a copy of the input, and the
    // last may use the block itself. Being called through the mono Process, combs on either side
    // of the bank keep their past in their left histories.
    for (size_t k = 0; k + 1 < combs.size(); ++k) {
        m_copy = block;
        combs[k]->Process(m_copy, requested);
        const size_t n = std::min(m_copy.size(), m_acc.size());
        for (size_t i = 0; i < n; ++i) m_acc[i] += m_copy[i];
    }
    combs.back()->Process(block, requested);
    const size_t n = std::min(block.size(), m_acc.size());
    for (size_t i = 0; i < n; ++i) block[i] += m_acc[i];
}

void CMultiCombFilterProcess::ProcessStereo(std::vector<float>& left, std::vector<float>& right,
                                            uint32_t requestedFrames) {
    Run(left, requestedFrames, m_left);
    Run(right, requestedFrames, m_right);
}

CMultiTapDelayProcess::CMultiTapDelayProcess(std::vector<uint32_t> tapsLeft, std::vector<uint32_t> tapsRight,
                                             float inputRatio, float delayRatio)
    : m_tapsRight(std::move(tapsRight)), m_tapsLeft(std::move(tapsLeft)), m_gi(inputRatio), m_gd(delayRatio) {
    // The parameters have been moved from by now, so the lengths must come from the members.
    m_leftRing.Init(TapRingLength(m_tapsLeft));
    m_rightRing.Init(TapRingLength(m_tapsRight));
}

uint32_t CMultiTapDelayProcess::GetTailLength(uint32_t) {
    return std::max(m_leftRing.length, m_rightRing.length) - 1;
}

void CMultiTapDelayProcess::Run(std::vector<float>& block, const std::vector<uint32_t>& taps,
                                SDelayRing& ring) const {
    uint32_t position = ring.position;
    const uint32_t mask = ring.mask;
    float* data = ring.data.data();
    for (float& sample : block) {
        const float x = sample;
        // The position runs downwards, so position + t is the sample of t steps ago, and the mask
        // absorbs the wrap below 0. Storing x first lets a tap of 0 read the current sample.
        --position;
        data[position & mask] = x;
        float y = m_gi * x;
        for (uint32_t t : taps) y = y + data[(position + t) & mask] * m_gd;
        sample = y;
    }
    ring.position = position;
}

void CMultiTapDelayProcess::ProcessStereo(std::vector<float>& left, std::vector<float>& right,
                                          uint32_t requestedFrames) {
    // One tail for both sides keeps equal blocks equal even when their taps differ.
    const uint32_t tail = GetTailLength(0);
    ExtendForTail(left, tail, requestedFrames);
    ExtendForTail(right, tail, requestedFrames);
    Run(left, m_tapsLeft, m_leftRing);
    Run(right, m_tapsRight, m_rightRing);
}

}  // namespace murrin
