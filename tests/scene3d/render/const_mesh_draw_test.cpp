// A constant mesh list of a two-part skinned model drawn on the headless
// device through the 3D shader manager: each part lands where its own bone
// palette puts it, although both store palette slot 0 in their vertices.
// And a part drawn through a renderer's prepare and finish steps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"
#include "render_fixture.h"
#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/mesh_binding_double.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/draw/draw_instance.h"
#include "tools/scene3d/pol_writer.h"

namespace scene3dtest {
namespace {

using varrowengine::CConstMeshList;
using varrowengine::CDrawParam;

constexpr float kToFile = 1.0f / 0.0254f;

// A quad of clip-space corners facing the viewer at depth 0.5, in one
// colour, weighted wholly to one bone.
scene3dtools::SPolObject SkinnedQuad(const std::string& name, int32_t material, float left, float top, float right,
                                     float bottom, uint32_t colour, int32_t boneId) {
    scene3dtools::SPolObject o;
    o.name = name;
    o.materialIndex = material;
    const float xs[] = {left, right, left, right}, ys[] = {top, top, bottom, bottom};
    for (int i = 0; i < 4; ++i) {
        o.vertices.push_back({xs[i] * kToFile, ys[i] * kToFile, 0.5f * kToFile, {{boneId, 1.0f}}, {}});
        o.uv1.push_back({0.5f, -0.5f});
    }
    o.colours = {colour};
    // Written counter-clockwise: the model reverses the corners.
    for (const auto& corners : {std::array<int32_t, 3>{0, 2, 1}, std::array<int32_t, 3>{1, 2, 3}}) {
        scene3dtools::SPolTriangle t;
        for (int k = 0; k < 3; ++k) {
            t.vertices[k] = t.uv1[k] = corners[static_cast<size_t>(k)];
            t.colours[k] = 0;
            t.normals[3 * k] = 0.0f;
            t.normals[3 * k + 1] = 0.0f;
            t.normals[3 * k + 2] = -1.0f;
        }
        o.triangles.push_back(t);
    }
    return o;
}

// Logs the renderer's steps in order and fails the one asked to; its
// preparation applies the draw's shaders, as a shadow map applies its own.
class CRendererDouble final : public varrowengine::IMeshDrawRenderer {
public:
    explicit CRendererDouble(varrowengine::CRenderContext& renderContext) : context(renderContext) {}
    bool PrepareDraw(IBonePalette* palette, CDrawParam& draw) override {
        log += "prepare(" + std::to_string(palette ? palette->GetBoneIndex(0) : -1) + ")";
        lastSkinned = draw.IsSkinned();
        return !failPrepare && context.ApplyShader(draw);
    }
    bool FinishDraw() override {
        log += "finish";
        return !failFinish;
    }
    varrowengine::CRenderContext& context;
    std::string log;
    bool failPrepare = false, failFinish = false, lastSkinned = false;
};

class ConstMeshDraw : public CRenderTest {
protected:
    void SetUp() override {
        CRenderTest::SetUp();
        manager = std::make_unique<varrowengine::CResourceManager>(nullptr, surfacefactory::GetSurfaceFactory().Get(),
                                                                   graph::GetGraph().Get(), nullptr, false);
        textures = std::make_unique<varrowengine::CGameTextureCache>(*manager);
    }
    void TearDown() override {
        list.Reset();
        model.Reset();
        textures.reset();
        manager.reset();
        CRenderTest::TearDown();
    }

    // Two parts: a red one on bone 1 at the left, a green one on bone 2 at
    // the right; bone 0 is their root.
    void BuildModel() {
        scene3dtools::SPolModel m;
        m.materials = {{"red", 0, {}, {}, {}, {}}, {"green", 0, {}, {}, {}, {}}};
        m.objects = {SkinnedQuad("left", 0, -0.8f, 0.2f, -0.4f, -0.2f, 0xFFFF0000u, 11),
                     SkinnedQuad("right", 1, 0.4f, 0.2f, 0.8f, -0.2f, 0xFF00FF00u, 12)};
        m.bones = {{"root", 10, -1, 0, 0, 0, 1, 0, 0, 0}, {"a", 11, 10, 0, 0, 0, 1, 0, 0, 0},
                   {"b", 12, 10, 0, 0, 0, 1, 0, 0, 0}};
        const std::string image = scene3dtools::WritePol(m);
        model = common::CInterfacePtr<varrowengine::CPolyData>(new varrowengine::CPolyData("", nullptr));
        ASSERT_TRUE(model->Build(image.data(), image.size(), nullptr, "x\\x.pol", *textures, *manager,
                                 surfacefactory::GetSurfaceFactory().Get(), graph::GetGraph().Get(), false));
        list = common::CInterfacePtr<CConstMeshList>(new CConstMeshList("", nullptr));
        ASSERT_TRUE(list->Build(*model.Get(), true, 0, &factory));
        ASSERT_EQ(list->GetParts().size(), 2u);
    }

    std::unique_ptr<varrowengine::CResourceManager> manager;
    std::unique_ptr<varrowengine::CGameTextureCache> textures;
    CBindingFactoryDouble factory;
    common::CInterfacePtr<varrowengine::CPolyData> model;
    common::CInterfacePtr<CConstMeshList> list;
};

Matrix4 Moved(float x, float y) {
    Matrix4 m;
    m.MakeTranslationMatrix(x, y, 0.0f);
    return m;
}

TEST_F(ConstMeshDraw, EachPartDrawsWhereItsPaletteBonePutsIt) {
    BuildModel();
    if (HasFatalFailure()) return;
    // Not ready before the buffers exist.
    CDrawParam draw;
    EXPECT_FALSE(list->IsReady());
    EXPECT_FALSE(list->GetParts()[0]->Draw(draw, context));
    ASSERT_TRUE(list->BuildVertexBuffer(*model.Get(), false, true, engine.get()));
    ASSERT_TRUE(list->BuildIndexBuffer(engine.get()));
    EXPECT_TRUE(list->IsReady());

    // Bone 1 lifts by 0.5, bone 2 lowers by 0.5; bone 0 would leave both.
    varrowengine::CMatrixList bones;
    bones.Resize(3);
    bones.GetMatrices()[0] = Moved(0.0f, 0.0f);
    bones.GetMatrices()[1] = Moved(0.0f, 0.5f);
    bones.GetMatrices()[2] = Moved(0.0f, -0.5f);
    draw.lit = false;
    draw.skinned = true;
    draw.boneMatrices = &bones;
    ClearFrame();
    for (const auto& part : list->GetParts()) EXPECT_TRUE(part->Draw(draw, context));
    EXPECT_EQ(Count(platform::gpu::ECall::DrawRefused), 0u);
    const std::vector<uint8_t> rgba = Frame("const_mesh_palettes");
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, black{0, 0, 0, 255};
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.6f, 0.5f), red));
    EXPECT_TRUE(Near(ClipPixel(rgba, -0.6f, 0.0f), black));
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.6f, -0.5f), green));
    EXPECT_TRUE(Near(ClipPixel(rgba, 0.6f, 0.0f), black));
    // The caller's parameters keep their own palette.
    EXPECT_EQ(draw.boneIndexTable, nullptr);
}

TEST_F(ConstMeshDraw, TheRendererPreparesAndFinishesAroundASuccessfulDraw) {
    BuildModel();
    if (HasFatalFailure()) return;
    varrowengine::CMatrixList bones;
    bones.Resize(3);
    CDrawParam draw;
    draw.lit = false;
    draw.skinned = true;
    draw.boneMatrices = &bones;
    CRendererDouble renderer(context);
    // Buffers not made: nothing is asked of the renderer.
    EXPECT_FALSE(list->GetParts()[1]->DrawWithRenderer(draw, renderer));
    EXPECT_EQ(renderer.log, "");
    ASSERT_TRUE(list->BuildVertexBuffer(*model.Get(), false, true, engine.get()));
    ASSERT_TRUE(list->BuildIndexBuffer(engine.get()));

    const struct {
        const char* what;
        bool failPrepare, failFinish, result;
        const char* log;
    } cases[] = {
        {"all succeed", false, false, true, "prepare(2)finish"},
        {"prepare fails", true, false, false, "prepare(2)"},
        {"finish fails", false, true, false, "prepare(2)finish"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        renderer.log.clear();
        renderer.failPrepare = c.failPrepare;
        renderer.failFinish = c.failFinish;
        EXPECT_EQ(list->GetParts()[1]->DrawWithRenderer(draw, renderer), c.result);
        EXPECT_EQ(renderer.log, c.log);
        EXPECT_TRUE(renderer.lastSkinned);
    }
}

}  // namespace
}  // namespace scene3dtest
