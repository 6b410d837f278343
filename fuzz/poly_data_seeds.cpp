// Writes the seed corpus of the poly-data build's fuzz target into the
// folder named by its argument: the sample model of every version (textures
// of every kind, sub-materials, bones, double-sided and alpha meshes), the
// image of script-made triangles, a model of many bones that splits and
// merges, one whose meshes go onto an atlas page, and one whose texture is
// missing.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "scene3d/data/pol_reader.h"
#include "tools/scene3d/pol_writer.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    using scene3dtools::SPolModel;
    using scene3dtools::WritePol;

    std::vector<std::pair<std::string, std::string>> seeds;
    for (int32_t version = 0; version <= 5; ++version)
        seeds.emplace_back("sample_v" + std::to_string(version), WritePol(scene3dtools::MakeSamplePolModel(version)));
    {
        scene3dtools::SLargePolModelOptions options;
        options.triangles = 600;
        options.vertices = 400;
        options.bones = 300;
        options.materials = 2;
        seeds.emplace_back("many_bones", WritePol(scene3dtools::MakeLargePolModel(options)));
    }
    {
        // Three materials of one colour texture each, UVs inside 0..1.
        SPolModel atlas = scene3dtools::MakeLargePolModel({30, 30, 0, 3});
        const char* names[] = {"a.png", "b.png", "c.png"};
        for (size_t i = 0; i < atlas.materials.size(); ++i) atlas.materials[i].textures = {{names[i], 1}};
        seeds.emplace_back("atlas", WritePol(atlas));
        atlas.materials[1].textures = {{"box.png", 1}};
        seeds.emplace_back("texture_missing", WritePol(atlas));
    }
    const std::vector<Vector3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 1, 1}, {2, 0, 1}, {0, 2, 1}};
    const std::vector<Vector4> colours(positions.size(), Vector4{1.0f, 0.5f, 0.0f, 1.0f});
    const std::vector<uint8_t> script = varrowengine::MakeTrianglePolImage(positions, colours, true);
    seeds.emplace_back("script_triangles", std::string(script.begin(), script.end()));

    for (const auto& [name, bytes] : seeds)
        if (!fuzzsupport::WriteSeed(folder, name, bytes)) return 1;
    return 0;
}
