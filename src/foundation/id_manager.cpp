#include "foundation/id_manager.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <iterator>
#include <utility>

#include "foundation/fileimage.h"

namespace common {
namespace {

std::atomic<uint64_t> g_runVisits{0};

void CountRunVisits(uint64_t visits) { g_runVisits.fetch_add(visits, std::memory_order_relaxed); }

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

uint64_t CIDManager::RunVisits() { return g_runVisits.load(std::memory_order_relaxed); }

CIDManager::CIDManager(int32_t first, int32_t count)
    : m_first(first), m_end(int64_t(first) + count) {}

CIDManager::~CIDManager() = default;

int32_t CIDManager::CreateID() {
    CountRunVisits(1);
    const auto front = m_runs.begin();
    const int64_t id = front != m_runs.end() && front->first == m_first ? front->second : int64_t(m_first);
    // Only a range running past INT32_MAX could ask for an id with no int32 form.
    if (id >= m_end || id > INT32_MAX) return -1;
    MarkUsed(static_cast<int32_t>(id));
    return static_cast<int32_t>(id);
}

void CIDManager::MarkUsed(int32_t id) {
    CountRunVisits(1);
    const int64_t after = int64_t(id) + 1;
    const auto next = m_runs.upper_bound(id);
    if (next != m_runs.begin()) {
        const auto before = std::prev(next);
        if (before->second > id) return;
        if (before->second == id) {
            // Joins the run below, and the one above when it starts right after.
            before->second = after;
            if (next != m_runs.end() && int64_t(next->first) == after) {
                before->second = next->second;
                m_runs.erase(next);
            }
            ++m_usedCount;
            return;
        }
    }
    if (next != m_runs.end() && int64_t(next->first) == after) {
        const int64_t end = next->second;
        m_runs.emplace_hint(m_runs.erase(next), id, end);
    } else {
        m_runs.emplace_hint(next, id, after);
    }
    ++m_usedCount;
}

void CIDManager::ReserveID(int32_t id) {
    if (id < m_first || m_end <= m_first) return;
    MarkUsed(id);
}

void CIDManager::ReleaseID(int32_t id) {
    CountRunVisits(1);
    const auto next = m_runs.upper_bound(id);
    if (next == m_runs.begin()) return;
    const auto run = std::prev(next);
    const int64_t end = run->second;
    if (end <= id) return;
    if (run->first == id)
        m_runs.erase(run);
    else
        run->second = id;
    if (int64_t(id) + 1 < end) m_runs.emplace_hint(next, id + 1, end);
    --m_usedCount;
}

int64_t CIDManager::FirstFreeFrom(int32_t from) const {
    CountRunVisits(1);
    const auto next = m_runs.upper_bound(from);
    if (next == m_runs.begin()) return from;
    // Runs never touch, so the end of the run holding `from` is free.
    const int64_t end = std::prev(next)->second;
    return end > from ? end : int64_t(from);
}

void CIDManager::Save(fileimage::CFileImageMaker& image) const {
    image.WriteInt32(static_cast<int32_t>(m_usedCount));
    for (const auto& [first, end] : m_runs)
        for (int64_t id = first; id < end; ++id) image.WriteInt32(static_cast<int32_t>(id));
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
    std::map<int32_t, int64_t> runs;
    for (const int32_t id : used) {
        if (!runs.empty() && std::prev(runs.end())->second == id)
            ++std::prev(runs.end())->second;
        else
            runs.emplace_hint(runs.end(), id, int64_t(id) + 1);
    }
    m_runs = std::move(runs);
    m_usedCount = used.size();
    m_carried = std::move(carried);
    return true;
}

}  // namespace common
