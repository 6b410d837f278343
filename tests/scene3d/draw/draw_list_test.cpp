// The frame's draw list over recorded draws: batching equal meshes, the
// order of the singles, the passes' walk; and the geometry routines the 3D
// code shares: the view frustum (perspective and orthographic), points in
// triangles, triangle tangents, vertex welding and the vertex writer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "recording_engine.h"
#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/poly_fixture.h"
#include "scene3d/draw/camera.h"
#include "scene3d/draw/draw_list.h"
#include "scene3d/draw/mesh_binding.h"
#include "scene3d/render/shader_set.h"
#include "scene3d/render/surface_texture.h"
#include "scene3d/scene/scene_settings.h"

namespace scene3dtest {
namespace {

using varrowengine::CDrawList;
using varrowengine::CMesh;
using varrowengine::CMeshSet;
using varrowengine::IDrawInstance;

// A drawable that answers what it is told and logs its draws.
class CDrawableDouble final : public IDrawInstance {
public:
    // The log is borrowed and must outlive the drawable. Several drawables share one, so that it
    // records the order of calls across all of them.
    CDrawableDouble(std::string drawableName, bool isTranslucent, float drawDepth, uint32_t key0, uint32_t key1,
                    std::vector<std::string>* drawLog)
        : name(std::move(drawableName)), translucent(isTranslucent), depth(drawDepth), keys{key0, key1},
          log(drawLog) {}
    bool Draw(int32_t pass, varrowengine::CRenderContext&, IGraphEngine*) override {
        // Logged before the result is returned, so a draw that fails still leaves its entry.
        log->push_back(name + ":" + std::to_string(pass));
        return !fail;
    }
    bool DrawShadow(varrowengine::CShadowMap&, IGraphEngine*) override {
        log->push_back(name + ":shadow");
        return !fail;
    }
    bool IsTranslucent() const override { return translucent; }
    float GetDepth() const override { return depth; }
    // Takes 0 or 1, unchecked.
    uint32_t GetSortKey(int32_t key) const override { return keys[key]; }
    bool HasBoundingSphere() const override { return false; }
    const varrowengine::CSphereVolume* GetBoundingSphere() const override {
        return varrowengine::EmptySphereVolume();
    }
    std::string name;
    bool translucent;
    float depth;
    uint32_t keys[2];
    std::vector<std::string>* log;
    // Set by a test to make this drawable's draws report failure partway through a walk.
    bool fail = false;
};

TEST(DrawOrder, OpaqueFirstByKeysThenTranslucentFarToNear) {
    std::vector<std::string> log;
    CDrawableDouble near("near", true, 5.0f, 0, 0, &log), far("far", true, 9.0f, 0, 0, &log),
        keyed("keyed", false, 0.0f, 7, 3, &log), plain("plain", false, 0.0f, 0, 1, &log),
        lightA("lightA", false, 0.0f, 2, 9, &log), lightB("lightB", false, 0.0f, 4, 0, &log),
        second("second", false, 0.0f, 0, 2, &log);
    CDrawList list;
    list.singles = {&near, &keyed, &far, &second, &plain};
    // keyed has a light map of 7, but the other opaque drawables in the list have 0, so the second
    // keys 1, 2 and 3 decide: plain, second, keyed. The translucent ones follow by falling depth,
    // 9 before 5.
    list.OrderSingles();
    std::vector<std::string> order;
    for (IDrawInstance* d : list.singles) order.push_back(static_cast<CDrawableDouble*>(d)->name);
    EXPECT_EQ(order, (std::vector<std::string>{"plain", "second", "keyed", "far", "near"}));
    // First keys 7 and 0 fall back to the second keys; two light maps
    // decide alone.
    EXPECT_TRUE(varrowengine::DrawOrderLess(&plain, &keyed));
    EXPECT_FALSE(varrowengine::DrawOrderLess(&keyed, &plain));
    // Light maps 2 and 4 settle this pair, although the second keys, 9 and 0, would put lightB
    // first.
    EXPECT_TRUE(varrowengine::DrawOrderLess(&lightA, &lightB));
    EXPECT_FALSE(varrowengine::DrawOrderLess(&lightB, &lightA));
    EXPECT_TRUE(varrowengine::DrawOrderLess(&lightB, &far));
    EXPECT_FALSE(varrowengine::DrawOrderLess(&near, &lightB));
    // A drawable must not come before itself, which the standard sorts require of a comparator.
    EXPECT_FALSE(varrowengine::DrawOrderLess(&near, &near));

    // The walk stops at the first failure.
    varrowengine::CRenderContext context;
    second.fail = true;
    // The pass number reaches each draw as given. keyed, far and near come after the failure and
    // so leave no entry. The null engine does no harm because these drawables ignore it.
    EXPECT_FALSE(list.DrawPass(4, context, nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"plain:4", "second:4"}));
}

class DrawListBatches : public PolyFixture {
protected:
    void SetUp() override {
        PolyFixture::SetUp();
        factory = std::make_unique<varrowengine::CMeshBindingFactory>(surfaces);
        // A fatal failure in SetUp keeps the test body from running, so the tests can count on the
        // shader set.
        ASSERT_TRUE(context.CreateShaderSet(&engine));
        context.levels.shaderLevel = 2;
    }
    void TearDown() override {
        // The mesh sets were built from the states, the mesh list and the model, so they go before
        // any of those. The context is released while the engine still exists.
        sets.clear();
        states.clear();
        list.Reset();
        model.Reset();
        context.Release();
        PolyFixture::TearDown();
    }
    // The asserts return from this helper alone, not from the test that called it, so callers must
    // check HasFatalFailure before they use the model or the list.
    void MakeModel(std::vector<scene3dtools::SPolObject> objects, int32_t materials) {
        model = Build(PlainModel(materials, std::move(objects)));
        ASSERT_TRUE(model.IsValid());
        list = common::CInterfacePtr<varrowengine::CConstMeshList>(new varrowengine::CConstMeshList("", nullptr));
        // The list is filled from the model first; the buffers are then made from its contents.
        ASSERT_TRUE(list->Build(*model.Get(), false, 0, factory.get()));
        ASSERT_TRUE(list->BuildVertexBuffer(*model.Get(), false, false, &engine));
        ASSERT_TRUE(list->BuildIndexBuffer(&engine));
    }
    // The objects share one model and one mesh list and differ in their states, which is what lets
    // equal parts of different objects fall into one batch.
    CMeshSet& AddObject() {
        // Held by pointer so that a state or a set stays at its address as the vectors grow; the
        // returned reference depends on that.
        states.push_back(std::make_unique<varrowengine::SObjectDrawState>());
        sets.push_back(std::make_unique<CMeshSet>());
        // An EXPECT and not an ASSERT, because a fatal assertion can stand only in a function that
        // returns void.
        EXPECT_TRUE(sets.back()->Build(*model.Get(), *states.back(), list.Get()));
        sets.back()->SetAlpha(1.0f, nullptr, 0.0f);
        return *sets.back();
    }

    // Declared first and therefore destroyed last, after the members that worked with it. In the
    // same way the factory, declared below the surface cache it was given, goes before the cache.
    CRecordingEngine engine;
    varrowengine::CRenderContext context;
    varrowengine::CSurfaceTextureCache surfaces;
    std::unique_ptr<varrowengine::CMeshBindingFactory> factory;
    PolyPtr model;
    common::CInterfacePtr<varrowengine::CConstMeshList> list;
    std::vector<std::unique_ptr<varrowengine::SObjectDrawState>> states;
    std::vector<std::unique_ptr<CMeshSet>> sets;
};

TEST_F(DrawListBatches, EqualPartsOfManyObjectsBatchAndTheRestDrawAlone) {
    // Two parts of one material and one of another.
    MakeModel({StripObject("a", 0, 1), StripObject("b", 0, 2), StripObject("c", 1, 3)}, 2);
    if (HasFatalFailure()) return;
    varrowengine::SDrawableLists lists;
    for (int i = 0; i < 100; ++i) AddObject().CollectDrawables(lists);
    // One object's "c" with another colour draws alone.
    for (const auto& mesh : sets[0]->GetMeshes())
        if (mesh->GetName() == "c") mesh->colourMultiplier.x = 0.5f;
    // Three parts of 100 objects. The list holds pointers to the meshes, so the colour changed
    // after collecting still counts when they are sorted.
    ASSERT_EQ(lists.batchable.size(), 300u);
    CDrawList drawList;
    // A copy, so that the collected list can be used again for the second draw list below.
    drawList.pending = lists.batchable;
    drawList.SortAndBatch(true);
    EXPECT_TRUE(drawList.pending.empty());
    ASSERT_EQ(drawList.batches.size(), 3u);
    ASSERT_EQ(drawList.singles.size(), 1u);
    std::vector<size_t> sizes;
    for (const auto& batch : drawList.batches) sizes.push_back(batch.size());
    // Sorted because the order of the batches among themselves is not part of what is tested.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<size_t>{99, 100, 100}));
    ASSERT_TRUE(drawList.DrawPass(varrowengine::PassOpaque, context, &engine));
    std::vector<int32_t> instances;
    for (const auto& d : engine.draws) instances.push_back(d.instances);
    std::sort(instances.begin(), instances.end());
    // A draw takes at most 64 instances: the two batches of 100 split into 64 and 36, the batch of
    // 99 into 64 and 35, and the recoloured mesh draws as 1. That makes seven draws and 300
    // instances.
    EXPECT_EQ(instances, (std::vector<int32_t>{1, 35, 36, 36, 64, 64, 64}));

    // Without instancing every mesh draws alone, in collection order.
    CDrawList plain;
    plain.pending = lists.batchable;
    // Without instancing nothing is sorted either, so the first single is the first mesh
    // collected.
    plain.SortAndBatch(false);
    EXPECT_TRUE(plain.batches.empty());
    EXPECT_EQ(plain.singles.size(), 300u);
    EXPECT_EQ(plain.singles[0], lists.batchable[0]);
}

TEST_F(DrawListBatches, AHundredEqualMeshesDrawAs64And36) {
    MakeModel({StripObject("a", 0, 1)}, 1);
    if (HasFatalFailure()) return;
    CDrawList drawList;
    varrowengine::SDrawableLists lists;
    for (int i = 0; i < 100; ++i) AddObject().CollectDrawables(lists);
    drawList.pending = lists.batchable;
    drawList.SortAndBatch(true);
    ASSERT_TRUE(drawList.DrawPass(varrowengine::PassOpaque, context, &engine));
    ASSERT_EQ(engine.draws.size(), 2u);
    // The full draw comes first and the remainder after it.
    EXPECT_EQ(engine.draws[0].instances, 64);
    EXPECT_EQ(engine.draws[1].instances, 36);
}

// ---- geometry

TEST(ViewFrustum, PerspectiveAndOrthographicVolumes) {
    varrowengine::CCamera camera;
    varrowengine::CProjectionParam projection;
    // Width, height, near, far and the horizontal field in degrees. At 90 degrees the half width
    // equals the depth, so at depth 50 the volume reaches x = ±50: 49 is inside and 60 outside.
    projection.Set(640, 480, 1.0f, 100.0f, 90.0f);
    varrowengine::CViewFrustum frustum;
    frustum.Build(camera, projection);
    EXPECT_TRUE(frustum.Contains({0.0f, 0.0f, 50.0f}));
    EXPECT_FALSE(frustum.Contains({0.0f, 0.0f, 0.5f}));
    EXPECT_FALSE(frustum.Contains({60.0f, 0.0f, 50.0f}));
    EXPECT_TRUE(frustum.Contains({49.0f, 0.0f, 50.0f}));
    EXPECT_FALSE(frustum.Contains({0.0f, 0.0f, 101.0f}));
    // The vertical field is narrower by the aspect: 3/4 of the horizontal.
    EXPECT_TRUE(frustum.Contains({0.0f, 37.0f, 50.0f}));
    // The half height at depth 50 is 50 × 480 / 640 = 37.5, between the two points tested.
    EXPECT_FALSE(frustum.Contains({0.0f, 38.0f, 50.0f}));
    // A turned and moved camera carries the volume with it.
    camera.position = {10.0f, 0.0f, 0.0f};
    camera.yaw = 90.0f;
    // Build works from the camera and projection it is handed, so it runs again after either
    // changes.
    frustum.Build(camera, projection);
    const Matrix4 r = camera.GetOrientation();
    // Row 2 of the orientation is the view's forward axis in the world. With yaw 90 that is -x, so
    // this point is about (-40, 0, 0), and the one behind the camera about (60, 0, 0).
    const Vector3 ahead{10.0f + 50.0f * r.m[2][0], 50.0f * r.m[2][1], 50.0f * r.m[2][2]};
    EXPECT_TRUE(frustum.Contains(ahead));
    EXPECT_FALSE(frustum.Contains({10.0f - 50.0f * r.m[2][0], 0.0f, -50.0f * r.m[2][2]}));

    // Orthographic: the scale 0.1 maps x within ±10 and y within ±7.5.
    camera = varrowengine::CCamera();
    // A negative last argument selects the orthographic projection, with its size as the scale:
    // the half width is 1 / 0.1 = 10 and the half height 10 × 480 / 640 = 7.5.
    projection.Set(640, 480, 1.0f, 100.0f, -0.1f);
    frustum.Build(camera, projection);
    EXPECT_TRUE(frustum.Contains({9.9f, 7.4f, 50.0f}));
    // The sides do not close in towards the eye: at depth 2 the perspective volume above would end
    // at x = -2, but -9.9 is still inside here.
    EXPECT_TRUE(frustum.Contains({-9.9f, -7.4f, 2.0f}));
    EXPECT_FALSE(frustum.Contains({10.1f, 0.0f, 50.0f}));
    EXPECT_FALSE(frustum.Contains({0.0f, 7.6f, 50.0f}));
    EXPECT_FALSE(frustum.Contains({0.0f, 0.0f, 0.5f}));
    // Every point the projection maps inside the clip volume is inside.
    for (const Vector3& p : {Vector3{5.0f, -3.0f, 20.0f}, Vector3{-9.0f, 7.0f, 99.0f}}) {
        Vector3 clip;
        // The camera is back at the origin and unturned, so world and view coordinates agree and
        // the projection matrix alone gives clip coordinates: x = -9 becomes -0.9.
        p.TransformCoord(projection.matrix, clip);
        EXPECT_LE(std::abs(clip.x), 1.0f);
        EXPECT_LE(std::abs(clip.y), 1.0f);
        EXPECT_TRUE(frustum.Contains(p));
    }
}

TEST(TriangleGeometry, PointsInTheTrianglesPrismAndTangents) {
    // Three corners and then the normal. The triangle covers x and z from 0 up to x + z = 1, and
    // height along the normal is ignored, so y = 5 still counts as inside.
    const varrowengine::STriangle t{{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 0}};
    EXPECT_TRUE(varrowengine::PointInTriangle(t, {0.2f, 5.0f, 0.2f}));
    EXPECT_TRUE(varrowengine::PointInTriangle(t, {0.5f, 0.0f, 0.0f}));  // on an edge
    EXPECT_FALSE(varrowengine::PointInTriangle(t, {0.8f, 0.0f, 0.8f}));
    EXPECT_FALSE(varrowengine::PointInTriangle(t, {-0.1f, 0.0f, 0.5f}));

    const Vector3 p0{0, 0, 0}, p1{1, 0, 0}, p2{0, 0, 1};
    // The last three arguments are v at each corner. When they are equal the formula gives a zero
    // vector, which has no direction, and (1, 0, 0) is expected in its place.
    const Vector3 flat = varrowengine::TriangleTangent(p0, p1, p2, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(flat.x, 1.0f);
    EXPECT_EQ(flat.y, 0.0f);
    EXPECT_EQ(flat.z, 0.0f);
    // v grows along z: (P1 - P0) (V2 - V0) + (P2 - P0) (V0 - V1) = (1, 0, 0) x 1.
    const Vector3 t1 = varrowengine::TriangleTangent(p0, p1, p2, 0.0f, 0.0f, 2.0f);
    // V2 - V0 is 2, so the sum is (2, 0, 0), and the result is brought to length 1.
    EXPECT_FLOAT_EQ(t1.x, 1.0f);
    EXPECT_FLOAT_EQ(t1.z, 0.0f);
    const Vector3 t2 = varrowengine::TriangleTangent(p0, p1, p2, 0.0f, 3.0f, 0.0f);
    // V0 - V1 is -3, so the sum is (0, 0, -3), which becomes (0, 0, -1) at length 1.
    EXPECT_FLOAT_EQ(t2.z, -1.0f);
}

TEST(VertexWelder, EqualVerticesShareAnIndexAndBonesSplitThem) {
    varrowengine::CVertexWelder welder;
    varrowengine::SWeldVertex a;
    a.corner.vertexIndex = 3;
    a.corner.colour = 0x80FF0000u;
    // An unknown vertex is added and takes the next index; a known one gets its old index back and
    // adds no entry.
    EXPECT_EQ(welder.GetIndex(a), 0);
    EXPECT_EQ(welder.GetIndex(a), 0);
    EXPECT_EQ(welder.GetEntries().size(), 1u);
    varrowengine::SWeldVertex b = a;
    b.corner.colour = 0x7FFF0000u;  // compared unsigned
    EXPECT_EQ(welder.GetIndex(b), 1);
    varrowengine::SWeldVertex c = a;
    c.bones = {1};
    EXPECT_EQ(welder.GetIndex(c), 2);
    // The whole bone list is part of the comparison, so {1} and {1, 0} are different vertices even
    // where the rest agrees.
    c.bones = {1, 0};
    EXPECT_EQ(welder.GetIndex(c), 3);
    c.bones = {1};
    // Later additions do not move earlier entries: {1} still has index 2.
    EXPECT_EQ(welder.GetIndex(c), 2);
    EXPECT_EQ(welder.GetEntries().size(), 4u);
}

class VertexWriter : public PolyFixture {};

TEST_F(VertexWriter, EightyEightBytesWithClippedBonesAndDefaultWeights) {
    scene3dtools::SPolObject o = MeshObject("m", 0, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{0, 1, 2}});
    const PolyPtr model = Build(PlainModel(1, {o}));
    ASSERT_TRUE(model.IsValid());
    varrowengine::SWeldVertex v;
    v.corner.vertexIndex = 0;
    v.corner.colour = 0x11223344u;
    v.corner.blend = 0x80;
    v.corner.uv1 = {0.25f, 0.5f};
    v.corner.uv3 = {0.75f, 1.0f};
    // Four bones are stored in a byte apiece, at bytes 68 to 71. 0x101 keeps its low byte, 1. The
    // weights start at byte 72, so a fifth bone has no place.
    v.bones = {0x101, 2, 3, 4, 5};  // the fifth is clipped
    varrowengine::SMeshVertexFlags flags;
    flags.alphaAndThirdUV = true;
    flags.bones = true;
    const auto bytes = varrowengine::WriteMeshVertices({v}, *model.Get(), flags);
    ASSERT_EQ(bytes.size(), 88u);
    float position[3];
    // Copied out because the bytes need not be aligned for a float, and reading them through a
    // cast pointer would be undefined.
    std::memcpy(position, bytes.data(), 12);
    // Compared with the position the built model holds, not with the number passed to MeshObject,
    // so a conversion made in building does not matter.
    EXPECT_EQ(position[0], model->GetVertices()[0].position.x);
    uint32_t colour0, colour1;
    std::memcpy(&colour0, bytes.data() + 36, 4);
    std::memcpy(&colour1, bytes.data() + 40, 4);
    EXPECT_EQ(colour0, 0x11223344u);
    // The blend value 0x80 fills the top byte of the second colour and the other three bytes are
    // 0.
    EXPECT_EQ(colour1, 0x80000000u);
    float uv3[2];
    std::memcpy(uv3, bytes.data() + 60, 8);
    // The third set starts at byte 60, so its second coordinate is read from byte 64.
    EXPECT_EQ(uv3[1], 1.0f);
    EXPECT_EQ(bytes[68], 1);
    EXPECT_EQ(bytes[71], 4);
    float weights[4];
    std::memcpy(weights, bytes.data() + 72, 16);
    // The model's vertex has no weights: 1, 0, 0, 0.
    EXPECT_EQ(weights[0], 1.0f);
    EXPECT_EQ(weights[1], 0.0f);
    // Without the flag colour 1 is all bits and the third set is 0.
    const auto plain = varrowengine::WriteMeshVertices({v}, *model.Get(), {});
    std::memcpy(&colour1, plain.data() + 40, 4);
    EXPECT_EQ(colour1, 0xFFFFFFFFu);
    std::memcpy(uv3, plain.data() + 60, 8);
    EXPECT_EQ(uv3[1], 0.0f);
    // With the bones flag off the index byte is 0, although the vertex itself still lists bones.
    EXPECT_EQ(plain[68], 0);
}

}  // namespace
}  // namespace scene3dtest
