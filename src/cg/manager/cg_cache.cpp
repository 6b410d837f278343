/*
 * Keeps named surfaces and info records in lists ordered by last use, each with an index by name,
 * all under one lock. Surfaces are bounded by bytes and records by number, and both lists drop
 * from the back. A surface pushed out while still held elsewhere stays in m_pushedOut, from which
 * FindLiveSurface can bring the same object back. m_surfaceBytes covers the list alone, so list,
 * index and total must change together.
 */
#include "cg/manager/cg_cache.h"

namespace cgmanager {

namespace {

// The entry of that name moved to the front; null when absent.
template <class T>
SCGCacheEntry<T>* BringCacheEntryForward(SCGCacheList<T>& list, const std::string& name) {
    const auto it = list.byName.find(name);
    if (it == list.byName.end()) return nullptr;
    // Splicing relinks the node without invalidating iterators, so the index needs no update.
    list.entries.splice(list.entries.begin(), list.entries, it->second);
    return &*it->second;
}

template <class T>
common::CInterfacePtr<T> FindCacheEntry(SCGCacheList<T>& list, const std::string& name) {
    const SCGCacheEntry<T>* entry = BringCacheEntryForward(list, name);
    return entry ? entry->object : common::CInterfacePtr<T>();
}

template <class T>
const SCGCacheEntry<T>* FindCacheEntryInPlace(const SCGCacheList<T>& list, const std::string& name) {
    const auto it = list.byName.find(name);
    return it == list.byName.end() ? nullptr : &*it->second;
}

template <class T>
void PushCacheEntry(SCGCacheList<T>& list, const std::string& name, const common::CInterfacePtr<T>& object) {
    // The name must not be listed yet: emplace would keep the old index entry and leave this one
    // unreachable by name.
    list.entries.push_front({name, object});
    list.byName.emplace(list.entries.front().name, list.entries.begin());
}

// Whether anything but the caller's one reference holds it.
bool HeldElsewhere(ISurface* surface) {
    // Release returns the count that remains. Held by the cache alone, it goes 1, 2, 1 and the
    // answer is false; with one outside holder it goes 2, 3, 2 and the answer is true.
    surface->AddRef();
    return surface->Release() > 1;
}

template <class T>
void DropOldestCacheEntry(SCGCacheList<T>& list) {
    // The index entry goes first, because the name is read from the list entry that pop_back
    // destroys.
    list.byName.erase(list.entries.back().name);
    list.entries.pop_back();
}

}  // namespace

CCGCache::CCGCache(uint32_t surfaceBudget, uint32_t recordLimit)
    : m_surfaceBudget(surfaceBudget), m_recordLimit(recordLimit) {}

CCGCache::~CCGCache() {
    thread::CCriticalLock lock(m_lock);
    m_surfaces.byName.clear();
    m_surfaces.entries.clear();
    m_records.byName.clear();
    m_records.entries.clear();
    m_pushedOut.clear();
}

uint32_t CCGCache::ByteCharge(ISurface* surface) {
    if (!surface) return 0;
    // With a pitch of 2560, an extra plane pitch of 0 and a height of 480, the charge is 1,228,800
    // bytes.
    return (uint32_t(surface->GetPitch()) + uint32_t(surface->GetExtraPlanePitch())) * uint32_t(surface->GetHeight());
}

common::CInterfacePtr<ISurface> CCGCache::AddSurface(const std::string& name,
                                                     const common::CInterfacePtr<ISurface>& surface) {
    thread::CCriticalLock lock(m_lock);
    // The first surface under a name wins, so callers must go on with the returned one, not the
    // one they passed.
    if (const SCGCacheEntry<ISurface>* existing = FindCacheEntryInPlace(m_surfaces, name)) return existing->object;
    // One pushed out meanwhile (by another thread's load) gives way.
    m_pushedOut.erase(name);
    PushCacheEntry(m_surfaces, name, surface);
    m_surfaceBytes += ByteCharge(surface.Get());
    // The newest entry stays even when it alone is over the budget.
    while (m_surfaceBytes > m_surfaceBudget && m_surfaces.entries.size() > 1) PushOutOldestSurface();
    return surface;
}

void CCGCache::PushOutOldestSurface() {
    SCGCacheEntry<ISurface>& oldest = m_surfaces.entries.back();
    m_surfaceBytes -= ByteCharge(oldest.object.Get());
    // Asked before m_pushedOut takes its reference, which would itself count as another holder.
    if (HeldElsewhere(oldest.object.Get())) {
        m_pushedOut.emplace(oldest.name, oldest.object);
        // Sweeping only once the map has more than doubled spreads the cost of the walk: if 100
        // survived the last sweep, the next comes at 201.
        if (m_pushedOut.size() > 2 * m_pushedOutAfterSweep) SweepPushedOut();
    }
    DropOldestCacheEntry(m_surfaces);
}

void CCGCache::SweepPushedOut() {
    std::erase_if(m_pushedOut, [](const auto& entry) { return !HeldElsewhere(entry.second.Get()); });
    m_pushedOutAfterSweep = m_pushedOut.size();
}

common::CInterfacePtr<ISurface> CCGCache::FindSurface(const std::string& name) {
    thread::CCriticalLock lock(m_lock);
    return FindCacheEntry(m_surfaces, name);
}

common::CInterfacePtr<ISurface> CCGCache::FindLiveSurface(const std::string& name) {
    thread::CCriticalLock lock(m_lock);
    if (common::CInterfacePtr<ISurface> hit = FindCacheEntry(m_surfaces, name); hit.IsValid()) return hit;
    const auto pushed = m_pushedOut.find(name);
    if (pushed == m_pushedOut.end()) return {};
    common::CInterfacePtr<ISurface> live = std::move(pushed->second);
    // Erased before the test below, so that live is the cache's one reference and HeldElsewhere
    // counts only outside holders.
    m_pushedOut.erase(pushed);
    // Let go elsewhere since: it goes, as it would have at a sweep.
    if (!HeldElsewhere(live.Get())) return {};
    PushCacheEntry(m_surfaces, name, live);
    // The returning surface is charged again, which may push out others from the back but not
    // itself, being the newest.
    m_surfaceBytes += ByteCharge(live.Get());
    while (m_surfaceBytes > m_surfaceBudget && m_surfaces.entries.size() > 1) PushOutOldestSurface();
    return live;
}

common::CInterfacePtr<ICGInfo> CCGCache::AddInfo(const std::string& name, const common::CInterfacePtr<ICGInfo>& record) {
    thread::CCriticalLock lock(m_lock);
    if (const SCGCacheEntry<ICGInfo>* existing = FindCacheEntryInPlace(m_records, name)) return existing->object;
    // Dropped records are not remembered as surfaces are, and even a limit of 0 keeps the newest.
    PushCacheEntry(m_records, name, record);
    while (m_records.entries.size() > m_recordLimit && m_records.entries.size() > 1) DropOldestCacheEntry(m_records);
    return record;
}

common::CInterfacePtr<ICGInfo> CCGCache::FindInfo(const std::string& name) {
    thread::CCriticalLock lock(m_lock);
    return FindCacheEntry(m_records, name);
}

void CCGCache::DropSurfacesHeldOnlyHere(const std::function<bool(ISurface*)>& which) {
    thread::CCriticalLock lock(m_lock);
    // These left m_surfaceBytes when they were pushed out, so the total stays as it is. The
    // predicate runs under the cache's lock and is asked only about surfaces nobody else holds.
    std::erase_if(m_pushedOut, [&which](const auto& entry) {
        return !HeldElsewhere(entry.second.Get()) && which(entry.second.Get());
    });
    for (auto it = m_surfaces.entries.begin(); it != m_surfaces.entries.end();) {
        ISurface* surface = it->object.Get();
        if (HeldElsewhere(surface) || !which(surface)) {
            ++it;
            continue;
        }
        // Charge and name are read before the entry is erased, which may destroy the surface and,
        // for a charged one, give its bytes back to the ledger.
        m_surfaceBytes -= ByteCharge(surface);
        m_surfaces.byName.erase(it->name);
        it = m_surfaces.entries.erase(it);
    }
}

uint32_t CCGCache::GetSurfaceBytes() {
    thread::CCriticalLock lock(m_lock);
    return m_surfaceBytes;
}

}  // namespace cgmanager
