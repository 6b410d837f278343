// Paths that scripts and data files name, against a game folder and a
// user-data root with a folder, a link out and a dangling link beside them.
#include "foundation/named_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "platform/fs/path_map.h"
#include "platform/text/codepage.h"
#include "support/fake_main_system.h"
#include "support/temp_dir.h"

namespace {

using filesystem::CheckNamedPath;
using filesystem::ENamedPathForm;
using Strings = std::vector<std::string>;

// "乗" in GBK: its second byte is the backslash.
const std::string kNamedPathTrail5C = "\x81\x5C";

struct SNamedCase {
    std::string name;
    // The full path below the temporary folder; empty when refused.
    std::string reached;
};

class NamedPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir.MakeFolder("game/Data");
        m_dir.WriteFile("game/Data/CG.qpk", "");
        m_dir.MakeFolder("user/Save");
        m_dir.MakeFolder("outside");
        std::filesystem::create_directory_symlink(m_dir.Native("outside"), m_dir.Native("game/out"));
        std::filesystem::create_symlink(m_dir.Native("outside/new"), m_dir.Native("game/dangling"));
        m_oldGame = mainsystem::GetGameFolder();
        m_oldSave = mainsystem::GetSaveFolder();
        mainsystem::SetGameFolder(Game(""));
        mainsystem::SetSaveFolder(m_dir.Internal("user\\Save\\"));
        m_paths.userDataFolder = m_dir.Internal("user\\");
        m_system.Register(kIID_IDodudPath, static_cast<IDodudPath*>(&m_paths));
        m_system.Register(kIID_IOutputLog, static_cast<IOutputLog*>(&m_log));
        mainsystem::SetMainSystem(&m_system);
        ResetOutputLog();
    }
    void TearDown() override {
        ResetOutputLog();
        mainsystem::SetMainSystem(nullptr);
        mainsystem::SetGameFolder(m_oldGame);
        mainsystem::SetSaveFolder(m_oldSave);
    }

    // The game folder's internal path, with a name below it.
    std::string Game(const std::string& relative) const {
        return relative.empty() ? m_dir.Internal("game") : m_dir.Internal("game\\" + relative);
    }

    void ExpectReached(ENamedPathForm form, const std::vector<SNamedCase>& cases) {
        for (const SNamedCase& c : cases) {
            std::string full = "unset";
            const bool kept = CheckNamedPath(c.name, form, full);
            EXPECT_EQ(kept, !c.reached.empty()) << c.name;
            EXPECT_EQ(full, c.reached.empty() ? "unset" : m_dir.Internal(c.reached)) << c.name;
            // What is kept is where the system goes: inside, links followed.
            if (kept) {
                EXPECT_EQ(platform::fs::ToNativePath(full).rfind(m_dir.NativePath() + "/", 0), 0u) << c.name;
            }
        }
    }

    testsupport::CTempDir m_dir;
    testsupport::CFakeMainSystem m_system;
    testsupport::CFakePaths m_paths;
    testsupport::CFakeOutputLog m_log;
    std::string m_oldGame;
    std::string m_oldSave;
    // The user-data root lies below the application-data folder, as the
    // runtime places it.
    testsupport::CScopedEnv m_appData{"XDG_DATA_HOME", m_dir.NativePath().c_str()};
    // A home, with its documents folder, beside it.
    testsupport::CTempDir m_homeDir;
    testsupport::CScopedEnv m_home{"HOME", m_homeDir.NativePath().c_str()};
    testsupport::CScopedEnv m_config{"XDG_CONFIG_HOME", m_homeDir.Native(".config").c_str()};
};

TEST_F(NamedPathTest, RelativeNamesStayBelowTheirFolder) {
    ExpectReached(ENamedPathForm::Relative, {
        {"Data\\CG.qpk", "game\\Data\\CG.qpk"},
        {"data/cg.QPK", "game\\data\\cg.QPK"},  // the file layer finds it in any case
        {"Data\\.\\\\CG.qpk", "game\\Data\\CG.qpk"},
        {"New\\x.dat", "game\\New\\x.dat"},  // need not exist yet
        // "乗.." is one name, not a climb.
        {kNamedPathTrail5C + "..\\x.dat", "game\\" + kNamedPathTrail5C + "..\\x.dat"},
        {"..\\outside\\Leak.qpk", ""},
        {"Data\\..\\CG.qpk", ""},  // no ".." at all, as in save names
        {"Data\\..", ""},
        {"\\etc\\passwd", ""},
        {"/etc/passwd", ""},
        {"C:\\Leak.qpk", ""},
        {"Data:stream", ""},
        {std::string("CG.qpk\0\\..\\..\\x", 15), ""},
        {"\x81/..\\outside\\x", ""},  // a '/' after a lead byte still separates
        {"out\\Leak.qpk", ""},        // a link out of the game folder
        {"dangling", ""},
    });
    // Taken from another folder: the save folder, or one outside.
    std::string full;
    EXPECT_TRUE(CheckNamedPath("s.dat", ENamedPathForm::Relative, full, m_dir.Internal("user\\Save")));
    EXPECT_EQ(full, m_dir.Internal("user\\Save\\s.dat"));
    EXPECT_FALSE(CheckNamedPath("s.dat", ENamedPathForm::Relative, full, m_dir.Internal("outside")));
}

TEST_F(NamedPathTest, AnyPathIsResolvedThenMustLieInTheGameOrTheUserData) {
    ExpectReached(ENamedPathForm::Any, {
        {"Data\\..\\CG.qpk", "game\\CG.qpk"},
        {"..\\game\\Data\\CG.qpk", "game\\Data\\CG.qpk"},
        {"Sub/..\\./Data//CG.qpk", "game\\Data\\CG.qpk"},
        {m_dir.Internal("game\\Data\\CG.qpk"), "game\\Data\\CG.qpk"},
        {m_dir.Internal("GAME\\data\\cg.qpk"), "GAME\\data\\cg.qpk"},  // the folder in another case
        {m_dir.Internal("user\\Save\\s.dat"), "user\\Save\\s.dat"},
        {"..\\user\\Screenshot\\1.png", "user\\Screenshot\\1.png"},
        // "乗.." is a name, so the ".." after it only takes it back.
        {kNamedPathTrail5C + "..\\..\\x", "game\\x"},
        {"Data\x81/..\\CG.qpk", "game\\CG.qpk"},
        {"missing\\..\\..\\..\\etc\\passwd", ""},
        {"..\\outside\\Leak.qpk", ""},
        {m_dir.Internal("outside\\Leak.qpk"), ""},
        {m_dir.Internal("game\\..\\outside"), ""},
        {"/etc/passwd", ""},
        {"C:\\Games\\x", ""},
        {std::string("Data\0x", 6), ""},
        {"out\\Leak.qpk", ""},
        {"dangling\\x", ""},
    });
}

// The user-data root and the save folder come from start-up settings: they
// count only strictly below the documents or application-data folder, or
// inside the game folder.
TEST_F(NamedPathTest, SettingsThatNameAnyOtherPlaceOpenNothingUp) {
    m_homeDir.MakeFolder("Documents/Brimwell/Game/SaveData");
    const std::string docs = m_homeDir.Internal("Documents");
    const std::string appData = m_dir.InternalPath();
    const struct {
        const char* what;
        std::string userData;
        std::string save;
        std::string probe;  // a file in the folder that must (not) be reached
        bool reached;
    } cases[] = {
        {"below the documents folder", docs + "\\Brimwell\\Game\\", docs + "\\Brimwell\\Game\\SaveData\\",
         docs + "\\Brimwell\\Game\\x.txt", true},
        {"below the application-data folder", m_dir.Internal("user\\"), "", m_dir.Internal("user\\x.txt"), true},
        {"inside the game folder", Game("Data\\"), Game("SaveData\\"), Game("Data\\x.txt"), true},
        {"the documents folder itself", docs + "\\", "", docs + "\\x.txt", false},
        {"the application-data folder itself", appData + "\\", "", m_dir.Internal("outside\\x.txt"), false},
        {"the home folder", m_homeDir.InternalPath() + "\\", "", m_homeDir.Internal("x.txt"), false},
        {"the root", "\\", "\\", "\\etc\\passwd", false},
        {"a save folder at the root", docs + "\\Brimwell\\Game\\", "\\", m_dir.Internal("outside\\x.txt"), false},
        {"a save folder above its root", docs + "\\Brimwell\\Game\\", docs + "\\Brimwell\\Game\\..\\..\\..\\",
         m_homeDir.Internal("x.txt"), false},
    };
    for (const auto& c : cases) {
        m_paths.userDataFolder = c.userData;
        mainsystem::SetSaveFolder(c.save);
        std::string full;
        EXPECT_EQ(CheckNamedPath(c.probe, ENamedPathForm::Any, full), c.reached) << c.what;
    }
}

TEST(PrintablePath, FullPathsAsALinuxUserWritesThemRelativeNamesAsWritten) {
    const struct {
        std::string path;
        std::string shown;
    } cases[] = {
        {"\\home\\u\\game\\codeEX.ex", "/home/u/game/codeEX.ex"},
        {"/home/u\\game/", "/home/u/game/"},
        {"Data\\Map.ex", "Data\\Map.ex"},  // the game's own name
        {"..\\outside\\a", "..\\outside\\a"},
        // A trail byte that is the backslash's byte stays.
        {"\\g\\" + kNamedPathTrail5C + "\\x", "/g/" + kNamedPathTrail5C + "/x"},
        {std::string("\\a\0b\n\x7f", 6), "/a?b??"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(filesystem::PrintablePath(c.path), c.shown) << c.path;
}

// A folder of the player's whose name the code page cannot spell keeps its
// UTF-8 bytes inside; printed and shown, the path reads as the system spells
// it, whatever those bytes also are as code-page text.
TEST(PrintablePath, NamesTheCodePageCannotSpellAreShownAsTheSystemSpellsThem) {
    if (platform::text::ActiveCodePage() != 936) GTEST_SKIP() << "the rows are written for code page 936";
    const std::string natives[] = {
        "/tmp/s46 \xC3\xA4 b/game/SaveData",        // U+00E4: its bytes are GBK text too
        "/home/\xED\x95\x9C/\xE4\xB8\xAD/x.sav",  // U+D55C, then a name GBK has (U+4E2D)
        "/g/\xF0\x9F\x98\x80",                    // U+1F600
        "/g/\xE4\xB9\x97/a",                      // U+4E57: a GBK name whose second byte is the backslash's
    };
    for (const std::string& native : natives) {
        const std::string internal = platform::fs::NativeToInternal(native);
        EXPECT_EQ(platform::text::CodePageToUtf8Lossy(filesystem::PrintablePath(internal)), native) << native;
    }
    // A name the code page spells is printed byte for byte.
    const std::string internal = platform::fs::NativeToInternal("/g/\xE4\xB8\xAD");
    EXPECT_EQ(filesystem::PrintablePath(internal), "/g/\xD6\xD0");
}

TEST_F(NamedPathTest, EachRefusedPathIsLoggedOnce) {
    std::string full;
    EXPECT_FALSE(CheckNamedPath("..\\outside\\a", ENamedPathForm::Any, full));
    EXPECT_FALSE(CheckNamedPath("..\\outside\\a", ENamedPathForm::Any, full));
    EXPECT_FALSE(CheckNamedPath("Data\\..\\..\\outside\\a", ENamedPathForm::Any, full));  // the same place
    EXPECT_FALSE(CheckNamedPath(std::string("..\\outside\\b\0", 13), ENamedPathForm::Any, full));
    EXPECT_TRUE(CheckNamedPath("Data\\CG.qpk", ENamedPathForm::Any, full));
    const auto line = [](const std::string& shown) {
        return common::Format(messages::Text(messages::Id::NamedPathOutsideFolders), shown) + "\n";
    };
    EXPECT_EQ(m_log.texts, (Strings{line("..\\outside\\a"), line("..\\outside\\b?")}));
}

}  // namespace
