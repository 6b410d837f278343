// The analysis model's views of the machine over a heap built from tables:
// names, types and value texts, the audit and the reference search, and the
// images the tool link sends, byte for byte.
#include "debugger/host/model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "debugger/debugfile/debug_file.h"
#include "debugger/debugfile/fake_vm_views.h"
#include "debugger/host/model_images.h"
#include "foundation/fileimage.h"
#include "foundation/main_system.h"
#include "support/fake_main_system.h"
#include "tools/debuginfo/debug_info_writer.h"

namespace {

using debuggertest::CFakeVM;
using debuggertest::Type;
using testsupport::Cp;
using zelkanalysis::CModel;

// An image written by hand: little-endian words, bytes, 0-terminated texts.
class CBytes {
public:
    CBytes& I32(int32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    CBytes& U8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    CBytes& Str(const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        return *this;
    }
    std::vector<uint8_t> bytes;
};

// A model bound to a fake machine through the main system's machine service.
class CModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        debuginfotools::SDebugInfo info;
        info.files = {{"main.jaf", "", {-1, 40, 60}, std::nullopt, {}}};
        const std::vector<uint8_t> bytes = debuginfotools::MakeDebugInfoFile(info);
        ASSERT_TRUE(debugFile.LoadFromMemory(bytes.data(), bytes.size()));

        vm.functions = {{"main", {{"k", Type(10)}}}, {"S@run", {{"p", Type(12)}}}};
        vm.structs = {{"S", {{"a", Type(10)}, {"b", Type(10)}}}};
        vm.globals = {{"n", Type(10)},     {"s", Type(12)},           {"r", Type(18)},
                      {"<void>", Type(0)}, {"arr", Type(79, "", {Type(10)})}, {"obj", Type(13, "S")},
                      {"d", Type(63)}};
        global = vm.AddPage(0, {});
        text = vm.AddStringPage("hi");
        array = vm.AddArrayPage(Type(10), {10, 20});
        delegate = vm.AddDelegatePage({4, 0, 4});
        object = vm.AddStructPage(0, {5, 6});
        mainPage = vm.AddFunctionPage(0, {9});
        methodPage = vm.AddFunctionPage(1, {text}, object);
        vm.pages[static_cast<size_t>(global)].memory.bytes =
            debuggertest::WordBytes({7, text, object, 1, array, object, delegate});
        vm.globalPage = global;
        vm.frames = {methodPage, mainPage};
        vm.returns = {-1, 50};
        vm.structStack = {object};
        vm.pages[static_cast<size_t>(object)].refCount = 3;

        system.Register(kIID_IVM, static_cast<IVM*>(&vm));
        mainsystem::SetMainSystem(&system);
        model = std::make_unique<CModel>(&debugFile, "\\nowhere\\BreakPointFile.txt");
        ASSERT_TRUE(model->Bind());
        model->GetCallFrames().Rebuild();
    }
    void TearDown() override { mainsystem::SetMainSystem(nullptr); }

    debugfile::CDebugFile debugFile;
    CFakeVM vm;
    testsupport::CFakeMainSystem system;
    std::unique_ptr<CModel> model;
    int32_t global = -1, text = -1, array = -1, delegate = -1, object = -1, mainPage = -1, methodPage = -1;
};

TEST_F(CModelTest, BindNeedsAllThreeViews) {
    vm.offerViews = false;
    CModel other(&debugFile, "");
    EXPECT_FALSE(other.Bind());
    mainsystem::SetMainSystem(nullptr);
    EXPECT_FALSE(other.Bind());
}

TEST_F(CModelTest, TypeNames) {
    struct SCase {
        debugfile::CObjectType type;
        const char* name;
    };
    const SCase cases[] = {
        {Type(0), "void"},
        {Type(10), "int"},
        {Type(13, "S"), "S"},
        {Type(100, "S"), "S"},
        {Type(21, "S"), "ref S"},
        {Type(20), "ref string"},
        {Type(63, "D"), "delegate"},
        {Type(79, "", {Type(10)}), "array<int>"},
        {Type(80, "", {Type(13, "S")}), "ref array<S>"},
        {Type(82, "", {Type(10)}), "int&"},
        {Type(86, "", {Type(11)}), "float?"},
        {Type(87, "", {Type(47)}), "ref bool?"},
        {Type(89, "I"), "ref I"},
        {Type(92, "E"), "enum"},
        {Type(79), "array<???" ">"},
        {Type(7), "???"},
    };
    for (const SCase& c : cases) EXPECT_EQ(model->TypeName(&c.type), c.name) << c.name;
    EXPECT_EQ(model->TypeName(nullptr), "???");
}

TEST_F(CModelTest, PageTypeNamesAndSlots) {
    vm.functions[1].hasName = false;
    vm.structs.push_back({"", {}, false});
    const int32_t unnamed = vm.AddStructPage(1, {});
    const int32_t odd = vm.AddPage(9, {});
    struct SCase {
        int32_t page;
        std::string name;
        int32_t slots;
    };
    const SCase cases[] = {
        {global, Cp("グローバル页"), 7},
        {mainPage, "main()", 1},
        {methodPage, Cp("函数"), 1},
        {text, "\"hi\"", 0},
        {array, "array<int>", 2},
        {object, "S", 2},
        {unnamed, Cp("構造体"), 0},
        {delegate, "delegate", 1},
        {-1, "(empty)", 0},
        {odd, "???", 0},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(model->PageTypeName(c.page), c.name) << c.page;
        EXPECT_EQ(model->SlotCount(c.page), c.slots) << c.page;
    }
    EXPECT_EQ(model->SlotName(array, 1), "[1]");
    EXPECT_EQ(model->SlotName(object, 1), "b");
    EXPECT_EQ(model->SlotTypeName(array, 0), "int");
    EXPECT_EQ(model->SlotTypeCode(delegate, 0), -1);
    EXPECT_EQ(model->StructNameOfPage(object), "S");
    EXPECT_EQ(model->StructNameOfPage(text), "struct");

    std::string value;
    ASSERT_TRUE(model->SlotValueText(global, 1, value));
    EXPECT_EQ(value, "hi");
    ASSERT_TRUE(model->SlotValueText(global, 5, value));
    EXPECT_EQ(value, "<      4>");
    EXPECT_FALSE(model->SlotValueText(global, 7, value));
    // A string slot names a page but is no object slot; a struct slot is.
    EXPECT_FALSE(model->IsObjectSlot(global, 1));
    EXPECT_TRUE(model->IsObjectSlot(global, 5));
    EXPECT_TRUE(model->SetSlotValue(global, 0, 8));
    EXPECT_EQ(vm.Word(global, 0), 8);
    EXPECT_FALSE(model->SetSlotValue(global, 7, 8));
    ASSERT_TRUE(model->DelegateEntryText(delegate, 0, value));
    EXPECT_EQ(value, "     4 <main> (4)");
    EXPECT_FALSE(model->DelegateEntryText(delegate, 1, value));

    const debugfile::CObjectType floatType = Type(11);
    EXPECT_EQ(model->ValueText(&floatType, debuggertest::FloatBits(0.5f)), "0.50000");
    const debugfile::CObjectType optionalBool = Type(86, "", {Type(47)});
    EXPECT_EQ(model->ValueText(&optionalBool, 2), "true");
    EXPECT_EQ(model->ValueText(nullptr, 12), "<     12>");
}

TEST(FunctionDisplayName, MethodsConstructorsAndPlainNames) {
    struct SCase {
        const char* raw;
        const char* shown;
    };
    const SCase cases[] = {
        {"C@0", "C::C"},
        {"C@1", "C::~C"},
        {"C@2", "C::!C"},
        {"C@run", "C::run"},
        {"plain", "plain"},
        {"ns:C@0(ignored)", "ns:C::C"},
        {"\x81@x@1", "\x81@x::~\x81@x"},
        {"", ""},
    };
    for (const SCase& c : cases) EXPECT_EQ(zelkanalysis::FunctionDisplayName(c.raw), c.shown) << c.raw;
}

TEST_F(CModelTest, CallFramesRunFromTheOutermostCall) {
    const auto& frames = model->GetCallFrames().GetFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].localPage, mainPage);
    EXPECT_EQ(frames[0].rawName, "main");
    EXPECT_EQ(frames[1].localPage, methodPage);
    EXPECT_EQ(frames[1].thisPage, object);
    EXPECT_EQ(frames[1].displayName, "S::run");
    vm.frames.clear();
    model->GetCallFrames().Rebuild();
    EXPECT_TRUE(model->GetCallFrames().GetFrames().empty());
}

TEST_F(CModelTest, TheAuditCountsEachPageOnceThroughCycles) {
    // obj and a second struct refer to each other.
    vm.structs.push_back({"Link", {{"other", Type(13, "S")}}});
    vm.structs[0].members.push_back({"back", Type(13, "Link")});
    const int32_t link = vm.AddStructPage(1, {object});
    vm.pages[static_cast<size_t>(object)].memory.bytes = debuggertest::WordBytes({5, 6, link});
    // obj: the globals r and obj, the link, the delegate's entry and the
    // struct-page stack; the method's local page names only the string.
    vm.pages[static_cast<size_t>(object)].refCount = 5;
    vm.pages[static_cast<size_t>(text)].refCount = 2;
    vm.pages[static_cast<size_t>(delegate)].refCount = 1;
    std::vector<zelkanalysis::SReferenceMismatch> mismatches;
    EXPECT_TRUE(model->AuditReferences(mismatches));
    for (const auto& m : mismatches) ADD_FAILURE() << m.page << " counted " << m.counted;

    vm.pages[static_cast<size_t>(link)].refCount = 4;
    EXPECT_FALSE(model->AuditReferences(mismatches));
    ASSERT_EQ(mismatches.size(), 1u);
    EXPECT_EQ(mismatches[0].page, link);
    EXPECT_EQ(mismatches[0].counted, 1);

    // A struct page whose data is not four bytes a member fails the audit.
    vm.pages[static_cast<size_t>(link)].memory.bytes = debuggertest::WordBytes({object, 0});
    EXPECT_FALSE(model->AuditReferences(mismatches));
    EXPECT_TRUE(mismatches.empty());
}

TEST_F(CModelTest, TheAuditWalksALongChainWithoutRecursing) {
    vm.structs.push_back({"Node", {{"next", Type(13, "Node")}}});
    const int32_t node = static_cast<int32_t>(vm.structs.size()) - 1;
    int32_t next = -1;
    for (int i = 0; i < 200000; ++i) next = vm.AddStructPage(node, {next});
    vm.globals.push_back({"head", Type(13, "Node")});
    std::vector<int32_t> words = {7, text, object, 1, array, object, delegate, next};
    vm.pages[static_cast<size_t>(global)].memory.bytes = debuggertest::WordBytes(words);
    vm.pages[static_cast<size_t>(object)].refCount = 4;
    vm.pages[static_cast<size_t>(text)].refCount = 2;
    std::vector<zelkanalysis::SReferenceMismatch> mismatches;
    EXPECT_TRUE(model->AuditReferences(mismatches));
}

TEST_F(CModelTest, ReferenceSearchHitsInOrder) {
    std::vector<zelkanalysis::SReferenceHit> hits;
    ASSERT_TRUE(model->FindReferences(object, hits));
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].page, global);
    EXPECT_EQ(hits[0].slot, 2);  // r, a ref int into obj
    EXPECT_EQ(hits[0].slotName, "r");
    EXPECT_EQ(hits[1].slot, 5);
    EXPECT_EQ(hits[1].kind, CModel::kGlobalPage);
    EXPECT_EQ(hits[2].kind, CModel::kStructPage);
    EXPECT_EQ(hits[2].page, object);
    EXPECT_EQ(hits[2].pageTypeName, "S");
    ASSERT_TRUE(model->FindReferences(text, hits));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[1].page, methodPage);
    EXPECT_EQ(hits[1].slotName, "p");
}

// An array of millions of slots naming one page, which a resume image of
// 1 MB holds, made a hit for each: the search keeps as many as the budget's
// parts, in order, then one hit for the rest, and ends.
TEST_F(CModelTest, AReferenceSearchHoldsItsHitsUpToTheCapThenOneForTheRest) {
    // Three hits on obj: two globals, then the struct-page stack.
    for (const int64_t cap : {3, 2, 1}) {
        SCOPED_TRACE(cap);
        zelkanalysis::CReadBudget budget(&vm, cap, 100);
        std::vector<zelkanalysis::SReferenceHit> hits;
        ASSERT_TRUE(model->FindReferences(object, hits, &budget));
        const bool cut = cap < 3;
        ASSERT_EQ(hits.size(), static_cast<size_t>(cap) + (cut ? 1 : 0));
        EXPECT_EQ(hits[0].slot, 2);
        const zelkanalysis::SReferenceHit& last = hits.back();
        EXPECT_EQ(last.pageTypeName, cut ? "{...}" : "S");
        EXPECT_EQ(last.page, cut ? -1 : object);
        EXPECT_EQ(last.slot, cut ? -1 : 0);
    }
}

// ---- images

TEST_F(CModelTest, ElementRecordWithASecondWord) {
    fileimage::CFileImageMaker image;
    ASSERT_TRUE(zelkanalysis::WriteElementRecord(*model, image, global, 2));
    const CBytes expected = CBytes()
                                .I32(18).Str("ref int").Str("r").I32(object).Str("<      4>")
                                .I32(3).I32(1).I32(global).I32(2)
                                .I32(1).I32(1).Str("<      1>");
    EXPECT_EQ(image.GetVector(), expected.bytes);

    fileimage::CFileImageMaker plain;
    ASSERT_TRUE(zelkanalysis::WriteElementRecord(*model, plain, global, 0));
    EXPECT_EQ(plain.GetVector(),
              CBytes().I32(10).Str("int").Str("n").I32(7).Str("7").I32(0).I32(0).I32(global).I32(0)
                  .I32(0).I32(0).Str("").bytes);
    fileimage::CFileImageMaker none;
    EXPECT_FALSE(zelkanalysis::WriteElementRecord(*model, none, global, 7));
    EXPECT_FALSE(zelkanalysis::WriteElementRecord(*model, none, -1, 0));
}

// A script's heap holds each text in one place; an image can name one text
// from every slot. The texts of one view are copied up to what the heap
// holds and a slack of 1 MiB, the rest cut with "..."; texts held once show
// whole, however many.
TEST_F(CModelTest, AViewCopiesNoMoreTextThanTheHeapHoldsAndItsSlack) {
    constexpr size_t kText = 64 << 10;
    constexpr int32_t kSlots = 24;  // 1.5 MiB of text, past the slack
    vm.structs.push_back({"T", std::vector<debuggertest::SFakeVariable>(kSlots, {"t", Type(12)})});
    const auto countText = [](const std::vector<uint8_t>& bytes) {
        return static_cast<int64_t>(std::count(bytes.begin(), bytes.end(), uint8_t{'q'}));
    };
    const auto cuts = [](const std::vector<uint8_t>& bytes) {
        const std::string image(bytes.begin(), bytes.end());
        int64_t found = 0;
        for (size_t at = image.find("q...", 0); at != std::string::npos; at = image.find("q...", at + 1)) ++found;
        return found;
    };
    // The shared text first: the texts held once would add to its heap.
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "one text in every slot" : "texts held once");
        std::vector<int32_t> slots;
        const int32_t one = vm.AddStringPage(std::string(kText - 1, 'q'));
        for (int32_t i = 0; i < kSlots; ++i)
            slots.push_back(shared ? one : vm.AddStringPage(std::string(kText - 1, 'q')));
        const int32_t texts = vm.AddArrayPage(Type(12), slots);
        const int32_t record = vm.AddStructPage(1, slots);
        const int64_t budget = zelkanalysis::CReadBudget::kSlackText + vm.HeapBytes();
        const int64_t all = int64_t{kSlots} * static_cast<int64_t>(kText - 1);
        const int64_t expected = shared ? budget : all;
        if (shared) ASSERT_LT(budget, all);

        zelkanalysis::SResolvedPage at;
        for (const int32_t page : {texts, record}) {
            fileimage::CFileImageMaker image;
            ASSERT_TRUE(zelkanalysis::WritePageContent(*model, image, page, -1, at));
            EXPECT_EQ(countText(image.GetVector()), expected) << page;
            EXPECT_EQ(cuts(image.GetVector()), shared ? 1 : 0) << page;
        }
        // The slot list: element records into one image share a budget.
        fileimage::CFileImageMaker list;
        zelkanalysis::CReadBudget budgetOfTheList(&vm);
        for (int32_t i = 0; i < kSlots; ++i)
            ASSERT_TRUE(zelkanalysis::WriteElementRecord(*model, list, record, i, &budgetOfTheList));
        EXPECT_EQ(countText(list.GetVector()), expected);
    }
}

TEST_F(CModelTest, PageContentOfEveryKind) {
    const auto content = [&](int32_t page, int32_t slot, zelkanalysis::SResolvedPage& resolved) {
        fileimage::CFileImageMaker image;
        if (!zelkanalysis::WritePageContent(*model, image, page, slot, resolved)) return std::vector<uint8_t>{99};
        return image.GetVector();
    };
    zelkanalysis::SResolvedPage at;
    // Kind 0: no page name, and every slot with its type and name.
    CBytes globals;
    globals.I32(0).I32(7);
    const struct {
        const char* type;
        const char* name;
        int32_t word;
        const char* text;
        bool reference;
        int32_t refCount;
    } slots[] = {{"int", "n", 7, "7", false, 0},          {"string", "s", text, "hi", true, 1},
                 {"ref int", "r", object, "<      4>", true, 3}, {"void", "<void>", 1, "<      1>", false, 0},
                 {"array<int>", "arr", array, "<      2>", true, 1}, {"S", "obj", object, "<      4>", true, 3},
                 {"delegate", "d", delegate, "<      3>", true, 1}};
    for (int32_t i = 0; i < 7; ++i) {
        globals.Str(slots[i].type).Str(slots[i].name).I32(slots[i].word).Str(slots[i].text);
        globals.U8(slots[i].reference ? 1 : 0).I32(slots[i].refCount).I32(global).I32(i);
    }
    EXPECT_EQ(content(global, -1, at), globals.bytes);
    EXPECT_EQ(at.page, global);

    // Kind 1 through -2 (the running call) and -3 (frame 0 is the outermost call).
    const std::vector<uint8_t> method =
        CBytes().I32(1).I32(1).Str(Cp("函数")).Str("string").Str("p").I32(text).Str("hi").U8(1).I32(1).I32(methodPage)
            .I32(0).bytes;
    vm.functions[1].hasName = false;
    EXPECT_EQ(content(-2, -1, at), method);
    EXPECT_EQ(at.page, methodPage);
    EXPECT_EQ(content(-3, 1, at), method);
    EXPECT_EQ(content(-3, 0, at),
              CBytes().I32(1).I32(1).Str("main()").Str("int").Str("k").I32(9).Str("9").U8(0).I32(0).I32(mainPage)
                  .I32(0).bytes);
    EXPECT_EQ(content(-3, 2, at), std::vector<uint8_t>{99});  // the bottom of the stack: no page
    EXPECT_EQ(content(-3, 3, at), std::vector<uint8_t>{99});
    EXPECT_EQ(content(-3, -1, at), std::vector<uint8_t>{99});

    // Kind 2, reached through the slot that names it.
    EXPECT_EQ(content(-2, 0, at), CBytes().I32(2).Str("hi").bytes);
    EXPECT_EQ(at.page, text);
    EXPECT_EQ(at.slot, -1);
    // Kind 3: no type or name per slot.
    EXPECT_EQ(content(array, -1, at),
              CBytes().I32(3).I32(2).Str("array<int>").I32(10).Str("10").U8(0).I32(0).I32(array).I32(0)
                  .I32(20).Str("20").U8(0).I32(0).I32(array).I32(1).bytes);
    // Kind 4.
    EXPECT_EQ(content(global, 5, at),
              CBytes().I32(4).I32(2).Str("S").Str("int").Str("a").I32(5).Str("5").U8(0).I32(0).I32(object).I32(0)
                  .Str("int").Str("b").I32(6).Str("6").U8(0).I32(0).I32(object).I32(1).bytes);
    // Kind 5.
    EXPECT_EQ(content(delegate, -1, at), CBytes().I32(5).I32(1).Str("     4 <main> (4)").I32(4).I32(3).bytes);
    // Out of the table, and a slot beyond the page.
    EXPECT_EQ(content(77, -1, at), std::vector<uint8_t>{99});
    EXPECT_EQ(content(global, 7, at), std::vector<uint8_t>{99});
}

// A resume image of 1 MB can hold one array of millions of slots or one
// text of many MiB. A page image holds its records up to the view's cap of
// parts, then one record for the rest, and a text up to its cap of bytes;
// at the caps the image is the whole one.
TEST_F(CModelTest, APageImageHoldsItsRecordsAndTextUpToTheCapsThenAMarker) {
    const CBytes arrayHead = CBytes().I32(3).I32(2).Str("array<int>");
    const CBytes structHead = CBytes().I32(4).I32(2).Str("S");
    const std::vector<uint8_t> arrayFirst = CBytes().I32(10).Str("10").U8(0).I32(0).I32(array).I32(0).bytes;
    const std::vector<uint8_t> arraySecond = CBytes().I32(20).Str("20").U8(0).I32(0).I32(array).I32(1).bytes;
    const std::vector<uint8_t> structFirst =
        CBytes().Str("int").Str("a").I32(5).Str("5").U8(0).I32(0).I32(object).I32(0).bytes;
    const std::vector<uint8_t> structSecond =
        CBytes().Str("int").Str("b").I32(6).Str("6").U8(0).I32(0).I32(object).I32(1).bytes;
    const auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> all;
        for (const std::vector<uint8_t>& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct SCase {
        const char* what;
        int32_t page;
        int64_t parts;
        int64_t text;
        std::vector<uint8_t> image;
    };
    const SCase cases[] = {
        {"array at the cap", array, 2, 100, join({arrayHead.bytes, arrayFirst, arraySecond})},
        {"array one past", array, 1, 100,
         join({arrayHead.bytes, arrayFirst, CBytes().I32(-1).Str("{...}").U8(0).I32(0).I32(array).I32(-1).bytes})},
        {"struct at the cap", object, 2, 100, join({structHead.bytes, structFirst, structSecond})},
        {"struct one past", object, 1, 100,
         join({structHead.bytes, structFirst,
               CBytes().Str("").Str("").I32(-1).Str("{...}").U8(0).I32(0).I32(object).I32(-1).bytes})},
        {"delegate at the cap", delegate, 1, 100, CBytes().I32(5).I32(1).Str("     4 <main> (4)").I32(4).I32(3).bytes},
        {"delegate one past", delegate, 0, 100, CBytes().I32(5).I32(1).Str("{...}").I32(-1).I32(-1).bytes},
        {"text at the cap", text, 0, 2, CBytes().I32(2).Str("hi").bytes},
        {"text one past", text, 0, 1, CBytes().I32(2).Str("h...").bytes},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        zelkanalysis::CReadBudget budget(&vm, c.parts, c.text);
        fileimage::CFileImageMaker image;
        zelkanalysis::SResolvedPage at;
        ASSERT_TRUE(zelkanalysis::WritePageContent(*model, image, c.page, -1, at, &budget));
        EXPECT_EQ(image.GetVector(), c.image);
    }

    // Without a budget given, the image takes the fixed caps whatever the
    // heap holds: the page list names a string page by its text.
    const std::string longText(static_cast<size_t>(zelkanalysis::CReadBudget::kMaxText) + 1, 'q');
    const int32_t page = vm.AddStringPage(longText);
    fileimage::CFileImageMaker list;
    zelkanalysis::WritePageList(*model, list);
    const std::string listed(list.GetVector().begin(), list.GetVector().end());
    // The list's texts share the cap: "hi" of the fixture's text page first.
    const std::string cut = "\"" + longText.substr(3) + "\"...";
    EXPECT_NE(listed.find(cut), std::string::npos) << page;
    EXPECT_EQ(listed.find(longText), std::string::npos);
}

TEST_F(CModelTest, PageListAndCallStack) {
    fileimage::CFileImageMaker list;
    zelkanalysis::WritePageList(*model, list);
    vm.pages.resize(vm.pages.size());  // no page added
    CBytes expected;
    expected.I32(7);
    expected.I32(0).Str(Cp("グローバル页")).I32(1).I32(28);
    expected.I32(2).Str("\"hi\"").I32(1).I32(3);
    expected.I32(3).Str("array<int>").I32(1).I32(8);
    expected.I32(5).Str("delegate").I32(1).I32(12);
    expected.I32(4).Str("S").I32(3).I32(8);
    expected.I32(1).Str("main()").I32(1).I32(4);
    expected.I32(1).Str("S@run()").I32(1).I32(4);
    EXPECT_EQ(list.GetVector(), expected.bytes);

    fileimage::CFileImageMaker stack;
    zelkanalysis::WriteCallStack(*model, stack);
    // Each frame with the place its call returns to: main's is none, the
    // method's is line 1 of main.jaf (address 50).
    EXPECT_EQ(stack.GetVector(), CBytes()
                                     .I32(2)
                                     .I32(mainPage).Str("main").Str("main").I32(-1).I32(-1).I32(-1)
                                     .I32(methodPage).Str("S@run").Str("S::run").I32(object).I32(0).I32(1)
                                     .bytes);
}

}  // namespace
