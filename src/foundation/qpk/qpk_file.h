// The archive object: reads the entry tables of archive files (versions 2
// and 3) into one name space and serves the entries.
//
// Archive files are read whole-table at Open; entry data is read from the
// file at each load, which opens the file again, so the object holds no
// handle. Open and the searches belong to one thread; lookups and loads may
// run on others meanwhile (the 3D engine's worker loads from its slot while
// a script opens a patch archive into it): the entries are changed only
// under an exclusive lock, and a lookup takes a copy of what it found.
#pragma once

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/kept_for_file.h"
#include "foundation/keyed_hash.h"
#include "foundation/qpk/qpk_interfaces.h"

namespace filesystem {
class CFile;
}

namespace qpkfactory {

// The largest unpacked entry table an archive file may declare. Real tables
// lie far below it (100 000 entries with 40-byte names take about 6 MiB). It
// bounds what a hostile archive costs at open: the table, plus the entries it
// holds, each at least 20 bytes of table and at most about 150 bytes of
// memory: under 7 times the table in all.
inline constexpr int64_t kMaxTableSize = int64_t(64) << 20;
// Below that cap, a table is at most this many times the archive file's size
// (and 1 MiB whatever the size), so that what opening an archive costs
// follows its stored size: a real archive's entry data is hundreds of times
// its table, and a table at the limit costs under 7 times 16, about 110
// bytes, for each byte stored.
inline constexpr int64_t kMaxTableToFileRatio = 16;
inline constexpr int64_t kMinTableLimit = int64_t(1) << 20;
// The longest entry name, in bytes: a path inside a game folder, which real
// archives keep to a few dozen bytes and the system to a few hundred; a
// longer name refuses the archive when it is opened.
inline constexpr int32_t kMaxEntryNameLength = 4096;
// How many archive files that failed to open an archive object remembers.
inline constexpr size_t kFailedArchiveFilesKept = 8;

// The largest unpacked table an archive file of this size may declare.
int64_t MaxTableSizeForFile(uint64_t fileSize);

struct SQPKEntry {
    // Absolute position of the data in the archive file. Wider than the
    // file's fields: a base plus an offset beyond 4 GiB stays out of reach
    // instead of wrapping onto other data.
    uint64_t dataOffset = 0;
    uint32_t dataSize = 0;
    uint32_t reservedA = 0;
    uint32_t reservedB = 0;
    // Relative to the game folder; shared by the entries of one file.
    std::shared_ptr<const std::string> archivePath;
};

// Reads the entry's data (or its first `limit` bytes when limit is not 0);
// null when the file does not open or does not hold the bytes, with the
// reason in `why` when it is given.
IMemory* ReadEntryData(const SQPKEntry& entry, uint32_t limit, std::string* why = nullptr);

class CQPKFile final : public common::SuicideRefCounter<IQPKFile> {
public:
    CQPKFile() = default;

    // Reads the archive file "<name without extension>.qpk" of the game
    // folder; true at once when this exact name was read before. A failure is
    // written to the log; the entries read before it stay, and the name is
    // not recorded, so a later Open reads the file again, unless neither the
    // file nor the entries changed since it failed: that read would add the
    // same entries in the same order and fail the same way, so it fails at
    // once, its line already told.
    bool Open(const std::string& name);

    IMemory* LoadEx(const char* name, uint32_t limit) override;
    IMemory* Load(const char* name) override;
    bool Exists(const char* name) override;
    std::string GetEntryFile(const char* name) override;
    int GetEntryCount() override;
    void GetEntryName(IString* out, int n) override;
    int Search(const char* pattern) override;
    int SearchPrefix(const char* pattern) override;
    int SearchSuffix(const char* pattern) override;
    std::vector<std::string> ListPrefix(const char* pattern) override;
    int GetResultCount() override;
    void GetResultName(IString* out, int n) override;
    void CopyResultsToArray(vant3vm::IVMArray* array) override;
    uint64_t GetChangeCount() override;
    // How many times an archive file was read.
    size_t GetFilesRead() const { return m_filesRead; }
    // How many name places the closing of gaps in the name list has walked.
    size_t GetNamePlacesCompacted() const { return m_namePlacesCompacted; }

    // Taken from each archive file's header; nothing here depends on it.
    bool GetArchiveFlag() const { return m_archiveFlag; }

private:
    enum class EMatch { Anywhere, Prefix, Suffix };

    struct SSlot {
        SQPKEntry entry;
        size_t listIndex = 0;
    };

    // How many places of the name list still hold a name, by ranges (a
    // Fenwick tree): the n-th name is found in log time while replaced
    // places wait for the next compaction.
    class CLivePlaces {
    public:
        // A new place at the end, holding a name.
        void Append();
        void Drop(size_t place);
        // The place of the n-th name still held; n is below their count.
        size_t Select(size_t n) const;
        // `count` places, every one holding a name.
        void Reset(size_t count);
        void Reserve(size_t count) { m_tree.reserve(count + 1); }

    private:
        // 1-based: m_tree[i] counts the places (i - lowest bit of i, i].
        std::vector<uint32_t> m_tree{0};
    };

    bool ParseFile(const std::string& name);
    // Version 2 tells a bad header from a bad entry and logs either itself;
    // every failure of version 3 gets the one message, logged by ParseFile.
    bool ReadHeaderV2(filesystem::CFile& file, const std::shared_ptr<const std::string>& archivePath);
    bool ReadHeaderV3(filesystem::CFile& file, const std::shared_ptr<const std::string>& archivePath);
    // Room for up to `count` more entries, when the table could hold them,
    // and never more than a small fixed number.
    void ReserveEntries(int64_t count, int64_t tableSize, int64_t minimumEntrySize);
    void AddEntry(const std::string& name, SQPKEntry entry);
    // Drops the places of replaced entries from the name list once they are
    // as many as the names held, so that each walk is paid for by as many
    // replacements before it.
    void CompactNames();
    // Whether the name is listed, with a copy of its entry when `found` is
    // given: the copy stands while a later Open replaces the entry.
    bool Find(const char* name, SQPKEntry* found) const;
    // Calls found(key) for each entry the pattern matches, in list order.
    template <class Found>
    void ForEachMatch(const char* pattern, EMatch match, Found found) const;
    int RunSearch(const char* pattern, EMatch match);

    bool m_archiveFlag = true;
    // Exclusive while Open changes the entries, the name list and the change
    // count; shared while they are read.
    mutable std::shared_mutex m_tableLock;
    // Keyed by stored key (the mirrored listed form).
    common::NameMap<SSlot> m_entries;
    // The map's keys in entry order. Keys are never removed (a replaced
    // entry keeps its key), so pointers to them stay valid for the object's
    // life. A replaced entry leaves its place marked in m_replaced, and
    // CompactNames closes the gaps only once they are half the list: closed
    // after each file, a thousand one-entry patch archives over an archive of
    // 100,000 entries took 15 s to open.
    std::vector<const std::string*> m_names;
    std::vector<bool> m_replaced;
    size_t m_replacedCount = 0;
    CLivePlaces m_live;
    size_t m_namePlacesCompacted = 0;
    // Looked up at every open: a script may open its list of patch archives
    // each frame.
    std::unordered_set<std::string> m_openedFiles;
    uint64_t m_changes = 0;
    size_t m_filesRead = 0;
    // Archive files that failed, each with the change count its failure left:
    // a script may call the open every frame, and a 1 MB file whose table
    // unpacks to 16 MiB and fails at its last entry took 0.1 s a call.
    filesystem::CKeptForFile<uint64_t> m_failedFiles{kFailedArchiveFilesKept};
    std::vector<const std::string*> m_results;
};

}  // namespace qpkfactory
