// Pictures of every shape family drawn in pixel-and-alpha mode on a surface
// with an alpha map, compared byte for byte with the PNGs beside this test
// (made by this rasteriser and looked at). TOVAR_UPDATE_GOLDENS=1 writes
// them anew. The other colour modes are checked against the mode-3 picture
// by their arithmetic.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "construction_fixture.h"
#include "parts/construction/construction_handlers.h"
#include "parts/construction/rasteriser.h"
#include "tools/cg/cg_writers.h"
#include "support/source_tree.h"

namespace constructiontest {

namespace {

using partsengine::CSpriteSurface;
using GoldenTest = CConstructionFixture;

// Draws groups of shapes on a 96 by 96 sheet, turns the pixels into PNG bytes and matches them
// with the kept file of the same name. Most shapes go in as steps, whose command code picks the
// handler that draws them; the capped lines call the rasteriser directly. Steps of one test share
// one surface, so a later shape draws over an earlier one where they meet. The last test keeps no
// picture: it draws one ellipse on separate 48 by 48 surfaces and works the coverage back out of
// the pixels.
constexpr int32_t kSize = 96;

std::filesystem::path GoldenFolder() { return testsupport::FindSourceFolder("tests/parts/construction/goldens"); }

// The colour is opaque, so the alpha in a picture is the coverage itself (255 c / 255). Fields not
// set here or by the test keep the step's defaults.
CConstructionProcess Step(int32_t code) {
    CConstructionProcess step;
    step.command = code;
    step.color1.r = 230;
    step.color1.g = 120;
    step.color1.b = 40;
    step.color1.a = 255;
    return step;
}

// A refused step is reported with its command code and the test goes on, so the later steps still
// get drawn.
void RunStep(CSpriteSurface& target, const CConstructionProcess& step) {
    EXPECT_TRUE(partsengine::GetConstructionHandler(step.command)(target, step)) << step.command;
}

// Reads a kSize square whatever the surface's real size, so the target has to come from Sheet.
cgtools::SPixels PixelsOf(CSpriteSurface& target) {
    const common::CInterfacePtr<ISurface> s = target.GetSurface();
    cgtools::SPixels pixels;
    pixels.width = kSize;
    pixels.height = kSize;
    // The buffer needs its full size, 96 * 96 * 4 = 36864 bytes, before the loop, which copies
    // through pointers into it.
    pixels.rgba.resize(size_t(kSize) * kSize * 4);
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x) {
            const Pixel p = At(s.Get(), x, y);
            std::copy(p.begin(), p.end(), pixels.At(x, y));
        }
    return pixels;
}

// For looking at: four times larger, over a dark blue.
void WriteEnlarged(const cgtools::SPixels& pixels, const std::string& name) {
    const char* folder = std::getenv("TOVAR_SCREENSHOT_DIR");
    if (!folder) return;
    cgtools::SPixels big;
    big.width = pixels.width * 4;
    big.height = pixels.height * 4;
    big.rgba.resize(size_t(big.width) * size_t(big.height) * 4);
    for (int32_t y = 0; y < big.height; ++y)
        for (int32_t x = 0; x < big.width; ++x) {
            // Dividing by 4 in integers repeats each source pixel over a 4 by 4 block: x from 8 to
            // 11 all read column 2.
            const uint8_t* p = pixels.At(x / 4, y / 4);
            const uint8_t back[3] = {40, 60, 90};
            uint8_t* q = big.At(x, y);
            // A plain blend by alpha. Red 230 with alpha 128 over 40 gives (230 * 128 + 40 * 127)
            // / 255 = 135.
            for (int c = 0; c < 3; ++c) q[c] = uint8_t((p[c] * p[3] + back[c] * (255 - p[3])) / 255);
            q[3] = 255;
        }
    const std::vector<uint8_t> png = cgtools::WritePNG(big);
    std::ofstream(std::filesystem::path(folder) / (name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// The enlarged picture is written before the comparison, so it is there to look at when the
// comparison fails. The ASSERT lines need a void function and leave only this one, not the calling
// test.
void CompareWithGolden(CSpriteSurface& target, const std::string& name) {
    const cgtools::SPixels pixels = PixelsOf(target);
    WriteEnlarged(pixels, name);
    const std::vector<uint8_t> png = cgtools::WritePNG(pixels);
    const std::filesystem::path folder = GoldenFolder();
    ASSERT_FALSE(folder.empty());
    const std::filesystem::path file = folder / (name + ".png");
    // Only the variable's presence counts, so a value of 0 also rewrites the files. The early
    // return means an updating run compares nothing.
    if (std::getenv("TOVAR_UPDATE_GOLDENS")) {
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in.good()) << file;
    // The extra parentheses round the first iterator keep this from being read as a function
    // declaration.
    const std::vector<uint8_t> golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // File bytes are compared, not decoded pixels, so a change in how the PNG writer encodes also
    // fails here. Comparing inside EXPECT_TRUE keeps the byte vectors out of the failure message.
    EXPECT_TRUE(golden == png) << name << " differs from its golden picture";
}

CSpriteSurface& Sheet(CSpriteSurface& target) {
    EXPECT_TRUE(target.CreateSurface(kSize, kSize, 0, 0, 0, 0));
    return target;
}

}  // namespace

TEST_F(GoldenTest, LinesWithEveryCap) {
    CSpriteSurface target;
    Sheet(target);
    // Caps 0 to 3 on horizontal and diagonal bodies, then the commands'
    // plain and rounded lines, thin and turned.
    for (int32_t cap = 0; cap < 4; ++cap) {
        partsengine::SLineParams params;
        params.surface = &target;
        params.r = 230;
        params.g = 120;
        params.b = 40;
        params.a = 255;
        params.width = 8;
        params.startCap = params.endCap = cap;
        // Centre lines fall at 10.5, 24.5, 38.5 and 52.5. With a width of 8 that leaves 6 clear
        // rows between the horizontal bodies, so neighbouring caps cannot merge.
        const double y = 10.5 + cap * 14;
        EXPECT_TRUE(partsengine::rasteriser::DrawLine(params, 3, {14.5, y}, {40.5, y})) << cap;
        EXPECT_TRUE(partsengine::rasteriser::DrawLine(params, 3, {56.5, y - 3}, {80.5, y + 6})) << cap;
    }
    CConstructionProcess thin = Step(30);
    // A line step fills the first four fields of dest; the rectangle steps further down fill the
    // first two and the last two.
    thin.dest = {6, 62, 90, 70, 0, 0};
    thin.lineWidth = 1;
    RunStep(target, thin);
    CConstructionProcess round = Step(30);
    round.dest = {12, 84, 60, 84, 0, 0};
    round.lineWidth = 6;
    round.endRounding = true;
    round.rotation = 15;
    RunStep(target, round);
    CompareWithGolden(target, "lines");
}

TEST_F(GoldenTest, JoinsCutRoundedAndMitred) {
    CSpriteSurface target;
    Sheet(target);
    // Coordinates alternate x and y, so these eight numbers are four points: (8, 24), (22, 6),
    // (36, 24) and (50, 8).
    const std::vector<int32_t> zigzag = {8, 24, 22, 6, 36, 24, 50, 8};
    CConstructionProcess cut = Step(35);
    cut.points = zigzag;
    cut.lineWidth = 3;
    cut.cornerRounding = true;
    RunStep(target, cut);
    CConstructionProcess rounded = Step(35);
    rounded.points = {8, 54, 22, 36, 36, 54, 50, 38, 88, 44};
    rounded.lineWidth = 7;
    rounded.cornerRounding = true;
    rounded.endRounding = true;
    RunStep(target, rounded);
    CConstructionProcess mitred = Step(35);
    // Two sharp peaks, a blunt corner and a right angle at (60, 70), with both rounding flags left
    // at their defaults.
    mitred.points = {8, 88, 22, 68, 36, 88, 50, 70, 60, 70, 60, 88};
    mitred.lineWidth = 6;
    RunStep(target, mitred);
    CConstructionProcess outline = Step(44);
    outline.points = {66, 8, 90, 14, 84, 32, 62, 26};
    outline.lineWidth = 4;
    RunStep(target, outline);
    CConstructionProcess rect = Step(39);
    rect.dest = {66, 56, 0, 0, 24, 30};
    rect.lineWidth = 6;
    rect.cornerRounding = true;
    RunStep(target, rect);
    CompareWithGolden(target, "joins");
}

TEST_F(GoldenTest, RotatedRectanglesWithCutCornersAndAStar) {
    CSpriteSurface target;
    Sheet(target);
    CConstructionProcess a = Step(89);
    a.dest = {6, 8, 0, 0, 36, 22};
    a.cornerRounding = true;
    RunStep(target, a);
    CConstructionProcess b = Step(89);
    b.dest = {52, 8, 0, 0, 34, 22};
    b.cornerRounding = true;
    b.rotation = 30;
    RunStep(target, b);
    CConstructionProcess outline = Step(39);
    outline.dest = {8, 50, 0, 0, 30, 30};
    outline.lineWidth = 2;
    outline.cornerRounding = true;
    outline.rotation = 45;
    RunStep(target, outline);
    CConstructionProcess star = Step(94);
    for (int32_t k = 0; k < 5; ++k) {
        // Starts straight up and advances 4 pi / 5, or 144 degrees, so each point skips a
        // neighbour and the outline crosses itself. The first three points, cut to integers, are
        // (68, 48), (80, 87) and (47, 63).
        const double angle = -1.5707963267948966 + k * 2.5132741228718345;
        star.points.push_back(int32_t(68 + 22 * std::cos(angle)));
        star.points.push_back(int32_t(70 + 22 * std::sin(angle)));
    }
    RunStep(target, star);
    CompareWithGolden(target, "rectangles_star");
}

TEST_F(GoldenTest, CirclesAndRotatedEllipses) {
    CSpriteSurface target;
    Sheet(target);
    CConstructionProcess ring = Step(50);
    // Here and in the arc test only the first two fields of dest are filled, near 24 and 70 on
    // each axis, which gives every shape its own quarter of the sheet.
    ring.dest = {22, 22, 0, 0, 0, 0};
    ring.radius1 = 16;
    ring.lineWidth = 3;
    RunStep(target, ring);
    CConstructionProcess disc = Step(100);
    disc.dest = {70, 22, 0, 0, 0, 0};
    disc.radius1 = 15;
    RunStep(target, disc);
    CConstructionProcess ellipse = Step(60);
    ellipse.dest = {24, 70, 0, 0, 0, 0};
    ellipse.radius1 = 20;
    ellipse.radius2 = 9;
    ellipse.lineWidth = 2;
    ellipse.rotation = 30;
    RunStep(target, ellipse);
    CConstructionProcess filled = Step(110);
    filled.dest = {70, 70, 0, 0, 0, 0};
    filled.radius1 = 20;
    filled.radius2 = 10;
    filled.rotation = 120;
    RunStep(target, filled);
    CompareWithGolden(target, "circles_ellipses");
}

TEST_F(GoldenTest, ArcsWithRoundedCapsAndPies) {
    CSpriteSurface target;
    Sheet(target);
    CConstructionProcess arc = Step(70);
    arc.dest = {24, 24, 0, 0, 0, 0};
    arc.radius1 = 17;
    arc.radius2 = 12;
    arc.arcStart = 20;
    arc.arcSweep = 230;
    arc.lineWidth = 6;
    arc.endRounding = true;
    RunStep(target, arc);
    CConstructionProcess thin = Step(80);
    thin.dest = {70, 24, 0, 0, 0, 0};
    // Equal radii make this arc part of a circle; the other arcs and the pie have unequal ones.
    thin.radius1 = 18;
    thin.radius2 = 18;
    thin.arcStart = 30;
    thin.arcSweep = 240;
    thin.lineWidth = 1;
    RunStep(target, thin);
    CConstructionProcess thick = Step(80);
    thick.dest = {24, 72, 0, 0, 0, 0};
    thick.radius1 = 18;
    thick.radius2 = 14;
    thick.arcStart = 200;
    thick.arcSweep = 120;
    thick.lineWidth = 4;
    RunStep(target, thick);
    CConstructionProcess pie = Step(120);
    pie.dest = {70, 70, 0, 0, 0, 0};
    pie.radius1 = 20;
    pie.radius2 = 16;
    // 300 + 100 runs past 360, so this is the one sweep here that crosses the zero angle.
    pie.arcStart = 300;
    pie.arcSweep = 100;
    pie.rotation = 10;
    RunStep(target, pie);
    CompareWithGolden(target, "arcs_pies");
}

TEST_F(GoldenTest, TheOtherColourModesFollowFromPixelAndAlpha) {
    // Each call draws on a surface of its own and returns the pixels row by row, so index i means
    // the same place, x + 48 y, in every result.
    const auto draw = [&](int32_t code, bool alphaMap) {
        CSpriteSurface target;
        if (alphaMap)
            EXPECT_TRUE(target.CreateSurface(48, 48, 0, 0, 0, 0));
        else
            EXPECT_TRUE(target.CreatePixelOnlySurface(48, 48));
        CConstructionProcess step = Step(code);
        step.dest = {24, 24, 0, 0, 0, 0};
        step.radius1 = 18;
        step.radius2 = 11;
        step.rotation = 25;
        // An alpha below 255 keeps the step's alpha and the coverage apart: full coverage gives
        // 200, not 255.
        step.color1.a = 200;
        RunStep(target, step);
        std::vector<Pixel> pixels;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 48; ++x) pixels.push_back(At(target.GetSurface().Get(), x, y));
        return pixels;
    };
    // A rotated filled ellipse: 110 pixel and alpha, 108 pixel, 112 alpha.
    const std::vector<Pixel> both = draw(110, true), pixel = draw(108, true), alpha = draw(112, true);
    const std::vector<Pixel> plainBoth = draw(110, false), plainPixel = draw(108, false);
    int32_t covered = 0;
    for (size_t i = 0; i < both.size(); ++i) {
        const int32_t a = both[i][3];
        // Alpha 0 stands for coverage 0 or 1, as 200 * 1 / 255 is 0. Colour scaled by 1 / 255 also
        // comes out 0, so black is right for both.
        if (a == 0) {
            EXPECT_EQ(pixel[i], (Pixel{0, 0, 0, 0}));
            continue;
        }
        ++covered;
        // Alpha a = 200 c / 255; c is what every mode saw.
        int32_t c = -1;
        // Alpha alone can fit two coverages: 4 and 5 both give 3, but their reds are 3 and 4.
        // Where red ties as well, the last match is kept: 51 and 52 both give alpha 40 and red 46,
        // and their green 24 and blue 8 agree too.
        for (int32_t k = 1; k <= 255; ++k)
            if (200 * k / 255 == a && pixel[i][0] == uint8_t(230 * k / 255)) c = k;
        // Stops the test, since the expected colours below mean nothing without a coverage.
        ASSERT_GE(c, 0) << i;
        // For c = 128 this expects 115, 60, 20. Alpha stays at the 0 the surface began with,
        // because this mode writes colour only.
        EXPECT_EQ(pixel[i], (Pixel{uint8_t(230 * c / 255), uint8_t(120 * c / 255), uint8_t(40 * c / 255), 0}));
        EXPECT_EQ(alpha[i], (Pixel{0, 0, 0, uint8_t(a)}));
        // Without an alpha map the pixel-and-alpha mode writes the colour
        // alone; the pixel mode is unchanged.
        EXPECT_EQ(plainBoth[i][0], 230);
        EXPECT_EQ(plainPixel[i][0], pixel[i][0]);
    }
    // An empty drawing would pass every check above through the alpha 0 branch. Radii 18 and 11
    // enclose about 622 pixels, so 400 leaves room for the edge.
    EXPECT_GT(covered, 400);
}

}  // namespace constructiontest
