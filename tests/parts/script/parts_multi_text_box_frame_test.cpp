// A multi-line text box set up by script and drawn on the headless graphics
// engine: its framed background, its text in the installed system font,
// the vertical scroll bar of the normal mode, the selection colour behind
// a selected line and the caret of a focused box.
#include <string>
#include <vector>

#include "parts/controls/multi_text_box_view.h"
#include "parts/core/gui_component.h"
#include "parts_script_text_fixture.h"

namespace partsscripttest {
namespace {

using spritestest::ColourNear;
using spritestest::FrameRgba;

class PartsMultiTextBoxFrame : public CPartsScriptTextTest {
protected:
    // Whether some pixel of the rectangle is darker than the colour given
    // on every channel by more than the margin.
    static bool HasInk(const std::vector<uint8_t>& frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                       const FrameRgba& paper) {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) {
                const FrameRgba p = FramePixel(frame, x, y);
                if (p[0] + 60 < paper[0] && p[1] + 60 < paper[1] && p[2] + 60 < paper[2]) return true;
            }
        return false;
    }
};

TEST_F(PartsMultiTextBoxFrame, BoxTextBarSelectionAndCaret) {
    std::string lines;
    for (int i = 1; i <= 20; ++i) lines += (i == 1 ? "" : "\\n") + std::string("line ") + std::to_string(i);
    RunCalls({{{"5", "\"" + lines + "\""}, "SetMultiTextBoxText", {}},
              {{"5", "256", "200"}, "SetMultiTextBoxSize", {}},
              {{"5", "100.0", "100.0"}, "SetComponentPos", {}},
              {{"16", "16", "1", "1.0", "1.0"}, "UpdateComponents", {}}});
    std::vector<uint8_t> frame = DrawFrame();
    KeepFrame("multi_text_box", frame);
    const FrameRgba white{255, 255, 255, 255};
    EXPECT_TRUE(ColourNear(FramePixel(frame, 100, 150), {100, 100, 100, 255})) << "the frame";
    EXPECT_TRUE(ColourNear(FramePixel(frame, 101, 150), {100, 100, 100, 255}));
    EXPECT_TRUE(ColourNear(FramePixel(frame, 300, 150), white)) << "the background right of the text";
    EXPECT_TRUE(HasInk(frame, 103, 103, 180, 119, white)) << "the first line";
    EXPECT_TRUE(HasInk(frame, 103, 103 + 16 * 10, 180, 103 + 16 * 11, white)) << "the eleventh line";
    EXPECT_FALSE(ColourNear(FramePixel(frame, 100 + 248, 150), white)) << "the vertical bar";
    EXPECT_TRUE(ColourNear(FramePixel(frame, 50, 50), {0, 0, 0, 255}));

    // Focused, with the first line selected and the caret after it.
    partsengine::CGUIComponent* box = Engine().FindComponent(5).get();
    ASSERT_NE(box, nullptr);
    auto* view = box->ViewAs<partsengine::CGUIMultiTextBoxView>();
    ASSERT_NE(view, nullptr);
    view->SetFocus(true);
    view->BeginTextInput();
    view->Editor().anchor = 0;
    view->Editor().before = "line 1";
    view->Editor().after = view->Model().text.substr(6);
    Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f);
    frame = DrawFrame();
    KeepFrame("multi_text_box_selected", frame);
    // Between the characters of "line 1" the selection shows; the second
    // line stays on white.
    bool selection = false;
    for (int32_t x = 103; x < 150 && !selection; ++x)
        selection = ColourNear(FramePixel(frame, x, 104), {200, 200, 200, 255});
    EXPECT_TRUE(selection);
    EXPECT_TRUE(ColourNear(FramePixel(frame, 160, 104), white)) << "nothing selected past the line";
    EXPECT_TRUE(ColourNear(FramePixel(frame, 103 + 1, 103 + 16 + 1), white));
    // The caret: one text-coloured column, 16 high, right after "line 1".
    const auto caretX = int32_t(view->Caret().GetScreenX());
    EXPECT_TRUE(view->Caret().GetModel().Show);
    bool caret = false;
    for (int32_t x = caretX - 1; x <= caretX + 1 && !caret; ++x)
        caret = ColourNear(FramePixel(frame, x, 104), {0, 0, 0, 255}) &&
                ColourNear(FramePixel(frame, x, 118), {0, 0, 0, 255});
    EXPECT_TRUE(caret) << caretX;
    EXPECT_GT(caretX, 130);
    EXPECT_LT(caretX, 160);
}

}  // namespace
}  // namespace partsscripttest
