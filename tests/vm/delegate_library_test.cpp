/*
 * Drives the delegate library's calls through DelegateDispatch and checks both the value handed
 * back and the entries left in the delegate's page. The fixture publishes its own page table for
 * the library, builds delegates directly in that table and pops arguments off a small integer
 * stack. Those arguments go to the dispatcher as an array of pointers, and the page is then read
 * back without going through the library. The last test takes the other route: an assembled script
 * calls the registered library and leaves its results on the machine's stack.
 */
#include "vm/delegate_library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/fast_buffers.h"
#include "vm/heap/delegate_page.h"
#include "vm/heap/heap_fixture.h"
#include "vm/heap/page_table.h"
#include "vm/hll_values.h"
#include "vm/heap/string_page.h"
#include "vm/library_binding.h"
#include "support/vm_fixture.h"

namespace {

using heaptest::T;
using namespace vant3vm;

using Entries = std::vector<std::pair<int32_t, int32_t>>;  // (object, function)

// Functions 1 to 3 are F, G and H; function 0 is one a delegate never holds.
class DelegateLibraryTest : public ::testing::Test {
protected:
    // DelegateDispatch is given no page table, so the fixture's table has to be set before the
    // first call. "Unused" is added first to take number 0, which makes the three names after it
    // 1, 2 and 3.
    DelegateLibraryTest() {
        SetHLLPageTable(&fx.table);
        fx.AddFunction("Unused");
        for (const char* name : {"F", "G", "H"}) fx.AddFunction(name);
    }
    // The body runs before fx is destroyed, so the library's table pointer is cleared while the
    // table still exists.
    ~DelegateLibraryTest() override { SetHLLPageTable(nullptr); }

    // Fills the page directly rather than through kDelegateAdd, so a test's starting state does
    // not depend on the library it checks.
    int32_t MakeDelegate(const Entries& entries) {
        const int32_t number = fx.table.CreateDelegatePage();
        CDelegatePage* page = fx.table.GetDelegatePage(number);
        for (const auto& [object, function] : entries) EXPECT_TRUE(page->Add(object, function));
        return number;
    }

    // Lists the entries in page order, so comparisons with the result are order-sensitive. A
    // number that names no page gives an empty list, just as an empty delegate does.
    Entries EntriesOf(int32_t number) {
        Entries entries;
        CDelegatePage* page = fx.table.GetDelegatePage(number);
        for (int32_t i = 0; page && i < page->GetCount(); ++i)
            entries.emplace_back(page->GetObject(i), page->GetFunction(i));
        return entries;
    }

    // The words are pushed in the order given, so the last one ends on top: Method(7, 1) pushes
    // object 7, then function 1. A method takes two words, the other types used here take one.
    static SHLLArg Pop(int32_t code, const std::vector<int32_t>& words) {
        memory::CFastIntVector stack;
        for (const int32_t word : words) EXPECT_TRUE(stack.PushBack(word));
        SHLLArg arg;
        EXPECT_TRUE(arg.PopFromStack(T(code), stack));
        return arg;
    }
    static SHLLArg Method(int32_t object, int32_t function) { return Pop(kTypeMethod, {object, function}); }
    // A reference argument adds a page reference of its own, so the test's
    // pages outlive the call.
    static SHLLArg Delegate(int32_t page) { return Pop(kTypeRefDelegate, {page}); }

    // The vector keeps the arguments alive until the dispatcher returns. Pointers to its elements
    // are taken only once it has stopped growing, since a reallocation would leave them dangling.
    // An empty list is passed as a null array.
    SVMValue Call(unsigned index, std::vector<SHLLArg> owned) {
        std::vector<SHLLArg*> args;
        for (SHLLArg& arg : owned) args.push_back(&arg);
        SVMValue result;
        DelegateDispatch(&result, index, args.empty() ? nullptr : args.data());
        return result;
    }
    // The argument is moved in with push_back because an initializer list could only copy it.
    SVMValue Call(unsigned index, SHLLArg first) {
        std::vector<SHLLArg> owned;
        owned.push_back(std::move(first));
        return Call(index, std::move(owned));
    }
    SVMValue Call(unsigned index, SHLLArg first, SHLLArg second) {
        std::vector<SHLLArg> owned;
        owned.push_back(std::move(first));
        owned.push_back(std::move(second));
        return Call(index, std::move(owned));
    }

    heaptest::CHeapFixture fx;
};

// One delegate goes through all the steps, so each expectation builds on what the step before left
// behind.
TEST_F(DelegateLibraryTest, MethodsChangeTheEntries) {
    const int32_t d = MakeDelegate({{7, 1}, {7, 2}, {8, 3}});
    EXPECT_EQ(Call(kDelegateCount, Delegate(d)).payload, 3);

    // Set replaces the whole list: three entries go in and only {9, 2} remains.
    SVMValue set = Call(kDelegateSet, Delegate(d), Method(9, 2));
    EXPECT_EQ(set.type, kTypeVoid);
    EXPECT_EQ(EntriesOf(d), (Entries{{9, 2}}));

    EXPECT_EQ(Call(kDelegateAdd, Delegate(d), Method(7, 3)).type, kTypeVoid);
    EXPECT_EQ(EntriesOf(d), (Entries{{9, 2}, {7, 3}}));
    EXPECT_EQ(Call(kDelegateExists, Delegate(d), Method(7, 3)).payload, 1);
    // Function 3 is still held, but for object 7. Object and function must both match for an entry
    // to exist.
    EXPECT_EQ(Call(kDelegateExists, Delegate(d), Method(8, 3)).payload, 0);

    EXPECT_EQ(Call(kDelegateErase, Delegate(d), Method(9, 2)).type, kTypeVoid);
    EXPECT_EQ(EntriesOf(d), (Entries{{7, 3}}));
    EXPECT_EQ(Call(kDelegateIsEmpty, Delegate(d)).payload, 0);

    EXPECT_EQ(Call(kDelegateClear, Delegate(d)).type, kTypeVoid);
    EXPECT_EQ(Call(kDelegateCount, Delegate(d)).payload, 0);
    SVMValue empty = Call(kDelegateIsEmpty, Delegate(d));
    EXPECT_EQ(empty.type, kTypeBool);
    EXPECT_EQ(empty.payload, 1);
}

TEST_F(DelegateLibraryTest, AnArgumentThatIsNoMethodNamesNothing) {
    const int32_t d = MakeDelegate({{7, 1}});
    // An int with the words of a method reference is not one.
    (void)Call(kDelegateAdd, Delegate(d), Pop(kTypeInt, {2}));
    (void)Call(kDelegateErase, Delegate(d), Pop(kTypeInt, {1}));
    // Neither call had an effect: function 2 was not added and function 1 was not erased.
    EXPECT_EQ(EntriesOf(d), (Entries{{7, 1}}));
    EXPECT_EQ(Call(kDelegateExists, Delegate(d), Pop(kTypeInt, {1})).payload, 0);
    (void)Call(kDelegateSet, Delegate(d), Pop(kTypeInt, {1}));
    // Set still drops the old entries when its argument names no method, so the delegate ends up
    // empty instead of keeping {7, 1}.
    EXPECT_EQ(EntriesOf(d), Entries{});
}

TEST_F(DelegateLibraryTest, EqualsIgnoresOrderButNotCount) {
    const struct {
        const char* name;
        Entries a;
        Entries b;
        bool expected;
    } cases[] = {
        {"same methods, opposite order", {{7, 1}, {8, 2}}, {{8, 2}, {7, 1}}, true},
        {"both empty", {}, {}, true},
        {"one more in a", {{7, 1}, {8, 2}}, {{7, 1}}, false},
        {"same functions, other objects", {{7, 1}, {8, 2}}, {{7, 1}, {9, 2}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both delegates are new pages for each case. In the last case counts and functions agree
        // and only object 8 against 9 differs, which is enough for false.
        SVMValue result = Call(kDelegateEquals, Delegate(MakeDelegate(c.a)), Delegate(MakeDelegate(c.b)));
        EXPECT_EQ(result.type, kTypeBool);
        EXPECT_EQ(result.payload, c.expected ? 1 : 0);
    }
}

TEST_F(DelegateLibraryTest, ToStringJoinsTheFunctionNames) {
    // Names follow entry order and the object does not appear: functions 1 and 3 give "F, H".
    SVMValue names = Call(kDelegateToString, Delegate(MakeDelegate({{7, 1}, {7, 3}})));
    ASSERT_EQ(names.type, kTypeString);
    EXPECT_EQ(fx.Text(names.page), "F, H");
    // An empty delegate still yields a string value with a page that can be read, not a void
    // result.
    SVMValue none = Call(kDelegateToString, Delegate(MakeDelegate({})));
    ASSERT_EQ(none.type, kTypeString);
    EXPECT_EQ(fx.Text(none.page), "");
}

TEST_F(DelegateLibraryTest, MissingDelegatesGiveTheNeutralResults) {
    const int32_t d = MakeDelegate({{7, 1}});
    // A missing delegate counts as empty, so IsEmpty is the one call here that answers 1.
    const struct {
        unsigned index;
        int32_t type;
        int32_t payload;
    } cases[] = {
        {kDelegateSet, kTypeVoid, 0},   {kDelegateAdd, kTypeVoid, 0},     {kDelegateCount, kTypeInt, 0},
        {kDelegateIsEmpty, kTypeBool, 1}, {kDelegateEquals, kTypeBool, 0}, {kDelegateExists, kTypeBool, 0},
        {kDelegateErase, kTypeVoid, 0}, {kDelegateClear, kTypeVoid, 0},   {kDelegateToString, kTypeString, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // A page word naming no page: for Equals the second delegate is a real one.
        SVMValue result = Call(c.index, Delegate(-1), c.index == kDelegateEquals ? Delegate(d) : Method(7, 1));
        EXPECT_EQ(result.type, c.type);
        // A string result is checked through its page, so the 0 in that row of the table is never
        // compared.
        if (c.type == kTypeString) EXPECT_EQ(fx.Text(result.page), "");
        else EXPECT_EQ(result.payload, c.payload);
    }
    EXPECT_EQ(EntriesOf(d), (Entries{{7, 1}}));
    // Equals with a missing second delegate gives false, not a crash.
    SVMValue equals = Call(kDelegateEquals, Delegate(d), Pop(kTypeRefDelegate, {-1}));
    EXPECT_EQ(equals.type, kTypeBool);
    EXPECT_EQ(equals.payload, 0);
    // A null argument array gives the same typed result as a missing delegate.
    SVMValue noArgs;
    DelegateDispatch(&noArgs, kDelegateCount, nullptr);
    EXPECT_EQ(noArgs.type, kTypeInt);
    // An index that names no method is told apart from a void call by kTypeInvalid.
    EXPECT_EQ(Call(kDelegateFunctionCount, Delegate(d)).type, kTypeInvalid);
}

// ---- from an assembled script

TEST(DelegateLibraryScript, ScriptsCountNameCompareAndClearTheirDelegates) {
    // The library is registered before the script starts, so its CallHll instructions have a
    // dispatcher to reach.
    RegisterDelegateLibrary();
    vmtest::CVMFixture f;
    f.Start(R"(
functype void D()
global D a
global D b
library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
end
library Delegate
    function void DelegateSet(ref D d, int m)
    function void DelegateAdd(ref D d, int m)
    function int DelegateCount(ref D d)
    function bool DelegateIsEmpty(ref D d)
    function bool DelegateEquals(ref D d, ref D other)
    function bool DelegateExists(ref D d, int m)
    function void DelegateErase(ref D d, int m)
    function void DelegateClear(ref D d)
    function string DelegateToString(ref D d)
end
function int main()
    PushGlobalPage
    Push 0
    Ref 1
    CallHll Delegate.DelegateCount, 0
    PushGlobalPage
    Push 0
    Ref 1
    PushGlobalPage
    Push 1
    Ref 1
    CallHll Delegate.DelegateEquals, 0
    PushGlobalPage
    Push 0
    Ref 1
    CallHll Delegate.DelegateToString, 0
    PushGlobalPage
    Push 0
    Ref 1
    CallHll Delegate.DelegateClear, 0
    PushGlobalPage
    Push 0
    Ref 1
    CallHll Delegate.DelegateIsEmpty, 0
    Push 0
    Return
end
function void f1()
    Return
end
function void f2()
    Return
end
function void f3()
    Return
end
)");
    // A fatal assertion inside a helper only leaves that helper, so the test has to stop itself
    // here if starting failed.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    CPageTable& table = f.Vm().GetPageTable();
    const int32_t a = table.CreateDelegatePage();
    const int32_t b = table.CreateDelegatePage();
    // main is declared first and takes number 0, so 1 to 3 are f1 to f3. The second delegate holds
    // the same three in another order, which Equals must accept.
    for (const int32_t function : {1, 2, 3}) EXPECT_TRUE(table.GetDelegatePage(a)->Add(-1, function));
    for (const int32_t function : {3, 1, 2}) EXPECT_TRUE(table.GetDelegatePage(b)->Add(-1, function));
    // The script never assigns its globals, so a and b must be put in slots 0 and 1 before it
    // runs.
    ASSERT_TRUE(table.SetVariable(table.GetGlobalPageNumber(), 0, a));
    ASSERT_TRUE(table.SetVariable(table.GetGlobalPageNumber(), 1, b));
    f.RunToHalt();
    // This is the only dialog expected; an error message shown during the run would make the list
    // differ.
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{"main函数の処理が終わりました"});
    const std::vector<int32_t> stack = f.Stack();
    // Count, Equals, ToString and IsEmpty leave one word each. Clear is void and adds none, and
    // the 0 that main returns is not among them.
    ASSERT_EQ(stack.size(), 4u);
    EXPECT_EQ(stack[0], 3);
    EXPECT_EQ(stack[1], 1);
    CStringPage* names = table.GetStringPage(stack[2]);
    ASSERT_NE(names, nullptr);
    // Get may return null, and a std::string must not be built from a null pointer.
    EXPECT_EQ(std::string(names->Get() ? names->Get() : ""), "f1, f2, f3");
    EXPECT_EQ(stack[3], 1);
    // The registration outlives the fixture, so it is taken back for the tests that run later in
    // the same process.
    hllbinder::RegisterDispatcher("Delegate", nullptr);
}

}  // namespace
