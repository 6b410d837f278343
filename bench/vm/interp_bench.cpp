// The interpreter against Lua 5.4 on the same algorithms, in the same run:
// an integer loop (sum to N), nested loops with array indexing, float math
// and recursive fib. The script versions are written as the compiler would
// emit them (every variable access is page, slot and Ref/Assign) and run by
// a fresh machine per iteration on stand-in services; only Run is timed,
// and only lua_pcall on the Lua side. Each script benchmark reports its
// ratio to the Lua one ("x_lua"), and a table of both times and the ratio is
// printed when the program ends.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "bench_scripts.h"
#include "repetitions.h"
#include "foundation/filesystem.h"
#include "foundation/interface.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/usernotice.h"
#include "platform/text/codepage.h"
#include "tools/ain/assembler.h"
#include "vm/vm.h"
#include "vmrun/host_services.h"

#if TOVAR_HAVE_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

using Clock = std::chrono::steady_clock;

// ---- the algorithms

constexpr int32_t kSumN = 2000000;
constexpr int32_t kRounds = 1000;    // outer loop of the array benchmark
constexpr int32_t kElements = 1000;  // inner loop: one pass over the array
constexpr int32_t kFloatN = 2000000;
using benchscripts::kFibN;

// Script versions. main leaves its result under its own return value, which
// the end of main drops; the result stays on the value stack for the check.
// Instructions per loop iteration are counted in the comments.

// s = 0; for (i = 1; i <= N; ++i) s += i;  (17 instructions per iteration)
const std::string kSumScript = R"(
function int main()
    var int s
    var int i
    PushLocalPage
    Push 0
    Push 0
    Assign 1
    Pop
    PushLocalPage
    Push 1
    Push 1
    Assign 1
    Pop
loop:
    PushLocalPage
    Push 1
    Ref 1
    Push )" + std::to_string(kSumN) + R"(
    IntLessEqual
    IfZero done
    PushLocalPage
    Push 0
    PushLocalPage
    Push 1
    Ref 1
    IntPlusAssign
    Pop
    PushLocalPage
    Push 1
    VariableInc
    Jump loop
done:
    PushLocalPage
    Push 0
    Ref 1
    Push 0
    Return
end
)";

// a = new int[M]; for (i = 1; i <= R; ++i) for (j = 0; j < M; ++j)
// a[j] += i + j; result a[M - 1].  (25 instructions per inner iteration)
const std::string kArrayScript = R"(
global array<int> a
function int main()
    var int i
    var int j
    PushGlobalPage
    Push 0
    Push )" + std::to_string(kElements) + R"(
    ArrayAlloc 1
    Pop
    PushLocalPage
    Push 0
    Push 1
    Assign 1
    Pop
outer:
    PushLocalPage
    Push 0
    Ref 1
    Push )" + std::to_string(kRounds) + R"(
    IntLessEqual
    IfZero done
    PushLocalPage
    Push 1
    Push 0
    Assign 1
    Pop
inner:
    PushLocalPage
    Push 1
    Ref 1
    Push )" + std::to_string(kElements) + R"(
    IntLess
    IfZero next
    PushGlobalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    IntPlus
    IntPlusAssign
    Pop
    PushLocalPage
    Push 1
    VariableInc
    Jump inner
next:
    PushLocalPage
    Push 0
    VariableInc
    Jump outer
done:
    PushGlobalPage
    Push 0
    Ref 1
    Push )" + std::to_string(kElements - 1) + R"(
    Ref 1
    Push 0
    Return
end
)";

// f = 0; for (i = 1; i <= N; ++i) f = f * 0.999 + float(i) * 0.001;
// (26 instructions per iteration)
const std::string kFloatScript = R"(
function int main()
    var float f
    var int i
    PushLocalPage
    Push 0
    Push 0.0
    Assign 1
    Pop
    PushLocalPage
    Push 1
    Push 1
    Assign 1
    Pop
loop:
    PushLocalPage
    Push 1
    Ref 1
    Push )" + std::to_string(kFloatN) + R"(
    IntLessEqual
    IfZero done
    PushLocalPage
    Push 0
    PushLocalPage
    Push 0
    Ref 1
    Push 0.999
    F_MUL
    PushLocalPage
    Push 1
    Ref 1
    IntToFloat
    Push 0.001
    F_MUL
    F_PLUS
    Assign 1
    Pop
    PushLocalPage
    Push 1
    VariableInc
    Jump loop
done:
    PushLocalPage
    Push 0
    Ref 1
    Push 0
    Return
end
)";

// fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2)
const std::string kFibScript = std::string(benchscripts::kFibFunction) + R"(
function int main()
    Push )" + std::to_string(kFibN) + R"(
    CallFunc fib
    Push 0
    Return
end
)";

const char* const kSumLua = R"(
local n = ...
local s = 0
for i = 1, n do s = s + i end
return s
)";

const char* const kArrayLua = R"(
local r, m = ...
local a = {}
for j = 1, m do a[j] = 0 end
for i = 1, r do
    for j = 1, m do a[j] = a[j] + i + j end
end
return a[m]
)";

const char* const kFloatLua = R"(
local n = ...
local f = 0.0
for i = 1, n do f = f * 0.999 + i * 0.001 end
return f
)";

const char* const kFibLua = R"(
local n = ...
local function fib(k)
    if k < 2 then return k end
    return fib(k - 1) + fib(k - 2)
end
return fib(n)
)";

// ---- expected results (the script's ints wrap at 32 bits, its floats
// are singles; Lua's are 64-bit integers and doubles)

int32_t ScriptSum() {
    uint32_t s = 0;
    for (uint32_t i = 1; i <= static_cast<uint32_t>(kSumN); ++i) s += i;
    return static_cast<int32_t>(s);
}

int32_t ScriptArrayLast() {
    uint32_t last = 0;
    for (uint32_t i = 1; i <= static_cast<uint32_t>(kRounds); ++i) last += i + (kElements - 1);
    return static_cast<int32_t>(last);
}

float ScriptFloat() {
    float f = 0.0f;
    for (int32_t i = 1; i <= kFloatN; ++i) f = f * 0.999f + static_cast<float>(i) * 0.001f;
    return f;
}

using benchscripts::Fib;

// ---- the summary printed at exit

// Seconds per run, one entry per repetition.
struct STimes {
    std::vector<double> script;
    std::vector<double> lua;
};

// Rows in the order the benchmarks first report them.
class CInterpSummary {
public:
    ~CInterpSummary() {
        if (m_rows.empty()) return;
        std::printf("\nInterpreter against Lua 5.4 (time per run, median of the repetitions)\n");
        std::printf("%-28s %12s %12s %10s\n", "algorithm", "script ms", "lua ms", "ratio");
        for (const auto& [name, times] : m_rows) {
            const double script = benchvm::Median(times.script);
            const double lua = benchvm::Median(times.lua);
            std::printf("%-28s ", name.c_str());
            script > 0 ? std::printf("%12.2f ", script * 1e3) : std::printf("%12s ", "-");
            lua > 0 ? std::printf("%12.2f ", lua * 1e3) : std::printf("%12s ", "-");
            script > 0 && lua > 0 ? std::printf("%9.1fx\n", script / lua) : std::printf("%10s\n", "-");
        }
        for (const std::string& note : m_notes) std::printf("note: %s\n", note.c_str());
        std::fflush(stdout);
    }
    STimes& Row(const std::string& name) {
        for (auto& [rowName, times] : m_rows)
            if (rowName == name) return times;
        return m_rows.emplace_back(name, STimes()).second;
    }
    void Note(const std::string& text) {
        for (const std::string& note : m_notes)
            if (note == text) return;
        m_notes.push_back(text);
    }

private:
    std::vector<std::pair<std::string, STimes>> m_rows;
    std::vector<std::string> m_notes;
};

CInterpSummary g_interpSummary;

// ---- running a script

// A folder of its own for the code files, removed at exit.
class CBenchFolder {
public:
    CBenchFolder() {
        std::random_device random;
        std::error_code error;
        m_path = std::filesystem::temp_directory_path(error) /
                 ("tovar_interp_bench_" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(m_path / "SaveData", error);
    }
    ~CBenchFolder() {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

CBenchFolder& Folder() {
    static CBenchFolder folder;
    return folder;
}

// Assembles the source into the bench folder once; the path of the code
// file, or "" after reporting the assembler's complaint.
std::string CodeFile(const std::string& name, const std::string& source) {
    const std::filesystem::path path = Folder().Path() / (name + ".ain");
    std::error_code error;
    if (std::filesystem::exists(path, error)) return path.string();
    std::vector<uint8_t> file;
    aintools::SAssembleError assembleError;
    if (!aintools::Assemble(source, file, assembleError)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), assembleError.ToString().c_str());
        return {};
    }
    std::FILE* out = std::fopen(path.string().c_str(), "wb");
    if (!out) return {};
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written ? path.string() : std::string();
}

struct SRunResult {
    bool started = false;
    double seconds = 0;
    std::vector<int32_t> stack;  // the value stack after the run, bottom first
    std::string log;             // UTF-8
};

// One run of the code file by a fresh machine in log mode: Init untimed,
// Run timed.
SRunResult RunScript(const std::string& codeFile) {
    SRunResult result;
    vmhost::SHostServices services;
    const std::string folder = filesystem::NativeToInternalPath(Folder().Path().string()) + "\\";
    services.ini.codeName = filesystem::NativeToInternalPath(codeFile);
    services.paths.gameFolder = folder;
    services.paths.userDataFolder = folder;
    // The first pump after the halt ends Run.
    services.winMsg.trueAnswers = 0;
    vmhost::CHostOutputLog log;
    vmhost::CHostMainSystem system(services, &log);
    mainsystem::SetMainSystem(&system);
    mainsystem::SetGameFolder(folder);
    usernotice::SetLogMode(true);
    {
        common::CInterfacePtr<vant3vm::CStrellVM> vm(new vant3vm::CStrellVM());
        vm->SetIdleWait([](int) {});
        if (vm->Init(&system, &services.initModules)) {
            result.started = true;
            const Clock::time_point start = Clock::now();
            vm->Run();
            result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            memory::CFastIntVector& stack = vm->GetValueStack();
            result.stack.assign(stack.GetData(), stack.GetData() + stack.GetCount());
        }
    }
    result.log = platform::text::CodePageToUtf8Lossy(log.Joined());
    ResetOutputLog();
    mainsystem::SetMainSystem(nullptr);
    return result;
}

// The first script error of a run's log, on one line; "" when there is none.
std::string FirstError(const std::string& log) {
    const size_t heading = log.find("【");
    if (heading == std::string::npos) return {};
    // The message ends at the blank line before the call stack or at the
    // log's closing banner.
    const size_t end = std::min(log.find("\n\n", heading), log.find(".=====", heading));
    std::string text = log.substr(heading, end == std::string::npos ? std::string::npos : end - heading);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

// Runs the script as a benchmark: the word it leaves must be `expected`.
// A script that cannot run (an instruction not built yet, say) is skipped
// with the reason in the output and the summary. instructionsPerItem, when
// known, gives the time per executed instruction.
void RunScriptBenchmark(benchmark::State& state, const std::string& name, const std::string& source,
                        int32_t expected, int64_t iterationsPerRun, int64_t instructionsPerItem) {
    const std::string codeFile = CodeFile(name, source);
    if (codeFile.empty()) {
        state.SkipWithError("the script does not assemble");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const SRunResult run = RunScript(codeFile);
        if (!run.started || run.stack.empty() || run.stack.front() != expected) {
            std::string reason = name + ": left out, the script did not finish with its result";
            const std::string error = FirstError(run.log);
            if (!error.empty()) reason += " (" + error + ")";
            g_interpSummary.Note(reason);
            state.SkipWithError(reason.c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        total += run.seconds;
    }
    state.SetItemsProcessed(state.iterations() * iterationsPerRun);
    const double perRun = total / static_cast<double>(state.iterations());
    STimes& row = g_interpSummary.Row(name);
    row.script.push_back(perRun);
    state.counters["ns_per_item"] = perRun * 1e9 / static_cast<double>(iterationsPerRun);
    if (instructionsPerItem > 0)
        state.counters["ns_per_instr"] =
            perRun * 1e9 / static_cast<double>(iterationsPerRun * instructionsPerItem);
    const double lua = benchvm::Median(row.lua);
    if (lua > 0) state.counters["x_lua"] = perRun / lua;
}

// ---- Lua

#if TOVAR_HAVE_LUA

// Loads the chunk once; each iteration calls it with the arguments and
// checks its one result.
template <class Check>
void RunLuaBenchmark(benchmark::State& state, const std::string& name, const char* chunk,
                     const std::vector<int64_t>& arguments, Check check, int64_t iterationsPerRun) {
    lua_State* lua = luaL_newstate();
    if (!lua) {
        state.SkipWithError("no Lua state");
        return;
    }
    luaL_openlibs(lua);
    if (luaL_loadstring(lua, chunk) != LUA_OK) {
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return;
    }
    double total = 0;
    for (auto _ : state) {
        lua_pushvalue(lua, -1);
        for (int64_t argument : arguments) lua_pushinteger(lua, argument);
        const Clock::time_point start = Clock::now();
        const int status = lua_pcall(lua, static_cast<int>(arguments.size()), 1, 0);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (status != LUA_OK || !check(lua)) {
            state.SkipWithError(status != LUA_OK ? lua_tostring(lua, -1) : "wrong result");
            break;
        }
        lua_pop(lua, 1);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    lua_close(lua);
    if (state.iterations() == 0) return;
    state.SetItemsProcessed(state.iterations() * iterationsPerRun);
    const double perRun = total / static_cast<double>(state.iterations());
    g_interpSummary.Row(name).lua.push_back(perRun);
    state.counters["ns_per_item"] = perRun * 1e9 / static_cast<double>(iterationsPerRun);
}

bool IsInteger(lua_State* lua, int64_t expected) {
    int isInteger = 0;
    const lua_Integer value = lua_tointegerx(lua, -1, &isInteger);
    return isInteger && value == expected;
}

void BM_Lua_SumLoop(benchmark::State& state) {
    const int64_t n = kSumN;
    RunLuaBenchmark(
        state, "sum loop", kSumLua, {n}, [](lua_State* lua) { return IsInteger(lua, n * (n + 1) / 2); }, n);
}

void BM_Lua_NestedArray(benchmark::State& state) {
    const int64_t r = kRounds;
    const int64_t m = kElements;
    RunLuaBenchmark(
        state, "nested loops, array", kArrayLua, {r, m},
        [](lua_State* lua) { return IsInteger(lua, r * (r + 1) / 2 + r * m); }, r * m);
}

void BM_Lua_FloatMath(benchmark::State& state) {
    double expected = 0.0;
    for (int64_t i = 1; i <= kFloatN; ++i) expected = expected * 0.999 + static_cast<double>(i) * 0.001;
    RunLuaBenchmark(
        state, "float math", kFloatLua, {kFloatN},
        [expected](lua_State* lua) { return lua_isnumber(lua, -1) && lua_tonumber(lua, -1) == expected; },
        kFloatN);
}

BENCHMARK(BM_Lua_SumLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_NestedArray)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_FloatMath)->UseManualTime()->Unit(benchmark::kMillisecond);

// call_bench.cpp has rows of the same names, timed by processor time; these
// are the manually timed ones (their names end in /manual_time), kept apart so
// that both files compile in one batch.
namespace interp {

void BM_Lua_Fib(benchmark::State& state) {
    const int64_t expected = Fib(kFibN);
    // fib(n) makes 2 fib(n + 1) - 1 calls.
    RunLuaBenchmark(
        state, "recursive fib", kFibLua, {kFibN}, [expected](lua_State* lua) { return IsInteger(lua, expected); },
        2 * Fib(kFibN + 1) - 1);
}

BENCHMARK(BM_Lua_Fib)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace interp

#else

void BM_Lua_Missing(benchmark::State& state) {
    g_interpSummary.Note("Lua 5.4 was not found when this program was built (pkg-config lua5.4): no reference times");
    state.SkipWithError("Lua 5.4 was not found at build time; the Lua half is left out");
    for (auto _ : state) {
    }
}
BENCHMARK(BM_Lua_Missing);

#endif

// ---- the script versions, after their Lua references so that each can
// report its ratio

void BM_Script_SumLoop(benchmark::State& state) {
    RunScriptBenchmark(state, "sum loop", kSumScript, ScriptSum(), kSumN, 17);
}

void BM_Script_NestedArray(benchmark::State& state) {
    RunScriptBenchmark(state, "nested loops, array", kArrayScript, ScriptArrayLast(), int64_t{kRounds} * kElements,
                       25);
}

void BM_Script_FloatMath(benchmark::State& state) {
    RunScriptBenchmark(state, "float math", kFloatScript, std::bit_cast<int32_t>(ScriptFloat()), kFloatN, 26);
}

BENCHMARK(BM_Script_SumLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_NestedArray)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_FloatMath)->UseManualTime()->Unit(benchmark::kMillisecond);

namespace interp {

void BM_Script_Fib(benchmark::State& state) {
    // Per call: 10 instructions for n < 2, 20 otherwise.
    RunScriptBenchmark(state, "recursive fib", kFibScript, static_cast<int32_t>(Fib(kFibN)), 2 * Fib(kFibN + 1) - 1,
                       0);
}

BENCHMARK(BM_Script_Fib)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace interp

}  // namespace
