// Text crosses between the code page and UTF-8 at every boundary (log lines,
// file names, the clipboard, text sent over HTTP). Broken sequences of every
// kind are converted, n and 2n bytes side by side, beside a copy of the same
// bytes: each kind must cost time that follows its length.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "foundation/sjis.h"
#include "platform/text/codepage.h"

namespace {

using benchclock::ThreadSeconds;

// The broken shapes, each repeated to the length asked.
struct SBrokenShape {
    const char* name;
    const char* unit;
    size_t unitBytes;
};

// Shapes of code-page text (read as the active code page or as Shift-JIS).
const SBrokenShape kCodePageShapes[] = {
    {"lead bytes only", "\x81", 1},
    {"lead before a line feed", "\x81\n", 2},
    {"stray trail bytes", "\xFF", 1},
    {"valid pairs", "\x82\xA0", 2},
};

// Shapes of UTF-8 text.
const SBrokenShape kUtf8Shapes[] = {
    {"stray continuation bytes", "\x80", 1},
    {"overlong", "\xC0\x80", 2},
    {"lone surrogates", "\xED\xA0\x80", 3},
    {"three-byte leads only", "\xE3", 1},
    {"cut before the last byte", "\xE3\x81", 2},
    {"valid characters", "\xE3\x81\x82", 3},
};

std::string Repeated(const SBrokenShape& shape, size_t bytes) {
    std::string out;
    out.reserve(bytes + shape.unitBytes);
    while (out.size() < bytes) out.append(shape.unit, shape.unitBytes);
    return out;
}

enum EConverter { kCodePageToUtf8Lossy, kUtf8ToCodePageLossy, kSJISToUTF8, kUTF8ToSJIS, kCount };

const char* const kConverterNames[] = {"CodePageToUtf8Lossy", "Utf8ToCodePageLossy", "ConvertSJISToUTF8",
                                       "ConvertUTF8ToSJIS"};

size_t Convert(int converter, const std::string& in) {
    std::string out;
    switch (converter) {
    case kCodePageToUtf8Lossy: out = platform::text::CodePageToUtf8Lossy(in); break;
    case kUtf8ToCodePageLossy: out = platform::text::Utf8ToCodePageLossy(in); break;
    case kSJISToUTF8: static_cast<void>(ConvertSJISToUTF8(out, in)); break;
    default: static_cast<void>(ConvertUTF8ToSJIS(out, in)); break;
    }
    return out.size();
}

// Arguments: converter, shape, n bytes. Reports the 2n / n ratio, the bytes
// written for each byte read, and a copy of the 2n bytes as the reference.
void BM_BrokenTextConversionGrowth(benchmark::State& state) {
    const auto converter = static_cast<int>(state.range(0));
    const bool fromUtf8 = converter == kUtf8ToCodePageLossy || converter == kUTF8ToSJIS;
    const SBrokenShape& shape = fromUtf8 ? kUtf8Shapes[state.range(1)] : kCodePageShapes[state.range(1)];
    const auto bytes = static_cast<size_t>(state.range(2));
    const std::string single = Repeated(shape, bytes), twice = Repeated(shape, 2 * bytes);
    state.SetLabel(std::string(kConverterNames[converter]) + ", " + shape.name);
    double singleSeconds = 0.0, twiceSeconds = 0.0, copySeconds = 0.0;
    size_t written = 0;
    std::vector<char> copy(twice.size());
    for (auto _ : state) {
        double start = ThreadSeconds();
        written = Convert(converter, single);
        singleSeconds += ThreadSeconds() - start;
        start = ThreadSeconds();
        benchmark::DoNotOptimize(Convert(converter, twice));
        twiceSeconds += ThreadSeconds() - start;
        start = ThreadSeconds();
        std::memcpy(copy.data(), twice.data(), twice.size());
        benchmark::ClobberMemory();
        copySeconds += ThreadSeconds() - start;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["n_ms"] = singleSeconds * 1e3 / iterations;
    state.counters["2n_ms"] = twiceSeconds * 1e3 / iterations;
    state.counters["ratio_2n_to_n"] = singleSeconds > 0.0 ? twiceSeconds / singleSeconds : 0.0;
    state.counters["out_per_in"] = static_cast<double>(written) / static_cast<double>(single.size());
    state.counters["copy_2n_ms"] = copySeconds * 1e3 / iterations;
}

void BrokenTextArguments(benchmark::internal::Benchmark* bench) {
    for (int converter = 0; converter < kCount; ++converter) {
        const bool fromUtf8 = converter == kUtf8ToCodePageLossy || converter == kUTF8ToSJIS;
        const size_t shapes = fromUtf8 ? std::size(kUtf8Shapes) : std::size(kCodePageShapes);
        for (size_t shape = 0; shape < shapes; ++shape)
            bench->Args({converter, static_cast<int64_t>(shape), 512 * 1024});
    }
}
BENCHMARK(BM_BrokenTextConversionGrowth)->Apply(BrokenTextArguments)->Unit(benchmark::kMillisecond);

}  // namespace
