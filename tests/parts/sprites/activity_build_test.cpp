// A script's build of an activity template is held to what the template's
// stored bytes may make: a construction part at the largest height that
// fits builds, and one row more refuses the build with a line naming the
// template file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/size_limits.h"
#include "parts/core/activity_fixture.h"
#include "parts/core/gui_state_charge.h"
#include "parts/sprites/construction_limits.h"
#include "parts/sprites/parts_view.h"
#include "tools/construction/step_list_writer.h"

namespace partstest {
namespace {

using namespace partsengine;

// A template of one part whose state is a construction 4096 wide and that
// high, filled, and what a script's build of it charges: the template read
// and parsed, the part with a fresh view, its build.
std::string ConstructionTemplate(int32_t height, int64_t& charge) {
    const std::string text = constructiontools::WriteFilledConstructionTemplate(1, 4096, height);
    charge = ActivityEntryCharge(0, int64_t(text.size()), 0) + ComponentRecordCharge(kPartsViewType, 0) +
             ConstructionListWork(constructiontools::FilledSurfaceSteps(4096, height, 0)) * kConstructionChargePerUnit;
    return text;
}

TEST_F(ActivityFiles, ABuildAtItsTemplatesShareLoadsAndOneRowMoreIsRefusedWithALineNamingTheFile) {
    RegisterPartsView();
    // The tallest part whose build fits the template's share.
    int32_t height = 8192;
    int64_t charge = 0;
    std::string text;
    for (; height > 0; --height) {
        text = ConstructionTemplate(height, charge);
        if (charge <= TemplateBuildLimit(int64_t(text.size()))) break;
    }
    ASSERT_GT(height, 1000);
    const struct {
        int32_t height;
        bool built;
    } kCases[] = {{height, true}, {height + 1, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "4096 x " << c.height);
        dir.WriteFile("DebugData/01_First/Activity/Big.pact", ConstructionTemplate(c.height, charge));
        ASSERT_TRUE(Open(true));
        CGUIScene scene(files.get(), &engine->GetPartsContext());
        log.texts.clear();
        EXPECT_EQ(scene.GetActivities().LoadFromFile("big", "Big", &scene, false), c.built);
        std::string all;
        for (const std::string& line : log.texts) all += line;
        if (c.built) {
            ASSERT_NE(scene.GetActivities().Find("big"), nullptr);
            EXPECT_NE(scene.FindComponent(scene.GetActivities().Find("big")->data.GetComponentNumber("P0")), nullptr);
            EXPECT_EQ(all, "");
            continue;
        }
        // The line names the file, the figure and the limit.
        EXPECT_EQ(scene.GetActivities().Find("big"), nullptr);
        EXPECT_NE(all.find(common::Format(messages::Text(messages::Id::PartsActivityTemplateMakesTooMuch), "Big",
                                          common::KiBForLog(uint64_t(charge)),
                                          common::KiBForLog(uint64_t(TemplateBuildLimit(int64_t(text.size())))))),
                  std::string::npos)
            << all;
    }
}

}  // namespace
}  // namespace partstest
