/*
 * Produces two fixed call lists as data and runs nothing itself. The build list sets up each
 * control in turn and links children to their containers; the played list is meant to run after
 * it, on the same component numbers. Arguments are kept as literal text, so the way each one is
 * spelled decides its type: digits for an int, a point for a float, quotes for a string.
 */
#include "tools/parts/whole_menu_calls.h"

namespace partstools {
namespace {

// For ints only; floats are spelled out by hand below so that they keep their point.
std::string Number(int32_t n) { return std::to_string(n); }
// Adds the quotes without escaping, so the text must hold no quote or backslash of its own.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::vector<SMenuCall> WholeMenuBuildCalls() {
    using N = SWholeMenuNumbers;
    std::vector<SMenuCall> calls = {
        // The panel behind everything.
        {"SetPanelSize", {Number(N::kPanel), "640", "480"}},
        {"SetPanelColor", {Number(N::kPanel), "40", "60", "90", "255"}},
        {"SetComponentPos", {Number(N::kPanel), "0.0", "0.0"}},
        // The layout box stacks its buttons in a column, 5 pixels apart.
        {"SetLayoutBoxType", {Number(N::kLayoutBox), "1"}},
        {"SetLayoutBoxPadding", {Number(N::kLayoutBox), "5", "0", "0", "0"}},
        {"SetComponentPos", {Number(N::kLayoutBox), "20.0", "20.0"}},
    };
    const char* const captions[3] = {"Start", "Options", "Quit"};
    // The buttons get no position of their own, since the layout box they are added to stacks
    // them. User ids are the index plus one: "Start" 1, "Options" 2, "Quit" 3.
    for (int32_t i = 0; i < 3; ++i) {
        const std::string button = Number(N::kButtons[i]);
        calls.push_back({"SetButtonSize", {button, "100", "24"}});
        calls.push_back({"SetButtonText", {button, Quoted(captions[i])}});
        calls.push_back({"SetComponentUserId", {button, Number(i + 1), "0"}});
        calls.push_back({"AddComponentChild", {Number(N::kLayoutBox), button}});
    }
    const char* const choices[2] = {"Sound", "Music"};
    // The check boxes are placed by hand, 25 pixels apart, below the button column. The first
    // starts checked and the second not, which the played calls turn round.
    for (int32_t i = 0; i < 2; ++i) {
        const std::string box = Number(N::kCheckBoxes[i]);
        calls.push_back({"SetCheckBoxSize", {box, "16", "16"}});
        calls.push_back({"SetCheckBoxText", {box, Quoted(choices[i])}});
        calls.push_back({"SetCheckBoxChecked", {box, i == 0 ? "1" : "0"}});
        calls.push_back({"SetComponentPos", {box, "20.0", i == 0 ? "120.0" : "145.0"}});
        calls.push_back({"AddRadioButtonBoxMember", {Number(N::kRadioBox), box}});
    }
    const std::string list = Number(N::kListBox);
    calls.push_back({"SetListBoxSize", {list, "200", "150"}});
    calls.push_back({"SetComponentPos", {list, "160.0", "20.0"}});
    // The captions count from 0, "item 0" to "item 19", so a caption's number is also its row
    // index.
    for (int32_t i = 0; i < N::kListItems; ++i) calls.push_back({"AddListBoxItem", {list, Quoted("item " + Number(i))}});
    const std::string text = Number(N::kTextBox);
    calls.push_back({"SetTextBoxSize", {text, "200", "24"}});
    calls.push_back({"SetComponentPos", {text, "160.0", "190.0"}});
    const std::string spin = Number(N::kSpinBox);
    calls.push_back({"SetSpinBoxSize", {spin, "120", "24"}});
    calls.push_back({"SetSpinBoxMinValue", {spin, "0.0"}});
    calls.push_back({"SetSpinBoxMaxValue", {spin, "10.0"}});
    calls.push_back({"SetSpinBoxDecimalDigits", {spin, "2"}});
    // One step is 0.25, so the 2.5 set next becomes the 2.75 of the played calls; two decimal
    // digits are enough to show it.
    calls.push_back({"SetSpinBoxIncrement", {spin, "0.25"}});
    calls.push_back({"SetSpinBoxValue", {spin, "2.5"}});
    calls.push_back({"SetComponentPos", {spin, "160.0", "230.0"}});
    const std::string slider = Number(N::kSlider);
    calls.push_back({"SetVSliderBarSize", {slider, "16", "160"}});
    calls.push_back({"SetVSliderBarTotal", {slider, "100"}});
    calls.push_back({"SetVSliderBarDisplay", {slider, "20"}});
    calls.push_back({"SetComponentPos", {slider, "380.0", "20.0"}});
    const std::string group = Number(N::kFormGroup);
    const std::string form = Number(N::kForm);
    calls.push_back({"SetFormSize", {form, "200", "140"}});
    calls.push_back({"SetFormTitle", {form, Quoted("Settings")}});
    calls.push_back({"SetComponentPos", {form, "420.0", "20.0"}});
    calls.push_back({"AddComponentChild", {group, form}});
    // The group's table and column are added before the form is put in them, and both indices
    // given with the form are 0, the first of each.
    calls.push_back({"AddFormGroupTable", {group}});
    calls.push_back({"AddFormGroupColumn", {group, "0"}});
    calls.push_back({"AddFormGroupForm", {group, "0", "0", form}});
    const std::string user = Number(N::kUserComponent);
    calls.push_back({"SetUserComponentName", {user, Quoted("settings")}});
    calls.push_back({"SetUserComponentData", {user, Quoted("volume"), Quoted("7")}});
    return calls;
}

// These calls state results rather than input events, and they rely on the build calls: row 3
// needs the list filled. Both check boxes are set explicitly, the old choice to 0 before the new
// one to 1.
std::vector<SMenuCall> WholeMenuPlayedCalls() {
    using N = SWholeMenuNumbers;
    const std::string list = Number(N::kListBox);
    return {
        {"SelectListBoxItem", {list, "3"}},
        {"SetListBoxScrollPos", {list, "3"}},
        {"SetTextBoxText", {Number(N::kTextBox), Quoted("abc")}},
        {"SetSpinBoxValue", {Number(N::kSpinBox), "2.75"}},
        {"SetVSliderBarRate", {Number(N::kSlider), "0.5"}},
        {"SetCheckBoxChecked", {Number(N::kCheckBoxes[0]), "0"}},
        {"SetCheckBoxChecked", {Number(N::kCheckBoxes[1]), "1"}},
    };
}

}  // namespace partstools
