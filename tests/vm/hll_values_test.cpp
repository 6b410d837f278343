/*
 * Checks the two carriers between script stack and native code: SHLLArg, popped from the stack as
 * an argument, and SVMValue, built natively and pushed as a result. Both reach the heap through
 * one global page table, which SetHLLPageTable installs and the test fixture sets and clears. Most
 * tests follow ownership: a popped page value takes over the reference of its stack word, a popped
 * reference counts one of its own, and pushing a value adds one for the stack. The last tests run
 * a real script function through a method argument and pin the type classifiers that decide these
 * rules.
 */
#include "vm/hll_values.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "foundation/fast_buffers.h"
#include "vm/heap/array_page.h"
#include "vm/heap/heap_fixture.h"
#include "vm/heap/string_page.h"
#include "support/vm_fixture.h"

namespace {

using heaptest::Bits;
using heaptest::Sub;
using heaptest::T;
using namespace vant3vm;

// Installs its heap as the global page table for the length of one test. Locals of a test body are
// destroyed before the fixture, so arguments and values still find the table when they release
// their pages.
class HLLValuesTest : public ::testing::Test {
protected:
    HLLValuesTest() { SetHLLPageTable(&fx.table); }
    // Clearing the global keeps it from pointing at a heap that is about to be destroyed.
    ~HLLValuesTest() override { SetHLLPageTable(nullptr); }

    // The new page's only reference belongs to the caller.
    int32_t MakeString(const std::string& text) { return fx.table.CreateStringPage(text); }

    // An allocated array page of the element type holding the given words;
    // it takes over the references of the pages they name.
    int32_t MakeArray(const CObjType& elementType, const std::vector<int32_t>& words) {
        const int32_t number = fx.table.CreateArrayPage(elementType);
        CArrayPage* array = fx.table.GetArrayPage(number);
        const int32_t perElement = elementType.GetSlotCount();
        // Reserve counts elements, not words: four words of int? at two slots each make two
        // elements. The word count must be a multiple of the element's slots, because the loop
        // below writes every word.
        EXPECT_TRUE(array->Reserve(static_cast<int32_t>(words.size()) / perElement));
        // Raw writes count nothing, which is how the array takes over the references behind the
        // words.
        for (size_t i = 0; i < words.size(); ++i) array->GetSlots()[i] = words[i];
        return number;
    }
    int32_t MakeIntArray(const std::vector<int32_t>& values) { return MakeArray(T(kTypeInt), values); }

    // Returns the raw words of all slots, so an element of several slots shows up as several
    // entries. A page that is not an array gives an empty list, just as an array without elements
    // does.
    std::vector<int32_t> Elements(int32_t page) {
        CArrayPage* array = fx.table.GetArrayPage(page);
        if (array == nullptr) return {};
        const int32_t* slots = array->GetSlots();
        // An array with no storage can have a null slot pointer, from which no range may be built.
        return slots ? std::vector<int32_t>(slots, slots + array->GetSlotCount()) : std::vector<int32_t>();
    }

    // Pushes the words (first pushed first) and pops one argument of the
    // type; the stack must be left empty.
    SHLLArg Pop(const CObjType& type, const std::vector<int32_t>& words, int32_t flags = 0) {
        memory::CFastIntVector stack;
        for (const int32_t word : words) EXPECT_TRUE(stack.PushBack(word));
        SHLLArg arg;
        EXPECT_TRUE(arg.PopFromStack(type, stack, flags)) << type.code;
        // A word left over would mean that the type took fewer words than the case pushed.
        EXPECT_EQ(stack.GetCount(), 0u) << type.code;
        return arg;
    }

    // A page value's stack word carries a reference, which the popped
    // argument takes over.
    SHLLArg PopPageValue(const CObjType& type, int32_t page, int32_t flags = 0) {
        // The caller keeps its own reference: a fresh string goes from 1 to 2 here, and back to 1
        // when the argument is gone.
        fx.table.AddRef(page);
        return Pop(type, {page}, flags);
    }

    // As a member it is built before the constructor body and destroyed after the destructor body,
    // so the table exists whenever it is installed.
    heaptest::CHeapFixture fx;
};

TEST_F(HLLValuesTest, ConvertingGettersFollowTheConversionTable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int32_t digits = MakeString("12abc");
    const int32_t zero = MakeString("0");
    const int32_t empty = MakeString("");
    const int32_t letters = MakeString("abc");
    const int32_t floatText = MakeString("2.5x");
    // Slot 0 int 7, slot 1 float -1.5, slot 2 bool 1, slot 3 int 0.
    const int32_t variables = MakeIntArray({7, Bits(-1.5f), 1, 0});

    struct SCase {
        const char* name;
        SHLLArg arg;
        bool asBool;
        int32_t asInt;
        float asFloat;
        std::string asString;
    };
    std::vector<SCase> cases;
    // The argument is moved into the case, so the vector holds its reference until the end of the
    // test.
    auto add = [&](const char* name, SHLLArg arg, bool b, int32_t i, float f, std::string s) {
        cases.push_back({name, std::move(arg), b, i, f, std::move(s)});
    };
    add("int", Pop(T(kTypeInt), {42}), true, 42, 42.0f, "42");
    add("int 0", Pop(T(kTypeInt), {0}), false, 0, 0.0f, "0");
    add("enum", Pop(T(kTypeEnum), {-3}), true, -3, -3.0f, "-3");
    // Conversion to int truncates toward zero, giving -2 and not -3, and the text has six
    // decimals.
    add("float", Pop(T(kTypeFloat), {Bits(-2.7f)}), true, -2, -2.7f, "-2.700000");
    // A float that no int can represent, NaN as well as 3e9, reads as INT32_MIN. NaN still counts
    // as true.
    add("float NaN", Pop(T(kTypeFloat), {Bits(nan)}), true, INT32_MIN, nan, "nan");
    add("float 3e9", Pop(T(kTypeFloat), {Bits(3e9f)}), true, INT32_MIN, 3e9f, "3000000000.000000");
    // Numbers are read from the start of the text up to the first character that does not fit, so
    // "12abc" gives 12 and "abc" gives 0.
    add("string digits", PopPageValue(T(kTypeString), digits), true, 12, 12.0f, "12abc");
    // Only the empty text is false. "0" is true although its int value is 0.
    add("string 0", PopPageValue(T(kTypeString), zero), true, 0, 0.0f, "0");
    add("string empty", PopPageValue(T(kTypeString), empty), false, 0, 0.0f, "");
    add("string letters", PopPageValue(T(kTypeString), letters), true, 0, 0.0f, "abc");
    add("string float", PopPageValue(T(kTypeString), floatText), true, 2, 2.5f, "2.5x");
    add("bool true", Pop(T(kTypeBool), {1}), true, 1, 1.0f, "1");
    // False reads as the empty text and not as "0", unlike the int 0 above.
    add("bool false", Pop(T(kTypeBool), {0}), false, 0, 0.0f, "");
    add("ref int", Pop(T(kTypeRefInt), {variables, 0}), true, 7, 7.0f, "7");
    add("ref enum", Pop(T(kTypeRefEnum), {variables, 3}), false, 0, 0.0f, "0");
    add("ref float", Pop(T(kTypeRefFloat), {variables, 1}), true, -1, -1.5f, "-1.500000");
    add("ref bool", Pop(T(kTypeRefBool), {variables, 2}), true, 1, 1.0f, "1");
    // Plain Pop is enough for a reference, since the argument counts the page itself. Only page
    // values need the extra reference from PopPageValue.
    add("ref string", Pop(T(kTypeRefString), {digits}), true, 12, 12.0f, "12abc");
    add("T& int", Pop(Sub(kTypeGenericRef, T(kTypeInt)), {variables, 0}), true, 7, 7.0f, "7");
    add("T& string", Pop(Sub(kTypeGenericRef, T(kTypeString)), {floatText}), true, 2, 2.5f, "2.5x");
    add("T& struct", Pop(Sub(kTypeGenericRef, T(kTypeStruct)), {-1}), false, 0, 0.0f, "");
    add("int? present", Pop(Sub(kTypeOptional, T(kTypeInt)), {5, 0}), true, 5, 5.0f, "5");
    // The flag wins over the value word: the 5 in front of it is ignored and every getter gives
    // its default.
    add("int? empty", Pop(Sub(kTypeOptional, T(kTypeInt)), {5, 1}), false, 0, 0.0f, "");
    add("bool? present", Pop(Sub(kTypeOptional, T(kTypeBool)), {1, 0}), true, 1, 1.0f, "1");
    add("string? empty", Pop(Sub(kTypeOptional, T(kTypeString)), {-1, 1}), false, 0, 0.0f, "");
    // The flag is pushed last, after the page and slot of the reference.
    add("(int&)? present", Pop(Sub(kTypeOptional, Sub(kTypeGenericRef, T(kTypeInt))), {variables, 0, 0}), true, 7,
        7.0f, "7");
    // The flag is 2 here and 1 elsewhere: any nonzero flag tested reads as empty.
    add("(int&)? empty", Pop(Sub(kTypeOptional, Sub(kTypeGenericRef, T(kTypeInt))), {variables, 0, 2}), false, 0,
        0.0f, "");
    // Generic arguments are read exactly: no conversion between kinds.
    add("generic value", Pop(T(kTypeHLLParam), {9}, 1), true, 9, std::bit_cast<float>(9), "");
    add("generic slot", Pop(T(kTypeHLLParam), {variables, 0}, 0x10001), true, 7, std::bit_cast<float>(7), "");
    add("generic optional", Pop(T(kTypeHLLParam), {6, 0}, 0x20001), true, 6, std::bit_cast<float>(6), "");
    add("generic optional empty", Pop(T(kTypeHLLParam), {6, 1}, 0x20001), false, 0, 0.0f, "");
    add("generic optional slot", Pop(T(kTypeHLLParam), {variables, 0, 0}, 0x30001), true, 7, std::bit_cast<float>(7),
        "");
    // A generic page yields its text but no number, and it is false as a bool even though the text
    // is not empty.
    add("generic page", PopPageValue(T(kTypeHLLParam), letters, 2), false, 0, 0.0f, "abc");
    add("struct", Pop(T(kTypeStruct), {-1}), false, 0, 0.0f, "");
    add("delegate", Pop(T(kTypeDelegate), {-1}), false, 0, 0.0f, "");

    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.arg.GetBool(), c.asBool);
        EXPECT_EQ(c.arg.GetInt(), c.asInt);
        // NaN compares unequal to itself, so EXPECT_EQ could not pass for this case.
        if (std::isnan(c.asFloat)) {
            EXPECT_TRUE(std::isnan(c.arg.GetFloat()));
        } else {
            EXPECT_EQ(c.arg.GetFloat(), c.asFloat);
        }
        const std::string text = c.arg.GetString();
        // The sign in front of a printed NaN depends on the C library, so both spellings are
        // accepted.
        if (c.asString == "nan") {
            EXPECT_TRUE(text == "nan" || text == "-nan") << text;
        } else {
            EXPECT_EQ(text, c.asString);
        }
    }
}

TEST_F(HLLValuesTest, ReferenceGettersCheckTheSlotAndIgnoreTheEmptyFlag) {
    const int32_t variables = MakeIntArray({1, 2, 3});
    const int32_t text = MakeString("x");
    struct SCase {
        const char* name;
        SHLLArg arg;
        // Whether GetIntRef, GetBoolRef and GetFloatRef return a pointer for the case, in that
        // order.
        bool intRef, boolRef, floatRef;
    };
    std::vector<SCase> cases;
    auto add = [&](const char* name, SHLLArg arg, bool i, bool b, bool f) {
        cases.push_back({name, std::move(arg), i, b, f});
    };
    // The array has three slots, so 2 is the last valid index; the next two cases step just
    // outside, to 3 and -1.
    add("ref int, last slot", Pop(T(kTypeRefInt), {variables, 2}), true, false, false);
    add("ref int, slot = count", Pop(T(kTypeRefInt), {variables, 3}), false, false, false);
    add("ref int, slot -1", Pop(T(kTypeRefInt), {variables, -1}), false, false, false);
    add("ref int, string page", Pop(T(kTypeRefInt), {text, 0}), false, false, false);
    add("ref int, no page", Pop(T(kTypeRefInt), {-1, 0}), false, false, false);
    // A bool reference is also handed out as an int reference, while the plain int reference above
    // is refused as a bool.
    add("ref bool", Pop(T(kTypeRefBool), {variables, 0}), true, true, false);
    add("ref enum", Pop(T(kTypeRefEnum), {variables, 0}), true, false, false);
    add("ref float", Pop(T(kTypeRefFloat), {variables, 1}), false, false, true);
    add("int value", Pop(T(kTypeInt), {1}), false, false, false);
    add("T& float", Pop(Sub(kTypeGenericRef, T(kTypeFloat)), {variables, 1}), false, false, true);
    // The flag says empty, yet the pointer is still given: the reference getters look at page and
    // slot only.
    add("(int&)? empty", Pop(Sub(kTypeOptional, Sub(kTypeGenericRef, T(kTypeInt))), {variables, 1, 1}), true, false,
        false);
    // A generic slot has no declared kind to check against, so all three getters accept it.
    add("generic slot, empty", Pop(T(kTypeHLLParam), {variables, 0, 1}, 0x30001), true, true, true);
    add("generic value", Pop(T(kTypeHLLParam), {5}, 1), false, false, false);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.arg.GetIntRef() != nullptr, c.intRef);
        EXPECT_EQ(c.arg.GetBoolRef() != nullptr, c.boolRef);
        EXPECT_EQ(c.arg.GetFloatRef() != nullptr, c.floatRef);
    }
    // The pointer is the variable itself: a library writes through it.
    SHLLArg ref = Pop(T(kTypeRefInt), {variables, 1});
    *ref.GetIntRef() = 20;
    // The argument referred to slot 1, so only the middle element changed.
    EXPECT_EQ(Elements(variables), (std::vector<int32_t>{1, 20, 3}));
    // ... and the empty optional still reads as the default.
    EXPECT_EQ(cases[10].arg.GetInt(), 0);
}

TEST_F(HLLValuesTest, PoppingTakesTheWordsOfTheDeclaredShape) {
    const int32_t page = MakeIntArray({0, 0});
    struct SCase {
        const char* name;
        CObjType type;
        int32_t flags;
        std::vector<int32_t> words;  // first pushed first
        // The members the popped words must land in. A plain value goes to payload and a reference
        // to page and slot.
        int32_t payload, page, slot;
    };
    // With an optional the flag takes the payload, and the words before it go to page and slot:
    // {8, 0} as int? gives payload 0 and page 8, although 8 is a number and not a page. A method
    // {-1, 17} keeps its first word in page and the second in payload.
    const std::vector<SCase> cases = {
        {"int", T(kTypeInt), 0, {11}, 11, 0, 0},
        {"ref int", T(kTypeRefInt), 0, {page, 1}, 0, page, 1},
        {"array", T(kTypeRefArray), 0, {page}, 0, page, 0},
        {"T& int", Sub(kTypeGenericRef, T(kTypeInt)), 0, {page, 1}, 0, page, 1},
        {"T& array", Sub(kTypeGenericRef, Sub(kTypeArray, T(kTypeInt))), 0, {page}, 0, page, 0},
        {"int?", Sub(kTypeOptional, T(kTypeInt)), 0, {8, 0}, 0, 8, 0},
        {"(int&)?", Sub(kTypeOptional, Sub(kTypeGenericRef, T(kTypeInt))), 0, {page, 1, 3}, 3, page, 1},
        {"method", T(kTypeMethod), 0, {-1, 17}, 17, -1, 0},
        {"generic value", T(kTypeHLLParam), 1, {4}, 4, 0, 0},
        {"generic ref", T(kTypeHLLParam), 0x10001, {page, 1}, 0, page, 1},
        {"generic optional", T(kTypeHLLParam), 0x20001, {4, 1}, 1, 4, 0},
        {"generic optional ref", T(kTypeHLLParam), 0x30001, {page, 1, 0}, 0, page, 1},
        {"generic page", T(kTypeHLLParam), 2, {page}, 0, page, 0},
        {"generic page and slot", T(kTypeHLLParam), 3, {page, 0}, 0, page, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The declared word count must agree with what the pop below really takes.
        EXPECT_EQ(SHLLArg::GetWordCount(c.type, c.flags), int32_t(c.words.size()));
        memory::CFastIntVector stack;
        ASSERT_TRUE(stack.PushBack(-99));  // below the argument: must stay
        for (const int32_t word : c.words) ASSERT_TRUE(stack.PushBack(word));
        // Stands for the reference that a page value's stack word carries. References on the stack
        // carry none, so adding one for them would leave the final count too high.
        if (c.type.HoldsPage(c.flags) && !c.type.IsRefType(c.flags)) fx.table.AddRef(page);
        SHLLArg arg;
        ASSERT_TRUE(arg.PopFromStack(c.type, stack, c.flags));
        ASSERT_EQ(stack.GetCount(), 1u);
        // The marker would be gone, or no longer on its own, if the pop took one word too many or
        // too few.
        EXPECT_EQ(stack[0], -99);
        EXPECT_EQ(arg.type.code, c.type.code);
        EXPECT_EQ(arg.flags, c.flags);
        EXPECT_EQ(arg.payload, c.payload);
        EXPECT_EQ(arg.page, c.page);
        EXPECT_EQ(arg.slot, c.slot);
    }
    // Every argument gave back what it held.
    EXPECT_EQ(fx.RefCount(page), 1);
}

TEST_F(HLLValuesTest, PoppingRefusesShortStacksAndUnknownTypes) {
    memory::CFastIntVector stack;
    ASSERT_TRUE(stack.PushBack(5));
    SHLLArg arg;
    EXPECT_FALSE(arg.PopFromStack(T(kTypeRefInt), stack));  // needs two words
    // A failed pop leaves the argument invalid and the stack as it was, with the 5 still in place.
    EXPECT_EQ(arg.type.code, kTypeInvalid);
    EXPECT_EQ(stack.GetCount(), 1u);
    EXPECT_FALSE(arg.PopFromStack(T(kTypeStructRef), stack));  // no stack shape of its own
    EXPECT_EQ(arg.type.code, kTypeInvalid);
    EXPECT_FALSE(arg.PopFromStack(T(kTypeHLLParam), stack, 7));  // unknown kinds
    // With a second word on the stack, the next refusal cannot be put down to a short stack: the
    // optional bit is refused because it comes without a kind.
    ASSERT_TRUE(stack.PushBack(6));
    EXPECT_FALSE(arg.PopFromStack(T(kTypeHLLParam), stack, kHLLArgOptionalBit));
    EXPECT_EQ(stack.GetCount(), 2u);
    // Void succeeds without taking a word, so success does not mean that the stack has shrunk.
    EXPECT_TRUE(arg.PopFromStack(T(kTypeVoid), stack));  // nothing to pop
    EXPECT_EQ(arg.type.code, kTypeVoid);
    EXPECT_EQ(stack.GetCount(), 2u);
}

TEST_F(HLLValuesTest, ReferenceCountsAcrossANativeCall) {
    const int32_t pagesBefore = fx.table.CountPages();
    // The script pushes a temporary string (its word holds the only
    // reference) and a reference to an int variable of an array.
    const int32_t variables = MakeIntArray({3});
    const int32_t temporary = MakeString("in");
    memory::CFastIntVector stack;
    ASSERT_TRUE(stack.PushBack(temporary));
    // The page goes first and the slot second, so the slot is on top when the pop begins.
    ASSERT_TRUE(stack.PushBack(variables));
    ASSERT_TRUE(stack.PushBack(0));

    // CallHll: pop the last declared argument first.
    std::vector<SHLLArg> args(2);
    // The stack gives back the newest words first, so arguments are popped from last to first
    // while keeping their declared index in args.
    ASSERT_TRUE(args[1].PopFromStack(T(kTypeRefInt), stack));
    ASSERT_TRUE(args[0].PopFromStack(T(kTypeString), stack));
    EXPECT_EQ(stack.GetCount(), 0u);
    EXPECT_EQ(fx.RefCount(temporary), 1);  // taken over from the stack word
    EXPECT_EQ(fx.RefCount(variables), 2);  // the variable's holder and the argument

    // The dispatcher writes through the reference and returns a new string.
    *args[1].GetIntRef() = static_cast<int32_t>(args[0].GetString().size());
    SVMValue result;
    result.SetString(args[0].GetString() + "-out");
    ASSERT_EQ(result.type, kTypeString);
    const int32_t made = result.page;
    EXPECT_EQ(fx.RefCount(made), 1);

    ASSERT_TRUE(result.PushToStack(stack));
    // One reference is the result's own and one belongs to the stack word. The result can
    // therefore be released below without taking the string away from the script.
    EXPECT_EQ(fx.RefCount(made), 2);
    result.Release();
    EXPECT_EQ(result.type, kTypeInvalid);
    EXPECT_EQ(fx.RefCount(made), 1);  // the stack's alone
    // Destroying the arguments drops the temporary string's only reference, so it goes. The
    // variable's page falls from 2 to 1 because its holder remains.
    args.clear();
    EXPECT_FALSE(fx.table.Exists(temporary));
    EXPECT_EQ(fx.RefCount(variables), 1);
    EXPECT_EQ(Elements(variables), std::vector<int32_t>{2});

    ASSERT_EQ(stack.GetCount(), 1u);
    EXPECT_EQ(stack[0], made);
    EXPECT_EQ(fx.Text(made), "in-out");
    // The two references still open are the one on the stack and the test's own on the array.
    fx.table.Release(made);
    fx.table.Release(variables);
    EXPECT_EQ(fx.table.CountPages(), pagesBefore);
}

TEST_F(HLLValuesTest, ArgumentsNeverReleaseAPageTheyDoNotHold) {
    // A stale page number is dropped at pop time; a page made afterwards
    // under the same number is not released by the argument.
    const int32_t stale = MakeString("gone");
    fx.table.Release(stale);
    SHLLArg arg = Pop(T(kTypeString), {stale});
    // The argument stores -1 in place of the stale number, so it no longer names a page that it
    // could release.
    EXPECT_EQ(arg.page, -1);
    const int32_t reused = MakeString("new");
    // The table gives the freed number out again. The rest of the test relies on this, since
    // without reuse a wrong release would go unseen.
    ASSERT_EQ(reused, stale);
    arg.Clear();
    EXPECT_EQ(fx.RefCount(reused), 1);
    fx.table.Release(reused);
}

TEST_F(HLLValuesTest, MovingHandsTheReferenceOver) {
    const int32_t page = MakeString("s");
    SHLLArg first = PopPageValue(T(kTypeString), page);
    EXPECT_EQ(fx.RefCount(page), 2);
    SHLLArg second(std::move(first));
    // The source is left invalid, so that clearing or destroying it gives back nothing.
    EXPECT_EQ(first.type.code, kTypeInvalid);
    EXPECT_EQ(first.flags, 0);
    SHLLArg third;
    third = std::move(second);
    // Clearing both emptied arguments must not change the count; only third still holds the page.
    first.Clear();
    second.Clear();
    EXPECT_EQ(fx.RefCount(page), 2);
    third.Clear();
    EXPECT_EQ(fx.RefCount(page), 1);

    SVMValue a;
    // Unlike a string built from text, a string reference shares the given page and adds a
    // reference to it, from 1 to 2.
    a.SetStringRef(page);
    EXPECT_EQ(fx.RefCount(page), 2);
    SVMValue b;
    b.Move(a);
    EXPECT_EQ(a.type, kTypeInvalid);
    SVMValue c(std::move(b));
    // Moves the content of c into a value on the C++ heap, the form in which optionals keep their
    // inner value. The count stays at 2 through all three moves.
    std::unique_ptr<SVMValue> chained = SVMValue::MakeChained(c);
    EXPECT_EQ(c.type, kTypeInvalid);
    EXPECT_EQ(chained->type, kTypeRefString);
    EXPECT_EQ(fx.RefCount(page), 2);
    chained.reset();
    EXPECT_EQ(fx.RefCount(page), 1);
}

TEST_F(HLLValuesTest, BuildersAndTheirFailures) {
    const int32_t pagesBefore = fx.table.CountPages();
    SVMValue v;
    v.SetRef(-1, 4, kTypeInt);
    EXPECT_EQ(v.type, kTypeRefInt);  // a reference to no page is accepted as is
    EXPECT_EQ(v.page, -1);
    const struct {
        int32_t base, code;
    } mapping[] = {{10, 18}, {11, 19}, {12, 20}, {13, 21}, {47, 51}, {79, 80}, {86, 87}, {100, 89}, {63, 82}, {92, 82}};
    // The raw numbers pin the reference code that SetRef picks for each base code. Two different
    // base codes, 63 and 92, share the code 82.
    for (const auto& m : mapping) {
        v.SetRef(-1, 0, m.base);
        EXPECT_EQ(v.type, m.code) << m.base;
    }
    v.SetRef(12345, 0, kTypeInt);  // no such page
    // A failing builder replaces the previous value with the invalid one, so a caller can tell
    // failure by the type.
    EXPECT_EQ(v.type, kTypeInvalid);
    v.SetDelegateRef(-1);
    EXPECT_EQ(v.type, kTypeRefDelegate);

    // An empty list still makes an array page with no elements, which differs from having no page
    // at all.
    v.SetStringArray({});
    ASSERT_EQ(v.type, kTypeArray);
    ASSERT_NE(fx.table.GetArrayPage(v.page), nullptr);
    EXPECT_EQ(fx.table.GetArrayPage(v.page)->GetCount(), 0);

    v.SetStringArray({"a", "", "b"});
    ASSERT_EQ(v.type, kTypeArray);
    CArrayPage* strings = fx.table.GetArrayPage(v.page);
    ASSERT_EQ(strings->GetCount(), 3);
    EXPECT_STREQ(strings->GetString(2)->GetString(), "b");

    v.SetIntArray({4, 5});
    EXPECT_EQ(Elements(v.page), (std::vector<int32_t>{4, 5}));

    const int32_t text = MakeString("t");
    // A struct copy takes only a struct page; the string page exists but has the wrong kind.
    v.SetStructCopy(text);  // not a struct page
    EXPECT_EQ(v.type, kTypeInvalid);
    const int32_t array = MakeIntArray({1, 2});
    v.SetArrayCopy(array);
    ASSERT_EQ(v.type, kTypeArray);
    // The copy has a page of its own, with equal elements.
    EXPECT_NE(v.page, array);
    EXPECT_EQ(Elements(v.page), (std::vector<int32_t>{1, 2}));

    v.SetType(kTypeVoid);
    memory::CFastIntVector stack;
    EXPECT_TRUE(v.PushToStack(stack));  // void pushes nothing and succeeds
    EXPECT_EQ(stack.GetCount(), 0u);
    v.SetInvalid();
    // Void above pushed nothing and succeeded, while the invalid value and the unknown type 77
    // fail. Neither failure may leave words on the stack.
    EXPECT_FALSE(v.PushToStack(stack));
    v.SetType(77);
    EXPECT_FALSE(v.PushToStack(stack));
    EXPECT_EQ(stack.GetCount(), 0u);

    // Gives back the test's own references, so that the page count proves the builders leaked
    // nothing, in the failing calls as well.
    fx.table.Release(text);
    fx.table.Release(array);
    v.Release();
    EXPECT_EQ(fx.table.CountPages(), pagesBefore);

    // Without a page table every builder gives the invalid value and every
    // reader fails.
    SetHLLPageTable(nullptr);
    v.SetString("x");
    EXPECT_EQ(v.type, kTypeInvalid);
    v.SetIntRef(-1, 0);
    EXPECT_EQ(v.type, kTypeInvalid);
    SHLLArg ref;
    ref.type = T(kTypeRefInt);
    // An ordinary page number and not -1, set by hand without being counted.
    ref.page = 0;
    EXPECT_EQ(ref.GetIntRef(), nullptr);
    ref.type = T(kTypeString);
    EXPECT_EQ(ref.GetString(), "");
    // Makes the argument invalid again before it is destroyed, because it never held a reference
    // to the page it names.
    ref.type = CObjType();
}

TEST_F(HLLValuesTest, StackWordsOfValues) {
    const int32_t page = MakeIntArray({0, 0});
    struct SCase {
        const char* name;
        SVMValue value;
        std::vector<int32_t> words;
    };
    std::vector<SCase> cases;
    auto add = [&](const char* name, SVMValue value, std::vector<int32_t> words) {
        cases.push_back({name, std::move(value), std::move(words)});
    };
    SVMValue v;
    v.SetInt(-5);
    // Moving out leaves v ready to be set again, so one variable serves for all cases.
    add("int", std::move(v), {-5});
    v.SetFloat(1.5f);
    add("float", std::move(v), {Bits(1.5f)});
    v.SetBool(true);
    add("bool", std::move(v), {1});
    v.SetArrayRef(page);
    add("ref array", std::move(v), {page});
    v.SetIntRef(page, 1);
    add("ref int", std::move(v), {page, 1});
    // SetRef keeps the slot it is given, so this reference takes two words.
    v.SetRef(page, 1, kTypeDelegate);
    add("T&", std::move(v), {page, 1});
    {
        SVMValue inner;
        inner.SetInt(9);
        v.SetType(kTypeOptional);
        // An optional keeps its value in a chained value. On the stack the words of that value
        // come first and the flag 0 follows.
        v.next = SVMValue::MakeChained(inner);
        add("int? present", std::move(v), {9, 0});
    }
    {
        SVMValue inner;
        inner.SetIntRef(page, 0);
        v.SetType(kTypeOptional);
        v.next = SVMValue::MakeChained(inner);
        add("(int&)? present", std::move(v), {page, 0, 0});
    }
    // An empty optional has no chained value to take its size from. Payload holds the flag and
    // slot the number of words to fill with -1: slot 2 and payload 1 give {-1, -1, 1}.
    v.SetType(kTypeOptional);
    v.payload = 1;
    v.slot = 2;
    add("(int&)? empty", std::move(v), {-1, -1, 1});
    // One reference is the test's own, and the four cases that name the page, the chained one
    // among them, hold one each.
    EXPECT_EQ(fx.RefCount(page), 5);

    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The list starts with a marker to prove that AppendWords adds to it and does not replace
        // what is there.
        std::vector<int32_t> words{-7};
        ASSERT_TRUE(c.value.AppendWords(words));
        std::vector<int32_t> expected{-7};
        expected.insert(expected.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(words, expected);
        EXPECT_EQ(c.value.GetWordCount(), int32_t(c.words.size()));
        memory::CFastIntVector stack;
        const int32_t before = fx.RefCount(page);
        ASSERT_TRUE(c.value.PushToStack(stack));
        ASSERT_EQ(stack.GetCount(), c.words.size());
        for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(stack[uint32_t(i)], c.words[i]);
        // The stack holds a reference of its own for a page it names.
        const bool namesPage = !c.words.empty() && c.words[0] == page;
        EXPECT_EQ(fx.RefCount(page), before + (namesPage ? 1 : 0));
        // The int vector only drops its words, so the reference that the push added has to be
        // given back by hand.
        if (namesPage) fx.table.Release(page);
    }
    cases.clear();
    EXPECT_EQ(fx.RefCount(page), 1);
    std::vector<int32_t> words;
    SVMValue nothing;
    nothing.SetType(kTypeVoid);
    // Appending void reports failure, although pushing it to a stack succeeds.
    EXPECT_FALSE(nothing.AppendWords(words));
    EXPECT_TRUE(words.empty());
}

TEST_F(HLLValuesTest, ReleaseWritesBackToTheNativeVariable) {
    const int32_t pagesBefore = fx.table.CountPages();
    int32_t variable = 5;
    {
        SVMValue v;
        // Makes a one-element array holding a copy of the variable, and a reference to that
        // element. The native variable keeps its old value until v is released.
        v.SetIntRefOut(&variable);
        ASSERT_EQ(v.type, kTypeRefInt);
        EXPECT_EQ(Elements(v.page), std::vector<int32_t>{5});
        // The script function assigns through the reference.
        fx.table.GetArrayPage(v.page)->SetInt(0, 9);
    }
    // The end of the scope destroyed v, which first copied the 9 back and then dropped the
    // temporary page.
    EXPECT_EQ(variable, 9);
    EXPECT_EQ(fx.table.CountPages(), pagesBefore);

    const int32_t text = MakeString("written");
    std::string outText;
    const int32_t ints = MakeIntArray({1, 2, 3});
    // The old 9 must be replaced, not kept in front of the new elements.
    std::vector<int32_t> outInts{9};
    const int32_t bools = MakeArray(T(kTypeBool), {1, 0});
    std::vector<bool> outBools;
    const int32_t floats = MakeArray(T(kTypeFloat), {Bits(0.5f)});
    std::vector<float> outFloats;
    {
        // The inner scope makes the destructors do the writing back. The out variables are
        // declared outside it, as they must still exist when the values are released.
        SVMValue a, b, c, d;
        a.SetStringRef(text);
        a.out = &outText;
        b.SetArrayRef(ints);
        b.out = &outInts;
        c.SetArrayRef(bools);
        c.out = &outBools;
        d.SetArrayRef(floats);
        d.out = &outFloats;
    }
    EXPECT_EQ(outText, "written");
    EXPECT_EQ(outInts, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(outBools, (std::vector<bool>{true, false}));
    EXPECT_EQ(outFloats, std::vector<float>{0.5f});
    // Writing back takes no references with it: each page is left with the test's own.
    for (const int32_t page : {text, ints, bools, floats}) EXPECT_EQ(fx.RefCount(page), 1);
}

TEST_F(HLLValuesTest, ElementRefArray) {
    // Scalars: each element refers to its slot in the source array.
    const int32_t ints = MakeIntArray({10, 20, 30});
    SVMValue v;
    v.SetElementRefArray(ints);
    ASSERT_EQ(v.type, kTypeArray);
    CArrayPage* refs = fx.table.GetArrayPage(v.page);
    ASSERT_NE(refs, nullptr);
    EXPECT_EQ(refs->GetVariableType(0)->code, kTypeGenericRef);
    EXPECT_EQ(refs->GetVariableType(0)->FrontSubType().code, kTypeInt);
    // Each element is a pair of page and slot, so three ints give six words.
    EXPECT_EQ(Elements(v.page), (std::vector<int32_t>{ints, 0, ints, 1, ints, 2}));
    // The test's own reference plus one for each of the three elements.
    EXPECT_EQ(fx.RefCount(ints), 4);
    v.Release();
    EXPECT_EQ(fx.RefCount(ints), 1);

    // Optionals take two slots each.
    const int32_t optionals = MakeArray(Sub(kTypeOptional, T(kTypeInt)), {1, 0, 2, 1});
    v.SetElementRefArray(optionals);
    ASSERT_EQ(v.type, kTypeArray);
    // The slot step follows the element size: the second optional starts at slot 2, not at 1.
    EXPECT_EQ(Elements(v.page), (std::vector<int32_t>{optionals, 0, optionals, 2}));

    // Page elements: each element refers to the element's own page.
    const int32_t a = MakeString("a");
    const int32_t b = MakeString("b");
    const int32_t strings = MakeArray(T(kTypeString), {a, b});
    v.SetElementRefArray(strings);
    ASSERT_EQ(v.type, kTypeArray);
    EXPECT_EQ(Elements(v.page), (std::vector<int32_t>{a, b}));
    // One reference comes from the source array's element and one from the new array. The source
    // array itself is not counted, since the new elements name the strings directly.
    EXPECT_EQ(fx.RefCount(a), 2);
    EXPECT_EQ(fx.RefCount(strings), 1);
    v.Release();
    EXPECT_EQ(fx.RefCount(a), 1);

    // Refused sources leave no page behind.
    const int32_t nested = MakeArray(Sub(kTypeArray, T(kTypeInt)), {-1});
    const int32_t refInts = MakeArray(T(kTypeRefInt), {-1, 0});
    const int32_t pages = fx.table.CountPages();
    // In order: an array of arrays, an array of references, a string page, no page and a number
    // that names no page.
    for (const int32_t source : {nested, refInts, a, -1, 999}) {
        v.SetElementRefArray(source);
        EXPECT_EQ(v.type, kTypeInvalid) << source;
    }
    EXPECT_EQ(fx.table.CountPages(), pages);
}

TEST_F(HLLValuesTest, ArraySelection) {
    const int32_t ints = MakeIntArray({10, 20, 30});
    SVMValue v;
    v.SetArraySelection(ints, {2, 0, 2});
    ASSERT_EQ(v.type, kTypeArray);
    // The indexes set the order and may repeat: {2, 0, 2} picks 30, 10 and 30 again.
    EXPECT_EQ(Elements(v.page), (std::vector<int32_t>{30, 10, 30}));
    v.SetArraySelection(ints, {});
    ASSERT_EQ(v.type, kTypeArray);
    EXPECT_EQ(fx.table.GetArrayPage(v.page)->GetCount(), 0);

    // Copies, not shared pages.
    const int32_t s = MakeString("s");
    const int32_t strings = MakeArray(T(kTypeString), {s});
    v.SetArraySelection(strings, {0, 0});
    ASSERT_EQ(v.type, kTypeArray);
    const std::vector<int32_t> copies = Elements(v.page);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(copies[0], s);
    // Even the same element chosen twice gets two pages, so changing one copy leaves the other
    // alone.
    EXPECT_NE(copies[0], copies[1]);
    EXPECT_EQ(fx.Text(copies[1]), "s");

    const int32_t nested = MakeArray(Sub(kTypeArray, T(kTypeInt)), {-1});
    // Released before counting, or the first failing call would drop the held copies and lower the
    // page count.
    v.Release();
    const int32_t pages = fx.table.CountPages();
    // Index 3 is one past the last element and -1 one before the first. The last row shows that a
    // missing source fails even with no indexes to look up.
    for (const auto& [source, indexes] : std::vector<std::pair<int32_t, std::vector<int32_t>>>{
             {ints, {3}}, {ints, {-1}}, {nested, {0}}, {s, {0}}, {-1, {}}}) {
        v.SetArraySelection(source, indexes);
        EXPECT_EQ(v.type, kTypeInvalid) << source;
    }
    EXPECT_EQ(fx.table.CountPages(), pages);
}

TEST_F(HLLValuesTest, BuildersMayBeGivenThePageTheValueHolds) {
    SVMValue v;
    v.SetIntArray({1, 2, 3});
    const int32_t first = v.page;
    // The value holds the only reference to the page it is given, so the builder has to finish
    // reading the source before dropping the old content.
    v.SetArraySelection(v.page, {2, 1});
    ASSERT_EQ(v.type, kTypeArray);
    EXPECT_EQ(Elements(v.page), (std::vector<int32_t>{3, 2}));
    EXPECT_FALSE(fx.table.Exists(first));  // the selection held the only reference
    v.SetArrayCopy(v.page);
    ASSERT_EQ(v.type, kTypeArray);
    EXPECT_EQ(Elements(v.page), (std::vector<int32_t>{3, 2}));
    // The new reference has to be counted before the old one is released, otherwise the count
    // would touch 0 and the page would be retired. It ends at 1 again.
    v.SetArrayRef(v.page);
    ASSERT_EQ(v.type, kTypeRefArray);
    EXPECT_EQ(fx.RefCount(v.page), 1);
    EXPECT_EQ(Elements(v.page), (std::vector<int32_t>{3, 2}));
    v.SetElementRefArray(v.page);
    ASSERT_EQ(v.type, kTypeArray);
    const std::vector<int32_t> refs = Elements(v.page);
    ASSERT_EQ(refs.size(), 4u);
    EXPECT_EQ(Elements(refs[0]), (std::vector<int32_t>{3, 2}));
    // The value's own reference is gone, and the two elements now keep the source array alive.
    EXPECT_EQ(fx.RefCount(refs[0]), 2);  // once per element

    v.SetString("text");
    CStringPage* text = fx.table.GetStringPage(v.page);
    ASSERT_NE(text, nullptr);
    // The pointer leads into the text of the page that v still holds, so the text has to be copied
    // before that page is released.
    v.SetCString(text->Get());
    EXPECT_EQ(fx.Text(v.page), "text");
}

TEST_F(HLLValuesTest, MethodArgumentsNeedARunningMachine) {
    SHLLArg method = Pop(T(kTypeMethod), {-1, 0});
    EXPECT_EQ(method.CallMethodArg({}).type.code, kTypeInvalid);  // the heap has no machine
    // An argument that is not a method gives the same invalid result and does not raise an error.
    SHLLArg notMethod = Pop(T(kTypeInt), {0});
    EXPECT_EQ(notMethod.CallMethodArg({}).type.code, kTypeInvalid);
}

TEST(HLLMethodArgumentTest, RunsTheMethodWithTheArgumentsAndReturnsItsResult) {
    vmtest::CVMFixture f;
    // The function next increments its parameter in local slot 0, then reads the slot and returns
    // it, so 21 gives 22.
    f.Start(R"(
function int next(int value)
    PushLocalPage
    Push 0
    VariableInc
    PushLocalPage
    Push 0
    Ref 1
    Return
end
function int main()
    Push 0
    Return
end
)");
    const SFunction* next = f.Vm().GetAinFile().FindFunction("next");
    ASSERT_NE(next, nullptr);
    memory::CFastIntVector stack;
    ASSERT_TRUE(stack.PushBack(-1));  // no object: a plain function
    // A method takes two stack words, the object and then the function number.
    ASSERT_TRUE(stack.PushBack(next->number));
    SHLLArg method;
    ASSERT_TRUE(method.PopFromStack(T(kTypeMethod), stack));

    const int32_t pages = f.Vm().GetPageTable().CountPages();
    // The second call shows that a method argument can be called more than once and that nothing
    // of the first call remains in the parameter.
    for (const int32_t value : {21, -4}) {
        std::vector<SVMValue> args(1);
        args[0].SetInt(value);
        const SHLLArg result = method.CallMethodArg(args);
        EXPECT_EQ(result.type.code, kTypeInt);
        EXPECT_EQ(result.GetInt(), value + 1);
    }
    // Neither call may leave its local page or any other page behind.
    EXPECT_EQ(f.Vm().GetPageTable().CountPages(), pages);
    EXPECT_TRUE(f.dialogs.Texts().empty());
}

TEST(ObjTypeArgumentTest, Classifiers) {
    const struct {
        const char* name;
        CObjType type;
        int32_t flags;
        // In these cases holdsPage means that the first word names a page to be counted,
        // isReference that a slot index follows the page, and isRefType that the type is a
        // reference at all. A ref string is thus a reference type without a slot.
        bool holdsPage, isReference, isRefType;
    } cases[] = {
        {"int", T(kTypeInt), 0, false, false, false},
        {"string", T(kTypeString), 0, true, false, false},
        {"array", Sub(kTypeArray, T(kTypeInt)), 0, true, false, false},
        {"ref int", T(kTypeRefInt), 0, true, true, true},
        {"ref string", T(kTypeRefString), 0, true, false, true},
        {"ref delegate", T(kTypeRefDelegate), 0, true, false, true},
        {"ref optional", T(kTypeRefOptional), 0, true, true, true},
        {"T& int", Sub(kTypeGenericRef, T(kTypeInt)), 0, true, true, true},
        {"T& struct", Sub(kTypeGenericRef, T(kTypeStruct)), 0, true, false, true},
        {"int?", Sub(kTypeOptional, T(kTypeInt)), 0, false, false, false},
        {"string?", Sub(kTypeOptional, T(kTypeString)), 0, true, false, false},
        {"(int&)??", Sub(kTypeOptional, Sub(kTypeOptional, Sub(kTypeGenericRef, T(kTypeInt)))), 0, true, true, true},
        {"generic value", T(kTypeHLLParam), 1, false, false, false},
        {"generic ref", T(kTypeHLLParam), 0x10001, true, true, true},
        {"generic optional", T(kTypeHLLParam), 0x20001, false, false, false},
        {"generic page", T(kTypeHLLParam), 2, true, false, false},
        {"generic page and slot", T(kTypeHLLParam), 3, true, true, false},
        {"method", T(kTypeMethod), 0, false, false, false},
        {"struct ref slot", T(kTypeStructRef), 0, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.type.HoldsPage(c.flags), c.holdsPage);
        EXPECT_EQ(c.type.IsReference(c.flags), c.isReference);
        EXPECT_EQ(c.type.IsRefType(c.flags), c.isRefType);
    }
}

}  // namespace
