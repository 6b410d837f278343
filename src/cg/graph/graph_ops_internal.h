// What the pixel operations' source files share: rectangles clipped to
// surfaces, exact division by a constant, and the scaling and blurring
// operations that the graph object hands on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/surface.h"

namespace graph::detail {

// 128-bit integers, for products of two 64-bit numbers.
__extension__ typedef __int128 GraphWideInt;
__extension__ typedef unsigned __int128 GraphWideUnsigned;

// A surface that the operations may touch: present, 32 bits per pixel, with
// pixels and a size.
bool IsDrawableSurface(ISurface* surface);

// The clipped rectangle of one or two surfaces, as start addresses and
// pitches. For a copy mirrored along x, src is the source pixel of each row's
// first destination pixel and the row walks the source backwards; mirrored
// along y, srcPitch is negative.
struct SPixelRect {
    uint8_t* dst = nullptr;
    ptrdiff_t dstPitch = 0;
    const uint8_t* src = nullptr;
    ptrdiff_t srcPitch = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// False when nothing of the rectangle lies inside the surface(s).
bool ClipFillRect(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, SPixelRect& rect);
bool ClipCopyRect(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY, int32_t width,
                  int32_t height, bool mirrorX, bool mirrorY, SPixelRect& rect);

// The offsets i in [0, count) for which dst + i lies in [0, dstExtent) and the
// source index lies in [0, srcExtent); the source index is src + i, or
// src + count - 1 - i when reversed. False when there are none.
bool ClipSpan(int32_t dst, int32_t dstExtent, int32_t src, int32_t srcExtent, int32_t count, bool reversed,
              int32_t& first, int32_t& end);

// Truncated division of non-negative 64-bit numbers by one divisor, without a
// division instruction per number: an estimate from the divisor's reciprocal,
// corrected once.
class CExactDivider {
public:
    explicit CExactDivider(uint64_t divisor) : m_divisor(divisor), m_reciprocal(~uint64_t{0} / divisor) {}
    uint64_t Divide(uint64_t n) const {
        uint64_t q = static_cast<uint64_t>((static_cast<GraphWideUnsigned>(n) * m_reciprocal) >> 64);
        if (n - q * m_divisor >= m_divisor) ++q;
        return q;
    }

private:
    uint64_t m_divisor;
    uint64_t m_reciprocal;
};

// The scaled copies and blurs; the graph object checks nothing before it
// calls them.
void StretchCopyNearest(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, ISurface* src,
                        float srcX, float srcY, float srcWidth, float srcHeight, bool wholePixels);
void ShrinkCopyArea(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, ISurface* src, int32_t srcX,
                    int32_t srcY, int32_t srcWidth, int32_t srcHeight, bool wholePixels);
void BilinearStretch(ISurface* dst, float x, float y, float width, float height, ISurface* src, float srcX,
                     float srcY, float srcWidth, float srcHeight);
void BoxBlur(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY, int32_t width,
             int32_t height, int32_t radius, bool alongY);

}  // namespace graph::detail
