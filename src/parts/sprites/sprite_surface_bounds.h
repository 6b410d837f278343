// The inclusive bounds record of the sprite surface's dirty area and of the
// rasteriser's coverage map.
#pragma once

#include <climits>
#include <cstdint>

class ISurface;

namespace partsengine {

// Inclusive bounds; the empty value has left above right.
struct SDirtyBounds {
    int32_t left = INT32_MAX;
    int32_t top = INT32_MAX;
    int32_t right = INT32_MIN;
    int32_t bottom = INT32_MIN;
};

}  // namespace partsengine
