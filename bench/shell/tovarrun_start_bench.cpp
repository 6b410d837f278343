// The runtime's start to its first presented frame: the real tovarrun,
// headless and in a window, on a generated game folder whose script presents
// one frame and ends. The wall time is the whole run, start-up to exit, so it
// bounds the time to the first frame from above; the goal is 100 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_game_folder.h"

namespace {

const char kStartBenchGame[] = R"(library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
    function void PumpUntilInput()
    function void PumpMessages()
    function void Exit(int code)
end
library SystemService
    function int GetGameVersion()
    function string GetGameName()
    function bool IsFullScreen()
    function bool ChangeToWindow()
    function bool ChangeToFullScreen()
    function bool ResetWindowPlacement()
    function bool Present()
end

function int main()
    CallHll SystemService.Present, 0
    Pop
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end
)";

// Headless, or in a real window (the sdl back end) as a player starts the
// game; the windowed run needs a display.
void RunStartBench(benchmark::State& state, bool windowed) {
    const char* display = std::getenv("DISPLAY");
    if (windowed && !(display && *display)) {
        state.SkipWithError("no display (DISPLAY is unset)");
        return;
    }
    std::string error;
    const std::filesystem::path root =
        benchgame::WriteBenchGame("tovar_start_bench", "StartBench", kStartBenchGame, &error);
    if (root.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<std::string> environment;
    if (windowed) environment.emplace_back("TOVAR_BACKEND=sdl");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = benchgame::RunInBenchGame(root, TOVAR_TOVARRUN_PATH, {"-C=1"}, environment);
        const auto end = std::chrono::steady_clock::now();
        if (status != 0) {
            state.SkipWithError(("tovarrun ended with status " + std::to_string(status)).c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    std::error_code fsError;
    std::filesystem::remove_all(root, fsError);
}

void BM_TovarrunStartToFirstFrame(benchmark::State& state) { RunStartBench(state, false); }
BENCHMARK(BM_TovarrunStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TovarrunStartToFirstFrameWindowed(benchmark::State& state) { RunStartBench(state, true); }
BENCHMARK(BM_TovarrunStartToFirstFrameWindowed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
