/*
 * Checks the functions that format a script's int or float variable as text. The fixture's tests
 * call the dispatchers directly: MakeVariable puts a word on a page, Pop takes the arguments off a
 * small stack, and Call runs the dispatcher and returns the text. The fixture hands its page table
 * to the libraries, so pages made here can be read there. The last test runs an assembled script
 * instead and reads the strings its calls leave on the machine's stack.
 */
#include "vm/int_float_library.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/fast_buffers.h"
#include "vm/heap/array_page.h"
#include "vm/heap/heap_fixture.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "support/vm_fixture.h"

namespace {

using heaptest::T;
using namespace vant3vm;

// The full-width form the formatter gives for the characters used here.
std::string FullWidth(const std::string& text) {
    // A byte becomes two: \xA3, then the byte plus 0x80. So "12", bytes 0x31 0x32, turns into A3
    // B1 A3 B2.
    std::string out;
    for (const char c : text) {
        out += '\xA3';
        out += char(static_cast<unsigned char>(c) + 0x80);
    }
    return out;
}

class IntFloatLibraryTest : public ::testing::Test {
protected:
    // fx is a member, so it exists before this body runs and outlives the destructor's body.
    // Resetting the pointer there keeps it from outliving the table it points to.
    IntFloatLibraryTest() { SetHLLPageTable(&fx.table); }
    ~IntFloatLibraryTest() override { SetHLLPageTable(nullptr); }

    // A one-slot variable page holding the word.
    int32_t MakeVariable(int32_t word) {
        const int32_t number = fx.table.CreateArrayPage(T(kTypeInt));
        CArrayPage* array = fx.table.GetArrayPage(number);
        EXPECT_TRUE(array->Reserve(1));
        array->GetSlots()[0] = word;
        return number;
    }

    // Pushes the words in the order given and lets the argument take what its type code calls for:
    // one word for an int, page then slot for a reference.
    SHLLArg Pop(int32_t code, const std::vector<int32_t>& words) {
        memory::CFastIntVector stack;
        for (const int32_t word : words) EXPECT_TRUE(stack.PushBack(word));
        SHLLArg arg;
        EXPECT_TRUE(arg.PopFromStack(T(code), stack));
        return arg;
    }

    // Calls the dispatcher with the variable reference and int arguments;
    // the result's text, or "<type N>" when it is no string.
    std::string Call(void (*dispatch)(SVMValue*, unsigned, SHLLArg**), unsigned index, int32_t refCode,
                     int32_t page, const std::vector<int32_t>& ints) {
        std::vector<SHLLArg> owned;
        owned.push_back(Pop(refCode, {page, 0}));
        for (const int32_t value : ints) owned.push_back(Pop(kTypeInt, {value}));
        // The pointers are taken once owned has stopped growing, since a push_back may move the
        // elements.
        std::vector<SHLLArg*> args;
        for (SHLLArg& arg : owned) args.push_back(&arg);
        SVMValue result;
        dispatch(&result, index, args.data());
        if (result.type != kTypeString) return "<type " + std::to_string(result.type) + ">";
        return fx.Text(result.page);
    }

    heaptest::CHeapFixture fx;
};

TEST_F(IntFloatLibraryTest, IntFormatsBuildTheirFormatFromTheWidth) {
    // The width is a minimum that counts the sign: -5 at 3 gives "-05", and INT32_MIN, 11
    // characters long, gets one zero at 12. Widths of 0 and -1 add no padding. The character form
    // writes 0x82A0 as two bytes, high byte first, and 65 as one.
    const struct {
        unsigned index;
        int32_t value;
        std::vector<int32_t> args;
        std::string expected;
    } cases[] = {
        {kIntFormatDecimal, -5, {3}, "-05"},
        {kIntFormatDecimal, -5, {0}, "-5"},
        {kIntFormatDecimal, -5, {-1}, "-5"},
        {kIntFormatDecimal, INT32_MIN, {12}, "-02147483648"},
        {kIntFormatFullWidth, 12, {0}, FullWidth("12")},
        {kIntFormatFullWidth, 7, {3}, FullWidth("007")},
        {kIntFormatHexUpper, 255, {4}, "00FF"},
        {kIntFormatHexLower, 255, {4}, "00ff"},
        {kIntFormatHexLower, -1, {0}, "ffffffff"},
        {kIntFormatCharacter, 0x82A0, {}, "\x82\xA0"},
        {kIntFormatCharacter, 65, {}, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.value));
        const int32_t page = MakeVariable(c.value);
        EXPECT_EQ(Call(&IntDispatch, c.index, kTypeRefInt, page, c.args), c.expected);
    }
}

TEST_F(IntFloatLibraryTest, FloatFormatsBuildTheirFormatFromPrecisionAndWidth) {
    // A negative precision falls back to six decimals, as in "3.141590", and a width of 0 or less
    // pads nothing. "3.14" has four characters, so width 6 puts two zeros before it.
    const struct {
        unsigned index;
        float value;
        int32_t precision, width;
        std::string expected;
    } cases[] = {
        {kFloatFormatFixed, 3.14159f, 2, 6, "003.14"},
        {kFloatFormatFixed, 3.14159f, -1, 0, "3.141590"},
        {kFloatFormatFixed, 3.14159f, 0, -3, "3"},
        {kFloatFormatFixed, -1.5f, 1, 0, "-1.5"},
        {kFloatFormatFullWidth, 0.5f, 1, 0, FullWidth("0.5")},
        {kFloatFormatFullWidth, -1.5f, -1, 0, FullWidth("-1.500000")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.value));
        // Slots hold 32-bit words, so the float goes in as its bits; a plain conversion would
        // store 3 for 3.14159.
        const int32_t page = MakeVariable(std::bit_cast<int32_t>(c.value));
        EXPECT_EQ(Call(&FloatDispatch, c.index, kTypeRefFloat, page, {c.precision, c.width}), c.expected);
    }
}

TEST_F(IntFloatLibraryTest, MissingVariableGivesTheEmptyStringAndUnknownIndexInvalid) {
    const int32_t page = MakeVariable(5);
    // A reference naming no page reads as a null variable.
    EXPECT_EQ(Call(&IntDispatch, kIntFormatDecimal, kTypeRefInt, -1, {0}), "");
    EXPECT_EQ(Call(&FloatDispatch, kFloatFormatFixed, kTypeRefFloat, -1, {2, 0}), "");
    EXPECT_EQ(Call(&IntDispatch, kIntFunctionCount, kTypeRefInt, page, {0}), "<type -1>");
    EXPECT_EQ(Call(&FloatDispatch, kFloatFunctionCount, kTypeRefFloat, page, {0, 0}), "<type -1>");
    // A call without arguments reads the variable as null rather than crashing.
    SVMValue result;
    IntDispatch(&result, kIntFormatDecimal, nullptr);
    EXPECT_EQ(result.type, kTypeString);
    EXPECT_EQ(fx.Text(result.page), "");
}

// ---- from an assembled script

// Library 0 is always "system", whose first two functions the machine
// serves itself.
TEST(IntFloatLibraryScript, ScriptsFormatTheirVariables) {
    // Libraries take their dispatcher while a code file loads, so the registration comes before
    // the start.
    RegisterIntFloatLibraries();
    vmtest::CVMFixture f;
    // Each call pushes the page and slot of a global, slot 0 for v and 1 for x, then the plain
    // arguments in declared order. The resulting strings stay on the stack for the check below.
    f.Start(R"(
global int v
global float x
library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
end
library Int
    function string IntFormatDecimal(ref int value, int width)
    function string IntFormatFullWidth(ref int value, int width)
    function string IntFormatHexUpper(ref int value, int width)
    function string IntFormatHexLower(ref int value, int width)
    function string IntFormatCharacter(ref int value)
end
library Float
    function string FloatFormatFixed(ref float value, int precision, int width)
    function string FloatFormatFullWidth(ref float value, int precision, int width)
end
function int main()
    PushGlobalPage
    Push 0
    Push 3
    CallHll Int.IntFormatDecimal, 0
    PushGlobalPage
    Push 0
    Push 4
    CallHll Int.IntFormatHexUpper, 0
    PushGlobalPage
    Push 1
    Push 2
    Push 6
    CallHll Float.FloatFormatFixed, 0
    PushGlobalPage
    Push 1
    Push -1
    Push 0
    CallHll Float.FloatFormatFullWidth, 0
    Push 0
    Return
end
)");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    CPageTable& table = f.Vm().GetPageTable();
    ASSERT_TRUE(table.SetVariable(table.GetGlobalPageNumber(), 0, -5));
    ASSERT_TRUE(table.SetVariable(table.GetGlobalPageNumber(), 1, std::bit_cast<int32_t>(3.14159f)));
    f.RunToHalt();
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{"main函数の処理が終わりました"});
    const std::vector<int32_t> stack = f.Stack();
    std::vector<std::string> texts;
    // The remaining words are page numbers; one that names no string becomes a marker in the
    // comparison. -5 in hex already fills eight digits, so its width of 4 adds nothing.
    for (const int32_t page : stack) {
        CStringPage* text = table.GetStringPage(page);
        texts.push_back(text && text->Get() ? text->Get() : "<no string page>");
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"-05", "FFFFFFFB", "003.14", FullWidth("3.141590")}));
    // Registrations are process-wide, and null puts the default dispatcher back for later tests.
    hllbinder::RegisterDispatcher("Int", nullptr);
    hllbinder::RegisterDispatcher("Float", nullptr);
}

}  // namespace
