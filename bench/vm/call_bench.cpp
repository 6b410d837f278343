// The cost of a call: a script function called and returned (recursive fib,
// and an empty function called in a loop), and a trivial native-library
// function (a built-in that returns its int argument) called in a loop,
// next to Lua 5.4's function call and C-function call on the same shapes.
//
// One machine per benchmark runs the script functions as nested runs from
// native code, so that only the calls are timed, not machine start-up. The
// loops are also run without their call, and the table printed at the end
// gives the difference per call: the loop's own instructions taken out.
// Targets on this machine: 150 ns per script call and return, 80 ns per
// native call.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "bench_machine.h"
#include "bench_scripts.h"
#include "lua_timing.h"
#include "repetitions.h"
#include "bench/bench_clock.h"
#include "foundation/filesystem.h"
#include "foundation/interface.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/usernotice.h"
#include "tools/ain/assembler.h"
#include "vm/ain_file.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/script_callback.h"
#include "vm/vant3vm_library.h"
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

constexpr int32_t kLoopCount = 1000000;  // calls per run of a loop

using benchscripts::Fib;
using benchscripts::FibCalls;
using benchscripts::kFibN;
using benchclock::ProcessorSeconds;

using Clock = std::chrono::steady_clock;

// Nanoseconds per call (or per loop pass) of each measured function, ours
// and Lua's, printed side by side when the program ends.
class CCallSummary {
public:
    ~CCallSummary() {
        if (m_script.empty() && m_lua.empty()) return;
        std::printf("\nCalls against Lua 5.4 (ns per call, median of the repetitions)\n");
        std::printf("%-44s %10s %10s %8s\n", "call", "script", "lua", "target");
        Row("script function call+return (recursive fib)", Get(m_script, "fib"), Get(m_lua, "fib"), 150);
        Row("script function call+return (loop, net)", Net(m_script, "scriptLoop"), Net(m_lua, "scriptLoop"), 150);
        Row("native / C function call (loop, net)", Net(m_script, "nativeLoop"), Net(m_lua, "nativeLoop"), 80);
        Row("native / C function call (loop, with loop)", Get(m_script, "nativeLoop"), Get(m_lua, "nativeLoop"), 0);
        Row("native-to-script call (two-int comparator)", Get(m_script, "nested"), Get(m_lua, "nested"), 0);
        Row("the same through RunMethod and values", Get(m_script, "nestedValues"), Get(m_lua, "nested"), 0);
        std::fflush(stdout);
    }
    // Every repetition of a benchmark is kept; the rows show their median.
    void Script(const std::string& name, double ns) { Set(m_script, name, ns); }
    void Lua(const std::string& name, double ns) { Set(m_lua, name, ns); }

private:
    using Rows = std::vector<std::pair<std::string, std::vector<double>>>;
    static void Set(Rows& rows, const std::string& name, double ns) {
        for (auto& [rowName, values] : rows) {
            if (rowName == name) {
                values.push_back(ns);
                return;
            }
        }
        rows.emplace_back(name, std::vector<double>{ns});
    }
    static double Get(const Rows& rows, const std::string& name) {
        for (const auto& [rowName, values] : rows)
            if (rowName == name) return benchvm::Median(values);
        return -1;
    }
    // A loop's time per pass less the empty loop's.
    static double Net(const Rows& rows, const std::string& name) {
        const double with = Get(rows, name);
        const double without = Get(rows, "emptyLoop");
        return with < 0 || without < 0 ? -1 : with - without;
    }
    static void Row(const char* label, double script, double lua, int target) {
        std::printf("%-44s ", label);
        script >= 0 ? std::printf("%10.1f ", script) : std::printf("%10s ", "-");
        lua >= 0 ? std::printf("%10.1f ", lua) : std::printf("%10s ", "-");
        target > 0 ? std::printf("%8d\n", target) : std::printf("%8s\n", "-");
    }

    Rows m_script;
    Rows m_lua;
};

CCallSummary g_callSummary;

// The native library of the benchmark, served under a name of the binder's
// table that nothing else here uses. Library 0 is left empty: functions 0
// and 1 of library 0 are the machine's own.
const char* const kLibraryName = "InstallInfo";

void IdentityLibrary(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    if (index != 0 || !args) {
        result->SetInvalid();
        return;
    }
    result->type = vant3vm::kTypeInt;
    result->payload = args[0]->GetInt();
}

// loop(n) runs i from 0 to n - 1 and returns the last body's value: the
// native call's result, the script call's (always 0), or i itself.
std::string LoopFunction(const std::string& name, const std::string& body) {
    return "function int " + name + R"((int n)
    var int i
    var int last
top:
    PushLocalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    IntLess
    IfZero done
    PushLocalPage
    Push 2
    PushLocalPage
    Push 1
    Ref 1
)" + body + R"(
    Assign 1
    Pop
    PushLocalPage
    Push 1
    VariableInc
    Jump top
done:
    PushLocalPage
    Push 2
    Ref 1
    Return
end
)";
}

const std::string kCallSource = std::string(R"(
library Clipboard
end
library InstallInfo
    function int Identity(int value)
end
)") + benchscripts::kFibFunction + R"(
function int zero(int value)
    Push 0
    Return
end
)" + benchscripts::kLessFunction + LoopFunction("nativeLoop", "    CallHll InstallInfo.Identity, 0") +
                            LoopFunction("scriptLoop", "    CallFunc zero") + LoopFunction("emptyLoop", "") + R"(
function int main()
    Push 0
    Return
end
)";

// Serves the native library while a machine runs, and puts back what
// served it before.
class CIdentityLibraryScope {
public:
    CIdentityLibraryScope() : m_previous(hllbinder::CHLLBinder(kLibraryName).FindDispatcher()) {
        hllbinder::RegisterDispatcher(kLibraryName, &IdentityLibrary);
    }
    ~CIdentityLibraryScope() {
        hllbinder::RegisterDispatcher(
            kLibraryName, m_previous == &hllbinder::UnservedLibraryDispatcher ? nullptr : m_previous);
    }
    CIdentityLibraryScope(const CIdentityLibraryScope&) = delete;
    CIdentityLibraryScope& operator=(const CIdentityLibraryScope&) = delete;

private:
    vant3vm::HLLDispatcher m_previous;
};

// Runs name(argument) per iteration; `calls` calls per run.
void RunScript(benchmark::State& state, const char* name, int32_t argument, int32_t expected, int64_t calls) {
    CIdentityLibraryScope library;
    benchvm::CBenchMachine machine(kCallSource, "call_bench");
    if (!machine.Error().empty()) {
        state.SkipWithError(machine.Error().c_str());
        return;
    }
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        int32_t result = 0;
        if (!machine.Call(name, argument, result) || result != expected) {
            state.SkipWithError("the script did not return its result");
            return;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetItemsProcessed(state.iterations() * calls);
    const double ns = seconds * 1e9 / static_cast<double>(state.iterations() * calls);
    state.counters["ns_per_call"] = ns;
    g_callSummary.Script(name, ns);
}

void BM_Script_Fib(benchmark::State& state) {
    RunScript(state, "fib", kFibN, static_cast<int32_t>(Fib(kFibN)), FibCalls(kFibN));
}
void BM_Script_CallLoop(benchmark::State& state) { RunScript(state, "scriptLoop", kLoopCount, 0, kLoopCount); }
void BM_Script_NativeCallLoop(benchmark::State& state) {
    RunScript(state, "nativeLoop", kLoopCount, kLoopCount - 1, kLoopCount);
}
void BM_Script_EmptyLoop(benchmark::State& state) {
    RunScript(state, "emptyLoop", kLoopCount, kLoopCount - 1, kLoopCount);
}

constexpr int64_t kNestedCalls = 100000;

// Native code calling a two-int comparator kNestedCalls times per run, the
// shape of a sort's script comparator, as a native library calls a method
// argument: the callback made once, the two ints passed as its words at
// every call (`words`), or through value records made once (RunMethod, the
// form of a one-off call).
void RunNestedCalls(benchmark::State& state, bool words) {
    CIdentityLibraryScope library;
    benchvm::CBenchMachine machine(kCallSource, "call_bench");
    const vant3vm::SFunction* less = machine.Error().empty() ? machine.Vm().GetAinFile().FindFunction("less") : nullptr;
    if (!less) {
        state.SkipWithError(machine.Error().empty() ? "no comparator" : machine.Error().c_str());
        return;
    }
    vant3vm::CStrellVM& vm = machine.Vm();
    vant3vm::SetRunningVM(&vm);
    vant3vm::SHLLArg method;
    method.type = vant3vm::CObjType(vant3vm::kTypeMethod);
    method.page = -1;
    method.payload = less->number;
    const vant3vm::CScriptCallback callback(&method);
    std::vector<vant3vm::SVMValue> args(2);
    args[0].SetInt(1);
    args[1].SetInt(2);
    const double start = ProcessorSeconds();
    if (words && !callback.TakesWords(2)) {
        vant3vm::SetRunningVM(nullptr);
        state.SkipWithError("the comparator takes no words");
        return;
    }
    bool failed = false;
    for (auto _ : state) {
        for (int64_t i = 0; i < kNestedCalls; ++i) {
            if (words) {
                const int32_t pair[2] = {static_cast<int32_t>(i & 1), 2};
                failed = !callback.CallWordsBool(pair, 2);
            } else {
                failed = !vm.RunMethod(less->number, -1, args).GetBool();
            }
            if (failed) break;
        }
        if (failed) {
            state.SkipWithError("the comparator did not return true");
            break;
        }
    }
    const double seconds = ProcessorSeconds() - start;
    vant3vm::SetRunningVM(nullptr);
    if (failed || state.iterations() == 0) return;
    state.SetItemsProcessed(state.iterations() * kNestedCalls);
    const double ns = seconds * 1e9 / static_cast<double>(state.iterations() * kNestedCalls);
    state.counters["ns_per_call"] = ns;
    g_callSummary.Script(words ? "nested" : "nestedValues", ns);
}

void BM_Script_NestedCall(benchmark::State& state) { RunNestedCalls(state, true); }
void BM_Script_NestedCallValues(benchmark::State& state) { RunNestedCalls(state, false); }

BENCHMARK(BM_Script_Fib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_NestedCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_NestedCallValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_CallLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_NativeCallLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_EmptyLoop)->Unit(benchmark::kMillisecond);

// ---- Lua 5.4 on the same shapes

#if TOVAR_HAVE_LUA

const char* const kLuaCallChunk = R"(
local function fib(n)
    if n < 2 then return n end
    return fib(n - 1) + fib(n - 2)
end
local function zero(value) return 0 end
local identity = identity
local loops = {}
function loops.fib(n) return fib(n) end
function loops.scriptLoop(n)
    local last = 0
    for i = 0, n - 1 do last = zero(i) end
    return last
end
function loops.nativeLoop(n)
    local last = 0
    for i = 0, n - 1 do last = identity(i) end
    return last
end
function loops.emptyLoop(n)
    local last = 0
    for i = 0, n - 1 do last = i end
    return last
end
return loops
)";

int LuaIdentity(lua_State* lua) {
    lua_pushinteger(lua, luaL_checkinteger(lua, 1));
    return 1;
}

void RunLua(benchmark::State& state, const char* name, int32_t argument, int64_t expected, int64_t calls) {
    lua_State* lua = luaL_newstate();
    if (!lua) {
        state.SkipWithError("no Lua state");
        return;
    }
    luaL_openlibs(lua);
    lua_register(lua, "identity", &LuaIdentity);
    if (luaL_dostring(lua, kLuaCallChunk) != LUA_OK) {
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return;
    }
    lua_getfield(lua, -1, name);
    const double ns = benchvm::TimeLuaFunction(state, lua, argument, expected, calls, "ns_per_call");
    lua_close(lua);
    if (ns < 0) return;
    g_callSummary.Lua(name, ns);
}

void BM_Lua_Fib(benchmark::State& state) { RunLua(state, "fib", kFibN, Fib(kFibN), FibCalls(kFibN)); }
void BM_Lua_CallLoop(benchmark::State& state) { RunLua(state, "scriptLoop", kLoopCount, 0, kLoopCount); }
void BM_Lua_CFunctionCallLoop(benchmark::State& state) {
    RunLua(state, "nativeLoop", kLoopCount, kLoopCount - 1, kLoopCount);
}
void BM_Lua_EmptyLoop(benchmark::State& state) { RunLua(state, "emptyLoop", kLoopCount, kLoopCount - 1, kLoopCount); }

// C calling a Lua comparator, the reference of BM_Script_NestedCall.
void BM_Lua_NestedCall(benchmark::State& state) {
    constexpr int64_t kCalls = kNestedCalls;
    lua_State* lua = luaL_newstate();
    if (!lua) {
        state.SkipWithError("no Lua state");
        return;
    }
    if (luaL_dostring(lua, "return function(a, b) return a < b end") != LUA_OK) {
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return;
    }
    bool failed = false;
    const double start = ProcessorSeconds();
    for (auto _ : state) {
        for (int64_t i = 0; i < kCalls && !failed; ++i) {
            lua_pushvalue(lua, -1);
            lua_pushinteger(lua, i & 1);
            lua_pushinteger(lua, 2);
            lua_call(lua, 2, 1);
            failed = !lua_toboolean(lua, -1);
            lua_pop(lua, 1);
        }
        if (failed) {
            state.SkipWithError("the Lua comparator did not return true");
            break;
        }
    }
    const double seconds = ProcessorSeconds() - start;
    lua_close(lua);
    if (failed || state.iterations() == 0) return;
    state.SetItemsProcessed(state.iterations() * kCalls);
    const double ns = seconds * 1e9 / static_cast<double>(state.iterations() * kCalls);
    state.counters["ns_per_call"] = ns;
    g_callSummary.Lua("nested", ns);
}

BENCHMARK(BM_Lua_Fib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_NestedCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_CallLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_CFunctionCallLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_EmptyLoop)->Unit(benchmark::kMillisecond);

#else

void BM_Lua_CallsMissing(benchmark::State& state) {
    state.SkipWithError("Lua 5.4 was not found at build time; no reference call times");
    for (auto _ : state) {
    }
}
BENCHMARK(BM_Lua_CallsMissing);

#endif

}  // namespace
