// Skinned model objects on a recording engine: the palette from the bind
// offsets and the frame's bone matrices (identity when the counts differ),
// the root position, the bounding sphere from the bones; the shadow sphere's
// geometry and its place after every translucent drawable.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "recording_engine.h"
#include "scene3d/data/poly_fixture.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/draw/mesh_binding.h"
#include "scene3d/draw/motion_object.h"
#include "scene3d/render/shader_set.h"
#include "scene3d/render/surface_texture.h"

namespace scene3dtest {
namespace {

using varrowengine::CMotionObject;

// The translation lies in the fourth row, so x, y and z end up in m[3][0] to m[3][2].
Matrix4 Moved(float x, float y, float z) {
    Matrix4 m;
    m.MakeTranslationMatrix(x, y, z);
    return m;
}

// Holds one skinned object over a three-bone model. Each test calls MakeObject first, then Update
// with the frame's bone matrices, and then draws or reads the results of that update.
class MotionObject : public PolyFixture {
protected:
    void SetUp() override {
        PolyFixture::SetUp();
        ASSERT_TRUE(context.CreateShaderSet(&engine));
        context.levels.shaderLevel = 2;
    }
    void TearDown() override {
        // The object goes before the model it was built from, and both go before the context.
        object.reset();
        model.Reset();
        context.Release();
        PolyFixture::TearDown();
    }
    // Three bones: a root at the origin, "arm" offset by (1, 0, 0), "hand";
    // the strip weighted to the arm.
    void MakeObject(bool showBones = false, bool showNormals = false) {
        scene3dtools::SPolModel m = PlainModel(1, {StripObject("body", 0, 2)});
        // The second number is a bone's id and the third its parent's id, with -1 for none. Ids
        // differ from positions on purpose: 10, 11 and 12 stand at 0, 1 and 2. The arm's 1 /
        // 0.0254 becomes 1 once it is scaled by 0.0254.
        m.bones = {{"(Root)", 10, -1, 0, 0, 0, 1, 0, 0, 0},
                   {"arm", 11, 10, 1.0f / 0.0254f, 0, 0, 1, 0, 0, 0},
                   {"hand", 12, 11, 0, 0, 0, 1, 0, 0, 0}};
        // Weights name a bone by id, so this is 11 and not the arm's position 1.
        for (auto& v : m.objects[0].vertices) v.weights = {{11, 1.0f}};
        model = Build(m);
        ASSERT_TRUE(model.IsValid());
        // Has to come before Build, which gets the mesh list and its bindings through the manager.
        manager->SetMeshBindingFactory(&factory);
        object = std::make_unique<CMotionObject>();
        ASSERT_TRUE(object->Build(model.Get(), showBones, showNormals, *manager, 0));
        ASSERT_TRUE(object->BuildBuffers(&engine));
    }

    CRecordingEngine engine;
    varrowengine::CRenderContext context;
    varrowengine::CSurfaceTextureCache surfaces;
    varrowengine::CMeshBindingFactory factory{surfaces};
    PolyPtr model;
    std::unique_ptr<CMotionObject> object;
};

TEST_F(MotionObject, PaletteIsBindOffsetTimesBoneMatrixWhileTheCountsMatch) {
    MakeObject();
    if (HasFatalFailure()) return;
    ASSERT_EQ(object->GetPalette().GetCount(), 3);
    EXPECT_EQ(object->GetRootBone(), 0);
    Matrix4 identity;
    identity.SetIdentity();
    std::vector<Matrix4> bones = {Moved(0, 0, 5), Moved(0, 2, 0), Moved(3, 0, 0)};
    ASSERT_TRUE(object->Update(bones, identity, identity, 16.0f, 0.0f, &engine));
    for (size_t i = 0; i < 3; ++i) {
        Matrix4 expected;
        // The order matters: the bind offset is applied first, then the frame's bone matrix. The
        // comparison is byte by byte, so the palette must come from the same multiplication and
        // not from one that is merely close.
        expected.Multiply(object->GetBindOffsets()[i], bones[i]);
        EXPECT_EQ(std::memcmp(object->GetPalette().GetMatrix(static_cast<int32_t>(i)), &expected, sizeof(Matrix4)), 0)
            << i;
    }
    // Bone 0 is the root, so its translation (0, 0, 5) gives the position.
    EXPECT_EQ(object->GetRootPosition().z, 5.0f);
    // Two matrices for three bones: all identity, the root still read.
    bones.pop_back();
    // A count that does not match is not an error: Update still succeeds and the mesh falls back
    // to its unposed shape.
    ASSERT_TRUE(object->Update(bones, identity, identity, 16.0f, 0.0f, &engine));
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(object->GetPalette().GetMatrix(i), &identity, sizeof(Matrix4)), 0) << i;
    // The skinned meshes draw with the palette.
    varrowengine::SObjectColours colours;
    // Sets the colours before the meshes are collected and drawn, since their alpha decides where
    // they belong.
    object->SetColours(colours, nullptr, 0.0f);
    std::vector<varrowengine::IDrawInstance*> singles;
    object->CollectDrawables(singles);
    ASSERT_EQ(singles.size(), 1u);
    ASSERT_TRUE(object->Draw(varrowengine::PassOpaque, context, &engine));
    ASSERT_EQ(engine.draws.size(), 1u);
    EXPECT_TRUE(engine.draws[0].skinned);
    engine.draws.clear();
    EXPECT_TRUE(object->Draw(varrowengine::PassOverlay, context, &engine));
    EXPECT_TRUE(engine.draws.empty());
}

TEST_F(MotionObject, BoundingSphereAroundTheBones) {
    MakeObject();
    if (HasFatalFailure()) return;
    Matrix4 identity;
    identity.SetIdentity();
    const std::vector<Matrix4> bones = {Moved(0, 0, 0), Moved(2, 0, 0), Moved(2, 0, 0)};
    ASSERT_TRUE(object->Update(bones, identity, identity, 0.0f, 0.5f, &engine));
    // No shadow is cast yet, so Update succeeds without making a sphere.
    EXPECT_FALSE(object->HasBoundingSphere());
    object->drawState.castsShadow = true;
    ASSERT_TRUE(object->Update(bones, identity, identity, 0.0f, 0.5f, &engine));
    ASSERT_TRUE(object->HasBoundingSphere());
    const float scale = model->GetModelScale();
    // The bones stand at x = 0, 2 and 2. The centre is the middle of that range, 1, and not the
    // mean of the three, which would be 1.33.
    EXPECT_FLOAT_EQ(object->GetBoundingSphere()->centre.x, 1.0f);
    EXPECT_FLOAT_EQ(object->GetBoundingSphere()->centre.y, 0.0f);
    // The bones lie 1 from the centre and the margin adds 0.5, which makes 1.5 before the model's
    // scale.
    EXPECT_FLOAT_EQ(object->GetBoundingSphere()->radius, 1.5f * scale);
    // Moved and scaled by the world.
    Matrix4 world = Moved(10, 0, 0);
    // Stretches y alone. The centre's x is merely moved, 1 + 10 = 11, but the radius follows the
    // largest axis: 1.5 * 3 = 4.5.
    world.m[1][1] = 3.0f;
    ASSERT_TRUE(object->Update(bones, world, identity, 0.0f, 0.5f, &engine));
    EXPECT_FLOAT_EQ(object->GetBoundingSphere()->centre.x, 11.0f);
    EXPECT_FLOAT_EQ(object->GetBoundingSphere()->radius, 4.5f * scale);
    // Without bones: the model's radius around the world's origin.
    const varrowengine::CSphereVolume none = object->ComputeBoundingSphere(0.5f, {});
    EXPECT_FLOAT_EQ(none.radius, (model->GetRadius() + 0.5f) * scale * 3.0f);
    EXPECT_EQ(none.centre.x, 10.0f);
}

TEST_F(MotionObject, GizmosInTheOverlayAndNormalsInTheOpaquePass) {
    MakeObject(true, true);
    if (HasFatalFailure()) return;
    Matrix4 identity;
    identity.SetIdentity();
    varrowengine::SObjectColours colours;
    object->SetColours(colours, nullptr, 0.0f);
    // The views exist as soon as the object is built; whether they are drawn depends on the update
    // that follows.
    ASSERT_EQ(object->GetBoneGizmos().GetViews().size(), 3u);
    // Before a frame with matching matrices neither is shown.
    ASSERT_TRUE(object->Update({identity}, identity, identity, 0.0f, 0.0f, &engine));
    EXPECT_EQ(object->GetNormalLines().GetLineCount(), 0);
    ASSERT_TRUE(object->Draw(varrowengine::PassOverlay, context, &engine));
    EXPECT_TRUE(engine.draws.empty());
    ASSERT_TRUE(object->Update({identity, identity, identity}, identity, identity, 0.0f, 0.0f, &engine));
    EXPECT_EQ(object->GetNormalLines().GetLineCount(), static_cast<int32_t>(model->GetNormals().size()));
    ASSERT_TRUE(object->Draw(varrowengine::PassOverlay, context, &engine));
    // One draw for each bone.
    EXPECT_EQ(engine.draws.size(), 3u);
    engine.draws.clear();
    ASSERT_TRUE(object->Draw(varrowengine::PassOpaque, context, &engine));
    // The body comes first and the normals follow as a single draw of lines.
    ASSERT_EQ(engine.draws.size(), 2u);
    EXPECT_EQ(engine.draws[1].kind, "lines");
}

TEST_F(MotionObject, OnlyADrawableThatShowsItsBonesMakesTheirGizmos) {
    for (const bool showBones : {false, true}) {
        // Each round replaces the object and model of the round before.
        MakeObject(showBones, false);
        if (HasFatalFailure()) return;
        EXPECT_EQ(object->GetBoneGizmos().GetViews().size(), showBones ? 3u : 0u) << showBones;
    }
}

TEST(Sphere, TwoHundredTwentySixVerticesAnd1344Indexes) {
    const auto vertices = varrowengine::CSphere::MakeVertices();
    const auto indexes = varrowengine::CSphere::MakeIndexes();
    EXPECT_EQ(vertices.size(), 226u * 88u);
    // 1344 indexes make 448 triangles, which is 2 * 226 - 4: the count for a closed sphere of
    // triangles that share their vertices, with no doubled seam.
    ASSERT_EQ(indexes.size(), 1344u);
    // Every vertex is used, every index is inside, every vertex is a unit
    // vector, half-transparent red.
    std::set<uint16_t> used(indexes.begin(), indexes.end());
    EXPECT_EQ(used.size(), 226u);
    // 226 different indexes with 225 as the highest leave no gap, so together the two checks prove
    // that 0 to 225 are all used.
    EXPECT_EQ(*used.rbegin(), 225);
    for (size_t v = 0; v < 226; ++v) {
        float p[3];
        uint32_t colour;
        std::memcpy(p, vertices.data() + v * 88, 12);
        // In the 88 bytes of a vertex the position takes the first 12 and the colour is the 4
        // bytes at 36.
        std::memcpy(&colour, vertices.data() + v * 88 + 36, 4);
        EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.0f, 1e-5f) << v;
        EXPECT_EQ(colour, 0x80FF0000u);
    }

    CRecordingEngine engine;
    varrowengine::CRenderContext context;
    ASSERT_TRUE(context.CreateShaderSet(&engine));
    context.levels.shaderLevel = 2;
    varrowengine::CMotionObjectShadowSphere sphere;
    ASSERT_TRUE(sphere.Rebuild(&engine));
    ASSERT_TRUE(sphere.SetSphere(varrowengine::CSphereVolume({1, 2, 3}, 2.0f)));
    for (int32_t pass = 0; pass < 7; ++pass) EXPECT_TRUE(sphere.Draw(pass, context, &engine));
    // Seven passes were asked and one drew; the others must return true without drawing.
    ASSERT_EQ(engine.draws.size(), 1u);
    EXPECT_EQ(engine.draws[0].triangles, 448);
    EXPECT_EQ(engine.draws[0].state.blendMode, 1);
    EXPECT_FALSE(engine.draws[0].state.depthWrite);
    EXPECT_FLOAT_EQ(engine.draws[0].alpha, 0.5f);
    // After every other translucent drawable.
    varrowengine::CSphere plain;
    EXPECT_TRUE(varrowengine::DrawOrderLess(&plain, &sphere));
    // The lowest finite float, so sorting by depth puts the sphere behind the rest.
    EXPECT_EQ(sphere.GetDepth(), -FLT_MAX);
    // This test has no fixture to clean up after it, so it releases the context itself while the
    // engine still exists.
    context.Release();
}

}  // namespace
}  // namespace scene3dtest
