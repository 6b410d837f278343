/*
 * Checks the version number a game sets and the text made from it. The text is the number with its
 * last two digits as decimals, unless the game folder holds a Version.txt that is not empty. Each
 * test has a temporary game folder, so a version file lying elsewhere cannot change the result.
 */
#include "shell/game_version.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/main_system.h"
#include "support/temp_dir.h"

namespace {

class GameVersionTest : public ::testing::Test {
protected:
    // The old folder is saved in the initialiser list, before the body replaces it.
    GameVersionTest() : m_oldGameFolder(mainsystem::GetGameFolder()) { mainsystem::SetGameFolder(dir.InternalPath()); }
    ~GameVersionTest() override { mainsystem::SetGameFolder(m_oldGameFolder); }

    testsupport::CTempDir dir;

private:
    std::string m_oldGameFolder;
};

TEST_F(GameVersionTest, StartsAt100AndKeepsWhatIsSet) {
    mainsystem::CGameVersion version;
    EXPECT_EQ(version.GetVersion(), 100);
    version.SetVersion(1234);
    EXPECT_EQ(version.GetVersion(), 1234);
}

TEST_F(GameVersionTest, TextFromTheVersionNumber) {
    const struct {
        int version;
        const char* text;
    } cases[] = {{100, "1.00"}, {1234, "12.34"}, {5, "0.05"}, {0, "0.00"}, {100000, "1000.00"}};
    for (const auto& c : cases) EXPECT_EQ(mainsystem::MakeVersionText(c.version), c.text) << c.version;
}

TEST_F(GameVersionTest, VersionFileWinsWithItsLineBreaks) {
    dir.WriteFile("Version.txt", "Ver 2.1\r\nbuild 7\n");
    EXPECT_EQ(mainsystem::MakeVersionText(100), "Ver 2.1\r\nbuild 7\n");
    // The explicit length of 10 keeps the zero byte in the file; the text must end there, without
    // "hidden".
    dir.WriteFile("Version.txt", std::string("1.5\0hidden", 10));
    EXPECT_EQ(mainsystem::MakeVersionText(100), "1.5");
    // An empty file counts as none.
    dir.WriteFile("Version.txt", "");
    EXPECT_EQ(mainsystem::MakeVersionText(250), "2.50");
}

}  // namespace
