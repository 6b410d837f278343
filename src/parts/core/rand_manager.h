// Repeatable random sequences for flat emitters: a generator is chosen by
// seed, and choosing a seed always starts its sequence again, so a frame
// evaluated twice (after a seek, say) draws the same values. Seeding costs
// far more than rewinding, so the generators of the most recently created
// seeds are kept; the oldest created goes first when the limit is reached,
// however often it was chosen since.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>

#include "foundation/shift_rand.h"

namespace partsengine {

class CRandManager {
public:
    static constexpr int32_t kDefaultLimit = 10;

    CRandManager() = default;
    virtual ~CRandManager() = default;
    CRandManager(const CRandManager&) = delete;
    CRandManager& operator=(const CRandManager&) = delete;

    // The seed's generator becomes current, at the start of its sequence.
    void Select(int32_t seed);
    // The generator the owner draws from; null before the first Select (the
    // owner then uses 0).
    math::CShiftRand* GetCurrent() const { return m_current; }

    // Values below 1 keep one generator: eviction needs one to take. Kept
    // generators beyond a lowered limit go at the next new seed.
    void SetLimit(int32_t limit) { m_limit = limit < 1 ? 1 : limit; }
    int32_t GetLimit() const { return m_limit; }
    size_t GetKeptCount() const { return m_bySeed.size(); }
    bool Keeps(int32_t seed) const { return m_bySeed.count(seed) != 0; }

private:
    int32_t m_limit = kDefaultLimit;
    math::CShiftRand* m_current = nullptr;
    std::unordered_map<int32_t, std::unique_ptr<math::CShiftRand>> m_bySeed;
    // Oldest first.
    std::deque<int32_t> m_creationOrder;
};

}  // namespace partsengine
