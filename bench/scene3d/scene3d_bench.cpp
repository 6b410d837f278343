// The 3D scene's per-frame CPU routines against their goals, one core:
// ground height and segment picking over a 20,000-triangle floor (goals
// 2 µs and 20 µs a query, each beside trying every triangle, which the grid
// exists to avoid), the grid's build of that floor (goal 5 ms, beside
// computing the triangles' planes alone), and the bone node steps with the
// matrix update of 50 hierarchies of 60 bones (goal 3 % of the 16.67 ms
// frame, the budget printed beside it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "scene3d/draw/bone_nodes.h"
#include "scene3d/draw/camera.h"
#include "scene3d/scene/height_grid.h"
#include "bench_frame.h"

namespace {

using varrowengine::CHeightGrid;

using benchscene3d::kFrameBudgetMs;

// 100 × 100 quads of uneven ground over 200 × 200 units: 20,000 triangles.
const std::vector<CHeightGrid::STriangle>& BenchFloor() {
    static const std::vector<CHeightGrid::STriangle> floor = [] {
        constexpr int kSide = 100;
        std::mt19937 random(17);
        std::uniform_real_distribution<float> bump(-1.5f, 1.5f);
        std::vector<float> heights((kSide + 1) * (kSide + 1));
        for (float& h : heights) h = bump(random);
        const auto corner = [&](int i, int j) {
            return Vector3{float(i) * 2.0f - 100.0f, heights[size_t(i + j * (kSide + 1))], float(j) * 2.0f - 100.0f};
        };
        std::vector<CHeightGrid::STriangle> t;
        for (int j = 0; j < kSide; ++j) {
            for (int i = 0; i < kSide; ++i) {
                t.push_back({corner(i, j), corner(i, j + 1), corner(i + 1, j)});
                t.push_back({corner(i + 1, j), corner(i, j + 1), corner(i + 1, j + 1)});
            }
        }
        return t;
    }();
    return floor;
}

const CHeightGrid& BenchGrid() {
    static const CHeightGrid grid = [] {
        CHeightGrid g;
        g.Build(BenchFloor());
        return g;
    }();
    return grid;
}

std::vector<Vector3> BenchPoints(size_t count, uint32_t seed, float y) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> over(-99.0f, 99.0f);
    std::vector<Vector3> points(count);
    for (Vector3& p : points) p = Vector3{over(random), y, over(random)};
    return points;
}

// Picking rays: from a camera height above the floor down to below it,
// anywhere over the floor, so that most cross tens of cells.
struct SBenchSegment {
    Vector3 p0, p1;
};
std::vector<SBenchSegment> BenchSegments() {
    const std::vector<Vector3> from = BenchPoints(1024, 5, 30.0f);
    const std::vector<Vector3> to = BenchPoints(1024, 6, -30.0f);
    std::vector<SBenchSegment> segments(from.size());
    for (size_t i = 0; i < from.size(); ++i) {
        // Rays that reach at most a third of the floor from where they start.
        segments[i].p0 = from[i];
        segments[i].p1 = Vector3{from[i].x + (to[i].x - from[i].x) / 3.0f, to[i].y, from[i].z + (to[i].z - from[i].z) / 3.0f};
    }
    return segments;
}

Matrix4 BenchView() {
    varrowengine::CCamera camera;
    camera.position = Vector3{0.0f, 60.0f, -120.0f};
    camera.pitch = -30.0f;
    return camera.GetViewMatrix();
}


void BM_GridHeightAt(benchmark::State& state) {
    const CHeightGrid& grid = BenchGrid();
    const std::vector<Vector3> points = BenchPoints(4096, 3, 0.0f);
    size_t i = 0;
    for (auto _ : state) {
        const Vector3& p = points[i++ & 4095];
        float y = 0.0f;
        benchmark::DoNotOptimize(grid.HeightAt(p.x, p.z, y));
        benchmark::DoNotOptimize(y);
    }
    state.counters["goal_us"] = 2.0;
}
BENCHMARK(BM_GridHeightAt)->Unit(benchmark::kMicrosecond);

// The reference: every triangle of the floor tried for the same points.
void BM_GridHeightAtEveryTriangle(benchmark::State& state) {
    const auto& tris = BenchGrid().GetTriangles();
    const std::vector<Vector3> points = BenchPoints(4096, 3, 0.0f);
    size_t i = 0;
    for (auto _ : state) {
        const Vector3& p = points[i++ & 4095];
        const float x = p.x, z = p.z;
        float best = -FLT_MAX;
        for (const auto& tri : tris) {
            const Vector3 &a = tri.a, &b = tri.b, &c = tri.c;
            if ((z - a.z) * (a.x - c.x) - (x - a.x) * (a.z - c.z) > 0.0f) continue;
            if ((b.x - a.x) * (z - b.z) - (b.z - a.z) * (x - b.x) > 0.0f) continue;
            if ((c.x - b.x) * (z - c.z) - (x - c.x) * (c.z - b.z) > 0.0f) continue;
            best = std::max(best, (-tri.normal.x * x - tri.normal.z * z - tri.d) / tri.normal.y);
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_GridHeightAtEveryTriangle)->Unit(benchmark::kMicrosecond);

void BM_GridIntersectSegment(benchmark::State& state) {
    const CHeightGrid& grid = BenchGrid();
    const std::vector<SBenchSegment> segments = BenchSegments();
    const Matrix4 view = BenchView();
    size_t i = 0, hits = 0, n = 0;
    for (auto _ : state) {
        const SBenchSegment& s = segments[i++ & 1023];
        Vector3 hit;
        hits += grid.IntersectSegment(s.p0, s.p1, view, hit) ? 1 : 0;
        ++n;
        benchmark::DoNotOptimize(hit);
    }
    state.counters["goal_us"] = 20.0;
    state.counters["hit_share"] = n ? double(hits) / double(n) : 0.0;
}
BENCHMARK(BM_GridIntersectSegment)->Unit(benchmark::kMicrosecond);

// The reference: the plane and inside tests of every triangle of the floor.
void BM_GridIntersectSegmentEveryTriangle(benchmark::State& state) {
    const auto& tris = BenchGrid().GetTriangles();
    const std::vector<SBenchSegment> segments = BenchSegments();
    size_t i = 0;
    for (auto _ : state) {
        const SBenchSegment& seg = segments[i++ & 1023];
        const Vector3 s{seg.p1.x - seg.p0.x, seg.p1.y - seg.p0.y, seg.p1.z - seg.p0.z};
        float nearest = FLT_MAX;
        for (const auto& tri : tris) {
            const Vector3& n = tri.normal;
            const float h = n.x * s.x + n.y * s.y + n.z * s.z;
            if (h == 0.0f) continue;
            const float t = (-tri.d - (n.x * seg.p0.x + n.y * seg.p0.y + n.z * seg.p0.z)) / h;
            if (!(t >= 0.0f && t <= 1.0f)) continue;
            const Vector3 p{seg.p0.x + s.x * t, seg.p0.y + s.y * t, seg.p0.z + s.z * t};
            const auto side = [&](const Vector3& e, const Vector3& f) {
                const Vector3 a{e.x - p.x, e.y - p.y, e.z - p.z}, b{f.x - p.x, f.y - p.y, f.z - p.z};
                return (a.y * b.z - a.z * b.y) * n.x + (a.z * b.x - a.x * b.z) * n.y + (a.x * b.y - a.y * b.x) * n.z >=
                       0.0f;
            };
            if (side(tri.a, tri.b) && side(tri.b, tri.c) && side(tri.c, tri.a)) nearest = std::min(nearest, p.y);
        }
        benchmark::DoNotOptimize(nearest);
    }
}
BENCHMARK(BM_GridIntersectSegmentEveryTriangle)->Unit(benchmark::kMicrosecond);

void BM_GridBuild(benchmark::State& state) {
    const auto& floor = BenchFloor();
    for (auto _ : state) {
        CHeightGrid grid;
        grid.Build(floor);
        benchmark::DoNotOptimize(grid.GetTriangles().data());
    }
    state.counters["goal_ms"] = 5.0;
}
BENCHMARK(BM_GridBuild)->Unit(benchmark::kMillisecond);

// The reference: the planes of the same triangles, without any binning.
void BM_GridBuildPlanesOnly(benchmark::State& state) {
    const auto& floor = BenchFloor();
    for (auto _ : state) {
        std::vector<CHeightGrid::SPlaneTriangle> planes;
        for (const auto& t : floor) {
            const Vector3 u{t.b.x - t.a.x, t.b.y - t.a.y, t.b.z - t.a.z}, v{t.c.x - t.b.x, t.c.y - t.b.y, t.c.z - t.b.z};
            CHeightGrid::SPlaneTriangle p{t.a, t.b, t.c, {}, 0.0f};
            Vector3{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x}.Normalize(p.normal);
            p.d = -(p.normal.x * t.a.x + p.normal.y * t.a.y + p.normal.z * t.a.z);
            planes.push_back(p);
        }
        benchmark::DoNotOptimize(planes.data());
    }
}
BENCHMARK(BM_GridBuildPlanesOnly)->Unit(benchmark::kMillisecond);

// 50 skeletons of 60 bones: a spine with arms, legs and hair chains, the
// bones listed in no particular order, each bone turned a little every frame.
struct SBenchSkeleton {
    std::vector<varrowengine::CBone> bones;
    std::vector<varrowengine::CBone*> order;
};

std::vector<SBenchSkeleton> BenchSkeletons() {
    constexpr int kBones = 60;
    std::mt19937 random(9);
    std::vector<SBenchSkeleton> skeletons(50);
    for (SBenchSkeleton& s : skeletons) {
        std::vector<int32_t> tree(kBones);
        tree[0] = -1;
        for (int i = 1; i < kBones; ++i)
            tree[size_t(i)] = i < 8 ? i - 1 : int32_t(std::uniform_int_distribution<int>(0, i - 1)(random));
        // The same tree under shuffled numbers.
        std::vector<int32_t> number(kBones);
        for (int i = 0; i < kBones; ++i) number[size_t(i)] = i;
        std::shuffle(number.begin(), number.end(), random);
        std::vector<int32_t> parents(kBones);
        for (int i = 0; i < kBones; ++i)
            parents[size_t(number[size_t(i)])] = tree[size_t(i)] < 0 ? -1 : number[size_t(tree[size_t(i)])];
        varrowengine::OrderBoneNodes(parents, s.bones, s.order);
        std::uniform_real_distribution<float> angle(-40.0f, 40.0f);
        for (auto& b : s.bones) {
            b.local.rotation = EulerDegreesToQuaternion(Vector3{angle(random), angle(random), angle(random)});
            b.local.position = Vector3{0.0f, 0.1f, 0.02f};
            b.velocity = Vector3{0.1f, -0.2f, 0.3f};
        }
    }
    return skeletons;
}

void BM_BoneNodeStepsAndMatrices(benchmark::State& state) {
    std::vector<SBenchSkeleton> skeletons = BenchSkeletons();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (SBenchSkeleton& s : skeletons) {
            varrowengine::ClearForces(s.bones);
            varrowengine::AddGravity(s.bones);
            varrowengine::AddDrag(s.bones);
            varrowengine::ComputeAccelerations(s.bones);
            varrowengine::UpdateNodeMatrices(s.order, s.bones);
        }
        benchmark::DoNotOptimize(skeletons.front().bones.front().world.m[3][0]);
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["goal_ms"] = kFrameBudgetMs * 0.03;
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
    if (state.iterations() > 0)
        state.counters["frame_share_pct"] = elapsed.count() / double(state.iterations()) / kFrameBudgetMs * 100.0;
}
BENCHMARK(BM_BoneNodeStepsAndMatrices)->Unit(benchmark::kMillisecond);

}  // namespace
