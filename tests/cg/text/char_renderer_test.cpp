// The character renderer and the dash creator: cell geometry, margins and
// composition, pack glyphs rendered bit for bit, system-font glyphs by
// geometry and coverage, and the span dilation against plain brush stamping.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cg/text/char_renderer.h"
#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"
#include "support/temp_dir.h"
#include "tools/fnl/fnl_writer.h"

namespace {

using textsurface::CTextSurfaceProperty;

struct STextRgba {
    int r, g, b, a;
};

STextRgba TextPixelAt(ISurface* s, int32_t x, int32_t y) {
    const uint8_t* p = s->GetPixelAddress(x, y);
    return {p[0], p[1], p[2], p[3]};
}

class CharRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
        ASSERT_TRUE(graph::CreateGraph());
        creater.SetSurfaceFactory(surfacefactory::GetSurfaceFactory());
        creater.SetGraph(graph::GetGraph());
        dash.SetSurfaceFactory(surfacefactory::GetSurfaceFactory());
        dash.SetGraph(graph::GetGraph());
    }
    void TearDown() override {
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }

    // A pack whose font 0 has, at 64 samples (size 16), a full square for
    // 0x8140 and, at 16 samples (size 4), the pattern for 'A'.
    void WritePack(const std::vector<std::string>& smallRows) {
        fnltools::SFnlPack pack;
        pack.fonts.resize(1);
        fnltools::SFnlSize& big = pack.fonts[0].sizes.emplace_back();
        big.pixelSize = 64;
        fnltools::SFnlGlyph square;
        square.width = 64;
        square.samples.assign(64 * 64, 1);
        ASSERT_TRUE(big.SetGlyph(0x8140, square));
        fnltools::SFnlSize& small = pack.fonts[0].sizes.emplace_back();
        small.pixelSize = 16;
        ASSERT_TRUE(small.SetGlyph(0x41, fnltools::FnlGlyphFromRows(smallRows)));
        ASSERT_TRUE(fnltools::WriteFontPackFile(pack, dir.Native("codeFont.fnl")));
        creater.SetFontPackPath(dir.Internal("codeFont.fnl"));
    }

    testsupport::CTempDir dir;
    textsurface::CTextSurfaceCreater creater;
    textsurface::CDashTextSurfaceCreater dash;
};

TEST_F(CharRendererTest, SystemFontCellsHaveTheCharacterSizeAndSeventeenCoverageLevels) {
    struct SCase {
        int32_t type;
        std::string text;
        int32_t size;
        int32_t width;
        int32_t height;
    };
    // "中" in GBK is 0xD6 0xD0.
    for (const SCase& c : std::vector<SCase>{{0, "A", 16, 8, 16},
                                             {0, "\xD6\xD0", 16, 16, 16},
                                             {0, "A", 15, 8, 15},
                                             {1, "g", 24, 12, 24},
                                             {2, "\xD6\xD0", 20, 20, 20}}) {
        const CTextSurfaceProperty p(c.type, c.size, 10, 20, 30, 0, 0, 0, 0, 0);
        common::CInterfacePtr<ISurface> s = creater.CreateCharSurface(p, c.text);
        ASSERT_TRUE(s.IsValid()) << c.text;
        EXPECT_EQ(s->GetWidth(), c.width) << c.text;
        EXPECT_EQ(s->GetHeight(), c.height) << c.text;
        int64_t total = 0;
        std::set<int> levels;
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                const STextRgba px = TextPixelAt(s.Get(), x, y);
                EXPECT_EQ(px.r, 10);
                EXPECT_EQ(px.b, 30);
                total += px.a;
                levels.insert(px.a);
            }
        EXPECT_GT(total, 255 * 4) << c.text;
        // Binary samples reduced four by four give floor(255 k / 16).
        for (const int level : levels) {
            const int k = (level * 16 + 254) / 255;
            EXPECT_EQ(level, 255 * k / 16) << c.text << " level " << level;
        }
    }
}

TEST_F(CharRendererTest, PackGlyphsRenderBitForBitBottomRowStoredFirst) {
    // 'A' at size 4: 16 rows of 8 samples, top half set in the left column
    // block only, so a flipped or shifted glyph shows.
    std::vector<std::string> rows(16, "........");
    for (int y = 0; y < 8; ++y) rows[static_cast<size_t>(y)] = "####....";
    rows[12] = "..##....";  // 2 samples of 16 in pixel (0, 3)
    WritePack(rows);
    const CTextSurfaceProperty p(256, 4, 1, 2, 3, 0, 0, 0, 0, 0);
    common::CInterfacePtr<ISurface> s = creater.CreateCharSurface(p, "A");
    ASSERT_TRUE(s.IsValid());
    ASSERT_EQ(s->GetWidth(), 2);
    ASSERT_EQ(s->GetHeight(), 4);
    const int expected[4][2] = {{255, 0}, {255, 0}, {0, 0}, {31, 0}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(TextPixelAt(s.Get(), x, y).a, expected[y][x]) << x << "," << y;

    // Characters the pack lacks are blank cells of the usual size.
    for (const auto& [text, width] : std::vector<std::pair<std::string, int32_t>>{{"B", 2}, {"\xB0\xA1", 4}}) {
        common::CInterfacePtr<ISurface> blank = creater.CreateCharSurface(p, text);
        ASSERT_TRUE(blank.IsValid());
        EXPECT_EQ(blank->GetWidth(), width);
        EXPECT_EQ(blank->GetHeight(), 4);
        for (int x = 0; x < width; ++x) EXPECT_EQ(TextPixelAt(blank.Get(), x, 0).a, 0);
    }
}

// Rows are unpacked a stored byte at a time and the samples past the last
// whole byte one by one: glyphs of widths that end mid-byte, and wide ones,
// each sample where the rows put it (64 samples are the widest a glyph of
// this size may be).
TEST_F(CharRendererTest, PackGlyphRowsOfAnyWidthRenderEverySample) {
    std::mt19937 random(7);
    for (const int32_t width : {4, 12, 20, 36, 60}) {
        SCOPED_TRACE(width);
        std::vector<std::string> rows(16, std::string(static_cast<size_t>(width), '.'));
        for (std::string& row : rows)
            for (char& sample : row) sample = random() % 3 == 0 ? '#' : '.';
        // The widest row fixes the glyph's width.
        rows[0].back() = '#';
        WritePack(rows);
        // A renderer of its own: one keeps the pack it opened first.
        textsurface::CTextSurfaceCreater fresh;
        fresh.SetSurfaceFactory(surfacefactory::GetSurfaceFactory());
        fresh.SetGraph(graph::GetGraph());
        fresh.SetFontPackPath(creater.GetFontPackPath());
        const CTextSurfaceProperty p(256, 4, 1, 2, 3, 0, 0, 0, 0, 0);
        common::CInterfacePtr<ISurface> s = fresh.CreateCharSurface(p, "A");
        ASSERT_TRUE(s.IsValid());
        ASSERT_EQ(s->GetWidth(), width / 4);
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < width / 4; ++x) {
                int32_t set = 0;
                for (int32_t sy = 0; sy < 4; ++sy)
                    for (int32_t sx = 0; sx < 4; ++sx)
                        set += rows[static_cast<size_t>(4 * y + sy)][static_cast<size_t>(4 * x + sx)] == '#' ? 1 : 0;
                EXPECT_EQ(TextPixelAt(s.Get(), x, y).a, 255 * set / 16) << x << "," << y;
            }
        }
    }
}

TEST_F(CharRendererTest, AnEdgeWiderThanTheBoldIsDrawnUnderTheTextColour) {
    WritePack({"#"});
    // Bold 1, edge 2, size 16, double-byte: margins 1 and 2, a 20 x 20
    // surface, the text colour blended from (1, 1), the alpha of the edge.
    const CTextSurfaceProperty p(256, 16, 200, 100, 50, 1.0f, 2.0f, 10, 20, 30);
    common::CInterfacePtr<ISurface> s = creater.CreateCharSurface(p, "\x81\x40");
    ASSERT_TRUE(s.IsValid());
    ASSERT_EQ(s->GetWidth(), 20);
    ASSERT_EQ(s->GetHeight(), 20);
    // Column 0 lies outside the blended area: edge colour, full edge alpha.
    const STextRgba outside = TextPixelAt(s.Get(), 0, 10);
    EXPECT_EQ(outside.r, 10);
    EXPECT_EQ(outside.g, 20);
    EXPECT_EQ(outside.b, 30);
    EXPECT_EQ(outside.a, 255);
    // Column 1 is the bold shape's first column, fully covered mid-height.
    const STextRgba inside = TextPixelAt(s.Get(), 1, 10);
    EXPECT_EQ(inside.r, 200);
    EXPECT_EQ(inside.g, 100);
    EXPECT_EQ(inside.b, 50);
    EXPECT_EQ(inside.a, 255);
    // The corner is only touched by the disk's rim.
    EXPECT_LT(TextPixelAt(s.Get(), 0, 0).a, 255);
    EXPECT_EQ(TextPixelAt(s.Get(), 10, 10).a, 255);

    // Edge not wider than the bold: no visible edge, the bold mask's alpha.
    const CTextSurfaceProperty same(256, 16, 200, 100, 50, 1.0f, 1.0f, 10, 20, 30);
    common::CInterfacePtr<ISurface> t = creater.CreateCharSurface(same, "\x81\x40");
    ASSERT_TRUE(t.IsValid());
    ASSERT_EQ(t->GetWidth(), 18);
    for (int32_t y = 0; y < 18; ++y)
        for (int32_t x = 0; x < 18; ++x) EXPECT_EQ(TextPixelAt(t.Get(), x, y).r, 200);
    EXPECT_EQ(TextPixelAt(t.Get(), 0, 9).a, 255);
    EXPECT_LT(TextPixelAt(t.Get(), 0, 0).a, 255);
}

TEST_F(CharRendererTest, EmptyTextsCarryOnlyTheirMargins) {
    const CTextSurfaceProperty plain(0, 16, 255, 255, 255, 0, 0, 0, 0, 0);
    EXPECT_FALSE(creater.CreateCharSurface(plain, "").IsValid());  // 0 x 0
    for (const auto& [bold, edge] : std::vector<std::pair<float, float>>{{1.5f, 0.0f}, {0.0f, 1.5f}}) {
        const CTextSurfaceProperty p(0, 16, 255, 255, 255, bold, edge, 0, 0, 0);
        common::CInterfacePtr<ISurface> s = creater.CreateCharSurface(p, "");
        ASSERT_TRUE(s.IsValid());
        EXPECT_EQ(s->GetWidth(), 4);
        EXPECT_EQ(s->GetHeight(), 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(TextPixelAt(s.Get(), x, y).a, 0);
    }
}

TEST_F(CharRendererTest, WildPropertiesGiveSmallerOrNoSurfacesWithoutOverflow) {
    const float nan = std::nanf("");
    // Negative margins shrink the surface by what they take away.
    common::CInterfacePtr<ISurface> shrunk =
        creater.CreateCharSurface(CTextSurfaceProperty(0, 16, 1, 1, 1, -2.0f, -1.0f, 0, 0, 0), "A");
    ASSERT_TRUE(shrunk.IsValid());
    EXPECT_EQ(shrunk->GetWidth(), 6);
    EXPECT_EQ(shrunk->GetHeight(), 14);
    // NaN weights round to the most negative margin: nothing can be made.
    EXPECT_FALSE(creater.CreateCharSurface(CTextSurfaceProperty(0, 16, 1, 1, 1, nan, nan, 0, 0, 0), "A").IsValid());
    for (const int32_t size : {0, -16, 100000, INT32_MAX, INT32_MIN}) {
        EXPECT_FALSE(creater.CreateCharSurface(CTextSurfaceProperty(0, size, 1, 1, 1, 0, 0, 0, 0, 0), "A").IsValid())
            << size;
        EXPECT_FALSE(creater.CreateCharSurface(CTextSurfaceProperty(256, size, 1, 1, 1, 0, 0, 0, 0, 0), "A").IsValid())
            << size;
    }
    // Past 32 MiB of samples in the drawing buffer (4200 x 8400 at size
    // 2100), before anything of that size is made.
    for (const int32_t type : {0, 256})
        EXPECT_FALSE(creater.CreateCharSurface(CTextSurfaceProperty(type, 2100, 1, 1, 1, 8.0f, 8.0f, 0, 0, 0), "A")
                         .IsValid())
            << type;
    EXPECT_FALSE(dash.CreateDashSurface(INT32_MAX, INT32_MAX, CTextSurfaceProperty()).IsValid());
    EXPECT_FALSE(dash.CreateDashSurface(40, 12, CTextSurfaceProperty(0, 16, 1, 1, 1, nan, 0, 0, 0, 0)).IsValid());
}

TEST_F(CharRendererTest, DashesAreABarAThirdOfTheHeightThick) {
    const CTextSurfaceProperty p(0, 16, 9, 8, 7, 0, 0, 0, 0, 0);
    common::CInterfacePtr<ISurface> s = dash.CreateDashSurface(40, 12, p);
    ASSERT_TRUE(s.IsValid());
    ASSERT_EQ(s->GetWidth(), 40);
    ASSERT_EQ(s->GetHeight(), 12);
    for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x = 1; x < 39; ++x) EXPECT_EQ(TextPixelAt(s.Get(), x, y).a, y == 5 || y == 6 ? 127 : 0) << x << "," << y;
        // 3 samples inset: one sample column of four at each end.
        EXPECT_EQ(TextPixelAt(s.Get(), 0, y).a, y == 5 || y == 6 ? 31 : 0);
        EXPECT_EQ(TextPixelAt(s.Get(), 39, y).a, y == 5 || y == 6 ? 31 : 0);
    }
    EXPECT_EQ(TextPixelAt(s.Get(), 20, 5).r, 9);

    // With an edge the bar grows by the edge's disk under the text colour.
    const CTextSurfaceProperty edged(0, 16, 9, 8, 7, 0, 2.0f, 1, 1, 1);
    common::CInterfacePtr<ISurface> e = dash.CreateDashSurface(40, 12, edged);
    ASSERT_TRUE(e.IsValid());
    // Inner 36 x 8 pixels: a 2-sample bar at sample rows 15 and 16 (pixel
    // rows 5 and 6 once moved by the margin), widened by 8 samples.
    EXPECT_EQ(TextPixelAt(e.Get(), 20, 3).a, 63);
    EXPECT_EQ(TextPixelAt(e.Get(), 20, 4).a, 255);
    EXPECT_EQ(TextPixelAt(e.Get(), 20, 7).a, 255);
    EXPECT_EQ(TextPixelAt(e.Get(), 20, 8).a, 63);
    EXPECT_EQ(TextPixelAt(e.Get(), 20, 0).a, 0);
    EXPECT_EQ(TextPixelAt(e.Get(), 20, 4).r, 1);
    EXPECT_GT(TextPixelAt(e.Get(), 20, 5).r, 1);
    EXPECT_LT(TextPixelAt(e.Get(), 20, 5).r, 9);
    EXPECT_EQ(TextPixelAt(e.Get(), 20, 5).r, TextPixelAt(e.Get(), 20, 6).r);

    // Too small for its margins.
    const CTextSurfaceProperty bold(0, 16, 9, 8, 7, 0, 1.0f, 0, 0, 0);
    EXPECT_FALSE(dash.CreateDashSurface(2, 12, bold).IsValid());
    EXPECT_FALSE(dash.CreateDashSurface(1, 12, bold).IsValid());
    EXPECT_FALSE(dash.CreateDashSurface(0, 0, p).IsValid());
}

// The disk stamped at every set sample, as plainly as it can be written.
std::vector<uint8_t> StampedDisk(const std::vector<uint8_t>& source, int32_t w, int32_t h, int32_t k, float r) {
    const int32_t t = static_cast<int32_t>(std::ceil(r));
    const int32_t mw = (w + 2 * k) * 4, mh = (h + 2 * k) * 4;
    std::vector<uint8_t> mask(static_cast<size_t>(mw * mh), 0);
    const int32_t n = 8 * t + 1;
    for (int32_t y = 4 * t; y < mh - 4 * t; ++y)
        for (int32_t x = 4 * t; x < mw - 4 * t; ++x) {
            const int32_t sx = x - 4 * t, sy = y - 4 * t;
            if (sx >= w * 4 || sy >= h * 4 || !source[static_cast<size_t>(sy * w * 4 + sx)]) continue;
            for (int32_t i = 0; i < n; ++i)
                for (int32_t j = 0; j < n; ++j) {
                    const int32_t di = i - 4 * t, dj = j - 4 * t;
                    if (4.0f * r >= std::sqrt(static_cast<float>(di * di + dj * dj)))
                        mask[static_cast<size_t>((y - 4 * t + i) * mw + (x - 4 * t + j))] |= 255;
                }
        }
    return mask;
}

TEST(TextDilationTest, SpansGiveExactlyTheStampedDisk) {
    std::mt19937 random(26);
    for (const float radius : {0.3f, 1.0f, 1.5f, 2.2f, 3.0f}) {
        const int32_t w = 5, h = 4, k = static_cast<int32_t>(std::ceil(radius));
        std::vector<uint8_t> source(static_cast<size_t>(w * 4 * h * 4));
        std::bernoulli_distribution set(0.15);
        for (uint8_t& v : source) v = set(random) ? 255 : 0;
        textsurface::CSurface8bpp mask;
        ASSERT_TRUE(mask.Prepare(w, h, k));
        mask.Dilate({source.data(), w * 4, w * 4, h * 4}, radius);
        const std::vector<uint8_t> expected = StampedDisk(source, w, h, k, radius);
        const textsurface::STextSamples used = mask.Used();
        ASSERT_EQ(used.width, (w + 2 * k) * 4);
        int32_t differences = 0;
        for (int32_t y = 0; y < used.height; ++y)
            for (int32_t x = 0; x < used.width; ++x)
                differences += used.pixels[y * used.pitch + x] != expected[static_cast<size_t>(y * used.width + x)];
        EXPECT_EQ(differences, 0) << "radius " << radius;
    }
}

}  // namespace
