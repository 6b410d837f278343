// The single-line text box's rows: the character limit cutting the stored
// text by characters (also every later text), the plain setters and
// getters, numbers below 1, the input method state that closes the input
// method whatever the flag was, select-all leaving the model alone, and the
// multi-line rows.
#include <string>
#include <vector>

#include "parts/controls/control_views.h"
#include "parts/controls/fake_input_string.h"
#include "parts/controls/multi_text_box_view.h"
#include "parts/controls/text_box_view.h"
#include "support/fake_main_system.h"
#include "parts_script_fixture.h"

namespace partsscripttest {
namespace {

// Fixture for the single-line rows. No row in these lists creates a box explicitly, so a test
// names a number, lets the rows act on it and then looks at the same box through Box.
class PartsTextBoxFunctions : public CPartsScriptTest {
protected:
    void SetUp() override {
        CPartsScriptTest::SetUp();
        partsengine::RegisterTextBoxView();
        // The host gets a pointer to the fixture's own recorder, so whatever the rows ask of the
        // input method can be read back from input.calls in order.
        host.inputString = &input;
    }
    // Null when no component has the number, so tests assert on the result before they read the
    // model or the editor.
    partsengine::CGUITextBoxView* Box(int32_t number) {
        const auto component = Engine().FindComponent(number);
        return component ? component->ViewAs<partsengine::CGUITextBoxView>() : nullptr;
    }

    partstest::CFakeInputString input;
};

TEST_F(PartsTextBoxFunctions, LimitCutsByCharacters) {
    static const std::string longText(2001, 'a');
    static const std::string quoted = "\"" + longText + "\"";
    static const std::string kept = longText.substr(0, 2000);
    // The text of box 5 is four characters in six bytes: a, b and two double-byte ones. A limit of
    // 3 must leave four bytes, "ab" and the whole first pair; a cut by bytes would stop after \xB0
    // and split it. The limit 0 empties the stored text, and the "x" set afterwards is cut to
    // nothing too. Box 6 is never given a limit, so its 2001 characters shrinking to 2000 show the
    // default at work.
    RunCalls({{{"5", "\"ab\\xB0\\xA1\\xB0\\xA2\""}, "SetTextBoxText", {}},
              {{"5", "3"}, "SetTextBoxMaxCharCount", {}},
              {{"5"}, "GetTextBoxText", {}, "ab\xB0\xA1"},
              {{"5", "0"}, "SetTextBoxMaxCharCount", {}},
              {{"5"}, "GetTextBoxText", {}, ""},
              {{"5", "\"x\""}, "SetTextBoxText", {}},
              {{"5"}, "GetTextBoxText", {}, ""},
              {{"6", quoted}, "SetTextBoxText", {}},
              {{"6"}, "GetTextBoxText", {}, kept.c_str()},
              {{"6"}, "GetTextBoxMaxCharCount", {2000}}});
}

TEST_F(PartsTextBoxFunctions, SettersGettersAndNumbersBelowOne) {
    // Colour parts come back as given, 300 and -1 included, so these setters must not clamp. The
    // 200 and 150 were set by no row and pin defaults. For numbers below 1 the setter is ignored
    // and the getters answer 0; the character limit shows this best, since a real box would answer
    // 2000.
    RunCalls({{{"5", "300", "-1", "7"}, "SetTextBoxFrameColor", {}},
              {{"5"}, "GetTextBoxFrameColorR", {300}},
              {{"5"}, "GetTextBoxFrameColorG", {-1}},
              {{"5"}, "GetTextBoxSelectionColorB", {200}},
              {{"5"}, "GetTextBoxReadOnlyBackgroundColorR", {150}},
              {{"5", "1"}, "SetTextBoxReadOnly", {}},
              {{"5"}, "IsTextBoxReadOnly", {1}},
              {{"5", "\"cg\""}, "SetTextBoxCGName", {}},
              {{"5"}, "GetTextBoxCGName", {}, "cg"},
              {{"5", "-2"}, "SetTextBoxCharSpace", {}},
              {{"5"}, "GetTextBoxCharSpace", {-2}},
              {{"0", "7"}, "SetTextBoxCharSpace", {}},
              {{"0"}, "GetTextBoxCharSpace", {0}},
              {{"0"}, "GetTextBoxMaxCharCount", {0}},
              {{"-1"}, "IsTextBoxInputState", {0}}});
    ASSERT_NE(Box(5), nullptr);
    // No row sets a size, so 200 is the width a new box starts with.
    EXPECT_EQ(Box(5)->Model().width, 200);
    // The ignored setter on number 0 must not have left a component behind either.
    EXPECT_FALSE(Engine().FindComponent(0));
}

TEST_F(PartsTextBoxFunctions, InputStateAndSelectAll) {
    // Both calls with 0 come before the input state is ever turned on, so each has nothing to turn
    // off. Select-all runs while the state is still off, and the checks on the editor below come
    // after it is turned on, so the selection has to survive that step.
    RunCalls({{{"5", "0"}, "SetTextBoxInputState", {}},
              {{"5", "0"}, "SetTextBoxInputState", {}},
              {{"5"}, "IsTextBoxInputState", {0}},
              {{"5", "\"abc\""}, "SetTextBoxText", {}},
              {{"5"}, "SelectAllTextBoxText", {}},
              {{"5", "1"}, "SetTextBoxInputState", {}},
              {{"5"}, "GetTextBoxText", {}, "abc"}});
    // The whole list is compared, so setting the text and selecting it must also cause no call to
    // the input method.
    EXPECT_EQ(input.calls, (std::vector<std::string>{"Close", "Close", "Open"})) << "closed even when already off";
    partsengine::CGUITextBoxView* box = Box(5);
    ASSERT_NE(box, nullptr);
    // Everything selected means the caret stands behind the last character, with "abc" before it
    // and nothing after, while the anchor stays at 0. The selection lives in the editor alone,
    // which is why the text getter still gives "abc".
    EXPECT_EQ(box->Editor().before, "abc");
    EXPECT_EQ(box->Editor().after, "");
    EXPECT_EQ(box->Editor().anchor, 0);
    EXPECT_TRUE(box->Model().inputState);
}

// Fixture for the multi-line rows. It connects no input method recorder, as none of its tests
// changes the input state.
class PartsMultiTextBoxFunctions : public CPartsScriptTest {
protected:
    void SetUp() override {
        CPartsScriptTest::SetUp();
        partsengine::RegisterControlViews();
    }
    partsengine::CGUIMultiTextBoxView* Box(int32_t number) {
        const auto component = Engine().FindComponent(number);
        return component ? component->ViewAs<partsengine::CGUIMultiTextBoxView>() : nullptr;
    }
};

TEST_F(PartsMultiTextBoxFunctions, LimitCutsByCharacters) {
    static const std::string longText(2001, 'a');
    static const std::string quoted = "\"" + longText + "\"";
    static const std::string kept = longText.substr(0, 2000);
    // Here the five characters include a line break, which counts as one: the limit 4 keeps a, the
    // break, b and the first double-byte character. The limit 0 is set before "x", so the empty
    // answer comes from cutting a later text.
    RunCalls({{{"5", "\"a\\nb\\xB0\\xA1\\xB0\\xA2\""}, "SetMultiTextBoxText", {}},
              {{"5", "4"}, "SetMultiTextBoxMaxCharCount", {}},
              {{"5"}, "GetMultiTextBoxText", {}, "a\nb\xB0\xA1"},
              {{"5", "0"}, "SetMultiTextBoxMaxCharCount", {}},
              {{"5", "\"x\""}, "SetMultiTextBoxText", {}},
              {{"5"}, "GetMultiTextBoxText", {}, ""},
              {{"6", quoted}, "SetMultiTextBoxText", {}},
              {{"6"}, "GetMultiTextBoxText", {}, kept.c_str()},
              {{"6"}, "GetMultiTextBoxMaxCharCount", {2000}}});
}

TEST_F(PartsMultiTextBoxFunctions, SettersGettersAndNumbersBelowOne) {
    // The rows read before any setter pin the defaults: paddings of 3 and a visible vertical bar.
    // In the padding setter the third value is the left one and the fourth the right. Hiding the
    // horizontal bar must leave the vertical one shown. At the end, numbers below 1 answer 0 where
    // a real box would give 3 or 1, so those zeros cannot be defaults.
    RunCalls({{{"5"}, "GetMultiTextBoxPaddingTop", {3}},
              {{"5"}, "GetMultiTextBoxPaddingBottom", {3}},
              {{"5"}, "GetMultiTextBoxPaddingLeft", {3}},
              {{"5"}, "GetMultiTextBoxPaddingRight", {3}},
              {{"5"}, "IsMultiTextBoxVScrollbarVisible", {1}},
              {{"5", "1", "2", "-3", "4"}, "SetMultiTextBoxPadding", {}},
              {{"5"}, "GetMultiTextBoxPaddingLeft", {-3}},
              {{"5"}, "GetMultiTextBoxPaddingRight", {4}},
              {{"5", "0"}, "SetMultiTextBoxHScrollbarVisible", {}},
              {{"5"}, "IsMultiTextBoxHScrollbarVisible", {0}},
              {{"5"}, "IsMultiTextBoxVScrollbarVisible", {1}},
              {{"5", "300", "-1", "7"}, "SetMultiTextBoxSelectionColor", {}},
              {{"5"}, "GetMultiTextBoxSelectionColorR", {300}},
              {{"5"}, "GetMultiTextBoxSelectionColorG", {-1}},
              {{"5"}, "GetMultiTextBoxFrameColorB", {100}},
              {{"5"}, "GetMultiTextBoxReadOnlyBackgroundColorG", {150}},
              {{"5"}, "GetMultiTextBoxBackgroundColorR", {255}},
              {{"5", "1"}, "SetMultiTextBoxReadOnly", {}},
              {{"5"}, "IsMultiTextBoxReadOnly", {1}},
              {{"5", "\"m\""}, "SetMultiTextBoxCGName", {}},
              {{"5"}, "GetMultiTextBoxCGName", {}, "m"},
              {{"5", "2"}, "SetMultiTextBoxCharSpace", {}},
              {{"5"}, "GetMultiTextBoxCharSpace", {2}},
              {{"5", "5"}, "SetMultiTextBoxLineSpace", {}},
              {{"5"}, "GetMultiTextBoxLineSpace", {5}},
              {{"5", "1"}, "SetMultiTextBoxDisplayMode", {}},
              {{"5"}, "GetMultiTextBoxDisplayMode", {1}},
              {{"5", "0", "24", "1", "2", "3", "1.5", "4", "5", "6", "0.5"}, "SetMultiTextBoxTextProperty", {}},
              {{"5", "10", "20"}, "SetMultiTextBoxSize", {}},
              {{"0", "7"}, "SetMultiTextBoxLineSpace", {}},
              {{"0"}, "GetMultiTextBoxLineSpace", {0}},
              {{"-1"}, "GetMultiTextBoxPaddingTop", {0}},
              {{"0"}, "IsMultiTextBoxVScrollbarVisible", {0}}});
    partsengine::CGUIMultiTextBoxView* box = Box(5);
    ASSERT_NE(box, nullptr);
    const partsengine::CGUIMultiTextBoxModel& m = box->Model();
    // Only "m" was set; the scrollbar's picture name is made from it by adding a suffix.
    EXPECT_EQ(m.verticalBarCGName, testsupport::Cp("m／縦滚动")) << "derived names follow";
    // The ten property arguments run font type, size, three colour parts, bold weight, three edge
    // colour parts and edge weight, so 24 is the second and the edge's blue 6 the ninth.
    EXPECT_EQ(m.textProperty.GetSize(), 24);
    EXPECT_EQ(m.textProperty.GetEdgeColor().b, 6);
    EXPECT_EQ(m.width, 10);
    EXPECT_EQ(m.height, 20);
    EXPECT_FALSE(Engine().FindComponent(0));
}

TEST_F(PartsMultiTextBoxFunctions, DisplayModeAlwaysRebuilds) {
    RunCalls({{{"5", "0"}, "SetMultiTextBoxDisplayMode", {}},
              {{"5"}, "GetMultiTextBoxPaddingTop", {3}}});
    partsengine::CGUIMultiTextBoxView* box = Box(5);
    ASSERT_NE(box, nullptr);
    // The flag is cleared by hand before a call, so that a true value afterwards can only come
    // from that call.
    box->Model().changed = false;
    // CallRow takes the function's index in the parts function table, not its name, so 477, 472
    // and 444 must follow if rows are inserted before them.
    CallRow(477, {"5", "0"});
    EXPECT_TRUE(box->Model().changed) << "the mode it had";
    box->Model().changed = false;
    CallRow(472, {"5", "3", "3", "3", "3"});
    EXPECT_FALSE(box->Model().changed) << "equal paddings change nothing";
    // 2000 is the limit the box already has by default, so setting it again must not mark the box
    // as changed.
    CallRow(444, {"5", "2000"});
    EXPECT_FALSE(box->Model().changed);
}

}  // namespace
}  // namespace partsscripttest
