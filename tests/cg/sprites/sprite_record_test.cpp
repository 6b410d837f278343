// The sprite record: defaults, what a copy shares and what it builds anew,
// the projection of its corners, and the lazy texture build with its
// notices, on a headless graphics engine.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cg/sprites/sprite.h"
#include "foundation/address_sanitizer.h"
#include "sprite_draw_fixture.h"
#include "support/fake_main_system.h"

namespace spritetest {
namespace {

using dalvet::CSprite;
using testsupport::Cp;

// A plug-in that only counts.
class CCountingSpritePlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    bool Prepare() override { return ++prepares, buildResult; }
    bool Draw() override { return ++draws, true; }
    bool Detach() override { return true; }
    bool RequiresDrawing() override { return true; }
    int prepares = 0, draws = 0;
    bool buildResult = true;
};

// A surface and a plug-in that write their name into a log as they die.
class CReleaseLoggedSurface final : public common::SuicideRefCounter<ISurface> {
public:
    CReleaseLoggedSurface(const char* name, int32_t side, std::vector<std::string>& log)
        : m_name(name), m_side(side), m_log(log) {}
    ~CReleaseLoggedSurface() override { m_log.push_back(m_name); }
    uint8_t* GetPixelAddress(int32_t, int32_t) override { return nullptr; }
    uint8_t* GetExtraPlaneAddress(int32_t, int32_t) override { return nullptr; }
    int32_t GetWidth() override { return m_side; }
    int32_t GetHeight() override { return m_side; }
    int32_t GetBitsPerPixel() override { return 32; }
    int32_t GetPitch() override { return m_side * 4; }
    int32_t GetExtraPlanePitch() override { return 0; }
    bool HasPixels() override { return false; }
    bool HasAlpha() override { return false; }

private:
    const char* m_name;
    int32_t m_side;
    std::vector<std::string>& m_log;
};

class CReleaseLoggedSpritePlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    explicit CReleaseLoggedSpritePlugin(std::vector<std::string>& log) : m_log(log) {}
    ~CReleaseLoggedSpritePlugin() override { m_log.push_back("plug-in"); }
    bool Prepare() override { return true; }
    bool Draw() override { return true; }
    bool Detach() override { return true; }
    bool RequiresDrawing() override { return true; }

private:
    std::vector<std::string>& m_log;
};

class SpriteRecord : public CSpriteDrawTest {
protected:
    size_t CachedTextures() { return engine->TextureCache().EntryCount(); }
};

TEST_F(SpriteRecord, DefaultsAndWhatACopyShares) {
    CSprite fresh;
    EXPECT_EQ(fresh.Alpha(), 255);
    EXPECT_EQ(fresh.DrawType(), 0);
    EXPECT_EQ(fresh.Shown(), 1);
    EXPECT_EQ(fresh.Filter(), 1);
    EXPECT_EQ(fresh.Tiling(), 0);
    EXPECT_FLOAT_EQ(fresh.ScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(fresh.ScaleY(), 1.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fresh.Color(i), 255);
        EXPECT_EQ(fresh.ColorOffset(i), 0);
        EXPECT_FLOAT_EQ(fresh.Corner(i).w, 1.0f);
        EXPECT_FLOAT_EQ(fresh.Corner(i).x, 0.0f);
    }
    EXPECT_EQ(fresh.GetSurfaceWidth(), 0);

    Held<ISurface> picture = Solid(8, 4, {10, 20, 30, 255});
    auto original = SpriteAt(picture.Get(), 0, 0, 8, 4);
    auto mask = SpriteAt(picture.Get(), 0, 0, 8, 4);
    original->SetMaskSprite(mask);
    Held<IGraphPlugin> plugin(new CCountingSpritePlugin);
    original->SetPlugin(plugin.Get());
    original->SetAlpha(77);
    original->SetColor(1, 5);
    ASSERT_TRUE(original->PrepareTexture(engine.get()));
    ASSERT_NE(original->BuiltTexture(), nullptr);
    original->SetTextureSuspended(1);

    CSprite copy(*original);
    EXPECT_EQ(copy.Alpha(), 77);
    EXPECT_EQ(copy.Color(1), 5);
    EXPECT_EQ(copy.Surface(), picture.Get());
    EXPECT_EQ(copy.MaskSprite(), mask);
    EXPECT_EQ(copy.Plugin().Get(), plugin.Get());
    EXPECT_FLOAT_EQ(copy.ProjectedCorner(3).x, original->ProjectedCorner(3).x);
    // Texture, key, vertex start and suspension stay with the original; the
    // hit quad starts zeroed.
    EXPECT_EQ(copy.BuiltTexture(), nullptr);
    EXPECT_EQ(copy.TextureKey(), nullptr);
    EXPECT_EQ(copy.TextureSuspended(), 0);
    EXPECT_FLOAT_EQ(copy.ProjectedHitQuad().corners[3].x, 0.0f);
    EXPECT_FLOAT_EQ(copy.ProjectedHitQuad().corners[3].w, 0.0f);
    // Its own texture is the cache's one for the same surface.
    ASSERT_TRUE(copy.PrepareTexture(engine.get()));
    ASSERT_NE(copy.BuiltTexture(), nullptr);
    EXPECT_EQ(copy.BuiltTexture()->Texture(), original->BuiltTexture()->Texture());
    EXPECT_EQ(CachedTextures(), 1u);
}

// Sprites come from a pool of their own: a copy made there keeps the
// original's values, a sprite let go is the next one made in its place, and
// under the address sanitizer a sprite let go cannot be read.
TEST_F(SpriteRecord, APooledSpriteIsMadeAgainWhereTheLastOneLetGoStood) {
    auto original = dalvet::MakeSprite();
    original->SetAlpha(77);
    original->SetColor(2, 9);
    const auto copy = dalvet::MakeSprite(*original);
    EXPECT_EQ(copy->Alpha(), 77);
    EXPECT_EQ(copy->Color(2), 9);
    EXPECT_EQ(copy->Shown(), 1);
    const void* place = original.get();
    original.reset();
#ifdef TOVAR_ADDRESS_SANITIZER
    EXPECT_TRUE(__asan_address_is_poisoned(place));
#endif
    const auto again = dalvet::MakeSprite();
    EXPECT_EQ(static_cast<const void*>(again.get()), place);
    EXPECT_EQ(again->Alpha(), 255) << "made anew, not the old one's values";
    // Every pooled sprite sits at the same place in its cache line, so that
    // the fields a walk reads span as few lines as they can.
    std::vector<std::shared_ptr<CSprite>> more;
    for (int i = 0; i < 20; ++i) more.push_back(dalvet::MakeSprite());
    for (const auto& sprite : more)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(sprite.get()) % dalvet::kSpriteCacheLine,
                  reinterpret_cast<uintptr_t>(again.get()) % dalvet::kSpriteCacheLine);
}

// The walks ask the cache for a sprite's first bytes: what the batching
// reads must lie within them.
TEST_F(SpriteRecord, TheWalksFieldsLieWithinTheBytesTheyAskFor) {
    CSprite sprite;
    const auto at = [&sprite](const void* field) {
        return size_t(static_cast<const char*>(field) - reinterpret_cast<const char*>(&sprite));
    };
    EXPECT_LE(at(&sprite.Shown()) + 1, dalvet::kSpriteCacheLine);
    EXPECT_LE(at(&sprite.ColorOffset(3)) + sizeof(int32_t), CSprite::kBatchingBytes);
    EXPECT_LE(at(&sprite.Plugin()) + sizeof(void*), CSprite::kBatchingBytes);
}

TEST_F(SpriteRecord, ProjectionGivesPixelsFromTheViewCentreAndTakesWZeroAsOne) {
    CSprite sprite;
    const Vector4 corners[4] = {{0.5f, 0.25f, 0.3f, 1.0f}, {1.0f, 0.5f, 0.6f, 2.0f}, {-0.5f, -1.0f, 0.1f, 0.0f},
                                {2.0f, 1.0f, 1.0f, 4.0f}};
    const Vector4 hit[4] = {{0.25f, 0.5f, 0, 1}, {}, {}, {1.0f, 1.0f, 0, 0}};
    const float uv[8] = {0, 0, 8, 0, 0, 4, 8, 4};
    sprite.SetProjection(corners, hit, uv, common::CSize(640, 480));
    struct SExpected {
        float x, y, z, w;
    };
    const SExpected expected[4] = {{160, -60, 0.3f, 1}, {160, -60, 0.3f, 2}, {-160, 240, 0.1f, 0}, {160, -60, 0.25f, 4}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(sprite.ProjectedCorner(k).x, expected[k].x);
        EXPECT_FLOAT_EQ(sprite.ProjectedCorner(k).y, expected[k].y);
        EXPECT_FLOAT_EQ(sprite.ProjectedCorner(k).z, expected[k].z);
        EXPECT_FLOAT_EQ(sprite.ProjectedCorner(k).w, expected[k].w);
    }
    EXPECT_FLOAT_EQ(sprite.ProjectedHitQuad().corners[0].x, 80);
    EXPECT_FLOAT_EQ(sprite.ProjectedHitQuad().corners[0].y, -120);
    EXPECT_FLOAT_EQ(sprite.ProjectedHitQuad().corners[3].x, 320);
    EXPECT_FLOAT_EQ(sprite.TexCoord(5), 4.0f);
    EXPECT_EQ(sprite.ViewSize().width, 640);
}

// Which placements show every texel on exactly one pixel centre.
TEST_F(SpriteRecord, OneToOneIsUprightOnWholePixelsFromWholeTexelsAtOneTexelAPixel) {
    struct SCase {
        const char* name;
        float left, top, right, bottom;  // pixels of the view
        float u0, v0, u1, v1;            // texels at the top-left and bottom-right corners
        float w;                         // every corner's w, the position scaled by it
        uint8_t tiling;
        float scale;
        uint8_t shaderOption;
        bool oneToOne;
    };
    const SCase cases[] = {
        {"whole pixels", 3, 5, 11, 9, 0, 0, 8, 4, 1, 0, 1, 0, true},
        {"mirrored", 3, 5, 11, 9, 8, 4, 0, 0, 1, 0, 1, 0, true},
        {"part of the surface", 3, 5, 5, 9, 6, 2, 8, 6, 1, 0, 1, 0, true},
        {"position off by float error only", 101, 7, 109, 11, 0, 0, 8, 4, 1, 0, 1, 0, true},
        {"half a pixel over", 3.5f, 5, 11.5f, 9, 0, 0, 8, 4, 1, 0, 1, 0, false},
        {"stretched", 3, 5, 19, 9, 0, 0, 8, 4, 1, 0, 1, 0, false},
        {"half a texel in", 3, 5, 11, 9, 0.5f, 0, 8.5f, 4, 1, 0, 1, 0, false},
        {"in perspective", 3, 5, 11, 9, 0, 0, 8, 4, 2, 0, 1, 0, false},
        {"tiled at scale 2", 3, 5, 11, 9, 0, 0, 8, 4, 1, 1, 2, 0, false},
        {"tiled at scale 1", 3, 5, 11, 9, 0, 0, 8, 4, 1, 1, 1, 0, true},
        {"wrapped, the scale unused", 3, 5, 11, 9, 0, 0, 8, 4, 1, 2, 2, 0, true},
        {"YUV reads chroma at half the coordinates", 3, 5, 11, 9, 0, 0, 8, 4, 1, 0, 1, 1, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSprite sprite;
        // Clip-space corners that project onto the pixels in a 640 x 480 view.
        const float hx = 320.0f, hy = -240.0f;
        const Vector4 corners[4] = {{c.left / hx * c.w, c.top / hy * c.w, 0, c.w},
                                    {c.right / hx * c.w, c.top / hy * c.w, 0, c.w},
                                    {c.left / hx * c.w, c.bottom / hy * c.w, 0, c.w},
                                    {c.right / hx * c.w, c.bottom / hy * c.w, 0, c.w}};
        const float uv[8] = {c.u0, c.v0, c.u1, c.v0, c.u0, c.v1, c.u1, c.v1};
        sprite.SetProjection(corners, corners, uv, common::CSize(640, 480));
        sprite.SetTiling(c.tiling, c.scale, c.scale);
        sprite.SetShaderOption(c.shaderOption);
        EXPECT_EQ(sprite.ShownOneToOne(), c.oneToOne);
        EXPECT_EQ(CSprite(sprite).ShownOneToOne(), c.oneToOne);
    }
}

TEST_F(SpriteRecord, TextureBuildsOnlyWhenTheSurfaceOrMipFlagChanges) {
    Held<ISurface> first = Solid(4, 4, {1, 2, 3, 255});
    Held<ISurface> second = Solid(4, 4, {4, 5, 6, 255});
    CSprite sprite;
    EXPECT_FALSE(sprite.PrepareTexture(nullptr));

    // No surface and nothing built before: nothing to do, no notice.
    EXPECT_TRUE(sprite.PrepareTexture(engine.get()));
    EXPECT_EQ(sprite.BuiltTexture(), nullptr);

    sprite.SetSurface(first.Get());
    ASSERT_TRUE(sprite.PrepareTexture(engine.get()));
    const dalvet::CSpriteTexture* built = sprite.BuiltTexture();
    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(sprite.PrepareTexture(engine.get()));
    EXPECT_EQ(sprite.BuiltTexture(), built);  // up to date

    sprite.SetMipMap(1);
    ASSERT_TRUE(sprite.PrepareTexture(engine.get()));
    ASSERT_NE(sprite.BuiltTexture(), nullptr);
    EXPECT_EQ(sprite.BuiltTexture()->MipMap(), 1);

    // A new surface drops the texture; the next preparation builds from it.
    sprite.SetSurface(second.Get());
    EXPECT_EQ(sprite.BuiltTexture(), nullptr);
    EXPECT_EQ(sprite.TextureKey(), first.Get());
    ASSERT_TRUE(sprite.PrepareTexture(engine.get()));
    EXPECT_EQ(sprite.TextureKey(), second.Get());

    // Suspended: nothing is built until the owner clears the flag.
    sprite.ResetTexture();
    EXPECT_EQ(sprite.BuiltTexture(), nullptr);
    EXPECT_TRUE(sprite.PrepareTexture(engine.get()));
    EXPECT_EQ(sprite.BuiltTexture(), nullptr);
    sprite.SetTextureSuspended(0);
    ASSERT_TRUE(sprite.PrepareTexture(engine.get()));
    EXPECT_NE(sprite.BuiltTexture(), nullptr);

    // A surface of width 0 leaves everything as it is.
    Held<ISurface> empty(new graphicstest::CPixellessSurface(0, 8));
    sprite.SetSurface(empty.Get());
    EXPECT_TRUE(sprite.PrepareTexture(engine.get()));
    EXPECT_EQ(sprite.TextureKey(), second.Get());
    EXPECT_TRUE(notices.Shown().empty());

    // The surface taken away after a build: two notices, no texture.
    sprite.SetSurface(nullptr);
    EXPECT_TRUE(sprite.PrepareTexture(engine.get()));
    EXPECT_EQ(sprite.BuiltTexture(), nullptr);
    ASSERT_EQ(notices.Shown().size(), 2u);
    EXPECT_NE(notices.Shown()[0].find(Cp("テクスチャが存在しませんでした。")), std::string::npos);
    EXPECT_NE(notices.Shown()[1].find(Cp("正しい数据を使用してください。")), std::string::npos);
}

TEST_F(SpriteRecord, AFailedBuildIsReportedOnceAndNotRetriedUntilTheSurfaceChanges) {
    engine->ReleaseDevice();  // no device: no texture can be made
    Held<ISurface> picture = Solid(4, 4, {1, 2, 3, 255});
    CSprite sprite;
    sprite.SetSurface(picture.Get());
    EXPECT_FALSE(sprite.PrepareTexture(engine.get()));
    ASSERT_EQ(notices.Notices().size(), 1u);
    EXPECT_NE(notices.Notices()[0].find(Cp("テクスチャの作成に失敗しました")), std::string::npos);
    EXPECT_TRUE(sprite.PrepareTexture(engine.get()));
    EXPECT_EQ(notices.Notices().size(), 1u);
    EXPECT_EQ(sprite.BuiltTexture(), nullptr);
}

// The sprite is the last owner of each: the plug-in goes first, then the
// texture key, the surface and the mask sprite.
TEST_F(SpriteRecord, TheDestructorReleasesPluginKeySurfaceAndMaskInThatOrder) {
    std::vector<std::string> released;
    engine->ReleaseDevice();  // the build fails, and leaves the key behind
    auto sprite = std::make_unique<CSprite>();
    {
        Held<ISurface> key(new CReleaseLoggedSurface("key", 4, released));
        sprite->SetSurface(key.Get());
    }
    EXPECT_FALSE(sprite->PrepareTexture(engine.get()));
    {
        Held<ISurface> surface(new CReleaseLoggedSurface("surface", 0, released));
        sprite->SetSurface(surface.Get());
        Held<ISurface> maskSurface(new CReleaseLoggedSurface("mask", 0, released));
        auto mask = std::make_shared<CSprite>();
        mask->SetSurface(maskSurface.Get());
        sprite->SetMaskSprite(mask);
        sprite->SetPlugin(Held<IGraphPlugin>(new CReleaseLoggedSpritePlugin(released)).Get());
    }
    ASSERT_TRUE(released.empty());
    sprite.reset();
    EXPECT_EQ(released, (std::vector<std::string>{"plug-in", "key", "surface", "mask"}));
}

TEST_F(SpriteRecord, OversizeSurfacesAreNoticedOncePerProcessAndStillBuilt) {
    struct SCase {
        int32_t width, height;
        size_t noticesAfter;
    };
    const SCase cases[] = {{2048, 2048, 0}, {2049, 1, 1}, {1, 2049, 1}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.width * 10000 + c.height);
        Held<ISurface> picture = Solid(c.width, c.height, {9, 9, 9, 255});
        CSprite sprite;
        sprite.SetSurface(picture.Get());
        EXPECT_TRUE(sprite.PrepareTexture(engine.get()));
        EXPECT_NE(sprite.BuiltTexture(), nullptr);
        EXPECT_EQ(notices.Shown().size(), c.noticesAfter);
    }
    EXPECT_NE(notices.Shown().at(0).find(Cp("2048px")), std::string::npos);
    EXPECT_TRUE(dalvet::OversizeTextureNoticeGiven());
}

TEST_F(SpriteRecord, PluginBuildFailureIsReportedAndDetachOnlyDropsTheSamePlugin) {
    CSprite sprite;
    EXPECT_TRUE(sprite.BuildPlugin());
    auto* counting = new CCountingSpritePlugin;
    sprite.SetPlugin(Held<IGraphPlugin>(counting).Get());
    EXPECT_TRUE(sprite.BuildPlugin());
    counting->buildResult = false;
    EXPECT_FALSE(sprite.BuildPlugin());
    EXPECT_EQ(counting->prepares, 2);
    ASSERT_EQ(notices.Notices().size(), 1u);
    EXPECT_NE(notices.Notices()[0].find(Cp("Direct3Dプラグインのビルドに失敗しました")), std::string::npos);

    Held<IGraphPlugin> other(new CCountingSpritePlugin);
    sprite.DetachPlugin(other.Get());
    EXPECT_EQ(sprite.Plugin().Get(), counting);
    sprite.DetachPlugin(counting);
    EXPECT_EQ(sprite.Plugin().Get(), nullptr);
}

// The plug-in field answers what it holds after every kind of change (the
// draw walk reads it without the holder's lock) and keeps exactly one
// reference of its own.
TEST_F(SpriteRecord, ThePluginFieldAnswersWhatItHoldsAfterEveryChange) {
    Held<IGraphPlugin> a(new CCountingSpritePlugin), b(new CCountingSpritePlugin), c(new CCountingSpritePlugin);
    const auto references = [](const Held<IGraphPlugin>& p) {
        p->AddRef();
        return p->Release();
    };
    CSprite sprite;
    EXPECT_EQ(sprite.Plugin().Get(), nullptr);
    sprite.SetPlugin(a.Get());
    EXPECT_EQ(sprite.Plugin().Get(), a.Get());
    EXPECT_EQ(references(a), 2);
    sprite.SetPlugin(b.Get());
    EXPECT_EQ(sprite.Plugin().Get(), b.Get());
    EXPECT_EQ(references(a), 1);
    EXPECT_EQ(references(b), 2);
    sprite.SetPlugin(Held<IGraphPlugin>(c.Get(), common::kAddRef).Get());
    EXPECT_EQ(sprite.Plugin().Get(), c.Get());
    EXPECT_EQ(references(b), 1);
    EXPECT_EQ(references(c), 2);

    CSprite copy(sprite);
    EXPECT_EQ(copy.Plugin().Get(), c.Get());
    EXPECT_EQ(references(c), 3);
    copy.ResetPlugin();
    EXPECT_EQ(copy.Plugin().Get(), nullptr);
    EXPECT_FALSE(copy.Plugin().IsValid());
    EXPECT_EQ(references(c), 2);

    sprite.DetachPlugin(c.Get());
    EXPECT_EQ(sprite.Plugin().Get(), nullptr);
    EXPECT_EQ(references(c), 1);
}

}  // namespace
}  // namespace spritetest
