// The view transitions drawn in perspective through the 3D mesh shaders,
// played by the graphics engine's transition player once their makers are
// registered, frames read back from a target of the view's size.
//
// The picture led to (F) has red 255, the one led away from (S) red 0;
// green rises with x and blue with y, so a pixel tells which picture it
// shows and roughly from where.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "render_fixture.h"
#include "scene3d/render/perspective_transitions.h"

namespace scene3dtest {
namespace {

using viewtrans::CDXTransition;
using viewtrans::CDXTransitionPolyExplosion;
using viewtrans::CDXTransitionRotate;

constexpr int32_t kPerspectiveEffects[] = {25, 26, 28, 29, 34};

uint8_t Ramp(int32_t at, int32_t extent) { return static_cast<uint8_t>(at * 255 / (extent - 1)); }
Rgba PictureOf(bool f, int32_t x, int32_t y, int32_t width, int32_t height) {
    return {static_cast<uint8_t>(f ? 255 : 0), Ramp(x, width), Ramp(y, height), 255};
}
Rgba PictureF(int32_t x, int32_t y) { return PictureOf(true, x, y, 64, 48); }
Rgba PictureS(int32_t x, int32_t y) { return PictureOf(false, x, y, 64, 48); }

class PerspectiveTransitions : public CRenderTest {
protected:
    static constexpr int32_t W = 64, H = 48;

    void SetUp() override {
        CRenderTest::SetUp();
        if (HasFatalFailure()) return;
        viewtrans::RegisterPerspectiveTransitions();
        // The explosion's shards come from one random sequence of the whole
        // process: each test starts it afresh, so that what it draws does not
        // hang on the tests run before it.
        viewtrans::ResetExplosionRandom();
    }
    void TearDown() override {
        viewtrans::UnregisterPerspectiveTransitions();
        player.Reset();
        output.Reset();
        pictureF.Reset();
        pictureS.Reset();
        quad.Reset();
        CRenderTest::TearDown();
    }

    // Plays the effect at the size (the fixture's own unless given), F and S
    // painted across it.
    void Start(int32_t number, int32_t width = W, int32_t height = H) {
        viewWidth = width;
        viewHeight = height;
        engine->SetViewSize(width, height);
        player.Attach(new CDXTransition);
        ASSERT_TRUE(player->SetTargets(engine.get(), width, height, 0));
        ASSERT_TRUE(player->SetEffect(number)) << number;
        output.Attach(engine->CreateRenderTarget());
        ASSERT_TRUE(output->CreateTarget(width, height, 1, kRenderTextureRGBA8, 0, true));
        pictureF = Picture(width, height, [&](int32_t x, int32_t y) { return PictureOf(true, x, y, width, height); });
        pictureS = Picture(width, height, [&](int32_t x, int32_t y) { return PictureOf(false, x, y, width, height); });
        quad.Attach(engine->CreateVertexBuffer());
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        const viewtrans::SScreenVertex vertices[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                                                      {w, 0, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
                                                      {0, h, 0.5f, 1, 0xFFFFFFFFu, 0, 1},
                                                      {w, h, 0.5f, 1, 0xFFFFFFFFu, 1, 1}};
        ASSERT_TRUE(quad->CreateStatic(4, viewtrans::kScreenVertexCodes, 3, vertices));
        Paint(true, pictureF.Get());
        Paint(false, pictureS.Get());
    }

    void Paint(bool first, ITexture* picture) {
        ASSERT_TRUE(first ? player->BeginFirst(engine.get()) : player->BeginSecond(engine.get()));
        ASSERT_TRUE(picture->SetToStage(0, 0, 0, true));
        ASSERT_TRUE(engine->SetupScreenShader(true, false, false, false, false, 0xFFFFFFFFu));
        ASSERT_TRUE(quad->Bind());
        ASSERT_TRUE(quad->DrawTriangleStrip());
        ASSERT_TRUE(first ? player->EndFirst() : player->EndSecond());
    }

    std::vector<uint8_t> Frame(float progress, const std::string& keep = {}) {
        player->SetProgress(progress);
        EXPECT_TRUE(output->Begin());
        EXPECT_TRUE(player->Draw(engine.get()));
        EXPECT_TRUE(output->End());
        return TargetPicture(output.Get(), viewWidth, viewHeight, keep);
    }

    static Rgba At(const std::vector<uint8_t>& rgba, int32_t x, int32_t y) {
        return graphicstest::CEngineDrawTest::At(rgba, W, x, y);
    }
    static bool Black(const Rgba& c) { return c[0] == 0 && c[1] == 0 && c[2] == 0; }

    // Pixels of a frame of the size Start was given that are not the
    // picture's own texel (alpha aside); where the first one is.
    std::pair<int32_t, std::string> MismatchesAt(const std::vector<uint8_t>& rgba, bool f) const {
        int32_t count = 0;
        std::string first;
        for (int32_t y = 0; y < viewHeight; ++y)
            for (int32_t x = 0; x < viewWidth; ++x) {
                Rgba got = graphicstest::CEngineDrawTest::At(rgba, viewWidth, x, y);
                got[3] = 255;
                if (Near(got, PictureOf(f, x, y, viewWidth, viewHeight), 2)) continue;
                if (count++ == 0) first = std::to_string(x) + "," + std::to_string(y);
            }
        return {count, first};
    }
    int32_t Mismatches(const std::vector<uint8_t>& rgba, bool f) const { return MismatchesAt(rgba, f).first; }

    // Of quads of two triangles sharing a diagonal through the centre of one
    // pixel, turned through the quarter turn, how many leave that pixel
    // unlit. The two triangles share the very same corners, so a watertight
    // rasteriser lights it in every one; a driver that leaves some open
    // leaves seams in any mesh, whatever its corners.
    int32_t QuadsOpenOnTheirDiagonal() {
        constexpr int32_t kQuads = 256;
        const int32_t px = viewWidth / 2, py = viewHeight / 2;
        const float cx = static_cast<float>(px) + 0.5f, cy = static_cast<float>(py) + 0.5f;
        int32_t open = 0;
        for (int32_t k = 0; k < kQuads; ++k) {
            const double turn = 0.05 + k * (1.5707963 - 0.1) / (kQuads - 1);
            const float dx = static_cast<float>(9.7 * std::cos(turn)), dy = static_cast<float>(9.7 * std::sin(turn));
            // As a strip: the second and third corners end the diagonal.
            const viewtrans::SScreenVertex corners[4] = {{cx - dy, cy - dx, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                                                         {cx + dx, cy - dy, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
                                                         {cx - dx, cy + dy, 0.5f, 1, 0xFFFFFFFFu, 0, 1},
                                                         {cx + dy, cy + dx, 0.5f, 1, 0xFFFFFFFFu, 1, 1}};
            Held<IVertexBuffer> probe(engine->CreateVertexBuffer());
            EXPECT_TRUE(probe->CreateStatic(4, viewtrans::kScreenVertexCodes, 3, corners));
            EXPECT_TRUE(output->Begin());
            EXPECT_TRUE(engine->Clear(0xFF000000u, 1.0f));
            EXPECT_TRUE(engine->SetDepthTest(false));
            EXPECT_TRUE(pictureF->SetToStage(0, 0, 0, true));
            EXPECT_TRUE(engine->SetupScreenShader(true, false, false, false, false, 0xFFFFFFFFu));
            EXPECT_TRUE(probe->Bind());
            EXPECT_TRUE(probe->DrawTriangleStrip());
            EXPECT_TRUE(output->End());
            const std::vector<uint8_t> rgba = TargetPicture(output.Get(), viewWidth, viewHeight, {});
            if (Black(graphicstest::CEngineDrawTest::At(rgba, viewWidth, px, py))) ++open;
        }
        // None lit is no measure of the driver but a probe that drew nothing.
        EXPECT_LT(open, kQuads);
        return open;
    }

    Held<IViewTransition> player;
    Held<IRenderTexture> output;
    Held<ITexture> pictureF, pictureS;
    Held<IVertexBuffer> quad;
    int32_t viewWidth = W, viewHeight = H;
};

TEST_F(PerspectiveTransitions, PlayOnceRegisteredAndNotBefore) {
    viewtrans::UnregisterPerspectiveTransitions();
    for (int32_t number : kPerspectiveEffects) EXPECT_EQ(viewtrans::FindEffectMaker(number), nullptr) << number;
    viewtrans::RegisterPerspectiveTransitions();
    for (int32_t number : kPerspectiveEffects) {
        SCOPED_TRACE(number);
        Start(number);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(player->IsActive());
        // Every one starts on the picture led away from and ends on the one
        // led to.
        EXPECT_EQ(Mismatches(Frame(0.0f), false), 0);
        EXPECT_EQ(Mismatches(Frame(1.0f), true), 0);
        EXPECT_TRUE(player->EndEffect());
    }
    EXPECT_EQ(viewtrans::FindEffectMaker(53), nullptr);
    EXPECT_FALSE(viewtrans::RegisterEffectMaker(61, nullptr));
    EXPECT_FALSE(viewtrans::RegisterEffectMaker(0, nullptr));
}

// Where a point of the card at rest, turned by g degrees about the vertical
// centre line at depth 55, lands on the screen: x in pixels.
double TurnedColumn(double atRestX, double degrees) {
    const double g = degrees * 3.14159265358979 / 180.0;
    const double x = atRestX * std::cos(g), z = 55.0 - atRestX * std::sin(g);
    return (x / z * 0.5 + 0.5) * 64;
}

TEST_F(PerspectiveTransitions, TheCardTurnsAboutItsCentreLine) {
    Start(25);
    if (HasFatalFailure()) return;
    // At rest the card spans x = -55 to 55 at depth 55 (the horizontal scale
    // is 1), so it covers the view exactly.
    const std::vector<uint8_t> quarter = Frame(0.25f, "rotate_quarter");
    // 45 degrees: the left edge recedes to depth 93.9 and the right edge
    // comes to 16.1, beyond the right of the view.
    const double left = TurnedColumn(-55.0, 45.0);
    EXPECT_NEAR(left, 18.7, 0.1);
    EXPECT_TRUE(Black(At(quarter, static_cast<int32_t>(left) - 1, H / 2)));
    EXPECT_FALSE(Black(At(quarter, static_cast<int32_t>(left) + 2, H / 2)));
    EXPECT_EQ(At(quarter, static_cast<int32_t>(left) + 2, H / 2)[0], 0);  // S
    // The far edge is shorter: its top at y = 55 / c over depth 93.9.
    const double top = (0.5 - 0.5 * 55.0 / 93.89) * H;
    EXPECT_NEAR(top, 9.9, 0.1);
    EXPECT_TRUE(Black(At(quarter, static_cast<int32_t>(left) + 1, static_cast<int32_t>(top) - 1)));
    EXPECT_FALSE(Black(At(quarter, static_cast<int32_t>(left) + 3, static_cast<int32_t>(top) + 2)));
    // Towards the near edge it fills the height.
    EXPECT_FALSE(Black(At(quarter, W - 1, 0)));
    EXPECT_FALSE(Black(At(quarter, W - 1, H - 1)));
    // The centre line stays where it was: the middle of S.
    EXPECT_TRUE(Near(At(quarter, W / 2, H / 2), PictureS(W / 2, H / 2), 6));
    // Black outside the card.
    EXPECT_TRUE(Black(At(quarter, 0, 0)));
    EXPECT_TRUE(Black(At(quarter, 0, H - 1)));

    // Edge-on at the half: nothing but a line at most.
    const std::vector<uint8_t> half = Frame(0.5f, "rotate_half");
    int32_t lit = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) lit += Black(At(half, x, y)) ? 0 : 1;
    EXPECT_LE(lit, 2 * H);

    // Three quarters: F turned the other way, the mirror of the quarter.
    const std::vector<uint8_t> threeQuarters = Frame(0.75f, "rotate_three_quarters");
    const double right = TurnedColumn(55.0, -45.0);
    EXPECT_NEAR(right, W - 18.7, 0.1);
    EXPECT_TRUE(Black(At(threeQuarters, static_cast<int32_t>(right) + 1, H / 2)));
    EXPECT_FALSE(Black(At(threeQuarters, static_cast<int32_t>(right) - 2, H / 2)));
    EXPECT_TRUE(Near(At(threeQuarters, W / 2, H / 2), PictureF(W / 2, H / 2), 6));
    EXPECT_FALSE(Black(At(threeQuarters, 0, 0)));
    EXPECT_TRUE(Black(At(threeQuarters, W - 1, 0)));
}

TEST_F(PerspectiveTransitions, ReversedAndHorizontalCards) {
    // 26: the same card turning the other way, the picture still chosen by
    // the plain progress.
    Start(26);
    if (HasFatalFailure()) return;
    std::vector<uint8_t> rgba = Frame(0.25f, "rotate_reversed_quarter");
    EXPECT_TRUE(Black(At(rgba, W - 1, H / 2)));
    EXPECT_FALSE(Black(At(rgba, 0, H / 2)));
    EXPECT_EQ(At(rgba, 2, H / 2)[0], 0);  // S
    ASSERT_TRUE(player->EndEffect());
    player.Reset();

    // 29: about the horizontal centre line; the bottom edge recedes.
    Start(29);
    if (HasFatalFailure()) return;
    rgba = Frame(0.25f, "rotate_horizontal_quarter");
    EXPECT_TRUE(Near(At(rgba, W / 2, H / 2), PictureS(W / 2, H / 2), 6));
    int32_t topRow = H, bottomRow = -1;
    for (int32_t y = 0; y < H; ++y)
        if (!Black(At(rgba, W / 2, y))) {
            topRow = std::min(topRow, y);
            bottomRow = std::max(bottomRow, y);
        }
    // The top edge recedes to depth 71.1 (its row 0.547 of the way up), the
    // bottom edge comes to 38.9, just reaching the bottom of the view; the
    // sides lean in towards the top.
    const double farRow = (0.5 - 0.5 * 38.89 / 71.11) * H;
    EXPECT_NEAR(farRow, 10.9, 0.1);
    EXPECT_EQ(topRow, 11);
    EXPECT_EQ(bottomRow, H - 1);
    EXPECT_TRUE(Black(At(rgba, 0, topRow + 1)));
    EXPECT_FALSE(Black(At(rgba, 0, H - 2)));
    ASSERT_TRUE(player->EndEffect());
    player.Reset();

    // 28: the horizontal card turning the other way.
    Start(28);
    if (HasFatalFailure()) return;
    const std::vector<uint8_t> mirrored = Frame(0.25f, "rotate_horizontal_reversed_quarter");
    for (int32_t y = 0; y < H; ++y)
        EXPECT_EQ(Black(At(mirrored, W / 2, y)), Black(At(rgba, W / 2, H - 1 - y))) << y;
}

TEST_F(PerspectiveTransitions, ExplosionShards) {
    CDXTransitionPolyExplosion explosion;
    ASSERT_TRUE(explosion.Init(engine.get(), W, H));
    ASSERT_EQ(explosion.Shards().size(), 128u);
    // The picture's corner on the plane at depth 0.999 of near 1, far 1000.
    EXPECT_NEAR(explosion.ScreenDepth(), 1.001001 / (1.001001 - 0.999), 0.05);
    std::set<std::tuple<float, float, int32_t>> first;
    for (const auto& shard : explosion.Shards()) {
        EXPECT_GE(shard.depthSpeed, -2999);
        EXPECT_LE(shard.depthSpeed, -1000);
        for (int32_t turn : {shard.turnSpeedX, shard.turnSpeedY}) {
            EXPECT_EQ(turn % 4, 0) << turn;
            EXPECT_GE(turn, -716);
            EXPECT_LE(turn, 720);
        }
        // The corners are the centre plus their offsets, with texture
        // coordinates inside the picture.
        for (const auto& vertex : shard.vertices) {
            EXPECT_EQ(vertex.local[2], 0.0f);
            EXPECT_GE(vertex.u, 0.0f);
            EXPECT_LE(vertex.v, 1.0f);
        }
        first.insert({shard.centre[0], shard.centre[1], shard.depthSpeed});
    }
    // At progress 1 every shard has moved its whole depth speed.
    explosion.PlaceShards(1.0f);
    for (const auto& shard : explosion.Shards()) {
        double z = 0;
        for (const auto& vertex : shard.vertices) z += vertex.world[2];
        EXPECT_NEAR(z / 3, explosion.ScreenDepth() + shard.depthSpeed, 2.0);
    }
    // A second Init makes a new pattern.
    ASSERT_TRUE(explosion.Init(engine.get(), W, H));
    ASSERT_EQ(explosion.Shards().size(), 128u);
    int32_t same = 0;
    for (const auto& shard : explosion.Shards())
        same += first.count({shard.centre[0], shard.centre[1], shard.depthSpeed}) ? 1 : 0;
    EXPECT_LT(same, 8);
    ASSERT_TRUE(explosion.Term());
    EXPECT_TRUE(explosion.Shards().empty());
}

TEST_F(PerspectiveTransitions, ExplosionFlingsTheOldPictureOffTheNew) {
    // The pattern drawn here is the one a fresh process makes.
    viewtrans::ResetExplosionRandom();
    Start(34);
    if (HasFatalFailure()) return;
    const std::vector<uint8_t> start = Frame(0.0f, "explosion_start");
    EXPECT_EQ(Mismatches(start, false), 0);  // S whole, shard against shard
    const std::vector<uint8_t> middle = Frame(0.5f, "explosion_middle");
    int32_t showsF = 0, showsS = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const Rgba c = At(middle, x, y);
            if (Near(c, PictureF(x, y), 2)) ++showsF;
            if (c[0] == 0 && !Black(c)) ++showsS;
        }
    EXPECT_GT(showsF, 0);  // F behind the shards
    EXPECT_GT(showsS, 0);  // shards of S still on their way
    EXPECT_EQ(Mismatches(Frame(1.0f, "explosion_end"), true), 0);
}

TEST_F(PerspectiveTransitions, ExplosionShardsAtRestShowTheOldPictureWhole) {
    // Every pattern, not only the one a fresh process makes: each shard side
    // is cut where its neighbour's is, or the rasteriser may leave a pixel of
    // a seam open onto F. A pattern is picked by how many numbers are drawn
    // from the sequence before Init; sizes odd and even.
    // The shards hand the device bit-equal shared corners (MeetSideToSide
    // below holds that); a driver that leaves pixels open between two triangles
    // of one plain quad shows its own seams here, and is measured first.
    constexpr int32_t kPatterns = 300;
    static constexpr int32_t kSizes[][2] = {{64, 48}, {53, 37}, {160, 120}};
    for (const auto& size : kSizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        Start(34, size[0], size[1]);
        if (HasFatalFailure()) return;
        if (const int32_t open = QuadsOpenOnTheirDiagonal(); open > 0)
            GTEST_SKIP() << "the driver leaves the shared diagonal of " << open
                         << " of 256 plain two-triangle quads open: its seams are its own";
        int32_t open = 0;
        for (int32_t pattern = 0; pattern < kPatterns; ++pattern) {
            ASSERT_TRUE(player->EndEffect());
            viewtrans::ResetExplosionRandom();
            for (int32_t i = 0; i < pattern; ++i) (void)viewtrans::ExplosionRandom();
            ASSERT_TRUE(player->SetEffect(34));
            const auto [count, first] = MismatchesAt(Frame(0.0f), false);
            if (count == 0) continue;
            ++open;
            ADD_FAILURE() << "pattern " << pattern << ": " << count << " pixels not S, first at " << first;
            if (open == 3) break;  // a few name the fault well enough
        }
    }
}

TEST_F(PerspectiveTransitions, ExplosionShardsAtRestMeetSideToSide) {
    // At rest the shards tile the picture as one mesh: each side lies on the
    // picture's border or is a whole side of exactly one other shard, its
    // two corners at the very same points. A side cut by one neighbour but
    // not the other, or a shared corner the rounding puts a hair apart in
    // two shards, leaves a side with no partner.
    CDXTransitionPolyExplosion explosion;
    for (int32_t pattern = 0; pattern < 500; ++pattern) {
        viewtrans::ResetExplosionRandom();
        for (int32_t i = 0; i < pattern; ++i) (void)viewtrans::ExplosionRandom();
        ASSERT_TRUE(explosion.Init(engine.get(), W, H));
        explosion.PlaceShards(0.0f);
        using SPoint = std::pair<float, float>;
        std::map<std::pair<SPoint, SPoint>, int32_t> sides;
        float right = 0, top = 0;
        for (const auto& shard : explosion.Shards())
            for (size_t i = 0; i < 3; ++i) {
                const auto& from = shard.vertices[i].world;
                const auto& to = shard.vertices[(i + 1) % 3].world;
                const SPoint a{from[0], from[1]}, b{to[0], to[1]};
                ++sides[std::minmax(a, b)];
                right = std::max(right, from[0]);
                top = std::max(top, from[1]);
            }
        auto onBorder = [&](const std::pair<SPoint, SPoint>& side) {
            const auto [a, b] = side;
            return (a.first == b.first && std::fabs(a.first) == right) ||
                   (a.second == b.second && std::fabs(a.second) == top);
        };
        int32_t border = 0, shared = 0, open = 0;
        for (const auto& [side, count] : sides) {
            if (count == 2 && !onBorder(side)) ++shared;
            else if (count == 1 && onBorder(side)) ++border;
            else ++open;
        }
        // Two triangles cut three times over: 8 sides on each of the four
        // borders, 176 within.
        EXPECT_EQ(border, 32) << "pattern " << pattern;
        EXPECT_EQ(shared, 176) << "pattern " << pattern;
        ASSERT_EQ(open, 0) << "pattern " << pattern;
    }
}

}  // namespace
}  // namespace scene3dtest
