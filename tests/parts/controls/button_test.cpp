// The push button: its model's defaults, setters, save image by version,
// dump and EX read; the caption's measure and placement; the face each
// state shows (flat, CG or drawn, pressed shift, disabled look); and the
// view on a component over a generated CG archive: size by names, clicks
// swallowed while disabled, sounds, growth and the face's placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/controls/button_view.h"
#include "parts/controls/control_fixture.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_component.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/construction_sprite.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/sprites_fixture.h"
#include "support/fake_main_system.h"

namespace spritestest {
namespace {

using partsengine::CGUIButtonModel;
using partsengine::CGUIButtonView;
using partsengine::CGUIComponent;
using partsengine::SButtonFace;
using testsupport::Cp;

textsurface::CTextSurfaceProperty Font(int32_t size, float bold = 0.0f, float edge = 0.0f) {
    textsurface::CTextSurfaceProperty p;
    p.SetSize(size);
    p.SetBoldWeight(bold);
    p.SetEdgeWeight(edge);
    return p;
}

std::vector<uint8_t> Saved(const CGUIButtonModel& model) {
    fileimage::CFileImageMaker maker;
    EXPECT_TRUE(model.Save(maker));
    return maker.GetVector();
}

TEST(ButtonCaption, MeasureTable) {
    const std::string twoByte = Cp("あ");
    const struct {
        textsurface::CTextSurfaceProperty font;
        std::string text;
        int32_t charSpace, lineSpace, width, height;
    } rows[] = {
        {Font(16), "", 0, 0, 0, 0},
        {Font(16), "ab", 2, 0, 18, 16},
        {Font(15), twoByte, 0, 0, 15, 16},
        // One line is a cell less the line space; two lines are two cells.
        {Font(16), "ab", 0, 4, 16, 12},
        {Font(16), "ab\ncd", 0, 4, 16, 32},
        {Font(16), "a\nlong", 0, 0, 32, 32},
        // Weights widen every character and the cell on both sides.
        {Font(16, 1.5f), "a", 0, 0, 12, 20},
        {Font(16, 0.0f, 40.0f), "a", 0, 0, 40, 48},
    };
    for (const auto& r : rows) {
        int32_t w = -1, h = -1;
        partsengine::MeasureCaption(r.font, r.text, r.charSpace, r.lineSpace, w, h);
        EXPECT_EQ(w, r.width) << r.text;
        EXPECT_EQ(h, r.height) << r.text;
    }
}

TEST(ButtonCaption, PositionsOnTheKeypadWithAMarginOfThree) {
    // "ab" in size 16 is 16 x 16; the area is 100 x 40.
    const int32_t expect[10][2] = {{0, 0},   {3, 3},    {42, 3},   {81, 3},  {3, 12},
                                   {42, 12}, {81, 12},  {3, 21},   {42, 21}, {81, 21}};
    for (int32_t position = 0; position <= 10; ++position) {
        int32_t x = 0, y = 0;
        partsengine::GetCaptionPosition(100, 40, "ab", Font(16), 0, 0, position, x, y);
        const int32_t* e = expect[position == 10 ? 0 : position];
        EXPECT_EQ(x, e[0]) << position;
        EXPECT_EQ(y, e[1]) << position;
    }
}

TEST(ButtonModel, NewButtonIsAGreyEnabled200By30WithABlackCentredCaption) {
    CGUIButtonModel m;
    EXPECT_EQ(m.width, 200);
    EXPECT_EQ(m.height, 30);
    EXPECT_TRUE(m.enabled);
    EXPECT_EQ(m.buttonColor[0], 200);
    EXPECT_EQ(m.buttonColor[1], 200);
    EXPECT_EQ(m.buttonColor[2], 200);
    EXPECT_EQ(m.textProperty.GetSize(), 16);
    EXPECT_EQ(m.textProperty.GetColor().r, 0);
    EXPECT_EQ(m.textProperty.GetColor().a, 255);
    EXPECT_EQ(m.textPosition, 5);
    EXPECT_TRUE(m.changed);
    m.SetText("OK");
    const SButtonFace face = partsengine::PlanButtonFace(m, 1, nullptr);
    EXPECT_EQ(face.look, SButtonFace::kDrawn);
    EXPECT_EQ(face.width, 200);
    EXPECT_EQ(face.captionX, 92);
    EXPECT_EQ(face.captionY, 7);
    EXPECT_EQ(face.style, SButtonFace::kNormal);
}

TEST(ButtonModel, SettersMarkChangedOnlyOnADifference) {
    CGUIButtonModel m;
    m.changed = false;
    m.SetText("");
    m.SetSize(200, 30);
    m.SetEnabled(true);
    m.SetTextProperty(m.textProperty);
    m.SetCGName("");
    EXPECT_FALSE(m.changed);
    m.SetCGName("b");
    EXPECT_TRUE(m.changed);
    EXPECT_FALSE(m.cg.normal.empty());
    m.SetFlatName("f");
    EXPECT_FALSE(m.flat.disabled.empty());
    // Clearing a base name empties its four derived names.
    m.SetCGName("");
    m.SetFlatName("");
    for (const auto* names : {&m.cg, &m.flat})
        EXPECT_TRUE(names->normal.empty() && names->cursorOn.empty() && names->pressed.empty() &&
                    names->disabled.empty());
}

TEST(ButtonModel, FacesOfTheDrawnLook) {
    CGUIButtonModel m;
    m.SetText("ab");
    const SButtonFace normal = partsengine::PlanButtonFace(m, 1, nullptr);
    const SButtonFace over = partsengine::PlanButtonFace(m, 2, nullptr);
    const SButtonFace pressed = partsengine::PlanButtonFace(m, 3, nullptr);
    EXPECT_EQ(over.style, SButtonFace::kCursorOn);
    EXPECT_EQ(pressed.style, SButtonFace::kPressed);
    EXPECT_EQ(pressed.captionX, normal.captionX + 1);
    EXPECT_EQ(pressed.captionY, normal.captionY + 1);
    EXPECT_EQ(over.captionX, normal.captionX);

    // Disabled: every state the disabled look, the caption unshifted.
    m.SetEnabled(false);
    for (int32_t state = 1; state <= 3; ++state) {
        const SButtonFace f = partsengine::PlanButtonFace(m, state, nullptr);
        EXPECT_EQ(f.style, SButtonFace::kDisabled);
        EXPECT_EQ(f.captionX, normal.captionX);
    }

    // textPosition 0 puts the caption at (0, 0) without margin.
    m.SetTextPosition(0);
    EXPECT_EQ(partsengine::PlanButtonFace(m, 3, nullptr).captionX, 0);
    EXPECT_EQ(partsengine::PlanButtonFace(m, 1, nullptr).captionY, 0);

    // No size, no drawn look.
    m.SetSize(0, 30);
    EXPECT_EQ(partsengine::PlanButtonFace(m, 1, nullptr).look, SButtonFace::kNone);
}

TEST(ButtonModel, SaveImageByVersion) {
    CGUIButtonModel m;
    m.SetSize(120, 40);
    m.SetEnabled(false);
    m.SetButtonColor(1, 2, 3);
    textsurface::CTextSurfaceProperty font(3, 20, 10, 20, 30, 1.5f, 2.0f, 40, 50, 60);
    m.SetTextProperty(font);
    m.SetCGName("cg");
    m.SetFlatName("flat");
    m.SetText("go\nnow");
    m.SetTextPosition(9);
    m.SetCharSpace(2);
    m.SetLineSpace(-1);
    const std::vector<uint8_t> image = Saved(m);
    // 3 sizes and flag, colour, ten font fields, three strings, placement,
    // spacings.
    EXPECT_EQ(image.size(), 4u + 4 + 1 + 12 + 40 + 3 + 5 + 7 + 1 + 8);
    EXPECT_EQ(image[image.size() - 9], 9) << "the placement is one byte";

    CGUIButtonModel back;
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    ASSERT_TRUE(back.Load(39, reader));
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(Saved(back), image);
    EXPECT_EQ(back.cg.normal, m.cg.normal);
    EXPECT_EQ(back.textProperty.GetEdgeColor().b, 60);
    EXPECT_EQ(back.textProperty.GetEdgeColor().a, 255);

    // Version 38 holds the placement as an int32, of which the low byte counts.
    std::vector<uint8_t> old(image.begin(), image.end() - 9);
    for (const uint8_t b : {0x07, 0x01, 0x00, 0x00}) old.push_back(b);
    old.insert(old.end(), image.end() - 8, image.end());
    CGUIButtonModel older;
    fileimage::CFileImageAnalyser oldReader(old.data(), old.size());
    ASSERT_TRUE(older.Load(38, oldReader));
    EXPECT_EQ(oldReader.GetRemaining(), 0u);
    EXPECT_EQ(older.textPosition, 7);
    EXPECT_EQ(older.lineSpace, -1);
    EXPECT_EQ(Saved(older).size(), image.size());
}

TEST(ButtonModel, EveryPrefixOfTheImageFailsCleanly) {
    CGUIButtonModel m;
    m.SetCGName("c");
    m.SetText("t");
    const std::vector<uint8_t> image = Saved(m);
    for (size_t n = 0; n < image.size(); ++n) {
        CGUIButtonModel back;
        back.SetTextProperty(Font(30));
        fileimage::CFileImageAnalyser reader(image.data(), n);
        EXPECT_FALSE(back.Load(48, reader)) << n;
        // The font is taken only whole.
        if (n < 4 + 4 + 1 + 12 + 40) {
            EXPECT_EQ(back.textProperty.GetSize(), 30) << n;
        }
    }
}

TEST(ButtonModel, DumpLines) {
    CGUIButtonModel m;
    m.SetText("say \"hi\"");
    std::string out;
    ASSERT_TRUE(m.DumpText("*\t", out));
    std::string utf8;
    ASSERT_TRUE(platform::text::CodePageToUtf8(out, utf8));
    EXPECT_EQ(utf8,
              "*\t尺寸 = [200, 30]\r\n*\t生效 = 1\r\n*\t按钮の色 = [200, 200, 200]\r\n*\t字体类型 = 0\r\n"
              "*\t字体尺寸 = 16\r\n*\t字体色 = [0, 0, 0]\r\n*\t字体粗细 = 0.000000\r\n*\t字体描边 = 0.000000\r\n"
              "*\t字体描边颜色 = [0, 0, 0]\r\n*\tＣＧ名 = \"\"\r\n*\t缺省名 = \"\"\r\n*\t文本 = \"say \\\"hi\\\"\"\r\n"
              "*\t文本位置 = 5\r\n*\t文字间距 = 0\r\n*\t行间距 = 0\r\n");
}

common::CInterfacePtr<IEXReader> TextEX(const std::string& utf8) {
    const std::string cp = Cp(utf8);
    return exfile::CreateTextEXReader(cp.data(), cp.size());
}

TEST(ButtonModel, EXReadsMissingValuesAsZero) {
    const auto source = TextEX("B\n* 文本 = \"x\"\n* 字体色 = [300, -5, 7]\n* ＣＧ名 = \"c\"\n");
    ASSERT_TRUE(source.IsValid());
    CGUIButtonModel m;
    m.changed = false;
    ASSERT_TRUE(m.ReadEX(common::CEXTreeReader(common::FindEXData(source, "B"))));
    EXPECT_TRUE(m.changed);
    EXPECT_FALSE(m.enabled) << "no 生效 is disabled";
    EXPECT_EQ(m.width, 0);
    EXPECT_EQ(m.height, 0);
    EXPECT_EQ(m.buttonColor[0], 0);
    EXPECT_EQ(m.textProperty.GetSize(), 0);
    EXPECT_EQ(m.textProperty.GetColor().r, 255);
    EXPECT_EQ(m.textProperty.GetColor().g, 0);
    EXPECT_EQ(m.textProperty.GetColor().b, 7);
    EXPECT_EQ(m.textPosition, 0);
    EXPECT_EQ(m.text, "x");
    EXPECT_FALSE(m.cg.disabled.empty());
    // 0 x 0: no drawn look.
    EXPECT_EQ(partsengine::PlanButtonFace(m, 1, nullptr).look, SButtonFace::kNone);

    const auto full = TextEX("B\n* 尺寸 = [80, 20]\n* 生效 = 1\n* 按钮の色 = [1, 2, 300]\n* 文本位置 = 261\n");
    ASSERT_TRUE(m.ReadEX(common::CEXTreeReader(common::FindEXData(full, "B"))));
    EXPECT_TRUE(m.enabled);
    EXPECT_EQ(m.width, 80);
    EXPECT_EQ(m.buttonColor[2], 300) << "the button colour is not clamped";
    EXPECT_EQ(m.textPosition, 5);
    EXPECT_TRUE(m.cg.normal.empty());
}

class ButtonViewTest : public CSpritesFixture {
protected:
    void SetUp() override {
        CSpritesFixture::SetUp();
        StartCGs({{Cp("btn／通常") + ".png", cgtools::WritePNG(Solid(64, 24, {10, 20, 30, 255}))},
                  {Cp("btn／无效") + ".png", cgtools::WritePNG(Solid(50, 20, {90, 90, 90, 255}))}});
        partsengine::RegisterPartsView();
        partsengine::RegisterButtonView();
        owner = map->GetOrCreateComponent(5);
        owner->CreateView(0, 1);
        owner->AddObserver(&heard);
    }
    void TearDown() override {
        owner.reset();
        map.reset();
        partsengine::ResetViewTypes();
        CSpritesFixture::TearDown();
    }
    CGUIButtonView& View() { return *owner->ViewAs<CGUIButtonView>(); }
    partsengine::CGUIPartsView& Face() { return *View().Face().ViewAs<partsengine::CGUIPartsView>(); }
    void Update(int32_t grow = 0) { View().Update(0, partsengine::SDrawState(), grow, 0); }

    partstest::CNotingObserver messages;
    std::unique_ptr<partsengine::CPartsListMap> map =
        std::make_unique<partsengine::CPartsListMap>(&messages, nullptr);
    std::shared_ptr<CGUIComponent> owner;
    partstest::CNotingObserver heard;
};

TEST_F(ButtonViewTest, SizeFollowsTheNamesAndFallsBack) {
    int32_t w = 0, h = 0;
    View().GetSize(w, h, 1);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 30);
    View().Model().SetCGName("btn");
    EXPECT_EQ(View().GetWidth(3), 64);
    EXPECT_EQ(View().GetHeight(2), 24);
    View().Model().SetEnabled(false);
    EXPECT_EQ(View().GetWidth(1), 50);
    View().Model().SetCGName("");
    EXPECT_EQ(View().GetWidth(1), 200);
    // A name without a CG leaves the caller's values.
    View().Model().SetCGName("none");
    w = h = -3;
    View().GetSize(w, h, 1);
    EXPECT_EQ(w, -3);
}

TEST_F(ButtonViewTest, CGLookShowsTheStateCGsAndTheDisabledOneEverywhere) {
    View().Model().SetCGName("btn");
    View().Model().SetText("ab");
    Update();
    EXPECT_FALSE(View().Model().changed);
    // The CG starts the state's step list and the caption is written on it.
    EXPECT_EQ(Face().GetType(1), 26);
    ASSERT_EQ(Face().GetConstructionProcessCount(1), 2);
    partsengine::CConstructionProcess step;
    ASSERT_TRUE(Face().GetConstructionStep(0, step, 1));
    EXPECT_EQ(step.command, 2);
    EXPECT_EQ(step.cgName, View().Model().cg.normal);
    ASSERT_TRUE(Face().GetConstructionStep(1, step, 1));
    EXPECT_EQ(step.command, 7);
    EXPECT_EQ(step.text, "ab");
    EXPECT_EQ(step.dest.x, 24);
    EXPECT_EQ(step.dest.y, 4);
    // No cursor-on CG: the drawn look is left to it.
    EXPECT_EQ(partsengine::PlanButtonFace(View().Model(), 2, nullptr).look, SButtonFace::kDrawn);
    const SButtonFace pressed = partsengine::PlanButtonFace(View().Model(), 1, nullptr);
    EXPECT_EQ(pressed.look, SButtonFace::kCG);
    // The CG look's caption is centred on the CG and never shifted.
    EXPECT_EQ(pressed.captionX, 24);
    EXPECT_EQ(pressed.captionY, 4);

    View().Model().SetEnabled(false);
    Update();
    for (int32_t state = 1; state <= 3; ++state) {
        ASSERT_TRUE(Face().GetConstructionStep(0, step, state));
        EXPECT_EQ(step.cgName, View().Model().cg.disabled) << "state " << state;
    }
}

TEST_F(ButtonViewTest, DisabledButtonSwallowsClicksAndSounds) {
    View().Subject().SetCreated();
    owner->GetModel().SoundNames[2] = "over";
    owner->GetModel().SoundNames[3] = "click";
    owner->GetModel().PixelHitTest = true;
    Update();
    CGUIComponent& face = View().Face();
    EXPECT_EQ(face.GetModel().SoundNames[2], "over");
    EXPECT_EQ(face.GetModel().SoundNames[3], "click");
    EXPECT_TRUE(face.GetModel().Clickable);
    EXPECT_TRUE(face.GetModel().PixelHitTest);

    partsengine::SMouseClickEventArgs click(1, 2, 3);
    partsengine::SKeyUpEventArgs key(1);
    face.OnEvent(nullptr, &click);
    View().Model().SetEnabled(false);
    Update();
    EXPECT_TRUE(face.GetModel().SoundNames[2].empty());
    EXPECT_TRUE(face.GetModel().SoundNames[3].empty());
    face.OnEvent(nullptr, &click);
    face.OnEvent(nullptr, &key);
    EXPECT_EQ(heard.codes, (std::vector<int32_t>{4, 18}));
}

TEST_F(ButtonViewTest, GrowthRebuildsAndTheFaceFollowsTheOrigin) {
    View().Subject().SetCreated();
    Update();
    Update(5);
    EXPECT_EQ(View().Model().width, 205);
    EXPECT_FALSE(View().Model().changed);
    owner->GetModel().OriginType = 5;
    Update();
    EXPECT_EQ(View().Face().GetModel().PosX, -102.0f);
    EXPECT_EQ(View().Face().GetModel().PosY, -15.0f);
    // The drawn look is built from the surface, the painter's face and the
    // caption.
    EXPECT_EQ(Face().GetType(1), 26);
    EXPECT_EQ(Face().GetConstructionProcessCount(1), 1 + 7);
    // A rebuilt face still reports swipes and is not fresh, unlike the
    // parts view of a new component.
    EXPECT_TRUE(map->GetOrCreateComponent(9)->ViewAs<partsengine::CGUIPartsView>()->fresh);
    Face().Subject().SetMuted(27, true);
    Face().fresh = true;
    View().Model().SetText("again");
    Update();
    EXPECT_FALSE(Face().Subject().IsMuted(27));
    EXPECT_FALSE(Face().fresh);
    EXPECT_EQ(Face().GetConstructionProcessCount(3), 1 + 7 + 1);
}

TEST_F(ButtonViewTest, LoadedButtonNeverRaisesCreated) {
    fileimage::CFileImageMaker maker;
    ASSERT_TRUE(owner->Save(maker));
    owner->CreateView(-1, 1);
    fileimage::CFileImageAnalyser reader(maker.GetVector().data(), maker.GetVector().size());
    ASSERT_TRUE(owner->Load(partsengine::kGUIDataVersion, reader));
    ASSERT_EQ(owner->GetViewType(1), 0);
    heard.codes.clear();
    Update();
    EXPECT_TRUE(heard.codes.empty());

    owner->CreateView(-1, 1);
    owner->CreateView(0, 1);
    Update();
    Update();
    EXPECT_EQ(heard.codes, (std::vector<int32_t>{24}));
}


// The faces built for real through the construction cache, with the font
// pack: what a state shows is read back from its built picture.
class ButtonPictureTest : public controlstest::CControlFixture {
protected:
    void SetUp() override {
        CControlFixture::SetUp();
        if (HasFatalFailure()) return;
        StartText();
        if (HasFatalFailure()) return;
        StartCGs({{Cp("pic／通常") + ".png", cgtools::WritePNG(Solid(64, 24, {230, 230, 230, 255}))},
                  {Cp("pic／下降") + ".png", cgtools::WritePNG(Solid(64, 24, {200, 220, 250, 255}))}});
        owner = map->GetOrCreateComponent(5);
        owner->CreateView(0, 1);
        View().Subject().SetCreated();
    }
    void TearDown() override {
        owner.reset();
        CControlFixture::TearDown();
    }
    CGUIButtonView& View() { return *owner->ViewAs<CGUIButtonView>(); }
    partsengine::CGUIPartsView& Face() { return *View().Face().ViewAs<partsengine::CGUIPartsView>(); }
    void Update() { View().Update(0, partsengine::SDrawState(), 0, 0); }
    common::CInterfacePtr<ISurface> Pixels(int32_t state) {
        auto* sprite = dynamic_cast<partsengine::CConstructionSprite*>(Face().GetParts().GetSprite(state));
        return sprite ? sprite->Surface().GetSurface() : common::CInterfacePtr<ISurface>();
    }
    // A pixel of a state's picture without its alpha (a drawn face has none).
    std::array<int32_t, 3> Rgb(int32_t state, int32_t x, int32_t y) {
        const common::CInterfacePtr<ISurface> pixels = Pixels(state);
        if (!pixels.IsValid()) return {-1, -1, -1};
        const std::array<uint8_t, 4> p = PixelOf(pixels.Get(), x, y);
        return {p[0], p[1], p[2]};
    }
    static constexpr std::array<int32_t, 3> kWhite{255, 255, 255};
    // The box round the caption's ink (dark pixels) of a state's picture:
    // left, top, right, bottom; all -1 without ink.
    std::array<int32_t, 4> Ink(int32_t state, int32_t width, int32_t height) {
        std::array<int32_t, 4> box{-1, -1, -1, -1};
        const common::CInterfacePtr<ISurface> pixels = Pixels(state);
        if (!pixels.IsValid()) return box;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                if (PixelOf(pixels.Get(), x, y)[0] >= 100) continue;
                if (box[0] < 0 || x < box[0]) box[0] = x;
                if (box[1] < 0) box[1] = y;
                box[2] = std::max(box[2], x);
                box[3] = y;
            }
        return box;
    }

    std::shared_ptr<CGUIComponent> owner;
};

TEST_F(ButtonPictureTest, CGLookWritesTheCaptionOnTheCGAndDoesNotMoveItWhenPressed) {
    View().Model().SetCGName("pic");
    View().Model().SetText("OK");
    Update();
    const common::CInterfacePtr<ISurface> normal = Pixels(1);
    ASSERT_TRUE(normal.IsValid());
    EXPECT_EQ(normal->GetWidth(), 64);
    EXPECT_EQ(PixelOf(normal.Get(), 0, 0), (std::array<uint8_t, 4>{230, 230, 230, 255}));
    ASSERT_TRUE(Pixels(3).IsValid());
    EXPECT_EQ(PixelOf(Pixels(3).Get(), 63, 23), (std::array<uint8_t, 4>{200, 220, 250, 255}));
    // The caption, 16 high, centred on the 64 x 24 CG: ink inside (x, 4) to
    // (63 - x, 19), in the same place on the pressed CG.
    const std::array<int32_t, 4> ink = Ink(1, 64, 24);
    ASSERT_GE(ink[0], 0) << "no caption on the CG";
    EXPECT_GE(ink[1], 4);
    EXPECT_LE(ink[3], 19);
    EXPECT_LE(std::abs((ink[0] + ink[2]) - 63), 4) << ink[0] << ".." << ink[2];
    EXPECT_EQ(Ink(3, 64, 24), ink);

    // The same face again is found in the cache: the very same picture.
    View().Model().changed = true;
    Update();
    EXPECT_EQ(Pixels(1).Get(), normal.Get());
}

// A procedure given by a containing control: records what it is asked and
// fills the surface white.
class CRecordingProcedure final : public partsengine::IAddConstructionPartsProcess {
public:
    struct SCall {
        int32_t width, height, state;
        bool operator==(const SCall&) const = default;
    };
    void AddProcess(partsengine::CLLParts& parts, int32_t width, int32_t height, int32_t state) override {
        calls.push_back({width, height, state});
        parts.PrepareSprite(partsengine::kConstructionSpriteKind, state);
        static_cast<partsengine::CConstructionSprite*>(parts.GetSprite(state))
            ->AddFill(0, 0, width, height, 255, 255, 255, true);
    }
    bool IsChanged() override { return false; }

    std::vector<SCall> calls;
};

TEST_F(ButtonPictureTest, DrawnLookAsksTheGivenProcedureOfEachLook) {
    CRecordingProcedure normal, over, pressed, disabled;
    CGUIButtonModel& m = View().Model();
    m.normalProcedure = &normal;
    m.cursorOnProcedure = &over;
    m.pressedProcedure = &pressed;
    m.disabledProcedure = &disabled;
    m.SetSize(80, 20);
    m.SetText("ab");
    Update();
    using SCall = CRecordingProcedure::SCall;
    EXPECT_EQ(normal.calls, (std::vector<SCall>{{80, 20, 1}}));
    EXPECT_EQ(over.calls, (std::vector<SCall>{{80, 20, 2}}));
    EXPECT_EQ(pressed.calls, (std::vector<SCall>{{80, 20, 3}}));
    EXPECT_TRUE(disabled.calls.empty());
    // The procedure's white surface under the caption; pressed, the caption
    // moves one pixel right and down.
    ASSERT_TRUE(Pixels(1).IsValid());
    EXPECT_EQ(Rgb(1, 0, 0), kWhite);
    const std::array<int32_t, 4> ink = Ink(1, 80, 20);
    ASSERT_GE(ink[0], 0) << "no caption on the drawn face";
    EXPECT_EQ(Ink(2, 80, 20), ink);
    EXPECT_EQ(Ink(3, 80, 20), (std::array<int32_t, 4>{ink[0] + 1, ink[1] + 1, ink[2] + 1, ink[3] + 1}));

    // Disabled: the disabled procedure for every state, the caption where
    // the normal face has it.
    m.SetEnabled(false);
    Update();
    EXPECT_EQ(disabled.calls, (std::vector<SCall>{{80, 20, 1}, {80, 20, 2}, {80, 20, 3}}));
    EXPECT_EQ(pressed.calls.size(), 1u);
    for (int32_t state = 1; state <= 3; ++state) EXPECT_EQ(Ink(state, 80, 20), ink) << "state " << state;

    // Without a procedure of its own a look falls back to the plain painter
    // in the button colour.
    m.SetEnabled(true);
    m.cursorOnProcedure = nullptr;
    m.changed = true;
    Update();
    EXPECT_EQ(over.calls.size(), 1u);
    EXPECT_EQ(normal.calls.size(), 2u);
    EXPECT_GT(Face().GetConstructionProcessCount(2), Face().GetConstructionProcessCount(1));
    ASSERT_TRUE(Pixels(2).IsValid());
    EXPECT_NE(Rgb(2, 5, 10), kWhite);
}

}  // namespace
}  // namespace spritestest
