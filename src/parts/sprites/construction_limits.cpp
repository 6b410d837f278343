#include "parts/sprites/construction_limits.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "cg/text/char_renderer.h"
#include "foundation/format.h"
#include "foundation/strings.h"
#include "parts/core/game_texts.h"
#include "parts/sprites/construction_process.h"

namespace partsengine {

namespace {

constexpr int32_t kCreateSurface = 0;
constexpr int32_t kCreatePixelOnlySurface = 1;
constexpr int32_t kRectOutline = 10;
constexpr int32_t kFirstPolyline = 34;
constexpr int32_t kLastPolyline = 38;
constexpr int32_t kFirstRectOutline = 39;
constexpr int32_t kLastRectOutline = 42;
constexpr int32_t kFirstPolygonOutline = 43;
constexpr int32_t kLastPolygonOutline = 47;
constexpr int32_t kFirstRoundOutline = 48;
constexpr int32_t kFirstArc = 68;
constexpr int32_t kFirstPie = 78;
constexpr int32_t kLastRoundOutline = 87;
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
int64_t ShapeArea(const CConstructionProcess& step, int64_t surfaceArea) {
    const int64_t width = std::max<int64_t>(1, Magnitude(step.lineWidth)) + 2;
    if (step.whole) return surfaceArea;
    // A polygon fill may cover the surface, and a wide line's coverage is
    // applied over it; a line's segments are counted apart.
    if (Has(step, EStepField::Points)) return surfaceArea;
    if (Has(step, EStepField::X2)) {
        // A wide line's coverage is applied over its bounds, turned or not.
        const int64_t reach = Magnitude(int64_t{step.dest.x2} - step.dest.x) +
                              Magnitude(int64_t{step.dest.y2} - step.dest.y) + width;
        return Mul(reach, reach);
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

// A wide line is drawn segment by segment, each segment's body (with its
// joins and caps) filled into the coverage map row by row, on 8
// sub-scanlines, each pixel's largest coverage kept and then applied. A row
// of a segment and a pixel of its body cost about this many pixels written
// (measured with wide polylines, lines and outlines over a large surface).
constexpr int64_t kLineRowWeight = 512;
constexpr int64_t kLinePixelWeight = 16;
// A thin line's pixel, written where it lies: along a column each is a
// cache line of its own.
constexpr int64_t kThinPixelWeight = 10;
// A ring is scanned into the coverage map a row at a time: a pixel of its
// bounds costs about this many pixels written.
constexpr int64_t kRingPixelWeight = 2;
// The blend modes of the shapes draw on a cleared scratch surface and
// compose what they touched onto the target: about this many pixels written
// for each pixel of the shape's bounds.
constexpr int64_t kComposeWeight = 16;
// Surface-sized storage, fresh from the system, costs about this many
// pixels written a pixel (it is cleared page by page as it is first
// touched).
constexpr int64_t kStorageWeight = 12;

// The blend and alpha-blend codes of the shapes, two of each shape's five.
bool Composed(int32_t code) {
    static constexpr int32_t kComposedCodes[] = {32,  33,  37,  38,  41,  42,  46,  47,  54,  55,  56,  57,
                                                 64,  65,  66,  67,  74,  75,  76,  77,  84,  85,  86,  87,
                                                 91,  92,  96,  97,  104, 105, 106, 107, 114, 115, 116, 117,
                                                 124, 125, 126, 127};
    return std::find(std::begin(kComposedCodes), std::end(kComposedCodes), code) != std::end(kComposedCodes);
}

struct SLineSegment {
    double length = 0;
    // How far its body runs on past its end to meet the next one (a mitre).
    double mitre = 0;
};

// The segments of a line-drawing step and whether its ends and joins are
// round discs; an empty list for a step that draws no lines.
std::vector<SLineSegment> LineSegments(const CConstructionProcess& step, bool& closed, bool& roundJoins) {
    std::vector<std::pair<double, double>> corners;
    const int32_t code = step.command;
    const bool polyline = code >= kFirstPolyline && code <= kLastPolyline;
    const bool polygon = code >= kFirstPolygonOutline && code <= kLastPolygonOutline;
    const bool rect = code == kRectOutline || (code >= kFirstRectOutline && code <= kLastRectOutline);
    if (polyline || polygon) {
        for (size_t i = 0; i + 1 < step.points.size(); i += 2) corners.emplace_back(step.points[i], step.points[i + 1]);
    } else if (rect) {
        const double x = step.dest.x, y = step.dest.y, w = step.dest.w, h = step.dest.h;
        corners = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    } else if (Has(step, EStepField::X2)) {
        corners = {{step.dest.x, step.dest.y}, {step.dest.x2, step.dest.y2}};
    }
    closed = (polygon || rect) && corners.size() > 2;
    roundJoins = step.lineWidth >= 4 && step.cornerRounding;
    std::vector<SLineSegment> segments;
    const size_t n = corners.size();
    if (n < 2) return segments;
    const size_t count = closed ? n : n - 1;
    segments.resize(count);
    const auto along = [&](size_t i) {
        const auto& p = corners[i % n];
        const auto& q = corners[(i + 1) % n];
        return std::pair<double, double>{q.first - p.first, q.second - p.second};
    };
    for (size_t i = 0; i < count; ++i) {
        const auto [dx, dy] = along(i);
        segments[i].length = std::hypot(dx, dy);
        // Mitred joins (open ends have none): the body runs on by half the
        // width times the tangent of half the turn, without end for a turn
        // back on itself.
        if (roundJoins || (!closed && i + 1 == count)) continue;
        const auto [ex, ey] = along(i + 1);
        const double lengths = segments[i].length * std::hypot(ex, ey);
        const double cosine = dx * ex + dy * ey, sine = std::fabs(dx * ey - dy * ex);
        if (lengths == 0) continue;
        segments[i].mitre = lengths + cosine > 0 ? 0.5 * std::fabs(double(step.lineWidth)) * sine / (lengths + cosine)
                                                 : HUGE_VAL;
    }
    return segments;
}

int64_t WideSegmentWork(double length, int64_t width, int64_t surfaceWidth, int64_t surfaceHeight) {
    // A body's part on the surface is no longer than the surface's diagonal.
    const int64_t reach = int64_t(std::min(length, double(surfaceWidth + surfaceHeight))) + width;
    const int64_t rows = std::min(surfaceHeight, reach);
    const int64_t pixels = std::min(surfaceWidth * surfaceHeight, Mul(reach, width));
    return rows * kLineRowWeight + pixels * kLinePixelWeight;
}

// A cap, a round join or the cut of a corner: at most a disc of the width.
int64_t DiscWork(int64_t width, int64_t surfaceWidth, int64_t surfaceHeight) {
    return std::min(surfaceHeight, width) * kLineRowWeight +
           std::min(surfaceWidth * surfaceHeight, width * width) * kLinePixelWeight;
}

// What a line-drawing step's segments cost, each on its own, however often
// they cross the same pixels: a wide segment its rows and its body's pixels
// as far as they may lie on the surface, with a disc at each end; a thin one
// its pixels on the surface. A wide round outline costs its ring's bounds
// and, for an arc or a pie, its ends or its two radii.
int64_t LineWork(const CConstructionProcess& step, int64_t surfaceWidth, int64_t surfaceHeight, int64_t bounds) {
    const int64_t width = std::min<int64_t>(step.lineWidth, surfaceWidth + surfaceHeight) + 2;
    if (step.command >= kFirstRoundOutline && step.command <= kLastRoundOutline) {
        if (step.lineWidth < 2) return 0;
        int64_t work = bounds * kRingPixelWeight;
        if (step.command >= kFirstArc) work += 2 * DiscWork(width, surfaceWidth, surfaceHeight);
        if (step.command >= kFirstPie) {
            const double radius = double(std::max({Magnitude(step.radius1), Magnitude(step.radius2),
                                                   Magnitude(step.dest.w), Magnitude(step.dest.h)}));
            work += 2 * WideSegmentWork(radius, width, surfaceWidth, surfaceHeight);
        }
        return work;
    }
    bool closed = false, roundJoins = false;
    const std::vector<SLineSegment> segments = LineSegments(step, closed, roundJoins);
    int64_t work = 0;
    if (step.lineWidth < 2) {
        for (const SLineSegment& segment : segments)
            work += Mul(int64_t(std::min(segment.length, double(surfaceWidth + surfaceHeight))) + 2, kThinPixelWeight);
        return work;
    }
    const int64_t ends = 2 * DiscWork(width, surfaceWidth, surfaceHeight);
    for (const SLineSegment& segment : segments)
        work += WideSegmentWork(segment.length + segment.mitre, width, surfaceWidth, surfaceHeight) + ends;
    return work;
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

// A CG part step composes a copy of its part scaled to the step's size
// (nearest or bilinear), or brought to its nominal size from the scale the CG
// is stored at: fresh storage filled by a stretch, whatever the target it
// lands on. The copy's size is the step's, a part step's at the smaller of
// its two rectangles; past the surface's bounds it is refused unmade.
constexpr int32_t kScaledPartCodes[] = {13, 14, 20, 22};
constexpr int32_t kStretchedInterpolations[] = {1, 2};
// A stretched pixel (four samples blended) costs about this many written.
constexpr int64_t kStretchWeight = 8;
int64_t PartCopyWork(const CConstructionProcess& step) {
    if (!Has(step, EStepField::Interpolation)) return 0;
    const bool scaled = std::find(std::begin(kScaledPartCodes), std::end(kScaledPartCodes), step.command) !=
                        std::end(kScaledPartCodes);
    const bool stretched = std::find(std::begin(kStretchedInterpolations), std::end(kStretchedInterpolations),
                                     step.interpolation) != std::end(kStretchedInterpolations);
    int64_t w = std::min(step.dest.w, step.source.sw), h = std::min(step.dest.h, step.source.sh);
    if (scaled && stretched) {
        w = step.dest.w;
        h = step.dest.h;
    } else if (scaled) {
        w = step.source.sw;
        h = step.source.sh;
    }
    const int64_t pixels = std::min(std::max<int64_t>(w, 0) * std::max<int64_t>(h, 0), kMaxConstructionPixels);
    return (kStorageWeight + kStretchWeight) * pixels;
}

// A run of dashes is drawn as one dash on a surface as wide as the run with
// the spacing between its dashes, and as tall as a line; a hostile spacing
// widens it. Each run's surface is counted as storage.
int64_t DashRunWork(const CConstructionProcess& step) {
    if (!Has(step, EStepField::Text)) return 0;
    static const std::string dash = ToGameText("―");
    const textsurface::CTextSurfaceProperty& property = step.textProperty;
    const int64_t advance = Magnitude(property.GetSize()) + 2 + Magnitude(step.charSpacing);
    const int64_t line = std::max<int64_t>(property.GetCellSize(), 0);
    const std::string& text = step.text;
    int64_t work = 0, run = 0;
    for (size_t i = 0; i <= text.size();) {
        const size_t length =
            i < text.size() && common::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        if (i < text.size() && text.compare(i, length, dash) == 0) {
            ++run;
        } else if (run > 0) {
            work += kStorageWeight * std::min(Mul(Mul(run, advance), line), kMaxConstructionPixels);
            run = 0;
        }
        i += length;
    }
    return work;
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

int64_t ConstructionStepWork(const CConstructionProcess& step, int32_t surfaceWidth, int32_t surfaceHeight,
                             SConstructionStorage* made) {
    if (step.command == kCreateSurface || step.command == kCreatePixelOnlySurface) {
        if (made) *made = SConstructionStorage();
        // Past the bounds the step is refused on its own.
        const int64_t pixels = std::max<int64_t>(0, step.dest.w) * std::max<int64_t>(0, step.dest.h);
        return kStorageWeight * std::min(pixels, kMaxConstructionPixels);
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
    // The surface-sized pass (a coverage map applied, a scratch surface
    // composed) bounds the rest; the segments of a line are counted apart.
    const int64_t bounds = std::min(area, ShapeArea(step, area) + vertices);
    // A wide line or outline makes the surface's coverage map (the first
    // such step of a build allocates it whole) and applies it over its
    // bounds; a blend mode makes a scratch surface so, and composes it.
    const bool coverage = step.lineWidth >= 2 && Has(step, EStepField::LineWidth);
    const bool composed = Composed(step.command);
    work += GlyphWork(step) + LineWork(step, w, h, bounds) + bounds + PartCopyWork(step) + DashRunWork(step);
    if (coverage && !(made && made->coverageMap)) work += kStorageWeight * area;
    if (composed && !(made && made->scratchSurface)) work += kStorageWeight * area;
    if (composed) work += kComposeWeight * bounds;
    if (made) {
        made->coverageMap = made->coverageMap || coverage;
        made->scratchSurface = made->scratchSurface || composed;
    }
    return work;
}

int64_t ConstructionListWork(const CConstructionProcessList& steps) {
    SConstructionStorage made;
    int32_t width = 0, height = 0;
    int64_t work = 0;
    for (int32_t i = 0; i < steps.GetCount() && work <= kMaxConstructionWork; ++i) {
        const CConstructionProcess& step = steps.Get(i);
        // The build stops at a step no list may hold.
        if (!ConstructionStepFits(step)) break;
        work += std::min(ConstructionStepWork(step, width, height, &made), kMaxConstructionWork + 1);
        if (step.command == kCreateSurface || step.command == kCreatePixelOnlySurface) {
            width = std::max(step.dest.w, 0);
            height = std::max(step.dest.h, 0);
        }
    }
    return work;
}

int64_t ConstructionSurfaceCharge(int64_t width, int64_t height) {
    if (!ConstructionSurfaceFits(width, height)) return 0;
    return kConstructionChargePerUnit * kStorageWeight * std::max<int64_t>(width, 0) * std::max<int64_t>(height, 0);
}

}  // namespace partsengine
