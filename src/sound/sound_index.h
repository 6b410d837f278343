// Where sounds are found by name: the sound and voice archives with the
// sound-info tables of their "timemap_" members, and, in debug mode, loose
// files under two debug folders (searched before and after the archives),
// whose group comes from a numbered folder and whose loop range from the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/imemory.h"
#include "foundation/keyed_hash.h"
#include "foundation/qpk/qpk_interfaces.h"
#include "platform/fs/file_ops.h"

namespace murrin {

// What a name finds, for what is kept about the sound: one key for every
// spelling that finds the same sound (the archive's listed form of its
// entry, or the loose file's path), and a loose file's status, which a
// file written again changes.
struct SSoundPlace {
    std::string key;  // empty: the name finds nothing
    bool loose = false;
    platform::fs::SFileStatus version;
};

// Two places of the same sound as it stands.
bool SameSoundVersion(const SSoundPlace& a, const SSoundPlace& b);

struct SSoundInfo {
    int32_t loopStart = 0;  // sample frames
    int32_t loopEnd = 0;
    int32_t group = -1;
};

// The loop range of a sound file's bytes: the first loop of a WAV "smpl"
// chunk, else the whole sound; (0, 0) for anything unreadable.
void ReadLoopPointsFromImage(const std::vector<uint8_t>& bytes, int32_t& loopStart, int32_t& loopEnd,
                             const std::string& name = std::string());
void ReadLoopPoints(const std::string& path, int32_t& loopStart, int32_t& loopEnd);

class CDebugSoundFolder {
public:
    // A folder whose name starts with a number gives that group to
    // everything below it.
    void Scan(const std::string& folder, int32_t group);
    common::CInterfacePtr<IMemory> Load(const std::string& name) const;
    // The loop range is read from the file when a sound's is first asked
    // for: reading it opens an Ogg's decoder, whose setup may cost tens of
    // milliseconds for a file of a few hundred bytes, so a scan that read
    // every file's took minutes for a folder of a megabyte.
    const SSoundInfo* FindInfo(const std::string& name, bool withLoopRange = true) const;
    bool Contains(const std::string& name) const { return m_paths.count(name) != 0; }
    // The file the name maps to, with its status; false when it is not
    // there (or is a folder) now.
    bool Locate(const std::string& name, SSoundPlace& place) const;
    size_t Count() const { return m_paths.size(); }
    // How many files' loop ranges were read so far.
    size_t LoopRangesRead() const { return m_loopRangesRead; }

private:
    struct SEntry {
        SSoundInfo info;
        bool loopRangeRead = false;
    };
    void Register(const std::string& path, int32_t group);

    common::NameMap<std::string> m_paths;
    mutable common::NameMap<SEntry> m_infos;
    mutable size_t m_loopRangesRead = 0;
};

class CSoundIndex {
public:
    // Opens the archives found in the game folder into the sound slot, reads
    // their sound-info tables, and in debug mode scans the debug folders.
    // False for an archive that cannot be opened or a broken timemap member.
    bool Build(const std::string& gameFolder, const std::string& codeName, bool debug);
    // The sound-info tables of the archive already held.
    bool LoadSoundInfo();
    void Close();

    // The archive and the size of its files together, which the timemap
    // members read may not pass (0: no bound), named as given in the line
    // that tells it.
    void SetArchive(common::CInterfacePtr<IQPKFile> archive, uint64_t storedBytes = 0,
                    std::string storedName = std::string()) {
        m_archive = std::move(archive);
        m_storedBytes = storedBytes;
        m_storedName = std::move(storedName);
    }
    common::CInterfacePtr<IMemory> Find(const std::string& name) const;
    // Where Find reads the name's sound, without reading it.
    SSoundPlace Locate(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // The first map, the archive's tables, the last map; -1 when none knows it.
    int32_t GetGroup(const std::string& name) const;
    int32_t GetLoopStart(const std::string& name) const;
    int32_t GetLoopEnd(const std::string& name) const;
    const SSoundInfo* FindArchiveInfo(const std::string& name) const;

    CDebugSoundFolder& FirstFolder() { return m_first; }
    CDebugSoundFolder& LastFolder() { return m_last; }

private:
    bool OpenSoundArchives(const std::string& gameFolder, const std::string& codeName);
    const SSoundInfo* FindInfo(const std::string& name, bool withLoopRange) const;

    common::CInterfacePtr<IQPKFile> m_archive;
    uint64_t m_storedBytes = 0;
    std::string m_storedName;
    common::NameMap<SSoundInfo> m_infos;
    CDebugSoundFolder m_first;
    CDebugSoundFolder m_last;
};

}  // namespace murrin
