/*
 * Reads archive files into one table of named entries and loads an entry's bytes from disk on
 * demand. Open detects the version, unpacks the entry table and passes its records to AddEntry,
 * where a later record replaces an earlier one of the same name. Find copies an entry out, and
 * ReadEntryData reopens the file it names. Beside the map, m_names keeps the listing order;
 * replaced places stay in it, marked and counted, until CompactNames removes them. Open changes
 * the table under the exclusive m_tableLock, which lookups and listings share.
 */
#include "foundation/qpk/qpk_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/filesystem.h"
#include "foundation/named_path.h"
#include "foundation/size_limits.h"
#include "foundation/format.h"
#include "foundation/imemory.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "foundation/padded_list.h"
#include "foundation/qpk/qpk_names.h"
#include "foundation/strings.h"
#include "foundation/vm_array_view.h"
#include "platform/fs/file_ops.h"

namespace qpkfactory {
namespace {

constexpr char kTag[] = "QPKH";
constexpr char kIdentV2[] = "TovaArch";
constexpr size_t kProbeSize = 20;
constexpr size_t kHeaderSizeV2 = 28;
constexpr size_t kChunkHeadSize = 16;
constexpr size_t kEntryFixedSizeV2 = 16;  // reserved A, reserved B, offset, size
constexpr size_t kPreambleSizeV3 = 8;     // tag and header block length
// The fewest table bytes an entry can take: no more entries than the table
// could hold are reserved.
constexpr int64_t kMinimumEntrySizeV2 = 8 + kEntryFixedSizeV2;
constexpr int64_t kMinimumEntrySizeV3 = (2 + 32 + 128) / 8;
// Room reserved ahead of reading a table. The stored count is not trusted
// beyond this: larger archives grow their containers with the entries
// actually read, so a hostile count costs nothing it does not also parse.
constexpr int64_t kMaxReservedEntries = int64_t(1) << 14;

// An unpacked table is held in memory whole: its size comes from the file and
// must be plausible before anything is allocated for it (kMaxTableSize).
// Deflate cannot pack better than about 1032 to 1.
constexpr int64_t kMaxInflateRatio = 1032;
constexpr int64_t kInflateSlack = 64;

uint32_t LoadUInt32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int32_t LoadInt32(const uint8_t* p) { return static_cast<int32_t>(LoadUInt32(p)); }

// For 10 packed bytes the most is 10 * 1032 + 64 = 10384. Both sizes arrive as 64-bit values, so
// the product of a 32-bit file field cannot overflow.
bool IsPlausibleTableSize(int64_t unpacked, int64_t packed) {
    return unpacked >= 0 && unpacked <= kMaxTableSize && unpacked <= packed * kMaxInflateRatio + kInflateSlack;
}

// A table larger than the file's size allows: refused with a line saying so.
bool IsTableTooLargeForFile(int64_t unpacked, uint64_t fileSize, const std::string& archivePath) {
    const int64_t limit = MaxTableSizeForFile(fileSize);
    if (unpacked <= limit) return false;
    WriteLogLine(common::Format(messages::Text(messages::Id::QPKTableTooLarge), common::KiBForLog(uint64_t(unpacked)), common::KiBForLog(uint64_t(limit)),
                                filesystem::PrintablePath(archivePath)));
    return true;
}

void LogNameTooLong(int32_t entry, const std::string& archivePath) {
    WriteLogLine(common::Format(messages::Text(messages::Id::QPKNameTooLong), entry + 1, kMaxEntryNameLength,
                                filesystem::PrintablePath(archivePath)));
}

// 3 or 2 for the two archive versions (the newer tested first), 0 otherwise.
int DetectVersion(const uint8_t* head) {
    // Needs 20 readable bytes at head. In version 3 byte 8 begins the header block, whose first
    // number ReadHeaderV3 checks again; in version 2 the identifier stands there and the number
    // follows at byte 16.
    if (head[8] == 3 && head[9] == 0 && head[10] == 0 && head[11] == 0) return 3;
    if (std::memcmp(head + 8, kIdentV2, 8) == 0 && LoadInt32(head + 16) == 2) return 2;
    return 0;
}

bool Inflate(const std::vector<uint8_t>& packed, std::vector<uint8_t>& table) {
    const common::CInterfacePtr<IDecompressor> decompressor = quibb::CreateZlibDecompressor();
    return quibb::DecompressExact(decompressor.Get(), table.data(), static_cast<int>(table.size()), packed.data(),
                                  static_cast<int>(packed.size()));
}

bool Fail(messages::Id id, const std::string& archivePath) {
    WriteLogLine(common::Format(messages::Text(id), filesystem::PrintablePath(archivePath)));
    return false;
}

// The unpacked entry table of a version-2 file and what its entries need.
struct STableV2 {
    std::vector<uint8_t> bytes;
    uint32_t dataBase = 0;
    int32_t count = 0;
};

}  // namespace

int64_t MaxTableSizeForFile(uint64_t fileSize) {
    return static_cast<int64_t>(
        common::ProportionalLimit(fileSize, uint64_t(kMaxTableToFileRatio), uint64_t(kMinTableLimit), uint64_t(kMaxTableSize)));
}

// Returns a block whose reference passes to the caller, or null with the reason in why; an entry
// without an archivePath gives null and no reason. A limit of 0 means the whole entry.
IMemory* ReadEntryData(const SQPKEntry& entry, uint32_t limit, std::string* why) {
    std::string reason;
    if (!why) why = &reason;
    if (!entry.archivePath) return nullptr;
    filesystem::CFile file;
    errno = 0;
    if (!file.Open(filesystem::MakeFullPath(*entry.archivePath))) {
        *why = std::string("the file does not open: ") + std::strerror(errno != 0 ? errno : EIO);
        return nullptr;
    }
    const uint32_t n = limit != 0 ? std::min(entry.dataSize, limit) : entry.dataSize;
    // Only the bytes asked for must lie in the file: an entry of 1000 bytes with a limit of 64
    // still loads when the file is cut after its first 64.
    if (entry.dataOffset + n > file.GetSize()) {
        *why = "the file ends at byte " + std::to_string(file.GetSize()) + ", inside the entry: it is cut short";
        return nullptr;
    }
    // The file is at most INT_MAX bytes, so n fits a block.
    common::CInterfacePtr<IMemory> block(new common::CIMemory());
    if (!block->Allocate(static_cast<int>(n))) {
        *why = "no memory for it";
        return nullptr;
    }
    errno = 0;
    if (n > 0 && (!file.Seek(static_cast<uint32_t>(entry.dataOffset)) || !file.Read(block->GetBuffer(), n))) {
        *why = std::string("the read failed: ") + std::strerror(errno != 0 ? errno : EIO);
        return nullptr;
    }
    return block.Detach();
}

// A name already opened is not read again, so its entries are not put back over those of archives
// opened since. After a failed parse the entries added before the failure stay in the table.
bool CQPKFile::Open(const std::string& name) {
    if (m_openedFiles.count(name) != 0) return true;
    const std::string path = filesystem::MakeFullPath(MakeArchivePath(name));
    platform::fs::SFileStatus before;
    const bool stands = platform::fs::GetFileStatus(path, before) && !before.isDirectory;
    if (stands) {
        // A failed file is skipped only while the table stands as that failure left it. Once
        // another archive has added entries, reading the file again could put its leading entries
        // over them, so it is read.
        const uint64_t* failedAt = m_failedFiles.Find(before);
        if (failedAt && *failedAt == GetChangeCount()) return false;
    }
    ++m_filesRead;
    bool ok = false;
    uint64_t changes = 0;
    {
        std::unique_lock lock(m_tableLock);
        ok = ParseFile(name);
        CompactNames();
        changes = m_changes;
    }
    if (ok) {
        m_openedFiles.insert(name);
        return true;
    }
    // Kept only for a file that stood still while it was read.
    platform::fs::SFileStatus after;
    if (stands && platform::fs::GetFileStatus(path, after) && platform::fs::SameFileVersion(before, after))
        m_failedFiles.Keep(before, changes);
    return false;
}

bool CQPKFile::ParseFile(const std::string& name) {
    const auto archivePath = std::make_shared<const std::string>(MakeArchivePath(name));
    filesystem::CFile file;
    if (!file.Open(filesystem::MakeFullPath(*archivePath))) return Fail(messages::Id::QPKOpenFailed, *archivePath);
    uint8_t head[kProbeSize];
    const int version = file.Read(head, kProbeSize) ? DetectVersion(head) : 0;
    if (version == 0 || !file.Seek(0)) return Fail(messages::Id::QPKVersionCheckFailed, *archivePath);
    // ReadHeaderV2 logs its own failures, while ReadHeaderV3 leaves the general line to the Fail
    // below; wrapping both would log a version 2 failure twice.
    if (version == 2) return ReadHeaderV2(file, archivePath);
    return ReadHeaderV3(file, archivePath) || Fail(messages::Id::QPKEntryInfoParseFailed, *archivePath);
}

bool CQPKFile::ReadHeaderV2(filesystem::CFile& file, const std::shared_ptr<const std::string>& archivePath) {
    STableV2 table;
    {
        uint8_t header[kHeaderSizeV2];
        uint8_t chunk[kChunkHeadSize];
        if (!file.Read(header, kHeaderSizeV2) || DetectVersion(header) != 2 || !file.Read(chunk, kChunkHeadSize))
            return Fail(messages::Id::QPKHeaderParseFailed, *archivePath);
        m_archiveFlag = LoadInt32(header + 20) == 1;
        table.dataBase = LoadUInt32(header + 24);
        const int64_t chunkSize = LoadInt32(chunk + 4);
        const int64_t unpackedSize = LoadInt32(chunk + 8);
        table.count = LoadInt32(chunk + 12);
        // The stored chunk size includes the 16-byte chunk head: 1016 means 1000 packed bytes. A
        // value below 16 turns negative and is refused below.
        const int64_t packedSize = chunkSize - int64_t(kChunkHeadSize);
        const int64_t available = int64_t(file.GetSize()) - int64_t(file.GetPosition());
        if (packedSize < 0 || packedSize > available || !IsPlausibleTableSize(unpackedSize, packedSize) ||
            IsTableTooLargeForFile(unpackedSize, file.GetSize(), *archivePath))
            return Fail(messages::Id::QPKHeaderParseFailed, *archivePath);
        std::vector<uint8_t> packed(static_cast<size_t>(packedSize));
        table.bytes.resize(static_cast<size_t>(unpackedSize));
        if (!file.Read(packed.data(), static_cast<uint32_t>(packedSize)) || !Inflate(packed, table.bytes))
            return Fail(messages::Id::QPKHeaderParseFailed, *archivePath);
    }
    file.Close();

    // Each record: c, d, a d-byte name field (the name is its first c bytes,
    // up to a 0 byte), reserved A, reserved B, offset, size.
    const uint8_t* data = table.bytes.data();
    const uint64_t size = table.bytes.size();
    ReserveEntries(table.count, static_cast<int64_t>(size), kMinimumEntrySizeV2);
    uint64_t position = 0;
    // A count of 0 or less adds nothing and the open succeeds. A count larger than the table holds
    // fails at the bounds checks, after the entries before that point were added.
    for (int32_t i = 0; i < table.count; ++i) {
        if (position + 8 > size) return Fail(messages::Id::QPKEntryInfoParseFailed, *archivePath);
        const int32_t nameLength = LoadInt32(data + position);
        const int32_t fieldSize = LoadInt32(data + position + 4);
        // A fieldSize not below a non-negative nameLength is itself non-negative, so its cast to
        // uint64_t cannot wrap. A record with a 16-byte field takes 8 + 16 + 16 = 40 bytes.
        if (nameLength < 0 || fieldSize < nameLength ||
            position + 8 + uint64_t(fieldSize) + kEntryFixedSizeV2 > size)
            return Fail(messages::Id::QPKEntryInfoParseFailed, *archivePath);
        const char* field = reinterpret_cast<const char*>(data + position + 8);
        const char* nameEnd = std::find(field, field + nameLength, '\0');
        if (nameEnd - field > kMaxEntryNameLength) {
            LogNameTooLong(i, *archivePath);
            return Fail(messages::Id::QPKEntryInfoParseFailed, *archivePath);
        }
        const std::string entryName(field, nameEnd);
        position += 8 + uint64_t(fieldSize);
        SQPKEntry entry;
        entry.reservedA = LoadUInt32(data + position);
        entry.reservedB = LoadUInt32(data + position + 4);
        // Widened before adding: a base of 0xFFFFFFF0 and an offset of 0x20 give 0x100000010,
        // which ReadEntryData refuses as past the file's end, where a 32-bit sum would wrap to
        // 0x10.
        entry.dataOffset = uint64_t(table.dataBase) + LoadUInt32(data + position + 8);
        entry.dataSize = LoadUInt32(data + position + 12);
        entry.archivePath = archivePath;
        position += kEntryFixedSizeV2;
        AddEntry(entryName, std::move(entry));
    }
    return true;
}

bool CQPKFile::ReadHeaderV3(filesystem::CFile& file, const std::shared_ptr<const std::string>& archivePath) {
    uint8_t preamble[kPreambleSizeV3];
    if (!file.Read(preamble, kPreambleSizeV3) || std::memcmp(preamble, kTag, 4) != 0) return false;
    const int32_t headerLength = LoadInt32(preamble + 4);
    const uint64_t fileSize = file.GetSize();
    if (headerLength <= 0 || uint64_t(headerLength) > fileSize - kPreambleSizeV3) return false;
    std::vector<uint8_t> block(static_cast<size_t>(headerLength));
    if (!file.Read(block.data(), static_cast<uint32_t>(headerLength))) return false;
    file.Close();

    fileimage::CFileImageBitAnalyser header(block.data(), block.size());
    int32_t version = 0;
    bool flag = false;
    if (!header.ReadInt32(version) || version != 3 || !header.ReadBool(flag)) return false;
    m_archiveFlag = flag;
    CCharMap charMap;
    int32_t packedSize = 0;
    int32_t unpackedSize = 0;
    if (!ReadPaddedByteList(header, charMap.GetBytes()) || !header.ReadInt32(packedSize) ||
        !header.ReadInt32(unpackedSize))
        return false;
    // The packed table lies inside the header block, which bounds it.
    if (packedSize < 0 || packedSize > headerLength || !IsPlausibleTableSize(unpackedSize, packedSize) ||
        IsTableTooLargeForFile(unpackedSize, fileSize, *archivePath))
        return false;
    std::vector<uint8_t> packed(static_cast<size_t>(packedSize));
    std::vector<uint8_t> table(static_cast<size_t>(unpackedSize));
    if (!header.ReadBytes(packed.data(), packed.size()) || !Inflate(packed, table)) return false;

    fileimage::CFileImageBitAnalyser reader(table.data(), table.size());
    int32_t count = 0;
    if (!reader.SkipBits(1) || !reader.ReadInt32(count)) return false;
    ReserveEntries(count, static_cast<int64_t>(table.size()), kMinimumEntrySizeV3);
    // Offsets count from the end of the header block: with a headerLength of 1000 the data starts
    // at byte 1008, and an offset of 50 means byte 1058.
    const uint64_t dataStart = kPreambleSizeV3 + uint64_t(headerLength);
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < count; ++i) {
        SQPKEntry entry;
        uint32_t offset = 0;
        // Each index gives at most one byte of the name.
        bool tooLong = false;
        if (!reader.SkipBits(2) || !ReadPaddedWordList(reader, indices, kMaxEntryNameLength, tooLong)) {
            if (tooLong) LogNameTooLong(i, *archivePath);
            return false;
        }
        if (!reader.ReadUInt32(entry.reservedA) || !reader.ReadUInt32(entry.reservedB) || !reader.ReadUInt32(offset) ||
            !reader.ReadUInt32(entry.dataSize))
            return false;
        entry.dataOffset = dataStart + offset;
        entry.archivePath = archivePath;
        AddEntry(charMap.MapIndicesToText(indices), std::move(entry));
    }
    return true;
}

// Takes the smallest of three bounds: a stored count of 1000000 over a version-2 table of 48000
// bytes reserves 48000 / 24 = 2000 entries. A count of 0 or less reserves nothing.
void CQPKFile::ReserveEntries(int64_t count, int64_t tableSize, int64_t minimumEntrySize) {
    const int64_t possible = std::min({count, tableSize / minimumEntrySize, kMaxReservedEntries});
    if (possible <= 0) return;
    const size_t total = m_names.size() + static_cast<size_t>(possible);
    m_entries.reserve(total);
    m_names.reserve(total);
    m_replaced.reserve(total);
    m_live.Reserve(total);
}

// The caller holds m_tableLock exclusively. A name seen before keeps its map key but moves to the
// end of the listing: adding a, b and a again makes m_names a, b, a with the first marked
// replaced, so b and then a are listed.
void CQPKFile::AddEntry(const std::string& name, SQPKEntry entry) {
    ++m_changes;
    auto [it, inserted] = m_entries.try_emplace(MirrorNameBytes(NormalizeEntryName(name)));
    if (!inserted) {
        m_replaced[it->second.listIndex] = true;
        m_live.Drop(it->second.listIndex);
        ++m_replacedCount;
    }
    it->second.entry = std::move(entry);
    it->second.listIndex = m_names.size();
    // Points at the map's own key, which must therefore stay at its address while the map grows.
    m_names.push_back(&it->first);
    m_replaced.push_back(false);
    m_live.Append();
}

// Waits until at least half of the places are replaced: 5 of 10 compacts, 4 of 10 does not. This
// spreads the cost of a pass over many replacements. The live names keep their order.
void CQPKFile::CompactNames() {
    if (m_replacedCount == 0 || m_replacedCount * 2 < m_names.size()) return;
    m_namePlacesCompacted += m_names.size();
    size_t kept = 0;
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (m_replaced[i]) continue;
        // kept never passes i, so no unread place is overwritten. listIndex must follow the move,
        // or the next replacement would mark the wrong place.
        if (kept != i) {
            m_names[kept] = m_names[i];
            m_entries.find(*m_names[kept])->second.listIndex = kept;
        }
        ++kept;
    }
    m_names.resize(kept);
    m_replaced.assign(kept, false);
    m_replacedCount = 0;
    m_live.Reset(kept);
}

// m_tree is a Fenwick tree: node i, counted from 1, holds the number of live places among the last
// i & (~i + 1) up to i, that expression being i's lowest set bit. Node 0 is a placeholder that
// must exist before the first Append.
void CQPKFile::CLivePlaces::Append() {
    // The new node counts itself and the nodes below it that its range covers.
    const size_t i = m_tree.size();
    uint32_t count = 1;
    // Node 8 adds nodes 7, 6 and 4 to its own 1; with nothing dropped that is 1 + 1 + 2 + 4 = 8.
    for (size_t j = i - 1; j > i - (i & (~i + 1)); j -= j & (~j + 1)) count += m_tree[j];
    m_tree.push_back(count);
}

// place counts from 0, its node from 1. Dropping place 4 among 8 lowers nodes 5, 6 and 8, whose
// ranges cover it. A place may be dropped only once, as the counts are unsigned.
void CQPKFile::CLivePlaces::Drop(size_t place) {
    for (size_t i = place + 1; i < m_tree.size(); i += i & (~i + 1)) --m_tree[i];
}

// Returns the place of live name n, counted from 0; n must be below the number of live places.
// Nodes are skipped while they hold fewer live places than are still sought. With 5 places and
// place 1 dropped, n = 1 seeks the second live one: node 4 holds 3 and stays, node 2 holds 1 and
// is skipped, node 3 holds the one left, so the result is place 2.
size_t CQPKFile::CLivePlaces::Select(size_t n) const {
    size_t step = 1;
    while (step * 2 < m_tree.size()) step *= 2;
    size_t at = 0;
    size_t left = n + 1;
    for (; step != 0; step /= 2) {
        if (at + step < m_tree.size() && m_tree[at + step] < left) {
            at += step;
            left -= m_tree[at];
        }
    }
    return at;
}

void CQPKFile::CLivePlaces::Reset(size_t count) {
    m_tree.assign(count + 1, 0);
    // One pass is enough: a node is complete when reached, because the nodes below it have already
    // passed their sums up.
    for (size_t i = 1; i <= count; ++i) {
        ++m_tree[i];
        const size_t parent = i + (i & (~i + 1));
        if (parent <= count) m_tree[parent] += m_tree[i];
    }
}

bool CQPKFile::Find(const char* name, SQPKEntry* found) const {
    if (!name) return false;
    // The key is built as in AddEntry, or lookups would miss, and before the lock is taken. The
    // entry is copied out because Open may replace it once the lock is released.
    const std::string key = MirrorNameBytes(NormalizeEntryName(name));
    std::shared_lock lock(m_tableLock);
    const auto it = m_entries.find(key);
    if (it == m_entries.end()) return false;
    if (found) *found = it->second.entry;
    return true;
}

// An unknown or null name gives null without a log line. The file is read with no table lock held,
// so a slow load does not hold up Open.
IMemory* CQPKFile::LoadEx(const char* name, uint32_t limit) {
    SQPKEntry entry;
    if (!Find(name, &entry)) return nullptr;
    std::string why;
    IMemory* data = ReadEntryData(entry, limit, &why);
    // The archive listed the entry: that it cannot be had is a fault of the
    // file, which the caller's silence would hide.
    if (!data && entry.archivePath)
        WriteLogLine(filesystem::PrintablePath(filesystem::MakeFullPath(*entry.archivePath)) + ": entry " + name +
                     " (" + std::to_string(entry.dataSize) + " bytes at byte " + std::to_string(entry.dataOffset) +
                     ") cannot be read: " + why);
    return data;
}

IMemory* CQPKFile::Load(const char* name) { return LoadEx(name, 0); }

bool CQPKFile::Exists(const char* name) { return Find(name, nullptr); }

std::string CQPKFile::GetEntryFile(const char* name) {
    SQPKEntry entry;
    return Find(name, &entry) && entry.archivePath ? *entry.archivePath : std::string();
}

uint64_t CQPKFile::GetChangeCount() {
    std::shared_lock lock(m_tableLock);
    return m_changes;
}

int CQPKFile::GetEntryCount() {
    std::shared_lock lock(m_tableLock);
    return static_cast<int>(m_entries.size());
}

void CQPKFile::GetEntryName(IString* out, int n) {
    if (!out) return;
    std::shared_lock lock(m_tableLock);
    const size_t held = m_names.size() - m_replacedCount;
    if (n < 0 || static_cast<size_t>(n) >= held) {
        out->SetString("");
        return;
    }
    const size_t place = m_replacedCount == 0 ? static_cast<size_t>(n) : m_live.Select(static_cast<size_t>(n));
    out->SetString(MirrorNameBytes(*m_names[place]).c_str());
}

// found runs under the shared table lock, so it must not open an archive, which takes the same
// lock exclusively. Names come in listing order, and a null or empty pattern matches all of them.
template <class Found>
void CQPKFile::ForEachMatch(const char* pattern, EMatch match, Found found) const {
    const bool all = !pattern || *pattern == '\0';
    const std::string p = all ? std::string() : NormalizeEntryName(pattern);
    std::shared_lock lock(m_tableLock);
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (m_replaced[i]) continue;
        const std::string* key = m_names[i];
        if (all) {
            found(key);
            continue;
        }
        // The listed form once more: a second dot part of the last name goes too.
        const std::string e = NormalizeEntryName(MirrorNameBytes(*key));
        // This also keeps e.size() - p.size() in the suffix case from wrapping below zero.
        if (e.size() < p.size()) continue;
        bool hit = false;
        switch (match) {
            case EMatch::Anywhere: hit = e.find(p) != std::string::npos; break;
            case EMatch::Prefix: hit = e.compare(0, p.size(), p) == 0; break;
            case EMatch::Suffix: hit = e.compare(e.size() - p.size(), p.size(), p) == 0; break;
        }
        if (hit) found(key);
    }
}

// The results are pointers to map keys, not copies. A key outlasts both the replacement of its
// entry and a compaction, so results stay usable after further opens; each new search discards the
// former ones.
int CQPKFile::RunSearch(const char* pattern, EMatch match) {
    m_results.clear();
    ForEachMatch(pattern, match, [this](const std::string* key) { m_results.push_back(key); });
    return static_cast<int>(m_results.size());
}

std::vector<std::string> CQPKFile::ListPrefix(const char* pattern) {
    std::vector<std::string> names;
    ForEachMatch(pattern, EMatch::Prefix, [&names](const std::string* key) { names.push_back(MirrorNameBytes(*key)); });
    return names;
}

int CQPKFile::Search(const char* pattern) { return RunSearch(pattern, EMatch::Anywhere); }

int CQPKFile::SearchPrefix(const char* pattern) { return RunSearch(pattern, EMatch::Prefix); }

int CQPKFile::SearchSuffix(const char* pattern) { return RunSearch(pattern, EMatch::Suffix); }

int CQPKFile::GetResultCount() { return static_cast<int>(m_results.size()); }

void CQPKFile::GetResultName(IString* out, int n) {
    if (!out) return;
    const bool inRange = n >= 0 && static_cast<size_t>(n) < m_results.size();
    out->SetString(inRange ? MirrorNameBytes(*m_results[static_cast<size_t>(n)]).c_str() : "");
}

// With no results, or when Alloc fails, no element is set.
void CQPKFile::CopyResultsToArray(vant3vm::IVMArray* array) {
    if (!array || m_results.empty() || m_results.size() > size_t(INT32_MAX)) return;
    if (!array->Alloc(static_cast<int32_t>(m_results.size()))) return;
    for (size_t i = 0; i < m_results.size(); ++i)
        array->SetString(static_cast<int32_t>(i), MirrorNameBytes(*m_results[i]).c_str());
}

}  // namespace qpkfactory
