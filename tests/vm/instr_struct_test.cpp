/*
 * Runs small assembled programs in a virtual machine and checks what its struct, array and
 * delegate instructions leave behind. A test hands declarations, a main body and function bodies
 * to Program, starts the result in a CVMFixture, may then place pages in the globals, and calls
 * RunToHalt. Afterwards it compares the dialog texts, the words left on the stack and the contents
 * of the page table. Pages are reference counted, so many tests release what they still hold and
 * then count pages to show that nothing leaked. Globals, structs, functions and delegate types are
 * addressed by number in declaration order, so reordering a program's declarations changes what
 * its operands mean.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vm/heap/array_page.h"
#include "vm/heap/delegate_page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/heap/struct_page.h"
#include "vm/vm.h"
#include "support/vm_fixture.h"

namespace {

using namespace vant3vm;
using vmtest::CVMFixture;
using vmtest::kEndOfMain;
using vmtest::Program;

// The tests compare the whole list, so an extra dialog fails them as much as a missing one. A
// normal run shows kEndOfMain alone; a failing instruction shows its own text instead, because the
// run halts there and main does not reach its end.
std::vector<std::string> ShownTexts(CVMFixture& f) { return f.dialogs.Texts(); }

// Puts the instruction's name in the heading line, so a test that expects this text also checks
// which instruction reported the failure, not just the reason given below it.
std::string InstructionText(const std::string& name, const std::string& text) {
    return "【 " + name + " 】命令\n" + text;
}

// Once main has ended, only the global page is left when every page the
// program made has been released.
void ExpectOnlyTheGlobalPage(CVMFixture& f) { EXPECT_EQ(f.Vm().GetPageTable().CountPages(), 1); }

// Leaves the page the global in slot 0 holds on the stack with a reference
// of its own, so that it outlives the end of main for the test to look at.
const char* const kKeepGlobal0 = " PushGlobalPage\n Push 0\n Ref 1\n Duplicate 1\n PageInc\n";

// A global's word; page 0 is the global page, also once main has ended and
// the globals' pages are released.
int32_t Global(CVMFixture& f, int32_t slot) {
    // Starts at zero so that a failed lookup still leaves a defined value to return: EXPECT_TRUE
    // records the failure with the slot number but lets the test go on.
    int32_t value = 0;
    EXPECT_TRUE(f.Vm().GetPageTable().GetVariable(0, slot, value)) << "global " << slot;
    return value;
}

// Works as Global does, but for a page given by number, such as a struct whose members are its
// slots; the failure text names both page and slot.
int32_t Slot(CVMFixture& f, int32_t page, int32_t slot) {
    int32_t value = 0;
    EXPECT_TRUE(f.Vm().GetPageTable().GetVariable(page, slot, value)) << "page " << page << " slot " << slot;
    return value;
}

// ---- NewStruct

// The constructor stores its two arguments in the members and notes the
// counter (global 1) in global 0 before counting; main notes the counter in
// global 2 right after NewStruct.
const char* const kConstructed = R"(
struct S
    member int a
    member int b
end
global int inConstructor
global int counter
global int afterNewStruct
)";

// This is function 1, as main is function 0. Ref 2 reads x and y from local slots 0 and 1 as two
// words and Assign 2 stores them in members 0 and 1 together; the values remain on the stack,
// hence two Pops. The counter is copied to global 0 before VariableInc, so global 0 keeps 0 while
// global 1 becomes 1.
const char* const kConstructor = R"(
function void S@0(int x, int y)
    PushStructPage
    Push 0
    PushLocalPage
    Push 0
    Ref 2
    Assign 2
    Pop
    Pop
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    Ref 1
    Assign 1
    Pop
    PushGlobalPage
    Push 1
    VariableInc
    Return
end
)";

// The word 99 lies under the arguments 1 and 2 as a marker: if NewStruct took too many words, 99
// would be gone, and if it took too few, the stack would hold more than two words at the end.
TEST(StructInstructions, NewStructRunsTheConstructorFirstAndLeavesThePageOnTop) {
    CVMFixture f;
    f.Start(Program(kConstructed, R"(
    Push 99
    Push 1
    Push 2
    NewStruct S, S@0
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 1
    Ref 1
    Assign 1
    Pop
)",
                    kConstructor));
    f.RunToHalt();
    EXPECT_EQ(ShownTexts(f), std::vector<std::string>{kEndOfMain});
    // The arguments were taken; the word beneath them stays.
    const std::vector<int32_t> stack = f.Stack();
    // ASSERT rather than EXPECT, because the lines below index the stack and would read past its
    // end if it were shorter.
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0], 99);
    const int32_t page = stack[1];
    CStructPage* made = f.Vm().GetPageTable().GetStructPage(page);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Slot(f, page, 0), 1);
    EXPECT_EQ(Slot(f, page, 1), 2);
    // The method's own reference on its this page went with its return.
    EXPECT_EQ(made->GetRefCount(), 1);
    // The globals were released with the end of main; their words stay.
    EXPECT_EQ(Global(f, 0), 0);
    // The counter was already 1 when main copied it right after NewStruct, so the constructor had
    // finished by then. Had it run later, global 2 would hold 0.
    EXPECT_EQ(Global(f, 2), 1);
}

TEST(StructInstructions, NewStructWithoutConstructorOperand) {
    // Without an operand the struct's own constructor runs at once, in a
    // nested run; a struct without one gets its members' initial values.
    CVMFixture f;
    f.Start(Program(R"(
struct S
    constructor S@0
    member int a
end
struct P
    member int a
    member string s
end
global int counter
)",
                    R"(
    NewStruct S, -1
    NewStruct P, -1
)",
                    R"(
function void S@0()
    PushStructPage
    Push 0
    Push 8
    Assign 1
    Pop
    PushGlobalPage
    Push 0
    VariableInc
    Return
end
)"));
    // Taken after Start, so the count already includes main's local page. That page goes when main
    // ends, which is why the final check takes one off before adding the three new pages.
    const int32_t pagesBefore = f.Vm().GetPageTable().CountPages();
    f.RunToHalt();
    EXPECT_EQ(ShownTexts(f), std::vector<std::string>{kEndOfMain});
    const std::vector<int32_t> stack = f.Stack();
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(Slot(f, stack[0], 0), 8);
    // One count for two NewStructs: S's constructor ran exactly once and creating P did not run
    // it.
    EXPECT_EQ(Global(f, 0), 1);
    EXPECT_EQ(Slot(f, stack[1], 0), 0);
    // A string member starts with a page of its own, not with -1, so code can use the string
    // without creating it first.
    EXPECT_NE(f.Vm().GetPageTable().GetStringPage(Slot(f, stack[1], 1)), nullptr);
    // Main's local page went; the two structs and P's string stay.
    EXPECT_EQ(f.Vm().GetPageTable().CountPages(), pagesBefore - 1 + 3);
}

// Covers an unknown struct without and with a constructor operand, and a known struct with an
// unknown constructor. The struct text names the function only when an operand was given.
TEST(StructInstructions, NewStructFailuresPushNoPage) {
    struct SCase {
        const char* body;
        std::string text;
    };
    // The program declares only struct 0 and functions 0 (main) and 1 (S@0), so struct 7 and
    // function 55 are outside their tables. Function 1 in the second case is valid, which leaves
    // the struct as the sole cause of that failure.
    const SCase cases[] = {
        {" NewStruct 7, -1\n", "構造体页の作成に失敗しました\n構造体编号 = 7"},
        {" NewStruct 7, 1\n", "構造体页の作成に失敗しました\n構造体编号 = 7\n函数编号 = 1"},
        {" NewStruct S, 55\n", "函数信息の获取に失敗しました\n函数编号 = 55"},
    };
    // A new fixture per case keeps one halted run from affecting the next one's dialogs, stack and
    // page count.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.body);
        CVMFixture f;
        f.Start(Program(kConstructed, c.body, kConstructor));
        // Unlike after a normal end, main's local page is still there when the run halts inside
        // main, so the count afterwards must equal this one with nothing taken off.
        const int32_t pagesBefore = f.Vm().GetPageTable().CountPages();
        f.RunToHalt();
        EXPECT_EQ(ShownTexts(f), std::vector<std::string>{InstructionText("NewStruct", c.text)});
        // The instruction still leaves one word where the page number would be, so the stack keeps
        // its shape; -1 marks that there is no page.
        EXPECT_EQ(f.Stack(), std::vector<int32_t>{-1});
        // A page made before the failure does not stay behind.
        EXPECT_EQ(f.Vm().GetPageTable().CountPages(), pagesBefore);
    }
}

// ---- StructAssign, As

TEST(StructInstructions, StructAssignCopiesIntoTheVariablesOwnPage) {
    // The target goes on the stack as a variable, page 0 and slot 0, while the source goes on as a
    // value, the page number that Ref 1 reads from slot 1. StructAssign takes the three words and
    // leaves the source's number.
    CVMFixture f;
    f.Start(Program(R"(
struct S
    member int a
    member string s
end
global S target
global S source
)",
                    R"(
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    Ref 1
    StructAssign
)" + std::string(kKeepGlobal0)));
    // The pages are made between Start and RunToHalt: the global page must exist before its slots
    // can be set, and main reads them as soon as it runs.
    CPageTable& table = f.Vm().GetPageTable();
    const int32_t target = table.CreateStructPage(0, false);
    const int32_t source = table.CreateStructPage(0, false);
    ASSERT_TRUE(table.SetVariable(0, 0, target));
    ASSERT_TRUE(table.SetVariable(0, 1, source));
    ASSERT_TRUE(table.SetVariable(source, 0, 42));
    // Remembers the source's string page, so that the check after the run can tell a copied string
    // from a shared one.
    const int32_t text = table.GetStructPage(source)->GetSlots()[1];
    ASSERT_TRUE(table.GetStringPage(text)->Assign("copied"));
    f.RunToHalt();
    EXPECT_EQ(ShownTexts(f), std::vector<std::string>{kEndOfMain});
    // The source stays as the value; the variable keeps its page.
    EXPECT_EQ(f.Stack(), (std::vector<int32_t>{source, target}));
    // The slot still names the same page, so the assignment wrote into the target struct and did
    // not swap the page number in the variable.
    EXPECT_EQ(Global(f, 0), target);
    EXPECT_EQ(Slot(f, target, 0), 42);
    const int32_t copied = Slot(f, target, 1);
    // A deep copy is required here: the source's string is released together with the source, and
    // a target sharing that page would be left naming a page that is gone.
    EXPECT_NE(copied, text);
    ASSERT_NE(table.GetStringPage(copied), nullptr);
    EXPECT_STREQ(table.GetStringPage(copied)->Get(), "copied");
    // The source went with its global, the target goes with its last
    // reference, and with it the string it owns.
    table.Release(target);
    ExpectOnlyTheGlobalPage(f);
}

// Checks which page number the error text gives when the target or the source cannot be found, and
// then what happens when the variable itself is out of range.
TEST(StructInstructions, StructAssignNamesTheMissingPage) {
    // The target is looked at first; its text is the system's own.
    struct SCase {
        bool targetExists;
        int32_t source;
        std::string text;
    };
    // In the first case the global was never given a struct, so its slot holds -1 and that is the
    // number named. In the second the target is created below, so the check gets as far as source
    // 555.
    const SCase cases[] = {
        {false, 0, "構造体页の获取に失敗しました\n页编号编号 = -1"},
        {true, 555, "構造体页の获取に失敗しました\n页编号 = 555"},
    };
    for (const SCase& c : cases) {
        CVMFixture f;
        f.Start(Program("struct S\n member int a\nend\nglobal S target\n",
                        " PushGlobalPage\n Push 0\n Push " + std::to_string(c.source) + "\n StructAssign\n"));
        CPageTable& table = f.Vm().GetPageTable();
        if (c.targetExists) {
            ASSERT_TRUE(table.SetVariable(0, 0, table.CreateStructPage(0, false)));
        }
        f.RunToHalt();
        EXPECT_EQ(ShownTexts(f), std::vector<std::string>{InstructionText("StructAssign", c.text)});
        // The source word is left as the instruction's value even though nothing was copied, just
        // as after a successful assignment.
        EXPECT_EQ(f.Stack(), std::vector<int32_t>{c.source});
    }
    // Here the variable does not exist at all: the program has one global, so slot 3 is outside
    // the page. The text gives the page, the index and the page's slot count of 1, and the source
    // word 0 stays on the stack.
    CVMFixture f;
    f.Start(Program("global int a\n", " PushGlobalPage\n Push 3\n Push 0\n StructAssign\n"));
    f.RunToHalt();
    EXPECT_EQ(ShownTexts(f), std::vector<std::string>{InstructionText(
                            "StructAssign", "範囲外アクセス错误\n(Page = 0, Index = 3)\n要素数 = 1")});
    EXPECT_EQ(f.Stack(), std::vector<int32_t>{0});
}

// S lists J before I, the reverse of their struct numbers 1 and 0, so a lookup that confused list
// position with struct number would give a wrong result. The values 4 and 8 differ from each other
// and from 0, which shows in the result which entry was matched.
const char* const kInterfaces = R"(
struct I
    member int x
end
struct J
    member int x
end
struct S
    interface J, 4
    interface I, 8
    member int a
end
struct T
    member int a
end
)";

// As replaces the object with three words: the object's page or -1, the number given with the
// matched interface, and 0 for success or 1 for failure. A struct viewed as its own type gives 0
// as the second word.
TEST(StructInstructions, AsViewsAStructThroughItsTypeOrAnInterface) {
    // Structs I = 0, J = 1, S = 2, T = 3; the object is an S.
    struct SCase {
        const char* name;
        const char* page;  // "object" for the S page
        const char* wanted;
        std::vector<int32_t> result;  // -2 stands for the object's number
        std::vector<std::string> texts;
    };
    // A failed view is not an error: an unrelated struct, an unknown struct number and the null
    // object -1 give -1, 0, 1 without a dialog. Only a page number that is neither -1 nor present,
    // such as 12345, halts the run with a text, and it leaves the same three words.
    const SCase cases[] = {
        {"own type", "object", "S", {-2, 0, 0}, {}},
        {"first interface", "object", "J", {-2, 4, 0}, {}},
        {"second interface", "object", "I", {-2, 8, 0}, {}},
        {"unrelated struct", "object", "T", {-1, 0, 1}, {}},
        {"struct number outside the table", "object", "77", {-1, 0, 1}, {}},
        {"null object", "-1", "S", {-1, 0, 1}, {}},
        {"missing page", "12345", "S", {-1, 0, 1}, {"構造体页の获取に失敗しました\n页编号 = 12345"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVMFixture f;
        const std::string push =
            std::string(c.page) == "object" ? " NewStruct S, -1\n" : " Push " + std::string(c.page) + "\n";
        f.Start(Program(kInterfaces, push + " As " + c.wanted + "\n"));
        f.RunToHalt();
        std::vector<std::string> texts;
        for (const std::string& t : c.texts) texts.push_back(InstructionText("As", t));
        // A case that lists no texts expects a normal end of main.
        if (texts.empty()) texts.push_back(kEndOfMain);
        EXPECT_EQ(ShownTexts(f), texts);
        std::vector<int32_t> stack = f.Stack();
        ASSERT_EQ(stack.size(), 3u);
        // The page number NewStruct hands out is not fixed by the test, so it is checked to be a
        // struct page and then replaced by -2. The three words can then be compared in one go.
        if (c.result[0] == -2) {
            EXPECT_NE(f.Vm().GetPageTable().GetStructPage(stack[0]), nullptr);
            stack[0] = -2;
        }
        EXPECT_EQ(stack, c.result);
    }
}

// ---- arrays

TEST(ArrayInstructions, ArrayAllocMakesTheVariablesArray) {
    // The elements field is the expected count, kept apart from the requested count because a
    // negative request gives an empty array.
    struct SCase {
        const char* name;
        const char* type;
        int32_t flag;
        int32_t count;
        int32_t elements;
        bool elementPages;  // every element a page of its own; otherwise each is `word`
        int32_t word;
    };
    // Flag 1 gives the elements their initial values: 0 for an int, a new page for a string or
    // inner array. Flag 0 only reserves them and fills them with -1, whatever the type. A count of
    // -4 is handled like 0, giving an array page with no elements and no error.
    const SCase cases[] = {
        {"initialised ints", "array<int>", 1, 3, 3, false, 0},
        {"reserved ints", "array<int>", 0, 3, 3, false, -1},
        {"initialised strings", "array<string>", 1, 2, 2, true, 0},
        {"reserved strings", "array<string>", 0, 2, 2, false, -1},
        {"initialised arrays", "array<array<int>>", 1, 2, 2, true, 0},
        {"no elements", "array<int>", 1, 0, 0, false, 0},
        {"negative count", "array<int>", 1, -4, 0, false, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVMFixture f;
        // ArrayAlloc leaves the new array on the stack, where ArrayNumof turns it into its element
        // count. kKeepGlobal0 then adds the array's page with a reference of its own, so the final
        // stack is the count followed by the page.
        f.Start(Program("global " + std::string(c.type) + " a\n",
                        " PushGlobalPage\n Push 0\n Push " + std::to_string(c.count) + "\n ArrayAlloc " +
                            std::to_string(c.flag) + "\n ArrayNumof\n" + kKeepGlobal0));
        f.RunToHalt();
        EXPECT_EQ(ShownTexts(f), std::vector<std::string>{kEndOfMain});
        const std::vector<int32_t> stack = f.Stack();
        ASSERT_EQ(stack.size(), 2u);
        EXPECT_EQ(stack[0], c.elements);
        CPageTable& table = f.Vm().GetPageTable();
        CArrayPage* array = table.GetArrayPage(stack[1]);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->GetCount(), c.elements);
        for (int32_t i = 0; i < c.elements; ++i) {
            const int32_t word = *array->ElementAt(i);
            if (c.elementPages) {
                EXPECT_NE(table.GetPage(word), nullptr) << i;
            } else {
                EXPECT_EQ(word, c.word) << i;
            }
        }
        // The array and its elements' pages are all there is.
        EXPECT_EQ(table.CountPages(), 2 + (c.elementPages ? c.elements : 0));
        // Drops the last reference to the array. The element pages must go with it: two strings
        // make four pages before this line and one after it.
        table.Release(stack[1]);
        ExpectOnlyTheGlobalPage(f);
    }
}

// The declared type of the variable decides, not the word it holds. A refused allocation leaves -1
// on the stack and creates no page.
TEST(ArrayInstructions, ArrayAllocRefusesWhatIsNoArrayVariable) {
    struct SCase {
        const char* name;
        const char* body;
        std::string text;
    };
    // The program has three globals, so slot 5 is out of range with a count of 3. Page 777 does
    // not exist, and the same text then gives -1 as its count.
    const SCase cases[] = {
        {"int variable", " PushGlobalPage\n Push 0\n Push 3\n ArrayAlloc 1\n",
         "配列型でない変数【 int 】を配列として初始化しようとしました"},
        {"struct variable", " PushGlobalPage\n Push 1\n Push 3\n ArrayAlloc 1\n",
         "配列型でない変数【 S 】を配列として初始化しようとしました"},
        {"slot outside the page", " PushGlobalPage\n Push 5\n Push 3\n ArrayAlloc 1\n",
         "範囲外アクセス错误\n(Page = 0, Index = 5)\n要素数 = 3"},
        {"no variables page", " Push 777\n Push 0\n Push 3\n ArrayAlloc 1\n",
         "範囲外アクセス错误\n(Page = 777, Index = 0)\n要素数 = -1"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVMFixture f;
        f.Start(Program("struct S\n member int a\nend\nglobal int n\nglobal S s\nglobal array<int> a\n", c.body));
        f.RunToHalt();
        EXPECT_EQ(ShownTexts(f), std::vector<std::string>{InstructionText("ArrayAlloc", c.text)});
        EXPECT_EQ(f.Stack(), std::vector<int32_t>{-1});
        EXPECT_EQ(f.Vm().GetPageTable().CountPages(), 2) << "the global and main's page, no array";
    }
}

TEST(ArrayInstructions, ReallocatingAHeldArrayLeavesTheOldPageToTheCode) {
    // ArrayAlloc overwrites the slot without releasing what it held: the code
    // that re-allocates an array releases the old page first.
    const std::string alloc = " PushGlobalPage\n Push 0\n Push 2\n ArrayAlloc 1\n Pop\n";
    // Ref 1 reads the page number out of the slot and PageDec gives up the reference. The slot
    // itself still holds the old number until the next ArrayAlloc overwrites it, so nothing may
    // use the variable in between.
    const std::string release = " PushGlobalPage\n Push 0\n Ref 1\n PageDec\n";
    struct SCase {
        const char* name;
        std::string body;
        int32_t pagesLeft;
    };
    // With the release in between, the first array goes by PageDec and the second with its global,
    // leaving only the global page. Without it, the slot no longer names the first array, the end
    // of main releases just the second, and two pages remain.
    const SCase cases[] = {
        {"released before", alloc + release + alloc, 1},
        {"not released", alloc + alloc, 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVMFixture f;
        f.Start(Program("global array<int> a\n", c.body));
        f.RunToHalt();
        EXPECT_EQ(ShownTexts(f), std::vector<std::string>{kEndOfMain});
        EXPECT_EQ(f.Vm().GetPageTable().CountPages(), c.pagesLeft);
    }
}

// The assignment must also change the target's size: a starts with one element, b has three, and a
// must end with three while keeping its page number.
TEST(ArrayInstructions, ArrayAssignCopiesElementsIntoTheTargetPage) {
    CVMFixture f;
    f.Start(Program("global array<string> a\nglobal array<string> b\n",
                    " PushGlobalPage\n Push 0\n PushGlobalPage\n Push 1\n Ref 1\n ArrayAssign\n Pop\n" +
                        std::string(kKeepGlobal0)));
    CPageTable& table = f.Vm().GetPageTable();
    // The element type is given to the page itself; it is what makes Alloc and SetString treat the
    // elements as strings.
    const CObjType element(kTypeString);
    const int32_t a = table.CreateArrayPage(element);
    const int32_t b = table.CreateArrayPage(element);
    ASSERT_TRUE(table.GetArrayPage(a)->Alloc(1));
    ASSERT_TRUE(table.GetArrayPage(b)->Alloc(3));
    ASSERT_TRUE(table.GetArrayPage(b)->SetString(2, "x"));
    ASSERT_TRUE(table.SetVariable(0, 0, a));
    ASSERT_TRUE(table.SetVariable(0, 1, b));
    f.RunToHalt();
    EXPECT_EQ(ShownTexts(f), std::vector<std::string>{kEndOfMain});
    ASSERT_EQ(f.Stack(), std::vector<int32_t>{a});
    CArrayPage* copy = table.GetArrayPage(a);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetCount(), 3);
    // Deep: the copy's string outlives the source, released with its global.
    ASSERT_NE(table.GetStringPage(copy->GetPageAt(2)), nullptr);
    EXPECT_STREQ(table.GetStringPage(copy->GetPageAt(2))->Get(), "x");
    // The source is really gone by now, which makes the string check above meaningful: a shared
    // string page would have gone with it.
    EXPECT_EQ(table.GetArrayPage(b), nullptr);
    table.Release(a);
    ExpectOnlyTheGlobalPage(f);
}

// ArrayNumof answers 0 for an array it cannot find, while ArrayAssign leaves its source word as
// its value.
TEST(ArrayInstructions, MissingArraysAreNamed) {
    struct SCase {
        const char* name;
        const char* body;
        std::string text;
        std::vector<int32_t> stack;
    };
    // In the assign case neither the target nor source 4242 exists, yet the text names -1, the
    // target's number: the target is looked at first.
    const SCase cases[] = {
        {"numof", " Push 4242\n ArrayNumof\n", InstructionText("ArrayNumof", "配列页の获取に失敗しました\n页编号 = 4242"),
         {0}},
        {"assign target", " PushGlobalPage\n Push 0\n Push 4242\n ArrayAssign\n",
         InstructionText("ArrayAssign", "配列页の获取に失敗しました\n页编号 = -1"), {4242}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVMFixture f;
        f.Start(Program("global array<int> a\n", c.body));
        f.RunToHalt();
        EXPECT_EQ(ShownTexts(f), std::vector<std::string>{c.text});
        EXPECT_EQ(f.Stack(), c.stack);
    }
}

// ---- delegates

// A delegate of entries (object -1, function) made from the test.
int32_t MakeDelegate(CPageTable& table, const std::vector<int32_t>& functions) {
    // The new page's reference passes to the caller, who either stores the number in a global that
    // releases it or releases it by hand.
    const int32_t page = table.CreateDelegatePage();
    for (const int32_t function : functions) EXPECT_TRUE(table.GetDelegatePage(page)->Add(-1, function));
    return page;
}

std::vector<int32_t> Functions(CPageTable& table, int32_t page) {
    std::vector<int32_t> functions;
    CDelegatePage* delegate = table.GetDelegatePage(page);
    // The marker -99 keeps a missing page apart from an empty delegate, which gives an empty list.
    // Without it, a test expecting no entries would pass on a page that is gone.
    if (!delegate) return {-99};
    for (int32_t i = 0; i < delegate->GetCount(); ++i) functions.push_back(delegate->GetFunction(i));
    return functions;
}

// Three plain functions 1, 2, 3 for delegates to hold.
const char* const kThreeFunctions = R"(
function void f1()
    Return
end
function void f2()
    Return
end
function void f3()
    Return
end
)";

// Runs the three assigning forms on a variable and checks that the delegate in it is edited in
// place, keeping its page number.
TEST(DelegateInstructions, AssignmentsEditTheVariablesOwnDelegate) {
    struct SCase {
        const char* name;
        const char* instruction;
        std::vector<int32_t> target;
        std::vector<int32_t> source;
        bool sourceIsTarget;
        std::vector<int32_t> result;
    };
    // Assigning a delegate to itself must keep its entries, so the target may not be emptied
    // before the source is read. In the plus case function 2 is in both lists but appears once in
    // the result. In the minus case the order of the source does not matter: 3, 1 taken from 1, 2,
    // 3 leaves 2.
    const SCase cases[] = {
        {"assign", "DelegateAssign", {1}, {2, 3}, false, {2, 3}},
        {"assign to itself", "DelegateAssign", {1, 2}, {}, true, {1, 2}},
        {"plus assign", "DelegatePlusAssign", {1, 2}, {2, 3}, false, {1, 2, 3}},
        {"minus assign", "DelegateMinusAssign", {1, 2, 3}, {3, 1}, false, {2}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVMFixture f;
        // For the self-assignment main reads its source from slot 0, the target's own. Global 1
        // still gets an empty delegate, which goes with its global.
        const std::string source = c.sourceIsTarget ? "0" : "1";
        // The assignment leaves the source's number on the stack and Pop drops it. No PageDec is
        // needed, as the source belongs to a global that will release it.
        f.Start(Program("functype void D()\nglobal D a\nglobal D b\n",
                        " PushGlobalPage\n Push 0\n PushGlobalPage\n Push " + source + "\n Ref 1\n " +
                            c.instruction + "\n Pop\n" + kKeepGlobal0,
                        kThreeFunctions));
        CPageTable& table = f.Vm().GetPageTable();
        const int32_t target = MakeDelegate(table, c.target);
        ASSERT_TRUE(table.SetVariable(0, 0, target));
        ASSERT_TRUE(table.SetVariable(0, 1, MakeDelegate(table, c.source)));
        f.RunToHalt();
        EXPECT_EQ(ShownTexts(f), std::vector<std::string>{kEndOfMain});
        ASSERT_EQ(f.Stack(), std::vector<int32_t>{target});
        EXPECT_EQ(Functions(table, target), c.result);
        table.Release(target);
        ExpectOnlyTheGlobalPage(f);
    }
}

// Checks the number given in the error text for a missing target and a missing source, and that
// the source word stays on the stack afterwards.
TEST(DelegateInstructions, AssignmentsNameTheMissingDelegate) {
    // Assignment looks at the target first, the compound forms at the source.
    struct SCase {
        const char* instruction;
        bool targetExists;
        int32_t source;
        int32_t named;
    };
    // Where the target was not created its slot holds -1, so the named number shows which page was
    // looked at first: -1 for DelegateAssign, the source's number for the compound forms. Source
    // -2 is named as it is and is not mistaken for the target's -1.
    const SCase cases[] = {
        {"DelegateAssign", false, 999, -1},
        {"DelegateAssign", true, 999, 999},
        {"DelegatePlusAssign", false, 999, 999},
        {"DelegatePlusAssign", false, -2, -2},
        {"DelegateMinusAssign", false, 999, 999},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.instruction);
        CVMFixture f;
        f.Start(Program("functype void D()\nglobal D a\n",
                        " PushGlobalPage\n Push 0\n Push " + std::to_string(c.source) + "\n " + c.instruction + "\n"));
        CPageTable& table = f.Vm().GetPageTable();
        if (c.targetExists) {
            ASSERT_TRUE(table.SetVariable(0, 0, table.CreateDelegatePage()));
        }
        f.RunToHalt();
        EXPECT_EQ(ShownTexts(f), std::vector<std::string>{InstructionText(
                                c.instruction, "delegate页の获取に失敗しました\n页编号 = " + std::to_string(c.named))});
        EXPECT_EQ(f.Stack(), std::vector<int32_t>{c.source});
    }
}

// These forms take two delegate pages as values, not a variable and a value. The left page is
// edited and stays as the result; the right one is used up, unlike the source of the assigning
// forms.
TEST(DelegateInstructions, PlusAndMinusKeepTheLeftAndReleaseTheRight) {
    struct SCase {
        const char* name;
        const char* instruction;
        std::vector<int32_t> left;
        std::vector<int32_t> right;
        std::vector<int32_t> result;
    };
    // In the second plus case, adding 1 to the list 1, 2 gives 2, 1: the entry is not doubled but
    // moves behind the others, so it would be called last. Taking away function 3, which the left
    // does not hold, changes nothing.
    const SCase cases[] = {
        {"plus", "DelegatePlus", {1}, {2, 3}, {1, 2, 3}},
        {"plus moves an equal entry to the end", "DelegatePlus", {1, 2}, {1}, {2, 1}},
        {"minus", "DelegateMinus", {1, 2, 3}, {2}, {1, 3}},
        {"minus of an absent entry", "DelegateMinus", {1}, {3}, {1}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVMFixture f;
        // The pages are handed over in int globals, which release nothing.
        f.Start(Program("global int left\nglobal int right\n",
                        " PushGlobalPage\n Push 0\n Ref 1\n PushGlobalPage\n Push 1\n Ref 1\n " +
                            std::string(c.instruction) + "\n",
                        kThreeFunctions));
        CPageTable& table = f.Vm().GetPageTable();
        const int32_t left = MakeDelegate(table, c.left);
        const int32_t right = MakeDelegate(table, c.right);
        ASSERT_TRUE(table.SetVariable(0, 0, left));
        ASSERT_TRUE(table.SetVariable(0, 1, right));
        f.RunToHalt();
        EXPECT_EQ(ShownTexts(f), std::vector<std::string>{kEndOfMain});
        // The result is the left page under its old number, not a newly made delegate.
        ASSERT_EQ(f.Stack(), std::vector<int32_t>{left});
        EXPECT_EQ(Functions(table, left), c.result);
        // The instruction itself must have released the right page, since the int global that held
        // its number does not.
        EXPECT_EQ(table.GetPage(right), nullptr);
        table.Release(left);
        ExpectOnlyTheGlobalPage(f);
    }
}

// A failed DelegatePlus may not do half its work: the delegate that does exist must keep its
// entries and must not be released.
TEST(DelegateInstructions, PlusWithAMissingPageChangesNothing) {
    // The right page is looked at first.
    struct SCase {
        bool leftExists;
        bool rightExists;
        const char* named;  // "left" or "right"
    };
    // With both pages missing the right one is named, which settles the order of the two lookups.
    const SCase cases[] = {{true, false, "right"}, {false, true, "left"}, {false, false, "right"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.named);
        CVMFixture f;
        f.Start(Program("global int left\nglobal int right\n",
                        " PushGlobalPage\n Push 0\n Ref 1\n PushGlobalPage\n Push 1\n Ref 1\n DelegatePlus\n",
                        kThreeFunctions));
        CPageTable& table = f.Vm().GetPageTable();
        // The numbers 5000 and 6000 stand for pages that were never made. They differ so that the
        // text shows which side was reported.
        const int32_t left = c.leftExists ? MakeDelegate(table, {1}) : 5000;
        const int32_t right = c.rightExists ? MakeDelegate(table, {2}) : 6000;
        ASSERT_TRUE(table.SetVariable(0, 0, left));
        ASSERT_TRUE(table.SetVariable(0, 1, right));
        f.RunToHalt();
        const int32_t named = std::string(c.named) == "left" ? left : right;
        EXPECT_EQ(ShownTexts(f), std::vector<std::string>{InstructionText(
                                "DelegatePlus", "delegate页の获取に失敗しました\n页编号 = " + std::to_string(named))});
        // The left word stays as the result even when no page exists under that number.
        EXPECT_EQ(f.Stack(), std::vector<int32_t>{left});
        if (c.leftExists) {
            EXPECT_EQ(Functions(table, left), std::vector<int32_t>{1});
        }
        if (c.rightExists) {
            EXPECT_EQ(Functions(table, right), std::vector<int32_t>{2});
        }
    }
}

// Builds an empty delegate, one for a plain function, one for a method of a struct and one for
// function 0, and keeps them on the stack side by side.
TEST(DelegateInstructions, NewDelegateFromMethodHoldsOneEntry) {
    CVMFixture f;
    // NewDelegateFromMethod takes an object and a function number and leaves the delegate.
    // Duplicate 1 keeps a second copy of the struct's number under the delegate, so the stack ends
    // as: empty delegate, delegate of 2, struct, delegate of 3, delegate of 0.
    f.Start(Program("struct S\n member int a\nend\n", R"(
    NewDelegate
    Push -1
    Push 2
    NewDelegateFromMethod
    NewStruct S, -1
    Duplicate 1
    Push 3
    NewDelegateFromMethod
    Push -1
    Push 0
    NewDelegateFromMethod
)",
                    kThreeFunctions));
    f.RunToHalt();
    EXPECT_EQ(ShownTexts(f), std::vector<std::string>{kEndOfMain});
    const std::vector<int32_t> stack = f.Stack();
    ASSERT_EQ(stack.size(), 5u);
    CPageTable& table = f.Vm().GetPageTable();
    EXPECT_EQ(Functions(table, stack[0]), std::vector<int32_t>{});
    EXPECT_EQ(Functions(table, stack[1]), std::vector<int32_t>{2});
    // An object of -1 marks an entry that is called without a this page.
    EXPECT_EQ(table.GetDelegatePage(stack[1])->GetObject(0), -1);
    // A method entry is bound to its object, which knows the delegate.
    EXPECT_EQ(Functions(table, stack[3]), std::vector<int32_t>{3});
    EXPECT_EQ(table.GetDelegatePage(stack[3])->GetObject(0), stack[2]);
    // The struct lists the delegate that points at it, so the link can be followed from either
    // end.
    EXPECT_EQ(table.GetStructPage(stack[2])->GetBackReferences(), std::vector<int32_t>{stack[3]});
    // Function 0 is no function: the delegate stays empty.
    EXPECT_EQ(Functions(table, stack[4]), std::vector<int32_t>{});
}

// Function 0 is main; f1 = 1, g = 2, h = 3, r = 4.
TEST(DelegateInstructions, StringToMethodFindsAFunctionOfTheDelegatesSignature) {
    struct SCase {
        const char* name;
        const char* operand;
        int32_t number;
    };
    // A result of 0 means that no function fits, as 0 is main's number. The name alone is not
    // enough: g, h and r exist but differ from D in parameter type, return type or reference
    // parameter. The same r is found as 4 through R, whose signature does match.
    const SCase cases[] = {
        {"f1", "D", 1},
        {"unknown", "D", 0},
        {"g", "D", 0},   // another parameter list
        {"h", "D", 0},   // another return type
        {"r", "D", 0},   // a reference parameter, not the int the type takes
        {"r", "R", 4},
        {"f1", "9", 0},  // no such delegate type
        {"", "D", 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " as " + c.operand);
        CVMFixture f;
        // PageCopy makes a string for the instruction to use up, so the global's own string is
        // still there to be released at the end of main. Passing the global's page directly would
        // release it twice.
        f.Start(Program("functype int D(int x)\nfunctype int R(ref int x)\nglobal string name\n",
                        " PushGlobalPage\n Push 0\n Ref 1\n PageCopy\n StringToMethod " + std::string(c.operand) + "\n",
                        R"(
function int f1(int x)
    Push 0
    Return
end
function int g(string x)
    Push 0
    Return
end
function float h(int x)
    Push 0
    Return
end
function int r(ref int x)
    Push 0
    Return
end
)"));
        CPageTable& table = f.Vm().GetPageTable();
        ASSERT_TRUE(table.SetVariable(0, 0, table.CreateStringPage(c.name)));
        f.RunToHalt();
        EXPECT_EQ(ShownTexts(f), std::vector<std::string>{kEndOfMain});
        EXPECT_EQ(f.Stack(), std::vector<int32_t>{c.number});
        // The name was a temporary: it is gone with the global.
        ExpectOnlyTheGlobalPage(f);
    }
}

// ---- calling a delegate

// The call as the compiler lays it out: the arguments, the delegate, then
// one CallDelegate pass per entry until it jumps to `done`.
std::string CallDelegate(const std::string& type) {
    // PrepareCallDelegate runs once, before the label, while CallDelegate runs again for the next
    // entry after Jump. The label names are fixed, so this text can be used only once within a
    // function; a second call there needs labels of its own.
    return " PrepareCallDelegate " + type + "\nnext:\n CallDelegate " + type + ", done\n Jump next\ndone:\n";
}

// DelegateEntry(k) (k = 0, 1, 2) notes element 0 of its array argument in global 2 + k,
// then writes 100 + k there, notes the call counter in global 5 + k and
// counts; it returns 11 * (k + 1). The second entry is a method of the
// struct in global 9 and notes its this page in global 10.
std::string DelegateEntry(int k) {
    // The element is read before it is overwritten. For k = 1 it goes to global 3, then 101 is
    // stored in the array, and the counter goes to global 6 before it is raised. If the entries
    // shared one array, the second would read 100 instead of the caller's value.
    return " PushGlobalPage\n Push " + std::to_string(2 + k) +
           "\n PushLocalPage\n Push 0\n Ref 1\n Push 0\n Ref 1\n Assign 1\n Pop\n"
           " PushLocalPage\n Push 0\n Ref 1\n Push 0\n Push " + std::to_string(100 + k) + "\n Assign 1\n Pop\n"
           " PushGlobalPage\n Push " + std::to_string(5 + k) + "\n PushGlobalPage\n Push 8\n Ref 1\n Assign 1\n Pop\n"
           " PushGlobalPage\n Push 8\n VariableInc\n";
}

// Calls a delegate with a plain function, a method and another plain function, and checks call
// order, the method's this page, the returned value and the release of the array copies.
TEST(DelegateCall, CallsEveryEntryInOrderWithCopiesOfThePageArguments) {
    // The slots follow the order of these globals: d is 0, arr 1, seen0 to seen2 are 2 to 4,
    // order0 to order2 are 5 to 7, counter is 8, obj 9, thisSeen 10 and arrAfter 11. DelegateEntry
    // and the body use these numbers, so a global added in between would shift them.
    const std::string declarations = R"(
functype int D(array<int> a)
struct S
    member int id
end
global D d
global array<int> arr
global int seen0
global int seen1
global int seen2
global int order0
global int order1
global int order2
global int counter
global S obj
global int thisSeen
global int arrAfter
)";
    // Fills d, obj and arr first, with 7 as the only array element. DelegatePlusAssign leaves the
    // temporary delegate on the stack and PageDec releases it, as no variable owns it. The
    // argument is passed as a PageCopy, because the call takes over the page and arr must survive
    // it. The last lines store the caller's element in global 11 after the call.
    const std::string body = R"(
    PushGlobalPage
    Push 0
    NewDelegate
    Assign 1
    Pop
    PushGlobalPage
    Push 9
    NewStruct S, -1
    Assign 1
    Pop
    PushGlobalPage
    Push 1
    Push 1
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 1
    Ref 1
    Push 0
    Push 7
    Assign 1
    Pop
    PushGlobalPage
    Push 0
    Push -1
    Push 1
    NewDelegateFromMethod
    DelegatePlusAssign
    PageDec
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 9
    Ref 1
    Push 2
    NewDelegateFromMethod
    DelegatePlusAssign
    PageDec
    PushGlobalPage
    Push 0
    Push -1
    Push 3
    NewDelegateFromMethod
    DelegatePlusAssign
    PageDec
    PushGlobalPage
    Push 1
    Ref 1
    PageCopy
    PushGlobalPage
    Push 0
    Ref 1
)" + CallDelegate("D") + R"(
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 1
    Ref 1
    Push 0
    Ref 1
    Assign 1
    Pop
)";
    const std::string noteThis = " PushGlobalPage\n Push 10\n PushStructPage\n Assign 1\n Pop\n";
    // The order of these three functions gives them the numbers 1, 2 and 3 that the body pushes
    // for NewDelegateFromMethod. Only the method notes its this page.
    const std::string functions =
        "function int f1(array<int> a)\n" + DelegateEntry(0) + " Push 11\n Return\nend\n" +
        "function int S@m(array<int> a)\n" + DelegateEntry(1) + noteThis + " Push 22\n Return\nend\n" +
        "function int f3(array<int> a)\n" + DelegateEntry(2) + " Push 33\n Return\nend\n";
    CVMFixture f;
    f.Start(Program(declarations, body, functions));
    f.RunToHalt();
    EXPECT_EQ(ShownTexts(f), std::vector<std::string>{kEndOfMain});
    // The last entry's result is the call's value.
    EXPECT_EQ(f.Stack(), std::vector<int32_t>{33});
    // Each entry saw the value the caller passed, not what the one before
    // wrote into its own copy; the caller's array is untouched.
    EXPECT_EQ((std::vector<int32_t>{Global(f, 2), Global(f, 3), Global(f, 4)}), (std::vector<int32_t>{7, 7, 7}));
    EXPECT_EQ((std::vector<int32_t>{Global(f, 5), Global(f, 6), Global(f, 7)}), (std::vector<int32_t>{0, 1, 2}));
    // Both slots keep their words after the object is released, so the page numbers can still be
    // compared here.
    EXPECT_EQ(Global(f, 10), Global(f, 9));
    EXPECT_EQ(Global(f, 11), 7);
    // Every copy and every result went.
    ExpectOnlyTheGlobalPage(f);
}

// A call must leave a value of the delegate's return type even when no entry is there to supply
// one. The argument has to be taken as well.
TEST(DelegateCall, AnEmptyDelegateGivesTheDummyOfItsType) {
    struct SCase {
        const char* type;
        std::vector<int32_t> words;  // -2 stands for a new page
        int32_t pageKind;
    };
    const SCase cases[] = {
        {"void", {}, -1},
        {"int", {0}, -1},
        {"float", {0}, -1},
        {"bool", {0}, -1},
        {"ref int", {-1, 0}, -1},
        {"ref string", {-1}, -1},
        {"int?", {-1, 1}, -1},
        {"int??", {-1, 2}, -1},
        {"string", {-2}, kPageString},
        {"array<int>", {-2}, kPageArray},
        {"S", {-2}, kPageStruct},
        {"D", {-2}, kPageDelegate},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.type);
        CVMFixture f;
        // The pushed 5 is the argument for int x. It must not show up in the final stack, although
        // no function was there to receive it.
        f.Start(Program("struct S\n member int a\nend\nfunctype " + std::string(c.type) + " D(int x)\nglobal D d\n",
                        " PushGlobalPage\n Push 0\n NewDelegate\n Assign 1\n Pop\n"
                        " Push 5\n PushGlobalPage\n Push 0\n Ref 1\n" +
                            CallDelegate("D")));
        f.RunToHalt();
        EXPECT_EQ(ShownTexts(f), std::vector<std::string>{kEndOfMain});
        std::vector<int32_t> stack = f.Stack();
        ASSERT_EQ(stack.size(), c.words.size());
        CPageTable& table = f.Vm().GetPageTable();
        // A pageKind of -1 marks the types whose dummy consists of plain words, which are compared
        // directly.
        if (c.pageKind >= 0) {
            CPage* page = table.GetPage(stack[0]);
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->GetKind(), c.pageKind);
            if (c.pageKind == kPageString) {
                EXPECT_STREQ(table.GetStringPage(stack[0])->Get(), "");
            }
            // The dummy's reference belongs to whoever receives the call's value, here the test.
            // It must be released before the page count below.
            table.Release(stack[0]);
            stack[0] = -2;
        }
        EXPECT_EQ(stack, c.words);
        ExpectOnlyTheGlobalPage(f);
    }
}

TEST(DelegateCall, EntriesAddedDuringTheCallWaitForTheNextCall) {
    // During the first call f1 adds f3 to the delegate it is called from;
    // each function counts its calls in global k. Main notes f3's count
    // after the first call in global 5 and sets global 4 before the second.
    const auto counting = [](int slot) {
        return " PushGlobalPage\n Push " + std::to_string(slot) + "\n VariableInc\n";
    };
    // Global 4 is still 0 in the first call, so f1 falls through and adds f3; main sets it to 1
    // before the second call, so f1 jumps to skip and does not add f3 again. The PageDec releases
    // the temporary delegate used for adding.
    const std::string functions =
        "function void f1()\n" + counting(1) +
        " PushGlobalPage\n Push 4\n Ref 1\n IfNotZero skip\n"
        " PushGlobalPage\n Push 0\n Push -1\n Push 3\n NewDelegateFromMethod\n DelegatePlusAssign\n PageDec\n"
        "skip:\n Return\nend\n"
        "function void f2()\n" + counting(2) + " Return\nend\n"
        "function void f3()\n" + counting(3) + " Return\nend\n";
    const std::string delegate = " PushGlobalPage\n Push 0\n Ref 1\n";
    CVMFixture f;
    // The second call is written out with the labels again and over, because CallDelegate has
    // already used next and done in main.
    f.Start(Program("functype void D()\nglobal D d\nglobal int calls1\nglobal int calls2\nglobal int calls3\n"
                    "global int second\nglobal int calls3AfterFirst\n",
                    delegate + CallDelegate("D") +
                        " PushGlobalPage\n Push 5\n PushGlobalPage\n Push 3\n Ref 1\n Assign 1\n Pop\n"
                        " PushGlobalPage\n Push 4\n Push 1\n Assign 1\n Pop\n" +
                        delegate + " PrepareCallDelegate D\nagain:\n CallDelegate D, over\n Jump again\nover:\n" +
                        kKeepGlobal0,
                    functions));
    CPageTable& table = f.Vm().GetPageTable();
    ASSERT_TRUE(table.SetVariable(0, 0, MakeDelegate(table, {1, 2})));
    f.RunToHalt();
    EXPECT_EQ(ShownTexts(f), std::vector<std::string>{kEndOfMain});
    // Taken between the two calls: f3 was in the delegate by then, but the pass loop had not run
    // it.
    EXPECT_EQ(Global(f, 5), 0);
    // f1 and f2 ran in both calls and f3 only in the second, which gives 2, 2 and 1.
    EXPECT_EQ((std::vector<int32_t>{Global(f, 1), Global(f, 2), Global(f, 3)}), (std::vector<int32_t>{2, 2, 1}));
    const std::vector<int32_t> stack = f.Stack();
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(Functions(table, stack[0]), (std::vector<int32_t>{1, 2, 3}));
    table.Release(stack[0]);
    ExpectOnlyTheGlobalPage(f);
}

TEST(DelegateCall, AnEntryWithoutFunctionIsSkippedKeepingItsArguments) {
    // A delegate restored from a save can hold function 0 where the code no
    // longer has the function: the pass calls nothing and the arguments and
    // the last result stay for the next entry.
    CVMFixture f;
    // The argument is a string copy that the call must release itself, so the page count at the
    // end also covers the argument kept past the skipped entry.
    f.Start(Program("functype int D(string s)\nglobal D d\nglobal string text\nglobal int calls\n",
                    " PushGlobalPage\n Push 1\n Ref 1\n PageCopy\n PushGlobalPage\n Push 0\n Ref 1\n" +
                        CallDelegate("D"),
                    "function int f1(string s)\n PushGlobalPage\n Push 2\n VariableInc\n Push 11\n Return\nend\n"));
    CPageTable& table = f.Vm().GetPageTable();
    // The working entry comes first and the one with function 0 second. The value 11 on the stack
    // at the end is therefore a result that survived a skipped pass.
    const int32_t d = MakeDelegate(table, {1});
    // Entered directly into the page, since NewDelegateFromMethod leaves the delegate empty when
    // it is given function 0.
    ASSERT_TRUE(table.GetDelegatePage(d)->AddEntry(-1, 0, -1));
    ASSERT_TRUE(table.SetVariable(0, 0, d));
    ASSERT_TRUE(table.SetVariable(0, 1, table.CreateStringPage("x")));
    f.RunToHalt();
    EXPECT_EQ(ShownTexts(f), std::vector<std::string>{kEndOfMain});
    EXPECT_EQ(f.Stack(), std::vector<int32_t>{11});
    // f1 was called once: skipping the second entry neither repeated the first one nor ended the
    // run.
    EXPECT_EQ(Global(f, 2), 1);
    ExpectOnlyTheGlobalPage(f);
}

// Results that are pages need care between passes: the result of f1 is replaced by that of f2, and
// merely dropping its number would leave a page that nobody releases.
TEST(DelegateCall, StringResultsOfEarlierEntriesAreReleased) {
    CVMFixture f;
    // Both functions return a PageCopy of a global's string. The caller therefore owns the result,
    // and it stays valid after the globals a and b are released.
    f.Start(Program("functype string D()\nglobal D d\nglobal string a\nglobal string b\n",
                    " PushGlobalPage\n Push 0\n Ref 1\n" + CallDelegate("D"), R"(
function string f1()
    PushGlobalPage
    Push 1
    Ref 1
    PageCopy
    Return
end
function string f2()
    PushGlobalPage
    Push 2
    Ref 1
    PageCopy
    Return
end
)"));
    CPageTable& table = f.Vm().GetPageTable();
    ASSERT_TRUE(table.SetVariable(0, 0, MakeDelegate(table, {1, 2})));
    ASSERT_TRUE(table.SetVariable(0, 1, table.CreateStringPage("first")));
    ASSERT_TRUE(table.SetVariable(0, 2, table.CreateStringPage("second")));
    f.RunToHalt();
    EXPECT_EQ(ShownTexts(f), std::vector<std::string>{kEndOfMain});
    const std::vector<int32_t> stack = f.Stack();
    ASSERT_EQ(stack.size(), 1u);
    ASSERT_NE(table.GetStringPage(stack[0]), nullptr);
    EXPECT_STREQ(table.GetStringPage(stack[0])->Get(), "second");
    // The dummy and f1's result went; only the call's value is left.
    EXPECT_EQ(table.CountPages(), 2);
    table.Release(stack[0]);
    ExpectOnlyTheGlobalPage(f);
}

// Covers an unknown type number in both instructions and a missing delegate page under a valid
// type. Only the dialog text is compared.
TEST(DelegateCall, InvalidDelegateTypesAreReported) {
    struct SCase {
        const char* body;
        std::string text;
    };
    // The only delegate type is D, number 0, so 4 is not in the table. The first two cases supply
    // an existing delegate so that the type alone is at fault; the third names a valid type and a
    // page number, 3000, that holds no delegate.
    const SCase cases[] = {
        {" NewDelegate\n PrepareCallDelegate 4\n",
         InstructionText("PrepareCallDelegate", "delegate型信息の获取に失敗しました\ndelegate型编号 = 4")},
        {" NewDelegate\n CallDelegate 4, 0\n",
         InstructionText("CallDelegate", "delegate型信息の获取に失敗しました\ndelegate型编号 = 4")},
        {" Push 3000\n PrepareCallDelegate D\n",
         InstructionText("PrepareCallDelegate", "delegate页の获取に失敗しました\n页编号 = 3000")},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.body);
        CVMFixture f;
        f.Start(Program("functype int D()\n", c.body));
        f.RunToHalt();
        EXPECT_EQ(ShownTexts(f), std::vector<std::string>{c.text});
    }
}

}  // namespace
