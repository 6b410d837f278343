// The multi-line text box: the caret moved by lines (byte columns, two-byte
// landings), the scroll bars it builds and keeps on the caret, the wheel,
// clicks across lines, Enter, Home and End with and without Ctrl, the
// compact display mode, a text set while hidden, and loads that keep their
// scroll positions and report nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "parts/controls/control_views.h"
#include "parts/controls/code_page_932_edit.h"
#include "parts/controls/fake_input_string.h"
#include "parts/controls/multi_text_box_view.h"
#include "parts/controls/scrollbar_view.h"
#include "parts/construction/construction_cache.h"
#include "parts/core/construction_service.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_engine.h"
#include "parts/core/main_ex_scope.h"
#include "parts/core/noting_observer.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/sprites_fixture.h"
#include "platform/window/dialog.h"
#include "support/fake_int_array.h"
#include "tools/parts/test_views.h"

namespace spritestest {
namespace {

using partsengine::CGUIMultiTextBoxView;

TEST(MultiTextBoxCaret, MovesByLinesKeepingTheByteColumn) {
    enum Move { Up, Down, LineStart, LineEnd };
    const struct {
        Move move;
        const char* before;
        const char* after;
        const char* beforeThen;
        const char* afterThen;
    } rows[] = {
        // Up from the third byte of a line: the third byte of the one above.
        {Up, "abcdef\nab", "x", "ab", "cdef\nabx"},
        // The line above is shorter: its end.
        {Up, "ab\nabcdef", "", "ab", "\nabcdef"},
        {Up, "l1\nabcdef\nabcd", "", "l1\nabcd", "ef\nabcd"},
        // On the first line nothing moves.
        {Up, "abc", "def", "abc", "def"},
        // Landing inside a two-byte character moves past it.
        {Up, "a\xB0\xA1" "b\nxy", "", "a\xB0\xA1", "b\nxy"},
        {Down, "xy", "\na\xB0\xA1" "b", "xy\na\xB0\xA1", "b"},
        {Down, "ab", "c\nxyz", "abc\nxy", "z"},
        // The line below is shorter: its end.
        {Down, "abcdef", "\nab\ncd", "abcdef\nab", "\ncd"},
        // On the last line nothing moves.
        {Down, "ab\nc", "d", "ab\nc", "d"},
        {LineStart, "ab\ncd", "ef", "ab\n", "cdef"},
        {LineStart, "ab\n", "cd", "ab\n", "cd"},
        {LineStart, "abc", "", "", "abc"},
        {LineEnd, "a", "b\ncd", "ab", "\ncd"},
        {LineEnd, "a", "\nb", "a", "\nb"},
        {LineEnd, "", "abc", "abc", ""},
    };
    for (const auto& r : rows) {
        std::string before = r.before, after = r.after;
        switch (r.move) {
        case Up: partsengine::MoveCaretUp(before, after); break;
        case Down: partsengine::MoveCaretDown(before, after); break;
        case LineStart: partsengine::MoveCaretToLineStart(before, after); break;
        case LineEnd: partsengine::MoveCaretToLineEnd(before, after); break;
        }
        EXPECT_EQ(before, r.beforeThen) << int(r.move) << " " << r.before << "|" << r.after;
        EXPECT_EQ(after, r.afterThen) << int(r.move) << " " << r.before << "|" << r.after;
    }
}

// ---- the box on a component of the engine's current layer, its pictures
// built at once

class MultiTextBoxViewTest : public CSpritesFixture {
protected:
    void SetUp() override {
        CSpritesFixture::SetUp();
        host.inputString = &input;
        partsengine::RegisterPartsView();
        partsengine::RegisterControlViews();
        partsengine::RegisterConstructionService();
        engine = std::make_unique<partsengine::CGUIEngine>();
        ASSERT_TRUE(engine->Init());
        engine->GetMainScene().GetStack().GetTopController();
        owner = engine->GetMainScene().GetComponent(5);
        owner->CreateView(7, 1);
        owner->AddObserver(&heard);
    }
    void TearDown() override {
        owner.reset();
        engine.reset();
        partsengine::SetConstructionServiceMaker(nullptr);
        partsengine::ResetViewTypes();
        CSpritesFixture::TearDown();
    }
    CGUIMultiTextBoxView& View() { return *owner->ViewAs<CGUIMultiTextBoxView>(); }
    partsengine::CGUIScrollbarView& VBar() { return *View().VerticalBarView(); }
    partsengine::CGUIScrollbarView& HBar() { return *View().HorizontalBarView(); }
    void Update(bool visible = true) {
        partsengine::SDrawState state;
        state.Visible = visible;
        View().Update(0, state, 0, 0);
    }
    void Key(int32_t type, int32_t key, partsengine::IEventSender* sender = nullptr) {
        switch (type) {
        case 15: { partsengine::SKeyTriggerEventArgs a(key); View().OnEvent(sender, &a); return; }
        case 16: { partsengine::SKeyDownEventArgs a(key); View().OnEvent(sender, &a); return; }
        case 17: { partsengine::SKeyPressEventArgs a(key); View().OnEvent(sender, &a); return; }
        default: { partsengine::SKeyUpEventArgs a(key); View().OnEvent(sender, &a); return; }
        }
    }
    void Focus() {
        Update();
        View().SetFocus(true);
        View().BeginTextInput();
        Update();
    }
    std::vector<int32_t> Reports() {
        std::vector<int32_t> out;
        for (const int32_t c : heard.codes)
            if (c < 15 || c > 18) out.push_back(c);
        heard.codes.clear();
        return out;
    }
    static std::string Lines(int32_t count) {
        std::string text;
        for (int32_t i = 0; i < count; ++i) text += i == 0 ? "line" : "\nline";
        return text;
    }
    int32_t BackgroundHeight() { return View().Background().GetView()->GetHeight(1); }
    std::string ShownText() {
        return static_cast<partsengine::CGUIPartsView*>(View().TextPart().GetView())->GetText(1);
    }

    partstest::CFakeInputString input;
    partstest::CMainEXFileScope mainEX;
    std::unique_ptr<partsengine::CGUIEngine> engine;
    std::shared_ptr<partsengine::CGUIComponent> owner;
    partstest::CNotingObserver heard;
};

TEST_F(MultiTextBoxViewTest, BarsAndPartsFromTheModel) {
    View().Model().SetText(Lines(40));
    Update();
    EXPECT_EQ(View().GetViewType(), 7);
    EXPECT_EQ(View().Children().GetChildCount(), 5u);
    EXPECT_EQ(View().VerticalBar().GetViewType(1), 2);
    EXPECT_EQ(View().HorizontalBar().GetViewType(1), 3);
    EXPECT_TRUE(View().VerticalBar().GetModel().Show) << "the normal mode shows both enabled bars";
    EXPECT_TRUE(View().HorizontalBar().GetModel().Show);
    // Font size 16: cells 16 high, lines 16 apart; paddings 3 and bars 16.
    const partsengine::CGUIScrollbarModel& v = VBar().Model();
    EXPECT_EQ(v.length, 256 - 16);
    EXPECT_EQ(v.width, 16);
    EXPECT_EQ(v.total, 40 * 16);
    EXPECT_EQ(v.display, 256 - 6 - 16);
    EXPECT_EQ(v.step, 16);
    EXPECT_EQ(HBar().Model().total, 4 * 8);
    EXPECT_EQ(View().VerticalBar().GetPosX(), 240.0f);
    EXPECT_EQ(View().HorizontalBar().GetPosY(), 240.0f);
    EXPECT_EQ(View().TextPart().GetPosX(), 3.0f);
    EXPECT_EQ(ShownText(), Lines(40));
    EXPECT_EQ(Reports(), (std::vector<int32_t>{22, 24}));
    // Each shown bar is drawn once: a half-transparent bar must not be
    // blended twice.
    std::vector<partsengine::CLLParts*> parts;
    View().CollectParts(parts, true);
    std::vector<partsengine::CLLParts*> unique = parts;
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    EXPECT_EQ(unique.size(), parts.size());
    std::vector<partsengine::CLLParts*> barParts;
    View().VerticalBarView()->CollectParts(barParts, true);
    ASSERT_FALSE(barParts.empty());
    EXPECT_EQ(std::count(parts.begin(), parts.end(), barParts.front()), 1);

    // Disabled bars are hidden and take no room.
    View().Model().verticalBarEnabled = false;
    View().Model().horizontalBarEnabled = false;
    View().Model().changed = true;
    Update();
    EXPECT_FALSE(View().VerticalBar().GetModel().Show);
    EXPECT_EQ(VBar().Model().display, 256 - 6);
}

TEST_F(MultiTextBoxViewTest, HalfWidthKatakanaAreSingleCharactersInCodePage932) {
    ExpectEditsInCodePage932([this] {
        return EditHalfWidthKatakana(BoxUnderKeys(
            View(), input, [this] { Focus(); }, [this] { Update(); }, [this](int32_t key) { Key(17, key); }));
    });
}

TEST_F(MultiTextBoxViewTest, WheelScrollsThreeCellsANotch) {
    View().Model().SetText(Lines(40));
    Update();
    partsengine::SMouseWheelEventArgs towardUser(0, 1);
    View().OnEvent(nullptr, &towardUser);
    EXPECT_EQ(VBar().Model().position, 48);
    partsengine::SMouseWheelEventArgs away(2, 0);
    View().OnEvent(nullptr, &away);
    EXPECT_EQ(VBar().Model().position, 0) << "clamped at the top";
    EXPECT_EQ(std::count(heard.codes.begin(), heard.codes.end(), 3), 2) << "passed on";
    Update();
    EXPECT_EQ(View().Model().verticalScroll, 0);
}

TEST_F(MultiTextBoxViewTest, CaretKeysAndEnter) {
    View().Model().SetText("abc\ndef");
    Focus();
    Reports();
    auto& e = View().Editor();
    Key(17, 40);  // Down: column 0 of the next line
    EXPECT_EQ(e.before, "abc\n");
    Key(17, 35);  // End
    EXPECT_EQ(e.before, "abc\ndef");
    Key(17, 38);  // Up keeps the byte column
    EXPECT_EQ(e.before, "abc");
    Key(17, 13);  // Enter
    EXPECT_EQ(View().Model().text, "abc\n\ndef");
    EXPECT_EQ(e.before, "abc\n") << "the caret at the start of the new line";
    Key(17, 36);  // Home right after a line feed does nothing
    EXPECT_EQ(e.before, "abc\n");
    Key(16, 17);
    Key(17, 36);  // Ctrl+Home
    EXPECT_EQ(e.before, "");
    Key(17, 35);  // Ctrl+End
    EXPECT_EQ(e.before, "abc\n\ndef");
    Key(18, 17);
    // Shift with a movement key selects from the anchor.
    Key(16, 16);
    Key(17, 38);
    EXPECT_EQ(e.anchor, 8);
    Key(18, 16);
    Key(17, 37);
    EXPECT_EQ(e.anchor, -1);

    View().Model().readOnly = true;
    Key(17, 13);
    Key(17, 8);
    EXPECT_EQ(View().Model().text, "abc\n\ndef") << "a read-only box takes no Enter or Backspace";
    Update();
    EXPECT_EQ(Reports(), std::vector<int32_t>{22}) << "Changed, never Fixed";
}

TEST_F(MultiTextBoxViewTest, ModifierReleasesReachTheBoxWhileTheInputMethodIsBusy) {
    const struct {
        int32_t modifier;
        bool candidates;
    } rows[] = {{16, false}, {16, true}, {17, false}, {17, true}};
    for (const auto& r : rows) {
        View().Model().SetText("hello\nworld");
        Focus();
        Key(16, 17);
        Key(17, 35);  // Ctrl+End
        Key(18, 17);
        Key(16, r.modifier);
        (r.candidates ? input.candidates : input.composing) = true;
        Key(18, r.modifier);
        input.candidates = input.composing = false;
        EXPECT_FALSE(View().Editor().shiftHeld) << r.modifier;
        EXPECT_FALSE(View().Editor().ctrlHeld) << r.modifier;
        Key(16, 65);
        Key(17, 65);  // A
        Key(18, 65);
        input.Type("a");
        Update();
        EXPECT_EQ(View().Model().text, "hello\nworlda") << r.modifier << " candidates " << r.candidates;
    }
}

TEST_F(MultiTextBoxViewTest, ClicksPlaceTheCaretAcrossLines) {
    View().Model().SetText("abc\ndef");
    Focus();
    // One-byte characters advance 8 and a click counts past one 4 right of
    // its left edge; lines are 16 apart below the top padding of 3.
    host.input.x = 3 + 8 + 3;
    host.input.y = 3 + 16 + 9;
    Key(15, 1);
    EXPECT_EQ(View().Editor().before, "abc\nd");
    EXPECT_EQ(input.calls.back(), "Open");
    host.input.y = 3 + 5;
    host.input.x = 200;
    Key(16, 1);
    EXPECT_EQ(View().Editor().before, "abc") << "a click right of a line stops at its end";
    Key(18, 1);
    EXPECT_EQ(View().Editor().anchor, 5);
    // A press on a scroll bar moves no caret.
    host.input.x = 3;
    Key(15, 1, &View().VerticalBar());
    EXPECT_EQ(View().Editor().before, "abc");
}

TEST_F(MultiTextBoxViewTest, WideTextScrollsSidewaysToTheCaret) {
    View().Model().SetText(std::string(50, 'a'));
    Focus();
    Key(17, 35);  // End
    // 400 wide in 234: the bar goes as far as it can; the caret stands at
    // the visible area's right edge.
    EXPECT_EQ(HBar().Model().total, 400);
    EXPECT_EQ(HBar().Model().position, 400 - 234);
    Update();
    EXPECT_EQ(View().Caret().GetPosX(), 3.0f + 234.0f);
    EXPECT_TRUE(View().Caret().GetModel().Show);
    Key(17, 36);  // Home
    EXPECT_EQ(HBar().Model().position, 0);
    // Typing at the end of a long text scrolls down to it.
    View().Model().SetText(Lines(40));
    Update();
    Key(16, 17);
    Key(17, 35);
    EXPECT_EQ(VBar().Model().position, 40 * 16 - 234);
    Update();
    EXPECT_TRUE(View().Caret().GetModel().Show);
    // Scrolled back to the top, the caret is out of sight below; the
    // composition stays at the visible area's bottom.
    partsengine::SMouseWheelEventArgs away(9, 0);
    View().OnEvent(nullptr, &away);
    Update();
    EXPECT_FALSE(View().Caret().GetModel().Show);
    EXPECT_EQ(input.positionY, 234);
}

TEST_F(MultiTextBoxViewTest, TypingAtTheEndOfAWideLineKeepsTheCaretInView) {
    View().Model().SetText(std::string(50, 'a'));
    Focus();
    Key(17, 35);  // End
    Update();
    for (int32_t typed = 1; typed <= 5; ++typed) {
        input.Type("b");
        Update();
        // Each typed character widens the text by 8; the bar follows in the
        // same frame and the caret stays at the visible area's right edge.
        EXPECT_EQ(HBar().Model().total, 400 + 8 * typed) << typed;
        EXPECT_EQ(HBar().Model().position, 400 + 8 * typed - 234) << typed;
        EXPECT_EQ(View().Caret().GetPosX(), 3.0f + 234.0f) << typed;
        EXPECT_TRUE(View().Caret().GetModel().Show) << typed;
    }
    EXPECT_EQ(View().Model().text, std::string(50, 'a') + "bbbbb");
    // Enter at the end of a long text brings the new line into view too.
    View().Model().SetText(Lines(40));
    Update();
    Key(16, 17);
    Key(17, 35);  // Ctrl+End
    Key(18, 17);
    Key(17, 13);  // Enter
    EXPECT_EQ(VBar().Model().position, 41 * 16 - 234);
    Update();
    EXPECT_TRUE(View().Caret().GetModel().Show);
}

TEST_F(MultiTextBoxViewTest, CompactModeShowsOneLineUntilFocused) {
    View().Model().SetText("ab\ncd\nef");
    View().Model().displayMode = 1;
    Update();
    EXPECT_EQ(ShownText(), "ab cd ef");
    EXPECT_EQ(BackgroundHeight(), 3 + 3 + 16);
    EXPECT_FALSE(View().VerticalBar().GetModel().Show);
    EXPECT_FALSE(View().HorizontalBar().GetModel().Show);
    View().SetFocus(true);
    View().BeginTextInput();
    EXPECT_EQ(BackgroundHeight(), 3 * 16 + 6) << "the text height and the paddings";
    Update();
    EXPECT_EQ(ShownText(), "ab\ncd\nef");
    View().EndTextInput();
    View().SetFocus(false);
    EXPECT_EQ(BackgroundHeight(), 22);
    // A text taller than the box grows it only to its height less the bar.
    View().Model().SetText(Lines(40));
    View().SetFocus(true);
    View().BeginTextInput();
    EXPECT_EQ(BackgroundHeight(), 256 - 16);
    EXPECT_TRUE(View().VerticalBar().GetModel().Show);
}

TEST_F(MultiTextBoxViewTest, TextSetWhileHiddenIsReportedWhenShown) {
    Update();
    Reports();
    View().Model().SetText("hidden");
    Update(false);
    EXPECT_TRUE(Reports().empty());
    Update();
    EXPECT_EQ(Reports(), std::vector<int32_t>{22});
    EXPECT_EQ(View().Editor().before, "");
    EXPECT_EQ(View().Editor().after, "hidden");
}

TEST_F(MultiTextBoxViewTest, PasteKeepsLineFeedsAndCopyWritesCRLF) {
    Focus();
    platform::SetClipboardText("x\r\ny\tz");
    Key(16, 17);
    Key(17, 86);
    EXPECT_EQ(View().Model().text, "x\ny z");
    Key(17, 65);
    Key(17, 67);
    EXPECT_EQ(platform::GetClipboardText(), "x\r\ny z");
    input.Type("q\nr");
    Update();
    EXPECT_EQ(View().Model().text, "q\nr") << "typed text replaces the selection, line feeds kept";
}

TEST_F(MultiTextBoxViewTest, LoadedBoxKeepsItsScrollAndReportsNothing) {
    View().Model().SetText(Lines(40));
    Update();
    VBar().Model().SetScrollPos(150);
    Update();
    ASSERT_EQ(View().Model().verticalScroll, 150);
    fileimage::CFileImageMaker maker;
    ASSERT_TRUE(owner->Save(maker));
    owner->CreateView(-1, 1);
    fileimage::CFileImageAnalyser reader(maker.GetVector().data(), maker.GetVector().size());
    ASSERT_TRUE(owner->Load(partsengine::kGUIDataVersion, reader));
    ASSERT_EQ(owner->GetViewType(1), 7);
    heard.codes.clear();
    Update();
    EXPECT_TRUE(heard.codes.empty());
    EXPECT_EQ(VBar().Model().position, 150) << "beyond the bar's amounts before the text set them";
    EXPECT_EQ(View().Editor().after, Lines(40));
}

TEST(MultiTextBoxState, TheBoxComesBackThroughTheGUIState) {
    partstest::CPartsTestHost host;
    partstest::CMainEXFileScope mainEX;
    partstools::RegisterTestViewsForAllTypes();
    partsengine::RegisterMultiTextBoxView();
    {
        partsengine::CGUIEngine engine;
        ASSERT_TRUE(engine.Init());
        partsengine::CGUIScene& scene = engine.GetMainScene();
        scene.GetStack().GetTopController();
        const auto box = scene.GetComponent(10);
        box->CreateView(7, 1);
        auto* view = box->ViewAs<CGUIMultiTextBoxView>();
        ASSERT_NE(view, nullptr);
        partsengine::CGUIMultiTextBoxModel& m = view->Model();
        m.SetText("a\nb");
        m.lineSpace = 4;
        m.paddingLeft = 9;
        m.horizontalBarEnabled = false;
        m.SetCGName("cg");
        fileimage::CFileImageMaker model;
        ASSERT_TRUE(m.Save(model));
        for (const bool compress : {false, true}) {
            testsupport::CFakeIntArray array;
            ASSERT_TRUE(engine.SaveGUIState(&array, compress));
            partsengine::CGUIEngine loaded;
            ASSERT_TRUE(loaded.LoadGUIState(&array)) << compress;
            const auto back = loaded.GetMainScene().GetComponent(10);
            auto* backView = back->ViewAs<CGUIMultiTextBoxView>();
            ASSERT_NE(backView, nullptr);
            fileimage::CFileImageMaker again;
            ASSERT_TRUE(backView->Model().Save(again));
            EXPECT_EQ(again.GetVector(), model.GetVector()) << compress;
            EXPECT_EQ(backView->Editor().after, "a\nb");
        }
    }
    partsengine::ResetViewTypes();
}

}  // namespace
}  // namespace spritestest
