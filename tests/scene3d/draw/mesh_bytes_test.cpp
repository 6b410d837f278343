// The buffer bytes a drawable's build makes ahead on a loading thread, and
// the main thread then only hands to the device, against the bytes a buffer
// build makes itself: equal for every kind of model (static and skinned,
// UV sets 2 and 3 with colours and blends, a normal map's tangents, weights
// past four, 32-bit indexes).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "recording_engine.h"
#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/poly_fixture.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/draw/mesh_binding.h"
#include "scene3d/draw/motion_object.h"
#include "scene3d/draw/poly_object.h"
#include "scene3d/render/surface_texture.h"

namespace scene3dtest {
namespace {

using varrowengine::CConstMeshList;
using scene3dtools::SPolModel;
using scene3dtools::SPolObject;

// Bones 10 to 15 in a chain.
void AddChainOfBones(SPolModel& m) {
    for (int32_t b = 0; b < 6; ++b)
        m.bones.push_back({"b" + std::to_string(b), 10 + b, b == 0 ? -1 : 9 + b, 0, 0, 0, 1, 0, 0, 0});
}

SPolModel BytesPlainStrips() { return PlainModel(2, {StripObject("a", 0, 3), StripObject("b", 1, 2)}); }

// UV sets 2 and 3, vertex colours and blends on one object, none on another.
SPolModel BytesExtraSets() {
    SPolObject o = MeshObject("quad", 0, {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}, {10, 0, 10}}, {{0, 1, 2}, {2, 1, 3}});
    o.uv2 = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
    o.uv3 = {{0.25f, 0.5f}, {0.75f, 1.0f}};
    o.colours = {0xFF102030u, 0x80405060u};
    o.blends = {0x40, 0xC0};
    for (auto& t : o.triangles)
        for (int k = 0; k < 3; ++k) {
            t.uv2[k] = t.vertices[k];
            t.uv3[k] = k % 2;
            t.colours[k] = (k + t.vertices[0]) % 2;
            t.blends[k] = k == 2 ? 1 : 0;
        }
    SPolModel m = PlainModel(2, {o, StripObject("plain", 1, 2)});
    // UV set 3 draws with the material's two layers.
    m.materials[0].children = {scene3dtools::SPolMaterial{"layer0"}, scene3dtools::SPolMaterial{"layer1"}};
    return m;
}

SPolModel BytesNormalMapped() {
    SPolModel m = PlainModel(1, {StripObject("body", 0, 3)});
    m.materials[0].textures = {{"bump.png", 8}};
    return m;
}

// One, two and four weights (all a vertex may have).
SPolModel BytesSkinned() {
    SPolModel m = BytesExtraSets();
    AddChainOfBones(m);
    auto& v = m.objects[0].vertices;
    v[0].weights = {{10, 1.0f}};
    v[1].weights = {{11, 0.25f}, {13, 0.75f}};
    v[2].weights = {{10, 0.1f}, {11, 0.2f}, {12, 0.3f}, {14, 0.4f}};
    v[3].weights = {{13, 1.0f}};
    for (auto& w : m.objects[1].vertices) w.weights = {{15, 1.0f}};
    return m;
}

// 70,000 vertices, each used once: 32-bit indexes.
SPolModel BytesWide() {
    scene3dtools::SLargePolModelOptions options;
    options.vertices = 70000;
    options.triangles = 35000;
    options.bones = 0;
    options.materials = 2;
    return scene3dtools::MakeLargePolModel(options);
}

SPolModel BytesWideSkinned() {
    scene3dtools::SLargePolModelOptions options;
    options.vertices = 70000;
    options.triangles = 35000;
    options.bones = 8;
    options.materials = 2;
    return scene3dtools::MakeLargePolModel(options);
}

struct SMeshBytesCase {
    const char* name;
    SPolModel (*model)();
    bool skinned;
    bool tangents;
    bool wideIndexes;
};

const SMeshBytesCase kMeshBytesCases[] = {
    {"static strips", BytesPlainStrips, false, false, false},
    {"static UV sets 2 and 3, colours, blends", BytesExtraSets, false, false, false},
    {"static with a normal map", BytesNormalMapped, false, true, false},
    {"skinned, one to four weights", BytesSkinned, true, false, false},
    {"skinned with a normal map", BytesNormalMapped, true, true, false},
    {"static, 32-bit indexes", BytesWide, false, false, true},
    {"skinned, 32-bit indexes", BytesWideSkinned, true, false, true},
};

class MeshBytes : public PolyFixture {
protected:
    void SetUp() override {
        PolyFixture::SetUp();
        WriteLoose("chara/hero/bump.png", PngPicture(Solid(4, 4, 128, 128, 255, 255)));
        OpenStore(true);
        manager->SetMeshBindingFactory(&factory);
    }

    varrowengine::CSurfaceTextureCache surfaces;
    varrowengine::CMeshBindingFactory factory{surfaces};
};

TEST_F(MeshBytes, BytesMadeAheadOnALoadingThreadEqualThoseMadeAtTheBufferBuild) {
    for (const SMeshBytesCase& c : kMeshBytesCases) {
        SCOPED_TRACE(c.name);
        const PolyPtr model = Build(c.model());
        ASSERT_TRUE(model.IsValid()) << ::testing::PrintToString(TakeNotices());

        // Ahead: the drawable built on a thread of its own, as the 3D worker
        // builds it; the buffers then on this (the main) thread.
        varrowengine::CPolyObject poly;
        varrowengine::CMotionObject motion;
        bool built = false;
        std::thread loader([&] {
            built = c.skinned ? motion.Build(model.Get(), false, false, *manager, 0)
                              : poly.Build(model.Get(), *manager, 0);
        });
        loader.join();
        ASSERT_TRUE(built);
        CConstMeshList& ahead = c.skinned ? *motion.GetConstMeshList() : *poly.GetConstMeshList();
        EXPECT_TRUE(ahead.HasBufferData());
        CRecordingEngine aheadEngine;
        ASSERT_TRUE(c.skinned ? motion.BuildBuffers(&aheadEngine) : poly.BuildBuffers(&aheadEngine));
        // Handed over, and nothing is kept beside the device's buffers.
        EXPECT_FALSE(ahead.HasBufferData());
        EXPECT_TRUE(ahead.AreBuffersBuilt());

        // At the buffer build: a list of the same model with nothing made ahead.
        common::CInterfacePtr<CConstMeshList> spot(new CConstMeshList("", nullptr));
        ASSERT_TRUE(spot->Build(*model.Get(), c.skinned, 0, &factory));
        EXPECT_FALSE(spot->HasBufferData());
        EXPECT_EQ(varrowengine::AnyNormalMap(*spot.Get()), c.tangents);
        CRecordingEngine spotEngine;
        ASSERT_TRUE(spot->BuildVertexBuffer(*model.Get(), c.tangents, c.skinned, &spotEngine));
        ASSERT_TRUE(spot->BuildIndexBuffer(&spotEngine));

        ASSERT_EQ(aheadEngine.vertexUploads.size(), 1u);
        ASSERT_EQ(spotEngine.vertexUploads.size(), 1u);
        const std::vector<uint8_t>& vertices = aheadEngine.vertexUploads[0];
        EXPECT_EQ(vertices.size(), spot->GetVertexTable().size() * CConstMeshList::kVertexBytes);
        // Compared whole, not byte by byte: a mismatch in a large model would
        // print megabytes.
        EXPECT_TRUE(vertices == spotEngine.vertexUploads[0]);
        ASSERT_EQ(aheadEngine.indexUploads.size(), 1u);
        ASSERT_EQ(spotEngine.indexUploads.size(), 1u);
        EXPECT_EQ(aheadEngine.indexUploads[0].is32Bit, c.wideIndexes);
        EXPECT_EQ(spotEngine.indexUploads[0].is32Bit, c.wideIndexes);
        EXPECT_TRUE(aheadEngine.indexUploads[0].bytes == spotEngine.indexUploads[0].bytes);
        EXPECT_EQ(aheadEngine.indexUploads[0].bytes.size(),
                  spot->MakeIndexData().size() * (c.wideIndexes ? 4u : 2u));
    }
}

TEST_F(MeshBytes, BytesMadeWithOtherSwitchesAreMadeAgainAtTheBufferBuild) {
    const PolyPtr model = Build(BytesNormalMapped());
    ASSERT_TRUE(model.IsValid());
    for (const bool aheadTangents : {false, true}) {
        SCOPED_TRACE(aheadTangents);
        common::CInterfacePtr<CConstMeshList> list(new CConstMeshList("", nullptr));
        ASSERT_TRUE(list->Build(*model.Get(), false, 0, &factory));
        list->MakeBufferData(*model.Get(), aheadTangents, false);
        EXPECT_TRUE(list->HasBufferData());
        CRecordingEngine engine;
        ASSERT_TRUE(list->BuildVertexBuffer(*model.Get(), true, false, &engine));
        ASSERT_EQ(engine.vertexUploads.size(), 1u);
        EXPECT_TRUE(engine.vertexUploads[0] == list->MakeVertexData(*model.Get(), true, false));
        // Once built, nothing more is made ahead.
        list->SetBuffersBuilt(true);
        list->MakeBufferData(*model.Get(), true, false);
        EXPECT_FALSE(list->HasBufferData());
    }
}

}  // namespace
}  // namespace scene3dtest
