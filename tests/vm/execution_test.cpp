/*
 * Runs short scripts on the virtual machine and compares what is left behind: value stack, frame
 * stacks, page count, code offset, run state and the dialogs shown. A test hands its source to a
 * CVMFixture, which starts it with main active. It then either lets the machine run until it halts
 * or drives it directly through JumpTo, ExecuteInstruction, CallFunction or RunMethod. Dialog
 * texts are collected in f.dialogs, so tests that check several errors on one machine clear that
 * list or count from its previous size. Page counts are taken before the action and compared
 * afterwards, which is how a leaked or wrongly freed page shows up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/main_system.h"
#include "vm/heap/function_page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/hll_values.h"
#include "vm/opcodes.h"
#include "vm/vm.h"
#include "support/vm_fixture.h"

namespace {

using namespace vant3vm;
using platform::VMErrorChoice;
using vmtest::CVMFixture;
using vmtest::kEndOfMain;
using vmtest::Function;

// The dialog for an unknown opcode holds two lines, with the number in decimal inside the first.
// Tests compare the whole string, so a change of wording or line break in the machine has to be
// repeated here.
std::string Undefined(int opcode) {
    return "未定義命令コード【 " + std::to_string(opcode) +
           " 】が現れました\nTovarRun.exeが最新かどうか确认してください";
}

// ---- decoding

TEST(Execution, UndefinedOpcodesAreReportedWithTheirNumber) {
    // An instruction starts with a two-byte opcode, so 65535 is the largest number that can be
    // encoded at all.
    for (const int opcode : {2, 3, 25, 36, 129, 140, 258, 263, 273, 65535}) {
        SCOPED_TRACE(opcode);
        CVMFixture f;
        f.Start("function int main()\n .op " + std::to_string(opcode) + "\n Push 0\n Return\nend\n");
        f.RunToHalt();
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{Undefined(opcode)});
        EXPECT_TRUE(f.Vm().IsHalted());
        // An empty stack shows that the Push 0 behind the unknown opcode did not run: the machine
        // stopped at the error instead of skipping over it.
        EXPECT_EQ(f.Stack(), std::vector<int32_t>{});
    }
}

TEST(Execution, EveryDefinedOpcodeHasAHandler) {
    CVMFixture f;
    // Room for any operands, so that each instruction can be run in place.
    f.Start("function int main()\n .bytes 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n Push 0\n Return\nend\n");
    CStrellVM& vm = f.Vm();
    const int32_t start = vm.GetCodeOffset();
    for (const SOpcodeInfo& info : GetOpcodeTable()) {
        SCOPED_TRACE(info.mnemonic);
        f.dialogs.shown.clear();
        // A handler may move the code offset by reading operands, jumping or returning, so each
        // opcode is started from the same zero bytes again. ExecuteInstruction is given the number
        // directly, so nothing has to be written into the code.
        ASSERT_TRUE(vm.JumpTo(start, "test"));
        vm.ExecuteInstruction(info.number);
        // Other errors are acceptable here, since most handlers find no sensible operands or
        // stack. What must not appear is the unknown-opcode text, which would mean that the table
        // lists an instruction the dispatcher does not handle.
        for (const std::string& text : f.dialogs.Texts()) EXPECT_EQ(text.find("未定義命令コード"), std::string::npos);
    }
}

TEST(Execution, FetchesJumpsAndPopsAreCheckedAgainstCodeAndStack) {
    CVMFixture f;
    f.Start("function int main()\n Pop\n Push 0\n Return\nend\n");
    CStrellVM& vm = f.Vm();
    const int32_t size = static_cast<int32_t>(vm.GetAinFile().code.GetSize());
    struct SCase {
        int32_t target;
        std::string text;
    };
    // The two targets sit just outside the valid range 0 to size - 1: -1 is one below the first
    // byte and size is one past the last. A check written with > instead of >= would let the
    // second one through.
    const SCase jumps[] = {
        {-1, "【 Jump 】命令\nジャンプ先がコードの範囲外です\nジャンプ先 = -1"},
        {size, "【 Jump 】命令\nジャンプ先がコードの範囲外です\nジャンプ先 = " + std::to_string(size)},
    };
    for (const SCase& c : jumps) {
        f.dialogs.shown.clear();
        const int32_t before = vm.GetCodeOffset();
        EXPECT_FALSE(vm.JumpTo(c.target, "Jump"));
        // A refused jump must leave the offset as it was, so that the caller still stands at a
        // readable position.
        EXPECT_EQ(vm.GetCodeOffset(), before);
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{c.text});
    }

    CVMFixture p;
    p.Start("function int main()\n Pop\n Push 0\n Return\nend\n");
    p.RunToHalt();
    EXPECT_EQ(p.dialogs.Texts(),
              std::vector<std::string>{"【 Pop 】命令\n值スタックが空の状态でポップしようとしました"});

    // The code ends inside the last instruction's operand: the two bytes
    // there read as Push, whose operand would lie past the end.
    CVMFixture g;
    g.Start("function int main()\n Push 0\n Return\nend\n");
    const int32_t end = static_cast<int32_t>(g.Vm().GetAinFile().code.GetSize());
    // The opcode takes the bytes at end - 2 and end - 1, so its operand would start exactly at
    // end. The message gives that position, where the read failed, and not the start of the
    // instruction.
    ASSERT_TRUE(g.Vm().JumpTo(end - 2, "test"));
    g.RunToHalt();
    EXPECT_EQ(g.dialogs.Texts()[0],
              "命令の読み込みがコードの範囲外に出ました\nコード位置 = " + std::to_string(end));
    EXPECT_TRUE(g.Vm().IsHalted());
}

// ---- the end of main and returns

TEST(Execution, MainEndsHaltedWithItsMessage) {
    CVMFixture f;
    f.Start(R"(
global int g
function int main()
    Push 11
    Push 5
    Return
end
)");
    // The message pump answers true twice and then false. That gives three calls, with an idle
    // wait after the two true answers but none after the last, which explains the 3 and 2 expected
    // below.
    f.services.winMsg.trueAnswers = 2;
    f.Vm().Run();
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    // Main's result went; what lay below it stays.
    EXPECT_EQ(f.Stack(), std::vector<int32_t>{11});
    EXPECT_TRUE(f.Vm().IsHalted());
    EXPECT_FALSE(f.Vm().IsRunning());
    EXPECT_EQ(f.Vm().GetRunState(), CStrellVM::kStop);
    // The machine forgets the number of the global page when main ends, although the page itself
    // is still allocated and makes up the one page counted below.
    EXPECT_EQ(f.Vm().GetPageTable().GetGlobalPageNumber(), -1);
    // The halted machine pumped and waited until the window quit.
    EXPECT_EQ(f.services.winMsg.calls, 3);
    EXPECT_EQ(CVMFixture::idleWaits, 2);
    // Only the global page is left: main's local page went with its frame.
    EXPECT_EQ(f.Vm().GetPageTable().CountPages(), 1);

    // With only the globals' marker left, Return changes nothing.
    CStrellVM& vm = f.Vm();
    // The call-kind stack still holds one entry at this point, and Return must leave it there
    // without a message. With an empty stack the same instruction reports an error, as the next
    // test shows.
    const int32_t offset = vm.GetCodeOffset();
    f.dialogs.shown.clear();
    vm.ExecuteInstruction(static_cast<int>(EOpcode::Return));
    EXPECT_EQ(vm.GetCodeOffset(), offset);
    EXPECT_EQ(vm.GetCallKindStack().GetDepth(), 1);
    EXPECT_TRUE(f.dialogs.Texts().empty());
}

TEST(Execution, ReturnWithoutAnyFrameReportsExhaustion) {
    CVMFixture f;
    // A machine that never loaded: no call-kind entry at all.
    f.Vm().ExecuteInstruction(static_cast<int>(EOpcode::Return));
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{"【 Return 】命令\n状态が枯渇しました"});
}

// ---- call depth

// main and a function that returns at once.
const char* const kCallee = R"(
function void f()
    Return
end
function int main()
    Push 0
    Return
end
)";

TEST(Execution, CallDepthStopsAtTwoHundredFiftyFiveActiveCalls) {
    CVMFixture f;
    f.Start(kCallee);
    CStrellVM& vm = f.Vm();
    const SFunction& callee = Function(f, "f");
    // Main is active already: 254 more calls fill the 256 entries.
    for (int i = 0; i < 254; ++i) ASSERT_TRUE(vm.CallFunction(callee, nullptr, 0, vm.GetCurrentLocalPage())) << i;
    // The local page stack starts at depth 2, one entry for the globals and one for main, so 2 +
    // 254 = 256 fills it. The return stack has no entry for the globals and therefore ends at 1 +
    // 254 = 255.
    EXPECT_EQ(vm.GetLocalPageStack().GetDepth(), CFixedIntStack::kCapacity);
    EXPECT_TRUE(f.dialogs.Texts().empty());
    const int32_t pages = vm.GetPageTable().CountPages();
    // The limit has to be noticed before the call leaves anything behind: a page allocated for the
    // refused call, or an entry pushed on just one of the parallel stacks, would put the later
    // returns out of step.
    EXPECT_FALSE(vm.CallFunction(callee, nullptr, 0, vm.GetCurrentLocalPage()));
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{"函数呼び出しの深さ制限に到達しました"});
    // Nothing of the refused call stays.
    EXPECT_EQ(vm.GetPageTable().CountPages(), pages);
    EXPECT_EQ(vm.GetCallKindStack().GetDepth(), 256);
    EXPECT_EQ(vm.GetReturnStack().GetDepth(), 255);
}

TEST(Execution, CallsReturnThroughEveryFrame) {
    CVMFixture f;
    f.Start(kCallee);
    CStrellVM& vm = f.Vm();
    const int32_t pages = vm.GetPageTable().CountPages();
    // All the calls are stacked up before any instruction of f runs, so the run below has to
    // unwind 100 frames in a row and then still execute main from its beginning.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(vm.CallFunction(Function(f, "f"), nullptr, 0, vm.GetCurrentLocalPage()));
    EXPECT_EQ(vm.GetPageTable().CountPages(), pages + 100);
    f.RunToHalt();
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    // Starting from N pages, the calls raise the count to N + 100. The unwinding frees those 100
    // and the end of main frees its own local page, which leaves N - 1.
    EXPECT_EQ(vm.GetPageTable().CountPages(), pages - 1);
    EXPECT_EQ(vm.GetLocalPageStack().GetDepth(), 1);
}

// ---- the debugger's controls

TEST(Execution, SingleStepRunsOneInstructionThenHolds) {
    CVMFixture f;
    f.Start("function int main()\n Push 1\n Push 2\n Push 3\n Return\nend\n");
    f.Vm().SetStepFlag(true);
    int held = 0;
    // The hook stands in for the window's message pump while the machine holds. Push 1 runs as the
    // first step; the second hook call sets the go flag, which releases Push 2; the fourth call
    // returns false and ends the run. Push 3 is therefore not reached and the stack is 1, 2.
    f.services.winMsg.hook = [&](bool) {
        ++held;
        // The debugger lets one more instruction go, then the window quits.
        if (held == 2) f.Vm().SetGoFlag(true);
        return held < 4;
    };
    f.Vm().Run();
    EXPECT_EQ(f.Stack(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(f.Vm().GetRunState(), CStrellVM::kStop);
    // The go flag is good for one instruction: the machine clears it when it uses it, otherwise
    // the run would not hold again after Push 2.
    EXPECT_FALSE(f.Vm().GetGoFlag());
    EXPECT_TRUE(f.dialogs.Texts().empty());
}

// Keeps the offsets in the order they are reported. Returning false lets the run continue, so a
// test gets the trace of a complete run. The machine is given a plain pointer, so the object has
// to outlive the run.
class CRecordingTrace final : public IVMTraceCallback {
public:
    std::vector<int32_t> offsets;
    bool OnTrace(int32_t codeOffset) override {
        offsets.push_back(codeOffset);
        return false;
    }
};

TEST(Execution, TheTraceCallbackSeesEveryNextOffset) {
    CVMFixture f;
    f.Start("function int main()\n Push 1\n Pop\n Push 0\n Return\nend\n");
    CRecordingTrace trace;
    f.Vm().SetTraceCallback(&trace);
    const int32_t start = f.Vm().GetCodeOffset();
    f.RunToHalt();
    ASSERT_EQ(trace.offsets.size(), 4u);
    // The callback comes after an instruction and receives the offset of the next one. Push takes
    // 6 bytes, two for the opcode and four for the operand, and Pop takes 2, which gives start +
    // 6, + 8 and + 14. The fourth entry follows main's Return and is only counted.
    EXPECT_EQ(trace.offsets[0], start + 6);
    EXPECT_EQ(trace.offsets[1], start + 8);
    EXPECT_EQ(trace.offsets[2], start + 14);
}

// ---- continuable errors

TEST(Execution, IgnoredErrorsAreKeptPerPositionAndText) {
    CVMFixture f;
    f.Start("function int main()\n Push 0\n Push 0\n Return\nend\n");
    CStrellVM& vm = f.Vm();
    const int32_t here = vm.GetCodeOffset();
    // Four answers serve six steps because two steps show no dialog. The answers go to steps one,
    // three, four and five in that order, so a dialog that appeared when it should not would also
    // shift the answers of the later steps.
    f.dialogs.answers = {VMErrorChoice::ContinueAndIgnore, VMErrorChoice::Continue, VMErrorChoice::Continue,
                         VMErrorChoice::Stop};
    struct SStep {
        int32_t offset;
        const char* text;
        bool result;
        bool shown;
    };
    // A false result has several causes: the error was ignored earlier, the user chose to stop, or
    // the machine is already halted. The last step repeats a text that was answered with Continue,
    // not with ignore, so its silence can only come from the halt.
    const SStep steps[] = {
        {here, "A", true, true},       // ignored from now on
        {here, "A", false, false},     // the same place and text: silent
        {here, "B", true, true},       // another text at the same place
        {here + 6, "A", true, true},   // the same text elsewhere
        {here + 6, "B", false, true},  // refused: halts
        {here, "B", false, false},     // not running any more: silent
    };
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.text);
        ASSERT_TRUE(vm.JumpTo(step.offset, "test"));
        const size_t before = f.dialogs.shown.size();
        EXPECT_EQ(vm.ReportError(step.text), step.result);
        EXPECT_EQ(f.dialogs.shown.size(), before + (step.shown ? 1 : 0));
    }
    EXPECT_TRUE(vm.IsHalted());
    EXPECT_EQ(vm.GetRunState(), CStrellVM::kDebugLoop);
}

// ---- the call stack shown with errors

TEST(Execution, FunctionDisplayNames) {
    struct SCase {
        const char* name;
        const char* shown;
    };
    // The name is split at its first at sign, so S@Get@0 keeps the second one. A suffix of 0, 1 or
    // 2 becomes the last part of the class name, with nothing, ~ or ! in front: ns::S@1 has the
    // last part S and gives ns::S::~S. A :: inside angle brackets or parentheses does not separate
    // parts, so Box<ns::T> is repeated whole.
    const SCase cases[] = {
        {"main", "main"},
        {"S@0", "S::S"},
        {"S@1", "S::~S"},
        {"S@2", "S::!S"},
        {"S@Update", "S::Update"},
        {"ns::S@0", "ns::S::S"},
        {"ns::S@1", "ns::S::~S"},
        {"@0", "::"},
        {"Box<ns::T>@0", "Box<ns::T>::Box<ns::T>"},
        {"Box<Pair<a::b, c>>@1", "Box<Pair<a::b, c>>::~Box<Pair<a::b, c>>"},
        {"f(a::b)@0", "f(a::b)::f(a::b)"},
        {"S@Get@0", "S::Get@0"},
        // The second byte of a double-byte character is never an at sign.
        {"\x82\x40x", "\x82\x40x"},
        {"\x82\x40@0", "\x82\x40::\x82\x40"},
    };
    for (const SCase& c : cases) EXPECT_EQ(FormatFunctionDisplayName(c.name), c.shown) << c.name;
}

TEST(Execution, ErrorsShowTheCallStackInDebugMode) {
    const char* source = R"(
struct S
end
function void S@0()
    .op 2
    Return
end
function int main()
    Push 0
    Return
end
)";
    for (const bool debug : {true, false}) {
        SCOPED_TRACE(debug);
        CVMFixture f;
        f.services.debugMode.on = debug;
        f.services.debugFile.functionCount = vmtest::CountFunctions(source);
        f.Start(source);
        CStrellVM& vm = f.Vm();
        // The call is made on top of main, so the unknown opcode is met with two script frames
        // active, and they are still there after the halt for the queries below.
        ASSERT_TRUE(vm.CallFunction(Function(f, "S@0"), nullptr, 0, vm.GetCurrentLocalPage()));
        f.RunToHalt();
        ASSERT_EQ(f.dialogs.shown.size(), 1u);
        const std::vector<std::string> expected =
            debug ? std::vector<std::string>{"S::S", "main"} : std::vector<std::string>{};
        EXPECT_EQ(f.dialogs.shown[0].callStack, expected);
        // Index 0 is the innermost frame, and an index past main gives an empty string. These
        // names are the raw ones and are available in both modes; the display form S::S appears
        // only in the dialog, and only in debug mode.
        EXPECT_EQ(vm.GetCallStackFunctionName(0), "S@0");
        EXPECT_EQ(vm.GetCallStackFunctionName(1), "main");
        EXPECT_EQ(vm.GetCallStackFunctionName(2), "");
    }
}

// ---- native-to-script calls

const char* const kNestedSource = R"(
global int g
function int seven()
    Push 7
    Return
end
function int broken()
    Push 1
    Push 2
    .op 2
    Push 3
    Return
end
function void set(int value)
    PushGlobalPage
    Push 0
    PushLocalPage
    Push 0
    Ref 1
    Assign 1
    Pop
    Return
end
function int main()
    Push 0
    Return
end
)";

int32_t FunctionNumber(CVMFixture& f, const char* name) { return Function(f, name).number; }

TEST(Execution, NestedRunsReturnTheirResult) {
    CVMFixture f;
    f.Start(kNestedSource);
    CStrellVM& vm = f.Vm();
    // The 99 marks the caller's part of the value stack. A nested run may use what lies above it,
    // but has to take its own result off and leave the 99 in place.
    vm.GetValueStack().PushBack(99);
    const int32_t offset = vm.GetCodeOffset();
    const int32_t pages = vm.GetPageTable().CountPages();

    SHLLArg result = vm.RunMethod(FunctionNumber(f, "seven"), -1, {});
    EXPECT_EQ(result.type.code, kTypeInt);
    EXPECT_EQ(result.GetInt(), 7);
    EXPECT_TRUE(vm.IsRunning());
    EXPECT_EQ(vm.GetCodeOffset(), offset);
    EXPECT_EQ(f.Stack(), std::vector<int32_t>{99});
    EXPECT_EQ(vm.GetLocalPageStack().GetDepth(), 2);
    EXPECT_EQ(vm.GetPageTable().CountPages(), pages);

    std::vector<SVMValue> args(1);
    args[0].SetInt(31);
    result = vm.RunMethod(FunctionNumber(f, "set"), -1, args);
    // A function without a result gives kTypeVoid, which differs from the kTypeInvalid of a failed
    // run, so a caller can tell the two apart.
    EXPECT_EQ(result.type.code, kTypeVoid);
    EXPECT_EQ(f.Global(0), 31);
    EXPECT_TRUE(f.dialogs.Texts().empty());
}

TEST(Execution, AnErrorInANestedRunUnwindsItAndHalts) {
    CVMFixture f;
    f.Start(kNestedSource);
    CStrellVM& vm = f.Vm();
    vm.GetValueStack().PushBack(99);
    const int32_t offset = vm.GetCodeOffset();
    const int32_t pages = vm.GetPageTable().CountPages();
    // The order matters, as the entries are compared by index below: return, local page, call kind
    // and struct page stack.
    const int32_t depths[] = {vm.GetReturnStack().GetDepth(), vm.GetLocalPageStack().GetDepth(),
                              vm.GetCallKindStack().GetDepth(), vm.GetStructPageStack().GetDepth()};

    SHLLArg result = vm.RunMethod(FunctionNumber(f, "broken"), -1, {});
    EXPECT_EQ(result.type.code, kTypeInvalid);
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{Undefined(2)});
    EXPECT_TRUE(vm.IsHalted());
    EXPECT_FALSE(vm.IsRunning());
    EXPECT_EQ(vm.GetCodeOffset(), offset);
    // When the error strikes, broken has already pushed 1 and 2. Both have to go along with its
    // frame, so that only the caller's 99 remains.
    EXPECT_EQ(f.Stack(), std::vector<int32_t>{99});
    EXPECT_EQ(vm.GetReturnStack().GetDepth(), depths[0]);
    EXPECT_EQ(vm.GetLocalPageStack().GetDepth(), depths[1]);
    EXPECT_EQ(vm.GetCallKindStack().GetDepth(), depths[2]);
    EXPECT_EQ(vm.GetStructPageStack().GetDepth(), depths[3]);
    EXPECT_EQ(vm.GetPageTable().CountPages(), pages);

    // Halted for good: nothing runs any more, silently.
    result = vm.RunMethod(FunctionNumber(f, "seven"), -1, {});
    EXPECT_EQ(result.type.code, kTypeInvalid);
    EXPECT_EQ(f.dialogs.Texts().size(), 1u);
    // Main has not executed its Push 0 yet. The unchanged stack shows that a halted machine does
    // not pick up the outer script either.
    f.RunToHalt();
    EXPECT_EQ(f.Stack(), std::vector<int32_t>{99});
}

TEST(Execution, NativeCallsOfUnknownFunctionsAreReported) {
    CVMFixture f;
    f.Start(kNestedSource);
    EXPECT_EQ(f.Vm().RunMethod(999, -1, {}).type.code, kTypeInvalid);
    EXPECT_EQ(f.dialogs.Texts(),
              std::vector<std::string>{"【 RunMethod 】命令\n函数信息の获取に失敗しました\n函数编号 = 999"});

    CVMFixture g;
    g.Start(kNestedSource);
    // The source defines four functions, yet 3 is unknown here: RunFunction looks its argument up
    // as an ID, which is not the function number that RunMethod takes. The message labels the
    // value accordingly.
    EXPECT_EQ(g.Vm().RunFunction(3, {}).type.code, kTypeInvalid);
    EXPECT_EQ(g.dialogs.Texts(),
              std::vector<std::string>{"【 RunFunction 】命令\n函数信息の获取に失敗しました\n函数ID = 3"});
}

TEST(Execution, StringArgumentsOfNestedRunsKeepTheCallersReference) {
    CVMFixture f;
    f.Start(R"(
function void take(string s)
    Return
end
function int main()
    Push 0
    Return
end
)");
    CStrellVM& vm = f.Vm();
    const int32_t pages = vm.GetPageTable().CountPages();
    {
        // The arguments live in an inner scope because their destructor drops the last reference
        // to the string page. The page count can be back at its old value only after that scope
        // has closed.
        std::vector<SVMValue> args(1);
        args[0].SetString("text");
        const int32_t page = args[0].page;
        ASSERT_GE(page, 0);
        SHLLArg result = vm.RunMethod(FunctionNumber(f, "take"), -1, args);
        EXPECT_EQ(result.type.code, kTypeVoid);
        // The function's page released its reference; the value keeps its own.
        ASSERT_NE(vm.GetPageTable().GetPage(page), nullptr);
        EXPECT_EQ(vm.GetPageTable().GetPage(page)->GetRefCount(), 1);
    }
    EXPECT_EQ(vm.GetPageTable().CountPages(), pages);
    EXPECT_TRUE(f.dialogs.Texts().empty());
}

// digits(a, ..., j) = the ten arguments as the decimal digits of one number,
// the first argument the highest.
std::string DigitsSource() {
    std::string source = "function int digits(";
    for (int i = 0; i < 10; ++i) source += std::string(i ? ", " : "") + "int p" + std::to_string(i);
    source += ")\n    PushLocalPage\n    Push 0\n    Ref 1\n";
    // Each round multiplies the running value by ten and adds the next parameter. With 1, 2, 3 and
    // the rest 0 it goes 1, 12, 123, 1230 and on to 1230000000. The result must fit a signed
    // 32-bit integer, so a first digit of 3 or more would overflow.
    for (int i = 1; i < 10; ++i)
        source += "    Push 10\n    IntMultiplies\n    PushLocalPage\n    Push " + std::to_string(i) +
                  "\n    Ref 1\n    IntPlus\n";
    return source + "    Return\nend\nfunction int main()\n    Push 0\n    Return\nend\n";
}

TEST(Execution, NestedRunsTakeTheirArgumentsInOrder) {
    CVMFixture f;
    f.Start(DigitsSource());
    CStrellVM& vm = f.Vm();
    const int32_t pages = vm.GetPageTable().CountPages();
    // Fewer arguments than parameters leave the rest 0; more than a few take
    // the longer path.
    const struct {
        std::vector<int32_t> values;
        int32_t expected;
    } cases[] = {
        {{1, 2, 3}, 1230000000},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, 1234567890},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values.size());
        // The vector is as long as the case's values, not as the parameter list, so the first case
        // really passes three arguments to a function that declares ten.
        std::vector<SVMValue> args(c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i) args[i].SetInt(c.values[i]);
        const SHLLArg result = vm.RunMethod(FunctionNumber(f, "digits"), -1, args);
        EXPECT_EQ(result.type.code, kTypeInt);
        EXPECT_EQ(result.GetInt(), c.expected);
    }
    EXPECT_EQ(vm.GetPageTable().CountPages(), pages);
    EXPECT_TRUE(f.dialogs.Texts().empty());
}

TEST(Execution, ANestedRunWithAnArgumentWithoutWordsIsUnwound) {
    CVMFixture f;
    f.Start(DigitsSource());
    CStrellVM& vm = f.Vm();
    vm.GetValueStack().PushBack(99);
    const int32_t offset = vm.GetCodeOffset();
    const int32_t pages = vm.GetPageTable().CountPages();
    const int32_t depth = vm.GetLocalPageStack().GetDepth();
    std::vector<SVMValue> args(2);
    // The first argument is valid on purpose: the failure then comes when the call is already
    // partly set up, and the checks below show that the frame, its page and the code offset are
    // all taken back.
    args[0].SetInt(1);  // the second stays invalid
    EXPECT_EQ(vm.RunMethod(FunctionNumber(f, "digits"), -1, args).type.code, kTypeInvalid);
    ASSERT_EQ(f.dialogs.Texts().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The function name that follows in the message is left unchecked.
    EXPECT_EQ(f.dialogs.Texts()[0].rfind("【 RunSubroutine 】命令\n引数の设置に失敗しました\n函数名 = ", 0), 0u);
    EXPECT_EQ(vm.GetCodeOffset(), offset);
    EXPECT_EQ(f.Stack(), std::vector<int32_t>{99});
    EXPECT_EQ(vm.GetLocalPageStack().GetDepth(), depth);
    EXPECT_EQ(vm.GetPageTable().CountPages(), pages);
}

// ---- the error dump

TEST(Execution, ErrorsWriteTheDumpOnlyWhenItsEntryExists) {
    // The entry lives in memory storage under a name with a <memory> prefix. The file written from
    // it drops that prefix and gains the .asd extension.
    const std::string dumpName = vmtest::Cp("<memory>ダンプ文件_メモリ");
    const std::string dumpFile = "SaveData/ダンプ文件_メモリ.asd";
    const std::string notice =
        "存档フォルダに「ダンプ文件_メモリ.asd／ダンプ文件_ストレージ.asd」を出力しています。\n"
        "この数据は错误が発生する直前のレジューム存档数据です。\n"
        "この数据と、実行中の游戏を実行フォルダごとチームのプログラマに提出してください。\n\n"
        "※ 游戏を再起動するとダンプ文件が覆盖されてしまいます。注意してください。";
    for (const bool withEntry : {false, true}) {
        SCOPED_TRACE(withEntry);
        CVMFixture f;
        f.Start("function int main()\n Push 0\n Return\nend\n");
        if (withEntry) {
            // The entry has to be stored before the error is raised, because RaiseError itself
            // writes the file. The notice then follows the error's own text as a second dialog.
            ASSERT_TRUE(f.Vm().GetMemoryStorage().Write(dumpName, {1, 2, 3}, false));
        }
        f.Vm().RaiseError("boom");
        const std::vector<std::string> expected =
            withEntry ? std::vector<std::string>{"boom", notice} : std::vector<std::string>{"boom"};
        EXPECT_EQ(f.dialogs.Texts(), expected);
        EXPECT_EQ(f.dir.Exists(dumpFile), withEntry);
        if (withEntry) {
            std::vector<uint8_t> back;
            // Reading the file back through the save store, not from the raw file, checks that the
            // dump is in a form the machine can load again and still holds the bytes 1, 2, 3.
            ASSERT_TRUE(f.Vm().GetSaveStore().Read(vmtest::Cp("ダンプ文件_メモリ.asd"), back));
            EXPECT_EQ(back, (std::vector<uint8_t>{1, 2, 3}));
        }
    }
}

}  // namespace
