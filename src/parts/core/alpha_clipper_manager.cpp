/*
 * Keeps a use count per component number in a vector, with a map from each number to its position
 * there. Entries are appended and not removed one by one, so positions hold until a load clears
 * both containers together.
 */
#include "parts/core/alpha_clipper_manager.h"

#include "foundation/fileimage.h"
#include "parts/core/gui_model.h"

namespace partsengine {

void CAlphaClipperManager::AddUse(int32_t number) {
    if (number <= 0) return;
    // The size before the append is the new entry's position: with two entries stored, a third
    // number maps to 2.
    const auto [at, inserted] = m_index.try_emplace(number, m_entries.size());
    if (inserted) {
        m_entries.emplace_back(number, 0);
        MarkTreeShapeChanged();
    }
    int32_t& count = m_entries[at->second].second;
    // Unsigned, since a loaded count can be any int32: 2147483647 wraps to -2147483648 instead of
    // overflowing.
    count = int32_t(uint32_t(count) + 1u);
}

void CAlphaClipperManager::ReleaseUse(int32_t number) {
    if (number < 1) return;
    const auto at = m_index.find(number);
    if (at == m_index.end()) return;
    int32_t& count = m_entries[at->second].second;
    count = int32_t(uint32_t(count) - 1u);
}

bool CAlphaClipperManager::IsRegistered(int32_t number) const { return m_index.count(number) != 0; }

int32_t CAlphaClipperManager::GetUseCount(int32_t number) const {
    const auto at = m_index.find(number);
    return at == m_index.end() ? 0 : m_entries[at->second].second;
}

bool CAlphaClipperManager::Save(fileimage::CFileImageMaker& maker) const {
    maker.WriteInt32(int32_t(m_entries.size()));
    for (const auto& [number, count] : m_entries) {
        maker.WriteInt32(number);
        maker.WriteInt32(count);
    }
    return true;
}

bool CAlphaClipperManager::Load(fileimage::CFileImageAnalyser& reader) {
    // Whatever it reads, the registered numbers change.
    MarkTreeShapeChanged();
    m_entries.clear();
    m_index.clear();
    uint32_t count = 0;
    if (!reader.ReadUInt32(count)) return false;
    if (count == 0 || (count & 0x80000000u) != 0) return true;
    // One entry at a time: the count is never trusted to size anything.
    for (uint32_t i = 0; i < count; ++i) {
        int32_t number = 0;
        int32_t uses = 0;
        if (reader.GetRemaining() < 8 || !reader.ReadInt32(number) || !reader.ReadInt32(uses)) return false;
        // A repeated number is read past but not appended, keeping positions in step: 5, 5, 7 puts
        // 5 at 0 and 7 at 1.
        if (m_index.try_emplace(number, m_entries.size()).second) m_entries.emplace_back(number, uses);
    }
    return true;
}

}  // namespace partsengine
