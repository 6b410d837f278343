// The pixel steps that build the 3D engine's texture surfaces from pictures
// and alpha maps. Surfaces are 32-bit, four bytes a pixel, byte 3 the alpha;
// each walks its rows one pitch apart.
#pragma once

#include <cstdint>

class IGraph;
class ISurface;

namespace varrowengine {

// All four bytes of every pixel of the source onto the target, or opaque
// white when the source has no pixels. False when the sizes differ or the
// target has no pixels.
bool CopyPicture(IGraph* graph, ISurface* target, ISurface* source);
// The map's alpha channel into the target's byte 3, or the map's byte 0
// when the map has no alpha channel. False when the target has no pixels or
// the sizes differ.
bool PutAlphaMap(IGraph* graph, ISurface* target, ISurface* map);
// 255 minus the map's byte 0 (its byte 3 when it has no pixels) into the
// target's byte 3. False as PutAlphaMap.
bool PutInvertedAlphaMap(ISurface* target, ISurface* map);

// Over the source's width and height; bytes 0 to 2 of the target stay.
void CopyByte0ToAlpha(ISurface* target, ISurface* source);
void CopyInvertedByte0ToAlpha(ISurface* target, ISurface* source);
void CopyInvertedAlpha(ISurface* target, ISurface* source);
// Byte 3 of every pixel to the value.
void SetAlphaBytes(ISurface* target, uint8_t value);

}  // namespace varrowengine
