// Writes the seed corpus of the ZLB container's fuzz target into the folder
// named by its argument: containers of small, empty, highly compressible and
// stored payloads, trailing bytes, and the refused ones (another tag or
// version, a cut header or stream, lying sizes, packed size 0).
#include <string>

#include "fuzz_support.h"
#include "tools/scene3d/zlb_writer.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    using scene3dtools::SZlbOptions;
    using scene3dtools::WrapZlb;
    const std::string model = "POL\0model bytes of a small 3D model with some repetition repetition repetition";
    std::string pattern;
    for (int i = 0; i < 4096; ++i) pattern += static_cast<char>((i * 37) ^ (i >> 3));

    const auto with = [&](const std::string& payload, void (*change)(SZlbOptions&)) {
        SZlbOptions o;
        change(o);
        return WrapZlb(payload, o);
    };
    const struct {
        const char* name;
        std::string bytes;
    } seeds[] = {
        {"model", WrapZlb(model)},
        {"empty", WrapZlb("")},
        {"zeros", WrapZlb(std::string(65536, '\0'))},
        {"pattern", WrapZlb(pattern)},
        {"stored", with(model, [](SZlbOptions& o) { o.compressorKind = 3; })},
        {"trailing", with(model, [](SZlbOptions& o) { o.trailing = "after the stream"; })},
        {"packed_zero", with(model, [](SZlbOptions& o) { o.packedSize = 0; })},
        {"tag", with(model, [](SZlbOptions& o) { o.tag = "ZLX"; })},
        {"version", with(model, [](SZlbOptions& o) { o.version = 1; })},
        {"header_cut", with(model, [](SZlbOptions& o) { o.truncateTo = 10; })},
        {"stream_cut", with(pattern, [](SZlbOptions& o) { o.truncateTo = 100; })},
        {"unpacked_lie", with(model, [](SZlbOptions& o) { o.unpackedSize = 0x7FFFFFFF; })},
        {"unpacked_short", with(model, [](SZlbOptions& o) { o.unpackedSize = 3; })},
        {"packed_lie", with(model, [](SZlbOptions& o) { o.packedSize = 0x10000; })},
    };
    for (const auto& seed : seeds)
        if (!fuzzsupport::WriteSeed(folder, seed.name, seed.bytes)) return 1;
    return 0;
}
