/*
 * Checks how the texture cache shares, keeps apart, drops and reduces textures, and how frame
 * lists are built on top of it. Each fixture test writes small one-colour pictures, packed or
 * loose, then opens a resource manager with a cache over it and asks for textures by name. As a
 * picture is one solid colour, a single byte of a loaded surface tells which picture, or which
 * alpha map, it came from. Failures and odd sizes are checked through the notices, which taking
 * them also empties, so each check sees just what came since the last one.
 */
#include "scene3d/data/game_texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/surface_factory.h"
#include "scene3d/data/resource_fixture.h"
#include "scene3d/data/resource_manager.h"

namespace {

namespace texturetest {

using scene3dtest::Cp;
using scene3dtest::PixelByte;
using scene3dtest::PngPicture;
using scene3dtest::QntPicture;
using scene3dtest::Solid;
using varrowengine::CGameTextureCache;
using varrowengine::CTextureFrameList;

// The value for the digits 1 to 9 is the usual check value of CRC-32, so a different polynomial,
// bit order or final inversion would show here. The empty name gives 0 because the initial and the
// final inversion cancel out.
TEST(TextureNameHash, IsTheStandardCrc32) {
    EXPECT_EQ(varrowengine::HashTextureName("abc"), 0x352441C2u);
    EXPECT_EQ(varrowengine::HashTextureName("123456789"), 0xCBF43926u);
    EXPECT_EQ(varrowengine::HashTextureName(""), 0u);
}

class GameTextures : public scene3dtest::ResourceFixture {
protected:
    // Pictures are written before this call. With debug set, loose files can be loaded as well as
    // archive entries; without it, only the archive answers.
    void Open(bool debug) {
        manager = OpenManager(debug);
        cache = std::make_unique<CGameTextureCache>(*manager);
    }
    // The cache is built on the manager, so it is released first, and both go before the base
    // fixture cleans up.
    void TearDown() override {
        cache.reset();
        manager.reset();
        scene3dtest::ResourceFixture::TearDown();
    }

    std::unique_ptr<varrowengine::CResourceManager> manager;
    std::unique_ptr<CGameTextureCache> cache;
};

TEST_F(GameTextures, ANameIsLoadedOnceUntilNobodyHoldsItAndThePurgeRuns) {
    AddEntry("tex.png.qnt", QntPicture(Solid(4, 4, 1, 2, 3, 4)));
    // Made without alpha, so the picture's first byte, 9, becomes the alpha of the combination.
    AddEntry("mask.png.qnt", QntPicture(Solid(4, 4, 9, 9, 9, 9), false));
    WriteArchive();
    Open(false);
    auto first = cache->GetOrLoad("tex.png", "");
    auto second = cache->GetOrLoad("tex.png", "");
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetName(), "tex.png");
    EXPECT_EQ(first->GetNameHash(), varrowengine::HashTextureName("tex.png"));
    EXPECT_EQ(first->GetSurfaceToDraw(), first->GetSource());
    // With an alpha name: another texture, named without the alpha name.
    auto masked = cache->GetOrLoad("tex.png", "mask.png");
    ASSERT_TRUE(masked);
    EXPECT_NE(masked, first);
    EXPECT_EQ(masked->GetName(), "tex.png");
    EXPECT_EQ(PixelByte(masked->GetSource(), 0, 0, 3), 9);
    EXPECT_EQ(cache->GetCount(), 2u);

    // All entries are still held here, so the purge drops none. Later, letting go of first alone
    // would not free the plain texture, since second shares it.
    cache->PurgeUnused();
    EXPECT_EQ(cache->GetCount(), 2u);
    first.reset();
    masked.reset();
    cache->PurgeUnused();
    EXPECT_EQ(cache->GetCount(), 1u);
    second.reset();
    cache->PurgeUnused();
    EXPECT_EQ(cache->GetCount(), 0u);
    // The surface went back to the manager's cache, which drops it at its
    // own purge; the next request decodes the picture again.
    manager->PurgeUnused();
    EXPECT_EQ(counted->Loads("tex.png.qnt"), 2);  // plain, and the colour of the combination
    ASSERT_TRUE(cache->GetOrLoad("tex.png", ""));
    EXPECT_EQ(counted->Loads("tex.png.qnt"), 3);
    // A picture that does not load leaves nothing.
    EXPECT_FALSE(cache->GetOrLoad("none.png", ""));
    EXPECT_FALSE(cache->GetOrLoad("tex.png", "none.png"));
    // The one entry is the plain texture just reloaded: nobody holds it, but it stays until a
    // purge. The failed pair adds nothing, although its colour picture exists.
    EXPECT_EQ(cache->GetCount(), 1u);
    EXPECT_TRUE(TakeNotices().empty());
}

// The kind of request is part of what identifies a texture, besides the two names. If it were not,
// whichever kind was asked for first would be handed out for both, with the wrong alpha.
TEST_F(GameTextures, NormalMapsAreKeptApartFromColourTexturesOfTheSameName) {
    WriteLoose("bump.png", PngPicture(Solid(2, 2, 40, 0, 0, 255)));
    Open(true);
    const auto colour = cache->GetOrLoad("bump.png", "");
    const auto normal = cache->GetOrLoadNormalMap("bump.png", "");
    ASSERT_TRUE(colour);
    ASSERT_TRUE(normal);
    EXPECT_NE(colour, normal);
    EXPECT_EQ(PixelByte(colour->GetSource(), 1, 1, 3), 255);
    // A normal map's alpha is its first byte inverted.
    EXPECT_EQ(PixelByte(normal->GetSource(), 1, 1, 3), 255 - 40);
    EXPECT_EQ(cache->GetOrLoadNormalMap("bump.png", ""), normal);
    EXPECT_EQ(cache->GetOrLoad("bump.png", ""), colour);
    // With an alpha map: the inverted combination.
    const auto normalMasked = cache->GetOrLoadNormalMap("bump.png", "bump.png");
    ASSERT_TRUE(normalMasked);
    EXPECT_EQ(PixelByte(normalMasked->GetSource(), 0, 0, 3), 255 - 40);
    // Colour, normal map and normal map with alpha map make three; the repeated requests added
    // none.
    EXPECT_EQ(cache->GetCount(), 3u);
}

// One bad side is enough: 300 fails by width and 3 by height. Normal maps are reported with a
// wording of their own.
TEST_F(GameTextures, SidesThatAreNoPowerOfTwoAreReportedButLoad) {
    WriteLoose("odd.png", PngPicture(Solid(300, 256, 1, 1, 1, 1)));
    WriteLoose("even.png", PngPicture(Solid(256, 256, 1, 1, 1, 1)));
    WriteLoose("short.png", PngPicture(Solid(256, 3, 1, 1, 1, 1)));
    Open(true);
    EXPECT_TRUE(cache->GetOrLoad("even.png", ""));
    EXPECT_TRUE(TakeNotices().empty());
    EXPECT_TRUE(cache->GetOrLoad("odd.png", ""));
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("テクスチャ [odd.png]\nは２の累乗尺寸では有ません")});
    EXPECT_TRUE(cache->GetOrLoadNormalMap("short.png", ""));
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("法線テクスチャ [short.png]\nは２の累乗尺寸では有ません")});
    // A surface made in memory is taken as it is.
    varrowengine::CGameTexture page;
    common::CInterfacePtr<ISurface> odd(surfacefactory::GetSurfaceFactory()->CreateSurface(3, 5, 32));
    // Even 3 by 5 passes without a notice, and the texture uses the given surface itself, not a
    // copy.
    EXPECT_TRUE(page.Load(*manager, odd.Get(), "atlas page"));
    EXPECT_FALSE(page.IsPowerOfTwo());
    EXPECT_EQ(page.GetSource(), odd.Get());
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(GameTextures, TheReductionDrawsAReducedCopy) {
    WriteLoose("wall.png", PngPicture(Solid(256, 128, 1, 1, 1, 1)));
    WriteLoose("floor.png", PngPicture(Solid(64, 64, 1, 1, 1, 1)));
    Open(true);
    const auto wall = cache->GetOrLoad("wall.png", "");
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->GetReduced(), nullptr);
    // Each side is shifted right and kept at 1 or more: 256 >> 1 is 128, while 256 >> 9 would be 0
    // and becomes 1. The order matters: 64 by 32 straight after 1 by 1 shows that each copy is
    // made from the source, not from the previous copy.
    const struct {
        int32_t shift;
        int32_t width;
        int32_t height;
    } cases[] = {{1, 128, 64}, {9, 1, 1}, {2, 64, 32}, {0, 256, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift);
        // The texture was loaded before this call, so the cache must pass the new shift on to the
        // textures it already has.
        ASSERT_TRUE(cache->SetReduction(c.shift));
        EXPECT_EQ(wall->GetReduction(), c.shift);
        ISurface* drawn = wall->GetSurfaceToDraw();
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->GetWidth(), c.width);
        EXPECT_EQ(drawn->GetHeight(), c.height);
        EXPECT_EQ(drawn == wall->GetSource(), c.shift == 0);
        EXPECT_EQ(wall->GetReduced() == nullptr, c.shift == 0);
    }
    // A texture loaded later takes the cache's reduction.
    ASSERT_TRUE(cache->SetReduction(1));
    const auto floor = cache->GetOrLoad("floor.png", "");
    ASSERT_TRUE(floor);
    EXPECT_EQ(floor->GetSurfaceToDraw()->GetWidth(), 32);
    EXPECT_EQ(cache->GetReduction(), 1);
}

TEST_F(GameTextures, FrameListsRunUpToTheFirstMissingFrame) {
    const auto picture = [](uint8_t red) { return QntPicture(Solid(2, 2, red, 0, 0, 255)); };
    // Alpha maps without alpha: their first byte is the alpha.
    const auto map = [](uint8_t red) { return QntPicture(Solid(2, 2, red, 0, 0, 255), false); };
    // Frame 0 has the plain name and later ones carry [n] before the extension. The extension's
    // case differs from the other frames on purpose of the lookup, which must still find them.
    // Frame 3 is absent, so frame 4 is never reached.
    AddEntry("wall.PNG.qnt", picture(10));
    AddEntry("wall[1].png.qnt", picture(11));
    AddEntry("wall[2].png.qnt", picture(12));
    AddEntry("wall[4].png.qnt", picture(14));
    AddEntry("mask.png.qnt", map(20));
    AddEntry("mask[1].png.qnt", map(21));
    WriteArchive();
    WriteLoose("door.png", PngPicture(Solid(2, 2, 30, 0, 0, 255)));
    WriteLoose("door[1].PNG", PngPicture(Solid(2, 2, 31, 0, 0, 255)));
    WriteLoose("door[2].png", PngPicture(Solid(2, 2, 32, 0, 0, 255)));
    WriteLoose("door[3].png", "not a picture");
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        Open(debug);
        const auto reds = [](const CTextureFrameList& list) {
            std::vector<int> out;
            for (size_t n = 0; n < list.GetCount(); ++n)
                out.push_back(PixelByte(list.GetFrame(static_cast<int32_t>(n))->GetSource(), 0, 0, 0));
            return out;
        };
        CTextureFrameList wall;
        ASSERT_TRUE(wall.Load("wall.PNG", "", *cache));
        EXPECT_EQ(reds(wall), (std::vector<int>{10, 11, 12}));
        // An index out of range gives frame 0 and does not wrap: with three frames, 7 would wrap
        // to frame 1.
        EXPECT_EQ(wall.GetFrame(7), wall.GetFrame(0));
        EXPECT_EQ(wall.GetFrame(-1), wall.GetFrame(0));
        // With an alpha picture both frames must be there.
        CTextureFrameList masked;
        ASSERT_TRUE(masked.Load("wall.PNG", "mask.png", *cache));
        // The wall has three frames but the mask only two, so the list stops at two.
        EXPECT_EQ(masked.GetCount(), 2u);
        EXPECT_EQ(PixelByte(masked.GetFrame(1)->GetSource(), 0, 0, 3), 21);
        // Loose frames in debug mode; a frame that does not load ends the list
        // without a word.
        CTextureFrameList door;
        EXPECT_EQ(door.Load("door.png", "", *cache), debug);
        if (debug) {
            EXPECT_EQ(reds(door), (std::vector<int>{30, 31, 32}));
        }
        CTextureFrameList none;
        // An empty name counts as success with no frames, so callers must expect a null frame even
        // after a load that succeeded.
        EXPECT_TRUE(none.Load("", "", *cache));
        EXPECT_EQ(none.GetFrame(0), nullptr);
        // Taken after all four lists, so it also proves that running out of frames is not
        // reported; only a missing first frame is.
        const std::vector<std::string> notices = TakeNotices();
        if (debug) {
            EXPECT_TRUE(notices.empty());
        } else {
            EXPECT_EQ(notices, std::vector<std::string>{Cp("テクスチャ【 door.png 】\n读取失败")});
        }
    }
    CTextureFrameList missing;
    EXPECT_FALSE(missing.Load("none.png", "mask.png", *cache));
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("テクスチャ【 none.png 】\n【 mask.png 】\n读取失败")});
    EXPECT_EQ(missing.GetCount(), 0u);
}

}  // namespace texturetest

}  // namespace
