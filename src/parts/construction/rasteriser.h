// The anti-aliasing software rasteriser of constructed surfaces: polygons
// scan-filled over 8 sub-scanlines a row, circles, ellipses, arcs and pies
// sampled 8 x 8 per pixel, lines, polylines and outlines built from bodies,
// caps and joins that merge in the target's coverage map. Plain CPU code on
// the thread that runs the build; no locks.
//
// Colour modes 1 to 3 write through the mode's pixel callback (or the
// coverage map's apply), mode 4 only into the coverage map.
#pragma once

#include <cstdint>
#include <vector>

#include "parts/sprites/shape_types.h"

namespace partsengine::rasteriser {

// Radii above this fail the arc and pie preparation: their point walk
// takes about rx + ry steps before anything is clipped.
constexpr double kMaxArcRadius = 65536.0;

// ---- polygons (scan fill, even-odd over 8 sub-scanlines a row)
bool FillPolygon(SPolygonRasterState& state, const PixelCallback& callback);
// The crossings of sub-scanline s with the edges, clamped into the span
// range, sorted, with equal neighbours removed (one of an equal pair at
// either end of the list, both in the middle).
void BuildCrossings(const CPointList& points, double s, double spanStart, double spanEnd,
                    std::vector<double>& crossings);
// Sorts crossings and removes equal neighbours as above.
void SortCrossings(std::vector<double>& crossings);
// Removes the equal neighbours of sorted crossings as above.
void RemoveEqualPairs(std::vector<double>& crossings);

// ---- circles and ellipses
bool DrawCircleOutline(const SCircleOutlineParams& params, const PixelCallback& callback);
bool DrawEllipseOutline(const SEllipseOutlineParams& params, const PixelCallback& callback);
bool FillCircle(const SCircleFillParams& params, const PixelCallback& callback);
bool FillEllipse(const SEllipseFillParams& params, const PixelCallback& callback);

// ---- lines (int pixel coordinates; the list turns about the centre of its
// two points' integer bounds)
bool DrawLinePixel(IShapeTarget* surface, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int32_t g,
                   int32_t b, int32_t width, bool rounded, int32_t rotation);
bool DrawLineAlpha(IShapeTarget* surface, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t a, int32_t width,
                   bool rounded, int32_t rotation);
bool DrawLinePixelAlpha(IShapeTarget* surface, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int32_t g,
                        int32_t b, int32_t a, int32_t width, bool rounded, int32_t rotation);
bool DrawLine(const SLineParams& params, int32_t mode, SPointD p0, SPointD p1);
bool DrawLineCoverage(const SLineParams& params, SPointD p0, SPointD p1);
bool DrawThinLine(const SLineParams& params, int32_t mode, SPointD p0, SPointD p1);
bool DrawThickLine(const SLineParams& params, int32_t mode, SPointD p0, SPointD p1);
void DrawLineCap(const SLineParams& params, SPointD point, int32_t style);

// ---- polylines, polygon and rectangle outlines
void BuildPolylinePoints(CPointList& list, const std::vector<common::CPoint>& points, bool cut);
bool DrawPolyline(const SPolylineParams& params, int32_t mode, const CPointList& list);
bool DrawPolygonOutline(const SPolylineParams& params, int32_t mode, const CPointList& list);
bool DrawJoinedSegment(const SPolylineParams& params, SPointD p0, SPointD p1, SPointD p2, int32_t width,
                       int32_t startCap, const SClipShape* clip);
int32_t TurnClass(SPointD p0, SPointD p1, SPointD p2);
// Mode 1 to 3 entries: points are x, y pairs; corner rounding cuts below
// width 4 and rounds the joins from width 4; without it wide joins mitre.
bool DrawPolyline(IShapeTarget* surface, int32_t mode, const std::vector<int32_t>& points, int32_t r, int32_t g,
                  int32_t b, int32_t a, int32_t width, bool roundedEnds, bool corners, int32_t rotation);
bool DrawPolygonOutline(IShapeTarget* surface, int32_t mode, const std::vector<int32_t>& points, int32_t r,
                        int32_t g, int32_t b, int32_t a, int32_t width, bool corners, int32_t rotation);
bool DrawRectOutline(IShapeTarget* surface, int32_t mode, int32_t x, int32_t y, int32_t w, int32_t h, int32_t r,
                     int32_t g, int32_t b, int32_t a, int32_t width, bool corners, int32_t rotation);

// ---- arcs and pies
bool PrepareArc(SArcParams& params, SArcState& state);
bool RasterizeArc(const SArcParams& params, int32_t mode, SArcState& state);
void SampleArcRing(const SArcParams& params, const SArcState& state);
void DrawArcCap(const SArcParams& params, SPointD point);
// The rounded end's disc: half the width and a tenth more (1 up to width 20).
double ArcCapRadius(int32_t width);
// Prepares a fresh state and rasterises it in the mode.
bool DrawArc(SArcParams& params, int32_t mode);
bool PreparePie(SPieParams& params, SArcState& state);
bool DrawPie(SPieParams& params, int32_t mode);
bool FillPie(SPieRasterState& record, const PixelCallback& callback);

// The centre-and-radius and rectangle forms of 12 entries: centre (x + 0.5,
// y + 0.5) and radii, or centre (x + 0.5 + w / 2, y + 0.5 + h / 2) and radii
// w / 2, h / 2.
struct SEllipseFrame {
    double cx, cy, rx, ry;
};
SEllipseFrame FrameByRadii(int32_t x, int32_t y, int32_t r1, int32_t r2);
SEllipseFrame FrameInRect(int32_t x, int32_t y, int32_t w, int32_t h);

// Registers this rasteriser with the sprite surface's shape operations.
void RegisterShapeRasteriser();

// Pixels the sampled scans visited (rows and columns inside [-1, size] of
// the target only): a hook for tests of the scan clipping.
int64_t ScannedPixelCount();
void ResetScannedPixelCount();

}  // namespace partsengine::rasteriser
