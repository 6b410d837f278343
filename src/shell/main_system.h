// The application object: reads the start-up settings, takes the
// single-instance lock, opens the main window, creates the modules and the
// script machine for every start of the game, runs the script on the main
// thread, restarts the game on request and tears everything down at the end.
// Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "debugger/debugfile/debug_file.h"
#include "foundation/interface.h"
#include "foundation/main_system.h"
#include "foundation/win32only/dualboot.h"
#include "shell/callback_list.h"
#include "shell/components.h"
#include "shell/dodud_path.h"
#include "shell/game_timer.h"
#include "shell/game_version.h"
#include "shell/ini_file.h"
#include "shell/system_variables.h"

class IVM;

namespace mainsystem {

// The development environment that started the runtime (switch H).
class CIDEWnd final : public IIDEWnd {
public:
    void Set(uint32_t window, std::string linkPath);
    uint32_t GetWindow() const { return m_window; }
    // The local socket the environment listens on; empty without switch H.
    const char* GetIDEWindow() override { return m_linkPath.c_str(); }

private:
    uint32_t m_window = 0;
    std::string m_linkPath;
};

// The exit status of a start that failed: whoever launched the game must not
// take it for a normal end.
inline constexpr int kStartFailedExitCode = 1;

class CMainSystem final : public IMainSystem, public IInitMainSystem {
public:
    CMainSystem();
    CMainSystem(const CMainSystem&) = delete;
    CMainSystem& operator=(const CMainSystem&) = delete;
    // Whatever Shutdown has not done yet (after a failed restart) happens
    // here, so the window, the timer and the lock are always given back.
    ~CMainSystem() override;

    // Once per process: switches, start-up ini, debug information, folders,
    // single-instance lock, main window and the first start of the game.
    bool Init(void* instance, const std::string& commandLine);
    // Runs the script, restarting the game as often as asked; the exit code
    // the window's quit carried, or kStartFailedExitCode when a restart
    // failed.
    int Run();
    // Lets the window finish, then every module goes. Runs once; later calls
    // do nothing.
    void Shutdown();

    // Modules, script machine and module initialisation of one start.
    bool StartGame(bool firstStart);
    void ParseCommandLine(const std::string& commandLine);
    bool LoadStartupIni();
    bool LoadDebugInfo(const std::string& codeName);
    // A new supplier, the modules of a new generation and the component
    // modules.
    bool CreateComponents();
    // Component modules, supplier and modules of the current generation.
    void UnloadComponents();

    // ---- IInitMainSystem: called back by the script machine's Init
    bool InitModules() override;

    // ---- IMainSystem
    void* QueryInterface(const GUID& id) override;
    const char* GetVersionText() override { return m_versionText.c_str(); }
    void ReleaseCallbacks() override { m_callbacks.ReleaseAll(); }
    void RequestReload() override;
    bool IsReloadRequested() override { return m_reloadRequested; }
    void SetReloaded(bool reloaded) override { m_reloaded = reloaded; }
    bool IsReloaded() override { return m_reloaded; }

    // ---- what the switches set, for the parts that read them
    const std::string& GetExtraDllFolder() const { return m_extraDllFolder; }
    bool IsAnalysisToolRequested() const { return m_analysisTool; }
    bool IsDebugInfoRefused() const { return m_noDebugInfo; }
    const CLoadDLL& GetComponentDLLs() const { return m_loadDLL; }

private:
    bool CreateVM();
    bool InitSpriteEngine();
    void ReleaseVM();
    bool IsDebugMode() { return m_debugFile.IsDebugMode(); }

    // Members in the order of their lifetimes: the lock is the first made
    // and the last given back.
    win32only::CDualBoot m_dualBoot;
    void* m_instance = nullptr;
    startup::CIniFile m_ini;
    debugfile::CDebugFile m_debugFile;
    bool m_noDebugInfo = false;
    common::CInterfacePtr<IMainWindow> m_mainWindow;
    CTimer m_timer;
    CDodudPath m_paths;
    CIDEWnd m_ideWnd;
    std::string m_versionText;
    CLoadDLL m_loadDLL;
    std::string m_extraDllFolder;
    CComponentManager m_componentManager;
    common::CInterfacePtr<IComponentSupplier> m_supplier;
    common::CInterfacePtr<IVM> m_vm;
    CSetCallback m_callbacks;
    CGameVersion m_gameVersion;
    bool m_reloadRequested = false;
    bool m_reloaded = false;
    CSystemVariable m_systemVariables;
    bool m_analysisTool = false;
    bool m_timerResolutionRaised = false;
    bool m_shutDown = false;
};

}  // namespace mainsystem
