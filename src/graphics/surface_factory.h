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

// Bytes per row for a 32-bit surface of the given width: a multiple of 16.
constexpr int32_t SurfacePitch(int32_t width) { return (width * 4 + 15) & ~15; }

}  // namespace surfacefactory
