#include "foundation/savedata.h"

#include <cerrno>
#include <climits>
#include <utility>

#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/named_path.h"
#include "foundation/strings.h"
#include "foundation/told_lines.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"

namespace {

bool SavePath(const std::string& name, std::string& path) {
    const std::string& folder = mainsystem::GetSaveFolder();
    std::string normalised;
    if (folder.empty() || !savedata::NormaliseSaveName(name, normalised)) return false;
    path = folder + normalised;
    return true;
}

// The name is checked on its own first: "Backup\" + "\x" would hide a rooted
// name behind the prefix.
bool BackupPath(const std::string& name, std::string& path) {
    std::string normalised;
    return savedata::NormaliseSaveName(name, normalised) && SavePath("Backup\\" + normalised, path);
}

// The notices of the stores name the file only: the log line says where it
// is and the system's reason.
bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes,
                platform::fs::ELastName lastName = platform::fs::ELastName::AnyCase) {
    // Files beyond INT_MAX bytes could not be read back.
    if (bytes.size() > size_t(INT_MAX)) {
        WriteLogLine(filesystem::PrintablePath(path) + ": cannot be written: larger than a save file may be");
        return false;
    }
    return filesystem::WriteFileWhole(path, bytes.data(), bytes.size(), lastName);
}

// True when the backup copy at `copyPath` of the save file `name` would,
// matched in any case, land on a file of another spelling that is the copy
// of another save file. On a file system that tells cases apart two saves
// may differ only in case; the second one's copy went over the first one's,
// which then held the wrong save. The copy of the same save under another
// spelling (a name listed in another case) is still replaced.
bool LandsOnAnotherSavesCopy(const std::string& name, const std::string& copyPath) {
    const std::string found = filesystem::LastNameAsStored(copyPath);
    std::string normalised;
    if (!savedata::NormaliseSaveName(name, normalised)) return false;
    const std::string written = common::GetFileName(normalised);
    if (found == written) return false;
    return SaveFileKey(common::GetFolderPart(normalised) + found) != SaveFileKey(name);
}

// Lines about what stands in a save's place, told once a path until the
// file there reads: a script asking at every frame whether a slot exists
// would otherwise grow the log for as long as the game runs.
common::CToldLines& ToldPlaces() {
    static common::CToldLines told;
    return told;
}

void TellPlace(const std::string& path, const std::string& why) {
    const std::string line = filesystem::ReadFailureLine(path, why);
    if (ToldPlaces().First(path, line)) WriteLogLine(line);
}

// What stands in a save's place that no save can be read from: a folder or
// a link that leads nowhere, told as such; empty for nothing at all or a file.
std::string NoSaveFileThere(const std::string& path, platform::fs::SFileStatus& status, bool& found) {
    found = platform::fs::GetFileStatus(path, status);
    if (!found) return platform::fs::IsSymbolicLink(path) ? "a link that leads nowhere" : "";
    return status.isDirectory ? "a folder" : "";
}

}  // namespace

namespace savedata {

bool NormaliseSaveName(const std::string& name, std::string& normalised) {
    std::string out;
    out.reserve(name.size());
    size_t componentStart = 0;
    // Called at every separator and at the end with the component just ended.
    auto isParent = [&] { return out.compare(componentStart, std::string::npos, "..") == 0; };
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // Trail bytes are 0x40 and above: a 0 byte, '/' or ':' after a lead
        // byte is taken on its own, as the system would take it.
        if (common::IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < name.size() &&
            static_cast<unsigned char>(name[i + 1]) >= 0x40) {
            out += c;
            out += name[++i];
            continue;
        }
        if (c == '\0' || c == ':') return false;
        if (c == '\\' || c == '/') {
            if (out.empty() || isParent()) return false;
            out += common::SeparatorAfter(out);
            componentStart = out.size();
            continue;
        }
        out += c;
    }
    if (isParent()) return false;
    normalised = std::move(out);
    return true;
}

bool CSaveData::Write(const std::string& name, const std::vector<uint8_t>& bytes) { return WriteSaveFile(name, bytes); }

bool CSaveData::Read(const std::string& name, std::vector<uint8_t>& bytes) { return ReadSaveFile(name, bytes); }

bool CSaveData::Exists(const std::string& name) { return SaveFileExists(name); }

bool CSaveData::Delete(const std::string& name) { return DeleteSaveFile(name); }

}  // namespace savedata

common::CInterfacePtr<ISaveData> CreateSaveData() { return common::CInterfacePtr<ISaveData>(new savedata::CSaveData()); }

bool WriteSaveFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path;
    return SavePath(name, path) && WriteWhole(path, bytes);
}

bool ReadSaveFile(const std::string& name, std::vector<uint8_t>& bytes) {
    std::string path;
    if (!SavePath(name, path)) return false;
    platform::fs::SFileStatus status;
    bool found = false;
    std::string why = NoSaveFileThere(path, status, found);
    // A link is followed only as far as the save folder: a save that leads
    // elsewhere (a downloaded folder of saves, say) would read whatever file
    // it names.
    if (found && status.isSymlink && !platform::fs::IsSameOrInside(path, mainsystem::GetSaveFolder()))
        why = "a link that leads out of the save folder";
    errno = 0;
    if (why.empty() && filesystem::ReadFileAll(path, bytes)) {
        ToldPlaces().Forget(path);
        return true;
    }
    const int error = errno;
    bytes.clear();
    if (why.empty() && found)
        why = filesystem::ReadFailureReason(status, error);
    if (!why.empty()) TellPlace(path, why);
    return false;
}

bool SaveFileExists(const std::string& name) {
    std::string path;
    if (!SavePath(name, path)) return false;
    platform::fs::SFileStatus status;
    bool found = false;
    const std::string why = NoSaveFileThere(path, status, found);
    if (!why.empty()) TellPlace(path, why);
    return found && !status.isDirectory;
}

std::string SaveFileKey(const std::string& name) {
    std::string path;
    std::string plain;
    if (!SavePath(name, path) || !platform::fs::NormaliseInternalPath(path, plain)) return std::string();
    return platform::fs::ToNativePath(plain);
}

bool DeleteSaveFile(const std::string& name) {
    if (mainsystem::GetSaveFolder().empty()) return true;
    std::string path;
    if (!SavePath(name, path)) return false;
    return !SaveFileExists(name) || platform::fs::RemoveFile(path);
}

bool MoveSaveFileAside(const std::string& name) {
    std::string path;
    if (!SavePath(name, path)) return false;
    std::string aside;
    if (!filesystem::MoveFileAside(path, aside)) return false;
    if (aside.empty()) return true;
    WriteLogLine(common::Format(messages::Text(messages::Id::SaveFileMovedAside), filesystem::PrintablePath(name),
                                filesystem::PrintablePath(aside.substr(mainsystem::GetSaveFolder().size()))));
    return true;
}

bool CreateBackupFolder(const std::string& name) {
    std::string path;
    if (!BackupPath(name, path)) return false;
    filesystem::CreateFolderTree(path);
    platform::fs::SFileStatus status;
    return platform::fs::GetFileStatus(path, status) && status.isDirectory;
}

bool WriteBackupFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string full;
    return BackupPath(path, full) && WriteWhole(full, bytes);
}

bool BackupSaveFile(const std::string& folder, const std::string& name) {
    if (!SaveFileExists(name)) return true;
    std::vector<uint8_t> bytes;
    std::string copyPath;
    if (!CreateBackupFolder(folder) || !ReadSaveFile(name, bytes) ||
        !BackupPath(common::JoinPathName(folder, name), copyPath))
        return false;
    return WriteWhole(copyPath, bytes,
                      LandsOnAnotherSavesCopy(name, copyPath) ? platform::fs::ELastName::AsWritten
                                                              : platform::fs::ELastName::AnyCase);
}
