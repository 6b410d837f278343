// What the text fuzz programs share: the surface factory and pixel
// operations started once, and a character source that answers every
// character with a new 8 x 16 surface (a fullwidth one for two-byte
// characters), so that layout, packing and drawing run without fonts.
#pragma once

#include <string>

#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"
#include "parts/sprites/text_line_sprite.h"

namespace textfuzz {

inline common::CInterfacePtr<ISurface> FixedCharSurface(const std::string& c, const textsurface::CTextSurfaceProperty&) {
    common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    if (!factory.IsValid()) return {};
    return common::CInterfacePtr<ISurface>(factory->CreateSurface(c.size() == 2 ? 16 : 8, 16, 32));
}

inline void StartOnce() {
    static const bool started = [] {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        partsengine::SetCharSurfaceSource(FixedCharSurface);
        return true;
    }();
    (void)started;
}

}  // namespace textfuzz
