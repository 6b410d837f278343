// An error deep inside a run that native code started must unwind exactly
// that run: every frame it pushed, every word it left, every page it made,
// whether the error came from a plain call chain, from a constructor or from
// a destructor (which run in runs of their own, inside the first).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "vm/heap/page_table.h"
#include "vm/hll_values.h"
#include "vm/obj_type.h"
#include "vm/vm.h"
#include "support/vm_fixture.h"

namespace {

using namespace vant3vm;
using vmtest::CVMFixture;

// broken() stops at an undefined opcode two words into its body; every
// other function reaches it through one or more calls.
const char* const kUnwindSource = R"(
struct C
    constructor C@0
    member int a
end
struct D
    constructor D@0
    destructor D@1
    member int a
end
struct P
    member int a
end
function int broken()
    Push 1
    Push 2
    .op 2
    Push 3
    Return
end
function int middle()
    Push 6
    CallFunc broken
    IntPlus
    Return
end
function int twoDeep()
    Push 4
    CallFunc middle
    IntPlus
    Return
end
function void C@0()
    Push 8
    CallFunc middle
    Pop
    Pop
    Return
end
function void D@0()
    Return
end
function void D@1()
    Push 9
    CallFunc middle
    Pop
    Pop
    Return
end
function int P@run()
    Push 4
    CallFunc middle
    IntPlus
    Return
end
function int makeNested()
    Push 4
    NewStruct C, -1
    PageDec
    Return
end
function int makeCalled()
    Push 4
    NewStruct C, C@0
    PageDec
    Return
end
function int dropObject()
    Push 4
    NewStruct D, -1
    PageDec
    Return
end
function void takeD(D d)
    Return
end
function int dropLocal()
    Push 4
    NewStruct D, -1
    CallFunc takeD
    Return
end
function int main()
    Push 0
    Return
end
)";

std::string UndefinedOpcodeTwo() {
    return "未定義命令コード【 2 】が現れました\nTovarRun.exeが最新かどうか确认してください";
}

struct SUnwindState {
    int32_t returns;
    int32_t locals;
    int32_t kinds;
    int32_t structs;
    int32_t offset;
    int32_t pages;
    std::vector<int32_t> stack;

    bool operator==(const SUnwindState&) const = default;
};

SUnwindState TakeUnwindState(CVMFixture& f) {
    CStrellVM& vm = f.Vm();
    return {vm.GetReturnStack().GetDepth(),    vm.GetLocalPageStack().GetDepth(),
            vm.GetCallKindStack().GetDepth(),  vm.GetStructPageStack().GetDepth(),
            vm.GetCodeOffset(),                vm.GetPageTable().CountPages(),
            f.Stack()};
}

void PrintTo(const SUnwindState& s, std::ostream* out) {
    *out << "returns " << s.returns << ", locals " << s.locals << ", kinds " << s.kinds << ", structs "
         << s.structs << ", offset " << s.offset << ", pages " << s.pages << ", stack height " << s.stack.size();
}

TEST(NestedRunUnwinding, AnErrorAnywhereInsideLeavesTheCallerAsItWas) {
    struct SCase {
        const char* what;
        const char* function;
        bool onObject;  // run as a method of a P page made beforehand
        // The instruction that started the inner run reports its own failure
        // after the error, as every failing instruction does.
        const char* callerText;
        // Pages whose one reference was a word of the value stack: the stack
        // holds untyped words, so unwinding drops them without a release.
        int32_t droppedPages;
    };
    const SCase cases[] = {
        {"two calls deep", "twoDeep", false, nullptr, 0},
        {"two calls deep in a method", "P@run", true, nullptr, 0},
        {"in a constructor NewStruct runs on its own", "makeNested", false,
         "【 NewStruct 】命令\n構造体页の作成に失敗しました\n構造体编号 = 0", 0},
        // NewStruct has pushed the page beneath the constructor's words.
        {"in a constructor NewStruct calls", "makeCalled", false, nullptr, 1},
        {"in a destructor of a released object", "dropObject", false, nullptr, 0},
        {"in a destructor of a parameter at return", "dropLocal", false, nullptr, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CVMFixture f;
        f.Start(kUnwindSource);
        CStrellVM& vm = f.Vm();
        const SFunction* function = vm.GetAinFile().FindFunction(c.function);
        ASSERT_NE(function, nullptr);
        const int32_t object = c.onObject ? vm.GetPageTable().CreateStructPageByName("P") : -1;
        (void)vm.GetValueStack().PushBack(99);
        (void)vm.GetValueStack().PushBack(98);
        SUnwindState expected = TakeUnwindState(f);
        expected.pages += c.droppedPages;
        std::vector<std::string> texts{UndefinedOpcodeTwo()};
        if (c.callerText) texts.emplace_back(c.callerText);

        const SHLLArg result = vm.RunMethod(function->number, object, {});
        EXPECT_EQ(result.type.code, kTypeInvalid);
        EXPECT_EQ(f.dialogs.Texts(), texts);
        EXPECT_TRUE(vm.IsHalted());
        EXPECT_EQ(TakeUnwindState(f), expected);
        if (object >= 0) {
            ASSERT_NE(vm.GetPageTable().GetPage(object), nullptr);
            EXPECT_EQ(vm.GetPageTable().GetPage(object)->GetRefCount(), 1);
        }
    }
}

}  // namespace
