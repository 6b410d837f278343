// The list box functions from assembled scripts: the edge cases of sizes,
// row heights, item operations and selection as one table, Selected raised
// on every select, the cursor index of numbers below 1, the combo box's
// edge cases with its inner list kept in step, list and combo boxes kept
// through the GUI state array, and frames of both.
#include <string>
#include <vector>

#include "parts/construction/construction_cache.h"
#include "parts/controls/combo_box_view.h"
#include "parts/controls/control_views.h"
#include "parts/controls/list_box_view.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_component.h"
#include "parts_script_fixture.h"

namespace partsscripttest {
namespace {

using spritestest::ColourNear;
using spritestest::FrameRgba;

// Tests for list boxes and for combo boxes, which carry a list box of their own that must follow
// each change to their items.
class PartsListBoxFunctions : public CPartsScriptTest {
protected:
    void SetUp() override {
        CPartsScriptTest::SetUp();
        if (HasFatalFailure()) return;
        partsengine::RegisterControlViews();
    }
    // The cast is unchecked, so the number must already hold a list box, made by an earlier script
    // row. The view is looked up on each call and stays right after a component is removed and
    // restored.
    partsengine::CGUIListBoxView& View(int32_t number) {
        return *static_cast<partsengine::CGUIListBoxView*>(Engine().FindComponent(number)->GetView());
    }
    // The items "a", "b", "c" on the number, "b" selected.
    static std::vector<SScriptCall> ABC(const char* number) {
        // The final select also queues a Selected message, so a test that reads messages has to
        // clear the queue after using these rows.
        return {{{number, "\"a\""}, "AddListBoxItem", {}},
                {{number, "\"b\""}, "AddListBoxItem", {}},
                {{number, "\"c\""}, "AddListBoxItem", {}},
                {{number, "1"}, "SelectListBoxItem", {}}};
    }
};

TEST_F(PartsListBoxFunctions, EdgeCases) {
    // A width of -1 refuses the whole size call, so the height of 100 is dropped with it. Row
    // heights below 1 become 1, while character spacing may be negative.
    std::vector<SScriptCall> calls = {
        {{"1", "-1", "100"}, "SetListBoxSize", {}},
        {{"1", "0"}, "SetListBoxRowHeight", {}},
        {{"1"}, "GetListBoxRowHeight", {1}},
        {{"1", "-5"}, "SetListBoxRowHeight", {}},
        {{"1"}, "GetListBoxRowHeight", {1}},
        {{"1", "20"}, "SetListBoxRowHeight", {}},
        {{"1"}, "GetListBoxRowHeight", {20}},
        {{"1", "4", "3"}, "SetListBoxMargin", {}},
        {{"1"}, "GetListBoxMarginX", {4}},
        {{"1"}, "GetListBoxMarginY", {3}},
        {{"1", "\"red\""}, "SetListBoxCGName", {}},
        {{"1"}, "GetListBoxCGName", {}, "red"},
        {{"1", "-2"}, "SetListBoxCharSpace", {}},
        {{"1"}, "GetListBoxCharSpace", {-2}},
        {{"1", "2", "20", "300", "-5", "10", "1.5", "1", "2", "3", "2.5"}, "SetListBoxTextProperty", {}},
    };
    // All cases are gathered into one script that runs once at the end. Each case has a number of
    // its own, so none sees another's items or selection.
    const auto add = [&calls](std::vector<SScriptCall> more) { calls.insert(calls.end(), more.begin(), more.end()); };
    // Inserting past the end appends; before 0 goes first; texts outside
    // the list read empty and are not set.
    add(ABC("2"));
    // From a, b, c the insert at 10 gives a, b, c, d and the one at -3 gives z, a, b, c, d. Index
    // 5 is then one past the end, and index 4 is the d that becomes D.
    add({{{"2", "10", "\"d\""}, "InsertListBoxItem", {}},
         {{"2", "-3", "\"z\""}, "InsertListBoxItem", {}},
         {{"2"}, "GetListBoxItemCount", {5}},
         {{"2", "0"}, "GetListBoxItemText", {}, "z"},
         {{"2", "4"}, "GetListBoxItemText", {}, "d"},
         {{"2", "5"}, "GetListBoxItemText", {}, ""},
         {{"2", "5", "\"x\""}, "SetListBoxItemText", {}},
         {{"2", "4", "\"D\""}, "SetListBoxItemText", {}},
         {{"2", "4"}, "GetListBoxItemText", {}, "D"},
         {{"2"}, "GetListBoxItemCount", {5}}});
    // Removing the selected item selects the one before it, or none.
    add(ABC("3"));
    // Index 1 is both removed and selected, so the selection falls to 0 and c moves up to index 1.
    add({{{"3", "1"}, "RemoveListBoxItem", {}},
         {{"3"}, "GetListBoxSelectedIndex", {0}},
         {{"3", "1"}, "GetListBoxItemText", {}, "c"}});
    add(ABC("4"));
    // Here row 0 is removed while row 1 is selected, and the selection still becomes -1: in both
    // cases the result is one less than the removed index. Removing index 7 changes nothing.
    add({{{"4", "0"}, "RemoveListBoxItem", {}},
         {{"4"}, "GetListBoxSelectedIndex", {-1}},
         {{"4", "0"}, "GetListBoxItemText", {}, "b"},
         {{"4", "7"}, "RemoveListBoxItem", {}},
         {{"4"}, "GetListBoxItemCount", {2}},
         {{"4", "3"}, "GetListBoxItemText", {}, ""}});
    // Selecting past the end selects the last item and puts the cursor
    // where it was asked; Selected carries the selection, every time.
    add(ABC("5"));
    // The queue is cleared first because the shared rows left a message in it. Type 25 is Selected
    // and its first integer is the selected index: 2, not the 7 asked for. Each message is popped
    // before the next is read, and choosing 2 again still raises a new one. The cursor stays at 7
    // without text until a select inside the list moves it.
    add({{{}, "ClearGUIMessages", {}},
         {{"5", "7"}, "SelectListBoxItem", {}},
         {{"5"}, "GetListBoxSelectedIndex", {2}},
         {{"5"}, "GetListBoxCursorIndex", {7}},
         {{"5"}, "GetListBoxCursorItemText", {}, ""},
         {{}, "GetGUIMessageComponent", {5}},
         {{}, "GetGUIMessageType", {25}},
         {{"0"}, "GetGUIMessageInt", {2}},
         {{}, "PopGUIMessage", {}},
         {{"5", "2"}, "SelectListBoxItem", {}},
         {{}, "GetGUIMessageType", {25}},
         {{"0"}, "GetGUIMessageInt", {2}},
         {{}, "PopGUIMessage", {}},
         {{"5", "1"}, "SelectListBoxItem", {}},
         {{"5"}, "GetListBoxCursorItemText", {}, "b"}});
    // Clearing keeps the selected index.
    add(ABC("6"));
    // Neither the selected index nor the scroll position is checked against the empty list, so 1
    // and 7 are read back. A row height of 0 marks a number below 1, since a real list box never
    // stores less than 1.
    add({{{"6"}, "ClearListBoxItems", {}},
         {{"6"}, "GetListBoxSelectedIndex", {1}},
         {{"6"}, "GetListBoxItemCount", {0}},
         {{"6", "7"}, "SetListBoxScrollPos", {}},
         {{"6"}, "GetListBoxScrollPos", {7}},
         // Numbers below 1: neutral values, the cursor index -1.
         {{"0"}, "GetListBoxCursorIndex", {-1}},
         {{"-4"}, "GetListBoxRowHeight", {0}},
         {{"0"}, "GetListBoxCGName", {}, ""},
         {{"0", "\"a\""}, "AddListBoxItem", {}}});
    RunCalls(calls);
    const partsengine::CGUIListBoxModel& m = View(1).Model();
    // The size the box started with, kept because the call with -1 was refused.
    EXPECT_EQ(m.width, 200);
    EXPECT_EQ(m.height, 150);
    EXPECT_EQ(m.textProperty.GetFontType(), 2);
    EXPECT_EQ(m.textProperty.GetColor().r, 255);
    EXPECT_EQ(m.textProperty.GetColor().g, 0);
    EXPECT_EQ(m.textProperty.GetEdgeWeight(), 2.5f);
    // The whole list is compared, so an ignored call that had added or moved an item would be
    // caught.
    EXPECT_EQ(View(2).Model().items, (std::vector<std::string>{"z", "a", "b", "c", "D"}));
    // Adding an item to number 0 must not create a component.
    EXPECT_EQ(Engine().FindComponent(0), nullptr);
}

TEST_F(PartsListBoxFunctions, ComboBoxEdgeCasesKeepBothLists) {
    const auto abc = [](const char* number) {
        return std::vector<SScriptCall>{{{number, "\"a\""}, "AddComboBoxItem", {}},
                                        {{number, "\"b\""}, "AddComboBoxItem", {}},
                                        {{number, "\"c\""}, "AddComboBoxItem", {}},
                                        {{number, "1"}, "SelectComboBoxItem", {}}};
    };
    // The list size is a single number here, and -1 leaves the starting 150. The box and its list
    // have separate margins, character spacing and text properties, so each pair is set to
    // different values to show that neither overwrites the other.
    std::vector<SScriptCall> calls = {
        {{"1"}, "IsComboBoxListShown", {0}},
        {{"1", "-1"}, "SetComboBoxListSize", {}},
        {{"1"}, "GetComboBoxListSize", {150}},
        {{"1", "0"}, "SetComboBoxListRowHeight", {}},
        {{"1"}, "GetComboBoxListRowHeight", {1}},
        {{"1", "90"}, "SetComboBoxListSize", {}},
        {{"1"}, "GetComboBoxListSize", {90}},
        {{"1", "120", "20"}, "SetComboBoxSize", {}},
        {{"1", "4", "3"}, "SetComboBoxMargin", {}},
        {{"1"}, "GetComboBoxMarginX", {4}},
        {{"1"}, "GetComboBoxMarginY", {3}},
        {{"1", "5", "6"}, "SetComboBoxListMargin", {}},
        {{"1"}, "GetComboBoxListMarginX", {5}},
        {{"1"}, "GetComboBoxListMarginY", {6}},
        {{"1", "\"box\""}, "SetComboBoxCGName", {}},
        {{"1"}, "GetComboBoxCGName", {}, "box"},
        {{"1", "\"shown\""}, "SetComboBoxText", {}},
        {{"1"}, "GetComboBoxText", {}, "shown"},
        {{"1", "-2"}, "SetComboBoxCharSpace", {}},
        {{"1"}, "GetComboBoxCharSpace", {-2}},
        {{"1", "3"}, "SetComboBoxListCharSpace", {}},
        {{"1"}, "GetComboBoxListCharSpace", {3}},
        {{"1", "2", "20", "300", "-5", "10", "1.5", "1", "2", "3", "2.5"}, "SetComboBoxTextProperty", {}},
        {{"1", "1", "14", "7", "8", "9", "0.5", "4", "5", "6", "1.0"}, "SetComboBoxListTextProperty", {}},
    };
    const auto add = [&calls](std::vector<SScriptCall> more) { calls.insert(calls.end(), more.begin(), more.end()); };
    // Items go into both lists; inserts clamp, texts outside are not set.
    add(abc("2"));
    // The same steps as for the list box, ending in z, a, b, c, D. The outer list is read by
    // script here and the inner one through the view further down.
    add({{{"2", "10", "\"d\""}, "InsertComboBoxItem", {}},
         {{"2", "-3", "\"z\""}, "InsertComboBoxItem", {}},
         {{"2"}, "GetComboBoxItemCount", {5}},
         {{"2", "0"}, "GetComboBoxItemText", {}, "z"},
         {{"2", "5"}, "GetComboBoxItemText", {}, ""},
         {{"2", "5", "\"x\""}, "SetComboBoxItemText", {}},
         {{"2", "4", "\"D\""}, "SetComboBoxItemText", {}},
         {{"2", "4"}, "GetComboBoxItemText", {}, "D"}});
    // Removing moves both selections the same way.
    add(abc("3"));
    add({{{"3", "1"}, "RemoveComboBoxItem", {}},
         {{"3"}, "GetComboBoxSelectedIndex", {0}},
         {{"3", "7"}, "RemoveComboBoxItem", {}},
         {{"3"}, "GetComboBoxItemCount", {2}}});
    add(abc("4"));
    // As in a plain list box, removing index 0 leaves -1 although index 1 was selected.
    add({{{"4", "0"}, "RemoveComboBoxItem", {}}, {{"4"}, "GetComboBoxSelectedIndex", {-1}}});
    // Selecting past the end selects the last item in both, and the owner
    // hears Selected with it, also when nothing changed.
    add(abc("5"));
    // Selecting also copies the item's text into the box, so "c" is shown after the 7 is brought
    // back to 2. Selecting from a script does not open the list.
    add({{{}, "ClearGUIMessages", {}},
         {{"5", "7"}, "SelectComboBoxItem", {}},
         {{"5"}, "GetComboBoxSelectedIndex", {2}},
         {{"5"}, "GetComboBoxText", {}, "c"},
         {{}, "GetGUIMessageComponent", {5}},
         {{}, "GetGUIMessageType", {25}},
         {{"0"}, "GetGUIMessageInt", {2}},
         {{}, "PopGUIMessage", {}},
         {{"5", "2"}, "SelectComboBoxItem", {}},
         {{}, "GetGUIMessageType", {25}},
         {{"5"}, "IsComboBoxListShown", {0}}});
    // Clearing empties both and keeps the selected indexes; the scroll
    // position reaches the inner list too.
    add(abc("6"));
    // The scroll position 4 is kept although number 7 has a single item and no frame has been run.
    add({{{"6"}, "ClearComboBoxItems", {}},
         {{"6"}, "GetComboBoxSelectedIndex", {1}},
         {{"6"}, "GetComboBoxItemCount", {0}},
         {{"7", "\"a\""}, "AddComboBoxItem", {}},
         {{"7", "4"}, "SetComboBoxListScrollPos", {}},
         {{"7"}, "GetComboBoxListScrollPos", {4}},
         // Numbers below 1: nothing made, neutral values.
         {{"0"}, "GetComboBoxListSize", {0}},
         {{"-1"}, "GetComboBoxText", {}, ""},
         {{"0"}, "IsComboBoxListShown", {0}},
         {{"0", "\"a\""}, "AddComboBoxItem", {}}});
    RunCalls(calls);
    // Like the list box helper, this casts without a check, so it is used only on numbers that the
    // script has made combo boxes.
    const auto combo = [&](int32_t number) -> partsengine::CGUIComboBoxView& {
        return *static_cast<partsengine::CGUIComboBoxView*>(Engine().FindComponent(number)->GetView());
    };
    const partsengine::CGUIComboBoxModel& m = combo(1).Model();
    EXPECT_EQ(m.width, 120);
    EXPECT_EQ(m.height, 20);
    EXPECT_EQ(m.textProperty.GetColor().r, 255);
    EXPECT_EQ(m.textProperty.GetEdgeWeight(), 2.5f);
    // The list's text size is its own 14, not the 20 given to the box.
    EXPECT_EQ(m.listTextProperty.GetSize(), 14);
    const std::vector<std::string> items2{"z", "a", "b", "c", "D"};
    EXPECT_EQ(combo(2).Model().items, items2);
    // The inner list is compared with the same vector as the box: z and D prove that clamped
    // inserts and text changes reached it too.
    EXPECT_EQ(combo(2).List()->Model().items, items2);
    EXPECT_EQ(combo(3).List()->Model().items, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(combo(3).List()->Model().selected, 0);
    EXPECT_EQ(combo(4).List()->Model().selected, -1);
    EXPECT_EQ(combo(5).List()->Model().selected, 2);
    // The cursor of the inner list sits on the selected row 2. A plain list box asked for 7 leaves
    // its cursor at 7.
    EXPECT_EQ(combo(5).List()->GetCursorRow(), 2);
    EXPECT_TRUE(combo(6).List()->Model().items.empty());
    // Clearing leaves the inner selection at 1 as well, so the box and its list agree even when
    // both are empty.
    EXPECT_EQ(combo(6).List()->Model().selected, 1);
    EXPECT_EQ(combo(7).List()->Model().scrollPos, 4);
    EXPECT_EQ(Engine().FindComponent(0), nullptr);
}

TEST_F(PartsListBoxFunctions, ComboBoxKeptThroughTheGUIState) {
    std::vector<SScriptCall> calls;
    for (int i = 0; i < 12; ++i)
        calls.push_back({{"4", "\"item " + std::to_string(i) + "\""}, "AddComboBoxItem", {}});
    calls.push_back({{"4", "9"}, "SelectComboBoxItem", {}});
    // The text is set after the select because selecting replaces it with the item's text. In the
    // other order "typed" would be lost.
    calls.push_back({{"4", "\"typed\""}, "SetComboBoxText", {}});
    calls.push_back({{"4", "60"}, "SetComboBoxListSize", {}});
    calls.push_back({{"4", "5"}, "SetComboBoxListScrollPos", {}});
    RunCalls(calls);
    // One frame runs before each of the two dumps, so both describe the box in the same settled
    // condition.
    Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f);
    // The view is looked up anew on each use. The component is removed and made again below, so a
    // reference kept from before would no longer be valid.
    const auto combo = [&]() -> partsengine::CGUIComboBoxView& {
        return *static_cast<partsengine::CGUIComboBoxView*>(Engine().FindComponent(4)->GetView());
    };
    std::string before;
    // The dump covers the model as text, so one comparison checks its fields together; the checks
    // after it name single values to make a failure easier to place.
    ASSERT_TRUE(combo().Model().DumpText("", before));
    ASSERT_TRUE(BoolOf(CallRow(861, {"@8", "1"})));
    static_cast<void>(CallRow(0, {"4"}));
    ASSERT_EQ(Engine().FindComponent(4), nullptr);
    ASSERT_TRUE(BoolOf(CallRow(863, {"@8"})));
    Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f);
    std::string after;
    ASSERT_TRUE(combo().Model().DumpText("", after));
    EXPECT_EQ(after, before);
    EXPECT_EQ(CallRow(433, {"4"}).payload, 9);
    // The box must not fall back to the text of item 9, which is still the selected one.
    EXPECT_EQ(combo().Model().text, "typed");
    // The inner list has to be filled again on restoring, with items, selection and scroll
    // position matching the box.
    EXPECT_EQ(combo().List()->Model().items, combo().Model().items);
    EXPECT_EQ(combo().List()->Model().selected, 9);
    EXPECT_EQ(combo().List()->Model().scrollPos, 5);
}

TEST_F(PartsListBoxFunctions, FramesShowTheComboBoxClosedAndOpen) {
    // The service is registered before the restart, so the engine that draws these frames starts
    // with it in place. The frame and highlight of the box are built pictures.
    partsengine::RegisterConstructionService();
    RestartEngine();
    // The box covers x 100 to 199 and y 50 to 65, so its list starts at y 66. A list size of 64
    // holds four rows of 16 pixels.
    std::vector<SScriptCall> calls = {{{"1", "100.0", "50.0"}, "SetComponentPos", {}},
                                      {{"1", "100", "16"}, "SetComboBoxSize", {}},
                                      {{"1", "64"}, "SetComboBoxListSize", {}}};
    for (int i = 0; i < 6; ++i) calls.push_back({{"1", "\"row\""}, "AddComboBoxItem", {}});
    calls.push_back({{"1", "2"}, "SelectComboBoxItem", {}});
    RunCalls(calls);
    Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f);
    const std::vector<uint8_t> closed = DrawFrame();
    KeepFrame("combo_box_closed", closed);
    // The white frame left of the grey button, nothing below.
    const FrameRgba white{255, 255, 255, 255};
    const FrameRgba black{0, 0, 0, 255};
    EXPECT_TRUE(ColourNear(FramePixel(closed, 102, 52), white));
    // Offset 83 is still the white frame and offset 86 is already the button, which pins its left
    // edge to the few pixels between them.
    EXPECT_TRUE(ColourNear(FramePixel(closed, 100 + 83, 60), white));
    EXPECT_FALSE(ColourNear(FramePixel(closed, 100 + 86, 52), white, 20)) << "the button";
    // At y 86 this point is inside the list when it is open, so black shows that the list is
    // closed.
    EXPECT_TRUE(ColourNear(FramePixel(closed, 100 + 40, 50 + 16 + 20), black));

    // A click on the button opens the list below the box, the selected row
    // highlighted.
    auto& view = *static_cast<partsengine::CGUIComboBoxView*>(Engine().FindComponent(1)->GetView());
    // The point is 90 pixels into the box and 5 down, on the button.
    partsengine::SMouseClickEventArgs click(190, 55, 1);
    // The event is handed straight to the view with the button as its source, so no mouse input
    // has to be simulated.
    view.OnEvent(&view.DropButton(), &click);
    Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f);
    Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f);
    const std::vector<uint8_t> open = DrawFrame();
    KeepFrame("combo_box_open", open);
    EXPECT_TRUE(BoolOf(CallRow(436, {"1"})));
    EXPECT_TRUE(ColourNear(FramePixel(open, 100 + 40, 50 + 16 + 6), white));
    // Row 2 covers y 98 to 113 and this is its middle, y 106. The selection made while the list
    // was closed is shown once it opens.
    EXPECT_TRUE(ColourNear(FramePixel(open, 100 + 40, 50 + 16 + 2 * 16 + 8), {255, 133, 133, 255}, 4));
    // The maker is shared beyond this test and is reset for the tests that follow. The checks
    // above are EXPECTs, which carry on after a failure, so this line is still reached.
    partsengine::SetConstructionServiceMaker(nullptr);
}

TEST_F(PartsListBoxFunctions, KeptThroughTheGUIState) {
    std::vector<SScriptCall> calls;
    // Thirty rows of 12 pixels need 360, far more than the height of 80, so row 20 can be at the
    // top. Each text carries its index, which lets a single item prove its place.
    for (int i = 0; i < 30; ++i) calls.push_back({{"3", "\"row " + std::to_string(i) + "\""}, "AddListBoxItem", {}});
    calls.push_back({{"3", "100", "80"}, "SetListBoxSize", {}});
    calls.push_back({{"3", "12"}, "SetListBoxRowHeight", {}});
    calls.push_back({{"3", "25"}, "SelectListBoxItem", {}});
    calls.push_back({{"3", "20"}, "SetListBoxScrollPos", {}});
    RunCalls(calls);
    Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f);
    // The view's top row follows the scroll position once a frame has run. It is asserted because
    // the restored value is compared with the same 20.
    ASSERT_EQ(View(3).GetTop(), 20);
    ASSERT_TRUE(BoolOf(CallRow(861, {"@8", "1"})));
    static_cast<void>(CallRow(0, {"3"}));
    ASSERT_EQ(Engine().FindComponent(3), nullptr);
    ASSERT_TRUE(BoolOf(CallRow(863, {"@8"})));
    // Again a frame is needed before the top row of the new view is read.
    Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f);
    EXPECT_EQ(CallRow(386, {"3"}).payload, 20);
    EXPECT_EQ(CallRow(399, {"3"}).payload, 25);
    EXPECT_EQ(CallRow(390, {"3"}).payload, 30);
    EXPECT_EQ(CallRow(379, {"3"}).payload, 12);
    EXPECT_EQ(View(3).GetTop(), 20);
    EXPECT_EQ(View(3).Model().width, 100);
    // The last item shows that the list came back to its full length and in order.
    EXPECT_EQ(View(3).Model().GetItemText(29), "row 29");
}

TEST_F(PartsListBoxFunctions, FramesShowTheRowsScrolledWithTheSelection) {
    // The highlights, the track and the background are built pictures.
    partsengine::RegisterConstructionService();
    RestartEngine();
    // No size is set, so the box keeps its 200 by 150 and covers x 100 to 299 and y 50 to 199.
    // Twenty rows of 16 pixels need 320, more than fit, so there is something to scroll.
    std::vector<SScriptCall> calls = {{{"1", "100.0", "50.0"}, "SetComponentPos", {}}};
    for (int i = 0; i < 20; ++i) calls.push_back({{"1", "\"row\""}, "AddListBoxItem", {}});
    calls.push_back({{"1", "3"}, "SelectListBoxItem", {}});
    RunCalls(calls);
    Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f);
    const std::vector<uint8_t> before = DrawFrame();
    KeepFrame("list_box_selected", before);
    // White behind the rows, the selection's red at alpha 200 over row 3,
    // the scroll bar's grey track at the right edge.
    const FrameRgba white{255, 255, 255, 255};
    // White showing through at alpha 200 adds 255 * 55 / 255 = 55 to each channel, which is part
    // of the 133 in green and blue. The checks allow a difference of 4 for rounding in the blend.
    const FrameRgba selection{255, 133, 133, 255};
    EXPECT_TRUE(ColourNear(FramePixel(before, 150, 60), white));
    // Row 3 starts at 50 + 48 = 98, and 8 more reaches its middle at y 106.
    EXPECT_TRUE(ColourNear(FramePixel(before, 150, 50 + 3 * 16 + 8), selection, 4));
    EXPECT_TRUE(ColourNear(FramePixel(before, 100 + 192, 50 + 80), {200, 200, 200, 255}, 4));
    // x 350 is 50 pixels past the right edge at 300, so the white background must have ended.
    EXPECT_TRUE(ColourNear(FramePixel(before, 100 + 250, 60), {0, 0, 0, 255}));

    // A wheel notch toward the user: three rows up, the highlight with them.
    partsengine::SMouseWheelEventArgs toward(0, 1);
    // The wheel event is passed to the view as if it came from the background, the part that lies
    // under the rows.
    View(1).OnEvent(&View(1).Background(), &toward);
    Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f);
    const std::vector<uint8_t> after = DrawFrame();
    KeepFrame("list_box_scrolled", after);
    EXPECT_EQ(View(1).Model().scrollPos, 3);
    // With three rows scrolled away, row 3 is drawn at y 50 to 65, so the highlight has moved up
    // by 48 pixels.
    EXPECT_TRUE(ColourNear(FramePixel(after, 150, 50 + 8), selection, 4));
    // Row 6 now stands where row 3 was. White here shows that the old highlight was not left
    // behind.
    EXPECT_TRUE(ColourNear(FramePixel(after, 150, 50 + 3 * 16 + 8), white));
    partsengine::SetConstructionServiceMaker(nullptr);
}

}  // namespace
}  // namespace partsscripttest
