// The one process-wide maker of plain 32-bit surfaces: decoders, text
// surfaces, the video player, the parts and 3D engines, screenshots and the
// graphics engine all take their pictures from here.
#pragma once

#include <cstdint>

#include "foundation/interface.h"
#include "foundation/surface.h"

class ISurfaceFactory : public IInterface {
public:
    // Colour and alpha. Null for a size below 1 or a depth other than 32.
    virtual ISurface* CreateSurface(int32_t width, int32_t height, int32_t bitsPerPixel) = 0;
    // Colour only.
    virtual ISurface* CreatePixelSurface(int32_t width, int32_t height, int32_t bitsPerPixel) = 0;
    // Alpha only; always 32 bits per pixel.
    virtual ISurface* CreateAlphaSurface(int32_t width, int32_t height) = 0;

protected:
    ~ISurfaceFactory() = default;
};

inline constexpr GUID kIID_ISurfaceFactory = common::GuidFromString("{379EAAEC-3599-4511-8B31-43F3EC8F516D}");

namespace surfacefactory {

// Replaces the module's factory with a new one; part of Boot's factory step.
bool CreateSurfaceFactory();
// Empties the module's factory (teardown); surfaces already made live on.
void DestroySurfaceFactory();
// A counted copy of the module's factory; empty before the factory step.
common::CInterfacePtr<ISurfaceFactory> GetSurfaceFactory();

// Which bytes of a surface carry meaning, as the three factory operations
// make them.
enum class SurfaceContent { ColourAndAlpha, ColourOnly, AlphaOnly };

// For a caller that writes all four bytes of every pixel before anyone else
// sees the surface, and drops it otherwise: the pixels are left as the
// allocator gives them instead of cleared first, which for a large decoded
// picture is a fair part of the decode. The rest of the buffer (the row
// padding and the slack around the pixels) is still zero. A factory other
// than this module's makes its usual cleared surface. Null as the factory's
// operations give it (the bit depth is always 32).
ISurface* CreateSurfaceToOverwrite(ISurfaceFactory* factory, SurfaceContent content, int32_t width, int32_t height);

// Tests only: a value 0..255 fills the pixels of surfaces made to be
// overwritten with that byte, so a byte the caller leaves shows; -1 goes
// back to leaving them unset.
void SetOverwriteFillForTest(int fill);

// Bytes per row for a 32-bit surface of the given width: a multiple of 16.
constexpr int32_t SurfacePitch(int32_t width) { return (width * 4 + 15) & ~15; }

}  // namespace surfacefactory
