// The window's size arithmetic, kept apart from any window so that it can be
// checked with plain numbers: how a dragged frame keeps the picture's aspect
// ratio and snaps to the preferred sizes.
#pragma once

#include <cstdint>

#include "platform/window/win_messages.h"

namespace mainwindow {

// The frame edge being dragged, by the window system's numbering.
enum class ESizingEdge : uint32_t {
    Left = 1,
    Right = 2,
    Top = 3,
    TopLeft = 4,
    TopRight = 5,
    Bottom = 6,
    BottomLeft = 7,
    BottomRight = 8,
};

struct SSizingLimits {
    // Window rectangle less client rectangle.
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    // The size whose aspect the client keeps, and the two sizes a drag snaps
    // to within 32 pixels (base first).
    int32_t requestedWidth = 0;
    int32_t requestedHeight = 0;
    int32_t baseWidth = 0;
    int32_t baseHeight = 0;
    int32_t alternativeWidth = 0;
    int32_t alternativeHeight = 0;
    // The virtual screen's top-left corner and the largest window size.
    int32_t virtualLeft = 0;
    int32_t virtualTop = 0;
    int32_t maxTrackWidth = 0;
    int32_t maxTrackHeight = 0;
};

// The window rectangle (screen coordinates, frame included) that a drag of
// `edge` to `rect` ends at. The requested and base sizes must be at least
// 1 x 1.
platform::SRect AdjustSizingRect(ESizingEdge edge, platform::SRect rect, const SSizingLimits& limits);

// The edge a resize that the window system reports after the fact is taken
// to have been dragged by: the right edge for a width change, the bottom
// edge for a height change, the corner for both.
ESizingEdge EdgeOfResize(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight);

// The scale kept in 0.1 .. 1.0.
float ClampWindowScale(float scale);

}  // namespace mainwindow
