#include "shell/ini_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "support/notice_capture.h"
#include "support/temp_dir.h"

namespace {

using Strings = std::vector<std::string>;
using messages::Id;

// The notice a failure shows, formatted as the runtime formats it.
std::string Notice(Id id, const std::string& a, const std::string& b = {}) {
    return common::Format(messages::Text(id), a, b);
}

std::string SyntaxError(const std::string& path) { return Notice(Id::IniSyntaxError, path); }

// A game folder holding the ini files of one test; every notice shown is
// captured.
class IniFileTest : public ::testing::Test {
protected:
    IniFileTest() : m_oldGameFolder(mainsystem::GetGameFolder()) { mainsystem::SetGameFolder(dir.InternalPath()); }
    ~IniFileTest() override { mainsystem::SetGameFolder(m_oldGameFolder); }

    // Loads TovarStart.ini with the given bytes.
    bool LoadStart(const std::string& text) {
        dir.WriteFile("TovarStart.ini", text);
        return ini.Load("TovarStart.ini");
    }
    // The log lines go to the log for the rest of the test.
    void CaptureLog(testsupport::CFakeOutputLog& log) {
        notices.System().Register(kIID_IOutputLog, static_cast<IOutputLog*>(&log));
        ResetOutputLog();
    }
    Strings Dlls() {
        Strings out;
        for (int i = 0; ini.GetLoadDLL(i); ++i) out.push_back(ini.GetLoadDLL(i));
        return out;
    }

    testsupport::CTempDir dir;
    testsupport::CNoticeCapture notices;
    startup::CIniFile ini;

private:
    std::string m_oldGameFolder;
};

TEST_F(IniFileTest, FilesWithoutKeysKeepEveryDefault) {
    const Strings texts = {"", " \t\r\n\x7f", "; only a comment", "// one\n; two\n", "; no line feed at the end"};
    for (const std::string& text : texts) {
        startup::CIniFile fresh;
        dir.WriteFile("TovarStart.ini", text);
        EXPECT_TRUE(fresh.Load("TovarStart.ini")) << text;
        EXPECT_EQ(fresh.GetIniFileVersion(), 1);
        EXPECT_STREQ(fresh.GetGameName(), "");
        EXPECT_STREQ(fresh.GetRegName(), "");
        EXPECT_STREQ(fresh.GetCodeName(), "code.ain");
        EXPECT_EQ(fresh.GetBootName(), "Vant0Mutex");
        EXPECT_STREQ(fresh.GetDLLFolder(), "DLL");
        EXPECT_STREQ(fresh.GetSaveFolder(), "SaveData");
        EXPECT_EQ(fresh.GetLoadDLL(0), nullptr);
        EXPECT_FALSE(fresh.IsUseJoypad());
    }
    EXPECT_TRUE(notices.Notices().empty());
}

TEST_F(IniFileTest, EveryKeyInAnyOrder) {
    ASSERT_TRUE(LoadStart(R"(SaveFolder = "Save.Data" // a quoted value may hold a dot
IniFileVersion=3 GameName=Demo RegName="Reg\Name"
CodeName = "game.ain"  BootName = DemoMutex ; comments end at the line feed
DLL = Plugins UseJoypad = true
ViewWidth = 1920 ViewHeight = 1080 SubViewWidth = 640 SubViewHeight = 480
MainVM = 1 UseCD = 0 MsgSkipName = "x.msk" ShowSoundSettingMenu = true
MainSurfaceBpp = 32 DefaultVolumeRate = 0.5 VolumeValancer[1] = 10, 20 VolumeValancer[2] = 5
)"));
    EXPECT_TRUE(notices.Notices().empty());
    EXPECT_EQ(ini.GetIniFileVersion(), 3);
    EXPECT_STREQ(ini.GetGameName(), "Demo");
    EXPECT_STREQ(ini.GetRegName(), "Reg\\Name");
    EXPECT_STREQ(ini.GetCodeName(), "game.ain");
    EXPECT_EQ(ini.GetBootName(), "DemoMutex");
    EXPECT_STREQ(ini.GetDLLFolder(), "Plugins");
    EXPECT_STREQ(ini.GetSaveFolder(), "Save.Data");
    EXPECT_TRUE(ini.IsUseJoypad());
    // Whatever the file says, the picture is 1280 by 720.
    EXPECT_EQ(ini.GetViewWidth(), 1280);
    EXPECT_EQ(ini.GetViewHeight(), 720);
    EXPECT_EQ(ini.GetSubViewWidth(), 1280);
    EXPECT_EQ(ini.GetSubViewHeight(), 720);
    // Both interfaces are the same object.
    IVant0Ini* base = &ini;
    EXPECT_EQ(static_cast<IVant0Ini2*>(base), &ini);
}

struct SIniCase {
    const char* text;
    bool loads;
    Strings notices;
};

TEST_F(IniFileTest, EdgeCases) {
    const std::string start = "TovarStart.ini";
    const SIniCase cases[] = {
        {"ViewWidth = 1920", true, {}},
        {"ViewWidth = wide", false, {SyntaxError(start)}},
        {"ViewWidth = -", false, {SyntaxError(start)}},
        {"ViewWidth = 99999999999", false, {SyntaxError(start)}},
        {"ViewWidth", false, {SyntaxError(start)}},
        {"ViewWidth 5", false, {SyntaxError(start)}},
        {"GameName = My_Game", false, {Notice(Id::IniParseFailed, start)}},
        {"GameName = \"unterminated", false, {SyntaxError(start)}},
        {"GameName = Demo.ain", false, {Notice(Id::IniParseFailed, start)}},
        {"gamename = x", true, {Notice(Id::IniUnknownSymbol, "gamename"), Notice(Id::IniUnknownSymbol, "="),
                                Notice(Id::IniUnknownSymbol, "x")}},
        {"Foo = 1\nGameName = After", true,
         {Notice(Id::IniUnknownSymbol, "Foo"), Notice(Id::IniUnknownSymbol, "="), Notice(Id::IniUnknownSymbol, "1")}},
        {"/ GameName = X", false, {Notice(Id::IniParseFailed, start)}},
        {"VolumeValancer[1] = 10,", false, {SyntaxError(start)}},
        {"VolumeValancer 1", false, {SyntaxError(start)}},
    };
    for (const SIniCase& c : cases) {
        startup::CIniFile fresh;
        notices.Clear();
        dir.WriteFile("TovarStart.ini", c.text);
        EXPECT_EQ(fresh.Load("TovarStart.ini"), c.loads) << c.text;
        EXPECT_EQ(notices.Notices(), c.notices) << c.text;
    }
}

// The notices name only the file; the log says where the reading stopped
// and what was needed there.
TEST_F(IniFileTest, AFailureLogsItsLineColumnAndWhatWasNeeded) {
    testsupport::CFakeOutputLog log;
    CaptureLog(log);
    const std::string start = "TovarStart.ini";
    const struct {
        std::string text;
        std::string notice;
        std::string logged;
    } cases[] = {
        {"GameName = \"G\"\nViewWidth = wide\n", SyntaxError(start),
         "line 2, column 13: ViewWidth needs a number that fits an int, found 'wide'"},
        {"ViewWidth 5", SyntaxError(start), "line 1, column 11: ViewWidth needs '=', found '5'"},
        {"\n\nCodeName =", SyntaxError(start),
         "line 3, column 11: CodeName needs a value after '=', found the end of the file"},
        {"GameName = My_Game", Notice(Id::IniParseFailed, start),
         "line 1, column 14: '_' begins no name, number, quoted text or one of , = [ ] { }"},
        // A two-byte character is one column.
        {"GameName = \"\x82\xA0\" \x81\x40", Notice(Id::IniParseFailed, start),
         "line 1, column 16: the byte 0x81 begins no name, number, quoted text or one of , = [ ] { }"},
        // An open quote stops at its line's end instead of taking the next
        // line into the value (and no '?' for the line feed in the log).
        {"GameName = \"E2EGame\nBootName = \"Boot\"\n", SyntaxError(start),
         "line 1, column 12: the quoted text is not closed on its line"},
        {"GameName = \"E2EGame\r\nBootName = \"Boot\"\r\n", SyntaxError(start),
         "line 1, column 12: the quoted text is not closed on its line"},
        {"VolumeValancer[1] = 10,", SyntaxError(start),
         "line 1, column 24: VolumeValancer needs a value after ',', found the end of the file"},
        {"LoadDLL = [", SyntaxError(start), "line 1, column 11: LoadDLL needs '{', found '['"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        startup::CIniFile fresh;
        notices.Clear();
        log.texts.clear();
        dir.WriteFile("TovarStart.ini", c.text);
        EXPECT_FALSE(fresh.Load("TovarStart.ini"));
        EXPECT_EQ(notices.Notices(), Strings{c.notice});
        ASSERT_EQ(log.texts.size(), 1u);
        EXPECT_EQ(log.texts[0], "TovarStart.ini: " + c.logged + "\n");
    }
    // A missing comma and an include that fails: the log adds the place to
    // the notices that name the token and the file.
    log.texts.clear();
    dir.WriteFile("TovarStart.ini", "LoadDLL = { \"A.dll\"\n  \"B.dll\" }");
    EXPECT_FALSE(startup::CIniFile().Load("TovarStart.ini"));
    EXPECT_EQ(log.texts, Strings{"TovarStart.ini: line 2, column 3: LoadDLL needs ',' between its items, found 'B.dll'\n"});
    log.texts.clear();
    dir.WriteFile("TovarStart.ini", "LoadDLL = { \"Extra.inc\" }");
    dir.WriteFile("Extra.inc", "UseJoypad");
    EXPECT_FALSE(startup::CIniFile().Load("TovarStart.ini"));
    EXPECT_EQ(log.texts, (Strings{"Extra.inc: line 1, column 10: UseJoypad needs '=', found the end of the file\n",
                                  "TovarStart.ini: line 1, column 13: the included file 'Extra.inc' does not load\n"}));
    ResetOutputLog();
}

TEST_F(IniFileTest, ValuesReadBeforeAFailureStay) {
    EXPECT_FALSE(LoadStart("GameName = My_Game\nCodeName = \"never.ain\""));
    EXPECT_STREQ(ini.GetGameName(), "My");
    EXPECT_STREQ(ini.GetCodeName(), "code.ain");
    EXPECT_EQ(notices.Notices(), Strings{Notice(Id::IniParseFailed, "TovarStart.ini")});
}

TEST_F(IniFileTest, NumbersAndFlags) {
    ASSERT_TRUE(LoadStart("IniFileVersion = 12.5"));
    EXPECT_EQ(ini.GetIniFileVersion(), 12);
    ASSERT_TRUE(LoadStart("IniFileVersion = \" -7\""));
    EXPECT_EQ(ini.GetIniFileVersion(), -7);
    ASSERT_TRUE(LoadStart("UseJoypad = TRUE"));
    EXPECT_FALSE(ini.IsUseJoypad());
    ASSERT_TRUE(LoadStart("UseJoypad = \"true\""));
    EXPECT_TRUE(ini.IsUseJoypad());
    ASSERT_TRUE(LoadStart("UseJoypad = 1"));
    EXPECT_FALSE(ini.IsUseJoypad());
    ASSERT_TRUE(LoadStart("UseJoypad = true"));
    EXPECT_TRUE(ini.IsUseJoypad());
}

TEST_F(IniFileTest, TwoByteCharactersStayWhole) {
    // In quotes a lead byte takes the next byte along, even a quote or a
    // backslash; in a comment it takes the line feed along.
    const std::string name = "\x81\x5c\x82\x22x";
    ASSERT_TRUE(LoadStart("GameName = \"" + name + "\"\n; \x81\nCodeName = \"hidden.ain\"\nRegName = R"));
    EXPECT_EQ(std::string(ini.GetGameName()), name);
    EXPECT_STREQ(ini.GetCodeName(), "code.ain");
    EXPECT_STREQ(ini.GetRegName(), "R");
    // Outside quotes such a byte is no token.
    EXPECT_FALSE(LoadStart("GameName = \x81\x40"));
    EXPECT_EQ(notices.Notices(), Strings{SyntaxError("TovarStart.ini")});
}

// A misspelt key keeps its notice a token and the reading goes on; the log
// says once, for each run of tokens no key took, where it begins.
TEST_F(IniFileTest, AnUnknownKeyIsLoggedOnceWithItsLineAndColumn) {
    testsupport::CFakeOutputLog log;
    CaptureLog(log);
    const std::string path = "TovarStart.ini";
    const struct {
        std::string text;
        size_t notices;
        Strings logged;
    } cases[] = {
        {"GameName = \"G\"\n  CodeNmae = \"code.ain\"\nBootName = \"B\"\n", 3,
         {"line 2, column 3: 'CodeNmae'"}},
        {"Foo = 1 Bar = 2\n", 6, {"line 1, column 1: 'Foo'"}},
        {"Foo = 1\nGameName = \"G\"\n\x82\xA0X = 2\n", 3, {"line 1, column 1: 'Foo'"}},
        {"Foo = 1\nGameName = \"G\"\n\"\x82\xA0\" Bar\n", 5,
         {"line 1, column 1: 'Foo'", "line 3, column 1: '\x82\xA0'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        startup::CIniFile fresh;
        notices.Clear();
        log.texts.clear();
        dir.WriteFile("TovarStart.ini", c.text);
        const bool loaded = fresh.Load("TovarStart.ini");
        EXPECT_EQ(notices.Notices().size(), loaded ? c.notices : c.notices + 1);
        ASSERT_EQ(log.texts.size(), c.logged.size() + (loaded ? 0 : 1));
        for (size_t i = 0; i < c.logged.size(); ++i) {
            EXPECT_EQ(log.texts[i].rfind(path + ": " + c.logged[i] + " is no key this file may hold", 0), 0u)
                << log.texts[i];
        }
    }
    ResetOutputLog();
}

// Where a walk from the file's first byte puts a position: a line feed
// begins a line, a two-byte character is one column.
std::string WalkedPosition(const std::string& text, size_t at) {
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < at;) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
            ++i;
            continue;
        }
        ++column;
        const auto c = static_cast<unsigned char>(text[i]);
        i = c >= 0x81 && c <= 0xFE ? std::min(i + 2, text.size()) : i + 1;
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Every run of unknown tokens names where it begins as a walk from the first
// byte would, however many runs come before it and whatever lines, two-byte
// characters and comments lie between them.
TEST_F(IniFileTest, EveryRunOfUnknownTokensIsLoggedWhereAWalkFromTheStartPutsIt) {
    testsupport::CFakeOutputLog log;
    CaptureLog(log);
    const std::string path = "TovarStart.ini";
    const struct {
        std::string text;
        std::vector<std::string> runs;  // each run's first token, as written
    } cases[] = {
        {"Foo = 1 GameName = \"G\" Bar\r\nBaz DLL = \"\x82\xA0\" Qux", {"Foo", "Bar", "Qux"}},
        {"; \x82\xA0\x82\n GameName = \"a\"\n  x DLL=a\nx DLL=a\n\n\n   y z DLL=a x", {"x", "x", "y", "x"}},
        {"a RegName=\"\x82\xA0\x82\xA0\" b RegName=\"\" // \x82\xA0\n\tc", {"a", "b", "c"}},
        {"x\nDLL=a\n" + std::string(300, ' ') + "x DLL=a x\n\n" + std::string(40, '\n') + "x", {"x", "x", "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        startup::CIniFile fresh;
        log.texts.clear();
        dir.WriteFile("TovarStart.ini", c.text);
        EXPECT_TRUE(fresh.Load("TovarStart.ini"));
        Strings expected;
        size_t from = 0;
        for (const std::string& run : c.runs) {
            // The run's token stands alone: it is looked for with what ends it.
            size_t at = from;
            for (;; ++at) {
                at = c.text.find(run, at);
                ASSERT_NE(at, std::string::npos);
                const size_t end = at + run.size();
                const bool before = at == 0 || c.text[at - 1] == ' ' || c.text[at - 1] == '\n' || c.text[at - 1] == '\t';
                if (before && (end == c.text.size() || c.text[end] == ' ' || c.text[end] == '\n' || c.text[end] == '\r'))
                    break;
            }
            expected.push_back(path + ": " + WalkedPosition(c.text, at) + ": '" + run + "'");
            from = at + run.size();
        }
        ASSERT_EQ(log.texts.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(log.texts[i].rfind(expected[i] + " is no key", 0), 0u) << log.texts[i] << " / " << expected[i];
    }
    ResetOutputLog();
}

// Both become folders: below the documents folder, and below that.
TEST_F(IniFileTest, GameAndSaveFolderNamesBecomePlainNamesBelowTheirFolder) {
    testsupport::CFakeOutputLog log;
    CaptureLog(log);
    const struct {
        std::string value;
        std::string plain;
    } cases[] = {
        {"Demo", "Demo"},
        {"Maker\\Demo 2", "Maker\\Demo 2"},
        {"Maker/Demo: Extra", "Maker/Demo: Extra"},
        {"\x81\x5c..", "\x81\x5c.."},  // one name: the backslash is a trail byte
        {"../..", ""},
        {"..\\..\\..\\..\\..\\..\\..\\..\\..\\", ""},
        {"/home/user", "home/user"},
        {"\\\\server\\share", "server\\share"},
        {"C:\\Games\\X", "Games\\X"},
        {"c:Games", "Games"},
        {"a\\..\\b/./c", "a\\b/c"},
        {"Tab\tName\x01\x7f", "TabName"},
    };
    size_t changed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        startup::CIniFile fresh;
        dir.WriteFile("TovarStart.ini", "GameName = \"" + c.value + "\"\nSaveFolder = \"" + c.value + "\"\n");
        ASSERT_TRUE(fresh.Load("TovarStart.ini"));
        EXPECT_EQ(std::string(fresh.GetGameName()), c.plain);
        EXPECT_EQ(std::string(fresh.GetSaveFolder()), c.plain);
        if (c.plain != c.value) changed += 2;
        ASSERT_EQ(log.texts.size(), changed) << "each change is logged";
        if (changed > 0) {
            EXPECT_NE(log.texts.back().find("SaveFolder"), std::string::npos) << log.texts.back();
        }
    }
    EXPECT_TRUE(notices.Notices().empty());
    ResetOutputLog();
}

TEST_F(IniFileTest, TokensHaveALengthLimit) {
    const std::string longest(12287, 'a');
    ASSERT_TRUE(LoadStart("GameName = \"" + longest + "\""));
    EXPECT_EQ(std::string(ini.GetGameName()), longest);
    EXPECT_TRUE(notices.Notices().empty());

    EXPECT_FALSE(LoadStart("GameName = \"" + longest + "b\""));
    EXPECT_EQ(std::string(ini.GetGameName()), longest);
    // As a key, too: the file cannot be read on.
    EXPECT_FALSE(LoadStart(longest + "b = 1"));
    EXPECT_EQ(notices.Notices(), (Strings{SyntaxError("TovarStart.ini"), SyntaxError("TovarStart.ini")}));
}

TEST_F(IniFileTest, ComponentListsAppendInOrder) {
    ASSERT_TRUE(LoadStart(
        "LoadDLL = { \"A.dll\", \"B.dll\" }\nLoadDLL = {}\nLoadDLL = {\"C.dll\",}\nLoadDLL = {Plain, \"D\\\\E.dll\"}"));
    EXPECT_EQ(Dlls(), (Strings{"A.dll", "B.dll", "C.dll", "Plain", "D\\\\E.dll"}));
    EXPECT_EQ(ini.GetLoadDLL(-1), nullptr);
    EXPECT_EQ(ini.GetLoadDLL(5), nullptr);
    EXPECT_TRUE(notices.Notices().empty());
}

TEST_F(IniFileTest, ComponentListEdgeCases) {
    const std::string start = "TovarStart.ini";
    struct SListCase {
        const char* text;
        bool loads;
        Strings dlls;
        Strings notices;
    };
    const SListCase cases[] = {
        {"LoadDLL = {\"A.dll\" \"B.dll\"}", false, {"A.dll"}, {Notice(Id::IniMissingComma, start, "B.dll"), SyntaxError(start)}},
        {"LoadDLL = \"A.dll\"", false, {}, {SyntaxError(start)}},
        {"LoadDLL { \"A.dll\" }", false, {}, {SyntaxError(start)}},
        // The file may end inside the list.
        {"LoadDLL = { \"A.dll\",", true, {"A.dll"}, {}},
        {"LoadDLL = { \"A.dll\"", true, {"A.dll"}, {}},
        {"LoadDLL = { \"A.dll\", _", false, {"A.dll"}, {Notice(Id::IniParseFailed, start)}},
        {"LoadDLL = {\"Extra.inn\"}", true, {}, {}},
        {"LoadDLL = {\"Extra.inc\"}", false, {}, {Notice(Id::IniReadFailed, "Extra.inc"), SyntaxError(start)}},
        {"LoadDLL = {\"Extra.INC\"}", false, {}, {Notice(Id::IniReadFailed, "Extra.INC"), SyntaxError(start)}},
    };
    for (const SListCase& c : cases) {
        startup::CIniFile fresh;
        notices.Clear();
        dir.WriteFile("TovarStart.ini", c.text);
        EXPECT_EQ(fresh.Load("TovarStart.ini"), c.loads) << c.text;
        Strings dlls;
        for (int i = 0; fresh.GetLoadDLL(i); ++i) dlls.push_back(fresh.GetLoadDLL(i));
        EXPECT_EQ(dlls, c.dlls) << c.text;
        EXPECT_EQ(notices.Notices(), c.notices) << c.text;
    }
}

TEST_F(IniFileTest, IncludesResolveAgainstTheGameFolder) {
    // An include inside a sub-folder still names its own includes from the
    // game folder; a folder named like an optional include is no file.
    dir.WriteFile("sub/First.inc", "GameName = Included\nLoadDLL = {\"Second.inn\", \"B.dll\"}");
    dir.WriteFile("Second.inn", "LoadDLL = {\"Nested.dll\"}\nCodeName = \"second.ain\"");
    dir.MakeFolder("Folder.inn");
    ASSERT_TRUE(LoadStart("LoadDLL = {\"A.dll\", \"sub\\First.inc\", \"Folder.inn\", \"C.dll\"}\nRegName = Last"));
    EXPECT_TRUE(notices.Notices().empty());
    EXPECT_EQ(Dlls(), (Strings{"A.dll", "Nested.dll", "B.dll", "C.dll"}));
    EXPECT_STREQ(ini.GetGameName(), "Included");
    EXPECT_STREQ(ini.GetCodeName(), "second.ain");
    EXPECT_STREQ(ini.GetRegName(), "Last");
}

TEST_F(IniFileTest, FailingIncludesFailEveryEnclosingFile) {
    dir.WriteFile("Outer.inc", "LoadDLL = {\"Inner.inn\"}");
    dir.WriteFile("Inner.inn", "GameName = Bad_Name");
    EXPECT_FALSE(LoadStart("LoadDLL = {\"Outer.inc\"}"));
    EXPECT_EQ(notices.Notices(), (Strings{Notice(Id::IniParseFailed, "Inner.inn"), SyntaxError("Outer.inc"),
                                          SyntaxError("TovarStart.ini")}));
}

TEST_F(IniFileTest, IncludeCyclesAreRefused) {
    // Back to a file still being loaded, named in another case.
    dir.WriteFile("Loop.inc", "LoadDLL = {\"Back.inc\"}");
    dir.WriteFile("Back.inc", "LoadDLL = {\"LOOP.INC\"}");
    dir.WriteFile("Self.inc", "LoadDLL = {\"Self.inc\"}");
    EXPECT_FALSE(LoadStart("LoadDLL = {\"Loop.inc\"}"));
    EXPECT_EQ(notices.Notices(), (Strings{SyntaxError("LOOP.INC"), SyntaxError("Back.inc"), SyntaxError("Loop.inc"),
                                          SyntaxError("TovarStart.ini")}));
    notices.Clear();
    EXPECT_FALSE(LoadStart("LoadDLL = {\"Self.inc\"}"));
    EXPECT_EQ(notices.Notices(),
              (Strings{SyntaxError("Self.inc"), SyntaxError("Self.inc"), SyntaxError("TovarStart.ini")}));

    // A file included twice side by side is no cycle.
    notices.Clear();
    dir.WriteFile("Twice.inc", "LoadDLL = {\"T.dll\"}");
    startup::CIniFile fresh;
    dir.WriteFile("TovarStart.ini", "LoadDLL = {\"Twice.inc\", \"Twice.inc\"}");
    EXPECT_TRUE(fresh.Load("TovarStart.ini"));
    EXPECT_STREQ(fresh.GetLoadDLL(1), "T.dll");
    EXPECT_TRUE(notices.Notices().empty());
}

TEST_F(IniFileTest, IncludesNestOnlySoDeep) {
    // Each file includes the next: a chain of distinct files that only ends
    // far too deep is refused like a cycle.
    for (int i = 0; i < 40; ++i)
        dir.WriteFile("n" + std::to_string(i) + ".inc", "LoadDLL = {\"n" + std::to_string(i + 1) + ".inc\"}");
    dir.WriteFile("n40.inc", "");
    EXPECT_FALSE(LoadStart("LoadDLL = {\"n0.inc\"}"));
    const Strings shown = notices.Notices();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), SyntaxError("n15.inc"));
    EXPECT_EQ(shown.back(), SyntaxError("TovarStart.ini"));

    // A wide tree of includes that would read the same files over and over
    // stops too.
    notices.Clear();
    for (int i = 0; i < 12; ++i) {
        const std::string next = "w" + std::to_string(i + 1) + ".inc";
        dir.WriteFile("w" + std::to_string(i) + ".inc", "LoadDLL = {\"" + next + "\", \"" + next + "\"}");
    }
    dir.WriteFile("w12.inc", "");
    startup::CIniFile fresh;
    dir.WriteFile("TovarStart.ini", "LoadDLL = {\"w0.inc\"}");
    EXPECT_FALSE(fresh.Load("TovarStart.ini"));
    EXPECT_EQ(notices.Notices().back(), SyntaxError("TovarStart.ini"));
}

// The files of one load, an include each time it is named, hold at most
// 4 MiB together: the one that would pass it is not read, named in the log,
// and fails every file around it; the next load starts afresh.
TEST_F(IniFileTest, TheFilesOfALoadHoldAtMostFourMiBTogether) {
    testsupport::CFakeOutputLog log;
    CaptureLog(log);
    constexpr size_t kLoadBytes = 4u << 20;
    const std::string start = "LoadDLL = {\"a.inc\", \"a.inc\", \"a.inc\", \"a.inc\"}\n";
    const std::string names = "LoadDLL = {m}\n;";
    const size_t fitting = (kLoadBytes - start.size()) / 4;
    const struct {
        size_t includeBytes;
        int loads;  // of the same ini, one after the other
        bool loaded;
        Strings dlls;
        Strings logged;
    } cases[] = {
        {fitting, 2, true, Strings(8, "m"), {}},
        {fitting + 1, 1, false, Strings(3, "m"),
         {"a.inc: its " + std::to_string(fitting + 1) + " bytes after the " +
          std::to_string(start.size() + 3 * (fitting + 1)) +
          " this load has read pass the 4194304 the files of a load may hold together; not read"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.includeBytes);
        startup::CIniFile fresh;
        notices.Clear();
        log.texts.clear();
        dir.WriteFile("a.inc", names + std::string(c.includeBytes - names.size(), 'x'));
        dir.WriteFile("TovarStart.ini", start);
        for (int i = 0; i < c.loads; ++i) EXPECT_EQ(fresh.Load("TovarStart.ini"), c.loaded) << i;
        Strings dlls;
        for (int i = 0; fresh.GetLoadDLL(i); ++i) dlls.push_back(fresh.GetLoadDLL(i));
        EXPECT_EQ(dlls, c.dlls);
        Strings logged;
        for (const std::string& line : log.texts)
            if (line.find("may hold together") != std::string::npos) logged.push_back(line);
        ASSERT_EQ(logged.size(), c.logged.size());
        for (size_t i = 0; i < logged.size(); ++i) EXPECT_EQ(logged[i], c.logged[i] + "\n");
        if (!c.loaded)
            EXPECT_EQ(notices.Notices(), (Strings{Notice(Id::IniReadFailed, "a.inc"), SyntaxError("TovarStart.ini")}));
    }
    ResetOutputLog();
}

TEST_F(IniFileTest, MissingFileFails) {
    EXPECT_FALSE(ini.Load("TovarStart.ini"));
    dir.MakeFolder("Folder.ini");
    EXPECT_FALSE(ini.Load("Folder.ini"));
    EXPECT_EQ(notices.Notices(),
              (Strings{Notice(Id::IniReadFailed, "TovarStart.ini"), Notice(Id::IniReadFailed, "Folder.ini")}));
}

}  // namespace
