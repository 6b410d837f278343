// Text and numbers on the screen end to end: parts given text and numerals
// through the parts view's accessors, drawn by the views with their composed
// draw states, handed to the sprite engine and drawn on a headless graphics
// engine with the installed CJK font; the frames read back must show ink
// only in the expected character cells, in the expected colours and
// opacities. With TOVAR_SCREENSHOT_DIR set the frames are kept as PNGs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cg/text/text_surface_cache.h"
#include "first_picture_scene.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/numeral_sprite.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/text_sprite.h"
#include "parts_frame_fixture.h"

namespace spritestest {
namespace {

using Frame = std::vector<uint8_t>;
using Property = textsurface::CTextSurfaceProperty;

// Glyph c of the numeral CGs: 8 + c pixels wide, 16 high, its own colour.
int32_t StripGlyphWidth(int32_t code) { return 8 + code; }
// Codes run from 0 to 11, so red climbs from 40 to 216 and green falls from 250 to 74. Both stay
// within a byte, and a glyph drawn in the wrong place shows a different colour.
FrameRgba GlyphColour(int32_t code) { return {uint8_t(40 + code * 16), uint8_t(250 - code * 16), 90, 255}; }

// The right and bottom edges are exclusive, so two boxes set side by side share no pixel.
struct SBox {
    int32_t x, y, w, h;
    bool Holds(int32_t px, int32_t py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// The strongest channel counts, not the average, so pure red or pure blue at full strength is as
// bright as white.
int32_t Brightness(const FrameRgba& c) { return std::max({int(c[0]), int(c[1]), int(c[2])}); }

class TextFrameEndToEnd : public CPartsFrameTest {
protected:
    void SetUp() override {
        CPartsFrameTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so this one has to
        // stop by itself.
        if (HasFatalFailure()) return;
        system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
        ASSERT_TRUE(textsurface::CreateTextSurfaceManager());
        // Set as soon as the manager exists, so that TearDown destroys it even when loading the
        // font pack fails on the next line.
        m_text = true;
        ASSERT_TRUE(textsurface::LoadFontPack());
        std::vector<std::pair<std::string, Bytes>> cgs;
        int32_t stripWidth = 0;
        // The same twelve glyphs are written twice: as separate files num0.png to num11.png, and
        // side by side in one strip of 162 pixels.
        for (int32_t c = 0; c < 12; ++c) {
            cgs.emplace_back("num" + std::to_string(c) + ".png", cgtools::WritePNG(Solid(StripGlyphWidth(c), 16, GlyphColour(c))));
            stripWidth += StripGlyphWidth(c);
        }
        cgs.emplace_back("strip.png", cgtools::WritePNG(MakePixels(stripWidth, 16, [](int32_t x, int32_t) {
                             int32_t code = 0;
                             // Steps through the glyphs until x falls inside one: columns 0 to 7
                             // give code 0, 8 to 16 give code 1. It ends by code 11 because x
                             // stays below stripWidth.
                             for (int32_t left = 0; x >= left + StripGlyphWidth(code); ++code) left += StripGlyphWidth(code);
                             return GlyphColour(code);
                         })));
        StartCGs(cgs);
        partsengine::RegisterPartsView();
    }
    void TearDown() override {
        // The list shares ownership of the parts, so emptying the map alone would keep them alive.
        // Both go while the text service and the base modules are still up.
        m_shown.clear();
        map.reset();
        partsengine::ResetViewTypes();
        if (m_text) textsurface::DestroyTextSurfaceManager();
        CPartsFrameTest::TearDown();
    }

    std::shared_ptr<partsengine::CGUIComponent> Part(int32_t number, float x, float y) {
        auto c = map->GetOrCreateComponent(number);
        c->GetModel().PosX = x;
        c->GetModel().PosY = y;
        m_shown.push_back(c);
        return c;
    }
    static partsengine::CGUIPartsView& View(const std::shared_ptr<partsengine::CGUIComponent>& c) {
        return CFirstPictureScene::View(c);
    }
    // Each view drawn after the given milliseconds, then the frame.
    Frame Draw(int32_t elapsed, const std::string& keepAs) {
        // The elapsed time is added to what earlier calls gave the same views, so a test that
        // draws several times passes steps, not totals. All views are updated before the first one
        // is collected.
        for (const auto& c : m_shown) {
            CFirstPictureScene::Compose(*c);
            c->GetView()->Update(elapsed, c->GetDrawState(), 0, 0);
        }
        std::vector<partsengine::CLLParts*> none;
        for (const auto& c : m_shown) c->GetView()->CollectParts(none, false);
        Frame frame = DrawFrame();
        KeepFrame(keepAs, frame);
        return frame;
    }
    // Adds up the characters' own surface widths, one byte at a time, so it suits single-byte text
    // only. A character without a surface adds nothing.
    static int32_t Width(const std::string& text, const Property& p) {
        int32_t w = 0;
        for (const char c : text) {
            const common::CInterfacePtr<ISurface> s = textsurface::CreateTextSurface(std::string(1, c), p);
            w += s.IsValid() ? s->GetWidth() : 0;
        }
        return w;
    }
    // The peak is taken because a glyph fills only part of its cell, and an average would depend
    // on its shape.
    static int32_t MaxBrightness(const Frame& f, const SBox& b) {
        int32_t m = 0;
        for (int32_t y = b.y; y < b.y + b.h; ++y)
            for (int32_t x = b.x; x < b.x + b.w; ++x) m = std::max(m, Brightness(FramePixel(f, x, y)));
        return m;
    }

    partstest::CNotingObserver messages;
    // Declared after the observer it points to, so it is built later and destroyed earlier.
    std::unique_ptr<partsengine::CPartsListMap> map = std::make_unique<partsengine::CPartsListMap>(&messages, nullptr);

private:
    std::vector<std::shared_ptr<partsengine::CGUIComponent>> m_shown;
    bool m_text = false;
};

TEST_F(TextFrameEndToEnd, FontTagsPosRubyAndLinesInkOnlyTheirCells) {
    const auto c = Part(1, 100, 100);
    auto& v = View(c);
    ASSERT_TRUE(v.SetTextTagEnabled(true, 1));
    ASSERT_TRUE(v.SetText("${font size=32 r=255 g=0 b=0}AB${/font}CD${pos x}\n${ruby text=\"xy\"}EF${/ruby}", 1));
    const Frame f = Draw(16, "text_layout");
    Property big(0, 32, 255, 0, 0, 0.0f, 0.0f, 0, 0, 0), normal, ruby;
    ruby.SetSize(10);
    const int32_t wAB = Width("AB", big), wCD = Width("CD", normal), wEF = Width("EF", normal),
                  wxy = Width("xy", ruby);
    // The tallest run sets the height of the line, here the one with the large font.
    const int32_t line1 = big.GetCellSize();
    // Text position 7: runs sit on the bottom of their line.
    const SBox ab{100, 100, wAB, line1};
    // Bottom-aligned: if the cells were 32 and 16 high, CD would start 16 pixels below the top of
    // AB.
    const SBox cd{100 + wAB, 100 + line1 - normal.GetCellSize(), wCD, normal.GetCellSize()};
    const SBox ef{100, 100 + line1, wEF, normal.GetCellSize()};
    // The ruby is centred over EF and ends where the second line begins. The extra column covers
    // the half pixel lost when the difference is odd: widths 15 and 10 give an offset of 2 instead
    // of 2.5.
    const SBox xy{100 + (wEF - wxy) / 2, 100 + line1 - ruby.GetCellSize(), wxy + 1, ruby.GetCellSize()};
    int32_t red = 0, white = 0;
    bool inkInEach[4] = {};
    const SBox boxes[4] = {ab, cd, ef, xy};
    // The scan starts 40 pixels above and left of the text, so ink that strays out of the cells is
    // met too.
    for (int32_t y = 60; y < 220; ++y)
        for (int32_t x = 60; x < 300; ++x) {
            const FrameRgba p = FramePixel(f, x, y);
            // Skips the background and the faintest edges. A pure red edge at 48 still passes the
            // hue test below, as 48 is more than 20.
            if (Brightness(p) < 48) continue;
            // Antialiased edges are darker but keep their hue.
            const bool isRed = p[0] > 2 * std::max(p[1], p[2]) + 20;
            red += isRed;
            white += !isRed;
            bool placed = false;
            for (int i = 0; i < 4; ++i)
                if (boxes[i].Holds(x, y)) {
                    placed = true;
                    inkInEach[i] = true;
                }
            // Red exactly where the font tag applies (the ruby overlaps the
            // bottom of the tall first line).
            if (ab.Holds(x, y) && !xy.Holds(x, y)) {
                EXPECT_TRUE(isRed) << x << "," << y;
            }
            if (isRed) {
                EXPECT_TRUE(ab.Holds(x, y)) << x << "," << y;
            }
            EXPECT_TRUE(placed) << "ink outside every cell at " << x << "," << y;
        }
    // Without these counts a blank frame would pass, since the loop judges inked pixels only.
    EXPECT_GT(red, 50);
    EXPECT_GT(white, 50);
    for (bool ink : inkInEach) EXPECT_TRUE(ink);
}

TEST_F(TextFrameEndToEnd, TheRevealFadesCharactersInOneAfterAnother) {
    const auto c = Part(1, 100, 100);
    auto& v = View(c);
    ASSERT_TRUE(v.SetTextCharTime(100, 1));
    ASSERT_TRUE(v.SetText("HHH", 1));
    const Property p;
    const int32_t w = Width("H", p), h = p.GetCellSize();
    const SBox cells[3] = {{100, 100, w, h}, {100 + w, 100, w, h}, {100 + 2 * w, 100, w, h}};
    struct Step {
        int32_t elapsed;
        int32_t expected[3];
        const char* keep;
    };
    // The steps add up to 100, 300 and 400 ms. Character i starts at i * 100 ms and takes 200 ms
    // to fade in, so at 300 ms the third is halfway, at 127.
    const Step steps[] = {{100, {127, 0, 0}, "text_reveal_100"},
                          {200, {255, 255, 127}, "text_reveal_300"},
                          {100, {255, 255, 255}, "text_reveal_400"}};
    for (const Step& s : steps) {
        const Frame f = Draw(s.elapsed, s.keep);
        // Comparing peaks works because an H has strokes solid enough to reach the full opacity of
        // its character.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(MaxBrightness(f, cells[i]), s.expected[i], 4) << s.keep << " " << i;
    }
    EXPECT_TRUE(v.IsTextRevealFinished(1));
}

TEST_F(TextFrameEndToEnd, AHighlightColoursBehindExactlyItsCharacters) {
    const auto c = Part(1, 100, 100);
    auto& v = View(c);
    ASSERT_TRUE(v.SetText("acea", 1));
    // Covers the characters at index 1 and 2, the c and the e; both letters a must stay on black.
    ASSERT_TRUE(v.AddTextHighlight(1, 2, 0, 0, 255, 1));
    const Frame f = Draw(16, "text_highlight");
    const Property p;
    int32_t x = 100;
    for (int32_t i = 0; i < 4; ++i) {
        // Widths differ from letter to letter, so each cell's left edge is the sum of the widths
        // before it.
        const int32_t w = Width(std::string(1, "acea"[i]), p);
        const bool lit = i == 1 || i == 2;
        // The top corners of these letters' cells carry no ink.
        for (const int32_t px : {x, x + w - 1}) {
            const FrameRgba pixel = FramePixel(f, px, 100);
            EXPECT_TRUE(ColourNear(pixel, lit ? FrameRgba{0, 0, 255, 255} : FrameRgba{0, 0, 0, 255})) << i << " " << px;
        }
        x += w;
    }
    // x is now the first column past the text. These three pixels lie right of, left of and below
    // it, where no highlight may spill.
    EXPECT_TRUE(ColourNear(FramePixel(f, x, 100), {0, 0, 0, 255}));
    EXPECT_TRUE(ColourNear(FramePixel(f, 99, 100), {0, 0, 0, 255}));
    EXPECT_TRUE(ColourNear(FramePixel(f, 110, 100 + p.GetCellSize()), {0, 0, 0, 255}));
}

TEST_F(TextFrameEndToEnd, AnAreaCutsAndScrolls) {
    const std::string text = "ABCDEFGHIJKLMNOP\nQRSTUVWXYZ";
    const auto cut = Part(1, 300, 300);
    // Placed so that one text pixel lands in the same column for both parts: the cut one shows
    // text column 10 at x 300, and so does this one, 290 + 10. The rows differ by 100.
    const auto whole = Part(2, 290, 400);
    ASSERT_TRUE(View(cut).SetText(text, 1));
    ASSERT_TRUE(View(whole).SetText(text, 1));
    ASSERT_TRUE(View(cut).SetTextSurfaceArea(10, 0, 50, 20, 1));
    // A refused area must leave the earlier one in force, as the frame below is still checked
    // against 50 by 20 pixels.
    EXPECT_FALSE(View(cut).SetTextSurfaceArea(-1, 0, 50, 20, 1));
    const Frame f = Draw(16, "text_area");
    int32_t ink = 0;
    for (int32_t y = 280; y < 360; ++y)
        for (int32_t x = 280; x < 420; ++x) {
            const FrameRgba shown = FramePixel(f, x, y);
            // The scan stops at row 360, above the whole text at 400, so any light outside the
            // area comes from the cut part.
            if (x < 300 || x >= 350 || y < 300 || y >= 320) {
                EXPECT_LT(Brightness(shown), 8) << x << "," << y;
                continue;
            }
            // The cut part equals the whole text drawn 10 pixels to the left.
            EXPECT_TRUE(ColourNear(shown, FramePixel(f, x, y + 100), 3)) << x << "," << y;
            ink += Brightness(shown) > 128;
        }
    // Two blank pictures would also match, so some bright pixels are required.
    EXPECT_GT(ink, 20);
}

TEST_F(TextFrameEndToEnd, NumeralsFromDigitCGsAndAStripShowWithTheirSpacing) {
    const auto digits = Part(1, 100, 500);
    const auto strip = Part(2, 100, 600);
    auto& d = View(digits);
    // The number put into the name is the glyph code, so code 11 is looked up as num11.
    ASSERT_TRUE(d.SetNumeralCG("num%d", 1));
    ASSERT_TRUE(d.SetNumeralComma(true, 1));
    ASSERT_TRUE(d.SetNumeralCharSpace(3, 1));
    ASSERT_TRUE(d.SetNumeralValue(1234567, 1));
    auto* numeral = d.GetNumeralSprite(1);
    std::vector<int32_t> widths;
    for (int32_t code = 0; code < 12; ++code) widths.push_back(StripGlyphWidth(code));
    auto& s = View(strip);
    // A strip carries no glyph borders of its own; the widths, in code order, must be those it was
    // drawn with in SetUp.
    s.GetNumeralSprite(1)->SetCGNameWithWidths("strip", widths);
    ASSERT_TRUE(s.SetNumeralComma(true, 1));
    ASSERT_TRUE(s.SetNumeralCharSpace(3, 1));
    ASSERT_TRUE(s.SetNumeralValue(1234567, 1));
    const Frame f = Draw(16, "numerals");
    const std::vector<int32_t> codes = numeral->GetDigitCodes();
    // Code 11 is the comma, so the value reads 1,234,567. The loop below takes its positions from
    // this list.
    ASSERT_EQ(codes, (std::vector<int32_t>{1, 11, 2, 3, 4, 11, 5, 6, 7}));
    for (const int32_t top : {500, 600}) {
        int32_t x = 100;
        for (const int32_t code : codes) {
            // The first and last columns are sampled at mid-height, which pins both position and
            // width. Glyph 1 is 9 wide and covers 100 to 108; 110 is the middle of the gap, and
            // the next glyph starts at 112.
            EXPECT_TRUE(ColourNear(FramePixel(f, x, top + 8), GlyphColour(code))) << top << " " << code;
            EXPECT_TRUE(ColourNear(FramePixel(f, x + StripGlyphWidth(code) - 1, top + 8), GlyphColour(code)))
                << top << " " << code;
            // The spacing between glyphs shows the background.
            EXPECT_TRUE(ColourNear(FramePixel(f, x + StripGlyphWidth(code) + 1, top + 8), {0, 0, 0, 255})) << code;
            x += StripGlyphWidth(code) + 3;
        }
    }
    EXPECT_EQ(d.GetWidth(1), numeral->GetTotalWidth());
}

}  // namespace
}  // namespace spritestest
