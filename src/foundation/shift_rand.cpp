/*
 * Produces a repeatable stream of 32-bit words from a block that is stirred in place with nothing
 * but XOR. Seeding fills the block, drawing walks along it, and a spent block is turned into the
 * next one. Since XOR undoes itself, the same steps run backwards lead back to the seeded block
 * without a saved copy. Seed before drawing: an all-zero block yields only zeros.
 */
#include "foundation/shift_rand.h"

#include <climits>

namespace math {
namespace {

constexpr uint32_t kMultiplier = 1566083941u;
constexpr int kSeedWords = 17;
constexpr int kLag = 32;       // word i is combined with word i - 32
constexpr int kWrapLag = 489;  // the first 32 words with word i + 489 (= 521 - 32)
constexpr int kSeedRegenerations = 4;

}  // namespace

void CShiftRand::Seed(int32_t seed) {
    m_seed = seed;
    auto x = static_cast<uint32_t>(seed);
    for (int k = 0; k < kSeedWords; ++k) {
        uint32_t word = 0;
        for (int bit = 0; bit < 32; ++bit) {
            x = x * kMultiplier + 1;
            // Only the top bit of x is used, as the low bits of such a generator repeat quickly;
            // the first bit drawn ends up as bit 0.
            word = (word >> 1) | (x & 0x80000000u);
        }
        m_words[static_cast<size_t>(k)] = word;
    }
    auto w = [this](int i) -> uint32_t& { return m_words[static_cast<size_t>(i)]; };
    w(16) = (w(16) << 23) ^ (w(0) >> 9) ^ w(15);
    for (int k = 1; k <= kWordCount - kSeedWords; ++k) w(k + 16) = (w(k - 1) << 23) ^ (w(k) >> 9) ^ w(k + 15);
    for (int i = 0; i < kSeedRegenerations; ++i) Regenerate();
    // The four rounds above belong to seeding, so Rewind must not undo them.
    m_regenerations = 0;
    m_index = -1;
}

void CShiftRand::Regenerate() {
    // Saturating: 2^31 regenerations are out of reach, but the count must not overflow.
    if (m_regenerations < INT32_MAX) ++m_regenerations;
    for (int i = 0; i < kLag; ++i) m_words[size_t(i)] ^= m_words[size_t(i + kWrapLag)];
    // Ascending order matters: word i - 32 is already the new one.
    for (int i = kLag; i < kWordCount; ++i) m_words[size_t(i)] ^= m_words[size_t(i - kLag)];
}

void CShiftRand::Rewind() {
    for (; m_regenerations > 0; --m_regenerations) {
        // Runs downwards so that word i - 32 still holds the value Regenerate mixed in; the first
        // 32 words come last because they need words 489 to 520 restored.
        for (int i = kWordCount - 1; i >= kLag; --i) m_words[size_t(i)] ^= m_words[size_t(i - kLag)];
        for (int i = kLag - 1; i >= 0; --i) m_words[size_t(i)] ^= m_words[size_t(i + kWrapLag)];
    }
    m_index = -1;
}

uint32_t CShiftRand::Next() {
    ++m_index;
    if (m_index >= kWordCount) {
        Regenerate();
        m_index = 0;
    }
    return m_words[static_cast<size_t>(m_index)];
}

float CShiftRand::NextFloat() {
    // (2^32 + 1) * 2^-64 is exact in a double and almost 1 / (2^32 - 1).
    constexpr double kScale = (4294967296.0 + 1.0) / 4294967296.0 / 4294967296.0;
    return static_cast<float>(static_cast<double>(Next()) * kScale);
}

}  // namespace math
