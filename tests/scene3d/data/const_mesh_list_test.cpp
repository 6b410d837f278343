// Constant mesh lists built from poly data of our POL writer: merged
// corners and the index width, parts and their first indexes, palettes and
// the bytes of the 88-byte vertices, and the bindings a build needs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/mesh_binding_double.h"
#include "scene3d/data/poly_fixture.h"

namespace scene3dtest {
namespace {

using varrowengine::CConstMeshList;
using MeshListPtr = common::CInterfacePtr<CConstMeshList>;

struct SVertexBytes {
    float position[3], normal[3], tangent[3];
    uint32_t colour, blend;
    float uv1[2], uv2[2], uv3[2];
    uint8_t bones[4];
    float weights[4];
};
static_assert(sizeof(SVertexBytes) == CConstMeshList::kVertexBytes);

std::vector<SVertexBytes> Vertices(const std::vector<uint8_t>& bytes) {
    std::vector<SVertexBytes> out(bytes.size() / sizeof(SVertexBytes));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(SVertexBytes));
    return out;
}

class ConstMeshList : public PolyFixture {
protected:
    MeshListPtr Make(const PolyPtr& model, bool skinned = false, int32_t option = 0) {
        MeshListPtr list(new CConstMeshList("", nullptr));
        return list->Build(*model.Get(), skinned, option, &factory) ? list : MeshListPtr();
    }

    CBindingFactoryDouble factory;
};

TEST_F(ConstMeshList, SixteenBitIndexesUpTo65535Vertices) {
    for (const int32_t vertices : {65535, 65536}) {
        SCOPED_TRACE(vertices);
        scene3dtools::SLargePolModelOptions options;
        options.vertices = vertices;
        // Triangle i runs through vertices 2i to 2i + 2: every vertex once.
        options.triangles = vertices / 2;
        options.bones = 0;
        options.materials = 1;
        const PolyPtr model = Build(scene3dtools::MakeLargePolModel(options));
        ASSERT_TRUE(model.IsValid());
        const MeshListPtr list = Make(model);
        ASSERT_TRUE(list.IsValid());
        EXPECT_EQ(list->GetVertexTable().size(), static_cast<size_t>(vertices));
        EXPECT_EQ(list->UsesShortIndexes(), vertices == 65535);
        EXPECT_EQ(list->MakeIndexData().size(), static_cast<size_t>(3 * options.triangles));
    }
}

TEST_F(ConstMeshList, EqualCornersShareAVertexAndAnyComparedFieldSplitsIt) {
    // Two triangles over the edge 1-2; vertex 2's UV set 2 entry of the
    // second triangle differs when asked.
    for (const bool splitUV2 : {false, true}) {
        SCOPED_TRACE(splitUV2);
        scene3dtools::SPolObject o = MeshObject("quad", 0, {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}, {10, 0, 10}},
                                                {{0, 1, 2}, {2, 1, 3}});
        o.uv2 = {{0.1f, 0.1f}, {0.2f, 0.2f}, {0.3f, 0.3f}, {0.4f, 0.4f}, {0.9f, 0.9f}};
        for (auto& t : o.triangles)
            for (int k = 0; k < 3; ++k) t.uv2[k] = t.vertices[k];
        if (splitUV2) o.triangles[1].uv2[0] = 4;
        const PolyPtr model = Build(PlainModel(1, {o}));
        ASSERT_TRUE(model.IsValid());
        const MeshListPtr list = Make(model);
        ASSERT_TRUE(list.IsValid());
        EXPECT_EQ(list->GetVertexTable().size(), splitUV2 ? 5u : 4u);
        const auto vertices = Vertices(list->MakeVertexData(*model.Get(), false, false));
        ASSERT_EQ(vertices.size(), list->GetVertexTable().size());
        // No mesh has UV set 3: opaque blend colour, no third UVs.
        for (const auto& v : vertices) {
            EXPECT_EQ(v.blend, 0xFFFFFFFFu);
            EXPECT_EQ(v.uv3[0], 0.0f);
            EXPECT_EQ(v.uv3[1], 0.0f);
            EXPECT_EQ(v.weights[0], 1.0f);
            EXPECT_EQ(v.weights[1] + v.weights[2] + v.weights[3], 0.0f);
        }
        const auto& part = *list->GetParts()[0];
        EXPECT_EQ(part.GetMinimumVertex(), 0);
        EXPECT_EQ(part.GetVertexCount(), static_cast<int32_t>(vertices.size()));
    }
}

TEST_F(ConstMeshList, PartsFollowTheMeshesAndStartWhereThePreviousEnded) {
    const PolyPtr model = Build(PlainModel(4, {StripObject("a", 0, 2), StripObject("empty", 1, 0),
                                               StripObject("b", 2, 1), StripObject("c", 3, 4)}));
    ASSERT_TRUE(model.IsValid());
    const MeshListPtr list = Make(model, false, 7);
    ASSERT_TRUE(list.IsValid());
    std::vector<std::string> names;
    std::vector<int32_t> firsts, triangles;
    for (const auto& part : list->GetParts()) {
        names.push_back(part->GetName());
        firsts.push_back(part->GetFirstIndex());
        triangles.push_back(part->GetTriangleCount());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(firsts, (std::vector<int32_t>{0, 6, 9}));
    EXPECT_EQ(triangles, (std::vector<int32_t>{2, 1, 4}));
    // One binding per material, each made with the build's option.
    EXPECT_EQ(list->GetBindings().size(), 4u);
    for (const auto& [index, binding] : list->GetBindings())
        EXPECT_EQ(static_cast<CBindingDouble&>(*binding).option, 7);
    // The third part's vertices lie after the first two parts'.
    const auto& c = *list->GetParts()[2];
    EXPECT_EQ(c.GetMinimumVertex(), 9);
    EXPECT_EQ(c.GetVertexCount(), 12);
    const std::vector<uint32_t> indexes = list->MakeIndexData();
    ASSERT_EQ(indexes.size(), 21u);
    EXPECT_EQ(indexes[9], 9u);
}

TEST_F(ConstMeshList, PalettesMapTheMeshBonesToSlotsInTheVertexBytes) {
    scene3dtools::SPolObject o = MeshObject("body", 0, {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}, {{0, 1, 2}});
    o.vertices[0].weights = {{3, 1.0f}};
    o.vertices[1].weights = {{7, 0.25f}, {12, 0.75f}};
    o.vertices[2].weights = {{12, 1.0f}};
    o.uv3 = {{0.5f, 0.25f}};
    o.blends = {0x40};
    scene3dtools::SPolModel m = PlainModel(1, {o});
    for (int32_t b = 0; b < 13; ++b) m.bones.push_back({"b" + std::to_string(b), b, -1, 0, 0, 0, 1, 0, 0, 0});
    const PolyPtr model = Build(m);
    ASSERT_TRUE(model.IsValid());
    const MeshListPtr list = Make(model, true);
    ASSERT_TRUE(list.IsValid());
    EXPECT_TRUE(list->IsSkinned());
    const auto& part = *list->GetParts()[0];
    EXPECT_EQ(part.GetPalette().GetIndexes(), (std::vector<int32_t>{3, 7, 12}));
    EXPECT_EQ(part.GetPalette().GetAt(2), 12);
    EXPECT_EQ(part.GetPalette().GetAt(-1), 0);
    EXPECT_EQ(part.GetPalette().GetAt(3), 0);
    EXPECT_NE(part.GetSecondaryBinding(), nullptr);
    const auto vertices = Vertices(list->MakeVertexData(*model.Get(), false, true));
    ASSERT_EQ(vertices.size(), 3u);
    for (const auto& v : vertices) {
        // A mesh with UV set 3: the blend byte in the top byte.
        EXPECT_EQ(v.blend, 0x40000000u);
        EXPECT_EQ(v.uv3[0], 0.5f);
        if (v.position[0] == 0.0f && v.position[2] == 0.0f) {
            EXPECT_EQ(v.bones[0], 0);
        } else if (v.weights[0] == 1.0f) {
            // Weighted to bone 12 alone.
            EXPECT_EQ(v.bones[0], 2);
            EXPECT_EQ(v.weights[1], 0.0f);
        } else {
            // The reader orders weights as it does; the slots follow them.
            EXPECT_EQ(v.bones[0] + v.bones[1], 3);
            EXPECT_EQ(v.weights[0] + v.weights[1], 1.0f);
        }
    }
    // Not skinned: no palette, no slots, weights (1, 0, 0, 0).
    const MeshListPtr plain = Make(model, false);
    ASSERT_TRUE(plain.IsValid());
    EXPECT_EQ(plain->GetParts()[0]->GetPalette().GetCount(), 0);
    for (const auto& v : Vertices(plain->MakeVertexData(*model.Get(), false, false))) {
        EXPECT_EQ(v.bones[0] | v.bones[1] | v.bones[2] | v.bones[3], 0);
        EXPECT_EQ(v.weights[0], 1.0f);
    }
}

TEST_F(ConstMeshList, AMeshWithoutABindingFailsWithItsMessage) {
    scene3dtools::SPolModel m = PlainModel(2, {StripObject("fine", 0, 1), StripObject("orphan", 1, 1)});
    m.materials[1].name = "unbound";
    const PolyPtr model = Build(m);
    ASSERT_TRUE(model.IsValid());
    TakeNotices();
    EXPECT_FALSE(Make(model).IsValid());
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("メッシュ【 orphan 】にマテリアルが存在しません")});
    // No factory: no binding can be made, and that fails quietly.
    MeshListPtr list(new CConstMeshList("", nullptr));
    EXPECT_FALSE(list->Build(*model.Get(), false, 0, nullptr));
    EXPECT_TRUE(TakeNotices().empty());
    // An empty vertex table makes no buffer and succeeds.
    EXPECT_TRUE(list->BuildVertexBuffer(*model.Get(), false, false, nullptr));
    EXPECT_TRUE(list->BuildIndexBuffer(nullptr));
    EXPECT_FALSE(list->IsReady());
}

}  // namespace
}  // namespace scene3dtest
