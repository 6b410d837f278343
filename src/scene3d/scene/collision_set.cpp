/*
 * Keeps a duplicate-free list of instance pointers in the order they were added, with two call
 * counters beside it. Each method takes the one lock for its whole body, so a search and the
 * change that follows it cannot be split by another thread. The pointers are compared but not
 * followed, and the list does not keep an instance alive.
 */
#include "scene3d/scene/collision_set.h"

#include <algorithm>

namespace varrowengine {

bool CCollisionSet::AddInstance(const CInstance* instance) {
    thread::CCriticalLock lock(m_lock);
    if (std::find(m_instances.begin(), m_instances.end(), instance) == m_instances.end())
        m_instances.push_back(instance);
    return true;
}

bool CCollisionSet::UpdateInstance(const CInstance* instance) {
    thread::CCriticalLock lock(m_lock);
    // Counted before the search, so a call for an unlisted instance counts too.
    ++m_updates;
    return std::find(m_instances.begin(), m_instances.end(), instance) != m_instances.end();
}

void CCollisionSet::RemoveInstance(const CInstance* instance) {
    thread::CCriticalLock lock(m_lock);
    std::erase(m_instances, instance);
}

void CCollisionSet::Rebuild() {
    thread::CCriticalLock lock(m_lock);
    ++m_rebuilds;
}

void CCollisionSet::Clear() {
    thread::CCriticalLock lock(m_lock);
    m_instances.clear();
}

bool CCollisionSet::Contains(const CInstance* instance) const {
    thread::CCriticalLock lock(m_lock);
    return std::find(m_instances.begin(), m_instances.end(), instance) != m_instances.end();
}

int32_t CCollisionSet::GetRebuildCount() const {
    thread::CCriticalLock lock(m_lock);
    return m_rebuilds;
}

}  // namespace varrowengine

namespace varrowengine {

int32_t CCollisionSet::GetUpdateCount() const {
    thread::CCriticalLock lock(m_lock);
    return m_updates;
}

}  // namespace varrowengine
