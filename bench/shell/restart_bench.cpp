// Restarts of the game in one process: the real main system and main window
// (headless), every module made and torn down at each start, the script
// asking for the next restart until the row's count is reached. What the
// process holds must not grow with the restarts: the heap, the threads and
// the open descriptors at the last start are those of the second (the first
// start makes what the process keeps for good), and a restart costs the same
// however many came before.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_game_folder.h"
#include "bench/bench_peak.h"
#include "foundation/main_system.h"
#include "shell/components.h"
#include "shell/entry.h"
#include "shell/main_system.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace {

const char kRestartBenchGame[] = R"(library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
    function void PumpUntilInput()
    function void PumpMessages()
    function void Exit(int code)
    function void Restart()
end
library TextFile
    function int Again()
end

function int main()
    CallHll system.PumpMessages, 0
    CallHll TextFile.Again, 0
    IfZero quit
    CallHll system.Restart, 0
    Push 0
    Return
quit:
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end
)";

size_t EntriesIn(const char* folder) {
    std::error_code error;
    size_t count = 0;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++count;
    return count;
}

// What the process holds at one start.
struct SHeld {
    double heapMegabytes = 0;
    size_t threads = 0;
    size_t descriptors = 0;
};

SHeld HeldNow() { return {benchpeak::HeapMegabytes(), EntriesIn("/proc/self/task"), EntriesIn("/proc/self/fd")}; }

// The script's hook: how many starts are left, and what was held at the
// second and the last.
struct SRestartCount {
    int64_t starts = 0;
    int64_t wanted = 0;
    std::optional<SHeld> second;
    std::optional<SHeld> last;
};
SRestartCount g_count;

void RestartBenchLibrary(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg**) {
    if (index != 0) {
        result->SetInvalid();
        return;
    }
    ++g_count.starts;
    if (g_count.starts == 2) g_count.second = HeldNow();
    if (g_count.starts == g_count.wanted) g_count.last = HeldNow();
    result->SetInt(g_count.starts < g_count.wanted ? 1 : 0);
}

// The environment a headless run in the bench's game folder needs, put back
// afterwards.
class CScopedVariable {
public:
    CScopedVariable(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~CScopedVariable() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    CScopedVariable(const CScopedVariable&) = delete;
    CScopedVariable& operator=(const CScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// One run of the game through `restarts` restarts; false with the reason
// in *error.
bool RunRestarts(const std::filesystem::path& root, int64_t restarts, std::string* error) {
    const std::string home = (root / "home").string();
    const CScopedVariable homeVariable("HOME", home);
    const CScopedVariable config("XDG_CONFIG_HOME", home + "/.config");
    const CScopedVariable data("XDG_DATA_HOME", home + "/.local/share");
    const CScopedVariable backend("TOVAR_BACKEND", "headless");
    std::error_code fsError;
    const std::filesystem::path before = std::filesystem::current_path(fsError);
    std::filesystem::current_path(root / "game", fsError);
    if (fsError) {
        *error = "cannot enter the game folder";
        return false;
    }
    g_count = SRestartCount{};
    g_count.wanted = restarts + 1;
    // The modules serve their libraries anew at each start: the hook takes
    // the text file library's place after them (the game has no other use
    // for it).
    std::vector<mainsystem::SComponentFactory> factories = mainsystem::GetComponentFactories();
    factories.push_back({"RestartBench",
                         [](void*, IComponentSupplier*) {
                             return hllbinder::RegisterDispatcher("TextFile", &RestartBenchLibrary);
                         },
                         [] {}});
    mainsystem::SetComponentFactoriesForTest(factories);
    int status = -1;
    if (mainsystem::SetUpBaseFolder()) {
        mainsystem::CMainSystem system;
        status = system.Init(nullptr, "") ? system.Run() : -1;
    }
    mainsystem::SetComponentFactoriesForTest({});
    hllbinder::RegisterDispatcher("TextFile", nullptr);
    std::filesystem::current_path(before, fsError);
    if (status != 0 || g_count.starts != g_count.wanted || !g_count.second || !g_count.last) {
        *error = "the game ended with status " + std::to_string(status) + " after " +
                 std::to_string(g_count.starts) + " starts of " + std::to_string(g_count.wanted);
        return false;
    }
    return true;
}

// n restarts in a row: the time of one, and what the last start holds above
// the second.
void BM_TovarrunRestartsGrowth(benchmark::State& state) {
    std::string error;
    const std::filesystem::path root =
        benchgame::WriteBenchGame("tovar_restart_bench", "RestartBench", kRestartBenchGame, &error);
    if (root.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int64_t restarts = state.range(0);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool ran = RunRestarts(root, restarts, &error);
        const auto end = std::chrono::steady_clock::now();
        if (!ran) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count() / static_cast<double>(restarts));
    }
    if (g_count.second && g_count.last) {
        state.counters["heap_second_MB"] = g_count.second->heapMegabytes;
        state.counters["heap_growth_MB"] = g_count.last->heapMegabytes - g_count.second->heapMegabytes;
        state.counters["thread_growth"] =
            static_cast<double>(g_count.last->threads) - static_cast<double>(g_count.second->threads);
        state.counters["fd_growth"] =
            static_cast<double>(g_count.last->descriptors) - static_cast<double>(g_count.second->descriptors);
    }
    std::error_code fsError;
    std::filesystem::remove_all(root, fsError);
}
BENCHMARK(BM_TovarrunRestartsGrowth)
    ->Arg(100)
    ->Arg(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
