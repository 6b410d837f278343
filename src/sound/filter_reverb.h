// The reverbs, which mix sub-chains (usually combs and all-passes) behind a
// pre-delay into the dry signal, and the level effects: gain, limiter and
// hard clip.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/filter_chain.h"

namespace murrin {

// Runs two chains on the same input and mixes the sum of both into it. Process is empty because
// the mix is made only in ProcessStereo.
class CReverbProcess final : public CFilterProcess {
public:
    CReverbProcess(CFilterChain reverb, CFilterChain early, float wetRatio, uint32_t preDelay);
    void Process(std::vector<float>&, uint32_t) override {}
    void ProcessStereo(std::vector<float>& left, std::vector<float>& right, uint32_t requestedFrames) override;
    uint32_t GetTailLength(uint32_t blockLength) override;
    bool NeedsStereo() override { return true; }

private:
    CFilterChain m_reverb, m_early;
    // Share of the wet signal; the dry part gets 1 - m_wet.
    float m_wet;
    // In samples; it is also added to the tail.
    uint32_t m_preDelay;
    // Scratch copies, kept to reuse their memory; each call overwrites them, so no sound carries
    // over.
    std::vector<float> m_reverbLeft, m_reverbRight, m_earlyLeft, m_earlyRight;
};

// The same mix with a single chain.
class CReverbNoERProcess final : public CFilterProcess {
public:
    CReverbNoERProcess(CFilterChain reverb, float wetRatio, uint32_t preDelay);
    void Process(std::vector<float>&, uint32_t) override {}
    void ProcessStereo(std::vector<float>& left, std::vector<float>& right, uint32_t requestedFrames) override;
    uint32_t GetTailLength(uint32_t blockLength) override;
    bool NeedsStereo() override { return true; }

private:
    CFilterChain m_reverb;
    float m_wet;
    uint32_t m_preDelay;
    std::vector<float> m_reverbLeft, m_reverbRight;
};

// Nothing is clamped, so a ratio above 1 can push samples past the 16-bit scale.
class CGainProcess final : public CFilterProcess {
public:
    explicit CGainProcess(float ratio) : m_ratio(ratio) {}
    void Process(std::vector<float>& block, uint32_t requestedFrames) override;

private:
    float m_ratio;
};

// The largest sample of that many bits times the ratio.
float FilterLevelOf(int32_t bitsPerSample, float ratio);

// Lowers the gain at a peak and lets it recover over m_release samples. ProcessStereo is
// overridden because the default would limit each channel alone and shift the balance.
class CLimitProcess final : public CFilterProcess {
public:
    // release in samples.
    CLimitProcess(float level, uint32_t release) : m_level(level), m_release(release) {}
    void Process(std::vector<float>& block, uint32_t requestedFrames) override;
    void ProcessStereo(std::vector<float>& left, std::vector<float>& right, uint32_t requestedFrames) override;

private:
    float m_level;
    uint32_t m_release;
};

// Cuts each sample to the range -m_level to m_level on its own, so the default stereo path suits
// it.
class CClipProcess final : public CFilterProcess {
public:
    explicit CClipProcess(float level) : m_level(level) {}
    void Process(std::vector<float>& block, uint32_t requestedFrames) override;

private:
    float m_level;
};

}  // namespace murrin
