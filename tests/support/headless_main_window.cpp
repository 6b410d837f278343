/*
 * Gives the main system a view of fixed size, hands out two of its interfaces by GUID, and decides
 * in its pump whether the main loop goes on.
 */
#include "support/headless_main_window.h"

#include "vm/vant3vm_library.h"
#include "vm/vm.h"

namespace testsupport {
namespace {

constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 720;

}  // namespace

bool CHeadlessMainWindow::Create(IMainSystem* mainSystem) {
    m_mainSystem = mainSystem;
    return true;
}

int CHeadlessMainWindow::GetViewWidth() { return kViewWidth; }

int CHeadlessMainWindow::GetViewHeight() { return kViewHeight; }

void* CHeadlessMainWindow::QueryService(const GUID& id) {
    // The cast matters: each interface is a separate base, and a void pointer keeps no type.
    if (IsEqualGUID(id, kIID_IWinMsg)) return static_cast<IWinMsg*>(this);
    if (IsEqualGUID(id, kIID_IShutdown)) return static_cast<IShutdown*>(this);
    return nullptr;
}

// Once Shutdown or ShutdownGraphics has set its flag, this stays false.
bool CHeadlessMainWindow::Pump(bool) {
    if (m_quit || m_closing) return false;
    if (m_mainSystem && m_mainSystem->IsReloadRequested()) return false;
    const vant3vm::CStrellVM* vm = vant3vm::GetRunningVM();
    return vm != nullptr && vm->IsRunning();
}

}  // namespace testsupport
