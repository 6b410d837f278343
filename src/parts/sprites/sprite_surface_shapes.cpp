// The sprite surface's side of the rasteriser: its pixel writers, the
// coverage map it owns, and the shape operations that package the surface,
// the colour and the shape for the registered rasteriser.
#include <algorithm>
#include <cstring>
#include <memory>

#include "cg/sprites/sprite.h"
#include "foundation/float_to_int.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

namespace {

// Past this many cells (4 bytes each) a coverage map is refused.
constexpr int64_t kMaxCoverageCells = int64_t{8192} * 8192;

int32_t ClampChannel(int32_t value) { return std::clamp(value, 0, 255); }

// Inside a shape scope whose surface is still shown, a single write goes
// straight to that surface: a shape's edge pixels come one by one, and
// taking a reference for each cost as much as the write. Null off the size
// or the pixels, where the writers answer false.
uint8_t* ScopePixel(ISurface* taken, int32_t width, int32_t height, int32_t x, int32_t y) {
    // The caller passes the smaller of the reported size and the pixel size as the limits, so this
    // one test covers both.
    if (x < 0 || y < 0 || x >= width || y >= height) return nullptr;
    return taken->GetPixelAddress(x, y);
}

}  // namespace

// Opening a scope only counts it. The surface is taken by the first write that goes through
// PixelTarget, so a shape that writes no pixel does not ask for a writable surface.
CSpriteSurface::CShapeWrites::CShapeWrites(CSpriteSurface& surface) : m_surface(surface) {
    ++surface.m_shapeWrite.depth;
}

CSpriteSurface::CShapeWrites::~CShapeWrites() {
    SShapeWrite& w = m_surface.m_shapeWrite;
    // Scopes can be nested, and the outermost one lets the surface go. A hold kept after the shape
    // would be a second reference, and the next request for the writable surface would then copy
    // it.
    if (--w.depth == 0) w.surface.Reset();
}

// The surface taken in the current scope, or null if none has been taken yet or the sprite shows
// another one by now. The comparison keeps the rest of a shape from being written to a surface
// that is no longer on the sprite.
ISurface* CSpriteSurface::ShapeWriteSurface() const {
    ISurface* taken = m_shapeWrite.surface.Get();
    return taken && sprite && sprite->Surface() == taken ? taken : nullptr;
}

// Finds the surface for a write at x, y. True means the point lies within the reported size, not
// that a pixel exists there: with a canvas larger than the pixels the caller must still compare x
// and y with out.width and out.height. out.right is the column where a run has to stop, the
// smaller of both widths.
bool CSpriteSurface::PixelTarget(int32_t x, int32_t y, SPixelTarget& out) {
    if (ISurface* taken = ShapeWriteSurface()) {
        // The sizes and the alpha flag were stored when the surface was taken, so each further
        // pixel of the shape is tested without asking the sprite or the surface again.
        const SShapeWrite& w = m_shapeWrite;
        if (x < 0 || y < 0 || x >= w.width || y >= w.height) return false;
        out.surface = taken;
        out.width = w.surfaceWidth;
        out.height = w.surfaceHeight;
        out.alpha = w.alpha;
        out.right = std::min(w.width, w.surfaceWidth);
        return true;
    }
    const int32_t sizeWidth = GetWidth();
    if (x < 0 || y < 0 || x >= sizeWidth || y >= GetHeight()) return false;
    if (m_shapeWrite.depth == 0) {
        // Outside a scope the reference lives in the caller's record. The address is good for as
        // long as that record exists.
        out.hold = GetWritableSurface();
        out.surface = out.hold.Get();
    } else {
        // The first write of a shape (or the first after the sprite was
        // given another surface) takes the writable surface for the rest of
        // it.
        m_shapeWrite.surface.Reset();
        m_shapeWrite.surface = GetWritableSurface();
        out.surface = m_shapeWrite.surface.Get();
    }
    if (!out.surface) return false;
    out.width = out.surface->GetWidth();
    out.height = out.surface->GetHeight();
    out.alpha = out.surface->HasAlpha();
    out.right = std::min(sizeWidth, out.width);
    // Outside a scope the shared hold is empty and this does not match. Inside one it stores what
    // the short path at the top reads for the pixels that follow.
    if (m_shapeWrite.surface.Get() == out.surface) {
        m_shapeWrite.width = GetWidth();
        m_shapeWrite.height = GetHeight();
        m_shapeWrite.surfaceWidth = out.width;
        m_shapeWrite.surfaceHeight = out.height;
        m_shapeWrite.alpha = out.alpha;
    }
    return true;
}

// The address of one pixel for the single writers, with target.alpha set:
// inside a shape's write scope from the taken surface (ScopePixel),
// elsewhere through PixelTarget, whose hold keeps the surface while the
// caller writes. Null off the size or the pixels.
uint8_t* CSpriteSurface::OnePixel(int32_t x, int32_t y, SPixelTarget& target) {
    // The short path leaves target.surface unset; callers use the returned address and
    // target.alpha. The limits passed on are the smaller of the reported size and the pixels in
    // each direction.
    if (ISurface* taken = ShapeWriteSurface()) {
        const SShapeWrite& w = m_shapeWrite;
        target.alpha = w.alpha;
        return ScopePixel(taken, std::min(w.width, w.surfaceWidth), std::min(w.height, w.surfaceHeight), x, y);
    }
    if (!PixelTarget(x, y, target) || x >= target.width || y >= target.height) return nullptr;
    return target.surface->GetPixelAddress(x, y);
}

bool CSpriteSurface::PutPixel(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) {
    SPixelTarget target;
    uint8_t* p = OnePixel(x, y, target);
    if (!p) return false;
    p[0] = uint8_t(ClampChannel(r));
    p[1] = uint8_t(ClampChannel(g));
    p[2] = uint8_t(ClampChannel(b));
    // The dirty bounds must take in each pixel written: TakeScratchSurface clears no more than
    // they cover, and a write left out would show up in the next drawing.
    ExtendBounds(dirtyBounds, x, y);
    return true;
}

bool CSpriteSurface::PutAlpha(int32_t x, int32_t y, int32_t a) {
    SPixelTarget target;
    // PixelTarget is used in place of OnePixel because the order of the answers matters. Off the
    // size is false, a surface without alpha is true with nothing written, and only then does a
    // point off the pixels answer false.
    if (!PixelTarget(x, y, target)) return false;
    if (!target.alpha) return true;
    if (x >= target.width || y >= target.height) return false;
    uint8_t* p = target.surface->GetPixelAddress(x, y);
    if (!p) return false;
    p[3] = uint8_t(ClampChannel(a));
    ExtendDirtyBoundsPoint(x, y);
    return true;
}

bool CSpriteSurface::PutPixelWithAlpha(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t a) {
    SPixelTarget target;
    uint8_t* p = OnePixel(x, y, target);
    if (!p) return false;
    p[0] = uint8_t(ClampChannel(r));
    p[1] = uint8_t(ClampChannel(g));
    p[2] = uint8_t(ClampChannel(b));
    // Without an alpha channel the colour is still written and a is dropped, and the answer is
    // true all the same.
    if (target.alpha) p[3] = uint8_t(ClampChannel(a));
    ExtendBounds(dirtyBounds, x, y);
    return true;
}

// Cuts a run of pixels in one row to those that exist and gives the address of the first. With x =
// -3, count = 10 and a right limit of 5, end is 7, the run starts at column 0 and 5 pixels are
// left. False means nothing is left, as for a count of 0 or less.
bool CSpriteSurface::RunTarget(int32_t x, int32_t y, int32_t count, SRunTarget& out) {
    const int64_t end = int64_t{x} + count;
    const int32_t first = std::max(x, 0);
    // The tests depend on their order: PixelTarget is asked about the first column already moved
    // onto the surface, and it fills out.target, whose height is read next and whose right limit
    // is read below.
    if (first >= end || !PixelTarget(first, y, out.target) || y >= out.target.height) return false;
    const int64_t last = std::min<int64_t>(end, out.target.right);
    if (first >= last) return false;
    out.pixels = out.target.surface->GetPixelAddress(first, y);
    if (!out.pixels) return false;
    out.x = first;
    out.count = int32_t(last - first);
    return true;
}

void CSpriteSurface::PutPixelRun(int32_t x, int32_t y, int32_t count, int32_t r, int32_t g, int32_t b) {
    SRunTarget run;
    if (!RunTarget(x, y, count, run)) return;
    const uint8_t cr = uint8_t(ClampChannel(r)), cg = uint8_t(ClampChannel(g)), cb = uint8_t(ClampChannel(b));
    uint8_t* p = run.pixels;
    for (int32_t i = 0; i < run.count; ++i, p += 4) {
        p[0] = cr;
        p[1] = cg;
        p[2] = cb;
    }
    // A run is one row, so its first and last pixel stretch the bounds over all of it. The cut
    // values are used, not the arguments, which may lie off the surface.
    ExtendBounds(dirtyBounds, run.x, y);
    ExtendBounds(dirtyBounds, run.x + run.count - 1, y);
}

void CSpriteSurface::PutAlphaRun(int32_t x, int32_t y, int32_t count, int32_t a) {
    SRunTarget run;
    // A surface without alpha is left untouched, and the dirty bounds are not extended either, as
    // nothing was written.
    if (!RunTarget(x, y, count, run) || !run.target.alpha) return;
    const uint8_t ca = uint8_t(ClampChannel(a));
    uint8_t* p = run.pixels;
    for (int32_t i = 0; i < run.count; ++i, p += 4) p[3] = ca;
    ExtendBounds(dirtyBounds, run.x, y);
    ExtendBounds(dirtyBounds, run.x + run.count - 1, y);
}

void CSpriteSurface::PutPixelWithAlphaRun(int32_t x, int32_t y, int32_t count, int32_t r, int32_t g, int32_t b,
                                          int32_t a) {
    SRunTarget run;
    if (!RunTarget(x, y, count, run)) return;
    // Without alpha the fourth byte must not be written, so the 4-byte pattern below cannot be
    // used. The run handed on is already cut to the surface.
    if (!run.target.alpha) {
        PutPixelRun(run.x, y, run.count, r, g, b);
        return;
    }
    const uint8_t value[4] = {uint8_t(ClampChannel(r)), uint8_t(ClampChannel(g)), uint8_t(ClampChannel(b)),
                              uint8_t(ClampChannel(a))};
    // One 4-byte pattern stored along the row.
    uint32_t pattern;
    // memcpy keeps the bytes in memory in the order of value whatever the byte order of the
    // machine, and neither it nor the copies below need the row to be aligned to 4 bytes.
    std::memcpy(&pattern, value, 4);
    // The count held apart: stores through the byte pointer could alias it.
    const int32_t pixels = run.count;
    uint8_t* p = run.pixels;
    for (int32_t i = 0; i < pixels; ++i) std::memcpy(p + size_t(i) * 4, &pattern, 4);
    ExtendBounds(dirtyBounds, run.x, y);
    ExtendBounds(dirtyBounds, run.x + run.count - 1, y);
}

// Writes one colour with an alpha for each pixel; alphas[0] belongs to column x, even if x lies
// left of the surface. The direct path needs a surface already taken in the scope. This method
// does not take one itself, so the first span of a shape can still go pixel by pixel.
void CSpriteSurface::PutPixelWithAlphaSpan(int32_t x, int32_t y, int32_t count, int32_t r, int32_t g, int32_t b,
                                           const int32_t* alphas) {
    ISurface* taken = ShapeWriteSurface();
    uint8_t* p = nullptr;
    const SShapeWrite& w = m_shapeWrite;
    const int64_t first = std::max(x, 0);
    // The stored sizes mean something only while a surface is taken. Without one they are read
    // here, but p stays null and the limits are not used.
    const int64_t end = std::min<int64_t>(int64_t{x} + count, std::min(w.width, w.surfaceWidth));
    const int32_t height = std::min(w.height, w.surfaceHeight);
    // The end of the span serves as the width limit. first < end has just been tested, so what
    // ScopePixel still decides is whether the row exists.
    if (taken && first < end) p = ScopePixel(taken, int32_t(end), height, int32_t(first), y);
    if (!p) {
        // Outside a shape scope (or off the pixels): one by one.
        IShapeTarget::PutPixelWithAlphaSpan(x, y, count, r, g, b, alphas);
        return;
    }
    const uint8_t cr = uint8_t(ClampChannel(r)), cg = uint8_t(ClampChannel(g)), cb = uint8_t(ClampChannel(b));
    // The alphas of the columns cut off on the left are skipped: with x = -2 the first pixel
    // written is column 0 and takes alphas[2].
    const int32_t* alpha = alphas + (first - x);
    for (int64_t i = first; i < end; ++i, p += 4, ++alpha) {
        p[0] = cr;
        p[1] = cg;
        p[2] = cb;
        if (w.alpha) p[3] = uint8_t(ClampChannel(*alpha));
    }
    ExtendBounds(dirtyBounds, int32_t(first), y);
    ExtendBounds(dirtyBounds, int32_t(end - 1), y);
}

bool CSpriteSurface::CreateCoverageMap() {
    const int32_t w = GetWidth(), h = GetHeight();
    // The product is made in 64 bits, since two large sides would overflow 32. A map of exactly
    // 8192 by 8192 cells, 256 MiB, is still allowed. On refusal the previous map is cleared, so
    // that old coverage is not applied at the new size.
    if (int64_t{w} * h > kMaxCoverageCells) {
        m_coverage.Clear();
        return false;
    }
    return m_coverage.Create(w, h);
}

// Writes the whole coverage map to the surface in one go, as colour, as alpha or as both. Other
// modes, the coverage mode among them unless it equals one of these three, answer false.
bool CSpriteSurface::ApplyCoverage(int32_t mode, int32_t r, int32_t g, int32_t b, int32_t a) {
    if (mode < kColourModePixel || mode > kColourModePixelAlpha) return false;
    common::CInterfacePtr<ISurface> target = GetWritableSurface();
    bool applied = false;
    if (mode == kColourModePixel) applied = m_coverage.ApplyPixel(r, g, b, target.Get());
    if (mode == kColourModeAlpha) applied = m_coverage.ApplyAlpha(a, target.Get());
    if (mode == kColourModePixelAlpha) applied = m_coverage.ApplyPixelAlpha(r, g, b, a, target.Get());
    if (!applied) return false;
    // A map nothing was put into has empty bounds, whose corners would grow
    // the dirty bounds over the whole surface.
    const SDirtyBounds& bounds = m_coverage.Bounds();
    if (bounds.right < bounds.left || bounds.bottom < bounds.top) return true;
    // Two opposite corners are enough to stretch the dirty bounds over everything the map covers.
    ExtendDirtyBoundsPoint(bounds.left, bounds.top);
    ExtendDirtyBoundsPoint(bounds.right, bounds.bottom);
    return true;
}

// Hands out a surface of this one's size with every byte drawn earlier set back to 0. It stays
// owned by this object: the caller must not delete it, and the next call either clears it or,
// after a change of size, replaces it. Null means that it could not be created.
CSpriteSurface* CSpriteSurface::TakeScratchSurface() {
    const int32_t w = GetWidth(), h = GetHeight();
    // A kept surface is used again only if its size still fits and it has an alpha map, because a
    // drawing on it is expected to carry alpha and the clearing has to reset it.
    if (m_scratch && m_scratch->GetWidth() == w && m_scratch->GetHeight() == h && m_scratch->HasAlphaMap()) {
        // Everything drawn on it lies inside its dirty bounds.
        const common::CRect drawn = m_scratch->GetDirtyRect();
        if (drawn.size.width > 0 && drawn.size.height > 0)
            m_scratch->FillWithAlpha(drawn.pos.x, drawn.pos.y, drawn.size.width, drawn.size.height, 0, 0, 0, 0);
        // The bounds start empty again after the clearing, so the next call clears just what is
        // drawn from now on and not the sum of all earlier drawings.
        m_scratch->dirtyBounds = SDirtyBounds();
        return m_scratch.get();
    }
    // The old surface goes before the new one is made, so the two do not take up memory together.
    // If creation fails, none is kept and the next call tries again.
    m_scratch.reset();
    auto scratch = std::make_unique<CSpriteSurface>();
    if (!scratch->CreateSurface(w, h, 0, 0, 0, 0)) return nullptr;
    m_scratch = std::move(scratch);
    return m_scratch.get();
}

void CSpriteSurface::ExtendDirtyBounds(const CPointList& list) {
    for (int32_t i = 0; i < list.Count(); ++i) {
        const SPointD p = list.At(i);
        // The points are doubles and the bounds whole pixels. Points outside the surface are
        // passed on as they are.
        ExtendDirtyBoundsPoint(common::DoubleToInt(p.x), common::DoubleToInt(p.y));
    }
}

// ---- point lists

namespace {

bool DrawPointList(CSpriteSurface& surface, const CPointList& list, int32_t mode, int32_t r, int32_t g, int32_t b,
                   int32_t a) {
    IShapeRasteriser* rasteriser = GetShapeRasteriser();
    if (!rasteriser) return false;
    // The scope has to be a named variable: a temporary would end with this line, and each pixel
    // of the outline would then take its own reference. It closes when the function returns, after
    // the rasteriser has finished.
    const CSpriteSurface::CShapeWrites writes(surface);
    SPolylineParams params;
    params.surface = &surface;
    params.r = r;
    params.g = g;
    params.b = b;
    params.a = a;
    // A point list is drawn with lines one pixel wide; the callers have no width to choose.
    params.width = 1;
    return rasteriser->DrawPolyline(params, mode, list);
}

// Fills the outline in the list. The colour goes both into the state and into the callback made
// for the mode, so a change to one has to be made to the other. clip may be null, as it is for the
// plain fills below.
bool FillPointList(CSpriteSurface& surface, const CPointList& list, int32_t mode, int32_t r, int32_t g, int32_t b,
                   int32_t a, const SClipShape* clip) {
    IShapeRasteriser* rasteriser = GetShapeRasteriser();
    if (!rasteriser) return false;
    const CSpriteSurface::CShapeWrites writes(surface);
    SPolygonRasterState state = InitPolygonRasterState(&surface);
    state.r = r;
    state.g = g;
    state.b = b;
    state.a = a;
    state.points = list;
    state.clip = clip;
    return rasteriser->FillPolygon(state, MakeColourModeCallback(mode, &surface, r, g, b, a));
}

bool FillPolygon(CSpriteSurface& surface, const std::vector<int32_t>& points, int32_t mode, int32_t r, int32_t g,
                 int32_t b, int32_t a, bool cornerRounding, int32_t rotation) {
    CPointList list;
    // The flat numbers become points, the points become edges with or without rounded corners, and
    // the rotation is set on the finished list. The fill then runs without a clip shape.
    AddPolygonEdges(list, MakePointList(points), cornerRounding);
    SetRotationDegrees(list, rotation);
    return FillPointList(surface, list, mode, r, g, b, a, nullptr);
}

// Centre and radii of a shape given by its centre pixel or its bounding
// rectangle.
struct SEllipseGeometry {
    double cx, cy, rx, ry;
    // Chooses the circle routines of the rasteriser, which take a single radius; the others get rx
    // and ry.
    bool circle;
};

SEllipseGeometry ByRadii(int32_t x, int32_t y, int32_t r1, int32_t r2) {
    // A pixel is centred half a pixel in from its corner, so centre pixel 10 gives 10.5. Without
    // the half the shape would sit off to the upper left of the pixel asked for.
    return {x + 0.5, y + 0.5, double(r1), double(r2), r1 == r2};
}

SEllipseGeometry InRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    // The rectangle is measured between pixel centres: x = 10, w = 4 gives the centre 12.5 and the
    // radius 2, so the shape reaches from 10.5 to 14.5. Equal sides make it a circle.
    return {x + 0.5 + w * 0.5, y + 0.5 + h * 0.5, w * 0.5, h * 0.5, w == h};
}

bool EllipseOutline(CSpriteSurface& surface, const SEllipseGeometry& e, int32_t mode, int32_t r, int32_t g, int32_t b,
                    int32_t a, int32_t width, int32_t rotation) {
    IShapeRasteriser* rasteriser = GetShapeRasteriser();
    if (!rasteriser) return false;
    const CSpriteSurface::CShapeWrites writes(surface);
    const PixelCallback callback = MakeColourModeCallback(mode, &surface, r, g, b, a);
    // The circle record takes no rotation, and needs none, since a circle looks the same at any
    // angle. e.rx stands for both radii here.
    if (e.circle) {
        SCircleOutlineParams params{&surface, e.cx, e.cy, e.rx, r, g, b, a, width};
        return rasteriser->DrawCircleOutline(params, callback);
    }
    SEllipseOutlineParams params{&surface, e.cx, e.cy, e.rx, e.ry, r, g, b, a, width, rotation};
    return rasteriser->DrawEllipseOutline(params, callback);
}

bool EllipseFill(CSpriteSurface& surface, const SEllipseGeometry& e, int32_t mode, int32_t r, int32_t g, int32_t b,
                 int32_t a, int32_t rotation) {
    IShapeRasteriser* rasteriser = GetShapeRasteriser();
    if (!rasteriser) return false;
    const CSpriteSurface::CShapeWrites writes(surface);
    const PixelCallback callback = MakeColourModeCallback(mode, &surface, r, g, b, a);
    // Same choice as for the outline: equal radii go to FillCircle without the rotation, anything
    // else to FillEllipse with it.
    if (e.circle) {
        SCircleFillParams params{&surface, e.cx, e.cy, e.rx, r, g, b, a, nullptr};
        return rasteriser->FillCircle(params, callback);
    }
    SEllipseFillParams params{&surface, e.cx, e.cy, e.rx, e.ry, r, g, b, a, rotation};
    return rasteriser->FillEllipse(params, callback);
}

// Draws part of an outline. Unlike the ellipses it hands the colour mode itself to the rasteriser
// and not a callback, and it makes no separate case for a circle, so the rotation is passed on
// even with equal radii, where it does move the ends of the arc.
bool Arc(CSpriteSurface& surface, const SEllipseGeometry& e, int32_t start, int32_t sweep, int32_t mode, int32_t r,
         int32_t g, int32_t b, int32_t a, int32_t width, bool rounded, int32_t rotation) {
    IShapeRasteriser* rasteriser = GetShapeRasteriser();
    if (!rasteriser) return false;
    const CSpriteSurface::CShapeWrites writes(surface);
    SArcParams params{&surface, e.cx, e.cy, e.rx, e.ry, start, sweep, r, g, b, a, width, rounded, rotation};
    return rasteriser->DrawArc(params, mode);
}

bool Pie(CSpriteSurface& surface, const SEllipseGeometry& e, int32_t start, int32_t sweep, int32_t mode, int32_t r,
         int32_t g, int32_t b, int32_t a, int32_t rotation) {
    IShapeRasteriser* rasteriser = GetShapeRasteriser();
    if (!rasteriser) return false;
    const CSpriteSurface::CShapeWrites writes(surface);
    SPieRasterState record = InitPieRasterState(&surface);
    // The initialised record keeps its other fields, and the parameters are replaced as a whole.
    // The values are matched by position, so a change to the order of fields in the parameter type
    // has to be followed here.
    record.params = {&surface, e.cx, e.cy, e.rx, e.ry, start, sweep, r, g, b, a, 0, rotation};
    return rasteriser->FillPie(record, MakeColourModeCallback(mode, &surface, r, g, b, a));
}

}  // namespace

// The public shape methods from here on choose a colour mode and a geometry and leave the work to
// the helpers above. Values the method has no argument for, such as alpha in a colour-only shape,
// are passed as 0. False comes back if no rasteriser is registered.
bool CSpriteSurface::DrawPointListPixel(const CPointList& list, int32_t r, int32_t g, int32_t b) {
    return DrawPointList(*this, list, kColourModePixel, r, g, b, 0);
}
bool CSpriteSurface::DrawPointListAlpha(const CPointList& list, int32_t a) {
    return DrawPointList(*this, list, kColourModeAlpha, 0, 0, 0, a);
}
bool CSpriteSurface::DrawPointListPixelAlpha(const CPointList& list, int32_t r, int32_t g, int32_t b, int32_t a) {
    return DrawPointList(*this, list, kColourModePixelAlpha, r, g, b, a);
}

bool CSpriteSurface::FillPointListPixel(const CPointList& list, int32_t r, int32_t g, int32_t b) {
    return FillPointList(*this, list, kColourModePixel, r, g, b, 0, nullptr);
}
bool CSpriteSurface::FillPointListAlpha(const CPointList& list, int32_t a) {
    return FillPointList(*this, list, kColourModeAlpha, 0, 0, 0, a, nullptr);
}
bool CSpriteSurface::FillPointListRGBA(const CPointList& list, int32_t r, int32_t g, int32_t b, int32_t a) {
    return FillPointList(*this, list, kColourModePixelAlpha, r, g, b, a, nullptr);
}
// Fills in coverage mode, where no colour is known yet, so all four values are 0. The colour comes
// in later with ApplyCoverage. This is the one fill here that can pass a clip shape.
bool CSpriteSurface::FillPointListCoverage(const CPointList& list, const SClipShape* clip) {
    return FillPointList(*this, list, kColourModeCoverage, 0, 0, 0, 0, clip);
}

bool CSpriteSurface::FillPolygonPixel(const std::vector<int32_t>& points, int32_t r, int32_t g, int32_t b,
                                      bool cornerRounding, int32_t rotation) {
    return FillPolygon(*this, points, kColourModePixel, r, g, b, 0, cornerRounding, rotation);
}
bool CSpriteSurface::FillPolygonRGBA(const std::vector<int32_t>& points, int32_t r, int32_t g, int32_t b, int32_t a,
                                     bool cornerRounding, int32_t rotation) {
    return FillPolygon(*this, points, kColourModePixelAlpha, r, g, b, a, cornerRounding, rotation);
}
bool CSpriteSurface::FillPolygonAlpha(const std::vector<int32_t>& points, int32_t a, bool cornerRounding,
                                      int32_t rotation) {
    return FillPolygon(*this, points, kColourModeAlpha, 0, 0, 0, a, cornerRounding, rotation);
}

// In the methods with two radii x, y is the centre pixel; in those named InRect it is the corner
// of the bounding rectangle. The difference lies wholly in ByRadii and InRect.
bool CSpriteSurface::DrawEllipseOutlinePixel(int32_t x, int32_t y, int32_t r1, int32_t r2, int32_t r, int32_t g,
                                             int32_t b, int32_t width, int32_t rotation) {
    return EllipseOutline(*this, ByRadii(x, y, r1, r2), kColourModePixel, r, g, b, 0, width, rotation);
}
bool CSpriteSurface::DrawEllipseOutlineInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                                   int32_t b, int32_t width, int32_t rotation) {
    return EllipseOutline(*this, InRect(x, y, w, h), kColourModePixel, r, g, b, 0, width, rotation);
}
bool CSpriteSurface::DrawEllipseOutlineAlpha(int32_t x, int32_t y, int32_t r1, int32_t r2, int32_t a, int32_t width,
                                             int32_t rotation) {
    return EllipseOutline(*this, ByRadii(x, y, r1, r2), kColourModeAlpha, 0, 0, 0, a, width, rotation);
}
bool CSpriteSurface::DrawEllipseOutlineInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a,
                                                   int32_t width, int32_t rotation) {
    return EllipseOutline(*this, InRect(x, y, w, h), kColourModeAlpha, 0, 0, 0, a, width, rotation);
}
bool CSpriteSurface::DrawEllipseOutlineRGBA(int32_t x, int32_t y, int32_t r1, int32_t r2, int32_t r, int32_t g,
                                            int32_t b, int32_t a, int32_t width, int32_t rotation) {
    return EllipseOutline(*this, ByRadii(x, y, r1, r2), kColourModePixelAlpha, r, g, b, a, width, rotation);
}
bool CSpriteSurface::DrawEllipseOutlineInRectRGBA(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                                  int32_t b, int32_t a, int32_t width, int32_t rotation) {
    return EllipseOutline(*this, InRect(x, y, w, h), kColourModePixelAlpha, r, g, b, a, width, rotation);
}

bool CSpriteSurface::FillEllipsePixel(int32_t x, int32_t y, int32_t r1, int32_t r2, int32_t r, int32_t g, int32_t b,
                                      int32_t rotation) {
    return EllipseFill(*this, ByRadii(x, y, r1, r2), kColourModePixel, r, g, b, 0, rotation);
}
bool CSpriteSurface::FillEllipseRGBA(int32_t x, int32_t y, int32_t r1, int32_t r2, int32_t r, int32_t g, int32_t b,
                                     int32_t a, int32_t rotation) {
    return EllipseFill(*this, ByRadii(x, y, r1, r2), kColourModePixelAlpha, r, g, b, a, rotation);
}
bool CSpriteSurface::FillEllipseRadiiAlpha(int32_t x, int32_t y, int32_t r1, int32_t r2, int32_t a,
                                           int32_t rotation) {
    return EllipseFill(*this, ByRadii(x, y, r1, r2), kColourModeAlpha, 0, 0, 0, a, rotation);
}
bool CSpriteSurface::FillEllipseInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                            int32_t b, int32_t rotation) {
    return EllipseFill(*this, InRect(x, y, w, h), kColourModePixel, r, g, b, 0, rotation);
}
bool CSpriteSurface::FillEllipseInRectRGBA(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                           int32_t b, int32_t a, int32_t rotation) {
    return EllipseFill(*this, InRect(x, y, w, h), kColourModePixelAlpha, r, g, b, a, rotation);
}
bool CSpriteSurface::FillEllipseInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a,
                                            int32_t rotation) {
    return EllipseFill(*this, InRect(x, y, w, h), kColourModeAlpha, 0, 0, 0, a, rotation);
}

// start and sweep reach the rasteriser unchanged, with no wrapping or range check on the way. The
// same holds for the pies further down.
bool CSpriteSurface::DrawArcPixel(int32_t x, int32_t y, int32_t r1, int32_t r2, int32_t start, int32_t sweep,
                                  int32_t r, int32_t g, int32_t b, int32_t width, bool rounded, int32_t rotation) {
    return Arc(*this, ByRadii(x, y, r1, r2), start, sweep, kColourModePixel, r, g, b, 0, width, rounded, rotation);
}
bool CSpriteSurface::DrawArcInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t sweep,
                                        int32_t r, int32_t g, int32_t b, int32_t width, bool rounded,
                                        int32_t rotation) {
    return Arc(*this, InRect(x, y, w, h), start, sweep, kColourModePixel, r, g, b, 0, width, rounded, rotation);
}
bool CSpriteSurface::DrawArcRGBA(int32_t x, int32_t y, int32_t r1, int32_t r2, int32_t start, int32_t sweep,
                                 int32_t r, int32_t g, int32_t b, int32_t a, int32_t width, bool rounded,
                                 int32_t rotation) {
    return Arc(*this, ByRadii(x, y, r1, r2), start, sweep, kColourModePixelAlpha, r, g, b, a, width, rounded,
               rotation);
}
bool CSpriteSurface::DrawArcInRectRGBA(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t sweep,
                                       int32_t r, int32_t g, int32_t b, int32_t a, int32_t width, bool rounded,
                                       int32_t rotation) {
    return Arc(*this, InRect(x, y, w, h), start, sweep, kColourModePixelAlpha, r, g, b, a, width, rounded, rotation);
}

// The centre and radii are taken as doubles exactly as given, without the half pixel that ByRadii
// and InRect add, so the caller has to include it. start, sweep and the colour keep the defaults
// of SArcParams. state belongs to the caller and is passed through to the rasteriser.
bool CSpriteSurface::DrawArcCoverage(int32_t width, int32_t rotation, SArcState& state, double cx, double cy,
                                     double rx, double ry) {
    IShapeRasteriser* rasteriser = GetShapeRasteriser();
    if (!rasteriser) return false;
    SArcParams params;
    params.surface = this;
    params.cx = cx;
    params.cy = cy;
    params.rx = rx;
    params.ry = ry;
    params.width = width;
    params.rotation = rotation;
    return rasteriser->RasterizeArc(params, kColourModeCoverage, state);
}

bool CSpriteSurface::FillPiePixel(int32_t x, int32_t y, int32_t r1, int32_t r2, int32_t start, int32_t sweep,
                                  int32_t r, int32_t g, int32_t b, int32_t rotation) {
    SEllipseGeometry e = ByRadii(x, y, r1, r2);
    return Pie(*this, e, start, sweep, kColourModePixel, r, g, b, 0, rotation);
}
bool CSpriteSurface::FillPieRGBA(int32_t x, int32_t y, int32_t r1, int32_t r2, int32_t start, int32_t sweep,
                                 int32_t r, int32_t g, int32_t b, int32_t a, int32_t rotation) {
    return Pie(*this, ByRadii(x, y, r1, r2), start, sweep, kColourModePixelAlpha, r, g, b, a, rotation);
}
// The pie belongs to the whole ellipse in the rectangle: x, y, w and h bound the full shape and
// not the slice, so a small sweep covers just part of the rectangle.
bool CSpriteSurface::FillPieInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t sweep,
                                        int32_t r, int32_t g, int32_t b, int32_t rotation) {
    return Pie(*this, InRect(x, y, w, h), start, sweep, kColourModePixel, r, g, b, 0, rotation);
}
bool CSpriteSurface::FillPieInRectRGBA(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t sweep,
                                       int32_t r, int32_t g, int32_t b, int32_t a, int32_t rotation) {
    return Pie(*this, InRect(x, y, w, h), start, sweep, kColourModePixelAlpha, r, g, b, a, rotation);
}

}  // namespace partsengine
