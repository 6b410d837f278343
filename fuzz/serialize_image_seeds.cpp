// Writes the seed corpus of the serialize loader's fuzz target into the
// folder named by its argument: the fixture's globals saved as a group, and
// its struct array.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "serialize_image_fixture.h"
#include "vm/heap/heap_fixture.h"
#include "vm/serialize.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    heaptest::CHeapFixture f;
    serializefuzz::SSerializeHeap heap;
    if (!serializefuzz::BuildSerializeHeap(f, heap)) return 1;
    std::vector<uint8_t> group;
    std::vector<uint8_t> structs;
    int32_t count = 0;
    if (!vant3vm::SerializeSaveGlobalsToData(f.table, f.file, "key", "A", group, count)) return 1;
    if (!vant3vm::SerializeSaveStructArrayToData(f.table, f.file, heap.structArray, structs)) return 1;
    // Seeds that do not load would start the fuzzer on refusals only.
    heaptest::CHeapFixture check;
    serializefuzz::SSerializeHeap checkHeap;
    int32_t loaded = -1;
    if (!serializefuzz::BuildSerializeHeap(check, checkHeap) ||
        !vant3vm::SerializeLoadGlobalsFromData(check.table, check.file, group, "key", "A", loaded) || loaded != count ||
        !vant3vm::SerializeLoadStructArrayFromData(check.table, check.file, structs, checkHeap.structArray)) {
        std::fprintf(stderr, "the seeds do not load back (%d of %d globals)\n", loaded, count);
        return 1;
    }
    const bool ok =
        fuzzsupport::WriteSeed(folder, "group", group) && fuzzsupport::WriteSeed(folder, "structs", structs);
    return ok ? 0 : 1;
}
