/*
 * Checks how scenario text becomes tokens, then a list of statements, then typed argument values.
 * Most of the tests go through CFunctionSyntax alone: ParseText, Parse or ParseFile takes in a
 * body, Build turns it into statements, and the getters are then asked by statement index. The
 * ScenarioArguments tests load a body into the syntax held by an engine and ask the engine to
 * convert arguments, with script globals, declaration defaults and constants supplied by fakes.
 * Build has to follow a successful parse, since the statement getters answer from what it made.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adv/adv_engine.h"
#include "adv/adv_fakes.h"
#include "adv/function_syntax.h"
#include "support/fake_main_system.h"
#include "support/temp_dir.h"

namespace {

using advengine::CFunctionSyntax;
using advengine::CToken;
using testsupport::Cp;

// Outcome of one parse and build. When the parse itself fails, ok is false and error stays empty,
// which tells it apart from a build that failed with a message.
struct SBuilt {
    bool ok = false;
    CToken failing;
    std::string error;
};

// The syntax object belongs to the caller, so a test can go on asking it about statements after
// the build.
SBuilt BuildText(CFunctionSyntax& function, const std::string& body) {
    SBuilt built;
    if (!function.ParseText(body)) return built;
    built.ok = function.Build(built.failing, built.error);
    return built;
}

// Gives the statements in their rebuilt spelling, not as written: `f;` comes back as `f();`.
std::vector<std::string> Texts(const CFunctionSyntax& function) {
    std::vector<std::string> texts;
    for (int i = 0; i < function.GetStatementCount(); ++i) texts.push_back(function.GetStatementText(i));
    return texts;
}

// Kinds are compared as bare numbers: 1 is a call, 2 a message, 3 an if, 4 an opening and 5 a
// closing brace. So `{ 'a' }` must give 4, 2, 5, with each brace a statement of its own. The texts
// fix the rebuilt form: string arguments lose their quotes, `2.5f` becomes 2.5, an empty argument
// keeps its place between commas, and `if` and `IF` keep their case.
TEST(ScenarioStatements, BuildsEachForm) {
    const struct {
        const char* what;
        std::string body;
        std::vector<int> kinds;
        std::vector<std::string> texts;
    } cases[] = {
        {"call with a semicolon only", "f;", {1}, {"f();"}},
        {"call with empty parentheses", "f();", {1}, {"f();"}},
        {"empty middle argument", "f(1,,\"s\");", {1}, {"f(1, , s);"}},
        {"trailing comma", "f(1,);", {1}, {"f(1, );"}},
        {"leading comma", "f(,2);", {1}, {"f(, 2);"}},
        {"negated name and a string", "f(-x, \"s\");", {1}, {"f(-x, s);"}},
        {"numbers and booleans", "f(-1, 2.5f, true);", {1}, {"f(-1, 2.5, true);"}},
        {"message", "'Hello, \\'you\\''", {2}, {"'Hello, 'you''"}},
        {"lower-case if", "if (Check() == 1)", {3}, {"if (Check() == 1)"}},
        {"upper-case if with an argument", "IF(Check(\"a\")==2)", {3}, {"IF (Check(a) == 2)"}},
        {"braces", "{ 'a' }", {4, 2, 5}, {"{", "'a'", "}"}},
        {"a word called if without parentheses is an if", "iff;", {1}, {"iff();"}},
    };
    for (const auto& c : cases) {
        CFunctionSyntax function;
        const SBuilt built = BuildText(function, c.body);
        // A row that does not build ends the test here, as its kinds and texts would mean nothing;
        // mismatches below are only recorded and the next row still runs.
        ASSERT_TRUE(built.ok) << c.what << ": " << built.error;
        std::vector<int> kinds;
        for (int i = 0; i < function.GetStatementCount(); ++i) kinds.push_back(function.GetStatementKind(i));
        EXPECT_EQ(kinds, c.kinds) << c.what;
        EXPECT_EQ(Texts(function), c.texts) << c.what;
    }
}

TEST(ScenarioStatements, KeepsCallArgumentsAndIfFields) {
    CFunctionSyntax function;
    ASSERT_TRUE(BuildText(function, "f(1,,\"s\", -x);\nif (Check(\"q\") == 7)\nIF (G() == 0)").ok);
    EXPECT_EQ(function.GetCallName(0), "f");
    // An argument left out still takes a slot, so the numbers after it do not shift: in `f(1,,"s",
    // -x)` slot 1 is empty, "s" is slot 2 and x is slot 3.
    const int kinds[] = {advengine::kValueInt, advengine::kValueEmpty, advengine::kValueString,
                         advengine::kValueName};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(function.GetArgument(0, i), nullptr);
        EXPECT_EQ(function.GetArgument(0, i)->valueKind, kinds[i]) << i;
    }
    // The minus is a flag beside the value; the kind of `-x` stays that of a name.
    EXPECT_TRUE(function.GetArgument(0, 3)->negative);
    // Past the last argument the answer is null, unlike the empty slot 1, which gives an object of
    // kind kValueEmpty. Callers must tell the two apart.
    EXPECT_EQ(function.GetArgument(0, 4), nullptr);
    EXPECT_EQ(function.GetIfFunctionName(1), "Check");
    EXPECT_EQ(function.GetIfArgument(1), "q");
    EXPECT_EQ(function.GetIfValue(1), 7);
    EXPECT_TRUE(function.IsLowerCaseIf(1));
    EXPECT_FALSE(function.IsLowerCaseIf(2));
    // Other kinds and indexes outside the list give the empty values.
    EXPECT_EQ(function.GetCallName(1), "");
    EXPECT_EQ(function.GetIfFunctionName(0), "");
    // 0 is no statement's kind here, so it can mean that the index is outside the list of three.
    EXPECT_EQ(function.GetStatementKind(3), 0);
    EXPECT_EQ(function.GetStatementText(-1), "");
    EXPECT_EQ(function.GetStatementLine(9), 1);
    EXPECT_EQ(function.GetStatementColumn(9), 1);
    EXPECT_EQ(function.GetStatementLine(1), 3);
}

// Each row fails for one reason, and the message is compared whole, so a changed wording must be
// changed here too. The position is that of the statement's start, not of the token that broke it:
// in `f(1 2);` the stray 2 stands at column 7, yet column 3 is reported.
TEST(ScenarioStatements, ReportsEveryErrorAtTheFailingStatement) {
    const struct {
        const char* body;
        const char* error;
    } cases[] = {
        {"if x", "ifの后に(が存在しませんでした。"},
        {"if (1", "if条件に函数名が存在しませんでした。"},
        {"if (f 1", "if条件の函数の后に(が存在しませんでした。"},
        {"if (f(1", "if条件の函数の后に)が存在しませんでした。"},
        {"if (f() = 1)", "if条件は==のみ生效です。"},
        {"if (f() < 1)", "if条件は==のみ生效です。"},
        {"if (f() == -1)", "if条件は函数の戻り值と数值の比較のみ生效です。"},
        {"if (f() == 1", "if条件の后に)が存在しませんでした。"},
        {"f 1;", "函数名の后に(が存在しませんでした。"},
        {"f(1)", "函数呼び出しの末尾にセミコロンが存在しませんでした。"},
        {"f(1 2);", "函数呼び出しの引数の后がカンマでも)でも有ませんでした。"},
        {"f(-\"s\");", "值に使える書式は「数值／実数值／変数名／字符串／true／false」です。「数值／実数值／変数名」の先頭にマイナスが使用できます。"},
        {"f(;", "值に使える書式は「数值／実数值／変数名／字符串／true／false」です。「数值／実数值／変数名」の先頭にマイナスが使用できます。"},
        {"1;", "非対応の書式です。対応している書式は「文本内容【'～～'】／ブロック【{}】／if【if(函数()){}】／函数呼び出し【函数();】」です。"},
    };
    for (const auto& c : cases) {
        CFunctionSyntax function;
        // The failing statement is the second one, indented on its own line.
        const SBuilt built = BuildText(function, std::string("'ok'\n  ") + c.body);
        EXPECT_FALSE(built.ok) << c.body;
        EXPECT_EQ(built.error, Cp(c.error)) << c.body;
        EXPECT_EQ(built.failing.line, 3) << c.body;
        EXPECT_EQ(built.failing.column, 3) << c.body;
        // The good 'ok' statement before the failing one is dropped as well: a failed build leaves
        // no partial list.
        EXPECT_EQ(function.GetStatementCount(), 0) << c.body;
        // Built once and failed: not a success with an empty list.
        CToken again;
        std::string error;
        EXPECT_FALSE(function.Build(again, error)) << c.body;
        EXPECT_EQ(error, built.error);
    }
}

// The text ends inside the argument list, and the message is the one about the missing semicolon,
// not the one about the value expected after the comma.
TEST(ScenarioStatements, FailsAtTheEndWithTheDefaultToken) {
    CFunctionSyntax function;
    const SBuilt built = BuildText(function, "f(1,");
    EXPECT_FALSE(built.ok);
    EXPECT_EQ(built.error, Cp("函数呼び出しの末尾にセミコロンが存在しませんでした。"));
    EXPECT_EQ(built.failing.line, 2);
}

TEST(ScenarioStatements, LowerCaseIfBeforeAndAfterBuilding) {
    CFunctionSyntax function;
    // The second `if` stands inside a message, so it is text and not a word, and the upper-case IF
    // does not count.
    ASSERT_TRUE(function.ParseText("IF (A() == 1) 'if'"));
    EXPECT_FALSE(function.HasLowerCaseIf());
    ASSERT_TRUE(function.ParseText("if (A() == 1)"));
    EXPECT_TRUE(function.HasLowerCaseIf());
    CToken failing;
    std::string error;
    ASSERT_TRUE(function.Build(failing, error));
    EXPECT_TRUE(function.HasLowerCaseIf());
    // The answer, kept between questions, follows every load, build and
    // clear: the word alone answers before building, an `if` statement after.
    function.Clear();
    EXPECT_FALSE(function.HasLowerCaseIf());
    // Before building, the word is enough for a yes. The build then fails for want of a
    // parenthesis and leaves no statements, so the answer turns to no.
    ASSERT_TRUE(function.ParseText("if;"));
    EXPECT_TRUE(function.HasLowerCaseIf());
    EXPECT_FALSE(function.Build(failing, error));
    EXPECT_FALSE(function.HasLowerCaseIf());
    // Here the word is an argument's name. The build succeeds, but its only statement is a call,
    // so the answer again goes from yes to no.
    ASSERT_TRUE(function.ParseText("x(if);"));
    EXPECT_TRUE(function.HasLowerCaseIf());
    ASSERT_TRUE(function.Build(failing, error));
    EXPECT_FALSE(function.HasLowerCaseIf());
}

TEST(ScenarioText, FindsTheFunctionWithItsAttributes) {
    const std::string text =
        "void Other() { { 'skipped' } }\n"
        "void Scene() [\"k\", \"v\"] [\"k2\", \"v2\"] [broken, \"x\"] [\"k\", \"v3\"]\n"
        "{\n  'one' { 'two' }\n}\n"
        "void Last() { 'x' }";
    // Parse is given a buffer that ends in a zero byte, while ListFunctionNamesInText below takes
    // the plain text.
    std::string buffer = text;
    buffer.push_back('\0');
    CFunctionSyntax function;
    ASSERT_TRUE(function.Parse(buffer, "Scene"));
    // Of two attributes with the same key the later one wins, so k is v3 and not v.
    EXPECT_EQ(function.GetAttribute("k"), "v3");
    EXPECT_EQ(function.GetAttribute("k2"), "v2");
    // An attribute whose key is not quoted is left out without stopping the read: the k after it
    // was still taken. Asking for it gives the same empty string as a key never written.
    EXPECT_EQ(function.GetAttribute("broken"), "");
    EXPECT_EQ(function.GetAttribute("kz"), "");
    // The four tokens are 'one', {, 'two' and }; the function's own outer braces are not part of
    // the body.
    EXPECT_EQ(function.GetBodyTokens().size(), 4u);
    CToken failing;
    std::string error;
    ASSERT_TRUE(function.Build(failing, error));
    EXPECT_EQ(Texts(function), (std::vector<std::string>{"'one'", "{", "'two'", "}"}));
    // Lines found by Parse count from 1 at the top of the whole text, not of the function: 'one'
    // stands on the fourth line.
    EXPECT_EQ(function.GetStatementLine(0), 4);
    EXPECT_EQ(function.GetStatementColumn(0), 3);

    EXPECT_FALSE(function.Parse(buffer, "Missing"));
    EXPECT_EQ(CFunctionSyntax::ListFunctionNamesInText(text), (std::vector<std::string>{"Other", "Scene", "Last"}));
    // Listing stops at the first thing that is not a function, so B after the junk is not found.
    EXPECT_EQ(CFunctionSyntax::ListFunctionNamesInText("void A() {} junk void B() {}"),
              std::vector<std::string>{"A"});
    EXPECT_TRUE(CFunctionSyntax::ListFunctionNamesInText("").empty());
}

TEST(ScenarioText, FilesKeepTheirLastByte) {
    testsupport::CTempDir dir;
    // The final brace is the file's last byte; a body left open is taken too.
    dir.WriteFile("a.txt", "void A() { 'x' }");
    dir.WriteFile("b.txt", "void B() { 'y' ");
    dir.WriteFile("empty.txt", "");
    CFunctionSyntax function;
    ASSERT_TRUE(function.ParseFile(dir.Internal("a.txt"), "A"));
    EXPECT_EQ(function.GetFileName(), dir.Internal("a.txt"));
    EXPECT_EQ(function.GetBodyTokens().size(), 1u);
    ASSERT_TRUE(function.ParseFile(dir.Internal("b.txt"), "B"));
    EXPECT_EQ(function.GetBodyTokens().size(), 1u);
    EXPECT_FALSE(function.ParseFile(dir.Internal("empty.txt"), "A"));
    EXPECT_FALSE(function.ParseFile(dir.Internal("missing.txt"), "A"));
    // A failed ParseFile does not leave the name of the file loaded before it, b.txt.
    EXPECT_EQ(function.GetFileName(), "");
    EXPECT_EQ(CFunctionSyntax::ListFunctionNames(dir.Internal("a.txt")), std::vector<std::string>{"A"});
    EXPECT_TRUE(CFunctionSyntax::ListFunctionNames(dir.Internal("missing.txt")).empty());
}

// ---- argument values through the engine

class ScenarioArguments : public ::testing::Test {
protected:
    // Names starting with g are script globals and those starting with C are constants. Defaults
    // are keyed by function name and argument index from 0, so {"f", 1} is the second argument of
    // f. Index 5 has an int default only.
    void SetUp() override {
        m_lookup.ints = {{"gi", 7}};
        m_lookup.floats = {{"gf", 2.5f}};
        m_lookup.bools = {{"gb", true}};
        m_lookup.strings = {{"gs", "global"}};
        m_constants.ints = {{"CI", 4}};
        m_constants.floats = {{"CF", 3.9f}};
        m_constants.bools = {{"CB", true}};
        m_constants.strings = {{"CS", "constant"}};
        m_lookup.defaultInts = {{{"f", 1}, 42}, {{"f", 5}, 55}};
        m_lookup.defaultStrings = {{{"f", 1}, "dflt"}};
        m_lookup.defaultFloats = {{{"f", 1}, 1.5f}};
        m_lookup.defaultBools = {{{"f", 1}, true}};
        m_engine.SetDebugStateForTest(true, &m_constants);
    }

    // Replaces whatever the engine's syntax held. The failing token and message are dropped, so a
    // test sees only that the load failed.
    bool Load(const std::string& body) {
        CToken failing;
        std::string error;
        return m_engine.GetSyntax().ParseText(body) && m_engine.GetSyntax().Build(failing, error);
    }

    // The order of these members matters. m_scoped is made from m_lookup and so must come after
    // it, and m_engine, which is given a pointer to m_constants, comes last so that it is
    // destroyed first.
    advtest::CFakeScriptLookup m_lookup;
    advtest::CScopedScriptLookup m_scoped{m_lookup};
    advtest::CFakeConstants m_constants;
    advengine::CADVEngine m_engine;
};

// Fractions are cut toward zero on both sides: 2.7 gives 2, -2.7 gives -2, and -CF, from 3.9,
// gives -3. A name nobody knows falls back to the default, 42 for index 1. A string fails, and so
// do the empty slot 13 and index 15 past the end, as neither has a default.
TEST_F(ScenarioArguments, ConvertsToInt) {
    ASSERT_TRUE(Load("f(5, unknown, \"s\", -7, 2.7, -2.7, true, -gi, -gf, CF, -CF, CB, gb, , -CI);"));
    const struct {
        int argument;
        bool ok;
        int32_t value;
    } cases[] = {
        {0, true, 5},    {1, true, 42},  {2, false, 0},  {3, true, -7},  {4, true, 2},
        {5, true, -2},   {6, true, 1},   {7, true, -7},  {8, true, -2},  {9, true, 3},
        {10, true, -3},  {11, true, 1},  {12, true, 1},  {13, false, 0}, {14, true, -4},
        {15, false, 0},
    };
    for (const auto& c : cases) {
        // No row expects -99, so a call that reports success without storing a value is caught.
        int32_t value = -99;
        EXPECT_EQ(m_engine.GetArgInt(value, 0, c.argument), c.ok) << c.argument;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.argument;
        }
    }
    // Past the written arguments the declaration's default still serves.
    int32_t value = 0;
    // A written argument wins over the default: index 5 is -2.7 here, giving -2 and not 55.
    ASSERT_TRUE(m_engine.GetArgInt(value, 0, 5));
    EXPECT_EQ(value, -2);
    // Only indexes 0 to 2 are written now, so index 5 takes its default 55, and the empty index 1
    // takes 42.
    ASSERT_TRUE(Load("f(1, , 3);"));
    ASSERT_TRUE(m_engine.GetArgInt(value, 0, 5));
    EXPECT_EQ(value, 55);
    ASSERT_TRUE(m_engine.GetArgInt(value, 0, 1));
    EXPECT_EQ(value, 42);
}

TEST_F(ScenarioArguments, ConvertsToFloatBoolAndString) {
    ASSERT_TRUE(Load("f(3, unknown, -2.5, CI, -gf, gi, \"s\", false, 0, 0.5, CB, gb, CS, gs);"));
    float f = 0.0f;
    ASSERT_TRUE(m_engine.GetArgFloat(f, 0, 0));
    EXPECT_EQ(f, 3.0f);
    ASSERT_TRUE(m_engine.GetArgFloat(f, 0, 1));
    EXPECT_EQ(f, 1.5f);
    ASSERT_TRUE(m_engine.GetArgFloat(f, 0, 2));
    EXPECT_EQ(f, -2.5f);
    ASSERT_TRUE(m_engine.GetArgFloat(f, 0, 3));
    EXPECT_EQ(f, 4.0f);
    ASSERT_TRUE(m_engine.GetArgFloat(f, 0, 4));
    EXPECT_EQ(f, -2.5f);
    ASSERT_TRUE(m_engine.GetArgFloat(f, 0, 5));
    EXPECT_EQ(f, 7.0f);
    EXPECT_FALSE(m_engine.GetArgFloat(f, 0, 6));

    bool b = true;
    ASSERT_TRUE(m_engine.GetArgBool(b, 0, 7));
    EXPECT_FALSE(b);
    ASSERT_TRUE(m_engine.GetArgBool(b, 0, 8));
    EXPECT_FALSE(b);
    // Not converted by way of an int, which would cut 0.5 to 0 and give false.
    ASSERT_TRUE(m_engine.GetArgBool(b, 0, 9));
    EXPECT_TRUE(b);
    // Set back to false before the next expected true, so that a value left over from the call
    // before cannot pass for a result.
    b = false;
    ASSERT_TRUE(m_engine.GetArgBool(b, 0, 10));
    EXPECT_TRUE(b);
    b = false;
    ASSERT_TRUE(m_engine.GetArgBool(b, 0, 11));
    EXPECT_TRUE(b);
    b = false;
    ASSERT_TRUE(m_engine.GetArgBool(b, 0, 1));
    EXPECT_TRUE(b);
    EXPECT_FALSE(m_engine.GetArgBool(b, 0, 6));

    std::string s;
    ASSERT_TRUE(m_engine.GetArgString(s, 0, 6));
    EXPECT_EQ(s, "s");
    ASSERT_TRUE(m_engine.GetArgString(s, 0, 12));
    EXPECT_EQ(s, "constant");
    ASSERT_TRUE(m_engine.GetArgString(s, 0, 13));
    EXPECT_EQ(s, "global");
    ASSERT_TRUE(m_engine.GetArgString(s, 0, 1));
    EXPECT_EQ(s, "dflt");
    // Numbers are not turned into text: the literal 3 fails as a string.
    EXPECT_FALSE(m_engine.GetArgString(s, 0, 0));
    // A statement that is no call has no arguments and no defaults.
    ASSERT_TRUE(Load("'m'"));
    EXPECT_FALSE(m_engine.GetArgString(s, 0, 1));
}

TEST_F(ScenarioArguments, ConstantsComeBeforeGlobalsOnlyWithDebugInformation) {
    // CF now exists twice, as the constant 3.9 and as the global 11. The statement is loaded once
    // and asked twice with different answers, so a name is looked up at each ask and not fixed by
    // Build.
    m_lookup.ints["CF"] = 11;
    ASSERT_TRUE(Load("f(CF);"));
    int32_t value = 0;
    ASSERT_TRUE(m_engine.GetArgInt(value, 0, 0));
    EXPECT_EQ(value, 3);
    m_engine.SetDebugStateForTest(false, nullptr);
    ASSERT_TRUE(m_engine.GetArgInt(value, 0, 0));
    EXPECT_EQ(value, 11);
}

// Each parameter adds three bits, the first ending up highest: 10 gives 1, 11 gives 2, 47 gives 3,
// 12 gives 4, and 13 gives 0. For f that is (1 << 3) + 4 = 12, for g 152. A function without
// parameters, an unknown one, a message and an index outside the list all give 0.
TEST_F(ScenarioArguments, SignatureCodePacksParameterTypes) {
    m_lookup.parameterTypes = {{"f", {10, 12}}, {"g", {11, 47, 13}}, {"h", {}}};
    ASSERT_TRUE(Load("f; g; h; missing; 'm'"));
    EXPECT_EQ(m_engine.GetSignatureCode(0), 12);
    EXPECT_EQ(m_engine.GetSignatureCode(1), (2 << 6) | (3 << 3) | 0);
    EXPECT_EQ(m_engine.GetSignatureCode(2), 0);
    EXPECT_EQ(m_engine.GetSignatureCode(3), 0);
    EXPECT_EQ(m_engine.GetSignatureCode(4), 0);
    EXPECT_EQ(m_engine.GetSignatureCode(99), 0);
}

// Digits shifted out of the 32 bits leave nothing behind: functions of more
// parameters than the code holds give what packing every type gives.
TEST_F(ScenarioArguments, SignatureCodeOfManyParametersIsWhatPackingThemAllGives) {
    // Stepping by 7 through five kinds visits each of them before repeating, so every digit value
    // occurs in each list. Ten parameters fill 30 bits, the eleventh pushes the first digit partly
    // out of the 32, and with twelve it is gone entirely.
    const int32_t kinds[] = {10, 11, 47, 12, 13};
    std::string scenario;
    std::vector<uint32_t> expected;
    for (const size_t count : {10, 11, 12, 13, 40}) {
        const std::string name = "p" + std::to_string(count);
        std::vector<int32_t>& types = m_lookup.parameterTypes[name];
        // Unsigned, so that bits shifted past the top simply drop out; the engine's signed result
        // is cast to match before comparing.
        uint32_t code = 0;
        for (size_t i = 0; i < count; ++i) {
            types.push_back(kinds[(i * 7 + count) % 5]);
            const int32_t type = types.back();
            code = (code << 3) + (type == 10 ? 1u : type == 11 ? 2u : type == 47 ? 3u : type == 12 ? 4u : 0u);
        }
        scenario += name + "; ";
        expected.push_back(code);
    }
    // Each name followed by a semicolon is a call without arguments, so statement i belongs to
    // expected[i]. The closing message adds a statement that is not compared.
    ASSERT_TRUE(Load(scenario + "'m'"));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(static_cast<uint32_t>(m_engine.GetSignatureCode(static_cast<int>(i))), expected[i]) << i;
}

}  // namespace
