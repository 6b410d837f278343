// The main window's debugger plug-ins: loaded only in debug mode, their
// popup menu, messages from WM_USER up passed to them, their service asked
// last (the log store behind the OutputLog library), their menu commands,
// and the open tools' list saved after a run only when they were loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "debugger/host/plugin_host.h"
#include "debugger/host/tool_hub.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "platform/services/menu.h"
#include "platform/text/codepage.h"
#include "platform/window/window.h"
#include "shell/libraries/output_log_library.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "shell/mainwindow/menu_resources.h"
#include "support/await.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;

class DebugPluginsTest : public testsupport::CMainWindowTest {
protected:
    void SetUp() override {
        CMainWindowTest::SetUp();
        m_oldGameFolder = mainsystem::GetGameFolder();
        mainsystem::SetGameFolder(m_game.InternalPath() + "\\");
        m_system.userDataFolder = m_game.Internal("user") + "\\";
        m_game.MakeFolder("Zelk");
        outputlog::ReleaseOutputLog();
        // The library and the log line find their services here.
        mainsystem::SetMainSystem(&m_system);
    }
    void TearDown() override {
        outputlog::ReleaseOutputLog();
        mainsystem::SetMainSystem(nullptr);
        CMainWindowTest::TearDown();
        mainsystem::SetGameFolder(m_oldGameFolder);
    }
    bool SettingSaved() const {
        return std::filesystem::exists(std::filesystem::path(m_saveDir.NativePath()) / "ShowZelkSetting.sav");
    }
    std::string Cp(const char* utf8) const { return platform::text::Utf8ToCodePageLossy(utf8); }

    testsupport::CTempDir m_game;
    std::string m_oldGameFolder;
};

TEST_F(DebugPluginsTest, OutsideDebugModeNothingLoadsAndTheToolsListIsKept) {
    ASSERT_TRUE(MakeWindow());
    m_window->LoadDebugPlugins(true, true);
    EXPECT_EQ(m_window->GetDebugPluginHost(), nullptr);
    EXPECT_EQ(m_window->GetDebugPluginMenu(), nullptr);
    m_window->SaveDebugPluginState();
    EXPECT_FALSE(SettingSaved());
    EXPECT_FALSE(debugplugin::IsToolLinkOpen());
}

TEST_F(DebugPluginsTest, InDebugModeThePluginsLoadAndServeTheWindow) {
    m_system.debugMode = true;
    ASSERT_TRUE(MakeWindow());
    m_window->LoadDebugPlugins(true, false);
    debugplugin::CDebugPluginHost* host = m_window->GetDebugPluginHost();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(debugplugin::IsToolLinkOpen());
    // Without the debug-information service the analysis plug-in fails to
    // initialise: it keeps its slot and menu item, and the load ends there.
    EXPECT_EQ(host->GetCount(), 1);
    ASSERT_NE(m_window->GetDebugPluginMenu(), nullptr);
    services::SMenuItem item;
    ASSERT_TRUE(services::GetMenuItemInfo(m_window->GetDebugPluginMenu(), 0, true,
                                          services::MIIM_ID | services::MIIM_STRING, item));
    EXPECT_EQ(item.id, mainwindow::kCommandDebugPluginFirst);
    EXPECT_EQ(item.text, Cp("デバッガ(&D)"));
    // The log viewer in the next slot, as the remaining load would give it.
    ASSERT_TRUE(host->Load("ZelkLogViewer", Handle(), nullptr));

    // Its tool's hello and goodbye arrive as window messages.
    SendMessage(Handle(), 0x600, 0, 77);
    EXPECT_EQ(host->GetActiveIndices(), (std::vector<int32_t>{1}));
    SendMessage(Handle(), 0x601, 0, 77);
    EXPECT_TRUE(host->GetActiveIndices().empty());

    // Its log store is the output-log service while its file exists.
    EXPECT_EQ(m_window->QueryService(kIID_IOutputLog), nullptr);
    EXPECT_EQ(outputlog::CreateLog("none"), -1);
    m_game.WriteFile("Zelk/ZelkLogViewer", "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/started\"\n");
    std::filesystem::permissions(m_game.Native("Zelk/ZelkLogViewer"), std::filesystem::perms::owner_all);
    ASSERT_NE(m_window->QueryService(kIID_IOutputLog), nullptr);
    outputlog::ReleaseOutputLog();
    const int32_t channel = outputlog::CreateLog("game");
    EXPECT_EQ(channel, 1);
    outputlog::Output(channel, "a line\n");
    EXPECT_EQ(outputlog::SaveLog(channel, "game.txt"), 1);
    EXPECT_EQ(m_game.ReadFile("user/LOG/game.txt"), "a line\r\n");

    // Its menu item starts its tool with the socket's path.
    SendMessage(Handle(), WM_COMMAND, MakeWParam(mainwindow::kCommandDebugPluginFirst + 1, 0), 0);
    // The file is there before its line is: wait for the whole line.
    const std::string started = debugplugin::GetToolLinkPath() + "\n";
    EXPECT_TRUE(testsupport::AwaitUntil(
        [&] { return m_game.Exists("Zelk/started") && m_game.ReadFile("Zelk/started") == started; }));

    outputlog::ReleaseOutputLog();
    m_window->SaveDebugPluginState();
    EXPECT_TRUE(SettingSaved());
    EXPECT_FALSE(host->IsLoaded());
}

}  // namespace
