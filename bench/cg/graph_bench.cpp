// The pixel operations against the memory bandwidth they can at best reach
// (memcpy and memset of the same bytes), on surfaces that stay in the cache
// and on surfaces larger than the last-level cache, the blends in Mpixel/s
// beside the plain per-pixel formula as the compiler builds it, and the
// full-HD scale and blur in milliseconds (budget about 10 ms each).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"

namespace {

// 1024 x 1024 pixels: 4 MB a surface.
constexpr int32_t kSide = 1024;

// The copies and fills also run on surfaces larger than the last-level
// cache, where memory's own bandwidth is the bound: twice the size the
// system reports (a virtual machine may report its host's whole cache), at
// least 64 MiB and at most 1 GiB, in rows of 16384 pixels.
constexpr int32_t kWideSide = 16384;

size_t LastLevelCacheBytes() {
    for (const int level : {_SC_LEVEL4_CACHE_SIZE, _SC_LEVEL3_CACHE_SIZE, _SC_LEVEL2_CACHE_SIZE}) {
        const long bytes = sysconf(level);
        if (bytes > 0) return size_t(bytes);
    }
    return 0;
}

int32_t BeyondCacheRows() {
    const size_t wanted = std::clamp<size_t>(2 * LastLevelCacheBytes(), size_t(64) << 20, size_t(1) << 30);
    return int32_t(wanted / (size_t(kWideSide) * 4));
}

// Argument `beyondCache` 0: kSide x kSide; 1: rows of kWideSide beyond the
// last-level cache.
struct SBenchShape {
    int32_t width;
    int32_t height;
};
SBenchShape BenchShape(benchmark::State& state, int64_t beyondCache) {
    if (!beyondCache) return {kSide, kSide};
    const SBenchShape shape{kWideSide, BeyondCacheRows()};
    state.SetLabel(std::to_string(int64_t{shape.width} * shape.height * 4 >> 20) + " MiB a buffer, last-level cache " +
                   std::to_string(LastLevelCacheBytes() >> 20) + " MiB");
    return shape;
}

struct SBenchSurface {
    ISurface* surface = nullptr;
    SBenchSurface(int32_t width, int32_t height, bool alpha) {
        if (!surfacefactory::GetSurfaceFactory().IsValid()) surfacefactory::CreateSurfaceFactory();
        auto factory = surfacefactory::GetSurfaceFactory();
        surface = alpha ? factory->CreateSurface(width, height, 32) : factory->CreatePixelSurface(width, height, 32);
        std::mt19937 random(3);
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = surface->GetPixelAddress(0, y);
            // Noise for the blends; a surface beyond the cache is only copied
            // or filled, and a row of one byte fills it faster.
            if (width > kSide) {
                std::memset(row, y & 0xFF, size_t(width) * 4);
                continue;
            }
            for (int32_t i = 0; i < width * 4; ++i) row[i] = static_cast<uint8_t>(random());
        }
    }
    ~SBenchSurface() { surface->Release(); }
    SBenchSurface(const SBenchSurface&) = delete;
    SBenchSurface& operator=(const SBenchSurface&) = delete;
};

IGraph* BenchGraph(bool fast) {
    static IGraph* graphs[2] = {graph::MakeGraph(), graph::MakeGraph()};
    graphs[fast]->SetFastMode(fast);
    return graphs[fast];
}

// ---- bandwidth: argument 0 aligned rows, 1 rows starting one pixel in; the
// second argument 1 for surfaces beyond the last-level cache

void BM_Memcpy(benchmark::State& state) {
    const SBenchShape shape = BenchShape(state, state.range(0));
    std::vector<uint8_t> a(size_t(shape.width) * size_t(shape.height) * 4, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}
BENCHMARK(BM_Memcpy)->ArgName("beyond_cache")->Arg(0)->Arg(1);

void BM_Memset(benchmark::State& state) {
    const SBenchShape shape = BenchShape(state, state.range(0));
    std::vector<uint8_t> a(size_t(shape.width) * size_t(shape.height) * 4);
    for (auto _ : state) {
        std::memset(a.data(), 7, a.size());
        benchmark::DoNotOptimize(a.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}
BENCHMARK(BM_Memset)->ArgName("beyond_cache")->Arg(0)->Arg(1);

void BM_GraphCopyPixel(benchmark::State& state) {
    const SBenchShape shape = BenchShape(state, state.range(1));
    SBenchSurface dst(shape.width, shape.height, true), src(shape.width, shape.height, true);
    const int32_t shift = int32_t(state.range(0));
    for (auto _ : state) {
        BenchGraph(true)->CopyPixel(dst.surface, shift, 0, src.surface, 0, 0, shape.width - shift, shape.height);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (shape.width - shift) * int64_t{shape.height} * 4);
}
BENCHMARK(BM_GraphCopyPixel)->ArgNames({"shift", "beyond_cache"})->ArgsProduct({{0, 1}, {0, 1}});

void BM_GraphCopyColor(benchmark::State& state) {
    const SBenchShape shape = BenchShape(state, state.range(1));
    SBenchSurface dst(shape.width, shape.height, true), src(shape.width, shape.height, true);
    const int32_t shift = int32_t(state.range(0));
    for (auto _ : state) {
        BenchGraph(true)->CopyColor(dst.surface, shift, 0, src.surface, 0, 0, shape.width - shift, shape.height);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (shape.width - shift) * int64_t{shape.height} * 4);
}
BENCHMARK(BM_GraphCopyColor)->ArgNames({"shift", "beyond_cache"})->ArgsProduct({{0, 1}, {0, 1}});

void BM_GraphFillPixel(benchmark::State& state) {
    const SBenchShape shape = BenchShape(state, state.range(1));
    SBenchSurface dst(shape.width, shape.height, true);
    const int32_t shift = int32_t(state.range(0));
    for (auto _ : state) {
        BenchGraph(true)->FillPixel(dst.surface, shift, 0, shape.width - shift, shape.height, 1, 2, 3, 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (shape.width - shift) * int64_t{shape.height} * 4);
}
BENCHMARK(BM_GraphFillPixel)->ArgNames({"shift", "beyond_cache"})->ArgsProduct({{0, 1}, {0, 1}});

void BM_GraphFillColor(benchmark::State& state) {
    const SBenchShape shape = BenchShape(state, state.range(0));
    SBenchSurface dst(shape.width, shape.height, true);
    for (auto _ : state) {
        BenchGraph(true)->FillColor(dst.surface, 0, 0, shape.width, shape.height, 1, 2, 3);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t{shape.width} * shape.height * 4);
}
BENCHMARK(BM_GraphFillColor)->ArgName("beyond_cache")->Arg(0)->Arg(1);

// ---- blends, in pixels per second

enum EBenchBlend { kAlphaPlain, kAlphaFast, kPixelByAlpha, kRate, kAdd, kMultiply, kMask };

void BM_GraphBlend(benchmark::State& state) {
    const auto which = EBenchBlend(state.range(0));
    // The fast alpha blend is the one onto a destination without alpha.
    SBenchSurface dst(kSide, kSide, which != kAlphaFast), src(kSide, kSide, true);
    IGraph* g = BenchGraph(which == kAlphaFast);
    for (auto _ : state) {
        switch (which) {
        case kAlphaPlain:
        case kAlphaFast: g->BlendColorByAlpha(dst.surface, 0, 0, src.surface, 0, 0, kSide, kSide); break;
        case kPixelByAlpha: g->BlendPixelByAlpha(dst.surface, 0, 0, src.surface, 0, 0, kSide, kSide); break;
        case kRate: g->BlendColorRate(dst.surface, 0, 0, src.surface, 0, 0, kSide, kSide, 100); break;
        case kAdd: g->AddColor(dst.surface, 0, 0, src.surface, 0, 0, kSide, kSide); break;
        case kMultiply: g->MultiplyColor(dst.surface, 0, 0, src.surface, 0, 0, kSide, kSide); break;
        case kMask: g->FillColorByMask(dst.surface, 0, 0, src.surface, 0, 0, kSide, kSide, 10, 20, 30); break;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_GraphBlend)
    ->ArgName("alpha_plain_fast_pixel_rate_add_mul_mask")
    ->DenseRange(kAlphaPlain, kMask);

// The reference: the alpha blend's formula a pixel at a time, as plain code.
void BM_PlainLoopBlendByAlpha(benchmark::State& state) {
    SBenchSurface dst(kSide, kSide, true), src(kSide, kSide, true);
    for (auto _ : state) {
        for (int32_t y = 0; y < kSide; ++y) {
            uint8_t* d = dst.surface->GetPixelAddress(0, y);
            const uint8_t* s = src.surface->GetPixelAddress(0, y);
            for (int32_t x = 0; x < kSide; ++x, d += 4, s += 4)
                for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(d[c] + (((s[c] - d[c]) * s[3]) >> 8));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_PlainLoopBlendByAlpha);

// ---- full-HD scaling and blur

void BM_GraphShrinkFullHDToHalf(benchmark::State& state) {
    SBenchSurface src(1920, 1080, true), dst(960, 540, true);
    for (auto _ : state) {
        BenchGraph(true)->ShrinkCopyPixel(dst.surface, 0, 0, 960, 540, src.surface, 0, 0, 1920, 1080);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GraphShrinkFullHDToHalf)->Unit(benchmark::kMillisecond);

void BM_GraphStretchFullHD(benchmark::State& state) {
    SBenchSurface src(960, 540, true), dst(1920, 1080, true);
    for (auto _ : state) {
        if (state.range(0) == 0)
            BenchGraph(true)->StretchCopyPixel(dst.surface, 0, 0, 1920, 1080, src.surface, 0, 0, 960, 540);
        else
            BenchGraph(true)->BilinearStretchPixel(dst.surface, 0, 0, 1920, 1080, src.surface, 0, 0, 960, 540);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GraphStretchFullHD)->ArgName("nearest_bilinear")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GraphBlurFullHDRadius8(benchmark::State& state) {
    SBenchSurface src(1920, 1080, true), dst(1920, 1080, true);
    for (auto _ : state) {
        if (state.range(0) == 0)
            BenchGraph(true)->BlurColorX(dst.surface, 0, 0, src.surface, 0, 0, 1920, 1080, 8);
        else
            BenchGraph(true)->BlurColorY(dst.surface, 0, 0, src.surface, 0, 0, 1920, 1080, 8);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GraphBlurFullHDRadius8)->ArgName("x_y")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A blur of a strip of 4096 x 1 at the radius given: 8, or 1,900, the widest
// window whose averages fit a table of at most 2^20 entries (the strip's
// own averages are 12,288).
void BM_GraphBlurStripRadius(benchmark::State& state) {
    SBenchSurface src(4096, 1, true), dst(4096, 1, true);
    const auto radius = int32_t(state.range(0));
    for (auto _ : state) {
        BenchGraph(true)->BlurColorX(dst.surface, 0, 0, src.surface, 0, 0, 4096, 1, radius);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GraphBlurStripRadius)->ArgName("radius")->Arg(8)->Arg(1900)->Unit(benchmark::kMicrosecond);

}  // namespace
