/*
 * Checks two answers a game script can ask for: whether a game is installed, and which edition is
 * running. The fixture writes a small text registry into a temporary folder and points
 * XDG_CONFIG_HOME at it, so the lookups read that text. Two tests call the functions directly, and
 * the last one goes through a script in the virtual machine.
 */
#include "shell/libraries/os/install_info_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/main_system.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "support/fake_main_system.h"
#include "support/temp_dir.h"
#include "support/vm_fixture.h"
#include "vm/library_binding.h"

namespace {

class InstallInfoLibrary : public ::testing::Test {
protected:
    InstallInfoLibrary() : m_config("XDG_CONFIG_HOME", m_dir.NativePath().c_str()) {
        m_dir.WriteFile("tovar/registry.ini",
                        "; installations of the maker's games\n"
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\BrimwellGames\\MachineGame]\n"
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brimwell\\OldGame\\Settings]\n"
                        "Path=C:\\old\n"
                        "[HKEY_CURRENT_USER\\SOFTWARE\\Brimwell\\UserGame]\n"
                        "[HKEY_CURRENT_USER\\SOFTWARE\\Other\\ElseGame]\n");
    }
    // The dispatcher table and the main system pointer are global and outlive the test, while the
    // systems installed by the tests are locals, already gone when this runs.
    ~InstallInfoLibrary() override {
        hllbinder::RegisterDispatcher("InstallInfo", nullptr);
        mainsystem::SetMainSystem(nullptr);
    }

private:
    // Must stay declared before m_config: members are built in this order, and m_config takes its
    // path from this folder.
    testsupport::CTempDir m_dir;
    testsupport::CScopedEnv m_config;
};

TEST_F(InstallInfoLibrary, InstallKeysAreFoundUnderTheMakersNames) {
    // The last key tries to climb from the maker's branch to ElseGame, which is listed, and must
    // still fail.
    const struct {
        const char* key;
        bool installed;
    } cases[] = {
        {"MachineGame", true},
        {"machinegame", true},  // the registry ignores case
        {"OldGame", true},      // a key exists when keys below it are listed
        {"UserGame", true},     // only for the user, found after three misses
        {"ElseGame", false},    // another maker's name
        {"Missing", false},
        {"UserGame\\..\\..\\Other\\ElseGame", false},
    };
    for (const auto& c : cases) EXPECT_EQ(installinfo::IsInstalled(c.key), c.installed) << c.key;
}

TEST_F(InstallInfoLibrary, TheEditionFollowsTheRegistryNamesLastPart) {
    testsupport::CFakeMainSystem system;
    testsupport::CWindowTestIni ini;
    system.Register(kIID_IVant0Ini2, &ini);
    // Only a capital DL at the start of the part after the last backslash gives 2: Maker\DLGame
    // ends in DLGame, while DLMaker\Game ends in Game and gives 1.
    const struct {
        const char* regName;
        int32_t kind;
    } cases[] = {
        {"DL", 2}, {"DLGame", 2}, {"Maker\\DLGame", 2}, {"DLMaker\\Game", 1},
        {"GameDL", 1}, {"dlGame", 1}, {"D", 1}, {"", 1},
    };
    mainsystem::SetMainSystem(&system);
    for (const auto& c : cases) {
        ini.regName = c.regName;
        EXPECT_EQ(installinfo::GetEditionKind(), c.kind) << c.regName;
    }
    // A main system without the settings interface gives 0, the same as no main system, which
    // keeps both apart from edition 1 of an empty name.
    testsupport::CFakeMainSystem empty;
    mainsystem::SetMainSystem(&empty);
    EXPECT_EQ(installinfo::GetEditionKind(), 0);
    mainsystem::SetMainSystem(nullptr);
    EXPECT_EQ(installinfo::GetEditionKind(), 0);
}

TEST_F(InstallInfoLibrary, ScriptsAskThroughTheLibrary) {
    installinfo::RegisterInstallInfoLibrary();
    vmtest::CVMFixture f;
    f.Start(R"(
library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
end
library InstallInfo
    function bool IsInstalled(string game)
    function int GetEditionKind()
end
function int main()
    NewString "UserGame"
    CallHll InstallInfo.IsInstalled, 0
    NewString "Missing"
    CallHll InstallInfo.IsInstalled, 0
    CallHll InstallInfo.GetEditionKind, 0
    Push 0
    Return
end
)");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    mainsystem::SetMainSystem(&f.system);
    f.RunToHalt();
    // The fixture's start-up settings name no registry key: edition 1.
    EXPECT_EQ(f.Stack(), (std::vector<int32_t>{1, 0, 1}));
}

}  // namespace
