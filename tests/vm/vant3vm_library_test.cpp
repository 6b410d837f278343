/*
 * Tests the functions that a machine offers to scripts under the library name "Vant3VM", and the
 * C++ look-ups of globals and parameter defaults by name. The dispatcher takes a function index
 * and an argument list and answers through an SVMValue, while the look-ups consult the running
 * machine. That machine, the main system and the registered dispatchers are shared by the whole
 * process, so tests that set them by hand clear them again at their end. Most tests start a
 * CVMFixture from script source and then read or change the machine's pages directly. Those that
 * need no machine to be running assert that first.
 */
#include "vm/vant3vm_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/fast_buffers.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/strings.h"
#include "vm/ain_file.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/vm_views.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/profiler.h"
#include "vm/vm.h"
#include "support/vm_fixture.h"

namespace {

using namespace vant3vm;
using vmtest::CVMFixture;
using vmtest::Cp;

// ---- the factory

TEST(Vant3VMFactory, CreatingTwiceLeavesOneMachine) {
    // The test starts from no machine, so the first one seen below is the one the factory made.
    ASSERT_EQ(GetRunningVM(), nullptr);
    ASSERT_TRUE(CreateVMInstance());
    CStrellVM* first = GetRunningVM();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetHLLPageTable(), &first->GetPageTable());
    // The machine's library is served from now on.
    EXPECT_EQ(hllbinder::CHLLBinder("Vant3VM").FindDispatcher(), &Vant3VMDispatch);

    first->AddRef();  // ours, to see whether the factory kept one
    ASSERT_TRUE(CreateVMInstance());
    CStrellVM* second = GetRunningVM();
    ASSERT_NE(second, nullptr);
    // The reference held on the first machine keeps its memory from being reused, so different
    // addresses do mean different machines.
    EXPECT_NE(second, first);
    EXPECT_EQ(GetHLLPageTable(), &second->GetPageTable());
    // Release gives the count that is left. Zero means ours was the last reference, so the factory
    // dropped its own when it made the second machine.
    EXPECT_EQ(first->Release(), 0);
    // The end of the first machine must not clear the page table pointer, which by now belongs to
    // the second.
    EXPECT_EQ(GetHLLPageTable(), &second->GetPageTable());

    SetRunningVM(nullptr);
    EXPECT_EQ(GetRunningVM(), nullptr);
    EXPECT_EQ(GetHLLPageTable(), nullptr);
    vmtest::ForgetMachineLibraries();
}

// ---- function names

TEST(Vant3VMLibrary, MethodNamesHoldAnAtSignOutsideTwoByteCharacters) {
    const struct {
        const char* name;
        bool method;
    } cases[] = {
        {"main", false},          {"S@0", true},    {"S@Update", true}, {"ns::f", false},
        {"", false},              {"@", true},      {"\x81\x40", false},  // the second byte is not an at sign
        {"\x81\x40@x", true},     {"\x81", false},
    };
    // The search steps over whole characters: in "\x81\x40@x" the byte 0x40 belongs to the first
    // character and the at sign after it counts. In "\x81" the lead byte has no second byte and
    // the name simply ends.
    for (const auto& c : cases) EXPECT_EQ(IsMethodName(c.name), c.method) << c.name;
}

// An argument that refers to an array page, as a script's ref array<string>
// passes it.
SHLLArg ArrayArgument(int32_t page) {
    // An SHLLArg gets its value by popping it from a stack under a given type, so the page number
    // is pushed first. The type needs its element type as a subtype to describe an array of
    // strings.
    memory::CFastIntVector stack;
    EXPECT_TRUE(stack.PushBack(page));
    CObjType type(kTypeRefArray);
    type.subTypes.push_back(CObjType(kTypeString));
    SHLLArg arg;
    EXPECT_TRUE(arg.PopFromStack(type, stack));
    return arg;
}

std::vector<std::string> PageStrings(CPageTable& table, int32_t page) {
    std::vector<std::string> out;
    IVMArray* array = table.GetArrayPage(page);
    if (!array) return out;
    for (int32_t i = 0; i < array->GetCount(); ++i) {
        IString* text = array->GetString(i);
        out.push_back(text && text->GetString() ? text->GetString() : "<none>");
    }
    return out;
}

// Calls function `index` of the library with the arguments.
SVMValue Call(unsigned index, std::vector<SHLLArg*> args = {}) {
    SVMValue result;
    // The data pointer of an empty vector need not be null, so null is passed outright when there
    // are no arguments.
    Vant3VMDispatch(&result, index, args.empty() ? nullptr : args.data());
    return result;
}

TEST(Vant3VMLibrary, GlobalFunctionNamesLeaveOutMethodsAndEmptyNames) {
    CVMFixture f;
    // U+4E02 is 0x81 0x40 in the code page: its second byte is "@".
    f.Start(R"(
struct S
end
function void S@f()
    Return
end
function void ""()
    Return
end
function void "丂"()
    Return
end
function int main()
    Push 0
    Return
end
)");
    SVMValue names;
    // Seven old elements against five expected names: a call that only overwrote from the front
    // would leave "z" and "w" behind. The result is read from this same page, so the array has to
    // be changed in place.
    names.SetStringArray({"old", "older", "oldest", "x", "y", "z", "w"});
    ASSERT_EQ(names.type, kTypeArray);
    SHLLArg arg = ArrayArgument(names.page);
    const SVMValue result = Call(0, {&arg});
    EXPECT_EQ(result.type, kTypeBool);
    EXPECT_EQ(result.payload, 1);
    // The required functions the assembler supplied come last.
    EXPECT_EQ(PageStrings(f.Vm().GetPageTable(), names.page),
              (std::vector<std::string>{Cp("丂"), "main", "message", "message::detail::GetMessageSpeedRate",
                                        "message::detail::GetReadMessageTextColor"}));

    // Without an array view the call fails.
    SHLLArg none = ArrayArgument(-1);
    // Page -1 stands for no array. The answer is still a bool, false, and not an invalid value.
    const SVMValue failed = Call(0, {&none});
    EXPECT_EQ(failed.type, kTypeBool);
    EXPECT_EQ(failed.payload, 0);
}

TEST(Vant3VMLibrary, ProfilingAndHeapCounts) {
    CVMFixture f;
    f.Start("function int main()\n Push 0\n Return\nend\n");
    struct SStep {
        unsigned index;
        int32_t payload;
    };
    // Stopping before a start fails; a second start fails.
    const SStep steps[] = {{2, 0}, {1, 1}, {1, 0}, {2, 1}, {2, 0}};
    // The steps run stop, start, start, stop, stop, and each result depends on the state the one
    // before left. The last successful stop leaves profiling off for the rest of the test.
    for (const SStep& step : steps) {
        const SVMValue result = Call(step.index);
        EXPECT_EQ(result.type, kTypeBool);
        EXPECT_EQ(result.payload, step.payload) << step.index;
    }

    CPageTable& table = f.Vm().GetPageTable();
    SVMValue text;
    text.SetString("some text");
    const SVMValue pages = Call(3);
    EXPECT_EQ(pages.type, kTypeInt);
    // The table's own count is taken after the call, so this holds only while nothing in between
    // adds or frees a page.
    EXPECT_EQ(pages.payload, table.CountPages());
    const SVMValue bytes = Call(4);
    EXPECT_EQ(bytes.type, kTypeInt);
    EXPECT_EQ(bytes.payload, table.CountPageBytes());
    EXPECT_GT(bytes.payload, 0);

    // Indices run from 0 to 4; one past the last gives an invalid value rather than false.
    EXPECT_EQ(Call(5).type, kTypeInvalid);
}

TEST(Vant3VMLibrary, WithoutARunningMachineEveryFunctionIsInvalid) {
    ASSERT_EQ(GetRunningVM(), nullptr);
    // Even the functions that otherwise report failure as a false bool give an invalid value here.
    for (unsigned index = 0; index <= 5; ++index) EXPECT_EQ(Call(index).type, kTypeInvalid) << index;
}

TEST(Vant3VMLibrary, ScriptsReachTheLibraryByName) {
    ASSERT_TRUE(hllbinder::RegisterDispatcher("Vant3VM", &Vant3VMDispatch));
    CVMFixture f;
    f.Start(R"(
library Vant3VM
    function bool GetGlobalFunctionNames(ref array<string> names)
    function bool StartProfiling()
    function bool StopProfiling()
    function int CountPages()
    function int CountPageBytes()
end
function int main()
    CallHll Vant3VM.CountPages, 0
    CallHll Vant3VM.StopProfiling, 0
    Push 0
    Return
end
)");
    // Taken before the run, so the script must find as many pages from inside main as there were
    // before it was entered.
    const int32_t pages = f.Vm().GetPageTable().CountPages();
    f.RunToHalt();
    // The two call results are left: the page count, and 0 because profiling was never started.
    // The 0 that main pushes as its return value is not among them.
    EXPECT_EQ(f.Stack(), (std::vector<int32_t>{pages, 0}));
    // The registration outlives the fixture, so null takes the dispatcher's place for later tests.
    hllbinder::RegisterDispatcher("Vant3VM", nullptr);
}

TEST(Vant3VMLibrary, ProfilingOutsideDebugModeReportsTheCalls) {
    ASSERT_TRUE(hllbinder::RegisterDispatcher("Vant3VM", &Vant3VMDispatch));
    // Declared before the fixture and so destroyed after it, because the fixture's system is given
    // a pointer to it.
    testsupport::CFakeOutputLog log;
    CVMFixture f;
    // The point of the test is that the report comes without debug mode, so a fixture that turned
    // it on would prove nothing.
    ASSERT_FALSE(f.services.debugMode.on);
    f.system.Register(kIID_IOutputLog, &log);
    mainsystem::SetMainSystem(&f.system);
    // Functions 0 and 1 of library 0 are the machine's own.
    f.Start(R"(
library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
end
library Vant3VM
    function bool GetGlobalFunctionNames(ref array<string> names)
    function bool StartProfiling()
    function bool StopProfiling()
end
function void counted()
    Return
end
function int main()
    CallHll Vant3VM.StartProfiling, 0
    CallFunc counted
    CallFunc counted
    CallHll Vant3VM.StopProfiling, 0
    Push 0
    Return
end
)");
    f.RunToHalt();
    // The global pointer is cleared while the fixture still exists, since its system goes away at
    // the end of this test.
    mainsystem::SetMainSystem(nullptr);
    ResetOutputLog();
    hllbinder::RegisterDispatcher("Vant3VM", nullptr);

    // Returning from main raises this one dialog; any other text here would mean the script
    // stopped for another reason.
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{"main函数の処理が終わりました"});
    EXPECT_EQ(f.Stack(), (std::vector<int32_t>{1, 1}));  // started, stopped
    std::vector<std::string> rows;
    for (const std::string& text : log.texts) {
        if (text.find(" | counted()\n") != std::string::npos) rows.push_back(text);
    }
    // Both calls must be gathered in a single row. The filter takes the texts where a column holds
    // exactly "counted()" and ends the line.
    ASSERT_EQ(rows.size(), 1u) << ::testing::PrintToString(log.texts);
    // The row must show 2, one for each CallFunc between start and stop. The bar and the blanks
    // around the number keep it from matching part of a longer one.
    EXPECT_NE(rows[0].find(" | " + FormatGrouped(2, 12) + " "), std::string::npos) << rows[0];
}

// ---- look-ups

const char* const kGlobalsSource = R"(
global int gi
global float gf
global bool gb
global string gs
function void withDefaults(int a = 5, float b = 1.5, bool c = true, string d = "dd", ref int e, int plain)
    Return
end
function int main()
    Push 0
    Return
end
)";

// A name is found where a scan of the globals in order finds it: the first
// of a name borne twice, by its exact bytes only.
TEST(Vant3VMLookUps, AGlobalIsFoundWhereAScanInOrderFindsIt) {
    CVMFixture f;
    f.Start(R"(
global int a
global float b
global int a
global string B
global int a2
function int main()
    Push 0
    Return
end
)");
    IVMGlobal* globals = GetGlobalVariables();
    ASSERT_NE(globals, nullptr);
    // The plain scan is the reference to compare with: the lowest index whose name matches in
    // full, or -1.
    const auto scan = [&](const std::string& name) {
        for (int32_t i = 0; i < globals->GetCount(); ++i)
            if (const char* candidate = globals->GetName(i); candidate && name == candidate) return i;
        return -1;
    };
    const struct {
        const char* name;
        int32_t index;
    } cases[] = {{"a", 0}, {"b", 1}, {"B", 3}, {"a2", 4}, {"A", -1}, {"", -1}, {"a ", -1}, {"missing", -1}};
    // The fixed index guards the scan as well as the look-up. "a" is borne by 0 and 2 and must
    // give 0, "B" must not find "b", and "a2" must not stop at "a".
    for (const auto& c : cases) {
        EXPECT_EQ(FindGlobalVariable(c.name), c.index) << c.name;
        EXPECT_EQ(FindGlobalVariable(c.name), scan(c.name)) << c.name;
    }
    EXPECT_EQ(GetGlobalVariableType("a"), kTypeInt);
    EXPECT_EQ(GetGlobalVariableType("B"), kTypeString);
}

TEST(Vant3VMLookUps, GlobalsAreReadByNameAndExactType) {
    CVMFixture f;
    f.Start(kGlobalsSource);
    IVMGlobal* globals = GetGlobalVariables();
    ASSERT_NE(globals, nullptr);
    const int32_t seven = 7;
    const float half = 0.5f;
    const int32_t boolWord = 0x101;  // only the low byte counts
    ASSERT_TRUE(globals->Set(0, &seven));
    ASSERT_TRUE(globals->Set(1, &half));
    ASSERT_TRUE(globals->Set(2, &boolWord));
    CPageTable& table = f.Vm().GetPageTable();
    const int32_t text = table.CreateStringPage("text");
    // A string global holds the number of a string page, so the page is made first and its number
    // is stored in slot 3 of the globals' page.
    ASSERT_TRUE(table.SetVariable(table.GetGlobalPageNumber(), 3, text));

    EXPECT_EQ(FindGlobalVariable("gf"), 1);
    EXPECT_EQ(FindGlobalVariable("GF"), -1);
    EXPECT_EQ(FindGlobalVariable("missing"), -1);
    EXPECT_EQ(GetGlobalVariableType("gs"), kTypeString);
    EXPECT_EQ(GetGlobalVariableType("missing"), -1);

    int32_t i = -1;
    EXPECT_TRUE(GetGlobalIntByName("gi", i));
    EXPECT_EQ(i, 7);
    // Set back to -1 so that the check after the three failing calls shows that none of them wrote
    // to it.
    i = -1;
    EXPECT_FALSE(GetGlobalIntByName("gf", i));  // a float is not an int
    EXPECT_FALSE(GetGlobalIntByName("gb", i));
    EXPECT_FALSE(GetGlobalIntByName("missing", i));
    EXPECT_EQ(i, -1);

    float value = -1.0f;
    EXPECT_TRUE(GetGlobalFloatByName("gf", value));
    EXPECT_EQ(value, 0.5f);
    value = -1.0f;
    EXPECT_FALSE(GetGlobalFloatByName("gi", value));
    EXPECT_EQ(value, -1.0f);

    bool flag = false;
    EXPECT_TRUE(GetGlobalBoolByName("gb", flag));
    EXPECT_TRUE(flag);
    // The word is not zero but its low byte is, so the look-up succeeds and yields false.
    const int32_t highOnly = 0x100;
    ASSERT_TRUE(globals->Set(2, &highOnly));
    EXPECT_TRUE(GetGlobalBoolByName("gb", flag));
    EXPECT_FALSE(flag);

    common::CStringWrapper out;
    out.SetString("unchanged");
    // A failed look-up must leave the caller's string as it was.
    EXPECT_FALSE(GetGlobalStringByName("gi", &out));
    EXPECT_STREQ(out.GetString(), "unchanged");
    EXPECT_TRUE(GetGlobalStringByName("gs", &out));
    EXPECT_STREQ(out.GetString(), "text");
}

TEST(Vant3VMLookUps, ParameterTypesAndDefaults) {
    CVMFixture f;
    f.Start(kGlobalsSource);
    std::vector<int32_t> types;
    EXPECT_TRUE(GetFunctionParameterTypes(types, "withDefaults"));
    // The reference appears once in the list, although it takes two words among the function's
    // variables.
    EXPECT_EQ(types, (std::vector<int32_t>{kTypeInt, kTypeFloat, kTypeBool, kTypeString, kTypeRefInt, kTypeInt}));
    EXPECT_FALSE(GetFunctionParameterTypes(types, "missing"));

    int32_t i = -1;
    EXPECT_TRUE(GetParameterDefaultInt(i, "withDefaults", 0));
    EXPECT_EQ(i, 5);
    float value = 0;
    EXPECT_TRUE(GetParameterDefaultFloat(value, "withDefaults", 1));
    EXPECT_EQ(value, 1.5f);
    bool flag = false;
    EXPECT_TRUE(GetParameterDefaultBool(flag, "withDefaults", 2));
    EXPECT_TRUE(flag);
    std::string text;
    EXPECT_TRUE(GetParameterDefaultString(text, "withDefaults", 3));
    EXPECT_EQ(text, "dd");

    // Counted by parameters: 4 is the reference, 5 the plain int after it.
    i = -1;
    // Each number fails for its own reason: 1 has a default of another type, 4 and 5 have none,
    // and 6 and -1 lie outside the six parameters.
    for (const int32_t n : {1, 4, 5, 6, -1}) EXPECT_FALSE(GetParameterDefaultInt(i, "withDefaults", n)) << n;
    EXPECT_FALSE(GetParameterDefaultInt(i, "missing", 0));
    EXPECT_EQ(i, -1);
}

// A function of many parameters of one word and of two (references), each
// with a default where it may have one: every parameter, and one past the
// last, is found where a walk over the parameters before it finds it, and
// asking for each in turn, then for them all again, visits each once.
TEST(Vant3VMLookUps, EveryParameterIsFoundWhereAWalkFindsItVisitingEachOnce) {
    constexpr int kGroups = 512;
    std::string parameters;
    for (int i = 0; i < kGroups; ++i) {
        if (i) parameters += ", ";
        const std::string n = std::to_string(i);
        // Each group adds four parameters, and the int of group i has i as its default, so
        // parameter 4 * i must yield i.
        parameters += "int a" + n + " = " + n + ", ref int r" + n + ", float b" + n + " = 0.5, ref float q" + n;
    }
    CVMFixture f;
    f.Start("function void many(" + parameters + ")\n    Return\nend\n" +
            "function int main()\n    Push 0\n    Return\nend\n");
    const SFunction* function = f.Vm().GetAinFile().FindFunction("many");
    ASSERT_NE(function, nullptr);
    std::vector<const SVariable*> walked;
    // parameterCount counts words here, not parameters, so the walk steps by slot count to pass
    // over the second word of a reference. The lower bound of 1 keeps the loop moving should a
    // type report no slots.
    for (size_t word = 0; word < static_cast<size_t>(function->parameterCount);) {
        walked.push_back(&function->variables[word]);
        word += static_cast<size_t>(std::max(function->variables[word].type.GetSlotCount(), 1));
    }
    ASSERT_EQ(walked.size(), size_t{4} * kGroups);

    // The counter is a running total, so only its growth from here on is judged.
    const uint64_t before = AinParameterVisits();
    for (int round = 0; round < 2; ++round) {
        for (size_t n = 0; n < walked.size(); ++n) {
            ASSERT_EQ(f.Vm().GetArgumentVariable("many", static_cast<int32_t>(n)), walked[n]) << n;
            int32_t value = -1;
            // Only the first of each four is an int with a default. The float at n % 4 == 2 has
            // one too, but of the wrong type. For n = 8 the parameter is a2 and the value 2.
            EXPECT_EQ(GetParameterDefaultInt(value, "many", static_cast<int32_t>(n)), n % 4 == 0) << n;
            if (n % 4 == 0) EXPECT_EQ(value, static_cast<int32_t>(n / 4)) << n;
        }
        EXPECT_EQ(f.Vm().GetArgumentVariable("many", static_cast<int32_t>(walked.size())), nullptr);
        std::vector<int32_t> types;
        ASSERT_TRUE(GetFunctionParameterTypes(types, "many"));
        EXPECT_EQ(types.size(), walked.size());
        // The last few alone are the whole list's last few.
        for (const size_t last : {size_t{0}, size_t{1}, size_t{11}, walked.size(), walked.size() + 1}) {
            std::vector<int32_t> tail;
            ASSERT_TRUE(GetFunctionParameterTypes(tail, "many", last));
            // A request for more than there are gives the whole list, and one for 0 gives an empty
            // list while still succeeding.
            EXPECT_EQ(tail, std::vector<int32_t>(types.end() - static_cast<std::ptrdiff_t>(std::min(last, types.size())),
                                                 types.end()))
                << last;
        }
    }
    // The limit is 4096 visits for both rounds and the type lists together. Walking from the first
    // parameter for every look-up would take over two million in a single round.
    EXPECT_LE(AinParameterVisits() - before, uint64_t{2} * walked.size());
}

TEST(Vant3VMLookUps, NothingIsFoundWithoutARunningMachine) {
    ASSERT_EQ(GetRunningVM(), nullptr);
    // Values no look-up here would give by chance; the last check shows that the failing calls
    // left the int alone.
    int32_t i = 3;
    std::vector<int32_t> types{1};
    EXPECT_EQ(GetGlobalVariables(), nullptr);
    EXPECT_EQ(FindGlobalVariable("gi"), -1);
    EXPECT_EQ(GetGlobalVariableType("gi"), -1);
    EXPECT_FALSE(GetGlobalIntByName("gi", i));
    EXPECT_FALSE(GetFunctionParameterTypes(types, "main"));
    EXPECT_FALSE(GetParameterDefaultInt(i, "main", 0));
    EXPECT_EQ(i, 3);
}

}  // namespace
