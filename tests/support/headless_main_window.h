// A main window without a screen for tests of the main system: it shows
// nothing and receives no input.
#pragma once

#include "foundation/interface.h"
#include "foundation/main_system.h"

namespace testsupport {

// Its pump keeps the game going while the script runs and reports the end
// once the script machine has halted (nothing could wake it again), the
// script asked to quit, a restart is pending or the window is closing.
class CHeadlessMainWindow : public common::SuicideRefCounter<IMainWindow>, public IWinMsg, public IShutdown {
public:
    bool Create(IMainSystem* mainSystem) override;
    bool AttachInputEngine() override { return true; }
    void AddDebugMenuItems() override {}
    void LoadDebugPlugins(bool, bool) override {}
    bool SetTitle(const char*) override { return true; }
    void SaveSystemData() override {}
    void ShutdownGraphics() override { m_closing = true; }
    void ResetGraphics() override {}
    void SaveDebugPluginState() override {}
    int GetExitCode() override { return 0; }
    void PrepareRestart() override {}
    bool PumpMessages(bool breakOnInput) override { return Pump(breakOnInput); }
    platform::WindowHandle GetHWND() override { return nullptr; }
    bool ResetWindowPlacement() override { return true; }
    bool IsActive() override { return true; }
    bool Present() override { return true; }
    int GetViewWidth() override;
    int GetViewHeight() override;
    int GetClientWidth() override { return GetViewWidth(); }
    int GetClientHeight() override { return GetViewHeight(); }
    int SetClientSize(int, int) override { return 0; }
    void SetScale(float) override {}
    float GetScale() override { return 1.0f; }
    int SetWindowPosition(int, int) override { return 0; }
    int GetWindowX() override { return 0; }
    int GetWindowY() override { return 0; }
    bool GetFullScreenSetting() override { return false; }
    bool IsFullScreen() override { return false; }
    bool EnterFullScreen() override { return false; }
    bool LeaveFullScreen() override { return false; }
    void SetFreeSize(bool) override {}
    bool IsFreeSize() override { return false; }
    bool SaveScreenImage(const char*, int, int, int, int) override { return false; }
    int SetResizable(bool) override { return 0; }
    bool IsResizable() override { return false; }
    // IWinMsg and IShutdown.
    void* QueryService(const GUID& id) override;
    bool DeleteWindowSettingFile() override { return true; }
    void ShowErrorText(const char*) override {}

    // ---- IWinMsg
    bool Pump(bool breakOnInput) override;

    // ---- IShutdown
    void Shutdown() override { m_quit = true; }

private:
    IMainSystem* m_mainSystem = nullptr;
    bool m_quit = false;
    bool m_closing = false;
};

}  // namespace testsupport
