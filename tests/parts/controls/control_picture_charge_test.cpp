// What the records of controls naming the game's CGs charge a GUI state load
// before their views load them (only once the load is over): each distinct
// CG a state shows, once a load, however many controls show it; the writer
// counts the same. At its figure the load takes them all; one byte short the
// last CG new to the load is refused with a line naming it. A script's
// build of a template charges them as a load of the record does.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/controls/button_model.h"
#include "parts/controls/check_box_model.h"
#include "parts/controls/form_model.h"
#include "parts/controls/message_window_model.h"
#include "parts/controls/scrollbar_model.h"
#include "parts/controls/slider_bar_model.h"
#include "parts/controls/spin_box_model.h"
#include "parts/controls/text_box_model.h"
#include "parts/core/gui_state_charge.h"
#include "parts/sprites/loop_cg_sprite.h"
#include "parts/sprites/sprites_fixture.h"
#include "support/fake_main_system.h"

namespace controlstest {
namespace {

using partsengine::CStateChargeScope;
using testsupport::Cp;

constexpr int32_t kRecordVersion = 48;
constexpr int32_t kWidth = 40;
constexpr int32_t kHeight = 30;
constexpr int64_t kPicture = int64_t(kWidth) * kHeight * 4;

class ControlPictureCharge : public spritestest::CSpritesFixture {
protected:
    void SetUp() override {
        CSpritesFixture::SetUp();
        if (HasFatalFailure()) return;
        std::vector<std::pair<std::string, spritestest::Bytes>> cgs;
        // The state pictures of bases a, b and s's buttons, a's check, and
        // pictures shown as they are.
        for (const char* name :
             {"a／通常", "a／オン", "a／下降", "a／无效", "b／通常", "b／オン", "b／下降", "b／无效", "a／检查／通常",
              "a／检查／オン", "a／检查／下降", "s／上按钮／通常", "s／上按钮／オン", "s／上按钮／下降",
              "s／下按钮／通常", "s／下按钮／オン", "s／下按钮／下降", "s／背景", "w", "m0", "m1", "m2"})
            cgs.emplace_back(Cp(name), Bytes());
        // A multi-line box's backgrounds, and its bars' buttons in all four
        // states, bars in three and tracks.
        cgs.emplace_back(Cp("t／背景"), Bytes());
        cgs.emplace_back(Cp("t／背景小"), Bytes());
        for (const char* bar : {"t／縦滚动", "t／横滚动"}) {
            for (const char* button : {"上按钮", "下按钮", "左按钮", "右按钮"})
                for (const char* state : {"通常", "オン", "下降", "无效"})
                    cgs.emplace_back(Cp(bar) + Cp("／") + Cp(button) + Cp("／") + Cp(state), Bytes());
            for (const char* state : {"通常", "オン", "下降"})
                cgs.emplace_back(Cp(bar) + Cp("／条／") + Cp(state), Bytes());
            cgs.emplace_back(Cp(bar) + Cp("／背景"), Bytes());
        }
        for (auto& [name, bytes] : cgs) name += ".png";
        StartCGs(cgs);
    }

    static spritestest::Bytes Bytes() {
        return cgtools::WritePNG(spritestest::Solid(kWidth, kHeight, {10, 20, 30, 255}));
    }

};

enum class EControl { Button, CheckBox, MessageWindow, Scrollbar, SliderBar, SpinBox, TextBox, MultiTextBox, Form };

struct SShownControl {
    // A button's or check box's base name, a message window's picture, a
    // bar's bar (a scroll bar's buttons that and its bar the mark) over
    // the track `mark`.
    const char* base;
    bool enabled;
    bool checked;
    // A message window's key-wait mark: a CG, or a pattern looping over
    // that many.
    const char* mark = "";
    int32_t loop = 0;
};

struct SShownControls {
    const char* what;
    EControl kind;
    std::vector<SShownControl> controls;
    // The distinct CGs they show, each charged once, and the start of the
    // line refusing the last.
    int64_t distinct;
    const char* line;
    // The pictures of looping marks' sequences, each charged as a loop
    // part's.
    int64_t loopPictures = 0;
};

int64_t ShownCharge(int64_t distinct, int64_t loopPictures) {
    return distinct * kPicture + loopPictures * partsengine::kLoopCGPictureCharge;
}

std::vector<uint8_t> Written(EControl kind, const SShownControl& c) {
    fileimage::CFileImageMaker maker;
    if (kind == EControl::Button) {
        partsengine::CGUIButtonModel button;
        button.SetCGName(Cp(c.base));
        button.SetEnabled(c.enabled);
        EXPECT_TRUE(button.Save(maker));
    } else if (kind == EControl::Scrollbar) {
        partsengine::CGUIScrollbarModel bar;
        bar.SetCGName("x");
        bar.SetPrevButtonCGName(Cp(c.base));
        bar.SetNextButtonCGName(Cp(c.base));
        bar.SetBarCGName(Cp(c.mark));
        bar.SetBackgroundCGName("w");
        EXPECT_TRUE(bar.Save(maker));
    } else if (kind == EControl::SliderBar) {
        partsengine::CGUISliderBarModel bar;
        bar.SetCGName("x");
        bar.SetBarCGName(Cp(c.base));
        bar.SetBackgroundCGName(Cp(c.mark));
        EXPECT_TRUE(bar.Save(maker));
    } else if (kind == EControl::SpinBox) {
        partsengine::CGUISpinBoxModel box;
        box.SetCGName(Cp(c.base));
        EXPECT_TRUE(box.Save(maker));
    } else if (kind == EControl::Form) {
        partsengine::CGUIFormModel form;
        form.SetIcon(Cp(c.base));
        EXPECT_TRUE(form.Save(maker));
    } else if (kind == EControl::MultiTextBox) {
        partsengine::CGUIMultiTextBoxModel box;
        box.SetCGName(Cp(c.base));
        EXPECT_TRUE(box.Save(maker));
    } else if (kind == EControl::TextBox) {
        partsengine::CGUITextBoxModel box;
        box.SetCGName(Cp(c.base));
        EXPECT_TRUE(box.Save(maker));
    } else if (kind == EControl::MessageWindow) {
        partsengine::CGUIMessageWindowModel window;
        window.SetCGName(Cp(c.base));
        window.SetKeyWaitMarkLoopCG(c.mark, 0, c.loop, c.loop == 0 ? 0 : 100);
        EXPECT_TRUE(window.Save(maker));
    } else {
        partsengine::CGUICheckBoxModel box;
        box.SetCGName(Cp(c.base));
        box.SetEnabled(c.enabled);
        box.checked = c.checked;
        EXPECT_TRUE(box.Save(maker));
    }
    return maker.GetVector();
}

bool Loaded(EControl kind, const std::vector<uint8_t>& record) {
    fileimage::CFileImageAnalyser reader(record.data(), record.size());
    if (kind == EControl::Button) return partsengine::CGUIButtonModel().Load(kRecordVersion, reader);
    if (kind == EControl::MessageWindow) return partsengine::CGUIMessageWindowModel().Load(kRecordVersion, reader);
    if (kind == EControl::Scrollbar) return partsengine::CGUIScrollbarModel().Load(kRecordVersion, reader);
    if (kind == EControl::SliderBar) return partsengine::CGUISliderBarModel().Load(kRecordVersion, reader);
    if (kind == EControl::SpinBox) return partsengine::CGUISpinBoxModel().Load(kRecordVersion, reader);
    if (kind == EControl::TextBox) return partsengine::CGUITextBoxModel().Load(reader);
    if (kind == EControl::MultiTextBox) return partsengine::CGUIMultiTextBoxModel().Load(reader);
    if (kind == EControl::Form) return partsengine::CGUIFormModel().Load(kRecordVersion, reader);
    return partsengine::CGUICheckBoxModel().Load(kRecordVersion, reader);
}

TEST_F(ControlPictureCharge, ControlsChargeEachDistinctCGTheirStatesShowOnceALoad) {
    const SShownControls kCases[] = {
        {"buttons of two bases, one twice: three states each",
         EControl::Button,
         {{"a", true, false}, {"a", true, false}, {"b", true, false}},
         6,
         "button record: b／下降 refused: its picture passes what the image may make"},
        {"a disabled button shows its disabled CG only", EControl::Button, {{"a", false, false}}, 1,
         "button record: a／无效 refused"},
        {"check boxes show their box, a checked one its check",
         EControl::CheckBox,
         {{"a", true, false}, {"a", true, true}, {"a", true, false}},
         6,
         "check box record: a／检查／下降 refused: its picture passes what the image may make"},
        {"a disabled check box shows its disabled CG only", EControl::CheckBox, {{"a", false, false}}, 1,
         "check box record: a／无效 refused"},
        // The window's picture, then each of its mark's.
        {"message windows of one picture, a mark looping over three CGs and one of them",
         EControl::MessageWindow,
         {{"w", true, false, "m%d", 3}, {"w", true, false, "m0", 0}},
         4,
         "message window record: m2 refused: its picture passes what the image may make",
         3},
        {"a message window's mark shown as it is", EControl::MessageWindow, {{"", true, false, "m1", 0}}, 1,
         "message window record: m1 refused"},
        // Its buttons' states enabled and disabled (its range is read
        // through its links once loaded), its bar's enabled, its track.
        {"a scroll bar whose buttons share their CGs", EControl::Scrollbar, {{"a", true, false, "b"}}, 8,
         "scroll bar record: w refused: its picture passes what the image may make"},
        {"slider bars of one bar, enabled and disabled, over two tracks",
         EControl::SliderBar,
         {{"b", true, false, "w"}, {"b", true, false, "m0"}},
         6,
         "slider bar record: m0 refused: its picture passes what the image may make"},
        // Its buttons' states, then its text box's background.
        {"a spin box", EControl::SpinBox, {{"s", true, false}}, 7,
         "spin box record: s／背景 refused: its picture passes what the image may make"},
        // Its backgrounds, then each bar's buttons, bar and track.
        {"multi-line text boxes of one base", EControl::MultiTextBox, {{"t", true, false}, {"t", true, false}}, 26,
         "multi-line text box record: t／横滚动／背景 refused: its picture passes what the image may make"},
        {"text boxes over one CG and another",
         EControl::TextBox,
         {{"w", true, false}, {"w", true, false}, {"m2", true, false}},
         2,
         "text box record: m2 refused: its picture passes what the image may make"},
        {"forms of two icons", EControl::Form, {{"m1", true, false}, {"m0", true, false}}, 2,
         "form record: m0 refused: its picture passes what the image may make"},
    };
    for (const SShownControls& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<uint8_t>> written;
        int64_t charge = 0;
        {
            const CStateChargeScope counting;
            for (const SShownControl& control : c.controls) written.push_back(Written(c.kind, control));
            charge = counting.Total();
        }
        EXPECT_EQ(charge, ShownCharge(c.distinct, c.loopPictures));
        ExpectLoadAtItsChargeAndOneByteShort(charge, c.line, [&] {
            bool loaded = true;
            for (size_t i = 0; i < written.size() && loaded; ++i) loaded = Loaded(c.kind, written[i]);
            return loaded;
        });
    }
}

struct SShownTemplate {
    const char* what;
    EControl kind;
    const char* text;
    int64_t distinct;
    const char* line;
    int64_t loopPictures = 0;
};

TEST_F(ControlPictureCharge, ATemplatesControlsChargeTheirStatesCGsBeforeAnyIsLoaded) {
    const SShownTemplate kCases[] = {
        {"a button", EControl::Button, "S\n*\tＣＧ名 = \"b\"\n*\t生效 = 1\n", 3,
         "button data: b／下降 refused: its picture passes what the template may make"},
        {"a checked check box", EControl::CheckBox, "S\n*\tＣＧ名 = \"a\"\n*\t检查状态 = 1\n", 3,
         "check box data: a／检查／下降 refused: its picture passes what the template may make"},
        {"a message window with a looping mark", EControl::MessageWindow,
         "S\n*\tＣＧ名 = \"w\"\n*\tキー等待マーク\n**\tＣＧ名 = \"m%d\"\n**\t循环ＣＧ张数 = 2\n", 3,
         "message window data: m1 refused: its picture passes what the template may make", 2},
        {"a multi-line text box", EControl::MultiTextBox, "S\n*\tＣＧ名 = \"t\"\n", 26,
         "multi-line text box data: t／横滚动／背景 refused: its picture passes what the template may make"},
    };
    for (const SShownTemplate& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string cp = Cp(c.text);
        const auto source = exfile::CreateTextEXReader(cp.data(), cp.size());
        const common::CEXTreeReader tree(common::FindEXData(source, "S"));
        ExpectLoadAtItsChargeAndOneByteShort(
            ShownCharge(c.distinct, c.loopPictures), c.line,
            [&] {
                return c.kind == EControl::Button          ? partsengine::CGUIButtonModel().ReadEX(tree)
                       : c.kind == EControl::MessageWindow ? partsengine::CGUIMessageWindowModel().ReadEX(tree)
                       : c.kind == EControl::MultiTextBox  ? partsengine::CGUIMultiTextBoxModel().LoadEX(tree)
                                                           : partsengine::CGUICheckBoxModel().ReadEX(tree);
            },
            true);
    }
}

}  // namespace
}  // namespace controlstest
