// The process-wide software pixel operations on 32-bit surfaces (bytes red,
// green, blue, alpha): copies, fills, blends, masks, mirrors, scaled copies
// and blurs. The parts engine, text surfaces, the video player, the 3D engine
// and the graphics back end all draw through it.
#pragma once

#include <cstdint>

#include "foundation/interface.h"
#include "foundation/surface.h"

// Copy-like operations take (destination, x, y, source, source x, source y,
// width, height, ...), fill-like ones (surface, x, y, width, height, ...).
// Colour, alpha and rate arguments are taken as bytes (their low 8 bits).
//
// Every rectangle is clipped: against the destination always, and for the
// operations that do not scale, against the source together with it (a
// column cut off one surface is cut off the other). Scaled copies keep the
// scale their whole rectangles give and hold each source position inside the
// source surface. Nothing is read or written outside a surface; surfaces that
// are null, hold no pixels or are not 32 bits per pixel are left alone.
class IGraph : public IInterface {
public:
    // Fast mode is on only where the processor has SSE and SSE2. It changes
    // the results of CopyColor, BlendColorByAlpha and FillColor, as they say.
    virtual void SetFastMode(bool on) = 0;
    // Colour bytes; in fast mode between two surfaces without alpha, whole
    // pixels.
    virtual void CopyColor(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY,
                           int32_t width, int32_t height) = 0;
    virtual void CopyAlpha(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY,
                           int32_t width, int32_t height) = 0;
    // Cross-fade of the colour: rate 255 gives the source, 0 the destination.
    virtual void BlendColorRate(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY,
                                int32_t width, int32_t height, int32_t rate) = 0;
    // Saturating sum of the colour.
    virtual void AddColor(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY,
                          int32_t width, int32_t height) = 0;
    // Colour blended by the source alpha: d + ((s - d) x a >> 8). In fast mode
    // on a destination without alpha the alpha loses its lowest bit:
    // d + ((s - d) x (a >> 1) >> 7).
    virtual void BlendColorByAlpha(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY,
                                   int32_t width, int32_t height) = 0;
    // The colour laid over the destination with the mask's alpha as coverage.
    virtual void FillColorByMask(ISurface* dst, int32_t x, int32_t y, ISurface* mask, int32_t maskX, int32_t maskY,
                                 int32_t width, int32_t height, int32_t red, int32_t green, int32_t blue) = 0;
    // As BlendColorByAlpha's plain form, and the destination alpha rises to
    // the source's.
    virtual void BlendPixelByAlpha(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY,
                                   int32_t width, int32_t height) = 0;
    virtual void MultiplyColor(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY,
                               int32_t width, int32_t height) = 0;
    // Colour bytes; in fast mode on a surface without alpha, whole pixels with
    // alpha 255.
    virtual void FillColor(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, int32_t red,
                           int32_t green, int32_t blue) = 0;
    virtual void FillAlpha(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, int32_t alpha) = 0;
    virtual void BlendFillColor(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, int32_t red,
                                int32_t green, int32_t blue, int32_t rate) = 0;
    // Nearest-neighbour scaled copy of the colour; the source rectangle is in
    // the source surface's coordinates.
    virtual void StretchCopyColor(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, ISurface* src,
                                  float srcX, float srcY, float srcWidth, float srcHeight) = 0;
    // Area-weighted resampling (shrinks and enlarges) of the colour.
    virtual void ShrinkCopyColor(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, ISurface* src,
                                 int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight) = 0;
    virtual void ShrinkCopyPixel(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, ISurface* src,
                                 int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight) = 0;
    // Mirrored copies: the rectangle's source columns (rows) in reverse.
    virtual void CopyColorMirrorX(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY,
                                  int32_t width, int32_t height) = 0;
    virtual void CopyColorMirrorY(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY,
                                  int32_t width, int32_t height) = 0;
    virtual void CopyAlphaMirrorX(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY,
                                  int32_t width, int32_t height) = 0;
    virtual void CopyAlphaMirrorY(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY,
                                  int32_t width, int32_t height) = 0;
    // Box blur of the colour along rows (X) or columns (Y), edge pixels
    // repeated beyond the ends; the source and destination may be one.
    virtual void BlurColorX(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY,
                            int32_t width, int32_t height, int32_t radius) = 0;
    virtual void BlurColorY(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY,
                            int32_t width, int32_t height, int32_t radius) = 0;
    virtual void CopyPixel(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY,
                           int32_t width, int32_t height) = 0;
    // The same effect as CopyAlpha.
    virtual void CopyAlphaChannel(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY,
                                  int32_t width, int32_t height) = 0;
    virtual void FillPixel(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, int32_t red,
                           int32_t green, int32_t blue, int32_t alpha) = 0;
    // Nearest-neighbour scaled copy of whole pixels, with exact integer
    // enlargements of the whole source copied block by block.
    virtual void StretchCopyPixel(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, ISurface* src,
                                  float srcX, float srcY, float srcWidth, float srcHeight) = 0;
    // Bilinear scaled copy of whole pixels in 8.8 fixed point.
    virtual void BilinearStretchPixel(ISurface* dst, float x, float y, float width, float height, ISurface* src,
                                      float srcX, float srcY, float srcWidth, float srcHeight) = 0;

protected:
    ~IGraph() = default;
};

inline constexpr GUID kIID_IGraph = common::GuidFromString("{A3D3E0BE-2B8F-417F-B817-EA5C075DB470}");

namespace graph {

// Replaces the module's object with a new one (fast mode back to the
// processor's answer); part of Boot's factory step.
bool CreateGraph();
// Empties the module's slot (teardown); holders of copies keep theirs.
void DestroyGraph();
// A counted copy of the module's object; empty before the factory step.
common::CInterfacePtr<IGraph> GetGraph();
// A new object of its own, outside the module's slot (tests, tools).
IGraph* MakeGraph();
// True when the processor has SSE and SSE2: the most fast mode can be.
bool ProcessorHasFastMode();

}  // namespace graph
