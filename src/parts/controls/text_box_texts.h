// The text boxes' own fixed texts (keys, derived picture names, the input
// method's faces) in the game's code page; the keys they share with the other
// controls come from the controls' table.
#pragma once

#include <string>

namespace partsengine {

enum class ETextBoxText {
    ReadOnlyKey,
    MaxCharsKey,
    BackgroundColorKey,
    ReadOnlyBackgroundColorKey,
    FrameColorKey,
    SelectionColorKey,
    InputStateKey,
    ScrollPositionKey,
    ScrollBarShownKey,
    PaddingKey,
    // Suffixes of the multi-line box's derived picture names.
    SuffixHorizontalScroll,
    SuffixVerticalScroll,
    SuffixBackground,
    SuffixSmallBackground,
    // The composition faces for vertical (font types 2 and 3) and other
    // text.
    VerticalFace,
    Face,
    Count,
};

const std::string& TextBoxText(ETextBoxText id);

}  // namespace partsengine
