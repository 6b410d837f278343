// The one top-level window of the process: its window procedure, the message
// pump the script drives, the close and shutdown paths and the services other
// modules find by GUID. Main thread only.
//
// Modules the window works with that may be absent (input engine, joystick,
// main view and graphics engine, sound engine, debugger plug-in host, the
// SystemService library) are reached through their interfaces or lookups and
// skipped while they do not exist.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/win32only/accelerator.h"
#include "foundation/win32only/menu.h"
#include "foundation/win32only/timer.h"
#include "foundation/win32only/window.h"
#include "platform/window/win_messages.h"
#include "foundation/savedata.h"
#include "shell/libraries/pomble_input_engine_library.h"
#include "shell/mainwindow/error_text_view.h"
#include "shell/mainwindow/main_view.h"
#include "shell/mainwindow/menu_bar.h"
#include "shell/mainwindow/menu_bar_view.h"
#include "shell/mainwindow/services.h"
#include "shell/mainwindow/window_settings.h"

namespace debugplugin {
class CDebugPluginHost;
}

namespace mainwindow {

// The orderly end of the window: posted by the close path and IShutdown.
inline constexpr uint32_t kShutdownMessage = 0x7FFF;
// Messages of the development tools (debug mode only).
inline constexpr uint32_t kUserMessageFirst = 0x8A00;
inline constexpr uint32_t kUserMessageLast = 0x8A03;
// Script events the window pushes.
inline constexpr int32_t kEventReload = 4;
inline constexpr int32_t kEventSnapshot = 5;
inline constexpr int32_t kEventSnapshotLoad = 6;
inline constexpr int32_t kEventClose = 7;
inline constexpr int32_t kEventUserMessage = 8;
inline constexpr int32_t kEventDropFiles = 9;

inline constexpr char kWindowClassName[] = "TovarRunWindowClass";
inline constexpr char kUserMessageMappingName[] = "TovarRunUserMessage";

struct SSize {
    int32_t width = 0;
    int32_t height = 0;
};

class CMainWindow final : public win32only::CWindowCallback, public common::SuicideRefCounter<IMainWindow> {
public:
    explicit CMainWindow(void* instance);
    ~CMainWindow() override;
    CMainWindow(const CMainWindow&) = delete;
    CMainWindow& operator=(const CMainWindow&) = delete;

    // ---- IMainWindow
    bool Create(IMainSystem* mainSystem) override;
    bool AttachInputEngine() override;
    void AddDebugMenuItems() override;
    void LoadDebugPlugins(bool buildMenu, bool startAnalysis) override;
    bool SetTitle(const char* text) override;
    void SaveSystemData() override;
    void ShutdownGraphics() override;
    void ResetGraphics() override {}
    void SaveDebugPluginState() override;
    int GetExitCode() override { return m_exitCode; }
    void PrepareRestart() override;
    bool PumpMessages(bool breakOnInput) override;
    platform::WindowHandle GetHWND() override { return m_window.GetHandle(); }
    bool ResetWindowPlacement() override;
    bool IsActive() override;
    bool Present() override;
    int GetViewWidth() override { return m_baseSize.width; }
    int GetViewHeight() override { return m_baseSize.height; }
    int GetClientWidth() override { return m_requestedClientSize.width; }
    int GetClientHeight() override { return m_requestedClientSize.height; }
    int SetClientSize(int width, int height) override;
    void SetScale(float scale) override;
    float GetScale() override { return m_settings.scale; }
    int SetWindowPosition(int x, int y) override;
    int GetWindowX() override;
    int GetWindowY() override;
    bool GetFullScreenSetting() override { return m_settings.fullScreen; }
    bool IsFullScreen() override { return m_fullScreen; }
    bool EnterFullScreen() override;
    bool LeaveFullScreen() override;
    void SetFreeSize(bool on) override;
    bool IsFreeSize() override { return m_freeSize; }
    bool SaveScreenImage(const char* path, int x, int y, int width, int height) override;
    int SetResizable(bool on) override;
    bool IsResizable() override { return m_settings.resizable; }
    void* QueryService(const GUID& id) override;
    bool DeleteWindowSettingFile() override;
    // The text in a box over the picture until the left button is pressed
    // and released in the active window; a quit returns at once, the text
    // still shown.
    void ShowErrorText(const char* text) override;

    // ---- win32only::CWindowCallback
    intptr_t WindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                        intptr_t lParam) override;

    // ---- for the service objects
    bool IsRunning() const { return m_running; }
    // Backups, running flag cleared, the orderly end posted: the close path
    // without its questions.
    void CloseWithoutAsking();
    CWindowSettings& Settings() { return m_settings; }
    int32_t GetCaptureCount() const { return m_captureCount; }
    // A client point in view coordinates; true when it lies inside the view.
    bool ClientToView(platform::SPoint& point) const;
    // A view point in client coordinates; false when it maps outside the
    // picture.
    bool ViewToClient(platform::SPoint& point) const;
    CInputString& InputString() { return m_inputString; }
    // The view's device, rebuilt for a changed anti-aliasing level; true
    // while no device exists.
    bool RebuildDevice();
    // The view takes the requested and current client sizes.
    void PrepareView();
    // The input engine's cursor: ticked on the timer, saved at the end.
    void TickCursor();
    void SaveCursorSettings();
    void SetJoypadsAcquired(bool acquired);
    CMainView& View() { return m_view; }
    platform::services::MenuHandle GetMainMenu() const { return m_mainMenu; }
    platform::services::MenuHandle GetSystemMenu() const { return m_systemMenu.GetHandle(); }
    const win32only::CAccelerator& GetAccelerators() const { return m_accelerators; }
    uint32_t GetTimerId() const { return static_cast<uint32_t>(m_timer.GetId()); }
    // Places the window for the wanted client size: 0 fitted at the normal
    // size, 1 fitted at the alternative size, 2 not fitted, 3 no window.
    int ApplyWindowSize(bool useSaved, bool useGiven = false, SSize size = {}, platform::SPoint position = {},
                        bool alternative = false);
    SSize GetBaseSize() const { return m_baseSize; }
    SSize GetCurrentClientSize() const { return m_clientSize; }
    bool IsDrawingEnabled() const { return m_drawingEnabled; }
    CMenuBar& MenuBar() { return m_menuBar; }
    const CMessageTextView& ErrorText() const { return m_errorText; }
    // The debugger plug-ins' popup at the bar's third place, an item a
    // plug-in (command 40120 + index). A popup made before is put back, not
    // rebuilt. False when a menu cannot be made or filled.
    bool SetDebugPluginMenu(const std::vector<std::string>& texts);
    platform::services::MenuHandle GetDebugPluginMenu() const { return m_debugPluginMenu.GetHandle(); }
    CDisableScreensaver& Screensaver() { return m_screensaver; }
    // Null until the first boot in debug mode.
    debugplugin::CDebugPluginHost* GetDebugPluginHost() const { return m_pluginHost.get(); }

private:
    bool IsDebugMode() const;
    void OnCreate(platform::WindowHandle window);
    void OnDestroy();
    void OnSize(int32_t width, int32_t height);
    void OnActivate(platform::WindowHandle window, uintptr_t wParam, intptr_t lParam);
    void OnPaint(platform::WindowHandle window);
    void OnClose();
    void OnKeyUp(uintptr_t key);
    void OnCommand(uint32_t command, uint32_t source);
    intptr_t OnSysCommand(platform::WindowHandle window, uintptr_t wParam, intptr_t lParam);
    void OnTimer();
    void OnButtonDown(platform::WindowHandle window);
    void OnButtonUp();
    void OnDropFiles(uintptr_t drop);
    void OnUserMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void OrderlyShutdown(platform::WindowHandle window);
    void CheckTopEdge(int32_t y);
    // Input while the menu bar is down; true when the bar took it.
    bool OnMenuBarInput(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // The popup's item at the row, unless it is grey or a separator: the bar
    // closes and the command is posted to the window.
    void ChooseMenuItem(const SMenuPopupLayout& popup, int32_t row);
    // The bar's plug-in registered last on the view's engine, so that it
    // draws over the game's picture; made anew for a new engine.
    void RaiseMenuBarView();
    bool IsLeftButtonDownForErrorText();
    void WaitForErrorTextFrame();
    void RememberWindowRect();
    // The screen for full screen: the desktop mode kept, or a mode of the
    // requested client size; the client size follows.
    bool ChangeResolution();
    // The desktop mode back while the window stays full screen.
    bool RestoreDisplayMode();
    // Drawing off, the view's frame resources released and its device
    // suspended, for a switch of size, scale or full screen.
    void SuspendDrawing();
    // The device back at the sizes the switch left and drawing on; false
    // (drawing stays off) when the device does not come back.
    bool ResumeDrawing();
    // The view's device suspended and resumed at the new client size.
    void RebuildForClientSize();
    // The view and its engine take the requested and current client sizes.
    void PassSizesToView();
    void TakeFullScreenStyle();
    void TakeWindowedStyle();
    // A frame the user dragged: the size snapped and the aspect kept.
    void SnapUserResize(SSize oldSize);
    // A question in a yes/no box captioned with the game name; true for yes.
    bool AskYesNo(messages::Id question);
    void ReturnToTitle();
    void ShowVersion();
    void OpenManual();
    void RequestReloadEvent();
    void TakeSnapshot();
    void LoadSnapshot();
    void TakeScreenshot();
    // A path a script names must lie in the game's folders; the one the
    // player chose in the save dialog may be anywhere the player can write.
    enum class EImagePath { Script, Player };
    bool SaveImage(const std::string& path, EImagePath origin, int type, int x, int y, int width, int height);
    void ToggleFullScreen();
    void ReleaseMouseCapture();
    // Logs, once per window, a lookup of a service whose module is not
    // there yet.
    void NoteMissingService(const GUID& id, const char* name);
    // The developer tools' frames, each handled as a message to the window.
    void PumpToolLink();
    void ActivateDebugPlugin(uint32_t command);

    // Members in the order of their lifetimes; the window goes last.
    win32only::CWindow m_window;
    void* m_instance = nullptr;
    uint32_t m_processId = 0;
    int32_t m_exitCode = 0;
    CShutdown m_shutdown;
    bool m_quit = true;
    CWinMsg m_winMsg;
    bool m_running = true;
    CWindowActiveState m_activeState;
    bool m_freeSize = false;
    SSize m_baseSize;
    SSize m_alternativeSize;
    SSize m_requestedClientSize;
    SSize m_clientSize;
    CWindowSettings m_settings;
    CWindowSettingProxy m_windowSettingProxy;
    CInputDevice m_inputDevice;
    CMouseWheel m_wheel;
    CInputString m_inputString;
    CMouseCursorPos m_cursorPos;
    CDXOption m_dxOption;
    COpenWeb m_openWeb;
    std::vector<GUID> m_missingServicesNoted;
    int32_t m_captureCount = 0;
    int32_t m_wheelRemainder = 0;
    bool m_drawingEnabled = false;
    bool m_viewSuspended = false;
    // SuspendDrawing suspended the view's device; ResumeDrawing resumes it.
    bool m_deviceSuspended = false;
    // Alt is down and no other key came since.
    bool m_altAlone = false;
    // Set while the window moves itself, so that the resize it causes is
    // not taken for the user's drag.
    bool m_placing = false;
    CMenuBar m_menuBar;
    CMessageTextView m_errorText;
    CDisableScreensaver m_screensaver;
    common::CInterfacePtr<ISaveData> m_saveData;
    bool m_fullScreen = false;
    bool m_topEdgeArmed = false;
    uint32_t m_topEdgeTime = 0;
    int32_t m_topEdgeDelay = 300;
    win32only::CAccelerator m_accelerators;
    platform::services::MenuHandle m_mainMenu = nullptr;
    // The system menu is the runtime's own model: the window layer keeps none.
    win32only::CMenu m_systemMenu;
    win32only::CMenu m_debugPluginMenu;
    std::unique_ptr<debugplugin::CDebugPluginHost> m_pluginHost;
    win32only::CTimer m_timer;
    IMainSystem* m_mainSystem = nullptr;
    std::string m_gameName;
    // The bar's plug-in on the view's engine; outlives the view, which
    // detaches it with the engine's other plug-ins.
    common::CInterfacePtr<CMenuBarView> m_menuBarView;
    // Goes before the window, whose handle its device presents on.
    CMainView m_view;
    // The joypad reader outlives the generations of modules.
    common::CInterfacePtr<pomble::IJoystick> m_joystick;
};

}  // namespace mainwindow
