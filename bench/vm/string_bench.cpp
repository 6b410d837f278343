// The script's string work next to the same work in Lua 5.4, in the same
// run: building a text one character at a time (String.PushBack, and the
// += instruction), splitting a text of 100,000 items (String.Split), and
// turning 10^6 ints into text (the ToString instruction).
//
// One machine per benchmark runs each script function as a nested call from
// native code, so that machine start-up is not timed; the Lua functions are
// called the same way with lua_pcall. Times are per item (character, split
// item or conversion); a table of both and their ratio is printed when the
// program ends. Building is quadratic on both sides (each step copies the
// text), as Lua's s = s .. "a" is.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "bench_machine.h"
#include "lua_timing.h"
#include "repetitions.h"
#include "foundation/filesystem.h"
#include "foundation/interface.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/usernotice.h"
#include "tools/ain/assembler.h"
#include "vm/ain_file.h"
#include "vm/heap/page_table.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/string_library.h"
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

constexpr int32_t kBuildChars = 10000;
constexpr int32_t kSplitItems = 100000;
constexpr int32_t kFormatInts = 1000000;

// "item0,item1,...": the text both sides split.
std::string SplitText() {
    std::string text;
    for (int32_t i = 0; i < kSplitItems; ++i) text += (i ? ",item" : "item") + std::to_string(i);
    return text;
}

// Nanoseconds per item of each work, ours and Lua's.
class CStringSummary {
public:
    ~CStringSummary() {
        if (m_rows.empty()) return;
        std::printf("\nString work against Lua 5.4 (ns per item, median of the repetitions)\n");
        std::printf("%-36s %10s %10s %8s\n", "work", "script", "lua", "ratio");
        for (const auto& [name, times] : m_rows) {
            const double script = benchvm::Median(times.first);
            const double lua = benchvm::Median(times.second);
            std::printf("%-36s ", name.c_str());
            script >= 0 ? std::printf("%10.1f ", script) : std::printf("%10s ", "-");
            lua >= 0 ? std::printf("%10.1f ", lua) : std::printf("%10s ", "-");
            script > 0 && lua > 0 ? std::printf("%7.1fx\n", script / lua) : std::printf("%8s\n", "-");
        }
        std::fflush(stdout);
    }
    // Every repetition is kept; the table shows their median.
    void Script(const std::string& name, double ns) { Row(name).first.push_back(ns); }
    void Lua(const std::string& name, double ns) { Row(name).second.push_back(ns); }

private:
    using Times = std::pair<std::vector<double>, std::vector<double>>;
    Times& Row(const std::string& name) {
        for (auto& [rowName, times] : m_rows)
            if (rowName == name) return times;
        return m_rows.emplace_back(name, Times()).second;
    }

    std::vector<std::pair<std::string, Times>> m_rows;
};

CStringSummary g_stringSummary;

// ---- the script side

// while (i < n) { body; ++i }, with n in local 0 and i in local 1; the
// function returns what `result` leaves on the stack.
std::string LoopFunction(const std::string& name, const std::string& locals, const std::string& body,
                         const std::string& result) {
    return "function int " + name + "(int n)\n    var int i\n" + locals + R"(
top:
    PushLocalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    IntLess
    IfZero done
)" + body + R"(
    PushLocalPage
    Push 1
    VariableInc
    Jump top
done:
)" + result +
           "    Return\nend\n";
}

// A string local (variable 2), given an empty page before the loop.
const char* const kEmptyLocal2 = R"(    var string s
    PushLocalPage
    Push 2
    NewString ""
    Assign 1
    Pop
)";

const char* const kLengthOfLocal2 = R"(
    PushLocalPage
    Push 2
    Ref 1
    CallHll String.LengthByte, 0
)";

// Declarations are by index: the functions the benchmarks do not call get
// placeholders.
std::string StringLibrary() {
    std::string out = "library String\n";
    for (unsigned i = 0; i < vant3vm::kStringFunctionCount; ++i) {
        if (i == vant3vm::kStringLengthByte) {
            out += "    function int LengthByte(ref string self)\n";
        } else if (i == vant3vm::kStringPushBack) {
            out += "    function void PushBack(ref string self, int code)\n";
        } else if (i == vant3vm::kStringSplit) {
            out += "    function array<string> Split(ref string self, string separators, int flags)\n";
        } else {
            out += "    function void Unused" + std::to_string(i) + "(ref string self)\n";
        }
    }
    return out + "end\n";
}

const char* const kPushBackBody = R"(
    PushLocalPage
    Push 2
    Ref 1
    Push 97
    CallHll String.PushBack, 0
)";

const char* const kPlusAssignBody = R"(
    PushLocalPage
    Push 2
    NewString "a"
    StringPlusAssign
    PageDec
)";

const char* const kFormatBody = R"(
    PushLocalPage
    Push 1
    Ref 1
    ToString 10
    PageDec
)";

const char* const kLocal1 = R"(
    PushLocalPage
    Push 1
    Ref 1
)";

// split(n) splits the global text at its commas and returns the count.
const std::string kStringSource = "global string text\nlibrary system\nend\n" + StringLibrary() +
                            LoopFunction("buildPushBack", kEmptyLocal2, kPushBackBody, kLengthOfLocal2) +
                            LoopFunction("buildPlusAssign", kEmptyLocal2, kPlusAssignBody, kLengthOfLocal2) +
                            LoopFunction("format", "", kFormatBody, kLocal1) + R"(
function int split(int n)
    PushGlobalPage
    Push 0
    Ref 1
    NewString ","
    Push 0
    CallHll String.Split, 0
    Duplicate 1
    ArrayNumof
    StackRotate 2, 1
    PageDec
    Return
end
function int main()
    Push 0
    Return
end
)";

// A machine with kStringSource loaded and the split text in its global.
class CStringMachine {
public:
    CStringMachine() : m_machine((vant3vm::RegisterStringLibrary(), kStringSource), "string_bench") {
        if (!m_machine.Error().empty()) return;
        vant3vm::CPageTable& table = m_machine.Vm().GetPageTable();
        if (!table.SetVariable(table.GetGlobalPageNumber(), 0, table.CreateStringPage(SplitText())))
            m_error = "the split text was not set";
    }

    const std::string& Error() const { return m_machine.Error().empty() ? m_error : m_machine.Error(); }
    std::string LastLog() const { return m_machine.LastLog(); }
    bool Call(const char* name, int32_t argument, int32_t& result) { return m_machine.Call(name, argument, result); }

private:
    benchvm::CBenchMachine m_machine;
    std::string m_error;
};

void RunScript(benchmark::State& state, const char* function, const char* row, int32_t argument, int32_t expected,
               int64_t items) {
    CStringMachine machine;
    if (!machine.Error().empty()) {
        state.SkipWithError(machine.Error().c_str());
        return;
    }
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        int32_t result = 0;
        if (!machine.Call(function, argument, result) || result != expected) {
            const std::string reason = "the script did not return its result: " + machine.LastLog();
            state.SkipWithError(reason.c_str());
            return;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetItemsProcessed(state.iterations() * items);
    const double ns = seconds * 1e9 / static_cast<double>(state.iterations() * items);
    state.counters["ns_per_item"] = ns;
    g_stringSummary.Script(row, ns);
}

const char* const kBuildPushBackRow = "build by one character (PushBack)";
const char* const kBuildPlusAssignRow = "build by one character (+=)";
const char* const kSplitRow = "split 100k items";
const char* const kFormatRow = "int to text";

void BM_Script_BuildPushBack(benchmark::State& state) {
    RunScript(state, "buildPushBack", kBuildPushBackRow, kBuildChars, kBuildChars, kBuildChars);
}
void BM_Script_BuildPlusAssign(benchmark::State& state) {
    RunScript(state, "buildPlusAssign", kBuildPlusAssignRow, kBuildChars, kBuildChars, kBuildChars);
}
void BM_Script_Split(benchmark::State& state) { RunScript(state, "split", kSplitRow, 0, kSplitItems, kSplitItems); }
void BM_Script_IntToText(benchmark::State& state) {
    RunScript(state, "format", kFormatRow, kFormatInts, kFormatInts, kFormatInts);
}

BENCHMARK(BM_Script_BuildPushBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_BuildPlusAssign)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_Split)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_IntToText)->Unit(benchmark::kMillisecond);

// ---- Lua 5.4 on the same work

#if TOVAR_HAVE_LUA

const char* const kLuaStringChunk = R"(
local text = ...
local work = {}
function work.build(n)
    local s = ""
    for i = 1, n do s = s .. "a" end
    return #s
end
function work.split(n)
    local items = {}
    for item in string.gmatch(text, "[^,]+") do items[#items + 1] = item end
    return #items
end
function work.format(n)
    local s
    for i = 0, n - 1 do s = tostring(i) end
    return n
end
return work
)";

// Nanoseconds per item; -1 when the run failed.
double RunLua(benchmark::State& state, const char* function, const char* row, int32_t argument, int64_t expected,
              int64_t items) {
    lua_State* lua = luaL_newstate();
    if (!lua) {
        state.SkipWithError("no Lua state");
        return -1;
    }
    luaL_openlibs(lua);
    const std::string text = SplitText();
    if (luaL_loadstring(lua, kLuaStringChunk) != LUA_OK ||
        (lua_pushlstring(lua, text.data(), text.size()), lua_pcall(lua, 1, 1, 0)) != LUA_OK) {
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return -1;
    }
    lua_getfield(lua, -1, function);
    const double ns = benchvm::TimeLuaFunction(state, lua, argument, expected, items, "ns_per_item");
    lua_close(lua);
    if (ns < 0) return -1;
    g_stringSummary.Lua(row, ns);
    return ns;
}

// Lua has one way to append; it is the reference of both script rows.
void BM_Lua_Build(benchmark::State& state) {
    g_stringSummary.Lua(kBuildPlusAssignRow,
                  RunLua(state, "build", kBuildPushBackRow, kBuildChars, kBuildChars, kBuildChars));
}
void BM_Lua_Split(benchmark::State& state) { RunLua(state, "split", kSplitRow, 0, kSplitItems, kSplitItems); }
void BM_Lua_IntToText(benchmark::State& state) {
    RunLua(state, "format", kFormatRow, kFormatInts, kFormatInts, kFormatInts);
}

BENCHMARK(BM_Lua_Build)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Split)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_IntToText)->Unit(benchmark::kMillisecond);

#else

void BM_Lua_StringWorkMissing(benchmark::State& state) {
    state.SkipWithError("Lua 5.4 was not found at build time; no reference times");
    for (auto _ : state) {
    }
}
BENCHMARK(BM_Lua_StringWorkMissing);

#endif

}  // namespace
