// The rectangle operations of the sprite surface, its forwarders to the pixel
// operations and its one-pixel lines. Every write is clipped twice: to the
// size the sprite reports (an area or a CG canvas, which can be larger than
// the pixels installed) and to the pixels themselves.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <utility>
#include <vector>

#include "cg/sprites/sprite.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

namespace {

int32_t Clamp255(int32_t value) { return std::clamp(value, 0, 255); }

// ClipLine works out the ends of a line in 64 bits and stores them back in 32. A value past the
// range, such as 3,000,000,000, becomes INT32_MAX here instead of wrapping round to a negative
// coordinate.
int32_t SaturateInt32(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Each pixel of the rectangle, its four bytes at p.
// Rows are one pitch apart, so the address is asked once: a band one pixel
// wide (a horizontal gradation runs column by column) would otherwise pay a
// call a pixel.
template <class Visit>
void ForEachPixel(ISurface* surface, int32_t x, int32_t y, int32_t w, int32_t h, Visit visit) {
    // BeginWrite can answer true with a width or height of 0, when the rectangle lies on the
    // canvas but off the pixels. Such a rectangle has no pixel whose address could be asked for.
    if (w <= 0 || h <= 0) return;
    uint8_t* row = surface->GetPixelAddress(x, y);
    if (!row) return;
    // The pitch is the step in bytes from one row to the next. Rows are walked by it and not by w
    // * 4, since the rectangle is usually narrower than the surface.
    const ptrdiff_t pitch = surface->GetPitch();
    for (int32_t r = 0; r < h; ++r, row += pitch) {
        uint8_t* p = row;
        for (int32_t col = 0; col < w; ++col, p += 4) visit(p);
    }
}

// v / 255 for v in 0..255 * 255, without a division.
inline int32_t DivideBy255(int32_t v) { return (v + 1 + (v >> 8)) >> 8; }

}  // namespace

// ---- forwarders

bool CSpriteSurface::AcquireGraph() {
    // Without a valid graph the forwarders below do nothing and report nothing, so the result of
    // this call is where a missing graph shows.
    graph = graph::GetGraph();
    return graph.IsValid();
}

void CSpriteSurface::GraphCopy(ISurface* destination, int32_t dx, int32_t dy, ISurface* source, int32_t sx,
                               int32_t sy, int32_t width, int32_t height) {
    if (IGraph* g = graph.Get()) g->CopyPixel(destination, dx, dy, source, sx, sy, width, height);
}

void CSpriteSurface::GraphFillRect(ISurface* surface, int32_t x, int32_t y, int32_t width, int32_t height, int32_t r,
                                   int32_t g, int32_t b) {
    if (IGraph* pixels = graph.Get()) pixels->FillColor(surface, x, y, width, height, r, g, b);
}

void CSpriteSurface::GraphFillRectWithAlpha(ISurface* surface, int32_t x, int32_t y, int32_t width, int32_t height,
                                            int32_t r, int32_t g, int32_t b, int32_t a) {
    if (IGraph* pixels = graph.Get()) pixels->FillPixel(surface, x, y, width, height, r, g, b, a);
}

void CSpriteSurface::GraphMirrorHorizontal(ISurface* destination, ISurface* source, int32_t width, int32_t height) {
    IGraph* g = graph.Get();
    if (!g) return;
    // Colour and alpha are mirrored by separate calls, and both are needed: with one left out, a
    // pixel's colour and its alpha would come from opposite sides of the image.
    g->CopyColorMirrorX(destination, 0, 0, source, 0, 0, width, height);
    g->CopyAlphaMirrorX(destination, 0, 0, source, 0, 0, width, height);
}

void CSpriteSurface::GraphMirrorVertical(ISurface* destination, ISurface* source, int32_t width, int32_t height) {
    IGraph* g = graph.Get();
    if (!g) return;
    g->CopyColorMirrorY(destination, 0, 0, source, 0, 0, width, height);
    g->CopyAlphaMirrorY(destination, 0, 0, source, 0, 0, width, height);
}

void CSpriteSurface::GraphScaleNearest(ISurface* destination, int32_t width, int32_t height, ISurface* source,
                                       int32_t sourceWidth, int32_t sourceHeight) {
    // The whole source, from 0, 0 to its given size, is stretched onto width by height pixels at
    // the destination's corner. The source rectangle is passed in floats, the destination in whole
    // pixels.
    if (IGraph* g = graph.Get())
        g->StretchCopyPixel(destination, 0, 0, width, height, source, 0.0f, 0.0f, float(sourceWidth),
                            float(sourceHeight));
}

// ---- clipping

void CSpriteSurface::ClipRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const {
    // Without a sprite there is no size to clip to, and the arguments stay as they are.
    // IsRejectedRect refuses that case afterwards.
    if (!sprite) return;
    const int64_t width = GetWidth();
    const int64_t height = GetHeight();
    // Taking the smaller and the larger of x and x + w turns a negative size round: x = 10, w = -4
    // becomes x = 6, w = 4. On a width of 10, x = -5, w = 20 becomes x = 0, w = 10. The sum is
    // made in 64 bits so that it cannot overflow, and the upper limit is kept at 0 or more because
    // std::clamp needs its limits in order.
    const int64_t x1 = std::clamp<int64_t>(std::min<int64_t>(x, int64_t(x) + w), 0, std::max<int64_t>(width, 0));
    const int64_t x2 = std::clamp<int64_t>(std::max<int64_t>(x, int64_t(x) + w), 0, std::max<int64_t>(width, 0));
    const int64_t y1 = std::clamp<int64_t>(std::min<int64_t>(y, int64_t(y) + h), 0, std::max<int64_t>(height, 0));
    const int64_t y2 = std::clamp<int64_t>(std::max<int64_t>(y, int64_t(y) + h), 0, std::max<int64_t>(height, 0));
    x = int32_t(x1);
    y = int32_t(y1);
    w = int32_t(x2 - x1);
    h = int32_t(y2 - y1);
}

// True if the rectangle is empty or reaches outside the reported size; a negative width or height
// is measured from its other edge. After ClipRect what is left to refuse is an empty rectangle,
// such as one that lay wholly outside.
bool CSpriteSurface::IsRejectedRect(int32_t x, int32_t y, int32_t w, int32_t h) const {
    if (!sprite) return true;
    const int64_t x2 = int64_t(x) + w;
    const int64_t y2 = int64_t(y) + h;
    return std::min<int64_t>(x, x2) < 0 || std::min<int64_t>(y, y2) < 0 || std::max<int64_t>(x, x2) > GetWidth() ||
           std::max<int64_t>(y, y2) > GetHeight() || w == 0 || h == 0;
}

// Cuts the line to the reported size. Answers -1 without a sprite, 0 if no part of the line is to
// be drawn and 1 if the ends now lie inside. The early answers of 0 leave the arguments untouched;
// the last step stores the cut ends whether it answers 0 or 1.
int32_t CSpriteSurface::ClipLine(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const {
    if (!sprite) return -1;
    const int64_t width = GetWidth();
    const int64_t height = GetHeight();
    // In 64 bits: the products of coordinates far off the surface would wrap
    // in 32.
    int64_t ax = x1, ay = y1, bx = x2, by = y2;
    const auto store = [&](int32_t result) {
        x1 = SaturateInt32(ax);
        y1 = SaturateInt32(ay);
        x2 = SaturateInt32(bx);
        y2 = SaturateInt32(by);
        return result;
    };
    // An empty surface holds no point (and would divide by 0 below).
    if (width <= 0 || height <= 0) return 0;
    // Both ends beyond the same edge: the line cannot cross the surface. After this at most one
    // end lies past a given edge, so the steps below can cut each end against the other.
    if ((ax < 0 && bx < 0) || (ax >= width && bx >= width) || (ay < 0 && by < 0) || (ay >= height && by >= height))
        return 0;
    // A line with equal x is skipped, as the slope would divide by 0. Its x is already within the
    // width, or the test above would have returned.
    if (ax != bx) {
        if (ax < 0) {
            // Moves the first end along the line to column 0. The line (-4, 0) to (4, 8) gives ay
            // = 0 - 8 * -4 / 8 = 4, so it now starts at (0, 4). ay must be worked out before ax is
            // overwritten, since the slope needs the old ax.
            ay = ay - (by - ay) * ax / (bx - ax);
            ax = 0;
        }
        if (bx < 0) {
            by = ay - (by - ay) * ax / (bx - ax);
            bx = 0;
        }
        if (ax >= width) {
            // The last column is width - 1, hence the extra 1. With a width of 10, an end at (13,
            // 0) of a line to (5, 8) moves by 8 * -4 / -8 = 4 rows, to (9, 4).
            ay = ay + (by - ay) * (width - ax - 1) / (bx - ax);
            ax = width - 1;
        }
        if (bx >= width) {
            by = (width - ax - 1) * (by - ay) / (bx - ax) + ay;
            bx = width - 1;
        }
    }
    // The same cuts for the rows, starting from the ends the column cuts left. They can push x
    // outside again, which the test at the end catches.
    if (ay != by) {
        if (ay < 0) {
            ax = ax - (bx - ax) * ay / (by - ay);
            ay = 0;
        }
        if (by < 0) {
            bx = ax - (bx - ax) * ay / (by - ay);
            by = 0;
        }
        if (ay >= height) {
            ax = ax + (bx - ax) * (height - ay - 1) / (by - ay);
            ay = height - 1;
        }
        if (by >= height) {
            bx = (height - ay - 1) * (bx - ax) / (by - ay) + ax;
            by = height - 1;
        }
    }
    // A line that only passes a corner gets this far. On 10 by 10 pixels, (-4, 8) to (4, 16) is
    // cut to start at (0, 12), and the row cuts then move both ends to (-3, 9): off the surface,
    // so the answer is 0.
    const bool inside =
        ax >= 0 && ax < width && bx >= 0 && bx < width && ay >= 0 && ay < height && by >= 0 && by < height;
    return store(inside ? 1 : 0);
}

// The common start of the rectangle operations: clips, checks and takes the surface to write on.
// False makes the operation answer false. True can still come with a width or height of 0, which
// the operations pass on as nothing to do. out.surface holds the surface for as long as the caller
// keeps out.
bool CSpriteSurface::BeginWrite(int32_t x, int32_t y, int32_t w, int32_t h, SWrite& out) {
    if (!sprite) return false;
    ClipRect(x, y, w, h);
    // The rectangle is checked before the writable surface is asked for, so a refused one does not
    // cause a copy of the surface.
    if (IsRejectedRect(x, y, w, h)) return false;
    out.surface = GetWritableSurface();
    ISurface* surface = out.surface.Get();
    // A CG record can give a size while no pixels are installed.
    if (!surface || (!surface->HasPixels() && !surface->HasAlpha())) return false;
    // The size can be a canvas larger than the pixels.
    out.x = x;
    out.y = y;
    // With a canvas 100 wide over pixels 60 wide, x = 50, w = 30 leaves 10 columns. x = 70 would
    // give 60 - 70 = -10 and is raised to 0.
    out.w = std::max(0, int32_t(std::min<int64_t>(int64_t(x) + w, surface->GetWidth()) - x));
    out.h = std::max(0, int32_t(std::min<int64_t>(int64_t(y) + h, surface->GetHeight()) - y));
    return true;
}

// Shortens the write so that it does not read past the right and bottom edges of the source: a
// source 8 wide read from column 3 leaves at most 5 columns. A start beyond the source leaves 0.
void CSpriteSurface::ClipToSource(ISurface* source, int32_t sx, int32_t sy, SWrite& write) {
    const int64_t w = std::min<int64_t>(write.w, int64_t(source->GetWidth()) - sx);
    const int64_t h = std::min<int64_t>(write.h, int64_t(source->GetHeight()) - sy);
    write.w = int32_t(std::max<int64_t>(w, 0));
    write.h = int32_t(std::max<int64_t>(h, 0));
}

// ---- fills

bool CSpriteSurface::Fill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b) {
    SWrite write;
    if (!BeginWrite(x, y, w, h, write)) return false;
    GraphFillRect(write.surface.Get(), write.x, write.y, write.w, write.h, Clamp255(r), Clamp255(g), Clamp255(b));
    // True says that the rectangle was accepted. It is also the answer when no pixels lie under
    // the rectangle or there is no graph to fill with.
    return true;
}

bool CSpriteSurface::FillAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a) {
    SWrite write;
    if (!BeginWrite(x, y, w, h, write)) return false;
    // Stored as a byte: the callers pass 0..255.
    if (IGraph* g = graph.Get()) g->FillAlpha(write.surface.Get(), write.x, write.y, write.w, write.h, a);
    return true;
}

bool CSpriteSurface::BlendFill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                               int32_t a) {
    SWrite write;
    if (!BeginWrite(x, y, w, h, write)) return false;
    if (IGraph* pixels = graph.Get())
        pixels->BlendFillColor(write.surface.Get(), write.x, write.y, write.w, write.h, Clamp255(r), Clamp255(g),
                               Clamp255(b), Clamp255(a));
    return true;
}

bool CSpriteSurface::FillWithAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                   int32_t a) {
    SWrite write;
    if (!BeginWrite(x, y, w, h, write)) return false;
    GraphFillRectWithAlpha(write.surface.Get(), write.x, write.y, write.w, write.h, Clamp255(r), Clamp255(g),
                           Clamp255(b), Clamp255(a));
    return true;
}

bool CSpriteSurface::MultiplyAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t factor) {
    SWrite write;
    if (!BeginWrite(x, y, w, h, write)) return false;
    // The low byte of the factor is used, not a clamped value: 255 leaves alpha as it is, 256
    // counts as 0. With 128 an alpha of 200 becomes (25600 + 1 + 100) >> 8 = 100.
    const int32_t f = factor & 0xFF;
    ForEachPixel(write.surface.Get(), write.x, write.y, write.w, write.h,
                 [f](uint8_t* p) { p[3] = uint8_t(DivideBy255(int32_t(p[3]) * f)); });
    return true;
}

// Answers the number of columns that passed their check before the first refused one: w if none
// was refused, 0 for an empty band. A band that starts left of the surface is refused at its first
// column.
int64_t CSpriteSurface::MultiplyAlphaAcross(int32_t x, int32_t y, int32_t w, int32_t h, int32_t from, int32_t to) {
    // Column by column, each column walks every row a pitch apart, and a wide
    // band then misses the cache on nearly every pixel: the columns are
    // checked as MultiplyAlpha would check them, then written row by row.
    // No reference to the surface is kept through the checks: a second one
    // would make each check copy the surface to write on.
    std::vector<uint8_t> factors;
    int32_t left = 0, top = 0, height = 0;
    int64_t done = 0;
    for (; done < w; ++done) {
        const int64_t column = int64_t{x} + done;
        // The write record lives for one pass, so its hold on the surface is gone before the next
        // column is checked.
        SWrite write;
        if (column > INT32_MAX || !BeginWrite(int32_t(column), y, 1, h, write)) break;
        // A column on the canvas but off the pixels counts as done and gets no factor. Columns run
        // to the right, so those that do get one are side by side, and factors[i] belongs to
        // column left + i.
        if (write.w == 0 || write.h == 0) continue;
        if (factors.empty()) {
            left = write.x;
            top = write.y;
            height = write.h;
        }
        // The factor moves from one value towards the other without reaching it: from 0 to 255
        // over 4 columns gives 0, 63, 127 and 191. The product is made in 64 bits, and the low
        // byte is kept as in MultiplyAlpha.
        factors.push_back(uint8_t((int64_t{from} + done * (int64_t{to} - from) / w) & 0xFF));
    }
    if (factors.empty()) return done;
    // The checks are over and their holds released, so the surface is taken once here for the
    // whole write.
    const common::CInterfacePtr<ISurface> surface = GetWritableSurface();
    uint8_t* row = surface.IsValid() ? surface->GetPixelAddress(left, top) : nullptr;
    if (!row) return done;
    const ptrdiff_t pitch = surface->GetPitch();
    for (int32_t r = 0; r < height; ++r, row += pitch)
        for (size_t i = 0; i < factors.size(); ++i) {
            uint8_t& alpha = row[i * 4 + 3];
            alpha = uint8_t(DivideBy255(int32_t(alpha) * factors[i]));
        }
    return done;
}

// ---- copies and blends

bool CSpriteSurface::CopySurface(int32_t dx, int32_t dy, ISurface* source, int32_t, int32_t, int32_t w, int32_t h) {
    SWrite write;
    // The source is tested first, so a null one is refused before the writable surface is taken.
    // The copy starts at 0, 0 of the source whatever source position is passed; BlendSurface and
    // AlphaBlendSurface do use theirs.
    if (!source || !BeginWrite(dx, dy, w, h, write)) return false;
    ClipToSource(source, 0, 0, write);
    GraphCopy(write.surface.Get(), write.x, write.y, source, 0, 0, write.w, write.h);
    return true;
}

bool CSpriteSurface::CopyColor(int32_t dx, int32_t dy, ISurface* source, int32_t, int32_t, int32_t w, int32_t h) {
    SWrite write;
    if (!source || !BeginWrite(dx, dy, w, h, write)) return false;
    ClipToSource(source, 0, 0, write);
    if (IGraph* g = graph.Get()) g->CopyColor(write.surface.Get(), write.x, write.y, source, 0, 0, write.w, write.h);
    return true;
}

bool CSpriteSurface::PaintAlphaSurface(int32_t dx, int32_t dy, ISurface* source, int32_t, int32_t, int32_t w,
                                       int32_t h) {
    SWrite write;
    if (!source || !BeginWrite(dx, dy, w, h, write)) return false;
    ClipToSource(source, 0, 0, write);
    if (IGraph* g = graph.Get()) g->CopyAlpha(write.surface.Get(), write.x, write.y, source, 0, 0, write.w, write.h);
    return true;
}

bool CSpriteSurface::BlendSurface(int32_t dx, int32_t dy, ISurface* source, int32_t sx, int32_t sy, int32_t w,
                                  int32_t h) {
    SWrite write;
    if (!source || !BeginWrite(dx, dy, w, h, write)) return false;
    ClipToSource(source, sx, sy, write);
    if (IGraph* g = graph.Get())
        g->BlendColorByAlpha(write.surface.Get(), write.x, write.y, source, sx, sy, write.w, write.h);
    return true;
}

bool CSpriteSurface::AlphaBlendSurface(int32_t dx, int32_t dy, ISurface* source, int32_t sx, int32_t sy, int32_t w,
                                       int32_t h) {
    SWrite write;
    if (!source || !BeginWrite(dx, dy, w, h, write)) return false;
    ClipToSource(source, sx, sy, write);
    if (IGraph* g = graph.Get())
        g->BlendPixelByAlpha(write.surface.Get(), write.x, write.y, source, sx, sy, write.w, write.h);
    return true;
}

// ---- colour operations

bool CSpriteSurface::Grayscale(int32_t x, int32_t y, int32_t w, int32_t h) {
    SWrite write;
    if (!BeginWrite(x, y, w, h, write)) return false;
    ForEachPixel(write.surface.Get(), write.x, write.y, write.w, write.h, [](uint8_t* p) {
        // The weights add up to 1024, so the shift by 10 divides by their sum and white stays 255.
        // A pixel of 255, 0, 0 becomes 78030 >> 10 = 76. The fourth byte is left alone.
        const auto grey = uint8_t((306 * int32_t(p[0]) + 601 * int32_t(p[1]) + 117 * int32_t(p[2])) >> 10);
        p[0] = p[1] = p[2] = grey;
    });
    return true;
}

bool CSpriteSurface::InvertColors(int32_t x, int32_t y, int32_t w, int32_t h) {
    SWrite write;
    if (!BeginWrite(x, y, w, h, write)) return false;
    ForEachPixel(write.surface.Get(), write.x, write.y, write.w, write.h, [](uint8_t* p) {
        // The three colour bytes are turned round and the alpha byte is kept, so a second call on
        // the same rectangle restores it.
        p[0] = uint8_t(255 - p[0]);
        p[1] = uint8_t(255 - p[1]);
        p[2] = uint8_t(255 - p[2]);
    });
    return true;
}

bool CSpriteSurface::ColorThroughTemporary(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                           int32_t b, bool multiply) {
    SWrite write;
    if (!BeginWrite(x, y, w, h, write)) return false;
    // The pixel operations add (multiply) surfaces, not colours: the colour
    // comes from a surface of this one's size filled with it.
    CSpriteSurface colour;
    // From here on the rectangle has been accepted, so a temporary that cannot be made ends the
    // operation with true and the pixels unchanged.
    if (!colour.CreatePixelOnlySurface(GetWidth(), GetHeight())) return true;
    colour.Fill(0, 0, GetWidth(), GetHeight(), Clamp255(r), Clamp255(g), Clamp255(b));
    common::CInterfacePtr<ISurface> source = colour.GetSurface();
    IGraph* pixels = graph.Get();
    if (!pixels || !source.IsValid()) return true;
    // The temporary has the reported size, so the same x and y address both surfaces and no offset
    // has to be worked out.
    ClipToSource(source.Get(), write.x, write.y, write);
    if (multiply)
        pixels->MultiplyColor(write.surface.Get(), write.x, write.y, source.Get(), write.x, write.y, write.w, write.h);
    else
        pixels->AddColor(write.surface.Get(), write.x, write.y, source.Get(), write.x, write.y, write.w, write.h);
    return true;
}

bool CSpriteSurface::AddColor(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b) {
    return ColorThroughTemporary(x, y, w, h, r, g, b, false);
}

bool CSpriteSurface::MultiplyColor(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b) {
    return ColorThroughTemporary(x, y, w, h, r, g, b, true);
}

bool CSpriteSurface::Blur(int32_t x, int32_t y, int32_t w, int32_t h, int32_t blur, bool vertical) {
    SWrite write;
    if (!BeginWrite(x, y, w, h, write)) return false;
    IGraph* g = graph.Get();
    if (!g) return true;
    // Every output reads its unblurred neighbours, all inside the rectangle:
    // the blur copies that much of a source that is its destination. A copy
    // of the whole surface for each step made a saved build of 4,096 blurs
    // of one pixel of a large surface copy it 4,096 times.
    ISurface* surface = write.surface.Get();
    if (vertical)
        g->BlurColorY(surface, write.x, write.y, surface, write.x, write.y, write.w, write.h, blur);
    else
        g->BlurColorX(surface, write.x, write.y, surface, write.x, write.y, write.w, write.h, blur);
    return true;
}

bool CSpriteSurface::HorizontalBlur(int32_t x, int32_t y, int32_t w, int32_t h, int32_t blur) {
    return Blur(x, y, w, h, blur, false);
}

bool CSpriteSurface::VerticalBlur(int32_t x, int32_t y, int32_t w, int32_t h, int32_t blur) {
    return Blur(x, y, w, h, blur, true);
}

// ---- thin lines

template <class Put>
bool CSpriteSurface::ThinLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Put put) {
    // The surface is held for the whole line, so the addresses given to put stay valid. False
    // means there is no surface or no sprite; a line wholly outside is answered with true.
    common::CInterfacePtr<ISurface> target = GetWritableSurface();
    ISurface* surface = target.Get();
    if (!surface) return false;
    const int32_t clipped = ClipLine(x1, y1, x2, y2);
    if (clipped < 0) return false;
    if (clipped == 0) return true;
    // The line lies inside the size, which a canvas can make larger than the
    // pixels.
    const int32_t pixelWidth = surface->GetWidth();
    const int32_t pixelHeight = surface->GetHeight();
    // Points off the pixels are skipped one by one and the line is not cut a second time, so the
    // part that is drawn keeps the slope of the whole line.
    const auto at = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= pixelWidth || y >= pixelHeight) return;
        if (uint8_t* p = surface->GetPixelAddress(x, y)) put(p);
    };
    const int64_t dx = int64_t(x2) - x1;
    const int64_t dy = int64_t(y2) - y1;
    // Both ends are drawn, in whichever order they come. A line whose ends are the same point also
    // comes here and sets one pixel.
    if (dy == 0) {
        for (int32_t x = std::min(x1, x2); x <= std::max(x1, x2); ++x) at(x, y1);
    } else if (dx == 0) {
        for (int32_t y = std::min(y1, y2); y <= std::max(y1, y2); ++y) at(x1, y);
    } else if (std::llabs(dy) < std::llabs(dx)) {
        const bool fromFirst = x1 < x2;
        const int32_t xs = fromFirst ? x1 : x2, xe = fromFirst ? x2 : x1;
        int64_t y = int64_t(fromFirst ? y1 : y2) * 256;
        // Rows are counted in 1/256 of a pixel, one step for each column. From (0, 0) to (4, 2)
        // the step is 128 and the rows are 0, 0, 1, 1, 2. Starting from the other end changes the
        // sign of both dx and dy, so the step holds for either order.
        const int64_t step = dy * 256 / dx;
        for (int32_t x = xs; x <= xe; ++x, y += step) at(x, int32_t(y >> 8));
    } else {
        // Lines at least as steep as the diagonal advance row by row; stepping by columns would
        // leave gaps between their pixels.
        const bool fromFirst = y1 < y2;
        const int32_t ys = fromFirst ? y1 : y2, ye = fromFirst ? y2 : y1;
        int64_t x = int64_t(fromFirst ? x1 : x2) * 256;
        const int64_t step = dx * 256 / dy;
        for (int32_t y = ys; y <= ye; ++y, x += step) at(int32_t(x >> 8), y);
    }
    return true;
}

bool CSpriteSurface::DrawThinLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int32_t g, int32_t b) {
    const auto red = uint8_t(Clamp255(r)), green = uint8_t(Clamp255(g)), blue = uint8_t(Clamp255(b));
    return ThinLine(x1, y1, x2, y2, [&](uint8_t* p) {
        p[0] = red;
        p[1] = green;
        p[2] = blue;
    });
}

bool CSpriteSurface::DrawThinLineAlpha(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t a) {
    // A surface without an alpha map has nothing to write, which counts as success. With no
    // surface at all the test is passed over and ThinLine gives the answer.
    if (sprite && sprite->Surface() && !HasAlphaMap()) return true;
    const auto alpha = uint8_t(Clamp255(a));
    return ThinLine(x1, y1, x2, y2, [&](uint8_t* p) { p[3] = alpha; });
}

}  // namespace partsengine
