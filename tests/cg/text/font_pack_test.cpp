// The text property's order and cell size, and the font pack: glyph
// numbering, the index with its refusals, sizes and glyph rows from packs
// our writer makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cg/text/font_pack.h"
#include "cg/text/text_property.h"
#include "support/fake_main_system.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "tools/fnl/fnl_writer.h"

namespace {

using textsurface::CExternalFontPack;
using textsurface::CTextSurfaceProperty;

// Drives operator< and operator> with pairs that each differ first in one field, then checks that
// alpha alone separates two keys and that the full constructor clamps its colours.
TEST(TextPropertyTest, OrdersFieldByFieldAsACacheKey) {
    const CTextSurfaceProperty base;
    EXPECT_TRUE(base < CTextSurfaceProperty(0, 17, 255, 255, 255, 0, 0, 0, 0, 0));
    struct SCase {
        const char* what;
        CTextSurfaceProperty smaller;
        CTextSurfaceProperty larger;
    };
    // In each pair the deciding field is lower on the smaller side while the fields after it are
    // higher there. A comparison that read a later field first, say size 99 against 1 before font
    // type 0 against 1, would give the opposite answer. The bold and edge pairs differ by only
    // 0.5, so comparing them as whole numbers would let the next field decide and turn the result
    // round.
    std::vector<SCase> cases = {
        {"font type", {0, 99, 255, 255, 255, 9, 9, 255, 255, 255}, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"size", {3, 16, 255, 255, 255, 9, 9, 255, 255, 255}, {3, 17, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"red before green", {3, 16, 1, 255, 255, 9, 9, 255, 255, 255}, {3, 16, 2, 0, 0, 0, 0, 0, 0, 0}},
        {"bold", {3, 16, 1, 1, 1, 1.0f, 9, 255, 255, 255}, {3, 16, 1, 1, 1, 1.5f, 0, 0, 0, 0}},
        {"edge", {3, 16, 1, 1, 1, 1, 2.0f, 255, 255, 255}, {3, 16, 1, 1, 1, 1, 2.5f, 0, 0, 0}},
        {"edge colour", {3, 16, 1, 1, 1, 1, 2, 0, 255, 255}, {3, 16, 1, 1, 1, 1, 2, 1, 0, 0}},
    };
    for (const SCase& c : cases) {
        EXPECT_TRUE(c.smaller < c.larger) << c.what;
        // Both directions are asked because an ordered container takes two keys as the same when
        // neither is less than the other; a comparison that is true both ways would break its
        // ordering.
        EXPECT_FALSE(c.larger < c.smaller) << c.what;
        EXPECT_TRUE(c.larger > c.smaller) << c.what;
    }
    // The alpha the renderer never reads still tells two keys apart.
    CTextSurfaceProperty translucent;
    translucent.SetColor(common::SColor(255, 255, 255, 254));
    // Which of the two comes first does not matter here. If neither were less, a map would hand
    // out the surface of one for the other.
    EXPECT_TRUE(translucent < base || base < translucent);
    // Colour components are clamped by the full constructor.
    const CTextSurfaceProperty clamped(0, 16, 300, -5, 7, 0, 0, 999, 0, 0);
    // The clamp works on each component before it is narrowed: 300 becomes 255 and -5 becomes 0,
    // where cutting to eight bits would give 44 and 251. The edge alpha is not a constructor
    // argument and comes out as 255.
    EXPECT_EQ(clamped.GetColor().r, 255);
    EXPECT_EQ(clamped.GetColor().g, 0);
    EXPECT_EQ(clamped.GetEdgeColor().r, 255);
    EXPECT_EQ(clamped.GetEdgeColor().a, 255);
}

TEST(TextPropertyTest, CellSizeIsTheEvenSizePlusTheLargerMarginTwice) {
    struct SCase {
        int32_t size;
        float bold;
        float edge;
        int32_t cell;
    };
    // The size is rounded up to even, then twice the larger of bold and edge, rounded up to a
    // whole pixel, is added. For size 15 with edge 2.2 that is 16 + 2 * 3 = 22. Size 16 with bold
    // 3 and edge 1 also gives 22, where adding both margins would give 24. Edge 40 at size 16
    // counts as 16, giving 16 + 2 * 16 = 48, and a negative bold adds nothing.
    for (const SCase& c : std::vector<SCase>{{15, 0.5f, 2.2f, 22},
                                             {16, 0.0f, 0.0f, 16},
                                             {16, 3.0f, 1.0f, 22},
                                             {16, 0.0f, 40.0f, 48},  // the edge is capped at the size
                                             {7, 1.01f, 0.0f, 12},
                                             {16, -1.5f, 0.0f, 16},
                                             // Script sizes out of range wrap instead of overflowing.
                                             {INT32_MAX, 0.0f, 0.0f, INT32_MIN}}) {
        CTextSurfaceProperty p(0, c.size, 0, 0, 0, c.bold, c.edge, 0, 0, 0);
        EXPECT_EQ(p.GetCellSize(), c.cell) << c.size << " " << c.bold << " " << c.edge;
    }
}

TEST(FontPackTest, GlyphsAreNumberedInTheCodeTableOrder) {
    struct SCase {
        uint32_t code;
        int32_t number;
    };
    // Numbers 0 to 94 are 0x20 to 0x7E and 95 to 157 are 0xA1 to 0xDF. Two-byte codes follow, 188
    // for each lead byte: trail bytes 0x40 to 0x7E, then 0x80 to 0xFC, with 0x7F left out. So
    // 0x8180 is 158 + 63 = 221, and the 31 leads 0x81 to 0x9F end at 158 + 31 * 188 - 1 = 5985.
    // Lead 0xE0 carries straight on at 5986, and codes in the gaps give -1.
    for (const SCase& c : std::vector<SCase>{{0x20, 0},      {0x7E, 94},     {0xA1, 95},     {0xDF, 157},
                                             {0x7F, -1},     {0x80, -1},     {0x1F, -1},     {0xE0, -1},
                                             {0x8140, 158},  {0x817E, 220},  {0x8180, 221},  {0x81FC, 345},
                                             {0x9FFC, 5985}, {0xE040, 5986}, {0xEFFC, 8993}, {0xF040, -1},
                                             {0x817F, -1},   {0x81FD, -1},   {0x813F, -1},   {0xA0A1, -1}})
        EXPECT_EQ(textsurface::FontPackGlyphNumber(c.code), c.number) << std::hex << c.code;
    EXPECT_EQ(textsurface::FontPackCharacterCode("\x81\x40rest"), 0x8140u);
    // Only the first character is taken: a single-byte one ignores the lead byte after it, and a
    // lead byte with nothing after it gives its own value instead of being paired with a missing
    // trail.
    EXPECT_EQ(textsurface::FontPackCharacterCode("A\x81"), 0x41u);
    EXPECT_EQ(textsurface::FontPackCharacterCode("\x81"), 0x81u);
}

// Gives each test one reader and one temporary directory. Both openers write the same pack.fnl and
// reopen the same reader, so a test that calls them several times also checks that nothing of the
// previous pack answers for the new one.
class FontPackFileTest : public ::testing::Test {
protected:
    // Returns only what Open answered, because some tests write a pack that must be refused. The
    // write itself is checked with EXPECT_TRUE, since gtest's ASSERT macros can't be used in a
    // function that returns a value.
    bool OpenPack(const fnltools::SFnlPack& pack) {
        EXPECT_TRUE(fnltools::WriteFontPackFile(pack, dir.Native("pack.fnl")));
        return reader.Open(dir.Internal("pack.fnl"));
    }
    // Takes raw bytes for files whose header or index the test spells out field by field, without
    // going through the pack writer.
    bool OpenBytes(const std::string& bytes) {
        dir.WriteFile("pack.fnl", bytes);
        return reader.Open(dir.Internal("pack.fnl"));
    }

    // Declared before the reader, so that it is destroyed after it: members go in reverse order of
    // declaration.
    testsupport::CTempDir dir;
    CExternalFontPack reader;
};

// Builds a size that stores a single glyph. The glyph numbers below it are counted in the size too
// but have no data of their own.
fnltools::SFnlSize SizeWithGlyph(int32_t pixelSize, uint32_t code, const fnltools::SFnlGlyph& glyph) {
    fnltools::SFnlSize size;
    size.pixelSize = pixelSize;
    EXPECT_TRUE(size.SetGlyph(code, glyph));
    return size;
}

TEST_F(FontPackFileTest, FindSizeTakesTheFirstLargeEnoughInFileOrder) {
    fnltools::SFnlPack pack;
    pack.fonts.resize(2);
    // The sizes hold no glyphs: the choice of a size must depend on the index alone.
    for (const int32_t pixels : {48, 64, 96}) pack.fonts[0].sizes.push_back({pixels, {}, {}});
    ASSERT_TRUE(OpenPack(pack));
    // Wanted 60 passes 48 and stops at 64, and an equal size is large enough. Wanted 100 finds
    // nothing that fits and takes the last size walked, 96, rather than none.
    for (const auto& [wanted, found] : std::vector<std::pair<int32_t, int32_t>>{{60, 64}, {100, 96}, {40, 48}, {64, 64}})
        EXPECT_EQ(reader.FindSize(0, wanted), found) << wanted;
    EXPECT_EQ(reader.FindSize(1, 64), 0);  // a font without sizes
    // Font 2 is one past the end of the two fonts; it and a negative index must answer 0 like a
    // font without sizes.
    EXPECT_EQ(reader.FindSize(2, 64), 0);
    EXPECT_EQ(reader.FindSize(-1, 64), 0);

    // Stored out of order, the walk still stops at the first that fits.
    fnltools::SFnlPack unordered;
    unordered.fonts.resize(1);
    for (const int32_t pixels : {96, 48, 64}) unordered.fonts[0].sizes.push_back({pixels, {}, {}});
    ASSERT_TRUE(OpenPack(unordered));
    EXPECT_EQ(reader.FindSize(0, 60), 96);
    // When nothing is large enough the last size in file order answers, here 64, even though 96 is
    // larger.
    EXPECT_EQ(reader.FindSize(0, 200), 64);
}

// The size a walk of the sizes in file order chose, and the first size above
// the largest it passed over before it stopped (-1: none).
std::pair<int32_t, int32_t> FontPackWalkedSize(const std::vector<int32_t>& sizes, int32_t wanted, int32_t largest) {
    // A found of 0 is the answer both for an empty list and for one whose sizes are all above the
    // largest.
    int32_t found = 0, passedOver = -1;
    for (const int32_t size : sizes) {
        // A size above the largest is skipped, so it can neither be chosen nor end the walk. With
        // sizes 96, 48, 64, wanted 60 and largest 64, the walk notes 96, goes on past 48 and stops
        // at 64, returning 64 and 96.
        if (size > largest) {
            if (passedOver < 0) passedOver = size;
            continue;
        }
        found = size;
        // Sizes after this stop are not looked at, so an oversized one there is not reported: 48,
        // 64, 96 with wanted 40 and largest 64 gives 48 and -1.
        if (found >= wanted) break;
    }
    return {found, passedOver};
}

// The single-byte code of a glyph number below 158.
uint32_t FontPackCodeOfNumber(int32_t number) {
    // The inverse of the numbering for single bytes, with the gap between 0x7E and 0xA1 stepped
    // over: 94 gives 0x7E, 95 gives 0xA1 and 157 gives 0xDF.
    return number < 95 ? 0x20u + static_cast<uint32_t>(number) : 0xA1u + static_cast<uint32_t>(number - 95);
}

// Compares FindSize with the plain walk above for every list and query, including the line it
// logs, so the reader may look sizes up in another way as long as its answers stay the same.
TEST_F(FontPackFileTest, SizeLookupsAnswerAsAWalkInFileOrderDid) {
    std::vector<std::vector<int32_t>> lists = {
        {48, 64, 96},
        {96, 48, 64},
        {64, 64, 32, 64, 32},
        {0, 8, 0, 4},
        {2048, 96, 1500, 40, 96, 4000},
        {1100, 1030, 20, 1030},
        {5000},
        {16, 1028, 16, 1024, 12, 1028},
        {},
    };
    // And a longer list of repeats, out of order, some past every largest.
    std::vector<int32_t>& mixed = lists.emplace_back();
    // The generator starts from a fixed value and relies on unsigned wrap-around, so every run
    // tests the same list. It stops at 150 sizes because each place needs its own single-byte
    // glyph number below 158.
    for (uint32_t k = 0, r = 12345; k < 150; ++k) {
        r = r * 1103515245u + 12345u;
        mixed.push_back(static_cast<int32_t>((r >> 16) % 1400));
    }
    std::vector<std::pair<int32_t, int32_t>> queries;  // wanted, largest
    for (const int32_t wanted : {0, 1, 4, 8, 12, 16, 20, 32, 40, 48, 60, 64, 65, 96, 97, 100, 200, 256, 700, 1024,
                                 1025, 1028, 1100, 1500, 2048, 5000}) {
        // Each wanted size is asked with the limit that belongs to it, then with fixed ones:
        // INT32_MAX lets every size through, and 0 shuts out every size that has pixels.
        queries.emplace_back(wanted, textsurface::FontPackLargestDrawnSize(wanted));
        for (const int32_t largest : {INT32_MAX, 0, 40, 64, 1028}) queries.emplace_back(wanted, largest);
    }
    testsupport::CLogCapture capture;
    std::vector<std::string>& logged = capture.log.texts;
    for (size_t l = 0; l < lists.size(); ++l) {
        const std::vector<int32_t>& sizes = lists[l];
        SCOPED_TRACE(l);
        // Each size stores one glyph of width 1 at the number of its place,
        // so that a glyph read tells which of equal sizes answered.
        fnltools::SFnlPack pack;
        pack.fonts.resize(1);
        for (size_t place = 0; place < sizes.size(); ++place) {
            fnltools::SFnlGlyph glyph;
            glyph.width = 1;
            // A glyph of width 1 has one sample a row, so the sample count equals the pixel size;
            // a size of 0 gets none.
            glyph.samples.assign(static_cast<size_t>(sizes[place]), 1);
            pack.fonts[0].sizes.push_back(
                SizeWithGlyph(sizes[place], FontPackCodeOfNumber(static_cast<int32_t>(place)), glyph));
        }
        ASSERT_TRUE(OpenPack(pack));
        for (const auto& [wanted, largest] : queries) {
            // Opened afresh: the line is told once a pack.
            ASSERT_TRUE(reader.Open(dir.Internal("pack.fnl")));
            logged.clear();
            const auto [found, passedOver] = FontPackWalkedSize(sizes, wanted, largest);
            EXPECT_EQ(reader.FindSize(0, wanted, largest), found) << wanted << " " << largest;
            if (passedOver < 0) {
                EXPECT_TRUE(logged.empty()) << wanted << " " << largest;
            } else {
                // An ASSERT, because logged[0] is read just below and must exist.
                ASSERT_EQ(logged.size(), 1u) << wanted << " " << largest;
                // The line has to name the first size passed over, not the last or the largest,
                // together with the limit. The list with only 5000, asked with limit 64, finds 0
                // and names 5000 and 64.
                const std::string figures = testsupport::Cp("（" + std::to_string(passedOver) + " サンプル）が上限（" +
                                                            std::to_string(largest) + " サンプル）");
                EXPECT_NE(logged[0].find(figures), std::string::npos) << wanted << " " << largest;
            }
        }
        // A glyph is read from the first size of its pixel size in file order.
        for (size_t place = 0; place < sizes.size(); ++place) {
            // In the list 64, 64, 32, 64, 32 the size at place 3 has its first equal at place 0,
            // so glyph number 0 is asked for. Only the size at place 0 stores that one; had a
            // later 64 answered, the read would fail.
            const size_t first = static_cast<size_t>(std::find(sizes.begin(), sizes.end(), sizes[place]) - sizes.begin());
            int32_t width = 0;
            std::vector<uint8_t> bits;
            const bool read =
                reader.ReadGlyph(0, sizes[place], FontPackCodeOfNumber(static_cast<int32_t>(first)), width, bits);
            // A size of 0 pixels is listed in the index but has no rows to read, so its glyph is
            // refused and the width stays at 0.
            EXPECT_EQ(read, sizes[place] > 0) << place;
            EXPECT_EQ(width, read ? 1 : 0) << place;
        }
        int32_t width = 0;
        std::vector<uint8_t> bits;
        for (const int32_t absent : {-1, 1, 3, 5000 + 1, INT32_MAX}) {
            // The generated list may happen to contain one of these small values, which would then
            // not be absent.
            if (std::find(sizes.begin(), sizes.end(), absent) != sizes.end()) continue;
            EXPECT_FALSE(reader.ReadGlyph(0, absent, FontPackCodeOfNumber(0), width, bits)) << absent;
        }
    }
}

TEST_F(FontPackFileTest, GlyphRowsInflateToPaddedRowsBottomRowFirst) {
    // A glyph whose rows differ top to bottom, at widths 9 and 33.
    for (const int32_t width : {9, 33}) {
        fnltools::SFnlGlyph glyph;
        glyph.width = width;
        glyph.samples.assign(static_cast<size_t>(width) * 64, 0);
        // Row y has its only set sample in column y % width, so a flipped or shifted row shows up
        // as a missing bit.
        for (int32_t y = 0; y < 64; ++y) glyph.samples[static_cast<size_t>(y * width + y % width)] = 1;
        fnltools::SFnlPack pack;
        pack.fonts.resize(1);
        pack.fonts[0].sizes.push_back(SizeWithGlyph(64, 0x8180, glyph));
        ASSERT_TRUE(OpenPack(pack));
        int32_t readWidth = 0;
        std::vector<uint8_t> bits;
        ASSERT_TRUE(reader.ReadGlyph(0, 64, 0x8180, readWidth, bits));
        EXPECT_EQ(readWidth, width);
        // Rows are padded to a multiple of four bytes. Width 9 needs 2 bytes and takes 4, giving
        // 64 * 4 = 256; width 33 needs 5 and takes 8, giving 512.
        EXPECT_EQ(bits.size(), width == 9 ? 256u : 512u);
        const int32_t rowBytes = textsurface::FontPackRowBytes(width);
        // Stored row 0 is the glyph's bottom row (y = 63).
        for (int32_t stored = 0; stored < 64; ++stored) {
            const int32_t y = 63 - stored;
            const int32_t x = y % width;
            // The leftmost pixel is the highest bit of a byte. At width 9, stored row 1 is y = 62,
            // whose sample is in column 62 % 9 = 8: the top bit of the row's second byte.
            EXPECT_EQ((bits[static_cast<size_t>(stored * rowBytes + x / 8)] >> (7 - x % 8)) & 1, 1) << stored;
        }
        EXPECT_FALSE(reader.ReadGlyph(0, 60, 0x8180, readWidth, bits));  // sizes are matched exactly
        // Storing 0x8180, number 221, makes the size count 222 glyphs. 0x8181 is number 222 and
        // just outside, while 0x8140, number 158, is inside the count but empty.
        EXPECT_FALSE(reader.ReadGlyph(0, 64, 0x8181, readWidth, bits));  // beyond the glyph count
        EXPECT_FALSE(reader.ReadGlyph(0, 64, 0x8140, readWidth, bits));  // stored without data
        EXPECT_FALSE(reader.ReadGlyph(1, 64, 0x8180, readWidth, bits));
    }
}

TEST_F(FontPackFileTest, BrokenGlyphsAreRefusedOneByOne) {
    const fnltools::SFnlGlyph good = fnltools::FnlGlyphFromRows({"#...", ".#..", "..#.", "...#"});
    struct SCase {
        const char* what;
        fnltools::SFnlGlyph glyph;
    };
    std::vector<SCase> cases;
    // Each case changes one thing in a fresh copy of the good glyph, so a refusal can only come
    // from that change.
    auto with = [&](const char* what, auto change) {
        fnltools::SFnlGlyph g = good;
        change(g);
        cases.push_back({what, g});
    };
    with("offset past the end", [](auto& g) { g.offsetOverride = 1 << 30; });
    with("negative offset", [](auto& g) { g.offsetOverride = -4; });
    with("size past the end", [](auto& g) { g.sizeOverride = 1 << 30; });
    with("zero size", [](auto& g) { g.sizeOverride = 0; });
    with("not zlib", [](auto& g) { g.rawData = std::string("not a zlib stream"); });
    fnltools::SFnlPack pack;
    pack.fonts.resize(1);
    fnltools::SFnlSize& size = pack.fonts[0].sizes.emplace_back();
    size.pixelSize = 4;
    uint32_t code = 0x21;
    // The broken glyphs take the codes from 0x21 on, and the increment leaves the variable at 0x26
    // for the good glyph, which is read last, after all the refusals.
    for (const SCase& c : cases) ASSERT_TRUE(size.SetGlyph(code++, c.glyph));
    ASSERT_TRUE(size.SetGlyph(code, good));
    ASSERT_TRUE(OpenPack(pack));
    int32_t width = 0;
    std::vector<uint8_t> bits;
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_FALSE(reader.ReadGlyph(0, 4, 0x21 + static_cast<uint32_t>(i), width, bits)) << cases[i].what;
    EXPECT_TRUE(reader.ReadGlyph(0, 4, code, width, bits));  // the pack itself stays usable
}

// A glyph's stream is read and inflated whole for each character drawn:
// one longer than its rows can take (padded with empty blocks, or with
// bytes after its end) is refused before it is read, with one line a pack.
TEST_F(FontPackFileTest, AGlyphStreamIsReadUpToTwiceItsRowsAndRefusedPastIt) {
    const fnltools::SFnlGlyph good = fnltools::FnlGlyphFromRows({"#...", ".#..", "..#.", "...#"});
    const std::string rows = fnltools::PackFnlGlyphRows(good.width, 4, good.samples);
    const int64_t longest = textsurface::FontPackLongestGlyphStream(static_cast<int64_t>(rows.size()));
    // Four rows of width 4 are padded to 4 bytes each, so the rows take 16 bytes and the longest
    // stream allowed is 1056.
    ASSERT_EQ(longest, 2 * 16 + 1024);
    struct SCase {
        const char* what;
        std::string stream;
        bool read;
    };
    // Counts 11 bytes of framing beside the 16 of rows and 5 for each empty block: (1056 - 27) / 5
    // rounds down to 205 blocks. Rounding down keeps the stream within the bound, so the
    // subtraction in the next line does not wrap, and zero bytes after the stream's end fill it up
    // to exactly 1056.
    const std::string padded = fnltools::FnlPaddedStream(rows, static_cast<size_t>(longest - 16 - 11) / 5);
    const std::string atTheBound = padded + std::string(static_cast<size_t>(longest) - padded.size(), '\0');
    const std::vector<SCase> cases = {
        {"plain", fnltools::FnlPaddedStream(rows, 0), true},
        {"padded to the bound", atTheBound, true},
        {"one byte past it", atTheBound + '\0', false},
        {"padded far past it", fnltools::FnlPaddedStream(rows, 200000), false},
    };
    testsupport::CLogCapture capture;
    std::vector<std::string>& logged = capture.log.texts;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        fnltools::SFnlGlyph glyph = good;
        glyph.rawData = c.stream;
        fnltools::SFnlPack pack;
        pack.fonts.emplace_back().sizes.push_back(SizeWithGlyph(4, 0x41, glyph));
        ASSERT_TRUE(OpenPack(pack));
        // Cleared after opening, so that what is compared below comes from the two reads alone.
        logged.clear();
        // The second read must be refused again but add no second line; for accepted streams it
        // must give the same rows again, unchanged by the padding.
        for (int round = 0; round < 2; ++round) {
            int32_t width = 0;
            std::vector<uint8_t> bits;
            EXPECT_EQ(reader.ReadGlyph(0, 4, 0x41, width, bits), c.read);
            if (c.read) EXPECT_EQ(std::string(bits.begin(), bits.end()), rows);
        }
        const std::string line = "フォント【" + dir.Internal("pack.fnl") + "】の文字のデータ（" +
                                 std::to_string(c.stream.size()) + " バイト）が上限（1056 バイト）を超えるため、使用しません\n";
        EXPECT_EQ(logged, c.read ? std::vector<std::string>() : std::vector<std::string>{testsupport::Cp(line)});
    }
}

// Appends the lowest byte first, the order of the pack's fields: 0x80000000 becomes 00 00 00 80.
std::string FontPackLe32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

TEST_F(FontPackFileTest, BadHeadersAndIndexesMakeThePackUnusable) {
    // The length 4 is given because a string built from the literal alone would stop at its zero
    // byte and lose a byte of the tag. The index size, and the index after it, are added by each
    // case.
    const std::string header = std::string("FNA\0", 4) + FontPackLe32(0) + FontPackLe32(0);
    struct SCase {
        const char* what;
        std::string bytes;
    };
    // An index of 8 bytes has room for two fields, a font count and one size count; 20 bytes hold
    // one font with one size: font count, size count, pixel size, one more field and the glyph
    // count. The huge counts can't fit in what is left of the index, and 0xFFFFFFC0 and 0xFFFFFFFF
    // are -64 and -1 when read as signed.
    const std::vector<SCase> cases = {
        {"wrong tag", std::string("FNB\0", 4) + FontPackLe32(0) + FontPackLe32(0) + FontPackLe32(4) + FontPackLe32(0)},
        {"second field", std::string("FNA\0", 4) + FontPackLe32(1) + FontPackLe32(0) + FontPackLe32(4) + FontPackLe32(0)},
        {"index size 3", header + FontPackLe32(3) + FontPackLe32(0)},
        {"index beyond the file", header + FontPackLe32(400) + FontPackLe32(0)},
        {"short header", std::string("FNA\0", 4) + FontPackLe32(0)},
        {"font count with the top bit", header + FontPackLe32(8) + FontPackLe32(0x80000000u) + FontPackLe32(0)},
        {"more fonts than the index holds", header + FontPackLe32(8) + FontPackLe32(0x7FFFFFFFu) + FontPackLe32(0)},
        {"more sizes than the index holds", header + FontPackLe32(8) + FontPackLe32(1) + FontPackLe32(0x10000000u)},
        {"negative glyph count", header + FontPackLe32(20) + FontPackLe32(1) + FontPackLe32(1) + FontPackLe32(64) + FontPackLe32(0) + FontPackLe32(0xFFFFFFFFu)},
        {"more glyphs than the index holds",
         header + FontPackLe32(20) + FontPackLe32(1) + FontPackLe32(1) + FontPackLe32(64) + FontPackLe32(0) + FontPackLe32(0x7FFFFFFFu)},
        {"negative pixel size", header + FontPackLe32(20) + FontPackLe32(1) + FontPackLe32(1) + FontPackLe32(0xFFFFFFC0u) + FontPackLe32(0) + FontPackLe32(0)},
    };
    for (const SCase& c : cases) {
        EXPECT_FALSE(OpenBytes(c.bytes)) << c.what;
        // A refused pack must answer like one without fonts, even when its index had named a size
        // of 64 before the bad field.
        EXPECT_EQ(reader.FindSize(0, 64), 0) << c.what;
    }
    // A missing file leaves the pack closed, so that a later use tries again.
    EXPECT_FALSE(reader.Open(dir.Internal("missing.fnl")));
    // Unlike a pack whose index is cut, which the next test finds open although Open returned
    // false.
    EXPECT_FALSE(reader.IsOpen());
}

TEST_F(FontPackFileTest, ACutIndexKeepsWhatWasReadBeforeTheCut) {
    fnltools::SFnlPack pack;
    pack.fonts.resize(2);
    pack.fonts[0].sizes.push_back(SizeWithGlyph(8, 0x41, fnltools::FnlGlyphFromRows({"##", "##"})));
    // The count of five is written to the index without entries behind it, so the index ends
    // inside font 1, after font 0 has been read whole.
    pack.fonts[1].sizes.push_back({64, {}, 5});  // claims five glyphs, stores none
    // A false answer from Open does not mean that nothing can be read: the pack stays open, and
    // the sizes and glyphs of font 0 still answer.
    EXPECT_FALSE(OpenPack(pack));
    EXPECT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.FindSize(0, 8), 8);
    int32_t width = 0;
    std::vector<uint8_t> bits;
    EXPECT_TRUE(reader.ReadGlyph(0, 8, 0x41, width, bits));
}

}  // namespace
