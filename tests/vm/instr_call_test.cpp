/*
 * Runs small assembled programs on a real machine and checks how its call instructions (CallFunc,
 * CallMethod, Message and CallHll) move words and pages. Each test compares up to three traces of
 * a run: the dialog texts, the words left on the value stack and the change in the page count.
 * CallHll reaches either a dispatcher defined here, which records into process-wide globals, or
 * functions of a loaded test module. The fixture therefore registers the dispatcher before a
 * program starts and withdraws it afterwards. The declarations of the test library come first in a
 * source, so that it is library 0 and its functions are numbered in declaration order.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "platform/dl/module_registry.h"
#include "platform/text/codepage.h"
#include "support/built_modules.h"
#include "support/fake_main_system.h"
#include "vm/heap/page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/hll_values.h"
#include "vm/instr_call.h"
#include "vm/library_binding.h"
#include "vm/profiler.h"
#include "vm/vm.h"
#include "support/vm_fixture.h"

namespace {

using namespace vant3vm;
using vmtest::CVMFixture;
using vmtest::kEndOfMain;

// ---- a built-in library for the tests, served under a name of the
// binder's table

const char* const kTestLibraryName = "TextFile";

// What the test library saw.
struct SSeen {
    std::vector<std::string> calls;  // "Note(xxx)", "Record(1, 2, text)", ...
    std::vector<int32_t> flags;      // argument flags of Generic
    std::vector<int32_t> codes;      // declared codes of Generic
};
// The dispatcher is a plain function without a context argument, so it can report only through
// globals. SetUp clears this one once per test; a test that runs several machines and compares
// their calls has to clear it itself.
SSeen g_seen;
// The profiler's time in the last test. Only Tick moves it, which makes the reported durations
// exact rather than dependent on the host.
uint64_t g_callClockNow = 0;
uint64_t CallClock() { return g_callClockNow; }
// One millisecond in units of the clock, which counts nanoseconds: two Ticks add 1000000000 units,
// and the report shows them as 1000 ms.
constexpr uint64_t kCallClockMs = 1000000;

// The index is the position of the function in kTextFileLibrary, counted from 0. Inserting a
// declaration there shifts all later ones, so the cases here and the literal numbers in the tests
// must move with it.
void TestLibrary(SVMValue* result, unsigned index, SHLLArg** args) {
    switch (index) {
    case 0:
    // Save and Load should never arrive here. If they did, the entry in calls and the odd result
    // -7 would give it away.
    case 1: g_seen.calls.push_back("dispatcher saw " + std::to_string(index)); result->SetInt(-7); return;
    case 2: result->SetInt(args[0]->GetInt() + args[1]->GetInt()); return;  // int Add(int, int)
    case 3:  // void Note(string)
        g_seen.calls.push_back("Note(" + args[0]->GetString() + ")");
        result->SetType(kTypeVoid);
        return;
    // The count is cast to size_t, so it must not be negative. Zero is a valid input and gives an
    // empty string, which the tests use as an edge case beside the longer ones.
    case 4: result->SetString(std::string(static_cast<size_t>(args[0]->GetInt()), 'x')); return;  // string Make(int)
    case 5: result->SetFloat(args[0]->GetFloat() / 2); return;  // float Half(float)
    case 6: {  // void Inc(ref int)
        // An argument without a slot behind it is skipped; otherwise the increment lands directly
        // in the script's variable, which is how a void function can have a visible effect.
        if (int32_t* slot = args[0]->GetIntRef()) ++*slot;
        result->SetType(kTypeVoid);
        return;
    }
    case 7:  // void Generic(74, 75)
        // Both arguments are recorded in order, so a single call adds two entries to flags and two
        // to codes.
        for (int i = 0; i < 2; ++i) {
            g_seen.flags.push_back(args[i]->flags);
            g_seen.codes.push_back(args[i]->type.code);
        }
        result->SetType(kTypeVoid);
        return;
    case 8:  // void Tick()
        // Each call costs half a second of fake time, so the time spent in the library is the
        // number of calls times 500 ms.
        g_callClockNow += 500 * kCallClockMs;
        result->SetType(kTypeVoid);
        return;
    case 9:  // void Record(int, int, string)
        g_seen.calls.push_back("Record(" + std::to_string(args[0]->GetInt()) + ", " +
                               std::to_string(args[1]->GetInt()) + ", " + args[2]->GetString() + ")");
        result->SetType(kTypeVoid);
        return;
    // An invalid result stands for a call that failed. An index beyond the declared functions ends
    // here as well.
    default: result->SetInvalid(); return;  // 10: int Broken()
    }
}

// Save and Load take positions 0 and 1, the two that library 0 never passes to its dispatcher, so
// the functions under test begin with Add at 2. A ref parameter takes two words on the stack, the
// page and then the slot; the others take one, apart from the two generic ones, whose width
// follows the type trait of the call.
const char* const kTextFileLibrary = R"(
library TextFile
    function int Save(string tag, string name, ref int result)
    function int Load(string tag, string name)
    function int Add(int a, int b)
    function void Note(string text)
    function string Make(int n)
    function float Half(float f)
    function void Inc(ref int x)
    function void Generic(type(74, -1) a, type(75, -1) b)
    function void Tick()
    function void Record(int a, int b, string text)
    function int Broken()
end
)";

class CallInstructions : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen = SSeen();
        // A fatal failure in SetUp makes the framework skip the test body, so no program runs
        // against a library that was not registered.
        ASSERT_TRUE(hllbinder::RegisterDispatcher(kTestLibraryName, &TestLibrary));
    }
    void TearDown() override {
        // The dispatcher and the resume calls are global to the process. Left in place, they would
        // still be set for the next test.
        hllbinder::RegisterDispatcher(kTestLibraryName, nullptr);
        SetResumeCalls(nullptr, nullptr);
    }

    // Runs main of the source (the test library included) to its end;
    // prepare runs after Init.
    void Run(const std::string& source, const std::function<void()>& prepare = {}) {
        // The library text must stay in front of the source: placed after another library it would
        // no longer be number 0.
        f.Start(std::string(kTextFileLibrary) + source);
        if (prepare) prepare();
        // Counted after Start and prepare, so main's local page and whatever prepare allocated
        // belong to the baseline.
        pagesAtStart = f.Vm().GetPageTable().CountPages();
        f.RunToHalt();
    }
    // Can be negative. A run that leaks nothing and keeps nothing gives -1, because main's own
    // page is in the baseline and is freed when main returns.
    int32_t PagesAdded() { return f.Vm().GetPageTable().CountPages() - pagesAtStart; }

    CVMFixture f;
    int32_t pagesAtStart = 0;
};

std::string PageText(CVMFixture& f, int32_t page) {
    // Both a missing page and a page without text give the marker, so a failed comparison shows a
    // readable value instead of dereferencing null.
    CStringPage* text = f.Vm().GetPageTable().GetStringPage(page);
    return text && text->Get() ? text->Get() : "<no string page>";
}

// ---- CallFunc

TEST_F(CallInstructions, CallFuncPassesArgumentsAndLeavesNoPages) {
    // g(a, s) notes s and returns a; the string argument is a temporary
    // that the call's page takes over.
    Run(R"(
function int g(int a, string s)
    PushLocalPage
    Push 1
    Ref 1
    PageCopy
    CallHll TextFile.Note, 0
    PushLocalPage
    Push 0
    Ref 1
    Return
end
function int main()
    Push 40
    Push 3
    CallHll TextFile.Make, 0
    CallFunc g
    Push 41
    Push 0
    CallHll TextFile.Make, 0
    CallFunc g
    Push 0
    Return
end
)");
    // A main that returns normally shows exactly this one text. Comparing the whole list therefore
    // also proves that no instruction reported an error on the way.
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    EXPECT_EQ(g_seen.calls, std::vector<std::string>({"Note(xxx)", "Note()"}));
    // Each g leaves its first argument as the result. The 0 that main pushes for its own Return is
    // taken by that Return and does not appear.
    EXPECT_EQ(f.Stack(), (std::vector<int32_t>{40, 41}));
    // main's page and the made strings went with their frames.
    EXPECT_EQ(PagesAdded(), -1);
}

// A failed CallFunc halts the machine. The expected stack shows how much was consumed by then:
// with one word for the two parameters of function two, the 5 stays, so a short stack is noticed
// before anything is popped.
TEST_F(CallInstructions, CallFuncFailures) {
    struct SCase {
        const char* name;
        std::string main;
        std::vector<std::string> texts;
        std::vector<int32_t> stack;
    };
    const std::vector<SCase> cases = {
        {"unknown function keeps the words", "Push 5\n CallFunc 99\n",
         {"【 CallFunc 】命令\n函数信息の获取に失敗しました\n函数编号 = 99"}, {5}},
        {"too few argument words",
         "Push 5\n CallFunc two\n",
         {"【 CallFunc 】命令\n值スタックが空の状态でポップしようとしました"},
         {5}},
        // The depth limit, then the instruction's own report.
        {"call depth", "CallFunc deep\n",
         {"函数呼び出しの深さ制限に到達しました", "【 CallFunc 】命令\n函数呼び出しに失敗しました\n函数名 = deep()"},
         {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A halted machine cannot serve the next case, so each one gets a fixture of its own and
        // the member f stays unused.
        CVMFixture g;
        g.Start(R"(
function void deep()
    CallFunc deep
    Return
end
function void two(int a, int b)
    Return
end
function int main()
    )" + c.main + R"(
    Push 0
    Return
end
)");
        g.RunToHalt();
        EXPECT_EQ(g.dialogs.Texts(), c.texts);
        EXPECT_EQ(g.Stack(), c.stack);
        EXPECT_TRUE(g.Vm().IsHalted());
    }
}

// ---- CallMethod

// A struct global whose method adds its argument to the member; the method
// is function 0 so that main can push its number.
const char* const kMethodSource = R"(
struct S
    member int count
end
global S s
function int S@add(int n)
    PushStructPage
    Push 0
    PushStructPage
    Push 0
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    IntPlus
    Assign 1
    Return
end
)";

// Puts a new struct S into global slot 0, as the global constructor would.
void MakeStructGlobal(CVMFixture& f) {
    // The global page exists only once the program has been started, so this must run after Start
    // and before the run. S is the only struct of kMethodSource and hence type 0; its slot then
    // holds the page number, which scripts read back with Ref.
    CPageTable& table = f.Vm().GetPageTable();
    const int32_t page = table.AllocStructPage(0);
    ASSERT_GE(page, 0);
    ASSERT_TRUE(table.SetVariable(table.GetGlobalPageNumber(), 0, page));
}

// CallMethod expects the object's page, then the function number, then the arguments; its operand
// 1 matches the single argument word. The member starts at 0, so the first call stores and returns
// 0 + 5 = 5 and the second 5 + 7 = 12, which shows that both calls worked on the same page.
TEST_F(CallInstructions, CallMethodRunsOnTheThisPage) {
    int32_t object = -1;
    Run(std::string(kMethodSource) + R"(
function int main()
    PushGlobalPage
    Push 0
    Ref 1
    Push 0
    Push 5
    CallMethod 1
    PushGlobalPage
    Push 0
    Ref 1
    Push 0
    Push 7
    CallMethod 1
    Push 0
    Return
end
)",
        [&] {
            MakeStructGlobal(f);
            // The page number has to be noted before the run, because the global that holds it is
            // gone when main has ended.
            object = f.Global(0);
        });
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    // Both results, the member's new values.
    EXPECT_EQ(f.Stack(), (std::vector<int32_t>{5, 12}));
    // Each call must take its object off this stack again on return, or a later PushStructPage
    // would see the wrong one.
    EXPECT_TRUE(f.Vm().GetStructPageStack().IsEmpty());
    // The global's reference is gone with the globals; the calls kept none.
    EXPECT_FALSE(f.Vm().GetPageTable().Exists(object));
}

// The cases differ in how far the call gets. With an unknown function the number and the argument
// are popped but the object word 33 stays; with a null or invalid object all three words are gone.
// No placeholder for the int result is pushed in either case.
TEST_F(CallInstructions, CallMethodFailures) {
    struct SCase {
        const char* name;
        const char* main;
        std::vector<std::string> texts;
        std::vector<int32_t> stack;
    };
    const std::vector<SCase> cases = {
        {"null object, nothing called", "Push -1\n Push 0\n Push 5\n CallMethod 1\n",
         {"【 CallMethod 】命令\nNULLオブジェクトからメソッドが呼び出されました\n函数名 = S@add(int)"}, {}},
        {"unknown function leaves this", "Push 33\n Push 77\n Push 5\n CallMethod 1\n",
         {"【 CallMethod 】命令\n函数信息の获取に失敗しました\n函数编号 = 77"}, {33}},
        {"this is no struct page", "Push 9999\n Push 0\n Push 5\n CallMethod 1\n",
         {"構造体页の获取に失敗しました\n页编号 = 9999",
          "【 CallMethod 】命令\nメソッド呼び出しに失敗しました\n函数名 = S@add(int)"},
         {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVMFixture g;
        g.Start(std::string(kMethodSource) + "function int main()\n " + c.main + " Push 0\n Return\nend\n");
        MakeStructGlobal(g);
        // Counted after the struct was made, so its page is part of the baseline.
        const int32_t pages = g.Vm().GetPageTable().CountPages();
        g.RunToHalt();
        EXPECT_EQ(g.dialogs.Texts(), c.texts);
        EXPECT_EQ(g.Stack(), c.stack);
        // No frame stays pushed and no page is left behind.
        EXPECT_EQ(g.Vm().GetLocalPageStack().GetDepth(), 2);
        EXPECT_TRUE(g.Vm().GetStructPageStack().IsEmpty());
        // Equal, not one less as after a normal end: the failure halts the machine before main
        // returns, so main's local page still exists.
        EXPECT_EQ(g.Vm().GetPageTable().CountPages(), pages);
    }
}

// ---- Message

TEST_F(CallInstructions, MessagePassesNumberCountAndTextToTheMessageFunction) {
    // The two literals get the numbers 0 and 1 in the order they appear, and the count passed
    // along is the size of that table, 2, even for the number 9. The text goes through PageCopy
    // because CallHll releases its string argument while the frame still owns the original.
    Run(R"(
function void message(int m, int count, string text)
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 2
    Ref 1
    PageCopy
    CallHll TextFile.Record, 0
    Return
end
function int main()
    Message "first"
    Message "second"
    Message 9
    Push 0
    Return
end
)");
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    // A number outside the table gives the empty text.
    EXPECT_EQ(g_seen.calls,
              std::vector<std::string>({"Record(0, 2, first)", "Record(1, 2, second)", "Record(9, 2, )"}));
    EXPECT_EQ(f.Stack(), std::vector<int32_t>{});
    EXPECT_EQ(PagesAdded(), -1);
}

// ---- CallHll

TEST_F(CallInstructions, BuiltInResultsPushTheirWordsAndStringsOutliveTheResult) {
    // Four results are left lying on the stack in call order. Inc gets the page and slot of
    // counter, so two calls turn its 0 into 2, and the following Ref reads that value back as the
    // third word.
    Run(R"(
function int main()
    var int counter
    Push 2
    Push 3
    CallHll TextFile.Add, 0
    Push 1.5
    CallHll TextFile.Half, 0
    PushLocalPage
    Push 0
    CallHll TextFile.Inc, 0
    PushLocalPage
    Push 0
    CallHll TextFile.Inc, 0
    PushLocalPage
    Push 0
    Ref 1
    Push 4
    CallHll TextFile.Make, 0
    Push 0
    Return
end
)");
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    const std::vector<int32_t> stack = f.Stack();
    // Inc is void: it pushes nothing, and writes through its reference.
    ASSERT_EQ(stack.size(), 4u);
    EXPECT_EQ(stack[0], 5);
    // Stack words are plain integers, so a float result is compared by its bit pattern: 1.5 / 2 is
    // 0.75.
    EXPECT_EQ(stack[1], std::bit_cast<int32_t>(0.75f));
    EXPECT_EQ(stack[2], 2);
    // The made page is held by the stack alone; main's page went.
    EXPECT_EQ(PageText(f, stack[3]), "xxxx");
    // A count of one means that only the word on the stack owns the page: the result object that
    // carried the string out of the library kept no reference behind.
    const CPage* made = f.Vm().GetPageTable().GetPage(stack[3]);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRefCount(), 1);
    // The made string adds one page and main's local page takes one away, hence 0.
    EXPECT_EQ(PagesAdded(), 0);
}

// No word of the script names the strings after the call, so a page that Note's call failed to
// release would show in the page count. The empty string is included because it needs a page too.
TEST_F(CallInstructions, StringArgumentsAreReleasedAfterTheCall) {
    Run(R"(
function int main()
    Push 2
    CallHll TextFile.Make, 0
    CallHll TextFile.Note, 0
    Push 0
    CallHll TextFile.Make, 0
    CallHll TextFile.Note, 0
    Push 0
    Return
end
)");
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    EXPECT_EQ(g_seen.calls, std::vector<std::string>({"Note(xx)", "Note()"}));
    EXPECT_EQ(f.Stack(), std::vector<int32_t>{});
    EXPECT_EQ(PagesAdded(), -1);
}

// The first argument takes the trait unchanged as its flags. The second gets the bit 0x10000 added
// and loses 0x20000: trait 1 gives 0x10001, and so does 0x20001. The trait also decides how many
// words are read: with 1 the value is one word and the reference two, with 2 each is one word,
// with 0x20001 each is two.
TEST_F(CallInstructions, GenericArgumentsTakeTheirFlagsFromTheTypeTrait) {
    struct SCase {
        int32_t trait;
        const char* words;  // pushed for (74, 75)
        std::vector<int32_t> flags;
    };
    const SCase cases[] = {
        {1, "Push 4\n PushGlobalPage\n Push 0\n", {1, 0x10001}},
        // A page kind stays a page word with the reference bit.
        {2, "Push -1\n Push -1\n", {2, 0x10002}},
        // An optional trait makes the second a plain slot reference.
        {0x20001, "Push 4\n Push 0\n PushGlobalPage\n Push 0\n", {0x20001, 0x10001}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.trait);
        // SetUp ran once for all three cases, so without this the flags of the earlier ones would
        // pile up.
        g_seen = SSeen();
        CVMFixture g;
        g.Start(std::string(kTextFileLibrary) + "global int x\nfunction int main()\n " + c.words +
                " CallHll TextFile.Generic, " + std::to_string(c.trait) + "\n Push 0\n Return\nend\n");
        g.RunToHalt();
        EXPECT_EQ(g.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
        EXPECT_EQ(g_seen.flags, c.flags);
        // The second parameter is declared with code 75, yet both arrive with the same code; only
        // the flags tell the dispatcher which one is a reference.
        EXPECT_EQ(g_seen.codes, (std::vector<int32_t>{kTypeHLLParam, kTypeHLLParam}));
        EXPECT_EQ(g.Stack(), std::vector<int32_t>{});
    }
}

TEST_F(CallInstructions, LibraryZeroFunctionsZeroAndOneAreTheMachinesOwn) {
    // Library 0 is the test library, not "system": its dispatcher still
    // never sees functions 0 and 1.
    static std::vector<std::string> resumeCalls;
    // The vector is static so that the lambdas below can reach it without a capture, and it
    // therefore has to be emptied before use.
    resumeCalls.clear();
    // A resume call works on the value stack itself: it drops its argument words and pushes its
    // own result. Save drops four words, the tag, the name and the two words of the reference, and
    // pushes 1; load drops two and pushes 0. A wrong count here would leave stray words in the
    // final stack.
    SetResumeCalls(
        [](CStrellVM& vm) {
            (void)vm.GetValueStack().Resize(vm.GetValueStack().GetCount() - 4);
            resumeCalls.push_back("save");
            (void)vm.GetValueStack().PushBack(1);
        },
        [](CStrellVM& vm) {
            (void)vm.GetValueStack().Resize(vm.GetValueStack().GetCount() - 2);
            resumeCalls.push_back("load");
            (void)vm.GetValueStack().PushBack(0);
        });
    Run(R"(
function int main()
    Push 10
    Push 11
    PushGlobalPage
    Push 0
    CallHll TextFile.Save, 0
    Push 10
    Push 11
    CallHll TextFile.Load, 0
    Push 0
    Return
end
)");
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    EXPECT_EQ(resumeCalls, (std::vector<std::string>{"save", "load"}));
    // Empty means that not even the trace of cases 0 and 1 was left.
    EXPECT_TRUE(g_seen.calls.empty());
    EXPECT_EQ(f.Stack(), (std::vector<int32_t>{1, 0}));

    // Without the resume module the call is reported, not passed on.
    SetResumeCalls(nullptr, nullptr);
    // Library and function are given as numbers here, 0 and 1, which is Load. No arguments are
    // pushed, and still only the missing command is reported, so that check comes before the stack
    // is read.
    CVMFixture g;
    g.Start(std::string(kTextFileLibrary) + "function int main()\n CallHll 0, 1, 0\n Push 0\n Return\nend\n");
    g.RunToHalt();
    EXPECT_EQ(g.dialogs.Texts(),
              std::vector<std::string>{"【 system.ResumeLoad 】命令\nこの命令はまだ実装されていません\n命令コード = 90"});
    EXPECT_TRUE(g_seen.calls.empty());
}

// An unknown library or function has no signature, so nothing can be popped and the 5 stays. Once
// the function is known and its arguments are taken, a failed call leaves a 0 in place of the
// result. With too few words nothing is popped and nothing pushed.
TEST_F(CallInstructions, CallHllFailures) {
    struct SCase {
        const char* name;
        const char* main;
        std::vector<std::string> texts;
        std::vector<int32_t> stack;
    };
    const std::vector<SCase> cases = {
        {"unknown library",
         "Push 5\n CallHll 7, 2, 0\n",
         {"【 CallHll 】命令\nHLL信息の获取に失敗しました\nHLL编号 = 7"},
         {5}},
        {"unknown function", "Push 5\n CallHll 0, 40, 0\n",
         {"【 CallHll 】命令\nHLL函数信息の获取に失敗しました\nHLL名 = TextFile\nHLL函数编号 = 40"}, {5}},
        // The invalid result cannot be pushed; a placeholder keeps the shape.
        {"invalid result", "CallHll TextFile.Broken, 0\n",
         {"【 CallHll 】命令\nHLL函数の呼び出しに失敗しました\nHLL名 = TextFile\n\nHLL函数名 = Broken"}, {0}},
        {"unserved library", "Push 1.0\n CallHll TextSurfaceManager.Sin, 0\n",
         {"【 CallHll 】命令\nHLL函数の呼び出しに失敗しました\nHLL名 = TextSurfaceManager\n\nHLL函数名 = Sin"}, {0}},
        {"missing arguments", "Push 1\n CallHll TextFile.Add, 0\n",
         {"【 CallHll 】命令\n值スタックが空の状态でポップしようとしました"}, {1}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVMFixture g;
        // The second library is declared but gets no dispatcher from this fixture, so calling Sin
        // fails in the same way as a function that returns an invalid result.
        g.Start(std::string(kTextFileLibrary) + "library TextSurfaceManager\n function float Sin(float x)\nend\n" +
                "function int main()\n " + c.main + " Push 0\n Return\nend\n");
        g.RunToHalt();
        EXPECT_EQ(g.dialogs.Texts(), c.texts);
        EXPECT_EQ(g.Stack(), c.stack);
    }
}

// ---- shared-object libraries

class CallDllInstructions : public CallInstructions {
protected:
    void SetUp() override {
        CallInstructions::SetUp();
        // The module has to be loaded before a test calls Start, because the addresses of library
        // functions are bound while the program loads.
        ASSERT_TRUE(platform::dl::LoadModule(testsupport::BuiltModule(TOVAR_TEST_DLL_FILE)));
    }
    void TearDown() override {
        // Undoes SetUp in reverse order.
        platform::dl::UnloadAllModules();
        CallInstructions::TearDown();
    }
};

// The functype exists only to give two of the functions a parameter that cannot be handed to
// native code, one with an int result and one with a string result.
const char* const kDllLibrary = R"(
functype void D()
library tovar_testdll
    function int AddInts(int a, int b)
    function float HalfOf(float f)
    function bool Negate(bool b)
    function string Greet(string name)
    function int IsNull(string text)
    function string EmptyText()
    function int MinusSeven(D d)
    function string NullText(D d)
end
)";

TEST_F(CallDllInstructions, EveryReturnTypePushesItsWord) {
    // Library 0 is the built-in one: functions 0 and 1 of library 0 are
    // the machine's own.
    f.Start(std::string(kTextFileLibrary) + kDllLibrary + R"(
function int main()
    Push 20
    Push 22
    CallHll tovar_testdll.AddInts, 0
    Push 3.0
    CallHll tovar_testdll.HalfOf, 0
    Push 1
    CallHll tovar_testdll.Negate, 0
    Push 5
    CallHll TextFile.Make, 0
    CallHll tovar_testdll.Greet, 0
    CallHll tovar_testdll.EmptyText, 0
    Push -1
    CallHll tovar_testdll.IsNull, 0
    Push 1
    CallHll TextFile.Make, 0
    CallHll tovar_testdll.IsNull, 0
    Push 0
    Return
end
)");
    // Run is not used here because the source needs a second library, so the baseline is taken by
    // hand at the same point, between Start and the run.
    const int32_t pages = f.Vm().GetPageTable().CountPages();
    f.RunToHalt();
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    const std::vector<int32_t> stack = f.Stack();
    // The two TextFile.Make results are not among the seven: Greet and IsNull consume them as
    // arguments.
    ASSERT_EQ(stack.size(), 7u);
    EXPECT_EQ(stack[0], 42);
    EXPECT_EQ(stack[1], std::bit_cast<int32_t>(1.5f));
    EXPECT_EQ(stack[2], 0);
    // The returned texts were copied into new pages; the argument's page
    // went after the call.
    EXPECT_EQ(PageText(f, stack[3]), "hello, xxxxx");
    EXPECT_EQ(PageText(f, stack[4]), "");
    // A missing string page reaches the function as a null view.
    EXPECT_EQ(stack[5], 1);
    // The counterpart of the null case above: a page that exists, holding one character, is not
    // taken for null.
    EXPECT_EQ(stack[6], 0);
    // Greet and EmptyText each leave a page, an empty text included, and main's local page goes: +
    // 2 - 1.
    EXPECT_EQ(f.Vm().GetPageTable().CountPages(), pages + 2 - 1);
}

TEST_F(CallDllInstructions, AnUnpassableArgumentSkipsTheCallButKeepsTheShape) {
    struct SCase {
        const char* call;
        int32_t left;
    };
    // A delegate cannot be passed; the int and the string result both leave
    // -1 (for the string: no page).
    for (const SCase& c : {SCase{"tovar_testdll.MinusSeven", -1}, SCase{"tovar_testdll.NullText", -1}}) {
        SCOPED_TRACE(c.call);
        CVMFixture g;
        g.Start(std::string(kTextFileLibrary) + kDllLibrary + "function int main()\n Push -1\n CallHll " + c.call +
                ", 0\n Push 0\n Return\nend\n");
        g.RunToHalt();
        // The report names the type of the argument, not the function, and it is the only one: no
        // general call failure follows, and main does not reach its end.
        EXPECT_EQ(g.dialogs.Texts(),
                  std::vector<std::string>{"【 CallHll 】命令\n対応してない形式のＨＬＬ引数型【 D 】が現れました"});
        EXPECT_EQ(g.Stack(), std::vector<int32_t>{c.left});
    }
}

TEST_F(CallDllInstructions, AFunctionWithoutAnAddressIsReported) {
    // Loaded without binding: nothing has an address.
    std::unique_ptr<hllbinder::CSkipLibraryBinding> skip = std::make_unique<hllbinder::CSkipLibraryBinding>();
    f.Start(std::string(kTextFileLibrary) + kDllLibrary +
            "function int main()\n Push 1\n Push 2\n CallHll tovar_testdll.AddInts, 0\n Push 0\n Return\nend\n");
    // The binding is skipped only while this object lives, so it must span Start and be gone
    // before the run. The call then meets a normal machine whose function simply has no address.
    skip.reset();
    f.RunToHalt();
    EXPECT_EQ(f.dialogs.Texts(),
              std::vector<std::string>{
                  "【 CallHll 】命令\nHLL函数ポインタの获取に失敗しました\nHLL名 = tovar_testdll\n\nHLL函数名 = AddInts"});
    // The pushed 1 and 2 were consumed, and the 0 stands in for the int result.
    EXPECT_EQ(f.Stack(), std::vector<int32_t>{0});
}

// ---- the profiler

TEST_F(CallInstructions, TheProfilerCountsNativeCallsForTheirCaller) {
    // Tick is called twice from f, so the same second must show up in two rows: as the total time
    // of f, the caller, and as the time of the native function itself.
    const std::string source = std::string(kTextFileLibrary) + R"(
function void f()
    CallHll TextFile.Tick, 0
    CallHll TextFile.Tick, 0
    Return
end
function int main()
    CallFunc f
    Push 0
    Return
end
)";
    testsupport::CFakeOutputLog log;
    f.system.Register(kIID_IOutputLog, &log);
    // The log has to be registered and the main system installed before profiling starts, since
    // the report is delivered through them.
    mainsystem::SetMainSystem(&f.system);
    g_callClockNow = 0;
    SetProfileClockSourceForTest(&CallClock);
    f.services.debugMode.on = true;
    // The debug information has to cover as many functions as the program has, so the count is
    // derived from the very source that is started.
    f.services.debugFile.functionCount = vmtest::CountFunctions(source);
    f.Start(source);
    ASSERT_TRUE(f.Vm().StartProfiling(false));
    f.RunToHalt();
    ASSERT_TRUE(f.Vm().StopProfiling());
    // The clock, the main system and the output log are process-wide, while log is a local of this
    // test and f ends with it. They are reset before the assertions below, because a failed ASSERT
    // returns at once and would skip any cleanup placed later.
    SetProfileClockSourceForTest(nullptr);
    mainsystem::SetMainSystem(nullptr);
    ResetOutputLog();

    std::vector<std::string> report;
    // Logged texts arrive in the machine's code page, while the expected rows are UTF-8 literals.
    for (const std::string& text : log.texts) report.push_back(platform::text::CodePageToUtf8Lossy(text));
    // f spent all its time in the library: none of its own.
    const std::vector<std::string> rows = {
        FormatGrouped(1000, 12) + " ms | 100% | " + FormatGrouped(1, 12) + " 回 | " + FormatGrouped(1000000, 12) +
            " μs/回 | " + FormatGrouped(0, 15) + " ns/回 | f()\n",
        FormatGrouped(1000, 12) + " ms | 100% | " + FormatGrouped(2, 12) + " 回 | " + FormatGrouped(500000, 12) +
            " μs/回 | " + FormatGrouped(500000000, 15) + " ns/回 | TextFile.Tick\n",
    };
    // The row checks index up to 5, so the size must be a fatal check. The first four lines come
    // before the rows and are not compared.
    ASSERT_EQ(report.size(), 6u) << ::testing::PrintToString(report);
    EXPECT_EQ(report[4], rows[0]);
    // 1000 ms over two calls is 500000 μs per call. The ns column counts own time only: 500000000
    // for Tick, against 0 for f.
    EXPECT_EQ(report[5], rows[1]);
}

}  // namespace
