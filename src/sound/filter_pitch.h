// Pitch and time effects, built on one granular overlap-add routine: pitch
// shift (same length, other pitch), time stretch (other length, same pitch),
// speed (both), and the two mixers that blend pitched sub-chains into the
// dry signal.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/filter_chain.h"

namespace murrin {

// Adds a grain of the source, read from sourceStart at the given rate, to the
// output from outputStart on, faded in and out over fade samples. Positions
// outside either block are skipped.
void AddGrain(std::vector<float>& output, const std::vector<float>& source, int64_t sourceStart,
              int64_t outputStart, int32_t window, int32_t fade, float rate);

class CPitchShiftProcess final : public CFilterProcess {
public:
    // window above fade.
    CPitchShiftProcess(float stretch, int32_t window, int32_t fade) : m_s(stretch), m_w(window), m_f(fade) {}
    void Process(std::vector<float>& block, uint32_t requestedFrames) override;

private:
    float m_s;
    int32_t m_w, m_f;
    std::vector<float> m_copy;
};

class CTimeStretchProcess final : public CFilterProcess {
public:
    // ratio above 0, window above fade.
    CTimeStretchProcess(float ratio, int32_t window, int32_t fade) : m_ratio(ratio), m_w(window), m_f(fade) {}
    void Process(std::vector<float>& block, uint32_t requestedFrames) override;
    uint32_t GetTailLength(uint32_t blockLength) override;

private:
    float m_ratio;
    int32_t m_w, m_f;
    std::vector<float> m_copy;
};

class CSpeedProcess final : public CFilterProcess {
public:
    // ratio above 0: 2 plays twice as fast.
    explicit CSpeedProcess(float ratio) : m_f(1.0f / ratio) {}
    void Process(std::vector<float>& block, uint32_t requestedFrames) override;
    uint32_t GetTailLength(uint32_t blockLength) override;

private:
    float m_f;
    std::vector<float> m_copy;
};

class CPitchProcess final : public CFilterProcess {
public:
    CPitchProcess(CFilterChain shift, CFilterChain clip, float ratio, float clipRatio)
        : m_shift(std::move(shift)), m_clip(std::move(clip)), m_ratio(ratio), m_clipRatio(clipRatio) {}
    void Process(std::vector<float>& block, uint32_t requestedFrames) override;
    uint32_t GetTailLength(uint32_t blockLength) override;

private:
    CFilterChain m_shift, m_clip;
    float m_ratio, m_clipRatio;
    std::vector<float> m_copy;
};

class CPitchDualProcess final : public CFilterProcess {
public:
    CPitchDualProcess(CFilterChain pitch1, CFilterChain pitch2, float ratio, float ratio1, float ratio2)
        : m_pitch1(std::move(pitch1)), m_pitch2(std::move(pitch2)), m_ratio(ratio), m_ratio1(ratio1),
          m_ratio2(ratio2) {}
    void Process(std::vector<float>& block, uint32_t requestedFrames) override;
    uint32_t GetTailLength(uint32_t blockLength) override;

private:
    CFilterChain m_pitch1, m_pitch2;
    float m_ratio, m_ratio1, m_ratio2;
    std::vector<float> m_copy1, m_copy2;
};

}  // namespace murrin
