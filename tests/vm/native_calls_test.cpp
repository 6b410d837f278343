/*
 * Checks the native functions that call into a script: the read-text colour, the message speed,
 * the message handler and methods run by number. They take no machine argument and work on the
 * running one, which CVMFixture starts from assembled source. Page counts taken before and after
 * the calls show that temporaries made for arguments are released. Failed calls must give a false
 * or invalid result and leave the caller's values alone.
 */
#include "vm/native_calls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vm/heap/page_table.h"
#include "vm/hll_values.h"
#include "vm/vant3vm_library.h"
#include "vm/vm.h"
#include "support/vm_fixture.h"

namespace {

using namespace vant3vm;
using vmtest::CVMFixture;

// The colour function sets red to 255, adds one to green and leaves blue.
const char* const kColourSource = R"(
function void message::detail::GetReadMessageTextColor(ref int red, ref int green, ref int blue)
    PushLocalPage
    Push 0
    Ref 2
    Push 255
    Assign 1
    Pop
    PushLocalPage
    Push 2
    Ref 2
    Duplicate 2
    Ref 1
    Push 1
    IntPlus
    Assign 1
    Pop
    Return
end
function int main()
    Push 0
    Return
end
)";

// The script sees a ref int as two words of its local page, so green starts at slot 2. With 10,
// 20, 30 going in, the colour function returns 255, 21, 30.
TEST(NativeCalls, ReadTextColourIsWrittenBackThroughTheReferences) {
    struct SCase {
        const char* name;
        std::string source;
        // Raises an error before the call, so the machine is already stopped when native code asks
        // for the colour.
        bool halted;
        // True also when the script does not define the function: that is no failure, and the
        // colours stay as given.
        bool result;
        std::vector<int32_t> colour;
    };
    const std::vector<SCase> cases = {
        {"a script that leaves the colour alone", "function int main()\n Push 0\n Return\nend\n", false, true,
         {10, 20, 30}},
        {"a script that changes it", kColourSource, false, true, {255, 21, 30}},
        {"a halted machine runs nothing", kColourSource, true, false, {10, 20, 30}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVMFixture f;
        f.Start(c.source);
        if (c.halted) f.Vm().RaiseError("stop");
        // Counted after Start so that pages the script itself holds are part of the baseline.
        const int32_t pages = f.Vm().GetPageTable().CountPages();
        int32_t red = 10, green = 20, blue = 30;
        EXPECT_EQ(CallGetReadMessageTextColor(red, green, blue), c.result);
        EXPECT_EQ((std::vector<int32_t>{red, green, blue}), c.colour);
        // The three one-element arrays are gone.
        EXPECT_EQ(f.Vm().GetPageTable().CountPages(), pages);
    }
}

TEST(NativeCalls, SpeedRateIsTheScriptsFloatAndZeroWhenTheCallFails) {
    {
        // The inner scope ends this machine before the checks below, which need none to be
        // running.
        CVMFixture f;
        f.Start(R"(
function float message::detail::GetMessageSpeedRate()
    Push 2.0
    Return
end
function int main()
    Push 0
    Return
end
)");
        const SHLLArg rate = CallGetMessageSpeedRate();
        EXPECT_EQ(rate.type.code, kTypeFloat);
        EXPECT_EQ(rate.GetFloat(), 2.0f);
        // A halted machine gives the invalid result, which reads as 0.0.
        f.Vm().RaiseError("stop");
        const SHLLArg failed = CallGetMessageSpeedRate();
        EXPECT_EQ(failed.type.code, kTypeInvalid);
        EXPECT_EQ(failed.GetFloat(), 0.0f);
    }
    // No running machine at all.
    ASSERT_EQ(GetRunningVM(), nullptr);
    EXPECT_EQ(CallGetMessageSpeedRate().GetFloat(), 0.0f);
    int32_t red = 1, green = 2, blue = 3;
    // A failed call must not touch the caller's variables.
    EXPECT_FALSE(CallGetReadMessageTextColor(red, green, blue));
    EXPECT_EQ((std::vector<int32_t>{red, green, blue}), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(CallMessageFunction(0, 1, "text").type.code, kTypeInvalid);
    // An object of -1 means that the function runs on no object.
    EXPECT_EQ(RunMethodOnGlobalVM(0, -1, {}).type.code, kTypeInvalid);
}

// Different numbers, 4 and 9, would reveal swapped arguments in the two globals.
TEST(NativeCalls, TheMessageFunctionGetsNumberCountAndText) {
    // message keeps its number and count in two globals and returns.
    CVMFixture f;
    f.Start(R"(
global int number
global int count
function void message(int m, int n, string text)
    PushGlobalPage
    Push 0
    PushLocalPage
    Push 0
    Ref 1
    Assign 1
    Pop
    PushGlobalPage
    Push 1
    PushLocalPage
    Push 1
    Ref 1
    Assign 1
    Pop
    Return
end
function int main()
    Push 0
    Return
end
)");
    const int32_t pages = f.Vm().GetPageTable().CountPages();
    const SHLLArg result = CallMessageFunction(4, 9, "hello");
    EXPECT_EQ(result.type.code, kTypeVoid);
    EXPECT_EQ(f.Global(0), 4);
    EXPECT_EQ(f.Global(1), 9);
    // The text's page went with the call.
    EXPECT_EQ(f.Vm().GetPageTable().CountPages(), pages);
    EXPECT_TRUE(f.dialogs.Texts().empty());
}

// S@add stores count + n and leaves the assigned value on the stack as its result, since no Pop
// follows Assign.
TEST(NativeCalls, MethodsRunByNumberOnTheirObject) {
    CVMFixture f;
    f.Start(R"(
struct S
    member int count
end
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
function int main()
    Push 0
    Return
end
)");
    CPageTable& table = f.Vm().GetPageTable();
    // Struct 0 is S, and its count starts at 0.
    const int32_t object = table.AllocStructPage(0);
    ASSERT_GE(object, 0);
    const int32_t pages = table.CountPages();
    // The same page serves both calls, so the member keeps its value: 0 + 3 = 3, then 3 + 3 = 6.
    for (const int32_t expected : {3, 6}) {
        std::vector<SVMValue> args(1);
        args[0].SetInt(3);
        const SHLLArg result = RunMethodOnGlobalVM(0, object, args);
        EXPECT_EQ(result.type.code, kTypeInt);
        EXPECT_EQ(result.GetInt(), expected);
    }
    EXPECT_EQ(table.CountPages(), pages);
    // The object's page is pushed for the length of the method and has to be off the stack again
    // afterwards.
    EXPECT_TRUE(f.Vm().GetStructPageStack().IsEmpty());
    EXPECT_TRUE(f.dialogs.Texts().empty());

    // The script has two functions, so 99 is out of range. Unlike a call without a machine, this
    // one reports the number in a dialog as well as giving the invalid result.
    EXPECT_EQ(RunMethodOnGlobalVM(99, object, {}).type.code, kTypeInvalid);
    EXPECT_EQ(f.dialogs.Texts(),
              std::vector<std::string>{"【 RunMethod 】命令\n函数信息の获取に失敗しました\n函数编号 = 99"});
}

}  // namespace
