// The lookup of the normal pool: which entry, if any, equals a corner's
// normal record. The pool is searched as if from its start, so the first
// equal entry wins and new entries are appended in order of first
// appearance; a hash of the pooled indexes makes that constant time where
// the scan was linear, and quadratic over a model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene3d/data/poly_mesh.h"

namespace varrowengine {

class CNormalPoolIndex {
public:
    // The index of the first entry of the pool equal to the record, after
    // appending it when none is. The pool is the index's own from its first
    // use: entries must be added through here or before Rebuild.
    int32_t FindOrAdd(std::vector<SPolyNormal>& pool, const SPolyNormal& record);
    // Indexes the pool as it stands.
    void Rebuild(const std::vector<SPolyNormal>& pool);
    // Frees the table; the next use rebuilds it.
    void Clear();

private:
    void Grow(const std::vector<SPolyNormal>& pool);
    // The slot of the first equal entry, or of the empty slot where it
    // would go.
    size_t Probe(const std::vector<SPolyNormal>& pool, const SPolyNormal& record, size_t hash) const;

    // Pool indexes, -1 for an empty slot; a power-of-two size.
    std::vector<int32_t> m_slots;
    size_t m_used = 0;
    // The pool entries indexed so far.
    size_t m_indexed = 0;
};

}  // namespace varrowengine
