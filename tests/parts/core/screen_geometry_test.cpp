// Local points carried to the screen, screen keys and the hit tests.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "parts/core/draw_state.h"
#include "parts/core/projection.h"
#include "parts/core/screen_geometry.h"
#include "parts_test_host.h"

namespace partstest {
namespace {

using partsengine::ComposeDrawState;
using partsengine::IsPointInProjectedRect;
using partsengine::PointInTriangle;
using partsengine::SComposeValues;
using partsengine::SDrawState;

// Carries rectangles through a part's matrix onto the screen and checks the hit tests, alignment
// offsets and sort keys that build on the result. Placed composes a draw state from a position, an
// origin code and angles; the size is given only to the hit test, which then projects the corners
// and decides by triangles. Nearly all of this runs on the global projection, so a CPartsTestHost
// has to exist before a state is composed and stay alive while it is queried. Degenerate shapes
// and a divisor of zero are expected to end as "no hit" or a marked position.
SDrawState Placed(float x, float y, int32_t originType, float angleX = 0.0f, float angleY = 0.0f,
                  float angleZ = 0.0f) {
    SDrawState s;
    SComposeValues v;
    v.x = x;
    v.y = y;
    v.originType = originType;
    v.angleX = angleX;
    v.angleY = angleY;
    v.angleZ = angleZ;
    ComposeDrawState(s, v);
    return s;
}

TEST(PartsGeometry, AlignmentOffsets) {
    struct SCase {
        int32_t code, x, y;
    };
    // The codes 1 to 9 read as a grid of three columns and three rows from the top left. The
    // middle moves by half the size, with the fraction dropped (101 gives -50, 51 gives -25), and
    // the far edge by the full size. Codes outside the grid move nothing.
    for (const SCase c : {SCase{1, 0, 0}, SCase{2, -50, 0}, SCase{3, -101, 0}, SCase{4, 0, -25}, SCase{5, -50, -25},
                          SCase{6, -101, -25}, SCase{7, 0, -51}, SCase{9, -101, -51}, SCase{0, 0, 0},
                          SCase{10, 0, 0}, SCase{-4, 0, 0}}) {
        EXPECT_EQ(partsengine::GetAlignOffsetX(c.code, 101), c.x) << c.code;
        EXPECT_EQ(partsengine::GetAlignOffsetY(c.code, 51), c.y) << c.code;
    }
    // Sizes a script set at the ends of the int range: the far edge's offset
    // saturates (it overflowed before).
    for (const int32_t code : {3, 9}) EXPECT_EQ(partsengine::GetAlignOffsetX(code, INT32_MIN), INT32_MAX) << code;
    for (const int32_t code : {7, 9}) EXPECT_EQ(partsengine::GetAlignOffsetY(code, INT32_MIN), INT32_MAX) << code;
    // INT32_MAX can be negated within the range, so this offset is exact and not saturated.
    EXPECT_EQ(partsengine::GetAlignOffsetX(9, INT32_MAX), -INT32_MAX);
    // Half of INT32_MIN negates to 1073741824, which fits. Negating first and saturating would end
    // one lower, at 1073741823.
    EXPECT_EQ(partsengine::GetAlignOffsetY(5, INT32_MIN), 1073741824);
}

TEST(PartsGeometry, RectangleHitsByOrigin) {
    const CPartsTestHost host(1280, 720);
    const SDrawState topLeft = Placed(0.0f, 0.0f, 1);
    struct SCase {
        int32_t x, y;
        bool inside;
    };
    // The probes keep a pixel away from the border, since the corners are projected in floating
    // point and a point right on an edge could fall either way.
    for (const SCase c : {SCase{1, 1, true}, SCase{99, 49, true}, SCase{50, 25, true}, SCase{101, 25, false},
                          SCase{50, 51, false}, SCase{-1, 10, false}}) {
        EXPECT_EQ(IsPointInProjectedRect(c.x, c.y, topLeft, 100, 50), c.inside) << c.x << ", " << c.y;
    }
    const SDrawState centred = Placed(0.0f, 0.0f, 5);
    // With origin 5 the same size reaches from -50 to 50 and from -25 to 25 around the position.
    for (const SCase c : {SCase{-49, -24, true}, SCase{0, 0, true}, SCase{49, 24, true}, SCase{51, 0, false},
                          SCase{0, -26, false}}) {
        EXPECT_EQ(IsPointInProjectedRect(c.x, c.y, centred, 100, 50), c.inside) << c.x << ", " << c.y;
    }
    // Nothing without a width or a height.
    EXPECT_FALSE(IsPointInProjectedRect(0, 0, topLeft, 0, 50));
    // The point tested is the rectangle's own corner, so the missing size alone has to cause the
    // refusal.
    EXPECT_FALSE(IsPointInProjectedRect(0, 0, topLeft, 100, 0));
}

TEST(PartsGeometry, TurnedRectangles) {
    const CPartsTestHost host(1280, 720);
    // Turned half way round about Z, the centre is still inside.
    const SDrawState turned = Placed(300.0f, 200.0f, 5, 0.0f, 0.0f, 180.0f);
    EXPECT_TRUE(IsPointInProjectedRect(300, 200, turned, 100, 50));
    // The half extents are 50 and 25: 40 right and 20 down is inside, while 60 right, tested next,
    // is outside. The half turn swaps opposite corners, so this also shows that the corner order
    // on screen does not matter.
    EXPECT_TRUE(IsPointInProjectedRect(340, 220, turned, 100, 50));
    EXPECT_FALSE(IsPointInProjectedRect(360, 200, turned, 100, 50));
}

// How many points of a grid over the view (and around it) a rectangle hits.
int CountHits(const SDrawState& s, int32_t width, int32_t height) {
    int hits = 0;
    // The grid reaches 100 pixels past the view on each side, so a shape that wrongly contains
    // everything gives a huge count instead of a few stray hits.
    for (int32_t y = -100; y < 820; y += 3)
        for (int32_t x = -100; x < 1380; x += 3) hits += IsPointInProjectedRect(x, y, s, width, height) ? 1 : 0;
    return hits;
}

TEST(PartsGeometry, APartCollapsedToALineCatchesNoClick) {
    const CPartsTestHost host(1280, 720);
    // In a flat layer a part turned edge-on is a line: its corners lie on
    // one line, which as a hit shape would contain every point.
    partsengine::CProjection flat;
    // The negative angle selects the orthographic projection. In perspective a part beside the
    // centre can be seen slightly from the side even when edge-on, so its corners would not fall
    // on one line.
    flat.Setup(1280, 720, 0, -1.0f);
    for (const float angle : {90.0f, -90.0f}) {
        SDrawState s;
        // The projection has to be cached before composing, so that the matrix is built with the
        // flat one and not with the global one.
        s.UpdateProjectionCache(flat);
        SComposeValues v;
        v.x = 300.0f;
        v.y = 200.0f;
        v.angleY = angle;
        ComposeDrawState(s, v);
        EXPECT_EQ(CountHits(s, 100, 50), 0) << "turned about Y by " << angle;
        SDrawState aboutX;
        aboutX.UpdateProjectionCache(flat);
        // The values are reused, so the Y angle is cleared to leave a turn about X alone.
        v.angleY = 0.0f;
        v.angleX = angle;
        ComposeDrawState(aboutX, v);
        EXPECT_EQ(CountHits(aboutX, 100, 50), 0) << "turned about X by " << angle;
    }
    // A width scaled to 0 collapses it in perspective too.
    SDrawState squashed;
    SComposeValues v;
    v.x = 300.0f;
    v.y = 200.0f;
    v.scaleX = 0.0f;
    ComposeDrawState(squashed, v);
    EXPECT_EQ(CountHits(squashed, 100, 50), 0);
    // Untouched, the same part is hit where it lies.
    SDrawState upright;
    v.scaleX = 1.0f;
    ComposeDrawState(upright, v);
    // The control for the zero counts above: only the scale differs, so those came from the
    // collapse and not from a part lying off the grid. At a step of 3 a 100 by 50 part covers
    // about 33 by 16 points, over 500, which leaves room for edge points lost to rounding.
    EXPECT_GT(CountHits(upright, 100, 50), 400);
}

TEST(PartsGeometry, TriangleTiesAndDegenerateTriangles) {
    const Vector2 a{0.0f, 0.0f}, b{10.0f, 0.0f}, c{0.0f, 10.0f};
    EXPECT_TRUE(PointInTriangle(2, 2, a, b, c));
    EXPECT_TRUE(PointInTriangle(2, 2, a, c, b)) << "either winding";
    // On an edge and on a corner: inside.
    EXPECT_TRUE(PointInTriangle(5, 0, a, b, c));
    // The long side is the line x + y = 10, so (5, 5) lies on it, while (6, 6) below is already
    // past it.
    EXPECT_TRUE(PointInTriangle(5, 5, a, b, c));
    EXPECT_TRUE(PointInTriangle(0, 0, a, b, c));
    EXPECT_FALSE(PointInTriangle(6, 6, a, b, c));
    EXPECT_FALSE(PointInTriangle(-1, 2, a, b, c));
    // Three equal points, two equal points, a line, a NaN corner: nothing.
    EXPECT_FALSE(PointInTriangle(0, 0, a, a, a));
    EXPECT_FALSE(PointInTriangle(0, 0, a, a, b));
    EXPECT_FALSE(PointInTriangle(5, 0, a, a, b));
    // The point lies on the line, so all three edge products are 0. As ties count as inside, a
    // triangle without area has to be refused separately.
    EXPECT_FALSE(PointInTriangle(5, 0, a, b, Vector2{20.0f, 0.0f}));
    EXPECT_FALSE(PointInTriangle(100, -50, a, b, Vector2{20.0f, 0.0f}));
    // Comparisons with NaN are false, so a test that rejects only when a comparison holds would
    // let this point through.
    EXPECT_FALSE(PointInTriangle(2, 2, a, b, Vector2{NAN, 10.0f}));
    EXPECT_FALSE(PointInTriangle(2, 2, Vector2{0.0f, INFINITY}, b, c));
}

TEST(PartsGeometry, Quads) {
    // Corners go top left, top right, bottom left, bottom right, not round the outline. The two
    // triangles therefore share the side from (10, 0) to (0, 10), and (9, 9) is in the second one
    // only.
    const Vector2 quad[4] = {{0.0f, 0.0f}, {10.0f, 0.0f}, {0.0f, 10.0f}, {10.0f, 10.0f}};
    EXPECT_TRUE(partsengine::IsPointInQuad(5, 5, quad)) << "on the shared diagonal";
    EXPECT_TRUE(partsengine::IsPointInQuad(9, 9, quad));
    EXPECT_TRUE(partsengine::IsPointInQuad(1, 9, quad));
    EXPECT_FALSE(partsengine::IsPointInQuad(11, 5, quad));
    const Vector2 point[4] = {{3.0f, 3.0f}, {3.0f, 3.0f}, {3.0f, 3.0f}, {3.0f, 3.0f}};
    EXPECT_FALSE(partsengine::IsPointInQuad(3, 3, point));
    const Vector2 line[4] = {{0.0f, 5.0f}, {10.0f, 5.0f}, {0.0f, 5.0f}, {10.0f, 5.0f}};
    EXPECT_FALSE(partsengine::IsPointInQuad(5, 5, line));
    EXPECT_FALSE(partsengine::IsPointInQuad(500, -300, line));
    const Vector4 quad4[4] = {{0.0f, 0.0f, 0.5f, 1.0f}, {10.0f, 0.0f, 0.5f, 1.0f}, {0.0f, 10.0f, 0.5f, 1.0f},
                              {10.0f, 10.0f, 0.5f, 1.0f}};
    EXPECT_TRUE(partsengine::IsPointInQuad4(5, 6, quad4));
    EXPECT_FALSE(partsengine::IsPointInQuad4(5, 11, quad4));
}

TEST(PartsGeometry, LocalToScreenKeepsPlanePointsForAnyCentre) {
    const CPartsTestHost host(1280, 720);
    const Matrix4 world =
        partsengine::MakeWorldMatrix(partsengine::GetGlobalProjection(), 100.0f, 50.0f, 1.0f, 1.0f, 0, 0, 0);
    // The centre cancels out for points on the plane, even one outside the view such as (13, 900).
    for (const auto& [cx, cy] : {std::pair{0.0f, 0.0f}, std::pair{640.0f, 360.0f}, std::pair{13.0f, 900.0f}}) {
        // The point is overwritten in place, so each round needs a new one.
        Vector2 p{0.0f, 0.0f};
        ASSERT_TRUE(partsengine::LocalToScreen(p, cx, cy, world, nullptr));
        EXPECT_NEAR(p.x, 100.0f, 1e-3f) << cx;
        EXPECT_NEAR(p.y, 50.0f, 1e-3f) << cy;
    }
}

TEST(PartsGeometry, ClipCornersDivideToTheScreenPoints) {
    const CPartsTestHost host(1280, 720);
    const partsengine::CProjection& p = partsengine::GetGlobalProjection();
    // Turning about X and Y puts the corners at different depths, so each has its own w and a
    // missing or shared division would show.
    const SDrawState s = Placed(400.0f, 300.0f, 1, 20.0f, 35.0f, 10.0f);
    const float cx = 640.0f, cy = 360.0f;
    const Vector2 local[4] = {{0.0f, 0.0f}, {80.0f, 0.0f}, {0.0f, 60.0f}, {80.0f, 60.0f}};
    Vector4 clip[4];
    ASSERT_TRUE(partsengine::ProjectQuadToClip(s.Transform.Matrix, local, cx, cy, nullptr, clip));
    // The corners are replaced by their screen positions, hence the copy; the local ones are
    // needed again below.
    Vector2 screen[4] = {local[0], local[1], local[2], local[3]};
    ASSERT_TRUE(partsengine::ProjectRectCorners(s.Transform.Matrix, screen, cx, cy, nullptr));
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(clip[i].x / clip[i].w * p.HalfWidth, screen[i].x, 0.05f) << i;
        // Clip space counts upward and the screen downward, so y changes sign. No half size is
        // added, as (0, 0) on the screen matches the middle of clip space.
        EXPECT_NEAR(-clip[i].y / clip[i].w * p.HalfHeight, screen[i].y, 0.05f) << i;
        Vector2 one = local[i];
        ASSERT_TRUE(partsengine::LocalToScreen(one, cx, cy, s.Transform.Matrix, nullptr));
        // Compared exactly: a single point and the same point as a corner have to give identical
        // results, not just close ones.
        EXPECT_EQ(one.x, screen[i].x);
        EXPECT_EQ(one.y, screen[i].y);
    }
}

TEST(PartsGeometry, ScreenKeysAreInViewPixels) {
    CPartsTestHost host(1280, 720, 2.0f);
    const SDrawState s = Placed(101.0f, 61.0f, 1);
    partsengine::SComponentScreenKey key;
    partsengine::LocalToScreenPoint(key, 12, s.Transform.Matrix, nullptr);
    EXPECT_EQ(key.Z, 12);
    // The position is divided by the window scale: 101 / 2 = 50.5 comes out as 50, and 61 / 2 =
    // 30.5 as 30. Z passes through unchanged.
    EXPECT_EQ(key.ScreenX, 50);
    EXPECT_EQ(key.ScreenY, 30);
    host.SetScale(0.5f);
    partsengine::LocalToScreenPoint(key, 12, s.Transform.Matrix, nullptr);
    // At scale 0.5 the position doubles, and so does its rounding error, which can tip the whole
    // number by one; hence the tolerance.
    EXPECT_NEAR(key.ScreenX, 202, 1);
    EXPECT_NEAR(key.ScreenY, 122, 1);
}

TEST(PartsGeometry, ADivisorOfZeroHasNoPosition) {
    const CPartsTestHost host(1280, 720);
    // Moved 20 units toward the camera: the view depth and with it W are 0.
    SDrawState s;
    s.Transform.Matrix.m[3][2] = -20.0f;
    EXPECT_FALSE(IsPointInProjectedRect(0, 0, s, 100, 50));
    EXPECT_FALSE(IsPointInProjectedRect(10, 10, s, 100, 50));
    Vector2 p{5.0f, 5.0f};
    EXPECT_FALSE(partsengine::ProjectToScreen(p, 0.0f, 0.0f, nullptr, s.Transform.Matrix));
    // The input is not left standing: a caller that ignores the false result gets NaN and not the
    // old (5, 5).
    EXPECT_TRUE(std::isnan(p.x));
    partsengine::SComponentScreenKey key;
    partsengine::LocalToScreenPoint(key, 0, s.Transform.Matrix, nullptr);
    // Converting NaN to an integer is undefined in C++, so the key needs a fixed value for "no
    // position".
    EXPECT_EQ(key.ScreenX, INT32_MIN);
    EXPECT_EQ(key.ScreenY, INT32_MIN);
    const Vector2 local[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    Vector4 clip[4];
    // A planted value, to show that a failed call clears the output and does not leave old corners
    // in it.
    clip[0].x = 9.0f;
    EXPECT_FALSE(partsengine::ProjectQuadToClip(s.Transform.Matrix, local, 0.0f, 0.0f, nullptr, clip));
    EXPECT_EQ(clip[0].x, 0.0f);
}

}  // namespace
}  // namespace partstest
