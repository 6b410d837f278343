/*
 * Copies colour and alpha between surfaces of equal size. The functions that return bool check
 * pointers, sizes and the target's pixels, then hand the work to IGraph or to one of the functions
 * that write byte 3. Those check nothing themselves and share one per-pixel loop, differing in how
 * they compute the new word.
 */
#include "scene3d/data/surface_pixels.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "cg/graph/graph.h"
#include "foundation/surface.h"

namespace varrowengine {

namespace {

bool SameSurfaceSize(ISurface* a, ISurface* b) { return a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight(); }

// Runs pixel(targetWord, sourceWord) -> new target word over every pixel,
// on whole little-endian words so that the loops vectorise.
template <class Pixel>
void ForEachPixelWord(ISurface* target, ISurface* source, Pixel pixel) {
    // The source sets the area, so the target must be at least as large. A width or height of zero
    // touches nothing.
    const int32_t width = source->GetWidth();
    const int32_t height = source->GetHeight();
    for (int32_t y = 0; y < height; ++y) {
        // Asked for anew on each row, so the two surfaces may have different pitches.
        uint8_t* t = target->GetPixelAddress(0, y);
        const uint8_t* s = source->GetPixelAddress(0, y);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t tw = 0;
            uint32_t sw = 0;
            // memcpy puts no alignment demand on the byte rows.
            std::memcpy(&tw, t + 4 * x, 4);
            std::memcpy(&sw, s + 4 * x, 4);
            tw = pixel(tw, sw);
            std::memcpy(t + 4 * x, &tw, 4);
        }
    }
}

// Byte 3 of a pixel is the top byte of its word.
static_assert(std::endian::native == std::endian::little);
constexpr uint32_t kPixelColourBits = 0x00FFFFFFu;

}  // namespace

bool CopyPicture(IGraph* graph, ISurface* target, ISurface* source) {
    if (!graph || !target || !source || !SameSurfaceSize(target, source) || !target->HasPixels()) return false;
    const int32_t width = source->GetWidth();
    const int32_t height = source->GetHeight();
    if (source->HasPixels())
        graph->CopyPixel(target, 0, 0, source, 0, 0, width, height);
    else
        graph->FillPixel(target, 0, 0, width, height, 255, 255, 255, 255);
    return true;
}

bool PutAlphaMap(IGraph* graph, ISurface* target, ISurface* map) {
    if (!graph || !target || !map || !target->HasPixels() || !SameSurfaceSize(target, map)) return false;
    if (map->HasAlpha())
        graph->CopyAlpha(target, 0, 0, map, 0, 0, map->GetWidth(), map->GetHeight());
    else
        CopyByte0ToAlpha(target, map);
    return true;
}

bool PutInvertedAlphaMap(ISurface* target, ISurface* map) {
    if (!target || !map || !target->HasPixels() || !SameSurfaceSize(target, map)) return false;
    if (map->HasPixels())
        CopyInvertedByte0ToAlpha(target, map);
    else
        CopyInvertedAlpha(target, map);
    return true;
}

// The shift moves byte 0 to the top and drops the other three: a source word 0x00332240 gives
// alpha 0x40.
void CopyByte0ToAlpha(ISurface* target, ISurface* source) {
    ForEachPixelWord(target, source, [](uint32_t t, uint32_t s) { return (t & kPixelColourBits) | (s << 24); });
}

// The complement comes before the shift: byte 0 of 0x40 becomes 0xBF, which is 255 - 64 = 191.
void CopyInvertedByte0ToAlpha(ISurface* target, ISurface* source) {
    ForEachPixelWord(target, source, [](uint32_t t, uint32_t s) { return (t & kPixelColourBits) | (~s << 24); });
}

// The alpha is already the top byte, so it is inverted in place and masked instead of shifted.
void CopyInvertedAlpha(ISurface* target, ISurface* source) {
    ForEachPixelWord(target, source, [](uint32_t t, uint32_t s) { return (t & kPixelColourBits) | (~s & ~kPixelColourBits); });
}

// The target is passed as its own source to supply the size; the second word is ignored.
void SetAlphaBytes(ISurface* target, uint8_t value) {
    const uint32_t alpha = uint32_t{value} << 24;
    ForEachPixelWord(target, target, [alpha](uint32_t t, uint32_t) { return (t & kPixelColourBits) | alpha; });
}

}  // namespace varrowengine
