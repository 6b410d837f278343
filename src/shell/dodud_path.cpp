#include "shell/dodud_path.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/filesystem.h"
#include "foundation/strings.h"

namespace mainsystem {

namespace {

constexpr char kSettingTag[4] = {'S', 'F', 'S', 'F'};

// The name after the folder, with a separator between only when the folder
// lacks one.
std::string JoinFolder(const std::string& folder, const std::string& name) {
    return common::AddSeparator(folder) + name;
}

std::string UserDataFolderUnder(const std::string& specialFolder, const std::string& gameName) {
    return common::AddSeparator(JoinFolder(JoinFolder(specialFolder, "Brimwell"), gameName));
}

}  // namespace

bool CSaveFolderSetting::Load(const std::string& fileName) {
    m_mode = kDocuments;
    if (!filesystem::FileExists(fileName)) return true;
    filesystem::CFile file;
    char tag[sizeof kSettingTag];
    int32_t version = 0;
    int32_t mode = 0;
    if (!file.OpenInGameFolder(fileName) || !file.Read(tag, sizeof tag) ||
        std::memcmp(tag, kSettingTag, sizeof tag) != 0 || !file.ReadInt32(version) || version != 0 ||
        !file.ReadInt32(mode))
        return false;
    if (static_cast<uint32_t>(mode) > kGameFolder) return false;
    m_mode = static_cast<uint32_t>(mode);
    return true;
}

bool CDodudPath::Init(const std::string& gameName) {
    m_gameFolder = common::AddSeparator(common::RemoveSeparator(::mainsystem::GetGameFolder()));
    m_gameFolder2 = m_gameFolder;

    // A damaged or foreign setting file counts as none: the documents folder.
    CSaveFolderSetting setting;
    static_cast<void>(setting.Load("InstallInfo\\SaveFolderSetting.ini"));

    // Saves that do not go below the documents folder are where a player
    // would not look for them, and where the next run does not look either
    // once the documents folder can be made again: the note says why.
    m_placeNote.clear();
    filesystem::CFilePath special;
    switch (setting.GetMode()) {
    case CSaveFolderSetting::kGameFolder:
        m_userDataFolder = m_gameFolder;
        m_placeNote = "the game's save-folder setting names the game folder";
        return true;
    case CSaveFolderSetting::kAppData:
        m_placeNote = special.SetToAppData()
                          ? "the game's save-folder setting names the application-data folder"
                          : "the application-data folder cannot be made, so the game folder is used";
        break;
    default:
        if (!special.SetToMyDocuments()) m_placeNote = "the documents folder cannot be made, so the game folder is used";
        break;
    }
    m_userDataFolder = UserDataFolderUnder(special.GetPath(), gameName);
    return true;
}

}  // namespace mainsystem
