/*
 * Lays the line ranges of all the tables out as sorted segments that never overlap, then answers
 * an address by binary search. Build claims ranges in file order, then line order, so an earlier
 * range keeps its addresses and a later one gets only what is still free. Find relies on the
 * sorting Build ends with, and remembers the segment it last found so that the next address in it
 * needs no search.
 */
#include "debugger/debugfile/position_table.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "debugger/debugfile/debug_records.h"

namespace debugfile {

void CPositionTable::Clear() {
    m_segments.clear();
    m_last = 0;
}

void CPositionTable::Build(const std::vector<const CLineTable*>& tables) {
    Clear();
    // The parts of the address space already owned, merged: a later range
    // fills only the gaps between them. Each merged part is walked over
    // once before it joins a larger one.
    std::map<uint32_t, uint32_t> owned;
    // With 10 to 20 already owned, taking 5 to 30 adds the segments 5 to 10 and 20 to 30 and
    // leaves one owned part, 5 to 30.
    const auto take = [&](uint32_t start, uint32_t end, int32_t file, int32_t line) {
        auto it = owned.upper_bound(start);
        // The part before may still reach past start; one that ends exactly there does not overlap
        // and stays separate.
        if (it != owned.begin() && std::prev(it)->second > start) it = std::prev(it);
        uint32_t at = start;
        uint32_t mergedStart = start;
        uint32_t mergedEnd = end;
        while (at < end) {
            if (it == owned.end() || it->first >= end) {
                m_segments.push_back({at, end, file, line});
                break;
            }
            if (it->first > at) m_segments.push_back({at, it->first, file, line});
            mergedStart = std::min(mergedStart, it->first);
            mergedEnd = std::max(mergedEnd, it->second);
            at = std::max(at, it->second);
            it = owned.erase(it);
        }
        owned[mergedStart] = mergedEnd;
    };
    for (size_t f = 0; f < tables.size(); ++f) {
        const CLineTable& table = *tables[f];
        int32_t previous = -1;
        uint32_t previousStart = 0;
        for (int32_t line = 0; line < table.GetLineCount(); ++line) {
            const int32_t entry = table.GetEntry(line);
            if (entry == CLineTable::kNoCode) continue;
            const auto address = static_cast<uint32_t>(entry);
            // A range needs a later line with a higher address to end at, so a table's last line
            // with code gets none.
            if (previous >= 0 && previousStart < address)
                take(previousStart, address, static_cast<int32_t>(f), previous);
            previous = line;
            previousStart = address;
        }
    }
    std::sort(m_segments.begin(), m_segments.end(),
              [](const SSegment& a, const SSegment& b) { return a.start < b.start; });
}

void CPositionTable::Find(int32_t address, int32_t& file, int32_t& line) const {
    const auto target = static_cast<uint32_t>(address);
    file = -1;
    line = -1;
    if (m_segments.empty()) return;
    if (m_last < m_segments.size()) {
        const SSegment& last = m_segments[m_last];
        if (last.start <= target && target < last.end) {
            file = last.file;
            line = last.line;
            return;
        }
    }
    auto it = std::upper_bound(m_segments.begin(), m_segments.end(), target,
                               [](uint32_t value, const SSegment& segment) { return value < segment.start; });
    if (it == m_segments.begin()) return;
    --it;
    // Segments can have gaps between them; an address in one belongs to no line.
    if (target >= it->end) return;
    m_last = static_cast<size_t>(it - m_segments.begin());
    file = it->file;
    line = it->line;
}

}  // namespace debugfile
