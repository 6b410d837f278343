// The single-line text box's rows: the character limit cutting the stored
// text by characters (also every later text), the plain setters and
// getters, numbers below 1, the input method state that closes the input
// method whatever the flag was, select-all leaving the model alone, and the
// multi-line rows that wait for their view.
#include <string>
#include <vector>

#include "parts/controls/fake_input_string.h"
#include "parts/controls/text_box_view.h"
#include "parts_script_fixture.h"

namespace partsscripttest {
namespace {

class PartsTextBoxFunctions : public CPartsScriptTest {
protected:
    void SetUp() override {
        CPartsScriptTest::SetUp();
        partsengine::RegisterTextBoxView();
        host.inputString = &input;
    }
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
    EXPECT_EQ(Box(5)->Model().width, 200);
    EXPECT_FALSE(Engine().FindComponent(0));
}

TEST_F(PartsTextBoxFunctions, InputStateAndSelectAll) {
    RunCalls({{{"5", "0"}, "SetTextBoxInputState", {}},
              {{"5", "0"}, "SetTextBoxInputState", {}},
              {{"5"}, "IsTextBoxInputState", {0}},
              {{"5", "\"abc\""}, "SetTextBoxText", {}},
              {{"5"}, "SelectAllTextBoxText", {}},
              {{"5", "1"}, "SetTextBoxInputState", {}},
              {{"5"}, "GetTextBoxText", {}, "abc"}});
    EXPECT_EQ(input.calls, (std::vector<std::string>{"Close", "Close", "Open"})) << "closed even when already off";
    partsengine::CGUITextBoxView* box = Box(5);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Editor().before, "abc");
    EXPECT_EQ(box->Editor().after, "");
    EXPECT_EQ(box->Editor().anchor, 0);
    EXPECT_TRUE(box->Model().inputState);
}

}  // namespace
}  // namespace partsscripttest
