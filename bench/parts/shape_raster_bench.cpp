// The shape commands on one core, in nanoseconds per covered pixel: a
// filled disc of radius 256 on 1024 x 1024 in pixel and in pixel-and-alpha
// mode (goal: at most twice pixman compositing the same disc as 512
// trapezoids, the reference beside it); a thick line on 2048 x 2048 beside
// the same line on 256 x 256 (goal: at most 1.5 times, the coverage map's
// cost following the shape, not the surface); a blend-mode circle of radius
// 20 on 2048 x 2048 beside the same circle drawn directly (goal: at most 3
// times). Each is the command run again and again within one build.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#if TOVAR_HAVE_PIXMAN
#include <pixman.h>
#endif

#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"
#include "parts/construction/construction_handlers.h"
#include "parts/construction/rasteriser.h"
#include "parts/sprites/construction_process.h"
#include "parts/sprites/sprite_surface.h"

namespace {

constexpr double kShapePi = 3.141592653589793;

// The modules a sprite surface takes when it is made.
class CShapeBenchModules {
public:
    CShapeBenchModules() {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        partsengine::rasteriser::RegisterShapeRasteriser();
    }
    ~CShapeBenchModules() {
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }
};

void RunCommand(benchmark::State& state, int32_t size, const partsengine::CConstructionProcess& step,
                double coveredPixels) {
    CShapeBenchModules modules;
    partsengine::CSpriteSurface target;
    if (!target.CreateSurface(size, size, 0, 0, 0, 255)) {
        state.SkipWithError("no surface");
        return;
    }
    const partsengine::ConstructionHandler handler = partsengine::GetConstructionHandler(step.command);
    for (auto _ : state) benchmark::DoNotOptimize(handler(target, step));
    state.counters["per_covered_pixel"] =
        benchmark::Counter(coveredPixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

partsengine::CConstructionProcess Shape(int32_t code) {
    partsengine::CConstructionProcess step;
    step.command = code;
    step.color1.r = 200;
    step.color1.g = 120;
    step.color1.b = 40;
    step.color1.a = 255;
    return step;
}

// (a) Codes 98 (pixel) and 100 (pixel and alpha).
void BM_ShapeDisc256(benchmark::State& state) {
    partsengine::CConstructionProcess step = Shape(int32_t(state.range(0)));
    step.dest.x = 512;
    step.dest.y = 512;
    step.radius1 = 256;
    RunCommand(state, 1024, step, kShapePi * 256 * 256);
}
BENCHMARK(BM_ShapeDisc256)->Arg(98)->Arg(100)->Unit(benchmark::kMillisecond);

#if TOVAR_HAVE_PIXMAN
// The reference of (a): the disc as 512 horizontal trapezoids composited
// over a 1024 x 1024 ARGB picture.
void BM_ShapeDisc256Pixman(benchmark::State& state) {
    std::vector<uint32_t> pixels(size_t(1024) * 1024, 0xFF000000u);
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1024, 1024, pixels.data(), 1024 * 4);
    pixman_color_t colour = {0xC8C8, 0x7878, 0x2828, 0xFFFF};
    pixman_image_t* fill = pixman_image_create_solid_fill(&colour);
    std::vector<pixman_trapezoid_t> traps(512);
    const double cx = 512.5, cy = 512.5, r = 256.0;
    const auto half = [&](double y) { return std::sqrt(std::max(0.0, r * r - (y - cy) * (y - cy))); };
    for (int32_t i = 0; i < 512; ++i) {
        const double top = cy - r + i, bottom = top + 1.0;
        const double wt = half(top), wb = half(bottom);
        pixman_trapezoid_t& t = traps[size_t(i)];
        t.top = pixman_double_to_fixed(top);
        t.bottom = pixman_double_to_fixed(bottom);
        t.left.p1 = {pixman_double_to_fixed(cx - wt), pixman_double_to_fixed(top)};
        t.left.p2 = {pixman_double_to_fixed(cx - wb), pixman_double_to_fixed(bottom)};
        t.right.p1 = {pixman_double_to_fixed(cx + wt), pixman_double_to_fixed(top)};
        t.right.p2 = {pixman_double_to_fixed(cx + wb), pixman_double_to_fixed(bottom)};
    }
    for (auto _ : state)
        pixman_composite_trapezoids(PIXMAN_OP_OVER, fill, target, PIXMAN_a8, 0, 0, 0, 0, int(traps.size()),
                                    traps.data());
    pixman_image_unref(fill);
    pixman_image_unref(target);
    state.counters["per_covered_pixel"] = benchmark::Counter(
        kShapePi * 256 * 256, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShapeDisc256Pixman)->Unit(benchmark::kMillisecond);
#else
void BM_ShapeDisc256Pixman(benchmark::State& state) { state.SkipWithError("pixman-1 not found: reference left out"); }
BENCHMARK(BM_ShapeDisc256Pixman);
#endif

// (f) A line of width 8 with round caps, 200 long, on a large and on a small
// surface (code 30).
void BM_ShapeThickLine(benchmark::State& state) {
    partsengine::CConstructionProcess step = Shape(30);
    step.dest = {20, 20, 180, 140, 0, 0};
    step.lineWidth = 8;
    step.endRounding = true;
    RunCommand(state, int32_t(state.range(0)), step, 200.0 * 8 + kShapePi * 16);
}
BENCHMARK(BM_ShapeThickLine)->Arg(2048)->Arg(256)->Unit(benchmark::kMicrosecond);

// (g) A filled circle of radius 20 in blend mode (code 104) and directly
// (code 100) on 2048 x 2048.
void BM_ShapeBlendCircle(benchmark::State& state) {
    partsengine::CConstructionProcess step = Shape(int32_t(state.range(0)));
    step.dest.x = 100;
    step.dest.y = 100;
    step.radius1 = 20;
    step.color1.a = 160;
    RunCommand(state, 2048, step, kShapePi * 20 * 20);
}
BENCHMARK(BM_ShapeBlendCircle)->Arg(104)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
