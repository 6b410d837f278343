// The sprite surface's draw record and hit tests: the state's colours, clip
// and filters copied into the 2D sprite, the quad placed by origin, flips,
// show area and margins, and the point tests (bounds, quads, pixel alpha
// through plain and repeating textures).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "cg/sprites/sprite.h"
#include "parts/core/draw_state.h"
#include "parts/core/projection.h"
#include "parts/sprites/sprite_surface.h"
#include "sprites_fixture.h"

namespace spritestest {
namespace {

using partsengine::CSpriteSurface;
using partsengine::SDrawState;

struct SPlacement {
    float x = 0.0f, y = 0.0f;
    int32_t origin = 1;
    float angleY = 0.0f, angleZ = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    bool flipLR = false, flipTB = false;
};

SDrawState StateFor(const SPlacement& p) {
    SDrawState state;
    partsengine::SComposeValues v;
    v.x = p.x;
    v.y = p.y;
    v.originType = p.origin;
    v.angleY = p.angleY;
    v.angleZ = p.angleZ;
    v.scaleX = p.scaleX;
    v.scaleY = p.scaleY;
    v.reverseLR = p.flipLR;
    v.reverseTB = p.flipTB;
    partsengine::ComposeDrawState(state, v);
    return state;
}

// Screen corners within float error.
::testing::AssertionResult CornerAt(const Vector4& corner, float x, float y) {
    if (std::fabs(corner.x - x) < 0.01f && std::fabs(corner.y - y) < 0.01f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << corner.x << ", " << corner.y << ") is not (" << x << ", " << y
                                         << ")";
}

std::array<float, 8> TexturePoints(const dalvet::CSprite& sprite) {
    std::array<float, 8> t{};
    for (int i = 0; i < 8; ++i) t[size_t(i)] = sprite.TexCoord(i);
    return t;
}

// A surface of no size, as an asynchronous CG reads while it loads.
class CLoadingSurface final : public common::SuicideRefCounter<ISurface> {
public:
    uint8_t* GetPixelAddress(int32_t, int32_t) override { return nullptr; }
    uint8_t* GetExtraPlaneAddress(int32_t, int32_t) override { return nullptr; }
    int32_t GetWidth() override { return 0; }
    int32_t GetHeight() override { return 0; }
    int32_t GetBitsPerPixel() override { return 32; }
    int32_t GetPitch() override { return 0; }
    int32_t GetExtraPlanePitch() override { return 0; }
    bool HasPixels() override { return true; }
    bool HasAlpha() override { return true; }
};

class SpriteSurfaceDraw : public CSpritesFixture {
protected:
    // A w x h surface whose alpha is 255 where opaque(x, y), else 0.
    template <class F>
    static void Alpha(CSpriteSurface& s, int32_t w, int32_t h, F opaque) {
        ASSERT_TRUE(s.CreateSurface(w, h, 10, 20, 30, 0));
        const common::CInterfacePtr<ISurface> pixels = s.GetWritableSurface();
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) pixels->GetPixelAddress(x, y)[3] = opaque(x, y) ? 255 : 0;
    }
};

TEST_F(SpriteSurfaceDraw, TheStateIsCopiedIntoTheDrawRecord) {
    CSpriteSurface s;
    s.Draw(SDrawState{});  // nothing to draw into
    ASSERT_TRUE(s.CreateSurface(4, 4, 0, 0, 0, 255));
    SDrawState state = StateFor({});
    state.ClipValid = true;
    state.ClipX = 1;
    state.ClipY = 2;
    state.ClipWidth = 3;
    state.ClipHeight = 4;
    state.MulColorR = -4;
    state.MulColorG = 128;
    state.MulColorB = 300;
    state.DrawFilterType = 2;
    state.TextureFilter = false;
    state.TextureAddressType = 1;
    state.Alpha = 77;
    state.AlphaClipperSource = std::make_shared<dalvet::CSprite>();
    s.Draw(state);
    const dalvet::CSprite& d = *s.sprite;
    EXPECT_EQ(d.Clip(), 1);
    EXPECT_EQ(d.ClipRect(), common::CRect(1, 2, 3, 4));
    EXPECT_EQ(d.Color(0), 0);
    EXPECT_EQ(d.Color(1), 128);
    EXPECT_EQ(d.Color(2), 255);
    EXPECT_EQ(d.Color(3), 255);
    EXPECT_EQ(d.DrawType(), 2);
    EXPECT_EQ(d.Filter(), 0);
    EXPECT_EQ(d.Tiling(), 1);
    EXPECT_EQ(d.Alpha(), 77);
    EXPECT_EQ(d.Shown(), 1);
    EXPECT_EQ(d.MaskSprite(), state.AlphaClipperSource);
    EXPECT_EQ(d.ViewSize().width, 1280);
    EXPECT_EQ(d.ViewSize().height, 720);
    state.Visible = false;
    s.Draw(state);
    EXPECT_EQ(s.sprite->Shown(), 0);
    state.Visible = true;
    s.shown = false;
    s.Draw(state);
    EXPECT_EQ(s.sprite->Shown(), 0);
}

TEST_F(SpriteSurfaceDraw, AddColoursWithoutAPositiveComponentSubtract) {
    struct SCase {
        int32_t add[3];
        bool subtract;
        int32_t offset[3];
    };
    const SCase cases[] = {
        {{0, 0, 0}, true, {0, 0, 0}},
        {{-20, 0, 0}, true, {20, 0, 0}},
        {{-20, 5, 0}, false, {0, 5, 0}},
        {{300, -2147483647 - 1, 1}, false, {255, 0, 1}},
        {{-2147483647 - 1, -300, 0}, true, {255, 255, 0}},
    };
    CSpriteSurface s;
    ASSERT_TRUE(s.CreateSurface(4, 4, 0, 0, 0, 255));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.add[0]);
        SDrawState state = StateFor({});
        state.AddColorR = c.add[0];
        state.AddColorG = c.add[1];
        state.AddColorB = c.add[2];
        s.Draw(state);
        EXPECT_EQ(s.sprite->Subtract(), c.subtract ? 1 : 0);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(s.sprite->ColorOffset(i), c.offset[i]) << i;
        EXPECT_EQ(s.sprite->ColorOffset(3), 0);
    }
}

TEST_F(SpriteSurfaceDraw, TheOriginTypeMovesTheQuadByTheCanvasSize) {
    struct SCase {
        int32_t origin;
        float left, top;
    };
    // A 101 x 51 canvas at (200, 100): centre halves truncate.
    const SCase cases[] = {{1, 200, 100}, {2, 150, 100}, {3, 99, 100}, {4, 200, 75},  {5, 150, 75},
                           {6, 99, 75},   {7, 200, 49},  {8, 150, 49}, {9, 99, 49},   {0, 200, 100},
                           {10, 200, 100}};
    CSpriteSurface s;
    ASSERT_TRUE(s.CreateSurface(101, 51, 0, 0, 0, 255));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.origin);
        s.Draw(StateFor({200, 100, c.origin}));
        EXPECT_TRUE(CornerAt(s.sprite->ProjectedCorner(0), c.left, c.top));
        EXPECT_TRUE(CornerAt(s.sprite->ProjectedCorner(3), c.left + 101, c.top + 51));
        EXPECT_TRUE(CornerAt(s.sprite->ProjectedHitQuad().corners[0], c.left, c.top));
    }
}

TEST_F(SpriteSurfaceDraw, AShowAreaCutsTheTextureAndFlipsExchangeCornersAndTexturePoints) {
    StartCGs({{"hundred.png", cgtools::WritePNG(Solid(100, 100, {1, 2, 3, 255}))}});
    CSpriteSurface s;
    ASSERT_TRUE(s.LoadCG("hundred", true));
    SDrawState state = StateFor({300, 200, 5});
    state.AreaX = 10;
    state.AreaY = 10;
    state.AreaWidth = 20;
    state.AreaHeight = 20;
    s.Draw(state);
    EXPECT_EQ(TexturePoints(*s.sprite), (std::array<float, 8>{10, 10, 30, 10, 10, 30, 30, 30}));
    EXPECT_TRUE(CornerAt(s.sprite->ProjectedCorner(0), 290, 190));
    EXPECT_TRUE(CornerAt(s.sprite->ProjectedCorner(3), 310, 210));

    // Left-right: corner 0 at the quad's far x, with the u unflipped corner 1
    // had; the transform's own mirror then takes the quad to the left of
    // its position.
    s.Draw(StateFor({300, 200, 1, 0, 0, 1, 1, true}));
    EXPECT_TRUE(CornerAt(s.sprite->ProjectedCorner(0), 200, 200));
    EXPECT_TRUE(CornerAt(s.sprite->ProjectedCorner(1), 300, 200));
    EXPECT_EQ(TexturePoints(*s.sprite), (std::array<float, 8>{100, 0, 0, 0, 100, 100, 0, 100}));
    s.Draw(StateFor({300, 200, 1, 0, 0, 1, 1, false, true}));
    EXPECT_TRUE(CornerAt(s.sprite->ProjectedCorner(0), 300, 100));
    EXPECT_EQ(TexturePoints(*s.sprite), (std::array<float, 8>{0, 100, 100, 100, 0, 0, 100, 0}));

    // A sprite showing a cell of a shared page starts its texture there.
    s.area = common::CRect(40, 50, 8, 6);
    s.useArea = true;
    s.Draw(StateFor({0, 0}));
    EXPECT_EQ(TexturePoints(*s.sprite), (std::array<float, 8>{40, 50, 48, 50, 40, 56, 48, 56}));
}

TEST_F(SpriteSurfaceDraw, MarginsPlaceTheContentInsideTheCanvasQuad) {
    StartCGs({{"margins", PaddedCG("margins", 100, 50, 3, 1, 2, 2, Solid(95, 47, {9, 9, 9, 255}))}});
    CSpriteSurface s;
    ASSERT_TRUE(s.LoadCG("margins", true));
    s.Draw(StateFor({10, 20, 9}));
    // Canvas 100 x 50 from (-90, -30); the 96 x 48 pixels from margin (2, 0).
    EXPECT_TRUE(CornerAt(s.sprite->ProjectedHitQuad().corners[0], -90, -30));
    EXPECT_TRUE(CornerAt(s.sprite->ProjectedHitQuad().corners[3], 10, 20));
    EXPECT_TRUE(CornerAt(s.sprite->ProjectedCorner(0), -88, -30));
    EXPECT_TRUE(CornerAt(s.sprite->ProjectedCorner(3), 8, 18));
    EXPECT_EQ(TexturePoints(*s.sprite), (std::array<float, 8>{0, 0, 96, 0, 0, 48, 96, 48}));
}

TEST_F(SpriteSurfaceDraw, UnrotatedHitsAreTheCanvasBoxAndItsPixels) {
    CSpriteSurface s;
    EXPECT_FALSE(s.HitTest(0, 0, false));
    // Opaque left half of a 20 x 10 picture at (100, 50).
    Alpha(s, 20, 10, [](int32_t x, int32_t) { return x < 10; });
    EXPECT_FALSE(s.HitTest(105, 55, false));  // its corners start at zero
    s.Draw(StateFor({100, 50}));
    struct SCase {
        int32_t x, y;
        bool box, pixel;
    };
    const SCase cases[] = {{100, 50, true, true},  {109, 59, true, true},   {110, 55, true, false},
                           {119, 59, true, false}, {120, 55, false, false}, {99, 55, false, false},
                           {105, 60, false, false}, {105, 49, false, false}};
    for (const SCase& c : cases) {
        EXPECT_EQ(s.HitTest(c.x, c.y, false), c.box) << c.x << "," << c.y;
        EXPECT_EQ(s.HitTest(c.x, c.y, true), c.pixel) << c.x << "," << c.y;
    }
}

TEST_F(SpriteSurfaceDraw, RepeatingTexturesLookTheirPixelUpThroughTheScale) {
    // 40 x 4 with only column 20 opaque; drawn at scale 2 (80 wide).
    CSpriteSurface s;
    Alpha(s, 40, 4, [](int32_t x, int32_t) { return x == 20; });
    SDrawState state = StateFor({0, 0, 1, 0, 0, 2.0f, 1.0f});
    struct SCase {
        uint8_t tiling;
        int32_t x;
        bool hit;
    };
    // At x = 60 the texture's u is 30: times 2 is 60, wrapped into 40 is 20.
    const SCase cases[] = {{1, 60, true}, {1, 61, false}, {1, 20, true}, {0, 60, false}, {0, 40, true}};
    for (const SCase& c : cases) {
        state.TextureAddressType = c.tiling;
        s.Draw(state);
        EXPECT_EQ(s.HitTest(c.x, 1, true), c.hit) << int(c.tiling) << " at " << c.x;
    }
}

TEST_F(SpriteSurfaceDraw, RotatedHitsFollowTheQuadAndItsPixels) {
    CSpriteSurface s;
    // 20 x 20, opaque where x < 10 (left half).
    Alpha(s, 20, 20, [](int32_t x, int32_t) { return x < 10; });
    // Turned 180 degrees about its top-left corner at (200, 200): it covers
    // (180, 180)-(200, 200), its opaque half on the right.
    s.Draw(StateFor({200, 200, 1, 0, 180.0f}));
    EXPECT_TRUE(s.transformRotated);
    EXPECT_TRUE(s.HitTest(190, 190, false));
    EXPECT_TRUE(s.HitTest(195, 190, true));
    EXPECT_FALSE(s.HitTest(185, 190, true));
    EXPECT_FALSE(s.HitTest(205, 190, false));
    // 45 degrees: the box's corner lies outside the diamond.
    s.Draw(StateFor({200, 200, 5, 0, 45.0f}));
    EXPECT_TRUE(s.HitTest(200, 200, false));
    EXPECT_FALSE(s.HitTest(188, 188, false));
    EXPECT_TRUE(s.HitTest(195, 200, true) != s.HitTest(205, 200, true));
    // In perspective (turned about Y), the pixels still decide.
    s.Draw(StateFor({200, 200, 1, 40.0f, 0.0f}));
    const int32_t left = int32_t(std::ceil(s.sprite->ProjectedCorner(0).x));
    const int32_t right = int32_t(s.sprite->ProjectedCorner(1).x);
    ASSERT_LT(left + 4, right - 4);
    EXPECT_TRUE(s.HitTest(left + 1, 210, true));
    EXPECT_FALSE(s.HitTest(right - 1, 210, true));
}

TEST_F(SpriteSurfaceDraw, DegenerateQuadsAndLoadingSurfacesHitNothing) {
    CSpriteSurface s;
    Alpha(s, 20, 10, [](int32_t, int32_t) { return true; });
    // Squeezed to no width and turned: a line.
    s.Draw(StateFor({100, 50, 1, 0.0f, 30.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(s.transformRotated);
    EXPECT_FALSE(s.HitTestAlphaQuad(97, 55, 95, 10));
    EXPECT_FALSE(s.HitTest(97, 55, true));
    EXPECT_FALSE(s.HitTestAlphaRect(100, 55, 100, 50, 0, 10));
    EXPECT_FALSE(s.HitTestAlphaRect(100, 55, 100, 50, 20, -1));

    // A CG still loading: placed by its record, no pixels yet.
    CSpriteSurface loading;
    loading.CreateSprite();
    loading.cgInfo.Attach(new cgmanager::CCGInfo(40, 30, 32, "loading"));
    loading.sprite->SetSurface(common::CInterfacePtr<ISurface>(new CLoadingSurface).Get());
    EXPECT_TRUE(loading.IsSurfaceEmpty());
    loading.Draw(StateFor({0, 0}));
    EXPECT_TRUE(loading.HitTest(10, 10, false));
    EXPECT_FALSE(loading.HitTest(10, 10, true));
    loading.Draw(StateFor({20, 20, 1, 0, 30.0f}));
    EXPECT_FALSE(loading.HitTest(30, 30, true));
}

// Hit tests draw before every test, mostly with the state the frame drew
// with; a surface skips placing its quad again when nothing it is placed
// from changed. Along a run of changes, a surface drawn many times answers
// as a fresh surface drawn once with the same values: the same placed
// record and the same hits, box and pixel, over the whole region.
TEST_F(SpriteSurfaceDraw, AKeptPlacementAnswersAsAFreshOneAfterEveryChange) {
    StartCGs({{"margins", PaddedCG("margins", 40, 30, 3, 1, 2, 2, Solid(35, 27, {9, 9, 9, 255}))}});
    struct SSetup {
        const char* what;
        SPlacement place;
        int32_t width = 20, height = 10;
        common::CRect window;
        bool ownProjection = false;
        int32_t globalWidth = 1280;
        bool useArea = false;
        bool margins = false;
    };
    const SPlacement base{100, 50};
    const SSetup steps[] = {
        {"first draw", base},
        {"the same again", base},
        {"moved", {130, 60}},
        {"moved back", base},
        {"turned", {100, 50, 1, 0.0f, 30.0f}},
        {"turned about Y", {100, 50, 1, 40.0f, 0.0f}},
        {"scaled", {100, 50, 1, 0.0f, 0.0f, 2.0f, 1.5f}},
        {"flipped", {100, 50, 1, 0.0f, 0.0f, 1.0f, 1.0f, true, true}},
        {"origin moved", {100, 50, 5}},
        {"the same again", {100, 50, 5}},
        {"show area", {100, 50, 5}, 20, 10, common::CRect(5, 2, 8, 6)},
        {"resized surface", base, 30, 16},
        {"a cell of a page", base, 30, 16, {}, false, 1280, true},
        {"own projection", base, 20, 10, {}, true},
        {"global projection changed", base, 20, 10, {}, false, 640},
        {"a CG with margins", base, 20, 10, {}, false, 1280, false, true},
        {"back to the plain surface", base},
    };
    const auto prepare = [](CSpriteSurface& s, const SSetup& setup) {
        if (setup.margins) {
            ASSERT_TRUE(s.LoadCG("margins", true));
        } else if (s.cgInfo.IsValid() || s.GetWidth() != setup.width || s.GetHeight() != setup.height) {
            s.cgInfo.Reset();
            s.useArea = false;
            Alpha(s, setup.width, setup.height, [](int32_t x, int32_t y) { return (x + y) % 3 != 0; });
        }
        s.useArea = setup.useArea;
        s.area = common::CRect(4, 2, setup.width - 6, setup.height - 4);
    };
    const auto stateOf = [](const SSetup& setup, const std::shared_ptr<partsengine::CProjection>& own) {
        SDrawState state = StateFor(setup.place);
        if (setup.ownProjection) state.Projection = own;
        return state;
    };
    const auto own = std::make_shared<partsengine::CProjection>(800, 600, 30.0f);
    CSpriteSurface kept;
    for (const SSetup& setup : steps) {
        SCOPED_TRACE(setup.what);
        partsengine::ResetGlobalProjection(setup.globalWidth, setup.globalWidth * 9 / 16);
        prepare(kept, setup);
        const SDrawState state = stateOf(setup, own);
        // Twice, as a frame and then a hit test draw it.
        kept.Draw(state, setup.window);
        kept.Draw(state, setup.window);
        CSpriteSurface fresh;
        prepare(fresh, setup);
        fresh.Draw(state, setup.window);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(std::memcmp(&kept.sprite->ProjectedCorner(k), &fresh.sprite->ProjectedCorner(k), sizeof(Vector4)),
                      0)
                << "corner " << k;
            EXPECT_EQ(std::memcmp(&kept.sprite->ProjectedHitQuad().corners[k],
                                  &fresh.sprite->ProjectedHitQuad().corners[k], sizeof(Vector4)),
                      0)
                << "hit corner " << k;
        }
        EXPECT_EQ(TexturePoints(*kept.sprite), TexturePoints(*fresh.sprite));
        EXPECT_EQ(kept.sprite->ViewSize().width, fresh.sprite->ViewSize().width);
        EXPECT_EQ(kept.sprite->ViewSize().height, fresh.sprite->ViewSize().height);
        int32_t hits = 0;
        for (int32_t y = 0; y < 160; y += 2)
            for (int32_t x = 20; x < 220; x += 2)
                for (const bool pixels : {false, true}) {
                    const bool hit = kept.HitTest(x, y, pixels);
                    ASSERT_EQ(hit, fresh.HitTest(x, y, pixels)) << x << "," << y << (pixels ? " by pixels" : "");
                    hits += hit ? 1 : 0;
                }
        EXPECT_GT(hits, 0);
    }
    partsengine::ResetGlobalProjection(1280, 720);

    // Moved away, the old place no longer hits; a sprite replaced in place
    // (a new one, never placed) is placed although the values are the same.
    kept.Draw(StateFor(base));
    EXPECT_TRUE(kept.HitTest(101, 51, false));
    kept.Draw(StateFor({400, 300}));
    EXPECT_FALSE(kept.HitTest(101, 51, false));
    EXPECT_TRUE(kept.HitTest(401, 301, false));
    const common::CInterfacePtr<ISurface> pixels = kept.GetSurface();
    kept.sprite = std::make_shared<dalvet::CSprite>();
    kept.sprite->SetSurface(pixels.Get());
    kept.Draw(StateFor({400, 300}));
    EXPECT_TRUE(kept.HitTest(401, 301, false));
    EXPECT_TRUE(CornerAt(kept.sprite->ProjectedCorner(0), 400, 300));
}

}  // namespace
}  // namespace spritestest
