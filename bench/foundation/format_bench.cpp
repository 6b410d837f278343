// The formatter against snprintf into a stack buffer, measured in the same run.
// Values text (ToString of the script machine, log lines) goes through these.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "foundation/format.h"
#include "foundation/strings.h"

namespace {

void BM_Format_Int(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        // The factor varies the digits from turn to turn: 0, 7919, 15838. The string is built and
        // destroyed within the turn, so both are timed.
        std::string s = common::Format("%d", i++ * 7919);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_Format_Int);

// Takes the same run of integers as BM_Format_Int, so the two rows compare directly.
void BM_IntToString(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        std::string s = common::IntToString(i++ * 7919);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_IntToString);

void BM_Reference_snprintf_Int(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        // Room to spare: a 32-bit int needs at most 11 characters and the terminator.
        char buffer[32];
        const int n = std::snprintf(buffer, sizeof buffer, "%d", i++ * 7919);
        benchmark::DoNotOptimize(buffer);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_Reference_snprintf_Int);

void BM_Format_Float(benchmark::State& state) {
    float f = 0.0f;
    for (auto _ : state) {
        std::string s = common::Format("%f", f);
        // Gives each turn another fraction to print: 0, 1.37, 2.74. The growth ends at 33,554,432,
        // where neighbouring floats are 4 apart and adding 1.37 rounds back to the same value.
        f += 1.37f;
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_Format_Float);

void BM_FloatToString(benchmark::State& state) {
    float f = 0.0f;
    for (auto _ : state) {
        std::string s = common::FloatToString(f);
        f += 1.37f;
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_FloatToString);

void BM_Reference_snprintf_Float(benchmark::State& state) {
    float f = 0.0f;
    for (auto _ : state) {
        // The largest value f reaches prints as 33554432.000000, 15 characters, well within the
        // buffer.
        char buffer[64];
        // The cast spells out the promotion to double that a variadic call makes anyway.
        const int n = std::snprintf(buffer, sizeof buffer, "%f", double(f));
        f += 1.37f;
        benchmark::DoNotOptimize(buffer);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_Reference_snprintf_Float);

void BM_Format_TextAndInt(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        // A text argument before the number, so this row covers two conversions and literal text
        // in one call. The counter has no factor here, so the output grows slowly from "frame: 0".
        std::string s = common::Format("%s: %d", "frame", i++);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_Format_TextAndInt);

void BM_Reference_snprintf_TextAndInt(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        // "frame: " takes 7 characters and an int at most 11, so 19 bytes with the terminator are
        // enough.
        char buffer[64];
        const int n = std::snprintf(buffer, sizeof buffer, "%s: %d", "frame", i++);
        benchmark::DoNotOptimize(buffer);
        // The returned length is kept as well as the buffer, so neither result of the call counts
        // as unused.
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_Reference_snprintf_TextAndInt);

}  // namespace
