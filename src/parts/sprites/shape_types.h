// What the sprite surface hands the anti-aliasing rasteriser and gets back
// from it: the drawing target, the pixel callbacks of the colour modes, the
// coverage map that merges the overlapping pieces of one shape, point lists
// with their builders, the clip shape, the arc state, the shapes' parameter
// records, and the rasteriser's entries as an interface that the
// construction module registers at start.
//
// Geometry is double precision; a pixel (x, y) is drawn at its centre
// (x + 0.5, y + 0.5). Coverage is 0..255 from 8 x 8 sub-samples. Angles are
// whole degrees at the interfaces, 65536 units a turn inside, growing
// clockwise on the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/values.h"
#include "parts/sprites/sprite_surface_bounds.h"

namespace partsengine {

constexpr int32_t kColourModePixel = 1;
constexpr int32_t kColourModeAlpha = 2;
constexpr int32_t kColourModePixelAlpha = 3;
constexpr int32_t kColourModeCoverage = 4;

// Receives every scanned pixel whose coverage is above 0, rows top to bottom
// and left to right, positions already truncated; it drops what lies off the
// surface. The result is not looked at. Neighbouring pixels of one row with
// one coverage (the inside of a fill) may come at once as a run: a callback
// made with a run writer writes the row in one go, any other gets the run's
// pixels one by one.
class PixelCallback {
public:
    using PixelWriter = std::function<bool(int32_t x, int32_t y, int32_t coverage)>;
    // count pixels from (x, y) rightward, each as the pixel writer would
    // write it.
    using RunWriter = std::function<void(int32_t x, int32_t y, int32_t count, int32_t coverage)>;
    // count pixels from (x, y) rightward, pixel i of coverages[i] (each
    // above 0), as the pixel writer would write them one by one.
    using SpanWriter = std::function<void(int32_t x, int32_t y, int32_t count, const int32_t* coverages)>;

    PixelCallback() = default;
    template <typename F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, PixelCallback> && std::is_constructible_v<PixelWriter, F>)
    PixelCallback(F&& pixel) : m_pixel(std::forward<F>(pixel)) {}
    PixelCallback(PixelWriter pixel, RunWriter run) : m_pixel(std::move(pixel)), m_run(std::move(run)) {}
    PixelCallback(PixelWriter pixel, RunWriter run, SpanWriter span)
        : m_pixel(std::move(pixel)), m_run(std::move(run)), m_span(std::move(span)) {}

    bool operator()(int32_t x, int32_t y, int32_t coverage) const { return m_pixel(x, y, coverage); }
    explicit operator bool() const { return static_cast<bool>(m_pixel); }
    void Run(int32_t x, int32_t y, int32_t count, int32_t coverage) const;
    void Span(int32_t x, int32_t y, int32_t count, const int32_t* coverages) const;

private:
    PixelWriter m_pixel;
    RunWriter m_run;
    SpanWriter m_span;
};

// Grows inclusive bounds by one point. Inline: the shape writers call it for
// every edge pixel.
inline void ExtendBounds(SDirtyBounds& bounds, int32_t x, int32_t y) {
    bounds.left = x < bounds.left ? x : bounds.left;
    bounds.top = y < bounds.top ? y : bounds.top;
    bounds.right = x > bounds.right ? x : bounds.right;
    bounds.bottom = y > bounds.bottom ? y : bounds.bottom;
}
// The bounds inside width x height as a rectangle; empty (all 0) when
// nothing is inside.
common::CRect ClipBoundsToSize(const SDirtyBounds& bounds, int32_t width, int32_t height);

// ---- angles
double DegreesToRadians(int64_t degrees);
int32_t DegreesToAngleUnits(int64_t degrees);
// The angle of (x, y) about (cx, cy) in units, 0..65536.
int32_t PixelAngleUnits(double x, double y, double cx, double cy);
// 0..359.
int32_t PointAngleDegrees(double x, double y, double cx, double cy);
// The same angle before truncation.
double PixelAngleValue(double x, double y, double cx, double cy);
// Unset ends (negative) hold nothing; an end below the start wraps.
bool IsInAngleWindow(int32_t units, int32_t start, int32_t end);

// ---- 8 x 8 sub-sample counters: samples at (dx + i / 8, dy + j / 8) about
// the shape's centre; n covered samples give n * 255 / 64.
// A pixel whose samples provably all lie in (out) gives 255 (0) without
// counting; the result is the count's either way.
int32_t RingCoverage(double dx, double dy, double inner2, double outer2);
int32_t DiscCoverage(double dx, double dy, double r2);
// Counts every sample of every pixel (for tests holding the shortcuts to
// the count); the scans then write no runs either.
void SetLiteralSampling(bool literal);
bool LiteralSampling();
// The smallest and largest square among the 8 samples d + i / 8, each
// computed as the sample loops compute it. A scan whose samples' offsets
// repeat from row to row (or column to column) works them out once.
void SampleSquareRange(double d, double& low, double& high);
// 255 or 0 when every sample of a pixel provably lies inside or outside the
// ring inner2 <= d2 <= outer2, from the sums of its x and y square ranges;
// -1 when the samples have to be counted.
int32_t WholePixelRange(double low, double high, double inner2, double outer2);
// cos and sin turn a sample back by the shape's rotation.
int32_t EllipseCoverage(double cos, double sin, double dx, double dy, double rx, double ry);
// An inner radius of 0 makes it the whole ellipse.
int32_t EllipticRingCoverage(double outerRx, double outerRy, double cos, double sin, double dx, double dy,
                             double innerRx, double innerRy);

// n covered samples of 64 as a coverage, n * 255 / 64.
int32_t SampleCountToCoverage(int32_t n);

// One sample of a turned elliptic ring (or, without inner radii, a whole
// ellipse) as the sample loops decide it: turned back by cos and sin, in the
// hole when inside the inner ellipse, else counted when inside the outer.
struct SRingSampler {
    double cosine = 1.0, sine = 0.0;
    double iox = 0.0, ioy = 0.0, iix = 0.0, iiy = 0.0;
    bool hasInner = false;

    SRingSampler(double outerRx, double outerRy, double cos, double sin, double innerRx, double innerRy);
    bool In(double x, double y) const {
        const double xr = x * cosine - y * sine;
        const double yr = x * sine + y * cosine;
        if (hasInner) {
            const double u = xr * iix, v = yr * iiy;
            if (v * v + u * u < 1.0) return false;
        }
        const double u = xr * iox, v = yr * ioy;
        return v * v + u * u <= 1.0;
    }
};

// The sampled ellipse u^2 + v^2 as the quadratic form a x^2 + 2 b x y + c y^2
// of the offset, taken exactly from the sampler's inverse radii, cos and sin.
// What the loops compute and what these members compute both stay within a
// relative margin of the exact form, so a value beyond that margin settles
// the side of every sample it bounds; on the margin the sample is counted.
// Unusable (too eccentric for the margin, or not finite): count everything.
struct SEllipseForm {
    double a = 0.0, b = 0.0, c = 0.0;
    // inverse rx^2 + inverse ry^2: bounds a, c and 2 |b|.
    double scale = 0.0;
    double margin = 1.0;
    // b / a and b / c: where the form is least along a row or a column.
    double bOverA = 0.0, bOverC = 0.0;
    bool usable = false;

    void Make(double inverseRx, double inverseRy, double cos, double sin);
    double At(double x, double y) const { return a * x * x + 2.0 * b * x * y + c * y * y; }
    bool SurelyIn(double q) const { return q * (1.0 + margin) < 1.0; }
    bool SurelyOut(double q) const { return q * (1.0 - margin) > 1.0; }
    // The sign of the form's slope along x at (x, y); 0 when too close to call.
    int32_t SlopeSign(double x, double y) const;
    // The form's largest and smallest value over the rectangle.
    double MaxOver(double x0, double x1, double y0, double y1) const;
    double MinOver(double x0, double x1, double y0, double y1) const;
};

// The coverage of the pixel at offset (dx, dy) as the sample loops give it.
int32_t SampledCoverage(const SRingSampler& sampler, double dx, double dy);
// The same with the sampler's forms made once (outer, and inner when the
// sampler has one) for many pixels.
int32_t SampledCoverage(const SRingSampler& sampler, const SEllipseForm& outer, const SEllipseForm& inner, double dx,
                        double dy);

// A second shape that limits the coverage of a filled circle or polygon.
struct SClipShape {
    static constexpr int32_t kRing = 1;
    static constexpr int32_t kEllipse = 2;
    int32_t kind = 0;
    double cx = 0.0, cy = 0.0;
    double innerRx = 0.0, innerRy = 0.0;
    double outerRx = 0.0, outerRy = 0.0;
    double cosine = 1.0, sine = 0.0;
    // -1 when the pixel is outside (or the kind covers nothing).
    int32_t Coverage(int32_t x, int32_t y) const;

private:
    // The sampler and its forms, worked out again only when the fields they
    // come from change: a clip limits every pixel of its shape.
    mutable SRingSampler m_sampler{1.0, 1.0, 1.0, 0.0, 0.0, 0.0};
    mutable SEllipseForm m_outer, m_inner;
    mutable double m_madeOf[6] = {};
    mutable int32_t m_madeKind = 0;
};
SClipShape MakeEllipseClip(double outerRx, double outerRy, double cos, double sin, double cx, double cy);

// One cell per surface pixel: -1 untouched, else the largest coverage put
// there since the map was made, so that overlapping pieces of one shape
// never add up.
class CCoverageMap {
public:
    // All cells -1; false (and empty) below 1 x 1 or when the storage cannot
    // be had. Storage of the same size is kept from the last shape and reset
    // only where that wrote.
    bool Create(int32_t width, int32_t height);
    // Empty; the storage is kept for the next Create.
    void Clear();
    // Empty, storage released.
    void Release();
    // False off the map; the value is clamped to 0..255 and kept when larger.
    bool Put(int32_t x, int32_t y, int32_t value);
    // Put over count cells from (x, y) rightward.
    void PutRun(int32_t x, int32_t y, int32_t count, int32_t value);
    // Write the touched cells onto the surface: colour x coverage / 255;
    // alpha x coverage / 255; full colour with alpha x coverage / 255 (the
    // colour alone without alpha map). False for an empty map or surface.
    bool ApplyPixel(int32_t r, int32_t g, int32_t b, ISurface* surface) const;
    bool ApplyAlpha(int32_t a, ISurface* surface) const;
    bool ApplyPixelAlpha(int32_t r, int32_t g, int32_t b, int32_t a, ISurface* surface) const;

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    const SDirtyBounds& Bounds() const { return m_bounds; }
    // -1 off the map.
    int32_t Cell(int32_t x, int32_t y) const;

private:
    enum class EApply { Pixel, Alpha, PixelAlpha };
    bool Apply(EApply kind, int32_t r, int32_t g, int32_t b, int32_t a, ISurface* surface) const;
    // Marks the blocks holding cells first..last of row y.
    void MarkBlocks(int32_t y, int32_t first, int32_t last);
    // Calls visit(first, end) for each marked block of row y, clipped to
    // [from, to), left to right.
    template <typename Visit>
    void EachBlock(int32_t y, int32_t from, int32_t to, Visit&& visit) const;

    std::vector<int32_t> m_cells;
    // One bit per block of 16 cells of a row (a cache line of them) that may
    // hold a value: the apply and the reset read only these, so a thin shape
    // costs what it covers, not its bounding box.
    static constexpr int32_t kBlockShift = 4;
    std::vector<uint64_t> m_blocks;
    size_t m_blockWords = 0;
    int32_t m_storageWidth = 0;
    int32_t m_storageHeight = 0;
    // What shapes wrote since the storage was last reset.
    SDirtyBounds m_written;
    int32_t m_width = 0;
    int32_t m_height = 0;
    SDirtyBounds m_bounds;
};

// A point in doubles.
struct SPointD {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const SPointD& other) const { return x == other.x && y == other.y; }
};

// The vertices of one polygon in order.
class CPointList {
public:
    int32_t Count() const { return static_cast<int32_t>(xs.size()); }
    SPointD At(int32_t i) const { return {xs[static_cast<size_t>(i)], ys[static_cast<size_t>(i)]}; }
    // The pixel centre (x + 0.5, y + 0.5).
    void AddPoint(int64_t x, int64_t y, bool skipDuplicate);
    void AddPointExact(double x, double y, bool skipDuplicate);
    void AddSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // An edge with its ends cut back toward each other by up to 4 pixels.
    void AddEdge(const common::CPoint& p1, const common::CPoint& p2, bool cutStart, bool cutEnd);
    // Corners top-left, top-right, bottom-right, bottom-left.
    void AddRect(int32_t x, int32_t y, int32_t w, int32_t h, bool rounded);
    void UpdateBounds();
    common::CRect GetClippedBounds(int32_t width, int32_t height);
    // Two consecutive corners of a 4-corner body: 1 upper, 2 lower, 3 left,
    // 4 right side.
    bool PickSide(int32_t kind, SPointD& s0, SPointD& s1) const;

    // The body of a line of the width from (x0, y0) to (x1, y1) with cap
    // styles 0 flat, 1 half the width past the end, 2 the width past it, 3
    // flat (the disc is the drawer's): an axis-parallel one snapped to whole
    // pixels, a diagonal one with exact corners.
    bool BuildThickSegment(int32_t width, int32_t startCap, int32_t endCap, double x0, double y0, double x1,
                           double y1);
    bool BuildHorizontalBody(int32_t width, int32_t startCap, int32_t endCap, double x0, double y0, double x1);
    bool BuildVerticalBody(int32_t width, int32_t startCap, int32_t endCap, double x0, double y0, double y1);
    bool BuildDiagonalBody(int32_t width, int32_t startCap, int32_t endCap, double x0, double y0, double x1,
                           double y1);

    std::vector<double> xs;
    std::vector<double> ys;
    SDirtyBounds bounds;
};

double CapExtension(int32_t width, int32_t cap);
double TotalCapExtension(int32_t width, int32_t startCap, int32_t endCap);
// Pairs of ints; an odd last value is ignored.
std::vector<common::CPoint> MakePointList(const std::vector<int32_t>& values);
// Every edge cut at both ends (more than 2 points, rounded), else the
// points themselves.
void AddPolygonEdges(CPointList& list, const std::vector<common::CPoint>& points, bool rounded);
// Turns the vertices about the centre of the list's integer bounds.
void SetRotationDegrees(CPointList& list, int64_t degrees);

// The narrow drawing target the rasteriser writes through.
class IShapeTarget {
public:
    virtual ~IShapeTarget() = default;
    virtual bool HasSprite() const = 0;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual bool HasAlphaMap() const = 0;
    virtual bool PutPixel(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) = 0;
    virtual bool PutAlpha(int32_t x, int32_t y, int32_t a) = 0;
    virtual bool PutPixelWithAlpha(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t a) = 0;
    // count pixels from (x, y) rightward, each written as the writer above
    // would write it; a target that can write a row at once overrides them.
    virtual void PutPixelRun(int32_t x, int32_t y, int32_t count, int32_t r, int32_t g, int32_t b);
    virtual void PutAlphaRun(int32_t x, int32_t y, int32_t count, int32_t a);
    virtual void PutPixelWithAlphaRun(int32_t x, int32_t y, int32_t count, int32_t r, int32_t g, int32_t b,
                                      int32_t a);
    // count pixels from (x, y) rightward, pixel i with alphas[i], each as
    // PutPixelWithAlpha would write it.
    virtual void PutPixelWithAlphaSpan(int32_t x, int32_t y, int32_t count, int32_t r, int32_t g, int32_t b,
                                       const int32_t* alphas);
    virtual bool DrawThinLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int32_t g, int32_t b) = 0;
    virtual bool DrawThinLineAlpha(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t a) = 0;
    virtual bool CreateCoverageMap() = 0;
    virtual CCoverageMap& GetCoverageMap() = 0;
    virtual bool ApplyCoverage(int32_t mode, int32_t r, int32_t g, int32_t b, int32_t a) = 0;
    virtual void ExtendDirtyBoundsPoint(int32_t x, int32_t y) = 0;
};

// The callback of a colour mode (1 to 4) writing to the target; an empty
// callable for other modes.
PixelCallback MakeColourModeCallback(int32_t mode, IShapeTarget* surface, int32_t r, int32_t g, int32_t b,
                                     int32_t a);

// ---- the shapes' records
struct SLineParams {
    IShapeTarget* surface = nullptr;
    int32_t r = 0, g = 0, b = 0, a = 0;
    int32_t width = 0;
    int32_t startCap = 0;
    int32_t endCap = 0;
    const SClipShape* clip = nullptr;
};

struct SPolylineParams {
    IShapeTarget* surface = nullptr;
    int32_t r = 0, g = 0, b = 0, a = 0;
    int32_t width = 0;
    int32_t startCap = 0;
    int32_t endCap = 0;
    bool roundedJoins = false;
};

struct SPolygonRasterState {
    IShapeTarget* surface = nullptr;
    int32_t r = 0, g = 0, b = 0, a = 0;
    CPointList points;
    std::vector<int32_t> coverageRow;
    int32_t spanStart = 0;
    int32_t spanEnd = 0;
    const SClipShape* clip = nullptr;
};
SPolygonRasterState InitPolygonRasterState(IShapeTarget* surface);

struct SCircleOutlineParams {
    IShapeTarget* surface = nullptr;
    double cx = 0.0, cy = 0.0, radius = 0.0;
    int32_t r = 0, g = 0, b = 0, a = 0;
    int32_t width = 0;
};

struct SEllipseOutlineParams {
    IShapeTarget* surface = nullptr;
    double cx = 0.0, cy = 0.0, rx = 0.0, ry = 0.0;
    int32_t r = 0, g = 0, b = 0, a = 0;
    int32_t width = 0;
    int32_t rotation = 0;
};

struct SCircleFillParams {
    IShapeTarget* surface = nullptr;
    double cx = 0.0, cy = 0.0, radius = 0.0;
    int32_t r = 0, g = 0, b = 0, a = 0;
    const SClipShape* clip = nullptr;
};

struct SEllipseFillParams {
    IShapeTarget* surface = nullptr;
    double cx = 0.0, cy = 0.0, rx = 0.0, ry = 0.0;
    int32_t r = 0, g = 0, b = 0, a = 0;
    int32_t rotation = 0;
};

// The points of an arc's ellipse inside its angle window, by quadrant, with
// the points nearest to the window's two ends.
struct SArcState {
    static constexpr int32_t kArc = 1;
    static constexpr int32_t kPie = 2;
    static constexpr int32_t kNoDistance = 8192;

    std::vector<CPointList> lists;
    int32_t kind = 0;
    double cx = 0.0, cy = 0.0;
    int32_t startUnits = -1, endUnits = -1;
    int32_t startRow = -1, startIndex = -1, startDistance = kNoDistance;
    int32_t endRow = -1, endIndex = -1, endDistance = kNoDistance;

    void SetAngles(int64_t start, int64_t sweep);
    void GenerateEllipsePoints(double cx, double cy, double rx, double ry);
    void AddPoint(int32_t row, double x, double y);
    void Rotate(double radians);
    bool IsInWindow(double x, double y) const;
    bool StartPoint(SPointD& out) const;
    bool EndPoint(SPointD& out) const;
};

struct SArcParams {
    IShapeTarget* surface = nullptr;
    double cx = 0.0, cy = 0.0, rx = 0.0, ry = 0.0;
    int32_t start = 0, sweep = 0;
    int32_t r = 0, g = 0, b = 0, a = 0;
    int32_t width = 0;
    bool rounded = false;
    int32_t rotation = 0;
};

struct SPieParams {
    IShapeTarget* surface = nullptr;
    double cx = 0.0, cy = 0.0, rx = 0.0, ry = 0.0;
    int32_t start = 0, sweep = 0;
    int32_t r = 0, g = 0, b = 0, a = 0;
    int32_t width = 0;
    int32_t rotation = 0;
};

// The pie fill's record with its arc state.
struct SPieRasterState {
    SPieParams params;
    SArcState state;
};
SPieRasterState InitPieRasterState(IShapeTarget* surface);

// The rasteriser's routines that the sprite surface's shape operations
// call; the construction module registers its implementation at start.
class IShapeRasteriser {
public:
    virtual ~IShapeRasteriser() = default;
    virtual bool DrawLine(const SLineParams& params, int32_t mode, SPointD p0, SPointD p1) = 0;
    virtual bool DrawLineCoverage(const SLineParams& params, SPointD p0, SPointD p1) = 0;
    virtual bool DrawPolyline(const SPolylineParams& params, int32_t mode, const CPointList& list) = 0;
    virtual bool FillPolygon(SPolygonRasterState& state, const PixelCallback& callback) = 0;
    virtual bool DrawCircleOutline(const SCircleOutlineParams& params, const PixelCallback& callback) = 0;
    virtual bool DrawEllipseOutline(const SEllipseOutlineParams& params, const PixelCallback& callback) = 0;
    virtual bool FillCircle(const SCircleFillParams& params, const PixelCallback& callback) = 0;
    virtual bool FillEllipse(const SEllipseFillParams& params, const PixelCallback& callback) = 0;
    // Prepares a fresh state and rasterises it.
    virtual bool DrawArc(SArcParams& params, int32_t mode) = 0;
    virtual bool RasterizeArc(const SArcParams& params, int32_t mode, SArcState& state) = 0;
    virtual bool FillPie(SPieRasterState& record, const PixelCallback& callback) = 0;
};

void SetShapeRasteriser(IShapeRasteriser* rasteriser);
// Null until the construction module has registered.
IShapeRasteriser* GetShapeRasteriser();

}  // namespace partsengine
