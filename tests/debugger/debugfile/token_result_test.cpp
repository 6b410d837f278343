// The debugger's values: arithmetic, comparisons and conversions by type
// category, and the texts the analysis tool shows.
#include "debugger/debugfile/token_result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "debugger/debugfile/fake_vm_views.h"
#include "support/fake_main_system.h"

namespace {

using zelkanalysis::CTokenResult;
using zelkanalysis::STokenType;
using debuggertest::CFakeVM;
using debuggertest::Type;

// These four helpers make the literal operands. The tables below identify their types by code: 2
// for an int, 3 for a float, 4 for a string and 48 for a bool.
CTokenResult I(int32_t v) { return CTokenResult::IntLiteral(v); }
CTokenResult F(float v) { return CTokenResult::FloatLiteral(v); }
CTokenResult S(const std::string& v) { return CTokenResult::StringLiteral(v); }
CTokenResult B(bool v) { return CTokenResult::BoolLiteral(v); }

// The value's code and its text, or "invalid".
std::string Show(const CTokenResult& v) {
    // An invalid result stops here, so the tables pin down that it is invalid and not which type
    // code it carries.
    if (!v.IsValid()) return "invalid";
    return std::to_string(v.GetTypeCode()) + ":" + v.ToText();
}

// Each row computes its result while the table is built, and the loop at the end compares code and
// text together. A result with the right value but the wrong type therefore fails too: true + 1
// must be the int "2:2", not a bool.
TEST(TokenResult, OperationsByCategory) {
    struct SCase {
        const char* what;
        CTokenResult result;
        const char* expected;
    };
    // Several rows fix edge rules. A shift count wraps at 32 bits, so 1 << 33 shifts by 1 and
    // gives 2. Right shift keeps the sign. Int overflow wraps, while dividing by int zero, or
    // INT_MIN by -1, is invalid instead of trapping. Strings compare by unsigned byte, so \x81
    // (129) is greater than "a" (97). BitNot with an operand is exclusive or: 6 ^ 3 is 5.
    const SCase cases[] = {
        {"7 / 2", I(7).Divide(I(2)), "2:3"},
        {"7.0 / 2", F(7.0f).Divide(I(2)), "3:3.500000"},
        {"-7 % 2", I(-7).Modulo(I(2)), "2:-1"},
        {"1 << 33", I(1).LeftShift(I(33)), "2:2"},
        {"-8 >> 1", I(-8).RightShift(I(1)), "2:-4"},
        {"true + 1", B(true).Add(I(1)), "2:2"},
        {"1.5 + true", F(1.5f).Add(B(true)), "3:2.500000"},
        {"string + int", S("a").Add(I(1)), "invalid"},
        {"string == int", S("1").Equal(I(1)), "invalid"},
        {"string + string", S("ab").Add(S("c")), "4:abc"},
        {"abc < abd", S("abc").Less(S("abd")), "48:true"},
        {"ab < abc", S("ab").Less(S("abc")), "48:true"},
        {"bytes compare unsigned", S("\x81").Greater(S("a")), "48:true"},
        {"int wraps", I(INT_MAX).Add(I(1)), "2:-2147483648"},
        {"7 / 0", I(7).Divide(I(0)), "invalid"},
        {"7 % 0", I(7).Modulo(I(0)), "invalid"},
        {"INT_MIN / -1", I(INT_MIN).Divide(I(-1)), "invalid"},
        {"INT_MIN % -1", I(INT_MIN).Modulo(I(-1)), "invalid"},
        {"1.0 / 0 follows IEEE", F(1.0f).Divide(I(0)), "3:inf"},
        {"2 == 2.0", I(2).Equal(F(2.0f)), "48:true"},
        {"3 > 2", I(3).Greater(I(2)), "48:true"},
        {"2 >= 3", I(2).GreaterEqual(I(3)), "48:false"},
        {"1 && 0.5", I(1).LogicalAnd(F(0.5f)), "48:true"},
        {"0 || 0", I(0).LogicalOr(I(0)), "48:false"},
        {"6 & 3", I(6).BitAnd(I(3)), "2:2"},
        {"6 | 3", I(6).BitOr(I(3)), "2:7"},
        {"6 ^ 3", I(6).BitNot(I(3)), "2:5"},
        {"1.5 & 1", F(1.5f).BitAnd(I(1)), "invalid"},
        {"-INT_MIN wraps", I(INT_MIN).Negate(), "2:-2147483648"},
        {"-1.5", F(1.5f).Negate(), "3:-1.500000"},
        {"!0.0", F(0.0f).LogicalNot(), "48:true"},
        {"~5", I(5).Complement(), "2:-6"},
        {"~1.0", F(1.0f).Complement(), "invalid"},
        {"+true", B(true).Plus(), "2:1"},
        {"-string", S("1").Negate(), "invalid"},
        {"NULL + 1", CTokenResult::Null().Add(I(1)), "invalid"},
        {"invalid + 1", CTokenResult::Invalid().Add(I(1)), "invalid"},
    };
    for (const SCase& c : cases) EXPECT_EQ(Show(c.result), c.expected) << c.what;
}

TEST(TokenResult, Conversions) {
    // A string converts by its leading number: text after it is ignored, leading space is skipped,
    // and a string with no number gives 0.
    EXPECT_EQ(S("12ab").ToInt(), 12);
    EXPECT_EQ(S("ab").ToInt(), 0);
    EXPECT_EQ(S(" 2.5x").ToFloat(), 2.5f);
    EXPECT_EQ(F(1.5f).ToText(), "1.500000");
    // Conversion to int truncates towards zero; rounding down would give -3 here.
    EXPECT_EQ(F(-2.9f).ToInt(), -2);
    // A float outside the int range goes through the runtime's one rule.
    EXPECT_EQ(F(3e10f).ToInt(), INT_MIN);
    EXPECT_EQ(B(false).ToText(), "false");
    // Null converts to an empty text and to 0, yet it is no operand: NULL + 1 in the table above
    // is invalid.
    EXPECT_EQ(CTokenResult::Null().ToText(), "");
    EXPECT_EQ(CTokenResult::Null().ToInt(), 0);
}

// References are equal when they name the same page and slot, whatever value is stored there. Page
// and slot come from two adjacent words, so each ref int global is followed by an unnamed entry of
// type 0 that stands for its second word.
TEST(TokenResult, ReferencesCompareByPlace) {
    CFakeVM vm;
    const int32_t target = vm.AddPage(4, {1, 2, 3});
    vm.structs = {{"Q", {{"bad", Type(18)}, {"", Type(0)}}}};
    // The member's page number 999 names no page of this machine, so reading it fails and leaves
    // an invalid part to compare.
    const int32_t q = vm.AddStructPage(0, {999, 0});
    vm.globals = {{"a", Type(18)}, {"", Type(0)}, {"b", Type(18)}, {"", Type(0)},
                  {"c", Type(18)}, {"", Type(0)}, {"q", Type(13, "Q")}};
    // Words 0-1 are a and words 2-3 are b, both naming slot 1 of target; words 4-5 are c, naming
    // slot 2; word 6 is the struct q.
    vm.globalPage = vm.AddPage(0, {target, 1, target, 1, target, 2, q});
    const CTokenResult a = CTokenResult::FromName("a", vm.Context());
    const CTokenResult b = CTokenResult::FromName("b", vm.Context());
    const CTokenResult c = CTokenResult::FromName("c", vm.Context());
    // A member whose read failed keeps its place among the parts.
    const CTokenResult dangling = CTokenResult::FromName("q", vm.Context()).GetChildren().at(0);
    ASSERT_TRUE(a.IsValid() && b.IsValid() && c.IsValid());
    ASSERT_FALSE(dangling.IsValid());
    bool same = false;
    // RefEquals returns whether the two can be compared at all, and writes the answer to same.
    // Both must be checked, since a false answer and a refused comparison mean different things.
    ASSERT_TRUE(a.RefEquals(b, same));
    EXPECT_TRUE(same);
    ASSERT_TRUE(a.RefEquals(c, same));
    EXPECT_FALSE(same);
    ASSERT_TRUE(a.RefEquals(CTokenResult::Null(), same));
    EXPECT_FALSE(same);
    // A reference that could not be read counts as equal to null.
    ASSERT_TRUE(dangling.RefEquals(CTokenResult::Null(), same));
    EXPECT_TRUE(same);
    // The order of the operands matters: a valid left side refuses an invalid right side, while
    // the swapped call below is answered with "not equal".
    EXPECT_FALSE(a.RefEquals(dangling, same));  // valid against not valid
    ASSERT_TRUE(dangling.RefEquals(a, same));
    EXPECT_FALSE(same);
    EXPECT_FALSE(I(1).RefEquals(a, same));  // no reference on the left
}

TEST(TokenResult, TypeTexts) {
    struct SCase {
        STokenType type;
        const char* text;
    };
    const STokenType intType{10, "", {}};
    const SCase cases[] = {
        {{0, "", {}}, "void"},
        {{2, "", {}}, "int"},
        {{48, "", {}}, "bool"},
        {{13, "S", {}}, "S"},
        {{13, "", {}}, "struct"},
        {{21, "S", {}}, "ref S"},
        {{63, "", {}}, "delegate"},
        {{67, "D", {}}, "ref D"},
        {{89, "", {}}, "ref interface"},
        {{92, "E", {}}, "E"},
        {{93, "", {}}, "ref enum"},
        {{79, "", {intType}}, "array<int>"},
        {{80, "", {{79, "", {intType}}}}, "ref array<array<int>>"},
        {{82, "", {intType}}, "int&"},
        {{86, "", {intType}}, "int?"},
        {{87, "", {intType}}, "ref int?"},
        {{7, "", {}}, "???"},
    };
    for (const SCase& c : cases) EXPECT_EQ(CTokenResult::TypeText(c.type), c.text) << c.text;
}

// The word count decides where the next variable starts, so a wrong count would shift the reading
// of what follows it.
TEST(TokenResult, WordCounts) {
    const STokenType intType{10, "", {}};
    const STokenType stringType{12, "", {}};
    EXPECT_EQ(CTokenResult::WordCount({18, "", {}}), 2);
    EXPECT_EQ(CTokenResult::WordCount({21, "", {}}), 1);
    // The size of type 82 depends on what it refers to: two words for an int, one for a string,
    // and none when the element type is absent.
    EXPECT_EQ(CTokenResult::WordCount({82, "", {intType}}), 2);
    EXPECT_EQ(CTokenResult::WordCount({82, "", {stringType}}), 1);
    EXPECT_EQ(CTokenResult::WordCount({82, "", {}}), 0);
    EXPECT_EQ(CTokenResult::WordCount({86, "", {intType}}), 2);
    // An optional of an optional still takes two words; nesting adds no further flag word.
    EXPECT_EQ(CTokenResult::WordCount({86, "", {{86, "", {intType}}}}), 2);
    EXPECT_EQ(CTokenResult::WordCount({0, "", {}}), 0);
}

// A fake machine whose global page holds one variable of each kind the
// texts show.
class CValueTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests pass these positions to AddStructPage as numbers: Inner is 0, Outer 1, Top 2,
        // S 3 and Empty 4. Reordering the list would give their pages the wrong struct.
        vm.structs = {{"Inner", {{"x", Type(10)}}},
                      {"Outer", {{"in", Type(13, "Inner")}}},
                      {"Top", {{"out", Type(13, "Outer")}}},
                      {"S", {{"a", Type(10)}, {"name", Type(12)}}},
                      {"Empty", {}}};
    }
    // Replaces the whole global list with this one variable and puts its words on a new page. Page
    // numbers grow with each call, so tests take them from the Add calls. The second word matters
    // only to two-word types such as ref int.
    CTokenResult Global(const std::string& name, const CObjectType& type, int32_t word, int32_t second = 0) {
        vm.globals = {{name, type}, {"", Type(0)}};
        vm.globalPage = vm.AddPage(0, {word, second});
        return CTokenResult::FromName(name, vm.Context());
    }
    CFakeVM vm;
};

using debugfile::CObjectType;

TEST_F(CValueTextTest, ScalarsPointersAndDelegates) {
    // Pages 0 to 6 fill the table up to the ref int's target, page 7.
    for (int i = 0; i < 7; ++i) vm.AddPage(2, {});
    const int32_t seven = vm.AddPage(4, {0, 0, 5});
    ASSERT_EQ(seven, 7);
    EXPECT_EQ(Global("r", Type(18), 7, 2).ValueText(1, 0), "Pointer(7, 2) -> 5");
    EXPECT_EQ(Global("f", Type(11), debuggertest::FloatBits(0.25f)).ValueText(1, 0), "0.250000");
    EXPECT_EQ(Global("s", Type(12), vm.AddStringPage("hi")).ValueText(1, 0), "\"hi\"");
    const int32_t x = vm.AddStringPage("x");
    EXPECT_EQ(Global("rs", Type(20), x).ValueText(1, 0), "Pointer(" + std::to_string(x) + ") -> \"x\"");
    EXPECT_EQ(Global("b", Type(47), 3).ValueText(1, 0), "true");
    EXPECT_EQ(Global("d", Type(63), vm.AddMissingPage()).ValueText(1, 0), "[]");
    // Nine words show as three entries, so each delegate entry takes three words; a missing page,
    // above, shows as an empty delegate.
    EXPECT_EQ(Global("d", Type(63), vm.AddDelegatePage({1, 2, 3, 4, 5, 6, 7, 8, 9})).ValueText(1, 0), "[3]");
    EXPECT_EQ(Global("e", Type(13, "Empty"), vm.AddStructPage(4, {})).ValueText(1, 0), "{ }");
    EXPECT_EQ(CTokenResult::Invalid().ValueText(1, 0), "?");
}

TEST_F(CValueTextTest, DescribeOpensTwoLevels) {
    // Pages are made from the inside out because each outer struct stores the page number of the
    // one within it.
    const int32_t inner = vm.AddStructPage(0, {7});
    const int32_t outer = vm.AddStructPage(1, {inner});
    const int32_t top = vm.AddStructPage(2, {outer});
    const CTokenResult value = Global("t", Type(13, "Top"), top);
    ASSERT_TRUE(value.IsValid());
    const std::string global = testsupport::Cp("グローバル変数");
    // Top and Outer are opened, but Inner, one level further down, shows "{...}" in place of its
    // value 7.
    EXPECT_EQ(value.Describe(), global + " Top t = {\nOuter out : {\n    Inner in : {...}\n}\n}");

    const int32_t s = vm.AddStructPage(3, {1, vm.AddStringPage("x")});
    // Member declarations are padded to the longest: "int a" is filled to the 11 characters of
    // "string name" so that the colons line up.
    EXPECT_EQ(Global("v", Type(13, "S"), s).Describe(),
              global + " S v = {\nint a       : 1\nstring name : \"x\"\n}");
}

TEST_F(CValueTextTest, ArraysBreakTheirLineAfterEveryTenthElement) {
    const int32_t three = vm.AddArrayPage(Type(10), {1, 22, 3});
    // The widest element, 22, sets a column of two characters. Each element is followed by its
    // comma, then the padding and one space, so the single digits get two spaces and even the last
    // element keeps its own.
    EXPECT_EQ(Global("a", Type(79, "", {Type(10)}), three).ValueText(1, 0), "{\n    1,  22, 3,  \n}");

    // 25 elements give lines of 10, 10 and 5.
    const int32_t many = vm.AddArrayPage(Type(10), std::vector<int32_t>(25, 7));
    std::string tens;
    for (int i = 0; i < 10; ++i) tens += "7, ";
    EXPECT_EQ(Global("a", Type(79, "", {Type(10)}), many).ValueText(1, 0),
              "{\n    " + tens + "\n    " + tens + "\n    7, 7, 7, 7, 7, \n}");
}

TEST_F(CValueTextTest, ArrayColumnsLineUpToTheWidestElementUpToSixtyFourCharacters) {
    // The texts show with their quotes: a text of w - 2 characters is w wide.
    struct SCase {
        size_t widest;
        size_t padded;
    };
    // The column grows with the widest element up to 64. At 65 characters and beyond, the long
    // text is still shown whole, and only the padding of the others stops at 64.
    const SCase cases[] = {{64, 64}, {65, 64}, {100000, 64}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.widest);
        const std::string wide = "\"" + std::string(c.widest - 2, 'w') + "\"";
        const int32_t texts = vm.AddArrayPage(
            Type(12), {vm.AddStringPage(std::string(c.widest - 2, 'w')), vm.AddStringPage(""), vm.AddStringPage("ab")});
        // The min keeps the unsigned subtraction from wrapping when the text is wider than the
        // column; such a text gets just the one space. The two quotes of the empty text, by
        // contrast, are followed by 64 - 2 + 1 = 63 spaces.
        const std::string pad = std::string(c.padded - std::min(c.padded, wide.size()) + 1, ' ');
        EXPECT_EQ(Global("a", Type(79, "", {Type(12)}), texts).ValueText(1, 0),
                  "{\n    " + wide + "," + pad + "\"\"," + std::string(c.padded - 2 + 1, ' ') + "\"ab\"," +
                      std::string(c.padded - 4 + 1, ' ') + "\n}");
    }
}

TEST(TokenResult, KindWords) {
    CFakeVM vm;
    vm.globals = {{"g", Type(10)}};
    vm.globalPage = vm.AddPage(0, {4});
    EXPECT_EQ(CTokenResult::FromName("g", vm.Context()).Describe(), testsupport::Cp("グローバル変数") + " int g = 4");
    vm.functions = {{"f", {{"l", Type(10)}}}};
    vm.frames = {vm.AddFunctionPage(0, {9})};
    EXPECT_EQ(CTokenResult::FromName("l", vm.Context()).Describe(), testsupport::Cp("ローカル") + " int l = 9");
    EXPECT_EQ(CTokenResult::FromName("nothing", vm.Context()).Describe(), testsupport::Cp("グローバル変数") + " ??? nothing = ?");
}

}  // namespace
