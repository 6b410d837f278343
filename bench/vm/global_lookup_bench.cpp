// A global looked up by name, as the scenario engine does for every argument
// that names one, in code files of more and more globals; a delegate type
// looked up by name, as a heap image's typed arrays are read, in code files
// of more and more delegate types. The name asked is borne by none, the
// longest search a scan of the table could make. And a struct array read
// from a serialize file, whose elements' members are found by name.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_machine.h"
#include "foundation/fileimage.h"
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

}  // namespace
