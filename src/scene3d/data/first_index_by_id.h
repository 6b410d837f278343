// Finding, for an id, the first entry of a list that carries it: the bones of
// a model and the tracks of a motion name their parents by id. A sorted index
// keeps that n log n where a scan of the list for every entry was quadratic
// in a hostile count.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace varrowengine {

class CFirstIndexById {
public:
    // ids[i] is the id of entry i.
    void Build(std::span<const int32_t> ids) {
        m_entries.clear();
        m_entries.reserve(ids.size());
        for (size_t i = 0; i < ids.size(); ++i) m_entries.emplace_back(ids[i], static_cast<int32_t>(i));
        // Stable, so that equal ids keep list order and the search finds the first.
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    // The lowest index whose id is the one given; -1 when none is.
    int32_t Find(int32_t id) const {
        const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), id,
                                         [](const std::pair<int32_t, int32_t>& entry, int32_t key) {
                                             return entry.first < key;
                                         });
        return it != m_entries.end() && it->first == id ? it->second : -1;
    }

    void Clear() { m_entries.clear(); }

private:
    std::vector<std::pair<int32_t, int32_t>> m_entries;  // (id, index)
};

}  // namespace varrowengine
