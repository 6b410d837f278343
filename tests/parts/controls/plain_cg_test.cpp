// The plain-CG painter: every routine's step list on a 10 x 10 and a 7 x 7
// surface against the committed golden lists, the hand-worked lists the
// golden rests on (bevel order, the disabled face's two faces, the pressed
// shift, glyph colours, the check mark without its short stroke), the
// changed flag, and the picture a raised arrow face builds into.
// TOVAR_UPDATE_GOLDENS=1 writes the golden lists anew.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/format.h"
#include "parts/construction/construction_fixture.h"
#include "parts/controls/plain_cg.h"
#include "parts/core/parts_context.h"
#include "parts/sprites/ll_parts.h"
#include "support/source_tree.h"

namespace constructiontest {
namespace {

using partsengine::CConstructionSprite;
using partsengine::CGUIPlainCG;
using partsengine::CLLParts;
using partsengine::EPlainCGRoutine;

// One line a step, with the fields its command reads.
std::string PlainStepText(const CConstructionProcess& s) {
    // Commands 9, 10 and 30 are the ones the expected lists spell out. Alpha is printed for lines
    // alone, so a gradation's or rectangle's alpha is not checked by any text comparison here.
    switch (s.command) {
    case 9:
        return common::Format("grad %d %d %d %d %d,%d,%d %d,%d,%d", s.dest.x, s.dest.y, s.dest.w, s.dest.h, s.color1.r,
                              s.color1.g, s.color1.b, s.color2.r, s.color2.g, s.color2.b);
    case 10:
        return common::Format("rect %d %d %d %d %d,%d,%d w%d", s.dest.x, s.dest.y, s.dest.w, s.dest.h, s.color1.r,
                              s.color1.g, s.color1.b, s.lineWidth);
    case 30:
        return common::Format("line %d %d %d %d %d,%d,%d,%d w%d", s.dest.x, s.dest.y, s.dest.x2, s.dest.y2, s.color1.r,
                              s.color1.g, s.color1.b, s.color1.a, s.lineWidth);
    // A step of another kind still leaves a line in the list, so an unexpected command fails the
    // comparison instead of vanishing from it.
    default: return common::Format("code %d", s.command);
    }
}

// Runs the painter on a throwaway part and reads back the steps it left in the sprite of the given
// state. The painter comes by reference, so its changed flag carries over from call to call, which
// the changed flag test relies on.
std::vector<std::string> PlainSteps(CGUIPlainCG& painter, int32_t w, int32_t h, int32_t state = 1) {
    partsengine::SPartsContext context;
    // The part is handed the address of context, which is declared first so that it is destroyed
    // last.
    common::CInterfacePtr<CLLParts> parts(new CLLParts(1, nullptr, &context));
    painter.AddProcess(*parts.Get(), w, h, state);
    std::vector<std::string> lines;
    // The cast gives null both when the state has no sprite and when the sprite is of another
    // kind. Either way the caller sees an empty list.
    auto* sprite = dynamic_cast<CConstructionSprite*>(parts->GetSprite(state));
    if (!sprite) return lines;
    for (int32_t i = 0; i < sprite->GetProcessCount(); ++i) lines.push_back(PlainStepText(sprite->GetProcess(i)));
    return lines;
}

// Uses one value for all three channels, so the expected colours are greys and an offset can be
// read off any channel.
std::vector<std::string> PlainSteps(EPlainCGRoutine routine, int32_t w, int32_t h, int32_t r = 200) {
    CGUIPlainCG painter(routine, r, r, r);
    return PlainSteps(painter, w, h);
}

// rfind with start 0 can match only at the beginning of the line, which makes it a prefix test.
size_t CountPrefixed(const std::vector<std::string>& lines, const std::string& prefix) {
    size_t n = 0;
    for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// Used to cut off the face and keep the glyph. The face takes 7 steps with a bevel, 14 when
// disabled and 1 on a surface below eight pixels. from must not exceed the number of lines.
std::vector<std::string> TailFrom(const std::vector<std::string>& lines, size_t from) {
    return std::vector<std::string>(lines.begin() + std::ptrdiff_t(from), lines.end());
}

TEST(PlainCG, RaisedUpOnTenByTenStepByStep) {
    // With base 200 the gradation runs from +10 to -10, the light edge is +40 and the dark edge
    // -90. The order counts: the line in column 9 starts at y 1 and so paints over the right end
    // of the light rectangle drawn before it.
    const std::vector<std::string> expect = {
        "grad 0 0 10 10 210,210,210 190,190,190",
        "rect 0 0 10 2 240,240,240 w1",
        "rect 0 8 10 2 110,110,110 w1",
        "line 0 2 0 8 240,240,240,255 w1",
        "line 1 2 1 7 240,240,240,255 w1",
        "line 8 2 8 7 110,110,110,255 w1",
        "line 9 1 9 7 110,110,110,255 w1",
        // Box (3, 3, 4, 4): half-widths 0, 1, 1, 2 from the apex down.
        "line 5 3 5 3 0,0,0,255 w1",
        "line 6 4 4 4 0,0,0,255 w1",
        "line 6 5 4 5 0,0,0,255 w1",
        "line 7 6 3 6 0,0,0,255 w1",
    };
    // The whole lists are compared, so an extra step or a changed order fails as well as a wrong
    // value.
    EXPECT_EQ(PlainSteps(EPlainCGRoutine::RaisedUp, 10, 10), expect);
}

TEST(PlainCG, FaceColoursAreBaseOffsetsLeftUnclamped) {
    const struct {
        EPlainCGRoutine routine;
        const char* gradation;
        // The second step, the rectangle along the top. In the two pressed rows it carries the
        // darker colour, -30 against 60, because a pressed face swaps its edges.
        const char* light;
        // The third step, the rectangle along the bottom. Base 20 is low enough to take it below
        // zero on a raised face: 20 - 90 = -70, which must stay as it is.
        const char* dark;
    } rows[] = {
        {EPlainCGRoutine::Raised, "grad 0 0 10 10 30,30,30 10,10,10", "rect 0 0 10 2 60,60,60 w1",
         "rect 0 8 10 2 -70,-70,-70 w1"},
        {EPlainCGRoutine::Highlight, "grad 0 0 10 10 60,60,60 40,40,40", "rect 0 0 10 2 60,60,60 w1",
         "rect 0 8 10 2 -70,-70,-70 w1"},
        {EPlainCGRoutine::Pressed, "grad 0 0 10 10 20,20,20 0,0,0", "rect 0 0 10 2 -30,-30,-30 w1",
         "rect 0 8 10 2 60,60,60 w1"},
        {EPlainCGRoutine::PressedHighlight, "grad 0 0 10 10 50,50,50 30,30,30", "rect 0 0 10 2 -30,-30,-30 w1",
         "rect 0 8 10 2 60,60,60 w1"},
    };
    for (const auto& r : rows) {
        const std::vector<std::string> lines = PlainSteps(r.routine, 10, 10, 20);
        // One gradation, two rectangles and four edge lines, with no glyph. The assertion also
        // guards the indexing below.
        ASSERT_EQ(lines.size(), 7u) << int(r.routine);
        EXPECT_EQ(lines[0], r.gradation);
        EXPECT_EQ(lines[1], r.light);
        EXPECT_EQ(lines[2], r.dark);
    }
}

// A script may set any int as the base colour: offsets past the int range
// saturate (they wrapped, undefined behaviour, before).
TEST(PlainCG, FaceColoursOfBasesAtTheIntRangesEndsSaturate) {
    // At INT32_MIN the +10 end still fits and gives -2147483638, while -10 and -90 stop at the
    // minimum. At INT32_MAX it is the other way round: +10 stops at the maximum, and -90 gives
    // 2147483557.
    const struct {
        int32_t base;
        const char* gradation;
        const char* dark;
    } rows[] = {
        {INT32_MIN, "grad 0 0 10 10 -2147483638,-2147483638,-2147483638 -2147483648,-2147483648,-2147483648",
         "rect 0 8 10 2 -2147483648,-2147483648,-2147483648 w1"},
        {INT32_MAX, "grad 0 0 10 10 2147483647,2147483647,2147483647 2147483637,2147483637,2147483637",
         "rect 0 8 10 2 2147483557,2147483557,2147483557 w1"},
    };
    for (const auto& r : rows) {
        const std::vector<std::string> lines = PlainSteps(EPlainCGRoutine::Raised, 10, 10, r.base);
        ASSERT_EQ(lines.size(), 7u) << r.base;
        EXPECT_EQ(lines[0], r.gradation);
        EXPECT_EQ(lines[2], r.dark);
    }
}

TEST(PlainCG, DisabledFaceKeepsTheGreyFaceUnderTheBaseFace) {
    // Base 100 tells the two faces apart. The upper face follows the base with +40 and +30, which
    // at base 200 would give 240 and 230, the very colours of the grey face beneath.
    const std::vector<std::string> lines = PlainSteps(EPlainCGRoutine::Disabled, 10, 10, 100);
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(CountPrefixed(lines, "grad"), 2u);
    EXPECT_EQ(lines[0], "grad 0 0 10 10 240,240,240 230,230,230");
    EXPECT_EQ(lines[1], "rect 0 0 10 2 230,230,230 w1");
    // Step 6 is the last of the grey face and step 7 the first of the base face, so the two are
    // laid down whole, one after the other.
    EXPECT_EQ(lines[6], "line 9 1 9 7 240,240,240,255 w1");
    EXPECT_EQ(lines[7], "grad 0 0 10 10 140,140,140 130,130,130");
    EXPECT_EQ(lines[8], "rect 0 0 10 2 130,130,130 w1");
    EXPECT_EQ(lines[9], "rect 0 8 10 2 140,140,140 w1");
}

TEST(PlainCG, SurfacesBelowEightGetTheGradationOnly) {
    // One side below eight is enough to lose the bevel, so each side is tried alone as well as
    // both together.
    for (const auto& [w, h] : {std::pair{7, 7}, std::pair{7, 20}, std::pair{20, 7}}) {
        const std::vector<std::string> lines = PlainSteps(EPlainCGRoutine::Raised, w, h);
        ASSERT_EQ(lines.size(), 1u) << w << "x" << h;
        EXPECT_EQ(lines[0].rfind("grad", 0), 0u);
    }
    // The glyph still comes: box (2.1, 2.1, 2.8, 2.8) gives rows 2, 3, 4.
    const std::vector<std::string> arrow = PlainSteps(EPlainCGRoutine::RaisedDown, 7, 7);
    // The rows are listed from the apex, which for a down arrow is the lowest row: y 4 first, then
    // 3 and 2.
    const std::vector<std::string> expect = {"grad 0 0 7 7 210,210,210 190,190,190", "line 3 4 3 4 0,0,0,255 w1",
                                             "line 4 3 2 3 0,0,0,255 w1", "line 4 2 2 2 0,0,0,255 w1"};
    EXPECT_EQ(arrow, expect);
}

TEST(PlainCG, PressedGlyphsMoveOnePixelRightAndDown) {
    const struct {
        EPlainCGRoutine raised, pressed;
    } pairs[] = {{EPlainCGRoutine::RaisedUp, EPlainCGRoutine::PressedUp},
                 {EPlainCGRoutine::RaisedLeft, EPlainCGRoutine::PressedLeft},
                 {EPlainCGRoutine::RaisedCheck, EPlainCGRoutine::PressedCheck}};
    for (const auto& p : pairs) {
        // A 20 x 20 surface has the bevel, so the glyph starts after seven steps on both the
        // raised and the pressed face.
        const std::vector<std::string> raised = TailFrom(PlainSteps(p.raised, 20, 20), 7);
        const std::vector<std::string> pressed = TailFrom(PlainSteps(p.pressed, 20, 20), 7);
        ASSERT_EQ(raised.size(), pressed.size());
        // Without this an empty glyph on both sides would pass the loop without comparing
        // anything.
        ASSERT_FALSE(raised.empty());
        for (size_t i = 0; i < raised.size(); ++i) {
            int x1, y1, x2, y2, px1, py1, px2, py2;
            // sscanf returns the number of values it stored. Asserting 4 keeps the uninitialised
            // integers from being used when a step is not a line.
            ASSERT_EQ(std::sscanf(raised[i].c_str(), "line %d %d %d %d", &x1, &y1, &x2, &y2), 4);
            ASSERT_EQ(std::sscanf(pressed[i].c_str(), "line %d %d %d %d", &px1, &py1, &px2, &py2), 4);
            // Both ends must move by the same pixel, so the stroke keeps its length and direction.
            // Colours are not compared here.
            EXPECT_EQ(px1, x1 + 1) << raised[i];
            EXPECT_EQ(py1, y1 + 1) << raised[i];
            EXPECT_EQ(px2, x2 + 1) << raised[i];
            EXPECT_EQ(py2, y2 + 1) << raised[i];
        }
    }
}

TEST(PlainCG, DisabledArrowsAreGreyAndTheDisabledCheckIsBlack) {
    // A disabled face is two faces of seven steps, so its glyph starts at step 14.
    const std::vector<std::string> arrow = TailFrom(PlainSteps(EPlainCGRoutine::DisabledRight, 10, 10), 14);
    ASSERT_EQ(arrow.size(), 4u);
    // Right triangle, box (3, 3, 4, 4): apex at column 7.
    EXPECT_EQ(arrow[0], "line 7 5 7 5 180,180,180,255 w1");
    // The column farthest from the apex: half-width 2 around the centre row 5 gives y 7 to 3.
    EXPECT_EQ(arrow[3], "line 4 7 4 3 180,180,180,255 w1");
    const std::vector<std::string> check = TailFrom(PlainSteps(EPlainCGRoutine::DisabledCheck, 10, 10, 0), 14);
    ASSERT_FALSE(check.empty());
    EXPECT_EQ(CountPrefixed(check, "line"), check.size());
    // The space before the first zero matters: without it a colour such as 10,0,0 would match too.
    for (const std::string& line : check) EXPECT_NE(line.find(" 0,0,0,255 "), std::string::npos) << line;
}

TEST(PlainCG, CheckMarkWithoutShortStrokeStartsItsLongStrokeAtTheBoxLeft) {
    // 4 x 4: box (0.8, 0.8, 2.4, 2.4): S = 0, T = 1, stroke length 0.
    EXPECT_EQ(TailFrom(PlainSteps(EPlainCGRoutine::RaisedCheck, 4, 4), 1),
              (std::vector<std::string>{"line 0 2 0 2 0,0,0,255 w1"}));
    // 10 x 10: box (2, 2, 6, 6): S = 1, T = 4, stroke length 1.
    const std::vector<std::string> expect = {
        "line 2 5 2 6 0,0,0,255 w1", "line 3 6 3 7 0,0,0,255 w1", "line 4 5 4 6 0,0,0,255 w1",
        "line 5 4 5 5 0,0,0,255 w1", "line 6 3 6 4 0,0,0,255 w1",
    };
    // Column 2 is the short stroke (S = 1). Columns 3 to 6 are the long one (T = 4), whose top
    // climbs a pixel a column from y 6 to y 3. Each stroke covers two pixels because its length is
    // 1.
    EXPECT_EQ(TailFrom(PlainSteps(EPlainCGRoutine::RaisedCheck, 10, 10), 7), expect);
}

TEST(PlainCG, EmptyGlyphBoxesDrawNoStrokes) {
    // Each pair has a side below eight, so there are no bevel lines either and the count of "line"
    // must be exactly zero.
    for (const auto& [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-5, -5}})
        for (const EPlainCGRoutine r : {EPlainCGRoutine::RaisedUp, EPlainCGRoutine::RaisedLeft})
            EXPECT_EQ(CountPrefixed(PlainSteps(r, w, h), "line"), 0u) << w << "x" << h;
    // A glyph of a size no surface could have stops after 32768 strokes
    // (the four bevel lines come first).
    EXPECT_EQ(CountPrefixed(PlainSteps(EPlainCGRoutine::RaisedUp, 8, 1000000), "line"), 4u + 32768u);
    // A check mark needs columns: no width, no strokes.
    EXPECT_EQ(CountPrefixed(PlainSteps(EPlainCGRoutine::RaisedCheck, 0, 10), "line"), 0u);
}

TEST(PlainCG, ChangedFlagFollowsTheRoutine) {
    // A default painter starts with no routine, base colour 200 and a clear flag.
    CGUIPlainCG painter;
    EXPECT_FALSE(painter.IsChanged());
    EXPECT_EQ(painter.GetRoutine(), EPlainCGRoutine::None);
    EXPECT_EQ(painter.baseColor[0], 200);
    // No routine: nothing is appended, and the flag is cleared.
    painter.SetRoutine(EPlainCGRoutine::None);
    EXPECT_FALSE(painter.IsChanged());
    EXPECT_TRUE(PlainSteps(painter, 10, 10).empty());
    painter.SetRoutine(EPlainCGRoutine::Raised);
    EXPECT_TRUE(painter.IsChanged());
    // AddProcess, called inside PlainSteps, is what clears the flag once the steps are handed
    // over.
    EXPECT_EQ(PlainSteps(painter, 10, 10).size(), 7u);
    EXPECT_FALSE(painter.IsChanged());
    // The same routine again leaves the flag as it was, set or clear.
    painter.SetRoutine(EPlainCGRoutine::Raised);
    EXPECT_FALSE(painter.IsChanged());
    painter.SetRoutine(EPlainCGRoutine::Pressed);
    // The second call finds the routine already set and must not clear the flag that the first one
    // raised.
    painter.SetRoutine(EPlainCGRoutine::Pressed);
    EXPECT_TRUE(painter.IsChanged());
    // States outside the part's slots reach no sprite.
    EXPECT_TRUE(PlainSteps(painter, 10, 10, 4).empty());
    // Other states get their own sprite's list.
    EXPECT_EQ(PlainSteps(painter, 10, 10, 3).size(), 7u);
}

TEST(PlainCG, EveryRoutineMatchesItsGoldenList) {
    // Must follow the numbering of EPlainCGRoutine from 1, since names[r - 1] labels routine r in
    // the golden text.
    const char* const names[partsengine::kPlainCGRoutineCount] = {
        "RaisedUp",       "HighlightUp",  "PressedUp",     "DisabledUp",       "RaisedDown",
        "HighlightDown",  "PressedDown",  "DisabledDown",  "RaisedLeft",       "HighlightLeft",
        "PressedLeft",    "DisabledLeft", "RaisedRight",   "HighlightRight",   "PressedRight",
        "DisabledRight",  "Raised",       "Highlight",     "Pressed",          "RaisedCheck",
        "HighlightCheck", "PressedCheck", "DisabledCheck", "PressedHighlight", "Disabled"};
    std::ostringstream text;
    // These heading lines are part of the compared text, so changing their wording means writing
    // the golden file anew.
    text << "# The plain-CG painter's steps of every routine in base colour 200 on a\n"
            "# 10 x 10 and a 7 x 7 surface: gradation, rectangle outline and line steps.\n";
    // Size 10 covers each routine with the bevel and size 7 without it.
    for (int32_t r = 1; r <= partsengine::kPlainCGRoutineCount; ++r)
        for (const int32_t size : {10, 7}) {
            text << "# " << names[r - 1] << " on " << size << " x " << size << "\n";
            for (const std::string& line : PlainSteps(EPlainCGRoutine(r), size, size)) text << line << "\n";
        }
    const std::filesystem::path folder = testsupport::FindSourceFolder("tests/parts/controls/goldens");
    ASSERT_FALSE(folder.empty());
    const std::filesystem::path file = folder / "plain_cg.steps";
    // Only the presence of the variable is tested; its value is not read. In this mode the test
    // returns without comparing.
    if (std::getenv("TOVAR_UPDATE_GOLDENS")) {
        std::ofstream(file) << text.str();
        return;
    }
    std::ifstream in(file);
    ASSERT_TRUE(in.good()) << file;
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text.str(), golden.str());
}

// Takes the cache and the pixel reader At from the construction fixture, because here the steps
// are really drawn.
class PlainCGPictureTest : public CConstructionFixture {};

TEST_F(PlainCGPictureTest, RaisedArrowFaceOfColour200) {
    partsengine::SPartsContext context;
    context.construction = cache.get();
    common::CInterfacePtr<CLLParts> parts(new CLLParts(1, nullptr, &context));
    // Makes the construction sprite before the painter runs, so that the surface step can be put
    // ahead of the painter's own. The static_cast below relies on this kind.
    parts->PrepareSprite(partsengine::kConstructionSpriteKind, 1);
    auto* sprite = static_cast<CConstructionSprite*>(parts->GetSprite(1));
    // The surface must be the first step and of the size given to the painter, as the later steps
    // draw on it.
    ASSERT_TRUE(sprite->AddCreatePixelOnlySurface(10, 10));
    CGUIPlainCG painter(EPlainCGRoutine::RaisedUp);
    painter.AddProcess(*parts.Get(), 10, 10, 1);
    ASSERT_TRUE(sprite->Build());
    ISurface* s = sprite->Surface().GetSurface().Get();
    ASSERT_NE(s, nullptr);
    // Stops at column 8 because column 9 is dark in row 1.
    for (int32_t x = 0; x < 9; ++x) {
        EXPECT_EQ(At(s, x, 0), (Pixel{240, 240, 240, 255})) << x;
        EXPECT_EQ(At(s, x, 1), (Pixel{240, 240, 240, 255})) << x;
    }
    // The dark right edge reaches up into row 1.
    EXPECT_EQ(At(s, 9, 1), (Pixel{110, 110, 110, 255}));
    for (int32_t x = 1; x < 10; ++x) EXPECT_EQ(At(s, x, 9), (Pixel{110, 110, 110, 255})) << x;
    EXPECT_EQ(At(s, 0, 5), (Pixel{240, 240, 240, 255}));
    EXPECT_EQ(At(s, 9, 5), (Pixel{110, 110, 110, 255}));
    // The apex and ends of the three rows below it. They show that both end points of a line are
    // painted.
    for (const auto& [x, y] : {std::pair{5, 3}, {4, 4}, {6, 5}, {3, 6}, {7, 6}})
        EXPECT_EQ(At(s, x, y), (Pixel{0, 0, 0, 255})) << x << "," << y;
    // Inside the bevel and beside the arrow: the gradation.
    const Pixel inside = At(s, 3, 3);
    // The exact value depends on how the gradation is stepped, so only its two end colours bound
    // it.
    EXPECT_GE(inside[0], 190);
    EXPECT_LE(inside[0], 210);
    // Two pixels of one row are equal, so the gradation does not change from left to right here.
    EXPECT_EQ(At(s, 4, 3), inside);
}

}  // namespace
}  // namespace constructiontest
