#include "vm/heap/function_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "vm/heap/heap_fixture.h"

namespace {

using namespace vant3vm;
using heaptest::CHeapFixture;
using heaptest::SMember;
using heaptest::Sub;
using heaptest::T;

std::vector<int32_t> Slots(const CPage& page) {
    std::vector<int32_t> slots;
    for (int32_t i = 0; i < page.GetSlotCount(); ++i) {
        int32_t value = 0;
        page.GetSlot(i, value);
        slots.push_back(value);
    }
    return slots;
}

// Argument words arrive reversed (word 0 is the last slot's). Pages passed by
// value are handed over; references and optional references that hold a
// value take a count. Page numbers: 0 is the string argument, 1 the page a
// reference names.
TEST(FuncPage, SetArgumentsStoresReversedWordsAndCountsReferences) {
    const SMember placeholder{"", T(kTypeVoid)};
    const vant3vm::CObjType optRef = Sub(kTypeOptional, T(kTypeRefInt));
    struct SCase {
        const char* name;
        std::vector<SMember> variables;
        std::vector<int32_t> words;
        std::vector<int32_t> slots;
        int32_t referencedCount;  // of page 1 afterwards
    };
    const SCase cases[] = {
        {"string, ref int", {{"s", T(kTypeString)}, {"r", T(kTypeRefInt)}, placeholder}, {3, 1, 0}, {0, 1, 3}, 2},
        {"numbers and pages by value",
         {{"n", T(kTypeInt)}, {"x", T(kTypeFloat)}, {"d", T(kTypeDelegate)}, {"a", Sub(kTypeArray, T(kTypeInt))}},
         {1, 1, 9, 4},
         {4, 9, 1, 1},
         1},
        {"optional string holding a value",
         {{"o", Sub(kTypeOptional, T(kTypeString))}, placeholder},
         {0, 0},
         {0, 0},
         1},
        {"optional ref holding a value", {{"o", optRef}, placeholder, placeholder}, {0, 2, 1}, {1, 2, 0}, 2},
        {"empty optional ref", {{"o", optRef}, placeholder, placeholder}, {1, 2, 1}, {1, 2, 1}, 1},
        {"fewer words than variables", {{"n", T(kTypeInt)}, {"m", T(kTypeInt)}}, {6}, {6, 0}, 1},
        {"more words than variables", {{"r", T(kTypeRefString)}}, {9, 1}, {1}, 2},
    };
    for (const SCase& c : cases) {
        CHeapFixture f;
        const int32_t fn = f.AddFunction("F", c.variables);
        ASSERT_EQ(f.table.CreateStringPage("argument"), 0);
        ASSERT_EQ(f.table.CreateStringPage("referenced"), 1);
        CFuncPage* page = f.table.GetFuncPage(f.table.CreateFuncPage(&f.file.functions[fn]));
        ASSERT_NE(page, nullptr) << c.name;
        EXPECT_TRUE(page->SetArguments(c.words.data(), static_cast<int32_t>(c.words.size()))) << c.name;
        EXPECT_EQ(Slots(*page), c.slots) << c.name;
        EXPECT_EQ(f.RefCount(0), 1) << c.name;
        EXPECT_EQ(f.RefCount(1), c.referencedCount) << c.name;
    }
}

// An optional parameter whose empty flag would lie before the first word
// (a three-slot optional reached at word 1) is stored as a plain word: the
// flag is never read from outside the words.
TEST(FuncPage, SetArgumentsNeverReadsAnEmptyFlagBeforeTheWords) {
    CHeapFixture f;
    const int32_t fn = f.AddFunction("F", {{"n", T(kTypeInt)},
                                           {"o", Sub(kTypeOptional, T(kTypeRefInt))},
                                           {"", T(kTypeVoid)},
                                           {"", T(kTypeVoid)}});
    const int32_t referenced = f.table.CreateStringPage("referenced");
    CFuncPage* page = f.table.GetFuncPage(f.table.CreateFuncPage(&f.file.functions[fn]));
    // The word before the three given would read as "holds a value".
    const int32_t buffer[] = {0, 4, referenced, 8};
    EXPECT_TRUE(page->SetArguments(buffer + 1, 3));
    EXPECT_EQ(Slots(*page), (std::vector<int32_t>{8, referenced, 4, 1}));
    EXPECT_EQ(f.RefCount(referenced), 1);
}

TEST(FuncPage, SetArgumentsRefusesWhatCannotBePassed) {
    CHeapFixture f;
    // A method reference has no initial value, so no call makes such a page.
    const int32_t fn = f.AddFunction("F", {{"m", T(kTypeMethod)}});
    CFuncPage page(f.table);
    page.SetFunction(&f.file.functions[fn]);
    const int32_t words[] = {1};
    EXPECT_FALSE(page.SetArguments(words, 1));

    CFuncPage detached(f.table);
    EXPECT_FALSE(detached.SetArguments(words, 1));
    EXPECT_FALSE(detached.Clear());
    EXPECT_EQ(detached.GetVariableType(0), nullptr);
}

TEST(FuncPage, ClearReleasesTheVariables) {
    CHeapFixture f;
    const int32_t fn = f.AddFunction("F", {{"s", T(kTypeString)}, {"r", T(kTypeRefString)}, {"n", T(kTypeInt)}});
    const int32_t number = f.table.CreateFuncPage(&f.file.functions[fn]);
    CFuncPage* page = f.table.GetFuncPage(number);
    EXPECT_EQ(page->GetVariableType(1)->code, kTypeRefString);
    EXPECT_EQ(page->GetVariableType(3), nullptr);
    EXPECT_EQ(page->GetVariableType(-1), nullptr);
    const int32_t owned = f.table.CreateStringPage("owned");
    const int32_t shared = f.table.CreateStringPage("shared");
    const int32_t words[] = {7, shared, owned};
    ASSERT_TRUE(page->SetArguments(words, 3));
    ASSERT_TRUE(f.table.Release(number));
    EXPECT_FALSE(f.table.Exists(owned));
    EXPECT_EQ(f.RefCount(shared), 1);
}

// Functions are named by signature, so a code file that orders them
// differently reads the record; one that lacks the function refuses it.
TEST(FuncPage, SurvivesSaveAndLoadByItsSignature) {
    CHeapFixture f;
    f.AddFunction("Other");
    const int32_t fn = f.AddFunction("F", {{"n", T(kTypeInt)}, {"s", T(kTypeString)}});
    const int32_t number = f.table.CreateFuncPage(&f.file.functions[fn]);
    CFuncPage* page = f.table.GetFuncPage(number);
    page->SetThisPage(3);
    page->SetParentPage(5);
    page->SetSlot(0, 11);
    fileimage::CFileImageMaker image;
    ASSERT_TRUE(f.table.Save(image));

    CHeapFixture g;
    g.AddFunction("F", {{"n", T(kTypeInt)}, {"s", T(kTypeString)}});
    fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
    ASSERT_TRUE(g.table.Load(reader));
    const CFuncPage* loaded = g.table.GetFuncPage(number);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetFunction(), &g.file.functions[0]);
    EXPECT_EQ(loaded->GetThisPage(), 3);
    EXPECT_EQ(loaded->GetParentPage(), 5);
    EXPECT_EQ(Slots(*loaded), (std::vector<int32_t>{11, -1}));
    fileimage::CFileImageMaker again;
    ASSERT_TRUE(g.table.Save(again));
    EXPECT_EQ(again.GetVector(), image.GetVector());

    CHeapFixture h;
    h.AddFunction("Other");
    h.AddFunction("G", {{"n", T(kTypeInt)}, {"s", T(kTypeString)}});
    fileimage::CFileImageAnalyser refused(image.GetData(), image.GetSize());
    EXPECT_FALSE(h.table.Load(refused));
}

// A page without function writes an empty signature and reads back without.
TEST(FuncPage, APageWithoutFunctionRoundTrips) {
    CHeapFixture f;
    CFuncPage page(f.table);
    page.SetThisPage(2);
    fileimage::CFileImageMaker record;
    ASSERT_TRUE(page.Save(record));
    fileimage::CFileImageMaker expected;
    for (int32_t word : {kPageFunction, 1}) expected.WriteInt32(word);
    expected.WriteString("");
    for (int32_t word : {2, -1, 0}) expected.WriteInt32(word);
    ASSERT_EQ(record.GetVector(), expected.GetVector());

    CFuncPage loaded(f.table);
    fileimage::CFileImageAnalyser reader(record.GetData() + 4, record.GetSize() - 4);
    ASSERT_TRUE(loaded.Load(reader));
    EXPECT_EQ(loaded.GetFunction(), nullptr);
    EXPECT_EQ(loaded.GetThisPage(), 2);
    EXPECT_EQ(reader.GetRemaining(), 0u);
}

}  // namespace
