// A picture in memory that the rest of the system reads row by row, whoever
// made it: decoders, text rasterisers, screenshots, drawing sections.
#pragma once

#include <cstdint>

#include "foundation/interface.h"

// Rows are top-down and one pitch apart; every implementation keeps the pitch
// a multiple of 16 bytes. Pixel addresses are not bounds-checked: the caller
// stays within width and height.
class ISurface : public IInterface {
public:
    // Null while the surface holds no pixels.
    virtual uint8_t* GetPixelAddress(int32_t x, int32_t y) = 0;
    // The second plane, for surfaces that keep one; null otherwise.
    virtual uint8_t* GetExtraPlaneAddress(int32_t x, int32_t y) = 0;
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual int32_t GetBitsPerPixel() = 0;
    // Bytes from one row to the next.
    virtual int32_t GetPitch() = 0;
    virtual int32_t GetExtraPlanePitch() = 0;
    // The surface carries colour (for a drawing section: it exists).
    virtual bool HasPixels() = 0;
    virtual bool HasAlpha() = 0;

protected:
    ~ISurface() = default;
};
