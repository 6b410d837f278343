// The controls' way to the main window's text input: typed text, the input
// method's open state and whether it is busy composing. Every call does
// nothing (or answers empty or false) while the host gives no text input.
#pragma once

#include <string>

namespace textsurface {
class CTextSurfaceProperty;
}

namespace partsengine {

// Opens the input method for editing the text; the text itself does not
// change what is opened.
void OpenIMEForText(const std::string& text);
// The text typed since the input method's buffer was last cleared.
void ReadInputText(std::string& text);
// While the input method offers candidates or composes, keys belong to it.
bool IsIMEBusy();
// The composition's face (vertical for font types 2 and 3) and its size,
// the text's cell height in view pixels: the service scales it itself.
void SetCompositionFont(const textsurface::CTextSurfaceProperty& property);

}  // namespace partsengine
