#include "foundation/savedata.h"

#include <climits>

#include "foundation/filesystem.h"
#include "foundation/main_system.h"
#include "platform/fs/file_ops.h"

namespace {

bool SavePath(const std::string& name, std::string& path) {
    const std::string& folder = mainsystem::GetSaveFolder();
    if (folder.empty()) return false;
    path = folder + name;
    return true;
}

bool BackupPath(const std::string& name, std::string& path) { return SavePath("Backup\\" + name, path); }

bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Files beyond INT_MAX bytes could not be read back.
    if (bytes.size() > size_t(INT_MAX)) return false;
    return platform::fs::WriteFileAtomic(path, bytes.data(), bytes.size());
}

}  // namespace

namespace savedata {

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
    return SavePath(name, path) && filesystem::ReadFileAll(path, bytes);
}

bool SaveFileExists(const std::string& name) {
    std::string path;
    platform::fs::SFileStatus status;
    return SavePath(name, path) && platform::fs::GetFileStatus(path, status) && !status.isDirectory;
}

bool DeleteSaveFile(const std::string& name) {
    std::string path;
    if (!SavePath(name, path)) return false;
    return !SaveFileExists(name) || platform::fs::RemoveFile(path);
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
