// A whole menu as the PartsEngine calls a game makes to build it, one screen
// holding every control kind: a panel background, three buttons without art
// ("Start", "Options", "Quit", user ids 1 to 3) stacked by a layout box, a
// radio button box of two check boxes, a list box of 20 items, a single-line
// text box, a spin box (0 to 10, two decimals), a vertical slider, a form
// with a title inside a form group and a user component holding a key and a
// value; then what playing it leaves (a selection, a scrolled list, typed
// text, a stepped spin box, a moved slider). Tests run the calls as an
// assembled script, benchmarks through the library's dispatcher.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace partstools {

// One call: the function's name and its arguments, each an int ("5"), a
// float (with a point: "1.5") or a string literal in double quotes.
struct SMenuCall {
    const char* function;
    std::vector<std::string> arguments;
};

// The components' numbers.
struct SWholeMenuNumbers {
    static constexpr int32_t kPanel = 1;
    static constexpr int32_t kLayoutBox = 10;
    static constexpr int32_t kButtons[3] = {11, 12, 13};
    static constexpr int32_t kRadioBox = 20;
    static constexpr int32_t kCheckBoxes[2] = {21, 22};
    static constexpr int32_t kListBox = 30;
    static constexpr int32_t kTextBox = 40;
    static constexpr int32_t kSpinBox = 50;
    static constexpr int32_t kSlider = 60;
    static constexpr int32_t kFormGroup = 70;
    static constexpr int32_t kForm = 71;
    static constexpr int32_t kUserComponent = 80;
    static constexpr int32_t kListItems = 20;
};

// Builds the menu on the current controller (a game pushes one first).
std::vector<SMenuCall> WholeMenuBuildCalls();
// What a short play of it leaves behind: list row 3 selected and the list
// scrolled by 3, "abc" in the text box, the spin box one step up, the
// slider at half its range, the second check box chosen.
std::vector<SMenuCall> WholeMenuPlayedCalls();

}  // namespace partstools
