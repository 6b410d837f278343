// Quantities on a part: the horizontal and vertical gauges (kinds 22 and 23,
// the same nine rows on each) and the numeral (kind 24). Every row takes the
// number first and the state last; the state's sprite becomes one of the
// row's kind, getters included.
#include <string>
#include <vector>

#include "cg/text/text_property.h"
#include "parts/script/parts_call.h"
#include "parts/sprites/gauge_sprite.h"
#include "parts/sprites/numeral_sprite.h"
#include "parts/sprites/parts_view.h"

namespace partsengine {

namespace {

// The three starts cut the indexes into adjoining ranges: 745 to 753, 754 to 762, and 763 upwards.
// A row added to a gauge would move every later start, and the numeral's case labels with it,
// since those are written as absolute indexes.
constexpr uint32_t kFirstHGaugeRow = 745;
constexpr uint32_t kFirstVGaugeRow = 754;
constexpr uint32_t kFirstNumeralRow = 763;
// Row 765 reads this many widths from arguments 2 to 13, and row 766 writes up to as many into
// references 1 to 12.
constexpr size_t kNumeralGlyphs = 12;

// Rows of both gauges by their place among the nine of a gauge.
void HandleGauge(SPartsCall& call, CHGaugeSprite& gauge, uint32_t row) {
    // The row is already relative to its gauge's first index, so 747 and 756 both arrive as 2 and
    // set the value.
    switch (row) {
    case 0: call.ReturnBool(gauge.SetCG(call.String(1))); return;
    case 1: call.ReturnString(gauge.GetCGName()); return;
    case 2:
        // The sprite keeps its changed flag when both values are equal.
        gauge.SetValue(call.Float(1), call.Float(2));
        call.ReturnBool(true);
        return;
    case 3: call.ReturnFloat(gauge.GetNumerator()); return;
    case 4: call.ReturnFloat(gauge.GetDenominator()); return;
    case 5: gauge.SetReverse(call.Bool(1)); return;
    case 6: call.ReturnBool(gauge.GetReverse()); return;
    case 7: gauge.SetSurfaceArea(call.Int(1), call.Int(2), call.Int(3), call.Int(4)); return;
    case 8: WriteArea(call, gauge.GetSurfaceArea()); return;
    default: return;
    }
}

void HandleNumeral(SPartsCall& call, CNumeralSprite& numeral) {
    switch (call.index) {
    case 763:
        // The answer is true whatever the name, while row 0 of a gauge passes on the result of
        // SetCG.
        numeral.SetCGName(call.String(1));
        call.ReturnBool(true);
        return;
    case 764: call.ReturnString(numeral.GetCGName()); return;
    case 765: {
        std::vector<int32_t> widths;
        // Argument 1 is the CG name, so the width of glyph i sits at 2 + i.
        for (size_t i = 0; i < kNumeralGlyphs; ++i) widths.push_back(call.Int(2 + i));
        numeral.SetCGNameWithWidths(call.String(1), widths);
        call.ReturnBool(true);
        return;
    }
    case 766: {
        const std::vector<int32_t> widths = numeral.GetWidthList();
        // The second bound guards against a list shorter than twelve; references past its end keep
        // what the script had in them.
        for (size_t i = 0; i < kNumeralGlyphs && i < widths.size(); ++i) WriteRef(call.IntRef(1 + i), widths[i]);
        return;
    }
    case 767: numeral.SetFont(PropertyArgs(call)); return;
    case 768: WriteProperty(call, numeral.GetFont()); return;
    case 769: numeral.SetFullWidth(call.Bool(1)); return;
    case 770: call.ReturnBool(numeral.GetFullWidth()); return;
    case 771:
        numeral.SetValue(call.Int(1));
        call.ReturnBool(true);
        return;
    case 772: call.ReturnInt(numeral.GetValue()); return;
    case 773:
        numeral.SetCommaDisplay(call.Bool(1));
        call.ReturnBool(true);
        return;
    case 774: call.ReturnBool(numeral.GetCommaDisplay()); return;
    case 775:
        numeral.SetCharSpacing(call.Int(1));
        call.ReturnBool(true);
        return;
    case 776: call.ReturnInt(numeral.GetCharSpacing()); return;
    case 777:
        numeral.SetDigitCount(call.Int(1));
        call.ReturnBool(true);
        return;
    case 778: call.ReturnInt(numeral.GetDigitCount()); return;
    case 779: numeral.SetSurfaceArea(call.Int(1), call.Int(2), call.Int(3), call.Int(4)); return;
    case 780: WriteArea(call, numeral.GetSurfaceArea()); return;
    case 781: numeral.SetDisplayType(call.Int(1)); return;
    case 782: call.ReturnInt(numeral.GetDisplayType()); return;
    case 783: numeral.SetZeroPadding(call.Bool(1)); return;
    case 784: call.ReturnBool(numeral.GetZeroPadding()); return;
    default: return;
    }
}

}  // namespace

void HandlePartsGauge(SPartsCall& call) {
    int32_t state = 0;
    // This lookup has to precede the sprite getters, which take the same state variable. Without a
    // view the row ends with no return value set here.
    CGUIPartsView* view = call.StateView(state);
    if (!view) return;
    // The numeral test comes first because its indexes would also pass the vertical test below.
    if (call.index >= kFirstNumeralRow) {
        if (CNumeralSprite* numeral = view->GetNumeralSprite(state)) HandleNumeral(call, *numeral);
        return;
    }
    const bool vertical = call.index >= kFirstVGaugeRow;
    CHGaugeSprite* gauge = view->GetGaugeSprite(vertical ? kVGaugeSpriteKind : kHGaugeSpriteKind, state);
    // Subtracting the start of the chosen orientation gives 0 to 8: index 762 is vertical and
    // becomes 8, the surface area getter. A null gauge leaves the call unanswered.
    if (gauge) HandleGauge(call, *gauge, call.index - (vertical ? kFirstVGaugeRow : kFirstHGaugeRow));
}

}  // namespace partsengine
