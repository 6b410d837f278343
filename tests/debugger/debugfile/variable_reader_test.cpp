// Finding script variables by name or by their debug-information record
// and reading them with their parts, from a machine built from tables and
// from the real machine with prepared calls.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "debugger/debugfile/debug_records.h"
#include "debugger/debugfile/fake_vm_views.h"
#include "debugger/debugfile/token_result.h"
#include "support/vm_fixture.h"
#include "vm/heap/page_table.h"
#include "vm/vm.h"

namespace {

using debugfile::CObjectType;
using debuggertest::CFakeVM;
using debuggertest::Type;
using zelkanalysis::CTokenResult;
using zelkanalysis::SEvaluationContext;

// ---- names

TEST(VariableLookup, LocalsShadowGlobalsAndOuterFramesAreSearched) {
    CFakeVM vm;
    vm.functions = {{"main", {{"m", Type(10)}}}, {"f", {{"x", Type(10)}, {"noType", Type(10), true, false}}}};
    vm.globals = {{"x", Type(10)}, {"noType", Type(10)}};
    vm.globalPage = vm.AddPage(0, {1, 2});
    const int32_t mainPage = vm.AddFunctionPage(0, {30});
    const int32_t fPage = vm.AddFunctionPage(1, {20, 21});
    vm.frames = {fPage, mainPage};

    struct SCase {
        const char* name;
        int32_t kind;
        int32_t value;
        int32_t page;
    };
    const SCase cases[] = {
        {"x", CTokenResult::kLocal, 20, fPage},
        {"m", CTokenResult::kLocal, 30, mainPage},
        // A local without a type is passed over.
        {"noType", CTokenResult::kGlobal, 2, vm.globalPage},
    };
    for (const SCase& c : cases) {
        const CTokenResult v = CTokenResult::FromName(c.name, vm.Context());
        ASSERT_TRUE(v.IsValid()) << c.name;
        EXPECT_EQ(v.GetKind(), c.kind) << c.name;
        EXPECT_EQ(v.GetIntValue(), c.value) << c.name;
        EXPECT_EQ(v.GetPage(), c.page) << c.name;
        EXPECT_EQ(v.GetName(), c.name);
    }

    // The function off the stack: the global is found.
    vm.frames = {mainPage};
    const CTokenResult global = CTokenResult::FromName("x", vm.Context());
    EXPECT_EQ(global.GetKind(), CTokenResult::kGlobal);
    EXPECT_EQ(global.GetIntValue(), 1);

    const CTokenResult missing = CTokenResult::FromName("none", vm.Context());
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.GetName(), "none");
    EXPECT_FALSE(CTokenResult::FromName("x", SEvaluationContext{}).IsValid());
}

TEST(VariableLookup, MembersOfTheRunningObject) {
    CFakeVM vm;
    vm.structs = {{"S", {{"count", Type(10)}}}};
    vm.functions = {{"S@run", {}}};
    const int32_t object = vm.AddStructPage(0, {5});
    vm.frames = {vm.AddFunctionPage(0, {}, object)};
    const CTokenResult v = CTokenResult::FromName("count", vm.Context());
    ASSERT_TRUE(v.IsValid());
    EXPECT_EQ(v.GetKind(), CTokenResult::kMember);
    EXPECT_EQ(v.GetIntValue(), 5);
}

// The lookup as a plain walk: every call's locals, then the members of its
// object, innermost call first, a name read from the innermost call of its
// function (as a variable record is read); the globals last. The index must
// find what this finds.
CTokenResult WalkedLookup(const std::string& name, CFakeVM& vm) {
    const SEvaluationContext context = vm.Context();
    const auto tryRead = [&](const IDebugFileObjType* type, const char* named, int32_t kind, int32_t function,
                             int32_t index, CTokenResult& out) {
        if (!type || !named || name != named) return false;
        debugfile::SVarSourceFields fields;
        fields.kind = kind;
        fields.function = function;
        fields.index = index;
        fields.name = name;
        fields.type = *static_cast<const CObjectType*>(type);
        out = CTokenResult::FromVarSource(debugfile::CVarSource(fields), context);
        return out.IsValid();
    };
    CTokenResult out;
    for (int32_t k = 0; k < vm.GetLocalPageDepth(); ++k) {
        const int32_t local = vm.GetLocalPageAt(k);
        const int32_t function = vm.GetFuncPageFunction(local);
        for (int32_t i = 0; i < vm.GetFunctionVariableCount(function); ++i) {
            if (tryRead(vm.GetFunctionVariableType(function, i), vm.GetFunctionVariableName(function, i),
                        CTokenResult::kLocal, function, i, out))
                return out;
        }
        const int32_t structNumber = vm.GetStructPageStruct(vm.GetObjectPage(local));
        for (int32_t i = 0; i < vm.GetStructMemberCount(structNumber); ++i) {
            if (tryRead(vm.GetStructMemberType(structNumber, i), vm.GetStructMemberName(structNumber, i),
                        CTokenResult::kMember, function, i, out))
                return out;
        }
    }
    for (int32_t i = 0; i < vm.GetGlobalCount(); ++i) {
        if (tryRead(vm.GetGlobalType(i), vm.GetGlobalName(i), CTokenResult::kGlobal, -1, i, out)) return out;
    }
    return CTokenResult();
}

TEST(VariableLookup, TheIndexFindsWhatAWalkOfEveryCallFinds) {
    // f(x, s, x) recursing, s a struct its calls have not made; g(y, x) a
    // method of S and of T both; h() a method of T. Globals x, s, z.
    CFakeVM vm;
    vm.structs = {{"S", {{"m", Type(10)}, {"y", Type(10)}}}, {"T", {{"q", Type(10)}, {"m", Type(10)}}}};
    vm.functions = {{"f", {{"x", Type(10)}, {"s", Type(13, "S")}, {"x", Type(10)}, {"untyped", Type(10), true, false}}},
                    {"g", {{"y", Type(10)}, {"x", Type(10)}}},
                    {"h", {}}};
    vm.globals = {{"x", Type(10)}, {"s", Type(10)}, {"z", Type(10)}, {"untyped", Type(10)}};
    vm.globalPage = vm.AddPage(0, {900, 901, 902, 903});
    const int32_t sObject = vm.AddStructPage(0, {500, 501});
    const int32_t tObject = vm.AddStructPage(1, {600, 601});
    const auto f = [&](int32_t tag) { return vm.AddFunctionPage(0, {tag, -1, tag + 1, tag + 2}); };
    const auto gOn = [&](int32_t object, int32_t tag) { return vm.AddFunctionPage(1, {tag, tag + 1}, object); };
    const int32_t hOnT = vm.AddFunctionPage(2, {}, tObject);
    const int32_t missing = vm.AddMissingPage();

    struct SCase {
        const char* what;
        std::vector<int32_t> frames;
    };
    const SCase stacks[] = {
        {"a deep recursion of f", {f(10), f(20), f(30), f(40)}},
        {"f called from g on S", {f(10), f(20), gOn(sObject, 50), gOn(sObject, 60)}},
        {"g on S inside g on T", {gOn(sObject, 50), gOn(tObject, 70)}},
        {"g on S inside g on T inside f inside g on T", {gOn(sObject, 50), gOn(tObject, 70), f(10), gOn(tObject, 80)}},
        {"g on T inside g on S inside f", {gOn(tObject, 70), f(10), gOn(sObject, 50), f(20)}},
        {"f and g taking turns", {f(10), gOn(sObject, 50), f(20), gOn(tObject, 70), f(30), gOn(sObject, 60)}},
        {"a method of T below f's recursion", {f(10), f(20), hOnT}},
        {"a call whose page is gone", {missing, f(10), missing}},
        {"no call", {}},
    };
    const char* const names[] = {"x", "s", "y", "m", "q", "z", "untyped", "none", ""};
    zelkanalysis::CVariableNames kept;
    std::set<int32_t> kindsFound;
    for (const SCase& stack : stacks) {
        vm.frames = stack.frames;
        for (const char* name : names) {
            SCOPED_TRACE(std::string(stack.what) + ", " + name);
            const CTokenResult walked = WalkedLookup(name, vm);
            if (walked.IsValid()) kindsFound.insert(walked.GetKind());
            SEvaluationContext context = vm.Context();
            // Made by the lookup itself, and kept from the stacks before.
            for (zelkanalysis::CVariableNames* index : {static_cast<zelkanalysis::CVariableNames*>(nullptr), &kept}) {
                context.names = index;
                const CTokenResult found = CTokenResult::FromName(name, context, CTokenResult::EParts::kOnDemand);
                EXPECT_EQ(found.IsValid(), walked.IsValid());
                EXPECT_EQ(found.GetKind(), walked.GetKind());
                EXPECT_EQ(found.GetPage(), walked.GetPage());
                EXPECT_EQ(found.GetSlot(), walked.GetSlot());
                EXPECT_EQ(found.GetIntValue(), walked.GetIntValue());
                EXPECT_EQ(found.GetType().code, walked.GetType().code);
            }
        }
    }

    EXPECT_EQ(kindsFound, (std::set<int32_t>{CTokenResult::kGlobal, CTokenResult::kLocal, CTokenResult::kMember}));

    // An index made for one code view is not asked for another's names.
    CFakeVM other;
    other.functions = {{"f", {{"w", Type(10)}, {"x", Type(10)}}}};
    other.frames = {other.AddFunctionPage(0, {1, 2})};
    SEvaluationContext context = other.Context();
    context.names = &kept;
    const CTokenResult x = CTokenResult::FromName("x", context);
    EXPECT_EQ(x.GetKind(), CTokenResult::kLocal);
    EXPECT_EQ(x.GetIntValue(), 2);
}

// ---- reading the parts

class CReadTest : public ::testing::Test {
protected:
    CTokenResult Read(const CObjectType& type, const std::vector<int32_t>& words) {
        vm.globals = {{"v", type}};
        vm.globalPage = vm.AddPage(0, words);
        return CTokenResult::FromName("v", vm.Context());
    }
    CFakeVM vm;
};

TEST_F(CReadTest, AStructMemberAfterARefMemberIsTwoWordsOn) {
    vm.structs = {{"T", {{"r", Type(18)}, {"", Type(0)}, {"after", Type(10)}}}};
    const int32_t target = vm.AddPage(4, {0, 0, 0, 42});
    const int32_t t = vm.AddStructPage(0, {target, 3, 77});
    const CTokenResult v = Read(Type(13, "T"), {t});
    ASSERT_TRUE(v.IsValid());
    ASSERT_EQ(v.GetChildren().size(), 2u);
    EXPECT_EQ(v.GetChildren()[0].GetIntValue(), 42);
    EXPECT_EQ(v.GetChildren()[0].GetSlot(), 3);
    EXPECT_EQ(v.GetChildren()[1].GetName(), "after");
    EXPECT_EQ(v.GetChildren()[1].GetIntValue(), 77);
    EXPECT_EQ(v.GetChildren()[1].GetSlot(), 2);
}

TEST_F(CReadTest, StructsAreReadFourLevelsDeep) {
    // S0 holds an int and S1, S1 an int and S2, ... S4 an int only.
    for (int level = 0; level < 5; ++level) {
        debuggertest::SFakeStruct record{"S" + std::to_string(level), {{"v", Type(10)}}};
        if (level < 4) record.members.push_back({"next", Type(13, "S" + std::to_string(level + 1))});
        vm.structs.push_back(record);
    }
    int32_t page = vm.AddStructPage(4, {5});
    for (int level = 3; level >= 0; --level) page = vm.AddStructPage(level, {level + 1, page});
    const CTokenResult top = Read(Type(13, "S0"), {page});
    ASSERT_TRUE(top.IsValid());
    const CTokenResult* at = &top;
    for (int level = 1; level < 5; ++level) {
        SCOPED_TRACE(level);
        ASSERT_EQ(at->GetChildren().size(), 2u);
        EXPECT_EQ(at->GetChildren()[0].GetIntValue(), level);
        at = &at->GetChildren()[1];
        EXPECT_TRUE(at->IsValid());
        EXPECT_EQ(at->GetType().name, "S" + std::to_string(level));
    }
    EXPECT_TRUE(at->GetChildren().empty());  // the fifth level
}

TEST_F(CReadTest, ArraysDelegatesAndOptionals) {
    const CObjectType intArray = Type(79, "", {Type(10)});
    EXPECT_FALSE(Read(intArray, {vm.AddMissingPage()}).IsValid());
    const CTokenResult empty = Read(intArray, {vm.AddArrayPage(Type(10), {})});
    EXPECT_TRUE(empty.IsValid());
    EXPECT_TRUE(empty.GetChildren().empty());
    const CTokenResult two = Read(intArray, {vm.AddArrayPage(Type(10), {4, 5})});
    ASSERT_EQ(two.GetChildren().size(), 2u);
    EXPECT_EQ(two.GetChildren()[1].GetIntValue(), 5);

    const CTokenResult noDelegate = Read(Type(63), {vm.AddMissingPage()});
    EXPECT_TRUE(noDelegate.IsValid());
    EXPECT_EQ(noDelegate.GetIntValue(), -1);

    const CObjectType optionalInt = Type(86, "", {Type(10)});
    const CTokenResult some = Read(optionalInt, {9, 0});
    ASSERT_TRUE(some.IsValid());
    ASSERT_EQ(some.GetChildren().size(), 1u);
    EXPECT_EQ(some.GetChildren()[0].GetIntValue(), 9);
    EXPECT_EQ(some.ValueText(1, 0), "Some(9)");
    const CTokenResult none = Read(optionalInt, {9, 1});
    EXPECT_TRUE(none.IsValid());
    EXPECT_TRUE(none.GetChildren().empty());
    EXPECT_EQ(none.ValueText(1, 0), "None()");
    // The flag word past the page fails the read.
    EXPECT_FALSE(Read(optionalInt, {9}).IsValid());

    // A reference to an int (two words) reads its target as its one child.
    const int32_t target = vm.AddPage(4, {0, 6});
    const CTokenResult ref = Read(Type(82, "", {Type(10)}), {target, 1});
    ASSERT_TRUE(ref.IsValid());
    EXPECT_EQ(ref.ValueText(1, 0), "Pointer(" + std::to_string(target) + ", 1) -> 6");
}

// A script's heap holds each page in one place; an image can name one page
// from every slot of another. A whole read takes no more parts than the heap
// holds words and its slack, nor more text than its bytes and its slack; a
// heap whose pages are each held once reads whole, however large.
TEST_F(CReadTest, AWholeReadTakesWhatTheHeapHoldsAndItsSlack) {
    const CObjectType ints = Type(79, "", {Type(10)});
    const CObjectType arrays = Type(79, "", {ints});
    constexpr int32_t kRow = 256;
    struct SCase {
        const char* what;
        int32_t rows;
        bool shared;  // every row names one page
    };
    // 300 rows of 256: 77,100 parts, past the slack of 65,536.
    const SCase cases[] = {{"rows held once", 300, false}, {"one row held in every slot", 300, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        vm.pages.clear();
        std::vector<int32_t> rows;
        const int32_t one = vm.AddArrayPage(Type(10), std::vector<int32_t>(kRow, 5));
        for (int32_t r = 0; r < c.rows; ++r)
            rows.push_back(c.shared ? one : vm.AddArrayPage(Type(10), std::vector<int32_t>(kRow, 5)));
        const int32_t table = vm.AddArrayPage(ints, rows);
        vm.globals = {{"v", arrays}};
        vm.globalPage = vm.AddPage(0, {table});
        const CTokenResult v = CTokenResult::FromName("v", vm.Context());
        ASSERT_TRUE(v.IsValid());
        ASSERT_EQ(v.GetChildren().size(), static_cast<size_t>(c.rows));
        // Rows are read in turn while the parts they take fit.
        const int64_t parts = zelkanalysis::CReadBudget::kSlackParts + vm.HeapBytes() / 4 - c.rows;
        const int32_t whole = c.shared ? static_cast<int32_t>(parts / kRow) : c.rows;
        if (c.shared) ASSERT_LT(whole, c.rows);
        for (int32_t r = 0; r < c.rows; ++r) {
            const CTokenResult& row = v.GetChildren()[static_cast<size_t>(r)];
            ASSERT_TRUE(row.IsValid()) << r;
            ASSERT_EQ(row.GetChildren().size(), r < whole ? static_cast<size_t>(kRow) : 0u) << r;
            if (r >= whole) EXPECT_EQ(row.ValueText(1, 0), "{...}") << r;
        }
    }
}

// Members are read as array elements are: a struct whose every member
// refers to it read 20 + 20^2 + 20^3 + 20^4 parts from 20 words.
TEST_F(CReadTest, AWholeReadOfAStructReferringToItselfFromEveryMemberTakesWhatTheHeapHolds) {
    constexpr int32_t kMembers = 20;
    vm.structs = {{"Node", std::vector<debuggertest::SFakeVariable>(kMembers, {"next", Type(21, "Node")})}};
    const int32_t node = vm.AddStructPage(0, std::vector<int32_t>(kMembers, 0));
    for (int32_t i = 0; i < kMembers; ++i) vm.SetWord(node, i, node);
    const CTokenResult v = Read(Type(13, "Node"), {node});
    ASSERT_TRUE(v.IsValid());
    const auto countParts = [](const CTokenResult& value, const auto& self) -> int64_t {
        int64_t parts = static_cast<int64_t>(value.GetChildren().size());
        for (const CTokenResult& child : value.GetChildren()) parts += self(child, self);
        return parts;
    };
    // Each struct met above the deepest level takes its members whole or
    // shows "{...}", in the order of the walk.
    const int64_t budget = zelkanalysis::CReadBudget::kSlackParts + vm.HeapBytes() / 4;
    EXPECT_EQ(countParts(v, countParts), budget / kMembers * kMembers);
    // The first member's parts were read whole, the last's left.
    EXPECT_EQ(v.GetChildren().front().GetChildren().size(), static_cast<size_t>(kMembers));
    EXPECT_TRUE(v.GetChildren().back().GetChildren().empty());
    EXPECT_EQ(v.GetChildren().back().ValueText(1, 1), "Pointer(" + std::to_string(node) + ") -> {...}");
}

// By name and by the record the tool's value view reads.
TEST_F(CReadTest, AWholeReadCopiesNoMoreTextThanTheHeapHoldsAndItsSlack) {
    constexpr size_t kText = 64 << 10;
    constexpr int32_t kSlots = 24;  // 1.5 MiB of text, past the slack of 1 MiB
    debugfile::SVarSourceFields fields;
    fields.kind = CTokenResult::kGlobal;
    fields.type = Type(79, "", {Type(12)});
    const debugfile::CVarSource record(fields);
    struct SCase {
        const char* what;
        bool byRecord;
        bool shared;  // every slot names one text
    };
    const SCase cases[] = {{"texts held once, by name", false, false},
                           {"one text in every slot, by name", false, true},
                           {"texts held once, by the record", true, false},
                           {"one text in every slot, by the record", true, true}};
    for (const auto& [what, byRecord, shared] : cases) {
        SCOPED_TRACE(what);
        vm.pages.clear();
        std::vector<int32_t> slots;
        const int32_t one = vm.AddStringPage(std::string(kText - 1, 'q'));
        for (int32_t i = 0; i < kSlots; ++i)
            slots.push_back(shared ? one : vm.AddStringPage(std::string(kText - 1, 'q')));
        // Read makes the array the global the record names.
        const CTokenResult byName = Read(fields.type, {vm.AddArrayPage(Type(12), slots)});
        const CTokenResult v = byRecord ? CTokenResult::FromVarSource(record, vm.Context()) : byName;
        ASSERT_EQ(v.GetChildren().size(), static_cast<size_t>(kSlots));
        const int64_t budget = zelkanalysis::CReadBudget::kSlackText + vm.HeapBytes();
        int64_t copied = 0;
        for (const CTokenResult& text : v.GetChildren()) {
            const auto length = static_cast<int64_t>(text.GetStringValue().size());
            const bool cut = length < static_cast<int64_t>(kText - 1);
            EXPECT_EQ(text.ValueText(1, 0), "\"" + text.GetStringValue() + (cut ? "\"..." : "\""));
            copied += length;
        }
        EXPECT_EQ(copied, shared ? budget : static_cast<int64_t>(kSlots) * static_cast<int64_t>(kText - 1));
    }
}

// A resume image of 1 MB can hold one array of millions of ints and one text
// of many MiB, each held once: a whole read takes at most its caps of parts
// and text whatever the heap holds, by name and by the record the tool's
// value view reads; past them the array shows "{...}" and the text ends in
// "...".
TEST_F(CReadTest, AWholeReadTakesAtMostItsCapsWhateverTheHeapHolds) {
    constexpr int32_t kSlots = 100;
    constexpr size_t kText = 1000;
    vm.structs = {{"S", {{"a", Type(79, "", {Type(10)})}, {"t", Type(12)}}}};
    const int32_t ints = vm.AddArrayPage(Type(10), std::vector<int32_t>(kSlots, 3));
    const int32_t text = vm.AddStringPage(std::string(kText, 'q'));
    vm.globals = {{"v", Type(13, "S")}};
    vm.globalPage = vm.AddPage(0, {vm.AddStructPage(0, {ints, text})});
    debugfile::SVarSourceFields fields;
    fields.kind = CTokenResult::kGlobal;
    fields.type = Type(13, "S");
    const debugfile::CVarSource record(fields);
    struct SCase {
        const char* what;
        int64_t parts;  // the struct's two members, then the array's slots
        int64_t text;
        bool wholeArray;
        size_t textKept;
    };
    const SCase cases[] = {{"at both caps", kSlots + 2, kText, true, kText},
                           {"one part past", kSlots + 1, kText, false, kText},
                           {"one byte past", kSlots + 2, kText - 1, true, kText - 1}};
    for (const SCase& c : cases) {
        for (const bool byRecord : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (byRecord ? ", by the record" : ", by name"));
            zelkanalysis::CReadBudget budget(&vm, c.parts, c.text);
            SEvaluationContext context = vm.Context();
            context.budget = &budget;
            const CTokenResult v =
                byRecord ? CTokenResult::FromVarSource(record, context) : CTokenResult::FromName("v", context);
            ASSERT_TRUE(v.IsValid());
            ASSERT_EQ(v.GetChildren().size(), 2u);
            const CTokenResult& a = v.GetChildren()[0];
            const CTokenResult& t = v.GetChildren()[1];
            EXPECT_EQ(a.GetChildren().size(), c.wholeArray ? static_cast<size_t>(kSlots) : 0u);
            if (!c.wholeArray) EXPECT_EQ(a.ValueText(1, 0), "{...}");
            EXPECT_EQ(t.GetStringValue(), std::string(c.textKept, 'q'));
            EXPECT_EQ(t.ValueText(1, 0), "\"" + t.GetStringValue() + (c.textKept < kText ? "\"..." : "\""));
        }
    }

    // Without a budget given, the read takes the fixed caps: an array one
    // slot past them and a text one byte past, each held once.
    vm.pages.clear();
    const auto over = [](int64_t cap) { return static_cast<size_t>(cap) + 1; };
    const int32_t many = vm.AddArrayPage(Type(10), std::vector<int32_t>(over(zelkanalysis::CReadBudget::kMaxParts), 3));
    const int32_t longText = vm.AddStringPage(std::string(over(zelkanalysis::CReadBudget::kMaxText), 'q'));
    const CTokenResult v = Read(Type(13, "S"), {vm.AddStructPage(0, {many, longText})});
    ASSERT_EQ(v.GetChildren().size(), 2u);
    EXPECT_TRUE(v.GetChildren()[0].GetChildren().empty());
    EXPECT_EQ(v.GetChildren()[0].ValueText(1, 0), "{...}");
    EXPECT_EQ(v.GetChildren()[1].GetStringValue().size(), static_cast<size_t>(zelkanalysis::CReadBudget::kMaxText));
}

TEST_F(CReadTest, APageFreedBetweenTwoReadsGivesAnInvalidValue) {
    const int32_t text = vm.AddStringPage("abc");
    EXPECT_EQ(Read(Type(12), {text}).GetStringValue(), "abc");
    vm.pages[static_cast<size_t>(text)].exists = false;
    const CTokenResult after = CTokenResult::FromName("v", vm.Context());
    EXPECT_FALSE(after.IsValid());
    EXPECT_EQ(after.ValueText(1, 0), "?");
    // A word beyond its page, and a struct of a page that is no struct.
    EXPECT_FALSE(Read(Type(18), {text}).IsValid());
    EXPECT_FALSE(Read(Type(13, "S"), {vm.AddPage(3, {})}).IsValid());
}

// ---- variable records

TEST(VariableRecords, EachKindReadsItsPlace) {
    CFakeVM vm;
    vm.functions = {{"main", {{"l", Type(10)}}}};
    vm.structs = {{"S", {{"m", Type(10)}}}};
    vm.globalPage = vm.AddPage(0, {11, 12});
    const int32_t object = vm.AddStructPage(0, {33});
    vm.frames = {vm.AddFunctionPage(0, {22}, object)};

    const auto record = [](int32_t kind, int32_t type, int32_t index, int32_t function) {
        debugfile::SVarSourceFields fields;
        fields.kind = kind;
        fields.name = "n";
        fields.type = CObjectType(type, "");
        fields.index = index;
        fields.function = function;
        fields.intValue = 7;
        fields.floatValue = 0.5f;
        fields.stringValue = "text";
        return debugfile::CVarSource(fields);
    };
    struct SCase {
        const char* what;
        debugfile::CVarSource source;
        bool valid;
        std::string text;
    };
    const SCase cases[] = {
        {"global", record(0, 10, 1, -1), true, "12"},
        {"local", record(1, 10, 0, 0), true, "22"},
        {"local of a function off the stack", record(1, 10, 0, 5), false, "?"},
        {"member", record(3, 10, 0, 0), true, "33"},
        {"int constant", record(2, 10, 0, 0), true, "7"},
        {"float constant", record(2, 11, 0, 0), true, "0.500000"},
        {"string constant", record(2, 12, 0, 0), true, "\"text\""},
        {"bool constant", record(2, 47, 0, 0), true, "true"},
        {"constant of another type", record(2, 13, 0, 0), false, "?"},
        {"unknown kind", record(9, 10, 0, 0), false, "?"},
    };
    for (const SCase& c : cases) {
        const CTokenResult v = CTokenResult::FromVarSource(c.source, vm.Context());
        EXPECT_EQ(v.IsValid(), c.valid) << c.what;
        EXPECT_EQ(v.ValueText(1, 0), c.text) << c.what;
        EXPECT_EQ(v.GetName(), "n");
    }
    // A constant needs no machine at all.
    const CTokenResult constant = CTokenResult::FromVarSource(record(2, 11, 0, 0), SEvaluationContext{});
    EXPECT_TRUE(constant.IsValid());
    EXPECT_EQ(constant.GetTypeCode(), CTokenResult::kFloatLiteral);
    EXPECT_EQ(constant.GetKind(), CTokenResult::kConstant);
}

// ---- the real machine

const char* const kProgram = R"(
struct S
    member int a
    member string s
end
global int x
global S obj
global array<int> list
function int main()
    Push 0
    Return
end
function void g()
    var int z
    Return
end
function void f(int x)
    var int y
    Return
end
)";

TEST(VariableLookup, OnTheRealMachineWithPreparedCalls) {
    vmtest::CVMFixture f;
    f.services.debugMode.on = true;
    f.services.debugFile.functionCount = vmtest::CountFunctions(kProgram);
    f.Start(kProgram);
    vant3vm::CStrellVM& machine = f.Vm();
    SEvaluationContext context{static_cast<IVMDebugPage*>(machine.QueryInterface(kIID_IVMDebugPage)),
                               static_cast<IVMDebugAinFile*>(machine.QueryInterface(kIID_IVMDebugAinFile))};
    ASSERT_NE(context.pageView, nullptr);
    ASSERT_NE(context.codeView, nullptr);
    vant3vm::CPageTable& table = machine.GetPageTable();
    const int32_t global = table.GetGlobalPageNumber();

    ASSERT_TRUE(table.SetVariable(global, 0, 100));
    const int32_t object = table.CreateStructPage(machine.GetAinFile().structsByName.at("S"), false);
    ASSERT_TRUE(table.SetVariable(object, 0, 8));
    ASSERT_TRUE(table.SetVariable(global, 1, object));
    const int32_t list = table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeInt));
    ASSERT_TRUE(table.SetVariable(global, 2, list));

    ASSERT_TRUE(machine.CallFunction(vmtest::Function(f, "g"), nullptr, 0, machine.GetCurrentLocalPage()));
    ASSERT_TRUE(table.SetVariable(machine.GetCurrentLocalPage(), 0, 3));
    const int32_t argument = 5;
    ASSERT_TRUE(machine.CallFunction(vmtest::Function(f, "f"), &argument, 1, machine.GetCurrentLocalPage()));

    const CTokenResult x = CTokenResult::FromName("x", context);
    EXPECT_EQ(x.GetKind(), CTokenResult::kLocal);
    EXPECT_EQ(x.GetIntValue(), 5);
    const CTokenResult z = CTokenResult::FromName("z", context);
    EXPECT_EQ(z.GetKind(), CTokenResult::kLocal);
    EXPECT_EQ(z.GetIntValue(), 3);
    const CTokenResult obj = CTokenResult::FromName("obj", context);
    ASSERT_TRUE(obj.IsValid());
    EXPECT_EQ(obj.GetKind(), CTokenResult::kGlobal);
    ASSERT_EQ(obj.GetChildren().size(), 2u);
    EXPECT_EQ(obj.GetChildren()[0].GetIntValue(), 8);
    EXPECT_EQ(obj.GetType().name, "S");
    const CTokenResult empty = CTokenResult::FromName("list", context);
    EXPECT_TRUE(empty.IsValid());
    EXPECT_TRUE(empty.GetChildren().empty());
}

}  // namespace
