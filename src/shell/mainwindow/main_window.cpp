#include "shell/mainwindow/main_window.h"

#include <cmath>
#include <vector>

#include "debugger/host/controller.h"
#include "debugger/host/plugin_host.h"
#include "debugger/host/tool_hub.h"
#include "foundation/clock.h"
#include "foundation/filesystem.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "foundation/strings.h"
#include "foundation/win32only/filemapping.h"
#include "platform/proc/termination.h"
#include "platform/text/codepage.h"
#include "platform/window/dialog.h"
#include "platform/window/window.h"
#include "shell/libraries/persistent/common_system_data_library.h"
#include "shell/libraries/pomble_input_engine_library.h"
#include "shell/mainwindow/menu_resources.h"
#include "shell/mainwindow/system_service_link.h"
#include "shell/libraries/persistent/msg_skip_library.h"
#include "sound/sound_engine.h"

namespace mainwindow {

namespace {

using namespace platform;

constexpr uint32_t kWindowStyle = 0x020F0000;  // clip children, system menu, sizing frame, min/max boxes
constexpr int32_t kIconResource = 101;
constexpr uintptr_t kTimerId = 1;
constexpr uint32_t kTimerInterval = 200;
constexpr int32_t kMinTrackWidth = 320;
constexpr int32_t kMinTrackHeight = 180;
// Longest dropped file name taken, terminator included.
constexpr uint32_t kDropNameSize = 260;
// The stock black brush, 0x00BBGGRR.
constexpr uint32_t kBlackColor = 0x000000;

// The messages that end a pump asked to return on input.
bool IsBreakingInput(uint32_t message) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        return true;
    default:
        return false;
    }
}

// Every key the numeric keypad can produce, with or without Num Lock.
bool IsNumericPadKey(int key) {
    return key == VK_CLEAR || (key >= VK_PRIOR && key <= VK_DOWN) || key == VK_INSERT || key == VK_DELETE ||
           (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) || key == VK_DECIMAL;
}

bool IsShiftOrNumLock(uintptr_t key) {
    return key == VK_SHIFT || key == VK_NUMLOCK || key == VK_LSHIFT || key == VK_RSHIFT;
}

void ClearKeyboardState() {
    const uint8_t cleared[256] = {};
    SetKeyboardState(cleared);
}

}  // namespace

CMainWindow::CMainWindow(void* instance)
    : m_instance(instance),
      m_shutdown(this),
      m_winMsg(this),
      m_windowSettingProxy(this),
      m_inputDevice(this),
      m_cursorPos(this),
      m_dxOption(this),
      m_openWeb(this),
      m_saveData(CreateSaveData()) {
    // The option outlives the view, which is declared after it.
    m_view.SetAntialiasLevelSource([this] {
        int level = 0;
        return m_dxOption.GetValue(0, &level) ? level : 0;
    });
}

CMainWindow::~CMainWindow() {
    m_timer.Kill();
    // The window outlives every other member; from here on its messages
    // must not reach this half-destroyed object.
    m_window.State().callback = nullptr;
    if (GetHWND()) SetMenu(GetHWND(), nullptr);
    if (m_mainMenu) services::DestroyMenu(m_mainMenu);
    m_mainMenu = nullptr;
    // The plug-ins go before the tools' socket that they talk over; the
    // analysis controller lives as long as the process's window.
    if (m_pluginHost) m_pluginHost->UnloadAll();
    m_pluginHost.reset();
    zelkanalysis::ReleaseController();
    debugplugin::CloseToolLink();
}

bool CMainWindow::IsDebugMode() const {
    auto* debugMode =
        m_mainSystem ? static_cast<IDebugMode*>(m_mainSystem->QueryInterface(kIID_IDebugMode)) : nullptr;
    return debugMode && debugMode->IsDebugMode();
}

// ---- creation

bool CMainWindow::Create(IMainSystem* mainSystem) {
    m_quit = false;
    m_mainSystem = mainSystem;
    auto* ini = mainSystem ? static_cast<IVant0Ini2*>(mainSystem->QueryInterface(kIID_IVant0Ini2)) : nullptr;
    if (!ini) {
        // Nothing will ever post a quit to a window that does not exist.
        m_quit = true;
        return false;
    }
    // A file that cannot be used leaves the defaults (its reader said why).
    if (m_saveData.IsValid() && !m_settings.Load(*m_saveData.Get())) m_settings = CWindowSettings();

    const char* gameName = ini->GetGameName();
    m_gameName = gameName ? gameName : "";
    win32only::CWindow::CImpl& state = m_window.State();
    state.className = kWindowClassName;
    state.style = kWindowStyle;
    state.windowClass.icon = kIconResource;
    state.windowName = m_gameName;
    state.instance = m_instance;
    state.callback = this;

    m_baseSize = {static_cast<int32_t>(std::floor(ini->GetViewWidth() * m_settings.scale)),
                  static_cast<int32_t>(std::floor(ini->GetViewHeight() * m_settings.scale))};
    m_alternativeSize = {ini->GetSubViewWidth(), ini->GetSubViewHeight()};
    m_requestedClientSize = m_baseSize;

    state.x = 0;
    state.y = 0;
    // No menu row: the menu bar is drawn over the picture, so the client area
    // is the whole picture.
    state.width = m_requestedClientSize.width + 2 * GetSystemMetrics(SM_CXFRAME);
    state.height =
        m_requestedClientSize.height + 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
    if (!m_window.Create()) {
        m_quit = true;
        return false;
    }
    const WindowHandle window = GetHWND();
    mainsystem::SetOwnerWindow(window);

    m_timer.Start(window, kTimerId, kTimerInterval);
    m_inputString.SetWindow(window);
    m_processId = GetWindowProcessId(window);
    m_accelerators.Load(MainAccelerators());
    if (IsDebugMode()) DragAcceptFiles(window, true);

    if (!m_settings.resizable) SetResizable(false);
    const int placed = ApplyWindowSize(true);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    m_drawingEnabled = true;
    m_activeState.SetActive(true);
    // A window whose normal size does not fit the screen plays full screen.
    if (placed == 1 || placed == 2) EnterFullScreen();
    return true;
}

void CMainWindow::OnCreate(WindowHandle window) {
    m_mainMenu = LoadMainMenu();
    if (m_mainMenu) {
        win32only::CMenu bar;
        bar.Attach(m_mainMenu, false);
        if (!filesystem::FileExists(kManualRelativePath))
            bar.DisableManualItem();
        SetMenu(window, m_mainMenu);
    }
    // The debugger plug-ins' popup joins the bar here once the plug-in host
    // exists.
    m_systemMenu.Attach(services::CreatePopupMenu(), true);
    if (m_systemMenu.GetHandle()) AddSystemMenuItems(m_systemMenu.GetHandle());
}

// ---- IMainWindow

void CMainWindow::AddDebugMenuItems() {
    if (m_mainMenu) InsertDebugMenuItems(m_mainMenu);
}

bool CMainWindow::SetTitle(const char* text) {
    const WindowHandle window = GetHWND();
    if (!window || !text) return false;
    return SetWindowText(window, text);
}

void CMainWindow::SaveSystemData() {
    // Each store reports its own failure; the second is saved all the same.
    (void)commonsystemdata::SaveCommonSystemData();
    (void)msgskip::SaveMsgSkip();
    SaveCursorSettings();
}

void CMainWindow::ShutdownGraphics() {
    // No script pumps after this. A window that nobody has closed (a start
    // that failed, a script that stopped) ends in order now, so that the
    // pumping that follows comes to its quit instead of waiting for a user.
    if (m_running && GetHWND()) CloseWithoutAsking();
    m_view.ReleaseEngine();
}

void CMainWindow::PrepareRestart() {
    m_freeSize = false;
    SaveSystemData();
}

bool CMainWindow::IsActive() {
    if (m_activeState.IsActive()) return true;
    const WindowHandle active = GetActiveWindow();
    if (!active) return false;
    return GetWindowProcessId(active) == m_processId;
}

int CMainWindow::GetWindowX() {
    SRect rect;
    return GetHWND() && GetWindowRect(GetHWND(), rect) ? rect.left : 0;
}

int CMainWindow::GetWindowY() {
    SRect rect;
    return GetHWND() && GetWindowRect(GetHWND(), rect) ? rect.top : 0;
}

// ---- the pump

bool CMainWindow::PumpMessages(bool breakOnInput) {
    if (m_quit) return false;
    // A pending restart leaves the queue alone: its messages belong to the
    // next start.
    if (m_mainSystem && m_mainSystem->IsReloadRequested()) return false;
    // SIGTERM or SIGINT: the system is ending the game, and nobody may be
    // there to answer the close question.
    if (proc::TakeTerminationRequest() && m_running && GetHWND()) CloseWithoutAsking();
    PumpToolLink();
    SMessage message;
    while (PeekMessage(message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            m_exitCode = static_cast<int32_t>(message.wParam);
            m_quit = true;
            return false;
        }
        const WindowHandle window = GetHWND();
        if (!(m_accelerators.IsLoaded() && window && m_accelerators.Translate(window, message) == 1)) {
            TranslateMessage(message);
            DispatchMessage(message);
        }
        // A restart the message asked for (the player said yes to going
        // back to the title) ends the pump as one pending at its start
        // does: the old run takes no more messages and runs no further.
        if (m_mainSystem && m_mainSystem->IsReloadRequested()) return false;
        if (breakOnInput && IsBreakingInput(message.message)) break;
    }
    if (!m_menuBar.IsClosed()) {
        RaiseMenuBarView();
        SPoint cursor;
        const WindowHandle window = GetHWND();
        if (window && GetCursorPos(cursor) && ScreenToClient(window, cursor)) {
            // The bar lies over the view, which the client area may scale.
            ClientToView(cursor);
            m_menuBar.CheckCursor(cursor.y, thread::GetMonotonicTime());
        }
    }
    return true;
}

// ---- the window procedure

intptr_t CMainWindow::WindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!m_menuBar.IsClosed() && OnMenuBarInput(message, wParam, lParam)) return 0;
    switch (message) {
    case WM_CREATE:
        OnCreate(window);
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_SIZE:
        OnSize(LoWord(static_cast<uintptr_t>(lParam)), HiWord(static_cast<uintptr_t>(lParam)));
        return 0;
    case WM_ACTIVATE:
        OnActivate(window, wParam, lParam);
        return 0;
    case WM_SETFOCUS:
        ClearKeyboardState();
        return 0;
    case WM_PAINT:
        OnPaint(window);
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_GETMINMAXINFO:
        if (auto* info = reinterpret_cast<SMinMaxInfo*>(lParam)) info->minTrackSize = {kMinTrackWidth, kMinTrackHeight};
        return 0;
    case WM_KEYDOWN:
        m_altAlone = false;
        // The mouse buttons' key codes are not keys; other keys go to the
        // input engine once it exists.
        return 0;
    case WM_KEYUP:
        if (wParam == VK_MENU && m_altAlone) m_menuBar.Show(thread::GetMonotonicTime(), GetSystemMetrics(SM_CYMENU), true);
        m_altAlone = false;
        OnKeyUp(wParam);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt pressed and released alone brings the menu bar down, as the
        // pointer resting at the top edge does; Alt with a key is a shortcut.
        if (wParam == VK_MENU) {
            if ((static_cast<uintptr_t>(lParam) & 0x40000000u) == 0) m_altAlone = true;
        } else {
            m_altAlone = false;
        }
        return DefWindowProc(window, message, wParam, lParam);
    case WM_SYSKEYUP:
        if (wParam == VK_MENU && m_altAlone) m_menuBar.Show(thread::GetMonotonicTime(), GetSystemMetrics(SM_CYMENU), true);
        m_altAlone = false;
        return DefWindowProc(window, message, wParam, lParam);
    case WM_CHAR: {
        const auto byte = static_cast<uint8_t>(wParam & 0xFF);
        if (byte >= 0x80 || (byte > 31 && byte != 127)) {
            const char text[2] = {static_cast<char>(byte), 0};
            m_inputString.AppendText(text);
        }
        return DefWindowProc(window, message, wParam, lParam);
    }
    case WM_IME_STARTCOMPOSITION:
        m_inputString.SetComposing(true);
        return DefWindowProc(window, message, wParam, lParam);
    case WM_IME_ENDCOMPOSITION:
        m_inputString.SetComposing(false);
        return DefWindowProc(window, message, wParam, lParam);
    case WM_COMMAND:
        OnCommand(LoWord(wParam), HiWord(wParam));
        return 0;
    case WM_SYSCOMMAND:
        return OnSysCommand(window, wParam, lParam);
    case WM_TIMER:
        OnTimer();
        return 0;
    case WM_MENUSELECT:
        // The input engine's menu-mode flag follows this once it exists.
        return 0;
    case WM_MOUSEMOVE:
        if (GetForegroundWindow() == window) CheckTopEdge(GetYLParam(lParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        OnButtonDown(window);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        OnButtonUp();
        return 0;
    case WM_MOUSEWHEEL:
        m_wheel.AddDelta(m_wheelRemainder, GetWheelDelta(wParam));
        return 0;
    case WM_DROPFILES:
        OnDropFiles(wParam);
        return 0;
    case kShutdownMessage:
        OrderlyShutdown(window);
        return 0;
    default:
        break;
    }
    if (message >= WM_USER) {
        // Every plug-in sees every message of this range, its tool's or not.
        if (m_pluginHost)
            m_pluginHost->OnWindowMessage(window, message, static_cast<int64_t>(wParam), static_cast<int64_t>(lParam));
        if (message >= kUserMessageFirst && message <= kUserMessageLast) OnUserMessage(message, wParam, lParam);
    }
    return DefWindowProc(window, message, wParam, lParam);
}

void CMainWindow::OnDestroy() {
    if (m_mainMenu) {
        if (GetHWND()) SetMenu(GetHWND(), nullptr);
        services::DestroyMenu(m_mainMenu);
        m_mainMenu = nullptr;
    }
    m_running = false;
    ReleaseMouseCapture();
    m_timer.Kill();
    PostQuitMessage(0);
}

void CMainWindow::OnSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    if (width == m_clientSize.width && height == m_clientSize.height) return;
    const SSize oldSize = m_clientSize;
    m_clientSize = {width, height};
    if (m_freeSize) m_requestedClientSize = m_clientSize;
    PassSizesToView();
    // A drag snapped to the picture's aspect resizes the window again, and
    // that size is the one the device is rebuilt for.
    SnapUserResize(oldSize);
    if (m_clientSize.width != width || m_clientSize.height != height) return;
    // The back buffer follows the client area. While a switch of size,
    // scale or full screen has drawing off, its end brings the device back.
    if (m_drawingEnabled || (m_freeSize && m_view.IsDeviceCreated())) RebuildForClientSize();
}

void CMainWindow::OnActivate(WindowHandle window, uintptr_t wParam, intptr_t lParam) {
    const bool active = LoWord(wParam) != WA_INACTIVE && HiWord(wParam) == 0;
    if (active) ClearKeyboardState();
    m_activeState.SetActive(active);
    SetJoypadsAcquired(active);
    if (active) {
        // Going to the background is the timer's to notice.
        if (murrin::CMurrinSoundEngine* sound = murrin::GetSoundEngine()) sound->SetWindowActive(true);
        SetFocus(window);
        InvalidateRect(window, nullptr, false);
        UpdateWindow(window);
        return;
    }
    const auto other = reinterpret_cast<WindowHandle>(lParam);
    if (m_settings.minimizeOnDeactivate && m_fullScreen && LoWord(wParam) == WA_INACTIVE && other &&
        GetWindowProcessId(other) != GetWindowProcessId(window)) {
        RestoreDisplayMode();
        ShowWindow(window, SW_MINIMIZE);
    }
    ReleaseMouseCapture();
}

void CMainWindow::OnPaint(WindowHandle window) {
    // No view presents frames yet: the invalid area is painted black, so that
    // nothing stale (the ghost of a dismissed box) stays in the window.
    SRect invalid;
    if (!BeginPaint(window, invalid)) return;
    FillRect(window, invalid, kBlackColor);
    EndPaint(window);
}

bool CMainWindow::RebuildDevice() { return m_view.RebuildDevice(); }

void CMainWindow::OnClose() {
    ISystemServiceLink* link = GetSystemServiceLink();
    if (link && link->IsCloseByScript()) {
        link->PushEventInt(kEventClose);
        return;
    }
    if (m_settings.confirmExit && !AskYesNo(messages::Id::MainWindowConfirmExit)) return;
    CloseWithoutAsking();
}

bool CMainWindow::AskYesNo(messages::Id question) {
    SMessageBoxRequest request;
    request.owner = GetHWND();
    request.caption = text::CodePageToUtf8Lossy(m_gameName);
    request.text = messages::Utf8Text(question);
    request.style = MB_YESNO | MB_ICONQUESTION;
    return GetDialogBackend().ShowMessageBox(request) == IDYES;
}

void CMainWindow::CloseWithoutAsking() {
    if (ISystemServiceLink* link = GetSystemServiceLink()) link->SaveBackups();
    m_running = false;
    if (GetHWND()) PostMessage(GetHWND(), kShutdownMessage, 0, 0);
}

void CMainWindow::OnKeyUp(uintptr_t key) {
    if (!IsShiftOrNumLock(key)) return;
    // Shift with a keypad key makes Windows report the key released as its
    // navigation twin; whichever of the two stays down would stick.
    uint8_t state[256];
    GetKeyboardState(state);
    for (int k = 0; k < 256; ++k)
        if (IsNumericPadKey(k)) state[k] = 0;
    SetKeyboardState(state);
}

void CMainWindow::OnTimer() {
    TickCursor();
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    if (m_baseSize.width != 0) scaleX = static_cast<float>(m_clientSize.width) / static_cast<float>(m_baseSize.width);
    if (m_baseSize.height != 0)
        scaleY = static_cast<float>(m_clientSize.height) / static_cast<float>(m_baseSize.height);
    // Once the view has placed a letterboxed picture, the composition window
    // follows the picture, not the whole client area.
    SPoint origin;
    SPoint far{m_baseSize.width, m_baseSize.height};
    if (m_view.MapsPoints() && m_baseSize.width > 0 && m_baseSize.height > 0) {
        // The far corner lies just outside the picture, so its answer is
        // false; its position is what counts.
        (void)m_view.ViewToClient(origin);
        (void)m_view.ViewToClient(far);
        scaleX = static_cast<float>(far.x - origin.x) / static_cast<float>(m_baseSize.width);
        scaleY = static_cast<float>(far.y - origin.y) / static_cast<float>(m_baseSize.height);
        m_inputString.SetTransform(origin.x, origin.y, scaleX, scaleY);
    } else {
        m_inputString.SetTransform(0, 0, scaleX, scaleY);
    }
    if (!IsActive()) {
        if (murrin::CMurrinSoundEngine* sound = murrin::GetSoundEngine()) sound->SetWindowActive(false);
    }
    const WindowHandle window = GetHWND();
    if (window && GetForegroundWindow() == window) {
        SPoint cursor;
        if (GetCursorPos(cursor) && ScreenToClient(window, cursor)) CheckTopEdge(cursor.y);
    }
}

void CMainWindow::CheckTopEdge(int32_t y) {
    if (y != 0) {
        m_topEdgeArmed = false;
        return;
    }
    const uint32_t now = thread::GetMonotonicTime();
    if (!m_topEdgeArmed) {
        m_topEdgeArmed = true;
        m_topEdgeTime = now;
        return;
    }
    if (now - m_topEdgeTime < static_cast<uint32_t>(m_topEdgeDelay)) return;
    m_menuBar.Show(now, GetSystemMetrics(SM_CYMENU));
}

void CMainWindow::OnButtonDown(WindowHandle window) {
    if (m_captureCount == 0) SetCapture(window);
    ++m_captureCount;
}

void CMainWindow::OnButtonUp() {
    if (m_captureCount < 1) return;
    if (--m_captureCount == 0) ReleaseCapture();
}

void CMainWindow::ReleaseMouseCapture() {
    if (m_captureCount <= 0) return;
    ReleaseCapture();
    m_captureCount = 0;
}

void CMainWindow::OnDropFiles(uintptr_t drop) {
    ISystemServiceLink* link = GetSystemServiceLink();
    if (IsDebugMode() && link) {
        std::vector<std::string> names;
        const uint32_t count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
        for (uint32_t i = 0; i < count; ++i) {
            char name[kDropNameSize] = {};
            DragQueryFile(drop, i, name, kDropNameSize);
            names.emplace_back(name);
        }
        if (!names.empty()) {
            link->PushEventInt(kEventDropFiles);
            link->PushEventInt(static_cast<int32_t>(names.size()));
            for (const std::string& name : names) link->PushEventString(name.c_str());
        }
    }
    DragFinish(drop);
}

void CMainWindow::OnUserMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    ISystemServiceLink* link = GetSystemServiceLink();
    if (!IsDebugMode() || !link) return;
    const bool withText = message == kUserMessageFirst + 1 || message == kUserMessageLast;
    std::string text;
    if (withText) {
        win32only::CFileMapping mapping;
        if (!mapping.Open(kUserMessageMappingName)) return;
        // Up to the first 0 byte, never past the end of the view.
        const auto* bytes = static_cast<const char*>(mapping.GetAddress());
        const uint32_t size = bytes ? mapping.GetSize() : 0;
        uint32_t length = 0;
        while (length < size && bytes[length] != 0) ++length;
        text.assign(bytes ? bytes : "", length);
    }
    link->PushEventInt(kEventUserMessage);
    link->PushEventInt(static_cast<int32_t>(message));
    link->PushEventInt(static_cast<int32_t>(wParam));
    link->PushEventInt(static_cast<int32_t>(lParam));
    if (withText) link->PushEventString(text.c_str());
}

void CMainWindow::OrderlyShutdown(WindowHandle window) {
    RememberWindowRect();
    if (m_mainSystem) m_mainSystem->ReleaseCallbacks();
    // The input engine's cursor settings are saved here once it exists.
    if (m_saveData.IsValid()) (void)m_settings.Save(*m_saveData.Get());
    SaveSystemData();
    // The cursor is shown again and the input engine dropped here once
    // those exist.
    if (IsFullScreenWindow(window)) SetFullScreen(window, false, 0, 0);
    ShowWindow(window, SW_HIDE);
    DestroyWindow(window);
}

// ---- view coordinates

bool CMainWindow::ClientToView(SPoint& point) const {
    // The view letterboxes the picture into the client area: only it knows
    // the bars and the scale.
    if (m_view.MapsPoints()) return m_view.ClientToView(point);
    // Until the view presents the picture, it fills the client area.
    const SSize client = m_clientSize.width > 0 ? m_clientSize : m_requestedClientSize;
    if (client.width <= 0 || client.height <= 0) return false;
    // Judged on the client point: scaling down rounds toward zero, so a point
    // just left of or above an enlarged picture would land on view row 0.
    const bool inside = point.x >= 0 && point.y >= 0 && point.x < client.width && point.y < client.height;
    const int64_t x = static_cast<int64_t>(point.x) * m_baseSize.width / client.width;
    const int64_t y = static_cast<int64_t>(point.y) * m_baseSize.height / client.height;
    point = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
    return inside;
}

bool CMainWindow::ViewToClient(SPoint& point) const {
    if (m_view.MapsPoints()) return m_view.ViewToClient(point);
    if (point.x < 0 || point.y < 0 || point.x >= m_baseSize.width || point.y >= m_baseSize.height) return false;
    const SSize client = m_clientSize.width > 0 ? m_clientSize : m_requestedClientSize;
    point = {static_cast<int32_t>(static_cast<int64_t>(point.x) * client.width / m_baseSize.width),
             static_cast<int32_t>(static_cast<int64_t>(point.y) * client.height / m_baseSize.height)};
    return true;
}

// ---- services

void* CMainWindow::QueryService(const GUID& id) {
    if (IsEqualGUID(id, kIID_IWinMsg)) return static_cast<IWinMsg*>(&m_winMsg);
    if (IsEqualGUID(id, kIID_IShutdown)) return static_cast<IShutdown*>(&m_shutdown);
    if (IsEqualGUID(id, kIID_IWindowSetting)) return static_cast<IWindowSetting*>(&m_windowSettingProxy);
    if (IsEqualGUID(id, kIID_IWindowActive)) return static_cast<IWindowActiveState*>(&m_activeState);
    if (IsEqualGUID(id, kIID_IInputDevice)) return static_cast<IInputDevice*>(&m_inputDevice);
    if (IsEqualGUID(id, kIID_IMouseWheel)) return static_cast<IMouseWheel*>(&m_wheel);
    if (IsEqualGUID(id, kIID_IMouseCursorPos)) return static_cast<IMouseCursorPos*>(&m_cursorPos);
    if (IsEqualGUID(id, kIID_IInputString)) return static_cast<IInputString*>(&m_inputString);
    if (IsEqualGUID(id, kIID_IDXOption)) return static_cast<IDXOption*>(&m_dxOption);
    if (IsEqualGUID(id, kIID_IOpenWeb)) return static_cast<IOpenWeb*>(&m_openWeb);
    if (IsEqualGUID(id, kIID_IDisableScreensaver)) return static_cast<IDisableScreensaver*>(&m_screensaver);
    // The cursor's settings and hiding live in this generation's input engine.
    if (IsEqualGUID(id, kIID_IMouseCursorConfig) || IsEqualGUID(id, kIID_IHideMouseCursorByGame)) {
        if (pomble::CInputEngine* engine = pomble::GetInputEngine()) {
            pomble::CMouseCursor* cursor = engine->GetMouseCursor().get();
            if (IsEqualGUID(id, kIID_IMouseCursorConfig)) return static_cast<pomble::IMouseCursorConfig*>(cursor);
            return static_cast<pomble::IHideMouseCursorByGame*>(cursor);
        }
    }
    if (IsEqualGUID(id, kIID_IJoystick) && m_joystick.IsValid()) return m_joystick.Get();
    if (IsEqualGUID(id, kIID_IGraphEngine)) {
        PrepareView();
        if (IGraphEngine* engine = m_view.CreateEngine(GetHWND())) return engine;
    }
    // Services whose modules are not there yet answer nothing; the caller
    // does without them, and the log says so once.
    static const struct {
        const GUID* id;
        const char* name;
    } kNotYet[] = {
        {&kIID_IGraphEngine, "IGraphEngine"},
        {&kIID_IJoystick, "IJoystick"},
        {&kIID_IMouseCursorConfig, "IMouseCursorConfig"},
        {&kIID_IHideMouseCursorByGame, "IHideMouseCursorByGame"},
    };
    for (const auto& service : kNotYet)
        if (IsEqualGUID(id, *service.id)) NoteMissingService(id, service.name);
    // The debugger plug-ins are asked last.
    return m_pluginHost ? m_pluginHost->QueryInterface(id) : nullptr;
}

void CMainWindow::NoteMissingService(const GUID& id, const char* name) {
    for (const GUID& noted : m_missingServicesNoted)
        if (IsEqualGUID(noted, id)) return;
    m_missingServicesNoted.push_back(id);
    WriteLogLine(std::string("main window: the service ") + name + " is not available yet");
}

}  // namespace mainwindow
