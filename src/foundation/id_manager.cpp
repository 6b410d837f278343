#include "foundation/id_manager.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "foundation/fileimage.h"

namespace common {
namespace {

// Appends count values; false when the image ends first. Nothing is reserved
// up front: the count comes from the image, and each value must be there.
bool ReadIds(fileimage::CFileImageAnalyser& reader, int32_t count, std::vector<int32_t>& out) {
    for (int32_t i = 0; i < count; ++i) {
        int32_t v = 0;
        if (!reader.ReadInt32(v)) return false;
        out.push_back(v);
    }
    return true;
}

void WriteIds(fileimage::CFileImageMaker& image, const std::vector<int32_t>& ids) {
    image.WriteInt32(static_cast<int32_t>(ids.size()));
    for (int32_t v : ids) image.WriteInt32(v);
}

}  // namespace

CIDManager::CIDManager(int32_t first, int32_t count)
    : m_first(first), m_end(int64_t(first) + count), m_maximum(count) {}

CIDManager::~CIDManager() = default;

int32_t CIDManager::CreateID() {
    const int64_t maximum = m_maximum;
    for (size_t i = 0; i < m_used.size() && int64_t(i) < maximum; ++i) {
        const int64_t id = int64_t(m_first) + int64_t(i);
        if (m_used[i] != id) {
            // Only a range running past INT32_MAX could ask for an id with no int32 form.
            if (id > INT32_MAX) return -1;
            m_used.insert(m_used.begin() + static_cast<ptrdiff_t>(i), static_cast<int32_t>(id));
            return static_cast<int32_t>(id);
        }
    }
    if (int64_t(m_used.size()) >= maximum) return -1;
    const int64_t id = int64_t(m_first) + int64_t(m_used.size());
    if (id > INT32_MAX) return -1;
    m_used.push_back(static_cast<int32_t>(id));
    return static_cast<int32_t>(id);
}

void CIDManager::ReserveID(int32_t id) {
    if (id < m_first || m_end <= m_first) return;
    const auto it = std::lower_bound(m_used.begin(), m_used.end(), id);
    if (it != m_used.end() && *it == id) return;
    m_used.insert(it, id);
}

void CIDManager::ReleaseID(int32_t id) {
    const auto it = std::lower_bound(m_used.begin(), m_used.end(), id);
    if (it != m_used.end() && *it == id) m_used.erase(it);
}

void CIDManager::Save(fileimage::CFileImageMaker& image) const {
    WriteIds(image, m_used);
    WriteIds(image, m_carried);
}

bool CIDManager::Load(int32_t version, fileimage::CFileImageAnalyser& reader) {
    if (version < 40) return true;
    // Read whole before anything changes: a record cut short must not leave
    // half a list, which would hand out numbers that are still in use.
    std::vector<int32_t> used;
    std::vector<int32_t> carried;
    int32_t count = 0;
    if (!reader.ReadInt32(count) || !ReadIds(reader, count, used)) return false;
    if (!reader.ReadInt32(count) || !ReadIds(reader, count, carried)) return false;
    // The list must stay ascending and within the range, or CreateID would
    // hand out a number twice; at most the maximum then remain.
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    used.erase(std::remove_if(used.begin(), used.end(),
                              [this](int32_t id) { return id < m_first || int64_t(id) >= m_end; }),
               used.end());
    m_used = std::move(used);
    m_carried = std::move(carried);
    return true;
}

}  // namespace common
