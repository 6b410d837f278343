// The spin box functions from assembled scripts: the value clamped into its
// limits and shown with its decimals, limits capped at the widest and
// clamping the value without showing it, colours stored as given, huge
// decimal counts formatted without harm, the text property through ten
// references (or not at all), select-all on the input box, a button
// replaced, numbers below 1, and the model through a saved and loaded GUI
// state.
#include <string>
#include <vector>

#include "parts/controls/button_view.h"
#include "parts/controls/control_views.h"
#include "parts/controls/spin_box_view.h"
#include "parts/controls/text_box_view.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_model.h"
#include "parts_script_fixture.h"

namespace partsscripttest {
namespace {

// Globals 9 and 10 after the int array global: the two weights.
std::string SpinFloatGlobals() {
    // The two floats come before the library declarations. The whole text goes to RunCalls as its
    // library argument, for scripts that pass references to floats.
    return "global float f0\nglobal float f1\n" + std::string(partsengine::PartsEngineDeclarations());
}

// The order follows the property's ten values: five ints, a float, three ints, a float. The floats
// sit in globals 9 and 10, so those numbers break the run of 0 to 7.
const std::vector<std::string> kSpinPropertyRefs = {"&0", "&1", "&2", "&3", "&4", "&9", "&5", "&6", "&7", "&10"};

// Puts the component number ahead of the shared reference list. The first vector is taken by value
// and extended, so the constant list stays as it is.
std::vector<std::string> SpinArgs(std::vector<std::string> first, const std::vector<std::string>& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// Checks spin boxes from both sides: scripts set and read the number, while the helpers reach the
// view and the text box inside it. The value and the shown text are separate state that can
// differ, so tests read Model().value or a getter for one and Shown for the other. RunCalls runs
// its rows in order as one script, and CallRow makes single calls by index in between, on the same
// engine. Control views are registered in SetUp, before a test makes a spin box.
class PartsSpinBoxFunctions : public CPartsScriptTest {
protected:
    void SetUp() override {
        CPartsScriptTest::SetUp();
        // An ASSERT that fails in the base SetUp does not stop this function by itself.
        if (HasFatalFailure()) return;
        partsengine::RegisterControlViews();
    }
    partsengine::CGUISpinBoxView* SpinBox(int32_t number) {
        // Gives null for a missing component and for one whose view is not a spin box.
        const auto component = Engine().FindComponent(number);
        return component ? dynamic_cast<partsengine::CGUISpinBoxView*>(component->GetView()) : nullptr;
    }
    partsengine::CGUITextBoxView& InputBox(int32_t number) {
        // Has no null check of its own: the spin box must exist and its inner view must be a text
        // box. While another view stands there, as in the select-all test, this must not be
        // called.
        return *dynamic_cast<partsengine::CGUITextBoxView*>(SpinBox(number)->TextBox().GetView());
    }
    // Reads the text held by the inner box, which is not formatted afresh from the value.
    std::string Shown(int32_t number) { return InputBox(number).Model().text; }
    // The payload holds the float's bits as an integer, so it is reinterpreted and not converted.
    static float FloatOf(const vant3vm::SVMValue& value) { return std::bit_cast<float>(value.payload); }
    static std::string Dump(partsengine::CGUIView& view) {
        std::string out;
        EXPECT_TRUE(view.DumpModel("", out, partsengine::SDumpContext{}));
        return out;
    }
};

// Clamping comes before formatting. With limits 0 and 10 and two decimals, 20.0 is stored as 10
// and shown as 10.00, and -3.0 is stored as 0 and shown as 0.00.
TEST_F(PartsSpinBoxFunctions, TheValueStaysInsideItsLimitsAndIsShownWithItsDecimals) {
    RunCalls({{{"1", "0.0"}, "SetSpinBoxMinValue", {}},
              {{"1", "10.0"}, "SetSpinBoxMaxValue", {}},
              {{"1", "2"}, "SetSpinBoxDecimalDigits", {}},
              {{"1"}, "GetSpinBoxDecimalDigits", {2}},
              {{"1", "5.5"}, "SetSpinBoxValue", {}},
              {{"1"}, "GetSpinBoxValue", {FloatWord(5.5f)}}});
    EXPECT_EQ(Shown(1), "5.50");
    // Later values straight through the dispatcher: the value, what is
    // stored, what the box shows.
    const struct {
        const char* value;
        float stored;
        const char* shown;
    } cases[] = {{"20.0", 10.0f, "10.00"}, {"-3.0", 0.0f, "0.00"}, {"7.25", 7.25f, "7.25"}};
    for (const auto& c : cases) {
        // Row 550 sets the value and row 551 reads it back.
        static_cast<void>(CallRow(550, {"1", c.value}));
        EXPECT_EQ(FloatOf(CallRow(551, {"1"})), c.stored) << c.value;
        EXPECT_EQ(Shown(1), c.shown) << c.value;
    }
    // The same value again shows it again: text typed into the box goes.
    InputBox(1).Model().SetText("junk");
    // The stored value is already 7.25, so a setter that returned early on an equal value would
    // leave the typed text standing.
    static_cast<void>(CallRow(550, {"1", "7.25"}));
    EXPECT_EQ(Shown(1), "7.25");
}

// Setting a limit moves the stored value but not the text, so after the maximum of 4 and the
// minimum of 6 the box still shows 7.00. Only the next set value writes the text.
TEST_F(PartsSpinBoxFunctions, LimitsAreCappedAndClampTheValueWithoutShowingIt) {
    RunCalls({{{"1", "2000000.0"}, "SetSpinBoxMaxValue", {}},
              {{"1"}, "GetSpinBoxMaxValue", {FloatWord(999999.0f)}},
              {{"1", "-2000000.0"}, "SetSpinBoxMinValue", {}},
              {{"1"}, "GetSpinBoxMinValue", {FloatWord(-999999.0f)}},
              {{"1", "2"}, "SetSpinBoxDecimalDigits", {}},
              {{"1", "7.0"}, "SetSpinBoxValue", {}},
              // A maximum under the value lowers it; the box still shows 7.
              {{"1", "4.0"}, "SetSpinBoxMaxValue", {}},
              {{"1"}, "GetSpinBoxMaxValue", {FloatWord(4.0f)}},
              {{"1"}, "GetSpinBoxValue", {FloatWord(4.0f)}},
              // Neither limit tests the other: a minimum above the maximum
              // is stored and the value rises to it.
              {{"1", "6.0"}, "SetSpinBoxMinValue", {}},
              {{"1"}, "GetSpinBoxMinValue", {FloatWord(6.0f)}},
              {{"1"}, "GetSpinBoxMaxValue", {FloatWord(4.0f)}},
              {{"1"}, "GetSpinBoxValue", {FloatWord(6.0f)}},
              // Default value and increment are stored unclamped.
              {{"1", "123.5"}, "SetSpinBoxDefaultValue", {}},
              {{"1"}, "GetSpinBoxDefaultValue", {FloatWord(123.5f)}},
              {{"1", "-0.25"}, "SetSpinBoxIncrement", {}},
              {{"1"}, "GetSpinBoxIncrement", {FloatWord(-0.25f)}}});
    EXPECT_EQ(Shown(1), "7.00");
    // With the minimum 6 above the maximum 4, the minimum wins: 5.0 ends as 6. Applying the
    // maximum last would give 4.
    static_cast<void>(CallRow(550, {"1", "5.0"}));
    EXPECT_EQ(Shown(1), "6.00");
}

// The components 300 and -1 lie outside 0 to 255 and still come back unchanged, unlike those of
// the text property, which are clamped.
TEST_F(PartsSpinBoxFunctions, ColoursAreStoredAsGiven) {
    const struct {
        const char* setter;
        const char* getters[3];
    } rows[] = {{"SetSpinBoxBackColor", {"GetSpinBoxBackColorR", "GetSpinBoxBackColorG", "GetSpinBoxBackColorB"}},
                {"SetSpinBoxReadOnlyBackColor",
                 {"GetSpinBoxReadOnlyBackColorR", "GetSpinBoxReadOnlyBackColorG", "GetSpinBoxReadOnlyBackColorB"}},
                {"SetSpinBoxFrameColor", {"GetSpinBoxFrameColorR", "GetSpinBoxFrameColorG", "GetSpinBoxFrameColorB"}},
                {"SetSpinBoxSelectionColor",
                 {"GetSpinBoxSelectionColorR", "GetSpinBoxSelectionColorG", "GetSpinBoxSelectionColorB"}}};
    std::vector<SScriptCall> calls;
    for (const auto& row : rows) {
        // Each colour adds one setter call and three getter calls, which expect 300, -1 and 0 in
        // turn.
        calls.push_back({{"1", "300", "-1", "0"}, row.setter, {}});
        for (int i = 0; i < 3; ++i) calls.push_back({{"1"}, row.getters[i], {std::vector<int32_t>{300, -1, 0}[size_t(i)]}});
    }
    RunCalls(calls);
    // The same colour again leaves the changed flag; another sets it.
    for (const uint32_t setter : {562u, 566u, 570u, 574u}) {
        SpinBox(1)->Model().changed = false;
        static_cast<void>(CallRow(setter, {"1", "300", "-1", "0"}));
        EXPECT_FALSE(SpinBox(1)->Model().changed) << setter;
        // Differs from the stored colour in the last component alone, which must be enough to set
        // the flag.
        static_cast<void>(CallRow(setter, {"1", "300", "-1", "1"}));
        EXPECT_TRUE(SpinBox(1)->Model().changed) << setter;
    }
}

// The getter returns the count as given, while the text is cut to a bounded length. Formatting a
// million decimals literally would give a string of that size.
TEST_F(PartsSpinBoxFunctions, HugeDecimalCountsAreKeptAndFormatWithoutHarm) {
    RunCalls({{{"1", "1000000"}, "SetSpinBoxDecimalDigits", {}},
              {{"1"}, "GetSpinBoxDecimalDigits", {1000000}},
              {{"1", "5.5"}, "SetSpinBoxValue", {}},
              {{"1"}, "GetSpinBoxValue", {FloatWord(5.5f)}},
              {{"2", "2000000"}, "SetSpinBoxDecimalDigits", {}},
              {{"2"}, "GetSpinBoxDecimalDigits", {2000000}},
              {{"2", "5.5"}, "SetSpinBoxValue", {}}});
    for (const int32_t number : {1, 2}) {
        const std::string shown = Shown(number);
        // A search backwards from position 0 can only match at the start, so this is a prefix
        // test.
        EXPECT_EQ(shown.rfind("5.50", 0), 0u) << shown;
        EXPECT_LT(shown.size(), 100u) << shown;
        // Position 3 is the first character after 5.5, and from there on only zeros may follow.
        EXPECT_EQ(shown.find_first_not_of('0', 3), std::string::npos) << shown;
    }
}

TEST_F(PartsSpinBoxFunctions, SizeFlagsNamesAndSpacing) {
    RunCalls({{{"1", "150", "28"}, "SetSpinBoxSize", {}},
              {{"1"}, "IsSpinBoxReadOnly", {0}},
              {{"1", "1"}, "SetSpinBoxReadOnly", {}},
              {{"1"}, "IsSpinBoxReadOnly", {1}},
              {{"1", "\"spin\""}, "SetSpinBoxCGName", {}},
              {{"1"}, "GetSpinBoxCGName", {}, "spin"},
              {{"1", "3"}, "SetSpinBoxCharSpace", {}},
              {{"1"}, "GetSpinBoxCharSpace", {3}},
              // Numbers below 1: neutral values, nothing made.
              {{"0"}, "GetSpinBoxValue", {FloatWord(0.0f)}},
              {{"-2"}, "GetSpinBoxCGName", {}, ""},
              {{"0"}, "IsSpinBoxReadOnly", {0}},
              {{"0", "5.0"}, "SetSpinBoxValue", {}}});
    // The view is checked before its model is read, since the lookup may give null.
    ASSERT_NE(SpinBox(1), nullptr);
    EXPECT_EQ(SpinBox(1)->Model().width, 150);
    EXPECT_EQ(SpinBox(1)->Model().height, 28);
    EXPECT_EQ(Engine().FindComponent(0), nullptr);
}

// Values outside 0 to 255 are brought to the nearer end: -5 and -9 become 0, 300 and 400 become
// 255. The two floats pass unchanged.
TEST_F(PartsSpinBoxFunctions, TheTextPropertyIsClampedAndReadBackThroughTenReferencesOrNotAtAll) {
    RunCalls({{{"5", "2", "30", "-5", "300", "128", "1.5", "400", "-9", "12", "2.5"}, "SetSpinBoxTextProperty", {}},
              {SpinArgs({"5"}, kSpinPropertyRefs), "GetSpinBoxTextProperty", {}}},
             SpinFloatGlobals());
    // Listed by global number 0 to 7. The float between the fifth and sixth int is left out here
    // and checked in globals 9 and 10.
    const std::vector<int32_t> ints = {2, 30, 0, 255, 128, 255, 0, 12};
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(vmtest::GlobalSlot(vm, i), ints[size_t(i)]) << i;
    EXPECT_EQ(vmtest::GlobalSlot(vm, 9), FloatWord(1.5f));
    EXPECT_EQ(vmtest::GlobalSlot(vm, 10), FloatWord(2.5f));
}

// Changes the getter's declaration so that its tenth parameter is an int reference, then calls it
// for a number that has no component. The call must neither make a spin box nor write through the
// references.
TEST_F(PartsSpinBoxFunctions, ThePropertyGetterWithoutTenReferencesMakesNothing) {
    std::string library = SpinFloatGlobals();
    const std::string declared = "GetSpinBoxTextProperty(int number";
    // The search includes the opening bracket and first parameter, so it finds the declaration of
    // this very function.
    const size_t at = library.find(declared);
    ASSERT_NE(at, std::string::npos);
    const size_t end = library.find('\n', at);
    std::string line = library.substr(at, end - at);
    // Searching from the end picks the last float reference and leaves the earlier one. The 9 is
    // the length of the text being replaced.
    line.replace(line.rfind("ref float"), 9, "ref int");
    library.replace(at, end - at, line);
    std::vector<std::string> refs = kSpinPropertyRefs;
    // The last argument must match the altered declaration, so an int global takes the place of
    // the float one.
    refs.back() = "&3";
    RunCalls({{SpinArgs({"5"}, refs), "GetSpinBoxTextProperty", {}}}, library);
    EXPECT_EQ(Engine().FindComponent(5), nullptr);
    EXPECT_EQ(vmtest::GlobalSlot(vm, 1), 0);
}

// A full selection has the caret at the end and the anchor at 0: all of 3.50 lies before the caret
// and nothing after it.
TEST_F(PartsSpinBoxFunctions, SelectAllSelectsTheWholeTextOfATextBox) {
    RunCalls({{{"1", "2"}, "SetSpinBoxDecimalDigits", {}},
              {{"1", "3.5"}, "SetSpinBoxValue", {}},
              {{"1"}, "SelectAllSpinBoxText", {}}});
    ASSERT_NE(SpinBox(1), nullptr);
    const partsengine::CTextEditor& editor = InputBox(1).Editor();
    EXPECT_EQ(editor.before, "3.50");
    EXPECT_EQ(editor.after, "");
    EXPECT_EQ(editor.anchor, 0);
    // Something replaced the input box's view: it becomes a text box again,
    // which shows the value from the next value set on.
    SpinBox(1)->TextBox().CreateView(0, 1);
    // Makes sure the text box really is gone, or the next check would prove nothing.
    ASSERT_EQ(dynamic_cast<partsengine::CGUITextBoxView*>(SpinBox(1)->TextBox().GetView()), nullptr);
    // Row 582 is select-all. Called while the inner view is of another kind, it puts a text box
    // back.
    static_cast<void>(CallRow(582, {"1"}));
    ASSERT_NE(dynamic_cast<partsengine::CGUITextBoxView*>(SpinBox(1)->TextBox().GetView()), nullptr);
    static_cast<void>(CallRow(550, {"1", "3.75"}));
    static_cast<void>(CallRow(582, {"1"}));
    EXPECT_EQ(InputBox(1).Editor().before, "3.75");
    EXPECT_EQ(InputBox(1).Editor().anchor, 0);
}

// The spin box starts from its own defaults, shown by the maximum of 999999, and takes width 80
// instead of the button's 120.
TEST_F(PartsSpinBoxFunctions, AButtonIsReplacedByASpinBox) {
    RunCalls({{{"5", "120", "40"}, "SetButtonSize", {}},
              {{"5", "80", "24"}, "SetSpinBoxSize", {}},
              {{"5"}, "GetSpinBoxMaxValue", {FloatWord(999999.0f)}}});
    ASSERT_NE(SpinBox(5), nullptr);
    EXPECT_EQ(SpinBox(5)->GetViewType(), 11);
    EXPECT_EQ(SpinBox(5)->Model().width, 80);
}

TEST_F(PartsSpinBoxFunctions, TheModelComesBackFromASavedGUIState) {
    RunCalls({{{"1", "160", "26"}, "SetSpinBoxSize", {}},
              {{"1", "-5.0"}, "SetSpinBoxMinValue", {}},
              {{"1", "50.0"}, "SetSpinBoxMaxValue", {}},
              {{"1", "0.5"}, "SetSpinBoxIncrement", {}},
              {{"1", "1"}, "SetSpinBoxDecimalDigits", {}},
              {{"1", "12.5"}, "SetSpinBoxValue", {}},
              {{"1", "2.0"}, "SetSpinBoxDefaultValue", {}},
              {{"1", "1"}, "SetSpinBoxReadOnly", {}},
              {{"1", "10", "20", "30"}, "SetSpinBoxFrameColor", {}},
              {{"1", "\"spin\""}, "SetSpinBoxCGName", {}},
              {{"1", "2"}, "SetSpinBoxCharSpace", {}}});
    // The dump is taken before the delete, which ends the view it reads from.
    const std::string before = Dump(*SpinBox(1));
    ASSERT_NE(before.find("spin"), std::string::npos) << before;
    ASSERT_TRUE(BoolOf(CallRow(861, {"@8", "1"})));
    // With the component deleted, the spin box found later can only come from the saved state.
    static_cast<void>(CallRow(0, {"1"}));
    ASSERT_EQ(Engine().FindComponent(1), nullptr);
    ASSERT_TRUE(BoolOf(CallRow(863, {"@8"})));
    ASSERT_NE(SpinBox(1), nullptr);
    // Comparing whole dumps covers each field the dump writes, without naming them one by one
    // here.
    EXPECT_EQ(Dump(*SpinBox(1)), before);
    EXPECT_EQ(SpinBox(1)->Model().value, 12.5f);
}

}  // namespace
}  // namespace partsscripttest
