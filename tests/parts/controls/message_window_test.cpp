// The message window: its model's save images of every version, dump, EX
// read and read flag from the read-message store; and the view on a
// component over a generated CG archive: size, the text's anchor and
// alignment, the tint of an inactive or dimmed window, the reveal that a new
// message restarts and a load ends, the wait mark and the read colour.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "exdata/main_ex_file.h"
#include "foundation/fileimage.h"
#include "parts/controls/message_window_view.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_component.h"
#include "parts/core/main_ex_scope.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/sprites_fixture.h"
#include "parts/sprites/text_sprite.h"
#include "support/fake_main_system.h"

namespace spritestest {
namespace {

using partsengine::CGUIComponent;
using partsengine::CGUIMessageWindowModel;
using partsengine::CGUIMessageWindowView;
using testsupport::Cp;

std::vector<uint8_t> SavedWindow(const CGUIMessageWindowModel& model) {
    fileimage::CFileImageMaker maker;
    EXPECT_TRUE(model.Save(maker));
    return maker.GetVector();
}

CGUIMessageWindowModel Filled() {
    CGUIMessageWindowModel m;
    m.active = true;
    m.inactiveColor[0] = 1;
    m.SetCGName("win");
    m.SetFlatName("wflat");
    m.SetKeyWaitMarkLoopCG("mark%02d", 1, 4, 100);
    m.keyWaitMark.z = 9;
    m.text = "hello";
    m.textArea[2] = 600;
    m.textPosition = 5;
    m.SetTextProperty(textsurface::CTextSurfaceProperty(1, 30, 10, 20, 30, 0.5f, 2.0f, 4, 5, 6));
    m.charSpeed = 40;
    m.lineSpace = 7;
    m.SetRubyTextProperty(textsurface::CTextSurfaceProperty(2, 12, 90, 80, 70, 0.0f, 1.0f, 1, 2, 3));
    m.rubyCharSpace = 2;
    m.rubyLineSpace = 3;
    m.wrap = true;
    m.read = true;
    m.contentNumber = 12;
    return m;
}

// The image of an older version, cut from a version-48 one: the wrap byte
// goes below 48, the ruby block below 46, and the placement is an int32
// below 39.
std::vector<uint8_t> ImageOfVersion(const std::vector<uint8_t>& image, int32_t version, size_t placementAt) {
    std::vector<uint8_t> v = image;
    const size_t tail = 1 + 4;  // read, content number
    const size_t rubyBlock = 40 + 8;
    if (version < 48) v.erase(v.end() - tail - 1);
    if (version < 46) v.erase(v.end() - tail - rubyBlock, v.end() - tail);
    if (version < 39) v.insert(v.begin() + placementAt + 1, {0, 0, 0});
    return v;
}

TEST(MessageWindowModel, ImagesOfEveryVersionLoadTheFieldsTheyHold) {
    const CGUIMessageWindowModel source = Filled();
    const std::vector<uint8_t> image = SavedWindow(source);
    // The placement follows the flag, colour, four names, six mark values,
    // the text and the area.
    const size_t placementAt = 1 + 12 + 4 + 6 + 9 + 1 + 24 + 6 + 16;
    ASSERT_EQ(image[placementAt], 5);
    for (const int32_t version : {38, 45, 47, 48}) {
        const std::vector<uint8_t> old = ImageOfVersion(image, version, placementAt);
        CGUIMessageWindowModel back;
        back.keyWaitMark.visible = true;
        back.rubyCharSpace = 77;
        fileimage::CFileImageAnalyser reader(old.data(), old.size());
        ASSERT_TRUE(back.Load(version, reader)) << version;
        EXPECT_EQ(reader.GetRemaining(), 0u) << version;
        EXPECT_FALSE(back.keyWaitMark.visible);
        EXPECT_TRUE(back.changed);
        EXPECT_EQ(back.textPosition, 5) << version;
        EXPECT_EQ(back.textProperty.GetSize(), 30);
        EXPECT_EQ(back.contentNumber, 12) << version;
        EXPECT_TRUE(back.read);
        EXPECT_EQ(back.keyWaitMark.loopTime, 100);
        EXPECT_EQ(back.rubyCharSpace, version >= 46 ? 2 : 77) << version;
        EXPECT_EQ(back.rubyProperty.GetSize(), version >= 46 ? 12 : 10) << version;
        EXPECT_EQ(back.wrap, version >= 48) << version;
        if (version == 48) {
            EXPECT_EQ(SavedWindow(back), image);
        }
    }
}

TEST(MessageWindowModel, EveryPrefixOfTheImageFailsCleanly) {
    const std::vector<uint8_t> image = SavedWindow(Filled());
    for (size_t n = 0; n < image.size(); ++n) {
        CGUIMessageWindowModel back;
        fileimage::CFileImageAnalyser reader(image.data(), n);
        EXPECT_FALSE(back.Load(48, reader)) << n;
    }
}

TEST(MessageWindowModel, NewModelDump) {
    CGUIMessageWindowModel m;
    std::string out;
    ASSERT_TRUE(m.DumpText("", out));
    std::string utf8;
    ASSERT_TRUE(platform::text::CodePageToUtf8(out, utf8));
    EXPECT_EQ(utf8,
              "激活 = 0\r\n非アクティブ時の乗算カラー = [255, 255, 255]\r\nＣＧ名 = \"\"\r\n缺省名 = \"\"\r\n"
              "キー等待マーク\r\n*\tＣＧ名 = \"\"\r\n*\t缺省名 = \"\"\r\n*\t循环ＣＧ开始编号 = 0\r\n"
              "*\t循环ＣＧ张数 = 0\r\n*\t循环ＣＧ切り替え时间 = 0\r\n*\t坐标 = [0, 0, 0]\r\n文本 = \"\"\r\n"
              "文本区域 = [10, 15, 0, 0]\r\n文本位置 = 1\r\n字体类型 = 0\r\n字体尺寸 = 26\r\n"
              "字体色 = [255, 255, 255]\r\n字体粗细 = 0.000000\r\n字体描边 = 0.000000\r\n"
              "字体描边颜色 = [0, 0, 0]\r\n字速度 = 23\r\n文字间距 = 0\r\n行间距 = 3\r\nルビ\r\n"
              "*\t字体类型 = 0\r\n*\t字体尺寸 = 10\r\n*\t字体色 = [255, 255, 255]\r\n*\t字体粗细 = 0.000000\r\n"
              "*\t字体描边 = 0.000000\r\n*\t字体描边颜色 = [0, 0, 0]\r\n*\t文字间距 = 0\r\n*\t行间距 = 0\r\n"
              "折り返し = 0\r\n已读判定 = 0\r\n文本内容编号 = -1\r\n");
}

common::CInterfacePtr<IEXReader> WindowEX(const std::string& utf8) {
    const std::string cp = Cp(utf8);
    return exfile::CreateTextEXReader(cp.data(), cp.size());
}

TEST(MessageWindowModel, EXReadDefaultsAndTheRubyCopy) {
    const auto source = WindowEX(
        "W\n* 字体色 = [10, 20, 30]\n* 字体描边 = 1.5\n* 文本 = \"hi\"\n* キー等待マーク\n** 坐标 = [1, 2, 3]\n");
    ASSERT_TRUE(source.IsValid());
    CGUIMessageWindowModel m;
    m.keyWaitMark.visible = true;
    ASSERT_TRUE(m.ReadEX(common::CEXTreeReader(common::FindEXData(source, "W"))));
    EXPECT_EQ(m.textProperty.GetSize(), 0) << "no 字体尺寸 is 0";
    EXPECT_EQ(m.charSpeed, 0);
    EXPECT_EQ(m.lineSpace, 0);
    EXPECT_EQ(m.inactiveColor[0], 0);
    EXPECT_EQ(m.contentNumber, -1);
    EXPECT_EQ(m.textPosition, 0);
    EXPECT_EQ(m.text, "hi");
    EXPECT_EQ(m.keyWaitMark.z, 3);
    EXPECT_FALSE(m.keyWaitMark.visible);
    // No ルビ: the text font at size 10.
    EXPECT_EQ(m.rubyProperty.GetSize(), 10);
    EXPECT_EQ(m.rubyProperty.GetColor().g, 20);
    EXPECT_EQ(m.rubyProperty.GetEdgeWeight(), 1.5f);

    const auto withRuby = WindowEX("W\n* ルビ\n** 字体尺寸 = 8\n** 行间距 = 2\n");
    ASSERT_TRUE(m.ReadEX(common::CEXTreeReader(common::FindEXData(withRuby, "W"))));
    EXPECT_EQ(m.rubyProperty.GetSize(), 8);
    EXPECT_EQ(m.rubyLineSpace, 2);
    EXPECT_EQ(m.rubyProperty.GetEdgeWeight(), 0.0f);
    EXPECT_EQ(m.keyWaitMark.z, 0) << "a missing mark tree resets the mark";
}

TEST(MessageWindowModel, ReadFlagFromTheStore) {
    partstest::CPartsTestHost host;
    int32_t asked = 0;
    host.messageRead = [&](int32_t number) {
        ++asked;
        return number == 7;
    };
    host.messageReadByName = [](const std::string& name, int32_t id, int32_t position) {
        return name == "k" && id == 3 && position <= 10;
    };
    CGUIMessageWindowModel m;
    m.SetMessage("a", 7, "", 0, 0);
    EXPECT_TRUE(m.read);
    m.changed = false;
    m.SetMessage("a", 7, "", 0, 0);
    EXPECT_EQ(asked, 1) << "the same text and number do not ask again";
    EXPECT_FALSE(m.changed);
    // A read key decides whatever the bit says.
    m.SetMessage("b", 7, "k", 4, 1);
    EXPECT_FALSE(m.read);
    m.SetMessage("c", 0, "k", 3, 10);
    EXPECT_TRUE(m.read);
    // Neither number nor key: the flag stays.
    m.SetMessage("d", 0, "", 0, 0);
    EXPECT_TRUE(m.read);
    m.SetMessage("e", 8, "", 0, 0);
    EXPECT_FALSE(m.read);
}

TEST(MessageWindowModel, CharTimeScalesByTheGamesRate) {
    EXPECT_EQ(partsengine::MessageCharTime(23, 0.5f), 11);
    EXPECT_EQ(partsengine::MessageCharTime(23, 0.0f), 0);
    EXPECT_EQ(partsengine::MessageCharTime(23, 1.0f), 23);
    EXPECT_EQ(partsengine::MessageCharTime(23, std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(partsengine::MessageCharTime(23, 1e30f), INT32_MAX);
}

class MessageWindowViewTest : public CSpritesFixture {
protected:
    void SetUp() override {
        CSpritesFixture::SetUp();
        StartCGs({{"frame.png", cgtools::WritePNG(Solid(800, 200, {10, 20, 30, 255}))},
                  {"wait.png", cgtools::WritePNG(Solid(16, 16, {200, 200, 0, 255}))}});
        partsengine::RegisterPartsView();
        partsengine::RegisterMessageWindowView();
        owner = map->GetOrCreateComponent(5);
        owner->CreateView(10, 1);
        owner->AddObserver(&heard);
    }
    void TearDown() override {
        owner.reset();
        map.reset();
        partsengine::ResetViewTypes();
        CSpritesFixture::TearDown();
    }
    CGUIMessageWindowView& View() { return *owner->ViewAs<CGUIMessageWindowView>(); }
    static partsengine::CGUIPartsView& Parts(CGUIComponent& c) { return *c.ViewAs<partsengine::CGUIPartsView>(); }
    void Update(int32_t time = 0, partsengine::SDrawState state = partsengine::SDrawState()) {
        View().Update(time, state, 0, 0);
    }

    partstest::CNotingObserver messages;
    std::unique_ptr<partsengine::CPartsListMap> map =
        std::make_unique<partsengine::CPartsListMap>(&messages, nullptr);
    std::shared_ptr<CGUIComponent> owner;
    partstest::CNotingObserver heard;
};

TEST_F(MessageWindowViewTest, WithoutPicturesItIs1024By256) {
    Update();
    EXPECT_EQ(View().GetWidth(1), 1024);
    EXPECT_EQ(View().GetHeight(3), 256);
    // The plain frame: the surface, then a raised face.
    EXPECT_EQ(Parts(View().Window()).GetType(1), 26);
    EXPECT_EQ(Parts(View().Window()).GetConstructionProcessCount(1), 1 + 7);
    View().Model().SetCGName("frame");
    Update();
    EXPECT_EQ(View().GetWidth(1), 800);
    EXPECT_EQ(Parts(View().Window()).GetCGName(1), "frame");
    // A name without a picture shows, and measures, the plain frame.
    View().Model().SetCGName("gone");
    EXPECT_EQ(View().GetWidth(1), 1024);
}

TEST_F(MessageWindowViewTest, TextAnchoredInItsArea) {
    CGUIMessageWindowModel& m = View().Model();
    m.textPosition = 5;
    m.textArea[0] = 10;
    m.textArea[1] = 15;
    m.textArea[2] = 600;
    m.textArea[3] = 100;
    m.text = "line";
    m.changed = true;
    Update();
    CGUIComponent& text = View().TextPart();
    EXPECT_EQ(text.GetModel().PosX, 310.0f);
    EXPECT_EQ(text.GetModel().PosY, 65.0f);
    EXPECT_EQ(text.GetModel().OriginType, 5);
    EXPECT_EQ(Parts(text).GetTextPosition(1), 8);
    EXPECT_EQ(Parts(text).GetText(1), "line");
    // No running script: the rate is 0 and the text shows at once.
    EXPECT_EQ(Parts(text).GetTextCharTime(1), 0);

    // Halves are floored; the owner's origin moves all three children.
    m.textPosition = 9;
    m.textArea[2] = 5;
    m.textArea[3] = 3;
    m.changed = true;
    owner->GetModel().OriginType = 5;
    m.keyWaitMark.x = 4;
    Update();
    EXPECT_EQ(text.GetModel().PosX, 10.0f + 5 - 512);
    EXPECT_EQ(text.GetModel().PosY, 15.0f + 3 - 128);
    EXPECT_EQ(Parts(text).GetTextPosition(1), 9);
    EXPECT_EQ(View().Window().GetModel().PosX, -512.0f);
    EXPECT_EQ(View().Mark().GetModel().PosX, -508.0f);
}

TEST_F(MessageWindowViewTest, InactiveAndDimmedTint) {
    CGUIMessageWindowModel& m = View().Model();
    m.inactiveColor[0] = m.inactiveColor[1] = m.inactiveColor[2] = 128;
    Update();
    partsengine::CGUIModel& window = View().Window().GetModel();
    EXPECT_EQ(window.MulColorR, 128);
    EXPECT_EQ(window.MulColorB, 128);
    EXPECT_EQ(window.Alpha, 255);
    // The brightness colour of a game without the EX constant is black.
    partsengine::SDrawState dim;
    dim.MessageWindowColorRate = 0.5f;
    dim.MessageWindowAlphaRate = 0.5f;
    Update(0, dim);
    EXPECT_EQ(window.MulColorR, 64);
    EXPECT_EQ(window.Alpha, 127);
    m.active = true;
    Update();
    EXPECT_EQ(window.MulColorG, 255);
}

TEST_F(MessageWindowViewTest, BrightnessColourFromTheMainEXFile) {
    partstest::CMainEXFileScope mainEX;
    mainexfile::SetEXReader(0, WindowEX("Ｅ＿文本内容窗口\n* 明るさ乗算色 = [100, 50, 0]\n"));
    owner->CreateView(-1, 1);
    owner->CreateView(10, 1);
    EXPECT_EQ(View().BrightColor()[0], 100);
    EXPECT_EQ(View().BrightColor()[1], 50);
    View().Model().active = true;
    partsengine::SDrawState dark;
    dark.MessageWindowColorRate = 0.0f;
    Update(0, dark);
    partsengine::CGUIModel& window = View().Window().GetModel();
    EXPECT_EQ(window.MulColorR, 100);
    EXPECT_EQ(window.MulColorG, 50);
    EXPECT_EQ(window.MulColorB, 0);
    owner->CreateView(-1, 1);
}

TEST_F(MessageWindowViewTest, ANewMessageRestartsTheRevealAndTheSameOneDoesNot) {
    View().SetMessage("first", 1, "", 0, 0);
    Update(0);
    partsengine::CTextSprite* sprite = Parts(View().TextPart()).GetTextSprite(1);
    ASSERT_NE(sprite, nullptr);
    // Without a machine the message speed rate is 0 (all at once): a reveal
    // under way, so that its clock runs.
    sprite->SetCharTime(100);
    sprite->Relayout();
    Update(500);
    const int32_t clock = sprite->GetRevealClock();
    EXPECT_GT(clock, 0);
    View().SetMessage("first", 1, "", 0, 0);
    EXPECT_EQ(sprite->GetRevealClock(), clock);
    EXPECT_EQ(Parts(View().TextPart()).GetText(1), "first");
    View().SetMessage("second", 1, "", 0, 0);
    EXPECT_EQ(sprite->GetRevealClock(), 0);
    EXPECT_EQ(Parts(View().TextPart()).GetText(1), "") << "cleared until the next update";
    Update(0);
    EXPECT_EQ(Parts(View().TextPart()).GetText(1), "second");
}

TEST_F(MessageWindowViewTest, WaitMarkByItsSources) {
    CGUIMessageWindowModel& m = View().Model();
    Update();
    CGUIComponent& mark = View().Mark();
    EXPECT_EQ(Parts(mark).GetType(1), 21) << "the text mark";
    EXPECT_EQ(Parts(mark).GetTextProperty(1).GetSize(), 24);
    EXPECT_EQ(Parts(mark).GetTextProperty(1).GetEdgeWeight(), 1.0f);
    EXPECT_FALSE(mark.GetModel().Show);
    m.SetKeyWaitMarkLoopCG("wait", 0, 0, 0);
    m.keyWaitMark.visible = true;
    m.keyWaitMark.z = 4;
    Update();
    EXPECT_EQ(Parts(mark).GetCGName(1), "wait");
    EXPECT_TRUE(mark.GetModel().Show);
    EXPECT_EQ(mark.GetModel().PosZ, 4);
}

TEST_F(MessageWindowViewTest, ReadMessageKeepsTheModelsColours) {
    CGUIMessageWindowModel& m = View().Model();
    m.read = true;
    m.SetTextProperty(textsurface::CTextSurfaceProperty(0, 20, 1, 2, 3, 0, 0, 0, 0, 0));
    Update();
    // Without a script the call changes nothing.
    EXPECT_EQ(Parts(View().TextPart()).GetTextProperty(1).GetColor().b, 3);
    EXPECT_EQ(m.textProperty.GetColor().b, 3);
}

TEST_F(MessageWindowViewTest, LoadShowsTheWholeTextAndRaisesNoCreated) {
    View().Model().text = "a long message";
    View().Model().charSpeed = 1000;
    fileimage::CFileImageMaker maker;
    ASSERT_TRUE(owner->Save(maker));
    owner->CreateView(-1, 1);
    fileimage::CFileImageAnalyser reader(maker.GetVector().data(), maker.GetVector().size());
    ASSERT_TRUE(owner->Load(partsengine::kGUIDataVersion, reader));
    ASSERT_EQ(owner->GetViewType(1), 10);
    EXPECT_TRUE(Parts(View().TextPart()).IsTextRevealFinished(1));
    EXPECT_EQ(Parts(View().TextPart()).GetText(1), "a long message");
    heard.codes.clear();
    Update();
    EXPECT_TRUE(heard.codes.empty());
}

TEST_F(MessageWindowViewTest, EventsPassWithoutSender) {
    View().Subject().SetCreated();
    partsengine::SMouseClickEventArgs click(1, 2, 3);
    partsengine::SChangedEventArgs changed;
    partsengine::SScrollEventArgs scroll(0, 1);
    for (partsengine::IEventArgs* args : std::initializer_list<partsengine::IEventArgs*>{&click, &changed, &scroll})
        View().TextPart().OnEvent(nullptr, args);
    EXPECT_EQ(heard.codes, (std::vector<int32_t>{4, 22}));
}

// Each child's parts view reports swipes and is not fresh after every
// rebuild, even when something set them back in between.
TEST_F(MessageWindowViewTest, RebuiltChildrenStillReportSwipes) {
    Update();
    CGUIComponent* children[] = {&View().Window(), &View().TextPart(), &View().Mark()};
    for (CGUIComponent* child : children) {
        EXPECT_FALSE(Parts(*child).Subject().IsMuted(27));
        EXPECT_FALSE(Parts(*child).fresh);
        Parts(*child).Subject().SetMuted(27, true);
        Parts(*child).fresh = true;
    }
    View().Model().changed = true;
    Update();
    for (CGUIComponent* child : children) {
        EXPECT_FALSE(Parts(*child).Subject().IsMuted(27));
        EXPECT_FALSE(Parts(*child).fresh);
    }
}

}  // namespace
}  // namespace spritestest
