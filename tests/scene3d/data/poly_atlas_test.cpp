/*
 * Tests two steps CPolyData takes while it builds a model: placing the textures of simple meshes
 * on one shared page, and merging meshes that have equal material and settings. Each test
 * describes a model in memory, hands it to the fixture's Build, sometimes with a settings text,
 * and inspects the finished materials, meshes, faces and bones. The page tests leave Build's merge
 * flag out, so meshes change material there but stay separate; the merge tests switch it on. The
 * pictures a model names have to be added as entries before Build runs, which is why the first
 * fixture does so in SetUp.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cg/graph/graph.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/poly_fixture.h"
#include "scene3d/data/poly_material.h"

namespace {

namespace polyatlastest {

using scene3dtest::PixelByte;
using scene3dtest::PlainModel;
using scene3dtest::PolyPtr;
using scene3dtest::QntPicture;
using scene3dtest::Solid;
using scene3dtest::StripObject;
using scene3dtools::SPolModel;
using scene3dtools::SPolObject;
using scene3dtools::SPolTexture;
using varrowengine::CPolyData;
using varrowengine::CPolyMaterial;
using varrowengine::CPolyMesh;

// The key of the combined page in the material map. The first page, the one named "Combine(0)",
// sits at the base itself, apart from the model's own indexes 0 to 2.
constexpr int32_t kPage = CPolyData::kCombinedMaterialBase;

// The pictures differ in both size and colour, so a UV span tells which texture's share was
// applied and a single pixel tells which texture was placed there.
class PolyAtlas : public scene3dtest::PolyFixture {
protected:
    void SetUp() override {
        PolyFixture::SetUp();
        // Materials name only "a.png"; the entry holds the picture under the folder, with ".qnt"
        // behind the name.
        AddEntry("chara\\hero\\a.png.qnt", QntPicture(Solid(64, 64, 200, 0, 0, 255)));
        AddEntry("chara\\hero\\b.png.qnt", QntPicture(Solid(32, 32, 0, 200, 0, 255)));
        AddEntry("chara\\hero\\c.png.qnt", QntPicture(Solid(16, 16, 0, 0, 200, 255)));
        // Used only by the cases that give mesh "c" a second, light or normal map texture.
        AddEntry("chara\\hero\\n.png.qnt", QntPicture(Solid(16, 16, 128, 128, 255, 255)));
    }

    // Meshes "a", "b" and "c" on materials 0, 1 and 2 with the textures of
    // the same names.
    static SPolModel ThreeMeshes() {
        // Tests change a copy of this model, mostly its third mesh and material, so object i has
        // to stay on material i.
        SPolModel model = PlainModel(3, {StripObject("a", 0, 2), StripObject("b", 1, 2), StripObject("c", 2, 2)});
        model.materials[0].textures = {{"a.png", 1}};
        model.materials[1].textures = {{"b.png", 1}};
        model.materials[2].textures = {{"c.png", 1}};
        return model;
    }

    // Expects the name to be unique in the model. The reference is to the mesh itself, not to the
    // local list of pointers, so the model has to stay alive while it is used.
    static const CPolyMesh& Mesh(const PolyPtr& data, const std::string& name) {
        const std::vector<CPolyMesh*> found = data->FindMeshes(name, false);
        EXPECT_EQ(found.size(), 1u) << name;
        return *found.front();
    }
};

TEST_F(PolyAtlas, SimpleMeshesMoveOntoOnePageMaterial) {
    const PolyPtr data = Build(ThreeMeshes());
    ASSERT_TRUE(data.IsValid());
    const auto& materials = data->GetMaterials();
    ASSERT_EQ(materials.size(), 1u);
    const CPolyMaterial* page = materials.at(kPage).get();
    // The last number counts the textures placed, not the meshes: three meshes with two different
    // textures give "Numof(2)" in the shared texture test below.
    EXPECT_EQ(page->GetName(), "Combine(0) Numof(3)");
    EXPECT_EQ(page->GetFlag(), 0);
    EXPECT_TRUE(page->GetTextureEntries().empty());
    ASSERT_EQ(page->GetColourTextures().GetCount(), 1u);
    ISurface* picture = page->GetColourTextures().GetFrame(0)->GetSource();
    ASSERT_NE(picture, nullptr);
    const float width = static_cast<float>(picture->GetWidth());
    const float height = static_cast<float>(picture->GetHeight());
    // Shrunk to powers of two that cover 64 + 32 + 16 pixels' worth.
    EXPECT_LE(width, 128.0f);
    EXPECT_LE(height, 128.0f);
    const struct {
        const char* name;
        float side;
        uint8_t rgb[3];
    } meshes[] = {{"a", 64, {200, 0, 0}}, {"b", 32, {0, 200, 0}}, {"c", 16, {0, 0, 200}}};
    for (const auto& m : meshes) {
        SCOPED_TRACE(m.name);
        const CPolyMesh& mesh = Mesh(data, m.name);
        EXPECT_EQ(mesh.materialIndex, kPage);
        EXPECT_EQ(mesh.subMaterialIndex, 0);
        // The indexes written into the mesh have to lead back to the page by the ordinary lookup.
        EXPECT_EQ(data->FindMaterial(mesh.materialIndex, mesh.subMaterialIndex), page);
        // The strip's corners run u 0.75, 0.25 and v 0.25, 0.75 (stored):
        // their spans scale by the texture's share of the page.
        const auto& corners = mesh.faces[0].corners;
        // On a page 128 wide, mesh "a" would span 0.5 * 64 / 128 = 0.25 and mesh "c" 0.5 * 16 /
        // 128 = 0.0625. Differences are compared because they don't depend on where on the page a
        // texture was put.
        EXPECT_FLOAT_EQ(corners[1].uv1.u - corners[0].uv1.u, 0.5f * m.side / width);
        EXPECT_FLOAT_EQ(corners[0].uv1.v - corners[1].uv1.v, 0.5f * m.side / height);
        // The page shows the texture's own pixels where the face samples it.
        const float u = (corners[0].uv1.u + corners[1].uv1.u + corners[2].uv1.u) / 3.0f;
        // The mean of the three corners lies inside the face, away from its edges, so the pixel
        // read belongs to this texture and not to a neighbour.
        const float v = (corners[0].uv1.v + corners[1].uv1.v + corners[2].uv1.v) / 3.0f;
        const auto x = static_cast<int32_t>(u * width);
        const auto y = static_cast<int32_t>(v * height);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(PixelByte(picture, x, y, k), m.rgb[k]) << x << ", " << y;
    }
    // Sharing a material does not join the meshes.
    EXPECT_EQ(data->GetMeshes().size(), 3u);
}

TEST_F(PolyAtlas, MeshesThatAreNoCandidatesKeepTheirMaterial) {
    struct Case {
        const char* what;
        std::string meshName;
        std::vector<SPolTexture> textures;
        std::string settings;
        // A plain function pointer, so the edits can't capture anything; null leaves the object as
        // it is.
        void (*edit)(SPolObject&);
    } cases[] = {
        {"a u of exactly 0", "c", {{"c.png", 1}}, "", [](SPolObject& o) { o.uv1[0].u = 0.0f; }},
        {"a u of exactly 1", "c", {{"c.png", 1}}, "", [](SPolObject& o) { o.uv1[1].u = 1.0f; }},
        {"a stored v of exactly 0", "c", {{"c.png", 1}}, "", [](SPolObject& o) { o.uv1[0].v = -1.0f; }},
        {"a light map", "c", {{"c.png", 1}, {"n.png", 7}}, "", nullptr},
        {"a normal map", "c", {{"c.png", 1}, {"n.png", 8}}, "", nullptr},
        {"a texture scale", "c", {{"c.png", 1, 1.0f, 2.0f}}, "", nullptr},
        {"another entry's scale", "c", {{"c.png", 1}, {"x.png", 3, 0.5f, 1.0f}}, "", nullptr},
        {"a UV scroll", "c", {{"c.png", 1}}, "メッシュ添加数据\n* c\n** ＵＶ坐标滚动 = [0.5, 0]\n", nullptr},
        {"environment mapping", "c(env)", {{"c.png", 1}}, "", nullptr},
        {"UV set 3", "c", {{"c.png", 1}}, "",
         [](SPolObject& o) {
             // UV indexes run through one combined list that starts with set 1, so the entry added
             // here is reached at the index equal to set 1's size.
             o.uv3 = {{0.5f, -0.5f}};
             o.blends = {0};
             for (auto& t : o.triangles) t.uv3[0] = t.uv3[1] = t.uv3[2] = static_cast<int32_t>(o.uv1.size());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh model and spoils only "c". Two candidates with different
        // textures remain, enough for a page to be kept.
        SPolModel model = ThreeMeshes();
        model.materials[2].textures = c.textures;
        model.objects[2].name = c.meshName;
        if (c.edit) c.edit(model.objects[2]);
        const PolyPtr data = Build(model, c.settings);
        ASSERT_TRUE(data.IsValid());
        EXPECT_EQ(data->GetMaterials().at(kPage)->GetName(), "Combine(0) Numof(2)");
        // Materials 0 and 1 leave the map once their meshes have moved to the page; material 2
        // stays because "c" still uses it.
        EXPECT_EQ(data->GetMaterials().count(0), 0u);
        EXPECT_EQ(data->GetMaterials().count(1), 0u);
        const CPolyMesh& kept = Mesh(data, c.meshName);
        EXPECT_EQ(kept.materialIndex, 2);
        // Unscaled, hence the exact comparison. Building reverses the corner order, so corner 2
        // holds the object's first UV entry.
        EXPECT_EQ(kept.faces[0].corners[2].uv1.u, model.objects[2].uv1[0].u);
        EXPECT_EQ(Mesh(data, "a").materialIndex, kPage);
        EXPECT_EQ(Mesh(data, "b").materialIndex, kPage);
        // Sorted by material: the kept mesh comes first.
        EXPECT_EQ(data->GetMeshes()[0]->materialIndex, 2);
    }
}

// The first half leaves only "a" with a texture, the second gives "a" and "b" the same one.
TEST_F(PolyAtlas, ALoneTexturesPageIsDroppedAndASharedTextureIsPlacedOnce) {
    SPolModel lone = ThreeMeshes();
    lone.materials[1].textures.clear();
    lone.materials[2].textures.clear();
    const PolyPtr single = Build(lone);
    ASSERT_TRUE(single.IsValid());
    EXPECT_EQ(single->GetMaterials().size(), 3u);
    EXPECT_EQ(single->GetMaterials().count(kPage), 0u);
    EXPECT_EQ(Mesh(single, "a").materialIndex, 0);
    // The original u: a dropped page must leave the UVs as they were, not already scaled to it.
    EXPECT_EQ(Mesh(single, "a").faces[0].corners[0].uv1.u, 0.25f);

    SPolModel shared = ThreeMeshes();
    shared.materials[1].textures = {{"a.png", 1}};
    const PolyPtr data = Build(shared);
    ASSERT_TRUE(data.IsValid());
    ASSERT_EQ(data->GetMaterials().size(), 1u);
    EXPECT_EQ(data->GetMaterials().at(kPage)->GetName(), "Combine(0) Numof(2)");
    const CPolyMesh& a = Mesh(data, "a");
    const CPolyMesh& b = Mesh(data, "b");
    EXPECT_EQ(a.materialIndex, kPage);
    EXPECT_EQ(b.materialIndex, kPage);
    // Equal corners in both meshes show that they sample one placement; a second copy of the
    // texture would lie elsewhere on the page.
    EXPECT_EQ(a.faces[0].corners[0].uv1.u, b.faces[0].corners[0].uv1.u);
    EXPECT_EQ(a.faces[0].corners[0].uv1.v, b.faces[0].corners[0].uv1.v);
}

// The same three meshes build with a page in the first test, so the failure here comes from the
// arguments of this direct call and not from the model.
TEST_F(PolyAtlas, APageThatCannotBeMadeFailsTheBuild) {
    OpenStore();
    const std::string image = scene3dtools::WritePol(ThreeMeshes());
    const PolyPtr data(new CPolyData("", nullptr));
    EXPECT_FALSE(data->Build(image.data(), image.size(), nullptr, "chara\\hero\\hero.pol", *textures, *manager, nullptr,
                             graph::GetGraph().Get(), false));
}

// ---- merging

class PolyMerge : public scene3dtest::PolyFixture {};

TEST_F(PolyMerge, MeshesOfEqualMaterialAndSettingsMerge) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::string settings;
        // The count is of the meshes absorbed, without the absorbing one: three equal meshes give
        // 2. The absorbing mesh keeps its name and place, and it may reach past one that differs,
        // as "one" takes "three" across "two(alpha)".
        std::vector<std::pair<std::string, int32_t>> want;  // name, merged count
    } cases[] = {
        {"equal settings", {"one", "two", "three"}, "", {{"one", 2}}},
        {"different alpha blend", {"one", "two(alpha)", "three"}, "", {{"one", 1}, {"two(alpha)", 0}}},
        {"merging refused by the second",
         {"one", "two", "three"},
         "メッシュ添加数据\n* two\n** メッシュ統合许可 = 0\n",
         {{"one", 1}, {"two", 0}}},
        {"merging refused by the first",
         {"one", "two", "three"},
         "メッシュ添加数据\n* one\n** メッシュ統合许可 = 0\n",
         {{"one", 0}, {"two", 1}}},
        {"another shadow strength",
         {"one", "two", "three"},
         "メッシュ添加数据\n* three\n** シャドウ描画 = 0.5\n",
         {{"one", 1}, {"three", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SPolObject> objects;
        for (size_t i = 0; i < c.names.size(); ++i)
            objects.push_back(StripObject(c.names[i], 0, static_cast<int>(i) + 1));
        const PolyPtr data = Build(PlainModel(1, objects), c.settings, true);
        ASSERT_TRUE(data.IsValid());
        const auto& meshes = data->GetMeshes();
        // Has to stop the test on a mismatch, since the loop below indexes the expected list by
        // mesh.
        ASSERT_EQ(meshes.size(), c.want.size());
        for (size_t i = 0; i < meshes.size(); ++i) {
            EXPECT_EQ(meshes[i]->name, c.want[i].first);
            EXPECT_EQ(meshes[i]->mergedCount, c.want[i].second);
        }
    }
    // Without the flag nothing merges; with it the faces of the absorbed
    // mesh follow those of the absorbing one.
    EXPECT_EQ(Build(PlainModel(1, {StripObject("one", 0, 1), StripObject("two", 0, 2)}))->GetMeshes().size(), 2u);
    const PolyPtr data = Build(PlainModel(1, {StripObject("one", 0, 1), StripObject("two", 0, 2)}), "", true);
    ASSERT_TRUE(data.IsValid());
    const CPolyMesh& merged = *data->GetMeshes()[0];
    ASSERT_EQ(merged.faces.size(), 3u);
    // Each triangle has three vertices of its own and corner 2 holds the first of them. The
    // absorbed mesh's faces started at vertices 0 and 3; moved up by the three vertices of "one"
    // they start at 3 and 6.
    EXPECT_EQ(merged.faces[0].corners[2].vertexIndex, 0);
    EXPECT_EQ(merged.faces[1].corners[2].vertexIndex, 3);
    EXPECT_EQ(merged.faces[2].corners[2].vertexIndex, 6);
    EXPECT_EQ(data->GetFaceCount(), 3);
}

// A mesh that would pass the limit is skipped, and later ones are still tried.
TEST_F(PolyMerge, MergingStopsAt256Bones) {
    // "big" uses bones 0-197, "other" 198-287, "small" 0-29: big and other
    // together would need 288 bones, big and small only big's 198.
    SPolModel model = PlainModel(1, {StripObject("big", 0, 66), StripObject("other", 0, 30), StripObject("small", 0, 10)});
    for (int32_t b = 0; b < 288; ++b) model.bones.push_back({"bone" + std::to_string(b), b, -1});
    const int32_t first[] = {0, 198, 0};
    for (size_t o = 0; o < 3; ++o)
        for (size_t k = 0; k < model.objects[o].vertices.size(); ++k)
            model.objects[o].vertices[k].weights = {{first[o] + static_cast<int32_t>(k), 1.0f}};
    // Every vertex hangs on one bone of its own, so a mesh uses three bones per triangle: 66
    // triangles give 198 bones, 30 give 90.
    const PolyPtr data = Build(model, "", true);
    ASSERT_TRUE(data.IsValid());
    const auto& meshes = data->GetMeshes();
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0]->name, "big");
    EXPECT_EQ(meshes[0]->mergedCount, 1);
    // The 66 faces of "big" and the 10 of "small".
    EXPECT_EQ(meshes[0]->faces.size(), 76u);
    EXPECT_EQ(meshes[0]->bones.size(), 198u);
    EXPECT_EQ(meshes[1]->name, "other");
    EXPECT_EQ(meshes[1]->mergedCount, 0);
    EXPECT_EQ(meshes[1]->bones.size(), 90u);
    // Statistics count the bones the faces use.
    for (const auto& m : meshes)
        EXPECT_LE(m->bones.size(), static_cast<size_t>(CPolyData::kBonesPerMesh));
}

// Merging tries only meshes of one material and settings with each other,
// and stops at its work budget, the meshes left as they are. 190 meshes of
// 252 bones each, no two within 256 together (each window of bones starts 84
// after the one before), take more than the budget to try; the two small
// ones after them, of twelve bones of their own, would merge, and do when
// the big ones are fewer.
TEST_F(PolyMerge, MergingStopsAtItsWorkBudget) {
    // Past every bone of the big meshes: the last of 190 starts at 84 * 189 = 15876 and ends at
    // 16127.
    constexpr int32_t kTailBone = 16200;
    const auto model = [](int32_t big) {
        SPolModel m = PlainModel(1, {});
        for (int32_t b = 0; b < kTailBone + 12; ++b) m.bones.push_back({"b", b, -1});
        for (int32_t o = 0; o < big; ++o) {
            // 21 triangles have 63 vertices, and four bones for each make 252. Four weights of
            // 0.25 already sum to 1, so reading neither cuts nor scales them.
            SPolObject object = StripObject("big" + std::to_string(o), 0, 21);
            for (size_t k = 0; k < object.vertices.size(); ++k)
                for (int32_t w = 0; w < 4; ++w)
                    object.vertices[k].weights.push_back({84 * o + 4 * static_cast<int32_t>(k) + w, 0.25f});
            m.objects.push_back(object);
        }
        for (const char* name : {"tail1", "tail2"}) {
            // Both tails use the same twelve bones, so together they still need twelve. With a big
            // mesh they would need 252 + 12 = 264, too many, so they can merge only with each
            // other.
            SPolObject object = StripObject(name, 0, 1);
            for (size_t k = 0; k < object.vertices.size(); ++k)
                for (int32_t w = 0; w < 4; ++w)
                    object.vertices[k].weights.push_back({kTailBone + 4 * static_cast<int32_t>(k) + w, 0.25f});
            m.objects.push_back(object);
        }
        return m;
    };
    // 20 big meshes form 190 pairs, 190 form 17,955. Within the budget the tails become one mesh,
    // 20 + 1; past it both remain, 190 + 2.
    const struct {
        const char* what;
        int32_t big;
        size_t meshes;
    } cases[] = {
        {"within the budget", 20, 21},
        {"past the budget", 190, 192},
    };
    for (const auto& c : cases) {
        const PolyPtr data = Build(model(c.big), "", true);
        ASSERT_TRUE(data.IsValid()) << c.what;
        const auto& meshes = data->GetMeshes();
        EXPECT_EQ(meshes.size(), c.meshes) << c.what;
        // After a merge the last mesh is "tail1", which absorbed "tail2"; without one "tail2" is
        // still there at the end.
        EXPECT_EQ(meshes.back()->name, c.meshes == static_cast<size_t>(c.big) + 1 ? "tail1" : "tail2") << c.what;
        for (const auto& mesh : meshes) EXPECT_LE(mesh->bones.size(), 256u) << c.what;
    }
}

}  // namespace polyatlastest

}  // namespace
