/*
 * Answers questions about volume groups from EX data and multiplies the factors of a group and its
 * ancestors into one. Single-cell lookups share a locator that tells a missing table apart from
 * other failures, because callers answer the two differently. The factor calculation takes only
 * the parent links from the tree; volume and mute come from its own entries, so default volumes in
 * the data have no effect until someone sets them there.
 */
#include "sound/sound_group.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text/codepage.h"

namespace murrin {

namespace {

// The EX names, in the runtime's code page.
const std::string& GroupTableName() {
    // Converted on the first call and kept, so the returned reference stays valid afterwards.
    static const std::string name = platform::text::Utf8ToCodePageLossy("Ｅ＿声音グループ设置");
    return name;
}
const std::string& DefaultVolumeColumn() {
    static const std::string name = platform::text::Utf8ToCodePageLossy("默认音量大小");
    return name;
}
const std::string& VoiceGroupColumn() {
    static const std::string name = platform::text::Utf8ToCodePageLossy("対応语音グループ编号");
    return name;
}

struct SInnerVolumeKey {
    const char* utf8;
    float fallback;
};
constexpr SInnerVolumeKey kInnerBgm{"Ｅ＿声音＿内部音量大小＿ＢＧＭ", 0.5f};
constexpr SInnerVolumeKey kInnerEffect{"Ｅ＿声音＿内部音量大小＿效果音", 0.5f};
constexpr SInnerVolumeKey kInnerVoice{"Ｅ＿声音＿内部音量大小＿语音", 1.0f};
constexpr SInnerVolumeKey kInnerMovie{"Ｅ＿声音＿内部音量大小＿影片", 0.5f};

float ReadInnerVolume(IEXReader* reader, const SInnerVolumeKey& key) {
    if (!reader) return key.fallback;
    const std::string name = platform::text::Utf8ToCodePageLossy(key.utf8);
    return reader->Exists(name.c_str()) ? reader->GetFloat(name.c_str(), key.fallback) : key.fallback;
}

// Where a cell of the group table lies: false with the answer itself when
// there is no reader (the caller's default) or no table (0).
struct SGroupCell {
    IEXTableReader* table = nullptr;
    int row = -1;
    int column = -1;
};
// A false result with noTable clear covers a missing row or column as well as a missing reader.
bool LocateGroupCell(IEXReader* reader, int32_t group, const std::string& column, SGroupCell& cell, bool& noTable) {
    noTable = false;
    if (!reader) return false;
    cell.table = reader->GetTable(GroupTableName().c_str());
    if (!cell.table) {
        noTable = true;
        return false;
    }
    cell.row = cell.table->FindRowByIntKey(group);
    cell.column = cell.table->FindColumn(column.c_str());
    return cell.row >= 0 && cell.column >= 0;
}

}  // namespace

void CGroupTree::SetReader(common::CInterfacePtr<IEXReader> reader) { m_reader = std::move(reader); }

int32_t CGroupTree::GetGroupCount() {
    IEXReader* reader = m_reader.Get();
    if (!reader) return 0;
    IEXTableReader* table = reader->GetTable(GroupTableName().c_str());
    if (!table) return 0;
    const int col = table->FindColumn(DefaultVolumeColumn().c_str());
    if (col < 0) return 0;
    int32_t count = 0;
    // Groups must be numbered from 0 without gaps, since counting stops at the first key that
    // lacks a row or a default volume cell. Keys 0, 1, 2 and 4 give 3.
    for (;; ++count) {
        const int row = table->FindRowByIntKey(count);
        if (row < 0 || !table->Exists(row, col)) return count;
    }
}

int32_t CGroupTree::GetParentGroup(int32_t group) {
    if (group <= 5) return 0;
    SGroupCell cell;
    bool noTable = false;
    // The -1 stands when the reader, row or column is missing and leads to parent 3. A missing
    // table sets 0 instead, which passes the >= 0 test and leads to parent 5.
    int32_t voice = -1;
    if (LocateGroupCell(m_reader.Get(), group, VoiceGroupColumn(), cell, noTable))
        voice = cell.table->GetInt(cell.row, cell.column, -1);
    else if (noTable)
        voice = 0;
    return voice >= 0 ? 5 : 3;
}

float CGroupTree::GetInnerVolume(int32_t kind) {
    switch (kind) {
    case 0: return 1.0f;
    case 1: return ReadInnerVolume(m_reader.Get(), kInnerBgm);
    case 2: return ReadInnerVolume(m_reader.Get(), kInnerEffect);
    // Any kind other than 0, 1 and 2 gets the voice volume.
    default: return ReadInnerVolume(m_reader.Get(), kInnerVoice);
    }
}

float CGroupTree::GetDefaultVolume(int32_t group) {
    SGroupCell cell;
    bool noTable = false;
    if (LocateGroupCell(m_reader.Get(), group, DefaultVolumeColumn(), cell, noTable))
        return cell.table->GetFloat(cell.row, cell.column, 0.8f);
    // A missing table gives silence, while a missing reader, row or column gives 0.8.
    return noTable ? 0.0f : 0.8f;
}

float CGroupTree::GetMovieInnerVolume() { return ReadInnerVolume(m_reader.Get(), kInnerMovie); }

float CGroupVolume::FactorOf(int32_t group) const {
    const auto it = m_entries.find(group);
    // A group without an entry leaves the product unchanged. Mute hides the volume without erasing
    // it, so unmuting brings it back.
    if (it == m_entries.end()) return 1.0f;
    return it->second.mute ? 0.0f : it->second.volume;
}

float CGroupVolume::GetFactor(int32_t group) const {
    std::vector<int32_t> chain;
    if (group != 0) {
        for (int32_t c = group;;) {
            // Stops at a group already visited, or a loop in the parent links would never end.
            // Group 0 stays out of the chain because it is multiplied in once below.
            if (std::find(chain.begin(), chain.end(), c) != chain.end()) break;
            chain.push_back(c);
            if (!m_tree) break;
            c = m_tree->GetParentGroup(c);
            if (c == -1 || c == 0) break;
        }
    }
    float factor = FactorOf(0);
    // With the root at 0.5, group 5 at 0.8 and its child 7 at 0.5, group 7 gets 0.2. One muted
    // ancestor makes the product 0.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) factor *= FactorOf(*it);
    return factor;
}

}  // namespace murrin
