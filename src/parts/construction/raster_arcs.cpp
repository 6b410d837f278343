// Arcs (elliptic rings cut by an angle window, with rounded ends) and pies
// (their outline and fill), over the arc state's points.
#include <algorithm>
#include <cmath>

#include "parts/construction/raster_ring.h"
#include "parts/construction/raster_scan.h"
#include "parts/construction/rasteriser.h"

namespace partsengine::rasteriser {

namespace {

// One point list per quadrant in the arc state.
constexpr int32_t kQuadrants = 4;

// Common set-up for arcs and pies. The centre is passed by reference and comes back as the state's
// centre after the rotation, so later steps must use the updated values. A refusal leaves the
// state untouched.
bool Prepare(IShapeTarget* surface, double& cx, double& cy, double rx, double ry, int32_t start, int32_t sweep,
             int32_t rotation, int32_t kind, SArcState& state) {
    // Written as a negated comparison so that a NaN radius is refused too; rx <= 0.0 would let it
    // through.
    if (!surface || !surface->HasSprite() || !(rx > 0.0) || !(ry > 0.0)) return false;
    if (rx > kMaxArcRadius || ry > kMaxArcRadius) return false;
    state.lists.resize(kQuadrants);
    state.kind = kind;
    // The points are generated for the unrotated angles and turned afterwards, so the rotation
    // must not be in the angles yet.
    state.SetAngles(start, sweep);
    state.GenerateEllipsePoints(cx, cy, rx, ry);
    state.Rotate(DegreesToRadians(rotation));
    cx = state.cx;
    cy = state.cy;
    // Now the window takes the rotation in as well: start 30 with rotation 45 begins at 75. The
    // sum is made in 64 bits so that large values cannot overflow.
    state.SetAngles(int64_t{rotation} + start, sweep);
    return true;
}

// Relies on the mode constants between these two being contiguous.
bool IsDirectArcMode(int32_t mode) { return mode >= kColourModePixel && mode <= kColourModePixelAlpha; }

// Cosine and sine of the opposite turn, used to undo a shape's rotation: 90 degrees becomes 270,
// giving 0 and -1. The 64-bit subtraction keeps an extreme negative rotation from overflowing.
void TurnBack(int32_t rotation, double& c, double& s) {
    const double a = DegreesToRadians(360 - int64_t{rotation});
    c = std::cos(a);
    s = std::sin(a);
}

// One-pixel outline of a pie: the arc's quadrant lists and the two radii as
// strips.
bool DrawThinPieOutline(const SPieParams& params, int32_t mode, const SArcState& state) {
    // Other modes draw nothing and still count as success.
    if (!IsDirectArcMode(mode)) return true;
    SPolylineParams strip;
    strip.surface = params.surface;
    strip.r = params.r;
    strip.g = params.g;
    strip.b = params.b;
    strip.a = params.a;
    strip.width = 1;
    for (const CPointList& list : state.lists)
        if (list.Count() >= 2) DrawPolyline(strip, mode, list);
    // Start, centre, end in one strip, so both radii meet at the centre. If one end point is
    // missing, a single radius is drawn; if both are, the lone centre draws nothing.
    CPointList radii;
    SPointD p;
    if (state.StartPoint(p)) radii.AddPointExact(p.x, p.y, false);
    radii.AddPointExact(params.cx, params.cy, false);
    if (state.EndPoint(p)) radii.AddPointExact(p.x, p.y, false);
    if (radii.Count() >= 2) DrawPolyline(strip, mode, radii);
    return true;
}

// Gathers the ring and the radii in the coverage map and applies the colour once at the end,
// rather than once per piece. The state must already be prepared.
bool DrawThickPieOutline(const SPieParams& params, int32_t mode, SArcState& state) {
    IShapeTarget* surface = params.surface;
    if (!surface->CreateCoverageMap()) return false;
    // Start and sweep are not copied because RasterizeArc takes its angle window from the state.
    SArcParams arc;
    arc.surface = surface;
    arc.cx = params.cx;
    arc.cy = params.cy;
    arc.rx = params.rx;
    arc.ry = params.ry;
    arc.width = params.width;
    arc.rotation = params.rotation;
    RasterizeArc(arc, kColourModeCoverage, state);
    const double h = params.width * 0.5;
    double c, s;
    TurnBack(params.rotation, c, s);
    // Bounds the radii by the ring's outer edge: rx 50 with width 10 clips at 55.
    const SClipShape clip = MakeEllipseClip(params.rx + h, params.ry + h, c, s, params.cx, params.cy);
    SPolylineParams join;
    join.surface = surface;
    join.width = params.width;
    const SPointD centre{params.cx, params.cy};
    SPointD start, end;
    const bool hasStart = state.StartPoint(start), hasEnd = state.EndPoint(end);
    if (hasStart && hasEnd) DrawJoinedSegment(join, start, centre, end, params.width, 2, &clip);
    if (hasEnd) {
        SLineParams line;
        line.surface = surface;
        line.width = params.width;
        line.startCap = 0;
        line.endCap = 2;
        line.clip = &clip;
        DrawLineCoverage(line, centre, end);
    }
    surface->ApplyCoverage(mode, params.r, params.g, params.b, params.a);
    // Emptied after use so that this shape's coverage does not carry over into the next one.
    surface->GetCoverageMap().Clear();
    return true;
}

}  // namespace

// The half moves the centre from the pixel's corner to its middle: x 10 becomes 10.5.
SEllipseFrame FrameByRadii(int32_t x, int32_t y, int32_t r1, int32_t r2) {
    return {x + 0.5, y + 0.5, double(r1), double(r2)};
}

// For x 10 and w 20 the centre is 20.5 and the radius 10. A zero or negative size gives a radius
// that Prepare refuses.
SEllipseFrame FrameInRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    return {x + 0.5 + w * 0.5, y + 0.5 + h * 0.5, w * 0.5, h * 0.5};
}

// Must run before RasterizeArc, which reads both the updated centre and the state.
bool PrepareArc(SArcParams& params, SArcState& state) {
    return Prepare(params.surface, params.cx, params.cy, params.rx, params.ry, params.start, params.sweep,
                   params.rotation, SArcState::kArc, state);
}

bool PreparePie(SPieParams& params, SArcState& state) {
    return Prepare(params.surface, params.cx, params.cy, params.rx, params.ry, params.start, params.sweep,
                   params.rotation, SArcState::kPie, state);
}

// Adds the ring's coverage to the surface's map, limited to the state's angle window. Negative
// start or end units leave the map as it is.
void SampleArcRing(const SArcParams& params, const SArcState& state) {
    IShapeTarget* surface = params.surface;
    if (state.startUnits < 0 || state.endUnits < 0) return;
    double c, s;
    TurnBack(params.rotation, c, s);
    const double h = params.width * 0.5;
    const double orx = params.rx + h, ory = params.ry + h;
    // A stroke wider than the shape has no hole: rx 10 with width 30 would give -5, so the inner
    // radius becomes 0.
    const double irx = std::max(params.rx - h, 0.0), iry = std::max(params.ry - h, 0.0);
    SEllipseScan scan;
    scan.surface = surface;
    scan.cx = params.cx;
    scan.cy = params.cy;
    // The larger outer radius sizes the scan, so the ellipse fits at any rotation.
    scan.m = std::max(orx, ory);
    scan.n = ScanSize(scan.m);
    scan.sampler = SRingSampler(orx, ory, c, s, irx, iry);
    scan.grouped = true;
    scan.window = &state;
    ScanEllipse(scan, surface->GetCoverageMap());
}

// Half the width plus a margin of 1, or of a tenth once the half exceeds 10: width 10 gives 6,
// width 40 gives 22. Both rules give 11 at width 20, so there is no jump.
double ArcCapRadius(int32_t width) {
    const double h = width * 0.5;
    return h + (h > 10 ? 0.1 * h : 1.0);
}

// Rounds an end with a disc slightly larger than the stroke, clipped to the ring so that the
// excess does not widen the arc.
void DrawArcCap(const SArcParams& params, SPointD point) {
    if (!params.rounded || params.width < 2) return;
    const double h = params.width * 0.5;
    SClipShape ring;
    ring.kind = SClipShape::kRing;
    ring.cx = params.cx;
    ring.cy = params.cy;
    ring.innerRx = std::max(params.rx - h, 0.0);
    ring.innerRy = std::max(params.ry - h, 0.0);
    ring.outerRx = params.rx + h;
    ring.outerRy = params.ry + h;
    TurnBack(params.rotation, ring.cosine, ring.sine);
    SCircleFillParams disc;
    disc.surface = params.surface;
    disc.cx = point.x;
    disc.cy = point.y;
    disc.radius = ArcCapRadius(params.width);
    disc.clip = &ring;
    FillCircle(disc, MakeColourModeCallback(kColourModeCoverage, params.surface, 0, 0, 0, 0));
}

// In a direct mode it creates the map, colours from it and clears it. In other modes the coverage
// stays in the map, which the caller must have created and must apply itself.
bool RasterizeArc(const SArcParams& params, int32_t mode, SArcState& state) {
    IShapeTarget* surface = params.surface;
    if (!surface || !surface->HasSprite()) return false;
    if (IsDirectArcMode(mode) && !surface->CreateCoverageMap()) return false;
    SampleArcRing(params, state);
    SPointD p;
    if (state.StartPoint(p)) DrawArcCap(params, p);
    if (state.EndPoint(p)) DrawArcCap(params, p);
    if (!IsDirectArcMode(mode)) return true;
    surface->ApplyCoverage(mode, params.r, params.g, params.b, params.a);
    surface->GetCoverageMap().Clear();
    return true;
}

// Changes the caller's params: the centre is replaced during preparation.
bool DrawArc(SArcParams& params, int32_t mode) {
    SArcState state;
    if (!PrepareArc(params, state)) return false;
    return RasterizeArc(params, mode, state);
}

// Widths below 2, including zero and negative ones, take the one-pixel outline.
bool DrawPie(SPieParams& params, int32_t mode) {
    SArcState state;
    if (!PreparePie(params, state)) return false;
    if (params.width < 2) return DrawThinPieOutline(params, mode, state);
    return DrawThickPieOutline(params, mode, state);
}

// Fills the pie as a ring with inner radii of zero, cut by the angle window. Coverage goes
// straight to the callback instead of through the surface's map, and the prepared state stays in
// the record.
bool FillPie(SPieRasterState& record, const PixelCallback& callback) {
    SPieParams& params = record.params;
    if (!PreparePie(params, record.state)) return false;
    double c, s;
    TurnBack(params.rotation, c, s);
    SEllipseScan scan;
    scan.surface = params.surface;
    scan.cx = params.cx;
    scan.cy = params.cy;
    scan.m = std::max(params.rx, params.ry);
    scan.n = ScanSize(scan.m);
    scan.sampler = SRingSampler(params.rx, params.ry, c, s, 0.0, 0.0);
    scan.grouped = true;
    scan.window = &record.state;
    // Single pixels use the plain call, longer spans of equal coverage go out as one run.
    ScanEllipse(scan, [&callback](int32_t x, int32_t y, int32_t count, int32_t coverage) {
        if (count == 1)
            callback(x, y, coverage);
        else
            callback.Run(x, y, count, coverage);
    });
    return true;
}

}  // namespace partsengine::rasteriser
