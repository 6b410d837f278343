// What a constructed surface may cost: saved records asking for surfaces past
// the side or pixel bounds, more steps than a list may hold, or shapes of
// too many vertices are refused before anything is built, with a log line,
// and the next record loads as before; a build whose steps would take it
// past its work budget stops at the step that would, before running it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "construction_fixture.h"
#include "foundation/fileimage.h"
#include "parts/core/game_texts.h"
#include "parts/sprites/construction_limits.h"
#include "parts/sprites/construction_sprite.h"
#include "tools/construction/construction_record_writer.h"

namespace constructiontest {
namespace {

using partsengine::CConstructionSprite;

// A polygon fill (pixel and alpha) of n vertices inside a 4-pixel square, so
// that what it would really scan stays small whatever the estimate says.
CConstructionProcess Polygon(int32_t vertices, int32_t code = 94) {
    CConstructionProcess step;
    step.command = code;
    step.color1 = {200, 100, 50, 255};
    for (int32_t i = 0; i < vertices; ++i) {
        step.points.push_back(i % 4);
        step.points.push_back((i / 4) % 4);
    }
    return step;
}

textsurface::CTextSurfaceProperty WhiteText(int32_t size, float edge = 0.0f) {
    return textsurface::CTextSurfaceProperty(0, size, 255, 255, 255, 0.0f, edge, 0, 0, 0);
}

class ConstructionLimitsTest : public CConstructionFixture {
protected:
    bool LoadRecord(const constructiontools::SConstructionRecordSpec& spec) {
        const std::vector<uint8_t> bytes = constructiontools::ConstructionSpriteRecord(spec);
        fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
        return sprite->Load(48, reader, false);
    }

    common::CInterfacePtr<CConstructionSprite> sprite{new CConstructionSprite(cache.get())};
};

TEST_F(ConstructionLimitsTest, RecordsPastTheBoundsAreRefusedBeforeTheyAreBuilt) {
    const struct {
        const char* name;
        CConstructionProcess step;
        int32_t extraSteps;
        const char* logged;
    } cases[] = {
        {"16384 a side", Create(16384, 16384), 0, "step 1 refused: a surface of 16384 x 16384"},
        {"8193 wide", Create(8193, 1, 1), 0, "step 1 refused: a surface of 8193 x 1"},
        {"8192 x 8192 pixels", Create(8192, 8192), 0, "step 1 refused: a surface of 8192 x 8192"},
        {"a polygon of 4097 vertices", Polygon(partsengine::kMaxShapeVertices + 1), 0,
         "a shape of 4097 vertices refused (at most 4096)"},
        {"a polyline of 4097 points", Polygon(partsengine::kMaxShapeVertices + 1, 35), 0,
         "a shape of 4097 vertices refused"},
        // The count alone: no step is read.
        {"4097 steps", Fill(0, 0, 1, 1, 1, 2, 3), partsengine::kMaxConstructionSteps, "4097 steps refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sprite = common::CInterfacePtr<CConstructionSprite>(new CConstructionSprite(cache.get()));
        TakeLog();
        constructiontools::SConstructionRecordSpec spec;
        spec.steps.Add(c.step);
        spec.extraSteps = c.extraSteps;
        EXPECT_FALSE(LoadRecord(spec));
        const std::string logged = TakeLog();
        EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        EXPECT_FALSE(sprite->HasSprite());

        // The game goes on: the next record loads and builds.
        constructiontools::SConstructionRecordSpec next;
        next.steps.Add(Create(4, 3));
        next.steps.Add(Polygon(partsengine::kMaxShapeVertices));
        ASSERT_TRUE(LoadRecord(next));
        EXPECT_TRUE(sprite->HasSprite());
        EXPECT_EQ(sprite->GetWidth(), 4);
    }
}

// Saved records at each bound of a list load and build whole.
TEST_F(ConstructionLimitsTest, RecordsAtTheBoundsLoadAndBuild) {
    const auto longest = [] {
        constructiontools::SConstructionRecordSpec spec;
        spec.steps.Add(Create(2, 2));
        while (spec.steps.GetCount() < partsengine::kMaxConstructionSteps) spec.steps.Add(Fill(0, 0, 1, 1, 9, 9, 9));
        return spec;
    };
    const auto oneStep = [](CConstructionProcess step) {
        constructiontools::SConstructionRecordSpec spec;
        spec.steps.Add(Create(4, 4));
        spec.steps.Add(std::move(step));
        return spec;
    };
    const auto surface = [](int32_t w, int32_t h) {
        constructiontools::SConstructionRecordSpec spec;
        spec.steps.Add(Create(w, h));
        return spec;
    };
    const struct {
        const char* name;
        constructiontools::SConstructionRecordSpec spec;
        int32_t width, height;
    } cases[] = {
        {"4096 steps", longest(), 2, 2},
        {"a polygon of 4096 vertices", oneStep(Polygon(partsengine::kMaxShapeVertices)), 4, 4},
        {"a polyline of 4096 points", oneStep(Polygon(partsengine::kMaxShapeVertices, 35)), 4, 4},
        {"8192 wide", surface(8192, 1), 8192, 1},
        {"8192 tall", surface(1, 8192), 1, 8192},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sprite = common::CInterfacePtr<CConstructionSprite>(new CConstructionSprite(cache.get()));
        TakeLog();
        EXPECT_TRUE(LoadRecord(c.spec));
        EXPECT_EQ(TakeLog(), "");
        EXPECT_TRUE(sprite->HasSprite());
        EXPECT_EQ(sprite->GetWidth(), c.width);
        EXPECT_EQ(sprite->GetHeight(), c.height);
    }
}

TEST_F(ConstructionLimitsTest, SurfacesAtTheBoundsAreMade) {
    for (const auto& size : {std::pair{8192, 1}, std::pair{1, 8192}}) {
        const common::CInterfacePtr<ISurface> built = Build({Create(size.first, size.second)});
        ASSERT_TRUE(built.IsValid());
        EXPECT_FALSE(failed);
        EXPECT_EQ(built->GetWidth(), size.first);
    }
    EXPECT_TRUE(partsengine::ConstructionSurfaceFits(8192, 4096));
    EXPECT_FALSE(partsengine::ConstructionSurfaceFits(4097, 8192));
}

// A wide line's segments each count their rows and pixels however often
// they cross the same ones, so a polyline zigzagging over a small surface
// costs far more than the surface holds; what lies past the surface (the
// far corners of an extreme outline) costs nothing, so that such a step
// still runs and fails with its own text. The surface-sized storage a step
// makes is counted once a build.
TEST_F(ConstructionLimitsTest, WideLinesCountEverySegmentAndStorageOnce) {
    CConstructionProcess wide = Polygon(0, 34);
    for (int32_t i = 0; i < partsengine::kMaxShapeVertices; ++i) {
        wide.points.push_back(i % 2 == 0 ? 0 : 255);
        wide.points.push_back(i % 2 == 0 ? 0 : 255);
    }
    const int64_t segments = partsengine::kMaxShapeVertices - 1;
    for (const int32_t width : {1, 16, 64}) {
        wide.lineWidth = width;
        const int64_t work = partsengine::ConstructionStepWork(wide, 256, 256);
        // Each segment crosses the surface corner to corner (362 pixels) at
        // its width.
        EXPECT_GE(work, segments * 362 * width) << width;
        EXPECT_GT(work, int64_t{256} * 256 * 16) << width;
    }
    EXPECT_GT(partsengine::ConstructionStepWork(wide, 1024, 1024), partsengine::kMaxConstructionWork);
    wide.points.resize(64);
    EXPECT_LT(partsengine::ConstructionStepWork(wide, 1024, 1024), partsengine::kMaxConstructionWork / 4);

    CConstructionProcess outline;
    outline.command = 42;
    outline.dest.x = outline.dest.y = outline.dest.w = outline.dest.h = 2147483647;
    outline.lineWidth = 2147483647;
    EXPECT_LT(partsengine::ConstructionStepWork(outline, 16, 16), int64_t{1} << 20);

    partsengine::SConstructionStorage made;
    outline.dest.x = outline.dest.y = 0;
    outline.dest.w = outline.dest.h = 100;
    outline.lineWidth = 8;
    partsengine::ConstructionStepWork(Create(200, 200), 200, 200, &made);
    const int64_t first = partsengine::ConstructionStepWork(outline, 200, 200, &made);
    const int64_t second = partsengine::ConstructionStepWork(outline, 200, 200, &made);
    EXPECT_EQ(partsengine::ConstructionStepWork(outline, 200, 200), first);
    EXPECT_GE(first - second, int64_t{2} * 200 * 200);
    partsengine::ConstructionStepWork(Create(200, 200), 200, 200, &made);
    EXPECT_EQ(partsengine::ConstructionStepWork(outline, 200, 200, &made), first);
}

TEST_F(ConstructionLimitsTest, ABuildStopsBeforeTheStepThatWouldPassItsWork) {
    // On a surface 8192 rows tall each vertex of a polygon fill counts its
    // edge tested on every sub-scanline: 4,194,304 a vertex, so 256
    // vertices fill the budget.
    const int64_t perVertex = partsengine::ConstructionStepWork(Polygon(1), 1, 8192) -
                              partsengine::ConstructionStepWork(Polygon(0), 1, 8192);
    EXPECT_EQ(perVertex, int64_t{8} * 64 * 8192);
    EXPECT_LT(partsengine::ConstructionStepWork(Polygon(125), 1, 8192) * 2 + 8192,
              partsengine::kMaxConstructionWork);
    EXPECT_GT(partsengine::ConstructionStepWork(Polygon(275), 1, 8192), partsengine::kMaxConstructionWork);

    TakeLog();
    CConstructionProcess blue = Fill(0, 0, 1, 1, 0, 0, 255);
    const common::CInterfacePtr<ISurface> built =
        Build({Create(1, 8192), Polygon(125), Polygon(125), Polygon(25), blue});
    ASSERT_TRUE(built.IsValid());
    EXPECT_TRUE(failed);
    const std::string logged = TakeLog();
    EXPECT_NE(logged.find("step 4 (command 94) refused: the build's work past 1073741824"), std::string::npos)
        << logged;
    // The blue fill after the refused step never ran.
    const Pixel first = At(built.Get(), 0, 0);
    EXPECT_TRUE(first[0] != 255 && first[2] != 255) << int(first[0]) << " " << int(first[2]);

    // A list as long as a list may be runs; one step more stops at it.
    CConstructionProcessList steps = List({Create(2, 2)});
    while (steps.GetCount() < partsengine::kMaxConstructionSteps) steps.Add(Fill(0, 0, 1, 1, 9, 9, 9));
    Build(steps);
    EXPECT_FALSE(failed);
    steps.Add(blue);
    const common::CInterfacePtr<ISurface> longer = Build(steps);
    EXPECT_TRUE(failed);
    EXPECT_EQ(At(longer.Get(), 0, 0)[0], 9);
    EXPECT_EQ(At(longer.Get(), 0, 0)[2], 9);
    EXPECT_NE(TakeLog().find("step 4097 (command 3) refused: more than 4096 steps"), std::string::npos);
}

// A build whose steps cost exactly the budget runs to its last step; a step
// more stops at that step.
TEST_F(ConstructionLimitsTest, ABuildOfExactlyItsWorkBudgetRuns) {
    constexpr int32_t kTall = 8192;
    CConstructionProcessList steps = List({Create(1, kTall), Polygon(128), Polygon(127)});
    int64_t work = 0;
    partsengine::SConstructionStorage made;
    for (int32_t i = 0; i < steps.GetCount(); ++i)
        work += partsengine::ConstructionStepWork(steps.Get(i), 1, kTall, &made);
    // Fills of a few rows make up the rest. One of h rows costs a unit and
    // its bounds, a pen's width (3) past each side: 13 + 4h while that stays
    // inside the surface. So k fills, k as large as the rest modulo 4 asks,
    // of a row each and the rows left shared out among them.
    constexpr int64_t kMostRows = 2044;
    ASSERT_EQ(partsengine::ConstructionStepWork(Fill(0, 0, 1, 1, 9, 9, 9), 1, kTall), 17);
    ASSERT_EQ(partsengine::ConstructionStepWork(Fill(0, 0, 1, kMostRows, 9, 9, 9), 1, kTall), 13 + 4 * kMostRows);
    const int64_t rest = partsengine::kMaxConstructionWork - work;
    int64_t fills = rest % 4;
    while (17 * fills + 4 * (kMostRows - 1) * fills < rest) fills += 4;
    int64_t rows = (rest - 17 * fills) / 4;
    ASSERT_GE(rows, 0);
    ASSERT_LT(steps.GetCount() + fills, partsengine::kMaxConstructionSteps);
    std::vector<int64_t> shares(size_t(fills), 1);
    for (auto& share : shares) {
        const int64_t more = std::min(rows, kMostRows - 1);
        share += more;
        rows -= more;
    }
    ASSERT_EQ(rows, 0);
    for (size_t k = 0; k < shares.size(); ++k) {
        const bool last = k + 1 == shares.size();
        steps.Add(Fill(0, 0, 1, int32_t(shares[k]), last ? 0 : 9, 9, last ? 255 : 9));
        work += partsengine::ConstructionStepWork(steps.Get(steps.GetCount() - 1), 1, kTall, &made);
    }
    ASSERT_EQ(work, partsengine::kMaxConstructionWork);

    TakeLog();
    const common::CInterfacePtr<ISurface> full = Build(steps);
    ASSERT_TRUE(full.IsValid());
    EXPECT_FALSE(failed);
    EXPECT_EQ(At(full.Get(), 0, 0)[2], 255);
    EXPECT_EQ(TakeLog(), "");

    steps.Add(Fill(0, 0, 1, 1, 255, 0, 0));
    const common::CInterfacePtr<ISurface> over = Build(steps);
    ASSERT_TRUE(over.IsValid());
    EXPECT_TRUE(failed);
    EXPECT_EQ(At(over.Get(), 0, 0)[2], 255);
    EXPECT_NE(TakeLog().find("refused: the build's work past 1073741824"), std::string::npos);
}

// A CG part scaled for a step and a run of dashes are made afresh at the size
// the step asks, whatever the target: a few steps of copies at the surface's
// bounds take a build past its budget, on a surface of a few pixels.
TEST_F(ConstructionLimitsTest, ScaledCopiesAndDashRunsCountInTheWork) {
    const auto part = [](int32_t code, int32_t w, int32_t h, int32_t sw, int32_t sh, int32_t interpolation) {
        CConstructionProcess step;
        step.command = code;
        step.cgName = "pic";
        step.dest = {0, 0, 0, 0, w, h};
        step.source = {0, 0, sw, sh};
        step.interpolation = static_cast<uint8_t>(interpolation);
        return step;
    };
    const int64_t budget = partsengine::kMaxConstructionWork;
    const struct {
        const char* name;
        CConstructionProcess step;
    } large[] = {
        {"nearest", part(14, 8192, 4096, 1, 1, 1)},
        {"bilinear", part(20, 8192, 4096, 1, 1, 2)},
        {"at the source size", part(13, 1, 1, 8192, 4096, 0)},
        {"a part at its nominal size", part(12, 8192, 4096, 8192, 4096, 0)},
    };
    for (const auto& c : large) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(3 * partsengine::ConstructionStepWork(c.step, 4, 4), budget);
    }
    EXPECT_LT(partsengine::ConstructionStepWork(part(14, 16, 16, 1, 1, 1), 4, 4), budget / 100000);

    // Runs of two dashes, each on a surface within the bounds, 4,000 apart.
    CConstructionProcess dashes;
    dashes.command = 24;
    const std::string dash = partsengine::ToGameText("―");
    for (int32_t i = 0; i < 1000; ++i) dashes.text += dash + dash + "A";
    dashes.textProperty = WhiteText(16);
    dashes.charSpacing = 4000;
    EXPECT_GT(partsengine::ConstructionStepWork(dashes, 4, 4), budget);
    dashes.charSpacing = 0;
    EXPECT_LT(partsengine::ConstructionStepWork(dashes, 4, 4), budget / 4);
}

TEST_F(ConstructionLimitsTest, TextCountsItsCharactersDrawnWholeWhateverTheSurface) {
    // Each character is drawn in 4 x 4 samples a pixel of its cell (the size
    // and the margins of its weights), each sample weighing four pixels,
    // however small the surface it lands on.
    const struct {
        int32_t size;
        float edge;
        const char* text;
        int64_t cell;
    } kCases[] = {{32, 0.0f, "abc", 33}, {3584, 0.5f, "ab", 3587}, {100, 0.0f, "", 101}};
    for (const auto& row : kCases) {
        SCOPED_TRACE(testing::Message() << row.size << " \"" << row.text << "\"");
        CConstructionProcess text;
        text.SetTextCopy(0, 0, row.text, WhiteText(row.size, row.edge), 0, 0);
        const int64_t drawn = int64_t(std::string(row.text).size()) * (row.cell * 4) * (row.cell * 4) * 4;
        for (const int32_t side : {1, 64, 4096})
            EXPECT_GE(partsengine::ConstructionStepWork(text, side, side), drawn) << side;
        EXPECT_LE(partsengine::ConstructionStepWork(text, 1, 1), drawn + 2);
    }

    // Two characters as tall as a large screen on a surface of 64 x 29
    // pass the budget: the step is refused before anything is drawn, and a
    // text of a game's size on the same surface is drawn.
    StartText();
    TakeLog();
    CConstructionProcess huge;
    huge.SetTextCopy(0, 0, "ab", WhiteText(3584), 0, 0);
    const common::CInterfacePtr<ISurface> refused = Build({Create(64, 29), huge});
    ASSERT_TRUE(refused.IsValid());
    EXPECT_TRUE(failed);
    const std::string logged = TakeLog();
    EXPECT_NE(logged.find("step 2 (command 8) refused: the build's work past"), std::string::npos) << logged;
    CConstructionProcess ordinary;
    ordinary.SetTextCopy(0, 0, "abc", WhiteText(24), 0, 0);
    Build({Create(64, 29), ordinary});
    EXPECT_FALSE(failed);
}

}  // namespace
}  // namespace constructiontest
