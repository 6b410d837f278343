// Lines with caps, polylines, polygon and rectangle outlines with cut,
// rounded and mitred joins. Wide shapes are drawn piece by piece into the
// coverage map and written once, so that overlaps keep the larger coverage.
#include <cmath>

#include "foundation/float_to_int.h"
#include "parts/construction/rasteriser.h"

namespace partsengine::rasteriser {

namespace {

// False for a null surface as well as for one without a sprite, so the drawing functions test this
// before they touch the target.
bool HasSurface(const IShapeTarget* surface) { return surface && surface->HasSprite(); }

// The range test relies on the numeric order of the mode constants. In these modes the drawing
// function owns the whole cycle of creating, filling, applying and clearing the map; in coverage
// mode it only adds to a map that its caller applies.
bool IsDirectMode(int32_t mode) { return mode >= kColourModePixel && mode <= kColourModePixelAlpha; }

// The body filled into the coverage map, limited by the clip.
bool FillCoverage(IShapeTarget* surface, const CPointList& body, const SClipShape* clip) {
    SPolygonRasterState state = InitPolygonRasterState(surface);
    state.points = body;
    state.clip = clip;
    // The colour arguments are zero because only coverage is written at this stage; the real
    // colour and alpha reach the surface later through ApplyCoverage.
    return FillPolygon(state, MakeColourModeCallback(kColourModeCoverage, surface, 0, 0, 0, 0));
}

// The map is cleared whether or not the coverage could be applied, so nothing of this shape leaks
// into the next one drawn through the same map.
bool ApplyAndClear(IShapeTarget* surface, int32_t mode, int32_t r, int32_t g, int32_t b, int32_t a) {
    const bool applied = surface->ApplyCoverage(mode, r, g, b, a);
    surface->GetCoverageMap().Clear();
    return applied;
}

// Copies the shared colour and width of a polyline into one segment, while the caps are chosen per
// piece: inner joints need other ends than the two free ends of the strip.
SLineParams SegmentParams(const SPolylineParams& params, int32_t startCap, int32_t endCap,
                          const SClipShape* clip = nullptr) {
    SLineParams line;
    line.surface = params.surface;
    line.r = params.r;
    line.g = params.g;
    line.b = params.b;
    line.a = params.a;
    line.width = params.width;
    line.startCap = startCap;
    line.endCap = endCap;
    line.clip = clip;
    return line;
}

// The one-pixel lines between consecutive points (and back to the first
// when closed); then the dirty bounds grow by every point.
bool DrawThinStrip(const SPolylineParams& params, int32_t mode, const CPointList& list, bool closed) {
    IShapeTarget* surface = params.surface;
    const int32_t n = list.Count();
    // Four points give four segments when closed, the last from point 3 back to point 0, and three
    // when open. The modulo below wraps only in the closed case.
    const int32_t segments = closed ? n : n - 1;
    for (int32_t i = 0; i < segments; ++i) {
        const SPointD p = list.At(i), q = list.At((i + 1) % n);
        const int32_t x1 = common::DoubleToInt(p.x), y1 = common::DoubleToInt(p.y);
        const int32_t x2 = common::DoubleToInt(q.x), y2 = common::DoubleToInt(q.y);
        // The combined mode passes both this test and the next, writing colour first and then
        // alpha. Coverage mode passes neither, so then only the dirty bounds grow. A failed line
        // returns before the bounds are touched.
        if ((mode == kColourModePixel || mode == kColourModePixelAlpha) &&
            !surface->DrawThinLine(x1, y1, x2, y2, params.r, params.g, params.b))
            return false;
        if ((mode == kColourModeAlpha || mode == kColourModePixelAlpha) &&
            !surface->DrawThinLineAlpha(x1, y1, x2, y2, params.a))
            return false;
    }
    for (int32_t i = 0; i < n; ++i) {
        const SPointD p = list.At(i);
        surface->ExtendDirtyBoundsPoint(common::DoubleToInt(p.x), common::DoubleToInt(p.y));
    }
    return true;
}

// Where the line through a and b meets the line through c and d; false for
// parallel lines (or a result that is not finite).
bool Intersect(SPointD a, SPointD b, SPointD c, SPointD d, SPointD& out) {
    // Swapping the ends leaves each line the same but fixes the direction it is worked out in, so
    // an edge that is not level rounds alike whichever end is given first.
    if (b.y < a.y) std::swap(a, b);
    if (d.y < c.y) std::swap(c, d);
    // Half the cross product, the signed area of the triangle p, c, d. It is zero on the line
    // through c and d and changes linearly along a to b, which is what lets the ratio below find
    // the crossing.
    const auto area = [&](SPointD p) { return ((p.y - c.y) * (d.x - c.x) - (p.x - c.x) * (d.y - c.y)) / 2; };
    const double areaA = area(a), areaB = area(b);
    const double divisor = areaA - areaB;
    if (divisor == 0.0) return false;
    // For a (0,0), b (0,10), c (-5,4) and d (5,4) the areas are -20 and 30, so the divisor is -50,
    // t is 0.4 and the lines meet at (0,4). The lines are unbounded: t may lie outside 0 to 1.
    const double t = areaA / divisor;
    out = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    return std::isfinite(out.x) && std::isfinite(out.y);
}

// Parallel is kept apart from Failed because DrawJoinedSegment can still end such a segment flat,
// whereas a failure makes it give up the piece.
enum class EMitreBody { Built, Parallel, Failed };

// The segment's body extended to the outer side of the next segment's body.
EMitreBody BuildMitreBody(int32_t width, int32_t startCap, SPointD p0, SPointD p1, SPointD p2, CPointList& body) {
    // Both bodies are built with flat ends at p1. The two long sides of the first are then run on,
    // or cut back, to one side of the second, and the crossings x1 and x2 replace the corners at
    // p1.
    CPointList a, b;
    a.BuildThickSegment(width, startCap, 0, p0.x, p0.y, p1.x, p1.y);
    b.BuildThickSegment(width, 0, 0, p1.x, p1.y, p2.x, p2.y);
    // The corners are picked by index from here on, so both bodies must have exactly four.
    if (a.Count() != 4 || b.Count() != 4) return EMitreBody::Failed;
    const SPointD v0 = a.At(0), v1 = a.At(1), v2 = a.At(2), v3 = a.At(3);
    SPointD s0, s1, x1, x2;
    // A vertical segment has its long sides along v1-v2 and v0-v3, any other along v0-v1 and
    // v3-v2, hence the separate pairing. The side numbers 2 and 1 are the ones TurnClass gives for
    // a vertical first segment.
    if (p0.x == p1.x) {
        if (!b.PickSide(p1.y > p0.y ? 2 : 1, s0, s1)) return EMitreBody::Failed;
        if (!Intersect(v1, v2, s0, s1, x1) || !Intersect(v0, v3, s0, s1, x2)) return EMitreBody::Parallel;
        const SPointD corners[4] = {p1.y > p0.y ? v0 : x1, p1.y > p0.y ? v1 : v2, p1.y > p0.y ? x1 : v3,
                                    x2};
        for (const SPointD& p : corners) body.AddPointExact(p.x, p.y, true);
        return EMitreBody::Built;
    }
    if (!b.PickSide(TurnClass(p0, p1, p2), s0, s1)) return EMitreBody::Failed;
    if (!Intersect(v0, v1, s0, s1, x1) || !Intersect(v3, v2, s0, s1, x2)) return EMitreBody::Parallel;
    // Corners v0 and v3 are taken as the left end, whichever way the segment runs. Going right, p0
    // is on the left, so they stay and v1 and v2 are replaced; going left, it is the other way
    // round.
    const bool keepsStart = p1.x > p0.x;
    const SPointD corners[4] = {keepsStart ? v0 : x1, keepsStart ? x1 : v1, keepsStart ? x2 : v2,
                                keepsStart ? v3 : x2};
    for (const SPointD& p : corners) body.AddPointExact(p.x, p.y, true);
    return EMitreBody::Built;
}

}  // namespace

// ---- lines

bool DrawLine(const SLineParams& params, int32_t mode, SPointD p0, SPointD p1) {
    if (!HasSurface(params.surface)) return false;
    // Below a width of 2 the line has no body, so caps and clip play no part in it.
    if (params.width < 2) return DrawThinLine(params, mode, p0, p1);
    return DrawThickLine(params, mode, p0, p1);
}

// Adds one line to a map that the caller has created and will apply. A thin line puts nothing into
// the map; it only grows the dirty bounds by its two ends and still counts as drawn.
bool DrawLineCoverage(const SLineParams& params, SPointD p0, SPointD p1) {
    if (!HasSurface(params.surface)) return false;
    if (params.width < 2) {
        params.surface->ExtendDirtyBoundsPoint(common::DoubleToInt(p0.x), common::DoubleToInt(p0.y));
        params.surface->ExtendDirtyBoundsPoint(common::DoubleToInt(p1.x), common::DoubleToInt(p1.y));
        return true;
    }
    return DrawThickLine(params, kColourModeCoverage, p0, p1);
}

// Does not test the surface itself: DrawLine has done so before coming here, and a direct caller
// must do the same.
bool DrawThinLine(const SLineParams& params, int32_t mode, SPointD p0, SPointD p1) {
    IShapeTarget* surface = params.surface;
    const int32_t x1 = common::DoubleToInt(p0.x), y1 = common::DoubleToInt(p0.y);
    const int32_t x2 = common::DoubleToInt(p1.x), y2 = common::DoubleToInt(p1.y);
    if (mode == kColourModePixel || mode == kColourModePixelAlpha)
        surface->DrawThinLine(x1, y1, x2, y2, params.r, params.g, params.b);
    if (mode == kColourModeAlpha || mode == kColourModePixelAlpha) surface->DrawThinLineAlpha(x1, y1, x2, y2, params.a);
    surface->ExtendDirtyBoundsPoint(x1, y1);
    surface->ExtendDirtyBoundsPoint(x2, y2);
    return true;
}

bool DrawThickLine(const SLineParams& params, int32_t mode, SPointD p0, SPointD p1) {
    if (mode < kColourModePixel || mode > kColourModeCoverage) return false;
    if (!HasSurface(params.surface)) return false;
    CPointList body;
    // The body is built before the map is created, so a segment that yields no body returns
    // without having touched the surface.
    if (!body.BuildThickSegment(params.width, params.startCap, params.endCap, p0.x, p0.y, p1.x, p1.y)) return false;
    if (IsDirectMode(mode) && !params.surface->CreateCoverageMap()) return false;
    if (!FillCoverage(params.surface, body, params.clip)) return false;
    // The caps must go into the map before it is applied, so that a disc overlapping the body is
    // merged with it instead of being blended over it a second time.
    DrawLineCap(params, p0, params.startCap);
    DrawLineCap(params, p1, params.endCap);
    if (IsDirectMode(mode)) ApplyAndClear(params.surface, mode, params.r, params.g, params.b, params.a);
    return true;
}

void DrawLineCap(const SLineParams& params, SPointD point, int32_t style) {
    // Only style 3 adds a disc, centred on the end point with half the width as radius: a width of
    // 5 gives 2.5. Other styles are left to BuildThickSegment, which receives them when the body
    // is built.
    if (style != 3 || params.width < 2) return;
    SCircleFillParams disc;
    disc.surface = params.surface;
    disc.cx = point.x;
    disc.cy = point.y;
    disc.radius = params.width * 0.5;
    FillCircle(disc, MakeColourModeCallback(kColourModeCoverage, params.surface, 0, 0, 0, 0));
}

namespace {

bool DrawLineEntry(IShapeTarget* surface, int32_t mode, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r,
                   int32_t g, int32_t b, int32_t a, int32_t width, bool rounded, int32_t rotation) {
    CPointList list;
    list.AddSegment(x1, y1, x2, y2);
    // The turn is applied to the stored points, so the ends must be read back from the list
    // afterwards and not taken from the arguments.
    SetRotationDegrees(list, rotation);
    SLineParams params;
    params.surface = surface;
    params.r = r;
    params.g = g;
    params.b = b;
    params.a = a;
    params.width = width;
    params.startCap = params.endCap = rounded ? 3 : 1;
    return DrawLine(params, mode, list.At(0), list.At(1));
}

}  // namespace

bool DrawLinePixel(IShapeTarget* surface, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int32_t g,
                   int32_t b, int32_t width, bool rounded, int32_t rotation) {
    return DrawLineEntry(surface, kColourModePixel, x1, y1, x2, y2, r, g, b, 0, width, rounded, rotation);
}

bool DrawLineAlpha(IShapeTarget* surface, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t a, int32_t width,
                   bool rounded, int32_t rotation) {
    return DrawLineEntry(surface, kColourModeAlpha, x1, y1, x2, y2, 0, 0, 0, a, width, rounded, rotation);
}

bool DrawLinePixelAlpha(IShapeTarget* surface, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int32_t g,
                        int32_t b, int32_t a, int32_t width, bool rounded, int32_t rotation) {
    return DrawLineEntry(surface, kColourModePixelAlpha, x1, y1, x2, y2, r, g, b, a, width, rounded, rotation);
}

// ---- joins

int32_t TurnClass(SPointD p0, SPointD p1, SPointD p2) {
    // The result is the side number that BuildMitreBody hands to PickSide on the next segment's
    // body. For a level first segment from (0,0) to (10,0), a next point (20,10) gives 1 and
    // (20,-10) gives 2; a first segment running left swaps the two through 3 - v.
    if (p0.y == p1.y) {
        const int32_t v = 1 + (p2.x > p1.x ? (p2.y <= p1.y) : (p2.y > p1.y));
        return p1.x > p0.x ? v : 3 - v;
    }
    // Level first segments are gone by now, so the two y values differ and the vertical direction
    // alone decides. The vertical second segment below is the only case that yields 3 or 4.
    if (p0.x == p1.x || p1.y == p2.y) return p1.y > p0.y ? 2 : 1;
    if (p1.x == p2.x) return p1.x > p0.x ? 4 : 3;
    // Both angles have p1 as their second point, which makes them comparable. Neither segment is
    // level or vertical here, so the strict tests below leave no ties.
    const int32_t g = PointAngleDegrees(p0.x, p0.y, p1.x, p1.y);
    const int32_t h = PointAngleDegrees(p2.x, p2.y, p1.x, p1.y);
    const bool right = p2.x > p1.x, down = p2.y > p1.y;
    // Columns: P2 right and down, right only, down only, neither.
    const int32_t column = right ? (down ? 0 : 1) : (down ? 2 : 3);
    // One table per direction of the first segment. The angles matter only in the two columns
    // where the next segment lies in the same quadrant or doubles back into the opposite one; in
    // the other two the quadrants settle the side.
    if (p1.x > p0.x && p1.y > p0.y) {
        const int32_t v[4] = {g - h < 180 ? 1 : 2, 2, 2, g < h ? 1 : 2};
        return v[column];
    }
    if (p1.x > p0.x) {
        const int32_t v[4] = {1, h - g < 180 ? 2 : 1, g < h ? 1 : 2, 1};
        return v[column];
    }
    if (p1.y > p0.y) {
        const int32_t v[4] = {2, g < h ? 2 : 1, g - h < 180 ? 2 : 1, 2};
        return v[column];
    }
    const int32_t v[4] = {g < h ? 2 : 1, 1, 1, h - g < 180 ? 1 : 2};
    return v[column];
}

bool DrawJoinedSegment(const SPolylineParams& params, SPointD p0, SPointD p1, SPointD p2, int32_t width,
                       int32_t startCap, const SClipShape* clip) {
    // Writes coverage only, so the caller must have the map ready and apply it after the last
    // piece. The width is passed apart and overrides the one copied from the polyline.
    SLineParams line = SegmentParams(params, startCap, 1, clip);
    line.width = width;
    if (!HasSurface(params.surface)) return false;
    const auto straight = [&](int32_t endCap) {
        SLineParams piece = line;
        piece.endCap = endCap;
        return DrawThickLine(piece, kColourModeCoverage, p0, p1);
    };
    bool drawn = true;
    if (p0 == p1) {
        // Nothing of the segment; its start cap still goes down.
    } else if (p0.x == p1.x && (p1.y == p2.y || p1.x == p2.x)) {
        // A right angle ends flat at the joint; a straight run overlaps it.
        drawn = straight(p1.y == p2.y ? 0 : 1);
    } else if (p0.y == p1.y && (p1.y == p2.y || p1.x == p2.x)) {
        // The caps are the reverse of the vertical case: for a level segment an equal y means the
        // strip runs straight on and should overlap, while an equal x means a right angle.
        drawn = straight(p1.y == p2.y ? 1 : 0);
    } else {
        CPointList body;
        switch (BuildMitreBody(width, startCap, p0, p1, p2, body)) {
            case EMitreBody::Built: drawn = FillCoverage(params.surface, body, clip); break;
            // Parallel sides have no mitre: the segment ends flat.
            case EMitreBody::Parallel: drawn = straight(0); break;
            case EMitreBody::Failed: drawn = false; break;
        }
    }
    if (!drawn) return false;
    // Reached for a zero-length segment too. After a straight piece the same disc has already been
    // drawn, and repeating it changes nothing because the larger coverage is kept.
    DrawLineCap(line, p0, startCap);
    return true;
}

// ---- polylines and outlines

void BuildPolylinePoints(CPointList& list, const std::vector<common::CPoint>& points, bool cut) {
    const size_t n = points.size();
    // Two points or fewer have no inner corner to cut, so they go in as they are.
    if (n <= 2) {
        for (const common::CPoint& p : points) list.AddPoint(p.x, p.y, true);
        return;
    }
    // Only inner corners are cut; the two free ends keep their exact positions. With four points
    // the flags are (false, cut), (cut, cut) and (cut, false); with three the loop does not run.
    list.AddEdge(points[0], points[1], false, cut);
    for (size_t i = 1; i + 2 < n; ++i) list.AddEdge(points[i], points[i + 1], cut, cut);
    list.AddEdge(points[n - 2], points[n - 1], cut, false);
}

bool DrawPolyline(const SPolylineParams& params, int32_t mode, const CPointList& list) {
    IShapeTarget* surface = params.surface;
    const int32_t n = list.Count();
    if (!HasSurface(surface) || n < 2) return false;
    if (n == 2) {
        const SLineParams line = SegmentParams(params, params.startCap, params.endCap);
        if (mode == kColourModeCoverage) return DrawLineCoverage(line, list.At(0), list.At(1));
        return DrawLine(line, mode, list.At(0), list.At(1));
    }
    if (params.width < 2) return DrawThinStrip(params, mode, list, false);
    // One map serves all pieces and is applied once at the end, so that joints are not blended
    // twice.
    if (IsDirectMode(mode) && !surface->CreateCoverageMap()) return false;
    if (params.roundedJoins) {
        // Each piece after the first opens with a disc and every piece but the last ends flat, so
        // each joint gets one disc, from the piece that follows it. Five points give piece 0-1
        // here, 1-2 and 2-3 in the loop, and 3-4 last.
        DrawLineCoverage(SegmentParams(params, params.startCap, 0), list.At(0), list.At(1));
        for (int32_t i = 1; i <= n - 3; ++i) DrawLineCoverage(SegmentParams(params, 3, 0), list.At(i), list.At(i + 1));
        DrawLineCoverage(SegmentParams(params, 3, params.endCap), list.At(n - 2), list.At(n - 1));
    } else {
        // Each piece needs the point after its end to shape the mitre. The last has none, so it is
        // drawn as a plain line carrying the end cap.
        DrawJoinedSegment(params, list.At(0), list.At(1), list.At(2), params.width, params.startCap, nullptr);
        for (int32_t i = 2; i <= n - 2; ++i)
            DrawJoinedSegment(params, list.At(i - 1), list.At(i), list.At(i + 1), params.width, 0, nullptr);
        DrawLineCoverage(SegmentParams(params, 0, params.endCap), list.At(n - 2), list.At(n - 1));
    }
    if (IsDirectMode(mode)) ApplyAndClear(surface, mode, params.r, params.g, params.b, params.a);
    return true;
}

bool DrawPolygonOutline(const SPolylineParams& params, int32_t mode, const CPointList& list) {
    IShapeTarget* surface = params.surface;
    const int32_t n = list.Count();
    if (!HasSurface(surface) || n < 2) return false;
    if (n == 2) {
        // Two points enclose nothing, so they are drawn as a single line in the direct modes and
        // refused in coverage mode.
        if (mode == kColourModeCoverage) return false;
        return DrawLine(SegmentParams(params, 1, 1), mode, list.At(0), list.At(1));
    }
    if (params.width < 2) return DrawThinStrip(params, mode, list, true);
    if (IsDirectMode(mode) && !surface->CreateCoverageMap()) return false;
    // The indexes wrap so that every corner is a joint: with four points the last round takes
    // points 3, 0 and 1. There are no free ends, so the cap styles in params are not used.
    for (int32_t i = 0; i < n; ++i) {
        if (params.roundedJoins)
            DrawLineCoverage(SegmentParams(params, 3, 0), list.At(i), list.At((i + 1) % n));
        else
            DrawJoinedSegment(params, list.At(i), list.At((i + 1) % n), list.At((i + 2) % n), params.width, 0,
                              nullptr);
    }
    if (IsDirectMode(mode)) ApplyAndClear(surface, mode, params.r, params.g, params.b, params.a);
    return true;
}

namespace {

SPolylineParams StripParams(IShapeTarget* surface, int32_t r, int32_t g, int32_t b, int32_t a, int32_t width,
                            bool corners) {
    SPolylineParams params;
    params.surface = surface;
    params.r = r;
    params.g = g;
    params.b = b;
    params.a = a;
    params.width = width;
    // Together with the cut flag passed by the callers below, corners has two meanings: under a
    // width of 4 the points themselves are cut, from 4 on the joins are rounded. Width 3 thus cuts
    // and width 6 rounds, never both.
    params.roundedJoins = width >= 4 && corners;
    return params;
}

}  // namespace

bool DrawPolyline(IShapeTarget* surface, int32_t mode, const std::vector<int32_t>& points, int32_t r, int32_t g,
                  int32_t b, int32_t a, int32_t width, bool roundedEnds, bool corners, int32_t rotation) {
    CPointList list;
    // Corners are cut on the unrotated points and the finished list is turned afterwards, so the
    // cut follows the shape at any angle.
    BuildPolylinePoints(list, MakePointList(points), width < 4 ? corners : false);
    SetRotationDegrees(list, rotation);
    SPolylineParams params = StripParams(surface, r, g, b, a, width, corners);
    params.startCap = params.endCap = roundedEnds ? 3 : 1;
    return DrawPolyline(params, mode, list);
}

bool DrawPolygonOutline(IShapeTarget* surface, int32_t mode, const std::vector<int32_t>& points, int32_t r,
                        int32_t g, int32_t b, int32_t a, int32_t width, bool corners, int32_t rotation) {
    CPointList list;
    AddPolygonEdges(list, MakePointList(points), width < 4 ? corners : false);
    SetRotationDegrees(list, rotation);
    return DrawPolygonOutline(StripParams(surface, r, g, b, a, width, corners), mode, list);
}

bool DrawRectOutline(IShapeTarget* surface, int32_t mode, int32_t x, int32_t y, int32_t w, int32_t h, int32_t r,
                     int32_t g, int32_t b, int32_t a, int32_t width, bool corners, int32_t rotation) {
    CPointList list;
    // The rectangle becomes an ordinary closed point list, so from here on it shares the polygon's
    // joins and width rules.
    list.AddRect(x, y, w, h, width < 4 ? corners : false);
    SetRotationDegrees(list, rotation);
    return DrawPolygonOutline(StripParams(surface, r, g, b, a, width, corners), mode, list);
}

}  // namespace partsengine::rasteriser
