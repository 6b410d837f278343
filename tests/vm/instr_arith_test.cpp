/*
 * Checks the machine's arithmetic, comparison, conversion and compound assignment instructions by
 * building small text programs, running them to their halt and comparing the stack, the dialogs
 * and, for assignments, the variables. Plain instructions go through one shared helper that packs
 * a whole table of cases into a single program. Compound assignments need a variable as well, so
 * those tests start the fixture themselves and write globals or array elements between Start and
 * RunToHalt. Values travel as 32-bit words throughout, with floats carried as their bit patterns.
 * The last two tests cover failing runs, where one error dialog takes the place of the end-of-main
 * text.
 */
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "vm/obj_type.h"
#include "vm/vm.h"
#include "support/vm_fixture.h"

namespace {

using namespace vant3vm;
using vmtest::CVMFixture;
using vmtest::kEndOfMain;
using vmtest::Program;
using vmtest::GlobalSlot;
using vmtest::SetGlobal;

// Stands for any NaN in an expected float result.
constexpr int32_t kAnyNaN = 0x7FC00000;

// Gives the stack word that holds a float: F(1.0f) is 0x3F800000, pushed as the decimal
// 1065353216. Comparing these words compares bits, so F(0.0f) and F(-0.0f) are different results
// although the floats are equal.
int32_t F(float value) { return std::bit_cast<int32_t>(value); }

// Compares bit for bit except when the expectation is exactly kAnyNaN, which accepts any sign and
// payload. A NaN expected with another pattern, such as 0xFFC00001, must still match exactly.
bool Matches(int32_t word, int32_t expected) {
    if (expected == kAnyNaN) return std::isnan(std::bit_cast<float>(word));
    return word == expected;
}

std::string PushLine(int32_t word) { return " Push " + std::to_string(word) + "\n"; }

// One instruction on its operands (deepest first) and the one word it leaves.
struct SOperation {
    const char* op;
    std::vector<int32_t> operands;
    int32_t result;
};

// Runs every operation in one program, each leaving its result on the stack.
void ExpectResults(const std::vector<SOperation>& cases) {
    std::string body;
    for (const SOperation& c : cases) {
        // The last operand listed ends up on top and is the right-hand one: IntMinus on {3, 10}
        // computes 3 - 10 = -7.
        for (int32_t word : c.operands) body += PushLine(word);
        body += " " + std::string(c.op) + "\n";
    }
    CVMFixture f;
    f.Start(Program("", body));
    f.RunToHalt();
    // A failing instruction would show its own text here, so a lone end-of-main text means the
    // whole program ran without an error.
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    const std::vector<int32_t> stack = f.Stack();
    // Results are matched to cases by position, so one missing or extra word would shift all that
    // follow. The assertion stops before stack[i] could be read out of range.
    ASSERT_EQ(stack.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const SOperation& c = cases[i];
        std::string operands;
        for (int32_t word : c.operands) operands += " " + std::to_string(word);
        EXPECT_TRUE(Matches(stack[i], c.result))
            << c.op << operands << ": got " << stack[i] << ", expected " << c.result;
    }
}

// ---- plain forms

TEST(ArithmeticInstructions, IntOperatorsAreDefinedForEveryInput) {
    // Overflow wraps to the low 32 bits: 0x10001 * 0x10001 is 0x100020001, which leaves 0x20001.
    // Division and modulus by zero give 0, quotients truncate toward zero and a remainder takes
    // the sign of the left operand. Shift counts use only their low five bits, so 33 shifts by 1
    // and -1 shifts by 31, turning 3 into INT_MIN; right shifts copy the sign bit.
    ExpectResults({
        {"IntNegate", {5}, -5},
        {"IntNegate", {INT_MIN}, INT_MIN},
        {"IntLogicalNot", {0}, 1},
        {"IntLogicalNot", {-1}, 0},
        {"IntBitNot", {0}, -1},
        {"IntToBool", {0}, 0},
        {"IntToBool", {-5}, 1},
        {"IntPlus", {INT_MAX, 1}, INT_MIN},
        {"IntMinus", {INT_MIN, 1}, INT_MAX},
        {"IntMinus", {3, 10}, -7},
        {"IntMultiplies", {-3, 7}, -21},
        {"IntMultiplies", {0x10001, 0x10001}, 0x20001},
        {"IntMultiplies", {INT_MIN, -1}, INT_MIN},
        {"IntDivides", {7, 0}, 0},
        {"IntDivides", {-7, 2}, -3},
        {"IntDivides", {7, -2}, -3},
        {"IntDivides", {INT_MIN, -1}, INT_MIN},
        {"IntDivides", {INT_MIN, 1}, INT_MIN},
        {"IntModulus", {7, 0}, 0},
        {"IntModulus", {7, -3}, 1},
        {"IntModulus", {-7, 3}, -1},
        {"IntModulus", {INT_MIN, -1}, 0},
        {"IntModulus", {INT_MIN, 3}, -2},
        {"IntBitAnd", {0x0FF0, 0x00FF}, 0x00F0},
        {"IntBitOr", {0x0F00, 0x00F0}, 0x0FF0},
        {"IntBitXor", {-1, 0x0F}, -16},
        {"IntLeftShift", {1, 33}, 2},
        {"IntLeftShift", {1, 31}, INT_MIN},
        {"IntLeftShift", {3, -1}, INT_MIN},
        {"IntLeftShift", {-1, 4}, -16},
        {"IntRightShift", {-8, 1}, -4},
        {"IntRightShift", {-8, 33}, -4},
        {"IntRightShift", {INT_MIN, 31}, -1},
        {"IntRightShift", {16, 32}, 16},
        {"IntLess", {-1, 1}, 1},
        {"IntLess", {1, 1}, 0},
        {"IntGreater", {1, -1}, 1},
        {"IntGreater", {INT_MIN, INT_MAX}, 0},
        {"IntLessEqual", {1, 1}, 1},
        {"IntLessEqual", {2, 1}, 0},
        {"IntGreaterEqual", {-2, -1}, 0},
        {"IntGreaterEqual", {-1, -1}, 1},
        {"IntNotEqual", {4, 4}, 0},
        {"IntNotEqual", {4, 5}, 1},
        {"IntEqual", {4, 4}, 1},
        {"IntEqual", {-4, 4}, 0},
    });
}

// Division by a zero of either sign gives +0.0, not infinity, while a NaN divisor still yields
// NaN. Sums must be rounded to single precision: 16777216 + 1 lies halfway between two floats and
// rounds back to 16777216. Negating 0.0 must give -0.0, which a subtraction from zero would not.
// Comparisons with NaN are 0 except F_NOTEQUAL, which is 1.
TEST(ArithmeticInstructions, FloatOperatorsInSinglePrecision) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    ExpectResults({
        {"F_NEGATE", {F(0.0f)}, F(-0.0f)},
        {"F_NEGATE", {F(-2.5f)}, F(2.5f)},
        // Only the sign bit flips; the payload stays.
        {"F_NEGATE", {0x7FC00001}, static_cast<int32_t>(0xFFC00001u)},
        {"F_PLUS", {F(1.5f), F(2.25f)}, F(3.75f)},
        {"F_PLUS", {F(0.1f), F(0.2f)}, F(0.1f + 0.2f)},
        {"F_PLUS", {F(16777216.0f), F(1.0f)}, F(16777216.0f)},
        {"F_MINUS", {F(1.0f), F(3.0f)}, F(-2.0f)},
        {"F_MUL", {F(1e20f), F(1e20f)}, F(inf)},
        {"F_MUL", {F(1.1f), F(1.1f)}, F(1.1f * 1.1f)},
        {"F_DIV", {F(7.0f), F(2.0f)}, F(3.5f)},
        {"F_DIV", {F(1.0f), F(0.0f)}, F(0.0f)},
        {"F_DIV", {F(1.0f), F(-0.0f)}, F(0.0f)},
        {"F_DIV", {F(-1.0f), F(-0.0f)}, F(0.0f)},
        {"F_DIV", {F(1.0f), F(nan)}, kAnyNaN},
        {"F_DIV", {F(1.0f), F(inf)}, F(0.0f)},
        {"F_LESS", {F(1.0f), F(2.0f)}, 1},
        {"F_LESS", {F(nan), F(1.0f)}, 0},
        {"F_GREATER", {F(nan), F(1.0f)}, 0},
        {"F_GREATER", {F(2.0f), F(-inf)}, 1},
        {"F_LESSEQUAL", {F(1.0f), F(nan)}, 0},
        {"F_LESSEQUAL", {F(-0.0f), F(0.0f)}, 1},
        {"F_GREATEREQUAL", {F(nan), F(nan)}, 0},
        {"F_GREATEREQUAL", {F(2.0f), F(2.0f)}, 1},
        {"F_EQUAL", {F(nan), F(nan)}, 0},
        {"F_EQUAL", {F(-0.0f), F(0.0f)}, 1},
        {"F_NOTEQUAL", {F(nan), F(nan)}, 1},
        {"F_NOTEQUAL", {F(1.0f), F(1.0f)}, 0},
    });
}

TEST(ArithmeticInstructions, Conversions) {
    // FloatToInt drops the fraction, so -2.9 becomes -2. NaN and values outside the int range
    // become INT_MIN, the same word that an exact -2147483648.0 gives. IntToFloat rounds to the
    // nearest float: 16777217 becomes 16777216, and INT_MAX goes up to 2147483648.
    ExpectResults({
        {"FloatToInt", {F(2.9f)}, 2},
        {"FloatToInt", {F(-2.9f)}, -2},
        {"FloatToInt", {F(-0.5f)}, 0},
        {"FloatToInt", {F(3.0e9f)}, INT_MIN},
        {"FloatToInt", {F(-3.0e9f)}, INT_MIN},
        {"FloatToInt", {F(std::nanf(""))}, INT_MIN},
        {"FloatToInt", {F(-INFINITY)}, INT_MIN},
        {"FloatToInt", {F(-2147483648.0f)}, INT_MIN},
        // The largest float below 2^31.
        {"FloatToInt", {F(2147483520.0f)}, 2147483520},
        {"IntToFloat", {-3}, F(-3.0f)},
        {"IntToFloat", {16777217}, F(16777216.0f)},
        {"IntToFloat", {INT_MAX}, F(2147483648.0f)},
    });
}

// ---- compound assignments

TEST(ArithmeticInstructions, CompoundAssignmentsStoreAndPushTheNewValue) {
    struct SCase {
        const char* op;
        int32_t before;
        int32_t right;
        int32_t after;
    };
    const SCase cases[] = {
        {"IntPlusAssign", INT_MAX, 1, INT_MIN},
        {"IntMinusAssign", 5, 7, -2},
        {"IntMultipliesAssign", 0x10001, 0x10001, 0x20001},
        {"IntDividesAssign", 7, 0, 0},
        {"IntDividesAssign", INT_MIN, -1, INT_MIN},
        {"IntDividesAssign", -7, 2, -3},
        {"IntModulusAssign", 7, 0, 0},
        {"IntModulusAssign", -7, 3, -1},
        {"IntModulusAssign", INT_MIN, -1, 0},
        {"IntBitAndAssign", 0x0FF0, 0x00FF, 0x00F0},
        {"IntBitOrAssign", 0x0F00, 0x00F0, 0x0FF0},
        {"IntBitXorAssign", -1, 0x0F, -16},
        {"IntLeftShiftAssign", 1, 33, 2},
        {"IntRightShiftAssign", -8, 1, -4},
        {"F_PLUSA", F(1.5f), F(2.25f), F(3.75f)},
        {"F_MINUSA", F(1.0f), F(3.0f), F(-2.0f)},
        {"F_MULA", F(1.1f), F(1.1f), F(1.1f * 1.1f)},
        {"F_DIVA", F(1.0f), F(-0.0f), F(0.0f)},
        {"F_DIVA", F(7.0f), F(2.0f), F(3.5f)},
    };
    // Global i is the variable of case i.
    std::string globals;
    std::string body;
    int32_t slot = 0;
    for (const SCase& c : cases) {
        globals += "global int g" + std::to_string(slot) + "\n";
        // The operand order is page, slot, right value. The page and slot name the variable, and
        // the instruction replaces all three words with one result.
        body += " PushGlobalPage\n" + PushLine(slot) + PushLine(c.right) + " " + c.op + "\n";
        ++slot;
    }
    CVMFixture f;
    f.Start(Program(globals, body));
    // The globals are declared without values, so their starting values have to be written after
    // Start and before the run.
    for (int32_t i = 0; i < slot; ++i) SetGlobal(f, i, cases[i].before);
    f.RunToHalt();
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    const std::vector<int32_t> stack = f.Stack();
    ASSERT_EQ(stack.size(), std::size(cases));
    for (int32_t i = 0; i < slot; ++i) {
        const SCase& c = cases[i];
        SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.before) + " " + std::to_string(c.right));
        // The pushed result and the stored variable are checked separately, since an instruction
        // could get one right and miss the other.
        EXPECT_EQ(stack[i], c.after);
        EXPECT_EQ(GlobalSlot(f, i), c.after);
    }
}

// The compiler reaches a variable through a reference, a local or an array
// element with the same (page, slot) pair.
TEST(ArithmeticInstructions, CompoundAssignmentsThroughReferencesLocalsAndArrays) {
    // The program leaves four words. Ref 2 swaps the address of r or e for the two words stored
    // there, so the assignment lands on the target. Through r, a goes from 10 to 15; through e,
    // the array element goes from 7 to 21. The local x is set to 9, with Pop discarding what
    // Assign leaves, and then drops to 5. The final Ref 1 reads x back, giving the second 5.
    CVMFixture f;
    // A two-word global is followed by its placeholder.
    f.Start(Program("global int a\nglobal ref int r\nglobal int r_\nglobal ref int e\nglobal int e_\n", R"(
    var int x
    PushGlobalPage
    Push 1
    Ref 2
    Push 5
    IntPlusAssign
    PushGlobalPage
    Push 3
    Ref 2
    Push 3
    IntMultipliesAssign
    PushLocalPage
    Push 0
    Push 9
    Assign 1
    Pop
    PushLocalPage
    Push 0
    Push 4
    IntMinusAssign
    PushLocalPage
    Push 0
    Ref 1
)"));
    CPageTable& table = f.Vm().GetPageTable();
    const int32_t array = table.CreateArrayPage(CObjType(kTypeInt));
    ASSERT_TRUE(table.GetArrayPage(array)->Alloc(3, false));
    ASSERT_TRUE(table.SetVariable(array, 2, 7));
    SetGlobal(f, 0, 10);
    // r refers to a, e to element 2 of the array; references count the
    // pages they hold.
    SetGlobal(f, 1, 0);
    // A reference is stored as page then slot. Slots 1 and 2 hold (0, 0), meaning page 0, where
    // the globals live, and slot 0, which is a.
    SetGlobal(f, 2, 0);
    SetGlobal(f, 3, array);
    SetGlobal(f, 4, 2);
    ASSERT_TRUE(table.AddRef(0));
    ASSERT_TRUE(table.AddRef(array));
    f.RunToHalt();
    EXPECT_EQ(f.Stack(), (std::vector<int32_t>{15, 21, 5, 5}));
    EXPECT_EQ(GlobalSlot(f, 0), 15);
    int32_t element = 0;
    EXPECT_TRUE(table.GetVariable(array, 2, element));
    EXPECT_EQ(element, 21);
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    // Given up only after the element has been read back; the AddRef above counts the reference
    // held by e separately.
    table.Release(array);
}

// A variable that cannot be reached leaves the slots alone, reports under the
// instruction's name and leaves the right operand as the result, so the
// stack keeps its shape. Arrays are reported without the array wording.
TEST(ArithmeticInstructions, UnreachableVariablesKeepTheStackShape) {
    struct SCase {
        const char* op;
        // -1 could not serve as the marker because it is itself a tested page number.
        int32_t page;  // -2: the array page
        int32_t slot;
        std::string text;
    };
    // Page 0 holds the three declared globals, so index 3 is one past the end, and negative
    // indexes fail the same range check. Pages 77 and -1 fail earlier, at the page lookup, and get
    // a different message. The array case has an empty text because its message contains a page
    // number known only at run time.
    const SCase cases[] = {
        {"IntPlusAssign", 0, 3, "【 IntPlusAssign 】命令\n範囲外アクセス错误\n(Page = 0, Index = 3)\n要素数 = 3"},
        {"IntDividesAssign", 0, -1, "【 IntDividesAssign 】命令\n範囲外アクセス错误\n(Page = 0, Index = -1)\n要素数 = 3"},
        {"F_DIVA", 0, INT_MIN,
         "【 F_DIVA 】命令\n範囲外アクセス错误\n(Page = 0, Index = -2147483648)\n要素数 = 3"},
        {"IntLeftShiftAssign", -2, 3, ""},
        {"F_PLUSA", 77, 0, "【 F_PLUSA 】命令\n页の获取に失敗しました\n页编号 = 77"},
        {"IntRightShiftAssign", -1, 0, "【 IntRightShiftAssign 】命令\n页の获取に失敗しました\n页编号 = -1"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.op);
        CVMFixture f;
        CPageTable& table = f.Vm().GetPageTable();
        // The page numbers of the running machine are only known after Init:
        // the array's number goes into the program through a global.
        const bool onArray = c.page == -2;
        std::string body = " Push 111\n";
        // For the array case, Ref 1 reads global 2, leaving the array's page number where the
        // other cases push a literal page.
        body += onArray ? " PushGlobalPage\n Push 2\n Ref 1\n" : PushLine(c.page);
        // 111 lies beneath the operands and 222 follows the instruction. The expected {111, 42}
        // therefore shows that nothing below was popped and that nothing after the failure ran.
        body += PushLine(c.slot) + " Push 42\n " + c.op + "\n Push 222\n";
        f.Start(Program("global int a\nglobal int b\nglobal int arr\n", body));
        SetGlobal(f, 0, 1);
        SetGlobal(f, 1, 2);
        int32_t array = -1;
        std::string text = c.text;
        if (onArray) {
            array = table.CreateArrayPage(CObjType(kTypeInt));
            ASSERT_TRUE(table.GetArrayPage(array)->Alloc(2, false));
            SetGlobal(f, 2, array);
            text = "【 " + std::string(c.op) + " 】命令\n範囲外アクセス错误\n(Page = " + std::to_string(array) +
                   ", Index = 3)\n要素数 = 2";
        }
        f.RunToHalt();
        // Halted right after the failing instruction.
        EXPECT_EQ(f.Stack(), (std::vector<int32_t>{111, 42}));
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{text});
        EXPECT_TRUE(f.Vm().IsHalted());
        // Both globals must keep the values set before the run, so a failed assignment wrote to
        // neither.
        EXPECT_EQ(GlobalSlot(f, 0), 1);
        EXPECT_EQ(GlobalSlot(f, 1), 2);
        if (onArray) table.Release(array);
    }
}

TEST(ArithmeticInstructions, ShortStacksAreReported) {
    struct SCase {
        const char* body;
        // The words pushed beforehand stay, with a single 0 above them: F_PLUS with only 1 on the
        // stack ends as {1, 0}.
        std::vector<int32_t> stack;
        const char* text;
    };
    // Each program is one word short: IntNegate needs one operand, F_PLUS two, and IntPlusAssign
    // three, namely page, slot and right value.
    const SCase cases[] = {
        {" IntNegate\n", {0}, "【 IntNegate 】命令\n值スタックが空の状态でポップしようとしました"},
        {" Push 1\n F_PLUS\n", {1, 0}, "【 F_PLUS 】命令\n值スタックが空の状态でポップしようとしました"},
        {" Push 0\n Push 0\n IntPlusAssign\n", {0, 0, 0},
         "【 IntPlusAssign 】命令\n值スタックが空の状态でポップしようとしました"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.body);
        CVMFixture f;
        f.Start(Program("global int a\n", c.body));
        f.RunToHalt();
        EXPECT_EQ(f.Stack(), c.stack);
        // Exactly one dialog is expected, so the run stops at the first failed pop and never
        // reaches the end-of-main text.
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{c.text});
    }
}

}  // namespace
