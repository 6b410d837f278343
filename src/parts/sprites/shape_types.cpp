/*
 * Turns shapes into per-pixel coverage from 0 to 255 and carries it to a surface. Outlines are
 * gathered in point lists and in the arc state, while the coverage functions count an 8 x 8 grid
 * of samples per pixel, skipping the count where bounds settle it. A PixelCallback takes coverage
 * either straight to an IShapeTarget or into a CCoverageMap, which keeps the greatest value per
 * pixel and is then applied to a surface in one pass. The map has to be created before it accepts
 * values. The registered rasteriser and the sampling switch are shared by the whole process.
 */
#include "parts/sprites/shape_types.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <new>

#include "foundation/float_to_int.h"
#include "foundation/surface.h"

namespace partsengine {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
// Angle units split a full turn into 65536 parts, so 90 degrees is 16384 units.
constexpr double kDegreesToUnits = 182.04444444444445;
constexpr double kRadiansToUnits = 10430.378350470453;
constexpr double kRadiansToDegrees = 57.29577951308232;
constexpr int32_t kUnitsPerTurn = 65536;
constexpr int32_t kSamples = 8;
// The samples of a pixel sit at offsets 0, 0.125 and so on up to 0.875 on each axis, which is why
// the last one is reached with 7 * kSampleStep.
constexpr double kSampleStep = 0.125;

// All 64 samples give 255, 32 give 127 and a single one gives 3, the division rounding down.
int32_t CountToCoverage(int32_t n) { return n < 1 ? 0 : n * 255 / 64; }

// Brings degrees into 0..359. C++ remainders keep the sign, so negatives are mirrored: -1 gives
// 359 - 0 = 359 and -360 gives 359 - 359 = 0.
int32_t NormaliseDegrees(int64_t degrees) {
    if (degrees < 0) return static_cast<int32_t>(359 - ((-degrees - 1) % 360));
    return static_cast<int32_t>(degrees % 360);
}

int32_t ClampByte(int32_t v) { return std::clamp(v, 0, 255); }

// c x value / 255 without overflow for hostile values; the writers clamp.
int32_t Scale(int64_t value, int32_t coverage) {
    // The callers here pass 32-bit values, so the 64-bit product has room, and the clamp keeps the
    // cast back in range. A value of 200 at coverage 127 gives 25400 / 255 = 99.
    const int64_t product = value * coverage / 255;
    return static_cast<int32_t>(std::clamp<int64_t>(product, INT32_MIN, INT32_MAX));
}

// Not owned: nothing here deletes the object, so whoever registers it keeps it alive. Null until
// SetShapeRasteriser is called.
std::atomic<IShapeRasteriser*> g_rasteriser{nullptr};

// x + d for the corners of a rectangle; hostile sizes saturate instead of
// overflowing.
int64_t Corner(int32_t base, int32_t extent) { return int64_t{base} + extent - 1; }

}  // namespace

// Bounds include both their ends, so left -3 and right 12 on a width of 10 become 0 and 9, a
// rectangle 10 wide. Empty bounds stay empty through the clipping, and they give a default CRect
// just as bounds wholly outside do.
common::CRect ClipBoundsToSize(const SDirtyBounds& bounds, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return common::CRect();
    const int32_t left = std::max(bounds.left, 0);
    const int32_t top = std::max(bounds.top, 0);
    const int32_t right = std::min(bounds.right, width - 1);
    const int32_t bottom = std::min(bounds.bottom, height - 1);
    if (right < left || bottom < top) return common::CRect();
    return common::CRect(left, top, right - left + 1, bottom - top + 1);
}

double DegreesToRadians(int64_t degrees) { return NormaliseDegrees(degrees) * kDegreesToRadians; }

// The input is normalised first, so the result stays below one turn: 359 degrees is about 65354
// units, while 360 gives 0 again.
int32_t DegreesToAngleUnits(int64_t degrees) {
    double units = NormaliseDegrees(degrees) * kDegreesToUnits;
    while (units < 0.0) units += kUnitsPerTurn;
    while (units > kUnitsPerTurn) units -= kUnitsPerTurn;
    return common::DoubleToInt(units);
}

// atan2 yields a half turn either way, and the negative half is moved up by one turn. With y
// growing downward, a point straight below the centre is at 16384. Both 0 and 65536 can come back,
// since a tiny negative angle plus a turn may round to 65536 itself.
double PixelAngleValue(double x, double y, double cx, double cy) {
    double units = std::atan2(y - cy, x - cx) * kRadiansToUnits;
    while (units < 0.0) units += kUnitsPerTurn;
    while (units > kUnitsPerTurn) units -= kUnitsPerTurn;
    return units;
}

int32_t PixelAngleUnits(double x, double y, double cx, double cy) {
    return common::DoubleToInt(PixelAngleValue(x, y, cx, cy));
}

// The conversion to int comes before the wrap. A point straight above the centre, with y growing
// downward, has -90 degrees and becomes 270.
int32_t PointAngleDegrees(double x, double y, double cx, double cy) {
    return NormaliseDegrees(common::DoubleToInt(std::atan2(y - cy, x - cx) * kRadiansToDegrees));
}

// Both ends belong to the window, and a negative end means that no window is set. When end is
// below start the window runs through 0: from 60000 to 5000 it takes 62000 and 3000 but not 30000.
bool IsInAngleWindow(int32_t units, int32_t start, int32_t end) {
    if (start < 0 || end < 0) return false;
    if (end >= start) return start <= units && units <= end;
    return units >= start || units <= end;
}

// Gives the least and greatest square among the eight samples d, d + 0.125 and so on up to d +
// 0.875. Both are squares of sample positions, not of points between them.
void SampleSquareRange(double d, double& low, double& high) {
    // Squares grow with the distance from 0, so the end samples and the two
    // on either side of 0 bound every sample's.
    const double first = d, last = d + 7 * kSampleStep;
    high = std::max(first * first, last * last);
    // With the samples all on one side of 0, the two end samples hold the least square as well.
    if (first >= 0.0 || last <= 0.0) {
        low = std::min(first * first, last * last);
        return;
    }
    // For d = -0.3 this is floor(2.4) = 2, so the samples next to 0 are -0.05 and 0.075, and low
    // is 0.0025 rather than 0. The limit of 7 keeps both within the pixel.
    const int32_t below = std::clamp(int32_t(std::floor(-d * 8.0)), 0, 7);
    const double a = d + below * kSampleStep, b = d + std::min(below + 1, 7) * kSampleStep;
    low = std::min(a * a, b * b);
}

// 255 and 0 are final answers, and -1 means undecided. Callers therefore test for >= 0, as 0 is a
// valid result. The comparisons include the radii themselves, as the sample loops do.
int32_t WholePixelRange(double low, double high, double inner2, double outer2) {
    if (inner2 <= low && high <= outer2) return 255;
    if (high < inner2 || low > outer2) return 0;
    return -1;
}

namespace {

// The whole-pixel test of one pixel, its squares summed as the loops sum
// them.
int32_t WholePixelRing(double dx, double dy, double inner2, double outer2) {
    double xLow, xHigh, yLow, yHigh;
    SampleSquareRange(dx, xLow, xHigh);
    SampleSquareRange(dy, yLow, yHigh);
    // The x and y offsets of the grid vary independently, so the two lows meet in one sample and
    // the two highs in another. The sums are thus the nearest and farthest squared distances.
    return WholePixelRange(xLow + yLow, xHigh + yHigh, inner2, outer2);
}

std::atomic<bool> g_literalSampling{false};

}  // namespace

// When set, the whole-pixel shortcuts are skipped and the samples of each pixel are counted.
// Relaxed order is enough, because the flag publishes no other data.
void SetLiteralSampling(bool literal) { g_literalSampling.store(literal, std::memory_order_relaxed); }

bool LiteralSampling() { return g_literalSampling.load(std::memory_order_relaxed); }

// dx and dy lead from the centre to the pixel's first sample, and the radii come in squared. For
// dx 3, dy 4, inner2 0 and outer2 100 the squared distances run from 25 to about 38.8, so 255 is
// returned without counting.
int32_t RingCoverage(double dx, double dy, double inner2, double outer2) {
    if (!LiteralSampling()) {
        const int32_t whole = WholePixelRing(dx, dy, inner2, outer2);
        if (whole >= 0) return whole;
    }
    int32_t n = 0;
    for (int32_t j = 0; j < kSamples; ++j) {
        const double y = dy + j * kSampleStep;
        for (int32_t i = 0; i < kSamples; ++i) {
            const double x = dx + i * kSampleStep;
            const double d2 = x * x + y * y;
            if (inner2 <= d2 && d2 <= outer2) ++n;
        }
    }
    return CountToCoverage(n);
}

int32_t DiscCoverage(double dx, double dy, double r2) {
    if (!LiteralSampling()) {
        // No squared distance lies below -1, so the inner bound drops out and the ring test
        // becomes a disc test.
        const int32_t whole = WholePixelRing(dx, dy, -1.0, r2);
        if (whole >= 0) return whole;
    }
    int32_t n = 0;
    for (int32_t j = 0; j < kSamples; ++j) {
        const double y = dy + j * kSampleStep;
        for (int32_t i = 0; i < kSamples; ++i) {
            const double x = dx + i * kSampleStep;
            if (x * x + y * y <= r2) ++n;
        }
    }
    return CountToCoverage(n);
}

// Gives callers that count samples themselves the same rounding as the functions here.
int32_t SampleCountToCoverage(int32_t n) { return CountToCoverage(n); }

// Keeps reciprocals of the radii. Both inner radii must be positive for a hole to exist; otherwise
// their reciprocals stay 0 and hasInner has to be tested before they are used. An outer radius of
// 0 gives an infinite reciprocal, which SEllipseForm::Make turns into an unusable form, so that
// the samples are counted.
SRingSampler::SRingSampler(double outerRx, double outerRy, double cos, double sin, double innerRx, double innerRy)
    : cosine(cos), sine(sin), iox(1.0 / outerRx), ioy(1.0 / outerRy), hasInner(innerRx > 0.0 && innerRy > 0.0) {
    iix = hasInner ? 1.0 / innerRx : 0.0;
    iiy = hasInner ? 1.0 / innerRy : 0.0;
}

// Writes the turned ellipse as a*x^2 + 2*b*x*y + c*y^2, which is 1 on its edge, less inside and
// more outside. Radii 4 and 2 without rotation give a = 1/16, b = 0 and c = 1/4, so the point (4,
// 0) gives 16/16 = 1.
void SEllipseForm::Make(double inverseRx, double inverseRy, double cos, double sin) {
    const double x2 = inverseRx * inverseRx, y2 = inverseRy * inverseRy;
    a = x2 * cos * cos + y2 * sin * sin;
    b = (y2 - x2) * sin * cos;
    c = x2 * sin * sin + y2 * cos * cos;
    scale = x2 + y2;
    // Every value computed of the form, here or by the loops, is within
    // about 1e-14 x scale x (|x| + |y|)^2 of the exact one, and the exact
    // one is at least min(x2, y2) x (x^2 + y^2): a relative margin of 1e-12
    // x scale / min(x2, y2) holds it a hundred times over.
    const double least = std::min(x2, y2) * (cos * cos + sin * sin);
    margin = least > 0.0 ? 1e-12 * scale / least : 1.0;
    // These quotients place the minimum along a side for MinOver. They are taken before a and c
    // are checked; an infinity or NaN is caught by the tests for usable.
    bOverA = b / a;
    bOverC = b / c;
    // The margin limit also turns away very thin ellipses. Without rotation, scale / least is the
    // squared ratio of the radii plus 1, so a ratio beyond about 1000 makes the form unusable and
    // leaves the pixel to the sample count.
    usable = std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(scale) && least > 0.0 &&
             std::isfinite(margin) && margin <= 1e-6 && a > 0.0 && c > 0.0 && std::isfinite(bOverA) &&
             std::isfinite(bOverC);
}

// The sign of the form's slope along x at a point, from half the derivative. A result of 0 means
// too close to tell within rounding, not that the slope is exactly flat.
int32_t SEllipseForm::SlopeSign(double x, double y) const {
    const double d = a * x + b * y;
    const double tolerance = 1e-12 * scale * (std::fabs(x) + std::fabs(y));
    if (d > tolerance) return 1;
    if (d < -tolerance) return -1;
    return 0;
}

double SEllipseForm::MaxOver(double x0, double x1, double y0, double y1) const {
    // A convex form peaks at a corner.
    return std::max(std::max(At(x0, y0), At(x1, y0)), std::max(At(x0, y1), At(x1, y1)));
}

double SEllipseForm::MinOver(double x0, double x1, double y0, double y1) const {
    // The form is 0 at the centre and positive elsewhere, so no side can go lower.
    if (x0 <= 0.0 && 0.0 <= x1 && y0 <= 0.0 && 0.0 <= y1) return 0.0;
    // Without the centre inside, the least value lies on a side: at the
    // side's own minimum, held to the side.
    // The place of each side's minimum is rounded either way; the value
    // there exceeds the true least by the square of that rounding, far
    // inside the margin.
    double least = At(std::clamp(-bOverA * y0, x0, x1), y0);
    least = std::min(least, At(std::clamp(-bOverA * y1, x0, x1), y1));
    least = std::min(least, At(x0, std::clamp(-bOverC * x0, y0, y1)));
    return std::min(least, At(x1, std::clamp(-bOverC * x1, y0, y1)));
}

namespace {

// The sampler's forms: the outer ellipse's, and the inner's when it has
// one.
void MakeForms(const SRingSampler& sampler, SEllipseForm& outer, SEllipseForm& inner) {
    outer.Make(sampler.iox, sampler.ioy, sampler.cosine, sampler.sine);
    // Without an inner ellipse the form passed in is left as it was. In SClipShape's cache that
    // may be an earlier ring's, so hasInner is tested before the inner form is read.
    if (sampler.hasInner) inner.Make(sampler.iix, sampler.iiy, sampler.cosine, sampler.sine);
}

// 255 or 0 when the pixel's samples all lie in the ring (or all out), -1
// when they have to be counted.
int32_t WholeEllipsePixel(const SRingSampler& sampler, const SEllipseForm& outer, const SEllipseForm& inner, double dx,
                          double dy) {
    // An unusable form can prove nothing, so the samples decide.
    if (!outer.usable) return -1;
    if (sampler.hasInner && !inner.usable) return -1;
    // The samples' offsets as the loops compute them lie within these.
    const double x1 = dx + 7 * kSampleStep, y1 = dy + 7 * kSampleStep;
    // The bounds hold for the full rectangle spanned by the samples, which is more than the
    // samples need. A pixel may therefore come back undecided although its samples agree; this
    // costs a count but does not change the result.
    if (outer.SurelyOut(outer.MinOver(dx, x1, dy, y1))) return 0;
    // The pixel lies wholly in the hole.
    if (sampler.hasInner && inner.SurelyIn(inner.MaxOver(dx, x1, dy, y1))) return 0;
    if (outer.SurelyIn(outer.MaxOver(dx, x1, dy, y1)) &&
        (!sampler.hasInner || inner.SurelyOut(inner.MinOver(dx, x1, dy, y1))))
        return 255;
    return -1;
}

// The plain count of the 64 samples, used where the forms leave a pixel undecided and for each
// pixel under literal sampling.
int32_t CountedCoverage(const SRingSampler& sampler, double dx, double dy) {
    int32_t n = 0;
    for (int32_t j = 0; j < kSamples; ++j) {
        const double y = dy + j * kSampleStep;
        for (int32_t i = 0; i < kSamples; ++i)
            if (sampler.In(dx + i * kSampleStep, y)) ++n;
    }
    return CountToCoverage(n);
}

}  // namespace

// Builds the forms anew on each call. A loop over many pixels of one ellipse is better served by
// the overload that takes them ready made.
int32_t SampledCoverage(const SRingSampler& sampler, double dx, double dy) {
    if (!LiteralSampling()) {
        SEllipseForm outer, inner;
        MakeForms(sampler, outer, inner);
        const int32_t whole = WholeEllipsePixel(sampler, outer, inner, dx, dy);
        if (whole >= 0) return whole;
    }
    return CountedCoverage(sampler, dx, dy);
}

// The forms have to come from this same sampler, or the shortcut and the count would judge
// different ellipses.
int32_t SampledCoverage(const SRingSampler& sampler, const SEllipseForm& outer, const SEllipseForm& inner, double dx,
                        double dy) {
    if (!LiteralSampling()) {
        const int32_t whole = WholeEllipsePixel(sampler, outer, inner, dx, dy);
        if (whole >= 0) return whole;
    }
    return CountedCoverage(sampler, dx, dy);
}

int32_t EllipseCoverage(double cos, double sin, double dx, double dy, double rx, double ry) {
    // Inner radii of 0 switch the hole off, which leaves a filled ellipse.
    return SampledCoverage(SRingSampler(rx, ry, cos, sin, 0.0, 0.0), dx, dy);
}

int32_t EllipticRingCoverage(double outerRx, double outerRy, double cos, double sin, double dx, double dy,
                             double innerRx, double innerRy) {
    return SampledCoverage(SRingSampler(outerRx, outerRy, cos, sin, innerRx, innerRy), dx, dy);
}

// Returns -1 for a pixel outside the shape or for another kind of shape, otherwise 1 to 255, and
// never 0. Although const, it rewrites the cached sampler and forms, so calls on one object must
// not overlap between threads.
int32_t SClipShape::Coverage(int32_t x, int32_t y) const {
    if (kind != kRing && kind != kEllipse) return -1;
    // A ring's sampler as EllipticRingCoverage makes it, an ellipse's as
    // EllipseCoverage does (no inner radii).
    const double madeOf[6] = {outerRx, outerRy, cosine, sine, kind == kRing ? innerRx : 0.0,
                              kind == kRing ? innerRy : 0.0};
    // The cache is keyed on the kind and the six values compared exactly. The centre is left out,
    // as it only shifts the offsets passed below; moving a shape keeps its forms.
    if (m_madeKind != kind || !std::equal(std::begin(madeOf), std::end(madeOf), std::begin(m_madeOf))) {
        m_sampler = SRingSampler(madeOf[0], madeOf[1], madeOf[2], madeOf[3], madeOf[4], madeOf[5]);
        MakeForms(m_sampler, m_outer, m_inner);
        std::copy(std::begin(madeOf), std::end(madeOf), std::begin(m_madeOf));
        m_madeKind = kind;
    }
    const int32_t c = SampledCoverage(m_sampler, m_outer, m_inner, x - cx, y - cy);
    return c < 1 ? -1 : c;
}

// The inner radii keep their defaults, which Coverage does not read for an ellipse.
SClipShape MakeEllipseClip(double outerRx, double outerRy, double cos, double sin, double cx, double cy) {
    SClipShape clip;
    clip.kind = SClipShape::kEllipse;
    clip.cx = cx;
    clip.cy = cy;
    clip.outerRx = outerRx;
    clip.outerRy = outerRy;
    clip.cosine = cos;
    clip.sine = sin;
    return clip;
}

// ---- coverage map

void CCoverageMap::MarkBlocks(int32_t y, int32_t first, int32_t last) {
    // Each row has its own m_blockWords words with one bit per block of 1 << kBlockShift cells.
    // Block 70, for instance, is bit 6 of the row's word 1. Both first and last are included.
    uint64_t* row = m_blocks.data() + size_t(y) * m_blockWords;
    const int32_t b0 = first >> kBlockShift, b1 = last >> kBlockShift;
    for (int32_t b = b0; b <= b1; ++b) row[size_t(b) >> 6] |= uint64_t{1} << (b & 63);
}

template <typename Visit>
void CCoverageMap::EachBlock(int32_t y, int32_t from, int32_t to, Visit&& visit) const {
    // Visits the row's marked blocks from left to right, cut to from <= x < to. Inside a visited
    // block there may still be untouched cells, which the visitor has to skip if they matter.
    const uint64_t* row = m_blocks.data() + size_t(y) * m_blockWords;
    for (size_t w = size_t(from >> kBlockShift) >> 6; w < m_blockWords; ++w) {
        // bits & (bits - 1) drops the lowest set bit, so the loop runs once per marked block and
        // passes over empty words at once.
        for (uint64_t bits = row[w]; bits != 0; bits &= bits - 1) {
            const int64_t block = int64_t(w * 64) + std::countr_zero(bits);
            const int64_t first = std::max<int64_t>(block << kBlockShift, from);
            const int64_t end = std::min<int64_t>((block + 1) << kBlockShift, to);
            // Blocks come in rising order, so nothing after this one can lie in range. Blocks
            // wholly before from share its first word and are dropped by the next test.
            if (first >= to) return;
            if (first < end) visit(int32_t(first), int32_t(end));
        }
    }
}

bool CCoverageMap::Create(int32_t width, int32_t height) {
    // Clearing first folds the last shape's bounds into m_written, which the reset below depends
    // on. It also leaves the map with size 0 on each return of false.
    Clear();
    if (width < 1 || height < 1) return false;
    if (width == m_storageWidth && height == m_storageHeight) {
        // The marked blocks of the rows the shapes since the last reset
        // wrote are all that is not untouched.
        const common::CRect rect = ClipBoundsToSize(m_written, width, height);
        for (int32_t y = rect.pos.y; y < rect.pos.y + rect.size.height; ++y) {
            int32_t* cells = m_cells.data() + size_t(y) * size_t(width);
            // The cells go back to -1 before the row's bits are cleared, because the bits are what
            // finds them. The whole row is walked, since all of its bits are dropped.
            EachBlock(y, 0, width, [cells](int32_t first, int32_t end) { std::fill(cells + first, cells + end, -1); });
            std::fill_n(m_blocks.begin() + std::ptrdiff_t(size_t(y) * m_blockWords), m_blockWords, 0);
        }
    } else {
        try {
            // The old storage is freed before the new is requested, so the two are not held
            // together. The recorded size is zeroed before the allocations, so a failure cannot
            // leave it matching storage that is gone.
            std::vector<int32_t>().swap(m_cells);
            std::vector<uint64_t>().swap(m_blocks);
            m_storageWidth = m_storageHeight = 0;
            m_cells.assign(size_t(width) * size_t(height), -1);
            // Rounds the width up to whole blocks. The added word covers a partly filled one, and
            // exactly 64 blocks get 2 words.
            m_blockWords = ((size_t(width) + (size_t{1} << kBlockShift) - 1) >> kBlockShift) / 64 + 1;
            m_blocks.assign(m_blockWords * size_t(height), 0);
        } catch (const std::bad_alloc&) {
            // The cells may have been allocated before the block words failed.
            std::vector<int32_t>().swap(m_cells);
            return false;
        }
        m_storageWidth = width;
        m_storageHeight = height;
    }
    // All cells are -1 again, so nothing is left over for the next reset.
    m_written = SDirtyBounds();
    m_width = width;
    m_height = height;
    return true;
}

// Hides the cells without touching them: with a size of 0, Put and PutRun write nothing, Cell
// answers -1 and Apply returns false.
void CCoverageMap::Clear() {
    // The storage stays for the next shape of the same size; only the
    // bounds written are remembered for the reset.
    if (m_bounds.right >= m_bounds.left) {
        ExtendBounds(m_written, m_bounds.left, m_bounds.top);
        ExtendBounds(m_written, m_bounds.right, m_bounds.bottom);
    }
    m_width = 0;
    m_height = 0;
    m_bounds = SDirtyBounds();
}

void CCoverageMap::Release() {
    Clear();
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<int32_t>().swap(m_cells);
    std::vector<uint64_t>().swap(m_blocks);
    m_blockWords = 0;
    m_storageWidth = m_storageHeight = 0;
    m_written = SDirtyBounds();
}

// Keeps the greatest coverage, so overlapping parts of a shape do not add up: 100 followed by 60
// stays 100. Untouched cells hold -1, so even a coverage of 0 marks a cell as written. False means
// only that the position is outside; a value too low to change the cell still returns true.
bool CCoverageMap::Put(int32_t x, int32_t y, int32_t value) {
    if (x < 0 || x >= m_width || y < 0 || y >= m_height) return false;
    const int32_t v = ClampByte(value);
    int32_t& cell = m_cells[size_t(x) + size_t(y) * size_t(m_width)];
    if (v > cell) {
        // A cell that already holds a value had its block marked when it was first written.
        if (cell < 0) MarkBlocks(y, x, x);
        cell = v;
        ExtendBounds(m_bounds, x, y);
    }
    return true;
}

void CCoverageMap::PutRun(int32_t x, int32_t y, int32_t count, int32_t value) {
    if (y < 0 || y >= m_height || count <= 0) return;
    const int32_t first = std::max(x, 0);
    // The sum is taken in 64 bits, as x + count can pass the int range.
    const int32_t end = int32_t(std::min<int64_t>(int64_t{x} + count, m_width));
    const int32_t v = ClampByte(value);
    int32_t* cells = m_cells.data() + size_t(y) * size_t(m_width);
    // These narrow to the first and last cells raised, and right stays -1 when there are none.
    int32_t left = end, right = -1;
    for (int32_t i = first; i < end; ++i) {
        if (v <= cells[i]) continue;
        cells[i] = v;
        left = std::min(left, i);
        right = i;
    }
    if (right < 0) return;
    // The cells between left and right that were skipped already held at least v, hence were
    // touched before, so marking the full range adds no block without written cells.
    MarkBlocks(y, left, right);
    ExtendBounds(m_bounds, left, y);
    ExtendBounds(m_bounds, right, y);
}

// -1 stands both for a position outside the map and for a cell not yet written.
int32_t CCoverageMap::Cell(int32_t x, int32_t y) const {
    if (x < 0 || x >= m_width || y < 0 || y >= m_height) return -1;
    return m_cells[size_t(x) + size_t(y) * size_t(m_width)];
}

// Overwrites pixels instead of blending with what the surface holds. Bytes 0 to 2 of a pixel take
// r, g and b, and byte 3 takes the alpha.
bool CCoverageMap::Apply(EApply kind, int32_t r, int32_t g, int32_t b, int32_t a, ISurface* surface) const {
    if (m_width < 1 || !surface) return false;
    // Without an alpha channel there is nothing to write, which counts as success. Colour with
    // alpha falls back to colour alone, and its coverage then darkens the colour instead.
    if (kind == EApply::Alpha && !surface->HasAlpha()) return true;
    if (kind == EApply::PixelAlpha && !surface->HasAlpha()) kind = EApply::Pixel;
    r = ClampByte(r);
    g = ClampByte(g);
    b = ClampByte(b);
    a = ClampByte(a);
    const common::CRect rect = ClipBoundsToSize(m_bounds, m_width, m_height);
    // The map has the surface's nominal size, which a canvas can make larger
    // than its pixels.
    const int32_t right = std::min(rect.pos.x + rect.size.width, surface->GetWidth());
    const int32_t bottom = std::min(rect.pos.y + rect.size.height, surface->GetHeight());
    for (int32_t y = rect.pos.y; y < bottom; ++y) {
        uint8_t* row = surface->GetPixelAddress(rect.pos.x, y);
        if (!row) continue;
        const int32_t* cells = &m_cells[size_t(y) * size_t(m_width)];
        EachBlock(y, rect.pos.x, right, [&](int32_t first, int32_t end) {
            // row already points at rect.pos.x, so the offset is counted from there.
            uint8_t* p = row + size_t(first - rect.pos.x) * 4;
            for (int32_t x = first; x < end; ++x, p += 4) {
                const int32_t c = cells[x];
                // Untouched cells of a marked block leave the surface as it is, while a coverage
                // of 0 is still written.
                if (c < 0) continue;
                switch (kind) {
                    case EApply::Pixel:
                        // Coverage scales the colour toward black: 127 with a red of 200 writes
                        // 99.
                        p[0] = uint8_t(c * r / 255);
                        p[1] = uint8_t(c * g / 255);
                        p[2] = uint8_t(c * b / 255);
                        break;
                    case EApply::Alpha: p[3] = uint8_t(c * a / 255); break;
                    case EApply::PixelAlpha:
                        // The colour goes in at full strength and only the alpha carries the
                        // coverage.
                        p[0] = uint8_t(r);
                        p[1] = uint8_t(g);
                        p[2] = uint8_t(b);
                        p[3] = uint8_t(c * a / 255);
                        break;
                }
            }
        });
    }
    return true;
}

bool CCoverageMap::ApplyPixel(int32_t r, int32_t g, int32_t b, ISurface* surface) const {
    return Apply(EApply::Pixel, r, g, b, 0, surface);
}

bool CCoverageMap::ApplyAlpha(int32_t a, ISurface* surface) const { return Apply(EApply::Alpha, 0, 0, 0, a, surface); }

bool CCoverageMap::ApplyPixelAlpha(int32_t r, int32_t g, int32_t b, int32_t a, ISurface* surface) const {
    return Apply(EApply::PixelAlpha, r, g, b, a, surface);
}

// ---- point lists

void CPointList::AddPointExact(double x, double y, bool skipDuplicate) {
    // Compares with the last point only, and exactly; equal points further apart in the list both
    // stay.
    if (skipDuplicate && !xs.empty() && xs.back() == x && ys.back() == y) return;
    xs.push_back(x);
    ys.push_back(y);
}

// Integer positions name pixels, and the half moves the point to the pixel's centre.
void CPointList::AddPoint(int64_t x, int64_t y, bool skipDuplicate) {
    AddPointExact(double(x) + 0.5, double(y) + 0.5, skipDuplicate);
}

void CPointList::AddSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    AddPoint(x1, y1, true);
    // Added even when it equals the first, so a segment of no length still ends in two points.
    AddPoint(x2, y2, false);
}

void CPointList::AddEdge(const common::CPoint& p1, const common::CPoint& p2, bool cutStart, bool cutEnd) {
    double cut = 0.0;
    if (!cutStart && !cutEnd) {
        AddPoint(p1.x, p1.y, true);
    } else {
        const double dx = double(p2.x) - p1.x;
        const double dy = double(p2.y) - p1.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        // A quarter of the length in whole pixels, at most 4: length 10 cuts 2, length 40 cuts 4,
        // and below 4 nothing is cut.
        cut = length <= 0.0 ? 0.0 : std::min(4.0, std::trunc(length * 0.25));
    }
    // p moved toward q by the cut; uncut it stays on its integer corner.
    const auto moved = [&](const common::CPoint& p, const common::CPoint& q) {
        if (cut <= 0.0) {
            AddPointExact(p.x, p.y, true);
            return;
        }
        const double dx = double(q.x) - p.x;
        const double dy = double(q.y) - p.y;
        const double t = std::atan2(dy, dx);
        // The half pixel follows the direction of the edge, and a difference of 0 takes -0.5. From
        // (0, 0) to (20, 0) the cut is 4, so the start moves to (4.5, -0.5) and the end to about
        // (15.5, -0.5).
        AddPointExact(p.x + cut * std::cos(t) + (dx > 0 ? 0.5 : -0.5), p.y + cut * std::sin(t) + (dy > 0 ? 0.5 : -0.5),
                      true);
    };
    if (cutStart)
        moved(p1, p2);
    else
        AddPoint(p1.x, p1.y, true);
    if (cutEnd)
        moved(p2, p1);
    else
        AddPoint(p2.x, p2.y, true);
}

void AddPolygonEdges(CPointList& list, const std::vector<common::CPoint>& points, bool rounded) {
    const size_t n = points.size();
    if (rounded && n > 2) {
        // The index wraps so that the last edge returns to the first point. Each corner is
        // replaced by the gap between the cut end of one edge and the cut start of the next.
        for (size_t i = 0; i < n; ++i) list.AddEdge(points[i], points[(i + 1) % n], true, true);
        return;
    }
    for (const common::CPoint& p : points) list.AddPoint(p.x, p.y, true);
}

// The far corners are the last pixels inside, so x 10 with w 5 ends at 14. They are added in the
// order top left, top right, bottom right, bottom left, and PickSide relies on neighbours in the
// list sharing a side.
void CPointList::AddRect(int32_t x, int32_t y, int32_t w, int32_t h, bool rounded) {
    const int64_t right = Corner(x, w);
    const int64_t bottom = Corner(y, h);
    if (right != int32_t(right) || bottom != int32_t(bottom)) {
        // Only hostile sizes reach past the int range: their corners are
        // kept as they are, without the cut.
        AddPoint(x, y, true);
        AddPoint(right, y, true);
        AddPoint(right, bottom, true);
        AddPoint(x, bottom, true);
        return;
    }
    AddPolygonEdges(*this,
                    {common::CPoint(x, y), common::CPoint(int32_t(right), y),
                     common::CPoint(int32_t(right), int32_t(bottom)), common::CPoint(x, int32_t(bottom))},
                    rounded);
}

std::vector<common::CPoint> MakePointList(const std::vector<int32_t>& values) {
    std::vector<common::CPoint> points;
    points.reserve(values.size() / 2);
    // An odd value at the end is dropped, so five values make two points. Testing k + 1 avoids the
    // wrap that size() - 1 would have on an empty list.
    for (size_t k = 0; k + 1 < values.size(); k += 2) points.emplace_back(values[k], values[k + 1]);
    return points;
}

// The functions that add points do not touch the bounds, so this has to run after them. An empty
// list leaves the bounds empty.
void CPointList::UpdateBounds() {
    bounds = SDirtyBounds();
    for (size_t i = 0; i < xs.size(); ++i) ExtendBounds(bounds, common::DoubleToInt(xs[i]), common::DoubleToInt(ys[i]));
}

common::CRect CPointList::GetClippedBounds(int32_t width, int32_t height) {
    UpdateBounds();
    return ClipBoundsToSize(bounds, width, height);
}

// Picks one side of a four-point outline by comparing two opposite sides: kind 1 takes the upper,
// 2 the lower, 3 the left and 4 the right, with y growing downward. Kinds 1 and 2 choose between
// v0-v1 and v2-v3, kinds 3 and 4 between v1-v2 and v3-v0; a tie goes to the later pair. On false
// the outputs are untouched.
bool CPointList::PickSide(int32_t kind, SPointD& s0, SPointD& s1) const {
    if (Count() != 4) return false;
    const SPointD v0 = At(0), v1 = At(1), v2 = At(2), v3 = At(3);
    bool first = false;
    switch (kind) {
        case 1: first = std::min(v3.y, v2.y) > std::min(v1.y, v0.y); break;
        case 2: first = std::max(v1.y, v0.y) > std::max(v3.y, v2.y); break;
        case 3: first = std::min(v0.x, v3.x) > std::min(v2.x, v1.x); break;
        case 4: first = std::max(v2.x, v1.x) > std::max(v0.x, v3.x); break;
        default: return false;
    }
    if (kind <= 2) {
        s0 = first ? v0 : v2;
        s1 = first ? v1 : v3;
    } else {
        s0 = first ? v1 : v3;
        s1 = first ? v2 : v0;
    }
    return true;
}

// How far a cap carries the body past its end point: with width 6, cap 1 adds 3 and cap 2 adds 6.
// Other values add nothing.
double CapExtension(int32_t width, int32_t cap) {
    if (cap == 1) return width * 0.5;
    if (cap == 2) return width;
    return 0.0;
}

double TotalCapExtension(int32_t width, int32_t startCap, int32_t endCap) {
    return CapExtension(width, startCap) + CapExtension(width, endCap);
}

// From x0 10 to x1 30 at y0 5, with width 4, start cap 1 and end cap 0, the rectangle starts at
// (8, 3) and is 22 by 4. With the ends swapped the start cap moves to the right, so it starts at x
// 10 instead.
bool CPointList::BuildHorizontalBody(int32_t width, int32_t startCap, int32_t endCap, double x0, double y0,
                                     double x1) {
    const double h = width * 0.5;
    const bool firstIsLeft = x1 > x0;
    const double leftX = firstIsLeft ? x0 : x1;
    const double leftExtension = CapExtension(width, firstIsLeft ? startCap : endCap);
    const int32_t length = common::DoubleToInt(std::fabs(x1 - x0) + TotalCapExtension(width, startCap, endCap));
    // A body under one pixel either way adds no points, and the caller learns of it by the false.
    if (length < 1 || width < 1) return false;
    AddRect(common::DoubleToInt(leftX - leftExtension), common::DoubleToInt(y0 - h), length, width, false);
    return true;
}

bool CPointList::BuildVerticalBody(int32_t width, int32_t startCap, int32_t endCap, double x0, double y0,
                                   double y1) {
    const double h = width * 0.5;
    // The upper end is the one with the smaller y, and its own cap decides how far the rectangle
    // starts above it.
    const bool firstIsUpper = y0 < y1;
    const double upperY = firstIsUpper ? y0 : y1;
    const double upperExtension = CapExtension(width, firstIsUpper ? startCap : endCap);
    const int32_t length = common::DoubleToInt(std::fabs(y1 - y0) + TotalCapExtension(width, startCap, endCap));
    if (width < 1 || length < 1) return false;
    AddRect(common::DoubleToInt(x0 - h), common::DoubleToInt(upperY - upperExtension), width, length, false);
    return true;
}

bool CPointList::BuildDiagonalBody(int32_t width, int32_t startCap, int32_t endCap, double x0, double y0, double x1,
                                   double y1) {
    // The body is laid out from its left end, so the cap has to be chosen by which given point
    // that is.
    const bool firstIsA = x0 < x1;
    const double ax = firstIsA ? x0 : x1, ay = firstIsA ? y0 : y1;
    const double bx = firstIsA ? x1 : x0, by = firstIsA ? y1 : y0;
    const double h = width * 0.5;
    const double eA = CapExtension(width, firstIsA ? startCap : endCap);
    const double total = TotalCapExtension(width, startCap, endCap);
    const double dx = x1 - x0, dy = y1 - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double t = std::atan2(by - ay, bx - ax);
    const double c = std::cos(t), s = std::sin(t);
    // total - eA is the cap at the right end.
    const double far = length + total - eA;
    // The corners are given along and across the segment, in order round the outline, and are then
    // turned by its angle and moved to the left end. They stay fractional, unlike the rectangles
    // of the straight bodies.
    const double corners[4][2] = {{-eA, -h}, {far, -h}, {far, h}, {-eA, h}};
    for (const auto& uv : corners)
        AddPointExact(ax + uv[0] * c - uv[1] * s, ay + uv[0] * s + uv[1] * c, true);
    return true;
}

bool CPointList::BuildThickSegment(int32_t width, int32_t startCap, int32_t endCap, double x0, double y0, double x1,
                                   double y1) {
    // Equal y is tested first, so two coinciding ends make a horizontal body, which has a length
    // only if a cap gives it one.
    if (y0 == y1) return BuildHorizontalBody(width, startCap, endCap, x0, y0, x1);
    if (x0 != x1) return BuildDiagonalBody(width, startCap, endCap, x0, y0, x1, y1);
    return BuildVerticalBody(width, startCap, endCap, x0, y0, y1);
}

// Turns the points about the middle of the bounds, clockwise on screen for positive degrees as y
// grows downward. Bounds that are not empty are used as they stand, so UpdateBounds is needed
// after adding points; they are not refreshed after the turn either.
void SetRotationDegrees(CPointList& list, int64_t degrees) {
    SDirtyBounds& b = list.bounds;
    if (b.right < b.left || b.bottom < b.top) list.UpdateBounds();
    // Both ends are included, hence the + 1: bounds from 0 to 9 have their middle at 5.
    const double cx = b.right < b.left ? 0.0 : (double(b.right) - b.left + 1) * 0.5 + b.left;
    const double cy = b.bottom < b.top ? 0.0 : (double(b.bottom) - b.top + 1) * 0.5 + b.top;
    const double a = DegreesToRadians(degrees);
    const double c = std::cos(a), s = std::sin(a);
    for (size_t i = 0; i < list.xs.size(); ++i) {
        const double x = list.xs[i] - cx, y = list.ys[i] - cy;
        list.xs[i] = x * c - y * s + cx;
        list.ys[i] = y * c + x * s + cy;
    }
}

// ---- the arc state

void SArcState::SetAngles(int64_t start, int64_t sweep) {
    // For other kinds or negative input the earlier angles stay. Start 270 with sweep 180 ends at
    // 450 degrees, which normalises to 90, so the window runs from about 49152 through 0 to about
    // 16384.
    if ((kind != kArc && kind != kPie) || start < 0 || sweep < 0) return;
    startUnits = DegreesToAngleUnits(start);
    endUnits = DegreesToAngleUnits(start + sweep);
}

void SArcState::AddPoint(int32_t row, double x, double y) {
    if (row < 0 || size_t(row) >= lists.size()) return;
    const int32_t u = PixelAngleUnits(x, y, cx, cy);
    // Points outside the window are dropped, and with unset angles so are all points.
    if (startUnits < 0 || endUnits < 0 || !IsInAngleWindow(u, startUnits, endUnits)) return;
    CPointList& list = lists[size_t(row)];
    const int32_t toStart = std::abs(u - startUnits);
    if (toStart < startDistance) {
        startRow = row;
        // Count() is the index this point gets when it is added below. A point equal to the last
        // one has the same distance, so the strict comparison keeps a skipped duplicate from being
        // recorded.
        startIndex = list.Count();
        startDistance = toStart;
    }
    const int32_t toEnd = std::abs(u - endUnits);
    if (toEnd < endDistance) {
        endRow = row;
        endIndex = list.Count();
        endDistance = toEnd;
    }
    list.AddPointExact(x, y, true);
}

void SArcState::GenerateEllipsePoints(double centreX, double centreY, double a, double b) {
    if (kind < 1) return;
    cx = centreX;
    cy = centreY;
    // Walks one quarter of the outline from (a, 0) toward (0, b) in unit steps. H and K are
    // running values that choose the steps, updated by increments instead of solving the ellipse
    // at each point.
    double x = a, y = 0.0;
    const double e = a * a, d = b * b, f = a * b * b;
    double H = d - 2 * f + 2 * e;
    double K = 2 * d - 4 * f + e;
    // The walk takes about a + b steps; the bound only guards against a
    // decision pair that stops moving.
    for (double guard = 4.0 * (a + b) + 16.0; x >= 0.0 && guard > 0.0; guard -= 1.0) {
        if (kind == kArc || kind == kPie) {
            // The quarter is mirrored into the other three, each kept in its own row so that its
            // points stay in walking order.
            AddPoint(0, cx + x, cy + y);
            AddPoint(1, cx - x, cy + y);
            AddPoint(2, cx - x, cy - y);
            AddPoint(3, cx + x, cy - y);
        }
        // Both steps may happen in one round, which makes a diagonal move, and K is tested after
        // the x step has changed it. With a = b = 2 the walk gives (2, 0), (2, 1), (1, 2) and (0,
        // 2).
        if (H >= 0) {
            x -= 1.0;
            H -= 4 * d * x;
            K -= 4 * d * x - 2 * d;
        }
        if (K < 0) {
            y += 1.0;
            H += 2 * e + 4 * e * y;
            K += 4 * e * y;
        }
    }
}

// Takes radians, unlike SetRotationDegrees. The angle window is not turned, so points have to be
// generated before the rotation.
void SArcState::Rotate(double a) {
    if (a == 0.0) return;
    SDirtyBounds b;
    for (const CPointList& list : lists)
        for (int32_t i = 0; i < list.Count(); ++i)
            ExtendBounds(b, common::DoubleToInt(list.xs[size_t(i)]), common::DoubleToInt(list.ys[size_t(i)]));
    // The centre is a corner of a pie's outline, so it counts toward the box whose middle is the
    // pivot.
    if (kind == kPie) ExtendBounds(b, common::DoubleToInt(cx), common::DoubleToInt(cy));
    if (b.right < b.left || b.bottom < b.top) return;
    const double px = (double(b.right) - b.left + 1) * 0.5 + b.left;
    const double py = (double(b.bottom) - b.top + 1) * 0.5 + b.top;
    const double c = std::cos(a), s = std::sin(a);
    const auto turn = [&](double& x, double& y) {
        const double dx = x - px, dy = y - py;
        x = dx * c - dy * s + px;
        y = dy * c + dx * s + py;
    };
    // Points are turned in place, so the recorded start and end indices still find them.
    for (CPointList& list : lists)
        for (size_t i = 0; i < list.xs.size(); ++i) turn(list.xs[i], list.ys[i]);
    // The centre has to follow its points, or later uses of cx and cy would refer to the old
    // place.
    turn(cx, cy);
}

bool SArcState::IsInWindow(double x, double y) const {
    return IsInAngleWindow(PixelAngleUnits(x, y, cx, cy), startUnits, endUnits);
}

namespace {

// Checks the row and index against the lists as they are now; on false out is left unchanged.
bool RecordedPoint(const std::vector<CPointList>& lists, int32_t row, int32_t index, SPointD& out) {
    if (row < 0 || index < 0 || size_t(row) >= lists.size()) return false;
    const CPointList& list = lists[size_t(row)];
    if (index >= list.Count()) return false;
    out = list.At(index);
    return true;
}

}  // namespace

// Gives the kept point closest in angle to the window's start. It is read from the lists on each
// call, so after Rotate it is the turned one.
bool SArcState::StartPoint(SPointD& out) const { return RecordedPoint(lists, startRow, startIndex, out); }
bool SArcState::EndPoint(SPointD& out) const { return RecordedPoint(lists, endRow, endIndex, out); }

// ---- callbacks, records and the registration

void PixelCallback::Run(int32_t x, int32_t y, int32_t count, int32_t coverage) const {
    if (m_run) {
        m_run(x, y, count, coverage);
        return;
    }
    // Without a run function the pixel function is called once per pixel, its result ignored. The
    // 64-bit counter keeps x + i from overflowing before the cast.
    for (int64_t i = 0; i < count; ++i) m_pixel(int32_t(x + i), y, coverage);
}

void PixelCallback::Span(int32_t x, int32_t y, int32_t count, const int32_t* coverages) const {
    if (m_span) {
        m_span(x, y, count, coverages);
        return;
    }
    // coverages[i] belongs to pixel x + i, so the array must hold count entries.
    for (int64_t i = 0; i < count; ++i) m_pixel(int32_t(x + i), y, coverages[i]);
}

// Writes the run through PutPixel one pixel at a time; a count of 0 or less writes nothing.
void IShapeTarget::PutPixelRun(int32_t x, int32_t y, int32_t count, int32_t r, int32_t g, int32_t b) {
    for (int64_t i = 0; i < count; ++i) PutPixel(int32_t(x + i), y, r, g, b);
}

void IShapeTarget::PutAlphaRun(int32_t x, int32_t y, int32_t count, int32_t a) {
    for (int64_t i = 0; i < count; ++i) PutAlpha(int32_t(x + i), y, a);
}

void IShapeTarget::PutPixelWithAlphaRun(int32_t x, int32_t y, int32_t count, int32_t r, int32_t g, int32_t b,
                                        int32_t a) {
    for (int64_t i = 0; i < count; ++i) PutPixelWithAlpha(int32_t(x + i), y, r, g, b, a);
}

void IShapeTarget::PutPixelWithAlphaSpan(int32_t x, int32_t y, int32_t count, int32_t r, int32_t g, int32_t b,
                                         const int32_t* alphas) {
    for (int64_t i = 0; i < count; ++i) PutPixelWithAlpha(int32_t(x + i), y, r, g, b, alphas[i]);
}

// Builds matching functions for one pixel, a run of equal coverage and a span with its own
// coverage per pixel. They hold the surface pointer and the colour by value, so the surface must
// outlive the callback.
PixelCallback MakeColourModeCallback(int32_t mode, IShapeTarget* surface, int32_t r, int32_t g, int32_t b,
                                     int32_t a) {
    switch (mode) {
        case kColourModePixel:
            return {[=](int32_t x, int32_t y, int32_t c) {
                        return surface->PutPixel(x, y, Scale(r, c), Scale(g, c), Scale(b, c));
                    },
                    [=](int32_t x, int32_t y, int32_t n, int32_t c) {
                        surface->PutPixelRun(x, y, n, Scale(r, c), Scale(g, c), Scale(b, c));
                    },
                    [=](int32_t x, int32_t y, int32_t n, const int32_t* c) {
                        for (int64_t i = 0; i < n; ++i)
                            surface->PutPixel(int32_t(x + i), y, Scale(r, c[i]), Scale(g, c[i]), Scale(b, c[i]));
                    }};
        case kColourModeAlpha:
            return {[=](int32_t x, int32_t y, int32_t c) { return surface->PutAlpha(x, y, Scale(a, c)); },
                    [=](int32_t x, int32_t y, int32_t n, int32_t c) { surface->PutAlphaRun(x, y, n, Scale(a, c)); },
                    [=](int32_t x, int32_t y, int32_t n, const int32_t* c) {
                        for (int64_t i = 0; i < n; ++i) surface->PutAlpha(int32_t(x + i), y, Scale(a, c[i]));
                    }};
        case kColourModePixelAlpha:
            // The colour is passed unscaled and coverage goes into the alpha, as
            // CCoverageMap::Apply does for PixelAlpha.
            return {[=](int32_t x, int32_t y, int32_t c) {
                        return surface->PutPixelWithAlpha(x, y, r, g, b, Scale(a, c));
                    },
                    [=](int32_t x, int32_t y, int32_t n, int32_t c) {
                        surface->PutPixelWithAlphaRun(x, y, n, r, g, b, Scale(a, c));
                    },
                    [=](int32_t x, int32_t y, int32_t n, const int32_t* c) {
                        // The alphas go over in pieces of a fixed size.
                        constexpr int32_t kPiece = 64;
                        int32_t alphas[kPiece];
                        // A span of 150 goes over as 64, 64 and 22, which needs no allocation.
                        for (int32_t done = 0; done < n; done += kPiece) {
                            const int32_t k = std::min(n - done, kPiece);
                            for (int32_t i = 0; i < k; ++i) alphas[i] = Scale(a, c[done + i]);
                            surface->PutPixelWithAlphaSpan(int32_t(int64_t{x} + done), y, k, r, g, b, alphas);
                        }
                    }};
        // Stores bare coverage and ignores the colour, which Apply brings in later. The surface's
        // map must have been created, since a map of size 0 takes no values.
        case kColourModeCoverage:
            return {[=](int32_t x, int32_t y, int32_t c) { return surface->GetCoverageMap().Put(x, y, c); },
                    [=](int32_t x, int32_t y, int32_t n, int32_t c) { surface->GetCoverageMap().PutRun(x, y, n, c); },
                    [=](int32_t x, int32_t y, int32_t n, const int32_t* c) {
                        CCoverageMap& map = surface->GetCoverageMap();
                        for (int64_t i = 0; i < n; ++i) map.Put(int32_t(x + i), y, c[i]);
                    }};
        // An unknown mode gives a callback built without any function.
        default: return {};
    }
}

SPolygonRasterState InitPolygonRasterState(IShapeTarget* surface) {
    SPolygonRasterState state;
    state.surface = surface;
    return state;
}

SPieRasterState InitPieRasterState(IShapeTarget* surface) {
    SPieRasterState record;
    // Here the surface goes into the nested params, where the polygon state holds it directly.
    record.params.surface = surface;
    return record;
}

// The release store pairs with the acquire load below, so a thread that gets the pointer also sees
// the object as it was when registered. Passing null removes the registration.
void SetShapeRasteriser(IShapeRasteriser* rasteriser) { g_rasteriser.store(rasteriser, std::memory_order_release); }

IShapeRasteriser* GetShapeRasteriser() { return g_rasteriser.load(std::memory_order_acquire); }

}  // namespace partsengine
