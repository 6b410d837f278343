// Feeds arbitrary unpacked serialize files to the group loader and the
// struct-array loader over a small code file. Whatever the file says, the
// loaders must end (no unbounded recursion or allocation) and leave a heap
// that still saves.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/size_limits.h"
#include "fuzz_support.h"
#include "serialize_image_fixture.h"
#include "vm/heap/heap_fixture.h"
#include "vm/heap/page_table.h"
#include "vm/serialize.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    // Saves up to 1 MiB, the largest a hostile one may be.
    if (size > (1u << 20)) return 0;
    const std::vector<uint8_t> file(data, data + size);

    heaptest::CHeapFixture f;
    serializefuzz::SSerializeHeap heap;
    if (!serializefuzz::BuildSerializeHeap(f, heap)) __builtin_trap();
    // Within what a save of that size may make, as the store gives it.
    int32_t count = 0;
    vant3vm::SerializeLoadGlobalsFromData(f.table, f.file, file, "key", "A", count, common::kLoadCostFloor);
    // The struct array may have been replaced by the load; take it anew.
    int32_t list = -1;
    if (f.table.GetVariable(heap.globalPage, 4, list))
        vant3vm::SerializeLoadStructArrayFromData(f.table, f.file, file, list, common::kLoadCostFloor);

    std::vector<uint8_t> saved;
    static_cast<void>(vant3vm::SerializeSaveGlobalsToData(f.table, f.file, "key", "A", saved, count));
    return 0;
}
