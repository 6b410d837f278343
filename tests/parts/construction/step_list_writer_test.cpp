#include <gtest/gtest.h>

#include <set>
#include <string>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "parts/core/parts_test_host.h"
#include "parts/sprites/construction_process.h"
#include "support/fake_main_system.h"
#include "tools/construction/step_list_writer.h"

namespace {

using partsengine::CConstructionProcess;
using partsengine::CConstructionProcessList;

// Reads back the steps of record P, in order.
CConstructionProcessList ReadBackFrom(const common::CInterfacePtr<IEXReader>& source) {
    CConstructionProcessList list;
    EXPECT_TRUE(source.IsValid());
    if (!source.IsValid()) return list;
    const common::CEXTreeReader root(common::FindEXData(source, "P"));
    const common::CEXTreeReader steps(root.Find(testsupport::Cp("手順列表").c_str()));
    for (int i = 0; steps.Get() && !steps.GetTreeName(i).empty(); ++i) {
        CConstructionProcess step;
        step.ReadEX(48, common::CEXTreeReader(steps.Find(steps.GetTreeName(i).c_str())));
        list.Add(step);
    }
    return list;
}

// The writer's EX text.
CConstructionProcessList ReadBack(const std::string& ex) {
    const std::string text = "P\r\n" + ex;
    return ReadBackFrom(exfile::CreateTextEXReader(text.data(), text.size()));
}

// The writer's compiled image.
CConstructionProcessList ReadBackImage(const std::string& image) {
    return ReadBackFrom(exfile::CreateBinaryEXReader(image.data(), image.size()));
}

}  // namespace

TEST(StepListWriter, LinesBecomeStepsAndTheirEXReadsBack) {
    const partstest::CPartsTestHost host(1280, 720, 1.0f, true);
    const std::string text =
        "# a frame\n"
        "CreateSurface W=64 H=32\n"
        "BlendFill X=0 Y=0 W=64 H=32 R=255 G=0 B=0 A=128 Whole=1\n"
        "TextBlend X=2 Y=3 Text=\"say \\\"hi\\\"\\n\\\\ now\" TextProperty=0,16,1,2,3,1.5,0.25,4,5,6 CharSpacing=1 "
        "LineSpacing=2\n"
        "DrawPolygonPixel Points=1,2,3,4,5 R=1 G=2 B=3 LineWidth=2 CornerRounding=1 Rotation=-5\n"
        "129 CGName=tile X=1 Y=2 W=3 H=4\n";
    CConstructionProcessList list;
    std::string error;
    ASSERT_TRUE(constructiontools::ParseStepList(text, list, error)) << error;
    ASSERT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.Get(1).command, 4);
    EXPECT_TRUE(list.Get(1).whole);
    EXPECT_EQ(list.Get(2).text, "say \"hi\"\n\\ now");
    EXPECT_EQ(list.Get(2).textProperty.GetEdgeWeight(), 0.25f);
    EXPECT_EQ(list.Get(2).textProperty.GetEdgeColor().b, 6);
    EXPECT_EQ(list.Get(3).points.size(), 5u);
    EXPECT_EQ(list.Get(4).cgName, "tile");
    // The reader's defaults differ from the constructor's; a step written
    // whole reads back equal, from the text and from the compiled image.
    const std::set<std::string> omit = {testsupport::Cp("コマンド"), testsupport::Cp("字体尺寸"),
                                        testsupport::Cp("線の幅")};
    const struct {
        const char* form;
        CConstructionProcessList whole, bare;
    } forms[] = {
        {"text", ReadBack(constructiontools::WriteStepListEXText(list, 1)),
         ReadBack(constructiontools::WriteStepListEXText(list, 1, omit))},
        {"compiled", ReadBackImage(constructiontools::WriteStepListEXImage(list, "P")),
         ReadBackImage(constructiontools::WriteStepListEXImage(list, "P", omit))},
    };
    for (const auto& f : forms) {
        ASSERT_EQ(f.whole.GetCount(), 5) << f.form;
        for (int32_t i = 0; i < 5; ++i) EXPECT_TRUE(f.whole.Get(i).Equals(list.Get(i))) << f.form << " step " << i;
        // Left-out keys give the EX defaults.
        ASSERT_EQ(f.bare.GetCount(), 5) << f.form;
        EXPECT_EQ(f.bare.Get(1).command, 0) << f.form;
        EXPECT_EQ(f.bare.Get(2).textProperty.GetSize(), 0) << f.form;
        EXPECT_EQ(f.bare.Get(3).lineWidth, 1) << f.form;
    }
}

TEST(StepListWriter, UnreadableLinesNameTheLine) {
    const partstest::CPartsTestHost host(1280, 720, 1.0f, true);
    for (const char* text : {"Nothing X=1\n", "Fill X=one\n", "Fill Q=1\n", "\nFill X\n"}) {
        CConstructionProcessList list;
        std::string error;
        EXPECT_FALSE(constructiontools::ParseStepList(text, list, error)) << text;
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
}
