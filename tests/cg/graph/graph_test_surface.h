// Surfaces for the pixel operations' tests: each holds exactly its rows, one
// pitch of width x 4 bytes apart, in a block of its own, so that the address
// sanitizer reports any byte read or written beyond it.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "cg/graph/graph.h"
#include "foundation/surface.h"

namespace graphtest {

class CExactSurface final : public common::SuicideRefCounter<ISurface> {
public:
    CExactSurface(int32_t width, int32_t height, bool alpha)
        : m_width(width), m_height(height), m_alpha(alpha), m_pixels(new uint8_t[size_t(width) * height * 4]()) {}

    uint8_t* GetPixelAddress(int32_t x, int32_t y) override {
        return m_pixels.get() + (ptrdiff_t(y) * m_width + x) * 4;
    }
    uint8_t* GetExtraPlaneAddress(int32_t, int32_t) override { return nullptr; }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    int32_t GetBitsPerPixel() override { return 32; }
    int32_t GetPitch() override { return m_width * 4; }
    int32_t GetExtraPlanePitch() override { return 0; }
    bool HasPixels() override { return true; }
    bool HasAlpha() override { return m_alpha; }

    uint8_t* At(int32_t x, int32_t y) { return GetPixelAddress(x, y); }
    std::vector<uint8_t> Bytes() const {
        return std::vector<uint8_t>(m_pixels.get(), m_pixels.get() + size_t(m_width) * m_height * 4);
    }
    void SetBytes(const std::vector<uint8_t>& bytes) { std::memcpy(m_pixels.get(), bytes.data(), bytes.size()); }
    void FillWith(const uint8_t* pixel) {
        for (int32_t y = 0; y < m_height; ++y)
            for (int32_t x = 0; x < m_width; ++x) std::memcpy(At(x, y), pixel, 4);
    }
    void Randomise(std::mt19937& random) {
        std::uniform_int_distribution<int> byte(0, 255);
        for (size_t i = 0; i < size_t(m_width) * m_height * 4; ++i) m_pixels[i] = static_cast<uint8_t>(byte(random));
    }

private:
    int32_t m_width;
    int32_t m_height;
    bool m_alpha;
    std::unique_ptr<uint8_t[]> m_pixels;
};

struct SurfaceRelease {
    void operator()(ISurface* s) const {
        if (s) s->Release();
    }
};
using ExactSurfaceHolder = std::unique_ptr<CExactSurface, SurfaceRelease>;

inline ExactSurfaceHolder MakeExactSurface(int32_t width, int32_t height, bool alpha = true) {
    return ExactSurfaceHolder(new CExactSurface(width, height, alpha));
}

struct GraphRelease {
    void operator()(IGraph* g) const {
        if (g) g->Release();
    }
};
using GraphHolder = std::unique_ptr<IGraph, GraphRelease>;

// An object of its own with fast mode as asked (fast mode needs SSE2).
inline GraphHolder MakeTestGraph(bool fastMode) {
    GraphHolder graph(graph::MakeGraph());
    graph->SetFastMode(fastMode);
    return graph;
}

}  // namespace graphtest
