// Gauges and numerals from scripts: their rows and edge cases, what is
// rebuilt or marked changed, and the pictures they put on the screen.
#include <string>
#include <vector>

#include "parts/sprites/gauge_sprite.h"
#include "parts/sprites/numeral_sprite.h"
#include "parts_script_fixture.h"

namespace partsscripttest {
namespace {

using spritestest::ColourNear;

constexpr spritestest::FrameRgba kGreen = {20, 220, 20, 255};
constexpr spritestest::FrameRgba kBlue = {20, 20, 220, 255};
// The digits 0 and 1 drawn through the pattern "loop%d" show these two colours, so a pixel tells
// which digit stands in a cell.
constexpr spritestest::FrameRgba kLoop0 = {200, 0, 0, 255};
constexpr spritestest::FrameRgba kLoop1 = {0, 200, 0, 255};
// What a frame holds where nothing is drawn; the tests use it to find where a gauge or numeral
// ends.
constexpr spritestest::FrameRgba kBlack = {0, 0, 0, 255};

// Both sprite helpers look in state 1 only, so a test that wants the sprite itself has to set it
// up with 1 as the last script argument.
class PartsGaugeFunctions : public CPartsScriptTest {
protected:
    // Twelve more int globals (slots 9 to 20) for the width list.
    static std::string WithTwelveInts() {
        // The twelve declarations come before the engine's own text, so w0 takes slot 9 and w11
        // slot 20. Script arguments such as "&9" name globals by slot, so another global declared
        // ahead of these would shift every reference.
        std::string text;
        for (int i = 0; i < 12; ++i) text += "global int w" + std::to_string(i) + "\n";
        return text + partsengine::PartsEngineDeclarations();
    }
    // The result of GetGaugeSprite is dereferenced at once, so call this after a script row has
    // put a gauge of that kind in state 1. Asking for the other kind is no harmless lookup for
    // scripts: the rows below show it replacing the gauge.
    partsengine::CHGaugeSprite& Gauge(int32_t number, int32_t kind) {
        return *PartsViewOf(number).GetGaugeSprite(kind, 1);
    }
    partsengine::CNumeralSprite& Numeral(int32_t number) {
        return *PartsViewOf(number).GetNumeralSprite(1);
    }
};

TEST_F(PartsGaugeFunctions, GaugeRows) {
    // Each row holds the script arguments, the function, the expected result words and, for text
    // results, the expected string. The rows run in order on one engine, so a getter reads what
    // the setters above it left. Float results are compared as words through FloatWord. The
    // picture name "missing" is refused with 0 and the name already set stays "green".
    RunCalls({{{"5", "\"green\"", "1"}, "SetPartsHGaugeCG", {1}},
              {{"5", "\"missing\"", "1"}, "SetPartsHGaugeCG", {0}},
              {{"5", "1"}, "GetPartsHGaugeCGName", {}, "green"},
              {{"5", "1.0", "4.0", "1"}, "SetPartsHGaugeRate", {1}},
              {{"5", "1"}, "GetPartsHGaugeNumerator", {FloatWord(1.0f)}},
              {{"5", "1"}, "GetPartsHGaugeDenominator", {FloatWord(4.0f)}},
              {{"5", "1", "1"}, "SetPartsHGaugeReverse", {}},
              {{"5", "1"}, "IsPartsHGaugeReverse", {1}},
              {{"5", "-1", "2", "3", "4", "1"}, "SetPartsHGaugeSurfaceArea", {}},
              {{"5", "&0", "&1", "&2", "&3", "1"}, "GetPartsHGaugeSurfaceArea", {}},
              // A vertical gauge in the slot: the horizontal getter makes a
              // new horizontal gauge and answers its default.
              {{"6", "3.0", "5.0", "1"}, "SetPartsVGaugeRate", {1}},
              {{"6", "1"}, "GetPartsVGaugeNumerator", {FloatWord(3.0f)}},
              {{"6", "1"}, "GetPartsHGaugeNumerator", {FloatWord(100.0f)}},
              // And back: a new vertical gauge, its 5 gone.
              {{"6", "1"}, "GetPartsVGaugeDenominator", {FloatWord(100.0f)}},
              {{"6", "\"blue\"", "2"}, "SetPartsVGaugeCG", {1}},
              {{"6", "2"}, "GetPartsVGaugeCGName", {}, "blue"},
              {{"6", "0", "2"}, "SetPartsVGaugeReverse", {}},
              {{"6", "2"}, "IsPartsVGaugeReverse", {0}},
              {{"6", "1", "2", "3", "4", "2"}, "SetPartsVGaugeSurfaceArea", {}},
              {{"6", "&4", "&5", "&6", "&7", "2"}, "GetPartsVGaugeSurfaceArea", {}},
              // A state outside 0 to 3 reaches nothing; a number below 1 neither.
              {{"7", "\"green\"", "4"}, "SetPartsHGaugeCG", {0}},
              {{"7"}, "IsComponentExist", {0}},
              {{"0", "1.0", "2.0", "1"}, "SetPartsHGaugeRate", {0}}});
    // Slots 0 to 3 were filled from number 5 and slots 4 to 7 from number 6. The leading -1 shows
    // that a negative coordinate comes back unclamped.
    const std::vector<int32_t> areas = {-1, 2, 3, 4, 1, 2, 3, 4};
    for (int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(vmtest::GlobalSlot(vm, slot), areas[size_t(slot)]) << slot;
    // The last getter to touch state 1 of number 6 was a vertical one, so the slot ends as a
    // vertical gauge. The later rows for that number work on state 2 and leave this one alone.
    EXPECT_EQ(PartsViewOf(6).GetType(1), partsengine::kVGaugeSpriteKind);
}

TEST_F(PartsGaugeFunctions, AnEqualRateLeavesTheGaugeUnchanged) {
    RunCalls({{{"5", "\"green\"", "1"}, "SetPartsHGaugeCG", {1}}, {{"5", "1.0", "2.0", "1"}, "SetPartsHGaugeRate", {1}}});
    // The reference is held across the calls below, which works because setting the rate changes
    // this sprite in place. Calling a vertical gauge function on the same number and state would
    // replace it.
    partsengine::CHGaugeSprite& gauge = Gauge(5, partsengine::kHGaugeSpriteKind);
    // The setup rows have already marked the gauge as changed, so the flag is cleared to let the
    // next check see the effect of one call alone.
    gauge.ClearDirty();
    // Row 747 sets the horizontal rate. It answers true although nothing changes, so its result
    // says that the gauge was reached, not that a redraw is due.
    EXPECT_TRUE(BoolOf(CallRow(747, {"5", "1.0", "2.0", "1"})));
    EXPECT_FALSE(gauge.IsDirty());
    // Only the numerator differs, taking the fill from 1.0 / 2.0 = 0.5 to 1.5 / 2.0 = 0.75, and
    // that is enough to mark the gauge.
    EXPECT_TRUE(BoolOf(CallRow(747, {"5", "1.5", "2.0", "1"})));
    EXPECT_TRUE(gauge.IsDirty());
}

TEST_F(PartsGaugeFunctions, GaugesFillAsTheirRates) {
    // Number 6 is moved to x 200 so that the two gauges do not overlap: the first is 100 pixels
    // wide and starts at 0. The update row comes last, so that the frame drawn next is built from
    // the finished rates and positions.
    RunCalls({{{"5", "\"green\"", "1"}, "SetPartsHGaugeCG", {1}},
              {{"5", "1.0", "4.0", "1"}, "SetPartsHGaugeRate", {1}},
              {{"6", "\"blue\"", "1"}, "SetPartsVGaugeCG", {1}},
              {{"6", "1.0", "2.0", "1"}, "SetPartsVGaugeRate", {1}},
              {{"6", "200.0", "0.0"}, "SetComponentPos", {}},
              {{"16", "16", "1", "1.0", "1.0"}, "UpdateComponents", {}}});
    std::vector<uint8_t> frame = DrawFrame();
    // A quarter of the 100 pixels, from the left.
    EXPECT_TRUE(ColourNear(FramePixel(frame, 10, 10), kGreen));
    // 1.0 / 4.0 of 100 pixels is 25, so x 24 is still filled and x 26 is not. Column 25, right at
    // the edge, is left untested.
    EXPECT_TRUE(ColourNear(FramePixel(frame, 24, 10), kGreen));
    EXPECT_TRUE(ColourNear(FramePixel(frame, 26, 10), kBlack));
    // Half of the 30 rows, from the bottom.
    EXPECT_TRUE(ColourNear(FramePixel(frame, 210, 25), kBlue));
    // 1.0 / 2.0 of 30 rows is 15, so the fill covers rows 15 to 29: row 25 is blue and row 5 stays
    // empty.
    EXPECT_TRUE(ColourNear(FramePixel(frame, 210, 5), kBlack));

    // The rate raised: the next frame follows it.
    static_cast<void>(CallRow(747, {"5", "3.0", "4.0", "1"}));
    // This passes the same values as the UpdateComponents row above, without running a new script.
    Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f);
    frame = DrawFrame();
    // 3.0 / 4.0 of 100 pixels is 75, which lies between the two columns tested. Both were empty at
    // the earlier rate.
    EXPECT_TRUE(ColourNear(FramePixel(frame, 70, 10), kGreen));
    EXPECT_TRUE(ColourNear(FramePixel(frame, 80, 10), kBlack));
}

TEST_F(PartsGaugeFunctions, NumeralRows) {
    // All rows but the last read or change the same numeral step by step, so their order matters.
    // The display type goes 1, 2, 0 as the width list, text property and picture setters run, then
    // row 781 sets it to 1, and the refused values 3 and -1 leave it there. A digit count of -3 is
    // stored as 0, while a value of -1234 keeps its sign.
    RunCalls({// A new numeral: twelve zero widths, zero padding on.
              {{"5", "&9", "&10", "&11", "&12", "&13", "&14", "&15", "&16", "&17", "&18", "&19", "&20", "1"},
               "GetPartsNumeralWidthList",
               {}},
              {{"5", "1"}, "IsPartsNumeralZeroPadding", {1}},
              {{"5", "1"}, "GetPartsNumeralDisplayType", {0}},
              // Each of the three setters chooses its display type.
              {{"5", "\"red\"", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "1"},
               "SetPartsNumeralCGWidthList",
               {1}},
              {{"5", "1"}, "GetPartsNumeralDisplayType", {1}},
              {{"5", "2", "20", "300", "-1", "20", "1.5", "7", "8", "9", "2.5", "1"}, "SetPartsNumeralTextProperty", {}},
              {{"5", "1"}, "GetPartsNumeralDisplayType", {2}},
              {{"5", "&0", "&1", "&2", "&3", "&4", "&5", "&6", "&7", "&19", "&20", "1"},
               "GetPartsNumeralTextProperty",
               {}},
              {{"5", "\"loop%d\"", "1"}, "SetPartsNumeralCG", {1}},
              {{"5", "1"}, "GetPartsNumeralDisplayType", {0}},
              {{"5", "1"}, "GetPartsNumeralCGName", {}, "loop%d"},
              // 781 switches among 0 to 2 only.
              {{"5", "1", "1"}, "SetPartsNumeralDisplayType", {}},
              {{"5", "1"}, "GetPartsNumeralDisplayType", {1}},
              {{"5", "3", "1"}, "SetPartsNumeralDisplayType", {}},
              {{"5", "-1", "1"}, "SetPartsNumeralDisplayType", {}},
              {{"5", "1"}, "GetPartsNumeralDisplayType", {1}},
              {{"5", "-3", "1"}, "SetPartsNumeralDigitCount", {1}},
              {{"5", "1"}, "GetPartsNumeralDigitCount", {0}},
              {{"5", "4", "1"}, "SetPartsNumeralDigitCount", {1}},
              {{"5", "1"}, "GetPartsNumeralDigitCount", {4}},
              {{"5", "-1234", "1"}, "SetPartsNumeralValue", {1}},
              {{"5", "1"}, "GetPartsNumeralValue", {-1234}},
              {{"5", "1", "1"}, "SetPartsNumeralShowComma", {1}},
              {{"5", "1"}, "IsPartsNumeralShowComma", {1}},
              {{"5", "3", "1"}, "SetPartsNumeralCharSpace", {1}},
              {{"5", "1"}, "GetPartsNumeralCharSpace", {3}},
              {{"5", "1", "1"}, "SetPartsNumeralFullWidth", {}},
              {{"5", "1"}, "IsPartsNumeralFullWidth", {1}},
              {{"5", "0", "1"}, "SetPartsNumeralZeroPadding", {}},
              {{"5", "1"}, "IsPartsNumeralZeroPadding", {0}},
              {{"5", "-5", "6", "7", "8", "1"}, "SetPartsNumeralSurfaceArea", {}}},
             WithTwelveInts());
    // The width list went to slots 9 to 20 before the text property reused
    // the last two.
    for (int32_t slot = 9; slot <= 18; ++slot) EXPECT_EQ(vmtest::GlobalSlot(vm, slot), 0) << slot;
    // Colours clamped; the weights through the float references.
    const std::vector<int32_t> property = {2, 20, 255, 0, 20, FloatWord(1.5f), 7, 8};
    // The colour 300, -1, 20 comes back as 255, 0, 20. The weight 1.5 is compared as a word
    // because the slots hold integers.
    for (int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(vmtest::GlobalSlot(vm, slot), property[size_t(slot)]) << slot;
    // The last two results went to slots 19 and 20 instead of 8 and 9, so the zeros checked from
    // slot 9 on were not overwritten.
    EXPECT_EQ(vmtest::GlobalSlot(vm, 19), 9);
    EXPECT_EQ(vmtest::GlobalSlot(vm, 20), FloatWord(2.5f));
    partsengine::CNumeralSprite& numeral = Numeral(5);
    // The widths were set early, and the text property and picture setters ran after them. Finding
    // all twelve here shows that choosing another display type does not discard the list.
    EXPECT_EQ(numeral.GetWidthList(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(numeral.GetFont().GetBoldWeight(), 1.5f);
    EXPECT_EQ(numeral.GetFont().GetEdgeWeight(), 2.5f);
    EXPECT_EQ(numeral.GetSurfaceArea(), common::CRect(-5, 6, 7, 8));
}

TEST_F(PartsGaugeFunctions, ValuesAndLowCountsRebuildEveryTime) {
    // This first call makes the numeral, so the reference taken next has a sprite to point at.
    RunCalls({{{"5", "12", "1"}, "SetPartsNumeralValue", {1}}});
    partsengine::CNumeralSprite& numeral = Numeral(5);
    // A case is one call by row number and whether it must leave the numeral marked for
    // rebuilding.
    struct SCase {
        uint32_t index;
        std::vector<std::string> arguments;
        bool rebuilt;
    };
    // The cases build on each other. The digit count compares the argument as given with the
    // stored count: -3 differs from the stored 0 each time and rebuilds, whereas 0 matches it and
    // does not. Moving the 0 case to the front would no longer test that.
    const SCase cases[] = {
        {771, {"5", "12", "1"}, true},   // the same value
        {777, {"5", "-3", "1"}, true},   // kept as 0
        {777, {"5", "-3", "1"}, true},   // again: -3 is not the 0 kept
        {777, {"5", "0", "1"}, false},   // 0 is
        {773, {"5", "0", "1"}, false},   // comma already off
        {775, {"5", "0", "1"}, false},   // spacing already 0
        {781, {"5", "3", "1"}, false},   // no such display type
        {779, {"5", "1", "1", "1", "1", "1"}, true},
    };
    for (const SCase& c : cases) {
        // Without this, a mark left by one case would make the following false cases fail.
        numeral.ClearDirty();
        static_cast<void>(CallRow(c.index, c.arguments));
        // The row number and second argument are printed because several cases share row 777.
        EXPECT_EQ(numeral.IsDirty(), c.rebuilt) << c.index << " " << c.arguments[1];
    }
}

TEST_F(PartsGaugeFunctions, NumeralGlyphsInTheirCells) {
    // Number 5 is lowered to y 100, apart from number 6 at the top. In the strip, digit 0 is 10
    // wide and digit 1 is 5 wide, so the value 10 measures 5 + 2 + 10 = 17, with the spacing
    // counted once between the glyphs. The width is read after the update row.
    RunCalls({{{"5", "\"loop%d\"", "1"}, "SetPartsNumeralCG", {1}},
              {{"5", "10", "1"}, "SetPartsNumeralValue", {1}},
              {{"5", "0.0", "100.0"}, "SetComponentPos", {}},
              // The strip kind: glyph widths from the list, spacing between.
              {{"6", "\"green\"", "10", "5", "3", "3", "3", "3", "3", "3", "3", "3", "3", "3", "1"},
               "SetPartsNumeralCGWidthList",
               {1}},
              {{"6", "10", "1"}, "SetPartsNumeralValue", {1}},
              {{"6", "2", "1"}, "SetPartsNumeralCharSpace", {1}},
              {{"16", "16", "1", "1.0", "1.0"}, "UpdateComponents", {}},
              {{"6", "1"}, "GetComponentWidth", {17}}});
    const std::vector<uint8_t> frame = DrawFrame();
    // "1" then "0", 12 pixels each.
    EXPECT_TRUE(ColourNear(FramePixel(frame, 6, 104), kLoop1));
    // The first glyph covers x 0 to 11 and the second x 12 to 23, so 6 and 18 are their middles
    // and 30 lies past both.
    EXPECT_TRUE(ColourNear(FramePixel(frame, 18, 104), kLoop0));
    EXPECT_TRUE(ColourNear(FramePixel(frame, 30, 104), kBlack));
}

TEST_F(PartsGaugeFunctions, APatternNamingNoPictureShowsNothing) {
    // Conversions the value does not fit render as their own text, and %n
    // writes nothing: the name is "%s%n", which no picture has.
    RunCalls({{{"6", "\"%s%n\"", "1"}, "SetPartsNumeralCG", {1}},
              {{"6", "7", "1"}, "SetPartsNumeralValue", {1}},
              {{"16", "16", "1", "1.0", "1.0"}, "UpdateComponents", {}}});
    // Both setters answered 1, so a pattern without a picture is accepted when set, unlike a
    // gauge's missing picture. Only the empty frame shows the difference.
    const std::vector<uint8_t> frame = DrawFrame();
    EXPECT_TRUE(ColourNear(FramePixel(frame, 4, 4), kBlack));
}

}  // namespace
}  // namespace partsscripttest
