// The controls' fixed texts that meet data, dumps or the user, in the game's
// code page: converted once from the UTF-8 sources.
#pragma once

#include <string>

namespace partsengine {

enum class EControlText {
    // State picture suffixes: normal, cursor on, pressed, disabled.
    SuffixNormal,
    SuffixCursorOn,
    SuffixPressed,
    SuffixDisabled,
    // Keys of the control models.
    SizeKey,
    EnabledKey,
    ButtonColorKey,
    FontTypeKey,
    FontSizeKey,
    FontColorKey,
    FontBoldKey,
    FontEdgeKey,
    FontEdgeColorKey,
    CGNameKey,
    FlatNameKey,
    TextKey,
    TextPositionKey,
    CharSpaceKey,
    LineSpaceKey,
    ActiveKey,
    InactiveColorKey,
    KeyWaitMarkKey,
    LoopStartKey,
    LoopCountKey,
    LoopTimeKey,
    PositionKey,
    TextAreaKey,
    CharSpeedKey,
    RubyKey,
    WrapKey,
    ReadKey,
    ContentNumberKey,
    // The main EX file's brightness colour of message windows.
    MessageBrightColorKey,
    // The text mark shown when a message window has no mark picture.
    KeyWaitMarkText,
    Count,
};

const std::string& ControlText(EControlText id);

}  // namespace partsengine
