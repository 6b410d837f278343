// The EX text's tokens and the passes between tokens and definitions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ex_text_support.h"
#include "exdata/ex_token_list.h"
#include "exdata/ex_tokenizer.h"
#include "exdata/parse_log.h"
#include "support/fake_main_system.h"

namespace {

using exfile::ETokenKind;
using extest::LogLine;
using testsupport::Cp;

// A token reduced to what the cases state. The line takes part in the comparison, so a miscounted
// line break fails a case even when kinds and texts agree.
struct STok {
    ETokenKind kind;
    std::string text;
    int32_t line;
    bool operator==(const STok& o) const { return kind == o.kind && text == o.text && line == o.line; }
};

// googletest finds this overload through the argument's namespace and uses it for failure output;
// the kind shows as its number.
void PrintTo(const STok& t, std::ostream* os) {
    *os << "{" << static_cast<int>(t.kind) << ", \"" << t.text << "\", " << t.line << "}";
}

struct STokenized {
    bool ok;
    std::vector<STok> tokens;
    std::string log;
};

// Copies the tokens out whether or not the tokenizer succeeded, so the error cases can count what
// was read before the stop.
STokenized Tokenize(const std::string& text) {
    exfile::CParseLog log;
    exfile::CTokenizer tokenizer(&log);
    tokenizer.Init(text.data(), text.data() + text.size());
    std::vector<exfile::SToken> tokens;
    STokenized out;
    out.ok = tokenizer.TokenizeAll(tokens);
    for (const exfile::SToken& t : tokens) out.tokens.push_back({t.kind, t.text, t.line});
    out.log = log.GetText();
    return out;
}

constexpr auto N = ETokenKind::Number;
constexpr auto I = ETokenKind::Identifier;

TEST(EXTokenizer, TokensOfTheEdgeTable) {
    struct SCase {
        const char* name;
        std::string text;
        std::vector<STok> tokens;
    };
    // 0xFFFFFFFF fills 32 bits and reads as -1; 0x1aF is 256 + 160 + 15 = 431. 1.5f drops its
    // suffix, but 15f splits into a number and a name. In the braces case the CR LF after 1 yields
    // a single LineBreak, while the break after 2 yields none because the line comment takes it
    // along. Outside braces a break leaves no token. An unknown escape such as \q keeps its
    // backslash, and #other, not being a known directive, is an ordinary identifier.
    const SCase cases[] = {
        {"empty", "", {}},
        {"hex eight F", "0xFFFFFFFF", {{N, "-1", 1}}},
        {"hex without digits", "0xg", {{N, "0", 1}, {I, "g", 1}}},
        {"hex upper and lower", "0x1aF", {{N, "431", 1}}},
        {"float suffix", "1.5f", {{N, "1.5", 1}}},
        {"f after an integer", "15f", {{N, "15", 1}, {I, "f", 1}}},
        {"trailing full stop kept", "2. 3.50", {{N, "2.", 1}, {N, "3.50", 1}}},
        {"nested block comment", "a /* x /* y */ z */ b\n/* */c", {{I, "a", 1}, {I, "b", 1}, {I, "c", 2}}},
        {"full stop line comment", ".anything 'at all\nx\n.y", {{I, "x", 2}}},
        {"line comments", "a // b\n## c\nd", {{I, "a", 1}, {I, "d", 3}}},
        {"line breaks inside braces",
         "{1\r\n2 // c\n3}\n4",
         {{ETokenKind::LeftBrace, "{", 1},
          {N, "1", 1},
          {ETokenKind::LineBreak, ";", 1},
          {N, "2", 2},
          {N, "3", 3},
          {ETokenKind::RightBrace, "}", 3},
          {N, "4", 4}}},
        {"close brace first",
         "}\n{\n}",
         {{ETokenKind::RightBrace, "}", 1}, {ETokenKind::LeftBrace, "{", 2}, {ETokenKind::RightBrace, "}", 3}}},
        {"unclosed string", "\"abc", {{ETokenKind::StringLiteral, "abc", 1}}},
        {"escapes", R"("a\nb\"c\\d\q")", {{ETokenKind::StringLiteral, "a\nb\"c\\d\\q", 1}}},
        {"script constants",
         ": ::Name ::",
         {{ETokenKind::ScriptConstant, "", 1}, {ETokenKind::ScriptConstant, "Name", 1},
          {ETokenKind::ScriptConstant, "", 1}}},
        {"keywords",
         "const key #define #other true x1",
         {{ETokenKind::TypeWord, "const", 1},
          {ETokenKind::TypeWord, "key", 1},
          {ETokenKind::Directive, "#define", 1},
          {I, "#other", 1},
          {N, "true", 1},
          {I, "x1", 1}}},
        {"punctuation",
         "a=[1,-2]*<>%&|^~@;",
         {{I, "a", 1},
          {ETokenKind::Assign, "=", 1},
          {ETokenKind::LeftBracket, "[", 1},
          {N, "1", 1},
          {ETokenKind::Comma, ",", 1},
          {ETokenKind::Minus, "-", 1},
          {N, "2", 1},
          {ETokenKind::RightBracket, "]", 1},
          {ETokenKind::Star, "*", 1},
          {ETokenKind::Less, "<", 1},
          {ETokenKind::Greater, ">", 1},
          {ETokenKind::Percent, "%", 1},
          {ETokenKind::Ampersand, "&", 1},
          {ETokenKind::Bar, "|", 1},
          {ETokenKind::Caret, "^", 1},
          {ETokenKind::Tilde, "~", 1},
          {ETokenKind::At, "@", 1},
          {ETokenKind::Semicolon, ";", 1}}},
        // A double-byte character whose second byte is '*' or '/' never
        // closes a comment; the wide space separates words.
        {"double-byte bytes", "/* \x81* */\x83\x41\x81\x40x", {{I, "\x83\x41", 1}, {I, "x", 1}}},
    };
    for (const SCase& c : cases) {
        const STokenized got = Tokenize(c.text);
        EXPECT_TRUE(got.ok) << c.name << ": " << got.log;
        EXPECT_EQ(got.tokens, c.tokens) << c.name;
        EXPECT_EQ(got.log, "") << c.name;
    }
}

TEST(EXTokenizer, LexicalErrorsStopWithOneLine) {
    struct SCase {
        const char* name;
        std::string text;
        std::string logUtf8;
        size_t tokensBefore;
    };
    const SCase cases[] = {
        {"full stop in a name", "a b.c", "【字句解析错误】定義名にドット「.」は使えません。【b.c】\n", 1},
        {"two full stops", "1.2.3", "【字句解析错误】定義名にドット「.」は使えません。【.3】\n", 1},
        {"apostrophe", "x 'y'", "【字句解析错误】定義名が空です\n", 1},
        {"unclosed comment on line 3", "a\n\n /* /* */\n", "【字句解析错误】(3): /* で开始されたコメントアウトが閉じられずに文件終端に到達しました。\n", 1},
        {"line break in string", "\"ab\ncd\"", "【字句解析错误】字符串中に改行が行われました。【ab】\n", 0},
        {"empty constant name", "::  x", "【字句解析错误】Fesk定数名が空です\n", 0},
    };
    for (const SCase& c : cases) {
        const STokenized got = Tokenize(c.text);
        EXPECT_FALSE(got.ok) << c.name;
        EXPECT_EQ(got.log, Cp(c.logUtf8)) << c.name;
        EXPECT_EQ(got.tokens.size(), c.tokensBefore) << c.name;
    }
}

// ---- the passes

std::string Expanded(const std::string& text, bool* ok, std::string* log, IDebugFile* constants = nullptr) {
    exfile::CParseLog parseLog;
    // The passes run in this order and && stops at the first that fails. Definitions are expanded
    // before script constants are resolved.
    exfile::CTokenList list(&parseLog);
    *ok = list.LoadText(text.data(), text.size()) && list.CheckNumbers() && list.ExpandDefines() &&
          list.ResolveConstants(constants);
    // Joined even after a failure, from whatever the list holds then. Strings appear without their
    // quotes, so a literal x and a name x look alike here.
    std::string joined;
    for (const exfile::SToken& t : list.Tokens()) joined += (joined.empty() ? "" : " ") + t.text;
    *log = parseLog.GetText();
    return joined;
}

TEST(EXPreprocessor, DefinesAndConstsBecomeTokenSequences) {
    struct SCase {
        const char* name;
        std::string text;
        std::string tokens;
    };
    // Definitions are gathered from the whole text before use, so A = N may precede them, and the
    // first of two wins. An expansion is put in parentheses, which keeps it together beside
    // operators, except for a string. Without parentheses of its own, N takes just the 1 of 1 + 2,
    // and + 2 stays in the stream. In the const list a missing value is the previous one plus 1,
    // starting from 0: A, B, C, D are 0, 1, 10, 11.
    const SCase cases[] = {
        {"define a number", "#define N = 5\nA = N", "A = ( 5 )"},
        {"define used before its definition", "A = N\n#define N = 5", "A = ( 5 )"},
        {"sum without parentheses takes the first number", "#define N = 1 + 2\nA = N", "+ 2 A = ( 1 )"},
        {"parenthesised sum", "#define N = (1 + 2)\nA = N", "A = ( ( 1 + 2 ) )"},
        {"sign and cast", "#define N = -int 2.5\nA = N", "A = ( - int 2.5 )"},
        {"first definition wins", "#define N = 1\n#define N = 2\nA = N", "A = ( 1 )"},
        {"const auto-increment",
         "const int A, B, C = 10, D;\nX = [A, B, C, D]",
         "X = [ int ( 0 ) , ( int ( 0 ) + 1 ) , int ( 10 ) , ( int ( 10 ) + 1 ) ]"},
        {"const string", "const string S = \"x\"\nA = S", "A = x"},
        {"a definition using an earlier one", "#define A = 2, B = (A * 3)\nX = B", "X = ( ( ( 2 ) * 3 ) )"},
        {"a string literal that reads const starts nothing", "A = \"const\"", "A = const"},
    };
    for (const SCase& c : cases) {
        bool ok = false;
        std::string log;
        EXPECT_EQ(Expanded(c.text, &ok, &log), c.tokens) << c.name;
        EXPECT_TRUE(ok) << c.name << ": " << log;
    }
}

TEST(EXPreprocessor, BadDefinitionsAndNumbersAreReported) {
    struct SCase {
        const char* name;
        std::string text;
        std::string log;
    };
    // The token reported is the one at fault, or #define itself when the shape of the statement is
    // wrong.
    const SCase cases[] = {
        {"const without a type", "const x = 1",
         LogLine(1, "x", "constの記述が不正です 必ずconstの次は[int/float/string]のいずれかを記述してください")},
        {"const string without value", "const string S",
         LogLine(1, "S", "const stringには必ず定義内容を記述してください")},
        {"const int with a string", "const int S = \"x\"",
         LogLine(1, "x", "#define/const string以外で字符串を定義することはできません")},
        {"const string with a number", "const string S = 1",
         LogLine(1, "1", "const stringに字符串以外を定義することはできません")},
        {"undefined name", "#define A = B", LogLine(1, "B", "定義されていない定数名が現れました")},
        {"undefined name in parentheses", "#define A = (1 + B)", LogLine(1, "B", "定義されていない定数名が現れました")},
        {"no name", "#define = 1",
         LogLine(1, "#define", "#define/constの記述が不正です 必ず 【#define/const xxx 名字 = 式】の形にしてください")},
        {"unclosed parentheses", "#define A = (1",
         LogLine(1, "#define", "#define/constの記述が不正です 必ず 【#define/const xxx 名字 = 式】の形にしてください")},
        {"number forms", "A = 0xff\nB = true\nC = 1.5\nD = 2.",
         ""},
    };
    for (const SCase& c : cases) {
        bool ok = true;
        std::string log;
        Expanded(c.text, &ok, &log);
        // An empty expected log stands for a text that must pass, as the number forms do.
        EXPECT_EQ(ok, c.log.empty()) << c.name;
        EXPECT_EQ(log, c.log) << c.name;
    }
}

// A few lines may ask for sequences that double at every step, or copy one
// long string many times: both are refused once they would cost too much.
TEST(EXPreprocessor, ExpansionsThatWouldCostTooMuchAreRefused) {
    // From A1 on, a name holds the one before it twice, so A20 would contain 2^20 = 1048576 copies
    // of the 1, out of some twenty short lines.
    std::string doubling = "#define A0 = (1)\n";
    for (int i = 1; i <= 20; ++i)
        doubling += "#define A" + std::to_string(i) + " = (A" + std::to_string(i - 1) + " + A" +
                    std::to_string(i - 1) + ")\n";
    bool ok = true;
    std::string log;
    Expanded(doubling, &ok, &log);
    EXPECT_FALSE(ok);
    // Just a fragment is searched for, because the name at which the cost is refused depends on
    // the limit.
    EXPECT_NE(log.find(testsupport::Cp("#define/constの記述が不正です")), std::string::npos);

    // 300 uses of a 400000-byte string ask for 120000000 bytes, though the text itself is little
    // over 400000. Few tokens are made here, so it is their length that has to be counted.
    std::string copies = "#define S = \"" + std::string(400000, 'x') + "\"\nX = [";
    for (int i = 0; i < 300; ++i) copies += "S, ";
    copies += "]";
    Expanded(copies, &ok, &log);
    EXPECT_FALSE(ok);
    EXPECT_NE(log.find(testsupport::Cp("#define/constの記述が不正です")), std::string::npos);
    // The refusal names the definition whose copies ran over.
    EXPECT_NE(log.find(testsupport::Cp("【S】")), std::string::npos);
}

TEST(EXPreprocessor, ScriptConstantsComeFromTheDebugInformation) {
    extest::CFakeConstants constants;
    constants.ints["Count"] = -3;
    constants.floats["Half"] = 0.5f;
    constants.bools["On"] = true;
    constants.strings["Title"] = "t";
    bool ok = false;
    std::string log;
    // A float is written with six decimals and a bool as 1. The -3 comes out as one token; typed
    // in the text it would be a minus and a number, joined with a space.
    EXPECT_EQ(Expanded("A = [::Count, ::Half, ::On, ::Title]", &ok, &log, &constants),
              "A = [ -3 , 0.500000 , 1 , t ]");
    EXPECT_TRUE(ok) << log;

    // A missing constant becomes 0 and the pass goes on, so ::Count is still resolved and the log
    // has one line, but the result is a failure.
    EXPECT_EQ(Expanded("A = ::Missing\nB = ::Count", &ok, &log, &constants), "A = 0 B = -3");
    EXPECT_FALSE(ok);
    EXPECT_EQ(log, LogLine(1, "Missing", "Fesk定数が存在しませんでした。"));

    // Without a source the reference stays for the parser to refuse.
    EXPECT_EQ(Expanded("A = ::Count", &ok, &log), "A = Count");
    EXPECT_TRUE(ok);
}

}  // namespace
