// Conditions: how texts parse, group and evaluate over a machine built from
// tables, and the refusals users know.
#include "debugger/debugfile/expression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/debugfile/fake_vm_views.h"
#include "support/fake_main_system.h"

namespace {

using debuggertest::CFakeVM;
using debuggertest::Type;
using zelkanalysis::CTokenResult;
using zelkanalysis::TokenPtr;

constexpr const char* kSyntaxError = "syntax error";

// Globals: a = 2, b = 3, c = 4, neg = -0.5 (float), s = "abc", p a struct
// P {int b; int c}, arr an array of two ints {10, 20}, r a ref int to
// arr[1], text = "%03d", dangling a ref int to no page, q a struct Q
// whose ref int member points to no page, sh a struct Short {x, y} whose
// page holds x only.
class CExpressionTest : public ::testing::Test {
protected:
    void SetUp() override {
        vm.structs = {{"P", {{"b", Type(10)}, {"c", Type(10)}}}, {"Q", {{"bad", Type(18)}, {"", Type(0)}}},
                      {"Short", {{"x", Type(10)}, {"y", Type(10)}}}};
        const int32_t p = vm.AddStructPage(0, {5, 6});
        const int32_t q = vm.AddStructPage(1, {999, 0});
        const int32_t shortPage = vm.AddStructPage(2, {5});
        const int32_t arr = vm.AddArrayPage(Type(10), {10, 20});
        vm.globals = {{"a", Type(10)},
                      {"b", Type(10)},
                      {"c", Type(10)},
                      {"neg", Type(11)},
                      {"s", Type(12)},
                      {"p", Type(13, "P")},
                      {"arr", Type(79, "", {Type(10)})},
                      {"r", Type(18)},
                      {"", Type(0)},
                      {"text", Type(12)},
                      {"dangling", Type(18)},
                      {"", Type(0)},
                      {"q", Type(13, "Q")},
                      {"sh", Type(13, "Short")}};
        vm.globalPage = vm.AddPage(0, {2, 3, 4, debuggertest::FloatBits(-0.5f), vm.AddStringPage("abc"), p, arr,
                                       arr, 1, vm.AddStringPage("%03d"), 999, 0, q, shortPage});
    }

    // The value of a whole condition, or "syntax error".
    std::string Eval(const std::string& text) {
        TokenPtr tree;
        const size_t used = zelkanalysis::ParseExpression(tree, text, 0);
        if (used == 0 || used < text.size()) return kSyntaxError;
        if (!tree) return "no tree";
        CTokenResult value;
        tree->Evaluate(value, vm.Context());
        if (!value.IsValid()) return "invalid";
        return std::to_string(value.GetTypeCode()) + ":" + value.ToText();
    }

    CFakeVM vm;
};

TEST_F(CExpressionTest, PrecedenceAndGrouping) {
    struct SCase {
        const char* text;
        const char* value;
    };
    const SCase cases[] = {
        {"a + b * c", "2:14"},
        {"a - b - c", "2:-5"},
        {"-p.b", "2:-5"},
        // (int neg) + 1 is 0 + 1; int (neg + 1) would be 0.
        {"int neg + 1", "2:1"},
        {"(a + b) * c", "2:20"},
        {"a < b == 1", "48:true"},
        {"a | b & 1", "2:3"},
        {"1 == 1 && 2", "48:true"},
        {"0 || a", "48:true"},
        {"a ? b : c", "10:3"},
        // Conditionals group from the left: (1 ? 0 : 5) ? 6 : 7.
        {"1 ? 0 : 5 ? 6 : 7", "2:7"},
        {"- - a", "2:2"},
        {"!a", "48:false"},
        {"~0", "2:-1"},
        {"arr[1]", "10:20"},
        {"arr[a - 1] + p.c", "2:26"},
        {"arr[2]", "invalid"},
        {"arr[-1]", "invalid"},
        {"arr[1.0]", "invalid"},
        {"a.b", "invalid"},
        {"p.nothing", "invalid"},
        {"p.(b)", "10:5"},
        {"p.1", "invalid"},
        {"float a / 4", "3:0.500000"},
        {"float true", "invalid"},
        {"string a + \"x\"", "4:2x"},
        {"bool 2", "48:true"},
        {"bool 1.5", "invalid"},
        {"int s", "invalid"},
        {"r === r", "48:true"},
        {"r !== NULL", "48:true"},
        {"q.bad === NULL", "48:true"},
        // A failed read is not found by name at all: no reference to compare.
        {"dangling === NULL", "invalid"},
        {"r === NULL", "48:false"},
        {"a === NULL", "invalid"},
        {"0 && x", "invalid"},
        {"s == \"abc\"", "48:true"},
        {"\"abc\"== s", "48:true"},
        {"text % 5", "4:005"},
        {"\"<%s>\" % s", "4:<abc>"},
        {"7 % 4", "2:3"},
        {"7.0 % 4", "invalid"},
        // A member whose read failed holds no number: nothing computes with it.
        {"sh.x == 5", "48:true"},
        {"sh.y == 0", "invalid"},
        {"-sh.y", "invalid"},
        {"int sh.y", "invalid"},
        {"arr[sh.y]", "invalid"},
    };
    for (const SCase& c : cases) EXPECT_EQ(Eval(c.text), c.value) << c.text;
}

TEST_F(CExpressionTest, Literals) {
    struct SCase {
        const char* text;
        const char* value;
    };
    const SCase cases[] = {
        {"0x1F", "2:31"},
        {"0XfF", "2:255"},
        {"0b101", "2:5"},
        {"1.25", "3:1.250000"},
        {"1.", "3:1.000000"},
        {"'A'", "2:65"},
        {"'\\n'", "2:10"},
        {"'\xB0\xA1'", "2:45217"},
        {"\"a\\\"b\\tc\"", "4:a\"b\tc"},
        {"\"a\\qb\"", "4:a\\qb"},
        {"true", "48:true"},
        {"4294967297", "2:1"},
        {"2147483647 + 1", "2:-2147483648"},
    };
    for (const SCase& c : cases) EXPECT_EQ(Eval(c.text), c.value) << c.text;
}

TEST_F(CExpressionTest, TheRefusalsUsersKnow) {
    struct SCase {
        const char* text;
        const char* value;
    };
    const SCase cases[] = {
        {"a != b", "48:true"},
        {"a!=b", kSyntaxError},
        {"x ? 1 : 2", "invalid"},
        {"x?1:2", "invalid"},  // one name, not found
        {"0x1", kSyntaxError},
        {"0x", kSyntaxError},
        {"0xG1", kSyntaxError},
        {"12ab", kSyntaxError},
        {"1.5f", kSyntaxError},
        {"a = b", kSyntaxError},
        {"a b", kSyntaxError},
        {"\"open", kSyntaxError},
        {"'ab'", kSyntaxError},
        {"()", kSyntaxError},
        {"a +", "invalid"},
        {"(a", "10:2"},
        {"", kSyntaxError},
    };
    for (const SCase& c : cases) EXPECT_EQ(Eval(c.text), c.value) << c.text;
}

TEST_F(CExpressionTest, TheScanStopsAtItsTerminator) {
    TokenPtr tree;
    EXPECT_EQ(zelkanalysis::ParseExpression(tree, "a + 1) + 2", ')'), 5u);
    ASSERT_TRUE(tree);
    EXPECT_EQ(zelkanalysis::ParseExpression(tree, "   ", 0), 3u);
    EXPECT_FALSE(tree);
}

TEST_F(CExpressionTest, EvaluationToTextAndTruth) {
    TokenPtr tree;
    std::string text;
    ASSERT_NE(zelkanalysis::ParseExpression(tree, "s", 0), 0u);
    EXPECT_TRUE(zelkanalysis::EvaluateToText(tree.get(), vm.Context(), text));
    EXPECT_EQ(text, "abc");
    EXPECT_TRUE(zelkanalysis::EvaluateToBool(tree.get(), vm.Context()));
    ASSERT_NE(zelkanalysis::ParseExpression(tree, "neg + 0.5", 0), 0u);
    EXPECT_FALSE(zelkanalysis::EvaluateToBool(tree.get(), vm.Context()));
    ASSERT_NE(zelkanalysis::ParseExpression(tree, "nothing", 0), 0u);
    EXPECT_FALSE(zelkanalysis::EvaluateToText(tree.get(), vm.Context(), text));
    EXPECT_FALSE(zelkanalysis::EvaluateToBool(tree.get(), vm.Context()));
    EXPECT_FALSE(zelkanalysis::EvaluateToBool(nullptr, vm.Context()));
}

TEST_F(CExpressionTest, DepthAndLengthAreCapped) {
    const auto parses = [](const std::string& text) {
        TokenPtr tree;
        const size_t used = zelkanalysis::ParseExpression(tree, text, 0);
        return used >= text.size() && tree != nullptr;
    };
    // Every level counts: parentheses, unary operators, subscripts,
    // conditional branches and left-deep operator chains.
    const auto nest = [](const std::string& open, const std::string& middle, const std::string& close, int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += open;
        text += middle;
        for (int i = 0; i < n; ++i) text += close;
        return text;
    };
    EXPECT_TRUE(parses(nest("(", "1", ")", 63)));
    EXPECT_FALSE(parses(nest("(", "1", ")", 64)));
    EXPECT_FALSE(parses(nest("(", "1", ")", 3000)));
    EXPECT_TRUE(parses(nest("-", "1", "", 63)));
    EXPECT_FALSE(parses(nest("-", "1", "", 5000)));
    EXPECT_FALSE(parses(nest("arr[", "0", "]", 100)));
    EXPECT_FALSE(parses(nest("1 ? ", "1", " : 1", 100)));
    std::string chain = "1";
    for (int i = 0; i < 63; ++i) chain += "+1";
    EXPECT_TRUE(parses(chain));
    EXPECT_EQ(Eval(chain), "2:64");
    EXPECT_FALSE(parses(chain + "+1"));
    EXPECT_FALSE(parses(std::string(zelkanalysis::kMaxExpressionLength + 1, ' ') + "1"));
    // Words and literals stop at the end of the text after a lead byte or
    // a backslash.
    EXPECT_EQ(Eval("\"\\"), kSyntaxError);
    EXPECT_EQ(Eval("a\x81"), "invalid");
    EXPECT_EQ(Eval("'\x81"), kSyntaxError);
}

// One evaluation reads at most a view's text, or what the budget it is
// given holds: a value read short of its variable is invalid, and so is
// whatever is made from it, while what fits evaluates as ever.
TEST(CExpressionBudget, AnEvaluationReadsAtMostItsBudgetsTextAndWhatPassesIsInvalid) {
    CFakeVM vm;
    const size_t cap = static_cast<size_t>(zelkanalysis::CReadBudget::kMaxText);
    vm.globals = {{"half", Type(12)}, {"over", Type(12)}, {"s", Type(12)}, {"a", Type(10)}, {"long", Type(12)}};
    vm.globalPage = vm.AddPage(0, {vm.AddStringPage(std::string(33, 'h')), vm.AddStringPage(std::string(cap + 1, 'o')),
                                   vm.AddStringPage("abc"), 2, vm.AddStringPage(std::string(65, 'l'))});
    const auto evaluate = [&](const std::string& condition, zelkanalysis::CReadBudget* budget) {
        TokenPtr tree;
        if (zelkanalysis::ParseExpression(tree, condition, 0) == 0) return std::string("syntax error");
        std::string text;
        if (!budget) return zelkanalysis::EvaluateToText(tree.get(), vm.Context(), text) ? text : "invalid";
        zelkanalysis::SEvaluationContext context = vm.Context();
        context.budget = budget;
        const CTokenResult value = zelkanalysis::EvaluateWithin(tree.get(), context);
        return value.IsValid() ? value.ToText() : std::string("invalid");
    };
    // Within a budget of 64 bytes of text.
    const struct {
        const char* condition;
        const char* value;
    } cases[] = {
        {"s + s", "abcabc"},
        {"a + 3", "5"},
        {"half == s", "false"},
        {"string half == s", "false"},
        {"half + half", "invalid"},
        {"long", "invalid"},
        {"(half + s) + (half + s) == s", "invalid"},
        {"string (half + half) == s", "invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        zelkanalysis::CReadBudget budget(vm.Context().pageView, zelkanalysis::CReadBudget::kMaxParts, 64);
        EXPECT_EQ(evaluate(c.condition, &budget), c.value);
    }
    // Without one, within a view's.
    EXPECT_EQ(evaluate("over == s", nullptr), "invalid");
    EXPECT_EQ(evaluate("half + half == s", nullptr), "false");
}

}  // namespace
