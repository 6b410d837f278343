// #include in EX text files: relative to the including file, each file once
// per parse, and never outside the folders game data may come from.
#include <gtest/gtest.h>

#include <string>

#include "ex_text_support.h"
#include "exdata/define_factory.h"
#include "exdata/ex_text_analyser.h"
#include "exdata/parse_log.h"
#include "foundation/main_system.h"
#include "support/temp_dir.h"

namespace {

using extest::LogLine;

class EXTextIncludes : public ::testing::Test {
protected:
    void SetUp() override {
        // The game folder is global state, so the old one is kept and put back in TearDown. The
        // temporary folder takes its place and becomes the boundary that includes may not leave.
        m_oldGame = mainsystem::GetGameFolder();
        mainsystem::SetGameFolder(dir.InternalPath());
    }
    void TearDown() override { mainsystem::SetGameFolder(m_oldGame); }

    // The log and the analyser are new for each call, so files read by one parse do not count as
    // repeats in the next.
    bool Parse(const std::string& relative, std::string* log) {
        exfile::CParseLog parseLog;
        exfile::CEXTextAnalyser analyser(&parseLog);
        const bool ok = analyser.ParseFile(dir.Internal(relative), set, nullptr);
        *log = parseLog.GetText();
        return ok;
    }

    testsupport::CTempDir dir;
    exfile::CDefineDataFactory set;

private:
    std::string m_oldGame;
};

TEST_F(EXTextIncludes, NestedIncludesAreRelativeToTheIncludingFile) {
    // Four backslashes here put two in the file, and the parser reads those as one, giving
    // sub\a.txt.
    dir.WriteFile("main.txt", "#include \"sub\\\\a.txt\"\nM = 1");
    // The path is resolved from sub, where this file lies, and so reaches sub/deeper/b.txt.
    dir.WriteFile("sub/a.txt", "A = 2\n#include \"deeper/b.txt\"");
    dir.WriteFile("sub/deeper/b.txt", "B = 3");
    std::string log;
    ASSERT_TRUE(Parse("main.txt", &log)) << log;
    EXPECT_EQ(extest::Describe(set), "A = i2\nB = i3\nM = i1\n");
}

TEST_F(EXTextIncludes, RefusedIncludes) {
    dir.WriteFile("self.txt", "A = 1\n#include \"self.txt\"");
    dir.WriteFile("x.txt", "X = 1");
    dir.WriteFile("y.txt", "#include \"x.txt\"");
    // Not a cycle: x.txt is read once directly and again through y.txt, and the second time is
    // refused. The inner failure is logged first, then a line for the include in twice.txt that
    // led to it.
    dir.WriteFile("twice.txt", "#include \"x.txt\"\n#include \"y.txt\"");
    dir.WriteFile("missing.txt", "#include \"none.txt\"");
    dir.WriteFile("folder.txt", "#include \"sub\"");
    dir.MakeFolder("sub");
    dir.WriteFile("up.txt", "#include \"..\\\\outside.txt\"");
    dir.WriteFile("rooted.txt", "#include \"/etc/hostname\"");
    dir.WriteFile("number.txt", "#include 5");
    // Nothing follows the directive, so the expected message has no line or word to quote.
    dir.WriteFile("last.txt", "A = 1\n#include");
    const std::string failed = "#includの反映に失敗しました";
    const struct {
        const char* file;
        std::string log;
    } cases[] = {
        {"self.txt", LogLine(2, "self.txt", "#includの再帰宣言が検出されました")},
        {"twice.txt", LogLine(1, "x.txt", "#includの再帰宣言が検出されました") + LogLine(2, "y.txt", failed)},
        {"missing.txt", LogLine(1, "none.txt", "#includに指定された文件が存在しません")},
        {"folder.txt", LogLine(1, "sub", "#includに指定された文件が存在しません")},
        {"up.txt", LogLine(1, "..\\outside.txt", "#includに指定された文件はゲームのデータフォルダの外を指しています")},
        {"rooted.txt", LogLine(1, "/etc/hostname", "#includに指定された文件はゲームのデータフォルダの外を指しています")},
        {"number.txt", LogLine(1, "5", "#includの次は 必ず字符串を記述してください")},
        {"last.txt", extest::PlainLine("#includの次は 必ず字符串を記述してください")},
    };
    for (const auto& c : cases) {
        std::string log;
        EXPECT_FALSE(Parse(c.file, &log)) << c.file;
        EXPECT_EQ(log, c.log) << c.file;
    }
}

TEST_F(EXTextIncludes, LongChainsStopAtTheDepthBound) {
    // Each of chain0 to chain39 includes the next, and chain40 holds the only definition.
    for (int i = 0; i < 40; ++i)
        dir.WriteFile("chain" + std::to_string(i) + ".txt", "#include \"chain" + std::to_string(i + 1) + ".txt\"");
    dir.WriteFile("chain40.txt", "A = 1");
    std::string log;
    EXPECT_FALSE(Parse("chain0.txt", &log));
    // Files chain0 to chain31 fill the 32 allowed levels, so chain32 is the first refused. Only
    // the start of the log is compared, since rfind at position 0 tests for a prefix.
    EXPECT_EQ(log.rfind(LogLine(1, "chain32.txt", "#includの階層が深すぎます"), 0), 0u) << log;

    // From chain9 the chain is 32 files, the one parsed first among them,
    // and loads; from chain8 it is one more.
    for (const int first : {9, 8}) {
        exfile::CParseLog parseLog;
        exfile::CEXTextAnalyser analyser(&parseLog);
        exfile::CDefineDataFactory chain;
        const bool fits = first == 9;
        EXPECT_EQ(analyser.ParseFile(dir.Internal("chain" + std::to_string(first) + ".txt"), chain, nullptr), fits)
            << first;
        // The definition sits in the last file, so it appears only if the whole chain was read.
        EXPECT_EQ(extest::Describe(chain), fits ? "A = i1\n" : "") << first;
        if (!fits) {
            EXPECT_EQ(parseLog.GetText().rfind(LogLine(1, "chain40.txt", "#includの階層が深すぎます"), 0), 0u)
                << parseLog.GetText();
        }
    }
}

}  // namespace
