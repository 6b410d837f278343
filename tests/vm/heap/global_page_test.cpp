/*
 * Drives the page of global variables mostly through its IVMGlobal view and compares the results
 * with the raw slots. SetUp lays out eight variables, and the tests read slots back with Slot to
 * see whether a call changed a word, the page behind it or nothing. The notice capture counts
 * error messages, which tells a silent refusal from a reported one. The image test stands apart
 * with two fixtures of its own, one to save and one to load.
 */
#include "vm/heap/global_page.h"

#include <gtest/gtest.h>

#include "foundation/fileimage.h"
#include "foundation/messages.h"
#include "vm/heap/array_page.h"
#include "vm/heap/heap_fixture.h"
#include "vm/heap/string_page.h"
#include "vm/heap/struct_page.h"

namespace {

using namespace vant3vm;
using heaptest::CHeapFixture;
using heaptest::Sub;
using heaptest::T;

// The globals' variables with a page behind every page-holding one, the way
// the machine sets them up.
class GlobalPage : public ::testing::Test {
protected:
    void SetUp() override {
        const int32_t s = f.AddStruct("S", {{"n", T(kTypeInt)}});
        f.SetGlobals({{"g", T(kTypeInt)},
                      {"x", T(kTypeFloat)},
                      {"h", T(kTypeString)},
                      {"node", T(kTypeStruct, s)},
                      {"list", Sub(kTypeArray, T(kTypeInt))},
                      {"d", T(kTypeDelegate)},
                      {"r", T(kTypeRefInt)},
                      {"", T(kTypeVoid)}});
        m_number = f.table.CreateGlobalPage();
        page = f.table.GetGlobalPage(m_number);
        page->SetVariableList(&f.file.globals);
        // The slots have to exist before the SetSlot calls below can put page numbers into them.
        ASSERT_TRUE(InitPageVariables(page->GetBuffer(), f.file.globals, f.table));
        page->SetSlot(2, f.table.CreateStringPage("hello"));
        page->SetSlot(3, f.table.CreateStructPage(s, false));
        page->SetSlot(4, f.table.CreateArrayPage(T(kTypeInt)));
        page->SetSlot(5, f.table.CreateDelegatePage());
        view = page;
    }
    // The -1 left by a failed read looks like a slot that names no page, so the read itself is
    // checked too.
    int32_t Slot(int32_t i) const {
        int32_t value = -1;
        EXPECT_TRUE(page->GetSlot(i, value));
        return value;
    }

    // Declared first, so it is built before the heap fixture and destroyed after it, and covers
    // the fixture's whole life.
    heaptest::CNoticeCapture notices;
    CHeapFixture f;
    CGlobalPage* page = nullptr;
    IVMGlobal* view = nullptr;
    int32_t m_number = -1;
};

TEST_F(GlobalPage, GetGivesTheWordOrTheViewByType) {
    EXPECT_EQ(view->GetCount(), 8);
    EXPECT_STREQ(view->GetName(2), "h");
    EXPECT_EQ(view->GetTypeCode(6), kTypeRefInt);

    auto* g = static_cast<int32_t*>(view->Get(0));
    ASSERT_NE(g, nullptr);
    *g = 42;
    // Get hands out the address of the slot itself, so a write through the pointer shows in the
    // page.
    EXPECT_EQ(Slot(0), 42);
    EXPECT_EQ(view->Get(1), static_cast<void*>(page->GetSlots() + 1));

    auto* h = static_cast<IString*>(view->Get(2));
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->GetString(), "hello");
    // The cast to the interface comes before the one to void*: a base's address may differ from
    // the page's, and callers cast the void* back to the interface.
    EXPECT_EQ(view->Get(3), static_cast<void*>(static_cast<IVMStruct*>(f.table.GetStructPage(Slot(3)))));
    EXPECT_EQ(view->Get(4), static_cast<void*>(static_cast<IVMArray*>(f.table.GetArrayPage(Slot(4)))));
    // Delegates, references and placeholders have no view.
    for (int32_t i : {5, 6, 7}) EXPECT_EQ(view->Get(i), nullptr) << i;

    // A slot naming no page, or a page of another kind, gives null.
    page->SetSlot(2, -1);
    EXPECT_EQ(view->Get(2), nullptr);
    // The number names a live page, but a struct's, so the lookup as a string page fails.
    page->SetSlot(2, Slot(3));
    EXPECT_EQ(view->Get(2), nullptr);
    EXPECT_EQ(notices.Total(), 0);
}

TEST_F(GlobalPage, SetWritesWordsAndTextsButNotStructsOrArrays) {
    const int32_t word = 7;
    EXPECT_TRUE(view->Set(0, &word));
    EXPECT_EQ(Slot(0), 7);
    const float x = 1.5f;
    EXPECT_TRUE(view->Set(1, &x));
    EXPECT_EQ(*static_cast<float*>(view->Get(1)), 1.5f);

    const int32_t text = Slot(2);
    EXPECT_TRUE(view->Set(2, "a longer text"));
    // The text is replaced inside the existing page, so the slot keeps its number.
    EXPECT_EQ(Slot(2), text);
    EXPECT_EQ(f.Text(text), "a longer text");

    // Any other type takes the word as it is, without counting.
    const int32_t delegate = Slot(5);
    const int32_t other = f.table.CreateDelegatePage();
    EXPECT_TRUE(view->Set(5, &other));
    EXPECT_EQ(Slot(5), other);
    // Both counts stay at 1: the new page gains none for the slot and the old one loses none, so
    // settling them is left to the caller.
    EXPECT_EQ(f.RefCount(other), 1);
    EXPECT_EQ(f.RefCount(delegate), 1);
    EXPECT_EQ(notices.Total(), 0);

    const int32_t node = Slot(3);
    const int32_t list = Slot(4);
    EXPECT_FALSE(view->Set(3, &word));
    EXPECT_FALSE(view->Set(4, &word));
    EXPECT_EQ(Slot(3), node);
    EXPECT_EQ(Slot(4), list);
    EXPECT_EQ(notices.Count(messages::Id::GlobalPageCannotSet), 2);
    EXPECT_EQ(notices.Total(), 2);

    // A string global whose slot names no string page cannot take a text.
    page->SetSlot(2, -1);
    EXPECT_FALSE(view->Set(2, "x"));
}

TEST_F(GlobalPage, IndexesOutsideTheListAreReported) {
    const int32_t word = 1;
    for (int32_t i : {-1, 8}) {
        EXPECT_EQ(view->GetName(i), nullptr) << i;
        EXPECT_EQ(view->GetTypeCode(i), -1) << i;
        EXPECT_EQ(view->Get(i), nullptr) << i;
        EXPECT_FALSE(view->Set(i, &word)) << i;
        EXPECT_EQ(page->GetVariableType(i), nullptr) << i;
    }
    // Two indexes times four reporting calls make 8; GetVariableType returns null without a
    // notice.
    EXPECT_EQ(notices.Count(messages::Id::GlobalPageOutOfRange), 8);
    EXPECT_EQ(notices.Total(), 8);

    // Without its list the page knows no variable at all.
    page->SetVariableList(nullptr);
    // The count comes from the slots, so it outlives the list.
    EXPECT_EQ(view->GetCount(), 8);
    EXPECT_EQ(view->GetName(0), nullptr);
    EXPECT_EQ(notices.Count(messages::Id::GlobalPageOutOfRange), 9);
    EXPECT_EQ(notices.Total(), 9);
}

TEST_F(GlobalPage, ClearReleasesTheGlobalsOnce) {
    const int32_t text = Slot(2);
    const int32_t node = Slot(3);
    // The second reference keeps the text alive through the first Clear: 2 falls to 1, and a
    // repeated release would show as 0. The struct, held once, goes at once.
    ASSERT_TRUE(f.table.AddRef(text));
    EXPECT_TRUE(page->Clear());
    EXPECT_EQ(f.table.GetGlobalPageNumber(), -1);
    EXPECT_EQ(f.RefCount(text), 1);
    EXPECT_FALSE(f.table.Exists(node));
    // The second clear finds no global page number and does nothing.
    EXPECT_TRUE(page->Clear());
    EXPECT_EQ(f.RefCount(text), 1);
}

// The list's types tell which slots hold page numbers, so without it Clear fails and keeps the
// global page number.
TEST_F(GlobalPage, ClearWithoutTheListFails) {
    page->SetVariableList(nullptr);
    EXPECT_FALSE(page->Clear());
    EXPECT_EQ(f.table.GetGlobalPageNumber(), m_number);
}

// The record carries the slots; the table gives the list back after a load.
TEST(GlobalPageImage, SurvivesSaveAndLoadWithItsList) {
    CHeapFixture f;
    f.SetGlobals({{"g", T(kTypeInt)}, {"h", T(kTypeString)}});
    const int32_t number = f.table.CreateGlobalPage();
    CGlobalPage* page = f.table.GetGlobalPage(number);
    page->SetVariableList(&f.file.globals);
    ASSERT_TRUE(InitPageVariables(page->GetBuffer(), f.file.globals, f.table));
    page->SetSlot(0, 5);
    page->SetSlot(1, f.table.CreateStringPage("hello"));
    // Raises the count to 2, so the check after the load cannot pass with the 1 a new page starts
    // with.
    ASSERT_TRUE(f.table.AddRef(number));
    fileimage::CFileImageMaker image;
    ASSERT_TRUE(f.table.Save(image));

    // Constructing g makes its code file the current one, so the loaded page must point at g's
    // list, not f's.
    CHeapFixture g;
    g.SetGlobals({{"g", T(kTypeInt)}, {"h", T(kTypeString)}});
    fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
    ASSERT_TRUE(g.table.Load(reader));
    CGlobalPage* loaded = g.table.GetGlobalPage(number);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(g.table.GetGlobalPageNumber(), number);
    EXPECT_EQ(loaded->GetRefCount(), 2);
    EXPECT_EQ(loaded->GetVariableList(), &g.file.globals);
    IVMGlobal* view = loaded;
    EXPECT_EQ(*static_cast<int32_t*>(view->Get(0)), 5);
    EXPECT_STREQ(static_cast<IString*>(view->Get(1))->GetString(), "hello");
    fileimage::CFileImageMaker again;
    ASSERT_TRUE(g.table.Save(again));
    EXPECT_EQ(again.GetVector(), image.GetVector());
}

}  // namespace
