// The filters and delays of the effect chain: four biquads (low-pass,
// high-pass, band-pass, peaking equaliser), the all-pass, the feedback comb,
// the parallel comb bank and the multi-tap delay. Constructors take the
// values the factory checked; rates are samples per second.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/filter_chain.h"

namespace murrin {

class CBiquadFilterProcess : public CFilterProcess {
public:
    void Process(std::vector<float>& block, uint32_t requestedFrames) override;
    void ProcessStereo(std::vector<float>& left, std::vector<float>& right, uint32_t requestedFrames) override;

    float A1() const { return m_a1; }
    float A2() const { return m_a2; }
    float B0() const { return m_b0; }
    float B1() const { return m_b1; }
    float B2() const { return m_b2; }

protected:
    struct SState {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };
    void Run(std::vector<float>& block, SState& state) const;
    void SetPass(float freq, float q, uint32_t rate, bool high);

    float m_a1 = 0.0f, m_a2 = 0.0f, m_b0 = 0.0f, m_b1 = 0.0f, m_b2 = 0.0f;
    SState m_left, m_right;
};

class CLowPassFilterProcess final : public CBiquadFilterProcess {
public:
    CLowPassFilterProcess(float freq, float q, uint32_t rate);
};

class CHighPassFilterProcess final : public CBiquadFilterProcess {
public:
    CHighPassFilterProcess(float freq, float q, uint32_t rate);
};

class CBandPassFilterProcess final : public CBiquadFilterProcess {
public:
    // bandwidth in octaves.
    CBandPassFilterProcess(float freq, float bandwidth, uint32_t rate);
};

class CEqualizerProcess final : public CBiquadFilterProcess {
public:
    // bandwidth in octaves, ratio a linear gain.
    CEqualizerProcess(float freq, float bandwidth, float ratio, uint32_t rate);
};

// The all-pass and the comb share how long they ring on.
uint32_t FeedbackTailLength(float g, uint32_t delay);

class CAllPassFilterProcess final : public CFilterProcess {
public:
    // delay at least 1.
    CAllPassFilterProcess(uint32_t delay, float g);
    void Process(std::vector<float>& block, uint32_t requestedFrames) override;
    void ProcessStereo(std::vector<float>& left, std::vector<float>& right, uint32_t requestedFrames) override;
    uint32_t GetTailLength(uint32_t blockLength) override;

private:
    void Run(std::vector<float>& block, uint32_t requested, SDelayRing& in, SDelayRing& out) const;

    uint32_t m_delay;
    float m_g;
    SDelayRing m_leftIn, m_leftOut, m_rightIn, m_rightOut;
};

class CCombFilterProcess final : public CFilterProcess {
public:
    // delay at least 1.
    CCombFilterProcess(uint32_t delay, float inputRatio, float feedbackRatio);
    void Process(std::vector<float>& block, uint32_t requestedFrames) override;
    void ProcessStereo(std::vector<float>& left, std::vector<float>& right, uint32_t requestedFrames) override;
    uint32_t GetTailLength(uint32_t blockLength) override;

private:
    // The last outputs of a channel, up to the delay of them, in a ring: a
    // block costs its own length whatever the delay (a stream's loop of a
    // few frames reads a block a pass, and a delay may be ten seconds).
    struct SHistory {
        std::vector<float> ring;  // the delay's length once used
        uint64_t written = 0;     // outputs so far; output n is at n % delay
    };
    void Run(std::vector<float>& block, uint32_t requested, SHistory& history) const;

    uint32_t m_delay;
    float m_gi;
    float m_gf;
    SHistory m_leftHistory, m_rightHistory;
};

class CMultiCombFilterProcess final : public CFilterProcess {
public:
    // Taps of at least 1 sample.
    CMultiCombFilterProcess(const std::vector<uint32_t>& tapsLeft, const std::vector<uint32_t>& tapsRight,
                            float inputRatio, float feedbackRatio);
    void Process(std::vector<float>&, uint32_t) override {}
    void ProcessStereo(std::vector<float>& left, std::vector<float>& right, uint32_t requestedFrames) override;
    uint32_t GetTailLength(uint32_t blockLength) override;
    bool NeedsStereo() override { return true; }

private:
    void Run(std::vector<float>& block, uint32_t requested, const CFilterChain& combs);

    CFilterChain m_left, m_right;
    std::vector<float> m_acc, m_copy;
};

class CMultiTapDelayProcess final : public CFilterProcess {
public:
    // Taps in any order.
    CMultiTapDelayProcess(std::vector<uint32_t> tapsLeft, std::vector<uint32_t> tapsRight, float inputRatio,
                          float delayRatio);
    void Process(std::vector<float>&, uint32_t) override {}
    void ProcessStereo(std::vector<float>& left, std::vector<float>& right, uint32_t requestedFrames) override;
    uint32_t GetTailLength(uint32_t blockLength) override;
    bool NeedsStereo() override { return true; }

private:
    void Run(std::vector<float>& block, const std::vector<uint32_t>& taps, SDelayRing& ring) const;

    std::vector<uint32_t> m_tapsRight, m_tapsLeft;
    float m_gi;
    float m_gd;
    SDelayRing m_leftRing, m_rightRing;
};

}  // namespace murrin
