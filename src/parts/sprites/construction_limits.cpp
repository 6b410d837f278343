#include "parts/sprites/construction_limits.h"

#include <algorithm>

#include "cg/text/char_renderer.h"
#include "foundation/format.h"
#include "parts/sprites/construction_process.h"

namespace partsengine {

namespace {

constexpr int32_t kCreateSurface = 0;
constexpr int32_t kCreatePixelOnlySurface = 1;
constexpr int32_t kFirstPolyline = 34;
constexpr int32_t kLastPolygonOutline = 47;
constexpr int32_t kFirstPolygonFill = 93;
constexpr int32_t kLastPolygonFill = 97;
// Sub-scanlines a row of a polygon fill; each tests every edge.
constexpr int64_t kPolygonSubScanlines = 8;
// A tested edge costs about as much as this many pixels written: the
// crossings are found, clamped and sorted (measured with every row crossing
// all 4,096 edges of the largest polygon).
constexpr int64_t kEdgeTestWeight = 64;

bool Has(const CConstructionProcess& step, EStepField field) {
    const auto fields = GetConstructionCommandFields(step.command);
    return std::find(fields.begin(), fields.end(), field) != fields.end();
}

int64_t Magnitude(int64_t value) { return value < 0 ? -value : value; }

// Saturates far below the int64 range, so that sums of products stay exact
// enough to compare with the budget and never overflow.
constexpr int64_t kSaturated = int64_t{1} << 60;
int64_t Mul(int64_t a, int64_t b) {
    int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product) || product > kSaturated) return kSaturated;
    return product;
}

// Pixels the step may write, before the surface bounds them.
int64_t ShapeArea(const CConstructionProcess& step, int64_t surfaceArea, int64_t span) {
    const int64_t width = std::max<int64_t>(1, Magnitude(step.lineWidth)) + 2;
    if (step.whole) return surfaceArea;
    if (Has(step, EStepField::Points)) return Mul(Mul(int64_t(step.points.size() / 2), span), width);
    if (Has(step, EStepField::X2)) {
        const int64_t length =
            Magnitude(int64_t{step.dest.x2} - step.dest.x) + Magnitude(int64_t{step.dest.y2} - step.dest.y) + 1;
        return Mul(length, width);
    }
    if (Has(step, EStepField::Radius) || Has(step, EStepField::Radius1)) {
        return Mul(2 * Magnitude(step.radius1) + width, 2 * Magnitude(step.radius2) + width);
    }
    if (Has(step, EStepField::W) && Has(step, EStepField::H)) {
        return Mul(Magnitude(step.dest.w) + width, Magnitude(step.dest.h) + width);
    }
    if (Has(step, EStepField::Text)) {
        const int64_t size = Magnitude(step.textProperty.GetSize()) + 2;
        return Mul(int64_t(step.text.size()), Mul(size, size));
    }
    return surfaceArea;
}

// A text step draws each character whole, in samples of the renderer's
// finer grid, and for a bold or edged property widens the samples, before the
// surface clips anything: a character as tall as the screen costs as much on
// a surface of a few pixels as on a large one. A sample costs about four
// pixels written (drawn, widened, reduced).
constexpr int64_t kGlyphSampleWeight = 4;
int64_t GlyphWork(const CConstructionProcess& step) {
    if (!Has(step, EStepField::Text)) return 0;
    const textsurface::CTextSurfaceProperty& property = step.textProperty;
    const int64_t cell = Mul(Magnitude(property.GetSize()) + 1 + 2 * Magnitude(property.GetMargin()),
                             textsurface::kTextSampleFactor);
    return Mul(Mul(int64_t(step.text.size()), Mul(cell, cell)), kGlyphSampleWeight);
}

}  // namespace

bool ConstructionSurfaceFits(int64_t width, int64_t height, std::string* why) {
    if (width <= kMaxConstructionSide && height <= kMaxConstructionSide &&
        width * height <= kMaxConstructionPixels)
        return true;
    if (why) {
        *why = common::Format("a surface of %lld x %lld (at most %d a side and %lld pixels)",
                              static_cast<long long>(width), static_cast<long long>(height), kMaxConstructionSide,
                              static_cast<long long>(kMaxConstructionPixels));
    }
    return false;
}

bool ConstructionStepFits(const CConstructionProcess& step, std::string* why) {
    if (step.command == kCreateSurface || step.command == kCreatePixelOnlySurface)
        return ConstructionSurfaceFits(step.dest.w, step.dest.h, why);
    const size_t vertices = step.points.size() / 2;
    if (vertices <= size_t(kMaxShapeVertices)) return true;
    if (why) *why = common::Format("a shape of %zu vertices (at most %d)", vertices, kMaxShapeVertices);
    return false;
}

int64_t ConstructionStepWork(const CConstructionProcess& step, int32_t surfaceWidth, int32_t surfaceHeight) {
    if (step.command == kCreateSurface || step.command == kCreatePixelOnlySurface) {
        return std::max<int64_t>(0, step.dest.w) * std::max<int64_t>(0, step.dest.h);
    }
    const int64_t w = std::max(surfaceWidth, 0), h = std::max(surfaceHeight, 0);
    const int64_t area = w * h;
    // Every step costs at least one unit, so that the count of steps on an
    // empty surface is bounded too.
    int64_t work = 1;
    const int64_t vertices = int64_t(step.points.size() / 2);
    if (step.command >= kFirstPolygonFill && step.command <= kLastPolygonFill) {
        work += Mul(Mul(vertices, kPolygonSubScanlines * kEdgeTestWeight), h);
    }
    const bool outline = step.command >= kFirstPolyline && step.command <= kLastPolygonOutline;
    return work + GlyphWork(step) + std::min(area, ShapeArea(step, area, outline ? w + h : 0) + vertices);
}

}  // namespace partsengine
