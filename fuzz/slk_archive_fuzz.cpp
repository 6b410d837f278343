// Feeds arbitrary bytes to the shader archive reader, from memory and from a
// file, and asks both for every id its table names and a few it does not.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/main_system.h"
#include "graphics/shader_archive.h"
#include "support/temp_dir.h"

namespace {

std::vector<uint32_t> SlkFuzzIds(const uint8_t* data, size_t size) {
    std::vector<uint32_t> ids = {0, 1, 7, 0x200};
    for (size_t at = 16 + 16; at + 4 <= size && ids.size() < 256; at += 20) {
        uint32_t id;
        std::memcpy(&id, data + at, 4);
        ids.push_back(id);
    }
    return ids;
}

// The game folder is a fresh folder of this process, removed at exit; the
// input goes there.
const testsupport::CTempDir& SlkFuzzFolder() {
    static const testsupport::CTempDir folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::vector<uint8_t> bytes(data, data + size);
    const std::vector<uint32_t> ids = SlkFuzzIds(data, size);
    std::vector<uint8_t> out;

    graphengine::CShaderArchive memory;
    if (memory.LoadFromMemory(bytes))
        for (uint32_t id : ids) static_cast<void>(memory.Find(id, out));

    const std::string path = SlkFuzzFolder().Native("input.slk");
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
        mainsystem::SetGameFolder(SlkFuzzFolder().NativePath());
        graphengine::CShaderArchive fromFile;
        if (fromFile.LoadFromFile("input.slk"))
            for (uint32_t id : ids) static_cast<void>(fromFile.Find(id, out));
    }
    return 0;
}
