// A drawing target in plain memory for the rasteriser's tests: the sprite
// surface's writer rules (clamping, alpha only with an alpha map, dirty
// bounds) without the picture modules, a coverage map that a test can
// refuse, and the pixels as RGBA bytes.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "parts/sprites/shape_types.h"

namespace rastertest {

using Pixel = std::array<uint8_t, 4>;

// Stores RGBA pixels row by row and takes drawing by two routes. The direct writers check the
// position, clamp the values and widen the dirty bounds at once. On the other route a map is
// created, filled through GetCoverageMap and then turned into pixels by ApplyCoverage, which adds
// the map's bounds to the dirty ones. The public fields record what was asked for; nothing here
// resets them, so counts and bounds add up over a target's life.
class CMemoryTarget : public partsengine::IShapeTarget {
public:
    // The fill sets the alpha byte too, even without an alpha map; the writers then leave that
    // byte as it was.
    CMemoryTarget(int32_t width, int32_t height, bool alphaMap = true, Pixel fill = {0, 0, 0, 0})
        : m_width(width), m_height(height), m_alphaMap(alphaMap), m_pixels(size_t(width) * size_t(height), fill) {}

    bool HasSprite() const override { return true; }
    int32_t GetWidth() const override { return m_width; }
    int32_t GetHeight() const override { return m_height; }
    bool HasAlphaMap() const override { return m_alphaMap; }

    bool PutPixel(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) override {
        if (!Inside(x, y)) return false;
        Pixel& p = At(x, y);
        p[0] = Clamp(r);
        p[1] = Clamp(g);
        p[2] = Clamp(b);
        ExtendDirtyBoundsPoint(x, y);
        return true;
    }
    bool PutAlpha(int32_t x, int32_t y, int32_t a) override {
        if (!Inside(x, y)) return false;
        // Without an alpha map this succeeds but changes neither pixel nor dirty bounds. A point
        // off the surface has already failed above.
        if (!m_alphaMap) return true;
        At(x, y)[3] = Clamp(a);
        ExtendDirtyBoundsPoint(x, y);
        return true;
    }
    bool PutPixelWithAlpha(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t a) override {
        if (!Inside(x, y)) return false;
        Pixel& p = At(x, y);
        p[0] = Clamp(r);
        p[1] = Clamp(g);
        p[2] = Clamp(b);
        // The colour is written either way; only the alpha depends on the map.
        if (m_alphaMap) p[3] = Clamp(a);
        ExtendDirtyBoundsPoint(x, y);
        return true;
    }
    // Not what the sprite surface steps: a plain line of both ends, enough
    // for the tests that look at thin strips' end points.
    bool DrawThinLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int32_t g, int32_t b) override {
        // Recorded before any bounds check, so ends off the surface are listed as well. Dirty
        // bounds are not widened.
        thinLines.push_back({x1, y1, x2, y2});
        for (const auto& [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}})
            if (Inside(x, y)) At(x, y) = {Clamp(r), Clamp(g), Clamp(b), At(x, y)[3]};
        return true;
    }
    bool DrawThinLineAlpha(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t /*a*/) override {
        thinAlphaLines.push_back({x1, y1, x2, y2});
        return true;
    }
    bool CreateCoverageMap() override {
        // Counted before the refusal, so the number is of attempts, not of maps made.
        ++mapsCreated;
        if (refuseMap) return false;
        return map.Create(m_width, m_height);
    }
    partsengine::CCoverageMap& GetCoverageMap() override { return map; }
    // Fails on a mode outside 1 to 3 or a map of zero width, before anything is written.
    bool ApplyCoverage(int32_t mode, int32_t r, int32_t g, int32_t b, int32_t a) override {
        // The map's apply writes through a pixel surface; here the cells are
        // written by the same arithmetic.
        if (mode < 1 || mode > 3 || map.Width() == 0) return false;
        // Clamped before the products below, so that a coverage of at most 255 keeps each result
        // within a byte.
        r = std::clamp(r, 0, 255), g = std::clamp(g, 0, 255), b = std::clamp(b, 0, 255), a = std::clamp(a, 0, 255);
        if (mode == 3 && !m_alphaMap) mode = 1;
        // There is no alpha to write, so this is a success that leaves the dirty bounds alone.
        if (mode == 2 && !m_alphaMap) return true;
        for (int32_t y = 0; y < m_height; ++y)
            for (int32_t x = 0; x < m_width; ++x) {
                const int32_t c = map.Cell(x, y);
                // A negative cell was not touched by the shape and keeps its pixel. A cell of 0
                // was touched: mode 1 blackens it and mode 3 gives it the colour with alpha 0.
                if (c < 0) continue;
                Pixel& p = At(x, y);
                // Coverage scales the colour and the old alpha is carried over: c = 128 with r =
                // 200 gives 100.
                if (mode == 1) p = {uint8_t(c * r / 255), uint8_t(c * g / 255), uint8_t(c * b / 255), p[3]};
                if (mode == 2) p[3] = uint8_t(c * a / 255);
                // The colour goes in unscaled and coverage acts on the alpha alone.
                if (mode == 3) p = {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(c * a / 255)};
            }
        const partsengine::SDirtyBounds& bounds = map.Bounds();
        // Right below left means no cell was put; adding those corners would spoil the dirty
        // bounds.
        if (bounds.right < bounds.left) return true;
        ExtendDirtyBoundsPoint(bounds.left, bounds.top);
        ExtendDirtyBoundsPoint(bounds.right, bounds.bottom);
        return true;
    }
    void ExtendDirtyBoundsPoint(int32_t x, int32_t y) override { partsengine::ExtendBounds(dirty, x, y); }

    // No range check, so callers test Inside first. With a width of 10, (3, 2) is index 23.
    Pixel& At(int32_t x, int32_t y) { return m_pixels[size_t(x) + size_t(y) * size_t(m_width)]; }
    const Pixel& At(int32_t x, int32_t y) const { return m_pixels[size_t(x) + size_t(y) * size_t(m_width)]; }
    uint8_t Alpha(int32_t x, int32_t y) const { return At(x, y)[3]; }
    const std::vector<Pixel>& Pixels() const { return m_pixels; }
    int64_t AlphaSum() const {
        int64_t sum = 0;
        for (const Pixel& p : m_pixels) sum += p[3];
        return sum;
    }

    partsengine::CCoverageMap map;
    partsengine::SDirtyBounds dirty;
    bool refuseMap = false;
    int32_t mapsCreated = 0;
    std::vector<std::array<int32_t, 4>> thinLines;
    std::vector<std::array<int32_t, 4>> thinAlphaLines;

private:
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    static uint8_t Clamp(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

    int32_t m_width;
    int32_t m_height;
    bool m_alphaMap;
    std::vector<Pixel> m_pixels;
};

}  // namespace rastertest
