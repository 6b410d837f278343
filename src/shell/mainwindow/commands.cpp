// What the main window's menu items, keyboard accelerators and system
// commands do, and the pictures it writes (screenshots, SaveScreenImage).
#include <algorithm>
#include <cstring>

#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/named_path.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"
#include "foundation/win32only/file_dialog.h"
#include "foundation/win32only/menu.h"
#include "platform/services/menu.h"
#include "graphics/graph_interfaces.h"
#include "graphics/surface_factory.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/text/codepage.h"
#include "platform/window/dialog.h"
#include "platform/window/window.h"
#include "shell/mainwindow/main_window.h"
#include "shell/mainwindow/menu_resources.h"
#include "shell/mainwindow/screenshot.h"
#include "shell/mainwindow/system_service_link.h"

namespace mainwindow {

using namespace platform;

namespace {

// Both names are joined to their parent folder by plain concatenation, so the backslashes written
// here are part of the path that results.
constexpr char kScreenshotFolderName[] = "Screenshot\\";
constexpr char kSnapshotFolderName[] = "\\Snapshot";

bool IsScreenshotFolder(const std::string& path) {
    fs::SFileStatus status;
    return !path.empty() && fs::GetFileStatus(path, status) && status.isDirectory;
}

// Gives an empty string when the main system, its path interface or the folder is absent, so
// callers can concatenate the result without a null check.
std::string WindowUserDataFolder(IMainSystem* mainSystem) {
    auto* paths = mainSystem ? static_cast<IDodudPath*>(mainSystem->QueryInterface(kIID_IDodudPath)) : nullptr;
    const char* folder = paths ? paths->GetUserDataFolder() : nullptr;
    return folder ? folder : "";
}

// The rectangle's part that lies on the surface, as a surface of its own.
ISurface* CopyScreenOverlap(ISurface& source, int x, int y, int width, int height) {
    // Clips the rectangle to the surface: x = -10 and width = 100 on a 640-wide source give left 0
    // and right 90, so the part is 90 pixels wide. The sums are made in 64 bits because x + width
    // could overflow an int; taking the minimum with the surface size brings them back into range.
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = static_cast<int>(std::min<int64_t>(int64_t{x} + width, source.GetWidth()));
    const int bottom = static_cast<int>(std::min<int64_t>(int64_t{y} + height, source.GetHeight()));
    // No overlap gives null rather than an empty surface. The depth must be 32 bits because the
    // row copy below counts four bytes per pixel.
    if (right <= left || bottom <= top || source.GetBitsPerPixel() != 32) return nullptr;
    common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    if (!factory.IsValid()) return nullptr;
    ISurface* part = factory->CreateSurface(right - left, bottom - top, 32);
    if (!part) return nullptr;
    for (int row = top; row < bottom; ++row) {
        // Each row's address is asked for on both surfaces, so the copy does not depend on their
        // rows having the same stride.
        const uint8_t* from = source.GetPixelAddress(left, row);
        uint8_t* to = part->GetPixelAddress(0, row - top);
        if (!from || !to) {
            part->Release();
            return nullptr;
        }
        std::memcpy(to, from, static_cast<size_t>(right - left) * 4);
    }
    // The reference from CreateSurface passes to the caller; SaveImage puts it in an interface
    // pointer that releases it.
    return part;
}

}  // namespace

// ---- commands

void CMainWindow::OnCommand(uint32_t command, uint32_t source) {
    // The source is the high word of WM_COMMAND: 1 for an accelerator, 0 for a menu item.
    // Accelerator ids are matched only here and never reach the menu's switch.
    if (source == 1) {
        // The shortcut's key came with Alt: Alt was not pressed alone.
        m_altAlone = false;
        switch (command) {
            case kAccelToggleFullScreen:
            case kAccelFullScreenKey: ToggleFullScreen(); return;
            case kAccelReturnToTitle: ReturnToTitle(); return;
            case kAccelSaveImage: TakeScreenshot(); return;
            case kAccelReload: RequestReloadEvent(); return;
            default: return;
        }
    }
    // Other values are notifications from controls, whose ids could otherwise be mistaken for menu
    // commands.
    if (source != 0) return;
    switch (command) {
        case kCommandSaveImage:
            TakeScreenshot();
            // The dialog may have moved the input method's window.
            m_inputString.Reapply();
            return;
        case kCommandReturnToTitle: ReturnToTitle(); return;
        // Sent as WM_CLOSE, so leaving by the menu takes the same path as closing the window.
        case kCommandExit: SendMessage(GetHWND(), WM_CLOSE, 0, 0); return;
        case kCommandManual: OpenManual(); return;
        case kCommandVersion: ShowVersion(); return;
        case kCommandReload: RequestReloadEvent(); return;
        case kCommandSnapshot: TakeSnapshot(); return;
        case kCommandSnapshotLoad: LoadSnapshot(); return;
        default:
            // Ids not listed above may belong to the plug-in menu, which is filled at run time;
            // ActivateDebugPlugin checks the range itself and ignores the rest.
            ActivateDebugPlugin(command);
            return;
    }
}

intptr_t CMainWindow::OnSysCommand(WindowHandle window, uintptr_t wParam, intptr_t lParam) {
    // Windows uses the low four bits of a system command itself, so they are masked off before
    // comparing: a double click on the title bar sends 0xF032, which becomes 0xF030, SC_MAXIMIZE.
    // The window's own command can match only if its low four bits are zero.
    const uint32_t command = static_cast<uint32_t>(wParam & 0xFFF0);
    if (command == kCommandResetPlacement) {
        ResetWindowPlacement();
        return 0;
    }
    switch (command) {
        case SC_MINIMIZE:
            // The display mode is given back before the window goes down; the two cases below
            // change the resolution again when a full-screen window comes back from the icon.
            if (m_fullScreen) RestoreDisplayMode();
            return DefWindowProc(window, WM_SYSCOMMAND, wParam, lParam);
        case SC_MAXIMIZE:
            // Maximising means full screen here, so the default handling is never called. A
            // visible window that is already full screen is left alone.
            if (!m_fullScreen) {
                if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
                EnterFullScreen();
            } else if (IsIconic(window)) {
                // The resolution is changed before the window is shown, and the result is kept
                // until afterwards: if the change failed, the window drops out of full screen once
                // it is visible.
                const bool changed = ChangeResolution();
                ShowWindow(window, SW_RESTORE);
                if (!changed) LeaveFullScreen();
            }
            return 0;
        case SC_RESTORE:
            if (!m_fullScreen) {
                if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
                return 0;
            }
            // An iconic full-screen window returns to full screen if the resolution can be set. If
            // it cannot, or if the window was already visible, restoring means going back to
            // windowed mode.
            if (IsIconic(window)) {
                const bool changed = ChangeResolution();
                ShowWindow(window, SW_RESTORE);
                if (changed) return 0;
            }
            LeaveFullScreen();
            return 0;
        case SC_SCREENSAVE:
        case SC_MONITORPOWER:
            // Returning without the default handling keeps the screen saver or the monitor's power
            // saving from starting.
            if (m_screensaver.IsBlocking()) return 1;
            return DefWindowProc(window, WM_SYSCOMMAND, wParam, lParam);
        default: return DefWindowProc(window, WM_SYSCOMMAND, wParam, lParam);
    }
}

void CMainWindow::ToggleFullScreen() {
    // The bar's own keys belong to it while it is down.
    if (!m_menuBar.IsClosed()) return;
    if (m_fullScreen) {
        LeaveFullScreen();
    } else {
        EnterFullScreen();
    }
}

void CMainWindow::ReturnToTitle() {
    // Answering no leaves everything as it was. Otherwise the backups are saved before the reload
    // is requested, and a missing link skips only the backups, not the restart.
    if (m_settings.confirmReturnToTitle && !AskYesNo(messages::Id::ConfirmReturnToTitle)) return;
    // The input engine's cursor is shown again here once it exists.
    if (ISystemServiceLink* link = GetSystemServiceLink()) link->SaveBackups();
    if (m_mainSystem) m_mainSystem->RequestReload();
}

void CMainWindow::ShowVersion() {
    const char* version = m_mainSystem ? m_mainSystem->GetVersionText() : nullptr;
    usernotice::ShowMessage(m_gameName + "\r\n\r\nVersion " + (version ? version : ""));
}

void CMainWindow::OpenManual() {
    if (!filesystem::FileExists(kManualRelativePath)) return;
    m_openWeb.OpenDocument(filesystem::MakeFullPath(kManualRelativePath).c_str());
}

void CMainWindow::RequestReloadEvent() {
    ISystemServiceLink* link = GetSystemServiceLink();
    // Outside debug mode the reload key and menu item do nothing. In debug mode the window only
    // pushes the event and does not reload anything itself.
    if (IsDebugMode() && link) link->PushEventInt(kEventReload);
}

void CMainWindow::TakeSnapshot() {
    ISystemServiceLink* link = GetSystemServiceLink();
    if (!link) return;
    // The event number goes first and its file name follows as a string; LoadSnapshot pushes its
    // pair in the same order.
    link->PushEventInt(kEventSnapshot);
    link->PushEventString(SnapshotFileName(CurrentLocalTime()).c_str());
}

void CMainWindow::LoadSnapshot() {
    auto* ini = m_mainSystem ? static_cast<IVant0Ini2*>(m_mainSystem->QueryInterface(kIID_IVant0Ini2)) : nullptr;
    const char* saveFolder = ini ? ini->GetSaveFolder() : nullptr;
    win32only::COpenFileDlg dialog;
    dialog.SetOwner(GetHWND());
    // The start folder is three pieces run together: user data folder, save folder, then
    // \Snapshot. A piece that is unavailable is left empty.
    dialog.SetInitialFolder(WindowUserDataFolder(m_mainSystem) + (saveFolder ? saveFolder : "") + kSnapshotFolderName);
    dialog.AddFilter(messages::Text(messages::Id::SnapshotFilter), "*.asd");
    if (!dialog.Show()) return;
    ISystemServiceLink* link = GetSystemServiceLink();
    if (!link) return;
    link->PushEventInt(kEventSnapshotLoad);
    // Only the bare file name travels with the event; the folder chosen in the dialog is dropped.
    link->PushEventString(common::GetFileName(dialog.GetFileName()).c_str());
}

// Having no texts counts as success and leaves the menu untouched; false means that the bar is
// missing or a menu call failed.
bool CMainWindow::SetDebugPluginMenu(const std::vector<std::string>& texts) {
    if (texts.empty()) return true;
    if (!m_mainMenu) return false;
    services::SMenuItem third;
    // Positions count from zero, so 2 is the third entry of the bar. A popup found there is taken
    // to be the plug-in menu already in place, which prevents a second insertion.
    const bool popupAtThird =
        services::GetMenuItemInfo(m_mainMenu, 2, true, services::MIIM_SUBMENU, third) && third.subMenu;
    win32only::CMenu bar;
    bar.Attach(m_mainMenu, false);
    // On a later call a popup that still exists is reused with its old items, and the new texts
    // are not read; it is only put back on the bar if it is no longer there.
    if (m_debugPluginMenu.GetHandle() && services::IsMenu(m_debugPluginMenu.GetHandle())) {
        if (!popupAtThird && !bar.InsertSubMenu(messages::Text(messages::Id::MenuDebugPlugins),
                                                m_debugPluginMenu.GetHandle()))
            return false;
        return true;
    }
    m_debugPluginMenu.Destroy();
    m_debugPluginMenu.Attach(services::CreatePopupMenu(), true);
    if (!m_debugPluginMenu.GetHandle()) return false;
    // An item's id is the first plug-in id plus its index, and ActivateDebugPlugin subtracts the
    // same base: the third text gets base + 2 and activates index 2. The order of the texts must
    // therefore match the host's order.
    for (size_t i = 0; i < texts.size(); ++i)
        if (!m_debugPluginMenu.InsertItem(static_cast<uint32_t>(i), texts[i],
                                          kCommandDebugPluginFirst + static_cast<uint32_t>(i)))
            return false;
    if (!popupAtThird &&
        !bar.InsertSubMenu(messages::Text(messages::Id::MenuDebugPlugins), m_debugPluginMenu.GetHandle()))
        return false;
    return true;
}

// ---- screenshots

void CMainWindow::TakeScreenshot() {
    std::string folder;
    // The remembered folder is used only if it can be loaded and still exists as a directory;
    // otherwise the default folder under the user data is offered.
    if (!(m_saveData.IsValid() && LoadScreenshotFolder(*m_saveData.Get(), folder) && IsScreenshotFolder(folder)))
        folder = WindowUserDataFolder(m_mainSystem) + kScreenshotFolderName;
    int32_t type = kScreenshotTypeBmp;
    if (m_saveData.IsValid()) (void)LoadScreenshotType(*m_saveData.Get(), type);
    const bool jpeg = type == kScreenshotTypeJpeg;
    const std::string extension = jpeg ? "jpg" : "bmp";

    win32only::CSaveFileNameDlg dialog;
    dialog.SetOwner(GetHWND());
    dialog.AddFilter(messages::Text(messages::Id::ScreenshotFilterBmp), "*.bmp");
    dialog.AddFilter(messages::Text(messages::Id::ScreenshotFilterJpeg), "*.jpg");
    // Filter indices start at 1 and follow the order of the AddFilter calls, so BMP is 1 and JPEG
    // is 2. The reading of the index after the dialog relies on the same order.
    dialog.SetFilterIndex(jpeg ? 2 : 1);
    dialog.SetDefaultExtension(extension);
    dialog.SetInitialFolder(folder);
    dialog.SetFileName(common::AddSeparator(folder) + ScreenshotFileName(m_gameName, CurrentLocalTime(), extension));
    if (!dialog.Show()) return;
    const uint32_t filter = dialog.GetFilterIndex();
    if (filter != 1 && filter != 2) return;
    // The chosen filter alone decides the format that is written, whatever extension the file name
    // carries.
    const int32_t chosenType = filter == 2 ? kScreenshotTypeJpeg : kScreenshotTypeBmp;
    const std::string path = dialog.GetFileName();
    if (!SaveImage(path, EImagePath::Player, chosenType, 0, 0, m_requestedClientSize.width,
                   m_requestedClientSize.height)) {
        usernotice::ShowMessage(messages::Text(messages::Id::ScreenshotFailed));
        return;
    }
    usernotice::ShowMessage(
        common::Format(messages::Text(messages::Id::ScreenshotSaved), filesystem::PrintablePath(path)));
    // Type and folder are remembered only after a successful save, so a cancelled or failed one
    // keeps the previous choice.
    if (!m_saveData.IsValid()) return;
    (void)SaveScreenshotType(*m_saveData.Get(), chosenType);
    (void)SaveScreenshotFolder(*m_saveData.Get(), common::GetParentFolder(path));
}

bool CMainWindow::SaveImage(const std::string& path, EImagePath origin, int type, int x, int y, int width,
                            int height) {
    if (type != kScreenshotTypeBmp && type != kScreenshotTypeJpeg) return false;
    std::string fullPath;
    // A path the player picked in the dialog is only normalised, while one named by the script
    // must pass the named-path check, which can refuse it.
    const bool placed = origin == EImagePath::Player
                            ? platform::fs::NormaliseInternalPath(path, fullPath)
                            : filesystem::CheckNamedPath(path, filesystem::ENamedPathForm::Any, fullPath);
    if (!placed) return false;
    // The engine that draws the picture, wherever the main system keeps it.
    auto* engine =
        m_mainSystem ? static_cast<IGraphEngine*>(m_mainSystem->QueryInterface(kIID_IGraphEngine)) : nullptr;
    common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    if (!engine || !factory.IsValid()) return false;
    // The whole client area is always rendered first and the wanted rectangle is cut out
    // afterwards, so x and y count from the top left of that full frame.
    common::CInterfacePtr<ISurface> frame(
        factory->CreateSurface(m_requestedClientSize.width, m_requestedClientSize.height, 32));
    if (!frame.IsValid() || !engine->RenderToSurface(frame.Get())) return false;
    common::CInterfacePtr<ISurface> part(CopyScreenOverlap(*frame.Get(), x, y, width, height));
    if (!part.IsValid()) return false;
    return type == kScreenshotTypeJpeg ? WriteJpegFile(fullPath, *part.Get()) : WriteBmpFile(fullPath, *part.Get());
}

bool CMainWindow::SaveScreenImage(const char* path, int x, int y, int width, int height) {
    // The size must be positive, but x and y may be negative because the rectangle is clipped
    // later. Scripts always get a BMP.
    if (!path || width <= 0 || height <= 0) return false;
    return SaveImage(path, EImagePath::Script, kScreenshotTypeBmp, x, y, width, height);
}

}  // namespace mainwindow
