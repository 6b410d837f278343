// The VarrowEngine functions of bone settings, bone collision shapes and
// the poly-data questions of model tools.
#include "varrow_script_fixture.h"

#include "scene3d/data/poly_data.h"
#include "scene3d/data/poly_fixture.h"
#include "tools/scene3d/pol_writer.h"

namespace scene3dtest {

namespace {

// The hero (three bones, three one-triangle objects, no bone file) loaded
// at once as instance 0, its objects kept apart.
std::vector<SCall> Hero() {
    // Threaded loading is switched off first, so LoadInstance finishes inside its own call and the
    // calls added after it can already ask for bones and objects. Each entry holds the arguments,
    // the function name and the expected answer. CreateInstance has to answer 0 because the later
    // calls name the instance by that number.
    return {
        {{"0", "0"}, "SetThreadLoading", {1}},
        {{"0"}, "CreateInstance", {0}},
        {{"0", "0", "11"}, "SetInstanceKind", {1}},
        {{"0", "0", vmtest::Literal("chara\\hero")}, "LoadInstance", {1}},
    };
}

// Takes the first list by value and appends to that copy, so the setup calls run before the test's
// own calls in one script.
std::vector<SCall> With(std::vector<SCall> calls, const std::vector<SCall>& more) {
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

// Values are read before they are set, which pins the defaults 0.5, 1.0 and 0.2, and read again
// afterwards. Setting bone 1 must leave bone 0 uncontrolled. With three bones the valid numbers
// are 0 to 2, so 3 and -1 are both refused: setters answer 0 and GetBoneParamA answers 0.0.
TEST_F(VarrowEngineLibraryTest, BoneSettingsStartAtTheirDefaultsAndKeepWhatIsSet) {
    RunCalls(With(Hero(), {
                              {{"0", "0", "1"}, "GetBoneControlled", {0}},
                              {{"0", "0", "1", "1"}, "SetBoneControlled", {1}},
                              {{"0", "0", "1"}, "GetBoneControlled", {1}},
                              {{"0", "0", "0"}, "GetBoneControlled", {0}},
                              {{"0", "0", "2"}, "GetBoneParamA", {Word(0.5f)}},
                              {{"0", "0", "2"}, "GetBoneParamB", {Word(1.0f)}},
                              {{"0", "0", "2"}, "GetBoneVelocityScale", {Word(0.2f)}},
                              {{"0", "0", "2", "0.75"}, "SetBoneParamA", {1}},
                              {{"0", "0", "2", "2.5"}, "SetBoneParamB", {1}},
                              {{"0", "0", "2", "0.125"}, "SetBoneVelocityScale", {1}},
                              {{"0", "0", "2"}, "GetBoneParamA", {Word(0.75f)}},
                              {{"0", "0", "2"}, "GetBoneParamB", {Word(2.5f)}},
                              {{"0", "0", "2"}, "GetBoneVelocityScale", {Word(0.125f)}},
                              // n equal to the bone count is no bone.
                              {{"0", "0", "3", "1.0", "1.0", "1.0"}, "SetBoneAngleMin", {0}},
                              {{"0", "0", "-1", "1.0", "1.0", "1.0"}, "SetBoneAngleMax", {0}},
                              {{"0", "0", "3"}, "GetBoneParamA", {Word(0.0f)}},
                              {{"0", "0", "3", "1"}, "SetBoneControlled", {0}},
                              {{"0", "0", "3", "&8", "&8", "&8"}, "GetBoneRotation", {0}},
                              {{"0", "0", "1", "&8", "&9", "&10"}, "GetBoneAngleMin", {1}},
                              {{"0", "0", "1", "-10.0", "-20.0", "-30.0"}, "SetBoneAngleMax", {1}},
                              {{"0", "0", "1", "&11", "&12", "&13"}, "GetBoneAngleMax", {1}},
                              {{"0", "0", "0", "&14", "&15", "&14"}, "GetBoneRotation", {1}},
                          }));
    // A reference "&N" from 8 up lands in float global N - 8, so "&8" to "&10" are read here as 0
    // to 2. Bone 1's lower limit was never set, hence the default of -180 on the three axes.
    EXPECT_EQ(FloatGlobal(0), -180.0f);
    EXPECT_EQ(FloatGlobal(1), -180.0f);
    EXPECT_EQ(FloatGlobal(2), -180.0f);
    // Three different numbers, so that swapped axes would show.
    EXPECT_EQ(FloatGlobal(3), -10.0f);
    EXPECT_EQ(FloatGlobal(4), -20.0f);
    EXPECT_EQ(FloatGlobal(5), -30.0f);
    // GetBoneRotation was given "&14" for both its first and third value, so this global stands
    // for two axes and the next one for the middle axis.
    EXPECT_EQ(FloatGlobal(6), 0.0f);
    EXPECT_EQ(FloatGlobal(7), 0.0f);
    // Looks past the script functions at the engine's own bones, to tie each setter to the field
    // it changes: ParamA is damping, ParamB is mass and the velocity scale is collisionFactor.
    const std::vector<varrowengine::CBone>& bones = App().GetInstance(0, 0)->GetBones().GetBones();
    // Stops the test here if the count is wrong, since the lines below index up to bone 2.
    ASSERT_EQ(bones.size(), 3u);
    EXPECT_TRUE(bones[1].dynamic);
    EXPECT_EQ(bones[2].damping, 0.75f);
    EXPECT_EQ(bones[2].mass, 2.5f);
    EXPECT_EQ(bones[2].collisionFactor, 0.125f);
}

// Starts with an empty list, where the type is -1 and edits answer 0. A new shape has type 0, bone
// -1 and radius 0. The radii 1.0, 2.0 and 3.0 then serve as marks: after number 1 is removed,
// number 1 reads 3.0, number 0 still reads 1.0 and number 2 no longer exists.
TEST_F(VarrowEngineLibraryTest, ShapesAreAddedEditedAndRemoved) {
    RunCalls(With(Hero(), {
                              {{"0", "0"}, "GetShapeCount", {0}},
                              {{"0", "0", "0"}, "GetShapeType", {-1}},
                              {{"0", "0", "0", "1.0"}, "SetShapeRadius", {0}},
                              {{"0", "0", "0"}, "RemoveShape", {0}},
                              {{"0", "0"}, "AddShape", {1}},
                              {{"0", "0", "0"}, "GetShapeType", {0}},
                              {{"0", "0", "0"}, "GetShapeBone", {-1}},
                              {{"0", "0", "0"}, "GetShapeRadius", {Word(0.0f)}},
                              {{"0", "0", "0", "&8", "&9", "&10"}, "GetShapePointB", {1}},
                              {{"0", "0"}, "AddShape", {1}},
                              {{"0", "0"}, "AddShape", {1}},
                              {{"0", "0", "0", "1.0"}, "SetShapeRadius", {1}},
                              {{"0", "0", "1", "2.0"}, "SetShapeRadius", {1}},
                              {{"0", "0", "2", "3.0"}, "SetShapeRadius", {1}},
                              // Any bone number is kept.
                              {{"0", "0", "2", "99"}, "SetShapeBone", {1}},
                              {{"0", "0", "2", "1"}, "SetShapeType", {1}},
                              {{"0", "0", "2", "1.0", "2.0", "3.0"}, "SetShapePointA", {1}},
                              {{"0", "0", "2", "4.0", "5.0", "6.0"}, "SetShapePointB", {1}},
                              // The middle one goes: the third becomes number 1.
                              {{"0", "0", "1"}, "RemoveShape", {1}},
                              {{"0", "0"}, "GetShapeCount", {2}},
                              {{"0", "0", "1"}, "GetShapeRadius", {Word(3.0f)}},
                              {{"0", "0", "1"}, "GetShapeBone", {99}},
                              {{"0", "0", "1"}, "GetShapeType", {1}},
                              {{"0", "0", "1", "&11", "&12", "&13"}, "GetShapePointA", {1}},
                              {{"0", "0", "1", "&14", "&14", "&15"}, "GetShapePointB", {1}},
                              {{"0", "0", "2"}, "RemoveShape", {0}},
                              {{"0", "0", "2", "&8", "&8", "&8"}, "GetShapePointA", {0}},
                              {{"0", "0", "0"}, "GetShapeRadius", {Word(1.0f)}},
                              // A bone outside the hierarchy is not drawn.
                              {{"0", "0", "0", "0", "1"}, "AddShapeDebugLines", {1}},
                          }));
    // The first coordinate of the fresh shape's point B, read before anything was set on it.
    EXPECT_EQ(FloatGlobal(0), 0.0f);
    EXPECT_EQ(FloatGlobal(3), 1.0f);
    EXPECT_EQ(FloatGlobal(4), 2.0f);
    EXPECT_EQ(FloatGlobal(5), 3.0f);
    // GetShapePointB got "&14" for both x and y. The references are written in argument order, so
    // y's 5.0 replaces x's 4.0 and z's 6.0 goes to the next global.
    EXPECT_EQ(FloatGlobal(6), 5.0f);
    EXPECT_EQ(FloatGlobal(7), 6.0f);
}

// Three objects of one triangle each give 3 polygons and 9 vertices. Object numbers run from 0 to
// 2; outside them the material questions answer -1, while the name, polygon count and alpha
// questions answer 0. Instance 1 is created without a model to show the answers when there is no
// poly data.
TEST_F(VarrowEngineLibraryTest, PolyDataCountsObjectsTextsAndBounds) {
    RunCalls(With(Hero(), {
                              {{"0", "0"}, "GetPolygonCount", {3}},
                              {{"0", "0"}, "GetVertexCount", {9}},
                              {{"0", "0"}, "GetObjectCount", {3}},
                              {{"0", "0", "1", "@16"}, "GetObjectName", {1}},
                              {{"0", "0", "1"}, "GetObjectMaterialA", {0}},
                              {{"0", "0", "1"}, "GetObjectMaterialB", {0}},
                              {{"0", "0", "1"}, "GetObjectPolygonCount", {1}},
                              {{"0", "0", "1"}, "GetObjectAlpha", {0}},
                              {{"0", "0", "3", "@16"}, "GetObjectName", {0}},
                              {{"0", "0", "3"}, "GetObjectMaterialA", {-1}},
                              {{"0", "0", "3"}, "GetObjectMaterialB", {-1}},
                              {{"0", "0", "-1"}, "GetObjectPolygonCount", {0}},
                              {{"0", "0", "3"}, "GetObjectAlpha", {0}},
                              // The hero's material has no textures.
                              {{"0", "0"}, "GetTextureMemory", {0}},
                              {{"0", "0", "&8", "&9", "&10", "&11", "&12", "&13"}, "GetBounds", {1}},
                              // A fresh instance holds nothing.
                              {{"0"}, "CreateInstance", {1}},
                              {{"0", "1"}, "GetPolygonCount", {0}},
                              {{"0", "1"}, "GetPolyDataStatistics", {}, ""},
                              {{"0", "1"}, "GetTextureText", {}, ""},
                              {{"0", "1", "&14", "&14", "&14", "&14", "&14", "&14"}, "GetBounds", {0}},
                          }));
    // Object 1's name. The later question about object 3 points at the same string global and must
    // leave this name in place.
    EXPECT_EQ(StringGlobal(), "arm");
    const varrowengine::CInstance& instance = *App().GetInstance(0, 0);
    const common::CInterfacePtr<varrowengine::CPolyData> polyData = instance.GetPolyData();
    ASSERT_TRUE(polyData.IsValid());
    Vector3 minimum;
    Vector3 maximum;
    // This box is in the model's own space, before the instance's base matrix is applied.
    ASSERT_TRUE(polyData->GetBoundingBox(minimum, maximum));
    // The hero's triangles span 50 file units along x and 10 along z.
    EXPECT_LT(minimum.x, maximum.x);
    // GetBounds answers with the base matrix applied, so the same matrix is put on both corners
    // before comparing. The comparisons below are exact, with no tolerance for a different way of
    // computing.
    minimum.TransformCoordInPlace(instance.GetBaseMatrix());
    maximum.TransformCoordInPlace(instance.GetBaseMatrix());
    // Globals 0 to 2 hold the minimum and 3 to 5 the maximum, so 0 and 3 are the x values and 2
    // and 5 the z values.
    EXPECT_EQ(FloatGlobal(0), minimum.x);
    EXPECT_EQ(FloatGlobal(2), minimum.z);
    EXPECT_EQ(FloatGlobal(3), maximum.x);
    EXPECT_EQ(FloatGlobal(5), maximum.z);
    // GetBounds on the empty instance answered 0 and must not have written its references.
    EXPECT_EQ(FloatGlobal(6), kFloatSentinel);
    EXPECT_EQ(vmtest::GlobalSlot(vm, kIntSlot), kSentinel);
}

TEST_F(VarrowEngineLibraryTest, PolyDataTextsAreTheModelsOwn) {
    // The same file built apart from the instance gives the texts to expect.
    const common::CInterfacePtr<varrowengine::CPolyData> model = Manager().GetPolyData("chara\\hero", false, Textures());
    ASSERT_TRUE(model.IsValid());
    // Kept in named strings because the expected calls hold plain pointers from c_str(), which
    // must stay valid until RunCalls returns.
    const std::string statistics = model->GetStatisticsText();
    const std::string materials = model->GetMaterialsText();
    // An instance without a model also answers "". An empty expected text would therefore match
    // even if the hero had not loaded.
    ASSERT_NE(statistics, "");
    ASSERT_NE(materials, "");
    // Text results are compared through the fourth member, so the list of expected numbers stays
    // empty.
    RunCalls(With(Hero(), {
                              {{"0", "0"}, "GetPolyDataStatistics", {}, statistics.c_str()},
                              {{"0", "0"}, "GetTextureText", {}, materials.c_str()},
                          }));
}

class VarrowEngineTexturedModelTest : public VarrowEngineLibraryTest {
protected:
    // Two materials showing one 256 x 256 picture.
    void AddToWorld() override {
        // The materials below name the picture "skin.png"; the entry itself lies in the model's
        // folder with ".qnt" added to that name.
        AddEntry("map\\tiled\\skin.png.qnt", QntPicture(Solid(256, 256, 1, 2, 3, 255)));
        // The floor uses material 0 and the wall material 1, which is why object 1 is expected to
        // answer 1 for its material.
        scene3dtools::SPolModel model = PlainModel(2, {StripObject("floor", 0, 1), StripObject("wall", 1, 1)});
        model.materials[0].textures = {{"skin.png", 1}};
        model.materials[1].textures = {{"skin.png", 1}};
        // LoadInstance is given only the folder "map\\tiled"; the model inside it carries the
        // folder's own name.
        AddPacked("map\\tiled\\tiled.pol", scene3dtools::WritePol(model));
    }
};

// The picture takes 256 * 256 * 4 = 262144 bytes, and half as much again makes the expected
// 393216. Counting it once for each material would give 786432.
TEST_F(VarrowEngineTexturedModelTest, ATextureSharedByTwoMaterialsCountsOnce) {
    RunCalls({
        {{"0", "0"}, "SetThreadLoading", {1}},
        {{"0"}, "CreateInstance", {0}},
        {{"0", "0", "10"}, "SetInstanceKind", {1}},
        {{"0", "0", vmtest::Literal("map\\tiled")}, "LoadInstance", {1}},
        {{"0", "0"}, "GetObjectCount", {2}},
        {{"0", "0", "1"}, "GetObjectMaterialA", {1}},
        {{"0", "0"}, "GetTextureMemory", {256 * 256 * 4 * 3 / 2}},
    });
}

// With two materials the valid places are 0 and 1, so 2 and -1 are refused. The successful call
// comes last, so the string global ends up holding the name for place 1.
TEST_F(VarrowEngineTexturedModelTest, MaterialNamesAreAskedByTheirPlaceInNumberOrder) {
    // Builds the reference to the string global from its slot constant, giving the "@" form that
    // the other tests write out by hand.
    const std::string name = "@" + std::to_string(kStringSlot);
    RunCalls({
        {{"0", "0"}, "SetThreadLoading", {1}},
        {{"0"}, "CreateInstance", {0}},
        {{"0", "0", "10"}, "SetInstanceKind", {1}},
        {{"0", "0", vmtest::Literal("map\\tiled")}, "LoadInstance", {1}},
        {{"0", "0"}, "GetMaterialCount", {2}},
        {{"0", "0", "2", name}, "GetMaterialName", {0}},
        {{"0", "0", "-1", name}, "GetMaterialName", {0}},
        {{"0", "0", "1", name}, "GetMaterialName", {1}},
    });
    const common::CInterfacePtr<varrowengine::CPolyData> polyData = App().GetInstance(0, 0)->GetPolyData();
    ASSERT_TRUE(polyData.IsValid());
    EXPECT_EQ(StringGlobal(), polyData->GetMaterials().at(1)->GetName());
    // The two names must differ, or the check above would also pass for a function that ignored
    // the place it was given.
    EXPECT_NE(StringGlobal(), polyData->GetMaterials().at(0)->GetName());
}

}  // namespace

}  // namespace scene3dtest
