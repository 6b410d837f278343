// The slider bar functions from assembled scripts: sizes by orientation,
// position and rate by position and by rate, an empty range, a smaller
// total moving the position, size links followed and falling back, the
// names as stored, a horizontal function replacing a vertical slider,
// numbers below 1, and both orientations through a saved and loaded GUI
// state.
#include <limits>
#include <string>
#include <vector>

#include "parts/controls/control_views.h"
#include "parts/controls/slider_bar_view.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_model.h"
#include "parts_script_fixture.h"

namespace partsscripttest {
namespace {

// Drives slider bars by number through assembled script calls, then looks at the C++ view behind
// each number to check what a script cannot see. RunCalls takes rows of arguments, function name
// and expected result, run in order, so a row depends on what earlier rows stored. CallRow and the
// dispatcher reach a function by its index instead. Slider finds the view for a number, and Dump
// turns it into text so that two states can be compared whole. The views must be registered before
// the first slider call, which SetUp sees to.
class PartsSliderFunctions : public CPartsScriptTest {
protected:
    void SetUp() override {
        CPartsScriptTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure is
        // tested here before going on.
        if (HasFatalFailure()) return;
        partsengine::RegisterControlViews();
    }
    partsengine::CGUISliderBarView* Slider(int32_t number) {
        // Null covers both a missing component and a view of another kind, so tests can assert on
        // it. The pointer is raw: look it up again after a call that deletes the component or
        // replaces its view.
        const auto component = Engine().FindComponent(number);
        return component ? dynamic_cast<partsengine::CGUISliderBarView*>(component->GetView()) : nullptr;
    }
    static std::string Dump(partsengine::CGUIView& view) {
        std::string out;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(view.DumpModel("", out, partsengine::SDumpContext{}));
        return out;
    }
};

// The position runs from 0 to total minus display, and the rate is position over that range. With
// 100 and 20 the range is 80, so position 50 gives 0.625, 500 stops at 80, and rate 0.5 gives 40.
// With the total cut to 50 the range is 30, and a position of 80 falls to 30.
TEST_F(PartsSliderFunctions, PositionAndRateCases) {
    // Float results are compared as integer words, so the expected rates are fractions a float
    // holds exactly.
    const int32_t one = FloatWord(1.0f), zero = FloatWord(0.0f);
    RunCalls({{{"1", "100"}, "SetVSliderBarTotal", {}},
              {{"1", "20"}, "SetVSliderBarDisplay", {}},
              {{"1", "50"}, "SetVSliderBarPos", {}},
              {{"1"}, "GetVSliderBarPos", {50}},
              {{"1"}, "GetVSliderBarRate", {FloatWord(0.625f)}},
              {{"1", "500"}, "SetVSliderBarPos", {}},
              {{"1"}, "GetVSliderBarPos", {80}},
              {{"1"}, "GetVSliderBarRate", {one}},
              {{"1", "-7"}, "SetVSliderBarPos", {}},
              {{"1"}, "GetVSliderBarPos", {0}},
              {{"1"}, "GetVSliderBarRate", {zero}},
              {{"1", "0.5"}, "SetVSliderBarRate", {}},
              {{"1"}, "GetVSliderBarPos", {40}},
              {{"1"}, "GetVSliderBarRate", {FloatWord(0.5f)}},
              {{"1", "3.0"}, "SetVSliderBarRate", {}},
              {{"1"}, "GetVSliderBarPos", {80}},
              {{"1"}, "GetVSliderBarRate", {one}},
              {{"1", "-0.5"}, "SetVSliderBarRate", {}},
              {{"1"}, "GetVSliderBarPos", {0}},
              {{"1"}, "GetVSliderBarRate", {zero}},
              // A smaller total moves the position to the end of the new
              // range.
              {{"1", "80"}, "SetVSliderBarPos", {}},
              {{"1", "50"}, "SetVSliderBarTotal", {}},
              {{"1"}, "GetVSliderBarPos", {30}},
              {{"1"}, "GetVSliderBarRate", {one}},
              {{"1"}, "GetVSliderBarTotal", {50}},
              // Range 0: any position is 0 and the rate 1.0.
              {{"2", "10"}, "SetHSliderBarTotal", {}},
              {{"2", "20"}, "SetHSliderBarDisplay", {}},
              {{"2", "5"}, "SetHSliderBarPos", {}},
              {{"2"}, "GetHSliderBarPos", {0}},
              {{"2"}, "GetHSliderBarRate", {one}},
              {{"2", "0.3"}, "SetHSliderBarRate", {}},
              {{"2"}, "GetHSliderBarPos", {0}},
              {{"2"}, "GetHSliderBarDisplay", {20}},
              // Numbers below 1: neutral values, nothing made.
              {{"0"}, "GetVSliderBarPos", {0}},
              {{"0"}, "GetHSliderBarRate", {zero}},
              {{"-3"}, "GetVSliderBarCGName", {}, ""},
              {{"0", "5"}, "SetVSliderBarPos", {}}});
    // The last row was a setter on number 0, and not even that made a component.
    EXPECT_EQ(Engine().FindComponent(0), nullptr);
}

// NaN compares false with everything, so a clamp made of plain comparisons can let it through.
// Here it must land on the end of the range: 100 minus 20 is 80, at rate 1.0.
TEST_F(PartsSliderFunctions, ANaNRateCountsAsTheEnd) {
    RunCalls({{{"1", "100"}, "SetVSliderBarTotal", {}}, {{"1", "20"}, "SetVSliderBarDisplay", {}}});
    ASSERT_NE(Slider(1), nullptr);
    vant3vm::SVMValue ignored;
    vant3vm::SHLLArg number, rate;
    number.type = vant3vm::CObjType(vant3vm::kTypeInt);
    number.payload = 1;
    rate.type = vant3vm::CObjType(vant3vm::kTypeFloat);
    rate.payload = FloatWord(std::numeric_limits<float>::quiet_NaN());
    // The arguments are built by hand so that the exact NaN bits reach the function. The array has
    // 16 places, and those after the first two stay null.
    vant3vm::SHLLArg* args[16] = {&number, &rate};
    partsengine::PartsEngineDispatch(&ignored, 587, args);
    EXPECT_EQ(Slider(1)->Model().position, 80);
    EXPECT_EQ(Slider(1)->Model().rate, 1.0f);
}

// The vertical setter takes width then height and the horizontal one the same, but length is
// measured along the bar. So 20 by 300 and 300 by 20 both give length 300 and width 20.
TEST_F(PartsSliderFunctions, SizesByOrientationAndTheChangedFlag) {
    RunCalls({{{"1", "20", "300"}, "SetVSliderBarSize", {}}, {{"2", "300", "20"}, "SetHSliderBarSize", {}}});
    for (const int32_t number : {1, 2}) {
        ASSERT_NE(Slider(number), nullptr);
        EXPECT_EQ(Slider(number)->Model().length, 300) << number;
        EXPECT_EQ(Slider(number)->Model().width, 20) << number;
    }
    EXPECT_EQ(Slider(1)->GetViewType(), 12);
    EXPECT_EQ(Slider(2)->GetViewType(), 13);
    // Equal values leave the flag; a differing one sets it.
    const struct {
        uint32_t index;
        std::vector<std::string> arguments;
        bool changes;
    } cases[] = {{583, {"1", "20", "300"}, false}, {583, {"1", "21", "300"}, true},
                 {584, {"1", "100"}, false},       {584, {"1", "90"}, true},
                 {586, {"1", "0"}, false},         {586, {"1", "9"}, true},
                 {604, {"1", "0"}, false},         {604, {"1", "4"}, true}};
    for (const auto& c : cases) {
        // Cleared before each call, since an earlier case may have left it set.
        Slider(1)->Model().changed = false;
        static_cast<void>(CallRow(c.index, c.arguments));
        EXPECT_EQ(Slider(1)->Model().changed, c.changes) << c.index << " " << c.arguments[1];
    }
}

// A linked size is read when asked for, not copied: the link to 3 gives 100 while 3 is missing and
// 120 once it exists. The slider's own value stays underneath, so removing the link or deleting
// the target brings back 100 for the total and 1 for the display.
TEST_F(PartsSliderFunctions, NamesAndSizeLinks) {
    RunCalls({{{"1", "\"sl\""}, "SetVSliderBarCGName", {}},
              {{"1"}, "GetVSliderBarCGName", {}, "sl"},
              // Only a base name: the override getters answer what is stored.
              {{"1"}, "GetVSliderBarBarCGName", {}, ""},
              {{"1", "\"bar\""}, "SetVSliderBarBarCGName", {}},
              {{"1"}, "GetVSliderBarBarCGName", {}, "bar"},
              {{"1", "\"back\""}, "SetVSliderBarBackgroundCGName", {}},
              {{"1"}, "GetVSliderBarBackgroundCGName", {}, "back"},
              {{"1", "\"flat\""}, "SetVSliderBarFlatName", {}},
              {{"1"}, "GetVSliderBarFlatName", {}, "flat"},
              {{"1", "\"fbar\""}, "SetVSliderBarBarFlatName", {}},
              {{"1"}, "GetVSliderBarBarFlatName", {}, "fbar"},
              {{"1", "\"fback\""}, "SetVSliderBarBackgroundFlatName", {}},
              {{"1"}, "GetVSliderBarBackgroundFlatName", {}, "fback"},
              {{"2", "\"h\""}, "SetHSliderBarCGName", {}},
              {{"2"}, "GetHSliderBarCGName", {}, "h"},
              {{"2", "\"hb\""}, "SetHSliderBarBackgroundFlatName", {}},
              {{"2"}, "GetHSliderBarBackgroundFlatName", {}, "hb"},
              // A link to a missing component, then to one 120 pixels high
              // (a vertical slider's length), then removed again.
              {{"1", "3"}, "SetVSliderBarTotalLink", {}},
              {{"1"}, "GetVSliderBarTotal", {100}},
              {{"3", "24", "120"}, "SetVSliderBarSize", {}},
              {{"1"}, "GetVSliderBarTotal", {120}},
              {{"1"}, "GetVSliderBarTotalLink", {3}},
              {{"1", "0"}, "SetVSliderBarTotalLink", {}},
              {{"1"}, "GetVSliderBarTotal", {100}},
              // A horizontal slider follows the width.
              {{"2", "3"}, "SetHSliderBarDisplayLink", {}},
              {{"2"}, "GetHSliderBarDisplay", {24}},
              {{"2"}, "GetHSliderBarDisplayLink", {3}},
              {{"3"}, "DeleteComponent", {}},
              {{"2"}, "GetHSliderBarDisplay", {1}}});
}

// Replacing keeps nothing of the old slider: the name and the display are those of a new one. A
// getter replaces too, so the last row reads 100, neither the 300 nor the 50 set before.
TEST_F(PartsSliderFunctions, AHorizontalFunctionReplacesAVerticalSlider) {
    RunCalls({{{"4", "300"}, "SetVSliderBarTotal", {}},
              {{"4", "\"v\""}, "SetVSliderBarCGName", {}},
              {{"4", "50"}, "SetHSliderBarTotal", {}},
              {{"4"}, "GetHSliderBarCGName", {}, ""},
              {{"4"}, "GetHSliderBarDisplay", {1}},
              // And back: the vertical one starts anew too.
              {{"4"}, "GetVSliderBarTotal", {100}}});
    ASSERT_NE(Slider(4), nullptr);
    EXPECT_EQ(Slider(4)->GetViewType(), 12);
}

// Total link 5 names a component that is never made, so the slider works with its own total of
// 120. Position 33 then lies inside the range of 100 left by a display of 20.
TEST_F(PartsSliderFunctions, BothOrientationsComeBackFromASavedGUIState) {
    RunCalls({{{"1", "20", "200"}, "SetVSliderBarSize", {}},
              {{"1", "120"}, "SetVSliderBarTotal", {}},
              {{"1", "20"}, "SetVSliderBarDisplay", {}},
              {{"1", "33"}, "SetVSliderBarPos", {}},
              {{"1", "\"sl\""}, "SetVSliderBarCGName", {}},
              {{"1", "\"fbar\""}, "SetVSliderBarBarFlatName", {}},
              {{"1", "5"}, "SetVSliderBarTotalLink", {}},
              {{"2", "300", "16"}, "SetHSliderBarSize", {}},
              {{"2", "0.25"}, "SetHSliderBarRate", {}},
              {{"2", "\"back\""}, "SetHSliderBarBackgroundCGName", {}}});
    const std::string vertical = Dump(*Slider(1));
    const std::string horizontal = Dump(*Slider(2));
    // Guards the comparison below, which two empty dumps would also pass.
    ASSERT_NE(vertical.find("120"), std::string::npos) << vertical;
    ASSERT_TRUE(BoolOf(CallRow(861, {"@8", "1"})));
    // Row 0 deletes a component. Both go before the load, so whatever is found afterwards came
    // from the saved state.
    for (const char* number : {"1", "2"}) static_cast<void>(CallRow(0, {number}));
    ASSERT_EQ(Engine().FindComponent(1), nullptr);
    ASSERT_TRUE(BoolOf(CallRow(863, {"@8"})));
    // The sliders are new objects after the load, so they are looked up again.
    ASSERT_NE(Slider(1), nullptr);
    ASSERT_NE(Slider(2), nullptr);
    EXPECT_EQ(Dump(*Slider(1)), vertical);
    EXPECT_EQ(Dump(*Slider(2)), horizontal);
    EXPECT_EQ(Slider(1)->GetViewType(), 12);
    EXPECT_EQ(Slider(2)->GetViewType(), 13);
    EXPECT_EQ(Slider(1)->Model().position, 33);
    // The rate is checked for itself because one rebuilt from a whole position could miss: 25 of
    // 99 is about 0.2525, not 0.25.
    EXPECT_EQ(Slider(2)->Model().rate, 0.25f);
}

}  // namespace
}  // namespace partsscripttest
