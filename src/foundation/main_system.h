// The main system's interfaces and the services the foundation looks up
// through it. The shell implements them; the foundation only calls them.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/debug_info.h"
#include "foundation/interface.h"
#include "platform/window/handle.h"

// Not reference counted: the main system lives on the entry point's stack.
class IMainSystem {
public:
    // The service registered under the GUID (the main window's first), as a
    // plain pointer without an added reference, or null.
    virtual void* QueryInterface(const GUID& id) = 0;
    virtual const char* GetVersionText() = 0;
    virtual void ReleaseCallbacks() = 0;
    // Nothing happens when a restart is already pending.
    virtual void RequestReload() = 0;
    virtual bool IsReloadRequested() = 0;
    virtual void SetReloaded(bool reloaded) = 0;
    virtual bool IsReloaded() = 0;
    virtual ~IMainSystem() = default;
};

// Handed to every component module; new for every start of the game, so a
// module must not keep it across a restart.
class IComponentSupplier : public IInterface {
public:
    // The running main system, without a reference.
    virtual IMainSystem* GetMainSystem() = 0;
    // A new or shared object of the kind the GUID names, with a reference for
    // the caller unless the kind says otherwise; null for an unknown GUID.
    virtual void* CreateComponent(const GUID& id) = 0;

protected:
    ~IComponentSupplier() = default;
};

class IInitMainSystem {
public:
    // Initialises the modules in their fixed order; false when one fails.
    virtual bool InitModules() = 0;

protected:
    ~IInitMainSystem() = default;
};

// The main window, reference counted; found under kIID_IMainWindow.
class IMainWindow : public IInterface {
public:
    virtual bool Create(IMainSystem* mainSystem) = 0;
    virtual bool AttachInputEngine() = 0;
    virtual void AddDebugMenuItems() = 0;
    virtual void LoadDebugPlugins(bool buildMenu, bool startAnalysis) = 0;
    virtual bool SetTitle(const char* text) = 0;
    virtual void SaveSystemData() = 0;
    virtual void ShutdownGraphics() = 0;
    virtual void ResetGraphics() = 0;
    virtual void SaveDebugPluginState() = 0;
    virtual int GetExitCode() = 0;
    virtual void PrepareRestart() = 0;
    virtual bool PumpMessages(bool breakOnInput) = 0;
    virtual platform::WindowHandle GetHWND() = 0;
    virtual bool ResetWindowPlacement() = 0;
    virtual bool IsActive() = 0;
    virtual bool Present() = 0;
    virtual int GetViewWidth() = 0;
    virtual int GetViewHeight() = 0;
    virtual int GetClientWidth() = 0;
    virtual int GetClientHeight() = 0;
    virtual int SetClientSize(int width, int height) = 0;
    virtual void SetScale(float scale) = 0;
    virtual float GetScale() = 0;
    virtual int SetWindowPosition(int x, int y) = 0;
    virtual int GetWindowX() = 0;
    virtual int GetWindowY() = 0;
    virtual bool GetFullScreenSetting() = 0;
    virtual bool IsFullScreen() = 0;
    virtual bool EnterFullScreen() = 0;
    virtual bool LeaveFullScreen() = 0;
    virtual void SetFreeSize(bool freeSize) = 0;
    virtual bool IsFreeSize() = 0;
    virtual bool SaveScreenImage(const char* path, int x, int y, int width, int height) = 0;
    virtual int SetResizable(bool resizable) = 0;
    virtual bool IsResizable() = 0;
    virtual void* QueryService(const GUID& id) = 0;
    virtual bool DeleteWindowSettingFile() = 0;
    virtual void ShowErrorText(const char* text) = 0;

protected:
    ~IMainWindow() = default;
};

namespace mainwindow {

// The window's bridge to text input: the characters typed while it is
// enabled, the input method's state, and where the view lies in the client
// area, so that the composition shows at a view point. The main window
// implements it; the parts engine's text controls are handed it at start.
class IInputString {
public:
    // Kept only while enabled.
    virtual void AppendText(const char* text) = 0;
    // The client position of view point (0, 0) and client pixels per view
    // pixel; the font and the place are applied again when they change.
    virtual void SetTransform(int offsetX, int offsetY, float scaleX, float scaleY) = 0;
    // Size in view pixels; the face up to its first 31 bytes.
    virtual void SetFont(int size, const char* face, int weight) = 0;
    // A view point.
    virtual void SetPosition(int x, int y) = 0;
    // Collection on; what was collected before is dropped.
    virtual void Enable() = 0;
    // Collection off; the text stays.
    virtual void Disable() = 0;
    virtual void Open() = 0;
    // Drops the composition in progress, then closes.
    virtual void Close() = 0;
    virtual bool IsOpen() = 0;
    virtual const char* GetText() = 0;
    virtual void Clear() = 0;
    virtual bool IsComposing() = 0;
    // Whether the input method offers candidates now.
    virtual bool UpdateCandidates() = 0;
    virtual ~IInputString() = default;
};

inline constexpr GUID kIID_IInputString = common::GuidFromString("{6DD02307-C02F-4259-90E9-092F597B233D}");

}  // namespace mainwindow

// The development environment's window given on the command line (switch H);
// here it is the path of a local socket, empty when the switch was absent.
class IIDEWnd {
public:
    virtual const char* GetIDEWindow() = 0;

protected:
    ~IIDEWnd() = default;
};

// The output-log service of the log viewer plug-in.
class IOutputLog : public IInterface {
public:
    virtual int AddChannel(const char* name) = 0;
    virtual void Append(int index, const char* text) = 0;
    virtual void Clear(int index) = 0;
    virtual bool SaveToFile(int index, const char* fileName) = 0;
    virtual bool SetFileName(int index, const char* fileName) = 0;
    virtual bool ClearFileName(int index) = 0;
    virtual void AppendToScriptChannel(const char* text) = 0;
    virtual void SaveBackup() = 0;
    virtual void LoadBackup() = 0;

protected:
    ~IOutputLog() = default;
};

// The main system's list of objects whose release finishes a module's work
// for one game run; the main system releases them after every run.
class ISetCallback {
public:
    // Takes over the caller's reference; a null object is ignored.
    virtual void Add(IInterface* object) = 0;
    virtual ~ISetCallback() = default;
};

class IVMTraceCallback {
public:
    // Called after every executed instruction with the offset of the next one.
    virtual bool OnTrace(int32_t codeOffset) = 0;

protected:
    ~IVMTraceCallback() = default;
};

inline constexpr GUID kIID_IMainWindow = common::GuidFromString("{860DCAD5-DE1F-4B97-A27A-14FFF74A0CF5}");
inline constexpr GUID kIID_IShutdown = common::GuidFromString("{F9E568C8-0B04-4360-96F4-A1AE3C58A805}");
inline constexpr GUID kIID_IVant0Ini = common::GuidFromString("{E9249BF2-BEB1-4881-9AF4-ACCC143780AE}");
inline constexpr GUID kIID_IIDEWnd = common::GuidFromString("{64502E7C-721E-4B2A-B4CC-F2750CAEFEDF}");
inline constexpr GUID kIID_IOutputLog = common::GuidFromString("{7CF012DE-5DC3-46C3-A20B-3CACB2786835}");
inline constexpr GUID kIID_IDebugMode = common::GuidFromString("{615DCC4A-BFC2-4686-885A-86F02EA206D6}");
inline constexpr GUID kIID_IDebugFile = common::GuidFromString("{7D3CBDE4-0B1B-48CD-AFAE-DB70ED0E39E0}");
inline constexpr GUID kIID_ISetCallback = common::GuidFromString("{CE3D9012-0362-450C-8E04-BC9990DD5069}");
inline constexpr GUID kIID_IWindowActive = common::GuidFromString("{E8799FC1-0D83-4611-AC6F-B947337C6EA6}");

// ---- Services the script machine looks up. None is reference counted: each
// lives as long as the main system or its window, and callers keep plain
// pointers.

// The main window's message pump.
class IWinMsg {
public:
    // Dispatches every queued message; with breakOnInput it returns right
    // after the first key or mouse-button message. True when the queue is
    // empty; false once the application is quitting (a quit message, a
    // pending shutdown or restart), now or earlier.
    virtual bool Pump(bool breakOnInput) = 0;
    virtual ~IWinMsg() = default;
};

// The main window's shutdown, without any confirmation.
class IShutdown {
public:
    // Afterwards the window closes and the pump answers false.
    virtual void Shutdown() = 0;
    virtual ~IShutdown() = default;
};

// The main system's folders; every text ends with a backslash.
class IDodudPath {
public:
    virtual const char* GetGameFolder() = 0;
    virtual const char* GetGameFolder2() = 0;
    // The root under which the save folder, Screenshot and Snapshot are made.
    virtual const char* GetUserDataFolder() = 0;
    virtual ~IDodudPath() = default;
};

// The start-up settings. One object answers both GUIDs; texts stay owned by
// it and live as long as it does.
class IVant0Ini {
public:
    virtual int GetIniFileVersion() = 0;
    virtual const char* GetGameName() = 0;
    virtual const char* GetRegName() = 0;
    // The code file's name.
    virtual const char* GetCodeName() = 0;
    virtual const char* GetDLLFolder() = 0;
    // Null for an index outside the component DLL list.
    virtual const char* GetLoadDLL(int index) = 0;
    virtual const char* GetSaveFolder() = 0;

protected:
    ~IVant0Ini() = default;
};

class IVant0Ini2 : public IVant0Ini {
public:
    virtual bool IsUseJoypad() = 0;
    virtual int GetViewWidth() = 0;
    virtual int GetViewHeight() = 0;
    virtual int GetSubViewWidth() = 0;
    virtual int GetSubViewHeight() = 0;
    virtual ~IVant0Ini2() = default;
};

// The game version that the window title and the script report.
class IGameVersion {
public:
    virtual void SetVersion(int version) = 0;
    virtual int GetVersion() = 0;
    virtual ~IGameVersion() = default;
};

// The main clock.
class ITimer {
public:
    // Milliseconds since the main clock started; wraps after about 49.7 days.
    virtual uint32_t GetTime() = 0;
    virtual ~ITimer() = default;
};

// Opens web pages and documents outside the runtime.
class IOpenWeb {
public:
    virtual void OpenWeb(const char* parameters) = 0;
    // Only paths ending in "html" or "htm" are opened.
    virtual void OpenDocument(const char* path) = 0;
    virtual ~IOpenWeb() = default;
};

// Whether the main window is the active one.
class IWindowActiveState {
public:
    virtual bool IsActive() = 0;
    virtual ~IWindowActiveState() = default;
};

inline constexpr GUID kIID_IWinMsg = common::GuidFromString("{17540B16-68CB-49C0-9960-8BF5DA1E2B37}");
inline constexpr GUID kIID_IDodudPath = common::GuidFromString("{9103988B-00F2-4F63-8431-D3916FFC5722}");
inline constexpr GUID kIID_IVant0Ini2 = common::GuidFromString("{6219FD92-CC7F-44EA-85ED-C629EA0C15E8}");
inline constexpr GUID kIID_IGameVersion = common::GuidFromString("{E9642CD4-0016-4768-8631-3B719569C32E}");
inline constexpr GUID kIID_ITimer = common::GuidFromString("{9FAE069B-74A3-4931-8CB1-5B61D62FE89A}");
inline constexpr GUID kIID_IOpenWeb = common::GuidFromString("{A35D64B3-E0B7-4A7F-BAF8-73AFC7B2EA00}");

namespace mainsystem {

// The running main system; null before the first boot and after teardown.
IMainSystem* GetMainSystem();
void SetMainSystem(IMainSystem* mainSystem);

// Looks a service up through the running main system; null when there is none.
template <class T>
T* QueryService(const GUID& id) {
    IMainSystem* ms = GetMainSystem();
    return ms ? static_cast<T*>(ms->QueryInterface(id)) : nullptr;
}

// The game folder: written once by start-up before any module exists. It may
// or may not end with a backslash.
const std::string& GetGameFolder();
void SetGameFolder(const std::string& folder);

// The save folder: user-data root + SaveFolder + backslash; empty until set.
const std::string& GetSaveFolder();
void SetSaveFolder(const std::string& folder);

// The console flag: the log line also goes to standard output.
bool IsConsoleMode();
void SetConsoleMode(bool on);

// Owner of message boxes; null until the main window exists.
platform::WindowHandle GetOwnerWindow();
void SetOwnerWindow(platform::WindowHandle window);

// Caption of every message box: the game name of the start-up ini.
const std::string& GetCaption();
void SetCaption(const std::string& caption);

}  // namespace mainsystem
