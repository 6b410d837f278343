// The sprite renderer on a headless graphics engine: the vertices it writes,
// what each draw type, colour, clip and mask puts on the screen, how runs of
// equal sprites batch into single draws, plug-ins breaking runs, the ring of
// vertex buffers and the cross-fade of a transition.
#include <gtest/gtest.h>

#include <functional>

#include "cg/sprites/draw_list.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "sprite_draw_fixture.h"
#include "support/fake_main_system.h"
#include "support/log_capture.h"
#include "support/frame_watch.h"

namespace spritetest {
namespace {

using dalvet::CSprite;
using dalvet::CSpriteRenderer;
using dalvet::SSpriteVertex;
using testsupport::Cp;

class CRunBreakingPlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    bool Prepare() override { return true; }
    bool Draw() override { return ++draws, drawResult; }
    bool Detach() override { return true; }
    bool RequiresDrawing() override { return true; }
    int draws = 0;
    bool drawResult = true;
};

class SpriteRenderer : public CSpriteDrawTest {
protected:
    void SetUp() override {
        CSpriteDrawTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(renderer.CreateTransition());
    }
    void TearDown() override {
        renderer.Clear();
        CSpriteDrawTest::TearDown();
    }
    void Add(const std::shared_ptr<CSprite>& sprite) { renderer.CurrentList().Sprites().push_back(sprite); }
    // The draws one frame of the prepared list costs.
    uint64_t DrawsOfOneFrame() {
        EXPECT_TRUE(renderer.Prepare(engine.get(), ViewRect()));
        const uint64_t before = Draws();
        EXPECT_TRUE(renderer.Draw(engine.get()));
        return Draws() - before;
    }
    static Rgba Rgb(const Rgba& c) { return {c[0], c[1], c[2], 0}; }

    CSpriteRenderer renderer;
};

TEST_F(SpriteRenderer, VerticesOfAKnownSpriteInClipSpaceWithTheirW) {
    Held<ISurface> picture = Solid(16, 8, {1, 1, 1, 255});
    auto sprite = std::make_shared<CSprite>();
    sprite->SetSurface(picture.Get());
    const Vector4 corners[4] = {{0.25f, -0.5f, 0.1f, 1.0f}, {0.75f, -0.5f, 0.2f, 2.0f}, {0.25f, -1.0f, 0.3f, 1.0f},
                                {0.75f, -1.0f, 0.4f, 1.0f}};
    const float uv[8] = {0, 0, 16, 0, 0, 8, 8, 4};
    sprite->SetProjection(corners, corners, uv, common::CSize(W, H));
    sprite->SetTiling(1, 2.0f, 3.0f);
    // A sprite without texture writes nothing; the list's area starts 8 pixels right and 6 down.
    CSprite bare;
    SSpriteVertex v[12] = {};
    int32_t index = 0;
    bare.WriteVertices(v, index, common::CRect(8, 6, W, H));
    EXPECT_EQ(index, 0);
    ASSERT_TRUE(sprite->PrepareTexture(engine.get()));
    index = 6;
    sprite->WriteVertices(v, index, common::CRect(8, 6, W, H));
    EXPECT_EQ(index, 12);
    // X = (8w + x*32)/32 - w, Y = (6w + y*-24)/-24 + w, U, V over 16x8, tiled by the scales.
    const SSpriteVertex expected[4] = {{-0.5f, 0.25f, 0.1f, 0.0f, 0.0f, 1.0f, 0.0f},
                                       {-0.75f, 1.0f, 0.2f, 2.0f, 0.0f, 2.0f, 0.0f},
                                       {-0.5f, -0.25f, 0.3f, 0.0f, 3.0f, 1.0f, 0.0f},
                                       {0.0f, -0.25f, 0.4f, 1.0f, 1.5f, 1.0f, 0.0f}};
    const int order[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const SSpriteVertex& e = expected[order[i]];
        const SSpriteVertex& got = v[6 + i];
        EXPECT_FLOAT_EQ(got.x, e.x);
        EXPECT_FLOAT_EQ(got.y, e.y);
        EXPECT_FLOAT_EQ(got.z, e.z);
        EXPECT_FLOAT_EQ(got.u, e.u);
        EXPECT_FLOAT_EQ(got.v, e.v);
        EXPECT_FLOAT_EQ(got.w, e.w);
        EXPECT_FLOAT_EQ(got.zero, 0.0f);
    }
}

TEST_F(SpriteRenderer, DrawTypesColoursClipAndMaskLandWhereTheyShould) {
    const Rgba grey = {100, 100, 100, 255};
    struct SCase {
        const char* name;
        Rgba picture;
        void (*set)(CSprite&);
        Rgba inside;  // red, green, blue over the grey background
    };
    const SCase cases[] = {
        {"opaque", {255, 0, 0, 255}, [](CSprite&) {}, {255, 0, 0, 0}},
        {"colour", {255, 255, 255, 255}, [](CSprite& s) { s.SetColor(40, 128, 200); },
         {40, 128, 200, 0}},
        {"half_alpha", {255, 255, 255, 255}, [](CSprite& s) { s.SetAlpha(128); }, {178, 178, 178, 0}},
        {"offset", {100, 100, 100, 255}, [](CSprite& s) { s.SetColorOffset(0, 50), s.SetColorOffset(2, 20); },
         {150, 100, 120, 0}},
        {"offset_subtracted", {100, 100, 100, 255},
         [](CSprite& s) { s.SetColorOffset(1, 60), s.SetSubtract(1); }, {100, 40, 100, 0}},
        {"type1_adds", {50, 60, 70, 255}, [](CSprite& s) { s.SetDrawType(1); }, {150, 160, 170, 0}},
        {"type2_multiplies", {128, 255, 0, 255}, [](CSprite& s) { s.SetDrawType(2); }, {50, 100, 0, 0}},
        {"type3_screens", {255, 0, 255, 255}, [](CSprite& s) { s.SetDrawType(3); }, {255, 100, 255, 0}},
    };
    Held<ISurface> background = Solid(4, 4, grey);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.CurrentList().Sprites().clear();
        Add(SpriteAt(background.Get(), 0, 0, W, H));
        Held<ISurface> picture = Solid(8, 8, c.picture);
        auto sprite = SpriteAt(picture.Get(), 8, 8, 24, 24);
        c.set(*sprite);
        Add(sprite);
        const std::vector<uint8_t> frame = DrawFrame(renderer);
        Keep(std::string("sprite_") + c.name, frame, W, H);
        EXPECT_TRUE(Near(Rgb(At(frame, W, 8, 8)), c.inside));
        EXPECT_TRUE(Near(Rgb(At(frame, W, 23, 23)), c.inside));
        EXPECT_TRUE(Near(Rgb(At(frame, W, 24, 24)), Rgb(grey)));
        EXPECT_TRUE(Near(Rgb(At(frame, W, 7, 12)), Rgb(grey)));
    }
    EXPECT_TRUE(notices.Shown().empty());
}

TEST_F(SpriteRenderer, ClipRectangleAndMaskSpriteCutTheSprite) {
    Held<ISurface> red = Solid(16, 16, {255, 0, 0, 255});
    // Opaque on the left half, clear on the right.
    Held<ISurface> half = MakeSurface(16, 16, [](int32_t x, int32_t) {
        return Rgba{0, 0, 0, static_cast<uint8_t>(x < 8 ? 255 : 0)};
    });

    auto clipped = SpriteAt(red.Get(), 0, 0, 32, 32);
    clipped->SetClip(1);
    clipped->SetClipRect(common::CRect(4, 6, 8, 10));
    Add(clipped);
    auto masked = SpriteAt(red.Get(), 32, 0, 48, 16);
    masked->SetMaskSprite(SpriteAt(half.Get(), 32, 0, 48, 16));
    Add(masked);
    const std::vector<uint8_t> frame = DrawFrame(renderer);
    Keep("sprite_clip_mask", frame, W, H);
    const Rgba red4 = {255, 0, 0, 255}, none = {0, 0, 0, 0};
    EXPECT_TRUE(Near(At(frame, W, 4, 6), red4));
    EXPECT_TRUE(Near(At(frame, W, 11, 15), red4));
    EXPECT_TRUE(Near(At(frame, W, 3, 6), none));
    EXPECT_TRUE(Near(At(frame, W, 12, 10), none));
    EXPECT_TRUE(Near(At(frame, W, 8, 16), none));
    EXPECT_TRUE(Near(Rgb(At(frame, W, 33, 4)), Rgb(red4)));
    EXPECT_TRUE(Near(Rgb(At(frame, W, 39, 12)), Rgb(red4)));
    EXPECT_TRUE(Near(Rgb(At(frame, W, 41, 4)), Rgb(none)));
    EXPECT_TRUE(Near(Rgb(At(frame, W, 47, 12)), Rgb(none)));
}

// Neighbours sharing a texture batch only when they clip alike: each keeps
// its own clip rectangle (or none) on the screen.
TEST_F(SpriteRenderer, NeighboursSharingATextureKeepTheirOwnClips) {
    Held<ISurface> red = Solid(4, 4, {255, 0, 0, 255});
    struct SClipCase {
        const char* name;
        int clipLeft, clipRight;  // the right sprite's clip rectangle, columns [left, right)
        bool rightClipped;
    };
    // The left sprite covers columns 0-15 clipped to 0-7; the right one 16-31.
    const SClipCase cases[] = {{"other_rectangle", 24, 32, true}, {"unclipped", 0, 8, false}};
    for (const SClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.CurrentList().Sprites().clear();
        auto left = SpriteAt(red.Get(), 0, 0, 16, 16);
        left->SetClip(1);
        left->SetClipRect(common::CRect(0, 0, 8, 16));
        auto right = SpriteAt(red.Get(), 16, 0, 32, 16);
        right->SetClip(c.rightClipped ? 1 : 0);
        right->SetClipRect(common::CRect(c.clipLeft, 0, c.clipRight - c.clipLeft, 16));
        Add(left);
        Add(right);
        const std::vector<uint8_t> frame = DrawFrame(renderer);
        const Rgba red4 = {255, 0, 0, 255}, none = {0, 0, 0, 0};
        EXPECT_TRUE(Near(At(frame, W, 4, 8), red4));
        EXPECT_TRUE(Near(At(frame, W, 12, 8), none));
        EXPECT_TRUE(Near(At(frame, W, 20, 8), c.rightClipped ? none : red4));
        EXPECT_TRUE(Near(At(frame, W, 28, 8), red4));
    }
}

TEST_F(SpriteRenderer, RunsOfEqualStateBatchIntoOneDraw) {
    Held<ISurface> a = Solid(4, 4, {255, 0, 0, 255});
    Held<ISurface> b = Solid(4, 4, {0, 255, 0, 255});
    auto A = [&](float x) { return SpriteAt(a.Get(), x, 0, x + 4, 4); };
    auto B = [&](float x) { return SpriteAt(b.Get(), x, 0, x + 4, 4); };
    struct SCase {
        const char* pattern;
        uint64_t draws;
    };
    // Each letter a sprite: A and B differ in texture, a is A in another
    // colour, s is A scaled (scales are not compared), h is A half a pixel
    // over, no longer shown 1:1 and so filtered unlike its neighbours; r is
    // A with another clip rectangle and the clip off (the rectangle reaches
    // no pixel), c and d clip to rectangles of their own.
    const SCase cases[] = {{"AAAAAAAAAA", 1}, {"ABA", 3}, {"AAB", 2}, {"AaA", 3}, {"AsA", 1},
                           {"AhA", 3},        {"ArA", 1}, {"cc", 1},  {"cdc", 3}, {"AcA", 3}, {"", 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        renderer.CurrentList().Sprites().clear();
        float x = 0;
        for (const char* p = c.pattern; *p; ++p, x += 4) {
            std::shared_ptr<CSprite> sprite = *p == 'B' ? B(x) : A(x);
            if (*p == 'a') sprite->SetColor(3, 254);
            if (*p == 's') sprite->SetTiling(sprite->Tiling(), 3.0f, sprite->ScaleY());
            if (*p == 'r' || *p == 'c' || *p == 'd') sprite->SetClipRect(common::CRect(0, 0, *p == 'd' ? 8 : 40, 4));
            if (*p == 'c' || *p == 'd') sprite->SetClip(1);
            if (*p == 'h') sprite = SpriteAt(a.Get(), x + 0.5f, 0, x + 4.5f, 4);
            Add(sprite);
        }
        EXPECT_EQ(DrawsOfOneFrame(), c.draws);
    }
}

// A sprite shown 1:1 is point-sampled, which must give exactly its texels;
// the same sprite stretched beside it keeps its linear filtering.
TEST_F(SpriteRenderer, OneToOneSpritesShowTheirTexelsAndStretchedOnesStayFiltered) {
    Held<ISurface> ramp = MakeSurface(4, 4, [](int32_t x, int32_t y) {
        return Rgba{static_cast<uint8_t>(x * 80), static_cast<uint8_t>(y * 80), 40, 255};
    });
    Add(SpriteAt(ramp.Get(), 0, 0, 4, 4));
    Add(SpriteAt(ramp.Get(), 8, 0, 16, 8));
    EXPECT_EQ(DrawsOfOneFrame(), 2u);
    Add(SpriteAt(ramp.Get(), 20, 2, 24, 6));
    const std::vector<uint8_t> frame = DrawFrame(renderer);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(At(frame, W, x, y), SurfaceAt(ramp.Get(), x, y));
            EXPECT_EQ(At(frame, W, 20 + x, 2 + y), SurfaceAt(ramp.Get(), x, y));
        }
    // Pixel 9 of the stretched one samples a quarter of the way from texel
    // 0 to texel 1.
    EXPECT_TRUE(Near(At(frame, W, 9, 0), Rgba{20, 0, 40, 255}, 2));
}

TEST_F(SpriteRenderer, APluginBreaksTheRunAndDrawsInItsPlace) {
    Held<ISurface> a = Solid(4, 4, {255, 0, 0, 255});
    auto* plugin = new CRunBreakingPlugin;
    Held<IGraphPlugin> held(plugin);
    auto carrier = SpriteAt(a.Get(), 4, 0, 8, 4);
    carrier->SetPlugin(held.Get());
    Add(SpriteAt(a.Get(), 0, 0, 4, 4));
    Add(carrier);
    Add(SpriteAt(a.Get(), 8, 0, 12, 4));
    EXPECT_EQ(DrawsOfOneFrame(), 2u);
    EXPECT_EQ(plugin->draws, 1);

    // A failing plug-in fails the list drawing.
    plugin->drawResult = false;
    ASSERT_TRUE(renderer.Prepare(engine.get(), ViewRect()));
    EXPECT_FALSE(renderer.Draw(engine.get()));
}

// The draw walk asks each sprite for its plug-in when it draws, not when
// the list was prepared.
TEST_F(SpriteRenderer, APluginTakenAwayAfterPreparationNoLongerDraws) {
    Held<ISurface> red = Solid(4, 4, {255, 0, 0, 255});
    Held<IGraphPlugin> held(new CRunBreakingPlugin);
    auto carrier = SpriteAt(red.Get(), 0, 0, 4, 4);
    carrier->SetPlugin(held.Get());
    Add(carrier);
    ASSERT_TRUE(renderer.Prepare(engine.get(), ViewRect()));
    carrier->ResetPlugin();
    const uint64_t before = Draws();
    EXPECT_TRUE(renderer.Draw(engine.get()));
    // Drawn as a sprite of its own.
    EXPECT_EQ(Draws() - before, 1u);
    EXPECT_EQ(static_cast<CRunBreakingPlugin*>(held.Get())->draws, 0);
}

TEST_F(SpriteRenderer, SpritesWithoutTextureOrWithABadDrawTypeAreSkipped) {
    Held<ISurface> a = Solid(4, 4, {255, 0, 0, 255});
    Add(SpriteAt(a.Get(), 0, 0, 4, 4));
    Add(std::make_shared<CSprite>());
    Add(SpriteAt(a.Get(), 4, 0, 8, 4));
    EXPECT_EQ(DrawsOfOneFrame(), 2u);
    EXPECT_TRUE(notices.Shown().empty());

    auto bad = SpriteAt(a.Get(), 8, 0, 12, 4);
    bad->SetDrawType(7);
    Add(bad);
    EXPECT_EQ(DrawsOfOneFrame(), 2u);
    ASSERT_EQ(notices.Notices().size(), 1u);
    EXPECT_NE(notices.Notices()[0].find(Cp("スプライトレンダラのシェーダ设置に失敗しました")), std::string::npos);
}

TEST_F(SpriteRenderer, FiveBuffersTakeTurnsAndOnlyGrow) {
    Held<ISurface> a = Solid(4, 4, {255, 0, 0, 255});
    for (int i = 0; i < 3; ++i) Add(SpriteAt(a.Get(), 0, 0, 4, 4));
    std::vector<IVertexBuffer*> used;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(renderer.Prepare(engine.get(), ViewRect()));
        used.push_back(renderer.CurrentList().CurrentBuffer());
    }
    EXPECT_EQ(renderer.CurrentList().RingSize(), 5u);
    EXPECT_EQ(used[5], used[0]);
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j) EXPECT_NE(used[i], used[j]);

    renderer.CurrentList().Sprites().resize(1);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(renderer.Prepare(engine.get(), ViewRect()));
        EXPECT_EQ(renderer.CurrentList().CurrentBuffer()->GetVertexCount(), 18);
    }
    // A frame that was not prepared draws nothing; a prepared one draws once.
    EXPECT_TRUE(renderer.Draw(engine.get()));
    const uint64_t before = Draws();
    EXPECT_TRUE(renderer.Draw(engine.get()));
    EXPECT_EQ(Draws(), before);
}

// Each buffer keeps its vertices from one turn to the next. Whatever
// changes between frames, every buffer of the ring then draws what a list
// prepared from nothing draws, and it writes the vertices of the sprites
// that changed or moved to another place alone.
TEST_F(SpriteRenderer, KeptVerticesDrawWhatAFreshListDraws) {
    const testsupport::CFrameCheckOff off("counts the vertices each frame writes");
    const Rgba quadrant[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    const auto quadrants = [&](int32_t side) {
        return MakeSurface(side, side, [&quadrant, side](int32_t x, int32_t y) {
            return quadrant[(x < side / 2 ? 0 : 1) + (y < side / 2 ? 0 : 2)];
        });
    };
    // Tiles of 2x2 pixels over the whole view, whose vertices outgrow the
    // size from which the device writes the driver's own store, and over
    // them two sprites of four coloured quarters.
    Held<ISurface> tiles[3] = {Solid(2, 2, quadrant[0]), Solid(2, 2, quadrant[1]), Solid(2, 2, quadrant[2])};
    Held<ISurface> small = quadrants(4), large = quadrants(8);
    std::vector<std::shared_ptr<CSprite>>& list = renderer.CurrentList().Sprites();
    for (int32_t y = 0; y < H / 2; ++y)
        for (int32_t x = 0; x < W / 2; ++x)
            Add(SpriteAt(tiles[(x + y) % 3].Get(), float(2 * x), float(2 * y), float(2 * x + 2), float(2 * y + 2)));
    const auto patterned = SpriteAt(small.Get(), 8, 8, 24, 24);
    const auto other = SpriteAt(small.Get(), 32, 8, 48, 24);
    Add(patterned);
    Add(other);
    common::CRect area = ViewRect();
    const auto frame = [&](CSpriteRenderer& r) {
        EXPECT_TRUE(r.Prepare(engine.get(), area));
        EXPECT_TRUE(r.Draw(engine.get()));
        return ReadBackBuffer();
    };
    const auto all = [&] { return int32_t(list.size()) * 6; };
    for (size_t i = 0; i < dalvet::CSpriteList::kRingSize; ++i) (void)frame(renderer);

    struct SCase {
        const char* name;
        std::function<void()> change;
        std::function<int32_t()> written;  // by the first frame after it
    };
    const SCase cases[] = {
        {"nothing changed", [] {}, [] { return 0; }},
        {"a sprite moved", [&] { Place(*patterned, 10, 10, 26, 26, 4, 4); }, [] { return 6; }},
        {"a texture tiled twice over", [&] { patterned->SetTiling(1, 2.0f, 2.0f); }, [] { return 6; }},
        {"a surface of another size", [&] { other->SetSurface(large.Get()); }, [] { return 6; }},
        {"a sprite placed where it stood", [&] { Place(*other, 32, 8, 48, 24, 4, 4); }, [] { return 0; }},
        {"a sprite taken out", [&] { list.erase(list.begin() + 100); }, [&] { return all() - 6 * 100; }},
        {"a sprite without a texture put in", [&] { list.insert(list.begin() + 50, std::make_shared<CSprite>()); },
         [] { return 0; }},
        {"the list's area moved", [&] { area.pos.x = 4; }, [&] { return all() - 6; }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // Once round the ring, and the first buffer again.
        for (size_t turn = 0; turn <= dalvet::CSpriteList::kRingSize; ++turn) {
            const std::vector<uint8_t> kept = frame(renderer);
            if (turn == 0) {
                EXPECT_EQ(renderer.CurrentList().WrittenVertices(), c.written());
            }
            CSpriteRenderer fresh;
            ASSERT_TRUE(fresh.CreateTransition());
            fresh.CurrentList().Sprites() = list;
            EXPECT_TRUE(kept == frame(fresh)) << "turn " << turn;
        }
    }
    Keep("sprite_kept_vertices", frame(renderer), W, H);
    EXPECT_TRUE(notices.Shown().empty());
}

TEST_F(SpriteRenderer, WithoutATransitionNothingIsPreparedOrDrawn) {
    CSpriteRenderer bare;
    Held<ISurface> a = Solid(4, 4, {255, 0, 0, 255});
    bare.CurrentList().Sprites().push_back(SpriteAt(a.Get(), 0, 0, 4, 4));
    EXPECT_TRUE(bare.Prepare(engine.get(), ViewRect()));
    EXPECT_FALSE(bare.IsPrepared());
    EXPECT_EQ(bare.CurrentList().CurrentBuffer(), nullptr);
    EXPECT_FALSE(bare.BeginTransition(engine.get(), 1, 0, common::CSize(W, H)));
    EXPECT_FALSE(bare.EndTransition());
}

TEST_F(SpriteRenderer, ACrossFadeBlendsTheSnapshotIntoTheCurrentList) {
    Held<ISurface> blue = Solid(4, 4, {0, 0, 255, 255});
    Held<ISurface> red = Solid(4, 4, {255, 0, 0, 255});
    renderer.SnapshotList().Sprites().push_back(SpriteAt(blue.Get(), 0, 0, W, H));
    Add(SpriteAt(red.Get(), 0, 0, W, H));
    ASSERT_TRUE(renderer.BeginTransition(engine.get(), 2, 0, common::CSize(W, H)));
    struct SCase {
        float rate;
        Rgba expected;
    };
    const SCase cases[] = {{0.0f, {0, 0, 255, 255}}, {0.5f, {127, 0, 128, 255}}, {1.0f, {255, 0, 0, 255}}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.rate);
        ASSERT_TRUE(renderer.PrepareTransition(engine.get(), c.rate, ViewRect()));
        ASSERT_TRUE(renderer.Draw(engine.get()));
        const std::vector<uint8_t> frame = ReadBackBuffer();
        Keep("sprite_crossfade_" + std::to_string(static_cast<int>(c.rate * 10)), frame, W, H);
        EXPECT_TRUE(Near(Rgb(At(frame, W, 10, 10)), Rgb(c.expected)));
        EXPECT_TRUE(Near(Rgb(At(frame, W, W - 1, H - 1)), Rgb(c.expected)));
    }
    EXPECT_TRUE(renderer.EndTransition());
    EXPECT_FALSE(renderer.EndTransition());
    // Outside the transition the snapshot is let go at preparation.
    ASSERT_TRUE(renderer.Prepare(engine.get(), ViewRect()));
    EXPECT_TRUE(renderer.SnapshotList().Sprites().empty());
}

// A frame draws its sprites' quads up to a number of screens of pixels,
// counted from the top: the lowest past it are left out, told once. A blue
// picture at the bottom under faint red ones shows whether it was drawn.
TEST_F(SpriteRenderer, TheLowestSpritesPastTheFramesScreensOfPixelsAreLeftOutAndToldOnce) {
    constexpr int64_t kScreens = dalvet::kFrameScreensDrawn;
    Held<ISurface> blue = Solid(4, 4, {0, 0, 255, 255});
    Held<ISurface> red = Solid(4, 4, {255, 0, 0, 255});
    struct SCase {
        const char* name;
        int64_t faint;      // faint sprites over the blue one
        float faintLeft;    // where each starts: half of one off the view covers half a screen
        size_t leftOut;
    };
    const SCase cases[] = {
        {"at_the_budget", kScreens - 1, 0.0f, 0},
        {"one_screen_past", kScreens, 0.0f, 1},
        {"halves_off_the_view_count_half", 2 * (kScreens - 1), -W / 2.0f, 0},
        {"half_a_screen_past", 2 * kScreens - 1, -W / 2.0f, 1},
        {"twice_the_budget", 2 * kScreens - 1, 0.0f, size_t(kScreens)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::CLogCapture log;
        CSpriteRenderer frame;
        ASSERT_TRUE(frame.CreateTransition());
        frame.CurrentList().Sprites().push_back(SpriteAt(blue.Get(), 0, 0, W, H));
        for (int64_t i = 0; i < c.faint; ++i) {
            auto sprite = SpriteAt(red.Get(), c.faintLeft, 0, c.faintLeft + W, H);
            sprite->SetAlpha(1);
            frame.CurrentList().Sprites().push_back(sprite);
        }
        // Until a buffer of the ring comes round again with its kept places.
        std::vector<uint8_t> pixels;
        for (size_t turn = 0; turn <= dalvet::CSpriteList::kRingSize; ++turn) pixels = DrawFrame(frame);
        EXPECT_EQ(frame.CurrentList().LeftOut(), c.leftOut);
        const bool blueDrawn = c.leftOut == 0;
        EXPECT_EQ(At(pixels, W, W - 1, H / 2)[2] > 100, blueDrawn);
        const std::string told = common::Format(messages::Text(messages::Id::SpritesFrameCoversTooMuch),
                                                int(kScreens), static_cast<unsigned long long>(c.leftOut));
        const std::string all = log.All();
        size_t times = 0;
        for (size_t at = all.find(told); at != std::string::npos; at = all.find(told, at + 1)) ++times;
        EXPECT_EQ(times, c.leftOut > 0 ? 1u : 0u);
        frame.Clear();
    }
}

}  // namespace
}  // namespace spritetest
