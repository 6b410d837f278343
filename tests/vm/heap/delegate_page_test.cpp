#include "vm/heap/delegate_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/fileimage.h"
#include "foundation/strings.h"
#include "vm/heap/heap_fixture.h"
#include "vm/heap/struct_page.h"

namespace {

using namespace vant3vm;
using heaptest::CHeapFixture;
using heaptest::T;

using Entries = std::vector<std::pair<int32_t, int32_t>>;  // (object, function)

// Function 0 is the code file's first function, which a delegate never
// calls; F, G, H and K are plain functions 1 to 4, C is a closure and Outer
// the function whose local page C captures.
struct SDelegateFixture : CHeapFixture {
    SDelegateFixture() {
        AddFunction("Unused");
        for (const char* name : {"F", "G", "H", "K"}) AddFunction(name);
        closure = AddFunction("C", {}, true);
        outer = AddFunction("Outer", {{"n", T(kTypeInt)}});
    }
    CDelegatePage& NewDelegate() { return *table.GetDelegatePage(table.CreateDelegatePage()); }
    // A local page of Outer made current, as while Outer runs.
    int32_t EnterOuter() {
        hook.localPage = table.CreateFuncPage(&file.functions[outer]);
        return hook.localPage;
    }
    int32_t closure = -1;
    int32_t outer = -1;
};

Entries EntriesOf(IVMDelegate& delegate) {
    Entries entries;
    for (int32_t i = 0; i < delegate.GetCount(); ++i)
        entries.emplace_back(delegate.GetObject(i), delegate.GetFunction(i));
    return entries;
}

std::vector<int32_t> FunctionsOf(IVMDelegate& delegate) {
    std::vector<int32_t> functions;
    for (const auto& entry : EntriesOf(delegate)) functions.push_back(entry.second);
    return functions;
}

// Steps: "+o,f" Add, "-o,f" Remove, "=o,f" Set, "c" Clear. Every step succeeds.
void RunSteps(IVMDelegate& delegate, const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
        if (step == "c") {
            EXPECT_TRUE(delegate.Clear());
            continue;
        }
        const size_t comma = step.find(',');
        const int32_t object = std::stoi(step.substr(1, comma - 1));
        const int32_t function = std::stoi(step.substr(comma + 1));
        const bool ok = step[0] == '+'   ? delegate.Add(object, function)
                        : step[0] == '-' ? delegate.Remove(object, function)
                                         : delegate.Set(object, function);
        EXPECT_TRUE(ok) << step;
    }
}

TEST(DelegatePage, EachPairOccursOnceAndARepeatMovesToTheEnd) {
    struct SCase {
        const char* name;
        std::vector<std::string> steps;
        Entries entries;
    };
    const SCase cases[] = {
        {"add twice keeps one", {"+7,1", "+7,1"}, {{7, 1}}},
        {"a repeat moves to the end", {"+7,1", "+7,2", "+7,1"}, {{7, 2}, {7, 1}}},
        {"another object is another pair", {"+7,1", "+-1,1"}, {{7, 1}, {-1, 1}}},
        {"function 0 or below adds nothing", {"+7,0", "+7,-5"}, {}},
        {"remove keeps the order of the rest", {"+7,1", "+7,2", "+7,3", "-7,2"}, {{7, 1}, {7, 3}}},
        {"removing an absent pair changes nothing", {"+7,1", "-7,2", "-8,1"}, {{7, 1}}},
        {"set replaces everything", {"+7,1", "+7,2", "=8,3"}, {{8, 3}}},
        {"clear", {"+7,1", "+7,2", "c", "+7,4"}, {{7, 4}}},
    };
    for (const SCase& c : cases) {
        SDelegateFixture f;
        IVMDelegate& delegate = f.NewDelegate();
        RunSteps(delegate, c.steps);
        EXPECT_EQ(EntriesOf(delegate), c.entries) << c.name;
    }
}

// Native code reaches entries by index: one outside them gives -1 or 0.
TEST(DelegatePage, IndexesOutsideTheEntriesGiveNeutralValues) {
    SDelegateFixture f;
    CDelegatePage& page = f.NewDelegate();
    IVMDelegate& delegate = page;
    ASSERT_TRUE(delegate.Add(7, 2));
    EXPECT_EQ(delegate.GetObject(0), 7);
    EXPECT_EQ(delegate.GetFunction(0), 2);
    EXPECT_TRUE(delegate.Exists(7, 2));
    EXPECT_FALSE(delegate.Exists(2, 7));
    for (int32_t i : {-1, 1, 1000}) {
        EXPECT_EQ(delegate.GetObject(i), -1) << i;
        EXPECT_EQ(delegate.GetFunction(i), 0) << i;
        EXPECT_EQ(page.GetCapture(i), -1) << i;
        EXPECT_FALSE(page.SetEntry(i, 1, 1, -1)) << i;
    }
}

TEST(DelegatePage, GetNamesJoinsTheFunctionNames) {
    SDelegateFixture f;
    CDelegatePage& page = f.NewDelegate();
    ASSERT_TRUE(page.Add(-1, 1));
    ASSERT_TRUE(page.Add(7, 99));  // a function the code file does not have
    ASSERT_TRUE(page.Add(7, 2));
    common::CStringWrapper names;
    page.GetNames(&names);
    EXPECT_STREQ(names.GetString(), "F, G");

    page.Clear();
    page.GetNames(&names);
    EXPECT_STREQ(names.GetString(), "");
}

// A pass over [1, 2, 3] starts with cursor 0 and end 3; steps: "n" takes
// the next entry, "+f" adds (-1, f), "-f" removes (-1, f).
TEST(DelegatePage, ACallPassSkipsAddedEntriesAndFollowsRemovals) {
    struct SCase {
        const char* name;
        std::vector<std::string> steps;
        std::vector<int32_t> called;
    };
    const SCase cases[] = {
        {"undisturbed", {"n", "n", "n", "n"}, {1, 2, 3}},
        {"removing a called entry keeps the cursor on the next", {"n", "-1", "n", "n", "n"}, {1, 2, 3}},
        {"an entry added during the pass is not called", {"n", "+4", "n", "n", "n"}, {1, 2, 3}},
        {"removing an entry ahead shortens the pass", {"n", "-3", "n", "n"}, {1, 2}},
        {"removing the next entry", {"n", "-2", "n", "n"}, {1, 3}},
        {"a called entry added again is not called twice", {"n", "+1", "n", "n", "n"}, {1, 2, 3}},
        {"removing after two calls", {"n", "n", "-1", "n", "n"}, {1, 2, 3}},
    };
    for (const SCase& c : cases) {
        SDelegateFixture f;
        CDelegatePage& page = f.NewDelegate();
        for (int32_t fn : {1, 2, 3}) ASSERT_TRUE(page.Add(-1, fn));
        page.SetCursor(0);
        page.SetEnd(page.GetEntryCount());
        std::vector<int32_t> called;
        for (const std::string& step : c.steps) {
            if (step == "n") {
                int32_t object = 0;
                int32_t function = 0;
                int32_t capture = 0;
                if (page.NextEntry(object, function, capture)) called.push_back(function);
            } else if (step[0] == '+') {
                ASSERT_TRUE(page.Add(-1, std::stoi(step.substr(1))));
            } else {
                ASSERT_TRUE(page.Remove(-1, std::stoi(step.substr(1))));
            }
        }
        EXPECT_EQ(called, c.called) << c.name;
    }
}

// A closure added while a function runs keeps that function's local page
// alive after the function has returned (released its own reference).
TEST(DelegatePage, AClosureKeepsTheLocalPageItCaptured) {
    struct SCase {
        const char* name;
        void (*drop)(CPageTable& table, CDelegatePage& page, int32_t closure);
    };
    const SCase cases[] = {
        {"remove", [](CPageTable&, CDelegatePage& page, int32_t closure) { page.Remove(-1, closure); }},
        {"clear", [](CPageTable&, CDelegatePage& page, int32_t) { page.Clear(); }},
        {"set", [](CPageTable&, CDelegatePage& page, int32_t) { page.Set(-1, 1); }},
        {"release the delegate",
         [](CPageTable& table, CDelegatePage& page, int32_t) { table.Release(page.GetNumber()); }},
    };
    for (const SCase& c : cases) {
        SDelegateFixture f;
        CDelegatePage& page = f.NewDelegate();
        const int32_t local = f.EnterOuter();
        ASSERT_TRUE(page.Add(-1, f.closure));
        ASSERT_TRUE(page.Add(-1, 1));  // a plain function captures nothing
        EXPECT_EQ(page.GetCapture(0), local) << c.name;
        EXPECT_EQ(page.GetCapture(1), -1) << c.name;
        EXPECT_EQ(f.RefCount(local), 2) << c.name;
        // Adding the closure again keeps one reference.
        ASSERT_TRUE(page.Add(-1, f.closure));
        EXPECT_EQ(f.RefCount(local), 2) << c.name;

        f.hook.localPage = -1;
        ASSERT_TRUE(f.table.Release(local));  // Outer returns
        EXPECT_TRUE(f.table.Exists(local)) << c.name;
        c.drop(f.table, page, f.closure);
        EXPECT_FALSE(f.table.Exists(local)) << c.name;
    }
}

TEST(DelegatePage, AClosureAddedOutsideAnyCallCapturesNothing) {
    SDelegateFixture f;
    CDelegatePage& page = f.NewDelegate();
    ASSERT_TRUE(page.Add(-1, f.closure));
    EXPECT_EQ(page.GetCapture(0), -1);
}

// The copy of a delegate ("=" and "+="): this page's equal pairs leave, the
// source's entries follow in source order, each holding its own references.
TEST(DelegatePage, AddAllAppendsTheSourceAfterDroppingEqualPairs) {
    SDelegateFixture f;
    CDelegatePage& target = f.NewDelegate();
    CDelegatePage& source = f.NewDelegate();
    const int32_t local = f.EnterOuter();
    ASSERT_TRUE(source.Add(-1, 2));
    ASSERT_TRUE(source.Add(-1, f.closure));
    ASSERT_TRUE(source.Add(-1, 3));
    f.hook.localPage = -1;
    ASSERT_TRUE(target.Add(-1, 3));
    ASSERT_TRUE(target.Add(-1, 1));
    ASSERT_TRUE(target.Add(-1, 2));
    EXPECT_EQ(f.RefCount(local), 2);

    ASSERT_TRUE(target.AddAll(source));
    EXPECT_EQ(FunctionsOf(target), (std::vector<int32_t>{1, 2, f.closure, 3}));
    EXPECT_EQ(FunctionsOf(source), (std::vector<int32_t>{2, f.closure, 3}));
    EXPECT_EQ(target.GetCapture(2), local);
    EXPECT_EQ(f.RefCount(local), 3);

    // Again: every pair is already there, so the counts stay.
    ASSERT_TRUE(target.AddAll(source));
    EXPECT_EQ(FunctionsOf(target), (std::vector<int32_t>{1, 2, f.closure, 3}));
    EXPECT_EQ(f.RefCount(local), 3);

    // Onto itself nothing changes.
    ASSERT_TRUE(target.AddAll(target));
    EXPECT_EQ(FunctionsOf(target), (std::vector<int32_t>{1, 2, f.closure, 3}));

    ASSERT_TRUE(target.RemoveAll(source));
    EXPECT_EQ(FunctionsOf(target), (std::vector<int32_t>{1}));
    EXPECT_EQ(f.RefCount(local), 2);
    ASSERT_TRUE(source.RemoveAll(source));
    EXPECT_EQ(source.GetEntryCount(), 0);
    EXPECT_EQ(f.RefCount(local), 1);
}

// Binding a struct copy: every entry of the old object gets a twin for the
// new one; removing an object drops all of its entries.
TEST(DelegatePage, ObjectCopiesAndRemovals) {
    SDelegateFixture f;
    CDelegatePage& page = f.NewDelegate();
    const int32_t local = f.EnterOuter();
    ASSERT_TRUE(page.Add(5, 1));
    ASSERT_TRUE(page.Add(-1, 2));
    ASSERT_TRUE(page.Add(5, f.closure));
    ASSERT_TRUE(page.Add(6, 3));
    f.hook.localPage = -1;

    ASSERT_TRUE(page.AddObjectCopy(6, 5));
    EXPECT_EQ(EntriesOf(page), (Entries{{5, 1}, {-1, 2}, {5, f.closure}, {6, 3}, {6, 1}, {6, f.closure}}));
    EXPECT_EQ(page.GetCapture(5), local);
    EXPECT_EQ(f.RefCount(local), 3);

    ASSERT_TRUE(page.RemoveObject(5));
    EXPECT_EQ(EntriesOf(page), (Entries{{-1, 2}, {6, 3}, {6, 1}, {6, f.closure}}));
    EXPECT_EQ(f.RefCount(local), 2);
    ASSERT_TRUE(page.RemoveObject(6));
    EXPECT_EQ(EntriesOf(page), (Entries{{-1, 2}}));
    EXPECT_EQ(f.RefCount(local), 1);
}

// Removing an object from a delegate of many entries (in one pass) leaves
// what removing each of its entries, last to first, left: the other entries in order, the call pass's cursor and end,
// the struct's back-references and the captured pages' counts.
TEST(DelegatePage, RemovingAnObjectLeavesWhatRemovingEachOfItsEntriesLeft) {
    struct SCase {
        const char* what;
        const char* entries;  // a: the struct removed, b: another, p: a plain function; upper case a closure
        int32_t cursor, end;
    };
    const SCase cases[] = {
        {"interleaved, the pass midway", "apAbaPb", 3, 7},
        {"only the struct's, the pass at its end", "aAa", 3, 3},
        {"none of the struct's", "bpB", 1, 3},
        {"at both ends, the pass not begun", "abpa", 0, 0},
        {"a pass cut short", "baab", 2, 3},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SDelegateFixture f;
        const int32_t s = f.AddStruct("S", {{"n", T(kTypeInt)}});
        const int32_t a = f.table.CreateStructPage(s, false);
        const int32_t b = f.table.CreateStructPage(s, false);
        const int32_t local = f.EnterOuter();
        // The same delegate twice: one removes the object at once, the other
        // each entry of it, last to first.
        CDelegatePage& once = f.NewDelegate();
        CDelegatePage& each = f.NewDelegate();
        // Plain functions F, G, H and K in turn for each object, a pair
        // occurring once, behind enough plain entries for the one pass.
        for (CDelegatePage* page : {&once, &each})
            for (int32_t k = 0; k < CDelegatePage::kOnePassEntries; ++k) ASSERT_TRUE(page->AddEntry(-1, 3000 + k, -1));
        std::map<int32_t, int32_t> used;
        for (const char* e = c.entries; *e; ++e) {
            const char kind = static_cast<char>(*e | 0x20);
            const int32_t object = kind == 'a' ? a : kind == 'b' ? b : -1;
            const bool closure = *e != kind;
            const int32_t function = closure ? f.closure : used[object]++ % 4 + 1;
            for (CDelegatePage* page : {&once, &each}) ASSERT_TRUE(page->AddEntry(object, function, closure ? local : -1));
        }
        for (CDelegatePage* page : {&once, &each}) {
            page->SetCursor(CDelegatePage::kOnePassEntries + c.cursor);
            page->SetEnd(CDelegatePage::kOnePassEntries + c.end);
        }
        const int32_t countsBefore = f.RefCount(local);
        ASSERT_TRUE(once.RemoveObject(a));
        for (int32_t i = each.GetEntryCount() - 1; i >= 0; --i)
            if (each.GetObject(i) == a) ASSERT_TRUE(each.Remove(a, each.GetFunction(i)));
        EXPECT_EQ(EntriesOf(once), EntriesOf(each));
        EXPECT_EQ(once.GetCursor(), each.GetCursor());
        EXPECT_EQ(once.GetEnd(), each.GetEnd());
        const std::vector<int32_t> left = f.table.GetStructPage(a)->GetBackReferences();
        EXPECT_TRUE(left.empty()) << left.size();
        EXPECT_EQ(f.table.GetStructPage(b)->GetBackReferences().size(),
                  static_cast<size_t>(std::count(c.entries, c.entries + std::strlen(c.entries), 'b') +
                                      std::count(c.entries, c.entries + std::strlen(c.entries), 'B')) * 2);
        EXPECT_EQ(countsBefore - f.RefCount(local),
                  2 * std::count(c.entries, c.entries + std::strlen(c.entries), 'A'));
    }
}

// The twins as AddEntry made them one at a time: the m-th entry of the old
// object found afresh for each.
void AddObjectCopyOneByOne(CDelegatePage& page, int32_t newObject, int32_t oldObject) {
    int32_t matches = 0;
    for (int32_t i = 0; i < page.GetEntryCount(); ++i) matches += page.GetObject(i) == oldObject;
    for (int32_t m = 0; m < matches; ++m) {
        int32_t seen = 0;
        int32_t i = 0;
        for (; i < page.GetEntryCount(); ++i) {
            if (page.GetObject(i) != oldObject) continue;
            if (seen == m) break;
            ++seen;
        }
        ASSERT_TRUE(page.AddEntry(newObject, page.GetFunction(i), page.GetCapture(i)));
    }
}

// Binding a copy in a delegate of many entries (in one pass) leaves what
// adding each twin with AddEntry left: the
// entries and what they captured, the call pass's cursor and end, the
// copy's back-references and the captured pages' counts, also where a heap
// image gave a delegate the same pair twice.
TEST(DelegatePage, BindingACopyLeavesWhatAddingEachTwinLeft) {
    struct SCase {
        const char* what;
        const char* entries;  // "o f": a the struct copied, n the copy, b another, p none; f a function, C the closure
        int32_t cursor, end;
    };
    const SCase cases[] = {
        {"a fresh copy", "a1 b1 a2 p3 a3", 2, 5},
        {"the copy bound to some before", "a1 n1 a2 n5 b1 a3 n2", 4, 7},
        {"a pair of the struct twice", "a1 a1 n1 a2", 1, 4},
        {"a pair of the copy three times", "n1 n1 a1 n1 b2 a2 a1", 5, 7},
        {"closures", "aC n1 nC a1 pC", 3, 5},
        {"nothing of the struct", "b1 n1", 1, 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SDelegateFixture f;
        const int32_t s = f.AddStruct("S", {{"n", T(kTypeInt)}});
        const int32_t a = f.table.CreateStructPage(s, false);
        const int32_t n = f.table.CreateStructPage(s, false);
        const int32_t b = f.table.CreateStructPage(s, false);
        const int32_t local = f.EnterOuter();
        f.hook.localPage = -1;
        // The same delegate twice, written entry by entry so that a pair may
        // repeat as in a heap image: one binds the copy at once, the other
        // one twin at a time.
        CDelegatePage& once = f.NewDelegate();
        CDelegatePage& each = f.NewDelegate();
        // Behind enough plain entries for the one pass.
        int32_t k = 0;
        for (; k < CDelegatePage::kOnePassEntries; ++k)
            for (CDelegatePage* page : {&once, &each}) ASSERT_TRUE(page->AddEntry(-1, 3000 + k, -1));
        std::istringstream entries(c.entries);
        std::string entry;
        while (entries >> entry) {
            const int32_t object = entry[0] == 'a' ? a : entry[0] == 'n' ? n : entry[0] == 'b' ? b : -1;
            const bool closure = entry[1] == 'C';
            const int32_t function = closure ? f.closure : entry[1] - '0';
            for (CDelegatePage* page : {&once, &each}) {
                ASSERT_TRUE(page->AddEntry(-1, 1000 + k, closure ? local : -1));
                ASSERT_TRUE(page->SetEntry(k, object, function, page->GetCapture(k)));
                if (object != -1) f.table.GetStructPage(object)->AddBackReference(page->GetNumber());
            }
            ++k;
        }
        for (CDelegatePage* page : {&once, &each}) {
            page->SetCursor(CDelegatePage::kOnePassEntries + c.cursor);
            page->SetEnd(CDelegatePage::kOnePassEntries + c.end);
        }
        const int32_t countsBefore = f.RefCount(local);
        const size_t copyBefore = f.table.GetStructPage(n)->GetBackReferences().size();
        ASSERT_TRUE(once.AddObjectCopy(n, a));
        const int32_t countsOnce = f.RefCount(local);
        const size_t copyOnce = f.table.GetStructPage(n)->GetBackReferences().size();
        AddObjectCopyOneByOne(each, n, a);
        EXPECT_EQ(EntriesOf(once), EntriesOf(each));
        for (int32_t i = 0; i < each.GetEntryCount(); ++i) EXPECT_EQ(once.GetCapture(i), each.GetCapture(i)) << i;
        EXPECT_EQ(once.GetCursor(), each.GetCursor());
        EXPECT_EQ(once.GetEnd(), each.GetEnd());
        EXPECT_EQ(countsOnce - countsBefore, f.RefCount(local) - countsOnce);
        EXPECT_EQ(copyOnce - copyBefore, f.table.GetStructPage(n)->GetBackReferences().size() - copyOnce);
    }
}

// An entry bound to a struct page is matched by one back-reference there.
TEST(DelegatePage, EntriesOnAStructKeepItsBackReferences) {
    SDelegateFixture f;
    const int32_t s = f.AddStruct("S", {{"n", T(kTypeInt)}});
    const int32_t object = f.table.CreateStructPage(s, false);
    const CStructPage* record = f.table.GetStructPage(object);
    CDelegatePage& page = f.NewDelegate();
    const int32_t self = page.GetNumber();
    ASSERT_TRUE(page.Add(object, 1));
    ASSERT_TRUE(page.Add(object, 2));
    ASSERT_TRUE(page.Add(object, 1));
    EXPECT_EQ(record->GetBackReferences(), (std::vector<int32_t>{self, self}));
    ASSERT_TRUE(page.Remove(object, 2));
    EXPECT_EQ(record->GetBackReferences(), (std::vector<int32_t>{self}));

    CDelegatePage& copy = f.NewDelegate();
    ASSERT_TRUE(copy.AddAll(page));
    EXPECT_EQ(record->GetBackReferences(), (std::vector<int32_t>{self, copy.GetNumber()}));
    copy.Clear();
    ASSERT_TRUE(f.table.Release(self));
    EXPECT_TRUE(record->GetBackReferences().empty());
}

// ---- heap image

std::vector<uint8_t> Save(const CPageTable& table) {
    fileimage::CFileImageMaker image;
    EXPECT_TRUE(table.Save(image));
    return image.GetVector();
}

bool Load(CPageTable& table, const std::vector<uint8_t>& bytes) {
    fileimage::CFileImageAnalyser image(bytes.data(), bytes.size());
    return table.Load(image);
}

// Entries keep their order, objects, captured pages, cursor and end;
// functions are found by signature, and one the new code file lacks loads as
// function 0.
TEST(DelegatePage, SurvivesSaveAndLoadByFunctionSignature) {
    SDelegateFixture f;
    CDelegatePage& page = f.NewDelegate();
    const int32_t local = f.EnterOuter();
    ASSERT_TRUE(page.Add(-1, 3));
    ASSERT_TRUE(page.Add(9, f.closure));
    ASSERT_TRUE(page.Add(-1, 1));
    page.SetCursor(1);
    page.SetEnd(2);
    f.table.AddRef(page.GetNumber());
    const std::vector<uint8_t> bytes = Save(f.table);

    // Another code file: other numbers, and H is gone.
    CHeapFixture g;
    g.AddFunction("Outer", {{"n", T(kTypeInt)}});
    g.AddFunction("C", {}, true);
    g.AddFunction("F");
    ASSERT_TRUE(Load(g.table, bytes));
    CDelegatePage* loaded = g.table.GetDelegatePage(page.GetNumber());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(EntriesOf(*loaded), (Entries{{-1, 0}, {9, 1}, {-1, 2}}));
    EXPECT_EQ(loaded->GetCapture(1), local);
    EXPECT_EQ(loaded->GetCursor(), 1);
    EXPECT_EQ(loaded->GetEnd(), 2);
    EXPECT_EQ(loaded->GetRefCount(), 2);
    EXPECT_EQ(g.RefCount(local), 2);  // counts come with their own records

    // In the same code file the image reads back to the same bytes.
    SDelegateFixture h;
    ASSERT_TRUE(Load(h.table, bytes));
    EXPECT_EQ(Save(h.table), bytes);
}

TEST(DelegatePage, AFunctionOutsideTheTableIsSavedWithoutSignature) {
    SDelegateFixture f;
    CDelegatePage& page = f.NewDelegate();
    ASSERT_TRUE(page.AddEntry(8, 77, -1));
    fileimage::CFileImageMaker record;
    ASSERT_TRUE(page.Save(record));
    fileimage::CFileImageMaker expected;
    for (int32_t word : {kPageDelegate, 1, 0, 0, 1, 8}) expected.WriteInt32(word);
    expected.WriteString("");
    expected.WriteInt32(-1);
    EXPECT_EQ(record.GetVector(), expected.GetVector());
}

// A delegate record in a heap image of one page: kind 5, count 1, cursor
// 0, end 0, then the entry count and whatever follows.
std::vector<uint8_t> DelegateImage(int32_t entryCount, const std::vector<uint8_t>& rest) {
    fileimage::CFileImageMaker image;
    for (int32_t word : {-1, 1, kPageDelegate, 1, 0, 0, entryCount}) image.WriteInt32(word);
    image.WriteBytes(rest.data(), static_cast<int64_t>(rest.size()));
    return image.GetVector();
}

std::vector<uint8_t> EntryRecord(int32_t object, const std::string& signature, int32_t capture) {
    fileimage::CFileImageMaker record;
    record.WriteInt32(object);
    record.WriteString(signature);
    record.WriteInt32(capture);
    return record.GetVector();
}

TEST(DelegatePage, HostileRecordsAreRefusedBeforeAnythingIsSized) {
    const std::vector<uint8_t> one = EntryRecord(-1, "", -1);
    // Long enough for an entry, but the signature runs to the end.
    std::vector<uint8_t> noTerminator = EntryRecord(-1, "F(int)ab", -1);
    noTerminator.resize(12);
    struct SCase {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const SCase cases[] = {
        {"entry count of INT32_MAX", DelegateImage(INT32_MAX, one)},
        {"entry count beyond the bytes", DelegateImage(2, one)},
        {"negative entry count", DelegateImage(-1, one)},
        {"signature without its 0 byte", DelegateImage(1, noTerminator)},
        {"entry without its captured page", DelegateImage(1, std::vector<uint8_t>(one.begin(), one.end() - 1))},
    };
    SDelegateFixture f;
    for (const SCase& c : cases) {
        EXPECT_FALSE(Load(f.table, c.bytes)) << c.name;
        EXPECT_EQ(f.table.GetEntryCount(), 0) << c.name;
    }

    // The smallest entries fit exactly; a cursor past the entries calls
    // nothing.
    std::vector<uint8_t> two = one;
    two.insert(two.end(), one.begin(), one.end());
    std::vector<uint8_t> bytes = DelegateImage(2, two);
    bytes[16] = 5;  // cursor
    bytes[20] = 9;  // end
    ASSERT_TRUE(Load(f.table, bytes));
    CDelegatePage* page = f.table.GetDelegatePage(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(EntriesOf(*page), (Entries{{-1, 0}, {-1, 0}}));
    int32_t object = 0;
    int32_t function = 0;
    int32_t capture = 0;
    EXPECT_FALSE(page->NextEntry(object, function, capture));
}

}  // namespace
