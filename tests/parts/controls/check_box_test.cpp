// The check box: its model's defaults, picture names with their overrides,
// save image by version, every prefix, dump and EX read; the view over a
// generated CG archive and the construction cache: clicks toggling on the
// left release only, the disabled box, the pressed look held while the
// button is down, ChangedFlg to followers before the owner, the drawn look
// through a recording painter, button mode and layout.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/controls/check_box_view.h"
#include "parts/controls/control_fixture.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_component.h"
#include "parts/sprites/construction_sprite.h"
#include "support/fake_main_system.h"

namespace controlstest {
namespace {

using partsengine::CGUICheckBoxModel;
using partsengine::CGUICheckBoxView;
using partsengine::CGUIComponent;
using partsengine::SCheckBoxPaint;
using testsupport::Cp;

// Turns a model into its image bytes. The tests compare whole models through these images, so
// equality covers the fields Save writes and not the changed flag. The check is an EXPECT because
// gtest's ASSERT macros do not compile in a function that returns a value.
std::vector<uint8_t> Saved(const CGUICheckBoxModel& model) {
    fileimage::CFileImageMaker maker;
    EXPECT_TRUE(model.Save(maker));
    return maker.GetVector();
}

// A model whose every field differs from the defaults.
CGUICheckBoxModel Filled() {
    // The values differ from each other as well as from the defaults, so two fields swapped in
    // Save or Load show up; the -1 also shows that the sign survives. A field added to the model
    // needs its own value here.
    CGUICheckBoxModel m;
    m.SetSize(20, 18);
    m.SetEnabled(false);
    m.checked = true;
    m.SetButtonColor(1, 2, 3);
    m.SetTextProperty(textsurface::CTextSurfaceProperty(2, 12, 10, 20, 30, 1.5f, 2.0f, 40, 50, 60));
    m.SetCGName("cg");
    m.SetOverrideCGName("ocg");
    m.SetOverrideCheckCGName("occg");
    m.SetFlatName("flat");
    m.SetOverrideFlatName("of");
    m.SetOverrideCheckFlatName("ocf");
    m.SetText("caption");
    m.SetTextPosition(9);
    m.SetButtonMode(true);
    m.SetCharSpace(2);
    m.SetLineSpace(-1);
    return m;
}

// The image of an older version: below 37 without the four overrides,
// below 39 with an int32 placement.
std::vector<uint8_t> ImageAt(const CGUICheckBoxModel& m, int32_t version) {
    fileimage::CFileImageMaker maker;
    maker.WriteInt32(m.width);
    maker.WriteInt32(m.height);
    maker.WriteBool(m.enabled);
    maker.WriteBool(m.checked);
    for (const int32_t c : m.buttonColor) maker.WriteInt32(c);
    // Borrows the font block from Save instead of writing it by hand. The font starts at byte 22
    // of an image, after two int32 sizes (8), two one-byte flags (2) and three int32 colour values
    // (12), and takes 40 bytes. A field added ahead of the font moves this offset.
    CGUICheckBoxModel font;
    font.textProperty = m.textProperty;
    const std::vector<uint8_t> whole = Saved(font);
    maker.WriteBytes(whole.data() + 22, 40);
    maker.WriteString(m.cgName);
    if (version >= 37) {
        maker.WriteString(m.overrideCGName);
        maker.WriteString(m.overrideCheckCGName);
    }
    maker.WriteString(m.flatName);
    if (version >= 37) {
        maker.WriteString(m.overrideFlatName);
        maker.WriteString(m.overrideCheckFlatName);
    }
    maker.WriteString(m.text);
    // The older int32 has a bit set above the low byte, so a reader must keep the low byte alone:
    // 0x100 | 9 is 265, and versions 36 to 38 must still give 9.
    if (version >= 39)
        maker.WriteUInt8(m.textPosition);
    else
        maker.WriteInt32(0x100 | m.textPosition);
    maker.WriteBool(m.buttonMode);
    maker.WriteInt32(m.charSpace);
    maker.WriteInt32(m.lineSpace);
    return maker.GetVector();
}

TEST(CheckBoxModel, NewBoxAndNameRules) {
    CGUICheckBoxModel m;
    EXPECT_EQ(m.width, 16);
    EXPECT_EQ(m.height, 16);
    EXPECT_TRUE(m.enabled);
    EXPECT_FALSE(m.checked);
    EXPECT_EQ(m.textProperty.GetSize(), 16);
    EXPECT_EQ(m.textProperty.GetColor().r, 255);
    EXPECT_EQ(m.textProperty.GetColor().b, 255);
    EXPECT_EQ(m.textPosition, 4);
    EXPECT_FALSE(m.buttonMode);

    const std::string normal = Cp("／通常");
    // The two names are built apart. The box takes its override, or else the base, plus the
    // suffix. The check takes its own override plus the suffix, or else the base with ／检查 put in
    // between. So B with O gives O／通常 for the box while the check name still comes from B.
    const struct {
        const char* base;
        const char* override;
        const char* overrideCheck;
        const char* box;
        const char* check;
    } rows[] = {
        {"B", "", "", "B／通常", "B／检查／通常"},
        {"B", "", "M", "B／通常", "M／通常"},
        {"B", "O", "", "O／通常", "B／检查／通常"},
        // An override alone selects nothing.
        {"", "O", "M", "", ""},
    };
    for (const auto& r : rows) {
        CGUICheckBoxModel n;
        n.SetCGName(r.base);
        n.SetOverrideCGName(r.override);
        n.SetOverrideCheckCGName(r.overrideCheck);
        n.SetFlatName(r.base);
        n.SetOverrideFlatName(r.override);
        n.SetOverrideCheckFlatName(r.overrideCheck);
        EXPECT_EQ(n.GetBoxCGName(normal), Cp(r.box)) << r.base << r.override << r.overrideCheck;
        EXPECT_EQ(n.GetCheckCGName(normal), Cp(r.check)) << r.base << r.override << r.overrideCheck;
        EXPECT_EQ(n.GetBoxFlatName(normal), Cp(r.box));
        EXPECT_EQ(n.GetCheckFlatName(normal), Cp(r.check));
    }

    // Cleared by hand so that the flag shows just what the setters below do. Five calls pass the
    // value the model already holds and must not mark it; the override x is the first real change.
    m.changed = false;
    m.SetText("");
    m.SetCGName("");
    m.SetOverrideCheckFlatName("");
    m.SetTextProperty(m.textProperty);
    m.SetButtonMode(false);
    EXPECT_FALSE(m.changed);
    m.SetOverrideCheckFlatName("x");
    EXPECT_TRUE(m.changed);
}

TEST(CheckBoxModel, SaveImagesOfVersions36To39) {
    const CGUICheckBoxModel m = Filled();
    const std::vector<uint8_t> image = Saved(m);
    EXPECT_EQ(image, ImageAt(m, 39)) << "always the full layout";
    // The versions stand on both sides of the two layout changes: 37 adds the overrides, 39
    // narrows the placement to a byte. The image of 48 has the same bytes as 39 and shows that a
    // later number still reads.
    for (const int32_t version : {36, 37, 38, 39, 48}) {
        const std::vector<uint8_t> bytes = ImageAt(m, version);
        CGUICheckBoxModel back;
        // A mark that tells reading from leaving alone: images from 37 on overwrite it, an image
        // of 36 must not touch it.
        back.SetOverrideCGName("kept");
        fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
        ASSERT_TRUE(back.Load(version, reader)) << version;
        EXPECT_EQ(reader.GetRemaining(), 0u) << version;
        EXPECT_TRUE(back.changed);
        EXPECT_EQ(back.textPosition, 9) << version;
        EXPECT_EQ(back.lineSpace, -1) << version;
        EXPECT_TRUE(back.checked);
        EXPECT_EQ(back.textProperty.GetEdgeColor().b, 60);
        EXPECT_EQ(back.textProperty.GetEdgeColor().a, 255);
        if (version < 37) {
            // Older images leave the overrides as they were.
            EXPECT_EQ(back.overrideCGName, "kept");
            EXPECT_TRUE(back.overrideCheckFlatName.empty());
            // Save still writes all seven names.
            CGUICheckBoxModel expected = m;
            expected.overrideCGName = "kept";
            expected.overrideCheckCGName.clear();
            expected.overrideFlatName.clear();
            expected.overrideCheckFlatName.clear();
            EXPECT_EQ(Saved(back), Saved(expected));
        } else {
            EXPECT_EQ(Saved(back), image) << version;
        }
    }
}

TEST(CheckBoxModel, EveryPrefixFailsCleanlyKeepingWhatWasRead) {
    const CGUICheckBoxModel m = Filled();
    for (const int32_t version : {36, 37, 39}) {
        const std::vector<uint8_t> image = ImageAt(m, version);
        // Tries each length short of the whole image, 0 included. The reader is told n although
        // the vector behind it is longer, so a read past the cut would find plausible bytes; the
        // expected failure is what catches it.
        for (size_t n = 0; n < image.size(); ++n) {
            CGUICheckBoxModel back;
            fileimage::CFileImageAnalyser reader(image.data(), n);
            EXPECT_FALSE(back.Load(version, reader)) << version << " " << n;
            // A colour cut short keeps the values before it, never a byte
            // past the end.
            if (n >= 10 && n < 22) {
                // The colour starts at byte 10 in all three layouts. Its first value fills bytes
                // 10 to 13, so it reads 1 from n = 14 on and keeps the default 200 before that.
                // The third fills 18 to 21 and is whole only at 22, outside this range. Load
                // stores values as it goes and takes none back on failure.
                EXPECT_EQ(back.width, 20);
                EXPECT_EQ(back.buttonColor[0], n >= 14 ? 1 : 200) << n;
                EXPECT_EQ(back.buttonColor[2], 200) << n;
            }
        }
    }
}

TEST(CheckBoxModel, DumpLines) {
    CGUICheckBoxModel m;
    m.SetText("a\"b");
    std::string out;
    ASSERT_TRUE(m.DumpText("\t", out));
    std::string utf8;
    // DumpText writes code page bytes; they go back to UTF-8 to be compared with the literal. Each
    // line carries the caller's indent and ends in CR LF.
    ASSERT_TRUE(platform::text::CodePageToUtf8(out, utf8));
    EXPECT_EQ(utf8,
              "\t尺寸 = [16, 16]\r\n\t生效状态 = 1\r\n\t检查状态 = 0\r\n\t按钮の色 = [200, 200, 200]\r\n"
              "\t字体类型 = 0\r\n\t字体尺寸 = 16\r\n\t字体色 = [255, 255, 255]\r\n\t字体粗细 = 0.000000\r\n"
              "\t字体描边 = 0.000000\r\n\t字体描边颜色 = [0, 0, 0]\r\n\tＣＧ名 = \"\"\r\n\t覆盖ＣＧ名 = \"\"\r\n"
              "\t覆盖检查ＣＧ名 = \"\"\r\n\t缺省名 = \"\"\r\n\t覆盖缺省名 = \"\"\r\n\t覆盖チェック缺省名 = \"\"\r\n"
              "\t文本 = \"a\\\"b\"\r\n\t文本位置 = 4\r\n\t按钮模式 = 0\r\n\t文字间距 = 0\r\n\t行间距 = 0\r\n");
}

common::CInterfacePtr<IEXReader> TextEX(const std::string& utf8) {
    const std::string cp = Cp(utf8);
    return exfile::CreateTextEXReader(cp.data(), cp.size());
}

TEST(CheckBoxModel, EXDefaultsAreTheNewBoxes) {
    const auto empty = TextEX("B\n* 文本 = \"x\"\n");
    // Starts with no field at its default and reads a tree with a single key, so each field the
    // tree does not name has to go back to a new box's value. The combo box's read differs: there
    // a missing number becomes 0.
    CGUICheckBoxModel m = Filled();
    ASSERT_TRUE(m.ReadEX(common::CEXTreeReader(common::FindEXData(empty, "B"))));
    EXPECT_EQ(Saved(m), [] {
        CGUICheckBoxModel fresh;
        fresh.text = "x";
        return Saved(fresh);
    }());

    // Values at the edges: the placement 262 is 0x106 and keeps its low byte 6, and the font
    // colour is held to 0 to 255, so 300 gives 255 and -5 gives 0, while the button colour keeps
    // its 300.
    const auto full = TextEX(
        "B\n* 尺寸 = [30, 20]\n* 按钮の色 = [1, 2, 300]\n* 字体色 = [300, -5, 7]\n* 生效状态 = 2\n* 检查状态 = 1\n"
        "* 覆盖检查ＣＧ名 = \"m\"\n* 文本位置 = 262\n* 按钮模式 = 1\n");
    ASSERT_TRUE(m.ReadEX(common::CEXTreeReader(common::FindEXData(full, "B"))));
    EXPECT_EQ(m.width, 30);
    EXPECT_EQ(m.buttonColor[2], 300) << "not clamped";
    EXPECT_EQ(m.textProperty.GetColor().r, 255);
    EXPECT_EQ(m.textProperty.GetColor().g, 0);
    EXPECT_FALSE(m.enabled) << "only 1 enables";
    EXPECT_TRUE(m.checked);
    EXPECT_EQ(m.overrideCheckCGName, "m");
    EXPECT_EQ(m.textPosition, 6);
    EXPECT_TRUE(m.buttonMode);
}

TEST(CheckBoxPaint, LooksOfTheDrawnBox) {
    using P = SCheckBoxPaint;
    // State 1 is normal, 2 cursor on, 3 pressed. Outside button mode the state picks the style and
    // the check shows as a mark. Button mode has no mark: a checked box looks pressed in states 1
    // and 3 and has a separate pressed look in 2. Disabled overrides the style in both modes but
    // not the mark.
    const struct {
        bool checked, buttonMode, enabled;
        int32_t state;
        P::EStyle style;
        bool mark;
    } rows[] = {
        {false, false, true, 1, P::kNormal, false},     {false, false, true, 2, P::kCursorOn, false},
        {false, false, true, 3, P::kPressed, false},    {false, false, false, 2, P::kDisabled, false},
        {true, false, true, 1, P::kNormal, true},       {true, false, true, 2, P::kCursorOn, true},
        {true, false, true, 3, P::kPressed, true},      {true, false, false, 3, P::kDisabled, true},
        {false, true, true, 2, P::kCursorOn, false},    {true, true, true, 1, P::kPressed, false},
        {true, true, true, 2, P::kPressedCursorOn, false}, {true, true, true, 3, P::kPressed, false},
        {true, true, false, 1, P::kDisabled, false},
    };
    for (const auto& r : rows) {
        CGUICheckBoxModel m;
        m.checked = r.checked;
        m.buttonMode = r.buttonMode;
        m.enabled = r.enabled;
        m.SetButtonColor(7, 8, 9);
        const P p = partsengine::PlanCheckBoxPaint(m, r.state);
        EXPECT_EQ(p.style, r.style) << r.checked << r.buttonMode << r.enabled << r.state;
        EXPECT_EQ(p.checkMark, r.mark) << r.checked << r.buttonMode << r.enabled << r.state;
        EXPECT_EQ(p.color[2], 9);
    }
}

// Records what the box asks of the painter and draws a frame for it.
struct SPainted {
    SCheckBoxPaint paint;
    int32_t width, height, state;
};
// MakeRecordingPainter receives nothing but the paint, so its painters report through this global.
// A test clears it again before an Update whose calls it wants to count.
std::vector<SPainted> g_painted;

class CRecordingPainter final : public partsengine::IAddConstructionPartsProcess {
public:
    explicit CRecordingPainter(const SCheckBoxPaint& paint) : m_paint(paint) {}
    void AddProcess(partsengine::CLLParts& parts, int32_t width, int32_t height, int32_t state) override {
        g_painted.push_back({m_paint, width, height, state});
        // Must come before the cast: preparing this state with the construction kind is what makes
        // the static_cast hold. The single rectangle drawn next is one construction step, the
        // second of the three counted in DrawnLooksThroughThePainter.
        parts.PrepareSprite(partsengine::kConstructionSpriteKind, state);
        static_cast<partsengine::CConstructionSprite*>(parts.GetSprite(state))
            ->AddDrawRectPixel(0, 0, width, height, 255, 255, 255);
    }
    bool IsChanged() override { return false; }

private:
    SCheckBoxPaint m_paint;
};

std::unique_ptr<partsengine::IAddConstructionPartsProcess> MakeRecordingPainter(const SCheckBoxPaint& paint) {
    return std::make_unique<CRecordingPainter>(paint);
}

// Gives the component set the hover of a child, as its parts view would.
class CheckBoxViewTest : public CControlFixture {
protected:
    void SetUp() override {
        CControlFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so without this check
        // the lines below would run on a fixture that is not ready.
        if (HasFatalFailure()) return;
        // The pictures are 20 by 12, unlike the default 16 by 16, so a size taken from a picture
        // can be told apart. They cover the normal state only, which leaves the cursor-on state to
        // the painter.
        StartCGs({{Cp("cb／通常") + ".png", cgtools::WritePNG(spritestest::Solid(20, 12, {10, 20, 30, 255}))},
                  {Cp("cb／检查／通常") + ".png", cgtools::WritePNG(spritestest::Solid(20, 12, {1, 2, 3, 255}))},
                  {Cp("mark／通常") + ".png", cgtools::WritePNG(spritestest::Solid(20, 12, {4, 5, 6, 255}))}});
        g_painted.clear();
        // The maker is set outside the view and outlives it, so TearDown has to take it back. It
        // must be in place before the first Update builds the looks.
        partsengine::SetCheckBoxPainterMaker(MakeRecordingPainter);
        owner = map->GetOrCreateComponent(5);
        owner->CreateView(1, 1);
        owner->AddObserver(&heard);
        View().Subject().SetCreated();
    }
    void TearDown() override {
        partsengine::SetCheckBoxPainterMaker(nullptr);
        owner.reset();
        CControlFixture::TearDown();
    }
    CGUICheckBoxView& View() { return *owner->ViewAs<CGUICheckBoxView>(); }
    partsengine::CGUIPartsView& BoxView() { return *View().Box().ViewAs<partsengine::CGUIPartsView>(); }
    void Update() { View().Update(0, partsengine::SDrawState(), 0, 0); }
    void Hover(bool on) {
        partsengine::SMouseOnCursorEventArgs onCursor(0, 0, 10);
        partsengine::SMouseLeaveEventArgs leave(0, 0);
        if (on)
            View().Box().OnEvent(nullptr, &onCursor);
        else
            View().Box().OnEvent(nullptr, &leave);
    }
    // Mouse buttons reach the box as key events with their virtual key codes: 1 is left, 2 right,
    // 4 middle.
    void Key(int32_t code, bool down) {
        partsengine::SKeyDownEventArgs keyDown(code);
        partsengine::SKeyUpEventArgs keyUp(code);
        if (down)
            View().Box().OnEvent(nullptr, &keyDown);
        else
            View().Box().OnEvent(nullptr, &keyUp);
    }

    std::shared_ptr<CGUIComponent> owner;
    partstest::CNotingObserver heard;
};

TEST_F(CheckBoxViewTest, LeftReleaseOnTheBoxTogglesAndOthersDoNot) {
    Update();
    Hover(true);
    View().Children().UpdateHover();
    EXPECT_EQ(BoxView().GetState(), 2);
    Key(1, true);
    EXPECT_TRUE(View().IsKeyPressed());
    EXPECT_EQ(BoxView().GetState(), 3);
    // The right and middle buttons neither toggle nor end the press.
    Key(2, false);
    Key(4, false);
    EXPECT_FALSE(View().Model().checked);
    EXPECT_TRUE(View().IsKeyPressed());
    // The pressed look stays through the hover steps while the button is
    // held, and the control's own on-cursor event is dropped.
    heard.codes.clear();
    View().Children().UpdateHover();
    EXPECT_EQ(BoxView().GetState(), 3);
    EXPECT_TRUE(heard.codes.empty());

    Key(1, false);
    EXPECT_FALSE(View().IsKeyPressed());
    EXPECT_TRUE(View().Model().checked);
    // The release reaches the owner before the change it makes.
    EXPECT_EQ(heard.codes, (std::vector<int32_t>{18, 23}));
    EXPECT_EQ(heard.lastVariables.at(0).BoolValue, true);
    // The next hover step takes the pressed look away.
    View().Children().UpdateHover();
    EXPECT_EQ(BoxView().GetState(), 2);

    // A release with the cursor off the box changes nothing.
    Hover(false);
    Key(1, false);
    EXPECT_TRUE(View().Model().checked);
    // This release has no press before it and still toggles: what counts is a left release with
    // the cursor on the box, not a matched pair.
    Hover(true);
    Key(1, false);
    EXPECT_FALSE(View().Model().checked);
}

TEST_F(CheckBoxViewTest, DisabledBoxIgnoresClicksAndTheScript) {
    View().Model().SetEnabled(false);
    Update();
    Hover(true);
    heard.codes.clear();
    partsengine::SMouseClickEventArgs click(1, 2, 3);
    View().Box().OnEvent(nullptr, &click);
    Key(1, true);
    Key(1, false);
    // Disabling holds against the script as well as the mouse: SetChecked leaves the model alone
    // and raises no 23. The key codes 16 and 18 still pass through to the owner.
    View().SetChecked(true);
    EXPECT_FALSE(View().Model().checked);
    EXPECT_EQ(heard.codes, (std::vector<int32_t>{16, 18})) << "the click is dropped";
}

TEST_F(CheckBoxViewTest, AFollowerThatUnchecksKeepsTheOuterChangeFromTheOwner) {
    partstest::CNotingObserver follower;
    std::vector<bool> seen;
    // SetChecked(true) calls the follower, which calls SetChecked(false) from inside; that inner
    // call tells the follower false and then the owner false. Back in the outer call the value is
    // no longer true, so the owner is not told of it. The handler relies on the observer noting
    // the variables before it runs onEvent.
    follower.onEvent = [&] {
        seen.push_back(follower.lastVariables.at(0).BoolValue);
        if (follower.lastVariables.at(0).BoolValue) View().SetChecked(false);
    };
    View().AddChangedFlgObserver(&follower);
    // Adding a follower twice must not make it hear twice, and a null one is ignored; the two
    // entries in seen show the first.
    View().AddChangedFlgObserver(&follower);
    View().AddChangedFlgObserver(nullptr);
    heard.codes.clear();
    View().SetChecked(true);
    EXPECT_FALSE(View().Model().checked);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(heard.codes, (std::vector<int32_t>{23}));
    EXPECT_FALSE(heard.lastVariables.at(0).BoolValue);
    // The same value again raises nothing anywhere.
    View().SetChecked(false);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(heard.codes.size(), 1u);
    EXPECT_EQ(follower.senders.at(0), static_cast<partsengine::IEventSender*>(&View()));
}

TEST_F(CheckBoxViewTest, CGLooksAndTheSizeTheyGive) {
    View().Model().SetCGName("cb");
    Update();
    // The unchecked normal CG gives the model its size.
    EXPECT_EQ(View().Model().width, 20);
    EXPECT_EQ(View().Model().height, 12);
    EXPECT_EQ(View().GetBoxWidth(), 20);
    EXPECT_EQ(BoxView().GetCGName(1), Cp("cb／通常"));
    View().SetChecked(true);
    Update();
    EXPECT_EQ(BoxView().GetCGName(1), Cp("cb／检查／通常"));
    View().Model().SetOverrideCheckCGName("mark");
    Update();
    EXPECT_EQ(BoxView().GetCGName(1), Cp("mark／通常"));
    // No cursor-on CG: that state is drawn.
    EXPECT_EQ(BoxView().GetType(2), 26);

    // An override alone selects nothing: the model's size and drawn looks.
    View().Model().SetCGName("");
    View().Model().SetOverrideCGName("cb");
    Update();
    int32_t w = 0, h = 0;
    View().GetSize(w, h, 1);
    // The 20 is what the picture left in the model earlier: clearing the name does not bring the
    // 16 of a new box back.
    EXPECT_EQ(w, 20);
    EXPECT_EQ(BoxView().GetType(1), 26);
}

TEST_F(CheckBoxViewTest, DrawnLooksThroughThePainter) {
    View().Model().SetButtonColor(9, 8, 7);
    Update();
    // One Update builds all three states with one painter call each, in the order 1, 2, 3.
    ASSERT_EQ(g_painted.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(g_painted[size_t(i)].state, i + 1);
        EXPECT_EQ(g_painted[size_t(i)].width, 16);
        EXPECT_FALSE(g_painted[size_t(i)].paint.checkMark);
        EXPECT_EQ(g_painted[size_t(i)].paint.color[0], 9);
    }
    EXPECT_EQ(g_painted[2].paint.style, SCheckBoxPaint::kPressed);
    // Surface, the painter's frame, the (empty) caption; built.
    partsengine::CConstructionProcess step;
    ASSERT_EQ(BoxView().GetConstructionProcessCount(1), 3);
    ASSERT_TRUE(BoxView().GetConstructionStep(0, step, 1));
    EXPECT_EQ(step.command, 1);
    EXPECT_EQ(BoxView().GetWidth(1), 16);

    g_painted.clear();
    View().SetChecked(true);
    Update();
    ASSERT_EQ(g_painted.size(), 3u);
    EXPECT_TRUE(g_painted[0].paint.checkMark);

    // Disabled: the disabled look in every state.
    g_painted.clear();
    View().Model().SetEnabled(false);
    Update();
    ASSERT_EQ(g_painted.size(), 3u);
    for (const SPainted& p : g_painted) EXPECT_EQ(p.paint.style, SCheckBoxPaint::kDisabled);

    // No area, nothing drawn.
    g_painted.clear();
    View().Model().SetSize(0, 16);
    Update();
    EXPECT_TRUE(g_painted.empty());
}

// The controls' registration hands a drawn box the plain painter: its
// bevel, and a check mark once checked.
TEST_F(CheckBoxViewTest, RegisteredControlsPaintADrawnBoxPlain) {
    partsengine::RegisterControlViews();
    Update();
    EXPECT_TRUE(g_painted.empty());
    const int32_t unchecked = BoxView().GetConstructionProcessCount(1);
    // The recording painter's single rectangle makes three steps in all, so a count above that
    // shows a frame drawn in several steps by another painter.
    EXPECT_GT(unchecked, 3);
    View().SetChecked(true);
    Update();
    EXPECT_GT(BoxView().GetConstructionProcessCount(1), unchecked);
}

TEST_F(CheckBoxViewTest, ButtonModeWritesTheCaptionOnTheBox) {
    View().Model().SetSize(80, 24);
    View().Model().SetText("go");
    Update();
    EXPECT_TRUE(View().Caption().GetModel().Show);
    int32_t w = 0, h = 0;
    View().GetSize(w, h, 1);
    EXPECT_EQ(w, 80 + 16) << "the caption stands beside the box";
    partsengine::CConstructionProcess step;
    // Step 2 is the caption's, behind the surface and the frame. Outside button mode it is still
    // there with an empty text, so the step numbers hold in both modes.
    ASSERT_TRUE(BoxView().GetConstructionStep(2, step, 1));
    EXPECT_TRUE(step.text.empty());

    View().Model().SetButtonMode(true);
    View().Model().SetTextPosition(5);
    Update();
    EXPECT_FALSE(View().Caption().GetModel().Show);
    View().GetSize(w, h, 1);
    EXPECT_EQ(w, 80);
    ASSERT_TRUE(BoxView().GetConstructionStep(2, step, 1));
    EXPECT_EQ(step.text, "go");
    // Placement 5 centres the caption, which measures 16 by 16: x = (80 - 16) / 2 = 32 and y = (24
    // - 16) / 2 = 4.
    EXPECT_EQ(step.dest.x, 32);
    EXPECT_EQ(step.dest.y, 4);
    // The pressed state's caption moves with the pressed frame.
    ASSERT_TRUE(BoxView().GetConstructionStep(2, step, 3));
    EXPECT_EQ(step.dest.x, 33);
    EXPECT_EQ(step.dest.y, 5);
    View().SetChecked(true);
    g_painted.clear();
    Update();
    ASSERT_EQ(g_painted.size(), 3u);
    EXPECT_EQ(g_painted[0].paint.style, SCheckBoxPaint::kPressed);
}

TEST_F(CheckBoxViewTest, ChildrenFollowTheOriginAndTheOwner) {
    View().Model().SetSize(20, 30);
    // Origin 5 is the middle, so the box moves back by half its size: 20 by 30 gives -10 and -15.
    // The owner's settings reach the children on Update, which is why the checks come after it.
    owner->GetModel().OriginType = 5;
    owner->GetModel().SoundNames[2] = "over";
    owner->GetModel().PixelHitTest = true;
    owner->GetModel().MipMap = true;
    Update();
    EXPECT_EQ(View().Box().GetModel().PosX, -10.0f);
    EXPECT_EQ(View().Box().GetModel().PosY, -15.0f);
    EXPECT_EQ(View().Box().GetModel().SoundNames[2], "over");
    EXPECT_TRUE(View().Box().GetModel().PixelHitTest);
    EXPECT_TRUE(View().Caption().GetModel().MipMap);
    EXPECT_TRUE(View().Box().GetModel().Clickable);
    EXPECT_TRUE(owner->IsCheckBoxChecked() == false);
    View().SetChecked(true);
    EXPECT_TRUE(owner->IsCheckBoxChecked());
    View().Model().SetEnabled(false);
    Update();
    EXPECT_TRUE(View().Box().GetModel().SoundNames[2].empty());
}

TEST_F(CheckBoxViewTest, ALoadedBoxRaisesNoCreated) {
    View().Model().SetText("t");
    fileimage::CFileImageMaker maker;
    ASSERT_TRUE(owner->Save(maker));
    // Drops the view, and with it the created mark from SetUp, so the view checked below can only
    // be the one that Load makes from the saved type.
    owner->CreateView(-1, 1);
    fileimage::CFileImageAnalyser reader(maker.GetVector().data(), maker.GetVector().size());
    ASSERT_TRUE(owner->Load(partsengine::kGUIDataVersion, reader));
    ASSERT_EQ(owner->GetViewType(1), 1);
    EXPECT_EQ(View().Model().text, "t");
    heard.codes.clear();
    Update();
    EXPECT_TRUE(heard.codes.empty());
}

}  // namespace
}  // namespace controlstest
