// The scene's walkable floor against its goals, one core:
// - merging a floor of about 20,000 triangles (the map build a rebuild runs
//   on every load and on every move of a collision model): at most 20 ms;
// - the per-character queries, 10,000 calls an iteration over that floor:
//   height, a move of radius 0.5, a pick along a slanted camera ray; at most
//   5 us a call;
// - a route across a floor of about 10,000 triangles whose fences make it
//   wind: at most 10 ms, the 16.67 ms frame budget printed beside.
// Both floors are squares of side 1 on a gentle slope, cut by fences (rows
// of missing squares with a gap at alternating ends), so moves meet walls
// and routes turn.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdint>
#include <memory>
#include <vector>

#include "scene3d/scene/collision_map.h"
#include "bench_frame.h"

namespace {

using varrowengine::CCollisionMap;
using varrowengine::CDetectPolygonList;
using varrowengine::FrustumPlanes;
using varrowengine::SDetectPolygon;

using benchscene3d::kFrameBudgetMs;
using benchscene3d::ThreadCpuMs;
constexpr int32_t kCalls = 10000;
constexpr float kRadius = 0.5f;

float Slope(float x, float z) { return 0.01f * x + 0.02f * z; }

// Upward-facing whatever order the corners come in.
SDetectPolygon Floor(Vector3 p, Vector3 q, Vector3 r) {
    SDetectPolygon polygon = varrowengine::MakeDetectPolygon(p, q, r);
    if (polygon.normal.y < 0.0f) polygon = varrowengine::MakeDetectPolygon(p, r, q);
    return polygon;
}

// columns x rows squares; the columns at each quarter are fences, open only
// in their first two rows (second fence: last two rows, and so on).
std::shared_ptr<const CDetectPolygonList> MakeFencedFloor(int32_t columns, int32_t rows) {
    auto list = std::make_shared<CDetectPolygonList>();
    for (int32_t c = 0; c < columns; ++c) {
        const int32_t fence = c % (columns / 4) == 0 ? c / (columns / 4) : 0;
        for (int32_t r = 0; r < rows; ++r) {
            if (fence > 0 && fence < 4) {
                const bool openAtStart = fence % 2 == 1;
                const bool open = openAtStart ? r < 2 : r >= rows - 2;
                if (!open) continue;
            }
            const float x0 = float(c), x1 = float(c + 1), z0 = float(r), z1 = float(r + 1);
            const Vector3 a{x0, Slope(x0, z0), z0}, b{x1, Slope(x1, z0), z0};
            const Vector3 d{x1, Slope(x1, z1), z1}, e{x0, Slope(x0, z1), z1};
            list->push_back(Floor(a, b, d));
            list->push_back(Floor(a, d, e));
        }
    }
    return list;
}

// About 20,000 triangles.
std::vector<std::shared_ptr<const CDetectPolygonList>> LargeFloor() { return {MakeFencedFloor(103, 100)}; }
// About 10,000 triangles.
std::vector<std::shared_ptr<const CDetectPolygonList>> RouteFloor() { return {MakeFencedFloor(101, 51)}; }

FrustumPlanes SeeEverything() {
    FrustumPlanes planes{};
    for (auto& plane : planes) plane = {0.0f, 0.0f, 0.0f, 1.0f};
    return planes;
}

// Reproducible points over [0, width) x [0, depth).
std::vector<Vector3> Points(float width, float depth, uint32_t seed) {
    std::vector<Vector3> points(kCalls);
    for (Vector3& p : points) {
        seed = seed * 1664525u + 1013904223u;
        p.x = float(seed >> 8) / float(1u << 24) * width;
        seed = seed * 1664525u + 1013904223u;
        p.z = float(seed >> 8) / float(1u << 24) * depth;
        p.y = Slope(p.x, p.z);
    }
    return points;
}

struct SQueryFloor {
    std::vector<std::shared_ptr<const CDetectPolygonList>> lists = LargeFloor();
    CCollisionMap map;
    std::vector<Vector3> points = Points(103.0f, 100.0f, 73u);
    SQueryFloor() { map.Build(lists); }
};

SQueryFloor& QueryFloor() {
    static SQueryFloor floor;
    return floor;
}

void PerCallCounters(benchmark::State& state) {
    state.counters["calls"] = kCalls;
    state.counters["time_per_call"] = benchmark::Counter(
        double(kCalls), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["goal_us_per_call"] = 5.0;
}

void BM_CollisionRebuild20kTriangles(benchmark::State& state) {
    const auto lists = LargeFloor();
    size_t triangles = 0;
    for (auto _ : state) {
        CCollisionMap map;
        map.Build(lists);
        triangles = map.GetPolygons().size();
        benchmark::DoNotOptimize(map.GetPolygons().data());
    }
    state.counters["triangles"] = double(triangles);
    state.counters["goal_ms"] = 20.0;
}
BENCHMARK(BM_CollisionRebuild20kTriangles)->Unit(benchmark::kMillisecond);

void BM_CollisionHeightAt(benchmark::State& state) {
    const SQueryFloor& floor = QueryFloor();
    int32_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const Vector3& p : floor.points) {
            float y = 0.0f;
            found += floor.map.HeightAt(p.x, p.z, y) ? 1 : 0;
            benchmark::DoNotOptimize(y);
        }
    }
    PerCallCounters(state);
    state.counters["found"] = found;
}
BENCHMARK(BM_CollisionHeightAt)->Unit(benchmark::kMicrosecond);

// Each call moves a character 1.5 along a direction that turns from call to
// call, so that a share of the moves runs into a fence or the floor's edge.
void BM_CollisionMoveToRadiusHalf(benchmark::State& state) {
    const SQueryFloor& floor = QueryFloor();
    const Vector3 steps[4] = {{1.5f, 0, 0.3f}, {-0.3f, 0, 1.5f}, {-1.5f, 0, -0.3f}, {0.3f, 0, -1.5f}};
    int32_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (size_t i = 0; i < floor.points.size(); ++i) {
            const Vector3& from = floor.points[i];
            const Vector3& step = steps[i % 4];
            const Vector3 to{from.x + step.x, from.y, from.z + step.z};
            Vector3 out;
            found += floor.map.MoveTo(kRadius, from, to, out) ? 1 : 0;
            benchmark::DoNotOptimize(out);
        }
    }
    PerCallCounters(state);
    state.counters["found"] = found;
}
BENCHMARK(BM_CollisionMoveToRadiusHalf)->Unit(benchmark::kMicrosecond);

// A camera ray from up and behind, 20 long, through each point; depth from
// a view straight down.
void BM_CollisionPick(benchmark::State& state) {
    const SQueryFloor& floor = QueryFloor();
    Matrix4 topDown;
    topDown.MakeFromAxes(Vector3{1, 0, 0}, Vector3{0, 0, -1}, Vector3{0, 1, 0});
    int32_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const Vector3& p : floor.points) {
            const Vector3 from{p.x - 3.0f, p.y + 10.0f, p.z - 3.0f}, to{p.x + 3.0f, p.y - 10.0f, p.z + 3.0f};
            Vector3 out;
            found += floor.map.Pick(from, to, topDown, out) ? 1 : 0;
            benchmark::DoNotOptimize(out);
        }
    }
    PerCallCounters(state);
    state.counters["found"] = found;
}
BENCHMARK(BM_CollisionPick)->Unit(benchmark::kMicrosecond);

// The routes of the benchmark's loop with the floor's and the route's
// counters; the processor time of a route in ms (thread CPU time: on a
// shared machine the wall clock counts the waits).
double TimeRoutes(benchmark::State& state, CCollisionMap& map, const Vector3& start, const Vector3& goal,
                  const FrustumPlanes& frustum) {
    const double begin = ThreadCpuMs();
    for (auto _ : state)
        if (!map.FindPath(start, goal, frustum)) state.SkipWithError("no route");
    const double elapsed = ThreadCpuMs() - begin;
    state.counters["triangles"] = double(map.GetPolygons().size());
    state.counters["path_points"] = double(map.GetPath().size());
    state.counters["smoothed_points"] = double(map.GetSmoothedPath().size());
    return state.iterations() > 0 ? elapsed / double(state.iterations()) : 0.0;
}

// From one corner to the far end: through each fence's gap in turn.
void BM_CollisionFindPath10kTriangles(benchmark::State& state) {
    const auto lists = RouteFloor();
    CCollisionMap map;
    map.Build(lists);
    const FrustumPlanes frustum = SeeEverything();
    const Vector3 start{0.5f, Slope(0.5f, 25.5f), 25.5f}, goal{100.5f, Slope(100.5f, 25.5f), 25.5f};
    const double msPerRoute = TimeRoutes(state, map, start, goal, frustum);
    state.counters["goal_ms"] = 10.0;
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
    state.counters["frame_share_pct"] = msPerRoute / kFrameBudgetMs * 100.0;
}
BENCHMARK(BM_CollisionFindPath10kTriangles)->Unit(benchmark::kMillisecond);

// A corridor one square wide winding across the floor in rows (3 apart,
// joined at alternate ends), each square of a row with a tooth hanging off
// its side just below the camera's sight: the route's search opens every
// tooth it passes and, as a polygon out of sight is never taken, holds it
// open to the end, so the open list grows with the corridor. Rows of 3r
// squares, r rows: r and 2r side by side print the growth of a route's
// work with four times the floor. The largest, 144 rows of 432 squares
// (about 187,000 triangles), is about the largest such floor whose cells'
// pairs the map admits (160 rows are refused).
std::shared_ptr<const CDetectPolygonList> MakeToothedSnake(int32_t rows) {
    const int32_t width = 3 * rows;
    auto list = std::make_shared<CDetectPolygonList>();
    const auto square = [&](int32_t c, int32_t z) {
        const float x0 = float(c), x1 = float(c + 1), z0 = float(z), z1 = float(z + 1);
        const Vector3 a{x0, 0, z0}, b{x1, 0, z0}, d{x1, 0, z1}, e{x0, 0, z1};
        list->push_back(Floor(a, b, d));
        list->push_back(Floor(a, d, e));
    };
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t z = 3 * r;
        for (int32_t c = 0; c < width; ++c) {
            square(c, z);
            // Its corners within a corner match of the square's, all below
            // the floor the camera sees.
            if (c == 0 || c == width - 1) continue;
            const float x0 = float(c), x1 = float(c + 1), z0 = float(z);
            list->push_back(Floor({x0, -0.01f, z0}, {x1, -0.01f, z0}, {x0 + 0.5f, -0.01f, z0 - 0.9f}));
        }
        if (r + 1 == rows) break;
        const int32_t end = r % 2 == 0 ? width - 1 : 0;
        square(end, z + 1);
        square(end, z + 2);
    }
    return list;
}

FrustumPlanes SeeAboveTheFloor() {
    FrustumPlanes planes = SeeEverything();
    planes[0] = {0.0f, 1.0f, 0.0f, 0.0f};
    return planes;
}

void BM_CollisionRouteAlongToothedRowsGrowth(benchmark::State& state) {
    const int32_t rows = int32_t(state.range(0));
    const std::vector<std::shared_ptr<const CDetectPolygonList>> lists{MakeToothedSnake(rows)};
    CCollisionMap map;
    if (!map.Build(lists)) {
        state.SkipWithError("floor refused");
        return;
    }
    const FrustumPlanes frustum = SeeAboveTheFloor();
    const float lastZ = float(3 * (rows - 1)) + 0.5f;
    const float lastX = (rows - 1) % 2 == 0 ? float(3 * rows) - 0.5f : 0.5f;
    const Vector3 start{0.5f, 0, 0.5f}, goal{lastX, 0, lastZ};
    state.counters["cpu_ms"] = TimeRoutes(state, map, start, goal, frustum);
}
BENCHMARK(BM_CollisionRouteAlongToothedRowsGrowth)
    ->Arg(18)
    ->Arg(36)
    ->Arg(72)
    ->Arg(144)
    ->Unit(benchmark::kMillisecond);

}  // namespace
