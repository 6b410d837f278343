// The form and form group functions from assembled scripts: the form's
// size limits, close step across two engine updates, folding, colours and
// texts, its scroll bar rows against a content; the group's tables, columns
// and snap flags with out-of-range indexes and the column counted after the
// form's own removal; and both models through a saved and loaded GUI state.
#include <string>
#include <vector>

#include "parts/controls/control_views.h"
#include "parts/controls/form_group_view.h"
#include "parts/controls/form_view.h"
#include "parts/controls/layout_box_view.h"
#include "parts/controls/panel_view.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_model.h"
#include "parts_script_fixture.h"

namespace partsscripttest {
namespace {

// Runs form and form group controls as a script would, and compares both what the rows return and
// what the models hold. Rows reach a control by its number; Form and Group then give the live
// view's model, to read values directly or to set up a starting state. Hiding a closing form and
// measuring the scrolled content happen in an engine update, called with these arguments for a
// frame of 16 ms, so the place of that call among the others is part of a test.
const std::vector<std::string> kFrameArgs = {"16", "16", "1", "1.0", "1.0"};

class PartsFormFunctions : public CPartsScriptTest {
protected:
    void SetUp() override {
        CPartsScriptTest::SetUp();
        if (HasFatalFailure()) return;
        partsengine::RegisterControlViews();
    }
    // Null both when the number has no component and when its view is not a form. FindComponent
    // makes nothing, so asking leaves the engine as it was. The component owns the view: after a
    // deletion or a load the pointer has to be fetched again.
    partsengine::CGUIFormView* Form(int32_t number) {
        const auto component = Engine().FindComponent(number);
        return component ? dynamic_cast<partsengine::CGUIFormView*>(component->GetView()) : nullptr;
    }
    partsengine::CGUIFormGroupView* Group(int32_t number) {
        const auto component = Engine().FindComponent(number);
        return component ? dynamic_cast<partsengine::CGUIFormGroupView*>(component->GetView()) : nullptr;
    }
    static std::string Dump(partsengine::CGUIView& view) {
        std::string out;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function has to return one.
        EXPECT_TRUE(view.DumpModel("", out, partsengine::SDumpContext{}));
        return out;
    }
    // Four bool globals (slots 9 to 12) for the snap getter's references,
    // read back as arguments of the resize flag's setter.
    static std::string WithBoolGlobals() {
        // The rows name these globals by slot, so the order of the four lines decides which flag
        // each of &9 to &12 receives.
        return "global bool b0\nglobal bool b1\nglobal bool b2\nglobal bool b3\n" +
               std::string(partsengine::PartsEngineDeclarations());
    }
};

TEST_F(PartsFormFunctions, SizeLimitsTextsColoursAndNumbersBelowOne) {
    // The minimum has a floor of 50 x 24 and the maximum a ceiling of 2000 x 2000. The size 1 x 1
    // is held at 50 x 24, and raising the minimum to 120 x 80 lifts the size with it. A maximum of
    // 10 x 10 is held at that minimum. Colour values are not limited: 300 and -1 come back as
    // given.
    RunCalls({{{"1", "10", "10"}, "SetFormMinSize", {}},
              {{"1"}, "GetFormMinWidth", {50}},
              {{"1"}, "GetFormMinHeight", {24}},
              {{"1", "5000", "5000"}, "SetFormMaxSize", {}},
              {{"1"}, "GetFormMaxWidth", {2000}},
              {{"1"}, "GetFormMaxHeight", {2000}},
              {{"1", "1", "1"}, "SetFormSize", {}},
              {{"1", "120", "80"}, "SetFormMinSize", {}},
              {{"1", "10", "10"}, "SetFormMaxSize", {}},
              {{"1"}, "GetFormMaxWidth", {120}},
              {{"1"}, "GetFormMaxHeight", {80}},
              {{"1", "1"}, "SetFormResizable", {}},
              {{"1"}, "IsFormResizable", {1}},
              {{"1", "12"}, "SetFormTitleBarExtension", {}},
              {{"1"}, "GetFormTitleBarExtension", {12}},
              {{"1", "\"icon\""}, "SetFormIcon", {}},
              {{"1"}, "GetFormIcon", {}, "icon"},
              {{"1", "\"Settings\""}, "SetFormTitle", {}},
              {{"1"}, "GetFormTitle", {}, "Settings"},
              {{"1", "300", "-1", "7"}, "SetFormCaptionColor", {}},
              {{"1"}, "GetFormCaptionColorR", {300}},
              {{"1"}, "GetFormCaptionColorG", {-1}},
              {{"1"}, "GetFormCaptionColorB", {7}},
              {{"1", "1", "2", "3"}, "SetFormClientColor", {}},
              {{"1"}, "GetFormClientColorR", {1}},
              {{"1"}, "GetFormClientColorG", {2}},
              {{"1"}, "GetFormClientColorB", {3}},
              {{"1", "0"}, "SetFormCloseButtonEnabled", {}},
              {{"1"}, "IsFormCloseButtonEnabled", {0}},
              {{"0"}, "GetFormMinWidth", {0}},
              {{"0"}, "GetFormTitle", {}, ""},
              {{"0", "5", "5"}, "SetFormSize", {}}});
    ASSERT_NE(Form(1), nullptr);
    // The size was held at the minimum, then brought to the new one.
    EXPECT_EQ(Form(1)->Model().width, 120);
    EXPECT_EQ(Form(1)->Model().height, 80);
    // The rows for number 0 answered with defaults and made no component.
    EXPECT_EQ(Engine().FindComponent(0), nullptr);
}

TEST_F(PartsFormFunctions, CloseStepAcrossTwoUpdatesAndCancel) {
    RunCalls({{{"1", "200", "100"}, "SetFormSize", {}}, {kFrameArgs, "UpdateComponents", {}}});
    const auto form = Engine().FindComponent(1);
    ASSERT_NE(Form(1), nullptr);
    // Cleared after the sizing and the first update, so that the check at the end sees only what
    // closing does.
    Form(1)->Model().changed = false;
    // The row called, then the close step and the form's show flag.
    const struct {
        // The number of the row to call, except 0, which stands for the test showing the form
        // again itself: row 0 deletes a component and is not called here.
        uint32_t index;
        int32_t step;
        bool shown;
    } steps[] = {{647, 1, true}, {12, 2, true}, {12, 0, false}, {647, 1, false}, {648, 0, false},
                 // Cancelled between Closing and the hiding update: it stays.
                 {0, 0, true}, {647, 1, true}, {12, 2, true}, {648, 0, true}, {12, 0, true}, {12, 0, true}};
    // Row 647 asks the form to close and gives step 1, row 12 is the engine update, row 648
    // cancels. The first update moves 1 to 2 with the form still shown; the second hides it and
    // returns to 0. Asked again while hidden, the form stays hidden. The step carries over from
    // one entry to the next, so the entries only make sense in this order.
    for (const auto& s : steps) {
        if (s.index == 12)
            static_cast<void>(CallRow(12, kFrameArgs));
        else if (s.index == 0)
            form->GetModel().Show = true;
        else
            static_cast<void>(CallRow(s.index, {"1"}));
        EXPECT_EQ(Form(1)->Model().closeStep, s.step) << s.index;
        EXPECT_EQ(form->GetModel().Show, s.shown) << s.index;
    }
    EXPECT_FALSE(Form(1)->Model().changed) << "closing marks nothing changed";
}

TEST_F(PartsFormFunctions, FoldingRestoresTheHeight) {
    // Folding puts the height of 150 aside. The two updates in between run with the form folded,
    // so the test shows that they do not overwrite the stored height.
    RunCalls({{{"1", "200", "150"}, "SetFormSize", {}},
              {{"1", "1"}, "SetFormFolded", {}},
              {{"1"}, "IsFormFolded", {1}},
              {kFrameArgs, "UpdateComponents", {}},
              {kFrameArgs, "UpdateComponents", {}},
              {{"1", "0"}, "SetFormFolded", {}},
              {{"1"}, "IsFormFolded", {0}}});
    // No update follows the unfolding, so the height is back as soon as the flag is cleared.
    EXPECT_EQ(Form(1)->Model().height, 150);
    EXPECT_EQ(Form(1)->GetHeight(1), 150);
}

TEST_F(PartsFormFunctions, ScrollRowsReachTheFormsBarsThroughTheirLinks) {
    // A 200 x 200 form with a 400 x 300 content: a layout box holding a
    // panel.
    auto form = Engine().GetMainScene().GetComponent(1);
    // Kind 15 makes a form view; below, 8 makes a layout box and 14 a panel, which the casts rely
    // on. The form keeps the size it is made with.
    form->CreateView(15, 1);
    auto box = Engine().GetMainScene().GetComponent(2);
    box->CreateView(8, 1);
    dynamic_cast<partsengine::CGUILayoutBoxView*>(box->GetView())->Model().type = 0;
    form->InsertChild(1 << 30, 2);
    auto panel = Engine().GetMainScene().GetComponent(3);
    panel->CreateView(14, 1);
    dynamic_cast<partsengine::CGUIPanelView*>(panel->GetView())->Model().SetSize(400, 300);
    box->InsertChild(1 << 30, 3);
    // Both bars: the client is 176 x 160.
    RunCalls({{kFrameArgs, "UpdateComponents", {}},
              {{"1"}, "GetFormVScrollTotal", {300}},
              {{"1"}, "GetFormVScrollDisplay", {160}},
              {{"1"}, "GetFormHScrollTotal", {400}},
              {{"1"}, "GetFormHScrollDisplay", {176}},
              {{"1", "50"}, "SetFormVScrollPos", {}},
              {{"1"}, "GetFormVScrollPos", {50}},
              {{"1", "1000"}, "SetFormVScrollPos", {}},
              {{"1"}, "GetFormVScrollPos", {140}},
              {{"1", "-5"}, "SetFormHScrollPos", {}},
              {{"1"}, "GetFormHScrollPos", {0}},
              {{"1", "100"}, "SetFormHScrollPos", {}},
              {{"1"}, "GetFormHScrollPos", {100}},
              {kFrameArgs, "UpdateComponents", {}},
              {{"0"}, "GetFormVScrollPos", {0}}});
    // The content moves against the scroll position. The vertical position was held at 300 - 160 =
    // 140 when 1000 was asked for; the horizontal one may go up to 400 - 176 = 224, so 100 stood.
    // The update after the scroll rows comes before this check so that the box has taken its
    // place.
    EXPECT_EQ(box->GetPosX(), -100.0f);
    EXPECT_EQ(box->GetPosY(), -140.0f);
}

TEST_F(PartsFormFunctions, GroupTablesColumnsAndSnapFlags) {
    // Tables and columns are counted from 0: the two tables are 0 and 1, so adding a column to 2
    // or -1 does nothing, and reads outside the range give 0. Adding form 7 to the missing table 9
    // leaves it in its column, unlike a missing column in an existing table, which the next test
    // covers.
    RunCalls({{{"5"}, "GetFormGroupTableCount", {0}},
              {{"5"}, "AddFormGroupTable", {}},
              {{"5"}, "AddFormGroupTable", {}},
              {{"5"}, "GetFormGroupTableCount", {2}},
              {{"5", "0"}, "GetFormGroupColumnCount", {0}},
              {{"5", "1"}, "AddFormGroupColumn", {}},
              {{"5", "2"}, "AddFormGroupColumn", {}},
              {{"5", "-1"}, "AddFormGroupColumn", {}},
              {{"5", "1"}, "GetFormGroupColumnCount", {1}},
              {{"5", "2"}, "GetFormGroupColumnCount", {0}},
              {{"5", "1", "0", "7"}, "AddFormGroupForm", {}},
              {{"5", "1", "0"}, "GetFormGroupFormCount", {1}},
              {{"5", "1", "0", "0"}, "GetFormGroupForm", {7}},
              {{"5", "1", "0", "1"}, "GetFormGroupForm", {0}},
              {{"5", "1", "-1", "0"}, "GetFormGroupForm", {0}},
              {{"5", "1", "1"}, "GetFormGroupFormCount", {0}},
              // A table that is not there: the form stays where it is.
              {{"5", "9", "0", "7"}, "AddFormGroupForm", {}},
              {{"5", "1", "0"}, "GetFormGroupFormCount", {1}},
              {{"5", "1", "1", "1", "1", "1"}, "SetFormGroupScreenSnap", {}},
              {{"5", "1", "&9", "&10", "&11", "&12"}, "GetFormGroupScreenSnap", {}},
              {{"1", "@9"}, "SetFormResizable", {}},
              {{"1"}, "IsFormResizable", {0}},
              {{"1", "@10"}, "SetFormResizable", {}},
              {{"1"}, "IsFormResizable", {1}},
              {{"1", "@11"}, "SetFormResizable", {}},
              {{"1"}, "IsFormResizable", {0}},
              {{"1", "@12"}, "SetFormResizable", {}},
              {{"1"}, "IsFormResizable", {1}},
              {{"5", "5", "1", "1", "1", "1"}, "SetFormGroupScreenSnap", {}},
              // Out of range, all four come back false.
              {{"5", "-1", "&9", "&10", "&11", "&12"}, "GetFormGroupScreenSnap", {}},
              {{"1", "@10"}, "SetFormResizable", {}},
              {{"1"}, "IsFormResizable", {0}},
              {{"1", "@12"}, "SetFormResizable", {}},
              {{"1"}, "IsFormResizable", {0}},
              {{"0"}, "GetFormGroupTableCount", {0}}},
             WithBoolGlobals());
}

TEST_F(PartsFormFunctions, TheColumnIsCountedAfterTheFormsOwnRemoval) {
    // Table 0 with columns {5} and {7}, or {5, 6} and {7}; form 5 added to
    // column 1, or to a column past the end.
    const struct {
        std::vector<int32_t> first;
        // Looked up after form 5 has left its old column, which is erased if it held nothing else.
        int32_t column;
        std::vector<std::vector<int32_t>> after;
    } rows[] = {
        {{5}, 1, {{7}}},        // column 0 erased: the table has one column; 5 goes nowhere
        {{5, 6}, 1, {{6}, {7, 5}}},
        {{5, 6}, 4, {{6}, {7}}},  // past the end: out of the group only
    };
    RunCalls({{{"5"}, "AddFormGroupTable", {}}});
    partsengine::CGUIFormGroupModel& m = Group(5)->Model();
    for (const auto& r : rows) {
        // Starts from one fresh table, as the case before has rearranged the last one.
        m.tables.assign(1, partsengine::SFormTable{});
        m.tables[0].columns = {partsengine::SFormColumn{r.first}, partsengine::SFormColumn{{7}}};
        // Row 692 takes group, table, column and form. With {5, 6} the old column survives as {6},
        // so column 1 is still {7} and becomes {7, 5}.
        static_cast<void>(CallRow(692, {"5", "0", std::to_string(r.column), "5"}));
        ASSERT_EQ(m.tables.size(), 1u);
        std::vector<std::vector<int32_t>> after;
        for (const auto& c : m.tables[0].columns) after.push_back(c.forms);
        EXPECT_EQ(after, r.after) << r.column;
    }
    // The form alone in table 0: its removal erases the table, and table
    // index 0 now names the one that was 1.
    m.tables.assign(2, partsengine::SFormTable{});
    m.tables[0].columns = {partsengine::SFormColumn{{5}}};
    m.tables[1].columns = {partsengine::SFormColumn{{8}}};
    static_cast<void>(CallRow(692, {"5", "0", "0", "5"}));
    // {5} and {8} end as the single table {8, 5}: rows 684, 687 and 688 return the number of
    // tables, the number of forms in its column 0 and the form at index 1.
    EXPECT_EQ(CallRow(684, {"5"}).payload, 1);
    EXPECT_EQ(CallRow(687, {"5", "0", "0"}).payload, 2);
    EXPECT_EQ(CallRow(688, {"5", "0", "0", "1"}).payload, 5);
    // With only that table, it is added nowhere.
    m.tables.assign(1, partsengine::SFormTable{});
    m.tables[0].columns = {partsengine::SFormColumn{{5}}};
    static_cast<void>(CallRow(692, {"5", "0", "0", "5"}));
    EXPECT_EQ(CallRow(684, {"5"}).payload, 0);
}

TEST_F(PartsFormFunctions, BothModelsComeBackFromASavedGUIState) {
    RunCalls({{{"1", "120", "60"}, "SetFormMinSize", {}},
              {{"1", "300", "240"}, "SetFormSize", {}},
              {{"1", "\"Tools\""}, "SetFormTitle", {}},
              {{"1", "\"icon\""}, "SetFormIcon", {}},
              {{"1", "10", "20", "30"}, "SetFormCaptionColor", {}},
              {{"1", "1"}, "SetFormResizable", {}},
              {{"1", "1"}, "SetFormFolded", {}},
              {{"5"}, "AddFormGroupTable", {}},
              {{"5"}, "AddFormGroupTable", {}},
              {{"5", "1", "1", "0", "1", "0"}, "SetFormGroupScreenSnap", {}},
              {{"5", "1"}, "AddFormGroupColumn", {}},
              {{"5", "1", "0", "1001"}, "AddFormGroupForm", {}},
              {{"5", "1", "0", "1002"}, "AddFormGroupForm", {}}});
    const std::string form = Dump(*Form(1));
    const std::string group = Dump(*Group(5));
    // Makes sure that the dump lists the forms at all; two dumps lacking them would compare equal
    // below.
    ASSERT_NE(group.find("1001, 1002, "), std::string::npos) << group;
    ASSERT_TRUE(BoolOf(CallRow(861, {"@8", "1"})));
    // Row 0 deletes. With both components gone, what is found after loading can only come from the
    // saved state.
    for (const char* number : {"1", "5"}) static_cast<void>(CallRow(0, {number}));
    ASSERT_EQ(Engine().FindComponent(1), nullptr);
    ASSERT_TRUE(BoolOf(CallRow(863, {"@8"})));
    ASSERT_NE(Form(1), nullptr);
    ASSERT_NE(Group(5), nullptr);
    EXPECT_EQ(Dump(*Form(1)), form);
    EXPECT_EQ(Dump(*Group(5)), group);
    EXPECT_TRUE(Form(1)->Model().folded);
    // 240 was the height when the form was folded, and unfolding the loaded form needs it.
    EXPECT_EQ(Form(1)->Model().foldHeight, 240);
}

}  // namespace
}  // namespace partsscripttest
