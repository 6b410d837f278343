// Writes the seed corpus of the hash map images' fuzz target into the folder
// named by its argument: lists as the library saves them into a script's
// array (an empty list, maps with a free slot between them, many keys),
// unpacked to the bytes a save holds.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "support/fake_int_array.h"
#include "vm/hashmap_library.h"

namespace {

std::vector<uint8_t> SavedBytes() {
    testsupport::CFakeIntArray array;
    if (!vant3vm::HashMapSaveToArray(&array)) return {};
    std::vector<uint8_t> bytes;
    for (const int32_t word : array.items)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(uint32_t(word) >> shift));
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    vant3vm::CreateHashMapLibrary();
    const std::vector<uint8_t> empty = SavedBytes();

    for (int i = 0; i < 3; ++i) vant3vm::HashMapCreate();
    vant3vm::HashMapSet(0, "alpha", 1);
    vant3vm::HashMapSet(0, "", -7);
    vant3vm::HashMapSet(1, "gone", 9);
    vant3vm::HashMapSet(2, "beta", 2);
    vant3vm::HashMapDelete(1);
    const std::vector<uint8_t> some = SavedBytes();

    vant3vm::CreateHashMapLibrary();
    const int32_t map = vant3vm::HashMapCreate();
    for (int32_t i = 0; i < 500; ++i) vant3vm::HashMapSet(map, "key" + std::to_string(i), i);
    const std::vector<uint8_t> many = SavedBytes();
    vant3vm::DestroyHashMapLibrary();

    // Version 1 unpacked: one slot holding "a" = 7.
    const std::vector<uint8_t> plain = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x61, 0, 7, 0, 0, 0, 0, 0};
    using fuzzsupport::WriteSeed;
    const bool ok = !empty.empty() && !some.empty() && !many.empty() && WriteSeed(folder, "empty", empty) &&
                    WriteSeed(folder, "some", some) && WriteSeed(folder, "many_keys", many) &&
                    WriteSeed(folder, "unpacked", plain);
    return ok ? 0 : 1;
}
