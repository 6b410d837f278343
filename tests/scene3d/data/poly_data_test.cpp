/*
 * Checks how a POL model image becomes the meshes, pooled vertices and normals, bones and
 * materials of CPolyData, or is refused. A typical test describes a model in memory, changes the
 * field under test, hands it to Build and reads the result back through the getters; a refused
 * model comes back as an invalid pointer. Pictures are written or added before Build, since
 * textures are loaded while the model is made. TakeNotices hands over the messages reported since
 * it was last called, so a test in a loop takes them once per case. Size limits are tried at the
 * last accepted value and one past it.
 */
#include "scene3d/data/poly_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "scene3d/data/pol_reader.h"
#include "scene3d/data/poly_fixture.h"
#include "scene3d/data/poly_material.h"

namespace {

namespace polydatatest {

using scene3dtest::Cp;
using scene3dtest::MeshObject;
using scene3dtest::PlainModel;
using scene3dtest::PngPicture;
using scene3dtest::PolyPtr;
using scene3dtest::QntPicture;
using scene3dtest::Solid;
using scene3dtest::StripObject;
using scene3dtest::SVertexAt;
using scene3dtools::SPolModel;
using scene3dtools::SPolObject;
using varrowengine::CPolyData;
using varrowengine::CPolyMaterial;
using varrowengine::CPolyMesh;
using varrowengine::SPolyFace;

// Compares exactly, without a tolerance, so expected values have to be computed with the same
// float operations as the code under test. As == treats -0 and 0 as equal, a negated zero
// component still matches.
bool SameVector(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

class PolyData : public scene3dtest::PolyFixture {};

// An empty model is valid, not a failed build. FindRootBone answers 0 here although bone 0 does
// not exist, so its result has to be checked against the bone count before it is used as an index.
TEST_F(PolyData, AModelWithoutObjectsOrBonesIsEmpty) {
    const PolyPtr data = Build(PlainModel(0, {}));
    ASSERT_TRUE(data.IsValid());
    EXPECT_TRUE(data->GetMeshes().empty());
    EXPECT_EQ(data->GetRadius(), 0.0f);
    EXPECT_EQ(data->GetFaceCount(), 0);
    EXPECT_EQ(data->FindRootBone(), 0);
    std::string name;
    EXPECT_FALSE(data->GetBoneName(0, name));
    // The sevens are markers: when GetBoundingBox returns false, low.x must still hold what the
    // caller put there.
    Vector3 low{7, 7, 7}, high{7, 7, 7};
    EXPECT_FALSE(data->GetBoundingBox(low, high));
    EXPECT_EQ(low.x, 7.0f);
    EXPECT_TRUE(data->GetHeightGrid().IsEmpty());
    EXPECT_EQ(data->GetFilePath(), "chara\\hero\\hero.pol");
}

TEST_F(PolyData, AMaterialTreePastItsBudgetIsReportedWithTheFileAndNothingIsBuilt) {
    OpenStore();
    SPolModel model = PlainModel(1, {});
    model.version = 0;
    // 200,000 empty sub-materials, their zero bytes written after the model.
    model.materials[0].childCount = 200000;
    // Five zero bytes stand for one empty sub-material, so 1,000,000 bytes back the declared
    // count. The refusal then comes from the 16 MB budget named in the notice and not from data
    // that ends too early.
    model.trailingBytes.assign(200000 * 5, '\0');
    EXPECT_FALSE(Build(model, {}, false, "chara\\hero\\many.pol").IsValid());
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("POL数据【 chara\\hero\\many.pol 】のマテリアルとテクスチャが"
                                                         "多すぎるため（16 MB超）、読み込みません")});
}

// Materials naming textures of their own whose sides are no power of two:
// the model builds, the first few textures are told and the rest counted in
// one line naming the model.
TEST_F(PolyData, TexturesOfManyMaterialsAreToldForTheFirstFewAndTheRestCountedNamingTheModel) {
    // Eight textures are told by name. With 8 materials nothing is left over, with 9 one texture
    // is, and with 40 the remaining 32 share a single line.
    const struct {
        int materials;
        uint64_t untold;
    } cases[] = {{8, 0}, {9, 1}, {40, 32}};
    for (const auto& c : cases) {
        SPolModel model = PlainModel(c.materials, {});
        for (int i = 0; i < c.materials; ++i) {
            // The case's material count is part of the name, so no two cases share a file or
            // expect the same text.
            const std::string name = "odd" + std::to_string(c.materials) + "_" + std::to_string(i) + ".png";
            // A width of 3 is what breaks the power-of-two rule; the height of 2 satisfies it.
            WriteLoose("chara/hero/" + name, PngPicture(Solid(3, 2, 1, 1, 1, 1)));
            model.materials[size_t(i)].textures.push_back({name, 1});
        }
        // The store is opened after the loose pictures are written, the order kept by the other
        // tests here that use loose files.
        OpenStore(true);
        ASSERT_TRUE(Build(model).IsValid()) << c.materials;
        const std::vector<std::string> notices = TakeNotices();
        // 8 materials give 8 notices; 9 and 40 materials both give 9, because the summary adds one
        // line however many textures it counts.
        ASSERT_EQ(notices.size(), 8u + (c.untold ? 1 : 0)) << c.materials;
        // Index 7 is the eighth notice and names texture 7, so textures are told in the order of
        // the materials.
        EXPECT_EQ(notices[7], Cp("テクスチャ [chara\\hero\\odd" + std::to_string(c.materials) +
                                 "_7.png]\nは２の累乗尺寸では有ません"));
        if (c.untold)
            EXPECT_EQ(notices.back(), common::Format(messages::Text(messages::Id::LinesLeftUntold),
                                                     std::string("chara\\hero\\hero.pol"), c.untold));
    }
}

TEST_F(PolyData, BonesUpToTheLimitLoadAndOneMoreIsReportedWithTheFile) {
    OpenStore();
    // A chain listed leaf first, whose evaluation order costs the most.
    const auto chain = [](size_t bones) {
        SPolModel model = PlainModel(1, {});
        // Bone b has id b and names b + 1 as its parent, the last one having none: three bones get
        // the parents 1, 2 and -1. Every parent therefore stands after its child in the list.
        for (size_t b = 0; b < bones; ++b)
            model.bones.push_back({"b", static_cast<int32_t>(b), b + 1 < bones ? static_cast<int32_t>(b + 1) : -1});
        return model;
    };
    // The expected notice spells out 16385 and 16384, so a change of kMaxBones has to be carried
    // into that text too.
    constexpr size_t kLimit = varrowengine::CPOLReader::kMaxBones;
    SPolModel pastTheBytes = chain(3);
    // Declares 2,147,483,647 bones while the image carries three. This count is also above the
    // limit, yet no notice is expected, so the check against the available bytes has to decide
    // before the limit is reported.
    pastTheBytes.boneCount = 0x7FFFFFFF;
    const struct {
        const char* what;
        SPolModel model;
        bool loads;
        std::vector<std::string> notices;
    } cases[] = {
        {"at the limit", chain(kLimit), true, {}},
        {"one past the limit", chain(kLimit + 1), false,
         {Cp("POL数据【 chara\\hero\\bones.pol 】のボーンが多すぎるため（16385 個、上限 16384 個）、"
             "読み込みません")}},
        // A count the bytes cannot hold is a broken image, not a large one.
        {"a count past the bytes", pastTheBytes, false, {}},
    };
    for (const auto& c : cases) {
        const PolyPtr data = Build(c.model, {}, false, "chara\\hero\\bones.pol");
        EXPECT_EQ(data.IsValid(), c.loads) << c.what;
        // A refused model yields an invalid pointer, so the bone count can be read only after this
        // check.
        if (data.IsValid()) {
            EXPECT_EQ(data->GetBones().size(), kLimit) << c.what;
        }
        EXPECT_EQ(TakeNotices(), c.notices) << c.what;
    }
}

// A triangle of a sub-material key of its own makes a mesh of its own, which
// is drawn every frame: a model making more meshes than the limit is refused
// naming the file before they are made, and one at the limit builds.
TEST_F(PolyData, MeshesUpToTheLimitBuildAndOneMoreIsReportedWithTheFile) {
    OpenStore();
    const auto keys = [](size_t meshes) {
        SPolModel model = PlainModel(1, {});
        // Gives every key from 0 to meshes - 1 a sub-material of its own, so no key in this model
        // needs the fallback to the first child.
        model.materials[0].children.assign(meshes, {"", 0, {}, {}, {}, {}});
        // All triangles use the same three vertices. The model stays small and the number of
        // meshes depends on the keys alone.
        const std::vector<std::array<int32_t, 3>> triangles(meshes, {0, 1, 2});
        model.objects = {MeshObject("body", 0, {{0, 0, 0}, {0, 0, 10}, {10, 0, 0}}, triangles)};
        for (size_t i = 0; i < meshes; ++i) model.objects[0].triangles[i].subMaterial = static_cast<int32_t>(i);
        return model;
    };
    // The refusal text gives 4097 as "or more" (個以上), a lower bound on the meshes the model would
    // make, and not an exact total.
    constexpr size_t kLimit = CPolyData::kMaxMeshes;
    const struct {
        const char* what;
        size_t meshes;
        std::vector<std::string> notices;
    } cases[] = {
        {"at the limit", kLimit, {}},
        {"one past the limit", kLimit + 1,
         {Cp("POL数据【 chara\\hero\\keys.pol 】のメッシュが多すぎるため（4097 個以上、上限 4096 個）、"
             "読み込みません")}},
    };
    for (const auto& c : cases) {
        const PolyPtr data = Build(keys(c.meshes), {}, true, "chara\\hero\\keys.pol");
        // A case that expects no notice is one that expects a valid model, so the list of notices
        // doubles as the expected outcome.
        EXPECT_EQ(data.IsValid(), c.notices.empty()) << c.what;
        if (data.IsValid()) {
            EXPECT_EQ(data->GetMeshes().size(), kLimit) << c.what;
        }
        EXPECT_EQ(TakeNotices(), c.notices) << c.what;
    }
}

// An object of no vertices and no triangles weighs nothing: a model keeping
// more objects than the limit is refused naming the file, its empty entries
// not counted, and one at the limit builds.
TEST_F(PolyData, ObjectsUpToTheLimitBuildAndOneMoreIsReportedWithTheFile) {
    OpenStore();
    const auto objects = [](size_t kept) {
        SPolModel model = PlainModel(1, {});
        model.objects.assign(kept, SPolObject{});
        SPolObject emptyEntry;
        emptyEntry.tag = -1;
        // A tag of -1 marks an empty entry. At the limit the list holds 65,546 entries, 65,536
        // kept and 10 empty, and still has to build. The empty ones stand first, so counting them
        // would refuse the model too early.
        model.objects.insert(model.objects.begin(), 10, emptyEntry);
        return model;
    };
    constexpr size_t kLimit = varrowengine::CPOLReader::kMaxObjects;
    const struct {
        const char* what;
        size_t objects;
        std::vector<std::string> notices;
    } cases[] = {
        {"at the limit", kLimit, {}},
        {"one past the limit", kLimit + 1,
         {Cp("POL数据【 chara\\hero\\objects.pol 】のオブジェクトが多すぎるため（65537 個以上、上限 65536 個）、"
             "読み込みません")}},
    };
    for (const auto& c : cases) {
        const PolyPtr data = Build(objects(c.objects), {}, false, "chara\\hero\\objects.pol");
        EXPECT_EQ(data.IsValid(), c.notices.empty()) << c.what;
        EXPECT_EQ(TakeNotices(), c.notices) << c.what;
    }
}

// Each height collision triangle is binned into every cell of its bounds:
// triangles sharing three vertices that span the grid fill all 16,384, so
// 1,024 fill the grid's limit and one more refuses the model naming it.
TEST_F(PolyData, AHeightGridPastItsCellLimitRefusesTheModelNamingIt) {
    OpenStore();
    const auto floor = [](int32_t up) {
        std::vector<std::array<int32_t, 3>> triangles;
        // Both windings, so that `up` of them face up whichever the reader keeps.
        for (int32_t i = 0; i < up; ++i) {
            // The two index orders describe one triangle seen from opposite sides, so for each
            // pass of the loop one faces up and the other down.
            triangles.push_back({0, 1, 2});
            triangles.push_back({0, 2, 1});
        }
        return PlainModel(1, {MeshObject("floor", 0, {{0, 0, 0}, {0, 0, 100}, {100, 0, 0}}, triangles)});
    };
    // Height collision is switched on by the settings text, matched to the object by its name: the
    // line "* floor" has to equal the name given to MeshObject.
    const std::string settings = "メッシュ添加数据\n* floor\n** 高さ当たり判定 = 1\n";
    const PolyPtr full = Build(floor(1024), settings);
    ASSERT_TRUE(full.IsValid());
    // 2,048 triangles go in and 1,024 come out, so the grid keeps one winding of each pair. 1,024
    // × 16,384 cells is 16,777,216, exactly the limit.
    EXPECT_EQ(full->GetHeightGrid().GetTriangles().size(), 1024u);
    EXPECT_TRUE(TakeNotices().empty());
    // One more upward triangle makes 1,025 × 16,384 = 16,793,600 cells, the figure in the notice.
    // The whole model is refused, not just its height grid.
    EXPECT_FALSE(Build(floor(1025), settings).IsValid());
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("POL数据【 chara\\hero\\hero.pol 】の高さ判定が大きすぎるため"
                                                         "（16793600 区画分、上限 16777216 区画分）、読み込みません")});
}

TEST_F(PolyData, FacesTurnTheWindingRoundAndStoreVPlusOne) {
    // The vertices lie on different axes at different distances and have texture coordinates of
    // their own, so a swapped axis, corner or vertex changes at least one expected value.
    SPolObject o = MeshObject("body", 0, {{10, 0, 0, 0.1f, -0.1f}, {0, 20, 0, 0.2f, -0.2f}, {0, 0, 30, 0.3f, -0.3f}},
                              {{0, 1, 2}});
    o.colours = {0xFF000001u, 0xFF000002u, 0xFF000003u};
    // A triangle's colours are indexes into the object's colour list, not colour values. Corner j
    // takes entry j, so the reversed face has to show the list backwards.
    o.triangles[0].colours[0] = 0;
    o.triangles[0].colours[1] = 1;
    o.triangles[0].colours[2] = 2;
    const PolyPtr data = Build(PlainModel(1, {o}));
    ASSERT_TRUE(data.IsValid());
    ASSERT_EQ(data->GetMeshes().size(), 1u);
    const CPolyMesh& mesh = *data->GetMeshes()[0];
    ASSERT_EQ(mesh.faces.size(), 1u);
    const SPolyFace& face = mesh.faces[0];
    // Face corner j is file corner 2 - j.
    const int32_t vertex[] = {2, 1, 0};
    const float u[] = {0.3f, 0.2f, 0.1f};
    // The sums are written out, not rounded to 0.7, 0.8 and 0.9, so that they go through the same
    // float addition as the stored values and can be compared exactly.
    const float v[] = {-0.3f + 1.0f, -0.2f + 1.0f, -0.1f + 1.0f};
    const uint32_t colour[] = {0xFF000003u, 0xFF000002u, 0xFF000001u};
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(face.corners[j].vertexIndex, vertex[j]);
        EXPECT_EQ(face.corners[j].uv1.u, u[j]);
        EXPECT_EQ(face.corners[j].uv1.v, v[j]);
        EXPECT_EQ(face.corners[j].colour, colour[j]);
    }
    // File units × 0.0254; the radius is the farthest vertex.
    EXPECT_EQ(data->GetVertices()[2].position.z, 30.0f * 0.0254f);
    EXPECT_FLOAT_EQ(data->GetRadius(), 30.0f * 0.0254f);
    Vector3 low, high;
    // Each vertex has zeros on two axes, so the low corner is the origin and the high corner takes
    // one coordinate from each of the three vertices.
    ASSERT_TRUE(data->GetBoundingBox(low, high));
    EXPECT_TRUE(SameVector(low, Vector3{0, 0, 0}));
    EXPECT_TRUE(SameVector(high, Vector3{10 * 0.0254f, 20 * 0.0254f, 30 * 0.0254f}));
    // The export: identity keeps x and y and negates z.
    Matrix4 matrix;
    matrix.SetIdentity();
    const std::vector<float> moved = data->GetTransformedPositions(matrix);
    // Three floats per vertex, in the order of the vertex pool and not of the reversed face: index
    // 0 is the x of vertex 0, index 4 the y of vertex 1 and index 8 the z of vertex 2.
    ASSERT_EQ(moved.size(), 9u);
    EXPECT_EQ(moved[0], 10 * 0.0254f);
    EXPECT_EQ(moved[4], 20 * 0.0254f);
    EXPECT_EQ(moved[8], -30 * 0.0254f);
    // A w other than 0 and 1 divides.
    matrix.m[3][3] = 2.0f;
    // With the rest of the matrix still identity, w is 2 at every vertex and the exported -30
    // units are halved to -15. Halving a float of this size loses no bits, so exact comparison
    // holds.
    EXPECT_EQ(data->GetTransformedPositions(matrix)[8], -15 * 0.0254f);
}

TEST_F(PolyData, PolygonIndicesComplementTheMiddleCorner) {
    // Seven vertices make the indexes 4, 5 and 6 valid. Their positions play no part in the
    // result.
    std::vector<SVertexAt> vertices(7);
    // The file's 6, 5, 4 is stored as the face 4, 5, 6. The export writes corner 0, corner 2 and
    // then the complement of corner 1: 4, 6 and ~5, which is -6. Read back as 4, 6, 5, this is the
    // file's winding again, begun at another corner.
    const PolyPtr data = Build(PlainModel(1, {MeshObject("body", 0, vertices, {{6, 5, 4}})}));
    ASSERT_TRUE(data.IsValid());
    EXPECT_EQ(data->GetPolygonVertexIndices(), (std::vector<int32_t>{4, 6, -6}));
}

TEST_F(PolyData, CornersShareANormalOnlyWhenEveryValueIsEqual) {
    // Vertex 0 of the first object appears in three triangles: twice with
    // the normal (0, 1, 0), once with (0, 0, 1).
    SPolObject first = MeshObject("a", 0, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}});
    for (float& n : first.triangles[2].normals) n = 0.0f;
    // Normals lie as three floats per corner, so 2, 5 and 8 are the z values of the three corners.
    first.triangles[2].normals[2] = first.triangles[2].normals[5] = first.triangles[2].normals[8] = 1.0f;
    // -0 equals 0: the second triangle's normals are (-0, 1, -0).
    first.triangles[1].normals[0] = -0.0f;
    // Elements 0 to 2 belong to file corner 0, which is vertex 0. That corner alone gets the
    // negative zeros; the triangle's other two corners keep their plain ones.
    first.triangles[1].normals[2] = -0.0f;
    // The same data in another object.
    const SPolObject second = MeshObject("b", 0, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}});
    const PolyPtr data = Build(PlainModel(1, {first, second}));
    ASSERT_TRUE(data.IsValid());
    ASSERT_EQ(data->GetMeshes().size(), 2u);
    const auto normalOf = [&](size_t mesh, size_t face, int corner) {
        return data->GetMeshes()[mesh]->faces[face].corners[corner].normalIndex;
    };
    // The reversed winding puts file corner 0 (vertex 0) at face corner 2.
    EXPECT_EQ(normalOf(0, 0, 2), normalOf(0, 1, 2));
    // Both corners are vertex 0, but their normals differ, so sharing a vertex is not enough to
    // share a normal entry.
    EXPECT_NE(normalOf(0, 0, 2), normalOf(0, 2, 2));
    // Vertex and normal have the same values in both objects, yet the entries stay apart: sharing
    // does not cross from one object to another.
    EXPECT_NE(normalOf(1, 0, 2), normalOf(0, 0, 2));
    // Vertices 0..3 with (0, 1, 0), vertex 0 and 1 and 3 with (0, 0, 1), and
    // the second object's three.
    EXPECT_EQ(data->GetNormals().size(), 4u + 3u + 3u);
}

TEST_F(PolyData, SubMaterialKeysMakeMeshesAndUnknownKeysFallBackToTheFirstChild) {
    SPolModel model = PlainModel(1, {});
    model.materials[0].children = {{"c0", 0, {}, {}, {}, {}}, {"c1", 0, {}, {}, {}, {}}, {"c2", 0, {}, {}, {}, {}}};
    SPolObject o = StripObject("body", 0, 6);
    // Key 7 has no child, as the material has only 0, 1 and 2. It appears first and most often, so
    // neither file order nor face count would produce the expected mesh order.
    const int32_t keys[] = {7, 0, 2, 7, 7, 2};
    for (size_t i = 0; i < 6; ++i) o.triangles[i].subMaterial = keys[i];
    model.objects = {o};
    const PolyPtr data = Build(model);
    ASSERT_TRUE(data.IsValid());
    const auto& meshes = data->GetMeshes();
    // Keys 0 and 7 end at the same sub-material but are not merged, because faces are grouped by
    // the key in the file and the fallback is applied to the finished group.
    ASSERT_EQ(meshes.size(), 3u);
    // Made for keys 0, 2, 7; key 7 resolves to sub-material 0, and the
    // stable sort by sub-material puts it after key 0's mesh.
    EXPECT_EQ(meshes[0]->subMaterialIndex, 0);
    EXPECT_EQ(meshes[0]->faces.size(), 1u);
    EXPECT_EQ(meshes[1]->subMaterialIndex, 0);
    EXPECT_EQ(meshes[1]->faces.size(), 3u);
    EXPECT_EQ(meshes[2]->subMaterialIndex, 2);
    EXPECT_EQ(meshes[2]->faces.size(), 2u);
    // Faces keep the file's order within their key.
    EXPECT_LT(meshes[1]->faces[0].corners[0].vertexIndex, meshes[1]->faces[1].corners[0].vertexIndex);
    // The normal entry keeps the key as the file wrote it, 7, although its mesh resolves to
    // sub-material 0. Code that reads subMaterialKey must not take it for an index into the
    // children.
    EXPECT_EQ(data->GetNormals()[static_cast<size_t>(meshes[1]->faces[0].corners[0].normalIndex)].subMaterialKey, 7);
}

TEST_F(PolyData, ThreeHundredBonesSplitIntoMeshesOfAtMost256) {
    SPolModel model = PlainModel(1, {StripObject("body", 0, 100)});
    // Ids start at 1000 while list positions start at 0, so an id passed off as an index would
    // show at once.
    for (int32_t b = 0; b < 300; ++b) model.bones.push_back({"bone" + std::to_string(b), 1000 + b, -1});
    // Vertex k weighted to bone k and bone 0: every face brings three new
    // bones, and shares bone 0 with every other.
    for (size_t k = 0; k < 300; ++k)
        model.objects[0].vertices[k].weights = {{1000 + static_cast<int32_t>(k), 0.5f}, {1000, 0.5f}};
    const PolyPtr data = Build(model);
    ASSERT_TRUE(data.IsValid());
    const auto& meshes = data->GetMeshes();
    // 100 faces use 300 bones and one mesh may list 256, so two meshes are needed. Both keep the
    // object's name, which means that a mesh name does not identify one mesh.
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0]->name, "body");
    EXPECT_EQ(meshes[1]->name, "body");
    EXPECT_EQ(meshes[1]->materialIndex, 0);
    // 85 faces bring 255 bones; the 86th would make 258.
    EXPECT_EQ(meshes[0]->faces.size(), 85u);
    // The limit is 256, but the mesh stops at 255: a face is not divided between meshes, and the
    // next one needs three more bones.
    EXPECT_EQ(meshes[0]->bones.size(), 255u);
    // The remaining 15 faces bring 45 new bones; with the shared bone 0 the list below comes to
    // 46.
    EXPECT_EQ(meshes[1]->faces.size(), 15u);
    // The second mesh lists the shared bone too.
    EXPECT_EQ(meshes[1]->bones.size(), 46u);
    // Face corner 2 is file corner 0, and face 85 starts at vertex 3 × 85 = 255. The split
    // therefore goes on where the first mesh stopped, with vertex indexes still counted in the
    // model's whole pool.
    EXPECT_EQ(meshes[1]->faces[0].corners[2].vertexIndex, 3 * 85);
    // The list holds positions in the model's bone list, lowest first, so shared bone 0 comes
    // before 255, the first bone new to this mesh.
    EXPECT_EQ(meshes[1]->bones[0], 0);
    EXPECT_EQ(meshes[1]->bones[1], 255);
    EXPECT_EQ(data->GetBones().size(), 300u);
}

TEST_F(PolyData, ADoubleSidedMeshGetsItsBackFaces) {
    // The "(both)" in the object's name is what asks for back faces; nothing else in the model is
    // set for it.
    const PolyPtr data = Build(PlainModel(1, {StripObject("rock(both)", 0, 10)}));
    ASSERT_TRUE(data.IsValid());
    const CPolyMesh& mesh = *data->GetMeshes()[0];
    // All the fronts come first and the backs follow in the same order, so the back of face i is
    // at 10 + i. GetFaceCount includes the backs.
    ASSERT_EQ(mesh.faces.size(), 20u);
    EXPECT_EQ(data->GetFaceCount(), 20);
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const SPolyFace& front = mesh.faces[i];
        const SPolyFace& back = mesh.faces[10 + i];
        EXPECT_FALSE(front.backFace);
        EXPECT_TRUE(back.backFace);
        // Corner 0 stays and corners 1 and 2 change places, which reverses the winding without
        // moving the face's first corner.
        EXPECT_EQ(back.corners[0].vertexIndex, front.corners[0].vertexIndex);
        EXPECT_EQ(back.corners[1].vertexIndex, front.corners[2].vertexIndex);
        EXPECT_EQ(back.corners[2].vertexIndex, front.corners[1].vertexIndex);
        // StripObject's normals point along +y. The back face refers to an entry of its own with
        // the normal negated, so lighting it does not alter the front.
        const Vector3& n = data->GetNormals()[static_cast<size_t>(back.corners[1].normalIndex)].normal;
        EXPECT_TRUE(SameVector(n, Vector3{0.0f, -1.0f, 0.0f}));
    }
}

TEST_F(PolyData, AWeightOfAnUnknownBoneIsListedAsMinusOne) {
    SPolModel model = PlainModel(1, {StripObject("body", 0, 1)});
    model.bones = {{"hip", 5, -1}};
    // Id 9 belongs to no bone. The weight is kept at 0.5 with its place in the vertex's list, and
    // the remaining weight is not scaled up to 1.
    model.objects[0].vertices[0].weights = {{5, 0.5f}, {9, 0.5f}};
    model.objects[0].vertices[1].weights = {{5, 1.0f}};
    model.objects[0].vertices[2].weights = {{5, 1.0f}};
    const PolyPtr data = Build(model);
    ASSERT_TRUE(data.IsValid());
    // The mesh list is in ascending order, so -1 comes first, while the vertex below keeps the
    // file's order, 0 and then -1. Code walking either list has to expect -1 before using an entry
    // as an index.
    EXPECT_EQ(data->GetMeshes()[0]->bones, (std::vector<int32_t>{-1, 0}));
    EXPECT_EQ(data->GetVertices()[0].boneIndexes, (std::vector<int32_t>{0, -1}));
    EXPECT_EQ(data->GetVertices()[0].weights, (std::vector<float>{0.5f, 0.5f}));
}

TEST_F(PolyData, BoneQueriesAndTheRootBone) {
    // A row's bone ids are its list positions, so a parent id can be read as an index here. The
    // last row is a cycle in which each bone is the other's parent; the search still has to end,
    // and it answers 0.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int32_t>> bones;  // name, parent id (ids are 0, 1, ...)
        int32_t root;
    } cases[] = {
        {"a (Root) name wins wherever it is", {{"hip", -1}, {"x(Root)", 0}}, 1},
        {"the only root", {{"child", 1}, {"hip", -1}}, 1},
        {"among roots the first with Root", {{"a", -1}, {"b", -1}, {"MyRoot", -1}}, 2},
        {"among roots without Root the first", {{"c", 0}, {"a", -1}, {"b", -1}}, 1},
        {"no root at all", {{"a", 1}, {"b", 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SPolModel model = PlainModel(0, {});
        for (size_t i = 0; i < c.bones.size(); ++i)
            model.bones.push_back({c.bones[i].first, static_cast<int32_t>(i), c.bones[i].second});
        const PolyPtr data = Build(model);
        ASSERT_TRUE(data.IsValid());
        EXPECT_EQ(data->FindRootBone(), c.root);
    }
    SPolModel model = PlainModel(0, {});
    // Ids 5 and 6 differ from the positions 0 and 1, so the parent 0 expected for "leg" shows that
    // GetBoneParent translates the file's id 5 into a list position.
    model.bones = {{"hip", 5, -1, 1, 2, 3}, {"leg", 6, 5}};
    const PolyPtr data = Build(model);
    ASSERT_TRUE(data.IsValid());
    std::string name;
    int32_t parent = 7;
    ASSERT_TRUE(data->GetBoneName(1, name));
    EXPECT_EQ(name, "leg");
    ASSERT_TRUE(data->GetBoneParent(1, parent));
    EXPECT_EQ(parent, 0);
    // The return value says whether the bone exists, not whether it has a parent: a root succeeds
    // and gives -1, while an index past the list fails.
    EXPECT_TRUE(data->GetBoneParent(0, parent));
    EXPECT_EQ(parent, -1);
    EXPECT_FALSE(data->GetBoneParent(2, parent));
    EXPECT_FALSE(data->GetBoneName(-1, name));
    EXPECT_EQ(data->GetBones()[0].position.y, 2 * 0.0254f);
}

TEST_F(PolyData, FindMeshesWholeOrPartial) {
    const PolyPtr data = Build(PlainModel(
        1, {StripObject("arm_L", 0, 1), StripObject("upperarm", 0, 1), StripObject("arm", 0, 1), StripObject("leg", 0, 1)}));
    ASSERT_TRUE(data.IsValid());
    const auto names = [](const std::vector<CPolyMesh*>& meshes) {
        // Collecting into a set compares the names found without fixing the order in which
        // FindMeshes returns them.
        std::set<std::string> out;
        for (const CPolyMesh* m : meshes) out.insert(m->name);
        return out;
    };
    EXPECT_EQ(names(data->FindMeshes("arm", true)), (std::set<std::string>{"arm_L", "upperarm", "arm"}));
    EXPECT_EQ(names(data->FindMeshes("arm", false)), (std::set<std::string>{"arm"}));
    EXPECT_EQ(data->FindMeshes("", false).size(), 4u);
}

TEST_F(PolyData, StatisticsText) {
    SPolObject wraps = StripObject("cape", 0, 2);
    wraps.uv1[0].v = -1.0f;  // v + 1 = 0: outside the open interval
    // The alpha object is first in the file but last in the text below, so the opaque mesh is
    // moved ahead of it. The 9 vertices are 3 for the single triangle and 6 for the two.
    const PolyPtr data = Build(PlainModel(1, {StripObject("body(alpha)", 0, 1), wraps}));
    ASSERT_TRUE(data.IsValid());
    EXPECT_EQ(data->GetStatisticsText(),
              Cp("頂点数 = 9\n法線数 = 9\nボーン数 = 0\n\nオブジェクト数 = 2\n"
                 "[  0] \"cape\" 統合(0)\n    Mat( 0,  0), Alpha(0), Sprite(0), UVWrap(1), 使用ボーン数 =   0, "
                 "ポリゴン数 =    2\n"
                 "[  1] \"body(alpha)\" 統合(0)\n    Mat( 0,  0), Alpha(1), Sprite(0), UVWrap(0), 使用ボーン数 =   0, "
                 "ポリゴン数 =    1\n"));
}

TEST_F(PolyData, AFailedReadBuildsNothing) {
    SPolModel model = PlainModel(1, {StripObject("body", 0, 2)});
    // Two triangles have six vertices, numbered 0 to 5, so 6 is the first index out of range. One
    // bad index refuses the whole model, not just its triangle.
    model.objects[0].triangles[1].vertices[2] = 6;
    EXPECT_FALSE(Build(model).IsValid());
    // The model is made anew, so the version is the one thing wrong with it in the second half.
    model = PlainModel(1, {StripObject("body", 0, 2)});
    model.version = 6;
    EXPECT_FALSE(Build(model).IsValid());
}

TEST_F(PolyData, AMeshWhoseMaterialIsMissingStillBuilds) {
    const PolyPtr data = Build(PlainModel(1, {StripObject("body", 3, 1)}));
    ASSERT_TRUE(data.IsValid());
    ASSERT_EQ(data->GetMeshes().size(), 1u);
    // The mesh keeps the index 3 from the file even though the model has one material.
    // FindMaterial answers it with null, so code going from a mesh to its material has to check
    // the result.
    EXPECT_EQ(data->GetMeshes()[0]->materialIndex, 3);
    EXPECT_FALSE(data->GetMeshes()[0]->sprite);
    EXPECT_EQ(data->FindMaterial(3, 0), nullptr);
}

TEST_F(PolyData, TheScriptTriangleImageBuildsWithoutAPath) {
    const std::vector<Vector3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const std::vector<Vector4> colours(3, Vector4{1, 1, 1, 1});
    const std::vector<uint8_t> image = varrowengine::MakeTrianglePolImage(positions, colours, true);
    // Building the string from iterators keeps the zero bytes of the binary image; a C string
    // would end at the first one.
    const PolyPtr data = BuildImage(std::string(image.begin(), image.end()), nullptr, false, "");
    ASSERT_TRUE(data.IsValid());
    // One call yields two meshes from the same positions, the first drawn and the second marked as
    // collision.
    ASSERT_EQ(data->GetMeshes().size(), 2u);
    EXPECT_EQ(data->GetMeshes()[0]->name, "mainmesh");
    EXPECT_FALSE(data->GetMeshes()[0]->collision);
    EXPECT_TRUE(data->GetMeshes()[1]->collision);
    // Back to model units within a float's rounding.
    EXPECT_NEAR(data->GetVertices()[1].position.x, 1.0f, 1e-6f);
}

// ---- materials and textures

class PolyMaterials : public scene3dtest::PolyFixture {
protected:
    // One object on material 0 of the model.
    static SPolModel Textured(std::vector<scene3dtools::SPolTexture> textures) {
        SPolModel model = PlainModel(1, {StripObject("body", 0, 2)});
        model.materials[0].textures = std::move(textures);
        return model;
    }
};

TEST_F(PolyMaterials, TexturesComeFromTheModelsFolderInTheArchiveOrLooseFolder) {
    AddEntry("chara\\hero\\skin.png.qnt", QntPicture(Solid(4, 4, 1, 2, 3, 255)));
    AddEntry("chara\\hero\\other.png.qnt", QntPicture(Solid(8, 8, 1, 2, 3, 255)));
    // Both pictures have kind 1, but the scale of 2 and 3 comes from the first and the 5 and 5 of
    // the second are ignored.
    const PolyPtr data = Build(Textured({{"skin.png", 1, 2.0f, 3.0f}, {"other.png", 1, 5.0f, 5.0f}, {"", 7}}));
    ASSERT_TRUE(data.IsValid());
    const CPolyMaterial* material = data->FindMaterial(0, 0);
    ASSERT_NE(material, nullptr);
    // The first colour entry counts; the empty name never reaches the material.
    ASSERT_EQ(material->GetColourTextures().GetCount(), 1u);
    // The name is the model's folder plus the name in the material, without the ".qnt" the archive
    // entry carries.
    EXPECT_EQ(material->GetColourTextures().GetFrame(0)->GetName(), "chara\\hero\\skin.png");
    // Both named entries stay listed, including the second colour picture that was not taken up as
    // a colour texture.
    EXPECT_EQ(material->GetTextureEntries().size(), 2u);
    float su = 0, sv = 0;
    material->GetTextureScale(su, sv);
    EXPECT_EQ(su, 2.0f);
    EXPECT_EQ(sv, 3.0f);
    EXPECT_EQ(material->GetLightMap(), nullptr);
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(PolyMaterials, LightAndNormalMapsFromLooseFiles) {
    // A kind-11 entry without a normal map loads nothing.
    WriteLoose("chara/hero/skin.png", PngPicture(Solid(4, 4, 1, 2, 3, 255)));
    WriteLoose("chara/hero/light.png", PngPicture(Solid(4, 4, 9, 9, 9, 255)));
    WriteLoose("chara/hero/bump.png", PngPicture(Solid(4, 4, 128, 128, 255, 255)));
    WriteLoose("chara/hero/bumpa.png", PngPicture(Solid(4, 4, 7, 7, 7, 255)));
    OpenStore(true);
    // The kind decides where a picture goes: 1 is a colour texture, 7 the light map, 8 the normal
    // map, and 11 is a companion to the normal map that does nothing without one.
    SPolModel model = Textured({{"skin.png", 1}, {"light.png", 7}, {"bump.png", 8}, {"bumpa.png", 11}});
    model.materials.push_back({"lonealpha", 0, {{"bumpa.png", 11}}, {}, {}, {}});
    const PolyPtr loose = Build(model);
    ASSERT_TRUE(loose.IsValid());
    const CPolyMaterial* m = loose->FindMaterial(0, 0);
    ASSERT_NE(m->GetLightMap(), nullptr);
    EXPECT_EQ(m->GetLightMap()->GetName(), "chara\\hero\\light.png");
    ASSERT_NE(m->GetNormalMap(), nullptr);
    EXPECT_TRUE(loose->AnyNormalMap());
    const CPolyMaterial* lone = loose->FindMaterial(1, 0);
    EXPECT_EQ(lone->GetNormalMap(), nullptr);
    EXPECT_EQ(lone->GetColourTextures().GetCount(), 0u);
    // A normal map asks for tangents, one per pooled vertex.
    EXPECT_EQ(loose->GetTangents().size(), loose->GetVertices().size());
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(PolyMaterials, ATextureThatCannotBeLoadedFailsTheModelWithItsMessage) {
    WriteLoose("chara/hero/skin.png", PngPicture(Solid(4, 4, 1, 2, 3, 255)));
    // One texture that fails is enough to refuse the model, and the wording tells which use it
    // had. When a normal map has a kind-11 companion the notice names both files, although
    // skin.png itself exists.
    struct Case {
        std::vector<scene3dtools::SPolTexture> textures;
        const char* notice;
    } cases[] = {
        {{{"gone.png", 1}}, "テクスチャ【 chara\\hero\\gone.png 】\n读取失败"},
        {{{"skin.png", 1}, {"gone.png", 7}}, "ライト地图テクスチャ【 chara\\hero\\gone.png 】\n读取失败"},
        {{{"gone.png", 8}}, "法線テクスチャ【 chara\\hero\\gone.png 】\n读取失败"},
        {{{"gone.png", 8}, {"skin.png", 11}},
         "法線テクスチャ【 chara\\hero\\gone.png / chara\\hero\\skin.png 】\n读取失败"},
        // Names reach loose files only through the index of the 3D folder:
        // one that climbs out of it names nothing.
        {{{"..\\..\\outside.png", 7}}, "ライト地图テクスチャ【 chara\\hero\\..\\..\\outside.png 】\n读取失败"},
    };
    // Places a picture where two steps up from chara\hero lead. The expected failure then comes
    // from how the name is looked up and not from a missing file.
    WriteLoose("outside.png", PngPicture(Solid(4, 4, 1, 2, 3, 255)));
    dir.WriteFile("DebugData/01_First/outside.png", PngPicture(Solid(4, 4, 1, 2, 3, 255)));
    OpenStore(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        EXPECT_FALSE(Build(Textured(c.textures)).IsValid());
        EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp(c.notice)});
    }
}

TEST_F(PolyMaterials, LookupsFallBackToTheFirstChild) {
    SPolModel model = PlainModel(2, {StripObject("body", 0, 1)});
    model.materials[0].children = {{"c0", 0, {}, {}, {}, {}}, {"c1(sprite)", 0, {}, {}, {}, {}}};
    const PolyPtr data = Build(model);
    ASSERT_TRUE(data.IsValid());
    const CPolyMaterial* parent = data->GetMaterials().at(0).get();
    const CPolyMaterial* c0 = parent->GetChildren()[0].get();
    const CPolyMaterial* c1 = parent->GetChildren()[1].get();
    // An index past the last child and a negative one both lead to child 0. ResolveSubMaterial
    // applies the same rule to the index, and the two have to agree.
    EXPECT_EQ(data->FindMaterial(0, 5), c0);
    EXPECT_EQ(data->FindMaterial(0, -1), c0);
    EXPECT_EQ(data->FindMaterial(0, 1), c1);
    EXPECT_TRUE(c1->IsSprite());
    EXPECT_EQ(data->ResolveSubMaterial(0, 5), 0);
    EXPECT_EQ(data->ResolveSubMaterial(0, 1), 1);
    // Without children: the material itself, the index left alone.
    const CPolyMaterial* plain = data->GetMaterials().at(1).get();
    EXPECT_EQ(data->FindMaterial(1, 5), plain);
    EXPECT_EQ(data->ResolveSubMaterial(1, 5), 5);
    // An unknown material gives null here, but ResolveSubMaterial returns the index unchanged, so
    // its result alone does not tell that the material exists.
    EXPECT_EQ(data->FindMaterial(9, 0), nullptr);
    EXPECT_EQ(data->ResolveSubMaterial(9, 5), 5);
    // A removed child leaves an empty entry that the lookups skip.
    EXPECT_TRUE(data->RemoveMaterial(c1));
    // The children keep their positions after a removal. Index 1 now finds an empty entry and
    // falls back to child 0, while the index of any later child would not shift.
    EXPECT_EQ(data->FindMaterial(0, 1), c0);
    EXPECT_EQ(data->ResolveSubMaterial(0, 1), 0);
    EXPECT_TRUE(data->RemoveMaterial(plain));
    // At the top level the key itself goes, unlike a removed child, whose place stays. A second
    // removal of the same material then reports false.
    EXPECT_EQ(data->GetMaterials().count(1), 0u);
    EXPECT_FALSE(data->RemoveMaterial(plain));
    // A taken key keeps its material.
    EXPECT_FALSE(data->InsertMaterial(0, std::make_unique<CPolyMaterial>(
                                             "late", 0, std::vector<CPolyMaterial::STextureEntry>())));
    EXPECT_EQ(data->GetMaterials().at(0).get(), parent);
}

// The n-th material in key order answers as a walk of the map from its
// first key, after removals and inserts that leave gaps in the keys.
TEST_F(PolyMaterials, TheNthMaterialInKeyOrderIsTheOneAWalkOfTheMapMeets) {
    const PolyPtr data = Build(PlainModel(5, {StripObject("body", 0, 1)}));
    ASSERT_TRUE(data.IsValid());
    // An ASSERT that fails in here leaves the lambda and not the test, so the later steps still
    // run; the trace tells which step failed.
    const auto expectWalkOrder = [&data](const char* when) {
        SCOPED_TRACE(when);
        size_t n = 0;
        for (const auto& [key, material] : data->GetMaterials()) {
            const CPolyMaterial* found = nullptr;
            ASSERT_TRUE(data->MaterialInKeyOrder(n, found)) << n;
            EXPECT_EQ(found, material.get()) << n;
            ++n;
        }
        // After the walk n equals the number of materials, the first position past the end, which
        // has to be refused.
        const CPolyMaterial* past = nullptr;
        EXPECT_FALSE(data->MaterialInKeyOrder(n, past));
    };
    expectWalkOrder("as built");
    // Leaves the keys 0, 2, 3 and 4, so from position 1 on the position and the key differ.
    EXPECT_TRUE(data->RemoveMaterial(data->GetMaterials().at(1).get()));
    expectWalkOrder("after a removal");
    EXPECT_TRUE(data->InsertMaterial(
        9, std::make_unique<CPolyMaterial>("late", 0, std::vector<CPolyMaterial::STextureEntry>())));
    EXPECT_TRUE(data->InsertMaterial(
        1, std::make_unique<CPolyMaterial>("back", 0, std::vector<CPolyMaterial::STextureEntry>())));
    expectWalkOrder("after inserts");
    // Of the keys 0, 1, 2, 3, 4 and 9 this leaves 1 to 4, so position 0 now has to answer with key
    // 1.
    data->RemoveMaterials({data->GetMaterials().at(0).get(), data->GetMaterials().at(9).get()});
    expectWalkOrder("after removing a set");
}

TEST_F(PolyMaterials, TheDumpAndTheTextureMemory) {
    AddEntry("chara\\hero\\skin.png.qnt", QntPicture(Solid(256, 256, 1, 2, 3, 255)));
    AddEntry("chara\\hero\\small.png.qnt", QntPicture(Solid(4, 2, 1, 2, 3, 255), false));
    SPolModel model = PlainModel(3, {StripObject("body", 0, 1)});
    model.materials[0] = {"body", 0, {{"skin.png", 1}}, {{"belt", 0, {}, {}, {}, {}}}, {}, {}};
    // Uses skin.png a second time. It counts once, as 256 × 256 × 4 bytes and half as much again,
    // 393,216; small.png adds 4 × 2 × 4 × 1.5 = 48.
    model.materials[1].textures = {{"skin.png", 1}};
    model.materials[2].textures = {{"small.png", 1}};
    const PolyPtr data = Build(model);
    ASSERT_TRUE(data.IsValid());
    // Stands for a texture slot with nothing in it: its four lines are still written, but blank.
    // Each material prints three slots, so a reader can count lines; a child's name is preceded by
    // ">".
    const std::string empty = "\n\n\n\n";
    EXPECT_EQ(data->GetMaterialsText(), "body\n256\n256\n1\nskin.png\n" + empty + empty + ">belt\n" + empty + empty +
                                            empty + "material1\n256\n256\n1\nskin.png\n" + empty + empty +
                                            "material2\n4\n2\n0\nsmall.png\n" + empty + empty);
    // The shared texture counts once.
    EXPECT_EQ(data->GetTextureMemory(), 393216 + 48);
}

TEST_F(PolyMaterials, TangentsFallBackToTheXAxis) {
    WriteLoose("chara/hero/bump.png", PngPicture(Solid(4, 4, 128, 128, 255, 255)));
    OpenStore(true);
    // Face 0 has v growing along -x: the tangent is +x. Face 1 has one v
    // at every corner: no contribution, so (1, 0, 0). Vertex 6 is in no face.
    SPolObject o = MeshObject("body", 0,
                              {{0, 0, 0, 0.5f, -0.5f}, {0, 0, 10, 0.5f, -0.25f}, {10, 0, 0, 0.5f, -0.5f},
                               {0, 5, 0, 0.5f, -0.5f}, {10, 5, 0, 0.5f, -0.5f}, {0, 5, 10, 0.5f, -0.5f},
                               {3, 3, 3, 0.5f, -0.5f}},
                              {{0, 1, 2}, {3, 4, 5}});
    SPolModel model = PlainModel(1, {o});
    model.materials[0].textures = {{"bump.png", 8}};
    const PolyPtr data = Build(model);
    ASSERT_TRUE(data.IsValid());
    const auto& t = data->GetTangents();
    // Tangents go by pooled vertex, so vertex 6 has one as well although no face uses it.
    ASSERT_EQ(t.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(t[i].x, 1.0f, 1e-6f);
        EXPECT_NEAR(t[i].y, 0.0f, 1e-6f);
        EXPECT_NEAR(t[i].z, 0.0f, 1e-6f);
    }
    // The fallback is the exact constant (1, 0, 0) and can be compared without a tolerance, while
    // the tangents of face 0 are computed and are checked only to within 1e-6.
    EXPECT_EQ(t[3].x, 1.0f);
    EXPECT_EQ(t[6].x, 1.0f);
}

}  // namespace polydatatest

}  // namespace
