// The script's value formatter (ToString, StringModulus, the Int and Float
// libraries) against snprintf into a stack buffer, in the same run: 10^6
// int-to-text conversions per iteration, reported per conversion.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "vm/value_format.h"

namespace {

// Times three integer and float formats in pairs, one benchmark calling the script's formatter and
// the next calling snprintf with the same format string. Both halves of a pair walk the same
// Value(i) sequence, so their times can be compared directly; a change to the format, the input or
// the count in one half has to be made in the other too. The formatter's half also pays for
// creating and destroying a std::string per conversion, while the snprintf half reuses stack
// space.
constexpr int64_t kConversions = 1000000;

// Values of every length, from one digit to ten with a sign.
int32_t Value(int64_t i) { return static_cast<int32_t>(uint32_t(i) * 2654435761u) >> (i & 31); }

void BM_FormatIntValue_d(benchmark::State& state) {
    for (auto _ : state) {
        for (int64_t i = 0; i < kConversions; ++i) {
            std::string s = vant3vm::FormatIntValue("%d", Value(i));
            // Without this the compiler could drop a string that nobody reads, and the loop would
            // time nothing.
            benchmark::DoNotOptimize(s);
        }
    }
    state.SetItemsProcessed(state.iterations() * kConversions);
}
// With 10^6 conversions per iteration, the milliseconds shown per iteration equal nanoseconds per
// conversion: 25 ms means 25 ns.
BENCHMARK(BM_FormatIntValue_d)->Unit(benchmark::kMillisecond);

void BM_Reference_snprintf_d(benchmark::State& state) {
    for (auto _ : state) {
        for (int64_t i = 0; i < kConversions; ++i) {
            // The longest int32_t text, "-2147483648", takes 11 characters and the terminator, so
            // nothing is cut.
            char buffer[32];
            const int n = std::snprintf(buffer, sizeof buffer, "%d", Value(i));
            benchmark::DoNotOptimize(buffer);
            benchmark::DoNotOptimize(n);
        }
    }
    state.SetItemsProcessed(state.iterations() * kConversions);
}
BENCHMARK(BM_Reference_snprintf_d)->Unit(benchmark::kMillisecond);

// A conversion with width and flags takes the C library's path.
void BM_FormatIntValue_Padded(benchmark::State& state) {
    for (auto _ : state) {
        for (int64_t i = 0; i < kConversions; ++i) {
            // The width is a minimum that counts the sign: Value(0) is 0 and gives "00000000",
            // while Value(1) is -820265768 and keeps its ten characters.
            std::string s = vant3vm::FormatIntValue("Score: %08d pts", Value(i));
            benchmark::DoNotOptimize(s);
        }
    }
    state.SetItemsProcessed(state.iterations() * kConversions);
}
BENCHMARK(BM_FormatIntValue_Padded)->Unit(benchmark::kMillisecond);

void BM_Reference_snprintf_Padded(benchmark::State& state) {
    for (auto _ : state) {
        for (int64_t i = 0; i < kConversions; ++i) {
            char buffer[64];
            const int n = std::snprintf(buffer, sizeof buffer, "Score: %08d pts", Value(i));
            benchmark::DoNotOptimize(buffer);
            benchmark::DoNotOptimize(n);
        }
    }
    state.SetItemsProcessed(state.iterations() * kConversions);
}
BENCHMARK(BM_Reference_snprintf_Padded)->Unit(benchmark::kMillisecond);

void BM_FormatFloatValue_f(benchmark::State& state) {
    for (auto _ : state) {
        for (int64_t i = 0; i < kConversions; ++i) {
            // Scaling by 0.001f keeps magnitudes below about 2.15 million, so "%f" writes at most
            // seven digits before the point and six after it.
            std::string s = vant3vm::FormatFloatValue("%f", float(Value(i)) * 0.001f);
            benchmark::DoNotOptimize(s);
        }
    }
    state.SetItemsProcessed(state.iterations() * kConversions);
}
BENCHMARK(BM_FormatFloatValue_f)->Unit(benchmark::kMillisecond);

void BM_Reference_snprintf_f(benchmark::State& state) {
    for (auto _ : state) {
        for (int64_t i = 0; i < kConversions; ++i) {
            char buffer[64];
            // The product is computed in float before widening to double, as in the formatter's
            // benchmark; multiplying in double could print other digits.
            const int n = std::snprintf(buffer, sizeof buffer, "%f", double(float(Value(i)) * 0.001f));
            benchmark::DoNotOptimize(buffer);
            benchmark::DoNotOptimize(n);
        }
    }
    state.SetItemsProcessed(state.iterations() * kConversions);
}
BENCHMARK(BM_Reference_snprintf_f)->Unit(benchmark::kMillisecond);

}  // namespace
