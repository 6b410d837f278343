// The scroll bar functions from assembled scripts: sizes by orientation,
// position and rate by position and by rate, a total that clamps the
// position, size links followed and falling back, override getters as
// stored, the click step, a horizontal function replacing a vertical
// scroll bar, and both orientations through a saved and loaded GUI state.
#include <string>

#include "parts/controls/control_views.h"
#include "parts/controls/scrollbar_view.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_model.h"
#include "parts_script_fixture.h"

namespace partsscripttest {
namespace {

class PartsScrollbarFunctions : public CPartsScriptTest {
protected:
    void SetUp() override {
        CPartsScriptTest::SetUp();
        if (HasFatalFailure()) return;
        partsengine::RegisterControlViews();
    }
    partsengine::CGUIScrollbarView& View(int32_t number) {
        return *static_cast<partsengine::CGUIScrollbarView*>(Engine().FindComponent(number)->GetView());
    }
};

TEST_F(PartsScrollbarFunctions, PositionAndRateCases) {
    const int32_t one = FloatWord(1.0f), half = FloatWord(0.5f), zero = FloatWord(0.0f);
    RunCalls({{{"1", "100"}, "SetVScrollbarTotal", {}},
              {{"1", "10"}, "SetVScrollbarDisplay", {}},
              {{"1", "95"}, "SetVScrollbarScrollPos", {}},
              {{"1"}, "GetVScrollbarScrollPos", {90}},
              {{"1"}, "GetVScrollbarScrollRate", {one}},
              {{"1", "-5"}, "SetVScrollbarScrollPos", {}},
              {{"1"}, "GetVScrollbarScrollPos", {0}},
              {{"1"}, "GetVScrollbarScrollRate", {zero}},
              {{"1", "45"}, "SetVScrollbarScrollPos", {}},
              {{"1"}, "GetVScrollbarScrollRate", {half}},
              {{"1", "0.5"}, "SetVScrollbarScrollRate", {}},
              {{"1"}, "GetVScrollbarScrollPos", {45}},
              {{"1", "2.0"}, "SetVScrollbarScrollRate", {}},
              {{"1"}, "GetVScrollbarScrollPos", {90}},
              {{"1"}, "GetVScrollbarScrollRate", {one}},
              // A smaller total clamps the position at once.
              {{"1", "50"}, "SetVScrollbarTotal", {}},
              {{"1"}, "GetVScrollbarScrollPos", {40}},
              // Nothing to scroll: position 0, rate 1.0.
              {{"2", "10"}, "SetHScrollbarTotal", {}},
              {{"2", "10"}, "SetHScrollbarDisplay", {}},
              {{"2", "5"}, "SetHScrollbarScrollPos", {}},
              {{"2"}, "GetHScrollbarScrollPos", {0}},
              {{"2"}, "GetHScrollbarScrollRate", {one}},
              // Numbers below 1: neutral values, nothing made.
              {{"0"}, "GetVScrollbarScrollPos", {0}},
              {{"-3"}, "GetHScrollbarCGName", {}, ""}});
}

TEST_F(PartsScrollbarFunctions, SizesNamesStepAndLinks) {
    RunCalls({{{"1", "24", "300"}, "SetVScrollbarSize", {}},
              {{"2", "300", "24"}, "SetHScrollbarSize", {}},
              {{"1", "30"}, "SetVScrollbarPrevButtonSize", {}},
              {{"1"}, "GetVScrollbarPrevButtonSize", {30}},
              {{"1"}, "GetVScrollbarNextButtonSize", {24}},
              {{"1", "7"}, "SetVScrollbarClickMove", {}},
              {{"1"}, "GetVScrollbarClickMove", {7}},
              // Only a base name: the override getters answer what is stored.
              {{"1", "\"bar\""}, "SetVScrollbarCGName", {}},
              {{"1"}, "GetVScrollbarCGName", {}, "bar"},
              {{"1"}, "GetVScrollbarPrevButtonCGName", {}, ""},
              {{"1", "\"up\""}, "SetVScrollbarPrevButtonFlatName", {}},
              {{"1"}, "GetVScrollbarPrevButtonFlatName", {}, "up"},
              // A link to a missing component, then to a scroll bar whose
              // height is its length, then to the deleted one.
              {{"1", "3"}, "SetVScrollbarTotalLink", {}},
              {{"1"}, "GetVScrollbarTotal", {100}},
              {{"3", "24", "77"}, "SetVScrollbarSize", {}},
              {{"1"}, "GetVScrollbarTotal", {77}},
              {{"1"}, "GetVScrollbarTotalLink", {3}},
              {{"3"}, "DeleteComponent", {}},
              {{"1"}, "GetVScrollbarTotal", {100}},
              {{"1"}, "GetVScrollbarDisplay", {1}},
              // A horizontal function on a vertical scroll bar replaces it.
              {{"4", "300"}, "SetVScrollbarTotal", {}},
              {{"4", "50"}, "SetHScrollbarTotal", {}},
              {{"4"}, "GetHScrollbarDisplay", {1}},
              {{"4"}, "GetHScrollbarPrevButtonSize", {24}}});
    EXPECT_EQ(View(1).Model().width, 24);
    EXPECT_EQ(View(1).Model().length, 300);
    EXPECT_EQ(View(2).Model().width, 24);
    EXPECT_EQ(View(2).Model().length, 300);
    EXPECT_EQ(View(4).GetViewType(), 3);
    EXPECT_EQ(View(4).Model().total, 50);
}

TEST_F(PartsScrollbarFunctions, BothOrientationsComeBackFromASavedGUIState) {
    RunCalls({{{"1", "20", "200"}, "SetVScrollbarSize", {}},
              {{"1", "120"}, "SetVScrollbarTotal", {}},
              {{"1", "20"}, "SetVScrollbarDisplay", {}},
              {{"1", "33"}, "SetVScrollbarScrollPos", {}},
              {{"1", "4"}, "SetVScrollbarClickMove", {}},
              {{"1", "\"bar\""}, "SetVScrollbarCGName", {}},
              {{"1", "\"up\""}, "SetVScrollbarPrevButtonFlatName", {}},
              {{"1", "5"}, "SetVScrollbarTotalLink", {}},
              {{"2", "300", "16"}, "SetHScrollbarSize", {}},
              {{"2", "0.25"}, "SetHScrollbarScrollRate", {}},
              {{"2", "10"}, "SetHScrollbarNextButtonSize", {}}});
    std::string vertical, horizontal;
    ASSERT_TRUE(View(1).DumpModel("", vertical, partsengine::SDumpContext{}));
    ASSERT_TRUE(View(2).DumpModel("", horizontal, partsengine::SDumpContext{}));
    ASSERT_NE(vertical.find("120"), std::string::npos) << vertical;
    ASSERT_TRUE(BoolOf(CallRow(861, {"@8", "1"})));
    for (const char* number : {"1", "2"}) static_cast<void>(CallRow(0, {number}));
    ASSERT_EQ(Engine().FindComponent(1), nullptr);
    ASSERT_TRUE(BoolOf(CallRow(863, {"@8"})));
    std::string verticalAfter, horizontalAfter;
    ASSERT_TRUE(View(1).DumpModel("", verticalAfter, partsengine::SDumpContext{}));
    ASSERT_TRUE(View(2).DumpModel("", horizontalAfter, partsengine::SDumpContext{}));
    EXPECT_EQ(verticalAfter, vertical);
    EXPECT_EQ(horizontalAfter, horizontal);
    EXPECT_EQ(View(1).GetViewType(), 2);
    EXPECT_EQ(View(2).GetViewType(), 3);
    EXPECT_EQ(View(1).Model().position, 33);
}

}  // namespace
}  // namespace partsscripttest
