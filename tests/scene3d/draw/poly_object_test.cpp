// Static model objects through the resource manager's mesh lists on a
// recording engine: building, buffers once per list, the per-frame update
// (depths, bounding sphere only while casting shadows), colours, and the
// passes (the depth pre-pass of translucent meshes, nothing in the overlay).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recording_engine.h"
#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/poly_fixture.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/draw/mesh_binding.h"
#include "scene3d/draw/poly_object.h"
#include "scene3d/render/shader_set.h"
#include "scene3d/render/surface_texture.h"

namespace scene3dtest {
namespace {

using varrowengine::CPolyObject;

class PolyObject : public PolyFixture {
protected:
    void SetUp() override {
        PolyFixture::SetUp();
        ASSERT_TRUE(context.CreateShaderSet(&engine));
        context.levels.shaderLevel = 2;
    }
    void TearDown() override {
        objects.clear();
        model.Reset();
        context.Release();
        PolyFixture::TearDown();
    }
    void MakeModel(std::vector<scene3dtools::SPolObject> parts, int32_t materials = 1) {
        model = Build(PlainModel(materials, std::move(parts)));
        ASSERT_TRUE(model.IsValid());
        manager->SetMeshBindingFactory(&factory);
    }
    CPolyObject& AddObject() {
        objects.push_back(std::make_unique<CPolyObject>());
        EXPECT_TRUE(objects.back()->Build(model.Get(), *manager, 0));
        return *objects.back();
    }

    CRecordingEngine engine;
    varrowengine::CRenderContext context;
    varrowengine::CSurfaceTextureCache surfaces;
    varrowengine::CMeshBindingFactory factory{surfaces};
    PolyPtr model;
    std::vector<std::unique_ptr<CPolyObject>> objects;
};

TEST_F(PolyObject, BuildsOnceItsListHasBuffersAndDrawsItsPasses) {
    MakeModel({StripObject("a", 0, 2), StripObject("b(alpha)", 0, 1)});
    if (HasFatalFailure()) return;
    CPolyObject& first = AddObject();
    CPolyObject& second = AddObject();
    // A model outside the cache gets a list of its own per object.
    ASSERT_NE(first.GetConstMeshList(), second.GetConstMeshList());
    varrowengine::SDrawableLists lists;
    first.CollectDrawables(lists);
    EXPECT_TRUE(lists.singles.empty() && lists.batchable.empty());
    ASSERT_TRUE(first.BuildBuffers(&engine));
    EXPECT_TRUE(first.GetConstMeshList()->AreBuffersBuilt());
    // Once built, the list's buffers are not made again.
    engine.failBuffers = true;
    EXPECT_TRUE(first.BuildBuffers(&engine));
    EXPECT_FALSE(second.BuildBuffers(&engine));
    EXPECT_FALSE(second.GetConstMeshList()->AreBuffersBuilt());
    EXPECT_FALSE(second.IsBuilt());
    engine.failBuffers = false;
    EXPECT_TRUE(second.BuildBuffers(&engine));

    varrowengine::SObjectColours colours;
    colours.alpha = 1.0f;
    first.SetColours(colours);
    first.drawState.translucentDepth = true;
    first.CollectDrawables(lists);
    EXPECT_EQ(lists.batchable.size(), 1u);
    EXPECT_EQ(lists.singles.size(), 1u);
    EXPECT_TRUE(first.IsTranslucent());

    // The opaque pass draws "a"; the translucent pass draws "b" twice: its
    // depth with colour writes off, then its colour.
    ASSERT_TRUE(first.Draw(varrowengine::PassOpaque, context, &engine));
    ASSERT_EQ(engine.draws.size(), 1u);
    engine.draws.clear();
    ASSERT_TRUE(first.Draw(varrowengine::PassTranslucent, context, &engine));
    ASSERT_EQ(engine.draws.size(), 2u);
    EXPECT_FALSE(engine.draws[0].state.colourWrite);
    EXPECT_TRUE(engine.draws[0].state.depthWrite);
    EXPECT_TRUE(engine.draws[1].state.colourWrite);
    EXPECT_FALSE(engine.draws[1].state.depthWrite);
    EXPECT_EQ(engine.draws[1].state.blendMode, 1);
    engine.draws.clear();
    for (const int32_t pass : {varrowengine::PassOverlay, 7, -1})
        EXPECT_TRUE(first.Draw(pass, context, &engine));
    EXPECT_TRUE(engine.draws.empty());
    // Buffers lost: a pass with something to draw fails, one without does
    // not.
    const_cast<varrowengine::SMeshBuffers&>(first.GetConstMeshList()->GetBuffers()).vertices.Reset();
    EXPECT_FALSE(first.Draw(varrowengine::PassOpaque, context, &engine));
    EXPECT_TRUE(first.Draw(varrowengine::PassAdditive, context, &engine));
}

TEST_F(PolyObject, UpdateKeepsASphereOnlyWhileCastingShadows) {
    MakeModel({StripObject("a", 0, 2)});
    if (HasFatalFailure()) return;
    CPolyObject& object = AddObject();
    Matrix4 world;
    world.SetIdentity();
    world.m[0][0] = 2.0f;  // the longest row counts
    world.m[3][0] = 5.0f;
    Matrix4 viewProjection;
    viewProjection.SetIdentity();
    // Nothing moves before the buffers.
    object.Update(world, viewProjection, 16.0f, 0.0f);
    EXPECT_EQ(object.drawState.world.m[3][0], 0.0f);
    ASSERT_TRUE(object.BuildBuffers(&engine));
    world.m[3][2] = 7.0f;
    object.Update(world, viewProjection, 16.0f, 0.5f);
    EXPECT_EQ(object.drawState.world.m[3][0], 5.0f);
    EXPECT_EQ(object.GetDepth(), 7.0f);
    EXPECT_FALSE(object.HasBoundingSphere());
    EXPECT_EQ(object.GetBoundingSphere()->radius, 0.0f);
    object.drawState.castsShadow = true;
    object.Update(world, viewProjection, 16.0f, 0.5f);
    ASSERT_TRUE(object.HasBoundingSphere());
    EXPECT_FLOAT_EQ(object.GetBoundingSphere()->radius, (model->GetRadius() + 0.5f) * model->GetModelScale() * 2.0f);
    EXPECT_EQ(object.GetBoundingSphere()->centre.x, 5.0f);
    object.Clear();
    EXPECT_FALSE(object.IsBuilt());
    EXPECT_FALSE(object.HasBoundingSphere());
}

TEST_F(PolyObject, NoListNoObject) {
    MakeModel({StripObject("a", 0, 1)});
    if (HasFatalFailure()) return;
    manager->SetMeshBindingFactory(nullptr);
    CPolyObject object;
    EXPECT_FALSE(object.Build(model.Get(), *manager, 0));
    EXPECT_FALSE(object.Build(nullptr, *manager, 0));
    EXPECT_FALSE(object.BuildBuffers(&engine));
}

}  // namespace
}  // namespace scene3dtest
