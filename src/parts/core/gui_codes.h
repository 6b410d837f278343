// The numbers the engine, the controls and scripts agree on: the GUI event
// codes (in the order of GUIEventNames), the virtual keys the controls act
// on, the view types and a component's sound slots. Kept in one place so no
// control can drift from the others.
#pragma once

#include <cstdint>

#include "parts/core/parts_names.h"

namespace partsengine {

namespace guievent {
inline constexpr int32_t kMouseEnter = 0;
inline constexpr int32_t kMouseMove = 1;
inline constexpr int32_t kMouseLeave = 2;
inline constexpr int32_t kMouseWheel = 3;
inline constexpr int32_t kMouseClick = 4;
inline constexpr int32_t kMouseDoubleClick = 5;
inline constexpr int32_t kMouseOnCursor = 6;
inline constexpr int32_t kDragBegin = 7;
inline constexpr int32_t kDraging = 8;
inline constexpr int32_t kDragged = 9;
inline constexpr int32_t kDragEnd = 10;
inline constexpr int32_t kDropEnter = 11;
inline constexpr int32_t kDropOn = 12;
inline constexpr int32_t kDropped = 13;
inline constexpr int32_t kDropLeave = 14;
inline constexpr int32_t kKeyTrigger = 15;
inline constexpr int32_t kKeyDown = 16;
inline constexpr int32_t kKeyPress = 17;
inline constexpr int32_t kKeyUp = 18;
inline constexpr int32_t kFocus = 19;
inline constexpr int32_t kLostFocus = 20;
inline constexpr int32_t kScroll = 21;
inline constexpr int32_t kChanged = 22;
inline constexpr int32_t kChangedFlg = 23;
inline constexpr int32_t kCreated = 24;
inline constexpr int32_t kSelected = 25;
inline constexpr int32_t kFixed = 26;
inline constexpr int32_t kSwipeBegin = 27;
inline constexpr int32_t kSwiping = 28;
inline constexpr int32_t kSwipeEnd = 29;
inline constexpr int32_t kClosing = 30;
}  // namespace guievent

// Windows virtual key codes, as the input engine reports them.
namespace vkey {
inline constexpr int32_t kLeftButton = 1;
inline constexpr int32_t kBackspace = 8;
inline constexpr int32_t kEnter = 13;
inline constexpr int32_t kShift = 16;
inline constexpr int32_t kCtrl = 17;
inline constexpr int32_t kEscape = 27;
inline constexpr int32_t kEnd = 35;
inline constexpr int32_t kHome = 36;
inline constexpr int32_t kLeft = 37;
inline constexpr int32_t kUp = 38;
inline constexpr int32_t kRight = 39;
inline constexpr int32_t kDown = 40;
inline constexpr int32_t kDelete = 46;
}  // namespace vkey

// View types 0 to 17 are the controls; the plain parts view follows.
namespace viewtype {
inline constexpr int32_t kButton = 0;
inline constexpr int32_t kCheckBox = 1;
inline constexpr int32_t kVScrollbar = 2;
inline constexpr int32_t kHScrollbar = 3;
inline constexpr int32_t kTextBox = 4;
inline constexpr int32_t kListBox = 5;
inline constexpr int32_t kComboBox = 6;
inline constexpr int32_t kMultiTextBox = 7;
inline constexpr int32_t kLayoutBox = 8;
inline constexpr int32_t kRadioButtonBox = 9;
inline constexpr int32_t kMessageWindow = 10;
inline constexpr int32_t kSpinBox = 11;
inline constexpr int32_t kVSliderBar = 12;
inline constexpr int32_t kHSliderBar = 13;
inline constexpr int32_t kPanel = 14;
inline constexpr int32_t kForm = 15;
inline constexpr int32_t kFormGroup = 16;
inline constexpr int32_t kUserComponent = 17;
inline constexpr int32_t kParts = kPartsViewType;
}  // namespace viewtype

// The slots of a component's sound names that controls pass on to the
// parts they are drawn with.
namespace partsound {
inline constexpr int32_t kCursorOn = 2;
inline constexpr int32_t kClick = 3;
}  // namespace partsound

}  // namespace partsengine
