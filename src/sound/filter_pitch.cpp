/*
 * Changes the pitch, the length or both of a block in place. The effects copy the block to a
 * member buffer first, because their output overwrites input they still read. Pitch shift and time
 * stretch then zero the block and lay grains into it through AddGrain; speed resamples the copy
 * directly. The two mixers run sub-chains on copies and blend the results into the dry block.
 */
#include "sound/filter_pitch.h"

#include <algorithm>
#include <cmath>

namespace murrin {

namespace {

// A float truncated toward zero, held inside the range of the type.
int64_t PitchTruncate(float v) {
    // NaN differs from itself and becomes 0; casting it, or a float beyond the type, would be
    // undefined. The limits below sit just inside 2^63, about 9.22e18.
    if (!(v == v)) return 0;
    if (v >= 9.0e18f) return INT64_MAX;
    if (v <= -9.0e18f) return INT64_MIN;
    return static_cast<int64_t>(v);
}

// (unsigned)(length × factor) − length: the frames a lengthening effect adds.
uint32_t PitchLengthening(uint32_t length, float factor) {
    // 1000 frames at 1.5 make 1500, so 500 are added; a shortening effect adds none.
    if (factor < 1.0f) return 0;
    // A long block's length may round down as a float: then nothing is added.
    const int64_t longer = std::min<int64_t>(PitchTruncate(static_cast<float>(length) * factor), UINT32_MAX);
    return longer > int64_t{length} ? static_cast<uint32_t>(longer - length) : 0u;
}

}  // namespace

void AddGrain(std::vector<float>& output, const std::vector<float>& source, int64_t sourceStart,
              int64_t outputStart, int32_t window, int32_t fade, float rate) {
    // Only the part of the window that lands in the output can add anything.
    const int64_t first = std::max<int64_t>(0, -outputStart);
    const int64_t last = std::min<int64_t>(window, static_cast<int64_t>(output.size()) - outputStart);
    const auto sourceLength = static_cast<int64_t>(source.size());
    const int64_t fadeOutFrom = int64_t{window} - fade;
    const auto fadeF = static_cast<float>(fade);
    for (int64_t i = first; i < last; ++i) {
        // A rate from the file may put the read past the type as well as
        // past the block; neither adds anything.
        int64_t from = 0;
        if (__builtin_add_overflow(sourceStart, PitchTruncate(static_cast<float>(i) * rate), &from) || from < 0 ||
            from >= sourceLength) {
            continue;
        }
        // The weights are square roots, so where one grain fades out under the next one's fade-in
        // their squares sum to 1: both are about 0.707 halfway. With a fade of 0 neither branch is
        // taken and nothing divides by zero.
        float w = 1.0f;
        if (i < fade) {
            w = std::sqrt(((static_cast<float>(i) / fadeF) * 2.0f - 1.0f + 1.0f) * 0.5f);
        } else if (i >= fadeOutFrom) {
            w = std::sqrt((1.0f - ((static_cast<float>(i - fadeOutFrom) / fadeF) * 2.0f - 1.0f)) * 0.5f);
        }
        output[static_cast<size_t>(outputStart + i)] += source[static_cast<size_t>(from)] * w;
    }
}

void CPitchShiftProcess::Process(std::vector<float>& block, uint32_t) {
    // At rate 1 overlapping grains would read the same samples with weights adding up to about
    // 1.41 mid-fade, so the block stays as it is.
    if (m_s == 1.0f) return;
    m_copy = block;
    std::fill(block.begin(), block.end(), 0.0f);
    const int64_t hop = int64_t{m_w} - m_f;
    const int64_t grains = static_cast<int64_t>(block.size()) / hop;
    for (int64_t k = 0; k <= grains; ++k) {
        // The first grain starts a whole fade early, so its fade-in falls before the block. With
        // window 1000 and fade 200 the grains start at -200, 600 and 1400, each overlapping the
        // next by 200.
        const int64_t p = k * hop - m_f;
        AddGrain(block, m_copy, p, p, m_w, m_f, m_s);
    }
}

uint32_t CTimeStretchProcess::GetTailLength(uint32_t blockLength) { return PitchLengthening(blockLength, m_ratio); }

void CTimeStretchProcess::Process(std::vector<float>& block, uint32_t requestedFrames) {
    if (m_ratio == 1.0f) return;
    m_copy = block;
    std::fill(block.begin(), block.end(), 0.0f);
    ExtendForTail(block, GetTailLength(static_cast<uint32_t>(block.size())), requestedFrames);
    const int64_t hop = int64_t{m_w} - m_f;
    const int64_t grains = static_cast<int64_t>(block.size()) / hop;
    const float step = 1.0f / m_ratio;
    for (int64_t k = 0; k <= grains; ++k) {
        const int64_t p = k * hop - m_f;
        // Grains play at rate 1, which keeps the pitch, but their starts move through the source
        // at 1 / m_ratio: at ratio 2 the grain for output 600 reads from 300.
        AddGrain(block, m_copy, PitchTruncate(static_cast<float>(p) * step), p, m_w, m_f, 1.0f);
    }
}

uint32_t CSpeedProcess::GetTailLength(uint32_t blockLength) { return PitchLengthening(blockLength, m_f); }

void CSpeedProcess::Process(std::vector<float>& block, uint32_t requestedFrames) {
    if (m_f == 1.0f) return;
    m_copy = block;
    const auto n = static_cast<uint32_t>(m_copy.size());
    ExtendForTail(block, GetTailLength(n), requestedFrames);
    // What does not fit into the block is dropped.
    const auto made = static_cast<size_t>(
        std::clamp<int64_t>(PitchTruncate(static_cast<float>(n) * m_f), 0, static_cast<int64_t>(block.size())));
    for (size_t i = 0; i < made; ++i) {
        // With m_f at 0.5, 1000 frames become 500 and output 10 reads input 20. The clamp holds
        // the last sample if rounding lands past it; an empty block never enters the loop.
        const int64_t from = PitchTruncate(static_cast<float>(i) / m_f);
        block[i] = m_copy[static_cast<size_t>(std::clamp<int64_t>(from, 0, int64_t{n} - 1))];
    }
    std::fill(block.begin() + static_cast<ptrdiff_t>(made), block.end(), 0.0f);
}

uint32_t CPitchProcess::GetTailLength(uint32_t blockLength) {
    return std::max(LongestTail(m_shift, blockLength), LongestTail(m_clip, blockLength));
}

void CPitchProcess::Process(std::vector<float>& block, uint32_t requestedFrames) {
    m_copy = block;
    RunFilterChain(m_shift, m_copy, requestedFrames);
    // m_clipRatio is only a switch here; the blend below uses m_ratio alone.
    if (m_clipRatio != 1.0f) RunFilterChain(m_clip, m_copy, requestedFrames);
    // A sub-chain that lengthened the copy adds nothing past the block.
    const size_t n = std::min(m_copy.size(), block.size());
    for (size_t i = 0; i < n; ++i) block[i] = m_copy[i] * m_ratio + block[i] * (1.0f - m_ratio);
}

uint32_t CPitchDualProcess::GetTailLength(uint32_t blockLength) {
    return std::max(LongestTail(m_pitch1, blockLength), LongestTail(m_pitch2, blockLength));
}

void CPitchDualProcess::Process(std::vector<float>& block, uint32_t requestedFrames) {
    m_copy1 = block;
    m_copy2 = block;
    RunFilterChain(m_pitch1, m_copy1, requestedFrames);
    RunFilterChain(m_pitch2, m_copy2, requestedFrames);
    const size_t n = std::min(m_copy1.size(), block.size());
    for (size_t i = 0; i < n; ++i) {
        // A shorter second copy counts as silence.
        const float second = i < m_copy2.size() ? m_copy2[i] : 0.0f;
        block[i] = m_copy1[i] * m_ratio1 + block[i] * m_ratio + second * m_ratio2;
    }
}

}  // namespace murrin
