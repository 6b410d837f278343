// Atlas pages: which surfaces a page takes and where, the free rectangles it
// keeps, shrinking, texture-coordinate transforms and the composed picture;
// and the pages of a set.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"
#include "scene3d/draw/texture_atlas.h"

namespace {

using common::CRect;
using varrowengine::CTextureAtlas;
using varrowengine::CTextureAtlasSet;

// Surfaces of any format, filled with one colour.
class AtlasTest : public ::testing::Test {
protected:
    AtlasTest() {
        // The factory has to be created before it can be fetched into m_factory.
        surfacefactory::CreateSurfaceFactory();
        m_factory = surfacefactory::GetSurfaceFactory();
    }
    // This body runs before the members are destroyed, so the fixture still holds its surfaces and
    // its factory pointer during the call.
    ~AtlasTest() override { surfacefactory::DestroySurfaceFactory(); }

    // Returns a plain pointer that stays valid for the whole test because m_surfaces holds the
    // surface. With both flags false it would still make an alpha surface, so a surface with
    // neither needs AtlasOddSurface.
    ISurface* Make(int32_t w, int32_t h, bool pixels = true, bool alpha = true, uint8_t fill = 0) {
        ISurface* s = pixels && alpha ? m_factory->CreateSurface(w, h, 32)
                      : pixels        ? m_factory->CreatePixelSurface(w, h, 32)
                                      : m_factory->CreateAlphaSurface(w, h);
        // Filled row by row through GetPixelAddress, so the rows need not lie next to each other
        // in memory. Every format is written with four bytes per pixel, and the fill value goes
        // into all four.
        for (int32_t y = 0; y < h; ++y) std::memset(s->GetPixelAddress(0, y), fill, size_t(w) * 4);
        m_surfaces.emplace_back(s);
        return s;
    }

    common::CInterfacePtr<ISurfaceFactory> m_factory;
    std::vector<common::CInterfacePtr<ISurface>> m_surfaces;
};

// A surface that claims neither colour nor alpha, or an empty size: the
// factory makes neither.
class AtlasOddSurface final : public common::SuicideRefCounter<ISurface> {
public:
    AtlasOddSurface(int32_t w, int32_t h) : m_width(w), m_height(h) {}
    // There is no memory behind this surface, so code given one can rely only on its size and
    // flags.
    uint8_t* GetPixelAddress(int32_t, int32_t) override { return nullptr; }
    uint8_t* GetExtraPlaneAddress(int32_t, int32_t) override { return nullptr; }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    int32_t GetBitsPerPixel() override { return 32; }
    int32_t GetPitch() override { return 0; }
    int32_t GetExtraPlanePitch() override { return 0; }
    bool HasPixels() override { return false; }
    bool HasAlpha() override { return false; }

private:
    int32_t m_width, m_height;
};

// Compares in order, so the tests also fix the sequence in which free rectangles are kept and
// searched. A failed size check leaves only this helper, before the loop could read past the
// shorter list; the calling test goes on.
void ExpectFreeRects(const CTextureAtlas& atlas, const std::vector<CRect>& expected) {
    const auto& actual = atlas.GetFreeRects();
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].pos.x, expected[i].pos.x) << "free rect " << i;
        EXPECT_EQ(actual[i].pos.y, expected[i].pos.y) << "free rect " << i;
        EXPECT_EQ(actual[i].size.width, expected[i].size.width) << "free rect " << i;
        EXPECT_EQ(actual[i].size.height, expected[i].size.height) << "free rect " << i;
    }
}

// The placement is the cell given to the surface, which can be larger than the surface itself: one
// of 30 x 20 may get 32 x 32.
void ExpectPlacement(const CTextureAtlas& atlas, size_t entry, const CRect& expected) {
    ASSERT_LT(entry, atlas.GetEntryCount());
    const CRect& r = atlas.GetEntries()[entry].placement;
    EXPECT_EQ(r.pos.x, expected.pos.x) << "entry " << entry;
    EXPECT_EQ(r.pos.y, expected.pos.y) << "entry " << entry;
    EXPECT_EQ(r.size.width, expected.size.width) << "entry " << entry;
    EXPECT_EQ(r.size.height, expected.size.height) << "entry " << entry;
}

TEST_F(AtlasTest, HalfAPageIsTheLargestSurfaceItTakes) {
    CTextureAtlas atlas(common::CSize(256, 256));
    // Half of 256 is 128, and the limit holds for each side on its own: 129 is refused as a width
    // here and as a height below.
    EXPECT_FALSE(atlas.Add(Make(129, 64)));
    EXPECT_FALSE(atlas.Add(Make(64, 129)));
    // A refused surface must leave the page unsplit.
    ExpectFreeRects(atlas, {{0, 0, 256, 256}});
    ASSERT_TRUE(atlas.Add(Make(128, 128)));
    ExpectPlacement(atlas, 0, {0, 0, 128, 128});
    // The three quarters left over are kept in the order right, below, diagonal.
    ExpectFreeRects(atlas, {{128, 0, 128, 128}, {0, 128, 128, 128}, {128, 128, 128, 128}});
}

TEST_F(AtlasTest, SmallSurfacesQuarterTheSmallestFreeRectangle) {
    CTextureAtlas atlas(common::CSize(256, 256));
    ASSERT_TRUE(atlas.Add(Make(32, 32)));
    ExpectPlacement(atlas, 0, {0, 0, 32, 32});
    // The page is quartered three times, 256 to 128 to 64 to 32, and each split appends three
    // rectangles, which makes nine from the largest to the smallest.
    ExpectFreeRects(atlas, {{128, 0, 128, 128}, {0, 128, 128, 128}, {128, 128, 128, 128},
                            {64, 0, 64, 64}, {0, 64, 64, 64}, {64, 64, 64, 64},
                            {32, 0, 32, 32}, {0, 32, 32, 32}, {32, 32, 32, 32}});

    // The first 32 x 32 rectangle fits exactly: nothing is split.
    ASSERT_TRUE(atlas.Add(Make(30, 20)));
    // Quartering 32 x 32 would give 16 x 16, too small for 30 x 20, so the surface takes the whole
    // cell. Of the equally small rectangles the first in the list wins.
    ExpectPlacement(atlas, 1, {32, 0, 32, 32});
    // 64 x 64 goes into the first 64 rectangle, not into a larger one before it.
    ASSERT_TRUE(atlas.Add(Make(64, 64)));
    ExpectPlacement(atlas, 2, {64, 0, 64, 64});
    // 16 x 16 takes the lower 32 rectangle and splits it once.
    ASSERT_TRUE(atlas.Add(Make(16, 16)));
    ExpectPlacement(atlas, 3, {0, 32, 16, 16});
    // Three rectangles have been used up since the last check and one split has added three, so
    // there are nine again. The new 16 x 16 ones stand at the end.
    ExpectFreeRects(atlas, {{128, 0, 128, 128}, {0, 128, 128, 128}, {128, 128, 128, 128},
                            {0, 64, 64, 64}, {64, 64, 64, 64}, {32, 32, 32, 32},
                            {16, 32, 16, 16}, {0, 48, 16, 16}, {16, 48, 16, 16}});
}

TEST_F(AtlasTest, RefusesDuplicatesOtherFormatsAndEmptySurfaces) {
    CTextureAtlas atlas(common::CSize(256, 256));
    ISurface* first = Make(16, 16, true, true);
    ASSERT_TRUE(atlas.Add(first));
    EXPECT_TRUE(atlas.ContainsTexture(first));
    // A duplicate means the same surface object. Another surface of equal size and content is
    // accepted, as the last Add to colourOnly shows.
    EXPECT_FALSE(atlas.Add(first));
    EXPECT_FALSE(atlas.Add(Make(16, 16, true, false)));   // colour only
    EXPECT_FALSE(atlas.Add(Make(16, 16, false, true)));   // alpha only
    EXPECT_FALSE(atlas.Add(nullptr));
    EXPECT_EQ(atlas.GetEntryCount(), 1u);

    // The first surface decides the format.
    CTextureAtlas colourOnly(common::CSize(256, 256));
    ASSERT_TRUE(colourOnly.Add(Make(16, 16, true, false)));
    EXPECT_FALSE(colourOnly.Add(Make(16, 16, true, true)));
    EXPECT_TRUE(colourOnly.Add(Make(16, 16, true, false)));

    // An empty size would quarter a rectangle without end.
    CTextureAtlas empty(common::CSize(256, 256));
    // A zero width and a negative height cover both kinds of empty size. The missing colour and
    // alpha are not what gets these refused: the compose test adds an 8 x 8 surface of this class
    // successfully.
    common::CInterfacePtr<ISurface> noWidth(new AtlasOddSurface(0, 16));
    common::CInterfacePtr<ISurface> noHeight(new AtlasOddSurface(16, -1));
    EXPECT_FALSE(empty.Add(noWidth.Get()));
    EXPECT_FALSE(empty.Add(noHeight.Get()));
    ExpectFreeRects(empty, {{0, 0, 256, 256}});
}

TEST_F(AtlasTest, ShrinkCoversTheSurfacesWithPowersOfTwo) {
    CTextureAtlas atlas(common::CSize(1024, 1024));
    ASSERT_TRUE(atlas.Add(Make(300, 100)));
    atlas.ShrinkToFit();
    // The size comes from the edges of the surface, not of its cell: the cell is 512 x 512, but
    // the surface ends at 300 x 100, which rounds up to 512 x 128.
    EXPECT_EQ(atlas.GetSize().width, 512);
    EXPECT_EQ(atlas.GetSize().height, 128);
    // Shrinking gives up all free space, so the page is closed from then on and even 8 x 8 no
    // longer fits. Surfaces have to be added before ShrinkToFit.
    EXPECT_TRUE(atlas.GetFreeRects().empty());
    EXPECT_FALSE(atlas.Add(Make(8, 8)));

    // Several surfaces: the farthest right and bottom edges count.
    CTextureAtlas two(common::CSize(1024, 1024));
    ASSERT_TRUE(two.Add(Make(64, 64)));
    ASSERT_TRUE(two.Add(Make(64, 60)));
    ExpectPlacement(two, 1, {64, 0, 64, 64});
    two.ShrinkToFit();
    // The second surface ends at 64 + 64 = 128 on the right, and the first one reaches lower, to
    // 64 against 60.
    EXPECT_EQ(two.GetSize().width, 128);
    EXPECT_EQ(two.GetSize().height, 64);

    // Never larger than the page was; an empty page keeps its size.
    CTextureAtlas odd(common::CSize(300, 200));
    // A page need not have power-of-two sides. Half of 300 x 200 takes this surface exactly, and
    // 150 x 100 then rounds up to 256 x 128, still inside the old page.
    ASSERT_TRUE(odd.Add(Make(150, 100)));
    odd.ShrinkToFit();
    EXPECT_EQ(odd.GetSize().width, 256);
    EXPECT_EQ(odd.GetSize().height, 128);
    CTextureAtlas none(common::CSize(64, 64));
    none.ShrinkToFit();
    EXPECT_EQ(none.GetSize().width, 64);
    // An empty page loses its free rectangle too, although its size stays.
    EXPECT_TRUE(none.GetFreeRects().empty());
}

TEST_F(AtlasTest, UVTransformIsThePlacementInPageUnits) {
    CTextureAtlas atlas(common::CSize(256, 128));
    ISurface* big = Make(100, 50);
    ISurface* small = Make(20, 10);
    ASSERT_TRUE(atlas.Add(big));
    ASSERT_TRUE(atlas.Add(small));
    // The first surface takes a 128 x 64 cell. The next free one, at 128, 0, is quartered twice to
    // 32 x 16; another split would give 16 x 8, too small for 20 x 10.
    ExpectPlacement(atlas, 1, {128, 0, 32, 16});
    float su = 0, ou = 0, sv = 0, ov = 0;
    ASSERT_TRUE(atlas.GetUVTransform(big, su, ou, sv, ov));
    // The scale uses the surface's own width, 100, and not the 128 of its cell, so coordinates
    // from 0 to 1 stay on the picture.
    EXPECT_FLOAT_EQ(su, 100.0f / 256.0f);
    EXPECT_FLOAT_EQ(ou, 0.0f);
    EXPECT_FLOAT_EQ(sv, 50.0f / 128.0f);
    EXPECT_FLOAT_EQ(ov, 0.0f);
    ASSERT_TRUE(atlas.GetUVTransform(small, su, ou, sv, ov));
    EXPECT_FLOAT_EQ(su, 20.0f / 256.0f);
    // The cell starts at x = 128 on a page 256 wide.
    EXPECT_FLOAT_EQ(ou, 0.5f);
    EXPECT_FLOAT_EQ(sv, 10.0f / 128.0f);
    EXPECT_FLOAT_EQ(ov, 0.0f);
    // After shrinking, the same places in a smaller page.
    atlas.ShrinkToFit();
    ASSERT_TRUE(atlas.GetUVTransform(small, su, ou, sv, ov));
    // The right edge is 128 + 20 = 148, so the width stays 256. The lowest edge is 50, so the
    // height drops from 128 to 64 and the vertical scale doubles.
    EXPECT_FLOAT_EQ(su, 20.0f / 256.0f);
    EXPECT_FLOAT_EQ(sv, 10.0f / 64.0f);
    // A marker value: a failed lookup must leave the caller's variable as it was.
    su = 7.0f;
    EXPECT_FALSE(atlas.GetUVTransform(Make(4, 4), su, ou, sv, ov));
    EXPECT_EQ(su, 7.0f);
}

// Copies the bytes, which avoids alignment trouble. The number depends on the machine's byte
// order, so compare it only with values built by the same kind of copy or with four equal bytes.
uint32_t AtlasPixel(ISurface* s, int32_t x, int32_t y) {
    uint32_t v;
    std::memcpy(&v, s->GetPixelAddress(x, y), 4);
    return v;
}

TEST_F(AtlasTest, ComposePlacesEverySurfaceOnAClearedPage) {
    common::CInterfacePtr<IGraph> drawer(graph::MakeGraph());
    CTextureAtlas atlas(common::CSize(64, 64));
    // Red gets a 16 x 16 cell but fills only its upper half, so the page check also covers cell
    // space that has no picture.
    ISurface* red = Make(16, 8, true, true, 0);
    ISurface* blue = Make(32, 32, true, true, 0);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x) std::memcpy(red->GetPixelAddress(x, y), "\xff\x00\x00\x80", 4);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) std::memcpy(blue->GetPixelAddress(x, y), "\x00\x00\xff\xff", 4);
    ASSERT_TRUE(atlas.Add(red));
    ASSERT_TRUE(atlas.Add(blue));
    ExpectPlacement(atlas, 1, {32, 0, 32, 32});
    common::CInterfacePtr<ISurface> page = atlas.Compose(m_factory.Get(), drawer.Get());
    ASSERT_TRUE(page.IsValid());
    EXPECT_EQ(page->GetWidth(), 64);
    EXPECT_EQ(page->GetHeight(), 64);
    EXPECT_TRUE(page->HasPixels());
    EXPECT_TRUE(page->HasAlpha());
    uint32_t redPixel, bluePixel;
    std::memcpy(&redPixel, "\xff\x00\x00\x80", 4);
    std::memcpy(&bluePixel, "\x00\x00\xff\xff", 4);
    // Checks all 4096 pixels. Red's fourth byte, 0x80, has to come back unchanged, so its pixels
    // must be copied and not blended with the page. ASSERT stops at the first wrong pixel instead
    // of reporting thousands.
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            const uint32_t expected = (x < 16 && y < 8) ? redPixel : (x >= 32 && y < 32) ? bluePixel : 0u;
            ASSERT_EQ(AtlasPixel(page.Get(), x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(AtlasTest, ComposeMakesThePageInTheFirstSurfacesFormat) {
    common::CInterfacePtr<IGraph> drawer(graph::MakeGraph());
    struct Case {
        bool pixels, alpha;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
        CTextureAtlas atlas(common::CSize(32, 32));
        ASSERT_TRUE(atlas.Add(Make(8, 8, c.pixels, c.alpha, 0x40)));
        common::CInterfacePtr<ISurface> page = atlas.Compose(m_factory.Get(), drawer.Get());
        ASSERT_TRUE(page.IsValid());
        EXPECT_EQ(page->HasPixels(), c.pixels);
        EXPECT_EQ(page->HasAlpha(), c.alpha);
        // Four equal bytes read the same in any byte order. Pixel 7, 7 is the last one inside the
        // 8 x 8 surface, and 8, 8 lies just outside it.
        EXPECT_EQ(AtlasPixel(page.Get(), 7, 7), 0x40404040u);
        EXPECT_EQ(AtlasPixel(page.Get(), 8, 8), 0u);
    }
    // Neither colour nor alpha, no surface at all, no factory: no page.
    CTextureAtlas neither(common::CSize(32, 32));
    common::CInterfacePtr<ISurface> odd(new AtlasOddSurface(8, 8));
    // Add accepts this surface, which makes "neither" the format of the page; the failure comes
    // only when Compose has to make a page of that format.
    ASSERT_TRUE(neither.Add(odd.Get()));
    EXPECT_FALSE(neither.Compose(m_factory.Get(), drawer.Get()).IsValid());
    CTextureAtlas empty(common::CSize(32, 32));
    EXPECT_FALSE(empty.Compose(m_factory.Get(), drawer.Get()).IsValid());
    CTextureAtlas one(common::CSize(32, 32));
    ASSERT_TRUE(one.Add(Make(8, 8)));
    EXPECT_FALSE(one.Compose(nullptr, drawer.Get()).IsValid());
}

TEST_F(AtlasTest, SetFillsPagesInOrderAndFinishKeepsSharedPages) {
    CTextureAtlasSet set(common::CSize(256, 256));
    std::vector<ISurface*> quarters;
    for (int i = 0; i < 5; ++i) quarters.push_back(Make(128, 128));
    // Four surfaces of 128 x 128 fill a 256 x 256 page, so the fifth opens the second page.
    for (ISurface* s : quarters) ASSERT_TRUE(set.AddTexture(s));
    ASSERT_EQ(set.GetPageCount(), 2u);
    EXPECT_EQ(set.GetPage(0).GetEntryCount(), 4u);
    EXPECT_EQ(set.GetPage(1).GetEntryCount(), 1u);
    // Too large for any page: refused without an empty page left behind.
    EXPECT_FALSE(set.AddTexture(Make(200, 16)));
    EXPECT_EQ(set.GetPageCount(), 2u);
    // A small one still fits the second page.
    ISurface* small = Make(100, 20);
    // The first page is full, so the search has to go on to the second, where this surface takes
    // the quarter at 128, 0.
    ASSERT_TRUE(set.AddTexture(small));
    EXPECT_TRUE(set.GetPage(1).ContainsTexture(small));

    set.Finish();
    ASSERT_EQ(set.GetPageCount(), 2u);
    EXPECT_EQ(set.GetPage(0).GetSize().width, 256);
    // Finish shrinks the pages it keeps: the right edge, 228, rounds up to 256, while the height
    // of 128 needs no rounding.
    EXPECT_EQ(set.GetPage(1).GetSize().width, 256);  // 128 + 100 right edge
    EXPECT_EQ(set.GetPage(1).GetSize().height, 128);

    // A page with one texture is dropped: that texture stays on its own.
    CTextureAtlasSet lonely(common::CSize(256, 256));
    ASSERT_TRUE(lonely.AddTexture(Make(128, 128)));
    ASSERT_TRUE(lonely.AddTexture(Make(128, 128)));
    ASSERT_TRUE(lonely.AddTexture(Make(128, 128)));
    ASSERT_TRUE(lonely.AddTexture(Make(128, 128)));
    // The four before it leave no room on the first page, so this one ends up alone on the second,
    // and that is the page Finish drops.
    ASSERT_TRUE(lonely.AddTexture(Make(16, 16)));
    ASSERT_EQ(lonely.GetPageCount(), 2u);
    lonely.Finish();
    ASSERT_EQ(lonely.GetPageCount(), 1u);
    EXPECT_EQ(lonely.GetPage(0).GetEntryCount(), 4u);
}

}  // namespace
