// Allocator of integer ids in a range, handed out densely from the first id.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace common {

class CIDManager {
public:
    // Ids from first on, at most count of them in use at once.
    CIDManager(int32_t first, int32_t count);
    virtual ~CIDManager();

    // The smallest free id, now used; -1 when the most ids are in use. Gaps
    // left by ReserveID or by a loaded image are filled before the list grows.
    int32_t CreateID();
    // Marks id as used; nothing when it already is. Ignored below the first id
    // or when the range is empty; ids at or past the end are accepted.
    void ReserveID(int32_t id);
    // Makes id free again; nothing when it is not in use.
    void ReleaseID(int32_t id);
    // The smallest id at or above `from` not in use: `from` or the end of
    // the run holding it, past INT32_MAX when every id from there on is.
    int64_t FirstFreeFrom(int32_t from) const;

    // The used ids and the carried list, each as an int32 count and that many values.
    void Save(fileimage::CFileImageMaker& image) const;
    // Images older than version 40 carry no ids: true and nothing changes.
    // False when the image ends early, and then nothing changes. The used ids
    // are taken ascending, without duplicates or ids outside the range, so
    // that no number is handed out twice.
    bool Load(int32_t version, fileimage::CFileImageAnalyser& reader);

    // Runs of used ids looked at by every manager of the process: a call
    // looks at one or two, whatever the number in use, so tests can show
    // that handing out and freeing n ids stays linear.
    static uint64_t RunVisits();

private:
    void MarkUsed(int32_t id);

    int32_t m_first;
    // In 64 bits: first + count passes INT32_MAX for ranges that run to the top.
    int64_t m_end;
    // The used ids as runs of consecutive ids, first id to one past the
    // last, all at or above the first id. The smallest free id is the first
    // id or the end of the first run, found without a walk over the ids in
    // use: a walk from the first id at every call made building a hundred
    // thousand components quadratic.
    std::map<int32_t, int64_t> m_runs;
    size_t m_usedCount = 0;
    // Carried by Save and Load only; nothing else touches it.
    std::vector<int32_t> m_carried;
};

}  // namespace common
