// The component functions from scripts: identity and view kinds, geometry,
// appearance and drawing properties, the tree, input behaviour, messages and
// the CG part's sprite with the refusal of states outside 0 to 3.
#include <string>
#include <utility>

#include "parts/core/event_args.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_list.h"
#include "parts/core/parts_motion.h"
#include "parts/script/parts_sprite_access.h"
#include "parts/sprites/parts_sprite.h"
#include "parts_script_fixture.h"

namespace partsscripttest {
namespace {

class PartsComponentFunctions : public CPartsScriptTest {
protected:
    // Only for a number that exists and holds a parts view. Neither the lookup nor the cast is
    // checked here, so a test has to make the part first.
    partsengine::CGUIPartsView& View(int32_t number) {
        return *static_cast<partsengine::CGUIPartsView*>(Engine().FindComponent(number)->GetView());
    }
};

TEST_F(PartsComponentFunctions, IdentityAndViewKinds) {
    // SetPartsCG takes the number, the name, the transform and the state, so number 31 starts with
    // a picture in state 2 alone. Turning state 1 into kind 21 has to leave state 2 at kind 19
    // with its name. The widget question answers 0 for these kinds and 1 once state 1 has become
    // 25. Number 32 is only called with the states 4 and -1 and must not exist afterwards.
    RunCalls({// An unused number: -1 and nothing made.
              {{"30"}, "GetComponentUserId", {-1}},
              {{"30"}, "IsComponentExist", {0}},
              {{"30", "4", "5"}, "SetComponentUserId", {}},
              {{"30"}, "GetComponentUserId", {4}},
              // State 1 becomes a text sprite; state 2 keeps its CG.
              {{"31", "\"red\"", "0", "2"}, "SetPartsCG", {1}},
              {{"31", "21", "1"}, "SetComponentViewKind", {}},
              {{"31", "1"}, "GetComponentViewKind", {21}},
              {{"31", "2"}, "GetComponentViewKind", {19}},
              {{"31", "2"}, "GetPartsCGName", {}, "red"},
              // Kinds above 30 act like 18: the parts view and its sprites stay.
              {{"31", "99", "1"}, "SetComponentViewKind", {}},
              {{"31", "1"}, "GetComponentViewKind", {21}},
              // A negative kind is refused.
              {{"31", "-1", "1"}, "SetComponentViewKind", {}},
              {{"31", "1"}, "GetComponentViewKind", {21}},
              // States outside 0 to 3: nothing looked up or made.
              {{"32", "19", "4"}, "SetComponentViewKind", {}},
              {{"32", "-1"}, "GetComponentViewKind", {0}},
              {{"32"}, "IsComponentExist", {0}},
              {{"31"}, "IsComponentWidgetKind", {0}},
              {{"31", "25", "1"}, "SetComponentViewKind", {}},
              {{"31"}, "IsComponentWidgetKind", {1}},
              {{"31"}, "IsComponentSaveEnabled", {1}},
              {{"31", "0"}, "SetComponentSaveEnabled", {}},
              {{"31"}, "IsComponentSaveEnabled", {0}},
              {{"31", "1"}, "SetComponentStateLock", {}},
              {{"31"}, "IsComponentStateLocked", {1}},
              {{"0"}, "GetComponentState", {0}}});
}

TEST_F(PartsComponentFunctions, PressedStateFallsBackAndInputOffDropsTheFocus) {
    // State 3 has no picture here, so asking for it gives the nearest lower state that has one: 1
    // while only "red" is set, 2 once "blue" is there as well. Switching input off takes the focus
    // away, and switching it on again doesn't bring it back.
    RunCalls({{{"0"}, "PushController", {1000010003}},
              {{"40", "\"red\"", "0", "1"}, "SetPartsCG", {1}},
              {{"40", "3"}, "SetComponentState", {}},
              {{"40"}, "GetComponentState", {1}},
              {{"40", "\"blue\"", "0", "2"}, "SetPartsCG", {1}},
              {{"40", "3"}, "SetComponentState", {}},
              {{"40"}, "GetComponentState", {2}},
              {{"40"}, "SetComponentFocus", {}},
              {{"40"}, "IsComponentFocused", {1}},
              {{"40", "0"}, "SetComponentInputEnabled", {}},
              {{"40"}, "IsComponentFocused", {0}},
              {{"40", "1"}, "SetComponentInputEnabled", {}},
              {{"40"}, "IsComponentFocused", {0}},
              {{"40"}, "IsComponentInputEnabled", {1}}});
}

TEST_F(PartsComponentFunctions, GeometryFromTheLastComposition) {
    // The picture is 100 by 50 and the position 200, 100. Origin mode 5 puts the centre there, so
    // the origin corner is 200 - 50 = 150 and 100 - 25 = 75. Mode 0 leaves the corner at the
    // position itself, which shows only after a second update. Of a mode just the low byte is
    // kept: 266 is 256 + 10 and reads back as 10.
    RunCalls({{{"50", "\"green\"", "0", "1"}, "SetPartsCG", {1}},
              {{"50", "200.0", "100.0"}, "SetComponentPos", {}},
              {{"50", "5"}, "SetComponentOriginMode", {}},
              {{"50", "3"}, "SetComponentZ", {}},
              // Before an update the screen reflects the previous composition.
              {{"50"}, "GetComponentScreenX", {FloatWord(0.0f)}},
              {{"16", "16", "1", "1.0", "1.0"}, "UpdateComponents", {}},
              {{"50"}, "GetComponentScreenX", {FloatWord(200.0f)}, nullptr, true},
              {{"50", "1"}, "GetComponentOriginScreenX", {FloatWord(150.0f)}, nullptr, true},
              {{"50", "1"}, "GetComponentOriginScreenY", {FloatWord(75.0f)}, nullptr, true},
              {{"50", "1"}, "GetComponentWidth", {100}},
              {{"50", "1"}, "GetComponentHeight", {50}},
              {{"50", "&0", "&1", "1"}, "GetComponentSize", {}},
              {{"50"}, "GetComponentZ", {3}},
              {{"50"}, "GetComponentAbsoluteZ", {3}},
              {{"50"}, "GetComponentPosY", {FloatWord(100.0f)}},
              {{"50", "0"}, "SetComponentOriginMode", {}},
              {{"16", "16", "1", "1.0", "1.0"}, "UpdateComponents", {}},
              {{"50", "1"}, "GetComponentOriginScreenX", {FloatWord(200.0f)}, nullptr, true},
              {{"50", "10"}, "SetComponentOriginMode", {}},
              {{"50", "1"}, "GetComponentOriginScreenY", {FloatWord(100.0f)}, nullptr, true},
              {{"50", "266"}, "SetComponentOriginMode", {}},
              {{"50"}, "GetComponentOriginMode", {10}},
              {{"0"}, "GetComponentOriginMode", {1}}});
    // GetComponentSize returns nothing; its results are in the two globals it was given by
    // reference.
    EXPECT_EQ(vmtest::GlobalSlot(vm, 0), 100);
    EXPECT_EQ(vmtest::GlobalSlot(vm, 1), 50);
}

TEST_F(PartsComponentFunctions, AReferenceOfAnotherKindIsWrittenNothing) {
    // A code file that declares an int reference where the function writes
    // a float: nothing goes through it, the float reference beside it is
    // written.
    std::string library = partsengine::PartsEngineDeclarations();
    const std::string declared = "function void GetComponentScreenPos(int number, ref float x, ref float y)";
    // Only x changes its kind; y keeps the float reference and serves as the control. The changed
    // text goes to RunCalls as the library in place of the usual declarations.
    library.replace(library.find(declared), declared.size(),
                    "function void GetComponentScreenPos(int number, ref int x, ref float y)");
    // The update has to come before the getter, because the screen position is that of the last
    // composition and would still be 0, 0.
    RunCalls({{{"50", "10.0", "20.0"}, "SetComponentPos", {}},
              {{"16", "16", "1", "1.0", "1.0"}, "UpdateComponents", {}},
              {{"50", "&0", "&1"}, "GetComponentScreenPos", {}}},
             library);
    // x is 10 on the screen, so a 0 here means that it was not written, not that it was written as
    // 0.
    EXPECT_EQ(vmtest::GlobalSlot(vm, 0), 0);
    // The slot holds the bits of the float, so they are reinterpreted, not converted. The small
    // tolerance allows for rounding in the composition.
    EXPECT_NEAR(std::bit_cast<float>(vmtest::GlobalSlot(vm, 1)), 20.0f, 0.01f);
}

TEST_F(PartsComponentFunctions, ALockedComponentKeepsItsParent) {
    // Gives 6 the parent 5, so that there is something for the lock to keep.
    RunCalls({{{"0"}, "PushController", {1000010003}}, {{"5", "6"}, "AddComponentChild", {}}});
    // The lock is set from C++ between two scripts. That is why a second machine follows: the
    // first has already run to its end, while the engine and its components are shared by both.
    Engine().FindComponent(6)->SetSystemLock(true);
    // Drops the lines of the first script, so the message checked at the end belongs to the
    // refused call.
    TakeLog();
    vmtest::CVMFixture second;
    std::vector<int32_t> expected;
    // Body turns the rows into script text and collects the results they should leave in expected.
    // Parent 0 would normally detach the component; here the getter still has to answer 5.
    const std::string body = Body({{{"6", "0"}, "SetComponentParent", {}}, {{"6"}, "GetComponentParent", {5}}}, expected);
    second.WriteCode(Declarations("") + vmtest::Program("", body));
    ASSERT_TRUE(second.Init());
    second.RunToHalt();
    EXPECT_EQ(second.Stack(), expected);
    // The refusal is also logged, with the number of the locked component.
    EXPECT_NE(TakeLog().find("【6】"), std::string::npos);
}

TEST_F(PartsComponentFunctions, AppearanceAndDrawingProperties) {
    // Counts the users of each clipper. Kept as a reference to the engine's own manager, so the
    // counts read after the script are the current ones.
    partsengine::CAlphaClipperManager& clippers =
        Engine().GetMainScene().GetStack().GetRegistry().GetAlphaClipperManager();
    // Values out of range are treated in two ways. Alpha and the added colour are clamped: 300
    // gives 255, -5 gives 0, and -1, 128, 999 give 0, 128, 255. The draw filter and the texture
    // filtering keep the low byte: 257 gives 1 and 258 gives 2. The clip width of 4 stays readable
    // after clipping is switched off, so the switch doesn't reset the area. Number 0 gets the
    // neutral answer of each getter, which is not the same for all of them: -1, 1 and 0.
    RunCalls({{{"60", "300"}, "SetComponentAlpha", {}},
              {{"60"}, "GetComponentAlpha", {255}},
              {{"60", "-5"}, "SetComponentAlpha", {}},
              {{"60"}, "GetComponentAlpha", {0}},
              {{"60", "-1", "128", "999"}, "SetComponentAddColor", {}},
              {{"60"}, "GetComponentAddColorR", {0}},
              {{"60"}, "GetComponentAddColorG", {128}},
              {{"60"}, "GetComponentAddColorB", {255}},
              {{"60", "257"}, "SetComponentDrawFilter", {}},
              {{"60"}, "GetComponentDrawFilter", {1}},
              {{"60", "3"}, "SetComponentAlphaClipper", {}},
              {{"60", "5"}, "SetComponentAlphaClipper", {}},
              {{"61", "5"}, "SetComponentAlphaClipper", {}},
              {{"61", "0"}, "SetComponentAlphaClipper", {}},
              {{"61", "0"}, "SetComponentAlphaClipper", {}},
              {{"60"}, "GetComponentAlphaClipper", {5}},
              {{"0"}, "GetComponentAlphaClipper", {-1}},
              {{"0"}, "GetComponentTextureFiltering", {1}},
              {{"60", "258"}, "SetComponentTextureFiltering", {}},
              {{"60"}, "GetComponentTextureFiltering", {2}},
              // An equal rectangle does not switch clipping on.
              {{"60", "0", "0", "0", "0"}, "SetComponentClipArea", {}},
              {{"60"}, "IsComponentClipEnabled", {0}},
              {{"60", "0", "0", "4", "0"}, "SetComponentClipArea", {}},
              {{"60"}, "IsComponentClipEnabled", {1}},
              {{"60", "0"}, "SetComponentClipEnabled", {}},
              {{"60"}, "GetComponentClipWidth", {4}},
              {{"60", "1", "2", "3", "4"}, "SetComponentMargin", {}},
              {{"60"}, "GetComponentMargin1", {1}},
              {{"60"}, "GetComponentMargin4", {4}},
              {{"60", "1"}, "SetComponentFlipLeftRight", {}},
              {{"60"}, "IsComponentFlipLeftRight", {1}},
              {{"60"}, "IsComponentFlipUpsideDown", {0}},
              {{"60", "2.5"}, "SetComponentScaleY", {}},
              {{"60"}, "GetComponentScaleY", {FloatWord(2.5f)}},
              {{"60", "45.0"}, "SetComponentRotateZ", {}},
              {{"60"}, "GetComponentRotateZ", {FloatWord(45.0f)}},
              {{"60", "0"}, "SetComponentShow", {}},
              {{"60"}, "IsComponentShow", {0}},
              {{"0"}, "IsComponentShow", {0}},
              {{"60", "62"}, "SetComponentOnCursorShowLink", {}},
              {{"60"}, "GetComponentOnCursorShowLink", {62}}});
    // Moving from clipper 3 to 5 has to give 3 back, so no user is left.
    EXPECT_EQ(clippers.GetUseCount(3), 0);
    // Number 60 takes 5, number 61 takes it too, which makes 2, and then lets it go, which makes
    // 1. The second 0 for number 61 must not count down again, or the clipper would look unused
    // while 60 still holds it.
    EXPECT_EQ(clippers.GetUseCount(5), 1);
}

TEST_F(PartsComponentFunctions, TreeFunctionsAndTheirCycles) {
    // The controller pushed first is the root that parts without a parent hang from, hence
    // 1000010003 as the parent of 7 and 6 later on. Adding 6 a second time moves it: 6, 7, 8
    // becomes 7, 8, 6, and inserting it at 0 gives 6, 7, 8 again, still three children. The two
    // calls that would close a cycle change nothing and produce the two messages given at the end.
    // A negative parent is ignored, whereas parent 0 detaches.
    RunCalls({{{"0"}, "PushController", {1000010003}},
              {{"5", "6"}, "AddComponentChild", {}},
              {{"5", "7"}, "AddComponentChild", {}},
              {{"5", "8"}, "AddComponentChild", {}},
              {{"5", "6"}, "AddComponentChild", {}},  // to the end
              {{"5", "0"}, "GetComponentChildAt", {7}},
              {{"5", "2"}, "GetComponentChildAt", {6}},
              {{"5", "0", "6"}, "InsertComponentChild", {}},
              {{"5", "0"}, "GetComponentChildAt", {6}},
              {{"5", "9"}, "GetComponentChildIndex", {-1}},
              {{"0", "9"}, "GetComponentChildIndex", {0}},
              {{"5", "-1"}, "GetComponentChildAt", {0}},
              {{"5"}, "GetComponentChildCount", {3}},
              {{"6", "5"}, "AddComponentChild", {}},  // 6 is a child of 5: a cycle
              {{"5", "5"}, "AddComponentChild", {}},
              {{"6"}, "GetComponentParent", {5}},
              {{"7", "-3"}, "SetComponentParent", {}},
              {{"7"}, "GetComponentParent", {5}},
              {{"5", "7"}, "IsComponentChild", {1}},
              {{"7", "0"}, "SetComponentParent", {}},
              {{"7"}, "GetComponentParent", {1000010003}},
              {{"5"}, "ReleaseComponentChildren", {}},
              {{"5"}, "GetComponentChildCount", {0}},
              {{"6"}, "GetComponentParent", {1000010003}}},
             "", {"组件の親子関係に循環が発生しました。\n子 5 -> 6 -> 5 親", "组件の親子関係に循環が発生しました。\n子 5 -> 5 親"});
}

TEST_F(PartsComponentFunctions, InputBehaviourSoundsAndLocks) {
    // The swipe value keeps its low byte, so 258 reads back as 2. Sound names have the same limits
    // as states: 2 is stored, while 4 and -1 are refused without disturbing it. The anchors are
    // set to 1, 0, 1, 0 so that swapped neighbours show. Applying a motion that doesn't exist has
    // to pass quietly, and its end frame is 0.
    RunCalls({{{"70", "258"}, "SetComponentSwipe", {}},
              {{"70"}, "GetComponentSwipe", {2}},
              {{"70", "1"}, "SetComponentUpdateLock", {}},
              {{"16", "16", "1", "1.0", "1.0"}, "UpdateComponents", {}},
              {{"70"}, "IsComponentUpdateLocked", {1}},
              {{"70", "\"comment\""}, "SetComponentComment", {}},
              {{"70"}, "GetComponentComment", {}, ""},
              {{"70", "\"hover\"", "2"}, "SetComponentSoundName", {}},
              {{"70", "\"lost\"", "4"}, "SetComponentSoundName", {}},
              {{"70", "\"lost\"", "-1"}, "SetComponentSoundName", {}},
              {{"70", "2"}, "GetComponentSoundName", {}, "hover"},
              {{"70", "4"}, "GetComponentSoundName", {}, ""},
              {{"70", "1", "0", "1", "0"}, "SetComponentAnchor", {}},
              {{"70"}, "IsComponentAnchor1", {1}},
              {{"70"}, "IsComponentAnchor2", {0}},
              {{"70"}, "IsComponentAnchor3", {1}},
              {{"70"}, "IsComponentSpeedUp", {1}},
              {{"70", "1"}, "SetComponentClickEnabled", {}},
              {{"70"}, "IsComponentClickEnabled", {1}},
              {{}, "EndSwipe", {}},
              {{"70", "\"none\"", "100", "0"}, "ApplyComponentMotion", {}},
              {{"\"none\""}, "GetComponentMotionEndFrame", {0}}});
    // Read from the model because the script function only answers yes or no. The script set the
    // lock to 1, and the frame it ran afterwards moved it on to 2.
    EXPECT_EQ(Engine().FindComponent(70)->GetModel().UpdateLock, 2);
}

// No message is queued at any point here. The getters have to give their neutral answers, 0 for
// the component and the int but -1 for the user id, the user value and the type, and moving,
// popping and clearing have to cope with empty lists.
TEST_F(PartsComponentFunctions, MessagesFromAClickInOrder) {
    // Empty lists: the sentinels.
    RunCalls({{{}, "GetGUIMessageComponent", {0}},
              {{}, "GetGUIMessageUserId", {-1}},
              {{}, "GetGUIMessageUserValue", {-1}},
              {{}, "GetGUIMessageType", {-1}},
              {{"-1"}, "GetGUIMessageInt", {0}},
              {{"0"}, "GetGUIMessageString", {}, ""},
              {{"5"}, "MoveComponentMessagesToFront", {}},
              {{}, "PopGUIMessage", {}},
              {{}, "ClearGUIMessages", {}}});
}

TEST_F(PartsComponentFunctions, CGPartsLoadOnceKeepThePictureAndRefuseBadStates) {
    // Starts with an empty log, since the number of refusal lines is counted at the end.
    TakeLog();
    RunCalls({{{"80", "\"red\"", "0", "1"}, "SetPartsCG", {1}}});
    // Kept to compare the address later: the calls of the second script must not put a new sprite
    // in its place.
    partsengine::CSprite* sprite = View(80).GetParts().GetSprite(1);
    // The first load left the sprite dirty. Once that is cleared, a dirty flag at the end can only
    // come from the second script, which is why the calls are split over two machines.
    sprite->ClearDirty();
    vmtest::CVMFixture second;
    std::vector<int32_t> expected;
    // After the repeated load come the ways a load can fail: a missing picture, transform 3 and
    // the states 4 and -1 all answer 0. Transform 256 is no failure, as its low byte is 0, the
    // transform already held. Number 81 was never used and answers with the neutral name.
    const std::string body = Body({{{"80", "\"red\"", "0", "1"}, "SetPartsCG", {1}},
                                   {{"80", "\"missing\"", "0", "1"}, "SetPartsCG", {0}},
                                   {{"80", "1"}, "GetPartsCGName", {}, "red"},
                                   {{"80", "\"red\"", "3", "1"}, "SetPartsCG", {0}},
                                   {{"80", "\"red\"", "256", "1"}, "SetPartsCG", {1}},
                                   {{"80", "1"}, "GetPartsCGTransform", {0}},
                                   {{"80", "1", "2", "-3", "4", "1"}, "SetPartsCGSurfaceArea", {1}},
                                   {{"80", "&0", "&1", "&2", "&3", "1"}, "GetPartsCGSurfaceArea", {}},
                                   {{"80", "\"red\"", "0", "4"}, "SetPartsCG", {0}},
                                   {{"80", "\"red\"", "0", "-1"}, "SetPartsCG", {0}},
                                   {{"80", "4"}, "GetPartsCGName", {}, ""},
                                   {{"81", "1"}, "GetPartsCGName", {}, ""}},
                                  expected);
    second.WriteCode(Declarations("") + vmtest::Program("", body));
    ASSERT_TRUE(second.Init());
    second.RunToHalt();
    EXPECT_EQ(second.Stack(), expected);
    // Neither the repeated load nor the failed ones may cause a redraw.
    EXPECT_FALSE(sprite->IsDirty()) << "the same CG and transform loaded again";
    EXPECT_EQ(View(80).GetParts().GetSprite(1), sprite);
    // 40 is the width of "red", so the failed load of "missing" did not clear the part.
    EXPECT_EQ(View(80).GetWidth(1), 40) << "the picture stays";
    const std::string written = TakeLog();
    EXPECT_NE(written.find("ＣＧ文件が存在しませんでした。【missing】"), std::string::npos) << written;
    // One line for the first refused call of the index, none for the next.
    size_t refusals = 0;
    // SetPartsCG is called with two bad states, 4 and -1, but the count has to be 1. The search
    // goes on one character after each hit, so every occurrence is found once.
    for (size_t at = written.find("SetPartsCG: state"); at != std::string::npos;
         at = written.find("SetPartsCG: state", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, size_t(1)) << written;
    // The area was refused whole for a negative value.
    EXPECT_EQ(vmtest::GlobalSlot(second, 2), 0);
}

TEST_F(PartsComponentFunctions, AnEmptyCGNameRemovesThePicture) {
    // "red" is 40 wide. Taking the picture away answers 1 and brings the width to 0, whereas a
    // name that can't be found answers 0 and keeps the old picture.
    RunCalls({{{"80", "\"red\"", "0", "1"}, "SetPartsCG", {1}},
              {{"80", "1"}, "GetComponentWidth", {40}},
              {{"80", "\"\"", "0", "1"}, "SetPartsCG", {1}},
              {{"80", "1"}, "GetComponentWidth", {0}},
              {{"80", "1"}, "GetPartsCGName", {}, ""}});
}

// A loop CG and hit shapes of the modules that hand in their accessors.
class CDoubleAccess final : public partsengine::IRectangleDetectionAccess {
public:
    // The corners go left to right and then down, as x, y pairs: a size of 30 by 20 gives 0,0,
    // 30,0, 0,20 and 30,20. The sprite is ignored throughout the class, so one set of corners
    // serves for all sprites; a test with several parts would see them share it.
    void SetSize(partsengine::CSprite&, int32_t width, int32_t height) override {
        corners = {0, 0, float(width), 0, 0, float(height), float(width), float(height)};
    }
    void SetCorners(partsengine::CSprite&, const std::array<float, 8>& c) override { corners = c; }
    std::array<float, 8> GetCorners(partsengine::CSprite&) override { return corners; }
    void SetSurfaceArea(partsengine::CSprite&, const common::CRect& a) override { area = a; }
    common::CRect GetSurfaceArea(partsengine::CSprite&) override { return area; }

    std::array<float, 8> corners{};
    common::CRect area;
};

TEST_F(PartsComponentFunctions, HitShapesReachTheirKindsAccessor) {
    CDoubleAccess access;
    // The engine keeps only the address, and beyond the end of the test, so it has to be taken
    // back below before access goes out of scope.
    partsengine::SetRectangleDetectionAccess(&access);
    RunCalls({{{"90", "30", "20", "1"}, "SetPartsRectangleDetectionSize", {1}},
              {{"90", "&0", "&1", "&2", "&3", "&4", "&5", "&6", "&7", "1"}, "GetPartsRectangleDetectionCorners", {}},
              {{"90", "1"}, "GetComponentViewKind", {25}}});
    // Null also restores the engine's own handling, which the next test depends on.
    partsengine::SetRectangleDetectionAccess(nullptr);
    // Top left, top right, bottom left, bottom right of a 30 by 20 rectangle. The script declares
    // int references, so the float corners arrive as whole numbers.
    const int32_t expected[8] = {0, 0, 30, 0, 0, 20, 30, 20};
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(vmtest::GlobalSlot(vm, i), expected[i]) << i;
}

TEST_F(PartsComponentFunctions, TheHitShapesOfTheirOwnModule) {
    // The same rectangle as in the test above, but with no accessor handed in, so the answers come
    // from the engine's own code and must agree. A detection picture that can't be found answers 0
    // and leaves the name "red" in place. Setting a text makes the part kind 21.
    RunCalls({{{"91", "30", "20", "1"}, "SetPartsRectangleDetectionSize", {1}},
              {{"91", "&0", "&1", "&2", "&3", "&4", "&5", "&6", "&7", "1"}, "GetPartsRectangleDetectionCorners", {}},
              {{"92", "\"red\"", "1"}, "SetPartsCGDetection", {1}},
              {{"92", "\"missing\"", "1"}, "SetPartsCGDetection", {0}},
              {{"92", "1"}, "GetPartsCGDetectionName", {}, "red"},
              {{"93", "\"Tovar\"", "1"}, "SetPartsText", {1}},
              {{"93", "1"}, "GetPartsText", {}, "Tovar"},
              {{"93", "1"}, "GetComponentViewKind", {21}}});
    const int32_t expected[8] = {0, 0, 30, 0, 0, 20, 30, 20};
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(vmtest::GlobalSlot(vm, i), expected[i]) << i;
}

TEST_F(PartsComponentFunctions, TheLoopCGOfItsOwnModule) {
    // The name is a pattern: first number 0 and count 2 stand for loop0 and loop1. A count of 3
    // would need loop2 as well, which doesn't exist. The getters then have to show the first
    // call's count 2 and time 100, not 3 and 50, so nothing of the failed call may be stored
    // before every picture is loaded.
    RunCalls({{{"94", "\"loop%d\"", "0", "2", "100", "1"}, "SetPartsLoopCG", {1}},
              // A sequence with a missing picture leaves the loaded one whole.
              {{"94", "\"loop%d\"", "0", "3", "50", "1"}, "SetPartsLoopCG", {0}},
              {{"94", "1"}, "GetPartsLoopCGName", {}, "loop%d"},
              {{"94", "1"}, "GetPartsLoopCGFirstNumber", {0}},
              {{"94", "1"}, "GetPartsLoopCGCount", {2}},
              {{"94", "1"}, "GetPartsLoopCGTime", {100}},
              {{"94", "1"}, "GetComponentViewKind", {20}},
              {{"94", "1"}, "GetComponentWidth", {12}}});
}

TEST_F(PartsComponentFunctions, MotionFramesFromTheEnginesTable) {
    // Put into the engine's table directly, without a motion file. It covers the frames 10 to 34,
    // so the end frame is 10 + 25 = 35, one past the last. An unknown name gives 0 and is not an
    // error.
    partsengine::CPartsMotion motion;
    motion.StartFrame = 10;
    motion.Frames.resize(25);
    Engine().GetMotions().Set("walk", std::move(motion));
    RunCalls({{{"\"walk\""}, "GetComponentMotionBeginFrame", {10}},
              // The first frame after the motion.
              {{"\"walk\""}, "GetComponentMotionEndFrame", {35}},
              {{"\"none\""}, "GetComponentMotionBeginFrame", {0}}});
}

}  // namespace
}  // namespace partsscripttest
