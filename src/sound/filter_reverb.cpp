/*
 * Mixes reverb chains into a stereo block behind a pre-delay, and sets levels by gain, limiting or
 * clipping. Both reverbs lengthen the left and right blocks for their tail, copy them, run the
 * sub-chains on the copies and let MixReverb blend the wet copies back. The level effects change
 * the samples directly. The limiter keeps its gain in local variables, so each call starts again
 * at full gain.
 */
#include "sound/filter_reverb.h"

#include <algorithm>
#include <cmath>

namespace murrin {

namespace {

uint32_t ReverbTail(uint32_t chainTail, uint32_t preDelay) {
    // The sum is taken in 64 bits because it could wrap in 32; 44100 + 4410 gives 48510.
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{chainTail} + preDelay, UINT32_MAX));
}

// The pre-delay works inside the block: its first e samples carry no wet
// signal and the last e wet samples are not used.
void MixReverb(std::vector<float>& block, const std::vector<float>& wet1, const std::vector<float>* wet2,
               float wet, uint32_t preDelay) {
    const size_t length = block.size();
    const size_t e = std::min<size_t>(length, preDelay);
    const float k = 1.0f - wet;
    for (size_t i = 0; i < e; ++i) block[i] *= k;
    // With 1000 samples and a pre-delay of 100, block[100] takes wet sample 0 and block[999] takes
    // wet sample 899. A pre-delay as long as the block leaves only the dry part, scaled by k.
    for (size_t i = e; i < length; ++i) {
        const size_t j = i - e;
        float w = j < wet1.size() ? wet1[j] : 0.0f;
        if (wet2) w = w + (j < wet2->size() ? (*wet2)[j] : 0.0f);
        block[i] = block[i] * k + w * wet;
    }
}

}  // namespace

CReverbProcess::CReverbProcess(CFilterChain reverb, CFilterChain early, float wetRatio, uint32_t preDelay)
    : m_reverb(std::move(reverb)), m_early(std::move(early)), m_wet(wetRatio), m_preDelay(preDelay) {}

uint32_t CReverbProcess::GetTailLength(uint32_t blockLength) {
    return ReverbTail(std::max(LongestTail(m_reverb, blockLength), LongestTail(m_early, blockLength)), m_preDelay);
}

void CReverbProcess::ProcessStereo(std::vector<float>& left, std::vector<float>& right, uint32_t requestedFrames) {
    // The tail is measured before the blocks grow, and they grow before they are copied, so that
    // the chains have the added silence to ring into.
    const uint32_t tail = GetTailLength(static_cast<uint32_t>(left.size()));
    ExtendForTail(left, tail, requestedFrames);
    ExtendForTail(right, tail, requestedFrames);
    m_reverbLeft = left;
    m_reverbRight = right;
    m_earlyLeft = left;
    m_earlyRight = right;
    RunFilterChainStereo(m_reverb, m_reverbLeft, m_reverbRight, requestedFrames);
    RunFilterChainStereo(m_early, m_earlyLeft, m_earlyRight, requestedFrames);
    MixReverb(left, m_reverbLeft, &m_earlyLeft, m_wet, m_preDelay);
    MixReverb(right, m_reverbRight, &m_earlyRight, m_wet, m_preDelay);
}

CReverbNoERProcess::CReverbNoERProcess(CFilterChain reverb, float wetRatio, uint32_t preDelay)
    : m_reverb(std::move(reverb)), m_wet(wetRatio), m_preDelay(preDelay) {}

uint32_t CReverbNoERProcess::GetTailLength(uint32_t blockLength) {
    return ReverbTail(LongestTail(m_reverb, blockLength), m_preDelay);
}

void CReverbNoERProcess::ProcessStereo(std::vector<float>& left, std::vector<float>& right,
                                       uint32_t requestedFrames) {
    const uint32_t tail = GetTailLength(static_cast<uint32_t>(left.size()));
    ExtendForTail(left, tail, requestedFrames);
    ExtendForTail(right, tail, requestedFrames);
    m_reverbLeft = left;
    m_reverbRight = right;
    RunFilterChainStereo(m_reverb, m_reverbLeft, m_reverbRight, requestedFrames);
    // With nullptr MixReverb adds no second wet signal.
    MixReverb(left, m_reverbLeft, nullptr, m_wet, m_preDelay);
    MixReverb(right, m_reverbRight, nullptr, m_wet, m_preDelay);
}

void CGainProcess::Process(std::vector<float>& block, uint32_t) {
    for (float& sample : block) sample *= m_ratio;
}

float FilterLevelOf(int32_t bitsPerSample, float ratio) {
    // 16 bits give 2^15 - 1 = 32767; with a ratio of 0.5 the level is 16383.5.
    const auto exponent = static_cast<uint32_t>(bitsPerSample) - 1u;
    return (std::pow(2.0f, static_cast<float>(exponent)) - 1.0f) * ratio;
}

void CClipProcess::Process(std::vector<float>& block, uint32_t) {
    for (float& sample : block) {
        if (sample > m_level) sample = m_level;
        else if (sample < -m_level) sample = -m_level;
    }
}

namespace {

// The gain that holds the peak at the level, and the factor that brings it
// back to 1 over the release.
void LimitAt(float gain, float releaseExponent, float& g, float& q) {
    g = gain;
    // Multiplying by q once a sample undoes the gain in exactly the release time: from 0.5 over
    // 1000 samples, 500 steps reach about 0.707 and 1000 reach 1.
    q = 1.0f / std::pow(gain, releaseExponent);
}

// min(g × q, 1), also when the product is no number.
float LimitRecover(float g, float q) {
    const float next = g * q;
    return next < 1.0f ? next : 1.0f;
}

}  // namespace

void CLimitProcess::Process(std::vector<float>& block, uint32_t) {
    const float exponent = 1.0f / static_cast<float>(m_release);
    const float lv = m_level;
    float g = 1.0f, q = 1.0f;
    for (float& sample : block) {
        const float x = sample;
        g = LimitRecover(g, q);
        // The gain drops at once on the sample that passes the level, so that sample comes out at
        // lv. For a negative x, lv / x is negative, hence the sign change below.
        if (x * g > lv) LimitAt(lv / x, exponent, g, q);
        else if (x * g < -lv) LimitAt(-(lv / x), exponent, g, q);
        sample = x * g;
    }
}

void CLimitProcess::ProcessStereo(std::vector<float>& left, std::vector<float>& right, uint32_t) {
    const float exponent = 1.0f / static_cast<float>(m_release);
    const float lv = m_level;
    float g = 1.0f, q = 1.0f;
    const size_t frames = std::min(left.size(), right.size());
    for (size_t i = 0; i < frames; ++i) {
        g = LimitRecover(g, q);
        const float el = left[i] * g, er = right[i] * g;
        // One gain, set by the louder channel, serves both and keeps the balance: at level 16000,
        // samples of 32000 and 10000 become 16000 and 5000.
        const bool useLeft = std::fabs(el) > std::fabs(er);
        const float e = useLeft ? el : er;
        const float in = useLeft ? left[i] : right[i];
        float m;
        if (e > lv) {
            // Taken from the unscaled sample, since m replaces g and does not multiply it.
            m = lv / in;
        } else if (e < -lv) {
            m = -(lv / in);
        } else {
            left[i] = el;
            right[i] = er;
            continue;
        }
        LimitAt(m, exponent, g, q);
        left[i] *= m;
        right[i] *= m;
    }
}

}  // namespace murrin
