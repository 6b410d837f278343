#include "foundation/win32only/tovar_run_patch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/main_system.h"
#include "support/built_modules.h"
#include "support/temp_dir.h"

namespace {

// The record the test patch module fills from its arguments.
struct SPatchCall {
    int calls;
    void* previousInstance;
    char commandLine[64];
    int showMode;
    char idText[64];
};

class Win32OnlyPatch : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldGameFolder = mainsystem::GetGameFolder();
        mainsystem::SetGameFolder(m_game.InternalPath() + "\\");
    }
    void TearDown() override { mainsystem::SetGameFolder(m_oldGameFolder); }

    testsupport::CTempDir m_game;
    std::string m_oldGameFolder;
};

TEST_F(Win32OnlyPatch, WithoutTheModuleNothingIsCalledAndTheAnswerIs0) {
    win32only::CTovarRunPatch patch;
    EXPECT_EQ(patch.GetPath(), m_game.InternalPath() + "\\TovarRunPatch.dll");
    SPatchCall call{};
    EXPECT_EQ(patch.Run(&call, nullptr, "-x", 1, "id"), 0);
    EXPECT_EQ(call.calls, 0);

    // A file that is not a shared object does not load either.
    m_game.WriteFile("TovarRunPatch.so", "not a module");
    EXPECT_EQ(patch.Run(&call, nullptr, "-x", 1, "id"), 0);
    EXPECT_EQ(call.calls, 0);
}

TEST_F(Win32OnlyPatch, ThePresentModuleGetsTheFiveValues) {
    // Game folders come from case-insensitive systems: the name's case does not matter.
    std::filesystem::copy_file(testsupport::BuiltModule(TOVAR_TEST_PATCH_FILE), m_game.Native("tovarrunpatch.so"));
    win32only::CTovarRunPatch patch;
    SPatchCall call{};
    int previous = 0;
    EXPECT_EQ(patch.Run(&call, &previous, "-debug \"a b\"", 5, "GAME-01"), 77);
    EXPECT_EQ(call.calls, 1);
    EXPECT_EQ(call.previousInstance, &previous);
    EXPECT_STREQ(call.commandLine, "-debug \"a b\"");
    EXPECT_EQ(call.showMode, 5);
    EXPECT_STREQ(call.idText, "GAME-01");
    // Loaded afresh each time.
    EXPECT_EQ(patch.Run(&call, nullptr, "", 0, ""), 77);
    EXPECT_EQ(call.calls, 2);
}

}  // namespace
