// The merged floor of a scene: which edges link, the height on shared edges,
// moves that stop at walls and slide along them, picking, and routes with
// their smoothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "scene3d/draw/camera.h"
#include "scene3d/draw/draw_list.h"
#include "scene3d/scene/collision_map.h"
#include "scene3d/scene/collision_polygon_set.h"
#include "scene3d/scene/instance.h"
#include "scene3d/scene/scene_settings.h"
#include "scene3d/vector_math.h"

namespace {

using varrowengine::CCollisionMap;
using varrowengine::CDetectPolygonList;
using varrowengine::FrustumPlanes;
using varrowengine::SDetectPolygon;
using varrowengine::LengthSquared;
using varrowengine::Subtract;

constexpr float kMapNaN = std::numeric_limits<float>::quiet_NaN();

// Upward-facing whatever order the corners come in.
SDetectPolygon Floor(Vector3 p, Vector3 q, Vector3 r) {
    SDetectPolygon polygon = varrowengine::MakeDetectPolygon(p, q, r);
    if (polygon.normal.y < 0.0f) polygon = varrowengine::MakeDetectPolygon(p, r, q);
    return polygon;
}

// The square [x0, x1] × [z0, z1] at heights y(x, z) as two triangles.
template <typename Height>
void AddSquare(CDetectPolygonList& list, float x0, float z0, float x1, float z1, Height y) {
    const Vector3 a{x0, y(x0, z0), z0}, b{x1, y(x1, z0), z0}, c{x1, y(x1, z1), z1}, d{x0, y(x0, z1), z1};
    list.push_back(Floor(a, b, c));
    list.push_back(Floor(a, c, d));
}

void AddFlatSquare(CDetectPolygonList& list, float x0, float z0, float x1, float z1, float y = 0.0f) {
    AddSquare(list, x0, z0, x1, z1, [y](float, float) { return y; });
}

struct MapOf {
    explicit MapOf(CDetectPolygonList list) {
        lists.push_back(std::make_shared<const CDetectPolygonList>(std::move(list)));
        map.Build(lists);
    }
    std::vector<std::shared_ptr<const CDetectPolygonList>> lists;
    CCollisionMap map;
};

FrustumPlanes SeeEverything() {
    FrustumPlanes planes{};
    for (auto& plane : planes) plane = {0.0f, 0.0f, 0.0f, 1.0f};
    return planes;
}

int WallCount(const SDetectPolygon& polygon) {
    return int(!polygon.neighbour[0]) + int(!polygon.neighbour[1]) + int(!polygon.neighbour[2]);
}

TEST(CollisionMap, EdgesLinkWhenTheirCornersMeetWithinTheTolerance) {
    struct SCase {
        float offset;
        bool linked;
    };
    for (const SCase& c : {SCase{0.0f, true}, SCase{0.01f, true}, SCase{0.05f, false}}) {
        SCOPED_TRACE(c.offset);
        CDetectPolygonList list;
        list.push_back(Floor({0, 0, 0}, {1, 0, 0}, {1, 0, 1}));
        // The second triangle's copy of the shared edge x = 1 is moved by the offset.
        list.push_back(Floor({1 + c.offset, 0, 0}, {1 + c.offset, 0, 1}, {2, 0, 0}));
        MapOf floor(list);
        const auto& polygons = floor.map.GetPolygons();
        ASSERT_EQ(polygons.size(), 2u);
        EXPECT_EQ(WallCount(polygons[0]), c.linked ? 2 : 3);
        EXPECT_EQ(WallCount(polygons[1]), c.linked ? 2 : 3);
    }
}

TEST(CollisionMap, HeightIsTheHighestFloorUnderThePoint) {
    CDetectPolygonList list;
    AddFlatSquare(list, 0, 0, 1, 1, 0.0f);
    AddFlatSquare(list, 1, 0, 2, 1, 1.0f);
    MapOf floor(list);
    float y = -7.0f;
    // On the edge the two steps share the upper one wins.
    ASSERT_TRUE(floor.map.HeightAt(1.0f, 0.5f, y));
    EXPECT_EQ(y, 1.0f);
    ASSERT_TRUE(floor.map.HeightAt(0.5f, 0.5f, y));
    EXPECT_EQ(y, 0.0f);
    // Beside the floor, past the grid and for numbers that are not numbers
    // nothing is found and y stays.
    y = -7.0f;
    for (const auto& [x, z] : std::vector<std::pair<float, float>>{
             {0.5f, 1.5f}, {2.5f, 0.5f}, {-3.0f, 0.5f}, {kMapNaN, 0.5f}, {0.5f, kMapNaN}, {INFINITY, 0.5f}}) {
        EXPECT_FALSE(floor.map.HeightAt(x, z, y)) << x << "," << z;
        EXPECT_EQ(floor.map.FindPolygon(x, z), nullptr);
    }
    EXPECT_EQ(y, -7.0f);
}

TEST(CollisionMap, PolygonsAreBinnedWithAOneCellMargin) {
    CDetectPolygonList list;
    AddFlatSquare(list, 0, 0, 128, 128);
    // A small triangle inside cell (64, 64) only.
    list.push_back(Floor({64.2f, 1, 64.2f}, {64.8f, 1, 64.2f}, {64.2f, 1, 64.8f}));
    MapOf floor(list);
    auto holds = [&](int c, int r) {
        const auto cell = floor.map.GetCell(c, r);
        return std::find(cell.begin(), cell.end(), 2u) != cell.end();
    };
    for (int c = 63; c <= 65; ++c)
        for (int r = 63; r <= 65; ++r) EXPECT_TRUE(holds(c, r)) << c << "," << r;
    EXPECT_FALSE(holds(62, 64));
    EXPECT_FALSE(holds(64, 66));
    EXPECT_TRUE(floor.map.GetCell(128, 0).empty());
}

TEST(CollisionMap, AnEmptyMapAnswersNothing) {
    MapOf floor(CDetectPolygonList{});
    float y = 0.0f;
    Vector3 out;
    EXPECT_FALSE(floor.map.HeightAt(0, 0, y));
    EXPECT_FALSE(floor.map.MoveTo(1.0f, {0, 0, 0}, {1, 0, 1}, out));
    EXPECT_FALSE(floor.map.FindPath({0, 0, 0}, {1, 0, 1}, SeeEverything()));
    Matrix4 identity;
    identity.SetIdentity();
    EXPECT_FALSE(floor.map.Pick({0, 1, 0}, {0, -1, 0}, identity, out));
}

// A slope y = z / 2 over [0, 10] × [0, 10]: its edge x = 10 is a wall.
CDetectPolygonList Slope() {
    CDetectPolygonList list;
    AddSquare(list, 0, 0, 10, 10, [](float, float z) { return z * 0.5f; });
    return list;
}

TEST(CollisionMap, MovesStopInFrontOfWallsAndSlideAlongThem) {
    MapOf floor(Slope());
    struct SCase {
        const char* what;
        Vector3 from, to;
        bool onFloor;
        Vector3 expected;
    };
    const SCase cases[] = {
        {"free move", {2, 0, 2}, {4, 0, 3}, true, {4, 1.5f, 3}},
        {"straight into the wall", {5, 0, 5}, {15, 0, 5}, true, {9, 2.5f, 5}},
        {"into the wall at an angle", {5, 0, 5}, {15, 0, 8}, true, {9, 3.25f, 6.5f}},
        {"ends too close to the wall", {5, 0, 5}, {9.5f, 0, 5}, true, {9, 2.5f, 5}},
        {"ends at the wall's corner", {5, 0, 5}, {9.8f, 0, 9.8f}, true, {9, 4.5f, 9}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Vector3 out;
        EXPECT_EQ(floor.map.MoveTo(1.0f, c.from, c.to, out), c.onFloor);
        EXPECT_NEAR(out.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(out.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(out.z, c.expected.z, 1e-4f);
    }
    // A target that is not a number finds no floor and leaves no number behind
    // in the grid arithmetic.
    Vector3 out;
    EXPECT_FALSE(floor.map.MoveTo(1.0f, {5, 0, 5}, {kMapNaN, 0, 5}, out));
}

TEST(CollisionMap, PickFindsTheFloorNearestTheCamera) {
    CDetectPolygonList list;
    AddFlatSquare(list, 0, 0, 10, 10, 0.0f);
    AddFlatSquare(list, 0, 0, 10, 10, 3.0f);
    MapOf floor(list);
    // Depth grows downward: the camera looks from above.
    Matrix4 fromAbove;
    fromAbove.SetIdentity();
    fromAbove.m[2][2] = 0.0f;
    fromAbove.m[1][2] = -1.0f;
    Vector3 out;
    ASSERT_TRUE(floor.map.Pick({5, 10, 5}, {5, -10, 5}, fromAbove, out));
    EXPECT_NEAR(out.y, 3.0f, 1e-5f);
    // Depth growing upward finds the lower one.
    Matrix4 fromBelow = fromAbove;
    fromBelow.m[1][2] = 1.0f;
    ASSERT_TRUE(floor.map.Pick({5, 10, 5}, {5, -10, 5}, fromBelow, out));
    EXPECT_NEAR(out.y, 0.0f, 1e-5f);
    // A segment that stops above the floors, one lying in a floor's plane,
    // one outside the grid, and one that is not a number hit nothing.
    EXPECT_FALSE(floor.map.Pick({5, 10, 5}, {5, 4, 5}, fromAbove, out));
    EXPECT_FALSE(floor.map.Pick({1, 0, 1}, {9, 0, 9}, fromAbove, out));
    EXPECT_FALSE(floor.map.Pick({50, 10, 50}, {50, -10, 50}, fromAbove, out));
    EXPECT_FALSE(floor.map.Pick({kMapNaN, 10, 5}, {5, -10, 5}, fromAbove, out));
    // A slanted segment crossing many cells hits at the floor point.
    ASSERT_TRUE(floor.map.Pick({1, 10, 1}, {9, -10, 9}, fromAbove, out));
    EXPECT_NEAR(out.x, 1 + 8 * 0.35f, 1e-4f);
}

TEST(CollisionMap, ARouteInsideOneTriangleIsStartCentroidGoalAndSmoothsToAStraightLine) {
    CDetectPolygonList list;
    list.push_back(Floor({0, 0, 0}, {30, 0, 0}, {0, 0, 30}));
    MapOf floor(list);
    const Vector3 start{2, 0, 2}, goal{8, 0, 5};
    ASSERT_TRUE(floor.map.FindPath(start, goal, SeeEverything()));
    const auto& path = floor.map.GetPath();
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[1].x, floor.map.GetPolygons()[0].centroid.x);
    EXPECT_EQ(path[1].z, floor.map.GetPolygons()[0].centroid.z);
    const auto& smoothed = floor.map.GetSmoothedPath();
    ASSERT_EQ(smoothed.size(), 2u);
    EXPECT_EQ(smoothed[0].x, start.x);
    EXPECT_EQ(smoothed[1].z, goal.z);
    // Passing within 0.5 of a wall keeps the centroid.
    ASSERT_TRUE(floor.map.FindPath({0.2f, 0, 5}, {0.2f, 0, 20}, SeeEverything()));
    EXPECT_EQ(floor.map.GetSmoothedPath().size(), 3u);
}

// An L two units wide: along x from 0 to 8, then up z from 0 to 8 at x 6..8;
// and an island far away.
CDetectPolygonList Corridor() {
    CDetectPolygonList list;
    for (int i = 0; i < 4; ++i) AddFlatSquare(list, float(2 * i), 0, float(2 * i + 2), 2);
    for (int j = 1; j < 4; ++j) AddFlatSquare(list, 6, float(2 * j), 8, float(2 * j + 2));
    AddFlatSquare(list, 16, 16, 18, 18);
    return list;
}

TEST(CollisionMap, RoutesFollowNeighboursAroundCorners) {
    MapOf floor(Corridor());
    const Vector3 start{1, 0, 1}, goal{7, 0, 7};
    ASSERT_TRUE(floor.map.FindPath(start, goal, SeeEverything()));
    const auto& path = floor.map.GetPath();
    ASSERT_GE(path.size(), 4u);
    EXPECT_EQ(path.front().x, start.x);
    EXPECT_EQ(path.back().z, goal.z);
    // Every step between centroids crosses an edge the two polygons share.
    auto polygonAt = [&](const Vector3& p) {
        for (const SDetectPolygon& polygon : floor.map.GetPolygons())
            if (polygon.centroid.x == p.x && polygon.centroid.z == p.z) return &polygon;
        return static_cast<const SDetectPolygon*>(nullptr);
    };
    for (size_t i = 1; i + 2 < path.size(); ++i) {
        const SDetectPolygon* a = polygonAt(path[i]);
        const SDetectPolygon* b = polygonAt(path[i + 1]);
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(a->neighbour[0] == b || a->neighbour[1] == b || a->neighbour[2] == b) << i;
    }
    // The corner cannot be cut: the straight line leaves the floor.
    const auto& smoothed = floor.map.GetSmoothedPath();
    EXPECT_GE(smoothed.size(), 3u);
    EXPECT_LT(smoothed.size(), path.size());
    float y = 0.0f;
    for (const Vector3& p : smoothed) EXPECT_TRUE(floor.map.HeightAt(p.x, p.z, y)) << p.x << "," << p.z;
}

TEST(CollisionMap, RoutesFailForUnreachableOrUnseenEnds) {
    MapOf floor(Corridor());
    struct SCase {
        const char* what;
        Vector3 start, goal;
        FrustumPlanes frustum;
    };
    FrustumPlanes leftOfTwo = SeeEverything();
    leftOfTwo[0] = {-1.0f, 0.0f, 0.0f, 2.0f};  // x <= 2
    FrustumPlanes rightOfTwoAndAHalf = SeeEverything();
    rightOfTwoAndAHalf[0] = {1.0f, 0.0f, 0.0f, -2.5f};  // x >= 2.5
    const SCase cases[] = {
        {"goal on an island", {1, 0, 1}, {17, 0, 17}, SeeEverything()},
        {"goal outside the frustum", {1, 0, 1}, {7, 0, 7}, leftOfTwo},
        {"start outside the frustum", {1, 0, 1}, {7, 0, 7}, rightOfTwoAndAHalf},
        {"start off the floor", {1.5f, 0, 2.5f}, {7, 0, 7}, SeeEverything()},
        {"goal not a number", {1, 0, 1}, {kMapNaN, 0, 7}, SeeEverything()},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A found route first, so that the failure is seen to empty the lists.
        ASSERT_TRUE(floor.map.FindPath({1, 0, 1}, {7, 0, 1}, SeeEverything()));
        EXPECT_FALSE(floor.map.FindPath(c.start, c.goal, c.frustum));
        EXPECT_TRUE(floor.map.GetPath().empty());
        EXPECT_TRUE(floor.map.GetSmoothedPath().empty());
    }
}

// The planes a route search takes come from the scene's camera and
// projection; an orthographic projection (fov <= 0) gives a box, and the
// floor inside it is searched as the perspective pyramid's is.
TEST(CollisionMap, RoutesSearchTheFloorInsideTheCamerasViewPerspectiveOrOrthographic) {
    MapOf floor(Corridor());
    struct SCase {
        const char* what;
        Vector3 eye;
        float fov;
        bool found;
    };
    const SCase cases[] = {
        {"perspective, the whole floor in view", {4, 1, -20}, 60.0f, true},
        // Scale 0.1 on 640 x 480: x within 4 ± 10, y within 1 ± 7.5.
        {"orthographic, the whole floor in view", {4, 1, -20}, -0.1f, true},
        // Scale 0.5: x within 0 ± 2, so the goal's end of the L is out of view.
        {"orthographic, the goal beside the box", {0, 1, -20}, -0.5f, false},
        // Scale 0.5: x within 7 ± 2, so the start is out of view.
        {"orthographic, the start beside the box", {7, 1, -20}, -0.5f, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        varrowengine::CCamera camera;
        camera.position = c.eye;
        varrowengine::CProjectionParam projection;
        projection.Set(640, 480, 1.0f, 100.0f, c.fov);
        varrowengine::CViewFrustum frustum;
        frustum.Build(camera, projection);
        const Vector3 start{1, 0, 1}, goal{7, 0, 7};
        EXPECT_EQ(floor.map.FindPath(start, goal, frustum.planes), c.found);
        EXPECT_EQ(floor.map.GetPath().empty(), !c.found);
        if (!c.found) continue;
        EXPECT_EQ(floor.map.GetPath().front().x, start.x);
        EXPECT_EQ(floor.map.GetSmoothedPath().back().z, goal.z);
    }
}

// The search as a scan of the open polygons in the order they were opened
// for the cheapest (the first of equals) at every step: the route a faster
// search must still find, polygon for polygon.
std::vector<const SDetectPolygon*> ScannedRoute(const CCollisionMap& map, const Vector3& start, const Vector3& goal,
                                                const FrustumPlanes& frustum) {
    const std::vector<SDetectPolygon>& polygons = map.GetPolygons();
    const SDetectPolygon* const first = map.FindPolygon(start.x, start.z);
    const SDetectPolygon* const last = map.FindPolygon(goal.x, goal.z);
    if (!first || !last) return {};
    struct SState {
        size_t parent = SIZE_MAX;
        float g = 0.0f, h = 0.0f;
        bool visible = false, open = false, closed = false;
    };
    std::vector<SState> state(polygons.size());
    const auto indexOf = [&](const SDetectPolygon* p) { return size_t(p - polygons.data()); };
    for (size_t i = 0; i < polygons.size(); ++i)
        for (const Vector3& c : polygons[i].corner) {
            bool inside = true;
            for (const auto& plane : frustum)
                if (plane[0] * c.x + plane[1] * c.y + plane[2] * c.z + plane[3] < 0.0f) inside = false;
            state[i].visible = state[i].visible || inside;
        }
    const size_t from = indexOf(first), to = indexOf(last);
    std::vector<size_t> open{from};
    state[from].open = true;
    state[from].h = LengthSquared(Subtract(first->centroid, last->centroid));
    for (;;) {
        size_t bestAt = open.size();
        for (size_t k = 0; k < open.size(); ++k) {
            const SState& o = state[open[k]];
            if (o.visible && (bestAt == open.size() || o.g + o.h < state[open[bestAt]].g + state[open[bestAt]].h))
                bestAt = k;
        }
        if (bestAt == open.size()) return {};
        const size_t best = open[bestAt];
        if (best == to) break;
        for (const SDetectPolygon* neighbour : polygons[best].neighbour) {
            if (!neighbour) continue;
            const size_t next = indexOf(neighbour);
            SState& n = state[next];
            const float cost = LengthSquared(Subtract(polygons[best].centroid, neighbour->centroid)) + state[best].g;
            if ((n.open || n.closed) && !(cost < n.g)) continue;
            n.parent = best;
            n.g = cost;
            n.h = LengthSquared(Subtract(neighbour->centroid, last->centroid));
            n.closed = false;
            if (!n.open) open.push_back(next);
            n.open = true;
        }
        open.erase(open.begin() + std::ptrdiff_t(bestAt));
        state[best].open = false;
        state[best].closed = true;
        if (open.empty()) return {};
    }
    std::vector<const SDetectPolygon*> route;
    for (size_t p = to; p != SIZE_MAX && route.size() <= polygons.size(); p = state[p].parent)
        route.push_back(&polygons[p]);
    std::reverse(route.begin(), route.end());
    return route;
}

bool SameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof(Vector3)) == 0; }

// Floors full of equal costs (a flat grid of one size of square), of polygons
// out of sight hanging off the route, of heights that make a cheaper way
// reopen a polygon already taken, and of corners that are not a number or
// lie too far for a cost to be finite: every route between many pairs of
// points is the scan's, polygon for polygon, and found exactly when it is.
TEST(CollisionMap, RoutesTakeTheCheapestOpenPolygonFirstAsAScanInOpeningOrderWould) {
    constexpr int32_t kSide = 24;
    uint32_t seed = 12345u;
    const auto next = [&seed](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    FrustumPlanes aboveTheFloor = SeeEverything();
    aboveTheFloor[0] = {0.0f, 1.0f, 0.0f, 0.0f};  // y >= 0
    struct SCase {
        const char* what;
        // Of every 16 squares, how many are left out.
        uint32_t holes;
        bool teeth;
        bool bumpy;
        bool strange;
    };
    const SCase cases[] = {
        {"a flat grid, every cost tied with others", 3, false, false, false},
        {"teeth out of sight off the squares' sides", 2, true, false, false},
        {"bumps that reopen taken polygons", 2, false, true, false},
        {"corners not a number and far beyond", 2, true, true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CDetectPolygonList list;
        for (int32_t x = 0; x < kSide; ++x)
            for (int32_t z = 0; z < kSide; ++z) {
                if (next(16) < c.holes) continue;
                AddSquare(list, float(x), float(z), float(x + 1), float(z + 1), [&c](float px, float pz) {
                    return c.bumpy ? 0.8f * std::sin(px * 1.3f) * std::cos(pz * 0.7f) : 0.0f;
                });
                if (c.teeth && next(2) == 0)
                    list.push_back(Floor({float(x), -0.01f, float(z)}, {float(x + 1), -0.01f, float(z)},
                                         {float(x) + 0.5f, -0.01f, float(z) - 0.4f}));
                if (c.strange && next(8) == 0) {
                    // Linked by its first edge, its centroid's height not a
                    // number or out of a float's reach when squared.
                    const float far = next(2) == 0 ? kMapNaN : 3.0e38f;
                    const float y0 = c.bumpy ? 0.8f * std::sin(float(x) * 1.3f) * std::cos(float(z + 1) * 0.7f) : 0.0f;
                    const float y1 = c.bumpy ? 0.8f * std::sin(float(x + 1) * 1.3f) * std::cos(float(z + 1) * 0.7f) : 0.0f;
                    list.push_back(Floor({float(x + 1), y1, float(z + 1)}, {float(x), y0, float(z + 1)},
                                         {float(x) + 0.5f, far, float(z) + 1.5f}));
                }
            }
        MapOf floor(list);
        int32_t found = 0;
        for (int32_t pair = 0; pair < 200; ++pair) {
            const Vector3 start{float(next(kSide * 8)) / 8.0f + 0.06f, 0.0f, float(next(kSide * 8)) / 8.0f + 0.06f};
            const Vector3 goal{float(next(kSide * 8)) / 8.0f + 0.06f, 0.0f, float(next(kSide * 8)) / 8.0f + 0.06f};
            const FrustumPlanes& frustum = c.teeth ? aboveTheFloor : SeeEverything();
            const std::vector<const SDetectPolygon*> route = ScannedRoute(floor.map, start, goal, frustum);
            ASSERT_EQ(floor.map.FindPath(start, goal, frustum), !route.empty()) << pair;
            if (route.empty()) continue;
            ++found;
            const std::vector<Vector3>& path = floor.map.GetPath();
            ASSERT_EQ(path.size(), route.size() + 2) << pair;
            for (size_t i = 0; i < route.size(); ++i) EXPECT_TRUE(SameBits(path[i + 1], route[i]->centroid)) << pair;
        }
        // Many pairs meet: the routes compared are many and long.
        EXPECT_GT(found, 50);
    }
}

// A floor of n × n squares whose corners are jittered, so that the boxes of
// triangles sharing an edge start apart along both axes, each square split
// along one diagonal or the other, heights bumpy; some squares left out and
// teeth hung off others.
CDetectPolygonList JitteredFloor(int32_t side, uint32_t seed) {
    const auto next = [&seed](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    std::vector<Vector3> points;
    for (int32_t z = 0; z <= side; ++z)
        for (int32_t x = 0; x <= side; ++x) {
            const float jx = (x == 0 || x == side) ? 0.0f : (float(next(61)) - 30.0f) / 100.0f;
            const float jz = (z == 0 || z == side) ? 0.0f : (float(next(61)) - 30.0f) / 100.0f;
            const float px = float(x) + jx, pz = float(z) + jz;
            points.push_back({px, 0.6f * std::sin(px * 1.1f) * std::cos(pz * 0.6f), pz});
        }
    const auto at = [&](int32_t x, int32_t z) { return points[size_t(z) * size_t(side + 1) + size_t(x)]; };
    CDetectPolygonList list;
    for (int32_t z = 0; z < side; ++z)
        for (int32_t x = 0; x < side; ++x) {
            if (next(16) < 2) continue;
            const Vector3 a = at(x, z), b = at(x + 1, z), c = at(x + 1, z + 1), d = at(x, z + 1);
            if (next(2) == 0) {
                list.push_back(Floor(a, b, c));
                list.push_back(Floor(a, c, d));
            } else {
                list.push_back(Floor(a, b, d));
                list.push_back(Floor(b, c, d));
            }
            if (next(4) == 0) list.push_back(Floor(a, b, {(a.x + b.x) / 2, a.y - 0.01f, a.z - 0.4f}));
        }
    return list;
}

// Each polygon's neighbours as indexes (-1 a wall).
std::vector<std::array<int64_t, 3>> LinksOf(const CCollisionMap& map) {
    const std::vector<SDetectPolygon>& polygons = map.GetPolygons();
    std::vector<std::array<int64_t, 3>> links(polygons.size());
    for (size_t k = 0; k < polygons.size(); ++k)
        for (int i = 0; i < 3; ++i)
            links[k][size_t(i)] = polygons[k].neighbour[i] ? polygons[k].neighbour[i] - polygons.data() : -1;
    return links;
}

// The links as a pass over every cell in index order makes them, trying
// every pair of the cell in order, an edge already linked kept and one of
// the second polygon taken over.
std::vector<std::array<int64_t, 3>> LinksOfEveryPairOfEveryCell(const CCollisionMap& map) {
    const std::vector<SDetectPolygon>& polygons = map.GetPolygons();
    std::vector<std::array<int64_t, 3>> links(polygons.size(), std::array<int64_t, 3>{-1, -1, -1});
    const auto meet = [](const Vector3& a, const Vector3& b) { return LengthSquared(Subtract(a, b)) <= 0.001f; };
    for (int32_t r = 0; r < CCollisionMap::kRows; ++r)
        for (int32_t c = 0; c < CCollisionMap::kColumns; ++c) {
            const auto cell = map.GetCell(c, r);
            for (size_t ia = 0; ia < cell.size(); ++ia)
                for (size_t ib = ia + 1; ib < cell.size(); ++ib) {
                    const SDetectPolygon& a = polygons[cell[ia]];
                    const SDetectPolygon& b = polygons[cell[ib]];
                    for (int i = 0; i < 3; ++i) {
                        if (links[cell[ia]][size_t(i)] >= 0) continue;
                        for (int j = 0; j < 3; ++j) {
                            const Vector3 &a0 = a.corner[i], &a1 = a.corner[(i + 1) % 3];
                            const Vector3 &b0 = b.corner[j], &b1 = b.corner[(j + 1) % 3];
                            if ((meet(a0, b0) && meet(a1, b1)) || (meet(a0, b1) && meet(a1, b0))) {
                                links[cell[ia]][size_t(i)] = cell[ib];
                                links[cell[ib]][size_t(j)] = cell[ia];
                            }
                        }
                    }
                }
        }
    return links;
}

// Floors whose edges are shared by many polygons at once, where which one
// an edge links depends on the order the pairs are tried in, and floors
// whose neighbours' boxes start apart along both axes: the links are those
// of the pass over every pair of every cell.
TEST(CollisionMap, LinksAreThoseOfEveryPairOfEveryCellTriedInTurn) {
    struct SCase {
        const char* what;
        CDetectPolygonList list;
    };
    std::vector<SCase> cases;
    {
        CDetectPolygonList stacked;
        for (int k = 0; k < 5; ++k) stacked.push_back(Floor({0, 0, 0}, {64, 0, 0}, {0, 0, 64}));
        for (int k = 0; k < 3; ++k) stacked.push_back(Floor({64, 0, 0}, {64, 0, 64}, {0, 0, 64}));
        stacked.push_back(Floor({0, 0, 0}, {64, 0, 0}, {32, 0, -20}));
        cases.push_back({"copies sharing every edge", std::move(stacked)});
    }
    {
        CDetectPolygonList fan;
        for (int k = 0; k < 12; ++k) {
            const float a0 = float(k) * 0.5235988f, a1 = float(k + 1) * 0.5235988f;
            const Vector3 rim0{10 * std::cos(a0), 0, 10 * std::sin(a0)}, rim1{10 * std::cos(a1), 0, 10 * std::sin(a1)};
            fan.push_back(Floor({0, 0, 0}, rim0, rim1));
            if (k % 3 == 0) fan.push_back(Floor({0, 0, 0}, rim0, rim1));
        }
        cases.push_back({"a fan round one point, some blades twice", std::move(fan)});
    }
    cases.push_back({"a jittered grid", JitteredFloor(14, 777u)});
    {
        CDetectPolygonList strange = JitteredFloor(6, 99u);
        strange.push_back(Floor({1, 0, 1}, {2, 0, 1}, {1.5f, kMapNaN, 2}));
        strange.push_back(Floor({1, 0, 1}, {2, 0, 1}, {1.5f, 0, 0.2f}));
        cases.push_back({"corners not a number among them", std::move(strange)});
    }
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        MapOf floor(c.list);
        ASSERT_FALSE(floor.map.IsEmpty());
        const auto links = LinksOf(floor.map);
        EXPECT_EQ(links, LinksOfEveryPairOfEveryCell(floor.map));
        // The floors link at all.
        EXPECT_TRUE(std::any_of(links.begin(), links.end(), [](const auto& l) { return l[0] >= 0 || l[1] >= 0 || l[2] >= 0; }));
    }
}

CDetectPolygonList Shifted(const CDetectPolygonList& list, const Vector3& by) {
    CDetectPolygonList moved;
    for (const SDetectPolygon& p : list)
        moved.push_back(varrowengine::MakeDetectPolygon(varrowengine::Add(p.corner[0], by), varrowengine::Add(p.corner[1], by),
                                                        varrowengine::Add(p.corner[2], by)));
    return moved;
}

// A floor's only list moved, the map moves with it: every answer is the one
// of the map built from the moved list, bit for bit, over moves near and
// far and moves in turn; a list moved so far that rounding takes its
// polygons out of their cells, or one of two lists, is left to a build.
TEST(CollisionMap, AMovedFloorAnswersAsTheFloorBuiltWhereItNowIs) {
    const CDetectPolygonList model = JitteredFloor(12, 4242u);
    struct SCase {
        const char* what;
        std::vector<Vector3> moves;
    };
    const SCase cases[] = {
        {"a little", {{0.37f, 0.02f, -0.11f}}},
        {"far", {{-1000.25f, 3.0f, 333.3f}}},
        {"in turn and back", {{0.1f, 0.0f, 0.0f}, {0.2f, 0.5f, 7.3f}, {0.0f, 0.0f, 0.0f}}},
    };
    const FrustumPlanes everything = SeeEverything();
    Matrix4 topDown;
    topDown.SetIdentity();
    topDown.m[1][1] = 0.0f, topDown.m[1][2] = 1.0f, topDown.m[2][1] = -1.0f, topDown.m[2][2] = 0.0f;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        MapOf moving(model);
        std::shared_ptr<const CDetectPolygonList> was = moving.lists[0];
        for (const Vector3& by : c.moves) {
            auto now = std::make_shared<const CDetectPolygonList>(Shifted(model, by));
            ASSERT_TRUE(moving.map.Move(was, now));
            was = now;
            MapOf built(*now);
            ASSERT_EQ(moving.map.GetPolygons().size(), built.map.GetPolygons().size());
            for (size_t k = 0; k < built.map.GetPolygons().size(); ++k) {
                const SDetectPolygon &m = moving.map.GetPolygons()[k], &b = built.map.GetPolygons()[k];
                for (int i = 0; i < 3; ++i) ASSERT_TRUE(SameBits(m.corner[i], b.corner[i])) << k;
                ASSERT_TRUE(SameBits(m.normal, b.normal) && SameBits(m.centroid, b.centroid) && m.d == b.d) << k;
            }
            EXPECT_EQ(LinksOf(moving.map), LinksOf(built.map));
            for (int32_t i = 0; i < 400; ++i) {
                const float x = by.x - 0.5f + float(i % 20) * 0.67f, z = by.z - 0.5f + float(i / 20) * 0.67f;
                float ym = kMapNaN, yb = kMapNaN;
                ASSERT_EQ(moving.map.HeightAt(x, z, ym), built.map.HeightAt(x, z, yb)) << x << "," << z;
                EXPECT_TRUE(std::memcmp(&ym, &yb, sizeof ym) == 0) << x << "," << z;
                const Vector3 from{x, 0, z}, to{x + 2.3f, 0, z - 1.7f};
                Vector3 om, ob;
                ASSERT_EQ(moving.map.MoveTo(0.3f, from, to, om), built.map.MoveTo(0.3f, from, to, ob));
                EXPECT_TRUE(SameBits(om, ob)) << x << "," << z;
                const Vector3 above{x, by.y + 5.0f, z}, below{x + 0.2f, by.y - 5.0f, z};
                Vector3 pm, pb;
                ASSERT_EQ(moving.map.Pick(above, below, topDown, pm), built.map.Pick(above, below, topDown, pb));
                EXPECT_TRUE(SameBits(pm, pb)) << x << "," << z;
            }
            const Vector3 start{by.x + 0.5f, 0, by.z + 0.5f}, goal{by.x + 11.2f, 0, by.z + 10.9f};
            ASSERT_EQ(moving.map.FindPath(start, goal, everything), built.map.FindPath(start, goal, everything));
            ASSERT_EQ(moving.map.GetPath().size(), built.map.GetPath().size());
            for (size_t k = 0; k < built.map.GetPath().size(); ++k)
                EXPECT_TRUE(SameBits(moving.map.GetPath()[k], built.map.GetPath()[k])) << k;
        }
    }
    // Moved three million away a float's steps are a quarter: the corners
    // fall together and out of their cells. The map stays as it was.
    MapOf far(model);
    float before = 0.0f, after = 0.0f;
    ASSERT_TRUE(far.map.HeightAt(3.3f, 4.4f, before));
    EXPECT_FALSE(far.map.Move(far.lists[0], std::make_shared<const CDetectPolygonList>(Shifted(model, {3.0e6f, 0, 0}))));
    ASSERT_TRUE(far.map.HeightAt(3.3f, 4.4f, after));
    EXPECT_EQ(before, after);
    // A map of two lists, or moved from a list it was not built from, is not
    // moved.
    CDetectPolygonList half(model.begin(), model.begin() + std::ptrdiff_t(model.size() / 2));
    CDetectPolygonList rest(model.begin() + std::ptrdiff_t(model.size() / 2), model.end());
    std::vector<std::shared_ptr<const CDetectPolygonList>> two{std::make_shared<const CDetectPolygonList>(half),
                                                               std::make_shared<const CDetectPolygonList>(rest)};
    CCollisionMap both;
    ASSERT_TRUE(both.Build(two));
    EXPECT_FALSE(both.Move(two[0], std::make_shared<const CDetectPolygonList>(Shifted(half, {1, 0, 0}))));
    EXPECT_FALSE(far.map.Move(std::make_shared<const CDetectPolygonList>(model),
                              std::make_shared<const CDetectPolygonList>(Shifted(model, {1, 0, 0}))));
}

TEST(CollisionPolygonSet, WithoutAMapMovesGoWhereAskedAndNothingElseAnswers) {
    varrowengine::CCollisionPolygonSet set;
    Vector3 out;
    EXPECT_FALSE(set.MoveTo(1.0f, {0, 0, 0}, {3, 4, 5}, out));
    EXPECT_EQ(out.x, 3.0f);
    EXPECT_EQ(out.y, 4.0f);
    EXPECT_EQ(out.z, 5.0f);
    float y = 0.0f;
    EXPECT_FALSE(set.HeightAt(0, 0, y));
    EXPECT_FALSE(set.FindPath({0, 0, 0}, {1, 0, 1}, SeeEverything()));
    EXPECT_TRUE(set.GetPath().empty());
    std::vector<varrowengine::SDebugLine> lines;
    EXPECT_TRUE(set.AppendDebugLines(lines));
    EXPECT_TRUE(lines.empty());
    // A rebuild of no lists makes an empty map, which answers nothing either.
    set.Rebuild();
    EXPECT_FALSE(set.MoveTo(1.0f, {0, 0, 0}, {3, 4, 5}, out));
    EXPECT_TRUE(set.AppendDebugLines(lines));
    EXPECT_TRUE(lines.empty());
}

// A polygon is binned into every cell of its bounds and each cell's pairs
// are tried as neighbours: two thousand polygons spanning the grid took
// 17.5 s, forty thousand stacked in one place 6.7 s. Past either limit the
// map is refused empty, with the figure that passed it. Tiny polygons
// stacked at (1, 1) sit, with their one-cell margin, in 3 x 3 cells beside
// one spanning polygon: 9 (n + 1) n / 2 pairs.
TEST(CollisionMap, FloorsPastTheCellOrPairLimitAreRefusedEmpty) {
    constexpr int64_t kGridCells = int64_t{CCollisionMap::kColumns} * CCollisionMap::kRows;
    const struct {
        const char* what;
        size_t stacked, spanning;
        int64_t figure, limit;  // 0: built
    } cases[] = {
        {"pairs at the limit", 5460, 1, 0, 0},
        {"one more stacked", 5461, 1, int64_t{9} * 5462 * 5461 / 2, CCollisionMap::kMaxPairs},
        {"cells past the limit", 0, 1025, 1025 * kGridCells, CCollisionMap::kMaxEntries},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDetectPolygonList list;
        for (size_t i = 0; i < c.spanning; ++i) list.push_back(Floor({0, 0, 0}, {0, 0, 128}, {128, 0, 0}));
        for (size_t i = 0; i < c.stacked; ++i) list.push_back(Floor({1, 0, 1}, {1, 0, 1.5f}, {1.5f, 0, 1}));
        const std::vector<std::shared_ptr<const CDetectPolygonList>> lists{
            std::make_shared<const CDetectPolygonList>(std::move(list))};
        CCollisionMap map;
        EXPECT_EQ(map.Build(lists), c.figure == 0);
        EXPECT_EQ(map.IsEmpty(), c.figure != 0);
        EXPECT_EQ(map.GetRefused(), std::make_pair(c.figure, c.limit));
        float y = 1.0f;
        EXPECT_EQ(map.HeightAt(1.2f, 1.2f, y), c.figure == 0);
    }
}

}  // namespace
