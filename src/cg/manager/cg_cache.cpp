#include "cg/manager/cg_cache.h"

#include <algorithm>

namespace cgmanager {

namespace {

// Moves the entry of that name to the front; the list's end when absent.
template <class T>
typename std::list<SCGCacheEntry<T>>::iterator BringCacheEntryForward(std::list<SCGCacheEntry<T>>& list,
                                                                       const std::string& name) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const SCGCacheEntry<T>& e) { return e.name == name; });
    if (it == list.end()) return it;
    list.splice(list.begin(), list, it);
    return list.begin();
}

template <class T>
common::CInterfacePtr<T> FindCacheEntry(std::list<SCGCacheEntry<T>>& list, const std::string& name) {
    const auto it = BringCacheEntryForward(list, name);
    return it == list.end() ? common::CInterfacePtr<T>() : it->object;
}

template <class T>
const SCGCacheEntry<T>* FindCacheEntryInPlace(const std::list<SCGCacheEntry<T>>& list, const std::string& name) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const SCGCacheEntry<T>& e) { return e.name == name; });
    return it == list.end() ? nullptr : &*it;
}

}  // namespace

CCGCache::CCGCache(uint32_t surfaceBudget, uint32_t recordLimit)
    : m_surfaceBudget(surfaceBudget), m_recordLimit(recordLimit) {}

CCGCache::~CCGCache() {
    thread::CCriticalLock lock(m_lock);
    m_surfaces.clear();
    m_records.clear();
}

uint32_t CCGCache::ByteCharge(ISurface* surface) {
    if (!surface) return 0;
    return (uint32_t(surface->GetPitch()) + uint32_t(surface->GetExtraPlanePitch())) * uint32_t(surface->GetHeight());
}

common::CInterfacePtr<ISurface> CCGCache::AddSurface(const std::string& name,
                                                     const common::CInterfacePtr<ISurface>& surface) {
    thread::CCriticalLock lock(m_lock);
    if (const SCGCacheEntry<ISurface>* existing = FindCacheEntryInPlace(m_surfaces, name)) return existing->object;
    m_surfaces.push_front({name, surface});
    m_surfaceBytes += ByteCharge(surface.Get());
    // The newest entry stays even when it alone is over the budget.
    while (m_surfaceBytes > m_surfaceBudget && m_surfaces.size() > 1) {
        m_surfaceBytes -= ByteCharge(m_surfaces.back().object.Get());
        m_surfaces.pop_back();
    }
    return surface;
}

common::CInterfacePtr<ISurface> CCGCache::FindSurface(const std::string& name) {
    thread::CCriticalLock lock(m_lock);
    return FindCacheEntry(m_surfaces, name);
}

common::CInterfacePtr<ICGInfo> CCGCache::AddInfo(const std::string& name, const common::CInterfacePtr<ICGInfo>& record) {
    thread::CCriticalLock lock(m_lock);
    if (const SCGCacheEntry<ICGInfo>* existing = FindCacheEntryInPlace(m_records, name)) return existing->object;
    m_records.push_front({name, record});
    while (m_records.size() > m_recordLimit && m_records.size() > 1) m_records.pop_back();
    return record;
}

common::CInterfacePtr<ICGInfo> CCGCache::FindInfo(const std::string& name) {
    thread::CCriticalLock lock(m_lock);
    return FindCacheEntry(m_records, name);
}

uint32_t CCGCache::GetSurfaceBytes() {
    thread::CCriticalLock lock(m_lock);
    return m_surfaceBytes;
}

}  // namespace cgmanager
