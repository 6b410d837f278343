// The runtime's start to its first presented frame: the real tovarrun,
// headless, on a generated game folder whose script presents one frame and
// ends. The wall time is the whole run, start-up to exit, so it bounds the
// time to the first frame from above; the goal is 100 ms.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/ain/assembler.h"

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

// The game folder and a home of its own, so that the runs leave nothing in
// the user's folders; empty on failure, with the reason in *error.
std::filesystem::path WriteStartBenchGame(std::string* error) {
    std::error_code fsError;
    const std::filesystem::path root = std::filesystem::temp_directory_path(fsError) /
                                       ("tovar_start_bench_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root, fsError);
    std::filesystem::create_directories(root / "game", fsError);
    std::filesystem::create_directories(root / "home", fsError);
    std::vector<uint8_t> code;
    aintools::SAssembleError assembleError;
    if (!aintools::Assemble(kStartBenchGame, code, assembleError)) {
        *error = assembleError.ToString();
        return {};
    }
    std::ofstream codeFile(root / "game" / "code.ain", std::ios::binary);
    codeFile.write(reinterpret_cast<const char*>(code.data()), std::streamsize(code.size()));
    std::ofstream ini(root / "game" / "TovarStart.ini");
    ini << "GameName = \"StartBench\"\nBootName = \"TovarStartBench" << ::getpid() << "\"\n";
    if (!codeFile || !ini) {
        *error = "the game folder was not written";
        return {};
    }
    return root;
}

// The exit status of one run, or -1 when it could not be started.
int RunTovarrunOnce(const std::filesystem::path& root) {
    const std::string game = (root / "game").string();
    const std::string home = (root / "home").string();
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::chdir(game.c_str()) != 0) ::_exit(126);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        ::setenv("TOVAR_BACKEND", "headless", 1);
        if (std::FILE* quiet = std::freopen("/dev/null", "w", stdout)) (void)quiet;
        if (std::FILE* quiet = std::freopen("/dev/null", "w", stderr)) (void)quiet;
        ::execl(TOVAR_TOVARRUN_PATH, TOVAR_TOVARRUN_PATH, "-C=1", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_TovarrunStartToFirstFrame(benchmark::State& state) {
    std::string error;
    const std::filesystem::path root = WriteStartBenchGame(&error);
    if (root.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = RunTovarrunOnce(root);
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
