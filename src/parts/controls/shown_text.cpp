#include "parts/controls/shown_text.h"

#include <algorithm>

#include "parts/controls/text_edit.h"

namespace partsengine {

std::string ShownTextOf(std::string_view text, const SShownTextArea& area) {
    // A character advances by its width and the spacing, a line by its cell
    // and the spacing; a spacing that would take either below a pixel
    // counts the pixel.
    const int64_t charStep = std::max<int64_t>(1, 1 + int64_t(area.charSpace));
    const int64_t lineStep = std::max<int64_t>(1, int64_t(std::max(area.cellHeight, 1)) + area.lineSpace);
    const int64_t perLine = std::max<int64_t>(area.width, 0) / charStep + 1;
    const int64_t lines = std::max<int64_t>(area.height, 0) / lineStep + 1;
    int64_t left = std::max(area.most, 0);
    std::string shown;
    size_t i = 0;
    for (int64_t line = 0; line < lines && i < text.size() && left > 0; ++line) {
        if (line > 0) {
            shown += '\n';
            --left;
        }
        const size_t start = i;
        for (int64_t kept = 0; i < text.size() && text[i] != '\n' && kept < perLine && left > 0; ++kept, --left)
            i += IsTextLeadByte(uint8_t(text[i])) && i + 1 < text.size() ? 2 : 1;
        shown.append(text, start, i - start);
        // The rest of the line lies past the width.
        i = std::min(text.find('\n', i), text.size());
        if (i < text.size()) ++i;
        else break;
    }
    // A text that fits loses nothing, a line feed at its end included.
    if (shown.size() + 1 == text.size() && text.back() == '\n' && text.starts_with(shown)) return std::string(text);
    return shown;
}

}  // namespace partsengine
