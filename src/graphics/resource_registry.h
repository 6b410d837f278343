// The engine's registry of one kind of resource. The engine keeps one
// reference to every resource it handed out; a resource whose count falls
// to 1 (only the registry holds it) becomes a candidate, and candidates are
// deleted in bulk once a frame, never inside an outside Release.
//
// A registered resource T offers MemorySize(), ReleaseDeviceObjects() (true),
// Restore() (rebuild its device objects from what it kept) and
// DetachEngine() (the engine is going; drop device objects and the pointer).
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "foundation/interface.h"

namespace graphengined3d11 {

class CGraphEngine;

// Empties a registry's candidates and returns, sorted by address, those
// that only the registry still holds. Probing a count re-inserts the
// candidate it probes (its Release finds the count at 1 again): std::set
// keeps its iterators through that, and the probes' own offers go with the
// rest.
template <class T>
std::vector<T*> TakeUnheldCandidates(std::set<T*>& candidates) {
    std::vector<T*> unheld;
    for (T* candidate : candidates) {
        const int32_t count = candidate->AddRef() - 1;
        candidate->Release();
        if (count == 1) unheld.push_back(candidate);
    }
    candidates.clear();
    return unheld;  // a std::set's order: already sorted
}

template <class T>
class CResourceRegistry {
public:
    CResourceRegistry() = default;
    CResourceRegistry(const CResourceRegistry&) = delete;
    CResourceRegistry& operator=(const CResourceRegistry&) = delete;
    ~CResourceRegistry() { Clear(); }

    // Takes a reference of the registry's own.
    void Add(T* resource) { m_entries.emplace_back(resource, common::kAddRef); }
    void AddCandidate(T* resource) { m_candidates.insert(resource); }

    // Deletes the candidates that nobody else took again since, in one pass
    // over the entries: a scene that lets go of most of its resources at
    // once would otherwise search the entries once for each of them.
    void Collect() {
        const std::vector<T*> unheld = TakeUnheldCandidates(m_candidates);
        if (unheld.empty()) return;
        std::vector<common::CInterfacePtr<T>> kept, dropped;
        kept.reserve(m_entries.size() - std::min(m_entries.size(), unheld.size()));
        for (auto& entry : m_entries)
            (std::binary_search(unheld.begin(), unheld.end(), entry.Get()) ? dropped : kept)
                .push_back(std::move(entry));
        // The entries are whole again before the last references go: a
        // deleted resource may let go of another, a candidate for the next
        // collection.
        m_entries.swap(kept);
        dropped.clear();
    }

    // Teardown: every resource forgets the engine first, so that one still
    // held outside never reaches back into a deleted engine.
    void Clear() {
        m_candidates.clear();
        for (auto& entry : m_entries)
            if (T* resource = entry.Get()) resource->DetachEngine();
        std::vector<common::CInterfacePtr<T>> entries;
        entries.swap(m_entries);
        entries.clear();
        m_candidates.clear();
    }

    // Calls f on every resource in creation order, stopping at the first false.
    template <class F>
    bool ForEach(F&& f) const {
        for (const auto& entry : m_entries)
            if (T* resource = entry.Get(); resource && !f(*resource)) return false;
        return true;
    }

    int32_t MemorySize() const {
        int32_t sum = 0;
        ForEach([&sum](T& resource) {
            sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(resource.MemorySize()));
            return true;
        });
        return sum;
    }
    bool ReleaseDeviceObjects() const {
        return ForEach([](T& resource) { return resource.ReleaseDeviceObjects(); });
    }
    bool Restore() const {
        return ForEach([](T& resource) { return resource.Restore(); });
    }

    size_t Count() const { return m_entries.size(); }
    size_t CandidateCount() const { return m_candidates.size(); }
    T* At(size_t index) const { return index < m_entries.size() ? m_entries[index].Get() : nullptr; }

private:
    std::vector<common::CInterfacePtr<T>> m_entries;
    std::set<T*> m_candidates;
};

// The counting of a registered resource: 0 deletes it, 1 offers it to its
// registry for the next collection. Defined by the engine for each kind.
template <class Self>
void OfferForCollection(CGraphEngine* engine, Self* resource);

template <class I, class Self>
class CRegisteredResource : public common::NotifyRefCounter<I> {
public:
    void Notify(int32_t newCount) override {
        if (newCount == 0)
            delete this;
        else if (newCount == 1 && m_engine)
            OfferForCollection(m_engine, static_cast<Self*>(this));
    }
    // Counted by the engine's memory statistics.
    int32_t MemorySize() const { return m_memorySize; }

protected:
    explicit CRegisteredResource(CGraphEngine* engine) : m_engine(engine) {}

    CGraphEngine* m_engine;
    int32_t m_memorySize = 0;
};

}  // namespace graphengined3d11
