// EX text to definitions: values and expressions, arrays, tables, trees and
// partial pieces, with the exact parse-log lines of each refusal.
#include <gtest/gtest.h>

#include <string>

#include "ex_text_support.h"
#include "exdata/ex_binary_analyser.h"
#include "exdata/define_data.h"
#include "exdata/define_table.h"
#include "exdata/define_tree.h"
#include "exdata/ex_text_analyser.h"
#include "exdata/parse_log.h"
#include "foundation/strings.h"
#include "tools/ex/ex_text_quote.h"

namespace {

using extest::Describe;
using extest::LogLine;
using extest::PlainLine;
using extest::SParsed;

struct SParseCase {
    const char* name;
    std::string text;
    // The set described, when the text parses.
    std::string set;
};

// EXPECT is used and not ASSERT, so a failing case still prints its log and its set, and the
// caller's loop goes on. Describe marks types, so i2 against f2 is a mismatch though the numbers
// agree.
void ExpectParses(const SParseCase& c) {
    SParsed parsed;
    extest::ParseInto(c.text, parsed);
    EXPECT_TRUE(parsed.ok) << c.name << "\n" << parsed.log;
    EXPECT_EQ(parsed.log, "") << c.name;
    EXPECT_EQ(Describe(parsed.set), c.set) << c.name;
}

// A text that has to be refused, with the entire log it leaves. Lines stand in the order logged:
// the cause comes before the line for the definition that contains it.
struct SFailure {
    const char* name;
    std::string text;
    std::string log;
};

// Does not look at the set, which may still hold what was read before the refusal; a test that
// cares checks it itself.
void ExpectFails(const SFailure& c) {
    SParsed parsed;
    extest::ParseInto(c.text, parsed);
    EXPECT_FALSE(parsed.ok) << c.name;
    EXPECT_EQ(parsed.log, c.log) << c.name;
}

// The fixtures' quoting of the paths and names they write into EX text: a
// path as the runtime writes it (a folder "newcomer" after a backslash),
// with a quote and a space, and a character whose second byte is a
// backslash, read back as written.
TEST(EXTextValues, QuotedFixtureTextReadsBackAsWritten) {
    for (const std::string& text : {std::string("\\work\\odd \"name\"\\newcomer\\editor.sh"), std::string("a\nb"),
                                    std::string("\\\\server\\"), std::string("\\\x83\x5C\\newcomer"), std::string()}) {
        SCOPED_TRACE(text);
        SParsed parsed;
        extest::ParseInto("P = " + extools::QuotedEXText(text) + "\n", parsed);
        EXPECT_TRUE(parsed.ok) << parsed.log;
        // Describe puts quotes around a string without escaping it, so the expected side is the
        // raw text between two quotes.
        EXPECT_EQ(Describe(parsed.set), "P = s\"" + text + "\"\n");
    }
}

TEST(EXTextValues, ExpressionsCastsAndDecibels) {
    // A remainder takes the sign of the left operand: 7 % -2 is 1, -7 % 2 is -1. A shift count
    // keeps its low five bits, so 1 << 33 is 1 << 1 = 2. 2 - 3 - 4 groups from the left to -5.
    // Ints wrap at 32 bits: 2147483647 + 1 becomes -2147483648. A decibel value n becomes
    // 10^(n/20), so -6db is 0.501187; 3db stops at 1 and -100db is 0.
    const SParseCase cases[] = {
        {"int division", "A = (10 / 4)", "A = i2\n"},
        {"float division", "A = (10.0 / 4)", "A = f2.5\n"},
        {"remainders", "A = [(7 % -2), (-7 % 2)]", "A = [i1, i-1]\n"},
        {"shift count masked", "A = [(1 << 33), (-8 >> 1)]", "A = [i2, i-4]\n"},
        {"precedence", "A = [(1 + 2 * 3), (1 | 2 & 3), ((1 + 2) * 3), (2 - 3 - 4)]", "A = [i7, i3, i9, i-5]\n"},
        {"negation after an operator", "A = [(2 * -3), (-(1 + 1)), (4 - -1), (~0)]", "A = [i-6, i-2, i5, i-1]\n"},
        {"cast inside an expression", "A = [(int 2.9), (float 3 / 2), -int 2.9]", "A = [i2, f1.5, i-2]\n"},
        {"wrapping", "A = [(2147483647 + 1), (-2147483648 / -1), (-2147483648 % -1), -2147483648]",
         "A = [i-2147483648, i-2147483648, i0, i-2147483648]\n"},
        {"decibels", "A = [-6db, 0 db, -100db, 3db, -6.0db]", "A = [f0.501187205, f1, f0, f1, f0.501187205]\n"},
        {"true false and hex", "A = [true, false, 0x10, +5]", "A = [i1, i0, i16, i5]\n"},
        {"float suffix and sign", "A = -1.5f", "A = f-1.5\n"},
        {"strings and names with spaces", "\"a name\" = \"v\\\"q\"", "a name = s\"v\"q\"\n"},
        {"directives only", "#EX\n#gamename \"Game\"\n#EOF", ""},
        {"values one per line", "A = 1\nB = \"x\"\nC = 2.5", "A = i1\nB = s\"x\"\nC = f2.5\n"},
        {"array with trailing comma", "A = [1, \"b\", 2.5,]", "A = [i1, s\"b\", f2.5]\n"},
    };
    for (const SParseCase& c : cases) ExpectParses(c);
}

TEST(EXTextValues, RefusedValuesAndStatements) {
    // A fault inside a value leaves two lines, the cause and then A, whose value failed; a fault
    // in the statement itself, such as a duplicate name, leaves one. For the #include in memory
    // the quoted file name ends up read as a definition name and is refused for its full stop.
    const SFailure cases[] = {
        {"sign at the end", "A = -", PlainLine("符号のみは定義できません") + LogLine(1, "A", "定義の解析に失敗しました")},
        {"string cast", "A = string 1",
         LogLine(1, "string", "【string】【key】への明示的型変換は行えません") + LogLine(1, "A", "定義の解析に失敗しました")},
        {"cast at the end", "A = int",
         LogLine(1, "int", "型のみは定義できません") + LogLine(1, "A", "定義の解析に失敗しました")},
        {"single less-than", "A = (1 < 2)",
         LogLine(1, ")", "式の計算に失敗しました") + LogLine(1, "A", "定義の解析に失敗しました")},
        {"division by zero", "A = (1 / 0)",
         LogLine(1, ")", "式の計算に失敗しました") + LogLine(1, "A", "定義の解析に失敗しました")},
        {"unclosed expression", "A = (1 +",
         LogLine(1, "(", "式の構文が正しく有ません") + LogLine(1, "A", "定義の解析に失敗しました")},
        {"identifier as value", "A = B",
         LogLine(1, "B", "定義の右辺が不正です") + LogLine(1, "A", "定義の解析に失敗しました")},
        {"semicolon between definitions", "A = 1;\nB = 2",
         LogLine(1, ";", "定義数据は 必ず定義名から記述してください")},
        {"name with a full stop", "\"a.b\" = 1", LogLine(1, "a.b", "定義名にはドット【.】を含めないでください")},
        {"nothing after the name", "\n\nA", LogLine(3, "A", "定義名の后が書かれていません")},
        {"ends with =", "A =", PlainLine("文件が=で结束しています") + LogLine(1, "A", "定義の解析に失敗しました")},
        {"duplicate", "A = 1\nA = 2", LogLine(2, "A", "定義名が重複しています")},
        {"bad token after the name", "A 1", LogLine(1, "1", "定義名の后は【=】【(】【*】のみ生效です")},
        {"partial value", "@A = 1", LogLine(1, "A", "@属性を付加できるのはツリー定義と２次元配列定義のみです")},
        {"at sign at the end", "A = 1\n@", PlainLine("定義数据は 必ず定義名から記述してください")},
        {"include in memory", "#include \"x.txt\"", LogLine(1, "x.txt", "定義名にはドット【.】を含めないでください")},
        {"unresolved script constant", "A = :", LogLine(1, "", "定義の右辺が不正です") + LogLine(1, "A", "定義の解析に失敗しました")},
        {"empty array", "A = []", LogLine(1, "[", "配列に数据が記入されていません") + LogLine(1, "A", "定義の解析に失敗しました")},
        {"nested array", "A = [[1]]", LogLine(1, "[", "配列に数据が記入されていません") + LogLine(1, "A", "定義の解析に失敗しました")},
        {"array without separator", "A = [1 2]",
         LogLine(1, "[", "配列定義の最后は]で終わらせてください") + LogLine(1, "A", "定義の解析に失敗しました")},
        {"unclosed array", "A = [1,", LogLine(1, "[", "配列定義が不正です") + LogLine(1, "A", "定義の解析に失敗しました")},
    };
    for (const SFailure& c : cases) ExpectFails(c);
}

TEST(EXTextValues, ScriptConstantsRecordTheirName) {
    extest::CFakeConstants constants;
    constants.ints["Width"] = 640;
    SParsed parsed;
    extest::ParseInto("A = ::Width\nB = 3", parsed, &constants);
    // ASSERT here, since the lines below dereference what FindExact returns.
    ASSERT_TRUE(parsed.ok) << parsed.log;
    EXPECT_EQ(parsed.set.FindExact("A")->GetInt(0), 640);
    // The value remembers the constant it came from, without the colons, while the literal 3 has
    // an empty source name.
    EXPECT_EQ(parsed.set.FindExact("A")->GetSourceName(), "Width");
    EXPECT_EQ(parsed.set.FindExact("B")->GetSourceName(), "");
}

TEST(EXTextTables, RowsColumnsDefaultsAndKeys) {
    // Column types print as 1 for int, 2 for float and 3 for string. A cell left out at the end of
    // a row and one left empty between commas both take the default: the row 2,,3 gives b its "-".
    // A string default overrides the declared type. A table without a body is accepted when
    // another definition follows. Pieces marked @ add their rows to the first, which keeps its
    // place before B.
    const SParseCase cases[] = {
        {"two rows", "T(int a, int b) {\n1, 2\n3, 4\n}", "T = (1 a, 1 b) { [i1, i2] [i3, i4] }\n"},
        {"defaults for missing cells", "T(int a, string b = \"-\", float c = 1) {\n1\n2,,3\n4,;\n}",
         "T = (1 a, 3 b = \"-\", 2 c = 1.000000) { [i1, s\"-\", f1] [i2, s\"-\", f3] [i4, s\"-\", f1] }\n"},
        {"rows ended by semicolons", "T(int a, int b = 9) { 1;\n2, 3;\n}", "T = (1 a, 1 b = 9) { [i1, i9] [i2, i3] }\n"},
        {"string default makes a string column", "T(int a, int b = \"x\") {\n1\n}",
         "T = (1 a, 3 b = \"x\") { [i1, s\"x\"] }\n"},
        {"format alone, then the next definition", "T(key string k, int v)\nA = 1", "T = (key 3 k, 1 v) { }\nA = i1\n"},
        {"key rows", "T(key int id, string name) {\n1, \"a\"\n2, \"b\"\n}",
         "T = (key 1 id, 3 name) { [i1, s\"a\"] [i2, s\"b\"] }\n"},
        {"partial tables", "@T(int a) {\n1\n}\nB = 0\n@T(int a) {\n2\n}", "@T = (1 a) { [i1] [i2] }\nB = i0\n"},
        {"cells read as the column's type", "T(int a, float b) {\n2.5, 2\n}", "T = (1 a, 2 b) { [i2, f2] }\n"},
    };
    for (const SParseCase& c : cases) ExpectParses(c);

    // A key column can also be searched by value. The result is a row index counted from 0, so
    // "y", in the second row, is found at 1.
    SParsed keyed;
    extest::ParseInto("T(key string k, int v) {\n\"x\", 1\n\"y\", 2\n}", keyed);
    ASSERT_TRUE(keyed.ok) << keyed.log;
    EXPECT_EQ(keyed.set.FindExact("T")->GetTable()->FindRowByStringKey("y"), 1);
}

// A row of one cell fills every other column from its default, and each
// such cell copies the default string: what they make is counted, and a
// text whose cells pass it fails at the cell that would, in one table or
// over several, explicit empty cells counted too.
TEST(EXTextTables, CellsTakenFromDefaultsMakeAtMostTheirBudget) {
    const std::string wide(65536, 'w');
    // What one cell filled from the default is taken to cost: 65536 + 17 = 65553 plus the fixed
    // charge. It has to agree with the parser's own count, or the edge cases below land on the
    // wrong side.
    const int64_t cellCharge = exfile::kDefaultCellCharge + int64_t(wide.size()) + 17;
    // Rounded down, so this many cells stay within the budget and one more exceeds it.
    const int fitting = static_cast<int>(exfile::kMaxDefaultCellBytes / cellCharge);
    // Builds a table whose rows write a key and leave s to its default: an empty row argument
    // omits the cell, a comma states it as empty. Keys run up from first, as a repeated key would
    // fail the text for another reason than the budget.
    auto table = [&](const char* name, int first, int rows, const char* row) {
        std::string text = std::string(name) + "(key int k, string s = \"" + wide + "\") {\n";
        for (int r = 0; r < rows; ++r) text += std::to_string(first + r) + row + "\n";
        return text + "}\n";
    };
    // fitting / 2 and fitting - fitting / 2 add up to fitting even when it is odd, as 511 + 512 =
    // 1023, so no cell is lost at the edge. The second partial piece starts its keys where the
    // first stopped, since both end up in one table.
    const struct {
        const char* name;
        std::string text;
        bool parses;
    } cases[] = {
        {"filled rows up to the budget", table("T", 0, fitting, ""), true},
        {"one row more", table("T", 0, fitting + 1, ""), false},
        {"empty cells up to the budget", table("T", 0, fitting, ","), true},
        {"one empty cell more", table("T", 0, fitting + 1, ","), false},
        {"over two tables", table("T", 0, fitting / 2, "") + table("U", 0, fitting - fitting / 2, ""), true},
        {"over two tables, one more", table("T", 0, fitting / 2, "") + table("U", 0, fitting - fitting / 2 + 1, ""),
         false},
        {"over the pieces of a partial table", "@" + table("T", 0, fitting / 2, "") + "@" +
                                                   table("T", fitting / 2, fitting - fitting / 2 + 1, ""),
         false},
    };
    for (const auto& c : cases) {
        SParsed parsed;
        extest::ParseInto(c.text, parsed);
        EXPECT_EQ(parsed.ok, c.parses) << c.name << "\n" << parsed.log.substr(0, 300);
        // Looking for the budget's own message tells this refusal from a text that failed for
        // something else.
        const bool refused = parsed.log.find("cells taken from column defaults make more than 64 MiB") != std::string::npos;
        EXPECT_EQ(refused, !c.parses) << c.name;
    }
    SParsed last;
    extest::ParseInto(table("T", 0, fitting, ""), last);
    const exfile::CDefineData* t = last.set.FindExact("T");
    ASSERT_TRUE(t && t->GetTable());
    EXPECT_EQ(t->GetTable()->GetRowCount(), fitting);
    common::CStringWrapper text;
    // The last row within the budget must carry the whole default, not a shortened one; column 1
    // is s.
    t->GetTable()->GetString(&text, fitting - 1, 1, "");
    EXPECT_EQ(std::string(text.GetString()), wide);
}

TEST(EXTextTables, RefusedTables) {
    // Closes the log of each case here, under the name and line on which the refused table starts.
    const std::string tableFailed = "２次元配列定義の解析に失敗しました";
    // Inside braces a line break becomes a token with the text ; which is why the missing cell is
    // reported at a semicolon the text does not have. A typed semicolon ends the row but not the
    // line, so the 2 in 1; 2 counts as a value too many. Duplicate keys are reported for both
    // rows. Pieces of a partial table must agree even in their defaults: 1 against 2 is enough for
    // a refusal.
    const SFailure cases[] = {
        {"three values on one line", "T(int a, int b) {\n1, 2, 3\n}",
         LogLine(2, "3", "指定されたフォーマット数以上の值が１行に記述されています。テーブル定義は１行に１フォーマット列単位で記述して下さい。") +
             LogLine(1, "T", tableFailed)},
        {"second row after a semicolon", "T(int a) {\n1; 2\n}",
         LogLine(2, "2", "指定されたフォーマット数以上の值が１行に記述されています。テーブル定義は１行に１フォーマット列単位で記述して下さい。") +
             LogLine(1, "T", tableFailed)},
        {"missing cell without default", "T(int a, int b, int c = 1) {\n1\n}",
         LogLine(2, ";", "2列目が省略されていますが、默认值が设置されていません。值／默认值を设置してください。") +
             LogLine(1, "T", tableFailed)},
        {"key with default", "T(key int a = 1, int b)",
         LogLine(1, "=", "キーに初期值を与えることはできません") + LogLine(1, "T", tableFailed)},
        {"second key", "T(key int a, key int b)",
         LogLine(1, "b", "２次元配列のフォーマットに２つ目のキーが出現しました") + LogLine(1, "T", tableFailed)},
        {"all columns with defaults", "T(int a = 1)",
         LogLine(1, ")", "テーブル定義のフォーマット全てに默认值を设置することはできません") + LogLine(1, "T", tableFailed)},
        {"duplicate column", "T(int a, int a)",
         LogLine(1, "a", "２次元配列のフォーマット名が重複しています") + LogLine(1, "T", tableFailed)},
        {"float key", "T(key float a) {\n1.5\n}", LogLine(1, "T", tableFailed)},
        {"duplicate int keys", "T(key int a) {\n1\n1\n}",
         extest::PlainLine("　   2行目: テーブルのキー值が重複しています【值：1】") +
             extest::PlainLine("　   3行目: テーブルのキー值が重複しています【值：1】") + LogLine(1, "T", tableFailed)},
        {"format ends the text", "T(int a)", PlainLine("テーブル定義の数据が有ませんでした") + LogLine(1, "T", tableFailed)},
        {"empty body", "T(int a) {\n}", LogLine(2, "}", "テーブル定義の数据が有ませんでした") + LogLine(1, "T", tableFailed)},
        {"string into an int column", "T(int a) {\n\"x\"\n}",
         LogLine(2, "x", "stringにstring以外の型を代入しようとしています") + LogLine(1, "T", tableFailed)},
        {"unclosed body", "T(int a) {\n1\n", PlainLine("テーブル定義が途中で结束しています") + LogLine(1, "T", tableFailed)},
        {"partial formats differ", "@T(int a = 1, int b) {\n1, 2\n}\n@T(int a = 2, int b) {\n1, 2\n}",
         PlainLine("パーシャル２次元配列のフォーマットが一致していません") + LogLine(4, "T", tableFailed)},
        {"plain table stated twice", "@T(int a) {\n1\n}\nT(int a) {\n1\n}",
         PlainLine("パーシャルでない２次元配列が重複しています") + LogLine(4, "T", tableFailed)},
        {"not a type", "T(a)", LogLine(1, "a", "フォーマットの宣言が不正です") + LogLine(1, "T", tableFailed)},
        {"key without type", "T(key", PlainLine("２次元配列のkeyに型を割り当ててください") + LogLine(1, "T", tableFailed)},
        {"bad default", "T(int a, int b = [)",
         LogLine(1, "[", "初期值は【数值】【字符串】【式】のみ生效です") + LogLine(1, "T", tableFailed)},
        {"cell syntax", "T(int a) {\n1 2\n}", LogLine(2, "2", "テーブル定義の構文が正しく有ません") + LogLine(1, "T", tableFailed)},
    };
    for (const SFailure& c : cases) ExpectFails(c);
}

TEST(EXTextTrees, NodesDepthsValuesAndTables) {
    // The number of stars is the depth, with or without tabs between them, and a name without
    // stars returns to the top level. In the merge, nodes keep the order of first appearance: the
    // second s adds w to the s already there, while the new z and e go to the end.
    const SParseCase cases[] = {
        {"nested nodes", "T\n* a = 1\n* b\n** c\n*** d = [1, 2]\n* e = \"x\"",
         "T tree\n  a = i1\n  b\n    c\n      d = [i1, i2]\n  e = s\"x\"\n"},
        {"tab-separated stars", "T\n*\ta = 1\n*\tb\n*\t*\tc = 2\n", "T tree\n  a = i1\n  b\n    c = i2\n"},
        {"table in a tree, then a definition", "T\n* t(int a) {\n1\n}\n* u = 2\nA = 3",
         "T tree\n  t = (1 a) { [i1] }\n  u = i2\nA = i3\n"},
        {"quoted node names", "T\n* \"a b\" = 1", "T tree\n  a b = i1\n"},
        {"partial trees merge", "@T\n* x = 1\n* s\n** y = 2\n@T\n* z = 3\n* s\n** w = 4\n* e",
         "@T tree\n  x = i1\n  s\n    y = i2\n    w = i4\n  z = i3\n  e\n"},
        {"partial with an empty sub-tree changes nothing", "@T\n* s\n** y = 2\n@T\n* s",
         "@T tree\n  s\n    y = i2\n"},
        {"same names under different parents", "T\n* a\n** x = 1\n* b\n** x = 2", "T tree\n  a\n    x = i1\n  b\n    x = i2\n"},
    };
    for (const SParseCase& c : cases) ExpectParses(c);
}

TEST(EXTextTrees, RefusedTrees) {
    const std::string treeFailed = "ツリー定義の解析に失敗しました";
    // Depth may grow by one star at a time, so ** directly under T is refused. A bad node value
    // leaves three lines: the token b, the node's = and then T. The partial tree that redefines x
    // fails in the merge, whose message has a line feed of its own. Order matters for mixed
    // statements: partial then plain is a type mismatch, plain then partial a duplicate name.
    const SFailure cases[] = {
        {"first node two deep", "T\n** a = 1",
         LogLine(2, "a", "ツリー定義は一度に２階層以上深く设置できません") + LogLine(1, "T", treeFailed)},
        {"children of a value", "T\n* a = 1\n** b = 2",
         LogLine(3, "b", "ツリー定義のノードは定義数据を宣言することができません") + LogLine(1, "T", treeFailed)},
        {"siblings of one name", "T\n* a = 1\n* a = 2",
         LogLine(3, "a", "ツリー定義のノードは、同階層で同じ名字を使用することができません。") + LogLine(1, "T", treeFailed)},
        {"stars at the end", "T\n* a = 1\n*", PlainLine("ツリー定義の階層計算に失敗しました") + LogLine(1, "T", treeFailed)},
        {"bad node name", "T\n* 5 = 1", LogLine(2, "5", "ツリー定義のノードは 必ず【定義名】【字符串】にしてください") + LogLine(1, "T", treeFailed)},
        {"bad node value", "T\n* a = b",
         LogLine(2, "b", "定義の右辺が不正です") + LogLine(2, "=", "右辺の获取に失敗しました") + LogLine(1, "T", treeFailed)},
        {"partial redefines a value", "@T\n* x = 1\n@T\n* x = 5",
         PlainLine("ツリー内に同名の定義名【x】が存在します\nツリー定義【T】のマージに失敗しました") + LogLine(3, "T", treeFailed)},
        {"partial then plain value", "@T\n* x = 1\nT = 2", LogLine(3, "T", "@属性の同名定義が有ますが定義类型が異なっています")},
        {"plain then partial", "T\n* x = 1\n@T\n* y = 1", LogLine(3, "T", "定義名が重複しています")},
    };
    for (const SFailure& c : cases) ExpectFails(c);

    // What merged before the conflict stays, and the earlier value is kept.
    SParsed parsed;
    extest::ParseInto("@T\n* x = 1\n@T\n* z = 3\n* x = 5", parsed);
    EXPECT_FALSE(parsed.ok);
    // A refused text can thus leave definitions behind: callers have to go by ok and not by
    // whether the set is empty.
    EXPECT_EQ(Describe(parsed.set), "@T tree\n  x = i1\n  z = i3\n");
}

TEST(EXTextTrees, MergeRefusesAnotherRootName) {
    exfile::CDefineDataTree t("T");
    exfile::CDefineDataTree u("U");
    // Gives the merge something to copy, so that t having no children afterwards shows nothing was
    // taken over. The 1 passed to GetOrCreateValue is the int type.
    u.AddChild("a")->GetOrCreateValue(1)->SetInt(1);
    exfile::CParseLog log;
    EXPECT_FALSE(t.Merge(u, &log));
    EXPECT_EQ(log.GetText(), PlainLine("ノード名が一致していません"));
    EXPECT_TRUE(t.GetChildren().empty());
}

TEST(EXTextTrees, DeepTreesAreRefusedAtTheBinaryFormsDepth) {
    // A chain of nodes as deep as a binary image may nest loads; one level
    // more is refused at its deepest node.
    for (const int levels : {exfile::kMaxNestingDepth, exfile::kMaxNestingDepth + 1, 70}) {
        SCOPED_TRACE(levels);
        std::string text = "T\n";
        for (int depth = 1; depth <= levels; ++depth) text += std::string(static_cast<size_t>(depth), '*') + " n\n";
        SParsed parsed;
        extest::ParseInto(text, parsed);
        const bool fits = levels <= exfile::kMaxNestingDepth;
        EXPECT_EQ(parsed.ok, fits) << parsed.log;
        if (!fits) {
            // rfind at position 0 tests for a prefix, so the closing line for T may follow. The
            // expected line does not depend on levels, since reading stops at the first node past
            // the limit.
            EXPECT_EQ(parsed.log.rfind(LogLine(exfile::kMaxNestingDepth + 2, "n", "ツリー定義の階層計算に失敗しました"), 0),
                      0u)
                << parsed.log;
        }
    }
}

}  // namespace
