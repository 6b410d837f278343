// The wrappers must cost nothing over calling zlib directly on the same data.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "foundation/compression.h"
#include "foundation/imemory.h"

namespace {

// Compressible like a heap image or a code body: runs, small numbers, noise.
const std::vector<uint8_t>& Data() {
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> v(10 << 20);
        // The fixed seed gives the same bytes on every run, so timings from different runs are of
        // the same work.
        std::mt19937 rng(7);
        for (size_t i = 0; i < v.size(); i += 4) {
            // About one word in four is noise. The others hold a value from 0 to 299 that stays
            // the same for 64 bytes: offsets 6400 to 6463 give 100. The pattern starts over after
            // 64 * 300 = 19,200 bytes, which is within deflate's 32 KB window.
            const uint32_t word = (rng() % 4 == 0) ? rng() : static_cast<uint32_t>(i / 64 % 300);
            // Low byte first by shifting, so the data does not depend on the machine's byte order.
            // The second bound guards a length that is no multiple of 4.
            for (int b = 0; b < 4 && i + b < v.size(); ++b) v[i + b] = static_cast<uint8_t>(word >> (8 * b));
        }
        return v;
    }();
    return data;
}

// Packed once, at level 1, and shared by both inflate rows, so they decode the same stream.
const std::vector<uint8_t>& Packed() {
    static const std::vector<uint8_t> packed = [] {
        auto c = quibb::CreateZlibCompressor(1);
        common::CInterfacePtr<IMemory> m(c->Compress(Data().data(), static_cast<int>(Data().size())));
        // Copied out because m lets go of its memory object when the lambda returns.
        return std::vector<uint8_t>(m->GetBuffer(), m->GetBuffer() + m->GetSize());
    }();
    return packed;
}

void BM_DeflateLevel1_Wrapper(benchmark::State& state) {
    auto c = quibb::CreateZlibCompressor(1);
    for (auto _ : state) {
        // The result object is taken and released inside the loop, so its handling is timed too;
        // the raw row reuses one buffer.
        common::CInterfacePtr<IMemory> m(c->Compress(Data().data(), static_cast<int>(Data().size())));
        benchmark::DoNotOptimize(m.Get());
    }
    // Counts unpacked bytes, as the inflate rows do, so the throughputs of both directions can be
    // compared.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Data().size()));
}

void BM_DeflateLevel1_RawZlib(benchmark::State& state) {
    // compressBound gives the worst-case packed size, so compress2 cannot run out of room.
    std::vector<uint8_t> out(compressBound(Data().size()));
    for (auto _ : state) {
        // In and out: the capacity going in, the packed length coming back. Set anew each turn, or
        // the next call would take the last packed length as its capacity.
        uLongf size = out.size();
        compress2(out.data(), &size, Data().data(), Data().size(), 1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Data().size()));
}

void BM_Inflate_Wrapper(benchmark::State& state) {
    auto d = quibb::CreateZlibDecompressor();
    std::vector<uint8_t> out(Data().size());
    for (auto _ : state) {
        bool ok = d->Decompress(out.data(), static_cast<int>(out.size()), Packed().data(),
                                static_cast<int>(Packed().size()));
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Data().size()));
}

void BM_Inflate_RawZlib(benchmark::State& state) {
    std::vector<uint8_t> out(Data().size());
    for (auto _ : state) {
        // Reset for the same reason as in the deflate row: uncompress overwrites it with the
        // length it wrote.
        uLongf size = out.size();
        uncompress(out.data(), &size, Packed().data(), Packed().size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Data().size()));
}

}  // namespace

BENCHMARK(BM_DeflateLevel1_Wrapper)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflateLevel1_RawZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate_Wrapper)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate_RawZlib)->Unit(benchmark::kMillisecond);
