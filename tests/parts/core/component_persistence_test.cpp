// A component's binary image, its text dump and its EX definition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/core/parts_names.h"
#include "parts_core_fixture.h"
#include "support/fake_main_system.h"
#include "tools/parts/model_record_writer.h"

namespace partstest {
namespace {

using partstools::CTestView;
using testsupport::Cp;

using PartsPersistence = PartsCoreTest;

// A failed save is reported with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The caller then still gets whatever bytes were written.
std::vector<uint8_t> ImageOf(const partsengine::CGUIComponent& c) {
    fileimage::CFileImageMaker maker;
    EXPECT_TRUE(c.Save(maker));
    return maker.GetVector();
}

// The version is an argument of Load, so the caller has to pass the one the bytes were laid out
// for.
bool LoadImage(partsengine::CGUIComponent& c, int32_t version, const std::vector<uint8_t>& bytes) {
    fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
    return c.Load(version, reader);
}

// A component image written by hand: a model record of the version, the
// size when the version has it, the type and a test view's record.
std::vector<uint8_t> HandImage(int32_t version, uint32_t type, int32_t value, const std::string& label) {
    fileimage::CFileImageMaker m;
    partstools::WriteModelRecord(m, partstools::SModelRecordSpec{}, version);
    // Width and height in that order, 8 bytes that an image of version 46 does not have. They have
    // to stand between the model record and the type.
    if (version >= 47) {
        m.WriteInt32(11);
        m.WriteInt32(22);
    }
    // The type is unsigned so that a test can ask for 0xFFFFFFFF. The cast keeps the bits, and the
    // image then holds -1.
    m.WriteInt32(int32_t(type));
    m.WriteInt32(value);
    m.WriteString(label);
    return m.GetVector();
}

TEST_F(PartsPersistence, ImagesRoundTrip) {
    partstools::RegisterTestViewsForAllTypes();
    const auto c = Make(3);
    // Gives the component a view of type 14, which the image has to carry over to the copy.
    c->GetPanelView();
    TestView(c).value = 42;
    TestView(c).label = "panel";
    TestView(c).width = 30;
    TestView(c).height = 40;
    c->GetModel().PosX = 12.5f;
    c->GetModel().Children = {7, 8};
    const std::vector<uint8_t> image = ImageOf(*c);

    // A second component with another number, so that everything checked below must have come out
    // of the image.
    const auto copy = Make(4);
    ASSERT_TRUE(LoadImage(*copy, 48, image));
    EXPECT_EQ(copy->GetViewType(1), 14);
    EXPECT_EQ(TestView(copy).value, 42);
    EXPECT_EQ(TestView(copy).label, "panel");
    EXPECT_EQ(TestView(copy).reads, 1);
    EXPECT_EQ(copy->GetModel().PosX, 12.5f);
    EXPECT_EQ(copy->GetModel().Children, (std::vector<int32_t>{7, 8}));
    // The size stands after the model record, and is skipped on reading.
    fileimage::CFileImageMaker model;
    c->GetModel().Save(model);
    // The model has not changed since the image was made, so its record saved alone has the same
    // length as the one at the front of the image. Reading from that offset gives 30, 40 and 14.
    fileimage::CFileImageAnalyser sizes(image.data() + model.GetSize(), image.size() - model.GetSize());
    int32_t w = 0, h = 0, type = 0;
    ASSERT_TRUE(sizes.ReadInt32(w) && sizes.ReadInt32(h) && sizes.ReadInt32(type));
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 40);
    EXPECT_EQ(type, 14);
    // Only the lengths are compared. The copy did not take over 30 and 40, so its own image may
    // differ in those two words.
    EXPECT_EQ(ImageOf(*copy).size(), image.size());
}

TEST_F(PartsPersistence, TheSavedSizeCameWithVersion47) {
    partstools::RegisterTestViewsForAllTypes();
    const auto c = Make(3);
    // Behind the model record stand the words 0 and 5, read as type 0 and value 5. A loader that
    // skipped a size here would swallow both and take the type from the label's bytes.
    ASSERT_TRUE(LoadImage(*c, 46, HandImage(46, 0, 5, "old")));
    EXPECT_EQ(c->GetViewType(1), 0);
    EXPECT_EQ(TestView(c).value, 5);
    // The same component is loaded again, and its view of type 0 gives way to one of type 9. The
    // 11 and 22 in front of the type must be passed over.
    ASSERT_TRUE(LoadImage(*c, 47, HandImage(47, 9, 6, "new")));
    EXPECT_EQ(c->GetViewType(1), 9);
    EXPECT_EQ(TestView(c).value, 6);
    EXPECT_EQ(TestView(c).groupRefreshes, 1) << "a radio-button box re-evaluates its buttons";
}

TEST_F(PartsPersistence, AFailingImageLeavesAFreshPartsView) {
    partstools::RegisterTestViewsForAllTypes();
    const auto c = Make(3);
    for (const uint32_t type : {19u, 31u, 0xFFFFFFFFu}) {
        // The view is made a button's, type 0, before each load. Finding type 18 afterwards then
        // proves that the failed load replaced the view, and that it is not left from the round
        // before.
        c->GetButtonView();
        EXPECT_FALSE(LoadImage(*c, 48, HandImage(48, type, 1, "x"))) << type;
        ASSERT_NE(c->GetView(), nullptr);
        EXPECT_EQ(c->GetView()->GetViewType(), 18) << type;
    }
    const std::vector<uint8_t> good = HandImage(48, 14, 1, "label");
    // Tries each proper prefix, from no bytes at all to one byte short, so the cuts fall in the
    // model record, the size, the type and the view's own record. Wherever the data ends, the
    // component must be left with a usable view.
    for (size_t n = 0; n < good.size(); ++n) {
        c->GetButtonView();
        const std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
        EXPECT_FALSE(LoadImage(*c, 48, cut)) << n << " bytes";
        ASSERT_NE(c->GetView(), nullptr);
        EXPECT_EQ(c->GetView()->GetViewType(), 18) << n << " bytes";
    }
    // The whole image loads into the same component, so the failures before it leave nothing
    // behind that blocks a later load.
    EXPECT_TRUE(LoadImage(*c, 48, good));
}

// No test views are registered here, so the placeholders stand for the types.
TEST_F(PartsPersistence, PlaceholdersRefuseToBeStored) {
    const auto c = Make(3);
    c->GetButtonView();
    fileimage::CFileImageMaker maker;
    // A word already in the maker shows that a refused save neither adds to it nor clears it: the
    // size stays at 4 bytes.
    maker.WriteInt32(77);
    EXPECT_FALSE(c->Save(maker));
    EXPECT_EQ(maker.GetSize(), 4u) << "nothing written";
    std::string dump = "kept";
    EXPECT_FALSE(c->DumpText("", dump, partsengine::SDumpContext{[](int32_t) { return std::string(); }}));
    EXPECT_EQ(dump, "kept");
    // The images and definitions of a type nobody serves yet fail cleanly.
    EXPECT_FALSE(LoadImage(*c, 48, HandImage(48, 0, 1, "x")));
    // The component had a button view, type 0, and the failed load leaves a parts view in its
    // place.
    EXPECT_EQ(c->GetViewType(1), 18);
    std::string error;
    const std::string text = "C\n* 种类別信息\n** 组件类型 = \"按钮\"\n";
    const std::string cp = Cp(text);
    const auto source = exfile::CreateTextEXReader(cp.data(), cp.size());
    const common::CEXTreeReader tree(common::FindEXData(source, "C"));
    partsengine::SEXReadContext context{[](const std::string&) { return 0; }};
    // The type name is known, so the failure comes from the view's read, and the error names the
    // type that refused. The component ends with a parts view here too.
    EXPECT_FALSE(c->LoadFromEX(48, 4, tree, context, error));
    EXPECT_EQ(error, Cp("個別信息【按钮】の読み込みに失敗"));
    EXPECT_EQ(c->GetViewType(1), 18);
}

// One definition and the result expected while the test views are registered. The expectations for
// the placeholders are worked out from the same row in the loop.
struct SEXCase {
    const char* what;
    // At 3 the type is given as a number and the section may be missing. At 4 it is given by name
    // and the section is required.
    int32_t templateVersion;
    std::string section;  // the "种类別信息" lines, empty for none
    bool ok;
    // The view type after a successful load. In a row that fails with an empty error it names the
    // type for the expected message, and in the other failing rows it is not used.
    int32_t type;
    // Empty in a failing row means that the type was recognised and its view's read failed.
    const char* error;
};

TEST_F(PartsPersistence, TypesFromEXDefinitions) {
    const SEXCase cases[] = {
        {"a name above version 3", 4, "** 组件类型 = \"パネル\"\n** value = 3\n", true, 14, ""},
        {"a sprite kind is no type", 4, "** 组件类型 = \"ＣＧ组件\"\n", false, 0, "组件类型错误"},
        {"an unknown name", 4, "** 组件类型 = \"?\"\n", false, 0, "组件类型错误"},
        {"no section above version 3", 4, "", false, 0, "组件类型错误"},
        {"no section at version 3: a button", 3, "", true, 0, ""},
        {"old number 10 is the parts view", 3, "** 组件类型 = 10\n", true, 18, ""},
        {"old number 9", 3, "** 组件类型 = 9\n", true, 9, ""},
        {"old number 11", 3, "** 组件类型 = 11\n", false, 0, "组件类型错误"},
        {"a negative old number", 3, "** 组件类型 = -1\n", false, 0, "组件类型错误"},
        {"a type no test view serves", 4, "** 组件类型 = \"フォーム\"\n", false, 15, ""},
    };
    // With the test views serving 0, 9, 14 and 18, and with the placeholders
    // alone, which refuse every type they stand for.
    for (const bool served : {true, false}) {
        if (served) partstools::RegisterTestViews({0, 9, 14, 18});
        for (const SEXCase& c : cases) {
            const std::string what = std::string(c.what) + (served ? "" : ", placeholders");
            // The two model lines stand in front of the section in every case, so the alpha and
            // the clipper use can be checked even where the type is refused.
            std::string text = "C\n* アルファ = 99\n* アルファクリッパー = \"clip\"\n";
            if (!c.section.empty()) text += "* 种类別信息\n" + c.section;
            const std::string cp = Cp(text);
            const auto source = exfile::CreateTextEXReader(cp.data(), cp.size());
            ASSERT_TRUE(source.IsValid()) << what;
            const common::CEXTreeReader tree(common::FindEXData(source, "C"));
            const auto component = Make(5);
            partsengine::SEXReadContext context{[](const std::string& name) { return name == "clip" ? 44 : 0; }};
            // A successful load has to empty the error, which an error that starts out empty could
            // not show.
            std::string error = "stale";
            const bool ok = component->LoadFromEX(48, c.templateVersion, tree, context, error);
            // A known type fails in its view's read where nothing serves it.
            std::string expected = Cp(c.error);
            // A row that should succeed gets the read failure text once nothing serves its type,
            // and a failing row gets it when it states no error. Old number 9 thus succeeds in the
            // first pass and fails with the name of type 9 in the second, while old number 11
            // keeps its type error in both.
            if (c.ok ? !served : expected.empty())
                expected = Cp("個別信息【") + partsengine::GetPartsTypeName(c.type) + Cp("】の読み込みに失敗");
            EXPECT_EQ(ok, c.ok && served) << what;
            EXPECT_EQ(error, ok ? std::string() : expected) << what;
            EXPECT_EQ(component->GetModel().Alpha, 99) << what;
            EXPECT_EQ(component->GetViewType(1), ok ? c.type : 18) << what;
            if (ok && c.type == 14) {
                EXPECT_EQ(TestView(component).value, 3);
            }
        }
        // Puts the placeholders back. Without this the first pass's test views would still serve
        // the second.
        partsengine::ResetViewTypes();
    }
    // Every read counted one use of the alpha clipper.
    EXPECT_EQ(map->GetAlphaClipperManager().GetUseCount(44), int32_t(2 * std::size(cases)));
}

TEST_F(PartsPersistence, DumpLayout) {
    partstools::RegisterTestViewsForAllTypes();
    const auto c = Make(3);
    c->GetButtonView();
    TestView(c).value = 5;
    TestView(c).label = "say \"hi\"";
    std::string out;
    const partsengine::SDumpContext context{[](int32_t) { return std::string(); }};
    ASSERT_TRUE(c->DumpText("\t", out, context));
    std::string model;
    c->GetModel().DumpText("\t", model, context);
    // Has to hold before the rest is compared: it ensures that the dump is at least as long as the
    // model's part, and substr throws when it starts past the end.
    ASSERT_EQ(out.substr(0, model.size()), model);
    // The section line takes the caller's prefix, and each line below it takes the prefix and one
    // more "*\t". Quotes inside a string are written with a backslash.
    EXPECT_EQ(out.substr(model.size()), Cp("\t种类別信息\r\n\t*\t组件类型 = \"按钮\"\r\n") +
                                            "\t*\tvalue = 5\r\n\t*\tlabel = \"say \\\"hi\\\"\"\r\n");
}

TEST_F(PartsPersistence, ADumpReadsBackAsADefinition) {
    partstools::RegisterTestViewsForAllTypes();
    host.SetDebugMode(true);
    const auto c = Make(3);
    c->GetMessageWindowView();
    TestView(c).value = -8;
    // The backslash and the line break both need escaping in the dump, and the reader has to undo
    // it.
    TestView(c).label = "a\\b\nc";
    c->GetModel().Alpha = 77;
    c->GetModel().PosX = 2.5f;
    c->GetModel().Remark = "why";
    // The dump is added behind this line, which gives the tree the name FindEXData looks for. With
    // the prefix "*\t" the model's lines lie one level below C and the view's lines two.
    std::string text = "C\r\n";
    ASSERT_TRUE(c->DumpText("*\t", text, partsengine::SDumpContext{[](int32_t) { return std::string(); }}));
    const auto source = exfile::CreateTextEXReader(text.data(), text.size());
    ASSERT_TRUE(source.IsValid());
    const common::CEXTreeReader tree(common::FindEXData(source, "C"));
    const auto read = Make(4);
    std::string error;
    // Template version 4, because the dump writes the type as a name and not as an old number.
    ASSERT_TRUE(read->LoadFromEX(48, 4, tree, partsengine::SEXReadContext{[](const std::string&) { return 0; }}, error))
        << error;
    // Found through the name. As an old number at version 3, 10 would give the parts view, type
    // 18.
    EXPECT_EQ(read->GetViewType(1), 10);
    EXPECT_EQ(TestView(read).value, -8);
    EXPECT_EQ(TestView(read).label, "a\\b\nc");
    EXPECT_EQ(read->GetModel().Alpha, 77);
    EXPECT_EQ(read->GetModel().PosX, 2.5f);
    EXPECT_EQ(read->GetModel().Remark, "why");
}

}  // namespace
}  // namespace partstest
