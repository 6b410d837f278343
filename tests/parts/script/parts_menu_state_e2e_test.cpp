// A menu end to end through the real modules on the headless screen: the
// activity "Menu.pact" (EX text) comes from the game's activity archive
// "codePact.qpk" and builds a root holding a rectangle detection button and
// a CG part of a generated picture; the button gets user values and an
// injected click, the main EX data's motion "Slide" moves the CG part, and
// the GUI state saved compressed into a script array loads into a new
// engine with the same components, user values, queued messages and
// activity, and the next frame shows the same picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/main_ex_file.h"
#include "parts/core/activity_table.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_engine.h"
#include "parts/core/gui_message_list.h"
#include "parts/core/gui_scene.h"
#include "parts/core/parts_names.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_frame_fixture.h"
#include "parts/sprites/parts_view.h"
#include "support/fake_int_array.h"
#include "tools/cg/cg_writers.h"
#include "tools/parts/activity_template_writer.h"
#include "tools/parts/motion_table_writer.h"
#include "tools/qpk/qpk_writer.h"

namespace {

using partstools::SActivityComponentSpec;
using spritestest::FrameRgba;

constexpr int32_t kLeftButton = 1;

// 64 x 64, every pixel its own colour.
cgtools::SPixels Picture() {
    cgtools::SPixels pixels;
    pixels.width = pixels.height = 64;
    pixels.rgba.resize(64 * 64 * 4);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            uint8_t* p = pixels.At(x, y);
            p[0] = uint8_t(x * 4);
            p[1] = uint8_t(y * 4);
            p[2] = 160;
            p[3] = 255;
        }
    return pixels;
}

// The root's name as the template holds it, in the game's code page.
std::string RootName() { return partsengine::ToGameText("ルート组件"); }

// EX defaults are 0: each component shows, at full alpha, scale and colour.
std::vector<std::string> Shown(const std::string& position) {
    return {"坐标 = " + position, "显示 = 1", "アルファ = 255", "放大縮小 = [1.0, 1.0]", "乗算色 = [255, 255, 255]",
            "テクスチャフィルタリング = 1", "原点坐标模式 = 1"};
}

std::string MenuTemplate() {
    SActivityComponentSpec button{"Button", "低等级组件"};
    button.lines = Shown("[200.0, 100.0, 0]");
    button.lines.push_back("点击许可 = 1");
    button.lines.push_back("点击效果音 = \"click\"");
    for (const char* state : {"通常状态", "オン光标状态", "キー下降状态"}) {
        button.kindLines.push_back(state);
        for (const char* line : {"* 组件类型 = \"矩形组件\"", "* 矩形模式 = 1", "* 左上 = [0.0, 0.0]",
                                 "* 右上 = [100.0, 0.0]", "* 左下 = [0.0, 50.0]", "* 右下 = [100.0, 50.0]"})
            button.kindLines.push_back(line);
    }
    SActivityComponentSpec picture{"Picture", "低等级组件"};
    picture.lines = Shown("[400.0, 300.0, 0]");
    picture.kindLines = {"通常状态", "* 组件类型 = \"ＣＧ组件\"", "* ＣＧ名 = \"pic\""};
    SActivityComponentSpec root{RootName(), "低等级组件"};
    root.lines = Shown("[0.0, 0.0, 0]");
    root.children = {button, picture};
    partstools::SActivityTemplateSpec spec;
    spec.endKeys = {27};
    spec.components = {root};
    return partstools::WriteActivityTemplate(spec);
}

// "Slide": keys 0 to 10 a frame apart, each further right and down.
partsengine::SMotionFrame SlideKey(int32_t i) {
    partsengine::SMotionFrame key;
    key.PosX = 400.0f + 20.0f * float(i);
    key.PosY = 300.0f + 5.0f * float(i);
    return key;
}

class PartsMenuStateEndToEnd : public spritestest::CPartsFrameTest {
protected:
    void SetUp() override {
        CPartsFrameTest::SetUp();
        if (HasFatalFailure()) return;
        host.SetHasCallbackSet(true);
        StartCGs({{"pic.png", cgtools::WritePNG(Picture())}});
        ASSERT_TRUE(mainexfile::CreateMainEXFile());
        partstools::SMotionTable slide;
        slide.name = "Slide";
        for (int32_t i = 0; i <= 10; ++i) slide.rows.push_back({i, SlideKey(i)});
        const std::string motions = partstools::WriteMotionTreeEXText({slide});
        common::CInterfacePtr<IEXReader> source = exfile::CreateTextEXReader(motions.data(), motions.size());
        ASSERT_TRUE(source.IsValid());
        ASSERT_TRUE(mainexfile::GetMainEXFile()->AddFront(source.Get()));

        system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
        qpktools::CQPKWriter writer;
        writer.Add("Menu.pact", MenuTemplate());
        ASSERT_TRUE(writer.WriteFile(dir.Native("codePact.qpk")));
        partsengine::RegisterPartsView();
        StartEngine();
    }
    void TearDown() override {
        partsengine::DestroyPartsEngine();
        partsengine::ResetViewTypes();
        mainexfile::DestroyMainEXFile();
        CPartsFrameTest::TearDown();
    }

    static void StartEngine() {
        ASSERT_TRUE(partsengine::CreatePartsEngine());
        ASSERT_TRUE(partsengine::InitPartsEngine());
        ASSERT_TRUE(Engine().GetActivityFiles().Open());
    }
    static partsengine::CGUIEngine& Engine() { return *partsengine::GetPartsEngine(); }
    static partsengine::CGUIScene& Scene() { return Engine().GetMainScene(); }
    static int32_t Named(const std::string& name) {
        const partsengine::SActivityEntry* menu = Scene().GetActivities().Find("menu");
        return menu ? menu->data.GetComponentNumber(name) : 0;
    }

    void Frame() { Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f); }
    void Pointer(int32_t x, int32_t y, bool down) {
        host.input.x = x;
        host.input.y = y;
        host.input.down[kLeftButton] = down;
        Frame();
    }
    // What a script sees of the scene: each component with its parent,
    // children, user values, place, alpha, state kinds and click sound; the
    // layers; the activity's names.
    static std::string Describe() {
        std::string text;
        Scene().ForEachComponent([&](const std::shared_ptr<partsengine::CGUIComponent>& c) {
            const partsengine::CGUIModel& m = c->GetModel();
            text += std::to_string(c->GetNumber()) + "<" + std::to_string(m.ParentNumber) + " [";
            for (const int32_t child : m.Children) text += std::to_string(child) + " ";
            text += "] " + std::to_string(m.ReservedA) + "," + std::to_string(m.ReservedB) + " @" +
                    std::to_string(m.PosX) + "," + std::to_string(m.PosY) + " a" + std::to_string(m.Alpha) + " k" +
                    std::to_string(c->GetViewType(1)) + "/" + std::to_string(c->GetViewType(2)) + "/" +
                    std::to_string(c->GetViewType(3)) + " " + m.SoundNames[3] + (m.Clickable ? " click" : "") + ";\n";
        });
        text += "layers " + std::to_string(Scene().GetStack().GetCount()) + "\n";
        const partsengine::SActivityEntry* menu = Scene().GetActivities().Find("menu");
        if (menu) {
            text += "menu from " + menu->fileName + ":";
            for (const auto& entry : menu->data.GetNameMap().Entries())
                text += " " + entry.name + "=" + std::to_string(entry.number);
        }
        return text;
    }
};

TEST_F(PartsMenuStateEndToEnd, TheMenuComesBackInANewEngineAndShowsTheSameFrame) {
    Scene().GetStack().BeginInput();
    ASSERT_TRUE(Scene().GetActivities().LoadFromFile("menu", "Menu.pact", &Scene(), false)) << TakeLog();
    const int32_t button = Named("Button");
    const int32_t picture = Named("Picture");
    ASSERT_NE(button, 0);
    ASSERT_NE(picture, 0);
    EXPECT_EQ(Engine().FindComponent(button)->GetViewType(1), 25);
    EXPECT_EQ(Engine().FindComponent(picture)->GetViewType(1), 19);
    EXPECT_EQ(Engine().FindComponent(button)->GetModel().ParentNumber,
              Named(RootName()));
    Scene().SetUserValues(button, 7, 8);

    // A click inside the button's 100 x 50 at (200, 100).
    Pointer(250, 120, false);
    Pointer(250, 120, true);
    Pointer(250, 120, false);
    std::vector<std::string> clicks;
    for (const partsengine::CGUIMessage& m : Scene().GetMessages().GetList(partsengine::CGUIMessageList::kMainList))
        if (m.Number == button)
            clicks.push_back(std::string(partsengine::GUIEventNames[m.Code]) + " " + std::to_string(m.UserValue1) +
                             "," + std::to_string(m.UserValue2));
    EXPECT_NE(std::find(clicks.begin(), clicks.end(), "MouseClick 7,8"), clicks.end()) << ::testing::PrintToString(clicks);
    EXPECT_EQ(Scene().GetStack().GetCurrent()->GetInput().clickedNumber, button);

    // 100 ms at 60 frames a second is key 6.
    Engine().ApplyMotion(picture, "Slide", 100, 60);
    const partsengine::CGUIModel& moved = Engine().FindComponent(picture)->GetModel();
    EXPECT_NEAR(moved.PosX, SlideKey(6).PosX, 0.01f);
    EXPECT_NEAR(moved.PosY, SlideKey(6).PosY, 0.01f);
    Frame();
    const std::vector<uint8_t> before = DrawFrame();
    KeepFrame("menu_before", before);
    // The picture where the motion put it, its corner pixels its own.
    const int32_t left = int32_t(SlideKey(6).PosX), top = int32_t(SlideKey(6).PosY);
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(before, left + 1, top + 1), {4, 4, 160, 255}));
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(before, left + 62, top + 62), {248, 248, 160, 255}));
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(before, left - 2, top + 30), {0, 0, 0, 255}));

    const std::string components = Describe();
    const std::string messages = Scene().DumpMessages(true);
    testsupport::CFakeIntArray array;
    ASSERT_TRUE(Engine().SaveGUIState(&array, true));
    ASSERT_GT(array.items.size(), 1u);
    EXPECT_GT(array.items[0], 0) << "compressed: element 0 holds the size";

    partsengine::DestroyPartsEngine();
    StartEngine();
    ASSERT_EQ(Engine().FindComponent(button), nullptr);
    ASSERT_TRUE(Engine().LoadGUIState(&array));
    EXPECT_EQ(Describe(), components);
    EXPECT_EQ(Scene().DumpMessages(true), messages);
    EXPECT_EQ(Scene().GetUserValue(button), 7);
    EXPECT_TRUE(Scene().GetActivities().Find("menu")->data.IsNumberRegistered(button));
    EXPECT_EQ(Scene().GetActivities().Find("menu")->data.GetEndKeys(), (std::set<int32_t>{27}));

    Frame();
    const std::vector<uint8_t> after = DrawFrame();
    KeepFrame("menu_after", after);
    ASSERT_EQ(after.size(), before.size());
    size_t differing = 0;
    for (size_t i = 0; i < before.size(); ++i) differing += std::abs(int(before[i]) - int(after[i])) > 2;
    EXPECT_EQ(differing, 0u);
}

}  // namespace
