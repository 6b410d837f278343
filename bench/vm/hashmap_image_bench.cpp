// A hash map library image as a save's int array holds it, packed: an image
// of n empty maps, 4 bytes each unpacked, which loading makes a map each;
// and a map made after such an image was loaded.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_machine.h"
#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/imemory.h"
#include "vm/hashmap_library.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "vm/obj_type.h"

namespace {

void BM_HashMapImageOfEmptyMaps(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    benchvm::CBenchMachine machine("function int main()\n    Push 0\n    Return\nend\n", "hash map image");
    if (!machine.Error().empty()) {
        state.SkipWithError(machine.Error().c_str());
        return;
    }
    fileimage::CFileImageMaker maker;
    maker.WriteInt32(1);
    maker.WriteInt32(n);
    for (int32_t i = 0; i < n; ++i) maker.WriteInt32(0);
    const std::vector<uint8_t> image = maker.GetVector();
    common::CInterfacePtr<ICompressor> compressor = quibb::CreateZlibCompressor(0);
    common::CInterfacePtr<IMemory> packed(compressor->Compress(image.data(), static_cast<int>(image.size())));
    // The size word, then the stream in whole words.
    const int32_t words = (packed->GetSize() + 3) / 4;
    std::vector<int32_t> elements(size_t(words) + 1, 0);
    elements[0] = static_cast<int32_t>(image.size());
    std::memcpy(elements.data() + 1, packed->GetBuffer(), size_t(packed->GetSize()));
    vant3vm::CPageTable& table = machine.Vm().GetPageTable();
    vant3vm::CArrayPage* array = table.GetArrayPage(table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeInt)));
    if (!array || !array->Alloc(words + 1)) {
        state.SkipWithError("no array");
        return;
    }
    std::memcpy(array->GetIntPointer(0), elements.data(), elements.size() * 4);
    for (auto _ : state) {
        vant3vm::CreateHashMapLibrary();
        benchmark::DoNotOptimize(vant3vm::HashMapLoadFromArray(array));
        state.counters["maps"] = vant3vm::HashMapSlotCount();
    }
    vant3vm::DestroyHashMapLibrary();
    state.counters["arrayBytes"] = static_cast<double>(elements.size() * 4);
}
BENCHMARK(BM_HashMapImageOfEmptyMaps)->Arg(1 << 20)->Arg((1 << 24) - 2)->Unit(benchmark::kMillisecond);

// A map made after an image of n maps was loaded: its number is the lowest
// free one, looked for from the first slot.
void BM_HashMapCreateAfterAnImageGrowth(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    vant3vm::CreateHashMapLibrary();
    std::vector<int32_t> words(size_t(n) + 3, 0);
    words[1] = 1;
    words[2] = n;
    benchvm::CBenchMachine machine("function int main()\n    Push 0\n    Return\nend\n", "hash map create");
    if (!machine.Error().empty()) {
        state.SkipWithError(machine.Error().c_str());
        return;
    }
    vant3vm::CPageTable& table = machine.Vm().GetPageTable();
    vant3vm::CArrayPage* array = table.GetArrayPage(table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeInt)));
    if (!array || !array->Alloc(static_cast<int32_t>(words.size()))) {
        state.SkipWithError("no array");
        return;
    }
    std::memcpy(array->GetIntPointer(0), words.data(), words.size() * 4);
    if (!vant3vm::HashMapLoadFromArray(array)) {
        state.SkipWithError("the image did not load");
        return;
    }
    for (auto _ : state) {
        const int32_t made = vant3vm::HashMapCreate();
        vant3vm::HashMapDelete(made);
    }
    vant3vm::DestroyHashMapLibrary();
}
BENCHMARK(BM_HashMapCreateAfterAnImageGrowth)->Arg(1 << 12)->Arg(1 << 16)->Arg(1 << 20)->Arg(2684354);

}  // namespace
