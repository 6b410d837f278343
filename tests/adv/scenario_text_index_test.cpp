/*
 * Checks that loading one function through a scenario text index gives the same outcome as parsing
 * the whole file for that name. Each load is flattened into a comparable record, so one comparison
 * covers success, tokens, positions, attributes and file name. The first test runs both ways of
 * loading over a table of awkward texts, asking for each name twice of the same index. The second
 * keeps one index while the file under it is rewritten, and expects the new text to be used.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "adv/function_syntax.h"
#include "adv/scenario_text_index.h"
#include "support/temp_dir.h"

namespace {

using advengine::CFunctionSyntax;
using advengine::CScenarioTextIndex;
using advengine::CToken;

// What a load hands on: the body's tokens with their places, the header's
// attributes and the file's name.
struct SLoaded {
    bool ok = false;
    std::vector<std::string> tokens;
    std::map<advengine::CIndexList, advengine::CIndexList> attributes;
    std::string fileName;
    // The defaulted comparison takes in the four members, so a field added here is compared
    // without further work.
    bool operator==(const SLoaded&) const = default;
};

// Writes each token as "kind text @line:column", so a token with the right text at the wrong place
// still differs. It is used for failed loads as well, which means that what a refused load leaves
// in the function is compared too.
SLoaded Loaded(bool ok, const CFunctionSyntax& function) {
    SLoaded loaded{ok, {}, function.GetAttributes(), function.GetFileName()};
    for (const CToken& token : function.GetBodyTokens())
        loaded.tokens.push_back(std::to_string(token.kind) + " " + token.text + " @" + std::to_string(token.line) +
                                ":" + std::to_string(token.column));
    return loaded;
}

TEST(ScenarioTextIndex, EachFunctionLoadsAsFromTheWholeFile) {
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"one after another on lines of their own",
         "// scene one\nvoid A() [\"bgm\", \"rain\"]\n{\n  'a'\n  Show(1, \"x\");\n}\n\n/* between */\nvoid B()\n{\n"
         "  if (F() == 1) {\n    'b'\n  }\n}\n",
         {"A", "B", "C"}},
        {"one starting on the line another ends on",
         "void A() { 'a' } void B() [\"k\", \"v\"] { 'b' Wait; }\r\nvoid C() {\r\n  'c' }",
         {"A", "B", "C"}},
        {"double-byte characters before it on its line",
         "void A() { '\x82\xa0\x82\xa2' } void B() { '\x82\xa4' Go(); }", {"A", "B"}},
        {"names quoted and numeric", "void \"Two Words\"() { 'q' }\nvoid 1.5f() { 'f' }\n", {"Two Words", "1.5"}},
        {"a name borne twice finds the first", "void A() { 'first' }\nvoid A() { 'second' }\n", {"A"}},
        {"a block left open runs to the end", "void A() {}\nvoid B() { 'open'\n  Wait;\n", {"A", "B"}},
        {"nothing after what is not a function", "void A() {} junk void B() {}", {"A", "B"}},
        {"a header that never opens", "void A() { 'a' }\nvoid B() [\"k\", \"v\"]\n", {"A", "B"}},
        {"no functions", "", {"A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::CTempDir dir;
        dir.WriteFile("scene.txt", c.text);
        const std::string path = dir.Internal("scene.txt");
        // One index serves all the names and both rounds of a case; built inside the round loop,
        // it would have nothing stored for the second round to use.
        CScenarioTextIndex index;
        // Each name twice: the first load finds the places, the second uses them.
        for (int round = 0; round < 2; ++round)
            for (const std::string& name : c.names) {
                SCOPED_TRACE(name);
                // Both objects are new for each load, so no tokens from an earlier name can make a
                // result look right.
                CFunctionSyntax whole;
                CFunctionSyntax piece;
                const bool wholeOk = whole.ParseFile(path, name);
                // Loaded takes piece by reference and reads it once its arguments are evaluated,
                // so it sees what ParseFunction filled in whichever order the compiler evaluates
                // them.
                EXPECT_EQ(Loaded(index.ParseFunction(path, name, piece), piece), Loaded(wholeOk, whole));
            }
    }
    CScenarioTextIndex index;
    CFunctionSyntax function;
    EXPECT_FALSE(index.ParseFunction("/nowhere/missing.txt", "A", function));
}

TEST(ScenarioTextIndex, AFileChangedSinceItsPlacesWereFoundIsReadAfresh) {
    testsupport::CTempDir dir;
    const std::string path = dir.Internal("scene.txt");
    CScenarioTextIndex index;
    CFunctionSyntax function;
    dir.WriteFile("scene.txt", "void A() { 'one' }\nvoid B() { 'b' }\n");
    // This load has to come first: it makes the index take in the old text, which the rewrites
    // below then make stale.
    ASSERT_TRUE(index.ParseFunction(path, "A", function));

    // Longer, the function moved down a line.
    dir.WriteFile("scene.txt", "void Z() {}\nvoid A() { 'two' }\n");
    ASSERT_TRUE(index.ParseFunction(path, "A", function));
    ASSERT_EQ(function.GetBodyTokens().size(), 1u);
    EXPECT_EQ(function.GetBodyTokens()[0].text, "two");
    // The line is counted from the start of the file, not of the function, so A now reports 2.
    EXPECT_EQ(function.GetBodyTokens()[0].line, 2);
    // B stood in the first text and is gone from the second, so a place kept from before must not
    // answer for it.
    EXPECT_FALSE(index.ParseFunction(path, "B", function));

    // As long as before, written at another time.
    const auto written = std::filesystem::last_write_time(dir.Native("scene.txt"));
    // Both texts are 31 bytes long, so their size cannot tell them apart and the write time has
    // to.
    dir.WriteFile("scene.txt", "void A() {}\nvoid Q() { 'two' }\n");
    // The time is set by hand, five seconds on, because two writes in quick succession could carry
    // the same stamp on a file system with a coarse clock.
    std::filesystem::last_write_time(dir.Native("scene.txt"), written + std::chrono::seconds(5));
    EXPECT_FALSE(index.ParseFunction(path, "Z", function));
    ASSERT_TRUE(index.ParseFunction(path, "Q", function));
    EXPECT_EQ(function.GetBodyTokens()[0].text, "two");

    dir.WriteFile("scene.txt", "");
    EXPECT_FALSE(index.ParseFunction(path, "A", function));
    // The function still held the token "two" from the load above; a failed load must empty it
    // rather than leave the old body.
    EXPECT_TRUE(function.GetBodyTokens().empty());
}

}  // namespace
