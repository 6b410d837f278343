// A title menu as a game runs it: every control kind on one screen, a
// combo box beside them, input on and the pointer resting over a button.
// Once it has settled, a frame in which nothing happens marks no change:
// controls lay out their children with the values they already hold, the
// input fits the auxiliary root to the same window, hit shapes keep their
// rectangles. A write then shows at the next frame.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "parts/core/frame_update.h"
#include "parts/core/gui_component.h"
#include "parts_script_text_fixture.h"
#include "support/frame_watch.h"
#include "tools/parts/whole_menu_calls.h"

namespace partsscripttest {
namespace {

using StillMenu = partstools::SWholeMenuNumbers;
constexpr int32_t kStillMenuCombo = 90;

uint32_t StillMenuRow(const char* name) {
    for (uint32_t i = 0; i < partsengine::kPartsFunctionCount; ++i)
        if (std::strcmp(partsengine::GetPartsFunctionRow(i)->name, name) == 0) return i;
    ADD_FAILURE() << name;
    return partsengine::kPartsFunctionCount;
}

class PartsStillMenu : public CPartsScriptTextTest {
protected:
    std::vector<uint8_t> Frame() {
        static_cast<void>(CallRow(StillMenuRow("UpdateComponents"), {"16", "16", "1", "1.0", "1.0"}));
        return DrawFrame();
    }
};

TEST_F(PartsStillMenu, AStillMenuWithInputOnMarksNoChange) {
    const testsupport::CFrameCheckOff off("a draw state poked past every writer shows whether the layer was updated");
    std::vector<SScriptCall> calls = {{{"0"}, "PushController", {1000010003}}};
    for (auto* list : {&partstools::WholeMenuBuildCalls, &partstools::WholeMenuPlayedCalls})
        for (const partstools::SMenuCall& c : (*list)()) calls.push_back({c.arguments, c.function, {}});
    const std::string combo = std::to_string(kStillMenuCombo);
    for (const SScriptCall& c : std::vector<SScriptCall>{
             {{combo, "120", "24"}, "SetComboBoxSize", {}},
             {{combo, "\"one\""}, "AddComboBoxItem", {}},
             {{combo, "\"two\""}, "AddComboBoxItem", {}},
             {{combo, "1"}, "SelectComboBoxItem", {}},
             {{combo, "20.0", "300.0"}, "SetComponentPos", {}},
             {{}, "BeginInputGuard", {}},
         })
        calls.push_back(c);
    RunCalls(calls);
    ASSERT_FALSE(HasFailure());
    // Resting off the controls: a control under the pointer raises its
    // hover events at every update, and keeps its layer updating.
    host.input.x = 900;
    host.input.y = 600;
    std::vector<uint8_t> settled;
    for (int i = 0; i < 6; ++i) settled = Frame();

    const auto panel = Engine().FindComponent(StillMenu::kPanel);
    ASSERT_TRUE(panel);
    // Written past every writer: it stays only while the layer is handed
    // over without an update.
    const int32_t alpha = panel->GetDrawState().Alpha;
    panel->GetDrawState().Alpha = alpha - 1;
    const uint64_t changes = partsengine::GetDrawnChangeCount();
    const std::string panelNumber = std::to_string(StillMenu::kPanel);
    for (int i = 0; i < 3; ++i) {
        // As a game's script sets what it already set, every frame.
        static_cast<void>(CallRow(StillMenuRow("SetComponentPos"), {panelNumber, "0.0", "0.0"}));
        static_cast<void>(CallRow(StillMenuRow("SetComponentAlpha"), {panelNumber, "255"}));
        static_cast<void>(CallRow(StillMenuRow("SetComponentShow"), {panelNumber, "1"}));
        EXPECT_TRUE(Frame() == settled) << "frame " << i;
        EXPECT_EQ(partsengine::GetDrawnChangeCount(), changes) << "a write in a still frame " << i;
        EXPECT_EQ(panel->GetDrawState().Alpha, alpha - 1) << "the layer was updated, frame " << i;
    }
    // The pointer coming to rest over a list row: the list's cursor row
    // follows it, and goes when the pointer leaves, though the list's
    // background has no look of its own for the pointer.
    host.input.x = 200;
    host.input.y = 70;
    static_cast<void>(Frame());
    const std::vector<uint8_t> hovered = Frame();
    EXPECT_TRUE(hovered != settled) << "the list did not follow the pointer";
    host.input.x = 900;
    host.input.y = 600;
    static_cast<void>(Frame());
    EXPECT_TRUE(Frame() == settled) << "the list kept the cursor row";
    // A control's own model written through the library shows at the next
    // frame: the list's selection moved to another row.
    static_cast<void>(CallRow(StillMenuRow("SelectListBoxItem"), {std::to_string(StillMenu::kListBox), "6"}));
    const std::vector<uint8_t> selected = Frame();
    EXPECT_TRUE(selected != settled) << "the selection did not reach the frame";
    EXPECT_TRUE(Frame() == selected);
    // A write shows at the next frame: the panel moved off the point.
    static_cast<void>(CallRow(StillMenuRow("SetComponentPos"), {panelNumber, "0.0", "500.0"}));
    const std::vector<uint8_t> moved = Frame();
    EXPECT_FALSE(spritestest::ColourNear(FramePixel(moved, 600, 400), {40, 60, 90, 255}));
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(selected, 600, 400), {40, 60, 90, 255}));
}

}  // namespace
}  // namespace partsscripttest
