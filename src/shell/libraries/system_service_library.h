// The script's "SystemService" library: the window, the display, the clock,
// the machine's description, the system variables, the window's event list
// for the script, the library's settings image and backups of save files.
// Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "foundation/keyed_hash.h"
#include "foundation/main_system.h"
#include "shell/mainwindow/system_service_link.h"

class ISystemVariable;
class IGraph;

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
class IVMArray;
}  // namespace vant3vm

namespace mainwindow {
class IDXOption;
class IWindowSetting;
class IDisableScreensaver;
}  // namespace mainwindow

namespace pomble {
class IMouseCursorConfig;
}  // namespace pomble

namespace systemservice {

inline constexpr int32_t kSettingsImageVersion = 1;
// The backup files a settings image may list; a game names a few saves.
inline constexpr int32_t kMaxBackupNames = 65536;

class CApp final : public mainwindow::ISystemServiceLink {
public:
    CApp();
    virtual ~CApp();
    CApp(const CApp&) = delete;
    CApp& operator=(const CApp&) = delete;

    // Looks every service up once; false (trying again at the next call)
    // while one is missing.
    bool Bind();
    void Dispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);

    // ---- mainwindow::ISystemServiceLink
    bool IsCloseByScript() override { return m_closeByScript; }
    void PushEventInt(int32_t value) override { (void)PushEvent(value, ""); }
    void PushEventString(const char* text) override { (void)PushEvent(0, text ? text : ""); }
    void SaveBackups() override { BackupFiles(); }

    // False when unbound.
    bool PushEvent(int32_t value, const std::string& text);
    // The settings image: version, close-by-script flag, backup names.
    std::vector<uint8_t> MakeSettingsImage() const;
    bool ReadSettingsImage(const uint8_t* data, size_t size);
    // A name already listed is not listed again; past kMaxBackupNames (what
    // the image's reader takes) a name is left out, told once.
    void AddBackupFile(const std::string& name);
    const std::vector<std::string>& BackupList() const { return m_backups; }
    // Copies every listed save file into Backup\<date and time>\ of the save
    // folder; a missing file is skipped, a failed copy logged.
    void BackupFiles();
    // Screen capture at the client size reduced by the divisor (a power of
    // two), one element a pixel.
    bool CaptureScreen(vant3vm::IVMArray* array, int32_t divisor);

private:
    struct SEvent {
        int32_t value = 0;
        std::string text;
    };

    bool m_bound = false;
    IGameVersion* m_version = nullptr;
    common::CInterfacePtr<IGraph> m_graph;
    mainwindow::IDXOption* m_dxOption = nullptr;
    IVant0Ini* m_ini = nullptr;
    IDodudPath* m_paths = nullptr;
    mainwindow::IWindowSetting* m_windowSetting = nullptr;
    pomble::IMouseCursorConfig* m_cursorConfig = nullptr;
    mainwindow::IDisableScreensaver* m_screensaver = nullptr;
    IMainWindow* m_window = nullptr;
    IOpenWeb* m_openWeb = nullptr;
    ISystemVariable* m_variables = nullptr;
    std::deque<SEvent> m_events;
    bool m_closeByScript = false;
    std::vector<std::string> m_backups;
    // The names m_backups holds, so that a name added again is found without
    // a walk over the list; and whether a name past kMaxBackupNames was told.
    common::NameSet m_backupNames;
    bool m_backupLimitTold = false;
};

enum ESystemServiceFunction : unsigned {
    kSystemServiceFunctionCount = 73,
};

// The factory step: a new object for this generation, registered with the
// window as its link and serving the library. Always true.
bool CreateSystemService();
void DestroySystemService();
// Null between generations.
CApp* GetSystemService();

// Window coordinates in view terms: divided by the window scale, truncated
// toward zero; unchanged when unbound or at scale 1.
int32_t ToViewInt(int32_t value);
float ToViewFloat(float value);

void SystemServiceDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
void RegisterSystemServiceLibrary();

}  // namespace systemservice
