// The sprite surface: CGs loaded with their margins kept or spread, padded
// to multiples of 4, cut to a part, mirrored and scaled; copy on write; the
// sizes and the dirty rectangle; and the rectangle operations with their
// clipping, colour rules and one-pixel lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cg/manager/cg_archive_budget.h"
#include "cg/sprites/sprite.h"
#include "cg/text/text_surface_cache.h"
#include "parts/sprites/parts_sprite_texts.h"
#include "parts/sprites/sprite_surface.h"
#include "sprites_fixture.h"

namespace spritestest {
namespace {

using partsengine::CSpriteSurface;
using Rgba = std::array<uint8_t, 4>;

// The pixel at (x, y) of a picture made for the test: it encodes its own
// position, so a shifted copy shows where it came from.
Rgba Marked(int32_t x, int32_t y) { return {uint8_t(x), uint8_t(y), 200, 255}; }

// Positions are stored in bytes, so they are distinct up to 256 pixels a side; the widest picture
// used here is 97. Alpha is 255 throughout, which lets a test tell picture pixels from transparent
// margins by alpha alone.
cgtools::SPixels MarkedPixels(int32_t width, int32_t height) { return MakePixels(width, height, Marked); }

// Gives each test the same four CGs and helpers that paint and read a surface. The helpers go
// through GetSurface and GetWritableSurface, so what they hold counts as a reference for copy on
// write while they hold it.
class SpriteSurfaceTest : public CSpritesFixture {
protected:
    void SetUp() override {
        CSpritesFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so this one has to
        // stop by itself before it starts CGs on a half-built fixture.
        if (HasFatalFailure()) return;
        // The numbers after the name are the canvas size, then the left, top, right and bottom
        // margins. They must add up with the picture: 3 + 95 + 2 = 100 and 1 + 47 + 2 = 50 for
        // margins, 1 + 97 + 0 = 98 for unpadded.
        StartCGs({
            {"margins", PaddedCG("margins", 100, 50, 3, 1, 2, 2, MarkedPixels(95, 47))},
            {"unpadded", PaddedCG("unpadded", 98, 40, 1, 0, 0, 0, MarkedPixels(97, 40))},
            {"marked.png", cgtools::WritePNG(MarkedPixels(40, 30))},
            {"ramp.png", cgtools::WritePNG(MakePixels(4, 2, [](int32_t x, int32_t y) -> Rgba {
                 // Red and alpha follow the column and green follows the row, so each of the eight
                 // pixels is unique after scaling. The last one, (3, 1), is {30, 101, 7, 181}.
                 return {uint8_t(10 * x), uint8_t(100 + y), 7, uint8_t(60 * x + y)};
             }))},
        });
    }

    // A w x h surface with colour and alpha, installed, its pixels by f.
    template <class F>
    static void Paint(CSpriteSurface& s, int32_t w, int32_t h, F f) {
        ASSERT_TRUE(s.CreateSurface(w, h, 0, 0, 0, 0));
        // The bytes are written straight into the surface's memory, past the clipping writers. The
        // reference ends with this function; if it were kept longer, the next write through the
        // sprite surface would find another holder and copy.
        const common::CInterfacePtr<ISurface> pixels = s.GetWritableSurface();
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const Rgba c = f(x, y);
                std::memcpy(pixels->GetPixelAddress(x, y), c.data(), 4);
            }
    }
    static Rgba At(CSpriteSurface& s, int32_t x, int32_t y) {
        // The surface is fetched again at each call because a write may have replaced it with a
        // copy; a pointer kept from before the write could show the old pixels.
        return PixelOf(s.GetSurface().Get(), x, y);
    }
    // The pixels of the surface whose colour bytes are (r, g, b), as a box.
    static common::CRect BoxOf(CSpriteSurface& s, Rgba colour) {
        const common::CInterfacePtr<ISurface> pixels = s.GetSurface();
        // The extremes start reversed, so the first match sets all four. A right edge still at -1
        // afterwards means that nothing matched, and the default rectangle is returned. Alpha
        // takes no part in the comparison.
        int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
        for (int32_t y = 0; y < pixels->GetHeight(); ++y)
            for (int32_t x = 0; x < pixels->GetWidth(); ++x) {
                const Rgba c = PixelOf(pixels.Get(), x, y);
                if (c[0] != colour[0] || c[1] != colour[1] || c[2] != colour[2]) continue;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        if (right < 0) return common::CRect();
        // Both extremes are inclusive, hence the + 1: columns 6 to 9 make a width of 4.
        return common::CRect(left, top, right - left + 1, bottom - top + 1);
    }
};

TEST_F(SpriteSurfaceTest, MarginsArePaddedToFourWhereTheyLeaveRoomAndKeptWhereNot) {
    // Kept for a sprite: 95 x 47 pixels padded to 96 x 48 out of the left
    // and top margins, so the pixels still show at canvas (3, 1).
    CSpriteSurface kept;
    ASSERT_TRUE(kept.LoadCG("margins", true));
    common::CInterfacePtr<ISurface> pixels = kept.GetSurface();
    EXPECT_EQ(pixels->GetWidth(), 96);
    EXPECT_EQ(pixels->GetHeight(), 48);
    // The added column and row lie at the left and the top, so the picture's first pixel moves to
    // (1, 1) and its last to (95, 47), and the new corner is transparent.
    EXPECT_EQ(PixelOf(pixels.Get(), 1, 1), Marked(0, 0));
    EXPECT_EQ(PixelOf(pixels.Get(), 95, 47), Marked(94, 46));
    EXPECT_EQ(PixelOf(pixels.Get(), 0, 0)[3], 0);
    // The padding is taken from the left and top margins, 3 - 1 = 2 and 1 - 1 = 0, while right and
    // bottom stay at 2. The sums must still give the canvas: 2 + 96 + 2 = 100 and 0 + 48 + 2 = 50.
    ICGInfo* info = kept.cgInfo.Get();
    EXPECT_EQ(info->GetLeftMargin(), 2);
    EXPECT_EQ(info->GetTopMargin(), 0);
    EXPECT_EQ(info->GetRightMargin(), 2);
    EXPECT_EQ(info->GetBottomMargin(), 2);
    EXPECT_EQ(kept.GetWidth(), 100);
    EXPECT_EQ(kept.GetHeight(), 50);
    EXPECT_TRUE(kept.HasCGMargins());

    // Spread for a pixel source: the whole canvas, margins transparent and
    // still recorded.
    CSpriteSurface spread;
    ASSERT_TRUE(spread.LoadCG("margins", false));
    pixels = spread.GetSurface();
    EXPECT_EQ(pixels->GetWidth(), 100);
    EXPECT_EQ(pixels->GetHeight(), 50);
    EXPECT_EQ(PixelOf(pixels.Get(), 3, 1), Marked(0, 0));
    EXPECT_EQ(PixelOf(pixels.Get(), 2, 1)[3], 0);
    // The recorded margins stay 3 and 2 although the pixels already include them, so code that
    // reads them here must not shift the picture a second time.
    EXPECT_EQ(spread.cgInfo->GetLeftMargin(), 3);
    EXPECT_EQ(spread.cgInfo->GetBottomMargin(), 2);

    // 97 wide in a 98 canvas: 100 would not fit, so the pixels stay as they are.
    CSpriteSurface unpadded;
    // Going from 97 to 100 columns needs 3 more, and the left margin has 1. The height of 40 is
    // already a multiple of 4, so only the width decides this case.
    ASSERT_TRUE(unpadded.LoadCG("unpadded", true));
    pixels = unpadded.GetSurface();
    EXPECT_EQ(pixels->GetWidth(), 97);
    EXPECT_EQ(pixels->GetHeight(), 40);
    EXPECT_EQ(unpadded.cgInfo->GetLeftMargin(), 1);
}

// The copy a CG with margins is shown through depends on the CG alone: the
// parts that show it show one copy, charged once to the CG's archive, and a
// part that writes writes on a copy of its own.
TEST_F(SpriteSurfaceTest, PartsShowingACGWithMarginsShareOneCopyAndWriteOnTheirOwn) {
    struct SCase {
        bool keepMargins;
        int32_t width, height;
        int32_t left, top;
        // Where the picture's first pixel lies in the copy.
        int32_t x, y;
    };
    // Both ways put the picture at canvas (3, 1). Padded, that is a margin of 2 plus column 1 and
    // a margin of 0 plus row 1; spread, the pixels start at the canvas origin, so the position in
    // the copy is (3, 1) itself.
    const SCase cases[] = {
        {true, 96, 48, 2, 0, 1, 1},
        {false, 100, 50, 3, 1, 3, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.keepMargins ? "padded" : "canvas");
        {
            // Alone it still writes on its own: the copy stays the CG's.
            CSpriteSurface alone;
            ASSERT_TRUE(alone.LoadCG("margins", c.keepMargins));
            // This surface is gone before the parts below load the CG. If its write had landed in
            // the CG's copy, they would find 9, 9, 9 where they expect the picture's first pixel.
            ASSERT_TRUE(alone.Fill(c.x, c.y, 1, 1, 9, 9, 9));
            EXPECT_EQ(At(alone, c.x, c.y), (Rgba{9, 9, 9, 255}));
        }
        std::vector<std::unique_ptr<CSpriteSurface>> parts;
        parts.push_back(std::make_unique<CSpriteSurface>());
        ASSERT_TRUE(parts[0]->LoadCG("margins", c.keepMargins));
        // This reference outlives the loads and the write below. It keeps the address valid for
        // comparison, and makes sure that a part writing later finds the surface held elsewhere.
        const common::CInterfacePtr<ISurface> shared = parts[0]->GetSurface();
        const std::shared_ptr<cgmanager::CArchivePictureLedger> ledger = cgmanager::LedgerOf(shared.Get());
        ASSERT_TRUE(ledger);
        // The charge is read after the first part has loaded, so it already contains the one copy.
        // The seven further loads must leave it exactly as it is.
        const uint64_t held = ledger->GetHeld();
        for (int32_t i = 1; i < 8; ++i) {
            parts.push_back(std::make_unique<CSpriteSurface>());
            ASSERT_TRUE(parts.back()->LoadCG("margins", c.keepMargins));
        }
        EXPECT_EQ(ledger->GetHeld(), held);
        for (const auto& part : parts) {
            EXPECT_EQ(part->GetSurface().Get(), shared.Get());
            EXPECT_EQ(shared->GetWidth(), c.width);
            EXPECT_EQ(shared->GetHeight(), c.height);
            EXPECT_EQ(part->cgInfo->GetLeftMargin(), c.left);
            EXPECT_EQ(part->cgInfo->GetTopMargin(), c.top);
            EXPECT_EQ(part->GetWidth(), 100);
            EXPECT_EQ(At(*part, c.x, c.y), Marked(0, 0));
            EXPECT_EQ(At(*part, c.x + 94, c.y + 46), Marked(94, 46));
        }
        // The write moves the first part to a surface of its own. The second part still shows the
        // old pixel, and a part loaded afterwards gets the shared copy again, not the written one.
        ASSERT_TRUE(parts[0]->Fill(c.x, c.y, 1, 1, 9, 9, 9));
        EXPECT_NE(parts[0]->GetSurface().Get(), shared.Get());
        EXPECT_EQ(At(*parts[0], c.x, c.y), (Rgba{9, 9, 9, 255}));
        EXPECT_EQ(At(*parts[1], c.x, c.y), Marked(0, 0));
        CSpriteSurface later;
        ASSERT_TRUE(later.LoadCG("margins", c.keepMargins));
        EXPECT_EQ(later.GetSurface().Get(), shared.Get());
        EXPECT_EQ(At(later, c.x, c.y), Marked(0, 0));
    }
}

TEST_F(SpriteSurfaceTest, LoadsFailCleanlyAndEmptyNamesRelease) {
    CSpriteSurface s;
    ASSERT_TRUE(s.LoadCG("marked", true));
    // The raw pointer takes no reference and serves only to compare addresses: a failed load must
    // leave the very same surface installed, not an equal one.
    ISurface* before = s.GetSurface().Get();
    EXPECT_FALSE(s.LoadCG("absent", true));
    EXPECT_EQ(TakeLog(), "ＣＧ读取失败【absent】\n");
    // Asked again at every frame, it is told once for each name.
    for (int frame = 0; frame < 10; ++frame) EXPECT_FALSE(s.LoadCG("absent", true));
    EXPECT_FALSE(s.LoadCG("absent2", true));
    // The log was emptied by the previous TakeLog, so this one text covers the ten repeated
    // failures as well as the new name. One line in it proves that the repeats were silent.
    EXPECT_EQ(TakeLog(), "ＣＧ读取失败【absent2】\n");
    EXPECT_EQ(s.GetSurface().Get(), before);
    EXPECT_FALSE(s.LoadCGForPart("absent", common::CRect(0, 0, 4, 4)));
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(s.GetSurface().Get(), before);

    // An empty name counts as success, unlike an unknown one, and drops what was loaded.
    // Afterwards the sizes are 0, both surface getters give invalid pointers and writes fail.
    EXPECT_TRUE(s.LoadCG("", true));
    EXPECT_FALSE(s.sprite);
    EXPECT_FALSE(s.cgInfo.IsValid());
    EXPECT_EQ(s.GetWidth(), 0);
    EXPECT_FALSE(s.GetSurface().IsValid());
    EXPECT_FALSE(s.GetWritableSurface().IsValid());
    EXPECT_FALSE(s.Fill(0, 0, 4, 4, 1, 2, 3));
}

TEST_F(SpriteSurfaceTest, TransformsMirrorAndAnUnknownModeFailsWithTheCGInstalled) {
    CSpriteSurface s;
    // Mode 1 mirrors left to right, so in the 40 wide picture column 0 shows column 39. Mode 2
    // mirrors top to bottom, so row 0 of 30 shows row 29.
    ASSERT_TRUE(s.LoadCGWithTransform("marked", 1));
    EXPECT_EQ(At(s, 0, 0), Marked(39, 0));
    EXPECT_EQ(At(s, 39, 29), Marked(0, 29));
    ASSERT_TRUE(s.LoadCGWithTransform("marked", 2));
    EXPECT_EQ(At(s, 0, 0), Marked(0, 29));
    for (const int32_t mode : {3, 4, -1}) {
        // The failure is not without effect. The CG is installed unmirrored before the mode is
        // refused: the mode 2 picture left from above would show row 29 - 6 = 23 at (5, 6), but
        // row 6 is found.
        EXPECT_FALSE(s.LoadCGWithTransform("marked", mode)) << mode;
        EXPECT_EQ(At(s, 5, 6), Marked(5, 6)) << mode;
        EXPECT_EQ(s.cgInfo->GetWidth(), 40);
    }
    EXPECT_TRUE(s.LoadCGWithTransform("", 1));
    EXPECT_FALSE(s.sprite);
}

TEST_F(SpriteSurfaceTest, PartialCGsCutTheCanvasWithItsMargins) {
    struct SCase {
        common::CRect clip;
        int32_t width, height;
        // Where the canvas pixel (3, 1), the picture's first, lands; -1: cut off.
        int32_t firstX, firstY;
        Rgba topLeftPixel;  // of the part, Marked or transparent
    };
    const Rgba clear{0, 0, 0, 0};
    // A picture pixel lands at its canvas position less the window's start: 3 - 2 = 1 for the
    // second window, 3 + 4 = 7 for the one that starts at -4. The window at (10, 10) begins with
    // picture pixel (10 - 3, 10 - 1) = (7, 9), and the one at (90, 40) has 100 - 90 = 10 columns
    // left.
    const SCase cases[] = {
        {common::CRect(0, 0, 0, 0), 100, 50, 3, 1, clear},         // no window: the whole canvas
        {common::CRect(2, 0, 10, 5), 10, 5, 1, 1, clear},          // from inside the left margin
        {common::CRect(10, 10, 20, 20), 20, 20, -1, -1, Marked(7, 9)},
        {common::CRect(90, 40, 50, 50), 10, 10, -1, -1, Marked(87, 39)},  // cut at the canvas's end
        {common::CRect(-4, 0, 10, 3), 10, 3, 7, 1, clear},         // before the canvas: a wider margin
        {common::CRect(100, 0, 5, 5), 100, 50, 3, 1, clear},       // starts past it: the whole canvas
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.clip.pos.x * 1000 + c.clip.pos.y);
        CSpriteSurface s;
        ASSERT_TRUE(s.LoadCGForPart("margins", c.clip));
        // A part keeps no CG record, so the sizes checked below are those of the cut window and
        // not of the CG's canvas.
        EXPECT_FALSE(s.cgInfo.IsValid());
        EXPECT_EQ(s.GetWidth(), c.width);
        EXPECT_EQ(s.GetHeight(), c.height);
        EXPECT_EQ(At(s, 0, 0), c.topLeftPixel);
        if (c.firstX >= 0) {
            EXPECT_EQ(At(s, c.firstX, c.firstY), Marked(0, 0));
        }
    }
    // A window of nothing but margin.
    CSpriteSurface empty;
    EXPECT_TRUE(empty.LoadCGForPart("margins", common::CRect(0, 0, 2, 1)));
    // The left margin is the canvas's less the window's start, whatever the
    // window's width.
    EXPECT_EQ(empty.GetWidth(), 3);
    EXPECT_EQ(empty.GetHeight(), 1);
    EXPECT_EQ(At(empty, 1, 0)[3], 0);
}

TEST_F(SpriteSurfaceTest, CopyOnWriteCopiesASharedSurfaceOnceAndKeepsItsCopy) {
    CSpriteSurface s;
    ASSERT_TRUE(s.LoadCG("marked", true));
    ISurface* cached = s.GetSurface().Get();
    // The manager's cache holds the CG too.
    ASSERT_EQ(cgmanager::LoadCG("marked").Get(), cached);
    // The reference returned here ends with the statement, and only the address is kept. If it
    // were stored as a pointer that owns, it would count as a holder, and the second call below
    // would copy again instead of returning the same surface.
    ISurface* copy = s.GetWritableSurface().Get();
    EXPECT_NE(copy, cached);
    EXPECT_EQ(s.GetSurface().Get(), copy);
    EXPECT_EQ(PixelOf(copy, 7, 8), Marked(7, 8));
    EXPECT_EQ(s.GetWritableSurface().Get(), copy);
    // A reader holding the surface makes the next writer copy again, and
    // keeps what it read.
    const common::CInterfacePtr<ISurface> held = s.GetSurface();
    ASSERT_TRUE(s.Fill(0, 0, 1, 1, 9, 9, 9));
    EXPECT_NE(s.GetSurface().Get(), held.Get());
    EXPECT_EQ(PixelOf(held.Get(), 0, 0), Marked(0, 0));
    EXPECT_EQ(PixelOf(cached, 0, 0), Marked(0, 0));
}

TEST_F(SpriteSurfaceTest, SizesComeFromTheAreaTheCanvasOrThePixels) {
    CSpriteSurface s;
    EXPECT_EQ(s.GetWidth(), 0);
    s.CreateSprite();
    EXPECT_EQ(s.GetWidth(), 0);
    // A sprite without pixels already makes this answer false, although the width is still 0, so
    // it cannot stand in for a check of the size.
    EXPECT_FALSE(s.IsSurfaceEmpty());
    ASSERT_TRUE(s.CreatePixelOnlySurface(12, 7));
    EXPECT_EQ(s.GetWidth(), 12);
    EXPECT_EQ(s.GetHeight(), 7);
    EXPECT_FALSE(s.HasAlphaMap());
    s.area = common::CRect(2, 3, 5, 4);
    // With the flag set the area's 5 x 4 goes before the 12 x 7 of the pixels. CreateSurface
    // clears the flag, or the new 8 x 8 surface would still report the old area.
    s.useArea = true;
    EXPECT_EQ(s.GetWidth(), 5);
    EXPECT_EQ(s.GetHeight(), 4);
    ASSERT_TRUE(s.CreateSurface(8, 8, 1, 2, 3, 4));
    EXPECT_FALSE(s.useArea);
    EXPECT_EQ(At(s, 7, 7), (Rgba{1, 2, 3, 4}));
    EXPECT_TRUE(s.HasAlphaMap());
    ASSERT_TRUE(s.LoadCG("margins", true));
    EXPECT_EQ(s.GetWidth(), 100);
    // A zero or negative extent is refused before anything is replaced: the CG loaded above is
    // still there, with pixels 96 wide under a canvas of 100.
    EXPECT_FALSE(s.CreateSurface(0, 5, 0, 0, 0, 0));
    EXPECT_FALSE(s.CreatePixelOnlySurface(5, -1));
    EXPECT_EQ(s.GetSurface()->GetWidth(), 96);
}

TEST_F(SpriteSurfaceTest, TheDirtyRectangleIsTheBoundsInsideTheSize) {
    CSpriteSurface s;
    ASSERT_TRUE(s.CreateSurface(4, 8, 0, 0, 0, 0));
    EXPECT_EQ(s.GetDirtyRect(), common::CRect());
    // Points are kept as they come and cut to the size only when the rectangle is read. These two
    // give columns 2 to 5 and rows 7 to 9, which on a 4 x 8 surface leaves columns 2 and 3 of row
    // 7. Dropping points outside the size at once would have lost both.
    s.ExtendDirtyBoundsPoint(5, 7);
    s.ExtendDirtyBoundsPoint(2, 9);
    EXPECT_EQ(s.GetDirtyRect(), common::CRect(2, 7, 2, 1));
    s.ExtendDirtyBoundsPoint(-3, -3);
    EXPECT_EQ(s.GetDirtyRect(), common::CRect(0, 0, 4, 8));
    CSpriteSurface outside;
    ASSERT_TRUE(outside.CreateSurface(4, 8, 0, 0, 0, 0));
    outside.ExtendDirtyBoundsPoint(6, 1);
    EXPECT_EQ(outside.GetDirtyRect(), common::CRect());
}

TEST_F(SpriteSurfaceTest, RectanglesClipToTheSizeAndNegativeExtentsCountBackwards) {
    struct SCase {
        common::CRect asked;
        bool result;
        common::CRect filled;
    };
    // A negative extent runs back from the position without including it: x = 10 with width -4
    // covers 6 to 9. The first of the two huge rectangles ends exactly at column 0 and so covers
    // nothing; in the second, position plus width exceeds 32 bits and must not wrap round into the
    // surface.
    const SCase cases[] = {
        {common::CRect(-5, -5, 10, 10), true, common::CRect(0, 0, 5, 5)},
        {common::CRect(10, 10, -4, 2), true, common::CRect(6, 10, 4, 2)},
        {common::CRect(95, 98, 10, -3), true, common::CRect(95, 95, 5, 3)},
        {common::CRect(100, 0, 5, 5), false, common::CRect()},
        {common::CRect(3, 3, 0, 5), false, common::CRect()},
        {common::CRect(-2147483647, 0, 2147483647, 4), false, common::CRect()},
        {common::CRect(2147483600, 0, 2147483647, 4), false, common::CRect()},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.asked.pos.x);
        CSpriteSurface s;
        ASSERT_TRUE(s.CreateSurface(100, 100, 0, 0, 0, 255));
        // The colour is clamped as well, 300 to 255 and -4 to 0, and that clamped colour is what
        // BoxOf searches for.
        EXPECT_EQ(s.Fill(c.asked.pos.x, c.asked.pos.y, c.asked.size.width, c.asked.size.height, 300, 20, -4),
                  c.result);
        EXPECT_EQ(BoxOf(s, {255, 20, 0, 0}), c.filled);
        EXPECT_EQ(At(s, 99, 99)[3], 255);
    }
}

TEST_F(SpriteSurfaceTest, WritesOnACanvasLargerThanItsPixelsStayInThePixels) {
    // A 100 x 50 canvas over 96 x 48 pixels: every write is cut to the pixels
    // (AddressSanitizer watches the surface's memory).
    CSpriteSurface s;
    ASSERT_TRUE(s.LoadCG("margins", true));
    ASSERT_EQ(s.GetWidth(), 100);
    const common::CInterfacePtr<ISurface> source = cgmanager::LoadCG("marked");
    EXPECT_TRUE(s.Fill(0, 0, 100, 50, 1, 2, 3));
    EXPECT_TRUE(s.FillAlpha(0, 0, 100, 50, 200));
    EXPECT_TRUE(s.BlendFill(0, 0, 100, 50, 1, 2, 3, 100));
    EXPECT_TRUE(s.FillWithAlpha(0, 0, 100, 50, 1, 2, 3, 4));
    EXPECT_TRUE(s.MultiplyAlpha(0, 0, 100, 50, 100));
    EXPECT_TRUE(s.Grayscale(0, 0, 100, 50));
    EXPECT_TRUE(s.InvertColors(0, 0, 100, 50));
    EXPECT_TRUE(s.AddColor(0, 0, 100, 50, 1, 1, 1));
    EXPECT_TRUE(s.MultiplyColor(0, 0, 100, 50, 200, 200, 200));
    EXPECT_TRUE(s.HorizontalBlur(0, 0, 100, 50, 3));
    EXPECT_TRUE(s.VerticalBlur(0, 0, 100, 50, 3));
    // The target reaches canvas (99, 49), two rows and four columns beyond the pixels, whose last
    // is (95, 47). The call still succeeds, as part of the rectangle can be written.
    EXPECT_TRUE(s.CopySurface(60, 20, source.Get(), 0, 0, 40, 30));
    EXPECT_TRUE(s.BlendSurface(60, 20, source.Get(), 0, 0, 40, 30));
    EXPECT_TRUE(s.DrawThinLine(0, 49, 99, 0, 5, 5, 5));
    // Column 99 lies wholly to the right of the pixels, so there is nothing to write, yet the
    // answer is true.
    EXPECT_TRUE(s.DrawThinLineAlpha(99, 49, 99, 0, 5));
    const common::CInterfacePtr<ISurface> pixels = s.GetSurface();
    EXPECT_EQ(pixels->GetWidth(), 96);
    EXPECT_EQ(pixels->GetHeight(), 48);
}

TEST_F(SpriteSurfaceTest, CopiesReadTheSourceFromItsOriginAndBlendsFromTheirPosition) {
    const common::CInterfacePtr<ISurface> source = cgmanager::LoadCG("marked");
    CSpriteSurface s;
    ASSERT_TRUE(s.CreateSurface(20, 10, 0, 0, 0, 0));
    // To (-3, 0), 10 wide: the source's first 7 columns at x = 0, whatever
    // the source position says.
    ASSERT_TRUE(s.CopySurface(-3, 0, source.Get(), 11, 12, 10, 2));
    EXPECT_EQ(At(s, 0, 0), Marked(0, 0));
    EXPECT_EQ(At(s, 6, 1), Marked(6, 1));
    EXPECT_EQ(At(s, 7, 0), (Rgba{0, 0, 0, 0}));
    // Past the source's end the copy stops.
    ASSERT_TRUE(s.CopySurface(0, 5, source.Get(), 0, 0, 20, 5));
    EXPECT_EQ(At(s, 19, 9), Marked(19, 4));
    CSpriteSurface blended;
    ASSERT_TRUE(blended.CreateSurface(4, 4, 0, 0, 0, 0));
    // Here the source position counts: from (38, 28) the 40 x 30 source has 2 x 2 pixels left, so
    // (2, 2) stays blank. An opaque source still loses a little to the shift: 39 * 255 >> 8 is 38.
    ASSERT_TRUE(blended.AlphaBlendSurface(0, 0, source.Get(), 38, 28, 4, 4));
    EXPECT_EQ(At(blended, 1, 1)[0], Marked(39, 29)[0] * 255 >> 8);
    EXPECT_EQ(At(blended, 1, 1)[3], 255);
    EXPECT_EQ(At(blended, 2, 2), (Rgba{0, 0, 0, 0}));
    EXPECT_FALSE(blended.CopySurface(0, 0, nullptr, 0, 0, 4, 4));
}

TEST_F(SpriteSurfaceTest, ColourOperationsFollowTheirArithmetic) {
    struct SCase {
        const char* name;
        Rgba before;
        std::function<bool(CSpriteSurface&)> op;
        Rgba after;
    };
    // Red turns to 76 and not 85, so grey is weighted and not a plain average. Products are
    // divided by 255 and cut off: 1 * 128 / 255 gives 0. An alpha factor above 255 is not clamped
    // but keeps the low byte, so 256 leaves 0 and 384 leaves 128, whereas sums stop at 255 and a
    // negative addend adds nothing.
    const SCase cases[] = {
        {"grey of red", {255, 0, 0, 9}, [](CSpriteSurface& s) { return s.Grayscale(0, 0, 2, 2); }, {76, 76, 76, 9}},
        {"grey of white", {255, 255, 255, 9}, [](CSpriteSurface& s) { return s.Grayscale(0, 0, 2, 2); },
         {255, 255, 255, 9}},
        {"invert", {255, 0, 100, 9}, [](CSpriteSurface& s) { return s.InvertColors(0, 0, 2, 2); }, {0, 255, 155, 9}},
        {"alpha 255 x 128", {1, 2, 3, 255}, [](CSpriteSurface& s) { return s.MultiplyAlpha(0, 0, 2, 2, 128); },
         {1, 2, 3, 128}},
        {"alpha 1 x 128", {1, 2, 3, 1}, [](CSpriteSurface& s) { return s.MultiplyAlpha(0, 0, 2, 2, 128); },
         {1, 2, 3, 0}},
        {"alpha x 256", {1, 2, 3, 255}, [](CSpriteSurface& s) { return s.MultiplyAlpha(0, 0, 2, 2, 256); },
         {1, 2, 3, 0}},
        {"alpha x 384", {1, 2, 3, 255}, [](CSpriteSurface& s) { return s.MultiplyAlpha(0, 0, 2, 2, 384); },
         {1, 2, 3, 128}},
        {"add clamped", {100, 100, 100, 9}, [](CSpriteSurface& s) { return s.AddColor(0, 0, 2, 2, 300, -1, 10); },
         {255, 100, 110, 9}},
        {"multiply", {255, 128, 0, 9}, [](CSpriteSurface& s) { return s.MultiplyColor(0, 0, 2, 2, 128, 255, 99); },
         {128, 128, 0, 9}},
        {"blend fill", {0, 0, 0, 9}, [](CSpriteSurface& s) { return s.BlendFill(0, 0, 2, 2, 255, 255, 255, 128); },
         {128, 128, 128, 9}},
        // An alpha outside 0..255 is taken as its bound, not as a row of a table.
        {"blend fill 300", {0, 0, 0, 9}, [](CSpriteSurface& s) { return s.BlendFill(0, 0, 2, 2, 10, 20, 30, 300); },
         {10, 20, 30, 9}},
        {"blend fill -5", {40, 50, 60, 9}, [](CSpriteSurface& s) { return s.BlendFill(0, 0, 2, 2, 10, 20, 30, -5); },
         {40, 50, 60, 9}},
        {"fill keeps alpha", {1, 2, 3, 9}, [](CSpriteSurface& s) { return s.Fill(0, 0, 2, 2, 7, 8, 9); },
         {7, 8, 9, 9}},
        {"fill alpha", {1, 2, 3, 9}, [](CSpriteSurface& s) { return s.FillAlpha(0, 0, 2, 2, 77); }, {1, 2, 3, 77}},
        {"fill with alpha clamped", {1, 2, 3, 9},
         [](CSpriteSurface& s) { return s.FillWithAlpha(0, 0, 2, 2, -7, 300, 5, 400); }, {0, 255, 5, 255}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSpriteSurface s;
        // The surface is 3 x 3 and each operation covers 2 x 2, so (1, 1) is the last pixel that
        // must change and (2, 2) lies just outside and must not.
        Paint(s, 3, 3, [&](int32_t, int32_t) { return c.before; });
        ASSERT_TRUE(c.op(s));
        EXPECT_EQ(At(s, 1, 1), c.after);
        EXPECT_EQ(At(s, 2, 2), c.before);
    }
}

TEST_F(SpriteSurfaceTest, BlursReadUnblurredNeighbours) {
    CSpriteSurface s;
    // One bright column (row) in the middle of a dark 9 x 9.
    Paint(s, 9, 9, [](int32_t x, int32_t) -> Rgba { return {uint8_t(x == 4 ? 90 : 0), 0, 0, 255}; });
    // Radius 1 averages three pixels, 90 / 3 = 30 at columns 3 to 5. If the pass read its own
    // results, column 4 would become (30 + 90 + 0) / 3 = 40.
    ASSERT_TRUE(s.HorizontalBlur(0, 0, 9, 9, 1));
    EXPECT_EQ(At(s, 3, 0)[0], 30);
    EXPECT_EQ(At(s, 4, 0)[0], 30);
    EXPECT_EQ(At(s, 5, 8)[0], 30);
    EXPECT_EQ(At(s, 2, 0)[0], 0);
    Paint(s, 9, 9, [](int32_t, int32_t y) -> Rgba { return {0, uint8_t(y == 4 ? 90 : 0), 0, 255}; });
    ASSERT_TRUE(s.VerticalBlur(0, 0, 9, 9, 1));
    EXPECT_EQ(At(s, 0, 3)[1], 30);
    EXPECT_EQ(At(s, 0, 6)[1], 0);
    // A rectangle inside the surface reads its own pixels only, in place:
    // the bright column at 1 lies left of it, the one at 4 inside.
    Paint(s, 9, 9, [](int32_t x, int32_t) -> Rgba { return {uint8_t(x == 1 || x == 4 ? 90 : 0), 0, 0, 255}; });
    // The rectangle covers columns 2 to 6 and rows 3 to 6. Reading column 1 would give 30 at
    // column 2 instead of 0. Row 2 and column 1 lie outside and keep their 90.
    ASSERT_TRUE(s.HorizontalBlur(2, 3, 5, 4, 1));
    EXPECT_EQ(At(s, 2, 3)[0], 0);
    EXPECT_EQ(At(s, 3, 6)[0], 30);
    EXPECT_EQ(At(s, 5, 3)[0], 30);
    EXPECT_EQ(At(s, 4, 2)[0], 90);
    EXPECT_EQ(At(s, 1, 3)[0], 90);
}

TEST_F(SpriteSurfaceTest, ThinLinesStepAlongTheLongerAxisInFixedPoint) {
    struct SCase {
        int32_t x1, y1, x2, y2;
        std::vector<std::pair<int32_t, int32_t>> pixels;
    };
    // The minor coordinate is the sum of the steps shifted down by 8 bits: 85 * 3 = 255 is still
    // row 0, 85 * 4 = 340 is row 1, and 85 * 9 = 765 is row 2, so the line ends at (9, 2) and not
    // at the (9, 3) asked for. Swapped ends must give the same pixels. In the steep case the step
    // is 2 * 256 / 4 = 128 for each row.
    const SCase cases[] = {
        // 3 x 256 / 9 = 85 a step.
        {0, 0, 9, 3, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}, {7, 2}, {8, 2}, {9, 2}}},
        {9, 3, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}, {7, 2}, {8, 2}, {9, 2}}},
        {2, 5, 2, 2, {{2, 2}, {2, 3}, {2, 4}, {2, 5}}},
        {4, 1, 1, 1, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {0, 0, 2, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        // Clipped to the surface: from x = -5 the line enters at (0, 5).
        {-5, 0, 5, 10, {{0, 5}, {1, 6}, {2, 7}, {3, 8}, {4, 9}}},
        // Wholly outside: nothing, and still true.
        {-9, 0, -1, 9, {}},
        // Far outside, where 32-bit products would wrap.
        {-2000000000, 5, 2000000000, 5, {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5},
                                          {9, 5}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " " + std::to_string(c.x2) + "," +
                     std::to_string(c.y2));
        CSpriteSurface s;
        ASSERT_TRUE(s.CreateSurface(10, 10, 0, 0, 0, 0));
        ASSERT_TRUE(s.DrawThinLine(c.x1, c.y1, c.x2, c.y2, 250, 300, -1));
        std::vector<std::pair<int32_t, int32_t>> drawn;
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 10; ++x)
                if (At(s, x, y)[0] == 250) drawn.emplace_back(x, y);
        // The scan finds pixels row by row while the lists follow the line, so both are sorted
        // before they are compared.
        std::sort(drawn.begin(), drawn.end());
        auto expected = c.pixels;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(drawn, expected);
        if (!drawn.empty()) {
            EXPECT_EQ(At(s, drawn[0].first, drawn[0].second), (Rgba{250, 255, 0, 0}));
        }
    }
    CSpriteSurface alpha;
    ASSERT_TRUE(alpha.CreateSurface(4, 4, 1, 1, 1, 0));
    ASSERT_TRUE(alpha.DrawThinLineAlpha(0, 2, 3, 2, 99));
    EXPECT_EQ(At(alpha, 3, 2), (Rgba{1, 1, 1, 99}));
    CSpriteSurface colourOnly;
    ASSERT_TRUE(colourOnly.CreatePixelOnlySurface(4, 4));
    // Without an alpha map the line counts as drawn but writes nothing, while a sprite surface
    // with no pixels at all, below, fails.
    EXPECT_TRUE(colourOnly.DrawThinLineAlpha(0, 2, 3, 2, 99));
    EXPECT_EQ(At(colourOnly, 3, 2)[3], 0);
    CSpriteSurface none;
    EXPECT_FALSE(none.DrawThinLine(0, 0, 1, 1, 1, 1, 1));
    int32_t x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    // ClipLine has three answers: -1 without a surface, and 1 or 0 for a line that does or does
    // not cross it.
    EXPECT_EQ(none.ClipLine(x1, y1, x2, y2), -1);
}

TEST_F(SpriteSurfaceTest, ScaledCopiesReplaceTheSurfaceAndKeepTheRecord) {
    CSpriteSurface s;
    ASSERT_TRUE(s.LoadCG("ramp", true));
    ASSERT_TRUE(s.ScaleSurfaceNearest(8, 4));
    EXPECT_EQ(s.GetSurface()->GetWidth(), 8);
    // Doubling turns each source pixel into a 2 x 2 block: (7, 3) and (6, 2) both halve to (3, 1),
    // the last pixel of the ramp.
    EXPECT_EQ(At(s, 7, 3), (Rgba{30, 101, 7, 181}));
    EXPECT_EQ(At(s, 6, 2), (Rgba{30, 101, 7, 181}));
    // The canvas is still the CG's.
    EXPECT_EQ(s.GetWidth(), 4);
    ASSERT_TRUE(s.ResizeSurface(2, 1));
    EXPECT_EQ(s.GetSurface()->GetWidth(), 2);
    EXPECT_FALSE(s.ResizeSurface(0, 3));
    EXPECT_FALSE(s.ScaleSurfaceNearest(3, 0));
    CSpriteSurface none;
    EXPECT_FALSE(none.ResizeSurface(3, 3));
}

TEST_F(SpriteSurfaceTest, TheGraphLessSurfaceStillInstallsItsBlankSurfaces) {
    // The graph goes before the surface is made, so the surface finds none. Creating and filling
    // still answer true, but the fill colour of 9 is not applied and the mirrored CG comes out
    // blank. A true result therefore does not prove that pixels were drawn.
    graph::DestroyGraph();
    CSpriteSurface s;
    EXPECT_FALSE(s.graph.IsValid());
    ASSERT_TRUE(s.CreateSurface(3, 3, 9, 9, 9, 9));
    EXPECT_EQ(At(s, 1, 1), (Rgba{0, 0, 0, 0}));
    EXPECT_TRUE(s.Fill(0, 0, 3, 3, 5, 5, 5));
    EXPECT_TRUE(s.Grayscale(0, 0, 3, 3));
    ASSERT_TRUE(s.LoadCGWithTransform("ramp", 1));
    EXPECT_EQ(At(s, 0, 0), (Rgba{0, 0, 0, 0}));
    ASSERT_TRUE(graph::CreateGraph());
}

}  // namespace
}  // namespace spritestest

namespace spritestest {
namespace {

using SpriteSurfaceLines = CSpritesFixture;

TEST_F(SpriteSurfaceLines, ClipLineComputesFarEndpointsWithoutOverflow) {
    partsengine::CSpriteSurface s;
    ASSERT_TRUE(s.CreateSurface(100, 50, 0, 0, 0, 255));
    struct SCase {
        int32_t in[4];
        int32_t result;
        int32_t out[4];
    };
    // The first line is 4000000000 wide, more than 32 bits hold. Column 0 is its middle, so y is
    // 60 / 2 = 30, and it stays 30 up to column 99. The third line lies wholly to the left: the
    // answer is 0 and the ends must come back unchanged.
    const SCase cases[] = {
        {{-2000000000, 0, 2000000000, 60}, 1, {0, 30, 99, 30}},
        {{10, -2000000000, 10, 2000000000}, 1, {10, 0, 10, 49}},
        {{-5, -5, -1, 70}, 0, {-5, -5, -1, 70}},
        {{0, 0, 99, 49}, 1, {0, 0, 99, 49}},
    };
    for (const SCase& c : cases) {
        int32_t x1 = c.in[0], y1 = c.in[1], x2 = c.in[2], y2 = c.in[3];
        EXPECT_EQ(s.ClipLine(x1, y1, x2, y2), c.result) << c.in[0] << "," << c.in[1];
        EXPECT_EQ((std::array<int32_t, 4>{x1, y1, x2, y2}), (std::array<int32_t, 4>{c.out[0], c.out[1], c.out[2], c.out[3]}))
            << c.in[0] << "," << c.in[1];
    }
}

TEST_F(SpriteSurfaceLines, JoinedDashPiecesKeepOnlyTheirOuterInsets) {
    system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
    ASSERT_TRUE(textsurface::CreateTextSurfaceManager());
    ASSERT_TRUE(textsurface::LoadFontPack());
    textsurface::CTextSurfaceProperty property(256, 32, 255, 255, 255, 0.0f, 0.0f, 0, 0, 0);
    // Whether column x of the surface has an opaque pixel.
    const auto inked = [](partsengine::CSpriteSurface& s, int32_t x) {
        const common::CInterfacePtr<ISurface> pixels = s.GetSurface();
        for (int32_t y = 0; y < pixels->GetHeight(); ++y)
            if (PixelOf(pixels.Get(), x, y)[3] > 128) return true;
        return false;
    };
    partsengine::CSpriteSurface whole, left, middle, right;
    // The text property is set on each surface before any piece is created, so all four dashes are
    // drawn with the same settings and differ only in their insets.
    for (partsengine::CSpriteSurface* s : {&whole, &left, &middle, &right}) s->textProperty = property;
    ASSERT_TRUE(whole.CreateDashSurface(64, 32));
    ASSERT_TRUE(left.CreateDashLeftPiece(64, 32));
    ASSERT_TRUE(middle.CreateDashMiddlePiece(64, 32));
    ASSERT_TRUE(right.CreateDashRightPiece(64, 32));
    EXPECT_FALSE(inked(whole, 0));
    EXPECT_FALSE(inked(whole, 63));
    EXPECT_TRUE(inked(whole, 32));
    // Laid side by side, the pieces must form one unbroken dash: column 63 of the left piece meets
    // column 0 of the middle one, so both carry ink. Only the two outer ends stay blank, as in the
    // whole dash.
    EXPECT_FALSE(inked(left, 0));
    EXPECT_TRUE(inked(left, 63));
    EXPECT_TRUE(inked(middle, 0));
    EXPECT_TRUE(inked(middle, 63));
    EXPECT_TRUE(inked(right, 0));
    EXPECT_FALSE(inked(right, 63));
    for (partsengine::CSpriteSurface* s : {&left, &middle, &right}) {
        EXPECT_EQ(s->GetWidth(), 64);
        EXPECT_FALSE(s->CreateDashLeftPiece(0, 32));
    }
    EXPECT_FALSE(whole.CreateDashSurface(64, 0));
    // The surfaces are locals and would be destroyed only after the manager at the end of the
    // test, so they are released by hand first.
    whole.Release();
    left.Release();
    middle.Release();
    right.Release();
    textsurface::DestroyTextSurfaceManager();
}

}  // namespace
}  // namespace spritestest
