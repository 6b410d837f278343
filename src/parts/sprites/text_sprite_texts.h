// The fixed texts of the text and numeral sprites that meet data, dumps or
// the log, in the game's code page: converted once from the UTF-8 sources.
#pragma once

#include <string>

namespace partsengine {

enum class ETextSpriteText {
    // The decoration's keys.
    FontTypeKey,
    FontSizeKey,
    FontColorKey,
    FontBoldKey,
    FontEdgeKey,
    FontEdgeColorKey,
    CharSpaceKey,
    LineSpaceKey,
    // The text sprite's keys.
    ShowNewlineKey,
    CharTimeKey,
    TextPositionKey,
    SurfaceAreaKey,
    TextKey,
    TagEnabledKey,
    DashJoinKey,
    WrapSizeKey,
    HighlightKey,
    HighlightElement,  // %d: the range's index
    HighlightStartKey,
    HighlightCountKey,
    HighlightColorKey,
    TextDecorationKey,
    RubyDecorationKey,
    // Log line of a tag opener without its closing brace.
    UnclosedTag,
    // The full-width dash that runs join into one line.
    FullWidthDash,
    // The markup's nine position names, codes 1 to 9 in order.
    PosTopLeft,
    PosTopCentre,
    PosTopRight,
    PosMiddleLeft,
    PosMiddleCentre,
    PosMiddleRight,
    PosBottomLeft,
    PosBottomCentre,
    PosBottomRight,
    // The numeral sprite's keys.
    NumeralCGNameKey,
    NumeralDisplayTypeKey,
    NumeralWidthListKey,
    NumeralValueKey,
    NumeralCommaKey,
    NumeralFullWidthKey,
    NumeralDigitCountKey,
    NumeralZeroPaddingKey,
    // The numeral's full-width glyphs: digits 0 to 9, minus, comma.
    FullWidthDigit0,
    FullWidthDigit9 = FullWidthDigit0 + 9,
    FullWidthMinus,
    FullWidthComma,
    Count,
};

const std::string& TextSpriteText(ETextSpriteText id);

}  // namespace partsengine
