/*
 * Tests the script-facing Array library in two ways. The first fixture calls the library's
 * dispatcher directly on a heap of its own, building arguments as stack words and reading the
 * array pages back afterwards. The second assembles a small program, runs its main on a machine,
 * and looks at the words left on the stack, the arrays and the messages shown, which brings script
 * callbacks into play. Expected results come from hand-worked tables or from plain reference
 * versions of the same operation, and cost is checked through a count of element moves or a script
 * counter. The page table, dialog backend, dispatcher and call limits are process-wide, so
 * whatever sets them also puts them back.
 */
#include "vm/array_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/fast_buffers.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "platform/window/dialog.h"
#include "support/log_capture.h"
#include "support/vm_fixture.h"
#include "tools/sort/crafted_orders.h"
#include "vm/array_sort.h"
#include "vm/heap/array_page.h"
#include "vm/heap/heap_fixture.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/heap/struct_page.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace {

using heaptest::Sub;
using heaptest::T;
using namespace vant3vm;

using Ints = std::vector<int32_t>;
using Texts = std::vector<std::string>;

// ---- direct calls on a heap of our own (no machine: no script callbacks)

class ArrayLibraryTest : public ::testing::Test {
protected:
    // The library finds its pages and shows its notices through process-wide pointers, so both are
    // aimed at this fixture's members. The destructor body clears them before those members are
    // destroyed; otherwise the pointers would outlive what they point to.
    ArrayLibraryTest() {
        SetHLLPageTable(&fx.table);
        platform::SetDialogBackend(&dialogs);
    }
    ~ArrayLibraryTest() override {
        platform::SetDialogBackend(nullptr);
        SetHLLPageTable(nullptr);
    }

    // Returns the page number and not a pointer, since numbers are what the library's arguments
    // and results carry. The Alloc sits inside the expectation and runs as part of it, so removing
    // the check would also remove the elements.
    int32_t MakeArray(const CObjType& element, int32_t count) {
        const int32_t number = fx.table.CreateArrayPage(element);
        EXPECT_TRUE(fx.table.GetArrayPage(number)->Alloc(count, true));
        return number;
    }
    int32_t MakeInts(const Ints& values) {
        const int32_t number = MakeArray(T(kTypeInt), static_cast<int32_t>(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_TRUE(Page(number)->SetInt(static_cast<int32_t>(i), values[i]));
        return number;
    }
    int32_t MakeFloats(const std::vector<float>& values) {
        const int32_t number = MakeArray(T(kTypeFloat), static_cast<int32_t>(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_TRUE(Page(number)->SetFloat(static_cast<int32_t>(i), values[i]));
        return number;
    }
    int32_t MakeTexts(const Texts& values) {
        const int32_t number = MakeArray(T(kTypeString), static_cast<int32_t>(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_TRUE(Page(number)->SetString(static_cast<int32_t>(i), values[i].c_str()));
        return number;
    }
    // Looked up again at each use, so a test holds no page pointer across a library call that may
    // create or release pages.
    CArrayPage* Page(int32_t number) { return fx.table.GetArrayPage(number); }
    Ints IntsOf(int32_t number) {
        Ints values;
        for (int32_t i = 0; i < Page(number)->GetCount(); ++i) values.push_back(*Page(number)->GetIntPointer(i));
        return values;
    }
    std::vector<float> FloatsOf(int32_t number) {
        std::vector<float> values;
        for (int32_t i = 0; i < Page(number)->GetCount(); ++i) values.push_back(*Page(number)->GetFloatPointer(i));
        return values;
    }
    Texts TextsOf(int32_t number) {
        Texts values;
        for (int32_t i = 0; i < Page(number)->GetCount(); ++i) values.push_back(Page(number)->GetString(i)->GetString());
        return values;
    }
    // Collects the message boxes shown since the fixture was built, oldest first. The list grows
    // over the whole test, so a test either checks it once at its end or compares against the size
    // it had before a call.
    std::vector<std::string> Notices() const {
        std::vector<std::string> texts;
        for (const auto& shown : dialogs.ShownMessageBoxes()) texts.push_back(shown.request.text);
        return texts;
    }

    static SHLLArg Pop(int32_t code, const Ints& words) { return Pop(T(code), words); }
    // Builds an argument the way a call from script receives it: the words go onto a stack in push
    // order and the argument takes off as many as its type needs. The stack is local, so the
    // argument must hold what it popped by the time this returns.
    static SHLLArg Pop(const CObjType& type, const Ints& words) {
        memory::CFastIntVector stack;
        for (const int32_t word : words) EXPECT_TRUE(stack.PushBack(word));
        SHLLArg arg;
        EXPECT_TRUE(arg.PopFromStack(type, stack));
        return arg;
    }
    // A reference argument adds a page reference of its own, so the test's
    // pages outlive the call.
    static SHLLArg Arr(int32_t page) { return Pop(kTypeRefArray, {page}); }
    static SHLLArg Int(int32_t value) { return Pop(kTypeInt, {value}); }
    // A float travels as the integer word with the same bits; a numeric conversion would turn 1.5
    // into 1.
    static SHLLArg Float(float value) { return Pop(kTypeFloat, {std::bit_cast<int32_t>(value)}); }
    // Makes a new string page for each argument and passes its number as a string reference.
    SHLLArg Text(const std::string& text) { return Pop(kTypeRefString, {fx.table.CreateStringPage(text)}); }

    template <class... Rest>
    SVMValue Call(unsigned index, Rest&&... rest) {
        // The arguments are gathered first and their addresses taken in a second pass, because a
        // growing vector moves its elements and would leave earlier pointers dangling. They are
        // destroyed on return, after the result has been filled in.
        std::vector<SHLLArg> owned;
        (owned.push_back(std::forward<Rest>(rest)), ...);
        std::vector<SHLLArg*> args;
        for (SHLLArg& arg : owned) args.push_back(&arg);
        SVMValue result;
        // A call without arguments passes a null list and not a pointer to an empty one.
        ArrayDispatch(&result, index, args.empty() ? nullptr : args.data());
        return result;
    }

    heaptest::CHeapFixture fx;
    platform::CScriptedDialogBackend dialogs;
};

TEST_F(ArrayLibraryTest, SizingInsertingAndErasing) {
    // Starts empty, where PopBack must do nothing. The pushes then give 1, 2; inserting at -5
    // lands in front and inserting at 10 lands at the end, so an insert position outside the array
    // is clamped to the nearer end.
    const int32_t a = MakeInts({});
    EXPECT_EQ(Call(kArrayPopBack, Arr(a)).type, kTypeVoid);
    EXPECT_EQ(IntsOf(a), Ints{});
    (void)Call(kArrayPushBack, Arr(a), Int(1));
    (void)Call(kArrayPushBack2, Arr(a), Int(2));
    (void)Call(kArrayInsert, Arr(a), Int(-5), Int(0));
    (void)Call(kArrayInsert, Arr(a), Int(3 + 7), Int(3));
    EXPECT_EQ(IntsOf(a), (Ints{0, 1, 2, 3}));
    (void)Call(kArrayResizeFill, Arr(a), Int(6), Int(9));
    // Growing from four to six elements fills just the two new places with 9 and leaves the old
    // ones alone.
    EXPECT_EQ(IntsOf(a), (Ints{0, 1, 2, 3, 9, 9}));
    (void)Call(kArrayResizeFill, Arr(a), Int(5), Int(7));
    // Shrinking drops one element and has no use for the fill value: the 7 must not show up.
    EXPECT_EQ(IntsOf(a), (Ints{0, 1, 2, 3, 9}));
    (void)Call(kArrayPopBack, Arr(a));
    EXPECT_EQ(Call(kArrayCount, Arr(a)).payload, 4);
    (void)Call(kArrayResize, Arr(a), Int(0));
    EXPECT_EQ(Call(kArrayEmpty, Arr(a)).payload, 1);
    EXPECT_EQ(Call(kArrayNotEmpty, Arr(a)).payload, 0);
    (void)Call(kArrayAlloc, Arr(a), Int(3));
    // Allocating three elements in the emptied array gives zeros, with nothing left over from the
    // values it held before.
    EXPECT_EQ(IntsOf(a), (Ints{0, 0, 0}));
    EXPECT_TRUE(Notices().empty());

    // A count running past the end is cut: from 2, ten elements means the last three. A start
    // outside the array, or a count of 0, is refused with false and changes nothing; unlike Fill
    // and Copy, a start of -1 is not clamped.
    const struct {
        int32_t i, n;
        bool result;
        Ints left;
    } erases[] = {
        {2, 10, true, {1, 2}},
        {5, 1, false, {1, 2, 3, 4, 5}},
        {0, 0, false, {1, 2, 3, 4, 5}},
        {-1, 1, false, {1, 2, 3, 4, 5}},
        {1, 2, true, {1, 4, 5}},
    };
    for (const auto& c : erases) {
        SCOPED_TRACE(testing::Message() << "Erase(" << c.i << ", " << c.n << ")");
        const int32_t b = MakeInts({1, 2, 3, 4, 5});
        const SVMValue result = Call(kArrayErase, Arr(b), Int(c.i), Int(c.n));
        EXPECT_EQ(result.type, kTypeBool);
        EXPECT_EQ(result.payload, c.result ? 1 : 0);
        EXPECT_EQ(IntsOf(b), c.left);
    }
}

TEST_F(ArrayLibraryTest, CopyAndFillClampTheirRanges) {
    // Ranges are clamped by dropping pairs, not by sliding them. With start -1 and three elements,
    // the source places are -1, 0, 1 and the destinations 0, 1, 2; the first pair falls away, so
    // place 0 keeps its 9 and the result is 2. With position -2 the destinations are -2, -1, 0 and
    // just the value 3 lands. When the position lies past the end, the room left is returned as it
    // is: 2 - 5 = -3.
    const struct {
        const char* name;
        Ints a;
        Ints b;  // empty: copy within a
        int32_t position, start, n;
        int32_t result;
        Ints left;
    } copies[] = {
        {"source shorter than asked", {9, 9, 9}, {1, 2, 3}, 0, 1, 5, 2, {2, 3, 9}},
        {"overlap forward", {1, 2, 3, 4, 5}, {}, 2, 0, 3, 3, {1, 2, 1, 2, 3}},
        {"overlap backward", {1, 2, 3, 4, 5}, {}, 0, 2, 3, 3, {3, 4, 5, 4, 5}},
        {"negative start", {9, 9, 9, 9}, {1, 2, 3}, 0, -1, 3, 2, {9, 1, 2, 9}},
        {"negative position", {9, 9, 9, 9}, {1, 2, 3}, -2, 0, 3, 1, {3, 9, 9, 9}},
        {"destination too short", {9, 9}, {1, 2, 3}, 1, 0, 3, 1, {9, 1}},
        {"nothing in range", {9, 9}, {1, 2, 3}, 5, 0, 3, -3, {9, 9}},
    };
    for (const auto& c : copies) {
        SCOPED_TRACE(c.name);
        const int32_t a = MakeInts(c.a);
        // An empty b passes the same page as both arrays, which is what makes the overlap rows
        // overlap. Copying front to back would turn the forward row into 1, 2, 1, 2, 1, and
        // copying back to front would turn the backward row into 5, 4, 5, 4, 5.
        const int32_t b = c.b.empty() ? a : MakeInts(c.b);
        const SVMValue result = Call(kArrayCopy, Arr(a), Int(c.position), Arr(b), Int(c.start), Int(c.n));
        EXPECT_EQ(result.type, kTypeInt);
        EXPECT_EQ(result.payload, c.result);
        EXPECT_EQ(IntsOf(a), c.left);
    }

    // Start -2 with a count of 4 covers places -2 to 1, so two elements are filled. Start 10 in
    // three elements returns the negative room, 3 - 10 = -7, and writes nothing.
    const struct {
        int32_t start, n, result;
        Ints left;
    } fills[] = {
        {-2, 4, 2, {7, 7, 0}},
        {10, 3, -7, {0, 0, 0}},
        {1, 5, 2, {0, 7, 7}},
    };
    for (const auto& c : fills) {
        SCOPED_TRACE(testing::Message() << "Fill(" << c.start << ", " << c.n << ")");
        const int32_t a = MakeInts({0, 0, 0});
        EXPECT_EQ(Call(kArrayFill, Arr(a), Int(c.start), Int(c.n), Int(7)).payload, c.result);
        EXPECT_EQ(IntsOf(a), c.left);
    }
    const int32_t a = MakeInts({1, 2});
    EXPECT_EQ(Call(kArrayFillAll, Arr(a), Int(4)).payload, 2);
    EXPECT_EQ(IntsOf(a), (Ints{4, 4}));
}

// A fill copies its one text into every element it fills; one call copies
// at most 64 MiB of text, refused whole before anything is made past it,
// with a line naming the call. A struct's copies share that bound.
TEST_F(ArrayLibraryTest, AFillCopiesAtMostItsBoundOfText) {
    // The element counts in the cases are built around the bound: with texts of one MiB, 64 copies
    // reach it exactly and 65 go past it.
    constexpr int32_t kMiB = 1 << 20;
    constexpr int32_t kAtBound = 64;  // one MiB texts
    const std::string text(size_t(kMiB), 't');
    // Read in place: copies of every text would cost as much as the fills.
    const auto holdsText = [&](int32_t number) {
        CStringPage* page = fx.table.GetStringPage(number);
        // The byte size counts the closing 0, hence the extra one. Size and first byte are enough
        // to tell the text from the empty one a new element holds.
        return page != nullptr && page->GetByteSize() == kMiB + 1 && page->Get()[0] == 't';
    };
    const auto HoldingTheText = [&](int32_t a) {
        int32_t n = 0;
        for (int32_t i = 0; i < Page(a)->GetCount(); ++i) n += holdsText(Page(a)->GetPageAt(i)) ? 1 : 0;
        return n;
    };
    // The first row asks for 1000 elements from place 1, which clamps to 64 and is allowed. In the
    // first ResizeFill row 56 elements grow to 64, so just 8 copies count. In the last row one
    // element would grow to 66, which means 65 copies: the call is refused and the array must
    // still have a single element.
    const struct {
        const char* call;
        int32_t elements;
        int32_t start, n;  // Fill's range; ResizeFill's size in n
        int32_t filled;    // elements holding the text after the call
        int32_t count;     // elements after the call
        uint64_t refusedBytes;
    } cases[] = {
        // Counted over the range as clamped to the array: at the bound.
        {"Fill", kAtBound + 1, 1, 1000, kAtBound, kAtBound + 1, 0},
        {"FillAll", kAtBound + 1, 0, 0, 0, kAtBound + 1, uint64_t(kAtBound + 1) * kMiB},
        {"Fill", kAtBound + 1, 0, kAtBound + 1, 0, kAtBound + 1, uint64_t(kAtBound + 1) * kMiB},
        // Refused before the array grows.
        {"ResizeFill", kAtBound - 8, 0, kAtBound, 8, kAtBound, 0},
        {"ResizeFill", 1, 0, kAtBound + 2, 0, 1, uint64_t(kAtBound + 1) * kMiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.call << " of " << c.elements << " to " << c.n);
        // A capture for each case, opened before the call, keeps one case's refusal out of the
        // next one's comparison.
        testsupport::CLogCapture log;
        const int32_t a = MakeArray(T(kTypeString), c.elements);
        const std::string call = c.call;
        if (call == "FillAll") {
            (void)Call(kArrayFillAll, Arr(a), Text(text));
        } else if (call == "Fill") {
            (void)Call(kArrayFill, Arr(a), Int(c.start), Int(c.n), Text(text));
        } else {
            (void)Call(kArrayResizeFill, Arr(a), Int(c.n), Text(text));
        }
        EXPECT_EQ(Page(a)->GetCount(), c.count);
        EXPECT_EQ(HoldingTheText(a), c.filled);
        // A refusal names the call, the bytes asked for and the bound in bytes. An allowed fill
        // expects an empty text, so a stray log line fails the case too.
        const std::string line =
            c.refusedBytes == 0 ? std::string()
                                : common::Format(messages::Text(messages::Id::ArrayFillTextTooLarge), c.call,
                                                 static_cast<unsigned long long>(c.refusedBytes),
                                                 static_cast<unsigned long long>(uint64_t(kAtBound) * kMiB)) +
                                      "\n";
        EXPECT_EQ(log.All(), line);
        (void)Call(kArrayFree, Arr(a));
    }

    // Structs holding the text: the copies past the bound are refused by the
    // heap, each element past it keeping its own empty text.
    const int32_t s = fx.AddStruct("S", {{"t", T(kTypeString)}});
    testsupport::CLogCapture log;
    const int32_t value = fx.table.CreateStructPage(s, false);
    // The struct's first word holds the number of its string member's page, so the text is set
    // through that page. It is asserted because the fill below would otherwise copy an empty text
    // and prove nothing.
    ASSERT_TRUE(fx.table.GetStringPage(fx.table.GetStructPage(value)->GetData()[0])->SetText(text));
    // Two elements more than the bound allows: 64 of the 66 structs receive the text and the last
    // two go without.
    const int32_t a = MakeArray(T(kTypeStruct, s), kAtBound + 2);
    (void)Call(kArrayFillAll, Arr(a), Pop(kTypeRefStruct, {value}));
    int32_t filled = 0;
    for (int32_t i = 0; i < kAtBound + 2; ++i)
        filled += holdsText(fx.table.GetStructPage(Page(a)->GetPageAt(i))->GetData()[0]) ? 1 : 0;
    EXPECT_EQ(filled, kAtBound);
    // Two copies are refused but one line is logged. It gives the bound as 65536, which is 64 MiB
    // counted in KiB.
    EXPECT_EQ(log.All(), common::Format(messages::Text(messages::Id::HeapCopyTextTooLarge), int32_t{64 << 10}) + "\n");
}

TEST_F(ArrayLibraryTest, WholeArrayCopiesAppendAndAssign) {
    const int32_t b = MakeTexts({"x", "y"});
    const int32_t a = MakeTexts({"a"});
    (void)Call(kArrayAppend, Arr(a), Arr(b));
    // An appended array follows the elements already there. The next call appends the array to
    // itself, so it has to copy the three elements it held at the start; reading the count as it
    // grows would not come to an end.
    EXPECT_EQ(TextsOf(a), (Texts{"a", "x", "y"}));
    (void)Call(kArrayAppend2, Arr(a), Arr(a));
    EXPECT_EQ(TextsOf(a), (Texts{"a", "x", "y", "a", "x", "y"}));
    (void)Call(kArrayAssignArray, Arr(a), Arr(b));
    EXPECT_EQ(TextsOf(a), (Texts{"x", "y"}));
    // Each element keeps a text of its own.
    EXPECT_NE(Page(a)->GetPageAt(0), Page(b)->GetPageAt(0));
    // Assigning an array to itself keeps its elements.
    (void)Call(kArrayAssignArray, Arr(a), Arr(a));
    EXPECT_EQ(TextsOf(a), (Texts{"x", "y"}));

    // CopyFrom overwrites from the front and leaves the third text alone. CopyFromAt at place 2
    // has room for one element and returns 1. CopyRangeFrom takes one element from source place 1
    // and puts it at the front.
    const int32_t c = MakeTexts({"1", "2", "3"});
    EXPECT_EQ(Call(kArrayCopyFrom, Arr(c), Arr(b)).payload, 2);
    EXPECT_EQ(TextsOf(c), (Texts{"x", "y", "3"}));
    EXPECT_EQ(Call(kArrayCopyFromAt, Arr(c), Int(2), Arr(b)).payload, 1);
    EXPECT_EQ(TextsOf(c), (Texts{"x", "y", "x"}));
    EXPECT_EQ(Call(kArrayCopyRangeFrom, Arr(c), Arr(b), Int(1), Int(1)).payload, 1);
    EXPECT_EQ(TextsOf(c), (Texts{"y", "y", "x"}));
    (void)Call(kArrayReverse, Arr(c));
    EXPECT_EQ(TextsOf(c), (Texts{"x", "y", "y"}));
    EXPECT_TRUE(Notices().empty());
}

TEST_F(ArrayLibraryTest, ElementReferencesAreTypedNullOutsideTheArray) {
    // Pairs each element type with the reference type that must come back. The type matters even
    // for a null reference, since the caller reads it to know what kind of reference it was given.
    const struct {
        CObjType element;
        int32_t refCode;
    } cases[] = {
        {T(kTypeInt), kTypeRefInt},         {T(kTypeFloat), kTypeRefFloat},     {T(kTypeBool), kTypeRefBool},
        {T(kTypeString), kTypeRefString},   {T(kTypeDelegate, 0), kTypeRefDelegate},
        {Sub(kTypeArray, T(kTypeInt)), kTypeRefArray}, {Sub(kTypeOptional, T(kTypeInt)), kTypeRefOptional},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element.GetTypeName());
        const int32_t a = MakeArray(c.element, 2);
        // The two nearest places outside an array of two elements: one before the first and one
        // past the last.
        for (const int32_t i : {-1, 2}) {
            const SVMValue outside = Call(kArrayAt, Arr(a), Int(i));
            EXPECT_EQ(outside.type, c.refCode);
            EXPECT_EQ(outside.page, -1);
        }
        // First and Last of an empty array follow the same rule: the reference keeps its type and
        // its page is -1.
        EXPECT_EQ(Call(kArrayFirst, Arr(MakeArray(c.element, 0))).type, c.refCode);
        EXPECT_EQ(Call(kArrayLast2, Arr(MakeArray(c.element, 0))).page, -1);
        const SVMValue inside = Call(kArrayAt2, Arr(a), Int(1));
        EXPECT_EQ(inside.type, c.refCode);
        EXPECT_NE(inside.page, -1);
    }
    EXPECT_TRUE(Notices().empty());

    // Value elements are referred to in the array; page elements by their page.
    const int32_t ints = MakeInts({5, 6});
    // A reference to an int is the array's page with the element's place as slot. A reference to a
    // text is the text's own page, so the array's number does not appear in it.
    const SVMValue at = Call(kArrayLast, Arr(ints));
    EXPECT_EQ(at.page, ints);
    EXPECT_EQ(at.slot, 1);
    const int32_t texts = MakeTexts({"a"});
    EXPECT_EQ(Call(kArrayFirst2, Arr(texts)).page, Page(texts)->GetPageAt(0));
    // EmplaceBack grows the array by a default element and refers to it: slot 2 after the values 5
    // and 6, holding 0.
    const SVMValue emplaced = Call(kArrayEmplaceBack, Arr(ints));
    EXPECT_EQ(emplaced.type, kTypeRefInt);
    EXPECT_EQ(emplaced.slot, 2);
    EXPECT_EQ(IntsOf(ints), (Ints{5, 6, 0}));
    const SVMValue newText = Call(kArrayEmplaceBack, Arr(texts));
    EXPECT_EQ(newText.type, kTypeRefString);
    EXPECT_EQ(newText.page, Page(texts)->GetPageAt(1));
    // A one-word reference: what the script expects for a string.
    EXPECT_EQ(newText.GetWordCount(), 1);
}

TEST_F(ArrayLibraryTest, ArraysAndDelegatesAreNotSetFromArguments) {
    for (const auto& element : {Sub(kTypeArray, T(kTypeInt)), T(kTypeDelegate, 0)}) {
        SCOPED_TRACE(element.GetTypeName());
        // Notices pile up over both element types, so the check is for one more than before and
        // not for a total.
        const size_t before = Notices().size();
        const int32_t a = MakeArray(element, 1);
        const int32_t other = MakeArray(element, 1);
        const int32_t refCode = element.code == kTypeArray ? kTypeRefArray : kTypeRefDelegate;
        (void)Call(kArrayPushBack, Arr(a), Pop(refCode, {Page(other)->GetPageAt(0)}));
        // The push still grows the array to two elements: what is refused is copying the argument
        // into the new one.
        EXPECT_EQ(Page(a)->GetCount(), 2);
        // A fresh element of its own, not the argument's page.
        EXPECT_NE(Page(a)->GetPageAt(1), -1);
        EXPECT_NE(Page(a)->GetPageAt(1), Page(other)->GetPageAt(0));
        // Asserted and not just expected, because back() on an empty list is undefined.
        ASSERT_EQ(Notices().size(), before + 1);
        EXPECT_EQ(Notices().back(), "コピー出来ない型【 " + std::to_string(element.code) + " 】です");
    }
}

TEST_F(ArrayLibraryTest, ShuffleIsAPermutationFixedByItsSeed) {
    // Fifty different values in rising order, so that a lost or doubled element shows when the
    // result is sorted again.
    Ints values(50);
    std::iota(values.begin(), values.end(), 0);
    const int32_t a = MakeInts(values);
    const int32_t b = MakeInts(values);
    (void)Call(kArrayShuffle, Arr(a), Int(1234));
    (void)Call(kArrayShuffle, Arr(b), Int(1234));
    // The same seed must give the same order on two separate arrays, which would fail if the
    // shuffle kept state between calls. Seed 1235 must then give a different one.
    EXPECT_EQ(IntsOf(a), IntsOf(b));
    EXPECT_NE(IntsOf(a), values);
    Ints sorted = IntsOf(a);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, values);
    const int32_t c = MakeInts(values);
    (void)Call(kArrayShuffle, Arr(c), Int(1235));
    EXPECT_NE(IntsOf(c), IntsOf(a));
    // One element has nothing to be swapped with, and a negative seed must be accepted all the
    // same.
    const int32_t one = MakeInts({4});
    (void)Call(kArrayShuffle, Arr(one), Int(-1));
    EXPECT_EQ(IntsOf(one), Ints{4});
}

TEST_F(ArrayLibraryTest, MissingArraysGiveNeutralResults) {
    // The neutral results differ by meaning: index searches give -1, bounds and counts give 0, and
    // Empty and AllOf give true because there is no element to say otherwise. Calls that would
    // return a reference or an array give the invalid type.
    const struct {
        unsigned index;
        int32_t type;
        int32_t payload;
    } cases[] = {
        {kArrayAlloc, kTypeVoid, 0},        {kArrayPushBack, kTypeVoid, 0},     {kArrayEmplaceBack, kTypeInvalid, 0},
        {kArrayErase, kTypeBool, 0},        {kArrayCount, kTypeInt, 0},         {kArrayCountIf2, kTypeInt, 0},
        {kArrayEmpty, kTypeBool, 1},        {kArrayAllOf, kTypeBool, 1},        {kArrayNotEmpty, kTypeBool, 0},
        {kArrayAnyOf2, kTypeBool, 0},       {kArrayFill, kTypeInt, 0},          {kArraySort, kTypeInvalid, 0},
        {kArrayIndexOf, kTypeInt, -1},      {kArrayFindLastIndexIfRange, kTypeInt, -1},
        {kArrayLowerBound, kTypeInt, 0},    {kArrayUpperBoundBy, kTypeInt, 0},  {kArrayBinarySearch, kTypeInt, -1},
        {kArrayContains, kTypeBool, 0},     {kArrayWhere, kTypeInvalid, 0},     {kArrayAt, kTypeInvalid, 0},
        {kArrayMaxBy2, kTypeInvalid, 0},    {kArrayKeepIf, kTypeInvalid, 0},    {kArrayEquals, kTypeBool, 0},
    };
    const int32_t real = MakeInts({1});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Page -1 is the null array. Each row gets the same four ints behind it whatever the
        // function's own parameters are, so the missing array has to be noticed before the rest
        // matter.
        const SVMValue result = Call(c.index, Arr(-1), Int(0), Int(0), Int(0), Int(0));
        EXPECT_EQ(result.type, c.type);
        EXPECT_EQ(result.payload, c.payload);
    }
    // This one is apart from the table because its result for a missing array is a real, empty
    // array and not a neutral word.
    const SVMValue numbers = Call(kArrayStructPageNumbers, Arr(-1));
    ASSERT_EQ(numbers.type, kTypeArray);
    EXPECT_EQ(Page(numbers.page)->GetCount(), 0);

    // A missing second array is refused the same way, before anything changes.
    const struct {
        unsigned index;
        int32_t type;
        int32_t payload;
        // The argument place of the second array: 1 when it follows the first directly, 2 when a
        // position stands between them, as in CopyFromAt and Copy.
        int secondAt;
    } second[] = {
        {kArrayAssignArray, kTypeVoid, 0, 1}, {kArrayAppend, kTypeVoid, 0, 1},    {kArrayCopyFrom, kTypeInt, 0, 1},
        {kArrayCopyFromAt, kTypeInt, 0, 2},   {kArrayCopyRangeFrom, kTypeInt, 0, 1}, {kArrayCopy, kTypeInt, 0, 2},
        {kArrayEraseValues, kTypeBool, 0, 1}, {kArrayEquals, kTypeBool, 0, 1},   {kArrayEqualsBy, kTypeBool, 0, 1},
    };
    for (const auto& c : second) {
        SCOPED_TRACE(c.index);
        const SVMValue result = c.secondAt == 1 ? Call(c.index, Arr(real), Arr(-1), Int(0), Int(0), Int(0))
                                                : Call(c.index, Arr(real), Int(0), Arr(-1), Int(0), Int(0));
        EXPECT_EQ(result.type, c.type);
        EXPECT_EQ(result.payload, c.payload);
        EXPECT_EQ(IntsOf(real), Ints{1});
    }
    // The index one past the last function must be answered with the invalid type and not reach a
    // function.
    EXPECT_EQ(Call(kArrayFunctionCount, Arr(real)).type, kTypeInvalid);
    // A null argument list is taken like a missing array: Count still answers with an int.
    SVMValue noArgs;
    ArrayDispatch(&noArgs, kArrayCount, nullptr);
    EXPECT_EQ(noArgs.type, kTypeInt);
}

TEST_F(ArrayLibraryTest, StructPageNumbersListsEveryElementsPage) {
    const int32_t s = fx.AddStruct("S", {{"x", T(kTypeInt)}});
    const int32_t a = MakeArray(T(kTypeStruct, s), 2);
    const SVMValue numbers = Call(kArrayStructPageNumbers, Arr(a));
    ASSERT_EQ(numbers.type, kTypeArray);
    EXPECT_EQ(IntsOf(numbers.page), (Ints{Page(a)->GetPageAt(0), Page(a)->GetPageAt(1)}));
    // An array of ints has no struct pages to list. The call shows its notice and still returns an
    // array, so a script can use the result without a null check.
    const SVMValue none = Call(kArrayStructPageNumbers, Arr(MakeInts({1})));
    ASSERT_EQ(none.type, kTypeArray);
    EXPECT_EQ(Page(none.page)->GetCount(), 0);
    EXPECT_EQ(Notices(), std::vector<std::string>{"配列要素の構造体页获取に失敗しました"});
}

// ---- built-in sorting, searching and comparing

// The insertion sort the built-in sorts must match, on plain values.
template <class V, class Before>
std::vector<V> InsertionSorted(std::vector<V> values, Before before) {
    // Moves an element back while the test puts it before its neighbour. With a strict test, equal
    // elements stay in order; with "not less", an element also passes its equals, which is why the
    // descending sorts turn them round: 1, 3, 2 becomes 3, 2, 1, and two equal texts change
    // places.
    for (size_t i = 1; i < values.size(); ++i)
        for (size_t j = i; j > 0 && before(values[j], values[j - 1]); --j) std::swap(values[j - 1], values[j]);
    return values;
}

// Floats are compared by their bits because == would take 0.0 and -0.0 as the same and a NaN as
// different from itself, hiding a wrong order in one case and failing a right one in the other.
std::vector<uint32_t> Bits(const std::vector<float>& values) {
    std::vector<uint32_t> bits;
    for (const float v : values) bits.push_back(std::bit_cast<uint32_t>(v));
    return bits;
}

TEST_F(ArrayLibraryTest, SortsGiveWhatTheInsertionSortGives) {
    const int32_t a = MakeInts({3, 1, 2});
    // Sort returns a reference to the array it was given, not to a sorted copy.
    const SVMValue self = Call(kArraySort, Arr(a));
    EXPECT_EQ(self.type, kTypeRefArray);
    EXPECT_EQ(self.page, a);
    EXPECT_EQ(IntsOf(a), (Ints{1, 2, 3}));
    const int32_t d = MakeInts({1, 3, 2});
    (void)Call(kArraySortDescending, Arr(d));
    EXPECT_EQ(IntsOf(d), (Ints{3, 2, 1}));

    // A fixed seed, so a failing round can be run again with the same values.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<float> floats;
        Texts texts;
        for (int k = 0; k < 40; ++k) {
            const int pick = static_cast<int>(random() % 7);
            // Seven picks for forty places make many equal values. Picks 0 and 1 are the two
            // zeros, which compare equal but differ in their bits, so the order among equals
            // becomes visible.
            floats.push_back(pick == 0 ? -0.0f : pick == 1 ? 0.0f : static_cast<float>(pick));
            // The byte 0xB0 is negative as a signed char, so a signed comparison would put "a\xB0"
            // before "a". std::string compares as unsigned bytes and puts it after.
            texts.push_back(std::string(1, static_cast<char>('a' + random() % 3)) + (random() % 2 ? "\xB0" : ""));
        }
        // A NaN in every other round: no strict weak ordering any more.
        if (round % 2) floats[random() % floats.size()] = std::numeric_limits<float>::quiet_NaN();
        const auto less = [](float x, float y) { return x < y; };
        // "Not less" is the test for sorting down. It is true for two equal values and for a NaN
        // against anything, so neither stops an element's way to the front.
        const auto notLess = [](float x, float y) { return !(x < y); };
        const int32_t up = MakeFloats(floats);
        const int32_t down = MakeFloats(floats);
        (void)Call(kArraySort2, Arr(up));
        (void)Call(kArraySortDescending, Arr(down));
        EXPECT_EQ(Bits(FloatsOf(up)), Bits(InsertionSorted(floats, less)));
        EXPECT_EQ(Bits(FloatsOf(down)), Bits(InsertionSorted(floats, notLess)));

        // Texts as unsigned bytes; equal texts keep (or, descending, reverse)
        // their order, which the pages show.
        const int32_t textsUp = MakeTexts(texts);
        const int32_t textsDown = MakeTexts(texts);
        // The page numbers are noted before the sort, since equal texts can be told apart
        // afterwards by their page alone.
        Ints pages;
        for (int32_t i = 0; i < 40; ++i) pages.push_back(Page(textsUp)->GetPageAt(i));
        using SPaged = std::pair<std::string, int32_t>;
        std::vector<SPaged> paged;
        // Pairs each text with its starting place. The tests below look at the text only, so the
        // place travels along as a label.
        for (size_t i = 0; i < texts.size(); ++i) paged.emplace_back(texts[i], int32_t(i));
        const auto byText = [](const SPaged& x, const SPaged& y) { return x.first < y.first; };
        const auto notByText = [](const SPaged& x, const SPaged& y) { return !(x.first < y.first); };
        (void)Call(kArraySort, Arr(textsUp));
        (void)Call(kArraySortDescending, Arr(textsDown));
        const auto expectedUp = InsertionSorted(paged, byText);
        const auto expectedDown = InsertionSorted(paged, notByText);
        for (int32_t i = 0; i < 40; ++i) {
            // The element now at place i must be the page that started where the reference sort
            // took its i-th text from.
            EXPECT_EQ(Page(textsUp)->GetPageAt(i), pages[size_t(expectedUp[size_t(i)].second)]);
            EXPECT_EQ(Page(textsDown)->GetString(i)->GetString(), expectedDown[size_t(i)].first);
        }
    }
    EXPECT_TRUE(Notices().empty());
}

// Floats with NaNs among them: a NaN is less and greater than nothing, and
// the sorts still leave what the insertion sort leaves, without its steps
// (reversed floats ending in a NaN took it n squared swaps).
TEST_F(ArrayLibraryTest, FloatSortsWithNaNsGiveWhatTheInsertionSortGivesInFewMoves) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float picks[] = {-inf, -1.0f, -0.0f, 0.0f, 1.0f, 2.0f, inf, nan};
    std::mt19937 random(13);
    const auto less = [](float x, float y) { return x < y; };
    const auto notLess = [](float x, float y) { return !(x < y); };
    for (int round = 0; round < 200; ++round) {
        std::vector<float> floats(random() % 12);
        // Every third round NaNs only where a run of them is likely.
        for (float& v : floats) v = picks[random() % (round % 3 ? 7 : 8)];
        for (unsigned k = round % 4; k > 0 && !floats.empty(); --k) floats[random() % floats.size()] = nan;
        SCOPED_TRACE(testing::PrintToString(floats));
        const int32_t up = MakeFloats(floats);
        const int32_t down = MakeFloats(floats);
        (void)Call(kArraySort, Arr(up));
        (void)Call(kArraySortDescending, Arr(down));
        EXPECT_EQ(Bits(FloatsOf(up)), Bits(InsertionSorted(floats, less)));
        EXPECT_EQ(Bits(FloatsOf(down)), Bits(InsertionSorted(floats, notLess)));
    }
    // Large enough to tell the costs apart: 2000 reversed elements need 2000 * 1999 / 2 =
    // 1,999,000 neighbour swaps, against the 8000 moves allowed below.
    constexpr int32_t kCount = 2000;
    for (const unsigned index : {kArraySort, kArraySortDescending}) {
        SCOPED_TRACE(index);
        std::vector<float> floats;
        // The run is the worst case for the direction tested: 2000 down to 1 for the rising sort,
        // -2000 up to -1 for the falling one. The NaN goes in last.
        for (int32_t i = kCount; i > 0; --i) floats.push_back(static_cast<float>(index == kArraySort ? i : -i));
        floats.push_back(nan);
        const int32_t a = MakeFloats(floats);
        // The move count belongs to the class and runs on across arrays, so just the difference
        // over one call means anything.
        const uint64_t before = CArrayPage::ElementMoves();
        (void)Call(index, Arr(a));
        EXPECT_LE(CArrayPage::ElementMoves() - before, uint64_t(4) * kCount);
        // Going down, the NaN moves to the front.
        EXPECT_EQ(FloatsOf(a)[index == kArraySort ? 0 : 1], index == kArraySort ? 1.0f : -1.0f);
    }
    EXPECT_TRUE(Notices().empty());
}

// A type without a built-in test finds no element before another: going up
// nothing moves, going down every element passes all those before it and
// the array turns around, in a move or two an element (it took n squared
// swaps).
TEST_F(ArrayLibraryTest, SortsOfATypeWithoutATestKeepOrTurnTheArrayInFewMoves) {
    const int32_t s = fx.AddStruct("S", {{"x", T(kTypeInt)}});
    const struct {
        unsigned index;
        int32_t count;
    } cases[] = {
        {kArraySort, 2000}, {kArraySortDescending, 2000}, {kArraySortDescending, 7}, {kArraySortDescending, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << ", " << c.count << " elements");
        const int32_t a = MakeArray(T(kTypeStruct, s), c.count);
        Ints pages;
        for (int32_t i = 0; i < c.count; ++i) pages.push_back(Page(a)->GetPageAt(i));
        // The expected order is known in advance: as it was for the rising sort, turned round for
        // the falling one. Page numbers serve as the elements' identities, since the structs all
        // hold the same value.
        if (c.index == kArraySortDescending) std::reverse(pages.begin(), pages.end());
        const uint64_t before = CArrayPage::ElementMoves();
        (void)Call(c.index, Arr(a));
        EXPECT_LE(CArrayPage::ElementMoves() - before, uint64_t(4) * uint64_t(c.count));
        Ints after;
        for (int32_t i = 0; i < c.count; ++i) after.push_back(Page(a)->GetPageAt(i));
        EXPECT_EQ(after, pages);
    }
    const std::string notice = "配列ソート出来ない型【 " + std::to_string(kTypeStruct) + " 】です";
    // An array of one element is not sorted, and names no type.
    EXPECT_EQ(Notices(), std::vector<std::string>(3, notice));
}

// Orders crafted against the middle element's partition still sort: floats
// and texts (the partitioning itself) as ints do.
TEST_F(ArrayLibraryTest, QuickSortSortsAnOrderCraftedAgainstIt) {
    const Ints ranks = sortorders::MiddlePivotKiller(3000);
    std::vector<float> floats;
    Texts texts;
    for (const int32_t rank : ranks) {
        floats.push_back(static_cast<float>(rank));
        // Adding 10000 gives the ranks the same number of digits, so text order is number order;
        // plain "10" would sort before "9".
        texts.push_back(std::to_string(10000 + rank));
    }
    const int32_t f = MakeFloats(floats);
    const int32_t t = MakeTexts(texts);
    (void)Call(kArrayQuickSort, Arr(f));
    (void)Call(kArrayQuickSort, Arr(t));
    std::sort(floats.begin(), floats.end());
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(FloatsOf(f), floats);
    EXPECT_EQ(TextsOf(t), texts);
}

TEST_F(ArrayLibraryTest, QuickSortOrdersManyEqualElements) {
    // Three and four different values among three hundred elements make long runs of equals, where
    // a partition can stall or stop being balanced.
    std::mt19937 random(3);
    Ints ints;
    Texts texts;
    for (int k = 0; k < 300; ++k) {
        ints.push_back(static_cast<int32_t>(random() % 3));
        texts.push_back(std::to_string(random() % 4));
    }
    const int32_t a = MakeInts(ints);
    EXPECT_EQ(Call(kArrayQuickSort, Arr(a)).page, a);
    std::sort(ints.begin(), ints.end());
    EXPECT_EQ(IntsOf(a), ints);
    // Texts go through the partitioning itself.
    const int32_t t = MakeTexts(texts);
    (void)Call(kArrayQuickSort, Arr(t));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(TextsOf(t), texts);
}

TEST_F(ArrayLibraryTest, SearchesAndBounds) {
    // Ties go opposite ways: Min of 2, 1, 1 refers to the first 1, in slot 1, while Max of 3, 1, 3
    // refers to the last 3, in slot 2.
    const int32_t m = MakeInts({2, 1, 1});
    EXPECT_EQ(Call(kArrayMin, Arr(m)).slot, 1);
    const int32_t x = MakeInts({3, 1, 3});
    EXPECT_EQ(Call(kArrayMax2, Arr(x)).slot, 2);
    EXPECT_EQ(Call(kArrayMin2, Arr(MakeInts({}))).page, -1);

    // A NaN equals nothing, itself included, so searching for one finds nothing even where it
    // stands.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Call(kArrayIndexOf, Arr(MakeFloats({1.0f, nan})), Float(nan)).payload, -1);

    // The two ranged searches read their end differently. The forward one stops before it, so (2,
    // 2) is empty and gives -1; the backward one includes it, so (2, 2) tests element 2. An end of
    // 9 is cut to the last element, 3.
    const int32_t r = MakeInts({7, 7, 7, 7});
    EXPECT_EQ(Call(kArrayIndexOfRange, Arr(r), Int(2), Int(2), Int(7)).payload, -1);
    EXPECT_EQ(Call(kArrayLastIndexOfRange, Arr(r), Int(2), Int(2), Int(7)).payload, 2);
    EXPECT_EQ(Call(kArrayLastIndexOfRange, Arr(r), Int(0), Int(9), Int(7)).payload, 3);
    EXPECT_EQ(Call(kArrayIndexOf, Arr(r), Int(7)).payload, 0);
    EXPECT_EQ(Call(kArrayLastIndexOf, Arr(r), Int(7)).payload, 3);
    EXPECT_EQ(Call(kArrayContains, Arr(r), Int(8)).payload, 0);

    const int32_t texts = MakeTexts({"ab", "b", "b"});
    EXPECT_EQ(Call(kArrayLastIndexOf, Arr(texts), Text("b")).payload, 2);
    // Texts must match whole: "a" is not found in an array holding "ab".
    EXPECT_EQ(Call(kArrayIndexOf, Arr(texts), Text("a")).payload, -1);

    // In 1, 3, 5, 5, 7 the lower bound of 5 is its first place, 2, and the upper bound is one past
    // its last, 4. The value 4 is absent, so the binary search gives -1.
    const int32_t sorted = MakeInts({1, 3, 5, 5, 7});
    // The two values are further apart than an int32 can hold. Comparing by subtraction would wrap
    // -4000000000 round to 294967296 and call the smaller value the greater.
    const int32_t wide = MakeInts({-2000000000, 2000000000});
    const int32_t empty = MakeInts({});
    const struct {
        unsigned index;
        int32_t array, value, expected;
    } bounds[] = {
        {kArrayLowerBound, sorted, 5, 2},    {kArrayUpperBound, sorted, 5, 4},
        {kArrayBinarySearch, sorted, 4, -1}, {kArrayBinarySearch, sorted, 7, 4},
        {kArrayLowerBound, empty, 5, 0},     {kArrayUpperBound, empty, 5, 0},
        {kArrayBinarySearch, empty, 5, -1},  {kArrayLowerBound, wide, 0, 1},
        {kArrayLowerBound, wide, 2000000000, 1},
    };
    for (const auto& c : bounds) {
        SCOPED_TRACE(testing::Message() << c.index << " of " << c.value);
        EXPECT_EQ(Call(c.index, Arr(c.array), Int(c.value)).payload, c.expected);
    }
    EXPECT_TRUE(Notices().empty());
}

TEST_F(ArrayLibraryTest, ErasingRepeatsAndComparing) {
    const int32_t s = fx.AddStruct("S", {{"x", T(kTypeInt)}});
    const int32_t a = MakeInts({1, 2, 2, 3});
    // The result says whether something was erased. The single 2 in the second array takes away
    // one of the two 2s, and the 4 matches nothing.
    EXPECT_EQ(Call(kArrayEraseValues, Arr(a), Arr(MakeInts({2, 4}))).payload, 1);
    EXPECT_EQ(IntsOf(a), (Ints{1, 2, 3}));
    EXPECT_EQ(Call(kArrayEraseValues, Arr(a), Arr(MakeInts({4}))).payload, 0);
    const int32_t d = MakeInts({1, 2, 1, 3, 2});
    (void)Call(kArrayDistinct, Arr(d));
    EXPECT_EQ(IntsOf(d), (Ints{1, 2, 3}));
    // Unique compares with the last kept element only, so the 1s after the 2 leave one 1 behind,
    // where Distinct would have dropped them as well.
    const int32_t u = MakeInts({1, 1, 2, 1, 1});
    (void)Call(kArrayUnique, Arr(u));
    EXPECT_EQ(IntsOf(u), (Ints{1, 2, 1}));
    EXPECT_EQ(Call(kArrayEquals, Arr(MakeInts({1, 2})), Arr(MakeInts({1, 2}))).payload, 1);
    EXPECT_EQ(Call(kArrayEquals, Arr(MakeInts({1, 2})), Arr(MakeInts({1, 3}))).payload, 0);
    EXPECT_EQ(Call(kArrayEquals, Arr(MakeInts({1})), Arr(MakeInts({1, 1}))).payload, 0);
    EXPECT_TRUE(Notices().empty());

    // Structs have no built-in equality: the notice, and equal only when empty.
    EXPECT_EQ(Call(kArrayEquals, Arr(MakeArray(T(kTypeStruct, s), 0)), Arr(MakeArray(T(kTypeStruct, s), 0))).payload,
              1);
    EXPECT_EQ(Call(kArrayEquals, Arr(MakeArray(T(kTypeStruct, s), 1)), Arr(MakeArray(T(kTypeStruct, s), 1))).payload,
              0);
    // The calls below must leave both structs where they are. The pages are noted first so that
    // their order can be compared afterwards.
    const int32_t structs = MakeArray(T(kTypeStruct, s), 2);
    const Ints pages = {Page(structs)->GetPageAt(0), Page(structs)->GetPageAt(1)};
    (void)Call(kArraySort, Arr(structs));
    (void)Call(kArrayDistinct, Arr(structs));
    EXPECT_EQ(Call(kArrayIndexOf, Arr(structs), Int(0)).payload, -1);
    EXPECT_EQ(Call(kArrayUpperBound, Arr(structs), Int(0)).payload, 2);
    EXPECT_EQ(Call(kArrayBinarySearch, Arr(structs), Int(0)).payload, 1);
    EXPECT_EQ((Ints{Page(structs)->GetPageAt(0), Page(structs)->GetPageAt(1)}), pages);
    const std::string type = std::to_string(kTypeStruct);
    // Seven notices for seven calls, in call order: the two Equals, one of them on empty arrays,
    // then Sort, Distinct and the three searches. The searches run over two elements and still
    // show one notice apiece.
    EXPECT_EQ(Notices(), (std::vector<std::string>{
                             "配列比較出来ない型【 " + type + " 】です", "配列比較出来ない型【 " + type + " 】です",
                             "配列ソート出来ない型【 " + type + " 】です", "配列比較出来ない型【 " + type + " 】です",
                             "配列搜索出来ない型【 " + type + " 】です", "配列搜索出来ない型【 " + type + " 】です",
                             "配列搜索出来ない型【 " + type + " 】です"}));
}

// What the erasing calls mean, written as the one-at-a-time erasures they
// are: each value of B erases the first equal element still there; Distinct
// erases every element equal to one kept before it, Unique one equal to the
// last kept.
Ints EraseValuesInTurn(Ints a, const Ints& b) {
    // Example: 1, 2, 1, 3, 1 less 1, 1, 4 loses its first two 1s, one for each 1 given, and leaves
    // 2, 3, 1.
    for (const int32_t v : b) {
        const auto found = std::find(a.begin(), a.end(), v);
        if (found != a.end()) a.erase(found);
    }
    return a;
}
// One array as both: its element v as it stands, for every v it still
// holds.
template <class V>
std::vector<V> EraseValuesOfItselfInTurn(std::vector<V> a) {
    // The index moves on although the array has shrunk, so the element sliding into an erased
    // place is skipped as a value. From 1 to 6: place 0 erases 1, place 1 then holds 3 and erases
    // it, place 2 holds 5, and 2, 4, 6 remain.
    for (size_t v = 0; v < a.size(); ++v) {
        const V value = a[v];
        const auto found = std::find(a.begin(), a.end(), value);
        if (found != a.end()) a.erase(found);
    }
    return a;
}
Ints DistinctInTurn(Ints a) {
    // The inner index steps on just when nothing was erased, because an erasure brings the next
    // element to the same place.
    for (size_t kept = 0; kept < a.size(); ++kept)
        for (size_t i = kept + 1; i < a.size();) a[i] == a[kept] ? (void)a.erase(a.begin() + long(i)) : (void)++i;
    return a;
}
Ints UniqueInTurn(Ints a) {
    // Whatever stands at i - 1 is the last kept element, since the ones equal to it have already
    // been erased from between.
    for (size_t i = 1; i < a.size();) a[i] == a[i - 1] ? (void)a.erase(a.begin() + long(i)) : (void)++i;
    return a;
}

// Each call leaves what erasing its elements in turn left, for every kind
// of built-in equality: floats equal as numbers (0.0 and -0.0 alike, a NaN
// equal to nothing), bools by being true, texts by their bytes.
TEST_F(ArrayLibraryTest, ErasingCallsLeaveWhatErasingInTurnLeaves) {
    // The second list is the values to erase, or for Erase the start and the count. The row with
    // the largest int32 as count checks that start plus count, 4 + 2147483647, is not allowed to
    // overflow.
    const struct {
        unsigned index;
        Ints a, b;
        int32_t result;  // -1: none
        Ints left;
    } ints[] = {
        {kArrayDistinct, {3, 1, 3, 2, 1, 2, 3}, {}, -1, {3, 1, 2}},
        {kArrayDistinct, {5, 5, 5, 5}, {}, -1, {5}},
        {kArrayDistinct, {}, {}, -1, {}},
        {kArrayUnique, {1, 1, 2, 2, 2, 1, 3, 3}, {}, -1, {1, 2, 1, 3}},
        {kArrayEraseValues, {1, 2, 1, 3, 1}, {1, 1, 4}, 1, {2, 3, 1}},
        {kArrayEraseValues, {3, 1, 2, 1}, {1, 3}, 1, {2, 1}},
        {kArrayEraseValues, {2, 2}, {2, 2, 2}, 1, {}},
        {kArrayEraseValues, {1, 2, 3}, {4, 5}, 0, {1, 2, 3}},
        {kArrayEraseValues, {}, {1}, 0, {}},
        {kArrayErase, {1, 2, 3, 4, 5}, {0, 5}, 1, {}},
        {kArrayErase, {1, 2, 3, 4, 5}, {4, std::numeric_limits<int32_t>::max()}, 1, {1, 2, 3, 4}},
        {kArrayErase, {1, 2, 3, 4, 5}, {3, 1}, 1, {1, 2, 3, 5}},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(testing::Message() << "function " << c.index << " on " << testing::PrintToString(c.a));
        const int32_t a = MakeInts(c.a);
        const SVMValue result = c.index == kArrayEraseValues ? Call(c.index, Arr(a), Arr(MakeInts(c.b)))
                                : c.index == kArrayErase     ? Call(c.index, Arr(a), Int(c.b[0]), Int(c.b[1]))
                                                             : Call(c.index, Arr(a));
        EXPECT_EQ(IntsOf(a), c.left);
        // Distinct and Unique return nothing, so their rows carry -1 and their payload is not
        // looked at.
        if (c.result >= 0) EXPECT_EQ(result.payload, c.result);
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Which of two equal zeros survives is part of the rule: Distinct keeps the first as it
    // stands, so -0.0, 0.0 leaves -0.0. In the EraseValues row 0.0 removes the -0.0 and the later
    // 0.0 stays.
    const struct {
        unsigned index;
        std::vector<float> a, b;
        std::vector<float> left;
    } floats[] = {
        {kArrayDistinct, {0.0f, -0.0f, nan, nan, 1.5f, 1.5f, 0.0f}, {}, {0.0f, nan, nan, 1.5f}},
        {kArrayDistinct, {-0.0f, 0.0f}, {}, {-0.0f}},
        {kArrayUnique, {nan, nan, -0.0f, 0.0f}, {}, {nan, nan, -0.0f}},
        {kArrayEraseValues, {nan, -0.0f, 1.0f, 0.0f}, {nan, 0.0f}, {nan, 1.0f, 0.0f}},
    };
    for (const auto& c : floats) {
        SCOPED_TRACE(testing::Message() << "function " << c.index << " on floats");
        const int32_t a = MakeFloats(c.a);
        if (c.index == kArrayEraseValues) {
            (void)Call(c.index, Arr(a), Arr(MakeFloats(c.b)));
        } else {
            (void)Call(c.index, Arr(a));
        }
        EXPECT_EQ(Bits(FloatsOf(a)), Bits(c.left));
    }

    // Case counts as a difference, the empty text is a value like others, and "x" does not match
    // "xx". The two-byte text checks bytes above 127.
    const struct {
        unsigned index;
        Texts a, b;
        Texts left;
    } texts[] = {
        {kArrayDistinct, {"b", "a", "b", "", "a", "", "\x82\xA0"}, {}, {"b", "a", "", "\x82\xA0"}},
        {kArrayUnique, {"a", "a", "A", "a"}, {}, {"a", "A", "a"}},
        {kArrayEraseValues, {"x", "y", "x", "xx"}, {"x", "xx", "z"}, {"y", "x"}},
    };
    for (const auto& c : texts) {
        SCOPED_TRACE(testing::Message() << "function " << c.index << " on " << testing::PrintToString(c.a));
        const int32_t a = MakeTexts(c.a);
        if (c.index == kArrayEraseValues) {
            (void)Call(c.index, Arr(a), Arr(MakeTexts(c.b)));
        } else {
            (void)Call(c.index, Arr(a));
        }
        EXPECT_EQ(TextsOf(a), c.left);
    }

    // Bools are equal by being true or not, whatever word they hold.
    const int32_t bools = MakeArray(T(kTypeBool), 5);
    // Places 0, 1 and 3 hold the words 2, 1 and 3, all true; the kept element has to hold its
    // original word 2 and not be rewritten as 1.
    for (int32_t i = 0; i < 5; ++i) EXPECT_TRUE(Page(bools)->SetInt(i, Ints{2, 1, 0, 3, 0}[size_t(i)]));
    (void)Call(kArrayDistinct, Arr(bools));
    EXPECT_EQ(IntsOf(bools), (Ints{2, 0}));
    const int32_t boolValues = MakeArray(T(kTypeBool), 1);
    EXPECT_TRUE(Page(boolValues)->SetInt(0, 5));
    // The value to erase is 5 and the array holds 0, 4, 1. The first true element is the 4, so 0
    // and 1 are left although neither word equals 5.
    const int32_t moreBools = MakeArray(T(kTypeBool), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(Page(moreBools)->SetInt(i, Ints{0, 4, 1}[size_t(i)]));
    (void)Call(kArrayEraseValues, Arr(moreBools), Arr(boolValues));
    EXPECT_EQ(IntsOf(moreBools), (Ints{0, 1}));

    // Small arrays of few values, every shape of repeats among them.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        Ints values(random() % 10);
        // Values to erase run from 0 to 4 but elements only from 0 to 3, so a value that matches
        // nothing turns up as well. Both lists may be empty.
        Ints erasing(random() % 6);
        for (int32_t& v : values) v = int32_t(random() % 4);
        for (int32_t& v : erasing) v = int32_t(random() % 5);
        SCOPED_TRACE(testing::Message() << testing::PrintToString(values) << " less "
                                        << testing::PrintToString(erasing));
        const int32_t a = MakeInts(values);
        (void)Call(kArrayEraseValues, Arr(a), Arr(MakeInts(erasing)));
        EXPECT_EQ(IntsOf(a), EraseValuesInTurn(values, erasing));
        const int32_t d = MakeInts(values);
        (void)Call(kArrayDistinct, Arr(d));
        EXPECT_EQ(IntsOf(d), DistinctInTurn(values));
        const int32_t u = MakeInts(values);
        (void)Call(kArrayUnique, Arr(u));
        EXPECT_EQ(IntsOf(u), UniqueInTurn(values));
    }
    EXPECT_TRUE(Notices().empty());
}

// EraseValues(a, a): the values are the array's own as each erasure leaves
// it, and end with the array (the one-at-a-time form read past its end,
// reporting every comparison, and erased what equals a missing element).
TEST_F(ArrayLibraryTest, EraseValuesOfAnArrayItselfTakesItsValuesAsTheyStand) {
    // The hand-worked rows also check the reference function used in the random rounds. For 0, 1,
    // 2, 0, 3: value 0 leaves 1, 2, 0, 3; the second place now holds 2 and leaves 1, 0, 3; the
    // third holds 3 and leaves 1, 0.
    const struct {
        Ints a;
        Ints left;
    } ints[] = {
        {{}, {}},
        {{5}, {}},
        {{1, 2, 3, 4, 5, 6}, {2, 4, 6}},
        {{0, 1, 2, 0, 3}, {1, 0}},
        {{7, 7, 7, 7}, {7, 7}},
        {{3, 1, 4, 1, 5, 9, 2, 6}, {1, 1, 9, 6}},
        {{2, 1, 2, 1, 3}, {1, 1}},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(testing::PrintToString(c.a));
        const int32_t a = MakeInts(c.a);
        // Passing the same page twice is the case under test. An array that is not empty loses at
        // least its first element, as that value finds itself, so the result is 1.
        EXPECT_EQ(Call(kArrayEraseValues, Arr(a), Arr(a)).payload, c.a.empty() ? 0 : 1);
        EXPECT_EQ(IntsOf(a), c.left);
        EXPECT_EQ(IntsOf(a), EraseValuesOfItselfInTurn(c.a));
    }
    std::mt19937 random(17);
    for (int round = 0; round < 300; ++round) {
        Ints values(random() % 14);
        for (int32_t& v : values) v = int32_t(random() % 4);
        SCOPED_TRACE(testing::PrintToString(values));
        const int32_t a = MakeInts(values);
        (void)Call(kArrayEraseValues, Arr(a), Arr(a));
        EXPECT_EQ(IntsOf(a), EraseValuesOfItselfInTurn(values));
    }
    // A NaN erases nothing and -0.0 erases the 0.0 before it; texts by their bytes.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int32_t f = MakeFloats({nan, 1.0f, 0.0f, -0.0f, nan, 2.0f});
    (void)Call(kArrayEraseValues, Arr(f), Arr(f));
    // The first NaN erases nothing and 1.0 erases itself. Then -0.0 stands at place 2 and takes
    // the 0.0 before it, and 2.0, now at place 3, erases itself.
    EXPECT_EQ(Bits(FloatsOf(f)), Bits({nan, -0.0f, nan}));
    const Texts texts = {"b", "a", "b", "", "a", "\x82\xA0", "c"};
    const int32_t t = MakeTexts(texts);
    (void)Call(kArrayEraseValues, Arr(t), Arr(t));
    EXPECT_EQ(TextsOf(t), EraseValuesOfItselfInTurn(texts));

    // Distinct values none of them 0: each erasure moved every later one,
    // and every value past the middle was read missing against each element.
    constexpr int32_t kCount = 2000;
    Ints distinct(kCount);
    std::iota(distinct.begin(), distinct.end(), 1);
    const int32_t d = MakeInts(distinct);
    // Half the elements go, yet the moves have to stay in proportion to the length: 8000 at most
    // for 2000 elements.
    const uint64_t before = CArrayPage::ElementMoves();
    (void)Call(kArrayEraseValues, Arr(d), Arr(d));
    EXPECT_LE(CArrayPage::ElementMoves() - before, uint64_t(4) * kCount);
    EXPECT_EQ(Page(d)->GetCount(), kCount / 2);
    EXPECT_TRUE(Notices().empty());
}

// The erasing calls move each element a few times: erasing one element at
// a time moved every later one each time, and an array of a million
// elements emptied from its front took minutes in one call.
TEST_F(ArrayLibraryTest, ErasingCallsMoveEachElementAFewTimes) {
    // With 20000 equal elements, closing the gap after every single erasure in Distinct would take
    // about 200 million moves; the limit below is 80000.
    constexpr int32_t kCount = 20000;
    const Ints same(kCount, 7);
    // Half as many values as elements, so EraseValues has to remember how many equal ones it still
    // owes and leave the other 10000.
    const Ints half(kCount / 2, 7);
    const struct {
        const char* name;
        unsigned index;
        int32_t left;
    } calls[] = {
        {"Erase", kArrayErase, 1},
        {"Distinct", kArrayDistinct, 1},
        {"Unique", kArrayUnique, 1},
        {"EraseValues", kArrayEraseValues, kCount / 2},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        const int32_t a = MakeInts(same);
        const int32_t values = MakeInts(half);
        const uint64_t before = CArrayPage::ElementMoves();
        if (c.index == kArrayErase) {
            (void)Call(c.index, Arr(a), Int(0), Int(kCount - 1));
        } else if (c.index == kArrayEraseValues) {
            (void)Call(c.index, Arr(a), Arr(values));
        } else {
            (void)Call(c.index, Arr(a));
        }
        EXPECT_LE(CArrayPage::ElementMoves() - before, uint64_t(4) * kCount);
        EXPECT_EQ(Page(a)->GetCount(), c.left);
    }
}

// Erased structs are released first to last, each destructor once, and the
// kept ones stay in their order.
TEST_F(ArrayLibraryTest, ErasedStructsAreReleasedInTheirOrder) {
    // A struct whose constructor never ran has no destructor to run.
    const int32_t constructor = fx.AddFunction("S@0");
    const int32_t destructor = fx.AddFunction("S@1");
    const int32_t s = fx.AddStruct("S", {{"x", T(kTypeInt)}}, constructor, destructor);
    const int32_t structs = MakeArray(T(kTypeStruct, s), 6);
    Ints pages;
    for (int32_t i = 0; i < 6; ++i) pages.push_back(Page(structs)->GetPageAt(i));
    // Building the array may already have put calls on record through the hook. Clearing the list
    // leaves the erasure's own.
    fx.hook.calls.clear();
    EXPECT_EQ(Call(kArrayErase, Arr(structs), Int(1), Int(3)).payload, 1);
    // Pairs of function and struct page: the destructor for places 1, 2 and 3, in rising order and
    // once apiece.
    EXPECT_EQ(fx.hook.calls, (std::vector<std::pair<int32_t, int32_t>>{
                                 {destructor, pages[1]}, {destructor, pages[2]}, {destructor, pages[3]}}));
    EXPECT_EQ((Ints{Page(structs)->GetPageAt(0), Page(structs)->GetPageAt(1), Page(structs)->GetPageAt(2)}),
              (Ints{pages[0], pages[4], pages[5]}));
}

// ---- from assembled scripts, with script callbacks

// Parameter shapes: A the array (by reference), T a value of its element
// type, M a method.
struct SSignature {
    const char* result;
    const char* name;
    const char* params;
};
// The script declarations are generated from this table, so a function added to the library needs
// a row here. The array is sized by the function count: too many rows do not compile, while a
// missing one would leave null texts for the source builder to read.
const SSignature kSignatures[kArrayFunctionCount] = {
    {"void", "Alloc", "A, int"},         {"void", "Resize", "A, int"},          {"void", "ResizeFill", "A, int, T"},
    {"void", "AssignArray", "A, A"},     {"array<ref T>", "ToRefArray", "A"},   {"array<ref T>", "ToRefArray2", "A"},
    {"void", "Free", "A"},               {"void", "Free2", "A"},                {"void", "PushBack", "A, T"},
    {"void", "PushBack2", "A, T"},       {"void", "PopBack", "A"},              {"ref T", "EmplaceBack", "A"},
    {"void", "Append", "A, A"},          {"void", "Append2", "A, A"},           {"void", "Insert", "A, int, T"},
    {"bool", "Erase", "A, int, int"},    {"bool", "EraseFirstIf", "A, M"},      {"bool", "EraseValues", "A, A"},
    {"bool", "EraseIf", "A, M"},         {"ref array<T>", "KeepIf", "A, M"},    {"int", "Count", "A"},
    {"int", "CountIf", "A, M"},          {"int", "Count2", "A"},                {"int", "CountIf2", "A, M"},
    {"bool", "Empty", "A"},              {"bool", "AllOf", "A, M"},             {"bool", "NotEmpty", "A"},
    {"bool", "AnyOf", "A, M"},           {"int", "FillAll", "A, T"},            {"int", "Fill", "A, int, int, T"},
    {"int", "CopyFrom", "A, A"},         {"int", "CopyFromAt", "A, int, A"},    {"int", "CopyRangeFrom", "A, A, int, int"},
    {"int", "Copy", "A, int, A, int, int"}, {"ref array<T>", "SortBy", "A, M"}, {"ref array<T>", "Sort", "A"},
    {"ref array<T>", "Sort2", "A"},      {"ref array<T>", "SortDescending", "A"}, {"ref array<T>", "QuickSort", "A"},
    {"ref array<T>", "QuickSortBy", "A, M"}, {"bool", "Equals", "A, A"},        {"bool", "EqualsBy", "A, A, M"},
    {"int", "IndexOf", "A, T"},          {"int", "LastIndexOf", "A, T"},        {"int", "IndexOfRange", "A, int, int, T"},
    {"int", "LastIndexOfRange", "A, int, int, T"}, {"int", "FindIndexIf", "A, M"}, {"int", "FindLastIndexIf", "A, M"},
    {"int", "FindIndexIfRange", "A, int, int, M"}, {"int", "FindLastIndexIfRange", "A, int, int, M"},
    {"int", "LowerBound", "A, T"},       {"int", "LowerBoundBy", "A, M"},       {"int", "UpperBound", "A, T"},
    {"int", "UpperBoundBy", "A, M"},     {"int", "BinarySearch", "A, T"},       {"int", "BinarySearchBy", "A, M"},
    {"bool", "Contains", "A, T"},        {"bool", "AnyOf2", "A, M"},            {"array<T>", "Where", "A, M"},
    {"void", "Reverse", "A"},            {"void", "Shuffle", "A, int"},         {"void", "Distinct", "A"},
    {"void", "DistinctBy", "A, M"},      {"void", "Unique", "A"},               {"void", "UniqueBy", "A, M"},
    {"ref T", "At", "A, int"},           {"ref T", "At2", "A, int"},            {"ref T", "First", "A"},
    {"ref T", "First2", "A"},            {"ref T", "FirstIf", "A, M"},          {"ref T", "FirstIf2", "A, M"},
    {"ref T", "Last", "A"},              {"ref T", "Last2", "A"},               {"ref T", "LastIf", "A, M"},
    {"ref T", "LastIf2", "A, M"},        {"ref T", "Min", "A"},                 {"ref T", "Min2", "A"},
    {"ref T", "MinBy", "A, M"},          {"ref T", "MinBy2", "A, M"},           {"ref T", "Max", "A"},
    {"ref T", "Max2", "A"},              {"ref T", "MaxBy", "A, M"},            {"ref T", "MaxBy2", "A, M"},
    {"array<int>", "StructPageNumbers", "A"},
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The declarations of the whole library for int elements.
std::string ArrayLibrarySource() {
    std::string source = "library system\n    function bool ResumeSave(string tag, string name, ref int result)\n"
                         "    function void ResumeLoad(string tag, string name)\nend\nlibrary Array\n";
    for (const SSignature& s : kSignatures) {
        // The placeholders are capital letters and the texts put in for them contain no capitals,
        // so the three passes do not disturb one another. The function's name is added untouched,
        // or the A in names such as Append would be replaced too.
        std::string params = Replaced(s.params, "A", "ref array<int>");
        params = Replaced(params, "M", "type(95, -1)");
        params = Replaced(params, "T", "int");
        source += "    function " + Replaced(s.result, "T", "int") + " " + s.name + "(" + params + ")\n";
    }
    return source + "end\n";
}

// Callbacks, numbered from 1 (main is 0) in this order.
enum ECallback : int32_t {
    // These are function numbers that get pushed as words, so the order here must match the order
    // of the definitions in kCallbacks. A callback added in one place alone would make the later
    // names call their neighbours.
    kLess = 1,
    kKeyLess,
    kIsEven,
    kCountingNever,
    kMinus5,
    kLessEqual,
    kSameKey,
    kAbove2,
    kIntLess,
    kCountingSameKey,
    kFailing,
    kCountingKeyLess,
    kItself,
    // The same callbacks (kLess to kItself) with a string variable, which
    // keeps their pages from holding plain words only.
    kBoxedOffset = kItself
};

// Reads one parameter: the local page and the slot are pushed, and the Ref replaces them with the
// word stored there.
std::string Local(int slot) { return "    PushLocalPage\n    Push " + std::to_string(slot) + "\n    Ref 1\n"; }

// The key tests divide by ten, so 31 and 35 have equal keys while staying distinguishable. The
// counting callbacks raise global slot 2 before they answer. minus5 returns x - 5 as a three-way
// result, intLess declares int where a bool is wanted, and failing reads through a page number
// that is not there.
const std::string kCallbacks = "function bool less(int a, int b)\n" + Local(0) + Local(1) +
                               "    IntLess\n    Return\nend\n"
                               "function bool keyLess(int a, int b)\n" + Local(0) + "    Push 10\n    IntDivides\n" +
                               Local(1) + "    Push 10\n    IntDivides\n    IntLess\n    Return\nend\n"
                               "function bool isEven(int x)\n" + Local(0) +
                               "    Push 2\n    IntModulus\n    Push 0\n    IntEqual\n    Return\nend\n"
                               "function bool countingNever(int x)\n    PushGlobalPage\n    Push 2\n    VariableInc\n"
                               "    Push 0\n    Return\nend\n"
                               "function int minus5(int x)\n" + Local(0) + "    Push 5\n    IntMinus\n    Return\nend\n"
                               "function bool lessEqual(int a, int b)\n" + Local(0) + Local(1) +
                               "    IntLessEqual\n    Return\nend\n"
                               "function bool sameKey(int a, int b)\n" + Local(0) + "    Push 10\n    IntDivides\n" +
                               Local(1) + "    Push 10\n    IntDivides\n    IntEqual\n    Return\nend\n"
                               "function bool above2(int x)\n" + Local(0) + "    Push 2\n    IntGreater\n    Return\nend\n"
                               "function int intLess(int a, int b)\n" + Local(0) + Local(1) +
                               "    IntLess\n    Return\nend\n"
                               "function bool countingSameKey(int a, int b)\n    PushGlobalPage\n    Push 2\n"
                               "    VariableInc\n" + Local(0) + "    Push 10\n    IntDivides\n" + Local(1) +
                               "    Push 10\n    IntDivides\n    IntEqual\n    Return\nend\n"
                               "function bool failing(int a, int b)\n    Push 99999\n    Push 0\n    Ref 1\n    Return\nend\n"
                               "function bool countingKeyLess(int a, int b)\n    PushGlobalPage\n    Push 2\n"
                               "    VariableInc\n" + Local(0) + "    Push 10\n    IntDivides\n" + Local(1) +
                               "    Push 10\n    IntDivides\n    IntLess\n    Return\nend\n"
                               // A bool result of any word: the element.
                               "function bool itself(int x)\n" + Local(0) + "    Return\nend\n";

// Every callback again, under another name, with a string variable after
// its parameters.
std::string BoxedCallbacks() {
    // Copies the callbacks line by line. A function line gets "Boxed" put in before its bracket
    // and a string variable after it, so less(int a, int b) becomes lessBoxed(int a, int b); other
    // lines pass unchanged.
    std::string boxed;
    size_t at = 0;
    while (at < kCallbacks.size()) {
        // The text has to end with a newline. Without one the search gives npos, adding 1 wraps it
        // to 0, and the loop would begin again from the start.
        const size_t lineEnd = kCallbacks.find('\n', at);
        const std::string line = kCallbacks.substr(at, lineEnd - at);
        at = lineEnd + 1;
        if (line.rfind("function ", 0) != 0) {
            boxed += line + "\n";
            continue;
        }
        const size_t open = line.find('(');
        boxed += line.substr(0, open) + "Boxed" + line.substr(open) + "\n    var string unused\n";
    }
    return boxed;
}

// Leaves the page number of the array in global slot 0, which the library's functions take as
// their array argument. It relies on the order in which Run declares the globals.
std::string ArrayA() { return "    PushGlobalPage\n    Push 0\n    Ref 1\n"; }
std::string ArrayB() { return "    PushGlobalPage\n    Push 1\n    Ref 1\n"; }
std::string Int(int32_t value) { return "    Push " + std::to_string(value) + "\n"; }
// A method argument is two words, -1 and then the callback's function number, and the number must
// be pushed last.
std::string Method(ECallback callback) { return "    Push -1\n" + Int(callback); }
// The members Int and Call of ArrayLibraryTest hide these two namesakes inside its tests; in the
// script tests it is these that build assembly text.
std::string Call(const std::string& name) { return "    CallHll Array." + name + ", 0\n"; }

// A machine running main's body over two int arrays with the library and
// the callbacks.
class CArrayScript {
public:
    // The library is registered before a program can be started, and the dispatcher is taken out
    // again at the end so that it does not carry over into other tests.
    CArrayScript() { RegisterArrayLibrary(); }
    ~CArrayScript() { hllbinder::RegisterDispatcher("Array", nullptr); }
    CArrayScript(const CArrayScript&) = delete;
    CArrayScript& operator=(const CArrayScript&) = delete;

    // Runs main's body with the arrays a and b holding the values; the
    // words main left on the stack.
    Ints Run(const std::string& body, const Ints& a, const Ints& b = {}) {
        // The order of this text fixes the numbers used elsewhere: the arrays a and b are global
        // slots 0 and 1 and the counter is slot 2; main is function 0, the callbacks follow from
        // 1, and their boxed twins come after them.
        f.Start("global array<int> a\nglobal array<int> b\nglobal int counter\n" + ArrayLibrarySource() +
                "function int main()\n" + body + "    Push 0\n    Return\nend\n" + kCallbacks + BoxedCallbacks());
        // A fatal check leaves just the function it stands in, so a failed start would otherwise
        // run on into a machine that is not ready.
        if (::testing::Test::HasFatalFailure()) return {};
        if (trace != nullptr) f.Vm().SetTraceCallback(trace);
        // Filled between start and run: the globals page has to exist, and main reads the arrays
        // from its first instructions.
        Fill(0, a);
        Fill(1, b);
        f.RunToHalt();
        return f.Stack();
    }
    void Fill(int32_t slot, const Ints& values) {
        CPageTable& table = f.Vm().GetPageTable();
        int32_t number = f.Global(slot);
        // A global without an array page yet gets a new one stored in its slot. One that is there
        // is reused, and its contents are replaced by the Alloc below.
        if (table.GetArrayPage(number) == nullptr) {
            number = table.CreateArrayPage(T(kTypeInt));
            ASSERT_TRUE(table.SetVariable(table.GetGlobalPageNumber(), slot, number));
        }
        // Held past the end of main, which lets the globals go.
        ASSERT_TRUE(table.AddRef(number));
        // Remembered here because the global can no longer be asked once main has ended; Values
        // and the tests go by this number.
        pages[slot] = number;
        CArrayPage* page = table.GetArrayPage(number);
        ASSERT_TRUE(page->Alloc(static_cast<int32_t>(values.size())));
        for (size_t i = 0; i < values.size(); ++i) ASSERT_TRUE(page->SetInt(static_cast<int32_t>(i), values[i]));
    }
    Ints Values(int32_t slot) {
        Ints values;
        CArrayPage* page = f.Vm().GetPageTable().GetArrayPage(pages[slot]);
        // A page that is gone reads as an empty list and not as a crash.
        for (int32_t i = 0; page && i < page->GetCount(); ++i) values.push_back(*page->GetIntPointer(i));
        return values;
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> texts = f.dialogs.Texts();
        return texts;
    }

    vmtest::CVMFixture f;
    int32_t pages[2] = {-1, -1};
    // Set before Run: the debugger's trace, which takes every instruction
    // the checked way.
    IVMTraceCallback* trace = nullptr;
};

// GoogleTest's own Test class also has a member called Run. Without the using declaration the name
// would be ambiguous between the two bases.
class ArrayLibraryScript : public ::testing::Test, protected CArrayScript {
protected:
    using CArrayScript::Run;
};

// Pushes the counter the counting predicate raises.
const std::string kPushCounter = "    PushGlobalPage\n    Push 2\n    Ref 1\n";

// The message shown when main comes to its end. A test that finds this one text alone knows that
// no notice or error was shown before it.
const std::string kFinished = "main函数の処理が終わりました";

TEST_F(ArrayLibraryScript, EditsFromTheScript) {
    const Ints stack = Run(ArrayA() + Int(-5) + Int(0) + Call("Insert") + ArrayA() + Int(99) + Int(9) + Call("Insert") +
                               ArrayA() + Int(2) + Int(10) + Call("Erase") + ArrayA() + Int(-2) + Int(4) + Int(7) +
                               Call("Fill") + ArrayA() + Int(0) + ArrayB() + Int(1) + Int(5) + Call("Copy"),
                           {1, 2, 3}, {4, 5, 6});
    // Erase gives 1, Fill gives 2 and Copy gives 2. The array goes from 0, 1, 2, 3, 9 after the
    // inserts to 0, 1 after the erase and 7, 7 after the fill, and is then overwritten with the 5
    // and 6 from the second array.
    EXPECT_EQ(stack, (Ints{1, 2, 2}));
    EXPECT_EQ(Values(0), (Ints{5, 6}));
    EXPECT_EQ(Shown(), std::vector<std::string>{kFinished});
}

TEST_F(ArrayLibraryScript, ScriptSortsKeepTheComparatorsOrder) {
    // Equal keys (tens) keep their order; the result is the array itself.
    const Ints stack = Run(ArrayA() + Method(kKeyLess) + Call("SortBy") + ArrayB() + Method(kLess) +
                               Call("QuickSortBy") + Call("Count"),
                           {31, 12, 35, 17, 30, 11}, {5, 3, 5, 1, 5, 5, 2, 5, 5, 4});
    // The tens 1, 1, 1 come first as 12, 17, 11 and the tens 3, 3, 3 after them as 31, 35, 30:
    // sorted by key, untouched within a key.
    EXPECT_EQ(Values(0), (Ints{12, 17, 11, 31, 35, 30}));
    EXPECT_EQ(Values(1), (Ints{1, 2, 3, 4, 5, 5, 5, 5, 5, 5}));
    // SortBy's result stays on the stack as the array's page. QuickSortBy's is used up as the
    // argument of Count, which leaves 10.
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0], pages[0]);
    EXPECT_EQ(stack[1], 10);
}

TEST_F(ArrayLibraryScript, ANonStrictComparatorStillEnds) {
    std::mt19937 random(11);
    Ints values;
    // Four different values among two hundred, so the comparator says "before" for many equal
    // pairs in both directions, which can drive a partition scan past the end of its range.
    for (int k = 0; k < 200; ++k) values.push_back(static_cast<int32_t>(random() % 4));
    (void)Run(ArrayA() + Method(kLessEqual) + Call("QuickSortBy") + "    Pop\n" + ArrayB() + Method(kLessEqual) +
                  Call("SortBy") + "    Pop\n",
              values, {3, 1, 2, 1});
    // For the quick sort the elements just have to be the same ones afterwards, so both sides are
    // sorted before comparing and its own order is left open.
    Ints left = Values(0);
    std::sort(left.begin(), left.end());
    Ints expected = values;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    // The insertion sort moves an element past its equals, and still ends.
    EXPECT_EQ(Values(1), (Ints{1, 1, 2, 3}));
    EXPECT_EQ(Shown(), std::vector<std::string>{kFinished});
}

TEST_F(ArrayLibraryScript, PredicatesSearchCountAndFilter) {
    const std::string body =
        ArrayA() + Method(kIsEven) + Call("FindIndexIf") + ArrayA() + Method(kIsEven) + Call("FindLastIndexIf") +
        ArrayA() + Int(3) + Int(9) + Method(kIsEven) + Call("FindIndexIfRange") + ArrayA() + Int(0) + Int(3) +
        Method(kIsEven) + Call("FindLastIndexIfRange") + ArrayA() + Method(kIsEven) + Call("CountIf") + ArrayA() +
        Method(kIsEven) + Call("AllOf") + ArrayA() + Method(kAbove2) + Call("AnyOf2") + ArrayB() +
        Method(kIsEven) + Call("AllOf") + ArrayB() + Method(kIsEven) + Call("AnyOf") + ArrayA() + Method(kMinus5) +
        Call("LowerBoundBy") + ArrayA() + Method(kMinus5) + Call("BinarySearchBy") + ArrayA() + Method(kLess) +
        Call("MinBy") + ArrayA() + Method(kLess) + Call("MaxBy") + ArrayA() + Method(kIsEven) + Call("LastIf");
    const Ints stack = Run(body, {1, 2, 4, 5, 5, 8, 9});
    const int32_t a = pages[0];
    // The last three results are references to ints and take two words each, page and slot: the
    // minimum at 0, the maximum at 6 and the last even element at 5. The three before them that
    // read 1, 1, 0 and 3, 3 include the empty array's AllOf as 1 and AnyOf as 0.
    EXPECT_EQ(stack, (Ints{1, 5, 5, 2, 3, 0, 1, 1, 0, 3, 3, a, 0, a, 6, a, 5}));
}

TEST_F(ArrayLibraryScript, RangedSearchesTestOnlyTheirRange) {
    // The forward search over (2, 2) looks at nothing, the backward one at
    // element 2 only: one call of the counting predicate in all.
    const Ints stack = Run(ArrayA() + Int(2) + Int(2) + Method(kCountingNever) + Call("FindIndexIfRange") + ArrayA() +
                               Int(2) + Int(2) + Method(kCountingNever) + Call("FindLastIndexIfRange") +
                               kPushCounter,
                           {1, 2, 3, 4});
    EXPECT_EQ(stack, (Ints{-1, -1, 1}));
}

TEST_F(ArrayLibraryScript, FiltersEraseAndKeep) {
    const Ints stack = Run(ArrayA() + Method(kIsEven) + Call("EraseIf") + ArrayB() + Method(kCountingNever) +
                               Call("KeepIf") + ArrayA() + Method(kAbove2) + Call("Where") + Call("Count") + ArrayA() +
                               Method(kAbove2) + Call("EraseFirstIf") + kPushCounter,
                           {1, 2, 3, 4, 6, 5}, {7, 8});
    EXPECT_EQ(Values(0), (Ints{1, 5}));
    EXPECT_EQ(Values(1), Ints{});
    // EraseIf says 1 and leaves 1, 3, 5. KeepIf returns the second array, now empty, after two
    // counted calls. Where finds 3 and 5, and EraseFirstIf then takes just the 3. The final 2 is
    // the counter.
    EXPECT_EQ(stack, (Ints{1, pages[1], 2, 1, 2}));
}

TEST_F(ArrayLibraryScript, PairTestsByScript) {
    const Ints stack = Run(ArrayA() + ArrayB() + Method(kSameKey) + Call("EqualsBy") + ArrayA() + Method(kSameKey) +
                               Call("DistinctBy") + ArrayB() + Method(kSameKey) + Call("UniqueBy") + ArrayA() +
                               ArrayB() + Method(kSameKey) + Call("EqualsBy"),
                           {11, 12, 25, 13, 21}, {15, 16, 27, 18, 29});
    EXPECT_EQ(Values(0), (Ints{11, 25}));
    EXPECT_EQ(Values(1), (Ints{15, 27, 18, 29}));
    // The arrays first agree in their keys 1, 1, 2, 1, 2. DistinctBy and UniqueBy then leave two
    // and four elements, so the second comparison fails.
    EXPECT_EQ(stack, (Ints{1, 0}));
}

// DistinctBy's script test is the only equality it has, so it asks pairs;
// it counts them, and a call that would ask more than its bound erases
// nothing and says so, having asked no more than the bound.
TEST(ArrayLibraryDistinctBy, PairTestsPastTheBoundLeaveTheArrayWithALine) {
    // The first 11 is tested against the other four and removes 12 and 13; 25 is then tested
    // against 21 and removes it.
    const Ints keysRepeated = {11, 12, 25, 13, 21};  // asks 4 pairs, then 1
    // With no key repeated each pair is asked once, 10 * 9 / 2 = 45, so a limit of 45 passes and
    // 44 does not.
    const Ints allDistinct = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90};  // asks all 45
    const struct {
        const char* what;
        Ints values;
        uint64_t limit;
        Ints left;
        int32_t calls;
        bool refused;
    } cases[] = {
        {"repeated keys at the bound", keysRepeated, 5, {11, 25}, 5, false},
        {"repeated keys one short", keysRepeated, 4, keysRepeated, 4, true},
        {"distinct at the bound", allDistinct, 45, allDistinct, 45, false},
        {"distinct one short", allDistinct, 44, allDistinct, 44, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::CLogCapture log;
        SetDistinctByTestLimitForTest(c.limit);
        CArrayScript script;
        const Ints stack =
            script.Run(ArrayA() + Method(kCountingSameKey) + Call("DistinctBy") + kPushCounter, c.values);
        // The limit is process-wide and would otherwise still hold for the tests that follow.
        SetDistinctByTestLimitForTest(0);
        EXPECT_EQ(script.Values(0), c.left);
        // The script's counter gives the number of tests really asked. In a refused case it equals
        // the limit, so the call stops in time and does not ask one too many.
        EXPECT_EQ(stack, Ints{c.calls});
        const std::string line =
            c.refused ? common::Format(messages::Text(messages::Id::ArrayDistinctByTooManyTests),
                                       static_cast<int32_t>(c.values.size()),
                                       static_cast<unsigned long long>(c.limit)) +
                            "\n"
                      : std::string();
        EXPECT_EQ(log.All(), line);
    }
}

// SortBy asks its script comparator what its insertion sort always asked
// while the calls stay within its budget; a sort that would ask more ends
// as the insertion sort would, equal keys in their order, in n log2 n calls
// past the budget.
TEST(ArrayLibrarySortBy, PastItsBudgetASortEndsAsBeforeInFewerCalls) {
    // Keys (tens) falling, four elements of a key, each key's in no order.
    Ints values;
    // Sixteen keys from 15 down to 0: the first four values are 150, 157, 154, 151 and the next
    // key begins with 148. The last digit marks elements of one key, so a sort that is not stable
    // shows.
    for (int32_t i = 0; i < 64; ++i) values.push_back((63 - i) / 4 * 10 + (i * 7) % 10);
    Ints sorted = values;
    std::stable_sort(sorted.begin(), sorted.end(), [](int32_t x, int32_t y) { return x / 10 < y / 10; });
    // Counts the comparisons of a plain insertion sort, including the one that stops an element.
    // Here that is 1920 swaps plus 48 stops, 1968 calls.
    int32_t insertionCalls = 0;
    Ints inserted = values;
    for (size_t i = 1; i < inserted.size(); ++i)
        for (size_t j = i; j > 0 && (++insertionCalls, inserted[j] / 10 < inserted[j - 1] / 10); --j)
            std::swap(inserted[j], inserted[j - 1]);
    ASSERT_EQ(inserted, sorted);
    const auto n = static_cast<int32_t>(values.size());
    // 64 times bit_width(64) = 7 gives 448 calls for a merge of the whole array.
    const int32_t mergeCalls = n * std::bit_width(static_cast<uint32_t>(n));
    // A budget of 0 selects the built-in one. A budget of exactly the calls needed must not
    // trigger the change of method, while one of 100 allows at most 100 + 448 = 548 calls.
    const struct {
        const char* what;
        uint64_t budget;
        int32_t fewestCalls;
        int32_t mostCalls;
    } cases[] = {
        {"within the budget", 0, insertionCalls, insertionCalls},
        {"at the budget", uint64_t(insertionCalls), insertionCalls, insertionCalls},
        {"past the budget", 100, 100, 100 + mergeCalls},
    };
    // Guards the test itself: if the insertion sort were this cheap, the last case could pass
    // without the sort ever changing its method.
    ASSERT_GT(insertionCalls, 100 + mergeCalls);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetSortByCallBudgetForTest(c.budget);
        CArrayScript script;
        const Ints stack = script.Run(ArrayA() + Method(kCountingKeyLess) + Call("SortBy") + "    Pop\n" + kPushCounter,
                                      values);
        // Put back straight after the run, as the budget is shared by every sort in the process.
        SetSortByCallBudgetForTest(0);
        EXPECT_EQ(script.Values(0), sorted);
        ASSERT_EQ(stack.size(), 1u);
        EXPECT_GE(stack[0], c.fewestCalls);
        EXPECT_LE(stack[0], c.mostCalls);
    }
}

// QuickSortBy asks its script comparator what the plain quick sort asks
// while the calls stay within the budget, equal keys ending where they
// always ended; an order crafted against it ends sorted, past the budget
// in at most a pass and n log2 n calls more.
TEST(ArrayLibraryQuickSortBy, ACraftedOrderEndsSortedWithinItsBudgetAndNLogNCalls) {
    constexpr int32_t kCount = 4096;
    const auto keyLess = [](int32_t x, int32_t y) { return x / 10 < y / 10; };
    // The library's steps with the same test: the calls asked and where
    // the elements end, with the budget or without one.
    const auto quickSorted = [&](Ints values, uint64_t budget, uint64_t& calls) {
        // The values come in by copy, so the plain and the bounded run both begin with the same
        // order. The comparison counts itself, so the total covers whatever the library's steps
        // ask.
        calls = 0;
        arraylib::QuickSortPlaces(
            kCount, [&](int32_t x, int32_t y) { return ++calls, keyLess(values[size_t(x)], values[size_t(y)]); },
            [&](int32_t x, int32_t y) { std::swap(values[size_t(x)], values[size_t(y)]); }, budget);
        return values;
    };
    Ints shuffled(size_t(kCount), 0);
    std::iota(shuffled.begin(), shuffled.end(), 0);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(31));
    Ints crafted = sortorders::MiddlePivotKiller(kCount);
    // Ten times the rank makes the key x / 10 the rank again. Without it ten neighbouring ranks
    // would share a key and the crafted order would lose its effect.
    for (int32_t& v : crafted) v *= 10;
    const uint64_t budget = arraylib::QuickSortCallBudget(kCount);
    // 4096 times bit_width(4096) = 13 gives 53248 calls.
    const uint64_t mergeCalls = uint64_t(kCount) * uint64_t(std::bit_width(uint32_t(kCount)));
    const struct {
        const char* what;
        Ints values;
        bool crafted;
    } cases[] = {{"shuffled, ten elements a key", shuffled, false}, {"crafted", crafted, true}};
    for (const auto& [what, values, isCrafted] : cases) {
        SCOPED_TRACE(what);
        uint64_t plainCalls = 0;
        // The largest budget stands for none at all, so this run shows what the quick sort does
        // when left alone.
        const Ints plain = quickSorted(values, UINT64_MAX, plainCalls);
        uint64_t boundedCalls = 0;
        const Ints bounded = quickSorted(values, budget, boundedCalls);
        CArrayScript script;
        const Ints stack = script.Run(
            ArrayA() + Method(kCountingKeyLess) + Call("QuickSortBy") + "    Pop\n" + kPushCounter, values);
        ASSERT_EQ(stack.size(), 1u);
        // The script must end with the same order and ask as many comparisons as the direct run
        // with the built-in budget, which shows that SortPlaces and the script call follow the
        // same steps.
        EXPECT_EQ(script.Values(0), bounded);
        EXPECT_EQ(uint64_t(stack[0]), boundedCalls);
        if (isCrafted) {
            // Makes sure the order is as bad as the test assumes: more than 4096 * 4096 / 4 =
            // 4,194,304 comparisons without a budget.
            EXPECT_GT(plainCalls, uint64_t(kCount) * kCount / 4);
            EXPECT_LE(boundedCalls, budget + kCount + mergeCalls);
            EXPECT_TRUE(std::is_sorted(bounded.begin(), bounded.end()));
        } else {
            // On the shuffled values the budget must not be felt at all, neither in the order,
            // equal keys included, nor in the number of calls.
            EXPECT_EQ(bounded, plain);
            EXPECT_EQ(boundedCalls, plainCalls);
        }
    }
}

TEST_F(ArrayLibraryScript, EmptyArraysAndNullArrays) {
    const Ints stack = Run(ArrayA() + Method(kIsEven) + Call("AllOf") + ArrayA() + Method(kIsEven) + Call("AnyOf") +
                               ArrayA() + Method(kIsEven) + Call("Where") + Call("Count") + ArrayA() +
                               Method(kIsEven) + Call("FindIndexIf") + Int(-1) + Call("Count"),
                           {});
    // The usual closing message is missing because main does not reach its end.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"NULLオブジェクトからarrayオブジェクト函数が呼び出されました"}));
    // The null-object error halts the script after the neutral result.
    EXPECT_EQ(stack, (Ints{1, 0, 0, -1, 0}));
}

// A callback on plain words (ints, no page in its frame) runs on a page made
// with its arguments stored; its boxed twin runs through value records. Both
// are called with the same arguments, give the same results, and a failing
// one halts the machine after one report either way. The plain one ends
// as it does with the debugger's trace on, every instruction and return
// taken the checked way, and leaves as many pages.
TEST(ArrayLibraryCallbacks, PlainAndBoxedCallbacksAgree) {
    struct SCase {
        const char* name;
        // "@" stands for the callback; main's body.
        std::string body;
        ECallback callback;
        Ints a;
    };
    // Each body leaves results on the stack and most change the array too, so both can be
    // compared. In the failing case the 77 pushed after the sort would show if one kind of
    // callback let main run further than the other.
    const std::vector<SCase> cases = {
        {"ordering", ArrayA() + "@" + Call("QuickSortBy") + ArrayA() + "@" + Call("MinBy"), kLess,
         {5, 3, 9, 1, 7, 3, 8}},
        {"int result read as bool", ArrayA() + "@" + Call("QuickSortBy") + ArrayA() + "@" + Call("MaxBy"), kIntLess,
         {4, 2, 6, 2, 9}},
        {"int comparer", ArrayA() + "@" + Call("LowerBoundBy") + ArrayA() + "@" + Call("BinarySearchBy"), kMinus5,
         {1, 3, 5, 5, 7}},
        {"predicate", ArrayA() + "@" + Call("CountIf") + ArrayA() + "@" + Call("EraseIf"), kIsEven, {1, 2, 4, 7, 8}},
        {"failing comparator", ArrayA() + "@" + Call("QuickSortBy") + Int(77), kFailing, {3, 1, 2}},
        {"bool result of words other than 1", ArrayA() + "@" + Call("CountIf") + ArrayA() + "@" + Call("EraseIf"),
         kItself, {0, 2, -3, 0, 1, 7}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CArrayScript plain;
        const Ints plainStack = plain.Run(Replaced(c.body, "@", Method(c.callback)), c.a);
        CArrayScript boxed;
        const Ints boxedStack =
            boxed.Run(Replaced(c.body, "@", Method(static_cast<ECallback>(c.callback + kBoxedOffset))), c.a);
        EXPECT_EQ(plainStack, boxedStack);
        EXPECT_EQ(plain.Values(0), boxed.Values(0));
        EXPECT_EQ(plain.Shown(), boxed.Shown());
        // One message per run: the closing one, or for the failing comparator its error report,
        // not repeated for later comparisons.
        ASSERT_EQ(plain.Shown().size(), 1u);
        EXPECT_EQ(plain.Shown()[0] == kFinished, c.callback != kFailing);
        EXPECT_EQ(plain.f.Vm().IsHalted(), boxed.f.Vm().IsHalted());
        CArrayScript traced;
        vmtest::CCountingTrace trace;
        // Has to be set before Run, which hands it to the machine between start and execution.
        traced.trace = &trace;
        EXPECT_EQ(traced.Run(Replaced(c.body, "@", Method(c.callback)), c.a), plainStack);
        // Without this check a trace that was never attached would make the comparison pass while
        // testing the plain path twice.
        EXPECT_GT(trace.calls, 0);
        EXPECT_EQ(traced.Values(0), plain.Values(0));
        EXPECT_EQ(traced.Shown(), plain.Shown());
        EXPECT_EQ(traced.f.Vm().IsHalted(), plain.f.Vm().IsHalted());
        // Equal page counts show that the plain path releases the pages it makes for its
        // callbacks, after a failure as well.
        EXPECT_EQ(traced.f.Vm().GetPageTable().CountPages(), plain.f.Vm().GetPageTable().CountPages());
    }
}

}  // namespace
