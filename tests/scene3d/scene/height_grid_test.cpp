// The collision grid: which triangles it keeps and where it bins them, the
// ground height under a point, and the nearest triangle a segment hits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "scene3d/draw/camera.h"
#include "scene3d/scene/height_grid.h"

namespace {

using varrowengine::CHeightGrid;
using Triangles = std::vector<CHeightGrid::STriangle>;

constexpr float kGridInf = std::numeric_limits<float>::infinity();
constexpr float kGridNaN = std::numeric_limits<float>::quiet_NaN();

// A rectangle of the X-Z plane at height y as two upward-facing triangles;
// `down` turns them over.
void AddGridQuad(Triangles& out, float x0, float z0, float x1, float z1, float y, bool down = false) {
    const Vector3 a{x0, y, z0}, b{x0, y, z1}, c{x1, y, z0}, d{x1, y, z1};
    if (down) {
        out.push_back({a, c, b});
        out.push_back({c, d, b});
    } else {
        out.push_back({a, b, c});
        out.push_back({c, b, d});
    }
}

// The 128 × 128 floor at height 0 that makes one cell one unit.
Triangles GridBaseFloor() {
    Triangles t;
    AddGridQuad(t, 0.0f, 0.0f, 128.0f, 128.0f, 0.0f);
    return t;
}

float GridHeight(const CHeightGrid& grid, float x, float z) {
    float y = -12345.0f;
    return grid.HeightAt(x, z, y) ? y : -12345.0f;
}

TEST(HeightGridTest, EmptyGridsAnswerNothing) {
    CHeightGrid grid;
    float y = 7.0f;
    Vector3 hit{7.0f, 7.0f, 7.0f};
    Matrix4 view;
    view.SetIdentity();
    EXPECT_TRUE(grid.IsEmpty());
    EXPECT_FALSE(grid.HeightAt(0.0f, 0.0f, y));
    EXPECT_FALSE(grid.IntersectSegment({0, 10, 0}, {0, -10, 0}, view, hit));
    EXPECT_TRUE(grid.GetCell(0, 0).empty());

    // Only triangles that face down, stand upright, have no area or have a
    // corner that is not finite: nothing is kept.
    Triangles unusable;
    AddGridQuad(unusable, 0, 0, 10, 10, 1.0f, true);
    unusable.push_back({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});  // upright: normal along z
    unusable.push_back({{0, 0, 0}, {1, 0, 1}, {2, 0, 2}});  // a line
    unusable.push_back({{0, 0, 0}, {0, 0, kGridInf}, {1, 0, 0}});
    unusable.push_back({{kGridNaN, 0, 0}, {0, 0, 1}, {1, 0, 0}});
    grid.Build(unusable);
    EXPECT_TRUE(grid.IsEmpty());
    EXPECT_FALSE(grid.HeightAt(5.0f, 5.0f, y));
    EXPECT_EQ(y, 7.0f);
    EXPECT_FALSE(grid.IntersectSegment({5, 10, 5}, {5, -10, 5}, view, hit));
    EXPECT_EQ(hit.x, 7.0f);

    // Building again replaces what was there; clearing empties it.
    grid.Build(GridBaseFloor());
    EXPECT_EQ(grid.GetTriangles().size(), 2u);
    grid.Build(unusable);
    EXPECT_TRUE(grid.IsEmpty());
    grid.Build(GridBaseFloor());
    grid.Clear();
    EXPECT_TRUE(grid.IsEmpty());
    EXPECT_FALSE(grid.HeightAt(5.0f, 5.0f, y));
}

TEST(HeightGridTest, KeepsPlanesOfUpwardTriangles) {
    Triangles t = GridBaseFloor();
    AddGridQuad(t, 10, 10, 20, 20, 5.0f, true);  // facing down: left out
    CHeightGrid grid;
    grid.Build(t);
    ASSERT_EQ(grid.GetTriangles().size(), 2u);
    for (const auto& tri : grid.GetTriangles()) {
        EXPECT_EQ(tri.normal.x, 0.0f);
        EXPECT_EQ(tri.normal.y, 1.0f);
        EXPECT_EQ(tri.normal.z, 0.0f);
        EXPECT_EQ(tri.d, 0.0f);
    }
    // A slope: y = 0.5 x + 0.25 z + 1, from one upward triangle.
    CHeightGrid slope;
    const auto plane = [](float x, float z) { return Vector3{x, 0.5f * x + 0.25f * z + 1.0f, z}; };
    slope.Build(Triangles{{plane(0, 0), plane(0, 100), plane(100, 0)}});
    ASSERT_EQ(slope.GetTriangles().size(), 1u);
    const auto& n = slope.GetTriangles()[0].normal;
    EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0f, 1e-6f);
    EXPECT_NEAR(GridHeight(slope, 4.0f, 8.0f), 5.0f, 1e-5f);
    EXPECT_NEAR(GridHeight(slope, 50.0f, 10.0f), 28.5f, 1e-4f);
    EXPECT_EQ(GridHeight(slope, 80.0f, 80.0f), -12345.0f);  // inside the grid, beside the triangle
}

TEST(HeightGridTest, HeightAtPointsOnEdgesAndOutside) {
    Triangles t = GridBaseFloor();
    AddGridQuad(t, 10, 10, 20, 20, 2.0f);
    AddGridQuad(t, 12, 12, 18, 18, 7.0f);  // a second floor above the first
    CHeightGrid grid;
    grid.Build(t);
    struct Case {
        float x, z;
        float y;  // -12345: no height
    };
    const Case cases[] = {
        {15, 15, 7.0f},      // stacked floors: the higher one
        {11, 11, 2.0f},      //
        {10, 15, 2.0f},      // on the edge of a floor
        {12, 12, 7.0f},      // a corner of the upper floor
        {50, 50, 0.0f},      //
        {0, 0, 0.0f},        // the grid's minimum corner
        {127.99f, 5, 0.0f},  //
        {128, 5, -12345},    // the maximum X lies outside the grid
        {5, 128, -12345},    // and the maximum Z
        {-0.5f, 5, -12345},  // cell 0 by truncation, but beside every triangle
        {-1, 5, -12345},     //
        {500, 5, -12345},    //
        {kGridNaN, 5, -12345},
        {5, kGridNaN, -12345},
        {kGridInf, 5, -12345},
        {5, -kGridInf, -12345},
        {1e30f, 5, -12345},
        {-FLT_MAX, -FLT_MAX, -12345},
    };
    for (const Case& c : cases) EXPECT_EQ(GridHeight(grid, c.x, c.z), c.y) << c.x << ", " << c.z;
}

TEST(HeightGridTest, TrianglesOnCellBordersLieInBothCells) {
    // With the base floor a cell is 1 × 1: tile A spans cells 2 and 3 of X
    // (its maximum edge, 3, indexes cell 3), tile B cells 3 and 4.
    Triangles t = GridBaseFloor();
    AddGridQuad(t, 2, 5, 3, 6, 4.0f);  // triangles 2 and 3
    AddGridQuad(t, 3, 5, 4, 6, 6.0f);  // triangles 4 and 5
    CHeightGrid grid;
    grid.Build(t);
    const auto cell = [&](int32_t i, int32_t j) {
        std::vector<uint32_t> v(grid.GetCell(i, j).begin(), grid.GetCell(i, j).end());
        return v;
    };
    EXPECT_EQ(cell(1, 5), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(cell(2, 5), (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(cell(3, 5), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(cell(4, 6), (std::vector<uint32_t>{0, 1, 4, 5}));
    EXPECT_EQ(cell(3, 7), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(cell(127, 127), (std::vector<uint32_t>{0, 1}));
    EXPECT_TRUE(grid.GetCell(128, 0).empty());
    EXPECT_TRUE(grid.GetCell(0, -1).empty());

    EXPECT_EQ(GridHeight(grid, 2.0f, 5.5f), 4.0f);
    EXPECT_EQ(GridHeight(grid, 2.5f, 5.5f), 4.0f);
    EXPECT_EQ(GridHeight(grid, 3.0f, 5.5f), 6.0f);  // on both tiles: the higher
    EXPECT_EQ(GridHeight(grid, 4.0f, 6.0f), 6.0f);
    EXPECT_EQ(GridHeight(grid, 4.5f, 5.5f), 0.0f);
}

// A camera on the vertical through (15, 15), looking down from above or up
// from below.
Matrix4 GridCameraFacingTheFloor(float y) {
    varrowengine::CCamera camera;
    camera.position = Vector3{15.0f, y, 15.0f};
    camera.pitch = y > 0 ? -90.0f : 90.0f;
    return camera.GetViewMatrix();
}

TEST(HeightGridTest, SegmentHitsTheTriangleNearestTheCamera) {
    Triangles t = GridBaseFloor();
    AddGridQuad(t, 10, 10, 20, 20, 2.0f);
    AddGridQuad(t, 12, 12, 18, 18, 7.0f);
    AddGridQuad(t, 30, 30, 40, 40, 9.0f, true);  // facing down: never hit
    CHeightGrid grid;
    grid.Build(t);
    struct Case {
        const char* what;
        Vector3 p0, p1;
        float cameraY;
        bool hits;
        Vector3 point;
    };
    const Case cases[] = {
        {"straight down, seen from above", {15, 20, 15}, {15, -20, 15}, 50, true, {15, 7, 15}},
        {"straight down, seen from below", {15, 20, 15}, {15, -20, 15}, -50, true, {15, 0, 15}},
        {"stopping above the upper floor", {15, 20, 15}, {15, 8, 15}, 50, false, {}},
        {"ending on the upper floor", {15, 20, 15}, {15, 7, 15}, 50, true, {15, 7, 15}},
        {"between the floors", {14, 5, 14}, {16, 3, 16}, 50, false, {}},
        {"slanting onto the lower floor", {10, 4, 11}, {14, 0, 11}, 50, true, {12, 2, 11}},
        {"in the plane of the lower floor", {10.5f, 2, 11}, {19.5f, 2, 11}, 50, false, {}},
        {"level above a floor", {10.5f, 3, 11}, {19.5f, 3, 11}, 50, false, {}},
        {"up through a downward face", {35, 0.5f, 35}, {35, 20, 35}, 50, false, {}},
        {"across the whole grid", {0.5f, 10, 0.5f}, {127.5f, -10, 127.5f}, 50, true, {64, 0, 64}},
        {"from far outside", {-1000, 1000, 64}, {1000, -1000, 64}, 50, true, {0, 0, 64}},
        {"wholly beside the grid", {-50, 10, 5}, {-20, -10, 5}, 50, false, {}},
        {"wholly beyond the far edge", {130, 10, 5}, {140, -10, 5}, 50, false, {}},
        {"not a number", {kGridNaN, 10, 5}, {5, -10, 5}, 50, false, {}},
        {"to infinity", {5, 10, 5}, {5, -kGridInf, 5}, 50, false, {}},
    };
    for (const Case& c : cases) {
        Vector3 hit{-1.0f, -1.0f, -1.0f};
        const bool hits = grid.IntersectSegment(c.p0, c.p1, GridCameraFacingTheFloor(c.cameraY), hit);
        EXPECT_EQ(hits, c.hits) << c.what;
        if (!c.hits) {
            EXPECT_EQ(hit.x, -1.0f) << c.what;
            continue;
        }
        EXPECT_NEAR(hit.x, c.point.x, 1e-4f) << c.what;
        EXPECT_NEAR(hit.y, c.point.y, 1e-4f) << c.what;
        EXPECT_NEAR(hit.z, c.point.z, 1e-4f) << c.what;
    }
}

// The grid's answers against every triangle tried in turn, on an uneven
// terrain of small triangles and segments in all directions: a cell the walk
// missed, or a triangle binned in the wrong cell, shows as a difference.
TEST(HeightGridTest, AnswersMatchTryingEveryTriangle) {
    std::mt19937 random(64);
    std::uniform_real_distribution<float> jitter(-0.4f, 0.4f);
    constexpr int kSide = 40;
    std::vector<float> heights((kSide + 1) * (kSide + 1));
    for (float& h : heights) h = jitter(random) * 10.0f;
    const auto corner = [&](int i, int j) {
        return Vector3{float(i) * 2.5f + 3.0f, heights[size_t(i + j * (kSide + 1))], float(j) * 1.75f - 7.0f};
    };
    Triangles t;
    for (int j = 0; j < kSide; ++j) {
        for (int i = 0; i < kSide; ++i) {
            t.push_back({corner(i, j), corner(i, j + 1), corner(i + 1, j)});
            t.push_back({corner(i + 1, j), corner(i, j + 1), corner(i + 1, j + 1)});
        }
    }
    CHeightGrid grid;
    grid.Build(t);
    ASSERT_EQ(grid.GetTriangles().size(), t.size());

    const auto& tris = grid.GetTriangles();
    std::uniform_real_distribution<float> overX(-10.0f, 115.0f), overZ(-15.0f, 70.0f), overY(-8.0f, 8.0f);
    for (int n = 0; n < 400; ++n) {
        const float x = overX(random), z = overZ(random);
        bool found = false;
        float best = -FLT_MAX;
        for (const auto& tri : tris) {
            const Vector3 &a = tri.a, &b = tri.b, &c = tri.c;
            if ((z - a.z) * (a.x - c.x) - (x - a.x) * (a.z - c.z) > 0.0f) continue;
            if ((b.x - a.x) * (z - b.z) - (b.z - a.z) * (x - b.x) > 0.0f) continue;
            if ((c.x - b.x) * (z - c.z) - (x - c.x) * (c.z - b.z) > 0.0f) continue;
            best = std::max(best, (-tri.normal.x * x - tri.normal.z * z - tri.d) / tri.normal.y);
            found = true;
        }
        // The grid's maximum edges lie outside it.
        if (x >= 3.0f + kSide * 2.5f || z >= -7.0f + kSide * 1.75f) found = false;
        float y = 0.0f;
        ASSERT_EQ(grid.HeightAt(x, z, y), found) << x << ", " << z;
        if (found) {
            EXPECT_EQ(y, best) << x << ", " << z;
        }
    }

    const Matrix4 view = GridCameraFacingTheFloor(40.0f);
    int hits = 0;
    for (int n = 0; n < 400; ++n) {
        const Vector3 p0{overX(random), overY(random) + 6.0f, overZ(random)};
        // Short and long segments, some straight down, some along an axis.
        Vector3 p1{overX(random), overY(random) - 6.0f, overZ(random)};
        if (n % 7 == 0) p1 = Vector3{p0.x, p1.y, p0.z};
        if (n % 11 == 0) p1.z = p0.z;
        if (n % 13 == 0) p1.x = p0.x;
        if (n % 5 == 0) p1 = Vector3{p0.x + (p1.x - p0.x) * 0.02f, p1.y, p0.z + (p1.z - p0.z) * 0.02f};
        bool found = false;
        float bestDepth = 0.0f;
        Vector3 best;
        const Vector3 s{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
        for (const auto& tri : tris) {
            const Vector3& nrm = tri.normal;
            const float h = nrm.x * s.x + nrm.y * s.y + nrm.z * s.z;
            if (h == 0.0f) continue;
            const float u = (-tri.d - (nrm.x * p0.x + nrm.y * p0.y + nrm.z * p0.z)) / h;
            if (!(u >= 0.0f && u <= 1.0f)) continue;
            const Vector3 p{p0.x + s.x * u, p0.y + s.y * u, p0.z + s.z * u};
            const auto side = [&](const Vector3& e, const Vector3& f) {
                const Vector3 a{e.x - p.x, e.y - p.y, e.z - p.z}, b{f.x - p.x, f.y - p.y, f.z - p.z};
                const Vector3 c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
                return c.x * nrm.x + c.y * nrm.y + c.z * nrm.z >= 0.0f;
            };
            if (!side(tri.a, tri.b) || !side(tri.b, tri.c) || !side(tri.c, tri.a)) continue;
            const auto& m = view.m;
            const float depth = (p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]) /
                                (p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3]);
            if (!found || depth < bestDepth) {
                best = p;
                bestDepth = depth;
                found = true;
            }
        }
        Vector3 hit;
        ASSERT_EQ(grid.IntersectSegment(p0, p1, view, hit), found) << "segment " << n;
        if (!found) continue;
        ++hits;
        EXPECT_EQ(hit.x, best.x) << "segment " << n;
        EXPECT_EQ(hit.y, best.y) << "segment " << n;
        EXPECT_EQ(hit.z, best.z) << "segment " << n;
    }
    EXPECT_GT(hits, 200);
}

// A triangle is binned into every cell of its bounds: 8,000 triangles
// spanning the grid made 519 MB. The entries are counted from the bounds
// before any cell is: 1,024 spanning triangles fill the limit, one more is
// refused and leaves the grid empty.
TEST(HeightGrid, TrianglesFillingMoreCellsThanTheLimitAreRefused) {
    const CHeightGrid::STriangle spanning{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 128.0f}, {128.0f, 0.0f, 0.0f}};
    constexpr int64_t kCells = int64_t{CHeightGrid::kCells} * CHeightGrid::kCells;
    for (const size_t count : {size_t{1024}, size_t{1025}}) {
        SCOPED_TRACE(count);
        const bool fits = int64_t(count) * kCells <= CHeightGrid::kMaxEntries;
        CHeightGrid grid;
        EXPECT_EQ(grid.Build(Triangles(count, spanning)), fits);
        float y = 1.0f;
        EXPECT_EQ(grid.HeightAt(1.0f, 1.0f, y), fits);
        EXPECT_EQ(grid.GetCell(127, 127).size(), fits ? count : 0u);
        EXPECT_EQ(grid.GetRefusedEntries(), fits ? 0 : int64_t(count) * kCells);
        EXPECT_EQ(grid.IsEmpty(), !fits);
    }
    static_assert(1024 * int64_t{CHeightGrid::kCells} * CHeightGrid::kCells == CHeightGrid::kMaxEntries);
}

}  // namespace
