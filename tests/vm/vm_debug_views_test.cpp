// The debugger's views of a script machine: what QueryInterface gives out,
// the control of execution on a running machine, and the queries over the
// call stacks, a known heap and the code file.
#include "vm/vm_debug_views.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/imemory.h"
#include "foundation/main_system.h"
#include "support/vm_fixture.h"
#include "vm/ain_file.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page.h"
#include "vm/heap/page_table.h"
#include "vm/obj_type.h"
#include "vm/vm.h"

namespace {

using namespace vant3vm;
using vmtest::CVMFixture;
using vmtest::kEndOfMain;
using vmtest::Function;

// Return takes the topmost 0 as main's result, so 1 and 2 are what a finished run leaves on the
// value stack. Each Push takes six bytes, two of opcode and four of operand, and the offset checks
// below rest on that.
const char* const kCounting = "function int main()\n Push 1\n Push 2\n Push 0\n Return\nend\n";

// The counts here are the expected values of the query tests: two messages, two globals, two
// members in S, and three variables in f (parameters x and y, then the local z). S@m has no
// variables, which makes it easy to tell from f on the call stacks.
const char* const kStructProgram = R"(
struct S
    member int a
    member string s
end
global int counter
global S object
message "one"
message "two"
function void S@m()
    Return
end
function void f(int x, string y)
    var float z
    Return
end
function int main()
    Push 0
    Return
end
)";

// Starts the source with debug mode as given; the debug file matches it.
void StartIn(CVMFixture& f, const std::string& source, bool debugMode) {
    // Both settings have to be in place before Start: in debug mode the machine refuses to
    // initialise when the debug file's function count differs from the code file's.
    f.services.debugMode.on = debugMode;
    f.services.debugFile.functionCount = vmtest::CountFunctions(source);
    f.Start(source);
}

// QueryInterface returns a void pointer and the cast is unchecked, so T has to be the interface
// that the id stands for. A null passes through unchanged, which is why the tests assert on the
// result before using it.
template <class T>
T* View(CVMFixture& f, const GUID& id) {
    return static_cast<T*>(f.Vm().QueryInterface(id));
}

// Keeps the offsets in the order they arrive and answers true each time. The trace test below
// still sees all four of main's instructions executed with that answer.
class CBreakingTrace final : public IVMTraceCallback {
public:
    std::vector<int32_t> offsets;
    bool OnTrace(int32_t codeOffset) override {
        offsets.push_back(codeOffset);
        return true;
    }
};

// ---- what the machine gives out

TEST(VMDebugViews, DebuggerViewsAreGivenOutOnlyInDebugMode) {
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        CVMFixture f;
        StartIn(f, kCounting, debug);
        CStrellVM& vm = f.Vm();
        EXPECT_NE(vm.QueryInterface(kIID_IVMSetTraceCallback), nullptr);
        EXPECT_NE(vm.QueryInterface(kIID_IVMGameMsg), nullptr);
        // An id that matches no interface gives null in either mode.
        EXPECT_EQ(vm.QueryInterface(GUID{}), nullptr);
        // The three page ids share one object. Outside debug mode this pointer is null, so the two
        // comparisons that follow also prove that the newer ids are withheld along with the first.
        void* page = vm.QueryInterface(kIID_IVMDebugPage);
        EXPECT_EQ(page != nullptr, debug);
        EXPECT_EQ(vm.QueryInterface(kIID_IVMDebugPage2), page);
        EXPECT_EQ(vm.QueryInterface(kIID_IVMDebugPage3), page);
        EXPECT_EQ(vm.QueryInterface(kIID_IVMDebug) != nullptr, debug);
        EXPECT_EQ(vm.QueryInterface(kIID_IVMDebugAinFile) != nullptr, debug);
        if (debug) {
            // Compared as void pointers because callers cast the result straight back to the
            // interface. An address of some other part of the machine object would make that cast
            // wrong.
            EXPECT_EQ(page, static_cast<void*>(&vm.GetDebugPageView()));
            EXPECT_EQ(vm.QueryInterface(kIID_IVMDebug), static_cast<void*>(&vm.GetDebugView()));
        }
        // The views add no reference and stay where they are.
        EXPECT_EQ(vm.QueryInterface(kIID_IVMGameMsg), vm.QueryInterface(kIID_IVMGameMsg));
    }
}

// Works on a machine that has been constructed but not initialised. The local-page stack already
// holds its bottom entry -1 and so has depth 1, while the struct-page and return stacks are empty.
// Reading an entry of an empty stack, or asking the kind of a page that does not exist, gives -1.
TEST(VMDebugViews, AFreshMachineHasOnlyTheBottomOfItsStacks) {
    common::CInterfacePtr<CStrellVM> vm(new CStrellVM());
    IVMDebugPage& pages = vm->GetDebugPageView();
    EXPECT_EQ(pages.GetLocalPageDepth(), 1);
    EXPECT_EQ(pages.GetLocalPageAt(0), -1);
    EXPECT_EQ(pages.GetCurrentLocalPage(), -1);
    EXPECT_EQ(pages.GetCurrentStructPage(), -1);
    EXPECT_EQ(pages.GetStructPageDepth(), 0);
    EXPECT_EQ(pages.GetReturnDepth(), 0);
    EXPECT_EQ(pages.GetReturnAt(0), -1);
    EXPECT_EQ(pages.GetGlobalPage(), -1);
    EXPECT_EQ(pages.GetPageKind(0), -1);
    EXPECT_EQ(vm->GetDebugView().GetCodeOffset(), 0);
    EXPECT_TRUE(vm->GetDebugView().IsGoing());
}

// ---- control of execution

TEST(VMDebugViews, ControlFlagsByDebugMode) {
    // Expected flags and state after one operation. The rows are applied to the same machine one
    // after another, so each result depends on the rows before it and a new row has to fit its
    // place in the sequence.
    struct SStep {
        const char* operation;
        bool go;
        bool step;
        int32_t stateInDebugMode;  // outside debug mode the state stays 0
    };
    // Break clears the go flag and enters the loop, while Step sets both flags and leaves the
    // state alone. LeaveDebugLoop and EnterDebugLoop touch only the state: after Step and
    // LeaveDebugLoop the step flag is still set. Continue sets go and clears step but does not
    // leave the loop, so the last row ends in kDebugLoop although the machine is going again.
    const SStep steps[] = {
        {"Break", false, false, CStrellVM::kDebugLoop},
        {"Step", true, true, CStrellVM::kDebugLoop},
        {"LeaveDebugLoop", true, true, CStrellVM::kRun},
        {"LeaveDebugLoop", true, true, CStrellVM::kRun},
        {"Continue", true, false, CStrellVM::kRun},
        {"EnterDebugLoop", true, false, CStrellVM::kDebugLoop},
        {"Break", false, false, CStrellVM::kDebugLoop},
        {"Continue", true, false, CStrellVM::kDebugLoop},
    };
    for (const bool debug : {false, true}) {
        CVMFixture f;
        StartIn(f, kCounting, debug);
        // Taken from the machine directly, because QueryInterface hands out no IVMDebug outside
        // debug mode and this loop covers both modes.
        IVMDebug& control = f.Vm().GetDebugView();
        for (const SStep& step : steps) {
            SCOPED_TRACE(std::string(step.operation) + (debug ? " in debug mode" : ""));
            // Held as a std::string so that the comparisons below are of text and not of pointer
            // addresses.
            const std::string op = step.operation;
            if (op == "Break") control.Break();
            if (op == "Step") control.Step();
            if (op == "Continue") control.Continue();
            if (op == "LeaveDebugLoop") control.LeaveDebugLoop();
            if (op == "EnterDebugLoop") control.EnterDebugLoop();
            EXPECT_EQ(control.IsGoing(), step.go);
            EXPECT_EQ(f.Vm().GetGoFlag(), step.go);
            EXPECT_EQ(f.Vm().GetStepFlag(), step.step);
            // Outside debug mode the flags change exactly as in it, but the state stays kRun
            // through every row.
            EXPECT_EQ(f.Vm().GetRunState(), debug ? step.stateInDebugMode : CStrellVM::kRun);
        }
        // A stopping machine is neither sent into nor taken out of the loop.
        f.Vm().SetRunState(CStrellVM::kStop);
        control.EnterDebugLoop();
        control.LeaveDebugLoop();
        control.Break();
        EXPECT_EQ(f.Vm().GetRunState(), CStrellVM::kStop);
    }
}

// Outside debug mode Break only clears the go flag, and the machine stays in its normal run state.
// Run then waits in the message pump before the next instruction until something sets the flag
// again, here the pump hook.
TEST(VMDebugViews, BreakOutsideDebugModeHoldsTheNextInstructionInThePump) {
    CVMFixture f;
    StartIn(f, kCounting, false);
    IVMDebug& control = f.Vm().GetDebugView();
    const int32_t start = control.GetCodeOffset();
    control.Break();
    EXPECT_EQ(f.Vm().GetRunState(), CStrellVM::kRun);

    std::vector<size_t> stackSizes;
    std::vector<int32_t> offsets;
    // Plays the debugger from inside the pump. The first call finds the machine held, lets it go
    // with Continue and answers true to keep running. The second comes once main has ended and
    // answers false, without which Run would keep pumping the halted machine.
    f.services.winMsg.hook = [&](bool) {
        stackSizes.push_back(f.Stack().size());
        offsets.push_back(control.GetCodeOffset());
        if (stackSizes.size() > 1) return false;
        control.Continue();
        return true;
    };
    f.Vm().Run();
    // Held before the first Push (its opcode already read), then run to the
    // end of main; the halted machine's pump then quits.
    ASSERT_EQ(stackSizes.size(), 2u);
    EXPECT_EQ(stackSizes[0], 0u);
    // Two bytes of opcode have been read and the four of the operand have not, so the offset is 2
    // past the start while the stack is still empty.
    EXPECT_EQ(offsets[0], start + 2);
    EXPECT_EQ(f.Stack(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
}

// The state is already kDebugLoop before Run, so the pump hook drives everything. The first pump
// sees an empty stack and steps, the second sees only the 1 of the first Push and lets the machine
// go, and the third finds main finished and quits.
TEST(VMDebugViews, InDebugModeBreakAndStepRunOneInstructionAtATime) {
    CVMFixture f;
    StartIn(f, kCounting, true);
    auto* control = View<IVMDebug>(f, kIID_IVMDebug);
    ASSERT_NE(control, nullptr);
    control->Break();
    EXPECT_EQ(f.Vm().GetRunState(), CStrellVM::kDebugLoop);

    std::vector<std::vector<int32_t>> seen;
    f.services.winMsg.hook = [&](bool) {
        seen.push_back(f.Stack());
        // Step sets the go flag together with the step flag. The second pump seeing a stack of
        // just {1} shows that the machine held itself again after a single instruction.
        if (seen.size() == 1) control->Step();
        if (seen.size() == 2) {
            // Both calls are needed to run freely again. LeaveDebugLoop changes the state but no
            // flag, and Continue sets go and clears step but would leave the machine in the debug
            // loop.
            control->LeaveDebugLoop();
            control->Continue();
        }
        // True for the first two pumps and false at the third, which ends Run.
        return seen.size() < 3;
    };
    f.Vm().Run();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::vector<int32_t>{});
    EXPECT_EQ(seen[1], std::vector<int32_t>{1});
    EXPECT_EQ(f.Stack(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
}

// Installing a callback moves a debug-mode machine into the debug loop at once, before anything
// runs, while outside debug mode the state stays kRun. The offsets reported and the final stack
// are the same in both modes.
TEST(VMDebugViews, TheTraceCallbackGetsTheNextOffsetAndInDebugModeEntersTheLoop) {
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        CVMFixture f;
        StartIn(f, kCounting, debug);
        auto* trace = View<IVMSetTraceCallback>(f, kIID_IVMSetTraceCallback);
        ASSERT_NE(trace, nullptr);
        CBreakingTrace recorder;

        // Removing leaves the run state alone.
        trace->SetTraceCallback(nullptr);
        EXPECT_EQ(f.Vm().GetRunState(), CStrellVM::kRun);
        trace->SetTraceCallback(&recorder);
        EXPECT_EQ(f.Vm().GetTraceCallback(), &recorder);
        EXPECT_EQ(f.Vm().GetRunState(), debug ? CStrellVM::kDebugLoop : CStrellVM::kRun);

        // Read before running, because the expected offsets are relative to main's first
        // instruction.
        const int32_t start = f.Vm().GetCodeOffset();
        f.RunToHalt();
        // Push 1, Push 2, Push 0 (six bytes each), then Return.
        ASSERT_EQ(recorder.offsets.size(), 4u);
        // The callback is told where the next instruction starts, not where the finished one
        // began: Push 1 occupies start to start + 5, so the first report is start + 6. The fourth
        // report, made for Return, is counted but its value is not checked.
        EXPECT_EQ(recorder.offsets[0], start + 6);
        EXPECT_EQ(recorder.offsets[1], start + 12);
        EXPECT_EQ(recorder.offsets[2], start + 18);
        EXPECT_EQ(f.Stack(), (std::vector<int32_t>{1, 2}));

        // The machine holds the recorder's address, and the recorder, declared after the fixture,
        // is destroyed first. Taking it out here keeps the machine from holding a dangling
        // pointer.
        trace->SetTraceCallback(nullptr);
        EXPECT_EQ(f.Vm().GetTraceCallback(), nullptr);
    }
}

// ---- queries

TEST(VMDebugViews, CallStacksThroughFunctionAndMethodCalls) {
    // No instruction is executed here. The calls are prepared directly on the machine, main
    // calling S@m on an object and S@m calling f, so that every stack entry can be predicted.
    CVMFixture f;
    StartIn(f, kStructProgram, true);
    CStrellVM& vm = f.Vm();
    CPageTable& table = vm.GetPageTable();
    auto* pages = View<IVMDebugPage>(f, kIID_IVMDebugPage);
    ASSERT_NE(pages, nullptr);

    // Main's call is prepared: its page over the bottom -1, returning to -1.
    const int32_t mainPage = pages->GetLocalPageAt(0);
    EXPECT_EQ(pages->GetLocalPageDepth(), 2);
    EXPECT_EQ(pages->GetCurrentLocalPage(), mainPage);
    EXPECT_EQ(pages->GetFuncPageFunction(mainPage), vm.GetAinFile().mainFunction);
    EXPECT_EQ(pages->GetLocalPageAt(1), -1);
    EXPECT_EQ(pages->GetReturnDepth(), 1);
    EXPECT_EQ(pages->GetReturnAt(0), -1);

    const int32_t structNumber = vm.GetAinFile().structsByName.at("S");
    const int32_t object = table.CreateStructPage(structNumber, false);
    // Must be read before the call, which moves the code offset to the start of S@m. This is the
    // return offset expected for the method.
    const int32_t callOffset = vm.GetCodeOffset();
    ASSERT_TRUE(vm.CallMethodOn(Function(f, "S@m"), object, nullptr, 0, vm.GetCurrentLocalPage()));
    const int32_t methodPage = pages->GetLocalPageAt(0);
    // S@m has executed nothing yet, so the return offset saved by this call is the method's own
    // start address.
    ASSERT_TRUE(vm.CallFunction(Function(f, "f"), nullptr, 0, vm.GetCurrentLocalPage()));
    const int32_t functionPage = pages->GetLocalPageAt(0);

    // One index is put to all three stacks, though they count from different ends. The local pages
    // from the top are f, S@m, main and the bottom -1, so 3 finds a real -1 while 4 is past the
    // end. The return offsets from the bottom are -1 for main, then callOffset, then the start of
    // S@m, so 0 finds a real -1 and 3 is past the end.
    struct SAt {
        int32_t n;
        int32_t local;
        int32_t structPage;
        int32_t returnOffset;
    };
    // Local and struct pages count from the top, return offsets from the
    // bottom.
    const SAt entries[] = {
        {-1, -1, -1, -1},
        {0, functionPage, object, -1},
        {1, methodPage, -1, callOffset},
        {2, mainPage, -1, Function(f, "S@m").address},
        {3, -1, -1, -1},
        {4, -1, -1, -1},
    };
    for (const SAt& at : entries) {
        SCOPED_TRACE(at.n);
        EXPECT_EQ(pages->GetLocalPageAt(at.n), at.local);
        EXPECT_EQ(pages->GetStructPageAt(at.n), at.structPage);
        EXPECT_EQ(pages->GetReturnAt(at.n), at.returnOffset);
    }
    // Four local pages are the bottom entry and three frames. Only S@m runs on an object, hence
    // one struct page, and each of the three calls saved a return offset.
    EXPECT_EQ(pages->GetLocalPageDepth(), 4);
    EXPECT_EQ(pages->GetStructPageDepth(), 1);
    EXPECT_EQ(pages->GetReturnDepth(), 3);
    EXPECT_EQ(pages->GetCurrentStructPage(), object);
    EXPECT_EQ(pages->GetStructPageStruct(object), structNumber);
    EXPECT_EQ(pages->GetPageRefCount(object), 2);  // its creator's and the method call's
    EXPECT_EQ(pages->GetFuncPageFunction(methodPage), Function(f, "S@m").number);
    EXPECT_EQ(pages->GetFuncPageFunction(functionPage), Function(f, "f").number);
    // Pointers are compared: the query hands out the function record's own variable list, not a
    // copy.
    EXPECT_EQ(pages->GetFuncPageVariables(functionPage), &Function(f, "f").variables);
    // Each call keeps the object its method runs on: the struct-page stack's
    // top belongs to the method, not to the plain function it called.
    EXPECT_EQ(pages->GetObjectPage(methodPage), object);
    EXPECT_EQ(pages->GetObjectPage(functionPage), -1);
    EXPECT_EQ(pages->GetObjectPage(mainPage), -1);
    // A struct page is not a function's frame, so asking which object it runs on gives -1, just as
    // for a page number that is no page.
    EXPECT_EQ(pages->GetObjectPage(object), -1);
    EXPECT_EQ(pages->GetObjectPage(-1), -1);
}

TEST(VMDebugViews, PageQueriesOverAKnownHeap) {
    CVMFixture f;
    StartIn(f, kStructProgram, true);
    CPageTable& table = f.Vm().GetPageTable();
    auto* pages = View<IVMDebugPage>(f, kIID_IVMDebugPage);
    ASSERT_NE(pages, nullptr);
    const int32_t structNumber = f.Vm().GetAinFile().structsByName.at("S");

    const int32_t ints = table.CreateArrayPage(CObjType(kTypeInt));
    // Three slots of four bytes, which is where the size of 12 checked at the end comes from.
    ASSERT_TRUE(table.GetArrayPage(ints)->Alloc(3, false));
    // CreateArrayPage takes the type of the elements, not of the array. Handing it an array-of-int
    // type therefore makes a page of rank 2 whose element code is kTypeArray.
    CObjType intArray(kTypeArray);
    intArray.subTypes.push_back(CObjType(kTypeInt));
    const int32_t nested = table.CreateArrayPage(intArray);
    CObjType structType(kTypeStruct);
    // The type code alone says only that the elements are structs. The index says which struct,
    // and GetArrayElementIndex is expected to give it back.
    structType.index = structNumber;
    const int32_t objects = table.CreateArrayPage(structType);
    const int32_t text = table.CreateStringPage("abc");
    const int32_t object = table.CreateStructPage(structNumber, false);
    // Raises the string's count to 2 so that one row of the table differs from the count of 1 the
    // other pages have.
    ASSERT_TRUE(table.AddRef(text));
    const int32_t global = pages->GetGlobalPage();
    EXPECT_EQ(global, table.GetGlobalPageNumber());
    EXPECT_EQ(pages->GetPageCount(), table.GetEntryCount());

    struct SPage {
        const char* what;
        int32_t page;
        int32_t kind;
        int32_t rank;
        int32_t elementCode;
        int32_t elementIndex;
        int32_t structNumber;
        int32_t refCount;
    };
    const SPage cases[] = {
        {"array of int", ints, kPageArray, 1, kTypeInt, -1, -1, 1},
        {"array of arrays of int", nested, kPageArray, 2, kTypeArray, -1, -1, 1},
        {"array of S", objects, kPageArray, 1, kTypeStruct, structNumber, -1, 1},
        {"string", text, kPageString, -1, -1, -1, -1, 2},
        {"struct", object, kPageStruct, -1, -1, -1, structNumber, 1},
        {"globals", global, kPageGlobal, -1, -1, -1, -1, 1},
        {"no page", -1, -1, -1, -1, -1, -1, -1},
        {"past the table", table.GetEntryCount(), -1, -1, -1, -1, -1, -1},
    };
    // Every query is put to every page, so a query about the wrong kind of page is covered too:
    // the rank of a string or the struct of an array has to come back as -1, and the array type of
    // anything but an array as null.
    for (const SPage& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pages->GetPageKind(c.page), c.kind);
        EXPECT_EQ(pages->GetArrayRank(c.page), c.rank);
        const IDebugFileObjType* type = pages->GetArrayType(c.page);
        EXPECT_EQ(type ? type->GetTypeCode() : -1, c.elementCode);
        EXPECT_EQ(pages->GetArrayElementIndex(c.page), c.kind == kPageArray ? c.elementIndex : -1);
        EXPECT_EQ(pages->GetStructPageStruct(c.page), c.structNumber);
        EXPECT_EQ(pages->GetPageRefCount(c.page), c.refCount);
        EXPECT_EQ(pages->GetFuncPageFunction(c.page), -1);
        EXPECT_EQ(pages->GetFuncPageVariables(c.page), nullptr);
        // Every existing page has memory to show, strings and the global page included. Only the
        // two numbers that name no page give null.
        EXPECT_EQ(pages->GetPageMemory(c.page) != nullptr, c.kind != -1);
    }
    // The element type of the outer array is itself an array type, and its first sub-type gives
    // the int at the bottom.
    const IDebugFileObjType* inner = pages->GetArrayType(nested)->GetSubType(0);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetTypeCode(), kTypeInt);

    // The memory view is the page's slot buffer itself.
    IMemory* memory = pages->GetPageMemory(ints);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->GetSize(), 12);
    // Written after the view was fetched, so the 77 shows up in it only if the view shares the
    // page's buffer instead of holding a snapshot.
    ASSERT_TRUE(table.GetArrayPage(ints)->SetInt(1, 77));
    EXPECT_EQ(reinterpret_cast<const int32_t*>(memory->GetBuffer())[1], 77);
}

TEST(VMDebugViews, CodeFileNamesAndTypes) {
    CVMFixture f;
    StartIn(f, kStructProgram, true);
    CAinFile& ain = f.Vm().GetAinFile();
    auto* file = View<IVMDebugAinFile>(f, kIID_IVMDebugAinFile);
    auto* messages = View<IVMGameMsg>(f, kIID_IVMGameMsg);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(messages, nullptr);
    const int32_t fn = Function(f, "f").number;
    const int32_t s = ain.structsByName.at("S");
    const int32_t functionCount = static_cast<int32_t>(ain.functions.size());
    const int32_t structCount = static_cast<int32_t>(ain.structs.size());

    EXPECT_EQ(messages->GetMessageCount(), 2);
    EXPECT_STREQ(file->GetFunctionName(fn), "f");
    EXPECT_STREQ(file->GetStructName(s), "S");
    // Parameters and locals are counted together and share one numbering, parameters first: x is
    // 0, y is 1 and the local z is 2.
    EXPECT_EQ(file->GetFunctionVariableCount(fn), 3);
    EXPECT_STREQ(file->GetFunctionVariableName(fn, 1), "y");
    EXPECT_EQ(file->GetFunctionVariableType(fn, 1)->GetTypeCode(), kTypeString);
    EXPECT_STREQ(file->GetFunctionVariableName(fn, 2), "z");
    EXPECT_EQ(file->GetGlobalCount(), 2);
    EXPECT_STREQ(file->GetGlobalName(1), "object");
    EXPECT_EQ(file->GetGlobalType(1)->GetTypeCode(), kTypeStruct);
    EXPECT_STREQ(file->GetGlobalType(1)->GetTypeNameRef(), "S");
    EXPECT_EQ(file->GetStructMemberCount(s), 2);
    EXPECT_STREQ(file->GetStructMemberName(s, 1), "s");
    EXPECT_EQ(file->GetStructMemberType(s, 0)->GetTypeCode(), kTypeInt);

    // Out of range: null, -1 for the variable count, 0 for the member count.
    for (const int32_t bad : {-1, functionCount}) {
        EXPECT_EQ(file->GetFunctionName(bad), nullptr);
        EXPECT_EQ(file->GetFunctionVariableCount(bad), -1);
        EXPECT_EQ(file->GetFunctionVariableType(bad, 0), nullptr);
        EXPECT_EQ(file->GetFunctionVariableName(bad, 0), nullptr);
    }
    for (const int32_t bad : {-1, structCount}) {
        EXPECT_EQ(file->GetStructName(bad), nullptr);
        EXPECT_EQ(file->GetStructMemberCount(bad), 0);
        EXPECT_EQ(file->GetStructMemberType(bad, 0), nullptr);
        EXPECT_EQ(file->GetStructMemberName(bad, 0), nullptr);
    }
    // f has three variables, so 3 is the first index past the end.
    for (const int32_t bad : {-1, 3}) {
        EXPECT_EQ(file->GetFunctionVariableType(fn, bad), nullptr);
        EXPECT_EQ(file->GetFunctionVariableName(fn, bad), nullptr);
    }
    // The program has two globals and S has two members, so 2 is just past the end for both kinds
    // of query.
    for (const int32_t bad : {-1, 2}) {
        EXPECT_EQ(file->GetGlobalType(bad), nullptr);
        EXPECT_EQ(file->GetGlobalName(bad), nullptr);
        EXPECT_EQ(file->GetStructMemberType(s, bad), nullptr);
        EXPECT_EQ(file->GetStructMemberName(s, bad), nullptr);
    }

    // A function without code has no frame to show variables in, though
    // its record lists them.
    ain.functions[static_cast<size_t>(fn)].address = 0;
    EXPECT_EQ(file->GetFunctionVariableCount(fn), -1);
    EXPECT_STREQ(file->GetFunctionVariableName(fn, 0), "x");
}

}  // namespace
