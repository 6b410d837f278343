/*
 * Checks font creation from a face name, a height and a pitch: which installed font answers, how
 * large it is, and what its glyphs look like when drawn. Make builds the request and hands back an
 * owning pointer, and the tests then ask the font for its family, pixel size and file. The
 * expected families are named outright, so the Noto CJK and DejaVu fonts must be installed for
 * these tests to pass. The last test changes an environment setting and clears a kept report, both
 * of which other fonts in the process would see.
 */
#include "platform/services/font.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

namespace ps = platform::services;

// Lets unique_ptr free the font even when an ASSERT leaves a test early; unique_ptr does not call
// it for a null pointer.
struct SFontDeleter {
    void operator()(ps::FontTag* font) const { ps::DestroyFontFace(font); }
};
using FontPtr = std::unique_ptr<ps::FontTag, SFontDeleter>;

FontPtr Make(const char* face, int32_t height, int32_t pitch) {
    ps::SFontRequest request;
    request.faceName = face;
    request.height = height;
    request.pitch = pitch;
    return FontPtr(ps::CreateFontFace(request));
}

TEST(ServicesFont, AFaceThatIsNotInstalledFallsBackToTheCjkFont) {
    // With no such face installed, the pitch decides between the monospaced and the proportional
    // family. An empty name is treated like an unknown one.
    struct SCase {
        const char* face;
        int32_t pitch;
        const char* family;
    } const cases[] = {
        {"No Such Face At All", ps::FIXED_PITCH, "Noto Sans Mono CJK SC"},
        {"No Such Face At All", ps::DEFAULT_PITCH, "Noto Sans CJK SC"},
        {"", ps::FIXED_PITCH, "Noto Sans Mono CJK SC"},
    };
    for (const SCase& c : cases) {
        // A negative height gives the em size itself, so -24 must come back as 24 pixels.
        FontPtr font = Make(c.face, -24, c.pitch);
        ASSERT_NE(font, nullptr) << c.face;
        ps::SFontInfo info;
        ASSERT_TRUE(ps::GetFontInfo(font.get(), info));
        EXPECT_EQ(info.family, c.family) << c.face;
        EXPECT_EQ(info.pixelSize, 24);
        EXPECT_TRUE(ps::FontHasGlyph(font.get(), 0x4E2D));  // 中
        EXPECT_TRUE(ps::FontHasGlyph(font.get(), 0x3042));  // あ
        EXPECT_TRUE(ps::FontHasGlyph(font.get(), 'A'));
    }
}

TEST(ServicesFont, AnInstalledFaceIsTakenAndHeightsFollowGdi) {
    // The named face wins over the pitch: fixed pitch is asked for, yet the serif family stays.
    FontPtr font = Make("Noto Serif CJK JP", -16, ps::FIXED_PITCH);
    ASSERT_NE(font, nullptr);
    ps::SFontInfo info;
    ASSERT_TRUE(ps::GetFontInfo(font.get(), info));
    EXPECT_EQ(info.family, "Noto Serif CJK JP");
    EXPECT_EQ(info.pixelSize, 16);

    // A positive height is the whole cell, so the em is smaller.
    FontPtr cell = Make("Noto Serif CJK JP", 16, ps::DEFAULT_PITCH);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(ps::GetFontInfo(cell.get(), info));
    EXPECT_LT(info.pixelSize, 16);
    // Ascender and descender together fill the 16 pixel cell; 15 leaves room for one pixel lost to
    // rounding.
    EXPECT_GE(info.ascender + info.descender, 15);
}

TEST(ServicesFont, GlyphsAreDrawnMonochromeWithTheEmBoxOnTheRows) {
    // The vertical variant of a face is the face itself.
    FontPtr font = Make("@No Such Face At All", -64, ps::FIXED_PITCH);
    ASSERT_NE(font, nullptr);
    ps::SFontInfo info;
    ASSERT_TRUE(ps::GetFontInfo(font.get(), info));
    EXPECT_EQ(info.family, "Noto Sans Mono CJK SC");
    // One byte per pixel, 64 to a row, so row 2, column 3 is byte 2 * 64 + 3 = 131.
    std::vector<uint8_t> cell(64 * 64, 0);
    ASSERT_TRUE(ps::DrawGlyph8(font.get(), 0x4E2D, cell.data(), 64, 64, 64));  // 中
    // The starting values lie outside the cell, so a glyph that sets no pixel keeps 64 and -1 and
    // fails the row checks below.
    int set = 0, firstRow = 64, lastRow = -1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t v = cell[static_cast<size_t>(y * 64 + x)];
            EXPECT_TRUE(v == 0 || v == 255);
            if (v) {
                ++set;
                firstRow = std::min(firstRow, y);
                lastRow = std::max(lastRow, y);
            }
        }
    EXPECT_GT(set, 200);
    // A full-width ideograph nearly fills the em.
    EXPECT_LT(firstRow, 8);
    EXPECT_GT(lastRow, 52);
    // Grey levels only when asked for.
    std::vector<uint8_t> smooth(64 * 64, 0);
    ASSERT_TRUE(ps::DrawGlyph8(font.get(), 0x4E2D, smooth.data(), 64, 64, 64, true));
    bool grey = false;
    for (const uint8_t v : smooth) grey = grey || (v != 0 && v != 255);
    EXPECT_TRUE(grey);
    // U+10FFFD is a private use code point without a glyph in this font, and drawing reports that
    // by returning false.
    EXPECT_FALSE(ps::DrawGlyph8(font.get(), 0x10FFFD, cell.data(), 64, 64, 64));

    // A font file named in the request is opened as it is.
    ps::SFontRequest byFile;
    byFile.height = -32;
    // The file is the one reported for the fallback font above, so opening it directly must report
    // the same path.
    byFile.file = info.file;
    FontPtr fromFile(ps::CreateFontFace(byFile));
    ASSERT_NE(fromFile, nullptr);
    ps::SFontInfo fileInfo;
    ASSERT_TRUE(ps::GetFontInfo(fromFile.get(), fileInfo));
    EXPECT_EQ(fileInfo.file, info.file);
}

TEST(ServicesFont, TheFontFileSettingServesEveryRequestWhileItOpens) {
    // This font differs from the usual fallback, so getting its file back for an unknown face
    // below shows that the setting was used.
    FontPtr dejaVu = Make("DejaVu Sans Mono", -16, ps::FIXED_PITCH);
    ASSERT_NE(dejaVu, nullptr);
    ps::SFontInfo named;
    ASSERT_TRUE(ps::GetFontInfo(dejaVu.get(), named));
    {
        testsupport::CScopedEnv setting("TOVAR_FONT_FILE", named.file.c_str());
        FontPtr font = Make("No Such Face At All", -16, ps::FIXED_PITCH);
        ASSERT_NE(font, nullptr);
        ps::SFontInfo info;
        ASSERT_TRUE(ps::GetFontInfo(font.get(), info));
        EXPECT_EQ(info.file, named.file);
    }
    // A file that cannot be opened is said once on standard error, and the
    // installed fonts serve.
    testsupport::CScopedEnv missing("TOVAR_FONT_FILE", "/nonexistent/font.ttf");
    // An earlier font request may already have used up the single report; without this the
    // captured text could be empty.
    ps::ForgetReportedFontFileForTest();
    ::testing::internal::CaptureStderr();
    FontPtr font = Make("No Such Face At All", -16, ps::FIXED_PITCH);
    // The second request fails on the same file but must add no second line. Both have to run
    // before the capture is read, which also ends it.
    FontPtr again = Make("No Such Face At All", -16, ps::FIXED_PITCH);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "TOVAR_FONT_FILE: '/nonexistent/font.ttf' cannot be opened as a font; the installed fonts are used\n");
    ASSERT_NE(font, nullptr);
    ps::SFontInfo info;
    ASSERT_TRUE(ps::GetFontInfo(font.get(), info));
    EXPECT_EQ(info.family, "Noto Sans Mono CJK SC");
}

}  // namespace
