// Writes the seed corpus of the MOT reader's fuzz target into the folder
// named by its argument: sample chains of a few lengths, tracks whose
// parents form a cycle or name themselves, and the refused images (another
// tag or version, cut images, counts past the bytes).
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "tools/scene3d/mot_writer.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    using scene3dtools::MakeSampleMotMotion;
    using scene3dtools::SMotMotion;
    using scene3dtools::WriteMot;

    std::vector<std::pair<std::string, std::string>> seeds;
    seeds.emplace_back("empty", WriteMot(SMotMotion{}));
    seeds.emplace_back("one_frame", WriteMot(MakeSampleMotMotion(1, 1)));
    seeds.emplace_back("chain", WriteMot(MakeSampleMotMotion(4, 6)));
    {
        SMotMotion cycle = MakeSampleMotMotion(2, 4);
        cycle.tracks[0].parentId = cycle.tracks[3].id;
        cycle.tracks[2].parentId = cycle.tracks[2].id;
        seeds.emplace_back("cycle", WriteMot(cycle));
    }
    const auto changed = [](void (*change)(SMotMotion&)) {
        SMotMotion m = MakeSampleMotMotion(3, 3);
        change(m);
        return WriteMot(m);
    };
    seeds.emplace_back("version1", changed([](SMotMotion& m) { m.version = 1; }));
    seeds.emplace_back("tag", changed([](SMotMotion& m) { m.tag = "MOX"; }));
    seeds.emplace_back("cut", changed([](SMotMotion& m) { m.truncateTo = 200; }));
    seeds.emplace_back("tracks_huge", changed([](SMotMotion& m) { m.trackCount = 0x7FFFFFFFu; }));
    seeds.emplace_back("frames_huge", changed([](SMotMotion& m) { m.frameCount = 0xFFFFFFF0u; }));
    seeds.emplace_back("trailing", changed([](SMotMotion& m) { m.trailingBytes = std::string(40, '\x7F'); }));

    for (const auto& [name, bytes] : seeds)
        if (!fuzzsupport::WriteSeed(folder, name, bytes)) return 1;
    return 0;
}
