// Writes the seed corpus of the bone file's fuzz target into the folder
// named by its argument (the target models as many bones as a file counts,
// one more when its last byte is odd): files of four bones with and without
// dynamic bones and colliders (ids unsorted and repeated), a long chain of
// dynamic bones, and the refused ones (another tag or version, cut files,
// negative and oversized id and collider counts).
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "tools/scene3d/bon_writer.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    using scene3dtools::SBonCollider;
    using scene3dtools::SBonFile;
    using scene3dtools::WriteBon;

    SBonFile sample;
    sample.bones.resize(4);
    sample.bones[2].dynamic = sample.bones[3].dynamic = 1;
    sample.bones[2].maximum[0] = 10.0f;
    sample.colliders = {SBonCollider{0, {0, 0, 0}, {0, 0, 0}, 1.0f, 2, {5, 3, 5, 1}, {}},
                        SBonCollider{0, {0.5f, 0, 0}, {1, 1, 1}, 1.0f, 3, {}, {}},
                        SBonCollider{1, {0, 0, 0}, {0, 0, 0}, 2.0f, 9, {7}, {}}};
    std::vector<std::pair<std::string, std::string>> seeds;
    seeds.emplace_back("sample", WriteBon(sample));
    {
        SBonFile plain;
        plain.bones.resize(4);
        seeds.emplace_back("plain", WriteBon(plain));
    }
    {
        SBonFile chain;
        chain.bones.resize(300);
        for (auto& bone : chain.bones) bone.dynamic = 1;
        chain.bones[0].dynamic = 0;
        chain.colliders = {SBonCollider{0, {0, 0, 0}, {0, 0, 0}, 1.0f, 150, {1, 2}, {}}};
        seeds.emplace_back("chain", WriteBon(chain));
    }
    const auto changed = [&sample](void (*change)(SBonFile&)) {
        SBonFile f = sample;
        change(f);
        return WriteBon(f);
    };
    seeds.emplace_back("tag", changed([](SBonFile& f) { f.tag = "BOM"; }));
    seeds.emplace_back("version1", changed([](SBonFile& f) { f.version = 1; }));
    seeds.emplace_back("three_bones", changed([](SBonFile& f) { f.bones.resize(3); }));
    seeds.emplace_back("cut", changed([](SBonFile& f) { f.truncateTo = 180; }));
    seeds.emplace_back("ids_negative", changed([](SBonFile& f) { f.colliders[0].idCount = -4; }));
    seeds.emplace_back("ids_huge", changed([](SBonFile& f) { f.colliders[0].idCount = 0x3FFFFFFF; }));
    seeds.emplace_back("colliders_huge", changed([](SBonFile& f) { f.colliderCount = 0x7FFFFFFF; }));
    seeds.emplace_back("colliders_negative", changed([](SBonFile& f) { f.colliderCount = -1; }));

    for (const auto& [name, bytes] : seeds)
        if (!fuzzsupport::WriteSeed(folder, name, bytes)) return 1;
    return 0;
}
