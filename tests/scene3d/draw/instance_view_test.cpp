// Instance views over the real engine's instances: drawables built at once
// and on the 3D worker, their device objects finished on the main thread
// at the next update, rebuilt when the model or the build options change,
// prepared and collected only while visible and within the frame's draw
// budget, and builds that fail or outlive their instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/worker_queue.h"
#include "scene3d/worker_gate.h"
#include "scene3d/data/poly_fixture.h"
#include "scene3d/draw/debug_shapes.h"
#include "scene3d/draw/instance_view.h"
#include "scene3d/engine/engine_fixture.h"
#include "scene3d/particles/particle.h"
#include "scene3d/particles/particle_effect.h"
#include "scene3d/render/bone.h"
#include "scene3d/scene/instance.h"
#include "tools/scene3d/particle_effect_writer.h"
#include "tools/scene3d/pol_writer.h"

namespace scene3dtest {
namespace {

using varrowengine::CInstance;
using varrowengine::CInstanceView;
using varrowengine::CInstanceViewList;

class InstanceViews : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        if (HasFatalFailure()) return;
        // A textured crate, a model whose skin names a bone past the back
        // end's range, and a billboard of two real frames.
        scene3dtools::SPolModel crate = PlainModel(1, {StripObject("box", 0, 2)});
        crate.materials[0].textures = {{"crate.png", 1}};
        AddPacked("map\\crate\\crate.pol", scene3dtools::WritePol(crate));
        AddEntry("map\\crate\\crate.png.qnt", QntPicture(Solid(4, 4, 200, 100, 50, 255)));
        scene3dtools::SPolModel broken = PlainModel(1, {StripObject("body", 0, 1)});
        for (int32_t id = 0; id < 1030; ++id)
            broken.bones.push_back({"b" + std::to_string(id), id, -1, 0, 0, 0, 1, 0, 0, 0});
        for (auto& v : broken.objects[0].vertices) v.weights = {{1025, 1.0f}};
        AddPacked("chara\\broken\\broken.pol", scene3dtools::WritePol(broken));
        AddEntry("fx\\glow\\glow.png.qnt", QntPicture(Solid(4, 4, 255, 255, 255, 128)));
        AddEntry("fx\\glow\\glow[1].png.qnt", QntPicture(Solid(4, 4, 255, 0, 0, 128)));
        AddModels();
        WriteWorld();
        ASSERT_EQ(StartEngine(), 0);
        if (!graphEngine->IsCreated()) {
            ASSERT_TRUE(graphEngine->Create());
        }
        context.device = graphEngine.Get();
        context.manager = &Manager();
        context.textures = &Textures();
        context.queue = &App().GetWorkerQueue();
        frame.device = graphEngine.Get();
    }
    void TearDown() override {
        views.reset();
        EngineFixture::TearDown();
    }

    // A fixture's own models, written with the others.
    virtual void AddModels() {}
    varrowengine::CPluginScene& TheScene() { return Scene(0); }
    const varrowengine::CInstanceList& Instances() { return TheScene().GetInstances(); }
    // A loaded instance of the kind in a new slot.
    std::shared_ptr<CInstance> Add(int32_t kind, const std::string& name, int32_t* slot = nullptr) {
        const int32_t index = TheScene().AddInstance();
        std::shared_ptr<CInstance> instance = Instances().GetAt(index);
        instance->SetKind(kind);
        if (!name.empty()) {
            EXPECT_TRUE(TheScene().LoadInstance(index, name)) << name;
        }
        App().GetWorkerQueue().WaitIdle();
        if (slot) *slot = index;
        return instance;
    }
    void UseViews(bool threaded) {
        views = std::make_unique<CInstanceViewList>(threaded);
        TheScene().SetThreadLoading(threaded);
    }
    bool Build() { return views->BuildAll(Instances(), options, context); }
    // One frame: the views brought up to date, the worker's jobs done.
    bool BuildAndWait() {
        const bool built = Build();
        App().GetWorkerQueue().WaitIdle();
        return built;
    }
    bool Prepare() { return views->Prepare(Instances(), frame); }
    CInstanceView& View(int32_t slot) { return *views->GetAt(slot); }

    varrowengine::SViewBuildContext context;
    varrowengine::SViewFrame frame;
    std::vector<int32_t> options = std::vector<int32_t>(varrowengine::kBuildOptionCount, 0);
    std::unique_ptr<CInstanceViewList> views;
};

TEST_F(InstanceViews, EveryKindIsBuiltAndItsDeviceObjectsAreFinishedAtTheNextUpdate) {
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "on the worker" : "at once");
        TheScene().GetInstances().Clear();
        UseViews(threaded);
        int32_t poly = 0, motion = 0, billboard = 0, lines = 0;
        Add(varrowengine::kInstanceModel, "map\\ground", &poly);
        Add(varrowengine::kInstanceSkinnedModel, "chara\\hero", &motion);
        Add(varrowengine::kInstanceBillboard, "fx\\glow", &billboard);
        std::shared_ptr<CInstance> lineInstance = Add(varrowengine::kInstanceLines, "", &lines);
        lineInstance->debugLines.push_back({{0, 0, 0}, 0xFFFFFFFFu, {1, 0, 0}, 0xFFFFFFFFu});

        ASSERT_TRUE(BuildAndWait());
        EXPECT_FALSE(views->IsBuilding());
        // Built on the worker, the device part waits for the main thread's
        // next update; at once, both happen in the same update.
        ASSERT_NE(View(poly).GetPolyObject(), nullptr);
        ASSERT_NE(View(motion).GetMotionObject(), nullptr);
        ASSERT_NE(View(billboard).GetBillboard(), nullptr);
        EXPECT_EQ(View(poly).GetPolyObject()->IsBuilt(), !threaded);
        EXPECT_EQ(View(motion).GetMotionObject()->IsBuilt(), !threaded);
        EXPECT_EQ(View(billboard).GetBillboard()->built, !threaded);
        EXPECT_TRUE(views->Matches(Instances(), options));

        ASSERT_TRUE(BuildAndWait());
        EXPECT_TRUE(View(poly).GetPolyObject()->IsBuilt());
        EXPECT_TRUE(View(motion).GetMotionObject()->IsBuilt());
        EXPECT_TRUE(View(billboard).GetBillboard()->built);
        EXPECT_EQ(View(billboard).GetBillboard()->GetFrameCount(), 2);

        ASSERT_TRUE(Prepare());
        ASSERT_NE(View(lines).GetLineList(), nullptr);
        EXPECT_EQ(View(lines).GetLineList()->GetLineCount(), 1);
        varrowengine::SDrawableLists drawables;
        views->CollectDrawables(drawables);
        // The ground's floor and collision strips, the hero, the billboard
        // and the lines.
        EXPECT_EQ(drawables.batchable.size() + drawables.singles.size(), 5u);
    }
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(InstanceViews, ANewModelRebuildsThePolyObjectAndPurgesTheTextureCache) {
    UseViews(true);
    int32_t slot = 0;
    Add(varrowengine::kInstanceModel, "map\\crate", &slot);
    ASSERT_TRUE(BuildAndWait());
    ASSERT_TRUE(BuildAndWait());
    const varrowengine::CPolyObject* before = View(slot).GetPolyObject();
    ASSERT_NE(before, nullptr);
    const varrowengine::CPolyData* crate = before->GetPolyData();
    // A texture nothing but the cache holds any more.
    ASSERT_NE(Textures().GetOrLoad("fx\\glow\\glow.png", ""), nullptr);
    const size_t held = Textures().GetCount();
    ASSERT_GE(held, 2u);

    ASSERT_TRUE(TheScene().LoadInstance(slot, "map\\ground"));
    App().GetWorkerQueue().WaitIdle();
    EXPECT_FALSE(views->Matches(Instances(), options));
    ASSERT_TRUE(BuildAndWait());
    EXPECT_LT(Textures().GetCount(), held);
    ASSERT_TRUE(BuildAndWait());
    ASSERT_NE(View(slot).GetPolyObject(), nullptr);
    EXPECT_NE(View(slot).GetPolyObject()->GetPolyData(), crate);
    EXPECT_TRUE(View(slot).GetPolyObject()->IsBuilt());
    EXPECT_TRUE(views->Matches(Instances(), options));
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(InstanceViews, BuildOptionsZeroAndSixRebuildOnlyMotionObjects) {
    UseViews(false);
    int32_t poly = 0, motion = 0;
    Add(varrowengine::kInstanceModel, "map\\ground", &poly);
    Add(varrowengine::kInstanceSkinnedModel, "chara\\hero", &motion);
    ASSERT_TRUE(Build());
    struct SOptionCase {
        size_t option;
        bool rebuildsMotion;
    };
    for (const SOptionCase& c : {SOptionCase{0, true}, SOptionCase{6, true}, SOptionCase{3, false}}) {
        SCOPED_TRACE(c.option);
        const varrowengine::CPolyObject* polyBefore = View(poly).GetPolyObject();
        const varrowengine::CMotionObject* motionBefore = View(motion).GetMotionObject();
        ASSERT_NE(motionBefore, nullptr);
        options[c.option] = 1;
        EXPECT_EQ(views->Matches(Instances(), options), !c.rebuildsMotion);
        ASSERT_TRUE(Build());
        EXPECT_EQ(View(poly).GetPolyObject(), polyBefore);
        ASSERT_NE(View(motion).GetMotionObject(), nullptr);
        if (c.rebuildsMotion) {
            // Compared by the options, not by the address a new object may
            // reuse: the new one matches, and it is ready.
            EXPECT_TRUE(views->Matches(Instances(), options));
            EXPECT_TRUE(View(motion).GetMotionObject()->IsBuilt());
        } else {
            EXPECT_EQ(View(motion).GetMotionObject(), motionBefore);
        }
    }
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(InstanceViews, ABillboardFollowsTheMotionFrameAndThreeCornersFailThePreparation) {
    UseViews(false);
    int32_t slot = 0;
    std::shared_ptr<CInstance> instance = Add(varrowengine::kInstanceBillboard, "fx\\glow", &slot);
    ASSERT_TRUE(Build());
    instance->GetMotion().frame = 1.75f;
    ASSERT_TRUE(instance->SetPosition(Vector3{0.0f, 0.0f, 5.0f}));
    ASSERT_TRUE(Prepare());
    const varrowengine::CBillboard& billboard = *View(slot).GetBillboard();
    EXPECT_EQ(billboard.frame, 1);
    EXPECT_FLOAT_EQ(billboard.depth, 5.0f);  // identity view: z / 1
    EXPECT_FLOAT_EQ(billboard.position.z, 5.0f);

    instance->corners.resize(3);
    EXPECT_FALSE(Prepare());
    instance->corners.resize(4);
    instance->cornerUVs.resize(3);
    EXPECT_FALSE(Prepare());
}

TEST_F(InstanceViews, AHiddenInstanceKeepsItsDrawablesButNoneIsPreparedOrCollected) {
    UseViews(false);
    int32_t poly = 0, lines = 0;
    std::shared_ptr<CInstance> model = Add(varrowengine::kInstanceModel, "map\\ground", &poly);
    std::shared_ptr<CInstance> lineInstance = Add(varrowengine::kInstanceLines, "", &lines);
    lineInstance->debugLines.push_back({{0, 0, 0}, 0xFFFFFFFFu, {1, 0, 0}, 0xFFFFFFFFu});
    model->sphereShadow = true;
    model->visible = lineInstance->visible = false;
    ASSERT_TRUE(Build());
    ASSERT_TRUE(Prepare());
    ASSERT_NE(View(poly).GetPolyObject(), nullptr);
    EXPECT_FALSE(View(poly).GetPolyObject()->drawState.castsShadow);  // never handed over
    EXPECT_EQ(View(lines).GetLineList(), nullptr);
    varrowengine::SDrawableLists drawables;
    views->CollectDrawables(drawables);
    std::vector<const varrowengine::CSphereVolume*> volumes;
    views->CollectVolumes(volumes);
    EXPECT_TRUE(drawables.singles.empty() && drawables.batchable.empty() && volumes.empty());

    model->visible = lineInstance->visible = true;
    frame.showShadowSpheres = true;
    ASSERT_TRUE(Build());
    ASSERT_TRUE(Prepare());
    EXPECT_TRUE(View(poly).GetPolyObject()->drawState.castsShadow);
    views->CollectVolumes(volumes);
    EXPECT_EQ(volumes.size(), 1u);
    EXPECT_NE(View(poly).GetShadowSphere(), nullptr);
    EXPECT_NE(View(lines).GetLineList(), nullptr);
}

// A model's buffers reach the device over frames, a bounded number of bytes
// a frame over every view: the views count as building, and nothing of the
// models is collected, until the last byte is there. Two views of one model
// share its buffers, so either one's frames carry them on.
TEST_F(InstanceViews, BuffersReachTheDeviceOverFramesWithinTheFramesBudget) {
    platform::gpu::CGpuDevice* device = graphEngine->GetDevice();
    ASSERT_NE(device, nullptr);
    // A device that draws from the worker's bytes in place has every buffer
    // whole at once, whatever the budget; one with its own stores takes the
    // bytes over frames.
    for (const bool hostStores : {false, true}) {
    device->AllowHostStores(hostStores);
    if (hostStores && !device->HostStores()) continue;
    for (const int64_t budget : {int64_t{700}, int64_t{4096}}) {
        SCOPED_TRACE(testing::Message() << budget << (hostStores ? " from the worker's bytes" : ""));
        TheScene().GetInstances().Clear();
        UseViews(true);
        context.uploadBytesPerFrame = budget;
        int32_t first = 0, second = 0, hero = 0;
        Add(varrowengine::kInstanceModel, "map\\ground", &first);
        Add(varrowengine::kInstanceModel, "map\\ground", &second);
        Add(varrowengine::kInstanceSkinnedModel, "chara\\hero", &hero);
        ASSERT_TRUE(BuildAndWait());
        int frames = 0;
        do {
            ASSERT_TRUE(BuildAndWait());
            ASSERT_TRUE(Prepare());
            ++frames;
            // Each view shows its model once, and only once, all its bytes
            // are there; the list builds until every one is.
            bool all = true;
            for (const int32_t slot : {first, second, hero}) {
                CInstanceView& view = View(slot);
                const bool uploaded = slot == hero ? view.GetMotionObject()->IsUploaded()
                                                   : view.GetPolyObject()->IsUploaded();
                varrowengine::SDrawableLists drawables;
                view.CollectDrawables(drawables);
                std::vector<const varrowengine::CSphereVolume*> volumes;
                view.CollectVolumes(volumes);
                EXPECT_EQ(drawables.batchable.empty() && drawables.singles.empty(), !uploaded)
                    << "slot " << slot << ", frame " << frames;
                if (!uploaded) {
                    EXPECT_TRUE(volumes.empty());
                }
                all = all && uploaded;
            }
            EXPECT_EQ(views->IsBuilding(), !all);
            ASSERT_LT(frames, 10000);
        } while (views->IsBuilding());
        EXPECT_TRUE(View(first).GetPolyObject()->IsUploaded());
        EXPECT_TRUE(View(second).GetPolyObject()->IsUploaded());
        EXPECT_TRUE(View(hero).GetMotionObject()->IsUploaded());
        EXPECT_EQ(View(first).GetPolyObject()->GetConstMeshList(), View(second).GetPolyObject()->GetConstMeshList());

        // Every byte of both lists, the whole budget a frame while any is
        // left (a piece rounds up to 4 bytes).
        int64_t bytes = 0;
        for (const varrowengine::CConstMeshList* list :
             {View(first).GetPolyObject()->GetConstMeshList(), View(hero).GetMotionObject()->GetConstMeshList()}) {
            bytes += static_cast<int64_t>(list->GetVertexTable().size()) * varrowengine::CConstMeshList::kVertexBytes +
                     static_cast<int64_t>(list->MakeIndexBytes().size());
        }
        if (hostStores) {
            EXPECT_EQ(frames, 1);
        } else {
            EXPECT_GE(frames, (bytes + budget + 2) / (budget + 3));
            EXPECT_LE(frames, (bytes + budget - 1) / budget);
        }
        if (budget == 700 && !hostStores) {
            EXPECT_GT(frames, 2);
        }
        varrowengine::SDrawableLists drawables;
        views->CollectDrawables(drawables);
        EXPECT_EQ(drawables.batchable.size() + drawables.singles.size(), 5u);
        EXPECT_TRUE(views->Matches(Instances(), options));
    }
    }
    device->AllowHostStores(true);
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(InstanceViews, DebugLinesMakeALineListThatGoesWithTheLastLine) {
    UseViews(false);
    int32_t slot = 0;
    std::shared_ptr<CInstance> instance = Add(varrowengine::kInstanceLines, "", &slot);
    ASSERT_TRUE(Build());
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(View(slot).GetLineList(), nullptr);
    instance->debugLines.assign(3, {{0, 0, 0}, 0xFFFFFFFFu, {1, 0, 0}, 0xFFFFFFFFu});
    // A short switch list reads as both depth switches on: opaque lines.
    instance->drawSwitches.clear();
    ASSERT_TRUE(Prepare());
    ASSERT_NE(View(slot).GetLineList(), nullptr);
    EXPECT_EQ(View(slot).GetLineList()->GetLineCount(), 3);
    instance->debugLines.clear();
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(View(slot).GetLineList(), nullptr);
}

TEST_F(InstanceViews, AFailedBuildIsReportedOnceAndRetriedOnlyForAnotherModel) {
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "on the worker" : "at once");
        TheScene().GetInstances().Clear();
        UseViews(threaded);
        int32_t slot = 0;
        Add(varrowengine::kInstanceSkinnedModel, "chara\\broken", &slot);
        ASSERT_TRUE(BuildAndWait());
        ASSERT_TRUE(BuildAndWait());
        const std::vector<std::string> first = TakeNotices();
        ASSERT_FALSE(first.empty());
        EXPECT_NE(first.back().find(Cp("モーションオブジェクト【 chara\\broken")), std::string::npos) << first.back();
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(BuildAndWait());
        EXPECT_TRUE(TakeNotices().empty());
        EXPECT_EQ(View(slot).GetMotionObject(), nullptr);
        // Not building: the scene can still suspend.
        EXPECT_FALSE(views->IsBuilding());
        EXPECT_TRUE(views->Matches(Instances(), options));

        ASSERT_TRUE(TheScene().LoadInstance(slot, "chara\\hero"));
        App().GetWorkerQueue().WaitIdle();
        ASSERT_TRUE(BuildAndWait());
        ASSERT_TRUE(BuildAndWait());
        ASSERT_NE(View(slot).GetMotionObject(), nullptr);
        EXPECT_TRUE(View(slot).GetMotionObject()->IsBuilt());
        EXPECT_TRUE(TakeNotices().empty());
    }
}

TEST_F(InstanceViews, ABuildThatOutlivesItsInstanceOrItsViewTouchesNeither) {
    UseViews(true);
    int32_t slot = 0;
    Add(varrowengine::kInstanceSkinnedModel, "chara\\hero", &slot);
    {
        // The job is queued behind the gate; the instance goes first, then
        // the job runs on what it holds.
        CWorkerGate gate(App().GetWorkerQueue());
        ASSERT_TRUE(Build());
        EXPECT_TRUE(views->IsBuilding());
        TheScene().GetInstances().ClearSlot(slot);
        gate.Open();
    }
    EXPECT_NE(View(slot).GetMotionObject(), nullptr);
    ASSERT_TRUE(BuildAndWait());
    EXPECT_EQ(views->GetAt(slot), nullptr);
    EXPECT_TRUE(views->Matches(Instances(), options));

    // The view goes while its job is still queued: the job is dropped unrun.
    Add(varrowengine::kInstanceSkinnedModel, "chara\\hero", &slot);
    {
        CWorkerGate gate(App().GetWorkerQueue());
        ASSERT_TRUE(Build());
        EXPECT_TRUE(views->IsBuilding());
        TheScene().GetInstances().ClearSlot(slot);
        ASSERT_TRUE(Build());
        EXPECT_FALSE(views->IsBuilding());
    }
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(InstanceViews, ABuildAndUnbuildLoopOnTheWorkerRunsClean) {
    UseViews(true);
    const char* const names[] = {"map\\ground", "map\\crate", "chara\\hero"};
    const int32_t kinds[] = {varrowengine::kInstanceModel, varrowengine::kInstanceModel,
                             varrowengine::kInstanceSkinnedModel};
    std::vector<int32_t> slots(3);
    for (int round = 0; round < 12; ++round) {
        for (size_t i = 0; i < 3; ++i) {
            const size_t pick = (i + static_cast<size_t>(round)) % 3;
            if (round % 3 == 2 && i == 1) {
                TheScene().GetInstances().ClearSlot(slots[i]);
                continue;
            }
            if (!Instances().GetAt(slots[i]) || round == 0) {
                slots[i] = TheScene().AddInstance();
            }
            std::shared_ptr<CInstance> instance = Instances().GetAt(slots[i]);
            instance->SetKind(kinds[pick]);
            ASSERT_TRUE(TheScene().LoadInstance(slots[i], names[pick]));
        }
        options[0] = round % 2;
        // No wait: loads and builds overlap on the worker.
        ASSERT_TRUE(Build());
        ASSERT_TRUE(Prepare());
    }
    App().GetWorkerQueue().WaitIdle();
    ASSERT_TRUE(BuildAndWait());
    ASSERT_TRUE(BuildAndWait());
    EXPECT_TRUE(views->Matches(Instances(), options));
    views.reset();
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(InstanceViews, BoneShapesOfAnotherInstanceBecomeDebugLinesHighlightedByTheirPlaceAmongAll) {
    UseViews(false);
    std::shared_ptr<CInstance> hero = Add(varrowengine::kInstanceSkinnedModel, "chara\\hero");
    ASSERT_TRUE(hero->LoadMotion("walk", Manager()));
    App().GetWorkerQueue().WaitIdle();
    ASSERT_TRUE(hero->SetPosition(Vector3{10.0f, 0.0f, 0.0f}));
    hero->Update(0);
    const auto shape = [](int32_t type, int32_t bone, Vector3 a, Vector3 b, float radius) {
        varrowengine::CCollisionShape s;
        s.type = type;
        s.boneIndex = bone;
        s.offset = a;
        s.secondVector = b;
        s.radius = radius;
        return s;
    };
    hero->GetBones().GetColliders() = {
        shape(0, 0, {0, 1, 0}, {}, 0.5f),          // plain
        shape(0, 9, {}, {}, 1.0f),                 // no such bone: nothing, but it counts
        shape(1, 1, {0, 0, 0}, {0, 2, 0}, 0.25f),  // highlight A
        shape(0, 2, {0, 0, 1}, {}, 1.0f),          // highlight B
        shape(2, 0, {}, {}, 1.0f),                 // no such shape type
    };
    std::shared_ptr<CInstance> lines = Add(varrowengine::kInstanceLines, "");
    ASSERT_TRUE(lines->SetScale(0, 2.0f));
    lines->debugLines.push_back({});
    varrowengine::AddBoneDebugLines(*lines, *hero, 2, 3);
    ASSERT_EQ(lines->debugLines.size(), 60u + 2u * 60u + 4u + 60u);
    EXPECT_EQ(lines->debugLines[0].startColour, 0xFF40FFu);
    EXPECT_EQ(lines->debugLines[60].startColour, 0x40FFFFu);
    EXPECT_EQ(lines->debugLines[184].endColour, 0xFFFF40u);

    const auto near = [](const Vector3& a, const Vector3& b) {
        return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f && std::abs(a.z - b.z) < 1e-4f;
    };
    // A sphere's radius grows with the line instance's x scale; a capsule's
    // does not.
    const Vector3 centre = hero->GetBoneWorldPosition(Vector3{0, 1, 0}, 0);
    EXPECT_TRUE(near(lines->debugLines[0].start, Vector3{centre.x + 1.0f, centre.y, centre.z}));
    const Vector3 end0 = hero->GetBoneWorldPosition(Vector3{0, 0, 0}, 1);
    EXPECT_TRUE(near(lines->debugLines[60].start, Vector3{end0.x + 0.25f, end0.y, end0.z}));
    // The first joining line: both ends offset along the bone's y.
    EXPECT_TRUE(near(lines->debugLines[180].start, hero->GetBoneWorldPosition(Vector3{0, 0.25f, 0}, 1)));
    EXPECT_TRUE(near(lines->debugLines[180].end, hero->GetBoneWorldPosition(Vector3{0, 2.25f, 0}, 1)));
    EXPECT_FALSE(near(lines->debugLines[180].start, lines->debugLines[180].end));

    // Drawn again, the list starts over.
    varrowengine::AddBoneDebugLines(*lines, *hero, -1, -1);
    EXPECT_EQ(lines->debugLines.size(), 244u);
    EXPECT_EQ(lines->debugLines[60].startColour, 0xFF40FFu);
}

// A model of 512 meshes (one for each sub-material key) of 64 triangles
// each asks 65,536 units of a frame's draw budget, an eighth of a scene's;
// "keys2" has one triangle more.
class InstanceDrawBudget : public InstanceViews {
protected:
    static constexpr int64_t kModelWork = varrowengine::kSceneDrawWork / 8;
    static constexpr size_t kKeys = 512;
    static_assert(kKeys * (varrowengine::kDrawMeshWork + 64) == kModelWork);

    // The budget counted here is the drawing's: the models' buffers, far
    // past a frame's uploads, reach the device in the frame that builds
    // them. The device keeps its own stores, as a graphics card does, so
    // that a rasteriser drawing from the worker's bytes in place (which has
    // every buffer whole at once) gives the same frames.
    void SetUp() override {
        InstanceViews::SetUp();
        if (HasFatalFailure()) return;
        graphEngine->GetDevice()->AllowHostStores(false);
        context.uploadBytesPerFrame = std::numeric_limits<int64_t>::max();
    }

    void AddModels() override {
        for (const size_t extra : {0, 1}) {
            scene3dtools::SPolModel model = PlainModel(1, {});
            model.materials[0].children.assign(kKeys, {"", 0, {}, {}, {}, {}});
            const std::vector<std::array<int32_t, 3>> triangles(kKeys * 64 + extra, {0, 1, 2});
            model.objects = {MeshObject("body", 0, {{0, 0, 0}, {0, 0, 10}, {10, 0, 0}}, triangles)};
            for (size_t i = 0; i < triangles.size(); ++i)
                model.objects[0].triangles[i].subMaterial = static_cast<int32_t>(i % kKeys);
            AddPacked(extra ? "chara\\keys2\\keys2.pol" : "chara\\keys\\keys.pol", scene3dtools::WritePol(model));
        }
    }
    // The instances of the models named, in that order, each casting a
    // shadow.
    void AddAll(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            Add(name == "map\\crate" ? varrowengine::kInstanceModel : varrowengine::kInstanceSkinnedModel, name)
                ->sphereShadow = true;
    }
    // After that many instances of the model, an instance of the effect
    // named, made by the particle module as the game makes effects, at its
    // frame 1; its slot in slot.
    std::shared_ptr<CInstance> AddEffectAfterModels(size_t models, const std::string& name, int32_t& slot) {
        UseViews(false);
        AddAll(std::vector<std::string>(models, "chara\\keys"));
        Manager().SetParticleEffectMaker([](const std::string& effect) -> std::shared_ptr<varrowengine::IParticleEffect> {
            return std::make_shared<varrowengine::CParticleEffect>(effect);
        });
        const std::shared_ptr<CInstance> effect = Add(varrowengine::kInstanceParticles, name, &slot);
        if (effect) effect->GetMotion().frame = 1.0f;
        return effect;
    }
    // The effect's definition replaced by the text, its view built anew and
    // finished, and its first frame prepared.
    void PrepareEffectAs(CInstance& effect, const scene3dtools::SEffectText& text) {
        ASSERT_TRUE(Manager().ReplaceParticleDefinition(effect.GetName(), scene3dtools::WriteEffectEXText(text),
                                                        *effect.GetParticleEffect()));
        ASSERT_TRUE(Build());
        ASSERT_TRUE(Build());
        ASSERT_TRUE(views->EarlyBuild(Instances()));
        ASSERT_TRUE(Prepare());
    }
    // Which views the last prepared frame left out, in slot order.
    static std::vector<bool> LeftOut(const CInstanceViewList& list) {
        std::vector<bool> out;
        for (int32_t i = 0; i < list.GetCount(); ++i) out.push_back(list.GetAt(i)->IsLeftOut());
        return out;
    }
};

// The first instances in slot order draw within the scene's budget a frame:
// eight of the model fill it and all draw; seven and one asking a unit more
// than they leave draw the seven, the one and every instance after it left
// out of the frame's drawables and shadow casters, told once naming its
// model, the work asked and the limit, and the same again the next frame.
// A model covering the viewport counts its pixels as well (a viewport of
// 524,288 pixels as much as the model's meshes), and one wholly behind the
// eye none; a pass the frame adds (the depth map, the edges) counts the
// model's meshes, triangles and pixels again.
TEST_F(InstanceDrawBudget, InstancesPastTheScenesDrawBudgetAreLeftOutOfTheFrameAndToldOnce) {
    const auto keys = [](size_t n, std::vector<std::string> after) {
        std::vector<std::string> names(n, "chara\\keys");
        names.insert(names.end(), after.begin(), after.end());
        return names;
    };
    const auto drawnThen = [](size_t drawn, size_t leftOut) {
        std::vector<bool> out(drawn, false);
        out.resize(drawn + leftOut, true);
        return out;
    };
    enum EScreen { kUncounted, kCovering, kBehind, kFillingAShadowMap, kAPassAdded, kCoveringWithTwoPassesAdded };
    const struct {
        const char* what;
        EScreen screen;
        std::vector<std::string> models;
        std::vector<bool> leftOut;
        std::vector<std::string> notices;
    } cases[] = {
        {"at the budget", kUncounted, keys(8, {}), drawnThen(8, 0), {}},
        {"one unit past it", kUncounted, keys(7, {"chara\\keys2", "map\\crate"}), drawnThen(7, 2),
         {Cp("インスタンス【 chara\\keys2 】から後は、シーンの描画が１フレームの上限を超えるため（524355、上限 "
             "524288）、そのフレームでは描画しません")}},
        {"covering the viewport at the budget", kCovering, keys(4, {}), drawnThen(4, 0), {}},
        {"covering the viewport one unit past it", kCovering, keys(3, {"chara\\keys2"}), drawnThen(3, 1),
         {Cp("インスタンス【 chara\\keys2 】から後は、シーンの描画が１フレームの上限を超えるため（524289、上限 "
             "524288）、そのフレームでは描画しません")}},
        {"behind the eye", kBehind, keys(8, {}), drawnThen(8, 0), {}},
        {"filling the last frame's shadow map at the budget", kFillingAShadowMap, keys(4, {}), drawnThen(4, 0), {}},
        {"filling the last frame's shadow map one unit past it", kFillingAShadowMap, keys(3, {"chara\\keys2"}),
         drawnThen(3, 1),
         {Cp("インスタンス【 chara\\keys2 】から後は、シーンの描画が１フレームの上限を超えるため（524289、上限 "
             "524288）、そのフレームでは描画しません")}},
        {"a pass added at the budget", kAPassAdded, keys(4, {}), drawnThen(4, 0), {}},
        {"a pass added one triangle past it", kAPassAdded, keys(3, {"chara\\keys2"}), drawnThen(3, 1),
         {Cp("インスタンス【 chara\\keys2 】から後は、シーンの描画が１フレームの上限を超えるため（524290、上限 "
             "524288）、そのフレームでは描画しません")}},
        {"covering the viewport with two passes added", kCoveringWithTwoPassesAdded, keys(2, {}), drawnThen(1, 1),
         {Cp("インスタンス【 chara\\keys 】から後は、シーンの描画が１フレームの上限を超えるため（786432、上限 "
             "524288）、そのフレームでは描画しません")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TheScene().GetInstances().Clear();
        UseViews(false);
        AddAll(c.models);
        frame.viewMatrix.SetIdentity();
        frame.pixelScale = frame.viewportPixels = 0.0f;
        frame.shadowMaps.clear();
        frame.addedMeshPasses = c.screen == kAPassAdded ? 1 : c.screen == kCoveringWithTwoPassesAdded ? 2 : 0;
        if (c.screen == kFillingAShadowMap) {
            // A few pixels on screen, and far larger than the map, whose
            // pixels count the model's work again.
            varrowengine::SViewFrame::SShadowMapView map;
            map.toTexture.SetIdentity();
            map.toTexture.m[0][0] = map.toTexture.m[1][1] = 1.0e6f;
            map.width = float(varrowengine::kShadowPixelsPerUnit * kModelWork);
            map.height = 1.0f;
            frame.shadowMaps.push_back(map);
        } else if (c.screen != kUncounted && c.screen != kAPassAdded) {
            // Far larger than the viewport at the depth of 1 the identity
            // gives, or at -1 behind the eye.
            frame.pixelScale = 1.0e6f;
            frame.viewportPixels = float(varrowengine::kDrawPixelsPerUnit * kModelWork);
            if (c.screen == kBehind) frame.viewMatrix.m[3][3] = -1.0f;
        }
        const int64_t pixelWork = c.screen == kCovering || c.screen == kFillingAShadowMap || c.screen == kAPassAdded
                                      ? kModelWork
                                  : c.screen == kCoveringWithTwoPassesAdded ? 5 * kModelWork
                                                                            : 0;
        const auto drawn = static_cast<size_t>(std::count(c.leftOut.begin(), c.leftOut.end(), false));
        for (int32_t frameNumber = 0; frameNumber < 2; ++frameNumber) {
            ASSERT_TRUE(Build());
            ASSERT_TRUE(Prepare());
            EXPECT_EQ(View(0).DrawWork(*Instances().GetAt(0), frame), kModelWork + pixelWork);
            EXPECT_EQ(LeftOut(*views), c.leftOut);
            varrowengine::SDrawableLists drawables;
            views->CollectDrawables(drawables);
            std::vector<const varrowengine::CSphereVolume*> volumes;
            views->CollectVolumes(volumes);
            // A skinned object is one drawable.
            EXPECT_EQ(drawables.singles.size() + drawables.batchable.size(), drawn);
            EXPECT_EQ(volumes.size(), drawn);
            EXPECT_EQ(TakeNotices(), frameNumber == 0 ? c.notices : std::vector<std::string>{});
        }
    }
}

// An instance loading another model on the worker still draws the object
// of the one it had, where it was last prepared: it counts that model's
// pixels there as well as its meshes, so that the instances after it draw
// within the budget as before, and those the budget then holds only once
// the load is done.
TEST_F(InstanceDrawBudget, AnInstanceLoadingAnotherModelCountsThePixelsOfTheObjectItStillDraws) {
    UseViews(true);
    AddAll(std::vector<std::string>(5, "chara\\keys"));
    // Each covers the viewport: its meshes and as much again its pixels.
    frame.viewMatrix.SetIdentity();
    frame.pixelScale = 1.0e6f;
    frame.viewportPixels = float(varrowengine::kDrawPixelsPerUnit * kModelWork);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(BuildAndWait());
    ASSERT_TRUE(Prepare());
    const std::vector<bool> fourDrawn{false, false, false, false, true};
    EXPECT_EQ(LeftOut(*views), fourDrawn);
    {
        CWorkerGate gate(App().GetWorkerQueue());
        ASSERT_TRUE(TheScene().LoadInstance(0, "chara\\keys2"));
        ASSERT_TRUE(Instances().GetAt(0)->IsPolyLoading());
        ASSERT_TRUE(Build());
        ASSERT_TRUE(Prepare());
        EXPECT_EQ(View(0).DrawWork(*Instances().GetAt(0), frame), 2 * kModelWork);
        EXPECT_EQ(LeftOut(*views), fourDrawn);
        varrowengine::SDrawableLists drawables;
        views->CollectDrawables(drawables);
        EXPECT_EQ(drawables.singles.size(), 4u);
    }
    TakeNotices();
}

// A billboard's quad faces the eye round its place, as large as its corners
// make it: it counts a mesh and the disc through its farthest corner, the
// viewport's where that reaches the eye, none behind it. Seven models and
// a billboard over the viewport fill the budget; a second is left out.
TEST_F(InstanceDrawBudget, ABillboardCountsTheDiscOfItsCornersOnScreen) {
    UseViews(false);
    AddAll(std::vector<std::string>(7, "chara\\keys"));
    std::vector<std::shared_ptr<CInstance>> billboards;
    for (int i = 0; i < 2; ++i) billboards.push_back(Add(varrowengine::kInstanceBillboard, "fx\\glow"));
    frame.viewMatrix.SetIdentity();
    frame.pixelScale = 1.0f;
    frame.viewportPixels = float(varrowengine::kDrawPixelsPerUnit * (kModelWork - varrowengine::kDrawMeshWork));
    const struct {
        const char* what;
        float corner;  // each corner this far along both axes from its place
        float depth;
        int64_t work;
    } cases[] = {
        {"a point", 0.0f, 1.0f, varrowengine::kDrawMeshWork},
        {"a pixel's disc", 0.5f, 1.0f, varrowengine::kDrawMeshWork + 1 / varrowengine::kDrawPixelsPerUnit},
        {"far larger than the viewport", 1.0e6f, 1.0f, kModelWork},
        {"reaching the eye", 2.0f, 1.0f, kModelWork},
        {"behind the eye", 0.5f, -2.0f, varrowengine::kDrawMeshWork},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::shared_ptr<CInstance>& billboard : billboards) {
            for (size_t k = 0; k < 4; ++k)
                billboard->corners[k] = Vector3{k % 2 ? c.corner : -c.corner, k < 2 ? c.corner : -c.corner, 0.0f};
            frame.viewMatrix.m[3][3] = c.depth;
        }
        ASSERT_TRUE(Build());
        ASSERT_TRUE(Prepare());
        EXPECT_EQ(View(7).DrawWork(*billboards[0], frame), c.work);
        const bool secondLeftOut = c.work == kModelWork;
        EXPECT_EQ(LeftOut(*views), std::vector<bool>({false, false, false, false, false, false, false, false,
                                                      secondLeftOut}));
    }
    TakeNotices();
}

// A lines instance draws every debug line its record keeps, each as long
// on screen as its ends make it: it counts a mesh, each line, and one for
// 16 pixels of each line's length on screen (the diameter of the disc round
// its middle through its ends), the viewport's where a line reaches the
// eye. Seven models and lines asking what they leave draw; a unit more is
// left out.
TEST_F(InstanceDrawBudget, ALinesInstanceCountsEachLineAndItsLengthOnScreen) {
    UseViews(false);
    AddAll(std::vector<std::string>(7, "chara\\keys"));
    int32_t slot = 0;
    const std::shared_ptr<CInstance> lines = Add(varrowengine::kInstanceLines, "", &slot);
    // At a depth of 10 and 80 pixels to the unit there, a line of length 2
    // is 16 pixels long.
    frame.viewMatrix.SetIdentity();
    frame.viewMatrix.m[3][3] = 10.0f;
    frame.pixelScale = 80.0f;
    frame.viewportPixels = 3.14159265f * 512.0f * 512.0f;
    constexpr int64_t kLine = varrowengine::kDrawLineWork;
    constexpr int64_t kLeft = kModelWork - varrowengine::kDrawMeshWork;
    const struct {
        const char* what;
        size_t count;
        float halfLength;
        int64_t work;
    } cases[] = {
        {"none", 0, 1.0f, 0},
        {"a point long", 1, 0.0f, varrowengine::kDrawMeshWork + kLine},
        {"16 pixels long", 1, 1.0f, varrowengine::kDrawMeshWork + kLine + 1},
        {"reaching the eye", 1, 20.0f, varrowengine::kDrawMeshWork + kLine + 1024 / 16},
        {"filling the budget", size_t(kLeft / (kLine + 1)), 1.0f, kModelWork - kLeft % (kLine + 1)},
        {"past the budget", size_t(kLeft / (kLine + 1)) + 1, 1.0f, kModelWork - kLeft % (kLine + 1) + kLine + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lines->debugLines.assign(c.count, {{-c.halfLength, 0.0f, 0.0f}, 0xFFFFFFFFu, {c.halfLength, 0.0f, 0.0f}, 0u});
        ASSERT_TRUE(Build());
        ASSERT_TRUE(Prepare());
        EXPECT_EQ(View(slot).DrawWork(*lines, frame), c.work);
        const bool leftOut = c.work > kModelWork;
        EXPECT_EQ(LeftOut(*views), std::vector<bool>({false, false, false, false, false, false, false, leftOut}));
        varrowengine::SDrawableLists drawables;
        views->CollectDrawables(drawables);
        EXPECT_EQ(drawables.singles.size(), c.count > 0 && !leftOut ? 8u : 7u);
    }
    TakeNotices();
}

// A particle view's quads are made as it is prepared, at their particles'
// places and sizes in the frame: it counts a mesh, a draw for each run of
// quads of one picture, two triangles a quad and each quad's disc through
// its farthest corner, the pixels of all summed before they make units, in
// the frame they are made. Seven models and four quads over the viewport fill
// the budget; a pixel more leaves the view out from its first frame on;
// quads behind the eye count no pixels, and a swarm of quads of 16.6
// pixels each counts them together.
TEST_F(InstanceDrawBudget, AParticleViewCountsTheDiscsOfItsQuadsAsTheyAreMade) {
    int32_t slot = 0;
    const std::shared_ptr<CInstance> effect = AddEffectAfterModels(7, "fx\\glow", slot);
    ASSERT_TRUE(effect && effect->GetParticleEffect());
    // The view's own mesh, a draw of four quads of one picture and their
    // triangles leave 16,350 units each of the budget.
    constexpr int64_t kViewWork = 2 * varrowengine::kDrawMeshWork;
    constexpr int64_t kQuadWork = (kModelWork - kViewWork - 2 * 4) / 4;
    constexpr float kViewport = float(varrowengine::kDrawPixelsPerUnit * kQuadWork);
    // Quads whose corners lie an eighth along both axes, at a scale of 13
    // pixels to the unit, have discs of 169 pi / 32 pixels, 16.59 each.
    const struct {
        const char* what;
        int32_t count;
        float size;
        float depth;
        float viewport;
        float pixelScale;
        int64_t work;
    } cases[] = {
        {"four over the viewport at the budget", 4, 1000.0f, 1.0f, kViewport, 1.0f, kModelWork},
        {"four over the viewport a unit past it", 4, 1000.0f, 1.0f, kViewport + 16.0f, 1.0f, kModelWork + 1},
        {"behind the eye", 4, 0.5f, -2.0f, kViewport, 1.0f, kViewWork + 8},
        {"a swarm of small quads", 1024, 0.125f, 1.0f, kViewport, 13.0f, kViewWork + 2048 + 265},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scene3dtools::SEffectText text;
        text.emitters.push_back(scene3dtools::SEmitterText("0")
                                    .String("テクスチャ", "glow")
                                    .Int("個数", c.count)
                                    .IntArray("寿命", {100, 0})
                                    .Array("尺寸", {c.size, 0.0, c.size})
                                    .Keys("位置列表", {{0, 1, 0, 0, 0}}));
        frame.viewMatrix.SetIdentity();
        frame.viewMatrix.m[3][3] = c.depth;
        frame.pixelScale = c.pixelScale;
        frame.viewportPixels = c.viewport;
        ASSERT_NO_FATAL_FAILURE(PrepareEffectAs(*effect, text));
        EXPECT_EQ(View(slot).DrawWork(*effect, frame), c.work);
        const bool leftOut = c.work > kModelWork;
        EXPECT_EQ(LeftOut(*views), std::vector<bool>({false, false, false, false, false, false, false, leftOut}));
        varrowengine::SDrawableLists drawables;
        views->CollectDrawables(drawables);
        EXPECT_EQ(drawables.singles.size(), leftOut ? 7u : 8u);
        EXPECT_EQ(TakeNotices(), leftOut ? std::vector<std::string>{Cp(
                                               "インスタンス【 fx\\glow 】から後は、シーンの描画が１フレームの上限を"
                                               "超えるため（524289、上限 524288）、そのフレームでは描画しません")}
                                         : std::vector<std::string>{});
    }
}

// A particle view's model particles are drawn as instances of their model
// are, in every pass: each counts its model's meshes and triangles. After
// six instances of the model, a view of one such particle fits the budget
// with the view's own mesh; one of two passes it by that mesh and is left
// out, told once naming the effect.
TEST_F(InstanceDrawBudget, AParticleViewCountsItsModelParticlesAsInstancesOfTheirModel) {
    int32_t slot = 0;
    // Its model particles are "<effect>\\<polygon>": the instances' model.
    const std::shared_ptr<CInstance> effect = AddEffectAfterModels(6, "chara", slot);
    ASSERT_TRUE(effect && effect->GetParticleEffect());
    for (const int32_t count : {1, 2}) {
        SCOPED_TRACE(testing::Message() << count << " model particles");
        scene3dtools::SEffectText text;
        text.emitters.push_back(scene3dtools::SEmitterText("0")
                                    .Int("种类", 1)
                                    .String("ポリゴン", "keys")
                                    .Int("個数", count)
                                    .IntArray("寿命", {100, 0})
                                    .Keys("位置列表", {{0, 1, 0, 0, 0}}));
        ASSERT_NO_FATAL_FAILURE(PrepareEffectAs(*effect, text));
        EXPECT_EQ(View(slot).DrawWork(*effect, frame), varrowengine::kDrawMeshWork + count * kModelWork);
        const bool leftOut = count > 1;
        EXPECT_EQ(LeftOut(*views), std::vector<bool>({false, false, false, false, false, false, leftOut}));
        EXPECT_EQ(TakeNotices(), leftOut ? std::vector<std::string>{Cp(
                                               "インスタンス【 chara 】から後は、シーンの描画が１フレームの上限を"
                                               "超えるため（524352、上限 524288）、そのフレームでは描画しません")}
                                         : std::vector<std::string>{});
    }
}

// The scenes of one app draw within twice a scene's budget together, begun
// anew each frame: of three scenes of eight such instances the two prepared
// first draw whole and the third nothing, neither its drawables nor its
// shadow casters of the frame before, told once for the app.
TEST_F(InstanceDrawBudget, TheAppsScenesDrawWithinTheAppsBudgetTogetherFrameByFrame) {
    AddAll(std::vector<std::string>(8, "chara\\keys"));
    // The app's, as it hands it to every scene's renderer.
    std::vector<std::unique_ptr<CInstanceViewList>> scenes;
    for (int32_t k = 0; k < 3; ++k) {
        scenes.push_back(std::make_unique<CInstanceViewList>(false));
        scenes.back()->ShareParticleBudget(App().GetParticleBudget());
    }
    const struct {
        std::array<size_t, 3> order;
        size_t leftOut;
        size_t notices;
    } frames[] = {{{0, 1, 2}, 2, 1}, {{2, 0, 1}, 1, 0}};
    for (const auto& f : frames) {
        SCOPED_TRACE(testing::Message() << "scene " << f.leftOut << " left out");
        for (const size_t k : f.order) {
            ASSERT_TRUE(scenes[k]->BuildAll(Instances(), options, context));
            ASSERT_TRUE(scenes[k]->Prepare(Instances(), frame));
        }
        for (size_t k = 0; k < scenes.size(); ++k) {
            EXPECT_EQ(LeftOut(*scenes[k]), std::vector<bool>(8, k == f.leftOut)) << k;
            varrowengine::SDrawableLists drawables;
            scenes[k]->CollectDrawables(drawables);
            std::vector<const varrowengine::CSphereVolume*> volumes;
            scenes[k]->CollectVolumes(volumes);
            EXPECT_EQ(drawables.singles.size(), k == f.leftOut ? 0u : 8u) << k;
            EXPECT_EQ(volumes.size(), k == f.leftOut ? 0u : 8u) << k;
        }
        EXPECT_EQ(TakeNotices().size(), f.notices);
    }
}

// Counts what the views ask of a particle view; the particle module's own
// view is tested with the particles.
struct SParticleViewLog {
    int builds = 0;
    int finishes = 0;
    int updates = 0;
    int frames = 0;
    int cameras = 0;
    bool failBuild = false;
};
SParticleViewLog& ParticleLog() {
    static SParticleViewLog log;
    return log;
}

// The scenes of one app share what their views hold: each scene takes from
// its own budget and the app's, what the app has no room for going back to
// the scene, and the limit is told once for the app.
TEST(ParticleSceneBudget, ScenesOfOneAppTakeWithinTheAppsShareAndGiveItBack) {
    using varrowengine::CParticleSceneBudget;
    struct SKind {
        const char* name;
        int64_t scene, app;
        int64_t (CParticleSceneBudget::*take)(int64_t, int64_t);
        void (CParticleSceneBudget::*give)(int64_t);
        int64_t (CParticleSceneBudget::*held)() const;
        bool (CParticleSceneBudget::*notice)();
    };
    const SKind kinds[] = {
        {"particles", varrowengine::kMaxViewParticles, CParticleSceneBudget::kAppParticles,
         &CParticleSceneBudget::TakeParticles, &CParticleSceneBudget::GiveParticles,
         &CParticleSceneBudget::GetParticles, &CParticleSceneBudget::FirstParticleNotice},
        {"model units", varrowengine::kMaxViewModelUnits, CParticleSceneBudget::kAppModelUnits,
         &CParticleSceneBudget::TakeModelUnits, &CParticleSceneBudget::GiveModelUnits,
         &CParticleSceneBudget::GetModelUnits, &CParticleSceneBudget::FirstModelNotice},
    };
    for (const SKind& k : kinds) {
        SCOPED_TRACE(k.name);
        const auto app = std::make_shared<CParticleSceneBudget>();
        std::vector<CParticleSceneBudget> scenes(4);
        for (auto& scene : scenes) scene.ShareWith(app);
        const auto take = [&](size_t scene, int64_t wanted) { return (scenes[scene].*k.take)(wanted, k.scene); };
        // A scene's own bound, then the app's: one short of it, at it, past it.
        EXPECT_EQ(take(0, k.scene + 1), k.scene);
        EXPECT_EQ(take(1, k.scene - 2), k.scene - 2);
        EXPECT_EQ(take(2, 1), 1);
        EXPECT_EQ(take(2, 2), 1);
        EXPECT_EQ((scenes[2].*k.held)(), 2);
        EXPECT_EQ(take(3, 1), 0);
        EXPECT_EQ((scenes[3].*k.held)(), 0);
        EXPECT_EQ((app.get()->*k.held)(), k.app);
        // What a scene gives back is the app's again.
        (scenes[1].*k.give)(k.scene - 2);
        EXPECT_EQ((app.get()->*k.held)(), k.app - (k.scene - 2));
        EXPECT_EQ(take(3, 3), 3);
        EXPECT_TRUE((scenes[3].*k.notice)());
        EXPECT_FALSE((scenes[3].*k.notice)());
        EXPECT_FALSE((scenes[0].*k.notice)());
        // A scene of no app is held to its own bound alone.
        CParticleSceneBudget alone;
        EXPECT_EQ((alone.*k.take)(k.scene, k.scene), k.scene);
        EXPECT_TRUE((alone.*k.notice)());
    }
    // The dynamic bones of the scenes' model particles step within twice a
    // scene's work a frame together: what two scenes leave of it, and one
    // unit less.
    constexpr int64_t kScene = varrowengine::CBoneStepBudget::kSceneWork;
    for (const int64_t second : {kScene, kScene - 1}) {
        const auto app = std::make_shared<CParticleSceneBudget>(CParticleSceneBudget::kAppBoneWork);
        std::vector<CParticleSceneBudget> scenes(3);
        for (auto& scene : scenes) {
            scene.ShareWith(app);
            scene.GetBoneBudget().BeginStep();
        }
        scenes[0].GetBoneBudget().Spend(kScene);
        scenes[1].GetBoneBudget().Spend(second);
        EXPECT_EQ(scenes[2].GetBoneBudget().GetLeft(), kScene - second) << second;
    }
}

class CCountingParticleView final : public varrowengine::IParticleEffectView {
public:
    bool Build(const std::shared_ptr<varrowengine::IParticleEffect>& effect, varrowengine::CGameTextureCache&,
               varrowengine::CResourceManager&, int32_t) override {
        ++ParticleLog().builds;
        return effect != nullptr && !ParticleLog().failBuild;
    }
    bool FinishGpuObjects(IGraphEngine*) override { return ++ParticleLog().finishes > 0; }
    bool Update(float, CInstance&) override { return ++ParticleLog().updates > 0; }
    bool BuildFrame(CInstance&, const Vector3&, const Vector3&, const Vector3&, const Matrix4&, float,
                    IGraphEngine*) override {
        return ++ParticleLog().frames > 0;
    }
    bool BuildCamera(CInstance&, varrowengine::SParticleCamera&) override { return ++ParticleLog().cameras > 0; }
    bool Draw(int32_t, varrowengine::CRenderContext&, IGraphEngine*) override { return true; }
    bool DrawShadow(varrowengine::CShadowMap&, IGraphEngine*) override { return true; }
    bool IsTranslucent() const override { return true; }
    float GetDepth() const override { return 0.0f; }
    uint32_t GetSortKey(int32_t) const override { return 0; }
    bool HasBoundingSphere() const override { return false; }
    const varrowengine::CSphereVolume* GetBoundingSphere() const override {
        return varrowengine::EmptySphereVolume();
    }
};

class ParticleViews : public InstanceViews {
protected:
    void SetUp() override {
        InstanceViews::SetUp();
        ParticleLog() = SParticleViewLog{};
        varrowengine::SetParticleViewMaker(
            []() -> std::unique_ptr<varrowengine::IParticleEffectView> {
                return std::make_unique<CCountingParticleView>();
            });
    }
    void TearDown() override {
        views.reset();
        varrowengine::SetParticleViewMaker(nullptr);
        InstanceViews::TearDown();
    }
};

TEST_F(ParticleViews, AParticleViewIsBuiltOnTheWorkerFinishedNextAndDrivenEveryFrame) {
    UseViews(true);
    int32_t slot = 0;
    Add(varrowengine::kInstanceParticles, "fx\\smoke", &slot);
    ASSERT_TRUE(BuildAndWait());
    EXPECT_EQ(ParticleLog().builds, 1);
    EXPECT_EQ(ParticleLog().finishes, 0);
    varrowengine::SDrawableLists drawables;
    views->CollectDrawables(drawables);
    EXPECT_TRUE(drawables.singles.empty());  // not finished yet
    ASSERT_TRUE(BuildAndWait());
    EXPECT_EQ(ParticleLog().finishes, 1);
    EXPECT_EQ(ParticleLog().builds, 1);
    ASSERT_TRUE(views->EarlyBuild(Instances()));
    ASSERT_TRUE(Prepare());
    varrowengine::SParticleCamera camera;
    ASSERT_TRUE(views->BuildParticleCameras(Instances(), camera));
    EXPECT_EQ(ParticleLog().updates, 1);
    EXPECT_EQ(ParticleLog().frames, 1);
    EXPECT_EQ(ParticleLog().cameras, 1);
    views->CollectDrawables(drawables);
    EXPECT_EQ(drawables.singles.size(), 1u);
    EXPECT_TRUE(views->Matches(Instances(), options));
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(ParticleViews, AFailedParticleViewIsReportedOnceWithTheEffectsName) {
    ParticleLog().failBuild = true;
    UseViews(true);
    int32_t slot = 0;
    Add(varrowengine::kInstanceParticles, "fx\\smoke", &slot);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(BuildAndWait());
    EXPECT_EQ(ParticleLog().builds, 1);
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("パーティクルエフェクト【 fx\\smoke 】\n读取失败")});
    EXPECT_EQ(View(slot).GetParticleView(), nullptr);
    EXPECT_FALSE(views->IsBuilding());

    // Without the particle module no view is built and none is missed.
    varrowengine::SetParticleViewMaker(nullptr);
    ASSERT_TRUE(BuildAndWait());
    EXPECT_TRUE(views->Matches(Instances(), options));
    EXPECT_TRUE(TakeNotices().empty());
}

}  // namespace
}  // namespace scene3dtest
