/*
 * An open-addressed hash table of positions in the normal pool; the records themselves stay in the
 * caller's vector. FindOrAdd first brings the table level with the pool, then has Grow make room
 * and Probe pick the slot, and returns the entry found there or appends the record. Grow has to
 * run before Probe, since growing moves the slots. Rebuild takes the same steps over an existing
 * pool, and Clear leaves the empty state from which a non-empty pool is indexed again.
 */
#include "scene3d/data/poly_normal_index.h"

#include <bit>
#include <cmath>

namespace varrowengine {

namespace {

constexpr size_t kFirstSlotCount = 1024;

bool NormalRecordsEqual(const SPolyNormal& a, const SPolyNormal& b) {
    return a.normal.x == b.normal.x && a.normal.y == b.normal.y && a.normal.z == b.normal.z &&
           a.vertexIndex == b.vertexIndex && a.objectIndex == b.objectIndex && a.subMaterialKey == b.subMaterialKey;
}

// A record with a NaN equals nothing, itself included: it is never indexed.
bool NormalRecordCanMatch(const SPolyNormal& r) {
    return !std::isnan(r.normal.x) && !std::isnan(r.normal.y) && !std::isnan(r.normal.z);
}

uint64_t MixNormalWord(uint64_t hash, uint32_t word) {
    hash ^= word;
    hash *= 0x100000001B3ull;
    return hash ^ (hash >> 29);
}

// Equal records hash alike: -0 is hashed as 0, which it equals.
size_t HashNormalRecord(const SPolyNormal& r) {
    uint64_t hash = 0xCBF29CE484222325ull;
    // -0 plus +0 gives +0, so the bit patterns 0x80000000 and 0 become one before the cast.
    hash = MixNormalWord(hash, std::bit_cast<uint32_t>(r.normal.x + 0.0f));
    hash = MixNormalWord(hash, std::bit_cast<uint32_t>(r.normal.y + 0.0f));
    hash = MixNormalWord(hash, std::bit_cast<uint32_t>(r.normal.z + 0.0f));
    hash = MixNormalWord(hash, static_cast<uint32_t>(r.vertexIndex));
    hash = MixNormalWord(hash, static_cast<uint32_t>(r.objectIndex));
    hash = MixNormalWord(hash, static_cast<uint32_t>(r.subMaterialKey));
    return static_cast<size_t>(hash * 0x9E3779B97F4A7C15ull >> 17);
}

}  // namespace

size_t CNormalPoolIndex::Probe(const std::vector<SPolyNormal>& pool, const SPolyNormal& record, size_t hash) const {
    // The mask wraps the walk: with 1024 slots, 0 follows 1023. The table must not be empty here,
    // which Grow sees to.
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const int32_t entry = m_slots[slot];
        if (entry < 0 || NormalRecordsEqual(pool[static_cast<size_t>(entry)], record)) return slot;
    }
}

// With 1024 slots the 512th entry still fits, as (511 + 1) * 2 is 1024; the 513th doubles the
// table to 2048.
void CNormalPoolIndex::Grow(const std::vector<SPolyNormal>& pool) {
    // At most half full, so that probes stay short and always end.
    if (!m_slots.empty() && (m_used + 1) * 2 <= m_slots.size()) return;
    std::vector<int32_t> old;
    old.swap(m_slots);
    m_slots.assign(old.empty() ? kFirstSlotCount : old.size() * 2, -1);
    for (const int32_t entry : old) {
        if (entry < 0) continue;
        const SPolyNormal& r = pool[static_cast<size_t>(entry)];
        m_slots[Probe(pool, r, HashNormalRecord(r))] = entry;
    }
}

int32_t CNormalPoolIndex::FindOrAdd(std::vector<SPolyNormal>& pool, const SPolyNormal& record) {
    if (m_indexed != pool.size()) Rebuild(pool);
    const auto added = static_cast<int32_t>(pool.size());
    if (NormalRecordCanMatch(record)) {
        Grow(pool);
        const size_t slot = Probe(pool, record, HashNormalRecord(record));
        if (m_slots[slot] >= 0) return m_slots[slot];
        m_slots[slot] = added;
        ++m_used;
    }
    pool.push_back(record);
    // A record with a NaN is counted too, though it has no slot; otherwise the sizes would differ
    // and the next call would rebuild.
    m_indexed = pool.size();
    return added;
}

void CNormalPoolIndex::Rebuild(const std::vector<SPolyNormal>& pool) {
    Clear();
    for (size_t i = 0; i < pool.size(); ++i) {
        const SPolyNormal& r = pool[i];
        if (!NormalRecordCanMatch(r)) continue;
        Grow(pool);
        const size_t slot = Probe(pool, r, HashNormalRecord(r));
        // An entry equal to an earlier one is never found: the earlier wins.
        if (m_slots[slot] >= 0) continue;
        m_slots[slot] = static_cast<int32_t>(i);
        ++m_used;
    }
    m_indexed = pool.size();
}

void CNormalPoolIndex::Clear() {
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_used = 0;
    m_indexed = 0;
}

}  // namespace varrowengine
