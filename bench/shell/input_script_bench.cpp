// The headless back end's input script, outside input of at most 16 MiB: a
// script of a given size, every line at one time, loaded and then taken and
// dispatched by one message loop, as a game's frame would take them. Lines
// of mouse moves, and the shortest line an event takes (an empty text, 7
// bytes), which holds the most events a byte can.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "bench/bench_peak.h"
#include "platform/proc/clock.h"
#include "platform/window/headless_input.h"
#include "platform/window/window.h"

namespace {

constexpr std::string_view kClassName = "BenchInputScriptWindow";
int64_t g_dispatched = 0;

intptr_t CountingProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    ++g_dispatched;
    return platform::DefWindowProc(window, message, wParam, lParam);
}

// Lines of the kind until the size: moves over a screen, or empty texts.
std::string Script(int64_t bytes, bool moves, int64_t& lines) {
    std::string script;
    lines = 0;
    for (;;) {
        const std::string line = moves ? "0 move " + std::to_string(lines % 1000) + " " +
                                             std::to_string(lines % 700) + "\n"
                                       : std::string("0 text\n");
        if (int64_t(script.size() + line.size()) > bytes) break;
        script += line;
        ++lines;
    }
    return script;
}

void BM_InputScriptAtOneTime(benchmark::State& state) {
    const bool moves = state.range(0) == 0;
    int64_t lines = 0;
    const std::string script = Script(state.range(1) * 1024 * 1024, moves, lines);
    platform::SelectWindowBackend(platform::WindowBackend::Headless);
    platform::clock::SetVirtual(true, 1000);
    platform::SWindowClass windowClass;
    windowClass.name = kClassName;
    windowClass.procedure = &CountingProc;
    platform::RegisterWindowClass(windowClass);
    platform::WindowHandle window =
        platform::CreateWindowEx(0, kClassName, "bench", platform::WS_OVERLAPPEDWINDOW | platform::WS_VISIBLE, 0, 0,
                                 640, 480, nullptr, nullptr, nullptr, nullptr);
    double loadMs = 0, frameMs = 0, heldMb = 0, peakMb = 0;
    for (auto _ : state) {
        g_dispatched = 0;
        const benchpeak::CPeakAbove peak;
        const double before = benchpeak::HeapMegabytes();
        const auto start = std::chrono::steady_clock::now();
        if (!platform::headless::LoadInputScript(script)) state.SkipWithError("script refused");
        const auto loaded = std::chrono::steady_clock::now();
        heldMb = benchpeak::HeapMegabytes() - before;
        platform::SMessage message;
        while (platform::PeekMessage(message, nullptr, 0, 0, platform::PM_REMOVE))
            platform::DispatchMessage(message);
        const auto taken = std::chrono::steady_clock::now();
        peakMb = peak.MegabytesAbove();
        loadMs = std::chrono::duration<double, std::milli>(loaded - start).count();
        frameMs = std::chrono::duration<double, std::milli>(taken - loaded).count();
    }
    state.counters["events"] = double(lines);
    state.counters["held_MB"] = heldMb;
    state.counters["peak_MB"] = peakMb;
    state.counters["load_ms"] = loadMs;
    state.counters["frame_ms"] = frameMs;
    state.counters["dispatched"] = double(g_dispatched);
    platform::DestroyWindow(window);
    platform::UnregisterWindowClass(kClassName);
    platform::headless::ClearInput();
    platform::clock::SetVirtual(false);
}
// {0 moves or 1 empty texts, MiB}
BENCHMARK(BM_InputScriptAtOneTime)
    ->Args({0, 1})->Args({0, 2})->Args({0, 16})->Args({1, 1})->Args({1, 2})->Args({1, 4})->Args({1, 16})
    ->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
