// The analysis debugger's costs while the tool is attached, one core:
//  - the machine's instructions per second with a trace callback that asks
//    a list of 50 breakpoints after every instruction, beside the same
//    machine with a callback that does nothing (the reference: any callback
//    takes the machine off its fast path) and without one; goal at most 2x
//    the do-nothing callback;
//  - a condition on element 3 of a 100,000-element array, beside reading
//    the whole array as the tool's value view does (the reference); goal at
//    most 1 ms.
//  - the same with 100,000 and 200,000 breakpoints; goal no growth;
//  - a condition adding n and 2n reads of a text of 64 MiB; goal no growth
//    past what one evaluation may read;
//  - the machine line-stepping with 500 source files (fib's lines in the
//    last one), each instruction's position looked up as a line step does,
//    beside the do-nothing callback; goal at most 3x;
//  - the page-content image of a 1 MB int array page (262,144 slots) beside
//    the same values formatted as decimal texts into one buffer; goal at
//    most 3x, time per slot printed;
//  - that image sent to the protocol test client over the tools' socket
//    beside a memcpy of it plus one socket round trip; goal within 4x;
//  - a million log lines appended to a channel, as MB/s beside memcpy of
//    the same bytes; goal linear;
//  - a line of 1 KB appended at each of n and of 2n frames, what the store
//    holds and the peak; goal no growth past the store's bound;
//  - a condition naming a global, and a local not yet made, at a breakpoint
//    inside a recursion of a function with many locals, at n locals and
//    depth, 2n locals and twice the depth; goal no growth with the locals,
//    linear in the depth;
//  - a breakpoint toggled on and off at a line of a file whose name n and
//    2n files bear; goal linear;
//  - a breakpoint file whose line number is followed by n blank lines
//    (2 bytes each) before it reads, at n and 4n; goal linear;
//  - the value view and the page-content image over pages an image names
//    from many slots (arrays naming the one below n times, four levels; one
//    text named from n slots); goal no growth once the views' budget is
//    spent;
//  - the value view and the page-content image of one array of up to 2^24
//    slots (64 MiB, as a resume image of 1 MB can hold), of ints and of
//    slots naming one text of 64 MiB, its text or image and the peak
//    memory above the machine (run a row alone) reported, and the tool's
//    reference search for that text; goal no growth past the views' caps
//    (2^18 values), well within 2 s and 256 MB.
// A summary with the ratios is printed when the program ends.
#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_peak.h"
#include "debugger/debugfile/debug_file.h"
#include "debugger/debugfile/expression.h"
#include "debugger/debugfile/token_result.h"
#include "debugger/host/breakpoint.h"
#include "debugger/host/breakpoint_file.h"
#include "debugger/host/breakpoint_sync.h"
#include "debugger/host/log_viewer.h"
#include "debugger/host/model.h"
#include "debugger/host/model_images.h"
#include "foundation/fileimage.h"
#include "foundation/imemory.h"
#include "platform/ipc/tool_socket.h"
#include "tools/debuginfo/debug_info_writer.h"
#include "vm/opcodes.h"
#include "foundation/filesystem.h"
#include "foundation/main_system.h"
#include "foundation/usernotice.h"
#include "tools/ain/assembler.h"
#include "vm/ain_file.h"
#include "vm/debug_views.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "vm/hll_values.h"
#include "vm/obj_type.h"
#include "vm/vm.h"
#include "vmrun/host_services.h"

namespace {

const char* const kSource = R"(
global array<int> big
global array<array<array<array<int>>>> nest
global array<string> texts
global array<int> huge
global array<string> hugeTexts
function int main()
    Push 0
    Return
end
function int fib(int n)
    PushLocalPage
    Push 0
    Ref 1
    Push 2
    IntLess
    IfZero recurse
    PushLocalPage
    Push 0
    Ref 1
    Return
recurse:
    PushLocalPage
    Push 0
    Ref 1
    Push 1
    IntMinus
    CallFunc fib
    PushLocalPage
    Push 0
    Ref 1
    Push 2
    IntMinus
    CallFunc fib
    IntPlus
    Return
end
)";

constexpr int32_t kFibArgument = 20;
constexpr int32_t kArraySize = 100000;

// A machine in debug mode, ready at main's first instruction, with the
// global array filled.
class CMachine {
public:
    CMachine() : m_system(m_services, &m_log) {
        std::error_code error;
        m_folder = std::filesystem::temp_directory_path(error) /
                   ("tovar_debugger_bench_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(m_folder / "SaveData", error);
        std::vector<uint8_t> file;
        aintools::SAssembleError assembleError;
        if (!aintools::Assemble(kSource, file, assembleError)) {
            m_error = assembleError.ToString();
            return;
        }
        vant3vm::CAinFile counted;
        counted.LoadFromMemory(file.data(), file.size(), "count");
        const std::filesystem::path code = m_folder / "code.ain";
        if (std::FILE* out = std::fopen(code.string().c_str(), "wb")) {
            std::fwrite(file.data(), 1, file.size(), out);
            std::fclose(out);
        }
        const std::string folder = filesystem::NativeToInternalPath(m_folder.string()) + "\\";
        m_services.ini.codeName = filesystem::NativeToInternalPath(code.string());
        m_services.paths.gameFolder = folder;
        m_services.paths.userDataFolder = folder;
        m_services.debugMode.on = true;
        m_services.debugFile.functionCount = static_cast<int>(counted.functions.size());
        mainsystem::SetMainSystem(&m_system);
        mainsystem::SetGameFolder(folder);
        usernotice::SetLogMode(true);
        m_vm.Attach(new vant3vm::CStrellVM());
        m_vm->SetIdleWait([](int) {});
        if (!m_vm->Init(&m_system, &m_services.initModules)) {
            m_error = "Init failed";
            return;
        }
        vant3vm::CPageTable& table = m_vm->GetPageTable();
        const int32_t big = table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeInt));
        if (!table.GetArrayPage(big)->Alloc(kArraySize, false) || !table.GetArrayPage(big)->SetInt(3, 7) ||
            !table.SetVariable(table.GetGlobalPageNumber(), 0, big))
            m_error = "the array was not made";
    }
    ~CMachine() {
        m_vm.Reset();
        mainsystem::SetMainSystem(nullptr);
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }
    CMachine(const CMachine&) = delete;
    CMachine& operator=(const CMachine&) = delete;

    const std::string& Error() const { return m_error; }
    vant3vm::CStrellVM& Vm() { return *m_vm.Get(); }
    zelkanalysis::SEvaluationContext Context() {
        return {static_cast<IVMDebugPage*>(m_vm->QueryInterface(kIID_IVMDebugPage)),
                static_cast<IVMDebugAinFile*>(m_vm->QueryInterface(kIID_IVMDebugAinFile))};
    }
    bool Fib(int32_t n) {
        const vant3vm::SFunction* function = m_vm->GetAinFile().FindFunction("fib");
        if (!function) return false;
        std::vector<vant3vm::SVMValue> args(1);
        args[0].SetInt(n);
        return m_vm->RunMethod(function->number, -1, args).type.code == vant3vm::kTypeInt;
    }
    void SetTrace(IVMTraceCallback* callback) { m_vm->SetTraceCallback(callback); }
    IMainSystem& System() { return m_system; }

private:
    std::filesystem::path m_folder;
    vmhost::SHostServices m_services;
    vmhost::CHostOutputLog m_log;
    vmhost::CHostMainSystem m_system;
    common::CInterfacePtr<vant3vm::CStrellVM> m_vm;
    std::string m_error;
};

class CNothingTrace final : public IVMTraceCallback {
public:
    bool OnTrace(int32_t) override {
        ++calls;
        return true;
    }
    int64_t calls = 0;
};

class CBreakPointTrace final : public IVMTraceCallback {
public:
    CBreakPointTrace(zelkanalysis::CBreakPointList& list, zelkanalysis::SEvaluationContext context)
        : m_list(list), m_context(context) {}
    bool OnTrace(int32_t address) override {
        if (m_list.Hit(address, m_context)) ++hits;
        return true;
    }
    int64_t hits = 0;

private:
    zelkanalysis::CBreakPointList& m_list;
    zelkanalysis::SEvaluationContext m_context;
};

// Nanoseconds per instruction and milliseconds per evaluation by name,
// printed at exit.
std::map<std::string, double>& Figures() {
    static std::map<std::string, double> figures;
    return figures;
}

struct SSummary {
    // The figures must outlive the summary that prints them at exit.
    SSummary() { Figures(); }
    ~SSummary() {
        const auto& f = Figures();
        const auto at = [&](const char* name) {
            const auto it = f.find(name);
            return it == f.end() ? -1.0 : it->second;
        };
        std::printf("\nDebugger costs (one core)\n");
        const double plain = at("plain"), nothing = at("nothing"), list = at("list50");
        if (plain > 0) std::printf("  machine without callback      %8.1f M instructions/s\n", 1e3 / plain);
        if (nothing > 0) std::printf("  do-nothing callback (ref.)    %8.1f M instructions/s\n", 1e3 / nothing);
        if (list > 0) std::printf("  50-breakpoint list            %8.1f M instructions/s\n", 1e3 / list);
        if (nothing > 0 && list > 0) std::printf("  list / do-nothing time        %8.2fx (goal at most 2x)\n", list / nothing);
        const double element = at("element"), whole = at("whole");
        if (element >= 0) std::printf("  condition big[3] == 7         %8.4f ms (goal at most 1 ms)\n", element);
        if (whole >= 0) std::printf("  whole array read (ref.)       %8.4f ms\n", whole);
        const double step = at("linestep");
        if (step > 0) std::printf("  line step, 500 files          %8.1f M instructions/s\n", 1e3 / step);
        if (nothing > 0 && step > 0) std::printf("  line step / do-nothing time   %8.2fx (goal at most 3x)\n", step / nothing);
        const double content = at("content"), format = at("format");
        if (content > 0) std::printf("  page content, 1 MB int page   %8.3f ms (%.2f ns a slot)\n", content, content * 1e6 / 262144);
        if (format > 0) std::printf("  decimal texts (ref.)          %8.3f ms\n", format);
        if (content > 0 && format > 0) std::printf("  content / texts               %8.2fx (goal at most 3x)\n", content / format);
        const double send = at("send"), copy = at("copyandtrip");
        if (send > 0) std::printf("  image to the test client      %8.3f ms\n", send);
        if (copy > 0) std::printf("  memcpy + round trip (ref.)    %8.3f ms\n", copy);
        if (send > 0 && copy > 0) std::printf("  send / reference              %8.2fx (goal within 4x)\n", send / copy);
        const double log = at("logmbs"), memcpyRate = at("memcpymbs");
        if (log > 0) std::printf("  log lines appended            %8.1f MB/s\n", log);
        if (memcpyRate > 0) std::printf("  memcpy (ref.)                 %8.1f MB/s\n", memcpyRate);
        std::fflush(stdout);
    }
} g_summary;

int64_t InstructionsPerFib(CMachine& machine) {
    CNothingTrace counter;
    machine.SetTrace(&counter);
    machine.Fib(kFibArgument);
    machine.SetTrace(nullptr);
    return counter.calls;
}

enum class ECallback { kNone, kNothing, kBreakPointList };

void RunFib(benchmark::State& state, ECallback kind, int32_t points = 50) {
    CMachine machine;
    if (!machine.Error().empty()) {
        state.SkipWithError(machine.Error().c_str());
        return;
    }
    const int64_t instructions = InstructionsPerFib(machine);
    zelkanalysis::CBreakPointList list;
    // Fifty breakpoints (or as many as asked), some with conditions, on code
    // that fib never reaches: the common miss.
    for (int32_t i = 0; i < points; ++i) {
        const bool conditional = i % 5 == 0;
        list.Append(0, "main.jaf", i, 1000000 + i * 6, true, conditional ? "big[3] == 7" : "", conditional ? 1 : 0);
    }
    list.Reindex();
    CNothingTrace nothing;
    CBreakPointTrace asking(list, machine.Context());
    if (kind == ECallback::kNothing) machine.SetTrace(&nothing);
    if (kind == ECallback::kBreakPointList) machine.SetTrace(&asking);
    for (auto _ : state) {
        if (!machine.Fib(kFibArgument)) {
            state.SkipWithError("fib failed");
            break;
        }
    }
    machine.SetTrace(nullptr);
    state.SetItemsProcessed(state.iterations() * instructions);
}

void BM_MachineWithoutCallback(benchmark::State& state) { RunFib(state, ECallback::kNone); }
void BM_MachineDoNothingCallback(benchmark::State& state) { RunFib(state, ECallback::kNothing); }
void BM_MachineBreakpointList50(benchmark::State& state) { RunFib(state, ECallback::kBreakPointList); }

BENCHMARK(BM_MachineWithoutCallback)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MachineDoNothingCallback)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MachineBreakpointList50)->Unit(benchmark::kMillisecond);

// As many points as a breakpoint file of n and of 2n lines makes: the check
// at each instruction costs the same for any number.
void BM_MachineBreakpointListGrowth(benchmark::State& state) {
    RunFib(state, ECallback::kBreakPointList, static_cast<int32_t>(state.range(0)));
}
BENCHMARK(BM_MachineBreakpointListGrowth)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_ConditionOnArrayElement(benchmark::State& state) {
    CMachine machine;
    zelkanalysis::TokenPtr tree;
    if (!machine.Error().empty() || zelkanalysis::ParseExpression(tree, "big[3] == 7", 0) == 0) {
        state.SkipWithError("no machine or no condition");
        return;
    }
    const zelkanalysis::SEvaluationContext context = machine.Context();
    if (!zelkanalysis::EvaluateToBool(tree.get(), context)) {
        state.SkipWithError("the condition does not hold");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(zelkanalysis::EvaluateToBool(tree.get(), context));
}

void BM_WholeArrayRead(benchmark::State& state) {
    CMachine machine;
    if (!machine.Error().empty()) {
        state.SkipWithError(machine.Error().c_str());
        return;
    }
    const zelkanalysis::SEvaluationContext context = machine.Context();
    for (auto _ : state) {
        const zelkanalysis::CTokenResult value = zelkanalysis::CTokenResult::FromName("big", context);
        benchmark::DoNotOptimize(value.GetChildren().size());
    }
}

BENCHMARK(BM_ConditionOnArrayElement)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeArrayRead)->Unit(benchmark::kMillisecond);

// ---- line steps over many source files

class CLineStepTrace final : public IVMTraceCallback {
public:
    explicit CLineStepTrace(const IDebugFile& file) : m_file(file) {}
    bool OnTrace(int32_t address) override {
        int32_t file = -1;
        int32_t line = -1;
        m_file.GetSourcePosition(address, &file, &line);
        // A step that never ends: no line equals this one.
        if (file != -1 && line != -1 && (file != m_stepFile || line != m_stepLine)) ++changes;
        return true;
    }
    int64_t changes = 0;

private:
    const IDebugFile& m_file;
    int32_t m_stepFile = -2;
    int32_t m_stepLine = -2;
};

void BM_MachineLineStep500Files(benchmark::State& state) {
    CMachine machine;
    if (!machine.Error().empty()) {
        state.SkipWithError(machine.Error().c_str());
        return;
    }
    const int64_t instructions = InstructionsPerFib(machine);
    const vant3vm::SFunction* fib = machine.Vm().GetAinFile().FindFunction("fib");
    debuginfotools::SDebugInfo info;
    for (int32_t f = 0; f < 499; ++f) {
        std::vector<int32_t> lines;
        for (int32_t l = 0; l < 40; ++l) lines.push_back(10000000 + f * 1000 + l * 20);
        info.files.push_back({"other" + std::to_string(f) + ".jaf", "", lines, std::nullopt, {}});
    }
    std::vector<int32_t> fibLines;
    for (int32_t a = fib->address; a < fib->address + 200; a += 12) fibLines.push_back(a);
    info.files.push_back({"fib.jaf", "", fibLines, std::nullopt, {}});
    const std::vector<uint8_t> bytes = debuginfotools::MakeDebugInfoFile(info);
    debugfile::CDebugFile file;
    if (!file.LoadFromMemory(bytes.data(), bytes.size())) {
        state.SkipWithError("the debug file was not made");
        return;
    }
    CLineStepTrace trace(file);
    machine.SetTrace(&trace);
    for (auto _ : state) {
        if (!machine.Fib(kFibArgument)) {
            state.SkipWithError("fib failed");
            break;
        }
    }
    machine.SetTrace(nullptr);
    state.SetItemsProcessed(state.iterations() * instructions);
}

BENCHMARK(BM_MachineLineStep500Files)->Unit(benchmark::kMillisecond);

// ---- views over pages an image holds in many places

// An array page of `count` slots each naming `held`, changed by hand as a
// resume image may hold them (a script's heap holds each page in one place).
bool HoldInEverySlot(vant3vm::CPageTable& table, int32_t arrayPage, int32_t count, int32_t held) {
    vant3vm::CArrayPage* array = table.GetArrayPage(arrayPage);
    if (!array || !array->Alloc(count, false)) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t* slot = array->ElementAt(i);
        if (!slot) return false;
        if (*slot >= 0) (void)table.Release(*slot);
        *slot = held;
        if (!table.AddRef(held)) return false;
    }
    return true;
}

vant3vm::CObjType ArrayOf(const vant3vm::CObjType& element) {
    vant3vm::CObjType type(vant3vm::kTypeArray);
    type.subTypes.push_back(element);
    return type;
}

// `nest`, four levels of arrays, each level's n slots all naming the one
// array of the level below (4n words in all); the tool's value view reads a
// variable whole four levels deep, n^4 values.
bool MakeNest(CMachine& machine, int32_t n) {
    vant3vm::CPageTable& table = machine.Vm().GetPageTable();
    vant3vm::CObjType type(vant3vm::kTypeInt);
    int32_t below = table.CreateArrayPage(type);
    if (!table.GetArrayPage(below) || !table.GetArrayPage(below)->Alloc(n, false)) return false;
    for (int level = 0; level < 3; ++level) {
        type = ArrayOf(type);
        const int32_t page = table.CreateArrayPage(type);
        if (!HoldInEverySlot(table, page, n, below)) return false;
        (void)table.Release(below);
        below = page;
    }
    return table.SetVariable(table.GetGlobalPageNumber(), 1, below);
}

// `texts`, n slots all naming one text of 64 KiB: the value view and the
// page-content image each copy the text for every slot.
bool MakeTexts(CMachine& machine, int32_t n) {
    vant3vm::CPageTable& table = machine.Vm().GetPageTable();
    const int32_t array = table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeString));
    const int32_t text = table.CreateStringPage(std::string(64 << 10, 'x'));
    const bool held = HoldInEverySlot(table, array, n, text);
    (void)table.Release(text);
    return held && table.SetVariable(table.GetGlobalPageNumber(), 2, array);
}

using benchpeak::CPeakAbove;

// The tool's value view of a global whose pages `make` built for n; the
// length of its text is reported.
void RunWholeRead(benchmark::State& state, bool (*make)(CMachine&, int32_t), const char* global) {
    CMachine machine;
    if (!machine.Error().empty() || !make(machine, static_cast<int32_t>(state.range(0)))) {
        state.SkipWithError("no machine or no pages");
        return;
    }
    const zelkanalysis::SEvaluationContext context = machine.Context();
    size_t text = 0;
    const CPeakAbove peak;
    for (auto _ : state) {
        const zelkanalysis::CTokenResult value = zelkanalysis::CTokenResult::FromName(global, context);
        text = value.Describe().size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["text_bytes"] = static_cast<double>(text);
    state.counters["peak_MB"] = peak.MegabytesAbove();
    state.SetComplexityN(state.range(0));
}

void BM_WholeReadOfArraysHeldInManyPlacesGrowth(benchmark::State& state) { RunWholeRead(state, MakeNest, "nest"); }
void BM_WholeReadOfOneTextHeldInManyPlacesGrowth(benchmark::State& state) { RunWholeRead(state, MakeTexts, "texts"); }

BENCHMARK(BM_WholeReadOfArraysHeldInManyPlacesGrowth)
    ->Arg(8)
    ->Arg(16)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_WholeReadOfOneTextHeldInManyPlacesGrowth)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// ---- one huge array

constexpr int32_t kHugeText = 64 << 20;

// `huge`, an array of n ints (zeros, which a resume image packs tight).
bool MakeHugeInts(CMachine& machine, int32_t n) {
    vant3vm::CPageTable& table = machine.Vm().GetPageTable();
    const int32_t page = table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeInt));
    vant3vm::CArrayPage* array = table.GetArrayPage(page);
    return array && array->Alloc(n, false) && table.SetVariable(table.GetGlobalPageNumber(), 3, page);
}

// `hugeTexts`, an array of n slots all naming one text of 64 MiB.
bool MakeHugeTexts(CMachine& machine, int32_t n) {
    vant3vm::CPageTable& table = machine.Vm().GetPageTable();
    const int32_t page = table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeString));
    vant3vm::CArrayPage* array = table.GetArrayPage(page);
    const int32_t text = table.CreateStringPage(std::string(kHugeText, 't'));
    if (!array || !array->Reserve(n)) return false;
    for (int32_t i = 0; i < n; ++i) {
        int32_t* slot = array->ElementAt(i);
        if (!slot || !table.AddRef(text)) return false;
        *slot = text;
    }
    (void)table.Release(text);
    return table.SetVariable(table.GetGlobalPageNumber(), 4, page);
}

// A condition adding n reads of `hugeTexts[0]` (one text of 64 MiB), in
// balanced pairs of parentheses, beside 2n: each read copied the whole text
// and each sum the two below it, so one evaluation of a condition of a
// few hundred bytes made n times the text and copied it n log n times
// (run a row alone for its peak).
void BM_ConditionAddingLongTextsGrowth(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    CMachine machine;
    if (!machine.Error().empty() || !MakeHugeTexts(machine, 1)) {
        state.SkipWithError("no machine");
        return;
    }
    std::vector<std::string> terms(static_cast<size_t>(n), "hugeTexts[0]");
    while (terms.size() > 1) {
        std::vector<std::string> pairs;
        for (size_t i = 0; i + 1 < terms.size(); i += 2) pairs.push_back("(" + terms[i] + " + " + terms[i + 1] + ")");
        terms = std::move(pairs);
    }
    zelkanalysis::TokenPtr tree;
    if (zelkanalysis::ParseExpression(tree, terms[0] + " == \"\"", 0) == 0) state.SkipWithError("no condition");
    const zelkanalysis::SEvaluationContext context = machine.Context();
    const CPeakAbove peak;
    for (auto _ : state) benchmark::DoNotOptimize(zelkanalysis::EvaluateToBool(tree.get(), context));
    state.counters["MB_peak"] = peak.MegabytesAbove();
}
BENCHMARK(BM_ConditionAddingLongTextsGrowth)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_WholeReadOfOneHugeArray(benchmark::State& state, bool texts) {
    RunWholeRead(state, texts ? MakeHugeTexts : MakeHugeInts, texts ? "hugeTexts" : "huge");
}
BENCHMARK_CAPTURE(BM_WholeReadOfOneHugeArray, ints, false)
    ->Arg(1 << 18)
    ->Arg(1 << 20)
    ->Arg(1 << 24)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeReadOfOneHugeArray, texts, true)
    ->Arg(1 << 10)
    ->Arg(1 << 18)
    ->Arg(1 << 20)
    ->Arg(1 << 24)
    ->Unit(benchmark::kMillisecond);

// ---- the page-content image of a large page

constexpr int32_t kPageSlots = 262144;

// The machine's views for the model: its main system answers no machine.
class CWithMachine final : public IMainSystem {
public:
    CWithMachine(IMainSystem& inner, IVM* vm) : m_inner(inner), m_vm(vm) {}
    void* QueryInterface(const GUID& id) override { return IsEqualGUID(id, kIID_IVM) ? m_vm : m_inner.QueryInterface(id); }
    const char* GetVersionText() override { return ""; }
    void ReleaseCallbacks() override {}
    void RequestReload() override {}
    bool IsReloadRequested() override { return false; }
    void SetReloaded(bool) override {}
    bool IsReloaded() override { return false; }

private:
    IMainSystem& m_inner;
    IVM* m_vm;
};

// The model bound to the machine through its main system, as the runtime
// binds it.
bool BindToMachine(zelkanalysis::CModel& model, CMachine& machine) {
    CWithMachine system(machine.System(), static_cast<IVM*>(&machine.Vm()));
    mainsystem::SetMainSystem(&system);
    const bool bound = model.Bind();
    mainsystem::SetMainSystem(&machine.System());
    return bound;
}

// The page-content image of the page, as the tool asks for it, through a
// model bound to the machine; the image's size is reported.
void RunPageContent(benchmark::State& state, CMachine& machine, int32_t page) {
    zelkanalysis::CModel model(nullptr, std::string());
    if (!BindToMachine(model, machine)) {
        state.SkipWithError("the model cannot bind");
        return;
    }
    size_t size = 0;
    const CPeakAbove peak;
    for (auto _ : state) {
        fileimage::CFileImageMaker image;
        zelkanalysis::SResolvedPage resolved;
        if (!zelkanalysis::WritePageContent(model, image, page, -1, resolved)) {
            state.SkipWithError("no image");
            break;
        }
        size = image.GetSize();
        benchmark::DoNotOptimize(image.GetData());
    }
    state.counters["image_bytes"] = static_cast<double>(size);
    state.counters["peak_MB"] = peak.MegabytesAbove();
}

void BM_PageContentImage1MB(benchmark::State& state) {
    CMachine machine;
    if (!machine.Error().empty()) {
        state.SkipWithError(machine.Error().c_str());
        return;
    }
    vant3vm::CPageTable& table = machine.Vm().GetPageTable();
    const int32_t page = table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeInt));
    vant3vm::CArrayPage* array = table.GetArrayPage(page);
    if (!array || !array->Alloc(kPageSlots, false)) {
        state.SkipWithError("no page");
        return;
    }
    for (int32_t i = 0; i < kPageSlots; ++i) (void)array->SetInt(i, i * 37 - 5000000);
    RunPageContent(state, machine, page);
}

void BM_DecimalTextsOfThePage(benchmark::State& state) {
    std::vector<int32_t> values(kPageSlots);
    for (int32_t i = 0; i < kPageSlots; ++i) values[static_cast<size_t>(i)] = i * 37 - 5000000;
    std::vector<char> buffer;
    for (auto _ : state) {
        buffer.clear();
        buffer.reserve(static_cast<size_t>(kPageSlots) * 12);
        char text[16];
        for (const int32_t value : values) {
            const auto end = std::to_chars(text, text + sizeof text, value).ptr;
            buffer.insert(buffer.end(), text, end);
            buffer.push_back(0);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}

BENCHMARK(BM_PageContentImage1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecimalTextsOfThePage)->Unit(benchmark::kMillisecond);

// The page-content image of `texts` (n slots naming one text of 64 KiB), as
// the tool asks for an array page whole.
void BM_PageContentOfOneTextHeldInManyPlacesGrowth(benchmark::State& state) {
    CMachine machine;
    if (!machine.Error().empty() || !MakeTexts(machine, static_cast<int32_t>(state.range(0)))) {
        state.SkipWithError("no machine or no texts");
        return;
    }
    vant3vm::CPageTable& table = machine.Vm().GetPageTable();
    int32_t page = -1;
    (void)table.GetVariable(table.GetGlobalPageNumber(), 2, page);
    RunPageContent(state, machine, page);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PageContentOfOneTextHeldInManyPlacesGrowth)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The page-content image of one huge array, as the tool asks for it whole.
void BM_PageContentOfOneHugeArray(benchmark::State& state, bool texts) {
    CMachine machine;
    const auto n = static_cast<int32_t>(state.range(0));
    if (!machine.Error().empty() || !(texts ? MakeHugeTexts(machine, n) : MakeHugeInts(machine, n))) {
        state.SkipWithError("no machine or no array");
        return;
    }
    vant3vm::CPageTable& table = machine.Vm().GetPageTable();
    int32_t page = -1;
    (void)table.GetVariable(table.GetGlobalPageNumber(), texts ? 4 : 3, page);
    RunPageContent(state, machine, page);
}
BENCHMARK_CAPTURE(BM_PageContentOfOneHugeArray, ints, false)
    ->Arg(1 << 18)
    ->Arg(1 << 20)
    ->Arg(1 << 24)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageContentOfOneHugeArray, texts, true)
    ->Arg(1 << 10)
    ->Arg(1 << 18)
    ->Arg(1 << 20)
    ->Arg(1 << 24)
    ->Unit(benchmark::kMillisecond);

// The tool's search for the slots that name the text `hugeTexts` names from
// each of its n slots; the hits are reported.
void BM_ReferenceSearchOfOneHugeArray(benchmark::State& state) {
    CMachine machine;
    if (!machine.Error().empty() || !MakeHugeTexts(machine, static_cast<int32_t>(state.range(0)))) {
        state.SkipWithError("no machine or no array");
        return;
    }
    vant3vm::CPageTable& table = machine.Vm().GetPageTable();
    int32_t array = -1;
    int32_t text = -1;
    (void)table.GetVariable(table.GetGlobalPageNumber(), 4, array);
    (void)table.GetVariable(array, 0, text);
    zelkanalysis::CModel model(nullptr, std::string());
    if (!BindToMachine(model, machine)) {
        state.SkipWithError("the model cannot bind");
        return;
    }
    size_t hits = 0;
    const CPeakAbove peak;
    for (auto _ : state) {
        std::vector<zelkanalysis::SReferenceHit> found;
        if (!model.FindReferences(text, found)) {
            state.SkipWithError("no search");
            break;
        }
        hits = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["peak_MB"] = peak.MegabytesAbove();
}
BENCHMARK(BM_ReferenceSearchOfOneHugeArray)->Arg(1 << 18)->Arg(1 << 20)->Arg(1 << 24)->Unit(benchmark::kMillisecond);

// ---- an image to the test client

struct SSocketPair {
    platform::ipc::CToolSocketServer server;
    platform::ipc::CToolSocketClient client;
    platform::ipc::ToolConnection connection = 0;
    std::string path;
    bool Open() {
        path = std::filesystem::temp_directory_path().string() + "/tovar_bench_tools_" +
               std::to_string(reinterpret_cast<uintptr_t>(this)) + ".sock";
        if (!server.Open(path) || !client.Connect(path) || !client.Send(0x900, 0, 0)) return false;
        std::vector<platform::ipc::SToolEvent> events;
        for (int i = 0; i < 1000 && events.empty(); ++i) server.Poll(events);
        if (events.empty()) return false;
        connection = events[0].connection;
        return true;
    }
    // The server flushes while the client reads: one thread plays both.
    bool Deliver(platform::ipc::SToolFrame& frame) {
        std::vector<platform::ipc::SToolEvent> events;
        for (int i = 0; i < 100000; ++i) {
            if (client.Receive(frame, 0)) return true;
            server.Poll(events);
        }
        return false;
    }
};

constexpr size_t kImageBytes = 1u << 20;

void BM_ImageToTheTestClient(benchmark::State& state) {
    SSocketPair pair;
    if (!pair.Open()) {
        state.SkipWithError("no socket");
        return;
    }
    const std::vector<uint8_t> image(kImageBytes, 7);
    platform::ipc::SToolFrame frame;
    for (auto _ : state) {
        if (!pair.server.Send(pair.connection, 0x90F, 0, 0, image.data(), image.size()) || !pair.Deliver(frame)) {
            state.SkipWithError("not delivered");
            break;
        }
        benchmark::DoNotOptimize(frame.image.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kImageBytes));
}

void BM_MemcpyAndRoundTrip(benchmark::State& state) {
    SSocketPair pair;
    if (!pair.Open()) {
        state.SkipWithError("no socket");
        return;
    }
    const std::vector<uint8_t> image(kImageBytes, 7);
    std::vector<uint8_t> copy(kImageBytes);
    platform::ipc::SToolFrame frame;
    std::vector<platform::ipc::SToolEvent> events;
    for (auto _ : state) {
        std::memcpy(copy.data(), image.data(), image.size());
        benchmark::DoNotOptimize(copy.data());
        events.clear();
        if (!pair.client.Send(0x904, 0, 0)) break;
        for (int i = 0; i < 100000 && events.empty(); ++i) pair.server.Poll(events);
        if (!pair.server.Send(pair.connection, 0x904, 1, 0, nullptr, 0) || !pair.Deliver(frame)) {
            state.SkipWithError("no round trip");
            break;
        }
    }
}

BENCHMARK(BM_ImageToTheTestClient)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyAndRoundTrip)->Unit(benchmark::kMillisecond);

// ---- log lines

constexpr int kLogLines = 1000000;

void BM_MillionLogLines(benchmark::State& state) {
    const char* const text = "a line of the game's log, number forty-two\n";
    size_t stored = 0;
    for (auto _ : state) {
        common::CInterfacePtr<zelklogviewer::CZelkLog> log(new zelklogviewer::CZelkLog());
        const int channel = log->AddChannel("bench");
        for (int i = 0; i < kLogLines; ++i) log->Append(channel, text);
        stored = log->GetChannels()[static_cast<size_t>(channel)].text.size();
        benchmark::DoNotOptimize(stored);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stored));
}

void BM_MemcpyOfTheLogBytes(benchmark::State& state) {
    const std::string line = "a line of the game's log, number forty-two\r\n";
    size_t stored = 0;
    for (auto _ : state) {
        std::string text;
        for (int i = 0; i < kLogLines; ++i) text.append(line);
        stored = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stored));
}

BENCHMARK(BM_MillionLogLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyOfTheLogBytes)->Unit(benchmark::kMillisecond);

// A line of 1 KB written into a channel at each of n frames, beside 2n (run
// a row alone for its peak): the store kept every line for as long as the
// game ran, and now keeps its bound's worth of the newest.
void BM_LogLineEachFrameGrowth(benchmark::State& state) {
    const std::string line = std::string(1022, 'x') + "\n";
    const auto frames = static_cast<int64_t>(state.range(0));
    double held = 0.0;
    double peakMegabytes = 0.0;
    for (auto _ : state) {
        const CPeakAbove peak;
        common::CInterfacePtr<zelklogviewer::CZelkLog> log(new zelklogviewer::CZelkLog());
        const int channel = log->AddChannel("bench");
        for (int64_t i = 0; i < frames; ++i) log->Append(channel, line.c_str());
        held = static_cast<double>(log->GetChannels()[static_cast<size_t>(channel)].text.capacity()) / (1 << 20);
        peakMegabytes = peak.MegabytesAbove();
    }
    state.counters["MB_held"] = held;
    state.counters["MB_peak"] = peakMegabytes;
    state.counters["ns_a_line"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_LogLineEachFrameGrowth)->Arg(1 << 17)->Arg(1 << 18)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- the breakpoint file

// A breakpoint toggled on and off from the tool at a line of a file whose
// name n files of the debug information bear, beside 2n: the toggle makes an
// entry for each, and each entry made the list's index anew, so a toggle
// cost the files' count squared.
void BM_ToggleBreakPointInFilesOfOneNameGrowth(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error) /
                                         ("tovar_debugger_bench_toggle_" + std::to_string(n));
    std::filesystem::create_directories(folder, error);
    debugfile::CDebugFile debugFiles[2];
    std::unique_ptr<zelkanalysis::CModel> models[2];
    for (size_t k = 0; k < 2; ++k) {
        debuginfotools::SDebugInfo info;
        info.files.assign(n * (k + 1), {"a.jaf", "", {-1, 7}, std::nullopt, {}});
        const std::vector<uint8_t> bytes = debuginfotools::MakeDebugInfoFile(info);
        if (!debugFiles[k].LoadFromMemory(bytes.data(), bytes.size())) state.SkipWithError("no debug file");
        models[k] = std::make_unique<zelkanalysis::CModel>(
            &debugFiles[k], (folder / ("BreakPointFile" + std::to_string(k) + ".txt")).string());
    }
    double seconds[2] = {0.0, 0.0};
    for (auto _ : state) {
        for (size_t k = 0; k < 2; ++k) {
            const double start = benchclock::ThreadSeconds();
            zelkanalysis::ToggleBreakPoint(*models[k], 0, 1);
            if (models[k]->GetBreakPoints().GetEntries().size() != n * (k + 1)) state.SkipWithError("no entries");
            zelkanalysis::ToggleBreakPoint(*models[k], 0, 1);
            seconds[k] += benchclock::ThreadSeconds() - start;
        }
    }
    state.counters["ratio_2n_to_n"] = seconds[0] > 0.0 ? seconds[1] / seconds[0] : 0.0;
    state.counters["ms_toggles_2n"] = seconds[1] * 1e3 / static_cast<double>(state.iterations());
    std::filesystem::remove_all(folder, error);
}
BENCHMARK(BM_ToggleBreakPointInFilesOfOneNameGrowth)->Arg(8192)->Arg(32768)->Unit(benchmark::kMillisecond);


// A point whose line number never reads takes every following line with it
// and is read again at each: lines of white space before a number, as many
// as n (2 bytes each), at n and 4n; the time grows with n.
void BM_BreakPointFileOfBlankNumberLines(benchmark::State& state) {
    std::string text = "a\n";
    for (int64_t i = 0; i < state.range(0); ++i) text += " \n";
    text += "5\n1\n\n0\n";
    for (auto _ : state) {
        const auto points = zelkanalysis::CBreakPointFile::Parse(text);
        if (points.size() != 1 || points[0].line != 4) state.SkipWithError("the point did not read");
        benchmark::DoNotOptimize(points.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BreakPointFileOfBlankNumberLines)->Arg(1 << 17)->Arg(1 << 19)->Unit(benchmark::kMillisecond)->Complexity();

// A reload of n points, each at the last line of a file of 2^20 lines
// whose only code is on its first, as n and 4n: every point looks up its
// file and its line's code, and the list's index is made once. The time
// grows with n (each point walked the million lines up to the code, and
// each entry made the index anew).
void BM_BreakPointReloadOfPointsFarBelowTheirCode(benchmark::State& state) {
    constexpr int32_t kLines = 1 << 20;
    debuginfotools::SDebugInfo info;
    info.files.push_back({"a.jaf", "", std::vector<int32_t>(kLines, -1), std::nullopt, {}});
    info.files[0].lines[0] = 5;
    const std::vector<uint8_t> bytes = debuginfotools::MakeDebugInfoFile(info);
    debugfile::CDebugFile debugFile;
    if (!debugFile.LoadFromMemory(bytes.data(), bytes.size())) state.SkipWithError("the debug file did not load");
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error) /
                                         ("tovar_debugger_bench_points_" + std::to_string(state.range(0)));
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path path = folder / "BreakPointFile.txt";
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i) text += "a.jaf\r\n" + std::to_string(kLines) + "\r\n1\r\n\r\n0\r\n";
    if (std::FILE* out = std::fopen(path.string().c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    zelkanalysis::CModel model(&debugFile, path.string());
    for (auto _ : state) {
        zelkanalysis::ReloadBreakPoints(model);
        if (model.GetBreakPoints().GetEntries().size() != static_cast<size_t>(state.range(0)))
            state.SkipWithError("not every point made its entry");
    }
    state.SetComplexityN(state.range(0));
    std::filesystem::remove_all(folder, error);
}
BENCHMARK(BM_BreakPointReloadOfPointsFarBelowTheirCode)
    ->Arg(1 << 11)
    ->Arg(1 << 13)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// A deep recursion of one function with many locals, as the views show it:
// every call's page of the locals' words, the globals beside them. Only the
// questions a name's lookup asks are answered.
class CRecursionViews final : public IVMDebugPage, public IVMDebugAinFile {
public:
    CRecursionViews(int32_t locals, int32_t depth) : m_depth(depth) {
        for (int32_t i = 0; i < locals; ++i) {
            // The last local is a struct whose page the call has not made.
            const bool unmade = i + 1 == locals;
            m_locals.push_back({unmade ? "unmade" : "local" + std::to_string(i),
                                debugfile::CObjectType(unmade ? 13 : 10, unmade ? "S" : "")});
        }
        m_globals.push_back({"unmade", debugfile::CObjectType(10, "")});
        m_globals.push_back({"global", debugfile::CObjectType(10, "")});
        m_frameWords.assign(static_cast<size_t>(locals) * 4, 0);
        std::memset(m_frameWords.data() + (locals - 1) * 4, 0xff, 4);
        m_globalWords.assign(8, 0);
        m_globalWords[4] = 1;
        m_frame.bytes = &m_frameWords;
        m_global.bytes = &m_globalWords;
    }

    // Pages 0..depth-1 are the calls, innermost first; page depth the globals.
    int32_t GetPageCount() override { return m_depth + 1; }
    IMemory* GetPageMemory(int32_t page) override {
        if (page == m_depth) return &m_global;
        return page >= 0 && page < m_depth ? &m_frame : nullptr;
    }
    int32_t GetCurrentLocalPage() override { return 0; }
    int32_t GetCurrentStructPage() override { return -1; }
    int32_t GetPageKind(int32_t page) override { return page == m_depth ? 0 : 1; }
    int32_t GetFuncPageFunction(int32_t page) override { return page >= 0 && page < m_depth ? 0 : -1; }
    int32_t GetStructPageStruct(int32_t) override { return -1; }
    int32_t GetGlobalPage() override { return m_depth; }
    int32_t GetArrayRank(int32_t) override { return -1; }
    const IDebugFileObjType* GetArrayType(int32_t) override { return nullptr; }
    int32_t GetLocalPageDepth() override { return m_depth + 1; }
    int32_t GetLocalPageAt(int32_t n) override { return n >= 0 && n < m_depth ? n : -1; }
    int32_t GetArrayElementIndex(int32_t) override { return -1; }
    int32_t GetPageRefCount(int32_t) override { return 1; }
    const std::vector<vant3vm::SVariable>* GetFuncPageVariables(int32_t) override { return nullptr; }
    int32_t GetObjectPage(int32_t) override { return -1; }
    int32_t GetStructPageDepth() override { return 0; }
    int32_t GetStructPageAt(int32_t) override { return -1; }
    int32_t GetReturnDepth() override { return 0; }
    int32_t GetReturnAt(int32_t) override { return -1; }

    const char* GetFunctionName(int32_t function) override { return function == 0 ? "f" : nullptr; }
    const char* GetStructName(int32_t) override { return nullptr; }
    int32_t GetFunctionVariableCount(int32_t function) override {
        return function == 0 ? static_cast<int32_t>(m_locals.size()) : -1;
    }
    const IDebugFileObjType* GetFunctionVariableType(int32_t function, int32_t i) override {
        return function == 0 && InRange(m_locals, i) ? &m_locals[static_cast<size_t>(i)].type : nullptr;
    }
    const char* GetFunctionVariableName(int32_t function, int32_t i) override {
        return function == 0 && InRange(m_locals, i) ? m_locals[static_cast<size_t>(i)].name.c_str() : nullptr;
    }
    int32_t GetGlobalCount() override { return static_cast<int32_t>(m_globals.size()); }
    const IDebugFileObjType* GetGlobalType(int32_t i) override {
        return InRange(m_globals, i) ? &m_globals[static_cast<size_t>(i)].type : nullptr;
    }
    const char* GetGlobalName(int32_t i) override {
        return InRange(m_globals, i) ? m_globals[static_cast<size_t>(i)].name.c_str() : nullptr;
    }
    int32_t GetStructMemberCount(int32_t) override { return 0; }
    const IDebugFileObjType* GetStructMemberType(int32_t, int32_t) override { return nullptr; }
    const char* GetStructMemberName(int32_t, int32_t) override { return nullptr; }

private:
    struct SVariable {
        std::string name;
        debugfile::CObjectType type;
    };
    class CWords final : public IMemory {
    public:
        std::vector<uint8_t>* bytes = nullptr;
        int32_t AddRef() override { return 1; }
        int32_t Release() override { return 1; }
        bool Allocate(int) override { return false; }
        bool Resize(int) override { return false; }
        void Clear() override {}
        int GetSize() override { return static_cast<int>(bytes->size()); }
        uint8_t* GetBuffer() override { return bytes->data(); }
    };
    static bool InRange(const std::vector<SVariable>& list, int32_t i) {
        return i >= 0 && static_cast<size_t>(i) < list.size();
    }

    int32_t m_depth;
    std::vector<SVariable> m_locals;
    std::vector<SVariable> m_globals;
    std::vector<uint8_t> m_frameWords;
    std::vector<uint8_t> m_globalWords;
    CWords m_frame;
    CWords m_global;
};

// A condition evaluated at a breakpoint inside a deep recursion of a
// function with many locals, at n locals and depth, 2n locals, and twice the
// depth: a global's name passes every call, and so does a local the call has
// not made yet (then the global of its name is found). The machine's stack
// holds 256 calls; a code file of 1 MB tens of thousands of locals.
void BM_ConditionInDeepRecursionGrowth(benchmark::State& state, const char* condition) {
    const auto locals = static_cast<int32_t>(state.range(0));
    const auto depth = static_cast<int32_t>(state.range(1));
    CRecursionViews views[] = {{locals, depth}, {locals * 2, depth}, {locals, depth * 2}};
    zelkanalysis::TokenPtr tree;
    if (zelkanalysis::ParseExpression(tree, condition, 0) == 0) {
        state.SkipWithError("no condition");
        return;
    }
    // The index lives as long as the tool's model, made at the first pass.
    zelkanalysis::CVariableNames names[3];
    double seconds[3] = {};
    for (auto _ : state) {
        for (size_t k = 0; k < 3; ++k) {
            const zelkanalysis::SEvaluationContext context{&views[k], &views[k], nullptr, &names[k]};
            const double start = benchclock::ThreadSeconds();
            if (!zelkanalysis::EvaluateToBool(tree.get(), context)) state.SkipWithError("the condition does not hold");
            seconds[k] += benchclock::ThreadSeconds() - start;
        }
    }
    state.counters["ratio_2locals"] = seconds[0] > 0.0 ? seconds[1] / seconds[0] : 0.0;
    state.counters["ratio_2depth"] = seconds[0] > 0.0 ? seconds[2] / seconds[0] : 0.0;
    state.counters["us_eval_n"] = seconds[0] * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(BM_ConditionInDeepRecursionGrowth, global, "global == 1")
    ->Args({4096, 128})
    ->Args({32768, 128})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConditionInDeepRecursionGrowth, unmade_local, "unmade == 0")
    ->Args({4096, 128})
    ->Unit(benchmark::kMillisecond);

// The figures for the summary come from the reporter's per-iteration times.
class CSummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // With repetitions the median stands; the other aggregates are
            // no times.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const std::string name = run.benchmark_name();
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto items = run.counters.find("items_per_second");
            if (name.find("WithoutCallback") != std::string::npos && items != run.counters.end())
                Figures()["plain"] = 1e9 / items->second.value;
            if (name.find("DoNothing") != std::string::npos && items != run.counters.end())
                Figures()["nothing"] = 1e9 / items->second.value;
            if (name.find("List50") != std::string::npos && items != run.counters.end())
                Figures()["list50"] = 1e9 / items->second.value;
            if (name.find("ArrayElement") != std::string::npos) Figures()["element"] = seconds * 1e3;
            if (name.find("WholeArray") != std::string::npos) Figures()["whole"] = seconds * 1e3;
            if (name.find("LineStep500") != std::string::npos && items != run.counters.end())
                Figures()["linestep"] = 1e9 / items->second.value;
            if (name.find("PageContentImage") != std::string::npos) Figures()["content"] = seconds * 1e3;
            if (name.find("DecimalTexts") != std::string::npos) Figures()["format"] = seconds * 1e3;
            if (name.find("ImageToTheTestClient") != std::string::npos) Figures()["send"] = seconds * 1e3;
            if (name.find("MemcpyAndRoundTrip") != std::string::npos) Figures()["copyandtrip"] = seconds * 1e3;
            const auto bytes = run.counters.find("bytes_per_second");
            if (name.find("MillionLogLines") != std::string::npos && bytes != run.counters.end())
                Figures()["logmbs"] = bytes->second.value / 1e6;
            if (name.find("MemcpyOfTheLogBytes") != std::string::npos && bytes != run.counters.end())
                Figures()["memcpymbs"] = bytes->second.value / 1e6;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
