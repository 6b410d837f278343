// Meshes of a model's constant mesh list drawn on a recording engine: which
// pass draws what with which blend, depth and alpha-test state, instanced
// batches of 64, the animated values (UV scroll, texture-frame tracks) and
// the material bindings a mesh resolves.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "recording_engine.h"
#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/motion_data.h"
#include "scene3d/data/poly_fixture.h"
#include "scene3d/draw/mesh.h"
#include "scene3d/draw/mesh_binding.h"
#include "scene3d/render/draw_param.h"
#include "scene3d/render/shader_set.h"
#include "scene3d/render/shadow_map.h"
#include "scene3d/render/surface_texture.h"
#include "scene3d/render/fake_texture.h"

namespace scene3dtest {
namespace {

using varrowengine::CConstMeshList;
using varrowengine::CMesh;
using varrowengine::CMeshDrawBinding;
using varrowengine::CMeshSet;
using varrowengine::SObjectDrawState;
using MeshListPtr = common::CInterfacePtr<CConstMeshList>;

// Logs the world matrices' x translations and the base texture of each
// shadow draw.
class CShadowMapDouble final : public varrowengine::CShadowMap {
public:
    // Each call adds one entry to both vectors, so entry i of one and of the other belongs to the
    // same draw. The return value is fixed at success; a refused shadow draw is not played here.
    bool PrepareDraw(IBonePalette*, varrowengine::CDrawParam& draw) override {
        instances.push_back(draw.GetInstanceCount());
        textures.push_back(draw.GetBaseTexture());
        return true;
    }
    bool FinishDraw() override { return true; }
    std::vector<int32_t> instances;
    // Plain addresses, compared but not followed, so the double takes no ownership of the
    // textures.
    std::vector<ITexture*> textures;
};

// Common ground of the mesh tests: one model, one mesh list with buffers, and as many owners over
// that list as a test adds. A test calls MakeModel first and AddObject after it, since the mesh
// sets are built from both model and list. Entry i of states is the owner of entry i of sets.
class MeshFixture : public PolyFixture {
protected:
    void SetUp() override {
        PolyFixture::SetUp();
        factory = std::make_unique<varrowengine::CMeshBindingFactory>(surfaces);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can
        // rely on the shader set being there.
        ASSERT_TRUE(context.CreateShaderSet(&engine));
        context.levels.shaderLevel = 2;
    }
    void TearDown() override {
        // The mesh sets go first because they were built over the states, the list and the model.
        // The context is released while the engine, a member of the fixture, is still alive.
        sets.clear();
        states.clear();
        list.Reset();
        model.Reset();
        context.Release();
        PolyFixture::TearDown();
    }

    // A model of the objects over plain materials, its list with buffers on
    // the recording engine.
    void MakeModel(std::vector<scene3dtools::SPolObject> objects, int32_t materials = 1) {
        model = Build(PlainModel(materials, std::move(objects)));
        ASSERT_TRUE(model.IsValid());
        list = MeshListPtr(new CConstMeshList("", nullptr));
        // The bindings come from the factory in this step. Both buffer steps come after it because
        // they work from the parts built here.
        ASSERT_TRUE(list->Build(*model.Get(), false, 0, factory.get()));
        ASSERT_TRUE(list->BuildVertexBuffer(*model.Get(), false, false, &engine));
        ASSERT_TRUE(list->BuildIndexBuffer(&engine));
    }
    // The model's own settings of the mesh's part, changed in place.
    static varrowengine::CPolyMesh& Settings(const CMesh& mesh) {
        // A change made through this reference stays until it is written again. A test that runs
        // several cases on one mesh must therefore set each setting it varies in each case, as the
        // table of passes does.
        return const_cast<varrowengine::CPolyMesh&>(mesh.GetSettings());
    }
    static CMesh& Named(CMeshSet& set, const std::string& name) {
        for (const auto& mesh : set.GetMeshes())
            if (mesh->GetName() == name) return *mesh;
        // An unknown name marks the test as failed but still has to return a reference, so the
        // first mesh stands in. The set must hold at least one mesh for that.
        ADD_FAILURE() << name;
        return *set.GetMeshes()[0];
    }

    // A new owner with its mesh set over the list.
    CMeshSet& AddObject() {
        // Held by pointer so that a growing vector does not move the state. Tests change a state
        // after the set is built and expect its meshes to follow.
        states.push_back(std::make_unique<SObjectDrawState>());
        sets.push_back(std::make_unique<CMeshSet>());
        // EXPECT rather than ASSERT: GoogleTest's ASSERT macros return without a value and so do
        // not compile in a function that returns a reference.
        EXPECT_TRUE(sets.back()->Build(*model.Get(), *states.back(), list.Get()));
        return *sets.back();
    }

    CRecordingEngine engine;
    varrowengine::CRenderContext context;
    varrowengine::CSurfaceTextureCache surfaces;
    std::unique_ptr<varrowengine::CMeshBindingFactory> factory;
    PolyPtr model;
    MeshListPtr list;
    std::vector<std::unique_ptr<SObjectDrawState>> states;
    std::vector<std::unique_ptr<CMeshSet>> sets;
};

// Adds nothing to the fixture. TEST_F takes the suite's name from the class, so this sets the pass
// tests apart from the binding tests.
class MeshPasses : public MeshFixture {};

// Takes one mesh through the table, rewriting its alpha, settings and owner state for each case.
// Draw and WantsPass are held to the same expected value, so what a mesh announces and what it
// draws cannot drift apart.
TEST_F(MeshPasses, EachPassDrawsWhatItsTestAllowsWithItsState) {
    struct Case {
        const char* notice;
        float alpha;
        // The first two go into the mesh's settings, the last two into its owner's state.
        bool alphaBlend, additive, drawsEdge, translucentDepth;
        // Pass 0 to 6: drawn?
        std::array<bool, 7> drawn;
    };
    // The opaque mesh draws in passes 0 and 3. Alpha below 1 or alpha blending moves it to pass 4,
    // additive blending to pass 5 instead. Edges add pass 1 to the opaque mesh and translucent
    // depth adds pass 2 to the one at 0.5, yet at alpha 0 both flags together add nothing.
    const Case cases[] = {
        {"opaque", 1.0f, false, false, false, false, {true, false, false, true, false, false, false}},
        {"opaque with edges", 1.0f, false, false, true, false, {true, true, false, true, false, false, false}},
        {"alpha 0.999 is translucent", 0.999f, false, false, false, false,
         {false, false, false, false, true, false, false}},
        {"translucent depth", 0.5f, false, false, false, true, {false, false, true, false, true, false, false}},
        {"alpha blending at 1", 1.0f, true, false, false, false, {false, false, false, false, true, false, false}},
        {"additive", 0.5f, false, true, false, false, {false, false, false, false, false, true, false}},
        {"alpha 0 blended is never drawn", 0.0f, true, false, true, true,
         {false, false, false, false, false, false, false}},
        {"alpha 0 unblended is never drawn", 0.0f, false, false, false, false,
         {false, false, false, false, false, false, false}},
    };
    MakeModel({StripObject("part", 0, 2)});
    // An ASSERT inside MakeModel leaves just that function. Without this check the test would run
    // on with a model or list that was not built.
    if (HasFatalFailure()) return;
    CMeshSet& set = AddObject();
    ASSERT_EQ(set.GetMeshes().size(), 1u);
    CMesh& mesh = *set.GetMeshes()[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        mesh.alpha = c.alpha;
        Settings(mesh).alphaBlend = c.alphaBlend;
        Settings(mesh).additiveBlend = c.additive;
        states[0]->drawsEdge = c.drawsEdge;
        states[0]->translucentDepth = c.translucentDepth;
        for (int32_t pass = 0; pass < 7; ++pass) {
            SCOPED_TRACE(pass);
            engine.draws.clear();
            // True means that nothing failed, not that something was drawn: a pass the mesh stays
            // out of also returns true.
            EXPECT_TRUE(mesh.Draw(pass, context, &engine));
            ASSERT_EQ(engine.draws.size(), c.drawn[static_cast<size_t>(pass)] ? 1u : 0u);
            EXPECT_EQ(set.WantsPass(pass), c.drawn[static_cast<size_t>(pass)]);
            if (engine.draws.empty()) continue;
            const SRecordedState& s = engine.draws[0].state;
            const bool blended = pass == 4 || pass == 5;
            // Mode 3 goes with additive blending and 1 with alpha blending. The "translucent
            // depth" case shows both sides at alpha 0.5: pass 2 records mode 0, depth writes on
            // and alpha 1, while pass 4 records mode 1, depth writes off and alpha 0.5.
            EXPECT_EQ(s.blendMode, blended ? (c.additive ? 3 : 1) : 0);
            EXPECT_TRUE(s.depthTest);
            EXPECT_EQ(s.depthWrite, !blended);
            EXPECT_FLOAT_EQ(engine.draws[0].alpha, blended ? c.alpha : 1.0f);
        }
    }
}

TEST_F(MeshPasses, CutOutsTestAlphaOutsideTheZMapAndCollisionAndZWriteSettingsHold) {
    // The names carry the settings: "(sprite)" has to yield the sprite flag and "collision" the
    // collision flag, which the two checks below confirm before the passes rely on them.
    MakeModel({StripObject("leaf(sprite)", 0, 1), StripObject("collision", 0, 1)});
    if (HasFatalFailure()) return;
    CMeshSet& set = AddObject();
    ASSERT_EQ(set.GetMeshes().size(), 2u);
    CMesh& leaf = Named(set, "leaf(sprite)");
    CMesh& collision = Named(set, "collision");
    // Comes before the draws because a mesh's alpha decides which passes it takes part in.
    set.SetAlpha(1.0f, nullptr, 0.0f);
    EXPECT_TRUE(leaf.GetSettings().sprite);
    EXPECT_TRUE(collision.GetSettings().collision);
    for (const int32_t pass : {0, 3}) {
        engine.draws.clear();
        ASSERT_TRUE(leaf.Draw(pass, context, &engine));
        ASSERT_EQ(engine.draws.size(), 1u);
        // Pass 0 must test against 192, while pass 3 must leave the test off with a reference of
        // 0, though both draw the same cut-out.
        EXPECT_EQ(engine.draws[0].state.alphaTest, pass != 3);
        EXPECT_EQ(engine.draws[0].state.alphaReference, pass != 3 ? 192u : 0u);
        // Switched off after the draw.
        EXPECT_FALSE(engine.state.alphaTest);
    }
    // Collision parts are never seen.
    engine.draws.clear();
    for (int32_t pass = 0; pass < 7; ++pass) EXPECT_TRUE(collision.Draw(pass, context, &engine));
    EXPECT_TRUE(engine.draws.empty());
    // Without Z writes the opaque pass tests depth but does not write it.
    Settings(leaf).depthWrite = false;
    // The collision part recorded nothing, so back() below is the draw made here.
    ASSERT_TRUE(leaf.Draw(0, context, &engine));
    EXPECT_TRUE(engine.draws.back().state.depthTest);
    EXPECT_FALSE(engine.draws.back().state.depthWrite);
}

// Fills the parameters without drawing. Nearly every input has a value of its own, so a field
// copied from the wrong place shows up. Exact comparison is enough because the values are passed
// on rather than computed.
TEST_F(MeshPasses, DrawParametersFollowThePassAndTheOwner) {
    MakeModel({StripObject("part", 0, 1)});
    if (HasFatalFailure()) return;
    CMeshSet& set = AddObject();
    CMesh& mesh = *set.GetMeshes()[0];
    mesh.alpha = 0.5f;
    mesh.colourMultiplier = {0.5f, 0.25f, 1.0f, 1.0f};
    mesh.colourOffset = {0.1f, 0.2f, 0.3f, 0.0f};
    mesh.uvOffset[0] = 0.25f;
    mesh.shaderValue = 0.75f;
    states[0]->receivesShadow = true;
    states[0]->world.MakeTranslationMatrix(1.0f, 2.0f, 3.0f);
    // A fresh object for each pass, so a value left by one fill cannot satisfy the checks of the
    // next.
    varrowengine::CDrawParam shaded, depth;
    // In the translucent pass the colour multiplier arrives as diffuse, the colour offset as
    // ambient and the shader value as grayscale. The owner supplies the world matrix and the
    // shadow flag.
    mesh.FillDrawParam(varrowengine::PassTranslucent, shaded, &engine);
    EXPECT_EQ(shaded.diffuse[1], 0.25f);
    EXPECT_EQ(shaded.ambient[2], 0.3f);
    EXPECT_EQ(shaded.alpha, 0.5f);
    EXPECT_EQ(shaded.uvOffset[0], 0.25f);
    EXPECT_EQ(shaded.grayscale, 0.75f);
    EXPECT_TRUE(shaded.lit);
    EXPECT_TRUE(shaded.receivesShadow);
    EXPECT_EQ(shaded.world.m[3][1], 2.0f);
    mesh.FillDrawParam(varrowengine::PassTranslucentDepth, depth, &engine);
    // The depth pass drops the mesh's colours for neutral ones: multiplier 1 instead of 0.25,
    // offset 0 instead of 0.3 and alpha 1 instead of 0.5.
    EXPECT_EQ(depth.diffuse[1], 1.0f);
    EXPECT_EQ(depth.ambient[2], 0.0f);
    EXPECT_EQ(depth.alpha, 1.0f);
    EXPECT_FALSE(depth.lit);
    varrowengine::CDrawParam zmap;
    mesh.FillDrawParam(varrowengine::PassZMap, zmap, &engine);
    EXPECT_TRUE(zmap.depthOnly);
    EXPECT_FALSE(zmap.lit);
}

TEST_F(MeshPasses, EqualMeshesDrawInChunksOf64) {
    MakeModel({StripObject("part", 0, 1)});
    if (HasFatalFailure()) return;
    std::vector<CMesh*> meshes;
    // 130 is two full chunks and a rest: 64 + 64 + 2. The owners differ in their world matrices,
    // which must not keep their meshes from sharing a draw.
    for (int i = 0; i < 130; ++i) {
        CMeshSet& set = AddObject();
        set.SetAlpha(1.0f, nullptr, 0.0f);
        states.back()->world.MakeTranslationMatrix(static_cast<float>(i), 0.0f, 0.0f);
        // Has no part in the pass draws; the shadow batch further down needs it.
        states.back()->castsShadow = true;
        meshes.push_back(set.GetMeshes()[0].get());
    }
    ASSERT_TRUE(CMesh::DrawBatch(meshes, varrowengine::PassOpaque, context, &engine));
    ASSERT_EQ(engine.draws.size(), 3u);
    EXPECT_EQ(engine.draws[0].instances, 64);
    EXPECT_EQ(engine.draws[1].instances, 64);
    EXPECT_EQ(engine.draws[2].instances, 2);
    for (const auto& d : engine.draws) EXPECT_EQ(d.kind, "instanced");
    // A pass the first mesh does not want draws nothing.
    engine.draws.clear();
    EXPECT_TRUE(CMesh::DrawBatch(meshes, varrowengine::PassTranslucent, context, &engine));
    EXPECT_TRUE(engine.draws.empty());
    // The shadow batches chunk the same way.
    CShadowMapDouble shadow;
    ASSERT_TRUE(CMesh::DrawShadowBatch(meshes, shadow));
    EXPECT_EQ(shadow.instances, (std::vector<int32_t>{64, 64, 2}));
    // A failed draw stops the batch.
    engine.failDraws = true;
    engine.draws.clear();
    EXPECT_FALSE(CMesh::DrawBatch(meshes, varrowengine::PassOpaque, context, &engine));
    // The engine records a draw before failing it. One entry therefore means that the first chunk
    // was tried and the other two were not.
    EXPECT_EQ(engine.draws.size(), 1u);
}

TEST_F(MeshPasses, ShadowDrawsTakeTheTextureFrameOrTheFirstTexture) {
    MakeModel({StripObject("part", 0, 1)});
    if (HasFatalFailure()) return;
    CMeshSet& set = AddObject();
    CMesh& mesh = *set.GetMeshes()[0];
    CFakeTexture first, second;
    CMeshDrawBinding& binding = *mesh.GetBinding();
    // Gives the binding two texture frames: index 0 is first and index 1 is second.
    for (ITexture* t : {static_cast<ITexture*>(&first), static_cast<ITexture*>(&second)}) {
        binding.textures.push_back(std::make_shared<varrowengine::CSurfaceTexture>());
        binding.textures.back()->SetTexture(t);
    }
    CShadowMapDouble shadow;
    // Not cast: alpha below 1 or an owner that casts none.
    mesh.alpha = 0.5f;
    // The two conditions are tried one at a time, so each must stop the shadow by itself. Casting
    // none still counts as success.
    states[0]->castsShadow = true;
    EXPECT_TRUE(mesh.DrawShadow(shadow, &engine));
    mesh.alpha = 1.0f;
    states[0]->castsShadow = false;
    EXPECT_TRUE(mesh.DrawShadow(shadow, &engine));
    EXPECT_TRUE(shadow.textures.empty());
    states[0]->castsShadow = true;
    // Frame 1 picks the second texture. Frame 5 lies past the end of two textures and -1 before
    // the start, and both fall back to the first. Each frame is drawn alone and then as a batch of
    // one, which makes the six entries expected below.
    for (const int32_t frame : {1, 5, -1}) {
        mesh.textureFrame = frame;
        EXPECT_TRUE(mesh.DrawShadow(shadow, &engine));
        EXPECT_TRUE(CMesh::DrawShadowBatch({&mesh}, shadow));
    }
    EXPECT_EQ(shadow.textures, (std::vector<ITexture*>{&second, &second, &first, &first, &first, &first}));
    // The key is the low 32 bits of the address of the surface texture, not of the engine texture
    // inside it. Once the textures are cleared it becomes 0 instead of reading an entry that is
    // gone.
    EXPECT_EQ(mesh.GetSortKey(1), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(binding.textures[0].get())));
    binding.textures.clear();
    EXPECT_EQ(mesh.GetSortKey(1), 0u);
    EXPECT_EQ(mesh.GetSortKey(0), 0u);
}

TEST_F(MeshPasses, MeshesWithoutFacesOrBeforeTheBuffersAreNotCollected) {
    MakeModel({StripObject("a", 0, 1), StripObject("b(alpha)", 0, 1)});
    if (HasFatalFailure()) return;
    CMeshSet& set = AddObject();
    set.SetAlpha(1.0f, nullptr, 0.0f);
    // "(alpha)" in the name turns on alpha blending, so "b" counts as translucent even at alpha 1.
    // That sends it to the singles, while the opaque "a" may be batched.
    EXPECT_TRUE(Named(set, "b(alpha)").GetSettings().alphaBlend);
    varrowengine::SDrawableLists lists;
    set.CollectDrawables(lists);
    ASSERT_EQ(lists.batchable.size(), 1u);
    ASSERT_EQ(lists.singles.size(), 1u);
    EXPECT_EQ(lists.batchable[0], &Named(set, "a"));
    EXPECT_EQ(lists.singles[0], &Named(set, "b(alpha)"));
    CMeshSet empty;
    // The same lists are passed again: a set that was not built adds nothing and leaves the
    // entries already collected in place.
    empty.CollectDrawables(lists);
    EXPECT_EQ(lists.singles.size(), 1u);
}

// ---- animated values

TEST(MeshValues, UVScrollStaysWithinZeroAndOne) {
    // With 1000 as the elapsed time the offset moves by exactly the speed. Here 0.75 - 1 = -0.25,
    // which wraps to 0.75.
    EXPECT_FLOAT_EQ(varrowengine::AdvanceUVOffset(0.75f, -1.0f, 1000.0f), 0.75f);
    EXPECT_FLOAT_EQ(varrowengine::AdvanceUVOffset(0.5f, 0.75f, 1000.0f), 0.25f);
    EXPECT_FLOAT_EQ(varrowengine::AdvanceUVOffset(0.5f, 0.0f, 1000.0f), 0.5f);
    EXPECT_FLOAT_EQ(varrowengine::AdvanceUVOffset(0.25f, -0.5f, 1000.0f), 0.75f);
    // More than one whole turn in a single step: 2.5 wraps to 0.5, so subtracting 1 once would not
    // be enough.
    EXPECT_FLOAT_EQ(varrowengine::AdvanceUVOffset(0.0f, 2.5f, 1000.0f), 0.5f);
}

TEST(MeshValues, TextureFrameTrackHoldsEachKeyUntilTheNext) {
    std::vector<varrowengine::SMotionValueKey> keys(2);
    keys[0].frame = 0;
    keys[0].textureFrame = 4;
    keys[1].frame = 10;
    keys[1].textureFrame = 7;
    // At 9.99 the first key still holds, so the frame is not rounded up to 10. Before the first
    // key its value applies, and after the last key the last one stays.
    const std::pair<float, int32_t> cases[] = {{5.0f, 4}, {10.0f, 7}, {50.0f, 7}, {-3.0f, 4}, {9.99f, 4}};
    for (const auto& [frame, expected] : cases) EXPECT_EQ(varrowengine::TextureFrameAt(keys, frame), expected) << frame;
    // A track without keys yields frame 0.
    EXPECT_EQ(varrowengine::TextureFrameAt({}, 3.0f), 0);
}

TEST(MeshValues, ValueAndColourTracksInterpolateBetweenLinearKeys) {
    std::vector<varrowengine::SMotionValueKey> alpha(2);
    alpha[0].frame = 0;
    alpha[0].alpha = 0.0f;
    alpha[1].frame = 10;
    alpha[1].alpha = 1.0f;
    // Halfway between 0 and 1 gives 0.5. Outside the keys the nearest key's value holds; the line
    // is not carried on to -0.5 or 1.5.
    EXPECT_FLOAT_EQ(varrowengine::ValueTrackAt(alpha, 5.0f), 0.5f);
    EXPECT_FLOAT_EQ(varrowengine::ValueTrackAt(alpha, -5.0f), 0.0f);
    EXPECT_FLOAT_EQ(varrowengine::ValueTrackAt(alpha, 15.0f), 1.0f);
    // Interpolation 0 on the earlier key turns the stretch after it into a step, so frame 5 gives
    // 0 instead of 0.5.
    alpha[0].interpolation = 0;
    EXPECT_FLOAT_EQ(varrowengine::ValueTrackAt(alpha, 5.0f), 0.0f);
    std::vector<varrowengine::SMotionColorKey> colour(2);
    // The first key keeps its defaults, which the expected values take as frame 0 and a colour of
    // zeros. Frame 2 of 4 is then half of the second key's colour.
    colour[1].frame = 4;
    colour[1].colour = {1.0f, 0.5f, 0.0f, 0.0f};
    const Vector4 half = varrowengine::ColourTrackAt(colour, 2.0f);
    EXPECT_FLOAT_EQ(half.x, 0.5f);
    EXPECT_FLOAT_EQ(half.y, 0.25f);
}

// ---- bindings

TEST(MeshBindings, MultiPartAndTwoLayerMaterialsChooseSubBindings) {
    CMeshDrawBinding material;
    // With this kind the index passed to the lookup chooses the sub-binding, so 2 finds "sub2".
    material.kind = 1;
    for (int i = 0; i < 3; ++i) {
        material.subBindings.push_back(std::make_unique<CMeshDrawBinding>());
        material.subBindings.back()->name = "sub" + std::to_string(i);
    }
    CMeshDrawBinding* main = nullptr;
    CMeshDrawBinding* second = nullptr;
    EXPECT_TRUE(varrowengine::LookupMeshBindings(&material, 2, false, main, second));
    EXPECT_EQ(main->name, "sub2");
    // Out of range, or a removed entry: the first sub-binding.
    EXPECT_TRUE(varrowengine::LookupMeshBindings(&material, 7, false, main, second));
    EXPECT_EQ(main->name, "sub0");
    // Index 1 is still in range but its entry is null, so the lookup has to check the pointer as
    // well as the size.
    material.subBindings[1].reset();
    EXPECT_TRUE(varrowengine::LookupMeshBindings(&material, 1, false, main, second));
    EXPECT_EQ(main->name, "sub0");
    EXPECT_EQ(second, nullptr);

    // Two layers over a plain material: its first two sub-bindings.
    CMeshDrawBinding layered;
    for (int i = 0; i < 2; ++i) {
        layered.subBindings.push_back(std::make_unique<CMeshDrawBinding>());
        layered.subBindings.back()->name = "layer" + std::to_string(i);
    }
    // The two-layer flag alone selects both layers; the kind is left at its default.
    EXPECT_TRUE(varrowengine::LookupMeshBindings(&layered, 0, true, main, second));
    EXPECT_EQ(main->name, "layer0");
    EXPECT_EQ(second->name, "layer1");
    // A two-layer mesh of a material without sub-bindings has none.
    CMeshDrawBinding plain;
    EXPECT_FALSE(varrowengine::LookupMeshBindings(&plain, 0, true, main, second));
    // The failed lookup must clear its output, which still pointed at "layer0" from the call
    // before.
    EXPECT_EQ(main, nullptr);
    EXPECT_FALSE(varrowengine::LookupMeshBindings(nullptr, 0, false, main, second));
}

TEST(MeshBindings, ReadyOnlyOnceEveryTextureIsUploaded) {
    CFakeTexture texture;
    CMeshDrawBinding binding;
    // An empty binding has nothing to wait for and so counts as ready.
    EXPECT_TRUE(binding.IsReady());
    binding.subBindings.push_back(std::make_unique<CMeshDrawBinding>());
    // The null entry must be skipped both in the search for a normal map and in the readiness
    // check.
    binding.subBindings.push_back(nullptr);
    binding.subBindings[0]->normalMap = std::make_shared<varrowengine::CSurfaceTexture>();
    EXPECT_TRUE(binding.HasNormalMap());
    // The surface exists but holds no texture yet. HasNormalMap already says yes at this point, so
    // it does not tell whether the map can be used.
    EXPECT_FALSE(binding.IsReady());
    binding.subBindings[0]->normalMap->SetTexture(&texture);
    EXPECT_TRUE(binding.IsReady());
    EXPECT_EQ(binding.GetTexture(0), nullptr);
}

class MeshBindingFactory : public MeshFixture {};

TEST_F(MeshBindingFactory, ListsBuildWithTheDrawablesBindings) {
    MakeModel({StripObject("a", 0, 1), StripObject("b", 1, 1)}, 2);
    if (HasFatalFailure()) return;
    ASSERT_EQ(list->GetBindings().size(), 2u);
    EXPECT_FALSE(varrowengine::AnyNormalMap(*list.Get()));
    EXPECT_TRUE(varrowengine::AreMeshBindingsReady(*list.Get()));
    CMeshDrawBinding* main = nullptr;
    CMeshDrawBinding* second = nullptr;
    ASSERT_TRUE(varrowengine::LookupMeshBindings(*list.Get(), 1, 0, false, main, second));
    // The part must hold the very binding the lookup finds, the same pointer and not an equal
    // copy.
    EXPECT_EQ(list->GetParts()[1]->GetPrimaryBinding(), main);
    // A material index outside the two bindings fails, unlike a sub-binding index, which falls
    // back to the first entry.
    EXPECT_FALSE(varrowengine::LookupMeshBindings(*list.Get(), 9, 0, false, main, second));
    // A null material makes no binding.
    EXPECT_EQ(factory->MakeBinding(nullptr, 0), nullptr);
}

// ---- hostile models

TEST_F(MeshBindingFactory, SkinnedPartsNamingBonesTheBackEndCannotHoldFail) {
    struct Case {
        const char* notice;
        std::vector<scene3dtools::SPolWeight> weights;
        bool builds;
    };
    const Case cases[] = {
        {"bone 1023", {{1023, 1.0f}}, true},
        {"bone 1025", {{1025, 1.0f}}, false},
        {"six influences are clipped to four", {{1, 0.5f}, {2, 0.1f}, {3, 0.1f}, {4, 0.1f}, {5, 0.1f}, {6, 0.1f}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        scene3dtools::SPolModel m = PlainModel(1, {StripObject("body", 0, 1)});
        // 1030 bones, so that ids 1023 and 1025 both exist in the model. The case that fails does
        // so for the bone's number and not because the bone is unknown.
        for (int32_t id = 0; id < 1030; ++id) m.bones.push_back({"b" + std::to_string(id), id, -1, 0, 0, 0, 1, 0, 0, 0});
        for (auto& v : m.objects[0].vertices) v.weights = c.weights;
        const PolyPtr skinned = Build(m);
        ASSERT_TRUE(skinned.IsValid());
        MeshListPtr skinnedList(new CConstMeshList("", nullptr));
        ASSERT_TRUE(skinnedList->Build(*skinned.Get(), true, 0, factory.get()));
        // Declared before the set so that it outlives the set built over it.
        SObjectDrawState state;
        CMeshSet set;
        // Drops notices from the earlier steps, so those taken after the build come from the build
        // alone.
        TakeNotices();
        EXPECT_EQ(set.Build(*skinned.Get(), state, skinnedList.Get()), c.builds);
        const std::vector<std::string> notices = TakeNotices();
        if (!c.builds) {
            // The model is outside the cache: its name is empty.
            EXPECT_EQ(notices, std::vector<std::string>{Cp("モーションオブジェクト【  】\n读取失败")});
            continue;
        }
        EXPECT_TRUE(notices.empty());
        const auto bytes = skinnedList->MakeVertexData(*skinned.Get(), false, true);
        // A vertex takes 88 bytes and its four weights fill the last 16, from byte 72 on. One
        // whole vertex is therefore enough for the copy below to stay inside the data.
        ASSERT_GE(bytes.size(), 88u);
        // At most four weights reach a vertex, and they still add up to 1.
        float weights[4];
        std::memcpy(weights, bytes.data() + 72, 16);
        // The six weights add up to 1, but dropping two of the 0.1 ones leaves 0.8. The four that
        // remain have to be scaled up again, or the vertex would be pulled towards the origin.
        EXPECT_FLOAT_EQ(weights[0] + weights[1] + weights[2] + weights[3], 1.0f);
    }
}

}  // namespace
}  // namespace scene3dtest
