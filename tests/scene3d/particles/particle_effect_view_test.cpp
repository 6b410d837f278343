// The particle effect view over real instances of kind 8: its sound started
// on a recording output whenever the effect starts over, its draws on a
// recording engine, its model particles, the gizmo lines of the emitters a
// script selects, the bones of the instance it is linked to, its place among
// the drawables, the instance views that make it, and an effect reloaded by
// script while its view builds.
#include <gtest/gtest.h>

#include <cfloat>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/imemory.h"
#include "foundation/worker_queue.h"
#include "scene3d/data/poly_fixture.h"
#include "scene3d/draw/instance_view.h"
#include "scene3d/draw/line_list.h"
#include "scene3d/draw/motion_object.h"
#include "scene3d/draw/recording_engine.h"
#include "scene3d/engine/app.h"
#include "scene3d/engine/varrow_script_fixture.h"
#include "scene3d/particles/particle_effect.h"
#include "scene3d/particles/particle_effect_view.h"
#include "scene3d/render/renderer.h"
#include "scene3d/render/shader_set.h"
#include "scene3d/scene/instance.h"
#include "scene3d/vector_math.h"
#include "tools/scene3d/particle_effect_writer.h"
#include "tools/scene3d/pol_writer.h"

#include "particle_test_models.h"

namespace scene3dtest {
namespace {

using scene3dtools::SEffectText;
using scene3dtools::SEmitterText;
using varrowengine::CInstance;
using varrowengine::CParticleEffectView;

struct SSoundStart {
    int32_t set = 0;
    int32_t size = 0;
    uint32_t startMs = 0;
    bool operator==(const SSoundStart&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SSoundStart& s) {
    return out << "{set " << s.set << ", " << s.size << " bytes, " << s.startMs << " ms}";
}

// Keeps what the view asks of the sound engine; every start must follow
// the set's configuration.
class CRecordingSound final : public varrowengine::IParticleSoundOutput {
public:
    void ConfigureSet(int32_t set, int32_t interval, bool overlap) override {
        configured = set == 4 && interval == 200 && overlap;
    }
    void PlayMemory(int32_t set, const void* data, int32_t size, uint32_t startMs) override {
        EXPECT_TRUE(configured);
        EXPECT_NE(data, nullptr);
        configured = false;
        starts.push_back({set, size, startMs});
    }
    std::vector<SSoundStart> starts;
    bool configured = false;
};

// A billboard emitter of the texture puff moving along x from x0 over
// frames 0 to 60, one particle living all the while.
SEmitterText BillboardEmitter(const std::string& id, double x0) {
    return SEmitterText(id)
        .String("テクスチャ", "puff")
        .Int("ブレンド类型", 1)
        .IntArray("寿命", {200, 0})
        .Int("エミッタ連動类型", 1)
        .Keys("位置列表", {{0, 1, x0, 0, 0}, {60, 0, x0 + 6.0, 0, 0}});
}

// Three model particles of the tail, each walking its chain of dynamic
// bones.
SEffectText WalkingTails() {
    SEffectText text;
    text.emitters.push_back(SEmitterText("0")
                                .Int("种类", 1)
                                .String("ポリゴン", "tail")
                                .String("モーション", "turn")
                                .Int("個数", 3)
                                .IntArray("寿命", {200, 0})
                                .Keys("位置列表", {{0, 1, 0, 0, 0}, {10, 0, 5, 0, 0}}));
    return text;
}

class ParticleEffectViews : public VarrowEngineLibraryTest {
protected:
    void AddToWorld() override {
        AddEntry("fx\\smoke\\puff.png.qnt", QntPicture(Solid(4, 4, 255, 255, 255, 128)));
        // The model of the effect's model particles: two flat triangles.
        AddPacked("fx\\smoke\\ring\\ring.pol", scene3dtools::WritePol(PlainModel(1, {StripObject("ring", 0, 2)})));
        // A chain whose walk steps a bone file as costly as one may be.
        AddPacked("fx\\smoke\\tail\\tail.pol", scene3dtools::WritePol(ChainModel()));
        AddPacked("fx\\smoke\\tail\\walk.mot", ChainWalkMotion());
        AddEntry("fx\\smoke\\tail\\tail.txtex.ex", MotionList({{"turn", "walk", 0}}));
        AddPacked("fx\\smoke\\tail\\tail.bone", TouchingTailBones());
    }
    void SetUp() override {
        VarrowEngineLibraryTest::SetUp();
        if (HasFatalFailure()) return;
        Manager().SetParticleEffectMaker([](const std::string& name) -> std::shared_ptr<varrowengine::IParticleEffect> {
            return std::make_shared<varrowengine::CParticleEffect>(name);
        });
        ASSERT_TRUE(context.CreateShaderSet(&engine));
        context.levels.shaderLevel = 2;
        if (!graphEngine->IsCreated()) {
            ASSERT_TRUE(graphEngine->Create());
        }
    }
    void TearDown() override {
        views.reset();
        context.Release();
        VarrowEngineLibraryTest::TearDown();
    }

    // Instance 0, of kind 8, showing fx\smoke defined by the text.
    CInstance& EffectInstance(const SEffectText& text) {
        varrowengine::CPluginScene& scene = Scene(0);
        const int32_t slot = scene.AddInstance();
        std::shared_ptr<CInstance> instance = scene.GetInstances().GetAt(slot);
        instance->SetKind(varrowengine::kInstanceParticles);
        EXPECT_TRUE(scene.LoadInstance(slot, "fx\\smoke"));
        App().GetWorkerQueue().WaitIdle();
        EXPECT_TRUE(Manager().ReplaceParticleDefinition("fx\\smoke", scene3dtools::WriteEffectEXText(text),
                                                        *instance->GetParticleEffect()));
        return *instance;
    }
    // The hero walking in a new slot of scene 0, which link 0 of the
    // instance names.
    std::shared_ptr<CInstance> LinkedHero(CInstance& instance) {
        varrowengine::CPluginScene& scene = Scene(0);
        const int32_t slot = scene.AddInstance();
        std::shared_ptr<CInstance> hero = scene.GetInstances().GetAt(slot);
        hero->SetKind(varrowengine::kInstanceSkinnedModel);
        EXPECT_TRUE(scene.LoadInstance(slot, "chara\\hero"));
        App().GetWorkerQueue().WaitIdle();
        EXPECT_TRUE(scene.LoadMotion(slot, "walk"));
        App().GetWorkerQueue().WaitIdle();
        hero->Update(0);
        EXPECT_FALSE(hero->IsLoading());
        instance.links[0] = slot;
        return hero;
    }
    std::unique_ptr<CParticleEffectView> BuiltView(CInstance& instance) {
        auto view = std::make_unique<CParticleEffectView>(&sound);
        EXPECT_TRUE(view->Build(instance.GetParticleEffect(), Textures(), Manager(), 0));
        EXPECT_TRUE(view->FinishGpuObjects(&engine));
        return view;
    }
    // The instance at the frame in the mode, then the view's two steps.
    bool Frame(CParticleEffectView& view, CInstance& instance, float frame, int32_t mode) {
        instance.GetMotion().frame = frame;
        instance.GetMotion().mode = mode;
        Matrix4 identity;
        identity.SetIdentity();
        return view.Update(frame, instance) &&
               view.BuildFrame(instance, Vector3{0.0f, 0.0f, -10.0f}, Vector3{0.0f, 1.0f, 0.0f},
                               Vector3{1.0f, 0.0f, 0.0f}, identity, 16.0f, &engine);
    }

    // A view list of its own in views, and what its builds are handed.
    varrowengine::SViewBuildContext NewViews(bool threadLoading) {
        views = std::make_unique<varrowengine::CInstanceViewList>(threadLoading);
        varrowengine::SViewBuildContext build;
        build.device = graphEngine.Get();
        build.manager = &Manager();
        build.textures = &Textures();
        if (threadLoading) build.queue = &App().GetWorkerQueue();
        return build;
    }

    CRecordingSound sound;
    CRecordingEngine engine;
    varrowengine::CRenderContext context;
    std::unique_ptr<varrowengine::CInstanceViewList> views;
};

TEST_F(ParticleEffectViews, TheSoundStartsWhenTheEffectStartsOverAtTheFramesPosition) {
    const struct {
        const char* name;
        int32_t mode;
        bool withSound;
        std::vector<float> frames;
        std::vector<uint32_t> starts;
    } cases[] = {
        // The first prepared frame, a wrap back to 0, a frame prepared twice.
        {"looping", varrowengine::kMotionLoop, true, {30, 31, 32, 0, 1, 1, 2}, {999, 0, 33}},
        {"once", varrowengine::kMotionPlayOnce, true, {0, 10, 20}, {0}},
        {"paused", varrowengine::kMotionStopped, true, {30, 31, 0, 0}, {}},
        {"without a sound", varrowengine::kMotionLoop, false, {30, 0}, {}},
        // A frame before the start plays from the sound's beginning.
        {"negative frame", varrowengine::kMotionLoop, true, {-3}, {0}},
    };
    CInstance& instance = EffectInstance(SEffectText{});
    const std::string wave = "RIFF....WAVEfmt ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        instance.GetParticleEffect()->SetSoundData(
            c.withSound ? common::CInterfacePtr<IMemory>(new common::CIMemory(wave.data(), wave.size()))
                        : common::CInterfacePtr<IMemory>());
        sound.starts.clear();
        auto view = BuiltView(instance);
        for (const float frame : c.frames) ASSERT_TRUE(Frame(*view, instance, frame, c.mode));
        std::vector<SSoundStart> expected;
        for (const uint32_t ms : c.starts) expected.push_back({4, static_cast<int32_t>(wave.size()), ms});
        EXPECT_EQ(sound.starts, expected);
    }
}

TEST_F(ParticleEffectViews, BillboardsAreDrawnInTheTranslucentPassAndTheViewIsDrawnLast) {
    SEffectText text;
    text.emitters.push_back(BillboardEmitter("0", 0.0));
    text.emitters.push_back(BillboardEmitter("1", 20.0));
    CInstance& instance = EffectInstance(text);
    auto view = BuiltView(instance);
    EXPECT_TRUE(view->IsTranslucent());
    EXPECT_EQ(view->GetDepth(), -FLT_MAX);
    EXPECT_EQ(view->GetSortKey(0), 0u);
    EXPECT_FALSE(view->HasCamera());
    ASSERT_TRUE(Frame(*view, instance, 30.0f, varrowengine::kMotionLoop));
    ASSERT_EQ(view->GetBatches().GetRecords().size(), 2u);
    // Both quads follow their emitter's keys: at frame 30 halfway along.
    const auto& records = view->GetBatches().GetRecords();
    EXPECT_FLOAT_EQ(records[0]->corners[0].x + 1.0f, 23.0f);  // the far emitter first
    EXPECT_FLOAT_EQ(records[1]->corners[0].x + 1.0f, 3.0f);
    for (const int32_t pass : {varrowengine::PassOpaque, varrowengine::PassTranslucentDepth,
                               varrowengine::PassAdditive, varrowengine::PassOverlay}) {
        EXPECT_TRUE(view->Draw(pass, context, &engine));
        EXPECT_TRUE(engine.draws.empty()) << pass;
    }
    ASSERT_TRUE(view->Draw(varrowengine::PassTranslucent, context, &engine));
    // One texture, blend and added colour: both quads in one call.
    ASSERT_EQ(engine.draws.size(), 1u);
    EXPECT_EQ(engine.draws[0].startIndex, 0);
    EXPECT_EQ(engine.draws[0].triangles, 4);
    EXPECT_EQ(engine.draws[0].state.blendMode, 3);
    EXPECT_NE(engine.draws[0].baseTexture, nullptr);
    // Among the frame's translucent drawables the view comes last.
    varrowengine::CBillboard nearOne;
    nearOne.depth = -1.0e30f;
    EXPECT_TRUE(varrowengine::DrawOrderLess(&nearOne, view.get()));
    EXPECT_FALSE(varrowengine::DrawOrderLess(view.get(), &nearOne));
}

TEST_F(ParticleEffectViews, AnEmptyEffectDrawsNothingAndALostEffectFailsTheSteps) {
    CInstance& instance = EffectInstance(SEffectText{});
    auto view = std::make_unique<CParticleEffectView>(&sound);
    ASSERT_TRUE(view->Build(instance.GetParticleEffect(), Textures(), Manager(), 0));
    // Before its device objects are finished the view does nothing.
    EXPECT_FALSE(view->IsReady());
    EXPECT_TRUE(Frame(*view, instance, 5.0f, varrowengine::kMotionLoop));
    ASSERT_TRUE(view->FinishGpuObjects(&engine));
    ASSERT_TRUE(Frame(*view, instance, 5.0f, varrowengine::kMotionLoop));
    EXPECT_TRUE(view->GetEmitters().empty());
    EXPECT_FALSE(view->HasCamera());
    varrowengine::SParticleCamera camera;
    camera.eye = Vector3{1.0f, 2.0f, 3.0f};
    EXPECT_TRUE(view->BuildCamera(instance, camera));
    EXPECT_EQ(camera.eye.z, 3.0f);
    EXPECT_TRUE(view->Draw(varrowengine::PassTranslucent, context, &engine));
    EXPECT_TRUE(engine.draws.empty());
    // Another kind lets the effect go.
    instance.SetKind(varrowengine::kInstanceLines);
    EXPECT_FALSE(view->Update(6.0f, instance));
    EXPECT_FALSE(view->BuildFrame(instance, Vector3{}, Vector3{}, Vector3{}, Matrix4{}, 0.0f, &engine));
    EXPECT_FALSE(view->BuildCamera(instance, camera));
}

// Folders only decide what is drawn: an emitter in a hidden folder still
// moves, and the particles whose goal it is are pulled to it as they age.
TEST_F(ParticleEffectViews, AnEmitterInAHiddenFolderStillPullsTheParticlesWhoseGoalItIs) {
    const struct {
        const char* name;
        bool goal;
        int32_t folderShown;
    } cases[] = {{"no goal", false, 1}, {"goal in a shown folder", true, 1}, {"goal in a hidden folder", true, 0}};
    std::vector<float> heights;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SEffectText text;
        SEmitterText pulled = BillboardEmitter("1", 0.0);
        if (c.goal) pulled.Int("ゴール类型", 1).String("ゴールエミッタ名", "goal");
        text.emitters.push_back(pulled);
        text.emitters.push_back(SEmitterText("2").Int("显示フラグ", c.folderShown));
        text.emitters.push_back(SEmitterText("3")
                                    .Int("种类", 5)
                                    .String("エミッタ名", "goal")
                                    .Int("ParentFolderUID", 2)
                                    .Keys("位置列表", {{0, 0, 0, 8, 0}}));
        CInstance& instance = EffectInstance(text);
        const auto& effect = static_cast<const varrowengine::CParticleEffect&>(*instance.GetParticleEffect());
        EXPECT_EQ(effect.IsEmitterShown(2), c.folderShown != 0);
        auto view = BuiltView(instance);
        ASSERT_TRUE(Frame(*view, instance, 30.0f, varrowengine::kMotionLoop));
        const auto& records = view->GetBatches().GetRecords();
        ASSERT_EQ(records.size(), 1u);
        heights.push_back(records[0]->corners[0].y);
    }
    // At frame 30 of a 200-frame life the particle has come 15 % of the way
    // to the goal 8 units up, whether its folder is shown or not.
    EXPECT_NEAR(heights[1] - heights[0], 1.2f, 1e-4f);
    EXPECT_FLOAT_EQ(heights[2], heights[1]);
}

TEST_F(ParticleEffectViews, ACameraEmitterSuppliesTheEye) {
    SEffectText text;
    text.emitters.push_back(SEmitterText("0").Int("种类", 4).Keys("位置列表", {{0, 0, 1, 2, -5}, {50, 0, 1, 2, -5}}));
    CInstance& instance = EffectInstance(text);
    ASSERT_TRUE(instance.SetPosition(Vector3{10.0f, 0.0f, 0.0f}));
    auto view = BuiltView(instance);
    EXPECT_TRUE(view->HasCamera());
    instance.GetMotion().frame = 10.0f;
    varrowengine::SParticleCamera camera;
    ASSERT_TRUE(view->BuildCamera(instance, camera));
    EXPECT_FLOAT_EQ(camera.eye.x, 11.0f);
    EXPECT_FLOAT_EQ(camera.eye.y, 2.0f);
    EXPECT_FLOAT_EQ(camera.eye.z, -5.0f);
    // Without rotation keys the camera looks along the world's axes.
    EXPECT_FLOAT_EQ(camera.right.x, 1.0f);
    EXPECT_FLOAT_EQ(camera.up.y, 1.0f);
}

// The camera build steps the emitters to the frame before the frame's
// update: the update does not step them again, so a particle on its own
// clock keeps the pace it keeps in a view whose camera is not built.
TEST_F(ParticleEffectViews, ACameraBuildAndTheFramesUpdateStepTheEmittersOnce) {
    SEffectText text;
    text.emitters.push_back(SEmitterText("0").Int("种类", 4).Keys("位置列表", {{0, 0, 1, 2, -5}, {100, 0, 1, 2, -5}}));
    text.emitters.push_back(SEmitterText("1")
                                .Int("生成后インスタンス独立", 1)
                                .IntArray("寿命", {200, 0})
                                .Keys("位置列表", {{0, 1, 0, 0, 0}, {100, 0, 10, 0, 0}}));
    CInstance& instance = EffectInstance(text);
    auto withCamera = BuiltView(instance);
    auto without = BuiltView(instance);
    ASSERT_TRUE(withCamera->HasCamera());
    const auto independent = [](const CParticleEffectView& view) -> const varrowengine::CParticle& {
        return *view.GetEmitters()[1]->particles[0];
    };
    ASSERT_FALSE(withCamera->GetEmitters()[1]->particles.empty());
    for (int32_t step = 1; step <= 12; ++step) {
        const float frame = 2.5f * float(step);
        instance.GetMotion().frame = frame;
        varrowengine::SParticleCamera camera;
        ASSERT_TRUE(withCamera->BuildCamera(instance, camera)) << step;
        EXPECT_FLOAT_EQ(camera.eye.z, -5.0f) << step;
        ASSERT_TRUE(Frame(*withCamera, instance, frame, varrowengine::kMotionLoop)) << step;
        ASSERT_TRUE(Frame(*without, instance, frame, varrowengine::kMotionLoop)) << step;
        EXPECT_EQ(independent(*withCamera).localTime, independent(*without).localTime) << step;
        EXPECT_EQ(independent(*withCamera).worldPosition.x, independent(*without).worldPosition.x) << step;
    }
    // The clock went on with the frames.
    EXPECT_FLOAT_EQ(independent(*without).localTime, 30.0f);
    // Moved between the camera build and the update, the instance's
    // particles are stepped again where it now is.
    instance.GetMotion().frame = 32.5f;
    varrowengine::SParticleCamera camera;
    ASSERT_TRUE(withCamera->BuildCamera(instance, camera));
    ASSERT_TRUE(instance.SetPosition(Vector3{4.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(Frame(*withCamera, instance, 32.5f, varrowengine::kMotionLoop));
    ASSERT_TRUE(Frame(*without, instance, 32.5f, varrowengine::kMotionLoop));
    EXPECT_EQ(withCamera->GetEmitters()[0]->worldPosition.x, without->GetEmitters()[0]->worldPosition.x);
    EXPECT_FLOAT_EQ(without->GetEmitters()[0]->worldPosition.x, 5.0f);
}

// A model-particle emitter of the effect's model ring at z, one particle
// living all the while, casting a shadow.
SEmitterText ModelEmitter(const std::string& id, double z) {
    return SEmitterText(id)
        .Int("种类", 1)
        .String("ポリゴン", "ring")
        .Int("影の生成", 1)
        .IntArray("寿命", {200, 0})
        .Keys("位置列表", {{0, 1, 0, 0, z}, {60, 0, 0, 0, z}});
}

TEST_F(ParticleEffectViews, ModelParticlesAreFinishedOrderedBoundedAndDrawnByTheView) {
    SEffectText text;
    // The near model first: the view must turn the order round.
    text.emitters.push_back(ModelEmitter("0", 2.0));
    text.emitters.push_back(ModelEmitter("1", 20.0));
    text.emitters.push_back(BillboardEmitter("2", 0.0));
    CInstance& instance = EffectInstance(text);
    auto view = std::make_unique<CParticleEffectView>(&sound);
    ASSERT_TRUE(view->Build(instance.GetParticleEffect(), Textures(), Manager(), 0));
    ASSERT_EQ(view->GetEmitters().size(), 3u);
    const varrowengine::CParticleModel* nearModel = view->GetEmitters()[0]->particles[0]->model.get();
    const varrowengine::CParticleModel* farModel = view->GetEmitters()[1]->particles[0]->model.get();
    // The view's build loads the models through the resource manager.
    ASSERT_NE(nearModel, nullptr);
    ASSERT_NE(farModel, nullptr);
    // A model the device refuses fails the finish; the view stays unready.
    engine.failBuffers = true;
    EXPECT_FALSE(view->FinishGpuObjects(&engine));
    EXPECT_FALSE(view->IsReady());
    engine.failBuffers = false;
    ASSERT_TRUE(view->FinishGpuObjects(&engine));
    EXPECT_TRUE(farModel->GetMotionObject()->IsBuilt());
    EXPECT_FALSE(view->HasBoundingSphere());

    ASSERT_TRUE(Frame(*view, instance, 30.0f, varrowengine::kMotionLoop));
    const std::vector<varrowengine::CMotionObject*>& drawables = view->GetDrawables();
    ASSERT_EQ(drawables.size(), 2u);
    EXPECT_EQ(drawables[0], farModel->GetMotionObject());
    EXPECT_EQ(drawables[1], nearModel->GetMotionObject());
    EXPECT_GT(drawables[0]->GetDepth(), drawables[1]->GetDepth());
    // Bounds enclose both models' spheres.
    EXPECT_TRUE(view->HasBoundingSphere());
    const varrowengine::CSphereVolume* bounds = view->GetBoundingSphere();
    for (const varrowengine::IDrawInstance* drawable : drawables) {
        ASSERT_TRUE(drawable->HasBoundingSphere());
        const varrowengine::CSphereVolume* sphere = drawable->GetBoundingSphere();
        EXPECT_GT(sphere->radius, 0.0f);
        const float reach =
            varrowengine::Length(varrowengine::Subtract(sphere->centre, bounds->centre)) + sphere->radius;
        EXPECT_LE(reach, bounds->radius * 1.0001f);
    }
    EXPECT_GT(bounds->radius, 9.0f);  // the models lie 18 apart

    // The models draw their triangles in their own pass; the billboard
    // only in the translucent pass, the view drawing nothing before that.
    engine.draws.clear();
    ASSERT_TRUE(view->Draw(varrowengine::PassOpaque, context, &engine));
    int32_t modelTriangles = 0;
    for (const SRecordedDraw& draw : engine.draws) modelTriangles += draw.triangles;
    EXPECT_EQ(modelTriangles, 4);  // two triangles a model
    engine.draws.clear();
    ASSERT_TRUE(view->Draw(varrowengine::PassTranslucentDepth, context, &engine));
    EXPECT_TRUE(engine.draws.empty());
    ASSERT_TRUE(view->Draw(varrowengine::PassTranslucent, context, &engine));
    ASSERT_FALSE(engine.draws.empty());
    // The billboard comes first, with the device texture the same finish
    // made.
    EXPECT_EQ(engine.draws[0].triangles, 2);
    EXPECT_EQ(engine.draws[0].state.blendMode, 3);
    EXPECT_NE(engine.draws[0].baseTexture, nullptr);
}

TEST_F(ParticleEffectViews, TheGizmosOfEmittersTheScriptSelectsReachTheLineDrawable) {
    SEffectText text;
    // Two position keys, a box spawn volume.
    text.emitters.push_back(BillboardEmitter("0", 0.0).Int("生成位置类型", 3).Array("生成範囲", {1.0, 1.0, 1.0}));
    text.emitters.push_back(BillboardEmitter("1", 20.0));
    CInstance& instance = EffectInstance(text);
    auto view = BuiltView(instance);
    // Records: a box a key, the path between them, the box at the current
    // place, the spawn volume's box; a particle's outline, cross and arrow.
    constexpr int32_t kBox = 12;
    constexpr int32_t kEmitterGizmo = 2 * kBox + 1 + kBox + kBox;
    constexpr int32_t kOutline = 4 + 2 + 3;
    varrowengine::CParticleEffect& effect = dynamic_cast<varrowengine::CParticleEffect&>(*instance.GetParticleEffect());
    // The flags as the script's switches leave them: the gizmo of emitter
    // g, the outlines of emitters o0 and o1.
    const struct {
        const char* what;
        bool g, o0, o1;
        int32_t records;
    } cases[] = {
        {"nothing selected", false, false, false, 0},
        {"the gizmo of the first", true, false, false, kEmitterGizmo},
        {"and its particles' outlines", true, true, false, kEmitterGizmo + kOutline},
        {"outlines of both", true, true, true, kEmitterGizmo + 2 * kOutline},
        {"the second's outlines alone", false, false, true, kOutline},
        {"everything off again", false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.g && !effect.GetEmitter(0)->showGizmo) {
            // The selection through the script's own call.
            RunCalls({{{"0", "0", "0", "1"}, "SetEmitterShowGizmo", {1}}});
            ASSERT_TRUE(effect.GetEmitter(0)->showGizmo);
        }
        effect.GetEmitter(0)->showGizmo = c.g;
        effect.GetEmitter(0)->showParticleOutlines = c.o0;
        effect.GetEmitter(1)->showParticleOutlines = c.o1;
        ASSERT_TRUE(Frame(*view, instance, 30.0f, varrowengine::kMotionLoop));
        const varrowengine::CLineListView* lines = view->GetLines();
        engine.draws.clear();
        ASSERT_TRUE(view->Draw(varrowengine::PassOverlay, context, &engine));
        if (c.records == 0) {
            // Without a selected emitter the view keeps no line drawable.
            EXPECT_EQ(lines, nullptr);
            EXPECT_TRUE(engine.draws.empty());
            continue;
        }
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(lines->GetLineCount(), c.records);
        // Drawn over the scene: in the overlay, without the depth test.
        ASSERT_EQ(engine.draws.size(), 1u);
        EXPECT_EQ(engine.draws[0].kind, "lines");
        EXPECT_FALSE(engine.draws[0].state.depthTest);
        EXPECT_FALSE(engine.draws[0].state.depthWrite);
    }
}

TEST_F(ParticleEffectViews, TheLinkedInstancesBonesFollowTheViewsUpdate) {
    SEffectText text;
    // The driver moves the spine up from 2 to 5 over frames 0 to 10 and
    // doubles its size; the follower hangs one unit along x off the tail.
    text.emitters.push_back(SEmitterText("0")
                                .Int("种类", 3)
                                .String("参照ボーン", "spine")
                                .Keys("位置列表", {{0, 1, 1, 2, 3}, {10, 0, 1, 5, 3}})
                                .Keys("尺寸列表", {{0, 0, 2}}));
    text.emitters.push_back(SEmitterText("1").String("参照ボーン", "tail").Keys("位置列表", {{0, 0, 1, 0, 0}}));
    CInstance& instance = EffectInstance(text);
    ASSERT_TRUE(instance.SetPosition(Vector3{100.0f, 0.0f, 0.0f}));
    const std::shared_ptr<CInstance> hero = LinkedHero(instance);
    ASSERT_FALSE(HasFailure());
    auto view = BuiltView(instance);
    for (const float frame : {0.0f, 10.0f, 5.0f}) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(Frame(*view, instance, frame, varrowengine::kMotionLoop));
        const varrowengine::CBone& spine = hero->GetBones().GetBones()[1];
        EXPECT_FLOAT_EQ(spine.local.position.y, 2.0f + 3.0f * frame / 10.0f);
        EXPECT_FLOAT_EQ(spine.scale.x, 2.0f);
        // The parent's matrices follow at once, and the follower with them.
        const std::vector<Matrix4>& matrices = hero->GetBones().GetMatrices();
        EXPECT_FLOAT_EQ(matrices[1].m[3][1] - matrices[0].m[3][1], spine.local.position.y);
        Vector3 expected;
        Vector3{1.0f, 0.0f, 0.0f}.TransformCoord(hero->GetBoneWorldMatrix(2), expected);
        const Vector3 at = view->GetEmitters()[1]->worldPosition;
        EXPECT_FLOAT_EQ(at.x, expected.x);
        EXPECT_FLOAT_EQ(at.y, expected.y);
        EXPECT_FLOAT_EQ(at.z, expected.z);
        EXPECT_NE(at.x, 101.0f);  // not the owner's own world
    }
}

// Drivers of a pass leave the parent's matrices to be worked out once, before
// the next emitter that follows a bone and at the pass's end: what each sees
// is what working them out after every driver gave, whatever the order. A
// follower listed before the drivers sees the matrices of the frame before.
TEST_F(ParticleEffectViews, FollowersSeeTheBonesAsEveryDriverBeforeThemLeftThem) {
    struct SCase {
        const char* what;
        std::vector<int> order;  // 0 the spine's driver, 1 the tail's follower, 2 the tail's driver
    };
    const SCase cases[] = {
        {"follower last", {0, 2, 0, 1}},
        {"follower first", {1, 0, 2}},
        {"follower between", {0, 1, 2, 0}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SEffectText text;
        int32_t follower = -1;
        for (size_t k = 0; k < c.order.size(); ++k) {
            const std::string name = std::to_string(k);
            if (c.order[k] == 1) {
                follower = static_cast<int32_t>(k);
                text.emitters.push_back(SEmitterText(name).String("参照ボーン", "tail").Keys("位置列表", {{0, 0, 1, 0, 0}}));
            } else {
                const bool spine = c.order[k] == 0;
                text.emitters.push_back(SEmitterText(name)
                                            .Int("种类", 3)
                                            .String("参照ボーン", spine ? "spine" : "tail")
                                            .Keys("位置列表", {{0, 1, 1, spine ? 2.0 : 1.0, 3}, {10, 0, 1, 5, 3}})
                                            .Keys("尺寸列表", {{0, 0, spine ? 2.0 : 0.5}}));
            }
        }
        CInstance& instance = EffectInstance(text);
        const std::shared_ptr<CInstance> hero = LinkedHero(instance);
        ASSERT_FALSE(HasFailure());
        auto view = BuiltView(instance);
        for (const float frame : {0.0f, 10.0f, 5.0f}) {
            SCOPED_TRACE(frame);
            // What the follower sees: the matrices after the drivers listed
            // before it, each worked out at once.
            varrowengine::CBoneHierarchy& bones = hero->GetBones();
            std::vector<varrowengine::CBone> saved = bones.GetBones();
            for (size_t k = 0; k < c.order.size() && c.order[k] != 1; ++k) {
                varrowengine::CBone& bone = bones.GetBones()[c.order[k] == 0 ? 1 : 2];
                const float y = (c.order[k] == 0 ? 2.0f : 1.0f) + (c.order[k] == 0 ? 3.0f : 4.0f) * frame / 10.0f;
                bone.local.position = Vector3{1.0f, y, 3.0f};
                const float size = c.order[k] == 0 ? 2.0f : 0.5f;
                bone.scale = Vector3{size, size, size};
            }
            bones.UpdateWorldMatrices();
            Vector3 expected;
            Vector3{1.0f, 0.0f, 0.0f}.TransformCoord(hero->GetBoneWorldMatrix(2), expected);
            bones.GetBones() = saved;
            bones.UpdateWorldMatrices();
            ASSERT_TRUE(Frame(*view, instance, frame, varrowengine::kMotionLoop));
            const Vector3 at = view->GetEmitters()[static_cast<size_t>(follower)]->worldPosition;
            EXPECT_FLOAT_EQ(at.x, expected.x);
            EXPECT_FLOAT_EQ(at.y, expected.y);
            EXPECT_FLOAT_EQ(at.z, expected.z);
            // After the pass the matrices follow every driver.
            const std::vector<Matrix4> after = bones.GetMatrices();
            bones.UpdateWorldMatrices();
            for (size_t b = 0; b < after.size(); ++b)
                for (int r = 0; r < 4; ++r)
                    for (int col = 0; col < 4; ++col) EXPECT_EQ(after[b].m[r][col], bones.GetMatrices()[b].m[r][col]);
            EXPECT_FLOAT_EQ(bones.GetBones()[1].local.position.y, 2.0f + 3.0f * frame / 10.0f);
        }
    }
}

// The instance views make the module's view for kind 8 (the engine
// registers it), and build it anew once the effect has been reloaded.
TEST_F(ParticleEffectViews, InstanceViewsBuildTheEffectViewAndRebuildItAfterAReload) {
    SEffectText text;
    text.emitters.push_back(BillboardEmitter("0", 0.0));
    CInstance& instance = EffectInstance(text);
    const varrowengine::SViewBuildContext build = NewViews(true);
    const std::vector<int32_t> options(varrowengine::kBuildOptionCount, 0);
    const auto settle = [&] {
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(views->BuildAll(Scene(0).GetInstances(), options, build));
            App().GetWorkerQueue().WaitIdle();
        }
        ASSERT_TRUE(views->BuildAll(Scene(0).GetInstances(), options, build));
    };
    settle();
    const auto* view = dynamic_cast<CParticleEffectView*>(views->GetAt(0)->GetParticleView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsReady());
    EXPECT_EQ(view->GetEmitters().size(), 1u);
    EXPECT_TRUE(views->Matches(Scene(0).GetInstances(), options));
    varrowengine::SDrawableLists drawables;
    views->CollectDrawables(drawables);
    ASSERT_EQ(drawables.singles.size(), 1u);
    EXPECT_EQ(drawables.singles[0], view);

    text.emitters.push_back(BillboardEmitter("1", 5.0));
    ASSERT_TRUE(Manager().ReplaceParticleDefinition("fx\\smoke", scene3dtools::WriteEffectEXText(text),
                                                    *instance.GetParticleEffect()));
    EXPECT_FALSE(views->Matches(Scene(0).GetInstances(), options));
    settle();
    view = dynamic_cast<CParticleEffectView*>(views->GetAt(0)->GetParticleView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetEmitters().size(), 2u);
    EXPECT_TRUE(TakeNotices().empty());
}

// A saved scene may name one effect in thousands of instances: their views
// hold one view's particles together, the first views taking theirs first,
// and the limit is told once for the scene.
TEST_F(ParticleEffectViews, TheViewsOfASceneHoldOneViewsParticlesTogether) {
    SEffectText text;
    for (const char* id : {"0", "1"}) text.emitters.push_back(BillboardEmitter(id, 0.0).Int("個数", 6000));
    for (int i = 0; i < 3; ++i) EffectInstance(text);
    const varrowengine::SViewBuildContext build = NewViews(false);
    const std::vector<int32_t> options(varrowengine::kBuildOptionCount, 0);
    ASSERT_TRUE(views->BuildAll(Scene(0).GetInstances(), options, build));
    const auto particlesOf = [&](int32_t slot) {
        const auto* view = dynamic_cast<CParticleEffectView*>(views->GetAt(slot)->GetParticleView());
        int64_t n = 0;
        if (view)
            for (const auto& emitter : view->GetEmitters()) n += emitter->CountParticles();
        return n;
    };
    EXPECT_EQ(particlesOf(0), 12000);
    EXPECT_EQ(particlesOf(1), varrowengine::kMaxViewParticles - 12000);
    EXPECT_EQ(particlesOf(2), 0);
    EXPECT_EQ(TakeNotices().size(), 1u);
    // A view that goes gives its particles back for the next build.
    Scene(0).GetInstances().ClearSlot(0);
    ASSERT_TRUE(views->BuildAll(Scene(0).GetInstances(), options, build));
    EXPECT_EQ(views->GetAt(0), nullptr);
    EffectInstance(text);
    ASSERT_TRUE(views->BuildAll(Scene(0).GetInstances(), options, build));
    ASSERT_NE(views->GetAt(0), nullptr);
    EXPECT_EQ(particlesOf(0), 12000);
    EXPECT_TRUE(TakeNotices().empty());
}

// Each 3D layer of a saved GUI state loads a scene of its own, each scene's
// views at its own bound: the views of the renderers the engine makes take
// their room from the app's budget as well, two scenes' worth, and the limit
// is told once for the app. A scene that goes gives its room back.
TEST_F(ParticleEffectViews, TheScenesOfTheAppHoldTwoScenesParticlesTogether) {
    SEffectText text;
    for (const char* id : {"0", "1"}) text.emitters.push_back(BillboardEmitter(id, 0.0).Int("個数", 8192));
    EffectInstance(text);
    const varrowengine::SViewBuildContext build = NewViews(false);
    const std::vector<int32_t> options(varrowengine::kBuildOptionCount, 0);
    // Each renderer's views are a layer's scene over the same state.
    std::vector<std::unique_ptr<varrowengine::ISceneRenderer>> scenes;
    const auto particlesOf = [&](size_t scene) {
        auto& views = dynamic_cast<varrowengine::CRenderer&>(*scenes[scene]).GetViews();
        const auto* view = dynamic_cast<CParticleEffectView*>(views.GetAt(0)->GetParticleView());
        int64_t n = 0;
        if (view)
            for (const auto& emitter : view->GetEmitters()) n += emitter->CountParticles();
        return n;
    };
    const auto addScene = [&] {
        scenes.push_back(varrowengine::MakeSceneRenderer());
        auto& views = dynamic_cast<varrowengine::CRenderer&>(*scenes.back()).GetViews();
        views.SetThreadLoading(false);
        EXPECT_TRUE(views.BuildAll(Scene(0).GetInstances(), options, build));
        return particlesOf(scenes.size() - 1);
    };
    // At the app's bound, then past it.
    EXPECT_EQ(addScene(), varrowengine::kMaxViewParticles);
    EXPECT_EQ(addScene(), varrowengine::kMaxViewParticles);
    EXPECT_EQ(App().GetParticleBudget()->GetParticles(), varrowengine::CParticleSceneBudget::kAppParticles);
    EXPECT_TRUE(TakeNotices().empty());
    EXPECT_EQ(addScene(), 0);
    EXPECT_EQ(addScene(), 0);
    EXPECT_EQ(TakeNotices().size(), 1u);
    scenes[0].reset();
    EXPECT_EQ(addScene(), varrowengine::kMaxViewParticles);
    EXPECT_TRUE(TakeNotices().empty());
}

// Each model particle poses a skeleton of its own: the model particles of
// all the views of a scene step their dynamic bones within one budget of
// work for each frame prepared, told once for the scene.
TEST_F(ParticleEffectViews, TheModelParticlesOfASceneStepTheirDynamicBonesWithinOneBudget) {
    const SEffectText text = WalkingTails();
    for (int i = 0; i < 2; ++i) EffectInstance(text);
    const varrowengine::SViewBuildContext build = NewViews(false);
    const std::vector<int32_t> options(varrowengine::kBuildOptionCount, 0);
    const varrowengine::CInstanceList& instances = Scene(0).GetInstances();
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(views->BuildAll(instances, options, build));
    const auto particlesOf = [&](int32_t slot) -> const std::vector<std::unique_ptr<varrowengine::CParticle>>& {
        const auto* view = dynamic_cast<CParticleEffectView*>(views->GetAt(slot)->GetParticleView());
        EXPECT_NE(view, nullptr);
        return view->GetEmitters()[0]->particles;
    };
    ASSERT_EQ(particlesOf(1).size(), 3u);
    TakeNotices();
    varrowengine::SViewFrame frame;
    frame.elapsedMs = 16.0f;
    frame.device = graphEngine.Get();
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        for (int32_t slot = 0; slot < 2; ++slot) {
            instances.GetAt(slot)->GetMotion().frame = 20.0f + static_cast<float>(f);
            instances.GetAt(slot)->GetMotion().mode = varrowengine::kMotionLoop;
        }
        ASSERT_TRUE(views->EarlyBuild(instances));
        ASSERT_TRUE(views->Prepare(instances, frame));
        int64_t work = 0;
        for (int32_t slot = 0; slot < 2; ++slot)
            for (const auto& particle : particlesOf(slot)) {
                ASSERT_NE(particle->model, nullptr);
                work += particle->model->GetBones().GetLastStepWork();
            }
        // One solve begun past the budget ends: 64 turns, five passes.
        EXPECT_LE(work, varrowengine::CBoneStepBudget::kSceneWork + 6 * 64);
        EXPECT_GT(particlesOf(0).front()->model->GetBones().GetLastStepWork(), 0);
        EXPECT_EQ(particlesOf(1).back()->model->GetBones().GetLastStepWork(), 0);
    }
    const std::vector<std::string> notices = TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("fx\\smoke\\tail\\tail.bone"), std::string::npos) << notices[0];
}

// The view the draw budget leaves out of a frame has made its quads and
// placed its models to be counted, and no more: its models are not posed,
// their dynamic bones not stepped, and its sound not started, as for a view
// past it that is not made at all. Within the budget it does all of it.
CRecordingSound& MadeViewsSound() {
    static CRecordingSound sound;
    return sound;
}

TEST_F(ParticleEffectViews, AViewTheDrawBudgetLeavesOutPosesNoModelsAndStartsNoSound) {
    CInstance& instance = EffectInstance(WalkingTails());
    const std::string wave = "RIFF....WAVEfmt ";
    instance.GetParticleEffect()->SetSoundData(
        common::CInterfacePtr<IMemory>(new common::CIMemory(wave.data(), wave.size())));
    const varrowengine::ParticleViewMaker maker = varrowengine::GetParticleViewMaker();
    varrowengine::SetParticleViewMaker([]() -> std::unique_ptr<varrowengine::IParticleEffectView> {
        return std::make_unique<CParticleEffectView>(&MadeViewsSound());
    });
    const std::vector<int32_t> options(varrowengine::kBuildOptionCount, 0);
    const varrowengine::CInstanceList& instances = Scene(0).GetInstances();
    const struct {
        const char* what;
        float viewportPixels;  // each model's disc on screen (the whole viewport)
        bool leftOut;
    } cases[] = {
        {"within the budget", 0.0f, false},
        {"left out", float(varrowengine::kDrawPixelsPerUnit * varrowengine::kSceneDrawWork), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const varrowengine::SViewBuildContext build = NewViews(false);
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(views->BuildAll(instances, options, build));
        MadeViewsSound().starts.clear();
        instance.GetMotion().frame = 20.0f;
        instance.GetMotion().mode = varrowengine::kMotionLoop;
        varrowengine::SViewFrame frame;
        frame.elapsedMs = 16.0f;
        frame.device = graphEngine.Get();
        frame.viewMatrix.m[3][3] = 1.0f;
        frame.pixelScale = 1.0e6f;
        frame.viewportPixels = c.viewportPixels;
        ASSERT_TRUE(views->EarlyBuild(instances));
        ASSERT_TRUE(views->Prepare(instances, frame));
        EXPECT_EQ(views->GetAt(0)->IsLeftOut(), c.leftOut);
        const auto* view = dynamic_cast<CParticleEffectView*>(views->GetAt(0)->GetParticleView());
        ASSERT_NE(view, nullptr);
        int64_t work = 0;
        for (const auto& particle : view->GetEmitters()[0]->particles) {
            ASSERT_NE(particle->model, nullptr);
            work += particle->model->GetBones().GetLastStepWork();
        }
        EXPECT_EQ(work > 0, !c.leftOut) << work;
        EXPECT_EQ(view->GetDrawables().size(), c.leftOut ? 0u : 3u);
        EXPECT_EQ(MadeViewsSound().starts.size(), c.leftOut ? 0u : 1u);
    }
    views.reset();
    varrowengine::SetParticleViewMaker(maker);
    TakeNotices();
}

// The script's reload waits until the worker no longer builds from the
// definitions it replaces (ThreadSanitizer sees the race otherwise).
TEST_F(ParticleEffectViews, AnEffectReloadedByScriptWhileItsViewBuildsOnTheWorker) {
    SEffectText text;
    for (const char* id : {"0", "1", "2", "3"}) text.emitters.push_back(BillboardEmitter(id, 0.0).Int("個数", 4000));
    CInstance& instance = EffectInstance(text);
    const varrowengine::SViewBuildContext build = NewViews(true);
    const std::vector<int32_t> options(varrowengine::kBuildOptionCount, 0);
    ASSERT_TRUE(views->BuildAll(Scene(0).GetInstances(), options, build));
    SEffectText one;
    one.emitters.push_back(BillboardEmitter("7", 1.0));
    RunCalls({{{"0", "0", vmtest::Literal(scene3dtools::WriteEffectEXText(one))}, "SetParticleDefinitionText", {1}}});
    EXPECT_FALSE(views->IsBuilding());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(views->BuildAll(Scene(0).GetInstances(), options, build));
        App().GetWorkerQueue().WaitIdle();
    }
    const auto* view = dynamic_cast<CParticleEffectView*>(views->GetAt(0)->GetParticleView());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetEmitters().size(), 1u);
    EXPECT_EQ(view->GetEmitters()[0]->particles.size(), 1u);
    const auto* effect = dynamic_cast<const varrowengine::CParticleEffect*>(instance.GetParticleEffect().get());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(view->GetRevision(), effect->GetRevision());
}

}  // namespace
}  // namespace scene3dtest
