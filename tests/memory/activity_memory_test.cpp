// What a small activity template may cost when a script builds it: its
// parts' builds and drawings are held together to the template's share, as
// a GUI state load holds its records'.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alloc_meter.h"
#include "cg/graph/graph.h"
#include "cg/text/text_surface_cache.h"
#include "graphics/surface_factory.h"
#include "parts/construction/construction_cache.h"
#include "parts/core/activity_table.h"
#include "parts/core/construction_service.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_engine.h"
#include "parts/core/gui_scene.h"
#include "parts/core/main_ex_scope.h"
#include "parts/core/projection.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/construction_limits.h"
#include "parts/sprites/parts_view.h"
#include "tools/construction/step_list_writer.h"
#include "tools/ex/ex_text_quote.h"
#include "tools/parts/activity_template_writer.h"
#include "tools/parts/test_views.h"

namespace {

using allocmeter::kMiB;
using constructiontools::WriteFilledConstructionTemplate;

// One part whose first state is a text of that many line feeds: each a run
// of no character.
std::string TemplateOfLineFeeds(int32_t count) {
    partstools::SActivityComponentSpec part{"P", "低等级组件"};
    part.kindLines = {"通常状态", "* 组件类型 = \"文本组件\""};
    part.kindText = "**** " + partsengine::ToGameText("文本") + " = " +
                    extools::QuotedEXText(std::string(size_t(count), '\n')) + "\n";
    partstools::SActivityTemplateSpec spec;
    spec.components = {part};
    return partstools::WriteActivityTemplate(spec);
}

// Numeral parts at the largest font size, each of 64 digits with commas
// and a minus, its weights of its own (so no two share a glyph in the text
// cache): all twelve glyphs each.
std::string TemplateOfLargestNumerals(int32_t count) {
    std::vector<partstools::SNumeralPartSpec> numerals;
    for (int32_t made = 0; made < count; ++made)
        numerals.push_back({1024, 1.5f + float(made), 2.25f + float(made), -1234567890, true, 64});
    return partstools::WriteNumeralTemplate(numerals);
}

class ActivityMemory : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
        ASSERT_TRUE(graph::CreateGraph());
        partsengine::ResetGlobalProjection(1280, 720);
        partstools::RegisterTestViewsForAllTypes();
        partsengine::RegisterPartsView();
        partsengine::RegisterConstructionService();
        ASSERT_TRUE(textsurface::CreateTextSurfaceManager());
        textsurface::GetTextSurfaceCache()->Bind(surfacefactory::GetSurfaceFactory(), graph::GetGraph());
    }
    void TearDown() override {
        textsurface::DestroyTextSurfaceManager();
        partsengine::SetConstructionServiceMaker(nullptr);
        partsengine::ResetViewTypes();
        partsengine::ResetGlobalProjection(1, 1);
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }
    partstest::CMainEXFileScope mainEX;
};

TEST_F(ActivityMemory, ATemplatesPartsBuildAndDrawWithinItsShareAndMoreAreRefused) {
    const int32_t largestHeight = int32_t(partsengine::kMaxConstructionPixels / partsengine::kMaxConstructionSide);
    const struct {
        const char* what;
        std::string text;
        bool built;
        size_t bound;
    } kCases[] = {
        // Before, 7 KB built six pictures of 128 MiB: 768 MiB.
        {"six constructions of the largest surface", WriteFilledConstructionTemplate(6, 8192, largestHeight), false,
         kMiB},
        {"constructions filling the share", WriteFilledConstructionTemplate(2, 2048, 2048), true, 256 * kMiB},
        // Refused at the third build, the two before it made and let go.
        {"one more construction", WriteFilledConstructionTemplate(3, 2048, 2048), false, 48 * kMiB},
        {"line feeds filling the share", TemplateOfLineFeeds(240000), true, 256 * kMiB},
        {"line feeds past it", TemplateOfLineFeeds(280000), false, 256 * kMiB},
        // Before, 2 KB built 252 MiB in 4.9 s, 8 KB 967 MiB in 21 s.
        {"eight numerals at the largest size", TemplateOfLargestNumerals(8), false, kMiB},
        {"a numeral's glyphs filling the share", partstools::WriteNumeralTemplate({{1024, 0.0f, 0.0f, 123456}}), true,
         256 * kMiB},
        {"one glyph more", partstools::WriteNumeralTemplate({{1024, 0.0f, 0.0f, 1234567}}), false, 256 * kMiB},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        size_t peak = 0;
        bool built = false;
        {
            allocmeter::CPeakMeter meter;
            partsengine::CGUIEngine engine;
            partsengine::CGUIScene& scene = engine.GetMainScene();
            built = scene.GetActivities().LoadFromText("t", c.text, &scene, false);
            engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
            peak = meter.PeakBytes();
        }
        EXPECT_EQ(built, c.built) << c.text.size() << " bytes of template";
        EXPECT_LE(peak, c.bound) << peak / kMiB << " MiB from " << c.text.size() << " bytes of template";
    }
}

}  // namespace
