// Writes the seed corpus of the POL reader's fuzz target into the folder
// named by its argument: the sample model of every version 0 to 5 with each
// optional list, the image of script-made triangles, a model with many bones,
// a chain of bones at the limit, and the refused ones (another tag or
// version, cut images, negative and oversized counts, an index out of range,
// a material tree too deep, one bone past the limit).
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "scene3d/data/pol_reader.h"
#include "tools/scene3d/pol_writer.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    using scene3dtools::MakeSamplePolModel;
    using scene3dtools::SPolModel;
    using scene3dtools::WritePol;

    std::vector<std::pair<std::string, std::string>> seeds;
    for (int32_t version = 0; version <= 5; ++version) {
        const SPolModel sample = MakeSamplePolModel(version);
        const std::string v = std::to_string(version);
        seeds.emplace_back("sample_v" + v, WritePol(sample));
        SPolModel cut = sample;
        cut.truncateTo = WritePol(sample).size() / 2;
        seeds.emplace_back("cut_v" + v, WritePol(cut));
    }
    const auto changed = [](void (*change)(SPolModel&)) {
        SPolModel m = MakeSamplePolModel(3);
        change(m);
        return WritePol(m);
    };
    seeds.emplace_back("tag", changed([](SPolModel& m) { m.tag = "POX"; }));
    seeds.emplace_back("version6", changed([](SPolModel& m) { m.version = 6; }));
    seeds.emplace_back("objects_negative", changed([](SPolModel& m) { m.objectCount = -3; }));
    seeds.emplace_back("bones_huge", changed([](SPolModel& m) { m.boneCount = 0x7FFFFFFF; }));
    seeds.emplace_back("triangles_huge", changed([](SPolModel& m) { m.objects[0].triangleCount = 0x10000000; }));
    seeds.emplace_back("vertex_out_of_range", changed([](SPolModel& m) { m.objects[0].triangles[0].vertices[1] = 99; }));
    seeds.emplace_back("weights_six", changed([](SPolModel& m) {
        m.objects[0].vertices[0].weights = {{10, 0.3f}, {20, 0.1f}, {30, 0.2f}, {10, 0.1f}, {20, 0.2f}, {30, 0.1f}};
    }));
    {
        SPolModel deep = MakeSamplePolModel(5);
        scene3dtools::SPolMaterial* at = &deep.materials[0];
        for (int i = 0; i < 70; ++i) {
            at->children = {{"level" + std::to_string(i), 0, {}, {}, {}, {}}};
            at = &at->children[0];
        }
        seeds.emplace_back("materials_deep", WritePol(deep));
    }
    {
        scene3dtools::SLargePolModelOptions options;
        options.triangles = 600;
        options.vertices = 400;
        options.bones = 300;
        options.materials = 2;
        seeds.emplace_back("many_bones", WritePol(scene3dtools::MakeLargePolModel(options)));
    }
    // A chain of bones listed leaf first, at the limit and one past it.
    constexpr size_t kLimit = varrowengine::CPOLReader::kMaxBones;
    for (const size_t bones : {kLimit, kLimit + 1}) {
        SPolModel m = MakeSamplePolModel(3);
        for (size_t b = 0; b < bones; ++b) {
            const auto id = 100000 + static_cast<int32_t>(b);
            m.bones.push_back({"c", id, b + 1 < bones ? id + 1 : -1});
        }
        seeds.emplace_back(bones > kLimit ? "bones_past_limit" : "bones_at_limit", WritePol(m));
    }
    const std::vector<Vector3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 1, 1}, {2, 0, 1}, {0, 2, 1}, {5, 5, 5}};
    const std::vector<Vector4> colours(positions.size(), Vector4{1.0f, 0.5f, 0.0f, 1.0f});
    const std::vector<uint8_t> script = varrowengine::MakeTrianglePolImage(positions, colours, true);
    seeds.emplace_back("script_triangles", std::string(script.begin(), script.end()));

    for (const auto& [name, bytes] : seeds)
        if (!fuzzsupport::WriteSeed(folder, name, bytes)) return 1;
    return 0;
}
