// A model instance written as FBX text: the committed golden file (read
// through once by hand) and the parts of it that come from the instance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "scene3d/data/poly_fixture.h"
#include "scene3d/engine/fbx_export.h"
#include "scene3d/scene/instance.h"
#include "support/source_tree.h"

namespace scene3dtest {
namespace {

using FbxExport = EngineFixture;

// A box of eight corners, twelve triangles.
scene3dtools::SPolObject Box() {
    std::vector<SVertexAt> corners;
    // The bits of i pick the sides: bit 0 is x, bit 1 y, bit 2 z. Corner 5, binary 101, is (10, 0,
    // 30).
    for (int i = 0; i < 8; ++i)
        corners.push_back({float(i & 1) * 10.0f, float((i >> 1) & 1) * 20.0f, float((i >> 2) & 1) * 30.0f});
    // Two triangles a side, in the order z = 0, z = 30, y = 0, y = 20, x = 0, x = 10. All wind the
    // same way; swapping two corners would turn a face inside out.
    const std::vector<std::array<int32_t, 3>> faces = {{0, 1, 3}, {0, 3, 2}, {4, 7, 5}, {4, 6, 7}, {0, 4, 5}, {0, 5, 1},
                                                       {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    return MeshObject("box", 0, corners, faces);
}

TEST_F(FbxExport, TheTextOfABoxMatchesItsGoldenFile) {
    WriteWorld();
    AddPacked("chara\\body\\body.pol", scene3dtools::WritePol(PlainModel(1, {Box()})));
    // WriteWorld has already written the archive, so it is written again to take in the body.
    WriteArchive();
    ASSERT_EQ(StartEngine(), 0);
    varrowengine::CPluginScene& scene = Scene(0);
    scene.SetThreadLoading(false);
    // Four instances make the last one number 3, the number that ends the exported model's name.
    for (int i = 0; i < 4; ++i) scene.AddInstance();
    varrowengine::CInstance& body = *scene.GetInstances().GetAt(3);
    // Without a model there is nothing to write.
    EXPECT_EQ(varrowengine::ExportFBX(body, 3), "");
    body.SetKind(varrowengine::kInstanceModel);
    ASSERT_TRUE(scene.LoadInstance(3, "chara\\body"));
    body.SetPosition(Vector3{1, 2, 3});
    const std::string text = varrowengine::ExportFBX(body, 3);

    EXPECT_NE(text.find("\"Model::chara_body3\", \"Mesh\" {\n"), std::string::npos);
    // Eight corners of three coordinates make 24 numbers, and twelve triangles of three corners
    // make the 36 indices.
    EXPECT_NE(text.find("\t\tVertices: *24 {\n"), std::string::npos);
    EXPECT_NE(text.find("\t\tPolygonVertexIndex: *36 {\n"), std::string::npos);
    // The position (1, 2, 3) comes out a hundredfold with z negated.
    EXPECT_NE(text.find("\"A\",100.000000,200.000000,-300.000000\n"), std::string::npos);
    EXPECT_EQ(text.substr(0, 26), "; FBX 7.4.0 project file\n\n");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '}');

    const std::filesystem::path folder = testsupport::FindSourceFolder("tests/scene3d/engine/goldens");
    ASSERT_FALSE(folder.empty());
    const std::filesystem::path file = folder / "chara_body3.fbx";
    // With the variable set, the golden is rewritten and not compared; the checks above have still
    // run.
    if (std::getenv("TOVAR_UPDATE_GOLDENS")) {
        // Binary here and in the read below, so line ends are not translated and the comparison is
        // byte for byte.
        std::ofstream(file, std::ios::binary) << text;
        return;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in.good()) << file;
    const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, golden);
}

}  // namespace
}  // namespace scene3dtest
