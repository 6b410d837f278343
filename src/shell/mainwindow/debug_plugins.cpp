// The main window's side of the debugger plug-ins: their load at every boot
// in debug mode, their menu, the tools' list kept across runs, and the
// tools' socket read where the window's messages are pumped.
#include <unistd.h>

#include "debugger/host/controller.h"
#include "debugger/host/plugin_host.h"
#include "debugger/host/tool_hub.h"
#include "foundation/logline.h"
#include "shell/mainwindow/main_window.h"
#include "shell/mainwindow/menu_resources.h"

namespace mainwindow {

void CMainWindow::LoadDebugPlugins(bool buildMenu, bool startAnalysis) {
    if (!IsDebugMode()) return;
    if (!debugplugin::IsToolLinkOpen()) {
        const std::string path = platform::ipc::MakeToolSocketPath(m_gameName, static_cast<long>(::getpid()));
        if (path.empty() || !debugplugin::OpenToolLink(path))
            WriteLogLine("debugger plug-ins: the tools' socket cannot be opened; no tool can attach");
    }
    if (!m_pluginHost) m_pluginHost = std::make_unique<debugplugin::CDebugPluginHost>();
    (void)m_pluginHost->LoadAll(GetHWND(), m_instance);
    if (buildMenu) {
        (void)SetDebugPluginMenu(m_pluginHost->GetMenuTexts());
        if (startAnalysis) (void)zelkanalysis::ActivateController();
    }
    debugplugin::CShowZelkSetting setting(m_saveData.Get());
    (void)setting.Load();
    m_pluginHost->ActivatePlugins(setting.Indices());
}

void CMainWindow::SaveDebugPluginState() {
    // A run without debug information loaded nothing: the developer's list
    // of open tools stays as the last debug run left it.
    if (!m_pluginHost || !m_pluginHost->IsLoaded()) return;
    debugplugin::CShowZelkSetting setting(m_saveData.Get());
    setting.Indices() = m_pluginHost->GetActiveIndices();
    (void)setting.Save();
    m_pluginHost->UnloadAll();
}

void CMainWindow::ActivateDebugPlugin(uint32_t command) {
    if (!m_pluginHost || command < kCommandDebugPluginFirst ||
        command >= kCommandDebugPluginFirst + static_cast<uint32_t>(debugplugin::kMaxPlugins))
        return;
    (void)m_pluginHost->Activate(static_cast<int32_t>(command - kCommandDebugPluginFirst));
}

void CMainWindow::PumpToolLink() {
    if (!m_pluginHost) return;
    debugplugin::PumpToolLink([this](uint32_t message, int64_t wParam, int64_t lParam) {
        const platform::WindowHandle window = GetHWND();
        if (window)
            (void)WindowProc(window, message, static_cast<uintptr_t>(wParam), static_cast<intptr_t>(lParam));
        else if (m_pluginHost)
            m_pluginHost->OnWindowMessage(nullptr, message, wParam, lParam);
    });
}

}  // namespace mainwindow
