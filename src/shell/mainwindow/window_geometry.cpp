/*
 * Fits a dragged window rectangle to the requested aspect ratio and snaps its client area to a
 * preferred size when close to one. AdjustSizingRect shifts the rectangle into the virtual screen,
 * picks the axis that drives and clamps again where the ratio step may have moved the top or left
 * edge outwards. The width-driven routine holds the arithmetic; height-driven drags pass through
 * it with rectangle and limits transposed, and the result is turned back. Nothing is kept between
 * calls.
 */
#include "shell/mainwindow/window_geometry.h"

#include <cstdlib>

namespace mainwindow {

namespace {

using platform::SRect;

constexpr int32_t kSizingSnapDistance = 32;

// The product is formed in 64 bits, so two int32 extents cannot overflow it. The quotient drops
// its fraction: 600 * 1001 / 800 gives 750.
int32_t ScaleSizingInt(int64_t value, int64_t numerator, int64_t denominator) {
    return denominator == 0 ? 0 : static_cast<int32_t>(value * numerator / denominator);
}

// Which sides move: the moving side follows the pointer, the adjusted edge
// keeps the aspect ratio.
struct SSizingSides {
    bool movingIsLow;    // the moving side is L (width-driven) or T (height-driven)
    bool adjustedIsLow;  // the adjusted edge is T (width-driven) or L (height-driven)
};

// Both edges shift by the same amount, so the height is kept.
void ClampSizingTop(SRect& rect, const SSizingLimits& limits) {
    if (rect.top >= limits.virtualTop) return;
    const int32_t shift = limits.virtualTop - rect.top;
    rect.top += shift;
    rect.bottom += shift;
}

void ClampSizingLeft(SRect& rect, const SSizingLimits& limits) {
    if (rect.left >= limits.virtualLeft) return;
    const int32_t shift = limits.virtualLeft - rect.left;
    rect.left += shift;
    rect.right += shift;
}

// With a base and requested size of 800 x 600, a client area dragged to 820 x 590 has dw 20 and dh
// -10. It snaps to 800 x 600, and the ratio step then changes nothing.
void SizeWidthDriven(SRect& rect, const SSizingLimits& limits, SSizingSides sides) {
    int32_t cw = rect.right - rect.left - limits.frameWidth;
    int32_t ch = rect.bottom - rect.top - limits.frameHeight;
    const int32_t sizes[2][2] = {{limits.baseWidth, limits.baseHeight},
                                 {limits.alternativeWidth, limits.alternativeHeight}};
    for (const auto& size : sizes) {
        const int32_t dw = cw - size[0];
        const int32_t dh = ch - size[1];
        // The driven extent alone decides: 31 pixels off snaps, 32 does not, however far off the
        // other extent is.
        if (std::abs(dw) >= kSizingSnapDistance) continue;
        if (sides.movingIsLow) rect.left += dw; else rect.right -= dw;
        if (sides.adjustedIsLow) rect.top += dh; else rect.bottom -= dh;
        cw = size[0];
        ch = size[1];
        break;
    }
    // The height is recomputed even after a snap, so the requested ratio wins where a snap size
    // has a different one.
    const int32_t h = ScaleSizingInt(limits.requestedHeight, cw, limits.requestedWidth);
    if (sides.adjustedIsLow) rect.top += ch - h; else rect.bottom += h - ch;
    const int32_t height = rect.bottom - rect.top;
    if (height <= limits.maxTrackHeight) return;
    // The limit includes the frame, while h does not. With an 800 x 600 base, a frame height of 39
    // and a limit of 1000, h = 1200 gives an excess of 239, and w becomes 961 * 800 / 600 = 1281.
    const int32_t excess = height - limits.maxTrackHeight;
    const int32_t w = ScaleSizingInt(h - excess, limits.baseWidth, limits.baseHeight);
    if (sides.movingIsLow) rect.left = rect.right - w - limits.frameWidth;
    else rect.right = rect.left + w + limits.frameWidth;
    if (sides.adjustedIsLow) rect.top = rect.bottom - limits.maxTrackHeight;
    else rect.bottom = rect.top + limits.maxTrackHeight;
}

// Height-driven sizing is width-driven sizing with the axes swapped.
SRect TransposeSizingRect(const SRect& rect) { return {rect.top, rect.left, rect.bottom, rect.right}; }

// A field added to SSizingLimits must be swapped here too, or height-driven drags would see its
// default value.
SSizingLimits TransposeSizingLimits(const SSizingLimits& limits) {
    SSizingLimits swapped;
    swapped.frameWidth = limits.frameHeight;
    swapped.frameHeight = limits.frameWidth;
    swapped.requestedWidth = limits.requestedHeight;
    swapped.requestedHeight = limits.requestedWidth;
    swapped.baseWidth = limits.baseHeight;
    swapped.baseHeight = limits.baseWidth;
    swapped.alternativeWidth = limits.alternativeHeight;
    swapped.alternativeHeight = limits.alternativeWidth;
    swapped.virtualLeft = limits.virtualTop;
    swapped.virtualTop = limits.virtualLeft;
    swapped.maxTrackWidth = limits.maxTrackHeight;
    swapped.maxTrackHeight = limits.maxTrackWidth;
    return swapped;
}

// The moving side is T or B, the adjusted edge L or R.
void SizeHeightDriven(SRect& rect, const SSizingLimits& limits, SSizingSides sides) {
    SRect swapped = TransposeSizingRect(rect);
    // The swapped call checks maxTrackWidth, as its height limit.
    SizeWidthDriven(swapped, TransposeSizingLimits(limits), sides);
    rect = TransposeSizingRect(swapped);
}

}  // namespace

SRect AdjustSizingRect(ESizingEdge edge, SRect rect, const SSizingLimits& limits) {
    // These four sizes become divisors on one axis or the other, so the rectangle is returned
    // untouched if one is below 1.
    if (limits.requestedWidth < 1 || limits.requestedHeight < 1 || limits.baseWidth < 1 || limits.baseHeight < 1)
        return rect;
    ClampSizingTop(rect, limits);
    ClampSizingLeft(rect, limits);
    const int32_t cw = rect.right - rect.left - limits.frameWidth;
    const int32_t ch = rect.bottom - rect.top - limits.frameHeight;
    // A corner follows the axis that gives the larger picture. For a requested 800 x 600, a client
    // area of 800 x 700 goes by height and widens to 933, while 1000 x 700 goes by width and grows
    // to 750 high.
    const bool cornerByHeight = ScaleSizingInt(limits.requestedHeight, cw, limits.requestedWidth) < ch;
    switch (edge) {
        case ESizingEdge::Left: SizeWidthDriven(rect, limits, {true, false}); break;
        case ESizingEdge::Right: SizeWidthDriven(rect, limits, {false, false}); break;
        case ESizingEdge::Top: SizeHeightDriven(rect, limits, {true, false}); break;
        case ESizingEdge::Bottom: SizeHeightDriven(rect, limits, {false, false}); break;
        case ESizingEdge::TopLeft:
            if (cornerByHeight) {
                SizeHeightDriven(rect, limits, {true, true});
                // Keeping the ratio may have pushed the left edge out past the virtual screen
                // again.
                ClampSizingLeft(rect, limits);
            } else {
                SizeWidthDriven(rect, limits, {true, true});
                ClampSizingTop(rect, limits);
            }
            break;
        case ESizingEdge::TopRight:
            if (cornerByHeight) {
                SizeHeightDriven(rect, limits, {true, false});
            } else {
                SizeWidthDriven(rect, limits, {false, true});
                ClampSizingTop(rect, limits);
            }
            break;
        case ESizingEdge::BottomLeft:
            if (cornerByHeight) {
                SizeHeightDriven(rect, limits, {false, true});
                ClampSizingLeft(rect, limits);
            } else {
                SizeWidthDriven(rect, limits, {true, false});
            }
            break;
        case ESizingEdge::BottomRight:
            if (cornerByHeight) SizeHeightDriven(rect, limits, {false, false});
            else SizeWidthDriven(rect, limits, {false, false});
            break;
    }
    return rect;
}

// An unchanged size also gives BottomRight.
ESizingEdge EdgeOfResize(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight) {
    const bool width = oldWidth != newWidth;
    const bool height = oldHeight != newHeight;
    if (width && !height) return ESizingEdge::Right;
    if (height && !width) return ESizingEdge::Bottom;
    return ESizingEdge::BottomRight;
}

// NaN needs its own test because it fails both range comparisons and would be returned as it is.
float ClampWindowScale(float scale) {
    // A scale that is no number (a damaged settings file) is the full size.
    if (scale != scale) return 1.0f;
    if (scale >= 1.0f) return 1.0f;
    if (scale <= 0.1f) return 0.1f;
    return scale;
}

}  // namespace mainwindow
