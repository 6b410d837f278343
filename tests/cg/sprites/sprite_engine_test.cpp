// The sprite engine on a headless graphics engine with a stepped clock: its
// plug-in registration, the frame rate window, frame skipping, the pacing
// arithmetic with its carried fraction, the snapshot, transitions and
// capture.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "cg/sprites/sprite_engine.h"
#include "foundation/clock.h"
#include "platform/proc/clock.h"
#include "sprite_draw_fixture.h"

namespace spritetest {
namespace {

using dalvet::CSpriteEngine;

// The main clock, moved by the test and by the engine's sleeps.
class CSteppedTimer final : public ITimer {
public:
    uint32_t GetTime() override { return now; }
    uint32_t now = 0;
};

class SpriteEngine : public CSpriteDrawTest {
protected:
    void SetUp() override {
        CSpriteDrawTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(dalvet::CreateSpriteEngine());
        sprites = dalvet::GetSpriteEngine();
        ASSERT_TRUE(dalvet::InitSpriteEngine(Host()));
        ASSERT_NE(sprites->Renderer(), nullptr);
    }
    void TearDown() override {
        dalvet::DestroySpriteEngine();
        CSpriteDrawTest::TearDown();
    }

    dalvet::SSpriteEngineHost Host() {
        dalvet::SSpriteEngineHost host;
        host.graphEngine = [this] { return static_cast<IGraphEngine*>(engine.get()); };
        host.viewSize = [] { return common::CSize(W, H); };
        host.isActive = [this] { return active; };
        host.timer = &timer;
        host.sleep = [this](uint32_t ms) {
            slept.push_back(ms);
            timer.now += ms;
        };
        return host;
    }

    // Whether the last frame function prepared the lists; the frame is drawn
    // so that the next one starts unprepared.
    bool PreparedAndDrawn() {
        const bool prepared = sprites->Renderer()->IsPrepared();
        EXPECT_TRUE(sprites->Renderer()->Draw(engine.get()));
        return prepared;
    }

    CSteppedTimer timer;
    std::vector<uint32_t> slept;
    bool active = true;
    CSpriteEngine* sprites = nullptr;
};

TEST_F(SpriteEngine, ThePluginIsRegisteredOnceAndDetachEmptiesTheLists) {
    EXPECT_FALSE(engine->AddPlugin(sprites->Plugin()));
    Held<ISurface> red = Solid(4, 4, {255, 0, 0, 255});
    sprites->DrawSprite(SpriteAt(red.Get(), 0, 0, 4, 4));
    sprites->DrawSprite(nullptr);
    EXPECT_EQ(sprites->Renderer()->CurrentList().Sprites().size(), 1u);

    // The engine's frame draws the sprite through the plug-in.
    ASSERT_TRUE(sprites->UpdateFrame());
    ASSERT_TRUE(engine->DrawPlugins());
    EXPECT_TRUE(Near(At(ReadBackBuffer(), W, 1, 1), {255, 0, 0, 255}));

    sprites->DetachAllPlugins();
    EXPECT_TRUE(sprites->Renderer()->CurrentList().Sprites().empty());
    EXPECT_TRUE(sprites->Renderer()->SnapshotList().Sprites().empty());
    EXPECT_EQ(sprites->Renderer()->Transition(), nullptr);
    EXPECT_TRUE(engine->AddPlugin(sprites->Plugin()) == false || engine->RemovePlugin(sprites->Plugin()));
    EXPECT_FALSE(sprites->PrepareFrame());
}

TEST_F(SpriteEngine, FramesPerSecondUpdateOnceASecondHasPassed) {
    struct SStep {
        uint32_t at;
        int frames;  // frame functions called at that time
        float fps;   // the rate after them
    };
    // Start at 0: 59 frames up to 999 ms keep the first rate (0), the 60th
    // at 1000 ms makes it 60; 30 more at 1500 ms keep 60; the next at 2500 ms
    // makes 31 frames in 1500 ms.
    const SStep steps[] = {{999, 59, 0.0f}, {1000, 1, 60.0f}, {1500, 30, 60.0f}, {2500, 1, 31000.0f / 1500.0f}};
    for (const SStep& s : steps) {
        timer.now = s.at;
        for (int i = 0; i < s.frames; ++i) ASSERT_TRUE(sprites->UpdateFrame());
        EXPECT_FLOAT_EQ(sprites->FrameCounter().framesPerSecond, s.fps) << s.at;
    }
}

TEST_F(SpriteEngine, SkippingPreparesOneFrameInTenAndTurnsPacingOff) {
    struct SCase {
        uint8_t enabled, requested, suppressed;
        bool skipping;
    };
    const SCase cases[] = {{1, 1, 0, true}, {1, 1, 1, false}, {0, 1, 0, false}, {1, 0, 0, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.enabled * 100 + c.requested * 10 + c.suppressed);
        sprites->skipEnabled = c.enabled;
        sprites->skipRequested = c.requested;
        sprites->skipSuppressed = c.suppressed;
        sprites->skipCounter = 0;
        std::vector<int> preparedFrames;
        int sleeps = 0;
        for (int frame = 1; frame <= 20; ++frame) {
            timer.now += 5;
            EXPECT_TRUE(sprites->UpdateFrame());  // 1 for a skipped frame too
            if (PreparedAndDrawn()) preparedFrames.push_back(frame);
            if (sprites->Pacer().Wait(*sprites)) ++sleeps;
        }
        if (c.skipping) {
            EXPECT_EQ(preparedFrames, (std::vector<int>{10, 20}));
            EXPECT_EQ(sleeps, 0);
        } else {
            EXPECT_EQ(preparedFrames.size(), 20u);
            EXPECT_EQ(sleeps, 20);
        }
    }
}

TEST_F(SpriteEngine, PacingSleepsWholeMillisecondsAndCarriesTheFraction) {
    struct SCase {
        uint32_t elapsed;
        float carryBefore;
        bool slept;
        uint32_t sleepMs;
        float carryAfter;
    };
    const SCase cases[] = {
        {10, 0.4f, true, 6, 16.666666f - 16.4f},
        {16, 0.666666f, false, 0, 0.0f},  // exactly 16.666666: late
        {0, 0.0f, true, 16, 0.666666f},
        {20, 0.0f, false, 0, 0.0f},
    };
    auto& pacer = sprites->Pacer();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.elapsed);
        slept.clear();
        pacer.referenceTime = timer.now;
        pacer.carry = c.carryBefore;
        timer.now += c.elapsed;
        EXPECT_EQ(pacer.Wait(*sprites), c.slept);
        EXPECT_EQ(slept, c.slept ? std::vector<uint32_t>{c.sleepMs} : std::vector<uint32_t>{});
        EXPECT_NEAR(pacer.carry, c.carryAfter, 1e-5);
        EXPECT_EQ(pacer.referenceTime, timer.now);  // read after the sleep
    }

    // After presenting: 50 ms while inactive when asked, then the pacing, or
    // 1 ms after a late frame.
    sprites->sleepWhenInactive = 1;
    active = false;
    slept.clear();
    pacer.Restart();
    sprites->PaceAfterPresent();
    EXPECT_EQ(slept, (std::vector<uint32_t>{50, 1}));
    active = true;
    slept.clear();
    pacer.Restart();
    timer.now += 4;
    sprites->PaceAfterPresent();
    EXPECT_EQ(slept, (std::vector<uint32_t>{12}));

    // Turning pacing on restarts its timing; setting the value it has keeps it.
    pacer.referenceTime = 7;
    pacer.carry = 0.5f;
    sprites->SetPacing(true);
    EXPECT_EQ(pacer.referenceTime, 7u);
    sprites->SetPacing(false);
    EXPECT_FALSE(pacer.Wait(*sprites));
    sprites->SetPacing(true);
    EXPECT_EQ(pacer.referenceTime, timer.now);
    EXPECT_FLOAT_EQ(pacer.carry, 0.0f);
}

// The snapshot is the last frame's sprites themselves until one of them is
// about to change: that one leaves a copy of itself as it was, once.
TEST_F(SpriteEngine, TheSnapshotSharesTheLastFrameUntilASpriteChanges) {
    Held<ISurface> red = Solid(4, 4, {255, 0, 0, 255});
    auto sprite = SpriteAt(red.Get(), 0, 0, 4, 4);
    sprite->SetAlpha(99);
    sprites->DrawSprite(sprite);
    ASSERT_TRUE(sprites->UpdateFrame());
    sprites->ClearDrawList();
    const auto& snapshot = sprites->Renderer()->SnapshotList().Sprites();
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot[0], sprite) << "shared, not copied";
    sprite->SetAlpha(99);
    EXPECT_EQ(snapshot[0], sprite) << "a value that changes nothing copies nothing";
    sprite->SetAlpha(40);
    ASSERT_NE(snapshot[0], sprite);
    EXPECT_EQ(snapshot[0]->Alpha(), 99);
    EXPECT_EQ(snapshot[0]->Surface(), red.Get());
    const auto copy = snapshot[0];
    sprite->SetAlpha(41);
    EXPECT_EQ(snapshot[0], copy) << "copied once";

    // The next frame holds the sprite itself again.
    sprites->DrawSprite(sprite);
    ASSERT_TRUE(sprites->UpdateFrame());
    sprites->ClearDrawList();
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot[0], sprite);

    // A capture outside a transition prepares the list and keeps the
    // snapshot: a transition begun after it starts from the frame.
    Held<ISurface> shot(surfacefactory::GetSurfaceFactory()->CreateSurface(W, H, 32));
    sprites->DrawSprite(sprite);
    ASSERT_TRUE(sprites->UpdateFrame());
    ASSERT_TRUE(sprites->CaptureScreen(shot.Get()));
    sprites->ClearDrawList();
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot[0], sprite);
    sprite->SetAlpha(2);
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot[0]->Alpha(), 41);

    EXPECT_TRUE(sprites->SetKeepSnapshot(false));
    EXPECT_TRUE(snapshot.empty());
    sprites->DrawSprite(sprite);
    ASSERT_TRUE(sprites->UpdateFrame());
    sprites->ClearDrawList();
    sprite->SetAlpha(1);
    EXPECT_TRUE(snapshot.empty());
    EXPECT_TRUE(sprites->SetKeepSnapshot(false));
}

class CSnapshotPlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    bool Prepare() override { return true; }
    bool Draw() override { return true; }
    bool Detach() override { return true; }
    bool RequiresDrawing() override { return true; }
};

// Whatever changes a held sprite's look, and whenever it changes (while its
// frame is still the current list, after the list was let go, while a
// transition draws the snapshot), the snapshot keeps the sprite as it was,
// in every place it held it, and the still sprite itself.
TEST_F(SpriteEngine, EveryChangeOfLookLeavesTheSnapshotTheSpriteAsItWas) {
    Held<ISurface> red = Solid(4, 4, {255, 0, 0, 255});
    Held<ISurface> blue = Solid(8, 8, {0, 0, 255, 255});
    common::CInterfacePtr<IGraphPlugin> plugin(new CSnapshotPlugin);
    std::shared_ptr<dalvet::CSprite> mask = SpriteAt(red.Get(), 0, 0, 4, 4);
    struct SCase {
        const char* what;
        std::function<void(dalvet::CSprite&)> change;
    };
    const SCase cases[] = {
        {"alpha", [](dalvet::CSprite& s) { s.SetAlpha(10); }},
        {"draw type", [](dalvet::CSprite& s) { s.SetDrawType(1); }},
        {"colour", [](dalvet::CSprite& s) { s.SetColor(1, 3); }},
        {"colour offset", [](dalvet::CSprite& s) { s.SetColorOffset(2, 4); }},
        {"subtracted", [](dalvet::CSprite& s) { s.SetSubtract(1); }},
        {"clipped", [](dalvet::CSprite& s) { s.SetClip(1); }},
        {"clip rectangle", [](dalvet::CSprite& s) { s.SetClipRect(common::CRect(1, 2, 3, 4)); }},
        {"hidden", [](dalvet::CSprite& s) { s.SetShown(0); }},
        {"filter", [](dalvet::CSprite& s) { s.SetFilter(0); }},
        {"mip maps", [](dalvet::CSprite& s) { s.SetMipMap(1); }},
        {"shader option", [](dalvet::CSprite& s) { s.SetShaderOption(1); }},
        {"tiled", [](dalvet::CSprite& s) { s.SetTiling(1, 2.0f, 2.0f); }},
        {"moved", [](dalvet::CSprite& s) { Place(s, 6, 1, 10, 5, 4, 4); }},
        {"another surface", [&blue](dalvet::CSprite& s) { s.SetSurface(blue.Get()); }},
        {"a mask", [&mask](dalvet::CSprite& s) { s.SetMaskSprite(mask); }},
        {"a plug-in", [&plugin](dalvet::CSprite& s) { s.SetPlugin(plugin.Get()); }},
        {"texture let go", [](dalvet::CSprite& s) { s.ResetTexture(); }},
        {"builds suspended", [](dalvet::CSprite& s) { s.SetTextureSuspended(1); }},
    };
    enum EWhen { kCurrent, kLetGo, kInTransition };
    const char* const whens[] = {"while the list is current", "after the list was let go", "in a transition"};
    for (const EWhen when : {kCurrent, kLetGo, kInTransition}) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + whens[when]);
            const auto still = SpriteAt(red.Get(), 0, 0, 4, 4);
            const auto changing = SpriteAt(red.Get(), 4, 0, 8, 4);
            for (const auto& sprite : {still, changing, changing}) sprites->DrawSprite(sprite);
            ASSERT_TRUE(sprites->UpdateFrame());
            if (when != kCurrent) sprites->ClearDrawList();
            if (when == kInTransition) {
                sprites->DrawSprite(still);
                ASSERT_TRUE(sprites->BeginTransition(1));
            }
            const auto before = dalvet::MakeSprite(*changing);
            c.change(*changing);
            if (when == kCurrent) sprites->ClearDrawList();
            const auto& snapshot = sprites->Renderer()->SnapshotList().Sprites();
            ASSERT_EQ(snapshot.size(), 3u);
            EXPECT_EQ(snapshot[0], still);
            EXPECT_NE(snapshot[1], changing);
            EXPECT_TRUE(snapshot[1]->ShowsAsCopyOf(*before));
            EXPECT_EQ(snapshot[1]->TextureSuspended(), 0);
            EXPECT_EQ(snapshot[2], snapshot[1]) << "one copy for both places";
            if (when == kInTransition) {
                EXPECT_TRUE(sprites->EndTransition());
            }
            sprites->ClearDrawList();
        }
    }
    EXPECT_TRUE(notices.Shown().empty());
}

// Outside the sprite its drawn values are read only: a write is a setter's,
// which also keeps the vertex stamp and the built texture in step.
template <typename TSprite>
concept CSnapshotDrawnWritable = requires(TSprite& sprite) { sprite.MutableDrawn(); };
static_assert(!CSnapshotDrawnWritable<dalvet::CSprite>);
static_assert(std::is_same_v<decltype(std::declval<dalvet::CSprite&>().Drawn()), const dalvet::SSpriteDrawn&>);

// Whichever drawn value is written (here straight through the one way to
// them, as a new setter or a new field would be), while a transition draws
// the snapshot: the transition still starts from the picture it began with,
// drawn from a copy of the sprite as it was.
TEST_F(SpriteEngine, AnyWriteOfADrawnValueInATransitionLeavesTheStartingPicture) {
    Held<ISurface> red = Solid(4, 4, {255, 0, 0, 255});
    Held<ISurface> blue = Solid(8, 8, {0, 0, 255, 255});
    common::CInterfacePtr<IGraphPlugin> plugin(new CSnapshotPlugin);
    std::shared_ptr<dalvet::CSprite> mask = SpriteAt(blue.Get(), 0, 0, W / 2, H / 2);
    struct SCase {
        const char* what;
        std::function<void(dalvet::SSpriteDrawn&)> write;
    };
    const SCase cases[] = {
        {"tiling", [](dalvet::SSpriteDrawn& d) { d.tiling = 1, d.scaleX = 2.0f, d.scaleY = 3.0f; }},
        {"mip maps", [](dalvet::SSpriteDrawn& d) { d.mipMap = 1; }},
        {"filter", [](dalvet::SSpriteDrawn& d) { d.filter = 0; }},
        {"subtracted", [](dalvet::SSpriteDrawn& d) { d.subtract = 1; }},
        {"shader option", [](dalvet::SSpriteDrawn& d) { d.shaderOption = 1; }},
        {"clipped", [](dalvet::SSpriteDrawn& d) { d.clip = 1, d.clipRect = common::CRect(0, 0, 4, 4); }},
        {"hidden", [](dalvet::SSpriteDrawn& d) { d.shown = 0; }},
        {"one to one", [](dalvet::SSpriteDrawn& d) { d.placedOneToOne ^= 1; }},
        {"alpha", [](dalvet::SSpriteDrawn& d) { d.alpha = 10; }},
        {"draw type", [](dalvet::SSpriteDrawn& d) { d.drawType = 1; }},
        {"a mask", [&mask](dalvet::SSpriteDrawn& d) { d.mask = mask; }},
        {"colour", [](dalvet::SSpriteDrawn& d) { d.color[1] = 3; }},
        {"colour offset", [](dalvet::SSpriteDrawn& d) { d.colorOffset[2] = 200; }},
        {"a plug-in", [&plugin](dalvet::SSpriteDrawn& d) { d.plugin = plugin; }},
        {"clip rectangle", [](dalvet::SSpriteDrawn& d) { d.clipRect = common::CRect(1, 2, 3, 4); }},
        {"a corner", [](dalvet::SSpriteDrawn& d) { d.corners[3].x *= 0.5f; }},
        {"texture coordinates", [](dalvet::SSpriteDrawn& d) { d.texCoords[2] = 1.0f; }},
        {"view size", [](dalvet::SSpriteDrawn& d) { d.viewSize = common::CSize(W / 2, H); }},
        {"another surface", [&blue](dalvet::SSpriteDrawn& d) { d.surface = blue; }},
        {"projection", [](dalvet::SSpriteDrawn& d) { d.projected[0].x += 1.0f; }},
    };
    Held<ISurface> shot(surfacefactory::GetSurfaceFactory()->CreateSurface(W, H, 32));
    const auto startingPicture = [&] {
        std::vector<Rgba> picture;
        EXPECT_TRUE(sprites->UpdateTransition(0.0f));
        EXPECT_TRUE(sprites->CaptureScreen(shot.Get()));
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) picture.push_back(SurfaceAt(shot.Get(), x, y));
        return picture;
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto sprite = SpriteAt(red.Get(), 0, 0, W, H);
        sprites->DrawSprite(sprite);
        ASSERT_TRUE(sprites->UpdateFrame());
        sprites->ClearDrawList();
        sprites->DrawSprite(sprite);
        ASSERT_TRUE(sprites->BeginTransition(1));
        const std::vector<Rgba> before = startingPicture();
        ASSERT_TRUE(Near({before[0][0], before[0][1], before[0][2], 0}, {255, 0, 0, 0}));
        const auto asItWas = dalvet::MakeSprite(*sprite);
        c.write(dalvet::CSprite::MutableDrawnForTest(*sprite));
        const auto& snapshot = sprites->Renderer()->SnapshotList().Sprites();
        ASSERT_EQ(snapshot.size(), 1u);
        EXPECT_NE(snapshot[0], sprite);
        EXPECT_TRUE(snapshot[0]->ShowsAsCopyOf(*asItWas));
        EXPECT_EQ(startingPicture(), before);
        EXPECT_TRUE(sprites->EndTransition());
        sprites->ClearDrawList();
    }
}

// A sprite drawn through a mask (an alpha clipper's sprite) keeps the mask
// as it was drawn, however the mask changes afterwards and whether or not
// the list draws the mask itself: the mask is read at draw time.
TEST_F(SpriteEngine, ASpriteDrawnThroughAMaskKeepsTheMaskAsItWas) {
    Held<ISurface> red = Solid(4, 4, {255, 0, 0, 255});
    Held<ISurface> blue = Solid(8, 8, {0, 0, 255, 255});
    enum EWhen { kCurrent, kLetGo, kInTransition };
    const char* const whens[] = {"while the list is current", "after the list was let go", "in a transition"};
    for (const bool maskDrawn : {false, true}) {
        for (const EWhen when : {kCurrent, kLetGo, kInTransition}) {
            SCOPED_TRACE(std::string(whens[when]) + (maskDrawn ? ", the mask drawn too" : ""));
            const auto mask = SpriteAt(red.Get(), 0, 0, 4, 4);
            const auto clipped = SpriteAt(blue.Get(), 0, 0, 8, 8);
            clipped->SetMaskSprite(mask);
            if (maskDrawn) sprites->DrawSprite(mask);
            sprites->DrawSprite(clipped);
            ASSERT_TRUE(sprites->UpdateFrame());
            if (when != kCurrent) sprites->ClearDrawList();
            if (when == kInTransition) {
                sprites->DrawSprite(clipped);
                ASSERT_TRUE(sprites->BeginTransition(1));
            }
            const auto before = dalvet::MakeSprite(*mask);
            Place(*mask, 4, 4, 8, 8, 4, 4);
            mask->SetAlpha(7);
            if (when == kCurrent) sprites->ClearDrawList();
            const auto& snapshot = sprites->Renderer()->SnapshotList().Sprites();
            ASSERT_EQ(snapshot.size(), maskDrawn ? 2u : 1u);
            const dalvet::CSprite& held = *snapshot.back();
            ASSERT_NE(held.MaskSprite(), nullptr);
            EXPECT_NE(held.MaskSprite(), mask);
            EXPECT_TRUE(held.MaskSprite()->ShowsAsCopyOf(*before));
            if (maskDrawn) {
                EXPECT_EQ(snapshot[0], held.MaskSprite()) << "one copy of the mask";
            }
            EXPECT_EQ(clipped->MaskSprite(), mask) << "the sprite itself keeps the live mask";
            if (when == kInTransition) {
                EXPECT_TRUE(sprites->EndTransition());
            }
            sprites->ClearDrawList();
        }
    }
    EXPECT_TRUE(notices.Shown().empty());
}

// A frame of sprites drawn through masks: one drawn first, one drawn through
// it, one the list does not draw, and sprites through each or none, some
// drawn twice. Whatever changes afterwards (the masks, the sprites, both in
// either order) and whenever (the list still current or let go), every
// place of the snapshot shows what the frame drew, masks of masks included;
// a sprite drawn twice stands as one copy in both places, and a mask
// changed as one copy under every sprite drawn through it and in its own
// place; the sprites themselves keep their live masks.
class SpriteEngineMasks : public SpriteEngine {
protected:
    static constexpr int kMasked = 40;

    void Build(ISurface* red, ISurface* blue) {
        drawnMask = SpriteAt(red, 0, 0, 16, 16);
        throughMask = SpriteAt(blue, 2, 2, 12, 12);
        throughMask->SetMaskSprite(drawnMask);
        apartMask = SpriteAt(red, 4, 0, 20, 8);
        apartMask->SetAlpha(200);
        list = {drawnMask, throughMask};
        const std::shared_ptr<dalvet::CSprite> masks[] = {drawnMask, throughMask, apartMask, nullptr};
        for (int k = 0; k < kMasked; ++k) {
            const auto x = static_cast<float>(k % 8), y = static_cast<float>(k / 8);
            sprites_.push_back(SpriteAt(k % 2 ? red : blue, x, y, x + 3, y + 2));
            sprites_.back()->SetAlpha(100 + k);
            if (masks[k % 4]) sprites_.back()->SetMaskSprite(masks[k % 4]);
            list.push_back(sprites_.back());
        }
        for (int k = 0; k < kMasked; k += 5) list.push_back(sprites_[size_t(k)]);
    }

    // Each sprite as the frame drew it, its masks copied as deep as they go
    // (each copied once).
    std::vector<std::shared_ptr<dalvet::CSprite>> AsDrawn() const {
        std::vector<std::pair<const dalvet::CSprite*, std::shared_ptr<dalvet::CSprite>>> made;
        std::function<std::shared_ptr<dalvet::CSprite>(const dalvet::CSprite&)> copy =
            [&](const dalvet::CSprite& sprite) {
                for (const auto& [from, to] : made)
                    if (from == &sprite) return to;
                auto to = dalvet::MakeSprite(sprite);
                made.emplace_back(&sprite, to);
                if (const auto& mask = sprite.MaskSprite()) to->SetMaskSprite(copy(*mask));
                return to;
            };
        std::vector<std::shared_ptr<dalvet::CSprite>> drawn;
        for (const auto& sprite : list) drawn.push_back(copy(*sprite));
        return drawn;
    }

    std::shared_ptr<dalvet::CSprite> drawnMask, throughMask, apartMask;
    std::vector<std::shared_ptr<dalvet::CSprite>> sprites_;
    std::vector<std::shared_ptr<dalvet::CSprite>> list;
};

TEST_F(SpriteEngineMasks, ChangesAfterAFrameLeaveEveryPlaceWhatItDrew) {
    Held<ISurface> red = Solid(4, 4, {255, 0, 0, 255});
    Held<ISurface> blue = Solid(8, 8, {0, 0, 255, 255});
    enum EChange { kDrawnMask, kThroughMask, kApartMask, kSprites };
    struct SCase {
        const char* what;
        std::vector<EChange> changes;
    };
    const SCase cases[] = {
        {"the mask drawn first", {kDrawnMask}},
        {"the mask drawn through another", {kThroughMask}},
        {"the mask not drawn", {kApartMask}},
        {"every sprite", {kSprites}},
        {"a mask, then the one it draws through", {kThroughMask, kDrawnMask}},
        {"a mask, then the one drawn through it", {kDrawnMask, kThroughMask}},
        {"the masks, then every sprite", {kDrawnMask, kThroughMask, kApartMask, kSprites}},
        {"every sprite, then the masks", {kSprites, kApartMask, kThroughMask, kDrawnMask}},
    };
    for (const bool whileCurrent : {true, false}) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (whileCurrent ? ", while the list is current" : ", after it was let go"));
            Build(red.Get(), blue.Get());
            for (const auto& sprite : list) sprites->DrawSprite(sprite);
            ASSERT_TRUE(sprites->UpdateFrame());
            const std::vector<std::shared_ptr<dalvet::CSprite>> drawn = AsDrawn();
            if (!whileCurrent) sprites->ClearDrawList();
            for (const EChange change : c.changes) {
                switch (change) {
                    case kDrawnMask: drawnMask->SetAlpha(1); break;
                    case kThroughMask: Place(*throughMask, 6, 6, 9, 9, 8, 8); break;
                    case kApartMask: apartMask->SetAlpha(3); break;
                    case kSprites:
                        for (const auto& sprite : sprites_) sprite->SetAlpha(7);
                        break;
                }
            }
            if (whileCurrent) sprites->ClearDrawList();
            const auto& snapshot = sprites->Renderer()->SnapshotList().Sprites();
            ASSERT_EQ(snapshot.size(), list.size());
            for (size_t i = 0; i < list.size(); ++i) {
                SCOPED_TRACE("place " + std::to_string(i));
                const char* difference = dalvet::CSprite::FirstDifference(*snapshot[i], *drawn[i]);
                EXPECT_EQ(difference, nullptr) << difference;
                for (size_t j = 0; j < i; ++j) {
                    if (list[j] == list[i]) {
                        EXPECT_EQ(snapshot[j].get(), snapshot[i].get()) << "one copy in both places";
                    }
                    if (list[j] == list[i]->MaskSprite()) {
                        EXPECT_EQ(snapshot[j].get(), snapshot[i]->MaskSprite().get()) << "the mask's own place";
                    }
                    if (list[j]->MaskSprite() && list[j]->MaskSprite() == list[i]->MaskSprite()) {
                        EXPECT_EQ(snapshot[j]->MaskSprite().get(), snapshot[i]->MaskSprite().get()) << "one copy of a mask";
                    }
                }
            }
            EXPECT_EQ(throughMask->MaskSprite().get(), drawnMask.get());
            for (int k = 0; k < kMasked; ++k) {
                const std::shared_ptr<dalvet::CSprite> live[] = {drawnMask, throughMask, apartMask, nullptr};
                EXPECT_EQ(sprites_[size_t(k)]->MaskSprite().get(), live[k % 4].get());
            }
            sprites->ClearDrawList();
            sprites_.clear();
            list.clear();
        }
    }
    EXPECT_TRUE(notices.Shown().empty());
}

// A change looks only at the places its sprite was held at or masks: a
// mask over thousands of sprites, or each of them, changed after a frame
// costs a few steps a sprite, where a walk of every masked place for each
// change cost the square of them (and, while the list was current, a walk
// of the copies waiting for each place, the cube).
TEST_F(SpriteEngine, ChangesUnderOneMaskCostAFewStepsASprite) {
    constexpr size_t kSprites = 4096;
    Held<ISurface> red = Solid(4, 4, {255, 0, 0, 255});
    const auto mask = SpriteAt(red.Get(), 0, 0, 64, 64);
    std::vector<std::shared_ptr<dalvet::CSprite>> masked;
    for (size_t k = 0; k < kSprites; ++k) {
        const auto x = static_cast<float>(k % 64), y = static_cast<float>(k / 64);
        masked.push_back(SpriteAt(red.Get(), x, y, x + 1, y + 1));
        masked.back()->SetMaskSprite(mask);
    }
    for (const bool whileCurrent : {true, false}) {
        for (const bool eachSprite : {false, true}) {
            SCOPED_TRACE(std::string(eachSprite ? "every sprite" : "the mask") +
                         (whileCurrent ? ", while the list is current" : ", after it was let go"));
            sprites->DrawSprite(mask);
            for (const auto& sprite : masked) sprites->DrawSprite(sprite);
            for (size_t k = 0; k < kSprites; k += 64) sprites->DrawSprite(masked[k]);
            ASSERT_TRUE(sprites->UpdateFrame());
            if (!whileCurrent) sprites->ClearDrawList();
            const uint64_t before = sprites->SnapshotPlaceVisits();
            if (eachSprite) {
                for (const auto& sprite : masked) sprite->SetAlpha(sprite->Alpha() - 1);
            } else {
                mask->SetAlpha(mask->Alpha() - 1);
            }
            EXPECT_LE(sprites->SnapshotPlaceVisits() - before, 4 * kSprites);
            sprites->ClearDrawList();
            const auto& snapshot = sprites->Renderer()->SnapshotList().Sprites();
            ASSERT_EQ(snapshot.size(), kSprites + 1 + kSprites / 64);
            EXPECT_EQ(snapshot[kSprites]->Alpha(), masked.back()->Alpha() + (eachSprite ? 1 : 0));
            sprites->ClearDrawList();
        }
    }
}

// Whatever the list goes through after the frame (more sprites drawn, the
// list taken away, a transition begun at once), the snapshot keeps the
// frame's sprites in their places: each copy lands only where its sprite
// stood.
TEST_F(SpriteEngine, TheSnapshotKeepsTheFramesPlacesWhateverTheListGoesThrough) {
    Held<ISurface> red = Solid(4, 4, {255, 0, 0, 255});
    const auto extra = SpriteAt(red.Get(), 8, 0, 12, 4);
    struct SCase {
        const char* what;
        std::function<void()> after;
    };
    const SCase cases[] = {
        {"nothing", [] {}},
        {"a sprite drawn", [&] { sprites->DrawSprite(extra); }},
        {"the list taken and drawn anew",
         [&] {
             std::vector<std::shared_ptr<dalvet::CSprite>> out;
             sprites->TakeDrawList(0, out);
             EXPECT_EQ(out.size(), 3u);
             sprites->DrawSprite(extra);
         }},
        {"a transition begun at once",
         [&] {
             ASSERT_TRUE(sprites->BeginTransition(1));
             EXPECT_EQ(sprites->Renderer()->SnapshotList().Sprites().size(), 3u);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto a = SpriteAt(red.Get(), 0, 0, 4, 4);
        const auto b = SpriteAt(red.Get(), 4, 0, 8, 4);
        a->SetAlpha(10);
        b->SetAlpha(20);
        for (const auto& sprite : {a, b, b}) sprites->DrawSprite(sprite);
        ASSERT_TRUE(sprites->UpdateFrame());
        c.after();
        // The sprite held twice changes first: a copy put in a stranger's
        // place would stand there.
        b->SetAlpha(21);
        sprites->ClearDrawList();
        a->SetAlpha(11);
        const auto& snapshot = sprites->Renderer()->SnapshotList().Sprites();
        ASSERT_EQ(snapshot.size(), 3u);
        EXPECT_EQ(snapshot[0]->Alpha(), 10);
        EXPECT_EQ(snapshot[1]->Alpha(), 20);
        EXPECT_EQ(snapshot[2], snapshot[1]);
        if (sprites->transitionBegun) {
            EXPECT_TRUE(sprites->EndTransition());
        }
        sprites->ClearDrawList();
    }
}

// A second engine taking a snapshot leaves the first one's kept; a new
// draw plug-in starts without one.
TEST_F(SpriteEngine, ASnapshotOutlivesAnotherEnginesAndEndsWithThePlugin) {
    Held<ISurface> red = Solid(4, 4, {255, 0, 0, 255});
    const auto sprite = SpriteAt(red.Get(), 0, 0, 4, 4);
    sprite->SetAlpha(99);
    sprites->DrawSprite(sprite);
    ASSERT_TRUE(sprites->UpdateFrame());
    sprites->ClearDrawList();
    const auto& snapshot = sprites->Renderer()->SnapshotList().Sprites();
    {
        CSpriteEngine other;
        ASSERT_TRUE(other.Init(Host()));
        other.DrawSprite(sprite);
        ASSERT_TRUE(other.UpdateFrame());
        sprite->SetAlpha(40);
        ASSERT_EQ(snapshot.size(), 1u);
        EXPECT_EQ(snapshot[0]->Alpha(), 99);
        ASSERT_EQ(other.Renderer()->SnapshotList().Sprites().size(), 0u);
        other.ClearDrawList();
        ASSERT_EQ(other.Renderer()->SnapshotList().Sprites().size(), 1u);
        EXPECT_EQ(other.Renderer()->SnapshotList().Sprites()[0]->Alpha(), 99);
    }

    const auto next = SpriteAt(red.Get(), 4, 0, 8, 4);
    sprites->DrawSprite(sprite);
    ASSERT_TRUE(sprites->UpdateFrame());
    ASSERT_TRUE(sprites->CreateGraphPlugin());
    sprites->DrawSprite(next);
    sprites->ClearDrawList();
    EXPECT_TRUE(sprites->Renderer()->SnapshotList().Sprites().empty()) << "no frame was finished since";
}

// A transition starts from the picture the last frame showed, whatever its
// sprites became since; a sprite both lists hold is drawn from each list's
// own place.
TEST_F(SpriteEngine, ATransitionStartsFromTheLastFramesPicture) {
    Held<ISurface> blue = Solid(4, 4, {0, 0, 255, 255});
    Held<ISurface> red = Solid(4, 4, {255, 0, 0, 255});
    Held<ISurface> green = Solid(4, 4, {0, 255, 0, 255});
    const auto left = SpriteAt(blue.Get(), 0, 0, W / 2, H);
    const auto right = SpriteAt(green.Get(), W / 2, 0, W, H);
    sprites->DrawSprite(left);
    sprites->DrawSprite(right);
    ASSERT_TRUE(sprites->UpdateFrame());
    ASSERT_TRUE(PreparedAndDrawn());
    // The next scene: the left sprite turns red and is no longer drawn, the
    // right one stays, first in the list.
    left->SetSurface(red.Get());
    sprites->ClearDrawList();
    sprites->DrawSprite(right);
    ASSERT_TRUE(sprites->BeginTransition(1));
    struct SCase {
        float rate;
        Rgba left, right;
    };
    const SCase cases[] = {{0.0f, {0, 0, 255, 0}, {0, 255, 0, 0}}, {1.0f, {0, 0, 0, 0}, {0, 255, 0, 0}}};
    Held<ISurface> shot(surfacefactory::GetSurfaceFactory()->CreateSurface(W, H, 32));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.rate);
        ASSERT_TRUE(sprites->UpdateTransition(c.rate));
        ASSERT_TRUE(sprites->CaptureScreen(shot.Get()));
        const Rgba l = SurfaceAt(shot.Get(), 5, 5), r = SurfaceAt(shot.Get(), W - 5, H - 5);
        EXPECT_TRUE(Near({l[0], l[1], l[2], 0}, c.left));
        EXPECT_TRUE(Near({r[0], r[1], r[2], 0}, c.right));
    }
    EXPECT_TRUE(sprites->EndTransition());
}

// A screen capture between frames (a thumbnail saved before a menu's
// transition) leaves the snapshot: the transition begun after it, and after
// changes made meanwhile, still starts from the last frame's picture.
TEST_F(SpriteEngine, ATransitionAfterACaptureStartsFromTheLastFramesPicture) {
    Held<ISurface> blue = Solid(4, 4, {0, 0, 255, 255});
    Held<ISurface> red = Solid(4, 4, {255, 0, 0, 255});
    Held<ISurface> shot(surfacefactory::GetSurfaceFactory()->CreateSurface(W, H, 32));
    struct SCase {
        const char* what;
        bool listLetGo;  // the next frame's list begun before the capture
    };
    const SCase cases[] = {{"captured while the frame's list is current", false},
                           {"captured after the list was let go", true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto sprite = SpriteAt(blue.Get(), 0, 0, W, H);
        sprites->DrawSprite(sprite);
        ASSERT_TRUE(sprites->UpdateFrame());
        ASSERT_TRUE(PreparedAndDrawn());
        if (c.listLetGo) {
            sprites->ClearDrawList();
            sprites->DrawSprite(sprite);
        }
        ASSERT_TRUE(sprites->CaptureScreen(shot.Get()));
        EXPECT_TRUE(Near(SurfaceAt(shot.Get(), 5, 5), {0, 0, 255, 255}));
        sprite->SetSurface(red.Get());
        sprites->ClearDrawList();
        sprites->DrawSprite(sprite);
        ASSERT_TRUE(sprites->BeginTransition(1));
        for (const float rate : {0.0f, 1.0f}) {
            ASSERT_TRUE(sprites->UpdateTransition(rate));
            ASSERT_TRUE(sprites->CaptureScreen(shot.Get()));
            const Rgba at = SurfaceAt(shot.Get(), 5, 5);
            EXPECT_TRUE(Near({at[0], at[1], at[2], 0}, rate == 0.0f ? Rgba{0, 0, 255, 0} : Rgba{255, 0, 0, 0}))
                << rate;
        }
        EXPECT_TRUE(sprites->EndTransition());
        sprites->ClearDrawList();
    }
}

TEST_F(SpriteEngine, TransitionsAreGatedAndCaptureTakesTheLastRate) {
    EXPECT_FALSE(sprites->UpdateTransition(0.5f));
    EXPECT_EQ(sprites->FrameCounter().frames, 0);  // not counted

    Held<ISurface> blue = Solid(4, 4, {0, 0, 255, 255});
    Held<ISurface> red = Solid(4, 4, {255, 0, 0, 255});
    sprites->DrawSprite(SpriteAt(blue.Get(), 0, 0, W, H));
    ASSERT_TRUE(sprites->UpdateFrame());  // the picture before
    sprites->ClearDrawList();
    sprites->DrawSprite(SpriteAt(red.Get(), 0, 0, W, H));

    EXPECT_FALSE(sprites->BeginTransition(53));
    EXPECT_EQ(sprites->transitionBegun, 0);
    ASSERT_TRUE(sprites->BeginTransition(1));
    ASSERT_TRUE(sprites->UpdateTransition(0.5f));
    EXPECT_FLOAT_EQ(sprites->lastTransitionRate, 0.5f);
    EXPECT_EQ(sprites->FrameCounter().frames, 2);

    Held<ISurface> shot(surfacefactory::GetSurfaceFactory()->CreateSurface(W, H, 32));
    ASSERT_TRUE(sprites->CaptureScreen(shot.Get()));
    // Colour only: the blend keeps the fading picture's alpha.
    const Rgba blended = SurfaceAt(shot.Get(), 5, 5);
    EXPECT_TRUE(Near({blended[0], blended[1], blended[2], 0}, {127, 0, 128, 0}));
    EXPECT_FALSE(sprites->CaptureScreen(nullptr));

    EXPECT_TRUE(sprites->EndTransition());
    EXPECT_EQ(sprites->transitionBegun, 0);
    EXPECT_FALSE(sprites->UpdateTransition(0.5f));
    // Outside a transition the capture shows the current list.
    ASSERT_TRUE(sprites->CaptureScreen(shot.Get()));
    EXPECT_TRUE(Near(SurfaceAt(shot.Get(), 5, 5), {255, 0, 0, 255}));
}

TEST_F(SpriteEngine, InitialisationNeedsTheGraphicsEngineTheViewAndTheClock) {
    CSpriteEngine bare;
    dalvet::SSpriteEngineHost host = Host();
    host.timer = nullptr;
    EXPECT_FALSE(bare.Init(host));
    EXPECT_FALSE(bare.UpdateFrame());
    EXPECT_FALSE(bare.BeginTransition(1));
    EXPECT_FALSE(bare.EndTransition());
    // A plug-in that cannot reach a graphics engine leaves no renderer.
    host = Host();
    host.graphEngine = [] { return static_cast<IGraphEngine*>(nullptr); };
    EXPECT_TRUE(bare.Init(host));
    EXPECT_EQ(bare.Renderer(), nullptr);
}

// The main clock as the runtime keeps it.
class CRuntimeClockTimer final : public ITimer {
public:
    uint32_t GetTime() override { return thread::GetMonotonicTime(); }
};

TEST_F(SpriteEngine, OnTheRuntimesVirtualClockPacedFramesLastASixtiethOfASecond) {
    const bool wasVirtual = platform::clock::IsVirtual();
    platform::clock::SetVirtual(true, 5000);
    CRuntimeClockTimer runtimeClock;
    dalvet::SSpriteEngineHost host = Host();
    host.timer = &runtimeClock;
    host.sleep = nullptr;  // the runtime's own wait
    CSpriteEngine paced;
    ASSERT_TRUE(paced.Init(host));
    struct SCase {
        uint32_t work;
        uint32_t shortest, longest;
    };
    const SCase cases[] = {{0, 16, 17}, {3, 16, 17}, {10, 16, 17}, {15, 16, 17}, {25, 26, 26}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.work);
        paced.Pacer().Restart();
        for (int frame = 0; frame < 12; ++frame) {
            const uint32_t start = thread::GetMonotonicTime();
            platform::clock::Advance(c.work);
            paced.PaceAfterPresent();
            const uint32_t length = thread::GetMonotonicTime() - start;
            EXPECT_GE(length, c.shortest);
            EXPECT_LE(length, c.longest);
        }
    }
    platform::clock::SetVirtual(wasVirtual);
}

}  // namespace
}  // namespace spritetest
