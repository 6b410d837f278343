/*
 * Checks the heap's value routines, which initialise, copy and release values described by a type
 * and laid out in 32-bit words. A word holds plain data, the number of a page in the fixture's
 * table, or an optional's empty flag; -1 stands for no page. Tests set up words and pages by hand,
 * call a routine, then look at the words, the reference counts and which pages still exist. Each
 * test builds its own CHeapFixture, so numbers from one test mean nothing in another. The first
 * tests cover a page's slots and raw memory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vm/heap/array_page.h"
#include "vm/heap/delegate_page.h"
#include "vm/heap/heap_fixture.h"
#include "vm/heap/page.h"
#include "vm/heap/string_page.h"
#include "vm/heap/struct_page.h"

namespace {

using namespace vant3vm;
using heaptest::CHeapFixture;
using heaptest::Sub;
using heaptest::T;

// ---- page base

TEST(PageBase, SlotAccessIsBoundedByTheBuffer) {
    CHeapFixture f;
    const int32_t fn = f.AddFunction("F", {{"a", T(kTypeInt)}, {"b", T(kTypeInt)}});
    // A function page has one slot per variable, so two ints give slots 0 and 1.
    CPage* page = f.table.GetPage(f.table.CreateFuncPage(&f.file.functions[fn]));
    EXPECT_EQ(page->GetSlotCount(), 2);
    int32_t value = 0;
    EXPECT_TRUE(page->SetSlot(1, 9));
    EXPECT_TRUE(page->GetSlot(1, value));
    EXPECT_EQ(value, 9);
    // These are the nearest indexes outside 0..1, one on each side, so an off-by-one in either
    // bound shows up.
    for (int32_t bad : {-1, 2}) {
        EXPECT_FALSE(page->GetSlot(bad, value));
        EXPECT_FALSE(page->SetSlot(bad, 1));
    }
}

// The debugger's raw view works on the page's own buffer and goes away with
// retirement.
TEST(PageBase, MemoryViewEditsThePageBuffer) {
    CHeapFixture f;
    const int32_t number = f.table.CreateStringPage("abc");
    CPage* page = f.table.GetPage(number);
    IMemory* view = page->GetMemory();
    EXPECT_EQ(view, page->GetMemory());
    // AddRef and Release both answer 1: the page hands out the same view each time, and Release
    // does not end it, which is why the view is still used below.
    EXPECT_EQ(view->AddRef(), 1);
    EXPECT_EQ(view->Release(), 1);
    // Three characters plus the terminating zero.
    EXPECT_EQ(view->GetSize(), 4);
    view->GetBuffer()[0] = 'x';
    EXPECT_EQ(f.Text(number), "xbc");
    // Growing from 4 to 6 bytes must zero the added bytes; byte 5 is the last of them.
    EXPECT_TRUE(view->Resize(6));
    EXPECT_EQ(view->GetBuffer()[5], 0);
    EXPECT_FALSE(view->Resize(-1));
    EXPECT_FALSE(view->Allocate(-1));
    EXPECT_EQ(view->GetSize(), 0);  // Allocate empties first
    EXPECT_EQ(view->GetBuffer(), nullptr);
    // The failed Allocate left the view usable. The new size is read from the page's buffer, not
    // from the view, to prove that both are the same storage.
    EXPECT_TRUE(view->Allocate(8));
    EXPECT_EQ(page->GetBuffer().GetSize(), 8u);
    view->Clear();
    EXPECT_EQ(page->GetBuffer().GetSize(), 0u);

    // This drops the only reference and retires the page. The table then hands the same page
    // object to the next string, and its view must show the new one-byte buffer of an empty text,
    // with nothing left of the old one.
    f.table.Release(number);
    const int32_t again = f.table.CreateEmptyString();
    ASSERT_EQ(f.table.GetPage(again), page);
    EXPECT_EQ(page->GetMemory()->GetSize(), 1);
}

// ---- InitValue

struct SInitCase {
    const char* name;
    CObjType type;
    bool ok;
    // The length also sets the buffer size of the case, and an expected 77 means that InitValue
    // must not touch that word.
    std::vector<int32_t> words;  // expected; -2 marks a word that must name a new page
    int32_t pageKind;            // kind of that new page, -1 for none
};

TEST(ValueOps, InitValueGivesEachTypeItsInitialValue) {
    const CObjType optInt = Sub(kTypeOptional, T(kTypeInt));
    const SInitCase cases[] = {
        {"int", T(kTypeInt), true, {0}, -1},
        {"float", T(kTypeFloat), true, {0}, -1},
        {"bool", T(kTypeBool), true, {0}, -1},
        {"enum", T(kTypeEnum, 0), true, {0}, -1},
        {"void", T(kTypeVoid), true, {77, 77, 77}, -1},
        {"string", T(kTypeString), true, {-2}, kPageString},
        {"delegate", T(kTypeDelegate, 0), true, {-2}, kPageDelegate},
        {"array", Sub(kTypeArray, T(kTypeInt)), true, {-2}, kPageArray},
        {"struct", T(kTypeStruct, 0), true, {-2}, kPageStruct},
        {"ref int", T(kTypeRefInt), true, {-1, 0}, -1},
        {"ref string", T(kTypeRefString), true, {-1, 77}, -1},
        {"ref struct", T(kTypeRefStruct, 0), true, {-1, 77}, -1},
        {"int&", Sub(kTypeGenericRef, T(kTypeInt)), true, {-1, 0}, -1},
        {"string&", Sub(kTypeGenericRef, T(kTypeString)), true, {-1, 77}, -1},
        {"ref int?", Sub(kTypeRefOptional, T(kTypeInt)), true, {-1, 0}, -1},
        {"int?", optInt, true, {-1, 1, 77}, -1},
        {"int??", Sub(kTypeOptional, optInt), true, {-1, 2, 77}, -1},
        {"string?", Sub(kTypeOptional, T(kTypeString)), true, {-1, 1}, -1},
        {"optional ref int", Sub(kTypeOptional, T(kTypeRefInt)), true, {-1, -1, 1}, -1},
        {"struct by reference slot", T(kTypeStructRef, 0), false, {77}, -1},
        {"native argument", T(kTypeHLLParam), false, {77}, -1},
        {"method", T(kTypeMethod), false, {77}, -1},
        {"optional without words", Sub(kTypeOptional, Sub(kTypeGenericRef, T(kTypeHLLParam))), false, {77}, -1},
    };
    for (const SInitCase& c : cases) {
        // A fresh fixture per case keeps the page count below meaningful, as no page of an earlier
        // case can be counted.
        CHeapFixture f;
        // This becomes struct 0, which the struct row names; without it there would be nothing to
        // make a page from.
        f.AddStruct("S", {{"n", T(kTypeInt)}});
        std::vector<int32_t> words(c.words.size(), 77);
        EXPECT_EQ(InitValue(words.data(), c.type, f.table, false), c.ok) << c.name;
        for (size_t i = 0; i < words.size(); ++i) {
            if (c.words[i] == -2) {
                // An assertion, because the next line dereferences the page.
                ASSERT_NE(f.table.GetPage(words[i]), nullptr) << c.name;
                EXPECT_EQ(f.table.GetPage(words[i])->GetKind(), c.pageKind) << c.name;
            } else {
                EXPECT_EQ(words[i], c.words[i]) << c.name << " word " << i;
            }
        }
        // Refused types are held to this as well: a failing InitValue may not leave a page behind.
        if (c.pageKind < 0) {
            EXPECT_EQ(f.table.CountPages(), 0) << c.name;
        }
    }
    CHeapFixture f;
    EXPECT_FALSE(InitValue(nullptr, T(kTypeInt), f.table, false));
}

TEST(ValueOps, InitValueOfAStringMakesAnEmptyText) {
    CHeapFixture f;
    int32_t word = 0;
    ASSERT_TRUE(InitValue(&word, T(kTypeString), f.table, false));
    EXPECT_EQ(f.Text(word), "");
    CArrayPage* array = nullptr;
    // The nested type tells the two levels apart: the new page's element type must be the inner
    // array of strings, not the string.
    const CObjType arrayType = Sub(kTypeArray, Sub(kTypeArray, T(kTypeString)));
    ASSERT_TRUE(InitValue(&word, arrayType, f.table, false));
    array = f.table.GetArrayPage(word);
    ASSERT_NE(array, nullptr);
    EXPECT_TRUE(array->GetElementType()->Equals(arrayType.subTypes[0]));
    EXPECT_EQ(array->GetCount(), 0);
}

// ---- variable lists

TEST(ValueOps, InitPageVariablesMakesNoPages) {
    CHeapFixture f;
    // A two-word reference fills two entries of a variable list. The unnamed void entry after r
    // stands for its second word, so every entry matches exactly one word.
    f.AddFunction("F", {{"s", T(kTypeString)},
                        {"n", T(kTypeInt)},
                        {"r", T(kTypeRefInt)},
                        {"", T(kTypeVoid)},
                        {"a", Sub(kTypeArray, T(kTypeInt))}});
    memory::CFastMemory slots;
    // The buffer starts empty and is sized by the call: 5 variables of 4 bytes make 20.
    ASSERT_TRUE(InitPageVariables(slots, f.file.functions[0].variables, f.table));
    ASSERT_EQ(slots.GetSize(), 20u);
    const auto* words = reinterpret_cast<const int32_t*>(slots.GetData());
    // The string and the array start as -1 here, where InitValue would have made a page for each.
    // The 0 in the fourth word is r's slot index, written with r and not by the void entry.
    EXPECT_EQ(std::vector<int32_t>(words, words + 5), (std::vector<int32_t>{-1, 0, -1, 0, -1}));
    EXPECT_EQ(f.table.CountPages(), 0);
}

TEST(ValueOps, VariableListsThatDoNotFitAreRefused) {
    CHeapFixture f;
    // A two-word reference as the last variable would write past the buffer.
    f.AddFunction("Tail", {{"n", T(kTypeInt)}, {"r", T(kTypeRefInt)}});
    f.AddFunction("NoValue", {{"x", T(kTypeStructRef, 0)}});
    memory::CFastMemory slots;
    // Two variables make a buffer of two words, but n takes one and r takes two. With a void entry
    // after r, as in the test above, it would fit.
    EXPECT_FALSE(InitPageVariables(slots, f.file.functions[0].variables, f.table));
    // This type has no initial value, so the whole list is refused.
    EXPECT_FALSE(InitPageVariables(slots, f.file.functions[1].variables, f.table));

    // A list longer than the buffer releases nothing.
    f.AddFunction("Two", {{"a", T(kTypeString)}, {"b", T(kTypeString)}});
    const int32_t page = f.table.CreateEmptyString();
    memory::CFastMemory one;
    ASSERT_TRUE(one.Resize(4));
    *reinterpret_cast<int32_t*>(one.GetData()) = page;
    // The list needs 8 bytes and the buffer has 4. The size has to be checked before the first
    // release, or the page in slot 0 would be gone although the call fails.
    EXPECT_FALSE(ReleasePageVariables(one, f.file.functions[2].variables, f.table));
    EXPECT_TRUE(f.table.Exists(page));
}

TEST(ValueOps, ReleasePageVariablesDropsEveryPage) {
    CHeapFixture f;
    f.AddFunction("F", {{"s", T(kTypeString)},
                        {"r", T(kTypeRefString)},
                        {"n", T(kTypeInt)},
                        {"o", Sub(kTypeOptional, T(kTypeString))},
                        {"", T(kTypeVoid)}});
    const int32_t owned = f.table.CreateStringPage("mine");
    const int32_t shared = f.table.CreateStringPage("shared");
    // The second reference lets the page outlive the variable, so the count can be read
    // afterwards.
    f.table.AddRef(shared);
    const int32_t optional = f.table.CreateStringPage("opt");
    memory::CFastMemory slots;
    ASSERT_TRUE(slots.Resize(20));
    // The words follow the list: 5 is a plain int and must not be taken for a page number, and the
    // last 0 is the flag of the optional before it, meaning present.
    const int32_t words[] = {owned, shared, 5, optional, 0};
    std::memcpy(slots.GetData(), words, sizeof(words));
    EXPECT_TRUE(ReleasePageVariables(slots, f.file.functions[0].variables, f.table));
    EXPECT_FALSE(f.table.Exists(owned));
    EXPECT_FALSE(f.table.Exists(optional));
    // Releasing the ref string gave back one of its two references.
    EXPECT_EQ(f.RefCount(shared), 1);
}

// ---- ReleaseValue

TEST(ValueOps, ReleaseValueDropsTheHeldReferenceOnly) {
    CHeapFixture f;
    const int32_t page = f.table.CreateStringPage("x");
    f.table.AddRef(page);
    f.table.AddRef(page);  // count 3

    struct SReleaseCase {
        const char* name;
        CObjType type;
        std::vector<int32_t> words;
        bool ok;
        // The page's count once this row has run. The rows share one page and build on each other,
        // so a row that is moved or added changes the numbers after it.
        int32_t countAfter;
    };
    const CObjType optString = Sub(kTypeOptional, T(kTypeString));
    // From a count of 3, the string row leaves 2, the ref string row 1 and the present optional 0.
    // The others keep the count, even where an empty optional's first word still names the page:
    // the flag decides, not the word. Releasing -1 succeeds as there is nothing to release,
    // whereas 999 and -5 name no page and fail.
    const SReleaseCase cases[] = {
        {"int holding the number", T(kTypeInt), {page}, true, 3},
        {"void", T(kTypeVoid), {page}, true, 3},
        {"string", T(kTypeString), {page}, true, 2},
        {"ref string", T(kTypeRefString), {page}, true, 1},
        {"none", T(kTypeString), {-1}, true, 1},
        {"empty optional", optString, {page, 1}, true, 1},
        {"doubly empty optional", Sub(kTypeOptional, optString), {page, 2}, true, 1},
        {"outer optional holding an empty one", Sub(kTypeOptional, optString), {page, 1}, true, 1},
        {"unknown code", T(kTypeStructRef, 0), {page}, false, 1},
        {"no such page", T(kTypeString), {999}, false, 1},
        {"other negative number", T(kTypeArray), {-5}, false, 1},
        {"present optional", optString, {page, 0}, true, 0},
    };
    for (const SReleaseCase& c : cases) {
        EXPECT_EQ(ReleaseValue(c.words.data(), c.type, f.table), c.ok) << c.name;
        // After the last row the page is retired, and the fixture reports 0 for it.
        EXPECT_EQ(f.RefCount(page), c.countAfter) << c.name;
    }
    EXPECT_FALSE(ReleaseValue(nullptr, T(kTypeInt), f.table));
}

// ---- CopyValue

TEST(ValueOps, CopyValueOfAStringCopiesTheText) {
    CHeapFixture f;
    int32_t a = f.table.CreateStringPage("first");
    int32_t b = f.table.CreateStringPage("second one");
    ASSERT_TRUE(CopyValue(&a, &b, T(kTypeString), f.table));
    EXPECT_NE(a, b);
    EXPECT_EQ(f.Text(a), "second one");
    // A later change to the source must not reach the copy, which shows that the two share no
    // text.
    f.table.GetStringPage(b)->SetText("changed");
    EXPECT_EQ(f.Text(a), "second one");
    // Copying by value moves no references: both pages keep the single one they were created with.
    EXPECT_EQ(f.RefCount(a), 1);
    EXPECT_EQ(f.RefCount(b), 1);

    // Onto itself: nothing changes.
    ASSERT_TRUE(CopyValue(&a, &a, T(kTypeString), f.table));
    EXPECT_EQ(f.Text(a), "second one");

    // A string copy needs a string page on both sides, so -1 fails as source and as destination.
    int32_t missing = -1;
    EXPECT_FALSE(CopyValue(&a, &missing, T(kTypeString), f.table));
    EXPECT_FALSE(CopyValue(&missing, &a, T(kTypeString), f.table));
    int32_t array = f.table.CreateArrayPage(T(kTypeInt));
    EXPECT_FALSE(CopyValue(&a, &array, T(kTypeString), f.table));
    EXPECT_FALSE(CopyValue(nullptr, &a, T(kTypeString), f.table));
    EXPECT_FALSE(CopyValue(&a, nullptr, T(kTypeString), f.table));
}

TEST(ValueOps, CopyValueOfPlainWords) {
    CHeapFixture f;
    for (int32_t code : {kTypeInt, kTypeFloat, kTypeBool, kTypeEnum}) {
        int32_t to = 1;
        // The word is copied bit for bit for all four types; a bool is not reduced to 0 or 1 on
        // the way.
        const int32_t from = 0x40490fdb;
        EXPECT_TRUE(CopyValue(&to, &from, T(code), f.table)) << code;
        EXPECT_EQ(to, from) << code;
    }
    int32_t to = 1;
    const int32_t from = 2;
    // Void has no word to copy, so the call succeeds and leaves the destination alone.
    EXPECT_TRUE(CopyValue(&to, &from, T(kTypeVoid), f.table));
    EXPECT_EQ(to, 1);
    EXPECT_FALSE(CopyValue(&to, &from, T(kTypeStructRef, 0), f.table));
    EXPECT_FALSE(CopyValue(&to, &from, T(kTypeHLLParam), f.table));
}

TEST(ValueOps, CopyValueOfAReferenceCountsTheNewPageFirst) {
    CHeapFixture f;
    const int32_t p = f.table.CreateStringPage("p");
    const int32_t q = f.table.CreateStringPage("q");

    // The destination already holds p (p's only reference): assigning p again
    // must not let p retire in between.
    int32_t destination = p;
    const int32_t same = p;
    // Releasing the old page first would take p from 1 to 0 and retire it just before it is
    // counted again. Counting first goes 1, 2, 1.
    ASSERT_TRUE(CopyValue(&destination, &same, T(kTypeRefString), f.table));
    EXPECT_EQ(f.RefCount(p), 1);
    EXPECT_EQ(f.Text(p), "p");

    // To another page: q counted, p released (and retired).
    const int32_t other = q;
    ASSERT_TRUE(CopyValue(&destination, &other, T(kTypeRefString), f.table));
    EXPECT_EQ(destination, q);
    EXPECT_EQ(f.RefCount(q), 2);
    EXPECT_FALSE(f.table.Exists(p));

    // Two-word references copy the slot index too; none to none counts nothing.
    int32_t slotRef[2] = {q, 4};
    const int32_t source[2] = {-1, 0};
    ASSERT_TRUE(CopyValue(slotRef, source, T(kTypeRefInt), f.table));
    EXPECT_EQ(slotRef[0], -1);
    EXPECT_EQ(slotRef[1], 0);
    EXPECT_EQ(f.RefCount(q), 1);
    ASSERT_TRUE(CopyValue(slotRef, source, T(kTypeRefInt), f.table));

    // A reference to a page that is gone fails.
    const int32_t gone[2] = {p, 0};
    // p was retired above, so its number names no page now.
    EXPECT_FALSE(CopyValue(slotRef, gone, T(kTypeRefInt), f.table));
    // A generic reference whose slot count is unknown copies nothing.
    EXPECT_FALSE(CopyValue(slotRef, source, Sub(kTypeGenericRef, T(kTypeHLLParam)), f.table));
}

TEST(ValueOps, CopyValueOfOptionalsFollowsTheEmptyFlag) {
    CHeapFixture f;
    // Two words: the page of the string, then the flag, 0 for present and 1 for empty.
    const CObjType optString = Sub(kTypeOptional, T(kTypeString));

    // An optional string holding "a" into an empty one: the destination gets
    // a page of its own.
    const int32_t held = f.table.CreateStringPage("a");
    const int32_t full[2] = {held, 0};
    int32_t destination[2] = {-1, 1};
    ASSERT_TRUE(CopyValue(destination, full, optString, f.table));
    EXPECT_EQ(destination[1], 0);
    ASSERT_NE(destination[0], held);
    EXPECT_EQ(f.Text(destination[0]), "a");
    // Remembered to tell below whether a later copy reuses this page or makes another.
    const int32_t made = destination[0];

    // Present into present copies the text into the page already there.
    f.table.GetStringPage(held)->SetText("b");
    ASSERT_TRUE(CopyValue(destination, full, optString, f.table));
    EXPECT_EQ(destination[0], made);
    EXPECT_EQ(f.Text(made), "b");

    // Empty onto it: the page goes, the page word is -1.
    const int32_t empty[2] = {-1, 1};
    ASSERT_TRUE(CopyValue(destination, empty, optString, f.table));
    EXPECT_EQ(destination[0], -1);
    EXPECT_EQ(destination[1], 1);
    EXPECT_FALSE(f.table.Exists(made));
    // Empty onto empty.
    ASSERT_TRUE(CopyValue(destination, empty, optString, f.table));
    EXPECT_EQ(destination[1], 1);
    // Only the source string is left, so none of the copies leaked a page.
    EXPECT_EQ(f.table.CountPages(), 1);
}

TEST(ValueOps, CopyValueOfNestedOptionalsSharesOneFlag) {
    CHeapFixture f;
    const CObjType optInt = Sub(kTypeOptional, T(kTypeInt));
    const CObjType optOptInt = Sub(kTypeOptional, optInt);
    struct SNestedCase {
        const char* name;
        std::vector<int32_t> source;
        std::vector<int32_t> destination;
        std::vector<int32_t> expected;
    };
    // Two nested optionals still take only two words. The flag is 0 for a value, 1 when the outer
    // optional is present and holds an empty one, and 2 when the outer one is empty. Whatever the
    // destination held before, it ends up equal to the source.
    const SNestedCase cases[] = {
        {"value into fully empty", {7, 0}, {-1, 2}, {7, 0}},
        {"value into outer-only", {7, 0}, {-1, 1}, {7, 0}},
        {"outer-only into value", {-1, 1}, {7, 0}, {-1, 1}},
        {"fully empty into value", {-1, 2}, {7, 0}, {-1, 2}},
        {"fully empty into outer-only", {-1, 2}, {-1, 1}, {-1, 2}},
        {"value into value", {8, 0}, {7, 0}, {8, 0}},
    };
    for (const SNestedCase& c : cases) {
        std::vector<int32_t> destination = c.destination;
        EXPECT_TRUE(CopyValue(destination.data(), c.source.data(), optOptInt, f.table)) << c.name;
        EXPECT_EQ(destination, c.expected) << c.name;
    }
    // The int 7 in the value word was neither counted nor released as a page.
    EXPECT_EQ(f.table.CountPages(), 0);
}

// ---- deep copies and destructor order

TEST(ValueOps, ReleasePageVariablesReleasesLastFirst) {
    CHeapFixture f;
    std::vector<std::string> log;
    // The last argument is the number of the method that runs when a page of the struct is
    // released. The hook entries below use the same numbers to log the order.
    const int32_t first = f.AddStruct("First", {}, -1, 1);
    const int32_t second = f.AddStruct("Second", {}, -1, 2);
    f.hook.methods[1] = [&](int32_t) { log.push_back("First"); return true; };
    f.hook.methods[2] = [&](int32_t) { log.push_back("Second"); return true; };
    f.AddFunction("F", {{"a", T(kTypeStruct, first)}, {"b", T(kTypeStruct, second)}});
    memory::CFastMemory slots;
    ASSERT_TRUE(slots.Resize(8));
    const int32_t words[] = {f.table.CreateStructPage(first, false), f.table.CreateStructPage(second, false)};
    std::memcpy(slots.GetData(), words, sizeof(words));
    ASSERT_TRUE(ReleasePageVariables(slots, f.file.functions[0].variables, f.table));
    // b stands last in the list and is released first, the reverse of the variables' order.
    EXPECT_EQ(log, (std::vector<std::string>{"Second", "First"}));
    EXPECT_EQ(f.table.CountPages(), 0);
}

TEST(ValueOps, CopyValueOfPagesHeldByValueIsDeep) {
    CHeapFixture f;
    const int32_t s = f.AddStruct("S", {{"t", T(kTypeString)}});
    f.AddFunction("Unused");  // function 0 is no function to a delegate
    const int32_t fn = f.AddFunction("F");

    int32_t a = f.table.CreateStructPage(s, false);
    int32_t b = f.table.CreateStructPage(s, false);
    f.table.GetStructPage(b)->SetString(0, "from b");
    ASSERT_TRUE(CopyValue(&a, &b, T(kTypeStruct, s), f.table));
    EXPECT_STREQ(f.table.GetStructPage(a)->GetString(0)->GetString(), "from b");
    // Slot 0 holds the number of the string's page. Equal numbers would mean that the structs
    // share one string and that the copy is shallow.
    EXPECT_NE(f.table.GetStructPage(a)->GetData()[0], f.table.GetStructPage(b)->GetData()[0]);

    const CObjType intArray = Sub(kTypeArray, T(kTypeInt));
    int32_t x = f.table.CreateArrayPage(T(kTypeInt));
    int32_t y = f.table.CreateArrayPage(T(kTypeInt));
    ASSERT_TRUE(f.table.GetArrayPage(y)->Alloc(3));
    f.table.GetArrayPage(y)->SetInt(2, 5);
    // x starts with no elements, so the copy has to take over the count as well as the values.
    ASSERT_TRUE(CopyValue(&x, &y, intArray, f.table));
    EXPECT_EQ(f.table.GetArrayPage(x)->GetCount(), 3);
    EXPECT_EQ(*f.table.GetArrayPage(x)->GetIntPointer(2), 5);
    // Onto itself: unchanged, not emptied.
    ASSERT_TRUE(CopyValue(&x, &x, intArray, f.table));
    EXPECT_EQ(f.table.GetArrayPage(x)->GetCount(), 3);

    int32_t d = f.table.CreateDelegatePage();
    int32_t e = f.table.CreateDelegatePage();
    f.table.GetDelegatePage(e)->Add(-1, fn);
    ASSERT_TRUE(CopyValue(&d, &e, T(kTypeDelegate, 0), f.table));
    EXPECT_TRUE(f.table.GetDelegatePage(d)->Exists(-1, fn));
    ASSERT_TRUE(CopyValue(&d, &d, T(kTypeDelegate, 0), f.table));
    // Copying a delegate onto itself may neither empty it nor add its entries a second time.
    EXPECT_EQ(f.table.GetDelegatePage(d)->GetCount(), 1);
}

}  // namespace
