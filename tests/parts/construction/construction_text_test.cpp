/*
 * Tests text construction steps: strings drawn onto a small surface by a list of build commands.
 * Each test builds a surface whose alpha starts at zero, or in one case has no alpha channel, adds
 * one text step, and compares pixels with a reference made another way: a simpler build, or a
 * glyph or dash surface drawn directly. Expected positions come from the measured cell size and
 * dash width, so they follow the font metrics. The fixture's failure flag and log are read after a
 * build to tell a refused step from one that simply drew nothing.
 */
#include <gtest/gtest.h>

#include "construction_fixture.h"

namespace constructiontest {

using testsupport::Cp;

class TextTest : public CConstructionFixture {
protected:
    void SetUp() override {
        CConstructionFixture::SetUp();
        StartText();
    }

    // Only the position of dest is set; its size keeps the default. Both spacings are in pixels
    // and default to zero, so a plain call places glyphs by their cells alone.
    static CConstructionProcess Text(int32_t code, int32_t x, int32_t y, const std::string& text,
                                     int32_t charSpace = 0, int32_t lineSpace = 0) {
        CConstructionProcess step;
        step.command = code;
        step.dest.x = x;
        step.dest.y = y;
        step.text = text;
        step.textProperty = Property();
        step.charSpacing = charSpace;
        step.lineSpacing = lineSpace;
        return step;
    }

    // Steps and reference surfaces share this one property, so measured widths, cell heights and
    // glyph colours agree between them. A test that changes it for a step must change it for its
    // reference too.
    static textsurface::CTextSurfaceProperty Property() {
        return textsurface::CTextSurfaceProperty(0, 16, 250, 200, 100, 0.0f, 0.0f, 0, 0, 0);
    }

    // Colour 10, 20, 30 and alpha 0 everywhere.
    static std::vector<CConstructionProcess> Clear(int32_t w, int32_t h) {
        // Creation has to come first, then the colours, then the alpha. With alpha at zero
        // throughout, any nonzero alpha found later must come from the step under test.
        CConstructionProcess alpha;
        alpha.command = 5;
        alpha.dest = {0, 0, 0, 0, w, h};
        alpha.color1.a = 0;
        return {Create(w, h), Fill(0, 0, w, h, 10, 20, 30), alpha};
    }

    // Returns the surface even when the added step fails, as the failure tests rely on; a valid
    // pointer is therefore no proof of success, and callers check the failed flag as well.
    common::CInterfacePtr<ISurface> BuildOn(int32_t w, int32_t h, const CConstructionProcess& step) {
        CConstructionProcessList list;
        for (const CConstructionProcess& s : Clear(w, h)) list.Add(s);
        list.Add(step);
        return Build(list);
    }
};

namespace {

// Copies row by row through GetPixelAddress, taking width times 4 bytes, so any padding between
// rows stays out of the result.
std::vector<uint8_t> SurfaceBytes(ISurface* s) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < s->GetHeight(); ++y) {
        const uint8_t* row = s->GetPixelAddress(0, y);
        out.insert(out.end(), row, row + size_t(s->GetWidth()) * 4);
    }
    return out;
}

bool AnyAlpha(ISurface* s) {
    for (int32_t y = 0; y < s->GetHeight(); ++y)
        for (int32_t x = 0; x < s->GetWidth(); ++x)
            if (At(s, x, y)[3] != 0) return true;
    return false;
}

}  // namespace

TEST_F(TextTest, ALineFeedStartsTheNextLineBelow) {
    // The second line starts one cell height plus the line spacing below the first. With a cell of
    // 16 that would be y = 2 + 16 + 5 = 23.
    const int32_t line = Property().GetCellSize();
    const common::CInterfacePtr<ISurface> two = BuildOn(64, 64, Text(24, 3, 2, "A\nB", 0, 5));
    ASSERT_TRUE(two.IsValid());
    EXPECT_FALSE(failed);
    const common::CInterfacePtr<ISurface> a = BuildOn(64, 64, Text(24, 3, 2, "A"));
    const common::CInterfacePtr<ISurface> both = BuildOn(64, 64, Text(24, 3, 2 + line + 5, "B"));
    // Guards the comparison below: if B had drawn nothing, its half would match on zeros alone.
    ASSERT_TRUE(AnyAlpha(both.Get()));
    // Alpha paint writes the glyph's cell: the two-line text is the two
    // single lines together.
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            // Rows above 2 + line belong to A. The five spacing rows and everything beneath come
            // from the build holding only B, where the gap is still zero.
            const uint8_t expected = y < 2 + line ? At(a.Get(), x, y)[3] : At(both.Get(), x, y)[3];
            ASSERT_EQ(At(two.Get(), x, y)[3], expected) << x << "," << y;
        }
}

// Adjacent dashes are drawn as one unbroken surface, not as separate glyphs with gaps, so the
// reference is a single dash of the run's full width.
TEST_F(TextTest, ADashRunIsOneDash) {
    const std::string dash = Cp("―");
    const common::CInterfacePtr<ISurface> run = BuildOn(200, 40, Text(24, 4, 3, dash + dash + dash + "A", 2));
    ASSERT_TRUE(run.IsValid());
    EXPECT_FALSE(failed);
    int32_t dashWidth = 0;
    textsurface::GetCharCellWidth(Property(), dash, dashWidth);
    ASSERT_GT(dashWidth, 0);
    // Three dashes have only two spacings between them, hence the final minus 2. A dash 16 wide
    // gives 3 * 18 - 2 = 52.
    const int32_t width = 3 * (dashWidth + 2) - 2;
    partsengine::CSpriteSurface expected;
    expected.textProperty = Property();
    ASSERT_TRUE(expected.CreateDashSurface(width, Property().GetCellSize()));
    const common::CInterfacePtr<ISurface> one = expected.GetSurface();
    for (int32_t y = 0; y < one->GetHeight(); ++y)
        for (int32_t x = 0; x < width; ++x) ASSERT_EQ(At(run.Get(), 4 + x, 3 + y)[3], At(one.Get(), x, y)[3]);
    // The pen stands one spacing after the dash.
    const common::CInterfacePtr<ISurface> a = BuildOn(200, 40, Text(24, 4 + width + 2, 3, "A"));
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 4 + width + 2; x < 200; ++x) ASSERT_EQ(At(run.Get(), x, y)[3], At(a.Get(), x, y)[3]);
}

// The spacing between a run's dashes widens the one surface the run is drawn
// on: past the constructed surface's bounds it is refused unmade.
TEST_F(TextTest, ADashRunPastTheSurfaceBoundsIsRefusedUnmade) {
    const std::string dash = Cp("―");
    int32_t dashWidth = 0;
    textsurface::GetCharCellWidth(Property(), dash, dashWidth);
    ASSERT_GT(dashWidth, 0);
    // Two dashes and one spacing between them: 8192 wide, then 8193.
    const int32_t spacing = 8192 - 2 * dashWidth;
    // Empties the log, so the next read holds only what the following build wrote.
    TakeLog();
    // The limit applies to the run's own surface, not to the target: 8192 pixels are accepted on a
    // target 16 wide. For a dash of 16 the spacing is 8160, and 16 + 8160 + 16 = 8192.
    EXPECT_TRUE(BuildOn(16, 16, Text(24, 0, 0, dash + dash, spacing)).IsValid());
    EXPECT_FALSE(failed);
    EXPECT_EQ(TakeLog(), "");
    EXPECT_TRUE(BuildOn(16, 16, Text(24, 0, 0, dash + dash, spacing + 1)).IsValid());
    EXPECT_TRUE(failed);
    // Reading the log also clears it, so the text is kept for both searches.
    const std::string logged = TakeLog();
    EXPECT_NE(logged.find("construction: a run of dashes on a surface of 8193 x"), std::string::npos) << logged;
    EXPECT_NE(logged.find("に失敗しました"), std::string::npos) << logged;
}

TEST_F(TextTest, ADashWithoutSizeFailsTheStep) {
    CConstructionProcess step = Text(7, 0, 0, "A" + Cp("―") + "B");
    // A size of zero leaves the dash without a drawable surface. The whole step then counts as
    // failed, and the message reports the complete text, including the ordinary letters around the
    // dash.
    step.textProperty = textsurface::CTextSurfaceProperty(0, 0, 255, 255, 255, 0.0f, 0.0f, 0, 0, 0);
    TakeLog();
    EXPECT_TRUE(BuildOn(16, 16, step).IsValid());
    EXPECT_TRUE(failed);
    EXPECT_EQ(TakeLog(), "【構築手順】文本書き込みに失敗しました。Ｘ：0 Ｙ：0 文本：A―B\n");
}

TEST_F(TextTest, TextOffTheSurfaceDrawsNothingAndSucceeds) {
    // x = 40 lies beyond the 16-pixel width, so every glyph is clipped away. That is a success,
    // unlike a dash that cannot be made.
    const common::CInterfacePtr<ISurface> off = BuildOn(16, 16, Text(24, 40, 0, "ABC"));
    ASSERT_TRUE(off.IsValid());
    EXPECT_FALSE(failed);
    EXPECT_FALSE(AnyAlpha(off.Get()));
    const common::CInterfacePtr<ISurface> empty = BuildOn(16, 16, Text(24, 0, 0, ""));
    EXPECT_FALSE(failed);
    EXPECT_FALSE(AnyAlpha(empty.Get()));
}

TEST_F(TextTest, TheFourCompositions) {
    // Alpha paint: colours untouched, the glyph cell's alpha written,
    // zeros around the strokes included.
    const common::CInterfacePtr<ISurface> painted = BuildOn(32, 32, Text(24, 0, 0, "A"));
    ASSERT_TRUE(AnyAlpha(painted.Get()));
    bool zeroInside = false;
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            const Pixel p = At(painted.Get(), x, y);
            // The fourth component is set to zero on both sides so that only the colours are
            // compared; alpha is expected to change here.
            ASSERT_EQ((Pixel{p[0], p[1], p[2], 0}), (Pixel{10, 20, 30, 0}));
            zeroInside = zeroInside || (x < 8 && y < 8 && p[3] == 0);
        }
    EXPECT_TRUE(zeroInside);

    // Copy onto a pixel-only target: only colours are replaced.
    CConstructionProcessList plain = List({Create(32, 32, 1), Fill(0, 0, 32, 32, 10, 20, 30), Text(8, 0, 0, "A")});
    const common::CInterfacePtr<ISurface> copied = Build(plain);
    ASSERT_TRUE(copied.IsValid());
    EXPECT_FALSE(copied->HasAlpha());
    partsengine::CSpriteSurface glyph;
    glyph.textProperty = Property();
    ASSERT_TRUE(glyph.CreateTextSurface("A"));
    const common::CInterfacePtr<ISurface> g = glyph.GetSurface();
    // The glyph surface may be smaller or larger than the target, so the loop stays within the
    // area both have.
    for (int32_t y = 0; y < std::min(32, g->GetHeight()); ++y)
        for (int32_t x = 0; x < std::min(32, g->GetWidth()); ++x) {
            const Pixel c = At(copied.Get(), x, y), s = At(g.Get(), x, y);
            ASSERT_EQ((Pixel{c[0], c[1], c[2], 0}), (Pixel{s[0], s[1], s[2], 0})) << x << "," << y;
        }

    // Blend keeps the target's alpha; alpha blend takes the larger alpha.
    const common::CInterfacePtr<ISurface> blended = BuildOn(32, 32, Text(7, 0, 0, "A"));
    // The target's alpha was zero and blending leaves it alone, so none may appear even where
    // strokes were drawn.
    EXPECT_FALSE(AnyAlpha(blended.Get()));
    const common::CInterfacePtr<ISurface> alphaBlended = BuildOn(32, 32, Text(23, 0, 0, "A"));
    EXPECT_EQ(SurfaceBytes(alphaBlended.Get()).size(), SurfaceBytes(painted.Get()).size());
    // Over a target alpha of zero the larger value is the glyph's own, max(0, g) = g, so the alpha
    // must equal that of the painted surface. Colours are left out of this comparison.
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) ASSERT_EQ(At(alphaBlended.Get(), x, y)[3], At(painted.Get(), x, y)[3]);
}

}  // namespace constructiontest
