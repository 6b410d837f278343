/*
 * Checks the heap's array page by running operations on it and then looking at contents, page
 * counts, reference counts and captured notices. Arrays are made in a table and named by number,
 * and elements of string, struct or array type hold the number of a page of their own, so a leaked
 * element shows as a wrong page count. The first tests change the shape of an array, the next sort
 * out which accessors an element type admits, then come copies between arrays, and the last ones
 * feed hand-built and saved records to the loader.
 */
#include "vm/heap/array_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "vm/heap/heap_fixture.h"
#include "vm/heap/string_page.h"
#include "vm/heap/struct_page.h"

namespace {

using namespace vant3vm;
using heaptest::CHeapFixture;
using heaptest::CNoticeCapture;
using heaptest::Sub;
using heaptest::T;
using MaybeInts = std::optional<std::vector<int32_t>>;  // nullopt: unallocated

// Not the same as an empty vector: an array without storage reads back as this value, and the
// shape table expects it wherever the last element goes.
const MaybeInts kUnallocated = std::nullopt;

// Without values the page is created but left unallocated. With values, the elements are written
// through ElementAt, so the set-up does not lean on SetInt, which the shape table tests.
int32_t MakeIntArray(CHeapFixture& f, const MaybeInts& values) {
    const int32_t number = f.table.CreateArrayPage(T(kTypeInt));
    CArrayPage* page = f.table.GetArrayPage(number);
    if (values) {
        EXPECT_TRUE(page->Alloc(static_cast<int32_t>(values->size()), false));
        for (size_t i = 0; i < values->size(); ++i) *page->ElementAt(static_cast<int32_t>(i)) = (*values)[i];
    }
    return number;
}

MaybeInts IntsOf(CHeapFixture& f, int32_t number) {
    CArrayPage* page = f.table.GetArrayPage(number);
    if (!page->IsAllocated()) return kUnallocated;
    std::vector<int32_t> values;
    for (int32_t i = 0; i < page->GetCount(); ++i) values.push_back(*page->ElementAt(i));
    return values;
}

std::vector<std::string> TextsOf(CHeapFixture& f, int32_t number) {
    IVMArray* array = f.table.GetArrayPage(number);
    std::vector<std::string> texts;
    for (int32_t i = 0; i < array->GetCount(); ++i) texts.push_back(f.Text(array->GetPageAt(i)));
    return texts;
}

// Alloc gives each element an empty string page before SetString fills it, so an array of n texts
// adds n + 1 pages to the table. The copy tests count on this sum.
int32_t MakeStringArray(CHeapFixture& f, const std::vector<std::string>& texts) {
    const int32_t number = f.table.CreateArrayPage(T(kTypeString));
    IVMArray* array = f.table.GetArrayPage(number);
    EXPECT_TRUE(array->Alloc(static_cast<int32_t>(texts.size())));
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_TRUE(array->SetString(static_cast<int32_t>(i), texts[i].c_str()));
    return number;
}

// ---- shape changes on an int array

struct SIntCase {
    const char* name;
    MaybeInts before;
    std::function<bool(IVMArray&)> operation;
    bool result;
    MaybeInts after;
    // Out-of-range notices expected; the total must equal it too, so a case cannot pass with a
    // notice of another kind.
    int rangeMessages;
};

// Three rules run through the rows. Insert takes 0 up to the count, so on one element 1 appends
// and 3 fails; on an unallocated array the index is ignored. Reaching zero elements, by Erase,
// Resize or Alloc, frees the storage and leaves no empty allocation. A bad index is reported by
// SetInt and SwapElements, while Insert and Erase, and setters of the wrong type, fail without a
// notice.
TEST(ArrayPage, ShapeChangesFollowTheTable) {
    using V = std::vector<int32_t>;
    const SIntCase cases[] = {
        {"Insert(0) on unallocated", kUnallocated, [](IVMArray& a) { return a.Insert(0); }, true, V{0}, 0},
        {"Insert on unallocated ignores the index", kUnallocated, [](IVMArray& a) { return a.Insert(7); }, true, V{0},
         0},
        {"Insert(1) appends", V{5}, [](IVMArray& a) { return a.Insert(1); }, true, V{5, 0}, 0},
        {"Insert(0) moves up", V{5, 6}, [](IVMArray& a) { return a.Insert(0); }, true, V{0, 5, 6}, 0},
        {"Insert(1) in the middle", V{5, 6}, [](IVMArray& a) { return a.Insert(1); }, true, V{5, 0, 6}, 0},
        {"Insert past the end", V{5}, [](IVMArray& a) { return a.Insert(3); }, false, V{5}, 0},
        {"Insert(-1)", V{5}, [](IVMArray& a) { return a.Insert(-1); }, false, V{5}, 0},
        {"Erase the only element frees", V{5}, [](IVMArray& a) { return a.Erase(0); }, true, kUnallocated, 0},
        {"Erase past the end is silent", V{5}, [](IVMArray& a) { return a.Erase(1); }, false, V{5}, 0},
        {"Erase on unallocated", kUnallocated, [](IVMArray& a) { return a.Erase(0); }, false, kUnallocated, 0},
        {"Erase in the middle", V{1, 2, 3}, [](IVMArray& a) { return a.Erase(1); }, true, V{1, 3}, 0},
        {"Erase the last", V{1, 2, 3}, [](IVMArray& a) { return a.Erase(2); }, true, V{1, 2}, 0},
        {"Resize allocates", kUnallocated, [](IVMArray& a) { return a.Resize(3); }, true, V{0, 0, 0}, 0},
        {"Resize(0) on unallocated stays so", kUnallocated, [](IVMArray& a) { return a.Resize(0); }, true,
         kUnallocated, 0},
        {"Resize(0) frees", V{1, 2}, [](IVMArray& a) { return a.Resize(0); }, true, kUnallocated, 0},
        {"Resize(-1) frees", V{1, 2}, [](IVMArray& a) { return a.Resize(-1); }, true, kUnallocated, 0},
        {"Resize down keeps the front", V{1, 2, 3}, [](IVMArray& a) { return a.Resize(1); }, true, V{1}, 0},
        {"Resize up adds initial values", V{1, 2}, [](IVMArray& a) { return a.Resize(4); }, true, V{1, 2, 0, 0}, 0},
        {"Resize to the count", V{1, 2}, [](IVMArray& a) { return a.Resize(2); }, true, V{1, 2}, 0},
        {"Alloc frees first", V{7, 8, 9}, [](IVMArray& a) { return a.Alloc(2); }, true, V{0, 0}, 0},
        {"Alloc(0) leaves unallocated", V{7}, [](IVMArray& a) { return a.Alloc(0); }, true, kUnallocated, 0},
        {"Free", V{7}, [](IVMArray& a) { return a.Free(); }, true, kUnallocated, 0},
        {"Free on unallocated", kUnallocated, [](IVMArray& a) { return a.Free(); }, true, kUnallocated, 0},
        {"SwapElements", V{1, 2, 3}, [](IVMArray& a) { return a.SwapElements(0, 2); }, true, V{3, 2, 1}, 0},
        {"SwapElements out of range", V{1, 2, 3}, [](IVMArray& a) { return a.SwapElements(0, 5); }, false,
         V{1, 2, 3}, 1},
        {"SwapElements below 0", V{1, 2, 3}, [](IVMArray& a) { return a.SwapElements(-1, 0); }, false, V{1, 2, 3}, 1},
        {"SetInt out of range", V{1}, [](IVMArray& a) { return a.SetInt(1, 9); }, false, V{1}, 1},
        {"SetInt", V{1, 2}, [](IVMArray& a) { return a.SetInt(1, 9); }, true, V{1, 9}, 0},
        {"SetFloat on ints is silent", V{1}, [](IVMArray& a) { return a.SetFloat(0, 1.0f); }, false, V{1}, 0},
        {"SetPageAt on ints is silent", V{1}, [](IVMArray& a) { return a.SetPageAt(0, -1); }, false, V{1}, 0},
    };
    for (const SIntCase& c : cases) {
        // A new heap per case, so the page count at the end must be 1: ints hold no pages, and the
        // array page itself survives even when its storage is freed.
        CHeapFixture f;
        CNoticeCapture notices;
        const int32_t array = MakeIntArray(f, c.before);
        EXPECT_EQ(c.operation(*f.table.GetArrayPage(array)), c.result) << c.name;
        EXPECT_EQ(IntsOf(f, array), c.after) << c.name;
        EXPECT_EQ(notices.Count(messages::Id::ArrayPageOutOfRange), c.rangeMessages) << c.name;
        EXPECT_EQ(notices.Total(), c.rangeMessages) << c.name;
        EXPECT_EQ(f.table.CountPages(), 1) << c.name;
    }
}

// Elements that hold pages: every shape change keeps each page owned by
// exactly one element and releases what leaves the array.
TEST(ArrayPage, ShapeChangesReleaseTheElementsThatLeave) {
    CHeapFixture f;
    const int32_t array = f.table.CreateArrayPage(T(kTypeString));
    IVMArray* strings = f.table.GetArrayPage(array);
    ASSERT_TRUE(strings->Resize(3));
    EXPECT_EQ(f.table.CountPages(), 4);
    EXPECT_EQ(TextsOf(f, array), (std::vector<std::string>{"", "", ""}));
    for (int32_t i = 0; i < 3; ++i) strings->SetString(i, std::string(1, char('a' + i)).c_str());

    const int32_t b = strings->GetPageAt(1);
    ASSERT_TRUE(strings->Erase(1));
    EXPECT_EQ(TextsOf(f, array), (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(f.table.Exists(b));

    ASSERT_TRUE(strings->Insert(1));
    EXPECT_EQ(TextsOf(f, array), (std::vector<std::string>{"a", "", "c"}));
    // Inserting shifts c up by one; were its old number left behind in the gap, two elements would
    // own one page and it would be released twice.
    EXPECT_NE(strings->GetPageAt(1), strings->GetPageAt(2));
    EXPECT_EQ(f.table.CountPages(), 4);

    const int32_t c = strings->GetPageAt(2);
    ASSERT_TRUE(strings->Resize(1));
    EXPECT_EQ(TextsOf(f, array), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(f.table.Exists(c));
    EXPECT_EQ(f.table.CountPages(), 2);

    ASSERT_TRUE(strings->Resize(0));
    EXPECT_EQ(strings->GetCount(), 0);
    EXPECT_EQ(f.table.CountPages(), 1);
    ASSERT_TRUE(f.table.Release(array));
    EXPECT_EQ(f.table.CountPages(), 0);
}

// Elements are released last to first, and only once they have left the
// array: destructors that run meanwhile find it already without them.
TEST(ArrayPage, ElementsLeaveBeforeTheyAreReleasedLastFirst) {
    CHeapFixture f;
    // A constructor, so that the destructor is not skipped.
    const int32_t s = f.AddStruct("S", {{"n", T(kTypeInt)}}, 2, 3);
    const int32_t array = f.table.CreateArrayPage(T(kTypeStruct, s));
    std::vector<int32_t> order;
    std::vector<int32_t> countsSeen;
    f.hook.methods[3] = [&](int32_t self) {
        order.push_back(*f.table.GetStructPage(self)->GetIntPointer(0));
        countsSeen.push_back(f.table.GetArrayPage(array)->GetCount());
        return true;
    };
    IVMArray* structs = f.table.GetArrayPage(array);
    ASSERT_TRUE(structs->Alloc(6));
    for (int32_t i = 0; i < 6; ++i) structs->GetStruct(i)->SetInt(0, i);
    // The six structs carry 0 to 5. Shrinking to 4 retires 5 and then 4, both of which see a count
    // of 4; erasing index 1 then retires 1 with a count of 3.
    ASSERT_TRUE(structs->Resize(4));
    ASSERT_TRUE(structs->Erase(1));
    // What remains is 0, 2, 3, retired from the back as 3, 2, 0, and by then the array already
    // counts 0.
    ASSERT_TRUE(structs->Free());
    EXPECT_EQ(order, (std::vector<int32_t>{5, 4, 1, 3, 2, 0}));
    EXPECT_EQ(countsSeen, (std::vector<int32_t>{4, 4, 3, 0, 0, 0}));
    EXPECT_EQ(f.table.CountPages(), 1);
}

// Two structs are complete when the third constructor fails. They, the failed one and the string
// pages inside them must be gone, leaving the array page as the one page in the table.
TEST(ArrayPage, FailedElementInitialisationLeavesNothingBehind) {
    CHeapFixture f;
    const int32_t s = f.AddStruct("S", {{"t", T(kTypeString)}}, 4);
    int calls = 0;
    f.hook.methods[4] = [&](int32_t) { return ++calls < 3; };  // the third constructor fails
    const int32_t array = f.table.CreateArrayPage(T(kTypeStruct, s));
    CArrayPage* structs = f.table.GetArrayPage(array);
    EXPECT_FALSE(static_cast<IVMArray*>(structs)->Alloc(4));
    EXPECT_FALSE(structs->IsAllocated());
    EXPECT_EQ(f.table.CountPages(), 1);
}

// ---- element classes

TEST(ArrayPage, TwoWordReferenceElements) {
    CHeapFixture f;
    CNoticeCapture notices;
    const int32_t array = f.table.CreateArrayPage(T(kTypeRefInt));
    CArrayPage* refs = f.table.GetArrayPage(array);
    ASSERT_TRUE(static_cast<IVMArray*>(refs)->Alloc(3));
    EXPECT_EQ(refs->GetCount(), 3);
    // Three elements of two 32-bit words each, page and slot, give 3 * 2 * 4 = 24 bytes, while the
    // count is in elements.
    EXPECT_EQ(refs->GetBuffer().GetSize(), 24u);
    // The slot word is written on its own; the page word of the same element is still -1 below.
    EXPECT_TRUE(refs->SetRefSlotAt(2, 7));
    EXPECT_EQ(refs->GetRefSlotAt(2), 7);
    EXPECT_EQ(refs->GetRefSlotAt(0), 0);
    EXPECT_EQ(refs->GetPageAt(2), -1);
    EXPECT_EQ(refs->GetIntPointer(0), nullptr);  // ref int is no int
    EXPECT_EQ(notices.Total(), 0);

    // A page stored by number is counted; storing it again keeps the count.
    const int32_t text = f.table.CreateStringPage("x");
    ASSERT_TRUE(refs->SetPageAt(0, text));
    // One reference from creating the string and one from the element.
    EXPECT_EQ(f.RefCount(text), 2);
    ASSERT_TRUE(refs->SetPageAt(0, text));
    EXPECT_EQ(f.RefCount(text), 2);
    EXPECT_FALSE(refs->SetPageAt(1, 999));
    EXPECT_EQ(refs->GetPageAt(1), -1);
    // Storing -1 empties the element and gives back its reference.
    ASSERT_TRUE(refs->SetPageAt(0, -1));
    EXPECT_EQ(f.RefCount(text), 1);
}

TEST(ArrayPage, OptionalElements) {
    CHeapFixture f;
    CNoticeCapture notices;
    const int32_t ints = f.table.CreateArrayPage(Sub(kTypeOptional, T(kTypeInt)));
    IVMArray* optionals = f.table.GetArrayPage(ints);
    ASSERT_TRUE(optionals->Alloc(2));
    EXPECT_EQ(optionals->GetCount(), 2);
    // The flag is 0 for present and 1 for empty, so new elements start out empty.
    EXPECT_EQ(optionals->GetOptionalAt(0), 1);
    // Not null even though the element is empty: the value word exists in either state, and the
    // flag alone tells whether it counts.
    int32_t* value = optionals->GetIntPointer(1);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value, f.table.GetArrayPage(ints)->ElementAt(1));  // the value word
    ASSERT_TRUE(optionals->SetOptionalAt(1, 0));
    EXPECT_EQ(optionals->GetOptionalAt(1), 0);
    EXPECT_EQ(*optionals->GetIntPointer(1), 0);
    EXPECT_FALSE(optionals->SetOptionalAt(1, -3));
    EXPECT_EQ(optionals->GetOptionalAt(1), 0);

    // An optional string gets its page when it becomes present and loses it
    // when it becomes empty.
    const int32_t texts = f.table.CreateArrayPage(Sub(kTypeOptional, T(kTypeString)));
    IVMArray* strings = f.table.GetArrayPage(texts);
    ASSERT_TRUE(strings->Alloc(1));
    EXPECT_EQ(strings->GetString(0), nullptr);
    // Taken after the array exists, so the difference of one is the string page that becoming
    // present creates.
    const int32_t before = f.table.CountPages();
    ASSERT_TRUE(strings->SetOptionalAt(0, 0));
    ASSERT_NE(strings->GetString(0), nullptr);
    EXPECT_EQ(f.table.CountPages(), before + 1);
    const int32_t page = strings->GetPageAt(0);
    ASSERT_TRUE(strings->SetOptionalAt(0, 1));
    EXPECT_FALSE(f.table.Exists(page));
    EXPECT_EQ(strings->GetPageAt(0), -1);
    EXPECT_EQ(strings->GetOptionalAt(0), 1);

    // Nested optionals share one flag: present at every level gives the
    // innermost initial value.
    const int32_t nested = f.table.CreateArrayPage(Sub(kTypeOptional, Sub(kTypeOptional, T(kTypeInt))));
    IVMArray* twice = f.table.GetArrayPage(nested);
    ASSERT_TRUE(twice->Alloc(1));
    // The flag starts at the nesting depth, here 2, and 0 again means present at every level.
    EXPECT_EQ(twice->GetOptionalAt(0), 2);
    ASSERT_TRUE(twice->SetOptionalAt(0, 0));
    EXPECT_EQ(*twice->GetIntPointer(0), 0);

    EXPECT_FALSE(f.table.GetArrayPage(ints)->SetOptionalAt(5, 0));
    EXPECT_FALSE(f.table.GetArrayPage(MakeIntArray(f, std::vector<int32_t>{1}))->SetOptionalAt(0, 0));
    // The whole test gives a single notice, though three calls to SetOptionalAt were refused: a
    // negative flag, an index past the end and an element type that is not optional.
    EXPECT_EQ(notices.Total(), 1);
}

// Expected answers for one element type. The flags say which setters and getters must accept it,
// and several can hold at once: a ref int takes a page number and a slot, a string is a page as
// well as a string.
struct SClassCase {
    const char* name;
    CObjType element;
    bool isInt, isFloat, isPage, isTwoWordRef, isString, isStruct, isArray;
};

TEST(ArrayPage, ElementClassesStepThroughOptionals) {
    CHeapFixture f;
    const int32_t s = f.AddStruct("S", {{"n", T(kTypeInt)}});
    const SClassCase cases[] = {
        {"int", T(kTypeInt), true, false, false, false, false, false, false},
        {"bool", T(kTypeBool), true, false, false, false, false, false, false},
        {"enum", T(kTypeEnum, 0), true, false, false, false, false, false, false},
        {"float", T(kTypeFloat), false, true, false, false, false, false, false},
        {"string", T(kTypeString), false, false, true, false, true, false, false},
        {"struct", T(kTypeStruct, s), false, false, true, false, false, true, false},
        {"array", Sub(kTypeArray, T(kTypeInt)), false, false, true, false, false, false, true},
        {"ref int", T(kTypeRefInt), false, false, true, true, false, false, false},
        {"ref string", T(kTypeRefString), false, false, true, false, true, false, false},
        {"int?", Sub(kTypeOptional, T(kTypeInt)), true, false, false, false, false, false, false},
        {"float??", Sub(kTypeOptional, Sub(kTypeOptional, T(kTypeFloat))), false, true, false, false, false, false,
         false},
        {"int&", CObjType::MakeReference(T(kTypeInt)), false, false, true, true, false, false, false},
        {"string&", CObjType::MakeReference(T(kTypeString)), false, false, true, false, true, false, false},
        {"S&", CObjType::MakeReference(T(kTypeStruct, s)), false, false, true, false, false, true, false},
    };
    for (const SClassCase& c : cases) {
        CNoticeCapture notices;
        const int32_t number = f.table.CreateArrayPage(c.element);
        IVMArray* array = f.table.GetArrayPage(number);
        ASSERT_TRUE(array->Alloc(1)) << c.name;
        EXPECT_EQ(array->SetInt(0, 0), c.isInt) << c.name;
        EXPECT_EQ(array->SetFloat(0, 0.0f), c.isFloat) << c.name;
        EXPECT_EQ(array->SetRefSlotAt(0, 0), c.isTwoWordRef) << c.name;
        // Value elements hold a page the getter can return; references hold
        // none yet but take one.
        const bool holdsPage = array->GetPageAt(0) >= 0;
        // The getters are asked only here because a reference still holding -1 has no page to
        // return.
        if (holdsPage) {
            EXPECT_EQ(array->GetString(0) != nullptr, c.isString) << c.name;
            EXPECT_EQ(array->GetStruct(0) != nullptr, c.isStruct) << c.name;
            EXPECT_EQ(array->GetArray(0) != nullptr, c.isArray) << c.name;
        }
        // Stores back what the element already holds, its own page or -1, so the call tests
        // acceptance without changing who owns a page.
        EXPECT_EQ(array->SetPageAt(0, holdsPage ? array->GetPageAt(0) : -1), c.isPage) << c.name;
        EXPECT_EQ(notices.Total(), 0) << c.name;
        // Releasing the array takes its elements along; with one heap shared by the cases, a page
        // left behind by any of them would upset the final zero.
        f.table.Release(number);
    }
    EXPECT_EQ(f.table.CountPages(), 0);
}

TEST(ArrayPage, TypeQueries) {
    CHeapFixture f;
    const int32_t s = f.AddStruct("Item", {{"n", T(kTypeInt)}});
    struct SCase {
        CObjType element;
        // rank counts the array levels inside the element type, so an array of ints has 0.
        // elementIndex is the struct found beneath those levels, or -1, and typeCode is the
        // outermost code.
        int32_t rank, elementIndex, typeCode;
        const char* structName;
    };
    // With an element type of array of array of int the rank is 2 and the code stays kTypeArray.
    // Types without a struct answer the plain word struct as the name.
    const SCase cases[] = {
        {T(kTypeInt), 0, -1, kTypeInt, "struct"},
        {Sub(kTypeArray, T(kTypeInt)), 1, -1, kTypeArray, "struct"},
        {Sub(kTypeArray, Sub(kTypeArray, T(kTypeInt))), 2, -1, kTypeArray, "struct"},
        {T(kTypeStruct, s), 0, s, kTypeStruct, "Item"},
        {Sub(kTypeArray, T(kTypeStruct, s)), 1, s, kTypeArray, "Item"},
        {CObjType::MakeReference(T(kTypeStruct, s)), 0, s, kTypeRefStruct, "Item"},
    };
    for (const SCase& c : cases) {
        const std::string name = c.element.GetTypeName();
        CArrayPage* array = f.table.GetArrayPage(f.table.CreateArrayPage(c.element));
        EXPECT_EQ(array->GetRank(), c.rank) << name;
        EXPECT_EQ(array->GetElementIndex(), c.elementIndex) << name;
        EXPECT_EQ(array->GetElementTypeCode(), c.typeCode) << name;
        EXPECT_STREQ(array->GetElementStructName(), c.structName) << name;
        EXPECT_TRUE(array->GetElementType()->Equals(c.element)) << name;
        // The elements share one type, so the index plays no part: 123 on an unallocated array
        // returns the same pointer.
        EXPECT_EQ(array->GetVariableType(123), array->GetElementType()) << name;
    }
}

// ---- copies

TEST(ArrayPage, CopyFromIsDeep) {
    CHeapFixture f;
    const int32_t source = MakeStringArray(f, {"a", "b"});
    const int32_t target = MakeStringArray(f, {"old", "old", "old"});
    // Three pages for the source and four for the target make 7. Copying two texts over three
    // leaves 3 + 3 = 6, so the old elements went and the new ones have their own pages.
    const int32_t pagesBefore = f.table.CountPages();
    CArrayPage* to = f.table.GetArrayPage(target);
    ASSERT_TRUE(to->CopyFrom(*f.table.GetArrayPage(source)));
    EXPECT_EQ(TextsOf(f, target), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(f.table.CountPages(), pagesBefore - 1);
    for (int32_t i = 0; i < 2; ++i) EXPECT_NE(to->GetPageAt(i), f.table.GetArrayPage(source)->GetPageAt(i));
    to->SetString(0, "changed");
    EXPECT_EQ(TextsOf(f, source), (std::vector<std::string>{"a", "b"}));

    // Arrays of arrays copy every level.
    const CObjType intArray = Sub(kTypeArray, T(kTypeInt));
    const int32_t outer = f.table.CreateArrayPage(intArray);
    IVMArray* grid = f.table.GetArrayPage(outer);
    ASSERT_TRUE(grid->Alloc(1));
    ASSERT_TRUE(grid->GetArray(0)->Alloc(2));
    grid->GetArray(0)->SetInt(1, 42);
    const int32_t outerCopy = f.table.CreateArrayPage(intArray);
    ASSERT_TRUE(f.table.GetArrayPage(outerCopy)->CopyFrom(*f.table.GetArrayPage(outer)));
    IVMArray* copied = f.table.GetArrayPage(outerCopy);
    EXPECT_NE(copied->GetPageAt(0), grid->GetPageAt(0));
    EXPECT_EQ(*copied->GetArray(0)->GetIntPointer(1), 42);

    // Plain elements, an unallocated source, a different element type.
    const int32_t ints = MakeIntArray(f, std::vector<int32_t>{1, 2, 3});
    const int32_t intCopy = MakeIntArray(f, std::vector<int32_t>{9});
    ASSERT_TRUE(f.table.GetArrayPage(intCopy)->CopyFrom(*f.table.GetArrayPage(ints)));
    EXPECT_EQ(IntsOf(f, intCopy), (std::vector<int32_t>{1, 2, 3}));
    // Copying from an unallocated array succeeds and empties the target, so its three ints are
    // gone.
    ASSERT_TRUE(f.table.GetArrayPage(intCopy)->CopyFrom(*f.table.GetArrayPage(MakeIntArray(f, kUnallocated))));
    EXPECT_EQ(IntsOf(f, intCopy), kUnallocated);
    EXPECT_FALSE(f.table.GetArrayPage(intCopy)->CopyFrom(*f.table.GetArrayPage(source)));
    EXPECT_EQ(IntsOf(f, intCopy), kUnallocated);
    // Copying onto itself: emptying the target first would lose the only data there is.
    ASSERT_TRUE(f.table.GetArrayPage(ints)->CopyFrom(*f.table.GetArrayPage(ints)));
    EXPECT_EQ(IntsOf(f, ints), (std::vector<int32_t>{1, 2, 3}));
}

// The source being an element of the target: emptying the target must not
// retire the source before it has been copied.
TEST(ArrayPage, CopyFromASourceTheTargetHolds) {
    CHeapFixture f;
    // The 0 in kids is the struct's own index, which holds because this is the first struct added
    // to a new heap. Member 0 is the array of kids and member 1 the text.
    const int32_t s = f.AddStruct("Node", {{"kids", Sub(kTypeArray, T(kTypeStruct, 0))}, {"t", T(kTypeString)}});
    const int32_t parent = f.table.CreateStructPage(s, false);
    IVMArray* kids = f.table.GetStructPage(parent)->GetArray(0);
    ASSERT_TRUE(kids->Alloc(1));
    IVMStruct* kid = kids->GetStruct(0);
    kid->SetString(1, "kid");
    ASSERT_TRUE(kid->GetArray(0)->Alloc(2));
    kid->GetArray(0)->GetStruct(1)->SetString(1, "grandchild");

    // parent.kids = parent.kids[0].kids
    CArrayPage* target = f.table.GetArrayPage(f.table.GetStructPage(parent)->GetData()[0]);
    // Both pointers are fetched before the copy. kid is the element that target gives up and
    // source belongs to it, so neither may be used after CopyFrom returns.
    CArrayPage* source = f.table.GetArrayPage(kid->GetData()[0]);
    ASSERT_TRUE(target->CopyFrom(*source));
    ASSERT_EQ(target->GetCount(), 2);
    EXPECT_STREQ(target->GetStruct(1)->GetString(1)->GetString(), "grandchild");
    // Reaching zero shows that keeping the source alive for the copy did not leave an extra
    // reference on it.
    ASSERT_TRUE(f.table.Release(parent));
    EXPECT_EQ(f.table.CountPages(), 0);
}

TEST(ArrayPage, SelectFromCopiesChosenElementsInListOrder) {
    CHeapFixture f;
    const int32_t source = MakeStringArray(f, {"a", "b", "c"});
    const int32_t target = MakeStringArray(f, {"x"});
    CArrayPage* to = f.table.GetArrayPage(target);
    ASSERT_TRUE(to->SelectFrom(*f.table.GetArrayPage(source), {2, 0, 2}));
    EXPECT_EQ(TextsOf(f, target), (std::vector<std::string>{"c", "a", "c"}));
    // Index 2 is listed twice, and each time it yields a copy with a page of its own.
    EXPECT_NE(to->GetPageAt(0), to->GetPageAt(2));
    EXPECT_EQ(f.table.CountPages(), 8);

    // Index 3 is past the last element, so the whole list is refused, the valid 1 included, and
    // the target keeps what it had.
    EXPECT_FALSE(to->SelectFrom(*f.table.GetArrayPage(source), {1, 3}));
    EXPECT_EQ(TextsOf(f, target), (std::vector<std::string>{"c", "a", "c"}));
    EXPECT_FALSE(to->SelectFrom(*f.table.GetArrayPage(MakeIntArray(f, std::vector<int32_t>{1})), {0}));

    // From itself: the result is built before the old elements go.
    ASSERT_TRUE(to->SelectFrom(*to, {1, 1}));
    EXPECT_EQ(TextsOf(f, target), (std::vector<std::string>{"a", "a"}));
    EXPECT_EQ(f.table.CountPages(), 8);  // + the int array, - one string

    // An empty list selects nothing, which counts as success and frees the storage.
    ASSERT_TRUE(to->SelectFrom(*f.table.GetArrayPage(source), {}));
    EXPECT_FALSE(to->IsAllocated());
}

TEST(ArrayPage, SwapExchangesContents) {
    CHeapFixture f;
    const int32_t a = MakeIntArray(f, std::vector<int32_t>{1, 2});
    const int32_t b = MakeIntArray(f, kUnallocated);
    // Contents move between the pages while the page numbers stay, so holders of a and b see them
    // change places.
    ASSERT_TRUE(f.table.GetArrayPage(a)->Swap(*f.table.GetArrayPage(b)));
    EXPECT_EQ(IntsOf(f, a), kUnallocated);
    EXPECT_EQ(IntsOf(f, b), (std::vector<int32_t>{1, 2}));
    // Element types must match, since contents of the other type would be misread through this
    // page.
    EXPECT_FALSE(f.table.GetArrayPage(a)->Swap(*f.table.GetArrayPage(MakeStringArray(f, {"s"}))));
}

// ---- heap image records

std::vector<uint8_t> ArrayRecord(int32_t refCount, const std::vector<int32_t>& typeWords, int32_t allocated,
                                 int32_t byteCount, size_t bytesPresent) {
    // The record is a reference count, the type words, an allocated flag, a byte count and the
    // bytes, with 32-bit integers up to the bytes. byteCount and bytesPresent are separate so that
    // a record can promise more than it holds.
    fileimage::CFileImageMaker image;
    image.WriteInt32(refCount);
    for (const int32_t word : typeWords) image.WriteInt32(word);
    image.WriteInt32(allocated);
    image.WriteInt32(byteCount);
    for (size_t i = 0; i < bytesPresent; ++i) image.WriteUInt8(static_cast<uint32_t>(i));
    return image.GetVector();
}

TEST(ArrayPage, LoadRefusesRecordsThatAreNoArray) {
    const std::vector<int32_t> intType = {kTypeInt, 0};
    const std::vector<int32_t> refIntType = {kTypeRefInt, 0};
    const std::vector<int32_t> voidType = {kTypeVoid, 0};
    struct SCase {
        const char* name;
        std::vector<uint8_t> record;
        bool loads;
        int32_t count;
    };
    // Sizes must divide evenly: an int takes 4 bytes and a ref int 8, so 8 and 16 bytes both give
    // two elements, while 6 leaves 2 bytes over and 12 leaves 4. A slotless type loads only
    // without bytes, and bytes need the allocated flag. A claim of 0x7FFFFFF0 bytes has to fail
    // against the 8 that are present.
    const SCase cases[] = {
        {"two ints", ArrayRecord(1, intType, 1, 8, 8), true, 2},
        {"two refs", ArrayRecord(3, refIntType, 1, 16, 16), true, 2},
        {"unallocated", ArrayRecord(1, intType, 0, 0, 0), true, 0},
        {"unallocated of a slotless type", ArrayRecord(1, voidType, 0, 0, 0), true, 0},
        {"negative byte count reads as none", ArrayRecord(1, intType, 1, -4, 0), true, 0},
        {"slotless type with bytes", ArrayRecord(1, voidType, 1, 8, 8), false, 0},
        {"partial int", ArrayRecord(1, intType, 1, 6, 6), false, 0},
        {"partial ref", ArrayRecord(1, refIntType, 1, 12, 12), false, 0},
        {"bytes while unallocated", ArrayRecord(1, intType, 0, 4, 4), false, 0},
        {"byte count past the end", ArrayRecord(1, intType, 1, 0x7FFFFFF0, 8), false, 0},
        {"short bytes", ArrayRecord(1, intType, 1, 8, 7), false, 0},
        {"reference count 0", ArrayRecord(0, intType, 1, 4, 4), false, 0},
        {"sub-type count that does not fit", ArrayRecord(1, {kTypeInt, 1}, 1, 4, 4), false, 0},
    };
    for (const SCase& c : cases) {
        CHeapFixture f;
        // Built directly on the table and not created through it, so Load is tested apart from the
        // loading of a whole heap.
        CArrayPage page(f.table);
        fileimage::CFileImageAnalyser image(c.record.data(), c.record.size());
        EXPECT_EQ(page.Load(image), c.loads) << c.name;
        if (c.loads) {
            EXPECT_EQ(page.GetCount(), c.count) << c.name;
        }
    }

    // Every truncation of a good record fails.
    const std::vector<uint8_t> good = ArrayRecord(1, intType, 1, 8, 8);
    // The record has 4 + 8 + 4 + 4 + 8 = 28 bytes, so the lengths 0 to 27 cut it inside each field
    // as well as between them.
    for (size_t n = 0; n < good.size(); ++n) {
        CHeapFixture f;
        CArrayPage page(f.table);
        fileimage::CFileImageAnalyser image(good.data(), n);
        EXPECT_FALSE(page.Load(image)) << n;
    }
}

TEST(ArrayPage, SaveAndLoadKeepTheArray) {
    CHeapFixture f;
    const int32_t s = f.AddStruct("S", {{"n", T(kTypeInt)}});
    const int32_t ints = MakeIntArray(f, std::vector<int32_t>{4, -5, 6});
    const int32_t structs = f.table.CreateArrayPage(T(kTypeStruct, s));
    // Raises the count to 2, so a loader that reset it to 1 would be caught.
    f.table.AddRef(ints);
    fileimage::CFileImageMaker saved;
    ASSERT_TRUE(f.table.Save(saved));

    CHeapFixture g;
    // The array's type names the struct by index, so the second heap gets the same struct at that
    // index before loading.
    g.AddStruct("S", {{"n", T(kTypeInt)}});
    fileimage::CFileImageAnalyser image(saved.GetData(), saved.GetSize());
    ASSERT_TRUE(g.table.Load(image));
    EXPECT_EQ(IntsOf(g, ints), (std::vector<int32_t>{4, -5, 6}));
    EXPECT_EQ(g.RefCount(ints), 2);
    EXPECT_EQ(g.table.GetArrayPage(ints)->GetPageNumber(), ints);
    EXPECT_EQ(IntsOf(g, structs), kUnallocated);
    EXPECT_EQ(g.table.GetArrayPage(structs)->GetElementIndex(), s);
    fileimage::CFileImageMaker again;
    ASSERT_TRUE(g.table.Save(again));
    // Byte equality also covers what the checks above leave out, such as the order in which pages
    // are written.
    EXPECT_EQ(again.GetVector(), saved.GetVector());
}

}  // namespace
