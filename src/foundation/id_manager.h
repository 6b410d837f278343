// Allocator of integer ids in a range, handed out densely from the first id.
#pragma once

#include <cstdint>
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

    // The used ids and the carried list, each as an int32 count and that many values.
    void Save(fileimage::CFileImageMaker& image) const;
    // Images older than version 40 carry no ids: true and nothing changes.
    // False when the image ends early, and then nothing changes. The used ids
    // are taken ascending, without duplicates or ids outside the range, so
    // that no number is handed out twice.
    bool Load(int32_t version, fileimage::CFileImageAnalyser& reader);

private:
    int32_t m_first;
    // In 64 bits: first + count passes INT32_MAX for ranges that run to the top.
    int64_t m_end;
    int32_t m_maximum;
    std::vector<int32_t> m_used;  // ascending, no duplicates
    // Carried by Save and Load only; nothing else touches it.
    std::vector<int32_t> m_carried;
};

}  // namespace common
