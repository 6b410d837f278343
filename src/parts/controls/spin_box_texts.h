// The spin box's own fixed texts (keys, picture suffixes, the arrows on its
// buttons) in the game's code page; the keys it shares with the text box and
// the other controls come from their tables.
#pragma once

#include <string>

namespace partsengine {

enum class ESpinBoxText {
    ValueKey,
    DefaultValueKey,
    MaxValueKey,
    MinValueKey,
    IncrementKey,
    DecimalsKey,
    SuffixUpButton,
    SuffixDownButton,
    UpCaption,
    DownCaption,
    Count,
};

const std::string& SpinBoxText(ESpinBoxText id);

}  // namespace partsengine
