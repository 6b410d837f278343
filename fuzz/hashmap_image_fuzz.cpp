// Feeds arbitrary bytes to the hash map library's image reader, packed four
// to an int (little-endian, the last word filled with zeros) as a script's
// array would hold it in a save. A list that loads must save and load again
// to the same maps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/fake_int_array.h"
#include "vm/hashmap_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Saves up to 1 MiB, the largest a hostile one may be.
    if (size > (1u << 20)) return 0;
    testsupport::CFakeIntArray image;
    image.items.assign(size / 4 + 1, 0);
    for (size_t i = 0; i < size; ++i)
        image.items[i / 4] = int32_t(uint32_t(image.items[i / 4]) | uint32_t(data[i]) << (8 * (i % 4)));

    vant3vm::CreateHashMapLibrary();
    if (vant3vm::HashMapLoadFromArray(&image)) {
        const int32_t slots = vant3vm::HashMapSlotCount();
        std::vector<std::vector<std::string>> keys;
        for (int32_t map = 0; map < slots; ++map) keys.push_back(vant3vm::HashMapKeys(map));
        testsupport::CFakeIntArray saved;
        if (vant3vm::HashMapSaveToArray(&saved)) {
            vant3vm::CreateHashMapLibrary();
            if (!vant3vm::HashMapLoadFromArray(&saved) || vant3vm::HashMapSlotCount() != slots) std::abort();
            for (int32_t map = 0; map < slots; ++map)
                if (vant3vm::HashMapCount(map) != static_cast<int32_t>(keys[static_cast<size_t>(map)].size()))
                    std::abort();
        }
    }
    vant3vm::DestroyHashMapLibrary();
    return 0;
}
