// The scene's state image: a scene of every kind of instance saves and
// loads back to the same image; refused and cut images; hostile counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "scene3d/engine/engine_fixture.h"
#include "scene3d/scene/light_param_list.h"

namespace scene3dtest {
namespace {

using varrowengine::CInstance;
using varrowengine::CPluginScene;

// Saves a filled scene as bytes, loads them into a second plug-in and compares, then feeds the
// loader altered and shortened images. BuildScene starts the engine and fills plug-in 0, so it
// comes before Save and Load in a test; plug-in 1 has to be created before anything is loaded into
// it. The tests share the exact values set here: the slot order, the projection size and the first
// instance's name fix what they look for in the bytes. The shadow settings are tested by
// themselves at the end, without an engine.
class SceneState : public EngineFixture {
protected:
    // Plug-in 0 with one instance of each kind, its settings moved off
    // their defaults.
    void BuildScene() {
        WriteWorld();
        ASSERT_EQ(StartEngine(), 0);
        CPluginScene& scene = Scene(0);
        scene.SetThreadLoading(false);
        const struct {
            int32_t kind;
            const char* name;
        } kinds[] = {{1, "map\\ground"}, {2, "chara\\hero"}, {3, "fx\\spark"}, {4, "light\\sun.litp"},
                     {8, "fx\\smoke"},   {9, ""},            {10, "map\\ground"}, {11, "chara\\hero"}};
        for (const auto& k : kinds) {
            const int32_t index = scene.AddInstance();
            CInstance& instance = *scene.GetInstances().GetAt(index);
            instance.SetKind(k.kind);
            ASSERT_TRUE(scene.LoadInstance(index, k.name)) << k.name;
            // The slot index goes into the position, the rotation and the first link, so two
            // records that changed places would not compare equal.
            instance.SetPosition(Vector3{1.0f * static_cast<float>(index), 2, 3});
            instance.SetRotation(0, 30.0f + static_cast<float>(index));
            instance.SetScale(1, 0.5f);
            instance.colour = Vector4{0.5f, 0.25f, 1, 1};
            instance.drawSwitches = {0, 1};
            instance.links[0] = index;
        }
        CInstance& hero = *scene.GetInstances().GetAt(1);
        ASSERT_TRUE(scene.LoadMotion(1, "walk"));
        ASSERT_TRUE(scene.LoadNextMotion(1, "run"));
        hero.GetMotion().mode = varrowengine::kMotionLoop;
        hero.GetMotion().frame = 4.5f;
        hero.blendMotions = true;
        hero.blendWeight = 0.25f;
        CInstance& lines = *scene.GetInstances().GetAt(5);
        // Set before the copy, so that the line list in slot 5 carries 0.75 where the default is
        // 0.2. The round trip test reads it back from there.
        scene.lightParams->Set(5, 0.75f);
        lines.CopySceneLightParams(*scene.lightParams);
        lines.debugLines.push_back({Vector3{0, 0, 0}, 0xFF00FF00u, Vector3{1, 2, 3}, 0x80FF0000u});
        lines.debugLines.push_back({Vector3{4, 5, 6}, 0xFFFFFFFFu, Vector3{7, 8, 9}, 0u});
        // Leaves a hole between slots 5 and 7. The slot still counts, so a loaded scene has 8
        // slots with nothing at 6.
        scene.GetInstances().ClearSlot(6);
        scene.cameraPosition = Vector3{1, 2, 3};
        scene.cameraYaw = 30.0f;
        scene.cameraPitch = 350.0f;
        scene.dof.enabled = true;
        scene.dof.focus2 = 5.0f;
        scene.shadow.enabled = 1;
        scene.shadow.splits = {0.0f, 0.5f, 1.0f};
        scene.settingA = 2.0f;
        scene.settingVector = Vector4{0.1f, 0.2f, 0.3f, 0.0f};
        // The cut test finds the projection in the image by the bytes of 999 and 555; change the
        // pair in both places.
        scene.SetProjection(999, 555, 1.0f, 500.0f, 60.0f);
        scene.viewport = common::CRect(10, 20, 999, 555);
        scene.renderSettings.order[1] = 7;
        scene.renderSettings.values[3] = 9;
        scene.settingH = 3;
        scene.lightParams->Set(40, 4.0f);
        scene.floatParams[8] = 8.0f;
        scene.SetThreadLoading(true);
    }

    std::vector<uint8_t> Save(int32_t plugin) {
        fileimage::CFileImageMaker image;
        EXPECT_TRUE(App().SavePluginState(plugin, image));
        return image.GetVector();
    }

    // Hands the result back instead of checking it, since the tests need refusals as well as
    // successes.
    bool Load(int32_t plugin, const std::vector<uint8_t>& bytes) {
        fileimage::CFileImageAnalyser image(bytes.data(), bytes.size());
        return App().LoadPluginState(plugin, image, INT64_MAX);
    }
};

TEST_F(SceneState, EveryKindSavesAndLoadsBackToTheSameImage) {
    BuildScene();
    varrowengine::SetSceneRendererMaker(&MakeCountingRenderer);
    ASSERT_TRUE(App().SetDrawMode(0, 1));
    const std::vector<uint8_t> saved = Save(0);
    ASSERT_EQ(App().CreatePlugin(), 1);
    ASSERT_TRUE(Load(1, saved));
    // Loaded at once, drawn anew.
    CPluginScene& copy = Scene(1);
    EXPECT_FALSE(copy.IsLoading());
    // The draw mode was set before plug-in 1 existed, yet the loaded scene must have a renderer of
    // its own.
    EXPECT_NE(copy.GetRenderer(), nullptr);
    EXPECT_EQ(RendererLog().fullFrames, 1);
    EXPECT_TRUE(copy.IsThreadLoading());
    EXPECT_TRUE(copy.GetInstances().GetAt(1)->GetPolyData().IsValid());
    EXPECT_EQ(copy.GetInstances().GetAt(1)->GetBoneCount(), 3);
    EXPECT_NE(copy.GetInstances().GetAt(1)->GetNextMotion().ref, nullptr);
    EXPECT_EQ(copy.GetInstances().GetAt(2)->GetBillboardFrames(), 2);
    // The light file's block; the line list keeps the copy it was saved with.
    EXPECT_EQ(copy.GetInstances().GetAt(3)->GetLightParams()->Get(5), varrowengine::CLightParamList().Get(5));
    EXPECT_EQ(copy.GetInstances().GetAt(5)->GetLightParams()->Get(5), 0.75f);
    EXPECT_EQ(copy.GetInstances().GetAt(6), nullptr);
    EXPECT_EQ(copy.GetInstances().GetAt(5)->debugLines.size(), 2u);
    EXPECT_EQ(copy.GetProjection().matrix.m[0][0], Scene(0).GetProjection().matrix.m[0][0]);
    // Saving the copy again compares all that the image holds at once, including fields with no
    // check of their own above.
    EXPECT_EQ(Save(1), saved);
    EXPECT_TRUE(TakeNotices().empty());
    // Loading over a scene that holds the same instances keeps them.
    const auto model = copy.GetInstances().GetAt(0)->GetPolyData();
    ASSERT_TRUE(Load(1, saved));
    // Compares the object itself and not its contents: an equal model loaded afresh would fail
    // here.
    EXPECT_EQ(copy.GetInstances().GetAt(0)->GetPolyData().Get(), model.Get());
    EXPECT_EQ(Save(1), saved);
}

TEST_F(SceneState, AnotherVersionIsRefusedAndACutImageKeepsWhatItRead) {
    BuildScene();
    std::vector<uint8_t> saved = Save(0);
    ASSERT_EQ(App().CreatePlugin(), 1);
    std::vector<uint8_t> version1 = saved;
    // The version is the first thing in the image, so byte 0 is enough to change it. The count of
    // 0 below shows that the refusal comes before any instance is added.
    version1[0] = 1;
    EXPECT_FALSE(Load(1, version1));
    EXPECT_EQ(Scene(1).GetInstances().GetCount(), 0);

    // Cut inside the projection: width 999 and height 555 follow each other.
    const uint8_t projection[8] = {0xE7, 0x03, 0, 0, 0x2B, 0x02, 0, 0};
    auto at = std::search(saved.begin(), saved.end(), std::begin(projection), std::end(projection));
    ASSERT_NE(at, saved.end());
    // Keeps the 8 bytes of width and height and 2 bytes of the value after them, so the cut falls
    // inside a field.
    saved.resize(static_cast<size_t>(at - saved.begin()) + 10);
    EXPECT_FALSE(Load(1, saved));
    CPluginScene& cut = Scene(1);
    EXPECT_EQ(cut.cameraPosition.y, 2.0f);
    EXPECT_EQ(cut.cameraYaw, 30.0f);
    EXPECT_EQ(cut.cameraPitch, 350.0f);
    // Width 999 was in the bytes, but a projection read only in part is not applied. The instances
    // and the camera come before it and are kept.
    EXPECT_EQ(cut.GetProjection().width, 1280);
    EXPECT_EQ(cut.GetInstances().GetCount(), 8);
}

TEST_F(SceneState, EveryCutOfTheImageFailsAndAnglesComeBackIntoOneTurn) {
    BuildScene();
    Scene(0).cameraYaw = -30.0f;
    Scene(0).cameraPitch = 725.0f;
    const std::vector<uint8_t> saved = Save(0);
    ASSERT_EQ(App().CreatePlugin(), 1);
    // Tries lengths 0, 3, 6 and so on, stopping short of the full size. All these failed loads go
    // into the same scene, which must still take the whole image afterwards.
    for (size_t length = 0; length < saved.size(); length += 3) {
        const std::vector<uint8_t> cut(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(Load(1, cut)) << length;
    }
    TakeNotices();
    ASSERT_TRUE(Load(1, saved));
    // One turn is added to -30, giving 330; two are taken from 725, giving 5.
    EXPECT_EQ(Scene(1).cameraYaw, 330.0f);
    EXPECT_EQ(Scene(1).cameraPitch, 5.0f);
}

TEST_F(SceneState, HostileCountsFailBeforeAnythingIsSized) {
    BuildScene();
    const std::vector<uint8_t> saved = Save(0);
    ASSERT_EQ(App().CreatePlugin(), 1);
    const auto patched = [&](size_t offset, int32_t value) {
        std::vector<uint8_t> bytes = saved;
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    // The slot count after the version; the first record's corner count
    // after its kind, name "map\ground" and nine floats.
    const size_t cornerCount = 4 + 4 + 1 + 4 + 11 + 9 * 4;
    int32_t corners = 0;
    std::memcpy(&corners, saved.data() + cornerCount, 4);
    // Proves the offset before it is patched: the ground model has 4 corners. Without this a
    // shifted layout would damage some other field, and the loads could fail for the wrong reason.
    ASSERT_EQ(corners, 4);
    // Each count breaks a different kind of check: -1 passes a test for an upper limit alone, and
    // 0x20000000 is positive but wraps to 0 in 32 bits when multiplied by 8 or 16.
    for (const auto& bytes : {patched(4, 0x7FFFFFFF), patched(cornerCount, 0x7FFFFFFF),
                              patched(cornerCount, -1), patched(cornerCount, 0x20000000)})
        EXPECT_FALSE(Load(1, bytes));
}

TEST(ShadowSettingsImage, ShortMarginOrSplitListsAreRefusedAndTheSettingsKept) {
    const struct {
        size_t margins, splits;
        // The smallest lists accepted are one margin and two splits. One list being long enough
        // does not make up for the other.
        bool read;
    } cases[] = {{4, 4, true}, {1, 2, true}, {0, 4, false}, {4, 1, false}, {0, 0, false}};
    for (const auto& c : cases) {
        varrowengine::CShadowSettings written;
        written.margins.assign(c.margins, 0.5f);
        written.splits.assign(c.splits, 0.25f);
        written.sizeLevel = 5;
        fileimage::CFileImageMaker maker;
        written.Write(maker);
        const std::vector<uint8_t> bytes = maker.GetVector();
        fileimage::CFileImageAnalyser analyser(bytes.data(), bytes.size());
        varrowengine::CShadowSettings read;
        EXPECT_EQ(read.Read(analyser), c.read) << c.margins << " " << c.splits;
        // A refused read must leave the default level 2, not the 5 that was written, so nothing
        // may be taken over from a refused block.
        EXPECT_EQ(read.sizeLevel, c.read ? 5 : 2) << c.margins << " " << c.splits;
        EXPECT_EQ(read.margins.size(), c.read ? c.margins : 4u);
    }
}

}  // namespace
}  // namespace scene3dtest
