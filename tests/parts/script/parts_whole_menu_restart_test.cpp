// The restart path of a whole menu: an assembled script builds every control
// kind on one screen and plays it a little, the GUI state is saved
// compressed into a script array, the runtime restarts (the library's
// factory step and the engine's start run again, discarding everything),
// and the array loads into the fresh library: every value a script reads
// back and every component's dump equal those before the save, also after
// the next update, and the next frame drawn equals the one before the save.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "parts/core/gui_component.h"
#include "parts/core/gui_model.h"
#include "parts_script_text_fixture.h"
#include "tools/parts/whole_menu_calls.h"
#include "vm/heap/string_page.h"

namespace partsscripttest {
namespace {

using Menu = partstools::SWholeMenuNumbers;

const std::vector<std::string> kMenuFrameArgs = {"16", "16", "1", "1.0", "1.0"};

uint32_t MenuRow(const char* name) {
    for (uint32_t i = 0; i < partsengine::kPartsFunctionCount; ++i)
        if (std::strcmp(partsengine::GetPartsFunctionRow(i)->name, name) == 0) return i;
    ADD_FAILURE() << name;
    return partsengine::kPartsFunctionCount;
}

// What a script reads back after the load, one getter a row.
struct SReadBack {
    const char* function;
    std::vector<std::string> arguments;
};

std::vector<SReadBack> ReadBacks() {
    const auto n = [](int32_t number) { return std::to_string(number); };
    std::vector<SReadBack> rows = {
        {"GetControllerCount", {}},
        {"GetCurrentController", {}},
        {"GetPanelColorB", {n(Menu::kPanel)}},
        {"GetComponentWidth", {n(Menu::kLayoutBox), "1"}},
        {"GetComponentHeight", {n(Menu::kLayoutBox), "1"}},
        {"GetRadioButtonBoxMemberCount", {n(Menu::kRadioBox)}},
        {"GetRadioButtonBoxMember", {n(Menu::kRadioBox), "1"}},
        {"GetListBoxItemCount", {n(Menu::kListBox)}},
        {"GetListBoxItemText", {n(Menu::kListBox), "19"}},
        {"GetListBoxSelectedIndex", {n(Menu::kListBox)}},
        {"GetListBoxScrollPos", {n(Menu::kListBox)}},
        {"GetTextBoxText", {n(Menu::kTextBox)}},
        {"GetSpinBoxValue", {n(Menu::kSpinBox)}},
        {"GetSpinBoxMaxValue", {n(Menu::kSpinBox)}},
        {"GetSpinBoxDecimalDigits", {n(Menu::kSpinBox)}},
        {"GetVSliderBarPos", {n(Menu::kSlider)}},
        {"GetVSliderBarRate", {n(Menu::kSlider)}},
        {"GetFormTitle", {n(Menu::kForm)}},
        {"GetFormGroupForm", {n(Menu::kFormGroup), "0", "0", "0"}},
        {"GetUserComponentName", {n(Menu::kUserComponent)}},
        // The number pool: the next number it hands out.
        {"AllocateNumber", {}},
    };
    for (const int32_t button : Menu::kButtons) {
        rows.push_back({"GetButtonText", {n(button)}});
        rows.push_back({"GetComponentUserId", {n(button)}});
        rows.push_back({"GetComponentPosY", {n(button)}});
    }
    for (const int32_t box : Menu::kCheckBoxes) rows.push_back({"IsCheckBoxChecked", {n(box)}});
    return rows;
}

class PartsWholeMenuRestart : public CPartsScriptTextTest {
protected:
    // Each getter's answer as "kind:value".
    std::vector<std::string> Values() {
        std::vector<std::string> out;
        for (const SReadBack& r : ReadBacks()) {
            const vant3vm::SVMValue value = CallRow(MenuRow(r.function), r.arguments);
            std::string text = std::string(r.function) + " ";
            if (value.type == vant3vm::kTypeString) {
                const vant3vm::CStringPage* page = vm.Vm().GetPageTable().GetStringPage(value.page);
                text += std::string("s:") + (page && page->Get() ? page->Get() : "?");
            } else if (value.type == vant3vm::kTypeFloat) {
                text += "f:" + std::to_string(std::bit_cast<float>(value.payload));
            } else {
                text += std::to_string(value.type) + ":" + std::to_string(value.payload);
            }
            out.push_back(text);
        }
        return out;
    }
    // Every component of the menu, with its view's record.
    static std::vector<std::string> Dumps() {
        std::vector<int32_t> numbers = {Menu::kPanel,  Menu::kLayoutBox, Menu::kRadioBox,  Menu::kListBox,
                                        Menu::kTextBox, Menu::kSpinBox,  Menu::kSlider,    Menu::kFormGroup,
                                        Menu::kForm,   Menu::kUserComponent};
        numbers.insert(numbers.end(), std::begin(Menu::kButtons), std::end(Menu::kButtons));
        numbers.insert(numbers.end(), std::begin(Menu::kCheckBoxes), std::end(Menu::kCheckBoxes));
        // Links and parents name their components by number.
        partsengine::SDumpContext context;
        context.NumberToName = [](int32_t number) { return std::to_string(number); };
        std::vector<std::string> out;
        for (const int32_t number : numbers) {
            const auto component = Engine().FindComponent(number);
            std::string text = std::to_string(number) + ":";
            if (!component) {
                out.push_back(text + " missing");
                continue;
            }
            EXPECT_TRUE(component->DumpText("", text, context)) << number;
            out.push_back(text);
        }
        return out;
    }
    // One frame of the game's loop: the update, then the frame drawn.
    std::vector<uint8_t> Frame() {
        static_cast<void>(CallRow(MenuRow("UpdateComponents"), kMenuFrameArgs));
        return DrawFrame();
    }
};

TEST_F(PartsWholeMenuRestart, TheSavedMenuLoadsIntoTheLibraryMadeAnew) {
    std::vector<SScriptCall> calls = {{{"0"}, "PushController", {1000010003}}};
    for (auto* list : {&partstools::WholeMenuBuildCalls, &partstools::WholeMenuPlayedCalls})
        for (const partstools::SMenuCall& c : (*list)()) calls.push_back({c.arguments, c.function, {}});
    RunCalls(calls);
    ASSERT_FALSE(HasFailure());
    // Two numbers drawn from the pool, then frames as a game runs them.
    for (int i = 0; i < 2; ++i) static_cast<void>(CallRow(MenuRow("AllocateNumber"), {}));
    std::vector<uint8_t> before;
    for (int i = 0; i < 3; ++i) before = Frame();
    KeepFrame("whole_menu_before", before);
    // The panel shows where no control covers it.
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(before, 600, 400), {40, 60, 90, 255}));
    ASSERT_TRUE(BoolOf(CallRow(MenuRow("SaveGUIStateToArray"), {"@8", "1"})));
    const std::vector<std::string> values = Values();
    const std::vector<std::string> dumps = Dumps();

    // What was played is what the values hold, so that equal values after
    // the load mean it came back.
    const auto has = [&values](const std::string& line) {
        return std::find(values.begin(), values.end(), line) != values.end();
    };
    for (const char* line : {"GetListBoxSelectedIndex 10:3", "GetListBoxScrollPos 10:3", "GetTextBoxText s:abc",
                             "GetSpinBoxValue f:2.750000", "GetVSliderBarPos 10:40", "GetVSliderBarRate f:0.500000",
                             "GetFormTitle s:Settings", "GetListBoxItemText s:item 19", "GetButtonText s:Options",
                             "GetUserComponentName s:settings", "GetSpinBoxDecimalDigits 10:2",
                             "GetRadioButtonBoxMemberCount 10:2", "GetRadioButtonBoxMember 10:22"}) {
        EXPECT_TRUE(has(line)) << line << "\n" << ::testing::PrintToString(values);
    }
    // The check boxes come last: the radio choice moved to the second.
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values[values.size() - 2], "IsCheckBoxChecked 47:0");
    EXPECT_EQ(values.back(), "IsCheckBoxChecked 47:1");

    RestartEngine();
    ASSERT_EQ(Engine().FindComponent(Menu::kListBox), nullptr);
    ASSERT_NE(Dumps(), dumps);
    ASSERT_TRUE(BoolOf(CallRow(MenuRow("LoadGUIStateFromArray"), {"@8"})));
    EXPECT_EQ(Values(), values);
    EXPECT_EQ(Dumps(), dumps);
    const std::vector<uint8_t> after = Frame();
    KeepFrame("whole_menu_after", after);
    EXPECT_EQ(Dumps(), dumps);
    ASSERT_EQ(after.size(), before.size());
    size_t differing = 0;
    for (size_t i = 0; i < after.size(); ++i) differing += std::abs(int(after[i]) - int(before[i])) > 2;
    EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace partsscripttest
