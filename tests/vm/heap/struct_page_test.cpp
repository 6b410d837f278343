/*
 * Checks struct pages in a page table: the order of destructors and member releases, typed member
 * access, deep copies, the walk over contained delegates, and the heap image record. Much of it
 * turns on one tie kept on two sides: a delegate page lists (object, function) entries, and a
 * struct page lists the numbers of the delegates bound to it, once per entry. Binding, copying and
 * releasing have to change both sides together. Tests declare types and functions on the fixture,
 * create pages, address them by number, and read the order of events from logs its hook methods
 * write.
 */
#include "vm/heap/struct_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/fileimage.h"
#include "vm/heap/array_page.h"
#include "vm/heap/delegate_page.h"
#include "vm/heap/heap_fixture.h"
#include "vm/heap/string_page.h"

namespace {

using namespace vant3vm;
using heaptest::CHeapFixture;
using heaptest::CNoticeCapture;
using heaptest::Sub;
using heaptest::T;
using Entry = std::pair<int32_t, int32_t>;  // (object, function)

// Keeps the delegate's own entry order, which the copy tests compare. The number must name a
// delegate page, because the view is used without a check.
std::vector<Entry> EntriesOf(CHeapFixture& f, int32_t delegate) {
    IVMDelegate* view = f.table.GetDelegatePage(delegate);
    std::vector<Entry> entries;
    for (int32_t i = 0; i < view->GetCount(); ++i) entries.emplace_back(view->GetObject(i), view->GetFunction(i));
    return entries;
}

// Gives the raw word of a slot: the value itself for an int, the page number for a string, array,
// struct or delegate member. A failed read is recorded as a test failure and the caller goes on.
int32_t Member(CHeapFixture& f, int32_t page, int32_t slot) {
    int32_t word = -1;
    EXPECT_TRUE(f.table.GetVariable(page, slot, word));
    return word;
}

// Every struct's back-references are exactly one per delegate entry bound to
// it: what releasing and copying structs rely on.
void ExpectBackReferencesMatchEntries(CHeapFixture& f) {
    std::map<int32_t, std::vector<int32_t>> expected;
    for (int32_t n = 0; n < f.table.GetEntryCount(); ++n) {
        CDelegatePage* delegate = f.table.GetDelegatePage(n);
        if (!delegate) continue;
        // Delegates are visited by ascending number, so each expected list comes out sorted, with
        // a delegate that holds two entries for one struct appearing twice. Entries whose object
        // is no struct page, such as -1, are left out.
        for (const Entry& entry : EntriesOf(f, n))
            if (f.table.GetStructPage(entry.first)) expected[entry.first].push_back(n);
    }
    for (int32_t n = 0; n < f.table.GetEntryCount(); ++n) {
        CStructPage* page = f.table.GetStructPage(n);
        if (!page) continue;
        // The page keeps its list in binding order, so a copy is sorted before the comparison.
        std::vector<int32_t> held = page->GetBackReferences();
        std::sort(held.begin(), held.end());
        // For a struct bound nowhere, expected[n] makes an empty list, so a back-reference left
        // over from a removed entry fails here too.
        EXPECT_EQ(held, expected[n]) << "struct page " << n;
    }
}

// ---- destructors

TEST(StructPage, DestructorRunsOnceThenMembersGoLastFirst) {
    CHeapFixture f;
    std::vector<std::string> log;
    // The last two arguments are the constructor's and the destructor's function numbers, -1
    // standing for none. The destructor numbers 1, 2 and 3 are the keys under which the hook
    // methods are set below.
    const int32_t first = f.AddStruct("First", {}, -1, 1);
    const int32_t second = f.AddStruct("Second", {}, -1, 2);
    const int32_t outer =
        f.AddStruct("Outer", {{"a", T(kTypeStruct, first)}, {"t", T(kTypeString)}, {"b", T(kTypeStruct, second)}},
                    -1, 3);
    f.hook.methods[1] = [&](int32_t) { log.push_back("First"); return true; };
    f.hook.methods[2] = [&](int32_t) { log.push_back("Second"); return true; };
    f.hook.methods[3] = [&](int32_t self) {
        // The members are still there while the destructor runs.
        log.push_back(f.Text(Member(f, self, 1)) == "" ? "Outer" : "Outer?");
        return true;
    };
    const int32_t page = f.table.CreateStructPage(outer, false);
    f.table.AddRef(page);
    // AddRef raised the count to 2, so this release only lowers it to 1 and no destructor may run
    // yet.
    ASSERT_TRUE(f.table.Release(page));
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(f.table.Release(page));
    // The outer destructor comes first, then the slots from the last down: slot 2 frees Second,
    // slot 1 the string, slot 0 First. Each member struct runs its own destructor as its page
    // goes.
    EXPECT_EQ(log, (std::vector<std::string>{"Outer", "Second", "First"}));
    EXPECT_EQ(f.table.CountPages(), 0);

    // Asked to run a constructor the struct does not have: no destructor either.
    log.clear();
    ASSERT_TRUE(f.table.Release(f.table.CreateStructPage(first, true)));
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(f.table.Release(f.table.CreateStructPage(first, false)));
    EXPECT_EQ(log, (std::vector<std::string>{"First"}));
}

// A destructor that fails still lets the page give back what it holds: it is
// pooled all the same.
TEST(StructPage, FailedDestructorStillReleasesTheMembers) {
    CHeapFixture f;
    const int32_t s = f.AddStruct("S", {{"t", T(kTypeString)}, {"d", T(kTypeDelegate, 0)}}, -1, 7);
    f.AddFunction("Unused");
    const int32_t method = f.AddFunction("S@m");
    f.hook.methods[7] = [](int32_t) { return false; };
    const int32_t page = f.table.CreateStructPage(s, false);
    const int32_t other = f.table.CreateDelegatePage();
    ASSERT_TRUE(f.table.GetDelegatePage(other)->Add(page, method));
    ASSERT_TRUE(f.table.Release(page));
    // The page left is the delegate named other. The struct, its string and the delegate page of
    // its own member d are gone, and the struct's entry in other was removed despite the failed
    // destructor.
    EXPECT_EQ(f.table.CountPages(), 1);
    EXPECT_TRUE(EntriesOf(f, other).empty());
}

// ---- member access

TEST(StructPage, MemberAccessChecksIndexAndType) {
    CHeapFixture f;
    const int32_t inner = f.AddStruct("Inner", {{"n", T(kTypeInt)}});
    // The reference to int and the optional are each followed by an unnamed void member, which
    // fills their second slot. Those count as members too, so the struct has 11.
    const int32_t s = f.AddStruct("S", {{"i", T(kTypeInt)},
                                        {"f", T(kTypeFloat)},
                                        {"t", T(kTypeString)},
                                        {"s", T(kTypeStruct, inner)},
                                        {"a", Sub(kTypeArray, T(kTypeInt))},
                                        {"b", T(kTypeBool)},
                                        {"e", T(kTypeEnum, 0)},
                                        {"r", T(kTypeRefInt)},
                                        {"", T(kTypeVoid)},
                                        {"o", Sub(kTypeOptional, T(kTypeInt))},
                                        {"", T(kTypeVoid)}});
    const int32_t page = f.table.CreateStructPage(s, false);
    IVMStruct* view = f.table.GetStructPage(page);
    CNoticeCapture notices;

    EXPECT_STREQ(view->GetName(), "S");
    EXPECT_EQ(view->GetCount(), 11);
    EXPECT_EQ(view->GetPageNumber(), page);
    // The data pointer is the page's slot array itself, not a copy of it.
    EXPECT_EQ(view->GetData(), f.table.GetPage(page)->GetSlots());

    struct SCase {
        int32_t member;
        int32_t code;
        bool isInt, isFloat, isString, isStruct, isArray;
    };
    // Bool and enum members count as ints here. A reference to int and an optional int do not:
    // each of the typed accessors refuses them, although the type code can still be read.
    const SCase cases[] = {
        {0, kTypeInt, true, false, false, false, false},       {1, kTypeFloat, false, true, false, false, false},
        {2, kTypeString, false, false, true, false, false},    {3, kTypeStruct, false, false, false, true, false},
        {4, kTypeArray, false, false, false, false, true},     {5, kTypeBool, true, false, false, false, false},
        {6, kTypeEnum, true, false, false, false, false},      {7, kTypeRefInt, false, false, false, false, false},
        {8, kTypeVoid, false, false, false, false, false},     {9, kTypeOptional, false, false, false, false, false},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(view->GetTypeCode(c.member), c.code) << c.member;
        EXPECT_EQ(view->GetIntPointer(c.member) != nullptr, c.isInt) << c.member;
        EXPECT_EQ(view->SetInt(c.member, 5), c.isInt) << c.member;
        EXPECT_EQ(view->GetFloatPointer(c.member) != nullptr, c.isFloat) << c.member;
        EXPECT_EQ(view->SetFloat(c.member, 1.5f), c.isFloat) << c.member;
        EXPECT_EQ(view->GetString(c.member) != nullptr, c.isString) << c.member;
        EXPECT_EQ(view->SetString(c.member, "x"), c.isString) << c.member;
        EXPECT_EQ(view->GetStruct(c.member) != nullptr, c.isStruct) << c.member;
        EXPECT_EQ(view->GetArray(c.member) != nullptr, c.isArray) << c.member;
    }
    // Asking for a member by the wrong type is refused silently. A notice is raised for a bad
    // index, as the calls further down show.
    EXPECT_EQ(notices.Total(), 0);
    EXPECT_EQ(*view->GetIntPointer(0), 5);
    EXPECT_EQ(*view->GetFloatPointer(1), 1.5f);
    EXPECT_STREQ(view->GetString(2)->GetString(), "x");

    // Out of range: reported once per call, neutral results.
    EXPECT_EQ(view->GetIntPointer(-1), nullptr);
    EXPECT_EQ(view->GetTypeCode(11), -1);
    EXPECT_FALSE(view->SetInt(11, 1));
    EXPECT_EQ(view->GetString(-1), nullptr);
    // The four calls above used -1 twice and 11 twice; 11 is the first index past the members 0 to
    // 10.
    EXPECT_EQ(notices.Count(messages::Id::StructPageOutOfRange), 4);
    EXPECT_EQ(notices.Total(), 4);

    // A member page that is missing gives null.
    ASSERT_TRUE(f.table.SetVariable(page, 2, 999));
    EXPECT_EQ(view->GetString(2), nullptr);
    EXPECT_FALSE(view->SetString(2, "y"));
}

TEST(StructPage, BackReferencesEraseTheLastOccurrence) {
    CHeapFixture f;
    // This page is built directly on the table rather than created by it, so it has no struct
    // type. The back-reference list works without one.
    CStructPage page(f.table);
    for (const int32_t number : {3, 5, 3, 4}) page.AddBackReference(number);
    page.RemoveBackReference(3);
    // Of 3, 5, 3, 4 the second 3 goes. Erasing the first would have left 5, 3, 4.
    EXPECT_EQ(page.GetBackReferences(), (std::vector<int32_t>{3, 5, 4}));
    // A number that is not in the list is passed over without any change.
    page.RemoveBackReference(9);
    EXPECT_EQ(page.GetBackReferences(), (std::vector<int32_t>{3, 5, 4}));

    // Without a struct record there is nothing to clear or save.
    EXPECT_FALSE(page.Clear());
    fileimage::CFileImageMaker image;
    EXPECT_FALSE(page.Save(image));
    EXPECT_EQ(page.GetName(), nullptr);
    EXPECT_EQ(page.GetVariableType(0), nullptr);
}

// A long list marks the entries it loses and compacts itself later: what it
// holds afterwards is what erasing the last occurrence each time left, on
// lists past that length with numbers repeated, missing, removed in either
// direction, bound again after a removal and after a compaction.
TEST(StructPage, LongBackReferenceListsEraseAsShortOnesDo) {
    struct SStep {
        bool add;
        int32_t number;
    };
    // Counts up and wraps at spread: a spread equal to the count gives distinct numbers, while
    // (300, 7) repeats 0 to 6 over and over.
    const auto ascending = [](int32_t count, int32_t spread) {
        std::vector<int32_t> numbers;
        for (int32_t k = 0; k < count; ++k) numbers.push_back(k % spread);
        return numbers;
    };
    const auto removals = [](std::vector<int32_t> numbers, bool reversed) {
        if (reversed) std::reverse(numbers.begin(), numbers.end());
        std::vector<SStep> steps;
        for (const int32_t number : numbers) steps.push_back({false, number});
        return steps;
    };
    std::vector<SStep> mixed;
    // 7 and 13 share no factor, so the removals step through all of 0 to 12. The additions also
    // bring 13 to 16, which the starting list lacks, so some removals miss and some bindings are
    // new to the list.
    for (int32_t k = 0; k < 400; ++k) {
        mixed.push_back({false, (k * 7) % 13});
        if (k % 3 == 0) mixed.push_back({true, (k * 5) % 17});
        if (k % 11 == 0) mixed.push_back({false, 1000 + k});  // bound nowhere
        if (k % 29 == 0) mixed.push_back({true, 2000 + k});  // new after the index was made
    }
    // The first 120 removals leave 120 to 149. The additions then bring back 0 to 8, numbers
    // removed before: 0 twelve times and the others eleven times each. The last 100 removals take
    // the same counts in another order, so 120 to 149 remain again.
    std::vector<SStep> pastCompaction = removals(ascending(150, 150), false);
    pastCompaction.resize(120);
    for (int32_t k = 0; k < 100; ++k) pastCompaction.push_back({true, k % 9});
    for (int32_t k = 0; k < 100; ++k) pastCompaction.push_back({false, (k * 4) % 9});
    // The first case stops at 180 of 200 removals, so a tail stays in the list. In "repeated" the
    // removals run over 0 to 8 while the list holds 0 to 6, so those of 7 and 8 find nothing.
    const struct {
        const char* name;
        std::vector<int32_t> list;
        std::vector<SStep> steps;
    } cases[] = {
        {"distinct, first to last", ascending(200, 200), removals(ascending(180, 200), false)},
        {"distinct, last to first", ascending(200, 200), removals(ascending(200, 200), true)},
        {"repeated", ascending(300, 7), removals(ascending(200, 9), true)},
        {"mixed with bindings", ascending(260, 13), mixed},
        {"bound again after a compaction", ascending(150, 150), pastCompaction},
    };
    for (const auto& c : cases) {
        CHeapFixture f;
        CStructPage page(f.table);
        std::vector<int32_t> expected = c.list;
        for (const int32_t number : c.list) page.AddBackReference(number);
        // Each step is applied to the page and to a plain vector that erases directly, the vector
        // being the model the page has to match.
        for (const SStep& step : c.steps) {
            if (step.add) {
                page.AddBackReference(step.number);
                expected.push_back(step.number);
                continue;
            }
            page.RemoveBackReference(step.number);
            // The search runs from the back to find the last occurrence. The base of a reverse
            // iterator lies one element behind the one it names, hence the step by one before
            // erase.
            const auto last = std::find(expected.rbegin(), expected.rend(), step.number);
            if (last != expected.rend()) expected.erase(std::next(last).base());
        }
        // The lists are compared after the last step, so no read of the page's list comes between
        // the edits.
        EXPECT_EQ(page.GetBackReferences(), expected) << c.name;
    }
}

// ---- copies

TEST(StructPage, CopyFromIsDeepAndCountsReferences) {
    CHeapFixture f;
    const int32_t s = f.AddStruct(
        "S", {{"t", T(kTypeString)}, {"n", T(kTypeInt)}, {"a", Sub(kTypeArray, T(kTypeInt))}, {"r", T(kTypeRefInt)},
              {"", T(kTypeVoid)}});
    const int32_t a = f.table.CreateStructPage(s, false);
    const int32_t b = f.table.CreateStructPage(s, false);
    IVMStruct* from = f.table.GetStructPage(b);
    from->SetString(0, "text");
    from->SetInt(1, 7);
    ASSERT_TRUE(from->GetArray(2)->Alloc(2));
    from->GetArray(2)->SetInt(1, 9);
    const int32_t target = f.table.CreateStringPage("referenced");
    f.table.SetVariable(b, 3, target);
    f.table.SetVariable(b, 4, 0);
    // SetVariable stores the word without counting a reference, so the one that b's slot holds is
    // added by hand. The count is now 2: the creator's and b's.
    f.table.AddRef(target);

    IVMStruct* to = f.table.GetStructPage(a);
    const int32_t ownText = Member(f, a, 0);
    const int32_t ownArray = Member(f, a, 2);
    ASSERT_TRUE(to->CopyFrom(from));
    // The copy fills the string and array pages a already owns. Their numbers stay the same, so
    // whoever holds those numbers sees the new contents.
    EXPECT_EQ(Member(f, a, 0), ownText);
    EXPECT_EQ(Member(f, a, 2), ownArray);
    EXPECT_EQ(f.Text(ownText), "text");
    EXPECT_EQ(*to->GetIntPointer(1), 7);
    EXPECT_EQ(*to->GetArray(2)->GetIntPointer(1), 9);
    EXPECT_EQ(Member(f, a, 3), target);
    // A reference member is not copied deeply: both structs name the same page, and the copy adds
    // a's reference to the two before it, making 3.
    EXPECT_EQ(f.RefCount(target), 3);
    from->SetString(0, "changed");
    EXPECT_EQ(f.Text(ownText), "text");

    // Onto itself nothing changes.
    ASSERT_TRUE(to->CopyFrom(to));
    // A copy onto itself must neither add a second reference for the slot nor release the text
    // before reading it.
    EXPECT_EQ(f.RefCount(target), 3);
    EXPECT_EQ(f.Text(ownText), "text");
}

TEST(StructPage, CopyFromRefusesSourcesThatDoNotFit) {
    CHeapFixture f;
    f.AddFunction("Unused");
    const int32_t method = f.AddFunction("S@m");
    const int32_t s = f.AddStruct("S", {{"t", T(kTypeString)}, {"n", T(kTypeInt)}});
    const int32_t longer = f.AddStruct("Longer", {{"t", T(kTypeString)}, {"n", T(kTypeInt)}, {"m", T(kTypeInt)}});
    // Swapped has as many slots as S but in another order, so comparing the number of members
    // would not be enough to refuse it.
    const int32_t swapped = f.AddStruct("Swapped", {{"n", T(kTypeInt)}, {"t", T(kTypeString)}});
    const int32_t a = f.table.CreateStructPage(s, false);
    f.table.GetStructPage(a)->SetString(0, "a");
    f.table.GetStructPage(a)->SetInt(1, 1);
    const int32_t delegate = f.table.CreateDelegatePage();
    ASSERT_TRUE(f.table.GetDelegatePage(delegate)->Add(a, method));

    const int32_t l = f.table.CreateStructPage(longer, false);
    f.table.GetStructPage(l)->SetString(0, "long");
    const int32_t w = f.table.CreateStructPage(swapped, false);
    f.table.SetVariable(w, 0, 12345);  // would be counted as a page by S's types
    CHeapFixture other;
    // Name and members are the same as in f, but the page lives in another table, whose page
    // numbers mean nothing in this one.
    other.AddStruct("S", {{"t", T(kTypeString)}, {"n", T(kTypeInt)}});
    const int32_t foreign = other.table.CreateStructPage(0, false);
    // The rest of the test works on f, so its code file is made the current one again after the
    // second fixture has been used.
    CAinFile::SetCurrent(&f.file);

    IVMStruct* to = f.table.GetStructPage(a);
    const int32_t pages = f.table.CountPages();
    EXPECT_FALSE(to->CopyFrom(f.table.GetStructPage(l)));
    EXPECT_FALSE(to->CopyFrom(f.table.GetStructPage(w)));
    EXPECT_FALSE(to->CopyFrom(other.table.GetStructPage(foreign)));
    EXPECT_FALSE(to->CopyFrom(nullptr));
    // A refusal has to come before the first change. A copy that stopped halfway would show here
    // as a changed text or number, or below as a lost binding or a different page count.
    EXPECT_STREQ(to->GetString(0)->GetString(), "a");
    EXPECT_EQ(*to->GetIntPointer(1), 1);
    // A copy that goes through takes the target out of its delegates, so the entry still being
    // there shows that the sources were turned down before that step.
    EXPECT_EQ(EntriesOf(f, delegate), (std::vector<Entry>{{a, method}}));
    EXPECT_EQ(f.table.CountPages(), pages);
    ExpectBackReferencesMatchEntries(f);
}

// The three ways a copy rebinds delegates, and the release of a struct bound
// several times into one delegate.
class StructDelegates : public ::testing::Test {
protected:
    // S holds a string in slot 0 and a delegate of its own in slot 1. The tests use m and n as two
    // distinct functions, so an entry shows which binding it came from.
    void SetUp() override {
        f.AddFunction("Unused");
        m = f.AddFunction("S@m");
        n = f.AddFunction("S@n");
        s = f.AddStruct("S", {{"t", T(kTypeString)}, {"d", T(kTypeDelegate, 0)}});
    }

    int32_t Make() { return f.table.CreateStructPage(s, false); }
    // Entries are added in the order given, and that order is what the expectations rely on. An
    // object of -1 makes an entry that is bound to no struct.
    int32_t MakeDelegate(const std::vector<Entry>& entries) {
        const int32_t page = f.table.CreateDelegatePage();
        for (const Entry& entry : entries) EXPECT_TRUE(f.table.GetDelegatePage(page)->Add(entry.first, entry.second));
        return page;
    }
    // The target comes first, then the source.
    bool Copy(int32_t to, int32_t from) {
        return f.table.GetStructPage(to)->CopyFrom(f.table.GetStructPage(from));
    }

    CHeapFixture f;
    int32_t m = -1, n = -1, s = -1;
};

TEST_F(StructDelegates, TheTargetLeavesItsDelegates) {
    const int32_t a = Make();
    const int32_t b = Make();
    const int32_t d = MakeDelegate({{a, m}});
    ASSERT_TRUE(Copy(a, b));
    // b is bound nowhere, so a loses its old entry and gets none in its place.
    EXPECT_TRUE(EntriesOf(f, d).empty());
    ExpectBackReferencesMatchEntries(f);
}

TEST_F(StructDelegates, DelegatesOfTheSourceGainTheCopy) {
    const int32_t a = Make();
    const int32_t b = Make();
    const int32_t d = MakeDelegate({{a, m}, {b, n}});
    ASSERT_TRUE(Copy(a, b));
    // First (a, m) leaves, because a is overwritten. Then a takes over b's binding, and (a, n) is
    // added at the end.
    EXPECT_EQ(EntriesOf(f, d), (std::vector<Entry>{{b, n}, {a, n}}));

    const int32_t c = Make();
    const int32_t e = MakeDelegate({{-1, m}, {b, n}, {b, m}});
    const int32_t unrelated = MakeDelegate({{a, m}});
    ASSERT_TRUE(Copy(c, b));
    EXPECT_EQ(EntriesOf(f, d), (std::vector<Entry>{{b, n}, {a, n}, {c, n}}));
    // Each entry of b gives one for c, with the same function and in the same order, added behind
    // the existing ones. The entry with object -1 belongs to no struct and is not repeated.
    EXPECT_EQ(EntriesOf(f, e), (std::vector<Entry>{{-1, m}, {b, n}, {b, m}, {c, n}, {c, m}}));
    // The copy went from b to c, so a delegate that holds neither of them stays as it was.
    EXPECT_EQ(EntriesOf(f, unrelated), (std::vector<Entry>{{a, m}}));
    ExpectBackReferencesMatchEntries(f);
}

TEST_F(StructDelegates, ADelegateMemberBoundToItsOwnerFollowsTheCopy) {
    const int32_t source = Make();
    const int32_t ownDelegate = Member(f, source, 1);
    // The source's own member now points back at the source, which ties the struct to a delegate
    // inside itself.
    ASSERT_TRUE(f.table.GetDelegatePage(ownDelegate)->Add(source, m));

    const int32_t c = Make();
    ASSERT_TRUE(Copy(c, source));
    // The copied delegate names c where the source's named the source. Keeping the old object
    // would make the copy's delegate call into the original.
    EXPECT_EQ(EntriesOf(f, Member(f, c, 1)), (std::vector<Entry>{{c, m}}));
    // Delegates outside the struct gain an entry for the copy, as in the test before. The source's
    // own member does not: it still holds its single entry.
    EXPECT_EQ(EntriesOf(f, ownDelegate), (std::vector<Entry>{{source, m}}));
    ExpectBackReferencesMatchEntries(f);

    // ClonePage is the same copy into a new struct.
    const int32_t clone = f.table.ClonePage(source);
    ASSERT_GE(clone, 0);
    EXPECT_EQ(EntriesOf(f, Member(f, clone, 1)), (std::vector<Entry>{{clone, m}}));
    EXPECT_EQ(EntriesOf(f, ownDelegate), (std::vector<Entry>{{source, m}}));
    ExpectBackReferencesMatchEntries(f);
}

TEST_F(StructDelegates, ReleasingAStructRemovesEveryEntryBoundToIt) {
    const int32_t a = Make();
    const int32_t b = Make();
    const int32_t d = MakeDelegate({{a, m}, {b, m}, {a, n}});
    const int32_t e = MakeDelegate({{a, n}});
    // a is bound twice in d and once in e. One release has to clear the three entries and leave
    // b's alone.
    ASSERT_TRUE(f.table.Release(a));
    EXPECT_EQ(EntriesOf(f, d), (std::vector<Entry>{{b, m}}));
    EXPECT_TRUE(EntriesOf(f, e).empty());
    ExpectBackReferencesMatchEntries(f);

    // The freed number, handed out again, is bound into nothing.
    EXPECT_EQ(Make(), a);
    EXPECT_TRUE(f.table.GetStructPage(a)->GetBackReferences().empty());
}

// A release leaves the delegates of its back-references one distinct number
// at a time, ascending, as a scan of the list for the smallest number above
// the last one handled finds them, numbers naming no delegate passed over,
// even as the script code a leaving entry runs (here the destructor of the
// page it captured) binds the struct into more delegates or takes it out of
// others. Each entry captures a page tagged k, whose destructor logs k.
class ReleaseWalk : public ::testing::Test {
protected:
    void SetUp() override {
        f.AddFunction("Unused");
        m = f.AddFunction("S@m", {}, true);
        m2 = f.AddFunction("S@m2", {}, true);
        const int32_t destructor = f.AddFunction("C@0");
        s = f.AddStruct("S", {{"t", T(kTypeInt)}});
        c = f.AddStruct("C", {{"k", T(kTypeInt)}}, -1, destructor);
        // Runs when a captured page is freed, so order records when each entry left its delegate.
        f.hook.methods[destructor] = [this](int32_t self) {
            const int32_t k = *f.table.GetStructPage(self)->GetIntPointer(0);
            order.push_back(k);
            // The tag is logged before its script runs, so whatever entries the script makes leave
            // are logged after it. A tag without a script does nothing more.
            if (const auto found = scripts.find(k); found != scripts.end()) found->second();
            return true;
        };
        a = f.table.CreateStructPage(s, false);
    }

    // Binds the struct into the delegate by the method, capturing a page
    // tagged k that only the entry holds.
    void Bind(int32_t delegate, int32_t k, int32_t method) {
        const int32_t captured = f.table.CreateStructPage(c, false);
        f.table.GetStructPage(captured)->SetInt(0, k);
        // The hook's localPage names the page the next Add captures. The entry takes its own
        // reference, so after the Release below the page lives exactly as long as the entry.
        // Setting localPage back to -1 keeps later bindings from capturing it.
        f.hook.localPage = captured;
        EXPECT_TRUE(f.table.GetDelegatePage(delegate)->Add(a, method));
        f.hook.localPage = -1;
        f.table.Release(captured);
    }

    // Compares object numbers and never looks the struct up, so it can also be used after the
    // struct has been released.
    int32_t EntriesLeft() {
        int32_t left = 0;
        for (int32_t n = 0; n < f.table.GetEntryCount(); ++n)
            if (f.table.GetDelegatePage(n))
                for (const Entry& entry : EntriesOf(f, n)) left += entry.first == a ? 1 : 0;
        return left;
    }

    CHeapFixture f;
    int32_t m = -1, m2 = -1, s = -1, c = -1, a = -1;
    std::vector<int32_t> order;
    std::map<int32_t, std::function<void()>> scripts;
};

TEST_F(ReleaseWalk, DistinctNumbersAscendingAndThoseNamingNoDelegatePassedOver) {
    const int32_t d1 = f.table.CreateDelegatePage();
    const int32_t d2 = f.table.CreateDelegatePage();
    const int32_t d3 = f.table.CreateDelegatePage();
    const int32_t text = f.table.CreateStringPage("x");
    Bind(d3, 3, m);
    Bind(d1, 1, m);
    Bind(d2, 2, m);
    Bind(d3, 4, m2);  // d3 twice; its entries leave last first
    // Adds numbers by hand that have no entry behind them: one that names no page, a negative one,
    // the struct itself, a string page, and d2 for a second time.
    for (const int32_t number : {123456, -7, a, text, d2}) f.table.GetStructPage(a)->AddBackReference(number);
    ASSERT_TRUE(f.table.Release(a));
    // The bindings were made in the order d3, d1, d2, d3, but the walk goes by number: d1 logs 1,
    // d2 logs 2, and d3 loses its two entries last first, 4 then 3.
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 4, 3}));
    EXPECT_EQ(EntriesLeft(), 0);
}

TEST_F(ReleaseWalk, ADelegateBoundMeanwhileIsLeftWhenItsNumberIsAboveTheLastHandled) {
    // Created before the delegates, so its number is below theirs. The script frees it in the
    // middle of the release to make that low number available again.
    const int32_t spare = f.table.CreateStringPage("below the first delegate");
    const int32_t d1 = f.table.CreateDelegatePage();
    const int32_t d2 = f.table.CreateDelegatePage();
    Bind(d1, 1, m);
    Bind(d2, 2, m);
    int32_t low = -1;
    int32_t high = -1;
    scripts[1] = [&] {
        f.table.Release(spare);
        low = f.table.CreateDelegatePage();  // takes the spare's number
        Bind(low, 5, m);
        high = f.table.CreateDelegatePage();
        Bind(high, 6, m);
    };
    ASSERT_TRUE(f.table.Release(a));
    ASSERT_LT(low, d1);
    ASSERT_GT(high, d2);
    // While d1 is handled, low and high are bound. The next number above d1 is d2, then high,
    // which gives 2 and 6. The tag 5 in low is never logged.
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 6}));
    // The scan never came back below the number it had handled.
    EXPECT_EQ(EntriesOf(f, low), (std::vector<Entry>{{a, m}}));
    EXPECT_EQ(EntriesLeft(), 1);
}

TEST_F(ReleaseWalk, ADelegateThatLetTheStructGoMeanwhileIsPassedOver) {
    const int32_t d1 = f.table.CreateDelegatePage();
    const int32_t d2 = f.table.CreateDelegatePage();
    const int32_t d3 = f.table.CreateDelegatePage();
    Bind(d1, 1, m);
    Bind(d3, 3, m);
    Bind(d2, 2, m);
    Bind(d3, 4, m2);
    // Takes one of d3's two entries away while the walk is still at d1. The other entry keeps d3
    // in the list.
    scripts[1] = [&] { EXPECT_TRUE(f.table.GetDelegatePage(d3)->Remove(a, m2)); };
    scripts[2] = [&] { Bind(d3, 7, m2); };
    ASSERT_TRUE(f.table.Release(a));
    // 1 leaves d1 and its script frees 4 at once. 2 leaves d2 and its script binds 7 into d3,
    // which is still ahead. d3 then gives up its entries last first: 7, then 3.
    EXPECT_EQ(order, (std::vector<int32_t>{1, 4, 2, 7, 3}));
    EXPECT_EQ(EntriesLeft(), 0);
}

// The same walk over a list long enough to be marked rather than erased
// from: bound in a shuffled order, one delegate twice, edited meanwhile
// above and below the number handled.
TEST_F(ReleaseWalk, ALongListIsWalkedAsAShortOne) {
    std::vector<int32_t> d;
    for (int32_t k = 0; k < 100; ++k) d.push_back(f.table.CreateDelegatePage());
    // 37 and 100 share no factor, so i * 37 % 100 takes each value from 0 to 99 once, out of
    // order. The tag equals the delegate's index, so a plain walk would log 0 to 99 ascending.
    for (int32_t i = 0; i < 100; ++i) Bind(d[static_cast<size_t>(i * 37 % 100)], i * 37 % 100, m);
    Bind(d[50], 500, m2);
    // The three scripts edit the list at different places: 70 is taken out ahead of the walk, 5 is
    // bound again behind it, and 95 gets a second entry ahead of it.
    scripts[10] = [&] { EXPECT_TRUE(f.table.GetDelegatePage(d[70])->Remove(a, m)); };
    scripts[20] = [&] { Bind(d[5], 900, m2); };
    scripts[30] = [&] { Bind(d[95], 901, m2); };
    ASSERT_TRUE(f.table.Release(a));
    std::vector<int32_t> expected;
    // 70 is logged right after 10, when the script removes it, and not at its own place. 500 and
    // 901 were bound after 50 and 95 in the same delegates, so they leave just before them.
    for (int32_t k = 0; k < 100; ++k) {
        if (k == 70) continue;
        if (k == 50) expected.push_back(500);
        if (k == 95) expected.push_back(901);
        expected.push_back(k);
        if (k == 10) expected.push_back(70);
    }
    EXPECT_EQ(order, expected);
    // The walk had passed d[5] when script 20 bound it again, so that entry stays and its tag 900
    // is missing from the log.
    EXPECT_EQ(EntriesOf(f, d[5]), (std::vector<Entry>{{a, m2}}));
    EXPECT_EQ(EntriesLeft(), 1);
}

TEST(StructPage, VisitDelegatesFollowsValuesOnly) {
    CHeapFixture f;
    const int32_t inner = f.AddStruct("Inner", {{"d", T(kTypeDelegate, 0)}, {"n", T(kTypeInt)}});
    const CObjType delegateArray = Sub(kTypeArray, T(kTypeDelegate, 0));
    const int32_t s = f.AddStruct("S", {{"d", T(kTypeDelegate, 0)},
                                        {"t", T(kTypeString)},
                                        {"ad", delegateArray},
                                        {"aad", Sub(kTypeArray, delegateArray)},
                                        {"in", T(kTypeStruct, inner)},
                                        {"ai", Sub(kTypeArray, T(kTypeStruct, inner))},
                                        {"o", Sub(kTypeOptional, T(kTypeDelegate, 0))},
                                        {"", T(kTypeVoid)},
                                        {"r", T(kTypeRefDelegate, 0)}});
    const int32_t page = f.table.CreateStructPage(s, false);
    IVMStruct* view = f.table.GetStructPage(page);
    ASSERT_TRUE(view->GetArray(2)->Alloc(2));
    ASSERT_TRUE(view->GetArray(3)->Alloc(1));
    ASSERT_TRUE(view->GetArray(3)->GetArray(0)->Alloc(1));
    ASSERT_TRUE(view->GetArray(5)->Alloc(1));  // arrays of structs are not followed

    // Member order, with arrays followed element by element and into nested arrays, then the
    // delegate inside the struct member. The array of structs, the optional and the reference add
    // nothing, so five delegates are expected.
    std::vector<int32_t> expected = {Member(f, page, 0), view->GetArray(2)->GetPageAt(0),
                                     view->GetArray(2)->GetPageAt(1), view->GetArray(3)->GetArray(0)->GetPageAt(0),
                                     Member(f, Member(f, page, 4), 0)};
    std::vector<int32_t> visited;
    ASSERT_TRUE(VisitDelegates(page, kTypeStruct, f.table, [&](CDelegatePage& delegate) {
        visited.push_back(delegate.GetNumber());
        return true;
    }));
    EXPECT_EQ(visited, expected);

    // A failing visitor stops the walk; a page that is missing fails it.
    int calls = 0;
    // The visitor returns true at its first call and false at its second, so the other three
    // delegates are not reached.
    EXPECT_FALSE(VisitDelegates(page, kTypeStruct, f.table, [&](CDelegatePage&) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
    const auto count = [](CDelegatePage&) { return true; };
    // An int holds no pages, so its walk succeeds without looking the number up as a struct.
    EXPECT_TRUE(VisitDelegates(page, kTypeInt, f.table, count));
    EXPECT_FALSE(VisitDelegates(999, kTypeStruct, f.table, count));
    // Slot 0 is the delegate member d. Here the struct itself is found and the missing page is one
    // inside it, which fails the walk as well.
    ASSERT_TRUE(f.table.SetVariable(page, 0, 999));
    EXPECT_FALSE(VisitDelegates(page, kTypeStruct, f.table, count));
}

// A script's value holds each page in one place; an image can name one
// array from every slot of another. A walk meets at most as many structs,
// arrays and delegates as the table has entries and as many beyond them as
// a copy may make: a value whose pages are each held once is walked whole,
// one of arrays held in many places stops at the bound, failing.
TEST(StructPage, VisitDelegatesMeetsAtMostWhatTheTableHolds) {
    struct SCase {
        const char* what;
        int32_t outer;  // slots of the member array
        int32_t inner;  // delegates of each array it holds
        bool shared;    // every slot names one array, every delegate slot one delegate
    };
    const SCase cases[] = {{"arrays held once", 64, 1000, false}, {"one array in every slot", 512, 256, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CHeapFixture f;
        const CObjType delegates = Sub(kTypeArray, T(kTypeDelegate, 0));
        const int32_t s = f.AddStruct("S", {{"aad", Sub(kTypeArray, delegates)}});
        const int32_t page = f.table.CreateStructPage(s, false);
        // Slots past the first changed by hand to name the first's page, as
        // an image may hold them.
        const auto holdTheFirstInEverySlot = [&f](int32_t array) {
            // The array must have at least one element, since the page in slot 0 is the one the
            // other slots are made to name.
            CArrayPage* page = f.table.GetArrayPage(array);
            const int32_t first = *page->ElementAt(0);
            for (int32_t i = 1; i < page->GetCount(); ++i) {
                // The old page is released while the slot still names it, then the shared page
                // gets one reference for this slot. The counts therefore match the number of slots
                // that name each page.
                ASSERT_TRUE(f.table.Release(*page->ElementAt(i)));
                *page->ElementAt(i) = first;
                ASSERT_TRUE(f.table.AddRef(first));
            }
        };
        IVMArray* outer = f.table.GetStructPage(page)->GetArray(0);
        ASSERT_TRUE(outer->Alloc(c.outer));
        // In the shared case filling the first inner array is enough, because the other slots of
        // the outer array are about to name that same page.
        for (int32_t i = 0; i < (c.shared ? 1 : c.outer); ++i) ASSERT_TRUE(outer->GetArray(i)->Alloc(c.inner));
        if (c.shared) {
            holdTheFirstInEverySlot(outer->GetPageAt(0));
            holdTheFirstInEverySlot(outer->GetPageNumber());
        }
        // Taken after the pages are built, since the number of table entries is part of the limit.
        const int64_t limit = f.table.GetEntryCount() + static_cast<int64_t>(CPageTable::kCopyPagesBeyondTheTable);
        // The struct, the member array, then each array it holds and its delegates.
        const int64_t wanted = 2 + int64_t{c.outer} * (1 + c.inner);
        int64_t calls = 0;
        const bool walked = VisitDelegates(page, kTypeStruct, f.table, [&calls](CDelegatePage&) {
            ++calls;
            return true;
        });
        if (!c.shared) {
            ASSERT_LE(wanted, limit);
            EXPECT_TRUE(walked);
            EXPECT_EQ(calls, int64_t{c.outer} * c.inner);
        } else {
            ASSERT_GT(wanted, limit);
            EXPECT_FALSE(walked);
            // The walk stops at the visit past the limit: the delegates among
            // the first `limit` visits are called.
            const int64_t blocks = (limit - 2) / (1 + c.inner);
            const int64_t rest = (limit - 2) % (1 + c.inner);
            EXPECT_EQ(calls, blocks * c.inner + std::max<int64_t>(rest - 1, 0));
        }
    }
}

// ---- heap image records

struct SRecord {
    // The defaults make a record that loads for a struct S of two ints. Counts are kept apart from
    // the data they count, so a case can make the two disagree.
    int32_t refCount = 1;
    int32_t backCount = 2;
    std::vector<int32_t> backNumbers = {4, 9};
    std::string name = "S";
    int32_t byteCount = 8;
    // How many bytes are really written, whereas byteCount is what the record claims. The default
    // 8 is two slots of 4 bytes.
    size_t bytesPresent = 8;
    bool withFlag = true;
    // Any value but 0 means that the struct's destructor will not run.
    int32_t flag = 1;

    std::vector<uint8_t> Bytes() const {
        // The fields are written in the order Load reads them, beginning with the reference count.
        fileimage::CFileImageMaker image;
        image.WriteInt32(refCount);
        image.WriteInt32(backCount);
        for (const int32_t number : backNumbers) image.WriteInt32(number);
        image.WriteString(name);
        image.WriteInt32(byteCount);
        for (size_t i = 0; i < bytesPresent; ++i) image.WriteUInt8(0);
        if (withFlag) image.WriteInt32(flag);
        return image.GetVector();
    }
};

TEST(StructPage, LoadRefusesRecordsThatAreNoStruct) {
    struct SCase {
        const char* name;
        SRecord record;
        bool loads;
    };
    // Starts from the good record and applies one case's change, so a refusal can be put down to
    // that change.
    const auto with = [](auto change) {
        SRecord record;
        change(record);
        return record;
    };
    // Four times 0x7FFFFFFF does not fit in 32 bits, so such a count has to be refused and not
    // wrap into a small size. In the case with byteCount and bytesPresent both 4 the record agrees
    // with itself, but holds one slot for a struct of two members.
    const SCase cases[] = {
        {"good", SRecord{}, true},
        {"no back-references, flag 0", with([](SRecord& r) { r.backCount = 0; r.backNumbers = {}; r.flag = 0; }),
         true},
        {"back-reference count past the end", with([](SRecord& r) { r.backCount = 0x7FFFFFFF; }), false},
        {"back-reference count just past the end", with([](SRecord& r) { r.backCount = 9; }), false},
        {"negative back-reference count", with([](SRecord& r) { r.backCount = -1; }), false},
        {"unknown struct", with([](SRecord& r) { r.name = "Missing"; }), false},
        {"slots that are not the members", with([](SRecord& r) { r.byteCount = r.bytesPresent = 4; }), false},
        {"byte count past the end", with([](SRecord& r) { r.byteCount = 0x7FFFFFF0; }), false},
        {"no flag", with([](SRecord& r) { r.withFlag = false; }), false},
        {"reference count 0", with([](SRecord& r) { r.refCount = 0; }), false},
    };
    for (const SCase& c : cases) {
        // A new table and page for each case, so what a refused load may leave behind cannot reach
        // the next one.
        CHeapFixture f;
        f.AddStruct("S", {{"a", T(kTypeInt)}, {"b", T(kTypeInt)}});
        CStructPage page(f.table);
        const std::vector<uint8_t> bytes = c.record.Bytes();
        fileimage::CFileImageAnalyser image(bytes.data(), bytes.size());
        EXPECT_EQ(page.Load(image), c.loads) << c.name;
        if (c.loads) {
            EXPECT_EQ(page.GetBackReferences(), c.record.backNumbers) << c.name;
            EXPECT_EQ(page.IsNoDestructor(), c.record.flag != 0) << c.name;
            EXPECT_STREQ(page.GetName(), "S") << c.name;
            EXPECT_EQ(page.GetRefCount(), c.record.refCount) << c.name;
        }
    }

    const std::vector<uint8_t> good = SRecord{}.Bytes();
    // Cuts the good record at each length from 0 to one byte short of the whole. A record that
    // ends inside any field, the final flag included, must be refused.
    for (size_t size = 0; size < good.size(); ++size) {
        CHeapFixture f;
        f.AddStruct("S", {{"a", T(kTypeInt)}, {"b", T(kTypeInt)}});
        CStructPage page(f.table);
        fileimage::CFileImageAnalyser image(good.data(), size);
        EXPECT_FALSE(page.Load(image)) << size;
    }
}

TEST(StructPage, SaveAndLoadKeepTheStruct) {
    CHeapFixture f;
    f.AddFunction("Unused");
    const int32_t method = f.AddFunction("S@m");
    // 5 is the constructor and 6 the destructor. The page is created without running the
    // constructor, so its destructor stays due.
    const int32_t s = f.AddStruct("S", {{"t", T(kTypeString)}, {"n", T(kTypeInt)}}, 5, 6);
    const int32_t page = f.table.CreateStructPage(s, false);
    f.table.GetStructPage(page)->SetInt(1, 77);
    const int32_t delegate = f.table.CreateDelegatePage();
    ASSERT_TRUE(f.table.GetDelegatePage(delegate)->Add(page, method));
    fileimage::CFileImageMaker saved;
    ASSERT_TRUE(f.table.Save(saved));

    // Another code file with the struct elsewhere in its table.
    CHeapFixture g;
    // Takes index 0, so S moves to index 1 here. The saved struct has to be found by its name for
    // the load to succeed.
    g.AddStruct("Other", {});
    g.AddFunction("Unused");
    g.AddFunction("S@m");
    g.AddStruct("S", {{"t", T(kTypeString)}, {"n", T(kTypeInt)}}, 5, 6);
    fileimage::CFileImageAnalyser image(saved.GetData(), saved.GetSize());
    ASSERT_TRUE(g.table.Load(image));
    CStructPage* loaded = g.table.GetStructPage(page);
    ASSERT_NE(loaded, nullptr);
    // The index is that of the new code file, not the one the page had when it was saved.
    EXPECT_EQ(loaded->GetStructIndex(), 1);
    EXPECT_EQ(*loaded->GetIntPointer(1), 77);
    EXPECT_EQ(loaded->GetBackReferences(), (std::vector<int32_t>{delegate}));
    EXPECT_EQ(g.Text(Member(g, page, 0)), "");

    // Releasing the loaded struct runs its destructor and unbinds it.
    ASSERT_TRUE(g.table.Release(page));
    // The single call is the destructor 6 on the loaded page. Constructor 5 is absent, so loading
    // did not run it, and the saved flag still lets the destructor run.
    EXPECT_EQ(g.hook.calls, (std::vector<std::pair<int32_t, int32_t>>{{6, page}}));
    // The release finds the delegate through the back-reference that came from the record, so the
    // saved list has to be right for this entry to go.
    EXPECT_TRUE(EntriesOf(g, delegate).empty());
}

}  // namespace
