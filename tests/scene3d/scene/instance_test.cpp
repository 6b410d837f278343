// Instances: motion playback, posing, transforms and the slots of the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cg/manager/cg_archive_budget.h"
#include "foundation/fileimage.h"
#include "scene3d/data/poly_fixture.h"
#include "scene3d/engine/engine_fixture.h"
#include "scene3d/scene/collision_map.h"
#include "scene3d/scene/collision_polygon_set.h"
#include "scene3d/scene/instance.h"
#include "tools/scene3d/bon_writer.h"

namespace scene3dtest {
namespace {

using varrowengine::CInstance;
using varrowengine::SMotionState;

TEST(MotionAdvance, LoopPlayOnceAndStopped) {
    struct SCase {
        int32_t mode;
        float frame, start, end, loopStart, loopEnd, milliseconds;
        float expectFrame;
        int32_t expectMode;
    };
    const SCase cases[] = {
        // 19 + 3 frames passes the loop end 20 and comes back to 12.
        {2, 19, 0, 100, 10, 20, 100, 12, 2},
        // Several loop lengths at once.
        {2, 19, 0, 100, 10, 20, 1000, 19, 2},
        // A loop without length holds its start.
        {2, 50, 0, 100, 30, 30, 100, 30, 2},
        {2, 50, 0, 100, 30, 20, 100, 30, 2},
        // Play once stops at the end and stays there.
        {1, 98, 0, 100, 0, 100, 100, 100, 0},
        {1, 10, 0, 100, 0, 100, 100, 13, 1},
        // Stopped does not move; below the start is lifted to it.
        {0, 10, 0, 100, 0, 100, 100, 10, 0},
        {2, 1, 5, 100, 5, 100, 33, 5, 2},
    };
    for (const SCase& c : cases) {
        SMotionState s;
        s.mode = c.mode;
        s.frame = c.frame;
        s.start = c.start;
        s.end = c.end;
        s.loopStart = c.loopStart;
        s.loopEnd = c.loopEnd;
        s.Advance(c.milliseconds, 30.0f);
        EXPECT_NEAR(s.frame, c.expectFrame, 1e-4f) << "frame " << c.frame << " mode " << c.mode;
        EXPECT_EQ(s.mode, c.expectMode) << "frame " << c.frame << " mode " << c.mode;
    }
}

TEST(InstanceTransform, RotationIsYThenXThenZAndEqualAnglesChangeNothing) {
    CInstance instance(nullptr, false, nullptr, nullptr);
    ASSERT_TRUE(instance.SetRotation(0, 90.0f));
    // RotY(90): x goes to -z.
    Vector3 out;
    Vector3{1, 0, 0}.TransformCoord(instance.GetRotationMatrix(), out);
    EXPECT_NEAR(out.z, -1.0f, 1e-6f);
    ASSERT_TRUE(instance.SetRotation(1, 90.0f));
    const Matrix4 before = instance.GetRotationMatrix();
    EXPECT_TRUE(instance.SetRotation(1, 90.0f));
    EXPECT_EQ(std::memcmp(&before, &instance.GetRotationMatrix(), sizeof before), 0);
    EXPECT_FALSE(instance.SetRotation(3, 1.0f));
    EXPECT_EQ(instance.GetScale(7), 1.0f);
    // World = S × R × T with no model loaded.
    instance.SetScale(0, 2.0f);
    instance.SetPosition(Vector3{5, 6, 7});
    Vector3{0, 0, 0}.TransformCoord(instance.GetWorldMatrix(), out);
    EXPECT_NEAR(out.x, 5.0f, 1e-5f);
    EXPECT_NEAR(out.z, 7.0f, 1e-5f);
    // Without a model a bone leaves the point where it was.
    EXPECT_EQ(instance.GetBoneWorldPosition(Vector3{1, 2, 3}, -1).y, 2.0f);
    EXPECT_EQ(instance.GetBoneCount(), 0);
}

class Instances : public EngineFixture {
protected:
    // Loads the saved state into a new plug-in given each figure of bytes:
    // those of at least its charge load it whole without a notice, telling
    // the same charge, and the rest are refused with one notice naming each
    // of the texts.
    void ExpectStateLoadsWithinItsCharge(const fileimage::CFileImageMaker& image, int64_t charge,
                                         const std::vector<int64_t>& given, const std::vector<std::string>& named) {
        for (const int64_t bytes : given) {
            SCOPED_TRACE(bytes);
            const int32_t plugin = App().CreatePlugin();
            ASSERT_GE(plugin, 0);
            fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
            const bool loads = bytes >= charge;
            EXPECT_EQ(App().LoadPluginState(plugin, reader, bytes), loads);
            const std::vector<std::string> notices = TakeNotices();
            if (loads) {
                EXPECT_TRUE(notices.empty());
                EXPECT_EQ(App().PluginStateBytes(plugin), charge);
                continue;
            }
            ASSERT_EQ(notices.size(), 1u);
            for (const std::string& text : named) EXPECT_NE(notices[0].find(text), std::string::npos) << notices[0];
        }
    }

    // One mesh on 4,095 bones, the model of the states' bounds, in a world of
    // its own with the engine started.
    void StartWithHeavyModel() {
        WriteWorld();
        scene3dtools::SPolModel heavy = PlainModel(1, {StripObject("body", 0, 2)});
        heavy.bones.push_back({"root", 1, -1, 0, 0, 0, 1, 0, 0, 0});
        for (int32_t b = 2; b <= 4095; ++b) heavy.bones.push_back({"b" + std::to_string(b), b, 1, 0, 0, 0, 1, 0, 0, 0});
        for (auto& v : heavy.objects[0].vertices) v.weights = {{1, 1.0f}};
        AddPacked("chara\\heavy\\heavy.pol", scene3dtools::WritePol(heavy));
        WriteArchive();
        ASSERT_EQ(StartEngine(), 0);
    }
    // Models chara\t0 and chara\t1 of one mesh, each showing a 64 x 32
    // texture of its own, in a world of their own with the engine started.
    void StartWithTexturedModels() {
        WriteWorld();
        for (const char* name : {"t0", "t1"}) {
            scene3dtools::SPolModel model = PlainModel(1, {StripObject("body", 0, 1)});
            model.materials[0].textures.push_back({"skin", 1});
            AddPacked(std::string("chara\\") + name + "\\" + name + ".pol", scene3dtools::WritePol(model));
            AddEntry(std::string("chara\\") + name + "\\skin.qnt", PngPicture(Solid(64, 32, 9, 9, 9, 255)));
        }
        WriteArchive();
        ASSERT_EQ(StartEngine(), 0);
    }
    // A plug-in whose scene shows those models, an instance each in order.
    int32_t PluginShowing(const std::vector<std::string>& models) {
        const int32_t plugin = App().CreatePlugin();
        EXPECT_GE(plugin, 0);
        varrowengine::CPluginScene& scene = Scene(plugin);
        scene.SetThreadLoading(false);
        for (const std::string& name : models) {
            const int32_t index = scene.AddInstance();
            scene.GetInstances().GetAt(index)->SetKind(varrowengine::kInstanceModel);
            EXPECT_TRUE(scene.LoadInstance(index, name)) << name;
        }
        return plugin;
    }
    // A model of that many triangles spanning the grid, the model of the
    // floor's bounds, in a world of its own with the engine started.
    void StartWithWideModel(int32_t triangles) {
        WriteWorld();
        AddPacked("map\\wide\\wide.pol",
                  scene3dtools::WritePol(PlainModel(
                      1, {MeshObject("collision", 0, {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}},
                                     std::vector<std::array<int32_t, 3>>(size_t(triangles), {0, 1, 2}))})));
        WriteArchive();
        ASSERT_EQ(StartEngine(), 0);
    }
    // The engine started on the world, scene 0 loading on this thread with
    // an instance of the ground in a new slot; centre is the centroid of its
    // floor's first triangle.
    CInstance* GroundOfScene0(Vector3& centre) {
        WriteWorld();
        EXPECT_EQ(StartEngine(), 0);
        varrowengine::CPluginScene& scene = Scene(0);
        scene.SetThreadLoading(false);
        const int32_t index = scene.AddInstance();
        CInstance& ground = *scene.GetInstances().GetAt(index);
        ground.SetKind(varrowengine::kInstanceModel);
        if (!scene.LoadInstance(index, "map\\ground")) return nullptr;
        bool found = false;
        scene.GetCollision().ReadMap([&](const varrowengine::CCollisionMap* map) {
            found = map && !map->IsEmpty();
            if (found) centre = map->GetPolygons()[0].centroid;
        });
        return found ? &ground : nullptr;
    }
    // A new plug-in whose scene holds that many instances of the model, in a
    // row 30 apart at depth z.
    int32_t PluginOfModels(const std::string& model, int32_t records, float z = 0.0f) {
        const int32_t plugin = PluginShowing(std::vector<std::string>(static_cast<size_t>(records), model));
        for (int32_t i = 0; i < records; ++i)
            Scene(plugin).GetInstances().GetAt(i)->SetPosition(Vector3{30.0f * static_cast<float>(i), 0.0f, z});
        return plugin;
    }
    // The saved state of that many instances of the hero walking, written
    // from the first plug-in's scene, left empty again.
    void SaveHeroesWalking(int32_t records, fileimage::CFileImageMaker& image) {
        varrowengine::CPluginScene& saved = Scene(0);
        saved.SetThreadLoading(false);
        saved.GetInstances().Clear();
        for (int32_t i = 0; i < records; ++i) {
            const int32_t index = saved.AddInstance();
            saved.GetInstances().GetAt(index)->SetKind(varrowengine::kInstanceSkinnedModel);
            EXPECT_TRUE(saved.LoadInstance(index, "chara\\hero")) << i;
            EXPECT_TRUE(saved.LoadMotion(index, "walk")) << i;
        }
        saved.SaveState(image);
        saved.GetInstances().Clear();
    }
};

TEST_F(Instances, ListReusesTheLowestEmptySlotAndAHolderOutlivesItsSlot) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    varrowengine::CPluginScene& scene = Scene(0);
    EXPECT_EQ(scene.AddInstance(), 0);
    EXPECT_EQ(scene.AddInstance(), 1);
    EXPECT_EQ(scene.AddInstance(), 2);
    std::shared_ptr<CInstance> held = scene.GetInstances().GetAt(1);
    held->SetKind(varrowengine::kInstanceSkinnedModel);
    scene.SetThreadLoading(false);
    ASSERT_TRUE(scene.LoadInstance(1, "chara\\hero"));
    scene.GetInstances().ClearSlot(1);
    scene.GetInstances().ClearSlot(9);
    EXPECT_EQ(scene.GetInstances().GetAt(1), nullptr);
    EXPECT_FALSE(scene.LoadInstance(1, "chara\\hero"));
    // The view that still holds it reads it as before.
    EXPECT_EQ(held->GetBoneCount(), 3);
    EXPECT_EQ(scene.AddInstance(), 1);
    held.reset();
    EXPECT_EQ(scene.GetInstances().GetAt(-1), nullptr);
}

// A script may make and delete thousands of instances a frame: each takes
// the lowest empty slot, as a scan from the first finds it, with a few
// looks each, also in a scene whose slots a state's load filled.
TEST_F(Instances, MadeAndDeletedInstancesTakeTheLowestEmptySlotWithAFewLooksEach) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    constexpr int32_t kMade = 4096;
    std::vector<bool> filled;
    const auto lowestEmpty = [&filled] {
        return int32_t(std::find(filled.begin(), filled.end(), false) - filled.begin());
    };
    const auto make = [&](varrowengine::CPluginScene& scene) {
        const int32_t expected = lowestEmpty();
        const int32_t index = scene.AddInstance();
        if (size_t(expected) == filled.size()) filled.push_back(false);
        filled[size_t(expected)] = true;
        return index == expected;
    };
    const auto drop = [&](varrowengine::CPluginScene& scene, int32_t index) {
        scene.GetInstances().ClearSlot(index);
        if (index >= 0 && size_t(index) < filled.size()) filled[size_t(index)] = false;
    };
    varrowengine::CPluginScene& scene = Scene(0);
    const uint64_t before = varrowengine::CInstanceList::SlotLooks();
    for (int32_t i = 0; i < kMade; ++i) ASSERT_TRUE(make(scene)) << i;
    // Deleted from the back, twice, and past the end; made again in turns.
    for (int32_t i = kMade - 1; i >= 0; i -= 3) drop(scene, i);
    drop(scene, kMade - 1);
    drop(scene, kMade + 5);
    for (int32_t i = 0; i < kMade / 3; ++i) {
        ASSERT_TRUE(make(scene)) << i;
        drop(scene, (i * 7) % kMade);
        ASSERT_TRUE(make(scene)) << i;
    }
    EXPECT_LE(varrowengine::CInstanceList::SlotLooks() - before, uint64_t(2 * kMade));
    EXPECT_EQ(scene.GetInstances().GetCount(), int32_t(filled.size()));
    // A state's load fills the slots anew: its empty ones are taken first.
    for (int32_t i = 0; i < 16; ++i) drop(scene, i * 5);
    fileimage::CFileImageMaker image;
    scene.SaveState(image);
    ASSERT_EQ(App().CreatePlugin(), 1);
    varrowengine::CPluginScene& copy = Scene(1);
    ASSERT_EQ(copy.AddInstance(), 0);
    ASSERT_EQ(copy.AddInstance(), 1);
    copy.GetInstances().ClearSlot(1);
    const std::vector<uint8_t> bytes = image.GetVector();
    fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
    ASSERT_TRUE(copy.LoadState(reader, INT64_MAX));
    for (int32_t i = 0; i < 20; ++i) ASSERT_TRUE(make(copy)) << i;
}

TEST_F(Instances, SkinnedModelPlaysItsMotionAndBlendsTwo) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    varrowengine::CPluginScene& scene = Scene(0);
    scene.SetThreadLoading(false);
    const int32_t index = scene.AddInstance();
    CInstance& hero = *scene.GetInstances().GetAt(index);
    hero.SetKind(varrowengine::kInstanceSkinnedModel);
    ASSERT_TRUE(scene.LoadInstance(index, "chara\\hero"));
    ASSERT_TRUE(scene.LoadMotion(index, "walk"));
    // The ranges of the model's motion list.
    EXPECT_EQ(hero.GetMotion().end, 9.0f);
    EXPECT_EQ(hero.GetMotion().loopStart, 2.0f);
    EXPECT_EQ(hero.GetMotion().loopEnd, 8.0f);
    EXPECT_EQ(hero.GetMotion().mode, 0);
    hero.GetMotion().mode = varrowengine::kMotionPlayOnce;
    hero.GetMotion().frame = 2.0f;
    clock.now = 2000;
    ASSERT_TRUE(scene.BuildModel());
    clock.now = 2099;
    ASSERT_TRUE(scene.BuildModel());
    // 1 ms and then 99 ms: 2 + 0.03 + 2.97.
    EXPECT_NEAR(hero.GetMotion().frame, 5.0f, 1e-4f);
    ASSERT_EQ(hero.GetBones().GetMatrices().size(), 3u);
    // The root walks one model unit a frame.
    EXPECT_NEAR(hero.GetBones().GetMatrices()[0].m[3][0], 5.0f, 1e-3f);

    // Run goes twice as far a frame; half of each lands in between.
    ASSERT_TRUE(scene.LoadNextMotion(index, "run"));
    hero.GetMotion().mode = varrowengine::kMotionStopped;
    hero.GetMotion().frame = 4.0f;
    hero.GetNextMotion().frame = 4.0f;
    hero.blendMotions = true;
    hero.blendWeight = 0.5f;
    hero.Update(0);
    EXPECT_NEAR(hero.GetBones().GetMatrices()[0].m[3][0], 6.0f, 1e-3f);
    // Swapped, the names stay and the motions trade places.
    hero.SwapMotions();
    EXPECT_EQ(hero.GetMotionName(), "walk");
    hero.blendMotions = false;
    hero.Update(0);
    EXPECT_NEAR(hero.GetBones().GetMatrices()[0].m[3][0], 8.0f, 1e-3f);
    hero.ClearNextMotion();
    EXPECT_EQ(hero.GetNextMotion().ref, nullptr);
    EXPECT_EQ(hero.GetNextMotion().frame, 0.0f);
}

TEST_F(Instances, TheFloorFollowsTheInstanceUntilItUnloads) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    varrowengine::CPluginScene& scene = Scene(0);
    scene.SetThreadLoading(false);
    const int32_t index = scene.AddInstance();
    CInstance& ground = *scene.GetInstances().GetAt(index);
    ground.SetKind(varrowengine::kInstanceModel);
    ASSERT_TRUE(scene.LoadInstance(index, "map\\ground"));
    varrowengine::CCollisionPolygonSet& floor = scene.GetCollision();
    EXPECT_TRUE(floor.Contains(&ground));
    // The strip's two collision triangles face up; the floor holds both.
    Vector3 centre;
    floor.ReadMap([&](const varrowengine::CCollisionMap* map) {
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->GetPolygons().size(), 2u);
        centre = map->GetPolygons()[0].centroid;
    });
    // Six edges: the two triangles lie apart, so every edge is a wall.
    std::vector<varrowengine::SDebugLine> lines(1);
    ASSERT_TRUE(floor.AppendDebugLines(lines));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1].startColour, 0xFF00FFFFu);
    EXPECT_EQ(lines[6].endColour, 0xFF00FFFFu);
    float y = -1.0f;
    ASSERT_TRUE(floor.HeightAt(centre.x, centre.z, y));
    EXPECT_NEAR(y, centre.y, 1e-4f);
    // A move takes the floor along once; the same position again does not.
    ground.SetPosition(Vector3{1, 2, 3});
    EXPECT_EQ(floor.GetUpdateCount(), 1);
    ground.SetPosition(Vector3{1, 2, 3});
    EXPECT_EQ(floor.GetUpdateCount(), 1);
    ASSERT_TRUE(floor.HeightAt(centre.x + 1.0f, centre.z + 3.0f, y));
    EXPECT_NEAR(y, centre.y + 2.0f, 1e-4f);
    // Unloading takes it out and posts the rebuild that empties the floor.
    ground.Unload();
    App().GetWorkerQueue().WaitIdle();
    EXPECT_FALSE(floor.Contains(&ground));
    EXPECT_FALSE(floor.HeightAt(centre.x + 1.0f, centre.z + 3.0f, y));
    EXPECT_EQ(ground.GetName(), "");
}

// A script moving a floor every frame: while its instance holds the
// scene's only floor the map moves with it, built no more; the next build,
// for another floor, takes it where it went, and with two floors a move
// builds the map again.
TEST_F(Instances, AnOnlyFloorMovesWithItsInstanceAndTheNextBuildFindsItWhereItWent) {
    Vector3 centre;
    CInstance* const ground = GroundOfScene0(centre);
    ASSERT_NE(ground, nullptr);
    CInstance& lift = *ground;
    varrowengine::CPluginScene& scene = Scene(0);
    varrowengine::CCollisionPolygonSet& floor = scene.GetCollision();
    const uint64_t builds = floor.GetBuildCount();
    Vector3 at;
    for (int32_t frame = 1; frame <= 20; ++frame) {
        at = Vector3{0.13f * float(frame), 0.05f * float(frame), -0.07f * float(frame)};
        lift.SetPosition(at);
        float y = -1.0f;
        ASSERT_TRUE(floor.HeightAt(centre.x + at.x, centre.z + at.z, y)) << frame;
        EXPECT_NEAR(y, centre.y + at.y, 1e-4f) << frame;
    }
    EXPECT_EQ(floor.GetBuildCount(), builds);
    EXPECT_EQ(floor.GetUpdateCount(), 20);

    const int32_t otherIndex = scene.AddInstance();
    CInstance& other = *scene.GetInstances().GetAt(otherIndex);
    other.SetKind(varrowengine::kInstanceModel);
    other.SetPosition(Vector3{100.0f, 0.0f, 0.0f});
    ASSERT_TRUE(scene.LoadInstance(otherIndex, "map\\ground"));
    EXPECT_EQ(floor.GetBuildCount(), builds + 1);
    float y = -1.0f;
    ASSERT_TRUE(floor.HeightAt(centre.x + at.x, centre.z + at.z, y));
    EXPECT_NEAR(y, centre.y + at.y, 1e-4f);
    lift.SetPosition(Vector3{});
    EXPECT_EQ(floor.GetBuildCount(), builds + 2);
    ASSERT_TRUE(floor.HeightAt(centre.x, centre.z, y));
    EXPECT_NEAR(y, centre.y, 1e-4f);
    ASSERT_TRUE(floor.HeightAt(centre.x + 100.0f, centre.z, y));
}

TEST_F(Instances, TheFloorFollowsEveryMoveWhileTheWorkerLoadsMoreFloors) {
    Vector3 centre;
    CInstance* const ground = GroundOfScene0(centre);
    ASSERT_NE(ground, nullptr);
    CInstance& mover = *ground;
    varrowengine::CPluginScene& scene = Scene(0);
    varrowengine::CCollisionPolygonSet& floor = scene.GetCollision();
    // Floors far apart along x, loaded on the worker while the mover moves
    // every frame on this thread: both start rebuilds.
    constexpr int32_t kLoads = 6;
    scene.SetThreadLoading(true);
    for (int32_t k = 1; k <= kLoads; ++k) {
        const int32_t index = scene.AddInstance();
        CInstance& other = *scene.GetInstances().GetAt(index);
        other.SetKind(varrowengine::kInstanceModel);
        other.SetPosition(Vector3{100.0f * static_cast<float>(k), 0.0f, 0.0f});
        scene.LoadInstance(index, "map\\ground");
    }
    varrowengine::FrustumPlanes everything{};
    for (auto& plane : everything) plane = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int32_t frame = 1; frame <= 200; ++frame) {
        const Vector3 at{0.01f * static_cast<float>(frame), 0.005f * static_cast<float>(frame), 0.0f};
        mover.SetPosition(at);
        // A rebuild the worker began before this move never replaces the
        // floor the move made.
        float y = -1.0f;
        ASSERT_TRUE(floor.HeightAt(centre.x + at.x, centre.z, y)) << frame;
        ASSERT_NEAR(y, centre.y + at.y, 1e-4f) << frame;
        // A route asked while the worker's rebuilds run: inside the moved
        // triangle it is start, centroid, goal.
        const Vector3 start{centre.x + at.x, centre.y + at.y, centre.z};
        ASSERT_TRUE(floor.FindPath(start, start, everything)) << frame;
        ASSERT_EQ(floor.GetPath().size(), 3u) << frame;
    }
    App().GetWorkerQueue().WaitIdle();
    for (int32_t k = 1; k <= kLoads; ++k) {
        float y = -1.0f;
        EXPECT_TRUE(floor.HeightAt(centre.x + 100.0f * static_cast<float>(k), centre.z, y)) << k;
        EXPECT_NEAR(y, centre.y, 1e-4f) << k;
    }
    float y = -1.0f;
    ASSERT_TRUE(floor.HeightAt(centre.x + 2.0f, centre.z, y));
    EXPECT_NEAR(y, centre.y + 1.0f, 1e-4f);

    // A route found just before another floor arrives (and the map is built
    // anew) is still the route read after it.
    const Vector3 start{centre.x + 2.0f, centre.y + 1.0f, centre.z};
    ASSERT_TRUE(floor.FindPath(start, start, everything));
    scene.SetThreadLoading(false);
    const int32_t lateIndex = scene.AddInstance();
    CInstance& late = *scene.GetInstances().GetAt(lateIndex);
    late.SetKind(varrowengine::kInstanceModel);
    late.SetPosition(Vector3{-100.0f, 0.0f, 0.0f});
    ASSERT_TRUE(scene.LoadInstance(lateIndex, "map\\ground"));
    EXPECT_EQ(floor.GetPath().size(), 3u);
}

TEST_F(Instances, ACollisionPartFacingDownAddsNoFloor) {
    WriteWorld();
    // The strip's winding reversed: its one triangle faces down.
    AddPacked("map\\hole\\hole.pol",
              scene3dtools::WritePol(PlainModel(
                  1, {MeshObject("collision", 0, {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}, {{{0, 2, 1}}})})));
    WriteArchive();
    ASSERT_EQ(StartEngine(), 0);
    varrowengine::CPluginScene& scene = Scene(0);
    scene.SetThreadLoading(false);
    const int32_t index = scene.AddInstance();
    CInstance& hole = *scene.GetInstances().GetAt(index);
    hole.SetKind(varrowengine::kInstanceModel);
    ASSERT_TRUE(scene.LoadInstance(index, "map\\hole"));
    EXPECT_TRUE(scene.GetCollision().Contains(&hole));
    scene.GetCollision().ReadMap([](const varrowengine::CCollisionMap* map) {
        ASSERT_NE(map, nullptr);
        EXPECT_TRUE(map->IsEmpty());
    });
    float y = 0.0f;
    EXPECT_FALSE(scene.GetCollision().HeightAt(1.0f, -1.0f, y));
    EXPECT_FALSE(scene.GetCollision().HeightAt(1.0f, 1.0f, y));
}

// A model whose floor would pass the floor's limits is left out of it with
// a notice naming the file, and its load fails; the floor stays as it was
// and takes the next model. 1,025 triangles spanning the grid fill one cell
// entry more than the limit.
TEST_F(Instances, AFloorPastTheFloorsLimitIsLeftOutNamingTheModel) {
    StartWithWideModel(1025);
    if (HasFatalFailure()) return;
    varrowengine::CPluginScene& scene = Scene(0);
    scene.SetThreadLoading(false);
    TakeNotices();
    const int32_t wideIndex = scene.AddInstance();
    CInstance& wide = *scene.GetInstances().GetAt(wideIndex);
    wide.SetKind(varrowengine::kInstanceModel);
    EXPECT_FALSE(scene.LoadInstance(wideIndex, "map\\wide"));
    const std::vector<std::string> notices = TakeNotices();
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices[0], Cp("POL数据【 map\\wide\\wide.pol 】の衝突判定が大きすぎるため（16793600、上限 16777216）、使用しません"));
    varrowengine::CCollisionPolygonSet& floor = scene.GetCollision();
    EXPECT_FALSE(floor.Contains(&wide));
    const int32_t groundIndex = scene.AddInstance();
    CInstance& ground = *scene.GetInstances().GetAt(groundIndex);
    ground.SetKind(varrowengine::kInstanceModel);
    ASSERT_TRUE(scene.LoadInstance(groundIndex, "map\\ground"));
    floor.ReadMap([](const varrowengine::CCollisionMap* map) {
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->GetPolygons().size(), 2u);
    });
}

// A saved scene's state loads every instance before the floor is built, once
// for them all: the instances whose floors would take it past its limits
// are the last ones, left out of it with one notice naming the model, and
// the state loads. 40 triangles spanning the grid a model: three models'
// 120 in every cell make 117 million pairs, four 208 million, past the
// floor's 134 million.
TEST_F(Instances, AStatesFloorIsBuiltOnceAndTheInstancesPastItsLimitsAreLeftOut) {
    StartWithWideModel(40);
    if (HasFatalFailure()) return;
    varrowengine::CPluginScene& saved = Scene(0);
    saved.SetThreadLoading(false);
    for (int i = 0; i < 5; ++i) {
        const int32_t index = saved.AddInstance();
        saved.GetInstances().GetAt(index)->SetKind(varrowengine::kInstanceModel);
        EXPECT_EQ(saved.LoadInstance(index, "map\\wide"), i < 3) << i;
    }
    fileimage::CFileImageMaker image;
    saved.SaveState(image);
    TakeNotices();

    const int32_t plugin = App().CreatePlugin();
    ASSERT_GE(plugin, 0);
    varrowengine::CPluginScene& loaded = Scene(plugin);
    fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
    ASSERT_TRUE(loaded.LoadState(reader));
    const std::vector<std::string> notices = TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("map\\wide\\wide.pol"), std::string::npos) << notices[0];
    varrowengine::CCollisionPolygonSet& floor = loaded.GetCollision();
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(floor.Contains(loaded.GetInstances().GetAt(i).get()), i < 3) << i;
    floor.ReadMap([](const varrowengine::CCollisionMap* map) {
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->GetPolygons().size(), 120u);
    });
}

// The instances a state's records replace, and those past its records,
// leave the floor together: the load rebuilds it once, where each one that
// went rebuilt the floor of those left, and the floor is the one the state
// makes in a new scene.
TEST_F(Instances, TheFloorsAStateReplacesGoWithOneRebuild) {
    WriteWorld();
    AddPacked("map\\tile\\tile.pol", scene3dtools::WritePol(PlainModel(1, {StripObject("collision", 0, 1)})));
    WriteArchive();
    ASSERT_EQ(StartEngine(), 0);
    const auto stateOf = [&](const std::string& model, int32_t records, float z) {
        const int32_t plugin = PluginOfModels(model, records, z);
        fileimage::CFileImageMaker image;
        Scene(plugin).SaveState(image);
        return std::make_pair(plugin, std::string(reinterpret_cast<const char*>(image.GetData()), image.GetSize()));
    };
    const auto load = [&](int32_t plugin, const std::string& image) {
        fileimage::CFileImageAnalyser reader(reinterpret_cast<const uint8_t*>(image.data()), image.size());
        return Scene(plugin).LoadState(reader);
    };
    // The floor's triangles, sorted: the map merges the instances' floors
    // in the order of their addresses.
    const auto floorOf = [&](int32_t plugin) {
        std::vector<std::array<float, 9>> triangles;
        Scene(plugin).GetCollision().ReadMap([&](const varrowengine::CCollisionMap* map) {
            if (!map) return;
            for (const varrowengine::SDetectPolygon& polygon : map->GetPolygons()) {
                const Vector3* c = polygon.corner;
                triangles.push_back({c[0].x, c[0].y, c[0].z, c[1].x, c[1].y, c[1].z, c[2].x, c[2].y, c[2].z});
            }
        });
        std::sort(triangles.begin(), triangles.end());
        return triangles;
    };
    struct SCase {
        const char* what;
        const char* model;
        int32_t records;
        float z;
        uint64_t builds;
    };
    // A rebuild for each floor that went made 5, 5, 4 and 0; a record of
    // the model its slot holds, moved, left its floor where it had been.
    const SCase cases[] = {
        {"another model's floors in every slot", "map\\tile", 4, 5.0f, 1},
        {"fewer records than slots", "map\\tile", 2, 5.0f, 1},
        {"no records", "map\\tile", 0, 5.0f, 1},
        {"the same floors", "map\\ground", 4, 0.0f, 0},
        {"the same models moved", "map\\ground", 4, 5.0f, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const bool tiles = std::string(c.model) == "map\\tile";
        const int32_t held = stateOf("map\\ground", 4, 0.0f).first;
        const std::string image = stateOf(c.model, c.records, c.z).second;
        const int32_t fresh = App().CreatePlugin();
        ASSERT_GE(fresh, 0);
        ASSERT_TRUE(load(fresh, image));
        App().GetWorkerQueue().WaitIdle();
        varrowengine::CCollisionPolygonSet& floor = Scene(held).GetCollision();
        const uint64_t builds = floor.GetBuildCount();
        ASSERT_TRUE(load(held, image));
        App().GetWorkerQueue().WaitIdle();
        EXPECT_EQ(floor.GetBuildCount() - builds, c.builds);
        EXPECT_EQ(floorOf(held).size(), static_cast<size_t>(c.records) * (tiles ? 1u : 2u));
        EXPECT_EQ(floorOf(held), floorOf(fresh));
    }
}

// Each model record of a saved state makes a skeleton and a drawable of its
// own: the state's models hold kMaxStateModelUnits bones and meshes
// together. One mesh on 4,095 bones: 64 records load, a 65th is refused
// naming the model.
TEST_F(Instances, AStatesModelsPastTheirBonesAndMeshesAreRefusedNamingTheModel) {
    StartWithHeavyModel();
    if (HasFatalFailure()) return;
    constexpr int32_t kAtTheLimit = static_cast<int32_t>(varrowengine::CInstanceList::kMaxStateModelUnits / 4096);
    for (const int32_t records : {kAtTheLimit, kAtTheLimit + 1}) {
        const int32_t savedPlugin = PluginOfModels("chara\\heavy", records);
        ASSERT_FALSE(HasFailure());
        fileimage::CFileImageMaker image;
        Scene(savedPlugin).SaveState(image);
        TakeNotices();
        const int32_t plugin = App().CreatePlugin();
        ASSERT_GE(plugin, 0);
        fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
        EXPECT_EQ(Scene(plugin).LoadState(reader), records == kAtTheLimit) << records;
        const std::vector<std::string> notices = TakeNotices();
        if (records == kAtTheLimit) {
            EXPECT_TRUE(notices.empty());
            continue;
        }
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("chara\\heavy\\heavy.pol"), std::string::npos) << notices[0];
    }
}

// A saved GUI state may keep many 3D layers, each a scene whose state alone
// stays within the scene's bound: the plug-in's load makes its models within
// the bytes it is given, and tells what they make, as much for the writer as
// for the reader.
TEST_F(Instances, APluginsStateMakesItsModelsWithinWhatItIsGivenAndTellsTheirCharge) {
    StartWithHeavyModel();
    if (HasFatalFailure()) return;
    const int32_t savedPlugin = PluginOfModels("chara\\heavy", 4);
    ASSERT_FALSE(HasFailure());
    // 4,095 bones and a mesh a model.
    const int64_t charge = App().PluginStateBytes(savedPlugin);
    EXPECT_EQ(charge, 4 * 4096 * varrowengine::CInstanceList::kStateModelUnitBytes);
    fileimage::CFileImageMaker image;
    ASSERT_TRUE(App().SavePluginState(savedPlugin, image));
    TakeNotices();
    ExpectStateLoadsWithinItsCharge(
        image, charge, {INT64_MAX, charge, charge - varrowengine::CInstanceList::kStateModelUnitBytes, 0},
        {"chara\\heavy\\heavy.pol"});
}

// A model of one mesh may show a large texture, which only the 3D archive's
// ledger counted: a state of a few instances naming distinct such models
// held their textures whole. The plug-in's load counts each distinct
// texture's decoded size once, however many instances show it, with the
// models, and refuses the state past the bytes it is given naming the model
// and the texture.
TEST_F(Instances, APluginsStateChargesEachDistinctTextureOfItsModelsOnce) {
    StartWithTexturedModels();
    if (HasFatalFailure()) return;
    const int32_t savedPlugin = PluginShowing({"chara\\t0", "chara\\t1", "chara\\t1"});
    ASSERT_FALSE(HasFailure());
    const int64_t texture = int64_t(cgmanager::DecodedPictureBytes(64, 32));
    const int64_t charge = App().PluginStateBytes(savedPlugin);
    EXPECT_EQ(charge, 3 * varrowengine::CInstanceList::kStateModelUnitBytes + 2 * texture);
    fileimage::CFileImageMaker image;
    ASSERT_TRUE(App().SavePluginState(savedPlugin, image));
    TakeNotices();
    ExpectStateLoadsWithinItsCharge(image, charge, {charge, charge - 1}, {"chara\\t1\\t1.pol", "chara\\t1\\skin"});
}

// Counted once built, a model's textures were all decoded before the load
// could refuse them: a state naming one model of a 64 MiB texture, loaded
// with a byte less than it charges, made the 64 MiB first. Each texture a
// record's model decodes is charged from its picture's header before it is
// decoded, with the models before it and the record's own least unit; one
// past what the load has left is refused undecoded, and the model is read
// again by a load that has room for it.
TEST_F(Instances, AStatesTexturePastItsLoadsBytesIsRefusedBeforeItIsDecoded) {
    StartWithTexturedModels();
    if (HasFatalFailure()) return;
    const int32_t savedPlugin = PluginShowing({"chara\\t0", "chara\\t1"});
    ASSERT_FALSE(HasFailure());
    const int64_t texture = int64_t(cgmanager::DecodedPictureBytes(64, 32));
    const int64_t unit = varrowengine::CInstanceList::kStateModelUnitBytes;
    const int64_t charge = App().PluginStateBytes(savedPlugin);
    ASSERT_EQ(charge, 2 * unit + 2 * texture);
    fileimage::CFileImageMaker image;
    ASSERT_TRUE(App().SavePluginState(savedPlugin, image));
    ASSERT_TRUE(App().ReleasePlugin(savedPlugin));
    varrowengine::CGameTextureCache& textures = *App().GetTextureCache();
    const auto forget = [&] {
        App().GetResourceManager()->PurgeUnused();
        textures.PurgeUnused();
    };
    forget();
    TakeNotices();
    ASSERT_EQ(textures.GetCount(), 0u);
    struct SCase {
        int64_t given;
        size_t texturesMade;
        const char* named;
    };
    // The first model's texture alone, then with its unit; the second's at
    // the bound and one past it (then loaded again with room: nothing of it
    // is remembered as failed).
    const SCase cases[] = {{unit + texture - 1, 0, "chara\\t0\\skin"}, {unit + texture, 1, "chara\\t1\\skin"},
                           {charge - 1, 1, "chara\\t1\\skin"},         {charge, 2, nullptr}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.given);
        const int32_t plugin = App().CreatePlugin();
        ASSERT_GE(plugin, 0);
        fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
        EXPECT_EQ(App().LoadPluginState(plugin, reader, c.given), c.named == nullptr);
        EXPECT_EQ(textures.GetCount(), c.texturesMade);
        const std::vector<std::string> notices = TakeNotices();
        if (c.named) {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_NE(notices[0].find(c.named), std::string::npos) << notices[0];
        } else {
            EXPECT_TRUE(notices.empty());
            EXPECT_EQ(App().PluginStateBytes(plugin), charge);
        }
        ASSERT_TRUE(App().ReleasePlugin(plugin));
        forget();
    }
}

// A state of a few records of a model whose floor spans the grid (1.6 KB)
// builds a floor at the floor's pairs limit at its load: within a GUI state's
// load, a scene's floor is made within what its models left of the bytes it
// is given, the instances past them left out of it with one notice naming
// the model, and its charge is told with the models', alike for the writer.
TEST_F(Instances, APluginsStateMakesItsFloorWithinWhatItsModelsLeftAndTellsItsCharge) {
    StartWithWideModel(40);
    if (HasFatalFailure()) return;
    // In one place, each spanning the grid.
    const int32_t savedPlugin = PluginOfModels("map\\wide", 3);
    for (int32_t i = 0; i < 3; ++i) Scene(savedPlugin).GetInstances().GetAt(i)->SetPosition(Vector3{});
    const int64_t models = 3 * varrowengine::CInstanceList::kStateModelUnitBytes;
    const int64_t charge = App().PluginStateBytes(savedPlugin);
    // 120 triangles in every cell of the grid and its margin.
    const int64_t cells = int64_t{varrowengine::CCollisionMap::kColumns} * varrowengine::CCollisionMap::kRows;
    EXPECT_EQ(charge, models + varrowengine::CCollisionMap::ChargeOf(120 * cells, 120 * 119 / 2 * cells));
    fileimage::CFileImageMaker image;
    ASSERT_TRUE(App().SavePluginState(savedPlugin, image));
    TakeNotices();
    const int64_t two = models + varrowengine::CCollisionMap::ChargeOf(80 * cells, 80 * 79 / 2 * cells);
    struct SCase {
        int64_t given;
        size_t floor;
        int64_t charged;
    };
    for (const SCase& c : {SCase{INT64_MAX, 120, charge}, SCase{charge, 120, charge}, SCase{charge - 1, 80, two},
                           SCase{two, 80, two}, SCase{two - 1, 40, 0}, SCase{models, 0, models}}) {
        SCOPED_TRACE(c.given);
        const int32_t plugin = App().CreatePlugin();
        ASSERT_GE(plugin, 0);
        fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
        EXPECT_TRUE(App().LoadPluginState(plugin, reader, c.given));
        size_t floor = 0;
        Scene(plugin).GetCollision().ReadMap([&](const varrowengine::CCollisionMap* map) {
            if (map) floor = map->GetPolygons().size();
        });
        EXPECT_EQ(floor, c.floor);
        if (c.charged != 0) EXPECT_EQ(App().PluginStateBytes(plugin), c.charged);
        EXPECT_LE(App().PluginStateBytes(plugin), c.given);
        const std::vector<std::string> notices = TakeNotices();
        ASSERT_EQ(notices.size(), c.floor == 120 ? 0u : 1u);
        if (!notices.empty()) EXPECT_NE(notices[0].find("map\\wide\\wide.pol"), std::string::npos) << notices[0];
    }
}

// A saved scene's state may make thousands of instances of one model: they
// share the bone file read once, and their dynamic bones step within the
// scene's one budget, the first instances taking it, the rest's solves and
// collider tests left out for the step with one notice naming the file.
TEST_F(Instances, AStatesInstancesShareTheirBoneFileAndOneStepsBudget) {
    WriteWorld();
    // Touching spheres on the tail: one instance alone takes about half the
    // scene's budget.
    const scene3dtools::SBonFile file = scene3dtools::TouchingSpheres(3, varrowengine::CBoneHierarchy::kMaxColliders);
    AddPacked("chara\\hero\\hero.bone", scene3dtools::WriteBon(file));
    WriteArchive();
    ASSERT_EQ(StartEngine(), 0);
    constexpr int32_t kRecords = 6;
    fileimage::CFileImageMaker image;
    SaveHeroesWalking(kRecords, image);
    ASSERT_FALSE(HasFailure());
    const int32_t plugin = App().CreatePlugin();
    ASSERT_GE(plugin, 0);
    varrowengine::CPluginScene& scene = Scene(plugin);
    fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
    ASSERT_TRUE(scene.LoadState(reader));
    const varrowengine::CInstanceList& list = scene.GetInstances();
    ASSERT_EQ(list.GetCount(), kRecords);
    const auto colliders = [&](int32_t i) { return &std::as_const(list.GetAt(i)->GetBones()).GetColliders(); };
    for (int32_t i = 0; i < kRecords; ++i) {
        ASSERT_EQ(colliders(i)->size(), file.colliders.size());
        EXPECT_EQ(colliders(i), colliders(0)) << i;
    }
    TakeNotices();
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        clock.now += 16;
        ASSERT_TRUE(scene.BuildModel());
        int64_t work = 0;
        for (int32_t i = 0; i < kRecords; ++i) work += list.GetAt(i)->GetBones().GetLastStepWork();
        // One solve begun past the budget ends: 64 turns, five passes.
        EXPECT_LE(work, varrowengine::CBoneStepBudget::kSceneWork + 6 * 64);
        EXPECT_GT(list.GetAt(0)->GetBones().GetLastStepWork(), 0);
        EXPECT_EQ(list.GetAt(kRecords - 1)->GetBones().GetLastStepWork(), 0);
    }
    const std::vector<std::string> notices = TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("chara\\hero\\hero.bone"), std::string::npos) << notices[0];
}

// The instances of every scene the app makes step their dynamic bones within
// the app's budget as well as their scene's, running out told once for the
// app: each 3D layer of a saved GUI state makes a scene of its own. With room
// for the first two scenes' steps, or a unit less, the second steps whole or
// is cut and the third does no work; a frame later the first steps again.
// The app's own budget holds two scenes that use up theirs, and no third.
TEST_F(Instances, TheAppsScenesStepTheirInstancesBonesWithinTheAppsBudget) {
    WriteWorld();
    AddPacked("chara\\hero\\hero.bone",
              scene3dtools::WriteBon(scene3dtools::TouchingSpheres(3, varrowengine::CBoneHierarchy::kMaxColliders)));
    WriteArchive();
    ASSERT_EQ(StartEngine(), 0);
    // A state of n instances of the hero walking: one takes about half a
    // scene's budget, six more than all of it.
    const auto stateOf = [&](int32_t n) {
        fileimage::CFileImageMaker image;
        SaveHeroesWalking(n, image);
        return std::vector<uint8_t>(image.GetData(), image.GetData() + image.GetSize());
    };
    const auto scenesOf = [&](const std::vector<uint8_t>& image, size_t count) {
        std::vector<varrowengine::CPluginScene*> scenes;
        for (size_t k = 0; k < count; ++k) {
            const int32_t plugin = App().CreatePlugin();
            EXPECT_GE(plugin, 0);
            if (plugin < 0) return std::vector<varrowengine::CPluginScene*>{};
            scenes.push_back(&Scene(plugin));
            scenes.back()->SetThreadLoading(false);
            fileimage::CFileImageAnalyser reader(image.data(), image.size());
            EXPECT_TRUE(scenes.back()->LoadState(reader));
        }
        return scenes;
    };
    const auto work = [](varrowengine::CPluginScene& scene) {
        int64_t sum = 0;
        const varrowengine::CInstanceList& list = scene.GetInstances();
        for (int32_t i = 0; i < list.GetCount(); ++i) sum += list.GetAt(i)->GetBones().GetLastStepWork();
        return sum;
    };
    const auto frame = [&](const std::vector<varrowengine::CPluginScene*>& scenes) {
        clock.now += 16;
        std::vector<int64_t> works;
        for (varrowengine::CPluginScene* scene : scenes) {
            EXPECT_TRUE(scene->BuildModel());
            works.push_back(work(*scene));
        }
        return works;
    };

    constexpr size_t kScenes = 3;
    const std::vector<uint8_t> one = stateOf(1);
    for (const bool past : {false, true}) {
        SCOPED_TRACE(past);
        // The first three alone, stepped beside the last three, which step
        // the same frames, each alone until they share.
        const std::vector<varrowengine::CPluginScene*> scenes = scenesOf(one, 2 * kScenes);
        ASSERT_EQ(scenes.size(), 2 * kScenes);
        for (varrowengine::CPluginScene* scene : scenes) scene->GetInstances().ShareBoneBudget(nullptr);
        for (int f = 0; f < 2; ++f) frame(scenes);
        const std::vector<varrowengine::CPluginScene*> alone(scenes.begin(), scenes.begin() + kScenes);
        const std::vector<varrowengine::CPluginScene*> shared(scenes.begin() + kScenes, scenes.end());
        const std::vector<int64_t> own = frame(alone);
        ASSERT_GT(own[0], 0);
        ASSERT_LT(own[0] + own[1], 2 * varrowengine::CBoneStepBudget::kSceneWork);
        TakeNotices();
        const auto app = std::make_shared<varrowengine::CBoneStepBudget>(own[0] + own[1] - (past ? 1 : 0));
        for (varrowengine::CPluginScene* scene : shared) scene->GetInstances().ShareBoneBudget(app);
        clock.now -= 16;
        const std::vector<int64_t> within = frame(shared);
        EXPECT_EQ(within[0], own[0]);
        if (past)
            EXPECT_LT(within[1], own[1]);
        else
            EXPECT_EQ(within[1], own[1]);
        EXPECT_EQ(within[2], 0);
        EXPECT_EQ(TakeNotices().size(), 1u);
        const std::vector<int64_t> next = frame(shared);
        EXPECT_GT(next[0], 0);
        EXPECT_LE(next[0] + next[1] + next[2], app->GetWork());
        EXPECT_EQ(TakeNotices().size(), 0u);
        for (varrowengine::CPluginScene* scene : scenes) scene->GetInstances().Clear();
    }

    // Three scenes of six instances each, as the app made them.
    const std::vector<varrowengine::CPluginScene*> full = scenesOf(stateOf(6), kScenes);
    ASSERT_EQ(full.size(), kScenes);
    TakeNotices();
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        const std::vector<int64_t> works = frame(full);
        EXPECT_GT(works[1], 0);
        EXPECT_EQ(works[2], 0);
        // One solve begun past the budget ends in each: 64 turns, five passes.
        EXPECT_LE(works[0] + works[1], varrowengine::CBoneStepBudget::kAppWork + 6 * 64);
    }
    EXPECT_EQ(TakeNotices().size(), 1u);
}

// Every instance poses its bones from its motion each frame: the instances
// of the app's scenes pose within one budget of bones a frame together, in
// slot order, the first past it and those after it in its scene keeping
// the pose they had, told once for the app naming the model; a frame later
// the same pose again. With room for three heroes' skeletons, of three
// scenes of two walking heroes the first poses both, the second its first;
// a scene alone poses all of its own; the app's budget holds two scenes at
// their bound.
TEST_F(Instances, TheAppsScenesPoseTheirInstancesWithinTheAppsBudget) {
    WriteWorld();
    WriteArchive();
    ASSERT_EQ(StartEngine(), 0);
    static_assert(varrowengine::CInstanceList::kAppPoseWork == 2 * varrowengine::CInstanceList::kMaxStateModelUnits);
    fileimage::CFileImageMaker image;
    SaveHeroesWalking(2, image);
    std::vector<varrowengine::CPluginScene*> scenes;
    for (int k = 0; k < 3; ++k) {
        const int32_t plugin = App().CreatePlugin();
        ASSERT_GE(plugin, 0);
        scenes.push_back(&Scene(plugin));
        scenes.back()->SetThreadLoading(false);
        fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
        ASSERT_TRUE(scenes.back()->LoadState(reader));
        for (int32_t i = 0; i < 2; ++i)
            scenes.back()->GetInstances().GetAt(i)->GetMotion().mode = varrowengine::kMotionLoop;
    }
    const auto bones = static_cast<int64_t>(scenes[0]->GetInstances().GetAt(0)->GetBones().GetBones().size());
    ASSERT_GT(bones, 0);
    const auto app = std::make_shared<varrowengine::CBoneStepBudget>(3 * bones);
    // Which instances a frame posed, scene by scene: their bones moved.
    const auto frame = [&] {
        std::vector<std::vector<Matrix4>> before;
        for (varrowengine::CPluginScene* scene : scenes)
            for (int32_t i = 0; i < 2; ++i) before.push_back(scene->GetInstances().GetAt(i)->GetBones().GetMatrices());
        clock.now += 16;
        for (varrowengine::CPluginScene* scene : scenes) EXPECT_TRUE(scene->BuildModel());
        std::vector<bool> posed;
        size_t n = 0;
        for (varrowengine::CPluginScene* scene : scenes)
            for (int32_t i = 0; i < 2; ++i) {
                const std::vector<Matrix4>& now = scene->GetInstances().GetAt(i)->GetBones().GetMatrices();
                posed.push_back(now.size() != before[n].size() ||
                                std::memcmp(now.data(), before[n].data(), now.size() * sizeof(Matrix4)) != 0);
                ++n;
            }
        return posed;
    };
    for (varrowengine::CPluginScene* scene : scenes) scene->GetInstances().SharePoseBudget(nullptr);
    frame();
    EXPECT_EQ(frame(), std::vector<bool>(6, true));
    TakeNotices();
    for (varrowengine::CPluginScene* scene : scenes) scene->GetInstances().SharePoseBudget(app);
    const std::vector<bool> within{true, true, true, false, false, false};
    EXPECT_EQ(frame(), within);
    const std::vector<std::string> notices = TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("chara\\hero"), std::string::npos) << notices[0];
    EXPECT_EQ(frame(), within);
    EXPECT_TRUE(TakeNotices().empty());
}

}  // namespace
}  // namespace scene3dtest
