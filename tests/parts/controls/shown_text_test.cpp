/*
 * Runs a table of texts through ShownTextOf, each against one of four areas, and compares the
 * string that comes back. The areas differ in spacing and in the most they allow, so the cases
 * cover a cut at the width, at the height and at that limit. The table holds pointers to the
 * areas, which therefore have to outlive it.
 */
#include "parts/controls/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using partsengine::ShownTextOf;
using partsengine::SShownTextArea;

std::string Repeat(const std::string& piece, int32_t count) {
    std::string out;
    for (int32_t i = 0; i < count; ++i) out += piece;
    return out;
}

TEST(ShownText, KeepsWhatTheAreaCanShowOfEachLine) {
    // 10 x 24 pixels, a 12-pixel cell: 11 characters a line, 3 lines.
    SShownTextArea area;
    // One more than the whole cells is kept each way: 10 / 1 + 1 = 11 characters a line and 24 /
    // 12 + 1 = 3 lines.
    area.width = 10;
    area.height = 24;
    area.cellHeight = 12;
    area.most = 1000;
    SShownTextArea spaced = area;
    spaced.charSpace = 4;  // 5 pixels a character at least: 3 a line
    spaced.lineSpace = 12;  // 24 a line: 2 lines
    SShownTextArea overlapping = area;
    overlapping.charSpace = -20;  // still a pixel a character
    // With a pixel a line, 24 / 1 + 1 = 25 lines are kept, so the many lines below end after 24
    // line feeds and a last x.
    overlapping.lineSpace = -40;  // still a pixel a line
    SShownTextArea few = area;
    // Line feeds count towards the limit: three letters and two feeds make the 5.
    few.most = 5;
    const std::string kanji = "\x82\xA0";
    struct SCase {
        const char* name;
        std::string text;
        const SShownTextArea* area;
        std::string shown;
    };
    const SCase cases[] = {
        {"a short text", "save 1", &area, "save 1"},
        {"an empty text", "", &area, ""},
        {"a line feed at the end", "ab\n", &area, "ab\n"},
        {"lines that fit", "ab\ncd\n\nef", &area, "ab\ncd\n"},
        {"a long line", Repeat("a", 100000), &area, Repeat("a", 11)},
        {"long lines", Repeat("a", 50) + "\n" + Repeat("b", 50) + "\n" + Repeat("c", 50) + "\nd", &area,
         Repeat("a", 11) + "\n" + Repeat("b", 11) + "\n" + Repeat("c", 11)},
        {"two-byte characters kept whole", Repeat(kanji, 40), &area, Repeat(kanji, 11)},
        {"a lone lead byte at the end", "ab\x82", &area, "ab\x82"},
        {"spacing", Repeat("a", 10) + "\n" + Repeat("b", 10) + "\nc", &spaced, "aaa\nbbb"},
        {"overlapping spacing", Repeat("a", 30) + "\n" + Repeat("b", 30), &overlapping,
         Repeat("a", 11) + "\n" + Repeat("b", 11)},
        {"many lines", Repeat("x\n", 100000), &overlapping, Repeat("x\n", 24) + "x"},
        {"at most so many", Repeat("a\n", 10), &few, "a\na\na"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownTextOf(c.text, *c.area), c.shown);
    }
}

}  // namespace
