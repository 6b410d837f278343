// The main system's folders: the game folder and the user-data root under
// which the save folder, Screenshot and Snapshot live. The root is chosen by
// an optional setting file shipped with the game.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/main_system.h"

namespace mainsystem {

// "InstallInfo\SaveFolderSetting.ini": tag "SFSF", version 0, then the mode.
class CSaveFolderSetting {
public:
    enum EMode : uint32_t {
        kDocuments = 0,
        kAppData = 1,
        kGameFolder = 2,
    };

    // A name relative to the game folder. A missing file (or a folder of that
    // name) is mode 0 and success; a damaged or foreign file fails and leaves
    // mode 0.
    bool Load(const std::string& fileName);
    uint32_t GetMode() const { return m_mode; }

private:
    uint32_t m_mode = kDocuments;
};

// Answers the paths service; not reference counted, a member of the main
// system. Every text ends with a backslash.
class CDodudPath final : public IDodudPath {
public:
    // Takes the game folder as start-up set it and picks the user-data root:
    // the documents folder (mode 0 and any failure), the application-data
    // folder (1), each followed by "Brimwell" and the game name, or the game
    // folder itself (2). Always true.
    bool Init(const std::string& gameName);

    const char* GetGameFolder() override { return m_gameFolder.c_str(); }
    const char* GetGameFolder2() override { return m_gameFolder2.c_str(); }
    const char* GetUserDataFolder() override { return m_userDataFolder.c_str(); }
    // Why the user-data root is not below the documents folder, for the log
    // line that says where saves go; empty when it is.
    const std::string& GetPlaceNote() const { return m_placeNote; }

private:
    std::string m_placeNote;
    std::string m_gameFolder;
    std::string m_gameFolder2;
    std::string m_userDataFolder;
};

}  // namespace mainsystem
