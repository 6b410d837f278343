// Stand-ins for the shell's services, for tests of modules that look services
// up through the main system.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "foundation/main_system.h"
#include "tools/settings_main_system.h"
#include "vmrun/host_services.h"

namespace testsupport {

// The runtime-code-page form of a UTF-8 text.
std::string Cp(const std::string& utf8);

// Answers lookups from the services registered with it and counts them.
class CFakeMainSystem final : public IMainSystem {
public:
    void Register(const GUID& id, void* service);
    int LookupCount(const GUID& id) const;

    void* QueryInterface(const GUID& id) override;
    const char* GetVersionText() override { return ""; }
    void ReleaseCallbacks() override {}
    void RequestReload() override { m_reloadRequested = true; }
    bool IsReloadRequested() override { return m_reloadRequested; }
    void SetReloaded(bool reloaded) override { m_reloaded = reloaded; }
    bool IsReloaded() override { return m_reloaded; }

private:
    struct SEntry {
        GUID id;
        void* service;
        int lookups;
    };
    std::vector<SEntry> m_entries;
    bool m_reloadRequested = false;
    bool m_reloaded = false;
};

// Records the texts shown in its error text view; every other operation is
// inert. Tests that answer or record more derive from it. The real view pumps
// the window's messages until the text is clicked away, which only the thread
// that made the window may do: a text shown from any other thread fails the
// test and is not recorded, so shownErrors is only ever touched by the thread
// that made this window and needs no lock.
class CFakeMainWindow : public IMainWindow {
public:
    virtual ~CFakeMainWindow() = default;
    std::vector<std::string> shownErrors;
    // The handle GetHWND answers (a window that need not exist).
    platform::WindowHandle hwnd = nullptr;

    int32_t AddRef() override { return 2; }
    int32_t Release() override { return 1; }
    bool Create(IMainSystem*) override { return true; }
    bool AttachInputEngine() override { return true; }
    void AddDebugMenuItems() override {}
    void LoadDebugPlugins(bool, bool) override {}
    bool SetTitle(const char*) override { return true; }
    void SaveSystemData() override {}
    void ShutdownGraphics() override {}
    void ResetGraphics() override {}
    void SaveDebugPluginState() override {}
    int GetExitCode() override { return 0; }
    void PrepareRestart() override {}
    bool PumpMessages(bool) override { return true; }
    platform::WindowHandle GetHWND() override { return hwnd; }
    bool ResetWindowPlacement() override { return true; }
    bool IsActive() override { return true; }
    bool Present() override { return true; }
    int GetViewWidth() override { return 0; }
    int GetViewHeight() override { return 0; }
    int GetClientWidth() override { return 0; }
    int GetClientHeight() override { return 0; }
    int SetClientSize(int, int) override { return 0; }
    void SetScale(float) override {}
    float GetScale() override { return 1.0f; }
    int SetWindowPosition(int, int) override { return 0; }
    int GetWindowX() override { return 0; }
    int GetWindowY() override { return 0; }
    bool GetFullScreenSetting() override { return false; }
    bool IsFullScreen() override { return false; }
    bool EnterFullScreen() override { return true; }
    bool LeaveFullScreen() override { return true; }
    void SetFreeSize(bool) override {}
    bool IsFreeSize() override { return false; }
    bool SaveScreenImage(const char*, int, int, int, int) override { return true; }
    int SetResizable(bool) override { return 0; }
    bool IsResizable() override { return false; }
    void* QueryService(const GUID&) override { return nullptr; }
    bool DeleteWindowSettingFile() override { return true; }
    void ShowErrorText(const char* text) override;

private:
    std::thread::id m_windowThread = std::this_thread::get_id();
};

// Counts its references (it is never deleted through them) and records what
// reaches the script channel.
using CFakeOutputLog = toolsupport::CRecordingOutputLog;

class CFakeIDEWnd final : public IIDEWnd {
public:
    virtual ~CFakeIDEWnd() = default;
    const char* path = nullptr;
    const char* GetIDEWindow() override { return path; }
};

// The services the script machine looks up (IWinMsg scripted to answer true
// N times, IShutdown, IDodudPath, IVant0Ini and IVant0Ini2, a switchable
// IDebugMode, IDebugFile, IGameVersion, ITimer) and the module
// initialisation it calls, as the command-line runner offers them.
using CFakeWinMsg = vmhost::CScriptedWinMsg;
using CFakeShutdown = vmhost::CHostShutdown;
using CFakePaths = vmhost::CHostPaths;
using CFakeIni = vmhost::CHostIni;
using CFakeDebugMode = vmhost::CHostDebugMode;
using CFakeDebugFile = vmhost::CHostDebugFile;
using CFakeGameVersion = vmhost::CHostGameVersion;
using CFakeTimer = vmhost::CHostTimer;
using CFakeInitModules = vmhost::CHostInitModules;

class CFakeVMServices : public vmhost::SHostServices {
public:
    // Registers every service except the missing ones. IDebugFile is
    // offered whatever the debug mode, as the machine requires.
    void RegisterWith(CFakeMainSystem& system, const std::vector<GUID>& missing = {});
};

}  // namespace testsupport
