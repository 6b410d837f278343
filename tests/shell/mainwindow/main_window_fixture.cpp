/*
 * Builds and takes down the surroundings in which a main window runs without a display. SetUp
 * installs the process-wide hooks (window backend, virtual clock, dialogs, script link, save
 * folder), MakeWindow then creates the window against the small main system, and TearDown releases
 * the window before it takes the hooks away. Lookups by GUID try the window's own services before
 * the system's answers, except that an engine supplied by a test comes ahead of both.
 */
#include "shell/mainwindow/main_window_fixture.h"

#include "platform/proc/clock.h"
#include "platform/proc/termination.h"
#include "platform/window/headless_input.h"
#include "platform/window/window.h"

namespace testsupport {

void* CWindowTestSystem::QueryInterface(const GUID& id) {
    // A test's engine stands in for the one the window's view would make.
    if (IsEqualGUID(id, mainwindow::kIID_IGraphEngine) && graphEngine) return graphEngine;
    if (window) {
        if (void* service = window->QueryService(id)) return service;
    }
    if (IsEqualGUID(id, kIID_IMainWindow)) return static_cast<IMainWindow*>(window);
    if (IsEqualGUID(id, kIID_IVant0Ini2) && withIni) return static_cast<IVant0Ini2*>(&ini);
    if (IsEqualGUID(id, kIID_IDebugMode)) return static_cast<IDebugMode*>(this);
    if (IsEqualGUID(id, kIID_IDodudPath) && !userDataFolder.empty()) return static_cast<IDodudPath*>(this);
    if (IsEqualGUID(id, mainwindow::kIID_IGraphEngine)) return graphEngine;
    return nullptr;
}

void CWindowTestSystem::ReleaseCallbacks() {
    // Null before creation and after the destroy; both recorded flags are then false.
    const platform::WindowHandle handle = window ? window->GetHWND() : nullptr;
    releases.push_back({handle && platform::IsWindow(handle), handle && platform::IsWindowVisible(handle)});
}

void CMainWindowTest::SetUp() {
    ASSERT_TRUE(platform::SelectWindowBackend(platform::WindowBackend::Headless));
    platform::clock::SetVirtual(true, 1000);
    platform::headless::ClearInput();
    (void)platform::headless::TakeFills();
    (void)platform::proc::TakeTerminationRequest();
    platform::SetDialogBackend(&m_dialogs);
    mainwindow::SetSystemServiceLink(&m_link);
    mainsystem::SetSaveFolder(m_saveDir.InternalPath() + "\\");
}

void CMainWindowTest::TearDown() {
    // Released while the link and the dialog backend are still installed, since both are the
    // window's partners.
    if (m_window) m_window->Release();
    m_window = nullptr;
    m_system.window = nullptr;
    mainwindow::SetSystemServiceLink(nullptr);
    platform::SetDialogBackend(nullptr);
    platform::headless::ClearInput();
    platform::SelectWindowBackend(platform::WindowBackend::Headless);
    platform::clock::SetVirtual(false);
    mainsystem::SetSaveFolder("");
}

bool CMainWindowTest::MakeWindow() {
    m_window = new mainwindow::CMainWindow(nullptr);
    // Set before Create, so that lookups made during creation already reach the window's services.
    m_system.window = m_window;
    if (!m_window->Create(&m_system)) return false;
    // What creation and showing queued.
    return m_window->PumpMessages(false);
}

bool CMainWindowTest::PumpUntilQuit(int n) {
    // The limit keeps a window that never quits from hanging the test.
    for (int i = 0; i < n; ++i)
        if (!m_window->PumpMessages(true)) return true;
    return false;
}

bool CMainWindowTest::IsQueued(uint32_t message) {
    platform::SMessage peeked;
    // The same number as lower and upper bound selects one message, and PM_NOREMOVE leaves it
    // queued.
    return platform::PeekMessage(peeked, nullptr, message, message, platform::PM_NOREMOVE);
}

}  // namespace testsupport
