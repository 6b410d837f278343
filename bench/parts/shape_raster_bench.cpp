// The shape commands on one core, in nanoseconds per covered pixel: a
// filled disc of radius 256 on 1024 x 1024 in pixel and in pixel-and-alpha
// mode (goal: at most twice pixman compositing the same disc as 512
// trapezoids, the reference beside it); a rotated ellipse outline of width 8,
// a 100-vertex star polygon fill on 512 x 512, a 500-segment polyline of
// width 6 with rounded joins on 1280 x 720 and an arc of width 12 with
// rounded caps, each beside cairo's image surface drawing the same shape
// (goal: at most twice for the fill, four times for the strokes); a thick
// line on 2048 x 2048 beside the same line on 256 x 256 (goal: at most 1.5
// times, the coverage map's cost following the shape, not the surface); a
// blend-mode circle of radius 20 on 2048 x 2048 beside the same circle drawn
// directly (goal: at most 3 times). Each is the command run again and again
// within one build.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#if TOVAR_HAVE_PIXMAN
#include <pixman.h>
#endif
#if TOVAR_HAVE_CAIRO
#include <cairo.h>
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

void SetPerCoveredPixel(benchmark::State& state, double coveredPixels) {
    state.counters["per_covered_pixel"] =
        benchmark::Counter(coveredPixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RunCommand(benchmark::State& state, int32_t width, int32_t height, const partsengine::CConstructionProcess& step,
                double coveredPixels) {
    CShapeBenchModules modules;
    partsengine::CSpriteSurface target;
    if (!target.CreateSurface(width, height, 0, 0, 0, 255)) {
        state.SkipWithError("no surface");
        return;
    }
    const partsengine::ConstructionHandler handler = partsengine::GetConstructionHandler(step.command);
    for (auto _ : state) benchmark::DoNotOptimize(handler(target, step));
    SetPerCoveredPixel(state, coveredPixels);
}

void RunCommand(benchmark::State& state, int32_t size, const partsengine::CConstructionProcess& step,
                double coveredPixels) {
    RunCommand(state, size, size, step, coveredPixels);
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
    SetPerCoveredPixel(state, kShapePi * 256 * 256);
}
BENCHMARK(BM_ShapeDisc256Pixman)->Unit(benchmark::kMillisecond);
#else
void BM_ShapeDisc256Pixman(benchmark::State& state) { state.SkipWithError("pixman-1 not found: reference left out"); }
BENCHMARK(BM_ShapeDisc256Pixman);
#endif

// ---- (b) to (e): strokes and a fill beside cairo's image surface drawing
// the same shape, in the pixel-and-alpha mode. Pixel (x, y) has its centre at
// (x + 0.5, y + 0.5) in both.

// (b) An ellipse outline of radii 200 and 120, width 8, turned by 30 degrees
// (code 60).
constexpr int32_t kEllipseRx = 200, kEllipseRy = 120, kEllipseWidth = 8, kEllipseTurn = 30;
// Ramanujan's approximation.
double EllipsePerimeter(double a, double b) {
    const double h = (a - b) * (a - b) / ((a + b) * (a + b));
    return kShapePi * (a + b) * (1 + 3 * h / (10 + std::sqrt(4 - 3 * h)));
}
double EllipseOutlinePixels() { return EllipsePerimeter(kEllipseRx, kEllipseRy) * kEllipseWidth; }

void BM_ShapeEllipseOutline(benchmark::State& state) {
    partsengine::CConstructionProcess step = Shape(60);
    step.dest.x = 256;
    step.dest.y = 256;
    step.radius1 = kEllipseRx;
    step.radius2 = kEllipseRy;
    step.lineWidth = kEllipseWidth;
    step.rotation = kEllipseTurn;
    RunCommand(state, 512, step, EllipseOutlinePixels());
}
BENCHMARK(BM_ShapeEllipseOutline)->Unit(benchmark::kMillisecond);

// (c) A star of 50 points (100 vertices) between radii 250 and 125 about the
// centre of 512 x 512 (code 94).
std::vector<int32_t> StarPoints() {
    std::vector<int32_t> points;
    for (int32_t i = 0; i < 100; ++i) {
        const double radius = i % 2 ? 125.0 : 250.0, angle = kShapePi * i / 50;
        points.push_back(int32_t(std::lround(256 + radius * std::cos(angle))));
        points.push_back(int32_t(std::lround(256 + radius * std::sin(angle))));
    }
    return points;
}
double StarPixels() { return 50 * 250.0 * 125.0 * std::sin(kShapePi / 50); }

void BM_ShapeStarFill(benchmark::State& state) {
    partsengine::CConstructionProcess step = Shape(94);
    step.points = StarPoints();
    RunCommand(state, 512, step, StarPixels());
}
BENCHMARK(BM_ShapeStarFill)->Unit(benchmark::kMillisecond);

// (d) A walk of 500 segments of 40 to 80 pixels (fixed seed) across
// 1280 x 720, width 6, rounded joins (code 35).
std::vector<int32_t> WalkPoints() {
    std::mt19937 random(500);
    std::uniform_real_distribution<double> turn(-2.0, 2.0), step(40.0, 80.0);
    std::vector<int32_t> points = {640, 360};
    double x = 640, y = 360, heading = 0.0;
    for (int32_t i = 0; i < 500; ++i) {
        heading += turn(random);
        const double length = step(random);
        x = std::clamp(x + length * std::cos(heading), 10.0, 1269.0);
        y = std::clamp(y + length * std::sin(heading), 10.0, 709.0);
        points.push_back(int32_t(std::lround(x)));
        points.push_back(int32_t(std::lround(y)));
    }
    return points;
}
double WalkPixels(const std::vector<int32_t>& points) {
    double length = 0.0;
    for (size_t i = 2; i + 1 < points.size(); i += 2)
        length += std::hypot(double(points[i]) - points[i - 2], double(points[i + 1]) - points[i - 1]);
    return length * 6;
}

void BM_ShapePolyline(benchmark::State& state) {
    partsengine::CConstructionProcess step = Shape(35);
    step.points = WalkPoints();
    step.lineWidth = 6;
    step.cornerRounding = true;
    RunCommand(state, 1280, 720, step, WalkPixels(step.points));
}
BENCHMARK(BM_ShapePolyline)->Unit(benchmark::kMillisecond);

// (e) An arc of radii 200 and 150 from 30 degrees over 270, width 12,
// rounded caps, on 512 x 512 (code 70).
constexpr int32_t kArcRx = 200, kArcRy = 150, kArcStart = 30, kArcSweep = 270, kArcWidth = 12;
double ArcPixels() {
    return EllipsePerimeter(kArcRx, kArcRy) * kArcSweep / 360.0 * kArcWidth +
           kShapePi * (kArcWidth / 2.0) * (kArcWidth / 2.0);
}

void BM_ShapeArc(benchmark::State& state) {
    partsengine::CConstructionProcess step = Shape(70);
    step.dest.x = 256;
    step.dest.y = 256;
    step.radius1 = kArcRx;
    step.radius2 = kArcRy;
    step.arcStart = kArcStart;
    step.arcSweep = kArcSweep;
    step.lineWidth = kArcWidth;
    step.endRounding = true;
    RunCommand(state, 512, step, ArcPixels());
}
BENCHMARK(BM_ShapeArc)->Unit(benchmark::kMillisecond);

#if TOVAR_HAVE_CAIRO
// An ARGB image surface of the size, opaque black, and the shape colour.
class CCairoTarget {
public:
    CCairoTarget(int32_t width, int32_t height)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), m_cr(cairo_create(m_surface)) {
        cairo_set_source_rgba(m_cr, 0, 0, 0, 1);
        cairo_paint(m_cr);
        cairo_set_source_rgba(m_cr, 200 / 255.0, 120 / 255.0, 40 / 255.0, 1);
    }
    ~CCairoTarget() {
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }
    CCairoTarget(const CCairoTarget&) = delete;
    CCairoTarget& operator=(const CCairoTarget&) = delete;
    cairo_t* Get() const { return m_cr; }
    bool Ok() const { return cairo_status(m_cr) == CAIRO_STATUS_SUCCESS; }

private:
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};

// An ellipse path of the radii about (cx, cy), turned, from a0 to a1.
void CairoEllipse(cairo_t* cr, double cx, double cy, double rx, double ry, double turn, double a0, double a1) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, turn);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a0, a1);
    cairo_restore(cr);
}

void BM_ShapeEllipseOutlineCairo(benchmark::State& state) {
    CCairoTarget target(512, 512);
    cairo_t* cr = target.Get();
    cairo_set_line_width(cr, kEllipseWidth);
    for (auto _ : state) {
        cairo_new_path(cr);
        CairoEllipse(cr, 256.5, 256.5, kEllipseRx, kEllipseRy, -kEllipseTurn * kShapePi / 180, 0, 2 * kShapePi);
        cairo_close_path(cr);
        cairo_stroke(cr);
    }
    if (!target.Ok()) state.SkipWithError("cairo failed");
    SetPerCoveredPixel(state, EllipseOutlinePixels());
}
BENCHMARK(BM_ShapeEllipseOutlineCairo)->Unit(benchmark::kMillisecond);

void BM_ShapeStarFillCairo(benchmark::State& state) {
    CCairoTarget target(512, 512);
    cairo_t* cr = target.Get();
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    const std::vector<int32_t> points = StarPoints();
    for (auto _ : state) {
        cairo_new_path(cr);
        for (size_t i = 0; i + 1 < points.size(); i += 2) cairo_line_to(cr, points[i] + 0.5, points[i + 1] + 0.5);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    if (!target.Ok()) state.SkipWithError("cairo failed");
    SetPerCoveredPixel(state, StarPixels());
}
BENCHMARK(BM_ShapeStarFillCairo)->Unit(benchmark::kMillisecond);

void BM_ShapePolylineCairo(benchmark::State& state) {
    CCairoTarget target(1280, 720);
    cairo_t* cr = target.Get();
    cairo_set_line_width(cr, 6);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    const std::vector<int32_t> points = WalkPoints();
    for (auto _ : state) {
        cairo_new_path(cr);
        for (size_t i = 0; i + 1 < points.size(); i += 2) cairo_line_to(cr, points[i] + 0.5, points[i + 1] + 0.5);
        cairo_stroke(cr);
    }
    if (!target.Ok()) state.SkipWithError("cairo failed");
    SetPerCoveredPixel(state, WalkPixels(points));
}
BENCHMARK(BM_ShapePolylineCairo)->Unit(benchmark::kMillisecond);

void BM_ShapeArcCairo(benchmark::State& state) {
    CCairoTarget target(512, 512);
    cairo_t* cr = target.Get();
    cairo_set_line_width(cr, kArcWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const double degree = kShapePi / 180;
    for (auto _ : state) {
        cairo_new_path(cr);
        CairoEllipse(cr, 256.5, 256.5, kArcRx, kArcRy, 0, kArcStart * degree, (kArcStart + kArcSweep) * degree);
        cairo_stroke(cr);
    }
    if (!target.Ok()) state.SkipWithError("cairo failed");
    SetPerCoveredPixel(state, ArcPixels());
}
BENCHMARK(BM_ShapeArcCairo)->Unit(benchmark::kMillisecond);
#else
void BM_ShapeCairo(benchmark::State& state) { state.SkipWithError("cairo not found: references left out"); }
BENCHMARK(BM_ShapeCairo);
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
