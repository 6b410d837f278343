// A static model drawn through its poly object on the headless device with
// the real graphics engine: vertex colours shown where the model puts them,
// instanced batches of two objects at their own places, and nothing in the
// translucent pass while the model is opaque; a skinned arm following its
// bone from frame to frame and bone gizmos over it; debug lines over the
// model by their depth switches.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"
#include "render_fixture.h"
#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/draw/draw_list.h"
#include "scene3d/draw/line_list.h"
#include "scene3d/draw/mesh_binding.h"
#include "scene3d/draw/motion_object.h"
#include "scene3d/draw/poly_object.h"
#include "scene3d/render/surface_texture.h"
#include "tools/scene3d/pol_writer.h"

namespace scene3dtest {
namespace {

constexpr float kFileUnits = 1.0f / 0.0254f;

// A quad of clip-space corners at depth 0.5 in one vertex colour, unlit.
scene3dtools::SPolObject ColouredQuad(const std::string& name, float left, float top, float right, float bottom,
                                      uint32_t colour) {
    scene3dtools::SPolObject o;
    o.name = name + "(nolighting)";
    const float xs[] = {left, right, left, right}, ys[] = {top, top, bottom, bottom};
    for (int i = 0; i < 4; ++i) {
        o.vertices.push_back({xs[i] * kFileUnits, ys[i] * kFileUnits, 0.5f * kFileUnits, {}, {}});
        o.uv1.push_back({0.5f, -0.5f});
    }
    o.colours = {colour};
    for (const auto& corners : {std::array<int32_t, 3>{0, 2, 1}, std::array<int32_t, 3>{1, 2, 3}}) {
        scene3dtools::SPolTriangle t;
        for (int k = 0; k < 3; ++k) {
            t.vertices[k] = t.uv1[k] = corners[static_cast<size_t>(k)];
            t.colours[k] = 0;
            t.normals[3 * k + 1] = 0.0f;
            t.normals[3 * k + 2] = -1.0f;
        }
        o.triangles.push_back(t);
    }
    return o;
}

class PolyObjectDraw : public CRenderTest {
protected:
    void SetUp() override {
        CRenderTest::SetUp();
        if (HasFatalFailure()) return;
        manager = std::make_unique<varrowengine::CResourceManager>(nullptr, surfacefactory::GetSurfaceFactory().Get(),
                                                                   graph::GetGraph().Get(), nullptr, false);
        manager->SetMeshBindingFactory(&factory);
        textures = std::make_unique<varrowengine::CGameTextureCache>(*manager);
        scene3dtools::SPolModel m;
        m.materials = {{"plain", 0, {}, {}, {}, {}}};
        m.objects = {ColouredQuad("red", -0.8f, 0.3f, -0.4f, -0.1f, 0xFFFF0000u),
                     ColouredQuad("green", 0.4f, 0.3f, 0.8f, -0.1f, 0xFF00FF00u)};
        const std::string image = scene3dtools::WritePol(m);
        model = common::CInterfacePtr<varrowengine::CPolyData>(new varrowengine::CPolyData("", nullptr));
        ASSERT_TRUE(model->Build(image.data(), image.size(), nullptr, "box\\box.pol", *textures, *manager,
                                 surfacefactory::GetSurfaceFactory().Get(), graph::GetGraph().Get(), false));
    }
    void TearDown() override {
        objects.clear();
        model.Reset();
        textures.reset();
        manager.reset();
        CRenderTest::TearDown();
    }
    varrowengine::CPolyObject& AddObject(float dy) {
        objects.push_back(std::make_unique<varrowengine::CPolyObject>());
        varrowengine::CPolyObject& object = *objects.back();
        EXPECT_TRUE(object.Build(model.Get(), *manager, 0));
        EXPECT_TRUE(object.BuildBuffers(engine.get()));
        varrowengine::SObjectColours colours;
        object.SetColours(colours);
        Matrix4 world, identity;
        world.MakeTranslationMatrix(0.0f, dy, 0.0f);
        identity.SetIdentity();
        object.Update(world, identity, 0.0f, 0.0f);
        return object;
    }

    varrowengine::CSurfaceTextureCache surfaces;
    varrowengine::CMeshBindingFactory factory{surfaces};
    std::unique_ptr<varrowengine::CResourceManager> manager;
    std::unique_ptr<varrowengine::CGameTextureCache> textures;
    common::CInterfacePtr<varrowengine::CPolyData> model;
    std::vector<std::unique_ptr<varrowengine::CPolyObject>> objects;
};

TEST_F(PolyObjectDraw, VertexColoursWhereTheModelPutsThem) {
    varrowengine::CPolyObject& object = AddObject(0.0f);
    ClearFrame();
    ASSERT_TRUE(object.Draw(varrowengine::PassOpaque, context, engine.get()));
    ASSERT_TRUE(object.Draw(varrowengine::PassTranslucent, context, engine.get()));
    const std::vector<uint8_t> rgba = Frame("poly_object_static");
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, black{0, 0, 0, 255};
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.6f, 0.1f), red));
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.6f, 0.1f), green));
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.0f, 0.1f), black));
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.6f, 0.5f), black));
}

TEST_F(PolyObjectDraw, TwoObjectsOfOneListBatchedAtTheirOwnPlaces) {
    // Two owners of one shared list, as the resource cache shares a model's.
    common::CInterfacePtr<varrowengine::CConstMeshList> list(new varrowengine::CConstMeshList("", nullptr));
    ASSERT_TRUE(list->Build(*model.Get(), false, 0, &factory));
    ASSERT_TRUE(list->BuildVertexBuffer(*model.Get(), false, false, engine.get()));
    ASSERT_TRUE(list->BuildIndexBuffer(engine.get()));
    varrowengine::SObjectDrawState up, down;
    up.world.MakeTranslationMatrix(0.0f, 0.5f, 0.0f);
    down.world.MakeTranslationMatrix(0.0f, -0.6f, 0.0f);
    varrowengine::CMeshSet upper, lower;
    ASSERT_TRUE(upper.Build(*model.Get(), up, list.Get()));
    ASSERT_TRUE(lower.Build(*model.Get(), down, list.Get()));
    varrowengine::SDrawableLists lists;
    for (varrowengine::CMeshSet* set : {&upper, &lower}) {
        set->SetAlpha(1.0f, nullptr, 0.0f);
        set->CollectDrawables(lists);
    }
    ASSERT_EQ(lists.batchable.size(), 4u);
    varrowengine::CDrawList drawList;
    drawList.pending = lists.batchable;
    drawList.SortAndBatch(true);
    ASSERT_EQ(drawList.batches.size(), 2u);
    ClearFrame();
    ASSERT_TRUE(drawList.DrawPass(varrowengine::PassOpaque, context, engine.get()));
    const std::vector<uint8_t> rgba = Frame("poly_object_batched");
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, black{0, 0, 0, 255};
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.6f, 0.6f), red));
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.6f, 0.6f), green));
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.6f, -0.5f), red));
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.6f, -0.5f), green));
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.6f, 0.1f), black));
}

// A red body on the root bone and a green arm on the arm bone; a hand bone
// with no vertices. Every bone at the origin: the palette is the frame's
// bone matrices.
common::CInterfacePtr<varrowengine::CPolyData> SkinnedArmModel(varrowengine::CGameTextureCache& textures,
                                                               varrowengine::CResourceManager& manager) {
    scene3dtools::SPolModel m;
    m.materials = {{"plain", 0, {}, {}, {}, {}}};
    m.objects = {ColouredQuad("body", -0.8f, 0.3f, -0.4f, -0.1f, 0xFFFF0000u),
                 ColouredQuad("arm", 0.4f, 0.3f, 0.8f, -0.1f, 0xFF00FF00u)};
    for (auto& v : m.objects[0].vertices) v.weights = {{10, 1.0f}};
    for (auto& v : m.objects[1].vertices) v.weights = {{11, 1.0f}};
    m.bones = {{"root", 10, -1, 0, 0, 0, 1, 0, 0, 0},
               {"arm", 11, 10, 0, 0, 0, 1, 0, 0, 0},
               {"hand", 12, 11, 0, 0, 0, 1, 0, 0, 0}};
    const std::string image = scene3dtools::WritePol(m);
    common::CInterfacePtr<varrowengine::CPolyData> skinned(new varrowengine::CPolyData("", nullptr));
    if (!skinned->Build(image.data(), image.size(), nullptr, "arm\\arm.pol", textures, manager,
                        surfacefactory::GetSurfaceFactory().Get(), graph::GetGraph().Get(), false))
        skinned.Reset();
    return skinned;
}

TEST_F(PolyObjectDraw, ASkinnedArmFollowsItsBoneBetweenTwoFrames) {
    const auto skinned = SkinnedArmModel(*textures, *manager);
    ASSERT_TRUE(skinned.IsValid());
    varrowengine::CMotionObject object;
    ASSERT_TRUE(object.Build(skinned.Get(), false, false, *manager, 0));
    ASSERT_TRUE(object.BuildBuffers(engine.get()));
    object.SetColours(varrowengine::SObjectColours(), nullptr, 0.0f);
    Matrix4 identity, raised;
    identity.SetIdentity();
    raised.MakeTranslationMatrix(0.0f, 0.5f, 0.0f);
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, black{0, 0, 0, 255};
    const struct {
        const char* name;
        Matrix4 arm;
        bool raisedArm;
    } frames[] = {{"skinned_arm_frame0", identity, false}, {"skinned_arm_frame1", raised, true}};
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.name);
        ASSERT_TRUE(
            object.Update({identity, frame.arm, frame.arm}, identity, identity, 0.0f, 0.0f, engine.get()));
        ClearFrame();
        ASSERT_TRUE(object.Draw(varrowengine::PassOpaque, context, engine.get()));
        const std::vector<uint8_t> rgba = Frame(frame.name);
        EXPECT_TRUE(Near(ClipPixel(rgba, -0.6f, 0.1f), red));
        EXPECT_TRUE(Near(ClipPixel(rgba, -0.6f, 0.6f), black));
        EXPECT_TRUE(Near(ClipPixel(rgba, 0.6f, 0.0f), frame.raisedArm ? black : green));
        EXPECT_TRUE(Near(ClipPixel(rgba, 0.6f, 0.6f), frame.raisedArm ? green : black));
    }
}

TEST_F(PolyObjectDraw, BoneGizmosOverTheModelInTheOverlay) {
    const auto skinned = SkinnedArmModel(*textures, *manager);
    ASSERT_TRUE(skinned.IsValid());
    varrowengine::CMotionObject object;
    ASSERT_TRUE(object.Build(skinned.Get(), true, false, *manager, 0));
    ASSERT_TRUE(object.BuildBuffers(engine.get()));
    object.SetColours(varrowengine::SObjectColours(), nullptr, 0.0f);
    Matrix4 identity, hand, moved;
    identity.SetIdentity();
    // The hand's gizmo six times its size (0.6 long along x), its grey
    // axis across the body's right edge at a pixel row's centre, behind
    // the body (depth 0.75): the overlay draws it over the body anyway.
    hand.MakeScaling(Vector3{6.0f, 6.0f, 6.0f});
    moved.MakeTranslationMatrix(-0.7f, 0.104f, 0.75f);
    hand.Multiply(hand, moved);
    ASSERT_TRUE(object.Update({identity, identity, hand}, identity, identity, 0.0f, 0.0f, engine.get()));
    ClearFrame();
    for (const int32_t pass : {varrowengine::PassOpaque, varrowengine::PassOverlay})
        ASSERT_TRUE(object.Draw(pass, context, engine.get()));
    const std::vector<uint8_t> rgba = Frame("motion_object_gizmos");
    const Rgba red{255, 0, 0, 255}, grey{128, 128, 128, 255}, black{0, 0, 0, 255};
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.45f, 0.104f), grey));
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.2f, 0.104f), grey));
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.6f, 0.25f), red));
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.6f, -0.05f), red));
    // Past the tip.
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.0f, 0.104f), black));
    // The root and arm gizmos (0.1 long at the origin) stay within a few
    // pixels of it.
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.3f, 0.104f), black));
}

// A band of horizontal lines across the frame at height y and depth z, a
// quarter pixel apart so that it covers whole rows.
std::vector<varrowengine::SLineRecord> LineBand(float y, float z, uint32_t colour) {
    std::vector<varrowengine::SLineRecord> lines;
    for (int i = -3; i <= 3; ++i) {
        const float at = y + 0.01f * static_cast<float>(i);
        lines.push_back({{-1.0f, at, z}, colour, {1.0f, at, z}, colour});
    }
    return lines;
}

TEST_F(PolyObjectDraw, DebugLinesOverTheModelByTheirDepthSwitches) {
    varrowengine::CPolyObject& object = AddObject(0.0f);
    // The red quad lies at depth 0.5 from y -0.1 to 0.3: a band in front of
    // it, one behind it (hidden there), and one behind it with both depth
    // switches off, drawn over it in the overlay pass.
    varrowengine::CLineListView front, behind, overlay;
    const Vector4 white{1.0f, 1.0f, 1.0f, 1.0f};
    ASSERT_TRUE(front.UpdateLines(LineBand(0.2f, 0.25f, 0xFFFFFFFFu), white, true, true, engine.get()));
    ASSERT_TRUE(behind.UpdateLines(LineBand(0.0f, 0.75f, 0xFFFFFF00u), white, true, true, engine.get()));
    ASSERT_TRUE(overlay.UpdateLines(LineBand(0.1f, 0.75f, 0xFF00FFFFu), white, false, false, engine.get()));
    ClearFrame();
    ASSERT_TRUE(object.Draw(varrowengine::PassOpaque, context, engine.get()));
    for (const int32_t pass : {varrowengine::PassOpaque, varrowengine::PassOverlay})
        for (varrowengine::CLineListView* lines : {&front, &behind, &overlay})
            ASSERT_TRUE(lines->Draw(pass, context, engine.get()));
    const std::vector<uint8_t> rgba = Frame("poly_object_debug_lines");
    const Rgba red{255, 0, 0, 255}, white8{255, 255, 255, 255}, yellow{255, 255, 0, 255}, cyan{0, 255, 255, 255};
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.6f, 0.2f), white8));
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.0f, 0.2f), white8));
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.6f, 0.0f), red));
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.0f, 0.0f), yellow));
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.6f, 0.1f), cyan));
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.0f, 0.1f), cyan));
    // Between the bands, the quad itself.
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.6f, 0.26f), red));
}

}  // namespace
}  // namespace scene3dtest
