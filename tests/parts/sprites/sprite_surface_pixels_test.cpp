// The sprite surface's pixel writers, the colour-mode callbacks and its
// coverage map: clamping, bounds, alpha only with an alpha map, and what
// the map's apply writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "parts/sprites/sprite_surface.h"
#include "sprites_fixture.h"

namespace spritestest {
namespace {

using partsengine::CSpriteSurface;
using Rgba = std::array<uint8_t, 4>;
using SpriteSurfacePixelsTest = CSpritesFixture;

TEST_F(SpriteSurfacePixelsTest, WritersClampAndGrowTheBoundsInsideTheSurfaceOnly) {
    CSpriteSurface surface;
    EXPECT_FALSE(surface.PutPixel(0, 0, 1, 2, 3));
    ASSERT_TRUE(surface.CreateSurface(8, 6, 0, 0, 0, 0));
    EXPECT_FALSE(surface.PutPixel(8, 0, 1, 2, 3));
    EXPECT_FALSE(surface.PutAlpha(0, -1, 9));
    EXPECT_EQ(surface.GetDirtyRect().size.width, 0);
    EXPECT_TRUE(surface.PutPixel(2, 1, 300, -5, 128));
    EXPECT_EQ(PixelOf(surface.GetSurface().Get(), 2, 1), (Rgba{255, 0, 128, 0}));
    EXPECT_TRUE(surface.PutAlpha(3, 4, 999));
    EXPECT_TRUE(surface.PutPixelWithAlpha(5, 2, 1, 2, 3, -7));
    EXPECT_EQ(PixelOf(surface.GetSurface().Get(), 3, 4), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(PixelOf(surface.GetSurface().Get(), 5, 2), (Rgba{1, 2, 3, 0}));
    EXPECT_EQ(surface.GetDirtyRect(), common::CRect(2, 1, 4, 4));

    // Without an alpha map the alpha writer succeeds and writes nothing.
    CSpriteSurface plain;
    ASSERT_TRUE(plain.CreatePixelOnlySurface(4, 4));
    const Rgba before = PixelOf(plain.GetSurface().Get(), 1, 1);
    EXPECT_TRUE(plain.PutAlpha(1, 1, 99));
    EXPECT_EQ(PixelOf(plain.GetSurface().Get(), 1, 1), before);
    EXPECT_EQ(plain.GetDirtyRect().size.width, 0);
}

TEST_F(SpriteSurfacePixelsTest, CallbacksScaleByCoverage) {
    CSpriteSurface surface;
    ASSERT_TRUE(surface.CreateSurface(4, 4, 0, 0, 0, 0));
    partsengine::MakeColourModeCallback(1, &surface, 255, 255, 255, 0)(0, 0, 128);
    partsengine::MakeColourModeCallback(3, &surface, 10, 20, 30, 200)(1, 0, 128);
    partsengine::MakeColourModeCallback(2, &surface, 0, 0, 0, 200)(2, 0, 255);
    EXPECT_EQ(PixelOf(surface.GetSurface().Get(), 0, 0), (Rgba{128, 128, 128, 0}));
    EXPECT_EQ(PixelOf(surface.GetSurface().Get(), 1, 0), (Rgba{10, 20, 30, 100}));
    EXPECT_EQ(PixelOf(surface.GetSurface().Get(), 2, 0), (Rgba{0, 0, 0, 200}));
    EXPECT_FALSE(partsengine::MakeColourModeCallback(5, &surface, 0, 0, 0, 0));
}

TEST_F(SpriteSurfacePixelsTest, TheCoverageMapWritesOnlyTouchedCellsInTheMode) {
    CSpriteSurface surface;
    EXPECT_FALSE(surface.CreateCoverageMap());
    ASSERT_TRUE(surface.CreateSurface(6, 4, 50, 60, 70, 80));
    ASSERT_TRUE(surface.CreateCoverageMap());
    surface.GetCoverageMap().Put(1, 1, 255);
    surface.GetCoverageMap().Put(2, 1, 0);
    surface.GetCoverageMap().Put(3, 2, 51);
    EXPECT_FALSE(surface.ApplyCoverage(4, 255, 255, 255, 255));
    ASSERT_TRUE(surface.ApplyCoverage(1, 300, 100, 0, 0));
    ISurface* s = surface.GetSurface().Get();
    EXPECT_EQ(PixelOf(s, 1, 1), (Rgba{255, 100, 0, 80}));
    EXPECT_EQ(PixelOf(s, 2, 1), (Rgba{0, 0, 0, 80}));
    EXPECT_EQ(PixelOf(s, 3, 2), (Rgba{51, 20, 0, 80}));
    EXPECT_EQ(PixelOf(s, 0, 0), (Rgba{50, 60, 70, 80}));
    EXPECT_EQ(surface.GetDirtyRect(), common::CRect(1, 1, 3, 2));
    ASSERT_TRUE(surface.ApplyCoverage(2, 0, 0, 0, 255));
    EXPECT_EQ(PixelOf(surface.GetSurface().Get(), 3, 2), (Rgba{51, 20, 0, 51}));
    ASSERT_TRUE(surface.ApplyCoverage(3, 9, 8, 7, 100));
    EXPECT_EQ(PixelOf(surface.GetSurface().Get(), 3, 2), (Rgba{9, 8, 7, 20}));

    // Without an alpha map: mode 3 is mode 1, mode 2 writes nothing.
    CSpriteSurface plain;
    ASSERT_TRUE(plain.CreatePixelOnlySurface(4, 4));
    ASSERT_TRUE(plain.CreateCoverageMap());
    plain.GetCoverageMap().Put(1, 1, 51);
    const Rgba before = PixelOf(plain.GetSurface().Get(), 1, 1);
    ASSERT_TRUE(plain.ApplyCoverage(2, 0, 0, 0, 255));
    EXPECT_EQ(PixelOf(plain.GetSurface().Get(), 1, 1), before);
    ASSERT_TRUE(plain.ApplyCoverage(3, 255, 255, 255, 255));
    const Rgba after = PixelOf(plain.GetSurface().Get(), 1, 1);
    EXPECT_EQ(after[0], 51);
    EXPECT_EQ(after[3], before[3]);
    // An empty map applies nothing and fails.
    plain.GetCoverageMap().Clear();
    EXPECT_FALSE(plain.ApplyCoverage(1, 1, 1, 1, 1));
}

// A shape's writes take the writable surface once, at the first pixel; a
// surface someone else holds is still copied before that write and never
// written under the holder, and the scope's own reference is no holder.
// The alpha faded across columns in one walk over the rows must leave the
// pixels and the answer that MultiplyAlpha column by column gives, wherever
// the band lies: inside, over the right edge, from the left of the surface,
// empty or reversed, and with a surface held elsewhere (copied to write on).
TEST_F(SpriteSurfacePixelsTest, AlphaFadedAcrossColumnsEqualsColumnByColumn) {
    const struct {
        int32_t x, y, w, h, from, to;
        bool shared;
    } rows[] = {
        {2, 1, 20, 9, 0, 255, false},  {0, 0, 24, 12, 255, 0, false}, {15, 3, 40, 4, 30, 200, false},
        {-3, 0, 10, 12, 0, 255, false}, {5, 5, 0, 3, 0, 255, false},   {5, 5, -4, 3, 0, 255, false},
        {4, -2, 6, 30, 100, 300, false}, {1, 2, 2000000000, 5, 0, 255, false}, {3, 1, 12, 8, 255, 10, true},
    };
    const auto make = [](CSpriteSurface& s) {
        EXPECT_TRUE(s.CreateSurface(24, 12, 10, 20, 30, 0));
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 24; ++x) EXPECT_TRUE(s.PutAlpha(x, y, 100 + x * 6 + y));
    };
    for (const auto& r : rows) {
        CSpriteSurface across, columns;
        make(across);
        make(columns);
        common::CInterfacePtr<ISurface> holder;
        if (r.shared) holder = across.GetSurface();
        int64_t done = 0;
        for (; done < r.w; ++done)
            if (!columns.MultiplyAlpha(int32_t(r.x + done), r.y, 1, r.h,
                                       int32_t(r.from + done * (int64_t(r.to) - r.from) / r.w)))
                break;
        EXPECT_EQ(across.MultiplyAlphaAcross(r.x, r.y, r.w, r.h, r.from, r.to), std::max<int64_t>(done, 0)) << r.x;
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 24; ++x)
                ASSERT_EQ(PixelOf(across.GetSurface().Get(), x, y), PixelOf(columns.GetSurface().Get(), x, y))
                    << r.x << "," << r.w << " at " << x << "," << y;
        if (r.shared) {
            // The held surface is left as it was.
            EXPECT_EQ(PixelOf(holder.Get(), 5, 3)[3], 100 + 5 * 6 + 3);
        }
    }
}

TEST_F(SpriteSurfacePixelsTest, AShapeScopeCopiesASharedSurfaceOnceAndFollowsTheSpritesSurface) {
    CSpriteSurface surface;
    ASSERT_TRUE(surface.CreateSurface(8, 6, 0, 0, 0, 0));
    const common::CInterfacePtr<ISurface> holder = surface.GetSurface();
    common::CInterfacePtr<ISurface> second;
    ISurface* copy = nullptr;
    {
        const CSpriteSurface::CShapeWrites writes(surface);
        // Off the size nothing is taken, so nothing is copied.
        EXPECT_FALSE(surface.PutPixel(8, 0, 1, 2, 3));
        EXPECT_EQ(surface.GetSurface().Get(), holder.Get());
        EXPECT_TRUE(surface.PutPixel(1, 1, 10, 20, 30));
        copy = surface.GetSurface().Get();
        EXPECT_NE(copy, holder.Get());
        {
            const CSpriteSurface::CShapeWrites nested(surface);
            EXPECT_TRUE(surface.PutPixelWithAlpha(2, 1, 1, 2, 3, 4));
            EXPECT_TRUE(surface.PutAlpha(3, 1, 300));
        }
        EXPECT_EQ(surface.GetWritableSurface().Get(), copy);
        EXPECT_TRUE(surface.FillAlpha(0, 0, 1, 1, 9));
        EXPECT_EQ(surface.GetSurface().Get(), copy);
        // Held by someone else in the middle of the shape: the next
        // rectangle write copies, and the pixels follow the new surface.
        second = surface.GetSurface();
        EXPECT_TRUE(surface.FillAlpha(7, 5, 1, 1, 9));
        EXPECT_NE(surface.GetSurface().Get(), copy);
        EXPECT_TRUE(surface.PutPixel(4, 1, 40, 50, 60));
        EXPECT_FALSE(surface.PutPixel(0, 6, 1, 1, 1));
    }
    ISurface* now = surface.GetSurface().Get();
    EXPECT_EQ(PixelOf(holder.Get(), 1, 1), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(PixelOf(now, 1, 1), (Rgba{10, 20, 30, 0}));
    EXPECT_EQ(PixelOf(now, 2, 1), (Rgba{1, 2, 3, 4}));
    EXPECT_EQ(PixelOf(now, 3, 1), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(PixelOf(now, 4, 1), (Rgba{40, 50, 60, 0}));
    EXPECT_EQ(PixelOf(second.Get(), 4, 1), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(PixelOf(second.Get(), 7, 5), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(PixelOf(now, 7, 5), (Rgba{0, 0, 0, 9}));
    EXPECT_EQ(surface.GetDirtyRect(), common::CRect(1, 1, 4, 1));

    // Once the scope has closed, a new holder makes the next write copy.
    const common::CInterfacePtr<ISurface> later = surface.GetSurface();
    EXPECT_TRUE(surface.PutPixel(5, 5, 1, 1, 1));
    EXPECT_NE(surface.GetSurface().Get(), later.Get());
    EXPECT_EQ(PixelOf(later.Get(), 5, 5), (Rgba{0, 0, 0, 0}));
}

}  // namespace
}  // namespace spritestest
