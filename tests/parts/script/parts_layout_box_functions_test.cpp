// The layout box and radio button box functions from assembled scripts:
// type and alignment kept as low bytes, the wrap setter, the effective
// alignment of both flows, padding, the neutral values of numbers below 1,
// and the members of a radio button box (a button refused, a repeated
// member moved to the end, indexes outside the list), and both boxes kept
// through the GUI state array.
#include <string>
#include <vector>

#include "parts/controls/check_box_view.h"
#include "parts/controls/control_views.h"
#include "parts/controls/layout_box_view.h"
#include "parts/controls/radio_button_box_view.h"
#include "parts/core/gui_component.h"
#include "parts_script_fixture.h"

namespace partsscripttest {
namespace {

// Adds the control views to the script fixture, since the box functions under test work on views
// of those types.
class PartsLayoutBoxFunctions : public CPartsScriptTest {
protected:
    void SetUp() override {
        CPartsScriptTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before going on with a half-built fixture.
        if (HasFatalFailure()) return;
        partsengine::RegisterControlViews();
    }
};

TEST_F(PartsLayoutBoxFunctions, LayoutBoxRows) {
    const int32_t size200 = FloatWord(200.0f), size64 = FloatWord(64.5f);
    // Type and alignment keep the low byte: 257 is 256 + 1 and reads 1, -254 is -256 + 2 and reads
    // 2, 264 is 256 + 8 and reads 8. The wrap setter stores its size even when it turns wrapping
    // off, hence 64.5 after a 0. For number 3 the alignment 4 reads 1 while rows wrap and 4 again
    // once the type is 0, so the getter works the answer out on each read.
    RunCalls({{{"1"}, "GetLayoutBoxType", {1}},
              {{"1", "257"}, "SetLayoutBoxType", {}},
              {{"1"}, "GetLayoutBoxType", {1}},
              {{"1", "-254"}, "SetLayoutBoxType", {}},
              {{"1"}, "GetLayoutBoxType", {2}},
              {{"1", "1", "200.0"}, "SetLayoutBoxWrap", {}},
              {{"1"}, "IsLayoutBoxWrap", {1}},
              {{"1"}, "GetLayoutBoxWrapSize", {size200}},
              {{"1", "0", "64.5"}, "SetLayoutBoxWrap", {}},
              {{"1"}, "IsLayoutBoxWrap", {0}},
              {{"1"}, "GetLayoutBoxWrapSize", {size64}},
              {{"1", "1"}, "SetLayoutBoxWrapSizeIsRate", {}},
              {{"1"}, "IsLayoutBoxWrapSizeIsRate", {1}},
              {{"1", "3", "-4", "5", "6"}, "SetLayoutBoxPadding", {}},
              {{"1"}, "GetLayoutBoxPaddingTop", {3}},
              {{"1"}, "GetLayoutBoxPaddingBottom", {-4}},
              {{"1"}, "GetLayoutBoxPaddingLeft", {5}},
              {{"1"}, "GetLayoutBoxPaddingRight", {6}},
              // Columns: the middle row and, wrapping, the top and bottom
              // centres start at the top left.
              {{"2", "1"}, "SetLayoutBoxType", {}},
              {{"2", "5"}, "SetLayoutBoxAlignment", {}},
              {{"2"}, "GetLayoutBoxAlignment", {1}},
              {{"2", "264"}, "SetLayoutBoxAlignment", {}},
              {{"2"}, "GetLayoutBoxAlignment", {8}},
              {{"2", "1", "100.0"}, "SetLayoutBoxWrap", {}},
              {{"2"}, "GetLayoutBoxAlignment", {1}},
              // Rows: the left and right middles only when wrapping.
              {{"3", "2"}, "SetLayoutBoxType", {}},
              {{"3", "4"}, "SetLayoutBoxAlignment", {}},
              {{"3"}, "GetLayoutBoxAlignment", {4}},
              {{"3", "1", "100.0"}, "SetLayoutBoxWrap", {}},
              {{"3"}, "GetLayoutBoxAlignment", {1}},
              {{"3", "0"}, "SetLayoutBoxType", {}},
              {{"3"}, "GetLayoutBoxAlignment", {4}},
              // Numbers below 1.
              {{"0"}, "GetLayoutBoxAlignment", {1}},
              {{"-1"}, "GetLayoutBoxType", {0}},
              {{"0"}, "IsLayoutBoxWrap", {0}},
              {{"0", "4", "4", "4", "4"}, "SetLayoutBoxPadding", {}}});
    // The cast is unchecked and relies on the rows above having made number 2 a layout box.
    auto* view = static_cast<partsengine::CGUILayoutBoxView*>(Engine().FindComponent(2)->GetView());
    // The getter last answered 1 for this box, because wrapping columns do not use 8. The model
    // must still hold 8, or turning wrapping off could not bring the alignment back.
    EXPECT_EQ(view->Model().alignment, 8) << "stored as given, read as the layout uses it";
}

TEST_F(PartsLayoutBoxFunctions, RadioButtonBoxMembers) {
    // The first argument is the view type and the second the state. Type 1 can join a radio button
    // box; number 14 gets type 0, a button, to be refused.
    for (const int32_t n : {11, 12, 13}) Engine().GetComponent(n)->CreateView(1, 1);
    Engine().GetComponent(14)->CreateView(0, 1);
    // After 11 and 12 are added, the button, the box itself and 99, which has no component here,
    // leave the count at 2. Adding 11 again gives 12, 11, and the indexes 2 and -1 read 0. With 13
    // added and 12 removed the list is 11, 13. For number 0 nothing is stored and the count stays
    // 0.
    RunCalls({{{"10", "11"}, "AddRadioButtonBoxMember", {}},
              {{"10", "12"}, "AddRadioButtonBoxMember", {}},
              {{"10", "14"}, "AddRadioButtonBoxMember", {}},
              {{"10", "10"}, "AddRadioButtonBoxMember", {}},
              {{"10", "99"}, "AddRadioButtonBoxMember", {}},
              {{"10"}, "GetRadioButtonBoxMemberCount", {2}},
              {{"10", "14"}, "IsRadioButtonBoxMember", {0}},
              {{"10", "11"}, "AddRadioButtonBoxMember", {}},
              {{"10"}, "GetRadioButtonBoxMemberCount", {2}},
              {{"10", "0"}, "GetRadioButtonBoxMember", {12}},
              {{"10", "1"}, "GetRadioButtonBoxMember", {11}},
              {{"10", "2"}, "GetRadioButtonBoxMember", {0}},
              {{"10", "-1"}, "GetRadioButtonBoxMember", {0}},
              {{"10", "13"}, "AddRadioButtonBoxMember", {}},
              {{"10", "12"}, "RemoveRadioButtonBoxMember", {}},
              {{"10", "12"}, "IsRadioButtonBoxMember", {0}},
              {{"10", "13"}, "IsRadioButtonBoxMember", {1}},
              {{"10"}, "GetRadioButtonBoxMemberCount", {2}},
              {{"10"}, "ClearRadioButtonBoxMembers", {}},
              {{"10"}, "GetRadioButtonBoxMemberCount", {0}},
              {{"0", "11"}, "AddRadioButtonBoxMember", {}},
              {{"0"}, "GetRadioButtonBoxMemberCount", {0}},
              {{"0", "11"}, "IsRadioButtonBoxMember", {0}}});
    // A refused member must not be changed on the way, for example by being given a view of the
    // accepted type.
    EXPECT_EQ(Engine().FindComponent(14)->GetViewType(1), 0) << "the button stays a button";
}

TEST_F(PartsLayoutBoxFunctions, BothBoxesKeptThroughTheGUIState) {
    for (const int32_t n : {11, 12}) Engine().GetComponent(n)->CreateView(1, 1);
    // The members go in as 12, then 11, so that a restore which sorted them by number would be
    // noticed.
    RunCalls({{{"20", "2"}, "SetLayoutBoxType", {}},
              {{"20", "1", "150.0"}, "SetLayoutBoxWrap", {}},
              {{"20", "9"}, "SetLayoutBoxAlignment", {}},
              {{"20", "1", "2", "3", "4"}, "SetLayoutBoxPadding", {}},
              {{"30", "12"}, "AddRadioButtonBoxMember", {}},
              {{"30", "11"}, "AddRadioButtonBoxMember", {}}});
    // Row 861 writes the GUI state into the array and row 863 reads it back. Both are asserted, as
    // the checks that follow mean nothing if either fails.
    ASSERT_TRUE(BoolOf(CallRow(861, {"@8", "1"})));
    for (const char* number : {"20", "30"}) static_cast<void>(CallRow(0, {number}));
    // The components have to be gone before the restore; otherwise the getters could be answering
    // from the old ones.
    ASSERT_EQ(Engine().FindComponent(20), nullptr);
    ASSERT_TRUE(BoolOf(CallRow(863, {"@8"})));
    EXPECT_EQ(CallRow(480, {"20"}).payload, 2);
    EXPECT_TRUE(BoolOf(CallRow(482, {"20"})));
    EXPECT_EQ(CallRow(483, {"20"}).payload, FloatWord(150.0f));
    // Alignment 9 is read back as stored even though these rows wrap, because the row flow
    // replaces only the left and right middles.
    EXPECT_EQ(CallRow(487, {"20"}).payload, 9);
    // The last of the four padding values, so a restore that shifted or dropped one would show
    // here.
    EXPECT_EQ(CallRow(492, {"20"}).payload, 4);
    EXPECT_EQ(CallRow(497, {"30"}).payload, 2);
    // The members keep the order in which they were added.
    EXPECT_EQ(CallRow(498, {"30", "0"}).payload, 12);
    EXPECT_EQ(CallRow(498, {"30", "1"}).payload, 11);
}

}  // namespace
}  // namespace partsscripttest
