// The panel and user component functions from assembled scripts: the
// panel's size and colour as given, gradation bands floored at 0 with a
// repeated negative band changing again, the user component's name and
// data, a view of another kind replaced, numbers below 1, the form and
// form group rows reaching their kinds, and both models through a saved
// and loaded GUI state.
#include <string>
#include <vector>

#include "parts/controls/control_views.h"
#include "parts/controls/panel_view.h"
#include "parts/controls/user_component_view.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_model.h"
#include "parts_script_fixture.h"

namespace partsscripttest {
namespace {

// Adds the control views to the base fixture, which registers the parts view alone. The tests
// drive the engine in two ways: RunCalls runs a script through the machine, and CallRow calls one
// row by its index. Both act on the same engine, so what a script set up is still there for the
// rows called after it.
class PartsPanelFunctions : public CPartsScriptTest {
protected:
    void SetUp() override {
        CPartsScriptTest::SetUp();
        // A failed ASSERT in the base set-up only leaves that function, so it has to be asked for
        // here before going on.
        if (HasFatalFailure()) return;
        partsengine::RegisterControlViews();
    }
    // Null when the number has no component or when its view is of another kind. The pointer is
    // borrowed from the component, so look it up again after any call that may replace the view or
    // remove the component.
    partsengine::CGUIPanelView* Panel(int32_t number) {
        const auto component = Engine().FindComponent(number);
        return component ? dynamic_cast<partsengine::CGUIPanelView*>(component->GetView()) : nullptr;
    }
    partsengine::CGUIUserComponentView* User(int32_t number) {
        const auto component = Engine().FindComponent(number);
        return component ? dynamic_cast<partsengine::CGUIUserComponentView*>(component->GetView()) : nullptr;
    }
    static std::string Dump(partsengine::CGUIView& view) {
        std::string out;
        // EXPECT does not stop the helper: a failed dump marks the test failed and still returns
        // whatever text was written.
        EXPECT_TRUE(view.DumpModel("", out, partsengine::SDumpContext{}));
        return out;
    }
};

TEST_F(PartsPanelFunctions, SizeColourAndNumbersBelowOne) {
    // Setters leave nothing on the stack, getters one value each, and the whole stack is compared
    // once main has ended. The colours 300 and -1 come back as given, with no clamping to 0..255.
    RunCalls({{{"1", "300", "120"}, "SetPanelSize", {}},
              {{"1", "300", "-1", "7", "128"}, "SetPanelColor", {}},
              {{"1"}, "GetPanelColorR", {300}},
              {{"1"}, "GetPanelColorG", {-1}},
              {{"1"}, "GetPanelColorB", {7}},
              {{"1"}, "GetPanelColorA", {128}},
              {{"0"}, "GetPanelColorA", {0}},
              {{"0"}, "GetPanelAlphaGradationTop", {0}},
              {{"0", "5", "5"}, "SetPanelSize", {}}});
    ASSERT_NE(Panel(1), nullptr);
    EXPECT_EQ(Panel(1)->Model().width, 300);
    EXPECT_EQ(Panel(1)->Model().height, 120);
    // Neither the getters nor the setter called with number 0 may have made a component.
    EXPECT_EQ(Engine().FindComponent(0), nullptr);
}

TEST_F(PartsPanelFunctions, GradationBandsAreFlooredAndARepeatedNegativeBandChangesAgain) {
    RunCalls({{{"1", "4"}, "SetPanelAlphaGradationTop", {}},
              {{"1", "6"}, "SetPanelAlphaGradationBottom", {}},
              {{"1", "0"}, "SetPanelAlphaGradationLeft", {}},
              {{"1", "9"}, "SetPanelAlphaGradationRight", {}},
              {{"1"}, "GetPanelAlphaGradationTop", {4}},
              {{"1"}, "GetPanelAlphaGradationBottom", {6}},
              {{"1"}, "GetPanelAlphaGradationLeft", {0}},
              {{"1"}, "GetPanelAlphaGradationRight", {9}}});
    // Index of each setter and getter, the band, what is stored, whether
    // the flag is set.
    const struct {
        uint32_t setter, getter;
        const char* band;
        int32_t stored;
        bool changes;
    } cases[] = {{639, 643, "-5", 0, true}, {639, 643, "-5", 0, true}, {639, 643, "0", 0, false},
                 {640, 644, "6", 6, false}, {641, 645, "-1", 0, true},
                 {642, 646, "12", 12, true}};
    // The flag follows the band as passed, not as stored. Top starts at 4: the first -5 stores 0
    // and sets the flag, the second -5 finds 0 and sets it again, while a plain 0 matches and
    // leaves it clear.
    for (const auto& c : cases) {
        // Cleared before each case, since the script's setters and the earlier cases may have left
        // it set. The getter runs before the flag is checked, so it must not set the flag either.
        Panel(1)->Model().changed = false;
        static_cast<void>(CallRow(c.setter, {"1", c.band}));
        EXPECT_EQ(CallRow(c.getter, {"1"}).payload, c.stored) << c.setter << " " << c.band;
        EXPECT_EQ(Panel(1)->Model().changed, c.changes) << c.setter << " " << c.band;
    }
}

TEST_F(PartsPanelFunctions, UserComponentNameAndData) {
    RunCalls({{{"2", "\"menu\""}, "SetUserComponentName", {}},
              {{"2"}, "GetUserComponentName", {}, "menu"},
              {{"2", "\"never\""}, "GetUserComponentData", {}, ""},
              {{"2", "\"key\"", "\"one\""}, "SetUserComponentData", {}},
              {{"2", "\"key\"", "\"two\""}, "SetUserComponentData", {}},
              {{"2", "\"other\"", "\"x\""}, "SetUserComponentData", {}},
              {{"2", "\"key\""}, "GetUserComponentData", {}, "two"},
              {{"2", "\"other\""}, "GetUserComponentData", {}, "x"},
              {{"0"}, "GetUserComponentName", {}, ""},
              {{"0", "\"key\""}, "GetUserComponentData", {}, ""}});
    ASSERT_NE(User(2), nullptr);
    // Three writes leave two entries, because the second write to "key" replaces its value.
    EXPECT_EQ(User(2)->Model().data.size(), 2u);
}

// One number takes calls of both kinds in turn, so the order of the rows matters: the last one
// asks for a user component, and that is the kind the checks find.
TEST_F(PartsPanelFunctions, AViewOfAnotherKindIsReplaced) {
    RunCalls({{{"3", "10", "10"}, "SetPanelSize", {}},
              {{"3", "\"u\""}, "SetUserComponentName", {}},
              {{"3"}, "GetPanelColorR", {220}},
              {{"3"}, "GetUserComponentName", {}, ""}});
    ASSERT_NE(User(3), nullptr);
    EXPECT_EQ(User(3)->GetViewType(), 17);
}

TEST_F(PartsPanelFunctions, FormAndFormGroupRowsServeTheirKinds) {
    // Number 0 gives the neutral result and makes nothing; the first row of
    // each kind makes a view of that kind.
    for (const uint32_t index : {647u, 683u, 684u, 692u}) {
        const vant3vm::SVMValue result = CallRow(index, {"0"});
        EXPECT_NE(result.type, vant3vm::kTypeInvalid) << index;
    }
    EXPECT_EQ(Engine().FindComponent(0), nullptr);
    EXPECT_EQ(CallRow(683, {"1"}).type, vant3vm::kTypeInt);
    EXPECT_EQ(Engine().FindComponent(1)->GetViewType(1), 15);
    EXPECT_EQ(CallRow(684, {"2"}).payload, 0);
    EXPECT_EQ(Engine().FindComponent(2)->GetViewType(1), 16);
}

TEST_F(PartsPanelFunctions, BothModelsComeBackFromASavedGUIState) {
    RunCalls({{{"1", "64", "32"}, "SetPanelSize", {}},
              {{"1", "10", "20", "30", "200"}, "SetPanelColor", {}},
              {{"1", "3"}, "SetPanelAlphaGradationLeft", {}},
              {{"1", "5"}, "SetPanelAlphaGradationBottom", {}},
              {{"2", "\"menu\""}, "SetUserComponentName", {}},
              {{"2", "\"key\"", "\"value\""}, "SetUserComponentData", {}},
              {{"2", "\"a\"", "\"b\""}, "SetUserComponentData", {}}});
    // Dumped to strings before the components go, as the views behind these pointers do not
    // outlast them.
    const std::string panel = Dump(*Panel(1));
    const std::string user = Dump(*User(2));
    // Guards the comparison below: two dumps that both left out the data would still be equal.
    ASSERT_NE(user.find("value"), std::string::npos) << user;
    // The state is saved into the int array global, which RunCalls keeps referenced past the end
    // of main.
    ASSERT_TRUE(BoolOf(CallRow(861, {"@8", "1"})));
    // Both components are removed first, so that the models found afterwards can only come from
    // the load.
    for (const char* number : {"1", "2"}) static_cast<void>(CallRow(0, {number}));
    ASSERT_EQ(Engine().FindComponent(1), nullptr);
    ASSERT_TRUE(BoolOf(CallRow(863, {"@8"})));
    ASSERT_NE(Panel(1), nullptr);
    ASSERT_NE(User(2), nullptr);
    EXPECT_EQ(Dump(*Panel(1)), panel);
    EXPECT_EQ(Dump(*User(2)), user);
    EXPECT_EQ(User(2)->Model().GetData("key"), "value");
}

}  // namespace
}  // namespace partsscripttest
