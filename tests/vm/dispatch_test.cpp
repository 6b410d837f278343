// The interpreter runs its common instructions on a fast path and falls back
// to the checked handlers for everything else. With a trace hook installed
// every instruction takes the checked path, so running a program both ways
// and comparing what it leaves shows that the fast path computes the same
// values and hands every failure on with the same texts and stack shape.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "../../bench/vm/bench_scripts.h"
#include "foundation/main_system.h"
#include "vm/fast_forms.h"
#include "vm/opcodes.h"
#include "vm/vm.h"
#include "support/vm_fixture.h"

namespace {

using vmtest::CCountingTrace;
using vmtest::CVMFixture;
using vmtest::kEndOfMain;

// Globals of every program: a (slot 0), b (1), x (2), arr (3).
const char* const kGlobals = "global int a\nglobal int b\nglobal float x\nglobal array<int> arr\n";
constexpr int32_t kGlobalCount = 4;

// main with the body, after the globals and any other functions.
std::string DispatchProgram(const std::string& body, const std::string& functions = "") {
    return std::string(kGlobals) + functions + "function int main()\n var int i\n var int s\n" + body +
           " Push 0\n Return\nend\n";
}

struct SOutcome {
    std::vector<int32_t> stack;
    std::vector<std::string> texts;
    // The global page's slots (page 0 stays readable after main ended).
    std::vector<int32_t> globals;
    // The page table's numbers in use and free.
    int32_t pageEntries = 0;
    int32_t freePages = 0;
    // The numbers the table hands out next, in order: the free numbers'
    // reuse order, which scripts see as page numbers.
    std::vector<int32_t> nextNumbers;
    bool operator==(const SOutcome&) const = default;
};

// The forms of the instructions of every program run so far, at their
// starting offsets.
std::set<vant3vm::EFastForm> g_formsRun;

void NoteForms(vant3vm::CStrellVM& vm) {
    const auto& code = vm.GetAinFile().code;
    const uint8_t* bytes = code.GetData();
    const size_t size = code.GetSize();
    size_t offset = 0;
    while (offset + 2 <= size) {
        g_formsRun.insert(vant3vm::CFastForms::Classify(bytes, size, offset));
        const vant3vm::SOpcodeInfo* info = vant3vm::GetOpcodeInfo(bytes[offset] | bytes[offset + 1] << 8);
        if (!info) break;
        offset += static_cast<size_t>(vant3vm::InstructionSize(*info));
    }
}

SOutcome RunProgram(const std::string& body, bool everyInstructionChecked, const std::string& functions = "") {
    CVMFixture f;
    f.Start(DispatchProgram(body, functions));
    NoteForms(f.Vm());
    CCountingTrace trace;
    if (everyInstructionChecked) f.Vm().SetTraceCallback(&trace);
    f.RunToHalt();
    f.Vm().SetTraceCallback(nullptr);
    if (everyInstructionChecked) {
        EXPECT_GT(trace.calls, 0);
    }
    SOutcome outcome;
    outcome.stack = f.Stack();
    outcome.texts = f.dialogs.Texts();
    for (int32_t slot = 0; slot < kGlobalCount; ++slot) {
        int32_t value = 0;
        outcome.globals.push_back(f.Vm().GetPageTable().GetVariable(0, slot, value) ? value : INT32_MIN);
    }
    outcome.pageEntries = f.Vm().GetPageTable().GetEntryCount();
    outcome.freePages = f.Vm().GetPageTable().GetFreeCount();
    for (int32_t i = 0; i <= outcome.freePages; ++i)
        outcome.nextNumbers.push_back(f.Vm().GetPageTable().CreateEmptyString());
    return outcome;
}

// Both ways, expecting the same outcome; the fast one is returned.
SOutcome RunBothWays(const std::string& body, const std::string& functions = "") {
    const SOutcome fast = RunProgram(body, false, functions);
    const SOutcome checked = RunProgram(body, true, functions);
    EXPECT_EQ(fast.stack, checked.stack);
    EXPECT_EQ(fast.texts, checked.texts);
    EXPECT_EQ(fast.globals, checked.globals);
    EXPECT_EQ(fast.pageEntries, checked.pageEntries);
    EXPECT_EQ(fast.freePages, checked.freePages);
    EXPECT_EQ(fast.nextNumbers, checked.nextNumbers);
    return fast;
}

// A program that fails: both ways with the same outcome, and not the end of
// main.
void ExpectSameFailureBothWays(const char* body) {
    SCOPED_TRACE(body);
    const SOutcome outcome = RunBothWays(body);
    ASSERT_FALSE(outcome.texts.empty());
    EXPECT_NE(outcome.texts.front(), kEndOfMain);
}

// a = page 0 slot 0 etc.
std::string Set(int slot, const std::string& value) {
    return " PushGlobalPage\n Push " + std::to_string(slot) + "\n Push " + value + "\n Assign 1\n Pop\n";
}

TEST(Dispatch, ComputationsAgreeWithTheCheckedHandlers) {
    struct SCase {
        const char* name;
        std::string body;
    };
    // Every int and float operator on edge operands, one result word each.
    std::string operators;
    for (const char* op : {"IntPlus", "IntMinus", "IntMultiplies", "IntDivides", "IntModulus", "IntBitAnd",
                           "IntBitOr", "IntBitXor", "IntLeftShift", "IntRightShift", "IntLess", "IntGreater",
                           "IntLessEqual", "IntGreaterEqual", "IntNotEqual", "IntEqual"}) {
        for (const char* pair : {"-2147483648\n Push -1", "7\n Push 0", "-8\n Push 33", "-7\n Push 2"})
            operators += " Push " + std::string(pair) + "\n " + op + "\n";
    }
    for (const char* op : {"F_PLUS", "F_MINUS", "F_MUL", "F_DIV", "F_LESS", "F_GREATER", "F_LESSEQUAL",
                           "F_GREATEREQUAL", "F_NOTEQUAL", "F_EQUAL"}) {
        for (const char* pair : {"1.5\n Push -0.0", "0x7fc00000\n Push 2.0", "3.0e9\n Push 0.25"})
            operators += " Push " + std::string(pair) + "\n " + op + "\n";
    }
    for (const char* op : {"IntNegate", "IntLogicalNot", "IntBitNot", "IntToBool", "F_NEGATE", "FloatToInt",
                           "IntToFloat"}) {
        for (const char* value : {"-2147483648", "0", "0x7fc00000", "16777217", "3.0e9"})
            operators += " Push " + std::string(value) + "\n " + op + "\n";
    }
    std::string compound = Set(0, "-2147483648") + Set(2, "1.5");
    for (const char* op : {"IntPlusAssign", "IntMinusAssign", "IntMultipliesAssign", "IntDividesAssign",
                           "IntModulusAssign", "IntBitAndAssign", "IntBitOrAssign", "IntBitXorAssign",
                           "IntLeftShiftAssign", "IntRightShiftAssign"}) {
        compound += " PushGlobalPage\n Push 0\n Push -1\n " + std::string(op) + "\n";
        compound += " PushGlobalPage\n Push 0\n Push 0\n " + std::string(op) + "\n";
    }
    for (const char* op : {"F_PLUSA", "F_MINUSA", "F_MULA", "F_DIVA"})
        compound += " PushGlobalPage\n Push 2\n Push -0.0\n " + std::string(op) + "\n";

    const SCase cases[] = {
        {"operators", operators},
        {"compound assignments", compound},
        {"sum loop", R"( PushLocalPage
 Push 0
 Push 1
 Assign 1
 Pop
loop:
 PushLocalPage
 Push 0
 Ref 1
 Push 100
 IntLessEqual
 IfZero done
 PushLocalPage
 Push 1
 PushLocalPage
 Push 0
 Ref 1
 IntPlusAssign
 Pop
 PushLocalPage
 Push 0
 VariableInc
 Jump loop
done:
 PushLocalPage
 Push 1
 Ref 1
 PushLocalPage
 Push 0
 VariableDec
 PushLocalPage
 Push 0
 Ref 1
)"},
        {"array elements", R"( PushGlobalPage
 Push 3
 Push 5
 ArrayAlloc 1
 Pop
 PushGlobalPage
 Push 3
 Ref 1
 Push 4
 Push 9
 Assign 1
 PushGlobalPage
 Push 3
 Ref 1
 Push 4
 Ref 1
 IntPlus
)"},
        {"stack shaping", R"( Push 1
 Push 2
 Push 3
 Push 4
 Push 5
 Duplicate 1
 Duplicate 4
 Duplicate 5
 StackRotate 7, 3
 StackRotate 0, 0
 Duplicate 0
 Pop
 PushStructPage
 PushGlobalPage
 PushLocalPage
)"},
        {"multi-word values", R"( PushGlobalPage
 Push 0
 Push 11
 Push 12
 Assign 2
 PushGlobalPage
 Push 0
 Ref 2
 PushGlobalPage
 Push 0
 Ref 3
 PushGlobalPage
 Push 0
 Ref 0
)"},
        {"branches", R"( Push 0
 IfNotZero never
 Push 1
 IfZero never
 Push 2
 IfNotZero taken
never:
 Push 99
taken:
 Push 0
 IfZero last
 Push 98
last:
 Push 3
)"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SOutcome outcome = RunBothWays(c.body);
        EXPECT_EQ(outcome.texts, std::vector<std::string>{kEndOfMain});
    }
    // The loop's result, to see that both ways compute the right thing.
    EXPECT_EQ(RunProgram(cases[2].body, false).stack, (std::vector<int32_t>{5050, 100}));
}

TEST(Dispatch, FailuresAreReportedAsTheCheckedHandlersReportThem) {
    const char* const bodies[] = {
        " Pop\n",
        " Push 1\n IntPlus\n",
        " IntNegate\n",
        " Push 1\n F_MUL\n",
        " PushGlobalPage\n Push 1\n IntPlusAssign\n",
        " Push 1\n IfZero somewhere\nsomewhere:\n IfNotZero somewhere\n",
        " Push 1\n Ref 1\n",
        " PushGlobalPage\n Push 9\n Ref 1\n",
        " PushGlobalPage\n Push -1\n Ref 1\n",
        " Push 12345\n Push 0\n Ref 1\n",
        " PushGlobalPage\n Push 3\n Ref 2\n",
        " PushGlobalPage\n Push 3\n Push 1\n Push 2\n Assign 2\n",
        " PushGlobalPage\n Push 4\n Push 1\n Assign 1\n",
        " Push 12345\n Push 0\n Push 1\n Assign 1\n",
        " PushGlobalPage\n Push 1\n Push 5\n Push 6\n Push 7\n Push 8\n Push 9\n Assign 5\n",
        " PushGlobalPage\n Push 7\n VariableInc\n",
        " PushGlobalPage\n Push -3\n VariableDec\n",
        " Push 12345\n Push 0\n Push 1\n IntMinusAssign\n",
        " PushGlobalPage\n Push 4\n Push 1.0\n F_PLUSA\n",
        " PushGlobalPage\n Push 3\n Push 2\n ArrayAlloc 1\n Pop\n PushGlobalPage\n Push 3\n Ref 1\n Push 2\n Ref 1\n",
        " Jump 99999999\n",
        " Jump -2\n",
        " Push 0\n IfZero -6\n",
        " Push 5\n IfNotZero 0x7fffffff\n",
        " Push 1\n Duplicate 2\n",
        " Push 1\n StackRotate 2, 1\n",
        " Push 1\n StackRotate 1, 2\n",
    };
    for (const char* body : bodies) ExpectSameFailureBothWays(body);
}

TEST(Dispatch, TheValueStackGrowsPastItsFirstRoom) {
    // More words than the stack's first allocation holds, pushed in a loop.
    const std::string body = R"( PushLocalPage
 Push 0
 Push 0
 Assign 1
 Pop
loop:
 PushLocalPage
 Push 0
 Ref 1
 Push 20000
 IntLess
 IfZero done
 PushLocalPage
 Push 0
 Ref 1
 PushLocalPage
 Push 0
 VariableInc
 Jump loop
done:
)";
    const SOutcome outcome = RunBothWays(body);
    ASSERT_EQ(outcome.stack.size(), 20000u);
    EXPECT_EQ(outcome.stack.front(), 0);
    EXPECT_EQ(outcome.stack.back(), 19999);
    EXPECT_EQ(outcome.texts, std::vector<std::string>{kEndOfMain});
}

// A program for each fused form and its neighbours: each runs both ways,
// the fused forms' checks failing in some, jumps landing inside idioms in
// others; between them they run every form of the fast loop.
TEST(Dispatch, FusedFormsAgreeWithTheCheckedPath) {
    g_formsRun.clear();
    std::vector<std::string> bodies;
    int label = 0;
    auto next = [&label] { return "l" + std::to_string(++label); };

    // Comparisons with IfZero: after a local's or a global's Ref and a
    // constant, after a constant, after a computed value.
    for (const char* c : {"IntLess", "IntGreater", "IntLessEqual", "IntGreaterEqual", "IntNotEqual", "IntEqual"}) {
        for (const char* a : {"2", "3", "4", "-2147483648"}) {
            const std::string op = std::string(" ") + c + "\n";
            const std::string l1 = next(), l2 = next(), l3 = next(), l4 = next();
            bodies.push_back(" PushLocalPage\n Push 0\n Push " + std::string(a) + "\n Assign 1\n Pop\n" +
                             Set(0, a) +
                             " PushLocalPage\n Push 0\n Ref 1\n Push 3\n" + op + " IfZero " + l1 +
                             "\n Push 100\n" + l1 + ":\n PushGlobalPage\n Push 0\n Ref 1\n Push 3\n" + op +
                             " IfZero " + l2 + "\n Push 101\n" + l2 + ":\n Push " + a + "\n Push 3\n" + op +
                             " IfZero " + l3 + "\n Push 102\n" + l3 + ":\n Push 3\n PushGlobalPage\n Push 0\n Ref 1\n" +
                             op + " IfZero " + l4 + "\n Push 103\n" + l4 + ":\n");
        }
    }
    // Compound assignments with their Pop, on a global and between two
    // locals, on edge operands.
    for (const char* op : {"IntPlusAssign", "IntMinusAssign", "IntMultipliesAssign", "IntDividesAssign",
                           "IntModulusAssign", "IntBitAndAssign", "IntBitOrAssign", "IntBitXorAssign",
                           "IntLeftShiftAssign", "IntRightShiftAssign", "F_PLUSA", "F_MINUSA", "F_MULA", "F_DIVA"}) {
        for (const char* pair : {"-2147483648\n Push -1", "7\n Push 0", "-8\n Push 33", "1.5\n Push -0.25"}) {
            const std::string words = std::string(pair);
            const std::string first = words.substr(0, words.find('\n'));
            const std::string second = words.substr(words.rfind(' ') + 1);
            bodies.push_back(" PushLocalPage\n Push 0\n Push " + first + "\n Assign 1\n Pop\n" +
                             " PushLocalPage\n Push 1\n Push " + second + "\n Assign 1\n Pop\n" +
                             " PushLocalPage\n Push 0\n PushLocalPage\n Push 1\n Ref 1\n " + op + "\n Pop\n" +
                             Set(1, first) + " PushGlobalPage\n Push 1\n Push " + second + "\n " + op +
                             "\n Pop\n PushLocalPage\n Push 0\n Ref 1\n PushGlobalPage\n Push 1\n Ref 1\n");
        }
    }
    // Operators with a constant right operand.
    for (const char* op : {"IntPlus", "IntMinus", "IntMultiplies", "IntDivides", "IntModulus", "IntBitAnd",
                           "IntBitOr", "IntBitXor", "IntLeftShift", "IntRightShift", "IntLess", "IntGreater",
                           "IntLessEqual", "IntGreaterEqual", "IntNotEqual", "IntEqual", "F_PLUS", "F_MINUS", "F_MUL",
                           "F_DIV", "F_LESS", "F_GREATER", "F_LESSEQUAL", "F_GREATEREQUAL", "F_NOTEQUAL", "F_EQUAL"}) {
        for (const char* pair : {"-2147483648\n Push -1", "7\n Push 0", "-8\n Push 33", "1.5\n Push 0x7fc00000"}) {
            const std::string words = pair;
            const std::string left = words.substr(0, words.find('\n'));
            const std::string right = words.substr(words.rfind(' ') + 1);
            // On the stack, and read from a local and from a global; the
            // result assigned to a local and to a global.
            bodies.push_back(" Push " + words + "\n " + op + "\n PushLocalPage\n Push 0\n Push " + left +
                             "\n Assign 1\n Pop\n" + Set(1, left) + " PushLocalPage\n Push 0\n Ref 1\n Push " +
                             right + "\n " + op + "\n PushGlobalPage\n Push 1\n Ref 1\n Push " + right + "\n " + op +
                             "\n PushLocalPage\n Push 1\n Push " + words + "\n " + op +
                             "\n Assign 1\n Pop\n PushGlobalPage\n Push 0\n Push " + words + "\n " + op +
                             "\n Assign 1\n Pop\n PushLocalPage\n Push 1\n Ref 1\n");
        }
    }
    // A local's and a global's int turned to a float, at the edges.
    for (const char* value : {"0", "-2147483648", "16777217", "2147483647"}) {
        bodies.push_back(" PushLocalPage\n Push 0\n Push " + std::string(value) + "\n Assign 1\n Pop\n" +
                         Set(0, value) + " PushLocalPage\n Push 0\n Ref 1\n IntToFloat\n PushGlobalPage\n Push 0\n"
                         " Ref 1\n IntToFloat\n F_MINUS\n PushLocalPage\n Push 0\n Ref 1\n IntToFloat\n");
    }
    // Steps of locals and globals, alone and with the loop's Jump.
    bodies.push_back(R"( PushLocalPage
 Push 1
 Push 10
 Assign 1
 Pop
 PushGlobalPage
 Push 2
 Push 1.0
 Assign 1
 Pop
loop:
 PushLocalPage
 Push 0
 Ref 1
 Push 5
 IntLess
 IfZero done
 PushGlobalPage
 Push 1
 VariableInc
 Jump step1
step1:
 PushGlobalPage
 Push 2
 VariableDec
 Jump step2
step2:
 PushLocalPage
 Push 1
 VariableDec
 Jump step3
step3:
 PushLocalPage
 Push 0
 VariableInc
 Jump loop
done:
 PushLocalPage
 Push 1
 VariableDec
 PushGlobalPage
 Push 0
 VariableInc
 PushGlobalPage
 Push 0
 VariableDec
 PushLocalPage
 Push 0
 VariableInc
 PushLocalPage
 Push 1
 Ref 1
 PushGlobalPage
 Push 1
 Ref 1
 PushGlobalPage
 Push 2
 Ref 1
)");
    // Page and slot left for a later instruction; Assign with its Pop.
    bodies.push_back(R"( PushLocalPage
 Push 0
 Push 5
 IntPlusAssign
 PushGlobalPage
 Push 1
 PushLocalPage
 Push 0
 Ref 1
 Assign 1
 Pop
 PushGlobalPage
 Push 0
 PushGlobalPage
 Push 1
 Ref 1
 Assign 1
 PushGlobalPage
 Push 0
 Ref 1
)");
    // Jumps into the middle of idioms: onto the Push of a page's slot, onto
    // the constant of a comparison, onto the Pop of an assignment.
    bodies.push_back(R"( PushLocalPage
 Push 0
 Push 3
 Assign 1
 Pop
 PushLocalPage
 Jump slot
 PushLocalPage
slot:
 Push 0
 Ref 1
 Push 7
 Jump constant
 PushLocalPage
 Push 0
 Ref 1
constant:
 Push 5
 IntLess
 IfZero far
 PushGlobalPage
 Push 0
 Push 9
 Assign 1
 Jump pop
 PushGlobalPage
 Push 0
 Push 8
 Assign 1
pop:
 Pop
far:
 PushGlobalPage
 Push 0
 Ref 1
)");
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        const SOutcome outcome = RunBothWays(body);
        EXPECT_EQ(outcome.texts, std::vector<std::string>{kEndOfMain});
    }

    // Fused forms whose checks fail run their first instruction on the
    // checked path: the same message and stack shape as one at a time.
    const char* const failing[] = {
        " PushLocalPage\n Push 9\n Ref 1\n",
        " PushGlobalPage\n Push -1\n Ref 1\n Push 3\n IntLess\n IfZero x\nx:\n",
        " PushLocalPage\n Push 2\n Ref 1\n Push 3\n IntEqual\n IfZero x\nx:\n",
        " PushLocalPage\n Push 5\n Ref 1\n Push 2\n IntMinus\n",
        " PushGlobalPage\n Push -7\n Ref 1\n Push 2.0\n F_MUL\n",
        " PushLocalPage\n Push 2\n Ref 1\n IntToFloat\n",
        " PushGlobalPage\n Push 4\n Ref 1\n IntToFloat\n",
        " PushGlobalPage\n Push 4\n Push 1\n Push 2\n IntPlus\n Assign 1\n Pop\n",
        " Push 12345\n Push 0\n Push 1.0\n Push 2.0\n F_MUL\n Assign 1\n Pop\n",
        " Push 1\n Push 2\n IntMinus\n Assign 1\n Pop\n",
        " Push 2\n F_PLUS\n Assign 1\n Pop\n",
        " PushGlobalPage\n Push 4\n Push 5\n Assign 1\n Pop\n",
        " PushLocalPage\n Push -1\n Push 5\n Assign 1\n Pop\n",
        " PushLocalPage\n Push 7\n VariableInc\n",
        " PushGlobalPage\n Push 4\n VariableDec\n Jump x\nx:\n",
        " PushLocalPage\n Push 0\n PushLocalPage\n Push 2\n Ref 1\n IntPlusAssign\n Pop\n",
        " PushLocalPage\n Push 2\n PushLocalPage\n Push 0\n Ref 1\n IntMinusAssign\n Pop\n",
        " Push 12345\n Push 0\n Push 1\n IntPlusAssign\n Pop\n",
        " PushGlobalPage\n Push 9\n Push 1.0\n F_MULA\n Pop\n",
        " Push 12345\n Push 0\n Push 1\n Assign 1\n Pop\n",
        " Push 1\n Assign 1\n Pop\n",
        " IntLess\n IfZero x\nx:\n",
        " Push 1\n IntLess\n IfZero x\nx:\n",
        " Push 3\n IntEqual\n IfZero x\nx:\n",
        " Push 2\n F_DIV\n",
        " PushLocalPage\n Push 0\n VariableInc\n Jump 99999999\n",
        " PushLocalPage\n Push 0\n Ref 1\n Push 3\n IntGreater\n IfZero 99999999\n",
        " Push 1\n Push 3\n IntGreater\n IfZero -2\n",
        " Push 1\n IntGreater\n IfZero 0x7fffffff\n",
    };
    for (const char* body : failing) ExpectSameFailureBothWays(body);

    // Between them the programs hold every fused form.
    for (int form = static_cast<int>(vant3vm::EFastForm::LocalSlot);
         form < static_cast<int>(vant3vm::EFastForm::Unclassified); ++form) {
        SCOPED_TRACE(form);
        EXPECT_TRUE(g_formsRun.count(static_cast<vant3vm::EFastForm>(form)) > 0);
    }
}

// A function of one int argument and `extra` more int variables that has
// poke write 7 into its argument through its page number, and returns it.
std::string OwnVariablePoker(const std::string& name, int extra) {
    std::string text = "function int " + name + "(int n)\n";
    for (int i = 0; i < extra; ++i) text += "    var int v" + std::to_string(i) + "\n";
    return text + "    PushLocalPage\n    Push 0\n    CallFunc poke\n    Pop\n    PushLocalPage\n    Push 0\n    Ref 1\n"
                  "    Return\nend\n";
}

// Calls of functions whose variables are all numbers, and their returns,
// stay in the fast loop; every other call, and every call or return that
// would fail, takes the checked path.
TEST(Dispatch, CallsAndReturnsAgreeWithTheCheckedPath) {
    // fib as the interpreter benchmarks have it.
    const std::string functions = std::string(benchscripts::kFibFunction) + R"(
function float mix(int a, float b, bool c)
    var float t
    PushLocalPage
    Push 3
    PushLocalPage
    Push 1
    Ref 1
    Assign 1
    Pop
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 2
    Ref 1
    PushLocalPage
    Push 3
    Ref 1
    PushGlobalPage
    Push 0
    Ref 1
    Return
end
function int down(int n)
    PushLocalPage
    Push 0
    Ref 1
    Push 1
    IntPlus
    CallFunc down
    Return
end
function int named(int n)
    var string text
    PushLocalPage
    Push 0
    Ref 1
    Push 5
    IntPlus
    Return
end
function int here(int n)
    PushLocalPage
    Return
end
function int poke(int page, int slot)
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    Push 7
    Assign 1
    Pop
    Push 0
    Return
end
)" + OwnVariablePoker("host", 0) + OwnVariablePoker("wide", 7) + R"(
function int mixed(int n)
    PushLocalPage
    Push 0
    Ref 1
    CallFunc named
    PushLocalPage
    Push 0
    Ref 1
    CallFunc fib
    IntPlus
    Return
end
function int kept(int n)
    PushLocalPage
    PageInc
    PushLocalPage
    Return
end
function int two(int a, int b)
    PushLocalPage
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    IntMinus
    Return
end
)";
    struct SCase {
        const char* name;
        std::string body;
        bool ends;  // the program reaches the end of main
    };
    const SCase cases[] = {
        {"recursion", " Push 15\n CallFunc fib\n PushLocalPage\n Push 0\n Ref 1\n", true},
        {"number arguments", " Push 7\n Push 2.5\n Push 1\n CallFunc mix\n Push 1\n Push 2\n CallFunc two\n", true},
        {"a string variable", " Push 4\n CallFunc named\n Push 9\n Push 3\n CallFunc two\n", true},
        {"the depth limit", " Push 0\n CallFunc down\n", false},
        {"too few argument words", " Push 1\n CallFunc two\n", false},
        {"no such function", " Push 1\n CallFunc 999\n", false},
        // The page numbers calls are given, around calls that free numbers
        // in another order (a string variable's page) and pages of other
        // sizes.
        {"page numbers",
         " Push 1\n CallFunc here\n Push 4\n CallFunc named\n Push 1\n CallFunc here\n Push 10\n CallFunc fib\n"
         " Push 1\n CallFunc here\n Push 7\n Push 2.5\n Push 1\n CallFunc mix\n Push 1\n CallFunc here\n",
         true},
        // A page with a second reference outlives its return: its number
        // is not handed out again.
        {"a page kept past its return", " Push 1\n CallFunc kept\n Push 1\n CallFunc here\n Push 1\n CallFunc kept\n",
         true},
        // A fast call whose function calls out to the checked path before
        // it returns, around fast calls and returns of its own.
        {"a checked call inside a fast one", " Push 6\n CallFunc mixed\n Push 1\n CallFunc here\n", true},
        // A callee writes its caller's variable through the caller's page
        // number; once that number is given to a larger page, the same
        // write reaches the new page.
        {"a page number given again", " Push 1\n CallFunc host\n Push 3\n CallFunc wide\n", true},
        {"page numbers after the depth limit", " Push 1\n CallFunc here\n Push 0\n CallFunc down\n", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SOutcome outcome = RunBothWays(c.body, functions);
        ASSERT_FALSE(outcome.texts.empty());
        EXPECT_EQ(outcome.texts.front() == kEndOfMain, c.ends);
    }
    EXPECT_EQ(RunProgram(cases[0].body, false, functions).stack, (std::vector<int32_t>{610, 0}));
    EXPECT_EQ(RunProgram(" Push 1\n CallFunc host\n Push 3\n CallFunc wide\n", false, functions).stack,
              (std::vector<int32_t>{7, 7}));
    // The kept page's number stays taken; the freed one comes back.
    const std::vector<int32_t> kept =
        RunProgram(" Push 1\n CallFunc kept\n Push 1\n CallFunc here\n Push 1\n CallFunc kept\n", false, functions)
            .stack;
    ASSERT_GE(kept.size(), 3u);
    EXPECT_NE(kept[0], kept[1]);
    EXPECT_EQ(kept[1], kept[2]);
}

}  // namespace
