/*
 * Checks what happens around the start of the runtime: cutting a command line into name and value
 * pairs, reading its switches, joining arguments into one line, settling the base folder and
 * giving way to a patch module. The command-line tests compare tables of lines with their expected
 * results. The folder and patch tests change the current folder and the game folder, which the
 * whole process shares, so they run on fixtures that put both back afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/filesystem.h"
#include "foundation/main_system.h"
#include "shell/entry.h"
#include "support/built_modules.h"
#include "support/temp_dir.h"

namespace {

using mainsystem::CCmdLineCutter;
using mainsystem::ReadCommandLineSwitches;
using mainsystem::SCommandLineSwitches;

TEST(CommandLineCutter, CutsSwitchesAndWords) {
    struct SCase {
        const char* line;
        bool ok;
        // A bare word is a pair with an empty name. A failed cut must leave no pairs at all, not
        // even those before the fault: "-C=1 -R" yields none.
        CCmdLineCutter::Pairs pairs;
    };
    const SCase cases[] = {
        {"", true, {}},
        {"   ", true, {}},
        {"-D=dlls /C=1 word", true, {{"D", "dlls"}, {"C", "1"}, {"", "word"}}},
        {"-D=\"a b\" c", true, {{"D", "a b"}, {"", "c"}}},
        {"-D=a b", true, {{"D", "a"}, {"", "b"}}},
        {"\"quoted word\" -R=", true, {{"", "quoted word"}, {"R", ""}}},
        // A tab is no separator.
        {"a\tb", true, {{"", "a\tb"}}},
        // A trail byte that looks like a quote does not close the text.
        {"\"\x81\"x\"", true, {{"", "\x81\"x"}}},
        {"-R", false, {}},
        {"-", false, {}},
        {"-Rx", false, {}},
        {"-D=\"open", false, {}},
        {"\"open", false, {}},
        {"-C=1 -R", false, {}},
    };
    for (const SCase& c : cases) {
        CCmdLineCutter cutter;
        EXPECT_EQ(cutter.Cut(c.line), c.ok) << c.line;
        EXPECT_EQ(cutter.GetPairs(), c.pairs) << c.line;
    }
}

TEST(CommandLineSwitches, TableOfEffects) {
    struct SCase {
        const char* line;
        std::string extraDllFolder;
        // An H value that cannot be read has a flag of its own, which tells it from an absent H. A
        // bad P value, as in "-P=none", reads like no P.
        bool hasIde, ideUnreadable;
        uint32_t ide;
        bool hasWait;
        uint32_t wait;
        bool analysis, noDebug, logMode;
    };
    // H is read as hexadecimal, so "1A2B" gives 0x1A2B, while P is decimal. A and C take effect
    // even with an empty value, and of two D switches the later one wins.
    const SCase cases[] = {
        {"-R=x -C=", "", false, false, 0, false, 0, false, true, true},
        // R without "=" voids the whole line.
        {"-C=1 -R", "", false, false, 0, false, 0, false, false, false},
        {"-D=first -D=second", "second", false, false, 0, false, 0, false, false, false},
        {"-D=\"with blank\"", "with blank", false, false, 0, false, 0, false, false, false},
        {"-H=1A2B", "", true, false, 0x1A2B, false, 0, false, false, false},
        {"-H=zz -A=", "", false, true, 0, false, 0, true, false, false},
        {"-P=1234", "", false, false, 0, true, 1234, false, false, false},
        {"-P=none", "", false, false, 0, false, 0, false, false, false},
        // Names are case-sensitive.
        {"-d=x -r=1 -c=1", "", false, false, 0, false, 0, false, false, false},
    };
    for (const SCase& c : cases) {
        const SCommandLineSwitches s = ReadCommandLineSwitches(c.line);
        EXPECT_EQ(s.extraDllFolder, c.extraDllFolder) << c.line;
        EXPECT_EQ(s.hasIdeWindow, c.hasIde) << c.line;
        EXPECT_EQ(s.ideWindowUnreadable, c.ideUnreadable) << c.line;
        EXPECT_EQ(s.ideWindow, c.ide) << c.line;
        EXPECT_EQ(s.hasWaitProcess, c.hasWait) << c.line;
        EXPECT_EQ(s.waitProcess, c.wait) << c.line;
        EXPECT_EQ(s.analysisTool, c.analysis) << c.line;
        EXPECT_EQ(s.noDebugInfo, c.noDebug) << c.line;
        EXPECT_EQ(s.logMode, c.logMode) << c.line;
    }
}

TEST(CommandLineJoin, QuotesArgumentsHoldingBlanks) {
    EXPECT_EQ(mainsystem::JoinCommandLine({}), "");
    // In a switch only the value is quoted, after the "=". Quotes around the whole argument would
    // make the cutter take it for a word without a name.
    EXPECT_EQ(mainsystem::JoinCommandLine({"-C=1", "-D=/a dir/dll", "two words"}),
              "-C=1 -D=\"/a dir/dll\" \"two words\"");
    // What the join makes, the cutter takes apart again.
    CCmdLineCutter cutter;
    ASSERT_TRUE(cutter.Cut(mainsystem::JoinCommandLine({"-D=/a dir", "x y"})));
    EXPECT_EQ(cutter.GetPairs(), (CCmdLineCutter::Pairs{{"D", "/a dir"}, {"", "x y"}}));
}

TEST(Identification, ThirtyOneLowerCaseLettersAndDigits) {
    const std::string& id = mainsystem::GetIdentificationText();
    ASSERT_EQ(id.size(), 31u);
    for (char c : id) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << c;
}

TEST(IdeLink, NamesTheWindowInTheLockFolder) {
    testsupport::CTempDir dir;
    testsupport::CScopedEnv runtime("XDG_RUNTIME_DIR", dir.NativePath().c_str());
    // The window number is written as eight upper-case hexadecimal digits, filled up with zeros:
    // 0x1A2B becomes 00001A2B.
    EXPECT_EQ(mainsystem::IdeLinkPath(0x1A2B), dir.NativePath() + "/TovarIDE-00001A2B");
}

class BaseFolder : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldFolder = std::filesystem::current_path();
        m_oldGameFolder = mainsystem::GetGameFolder();
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so the process has left the temporary
        // folder by the time dir goes away.
        std::filesystem::current_path(m_oldFolder);
        mainsystem::SetGameFolder(m_oldGameFolder);
    }

    testsupport::CTempDir dir;

private:
    std::filesystem::path m_oldFolder;
    std::string m_oldGameFolder;
};

TEST_F(BaseFolder, CurrentFolderHoldingTheIniWins) {
    // An empty file is enough here: its presence decides, not its content.
    dir.WriteFile("TovarStart.ini", "");
    std::filesystem::current_path(dir.NativePath());
    ASSERT_TRUE(mainsystem::SetUpBaseFolder());
    // The game folder is held in the internal path form and the current folder in the native one,
    // so each is compared with its own form of dir.
    EXPECT_EQ(mainsystem::GetGameFolder(), dir.InternalPath());
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.NativePath()));
}

TEST_F(BaseFolder, WithoutAnyIniTheCurrentFolderStays) {
    std::filesystem::current_path(dir.NativePath());
    // Finding no ini is no failure; the set-up still succeeds and must not create one.
    ASSERT_TRUE(mainsystem::SetUpBaseFolder());
    EXPECT_EQ(mainsystem::GetGameFolder(), dir.InternalPath());
    EXPECT_FALSE(filesystem::FileExists("TovarStart.ini"));
}

class PatchModule : public BaseFolder {
protected:
    void SetUp() override {
        // This has to come first: it saves the old game folder, which the next line replaces. The
        // other way round, TearDown would restore the temporary folder.
        BaseFolder::SetUp();
        mainsystem::SetGameFolder(dir.InternalPath());
    }
    void Install(const char* builtModule, const char* name) {
        // copy_file throws when it fails, also when the target already exists, so a test cannot
        // run on without its module.
        std::filesystem::copy_file(testsupport::BuiltModule(builtModule), dir.Native(name));
    }
};

TEST_F(PatchModule, AbsentPatchLetsTheRuntimeStart) {
    // The -1 shows whether the call touched the exit code: without a patch it must stay as it was.
    int exitCode = -1;
    EXPECT_FALSE(mainsystem::RunPatchIfPresent("-C=1", exitCode));
    EXPECT_EQ(exitCode, -1);
}

TEST_F(PatchModule, PatchTakesOverWithItsExitCode) {
    Install(TOVAR_TEST_PATCH_FILE, "TovarRunPatch.so");
    int exitCode = -1;
    // True tells the caller that the patch took over, and exitCode then holds the result to end
    // with.
    EXPECT_TRUE(mainsystem::RunPatchIfPresent("-C=1", exitCode));
    EXPECT_EQ(exitCode, 42);
}

TEST_F(PatchModule, LibPrefixedPatchIsFoundToo) {
    Install(TOVAR_TEST_PATCH_FILE, "libTovarRunPatch.so");
    int exitCode = -1;
    EXPECT_TRUE(mainsystem::RunPatchIfPresent("-C=1", exitCode));
    EXPECT_EQ(exitCode, 42);
}

TEST_F(PatchModule, PatchWithoutEntryEndsWithZero) {
    Install(TOVAR_TEST_COMPONENT_FILE, "TovarRunPatch.so");
    int exitCode = -1;
    EXPECT_TRUE(mainsystem::RunPatchIfPresent("", exitCode));
    EXPECT_EQ(exitCode, 0);
}

TEST_F(PatchModule, BrokenPatchEndsWithZero) {
    // The file's presence alone holds the runtime back: even one that cannot be loaded gives true,
    // with the exit code set to 0.
    dir.WriteFile("TovarRunPatch.so", "not a shared object");
    int exitCode = -1;
    EXPECT_TRUE(mainsystem::RunPatchIfPresent("", exitCode));
    EXPECT_EQ(exitCode, 0);
}

}  // namespace
