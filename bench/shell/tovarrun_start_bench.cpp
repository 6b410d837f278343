// The runtime's start to its first presented frame: the real tovarrun,
// headless, on a generated game folder whose script presents one frame and
// ends. The wall time is the whole run, start-up to exit, so it bounds the
// time to the first frame from above; the goal is 100 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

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

void BM_TovarrunStartToFirstFrame(benchmark::State& state) {
    std::string error;
    const std::filesystem::path root =
        benchgame::WriteBenchGame("tovar_start_bench", "StartBench", kStartBenchGame, &error);
    if (root.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = benchgame::RunInBenchGame(root, TOVAR_TOVARRUN_PATH, {"-C=1"});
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
BENCHMARK(BM_TovarrunStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
