// The button and check box functions from assembled scripts: setters and
// getters of both kinds, the low byte of the text position, the text
// property clamped and written back through ten references (or not at all),
// a repeated setter leaving the changed flag, the displayed check box size
// from its CG or its model, checking through the view with the follower
// hearing before the owner, a view of the other kind replaced, numbers
// below 1, and both kinds through a saved and loaded GUI state.
#include <string>
#include <vector>

#include "parts/controls/button_view.h"
#include "parts/controls/check_box_view.h"
#include "parts/controls/control_views.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_model.h"
#include "parts/core/noting_observer.h"
#include "parts_script_fixture.h"
#include "support/fake_main_system.h"

namespace partsscripttest {
namespace {


// Globals 9 and 10 after the int array global: the two weights.
std::string WithFloatGlobals() {
    // The order of declaration decides the slot numbers, which the tests write out as &9 and &10.
    // A further global put before f0 and f1 would move the weights to other slots.
    return "global float f0\nglobal float f1\n" + std::string(partsengine::PartsEngineDeclarations());
}

// One frame of the engine. It goes between the calls that first set values and the calls that
// repeat them, so that the changed flags raised by the first ones are down again before the
// repeats run.
constexpr const char* kButtonFrame = "UpdateComponents";
const std::vector<std::string> kButtonFrameArgs = {"16", "16", "1", "1.0", "1.0"};
// In the parameter order of the getters: font type, size, three colour parts, bold weight, three
// edge colour parts, edge weight. The floats &9 and &10 therefore stand sixth and tenth, while the
// ints fill slots 0 to 7 without a gap and can be checked in one loop.
const std::vector<std::string> kButtonPropertyRefs = {"&0", "&1", "&2", "&3", "&4", "&9", "&5", "&6", "&7", "&10"};

// Takes the first list by value and appends to that copy, so the shared constants stay as they
// are. With {"5"} and the ten references it gives the eleven arguments of a property getter.
std::vector<std::string> ButtonArgs(std::vector<std::string> first, const std::vector<std::string>& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// Adds the control views to the script fixture, along with lookups that tell a button from a check
// box and a property check that runs for both kinds.
class PartsButtonFunctions : public CPartsScriptTest {
protected:
    void SetUp() override {
        CPartsScriptTest::SetUp();
        // A failed ASSERT in the base set-up leaves only that function, so it has to be asked for
        // here before going on with a half-made fixture.
        if (HasFatalFailure()) return;
        partsengine::RegisterControlViews();
    }
    // Null when the number has no component, and also when its view is of another kind, so a
    // non-null result proves both. FindComponent makes nothing, which lets the tests ask whether a
    // script call made a component. The view is looked up anew on each call because a script row
    // can replace it; don't keep the pointer across such rows.
    partsengine::CGUIButtonView* Button(int32_t number) {
        const auto component = Engine().FindComponent(number);
        return component ? dynamic_cast<partsengine::CGUIButtonView*>(component->GetView()) : nullptr;
    }
    partsengine::CGUICheckBoxView* CheckBox(int32_t number) {
        const auto component = Engine().FindComponent(number);
        return component ? dynamic_cast<partsengine::CGUICheckBoxView*>(component->GetView()) : nullptr;
    }
    // Colours clamped to 0..255, sizes and weights as given.
    void CheckPropertyRoundTrip(const char* setter, const char* getter) {
        // The text colour -5, 300, 128 is to be held as 0, 255, 128 and the edge colour 400, -9,
        // 12 as 255, 0, 12. Each triple has a part below the range, one above it and one inside
        // it, in a different order, so mixed-up parts would show.
        RunCalls({{{"5", "2", "30", "-5", "300", "128", "1.5", "400", "-9", "12", "2.5"}, setter, {}},
                  {ButtonArgs({"5"}, kButtonPropertyRefs), getter, {}}},
                 WithFloatGlobals());
        // In slot order: type 2, size 30, the clamped text colour, the clamped edge colour. The
        // weights are left to the two checks below, since a float global holds the bits of the
        // float and has to be compared with FloatWord.
        const std::vector<int32_t> ints = {2, 30, 0, 255, 128, 255, 0, 12};
        for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(vmtest::GlobalSlot(vm, i), ints[size_t(i)]) << i;
        EXPECT_EQ(vmtest::GlobalSlot(vm, 9), FloatWord(1.5f));
        EXPECT_EQ(vmtest::GlobalSlot(vm, 10), FloatWord(2.5f));
        const auto component = Engine().FindComponent(5);
        ASSERT_TRUE(component);
        // The caller's setter decided which kind number 5 became, so the check box is asked only
        // when the button lookup gives null.
        const textsurface::CTextSurfaceProperty held =
            Button(5) ? Button(5)->Model().textProperty : CheckBox(5)->Model().textProperty;
        // The script functions carry no alpha, so it can't be read back through the references. It
        // is checked in the model: both colours have to be fully opaque.
        EXPECT_EQ(held.GetColor().a, 255);
        EXPECT_EQ(held.GetEdgeColor().a, 255);
    }
    // The whole model as text, so that two states can be compared in one step. The check inside is
    // an EXPECT because ASSERT can't be used in a function that returns a value; a failed dump is
    // reported and the test goes on.
    static std::string Dump(partsengine::CGUIView& view) {
        std::string out;
        EXPECT_TRUE(view.DumpModel("", out, partsengine::SDumpContext{}));
        return out;
    }
};

TEST_F(PartsButtonFunctions, ButtonSettersAndGetters) {
    // A row holds the arguments, the function, the integer results and, for string getters, the
    // expected text. The rows run in order on the same engine, so each getter sees what the rows
    // above it left. For the text position, 261 is 256 + 5 and leaves 5, which is also the
    // default; the row with -1, read back as 255, is the one that shows the setter stores
    // something.
    RunCalls({{{"5", "120", "40"}, "SetButtonSize", {}},
              {{"5"}, "IsButtonEnabled", {1}},
              {{"5", "0"}, "SetButtonEnabled", {}},
              {{"5"}, "IsButtonEnabled", {0}},
              // Colours are stored as given.
              {{"5", "300", "-1", "7"}, "SetButtonColor", {}},
              {{"5"}, "GetButtonColorR", {300}},
              {{"5"}, "GetButtonColorG", {-1}},
              {{"5"}, "GetButtonColorB", {7}},
              {{"5", "\"ok\""}, "SetButtonCGName", {}},
              {{"5"}, "GetButtonCGName", {}, "ok"},
              {{"5", "\"okf\""}, "SetButtonFlatName", {}},
              {{"5"}, "GetButtonFlatName", {}, "okf"},
              {{"5", "\"Start\""}, "SetButtonText", {}},
              {{"5"}, "GetButtonText", {}, "Start"},
              {{"5"}, "GetButtonTextPosition", {5}},
              // The low byte only.
              {{"5", "261"}, "SetButtonTextPosition", {}},
              {{"5"}, "GetButtonTextPosition", {5}},
              {{"5", "-1"}, "SetButtonTextPosition", {}},
              {{"5"}, "GetButtonTextPosition", {255}},
              {{"5", "-3"}, "SetButtonCharSpace", {}},
              {{"5"}, "GetButtonCharSpace", {-3}},
              {{"5", "9"}, "SetButtonLineSpace", {}},
              {{"5"}, "GetButtonLineSpace", {9}},
              // A number never used makes a button with the defaults.
              {{"6"}, "GetButtonCGName", {}, ""},
              {{"6"}, "GetButtonColorG", {200}},
              // Numbers below 1: neutral values, nothing made.
              {{"0", "1", "1"}, "SetButtonSize", {}},
              {{"0"}, "IsButtonEnabled", {0}},
              {{"-2"}, "GetButtonText", {}, ""},
              {{"0"}, "GetButtonTextPosition", {0}}});
    ASSERT_NE(Button(5), nullptr);
    const partsengine::CGUIButtonModel& m = Button(5)->Model();
    EXPECT_EQ(m.width, 120);
    EXPECT_EQ(m.height, 40);
    // The getter returns the bare name "ok", while the model holds one full name for each button
    // state, made from the base name and a suffix. One state of each of the two sets is checked.
    EXPECT_EQ(m.cg.normal, testsupport::Cp("ok／通常"));
    EXPECT_EQ(m.flat.disabled, testsupport::Cp("okf／无效"));
    // Number 6 was only ever read, so its getters alone made the button. Number 0 went through a
    // setter and two getters and still has no component.
    ASSERT_NE(Button(6), nullptr);
    EXPECT_FALSE(Engine().FindComponent(0));
}

TEST_F(PartsButtonFunctions, CheckBoxSettersAndGetters) {
    // The six picture names and the text are seven different letters, so a getter that reads a
    // neighbouring field fails. The text position starts at 4 here, not at 5 as for a button, and
    // 260 is 256 + 4, so the low byte gives 4 again.
    RunCalls({{{"5", "20", "24"}, "SetCheckBoxSize", {}},
              {{"5"}, "IsCheckBoxEnabled", {1}},
              {{"5", "0"}, "SetCheckBoxEnabled", {}},
              {{"5"}, "IsCheckBoxEnabled", {0}},
              {{"5", "1", "2", "3"}, "SetCheckBoxColor", {}},
              {{"5"}, "GetCheckBoxColorR", {1}},
              {{"5"}, "GetCheckBoxColorG", {2}},
              {{"5"}, "GetCheckBoxColorB", {3}},
              {{"5", "\"a\""}, "SetCheckBoxCGName", {}},
              {{"5", "\"b\""}, "SetCheckBoxOverrideCGName", {}},
              {{"5", "\"c\""}, "SetCheckBoxOverrideCheckCGName", {}},
              {{"5", "\"d\""}, "SetCheckBoxFlatName", {}},
              {{"5", "\"e\""}, "SetCheckBoxOverrideFlatName", {}},
              {{"5", "\"f\""}, "SetCheckBoxOverrideCheckFlatName", {}},
              {{"5", "\"g\""}, "SetCheckBoxText", {}},
              {{"5"}, "GetCheckBoxCGName", {}, "a"},
              {{"5"}, "GetCheckBoxOverrideCGName", {}, "b"},
              {{"5"}, "GetCheckBoxOverrideCheckCGName", {}, "c"},
              {{"5"}, "GetCheckBoxFlatName", {}, "d"},
              {{"5"}, "GetCheckBoxOverrideFlatName", {}, "e"},
              {{"5"}, "GetCheckBoxOverrideCheckFlatName", {}, "f"},
              {{"5"}, "GetCheckBoxText", {}, "g"},
              {{"5"}, "GetCheckBoxTextPosition", {4}},
              {{"5", "260"}, "SetCheckBoxTextPosition", {}},
              {{"5"}, "GetCheckBoxTextPosition", {4}},
              {{"5", "-1"}, "SetCheckBoxTextPosition", {}},
              {{"5"}, "GetCheckBoxTextPosition", {255}},
              {{"5"}, "IsCheckBoxButtonMode", {0}},
              {{"5", "1"}, "SetCheckBoxButtonMode", {}},
              {{"5"}, "IsCheckBoxButtonMode", {1}},
              {{"5", "4"}, "SetCheckBoxCharSpace", {}},
              {{"5"}, "GetCheckBoxCharSpace", {4}},
              {{"5", "-6"}, "SetCheckBoxLineSpace", {}},
              {{"5"}, "GetCheckBoxLineSpace", {-6}},
              {{"0", "1"}, "SetCheckBoxChecked", {}},
              {{"0"}, "IsCheckBoxChecked", {0}},
              {{"-1"}, "GetCheckBoxWidth", {0}},
              {{"0"}, "GetCheckBoxOverrideCGName", {}, ""}});
    ASSERT_NE(CheckBox(5), nullptr);
    // The size set above is read from the model because GetCheckBoxWidth answers with the
    // displayed size, which may come from a picture instead.
    EXPECT_EQ(CheckBox(5)->Model().width, 20);
    EXPECT_EQ(CheckBox(5)->Model().height, 24);
    EXPECT_FALSE(Engine().FindComponent(0));
}

TEST_F(PartsButtonFunctions, TheDisplayedCheckBoxSizeComesFromItsCGElseItsModel) {
    // Number 5 starts with the default 16 by 16 and takes 20 by 12 from the picture "cb". Number 6
    // has a size of its own, 30 by 40, so falling back to the model can't be mistaken for falling
    // back to the default. Its override then gives 20 although the base name still has no picture.
    RunCalls({{{"5"}, "GetCheckBoxWidth", {16}},
              {{"5"}, "GetCheckBoxHeight", {16}},
              {{"5", "\"cb\""}, "SetCheckBoxCGName", {}},
              {{"5"}, "GetCheckBoxWidth", {20}},
              {{"5"}, "GetCheckBoxHeight", {12}},
              // A CG name without a picture: the model's size.
              {{"6", "30", "40"}, "SetCheckBoxSize", {}},
              {{"6", "\"none\""}, "SetCheckBoxCGName", {}},
              {{"6"}, "GetCheckBoxWidth", {30}},
              {{"6"}, "GetCheckBoxHeight", {40}},
              // The override names the picture in place of the base name.
              {{"6", "\"cb\""}, "SetCheckBoxOverrideCGName", {}},
              {{"6"}, "GetCheckBoxWidth", {20}}});
}

TEST_F(PartsButtonFunctions, TheButtonTextPropertyIsClampedAndReadBackThroughTenReferences) {
    CheckPropertyRoundTrip("SetButtonTextProperty", "GetButtonTextProperty");
}

TEST_F(PartsButtonFunctions, TheCheckBoxTextPropertyIsClampedAndReadBackThroughTenReferences) {
    CheckPropertyRoundTrip("SetCheckBoxTextProperty", "GetCheckBoxTextProperty");
}

TEST_F(PartsButtonFunctions, AGetterWithAnyOtherReferenceWritesNothingAndMakesNothing) {
    // Declared with an int reference where the float reference belongs.
    std::string library = WithFloatGlobals();
    // Both declarations are changed in the same library text, so one script can try both getters.
    for (const std::string name : {"GetButtonTextProperty", "GetCheckBoxTextProperty"}) {
        const std::string declared = name + "(int number, ref int font_type, ref int font_size, ref int r, ref int g, "
                                            "ref int b, ref float bold_weight, ref int edge_r, ref int edge_g, ref int "
                                            "edge_b, ref float edge_weight)";
        // Guards the replacement below: if the declaration were worded differently, find would
        // give npos and replace would throw instead of naming the text that was not found.
        ASSERT_NE(library.find(declared), std::string::npos) << declared;
        std::string changed = declared;
        // rfind picks the last "ref float", nine characters long, so only the edge weight becomes
        // an int reference. The bold weight before it keeps its proper kind.
        changed.replace(changed.rfind("ref float"), 9, "ref int");
        library.replace(library.find(declared), declared.size(), changed);
    }
    std::vector<std::string> refs = kButtonPropertyRefs;
    // The last reference has to be an int global to match the changed declaration. Slot 7 is used
    // twice by this, which does no harm as nothing may be written.
    refs.back() = "&7";
    RunCalls({{ButtonArgs({"5"}, refs), "GetButtonTextProperty", {}},
              {ButtonArgs({"6"}, refs), "GetCheckBoxTextProperty", {}}},
             library);
    // Nine of the ten references are of the right kind, and their slots still have to be 0: the
    // getter checks all of them before it writes the first.
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(vmtest::GlobalSlot(vm, i), 0) << i;
    // The refusal also comes before the component is made, unlike a getter with good references,
    // which makes one for an unused number.
    EXPECT_FALSE(Engine().FindComponent(5));
    EXPECT_FALSE(Engine().FindComponent(6));
}

TEST_F(PartsButtonFunctions, ASetterGivenTheHeldValuesLeavesTheChangedFlag) {
    const std::vector<std::string> property = {"2", "30", "-5", "300", "128", "1.5", "400", "-9", "12", "2.5"};
    // The rows before the frame set values and raise the flags. Those after it repeat what is
    // held: -5 and 300 clamp to the held 0 and 255, so the comparison has to follow the clamping;
    // 261 leaves the default text position 5; button mode 0 and the colour 200, 200, 200 are
    // defaults that no earlier row touched.
    RunCalls({{ButtonArgs({"5"}, property), "SetButtonTextProperty", {}},
              {ButtonArgs({"6"}, property), "SetCheckBoxTextProperty", {}},
              {{"7", "100", "20"}, "SetButtonSize", {}},
              {kButtonFrameArgs, kButtonFrame, {}},
              // The clamped values are the held ones.
              {ButtonArgs({"5"}, property), "SetButtonTextProperty", {}},
              {{"5", "\"\""}, "SetButtonCGName", {}},
              {{"5", "261"}, "SetButtonTextPosition", {}},
              {ButtonArgs({"6"}, property), "SetCheckBoxTextProperty", {}},
              {{"6", "0"}, "SetCheckBoxButtonMode", {}},
              {{"7", "100", "20"}, "SetButtonSize", {}},
              {{"7", "200", "200", "200"}, "SetButtonColor", {}}});
    for (const int32_t number : {5, 7}) {
        ASSERT_NE(Button(number), nullptr);
        EXPECT_FALSE(Button(number)->Model().changed) << number;
    }
    ASSERT_NE(CheckBox(6), nullptr);
    EXPECT_FALSE(CheckBox(6)->Model().changed);
}

TEST_F(PartsButtonFunctions, CheckingGoesToTheFollowerBeforeTheOwner) {
    // Fetched before any script runs so that the observers can be attached first. The pointer
    // holds for the whole test only because the rows use number 3 as a check box; a button row
    // would replace the view.
    auto* box = dynamic_cast<partsengine::CGUICheckBoxView*>(Engine().GetCheckBoxViewByNumber(3));
    ASSERT_NE(box, nullptr);
    constexpr int32_t kChangedFlg = 23;
    // Who heard each ChangedFlg, with the value and the box's state then.
    std::vector<std::string> heard;
    partstest::CNotingObserver follower;
    partstest::CNotingObserver owner;
    const auto note = [&](const char* who, partstest::CNotingObserver& observer) {
        // An observer notes every event, so others are passed over here. This relies on the code
        // being noted before onEvent is called.
        if (observer.codes.back() != kChangedFlg) return;
        // An entry such as "follower on /on" gives the value carried by the event and then the
        // state of the box at that moment. The two agreeing shows that the model is changed before
        // anyone is told.
        heard.push_back(std::string(who) + (observer.lastVariables.at(0).BoolValue ? " on" : " off") +
                        (box->Model().checked ? " /on" : " /off"));
    };
    follower.onEvent = [&] { note("follower", follower); };
    owner.onEvent = [&] { note("owner", owner); };
    box->AddChangedFlgObserver(&follower);
    Engine().FindComponent(3)->AddObserver(&owner);
    // Four rows set the checked value, but only two are heard. The first meets a disabled box and
    // changes nothing, the third repeats the held value. With two listeners that leaves four
    // entries, follower first each time.
    RunCalls({{{"3", "0"}, "SetCheckBoxEnabled", {}},
              {{"3", "1"}, "SetCheckBoxChecked", {}},
              {{"3"}, "IsCheckBoxChecked", {0}},
              {{"3", "1"}, "SetCheckBoxEnabled", {}},
              {{"3", "1"}, "SetCheckBoxChecked", {}},
              {{"3"}, "IsCheckBoxChecked", {1}},
              // The value held raises nothing.
              {{"3", "1"}, "SetCheckBoxChecked", {}},
              {{"3", "0"}, "SetCheckBoxChecked", {}},
              {{"3"}, "IsCheckBoxChecked", {0}}});
    EXPECT_EQ(heard, (std::vector<std::string>{"follower on /on", "owner on /on", "follower off /off",
                                               "owner off /off"}));
    // Both observers are locals, while the component and its view live on until the fixture is
    // torn down. They have to be detached before they go out of scope.
    Engine().FindComponent(3)->RemoveObserver(&owner);
    box->RemoveChangedFlgObserver(&follower);
}

TEST_F(PartsButtonFunctions, ARowOfTheOtherKindReplacesTheView) {
    // Alpha 33 belongs to the component and outlives the change of view, while the colour 200 and
    // the width 16 are defaults of fresh views. The change back to a check box is made by a
    // getter, so reading with a function of the other kind is enough to lose the old view's
    // values.
    RunCalls({{{"5", "1"}, "SetCheckBoxChecked", {}},
              {{"5", "33"}, "SetComponentAlpha", {}},
              {{"5"}, "IsCheckBoxChecked", {1}},
              // A button row: a fresh button; the component's own model stays.
              {{"5", "50", "10"}, "SetButtonSize", {}},
              {{"5"}, "GetComponentAlpha", {33}},
              {{"5"}, "GetButtonColorR", {200}},
              // Back to a check box: a fresh one, unchecked.
              {{"5"}, "IsCheckBoxChecked", {0}},
              {{"5"}, "GetCheckBoxWidth", {16}}});
    EXPECT_NE(CheckBox(5), nullptr);
}

TEST_F(PartsButtonFunctions, BothKindsComeBackFromASavedGUIState) {
    RunCalls({{{"5", "120", "40"}, "SetButtonSize", {}},
              {{"5", "10", "20", "30"}, "SetButtonColor", {}},
              {{"5", "\"Go\""}, "SetButtonText", {}},
              {{"5", "\"okf\""}, "SetButtonFlatName", {}},
              {{"5", "1", "22", "1", "2", "3", "0.5", "4", "5", "6", "1.0"}, "SetButtonTextProperty", {}},
              {{"6", "1"}, "SetCheckBoxChecked", {}},
              {{"6", "1"}, "SetCheckBoxButtonMode", {}},
              {{"6", "\"x\""}, "SetCheckBoxOverrideCheckCGName", {}},
              {{"6", "\"Sound\""}, "SetCheckBoxText", {}},
              {{"6", "7"}, "SetCheckBoxTextPosition", {}}});
    ASSERT_NE(Button(5), nullptr);
    ASSERT_NE(CheckBox(6), nullptr);
    // Taken as text before the components go, since the views themselves won't outlive the removal
    // below.
    const std::string button = Dump(*Button(5));
    const std::string checkBox = Dump(*CheckBox(6));
    // Row 861 saves into the array global 8, row 0 then removes each component, and row 863 loads
    // from the same array.
    ASSERT_TRUE(BoolOf(CallRow(861, {"@8", "1"})));
    for (const char* number : {"5", "6"}) static_cast<void>(CallRow(0, {number}));
    // Proves the button is really gone, so the one found after loading was made from the saved
    // state and is not a survivor.
    ASSERT_EQ(Engine().FindComponent(5), nullptr);
    ASSERT_TRUE(BoolOf(CallRow(863, {"@8"})));
    ASSERT_NE(Button(5), nullptr);
    ASSERT_NE(CheckBox(6), nullptr);
    EXPECT_EQ(Dump(*Button(5)), button);
    EXPECT_EQ(Dump(*CheckBox(6)), checkBox);
    // Checked on its own so that the test doesn't depend on the dump listing this field.
    EXPECT_TRUE(CheckBox(6)->Model().checked);
}

}  // namespace
}  // namespace partsscripttest
