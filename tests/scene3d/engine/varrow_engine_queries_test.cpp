// The VarrowEngine functions that ask geometric questions of a scene
// (floor height, moves against walls, routes, picking, projection) and
// those of an instance's particle emitters.
#include "varrow_script_fixture.h"

#include <cfloat>

#include "scene3d/particles/particle_effect.h"
#include "tools/scene3d/particle_effect_writer.h"

namespace scene3dtest {

namespace {

// A 10 x 10 floor at y 0 from (0, 0) to (10, 10) in two triangles joined
// along the diagonal; its outer edges are walls. Three positions a
// triangle for CreatePolyData, colours grey.
const std::vector<std::vector<float>> kFloor = {
    {0.0f, 10.0f, 10.0f, 0.0f, 10.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 10.0f, 0.0f, 10.0f, 10.0f},
};
const std::vector<std::vector<int32_t>> kGrey = {std::vector<int32_t>(6, 128), std::vector<int32_t>(6, 128),
                                                 std::vector<int32_t>(6, 128)};

std::vector<float> Elements(vant3vm::CArrayPage& array) {
    std::vector<float> out;
    for (int32_t k = 0; k < array.GetCount(); ++k) out.push_back(*array.GetFloatPointer(k));
    return out;
}

class VarrowEngineQueriesTest : public VarrowEngineLibraryTest {
protected:
    // A perspective camera 10 above and 10 before the floor's near edge,
    // looking along +z and tilted down until the floor's centre is in view.
    void LookAtFloor() {
        varrowengine::CPluginScene& scene = Scene(0);
        scene.SetProjection(1280, 720, 0.5f, 1000.0f, 60.0f);
        scene.cameraPosition = Vector3{5.0f, 10.0f, -10.0f};
        for (const float pitch : {30.0f, 330.0f}) {
            scene.cameraPitch = pitch;
            common::CPoint pixel;
            if (scene.WorldToScreen(Vector3{5.0f, 0.0f, 5.0f}, pixel) && pixel.y > 200 && pixel.y < 520) return;
        }
        FAIL() << "no pitch shows the floor";
    }
    vant3vm::CArrayPage& Xs() { return *vm.Vm().GetPageTable().GetArrayPage(arrayPages[1]); }
    vant3vm::CArrayPage& Ys() { return *vm.Vm().GetPageTable().GetArrayPage(arrayPages[2]); }
    vant3vm::CArrayPage& Zs() { return *vm.Vm().GetPageTable().GetArrayPage(arrayPages[3]); }
};

TEST_F(VarrowEngineQueriesTest, WithoutAFloorTheQueriesFailAndTheMoveStaysAtItsStart) {
    RunCalls({
                 {{"0", "1.0", "1.0", "&8"}, "GetGroundHeightAt", {0}},
                 {{"0", "1.0", "2.0", "3.0", "4.0", "5.0", "6.0", "0.5", "&9", "&10", "&11"}, "MoveWithCollision", {0}},
                 {{"0", "1.0", "0.0", "1.0", "2.0", "0.0", "2.0"}, "FindRoute", {0}},
                 // Before any search: the arrays are emptied.
                 {{"0", "@18", "@19", "@20"}, "GetRoutePoints", {1}},
                 {{"0", "10", "10", "&12", "&12", "&12"}, "PickCollision", {0}},
                 {{"0.0", "0.0", "0.0", "0.0", "0.3"}, "EvaluateTimingCurve", {Word(0.3f)}},
                 {{"0.0", "0.0", "0.0", "0.0", "1.5"}, "EvaluateTimingCurve", {Word(1.5f)}},
                 {{"0.25", "0.1", "0.25", "1.0", "0.0"}, "EvaluateTimingCurve", {Word(0.0f)}},
                 {{"0.25", "0.1", "0.25", "1.0", "1.0"}, "EvaluateTimingCurve", {Word(1.0f)}},
             },
             {{1.0f, 2.0f}, {3.0f}, {4.0f, 5.0f, 6.0f}});
    EXPECT_EQ(FloatGlobal(0), kFloatSentinel);
    EXPECT_EQ(FloatGlobal(1), 1.0f);
    EXPECT_EQ(FloatGlobal(2), 2.0f);
    EXPECT_EQ(FloatGlobal(3), 3.0f);
    EXPECT_EQ(FloatGlobal(4), kFloatSentinel);
    EXPECT_EQ(Xs().GetCount(), 0);
    EXPECT_EQ(Ys().GetCount(), 0);
    EXPECT_EQ(Zs().GetCount(), 0);
}

TEST_F(VarrowEngineQueriesTest, FloorHeightMovesAgainstWallsAndRoutes) {
    LookAtFloor();
    RunCalls(
        {
            {{"0"}, "CreateInstance", {0}},
            {{"0", "0", "@18", "@19", "@20", "@21", "@22", "@23", "1"}, "CreatePolyData", {1}},
            {{"0", "2.0", "3.0", "&8"}, "GetGroundHeightAt", {1}},
            {{"0", "20.0", "3.0", "&9"}, "GetGroundHeightAt", {0}},
            // Straight into the wall at x = 10: radius 0.5 in front of it.
            {{"0", "5.0", "0.0", "5.0", "15.0", "0.0", "5.0", "0.5", "&10", "&11", "&12"}, "MoveWithCollision", {1}},
            // A route across the diagonal; nothing comes within 0.5 of the
            // straight line, so the smoothed route is its two ends.
            {{"0", "1.0", "0.0", "8.0", "8.0", "0.0", "1.0"}, "FindRoute", {1}},
            {{"0", "@18", "@19", "@20"}, "GetSmoothedRoutePoints", {1}},
        },
        kFloor, kGrey);
    EXPECT_EQ(FloatGlobal(0), 0.0f);
    EXPECT_EQ(FloatGlobal(1), kFloatSentinel);
    EXPECT_FLOAT_EQ(FloatGlobal(2), 9.5f);
    EXPECT_FLOAT_EQ(FloatGlobal(3), 0.0f);
    EXPECT_FLOAT_EQ(FloatGlobal(4), 5.0f);
    EXPECT_EQ(Elements(Xs()), (std::vector<float>{1.0f, 8.0f}));
    EXPECT_EQ(Elements(Ys()), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(Elements(Zs()), (std::vector<float>{8.0f, 1.0f}));
}

TEST_F(VarrowEngineQueriesTest, ACharacterWalkingIntoACornerStopsAndSlides) {
    // Each frame the script moves from where the last move ended ("@N" reads
    // a global's value) towards the next point of a straight walk that runs
    // through the wall at x = 10 and on through the one at z = 10, then sets
    // the height from the floor.
    std::vector<SCall> calls = {
        {{"0"}, "CreateInstance", {0}},
        {{"0", "0", "@18", "@19", "@20", "@21", "@22", "@23", "1"}, "CreatePolyData", {1}},
        // The walk starts at (5, 0, 2).
        {{"0", "5.0", "0.0", "2.0", "5.0", "0.0", "2.0", "0.5", "&8", "&9", "&10"}, "MoveWithCollision", {1}},
    };
    const auto text = [](float v) { return std::to_string(v); };
    constexpr int kFrames = 24;
    for (int frame = 1; frame <= kFrames; ++frame) {
        const float x = 5.0f + 0.5f * static_cast<float>(frame);
        const float z = 2.0f + 0.5f * static_cast<float>(frame);
        // Inside the floor the walk is not held up; past a wall it is.
        calls.push_back({{"0", "@8", "@9", "@10", text(x), "0.0", text(z), "0.5", "&8", "&9", "&10"},
                         "MoveWithCollision",
                         {1}});
        calls.push_back({{"0", "@8", "@10", "&9"}, "GetGroundHeightAt", {1}});
        // Frame 14 aims at (12, 9), past the wall at x = 10: keep where it
        // ends (a move of no length writes its start).
        if (frame == 14)
            calls.push_back({{"0", "@8", "@9", "@10", "@8", "@9", "@10", "0.5", "&11", "&12", "&13"},
                             "MoveWithCollision",
                             {1}});
    }
    RunCalls(calls, kFloor, kGrey);
    // Held at the wall at x = 10, sliding along it.
    EXPECT_NEAR(FloatGlobal(3), 9.5f, 1e-4f);
    EXPECT_GT(FloatGlobal(5), 7.0f) << FloatGlobal(5);
    EXPECT_LT(FloatGlobal(5), 9.5f);
    // Not through the corner: radius 0.5 in front of both walls.
    EXPECT_NEAR(FloatGlobal(0), 9.5f, 1e-4f);
    EXPECT_EQ(FloatGlobal(1), 0.0f);
    EXPECT_NEAR(FloatGlobal(2), 9.5f, 1e-4f);
}

TEST_F(VarrowEngineQueriesTest, RouteListsFollowTheLastSearch) {
    LookAtFloor();
    RunCalls(
        {
            {{"0"}, "CreateInstance", {0}},
            {{"0", "0", "@18", "@19", "@20", "@21", "@22", "@23", "1"}, "CreatePolyData", {1}},
            {{"0", "1.0", "0.0", "8.0", "8.0", "0.0", "1.0"}, "FindRoute", {1}},
            {{"0", "@18", "@19", "@20"}, "GetRoutePoints", {1}},
            // A start above no polygon: false, and both lists empty.
            {{"0", "-5.0", "0.0", "8.0", "8.0", "0.0", "1.0"}, "FindRoute", {0}},
            {{"0", "@21", "@22", "@23"}, "GetSmoothedRoutePoints", {1}},
        },
        kFloor, kGrey);
    const std::vector<float> xs = Elements(Xs());
    const std::vector<float> zs = Elements(Zs());
    ASSERT_GE(xs.size(), 3u);
    EXPECT_EQ(Ys().GetCount(), static_cast<int32_t>(xs.size()));
    EXPECT_EQ(xs.front(), 1.0f);
    EXPECT_EQ(zs.front(), 8.0f);
    EXPECT_EQ(xs.back(), 8.0f);
    EXPECT_EQ(zs.back(), 1.0f);
    for (int32_t k = 4; k <= 6; ++k)
        EXPECT_EQ(vm.Vm().GetPageTable().GetArrayPage(arrayPages[static_cast<size_t>(k)])->GetCount(), 0) << k;
}

TEST_F(VarrowEngineQueriesTest, RoutesOnlyOverTheFloorInView) {
    LookAtFloor();
    // Turned round, the camera sees none of the floor.
    Scene(0).cameraYaw = 180.0f;
    RunCalls(
        {
            {{"0"}, "CreateInstance", {0}},
            {{"0", "0", "@18", "@19", "@20", "@21", "@22", "@23", "1"}, "CreatePolyData", {1}},
            {{"0", "1.0", "0.0", "8.0", "8.0", "0.0", "1.0"}, "FindRoute", {0}},
            {{"0", "@18", "@19", "@20"}, "GetRoutePoints", {1}},
        },
        kFloor, kGrey);
    EXPECT_EQ(Xs().GetCount(), 0);
}

TEST_F(VarrowEngineQueriesTest, PixelsRaysAndProjection) {
    LookAtFloor();
    varrowengine::CPluginScene& scene = Scene(0);
    common::CPoint pixel;
    ASSERT_TRUE(scene.WorldToScreen(Vector3{5.0f, 0.0f, 5.0f}, pixel));
    const std::string x = std::to_string(pixel.x);
    const std::string y = std::to_string(pixel.y);
    RunCalls(
        {
            {{"0"}, "CreateInstance", {0}},
            {{"0", "0", "@18", "@19", "@20", "@21", "@22", "@23", "1"}, "CreatePolyData", {1}},
            {{"0", "5.0", "0.0", "5.0", "&0", "&1"}, "WorldToScreen", {1}},
            // Behind the camera.
            {{"0", "5.0", "0.0", "-20.0", "&2", "&3"}, "WorldToScreen", {0}},
            {{"0", x, y, "&8", "&9", "&10"}, "PickCollision", {1}},
            // Outside the viewport nothing is written.
            {{"0", "1280", "10", "&11", "&11", "&11", "&11", "&11", "&11"}, "GetPickRay", {0}},
            {{"0", "-1", "10", "&11", "&11", "&11", "&11", "&11", "&11"}, "GetPickRay", {0}},
            {{"0", "1280", "10", "&11", "&11", "&11"}, "PickCollision", {0}},
            {{"0", x, y, "&11", "&12", "&13", "&14", "&14", "&15"}, "GetPickRay", {1}},
            // The script-made model keeps no height grid of its own to pick.
            {{"0", "0", x, y, "&5", "&5", "&5"}, "PickInstance", {0}},
        },
        kFloor, kGrey);
    EXPECT_EQ(vmtest::GlobalSlot(vm, kIntSlot + 0), pixel.x);
    EXPECT_EQ(vmtest::GlobalSlot(vm, kIntSlot + 1), pixel.y);
    EXPECT_EQ(vmtest::GlobalSlot(vm, kIntSlot + 2), kSentinel);
    EXPECT_EQ(vmtest::GlobalSlot(vm, kIntSlot + 5), kSentinel);
    // The pixel's ray meets the floor within a pixel's width of the point.
    EXPECT_NEAR(FloatGlobal(0), 5.0f, 0.05f);
    EXPECT_NEAR(FloatGlobal(1), 0.0f, 0.001f);
    EXPECT_NEAR(FloatGlobal(2), 5.0f, 0.05f);
    // The near point lies at the camera's near plane, the far one far
    // ahead along +z and below the floor.
    EXPECT_NEAR(FloatGlobal(3), 5.0f, 0.1f);
    EXPECT_NEAR(FloatGlobal(4), 10.0f, 0.5f);
    EXPECT_GT(FloatGlobal(5), -10.0f);
    EXPECT_LT(FloatGlobal(6), -100.0f);
    EXPECT_GT(FloatGlobal(7), 100.0f);
}

scene3dtools::SEffectText OneEmitterEffect(bool withKeys) {
    scene3dtools::SEffectText text;
    scene3dtools::SEmitterText& e = text.emitters.emplace_back("0");
    e.Array("生成範囲", {0.5, 0.0, 0.0});
    if (withKeys) e.Keys("位置列表", {{0, 0, 1.0, 2.0, 3.0, 0.0, 0.0}, {20, 0, 1.0, 2.0, 3.0, 0.0, 0.0}});
    return text;
}

class VarrowEngineEmitterTest : public VarrowEngineQueriesTest {
protected:
    void SetUp() override {
        VarrowEngineQueriesTest::SetUp();
        if (HasFatalFailure()) return;
        Manager().SetParticleEffectMaker([](const std::string& name) -> std::shared_ptr<varrowengine::IParticleEffect> {
            return std::make_shared<varrowengine::CParticleEffect>(name);
        });
    }
    // Instance `instance` of kind 8 loaded at once, showing the effect.
    static std::vector<SCall> EffectInstance(const std::string& instance, bool withKeys) {
        return {
            {{"0"}, "CreateInstance", {std::stoi(instance)}},
            {{"0", instance, "8"}, "SetInstanceKind", {1}},
            {{"0", instance, vmtest::Literal("fx\\smoke" + instance)}, "LoadInstance", {1}},
            {{"0", instance, vmtest::Literal(scene3dtools::WriteEffectEXText(OneEmitterEffect(withKeys)))},
             "SetParticleDefinitionText",
             {1}},
        };
    }
};

TEST_F(VarrowEngineEmitterTest, EmitterPositionFramesAndSwitches) {
    std::vector<SCall> calls = {
        {{"0", "0"}, "SetThreadLoading", {1}},
        {{"0"}, "CreateInstance", {0}},
        {{"0", "0", "8"}, "SetInstanceKind", {1}},
        {{"0", "0", vmtest::Literal("fx\\smoke")}, "LoadInstance", {1}},
        // No definition yet: the effect has no emitters.
        {{"0", "0", "0", "&0", "&1"}, "GetEmitterFrameRange", {0}},
        {{"0", "0", vmtest::Literal(scene3dtools::WriteEffectEXText(OneEmitterEffect(true)))},
         "SetParticleDefinitionText",
         {1}},
        {{"0", "0", "0", "&0", "&1"}, "GetEmitterFrameRange", {1}},
        {{"0", "0", "0", "&8", "&9", "&10"}, "GetEmitterPosition", {1}},
        {{"0", "0", "1", "&11", "&11", "&11"}, "GetEmitterPosition", {0}},
        // Track 11 is no track: nothing changes, yet the emitter was found.
        {{"0", "0", "0", "11", "0"}, "SetEmitterTrackEnabled", {1}},
        {{"0", "0", "0", "&11", "&12", "&13"}, "GetEmitterPosition", {1}},
        // With the position track off the emitter stands at the origin.
        {{"0", "0", "0", "0", "0"}, "SetEmitterTrackEnabled", {1}},
        {{"0", "0", "0", "&14", "&14", "&14"}, "GetEmitterPosition", {1}},
        {{"0", "0", "0", "1"}, "SetEmitterShowGizmo", {1}},
        {{"0", "0", "0", "1"}, "SetEmitterShowParticleOutlines", {1}},
        {{"0", "0", "1", "1"}, "SetEmitterShowGizmo", {0}},
        // A text that does not parse replaces nothing.
        {{"0", "0", "\"= = {\""}, "SetParticleDefinitionText", {0}},
        {{"0", "0", "0", "&15", "&15", "&15"}, "GetEmitterPosition", {1}},
    };
    RunCalls(calls);
    EXPECT_EQ(vmtest::GlobalSlot(vm, kIntSlot + 0), 0);
    EXPECT_GE(vmtest::GlobalSlot(vm, kIntSlot + 1), 20);
    EXPECT_EQ(FloatGlobal(0), 1.0f);
    EXPECT_EQ(FloatGlobal(1), 2.0f);
    EXPECT_EQ(FloatGlobal(2), 3.0f);
    EXPECT_EQ(FloatGlobal(3), 1.0f);
    EXPECT_EQ(FloatGlobal(4), 2.0f);
    EXPECT_EQ(FloatGlobal(5), 3.0f);
    EXPECT_EQ(FloatGlobal(6), 0.0f);
    EXPECT_EQ(FloatGlobal(7), 0.0f);
    varrowengine::CInstance& instance = *App().GetInstance(0, 0);
    const auto* effect = dynamic_cast<const varrowengine::CParticleEffect*>(instance.GetParticleEffect().get());
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->GetEmitterCount(), 1);
    const varrowengine::SParticleEmitterDef& def = *effect->GetEmitter(0);
    EXPECT_TRUE(def.showGizmo);
    EXPECT_TRUE(def.showParticleOutlines);
    EXPECT_FALSE(def.IsTrackEnabled(0));
    for (int32_t track = 1; track < varrowengine::kParticleTrackCount; ++track) EXPECT_TRUE(def.IsTrackEnabled(track));
}

TEST_F(VarrowEngineEmitterTest, BoundsOfAnEffectWithoutPolyData) {
    std::vector<SCall> calls = {{{"0", "0"}, "SetThreadLoading", {1}}};
    for (const SCall& c : EffectInstance("0", true)) calls.push_back(c);
    for (const SCall& c : EffectInstance("1", false)) calls.push_back(c);
    // Keys widened by the spawn range, raised to 1.
    calls.push_back({{"0", "0", "&8", "&9", "&10", "&11", "&12", "&13"}, "GetBounds", {1}});
    // Emitters without keys: the extremes the search starts from.
    calls.push_back({{"0", "1", "&14", "&14", "&14", "&15", "&15", "&15"}, "GetBounds", {1}});
    RunCalls(calls);
    EXPECT_EQ(FloatGlobal(0), 0.0f);
    EXPECT_EQ(FloatGlobal(1), 1.0f);
    EXPECT_EQ(FloatGlobal(2), 2.0f);
    EXPECT_EQ(FloatGlobal(3), 2.0f);
    EXPECT_EQ(FloatGlobal(4), 3.0f);
    EXPECT_EQ(FloatGlobal(5), 4.0f);
    EXPECT_EQ(FloatGlobal(6), FLT_MAX);
    EXPECT_EQ(FloatGlobal(7), -FLT_MAX);
}

}  // namespace

}  // namespace scene3dtest
