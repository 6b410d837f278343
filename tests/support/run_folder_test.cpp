// The test main's check of what a run leaves in its temporary folder. The
// test is disabled: test_main.leftover_fails runs it alone and expects the
// run to fail naming each thing it left, and nothing to stay behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace {

TEST(RunFolder, DISABLED_LeavesAFileAndAFolderMadeAgain) {
    // A fixture folder alive to the end of the process is not left behind.
    static const testsupport::CTempDir kept;
    kept.WriteFile("SaveData/kept.sav", "kept");
    std::ofstream(std::filesystem::temp_directory_path() / "left-behind.txt") << "left";
    // As a save arriving late makes its folder again.
    std::string gone;
    {
        const testsupport::CTempDir dir;
        gone = dir.NativePath();
    }
    std::filesystem::create_directories(gone + "/SaveData");
}

}  // namespace
