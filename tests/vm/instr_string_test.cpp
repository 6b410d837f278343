/*
 * Runs short programs of string instructions and checks the texts, page counts and reports they
 * leave. Strings travel on the stack as page numbers, so many checks are about ownership: which
 * operand an instruction releases and which it leaves. Counts are measured against
 * PagesAfterAnEmptyRun; a run halted by an error holds one page more, since main's local page is
 * still there. GiveGlobalString hands a variable its page between Start and RunToHalt. The end of
 * main releases that page, so a test that reads it afterwards must take a reference with AddRef
 * before the run.
 */
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "vm/heap/delegate_page.h"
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
using vmtest::Literal;

std::string Error(const char* name, const std::string& text) { return "【 " + std::string(name) + " 】命令\n" + text; }

// The pages a machine holds once main has ended having made none.
int32_t PagesAfterAnEmptyRun() {
    // Measured once and kept for later calls. The first call can come while a test's own fixture
    // is alive, so two machines must be able to exist side by side.
    static const int32_t pages = [] {
        CVMFixture f;
        f.Start(Program("", ""));
        f.RunToHalt();
        return f.Vm().GetPageTable().CountPages();
    }();
    return pages;
}

std::string TextOf(CVMFixture& f, int32_t page) {
    const CStringPage* strings = f.Vm().GetPageTable().GetStringPage(page);
    // ASSERT_NE cannot be used in a function that returns a value. The failure is recorded here,
    // and the placeholder text returned below lets the caller's comparison go on without
    // dereferencing null.
    EXPECT_NE(strings, nullptr) << "page " << page;
    return strings && strings->Get() ? strings->Get() : "<none>";
}

// Gives global `slot` a string page of its own holding the text.
int32_t GiveGlobalString(CVMFixture& f, int32_t slot, const std::string& text) {
    CPageTable& table = f.Vm().GetPageTable();
    const int32_t page = table.CreateStringPage(text);
    // The new page's one reference passes to the variable; nothing more is counted here. A string
    // global gives it up when main ends.
    EXPECT_TRUE(table.SetVariable(table.GetGlobalPageNumber(), slot, page));
    return page;
}

// ---- making strings

TEST(StringInstructions, NewStringCopiesTheTableEntryOrReportsAMissingOne) {
    {
        CVMFixture f;
        f.Start(Program("", " NewString \"abc\"\n NewString \"\"\n NewString \"abc\"\n"));
        f.RunToHalt();
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
        const std::vector<int32_t> stack = f.Stack();
        ASSERT_EQ(stack.size(), 3u);
        EXPECT_EQ(TextOf(f, stack[0]), "abc");
        EXPECT_EQ(TextOf(f, stack[1]), "");
        // Each use of the same entry gets a page of its own.
        EXPECT_NE(stack[0], stack[2]);
        EXPECT_EQ(TextOf(f, stack[2]), "abc");
    }
    struct SCase {
        const char* globals;
        // Valid numbers run from 0 to the table size less one, so with two strings the 2 is the
        // first bad one.
        int32_t number;
    };
    // The table size, a negative number, and a file with no strings at all.
    const SCase cases[] = {{"string \"a\"\nstring \"b\"\n", 2}, {"string \"a\"\n", -1}, {"", 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.number);
        CVMFixture f;
        f.Start(Program(c.globals, " NewString " + std::to_string(c.number) + "\n"));
        f.RunToHalt();
        EXPECT_EQ(f.dialogs.Texts(), (std::vector<std::string>{Error(
                                         "NewString", "存在不字符串数据です\n字符串编号 = " + std::to_string(c.number))}));
        // The instruction still pushes a page, with an empty text.
        ASSERT_EQ(f.Stack().size(), 1u);
        EXPECT_EQ(TextOf(f, f.Stack()[0]), "");
    }
}

// ---- comparisons

TEST(StringInstructions, ComparisonsOrderUnsignedBytesThenLength) {
    // The first differing byte decides, and length counts only when one text begins the other:
    // "ab" comes before "abc", but "b" after it. In "a\xFF" against "a\x01" the second bytes are
    // 255 and 1, so StringLess gives 0; as a signed char 0xFF would be -1 and reverse the answer.
    struct SCase {
        std::string left;
        const char* op;
        std::string right;
        int32_t result;
    };
    const SCase cases[] = {
        {"ab", "StringLess", "abc", 1},
        {"abc", "StringLess", "ab", 0},
        {"b", "StringGreater", "abc", 1},
        {"", "StringLess", "a", 1},
        {"", "StringEqual", "", 1},
        {"abc", "StringEqual", "abc", 1},
        {"abc", "StringEqual", "abd", 0},
        {"abc", "StringNotEqual", "abd", 1},
        {"abc", "StringNotEqual", "abc", 0},
        {"abc", "StringLessEqual", "abc", 1},
        {"abd", "StringLessEqual", "abc", 0},
        {"abc", "StringGreaterEqual", "abc", 1},
        {"abc", "StringGreaterEqual", "abd", 0},
        // Bytes from 0x80 on come after every ASCII byte.
        {"\x80", "StringGreater", "z", 1},
        {"\xB0\xA1", "StringGreater", "\x7F\x7F\x7F", 1},
        {"a\xFF", "StringLess", "a\x01", 0},
        {"\xB0\xA1", "StringLess", "\xB0\xA2", 1},
        {"\xC4\xE3", "StringEqual", "\xC4\xE3", 1},
    };
    std::string body;
    // One program runs the whole table. Each comparison takes two pages and leaves one word, so
    // result i sits at stack position i.
    for (const SCase& c : cases)
        body += " NewString " + Literal(c.left) + "\n NewString " + Literal(c.right) + "\n " + c.op + "\n";
    CVMFixture f;
    f.Start(Program("", body));
    f.RunToHalt();
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    const std::vector<int32_t> stack = f.Stack();
    ASSERT_EQ(stack.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(stack[i], cases[i].result) << Literal(cases[i].left) << " " << cases[i].op << " "
                                             << Literal(cases[i].right);
    // Both operands are consumed.
    EXPECT_EQ(f.Vm().GetPageTable().CountPages(), PagesAfterAnEmptyRun());
}

TEST(StringInstructions, ComparisonFailuresAreReportedAsStringRelation) {
    struct SCase {
        const char* name;
        const char* body;
        std::string text;
        std::vector<int32_t> stack;
    };
    // The comparisons report under the shared name StringRelation and still push a result. With
    // one temporary as both, the string is page 2, after the global and local pages. It is
    // released as the right operand, the left lookup fails and reads as empty, and the empty text
    // against "a" gives 0.
    const SCase cases[] = {
        // A missing operand reads as the empty text.
        {"missing left", " Push 999\n NewString \"\"\n StringEqual\n",
         Error("StringRelation", "字符串页の获取に失敗しました\n页编号 = 999"), {1}},
        {"missing right", " NewString \"a\"\n Push 998\n StringGreater\n",
         Error("StringRelation", "字符串页の获取に失敗しました\n页编号 = 998"), {1}},
        // The right operand is released before the left one is taken: one
        // temporary given as both is gone by then.
        {"one temporary as both", " NewString \"a\"\n Duplicate 1\n StringEqual\n",
         Error("StringRelation", "字符串页の获取に失敗しました\n页编号 = 2"), {0}},
        {"empty stack", " StringLess\n", Error("StringRelation", "值スタックが空の状态でポップしようとしました"), {0}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVMFixture f;
        f.Start(Program("", c.body));
        f.RunToHalt();
        ASSERT_FALSE(f.dialogs.Texts().empty());
        EXPECT_EQ(f.dialogs.Texts()[0], c.text);
        EXPECT_EQ(f.Stack(), c.stack);
        EXPECT_EQ(f.Vm().GetPageTable().CountPages(), PagesAfterAnEmptyRun() + 1);  // main's local page
    }
}

TEST(StringInstructions, ASharedPageComparedWithItselfLosesOneReferencePerOperand) {
    CVMFixture f;
    // Ref pushes the page number without counting it, so the page starts at 1. The two Duplicate
    // and PageInc pairs raise it to 3, the last Duplicate makes the second operand, and
    // StringEqual releases both: 3 - 2 = 1. Without the increments the first release would free
    // the variable's page.
    f.Start(Program("global string s\n", R"(
    PushGlobalPage
    Push 0
    Ref 1
    Duplicate 1
    PageInc
    Duplicate 1
    PageInc
    Duplicate 1
    StringEqual
)"));
    const int32_t page = GiveGlobalString(f, 0, "same");
    f.RunToHalt();
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    EXPECT_EQ(f.Stack(), std::vector<int32_t>{1});
    // Back to the variable's one reference, which the end of main dropped.
    EXPECT_FALSE(f.Vm().GetPageTable().Exists(page));
    EXPECT_EQ(f.Vm().GetPageTable().CountPages(), PagesAfterAnEmptyRun());
}

// ---- joining and assigning

TEST(StringInstructions, StringPlusAppendsIntoTheLeftPage) {
    CVMFixture f;
    // The right page is released and its text joins the left page, which stays as the result, so
    // three joins leave a single page. The raw string passes \xB0\xA1 on as written; the assembler
    // turns the escapes into bytes.
    f.Start(Program("", R"(
    NewString "ab"
    NewString "cd"
    StringPlus
    NewString ""
    StringPlus
    NewString "\xB0\xA1"
    StringPlus
)"));
    f.RunToHalt();
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    ASSERT_EQ(f.Stack().size(), 1u);
    EXPECT_EQ(TextOf(f, f.Stack()[0]), "abcd\xB0\xA1");
    EXPECT_EQ(f.Vm().GetPageTable().CountPages(), PagesAfterAnEmptyRun() + 1);
}

TEST(StringInstructions, StringPlusFailuresKeepTheLeftWord) {
    struct SCase {
        const char* name;
        const char* body;
        std::string text;
        std::vector<int32_t> stack;
        int32_t pagesLeft;  // beyond main's local page
    };
    // After a failure the left word is still the result, even if its page is missing or gone, as
    // with 999 and 2. With only one operand, "ab" is taken as the right one and released; there is
    // no left word, so -1 is pushed.
    const SCase cases[] = {
        {"missing left", " Push 999\n NewString \"x\"\n StringPlus\n",
         Error("StringPlus", "字符串页の获取に失敗しました\n页编号 = 999"), {999}, 0},
        {"one temporary as both", " NewString \"ab\"\n Duplicate 1\n StringPlus\n",
         Error("StringPlus", "字符串页の获取に失敗しました\n页编号 = 2"), {2}, 0},
        {"only one operand", " NewString \"ab\"\n StringPlus\n",
         Error("StringPlus", "值スタックが空の状态でポップしようとしました"), {-1}, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVMFixture f;
        f.Start(Program("", c.body));
        f.RunToHalt();
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{c.text});
        EXPECT_EQ(f.Stack(), c.stack);
        EXPECT_EQ(f.Vm().GetPageTable().CountPages(), PagesAfterAnEmptyRun() + 1 + c.pagesLeft);
    }

    // With a second reference the page survives being the right operand and
    // is appended to itself.
    CVMFixture f;
    // Page 2 is on the stack three times with a count of 1. PageInc takes one word and makes the
    // count 2, StringPlus releases the right operand, back to 1, and the left page still exists to
    // receive its own text.
    f.Start(Program("", " NewString \"ab\"\n Duplicate 1\n Duplicate 1\n PageInc\n StringPlus\n"));
    f.RunToHalt();
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    ASSERT_EQ(f.Stack().size(), 1u);
    EXPECT_EQ(TextOf(f, f.Stack()[0]), "abab");
    EXPECT_EQ(f.Vm().GetPageTable().GetPage(f.Stack()[0])->GetRefCount(), 1);
}

TEST(StringInstructions, StringAssignCopiesIntoTheVariablesPage) {
    CVMFixture f;
    // StringAssign copies the text into the page the variable already has and leaves the source on
    // the stack. The second half assigns t to itself: source and target are the same page, and the
    // text must survive the copy.
    f.Start(Program("global string s\nglobal string t\n", R"(
    PushGlobalPage
    Push 0
    NewString "ab"
    StringAssign
    PushGlobalPage
    Push 1
    PushGlobalPage
    Push 1
    Ref 1
    StringAssign
)"));
    const int32_t s = GiveGlobalString(f, 0, "hello");
    const int32_t t = GiveGlobalString(f, 1, "self");
    CPageTable& table = f.Vm().GetPageTable();
    table.AddRef(s);  // kept past the end of main
    table.AddRef(t);
    f.RunToHalt();
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    const std::vector<int32_t> stack = f.Stack();
    ASSERT_EQ(stack.size(), 2u);
    // The source is the expression's value and stays alive.
    EXPECT_EQ(TextOf(f, stack[0]), "ab");
    EXPECT_EQ(stack[1], t);
    EXPECT_EQ(TextOf(f, s), "ab");
    EXPECT_EQ(TextOf(f, t), "self");
    // The variable's buffer does not shrink for a shorter text.
    EXPECT_EQ(table.GetStringPage(s)->GetByteSize(), 6);
    // Both sizes count the closing zero byte: "hello" made the buffer 5 + 1 = 6 bytes, and "ab"
    // uses 2 + 1 = 3 of them.
    EXPECT_EQ(table.GetStringPage(s)->GetDataSize(), 3);
}

TEST(StringInstructions, StringPlusAssignLeavesACopyOfTheNewText) {
    CVMFixture f;
    // The variable goes from "ab" to "abcd" and then "abcdef". Each append leaves a page of its
    // own with the text at that moment, so the first result still reads "abcd", and PageDec on the
    // second takes no reference from the variable.
    f.Start(Program("global string s\n", R"(
    PushGlobalPage
    Push 0
    NewString "cd"
    StringPlusAssign
    PushGlobalPage
    Push 0
    NewString "ef"
    StringPlusAssign
    PageDec
)"));
    const int32_t s = GiveGlobalString(f, 0, "ab");
    f.Vm().GetPageTable().AddRef(s);  // kept past the end of main
    f.RunToHalt();
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    ASSERT_EQ(f.Stack().size(), 1u);
    const int32_t copy = f.Stack()[0];
    EXPECT_NE(copy, s);
    EXPECT_EQ(TextOf(f, copy), "abcd");
    // Releasing the second expression's value left the variable as it was.
    EXPECT_EQ(TextOf(f, s), "abcdef");
    // The variable's page and the one copy on the stack; every right operand
    // is gone.
    EXPECT_EQ(f.Vm().GetPageTable().CountPages(), PagesAfterAnEmptyRun() + 2);
}

TEST(StringInstructions, AssignmentFailuresNameThePageAndLeaveTheVariable) {
    struct SCase {
        const char* name;
        const char* body;
        std::string text;
        std::vector<int32_t> stack;  // empty: one page, the source
        int32_t pagesLeft;           // beyond main's local page and the variable's page
    };
    // StringAssign leaves its source on the stack whether or not the copy worked, so the program
    // still has to release it. StringPlusAssign has no copy to give after a failure and pushes -1
    // instead.
    const SCase cases[] = {
        {"assign: slot out of range", " PushGlobalPage\n Push 5\n NewString \"x\"\n StringAssign\n",
         Error("StringAssign", "範囲外アクセス错误\n(Page = 0, Index = 5)\n要素数 = 2"), {}, 1},
        {"assign: missing source", " PushGlobalPage\n Push 0\n Push 999\n StringAssign\n",
         Error("StringAssign", "字符串页の获取に失敗しました\n页编号 = 999"), {999}, 0},
        // Global 1 has never been given a page.
        {"assign: missing target", " PushGlobalPage\n Push 1\n NewString \"x\"\n StringAssign\n",
         Error("StringAssign", "字符串页の获取に失敗しました\n页编号 = -1"), {}, 1},
        // The right operand is consumed all the same.
        {"plus assign: slot out of range", " PushGlobalPage\n Push 3\n NewString \"x\"\n StringPlusAssign\n",
         Error("StringPlusAssign", "範囲外アクセス错误\n(Page = 0, Index = 3)\n要素数 = 2"), {-1}, 0},
        {"plus assign: missing variable page", " PushGlobalPage\n Push 1\n NewString \"x\"\n StringPlusAssign\n",
         Error("StringPlusAssign", "字符串页の获取に失敗しました\n页编号 = -1"), {-1}, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVMFixture f;
        f.Start(Program("global string s\nglobal string t\n", c.body));
        const int32_t s = GiveGlobalString(f, 0, "old");
        f.RunToHalt();
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{c.text});
        // An empty list does not mean an empty stack here: the one word left is checked by its
        // text, not by its page number.
        if (c.stack.empty()) {
            ASSERT_EQ(f.Stack().size(), 1u);
            EXPECT_EQ(TextOf(f, f.Stack()[0]), "x");
        } else {
            EXPECT_EQ(f.Stack(), c.stack);
        }
        EXPECT_EQ(TextOf(f, s), "old");
        EXPECT_EQ(f.Vm().GetPageTable().CountPages(), PagesAfterAnEmptyRun() + 2 + c.pagesLeft);
    }
}

// ---- characters

TEST(StringInstructions, CharRefCountsCharactersNotBytes) {
    // A lead byte and its trail byte form one character: 0xB0, 0xA1 gives 0xB0A1. The sample text
    // has five bytes but three characters, so index 2 starts at byte 3. Past the end the result is
    // 0, while a negative index reads the first character. A single byte is not sign-extended, so
    // 0xFF gives 255.
    struct SCase {
        std::string text;
        int32_t index;
        int32_t result;
    };
    const SCase cases[] = {
        {"\xB0\xA1x\xC4\xE3", 0, 0xB0A1},
        {"\xB0\xA1x\xC4\xE3", 1, 'x'},
        {"\xB0\xA1x\xC4\xE3", 2, 0xC4E3},
        {"\xB0\xA1x\xC4\xE3", 3, 0},
        {"\xB0\xA1x\xC4\xE3", 100, 0},
        {"\xB0\xA1x\xC4\xE3", -1, 0xB0A1},
        // A lead byte with no trail byte ends the text.
        {"a\xB0", 1, 0},
        {"", 0, 0},
        // Bytes outside the lead range are characters of their own.
        {"\x80\xFF", 1, 0xFF},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(Literal(c.text) + "[" + std::to_string(c.index) + "]");
        CVMFixture f;
        f.Start(Program("global string s\n",
                        " PushGlobalPage\n Push 0\n Ref 1\n Push " + std::to_string(c.index) + "\n CharRef\n"));
        GiveGlobalString(f, 0, c.text);
        f.RunToHalt();
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
        EXPECT_EQ(f.Stack(), std::vector<int32_t>{c.result});
    }

    CVMFixture f;
    f.Start(Program("", " Push 999\n Push 0\n CharRef\n"));
    f.RunToHalt();
    EXPECT_EQ(f.dialogs.Texts(), (std::vector<std::string>{Error("CharRef", "字符串页の获取に失敗しました\n页编号 = 999")}));
    EXPECT_EQ(f.Stack(), std::vector<int32_t>{0});
}

TEST(StringInstructions, CharAssignResizesTheTextByTheCharactersWidth) {
    // The new character may be wider or narrower than the old one, and the rest of the text moves
    // with it: 0xB0A1 over the "a" of "ax" grows the text from 2 bytes to 3. The code 0x10043 is
    // cut to 0x43, "C". Unlike in CharRef, index -1 does not mean the first character.
    struct SCase {
        std::string text;
        int32_t index;
        int32_t code;
        std::string result;
    };
    const SCase cases[] = {
        {"\xB0\xA1x", 0, 0x41, "Ax"},
        {"ax", 0, 0xB0A1, "\xB0\xA1x"},
        {"ax", 1, 0x42, "aB"},
        {"a\xB0\xA1", 1, 0xC4E3, "a\xC4\xE3"},
        {"\xB0\xA1\xC4\xE3", 1, 0x7A, "\xB0\xA1z"},
        // Only the low 16 bits count.
        {"ax", 1, 0x10043, "aC"},
        // At or past the end, or before the start: nothing changes.
        {"ax", 2, 0x41, "ax"},
        {"ax", 7, 0xB0A1, "ax"},
        {"ax", -1, 0x41, "ax"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(Literal(c.text) + "[" + std::to_string(c.index) + "] = " + std::to_string(c.code));
        CVMFixture f;
        f.Start(Program("global string s\n", " PushGlobalPage\n Push 0\n Ref 1\n Push " + std::to_string(c.index) +
                                                 "\n Push " + std::to_string(c.code) + "\n CharAssign\n"));
        const int32_t page = GiveGlobalString(f, 0, c.text);
        f.Vm().GetPageTable().AddRef(page);  // kept past the end of main
        f.RunToHalt();
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
        // The expression's value is the word as pushed, not the 16 bits that were stored: 0x10043
        // comes back whole.
        EXPECT_EQ(f.Stack(), std::vector<int32_t>{c.code});
        EXPECT_EQ(TextOf(f, page), c.result);
    }

    CVMFixture f;
    f.Start(Program("", " Push 999\n Push 0\n Push 65\n CharAssign\n"));
    f.RunToHalt();
    EXPECT_EQ(f.dialogs.Texts(),
              (std::vector<std::string>{Error("CharAssign", "字符串页の获取に失敗しました\n页编号 = 999")}));
    EXPECT_EQ(f.Stack(), std::vector<int32_t>{65});
}

// ---- values into text

TEST(StringInstructions, StringModulusFillsOneSpecificationPerArgument) {
    struct SCase {
        const char* name;
        const char* body;  // leaves one page
        std::string text;
    };
    // The operand gives the argument's kind: 2 and 48 for int, 3 for float, 4 for a string page.
    // One instruction fills the first open specification and leaves the rest for the next, so
    // "%d/%d" becomes "5/%d" and then "5/7". A star uses up an argument too: 4 sets the width and
    // 7 is printed in it. As 0.25 is exact in binary, %.1f meets a tie, and the even 0.2 is
    // expected.
    const SCase cases[] = {
        {"int", " NewString \"%d\"\n Push 42\n StringModulus 2\n", "42"},
        {"kind 48 is an int", " NewString \"%05d\"\n Push -42\n StringModulus 48\n", "-0042"},
        {"float", " NewString \"%.2f\"\n Push 1.5\n StringModulus 3\n", "1.50"},
        {"string", " NewString \"[%5s]\"\n NewString \"ab\"\n StringModulus 4\n", "[   ab]"},
        {"full width", " NewString \"%D\"\n Push 12\n StringModulus 2\n", "\xA3\xB1\xA3\xB2"},
        {"one of two", " NewString \"%d/%d\"\n Push 5\n StringModulus 2\n", "5/%d"},
        {"chained", " NewString \"%d/%d\"\n Push 5\n StringModulus 2\n Push 7\n StringModulus 2\n", "5/7"},
        {"chained kinds", " NewString \"%s=%.1f\"\n NewString \"x\"\n StringModulus 4\n Push 0.25\n StringModulus 3\n",
         "x=0.2"},
        {"star width", " NewString \"%*d|\"\n Push 4\n StringModulus 2\n Push 7\n StringModulus 48\n", "   7|"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVMFixture f;
        f.Start(Program("", c.body));
        f.RunToHalt();
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
        ASSERT_EQ(f.Stack().size(), 1u);
        EXPECT_EQ(TextOf(f, f.Stack()[0]), c.text);
        // Every format and string argument was consumed.
        EXPECT_EQ(f.Vm().GetPageTable().CountPages(), PagesAfterAnEmptyRun() + 1);
    }
}

TEST(StringInstructions, StringModulusOfAnUnknownKindPopsNothing) {
    CVMFixture f;
    f.Start(Program("", " NewString \"%d\"\n Push 42\n StringModulus 5\n"));
    f.RunToHalt();
    EXPECT_EQ(f.dialogs.Texts(), (std::vector<std::string>{Error("StringModulus", "未対応の型です\n型编号 = 5")}));
    const std::vector<int32_t> stack = f.Stack();
    // An unknown kind is refused before anything is popped. The format and 42 stay where they
    // were, and an empty result page is pushed on top: three words.
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(TextOf(f, stack[0]), "%d");
    EXPECT_EQ(stack[1], 42);
    EXPECT_EQ(TextOf(f, stack[2]), "");
}

TEST(StringInstructions, ToStringByTypeCode) {
    struct SCase {
        // The raw stack word. A float goes in as its bits, so 1.5f is pushed as the integer
        // 1069547520, and -0.0f keeps its sign.
        int32_t word;
        int32_t code;
        std::string text;
    };
    // Code 1 makes a character of one or two bytes, with an empty text for 0. Codes 10, 11 and 47
    // print an int, a float and a bool, where 2 counts as true just like 1.
    const SCase cases[] = {
        {65, 1, "A"},
        {0x82A0, 1, "\x82\xA0"},
        {0, 1, ""},
        {-7, 10, "-7"},
        {std::bit_cast<int32_t>(1.5f), 11, "1.500000"},
        {std::bit_cast<int32_t>(-0.0f), 11, "-0.000000"},
        {2, 47, "true"},
        {0, 47, "false"},
    };
    std::string body;
    for (const SCase& c : cases)
        body += " Push " + std::to_string(c.word) + "\n ToString " + std::to_string(c.code) + "\n";
    CVMFixture f;
    f.Start(Program("", body));
    f.RunToHalt();
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    const std::vector<int32_t> stack = f.Stack();
    ASSERT_EQ(stack.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(TextOf(f, stack[i]), cases[i].text) << cases[i].word << " as " << cases[i].code;
}

TEST(StringInstructions, ToStringOfADelegateNamesItsFunctions) {
    const std::string functions = "function void f()\n Return\nend\nfunction void g()\n Return\nend\n";
    CVMFixture f;
    // After main, so that neither is function 0, which a delegate cannot hold.
    f.Start(Program("global int d\n", " PushGlobalPage\n Push 0\n Ref 1\n ToString 63\n") + functions);
    // The global is an int holding a delegate page, so the end of main leaves the page alone and
    // it can be checked after the halt.
    CPageTable& table = f.Vm().GetPageTable();
    const int32_t delegate = table.CreateDelegatePage();
    // Added in the reverse of their order in the source, so that "g, f" shows the names come out
    // in the order of adding.
    for (const char* name : {"g", "f"}) {
        const SFunction* function = f.Vm().GetAinFile().FindFunction(name);
        ASSERT_NE(function, nullptr);
        ASSERT_TRUE(table.GetDelegatePage(delegate)->Add(-1, function->number));
    }
    ASSERT_TRUE(table.SetVariable(table.GetGlobalPageNumber(), 0, delegate));
    f.RunToHalt();
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    ASSERT_EQ(f.Stack().size(), 1u);
    EXPECT_EQ(TextOf(f, f.Stack()[0]), "g, f");
    // The delegate is read, not consumed.
    EXPECT_TRUE(table.Exists(delegate));
}

TEST(StringInstructions, ToStringFailuresStillPushAPage) {
    struct SCase {
        const char* body;
        std::string text;
        size_t words;  // left on the stack, the new page included
    };
    // With code 63 the bad page number is popped and the new page takes its place, one word. With
    // code 12 the 5 stays below the new page, two words.
    const SCase cases[] = {
        {" Push 999\n ToString 63\n", Error("ToString", "delegate页の获取に失敗しました\n页编号 = 999"), 1},
        // An unknown code pops nothing.
        {" Push 5\n ToString 12\n", Error("ToString", "未対応の型です\n型编号 = 12"), 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.body);
        CVMFixture f;
        f.Start(Program("", c.body));
        f.RunToHalt();
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{c.text});
        ASSERT_EQ(f.Stack().size(), c.words);
        EXPECT_EQ(TextOf(f, f.Stack().back()), "");
    }
}

// ---- temporaries in the steady state

// A loop of string expressions whose every temporary is consumed or dropped.
std::string ExpressionLoop(int iterations) {
    // Global 0 counts the passes, and the loop ends when it reaches the number spliced in below.
    // The first half joins two literals and the counter's text, compares the result and drops the
    // answer. The second half formats the counter and appends the text to global 1. PageDec then
    // releases the copy StringPlusAssign leaves; without it a page would stay behind on every
    // pass.
    return Program("global int i\nglobal string s\n", R"(
loop:
    PushGlobalPage
    Push 0
    Ref 1
    Push )" + std::to_string(iterations) + R"(
    IntLess
    IfZero done
    NewString "a text longer than any short-string buffer"
    NewString " and its tail, also long enough to need the heap"
    StringPlus
    PushGlobalPage
    Push 0
    Ref 1
    ToString 10
    StringPlus
    NewString "a text longer than any short-string buffer"
    StringLess
    Pop
    PushGlobalPage
    Push 1
    NewString "value %d of a loop that runs for a while"
    PushGlobalPage
    Push 0
    Ref 1
    StringModulus 2
    StringPlusAssign
    PageDec
    PushGlobalPage
    Push 0
    VariableInc
    Jump loop
done:
)");
}

TEST(StringInstructions, TemporariesReusePooledPagesInTheSteadyState) {
    struct SHeap {
        int32_t entries;
        int32_t pooled;
        int32_t variableBytes;
    };
    auto run = [](int iterations) {
        CVMFixture f;
        f.Start(ExpressionLoop(iterations));
        const int32_t s = GiveGlobalString(f, 1, "");
        CPageTable& table = f.Vm().GetPageTable();
        table.AddRef(s);  // kept past the end of main
        f.RunToHalt();
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
        EXPECT_TRUE(f.Stack().empty());
        EXPECT_EQ(table.CountPages(), PagesAfterAnEmptyRun() + 1);
        return SHeap{table.GetEntryCount(), table.GetPooledCount(kPageString),
                     table.GetStringPage(s)->GetDataSize()};
    };
    // Three passes are taken as enough to reach the largest number of temporaries alive at once.
    // From then on released pages should be reused: one page lost per pass would show as 297 more
    // entries after 300 passes.
    const SHeap few = run(3);
    const SHeap many = run(300);
    // No page number and no string page more for a hundred times the work.
    EXPECT_EQ(many.entries, few.entries);
    EXPECT_EQ(many.pooled, few.pooled);
    // The text must have grown, or the equal counts could come from a loop that did no work.
    EXPECT_GT(many.variableBytes, few.variableBytes);
}

}  // namespace
