// The 521-word lagged-XOR shift-register generator. Besides the script's own
// global generator, every module that needs a reproducible sequence keeps an
// instance of its own (particles, the parts engine, the scenario runner, the
// padded lists of packed archives), so the sequence for a seed must never
// change: stored data depends on it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace math {

class CShiftRand {
public:
    static constexpr int kWordCount = 521;

    // Fills the block from the seed (17 words from the generator
    // x = x * 1566083941 + 1, expanded to 521, then four regenerations); the
    // next draw is word 0.
    void Seed(int32_t seed);
    // Makes the next block of 521 words in place.
    void Regenerate();
    // Undoes every regeneration since seeding: the sequence starts again.
    void Rewind();
    // The next word; the block is regenerated after word 520.
    uint32_t Next();
    // Next() scaled by 1 / (2^32 - 1): a float in [0, 1], 1 included.
    float NextFloat();

    // Position of the last word handed out; -1 after seeding or rewinding.
    int32_t GetIndex() const { return m_index; }
    uint32_t GetWord(int i) const { return m_words[static_cast<size_t>(i)]; }
    int32_t GetSeed() const { return m_seed; }
    int32_t GetRegenerationCount() const { return m_regenerations; }

private:
    int32_t m_index = -1;
    std::array<uint32_t, kWordCount> m_words{};
    int32_t m_seed = 0;
    int32_t m_regenerations = 0;
};

}  // namespace math
