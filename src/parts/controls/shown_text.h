// What a text part drawn from the top left of a fixed area can show of a
// text a saved state gives it (a list box's item, a combo box's caption, a
// form's title): the text part lays out every character it is given, each a
// sprite, and only the start of each of the first lines falls inside the
// area.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace partsengine {

// What one text part, or a list box's rows together, lay out at most of
// such a text: as many characters as a GUI state load would admit a text
// part drawing them (about 16 KB each against its 256 MiB).
inline constexpr int32_t kMostShownChars = 16384;

struct SShownTextArea {
    int32_t width = 0;
    int32_t height = 0;
    // Added to each character's width, and to each line's height.
    int32_t charSpace = 0;
    int32_t lineSpace = 0;
    // The least a line is tall before its spacing: the font's cell.
    int32_t cellHeight = 1;
    // Characters kept at most, whatever the area.
    int32_t most = 0;
};

// The text cut to what the area can show when every character is at least
// a pixel wide: on each line the characters that start within the width
// (and one more), the lines that start within the height, at most
// area.most characters in all. A text that fits comes back whole.
std::string ShownTextOf(std::string_view text, const SShownTextArea& area);

}  // namespace partsengine
