/*
 * Checks where the program keeps its user data: a small binary setting file in the game folder
 * chooses between documents, application data and the game folder itself. The setting class is
 * tested on its own, then the path class, whose Init has to come to the same choice from the same
 * file. The environment variables that locate the user's folders point into a temporary folder, so
 * the real ones are not touched. The expected paths are in the internal form with backslashes,
 * while files are made through native paths.
 */
#include "shell/dodud_path.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/main_system.h"
#include "support/temp_dir.h"

namespace {

using testsupport::CScopedEnv;

// A little-endian setting record: tag, version, mode.
std::string Setting(const char* tag, uint32_t version, uint32_t mode) {
    // Takes exactly four bytes, so the tag has to have at least that many. With the two numbers a
    // record is 12 bytes long.
    std::string bytes(tag, 4);
    // Written lowest byte first whatever the machine's own order: version 1 becomes 01 00 00 00.
    for (const uint32_t v : {version, mode})
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

// The user's folders live in the temporary folder: HOME without a
// user-dirs.dirs (so documents are $HOME/Documents) and XDG_DATA_HOME.
class DodudPathTest : public ::testing::Test {
protected:
    // dir is declared before the variables, so its paths are ready when they are set. Going in
    // reverse, the variables are destroyed before the folder is. The config folder is named but
    // not made, which is why no user-dirs.dirs is found.
    DodudPathTest()
        : m_home("HOME", dir.Native("home").c_str()),
          m_config("XDG_CONFIG_HOME", dir.Native("config").c_str()),
          m_data("XDG_DATA_HOME", dir.Native("data").c_str()),
          m_oldGameFolder(mainsystem::GetGameFolder()) {
        dir.MakeFolder("home");
        dir.MakeFolder("game");
        mainsystem::SetGameFolder(dir.Internal("game"));
    }
    ~DodudPathTest() override { mainsystem::SetGameFolder(m_oldGameFolder); }

    std::string Documents() const { return dir.Internal("home\\Documents"); }

    testsupport::CTempDir dir;

private:
    CScopedEnv m_home;
    CScopedEnv m_config;
    CScopedEnv m_data;
    std::string m_oldGameFolder;
};

TEST_F(DodudPathTest, SettingFileChoosesTheUserDataRoot) {
    struct SCase {
        const char* what;
        std::optional<std::string> setting;  // none: no file
        bool loads;
        uint32_t mode;
        std::string root;  // below the temporary folder
    };
    // A record loads with the tag SFSF, version 0, a mode from 0 to 2 and all 12 bytes; what
    // follows them is ignored. A missing file also counts as loaded, with mode 0. A refused file
    // returns false but leaves mode 0 too, so the root falls back to documents. The high-bit case
    // would be negative as a signed number, and so pass a plain check for "less than 3".
    const SCase cases[] = {
        {"no setting file", std::nullopt, true, 0, "home\\Documents\\Brimwell\\Demo\\"},
        {"documents", Setting("SFSF", 0, 0), true, 0, "home\\Documents\\Brimwell\\Demo\\"},
        {"application data", Setting("SFSF", 0, 1), true, 1, "data\\Brimwell\\Demo\\"},
        {"game folder", Setting("SFSF", 0, 2), true, 2, "game\\"},
        {"bytes after the record", Setting("SFSF", 0, 2) + "tail", true, 2, "game\\"},
        {"version 1", Setting("SFSF", 1, 2), false, 0, "home\\Documents\\Brimwell\\Demo\\"},
        {"mode 3", Setting("SFSF", 0, 3), false, 0, "home\\Documents\\Brimwell\\Demo\\"},
        {"mode with high bit", Setting("SFSF", 0, 0x80000001u), false, 0, "home\\Documents\\Brimwell\\Demo\\"},
        {"another tag", Setting("SFSX", 0, 2), false, 0, "home\\Documents\\Brimwell\\Demo\\"},
        {"short", Setting("SFSF", 0, 2).substr(0, 10), false, 0, "home\\Documents\\Brimwell\\Demo\\"},
        {"empty", std::string(), false, 0, "home\\Documents\\Brimwell\\Demo\\"},
    };
    for (const SCase& c : cases) {
        // A new game folder for each case, so that no setting file is left over from the case
        // before.
        testsupport::CTempDir game;
        mainsystem::SetGameFolder(game.InternalPath());
        if (c.setting) game.WriteFile("InstallInfo/SaveFolderSetting.ini", *c.setting);
        mainsystem::CSaveFolderSetting setting;
        EXPECT_EQ(setting.Load("InstallInfo\\SaveFolderSetting.ini"), c.loads) << c.what;
        EXPECT_EQ(setting.GetMode(), c.mode) << c.what;

        mainsystem::CDodudPath paths;
        // Init succeeds even where the setting file was refused.
        EXPECT_TRUE(paths.Init("Demo"));
        // For mode 2 the root is this case's own game folder, not the fixture's one that the table
        // names.
        const std::string root = c.mode == 2 ? game.InternalPath() + "\\" : dir.Internal(c.root);
        EXPECT_EQ(paths.GetUserDataFolder(), root) << c.what;
    }
    // The special folders are made when missing.
    EXPECT_TRUE(dir.Exists("home/Documents"));
    EXPECT_TRUE(dir.Exists("data"));
}

TEST_F(DodudPathTest, FolderNamedLikeTheSettingFileIsNoSetting) {
    dir.MakeFolder("game/InstallInfo/SaveFolderSetting.ini");
    mainsystem::CSaveFolderSetting setting;
    // A folder in the file's place is treated like no file at all: loaded, mode 0. A damaged file
    // would return false.
    EXPECT_TRUE(setting.Load("InstallInfo\\SaveFolderSetting.ini"));
    EXPECT_EQ(setting.GetMode(), 0u);
}

TEST_F(DodudPathTest, GameFolderEndsWithOneSeparator) {
    // Given with or without a closing backslash, the folder comes out with exactly one.
    for (const std::string& base : {dir.Internal("game"), dir.Internal("game") + "\\"}) {
        mainsystem::SetGameFolder(base);
        mainsystem::CDodudPath paths;
        ASSERT_TRUE(paths.Init("Demo"));
        EXPECT_EQ(paths.GetGameFolder(), dir.Internal("game") + "\\");
        EXPECT_STREQ(paths.GetGameFolder2(), paths.GetGameFolder());
    }
}

TEST_F(DodudPathTest, EmptyGameNameLeavesBrimwellAsTheRoot) {
    mainsystem::CDodudPath paths;
    ASSERT_TRUE(paths.Init(""));
    // The empty name adds no level of its own, so there is no doubled backslash at the end.
    EXPECT_EQ(paths.GetUserDataFolder(), Documents() + "\\Brimwell\\");
}

TEST_F(DodudPathTest, WithoutAHomeTheGameFolderStandsIn) {
    // No documents folder can be made under a home that is a plain file.
    dir.WriteFile("plain", "");
    // Hides the fixture's HOME until the end of this test, when the fixture's value returns.
    CScopedEnv home("HOME", dir.Native("plain").c_str());
    CScopedEnv config("XDG_CONFIG_HOME", nullptr);
    mainsystem::CDodudPath paths;
    ASSERT_TRUE(paths.Init("Demo"));
    // The game folder takes the place of the documents folder, so Brimwell and Demo are still
    // added below it. With mode 2 the root is the game folder itself.
    EXPECT_EQ(paths.GetUserDataFolder(), dir.Internal("game") + "\\Brimwell\\Demo\\");
}

}  // namespace
