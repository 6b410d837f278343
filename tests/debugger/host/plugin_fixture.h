// The debugger plug-ins over a fake machine: a game folder of its own (where
// the tools' files and Zelk/BreakPointFile.txt go), a debug-information file
// of two sources, the plug-in host loaded, the tool link's socket open and a
// protocol test client whose waits pump the link into the host.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "debugger/debugfile/debug_file.h"
#include "debugger/debugfile/fake_vm_views.h"
#include "debugger/host/plugin_host.h"
#include "debugger/host/tool_client.h"
#include "support/fake_main_system.h"
#include "support/notice_capture.h"
#include "support/temp_dir.h"

namespace debuggertest {

// main.jaf: line 0 at 0, line 1 without code, lines 2 to 5 at 10, 20, 30
// and 40 (to 1000). lib.jaf: lines 0 to 2 at 1000, 1010 and 1020 (to 2000).
inline constexpr int32_t kLineAddresses[] = {0, -1, 10, 20, 30, 40};

class CPluginFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // One pump of the tool link into the host.
    void Pump();
    // The client connected and its hello taken; false when that failed.
    bool Attach(uint32_t hello = 0x900);
    // Loads the host: all four kinds.
    bool LoadHost() { return host.LoadAll(nullptr, nullptr); }
    // The file as the tools see it below the game folder.
    std::string ToolFile(const std::string& relative) const { return dir.Native(relative); }

    testsupport::CTempDir dir;
    testsupport::CNoticeCapture notices;
    testsupport::CFakePaths paths;
    debugfile::CDebugFile debugFile;
    CFakeVM vm;
    debugplugin::CDebugPluginHost host;
    CToolTestClient client{[this] { Pump(); }};
    int32_t global = -1, mainPage = -1, text = -1, array = -1, object = -1, methodPage = -1;

private:
    std::string m_oldGameFolder;
};

}  // namespace debuggertest
