// The VarrowEngine dispatcher, its missing values, and the engine, plug-in
// and instance-slot functions.
#include "varrow_script_fixture.h"

#include <algorithm>

#include "scene3d/data/pol_reader.h"
#include "scene3d/data/poly_data.h"
#include "varrow_row_roles.h"

namespace scene3dtest {

namespace {

using varrowrows::TakesInstance;
using varrowrows::TakesPlugin;

TEST_F(VarrowEngineLibraryTest, MissingPluginOrInstanceGivesEachRowsMissingValueAndWritesNoReference) {
    std::vector<SCall> calls;
    for (uint32_t index = 0; index < varrowengine::kVarrowFunctionCount; ++index) {
        const SVarrowFunctionRow& row = *varrowengine::GetVarrowFunctionRow(index);
        if (!varrowengine::IsVarrowGroupServed(row.group) || !TakesPlugin(row)) continue;
        calls.push_back(MissingCall(row, "99", "0"));
        calls.push_back(MissingCall(row, "-1", "0"));
        if (TakesInstance(row)) calls.push_back(MissingCall(row, "0", "99"));
    }
    // The engine's functions that take no plug-in: no such model, no text.
    calls.push_back(SCall{{"\"nothing\"", "1"}, "ResourceExists", {0}});
    calls.push_back(SCall{{"\"nothing\""}, "ModelHasMotion", {0}});
    calls.push_back(SCall{{"\"nothing\"", "\"\""}, "SetModelDefinitionText", {0}});
    calls.push_back(SCall{{}, "GetPluginSlotCount", {1}});
    RunCalls(calls);
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(vmtest::GlobalSlot(vm, kIntSlot + i), kSentinel) << i;
        EXPECT_EQ(FloatGlobal(i), kFloatSentinel) << i;
    }
    EXPECT_EQ(StringGlobal(), "<unset>");
    // The histogram of a missing plug-in does not even size the counts.
    EXPECT_EQ(Counts().GetCount(), 0);
    EXPECT_EQ(App().GetPlugin(0)->GetScene().GetInstances().GetCount(), 0);
}

TEST_F(VarrowEngineLibraryTest, IndexPastTheTableAnswersTheInvalidValue) {
    vant3vm::SVMValue result;
    varrowengine::VarrowEngineDispatch(&result, 248, nullptr);
    EXPECT_EQ(result.type, vant3vm::kTypeInvalid);
    varrowengine::VarrowEngineDispatch(&result, 0xFFFFFFFFu, nullptr);
    EXPECT_EQ(result.type, vant3vm::kTypeInvalid);
    // Every group is served.
    for (size_t group = 0; group < size_t(EVarrowGroup::Count); ++group)
        EXPECT_TRUE(varrowengine::IsVarrowGroupServed(EVarrowGroup(group))) << group;
    // A served row without arguments reads them as empty: plug-in 0 exists,
    // so the slot count is an int and the missing instance gives false.
    varrowengine::VarrowEngineDispatch(&result, 0, nullptr);
    EXPECT_EQ(result.type, vant3vm::kTypeInt);
    EXPECT_EQ(result.payload, 1);
    varrowengine::VarrowEngineDispatch(&result, 12, nullptr);
    EXPECT_EQ(result.type, vant3vm::kTypeBool);
    EXPECT_EQ(result.payload, 0);
    EXPECT_EQ(result.next, nullptr);
}

TEST_F(VarrowEngineLibraryTest, InstancesSlotsLightsAndPolyData) {
    RunCalls(
        {
            {{"0"}, "CreateInstance", {0}},
            {{"0"}, "CreateInstance", {1}},
            {{"0"}, "CreateInstance", {2}},
            {{"0", "0"}, "DeleteInstance", {1}},
            {{"0", "0"}, "IsVisible", {0}},
            // A deleted slot is the next new instance.
            {{"0"}, "CreateInstance", {0}},
            {{"0", "99"}, "DeleteInstance", {1}},
            {{"0"}, "GetInstanceSlotCount", {3}},
            {{"0", "41", "1.0"}, "SetLightParam", {0}},
            {{"0", "40", "2.5"}, "SetLightParam", {1}},
            {{"0", "40"}, "GetLightParam", {Word(2.5f)}},
            {{"0", "-1"}, "GetLightParam", {Word(0.0f)}},
            // ys is one short: the third vertex stands at y 0.
            {{"0", "0", "@18", "@19", "@20", "@21", "@22", "@23", "0"}, "CreatePolyData", {1}},
            {{"0", "0"}, "IsInstanceLoading", {0}},
            {{"0", "1", "@16"}, "GetInstanceName", {1}},
            {{"0", "1", "4"}, "SetInstanceKind", {1}},
            {{"0", "1", "4"}, "SetInstanceKind", {1}},
            {{"0", "1", "\"\""}, "SaveLightParams", {0}},
            // Draw mode 0 has no renderer: the counts are sized, nothing more.
            {{"0", "@17"}, "GetViewHistogram", {0}},
            {{"0", "1"}, "ExportFBX", {}, ""},
        },
        {{0.0f, 10.0f, 0.0f}, {5.0f, 5.0f}, {0.0f, 0.0f, 10.0f}}, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}});
    EXPECT_EQ(Counts().GetCount(), 256);
    EXPECT_EQ(StringGlobal(), "");
    varrowengine::CInstance* instance = App().GetInstance(0, 0);
    ASSERT_NE(instance, nullptr);
    const common::CInterfacePtr<varrowengine::CPolyData> polyData = instance->GetPolyData();
    ASSERT_TRUE(polyData.IsValid());
    Vector3 minimum;
    Vector3 maximum;
    ASSERT_TRUE(polyData->GetBoundingBox(minimum, maximum));
    EXPECT_FLOAT_EQ(minimum.y, 0.0f);
    EXPECT_GT(maximum.y, 0.0f);
    EXPECT_EQ(App().GetInstance(0, 1)->GetKind(), varrowengine::kInstanceLights);
}

TEST_F(VarrowEngineLibraryTest, LoadInstancesRefusesFewerNamesThanNumbers) {
    // Two numbers, no names: nothing loads.
    RunCalls({{{"0"}, "CreateInstance", {0}},
              {{"0", "0", "1"}, "SetInstanceKind", {1}},
              {{"0", "@21", "@24"}, "LoadInstances", {0}},
              {{"0", "0", "@16"}, "GetInstanceName", {1}}},
             {{}, {}, {}}, {{0, 0}, {}, {}});
    EXPECT_EQ(StringGlobal(), "");
}

TEST_F(VarrowEngineLibraryTest, TrianglesWithCollisionJoinTheSceneButGiveNoGroundHeightOfTheirOwn) {
    // The collision object goes to the scene's collision set; the model's own
    // height grid takes only meshes its definition marks, and these have none.
    RunCalls({{{"0"}, "CreateInstance", {0}},
              {{"0", "0", "@18", "@19", "@20", "@22", "@22", "@23", "1"}, "CreatePolyData", {1}},
              {{"0", "0", "1.0", "1.0", "&8"}, "GetGroundHeight", {0}},
              {{"0", "0", "0", "&0"}, "GetBoneID", {0}},
              {{"0", "0"}, "GetBoneCount", {0}},
              // Colours and vertices in unequal numbers build nothing.
              {{"0", "0", "@18", "@19", "@20", "@21", "@21", "@21", "0"}, "CreatePolyData", {0}},
              {{"0", "0"}, "GetBoneCount", {0}}},
             {{0.0f, 0.0f, 10.0f, 0.0f, 10.0f, 0.0f}, std::vector<float>(6, 5.0f), {0.0f, 10.0f, 0.0f, 0.0f, 0.0f, 10.0f}},
             {{128, 128}, std::vector<int32_t>(6, 128), std::vector<int32_t>(6, 128)});
    EXPECT_EQ(FloatGlobal(0), kFloatSentinel);
    EXPECT_FALSE(App().GetInstance(0, 0)->GetPolyData().IsValid());
}

// A script's triangles weigh what their model will: a vertex one unit, a
// triangle ten, the collision copy as much again. Up to what a model may
// weigh they build; past it they are refused from the arrays' count, with
// a notice naming the call, and the instance is left empty.
TEST_F(VarrowEngineLibraryTest, ScriptTrianglesBuildUpToWhatAModelMayWeighAndPastItAreRefusedFromTheirCount) {
    const size_t limit = varrowengine::CPOLReader::WeightLimitFor(0);
    // Three vertices and their triangle weigh 13 an object.
    const size_t plain = limit / 13 * 3;
    const size_t withCollision = limit / 26 * 3;
    const auto floats = [](size_t n) {
        std::vector<float> values(n);
        for (size_t i = 0; i < n; ++i) values[i] = float(i % 3 == 1 ? 1 : 0) + float(i / 3) * 0.001f;
        return values;
    };
    // xs and rs at the plain model's bound; ys and gs at the bound with the
    // collision copy, zs and bs three vertices past it.
    RunCalls({{{"0"}, "CreateInstance", {0}},
              {{"0", "0", "@18", "@18", "@18", "@21", "@21", "@21", "0"}, "CreatePolyData", {1}},
              {{"0", "0", "@18", "@18", "@18", "@21", "@21", "@21", "1"}, "CreatePolyData", {0}},
              {{"0", "0", "@20", "@20", "@20", "@23", "@23", "@23", "0"}, "CreatePolyData", {1}},
              {{"0", "0", "@19", "@19", "@19", "@22", "@22", "@22", "1"}, "CreatePolyData", {1}},
              {{"0", "0", "@20", "@20", "@20", "@23", "@23", "@23", "1"}, "CreatePolyData", {0}}},
             {floats(plain), floats(withCollision), floats(withCollision + 3)},
             {std::vector<int32_t>(plain, 200), std::vector<int32_t>(withCollision, 200),
              std::vector<int32_t>(withCollision + 3, 200)});
    EXPECT_FALSE(App().GetInstance(0, 0)->GetPolyData().IsValid());
    // Beside the machine's own notice that main ended.
    const std::vector<std::string> notices = TakeNotices();
    const auto namesTheCall = [](const std::string& notice) {
        return notice.find("CreatePolyData") != std::string::npos;
    };
    EXPECT_EQ(std::count_if(notices.begin(), notices.end(), namesTheCall), 2) << ::testing::PrintToString(notices);
}

}  // namespace

}  // namespace scene3dtest
