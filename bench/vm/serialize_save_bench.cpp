// A serialize save of a heap read from an image that names one page from n
// slots: one text of 256 KiB, or one array of 65,536 ints, held by every
// element of a global array. A sound heap holds each page in one place; the
// writer stored the page anew for every slot naming it, so the file grew
// with n while the heap read did not. The rows show the save's time, the
// bytes it stored in the save folder (0 when refused), the bytes of its
// unpacked file and the resident peak the saves added.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_machine.h"
#include "bench/bench_peak.h"
#include "foundation/main_system.h"
#include "vm/ain_file.h"
#include "vm/compressed_store.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/serialize.h"

namespace {

constexpr size_t kTextBytes = size_t{256} << 10;
constexpr int32_t kArrayInts = 65536;

// Bytes no deflate window finds again within the text: a save that stores
// the text n times stores n times its bytes.
std::string TextOfNoRepeats(size_t bytes) {
    std::string text(bytes, 'a');
    uint32_t state = 12345;
    for (char& c : text) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>('!' + (state >> 16) % 90);
    }
    return text;
}

// Every element of the global array in slot `slot` (n elements) names `page`.
bool NameFromEveryElement(vant3vm::CPageTable& table, const vant3vm::CAinFile& file, int32_t slot, int32_t n,
                          int32_t page) {
    const int32_t array = table.CreateArrayPage(file.globals[static_cast<size_t>(slot)].type.FrontSubType());
    if (array < 0 || !table.SetVariable(table.GetGlobalPageNumber(), slot, array)) return false;
    vant3vm::CArrayPage* elements = table.GetArrayPage(array);
    if (!elements || !elements->Alloc(n)) return false;
    for (int32_t i = 0; i < n; ++i) {
        int32_t* element = table.GetArrayPage(array)->ElementAt(i);
        if (!element || !table.Release(*element)) return false;
        *element = page;
        if (!table.AddRef(page)) return false;
    }
    return table.Release(page);
}

void SaveOfOnePageNamedFromEveryElement(benchmark::State& state, bool text) {
    const auto n = static_cast<int32_t>(state.range(0));
    benchvm::CBenchMachine machine(
        "global array<string> t key \"t\" group A\n"
        "global array<array<int>> a key \"a\" group A\n"
        "function int main()\n    Push 0\n    Return\nend\n",
        "one page named again");
    if (!machine.Error().empty()) {
        state.SkipWithError(machine.Error().c_str());
        return;
    }
    // The machine's folder holds a SaveData folder for the save store.
    const std::string oldSaveFolder = mainsystem::GetSaveFolder();
    mainsystem::SetSaveFolder(mainsystem::GetGameFolder() + "SaveData\\");
    vant3vm::CStrellVM& vm = machine.Vm();
    vant3vm::CPageTable& table = vm.GetPageTable();
    const vant3vm::CAinFile& file = vm.GetAinFile();
    int32_t page = -1;
    if (text) {
        page = table.CreateStringPage(TextOfNoRepeats(kTextBytes));
    } else {
        page = table.CreateArrayPage(file.globals[1].type.FrontSubType().FrontSubType());
        if (page >= 0 && !table.GetArrayPage(page)->Alloc(kArrayInts)) page = -1;
    }
    if (page < 0 || !NameFromEveryElement(table, file, text ? 0 : 1, n, page)) {
        mainsystem::SetSaveFolder(oldSaveFolder);
        state.SkipWithError("the heap was not made");
        return;
    }
    bool saved = false;
    const benchpeak::CPeakAbove peak;
    for (auto _ : state) {
        int32_t count = 0;
        saved = vant3vm::SerializeSave(vm, "key", "s.dat", "A", count);
        benchmark::DoNotOptimize(count);
    }
    if (!saved) state.SetLabel("refused");
    std::vector<uint8_t> stored;
    std::vector<uint8_t> unpacked;
    if (saved) {
        (void)vm.GetSaveStore().GetStore()->Read("s.dat", stored);
        (void)vm.GetSaveStore().Read("s.dat", unpacked);
    }
    state.counters["stored"] = static_cast<double>(stored.size());
    state.counters["unpacked"] = static_cast<double>(unpacked.size());
    state.counters["peakMB"] = peak.MegabytesAbove();
    mainsystem::SetSaveFolder(oldSaveFolder);
}

void BM_SerializeSaveOfOneTextNamedAgainGrowth(benchmark::State& state) {
    SaveOfOnePageNamedFromEveryElement(state, true);
}
BENCHMARK(BM_SerializeSaveOfOneTextNamedAgainGrowth)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_SerializeSaveOfOneArrayNamedAgainGrowth(benchmark::State& state) {
    SaveOfOnePageNamedFromEveryElement(state, false);
}
BENCHMARK(BM_SerializeSaveOfOneArrayNamedAgainGrowth)->Arg(16)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

}  // namespace
