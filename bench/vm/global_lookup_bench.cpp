// A global looked up by name, as the scenario engine does for every argument
// that names one, in code files of more and more globals; a delegate type
// looked up by name, as a heap image's typed arrays are read, in code files
// of more and more delegate types. The name asked is borne by none, the
// longest search a scan of the table could make. And a struct array read
// from a serialize file, whose elements' members are found by name, and a
// serialize file whose struct names one stored array or text by many
// members.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_machine.h"
#include "foundation/fileimage.h"
#include "foundation/size_limits.h"
#include "vm/ain_file.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "vm/obj_type.h"
#include "vm/serialize.h"
#include "vm/vant3vm_library.h"

namespace {

// The source of n declarations made from a prefix and a number and a
// suffix, and a main that does nothing.
std::string DeclarationsAndMain(int n, const std::string& prefix, const std::string& suffix) {
    std::string source;
    for (int i = 0; i < n; ++i) source += prefix + std::to_string(i) + suffix + "\n";
    return source + "function int main()\n    Push 0\n    Return\nend\n";
}

// False, the benchmark skipped, when the machine did not start.
bool Started(benchmark::State& state, benchvm::CBenchMachine& machine) {
    if (machine.Error().empty()) return true;
    state.SkipWithError(machine.Error().c_str());
    return false;
}

void BM_GlobalLookupByNameGrowth(benchmark::State& state) {
    const auto globals = static_cast<int>(state.range(0));
    benchvm::CBenchMachine machine(DeclarationsAndMain(globals, "global int g", ""), "globals");
    if (!Started(state, machine)) return;
    vant3vm::SetRunningVM(&machine.Vm());
    const std::string missing = "g" + std::to_string(globals);
    for (auto _ : state) benchmark::DoNotOptimize(vant3vm::GetGlobalVariableType(missing));
    vant3vm::SetRunningVM(nullptr);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlobalLookupByNameGrowth)->Arg(1024)->Arg(4096)->Arg(16384)->Arg(65536);

void BM_SavedDelegateTypeLookupGrowth(benchmark::State& state) {
    const auto types = static_cast<int>(state.range(0));
    benchvm::CBenchMachine machine(DeclarationsAndMain(types, "functype void handler", "()"), "delegate types");
    if (!Started(state, machine)) return;
    if (!vant3vm::CAinFile::GetCurrent() ||
        vant3vm::CAinFile::GetCurrent()->functionTypes.size() != static_cast<size_t>(types)) {
        state.SkipWithError("the code file is not current");
        return;
    }
    fileimage::CFileImageMaker image;
    image.WriteInt32(vant3vm::kTypeDelegate);
    image.WriteInt32(0);
    image.WriteString("handler" + std::to_string(types));
    for (auto _ : state) {
        fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
        vant3vm::CObjType type;
        benchmark::DoNotOptimize(type.Load(reader));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SavedDelegateTypeLookupGrowth)->Arg(1024)->Arg(4096)->Arg(16384)->Arg(65536);

// 262,144 members in all, in elements of n members each.
void BM_SerializedStructMembersGrowth(benchmark::State& state) {
    const auto members = static_cast<int>(state.range(0));
    std::string source = "struct S\n";
    for (int i = 0; i < members; ++i) {
        const std::string name = "m" + std::to_string(i);
        source += " member int " + name + " key \"" + name + "\"\n";
    }
    source += "end\nglobal array<S> s\n";
    benchvm::CBenchMachine machine(source + DeclarationsAndMain(0, "", ""), "struct members");
    if (!Started(state, machine)) return;
    vant3vm::CPageTable& table = machine.Vm().GetPageTable();
    const vant3vm::CAinFile& file = machine.Vm().GetAinFile();
    const int32_t page = table.CreateArrayPage(file.globals[0].type.FrontSubType());
    std::vector<uint8_t> data;
    if (page < 0 || !table.GetArrayPage(page)->Alloc((1 << 18) / members) ||
        !vant3vm::SerializeSaveStructArrayToData(table, file, page, data)) {
        state.SkipWithError("the array was not saved");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(vant3vm::SerializeLoadStructArrayFromData(table, file, data, page));
}
BENCHMARK(BM_SerializedStructMembersGrowth)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

// The little-endian words and texts of a hand-built serialize file.
void PutWord(std::vector<uint8_t>& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
void PutText(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// A file whose global struct s lists n members all keyed "a" and of the
// code given, each holding the file's first text or its first array: one
// text, or one array of `innerArrays` innermost arrays whose last is of
// another element type, an array that fits no array of the code.
std::vector<uint8_t> NamedByEveryMemberFile(int32_t n, int32_t memberCode, const std::string& text,
                                            int32_t innerArrays) {
    const bool texts = memberCode == vant3vm::kTypeString;
    std::vector<uint8_t> file;
    PutText(file, "key");
    const size_t header = file.size();
    file.resize(header + 64, 0);
    PutText(file, "A");
    std::vector<int32_t> words(16, 0);
    words[0] = 1000;
    words[1] = 9;
    words[2] = 64;
    words[3] = 1;
    const auto here = [&] { return static_cast<int32_t>(file.size()); };
    words[4] = here();  // objects: the roots' list, then the struct
    words[5] = 2;
    PutWord(file, -1);
    PutWord(file, 1);
    PutWord(file, 0);
    PutWord(file, 0);
    PutWord(file, n);
    for (int32_t k = 0; k < n; ++k) PutWord(file, 0);
    words[6] = here();  // roots: s, then the empty one
    words[7] = 2;
    for (int32_t w : {vant3vm::kTypeStruct, vant3vm::kTypeStruct, 1, 0}) PutWord(file, w);
    PutText(file, "s");
    for (int k = 0; k < 4; ++k) PutWord(file, 0);
    PutText(file, "");
    words[8] = here();
    words[9] = texts ? 1 : 0;
    if (texts) PutText(file, text);
    words[10] = here();
    words[11] = texts ? 0 : 1;
    if (!texts) {
        PutWord(file, 1);
        PutWord(file, 0);
        PutWord(file, innerArrays);
        for (int32_t k = 0; k < innerArrays; ++k) {
            PutWord(file, 0);
            PutWord(file, k + 1 < innerArrays ? vant3vm::kTypeInt : vant3vm::kTypeString);
        }
    }
    words[12] = here();  // one scalar: the text's or the array's entry
    words[13] = 1;
    PutWord(file, 0);
    PutWord(file, 1);  // the struct's type
    PutText(file, "S");
    PutWord(file, n);
    for (int32_t k = 0; k < n; ++k) {
        PutWord(file, memberCode);
        PutWord(file, memberCode);
        PutText(file, "a");
    }
    words[14] = here();
    std::vector<uint8_t> head;
    for (const int32_t w : words) PutWord(head, w);
    std::copy(head.begin(), head.end(), file.begin() + static_cast<std::ptrdiff_t>(header));
    return file;
}

// Loads the file into a machine whose struct S has the one member "a" of
// the declared type, as often as the benchmark runs, within what a file of
// at most 1 MB as stored may take.
void LoadIntoOneMemberStruct(benchmark::State& state, const std::string& memberType,
                             const std::vector<uint8_t>& data) {
    const std::string source = "struct S\n member " + memberType + " a key \"a\"\nend\nglobal S s key \"s\" group A\n";
    benchvm::CBenchMachine machine(source + DeclarationsAndMain(0, "", ""), "one entry named again");
    if (!Started(state, machine)) return;
    vant3vm::CPageTable& table = machine.Vm().GetPageTable();
    const vant3vm::CAinFile& file = machine.Vm().GetAinFile();
    const auto load = [&](int32_t& count) {
        return vant3vm::SerializeLoadGlobalsFromData(table, file, data, "key", "A", count, common::kLoadCostFloor);
    };
    // A refusal past the limit logs the file's name.
    int32_t count = 0;
    const bool loaded = load(count) && count == 1;
    if (!loaded && machine.LastLog().find("fuzz") == std::string::npos) {
        state.SkipWithError("the file did not load");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(load(count));
    state.counters["loaded"] = loaded ? 1 : 0;
    state.counters["bytes"] = static_cast<double>(data.size());
}

// n members naming one stored array of n innermost arrays that fits none:
// each member passes it over after checking its leaves' element type.
void BM_SerializedArrayOfAnotherTypeNamedByEveryMemberGrowth(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    LoadIntoOneMemberStruct(state, "array<int>", NamedByEveryMemberFile(n, vant3vm::kTypeArray, "", n));
}
BENCHMARK(BM_SerializedArrayOfAnotherTypeNamedByEveryMemberGrowth)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(16384)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);

// n members naming one stored text of 4n KiB: each copies it into the
// member's page.
void BM_SerializedTextNamedByEveryMemberGrowth(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    const std::string text(size_t(n) << 12, 'a');
    LoadIntoOneMemberStruct(state, "string", NamedByEveryMemberFile(n, vant3vm::kTypeString, text, 0));
}
BENCHMARK(BM_SerializedTextNamedByEveryMemberGrowth)
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond);

// The default of every parameter of one function of n int parameters, each
// asked in turn as the scenario engine asks for every argument a call leaves
// out (each parameter's declaration is some 30 bytes of the code file, so a
// 1 MB file holds a function of about 35,000). The reference row asks for
// the function's parameter types once, a walk over them all; the tail row
// for the last 11, as the scenario engine's signature code of a statement
// asks.
enum class EParameterAsk { EveryDefault, AllTypes, LastTypes };
void ParameterDefaults(benchmark::State& state, EParameterAsk ask) {
    const auto count = static_cast<int>(state.range(0));
    std::string source = "function void many(";
    for (int i = 0; i < count; ++i) source += (i ? ", int p" : "int p") + std::to_string(i) + " = " + std::to_string(i);
    source += ")\n    Return\nend\n";
    benchvm::CBenchMachine machine(source + DeclarationsAndMain(0, "", ""), "parameter defaults");
    if (!Started(state, machine)) return;
    vant3vm::SetRunningVM(&machine.Vm());
    std::vector<int32_t> types;
    for (auto _ : state) {
        int64_t sum = 0;
        if (ask == EParameterAsk::EveryDefault) {
            for (int32_t i = 0; i < count; ++i) {
                int32_t value = 0;
                if (vant3vm::GetParameterDefaultInt(value, "many", i)) sum += value;
            }
        } else {
            vant3vm::GetFunctionParameterTypes(types, "many", ask == EParameterAsk::LastTypes ? 11 : SIZE_MAX);
            sum = static_cast<int64_t>(types.size());
        }
        benchmark::DoNotOptimize(sum);
    }
    vant3vm::SetRunningVM(nullptr);
    state.SetComplexityN(count);
}
void BM_ParameterDefaultsOfOneFunctionGrowth(benchmark::State& state) {
    ParameterDefaults(state, EParameterAsk::EveryDefault);
}
BENCHMARK(BM_ParameterDefaultsOfOneFunctionGrowth)
    ->Arg(4096)
    ->Arg(8192)
    ->Arg(32768)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
void BM_ParameterTypesOfOneFunctionReference(benchmark::State& state) {
    ParameterDefaults(state, EParameterAsk::AllTypes);
}
BENCHMARK(BM_ParameterTypesOfOneFunctionReference)->Arg(4096)->Arg(8192)->Arg(32768)->Unit(benchmark::kMillisecond);
void BM_ParameterTypesOfTheLastElevenGrowth(benchmark::State& state) {
    ParameterDefaults(state, EParameterAsk::LastTypes);
}
BENCHMARK(BM_ParameterTypesOfTheLastElevenGrowth)->Arg(4096)->Arg(8192)->Arg(32768)->Unit(benchmark::kNanosecond);

}  // namespace
