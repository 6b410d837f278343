// A script's build of an activity template is held to what the template's
// stored bytes may make: a construction part at the largest height that
// fits, a numeral at the largest font size, a loop CG of the most pictures
// and mirrored pictures build, and one unit more refuses the build with the
// part's line and one naming the template file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "cg/manager/cg_manager.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/size_limits.h"
#include "parts/core/activity_fixture.h"
#include "parts/core/gui_state_charge.h"
#include "graphics/surface_factory.h"
#include "parts/sprites/cg_sprite.h"
#include "parts/sprites/construction_limits.h"
#include "parts/sprites/loop_cg_sprite.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/text_line_sprite.h"
#include "tools/cg/cg_writers.h"
#include "tools/construction/step_list_writer.h"
#include "tools/parts/activity_template_writer.h"
#include "tools/qpk/memory_archive.h"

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

// An entry of a saved state may name none of its template's components,
// which its load then makes afresh from a few bytes of record: what their
// parts draw is charged to the state's load as a script's build charges it,
// and past what the load has left the load is refused.
TEST_F(ActivityFiles, AnEntryMakingItsTemplatesPartsAfreshChargesTheStatesLoadTheirDrawing) {
    RegisterPartsView();
    int64_t buildCharge = 0;
    dir.WriteFile("DebugData/01_First/Activity/Big.pact", ConstructionTemplate(2048, buildCharge));
    ASSERT_TRUE(Open(true));
    // Entries as the table's writer writes them, each naming the template
    // and none of its components.
    const auto image = [](int32_t entries) {
        fileimage::CFileImageMaker maker;
        maker.WriteInt32(entries);
        for (int32_t i = 0; i < entries; ++i) {
            maker.WriteString("e" + std::to_string(i));
            maker.WriteString("Big");
            EXPECT_TRUE(CActivityData().SaveState(maker));
        }
        return maker.GetVector();
    };
    const auto load = [&](int32_t entries, int64_t limit, int64_t& total) {
        CGUIScene scene(files.get(), &engine->GetPartsContext());
        CStateChargeScope scope(limit);
        const std::vector<uint8_t> bytes = image(entries);
        fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
        const bool loaded = scene.GetActivities().Load(reader, &scene);
        total = scope.Total();
        EXPECT_EQ(loaded, !scope.Exceeded());
        return loaded;
    };
    int64_t one = 0;
    ASSERT_TRUE(load(1, -1, one));
    // The construction's build, not only its component.
    EXPECT_GE(one, ConstructionListWork(constructiontools::FilledSurfaceSteps(4096, 2048, 0)) *
                       kConstructionChargePerUnit);
    int64_t total = 0;
    EXPECT_TRUE(load(2, 2 * one, total));
    EXPECT_EQ(total, 2 * one);
    EXPECT_FALSE(load(3, 2 * one + one / 2, total));
}

// A template of one numeral of seven distinct digits at that font size, and
// what a script's build of it charges: the template read and parsed, the
// part with a fresh view, each digit's sprite and each glyph's picture (the
// font's first build draws a 0 before the value is set).
std::string NumeralTemplate(int32_t size, int64_t& charge) {
    const std::string text = partstools::WriteNumeralTemplate({{size, 0.0f, 0.0f, 1234567}});
    textsurface::CTextSurfaceProperty font;
    font.SetSize(size);
    charge = ActivityEntryCharge(0, int64_t(text.size()), 0) + ComponentRecordCharge(kPartsViewType, 0) +
             7 * kTextCharCharge + 8 * TextPictureCharge(font);
    return text;
}

// Six loop CGs of the most pictures and one of that many, and what a
// script's build of it charges: the template, the parts, their pictures.
std::string LoopCGTemplate(int32_t pictures, int64_t& charge) {
    std::vector<int32_t> counts(6, int32_t(kMaxLoopCGPictures));
    counts.push_back(pictures);
    // A CG the archive lacks: the charge comes before any is looked for.
    const std::string text = partstools::WriteLoopCGTemplate(counts, "frame");
    charge = ActivityEntryCharge(0, int64_t(text.size()), 0) + 7 * ComponentRecordCharge(kPartsViewType, 0) +
             (6 * kMaxLoopCGPictures + pictures) * kLoopCGPictureCharge;
    return text;
}

// That many parts, each the 512 x 512 picture mirrored, and what a
// script's build of them charges: the template, the parts, a copy each,
// and the picture they share once.
std::string MirroredPictureTemplate(int32_t parts, int64_t& charge) {
    const std::string text = partstools::WritePictureTemplate(parts, "picture", 1);
    charge = ActivityEntryCharge(0, int64_t(text.size()), 0) + parts * ComponentRecordCharge(kPartsViewType, 0) +
             parts * 512 * 512 * kMirroredPictureChargePerPixel + 512 * 512 * 4;
    return text;
}

// That many numerals of ten digits cut from the 512 x 512 picture as a
// strip whose widths are all 0, and what a script's build of them charges:
// the template, the parts, a copy of the whole CG for each digit and for
// the 0 each numeral's first build cuts before its value is set, and the
// strip they share once.
std::string StripNumeralTemplate(int32_t numerals, int64_t& charge) {
    partstools::SNumeralPartSpec numeral;
    numeral.digitCount = 10;
    numeral.strip = "picture";
    numeral.widths = std::vector<int32_t>(12, 0);
    const std::string text =
        partstools::WriteNumeralTemplate(std::vector<partstools::SNumeralPartSpec>(size_t(numerals), numeral));
    charge = ActivityEntryCharge(0, int64_t(text.size()), 0) + numerals * ComponentRecordCharge(kPartsViewType, 0) +
             numerals * 11 * 512 * 512 * kCGCopyChargePerPixel + 512 * 512 * 4;
    return text;
}

// The picture modules and the CG manager on an archive of one 512 x 512
// picture.
class CPictureModules {
public:
    CPictureModules() {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        decodecg::CreateDecodeCG();
        cgmanager::CreateCGManager();
        cgtools::SPixels pixels;
        pixels.width = 512;
        pixels.height = 512;
        pixels.rgba.assign(size_t(512) * 512 * 4, 200);
        auto* archive = new qpktools::CMemoryArchive;
        archive->Add("picture", cgtools::WritePNG(pixels));
        ok = cgmanager::GetCGManager()->Init(common::CInterfacePtr<IQPKFile>(archive), false);
    }
    ~CPictureModules() {
        cgmanager::DestroyCGManager();
        decodecg::DestroyDecodeCG();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }
    CPictureModules(const CPictureModules&) = delete;
    CPictureModules& operator=(const CPictureModules&) = delete;

    bool ok = false;
};

TEST_F(ActivityFiles, APartsDrawingAtItsTemplatesShareLoadsAndOneUnitMoreIsRefusedWithALineNamingTheFile) {
    RegisterPartsView();
    const CPictureModules pictures;
    ASSERT_TRUE(pictures.ok);
    const struct {
        const char* what;
        std::string (*make)(int32_t, int64_t&);
        // Down from the first by the step to the largest that fits, which
        // the unit more passes.
        int32_t first;
        int32_t step;
        int32_t least;
        const char* firstPart;
        std::string (*partLine)(int32_t);  // of the unit more
    } kKinds[] = {
        // An odd size draws in the cell of the even one above it.
        {"a numeral's font size", NumeralTemplate, 1024, 2, 900, "N0",
         [](int32_t size) {
             return common::Format(
                 "numeral sprite data: 7 glyphs at size %d refused: drawing them passes what the template may make",
                 size);
         }},
        {"a loop CG's pictures", LoopCGTemplate, int32_t(kMaxLoopCGPictures), 1, 1000, "L0",
         [](int32_t pictures) {
             return common::Format("loop CG sprite data: %d pictures refused: past what the template may make",
                                   pictures);
         }},
        {"numerals cut from a strip", StripNumeralTemplate, 20, 1, 3, "N0",
         [](int32_t) {
             return std::string(
                 "numeral sprite data: 10 digits cut from picture refused: past what the template may make");
         }},
        {"mirrored pictures", MirroredPictureTemplate, 200, 1, 50, "P0",
         [](int32_t) {
             return std::string(
                 "CG sprite data: a mirrored copy of picture, 512 x 512, refused: past what the template may make");
         }},
    };
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        int32_t units = kind.first;
        int64_t charge = 0;
        std::string text;
        for (; units > 0; units -= kind.step) {
            text = kind.make(units, charge);
            if (charge <= TemplateBuildLimit(int64_t(text.size()))) break;
        }
        ASSERT_GT(units, kind.least);
        for (const int32_t at : {units, units + 1}) {
            SCOPED_TRACE(testing::Message() << at);
            const bool fits = at == units;
            dir.WriteFile("DebugData/01_First/Activity/Score.pact", kind.make(at, charge));
            ASSERT_TRUE(Open(true));
            CGUIScene scene(files.get(), &engine->GetPartsContext());
            log.texts.clear();
            EXPECT_EQ(scene.GetActivities().LoadFromFile("score", "Score", &scene, false), fits);
            std::string all;
            for (const std::string& line : log.texts) all += line;
            const size_t part = all.find(kind.partLine(at));
            if (fits) {
                ASSERT_NE(scene.GetActivities().Find("score"), nullptr);
                EXPECT_NE(scene.FindComponent(scene.GetActivities().Find("score")->data.GetComponentNumber(kind.firstPart)),
                          nullptr);
                EXPECT_EQ(part, std::string::npos) << all;
                continue;
            }
            // The part's line, then the template's with the figure and the
            // limit.
            EXPECT_EQ(scene.GetActivities().Find("score"), nullptr);
            const size_t refused = all.find(common::Format(
                messages::Text(messages::Id::PartsActivityTemplateMakesTooMuch), "Score",
                common::KiBForLog(uint64_t(charge)),
                common::KiBForLog(uint64_t(TemplateBuildLimit(int64_t(text.size()))))));
            EXPECT_NE(part, std::string::npos) << all;
            EXPECT_NE(refused, std::string::npos) << all;
            EXPECT_LT(part, refused) << all;
        }
    }
}

}  // namespace
}  // namespace partstest
