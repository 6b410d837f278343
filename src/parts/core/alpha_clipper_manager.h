// Which component numbers serve as alpha clippers and how many components
// name each. Saved and loaded at the head of the component set image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

class CAlphaClipperManager {
public:
    CAlphaClipperManager() = default;
    virtual ~CAlphaClipperManager() = default;

    // Numbers above 0 only; an absent number is entered with 0 first.
    void AddUse(int32_t number);
    // Registered numbers of 1 or more only; the entry stays, also at 0 or below.
    void ReleaseUse(int32_t number);
    // Whatever its count.
    bool IsRegistered(int32_t number) const;
    // The count, 0 for an unregistered number.
    int32_t GetUseCount(int32_t number) const;
    size_t GetEntryCount() const { return m_entries.size(); }

    // u32 count, then number and count as two int32 each; always true.
    bool Save(fileimage::CFileImageMaker& maker) const;
    // Replaces the table. A count of 0 or with its top bit set is an empty
    // table; a number that comes twice keeps its first count. False when the
    // image ends early (with the entries read so far).
    bool Load(fileimage::CFileImageAnalyser& reader);

private:
    // In the order the numbers were first entered, so that images are the
    // same on every run.
    std::vector<std::pair<int32_t, int32_t>> m_entries;
    std::unordered_map<int32_t, size_t> m_index;
};

}  // namespace partsengine
