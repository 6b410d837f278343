// A main window on the headless window layer with the virtual clock, created
// against a small main system whose start-up settings, debug mode, restart
// request and callback release the tests control, and a SystemService link
// that records the script events.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/main_system.h"
#include "platform/window/dialog.h"
#include "shell/mainwindow/main_window.h"
#include "shell/mainwindow/system_service_link.h"
#include "support/temp_dir.h"

namespace testsupport {

class CWindowTestIni final : public IVant0Ini2 {
public:
    int GetIniFileVersion() override { return 1; }
    const char* GetGameName() override { return "WindowTest"; }
    const char* GetRegName() override { return regName.c_str(); }
    const char* GetCodeName() override { return "code.ain"; }
    const char* GetDLLFolder() override { return ""; }
    const char* GetLoadDLL(int) override { return nullptr; }
    const char* GetSaveFolder() override { return "SaveData"; }
    bool IsUseJoypad() override { return false; }
    int GetViewWidth() override { return 1280; }
    int GetViewHeight() override { return 720; }
    int GetSubViewWidth() override { return 1280; }
    int GetSubViewHeight() override { return 720; }

    std::string regName;
};

class CWindowTestSystem final : public IMainSystem, public IDebugMode, public IDodudPath {
public:
    // The window's services first, as the real lookup answers.
    void* QueryInterface(const GUID& id) override;
    const char* GetVersionText() override { return "1.00"; }
    void ReleaseCallbacks() override;
    void RequestReload() override { reloadRequested = true; }
    bool IsReloadRequested() override { return reloadRequested; }
    void SetReloaded(bool) override {}
    bool IsReloaded() override { return false; }
    bool IsDebugMode() override { return debugMode; }
    const char* GetGameFolder() override { return userDataFolder.c_str(); }
    const char* GetGameFolder2() override { return userDataFolder.c_str(); }
    const char* GetUserDataFolder() override { return userDataFolder.c_str(); }

    mainwindow::CMainWindow* window = nullptr;
    CWindowTestIni ini;
    bool withIni = true;
    bool debugMode = false;
    bool reloadRequested = false;
    // Ends with a backslash; empty: the window finds no folders.
    std::string userDataFolder;
    // Answered after the window's services, as the main system's member.
    void* graphEngine = nullptr;
    // What the window looked like each time the callbacks were released.
    struct SRelease {
        bool windowExists = false;
        bool windowVisible = false;
    };
    std::vector<SRelease> releases;
};

// One recorded script event: an int or a string item.
struct SEventItem {
    bool isString = false;
    int32_t value = 0;
    std::string text;
    bool operator==(const SEventItem&) const = default;
};

class CRecordingServiceLink final : public mainwindow::ISystemServiceLink {
public:
    virtual ~CRecordingServiceLink() = default;
    bool IsCloseByScript() override { return closeByScript; }
    void PushEventInt(int32_t value) override { events.push_back({false, value, {}}); }
    void PushEventString(const char* text) override { events.push_back({true, 0, text ? text : ""}); }
    void SaveBackups() override { ++backups; }

    bool closeByScript = false;
    std::vector<SEventItem> events;
    int backups = 0;
};

class CMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes and creates the window; false when Create fails.
    bool MakeWindow();
    // Pumps (break on input) until the pump answers false, at most n times.
    bool PumpUntilQuit(int n = 100);
    // Whether a message of the number is still queued.
    static bool IsQueued(uint32_t message);
    platform::WindowHandle Handle() const { return m_window ? m_window->GetHWND() : nullptr; }

    mainwindow::CMainWindow* m_window = nullptr;
    CWindowTestSystem m_system;
    CRecordingServiceLink m_link;
    platform::CScriptedDialogBackend m_dialogs;
    // The save folder the window's settings files go to.
    CTempDir m_saveDir;
};

}  // namespace testsupport
