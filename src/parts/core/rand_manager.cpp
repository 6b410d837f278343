/*
 * Finds a seed's generator in the map or creates it; the map owns each generator, while the
 * current pointer only borrows one.
 */
#include "parts/core/rand_manager.h"

#include <utility>

namespace partsengine {

void CRandManager::Select(int32_t seed) {
    // Cleared before anything else, because the eviction below may destroy the generator it points
    // to.
    m_current = nullptr;
    if (const auto kept = m_bySeed.find(seed); kept != m_bySeed.end()) {
        // The creation order stays: a seed chosen often still leaves in turn.
        m_current = kept->second.get();
        m_current->Rewind();
        return;
    }
    while (!m_creationOrder.empty() && m_creationOrder.size() >= size_t(m_limit)) {
        m_bySeed.erase(m_creationOrder.front());
        m_creationOrder.pop_front();
    }
    auto generator = std::make_unique<math::CShiftRand>();
    generator->Seed(seed);
    m_current = generator.get();
    m_bySeed.emplace(seed, std::move(generator));
    m_creationOrder.push_back(seed);
}

}  // namespace partsengine
