/*
 * Finds sounds by name in three places and answers with their bytes, identity, group and loop
 * range. Build opens the sound and voice archives, reads their timemap tables into a map and, in
 * debug mode, scans two folders of loose files. Find, Locate and FindInfo try the first folder,
 * then the archive, then the last folder, so the first overrides archived sounds and the last only
 * fills gaps. Loop ranges of loose files are read from the audio on demand and cached, while those
 * of archived sounds come from the tables. Build refuses to run while an archive is held; Close
 * releases it.
 */
#include "sound/sound_index.h"

#include <algorithm>
#include <cstdio>

#include "exdata/ex_create.h"
#include "foundation/filesystem.h"
#include "foundation/folder_first_files.h"
#include "foundation/named_path.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "foundation/qpk/qpk_factory.h"
#include "foundation/qpk/qpk_names.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"
#include "platform/text/codepage.h"
#include "sound/sound_data.h"

namespace murrin {

namespace {

constexpr char kTimemapPrefix[] = "timemap_";
constexpr char kSoundInfoTable[] = "SoundInfo";

// ASCII letters lowered; the trail bytes of double-byte characters too may
// fall in A..Z, so lead bytes carry their trail byte along unchanged.
std::string SoundInfoKey(const std::string& name) {
    // LoadSoundInfo stores under this key and FindArchiveInfo looks up by it, so a change here
    // must serve both.
    std::string key = name;
    for (size_t i = 0; i < key.size(); ++i) {
        const auto c = static_cast<unsigned char>(key[i]);
        // In the pair 0x83 0x41 the second byte stays as it is, while 0x41 on its own becomes
        // 0x61.
        if (c >= 0x81 && c <= 0xFE) {
            ++i;
        } else if (c >= 'A' && c <= 'Z') {
            key[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
    return key;
}

// The caller must make sure that at + 4 is within the vector. Each byte is widened before its
// shift, so a high top byte does not run into an int's sign bit; 10 27 00 00 in hex gives 10000.
uint32_t SoundIndexLe32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

uint16_t SoundIndexLe16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

void ReadLoopPointsFromImage(const std::vector<uint8_t>& bytes, int32_t& loopStart, int32_t& loopEnd,
                             const std::string& name) {
    // Reset first, so bytes that are too short or of neither format give the empty range 0 to 0.
    loopStart = 0;
    loopEnd = 0;
    if (bytes.size() >= 3 && bytes[0] == 'O' && bytes[1] == 'g' && bytes[2] == 'g') {
        common::CInterfacePtr<CWaveFormat> format(new CWaveFormat());
        const auto source = CreateSoundData(bytes.data(), static_cast<uint32_t>(bytes.size()), format.Get(), name);
        // No loop points are looked for in Ogg data: the range is the whole sound, in frames. A
        // source of 400000 bytes at 4 bytes a frame gives 100000, and one that cannot be created
        // leaves 0 to 0.
        if (source.IsValid()) loopEnd = static_cast<int32_t>(source->GetSize() / GetFrameBytes(*format.Get()));
        return;
    }
    // The length test has to come first, since the others read up to byte 11.
    if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" || SoundIndexLe32(bytes, 4) == 0 ||
        std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE")
        return;
    uint32_t channels = 0;
    uint32_t bits = 0;
    size_t at = 12;
    // Each chunk starts with a 4-byte id and a 4-byte size, so 8 bytes must remain before either
    // is read.
    while (at + 8 <= bytes.size()) {
        const std::string id(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const uint32_t size = SoundIndexLe32(bytes, at + 4);
        // A chunk of size 0 ends the walk but keeps a range already taken from a data chunk.
        if (size == 0) return;
        const size_t d = at + 8;
        // These loop points win over the whole length wherever the chunk stands: before the data
        // chunk the walk ends here, and after it they overwrite the range. A chunk too short to
        // hold them leaves the range as it was.
        if (id == "smpl") {
            // The start and end of the first loop lie at offsets 44 and 48, 4 bytes each, hence
            // 52.
            if (d + 52 <= bytes.size()) {
                loopStart = static_cast<int32_t>(SoundIndexLe32(bytes, d + 44));
                loopEnd = static_cast<int32_t>(SoundIndexLe32(bytes, d + 48));
            }
            return;
        }
        if (id == "fmt " && d + 16 <= bytes.size()) {
            // Channel count and bits per sample are kept for the data chunk, whose length in
            // frames depends on both.
            channels = SoundIndexLe16(bytes, d + 2);
            bits = SoundIndexLe16(bytes, d + 14);
        } else if (id == "data") {
            // Without a format read first (or one of 0 channels or under 8
            // bits) the range is left empty rather than divided by 0.
            loopStart = 0;
            // Bytes over bytes per sample over channels: 176400 bytes of 16-bit stereo give 44100
            // frames.
            loopEnd = (channels == 0 || bits / 8 == 0) ? 0 : static_cast<int32_t>(size / (bits / 8) / channels);
        }
        at = d + size;
    }
}

void ReadLoopPoints(const std::string& path, int32_t& loopStart, int32_t& loopEnd) {
    std::vector<uint8_t> bytes;
    // A failed read is handed on as empty bytes, so the outputs become 0 to 0 instead of keeping
    // the caller's old values.
    if (!filesystem::ReadFileAll(path, bytes)) bytes.clear();
    ReadLoopPointsFromImage(bytes, loopStart, loopEnd, filesystem::PrintablePath(path));
}

// A folder whose name starts with a number gives that group to everything
// below it. The walk does not follow links to folders (a link back up would
// never end) and keeps to the tree walks' depth and entry caps.
void CDebugSoundFolder::Scan(const std::string& folder, int32_t group) {
    // Leaves out untouched when the name does not begin with a number, which is how a folder
    // inherits from the one above: "12_voice" gives 12, "misc" changes nothing.
    const auto numbered = [](const std::string& name, int32_t& out) {
        int number = 0;
        if (std::sscanf(name.c_str(), "%d", &number) != 1) return;
        out = number;
    };
    numbered(common::GetFileName(folder), group);
    const std::string prefix = common::AddSeparator(folder);
    for (const std::string& file : filesystem::ListFilesFolderFirst(folder)) {
        // The folders between the top and the file, each giving its number.
        int32_t own = group;
        // A path that does not begin with the prefix starts at its own end, so it yields no folder
        // names and keeps the top folder's group.
        size_t at = file.compare(0, prefix.size(), prefix) == 0 ? prefix.size() : file.size();
        // The deepest numbered folder wins: 3\x\7\a.ogg gets 7 and 3\x\a.ogg gets 3. The file's
        // own name has no backslash after it and is not looked at.
        for (size_t end = file.find('\\', at); end != std::string::npos; at = end + 1, end = file.find('\\', at))
            numbered(file.substr(at, end - at), own);
        Register(file, own);
    }
}

void CDebugSoundFolder::Register(const std::string& path, int32_t group) {
    const std::string name = common::RemoveExtension(common::GetFileName(path));
    // The extension is already gone, so a.ogg and a.wav clash even in different subfolders. The
    // first one listed stays and the later one is logged and dropped.
    if (m_paths.count(name) != 0) {
        WriteLogString(common::Format(messages::Text(messages::Id::SoundDebugFolderDuplicate), name));
        return;
    }
    m_paths.emplace(name, path);
    SEntry entry;
    entry.info.group = group;
    // Both maps gain the same name together; FindInfo relies on this when it calls m_paths.at.
    m_infos.emplace(name, entry);
}

bool CDebugSoundFolder::Locate(const std::string& name, SSoundPlace& place) const {
    const auto it = m_paths.find(name);
    // The status is taken anew at each call, so a file removed since the scan is not found and the
    // version describes the file as it is now.
    if (it == m_paths.end() || !platform::fs::GetFileStatus(it->second, place.version) || place.version.isDirectory)
        return false;
    // No listed form of an archive entry begins with a 0 byte.
    place.key = std::string(1, '\0') + it->second;
    place.loose = true;
    return true;
}

common::CInterfacePtr<IMemory> CDebugSoundFolder::Load(const std::string& name) const {
    const auto it = m_paths.find(name);
    if (it == m_paths.end()) return {};
    return filesystem::ReadFileToMemory(it->second);
}

const SSoundInfo* CDebugSoundFolder::FindInfo(const std::string& name, bool withLoopRange) const {
    const auto it = m_infos.find(name);
    if (it == m_infos.end()) return nullptr;
    SEntry& entry = it->second;
    if (withLoopRange && !entry.loopRangeRead) {
        // Set before the read, so a file that yields no range is not read again at each query. The
        // read waits for a caller that asks for the range because it takes in the whole file.
        entry.loopRangeRead = true;
        ++m_loopRangesRead;
        ReadLoopPoints(m_paths.at(name), entry.info.loopStart, entry.info.loopEnd);
    }
    return &entry.info;
}

bool CSoundIndex::OpenSoundArchives(const std::string& gameFolder, const std::string& codeName) {
    IQPKFactory* factory = qpkfactory::GetQPKFactory();
    if (!factory) return false;
    uint64_t storedBytes = 0;
    std::string storedName;
    for (const char* suffix : {qpkfactory::kSuffixSound, qpkfactory::kSuffixVoice}) {
        const std::string name = common::RemoveExtension(codeName) + suffix;
        // A missing archive is no error; only one that exists and fails to open stops Build.
        if (!filesystem::FileExists(name)) continue;
        if (!factory->Open(qpkfactory::kSlotSound, name.c_str())) {
            const std::string full = common::AddSeparator(gameFolder) + name;
            return usernotice::Error(common::Format(messages::Text(messages::Id::SoundArchiveReadFailed), filesystem::PrintablePath(full)));
        }
        // Sizes and names of both archives are combined because LoadSoundInfo sets its limit and
        // words its log lines for the two together.
        storedBytes += filesystem::GetFileSize(filesystem::MakeFullPath(name));
        storedName += (storedName.empty() ? "" : ", ") + name;
    }
    SetArchive(common::CInterfacePtr<IQPKFile>(factory->GetArchive(qpkfactory::kSlotSound), common::kAddRef),
               storedBytes, storedName);
    return true;
}

bool CSoundIndex::LoadSoundInfo() {
    IQPKFile* archive = m_archive.Get();
    // No archive, or one without timemap members, is a success with no information, so Build can
    // still go on to the debug folders.
    if (!archive) return true;
    // The slot is the script's too: its search results stay as they are.
    const std::vector<std::string> members = archive->ListPrefix(kTimemapPrefix);
    if (members.empty()) return true;
    bool anyRead = false;
    // Each member is read and parsed whole, and a table may list any number
    // of names over the same bytes: the members read together stay within
    // the size of the archive files, which members that do not overlap
    // never pass (256 names over one 8 KB member took 0.2 s, and a 1 MB
    // archive's table holds tens of thousands). And what they unpack to and
    // make together stays within what that size allows: a member of a
    // hundred bytes may make a million rows, 60 ms of work.
    uint64_t read = 0;
    exfile::SEXLoadBudget budget = exfile::EXLoadBudgetFor(m_storedBytes);
    // One line for the member past a bound and those after it, left unread.
    const auto leave = [&](const char* whyUtf8, size_t m) {
        WriteLogLine(common::Format(platform::text::Utf8ToCodePageLossy(whyUtf8), m_storedName.c_str(),
                                    static_cast<unsigned long long>(m_storedBytes), members[m].c_str(),
                                    static_cast<int>(members.size() - m)));
    };
    for (size_t m = 0; m < members.size(); ++m) {
        const std::string& member = members[m];
        const common::CInterfacePtr<IMemory> data(archive->Load(member.c_str()));
        if (!data.IsValid()) continue;
        // A negative size is raised to 0 first, since the unsigned conversion would turn it into a
        // huge total.
        read += uint64_t(std::max(data->GetSize(), 0));
        // Tested before parsing: with 100000 stored bytes, members of 60000 and 50000 reach
        // 110000, so the second is left out while the rows of the first stay. A stored size of 0
        // switches both limits off.
        if (m_storedBytes != 0 && read > m_storedBytes) {
            leave("音声アーカイブ【%s】の timemap の合計がアーカイブの大きさ（%llu バイト）を超えるため、【%s】以降の %d 個を読み込みません", m);
            break;
        }
        const auto reader =
            m_storedBytes != 0
                ? exfile::CreateBinaryEXReader(data->GetBuffer(), static_cast<size_t>(data->GetSize()), budget)
                : exfile::CreateBinaryEXReader(data->GetBuffer(), static_cast<size_t>(data->GetSize()));
        // Must come before the plain failure test below. Running out of budget ends the loop and
        // keeps the rows read so far, while a member that cannot be parsed makes the whole load
        // fail.
        if (!reader.IsValid() && m_storedBytes != 0 && budget.passed) {
            leave("音声アーカイブ【%s】の timemap の展開がアーカイブの大きさ（%llu バイト）に見合う上限を超えるため、【%s】以降の %d 個を読み込みません", m);
            break;
        }
        if (!reader.IsValid()) return false;
        IEXTableReader* table = reader->GetTable(kSoundInfoTable);
        if (!table) continue;
        anyRead = true;
        for (int row = 0; row < table->GetRowCount(); ++row) {
            common::CStringWrapper name;
            table->GetString(&name, row, 0, "");
            SSoundInfo info;
            info.group = table->GetInt(row, 1, 0);
            info.loopStart = table->GetInt(row, 2, 0);
            info.loopEnd = table->GetInt(row, 3, 0);
            // A later row with the same lowered name replaces the earlier one, across members too.
            m_infos[SoundInfoKey(name.GetString() ? name.GetString() : "")] = info;
        }
    }
    // False when members were listed but none gave a SoundInfo table, and Build then fails as
    // well.
    return anyRead;
}

bool CSoundIndex::Build(const std::string& gameFolder, const std::string& codeName, bool debug) {
    // If LoadSoundInfo fails further down, the archive is still held, so Close has to come before
    // another attempt.
    if (m_archive.IsValid()) return false;
    if (!OpenSoundArchives(gameFolder, codeName)) return false;
    if (!LoadSoundInfo()) return false;
    if (debug) {
        filesystem::CFilePath first;
        first.SetToDebugFirstFolder();
        first.AddSeparator();
        first.Append("Sound");
        // Files below no numbered folder keep this -1, the same value GetGroup gives for an
        // unknown name.
        m_first.Scan(first.GetPath(), -1);
        filesystem::CFilePath last;
        last.SetToDebugLastFolder();
        last.AddSeparator();
        last.Append("Sound");
        m_last.Scan(last.GetPath(), -1);
    }
    return true;
}

void CSoundIndex::Close() {
    m_infos.clear();
    m_archive.Reset();
}

common::CInterfacePtr<IMemory> CSoundIndex::Find(const std::string& name) const {
    if (auto first = m_first.Load(name); first.IsValid()) return first;
    if (IQPKFile* archive = m_archive.Get()) {
        common::CInterfacePtr<IMemory> member(archive->Load(name.c_str()));
        if (member.IsValid()) return member;
    }
    return m_last.Load(name);
}

SSoundPlace CSoundIndex::Locate(const std::string& name) const {
    SSoundPlace place;
    if (m_first.Locate(name, place)) return place;
    if (IQPKFile* archive = m_archive.Get(); archive && archive->Exists(name.c_str())) {
        // The key is the normalised name, not the caller's spelling.
        place.key = qpkfactory::NormalizeEntryName(name);
        return place;
    }
    if (m_last.Locate(name, place)) return place;
    // A fresh value rather than place, because a failed folder lookup may already have filled in
    // its version.
    return {};
}

bool SameSoundVersion(const SSoundPlace& a, const SSoundPlace& b) {
    // Versions count only for loose files. Archive entries match by key alone, since Locate takes
    // no file status for them.
    return a.key == b.key && a.loose == b.loose && (!a.loose || platform::fs::SameFileVersion(a.version, b.version));
}

bool CSoundIndex::Exists(const std::string& name) const {
    // Asking the archive first does not affect the outcome, as a hit in any of the three places is
    // enough.
    if (IQPKFile* archive = m_archive.Get(); archive && archive->Exists(name.c_str())) return true;
    return m_first.Contains(name) || m_last.Contains(name);
}

const SSoundInfo* CSoundIndex::FindArchiveInfo(const std::string& name) const {
    const auto it = m_infos.find(SoundInfoKey(name));
    return it == m_infos.end() ? nullptr : &it->second;
}

// The first place with a record answers for all fields. An archived sound without a table row can
// therefore take its group from a file of the same name in the last folder. The loop range flag
// matters only to the folders.
const SSoundInfo* CSoundIndex::FindInfo(const std::string& name, bool withLoopRange) const {
    if (const SSoundInfo* info = m_first.FindInfo(name, withLoopRange)) return info;
    if (const SSoundInfo* info = FindArchiveInfo(name)) return info;
    return m_last.FindInfo(name, withLoopRange);
}

int32_t CSoundIndex::GetGroup(const std::string& name) const {
    // Passing false avoids reading a loose file's audio just to learn its group.
    const SSoundInfo* info = FindInfo(name, false);
    return info ? info->group : -1;
}

int32_t CSoundIndex::GetLoopStart(const std::string& name) const {
    // A result of -1 means no record at all, while a record without a readable range gives 0.
    const SSoundInfo* info = FindInfo(name, true);
    return info ? info->loopStart : -1;
}

int32_t CSoundIndex::GetLoopEnd(const std::string& name) const {
    const SSoundInfo* info = FindInfo(name, true);
    return info ? info->loopEnd : -1;
}

}  // namespace murrin
