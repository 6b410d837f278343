// From a code address to its source file and line in one search: the
// ranges of every file's line table (each line with code up to the next
// line with code) laid out once, sorted by address, each address owned by
// the range that the file-by-file search finds first (the earlier file, then
// the earlier line). The trace callback asks after every instruction while a
// step runs, mostly for an address in the range it asked for last, which is
// answered without a search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace debugfile {

class CLineTable;

class CPositionTable {
public:
    // The files' line tables in file order.
    void Build(const std::vector<const CLineTable*>& tables);
    void Clear();
    // Both -1 when no range holds the address.
    void Find(int32_t address, int32_t& file, int32_t& line) const;
    size_t GetSegmentCount() const { return m_segments.size(); }

private:
    struct SSegment {
        uint32_t start = 0;
        uint32_t end = 0;
        int32_t file = -1;
        int32_t line = -1;
    };
    std::vector<SSegment> m_segments;
    // Main thread only, as every reader of the debug information.
    mutable size_t m_last = 0;
};

}  // namespace debugfile
