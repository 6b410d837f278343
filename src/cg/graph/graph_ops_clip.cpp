/*
 * Turns a requested rectangle into one that lies wholly inside the surfaces, so that the pixel
 * loops need no bounds checks. ClipSpan works on one axis at a time, and ClipFillRect and
 * ClipCopyRect combine two spans into start addresses, pitches and a size. On false the output
 * rectangle is left unwritten and the caller must not use it.
 */
#include <algorithm>

#include "cg/graph/graph_ops_internal.h"

namespace graph::detail {

// The order of the tests matters: the null check guards the calls, and the size is known to be
// positive before pixel (0, 0) is asked for.
bool IsDrawableSurface(ISurface* surface) {
    return surface && surface->GetBitsPerPixel() == 32 && surface->GetWidth() > 0 && surface->GetHeight() > 0 &&
           surface->GetPixelAddress(0, 0) != nullptr;
}

bool ClipSpan(int32_t dst, int32_t dstExtent, int32_t src, int32_t srcExtent, int32_t count, bool reversed,
              int32_t& first, int32_t& end) {
    // 64-bit: offsets and extents near the int range must not wrap.
    int64_t lo = std::max<int64_t>(0, -int64_t{dst});
    int64_t hi = std::min<int64_t>(count, int64_t{dstExtent} - dst);
    // Reversed, step k reads source position src + count - 1 - k. With src 0, count 8 and
    // srcExtent 5, steps 0 to 2 would read 7 to 5, so lo becomes 3.
    if (reversed) {
        lo = std::max<int64_t>(lo, int64_t{src} + count - srcExtent);
        hi = std::min<int64_t>(hi, int64_t{src} + count);
    } else {
        lo = std::max<int64_t>(lo, -int64_t{src});
        hi = std::min<int64_t>(hi, int64_t{srcExtent} - src);
    }
    if (lo >= hi) return false;
    first = static_cast<int32_t>(lo);
    end = static_cast<int32_t>(hi);
    return true;
}

bool ClipFillRect(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, SPixelRect& rect) {
    if (width <= 0 || height <= 0 || !IsDrawableSurface(dst)) return false;
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // The surface stands in for the source too: it clips the same way.
    if (!ClipSpan(x, dst->GetWidth(), x, dst->GetWidth(), width, false, x0, x1)) return false;
    if (!ClipSpan(y, dst->GetHeight(), y, dst->GetHeight(), height, false, y0, y1)) return false;
    rect.dst = dst->GetPixelAddress(static_cast<int32_t>(int64_t{x} + x0), static_cast<int32_t>(int64_t{y} + y0));
    rect.dstPitch = dst->GetPitch();
    rect.width = x1 - x0;
    rect.height = y1 - y0;
    return true;
}

bool ClipCopyRect(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY, int32_t width,
                  int32_t height, bool mirrorX, bool mirrorY, SPixelRect& rect) {
    if (width <= 0 || height <= 0 || !IsDrawableSurface(dst) || !IsDrawableSurface(src)) return false;
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!ClipSpan(x, dst->GetWidth(), srcX, src->GetWidth(), width, mirrorX, x0, x1)) return false;
    if (!ClipSpan(y, dst->GetHeight(), srcY, src->GetHeight(), height, mirrorY, y0, y1)) return false;
    // Inside the source after clipping, though the sums on the way may not be.
    const auto firstSrcX = static_cast<int32_t>(mirrorX ? int64_t{srcX} + width - 1 - x0 : int64_t{srcX} + x0);
    const auto firstSrcY = static_cast<int32_t>(mirrorY ? int64_t{srcY} + height - 1 - y0 : int64_t{srcY} + y0);
    rect.dst = dst->GetPixelAddress(static_cast<int32_t>(int64_t{x} + x0), static_cast<int32_t>(int64_t{y} + y0));
    rect.dstPitch = dst->GetPitch();
    rect.src = src->GetPixelAddress(firstSrcX, firstSrcY);
    // Widened before negation, so the row step is a signed pointer offset. A mirrored x needs no
    // such change: GraphRunMirrorX steps backwards itself.
    rect.srcPitch = mirrorY ? -ptrdiff_t{src->GetPitch()} : ptrdiff_t{src->GetPitch()};
    rect.width = x1 - x0;
    rect.height = y1 - y0;
    return true;
}

}  // namespace graph::detail
