// The fixed texts of the slider and scroll bar models: their dump and EX
// keys and the element names their picture names are made of, in the
// game's code page, converted once from the UTF-8 sources.
#pragma once

#include <string>

namespace partsengine {

enum class EBarText {
    LengthKey,
    WidthKey,
    SliderTotalKey,
    DisplayKey,
    PositionKey,
    SliderRateKey,
    BarCGNameKey,
    BackgroundCGNameKey,
    BarFlatNameKey,
    BackgroundFlatNameKey,
    SliderTotalLinkKey,
    DisplayLinkKey,
    PrevSizeKey,
    NextSizeKey,
    ScrollTotalKey,
    ScrollRateKey,
    StepKey,
    PrevCGNameKey,
    NextCGNameKey,
    PrevFlatNameKey,
    NextFlatNameKey,
    ScrollTotalLinkKey,
    // Element names: "／" + name.
    Separator,
    BarSuffix,
    BackgroundSuffix,
    UpButton,
    DownButton,
    LeftButton,
    RightButton,
    Count,
};

const std::string& BarText(EBarText id);

}  // namespace partsengine
