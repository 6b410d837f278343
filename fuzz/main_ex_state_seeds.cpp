// Writes the seed corpus of the MainEXFile state's fuzz target into the
// folder named by its argument: state images (the bytes, before the target
// packs them into ints) naming the files the target lays out, by names
// relative to the game folder.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/fileimage.h"
#include "fuzz_support.h"

namespace {

struct SImage {
    std::vector<std::string> binary;
    std::vector<std::string> text;
    std::vector<std::pair<int32_t, std::string>> bindings;
};

std::vector<uint8_t> Bytes(const SImage& state) {
    fileimage::CFileImageMaker image;
    for (const auto* paths : {&state.binary, &state.text}) {
        image.WriteInt32(static_cast<int32_t>(paths->size()));
        for (const std::string& path : *paths) image.WriteString(path);
    }
    image.WriteInt32(static_cast<int32_t>(state.bindings.size()));
    for (const auto& [id, path] : state.bindings) {
        image.WriteInt32(id);
        image.WriteString(path);
    }
    return image.GetVector();
}

}  // namespace

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    const struct {
        const char* name;
        SImage image;
    } seeds[] = {
        {"empty", {}},
        {"everything", {{"a.ex", "b.ex"}, {"t.dat", "SaveData/c.ex"}, {{2, "SaveData\\c.ex"}, {3, "a.ex"}}}},
        {"renamed", {{"a.dat", "SaveData/c.bin"}, {"t.txt"}, {}}},
        {"missing", {{"missing.ex", "folder.ex"}, {"missing.txt"}, {{2, "missing.ex"}}}},
        {"outside", {{"..\\a.ex"}, {"\\tmp\\t.txt"}, {{2, "C:\\a.ex"}}}},
        {"bindings", {{}, {}, {{0, "b.ex"}, {-1, "t.txt"}, {2, "bad.ex"}, {2147483647, "a.ex"}}}},
    };
    for (const auto& seed : seeds)
        if (!fuzzsupport::WriteSeed(folder, seed.name, Bytes(seed.image))) return 1;
    return 0;
}
