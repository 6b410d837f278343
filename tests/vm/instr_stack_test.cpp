/*
 * Runs short assembled programs on the virtual machine and checks what the stack, variable,
 * optional and reference instructions leave behind. A test wraps its instructions with Program,
 * loads them with Start, sets globals and makes pages where it needs them, then calls RunToHalt
 * and reads the stack (bottom first), the global slots, the page table and the dialog texts. A run
 * without errors shows kEndOfMain alone; a failing instruction shows its own report instead,
 * because the machine halts before main ends. Page numbers are plain words: 0 is the global page
 * and -1 stands for no page.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "vm/heap/array_page.h"
#include "vm/heap/page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/vm.h"
#include "support/vm_fixture.h"

namespace {

using namespace vant3vm;
using vmtest::CVMFixture;
using vmtest::kEndOfMain;
using vmtest::Program;
using vmtest::GlobalSlot;
using vmtest::SetGlobal;

// ---- stack shaping

TEST(StackInstructions, DuplicateAndRotateReshapeTheTop) {
    struct SCase {
        const char* body;
        std::vector<int32_t> stack;
    };
    // Duplicate n pushes the top n words again in their old order. StackRotate n, k moves the
    // upper k of the top n words below the others: with 3, 1 the 3 goes under 1 and 2, and with 3,
    // 2 the pair 2, 3 goes under the 1. A shift of 0 or n changes nothing, and words below the top
    // n stay put.
    const SCase cases[] = {
        {" Duplicate 0\n", {1, 2, 3}},
        {" Duplicate 1\n", {1, 2, 3, 3}},
        {" Duplicate 2\n", {1, 2, 3, 2, 3}},
        {" Duplicate 3\n", {1, 2, 3, 1, 2, 3}},
        {" StackRotate 0, 0\n", {1, 2, 3}},
        {" StackRotate 3, 0\n", {1, 2, 3}},
        {" StackRotate 3, 3\n", {1, 2, 3}},
        {" StackRotate 3, 1\n", {3, 1, 2}},
        {" StackRotate 3, 2\n", {2, 3, 1}},
        {" StackRotate 2, 1\n", {1, 3, 2}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.body);
        CVMFixture f;
        f.Start(Program("", " Push 1\n Push 2\n Push 3\n" + std::string(c.body)));
        f.RunToHalt();
        EXPECT_EQ(f.Stack(), c.stack);
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    }
}

TEST(StackInstructions, BadCountsAreReportedNotTrusted) {
    struct SCase {
        const char* body;
        const char* text;
    };
    // Duplicate 4 finds only three words, while -1 is refused as an operand. StackRotate 2, 3
    // shifts by more than it holds, and the report names its first operand, the 2. Assign 3 takes
    // all three words as values and has none left for the slot and the page.
    const SCase cases[] = {
        {" Duplicate 4\n", "【 Duplicate 】命令\n值スタックが空の状态でポップしようとしました"},
        {" Duplicate -1\n", "【 Duplicate 】命令\n命令のオペランドが不正です\nオペランド = -1"},
        {" StackRotate 2, 3\n", "【 StackRotate 】命令\n命令のオペランドが不正です\nオペランド = 2"},
        {" StackRotate 4, 1\n", "【 StackRotate 】命令\n值スタックが空の状态でポップしようとしました"},
        {" Ref 100000\n", "【 Ref 】命令\n命令のオペランドが不正です\nオペランド = 100000"},
        {" Assign 3\n", "【 Assign 】命令\n值スタックが空の状态でポップしようとしました"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.body);
        CVMFixture f;
        f.Start(Program("", " Push 1\n Push 2\n Push 3\n" + std::string(c.body)));
        f.RunToHalt();
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{c.text});
        EXPECT_TRUE(f.Vm().IsHalted());
    }
}

TEST(StackInstructions, PagePushes) {
    CVMFixture f;
    f.Start(Program("global int g\n", " PushGlobalPage\n PushLocalPage\n PushStructPage\n"));
    // Read before the run, because main's local page is released when main ends.
    const int32_t local = f.Vm().GetCurrentLocalPage();
    f.RunToHalt();
    // Outside any method there is no this page.
    EXPECT_EQ(f.Stack(), (std::vector<int32_t>{0, local, -1}));
}

TEST(StackInstructions, PushParentPageGivesTheRecordedParent) {
    CVMFixture f;
    // PushParentPage replaces a page number by the number of that page's parent, which is -1 for
    // main's local page. The unknown page 12345 is reported, and -1 is pushed all the same.
    f.Start(Program("global int g\n", " PushLocalPage\n PushParentPage\n Push 12345\n PushParentPage\n"));
    f.RunToHalt();
    EXPECT_EQ(f.Stack(), (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(f.dialogs.Texts(),
              (std::vector<std::string>{"【 PushParentPage 】命令\n親函数页の获取に失敗しました\n页编号 = 12345"}));
}

// ---- variables

TEST(StackInstructions, RefAndAssignMoveWordsThroughSlots) {
    CVMFixture f;
    // Assign 2 takes 30 and 20, then slot 1 and page 0, stores 20 in slot 1 and 30 in slot 2 and
    // leaves both values on the stack, hence the two Pops. Ref 3 then reads slots 0 to 2, the
    // lowest slot ending up deepest.
    f.Start(Program("global int a\nglobal int b\nglobal int c\n", R"(
    PushGlobalPage
    Push 1
    Push 20
    Push 30
    Assign 2
    Pop
    Pop
    PushGlobalPage
    Push 0
    Ref 3
)"));
    SetGlobal(f, 0, 10);
    f.RunToHalt();
    EXPECT_EQ(f.Stack(), (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(GlobalSlot(f, 1), 20);
    EXPECT_EQ(GlobalSlot(f, 2), 30);
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
}

TEST(StackInstructions, OutOfRangeAccessesKeepTheStackShape) {
    const std::string range = "範囲外アクセス错误\n(Page = 0, Index = %d)\n要素数 = 2";
    // Builds the whole report with the failing slot in place of %d. Page and slot count are fixed,
    // so it fits only page 0 with two globals.
    auto text = [&](const char* name, int index) {
        std::string t = range;
        t.replace(t.find("%d"), 2, std::to_string(index));
        return "【 " + std::string(name) + " 】命令\n" + t;
    };
    struct SCase {
        const char* name;
        const char* body;
        std::vector<int32_t> stack;
        std::vector<std::string> texts;
        int32_t slot1;  // the second global afterwards
    };
    // Ref 2 from slot 1 reads 5, fails at slot 2 and pushes 0 in its place, so two words still
    // arrive. Assign leaves its value words whether or not they were stored, and stops at the
    // first bad slot: starting at -1, the 9 meant for slot 0 is not written.
    const SCase cases[] = {
        {"ref past the last slot", " PushGlobalPage\n Push 1\n Ref 2\n", {5, 0}, {text("Ref", 2)}, 5},
        {"assign at a negative slot", " PushGlobalPage\n Push -1\n Push 8\n Push 9\n Assign 2\n", {8, 9},
         {text("Assign", -1)}, 5},
        // The words before the first slot out of range are stored.
        {"assign running past the end", " PushGlobalPage\n Push 1\n Push 8\n Push 9\n Assign 2\n", {8, 9},
         {text("Assign", 2)}, 8},
        {"assign to no page", " Push 77\n Push 0\n Push 8\n Assign 1\n", {8},
         {"【 Assign 】命令\n页の获取に失敗しました\n页编号 = 77"}, 5},
        // Page 1 is main's local page, which has no variables.
        {"ref past a function page's slots", " Push 1\n Push 0\n Ref 1\n", {0},
         {"【 Ref 】命令\n範囲外アクセス错误\n(Page = 1, Index = 0)\n要素数 = 0"}, 5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVMFixture f;
        f.Start(Program("global int a\nglobal int b\n", c.body));
        SetGlobal(f, 1, 5);
        f.RunToHalt();
        EXPECT_EQ(f.Stack(), c.stack);
        EXPECT_EQ(f.dialogs.Texts(), c.texts);
        EXPECT_EQ(GlobalSlot(f, 0), 0);
        EXPECT_EQ(GlobalSlot(f, 1), c.slot1);
    }
}

TEST(StackInstructions, IncrementAndDecrementWrap) {
    CVMFixture f;
    f.Start(Program("global int a\nglobal int b\n",
                    " PushGlobalPage\n Push 0\n VariableInc\n PushGlobalPage\n Push 1\n VariableDec\n"));
    // The extremes show the wrapping: INT_MAX plus 1 gives INT_MIN, and INT_MIN less 1 gives
    // INT_MAX.
    SetGlobal(f, 0, INT_MAX);
    SetGlobal(f, 1, INT_MIN);
    f.RunToHalt();
    EXPECT_EQ(GlobalSlot(f, 0), INT_MIN);
    EXPECT_EQ(GlobalSlot(f, 1), INT_MAX);
    EXPECT_TRUE(f.Stack().empty());

    // Reading and writing are each reported for an increment, the reading
    // alone for a decrement.
    for (const char* name : {"VariableInc", "VariableDec"}) {
        CVMFixture g;
        g.Start(Program("global int a\n", std::string(" PushGlobalPage\n Push 3\n ") + name + "\n"));
        g.RunToHalt();
        const std::string error =
            "【 " + std::string(name) + " 】命令\n範囲外アクセス错误\n(Page = 0, Index = 3)\n要素数 = 1";
        // A report does not cut the instruction short: VariableInc still tries its write after the
        // failed read, and fails on slot 3 again.
        const size_t reports = std::string(name) == "VariableInc" ? 2 : 1;
        EXPECT_EQ(g.dialogs.Texts(), std::vector<std::string>(reports, error));
    }
}

TEST(StackInstructions, VariableSwapExchangesValuesNotPages) {
    CVMFixture f;
    // Globals s and t are declared int though they hold string pages. The end of main therefore
    // does not release those pages, and their texts can still be read after the halt.
    f.Start(Program("global int a\nglobal int b\nglobal int s\nglobal int t\n", R"(
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    VariableSwap int
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    VariableSwap string
)"));
    CPageTable& table = f.Vm().GetPageTable();
    const int32_t s = table.CreateStringPage("first");
    const int32_t t = table.CreateStringPage("second, longer");
    SetGlobal(f, 0, 1);
    SetGlobal(f, 1, 2);
    SetGlobal(f, 2, s);
    SetGlobal(f, 3, t);
    f.RunToHalt();
    EXPECT_EQ(GlobalSlot(f, 0), 2);
    EXPECT_EQ(GlobalSlot(f, 1), 1);
    // For strings the slots keep their page numbers and the texts change places, so another holder
    // of page s would see the new text too.
    EXPECT_EQ(GlobalSlot(f, 2), s);
    EXPECT_EQ(GlobalSlot(f, 3), t);
    EXPECT_STREQ(table.GetStringPage(s)->Get(), "second, longer");
    EXPECT_STREQ(table.GetStringPage(t)->Get(), "first");
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
}

TEST(StackInstructions, VariableSwapRefusesWhatItCannotSwap) {
    struct SCase {
        const char* type;
        std::string text;
    };
    const SCase cases[] = {
        {"string", "【 VariableSwap 】命令\n字符串页の获取に失敗しました\n页编号 = 0"},
        {"63", "【 VariableSwap 】命令\n未対応の型です\n型编号 = 63"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.type);
        CVMFixture f;
        // Both variables hold 0, the global page: no string page.
        f.Start(Program("global int a\nglobal int b\n", std::string(" PushGlobalPage\n Push 0\n PushGlobalPage\n"
                                                                     " Push 1\n VariableSwap ") +
                                                             c.type + "\n"));
        f.RunToHalt();
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{c.text});
    }
}

// ---- optional values

TEST(StackInstructions, OptionalAssignByTrait) {
    // An optional is its value words followed by a flag, where 0 means present and 1 empty. Traits
    // 1, 2 and 65538 use two slots; 65537 uses three, with the flag in slot 2. Trait 1 stores the
    // words as they are, 2 owns a copy of the page, and the two large ones share the page by
    // counting a reference.
    struct SCase {
        const char* name;
        int32_t trait;
        int32_t oldFlag;       // the variable before: page or value in slot 0
        int32_t newFlag;       // the value assigned
        bool expectCopy;       // slot 0 gets a new page
        bool oldReleased;
    };
    const SCase cases[] = {
        {"scalar", 1, 0, 0, false, false},
        {"copy of a present page", 2, 0, 0, true, true},
        {"copy of an empty value", 2, 0, 1, false, true},
        {"copy over an empty variable", 2, 1, 0, true, false},
        {"reference", 65538, 0, 0, false, true},
        {"empty reference", 65538, 0, 1, false, true},
        {"three-word reference", 65537, 0, 0, false, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool threeWords = c.trait == 65537;
        CVMFixture f;
        // Globals: the optional's slots, then the old and new page numbers.
        std::string body = " PushGlobalPage\n Push 0\n PushGlobalPage\n Push 4\n Ref 1\n";
        if (threeWords) body += " Push 55\n";
        body += " Push " + std::to_string(c.newFlag) + "\n OptionalAssign " + std::to_string(c.trait) + "\n";
        f.Start(Program("global int v0\nglobal int v1\nglobal int v2\nglobal int old\nglobal int new\n", body));
        CPageTable& table = f.Vm().GetPageTable();
        const int32_t oldPage = table.CreateStringPage("old");
        const int32_t newPage = table.CreateStringPage("new");
        // Slot 0 names the old page even when oldFlag says empty. The flag wins then: the number
        // is stale, and the page must not be released.
        SetGlobal(f, 0, oldPage);
        SetGlobal(f, threeWords ? 2 : 1, c.oldFlag);
        SetGlobal(f, 3, oldPage);
        SetGlobal(f, 4, newPage);
        f.RunToHalt();

        // The value words stay as the expression's value.
        std::vector<int32_t> value = {newPage};
        if (threeWords) value.push_back(55);
        value.push_back(c.newFlag);
        EXPECT_EQ(f.Stack(), value);

        const int32_t stored = GlobalSlot(f, 0);
        // A scalar or a reference stores the number as given, a reference even when its flag says
        // empty. Copying an empty value stores -1.
        if (c.trait == 1 || c.trait >= 65537) {
            EXPECT_EQ(stored, newPage);
        } else if (c.expectCopy) {
            EXPECT_NE(stored, newPage);
            ASSERT_NE(table.GetStringPage(stored), nullptr);
            EXPECT_STREQ(table.GetStringPage(stored)->Get(), "new");
        } else {
            EXPECT_EQ(stored, -1);
        }
        if (threeWords) {
            EXPECT_EQ(GlobalSlot(f, 1), 55);
        }
        EXPECT_EQ(GlobalSlot(f, threeWords ? 2 : 1), c.newFlag);
        EXPECT_EQ(table.Exists(oldPage), !c.oldReleased);
        // A reference counts the page it now holds.
        const bool referenced = c.trait >= 65537 && c.newFlag == 0;
        EXPECT_EQ(table.GetPage(newPage)->GetRefCount(), referenced ? 2 : 1);
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    }
}

TEST(StackInstructions, OptionalAssignReportsRangeAtTheLastSlotAndUnknownTraits) {
    struct SCase {
        const char* body;
        const char* text;
    };
    // An optional at slot 1 needs slots 1 and 2 of a two-slot page. Its last slot is checked
    // before anything is stored, so slot 1 stays 0, unlike Assign, which stores words until one
    // fails. An unknown trait stores nothing either.
    const SCase cases[] = {
        {" PushGlobalPage\n Push 1\n Push 7\n Push 0\n OptionalAssign 1\n",
         "【 OptionalAssign 】命令\n範囲外アクセス错误\n(Page = 0, Index = 2)\n要素数 = 2"},
        {" PushGlobalPage\n Push 0\n Push 7\n Push 0\n OptionalAssign 9\n",
         "【 OptionalAssign 】命令\n未対応の型特性です\n型特性编号 = 9"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.body);
        CVMFixture f;
        f.Start(Program("global int a\nglobal int b\n", c.body));
        f.RunToHalt();
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{c.text});
        EXPECT_EQ(GlobalSlot(f, 0), 0);
        EXPECT_EQ(GlobalSlot(f, 1), 0);
    }
}

// ---- references

TEST(StackInstructions, ReferenceComparisons) {
    struct SCase {
        int32_t pageA, slotA, pageB, slotB;
        int32_t equal, notEqual;
    };
    // Equality wants both page and slot to match, and inequality is its opposite except between
    // references to no page. For page -1 with slots 0 and 1 both answers are 0, so neither
    // instruction can be had by negating the other.
    const SCase cases[] = {
        {-1, 0, -1, 1, 0, 0},  // references to no page: never unequal
        {-1, 0, -1, 0, 1, 0},
        {3, 1, 3, 1, 1, 0},
        {3, 1, 3, 2, 0, 1},
        {3, 1, 4, 1, 0, 1},
    };
    for (const SCase& c : cases) {
        std::string words;
        for (int32_t w : {c.pageA, c.slotA, c.pageB, c.slotB}) words += " Push " + std::to_string(w) + "\n";
        CVMFixture f;
        f.Start(Program("", words + " RefEqual\n" + words + " RefNotEqual\n"));
        f.RunToHalt();
        EXPECT_EQ(f.Stack(), (std::vector<int32_t>{c.equal, c.notEqual}))
            << c.pageA << "," << c.slotA << " " << c.pageB << "," << c.slotB;
    }
}

// ---- page reference counts

TEST(StackInstructions, PageCountsAndCopies) {
    CVMFixture f;
    // PageInc consumes the number and raises the count from 1 to 2; PageCopy puts the number of a
    // new page in place of the old one. For -1, PageInc and PageDec do nothing and PageCopy gives
    // -1, without a report.
    f.Start(Program("global int s\n", R"(
    PushGlobalPage
    Push 0
    Ref 1
    PageInc
    PushGlobalPage
    Push 0
    Ref 1
    PageCopy
    Push -1
    PageCopy
    Push -1
    PageInc
    Push -1
    PageDec
)"));
    CPageTable& table = f.Vm().GetPageTable();
    const int32_t page = table.CreateStringPage("text");
    SetGlobal(f, 0, page);
    const int32_t pages = table.CountPages();
    f.RunToHalt();
    EXPECT_EQ(table.GetPage(page)->GetRefCount(), 2);
    const std::vector<int32_t> stack = f.Stack();
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_NE(stack[0], page);
    EXPECT_STREQ(table.GetStringPage(stack[0])->Get(), "text");
    EXPECT_EQ(stack[1], -1);
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    // The copy, less main's local page.
    EXPECT_EQ(table.CountPages(), pages);
}

TEST(StackInstructions, PageCountFailuresAreReported) {
    struct SCase {
        const char* body;
        std::vector<int32_t> stack;
        const char* text;
    };
    // PageCopy owes the stack a word, so after its report it pushes -1. PageInc and PageDec push
    // nothing.
    const SCase cases[] = {
        {" Push 500\n PageInc\n", {}, "【 PageInc 】命令\n页の参照カウンタの加算に失敗しました\n页编号 = 500"},
        {" Push 501\n PageDec\n", {}, "【 PageDec 】命令\n页の参照カウンタの減少に失敗しました\n页编号 = 501"},
        {" Push 502\n PageCopy\n", {-1}, "【 PageCopy 】命令\n页の复制に失敗しました\n页编号 = 502"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.body);
        CVMFixture f;
        f.Start(Program("", c.body));
        f.RunToHalt();
        EXPECT_EQ(f.Stack(), c.stack);
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{c.text});
    }
}

TEST(StackInstructions, PageDecReleasesTheLastReference) {
    CVMFixture f;
    // The page is made with one reference, so a single PageDec frees it. The global still holds
    // the old number, but as an int it is not released again when main ends.
    f.Start(Program("global int s\n", " PushGlobalPage\n Push 0\n Ref 1\n PageDec\n"));
    CPageTable& table = f.Vm().GetPageTable();
    const int32_t page = table.CreateStringPage("gone");
    SetGlobal(f, 0, page);
    f.RunToHalt();
    EXPECT_FALSE(table.Exists(page));
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
}

}  // namespace
