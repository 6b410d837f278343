/*
 * Calls functions exported by a built test module through the interpreter's DLL call path and
 * checks what comes back. Arguments are popped from a value stack by their declared types,
 * gathered as pointers, and passed with a function record to CallDLLFunction, which fills a typed
 * result and an index for an argument it cannot pass. One group of tests drives this path directly
 * on a small heap, another compares a long transcript of view operations between the runtime's
 * classes and the published header, and the last runs an assembled script. The page table used by
 * the calls is registered globally, so it has to be set before a call and cleared before the heap
 * behind it goes. The module must likewise be loaded before its exports are looked up.
 */
#include "vm/dll_call.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/fast_buffers.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "platform/dl/module_registry.h"
#include "support/built_modules.h"
#include "support/notice_capture.h"
#include "support/vm_fixture.h"
#include "vm/ain_file.h"
#include "vm/heap/array_page.h"
#include "vm/heap/heap_fixture.h"
#include "vm/heap/string_page.h"
#include "vm/heap/struct_page.h"
#include "vm/hll_values.h"
// The probe calls the views under the names of the runtime's own classes.
#include "foundation/strings.h"
#include "foundation/vm_array_view.h"
#include "vm/heap/vm_views.h"
#include "vm/testlib/view_probe.h"

namespace {

using heaptest::Bits;
using heaptest::Sub;
using heaptest::T;
using namespace vant3vm;

// Copies the words out, so a result taken before a call is not changed by it. A page number that
// names no array, or an array without slots, gives an empty vector instead of a null dereference.
std::vector<int32_t> ArraySlots(CPageTable& table, int32_t page) {
    CArrayPage* array = table.GetArrayPage(page);
    const int32_t* slots = array ? array->GetSlots() : nullptr;
    return slots ? std::vector<int32_t>(slots, slots + array->GetSlotCount()) : std::vector<int32_t>();
}

// Arguments as the CallHll instruction hands them over: each popped from the
// value stack by its declared type.
class CArguments {
public:
    // A page value's stack word carries a reference, which the argument takes
    // over; a reference argument takes one of its own.
    CArguments& Add(const CObjType& type, std::vector<int32_t> words, CPageTable& table) {
        // The added reference stands in for the one a real stack word would bring. The argument
        // takes that one over and the test's own reference remains, so the same page can be passed
        // again and read after the call.
        if (!type.IsRefType() && type.HoldsPage() && !words.empty()) table.AddRef(words[0]);
        memory::CFastIntVector stack;
        // Words go in from first to last, so for a two-word reference such as {variables, 1} the
        // slot lies on top and the page number beneath it.
        for (const int32_t word : words) EXPECT_TRUE(stack.PushBack(word));
        m_args.emplace_back();
        EXPECT_TRUE(m_args.back().PopFromStack(type, stack)) << type.code;
        // An empty stack shows that the type consumed exactly the words given: two for a reference
        // to an int slot, one for a string or an array. A leftover word would shift the arguments
        // below it in a real call.
        EXPECT_EQ(stack.GetCount(), 0u) << type.code;
        return *this;
    }
    // Gives the declared types in the order of the Add calls, so the function record built from
    // them matches the argument list position by position.
    std::vector<CObjType> Types() const {
        std::vector<CObjType> types;
        for (const SHLLArg& arg : m_args) types.push_back(arg.type);
        return types;
    }
    // Collects the addresses afresh on each call, because another Add can make m_args reallocate
    // and move its elements. The returned array is valid until the next Add or Pointers call, or
    // until this object is destroyed.
    SHLLArg* const* Pointers() {
        m_pointers.clear();
        for (SHLLArg& arg : m_args) m_pointers.push_back(&arg);
        return m_pointers.data();
    }

private:
    std::vector<SHLLArg> m_args;
    // Points into m_args and owns nothing; it is a member so that the array handed to the call
    // outlives Pointers.
    std::vector<SHLLArg*> m_pointers;
};

// Gives each test its own heap with a Point struct type, a loaded test module and a capture of the
// notices raised meanwhile. The helpers build pages in that heap and wrap a call in the checks
// that a successful one has to meet.
class DllCallTest : public ::testing::Test {
protected:
    // Registers the heap's table before a call is made, since CallDLLFunction is given no table of
    // its own. The slots of Point follow the order here: x is 0, y is 1 and scale is 2.
    DllCallTest() {
        m_point = fx.AddStruct("Point", {{"x", T(kTypeInt)}, {"y", T(kTypeInt)}, {"scale", T(kTypeFloat)}});
        SetHLLPageTable(&fx.table);
    }
    // The body of a destructor runs before the members are destroyed, so the global pointer is
    // cleared while fx.table still exists.
    ~DllCallTest() override {
        SetHLLPageTable(nullptr);
        platform::dl::UnloadAllModules();
    }
    // Loading happens here and not in the constructor because the ASSERT macros need a function
    // returning void. A fatal failure in SetUp also keeps the test body from running with a null
    // module.
    void SetUp() override {
        ASSERT_TRUE(platform::dl::LoadModule(testsupport::BuiltModule(TOVAR_TEST_DLL_FILE)));
        m_module = platform::dl::FindModule("tovar_testdll");
        ASSERT_NE(m_module, nullptr);
    }

    // The check is non-fatal, as a function that returns a value cannot use ASSERT. A missing
    // export is therefore reported here by name and still returned as null.
    void* Export(const std::string& name) {
        void* address = platform::dl::FindExport(m_module, name);
        EXPECT_NE(address, nullptr) << name;
        return address;
    }

    // Declares the function as a script's library block would. The types are the test's claim
    // about the export and must fit its real parameters, because nothing here compares the two.
    SHLLFunction Function(const std::string& name, int32_t returnType, std::vector<CObjType> argumentTypes) {
        SHLLFunction function;
        function.name = name;
        function.returnType = CObjType(returnType);
        function.argumentTypes = std::move(argumentTypes);
        function.address = Export(name);
        return function;
    }

    // Calls the exported function declared with the arguments' types.
    SVMValue Call(const std::string& name, int32_t returnType, CArguments& args) {
        const SHLLFunction function = Function(name, returnType, args.Types());
        SVMValue result;
        // Starts at 0, a valid argument index, so the check for -1 below proves that the call
        // writes the index even when every argument could be passed.
        int32_t unsupported = 0;
        EXPECT_EQ(CallDLLFunction(function, args.Pointers(), result, unsupported), EDLLCallStatus::Done) << name;
        EXPECT_EQ(unsupported, -1);
        return result;
    }
    // Passes an empty argument list, for exports without parameters.
    SVMValue Call(const std::string& name, int32_t returnType) {
        CArguments none;
        return Call(name, returnType, none);
    }

    // Reads the module's own counter. Tests take it before and after a refused call and expect
    // equal values, so reading it must not change it.
    int32_t Calls() { return Call("GetCalls", kTypeInt).payload; }

    int32_t MakeString(const std::string& text) { return fx.table.CreateStringPage(text); }
    // An allocated array page holding the words.
    int32_t MakeArray(const CObjType& elementType, const std::vector<int32_t>& words) {
        const int32_t number = fx.table.CreateArrayPage(elementType);
        CArrayPage* array = fx.table.GetArrayPage(number);
        EXPECT_TRUE(array->Alloc(static_cast<int32_t>(words.size())));
        // Stores raw words past the typed setters, so an int array can also hold the bits of a
        // float or a page number. No reference is taken for a page number stored this way.
        for (size_t i = 0; i < words.size(); ++i) array->GetSlots()[i] = words[i];
        return number;
    }
    std::vector<int32_t> Slots(int32_t page) { return ArraySlots(fx.table, page); }
    // Fills the three slots in the order the constructor declared them; the chain stops at the
    // first setter that fails, and the expectation reports it.
    int32_t MakePoint(int32_t x, int32_t y, float scale) {
        const int32_t number = fx.table.CreateStructPage(m_point, false);
        CStructPage* point = fx.table.GetStructPage(number);
        EXPECT_TRUE(point->SetInt(0, x) && point->SetInt(1, y) && point->SetFloat(2, scale));
        return number;
    }

    // Declared first and so destroyed last, after the notice capture.
    heaptest::CHeapFixture fx;
    testsupport::CNoticeCapture notices;
    // The type index of Point that struct arguments carry; the constructor sets it before a test
    // can read it.
    int32_t m_point = -1;
    // Borrowed from the module registry and not to be used after UnloadAllModules.
    platform::dl::ModuleHandle m_module = nullptr;
};

// Checks the result's type as well as its word, because a float and an int both travel as 32 bits
// and a mix-up would not show in the type-blind payload alone.
TEST_F(DllCallTest, ScalarArgumentsAndResultsKeepTheirTypes) {
    struct SCase {
        const char* name;
        int32_t returnType;
        std::vector<std::pair<int32_t, int32_t>> args;  // (declared code, word)
        int32_t type;
        int32_t payload;
    };
    // Float payloads are compared as bits: 1.5 is 0x3FC00000, and half of -7.0 must have the bits
    // of -3.5. An enum argument passes as an int, so -5 and 3 add up to -2.
    const std::vector<SCase> cases = {
        {"AddInts", kTypeInt, {{kTypeInt, 2}, {kTypeInt, 40}}, kTypeInt, 42},
        {"AddInts", kTypeInt, {{kTypeEnum, -5}, {kTypeInt, 3}}, kTypeInt, -2},
        {"MinusSeven", kTypeInt, {}, kTypeInt, -7},
        {"OneAndHalf", kTypeFloat, {}, kTypeFloat, 0x3FC00000},
        {"HalfOf", kTypeFloat, {{kTypeFloat, Bits(-7.0f)}}, kTypeFloat, Bits(-3.5f)},
        {"Negate", kTypeBool, {{kTypeBool, 0}}, kTypeBool, 1},
        {"Negate", kTypeBool, {{kTypeBool, 1}}, kTypeBool, 0},
        // A function whose result the script does not take pushes nothing.
        {"AddInts", kTypeVoid, {{kTypeInt, 1}, {kTypeInt, 1}}, kTypeVoid, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CArguments args;
        for (const auto& [code, word] : c.args) args.Add(T(code), {word}, fx.table);
        const SVMValue result = Call(c.name, c.returnType, args);
        EXPECT_EQ(result.type, c.type);
        EXPECT_EQ(result.payload, c.payload);
    }
    EXPECT_TRUE(notices.Notices().empty());
}

// Goes below CallDLLFunction, straight to the word-level call. With a count of 0 there are no
// kinds or words to read, so both arrays may be null. The type code decides how the result is
// fetched, and the float has to arrive in the word's f member unconverted.
TEST_F(DllCallTest, DynaCallReturnsTheFloatsBits) {
    const SDLLWord returned = CCallDLL::DynaCall(0, Export("OneAndHalf"), nullptr, nullptr, kTypeFloat);
    EXPECT_EQ(std::bit_cast<uint32_t>(returned.f), 0x3FC00000u);
}

// Mixes value, string and reference arguments in one call. The three references name slots of a
// single int array, which works because a slot is one 32-bit word whatever type the reference
// declares.
TEST_F(DllCallTest, EveryKindOfArgumentReachesTheFunction) {
    const int32_t text = MakeString("abc");
    // Slot 0 int, slot 1 float, slot 2 bool.
    const int32_t variables = MakeArray(T(kTypeInt), {0, Bits(0.0f), 1});
    CArguments args;
    args.Add(T(kTypeInt), {7}, fx.table)
        .Add(T(kTypeFloat), {Bits(2.5f)}, fx.table)
        .Add(T(kTypeBool), {1}, fx.table)
        .Add(T(kTypeString), {text}, fx.table)
        .Add(T(kTypeRefInt), {variables, 0}, fx.table)
        .Add(T(kTypeRefFloat), {variables, 1}, fx.table)
        .Add(T(kTypeRefBool), {variables, 2}, fx.table);
    const SVMValue result = Call("Mixed", kTypeInt, args);
    // The script test further down passes 3 in place of 7 and gets 103025, so the 4 between the
    // ints shows as 4000 here. In the slots, 10 is 7 plus the three characters of abc, 5.0 is
    // twice 2.5, and the bool that was 1 is turned to 0.
    EXPECT_EQ(result.payload, 107025);
    // The function wrote straight into the script's variables and its string.
    EXPECT_EQ(Slots(variables), (std::vector<int32_t>{10, Bits(5.0f), 0}));
    // The argument was given this very page and not a copy, so the text written by the function is
    // still there after the call.
    EXPECT_EQ(fx.Text(text), "seen");
}

// Fills the argument list to its limit with ints and floats in turn, so both kinds have to be
// placed correctly between each other and in the later positions too.
TEST_F(DllCallTest, TwentySixArgumentsArriveInOrder) {
    CArguments args;
    int32_t expected = 0;
    for (int32_t k = 0; k < CCallDLL::kMaxWords; ++k) {
        const int32_t value = k + 1;
        if (k % 2 == 0) {
            args.Add(T(kTypeInt), {value}, fx.table);
        } else {
            args.Add(T(kTypeFloat), {Bits(static_cast<float>(value))}, fx.table);
        }
        // Each value is weighted by its own position, which makes the sum of squares from 1 to 26,
        // or 6201. Swapping two arguments would lower it: the first two exchanged give 1*2 + 2*1 =
        // 4 instead of 1 + 4 = 5.
        expected += (k + 1) * value;
    }
    EXPECT_EQ(Call("Weighted26", kTypeInt, args).payload, expected);
}

TEST_F(DllCallTest, WordCountsAndResultTypesOutsideTheConventionAreRefused) {
    using messages::Id;
    const int32_t before = Calls();
    void* countCall = Export("CountCall");
    // One element more than the limit, so that a count of 27 still describes existing elements
    // should the refusal fail to happen.
    const EDLLWordKind kinds[CCallDLL::kMaxWords + 1] = {};
    const SDLLWord words[CCallDLL::kMaxWords + 1] = {};
    struct SCase {
        int32_t count;
        int32_t returnType;
        std::string message;
    };
    // A negative count gets the same message as one that is too large, with the count filled in.
    // The result type messages carry the type code instead.
    const std::vector<SCase> cases = {
        {27, kTypeVoid, common::Format(messages::Text(Id::DllCallTooManyArguments), 27)},
        {-1, kTypeInt, common::Format(messages::Text(Id::DllCallTooManyArguments), -1)},
        {0, kTypeStruct, common::Format(messages::Text(Id::DllCallResultTypeUnsupported), 13)},
        {0, kTypeArray, common::Format(messages::Text(Id::DllCallResultTypeUnsupported), 79)},
        // The result type is checked first.
        {27, kTypeDelegate, common::Format(messages::Text(Id::DllCallResultTypeUnsupported), 63)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.message);
        // Each case expects exactly one message, so those of the case before must not remain.
        notices.Clear();
        const SDLLWord returned = CCallDLL::DynaCall(c.count, countCall, kinds, words, c.returnType);
        // A refused call returns a zero word, checked through both the integer and the pointer
        // member.
        EXPECT_EQ(returned.i, 0);
        EXPECT_EQ(returned.p, nullptr);
        EXPECT_EQ(notices.Notices(), std::vector<std::string>{c.message});
    }
    EXPECT_EQ(Calls(), before);

    // Through the instruction's path: a struct result is refused and nothing
    // is left to push.
    notices.Clear();
    // Call expects the status Done and no unsupported argument here as well: an unsupported result
    // type is reported by a notice, not by the status. The void result is what tells the caller to
    // push nothing.
    SVMValue result = Call("CountCall", kTypeStruct);
    EXPECT_EQ(result.type, kTypeVoid);
    EXPECT_EQ(notices.Notices().size(), 1u);
    EXPECT_EQ(Calls(), before);
}

// Checks that a returned text becomes a page the script owns, separate from both the argument's
// page and the module's memory.
TEST_F(DllCallTest, StringResultsAreCopiedIntoNewPages) {
    const int32_t name = MakeString("bob");
    CArguments args;
    args.Add(T(kTypeString), {name}, fx.table);
    SVMValue greeting = Call("Greet", kTypeString, args);
    ASSERT_EQ(greeting.type, kTypeString);
    EXPECT_NE(greeting.page, name);
    EXPECT_EQ(fx.Text(greeting.page), "hello, bob");
    // A count of one means that the result's receiver holds the sole reference and that releasing
    // it frees the page.
    EXPECT_EQ(fx.RefCount(greeting.page), 1);

    // Both functions must yield a result of string type with a readable page, so a script can use
    // the value without a special case.
    for (const char* function : {"EmptyText", "NullText"}) {
        SCOPED_TRACE(function);
        const SVMValue empty = Call(function, kTypeString);
        ASSERT_EQ(empty.type, kTypeString);
        EXPECT_EQ(fx.Text(empty.page), "");
    }
    // The copy is the script's: the module's buffer changes under it.
    CArguments other;
    // A page number of -1 arrives as a null pointer, for which Greet has a text of its own. This
    // second call is also what rewrites the buffer behind the first greeting.
    other.Add(T(kTypeString), {-1}, fx.table);
    const SVMValue nobody = Call("Greet", kTypeString, other);
    EXPECT_EQ(fx.Text(nobody.page), "hello, nobody");
    EXPECT_EQ(fx.Text(greeting.page), "hello, bob");
}

// IsNull answers 1 for a null pointer and 0 otherwise, so one export can be declared with a
// different argument type in each case.
TEST_F(DllCallTest, MissingPagesArriveAsNullPointers) {
    const int32_t variables = MakeArray(T(kTypeInt), {1, 2});
    struct SCase {
        const char* what;
        CObjType type;
        std::vector<int32_t> words;
        int32_t isNull;
    };
    // A reference becomes null when the page is missing, when the slot lies outside it, or when
    // the page is of the wrong kind. The array has two slots, so slot 1 gives a pointer and slot 2
    // does not.
    const std::vector<SCase> cases = {
        {"string", T(kTypeString), {-1}, 1},
        {"string page", T(kTypeString), {MakeString("x")}, 0},
        {"ref string", T(kTypeRefString), {-1}, 1},
        {"struct", T(kTypeStruct, m_point), {-1}, 1},
        {"struct page", T(kTypeStruct, m_point), {MakePoint(1, 2, 1.0f)}, 0},
        {"ref struct", T(kTypeRefStruct, m_point), {-1}, 1},
        {"array", Sub(kTypeArray, T(kTypeInt)), {-1}, 1},
        {"array page", Sub(kTypeArray, T(kTypeInt)), {variables}, 0},
        {"ref array", Sub(kTypeRefArray, T(kTypeInt)), {-1}, 1},
        {"ref int", T(kTypeRefInt), {variables, 1}, 0},
        {"ref int past the end", T(kTypeRefInt), {variables, 2}, 1},
        {"ref int no page", T(kTypeRefInt), {-1, 0}, 1},
        {"ref float on a string page", T(kTypeRefFloat), {MakeString("y"), 0}, 1},
        {"ref bool", T(kTypeRefBool), {variables, 0}, 0},
        {"a string page as an array", Sub(kTypeArray, T(kTypeInt)), {MakeString("z")}, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, since the declared type differs. The array page is used by
        // several cases and lasts through them because Add supplies the reference that the value
        // argument takes over.
        CArguments args;
        args.Add(c.type, c.words, fx.table);
        EXPECT_EQ(Call("IsNull", kTypeInt, args).payload, c.isNull);
    }
}

// Runs the module's C and C++ functions over the same pages one after another, so the later
// expectations build on what the earlier calls left behind.
TEST_F(DllCallTest, ArrayAndStructViewsWorkFromCAndCpp) {
    const CObjType intArray = Sub(kTypeArray, T(kTypeInt));
    const int32_t numbers = MakeArray(T(kTypeInt), {1, 2});
    CArguments append;
    // The array is declared as a value but is the test's own page, so the appended 9 stays in it:
    // {1, 2} becomes {1, 2, 9}, the swap makes it {9, 2, 1}, and the sum is 12. A script would
    // pass a copy made beforehand.
    append.Add(intArray, {numbers}, fx.table).Add(T(kTypeInt), {9}, fx.table);
    EXPECT_EQ(Call("AppendToArray", kTypeInt, append).payload, 3);
    CArguments swap;
    swap.Add(Sub(kTypeRefArray, T(kTypeInt)), {numbers}, fx.table);
    EXPECT_EQ(Call("SwapEnds", kTypeBool, swap).payload, 1);
    EXPECT_EQ(Slots(numbers), (std::vector<int32_t>{9, 2, 1}));
    CArguments sum;
    sum.Add(intArray, {numbers}, fx.table);
    EXPECT_EQ(Call("CppArraySum", kTypeInt, sum).payload, 12);

    const int32_t point = MakePoint(3, 4, 1.5f);
    CArguments members;
    members.Add(T(kTypeStruct, m_point), {point}, fx.table);
    // Adds 3 and 4 and leaves out the float member, whose bits would distort the sum.
    EXPECT_EQ(Call("SumIntMembers", kTypeInt, members).payload, 7);
    CArguments name;
    name.Add(T(kTypeRefStruct, m_point), {point}, fx.table);
    const SVMValue structName = Call("CppStructName", kTypeString, name);
    EXPECT_EQ(fx.Text(structName.page), "Point");
    CArguments scale;
    scale.Add(T(kTypeStruct, m_point), {point}, fx.table)
        .Add(T(kTypeInt), {2}, fx.table)
        .Add(T(kTypeFloat), {Bits(4.0f)}, fx.table);
    Call("CppScaleFloatMember", kTypeVoid, scale);
    // Member 2 was 1.5 and is multiplied by 4.0 in the page itself.
    EXPECT_EQ(*fx.table.GetStructPage(point)->GetFloatPointer(2), 6.0f);

    // A reference to a struct-holding slot names the struct in that slot.
    const int32_t holder = MakeArray(T(kTypeInt), {-1, point});
    // This kind of reference takes two words, the holding page and a slot. Slot 1 holds the number
    // of the Point page, so the sum is again 7; slot 0 holds -1 and leads to the function's answer
    // for a missing struct, also -1.
    CArguments viaSlot;
    viaSlot.Add(T(kTypeRefStructRef, m_point), {holder, 1}, fx.table);
    EXPECT_EQ(Call("SumIntMembers", kTypeInt, viaSlot).payload, 7);
    CArguments viaEmptySlot;
    viaEmptySlot.Add(T(kTypeRefStructRef, m_point), {holder, 0}, fx.table);
    EXPECT_EQ(Call("SumIntMembers", kTypeInt, viaEmptySlot).payload, -1);

    const int32_t texts = fx.table.CreateArrayPage(T(kTypeString));
    ASSERT_TRUE(fx.table.GetArrayPage(texts)->Alloc(2));
    // Slot 0 is left unset, so the expected text also shows that the index was honoured.
    ASSERT_TRUE(fx.table.GetArrayPage(texts)->SetString(1, "second"));
    CArguments element;
    element.Add(Sub(kTypeArray, T(kTypeString)), {texts}, fx.table).Add(T(kTypeInt), {1}, fx.table);
    EXPECT_EQ(fx.Text(Call("CppElementText", kTypeString, element).page), "second");
    const int32_t label = MakeString("abcd");
    CArguments length;
    length.Add(T(kTypeRefString), {label}, fx.table);
    EXPECT_EQ(Call("CppTextLength", kTypeInt, length).payload, 4);
}

// Tries every unsupported type with every listed return type. The call must be refused before the
// function runs, and the result must still push as many words as the declared return type
// promises, or later instructions would find the stack shifted.
TEST_F(DllCallTest, AnArgumentThatCannotBePassedSkipsTheCallButKeepsTheStackShape) {
    const int32_t before = Calls();
    const std::vector<CObjType> unsupported = {T(kTypeDelegate), T(kTypeRefDelegate), Sub(kTypeOptional, T(kTypeInt)),
                                               Sub(kTypeGenericRef, T(kTypeInt)), T(kTypeMethod)};
    struct SShape {
        int32_t returnType;
        std::vector<int32_t> pushed;
    };
    // Each return type that yields a value leaves one word of -1, while void leaves none.
    const std::vector<SShape> shapes = {
        {kTypeInt, {-1}}, {kTypeFloat, {-1}}, {kTypeBool, {-1}}, {kTypeString, {-1}}, {kTypeVoid, {}}};
    for (const CObjType& type : unsupported) {
        for (const SShape& shape : shapes) {
            SCOPED_TRACE(common::Format("type %d, return %d", type.code, shape.returnType));
            // A supported int comes first, so the reported index has to be 1; an implementation
            // that just left 0 in it would be noticed.
            SHLLFunction function = Function("CountCall", shape.returnType, {T(kTypeInt), type});
            SHLLArg first;
            SHLLArg second;
            // Only the types are set, because popping a value is not needed for an argument that
            // is refused by type.
            first.type = T(kTypeInt);
            second.type = type;
            SHLLArg* args[] = {&first, &second};
            SVMValue result;
            int32_t index = -1;
            EXPECT_EQ(CallDLLFunction(function, args, result, index), EDLLCallStatus::UnsupportedArgument);
            EXPECT_EQ(index, 1);
            memory::CFastIntVector stack;
            // Pushing the result is the step that settles the stack's shape, so the words are
            // compared after it and not read from the result's fields.
            ASSERT_TRUE(result.PushToStack(stack));
            std::vector<int32_t> pushed;
            for (uint32_t i = 0; i < stack.GetCount(); ++i) pushed.push_back(stack[i]);
            EXPECT_EQ(pushed, shape.pushed);
        }
    }
    EXPECT_EQ(Calls(), before);
    EXPECT_TRUE(notices.Notices().empty());  // the instruction reports the type
}

TEST_F(DllCallTest, AFunctionTheModuleLacksIsNotCalled) {
    SHLLFunction function;
    function.name = "Missing";
    function.returnType = CObjType(kTypeInt);
    SVMValue result;
    // A value set beforehand shows that the missing address leaves the result untouched, unlike an
    // unsupported argument, which replaces it.
    result.SetInt(4);
    int32_t index = 0;
    // The argument list may be null because the function declares no arguments and has no address
    // to call.
    EXPECT_EQ(CallDLLFunction(function, nullptr, result, index), EDLLCallStatus::MissingAddress);
    EXPECT_EQ(result.type, kTypeInt);
    EXPECT_EQ(result.payload, 4);
}

// ---- the published header against the runtime's views

// Each transcript comes from data built alike in a heap of its own, so that
// page numbers agree: view_probe.h's own probe compiled against the runtime's
// classes, or the test module's export of the same probe compiled against
// the C or the C++ form of the published header.
std::string ViewProbeTranscript(platform::dl::ModuleHandle module, const char* exportName) {
    heaptest::CHeapFixture heap;
    const int32_t inner = heap.AddStruct("Inner", {{"v", T(kTypeInt)}});
    const CObjType intArray = Sub(kTypeArray, T(kTypeInt));
    const int32_t probeStruct = heap.AddStruct("Probe", {{"i", T(kTypeInt)},
                                                         {"f", T(kTypeFloat)},
                                                         {"s", T(kTypeString)},
                                                         {"in", T(kTypeStruct, inner)},
                                                         {"a", intArray}});
    CPageTable& table = heap.table;
    // DllViewSlots registers no table, so each transcript registers its own heap for as long as it
    // runs.
    SetHLLPageTable(&table);
    // Creates an array and allocates its elements at once. The calls must keep their order, since
    // page numbers depend on it and the transcripts are compared as text.
    const auto makeArray = [&](const CObjType& elementType, int32_t count) {
        const int32_t number = table.CreateArrayPage(elementType);
        EXPECT_TRUE(table.GetArrayPage(number)->Alloc(count));
        return number;
    };
    const int32_t text = table.CreateStringPage("hello");
    const int32_t ints = makeArray(T(kTypeInt), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(table.GetArrayPage(ints)->SetInt(i, 10 * (i + 1)));
    const int32_t floats = makeArray(T(kTypeFloat), 2);
    EXPECT_TRUE(table.GetArrayPage(floats)->SetFloat(0, 1.5f) && table.GetArrayPage(floats)->SetFloat(1, 2.5f));
    const int32_t texts = makeArray(T(kTypeString), 2);
    EXPECT_TRUE(table.GetArrayPage(texts)->SetString(0, "a") && table.GetArrayPage(texts)->SetString(1, "b"));
    const int32_t inners = makeArray(T(kTypeStruct, inner), 2);
    // Allocating an array of structs has already made the element structs, so they can be reached
    // and filled without being created. The nested array below relies on the same.
    EXPECT_TRUE(table.GetArrayPage(inners)->GetStruct(0)->SetInt(0, 7));
    EXPECT_TRUE(table.GetArrayPage(inners)->GetStruct(1)->SetInt(0, 8));
    const int32_t nested = makeArray(intArray, 1);
    EXPECT_TRUE(table.GetArrayPage(nested)->GetArray(0)->Alloc(2));
    const int32_t refs = makeArray(T(kTypeRefInt), 1);
    // A reference element consists of a page and a slot, set separately. This one names slot 2 of
    // the int array, and the transcript shows that 2.
    EXPECT_TRUE(table.GetArrayPage(refs)->SetPageAt(0, ints) && table.GetArrayPage(refs)->SetRefSlotAt(0, 2));
    const CObjType optionalInt = Sub(kTypeOptional, T(kTypeInt));
    const int32_t optionals = makeArray(optionalInt, 2);
    EXPECT_TRUE(table.GetArrayPage(optionals)->SetOptionalAt(1, 1));
    // Builds one Probe through the view interface. The struct in member 3 and the array in member
    // 4 exist as soon as the page does, but the array has no elements until it is allocated.
    const auto makeProbe = [&](int32_t i, float f, const char* s, int32_t v, int32_t count) {
        const int32_t number = table.CreateStructPage(probeStruct, false);
        IVMStruct* probe = table.GetStructPage(number);
        EXPECT_TRUE(probe->SetInt(0, i) && probe->SetFloat(1, f) && probe->SetString(2, s));
        EXPECT_TRUE(probe->GetStruct(3) && probe->GetStruct(3)->SetInt(0, v));
        EXPECT_TRUE(probe->GetArray(4) && probe->GetArray(4)->Alloc(count));
        return number;
    };
    // The two differ in every member, so a copy from one to the other is visible wherever the
    // probe looks; the text s, for example, turns into o.
    const int32_t probe = makeProbe(1, 0.5f, "s", 7, 2);
    const int32_t other = makeProbe(2, 1.25f, "o", 6, 3);

    std::string transcript;
    // Without an export name the probe runs inside the test program on the runtime's classes,
    // which gives the reference transcript.
    if (exportName == nullptr) {
        ViewProbeLog log{};
        ViewProbeAll(&log, table.GetStringPage(text), table.GetArrayPage(ints), table.GetArrayPage(floats),
                     table.GetArrayPage(texts), table.GetArrayPage(inners), table.GetArrayPage(nested),
                     table.GetArrayPage(refs), table.GetArrayPage(optionals), table.GetStructPage(probe),
                     table.GetStructPage(other));
        transcript = log.text;
    } else {
        CArguments args;
        args.Add(T(kTypeString), {text}, table);
        // The order must match the parameters of the direct call above, because the exported probe
        // receives them by position.
        for (const auto& [type, page] : std::vector<std::pair<CObjType, int32_t>>{
                 {intArray, ints},
                 {Sub(kTypeArray, T(kTypeFloat)), floats},
                 {Sub(kTypeArray, T(kTypeString)), texts},
                 {Sub(kTypeArray, T(kTypeStruct, inner)), inners},
                 {Sub(kTypeArray, intArray), nested},
                 {Sub(kTypeArray, T(kTypeRefInt)), refs},
                 {Sub(kTypeArray, optionalInt), optionals},
                 {T(kTypeStruct, probeStruct), probe},
                 {T(kTypeStruct, probeStruct), other}}) {
            args.Add(type, {page}, table);
        }
        SHLLFunction function;
        function.name = exportName;
        function.returnType = CObjType(kTypeString);
        function.argumentTypes = args.Types();
        function.address = platform::dl::FindExport(module, exportName);
        EXPECT_NE(function.address, nullptr) << exportName;
        SVMValue result;
        int32_t unsupported = 0;
        EXPECT_EQ(CallDLLFunction(function, args.Pointers(), result, unsupported), EDLLCallStatus::Done);
        transcript = heap.Text(result.page);
    }
    // The heap is local to this function, so the global pointer has to be cleared before it is
    // destroyed on return.
    SetHLLPageTable(nullptr);
    return transcript;
}

// Loads and unloads the module but has no heap, as each transcript builds its own.
class DllViewSlots : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::dl::LoadModule(testsupport::BuiltModule(TOVAR_TEST_DLL_FILE)));
        m_module = platform::dl::FindModule("tovar_testdll");
        ASSERT_NE(m_module, nullptr);
    }
    void TearDown() override { platform::dl::UnloadAllModules(); }

    platform::dl::ModuleHandle m_module = nullptr;
};

TEST_F(DllViewSlots, ThePublishedHeaderCallsEveryViewOperationInTheRuntimesOrder) {
    // The expected lines can be traced to the data: ints hold 10, 20 and 30, so index 1 gives 20,
    // and copying other into probe makes its text o. Copying from a struct of another type must
    // answer 0.
    const std::string reference = ViewProbeTranscript(m_module, nullptr);
    // The probe reaches what each operation is for: a slot out of place would
    // show as a null, a zero or another operation's value.
    for (const char* line : {"text.SetString;GetString=probed\n", "ints.GetElementTypeCode=10\n",
                             "inners.GetElementStructName=Inner\n", "ints.GetIntPointer(1)=20\n",
                             "floats.GetFloatPointer(1)=2.5\n", "texts.GetString(1)=b\n",
                             "inners.GetStruct(1).GetData[0]=8\n", "nested.GetArray(0).GetCount=2\n",
                             "refs.GetRefSlotAt(0)=2\n", "optionals.GetOptionalAt(1)=1\n",
                             "ints.SetInt(0,11)=1\n", "floats.SetFloat(0,4.25)=1\n", "texts.SetString(0,z)=1\n",
                             "inners.SetPageAt(1,first)=1\n", "refs.SetRefSlotAt(0,1)=1\n",
                             "optionals.SetOptionalAt(0,1)=1\n", "texts.SwapElements(0,1)=1\n", "ints.Erase(0)=1\n",
                             "ints.Insert(1)=1\n", "ints.Resize(5)=1\n", "ints.Alloc(7)=1\n", "ints.Free=1\n",
                             "probe.GetName=Probe\n", "probe.GetCount=5\n", "probe.GetTypeCode(3)=13\n",
                             "probe.GetString(2)=s\n", "probe.GetStruct(3).GetData[0]=7\n",
                             "probe.GetArray(4).GetCount=2\n", "probe.SetFloat(1,0.75)=1\n",
                             "other.BindCopy(probe)=1\n", "probe.CopyFrom(other)=1\n", "probe.CopyFrom(inner)=0\n",
                             "probe.GetString(2)=o\n"}) {
        EXPECT_NE(reference.find(line), std::string::npos) << line << reference;
    }
    // The whole text is compared, so a single operation bound to the wrong slot in either form of
    // the header makes its transcript differ.
    EXPECT_EQ(ViewProbeTranscript(m_module, "ProbeViewsC"), reference);
    EXPECT_EQ(ViewProbeTranscript(m_module, "ProbeViewsCpp"), reference);
}

// ---- from assembled scripts

class DllCallsFromScripts : public ::testing::Test {
protected:
    // The module has to be loaded before the test body starts a script whose library block names
    // it.
    void SetUp() override { ASSERT_TRUE(platform::dl::LoadModule(testsupport::BuiltModule(TOVAR_TEST_DLL_FILE))); }
    void TearDown() override { platform::dl::UnloadAllModules(); }

    // Destroyed after TearDown, so the machine still exists while the modules are unloaded.
    vmtest::CVMFixture f;
};

// Takes the same exports through assembled CallHll instructions. Globals 0 to 5 are point,
// numbers, count, ratio, flag and mark. A reference to an int, float or bool is pushed as the
// global page and a slot, while a struct or array is pushed as the page number that its slot
// holds.
TEST_F(DllCallsFromScripts, StructArrayAndReferenceArgumentsReachTheModule) {
    f.Start(R"(
struct Point
    member int x
    member int y
    member float scale
end
global Point point
global array<int> numbers
global int count
global float ratio
global bool flag
global int mark
; Functions 0 and 1 of library 0 are the machine's own.
library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
end
library tovar_testdll
    function int SumIntMembers(Point object)
    function int AppendToArray(array<int> array, int value)
    function bool SwapEnds(ref array<int> array)
    function void SetSlot(ref int slot, int value)
    function int Mixed(int i, float f, bool b, string s, ref int ri, ref float rf, ref bool rb)
    function string CppStructName(ref Point object)
    function void CppScaleFloatMember(ref Point object, int i, float factor)
end
function int main()
    ; Values are copies, which the call releases.
    PushGlobalPage
    Push 0
    Ref 1
    PageCopy
    CallHll tovar_testdll.SumIntMembers, 0
    PushGlobalPage
    Push 1
    Ref 1
    PageCopy
    Push 9
    CallHll tovar_testdll.AppendToArray, 0
    ; References reach the script's own data.
    PushGlobalPage
    Push 1
    Ref 1
    CallHll tovar_testdll.SwapEnds, 0
    PushGlobalPage
    Push 5
    Push 42
    CallHll tovar_testdll.SetSlot, 0
    Push 3
    Push 2.5
    Push 1
    NewString "abc"
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    PushGlobalPage
    Push 4
    CallHll tovar_testdll.Mixed, 0
    PushGlobalPage
    Push 0
    Ref 1
    CallHll tovar_testdll.CppStructName, 0
    PushGlobalPage
    Push 0
    Ref 1
    Push 2
    Push 4.0
    CallHll tovar_testdll.CppScaleFloatMember, 0
    ; What the references changed.
    PushGlobalPage
    Push 2
    Ref 1
    PushGlobalPage
    Push 3
    Ref 1
    PushGlobalPage
    Push 4
    Ref 1
    PushGlobalPage
    Push 5
    Ref 1
    Push 0
    Return
end
)");
    // The globals' pages are made here, as the script's global constructor
    // would; the test keeps a reference to read them after main.
    CPageTable& table = f.Vm().GetPageTable();
    const int32_t globals = table.GetGlobalPageNumber();
    // Created after Start, which provides the struct types and the global page, and before main
    // runs and reads the slots.
    CStructPage* point = table.GetStructPage(table.CreateStructPageByName("Point"));
    ASSERT_NE(point, nullptr);
    ASSERT_TRUE(table.SetVariable(globals, 0, point->GetPageNumber()) && table.AddRef(point->GetPageNumber()));
    ASSERT_TRUE(point->SetInt(0, 3) && point->SetInt(1, 4) && point->SetFloat(2, 1.5f));
    CArrayPage* numbers = table.GetArrayPage(table.CreateArrayPage(T(kTypeInt)));
    ASSERT_NE(numbers, nullptr);
    ASSERT_TRUE(table.SetVariable(globals, 1, numbers->GetPageNumber()) && table.AddRef(numbers->GetPageNumber()));
    ASSERT_TRUE(numbers->Alloc(2) && numbers->SetInt(0, 1) && numbers->SetInt(1, 2));
    // Counted after the globals are filled. The page of main is already included, so the final
    // count loses that one and gains the string result, which leaves the total unchanged.
    const int32_t pages = table.CountPages();
    f.RunToHalt();

    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{"main函数の処理が終わりました"});
    const std::vector<int32_t> stack = f.Stack();
    // Five words are results and four are the globals read at the end. SetSlot and
    // CppScaleFloatMember return nothing and leave no word, and the 0 returned by main is not on
    // the stack either.
    ASSERT_EQ(stack.size(), 9u);
    EXPECT_EQ(stack[0], 7);       // x + y of the copy
    EXPECT_EQ(stack[1], 3);       // the copy grew, not the global
    EXPECT_EQ(stack[2], 1);       // swapped
    EXPECT_EQ(stack[3], 103025);  // 3, 2.5 and true as Mixed saw them
    CStringPage* name = table.GetStringPage(stack[4]);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->Get(), "Point");
    EXPECT_EQ(ArraySlots(table, numbers->GetPageNumber()), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(stack[5], 6);  // 3 + the length of "abc"
    // The function doubled the 2.5 into ratio and turned flag from 0 to 1; SetSlot stored the 42
    // in mark.
    EXPECT_EQ(stack[6], Bits(5.0f));
    EXPECT_EQ(stack[7], 1);
    EXPECT_EQ(stack[8], 42);
    // Scaled from 1.5 by 4.0 in the global struct itself, because this argument was passed without
    // PageCopy.
    EXPECT_EQ(*point->GetFloatPointer(2), 6.0f);
    // The copies and the temporary string went after their calls; the
    // result's page stays on the stack and main's page has gone.
    EXPECT_EQ(table.CountPages(), pages + 1 - 1);
}

}  // namespace
