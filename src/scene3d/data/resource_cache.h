// The name-keyed caches of the 3D resource manager and the base of the
// objects they hold.
//
// A cached object reports itself to its cache when only the cache still
// holds it (its count falls to 1); the cache keeps it until an explicit
// purge, so that a resource dropped between two scenes and asked for again
// costs nothing. Loaders run with no lock held, so two threads may load one
// new name at once: the first insert wins and both get that object.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/interface.h"
#include "foundation/keyed_hash.h"
#include "foundation/thread.h"

namespace varrowengine {

// T is a reference-counted object (AddRef and Release) that answers
// GetRefCount and DetachFromCache: CResourceCacheObject's derived classes and
// the cached surfaces.
template <class T>
class CResourceCache {
public:
    CResourceCache() = default;
    ~CResourceCache() { Clear(); }
    CResourceCache(const CResourceCache&) = delete;
    CResourceCache& operator=(const CResourceCache&) = delete;

    // The cached object of the key, or the one the loader makes (a callable
    // returning common::CInterfacePtr<T>, run once, outside the lock); empty
    // when the loader makes nothing, and then nothing is cached. The key is
    // the object's from then on; its cache name, which notices show, stays
    // what the loader gave it.
    template <class Loader>
    common::CInterfacePtr<T> GetOrLoad(const std::string& key, Loader&& loader) {
        if (common::CInterfacePtr<T> found = Find(key); found.IsValid()) return found;
        common::CInterfacePtr<T> fresh = loader();
        if (!fresh.IsValid()) return {};
        common::CInterfacePtr<T> result;
        {
            thread::CCriticalLock lock(m_lock);
            fresh->SetCacheKey(key);
            result = m_entries.try_emplace(key, fresh).first->second;
        }
        // A duplicate made by a thread that lost the race goes here, outside
        // the lock; the cache never held it.
        return result;
    }

    // The cached object, never loading; empty when the key is not cached.
    common::CInterfacePtr<T> Find(const std::string& key) {
        thread::CCriticalLock lock(m_lock);
        const auto it = m_entries.find(key);
        return it == m_entries.end() ? common::CInterfacePtr<T>() : it->second;
    }

    // Called by an object whose count fell to 1; a key reported twice is
    // kept once.
    void MarkUnused(const std::string& key) {
        thread::CCriticalLock lock(m_lock);
        m_unused.insert(key);
    }

    // How an object of this cache lets a reference go (ReleaseCachedObject):
    // the decrement and the report of a count of 1 happen as one step under
    // the lock. Were the report made after the decrement, a purge on another
    // thread could find the count at 1 in between and delete the object
    // under the reporting thread. False, decrementing nothing, when the
    // object no longer belongs to the cache (Clear detached it).
    template <class Object>
    bool ReleaseReference(Object* object, int32_t& count) {
        thread::CCriticalLock lock(m_lock);
        // While it belongs here the cache holds a reference that only this
        // lock lets go: the object outlives the report.
        if (object->GetOwner() != this) return false;
        count = object->DecrementForCache();
        if (count == 1) m_unused.insert(object->GetCacheKey());
        return true;
    }

    // Drops the reported objects that only the cache still holds. One that
    // was fetched again since its report stays, and its key is forgotten
    // until it reports again.
    void PurgeUnused() {
        std::vector<common::CInterfacePtr<T>> dropped;
        {
            thread::CCriticalLock lock(m_lock);
            std::set<std::string> keys;
            keys.swap(m_unused);
            for (const std::string& key : keys) {
                const auto it = m_entries.find(key);
                // Exactly 1 is the cache's own reference: nobody else can
                // take a new one without this lock.
                if (it == m_entries.end() || it->second->GetRefCount() != 1) continue;
                dropped.push_back(std::move(it->second));
                m_entries.erase(it);
            }
        }
        // Deleted outside the lock: freeing a large object holds up no lookup.
    }

    // Forgets every object: each is told that it has no cache any more, so
    // that its later releases never reach this one, and the cache's
    // references go. Objects held elsewhere live on, uncached. The reported
    // keys stay.
    void Clear() {
        common::NameMap<common::CInterfacePtr<T>> entries;
        {
            thread::CCriticalLock lock(m_lock);
            for (auto& [name, object] : m_entries) object->DetachFromCache();
            entries.swap(m_entries);
        }
    }

    size_t GetCount() {
        thread::CCriticalLock lock(m_lock);
        return m_entries.size();
    }
    bool IsMarkedUnused(const std::string& key) {
        thread::CCriticalLock lock(m_lock);
        return m_unused.count(key) != 0;
    }

private:
    thread::CCriticalSection m_lock;
    // Keys compared byte for byte; each entry holds one reference.
    common::NameMap<common::CInterfacePtr<T>> m_entries;
    std::set<std::string> m_unused;
};

// Lets one reference of a cached object go: through its cache while it has
// one (ReleaseReference), and the object is deleted at 0. Touches the object
// after the decrement only when it reached 0: any other holder may delete it
// from then on.
template <class Object>
int32_t ReleaseCachedObject(Object* object) {
    int32_t count = 0;
    auto* owner = object->GetOwner();
    if (!owner || !owner->ReleaseReference(object, count)) count = object->DecrementForCache();
    if (count == 0) object->Notify(0);
    return count;
}

// The base of the cached poly data, motions and mesh lists. Derived is the
// class deriving from it. A count of 0 deletes the object; a count of 1
// reports its key to its cache while it has one.
template <class Derived>
class CResourceCacheObject : public common::NotifyRefCounter<common::detail::EmptyClass> {
public:
    CResourceCacheObject(std::string cacheName, CResourceCache<Derived>* owner)
        : m_cacheName(std::move(cacheName)), m_cacheKey(m_cacheName), m_owner(owner) {}

    int32_t Release() { return ReleaseCachedObject(this); }
    // Reached with 0 only: a count of 1 is reported by Release under the
    // cache's lock.
    void Notify(int32_t newCount) override {
        if (newCount == 0) delete this;
    }
    int32_t DecrementForCache() { return DecrementCount(); }

    const std::string& GetCacheName() const { return m_cacheName; }
    // Read and written under the cache's lock only, the object's first
    // publication included.
    const std::string& GetCacheKey() const { return m_cacheKey; }
    void SetCacheKey(const std::string& key) { m_cacheKey = key; }
    CResourceCache<Derived>* GetOwner() const { return m_owner.load(std::memory_order_acquire); }
    using common::NotifyRefCounter<common::detail::EmptyClass>::GetRefCount;
    void DetachFromCache() { m_owner.store(nullptr, std::memory_order_release); }

private:
    const std::string m_cacheName;
    // What the cache keeps it under: the name, or a key every name of the
    // same file shares.
    std::string m_cacheKey;
    // Written by the cache's Clear while other threads may release.
    std::atomic<CResourceCache<Derived>*> m_owner;
};

}  // namespace varrowengine
