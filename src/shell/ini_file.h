// The start-up settings file: a small token language of its own (keys, '=',
// values, quoted strings, comments and one list form), read once per process.
// Further ini files can be pulled in from the component DLL list; all names
// are taken relative to the game folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/main_system.h"

namespace startup {

// One object answers both ini interfaces. It lives as long as the main system;
// callers keep plain pointers and the texts it hands out stay valid with it.
class CIniFile final : public IVant0Ini2 {
public:
    CIniFile() = default;
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;
    ~CIniFile() override = default;

    // Reads and parses one file (game folder, separator, path). Values found
    // override earlier ones; component DLL entries are appended. Every
    // failure is shown as an error notice naming the path; values set before
    // it stay set.
    bool Load(const std::string& path);

    // The single-instance lock's name, which only the main system reads.
    const std::string& GetBootName() const { return m_bootName; }

    int GetIniFileVersion() override { return m_iniFileVersion; }
    const char* GetGameName() override { return m_gameName.c_str(); }
    const char* GetRegName() override { return m_regName.c_str(); }
    const char* GetCodeName() override { return m_codeName.c_str(); }
    const char* GetDLLFolder() override { return m_dllFolder.c_str(); }
    const char* GetLoadDLL(int index) override;
    const char* GetSaveFolder() override { return m_saveFolder.c_str(); }
    bool IsUseJoypad() override { return m_useJoypad; }
    // The view sizes of the file are kept but never reported: the picture is
    // always 1280 by 720.
    int GetViewWidth() override { return 1280; }
    int GetViewHeight() override { return 720; }
    int GetSubViewWidth() override { return 1280; }
    int GetSubViewHeight() override { return 720; }

private:
    class CParser;

    int m_iniFileVersion = 1;
    int m_viewWidth = 1280;
    int m_viewHeight = 720;
    int m_subViewWidth = 0;
    int m_subViewHeight = 0;
    std::string m_gameName;
    std::string m_regName;
    std::string m_codeName = "code.ain";
    std::string m_bootName = "Vant0Mutex";
    std::string m_dllFolder = "DLL";
    std::vector<std::string> m_loadDLL;
    std::string m_saveFolder = "SaveData";
    bool m_useJoypad = false;
    // The files being loaded, outermost first (lowered full paths): an
    // include that names one of them would never end.
    std::vector<std::string> m_loading;
    // Files read by the outermost Load so far, and their bytes together.
    int m_filesLoaded = 0;
    uint64_t m_bytesLoaded = 0;
};

}  // namespace startup
