#include "vm/heap/page_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "foundation/size_limits.h"
#include "vm/heap/array_page.h"
#include "vm/heap/delegate_page.h"
#include "vm/heap/function_page.h"
#include "vm/heap/global_page.h"
#include "vm/heap/heap_fixture.h"
#include "vm/heap/string_page.h"
#include "vm/heap/struct_page.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "support/log_capture.h"

namespace {

using namespace vant3vm;
using heaptest::CHeapFixture;
using heaptest::Sub;
using heaptest::T;

// ---- numbers and counts

struct SNumberCase {
    const char* name;
    // "c": create a string page and expect the next number of `made`;
    // "rN": release page N.
    std::vector<std::string> steps;
    std::vector<int32_t> made;
};

TEST(PageTable, NumbersAreReusedLastFreedFirst) {
    const SNumberCase cases[] = {
        {"fresh table counts up", {"c", "c"}, {0, 1}},
        {"a freed number comes back", {"c", "c", "r1", "c"}, {0, 1, 1}},
        {"last freed first", {"c", "c", "r0", "r1", "c", "c"}, {0, 1, 1, 0}},
        {"new numbers only when none is free", {"c", "c", "c", "r1", "c", "c"}, {0, 1, 2, 1, 3}},
    };
    for (const SNumberCase& c : cases) {
        CHeapFixture f;
        std::vector<int32_t> made;
        for (const std::string& step : c.steps) {
            if (step == "c") {
                made.push_back(f.table.CreateEmptyString());
            } else {
                EXPECT_TRUE(f.table.Release(std::stoi(step.substr(1)))) << c.name;
            }
        }
        EXPECT_EQ(made, c.made) << c.name;
    }
}

TEST(PageTable, CountsReferencesAndRetiresAtTheLastRelease) {
    CHeapFixture f;
    const int32_t page = f.table.CreateStringPage("x");
    ASSERT_EQ(f.RefCount(page), 1);
    EXPECT_TRUE(f.table.AddRef(page));
    EXPECT_TRUE(f.table.AddRef(page));
    EXPECT_EQ(f.RefCount(page), 3);
    EXPECT_TRUE(f.table.Release(page));
    EXPECT_TRUE(f.table.Release(page));
    EXPECT_EQ(f.RefCount(page), 1);
    EXPECT_TRUE(f.table.Release(page));
    EXPECT_FALSE(f.table.Exists(page));
    EXPECT_EQ(f.table.GetPooledCount(kPageString), 1);
    EXPECT_FALSE(f.table.Release(page));
    EXPECT_FALSE(f.table.AddRef(page));
    EXPECT_EQ(f.table.CountPages(), 0);
}

// The release of a page of numbers only counts and frees as Release does:
// the number comes back first and the page goes to its pool; the same when
// the caller hands over the page it has looked up.
TEST(PageTable, ReleaseWithNothingToClearCountsAndFreesAsRelease) {
    for (const bool pageGiven : {false, true}) {
        SCOPED_TRACE(pageGiven ? "page given" : "number only");
        CHeapFixture f;
        const int32_t numbers =
            f.AddFunction("Numbers", {{"n", T(kTypeInt)}, {"x", T(kTypeFloat)}, {"b", T(kTypeBool)}});
        const int32_t page = f.table.CreateFuncPage(&f.file.functions[numbers]);
        const int32_t other = f.table.CreateFuncPage(&f.file.functions[numbers]);
        ASSERT_GE(page, 0);
        ASSERT_GE(other, 0);
        const auto release = [&] {
            if (!pageGiven) return f.table.ReleaseWithNothingToClear(page);
            f.table.ReleaseWithNothingToClear(page, *f.table.GetPage(page));
            return true;
        };
        EXPECT_TRUE(f.table.AddRef(page));
        EXPECT_TRUE(release());
        EXPECT_EQ(f.RefCount(page), 1);
        EXPECT_TRUE(release());
        EXPECT_FALSE(f.table.Exists(page));
        EXPECT_EQ(f.table.GetPooledCount(kPageFunction), 1);
        EXPECT_FALSE(f.table.ReleaseWithNothingToClear(page));
        EXPECT_EQ(f.table.CreateFuncPage(&f.file.functions[numbers]), page);
        EXPECT_EQ(f.table.CountPages(), 2);
    }
}

// The fast call's page of numbers is the page CreateFuncPage makes and
// SetArguments fills, with the same number, whether a pooled page with room
// and a free number are at hand or not.
TEST(PageTable, NumbersFuncPageIsTheGeneralPageWithItsArguments) {
    struct SCase {
        const char* name;
        // Pages of the small function made and released first: "s" makes
        // one, "rN" releases the N-th made, in order.
        std::vector<std::string> before;
    };
    const SCase cases[] = {
        {"empty pool, new number", {}},
        {"pooled page too small", {"s", "s", "r0"}},
        {"pooled page with room", {"s", "s", "s", "r0", "r1", "s", "r3", "r2"}},
        {"free number, empty pool", {"s", "s", "r1", "r0", "s", "s"}},
    };
    const int32_t arguments[] = {7, 0x3fc00000};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> numbers[2];
        std::vector<int32_t> slots[2];
        for (int fast = 0; fast < 2; ++fast) {
            CHeapFixture f;
            const int32_t small = f.AddFunction("Small", {{"n", T(kTypeInt)}});
            const int32_t wide =
                f.AddFunction("Wide", {{"n", T(kTypeInt)}, {"x", T(kTypeFloat)}, {"b", T(kTypeBool)}});
            std::vector<int32_t> made;
            for (const std::string& step : c.before) {
                if (step == "s") {
                    made.push_back(f.table.CreateFuncPage(&f.file.functions[small]));
                } else {
                    EXPECT_TRUE(f.table.Release(made[std::stoul(step.substr(1))]));
                }
            }
            const SFunction* function = &f.file.functions[wide];
            // A page left with stale words shows that every slot is written.
            if (fast == 1 && f.table.GetPooledCount(kPageFunction) > 0) {
                const int32_t stale = f.table.CreateFuncPage(function);
                f.table.GetFuncPage(stale)->SetSlot(2, 99);
                EXPECT_TRUE(f.table.Release(stale));
                (void)f.table.CreateEmptyString();
            } else if (f.table.GetPooledCount(kPageFunction) > 0) {
                EXPECT_TRUE(f.table.Release(f.table.CreateFuncPage(function)));
                (void)f.table.CreateEmptyString();
            }
            int32_t number = -1;
            if (fast == 1) {
                number = f.table.CreateNumbersFuncPage(function, 3, arguments, 2);
            } else {
                number = f.table.CreateFuncPage(function);
                // SetArguments takes the former top first.
                const int32_t reversed[] = {arguments[1], arguments[0]};
                ASSERT_NE(f.table.GetFuncPage(number), nullptr);
                EXPECT_TRUE(f.table.GetFuncPage(number)->SetArguments(reversed, 2));
            }
            CFuncPage* page = f.table.GetFuncPage(number);
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->GetFunction(), function);
            EXPECT_EQ(page->GetRefCount(), 1);
            slots[fast].assign(page->GetSlots(), page->GetSlots() + page->GetSlotCount());
            numbers[fast] = {number, f.table.GetEntryCount(), f.table.GetFreeCount(), f.table.CreateEmptyString()};
        }
        EXPECT_EQ(slots[1], slots[0]);
        EXPECT_EQ(slots[1], (std::vector<int32_t>{7, 0x3fc00000, 0}));
        EXPECT_EQ(numbers[1], numbers[0]);
    }
}

TEST(PageTable, NumbersNamingNoPageAreRefusedEverywhere) {
    CHeapFixture f;
    f.table.CreateEmptyString();
    const int32_t freed = f.table.CreateEmptyString();
    f.table.Release(freed);
    for (int32_t number : {-1, -7, freed, 2, 1000000}) {
        SCOPED_TRACE(number);
        EXPECT_FALSE(f.table.Exists(number));
        EXPECT_FALSE(f.table.AddRef(number));
        EXPECT_FALSE(f.table.Release(number));
        EXPECT_EQ(f.table.GetPage(number), nullptr);
        EXPECT_EQ(f.table.ClonePage(number), -1);
        EXPECT_EQ(f.table.GetVariableCount(number), -1);
        int32_t value = 0;
        EXPECT_FALSE(f.table.GetVariable(number, 0, value));
        EXPECT_FALSE(f.table.SetVariable(number, 0, 1));
    }
    EXPECT_EQ(f.table.GetEntryCount(), 2);
}

// A pooled page keeps its buffer: once the pools are warm, creating and
// releasing a string neither builds a page nor moves a buffer.
TEST(PageTable, PooledStringPagesKeepTheirBuffers) {
    CHeapFixture f;
    const std::string longText(200, 'a');
    const int32_t first = f.table.CreateStringPage(longText);
    CPage* page = f.table.GetPage(first);
    const uint8_t* buffer = page->GetBuffer().GetData();
    const uint32_t capacity = page->GetBuffer().GetCapacity();
    f.table.Release(first);
    EXPECT_EQ(page->GetBuffer().GetSize(), 0u);

    for (int round = 0; round < 3; ++round) {
        const int32_t again = f.table.CreateStringPage("short");
        EXPECT_EQ(again, first);
        EXPECT_EQ(f.table.GetPage(again), page);
        EXPECT_EQ(page->GetBuffer().GetData(), buffer);
        EXPECT_EQ(page->GetBuffer().GetCapacity(), capacity);
        EXPECT_EQ(f.table.GetStringPage(again)->GetByteSize(), 6);
        EXPECT_EQ(f.Text(again), "short");
        f.table.Release(again);
    }
    EXPECT_EQ(f.table.GetEntryCount(), 1);
}

TEST(PageTable, LookupsCheckTheKind) {
    CHeapFixture f;
    const int32_t s = f.AddStruct("S", {{"a", T(kTypeInt)}, {"b", T(kTypeFloat)}});
    const int32_t fn = f.AddFunction("F", {{"x", T(kTypeInt)}, {"y", T(kTypeInt)}, {"z", T(kTypeInt)}});
    const int32_t global = f.table.CreateGlobalPage();
    const int32_t local = f.table.CreateFuncPage(&f.file.functions[fn]);
    const int32_t text = f.table.CreateEmptyString();
    const int32_t array = f.table.CreateArrayPage(T(kTypeInt));
    const int32_t record = f.table.CreateStructPage(s, false);
    const int32_t delegate = f.table.CreateDelegatePage();
    EXPECT_EQ(f.table.GetGlobalPageNumber(), global);

    struct SKindCase {
        int32_t page;
        int32_t kind;
        bool variablePage;
        int32_t variableCount;
    };
    const SKindCase cases[] = {
        {global, kPageGlobal, true, 0},  {local, kPageFunction, true, 3}, {text, kPageString, false, -1},
        {array, kPageArray, true, 0},    {record, kPageStruct, true, 2},  {delegate, kPageDelegate, false, -1},
    };
    for (const SKindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_NE(f.table.GetPage(c.page), nullptr);
        EXPECT_EQ(f.table.GetPage(c.page)->GetKind(), c.kind);
        EXPECT_EQ(f.table.GetGlobalPage(c.page) != nullptr, c.kind == kPageGlobal);
        EXPECT_EQ(f.table.GetFuncPage(c.page) != nullptr, c.kind == kPageFunction);
        EXPECT_EQ(f.table.GetStringPage(c.page) != nullptr, c.kind == kPageString);
        EXPECT_EQ(f.table.GetArrayPage(c.page) != nullptr, c.kind == kPageArray);
        EXPECT_EQ(f.table.GetStructPage(c.page) != nullptr, c.kind == kPageStruct);
        EXPECT_EQ(f.table.GetDelegatePage(c.page) != nullptr, c.kind == kPageDelegate);
        EXPECT_EQ(f.table.IsArrayPage(c.page), c.kind == kPageArray);
        EXPECT_EQ(f.table.IsVariablePage(c.page), c.variablePage);
        EXPECT_EQ(f.table.GetVariableCount(c.page), c.variableCount);
    }

    int32_t value = 0;
    EXPECT_TRUE(f.table.SetVariable(local, 2, 42));
    EXPECT_TRUE(f.table.GetVariable(local, 2, value));
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(f.table.GetVariable(local, 3, value));
    EXPECT_FALSE(f.table.GetVariable(local, -1, value));
    EXPECT_FALSE(f.table.SetVariable(text, 0, 1));
    EXPECT_EQ(f.table.CountPages(), 6);
}

TEST(PageTable, RebuildFreeListPutsTheHighestFreeNumberOnTop) {
    CHeapFixture f;
    for (int i = 0; i < 6; ++i) f.table.CreateEmptyString();
    for (int32_t number : {4, 1, 3}) f.table.Release(number);
    f.table.RebuildFreeList();
    EXPECT_EQ(f.table.GetFreeCount(), 3);
    EXPECT_EQ(f.table.CreateEmptyString(), 4);
    EXPECT_EQ(f.table.CreateEmptyString(), 3);
    EXPECT_EQ(f.table.CreateEmptyString(), 1);
    EXPECT_EQ(f.table.CreateEmptyString(), 6);
}

TEST(PageTable, ClearDestroysEveryPageAndKeepsTheGlobalNumber) {
    CHeapFixture f;
    f.table.CreateGlobalPage();
    f.table.Release(f.table.CreateEmptyString());
    f.table.CreateEmptyString();
    f.table.Clear();
    EXPECT_EQ(f.table.GetEntryCount(), 0);
    EXPECT_EQ(f.table.GetFreeCount(), 0);
    EXPECT_EQ(f.table.GetPooledCount(kPageString), 0);
    EXPECT_EQ(f.table.GetGlobalPageNumber(), 0);
    EXPECT_EQ(f.table.CreateEmptyString(), 0);
}

TEST(PageTable, CountPageBytesSumsTheTexts) {
    CHeapFixture f;
    f.table.CreateStringPage("abc");
    f.table.CreateStringPage("");
    EXPECT_EQ(f.table.CountPageBytes(), 4 + 1);
}

// ---- creation

TEST(PageTable, FunctionPagesGetTheirVariablesBeforeANumber) {
    CHeapFixture f;
    const int32_t good = f.AddFunction("Good", {{"s", T(kTypeString)},
                                                {"n", T(kTypeInt)},
                                                {"r", T(kTypeRefInt)},
                                                {"", T(kTypeVoid)},
                                                {"a", Sub(kTypeArray, T(kTypeInt))}});
    const int32_t bad = f.AddFunction("Bad", {{"n", T(kTypeInt)}, {"x", T(kTypeStructRef, 0)}});

    EXPECT_EQ(f.table.CreateFuncPage(nullptr), -1);
    EXPECT_EQ(f.table.CreateFuncPage(&f.file.functions[bad]), -1);
    EXPECT_EQ(f.table.GetEntryCount(), 0);

    const int32_t page = f.table.CreateFuncPage(&f.file.functions[good]);
    ASSERT_EQ(page, 0);
    const CFuncPage* local = f.table.GetFuncPage(page);
    EXPECT_EQ(local->GetFunction(), &f.file.functions[good]);
    EXPECT_EQ(local->GetThisPage(), -1);
    EXPECT_EQ(local->GetParentPage(), -1);
    const std::vector<int32_t> expected = {-1, 0, -1, 0, -1};
    EXPECT_EQ(std::vector<int32_t>(local->GetSlots(), local->GetSlots() + local->GetSlotCount()), expected);
    EXPECT_EQ(f.table.CountPages(), 1);  // page-holding variables made no page
}

TEST(PageTable, StructPagesWithoutConstructorRunGetEveryMemberValue) {
    CHeapFixture f;
    const int32_t inner = f.AddStruct("Inner", {{"v", T(kTypeInt)}, {"t", T(kTypeString)}}, 7, 8);
    const int32_t outer = f.AddStruct("Outer", {{"s", T(kTypeString)},
                                                {"n", T(kTypeInt)},
                                                {"in", T(kTypeStruct, 0)},
                                                {"a", Sub(kTypeArray, T(kTypeFloat))},
                                                {"d", T(kTypeDelegate)},
                                                {"o", Sub(kTypeOptional, T(kTypeString))},
                                                {"", T(kTypeVoid)}});
    ASSERT_EQ(inner, 0);
    const int32_t page = f.table.CreateStructPage(outer, false);
    ASSERT_GE(page, 0);
    EXPECT_TRUE(f.hook.calls.empty());  // no constructor runs, the nested one neither
    const CStructPage* record = f.table.GetStructPage(page);
    EXPECT_FALSE(record->IsNoDestructor());
    const int32_t* slots = record->GetSlots();
    EXPECT_EQ(f.Text(slots[0]), "");
    EXPECT_EQ(slots[1], 0);
    const CStructPage* nested = f.table.GetStructPage(slots[2]);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(f.Text(nested->GetSlots()[1]), "");
    CArrayPage* array = f.table.GetArrayPage(slots[3]);
    ASSERT_NE(array, nullptr);
    EXPECT_FALSE(array->IsAllocated());
    EXPECT_EQ(array->GetElementType()->code, kTypeFloat);
    EXPECT_NE(f.table.GetDelegatePage(slots[4]), nullptr);
    EXPECT_EQ(slots[5], -1);  // an optional is empty
    EXPECT_EQ(slots[6], 1);
}

TEST(PageTable, StructPagesWithConstructorRunLeavePageMembersToIt) {
    CHeapFixture f;
    const int32_t withCtor = f.AddStruct("A", {{"s", T(kTypeString)}, {"t", T(kTypeString)}}, 3);
    const int32_t withoutCtor = f.AddStruct("B", {{"s", T(kTypeString)}});
    f.hook.methods[3] = [&](int32_t self) {
        return f.table.SetVariable(self, 1, f.table.CreateStringPage("made"));
    };

    const int32_t a = f.table.CreateStructPage(withCtor, true);
    ASSERT_GE(a, 0);
    ASSERT_EQ(f.hook.calls.size(), 1u);
    EXPECT_EQ(f.hook.calls[0], std::make_pair(3, a));
    int32_t s = 0;
    int32_t t = 0;
    f.table.GetVariable(a, 0, s);
    f.table.GetVariable(a, 1, t);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(f.Text(t), "made");
    EXPECT_FALSE(f.table.GetStructPage(a)->IsNoDestructor());

    // Asked for a constructor it lacks: members made here, destructor off.
    const int32_t b = f.table.CreateStructPage(withoutCtor, true);
    ASSERT_GE(b, 0);
    f.table.GetVariable(b, 0, s);
    EXPECT_EQ(f.Text(s), "");
    EXPECT_TRUE(f.table.GetStructPage(b)->IsNoDestructor());

    const int32_t byName = f.table.CreateStructPageByName("A");
    ASSERT_GE(byName, 0);
    EXPECT_EQ(f.table.GetStructPage(byName)->GetStructRecord(), &f.file.structs[withCtor]);
    EXPECT_EQ(f.hook.calls.size(), 2u);
    EXPECT_EQ(f.table.CreateStructPageByName("Missing"), -1);
}

TEST(PageTable, StructCreationFailuresLeaveNoPage) {
    CHeapFixture f;
    const int32_t failing = f.AddStruct("Failing", {{"s", T(kTypeString)}}, 5);
    const int32_t unmakeable = f.AddStruct("Unmakeable", {{"n", T(kTypeInt)}, {"x", T(kTypeStructRef, 0)}});
    f.hook.methods[5] = [](int32_t) { return false; };

    const int32_t before = f.table.CountPages();
    EXPECT_EQ(f.table.CreateStructPage(failing, true), -1);
    EXPECT_EQ(f.table.CreateStructPage(unmakeable, false), -1);
    EXPECT_EQ(f.table.AllocStructPage(unmakeable), -1);
    EXPECT_EQ(f.table.CreateStructPage(-1, false), -1);
    EXPECT_EQ(f.table.CreateStructPage(2, false), -1);
    EXPECT_EQ(f.table.CountPages(), before);
    EXPECT_EQ(f.table.GetFreeCount(), f.table.GetEntryCount());

    // Without a machine nothing runs: the constructor is skipped.
    f.table.SetScriptHook(nullptr);
    const int32_t page = f.table.CreateStructPage(failing, true);
    EXPECT_GE(page, 0);
    EXPECT_EQ(f.hook.calls.size(), 1u);
}

// A struct value made without its constructor makes every page it holds at
// once: its own, its strings, arrays and delegates, and those of the structs
// it holds by value. The count is known from the code file before the first
// page; a value past the bound, or one holding itself (whose making never
// ended), is refused before anything is made, told once a struct.
TEST(PageTable, AStructValueIsCountedWholeAndRefusedPastItsBoundBeforeItsFirstPage) {
    struct SCase {
        const char* what;
        // Struct i's members, each a struct number or a letter: 's' string,
        // 'a' array, 'd' delegate, 'n' int, 'r' reference, 'o' optional.
        std::vector<std::vector<std::string>> structs;
        uint64_t pages;  // of struct 0's value
    };
    const uint64_t holdsItself = CAinFile::kStructHoldsItself;
    // Struct k (1 to 20) holds struct k + 1 twice, the last none: struct 1
    // makes 2^20 - 1 pages, struct 0 that and a string more.
    std::vector<std::vector<std::string>> pastTheBound{{"1", "s"}};
    for (int k = 1; k < 20; ++k) pastTheBound.push_back({std::to_string(k + 1), std::to_string(k + 1)});
    pastTheBound.push_back({});
    const SCase cases[] = {
        {"no members", {{}}, 1},
        {"numbers, references and optionals make none", {{"n", "r", "o"}}, 1},
        {"a string, an array and a delegate", {{"s", "a", "d"}}, 4},
        {"a struct held twice", {{"1", "1", "s"}, {"s", "s"}}, 8},
        {"a struct holding itself", {{"n", "0"}}, holdsItself},
        {"holding itself through another", {{"1"}, {"s", "0"}}, holdsItself},
        {"holding a struct that holds itself", {{"s", "1"}, {"1"}}, holdsItself},
        {"a member naming no struct", {{"s", "7"}}, 2},
        {"one past the bound", pastTheBound, CPageTable::kMaxStructValuePages + 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::CLogCapture log;
        CHeapFixture f;
        for (size_t i = 0; i < c.structs.size(); ++i) {
            std::vector<heaptest::SMember> members;
            for (const std::string& m : c.structs[i]) {
                const int32_t code = m == "s"   ? kTypeString
                                     : m == "a" ? kTypeArray
                                     : m == "d" ? kTypeDelegate
                                     : m == "n" ? kTypeInt
                                     : m == "r" ? kTypeRefInt
                                     : m == "o" ? kTypeOptional
                                                : kTypeStruct;
                members.push_back({"m" + std::to_string(members.size()),
                                   code == kTypeStruct    ? T(kTypeStruct, std::stoi(m))
                                   : code == kTypeArray   ? Sub(kTypeArray, T(kTypeInt))
                                   : code == kTypeOptional ? Sub(kTypeOptional, T(kTypeString))
                                                           : T(code, 0)});
                if (code == kTypeRefInt || code == kTypeOptional) members.push_back({"", T(kTypeVoid)});
            }
            f.AddStruct("S" + std::to_string(i), members);
        }
        EXPECT_EQ(f.file.StructValuePages(0), c.pages);
        const bool made = c.pages <= CPageTable::kMaxStructValuePages;
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int32_t page = f.table.CreateStructPage(0, false);
            if (made && c.pages < 64) {
                // What it makes is what was counted, save a member naming no struct.
                if (page >= 0) EXPECT_EQ(static_cast<uint64_t>(f.table.CountPages()), c.pages);
                break;
            }
            EXPECT_EQ(page, -1);
            EXPECT_EQ(f.table.CountPages(), 0);
        }
        if (!made) {
            const std::string expected = c.pages == holdsItself
                                             ? common::Format(messages::Text(messages::Id::HeapStructHoldsItself), "S0")
                                             : common::Format(messages::Text(messages::Id::HeapStructValueTooLarge),
                                                              "S0", static_cast<int32_t>(CPageTable::kMaxStructValuePages));
            EXPECT_EQ(log.All(), expected + "\n");
        }
    }
}

// A copy of a value makes one page for each page held inside its source.
// A heap read from an image can hold one page in many places or inside
// itself, which no script makes: copies of such heaps recursed until the
// stack overflowed or made 2^n pages for a chain of n. A copy stops at a
// page it is copying already, at its nesting bound and past the pages and
// text it may make, leaving nothing, with one line.
TEST(PageTable, CopiesOfAPageHeldInManyPlacesOrInsideItselfStop) {
    using messages::Id;
    struct SCase {
        const char* what;
        int nodes;       // S pages in a chain, each holding the next in its array
        int held;        // times each array holds the next S
        bool loop;       // the last S's array holds the first
        size_t textSize;  // > 0: an array of strings naming one text of this size `held` times
        int32_t refusal;  // -1: copied whole
    };
    const int32_t depthPairs = CPageTable::kMaxCopyDepth / 2;
    const SCase cases[] = {
        {"a chain within the nesting bound", depthPairs - 1, 1, false, 0, -1},
        {"a chain past the nesting bound", depthPairs + 1, 1, false, 0, static_cast<int32_t>(Id::HeapCopyTooDeep)},
        {"each held twice by the one before", 20, 2, false, 0, static_cast<int32_t>(Id::HeapCopyTooLarge)},
        {"a page inside itself", 3, 1, true, 0, static_cast<int32_t>(Id::HeapCopyMeetsItself)},
        {"one text held past the bound", 0, 2, false, (32 << 20) + 1, static_cast<int32_t>(Id::HeapCopyTextTooLarge)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::CLogCapture log;
        CHeapFixture f;
        f.AddStruct("S", {{"c", Sub(kTypeArray, T(kTypeStruct, 0))}});
        // Slots changed by hand, as an image may hold them.
        const auto fill = [&f](int32_t arrayPage, int count, int32_t held) {
            CArrayPage* array = f.table.GetArrayPage(arrayPage);
            ASSERT_TRUE(static_cast<IVMArray*>(array)->Alloc(count));
            for (int i = 0; i < count; ++i) {
                ASSERT_TRUE(f.table.Release(*array->ElementAt(i)));
                *array->ElementAt(i) = held;
                ASSERT_TRUE(f.table.AddRef(held));
            }
        };
        int32_t root = -1;
        if (c.textSize > 0) {
            root = f.table.CreateArrayPage(T(kTypeString));
            const int32_t text = f.table.CreateStringPage(std::string(c.textSize, 'x'));
            fill(root, c.held, text);
            f.table.Release(text);
        } else {
            std::vector<int32_t> nodes;
            for (int k = 0; k < c.nodes; ++k) nodes.push_back(f.table.CreateStructPage(0, false));
            const auto arrayOf = [&f](int32_t node) {
                int32_t array = -1;
                EXPECT_TRUE(f.table.GetVariable(node, 0, array));
                return array;
            };
            for (int k = 0; k + 1 < c.nodes; ++k) fill(arrayOf(nodes[k]), c.held, nodes[k + 1]);
            if (c.loop) fill(arrayOf(nodes.back()), 1, nodes.front());
            for (int k = 1; k < c.nodes; ++k) f.table.Release(nodes[k]);
            root = nodes.front();
        }
        const int32_t before = f.table.CountPages();
        const int32_t entries = f.table.GetEntryCount();
        const int32_t copy = f.table.ClonePage(root);
        if (c.refusal < 0) {
            ASSERT_GE(copy, 0);
            EXPECT_EQ(f.table.CountPages(), c.textSize > 0 ? before + 1 + c.held : 2 * before);
            EXPECT_EQ(log.All(), "");
        } else {
            EXPECT_EQ(copy, -1);
            EXPECT_EQ(f.table.CountPages(), before);
            const Id id = static_cast<Id>(c.refusal);
            const std::string line =
                id == Id::HeapCopyMeetsItself  ? std::string(messages::Text(id))
                : id == Id::HeapCopyTooDeep    ? common::Format(messages::Text(id), CPageTable::kMaxCopyDepth)
                : id == Id::HeapCopyTextTooLarge ? common::Format(messages::Text(id), int32_t{64 << 10})
                                                 : common::Format(messages::Text(id), entries + 65536);
            EXPECT_EQ(log.All(), line + "\n");
        }
    }
}

TEST(PageTable, CreationWithoutCodeFileFails) {
    CHeapFixture f;
    f.AddStruct("S", {});
    CAinFile::SetCurrent(nullptr);
    EXPECT_EQ(f.table.CreateStructPage(0, false), -1);
    EXPECT_EQ(f.table.AllocStructPage(0), -1);
    EXPECT_EQ(f.table.CreateStructPageByName("S"), -1);
    CAinFile::SetCurrent(&f.file);
    EXPECT_GE(f.table.CreateStructPage(0, false), 0);
}

TEST(PageTable, ClonePageCopiesValuesOnly) {
    CHeapFixture f;
    const int32_t fn = f.AddFunction("F");
    const int32_t global = f.table.CreateGlobalPage();
    const int32_t local = f.table.CreateFuncPage(&f.file.functions[fn]);
    EXPECT_EQ(f.table.ClonePage(global), -1);
    EXPECT_EQ(f.table.ClonePage(local), -1);

    const int32_t text = f.table.CreateStringPage("hello");
    const int32_t copy = f.table.ClonePage(text);
    ASSERT_GE(copy, 0);
    EXPECT_NE(copy, text);
    EXPECT_EQ(f.Text(copy), "hello");
    EXPECT_EQ(f.RefCount(text), 1);
    EXPECT_EQ(f.RefCount(copy), 1);

    const CObjType arrayOfArrays = Sub(kTypeArray, T(kTypeInt));
    const int32_t array = f.table.CreateArrayPage(arrayOfArrays);
    const int32_t arrayCopy = f.table.ClonePage(array);
    ASSERT_GE(arrayCopy, 0);
    CArrayPage* cloned = f.table.GetArrayPage(arrayCopy);
    EXPECT_FALSE(cloned->IsAllocated());
    EXPECT_TRUE(cloned->GetElementType()->Equals(arrayOfArrays));
    EXPECT_EQ(cloned->GetSlotsPerElement(), 1);
    EXPECT_EQ(f.RefCount(array), 1);
}

// ---- behaviour that rests on the page kinds

TEST(PageTable, VTableMemberListsTheVirtualMethods) {
    CHeapFixture f;
    const int32_t s = f.AddStruct("V", {{"<vtable>", Sub(kTypeArray, T(kTypeInt))}, {"n", T(kTypeInt)}}, -1, -1,
                                  {4, 9, 2});
    const int32_t page = f.table.CreateStructPage(s, false);
    ASSERT_GE(page, 0);
    int32_t arrayNumber = -1;
    ASSERT_TRUE(f.table.GetVariable(page, 0, arrayNumber));
    IVMArray* vtable = f.table.GetArrayPage(arrayNumber);
    ASSERT_NE(vtable, nullptr);
    ASSERT_EQ(vtable->GetCount(), 3);
    std::vector<int32_t> functions;
    for (int32_t j = 0; j < 3; ++j) functions.push_back(*vtable->GetIntPointer(j));
    EXPECT_EQ(functions, (std::vector<int32_t>{4, 9, 2}));
}

TEST(PageTable, FailedConstructorReleasesWhatItMadeWithoutDestructor) {
    CHeapFixture f;
    const int32_t s = f.AddStruct("S", {{"t", T(kTypeString)}}, 5, 6);
    f.hook.methods[5] = [&](int32_t self) {
        f.table.SetVariable(self, 0, f.table.CreateStringPage("made"));
        return false;
    };
    EXPECT_EQ(f.table.CreateStructPage(s, true), -1);
    EXPECT_EQ(f.table.CountPages(), 0);
    ASSERT_EQ(f.hook.calls.size(), 1u);  // the constructor only
}

TEST(PageTable, ReleasingAStructRunsItsDestructorOnceBeforeItsMembers) {
    CHeapFixture f;
    const int32_t s = f.AddStruct("S", {{"t", T(kTypeString)}}, -1, 6);
    int32_t textDuringDestructor = -1;
    f.hook.methods[6] = [&](int32_t self) {
        int32_t text = -1;
        f.table.GetVariable(self, 0, text);
        textDuringDestructor = f.table.Exists(text) ? text : -1;
        // Script code may release this struct again and make pages: the
        // struct retires once and its number is not handed out meanwhile.
        EXPECT_TRUE(f.table.Release(self));
        EXPECT_NE(f.table.CreateEmptyString(), self);
        return true;
    };
    const int32_t page = f.table.CreateStructPage(s, false);
    ASSERT_TRUE(f.table.Release(page));
    EXPECT_EQ(f.hook.calls.size(), 1u);
    EXPECT_GE(textDuringDestructor, 0);
    EXPECT_FALSE(f.table.Exists(textDuringDestructor));
    EXPECT_FALSE(f.table.Exists(page));
}

// Releasing a page releases what it holds, which may retire those pages in
// turn. A chain of pages each holding the next (a linked list, or any chain
// a heap image names) recursed once a page, and 100,000 overflowed the
// stack. However long the chain, it goes whole, each destructor once, in the
// chain's order and before what its struct holds.
TEST(PageTable, AChainOfAnyLengthIsReleasedInItsOrder) {
    for (const int n : {2, CPageTable::kMaxRetireDepth, CPageTable::kMaxRetireDepth + 1,
                        3 * CPageTable::kMaxRetireDepth + 7, 100000}) {
        SCOPED_TRACE(n);
        CHeapFixture f;
        f.AddStruct("S", {{"c", Sub(kTypeArray, T(kTypeStruct, 0))}, {"t", T(kTypeString)}}, -1, 6);
        std::vector<int32_t> nodes;
        for (int k = 0; k < n; ++k) nodes.push_back(f.table.CreateStructPage(0, false));
        for (int k = 0; k + 1 < n; ++k) {
            int32_t arrayPage = -1;
            ASSERT_TRUE(f.table.GetVariable(nodes[k], 0, arrayPage));
            CArrayPage* array = f.table.GetArrayPage(arrayPage);
            ASSERT_TRUE(static_cast<IVMArray*>(array)->Alloc(1));
            ASSERT_TRUE(f.table.Release(*array->ElementAt(0)));
            *array->ElementAt(0) = nodes[k + 1];  // the only reference to the next
        }
        int destructorsMeetingFreedMembers = 0;
        f.hook.methods[6] = [&](int32_t self) {
            int32_t text = -1;
            if (!f.table.GetVariable(self, 1, text) || !f.table.Exists(text)) ++destructorsMeetingFreedMembers;
            return true;
        };
        ASSERT_TRUE(f.table.Release(nodes.front()));
        EXPECT_EQ(f.table.CountPages(), 0);
        EXPECT_EQ(destructorsMeetingFreedMembers, 0);
        std::vector<int32_t> order;
        for (const auto& [function, self] : f.hook.calls) order.push_back(self);
        EXPECT_EQ(order, nodes);
    }
}

TEST(PageTable, ClonePageCopiesDeep) {
    CHeapFixture f;
    const int32_t s = f.AddStruct("S", {{"t", T(kTypeString)}, {"n", T(kTypeInt)}});
    f.AddFunction("Unused");  // function 0 is no function to a delegate
    const int32_t fn = f.AddFunction("F");

    const int32_t original = f.table.CreateStructPage(s, false);
    IVMStruct* source = f.table.GetStructPage(original);
    source->SetString(0, "text");
    source->SetInt(1, 7);
    const int32_t copy = f.table.ClonePage(original);
    ASSERT_GE(copy, 0);
    IVMStruct* cloned = f.table.GetStructPage(copy);
    EXPECT_NE(cloned->GetData()[0], source->GetData()[0]);
    EXPECT_STREQ(cloned->GetString(0)->GetString(), "text");
    EXPECT_EQ(*cloned->GetIntPointer(1), 7);

    const int32_t array = f.table.CreateArrayPage(T(kTypeString));
    IVMArray* strings = f.table.GetArrayPage(array);
    ASSERT_TRUE(strings->Alloc(2));
    strings->SetString(1, "b");
    const int32_t arrayCopy = f.table.ClonePage(array);
    ASSERT_GE(arrayCopy, 0);
    IVMArray* copied = f.table.GetArrayPage(arrayCopy);
    ASSERT_EQ(copied->GetCount(), 2);
    EXPECT_NE(copied->GetPageAt(1), strings->GetPageAt(1));
    EXPECT_STREQ(copied->GetString(1)->GetString(), "b");

    const int32_t delegate = f.table.CreateDelegatePage();
    f.table.GetDelegatePage(delegate)->Add(-1, fn);
    const int32_t delegateCopy = f.table.ClonePage(delegate);
    ASSERT_GE(delegateCopy, 0);
    EXPECT_TRUE(f.table.GetDelegatePage(delegateCopy)->Exists(-1, fn));
}

// ---- heap image

std::vector<uint8_t> SaveImage(const CPageTable& table) {
    fileimage::CFileImageMaker image;
    EXPECT_TRUE(table.Save(image));
    return image.GetVector();
}

bool LoadImage(CPageTable& table, const std::vector<uint8_t>& bytes) {
    fileimage::CFileImageAnalyser image(bytes.data(), bytes.size());
    return table.Load(image);
}

// Seven entries, numbers 2 and 5 free (5 freed last), page 3 counted twice.
void MakeSevenPages(CHeapFixture& f) {
    for (int i = 0; i < 7; ++i) f.table.CreateStringPage("page " + std::to_string(i));
    f.table.AddRef(3);
    f.table.Release(2);
    f.table.Release(5);
}

TEST(PageTable, SaveAndLoadKeepNumbersCountsAndFreeNumbers) {
    CHeapFixture f;
    MakeSevenPages(f);
    // A stale tail after a shorter text travels with the page.
    f.table.GetStringPage(6)->SetText("p6");
    const std::vector<uint8_t> bytes = SaveImage(f.table);

    CHeapFixture g;
    g.table.CreateStringPage("to be replaced");
    ASSERT_TRUE(LoadImage(g.table, bytes));
    EXPECT_EQ(g.table.GetEntryCount(), 7);
    EXPECT_EQ(g.table.CountPages(), 5);
    EXPECT_FALSE(g.table.Exists(2));
    EXPECT_FALSE(g.table.Exists(5));
    EXPECT_EQ(g.Text(0), "page 0");
    EXPECT_EQ(g.Text(6), "p6");
    EXPECT_EQ(g.table.GetStringPage(6)->GetByteSize(), 7);
    EXPECT_EQ(g.RefCount(3), 2);
    EXPECT_EQ(g.table.GetGlobalPageNumber(), -1);
    EXPECT_EQ(SaveImage(g.table), bytes);

    // Free numbers come back ascending, so the highest is taken first.
    EXPECT_EQ(g.table.CreateEmptyString(), 5);
    EXPECT_EQ(g.table.CreateEmptyString(), 2);
    EXPECT_EQ(g.table.CreateEmptyString(), 7);
}

TEST(PageTable, LoadOfAnEmptyCountGivesAnEmptyTable) {
    for (int32_t count : {0, -3}) {
        CHeapFixture f;
        f.table.CreateEmptyString();
        fileimage::CFileImageMaker image;
        image.WriteInt32(-1);
        image.WriteInt32(count);
        ASSERT_TRUE(LoadImage(f.table, image.GetVector())) << count;
        EXPECT_EQ(f.table.GetEntryCount(), 0);
        EXPECT_EQ(f.table.CreateEmptyString(), 0);
    }
}

// Hostile images: each is refused, and the table keeps the heap it had.
TEST(PageTable, RefusedImagesLeaveTheHeapAsItWas) {
    auto image = [](std::initializer_list<int32_t> words, const std::string& tail = "") {
        fileimage::CFileImageMaker maker;
        for (int32_t word : words) maker.WriteInt32(word);
        maker.WriteStringBytes(tail);
        return maker.GetVector();
    };
    struct SImageCase {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const SImageCase cases[] = {
        {"kind 6", image({-1, 1, 6, 1, 0})},
        {"kind -2", image({-1, 1, -2})},
        {"count beyond the bytes", image({-1, 1000000, -1, -1})},
        {"count of INT32_MAX", image({-1, INT32_MAX})},
        {"short record", image({-1, 1, 2, 1})},
        {"byte count beyond the bytes", image({-1, 1, 2, 1, 1000}, "abc")},
        {"negative byte count string", image({-1, 1, 2, 1, -4})},
        {"string without its 0 byte", image({-1, 1, 2, 1, 3}, "abc")},
        {"empty string record", image({-1, 1, 2, 1, 0})},
        {"reference count 0", image({-1, 1, 2, 0, 1}, std::string(1, '\0'))},
        {"reference count negative", image({-1, 1, 2, -5, 1}, std::string(1, '\0'))},
        {"second record short", image({-1, 2, 2, 1, 1}, std::string(1, '\0') + "\x02")},
        {"global count missing", image({-1})},
        {"nothing", {}},
    };

    CHeapFixture f;
    MakeSevenPages(f);
    const std::vector<uint8_t> before = SaveImage(f.table);
    for (const SImageCase& c : cases) {
        EXPECT_FALSE(LoadImage(f.table, c.bytes)) << c.name;
        EXPECT_EQ(SaveImage(f.table), before) << c.name;
    }
    EXPECT_EQ(f.table.CreateEmptyString(), 5);  // the free list is intact too

    // Every prefix of a valid image is short somewhere.
    for (size_t size = 0; size < before.size(); ++size) {
        const std::vector<uint8_t> prefix(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(size));
        CHeapFixture g;
        g.table.CreateStringPage("kept");
        EXPECT_FALSE(LoadImage(g.table, prefix)) << size;
        EXPECT_EQ(g.Text(0), "kept");
        EXPECT_EQ(g.table.GetEntryCount(), 1);
    }
}

// Destroying the table destroys pages without clearing them: no destructor
// runs, even for a struct that has one.
TEST(PageTable, DestroyingTheTableRunsNoScript) {
    CHeapFixture f;
    const int32_t s = f.AddStruct("S", {{"t", T(kTypeString)}}, -1, 9);
    {
        CPageTable table(&f.hook);
        EXPECT_GE(table.CreateStructPage(s, false), 0);
        table.CreateStringPage("x");
    }
    EXPECT_TRUE(f.hook.calls.empty());
}

// What EveryKind saves, declared in another machine's code file.
void DeclareEveryKind(CHeapFixture& f) {
    f.AddStruct("S", {{"t", T(kTypeString)}, {"d", T(kTypeDelegate)}});
    f.AddFunction("Unused");  // function 0 is no function to a delegate
    f.AddFunction("F", {{"n", T(kTypeInt)}});
    f.SetGlobals({{"g", T(kTypeInt)}, {"h", T(kTypeString)}});
}

// A page of every kind: a global page, a function page, a struct whose
// delegate member names it back, an array of arrays of it, and a free number.
// Returns the global page's number.
int32_t MakeEveryKind(CHeapFixture& f) {
    DeclareEveryKind(f);
    const int32_t s = 0;
    const int32_t fn = 1;
    const int32_t global = f.table.CreateGlobalPage();
    f.table.GetGlobalPage(global)->SetVariableList(&f.file.globals);
    EXPECT_TRUE(InitPageVariables(f.table.GetPage(global)->GetBuffer(), f.file.globals, f.table));
    f.table.CreateFuncPage(&f.file.functions[fn]);
    const int32_t record = f.table.CreateStructPage(s, false);
    const int32_t array = f.table.CreateArrayPage(Sub(kTypeArray, T(kTypeStruct, s)));
    EXPECT_TRUE(f.table.GetArrayPage(array)->Alloc(2));
    int32_t member = -1;
    f.table.GetVariable(record, 1, member);
    f.table.GetDelegatePage(member)->Add(record, fn);
    f.table.Release(f.table.CreateStringPage("gone"));
    return global;
}

TEST(PageTable, EveryKindSurvivesSaveAndLoad) {
    CHeapFixture f;
    const int32_t global = MakeEveryKind(f);
    const std::vector<uint8_t> bytes = SaveImage(f.table);

    CHeapFixture g;
    DeclareEveryKind(g);
    ASSERT_TRUE(LoadImage(g.table, bytes));
    EXPECT_EQ(SaveImage(g.table), bytes);
    // The global page gets its list back, so look-ups by index work again.
    EXPECT_EQ(g.table.GetGlobalPage(global)->GetVariableList(), &g.file.globals);
    EXPECT_STREQ(static_cast<IVMGlobal*>(g.table.GetGlobalPage(global))->GetName(1), "h");
}

// A writer pads a saved heap for what loading it makes: the table tells it
// exactly what a load charges, every kind's record included, and a budget a
// byte short refuses the image with the heap as it was.
TEST(PageTable, ALoadChargesWhatTheTableSaysItMakes) {
    CHeapFixture f;
    MakeEveryKind(f);
    const std::vector<uint8_t> bytes = SaveImage(f.table);
    const uint64_t charge = f.table.ImageLoadCharge();

    CHeapFixture g;
    DeclareEveryKind(g);
    common::CLoadBudget whole(UINT64_MAX);
    fileimage::CFileImageAnalyser image(bytes.data(), bytes.size());
    ASSERT_TRUE(g.table.Load(image, &whole));
    EXPECT_EQ(whole.GetUsed(), charge);
    EXPECT_EQ(g.table.ImageLoadCharge(), charge);

    CHeapFixture h;
    DeclareEveryKind(h);
    const int32_t kept = h.table.CreateStringPage("kept");
    const std::vector<uint8_t> before = SaveImage(h.table);
    common::CLoadBudget shortOfIt(charge - 1);
    fileimage::CFileImageAnalyser again(bytes.data(), bytes.size());
    EXPECT_FALSE(h.table.Load(again, &shortOfIt));
    EXPECT_TRUE(shortOfIt.IsExceeded());
    EXPECT_EQ(h.Text(kept), "kept");
    EXPECT_EQ(SaveImage(h.table), before);
}

}  // namespace
